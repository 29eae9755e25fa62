/*
 * Links the presolve code to two mipheur7 functions through a constant table whose address
 * precoeff_register_links stores in precoeff_link.
 */
#include "zelvo/heur/precoeff_link.h"

#include "zelvo/heur/mipheur7.h"
#include "zelvo/presolve/precoeff_link.h"

namespace {

const PrecoeffLink precoeff_table = {
    .mipheur7_subparams = mipheur7_subparams,
    .mipheur7_setraw = mipheur7_setraw,
};

}  // namespace

void precoeff_register_links() { precoeff_link = &precoeff_table; }
