/*
 * Looks in each row for coefficients that are fractions with small terms and reports a factor that
 * makes them integral. Fixed columns are left out of the row-wise copy built first. Each
 * non-integral value is split into whole and fractional part, find_fraction identifies the
 * fraction, and the results gather in N and D as numerators and denominators. Least common
 * multiples of these, capped at 1000, then give the factor.
 */
#include "zelvo/analysis/zlvcheckfraction.h"

#include <cmath>
#include <numeric>
#include <cstdint>

#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/model/load.h"

namespace {

constexpr int32_t iden[19] = {1, 3, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 61, 67, 71, 79};
constexpr int32_t iden2[48] = {6,  9,  12, 14, 15, 18, 21, 22, 24, 26, 28, 30, 31, 33, 34, 35,
                               36, 38, 39, 42, 44, 45, 46, 48, 49, 51, 52, 54, 55, 56, 57, 58,
                               59, 60, 62, 63, 65, 66, 68, 69, 70, 72, 73, 74, 75, 76, 77, 78};

struct Choice {
  double best = 1e-10;
  int32_t p = -1;
  int32_t q = -1;
  void consider(int32_t num, int32_t den, double g) {
    // Only a strictly smaller distance replaces the choice, so ties keep the first fraction found
    // and p stays -1 when nothing lies within 1e-10.
    const double dist = std::fabs(static_cast<double>(num) / den - g);
    if (dist < best) {
      best = dist;
      p = num;
      q = den;
    }
  }
};

// Bisection over numerators (numerator_of(mid)) for one denominator.
template <class Numerator, class Eligible>
void bisect(Choice &c, double g, int32_t q, int32_t hi, Numerator numerator_of, Eligible eligible) {
  // hi is exclusive, since mid stays below it; a limit of 19 therefore keeps iden[mid] inside the
  // array. The numerators must ascend with mid for the halving to work.
  int32_t lo = 0, w = hi;
  do {
    const int32_t mid = lo + w / 2;
    const int32_t p = numerator_of(mid);
    if (p > q) {
      hi = mid;
    } else {
      const double r = static_cast<double>(p) / q;
      if (eligible(p)) c.consider(p, q, g);
      bool stop = false;
      if (r >= g) {
        if (hi == mid) stop = true;
        else hi = mid;
      }
      if (!stop && g >= r) {
        if (lo == mid) stop = true;
        else lo = mid;
      }
      if (stop) break;
    }
    w = hi - lo;
  } while (w > 0);
}

// The fraction p/q nearest to g (within 1e-10) from the two denominator
// lists; false when none is.
bool find_fraction(double g, int32_t *p, int32_t *q) {
  Choice c;
  for (int k = 1; k < 19; ++k)
    bisect(c, g, iden[k], 78, [](int32_t mid) { return mid; }, [](int32_t) { return true; });
  if (c.p < 0)
    for (int32_t den : iden2)
      bisect(c, g, den, 19, [](int32_t mid) { return iden[mid]; },
             [den](int32_t num) { return std::gcd(num, den) == 1; });
  *p = c.p;
  *q = c.q;
  return c.p >= 0;
}

}  // namespace

int zlvcheck_fractions(ZLVENV *env, ZLVLP *lp) {
  CheckFrame frame(env);
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->cols;
  // Row-wise copy of the values of the columns that are not fixed.
  int64_t *beg = frame.alloc<int64_t>(int64_t{m} + 1);
  int32_t *N = frame.alloc<int32_t>(n);
  int32_t *D = frame.alloc<int32_t>(n);
  if (beg == nullptr || N == nullptr || D == nullptr) return 1001;
  auto fixed = [&](int32_t j) { return std::fabs(d->ub[j] - d->lb[j]) < 1e-10; };
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (fixed(j)) continue;
    // Counts go one slot ahead so that the running sum below turns them into row starts; beg has
    // to come zeroed from alloc.
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) ++beg[d->matind[k] + 1];
    nz += d->matcnt[j];
  }
  for (int32_t i = 0; i < m; ++i) beg[i + 1] += beg[i];
  double *val = frame.alloc<double>(nz);
  int64_t *fill = frame.alloc<int64_t>(m);
  if (val == nullptr || fill == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) fill[i] = beg[i];
  for (int32_t j = 0; j < n; ++j) {
    if (fixed(j)) continue;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
      val[fill[d->matind[k]]++] = d->matval[k];
  }

  for (int32_t i = 0; i < m; ++i) {
    int64_t integral = 0;
    int32_t count = 0;
    for (int64_t k = beg[i]; k < beg[i + 1]; ++k) {
      double h = 0.0;
      const double g = std::modf(std::fabs(val[k]), &h);
      if (g < 1e-10) {
        ++integral;
      } else if (g > 1e-10 && 1.0 - g > 1e-10 && h < 1000.0) {
        int32_t p = 0, q = 0;
        if (find_fraction(g, &p, &q)) {
          // Numerator of the whole value: 2.3333... has h = 2 and fraction 1/3, giving 1 + 2 * 3 =
          // 7 over 3.
          N[count] = p + static_cast<int32_t>(std::trunc(h * q));
          D[count] = q;
          ++count;
        }
      }
    }
    if (count == 0) continue;
    int64_t X = 1;
    bool have_x = true;
    for (int32_t k = 0; k < count && have_x; ++k) {
      X = std::lcm(X, N[k]);
      if (X > 1000) have_x = false;
    }
    ModelIssueFraction data{0, 0, 0, i};
    bool report = false;
    if (have_x) {
      int64_t B = 1;
      bool have_b = true;
      for (int32_t k = 0; k < count && have_b; ++k) {
        // B / X is the factor sought: N/D times B/X equals B / (X/N * D), a whole number. For 2/3
        // and 4/3, X is 4 and B is lcm(6, 3) = 6, so the factor is 6/4, stored as 1, 1, 2.
        B = std::lcm(B, X / N[k] * D[k]);
        if (B > 1000) have_b = false;
      }
      // No fallback here: the denominators alone are tried only when the numerators exceeded the
      // cap.
      if (!have_b) continue;
      if (integral == 0) {
        const int64_t v = B / X, r = B % X;
        if (r == 0) {
          data = {static_cast<int32_t>(v), 0, 0, i};
        } else {
          const int64_t c = std::gcd(X, r);
          data = {static_cast<int32_t>(v), static_cast<int32_t>(r / c), static_cast<int32_t>(X / c), i};
        }
        report = true;
      } else if (B < 1000) {
        // With integral entries in the row the factor must itself be whole, so B is used
        // undivided.
        data = {0, static_cast<int32_t>(B), 1, i};
        report = true;
      }
    } else {
      int64_t Y = 1;
      bool have_y = true;
      for (int32_t k = 0; k < count && have_y; ++k) {
        Y = std::lcm(Y, D[k]);
        if (Y > 1000) have_y = false;
      }
      if (have_y && Y < 1000) {
        data = {0, static_cast<int32_t>(Y), 1, i};
        report = true;
      }
    }
    if (report) {
      const int s = zlvmodelasst_report(env, 1047, &data);
      if (s != 0) return s;
    }
  }
  return 0;
}
