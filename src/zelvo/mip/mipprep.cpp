#include "zelvo/mip/mipprep.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kRowLimitCap = 2100000000;
constexpr int64_t kNzCap = 9223372036800000000LL;

int64_t nz_budget(double v) { return v >= 9.2233720368e18 ? kNzCap : int64_t(std::floor(v)); }

int64_t lp_nonzeros(const LpData *d) {
  int64_t n = 0;
  for (int32_t j = 0; j < d->cols; ++j) n += d->matcnt[j];
  return n;
}

// Global bounds of the columns from the LP data, slack bounds [0, 1e75],
// integer bounds rounded and binaries clipped.
int build_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  const int64_t n = int64_t(d->cols) + d->rows;
  Allocator *a = env->allocator;
  zlvsys_free(a, &st->glb);
  zlvsys_free(a, &st->gub);
  st->glb = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  st->gub = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (st->glb == nullptr || st->gub == nullptr) return 1001;
  const double *scale = d->act_colscale;
  for (int32_t j = 0; j < d->cols; ++j) {
    double l = d->lb[j], u = d->ub[j];
    if (scale != nullptr) {
      if (l > -1e20) l /= scale[j];
      if (u < 1e20) u /= scale[j];
    }
    st->glb[j] = l;
    st->gub[j] = u;
  }
  for (int64_t i = d->cols; i < n; ++i) {
    st->glb[i] = 0;
    st->gub[i] = 1e75;
  }
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  if (d->ctype != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) {
      const char t = d->ctype[j];
      if (t == 'C') continue;
      if (st->glb[j] > -1e20) st->glb[j] = std::ceil(st->glb[j] - tol);
      if (st->gub[j] < 1e20) st->gub[j] = std::floor(st->gub[j] + tol);
      if (t == 'B') {
        if (st->glb[j] < 0) st->glb[j] = 0;
        if (st->gub[j] > 1) st->gub[j] = 1;
      }
    }
  }
  detmt_charge(env, uint64_t(n));
  return 0;
}

int build_ctypes(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  const size_t cols = size_t(d->cols), rows = size_t(d->rows);
  auto *t = static_cast<char *>(zlvsys_malloc(a, cols > 0 ? cols : 1));
  auto *x = static_cast<char *>(zlvsys_malloc(a, cols + rows > 0 ? cols + rows : 1));
  if (t == nullptr || x == nullptr) {
    zlvsys_free(a, &t);
    zlvsys_free(a, &x);
    return 1001;
  }
  if (d->ctype != nullptr)
    std::memcpy(t, d->ctype, cols);
  else
    std::memset(t, 'C', cols);
  std::memcpy(x, t, cols);
  std::memset(x + cols, 'C', rows);
  mipsoln_replace_slot(env, st, MIPSLOT_CTYPE, t);
  mipsoln_replace_slot(env, st, MIPSLOT_CTYPE_EXT, x);
  return 0;
}

}  // namespace

void mipsoln_cutbudgets(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  // Without the propagation data its sizes are those of the LP data it
  // would be built from.
  const double R = st->prop_rows >= 0 ? st->prop_rows : d->rows;
  const double C = st->prop_cols >= 0 ? st->prop_cols : d->cols;
  const double N = double(st->prop_nz >= 0 ? st->prop_nz : lp_nonzeros(d));
  // Quadratic linearisation and Benders sizes belong to components this
  // build lacks; neither can be present.
  MipCutBudgets &b = st->budgets;
  const double f = zlvparams_dbl_or(env, ZLV_PARAM_CUTSFACTOR, -1.0);
  if (f >= 0) {
    const double v = R * f;
    b.row_limit = b.row_capacity = v >= 2.1e9 ? kRowLimitCap : int32_t(std::floor(v));
  } else {
    const double m = zlvparams_int_or(env, 2135, 0) >= 2 ? 6 : 4;
    if (R * m >= 2.1e9) {
      b.row_limit = b.row_capacity = kRowLimitCap;
    } else {
      b.row_limit = int32_t(std::floor(R * m));
      b.row_capacity = C > b.row_limit ? int32_t(C) : b.row_limit;
    }
  }
  const double h = zlvparams_dbl_or(env, 2131, -1.0);
  if (h < 0) {
    b.nz_cap = nz_budget(std::floor(8 * N) + 1000000);
    b.nz_capacity = nz_budget(std::floor(10 * N) + 5000000);
    b.nz_min = nz_budget(std::floor(2 * N) + 100000);
  } else if (h <= 1) {
    b.nz_cap = b.nz_capacity = b.nz_min = 0;
  } else {
    b.nz_cap = b.nz_capacity = nz_budget(N * h);
    b.nz_min = 0;
  }
}

void mipsoln_singletonbounds(ZLVENV *env, ZLVLP *lp, MipSearchState *st, DetClock *clock) {
  const LpData *d = lp->lpdata;
  if (st->glb == nullptr || st->gub == nullptr || d->rows <= 0) return;
  // Rows with exactly one entry, found through the column-wise matrix.
  // Without memory for the counts the pass is skipped: the bounds stay
  // valid, only less tight.
  const size_t rows = size_t(d->rows);
  auto *coef = static_cast<double *>(zlvsys_malloc(env->allocator, rows * 16));
  if (coef == nullptr) return;
  auto *count = reinterpret_cast<int32_t *>(coef + rows);
  int32_t *col = count + rows;
  std::memset(count, 0, rows * sizeof(int32_t));
  uint64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      if (i < 0 || i >= d->rows) continue;
      ++count[size_t(i)];
      col[size_t(i)] = j;
      coef[size_t(i)] = d->matval[k];
      ++work;
    }
  }
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  if (types == nullptr) types = d->ctype;
  for (int32_t i = 0; i < d->rows; ++i) {
    if (count[size_t(i)] != 1) continue;
    const double a = coef[size_t(i)];
    if (std::fabs(a) <= 1e-10) continue;
    const int32_t j = col[size_t(i)];
    const char s = d->sense[i];
    const double v = d->rhs[i] / a;
    const bool integer = types != nullptr && types[j] != 'C';
    if ((a > 0 && s != 'G') || (a < 0 && s != 'L')) {
      const double u = integer ? std::floor(v + 1e-6) : v;
      if (u < st->gub[j]) st->gub[j] = u;
    }
    if ((a > 0 && s != 'L') || (a < 0 && s != 'G')) {
      const double l = integer ? std::ceil(v - 1e-6) : v;
      if (l > st->glb[j]) st->glb[j] = l;
    }
  }
  zlvsys_free(env->allocator, &coef);
  if (clock != nullptr) detclock_charge(clock, work + uint64_t(d->rows));
}

void mipsoln_countintvars(ZLVENV *, ZLVLP *lp, MipSearchState *st) {
  const LpData *d = lp->lpdata;
  int32_t nb = 0, ni = 0;
  if (d->ctype != nullptr)
    for (int32_t j = 0; j < d->cols; ++j) {
      nb += d->ctype[j] == 'B';
      ni += d->ctype[j] == 'I';
    }
  st->nbin = nb;
  st->nint = ni;
}

int mipsoln_preparesearch(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || st == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  int s = 0;
  // The propagation data, cut pools and lists, conflict records, clique
  // views and variable lattices are built by components this build lacks;
  // those members stay empty.
  if (st->rcfix == nullptr || st->glb == nullptr || st->gub == nullptr) {
    miprcfix_store_free(env, &st->rcfix);
    st->rcfix = miprcfix_store_new(env, d->rows, d->cols, &s);
    if (s == 0) s = build_bounds(env, lp, st);
  }
  if (s == 0) mipsoln_singletonbounds(env, lp, st, detmt_env_clock(env));
  if (s == 0 && st->slots[MIPSLOT_CTYPE].data == nullptr) s = build_ctypes(env, lp, st);
  if (s == 0) {
    mipsoln_cutbudgets(env, lp, st);
    s = mipdbagg_create(env, &st->aggforest, d->rows, d->cols, d->cols);
  }
  if (s != 0) mipsoln_release_all(env, st);
  return s;
}
