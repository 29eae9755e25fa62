// The Benders operations the mixed-integer search and the heuristics
// call: whether a problem has a partition or is a master's search, the
// candidate checks against the subproblems and the record of a master
// candidate's completion, the offer of completed solutions, the node work
// and the Benders heuristic. The Benders code fills the table at library
// start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BendersPartition;
struct TimerRecord;
struct BendersWorkerRecord;
struct CutList;
struct MipAcceptLp;
struct MipData;
struct MipNode;
struct MipRunContext;
struct MipSearchState;
struct MipWorkerContext;

// What a node LP context of a search in Benders mode carries: the master
// problem, the master's values (master_cols of them, the master problem's
// columns) and the completed solution (full_cols values in the columns of
// `problem`: the decomposed problem, or the master with each eta column at
// its subproblem's value).
struct BendersNodeRecord {
  ZLVLP *master;
  const double *master_x;
  int32_t master_cols;
  ZLVLP *problem;
  const double *full_x;
  int32_t full_cols;
};

struct ZlvbendersLink {
  // The partition and the master's search.
  int (*zlvbenders_get_partition)(const ZLVLP *lp);
  int (*zlvbenders_is_master_search)(const ZLVLP *outer);
  const ZLVLP *(*zlvbenders_decomposed_problem)(const ZLVLP *lp);
  BendersWorkerRecord *(*zlvbenders_worker_record)(ZLVENV *env, const ZLVLP *outer);
  // Candidates and solutions.
  int (*zlvbenders_check_candidate)(ZLVENV *env, ZLVLP *master, ZLVLP *search, const MipSearchState *state,
                                    BendersWorkerRecord *rec, int candidate_mode, int exact,
                                    int32_t cut_budget, int64_t nz_budget, const double *x, CutList *cuts,
                                    int inout, int32_t *ncuts, int64_t *nnz, int *violated, int *status_flag);
  int (*zlvbenders_check_master)(ZLVENV *env, ZLVLP *master, ZLVLP *first, const double *x, int *feasible);
  int (*zlvbenders_completion_record)(ZLVENV *env, ZLVLP *P, ZLVLP *M, BendersNodeRecord *built,
                                      double **full);
  void (*zlvbenders_update_objective)(ZLVENV *env, const BendersNodeRecord *rec, const double *master_x,
                                      const double *full_x, double *objective);
  int (*zlvbenders_record_solution)(ZLVENV *env, ZLVLP *master, const double *x, int32_t n,
                                    int32_t producer_flag, int32_t reserved, double objective,
                                    MipSearchState *state, MipAcceptLp *lpctx);
  int (*zlvbenders_submit_full_solution)(ZLVENV *env, ZLVLP *lp, const double *x, int32_t n, int32_t kind,
                                         int build, double objective, MipSearchState *state,
                                         const MipWorkerContext *w);
  // Node work and the heuristic.
  int (*zlvbenders_node_work)(ZLVENV *env, MipSearchState *state, ZLVLP *master, ZLVLP *mip, ZLVLP *nodelp,
                              MipData *mipdata, MipRunContext *run, MipNode *node, int32_t eval,
                              int32_t branches, int32_t node_offset, int *found, double *objective);
  int (*zlvbenders_heuristic)(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *master, MipData *mipdata,
                              MipWorkerContext *w, int *found, double *objective);
  // Whether a Benders decomposition runs on the problem.
  int (*zlvbenders_is_active)(const ZLVLP *lp);
  // The seeded master solutions go to the master search's incumbent store.
  int (*zlvbenders_offer_master_solutions)(ZLVENV *env, ZLVLP *lp);
  // Cuts the master record of the problem's partition holds.
  int32_t (*zlvbenders_master_cut_count)(const ZLVLP *lp);
  // The MIP driver's decomposition road: the record of a presolved
  // problem made from its original's, an empty record to be completed,
  // the root work and the master's search.
  int (*zlvbenders_copy_presolved)(ZLVENV *env, ZLVLP *lp, BendersPartition **out);
  int (*zlvbenders_new_partition)(ZLVENV *env, BendersPartition **out);
  int (*zlvbenders_mipopt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int64_t *iterations, int64_t *ticks);
  int (*zlvbenders_mipsolve)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
  // Whether the partition's assignment puts some column of lp into a
  // subproblem.
  int (*zlvbenders_has_subproblem_column)(const ZLVLP *lp);
};

// Filled by zlvbenders_register_links; never null once the library started.
extern const ZlvbendersLink *zlvbenders_link;
