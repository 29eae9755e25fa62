// Column store of the grammar LP reader.
#include "zelvo/fileio/zlvvarinfo.h"

#include "zelvo/env/env.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int32_t kNameGrow = 60000;  // default of the column read size

// Sets only what zeroed memory would not give, for columns from to to-1. The zero objective and
// lower bound promised in the header have to come from the resize helpers.
void fill_new(LpVarInfo *v, int64_t from, int64_t to) {
  for (int64_t j = from; j < to; ++j) {
    v->upper[j] = 1e20;
    v->types[j] = 'C';
  }
}

}  // namespace

LpVarInfo *zlvvarinfo_create(ZLVENV *env, int32_t capacity, int *status) {
  const int32_t cap = capacity > 0 ? capacity : 1;
  auto *v = static_cast<LpVarInfo *>(zlvsys_calloc(env->allocator, 1, sizeof(LpVarInfo)));
  int s = v != nullptr ? 0 : 1001;
  if (s == 0) s = zlvlpmem_resize_all(env, 0, cap, 1, &v->objective, &v->lower, &v->upper, &v->types);
  if (s == 0) {
    // Name storage is planned at 19 bytes per column, so 100 columns get 1900 bytes. The product
    // is taken in 64 bits because it would pass the int32 range at about 113 million columns.
    v->names = nameset_create(env->allocator, cap, 19 * int64_t{cap}, '?', 1, &s);
    if (s == 0 && v->names == nullptr) s = 1001;
  }
  if (s != 0) {
    zlvvarinfo_free(env, &v);
    *status = 1001;
    return nullptr;
  }
  nameset_setgrowmode(v->names, 0);
  nameset_setnamegrow(v->names, kNameGrow);
  nameset_setbytegrow(v->names, 19 * int64_t{kNameGrow});
  fill_new(v, 0, cap);
  v->capacity = cap;
  *status = 0;
  return v;
}

void zlvvarinfo_grow(ZLVENV *env, LpVarInfo *v, int *status) {
  // Kept before the call, which updates v->capacity. Growing from 1000 to 1300 must fill columns
  // 1000 to 1299 only, or the bounds and types already read would be reset.
  const int32_t old = v->capacity;
  *status = zlvlpmem_grow_all(env, &v->capacity, 1, &v->objective, &v->lower, &v->upper, &v->types);
  if (*status == 0) fill_new(v, old, v->capacity);
}

void zlvvarinfo_release(ZLVENV *env, LpVarInfo **store, int32_t *count, double **objective,
                        double **lower, double **upper, char **types, NameSet **names,
                        int32_t *capacity) {
  if (store == nullptr || *store == nullptr) return;
  LpVarInfo *v = *store;
  if (count != nullptr) *count = v->count;
  if (capacity != nullptr) *capacity = v->capacity;
  // Each array handed out is nulled in the store so that the closing zlvvarinfo_free does not
  // release what the caller now owns.
  if (objective != nullptr) *objective = v->objective, v->objective = nullptr;
  if (lower != nullptr) *lower = v->lower, v->lower = nullptr;
  if (upper != nullptr) *upper = v->upper, v->upper = nullptr;
  if (types != nullptr) *types = v->types, v->types = nullptr;
  if (names != nullptr) *names = v->names, v->names = nullptr;
  zlvvarinfo_free(env, store);
}

void zlvvarinfo_free(ZLVENV *env, LpVarInfo **store) {
  if (store == nullptr || *store == nullptr) return;
  LpVarInfo *v = *store;
  Allocator *a = env->allocator;
  zlvsys_free(a, &v->objective);
  zlvsys_free(a, &v->lower);
  zlvsys_free(a, &v->upper);
  zlvsys_free(a, &v->types);
  nameset_free(a, &v->names);
  zlvsys_free(a, store);
}
