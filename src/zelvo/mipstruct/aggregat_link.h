// Registration of the table the presolve's aggregat module calls the
// MIP presolve through.
#pragma once

// Fills the table; called once at library start-up.
void aggregat_register_links();
