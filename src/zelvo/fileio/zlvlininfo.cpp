// Linear term list.
#include "zelvo/fileio/zlvlininfo.h"

#include "zelvo/env/env.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/runtime/zlvsys.h"

// Keeps two parallel arrays, columns and values, that share one capacity and are resized together;
// clearing a list resets its count and leaves both arrays in place for the next use.
LpLinInfo *zlvlininfo_create(ZLVENV *env, int32_t capacity, int *status) {
  const int32_t cap = capacity > 0 ? capacity : 1;
  auto *l = static_cast<LpLinInfo *>(zlvsys_calloc(env->allocator, 1, sizeof(LpLinInfo)));
  if (l == nullptr || zlvlpmem_resize_all(env, 0, cap, 1, &l->columns, &l->values) != 0) {
    // Covers both failures: a null l is ignored by zlvlininfo_free, and a struct without its
    // arrays is released here.
    zlvlininfo_free(env, &l);
    *status = 1001;
    return nullptr;
  }
  l->capacity = cap;
  *status = 0;
  return l;
}

void zlvlininfo_clear(LpLinInfo *l) {
  if (l != nullptr) l->count = 0;
}

void zlvlininfo_grow(ZLVENV *env, LpLinInfo *l, int *status) {
  *status = zlvlpmem_grow_all(env, &l->capacity, 1, &l->columns, &l->values);
}

void zlvlininfo_free(ZLVENV *env, LpLinInfo **list) {
  if (list == nullptr || *list == nullptr) return;
  LpLinInfo *l = *list;
  zlvsys_free(env->allocator, &l->columns);
  zlvsys_free(env->allocator, &l->values);
  zlvsys_free(env->allocator, list);
}
