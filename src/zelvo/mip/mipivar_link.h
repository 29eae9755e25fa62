// The indicator-constraint operations the mixed-integer search, its
// structure passes and the heuristics call: the set's copy and deletion,
// bound propagation and implied fixings, violation measures, branching,
// big-M rows and conflict cuts, row strengthening, the root set-up and the
// presolve passes. The indicator code fills the table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/simplex/strongbr_link.h"  // MipivarBoundList

struct BranchRecord;
struct CutPool;
struct IndicatorSet;
struct MipSearchState;
struct MipWorkerContext;
struct PresolveState;

struct MipivarLink {
  // The set and the problem's constraints.
  int (*mipivar_copy)(ZLVENV *env, IndicatorSet **out, const IndicatorSet *src, int32_t capacity,
                      int32_t ncols);
  int (*mipivar_numindconstrs)(ZLVENV *env, ZLVLP *lp);
  int (*mipivar_delindconstrs)(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
  // Propagation, implied bound changes and violation at a point.
  void (*mipivar_propagate_bounds)(ZLVENV *env, ZLVLP *lp, IndicatorSet *set, double *lb, double *ub,
                                   int32_t *work, int32_t work_cap, int keep);
  void (*mipivar_infeasibility)(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, const double *x, int32_t n,
                                int32_t cap, int32_t *list, double *values, int32_t *marks,
                                int32_t *count_out, double *sum_out);
  void (*mipivar_count_violated)(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, const double *x,
                                 int32_t *count_out);
  double (*mipivar_worst_violation)(const IndicatorSet *set, const double *x, int32_t n);
  // Branching.
  void (*mipivar_branch_estimate)(const MipSearchState *state, const ZLVLP *lp, const IndicatorSet *set, int32_t j,
                                  const double *x, const double *P, const double *N, double *down, double *up);
  void (*mipivar_branch_penalties)(ZLVENV *env, ZLVLP *lp, const IndicatorSet *set, int32_t n,
                                   const int32_t *cols, const double *x, double t, double *down, double *up,
                                   int32_t *marks);
  int (*mipivar_branch_choose)(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const double *x, double estimate,
                               const IndicatorSet *set, int by_violation, BranchRecord **records,
                               int32_t *capacity, int32_t *made);
  // Rows and cuts.
  int (*mipivar_add_bigm_rows)(ZLVENV *env, const IndicatorSet *set, ZLVLP *lp, double cap);
  int (*mipivar_conflict_cuts)(ZLVENV *env, ZLVLP *lp, const double *x, MipSearchState *state,
                               int32_t max_cuts, int64_t nz_budget, CutPool *pool, int32_t slot,
                               int32_t *cuts_out, int64_t *nz_out);
  int (*mipivar_strengthen_by_submip)(ZLVENV *env, const char *ctype, const double *lb, const double *ub,
                                      int32_t *n, double *rhs, double beta, int32_t *ind, double *val,
                                      int32_t side_n, const int32_t *side_ind, const double *side_val,
                                      int32_t *changes);
  // The root of the search and the mixed-integer presolve.
  int (*mipivar_search_setup)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipivar_implications)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, IndicatorSet *set);
  int (*mipivar_presolve)(ZLVENV *env, ZLVLP *lp);
  int (*mipivar_extract_bigm)(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
};

// Filled by mipivar_register_links; never null once the library started.
extern const MipivarLink *mipivar_link;
