// Knapsack rows: relaxation of a row into a.y <= b over binaries and their
// complements, strengthened by the single-row strengthening under the
// row's memo, and the root classification of all rows.
#include "zelvo/mipstruct/mipknap.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Exact comparison: a binary already fixed by its bounds does not qualify.
bool free_binary(const char *ctype, const double *lower, const double *upper, int32_t j) {
  return ctype[j] == 'B' && lower[j] == 0.0 && upper[j] == 1.0;
}

}  // namespace

// dense must be all zero on entry, since a nonzero entry means "already listed"; it is zero again
// on return. The arrays in out need room for every listed binary.
void mipknap_relax_row(ZLVENV *env, const int32_t *partner, const char *ctype, const double *lower,
                       const double *upper, int32_t ncols, double rhs, int64_t count, const int32_t *ind,
                       const double *val, int negate, int reject_equal, uint32_t memo, double *dense,
                       MipKnapsack *out, uint32_t *new_memo) {
  // Negation turns a >= row into <= form, so the rest handles one direction only.
  const double s = negate != 0 ? -1.0 : 1.0;
  double b = s * rhs;
  bool pure = true;
  int32_t listed = 0;
  int32_t *list = out->columns;  // the listed binaries, turned into entries below
  for (int64_t k = 0; k < count; ++k) {
    const int32_t j = ind[k];
    const double a = s * val[k];
    if (j >= 0 && j < ncols && ctype[j] == 'B') {
      if (lower[j] != 0.0 || upper[j] != 1.0) {
        // A binary fixed at 1 takes its coefficient off b, one fixed at 0 leaves b alone.
        b -= lower[j] * a;
      } else {
        if (dense[j] == 0.0) list[listed++] = j;
        dense[j] += a;
        // Coefficients 2 and -2 on the same column cancel to 0, and a third entry would then list
        // it twice. The placeholder prevents that and is dropped by the 1e-10 tests below.
        if (dense[j] == 0.0) dense[j] = 1e-300;  // stays listed once touched
      }
      continue;
    }
    // A column with negative coefficient is replaced by upper[j] times its partner binary, a
    // relaxation as long as x is at most upper[j] * z. Example: -1 * x with upper bound 5 becomes
    // -5 * z.
    if (partner != nullptr && j >= 0 && j < ncols && partner[j] >= 0 && partner[j] < ncols && a < 0 &&
        free_binary(ctype, lower, upper, partner[j])) {
      const int32_t z = partner[j];
      if (dense[z] == 0.0) list[listed++] = z;
      dense[z] += upper[j] * a;
      if (dense[z] == 0.0) dense[z] = 1e-300;
      pure = false;
      continue;
    }
    // Other columns go in at their smallest contribution, which can only weaken the row.
    b -= (a > 0 ? lower[j] : upper[j]) * a;
  }
  int32_t len = 0;
  // Entries overwrite the list they are read from. This works because len never exceeds q and j is
  // read first.
  for (int32_t q = 0; q < listed; ++q) {
    const int32_t j = list[q];
    const double v = dense[j];
    dense[j] = 0.0;
    if (v > 1e-10) {
      out->columns[len] = j;
      out->weights[len] = v;
      out->complemented[len++] = 0;
    } else if (v < -1e-10) {
      // A negative weight is turned round through y = 1 - (1 - y): 3a - 2b <= 1 becomes 3a + 2(1 -
      // b) <= 3.
      out->columns[len] = j;
      out->weights[len] = -v;
      out->complemented[len++] = 1;
      b -= v;
    }
  }
  if (env != nullptr) detclock_charge(detmt_env_clock(env), uint64_t(count) + uint64_t(listed));
  // Strengthened with the memo as the mode; every item is a [0, 1] binary
  // (or its complement), so the columns' own bounds serve.
  int code = 0;
  if (env != nullptr && len > 0)
    mipimpr_strengthenrow(env, ctype, lower, upper, int(memo), &len, &b, out->columns, out->weights,
                          out->complemented, &code);
  if (new_memo != nullptr) *new_memo = uint32_t(code);
  double sum = 0.0;
  for (int32_t q = 0; q < len; ++q) sum += out->weights[q];
  const double feastol = env != nullptr ? zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) : 1e-6;
  out->rhs = b;
  // If all items together do not exceed b by the margin, the row excludes nothing and gets length
  // -1. The negated test also catches NaN.
  if (!(sum - b >= 10.0 * feastol) || !std::isfinite(b)) {
    out->length = -1;
    return;
  }
  // Equal weights, as in 2a + 2b + 2c <= 4, are rejected on request, but only when no partner was
  // substituted and the strengthening reported no change.
  if (reject_equal != 0 && pure && code == 0) {
    bool equal = true;
    for (int32_t q = 1; q < len && equal; ++q) equal = std::fabs(out->weights[q] - out->weights[0]) <= 1e-10;
    if (equal) {
      out->length = -1;
      return;
    }
  }
  out->length = len;
}

void mipknap_relax_row_nomemo(ZLVENV *env, const int32_t *partner, const char *ctype, const double *lower,
                              const double *upper, int32_t ncols, double rhs, int64_t count, const int32_t *ind,
                              const double *val, int negate, int reject_equal, uint32_t memo, double *dense,
                              MipKnapsack *out) {
  mipknap_relax_row(env, partner, ctype, lower, upper, ncols, rhs, count, ind, val, negate, reject_equal, memo, dense,
                    out, nullptr);
}

int mipknap_classify(ZLVENV *env, int32_t nrows, int32_t ncols, const int64_t *beg, const int64_t *end,
                     const int32_t *ind, const double *val, const double *rhs, const char *sense, const char *ctype,
                     const double *lower, const double *upper, const int32_t *partner, int32_t short_limit,
                     uint32_t *memo, int32_t *knapsacks_out, int32_t *short_out, int64_t *short_length_out,
                     int32_t *columns, double *weights, int32_t *complemented, double *dense) {
  *knapsacks_out = 0;
  *short_out = 0;
  *short_length_out = 0;
  // Wraps the caller's buffers, which each row and side overwrites; only the memo bits and the
  // counts survive.
  MipKnapsack k{0, columns, weights, complemented, 0.0};
  for (int32_t r = 0; r < nrows; ++r) {
    const int64_t n = end[r] - beg[r];
    // side doubles as the negate flag. An equation passes through both sides and can count as two
    // knapsacks.
    for (int side = 0; side < 2; ++side) {
      const bool use = side == 0 ? (sense[r] == 'L' || sense[r] == 'E') : (sense[r] == 'G' || sense[r] == 'E');
      if (!use) continue;
      // Each side keeps its own three memo bits, 6 to 8 as written and 9 to 11 negated, so
      // updating one leaves the other untouched.
      const int shift = side == 0 ? 6 : 9;
      uint32_t m = (memo[r] >> shift) & 7u, nm = m;
      mipknap_relax_row(env, partner, ctype, lower, upper, ncols, rhs[r], n, ind + beg[r], val + beg[r], side, 1, m,
                        dense, &k, &nm);
      memo[r] = (memo[r] & ~(7u << shift)) | ((nm & 7u) << shift);
      // Rejected rows (-1) and single items are no knapsacks.
      if (k.length > 1) {
        ++*knapsacks_out;
        memo[r] |= side == 0 ? MIPKNAP_ROW : MIPKNAP_NEGATED;
        if (k.length <= short_limit) {
          memo[r] |= side == 0 ? MIPKNAP_ROW_SHORT : MIPKNAP_NEGATED_SHORT;
          ++*short_out;
          *short_length_out += k.length;
        }
      }
    }
  }
  return 0;
}
