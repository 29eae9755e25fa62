// Single-row strengthening of a less-or-equal row over column bounds and
// types, and the bounds one such row implies.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Used for column widths and for comparing coefficients: a column with a narrower range counts as
// fixed, and magnitudes closer than this count as equal.
constexpr double kFixed = 1e-10;
// Scaled coefficients and right-hand sides above this size are not rounded.
constexpr double kBig = 2.1e9;

// The row under rewrite with the column data it is judged against.
struct Row {
  // The pointers refer to the caller's arrays, so each step rewrites the row in place and the next
  // step sees the result. work gathers the effort, which is charged once at the end.
  const char *ctype;
  const double *lb;
  const double *ub;
  int32_t *n;
  double *b;
  int32_t *ind;
  double *val;
  int32_t *carried;
  uint64_t work;
};

inline bool is_int(const Row &r, int32_t j) { return r.ctype != nullptr && r.ctype[j] != 'C'; }
inline bool is_int_at(const Row &r, int32_t k) { return is_int(r, r.ind[k]); }

// Finite maximum (or minimum) activity; false when a contribution is
// infinite.
bool max_activity(Row &r, double *out) {
  // The maximum is found as the negated minimum activity of the negated row. *out means something
  // only when the result is true.
  double s = 0;
  int32_t inf = 0;
  mipbb_link->mipminip_row_minactivity(*r.n, r.ind, r.val, r.lb, r.ub, 1, &s, &inf, &r.work);
  *out = -s;
  return inf == 0;
}
bool min_activity(Row &r, double *out) {
  int32_t inf = 0;
  mipbb_link->mipminip_row_minactivity(*r.n, r.ind, r.val, r.lb, r.ub, 0, out, &inf, &r.work);
  return inf == 0;
}

// Rounding b to a multiple of a common divisor is valid only when each term is a multiple of it,
// which a single continuous column spoils.
bool any_continuous(const Row &r) {
  for (int32_t k = 0; k < *r.n; ++k)
    if (!is_int_at(r, k)) return true;
  return false;
}

// Smallest magnitude, 0 when any entry is continuous.
double smallest_int_magnitude(const Row &r) {
  double m = 0;
  for (int32_t k = 0; k < *r.n; ++k) {
    if (!is_int_at(r, k)) return 0;
    const double a = std::fabs(r.val[k]);
    if (k == 0 || a < m) m = a;
  }
  return m;
}

bool all_magnitudes_equal(const Row &r) {
  for (int32_t k = 1; k < *r.n; ++k)
    if (std::fabs(std::fabs(r.val[k]) - std::fabs(r.val[0])) > kFixed) return false;
  return true;
}

// Keeps the entries for which keep(k) holds, the carried array in step.
template <class Keep>
void compact(Row &r, Keep keep) {
  // Writing never overtakes reading, so keep(k) still sees the original entry k.
  int32_t w = 0;
  for (int32_t k = 0; k < *r.n; ++k) {
    if (!keep(k)) continue;
    r.ind[w] = r.ind[k];
    r.val[w] = r.val[k];
    if (r.carried != nullptr) r.carried[w] = r.carried[k];
    ++w;
  }
  r.work += uint64_t(*r.n);
  *r.n = w;
}

void empty_row(Row &r) {
  *r.n = 0;
  *r.b = 0;
}

// Rounds b down to a multiple of g when its fraction is clearly positive.
bool divisor_round(Row &r, double g) {
  if (g == 0) return false;
  // Example: 2x + 4y <= 7 with g = 2 gives t = 3.5, and b becomes 6. A quotient such as 2.999999
  // is left alone, since it may be 3 blurred by rounding and cutting it to 2 would remove valid
  // points. The relative test does the same for large quotients.
  const double t = *r.b / g, f = t - std::floor(t);
  if (f > 1e-10 && 1 - f > 1e-5 && 1 - f > 1e-6 * std::fabs(t)) {
    *r.b = g * std::floor(t);
    return true;
  }
  return false;
}

// Coefficients 2 (the ones covering the slack alone) or 1 when every
// entry takes more than half of the slack.
bool unit_or_two(Row &r, double eps) {
  double mx = 0;
  if (!max_activity(r, &mx)) return false;
  // U is how far the activity must come down from its maximum. When each unit step brings more
  // than U / 2, any two steps suffice, and one suffices only for entries of at least U. Example
  // with binaries: 5x + 3y + 3z <= 6 has maximum 11 and U = 5, and becomes 2x + y + z <= 2.
  const double U = mx - *r.b;
  if (U < eps) return false;
  const double N = smallest_int_magnitude(r);
  // A continuous entry makes N zero and fails the test. A smallest coefficient of 1 or equal
  // magnitudes are excluded too, so a row already in this form is not rewritten in each round.
  if (!(U - 100 * eps > N && N > 0.5 * U - eps / 100) || std::fabs(N - 1) <= kFixed || *r.n < 2 ||
      all_magnitudes_equal(r))
    return false;
  for (int32_t k = 0; k < *r.n; ++k) {
    const double m = std::fabs(r.val[k]) >= U - eps ? 2.0 : 1.0;
    r.val[k] = r.val[k] > 0 ? m : -m;
  }
  // The first call showed all contributions to be finite. Columns and signs are unchanged, so this
  // one needs no test.
  max_activity(r, &mx);
  *r.b = mx - 2;
  return true;
}

// Integer coefficients larger than the slack above b are cut to it.
bool tighten_to_max(Row &r, double eps) {
  double mx = 0;
  if (!max_activity(r, &mx)) return false;
  // An integer step worth more than U satisfies the row no more than one worth exactly U. Example
  // with binaries: 5x + 3y <= 6 has maximum 8 and U = 2; x goes to 2 with b = 3, then y to 2 with
  // b = 2. Each change lowers b and the maximum activity alike, so U stays right for the whole
  // loop.
  const double U = mx - *r.b;
  if (U < std::max(0.01, eps)) return false;
  double M = smallest_int_magnitude(r);
  // The second case lowers an entry to U - M. Two steps of that entry must still cover U, which
  // holds only for M up to U / 2; beyond that the case is switched off.
  if (M > 0.5 * U + 1e-10) M = 0;
  bool changed = false;
  for (int32_t k = 0; k < *r.n; ++k) {
    if (!is_int_at(r, k)) continue;
    const double a = r.val[k], abs_a = std::fabs(a);
    double L = 0;
    if (abs_a > U + eps)
      L = U;
    else if (abs_a < U - 100 * eps && abs_a + M > U + 100 * eps)
      L = U - M;
    if (!(L > 0)) continue;
    const int32_t j = r.ind[k];
    if (a > 0) {
      r.val[k] = L;
      *r.b -= (a - L) * r.ub[j];
    } else {
      r.val[k] = -L;
      *r.b += (abs_a - L) * r.lb[j];
    }
    changed = true;
  }
  r.work += uint64_t(*r.n);
  return changed;
}

// Coefficients that only just fit beside the smallest one are raised to
// the room above the minimum activity.
bool raise_to_min(Row &r, double eps) {
  double mn = 0;
  if (!min_activity(r, &mn)) return false;
  // R is the room above the minimum activity. If an entry fits but leaves less than the smallest
  // coefficient K, its step excludes any other step, so it may use the whole room. Example with
  // binaries: 3x + 2y + 2z <= 4 has R = 4 and K = 2, and becomes 4x + 2y + 2z <= 4.
  const double R = *r.b - mn, K = smallest_int_magnitude(r);
  if (!(K > 0)) return false;
  bool changed = false;
  for (int32_t k = 0; k < *r.n; ++k) {
    const double a = r.val[k], abs_a = std::fabs(a);
    if (!(R - eps > abs_a && R + 100 * eps < abs_a + K)) continue;
    const int32_t j = r.ind[k];
    // b moves with the entry's contribution at its minimum, so R stays the same for the entries
    // that follow.
    if (a > 0) {
      *r.b += (R - a) * r.lb[j];
      r.val[k] = R;
    } else {
      *r.b -= (R - abs_a) * r.ub[j];
      r.val[k] = -R;
    }
    changed = true;
  }
  r.work += uint64_t(*r.n);
  return changed;
}

// A row that any one unit step of a large entry satisfies becomes a
// cardinality row over the large entries; redundant rows are emptied.
bool to_cardinality(Row &r, double eps, bool *emptied) {
  double mx = 0;
  if (!max_activity(r, &mx)) return false;
  const double U = mx - *r.b;
  // Even the maximum activity does not exceed b, so the row excludes nothing.
  if (U < eps) {
    empty_row(r);
    *emptied = true;
    return true;
  }
  double T = 0;
  int32_t small = 0, large = 0;
  for (int32_t k = 0; k < *r.n; ++k) {
    const int32_t j = r.ind[k];
    const double abs_a = std::fabs(r.val[k]);
    if (!is_int(r, j) || abs_a < U - eps) {
      // T is the most that the continuous and small entries can take off the maximum activity. If
      // this is below U, at least one step of a large entry is needed, and one is enough. Example
      // with binaries: 7x + 6y + z <= 8 has U = 6 and T = 1, and becomes x + y <= 1.
      T += abs_a * (r.ub[j] - r.lb[j]);
      ++small;
    } else if (abs_a > U + eps) {
      ++large;
    }
  }
  r.work += uint64_t(*r.n);
  // When each entry equals U within tolerance, the row already has this form and only its scale
  // would change. Leaving it alone lets the strengthening loop come to rest.
  if (!(T < U - 100 * eps) || (small == 0 && large == 0)) return false;
  compact(r, [&](int32_t k) { return is_int_at(r, k) && std::fabs(r.val[k]) >= U - eps; });
  for (int32_t k = 0; k < *r.n; ++k) r.val[k] = r.val[k] > 0 ? 1.0 : -1.0;
  max_activity(r, &mx);
  *r.b = mx - 1;
  return true;
}

// Large integer coefficients and b move towards 0 together by the room the
// small entries leave unused.
bool lower_large(Row &r, double eps) {
  double mn = 0;
  if (!min_activity(r, &mn)) return false;
  // D is the room above the minimum activity and T the most the small entries can use of it.
  // Without a large step the row needs only T, and with one the room left over is unchanged if b
  // and the coefficient fall together. Example with binaries: 5x + y + z <= 5 has D = 5, T = 2 and
  // J = 3, and becomes 2x + y + z <= 2.
  const double D = *r.b - mn;
  double T = 0;
  for (int32_t k = 0; k < *r.n; ++k) {
    const int32_t j = r.ind[k];
    const double abs_a = std::fabs(r.val[k]);
    if (!is_int(r, j) || abs_a < D - eps) T += abs_a * (r.ub[j] - r.lb[j]);
  }
  // T counts as at least 0.1 so that the lowered coefficients do not shrink to nothing. With T = 0
  // the step does not apply.
  const double J = T != 0 ? D - std::max(T, 0.1) : 0;
  if (!(J > 100 * eps)) return false;
  for (int32_t k = 0; k < *r.n; ++k) {
    const int32_t j = r.ind[k];
    if (!is_int(r, j) || std::fabs(r.val[k]) < D - eps) continue;
    if (r.val[k] > 0) {
      r.val[k] -= J;
      *r.b -= J * r.lb[j];
    } else {
      r.val[k] += J;
      *r.b += J * r.ub[j];
    }
  }
  *r.b -= J;
  r.work += 2 * uint64_t(*r.n);
  return true;
}

// The small shift lets a value just below an integer count as that integer, so the result can be
// very slightly negative.
inline double frac_part(double v) { return v - std::floor(v + 1e-10); }

void drop_tiny(Row &r) {
  compact(r, [&](int32_t k) { return std::fabs(r.val[k]) > 1e-10; });
}

// Scales the row by a small multiplier and rounds its coefficients to
// integers (up where the fraction beats b's), when that stays valid.
bool multiplier_round_a(Row &r, double eps) {
  // One start value, four further bases and at most two multiples for each of the five bases make
  // 15 entries at the most.
  double cand[16];
  int nc = 0;
  cand[nc++] = 1;
  const double bases[5] = {1, 0.5, 1.0 / 3, 0.25, 0.2};
  for (double d : bases) {
    const double f = frac_part(d * *r.b);
    if (d < 1) cand[nc++] = d;
    if (f > eps) {
      // The multiples push the fraction of b towards one half, and in the next line close to one.
      // For b = 5.25 and base 1 they are 2 and 3, giving fractions 0.5 and 0.75.
      if (f < 1.0 / 3 - eps) cand[nc++] = d * std::min(20.0, std::trunc(0.5 / f + 0.5));
      if (f < 0.5 - eps) cand[nc++] = d * std::min(20.0, std::trunc(std::floor((1 - 10 * eps) / f)));
    }
  }
  std::sort(cand, cand + nc);
  for (int c = 0; c < nc; ++c) {
    const double m = cand[c];
    // After sorting, only the last of several equal multipliers is tried.
    if (c + 1 < nc && cand[c + 1] - m <= 1e-10) continue;
    if (!(m > 0)) continue;
    const double mb = m * *r.b, f0 = frac_part(mb);
    double loss = 0, raise = 0;
    bool ok = true;
    for (int32_t k = 0; k < *r.n && ok; ++k) {
      const double a = m * r.val[k], fj = a - std::floor(a + 1e-10);
      // Columns of type 'I' must scale to whole coefficients; only the other types may have theirs
      // rounded here.
      if (std::fabs(a) > kBig || (std::fabs(fj) > 1e-10 && r.ctype[r.ind[k]] == 'I')) ok = false;
      if (fj < f0 + 0.001) {
        loss += fj;
      } else {
        loss += 1 - fj;
        raise += 1 - fj;
      }
    }
    r.work += uint64_t(*r.n);
    // For 0-1 columns, rounding up adds at most raise, so raise + f0 below 1 keeps each integer
    // point of the old row. The last test keeps the new row from admitting more. With multiplier
    // 1, 1.2x + 1.1y + 1.8z <= 2.5 has raise 0.2 and loss 0.5, and becomes x + y + 2z <= 2.
    if (!ok || !(std::fabs(mb) < kBig) || !(loss > 0.001) || !(raise + f0 < 0.999) ||
        !(raise + f0 > loss - 1e-10))
      continue;
    for (int32_t k = 0; k < *r.n; ++k) {
      const double a = m * r.val[k], fl = std::floor(a + 1e-10), fj = a - fl;
      r.val[k] = fj < f0 + 0.001 ? fl : fl + 1;
    }
    *r.b = std::floor(mb + 1e-10);
    drop_tiny(r);
    return true;
  }
  return false;
}

// The same with half-integral coefficients for b's fraction of one half or
// more.
bool multiplier_round_b(Row &r, double eps) {
  for (int k = 1; k <= 5; ++k) {
    double m = 1.0 / k;
    double f0 = frac_part(m * *r.b);
    if (f0 > eps && f0 < 0.5 - eps) {
      // Multiplies m until the fraction reaches one half: a fraction of 0.2 is taken three times
      // and becomes 0.6.
      m *= std::min(20.0, std::trunc(std::ceil((10 * eps + 0.5) / f0)));
      f0 = frac_part(m * *r.b);
    }
    if (!(f0 >= 0.5)) continue;
    double H = 0;
    bool ok = true;
    for (int32_t e = 0; e < *r.n && ok; ++e) {
      const double a = m * r.val[e], fj = a - std::floor(a + 1e-10);
      if (std::fabs(a) > kBig || (std::fabs(fj) > 1e-10 && r.ctype[r.ind[e]] == 'I')) ok = false;
      // Each coefficient goes down, to the integer or to the half above it, and H sums what is
      // lost. A total below f0 keeps the new row from admitting more. With multiplier 1, 0.7x +
      // 0.7y + 1.1z <= 1.6 over binaries has H = 0.5 and becomes 0.5x + 0.5y + z <= 1.
      H += fj < eps + f0 ? fj : fj - 0.5;
    }
    r.work += uint64_t(*r.n);
    const double mb = m * *r.b;
    if (!ok || !(std::fabs(mb) < kBig) || !(H > 0.001) || !(f0 < 0.999) || !(f0 > H - 1e-10)) continue;
    for (int32_t e = 0; e < *r.n; ++e) {
      const double a = m * r.val[e], fl = std::floor(a + 1e-10), fj = a - fl;
      r.val[e] = fj < eps + f0 ? fl : fl + 0.5;
    }
    *r.b = std::floor(mb + 1e-10);
    drop_tiny(r);
    return true;
  }
  return false;
}

// Whether the strengthening loop can do anything for the row at all.
bool loop_applies(const Row &r) {
  bool any = false, same = true;
  double O = 0;
  for (int32_t k = 0; k < *r.n; ++k) {
    if (!is_int_at(r, k)) continue;
    const double a = std::fabs(r.val[k]);
    if (!any) O = a;
    else if (std::fabs(a - O) > kFixed) same = false;
    any = true;
  }
  if (!any) return false;
  // With equal coefficients and b a multiple of them, as in 3x + 3y + 3z <= 6, there is nothing to
  // gain. With b = 7 the row goes on to the loop.
  if (same && O > 0) {
    const double q = *r.b / O;
    if (std::fabs(q) < kBig && std::fabs(*r.b - std::floor(q + 1e-10) * O) <= 1e-10) return false;
  }
  return true;
}

// Mode 4: the row bounded by a sub-MIP over itself. The rewritten row
// keeps a subsequence of its entries (no column is added when the side row
// is the row), so the carried array follows by matching columns. A failed
// sub-MIP leaves the row as the loop made it.
void submip_step(ZLVENV *env, Row &r, int *result) {
  std::vector<int32_t> side_ind;
  std::vector<double> side_val;
  try {
    // The call reads the row from these copies while it writes its result over r.ind and r.val.
    // The copies also serve afterwards to find out which entries survived.
    side_ind.assign(r.ind, r.ind + *r.n);
    side_val.assign(r.val, r.val + *r.n);
  } catch (const std::bad_alloc &) {
    return;
  }
  int32_t changes = 0;
  const int st = mipivar_link->mipivar_strengthen_by_submip(env, r.ctype, r.lb, r.ub, r.n, r.b, *r.b, r.ind, r.val, *r.n,
                                              side_ind.data(), side_val.data(), &changes);
  if (st != 0 || changes == 0) return;
  *result = 4;
  if (r.carried == nullptr) return;
  int32_t k = 0;
  // k never passes p, so a carried value is read before its place can be overwritten.
  for (int32_t p = 0; p < int32_t(side_ind.size()) && k < *r.n; ++p)
    if (side_ind[p] == r.ind[k]) r.carried[k++] = r.carried[p];
}

}  // namespace

void mipimpr_strengthenrow(ZLVENV *env, const char *ctype, const double *lb, const double *ub, int mode,
                           int32_t *n, double *b, int32_t *ind, double *val, int32_t *carried, int *code) {
  if (code != nullptr) *code = 0;
  if (mode == 5) mode = 3;
  if (mode <= 0 || n == nullptr || b == nullptr || *n < 0) return;
  if (zlvparams_int_or(env, 2084, 1) == 0) return;
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  Row r{ctype, lb, ub, n, b, ind, val, carried, 0};
  int result = 0;
  // Every exit after the set-up goes through here, so the work is charged and the code reported on
  // each of them.
  auto finish = [&]() {
    if (code != nullptr) *code = result;
    detmt_charge(env, r.work + uint64_t(*n));
  };
  // Fixed columns move into the right-hand side.
  for (int32_t k = 0; k < *n; ++k)
    if (ub[ind[k]] - lb[ind[k]] < kFixed) *b -= lb[ind[k]] * val[k];
  // The fixed columns' share must already have left b, because their coefficients are gone after
  // this.
  compact(r, [&](int32_t k) { return !(ub[ind[k]] - lb[ind[k]] < kFixed); });
  double mx = 0;
  if (max_activity(r, &mx) && *b + eps > mx) {
    empty_row(r);
    result = 1;
    return finish();
  }
  if (*n == 1) {
    if (is_int_at(r, 0)) {
      // One integer entry is its own divisor: 3x <= 7 gives the quotient 2.33, and b becomes 6.
      const double g = miputil_coefgcd(1, val, nullptr, detmt_env_clock(env), 1e-10);
      if (divisor_round(r, g)) result = 1;
    }
    return finish();
  }
  if (mode == 1 || *n < 2 || !loop_applies(r)) return finish();
  // The steps feed each other, so they repeat until a round changes nothing, at most 20 times. The
  // |= form has no short cut: an earlier success does not skip the later steps.
  for (int round = 0; round < 20; ++round) {
    bool changed = false, emptied = false;
    changed |= unit_or_two(r, eps);
    changed |= tighten_to_max(r, eps);
    changed |= raise_to_min(r, eps);
    changed |= to_cardinality(r, eps, &emptied);
    if (!emptied) {
      changed |= lower_large(r, eps);
      if (!any_continuous(r)) {
        // Mode 4 passes this test too, so its rows get multiplier rounding before the sub-MIP. The
        // second rounding checks the length again because the first may have dropped entries.
        if (mode >= 3 && *n >= 2) {
          if (multiplier_round_a(r, eps)) {
            changed = true;
            result = 3;
          }
          if (*n >= 2 && multiplier_round_b(r, eps)) {
            changed = true;
            result = 3;
          }
        }
        const double g = miputil_coefgcd(*n, val, nullptr, detmt_env_clock(env), 1e-10);
        changed |= divisor_round(r, g);
      }
    }
    if (!changed) break;
    // A 3 from an earlier round is kept even if later rounds change the row by other steps.
    if (result < 3) result = 2;
    if (emptied || *n == 0) break;
  }
  if (std::fabs(*b) < 1e-13) *b = 0;
  if (mode == 4 && *n > 0) submip_step(env, r, &result);
  finish();
}

int32_t mipimpr_tighten_bounds_from_row(ZLVENV *env, double *lb, double *ub, const char *ctype, int32_t n,
                                        const int32_t *ind, double tolerance, double b, const double *val,
                                        int32_t *count, int32_t *list) {
  int32_t changed = 0;
  if (count != nullptr) *count = 0;
  if (n <= 0) return 0;
  double mn = 0;
  int32_t inf = 0;
  uint64_t work = 0;
  mipbb_link->mipminip_row_minactivity(n, ind, val, lb, ub, 0, &mn, &inf, &work);
  if (inf != 0) {
    detmt_charge(env, work);
    return 0;
  }
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // d is the room above the minimum activity plus a small allowance. It stays valid while bounds
  // change, because a positive entry adds its lower bound to the minimum but has its upper bound
  // tightened, and a negative entry the reverse.
  const double d = b - mn + 10 * eps;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = ind[k];
    const double a = val[k], abs_a = std::fabs(a);
    // If the column's whole range fits into the room, the row says nothing about it.
    if (abs_a < 1e-10 || !(d < (ub[j] - lb[j]) * abs_a)) continue;
    const double h = d / (abs_a - 1e-10);
    const bool integer = ctype != nullptr && ctype[j] != 'C';
    bool took = false;
    if (a > 0) {
      // Example: 2x + 3y <= 7 with both integer columns in 0 to 10 has minimum 0, so x is limited
      // to 3.5 and rounded to 3, and y to 2.33 and rounded to 2. If b lies below the minimum
      // activity, d can be negative and the new bound then crosses the old one; the caller has to
      // look for that.
      const double nu = integer ? std::floor(lb[j] + h + tolerance) : lb[j] + h;
      // Only a real tightening counts, and a bound of 1e10 or more is not worth recording.
      if (nu < ub[j] - 1e-10 && nu < 1e10) {
        ub[j] = nu;
        took = true;
      }
    } else {
      const double nl = integer ? std::ceil(ub[j] - h - tolerance) : ub[j] - h;
      if (nl > lb[j] + 1e-10 && nl > -1e10) {
        lb[j] = nl;
        took = true;
      }
    }
    if (took) {
      if (list != nullptr) list[changed] = j;
      ++changed;
    }
  }
  detmt_charge(env, work + 2 * uint64_t(n));
  if (count != nullptr) *count = changed;
  return changed;
}
