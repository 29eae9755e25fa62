// Registration of the table the presolve's predbagg module calls the
// MIP data and the MIP presolve through.
#pragma once

// Fills the table; called once at library start-up.
void predbagg_register_links();
