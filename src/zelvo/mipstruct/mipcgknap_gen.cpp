// Knapsack cover generators: a base row read as a 0-1 knapsack on the
// global bounds (cuts valid everywhere) or on the node bounds (cuts valid
// in the node's subtree), a cover procedure on it, and the check of the
// cut against the node LP point.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcgknap.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Turns one base row into a knapsack cover cut, or leaves no cut and a violation of 0. The two
// public generators differ only in the flag that selects global or node bounds, and that flag also
// decides which cover procedures run. The row is loaded as a knapsack into the context's work
// arrays, a cover procedure fills a second set of arrays, and the result is added to the output
// row. Slacks are then eliminated and the point must violate the cut by enough. A return of 0
// therefore does not mean that a cut was found.
int generate(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, const double *x,
             const double *q, double tol, CutRow *out, double *violation, bool local) {
  if (violation != nullptr) *violation = 0.0;
  if (out == nullptr || base == nullptr || ctx == nullptr) return 1004;
  mipcck_cutrow_clear(out);
  int st = mipcck_context_ensure(env, ctx, 0, 0, 1);
  if (st != 0) return st;
  const double *lower = local ? ctx->local_lb : ctx->lb;
  const double *upper = local ? ctx->local_ub : ctx->ub;
  if (lower == nullptr || upper == nullptr || ctx->ctype == nullptr) return 0;
  // Only a negative parameter value gives a positive K: -5 yields 5, while 0 or 3 yields 0. K is
  // the LP limit handed to the exact cover and also enables it as a fall-back below.
  const int32_t K = std::max(0, -zlvparams_int_or(env, 2083, 0));
  const int32_t E = std::max(1, zlvparams_int_or(env, 2122, 0));
  double t2 = 0.1;
  if (!local && K > 0) {
    const double feastol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
    // The threshold drops from 0.1 only when both tolerances are at most 1e-9, and then to the
    // larger of them.
    if (feastol <= 1e-9 && epint <= 1e-9) t2 = std::max(feastol, epint);
  }
  int32_t row = -1;
  char dir = 'N';
  mipcck_cutrow_origin_row(base, &row, &dir);
  // The knapsack borrows iw1, dw1 and iw5 as storage, so the cover output has to go to other
  // arrays, here iw6 and dw2.
  MipKnapsack knap{0, ctx->iw1, ctx->dw1, ctx->iw5, 0.0};
  mipknap_load_row(env, state, ctx->vub_partner, ctx->ctype, lower, upper, base->rhs, ctx->ncols, row,
                   dir == 'N' ? 'L' : dir, base->len, base->idx, base->val, 0, 0, ctx->dz1, &knap);
  const int32_t n = knap.length;
  if (n <= 1) return 0;
  int32_t count = 0;
  double rhs = 0.0;
  int32_t *ocols = ctx->iw6;
  double *ocoef = ctx->dw2;
  if (local) {
    st = mipcgknap_lifted_cover(env, ctx, n, knap.columns, knap.weights, knap.complemented, knap.rhs, x, q, &count,
                                &rhs, ocols, ocoef);
  } else if (E == 1) {
    st = mipcgknap_lifted_cover(env, ctx, n, knap.columns, knap.weights, knap.complemented, knap.rhs, x, q, &count,
                                &rhs, ocols, ocoef);
    // The exact cover runs only if the lifted cover succeeded without finding anything, so an
    // error status is passed on, not masked.
    if (st == 0 && count == 0 && K > 0)
      st = mipcgknap_exact_cover(env, ctx, n, knap.columns, knap.weights, knap.complemented, knap.rhs, t2, x, q,
                                 &count, &rhs, ocols, ocoef, K, nullptr);
  } else {
    int lp_flag = 0;
    st = mipcgknap_exact_cover(env, ctx, n, knap.columns, knap.weights, knap.complemented, knap.rhs, t2, x, q,
                               &count, &rhs, ocols, ocoef, K, &lp_flag);
    // For E = 3 the order is reversed, and a set lp_flag suppresses the lifted cover even with a
    // count of 0.
    if (st == 0 && E == 3 && count == 0 && lp_flag == 0)
      st = mipcgknap_lifted_cover(env, ctx, n, knap.columns, knap.weights, knap.complemented, knap.rhs, x, q,
                                  &count, &rhs, ocols, ocoef);
  }
  if (st != 0 || count == 0) return st;
  for (int32_t k = 0; k < count; ++k) mipcck_cutrow_add_coef(out, ocols[k], ocoef[k]);
  mipcck_cutrow_add_rhs(out, rhs);
  mipcck_cutrow_raise_level(out, base->level + 1);
  mipcck_cutrow_eliminate_slacks(out, ctx);
  if (env != nullptr) detclock_charge(detmt_env_clock(env), uint64_t(2 * count));
  if (mipcck_cutrow_settle_empty(out, ctx)) return 0;
  if (!local) mipcck_cutrow_drop_negligible(out, ctx, nullptr, 1e-6);
  const double v = mipcck_cutrow_excess(out, x);
  // For a tol of 0 or more the first test decides. For a negative tol the second one does, and it
  // grows with the length: tol = -0.001 and 10 entries demand a violation of about 0.01.
  if (v < tol - 1e-10 || v < -tol * out->len - 1e-10) {
    mipcck_cutrow_clear(out);
    return 0;
  }
  if (violation != nullptr) *violation = v;
  return 0;
}

}  // namespace

int mipcgknap_generate(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, const double *x,
                       const double *q, double tol, CutRow *out, double *violation) {
  return generate(env, state, ctx, base, x, q, tol, out, violation, false);
}

int mipcgknap_generate_local(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base,
                             const double *x, const double *q, double tol, CutRow *out, double *violation) {
  return generate(env, state, ctx, base, x, q, tol, out, violation, true);
}
