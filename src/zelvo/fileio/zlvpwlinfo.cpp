// Breakpoint list.
#include "zelvo/fileio/zlvpwlinfo.h"

#include "zelvo/env/env.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/runtime/zlvsys.h"

// Holds breakpoints in two parallel arrays that share one count and one capacity. Clearing resets
// only the count, so the arrays are reused for the next definition. Growing enlarges both arrays
// before the capacity is raised.
LpPwlPoints *zlvpwlinfo_create(ZLVENV *env, int32_t capacity, int *status) {
  const int32_t cap = capacity > 0 ? capacity : 1;
  auto *l = static_cast<LpPwlPoints *>(zlvsys_calloc(env->allocator, 1, sizeof(LpPwlPoints)));
  if (l == nullptr || zlvlpmem_resize_all(env, 0, cap, 1, &l->x, &l->y) != 0) {
    // The zeroed allocation makes this work when only one array, or none, was made.
    zlvpwlinfo_free(env, &l);
    *status = 1001;
    return nullptr;
  }
  l->capacity = cap;
  *status = 0;
  return l;
}

void zlvpwlinfo_clear(LpPwlPoints *l) {
  if (l != nullptr) l->count = 0;
}

void zlvpwlinfo_grow(ZLVENV *env, LpPwlPoints *l, int *status) {
  *status = zlvlpmem_grow_all(env, &l->capacity, 1, &l->x, &l->y);
}

void zlvpwlinfo_free(ZLVENV *env, LpPwlPoints **list) {
  if (list == nullptr || *list == nullptr) return;
  LpPwlPoints *l = *list;
  zlvsys_free(env->allocator, &l->x);
  zlvsys_free(env->allocator, &l->y);
  zlvsys_free(env->allocator, list);
}
