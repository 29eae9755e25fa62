// Maximal packings of small knapsacks and the facet LP over them: the
// packing columns of a covering LP whose optimal duals give the strongest
// inequality pi.z <= 1 at a point, scaled to integers by the determinant
// of the optimal basis.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mipstruct/mipcgknap.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

// Lists the maximal packings of a small knapsack as bit masks and derives from them the strongest
// inequality at a point. The recursive step is shared by the public enumeration and the facet
// routine, which numbers its items 0 to n - 1 instead of 0 to n. The facet routine opens a child
// environment, solves a covering LP with one column per packing, and reads its duals and basis.
// The duals are scaled to integers through the basis determinant and checked against each packing
// before they are returned.
int mipcgknap_enum_packings_step(int64_t *count, int64_t limit, uint32_t mask, int32_t *masks, int32_t last,
                                 int32_t i, double remaining, double excluded_min, const double *weights) {
  auto record = [&](uint32_t m) {
    // The limit is tested before the write, so masks never receives more than limit entries.
    // Exactly limit packings still count as a complete list.
    if (*count >= limit) return 1;
    masks[*count] = int32_t(m);
    ++*count;
    return 0;
  };
  // The smallest weight left out although it fitted at the time; 0 means there is none, so weights
  // must be positive.
  const double h = excluded_min;
  for (;;) {
    const double wi = weights[i];
    const uint32_t bit = uint32_t(1) << (uint32_t(i) & 31u);
    if (i == last) {
      if (remaining >= wi) {
        // A last item that fits must be taken, or the packing would not be maximal. It is recorded
        // only if the lightest excluded item no longer fits beside it. For weights 3, 4, 5 and
        // capacity 8, leaving out 3 and 4 gives 3 + 5 = 8, which still fits, so {5} is dropped.
        if (h == 0 || h + wi > remaining) return record(mask | bit);
        return 0;
      }
      if (h == 0 || h > remaining) return record(mask);
      return 0;
    }
    // An item too heavy now stays too heavy, because remaining only shrinks, so it need not enter
    // the excluded minimum.
    if (wi > remaining) {
      ++i;
      continue;
    }
    const double h2 = h == 0 ? wi : std::min(h, wi);
    if (mipcgknap_enum_packings_step(count, limit, mask, masks, last, i + 1, remaining, h2, weights) != 0) return 1;
    // Taking the item lowers the capacity but leaves the excluded minimum alone. With weights 3,
    // 4, 5 and capacity 8 the recorded masks are 5 for {3, 5} and then 3 for {3, 4}.
    return mipcgknap_enum_packings_step(count, limit, mask | bit, masks, last, i + 1, remaining - wi, h, weights);
  }
}

int mipcgknap_enum_packings(int32_t n, const double *weights, int64_t limit, int32_t *masks, int64_t *count,
                            DetClock *clock, double capacity) {
  *count = 0;
  if (n <= 0) return 2;
  double wmin = 1e75;
  for (int32_t j = 0; j <= n; ++j) wmin = std::min(wmin, weights[j]);
  if (std::fabs(wmin - 1e75) <= 1e-10) return 3;
  // The tiny relative slack keeps a packing that fills the capacity exactly from being lost to
  // rounding in the repeated subtractions.
  const double c = capacity + 1e-14 * wmin;
  int hit = 0;
  if (weights[0] > c) {
    hit = mipcgknap_enum_packings_step(count, limit, 0u, masks, n, 1, c, 0.0, weights);
  } else {
    // Item 0 is branched on here by hand: first left out, which makes its weight the excluded
    // minimum, then taken with no exclusion so far.
    hit = mipcgknap_enum_packings_step(count, limit, 0u, masks, n, 1, c, weights[0], weights);
    if (hit == 0) hit = mipcgknap_enum_packings_step(count, limit, 1u, masks, n, 1, c - weights[0], 0.0, weights);
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(*count) * uint64_t(n + 1) + uint64_t(n + 1));
  return hit != 0 ? 1 : 0;
}

namespace {

int popcount_bytes(uint32_t m) {
  static int table[256];
  // The initializer of a local static runs once, even with several threads calling, so the table
  // is filled before its first read.
  static bool ready = [] {
    for (int b = 0; b < 256; ++b) table[b] = __builtin_popcount(unsigned(b));
    return true;
  }();
  (void)ready;
  return table[m & 255u] + table[(m >> 8) & 255u] + table[(m >> 16) & 255u] + table[m >> 24];
}

// Absolute determinant of the n x n matrix a (row-major, destroyed) by
// elimination with partial pivoting; 0 for a zero pivot.
double abs_determinant(std::vector<double> &a, int32_t n) {
  double det = 1.0;
  for (int32_t c = 0; c < n; ++c) {
    int32_t p = c;
    for (int32_t r = c + 1; r < n; ++r)
      if (std::fabs(a[size_t(r * n + c)]) > std::fabs(a[size_t(p * n + c)])) p = r;
    const double piv = a[size_t(p * n + c)];
    if (piv == 0.0) return 0.0;
    // A row swap changes only the sign of the determinant, which the absolute value discards.
    if (p != c)
      for (int32_t k = 0; k < n; ++k) std::swap(a[size_t(p * n + k)], a[size_t(c * n + k)]);
    det *= std::fabs(piv);
    for (int32_t r = c + 1; r < n; ++r) {
      const double f = a[size_t(r * n + c)] / piv;
      if (f == 0.0) continue;
      for (int32_t k = c; k < n; ++k) a[size_t(r * n + k)] -= f * a[size_t(c * n + k)];
    }
  }
  return det;
}

int64_t gcd64(int64_t a, int64_t b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    const int64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

int facet_in_child(ZLVENV *child, int32_t n, const double *weights, const double *values, double *coefs,
                   double *rhs, double capacity, double t, int *flag) {
  // The packing limit grows with about half the item count: n = 10 allows 512 masks and n = 32
  // allows 1,048,576. Reaching it gives -2, since a partial list could yield an inequality that an
  // unlisted packing breaks.
  const int64_t limit = int64_t(1) << ((n + 1) / 2 + 4);
  if (n < 2) return -2;
  double wmin = 1e75;
  for (int32_t j = 0; j < n; ++j) wmin = std::min(wmin, weights[j]);
  if (std::fabs(wmin - 1e75) <= 1e-10) return -2;
  std::vector<int32_t> masks(static_cast<size_t>(limit));
  int64_t m = 0;
  if (mipcgknap_enum_packings_step(&m, limit, 0u, masks.data(), n - 1, 0, capacity + 1e-14 * wmin, 0.0, weights) != 0)
    return -2;
  detclock_charge(detmt_env_clock(child), uint64_t(m) * uint64_t(n));
  int64_t nnz = 0;
  for (int64_t k = 0; k < m; ++k) nnz += popcount_bytes(uint32_t(masks[size_t(k)]));
  const size_t mc = static_cast<size_t>(m);
  std::vector<double> obj(mc, 1.0), lb(mc, 0.0), ub(mc, 1e20), val(static_cast<size_t>(nnz), 1.0);
  std::vector<int64_t> beg(static_cast<size_t>(m) + 1);
  std::vector<int32_t> cnt(static_cast<size_t>(m)), ind(static_cast<size_t>(nnz));
  int64_t e = 0;
  for (int64_t k = 0; k < m; ++k) {
    beg[size_t(k)] = e;
    const uint32_t mk = uint32_t(masks[size_t(k)]);
    for (int32_t i = 0; i < n; ++i)
      if (mk & (uint32_t(1) << i)) ind[size_t(e++)] = i;
    cnt[size_t(k)] = int32_t(e - beg[size_t(k)]);
  }
  std::vector<double> brhs(values, values + n);
  std::vector<char> sense(static_cast<size_t>(n), 'G');
  int st = 0;
  ZLVLP *lp = load_createprob(child, &st, "clp");
  if (lp == nullptr) return st != 0 ? st : 1001;
  lp->probtype = ZLV_PROB_NODELP;
  // The LP minimizes the total weight of the packings subject to covering each item's value. Its
  // dual maximizes pi times the values with pi at most 1 on each packing, so an optimum above 1
  // means that the point violates pi.z <= 1.
  st = uchange_copylp(child, lp, int32_t(m), n, 1, obj.data(), brhs.data(), sense.data(), beg.data(), cnt.data(),
                      ind.data(), val.data(), lb.data(), ub.data(), nullptr, nullptr, nullptr);
  if (st == 0) st = stubs_run_primal(child, lp, nullptr);
  double z = 0;
  std::vector<double> pi(static_cast<size_t>(n));
  bool facet = false;
  // Only an optimal basis gives duals that form an inequality over the
  // packings; an infeasible covering LP (an item in no packing) gives none.
  if (st == 0 && ouris_has_simplex_solution(lp) && lp->solstat == 1) {
    st = solution_getobjval(child, lp, &z);
    // The required excess is t divided by n: with t = 0.01 and n = 10 the objective must exceed
    // 1.001. Otherwise the status stays 0 and the flag 0.
    if (st == 0 && z > t / n + 1) {
      facet = true;
      st = solution_getpi(child, lp, pi.data(), 0, n - 1);
    }
  }
  std::vector<int32_t> cstat(static_cast<size_t>(m)), rstat(static_cast<size_t>(n));
  if (st == 0 && facet) st = query_getbase(child, lp, cstat.data(), rstat.data());
  // The basis and duals have been copied by now, so the LP can go before the many early returns
  // below.
  load_freeprob(child, &lp);
  if (st != 0 || !facet) return st;
  *flag = 1;
  *rhs = 1.0;
  // The duals of covering rows are nonnegative; anything else is no
  // usable facet.
  for (int32_t i = 0; i < n; ++i) {
    // A dual above 1 would already break the inequality for any packing that holds the item.
    if (std::fabs(pi[size_t(i)]) > 1.00000001 || pi[size_t(i)] < -1e-9) return -3;
    coefs[i] = pi[size_t(i)];
  }
  // Basis matrix: packing columns and row slacks that are basic.
  std::vector<double> B(static_cast<size_t>(n) * size_t(n), 0.0);
  int32_t pos = 0;
  // Counting goes on to n + 1 at most without storing the extra column, so a basis of the wrong
  // size shows up as pos != n and ends in -4.
  for (int64_t k = 0; k < m && pos <= n; ++k) {
    if (cstat[size_t(k)] != 1) continue;
    if (pos < n) {
      const uint32_t mk = uint32_t(masks[size_t(k)]);
      for (int32_t i = 0; i < n; ++i)
        if (mk & (uint32_t(1) << i)) B[size_t(i) * size_t(n) + size_t(pos)] = 1.0;
    }
    ++pos;
  }
  for (int32_t i = 0; i < n && pos <= n; ++i) {
    if (rstat[size_t(i)] != 1) continue;
    // The slack of a covering row would have coefficient -1; using 1 changes only the
    // determinant's sign.
    if (pos < n) B[size_t(i) * size_t(n) + size_t(pos)] = 1.0;
    ++pos;
  }
  const double D = pos == n ? abs_determinant(B, n) : 0.0;
  if (D > 2.1e9 || D == 0.0) return -4;
  const double Dp = std::floor(D + 1e-5);
  // The determinant of a 0-1 matrix is whole, so only rounding noise is accepted: 2.999999 becomes
  // 3, while 3.2 is rejected.
  if (Dp + 1e-5 < D) return -5;
  std::vector<int64_t> alpha(static_cast<size_t>(n));
  int64_t g = 0;
  for (int32_t i = 0; i < n; ++i) {
    // By Cramer's rule the duals times the determinant are whole. Three items of weight 1 with
    // capacity 2 have the three pairs as packings, duals of 1/2 and determinant 2, which gives z1
    // + z2 + z3 <= 2.
    const double v = coefs[i] * Dp;
    const double a = std::floor(v + 1e-5);
    if (a + 1e-5 < v) return -5;
    alpha[size_t(i)] = int64_t(a);
    // Starting from g = 0 works because the gcd of 0 and a is a.
    g = gcd64(g, alpha[size_t(i)]);
  }
  if (g == 0) g = 1;
  const double q = Dp / double(g);
  // The right-hand side must stay whole after division by the coefficients' gcd, or the facet is
  // given up.
  if (std::fabs(q - std::floor(q)) > 1e-10) return -6;
  // Every packing must satisfy the scaled inequality; rounding that broke
  // it leaves no facet.
  for (int64_t k = 0; k < m; ++k) {
    const uint32_t mk = uint32_t(masks[size_t(k)]);
    int64_t lhs = 0;
    for (int32_t i = 0; i < n; ++i)
      if (mk & (uint32_t(1) << i)) lhs += alpha[size_t(i)] / g;
    if (double(lhs) > std::floor(q) + 1e-9) return -5;
  }
  for (int32_t i = 0; i < n; ++i) coefs[i] = double(alpha[size_t(i)] / g);
  *rhs = std::floor(q);
  return 0;
}

}  // namespace

int mipcgknap_lp_facet(ZLVENV *env, int32_t n, const double *weights, const double *values, double *coefs,
                       double *rhs, double capacity, double t, int *flag) {
  if (flag != nullptr) *flag = 0;
  // A packing is a 32-bit mask, which caps n at 32.
  if (n - 1 < 0 || n - 1 > 31) return -1;
  if (n < 2) return -2;
  // The LP's tolerances are set on a private single-threaded child, so
  // the caller's environment, which other threads read, stays untouched.
  ZLVENV *child = nullptr;
  int st = mip_childenv_open(env, 0, &child);
  if (st != 0) return st;
  const struct {
    int id;
    double v;
    bool dbl;
  } settings[] = {{ZLV_PARAM_PREIND, 0, false}, {ZLV_PARAM_THREADS, 1, false}, {ZLV_PARAM_EPRHS, 1e-9, true},
                  {ZLV_PARAM_EPOPT, 1e-9, true}, {ZLV_PARAM_EPMRK, 0.99, true}, {1017, 0, false}};
  for (const auto &s : settings) {
    // The first failing setting ends the loop; its status skips the LP and is returned after the
    // child is closed.
    if (st != 0) break;
    st = s.dbl ? zlvparams_set_dbl(child, s.id, s.v) : zlvparams_set_int(child, s.id, int32_t(s.v));
  }
  int f = 0;
  double r = 0.0;
  if (st == 0) {
    try {
      st = facet_in_child(child, n, weights, values, coefs, &r, capacity, t, &f);
    } catch (const std::bad_alloc &) {
      st = 1001;
    }
  }
  mip_childenv_close(env, &child);
  // The right-hand side is written on failure too, and may then be the unscaled 1, so callers must
  // look at the status and flag first.
  if (rhs != nullptr) *rhs = r;
  // The flag stays 0 with a negative status: the coefficients then hold
  // unscaled duals, and the exact cover maps negative statuses to 0 before
  // it tests the flag.
  if (flag != nullptr) *flag = st == 0 ? f : 0;
  return st;
}
