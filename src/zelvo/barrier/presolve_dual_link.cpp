// Fills presolve's table of the barrier's dense-column estimate.
#include "zelvo/presolve/presolve_dual_link.h"

#include "zelvo/barrier/bardense.h"

namespace {

const PresolveDualLink kPresolveDualLink = {
    bardense_threshold,
    bardense_fill_by_length,
};

}  // namespace

void presolve_dual_register_links() { presolve_dual_link = &kPresolveDualLink; }
