/*
 * Makes a name set independent of its store's address, so that the store can be replaced between
 * packing and unpacking. Between the two calls the names array holds numbers, not pointers, and
 * must not be read as text. Unpacking does not rebuild the lookup table.
 */
#include "zelvo/simplex/nameset32.h"

#include <cstdint>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/hash32.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/simplex/lpcomp.h"

namespace {

Allocator *env_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

}  // namespace

int nameset_pack(ZLVENV *env, NameSet *set, LpCompression *record) {
  if (set == nullptr) return 0;
  Allocator *a = env_alloc(env);
  hash_free(a, &set->table);
  if (set->count == 0) return 0;
  // Compaction has to come before the offsets are taken, since they are measured in the final
  // store. Offset 0 is a real name, which is why an empty slot needs a different marker.
  if (!set->compact) nameset_compact(set, 1);
  // A name slot without a name keeps a marker that unpacking turns back.
  for (int32_t i = 0; i < set->count; ++i)
    set->names[i] = set->names[i] == nullptr
                        ? reinterpret_cast<char *>(UINTPTR_MAX)
                        : reinterpret_cast<char *>(static_cast<uintptr_t>(set->names[i] - set->store));
  const int64_t tail = set->byte_cap - set->used;
  if (tail > 0) std::memset(set->store + set->used, 0, static_cast<size_t>(tail));
  detclock_charge(detmt_state_clock(env != nullptr ? env->det : nullptr),
                  static_cast<uint64_t>(set->count) + static_cast<uint64_t>(tail > 0 ? tail : 0) / 8);
  if (record != nullptr)
    lpcomp_add_block(env, record, reinterpret_cast<void **>(&set->store), set->used,
                     set->byte_cap);
  return 0;
}

void nameset_unpack(ZLVENV *env, NameSet *set) {
  if (set == nullptr) return;
  uint64_t names = 0;
  for (int32_t i = 0; i < set->count; ++i) {
    ++names;
    uintptr_t off = reinterpret_cast<uintptr_t>(set->names[i]);
    // Uses the current store pointer, so the store may have moved.
    set->names[i] = off == UINTPTR_MAX ? nullptr : set->store + off;
  }
  detclock_charge(detmt_state_clock(env != nullptr ? env->det : nullptr), names);
}
