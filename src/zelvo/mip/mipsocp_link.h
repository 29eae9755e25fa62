// The cone operations the mixed-integer search and its cut separators
// call: the cone record's build, copy and release, the outer approximation
// of quadratic rows (its activity test, violation measures, separators,
// root rounds, integral-node handling and completion of candidates) and
// the cone-data record's added rows. The cone code fills the table at
// library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CutList;
struct MipConeRecord;
struct MipData;
struct MipNode;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;
struct NodeLpOutcome;

struct MipsocpLink {
  // The cone record and the cone-data record.
  int (*mipsocp_build)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipsocp_copy)(ZLVENV *env, const MipConeRecord *src, MipConeRecord **out);
  void (*mipsocp_free)(ZLVENV *env, MipConeRecord **rec);
  int (*mipsocp_conedata_delrows)(ZLVENV *env, const ZLVLP *src, ZLVLP *dst);
  // Whether the outer approximation runs; measures of a point or a ray.
  bool (*mipsocpoa_wanted)(ZLVENV *env, ZLVLP *lp);
  bool (*mipsocpoa_active)(const ZLVLP *lp, const ZLVLP *node);
  double (*mipsocpoa_max_violation)(const ZLVLP *lp, const double *x);
  bool (*mipsocpoa_ray_on_rows)(ZLVENV *env, const ZLVLP *lp, const double *d);
  bool (*mipsocp_check_point)(ZLVENV *env, const ZLVLP *lp, const double *x);
  const MipConeRecord *(*mipsocpoa_record)(const MipSearchState *state, const ZLVLP *lp);
  // Separators.
  int (*mipsocpoa_separate)(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, CutList *list,
                            const double *x, int32_t mode, double *viol, int32_t *ncuts, int64_t *nnz,
                            int32_t *nviolated, int per_term, int ray);
  int (*mipsocpoa_separate_rows)(ZLVENV *env, ZLVLP *lp, CutList *list, const double *x, int32_t mode,
                                 int32_t *ncuts, int32_t *nviolated, int ray);
  int (*mipsocpoa_separate_cones)(ZLVENV *env, const MipConeRecord *rec, CutList *list, const double *x,
                                  double ratio, int32_t mode, double *viol, int32_t *ncuts, int64_t *nnz,
                                  int32_t *nviolated);
  // The root rounds, integral nodes and candidate completion.
  int (*mipsocpoa_root_cuts)(ZLVENV *env, const MipSearchState *state, ZLVLP *lp, ZLVLP *node, CutList *list,
                             int32_t *ncuts, int32_t *infeasible);
  int (*mipsocpoa_root_loop)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipData *md,
                             MipWorkerContext *w, void *run, MipNode *root, NodeLpOutcome *trouble,
                             int32_t model_rows, double *objective, int32_t *outcome, int32_t *no_gain);
  int (*mipsocpoa_root_qcp_step)(ZLVENV *env, MipSearchState *state, ZLVLP *outer, ZLVLP *lp, ZLVLP *node,
                                 MipWorkerContext *w, MipNode *root, double cutoff, int separate,
                                 int32_t *accepted, int32_t *outcome, int32_t *solved, int32_t *added);
  int (*mipsocpoa_leave)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipWorkerContext *w);
  int (*mipsocpoa_integral_node)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node, MipData *md,
                                 MipRunContext *run, void *solve_arg, MipNode *noderec, int64_t open_adjust,
                                 double *lp_obj, int64_t *iterations, int32_t *accepted, int32_t *eval,
                                 int32_t *solved, int32_t slot);
  int (*mipsocpoa_complete_solution)(ZLVENV *env, MipSearchState *state, MipWorkerContext *w, ZLVLP *lp,
                                     ZLVLP *node, double *x, double *objective, int32_t *stop,
                                     int32_t *feasible, int32_t *unchanged);
};

// Filled by mipsocp_register_links; never null once the library started.
extern const MipsocpLink *mipsocp_link;
