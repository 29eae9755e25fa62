// Fills the table of mipopt_link.h with the structure modules' functions.
#include "zelvo/mipstruct/mipopt_link.h"

#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipcomp_solve.h"
#include "zelvo/mipstruct/mipiint.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/mipsync.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/mipstruct/predbagg.h"

namespace {
// Gathers the entry points of the structure modules into one constant table, which
// mipopt_register_links publishes by pointing mipopt_link at it. Code that holds that pointer can
// call, say, mipminip_setup through the member of the same name without including mipminip.h. The
// initializers name their members, and C++ requires them to follow the declaration order in
// MipOptLink, so a new entry goes at the matching place in both. A member left out here still
// compiles and merely takes its default value, so adding one to the struct alone does not connect
// its function.
const MipOptLink kMipOptLink = {
    .mippreso_presolve = mippreso_presolve,
    .mippreso_finish_presolved_mip = mippreso_finish_presolved_mip,
    .mippreso_lazyrestrict = mippreso_lazyrestrict,
    .mippreso_lazyrestrict_save = mippreso_lazyrestrict_save,
    .mippreso_lazyrestore = mippreso_lazyrestore,
    .mipcliq_root_setup = mipcliq_root_setup,
    .mipcliq_add_clique = mipcliq_add_clique,
    .mipcliq_remove_fixed = mipcliq_remove_fixed,
    .mipcliq_view_length = mipcliq_view_length,
    .mipcliq_view_kind = mipcliq_view_kind,
    .mipcliq_view_literals = mipcliq_view_literals,
    .mipimpl_add = mipimpl_add,
    .mipminip_setup = mipminip_setup,
    .mipminip_propagate_bounds = mipminip_propagate_bounds,
    .mipiint_root = mipiint_root,
    .mipvargcd_root_prepare = mipvargcd_root_prepare,
    .mipvargcd_root_normalize = mipvargcd_root_normalize,
    .mipvargcd_state_table = mipvargcd_state_table,
    .mipsymm_install = mipsymm_install,
    .predbagg_aggregate_symmetric_components = predbagg_aggregate_symmetric_components,
    .mipprobe_orbit_root = mipprobe_orbit_root,
    .mipcomp_root_wanted = mipcomp_root_wanted,
    .mipcomp_solve_components = mipcomp_solve_components,
    .mipsync_exchange_new = mipsync_exchange_new,
    .mipsync_exchange_free = mipsync_exchange_free,
    .mipsync_plan_new = mipsync_plan_new,
    .mipsync_plan_free = mipsync_plan_free,
    .mipsync_plan_items = mipsync_plan_items,
    .mipsync_plan_set_items = mipsync_plan_set_items,
    .mipsync_plan_set_force = mipsync_plan_set_force,
    .mipsync_plan_set_supplier = mipsync_plan_set_supplier,
    .mipsync_plan_set_main = mipsync_plan_set_main,
    .mipsync_plan_set_cut_start = mipsync_plan_set_cut_start,
    .mipsync_plan_set_interval = mipsync_plan_set_interval,
    .mipsync_synchronize = mipsync_synchronize,
};
}  // namespace

// Stores only the address and copies nothing. The table has static storage duration, so the
// pointer stays valid until the program ends and nobody has to free it. A repeated call stores the
// same address again.
void mipopt_register_links() { mipopt_link = &kMipOptLink; }
