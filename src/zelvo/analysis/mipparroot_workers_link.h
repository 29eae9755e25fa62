// Fills the root workers' table of the feasibility relaxation.
#pragma once

void mipparroot_workers_register_links();
