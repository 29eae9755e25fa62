#include "zelvo/mip/miprtbds.h"

#include "zelvo/api/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"

namespace {

bool datacheck_on(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

bool semi(char t) { return t == 'S' || t == 'N'; }
bool plain(char t) { return t == 'B' || t == 'C' || t == 'I'; }

}  // namespace

int miprtbds_chgctype(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const char *ctypes) {
  if (!ouris_is_problem(lp)) return 1009;
  if (cnt == 0) return 0;
  if (cnt < 0) return 1003;
  if (indices == nullptr || ctypes == nullptr) return 1004;
  // Pending columns of the change cache count as columns.
  const int32_t total = query_numcols(env, lp);
  int s = 0;
  if (datacheck_on(env)) {
    s = zlvcheck_index_list(env, 'c', total, cnt, indices);
    if (s == 0) s = zlvcheck_ctypes(env, cnt, ctypes);
  } else {
    s = zlvcheck_indices(env, 'c', total, cnt, indices);
  }
  if (s != 0) return s;
  freezer_invalidate(env, lp, 8);
  LpData *d = lp->lpdata;
  if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
  bool bounds_or_pending = false;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = indices[k];
    const char t = ctypes[k];
    if (j < d->cols) {
      const char old = d->ctype[j];
      if (semi(old) && plain(t)) {
        d->lb[j] = 0.0;
        bounds_or_pending = true;
      }
      if (t == 'C' && old != 'C') --d->nonc_count;
      if (t != 'C' && old == 'C') ++d->nonc_count;
      d->ctype[j] = t;
    } else {
      s = cache_chgctype(env, d->cache, j, t);
      if (s != 0) return s;
      bounds_or_pending = true;
    }
  }
  if (bounds_or_pending) freezer_invalidate(env, lp, 4);
  load_update_probtype(lp);
  return 0;
}

int miprtbds_copyctype(ZLVENV *env, ZLVLP *lp, const char *ctypes) {
  if (!ouris_is_problem(lp)) return 1009;
  if (ctypes == nullptr) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  if (datacheck_on(env) && (s = zlvcheck_ctypes(env, d->cols, ctypes)) != 0) return s;
  freezer_invalidate(env, lp, 8);
  if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
  int32_t count = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    d->ctype[j] = ctypes[j];
    count += ctypes[j] != 'C';
  }
  for (int32_t j = d->cols; j < d->wcols && j < d->colcap; ++j) d->ctype[j] = 'C';
  detclock_charge(detmt_env_clock(env), uint64_t(d->cols > 0 ? d->cols : 0));
  d->nonc_count = count;
  load_update_probtype(lp);
  return 0;
}
