// The primal heuristics as the search and the MIP structure code call
// them: the statistics blocks and generator state of a search, the
// dispatcher and the incumbent doors of the heuristic manager, the node
// schedules, the before-LP stages, the single heuristics the scheduler
// starts and the parameter profiles of sub-solves. The heuristics fill the
// table at library start-up (mipbb_heur_register_links); callers go
// through mipheur_link, which is set before any environment opens. Field
// names are the names of the functions they hold.
//
// The argument records below are filled by the search and read by the
// heuristics.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct HeurStats;
struct HeurRandomState;
struct MipSearchState;
struct MipWorkerContext;
struct MipData;
struct MipRunContext;
struct MipNode;
struct NodeLpOutcome;
struct SosData;
struct IndicatorSet;
struct CutPool;
struct TimerRecord;
struct BeforeLpWorkers;
struct ZlvRwLock;

// The argument set the node schedules share with the heuristic manager.
struct HeurScheduleArgs {
  ZLVENV *env;
  MipSearchState *state;
  ZLVLP *mip;
  void *aux;  // handed to the dispatcher untouched
  ZLVLP *nodelp;
  MipData *mipdata;
  MipRunContext *run;
  MipNode *node;
  int32_t slot;
  int32_t node_offset;
  int64_t iter_offset;
};

// Open-node addend of the node-log lines of solutions the root's
// heuristics find: the root, held outside the node store while it is
// processed, is the open node the log's count leaves out.
constexpr int32_t kRootOpenAddend = 1;

// Settings of the parallel local search.
struct LocalSearchOptions {
  int64_t tune1;
  double tune2;
  double target;          // 1e75 none
  double tune3;
  double tune4;
  int32_t range1;         // 2147483647: the hidden parameter's value when run
  int32_t range2;
  int32_t setup;
  double target_fraction;
  int64_t effort;
  int32_t keep_target;
  int32_t start_mode;     // -1: the hidden parameter's value when run
  void *start_data;
};

// ---- Before-LP entry --------------------------------------------------------------------
// The root phase's completion hook (the root set-up) and its record.
using BeforeLpHook = int (*)(ZLVENV *env, void *record);

// The fields of the root set-up's record the before-LP entry reads and
// writes; the root phase keeps its own data behind setup.
struct RootSetupRecord {
  double polish_time;        // polishing limits handed to mipopt_stop_or_polish
  double polish_dettime;
  int32_t workers;           // before-LP workers started beside the hook
  int32_t callback_down;     // the context-4 callback was raised on the master
  int status;                // the hook's status
  BeforeLpWorkers *heur;     // the workers while the hook runs, else null
  void *setup;               // the root phase's own data
  int32_t lp_threads;        // threads of the set-up's own task team, for the root LP's parallel tasks; 0 none
};

// Column and row limits of the problems the small-problem heuristic takes.
constexpr int32_t kMipHeurSmallMaxCols = 60;
constexpr int32_t kMipHeurSmallMaxRows = 10;

struct MipHeurLink {
  // ---- Statistics blocks and the generator state -----------------------------------
  int (*heurstat_new)(ZLVENV *env, HeurStats **out);
  void (*heurstat_free)(ZLVENV *env, HeurStats **stats);
  ZlvRwLock *(*heurstat_lock)(HeurStats *stats);
  void (*heurstat_copy)(const HeurStats *src, HeurStats *dst);
  void (*heurstat_add)(HeurStats *dst, const HeurStats *src);
  void (*heurstat_sub)(const HeurStats *subtrahend, HeurStats *dst);
  void (*heurstat_accumulate)(ZLVENV *env, ZLVLP *dst, ZLVLP *src);
  void (*heurmgr_randstate_init)(ZLVENV *env, HeurRandomState *r);
  void (*heurmgr_randstate_to_worker)(MipSearchState *state, MipWorkerContext *w);
  void (*heurmgr_randstate_from_worker)(MipSearchState *state, const MipWorkerContext *w);

  // ---- Heuristic manager -----------------------------------------------------------
  int (*heurmgr_dispatch)(ZLVENV *env, HeurStats *stats, int code, MipSearchState *state, ZLVLP *mip, void *aux,
                          ZLVLP *nodelp, MipData *mipdata, MipRunContext *run, MipNode *node, const double *point,
                          int32_t slot, int32_t node_offset, int64_t iter_offset, int *found, double *objective,
                          void *options);
  int (*heurmgr_check_stop)(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int64_t solution_limit);
  int (*heurmgr_submitsol)(ZLVENV *env, MipSearchState *state, void *cbaux, ZLVLP *lp, MipWorkerContext *w,
                           int check, int callback, int mark_on_failure, int record_flag, const double *x,
                           int source, int *accepted, double *objective);
  int (*heurmgr_try_lp_solution)(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                                 MipRunContext *run, int skip_bound_check, int inc_check_flag, double *lpobj,
                                 int *found, int *opt_out, double *objective, int32_t slot, int quick, int source);
  int (*heurmgr_fix_and_solve_lp)(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                                  MipRunContext *run, const double *x, int skip_bound_check, int inc_check_flag,
                                  void *proof_target, NodeLpOutcome *outcome, int *found, int *opt_out,
                                  double *objective, int32_t slot, int quick, int source);
  int (*heurmgr_restorelp)(ZLVENV *env, ZLVLP *mip, MipSearchState *state, ZLVLP *nodelp, MipData *mipdata,
                           MipRunContext *run, const char *ctype, const SosData *sos, const IndicatorSet *ind,
                           MipNode *node, int32_t rows, int status);
  int (*heurmgr_packnode)(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipNode *node);
  int (*heurmgr_packnode_norms)(ZLVENV *env, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipNode *node,
                                int force_norms);
  int (*heurmgr_add_cut)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, CutPool *pool, MipWorkerContext *w,
                         int type, double rhs, double limit, int32_t nnz, const int32_t *ind, const double *val,
                         char sense, int32_t tag, int32_t slot, int to_slot);

  // ---- Node schedules and the repair of MIP starts --------------------------------
  int (*mipheur2_node_schedule)(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                                MipRunContext *run, MipNode *node, int *found, double *objective, int root,
                                int64_t skip_root_extra, int dive_ok, int32_t slot, int32_t node_offset,
                                int64_t iter_offset);
  int (*mipheur6_repair)(const HeurScheduleArgs *a, int *found, double *objective);
  int (*mipheur6_repair_schedule)(const HeurScheduleArgs *a, int root, int node_flag, int *found,
                                  double *objective);
  int (*mipheur6_polish_schedule)(const HeurScheduleArgs *a, int force, int *found, double *objective);

  // ---- Before-LP stages ------------------------------------------------------------
  int (*beforelpheur_trivial)(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer);
  int (*beforelpheur_callback_start)(ZLVENV *env, ZLVLP *lp, const TimerRecord *timer, int status);
  int (*beforelpheur_entry)(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, const TimerRecord *timer, int allow_workers,
                            BeforeLpHook hook, void *record, int *root_ended);
  void (*beforelpheur_set_go)(BeforeLpWorkers *workers, int32_t value);
  int (*beforelpheur_take_status)(BeforeLpWorkers *workers);
  int (*beforelpheur_prepare_problem)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t *flags);
  void (*beforelpheur_release_problem)(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int32_t flags);

  // ---- Single heuristics -------------------------------------------------------------
  int (*mipheur5_localsearch)(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, const LocalSearchOptions *opt, int *applicable,
                              int *found, double *objective, int32_t slot);
  void (*mipheur5_ls_defaults)(ZLVENV *env, LocalSearchOptions *opt);
  int (*mipheurrapid_run)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int bounds_source, int deep, int *found,
                          double *objective, int *complete, int32_t slot);
  bool (*mipheurrapid_knapsack_applies)(ZLVENV *env, const MipSearchState *state, const ZLVLP *lp);
  int (*mipheurrapid_knapsack_run)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                                   MipRunContext *run, MipNode *node, int *found, double *objective,
                                   int *infeasible, int32_t slot);
  int (*mipheursmall_run)(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mipdata, int *found,
                          double *objective, int *complete);
  int (*mipheur7_feassubmip_task)(ZLVENV *env, ZLVLP *source, MipData *mipdata, MipSearchState *state,
                                  MipWorkerContext *w, ZLVLP *nodelp, MipRunContext *run, MipNode *node,
                                  int32_t logarg, int handover, int32_t slot);
  int (*mipheur7_unbounded_point)(ZLVENV *env, ZLVLP *problem, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                                  const SosData *sos, const IndicatorSet *ind, double tol, int *exists);
  int (*mipheur7_run_submip)(ZLVENV *env, MipSearchState *state, ZLVLP *source, ZLVLP *nodelp, MipData *mipdata,
                             MipRunContext *run, MipNode *node, int mode, int32_t threshold, double *lb,
                             double *ub, const char *senses, int *found, double *objective, double *values,
                             int *substat, int32_t slot, int32_t logarg, int64_t nodeadd, int source_id,
                             int *outcome);
  int (*mipheur_complete_by_submip)(ZLVENV *env, ZLVLP *problem, double *x, int *completed);
  int (*mipheur7_build_submip)(ZLVENV *env, ZLVENV *child, ZLVLP *source, ZLVLP *lp, ZLVLP **sub,
                               const SosData *sos, double sos_tol, const IndicatorSet *ind, const char *ctype,
                               const double *obj, const double *lb, const double *ub, const char *senses,
                               const int32_t *list, int32_t listlen, int keep_extra, int build_continuous,
                               int check_empty, int32_t *colmap, int32_t *nfree, int32_t *revmap,
                               int *infeasible);
  // Cardinality constraints found on a problem with big-M or SOS structure.
  int (*ZLVPfindcardconstraints)(ZLVENV *env, ZLVLP *lp, const SosData *sos);

  // ---- Parameter profiles of sub-solves ----------------------------------------------
  void (*mipheur7_plainparams)(ZLVENV *env);
};

extern const MipHeurLink *mipheur_link;
