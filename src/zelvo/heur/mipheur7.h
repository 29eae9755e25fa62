// Parameter profiles of sub-solves: the sub-MIP profile that every
// auxiliary MIP solve inside a running optimisation receives on its child
// environment, the plain profile of the plain child opener, and the raw
// writer for values the setters would refuse.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Applies the sub-MIP profile to env, a child environment the caller owns:
// the expensive or recursive parts of the MIP solver (several cut
// families, symmetry, folding, decomposition, incumbent files, nested
// heuristics) are switched off and the sub-MIP algorithm settings move
// into the ordinary slots. Charged to the dummy tick counter. Applying it
// twice gives the same parameters as applying it once.
void mipheur7_subparams(ZLVENV *env);

// Switches folding off on env (the profile of plain child environments).
void mipheur7_plainparams(ZLVENV *env);

// Writes an int or long parameter's slot directly, without the setter's
// range check or side effects: for values outside the public range on a
// child environment (a solution pool capacity of -1). 0, or 1013 for an
// id that is not an int or long parameter or an int parameter given a
// value beyond 32 bits. Never use it on a caller's environment.
int mipheur7_setraw(ZLVENV *env, int id, int64_t value);

struct SosData;
struct IndicatorSet;

// Builds in child a sub-MIP of lp (or of source when lp is null) under the
// bounds lb, ub (one per LP column): fixed columns (ub - lb <= 1e-10, value
// lb) are substituted out, rows the fixings make redundant are dropped, and
// the free columns keep their objective (obj, null for none), types
// (ctype), bounds and the remaining rows, special ordered sets and
// indicator constraints. Only the columns of list (listlen entries; null
// for all) are candidates, the others count as zero. sos_tol is the upper
// bound above which a set member may be nonzero; senses (or null) replace
// the LP's row senses. Rows at or beyond source's row count are kept only
// with keep_extra; without build_continuous no problem is built when no
// free column is integer and no set is active or indicator set given; with
// check_empty, rows no candidate touches are checked at activity 0.
// Outputs: *sub (null when nothing is built), colmap (per LP column: its
// sub-column or -1, written only when a problem is built), *nfree (or
// null), revmap (per sub-column: its LP column, or null), *infeasible (or
// null: 1 when the fixings contradict the model; construction goes on).
// The objective offset of the sub-problem holds the LP's offset and the
// fixed columns' costs. A quadratic objective and quadratic rows are
// carried over under the fixings. 0, 1001 or a failing model call's
// status (no sub-problem then).
int mipheur7_build_submip(ZLVENV *env, ZLVENV *child, ZLVLP *source, ZLVLP *lp, ZLVLP **sub, const SosData *sos,
                          double sos_tol, const IndicatorSet *ind, const char *ctype, const double *obj,
                          const double *lb, const double *ub, const char *senses, const int32_t *list,
                          int32_t listlen, int keep_extra, int build_continuous, int check_empty, int32_t *colmap,
                          int32_t *nfree, int32_t *revmap, int *infeasible);

struct MipSearchState;
struct MipData;
struct MipRunContext;
struct MipNode;
struct MipWorkerContext;
struct HeurCall;

// Process-wide counts of the sub-MIP heuristics (runs of the sub-MIP run,
// sub-MIP solves, accepted solutions, and per heuristic code its calls and
// the calls that found a solution); read by benchmarks.
struct MipSubmipCounters {
  int64_t runs;
  int64_t solves;
  int64_t accepted;
  int64_t calls[49];
  int64_t successes[49];
};
// A snapshot of the counts; the counts are updated atomically.
void mipheur7_counters(MipSubmipCounters *out);
void mipheur7_reset_counters();
// Counts a call of heuristic code (0..48), and with found a success.
void mipheur7_count_call(int code, int found);

// Sub-MIP run: clamps lb, ub (one per source column) into the global
// bounds, builds the node LP's problem under them as a sub-MIP in a child
// environment and solves it (mode 0..8: node limit, solution limit,
// emphasis, cutoff and objective as the mode says), passing again while
// the sub-MIP stops on its solution limit (at most 50 passes). Each
// improving sub-MIP solution has its integer values fixed in the node LP,
// the LP is solved over the rest and the point offered under source_id.
// A sub-MIP whose presolved form has more than threshold columns is not
// solved (outcome 6). Outputs: *found, *objective, values (integer
// columns, or null), *substat (last sub-MIP status: 101 when none was
// needed, 103 for crossing global bounds, -1 when nothing ran), *outcome
// (1 accepted, 2 solved to optimality, 3 infeasible, 4 infeasible or
// unbounded or infeasible fixings, 5 limits, 6 too large). The node LP's
// bounds are left changed: the caller restores it. 0, an error, 9034 or a
// stop status of the search.
int mipheur7_run_submip(ZLVENV *env, MipSearchState *state, ZLVLP *source, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int mode, int32_t threshold, double *lb, double *ub,
                        const char *senses, int *found, double *objective, double *values, int *substat,
                        int32_t slot, int32_t logarg, int64_t nodeadd, int source_id, int *outcome);

// ---- Neighbourhood sub-MIPs ---------------------------------------------------
// Rate update of a heuristic code after an attempt ending in state (1..6):
// down by the step after 2, 3, 4, up by it after 5, by twice it after 6,
// within [0.05, 0.99]; the step then shrinks by 0.75 (at least 0.01).
// Returns the new step; other states change nothing.
double mipheur7_adapt_rate(ZLVENV *env, MipWorkerContext *w, int code, int state);
// The newest solutions (at most max, newest first) of the solution store of
// the original problem orig (null: the search's root original) in the
// columns of mip, crushed when mip is orig's presolved problem, with their
// objectives times the objective sense; the count filled. None when orig
// has quadratic constraints or its store is empty or of another width;
// the count stops at the first solution that cannot be read or crushed.
int32_t mipheur7_stored_solutions(ZLVENV *env, ZLVLP *orig, ZLVLP *mip, int32_t max, double **values,
                                  double *objectives);
// The fixings of a neighbourhood mode (0 agreement with the incumbent, 1
// random fixing at the incumbent, 2 integral LP values, 4 agreement with
// stored MIP start `start`, 5 what the node LP fixed, 8 dual-based, 9-11
// agreement with an earlier incumbent) from the node's bounds, propagated
// over mip's rows. senses (or null) receives the node LP's row senses,
// mode 8 turning rows with a nonzero dual into equalities. *adaptive 1 for
// the modes whose share follows the code's rate.
int mipheur7_fixings(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *orig, ZLVLP *nodelp, MipData *mipdata,
                     const double *x, int mode, int code, double *lb, double *ub, char *senses, int32_t *nfree,
                     int *infeasible, int32_t start, int *adaptive);
// One neighbourhood heuristic: solves the node LP, fixes, and when at most
// sizelimit columns stay free runs the sub-MIP; retries with the adapted
// rate while the search is young. A packed node is restored afterwards.
int mipheur7_neighbourhood(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *orig, ZLVLP *nodelp,
                           MipData *mipdata, MipRunContext *run, MipNode *node, int mode, int code, int32_t sizelimit,
                           int32_t threshold, int64_t retry_ticks, int *found, double *objective, int32_t slot,
                           int32_t logarg, int64_t nodeadd, int32_t start, int source_id);
// Dispatcher entry of codes 19-24, 26, 27 and 32 (options: null, or the
// int32 index of a stored MIP start for code 26).
int mipheur7_code_neighbourhood(const HeurCall *c, int *found, double *objective);

// ---- Sub-MIPs over known solutions ------------------------------------------
// Agreement (code 31): with the incumbent and two earlier incumbents (three
// solutions at least), and once per change of the incumbent store, the
// integer columns on which all three agree after rounding are fixed
// (at least max(10, 5% of the integer columns)) and the rest is solved by
// the sub-MIP run in mode 6 (source 35). The node LP is restored.
int mipheur7_agreement(ZLVENV *env, MipSearchState *state, ZLVLP *source, ZLVLP *orig, ZLVLP *nodelp,
                       MipData *mipdata, MipRunContext *run, MipNode *node, int *found, double *objective,
                       int32_t slot, int32_t logarg, int64_t nodeadd);
// Crossover (code 30): a population seeded with the incumbent and earlier
// incumbents (at most 10), improved by random fixing around the best
// member with the code's adaptive rate, by the integer hull of the
// population and by crossovers of random pairs, each through the sub-MIP
// run in mode 7 (source 34). The node LP is restored.
int mipheur7_crossover(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *orig, ZLVLP *nodelp,
                       MipData *mipdata, MipRunContext *run, MipNode *node, int *found, double *objective,
                       int32_t slot, int32_t logarg, int64_t nodeadd);
// Inserts the child held in slot *P of values/objs (objective 1e75: none)
// into the population ordered best first; a child equal in objective
// (within 1e-5 (|z| + 1)) and integer values to a member is dropped. *P
// grows up to 19; the array of the member moved out becomes the spare.
struct DetClock;
void mipheur7_pop_insert(ZLVLP *mip, double **values, double *objs, int32_t *P, DetClock *clock);
// Dispatcher entry of codes 30 and 31.
int mipheur7_code_pool(const HeurCall *c, int *found, double *objective);

// ---- Feasibility sub-MIPs -----------------------------------------------------
// A copy of source with a zero objective solved in a child environment
// (node limit 100): form 0 the whole problem; otherwise, when 10% to 90%
// of the columns carry objective, the copy without the rows of those
// columns, whose point fixes the other columns for a sub-MIP of the node
// LP with the true objective. The point goes to the fix-and-solve of the
// node LP (handover 0) or is submitted checked; fpheur is the child's
// feasibility-pump setting, extra switches cuts and probing off. 0 or
// 1001; every other failure ends quietly with 0. The node LP is restored
// when it was changed.
int mipheur7_feassubmip(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state, MipWorkerContext *w,
                        ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t logarg, int32_t slot, int32_t unused,
                        int handover, int fpheur, int extra, int form, int source_id, int *found, double *objective);
// The worker's feasibility task: whole problem, pump on, source 31.
int mipheur7_feassubmip_task(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state,
                             MipWorkerContext *w, ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t logarg,
                             int handover, int32_t slot);
// The heuristic form: selector 0 hands over by fix-and-solve (source 29),
// otherwise by direct submission (source 53); pump off, extra limits on.
int mipheur7_feassubmip_heur(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state,
                             MipWorkerContext *w, ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t logarg,
                             int selector, int form, int32_t slot, int *found, double *objective);
// Code 37: when at least 90% of the integer columns (10 or more; at most
// 100000 nonzeros) are integral in the node LP, they are fixed there, the
// rest is solved as a feasibility MIP in a child environment and its
// point goes to the fix-and-solve of the node LP (source 30).
int mipheur7_lpintfix(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state, MipWorkerContext *w,
                      ZLVLP *nodelp, MipRunContext *run, MipNode *node, int32_t slot, int *found, double *objective);
// Whether the node problem held by lp (unscaled here) has an integer point:
// a sub-MIP of it with a zero objective is solved. *exists 1 when the
// sub-MIP finds a point or nothing is left to decide. 0, 108 or 132 (the
// sub-MIP's limit statuses), or an error.
int mipheur7_unbounded_point(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                             const SosData *sos, const IndicatorSet *ind, double tol, int *exists);
// Dispatcher entry of codes 35 and 37.
int mipheur7_code_feasibility(const HeurCall *c, int *found, double *objective);
