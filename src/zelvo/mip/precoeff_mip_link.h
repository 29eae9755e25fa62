// Registration of the table the presolve's precoeff module calls the
// MIP layer through.
#pragma once

// Fills the table; called once at library start-up.
void precoeff_mip_register_links();
