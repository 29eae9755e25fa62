// Registration of the table the presolve's preind module calls the
// MIP layer through.
#pragma once

// Fills the table; called once at library start-up.
void preind_mip_register_links();
