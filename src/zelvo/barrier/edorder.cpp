#include "zelvo/barrier/edorder.h"

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edamd.h"
#include "zelvo/runtime/zlvsys.h"

int edorder_order(ZLVENV *env, int32_t n, int32_t *lengths, int32_t **lists, const int32_t *,
                  int kind, int32_t *levels, int64_t, int32_t *perm, int64_t *lnz, int64_t *ops,
                  TimerRecord *timer, int denseoff) {
  if (ops != nullptr) *ops = 0;
  if (n <= 0) {
    if (lnz != nullptr) *lnz = 0;
    return 0;
  }
  if (kind != 1 && kind != 2) return kind == 3 ? 1811 : 1003;
  for (int32_t k = 0; k < n; ++k) perm[k] = k;
  Allocator *a = barinit_alloc(env);
  auto *labels = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n) * sizeof(int32_t)));
  if (labels == nullptr) return 1001;
  const int st = edamd_order(env, kind == 1 ? 0 : 1, n, lengths, lists, levels, perm, labels, lnz,
                             ops, timer, denseoff);
  zlvsys_free(a, &labels);
  return st;
}
