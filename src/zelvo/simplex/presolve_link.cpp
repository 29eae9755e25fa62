// Fills presolve's table of simplex-role operations.
#include "zelvo/presolve/presolve_link.h"

#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/stubs.h"

namespace {

// The initialisers are positional, so their order must match the member order of PresolveLink.
const PresolveLink kPresolveLink = {
    stubs_is_multiobj,
    stubs_busy_count,
    stubs_run_mipopt,
    stubs_lpopt,
    oddutil_install_start,
};

}  // namespace

void presolve_register_links() { presolve_link = &kPresolveLink; }
