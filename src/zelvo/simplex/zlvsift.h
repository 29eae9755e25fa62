// The sifting optimiser: a work LP over a changing subset of the columns of
// a wide LP, priced against the work LP's duals until no column prices out.
#pragma once
#include <cstdint>
#include <vector>

#include "zelvo.h"

struct TimerRecord;
struct DetClock;
struct SiftState;

// Sifting callback: (environment handle, sifting handle, 0, handle).
using SiftCallback = int (*)(ZLVENV *env, SiftState *sift, int reserved, void *handle);

// Perturbation record kept inside the state.
struct SiftPerturbation {
  SiftState *owner;
  int64_t stall_limit;
  double magnitude;
  int64_t stall_count;
  int32_t last_phase;
  double last_objective;
};

// Private record of the built-in column selection.
struct SiftSelectState {
  int32_t capacity = 0;
  std::vector<double> work_values, reduced_costs, keys, weights;
  std::vector<int32_t> list;
  int32_t last_phase = 0;
};

struct SiftState {
  ZLVLP *full_lp = nullptr;
  ZLVLP *work_lp = nullptr;
  int32_t scaling = 0;
  int32_t protected_cols = 0;
  int32_t work_cols = 0;
  int32_t map_capacity = 0;
  std::vector<int32_t> work_index;    // per full column, -1 outside
  std::vector<int32_t> col_position;  // 0 lower, 1 in work LP, 2 upper, 3 free at zero
  std::vector<int32_t> full_index;    // per work column; -(i+1) for row i's artificial
  SiftPerturbation perturbation{};
  // Perturbed bounds: one block of 2n doubles, pert_ub = pert_lb + n; both
  // null while no perturbation is active.
  double *pert_lb = nullptr, *pert_ub = nullptr;
  SiftCallback callback = nullptr;
  void *callback_handle = nullptr;
  double rhs_drift = 0;
  double obj_offset = 0;
  int32_t few_cols_method = 0;
  int32_t method = 0;
  int32_t phase = 0;
  int64_t phase1_iterations = 0;
  int64_t iterations = 0;
  int64_t work_itcnt = 0;
  int64_t work_itcnt_other = 0;
  int64_t work_phase1cnt = 0;
  int32_t changed = 0;
  int32_t cols_added = 0;
  int32_t cols_dropped = 0;
  int32_t bounded_col = -1;
  double saved_lb = -1e20;
  double saved_ub = 1e20;
  std::vector<int64_t> row_begin, row_end;
  std::vector<int32_t> row_cols;
  int32_t start_kind = 0;
  int32_t run_state = 3;

  // The full problem's data as the problem holds them: read when the state
  // is made and again at the top of every pass, after the pass has scaled
  // the full problem in place (finite ranges divided by their row's
  // factor). A model change discards the state.
  int32_t m = 0, n = 0;
  int32_t objsen = 1;
  double full_offset = 0;
  std::vector<double> obj, lb, ub, rhs, rng;
  std::vector<char> sense;
  std::vector<int32_t> cbeg, cind;  // cbeg has n + 1 entries
  std::vector<double> cval;
  // Row and column factors the work LP was built under (empty: unscaled);
  // a pass that finds the full problem held under others rebuilds it.
  std::vector<double> work_rowscale, work_colscale;
  // Column factor of bounded_col when its bounds were saved (1 unscaled).
  double bounded_scale = 1.0;
  // The full problem's barrier point in the run's terms, taken before the
  // pass scales the problem (scaling makes a stored solution unavailable);
  // empty when there is none or ZLV_PARAM_ADVIND is 0.
  std::vector<double> barrier_x;
};

// ---- State -----------------------------------------------------------------
SiftState *zlvsift_new_state(ZLVENV *env, ZLVLP *lp, int32_t start_kind, int *status);
void zlvsift_free_state(ZLVENV *env, SiftState **state);
void zlvsift_discard_state(ZLVENV *env, ZLVLP *lp);
int zlvsift_build_row_index(ZLVENV *env, SiftState *s);
int64_t zlvsift_solution_itcnt(ZLVENV *env, ZLVLP *lp, int *status);

// ---- Work LP ----------------------------------------------------------------
int zlvsift_add_columns(ZLVENV *env, SiftState *s, const int32_t *list, int32_t count);
int zlvsift_drop_columns(ZLVENV *env, SiftState *s, int32_t *list, int32_t count);
int zlvsift_reload_work_lp(ZLVENV *env, SiftState *s);
int zlvsift_rebuild_rhs(ZLVENV *env, SiftState *s);
int zlvsift_shift_rhs(ZLVENV *env, SiftState *s, int32_t count, const int32_t *list, int direction);

// ---- Loop -------------------------------------------------------------------
int zlvsift_solve_work_lp(ZLVENV *env, SiftState *s);
int zlvsift_iterate(ZLVENV *env, SiftState *s);
int zlvsift_enter_phase1(ZLVENV *env, SiftState *s);
int zlvsift_leave_phase1(ZLVENV *env, SiftState *s);
int zlvsift_init_work_lp(ZLVENV *env, SiftState *s);
// A single objective column dense in more than half the rows, on a cold
// start: its bound in the objective's direction is capped for the run at
// its value in a reference point that satisfies the rows, tightened by the
// bounds the rows imply (bounded_col, saved_lb, saved_ub record it; -2
// when no column is bounded). 0 or a change error.
int zlvsift_bound_objective_column(ZLVENV *env, SiftState *s);
// Gives a bounded column its bounds back; 0 or a change error.
int zlvsift_restore_bounded_column(ZLVENV *env, SiftState *s);
int zlvsift_install_solution(ZLVENV *env, SiftState *s);
int zlvsift_run(ZLVENV *env, SiftState *s);

// The optimiser entry: 0 or an error; the outcome is the problem's status.
int zlvsift_optimize(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);

// ---- Perturbation -------------------------------------------------------------
void siftpert_init(ZLVENV *env, SiftPerturbation *p, SiftState *owner);
void siftpert_free(ZLVENV *env, SiftPerturbation *p);
bool siftpert_is_active(const SiftPerturbation *p);
int siftpert_observe(ZLVENV *env, SiftPerturbation *p);
int siftpert_start(ZLVENV *env, SiftPerturbation *p);
int siftpert_remove(ZLVENV *env, SiftPerturbation *p);
void siftpert_entry_bounds(ZLVENV *env, SiftPerturbation *p, int32_t count, const int32_t *cols,
                           double *lower, double *upper);

// ---- Callback interface ----------------------------------------------------------
int siftcb_set_callback(ZLVENV *env, SiftState *s, SiftCallback fn, void *handle);
void siftcb_get_callback(const SiftState *s, SiftCallback *fn, void **handle);
int siftcb_default(ZLVENV *env, SiftState *s, int reserved, void *handle);
int siftcb_select_columns(SiftSelectState *st, ZLVENV *env, SiftState *s);
void siftcb_select_smallest(int32_t *list, const double *keys, int32_t count, int32_t k, DetClock *clock);
// The callback's column changes: for count > 0 drop or add the listed full
// columns and count them in the state (changed set); count <= 0 does
// nothing. 0 or the status of the change.
int siftcb_drop_list(ZLVENV *env, SiftState *s, int32_t *list, int32_t count);
int siftcb_add_list(ZLVENV *env, SiftState *s, const int32_t *list, int32_t count);
// Stores m as the method of the next work-LP solve (changed set when it
// differs). 0.
int siftcb_store_method(ZLVENV *env, SiftState *s, int32_t m);
int siftcb_getobjval(ZLVENV *env, SiftState *s, double *objval);
int siftcb_getdj(ZLVENV *env, SiftState *s, double *dj, int begin, int end);
int siftcb_getx(ZLVENV *env, SiftState *s, double *x, int begin, int end);
int siftcb_getslack(ZLVENV *env, SiftState *s, double *slack, int begin, int end);

// The hand-off of the primal (dual false) and dual simplex drivers: runs
// sifting on a very wide LP started cold, adds its iteration counts to
// counters, its own iteration and phase-1 counts to sift_counters (which
// the driver's solution record keeps) and sets *ran; 0 or sifting's error.
int zlvsift_handoff(ZLVENV *env, ZLVLP *lp, bool dual, int64_t counters[3], int64_t sift_counters[2],
                    bool *ran);
