#include "zelvo/mip/mipload.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

void mipload_install_ctype(ZLVENV *env, ZLVLP *lp, char **ctype) {
  if (lp == nullptr || lp->lpdata == nullptr || ctype == nullptr) return;
  LpData *d = lp->lpdata;
  if (d->ctype != nullptr && d->ctype != *ctype) zlvsys_free(env->allocator, &d->ctype);
  d->ctype = *ctype;
  *ctype = nullptr;
  if (d->ctype == nullptr) return;
  int32_t count = 0;
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->ctype[j] != 'C') ++count;
  for (int32_t j = d->cols; j < d->wcols && j < d->colcap; ++j) d->ctype[j] = 'C';
  d->nonc_count = count;
  freezer_invalidate(env, lp, 10);
  load_update_probtype(lp);
}

void mipload_freesos(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  LpData *d = lp->lpdata;
  // Special ordered sets, general constraints, indicator sets and cut
  // blocks have no constructor yet, so only the column types can be held.
  zlvsys_free(env->allocator, &d->ctype);
  d->nonc_count = 0;
}

int mipload_clone_mipdata(ZLVENV *env, ZLVLP *dst, const ZLVLP *src) {
  if (src == nullptr || dst == nullptr || src->lpdata == nullptr || dst->lpdata == nullptr)
    return 0;
  const LpData *s = src->lpdata;
  LpData *d = dst->lpdata;
  if (s->ctype == nullptr) return 0;
  char *copy = load_alloc<char>(env->allocator, d->colcap);
  if (copy == nullptr) return 1001;
  std::memset(copy, 'C', static_cast<size_t>(d->colcap));
  int32_t n = s->cols < d->cols ? s->cols : d->cols;
  std::memcpy(copy, s->ctype, static_cast<size_t>(n));
  mipload_install_ctype(env, dst, &copy);
  return 0;
}
