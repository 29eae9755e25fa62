// Registration of the table the presolve's unpreslv module calls the
// MIP presolve through.
#pragma once

// Fills the table; called once at library start-up.
void unpreslv_register_links();
