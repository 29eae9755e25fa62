// Choosing how a node is branched on a variable: the worker's candidate
// list, LP penalties of candidates, the selection rules (minimum and
// maximum infeasibility, pseudo-costs with reliability, strong branching,
// pseudo reduced costs) with their tie-break cascades, the direction rule
// and the two child records.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct BranchRecord;
struct DetClock;
struct MipSearchState;
struct MipWorkerContext;
struct SosData;
struct SosPseudoCostTable;

// The branching candidates of the worker's current LP point. Integer
// candidates (positions 0 .. nint-1) name a basis position when the LP
// has a simplex basis, else a column; indicator candidates follow them.
// A negative down score excludes a candidate.
struct MipBranchCands {
  int32_t capacity;
  int32_t nint;
  int32_t nind;
  int32_t by_position;  // integer entries are basis positions
  double suminf;
  int32_t *entry;
  double *value;  // fractional part f for integer candidates
  double *down;
  double *up;
  double *dpen;
  double *upen;
  double *sbdown;  // strong-branching child objectives per candidate
  double *sbup;
  // Per column, optional (null: none): branching priority and preferred
  // direction (1 up, other nonzero down).
  int32_t *priority;
  int32_t *prefdir;
  int32_t ncols;
  int64_t last_sb_stamp;  // iteration stamp of the last strong branching, -1 none
  int64_t node_count;     // nodes processed by the worker: 0 at the root, -1 (at creation) unknown
  int32_t mode;           // 5 in the root cut loop
  // Norms of the first rownorm_rows rows of the LP data they were taken
  // from (the model rows, which the search does not change).
  double *rownorm;
  int32_t rownorm_rows;
  int32_t rownorm_cols;
  const void *rownorm_of;
};

// Branching data of a search held in its state: the chain-row array, the
// SOS pseudo-costs and the strong-branching iteration total.
struct MipBranchState {
  int32_t *chainrow;  // per column the chain row, -1 none; null without chains
  int32_t chain_cols;
  SosPseudoCostTable *sospc;
  int64_t sb_iterations;
  int32_t restarts;
};

// The candidate list of a worker, created on first use. 0 or 1001.
int mipbbvar_cands_get(ZLVENV *env, MipWorkerContext *w, MipBranchCands **out);
int mipbbvar_cands_reserve(ZLVENV *env, MipBranchCands *c, int32_t n);
void mipbbvar_cands_free(ZLVENV *env, MipBranchCands **c);
// Rebuilds the list from the LP point in w->x: integer columns with
// fractional part above max(2^-51, tolerance) (for 'I' also above
// (|x| + 1) 2^-51), by basis position when the LP has a simplex solution;
// with within_bounds columns outside their bounds are skipped. Sets the
// counts and the infeasibility sum. 0 or 1001.
int mipbbvar_collect(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, int within_bounds);

// The branching record of a search, created on first use; null with 1001.
MipBranchState *mipbbvar_branchstate(ZLVENV *env, MipSearchState *state, int *status);
void mipbbvar_branchstate_free(ZLVENV *env, MipSearchState *state);
// A worker state's copy of the chain rows and of the set pseudo-costs
// (counters fresh, for merging back). 0, 1001.
int mipbbvar_branchstate_clone(ZLVENV *env, MipSearchState *dst, const MipSearchState *src);

// LP penalties of n candidates (basis positions with fractional parts):
// f r- down and (1 - f) r+ up from one dual ratio test of each tableau
// row; 0 where the fraction is within tol of an integer, where the LP
// cannot be prepared for single pivots and after a termination request.
void mipbbvar_penalties(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *entries, const double *fractions,
                        double *down, double tol, double *up);
// The same contract for quadratic problems; zeros while the problem has
// no QP simplex solution.
void mipbbvar_qppenalties(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *entries, const double *fractions,
                          double *down, double tol, double *up);

// Keeps the candidates of the highest priority (indicator candidates when
// theirs is higher), moving them to the front; *priority receives it.
void mipbbvar_priorityfilter(MipBranchCands *c, int32_t *priority, int32_t *columns_of_entries, DetClock *clock);

// 'U' or 'D' for column j at x by pseudo-costs, cliques, conflicts and
// the fraction; force decides by pseudo-costs alone.
char mipbbvar_direction(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, int32_t column, int force,
                        double x);

// Pseudo-reduced-cost scores (withpcost: on top of pseudo-cost estimates)
// of the candidates with a non-negative down score. 0 or 1001.
int mipbbvar_pseudoredcost(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, int withpcost);
// Adds column j's pseudo-reduced-cost terms over the dual split (f D s_j
// down, (1 - f) U s_j up, s_j the column scale) and 1e-4 to each score.
void mipbbvar_pseudoredcost_col(const ZLVLP *lp, int32_t j, const double *downprice, const double *upprice,
                                double *down, double *up, double f, DetClock *clock);
// Raises the scores of candidates taking part in recorded conflicts.
void mipbbvar_conflictboost(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, double *down,
                            double *up);
// Scores from the row violations rounding would cause. 0 or 1001.
int mipbbvar_rowviolation(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w);

// Branches toward the best evaluated child that is integer feasible
// (count 0); 1 when one exists.
int mipbbvar_integralchild(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *columns, const double *values,
                           const int32_t *downcount, double nodeobj, const int32_t *upcount, const double *downobj,
                           const double *upobj, int32_t *column, char *direction, double *downdelta,
                           double *updelta, double *score, double *value);
// Children reaching the cutoff become bound fixings of the node; *nfixed
// counts them. 0, 1001 or the status of the bound change.
int mipbbvar_sbfixings(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, int32_t n, double cutoff,
                       const int32_t *columns, const double *values, const double *downobj, const double *upobj,
                       int32_t *column, char *direction, double *downdelta, double *updelta, double *score,
                       double *value, int32_t *nfixed);
// The strong-branching rule.
int mipbbvar_strongbranch(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                          const SosData *sos, int32_t *column, char *direction, double *downdelta,
                          double *updelta, double *score, double *value, int32_t *decided, int64_t itstamp);
// The reliability test of one column's pseudo-costs.
int mipbbvar_pcost_reliable(MipSearchState *state, MipWorkerContext *w, int64_t itstamp, int64_t threshold,
                            int32_t column);
int64_t mipbbvar_dynamic_threshold(ZLVLP *lp, MipSearchState *state, int64_t itstamp);

// Decides the branching of a node on a variable (see mipbbsel.cpp). The
// run context (a MipRunContext, may be null) leads to the searched
// problem's symmetry record for orbit fixing in the down child;
// indicators is the node LP's indicator set or null.
int mipbbvar_select(ZLVENV *env, MipSearchState *state, ZLVLP *lp, void *runctx, const char *ctype,
                    const SosData *sos, double infeasweight, const void *indicators, double *estimate,
                    int32_t *priority, double *score, int32_t *decided, int32_t rootflag, int64_t depth,
                    int64_t itstamp, BranchRecord **branches, int32_t *capacity, int32_t *nbranches);
