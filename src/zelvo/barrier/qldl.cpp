/*
 * Factors a sparse symmetric indefinite matrix supernode by supernode into L, a block diagonal D
 * and L', then solves with the factor and counts the signs of D. The matrix is the barrier's
 * augmented system or, for kind 'q', the signed quadratic matrix alone. A record is created,
 * analysed by nbsymb_analyse and filled by nbd_factor; the forward, diagonal and back solves then
 * run in that order. Each supernode is a dense column-major block whose rows follow its index
 * list. A column that fails the stability test moves to the parent supernode. When mode is 1, a
 * separate solver does the numeric work.
 */
#include "zelvo/barrier/qldl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/indef_glue.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Values of where during nbd_factor: -1 is untouched, kCurrent a pivot column of the supernode in
// hand, kEliminated one already factored. In pivtype, kCurrent also stands for a column whose
// pivot is not chosen yet.
constexpr int32_t kEliminated = 1;
constexpr int32_t kCurrent = -2;

template <class T>
T *alloc_n(Allocator *a, int64_t n, bool zero) {
  // A zero or negative count still requests one byte, so a null result means failure and not an
  // empty array. A Q without quadratic columns (dim 0) depends on this.
  const size_t bytes = size_t(n > 0 ? n : 0) * sizeof(T);
  void *p = zero ? zlvsys_calloc(a, 1, bytes > 0 ? bytes : 1) : zlvsys_malloc(a, bytes > 0 ? bytes : 1);
  return static_cast<T *>(p);
}

inline double &B(double *blk, int32_t ld, int32_t r, int32_t c) {
  return blk[int64_t(c) * ld + r];
}

// Splits diagonal contributions by sign, so posacc stays at or above zero and negacc at or below
// it. The sums remember how large the terms were even after they cancel, which nbd_choose_pivot
// needs to tell a small column from rounding noise.
inline void accumulate(QLdlFactor *f, int32_t g, double t) {
  if (t > 0.0) f->posacc[g] += t;
  else f->negacc[g] += t;
}

// Adds column g of the unfactored matrix into block column j at the row
// positions pos (rows outside the block are skipped).
void assemble_column(ZLVLP *lp, const NbdWork *w, int withq, int kind, int32_t g,
                     const int32_t *pos, double *col, uint64_t *work) {
  const LpData *d = lp->lpdata;
  const QpBlock *qp = lp->qpdata;
  const QMatrix *q = qp != nullptr ? qp->q : nullptr;
  const double sigma = double(d->objsen);
  // Here g is a position in qlist, not a column number. qpos maps a column of Q back to its
  // position and is negative for a column that has none.
  if (kind == 'q') {
    const int32_t c = q->qlist[g];
    if (q->diagonal) {
      col[pos[g]] += sigma * q->diag[c];
      *work += 1;
      return;
    }
    const int64_t b = q->beg[c];
    for (int64_t p = b; p < b + q->cnt[c]; ++p) {
      const int32_t i = q->rowind[p];
      const int32_t r = q->qpos[i] >= 0 ? pos[q->qpos[i]] : -1;
      if (r >= 0) col[r] += sigma * q->val[p];
    }
    *work += uint64_t(q->cnt[c]) + 1;
    return;
  }
  const int32_t n = d->wcols;
  // In the augmented system indices below n are columns and n + i is row i; with n = 5, g = 7 is
  // row 2. Entries of A are assembled from both sides, through matbeg for columns and at_start for
  // rows, because either index of an entry may be eliminated first.
  col[pos[g]] += w->diag[g];
  if (g < n) {
    if (withq && q != nullptr && nbd_has_q(lp)) {
      if (q->diagonal) {
        if (g < d->cols) col[pos[g]] -= sigma * q->diag[g];
      } else if (g < d->cols) {
        const int64_t b = q->beg[g];
        for (int64_t p = b; p < b + q->cnt[g]; ++p) {
          const int32_t r = pos[q->rowind[p]];
          if (r >= 0) col[r] -= sigma * q->val[p];
        }
        *work += uint64_t(q->cnt[g]);
      }
    }
    for (int64_t p = d->matbeg[g]; p < d->matend[g]; ++p) {
      const int32_t r = pos[n + d->matind[p]];
      if (r >= 0) col[r] += d->matval[p];
    }
    *work += uint64_t(d->matend[g] - d->matbeg[g]) + 1;
  } else {
    const int32_t i = g - n;
    for (int64_t p = w->at_start[i]; p < w->at_start[i + 1]; ++p) {
      const int32_t r = pos[w->at_col[p]];
      if (r >= 0) col[r] += w->at_val[p];
    }
    *work += uint64_t(w->at_start[i + 1] - w->at_start[i]) + 1;
  }
}

// Moves pivot column j of supernode s (not a root) to its parent.
int delay_column(ZLVENV *env, QLdlFactor *f, int32_t s, int32_t j) {
  // The column is swapped to the last pivot place and sn_cols shrinks, so it becomes an ordinary
  // row of s while sn_rows stays the same. Its values are not carried over: the parent assembles
  // it afresh and takes the updates from s and below again. This relies on the parent being
  // factored after s.
  Allocator *a = barinit_alloc(env);
  const int32_t nc = f->sn_cols[s];
  nbd_swap_pivots(f, s, j, nc - 1, barinit_clock(env));
  const int32_t g = f->sn_index[s][nc - 1];
  f->sn_cols[s] = nc - 1;
  const int32_t p = f->parent[s];
  const int32_t rows = f->sn_rows[p], cols = f->sn_cols[p];
  int32_t *idx = alloc_n<int32_t>(a, int64_t(rows) + 1, false);
  if (idx == nullptr) return 1001;
  const int32_t *old = f->sn_index[p];
  // The new pivot goes behind the parent's pivots and ahead of its other rows. With cols = 2 and
  // rows = 5, places 0 and 1 stay, g takes place 2, and old places 2 to 4 move to 3 to 5.
  for (int32_t k = 0; k < cols; ++k) idx[k] = old[k];
  idx[cols] = g;
  for (int32_t k = cols; k < rows; ++k) idx[k + 1] = old[k];
  zlvsys_free(a, &f->sn_index[p]);
  f->sn_index[p] = idx;
  f->sn_rows[p] = rows + 1;
  f->sn_cols[p] = cols + 1;
  f->super_of[g] = p;
  // Left at kCurrent, g would look like a pivot column of each later supernode until its own turn,
  // and the update loop would use pos[g] = -1 as a column offset.
  f->where[g] = -1;
  detclock_charge(barinit_clock(env), uint64_t(rows) + 1);
  return 0;
}

}  // namespace

// ---- Record ------------------------------------------------------------------

int nbd_factor_new(ZLVENV *env, QLdlFactor **out, int32_t n) {
  if (n < 0) return 1001;
  Allocator *a = barinit_alloc(env);
  auto *f = static_cast<QLdlFactor *>(zlvsys_malloc(a, sizeof(QLdlFactor)));
  if (f == nullptr) return 1001;
  *f = QLdlFactor{};
  *out = f;
  // The record is already in *out, so after a failure from here on the caller owns a partly built
  // one. posacc and negacc share one allocation of 2n, as do order and where.
  f->posacc = alloc_n<double>(a, 2 * int64_t(n), true);
  if (f->posacc == nullptr) return 1001;
  f->negacc = f->posacc + n;
  f->order = alloc_n<int32_t>(a, 2 * int64_t(n), false);
  if (f->order == nullptr) return 1001;
  f->where = f->order + n;
  detclock_charge(barinit_clock(env), uint64_t(n) + 1);
  return 0;
}

// Drops the numeric blocks and pivot types but keeps the pointer arrays for the next nbd_factor.
// It reads nsuper and those arrays, so in nbd_free_augdata it has to run before nbsymb_free.
void nb_qdata_reset(ZLVENV *env, QLdlFactor *f) {
  if (f == nullptr) return;
  Allocator *a = barinit_alloc(env);
  if (f->sn_block != nullptr || f->pivtype != nullptr)
    for (int32_t s = 0; s < f->nsuper; ++s) {
      if (f->sn_block != nullptr) zlvsys_free(a, &f->sn_block[s]);
      if (f->pivtype != nullptr) zlvsys_free(a, &f->pivtype[s]);
    }
  if (f->mode == 1) nbd_augfree(env, f);
}

void nbd_free_augdata(ZLVENV *env, QLdlFactor **pf) {
  if (pf == nullptr || *pf == nullptr) return;
  QLdlFactor *f = *pf;
  nb_qdata_reset(env, f);
  nbsymb_free(env, f);
  Allocator *a = barinit_alloc(env);
  zlvsys_free(a, &f->posacc);
  // negacc and where point into the second halves of posacc and order, so they are cleared and not
  // freed.
  f->negacc = nullptr;
  zlvsys_free(a, &f->order);
  f->where = nullptr;
  zlvsys_free(a, pf);
}

// ---- Numeric factorisation --------------------------------------------------------

int nbd_factor(ZLVENV *env, ZLVLP *lp, NbdWork *work, QLdlFactor *f, int withq, int kind) {
  if (f->mode == 1) return nbd_augfactor(env, work, f);
  nb_qdata_reset(env, f);
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t dim = f->dim, ns = f->nsuper;
  if (ns > 0 && (f->sn_block == nullptr || f->pivtype == nullptr)) return 1001;
  int32_t *pos = alloc_n<int32_t>(a, dim, false);
  int32_t *list = alloc_n<int32_t>(a, ns, false);
  if (pos == nullptr || list == nullptr) {
    zlvsys_free(a, &pos);
    zlvsys_free(a, &list);
    return 1001;
  }
  // pos[g] is the row of index g inside the current block, or -1 when g is not in it.
  for (int32_t k = 0; k < dim; ++k) pos[k] = f->where[k] = -1;
  const double pivtol = zlvparams_dbl_or(env, 3028, 0.001);
  // For 'q' each index counts as a column, so the looser diagonal test in nbd_choose_pivot applies
  // to all of them; otherwise it applies to the first wcols indices.
  const int32_t ncolvars = kind == 'q' ? dim : lp->lpdata->wcols;
  int st = 0;
  uint64_t ticks = uint64_t(dim) + 1;
  for (int32_t s = 0; s < ns && st == 0; ++s) {
    const int32_t nc = f->sn_cols[s], ld = f->sn_rows[s];
    const int32_t *idx = f->sn_index[s];
    for (int32_t c = 0; c < nc; ++c) f->where[idx[c]] = kCurrent;
    for (int32_t k = 0; k < ld; ++k) pos[idx[k]] = k;
    // Keeps ld * nc within 2147483647 entries. With nc = 4, a height above 536870911 ends in 1001.
    if (nc > 0 && ld > 2147483647 / nc) {
      st = 1001;
      break;
    }
    double *blk = alloc_n<double>(a, int64_t(ld) * nc, true);
    if (blk == nullptr) {
      st = 1001;
      break;
    }
    f->sn_block[s] = blk;
    for (int32_t j = 0; j < nc; ++j) {
      const int32_t g = idx[j];
      assemble_column(lp, work, withq, kind, g, pos, blk + int64_t(j) * ld, &ticks);
      // Seeds the sign sums with the assembled diagonal before any update is added. A column
      // delayed from a child starts over here, which matches its fresh assembly.
      const double d = B(blk, ld, j, j);
      if (d > 0.0) {
        f->posacc[g] = d;
        f->negacc[g] = 0.0;
      } else {
        f->posacc[g] = 0.0;
        f->negacc[g] = d;
      }
    }
    // The supernodes that update s: descendants reached through children
    // holding a row among s's pivot columns.
    int32_t cnt = 0;
    // The list starts with s itself, which the update loop skips by beginning at 1. A child
    // without a row among the pivots is dropped together with its subtree. A supernode is reached
    // through its one parent, so it enters at most once and ns slots are enough.
    list[cnt++] = s;
    for (int32_t h = 0; h < cnt; ++h) {
      for (int32_t u = f->first_child[list[h]]; u >= 0; u = f->next_sibling[u]) {
        const int32_t *ui = f->sn_index[u];
        bool hit = false;
        for (int32_t r = f->sn_cols[u]; r < f->sn_rows[u] && !hit; ++r) hit = f->where[ui[r]] == kCurrent;
        ticks += uint64_t(f->sn_rows[u]);
        if (hit) list[cnt++] = u;
      }
    }
    for (int32_t h = 1; h < cnt; ++h) {
      const int32_t u = list[h];
      const int32_t ldu = f->sn_rows[u], ncu = f->sn_cols[u];
      const int32_t *ui = f->sn_index[u];
      const double *bu = f->sn_block[u];
      const int32_t *pt = f->pivtype[u];
      for (int32_t c = 0; c < ncu;) {
        const int32_t kd = pt[c];
        if (kd == 1) {
          const double dd = bu[int64_t(c) * ldu + c];
          const double *col = bu + int64_t(c) * ldu;
          for (int32_t r = ncu; r < ldu; ++r) {
            const int32_t g = ui[r];
            if (f->where[g] != kCurrent || col[r] == 0.0) continue;
            // A 1x1 column is stored as L, so target column g receives -d * L[r] times L. With d =
            // 2 and entries 3 at g and 0.5 at g2, wv is -6, row g2 changes by -3 and g's diagonal
            // by -18.
            const double wv = -dd * col[r];
            double *dst = blk + int64_t(pos[g]) * ld;
            for (int32_t k = ncu; k < ldu; ++k) {
              const int32_t g2 = ui[k];
              if (f->where[g2] == kEliminated || pos[g2] < 0) continue;
              dst[pos[g2]] += col[k] * wv;
            }
            accumulate(f, g, col[r] * wv);
            ticks += uint64_t(ldu - ncu);
          }
          c += 1;
        } else if (kd == 2) {
          const double *c1 = bu + int64_t(c) * ldu, *c2 = c1 + ldu;
          const double pa = c1[c], pb = c1[c + 1], pc = c2[c + 1];
          const double det = pa * pc - pb * pb;
          for (int32_t r = ncu; r < ldu; ++r) {
            const int32_t g = ui[r];
            if (f->where[g] != kCurrent) continue;
            const double xv = c1[r], yv = c2[r];
            if (xv == 0.0 && yv == 0.0) continue;
            // A 2x2 pivot keeps its columns unscaled, as W = L * D, so D's inverse has to be
            // applied here: (w1, w2) is minus D^-1 times row r of W. The solves and
            // nb_qfactor_rowcounts depend on the same convention.
            const double w1 = -(pc * xv - pb * yv) / det, w2 = -(pa * yv - pb * xv) / det;
            double *dst = blk + int64_t(pos[g]) * ld;
            for (int32_t k = ncu; k < ldu; ++k) {
              const int32_t g2 = ui[k];
              if (f->where[g2] == kEliminated || pos[g2] < 0) continue;
              dst[pos[g2]] += c1[k] * w1 + c2[k] * w2;
            }
            accumulate(f, g, xv * w1 + yv * w2);
            ticks += 2 * uint64_t(ldu - ncu);
          }
          c += 2;
        } else {
          // A type 3 column was zeroed when it was chosen and updates nothing.
          c += 1;
        }
      }
    }
    detclock_charge(clk, ticks);
    ticks = 0;
    st = nbd_factor_supernode(pivtol, env, f, s, ncolvars);
    const int32_t *idx2 = f->sn_index[s];
    // Undoes just the entries this supernode set, which restores pos to all -1 without a sweep
    // over dim. Swaps and delays reorder the list but keep its set of indices.
    for (int32_t k = 0; k < f->sn_rows[s]; ++k) pos[idx2[k]] = -1;
  }
  detclock_charge(clk, ticks);
  zlvsys_free(a, &pos);
  zlvsys_free(a, &list);
  return st;
}

int nbd_factor_supernode(double pivtol, ZLVENV *env, QLdlFactor *f, int32_t s, int32_t ncolvars) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t nc0 = f->sn_cols[s];
  // Sized for the columns present before any delay; sn_cols can shrink during the loop below but
  // not grow.
  f->pivtype[s] = alloc_n<int32_t>(a, nc0, false);
  if (f->pivtype[s] == nullptr) return 1001;
  for (int32_t k = 0; k < nc0; ++k) f->pivtype[s][k] = kCurrent;
  const int32_t ld = f->sn_rows[s];
  double *blk = f->sn_block[s];
  uint64_t ticks = 0;
  for (int32_t j = 0; j < f->sn_cols[s];) {
    const int st = nbd_choose_pivot(pivtol, env, f, ncolvars, s, j);
    if (st != 0) return st;
    // nbd_choose_pivot may have swapped columns and delayed some to the parent, so the count is
    // read after the call and not before.
    const int32_t nc = f->sn_cols[s];
    int32_t *pt = f->pivtype[s];
    const int32_t *idx = f->sn_index[s];
    const int32_t kd = pt[j];
    // Still undecided means the remaining columns have all gone to the parent.
    if (kd == kCurrent) break;
    double *cj = blk + int64_t(j) * ld;
    if (kd == 2) {
      double *cj1 = cj + ld;
      // Updates run over the full column height and leave stale values above the diagonal of later
      // columns; these are wiped once a column becomes a pivot. Clearing cj1[j] leaves the
      // off-diagonal of the pair in one place, cj[j + 1].
      for (int32_t r = 0; r < j; ++r) cj[r] = cj1[r] = 0.0;
      cj1[j] = 0.0;
      const double pa = cj[j], pb = cj[j + 1], pc = cj1[j + 1];
      const double det = pa * pc - pb * pb;
      for (int32_t k = j + 2; k < nc; ++k) {
        const double xv = cj[k], yv = cj1[k];
        const double w1 = -(pc * xv - pb * yv) / det, w2 = -(pa * yv - pb * xv) / det;
        accumulate(f, idx[k], xv * w1 + yv * w2);
        double *ck = blk + int64_t(k) * ld;
        if (w1 != 0.0 || w2 != 0.0)
          for (int32_t r = 0; r < ld; ++r) ck[r] += cj[r] * w1 + cj1[r] * w2;
      }
      ticks += 2 * uint64_t(nc - j) * uint64_t(ld);
      j += 2;
    } else if (kd == 3) {
      for (int32_t r = 0; r < ld; ++r) cj[r] = 0.0;
      j += 1;
    } else {
      for (int32_t r = 0; r < j; ++r) cj[r] = 0.0;
      const double d = cj[j];
      // Scaling comes before the update, so cj[k] is already an entry of L while cj[j] still holds
      // d. With d = 4 and a raw entry of 2, l is 0.5, wv is -2 and the diagonal of column k drops
      // by 1.
      for (int32_t r = j + 1; r < ld; ++r) cj[r] /= d;
      for (int32_t k = j + 1; k < nc; ++k) {
        const double l = cj[k], wv = -d * l;
        accumulate(f, idx[k], l * wv);
        double *ck = blk + int64_t(k) * ld;
        if (wv != 0.0)
          for (int32_t r = 0; r < ld; ++r) ck[r] += cj[r] * wv;
      }
      ticks += uint64_t(nc - j) * uint64_t(ld);
      j += 1;
    }
  }
  const int32_t *idx = f->sn_index[s];
  // Delayed columns lie beyond the reduced sn_cols and are left unmarked, since the parent still
  // has to eliminate them.
  for (int32_t c = 0; c < f->sn_cols[s]; ++c) f->where[idx[c]] = kEliminated;
  detclock_charge(clk, ticks + uint64_t(ld));
  return 0;
}

int nbd_choose_pivot(double pivtol, ZLVENV *env, QLdlFactor *f, int32_t ncolvars, int32_t s,
                     int32_t j) {
  // Settles the pivot at place j: type 1 is a single column, 2 followed by -1 a pair, 3 a column
  // treated as zero. If no column can be kept, pt[j] stays kCurrent. Passing the ordinary test
  // with pivtol x bounds the new entries of L by 1 / x, so by 1000 for x = 0.001.
  const double x = pivtol;
  const int32_t ld = f->sn_rows[s];
  double *blk = f->sn_block[s];
  int32_t *pt = f->pivtype[s];
  DetClock *clk = barinit_clock(env);
  auto acc = [&](int32_t k) {
    const int32_t g = f->sn_index[s][k];
    // The larger sign sum is the scale for the zero test. A diagonal of 4 updated by -4 leaves
    // sums 4 and -4, so a column whose largest entry is below 4e-14 counts as zero.
    return std::max(f->posacc[g], -f->negacc[g]);
  };
  pt[j] = kCurrent;
  if (f->sn_cols[s] == ld) {
    // A root: no rows below, so no delay; the best-ratio candidate is taken
    // when none passes the tolerance.
    const int32_t nc = ld;
    Allocator *a = barinit_alloc(env);
    double *cm = alloc_n<double>(a, nc, false);
    if (cm == nullptr) return 1001;
    double best = 0.0;
    int32_t ci = -1, ck = -1;  // ci < 0: 1x1 at ck
    uint64_t ticks = 0;
    auto done = [&](int kindv, int32_t i, int32_t k) {
      if (kindv == 2) {
        // Because k > i >= j, this first swap cannot move column k, so k is still right for the
        // second one.
        nbd_swap_pivots(f, s, i, j, clk);
        nbd_swap_pivots(f, s, k, j + 1, clk);
        pt[j] = 2;
        pt[j + 1] = -1;
      } else {
        nbd_swap_pivots(f, s, k, j, clk);
        pt[j] = kindv;
      }
      zlvsys_free(a, &cm);
      detclock_charge(clk, ticks);
      return 0;
    };
    for (int32_t k = j; k < nc; ++k) {
      const double *col = blk + int64_t(k) * ld;
      double mx = 0.0;
      for (int32_t r = j; r < nc; ++r) mx = std::max(mx, std::fabs(col[r]));
      // Kept because the pair test below needs the maximum of each earlier column i.
      cm[k] = mx;
      ticks += uint64_t(nc - j);
      const double dk = col[k];
      if (mx < 1e-14 * acc(k)) return done(3, -1, k);
      if (std::fabs(dk) > x * mx) return done(1, -1, k);
      if (std::fabs(dk) > best * mx) {
        best = mx > 0.0 ? std::fabs(dk) / mx : 0.0;
        ci = -1;
        ck = k;
      }
      for (int32_t i = j; i < k; ++i) {
        const double aa = B(blk, ld, i, i), bb = B(blk, ld, k, i);
        const double det = aa * dk - bb * bb;
        // P / |det| bounds what D^-1 makes of the two column maxima, so |det| / P is comparable
        // with |dk| / mx and both compete for best. For a zero diagonal and off-diagonal 1, det is
        // -1 and P is 1, so the pair passes where either column alone fails.
        const double P = std::max(std::fabs(mx * aa) + std::fabs(bb * cm[i]),
                                  std::fabs(mx * bb) + std::fabs(cm[i] * dk));
        if (std::fabs(det) > x * P) return done(2, i, k);
        if (std::fabs(det) > best * P) {
          best = P > 0.0 ? std::fabs(det) / P : 0.0;
          ci = i;
          ck = k;
        }
      }
    }
    if (ck < 0 || best == 0.0) {
      pt[j] = 3;
      zlvsys_free(a, &cm);
      detclock_charge(clk, ticks);
      return 0;
    }
    return ci >= 0 ? done(2, ci, ck) : done(1, -1, ck);
  }
  while (j < f->sn_cols[s]) {
    const int32_t nc = f->sn_cols[s];
    const double *cj = blk + int64_t(j) * ld;
    const double d = cj[j];
    double M = std::fabs(d), wv = 0.0;
    int32_t v = -1;
    for (int32_t r = j + 1; r < ld; ++r) {
      const double t = std::fabs(cj[r]);
      if (t > M) {
        M = t;
        // M covers all rows, but the partner v must be a pivot column of s. If the largest entry
        // lies below the pivots, wv is smaller than M, and v stays -1 when no candidate was found.
        if (r < nc) {
          v = r;
          wv = cj[r];
        }
      }
    }
    detclock_charge(clk, uint64_t(ld - j));
    if (M < 1e-14 * acc(j)) {
      pt[j] = 3;
      return 0;
    }
    // With x = 0.001 and M = 5, a diagonal normally has to exceed 0.005, while for an index below
    // ncolvars 0.000005 is enough. The looser test trades larger entries of L for fewer delays.
    if (std::fabs(d) > x * M || (f->sn_index[s][j] < ncolvars && std::fabs(d) > x * x * M)) {
      pt[j] = 1;
      return 0;
    }
    if (v >= 0) {
      const double *cv = blk + int64_t(v) * ld;
      const double N = cv[v];
      double h = 0.0;
      for (int32_t r = j; r < ld; ++r) h = std::max(h, std::fabs(cv[r]));
      if (h < 1e-14 * acc(v)) {
        nbd_swap_pivots(f, s, v, j, clk);
        pt[j] = 3;
        return 0;
      }
      // The partner is tried alone before the pair is formed.
      if (std::fabs(N) > x * h) {
        nbd_swap_pivots(f, s, v, j, clk);
        pt[j] = 1;
        return 0;
      }
      const double P = std::max(std::fabs(M * wv) + std::fabs(d * h), std::fabs(M * N) + std::fabs(h * wv));
      if (std::fabs(d * N - wv * wv) > x * P) {
        // Column j stays and v moves next to it, so after the symmetric swap the off-diagonal wv
        // sits at cj[j + 1], where the factor and the solves read it.
        nbd_swap_pivots(f, s, v, j + 1, clk);
        pt[j] = 2;
        pt[j + 1] = -1;
        return 0;
      }
    }
    // The delay swaps the last pivot column into place j and lowers sn_cols, so the loop tests the
    // same j again and ends when no column is left.
    if (const int st = delay_column(env, f, s, j); st != 0) return st;
  }
  return 0;
}

void nbd_swap_pivots(QLdlFactor *f, int32_t s, int32_t a, int32_t b, DetClock *clock) {
  // Swaps columns over the full height and rows over all nc pivot columns. The rows of finished
  // columns move too, which keeps L in step with sn_index. pivtype is not swapped, so both places
  // must still be undecided.
  if (a == b) return;
  const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
  int32_t *idx = f->sn_index[s];
  std::swap(idx[a], idx[b]);
  double *blk = f->sn_block[s];
  double *ca = blk + int64_t(a) * ld, *cb = blk + int64_t(b) * ld;
  for (int32_t r = 0; r < ld; ++r) std::swap(ca[r], cb[r]);
  for (int32_t c = 0; c < nc; ++c) std::swap(B(blk, ld, a, c), B(blk, ld, b, c));
  if (clock != nullptr) detclock_charge(clock, uint64_t(ld + nc));
}

// ---- Solves -------------------------------------------------------------------------

void nbd_solve_forward_builtin(QLdlFactor *f, double *v, DetClock *clock) {
  uint64_t ticks = 0;
  for (int32_t s = 0; s < f->nsuper; ++s) {
    const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
    const int32_t *idx = f->sn_index[s], *pt = f->pivtype[s];
    const double *blk = f->sn_block[s];
    for (int32_t j = 0; j < nc;) {
      const double *cj = blk + int64_t(j) * ld;
      if (pt[j] == 1) {
        // The entry at the pivot stays undivided until nbd_solve_diag. Supernodes run in ascending
        // order, so the updates of a child reach v before its parent's pivots are read.
        const double t = v[idx[j]];
        if (t != 0.0)
          for (int32_t r = j + 1; r < ld; ++r) v[idx[r]] -= cj[r] * t;
        ticks += uint64_t(ld - j);
        j += 1;
      } else if (pt[j] == 2) {
        const double *cj1 = cj + ld;
        const double a = cj[j], b = cj[j + 1], c = cj1[j + 1], det = a * c - b * b;
        const double p = v[idx[j]], q = v[idx[j + 1]];
        // D^-1 is applied to a copy of the pair, since the columns hold W and not L. For a = c =
        // 0, b = 2, p = 4 and q = 6, det is -4, y1 is 3 and y2 is 2.
        const double y1 = (c * p - b * q) / det, y2 = (a * q - b * p) / det;
        for (int32_t r = j + 2; r < ld; ++r) v[idx[r]] -= cj[r] * y1 + cj1[r] * y2;
        ticks += 2 * uint64_t(ld - j);
        j += 2;
      } else {
        j += 1;
      }
    }
  }
  if (clock != nullptr) detclock_charge(clock, ticks);
}

void nbd_solve_diag(QLdlFactor *f, double *v, DetClock *clock) {
  for (int32_t s = 0; s < f->nsuper; ++s) {
    const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
    const int32_t *idx = f->sn_index[s], *pt = f->pivtype[s];
    const double *blk = f->sn_block[s];
    for (int32_t j = 0; j < nc;) {
      const double *cj = blk + int64_t(j) * ld;
      if (pt[j] == 1) {
        v[idx[j]] /= cj[j];
        j += 1;
      } else if (pt[j] == 2) {
        const double a = cj[j], b = cj[j + 1], c = cj[ld + j + 1], det = a * c - b * b;
        const double p = v[idx[j]], q = v[idx[j + 1]];
        v[idx[j]] = (c * p - b * q) / det;
        v[idx[j + 1]] = (a * q - b * p) / det;
        j += 2;
      } else {
        // A pivot treated as zero cannot be divided by, so its component of the solution is set to
        // zero.
        if (pt[j] == 3) v[idx[j]] = 0.0;
        j += 1;
      }
    }
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(f->dim) + 1);
}

void nbd_solve_back_builtin(QLdlFactor *f, double *v, DetClock *clock) {
  uint64_t ticks = 0;
  for (int32_t s = f->nsuper - 1; s >= 0; --s) {
    const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
    const int32_t *idx = f->sn_index[s], *pt = f->pivtype[s];
    const double *blk = f->sn_block[s];
    for (int32_t j = nc - 1; j >= 0;) {
      const double *cj = blk + int64_t(j) * ld;
      if (pt[j] == 1) {
        double t = 0.0;
        for (int32_t r = j + 1; r < ld; ++r) t += cj[r] * v[idx[r]];
        v[idx[j]] -= t;
        ticks += uint64_t(ld - j);
        j -= 1;
      } else if (pt[j] == -1 && j > 0) {
        // Going backwards, the second half of a pair is met first, marked -1, and cp is its first
        // column. The sums leave out the pair's own rows, and D^-1 then turns W' into L'.
        const double *cp = cj - ld;
        double t1 = 0.0, t2 = 0.0;
        for (int32_t r = j + 1; r < ld; ++r) {
          t1 += cp[r] * v[idx[r]];
          t2 += cj[r] * v[idx[r]];
        }
        const double a = cp[j - 1], b = cp[j], c = cj[j], det = a * c - b * b;
        v[idx[j - 1]] -= (c * t1 - b * t2) / det;
        v[idx[j]] -= (a * t2 - b * t1) / det;
        ticks += 2 * uint64_t(ld - j);
        j -= 2;
      } else {
        j -= 1;
      }
    }
  }
  if (clock != nullptr) detclock_charge(clock, ticks);
}

// Dispatching solve steps. In solver mode the vector travels in the
// solver's position order between the forward and the backward step.
void nbd_solve_forward(QLdlFactor *f, double *v, double *work, DetClock *clock) {
  // Outside solver mode v keeps its original index order throughout and work is not touched.
  if (f->mode != 1) {
    nbd_solve_forward_builtin(f, v, clock);
    return;
  }
  indefspmat_to_position_order(f->solver, v, work, clock);
  indefspmat_solve_l(f->solver, work, v, clock);
}

void nbd_solve_diag_dispatch(QLdlFactor *f, double *v, DetClock *clock) {
  if (f->mode != 1) nbd_solve_diag(f, v, clock);
  else indefspmat_solve_d(f->solver, v, clock);
}

void nbd_solve_back(QLdlFactor *f, double *v, double *work, DetClock *clock) {
  if (f->mode != 1) {
    nbd_solve_back_builtin(f, v, clock);
    return;
  }
  indefspmat_solve_lt(f->solver, v, work, clock);
  indefspmat_from_position_order(f->solver, work, v, clock);
}

namespace {

// Adds a symmetric 2x2 block to the counts by the signs of its eigenvalues.
// One positive and one negative holds only for a block of negative
// determinant; a pivot block whose eigenvalues share a sign would
// otherwise misstate the inertia that the regularisation steers by.
void count_2x2(double a, double b, double c, int32_t *pos, int32_t *neg, int32_t *zero) {
  // det is the product of the eigenvalues and tr their sum. For a = 4, b = 2, c = 1, det is 0 and
  // tr is 5, which counts as one zero and one positive.
  const double det = a * c - b * b, tr = a + c;
  if (det < 0.0) {
    ++*pos;
    ++*neg;
  } else if (det > 0.0) {
    if (tr > 0.0) *pos += 2;
    else *neg += 2;
  } else {
    ++*zero;
    if (tr > 0.0) ++*pos;
    else if (tr < 0.0) ++*neg;
    else ++*zero;
  }
}

}  // namespace

int nbd_inertia(ZLVENV *env, QLdlFactor *f, int32_t *pos, int32_t *neg, int32_t *zero) {
  *pos = *neg = *zero = 0;
  if (f->mode == 1) {
    // Without a solver the counts stay zero and the call still returns 0.
    if (f->solver != nullptr) indefspmat_inertia(env, f->solver, pos, neg, zero);
    return 0;
  }
  for (int32_t s = 0; s < f->nsuper; ++s) {
    const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
    const int32_t *pt = f->pivtype[s];
    const double *blk = f->sn_block[s];
    if (pt == nullptr) continue;
    for (int32_t j = 0; j < nc;) {
      const double *cj = blk + int64_t(j) * ld;
      if (pt[j] == 1) {
        // A type 1 pivot passed a strict comparison against a non-negative bound, so d is not zero
        // and the other case means negative.
        if (cj[j] > 0.0) ++*pos;
        else ++*neg;
        j += 1;
      } else if (pt[j] == 2 && j + 1 < nc) {
        count_2x2(cj[j], cj[j + 1], cj[ld + j + 1], pos, neg, zero);
        j += 2;
      } else {
        if (pt[j] == 3) ++*zero;
        j += 1;
      }
    }
  }
  detclock_charge(barinit_clock(env), uint64_t(f->dim) + 1);
  return 0;
}

// ---- Factor of Q ----------------------------------------------------------------

int nb_qfactor_build(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 1009;
  QpBlock *qp = lp->qpdata;
  // Any earlier factor goes first. If a later step fails, the partial record stays in qp->ldl and
  // the next build releases it here.
  nbd_free_augdata(env, &qp->ldl);
  const QMatrix *q = qp->q;
  const int32_t nq = q->nquad;
  if (nq < 0) return 1001;
  if (nq > 0 && (q->qlist == nullptr || q->qpos == nullptr)) return 1009;
  // nq = 0 is not an error; an empty record goes through the same steps.
  int st = nbd_factor_new(env, &qp->ldl, nq);
  if (st != 0) return st;
  st = nbsymb_q_order(env, qp);
  if (st == 0) st = nbsymb_analyse(env, lp, nullptr, qp->ldl, 0, 1, 'q');
  if (st == 0) st = nbd_factor(env, lp, nullptr, qp->ldl, 0, 'q');
  return st;
}

void nb_qfactor_inertia(const QLdlFactor *f, DetClock *clock, int32_t *npos, int32_t *nneg,
                        double *smallest, double tol) {
  *npos = *nneg = 0;
  // Result for a factor without type 1 or 2 pivots. small follows the signed minimum, not the
  // least magnitude, and values within tol still lower it although they are counted on neither
  // side.
  double small = 1e75;
  for (int32_t s = 0; s < f->nsuper; ++s) {
    const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
    const int32_t *pt = f->pivtype[s];
    const double *blk = f->sn_block[s];
    if (pt == nullptr) continue;
    for (int32_t j = 0; j < nc;) {
      const double *cj = blk + int64_t(j) * ld;
      if (pt[j] == 1) {
        const double d = cj[j];
        small = std::min(small, d);
        if (std::fabs(d) > tol) ++*(d < 0.0 ? nneg : npos);
        j += 1;
      } else if (pt[j] == 2 && j + 1 < nc) {
        double l1, l2, ux, uy, vx, vy;
        nb_eigen2x2(&l1, &l2, &ux, &uy, &vx, &vy, cj[j], cj[j + 1], cj[ld + j + 1]);
        if (std::fabs(l1) > tol) ++*(l1 > 0.0 ? npos : nneg);
        if (std::fabs(l2) > tol) ++*(l2 > 0.0 ? npos : nneg);
        small = std::min(small, std::min(l1, l2));
        j += 2;
      } else {
        j += 1;
      }
    }
  }
  // Row counts from an earlier nb_qfactor_rowcounts are lost here, so a caller that needs them has
  // to call that function afterwards.
  if (f->rowcount != nullptr)
    for (int32_t k = 0; k < f->dim; ++k) f->rowcount[k] = 0;
  if (smallest != nullptr) *smallest = small;
  if (clock != nullptr) detclock_charge(clock, uint64_t(f->dim) + 1);
}

void nb_eigen2x2(double *l1, double *l2, double *ux, double *uy, double *vx, double *vy, double a,
                 double b, double c) {
  // Gives l1 >= l2 with unit eigenvectors u and v. For a = c = 1 and b = 2, s is 4, l1 is 3, l2 is
  // -1, u is (1, 1) / sqrt(2) and v is (-1, 1) / sqrt(2).
  const double dl = a - c, s = std::sqrt(4 * b * b + dl * dl);
  *l1 = (a + c + s) / 2;
  *l2 = (a + c - s) / 2;
  double u1, u2, v1, v2;
  // The branch adds dl and s where dl is positive and subtracts dl where it is not, which avoids
  // cancellation between nearly equal numbers when b is small.
  if (a > c) {
    u1 = (dl + s) / 2;
    u2 = b;
    v1 = b;
    v2 = -(dl + s) / 2;
  } else {
    u1 = b;
    u2 = (s - dl) / 2;
    v1 = (dl - s) / 2;
    v2 = b;
  }
  const double nu = std::hypot(u1, u2), nv = std::hypot(v1, v2);
  if (nu > 0.0 && nv > 0.0) {
    *ux = u1 / nu;
    *uy = u2 / nu;
    *vx = v1 / nv;
    *vy = v2 / nv;
  } else {
    // b = 0 and a = c: any orthonormal pair; the unit axes.
    *ux = 1.0;
    *uy = 0.0;
    *vx = 0.0;
    *vy = 1.0;
  }
}

void nb_qfactor_rowcounts(QLdlFactor *f, DetClock *clock, int32_t *n2x2, int32_t *nneg1) {
  *n2x2 = *nneg1 = 0;
  // Counts the entries of the sum-of-squares form of Q that the factor gives: rowcount[g] is the
  // number of squares holding index g, and total is their sum.
  int64_t total = 0;
  if (f->rowcount != nullptr)
    for (int32_t k = 0; k < f->dim; ++k) f->rowcount[k] = 0;
  uint64_t ticks = uint64_t(f->dim) + 1;
  auto add = [&](int32_t g) {
    if (f->rowcount != nullptr) ++f->rowcount[g];
    ++total;
  };
  // Pivots are compared through the square root, so a d of 1e-24 has root 1e-12 and counts.
  // Entries of L are compared directly.
  const double eps = 1e-13;
  for (int32_t s = 0; s < f->nsuper; ++s) {
    const int32_t ld = f->sn_rows[s], nc = f->sn_cols[s];
    const int32_t *pt = f->pivtype[s], *idx = f->sn_index[s];
    const double *blk = f->sn_block[s];
    if (pt == nullptr) continue;
    for (int32_t j = 0; j < nc;) {
      const double *cj = blk + int64_t(j) * ld;
      ticks += uint64_t(ld - j);
      if (pt[j] == 1) {
        const double d = cj[j];
        if (std::sqrt(std::fabs(d)) > eps) {
          if (d < 0.0) ++*nneg1;
          add(idx[j]);
          for (int32_t r = j + 1; r < ld; ++r)
            if (std::fabs(cj[r]) > eps) add(idx[r]);
        }
        j += 1;
      } else if (pt[j] == 2 && j + 1 < nc) {
        const double *cj1 = cj + ld;
        const double a = cj[j], b = cj[j + 1], c = cj1[j + 1], det = a * c - b * b;
        double l1, l2, e1x, e1y, e2x, e2y;
        nb_eigen2x2(&l1, &l2, &e1x, &e1y, &e2x, &e2y, a, b, c);
        ++*n2x2;
        const bool s1 = std::sqrt(std::fabs(l1)) > eps, s2 = std::sqrt(std::fabs(l2)) > eps;
        if (det != 0.0) {
          // An index of the pair counts if a significant eigenvalue has a significant eigenvector
          // component on it. The rows below are tested on L, recovered here as W * D^-1 because
          // the columns are stored unscaled.
          if ((s1 && std::fabs(e1x) > eps) || (s2 && std::fabs(e2x) > eps)) {
            add(idx[j]);
            for (int32_t r = j + 2; r < ld; ++r)
              if (std::fabs((cj[r] * c - cj1[r] * b) / det) > eps) add(idx[r]);
          }
          if ((s1 && std::fabs(e1y) > eps) || (s2 && std::fabs(e2y) > eps)) {
            add(idx[j + 1]);
            for (int32_t r = j + 2; r < ld; ++r)
              if (std::fabs((cj1[r] * a - cj[r] * b) / det) > eps) add(idx[r]);
          }
        } else {
          // D singular: one weighted square per significant eigenvalue, over
          // the block's two columns and the rows below, e'x + e'W'x / lambda
          // (the separable form's rows without D's inverse).
          auto square = [&](double lam, double ea, double eb) {
            if (std::fabs(ea) > eps) add(idx[j]);
            if (std::fabs(eb) > eps) add(idx[j + 1]);
            for (int32_t r = j + 2; r < ld; ++r)
              if (std::fabs((ea * cj[r] + eb * cj1[r]) / lam) > eps) add(idx[r]);
          };
          if (s1) square(l1, e1x, e1y);
          if (s2) square(l2, e2x, e2y);
        }
        j += 2;
      } else {
        j += 1;
      }
    }
  }
  // The totals are also kept in the record; nneg1 covers negative 1x1 pivots and leaves out
  // negative eigenvalues of pairs.
  f->l_nnz = total;
  f->n2x2 = *n2x2;
  f->nneg1 = *nneg1;
  if (clock != nullptr) detclock_charge(clock, ticks);
}

void nb_qfactor_arrays(ZLVLP *lp, const int32_t **map, const int32_t **counts) {
  // Both results are borrowed pointers, and the counts die with the factor at the next
  // nb_qfactor_build. counts is indexed by position in qlist, so a column is first looked up in
  // map, where a negative value means it has no count.
  const QpBlock *qp = lp != nullptr ? lp->qpdata : nullptr;
  *map = qp != nullptr && qp->q != nullptr ? qp->q->qpos : nullptr;
  *counts = qp != nullptr && qp->ldl != nullptr ? qp->ldl->rowcount : nullptr;
}
