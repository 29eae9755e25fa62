// The dual iteration: the pivot on one leaving row (row of the inverse,
// ratio test, stability checks, basis update) and the iteration around
// it, which tries further candidate rows when a pivot is refused and ends
// with a forced pivot on the best one or a refactorisation.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/baseupd.h"
#include "zelvo/simplex/bias.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/perturb.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/ratio.h"
#include "zelvo/simplex/siftprice.h"

using namespace pricecore;
using namespace dualcore;

namespace {

constexpr double kInf = 1e20;

// Feasibility tolerance of the current phase.
double phase_tol(const DualSimplexWork *w) { return w->phase == 1 ? w->tol_phase1 : w->tol_primal; }

// A refused candidate row of one iteration.
struct Candidate {
  int32_t row = -1;
  double rel = 0.0;    // |pivot| / largest pivot-row magnitude
  double abs = 0.0;    // |pivot|
  double tie = -1e75;  // step the refused pivot reported
};

// The better of the best alternative so far and a newly refused row.
bool better(const Candidate &c, const Candidate &best) {
  if (best.row < 0) return true;
  if (c.rel > 2.0 * best.rel) return true;
  if (c.rel >= 0.99 * best.rel && c.abs > 2.0 * best.abs) return true;
  return c.rel >= 0.99 * best.rel && c.abs >= 0.99 * best.abs && c.tie > best.tie;
}

void reject_row(DualSimplexWork *w, int32_t r) {
  if (w->row_marks[r] != kPriceMarkRejected) {
    w->row_marks[r] = kPriceMarkRejected;
    w->rejected_count += 1;
  }
  w->rejections = 1;
  if (w->rejected_list != nullptr && w->rejected_len < w->rejected_cap) w->rejected_list[w->rejected_len++] = r;
}

// Refused without a better alternative: refactorisation after numerical
// trouble (1 when it ran and the iteration answers the restart code).
int trouble_refactor(ZLVENV *env, ZLVLP *lp, bool no_alternative, int *code) {
  DualSimplexWork *w = lp->dual;
  LuFactor *f = lp->factor;
  const int must = f != nullptr ? lu_visit(f, [&]<class R, class I>() { return lu_should_refactor<R, I>(env, lu_as<R, I>(f)); }) : 0;
  if (!must && !(no_alternative && phase_tol(w) < w->infeas_threshold)) return 0;
  if (has_updates(lp)) {
    const int st = dualopt_refactor(env, lp);
    if (st != 0) {
      *code = st;
      return 1;
    }
  }
  dualopt_recompute_basic(lp, clock_of(env));
  dprice_invalidate(w);
  w->infeas_threshold = 0.0;
  *code = kDualRestart;
  return 1;
}

// A column moved into the basis without a leaving row (free or superbasic
// columns), or to its other bound.
int move_column(ZLVENV *env, ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  const int32_t stat = solution_colstat(lp->solution)[j];
  const double dj = solution_redcost(lp->solution)[j];
  int32_t leave = 0;
  double step = 0.0;
  if (stat == 3) {
    const bool slack = j >= d->wcols;
    if (slack || d->ub[j] >= kInf || (dj >= 0.0 && d->lb[j] > -kInf)) {
      step = dj;
      leave = 0;
    } else {
      step = -dj;
      leave = 2;
    }
  } else {
    step = -dj;
    leave = 2 - stat;
  }
  return baseupd_pivot(env, lp, -1, leave, j, nullptr, &step, nullptr, nullptr, nullptr);
}

// Confirms an infeasibility claim of the ratio test on fresh values.
int confirm_infeasible(ZLVENV *env, ZLVLP *lp, int32_t row) {
  DualSimplexWork *w = lp->dual;
  DetClock *clock = clock_of(env);
  if (w->phase == 2 && zlvparams_int_or(env, 1017, 0) != 0 && w->infeas_threshold <= w->tol_primal) {
    int32_t dir = 0;
    double infeas = 0.0;
    dualopt_row_infeasibility(lp, row, &dir, &infeas);
    if (infeas >= 0.0005) return 0;
  }
  set_status(lp, 0, 0, 0);
  if (has_updates(lp) || phase_tol(w) < w->infeas_threshold) {
    const int st = dualopt_refactor(env, lp);
    if (st != 0) return st;
    dualopt_recompute_basic(lp, clock);
  }
  if (w->phase == 1) {
    const double old = w->tol_phase1;
    w->tol_checks += 1;
    doptutil_residual_tol(env, lp, &w->tol_phase1, clock);
    if (w->tol_checks > 2 && !(w->tol_phase1 > old + 1e-10)) w->tol_phase1 = 2.0 * old;
  }
  int st = doptutil_phase_restart(env, lp, 1, w->tol_dual, nullptr);
  if (st != 0) return st;
  dualopt_recompute_basic(lp, clock);
  dprice_invalidate(w);
  if (w->phase == 2) {
    doptutil_residual_tol(env, lp, &w->tol_primal, clock);
    int32_t dir = 0;
    double infeas = 0.0;
    dualopt_row_infeasibility(lp, row, &dir, &infeas);
    if (infeas > 0.9999999999 * w->tol_primal) {
      double step = 0.0;
      return dualopt_pivot_row(infeas, env, lp, row, 0, dir, &step);
    }
  }
  return kDualRestart;
}

}  // namespace

// ---- Pivot ------------------------------------------------------------------------------------

int dualopt_pivot_row(double infeas, ZLVENV *env, ZLVLP *lp, int32_t row, int32_t force, int dir,
                      double *step) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  DetClock *clock = clock_of(env);
  double step_bound = 1e75;
  const int32_t leave = dualopt_dsb_state(lp, row, dir, &step_bound);
  LuFactor *f = lp->factor;
  // Now and then the row of the inverse comes from the counted row solve,
  // so that the automatic pricing choice can weigh its cost.
  const bool sampled = dualopt_sample_btran(lp) != 0;
  if (sampled) {
    uint64_t counter = 0;
    lu_visit(f, [&]<class R, class I>() { solve_btran_row_counted<R, I>(lu_as<R, I>(f), &w->rho, row, &counter, clock); });
    dsprice_note_btran_sample(w->weighted, counter);
  } else {
    lu_visit(f, [&]<class R, class I>() { solve_btran_unit<R, I>(lu_as<R, I>(f), &w->rho, row, clock); });
  }
  const uint64_t ticks_before = clock != nullptr ? detclock_read(clock) : 0;
  sparse_dvec_clear(&w->pivot_row, clock);
  RatioTest *rec = w->ratio;
  rec->tol = w->tol_ratio;
  rec->pivot_tol = sw->tol1;
  int st;
  if (w->phase == 1) {
    st = ratio_dual_phase1(env, rec, lp, dir, &w->rho, &w->pivot_row, step_bound, infeas);
  } else {
    rec->longstep = w->flip_mode != 0 ? 1 : 0;
    st = ratio_dual(env, rec, lp, dir, &w->rho, &w->pivot_row, step_bound, infeas);
  }
  if (sampled && clock != nullptr)
    dsprice_note_ratio_sample(w->weighted, detclock_read(clock) - ticks_before, w->pivot_row.nnz > 0 ? w->pivot_row.nnz : 0);
  if (st == 2) {
    // No entering column: the dual is unbounded, the primal infeasible.
    set_status(lp, 3, 0, 1);
    return 0;
  }
  if (st == kDualRestart && !force) {
    *step = rec->step;
    return kDualRestart;
  }
  if (st != 0 && st != kDualRestart) return st;
  *step = rec->step;
  const double sense = double(lp->lpdata->objsen);
  if (!force && zlvparams_int_or(env, 1017, 0) > 2 && dualopt_tolerances_intact(env, lp) && w->phase == 2 &&
      w->perturb.shifts == 0 && lp->lpdata->usercuts == nullptr && lp->lpdata->lazycons == nullptr) {
    // A step that passes the objective limit ends the solve without a pivot.
    // The objective moves by the step's objective change (step length times
    // the row's infeasibility, plus the flips), not by the step length, and
    // the limit is compared with the objective constant included: read
    // otherwise, node LPs holding the optimum were cut off.
    const double z = rec->objchange * sense + lp->solution->dscalar[0];
    if ((z + lp->lpdata->objoffset) * sense > sw->obj_limit) {
      lp->solution->dscalar[0] = z;
      return 0;
    }
  }
  const int32_t q = rec->chosen;
  DenseIndexedVec *alpha = &sw->vec;
  if (q >= 0) {
    sparse_dvec_clear(alpha, clock);
    dprice_ftran_column(w, alpha, lp, q, &w->rho, &w->pivot_row, clock);
    if (!force) {
      sw->last_leave_row = row;
      sw->last_enter = q;
      int32_t cst = 0;
      SparseVec col;
      sparse_get_column(lp, q, &col);
      const int chk = lu_visit(f, [&]<class R, class I>() {
        return ftsolve_check_pivot<R, I>(lu_as<R, I>(f), row, &col, 0, &cst, clock, alpha->values[row], nullptr);
      });
      if (chk != 0 && chk != kDualRestart) return chk;
      if (chk == kDualRestart || std::fabs(alpha->values[row]) < rec->pivot_tol) return kDualRestart;
    }
    if (alpha->values[row] == 0.0) {
      alpha->values[row] = 1e-13;
      alpha->indices[alpha->nnz++] = row;
    }
  }
  SparseVec flips{0, w->flips.indices, w->flips.values};
  if (w->phase == 2) flips.count = ratio_dual_flips(rec, flips.indices, clock);
  double obj = rec->objchange;
  return baseupd_pivot(env, lp, row, leave, q, flips.count > 0 ? &flips : nullptr, &obj,
                       q >= 0 ? alpha : nullptr, &w->rho, &w->pivot_row);
}

// ---- Iteration ------------------------------------------------------------------------------------

int dualopt_iterate(ZLVENV *env, ZLVLP *lp, int32_t row, int32_t col) {
  DualSimplexWork *w = lp->dual;
  SimplexWork *sw = lp->simplex;
  DetClock *clock = clock_of(env);
  const int64_t saved_shift_limit = w->perturb.shift_limit;
  const int32_t list_start = w->rejected_len;
  // Relative pivot size that sets the pivot tolerance after rejections:
  // the best alternative's, or the accepted pivot's (1e75 for none).
  double best_rel = 1e75;
  bool rejected = false;
  int result = 0;
  bool done = false;
  Candidate best;
  if (row >= 0) {
    bool any_pivot = false;
    bool second_pass = false;
    int32_t cursor = 0;  // next row of the rejected list in the second pass
    int32_t second_end = 0;
    int32_t r = row;
    for (;;) {
      int32_t dir = 0;
      double infeas = 0.0;
      dualopt_row_infeasibility(lp, r, &dir, &infeas);
      Candidate c;
      c.row = r;
      if (infeas > w->infeas_threshold) {
        double step = 0.0;
        const int st = dualopt_pivot_row(infeas, env, lp, r, 0, dir, &step);
        if (st == 0) {
          if (lp->solstat == 0) {
            const RatioTest *rec = w->ratio;
            best_rel = 1e75;
            if (rec->chosen >= 0 && rec->largest_pivot > 0.0)
              best_rel = std::fabs(w->pivot_row.values[rec->chosen]) / rec->largest_pivot;
          }
          row = r;
          done = true;
          break;
        }
        if (st != kDualRestart) {
          result = st;
          done = true;
          break;
        }
        const RatioTest *rec = w->ratio;
        if (rec->chosen >= 0) {
          c.abs = std::fabs(w->pivot_row.values[rec->chosen]);
          c.rel = rec->largest_pivot > 0.0 ? c.abs / rec->largest_pivot : 0.0;
          c.tie = rec->step;
          any_pivot = true;
        } else {
          c.tie = -1e75;
        }
      }
      reject_row(w, r);
      rejected = true;
      if (c.abs > 0.0 && better(c, best)) {
        best = c;
        best_rel = best.rel;
      }
      if (sw->tol1 > 1e-9) sw->tol1 *= 0.5;
      if (best.row >= 0 && best.rel >= sw->tol1 && best.abs >= sw->tol1) break;
      // Next candidate.
      int32_t next = -1;
      if (!second_pass) {
        // The dynamic rows may bring violated rows back first.
        if (w->dynrows != nullptr) {
          int32_t added = 0;
          const int st = siftprice_add_rows(env, lp, &added, 1);
          if (st != 0) {
            result = st;
            done = true;
            break;
          }
        }
        int32_t nc = -1;
        const int st = dprice_select_row(env, lp, &next, &nc);
        if (st != 0) {
          result = st;
          done = true;
          break;
        }
      } else if (cursor < second_end) {
        next = w->rejected_list[cursor++];
        if (w->row_marks[next] == kPriceMarkRejected) {
          w->row_marks[next] = 0;
          w->rejected_count -= 1;
        }
      }
      if (next >= 0) {
        r = next;
        continue;
      }
      const PerturbState &p = w->perturb;
      if (!any_pivot && !second_pass && p.shifting != 0 && p.shifts >= p.shift_limit) {
        // No pivot at all was possible with cost shifting allowed but its
        // limit reached: once more with unlimited shifts, from the row
        // first given. The rows of the first pass are tried again in their
        // order.
        second_pass = true;
        second_end = w->rejected_len;
        cursor = list_start;
        for (int32_t k = list_start; k < second_end; ++k) {
          const int32_t x = w->rejected_list[k];
          if (w->row_marks[x] == kPriceMarkRejected) {
            w->row_marks[x] = 0;
            w->rejected_count -= 1;
          }
        }
        w->rejected_len = list_start;
        w->perturb.shift_limit = kRatioNoLimit;
        best = Candidate{};
        best_rel = 1e75;
        r = w->rejected_list[cursor++];
        continue;
      }
      // Every candidate refused: the rejections of earlier iterations are
      // cleared, those of this one stay.
      price_clear_rejected(lp, clock);
      for (int32_t k = list_start; k < w->rejected_len; ++k) {
        const int32_t x = w->rejected_list[k];
        if (w->row_marks[x] != kPriceMarkRejected) {
          w->row_marks[x] = kPriceMarkRejected;
          w->rejected_count += 1;
        }
      }
      w->rejections = w->rejected_count > 0 ? 1 : 0;
      break;
    }
  } else if (col >= 0) {
    result = move_column(env, lp, col);
    done = true;
  }
  if (!done) {
    // Accept the best alternative or give up on this basis.
    double &u = sw->markowitz;
    if (u < 0.1) {
      const double old = u;
      simputil_raise_markowitz(&u);
      if (u - old > 0.01) {
        if (zlvparams_int_or(env, ZLV_PARAM_SIMDISPLAY, 1) != 0 && env_warning_channel(env) != nullptr)
          message_printf(env, env_warning_channel(env), "Markowitz threshold set to %g\n", u);
        bias_trouble(&w->bias);
      }
    }
    int code = 0;
    bool forced = true;
    if (trouble_refactor(env, lp, best.row < 0, &code)) {
      result = code;
      forced = false;
    } else if (w->phase == 2 && w->last_check_iter < lp->solution->lscalar[0] &&
               !doptutil_is_dual_feasible(lp, clock, w->tol_dual)) {
      // Lost dual feasibility: shift the offending costs and decide again.
      shift_all_costs(&w->perturb, lp, clock);
      result = doptutil_phase_start(env, lp, w->tol_dual, nullptr);
      if (result != 0) {
        forced = false;
      } else if (w->phase == 1) {
        w->last_check_iter = lp->solution->lscalar[0];
        dualopt_recompute_basic(lp, clock);
        dprice_invalidate(w);
        result = kDualRestart;
        forced = false;
      }
    }
    const int32_t r = best.row >= 0 ? best.row : row;
    if (forced && r >= 0) {
      if (w->row_marks[r] == kPriceMarkRejected) {
        w->row_marks[r] = 0;
        w->rejected_count -= 1;
      }
      int32_t dir = 0;
      double infeas = 0.0;
      dualopt_row_infeasibility(lp, r, &dir, &infeas);
      double step = 0.0;
      result = dualopt_pivot_row(infeas, env, lp, r, 1, dir, &step);
      row = r;
    }
  }
  // Afterwards.
  // The leaving variable: the column that left, or the row's basic column
  // when the ratio test proved the row infeasible.
  if (row >= 0)
    lp->solution->minus_one = lp->solstat == 3 ? solution_head(lp->solution)[row] : sw->last_leave_col;
  else
    lp->solution->minus_one = -1;
  w->perturb.shift_limit = saved_shift_limit;
  w->rejected_len = 0;
  if (rejected) sw->tol1 = std::max(1e-9, std::min(1e-7, best_rel));
  if (result == 0 && lp->solstat == 3 && row >= 0) return confirm_infeasible(env, lp, row);
  return result;
}
