/*
 * Points strongbr_link at a constant table of the MIP, SOS, bound-change and QP operations that
 * strong branching uses.
 */
#include "zelvo/mipext/strongbr_link.h"

#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/qp/qpstrong.h"
#include "zelvo/simplex/strongbr_link.h"

namespace {

// Each function is tied to its member by name; a member left out would be null, not a compile
// error.
constexpr StrongbrLink kStrongbrLink = {
    .mipclone_solve_copy = mipclone_solve_copy,
    .qpstrong_branch = qpstrong_branch,
    .mipbdchg_new = mipbdchg_new,
    .mipbdchg_free = mipbdchg_free,
    .mipbdchg_clear = mipbdchg_clear,
    .mipbdchg_reserve = mipbdchg_reserve,
    .mipbbsos_sosinfeas = mipbbsos_sosinfeas,
    .mipbbsos_childbounds = mipbbsos_childbounds,
    .mipbb_productscore = mipbb_productscore,
    .mipbb_fractionals = mipbb_fractionals,
    .mipbbvar_sbshrink = mipbbvar_sbshrink,
    .mipivar_implybinfix = mipivar_implybinfix,
};

}  // namespace

// Must run before strong branching reads strongbr_link.
void strongbr_register_links() { strongbr_link = &kStrongbrLink; }
