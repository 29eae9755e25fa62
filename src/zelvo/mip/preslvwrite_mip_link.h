// Registration of the table the presolve's preslvwrite module calls the
// MIP data through.
#pragma once

// Fills the table; called once at library start-up.
void preslvwrite_mip_register_links();
