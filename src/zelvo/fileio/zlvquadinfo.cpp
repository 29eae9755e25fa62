// Quadratic term list.
#include "zelvo/fileio/zlvquadinfo.h"

#include "zelvo/env/env.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/runtime/zlvsys.h"

LpQuadInfo *zlvquadinfo_create(ZLVENV *env, int32_t capacity, int *status) {
  const int32_t cap = capacity > 0 ? capacity : 1;
  // Zeroed memory gives a count of 0 and null arrays, which lets the failure path below pass a
  // half-built list to zlvquadinfo_free.
  auto *l = static_cast<LpQuadInfo *>(zlvsys_calloc(env->allocator, 1, sizeof(LpQuadInfo)));
  if (l == nullptr || zlvlpmem_resize_all(env, 0, cap, 1, &l->first, &l->second, &l->values) != 0) {
    zlvquadinfo_free(env, &l);
    *status = 1001;
    return nullptr;
  }
  l->capacity = cap;
  *status = 0;
  return l;
}

void zlvquadinfo_clear(LpQuadInfo *l) {
  // Only the count drops; the arrays and the capacity stay for the next terms.
  if (l != nullptr) l->count = 0;
}

void zlvquadinfo_grow(ZLVENV *env, LpQuadInfo *l, int *status) {
  *status = zlvlpmem_grow_all(env, &l->capacity, 1, &l->first, &l->second, &l->values);
}

void zlvquadinfo_free(ZLVENV *env, LpQuadInfo **list) {
  if (list == nullptr || *list == nullptr) return;
  LpQuadInfo *l = *list;
  zlvsys_free(env->allocator, &l->first);
  zlvsys_free(env->allocator, &l->second);
  zlvsys_free(env->allocator, &l->values);
  // The list itself goes last, because the array pointers above are reached through it.
  zlvsys_free(env->allocator, list);
}
