// Gomory mixed-integer cut of a base row, rounded in lattice space with
// variable-upper-bound slacks substituted where they are tight.
#include "zelvo/mipstruct/mipcggomory.h"

#include <algorithm>
#include <cmath>

#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kBig = 1e7;  // bounds at or beyond this magnitude are infinite here

bool finite_lo(double v) { return v > -kBig; }
bool finite_hi(double v) { return v < kBig; }
bool is_integer_type(char t) { return t == 'B' || t == 'I'; }

}  // namespace

int mipcggomory_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, const int32_t *aux1,
                         const int32_t *aux2, double tolA, double tolB, CutRow *out, double *violation,
                         DetClock *clock) {
  if (violation != nullptr) *violation = 0.0;
  if (out == nullptr || base == nullptr || ctx == nullptr) return 1004;
  mipcck_cutrow_clear(out);
  int st = mipcck_context_ensure(env, ctx, 0, 0, 8);
  if (st != 0) return st;
  const int32_t len0 = base->len;
  if (len0 == 0) return 0;
  double *lbp = ctx->dw1, *ubp = ctx->dw2, *coef = ctx->dw4;
  char *tp = reinterpret_cast<char *>(ctx->bw1);
  int32_t *wcol = ctx->iw1, *wstat = ctx->iw5;
  const double *lb = ctx->lb, *ub = ctx->ub;
  uint64_t work = 0;

  // Lattice substitution (coefficients by entry into dw4).
  double beta = base->rhs;
  mipvargcd_substitute(ctx->lattice, lb, ub, ctx->ctype, nullptr, len0, base->rhs, base->idx, base->val, lbp, ubp,
                       tp, nullptr, &beta, coef, clock);

  // Working row, with tight variable upper bounds substituted. where[j] is
  // the position of index j in the working row (-1 while absent); only the
  // entries of the base row's columns and their partners are read, so only
  // those are cleared first, keeping the row build linear in its length.
  int32_t wlen = 0;
  double *wval = ctx->dw3;
  int32_t *where = ctx->iw6;
  for (int32_t k = 0; k < len0; ++k) {
    const int32_t j = base->idx[k];
    where[j] = -1;
    const int32_t y = ctx->vub_partner != nullptr && j < ctx->ncols ? ctx->vub_partner[j] : -1;
    if (y >= 0 && y < ctx->n) where[y] = -1;
  }
  auto find = [&](int32_t j) { return where[j]; };
  for (int32_t k = 0; k < len0; ++k) {
    const int32_t j = base->idx[k];
    const double a = coef[k];
    const int32_t y = ctx->vub_partner != nullptr && j < ctx->ncols ? ctx->vub_partner[j] : -1;
    const bool plain_lattice = ctx->lattice == nullptr || j >= ctx->lattice->count ||
                               ctx->lattice->entries[2 * j + 1] == 0.0;
    if (y >= 0 && y < ctx->n && y != j && tp[j] != 'B' && lb[j] < 1e-10 && ub[j] < kBig && lbp[j] < 1e-10 &&
        ubp[j] < kBig && (aux2 == nullptr || aux2[j] != 0) && plain_lattice &&
        (aux1 == nullptr || aux1[y] != 1) && ub[j] * x[y] - x[j] < 1e-6) {
      int32_t ky = find(y);
      if (ky < 0) {
        ky = wlen++;
        where[y] = ky;
        wcol[ky] = y;
        wval[ky] = 0.0;
        wstat[ky] = 1;
        lbp[y] = lb[y];
        ubp[y] = ub[y];
        tp[y] = ctx->ctype[y];
      }
      wval[ky] += ubp[j] * a;
      int32_t kj = find(j);
      if (kj < 0) {
        kj = wlen++;
        where[j] = kj;
        wcol[kj] = j;
        wval[kj] = 0.0;
      }
      wval[kj] += -a;
      wstat[kj] = -2;
    } else {
      int32_t kj = find(j);
      if (kj < 0) {
        kj = wlen++;
        where[j] = kj;
        wcol[kj] = j;
        wval[kj] = 0.0;
        wstat[kj] = 1;
      }
      wval[kj] += a;
    }
  }
  {
    int32_t w = 0;
    for (int32_t k = 0; k < wlen; ++k) {
      if (std::fabs(wval[k]) <= kCckZero) continue;
      wcol[w] = wcol[k];
      wval[w] = wval[k];
      wstat[w] = wstat[k];
      ++w;
    }
    wlen = w;
  }
  work += uint64_t(len0) + uint64_t(wlen);

  // Bound choice.
  for (int32_t k = 0; k < wlen; ++k) {
    if (wstat[k] == -2) continue;
    const int32_t j = wcol[k];
    int use = 0;  // -1 lower, +1 upper
    if (aux2 != nullptr && aux2[j] == 0) {
      use = -1;
    } else if (aux2 != nullptr && aux2[j] != 1) {
      use = 1;
    } else if (!finite_lo(lb[j]) || !finite_lo(lbp[j])) {
      if (!finite_hi(ub[j]) || !finite_hi(ubp[j])) return 0;
      use = 1;
    } else if (!finite_hi(ub[j]) || !finite_hi(ubp[j])) {
      use = -1;
    } else {
      use = x[j] >= ub[j] - 1e-10 ? 1 : -1;
    }
    // A bound that a status forces but that is infinite gives no valid
    // shift: the attempt ends.
    if (use < 0) {
      if (!finite_lo(lbp[j])) return 0;
      beta -= wval[k] * lbp[j];
    } else {
      if (!finite_hi(ubp[j])) return 0;
      beta -= wval[k] * ubp[j];
      wval[k] = -wval[k];
      wstat[k] = -1;
    }
  }

  // Fractional part of the right-hand side.
  const double f0 = beta - std::floor(beta);
  if (f0 < tolA || 1.0 - f0 < tolA) return 0;

  // Rounding.
  double r = -1.0;
  for (int32_t k = 0; k < wlen; ++k) {
    const int32_t j = wcol[k];
    const double a = wval[k];
    // An entry rounds as integer when its variable takes whole values at
    // every feasible point. For the slack t = ub'_j y - x_j of a variable
    // upper bound that holds when x_j (in lattice space) and its partner y
    // are integer and ub'_j is a whole number; a fractional ub'_j leaves t
    // fractional, so such an entry rounds as continuous.
    bool integral = is_integer_type(tp[j]);
    if (wstat[k] == -2)
      integral = integral && is_integer_type(tp[ctx->vub_partner[j]]) && ubp[j] == std::floor(ubp[j]);
    double c;
    if (!integral) {
      c = a > 0 ? -a / f0 : a / (1.0 - f0);
    } else {
      const double fj = a - std::floor(a);
      c = fj < f0 ? -fj / f0 : (fj - 1.0) / (1.0 - f0);
    }
    if (c >= -kCckZero) continue;
    if (wstat[k] == 1) {
      mipcck_cutrow_add_coef(out, j, c);
      r += c * lbp[j];
    } else if (wstat[k] == -1) {
      mipcck_cutrow_add_coef(out, j, -c);
      r -= c * ubp[j];
    } else {
      const int32_t y = ctx->vub_partner[j];
      mipcck_cutrow_add_coef(out, y, c * ubp[j]);
      mipcck_cutrow_add_coef(out, j, -c);
    }
  }
  work += uint64_t(wlen);

  // Finishing.
  mipcck_cutrow_add_rhs(out, r);
  mipcck_cutrow_raise_level(out, base->level + 1);
  mipcck_cutrow_lattice_scale(out, ctx->lattice);
  mipcck_cutrow_eliminate_slacks(out, ctx);
  if (out->len == 0) {
    const bool contradiction = out->rhs < -1e-6;
    const int32_t level = out->level;
    mipcck_cutrow_clear(out);
    if (contradiction && ctx->ncols > 0) {
      // The contradiction skips the range and tidy passes: over a fixed
      // column the tidy would move its one entry to the rhs and lose the
      // proof. Its coefficient is +-1, so the violation is the excess at x.
      mipcck_cutrow_infeasible(out, ctx);
      out->level = level;
      if (violation != nullptr) *violation = mipcck_cutrow_dot(out, x) - out->rhs;
    }
    if (clock != nullptr) detclock_charge(clock, work);
    return 0;
  }
  double m = 0.0, big = 0.0;
  mipcck_cutrow_abs_range(out, &m, &big);
  const double limit = base->level == 0 ? 1e8 : 1e4;
  if (big > limit * m) {
    mipcck_cutrow_clear(out);
    if (clock != nullptr) detclock_charge(clock, work);
    return 0;
  }
  mipcck_cutrow_drop_negligible(out, ctx, nullptr, 1e-6);
  big = mipcck_cutrow_max_abs(out);
  double v = 0.0;
  if (out->len > 0 && big > 0) {
    v = (mipcck_cutrow_dot(out, x) - out->rhs) / big;
    if (v >= tolB && v >= -tolB * out->len) {
      mipcck_cutrow_scale(out, 1.0 / big);
      if (violation != nullptr) *violation = v;
    } else {
      mipcck_cutrow_clear(out);
    }
  } else {
    mipcck_cutrow_clear(out);
  }
  work += uint64_t(out->len);
  if (clock != nullptr) detclock_charge(clock, work);
  return 0;
}
