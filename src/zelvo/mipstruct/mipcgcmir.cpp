// Complemented mixed-integer rounding: variable upper bounds and simple
// bounds substituted, a scaling factor searched over the integer
// coefficients (with one complemented column to bring the fractional part
// of the rhs into range), a complementation pass, then the rounding mapped
// back to the model's columns and slacks.
#include "zelvo/mipstruct/mipcgcmir.h"

#include <algorithm>
#include <cmath>

#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kBig = 1e7;  // bounds at or beyond this magnitude are infinite here

bool is_int(char t) { return t == 'B' || t == 'I'; }
bool bounded(double v) { return std::fabs(v) < kBig; }

// MIR rounding of t with f = 1 - f0.
inline double mir(double t, double f) {
  const double fl = std::floor(t);
  // g is one minus the fraction of t, so the sloped part applies once that fraction exceeds f0:
  // with f = 0.6, t = 2.7 gives 2 + 0.3 / 0.6 = 2.5, while t = 2.3 gives 2.
  const double g = fl + 1.0 - t;
  return g < f ? fl + (f - g) / f : fl;
}

}  // namespace

// Returns the violation at x, or 0 with out cleared when no usable cut is left. Slacks are
// eliminated first because the range and violation tests have to see the resulting coefficients.
double mipcgcmir_finish(SeparationContext *ctx, const CutRow *base, const double *x, double range_limit,
                        double tolB, CutRow *out) {
  mipcck_cutrow_raise_level(out, base->level + 1);
  mipcck_cutrow_eliminate_slacks(out, ctx);
  if (out->len == 0) {
    const bool contradiction = out->rhs < -1e-6;
    const int32_t level = out->level;
    mipcck_cutrow_clear(out);
    if (!contradiction || ctx->ncols <= 0) return 0.0;
    mipcck_cutrow_infeasible(out, ctx);
    out->level = level;
    // The contradiction skips the range and tidy passes: over a fixed column
    // the tidy would move its one entry to the rhs and lose the proof. Its
    // coefficient is +-1, so the violation is the excess at x.
    return mipcck_cutrow_dot(out, x) - out->rhs;
  }
  double m = 0.0, big = 0.0;
  mipcck_cutrow_abs_range(out, &m, &big);
  if (big > range_limit * m) {
    int ok = 1;
    // With range_limit = 1e6 and a largest entry of 50, entries below 5e-5 have to go; if one
    // cannot, the cut is given up.
    mipcck_cutrow_drop_small(out, ctx, &ok, big / range_limit);
    if (!ok) {
      mipcck_cutrow_clear(out);
      return 0.0;
    }
  }
  mipcck_cutrow_drop_negligible(out, ctx, nullptr, 1e-6);
  if (out->len == 0 || big <= 0.0) {
    mipcck_cutrow_clear(out);
    return 0.0;
  }
  const double v = (mipcck_cutrow_dot(out, x) - out->rhs) / big;
  // v is relative to the largest coefficient. For tolB >= 0 the first test decides; a negative
  // tolB sets a limit that grows with the length, so -0.01 with 5 entries asks for 0.05. The
  // return value is scaled back to the plain violation.
  if (v >= tolB && v >= -tolB * out->len && v > 0.0) return big * v;
  mipcck_cutrow_clear(out);
  return 0.0;
}

// Returns 0 with or without a cut; violation_out stays 0 when there is none. The work arrays and
// the partner marks live in ctx, so overlapping calls cannot share one context.
int mipcgcmir_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, int use_vub,
                       int slack_ub, double w, double tolA, double tolB, CutRow *out, double *delta_out,
                       double *violation_out, DetClock *clock) {
  if (delta_out != nullptr) *delta_out = 0.0;
  if (violation_out != nullptr) *violation_out = 0.0;
  if (ctx == nullptr || base == nullptr || out == nullptr || x == nullptr) return 1004;
  mipcck_cutrow_clear(out);
  const int st = mipcck_context_ensure(env, ctx, 0, 0, 8 | 4);
  if (st != 0) return st;
  const int32_t n = ctx->ncols;
  const double *lb = ctx->lb, *ub = ctx->ub;
  const char *tp = ctx->ctype;
  // Entries: column, coefficient, bound status, distance; per column its
  // value (the slack value for a substituted column).
  int32_t *col = ctx->iw1, *stat = ctx->iw5, *icand = ctx->iw6, *fcand = ctx->iw7, *cmap = ctx->iw8;
  double *coef = ctx->dw1, *dist = ctx->dw2, *val = ctx->dw3, *ikey = ctx->dw4, *fkey = ctx->dw5,
         *dcand = ctx->dw6;
  uint64_t work = uint64_t(base->len);
  // Later exits go through done, so the work counted so far is charged even when no cut results.
  auto done = [&](int s) {
    if (clock != nullptr) detclock_charge(clock, work);
    return s;
  };

  // Load.
  double beta = base->rhs;
  int32_t len = 0;
  for (int32_t k = 0; k < base->len; ++k) {
    col[len] = base->idx[k];
    coef[len] = base->val[k];
    // Status 1 and -1 mean distance from the lower and from the upper bound, 2 and -2 the same for
    // the slack of a variable upper bound. Switching the bound negates the status.
    stat[len] = 1;
    val[base->idx[k]] = x[base->idx[k]];
    ++len;
  }

  // Variable-upper-bound substitution. Columns without a partner carry
  // their entry position as a mark (-2 - position) in the partner array.
  int32_t *partner = ctx->vub_partner;
  if (use_vub && partner != nullptr) {
    for (int32_t k = 0; k < len; ++k)
      if (partner[col[k]] == -1) partner[col[k]] = -2 - k;
    // A mark of -5 means position 3. A column that has a partner of its own carries no mark and
    // needs the scan.
    auto find = [&](int32_t y) -> int32_t {
      if (partner[y] <= -2) return -2 - partner[y];
      if (partner[y] == -1) return -1;
      for (int32_t k = 0; k < len; ++k)
        if (col[k] == y) return k;
      return -1;
    };
    const int32_t len0 = len;
    for (int32_t k = 0; k < len0; ++k) {
      const int32_t j = col[k];
      if (j >= n) continue;
      const int32_t y = partner[j];
      if (y < 0 || y >= n || y == j) continue;
      // ub[j] serves as the coefficient in x <= ub * y. The substitution is made only if x fills
      // about the share w of that bound: with w = 0.5, ub = 10 and y = 0.6, x has to reach 3.
      if (tp[j] == 'B' || !(lb[j] < 1e-10) || !(ub[j] < kBig) || !(w * ub[j] * x[y] - x[j] < 1e-6)) continue;
      const double a = coef[k];
      int32_t ky = find(y);
      if (ky < 0) {
        ky = len++;
        col[ky] = y;
        coef[ky] = 0.0;
        stat[ky] = 1;
        val[y] = x[y];
        if (partner[y] == -1) partner[y] = -2 - ky;
      }
      // With x = ub * y - t, the term a * x becomes a * ub * y - a * t; entry k stands for t from
      // here on.
      coef[ky] += a * ub[j];
      coef[k] = -a;
      stat[k] = 2;
      val[j] = ub[j] * x[y] - x[j];
    }
    // The marks come off before the compaction, since an entry removed for a zero coefficient
    // would otherwise leave its mark in the context.
    for (int32_t k = 0; k < len; ++k)
      if (partner[col[k]] <= -2) partner[col[k]] = -1;
    int32_t wpos = 0;
    for (int32_t k = 0; k < len; ++k) {
      if (coef[k] == 0.0) continue;
      col[wpos] = col[k];
      coef[wpos] = coef[k];
      stat[wpos] = stat[k];
      ++wpos;
    }
    len = wpos;
    work += uint64_t(len);
  }

  // Bound substitution.
  {
    int32_t wpos = 0;
    for (int32_t k = 0; k < len; ++k) {
      const int32_t j = col[k];
      double a = coef[k];
      if (std::fabs(a) <= 1e-13) continue;
      const bool flo = bounded(lb[j]), fhi = bounded(ub[j]);
      if (!flo && !fhi) return done(0);
      bool upper;
      // With two finite bounds the weight w decides: lb = 0, ub = 10, w = 0.5 and a value of 7
      // pick the upper bound at distance 3. Without slack_ub, a slack with a finite lower bound
      // stays with that one.
      if (!flo)
        upper = true;
      else if (!fhi || (j >= n && !slack_ub))
        upper = false;
      else
        upper = lb[j] * (1.0 - w) + ub[j] * w <= val[j];
      int32_t e = stat[k];
      if (upper) {
        beta -= a * ub[j];
        a = -a;
        e = -e;
        dist[wpos] = ub[j] - val[j];
      } else {
        beta -= a * lb[j];
        dist[wpos] = val[j] - lb[j];
      }
      if (!is_int(tp[j]) && a >= 0.0) {
        // A nonnegative continuous term is dropped; the row stays valid.
        continue;
      }
      col[wpos] = j;
      coef[wpos] = a;
      stat[wpos] = e;
      ++wpos;
    }
    len = wpos;
  }

  // Continuous part and integer candidates (most central first).
  double s = 0.0;
  int32_t ni = 0;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = col[k];
    cmap[k] = -1;
    if (!is_int(tp[j])) {
      s += -coef[k] * dist[k];
      continue;
    }
    if (lb[j] + 1e-5 < val[j] && val[j] < ub[j] - 1e-5) {
      // The key is 0 at the midpoint. Entries with an infinite bound get one that sorts them last,
      // which the complementation loop relies on when it breaks at the first of them.
      ikey[k] = (bounded(lb[j]) && bounded(ub[j])) ? std::fabs(lb[j] + ub[j] - 2.0 * val[j]) : 3e20;
      icand[ni++] = k;
    }
  }
  if (ni == 0) return done(0);
  std::stable_sort(icand, icand + ni, [&](int32_t p, int32_t q) { return ikey[p] < ikey[q]; });
  for (int32_t i = 0; i < ni; ++i) cmap[icand[i]] = i;
  work += uint64_t(len) + uint64_t(ni) * 4;

  // Flip candidates: integer entries with both bounds finite, grouped by
  // (ub - lb) a'; each group keeps its most central member.
  int32_t nf = 0;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = col[k];
    if (!is_int(tp[j]) || !bounded(lb[j]) || !bounded(ub[j])) continue;
    // Flipping the entry lowers beta by this amount, so entries with nearly equal keys do the same
    // to the rhs and one per group is enough.
    fkey[k] = (ub[j] - lb[j]) * coef[k];
    fcand[nf++] = k;
  }
  std::stable_sort(fcand, fcand + nf, [&](int32_t p, int32_t q) { return fkey[p] < fkey[q]; });
  auto central = [&](int32_t k) { return std::fabs(lb[col[k]] + ub[col[k]] - 2.0 * val[col[k]]); };
  {
    int32_t groups = 0;
    int32_t g = 0;
    while (g < nf) {
      const double first = fkey[fcand[g]];
      int32_t rep = fcand[g];
      int32_t h = g + 1;
      while (h < nf && fkey[fcand[h]] < first + 0.1 * tolA) {
        if (central(fcand[h]) < central(rep)) rep = fcand[h];
        ++h;
      }
      if (h < nf || central(rep) < 2.1e9) fcand[groups++] = rep;
      g = h;
    }
    nf = groups;
    std::stable_sort(fcand, fcand + nf, [&](int32_t p, int32_t q) { return central(p) < central(q); });
  }

  // Scaling candidates.
  for (int32_t i = 0; i < ni; ++i) dcand[i] = std::fabs(coef[icand[i]]);
  std::sort(dcand, dcand + ni, [](double p, double q) { return p > q; });
  int32_t nd = 0;
  for (int32_t i = 0; i < ni && nd < 100; ++i) {
    if (dcand[i] < 1e-6) break;
    // Nearly equal sizes are skipped: 5, 3, 3, 1 leave 5, 3, 1.
    if (i > 0 && !(dcand[i] < dcand[i - 1] - 1e-4)) continue;
    dcand[nd++] = dcand[i];
  }
  work += uint64_t(ni) * 2 + uint64_t(nf);

  // Violation and norm of the rounded row at delta with rhs b; entry fk
  // (>= 0) is flipped for the evaluation.
  auto evaluate = [&](double delta, double b, int32_t fk, double *norm) {
    const double bt = b / delta;
    const double f = std::floor(bt) + 1.0 - bt;
    double sum = 0.0, nrm = 0.0;
    for (int32_t i = 0; i < ni; ++i) {
      const int32_t k = icand[i];
      double a = coef[k], d = dist[k];
      if (k == fk) {
        a = -a;
        d = (ub[col[k]] - lb[col[k]]) - d;
      }
      const double F = mir(a / delta, f);
      sum += F * d;
      nrm += F * F;
    }
    // A flip candidate sitting at a bound is not in icand, so the loop above has missed it; once
    // flipped it counts with its full range.
    if (fk >= 0 && cmap[fk] < 0) {
      const double F = mir(-coef[fk] / delta, f);
      sum += F * (ub[col[fk]] - lb[col[fk]]);
      nrm += F * F;
    }
    work += uint64_t(ni);
    *norm = nrm;
    return sum - std::floor(bt) - (s / delta) / f;
  };
  auto frac_ok = [&](double bt) {
    // An integral bt gives f = 1 and is refused, as is an f near 0, by which the continuous part
    // gets divided.
    const double f = std::floor(bt) + 1.0 - bt;
    return tolA < f && f < 1.0 - tolA;
  };

  // Scaling search.
  double best = 0.0, delta_best = 0.0;
  int32_t flip_best = -1;
  const double tb = std::fabs(tolB);
  for (int32_t c = 0; c < nd; ++c) {
    for (int q = 1; q <= 8; q *= 2) {
      // A size of 6 is tried as 6, 3, 1.5 and 0.75.
      const double delta = dcand[c] / q;
      if (delta < 1e-6) break;
      double b = beta;
      int32_t fk = -1;
      if (!frac_ok(beta / delta)) {
        for (int32_t i = 0; i < nf && fk < 0; ++i) {
          const int32_t k = fcand[i];
          const double b2 = beta - (ub[col[k]] - lb[col[k]]) * coef[k];
          if (frac_ok(b2 / delta)) {
            fk = k;
            b = b2;
          }
        }
        work += uint64_t(nf);
        if (fk < 0) continue;
      }
      double nrm = 0.0;
      const double viol = evaluate(delta, b, fk, &nrm);
      if (nrm <= 0.0) continue;
      // Ranks by viol * viol / nrm without dividing; the 1e-10 terms let near ties go to the
      // larger delta.
      if (viol >= tb && viol * viol + 1e-10 * delta > best * nrm + 1e-10 * delta_best) {
        best = viol * viol / nrm;
        delta_best = delta;
        flip_best = fk;
      }
    }
  }
  if (delta_best == 0.0) return done(0);
  // Stays set even if mipcgcmir_finish rejects the cut afterwards.
  if (delta_out != nullptr) *delta_out = delta_best;
  const double delta = delta_best;
  // Its own inverse: beta 5, coefficient 3 and range 4 give -7 and -3, and a second call gives 5
  // and 3 again. The status is not touched, so a flip that is kept needs stat negated too.
  auto flip = [&](int32_t k) {
    const int32_t j = col[k];
    beta -= (ub[j] - lb[j]) * coef[k];
    coef[k] = -coef[k];
    dist[k] = (ub[j] - lb[j]) - dist[k];
  };
  if (flip_best >= 0) {
    flip(flip_best);
    stat[flip_best] = -stat[flip_best];
  }

  // Complementation improvement in candidate order.
  for (int32_t i = 0; i < ni; ++i) {
    const int32_t k = icand[i];
    const int32_t j = col[k];
    if (!bounded(lb[j]) || !bounded(ub[j])) break;
    flip(k);
    double viol = -1.0, nrm = 0.0;
    // With an unusable fraction viol stays at -1 and the flip is undone below.
    if (frac_ok(beta / delta)) viol = evaluate(delta, beta, -1, &nrm);
    if (viol > 0.0 && nrm > 0.0 && viol * viol > best * nrm + 1e-10) {
      best = viol * viol / nrm;
      stat[k] = -stat[k];
    } else {
      flip(k);
    }
  }

  // Rounding and mapping back.
  const double bt = beta / delta;
  double r = std::floor(bt);
  const double f = r + 1.0 - bt;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = col[k];
    const double c = is_int(tp[j]) ? mir(coef[k] / delta, f) : coef[k] / (delta * f);
    if (std::fabs(c) <= 1e-10) continue;
    // Each case writes the entry's definition out again. For status 1, c * (x - lb) moves c * lb
    // to the rhs; for 2, c * (ub * y - x - lb) puts -c on x, c * ub on its partner y and c * lb on
    // the rhs.
    switch (stat[k]) {
      case 1:
        mipcck_cutrow_add_coef(out, j, c);
        r += c * lb[j];
        break;
      case -1:
        mipcck_cutrow_add_coef(out, j, -c);
        r -= c * ub[j];
        break;
      case 2:
        mipcck_cutrow_add_coef(out, j, -c);
        mipcck_cutrow_add_coef(out, partner[j], c * ub[j]);
        r += c * lb[j];
        break;
      default:
        mipcck_cutrow_add_coef(out, j, c);
        mipcck_cutrow_add_coef(out, partner[j], -c * ub[j]);
        r -= c * ub[j];
        break;
    }
  }
  mipcck_cutrow_add_rhs(out, r);
  work += uint64_t(len) * 2;

  // Finishing.
  const double v = mipcgcmir_finish(ctx, base, x, 1e6, tolB, out);
  if (violation_out != nullptr) *violation_out = v;
  work += uint64_t(out->len);
  return done(0);
}
