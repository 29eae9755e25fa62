// Fills the hydraulic lifting's table of the sub-MIP parameter profile
// (presolve/precoeff_link.h).
#pragma once

void precoeff_register_links();
