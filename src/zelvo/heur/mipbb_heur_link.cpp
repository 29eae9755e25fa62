/*
 * Gathers the heuristics' entry points in one constant table of function pointers and publishes
 * its address through mipheur_link, so that callers can reach them without naming the functions
 * themselves. Each field carries the name of the function it holds, and the compiler checks each
 * signature against the field's type. Designated initialisers must follow the order in which
 * MipHeurLink declares its fields, so a new entry belongs at the matching place in both. The table
 * has static storage and is never modified, so the published pointer stays valid while the program
 * runs.
 */
#include "zelvo/heur/mipbb_heur_link.h"

#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/heur/mipheur2_sched.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/heur/mipheur6.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/heur/mipheurcard.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/heur/mipheursmall.h"
#include "zelvo/mip/mipbb_heur_link.h"

namespace {

// The heuristics as the search and the MIP structure code call them.
const MipHeurLink heur_link = {
    .heurstat_new = heurstat_new,
    .heurstat_free = heurstat_free,
    .heurstat_lock = heurstat_lock,
    .heurstat_copy = heurstat_copy,
    .heurstat_add = heurstat_add,
    .heurstat_sub = heurstat_sub,
    .heurstat_accumulate = heurstat_accumulate,
    .heurmgr_randstate_init = heurmgr_randstate_init,
    .heurmgr_randstate_to_worker = heurmgr_randstate_to_worker,
    .heurmgr_randstate_from_worker = heurmgr_randstate_from_worker,
    .heurmgr_dispatch = heurmgr_dispatch,
    .heurmgr_check_stop = heurmgr_check_stop,
    .heurmgr_submitsol = heurmgr_submitsol,
    .heurmgr_try_lp_solution = heurmgr_try_lp_solution,
    .heurmgr_fix_and_solve_lp = heurmgr_fix_and_solve_lp,
    .heurmgr_restorelp = heurmgr_restorelp,
    .heurmgr_packnode = heurmgr_packnode,
    .heurmgr_packnode_norms = heurmgr_packnode_norms,
    .heurmgr_add_cut = heurmgr_add_cut,
    .mipheur2_node_schedule = mipheur2_node_schedule,
    .mipheur6_repair = mipheur6_repair,
    .mipheur6_repair_schedule = mipheur6_repair_schedule,
    .mipheur6_polish_schedule = mipheur6_polish_schedule,
    .beforelpheur_trivial = beforelpheur_trivial,
    .beforelpheur_callback_start = beforelpheur_callback_start,
    .beforelpheur_entry = beforelpheur_entry,
    .beforelpheur_set_go = beforelpheur_set_go,
    .beforelpheur_take_status = beforelpheur_take_status,
    .beforelpheur_prepare_problem = beforelpheur_prepare_problem,
    .beforelpheur_release_problem = beforelpheur_release_problem,
    .mipheur5_localsearch = mipheur5_localsearch,
    .mipheur5_ls_defaults = mipheur5_ls_defaults,
    .mipheurrapid_run = mipheurrapid_run,
    .mipheurrapid_knapsack_applies = mipheurrapid_knapsack_applies,
    .mipheurrapid_knapsack_run = mipheurrapid_knapsack_run,
    .mipheursmall_run = mipheursmall_run,
    .mipheur7_feassubmip_task = mipheur7_feassubmip_task,
    .mipheur7_unbounded_point = mipheur7_unbounded_point,
    .mipheur7_run_submip = mipheur7_run_submip,
    .mipheur_complete_by_submip = mipheur_complete_by_submip,
    .mipheur7_build_submip = mipheur7_build_submip,
    .ZLVPfindcardconstraints = ZLVPfindcardconstraints,
    .mipheur7_plainparams = mipheur7_plainparams,
};

}  // namespace

// Has to run before the first call through mipheur_link, as this is where the link receives the
// table. Only an address is stored, so calling it again leaves the same result, and no heuristic
// or allocation is started here.
void mipbb_heur_register_links() { mipheur_link = &heur_link; }
