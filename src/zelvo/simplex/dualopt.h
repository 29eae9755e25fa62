// The dual simplex method: its work record, the driver, the iteration
// loops, the pricing step, the iteration and pivot, and the iteration log.
//
// Dimensions: m rows, n = the LP data's working structural columns
// (wcols), N = every working column (icols_art: structural, range, slack
// and artificial columns).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/progress.h"

struct DetClock;
struct TimerRecord;
struct RatioTest;
struct DualStandardPricing;
struct DualWeightedPricing;
struct SiftPricing;

// Value of the recompute request and of limits that are not set.
constexpr int32_t kDualNotSet = 2100000000;
// Restart signal of the simplex loops (never leaves a loop).
constexpr int kDualRestart = 9003;

struct DualSimplexWork {
  int32_t phase;              // 0 after reset, 1 or 2
  int32_t stop_in_phase1;     // the primal driver's dual clean-up stops in phase 1
  int32_t pricing;            // pricing mode 0 .. 6
  int32_t rejected_count;     // rows marked in row_marks
  int32_t recompute_hold;
  int32_t recompute_request;  // kDualNotSet: recompute the basic values before pricing
  int32_t *row_marks;         // [m] 33 = rejected leaving row
  int64_t crash_words[2];
  double tol_primal;          // EPRHS at set-up
  double tol_phase1;          // 1e-7 after reset
  int32_t word11;             // the primal tolerance was set from the primal residuals
  double tol_dual;            // EPOPT at set-up
  double tol_ratio_bound;     // min(EPOPT, the LP data's optimality tolerance)
  double tol_ratio;
  int32_t keep_costs;         // reset keeps the working costs
  int64_t update_word;        // -1 after reset (basis update)
  double *norm_ref;           // reference into the weighted record's storage
  int32_t *rejected_list;     // rows rejected within one iteration
  int32_t rejected_cap;
  int32_t rejected_len;
  // The column arrays [Nroom] have room for every artificial column the LP
  // data can take (Nroom = n + row capacity, at least N): a factorisation
  // repair appends artificials in the middle of a run.
  RatioTest *ratio;           // capacity Nroom
  DenseIndexedVec pivot_row;  // [Nroom]
  double *cost;               // [Nroom] working costs
  double *dj_work;            // [Nroom] sign-adjusted pricing cost vector of the reduced costs
  double *box_value;          // [Nroom] phase-1 box values (-1, 0, +1)
  int32_t *box_lower;         // [Nroom] phase-1 lower box flags
  int32_t *box_upper;         // [Nroom] phase-1 upper box flags
  int32_t *scratch;           // [max(m, Nroom)] zero between uses
  SparseVec rho;              // [m] BTRAN of the leaving row
  int32_t flip_mode;          // hidden parameter 1051 (-1 automatic, 0 off, 1, 2 always)
  SparseVec flips;            // [Nroom] columns flipped by the last ratio test
  PerturbState perturb;
  ProgressState progress;
  SparseVec work_m;           // [m]
  DenseIndexedVec work_dm;    // [m]; dimension 0 and count -1 until allocated
  int32_t advanced;           // started from a basis record with ADVIND on
  DualStandardPricing *standard;
  DualWeightedPricing *weighted;
  BiasWeights bias;           // one weight per row
  CandidateHeap col_heap;     // over the working structural columns
  SiftPricing *dynrows;
  // Fields the pricing and cost-vector hooks use.
  int32_t price_cost_valid;   // dj_work holds the current pricing costs
  int32_t rejections;         // some row marks 33 are set
  int32_t for_primal;         // set up on behalf of the primal driver
  int32_t *boxed_ok;          // [Nroom] allocated, not read: the column heap goes by the upper box flags
  // Run bookkeeping of the iteration and the pricing step.
  double infeas_threshold;    // rows no more infeasible than this are refused without a pivot
  int64_t last_check_iter;    // iteration of the last dual feasibility check of a refused iteration
  int32_t repairs;            // phase-2 repairs made by the pricing step
  int32_t tol_adjusts;        // dual tolerance adjustments made by the pricing step
  int32_t tol_checks;         // infeasibility confirmations and primal tolerance resets
  double *ray;                // [Nroom] direction of a dual infeasible end (structural entries)
  // Counters of the run.
  int64_t iterations;
  int64_t phase1_iterations;
  int32_t valid;
  int32_t columns;            // N when the record was made
};

// ---- Work record ------------------------------------------------------------------
int dualopt_init_work(ZLVENV *env, ZLVLP *lp);
void dualopt_free_work(ZLVENV *env, ZLVLP *lp);
// Registers the problem's simplex slot (work records, row-wise copy, disable
// record, position map, sifting) with the model layer; called when one of
// these records is made.
void dualopt_register_slot();
// Frees lp's record when it was made for other dimensions than lp's now
// (artificial columns appended since, for one): its arrays are too short.
void dualopt_free_stale_work(ZLVENV *env, ZLVLP *lp);
void dualopt_setup_limits(ZLVENV *env, ZLVLP *lp, int32_t mode);
int dualopt_setup_cleanup(ZLVENV *env, ZLVLP *lp, int32_t mode);
void dualopt_clear_keep_costs(ZLVLP *lp);
void dualopt_mark_norms_stale(DualWeightedPricing *rec);
void dualopt_invalidate_work(ZLVLP *lp);
// Puts every row the dynamic rows keep out back, releases the disable
// record they hold and frees their record.
void dualopt_dynrows_free(ZLVENV *env, ZLVLP *lp);

// ---- Driver -------------------------------------------------------------------------
int dualopt_run(ZLVENV *env, ZLVLP *lp, int64_t iters, int64_t phase1_iters, int64_t third,
                TimerRecord *timer, int32_t pricing, double *markowitz, int32_t aborted,
                int32_t *unscaled_ok, int32_t extended);
void dualopt_recompute_basic(ZLVLP *lp, DetClock *clock);
void dualopt_reduced_costs(ZLVLP *lp, double *values, int32_t zero_only, DetClock *clock);
int32_t dualopt_reset_tolerances(ZLVENV *env, ZLVLP *lp, int32_t *retries, int code);
int32_t dualopt_set_limit_status(ZLVLP *lp, int code);

// ---- Loops, pricing step, iteration ---------------------------------------------------
int dualopt_loop(ZLVENV *env, ZLVLP *lp);
int dualopt_iterate_logged(ZLVENV *env, ZLVLP *lp, int64_t start_iters, TimerRecord *timer,
                           const int32_t *aborted);
int dualopt_price_row(ZLVENV *env, ZLVLP *lp, int32_t *row, int32_t *col);
int dualopt_iterate(ZLVENV *env, ZLVLP *lp, int32_t row, int32_t col);
int dualopt_pivot_row(double infeas, ZLVENV *env, ZLVLP *lp, int32_t row, int32_t force, int dir,
                      double *step);
int32_t dualopt_sample_btran(ZLVLP *lp);
// 1 when the automatic weighted pricing is on an iteration it samples
// (large, not too wide problems): a dual push may run under pricing 0.
int32_t dualopt_push_due(const ZLVLP *lp);
double dualopt_row_infeasibility(ZLVLP *lp, int32_t pos, int32_t *dir, double *amount);
int32_t dualopt_dsb_state(ZLVLP *lp, int32_t pos, int dir, double *step_bound);
// 1 when the working tolerances and the Markowitz threshold are not looser
// than the parameters.
int32_t dualopt_tolerances_intact(ZLVENV *env, ZLVLP *lp);

// ---- Iteration log ---------------------------------------------------------------------
void dualopt_log_line(ZLVENV *env, ZLVLP *lp);
void dualopt_log_verbose(ZLVENV *env, ZLVLP *lp);
