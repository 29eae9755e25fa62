// The dispatcher's code table: one entry per heuristic code 2 to 48, each
// calling its heuristic with the argument list that heuristic takes (codes
// 25 and 28 are accepted and run nothing). Tests may replace an entry.
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_dive.h"
#include "zelvo/heur/mipheur2_level.h"
#include "zelvo/heur/mipheur2_round.h"
#include "zelvo/heur/mipheur2_smalldom.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/heur/mipheurcard.h"
#include "zelvo/heur/mipheur6.h"
#include "zelvo/heur/mipheur8.h"
#include "zelvo/heur/mipheursetcover.h"
#include "zelvo/heur/mipheur_impact.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/mipstruct/mipinf.h"

#include <atomic>

#include "zelvo/heur/mipheur3.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/heur/mipheurintdive.h"
#include "zelvo/heur/mipheurdepgraph.h"
#include "zelvo/heur/mipheurrapid.h"

namespace {

int run_round_with_slack(const HeurCall *c, int *found, double *objective) {
  return mipheur3_round_with_slack(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                                   c->slot);
}

int run_rounding_dive(const HeurCall *c, int *found, double *objective) {
  return heurmgr_rounding_dive(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                               c->slot);
}

// Codes 25 and 28 are accepted and do nothing.
int run_nothing(const HeurCall *, int *, double *) { return 0; }

// Code 9: the rounding dive with proof cuts.
int run_proof_dive(const HeurCall *c, int *found, double *objective) {
  return mipinf_heuristic(c->env, c->state, c->mip, c->nodelp, c->run, c->mipdata, c->node, found, objective,
                          c->slot);
}

// Codes 11 to 13: a start point completed into a solution; Mode is the
// stored MIP start numbered by the first int of the options (-1 without)
// for code 11, the lower bounds (-1, code 12) or the upper bounds (1,
// code 13).
template <int Mode>
int run_start_point(const HeurCall *c, int *found, double *objective) {
  const int32_t start = c->options != nullptr ? *static_cast<const int32_t *>(c->options) : -1;
  return mipheur3_start_point(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, Mode, found,
                              objective, c->slot, start);
}

// Code 8: the completion of the caller's candidate point, its first pass
// shuffled. Without a point, or a search without global bounds yet, there
// is nothing to complete.
int run_complete_point(const HeurCall *c, int *found, double *objective) {
  if (c->point == nullptr || c->state->glb == nullptr || c->state->gub == nullptr) return 0;
  return mipheur3_complete_point(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, c->point, 1, found,
                                 objective, c->slot);
}

// Code 10: the feasibility pump.
int run_fpump(const HeurCall *c, int *found, double *objective) {
  return mipheur6_fpump(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective, c->slot);
}

// Codes 3 to 6: the LP dive family, variants 0 to 3.
template <int Variant>
int run_lp_dive(const HeurCall *c, int *found, double *objective) {
  return mipheur2_dive(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective, Variant,
                       c->slot);
}

// Codes 14 to 17: fix-and-propagate with ordering kind -1, 0, 1, 2 and the
// options record when one is given (its result slot receives lpfail).
template <int Kind>
int run_fixprop(const HeurCall *c, int *found, double *objective) {
  FixPropOptions def;
  mipheur8_default_options(&def);
  auto *o = static_cast<FixPropOptions *>(c->options);
  const FixPropOptions &u = o != nullptr ? *o : def;
  return mipheur8_fixprop(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, Kind, u.rounds,
                          u.maxfail, u.objmode, u.xready, u.budget, found, objective,
                          o != nullptr ? &o->lpfail : nullptr, c->slot);
}

// Code 18: the integer dive.
int run_intdive(const HeurCall *c, int *found, double *objective) {
  return mipheurintdive_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                            c->slot);
}

// Code 29: local branching around the incumbent.
int run_localbranch(const HeurCall *c, int *found, double *objective) {
  return mipheur3_localbranch(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                              c->slot, c->node_offset, c->iter_offset);
}

// Code 41: the dependency-graph heuristic.
int run_depgraph(const HeurCall *c, int *found, double *objective) {
  return mipheurdepgraph_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                             c->slot);
}

// Code 42: the clique search; options {deep, bounds source, complete out},
// shallow over the search state's bounds without them.
int run_clique_search(const HeurCall *c, int *found, double *objective) {
  auto *o = static_cast<int32_t *>(c->options);
  return mipheurrapid_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, o != nullptr ? o[1] : 0,
                          o != nullptr ? o[0] : 0, found, objective, o != nullptr ? &o[2] : nullptr, c->slot);
}

// Code 36: the Benders heuristic; the auxiliary pointer is the Benders
// master the search was presolved from.
int run_benders(const HeurCall *c, int *found, double *objective) {
  return zlvbenders_link->zlvbenders_heuristic(c->env, c->state, c->mip, static_cast<ZLVLP *>(c->aux), c->mipdata,
                              c->mipdata != nullptr ? c->mipdata->worker : nullptr, found, objective);
}

HeurRunFn table[49] = {};

struct TableInit {
  TableInit() {
    table[2] = run_round_with_slack;
    table[3] = run_lp_dive<0>;
    table[4] = run_lp_dive<1>;
    table[5] = run_lp_dive<2>;
    table[6] = run_lp_dive<3>;
    table[7] = run_rounding_dive;
    table[8] = run_complete_point;
    table[9] = run_proof_dive;
    table[10] = run_fpump;
    table[11] = run_start_point<2100000000>;
    table[12] = run_start_point<-1>;
    table[13] = run_start_point<1>;
    table[14] = run_fixprop<-1>;
    table[15] = run_fixprop<0>;
    table[16] = run_fixprop<1>;
    table[17] = run_fixprop<2>;
    table[18] = run_intdive;
    table[25] = run_nothing;
    table[28] = run_nothing;
    table[29] = run_localbranch;
    table[41] = run_depgraph;
    table[42] = run_clique_search;
    table[33] = mipheur2_smallest_domain_dive;
    table[34] = mipheur5_code34;
    table[43] = mipheur_impact_code43;
    table[44] = mipheur2_objective_rounding;
    table[45] = mipheur2_lock_rounding;
    table[46] = mipheur2_code_level_fixing;
    table[47] = mipheur2_continuous_fix_dive;
    for (int code : {19, 20, 21, 22, 23, 24, 26, 27, 32}) table[code] = mipheur7_code_neighbourhood;
    table[30] = mipheur7_code_pool;
    table[31] = mipheur7_code_pool;
    table[35] = mipheur7_code_feasibility;
    table[36] = run_benders;
    table[37] = mipheur7_code_feasibility;
    table[38] = mipheursetcover_code38;
    table[39] = mipheursetcover_code39;
    table[40] = beforelpheur_code_group;
    table[48] = mipheurcard_code48;
  }
} init;

}  // namespace

namespace {
std::atomic<const HeurTestHooks *> hooks{nullptr};
}  // namespace

void heurmgr_set_test_hooks(const HeurTestHooks *h) { hooks.store(h, std::memory_order_release); }
const HeurTestHooks *heurmgr_test_hooks() { return hooks.load(std::memory_order_acquire); }

HeurRunFn heurmgr_code_fn(int code) { return code >= 2 && code <= 48 ? table[code] : nullptr; }

HeurRunFn heurmgr_set_code_fn(int code, HeurRunFn fn) {
  if (code < 2 || code > 48) return nullptr;
  HeurRunFn old = table[code];
  table[code] = fn;
  return old;
}
