// Registration of the table the presolve's preutil module calls the
// MIP data and the MIP presolve through.
#pragma once

// Fills the table; called once at library start-up.
void preutil_mip_register_links();
