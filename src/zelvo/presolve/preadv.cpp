// Protected columns: columns presolve must keep in the presolved problem.
#include "zelvo/presolve/preadv.h"

#include "zelvo/api/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"


int preadv_copyprotected(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  load_free_protected(env, lp);
  if (cnt == 0) return 0;
  if (indices == nullptr) return 1004;
  if (cnt < 0) return 1003;
  // Indices are always checked: presolve writes a lock at each of them.
  s = zlvcheck_index_list(env, 'c', lp->lpdata->cols, cnt, indices);
  if (s != 0) return s;
  Allocator *a = env->allocator;
  ProtectedVars *pv = static_cast<ProtectedVars *>(zlvsys_calloc(a, 1, sizeof(ProtectedVars)));
  int32_t *copy = load_alloc<int32_t>(a, cnt);
  if (pv == nullptr || copy == nullptr) {
    if (pv != nullptr) zlvsys_free(a, &pv);
    if (copy != nullptr) zlvsys_free(a, &copy);
    return 1001;
  }
  for (int32_t t = 0; t < cnt; ++t) copy[t] = indices[t];
  pv->count = cnt;
  pv->index = copy;
  lp->protected_vars = pv;
  return 0;
}

int preadv_getprotected(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *indices, int32_t space,
                        int32_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  if (cnt != nullptr) *cnt = 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (surplus == nullptr) return 1004;
  const ProtectedVars *pv = lp->protected_vars;
  const int32_t c = pv != nullptr && pv->index != nullptr ? pv->count : 0;
  *surplus = space - c;
  if (*surplus < 0) return 1207;
  if (space > 0) {
    if (indices == nullptr || cnt == nullptr) return 1004;
    *cnt = c;
    for (int32_t t = 0; t < c; ++t) indices[t] = pv->index[t];
  }
  return 0;
}
