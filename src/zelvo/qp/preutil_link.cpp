// Fills presolve's table of quadratic operations.
#include "zelvo/presolve/preutil_link.h"

#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/qp/qppreso_sep.h"
#include "zelvo/qp/qppsd.h"
#include "zelvo/qp/qpsplx.h"
#include "zelvo/qp/socppre.h"

namespace {

// The initialisers are positional, so their order must follow the members of PreutilLink. Swapping
// two functions of the same type would still compile and would send calls to the wrong one.
const PreutilLink kPreutilLink = {
    qppreso_run,
    qppreso_reduce,
    qppreso_postsolve,
    qppreso_load_state,
    qppreso_fold_fixed,
    qppreso_state_diag,
    qppreso_check_removed,
    qppreso_install_presolved,
    qppreso_add_qx,
    qppreso_xqx,
    qppreso_sep_plan,
    qppreso_sep_load,
    qpfactor_convex,
    qppsd_makepsd,
    qpsplx_postsolve_dj,
    qp_dropfactor,
    qcon_freearray,
    socpload_installqconstrs,
    socppre_state_input,
    socppre_input_counts,
    socppre_freeinput,
    socppre_reformulate,
    socppre_freecones,
    socppre_state_conebounds,
    socppre_fold_removed_column,
    socppre_push_fixed_member,
    socppre_cone_term,
    socppre_compactcones,
    socppre_buildreduced,
    socppre_reduced_qconstrs,
    socppre_undo_reduced,
    socppre_fixed_cone_duals,
    socppre_replay_size,
    socppre_replay_single,
    socppre_replay_fixed,
    socppre_cone_duals,
    socppre_uncrush,
};

}  // namespace

// Stores only an address. The table has static storage, so the pointer stays valid for the whole
// run, and a repeated call just stores the same value again.
void preutil_register_links() { preutil_link = &kPreutilLink; }
