// Bound propagation engine: a copy of a problem's column bounds and one
// propagator per constraint; a bound change wakes the propagators watching
// its column until nothing changes or the round limit is reached. Also the
// basic presolve built on it.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct PropagationContext;
struct Propagator;

// Entry of a column's watch list. Rows use the coefficient; other kinds
// leave it 0.
struct WatchEntry {
  WatchEntry *link;
  int64_t prop;
  double coef;
  int32_t col;
};

struct GcPropagatorOps {
  void (*attach)(PropagationContext *ctx, Propagator *p);
  int (*init)(Propagator *p, PropagationContext *ctx, DetClock *clock);
  int (*lower_changed)(Propagator *p, PropagationContext *ctx, WatchEntry *e, int32_t j,
                       double nv, double ov);
  int (*upper_changed)(Propagator *p, PropagationContext *ctx, WatchEntry *e, int32_t j,
                       double nv, double ov);
  int (*propagate)(Propagator *p, PropagationContext *ctx, int64_t index, DetClock *clock);
};

constexpr int32_t PROP_KIND_ROW = 3;
constexpr int32_t PROP_KIND_QCONSTR = 4;
constexpr int32_t PROP_KIND_SOS = 5;

// Common head of every propagator. The kind stays positive; being marked
// (set aside) and disabled are kept as flags beside it.
struct Propagator {
  const GcPropagatorOps *ops;
  int32_t kind;
  int32_t marked;
  int32_t disabled;
};

// Linear row: activity limits, activity bounds, largest swing and the watch
// entries of its coefficients.
struct LinearRowRecord {
  Propagator head;
  double lower;
  double upper;
  double min_act;
  double max_act;
  double swing;
  int32_t min_inf;
  int32_t max_inf;
  int32_t count;
  WatchEntry *entries;
};

// Special ordered set of type 1 or 2 over the problem's set data.
struct SosPropagator {
  Propagator head;
  int32_t first_nonzero;   // position in the set, -1 none
  int32_t set;
  int32_t count;
  WatchEntry *entries;
};

// Quadratic constraint of the problem's block: its distinct columns (the
// linear part's, then the quadratic pairs', each once) watched.
struct QconstrPropagator {
  Propagator head;
  int32_t count;
  int32_t qc;
  WatchEntry *entries;
};

// Linked index list, last in first out; next -2 marks an index not listed.
struct PropList {
  int64_t count;
  int64_t head;
  int64_t *next;
};

struct PropBlock {
  PropBlock *next;
};

struct PropagationContext {
  ZLVENV *env;
  ZLVLP *lp;
  int32_t needs_reset;
  int32_t fixed_marking;
  int32_t conflict_marking;
  int32_t round_limit;
  int32_t finite_count;
  double min_change;
  double feas_tol;
  double int_tol;
  int32_t strict_inf;      // 1 directed rounding, 0 outward factors
  int32_t ncols;
  int64_t nprops;
  int64_t nmarked;
  int32_t col_cap;
  int64_t prop_cap;
  int64_t current;
  int64_t runs;            // propagate operations run, for statistics
  PropList changed;        // over columns
  PropList queue;          // over propagators
  void *work;              // owns the arrays below
  char *ctype;             // null when the columns have no types
  char *ctype_store;
  double *lb, *ub;         // working bounds
  double *ref_lb, *ref_ub; // bounds last folded into the activities
  double *init_lb, *init_ub;
  int64_t *marked_list;
  int32_t *col_counter;
  WatchEntry **watch;
  Propagator **props;
  PropBlock *chain;
  double *qwork[6];
};

// ---- Creation and loading -------------------------------------------------
PropagationContext *propagate_create(ZLVENV *env, int32_t ncols, int64_t nprops, int *status);
int propagate_alloc(ZLVENV *env, PropagationContext *ctx, int32_t ncols, int64_t nprops);
void propagate_load_columns(PropagationContext *ctx, int32_t n, const double *lb_given,
                            const double *ub_given, const double *lb, const double *ub,
                            const char *ctype);
int propagate_add_row_propagators(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp);
int propagate_add_qconstr_propagators(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp);
int propagate_add_sos_propagators(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp);
int propagate_load_problem(ZLVENV *env, PropagationContext *ctx, ZLVLP *lp, const double *lb,
                           const double *ub);
void propagate_free(ZLVENV *env, PropagationContext **ctx);

// ---- Running --------------------------------------------------------------
int propagate_run(PropagationContext *ctx, DetClock *clock);
void propagate_reset(PropagationContext *ctx, DetClock *clock);
void propagate_enable(PropagationContext *ctx, int64_t count, const int64_t *list,
                      DetClock *clock);
void propagate_disable(PropagationContext *ctx, int64_t count, const int64_t *list,
                       DetClock *clock);
void propagate_set_initial_lower(PropagationContext *ctx, int32_t count, const int32_t *cols,
                                 const double *values, DetClock *clock);
void propagate_set_initial_upper(PropagationContext *ctx, int32_t count, const int32_t *cols,
                                 const double *values, DetClock *clock);
// Apply a derived bound, rounded by the column's type; stored only when it
// beats the reference bound by more than the minimum change.
void propagate_round_lower(PropagationContext *ctx, int32_t j, double x);
void propagate_round_upper(PropagationContext *ctx, int32_t j, double x);
// 1 when the propagator was newly marked, 0 when it already was.
int propagate_mark(PropagationContext *ctx, int64_t index);
// Queues a propagator unless it is queued already.
void propagate_queue(PropagationContext *ctx, int64_t index);

// ---- Services for other propagator kinds -------------------------------------
void *propagate_alloc_block(PropagationContext *ctx, int64_t bytes, int *status);
WatchEntry *propagate_fill_watch_entry(WatchEntry *e, int64_t prop, int32_t col);
void propagate_watch(PropagationContext *ctx, WatchEntry *e);
int propagate_add(PropagationContext *ctx, Propagator *p);
double **propagate_qwork_arrays(PropagationContext *ctx, int *status);

// ---- Basic presolve ------------------------------------------------------------
// Strengthened bounds and redundant-row flags of a problem by propagation
// over its constraints; the problem is not changed (its scaling is removed).
int presolve_basicpresolve(ZLVENV *env, ZLVLP *lp, const double *lb_start,
                           const double *ub_start, double *lb_out, double *ub_out,
                           int32_t *row_flags);
