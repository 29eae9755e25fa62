// Strong Chvatal-Gomory cuts: variable upper bounds substituted for
// negative coefficients, continuous terms relaxed to their bounds, the
// integer terms scaled by the best of a few candidate factors and rounded
// with k + 1 steps between consecutive integers.
#include "zelvo/mipstruct/mipcgstrongcg.h"

#include <algorithm>
#include <cmath>

#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcgcmir.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kBig = 1e7;  // bounds at or beyond this magnitude are infinite here

bool is_int(char t) { return t == 'B' || t == 'I'; }
bool bounded(double v) { return std::fabs(v) < kBig; }

// The working row: per entry column, coefficient, bound status and
// distance. Columns present are found through marks (-2 - position)
// written into the partner array of columns without a partner.
struct WorkRow {
  int32_t *col, *stat;
  double *coef, *dist;
  int32_t *partner;
  int32_t len;
};

int32_t find_entry(const WorkRow &w, int32_t j) {
  if (w.partner != nullptr) {
    if (w.partner[j] <= -2) return -2 - w.partner[j];
    if (w.partner[j] == -1) return -1;
  }
  for (int32_t k = 0; k < w.len; ++k)
    if (w.col[k] == j) return k;
  return -1;
}

// Appends (j, a, s) with distance d, or adds a to the entry of j.
void mipcgstrongcg_add_entry(WorkRow &w, int32_t j, double a, int32_t s, double d) {
  const int32_t k = find_entry(w, j);
  if (k >= 0) {
    w.coef[k] += a;
    if (s == -2) {
      w.stat[k] = -2;
      w.dist[k] = d;
    }
    return;
  }
  w.col[w.len] = j;
  w.coef[w.len] = a;
  w.stat[w.len] = s;
  w.dist[w.len] = d;
  if (w.partner != nullptr && w.partner[j] == -1) w.partner[j] = -2 - w.len;
  ++w.len;
}

}  // namespace

double mipcgstrongcg_round(double t, double f0, int32_t k) {
  const double fl = std::floor(t + 1e-10);
  const double ft = t - fl;
  double p = 0.0;
  if (ft > f0 + 1e-10) p = std::ceil(k * (ft - f0) / (1.0 - f0) - 1e-6);
  return fl + p / (k + 1);
}

int mipcgstrongcg_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, CutRow *out,
                           double *violation, double w, double tolA, double tolB, DetClock *clock) {
  if (violation != nullptr) *violation = 0.0;
  if (ctx == nullptr || base == nullptr || out == nullptr || x == nullptr) return 1004;
  mipcck_cutrow_clear(out);
  const int st = mipcck_context_ensure(env, ctx, 0, 0, 8);
  if (st != 0) return st;
  const int32_t n = ctx->ncols;
  const double *lb = ctx->lb, *ub = ctx->ub;
  const char *tp = ctx->ctype;
  int32_t *col = ctx->iw1, *stat = ctx->iw5, *icand = ctx->iw6;
  double *coef = ctx->dw1, *dist = ctx->dw2, *dcand = ctx->dw3;
  int32_t *partner = ctx->vub_partner;
  uint64_t work = uint64_t(base->len);
  auto done = [&](int s) {
    if (clock != nullptr) detclock_charge(clock, work);
    return s;
  };

  // Working row; variable upper bounds substituted for negative
  // coefficients.
  WorkRow wr{col, stat, coef, dist, partner, 0};
  for (int32_t k = 0; k < base->len; ++k) {
    const int32_t j = base->idx[k];
    const double a = base->val[k];
    const int32_t y = partner != nullptr && j < n ? partner[j] : -1;
    if (y >= 0 && y < n && y != j && a < 0 && tp[j] != 'B' && lb[j] < 1e-10 && ub[j] < kBig) {
      mipcgstrongcg_add_entry(wr, y, ub[j] * a, 1, x[y]);
      mipcgstrongcg_add_entry(wr, j, -a, -2, ub[j] * x[y] - x[j]);
    } else {
      mipcgstrongcg_add_entry(wr, j, a, 1, x[j]);
    }
  }
  int32_t len = wr.len;
  if (partner != nullptr)
    for (int32_t k = 0; k < len; ++k)
      if (partner[col[k]] <= -2) partner[col[k]] = -1;
  {
    int32_t wpos = 0;
    for (int32_t k = 0; k < len; ++k) {
      if (std::fabs(coef[k]) <= 1e-10) continue;
      col[wpos] = col[k];
      coef[wpos] = coef[k];
      stat[wpos] = stat[k];
      dist[wpos] = dist[k];
      ++wpos;
    }
    len = wpos;
  }

  // Bound substitution.
  double beta = base->rhs;
  for (int32_t k = 0; k < len; ++k) {
    if (stat[k] == -2) continue;
    const int32_t j = col[k];
    const double a = coef[k];
    bool upper;
    if (!is_int(tp[j])) {
      if ((a > 0 && !bounded(lb[j])) || (a < 0 && !bounded(ub[j]))) return done(0);
      upper = a < 0;
    } else if (!bounded(lb[j])) {
      if (!bounded(ub[j])) return done(0);
      upper = true;
    } else {
      upper = bounded(ub[j]) && !(dist[k] < lb[j] * (1.0 - w) + ub[j] * w);
    }
    if (upper) {
      beta -= a * ub[j];
      coef[k] = -a;
      stat[k] = -1;
      dist[k] = ub[j] - dist[k];
    } else {
      beta -= a * lb[j];
      dist[k] -= lb[j];
    }
  }

  // An entry rounds as integer when its variable takes whole values at
  // every feasible point. The slack t = ub_j y - x_j of a variable upper
  // bound does so only when x_j and y are integer and ub_j is a whole
  // number; a fractional ub_j leaves t fractional, and rounding it would
  // cut off feasible points, so such an entry is relaxed like a continuous
  // one (its coefficient is positive after the substitution).
  auto integral = [&](int32_t k) {
    const int32_t j = col[k];
    if (!is_int(tp[j])) return false;
    return stat[k] != -2 || (is_int(tp[partner[j]]) && ub[j] == std::floor(ub[j]));
  };

  // Integer candidates.
  int32_t ni = 0;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = col[k];
    if (integral(k) && lb[j] + 1e-5 < dist[k] && dist[k] < ub[j] - 1e-5) icand[ni++] = k;
  }
  if (ni == 0) return done(0);

  // Scaling candidates, thinned to 25 taken evenly.
  for (int32_t i = 0; i < ni; ++i) dcand[i] = std::fabs(coef[icand[i]]);
  std::sort(dcand, dcand + ni);
  int32_t nd = 0;
  for (int32_t i = 0; i < ni; ++i)
    if (i == 0 || dcand[i] > dcand[i - 1] + 0.01) dcand[nd++] = dcand[i];
  if (nd > 25) {
    const int32_t K = nd;
    int32_t m = 0;
    for (int32_t i = 0; double(i) * K / 25.0 < K - 0.5; ++i) {
      const int32_t p = int32_t(std::floor(double(i) * K / 25.0 + 0.5));
      dcand[m++] = dcand[p];
    }
    nd = m;
  }
  work += uint64_t(len) * 2 + uint64_t(ni) * 4;

  // Search.
  double best = std::max(1e-10, std::fabs(tolB) - 1e-10), delta_best = -1.0;
  for (int q = 1; q <= 8; q *= 2) {
    for (int32_t c = 0; c < nd; ++c) {
      const double delta = q * dcand[c];
      const double bt = beta / delta;
      const double f0 = bt - std::floor(bt);
      if (!(f0 >= tolA && 1.0 - f0 >= tolA)) continue;
      const int32_t kk = int32_t(std::ceil(1.0 / f0 - 1e-6)) - 1;
      double sum = 0.0, big = 0.0;
      for (int32_t i = 0; i < ni; ++i) {
        const int32_t k = icand[i];
        const double F = mipcgstrongcg_round(coef[k] / delta, f0, kk);
        sum += F * dist[k];
        if (std::fabs(F) > 1e-10) big = std::max(big, std::fabs(F));
      }
      work += uint64_t(ni);
      const double score = (sum - std::floor(bt)) / std::max(1e-10, big);
      if (score > best) {
        best = score;
        delta_best = delta;
      }
    }
  }
  if (delta_best < 0) return done(0);

  // Rounding.
  const double delta = delta_best;
  const double bt = beta / delta;
  double r = std::floor(bt);
  const double f0 = bt - r;
  const int32_t kk = int32_t(std::ceil(1.0 / f0 - 1e-6)) - 1;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = col[k];
    if (!integral(k)) continue;
    const double F = mipcgstrongcg_round(coef[k] / delta, f0, kk);
    if (std::fabs(F) <= 1e-10) continue;
    if (stat[k] == 1) {
      mipcck_cutrow_add_coef(out, j, F);
      r += F * lb[j];
    } else if (stat[k] == -1) {
      mipcck_cutrow_add_coef(out, j, -F);
      r -= F * ub[j];
    } else {
      mipcck_cutrow_add_coef(out, partner[j], F * ub[j]);
      mipcck_cutrow_add_coef(out, j, -F);
    }
  }
  mipcck_cutrow_add_rhs(out, r);
  work += uint64_t(len);

  // Finishing.
  const double v = mipcgcmir_finish(ctx, base, x, base->level == 0 ? 1e8 : 1e4, tolB, out);
  if (violation != nullptr) *violation = v;
  return done(0);
}
