// Scaling of a problem's model data: the decision whether to scale, the
// equilibration and geometric forms, the bound safeguard and power-of-two
// rounding of the factors, and applying or removing them.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds of magnitude 1e20 or more mean "no bound". The scaling loops leave them unmultiplied, so
// that a factor below 1 cannot turn an infinite bound into a finite one.
constexpr double kInf = 1e20;
// Entries at or below this magnitude have no say in the factors, though load_scale_matrix still
// divides them.
constexpr double kTiny = 1e-10;
// The pass loop goes on while the largest column ratio falls by more than
// 10% or rises at all; ratios that keep alternating between rises and falls
// never stop it, so a pass cap ends such a loop. A model whose loop stops
// by itself within the cap gets exactly the same factors.
constexpr int kMaxGeometricPasses = 10000;

// Clears the active pointers along with the arrays because they alias rowscale and colscale. It
// does not touch the model's values, so applied factors must be unscaled first or the way back is
// lost.
void free_factors(ZLVENV *env, LpData *d) {
  d->act_rowscale = d->act_colscale = nullptr;
  zlvsys_free(env->allocator, &d->rowscale);
  zlvsys_free(env->allocator, &d->colscale);
}

// Sizes the factors by capacity, not by current counts. The old pointers are overwritten, so
// earlier factors must have been discarded before the call. If either allocation fails, both
// arrays go and the mode returns to -1.
int alloc_factors(ZLVENV *env, LpData *d) {
  d->rowscale = load_alloc<double>(env->allocator, d->rowcap);
  d->colscale = load_alloc<double>(env->allocator, d->colcap);
  if (d->rowscale == nullptr || d->colscale == nullptr) {
    free_factors(env, d);
    d->scale_mode = -1;
    return 1001;
  }
  return 0;
}

// Scaling is needed unless every magnitude lies in [0.1, 10] and the
// largest is at most ten times the smallest. The seed is the magnitude where
// the first column's reading stopped: its first entry above 1e-13, or its
// last entry when it has none above (a tiny non-zero there still seeds).
bool needs_scaling(const LpData *d) {
  double big = 0, small = 0;
  bool seeded = false;
  int32_t j = 0;
  for (; j < d->cols && !seeded; ++j) {
    int64_t k = d->matbeg[j];
    double v = 0;
    for (; k < d->matend[j]; ++k) {
      v = std::fabs(d->matval[k]);
      if (v > 1e-13) break;
    }
    if (v != 0.0) {
      big = small = v;
      seeded = true;
      // Goes on behind the seed entry. After a tiny seed k already stands at the column's end, so
      // this loop does nothing.
      for (++k; k < d->matend[j]; ++k) {
        const double w = std::fabs(d->matval[k]);
        if (w > 1e-13) {
          if (w > big) big = w;
          if (w < small) small = w;
        }
      }
    }
  }
  // Without a seed small is still 0, which would pass the small < 0.1 test below and ask to scale
  // a matrix with no non-zero entry.
  if (!seeded) return false;
  for (; j < d->cols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const double w = std::fabs(d->matval[k]);
      if (w > 1e-13) {
        if (w > big) big = w;
        if (w < small) small = w;
      }
    }
  // The ratio test catches what the range tests let through: 0.5 and 6 both lie in [0.1, 10], but
  // their ratio of 12 asks for scaling, while 0.5 and 4 give 8 and do not.
  return big > 10 || small < 0.1 || big / small > 10;
}

// Takes each row's largest magnitude as its factor, then each column's largest row-scaled
// magnitude. With one row holding 4 and 8, the row factor is 8 and the column factors are 0.5 and
// 1, so both entries become 1.
int equilibrate(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  // Must come first: the factors have to be computed from unscaled values, and alloc_factors would
  // otherwise overwrite pointers to live arrays.
  load_discard_scaling(env, lp);
  if (alloc_factors(env, d) != 0) return 1001;
  double *r = d->rowscale;
  double *c = d->colscale;
  for (int32_t i = 0; i < d->rowcap; ++i) r[i] = 0.0;
  for (int32_t j = 0; j < d->wcols; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const double v = std::fabs(d->matval[k]);
      if (v > r[d->matind[k]]) r[d->matind[k]] = v;
    }
  // Rows that are empty or hold nothing of at least 1e-10, and the spare slots up to rowcap, get
  // the neutral factor 1; a zero here would be divided by below.
  for (int32_t i = 0; i < d->rowcap; ++i)
    if (r[i] < kTiny) r[i] = 1.0;
  for (int32_t j = 0; j < d->wcols; ++j) {
    double best = 0.0;
    bool any = false;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const double v = std::fabs(d->matval[k]);
      if (v > kTiny) {
        const double q = v / r[d->matind[k]];
        if (!any || q > best) best = q;
        any = true;
      }
    }
    c[j] = any ? best : 1.0;
  }
  for (int32_t j = d->wcols; j < d->colcap; ++j) c[j] = 1.0;
  // In scale_mode, 0 stands for equilibration, 1 for the geometric form, -1 for no scaling chosen,
  // and -2 for a model found not to need it.
  d->scale_mode = 0;
  return 0;
}

// Alternates row and column passes, each setting a factor to the square root of largest times
// smallest magnitude, until the worst column ratio settles. A column holding 1 and 100 gets the
// factor 10, which turns its entries into 0.1 and 10, evenly spread around 1.
int geometric(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  load_discard_scaling(env, lp);
  Allocator *a = env->allocator;
  if (alloc_factors(env, d) != 0) return 1001;
  double *rmax = load_alloc<double>(a, d->rows);
  double *rmin = load_alloc<double>(a, d->rows);
  // A half-prepared state must not remain: the factors just allocated are released as well and the
  // mode says unscaled.
  if (rmax == nullptr || rmin == nullptr) {
    zlvsys_free(a, &rmax);
    zlvsys_free(a, &rmin);
    free_factors(env, d);
    d->scale_mode = -1;
    return 1001;
  }
  double *r = d->rowscale;
  double *c = d->colscale;
  for (int32_t i = 0; i < d->rowcap; ++i) r[i] = 1.0;
  for (int32_t j = 0; j < d->colcap; ++j) c[j] = 1.0;

  // Survey of the working columns.
  double overall_small = 0, overall_big = 0, K = 0;
  // The survey collects the extremes over the whole matrix and, in K, the largest ratio within a
  // single column. With no entry above kTiny, K stays 0 and both the first column pass and the
  // loop are skipped.
  bool seen = false;
  for (int32_t j = 0; j < d->wcols; ++j) {
    double Q = 0, R = 0;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const double v = std::fabs(d->matval[k]);
      if (v > kTiny) {
        if (Q == 0 || v > Q) Q = v;
        if (R == 0 || v < R) R = v;
      }
    }
    if (Q != 0) {
      if (!seen || R < overall_small) overall_small = R;
      if (!seen || Q > overall_big) overall_big = Q;
      if (!seen || Q / R > K) K = Q / R;
      seen = true;
    }
  }
  // Column pass that scales columns of very different magnitude first.
  auto column_pass = [&](bool use_rows, double *ratio) {
    double Qmax = 1.0;
    for (int32_t j = 0; j < d->wcols; ++j) {
      double big = 0, small = 0;
      bool any = false;
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
        const double v = std::fabs(d->matval[k]);
        if (v > kTiny) {
          const double q = use_rows ? v / r[d->matind[k]] : v;
          if (!any || q > big) big = q;
          if (!any || q < small) small = q;
          any = true;
        }
      }
      c[j] = any ? std::sqrt(big * small) : 1.0;
      if (any && big / small > Qmax) Qmax = big / small;
    }
    if (ratio != nullptr) *ratio = Qmax;
  };
  // Applies when columns differ widely from each other but are even within themselves. Columns
  // holding 1 and 10, and 1e6 and 1e7, give an overall ratio of 1e7 but K = 10; without this pass
  // the large column would dominate the first row factors.
  if (seen && overall_big / overall_small > 100000 && K < 1000) {
    double q = 0;
    column_pass(false, &q);
    if (q > K) K = q;
  }
  // The limit is 10/9. A column ratio cannot fall below 1, so from a K at or below 10/9 no pass
  // could gain more than the 10% the loop asks for.
  for (int pass = 0; K > 1.1111111111111112 && pass < kMaxGeometricPasses; ++pass) {
    for (int32_t i = 0; i < d->rows; ++i) {
      rmax[i] = 0.0;
      rmin[i] = 0.0;
    }
    for (int32_t j = 0; j < d->wcols; ++j) {
      // The test is written so that a NaN factor is passed over as well as a zero one.
      if (!(c[j] > 0)) continue;
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
        const double v = std::fabs(d->matval[k]);
        if (v > kTiny) {
          const int32_t i = d->matind[k];
          const double q = v / c[j];
          if (rmax[i] == 0.0 || q > rmax[i]) rmax[i] = q;
          if (rmin[i] == 0.0 || q < rmin[i]) rmin[i] = q;
        }
      }
    }
    for (int32_t i = 0; i < d->rows; ++i)
      r[i] = rmax[i] != 0.0 ? std::sqrt(rmax[i] * rmin[i]) : 1.0;
    double Q = 1.0;
    column_pass(true, &Q);
    // With K = 100, a pass that reaches 85 goes on and one that reaches 95 stops. The row factors
    // of the stopping pass are kept.
    if (Q < 0.9 * K || Q > 1.0000000001 * K)
      K = Q;
    else
      break;
  }
  // Final column pass: the largest scaled magnitude of each column.
  for (int32_t j = 0; j < d->wcols; ++j) {
    double best = 0;
    bool any = false;
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const double v = std::fabs(d->matval[k]);
      if (v > kTiny) {
        const double q = v / r[d->matind[k]];
        if (!any || q > best) best = q;
        any = true;
      }
    }
    // Replaces the geometric column factor, which served only the row passes. The largest entry of
    // each column is thus brought to 1, before the safeguard and rounding shift it.
    c[j] = any ? best : 1.0;
  }
  for (int32_t j = d->wcols; j < d->colcap; ++j) c[j] = 1.0;
  zlvsys_free(a, &rmax);
  zlvsys_free(a, &rmin);
  d->scale_mode = 1;
  return 0;
}

// Adjusts the column factors to the bounds they will multiply. It has to run before round_factors,
// since its results are not powers of two.
void bound_safeguard(ZLVENV *env, LpData *d) {
  double e = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &e);
  for (int32_t j = 0; j < d->cols; ++j)
    d->colscale[j] = load_scale_safeguard(d->colscale[j], d->lb[j], d->ub[j], e);
}

}  // namespace

// Returns s, changed where needed so that scaled finite bounds stay below 1e20 and the gap between
// them neither vanishes nor outgrows the tolerance e. With ub = 1e6 and s = 1e15 the product would
// be 1e21, so s becomes 1e13 and the scaled bound 1e19.
double load_scale_safeguard(double s, double lb, double ub, double e) {
  if (s >= 1e20) s = 1e19;
  if (std::fabs(lb) < 1e20 && std::fabs(lb) * s >= 1e20) s = 1e19 / std::fabs(lb);
  if (std::fabs(ub) < 1e20 && s * std::fabs(ub) >= 1e20) s = 1e19 / std::fabs(ub);
  const double d = ub - lb;
  // Keeps distinct bounds apart: d = 0.01 with s = 1e-9 would leave a gap of 1e-11, so s is raised
  // to 2.1e-8.
  if (d >= 1e-10 && s * d < 2e-10) s = 2.1000000000000002e-10 / d;
  // A gap within the tolerance must stay within it: e = 1e-6, d = 1e-7 and s = 100 would give
  // 1e-5, so s drops to about 4.76. A fixed column has d = 0, fails the second test and never
  // reaches the division.
  if (e >= d && s * d > e) s = e / (2.1 * d);
  return s;
}

// Returns a power of two p with v / p between 0.75 and 1.5: 100 gives 128 and 0.3 gives 0.25.
// Multiplying or dividing by such a factor changes only the exponent, so unscaling restores a
// value exactly unless it underflowed or overflowed.
double load_round_pow2(double v) {
  // The clamp also makes the loops end: zero would stay zero under multiplication and infinity
  // would stay infinite under division.
  if (v < 1e-75) v = 1e-75;
  if (v > 1e75) v = 1e75;
  double p = 1.0;
  if (v > 1.5) {
    // The large strides only save steps. Their limits are 0.75 times the stride (384 for 512, 24
    // for 32), so a stride never carries v below 0.75.
    while (v > 384) {
      v /= 512;
      p *= 512;
    }
    while (v > 24) {
      v /= 32;
      p *= 32;
    }
    while (v > 1.5) {
      v /= 2;
      p *= 2;
    }
  } else if (v < 0.75) {
    // Mirrors the upper branch with limits of 1.5 over the stride, so a stride never carries v
    // above 1.5.
    while (v < 0.0029296875) {
      v *= 512;
      p /= 512;
    }
    while (v < 0.046875) {
      v *= 32;
      p /= 32;
    }
    while (v < 0.75) {
      v *= 2;
      p /= 2;
    }
  }
  return p;
}

namespace {

// Rounds the factors in use and records the smallest rounded one of each kind, or 0 when there are
// none. Slots beyond rows and wcols already hold 1.
void round_factors(LpData *d) {
  double small = 0;
  for (int32_t i = 0; i < d->rows; ++i) {
    d->rowscale[i] = load_round_pow2(d->rowscale[i]);
    if (i == 0 || d->rowscale[i] < small) small = d->rowscale[i];
  }
  d->min_rowscale = small;
  small = 0;
  for (int32_t j = 0; j < d->wcols; ++j) {
    d->colscale[j] = load_round_pow2(d->colscale[j]);
    if (j == 0 || d->colscale[j] < small) small = d->colscale[j];
  }
  d->min_colscale = small;
}

// Scales the model with the factors it holds, and does nothing if they are missing or already
// applied, which keeps the data from being scaled twice.
void apply(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (!ouris_is_problem(lp) || ouris_is_scaled(lp) || d->rowscale == nullptr ||
      d->colscale == nullptr)
    return;
  freezer_invalidate(env, lp, 53);
  // Must be set before the calls below, because load_scale_matrix and load_scale_vectors read the
  // active pointers and return early when they are null.
  d->act_rowscale = d->rowscale;
  d->act_colscale = d->colscale;
  DetClock *clock = detmt_env_clock(env);
  load_scale_matrix(lp, clock);
  load_scale_vectors(lp, clock);
  load_link_kkt_offset_apply(lp);
}

// Reverses apply but keeps the factors, so they can be applied again. The active pointers are
// cleared last because the unscale calls divide and multiply through them.
void unscale_now(ZLVENV *env, ZLVLP *lp) {
  freezer_invalidate(env, lp, 53);
  DetClock *clock = detmt_env_clock(env);
  load_unscale_matrix(lp, clock);
  load_unscale_vectors(lp, clock);
  load_link_kkt_offset_unapply(lp);
  lp->lpdata->act_rowscale = lp->lpdata->act_colscale = nullptr;
}

}  // namespace

// Brings the model to the wanted scaling: -1 removes it, 0 asks for equilibration, other modes for
// the geometric form.
void load_scale(ZLVENV *env, ZLVLP *lp, int32_t mode) {
  if (!ouris_is_problem(lp)) return;
  LpData *d = lp->lpdata;
  if (d->rows == 0 || d->cols == 0) {
    load_discard_scaling(env, lp);
    return;
  }
  // Same mode as before: existing factors are put back on without being recomputed, which is how
  // scaling returns after load_prepare_for_change.
  if (d->scale_mode == mode) {
    if (d->rowscale != nullptr && d->colscale != nullptr && !ouris_is_scaled(lp)) apply(env, lp);
    return;
  }
  // The verdict "not needed" stands for later requests in any mode until load_discard_scaling
  // resets it to -1.
  if (d->scale_mode == -2) return;
  load_discard_scaling(env, lp);
  if (mode == -1) return;
  if (d->matend == nullptr) return;
  if (!needs_scaling(d)) {
    d->scale_mode = -2;
    return;
  }
  int r = 0;
  if (lp->objscale != nullptr) {
    // A KKT problem takes the factors of its own rule.
    r = load_link_kkt_scale(env, lp);
    if (r == 0) d->scale_mode = mode;
  } else {
    r = mode == 0 ? equilibrate(env, lp) : geometric(env, lp);
    if (r == 0) {
      bound_safeguard(env, d);
      round_factors(d);
    }
  }
  // Running out of memory only costs the scaling: the caller gets a warning on the channel, not an
  // error code.
  if (r == 0) {
    apply(env, lp);
  } else if (r == 1001) {
    message_printf(env, env_warning_channel(env), "Not enough memory to scale.\n");
  }
}

// Brings the values back to the user's scale but leaves factors and mode in place.
void load_prepare_for_change(ZLVENV *env, ZLVLP *lp) {
  if (ouris_is_scaled(lp)) unscale_now(env, lp);
}

// Unscales before freeing, since the factors are needed to restore the values. It also clears a -2
// verdict, so the next load_scale examines the matrix anew.
void load_discard_scaling(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  if (ouris_is_scaled(lp)) unscale_now(env, lp);
  free_factors(env, lp->lpdata);
  lp->lpdata->scale_mode = -1;
}

// If the cache sync fails, its code is returned and the scaling is left as it was.
int load_unscale(ZLVENV *env, ZLVLP *lp) {
  int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  load_discard_scaling(env, lp);
  return 0;
}

int load_has_scale_factors(const ZLVLP *lp) {
  return ouris_is_problem(lp) && lp->lpdata->rowscale != nullptr &&
                 lp->lpdata->colscale != nullptr
             ? 1
             : 0;
}

// Moves the factors out of the problem into keep, leaving the model unscaled in mode -1. The early
// returns leave held at 0, which makes a later putback do nothing.
int load_scale_setaside(ZLVENV *env, ZLVLP *lp, LoadScaleKeep *keep) {
  *keep = LoadScaleKeep{};
  if (!load_has_scale_factors(lp)) return 0;
  const int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  LpData *d = lp->lpdata;
  // Has to be read before unscale_now, which ends the state it records.
  keep->applied = ouris_is_scaled(lp);
  if (keep->applied) unscale_now(env, lp);
  keep->rowscale = d->rowscale;
  keep->colscale = d->colscale;
  keep->mode = d->scale_mode;
  keep->rowcap = d->rowcap;
  keep->colcap = d->colcap;
  keep->rows = d->rows;
  keep->cols = d->cols;
  keep->held = 1;
  // Ownership now lies with keep; clearing these stops a later discard from freeing the arrays.
  d->rowscale = d->colscale = nullptr;
  d->scale_mode = -1;
  return 0;
}

// Returns set-aside factors to the problem, or frees them if the model's shape has changed
// meanwhile. In either case keep ends up empty.
void load_scale_putback(ZLVENV *env, ZLVLP *lp, LoadScaleKeep *keep) {
  if (keep->held == 0) return;
  if (ouris_is_problem(lp)) {
    LpData *d = lp->lpdata;
    load_discard_scaling(env, lp);
    // The arrays were sized by the old capacities and filled for the old counts, so all four must
    // match.
    if (d->rows == keep->rows && d->cols == keep->cols && d->rowcap == keep->rowcap && d->colcap == keep->colcap) {
      d->rowscale = keep->rowscale;
      d->colscale = keep->colscale;
      d->scale_mode = keep->mode;
      // Keeps the frees below from releasing arrays the problem owns again.
      keep->rowscale = keep->colscale = nullptr;
      if (keep->applied) apply(env, lp);
    }
  }
  zlvsys_free(env->allocator, &keep->rowscale);
  zlvsys_free(env->allocator, &keep->colscale);
  *keep = LoadScaleKeep{};
}

// Substitutes x * c for x and divides each row by r. An entry 6 with r = 2 and c = 3 becomes 1; x
// = 5 becomes 15, and the row value 30 becomes 15, so the row still holds.
void load_scale_matrix(ZLVLP *lp, DetClock *clock) {
  if (!ouris_is_problem(lp)) return;
  LpData *d = lp->lpdata;
  const double *r = d->act_rowscale;
  const double *c = d->act_colscale;
  if (r == nullptr || c == nullptr) return;
  uint64_t work = 0;
  // Under a hidden disable layout each column's hidden entries follow its
  // visible ones, so the visible part keeps its length (entries that
  // underflow stay as zeros) and the hidden part is scaled on its own.
  const int64_t *hidden_ends = load_link_disable_hidden_ends(lp);
  const bool keep_zeros = hidden_ends != nullptr;
  load_link_disable_scale_hidden(lp, clock);
  for (int32_t j = 0; j < d->wcols; ++j) {
    const int64_t beg = d->matbeg[j];
    const int64_t end = d->matend != nullptr ? d->matend[j] : beg + d->matcnt[j];
    int64_t out = beg;
    for (int64_t k = beg; k < end; ++k) {
      const double v = d->matval[k] / (r[d->matind[k]] * c[j]);
      // Zero results are dropped and the column is closed up in place; out never passes k, so no
      // unread entry is overwritten. Unscaling does not bring dropped entries back.
      if (v == 0.0 && !keep_zeros) continue;
      d->matind[out] = d->matind[k];
      d->matval[out++] = v;
    }
    d->matcnt[j] = static_cast<int32_t>(out - beg);
    if (d->matend != nullptr) d->matend[j] = out;
    work += static_cast<uint64_t>(end - beg);
  }
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->rhs[i] != 0.0) d->rhs[i] /= r[i];
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (d->obj[j] != 0.0) d->obj[j] /= c[j];
    if (d->lb[j] > -kInf) d->lb[j] *= c[j];
    if (d->ub[j] < kInf) d->ub[j] *= c[j];
  }
  if (d->lb2 != nullptr && d->ub2 != nullptr)
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (d->lb2[j] > -kInf) d->lb2[j] *= c[j];
      if (d->ub2[j] < kInf) d->ub2[j] *= c[j];
    }
  // The objective offset keeps its value: no objective factor is held
  // (the problem's objective-scale slot carries a KKT problem's layout).
  // The quadratic objective is scaled with the column factors.
  if (lp->qpdata != nullptr) load_link_qp_scale_apply(lp, c, clock);
  if (clock != nullptr) detclock_charge(clock, work + 2 * static_cast<uint64_t>(d->wcols) + d->rows);
}

// Inverse of load_scale_matrix with the same active factors, which must still be set. Column
// lengths stay as they are.
void load_unscale_matrix(ZLVLP *lp, DetClock *clock) {
  if (!ouris_is_problem(lp)) return;
  LpData *d = lp->lpdata;
  const double *r = d->act_rowscale;
  const double *c = d->act_colscale;
  if (r == nullptr || c == nullptr) return;
  uint64_t work = 0;
  load_link_disable_unscale_hidden(lp, clock);
  for (int32_t j = 0; j < d->wcols; ++j) {
    const int64_t beg = d->matbeg[j];
    const int64_t end = d->matend != nullptr ? d->matend[j] : beg + d->matcnt[j];
    for (int64_t k = beg; k < end; ++k) d->matval[k] *= r[d->matind[k]] * c[j];
    work += static_cast<uint64_t>(end - beg);
  }
  for (int32_t i = 0; i < d->rows; ++i)
    if (d->rhs[i] != 0.0) d->rhs[i] *= r[i];
  for (int32_t j = 0; j < d->wcols; ++j) {
    if (d->obj[j] != 0.0) d->obj[j] *= c[j];
    if (d->lb[j] > -kInf) d->lb[j] /= c[j];
    if (d->ub[j] < kInf) d->ub[j] /= c[j];
  }
  if (d->lb2 != nullptr && d->ub2 != nullptr)
    for (int32_t j = 0; j < d->wcols; ++j) {
      if (d->lb2[j] > -kInf) d->lb2[j] /= c[j];
      if (d->ub2[j] < kInf) d->ub2[j] /= c[j];
    }
  if (lp->qpdata != nullptr) load_link_qp_scale_unapply(lp, c, clock);
  if (clock != nullptr) detclock_charge(clock, work + 2 * static_cast<uint64_t>(d->wcols) + d->rows);
}

// Takes the stored solution back to the user's scale: x and pi are divided by their factors,
// rowval and dj multiplied.
void load_unscale_vectors(ZLVLP *lp, DetClock *clock) {
  if (!ouris_is_problem(lp)) return;
  // Stands before the basis test because it must run even when the problem has no basis record.
  load_link_barrier_best_unscale(lp, clock);
  if (lp->basis == nullptr) return;
  const LpData *d = lp->lpdata;
  const double *r = d->act_rowscale;
  const double *c = d->act_colscale;
  if (r == nullptr || c == nullptr) return;
  BasisRecord *b = lp->basis;
  if (b->x != nullptr && b->rowval != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) b->x[j] /= c[j];
    for (int32_t i = 0; i < d->rows; ++i) b->rowval[i] *= r[i];
  }
  if (b->dj != nullptr && b->pi != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) b->dj[j] *= c[j];
    for (int32_t i = 0; i < d->rows; ++i) b->pi[i] /= r[i];
  }
}

// Inverse of load_unscale_vectors: with c = 4, x = 3 becomes 12. Each pair of arrays is converted
// only when both are present, so primal or dual values may be missing on their own.
void load_scale_vectors(ZLVLP *lp, DetClock *clock) {
  if (!ouris_is_problem(lp)) return;
  load_link_barrier_best_scale(lp, clock);
  if (lp->basis == nullptr) return;
  const LpData *d = lp->lpdata;
  const double *r = d->act_rowscale;
  const double *c = d->act_colscale;
  if (r == nullptr || c == nullptr) return;
  BasisRecord *b = lp->basis;
  if (b->x != nullptr && b->rowval != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) b->x[j] *= c[j];
    for (int32_t i = 0; i < d->rows; ++i) b->rowval[i] /= r[i];
  }
  if (b->dj != nullptr && b->pi != nullptr) {
    for (int32_t j = 0; j < d->cols; ++j) b->dj[j] /= c[j];
    for (int32_t i = 0; i < d->rows; ++i) b->pi[i] *= r[i];
  }
}
