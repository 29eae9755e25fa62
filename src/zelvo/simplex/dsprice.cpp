// Dual steepest-edge and devex weights: the paired solve of the entering
// column with the update vector, the weight updates after a pivot, the
// automatic choice between the two and the switch of mode 6.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/dheap.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dsprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/sdfprice.h"
#include "zelvo/simplex/sdsprice.h"

using namespace pricecore;

namespace {

// Statistics of the automatic choice (DualWeightedPricing::stat).
enum { kCp, kCs, kCb, kWc, kWt, kWb, kWp, kZp };

// Without a solution the count is 0, which passes the modulo test in dsprice_solve_columns and
// suppresses the message in dsprice_switch_to_steepest.
int64_t iterations(const ZLVLP *lp) { return lp->solution != nullptr ? lp->solution->lscalar[0] : 0; }

void clear_tau(DualWeightedPricing *rec) { std::memset(rec->tau, 0, sizeof(double) * size_t(rec->m)); }

// Whether the full-row right-hand side is built column by column from the
// pivot row's list: it touches fewer entries than a sweep of the row-wise
// copy while the row has fewer nonzeros than 0.75 of the working columns.
// Without a tracked list or a valid copy only one form is available.
bool columnwise_rhs(const ZLVLP *lp, const DenseIndexedVec *alpha_r) {
  if (alpha_r->nnz < 0) return false;
  if (lp->rowwise == nullptr || !lp->rowwise->valid) return true;
  const LpData *d = lp->lpdata;
  // icols - rows is the number of nonbasic columns. With 1500 columns and 500 rows the limit is
  // 750: a list of 749 entries goes by columns, one of 750 by the row-wise copy.
  return 0.75 * double(d->icols - d->rows) > double(alpha_r->nnz);
}

// Right-hand side of the full-row update vector: rho plus the pivot row
// applied to the nonbasic columns (a column at its upper bound with its
// sign flipped back), built by columns or by the row-wise copy.
void full_row_rhs(ZLVLP *lp, double *t, const SparseVec *rho, const DenseIndexedVec *alpha_r, bool by_columns,
                  DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t *stat = solution_colstat(lp->solution);
  if (!by_columns) {
    price_rows_times_vector(lp->rowwise, stat, alpha_r->values, t, clock);
    sparse_vec_add_into(t, rho, clock);
    return;
  }
  std::memset(t, 0, sizeof(double) * size_t(m));
  sparse_vec_scatter(t, rho, clock);
  uint64_t work = 0;
  for (int32_t k = 0; k < alpha_r->nnz; ++k) {
    const int32_t j = alpha_r->indices[k];
    const double v = alpha_r->values[j];
    // Slack columns follow the wcols structural ones and hold a single entry, kept in slack_rows
    // and slack_coef. With wcols = 100, column 103 is slack entry 3.
    if (j >= d->wcols) {
      t[d->slack_rows[j - d->wcols]] -= v * d->slack_coef[j - d->wcols];
      continue;
    }
    // For v = 3 and a matrix entry 2, a column at its upper bound adds 6 to the row and another
    // one subtracts 6.
    const double f = stat[j] == 2 ? v : -v;
    for (int64_t e = d->matbeg[j]; e < d->matend[j]; ++e) t[d->matind[e]] += f * d->matval[e];
    work += uint64_t(d->matend[j] - d->matbeg[j]);
  }
  // Slack entries are paid for by the list term, and the m term covers zeroing t.
  detclock_charge(clock, 2 * work + 2 * uint64_t(alpha_r->nnz) + uint64_t(m));
}

}  // namespace

// Solves for alpha and, unless plain devex pricing is active, for tau in the same pass through the
// factor. It leaves tau_zero at 0, which tells dsprice_update_weights that it need not compute tau
// itself.
void dsprice_solve_columns(DualWeightedPricing *rec, DenseIndexedVec *alpha, ZLVLP *lp, int32_t q,
                           const SparseVec *rho, const DenseIndexedVec *alpha_r, DetClock *clock) {
  SparseVec aq;
  sparse_get_column(lp, q, &aq);
  LuFactor *f = lp->factor;
  // The edge path starts from a zero tau, and the flag saves the sweep when it is already zero.
  // Devex skips this because its sampled branch clears tau itself.
  if (rec->tau_zero == 0 && rec->devex == 0) clear_tau(rec);
  const int32_t mode = rec->mode;
  const LpData *d = lp->lpdata;
  bool paired = true;
  if (mode == 0 || mode == 5) {
    // Bit 4 is masked out before the comparison, so class 6 counts as class 2. Negative values are
    // mapped to -1 first, since masking would alter them.
    const int32_t cls = d->structure_class < 0 ? -1 : (d->structure_class & ~4);
    const double mm = double(d->rows) + 1e-10;
    const int64_t it = iterations(lp);
    // With 6000 rows, 50000 columns pass the shape test (about 8.3 per row) and 70000 fail it
    // (about 11.7). Under devex the tau solve is otherwise skipped, so each sample is extra work
    // and is taken every 101 iterations instead of every 23.
    const bool sample = mode == 0 && cls != 2 && mm >= 5000.0 && double(d->cols) / mm <= 10.0 &&
                        (it % (rec->devex ? 101 : 23)) == 0;
    if (sample) {
      if (rec->devex) clear_tau(rec);
      int64_t wp = 0, ws = 0;
      lu_visit(f, [&]<class R, class I>() {
        solve_ftran_pair_measured<R, I>(lu_as<R, I>(f), alpha, &aq, rec->tau, rho, &wp, &ws, clock);
      });
      rec->stat[kWc] += wp;
      rec->stat[kWt] += ws;
      rec->stat[kCs] += 1;
      rec->tau_zero = 0;
      return;
    }
    // Devex weights need alpha alone, so the tau half of the solve is dropped.
    if (rec->devex) paired = false;
  }
  if (!paired) {
    lu_visit(f, [&]<class R, class I>() { solve_ftran_spike<R, I>(lu_as<R, I>(f), alpha, &aq, clock); });
  } else if (mode == 3 && alpha_r != nullptr) {
    // One decision drives both the way the right-hand side is built and the solve that takes it.
    // In both forms tau is input and output of the solve.
    const bool by_columns = columnwise_rhs(lp, alpha_r);
    full_row_rhs(lp, rec->tau, rho, alpha_r, by_columns, clock);
    if (by_columns)
      lu_visit(f, [&]<class R, class I>() {
        solve_ftran_pair_gather<R, I>(lu_as<R, I>(f), rec->tau, rec->tau, alpha, &aq, clock);
      });
    else
      lu_visit(f, [&]<class R, class I>() {
        solve_ftran_pair_dense<R, I>(lu_as<R, I>(f), rec->tau, rec->tau, alpha, &aq, clock);
      });
  } else {
    lu_visit(f, [&]<class R, class I>() {
      solve_ftran_pair<R, I>(lu_as<R, I>(f), alpha, &aq, rec->tau, rho, clock);
    });
  }
  rec->tau_zero = 0;
}

// Updates the row weights from the squared norm dr of the pivot row of the inverse. The edge form
// needs tau to be the solve of rho with the basis before the pivot; the devex form does not read
// tau.
void dsprice_update_weights_edge(DualWeightedPricing *rec, const DenseIndexedVec *alpha, int32_t r,
                                 const SparseVec *rho, ZLVLP *, DetClock *clock) {
  double *w = rec->norm;
  const double dr = std::fmin(1e37, sparse_vec_sumsq(rho, clock));
  double ar = alpha->values[r];
  // A zero pivot would make the divisions below infinite.
  if (ar == 0.0) ar = 1e-13;
  if (!rec->devex) {
    // dr is computed afresh, so it exposes drift in the stored weight of row r. With dr = 2, a
    // stored 2500 exceeds 2000 and all weights restart at 1; every heap key then changes, hence
    // the invalidation.
    if (w[r] > 1000.0 * dr) {
      for (int32_t i = 0; i < rec->m; ++i) w[i] = 1.0;
      dheap_invalidate(&rec->heap);
    } else {
      for (int32_t k = 0; k < alpha->nnz; ++k) {
        const int32_t i = alpha->indices[k];
        if (i == r) continue;
        const double g = alpha->values[i] / ar;
        // With dr = 4, ar = 2, alpha_i = 1, tau_i = 1 and w_i = 3, g is 0.5 and the new weight is
        // 1 - 1 + 3 = 3. The floor keeps cancellation from producing a zero or negative weight.
        w[i] = std::fmax(1e-4, dr * g * g - 2.0 * g * rec->tau[i] + w[i]);
      }
      w[r] = std::fmax(1e-4, dr / (ar * ar));
    }
    for (int32_t k = 0; k < alpha->nnz; ++k) rec->tau[alpha->indices[k]] = 0.0;
    rec->tau_zero = 1;
  } else {
    if (w[r] > 10.0 * dr) {
      for (int32_t i = 0; i < rec->m; ++i) w[i] = 1.0;
      dheap_invalidate(&rec->heap);
    } else {
      const double e = std::fmin(1e37, dr / (ar * ar));
      for (int32_t k = 0; k < alpha->nnz; ++k) {
        const int32_t i = alpha->indices[k];
        if (i == r) continue;
        // Away from the pivot row, devex weights can grow but not shrink until a reset. With dr =
        // 4 and ar = 2, e is 1, so alpha_i = 3 lifts a weight of 5 to 9.
        w[i] = std::fmax(w[i], e * alpha->values[i] * alpha->values[i]);
      }
      w[r] = std::fmax(1e-4, e);
    }
  }
  // A negative nonzero count is charged as 0, since the unsigned cast would turn it into a huge
  // amount.
  detclock_charge(clock, 4 * uint64_t(alpha->nnz > 0 ? alpha->nnz : 0));
}

// Picks the full-space formula for mode 3 when the pivot row is given, and
// dsprice_update_weights_edge otherwise. The factor must still belong to the basis before the
// pivot, because tau may be solved for here.
void dsprice_update_weights(DualWeightedPricing *rec, int32_t q, const DenseIndexedVec *alpha,
                            int32_t r, const SparseVec *rho, const DenseIndexedVec *alpha_r,
                            ZLVLP *lp, DetClock *clock) {
  const int32_t f0 = rec->tau_zero;
  const int32_t mode = rec->mode;
  LuFactor *f = lp->factor;
  // A tau still marked zero means that no paired solve preceded this update, so the vector is
  // built and solved on its own.
  if (f0 == 1 && rec->devex == 0) {
    if (mode == 0 || mode == 2 || mode == 4) {
      std::memset(rec->tau, 0, sizeof(double) * size_t(rec->m));
      sparse_vec_scatter(rec->tau, rho, clock);
    } else if (mode == 3 && alpha_r != nullptr) {
      full_row_rhs(lp, rec->tau, rho, alpha_r, columnwise_rhs(lp, alpha_r), clock);
    }
    if (mode == 0 || mode == 2 || mode == 3 || mode == 4)
      lu_visit(f, [&]<class R, class I>() { solve_ftran<R, I>(lu_as<R, I>(f), rec->tau, rec->tau, clock); });
  }
  if (mode == 3 && alpha_r != nullptr) {
    const int32_t *stat = solution_colstat(lp->solution);
    double p = alpha_r->values[q];
    // Keeps the sign while bounding the magnitude: -3e-12 becomes -1e-10.
    if (std::fabs(p) < 1e-10) p = p < 0.0 ? -1e-10 : 1e-10;
    const double g = stat[q] == 2 ? 1.0 / p : -1.0 / p;
    const int32_t leave = lp->simplex != nullptr ? lp->simplex->last_leave_col : -1;
    const double u = (leave >= 0 && leave < lp->lpdata->icols) ? 1.0 : 0.0;
    // New full-space weight of the pivot row. With squared norms 2 for rho and 5 for alpha_r, u =
    // 1 and p = 2, it is 8 / 4 = 2.
    const double o = std::fmax(
        1.0, std::fmin(1e37, (sparse_vec_sumsq(rho, clock) + u + sparse_dvec_sumsq(alpha_r, clock)) * g * g));
    double *w = rec->norm;
    const bool few = alpha->nnz < rec->m / 2;
    for (int32_t k = 0; k < alpha->nnz; ++k) {
      const int32_t i = alpha->indices[k];
      if (i == r) continue;
      const double ai = alpha->values[i];
      // The factor g * g is already inside o, so it does not appear again here. With o = 2, ai =
      // 1, g = 0.5, tau_i = 1 and w_i = 3 the result is 4.
      double v = (o * ai - 2.0 * g * rec->tau[i]) * ai + w[i];
      // In the full space a basic variable's own unit entry makes its weight at least 1, so a
      // smaller value is replaced by a lower estimate from this pivot: g = 0.5 and ai = 2 give 2.
      if (few && v < 1.0) v = g * g * ai * ai + 1.0;
      w[i] = v;
    }
    // Set before the sweep below; as o is at least 1, the sweep leaves it alone.
    w[r] = o;
    if (!few) {
      // Dense alpha: one sweep over every position floors the weights.
      for (int32_t i = 0; i < rec->m; ++i)
        if (w[i] < 1.0) w[i] = g * g * alpha->values[i] * alpha->values[i] + 1.0;
      detclock_charge(clock, uint64_t(rec->m));
    }
    for (int32_t k = 0; k < alpha->nnz; ++k) rec->tau[alpha->indices[k]] = 0.0;
    rec->tau_zero = 1;
  } else {
    dsprice_update_weights_edge(rec, alpha, r, rho, lp, clock);
  }
  // The separately solved tau may have entries outside alpha's list, which the loops above do not
  // reach, so the whole vector is cleared.
  if (f0 == 1 && rec->devex == 0) {
    clear_tau(rec);
    rec->tau_zero = 1;
  }
}

void dsprice_note_btran_sample(DualWeightedPricing *rec, uint64_t work) {
  if (rec == nullptr) return;
  rec->stat[kCb] += 1;
  rec->stat[kWb] += int64_t(work);
}

void dsprice_note_ratio_sample(DualWeightedPricing *rec, uint64_t work, int64_t nnz) {
  if (rec == nullptr) return;
  rec->stat[kCp] += 1;
  rec->stat[kWp] += int64_t(work);
  rec->stat[kZp] += nnz;
}

// Compares the cost of keeping tau with the rest of the sampled work and switches mode 0 between
// edge and devex weights. Until all three sample counts reach the required number it returns and
// lets them accumulate, which also rules out division by zero.
void dsprice_adapt(ZLVENV *, ZLVLP *lp) {
  DualWeightedPricing *rec = lp->dual != nullptr ? lp->dual->weighted : nullptr;
  if (rec == nullptr || rec->mode != 0) return;
  int64_t *s = rec->stat;
  const int64_t need = rec->devex ? 15 : 50;
  if (s[kCp] < need || s[kCs] < need || s[kCb] < need) return;
  const double cs = double(s[kCs]), cb = double(s[kCb]), cp = double(s[kCp]);
  // With averages of 100 for kWc, 580 for kWt, 100 for kWb, 150 for kWp and 50 for kZp, the ratio
  // is (20 + 580) / 400 = 1.5, which counts towards devex.
  const double ratio = ((0.2 * double(s[kWc]) + double(s[kWt])) / cs) /
                       (double(s[kWc]) / cs + 1e-10 + double(s[kWb]) / cb + double(s[kWp]) / cp +
                        double(s[kZp]) / cp);
  // The last three ratios form a ring: sample runs 0, 1, 2 and wraps, and window_full stays set
  // after the first round.
  rec->ratio[rec->sample] = ratio;
  if (rec->sample >= 2) {
    rec->sample = 0;
    rec->window_full = 1;
  } else {
    rec->sample += 1;
  }
  if (rec->window_full && !rec->devex) {
    if (rec->ratio[0] > 1.35 && rec->ratio[1] > 1.35 && rec->ratio[2] > 1.35) rec->devex = 1;
  } else if (rec->devex) {
    // The gap between 0.5 and 1.35 prevents flipping back and forth. After a switch to devex the
    // ring still holds three values above 1.35, so three new ratios are needed before a return.
    if (rec->ratio[0] < 0.5 && rec->ratio[1] < 0.5 && rec->ratio[2] < 0.5) {
      rec->devex = 0;
      clear_tau(rec);
    }
  }
  for (int k = 0; k < 8; ++k) s[k] = 0;
}

// Moves mode 6 to steepest edge as mode 4. If the set-up fails, the standard record and its
// rejected-row list are put back and pricing continues as mode 1, so the switch is not tried
// again.
void dsprice_switch_to_steepest(ZLVENV *env, ZLVLP *lp) {
  DualSimplexWork *w = lp->dual;
  if (w == nullptr || w->pricing != 6 || w->standard == nullptr) return;
  w->pricing = 4;
  // The creation releases the other record; keep the standard one aside
  // until the weighted one exists.
  DualStandardPricing *keep = w->standard;
  // Freeing the weighted record on failure may disturb the list binding, so it is saved here and
  // restored afterwards.
  int32_t *list = w->rejected_list;
  const int32_t cap = w->rejected_cap;
  w->standard = nullptr;
  const int st = sdsprice_setup_for_switch(env, lp);
  w->standard = keep;
  if (st != 0) {
    if (st == 1001 && env_warning_channel(env) != nullptr)
      message_printf(env, env_warning_channel(env), "Not enough memory for steepest-edge.\n");
    sdsprice_free(env, lp);
    w->rejected_list = list;
    w->rejected_cap = cap;
    w->pricing = 1;
    return;
  }
  DualWeightedPricing *rec = w->weighted;
  // Weights start at 1 instead of exact norms; the pivot updates then correct them, with the pivot
  // row's weight taken from its computed norm.
  for (int32_t i = 0; i < rec->m; ++i) rec->norm[i] = 1.0;
  // The weighted record's rejected-row storage is bound now; release the
  // standard record without touching that binding.
  int32_t *bound = w->rejected_list;
  const int32_t bcap = w->rejected_cap;
  sdfprice_free(env, lp);
  w->rejected_list = bound;
  w->rejected_cap = bcap;
  w->recompute_request = kDualNotSet;
  w->recompute_hold = 0;
  rec->norms_valid = 1;
  int32_t disp = 0;
  if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &disp);
  // disp stays 0 for a null environment, so the channel is not asked for in that case.
  if (disp != 0 && iterations(lp) != 0 && env_results_channel(env) != nullptr)
    message_printf(env, env_results_channel(env), "Switched to steepest-edge.\n");
}
