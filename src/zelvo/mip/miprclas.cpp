// Row classification into sixteen structural classes.
#include "zelvo/mip/miprclas.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute tolerance for coefficients and right-hand sides alike: a coefficient of 1 + 1e-12 no
// longer counts as 1.
constexpr double kEps = 1e-13;

// N counts the non-binary entries, B the non-zero binary ones, K and L those of B at +1 and at -1.
// The order of the tests matters because the patterns overlap: x + y >= 1 (K = 2, L = 0, r = 1)
// fits the first triple and, with K - 1 = 1, also the third, and gets class 0.
int32_t classify_one(char sense, double r, int32_t B, int32_t N, int32_t K, int32_t L) {
  const bool ranged = sense != 'E' && sense != 'G' && sense != 'L';
  if (N == 1 && B == 1) return sense == 'E' ? 14 : 13;
  if (N > 0) return 15;
  if (ranged) return 11;
  // 'G', 'E', 'L' map to the three members of a class triple.
  auto triple = [sense](int32_t g, int32_t e, int32_t l) { return sense == 'G' ? g : (sense == 'E' ? e : l); };
  if (B == K + L) {
    if (L == 0 && std::fabs(r - 1.0) <= kEps) return triple(0, 1, 2);
    // An entry of -1 is a complemented literal that lowers the right-hand side by one: x - y >= 0
    // has L = 1 and r = 1 - L, means x + (1 - y) >= 1 and gets class 3.
    if (std::fabs(r - 1.0 + L) <= kEps) return triple(3, 4, 5);
    // Here the complements of all literals form the row, which swaps the senses and so reverses
    // the triple: x + y + z <= 2 says that at least one is 0 and gets class 6.
    if (std::fabs(K - 1.0 - r) <= kEps) return triple(8, 7, 6);
    return sense == 'E' ? 10 : 9;
  }
  return sense == 'E' ? 12 : 11;
}

}  // namespace

int miprclas_classify_matrix(ZLVENV *env, int32_t rows, int32_t cols, const int64_t *matbeg,
                             const int64_t *matend, const int32_t *matind, const double *matval,
                             const char *ctypes, const char *senses, const double *rhs, int32_t *classes,
                             int32_t *summary) {
  std::memset(summary, 0, sizeof(int32_t) * kRowClassSummaryLength);
  if (rows <= 0) return 0;
  auto *cnt = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(rows) * 4, sizeof(int32_t)));
  if (cnt == nullptr) return 1001;
  // Four counters per row share one block, so one free releases them; the 64-bit products keep the
  // offsets from overflowing.
  int32_t *B = cnt, *N = cnt + rows, *K = cnt + 2 * int64_t(rows), *L = cnt + 3 * int64_t(rows);
  uint64_t work = 0;
  for (int32_t j = 0; j < cols; ++j) {
    const bool binary = ctypes != nullptr && ctypes[j] == 'B';
    for (int64_t k = matbeg[j]; k < matend[j]; ++k) {
      const int32_t i = matind[k];
      if (i < 0 || i >= rows) {
        zlvsys_free(env->allocator, &cnt);
        return 1003;
      }
      const double a = matval[k];
      if (!binary) {
        N[i] += 1;
      } else if (std::fabs(a) > kEps) {
        B[i] += 1;
        // classify_one returns before it reads K and L when N is positive, so unit entries need no
        // counting after a non-binary one.
        if (N[i] == 0) {
          if (std::fabs(a - 1.0) <= kEps) K[i] += 1;
          else if (std::fabs(a + 1.0) <= kEps) L[i] += 1;
        }
      }
    }
    work += uint64_t(matend[j] - matbeg[j]);
  }
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t c = classify_one(senses[i], rhs[i], B[i], N[i], K[i], L[i]);
    classes[i] = c;
    summary[c] += 1;
    if (senses[i] == 'E') summary[16] += 1;
    if (c <= 10) summary[17] += 1;
    if (c > 12) summary[18] += 1;
  }
  detmt_charge(env, work * 2 + uint64_t(rows) * 4);
  zlvsys_free(env->allocator, &cnt);
  return 0;
}

void miprclas_clear(ZLVENV *env, MipSearchState *state) {
  mipsoln_replace_rowclasses(env, state, nullptr);
  mipsoln_replace_classsummary(env, state, nullptr);
}

int miprclas_classify(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  // The old arrays go first, so that after a failure below the state holds none instead of classes
  // of another problem.
  miprclas_clear(env, state);
  const LpData *d = lp != nullptr ? lp->lpdata : nullptr;
  if (d == nullptr) return 1009;
  const int32_t m = d->rows;
  auto *classes = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(m > 0 ? m : 1) * 4));
  auto *summary = static_cast<int32_t *>(zlvsys_calloc(env->allocator, kRowClassSummaryLength, 4));
  if (classes == nullptr || summary == nullptr) {
    zlvsys_free(env->allocator, &classes);
    zlvsys_free(env->allocator, &summary);
    return 1001;
  }
  const int st = miprclas_classify_matrix(env, m, d->cols, d->matbeg, d->matend, d->matind, d->matval, d->ctype,
                                          d->sense, d->rhs, classes, summary);
  if (st != 0) {
    zlvsys_free(env->allocator, &classes);
    zlvsys_free(env->allocator, &summary);
    return st;
  }
  // From here the state holds both arrays, which is why the success path frees neither.
  mipsoln_replace_rowclasses(env, state, classes);
  mipsoln_replace_classsummary(env, state, summary);
  return 0;
}
