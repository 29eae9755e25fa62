/*
 * Tests whether sense*Q is positive semidefinite and, when the quadratic columns are binary, moves
 * the diagonal of Q until it is. The test runs from cheap to dear: diagonal signs, 2x2 minors,
 * then the pivot counts of a factor if the QP block holds one. The repair brackets the new
 * diagonal between a lower and an upper guess, installs each trial in Q itself, factors it and
 * asks the same test for a verdict. Before the trials each listed column gets a spare slot;
 * afterwards the columns are packed, and the old diagonal is put back unless a repair succeeded.
 */
#include "zelvo/qp/qppsd.h"

#include <algorithm>
#include <cmath>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/qp/qp.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qpfactor.h"
#include "zelvo/runtime/detmt.h"

// A pass is necessary for convexity but not sufficient. With diagonal 1 and every off-diagonal
// -0.9 in a 3x3 Q, each minor is 1 - 0.81 = 0.19, yet x = (1,1,1) gives 3 - 5.4 = -2.4.
int qppsd_minortest(const ZLVLP *lp, int strict, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 1;
  const QMatrix *q = lp->qpdata->q;
  const double t = strict ? 1e-10 : 1e-6;
  const double s = lp->lpdata->objsen;
  const int32_t n = lp->lpdata->cols;
  uint64_t work = uint64_t(n) + 1;
  int verdict = 1;
  for (int32_t j = 0; j < n && verdict; ++j)
    if (s * q->diag[j] < -t) verdict = 0;
  if (verdict && !q->diagonal) {
    for (int32_t j = 0; j < n && verdict; ++j) {
      const int64_t b = q->beg[j];
      for (int64_t p = b; p < b + q->cnt[j]; ++p) {
        const double v = q->val[p];
        const double m = q->diag[q->rowind[p]] * q->diag[j];
        // The tolerance grows with the size of the minor: it fails when m - v*v < -t*(m + 1). The
        // sense needs no factor here because it would enter m twice. A diagonal entry compares m
        // with itself and passes.
        if ((m + 1.0) * (-t) > m - v * v) {
          verdict = 0;
          break;
        }
      }
      work += uint64_t(q->cnt[j]);
    }
  }
  if (clock != nullptr) detclock_charge(clock, work);
  return verdict;
}

int qppsd_quicktest(const ZLVLP *lp, int strict, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 1;
  if (!qppsd_minortest(lp, strict, clock)) return 0;
  if (lp->qpdata->q->diagonal && ouris_is_qp(lp)) return 1;
  const QFactor *f = lp->qpdata->factor;
  // Without a factor the answer is that of the minors alone, so a caller that needs a real verdict
  // has to compute the factor first.
  if (f == nullptr || f->sparse == nullptr) return 1;
  const SparseFactor *sf = f->sparse;
  if (sf->npivunres != 0) return 0;
  if (!strict) return sf->npivneg <= 0 ? 1 : 0;
  return sf->npivneg <= 0 && !(sf->pivmin < -1e-10) ? 1 : 0;
}

// ---- Fixed-column shortcut and the repair of binary QPs ---------------------------------

namespace {

bool fixed_col(const LpData *d, int32_t j) { return d->ub[j] - d->lb[j] <= 1e-10; }

// Without a type array every column counts as continuous, so the problem is not taken as binary
// even with bounds 0 and 1.
bool binary_col(const LpData *d, int32_t j) {
  const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
  return t == 'B' || (t == 'I' && d->lb[j] == 0.0 && d->ub[j] == 1.0);
}

// Moves each listed column's entries so that it has room for one more
// entry at its end; the other columns get start 0.
int relay_with_room(ZLVENV *env, ZLVLP *lp) {
  QMatrix *q = lp->qpdata->q;
  const int32_t n = lp->lpdata->cols;
  // Each listed column takes its entries plus one slot, so nnz + nquad positions are enough. Both
  // arrays are obtained before any start moves, and a 1001 leaves Q as it was.
  const int64_t cap = std::max(q->nzcap, q->nnz + q->nquad);
  Allocator *a = env->allocator;
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(cap > 0 ? cap : 1) * sizeof(int32_t)));
  auto *val = static_cast<double *>(zlvsys_malloc(a, size_t(cap > 0 ? cap : 1) * sizeof(double)));
  if (ind == nullptr || val == nullptr) {
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return 1001;
  }
  int64_t at = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (q->qpos[j] < 0) {
      q->beg[j] = 0;
      q->cnt[j] = 0;
      continue;
    }
    const int64_t b = q->beg[j];
    for (int32_t k = 0; k < q->cnt[j]; ++k) {
      ind[at + k] = q->rowind[b + k];
      val[at + k] = q->val[b + k];
    }
    q->beg[j] = at;
    at += q->cnt[j] + 1;
  }
  zlvsys_free(a, &q->rowind);
  zlvsys_free(a, &q->val);
  q->rowind = ind;
  q->val = val;
  q->nzcap = cap;
  detmt_charge(env, uint64_t(at + n));
  return 0;
}

// Packs the columns again: each follows the previous one.
void pack(ZLVENV *env, ZLVLP *lp) {
  QMatrix *q = lp->qpdata->q;
  const int32_t n = lp->lpdata->cols;
  int64_t at = 0;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t b = q->beg[j];
    // Entries move towards the front, so copying in ascending order does not overwrite unread
    // ones. Columns outside the list have start 0 and no entries after the relay and just receive
    // their new start.
    if (b != at)
      for (int32_t k = 0; k < q->cnt[j]; ++k) {
        q->rowind[at + k] = q->rowind[b + k];
        q->val[at + k] = q->val[b + k];
      }
    q->beg[j] = at;
    at += q->cnt[j];
  }
  detmt_charge(env, uint64_t(at + n));
}

// Recomputes the factor of sense*Q; 0 and 5002 are verdicts, else an error.
int refactor(ZLVENV *env, ZLVLP *lp) {
  qpfactor_free(env, &lp->qpdata->factor);
  nbd_free_augdata(env, &lp->qpdata->ldl);
  return qpfactor_compute(env, lp->qpdata, lp->lpdata->objsen);
}

// The values are in list order, not indexed by column. The list and its map stay as they are even
// if a trial value of 0 removes an entry, so position p means the same column in each trial.
void set_listed(ZLVENV *env, ZLVLP *lp, const double *v) {
  const QMatrix *q = lp->qpdata->q;
  DetClock *clk = detmt_env_clock(env);
  for (int32_t p = 0; p < q->nquad; ++p) qppsd_set_diagonal(lp->qpdata, q->qlist[p], clk, v[p]);
}

}  // namespace

bool qp_q_allfixed(const ZLVLP *lp, DetClock *clock) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return true;
  const QMatrix *q = lp->qpdata->q;
  const LpData *d = lp->lpdata;
  uint64_t work = 1;
  bool all = true;
  if (q->diagonal) {
    for (int32_t j = 0; j < d->cols && all; ++j, ++work)
      if (!fixed_col(d, j) && std::fabs(q->diag[j]) > 1e-13) all = false;
  } else {
    for (int32_t p = 0; p < q->nquad && all; ++p) {
      const int32_t j = q->qlist[p];
      // A product with one fixed factor is linear, so a fixed column needs no look at its rows; a
      // free one needs every row in it to be fixed.
      if (fixed_col(d, j)) continue;
      for (int64_t e = q->beg[j]; e < q->beg[j] + q->cnt[j] && all; ++e, ++work)
        if (!fixed_col(d, q->rowind[e])) all = false;
    }
  }
  if (clock != nullptr) detclock_charge(clock, work);
  return all;
}

void qppsd_set_diagonal(QpBlock *qp, int32_t j, DetClock *clock, double value) {
  QMatrix *q = qp->q;
  q->diag[j] = value;
  // A diagonal Q keeps its values in diag alone; there are no column entries to update.
  if (q->diagonal) return;
  const int64_t b = q->beg[j];
  int32_t cnt = q->cnt[j];
  int64_t at = -1;
  for (int64_t e = b; e < b + cnt; ++e)
    if (q->rowind[e] == j) at = e;
  uint64_t work = uint64_t(cnt) + 1;
  if (value != 0.0 || std::isnan(value)) {
    if (at >= 0) {
      q->val[at] = value;
    } else {
      // Insert in row order into the room at the column's end.
      int64_t e = b + cnt;
      // Larger rows shift one place right until j fits: inserting 4 into rows 2, 7, 9 moves 9 and
      // 7 and gives 2, 4, 7, 9.
      while (e > b && q->rowind[e - 1] > j) {
        q->rowind[e] = q->rowind[e - 1];
        q->val[e] = q->val[e - 1];
        --e;
      }
      q->rowind[e] = j;
      q->val[e] = value;
      q->cnt[j] = cnt + 1;
      ++q->nnz;
    }
  } else if (at >= 0) {
    for (int64_t e = at; e + 1 < b + cnt; ++e) {
      q->rowind[e] = q->rowind[e + 1];
      q->val[e] = q->val[e + 1];
    }
    q->cnt[j] = cnt - 1;
    --q->nnz;
  }
  if (clock != nullptr) detclock_charge(clock, work);
}

void qppsd_apply_diagonal(ZLVENV *env, ZLVLP *lp, const double *diag, const double *d0) {
  set_listed(env, lp, diag);
  LpData *d = lp->lpdata;
  const QMatrix *q = lp->qpdata->q;
  // With x*x = x, raising a diagonal from 1 to 5 adds 2 at x = 1, and c falls by (5 - 1) / 2 = 2.
  // Columns outside the list have the same value in both arrays and keep their cost.
  for (int32_t j = 0; j < d->cols; ++j) d->obj[j] -= (q->diag[j] - d0[j]) / 2;
  detmt_charge(env, uint64_t(d->cols) + 1);
}

int qppsd_repair_diagonal(ZLVENV *env, ZLVLP *lp) {
  QMatrix *q = lp->qpdata->q;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, K = q->nquad;
  const double s = d->objsen;
  Allocator *a = env->allocator;
  DetClock *clk = detmt_env_clock(env);
  uint64_t bytes = 0;
  double *blk = nullptr;
  if (zlvsys_size_sum(&bytes, 6, sizeof(double), n, sizeof(double), K, sizeof(double), K,
                      sizeof(double), K, sizeof(double), K, sizeof(double), K) != 0)
    blk = static_cast<double *>(zlvsys_malloc(a, size_t(bytes > 0 ? bytes : 1)));
  if (blk == nullptr) {
    // No factor outlives the repair, whichever way it ends.
    qpfactor_free(env, &lp->qpdata->factor);
    return 1001;
  }
  // d0 has one value per column; the other five arrays have one per list position. d0 must be
  // filled before the first trial, which overwrites q->diag.
  double *d0 = blk, *r = d0 + n, *nrm = r + K, *lo = nrm + K, *hi = lo + K, *mid = hi + K;
  for (int32_t j = 0; j < n; ++j) d0[j] = q->diag[j];
  for (int32_t p = 0; p < K; ++p) {
    const int32_t j = q->qlist[p];
    double sa = 0.0, sq = 0.0;
    for (int64_t e = q->beg[j]; e < q->beg[j] + q->cnt[j]; ++e)
      if (q->rowind[e] != j) {
        sa += std::fabs(q->val[e]);
        sq += q->val[e] * q->val[e];
      }
    r[p] = sa;
    nrm[p] = std::sqrt(sq);
  }
  double T = 0.0;
  for (int32_t p = 0; p < K; ++p) {
    const int32_t j = q->qlist[p];
    for (int64_t e = q->beg[j]; e < q->beg[j] + q->cnt[j]; ++e) {
      const int32_t i = q->rowind[e];
      if (i == j) continue;
      const double v = q->val[e];
      // Row i has to be a listed column, as its list position selects its norm. Tiny entries use
      // their own size instead, which avoids dividing by a norm near zero.
      const double t = std::fabs(v) > 1e-10 ? v * v / (nrm[p] * nrm[q->qpos[i]]) : std::fabs(v);
      T = std::max(T, t);
    }
  }
  const double t = std::sqrt(T);
  for (int32_t p = 0; p < K; ++p) {
    // With these diagonals the product for a pair is T * nrm_i * nrm_j, at least v*v, so the 2x2
    // minors hold. The upper guess makes each diagonal exceed its row sum, which gives convexity
    // by dominance. For a 3x3 Q with off-diagonals -1, nrm = 1.414, T = 0.5, lo = 1 and hi is just
    // above 2.
    lo[p] = s * t * nrm[p];
    hi[p] = s * 1.0000000001 * r[p];
  }
  detclock_charge(clk, uint64_t(2 * q->nnz + K + n) + 1);
  int steps = 10;
  bool own_upper = false;
  if (qppsd_quicktest(lp, 1, clk)) {
    bool above = false;
    for (int32_t p = 0; p < K && !above; ++p)
      above = s * (hi[p] - d0[q->qlist[p]]) > 1e-10;
    if (above) {
      // The present diagonal already passed the test and is smaller somewhere than the dominance
      // guess, so it becomes the upper end without another factorisation, and fewer halvings
      // follow.
      for (int32_t p = 0; p < K; ++p) hi[p] = d0[q->qlist[p]];
      steps = 5;
      own_upper = true;
    }
  }
  int st = relay_with_room(env, lp);
  bool done = false;
  auto verdict = [&](const double *v, bool *convex) {
    set_listed(env, lp, v);
    const int f = refactor(env, lp);
    // 5002 from the factor means not convex and is an answer for the search; other nonzero codes
    // end it.
    if (f != 0 && f != 5002) return f;
    *convex = f == 0 && qppsd_quicktest(lp, 1, clk) != 0;
    return 0;
  };
  if (st == 0) {
    bool convex = false;
    st = verdict(lo, &convex);
    if (st == 0 && convex) {
      qppsd_apply_diagonal(env, lp, lo, d0);
      done = true;
    } else if (st == 0 && !own_upper) {
      st = verdict(hi, &convex);
      if (st == 0 && !convex) st = 5002;
    }
    for (int k = 0; st == 0 && !done && k < steps; ++k) {
      for (int32_t p = 0; p < K; ++p) mid[p] = (hi[p] + lo[p]) / 2;
      st = verdict(mid, &convex);
      // lo stays the failing end and hi the convex one. Ten halvings shrink the gap by 1024, five
      // by 32.
      if (st == 0) std::copy(mid, mid + K, convex ? hi : lo);
    }
    if (st == 0 && !done) {
      // Q may still hold a failed midpoint, so the last accepted upper end is installed again.
      qppsd_apply_diagonal(env, lp, hi, d0);
      done = true;
    }
  }
  // This factor belongs to whichever trial ran last, not necessarily to the diagonal that stays.
  qpfactor_free(env, &lp->qpdata->factor);
  if (!done) {
    // Listed columns with an old diagonal of 0 are included so that an entry inserted by a trial
    // is removed again. The costs need no undo, since they change just on success.
    for (int32_t j = 0; j < n; ++j)
      if (d0[j] != 0.0 || q->qpos[j] >= 0) qppsd_set_diagonal(lp->qpdata, j, clk, d0[j]);
  }
  pack(env, lp);
  zlvsys_free(a, &blk);
  return st;
}

int qppsd_makepsd(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 0;
  const int32_t display = zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1);
  zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
  QMatrix *q = lp->qpdata->q;
  LpData *d = lp->lpdata;
  const double s = d->objsen;
  DetClock *clk = detmt_env_clock(env);
  bool binary = true;
  for (int32_t p = 0; p < q->nquad && binary; ++p) binary = binary_col(d, q->qlist[p]);
  int st = 0;
  if (q->diagonal) {
    if (binary) {
      for (int32_t p = 0; p < q->nquad; ++p) {
        const int32_t j = q->qlist[p];
        if (s * q->diag[j] < 0.0) {
          // For a minimisation with diagonal -4, the diagonal becomes 1 and c moves by (-4 - 1) /
          // 2 = -2.5; at x = 1 both forms give -2.
          d->obj[j] += (q->diag[j] - s) / 2;
          q->diag[j] = s;
        }
      }
      qp_dropfactor(env, lp);
    } else {
      st = qppsd_quicktest(lp, 1, clk) ? 0 : 5002;
    }
  } else {
    if (lp->qpdata->factor == nullptr) {
      st = qpfactor_compute(env, lp->qpdata, d->objsen);
      // Not convex is no failure yet: binary columns can still be repaired, and for others the
      // test below reads the verdict.
      if (st == 5002) st = 0;
    }
    if (st == 0 && !binary) {
      st = qppsd_quicktest(lp, 1, clk) ? 0 : 5002;
    } else if (st == 0) {
      load_prepare_for_change(env, lp);
      if (zlvparams_int_or(env, 1043, 1) != 0 && !qppsd_quicktest(lp, 1, clk))
        message_printf(env, env_results_channel(env), "Repairing indefinite Q in the objective.\n");
      // The repair also runs on a Q that is already convex, where it can find a smaller diagonal;
      // just the message depends on the test.
      st = qppsd_repair_diagonal(env, lp);
    }
  }
  if (display != 0) {
    const int r = zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, display);
    if (st == 0) st = r;
  }
  return st;
}
