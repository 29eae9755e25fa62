// The calls of the MIP driver, its preparation and its parallel root into
// the structure modules: MIP presolve, the root set-up of cliques,
// implications and propagation, the integer structure, symmetry, components
// and the exchange of a parallel root. The structure modules fill the table
// when the library starts (mipopt_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct AggForest;
struct CliqueTable;
struct DetClock;
struct ImplicationTable;
struct MipData;
struct MipNode;
struct MipPresoLazySave;
struct MipRunContext;
struct MipSearchState;
struct MipSyncExchange;
struct MipSyncPlan;
struct MipWorkerContext;
struct MtTeam;
struct SymmetryRecord;
struct VarLattice;

struct MipOptLink {
  // MIP presolve of a problem, and the lazy restriction of the presolve settings.
  int (*mippreso_presolve)(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction);
  int (*mippreso_finish_presolved_mip)(ZLVENV *env, ZLVLP *lp);
  void (*mippreso_lazyrestrict)(ZLVENV *env, ZLVLP *lp, int reduce, int prereform);
  void (*mippreso_lazyrestrict_save)(ZLVENV *env, ZLVLP *lp, MipPresoLazySave *save);
  void (*mippreso_lazyrestore)(ZLVENV *env, MipPresoLazySave *save);
  // Root set-up of cliques and implications; the cliques and implications a restart carries.
  int (*mipcliq_root_setup)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipcliq_add_clique)(ZLVENV *env, CliqueTable *table, int32_t length, const int32_t *literals,
      int32_t kind, int32_t *index_out, DetClock *clock);
  int (*mipcliq_remove_fixed)(ZLVENV *env, CliqueTable *table, const double *lower, const double *upper);
  int32_t (*mipcliq_view_length)(const CliqueTable *t, int32_t slot);
  int32_t (*mipcliq_view_kind)(const CliqueTable *t, int32_t slot);
  const int32_t *(*mipcliq_view_literals)(const CliqueTable *t, int32_t slot);
  int (*mipimpl_add)(ZLVENV *env, ImplicationTable *t, const double *lower, const double *upper,
      int32_t trigger, int32_t target, double bound, char target_type, char sense, int32_t trigger_value,
      int32_t source);
  // Bound propagation: its set-up on the search state and the propagation of given bounds.
  int (*mipminip_setup)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipminip_propagate_bounds)(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, void **holder,
      int *infeasible, int64_t *changes);
  // Implied integer columns, and the search state's column lattices.
  int (*mipiint_root)(ZLVENV *env, ZLVLP *user, ZLVLP *lp, MipSearchState *state, int32_t *count);
  int (*mipvargcd_root_prepare)(ZLVENV *env, ZLVLP *source, MipSearchState *state);
  void (*mipvargcd_root_normalize)(ZLVENV *env, MipSearchState *state, const char *types);
  VarLattice *(*mipvargcd_state_table)(MipSearchState *state);
  // Symmetry: the record installed on the MIP data, orbits aggregated and probed at the root.
  int (*mipsymm_install)(ZLVENV *env, MipData *md, SymmetryRecord *rec);
  void (*predbagg_aggregate_symmetric_components)(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec,
      const int32_t *counts, const int32_t *flags, const char *ctype, double *lb, double *ub, AggForest *forest,
      int32_t *rowmarks, int32_t *rings, int64_t *nlinks);
  int (*mipprobe_orbit_root)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
      const double *lp_values, ZLVLP *node_lp, int32_t *count);
  // Independent components solved apart.
  bool (*mipcomp_root_wanted)(ZLVENV *env, ZLVLP *user, ZLVLP *lp);
  int (*mipcomp_solve_components)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *mipdata,
      MipRunContext *run, MipNode *node, int level, uint64_t work_spent, int *incomplete);
  // Exchange between the participants of a parallel root.
  MipSyncExchange *(*mipsync_exchange_new)(ZLVENV *env, ZLVLP *problem, MtTeam *lock, MipSearchState *master,
      int *status);
  void (*mipsync_exchange_free)(ZLVENV *env, MipSyncExchange **exchange);
  MipSyncPlan *(*mipsync_plan_new)(ZLVENV *env, ZLVLP *problem, int *status);
  void (*mipsync_plan_free)(ZLVENV *env, MipSyncPlan **plan);
  int32_t (*mipsync_plan_items)(const MipSyncPlan *plan);
  void (*mipsync_plan_set_items)(MipSyncPlan *plan, int32_t items);
  void (*mipsync_plan_set_force)(MipSyncPlan *plan, int32_t force);
  void (*mipsync_plan_set_supplier)(MipSyncPlan *plan, int32_t supplier);
  void (*mipsync_plan_set_main)(MipSyncPlan *plan, int32_t main);
  void (*mipsync_plan_set_cut_start)(MipSyncPlan *plan, int32_t start);
  void (*mipsync_plan_set_interval)(MipSyncPlan *plan, int64_t interval);
  int (*mipsync_synchronize)(ZLVENV *env, MipSyncExchange *exchange, MipSearchState *state, ZLVLP *problem,
      void *aux, MipSyncPlan *plan, void *spare, int32_t stop_request, int32_t kind);
};

extern const MipOptLink *mipopt_link;
