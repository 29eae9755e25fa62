// Registration of the table the presolve's preadv module calls the
// MIP data and the MIP presolve through.
#pragma once

// Fills the table; called once at library start-up.
void preadv_register_links();
