// Lifted generalised flow cover: a cover of the single-node flow set with
// excess lambda is chosen from the point, the simple cover inequality is
// built and the arcs outside the cover are lifted with a superadditive
// function of the sorted large capacities.
#include "zelvo/mipstruct/mipcgflow.h"

#include <algorithm>
#include <cmath>

#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcgcmir.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Turns the row into arcs held by row position in the context's work arrays, and gathers the cut
// as cc (weight on the flow), dd (weight on the arc's binary) and the constant R. flag carries the
// cover through selection, trimming and lifting, so the order of the steps is fixed: lambda needs
// the final cover, and the lifting function needs M and rho, which are built with lambda. Only at
// the end do cc and dd become column coefficients in out, which mipcgcmir_finish keeps or clears.
// An attempt that finds no cut returns 0 with out empty.
constexpr double kInfCap = 1e20;
constexpr double kInfTest = 9.99999e19;  // capacities at or above this are infinite

// kSelected only admits an arc to the cover search; kTaken puts it in the cover. For outflow the
// sense is reversed: a taken arc leaves C-, while kNone (flow at capacity) and kSelected remain in
// it.
enum Flag : int32_t { kNone = 0, kCandidate = 1, kSelected = 2, kTaken = 3, kInfOut = 4, kLminus = 5 };

}  // namespace

// The first test keeps lb[-1] from being read. A binary partner with a lower bound of 0.5 or more
// is fixed at 1, so callers treat it as a constant.
bool mipcgflow_partner_open(const double *lb, int32_t y) { return y >= 0 && lb[y] < 0.5; }

// Needs r >= 1. With lambda = 2, M = {5, 9}, zero rho and B = 20, flats and slopes of -1
// alternate: z = 1 gives 0, z = 4 gives 5 - 4 - 2 = -1, z = 6 gives -2 and z = 8 gives 9 - 8 - 4 =
// -3. Past B the value stays at 9 - 20 - 4 = -15.
double mipcgflow_lifting_function(double z, double B, double lambda, const double *M, const double *rho, int32_t r,
                                  DetClock *clock) {
  const double Mr = M[r - 1];
  if (z > B) return Mr - B - r * lambda;
  if (z > Mr - lambda) return Mr - z - r * lambda;
  // Smallest i in 1 .. r-1 with z < M_i + 1e-10 - rho_i; r when none.
  int32_t lo = 1, hi = r, steps = 0;
  // mid stays below r, so rho[r-1], which the generator leaves unset, is not read.
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    ++steps;
    if (z < M[mid - 1] + 1e-10 - rho[mid - 1])
      hi = mid;
    else
      lo = mid + 1;
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(steps + 1));
  const int32_t i = lo;
  if (z > M[i - 1] - lambda) return M[i - 1] - z - i * lambda;
  return -(i - 1) * lambda;
}

int mipcgflow_generate(ZLVENV *env, SeparationContext *ctx, CutRow *base, const double *x, CutRow *out,
                       double *violation, double tol, DetClock *clock) {
  if (violation != nullptr) *violation = 0.0;
  if (ctx == nullptr || base == nullptr || out == nullptr || x == nullptr) return 1004;
  mipcck_cutrow_clear(out);
  const int st = mipcck_context_ensure(env, ctx, 0, 0, 4);
  if (st != 0) return st;
  const int32_t len = base->len;
  const int32_t n = ctx->ncols;
  const double *lb = ctx->lb, *ub = ctx->ub;
  const char *tp = ctx->ctype;
  const int32_t *partner = ctx->vub_partner;
  int32_t *status = ctx->iw1, *flag = ctx->iw5, *ord = ctx->iw6, *ord2 = ctx->iw7;
  double *cap = ctx->dw1, *yv = ctx->dw2, *flow = ctx->dw3, *key = ctx->dw4, *cc = ctx->dw5, *dd = ctx->dw6,
         *M = ctx->dw7, *rho = ctx->dw8;
  uint64_t work = uint64_t(len);
  // The returns below go through here, so that abandoned attempts are charged for their work too.
  auto done = [&](int s) {
    if (clock != nullptr) detclock_charge(clock, work);
    return s;
  };
  auto partner_of = [&](int32_t j) { return partner != nullptr && j < n ? partner[j] : -1; };
  auto finite_cap = [](double u) { return u < kInfTest; };
  const double beta = base->rhs;

  // Arcs.
  bool fractional = false;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = base->idx[k];
    const double a = base->val[k], aa = std::fabs(a);
    if (lb[j] < 0.0) return done(0);
    const bool binary = tp[j] == 'B';
    // A zero capacity would also be a divisor in the keys below.
    if (!binary && ub[j] < 1e-10) return done(0);
    // The sign gives the direction (positive is inflow), the magnitude the kind: 2 when the column
    // is its own binary, 1 otherwise.
    status[k] = (binary ? 2 : 1) * (a > 0 ? 1 : -1);
    if (binary) {
      cap[k] = aa;
      yv[k] = x[j];
    } else {
      cap[k] = (ub[j] >= 1e7 || aa * ub[j] >= 1e7) ? kInfCap : aa * ub[j];
      const int32_t y = partner_of(j);
      yv[k] = mipcgflow_partner_open(lb, y) ? x[y] : 1.0;
    }
    flow[k] = aa * x[j];
    cc[k] = dd[k] = 0.0;
    flag[k] = kNone;
    // Some binary value must be fractional.
    if (yv[k] > 1e-6 && yv[k] < 0.999999) fractional = true;
  }
  if (!fractional) return done(0);

  // First selection.
  double betap = beta, capsum = 0.0;
  int32_t ncand = 0;
  for (int32_t k = 0; k < len; ++k) {
    if (status[k] > 0) {
      if (flow[k] > 1e-6 && finite_cap(cap[k])) {
        key[k] = (1.0 - yv[k]) / cap[k];
        if (flow[k] <= cap[k] * yv[k] - 1e-6) {
          flag[k] = kCandidate;
          ord[ncand++] = k;
        } else {
          flag[k] = kSelected;
          capsum += cap[k];
        }
      }
    } else if (finite_cap(cap[k])) {
      // Outflow is complemented: betap is beta plus the finite outflow capacities, so taking an
      // outflow arc into the cover means leaving it out of C-.
      betap += cap[k];
      if (flow[k] < cap[k]) {
        flag[k] = kSelected;
        key[k] = yv[k] / cap[k];
        capsum += cap[k];
      }
    } else {
      flag[k] = kInfOut;
    }
  }
  const double T = betap + 1e-6;
  if (capsum < T) {
    // Candidates closest to their variable bound come first; the stable sort keeps ties in row
    // order, so the result is repeatable.
    std::stable_sort(ord, ord + ncand,
                     [&](int32_t p, int32_t q) { return cap[p] * yv[p] - flow[p] < cap[q] * yv[q] - flow[q]; });
    for (int32_t i = 0; i < ncand && capsum < T; ++i) {
      flag[ord[i]] = kSelected;
      capsum += cap[ord[i]];
    }
    if (capsum < T) return done(0);
  }
  work += uint64_t(len) + uint64_t(ncand) * 4;

  // Cover: selected arcs with key at most 1e-6 first, then by key.
  double sum2 = 0.0;
  int32_t nrest = 0;
  for (int32_t k = 0; k < len; ++k) {
    if (flag[k] != kSelected) continue;
    if (key[k] <= 1e-6) {
      flag[k] = kTaken;
      sum2 += cap[k];
    } else {
      ord[nrest++] = k;
    }
  }
  if (sum2 < T) {
    std::stable_sort(ord, ord + nrest, [&](int32_t p, int32_t q) { return key[p] < key[q]; });
    for (int32_t i = 0; i < nrest && sum2 < T; ++i) {
      flag[ord[i]] = kTaken;
      sum2 += cap[ord[i]];
    }
    if (sum2 < T) return done(0);
  }
  // Trims the cover while it still exceeds T, trying arcs with a larger key first and the nearly
  // free ones in the second pass.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t k = 0; k < len; ++k) {
      if (flag[k] != kTaken || (pass == 0) != (key[k] > 1e-6)) continue;
      if (sum2 - cap[k] > T) {
        flag[k] = kSelected;
        sum2 -= cap[k];
      }
    }
  // With beta = 4, inflow capacities 5 and 3 and an untaken outflow of 2, betap is 6, the cover
  // sums to 8 and lambda is 2; equally 5 + 3 - 2 = 4 + 2.
  const double lambda = sum2 - betap;
  if (!(lambda > 1e-6)) return done(0);
  // C+: taken inflow arcs; C-: outflow arcs not taken (infinite ones never).
  auto in_cplus = [&](int32_t k) { return status[k] > 0 && flag[k] == kTaken; };
  // The kLminus test matters once the loop below sets that flag: without it such an arc would be
  // lifted a second time as a member of C-.
  auto in_cminus = [&](int32_t k) { return status[k] < 0 && flag[k] != kTaken && flag[k] != kInfOut && flag[k] != kLminus; };

  // Simple generalised flow cover inequality.
  double R = beta, B = beta, Sigma = 0.0, minC = 1e75, minL = 1e75;
  for (int32_t k = 0; k < len; ++k) {
    if (status[k] < 0) B += finite_cap(cap[k]) ? cap[k] : kInfCap;
    if (in_cminus(k)) R += cap[k];
  }
  int32_t nlarge = 0;
  for (int32_t k = 0; k < len; ++k) {
    if (in_cplus(k)) {
      cc[k] = 1.0;
      if (cap[k] <= lambda + 1e-6) {
        Sigma += cap[k];
      } else {
        // Encodes x + (u - lambda)(1 - y): for u = 5 and lambda = 2, y gets -3 and R drops by 3.
        dd[k] = lambda - cap[k];
        R += lambda - cap[k];
        minC = std::min(minC, cap[k]);
        ord2[nlarge++] = k;
      }
    } else if (status[k] < 0 && !in_cminus(k)) {
      // Either -x or -lambda * y is valid here; the one that takes less from the activity at the
      // point is used.
      if (flow[k] < lambda * yv[k]) {
        cc[k] = -1.0;
        Sigma += cap[k];
      } else {
        dd[k] = -lambda;
        flag[k] = kLminus;
        minL = std::min(minL, cap[k]);
        if (cap[k] > lambda + 1e-6) ord2[nlarge++] = k;
      }
    }
  }

  // Lifting data.
  const int32_t r = nlarge;
  if (r == 0) return done(0);
  std::stable_sort(ord2, ord2 + r, [&](int32_t p, int32_t q) { return cap[p] > cap[q]; });
  for (int32_t i = 0; i < r; ++i) M[i] = cap[ord2[i]];
  for (int32_t i = 0; i + 1 < r; ++i) rho[i] = 0.0;
  double U = B;
  if (minL < minC && Sigma < lambda) {
    int32_t i0 = 0;
    while (i0 < r && !(M[i0] < minC)) ++i0;
    if (i0 < r - 1) {
      if (i0 > 0) rho[i0 - 1] = std::min({minC - M[i0], lambda, lambda - Sigma});
      // Corrections accumulate. For capacities {6, 4, 3}, minC = 6, lambda = 2 and Sigma = 0, i0
      // is 1, rho[0] = 2 and rho[1] = 1 + 2 = 3.
      for (int32_t i = i0; i <= r - 2; ++i)
        rho[i] = std::min({M[i] - M[i + 1], lambda, lambda - Sigma}) + (i > 0 ? rho[i - 1] : 0.0);
      if (Sigma == 0.0) {
        double before = 0.0;
        for (int32_t i = 0; i < i0; ++i) before += M[i];
        // This is below Mr - lambda, so it switches off the last branch of the lifting loop.
        U = before - lambda;
      }
    }
  }
  // From here M holds prefix sums; the corrections above needed the single capacities.
  for (int32_t i = 1; i < r; ++i) M[i] += M[i - 1];
  const double Mr = M[r - 1];
  work += uint64_t(r) * 4;

  // Lifting of the arcs outside the cover.
  for (int32_t k = 0; k < len; ++k) {
    if (in_cminus(k)) {
      const double g = mipcgflow_lifting_function(cap[k], B, lambda, M, rho, r, clock);
      if (-g >= 1e-6) {
        // Together with the change of R this adds -g(1 - y), which is never negative.
        dd[k] = g;
        R += g;
      }
    } else if (status[k] == 2 && !in_cplus(k)) {
      const double g = mipcgflow_lifting_function(cap[k], B, lambda, M, rho, r, clock);
      if (-g >= 1e-6) dd[k] = -g;
    } else if (status[k] == 1 && !in_cplus(k)) {
      const double u = cap[k];
      if (u <= Mr - lambda + 1e-6) {
        int32_t lo = 1, hi = r;
        while (lo < hi) {
          const int32_t mid = (lo + hi) / 2;
          if (M[mid - 1] >= u)
            hi = mid;
          else
            lo = mid + 1;
        }
        const int32_t i = lo;
        // The term x + d * y equals -g(u) at full flow without corrections: u = 4, lambda = 2 and
        // M_1 = 5 give d = -3 and 4 - 3 = 1. It is added only where it raises the activity at the
        // point.
        if (u > M[i - 1] - lambda && flow[k] - (M[i - 1] - i * lambda) > 0) {
          cc[k] = 1.0;
          dd[k] = i * lambda - M[i - 1];
        }
      } else if (u < U - 1e-6 && flow[k] - yv[k] * (Mr - r * lambda) > 0) {
        cc[k] = 1.0;
        dd[k] = r * lambda - Mr;
      }
    }
  }

  // Violation in arc terms.
  double act = -R;
  for (int32_t k = 0; k < len; ++k) act += cc[k] * flow[k] + dd[k] * yv[k];
  if (!(act > 0.0)) return done(0);

  // Mapping to the columns.
  double rhs = R;
  for (int32_t k = 0; k < len; ++k) {
    const int32_t j = base->idx[k];
    const double aa = std::fabs(base->val[k]);
    const double c = cc[k], d = dd[k];
    if (status[k] == 1 || status[k] == -1) {
      if (std::fabs(c) > 1e-6)
        mipcck_cutrow_add_coef(out, j, c * aa);
      else if (c < -1e-10)
        return mipcck_cutrow_clear(out), done(0);
      // Dropping a tiny positive term only weakens the cut, since the variables are nonnegative.
      // Dropping a negative one would tighten it and could cut off feasible points, so the attempt
      // ends instead.
      if (std::fabs(d) > 1e-6) {
        const int32_t y = partner_of(j);
        // Must be the same test as the one that set yv: where the binary was taken as 1, d is a
        // constant and moves to the right-hand side.
        if (mipcgflow_partner_open(lb, y))
          mipcck_cutrow_add_coef(out, y, d);
        else
          rhs -= d;
      } else if (d < -1e-10) {
        return mipcck_cutrow_clear(out), done(0);
      }
    } else {
      // Flow and binary are the same column here, so the weights merge: a cover arc with a = 5 and
      // lambda = 2 gets -3 + 5 = 2.
      if (std::fabs(c) > 1e-6 || std::fabs(d) > 1e-6)
        mipcck_cutrow_add_coef(out, j, d + c * aa);
      else if (c < -1e-10 || d < -1e-10)
        return mipcck_cutrow_clear(out), done(0);
    }
  }
  // Applies the same rule to the assembled coefficients, as terms of opposite sign can nearly
  // cancel.
  for (int32_t k = 0; k < out->len; ++k)
    if (out->val[k] > -1e-6 && out->val[k] < -1e-10) return mipcck_cutrow_clear(out), done(0);
  mipcck_cutrow_add_rhs(out, rhs);
  work += uint64_t(len) * 3;

  // Finishing.
  const double v = mipcgcmir_finish(ctx, base, x, base->level == 0 ? 1e8 : 1e6, tol, out);
  if (violation != nullptr) *violation = v;
  return done(0);
}
