// Fills the table of mipbb_link.h with the structure modules' functions.
#include "zelvo/mipstruct/mipbb_link.h"

#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipinf.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/predbagg.h"

namespace {
// The designators must follow the order in which MipBbLink declares its members, so a new entry
// goes to the matching place here and not simply to the end. A member left out compiles without an
// error and, unless the struct gives it a default, holds a null pointer that shows up when it is
// called. The table has static storage, so the pointer handed out below stays valid for the whole
// run.
const MipBbLink kMipBbLink = {
    .mipprobe_run = mipprobe_run,
    .mipprobe_node_probe = mipprobe_node_probe,
    .mipprobe_orbit_probe = mipprobe_orbit_probe,
    .mipautom_root_step = mipautom_root_step,
    .mipautom_rows_incomplete = mipautom_rows_incomplete,
    .predbagg_count_symmetric_aggregations = predbagg_count_symmetric_aggregations,
    .mipsymm_record_of = mipsymm_record_of,
    .mipsymm_has_generators = mipsymm_has_generators,
    .mipsymm_branch_orbit = mipsymm_branch_orbit,
    .mipsymm_orbit_bounds = mipsymm_orbit_bounds,
    .mipconflict_analyze_node = mipconflict_analyze_node,
    .mipconflict_global_infeasible = mipconflict_global_infeasible,
    .mipconflict_worker_state = mipconflict_worker_state,
    .mipconflict_row_clauses_drop_queue = mipconflict_row_clauses_drop_queue,
    .mipconflict_row_clauses_free = mipconflict_row_clauses_free,
    .mipconflict_state_grow = mipconflict_state_grow,
    .mipconflict_state_reset = mipconflict_state_reset,
    .mipconflict_state_free = mipconflict_state_free,
    .mipconflict_pool_merge = mipconflict_pool_merge,
    .mipconflict_pool_count = mipconflict_pool_count,
    .mipconflict_pool_ncols = mipconflict_pool_ncols,
    .mipconflict_state_ncols = mipconflict_state_ncols,
    .mipconflict_pool_weights = mipconflict_pool_weights,
    .mipconflict_pool_rdlock = mipconflict_pool_rdlock,
    .mipconflict_pool_rdunlock = mipconflict_pool_rdunlock,
    .mipinf_proof_cuts = mipinf_proof_cuts,
    .mipminip_node_presolve = mipminip_node_presolve,
    .mipminip_apply_postponed = mipminip_apply_postponed,
    .mipminip_companion_tighten = mipminip_companion_tighten,
    .mipminip_node_presolve_free = mipminip_node_presolve_free,
    .mipminip_reset_node_cache = mipminip_reset_node_cache,
    .mipminip_get_node_bounds = mipminip_get_node_bounds,
    .mipminip_current_node_id = mipminip_current_node_id,
    .mipminip_free_node_data = mipminip_free_node_data,
    .mipminip_row_minactivity = mipminip_row_minactivity,
    .mipimpl_get_entry = mipimpl_get_entry,
    .mipimpl_drop_row_target = mipimpl_drop_row_target,
    .mipimpl_cleanup = mipimpl_cleanup,
    .mipimpl_finish_build = mipimpl_finish_build,
    .mipimpl_cut_from_entry = mipimpl_cut_from_entry,
    .mipimpl_substitute_row = mipimpl_substitute_row,
    .mipimpl_separate_implbd = mipimpl_separate_implbd,
    .mipimpl_best_bound_in = mipimpl_best_bound_in,
    .mipimpl_row_slack = mipimpl_row_slack,
};
}  // namespace

// Publishes the table by storing its address in the shared pointer mipbb_link. The table itself
// has internal linkage, so other sources reach it through that pointer and must not use it before
// this call. Nothing is allocated, and a repeated call stores the same address again. The plain
// assignment takes no lock, which is why registration belongs in the single start-up step, ahead
// of any thread that reads the pointer.
void mipbb_register_links() { mipbb_link = &kMipBbLink; }
