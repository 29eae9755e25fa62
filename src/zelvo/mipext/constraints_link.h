// Fills the table through which the general-constraint kinds call the node
// operations, the block's bookkeeping, the linearisation steps and their
// bound propagators (model/constraints_link.h). Called once at library
// start-up.
#pragma once

void constraints_register_links();
