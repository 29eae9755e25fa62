// Generic general-constraint operations by kind id: counts, records,
// names and deletion. Kinds 1 to 5 go to their owners.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Accepts a null problem or one without data, so callers need to test just the returned block.
GconstrBlock *block_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr;
}

// Null both for an id out of range and for a kind without a registry entry, so each use needs a
// test.
const GcKindOps *ops_of(int32_t kind) {
  return kind >= 0 && kind < GC_NKINDS ? mipbblin_kind_registry[kind] : nullptr;
}

// Frees one element and withdraws its column references, but leaves the element array, the counts
// and the names alone; mipbblin_gc_delrange and mipbblin_gc_delset bring those into line.
void release_element(ZLVENV *env, GconstrBlock *b, int32_t kind, GcElement **pe) {
  GcElement *e = *pe;
  auto withdraw = [&](auto *head) {
    for (auto *n = head; n != nullptr; n = n->next)
      mipbblin_colref_withdraw(b, n->indices, n->count, n->flag);
  };
  // References are withdrawn first, because the kind's free entry may release the memory in which
  // these lists live.
  withdraw(e->ilists);
  withdraw(e->exprs);
  withdraw(e->rows);
  const GcKindOps *ops = ops_of(kind);
  if (e->data != nullptr && ops != nullptr && ops->free != nullptr) ops->free(env, &e->data);
  zlvsys_free(env->allocator, pe);
}

int sos_count(const ZLVLP *lp) {
  const SosData *sos = lp->lpdata->sos;
  return sos != nullptr ? sos->count : 0;
}

}  // namespace

// The block is a separate argument, so a caller can count in one that is not attached to lp; it
// matters only for kinds not answered by the switch. Invalid input gives 0, not an error.
int32_t mipbblin_gc_count_block(ZLVENV *env, const ZLVLP *lp, const GconstrBlock *b,
                                int32_t kind) {
  if (kind <= 0 || lp == nullptr || !ouris_is_problem(lp) || lp->lpdata == nullptr) return 0;
  switch (kind) {
    case 1:
    case 2: return query_numcols(env, const_cast<ZLVLP *>(lp));
    case GC_KIND_ROWS: return query_numrows(env, const_cast<ZLVLP *>(lp));
    case GC_KIND_QCONSTRS: return load_link_qc_count(lp);
    case GC_KIND_SOS: return sos_count(lp);
    default: break;
  }
  if (b == nullptr || kind >= b->nkinds) return 0;
  return b->kinds[kind].count;
}

int32_t mipbblin_gc_count(ZLVENV *env, const ZLVLP *lp, int32_t kind) {
  return mipbblin_gc_count_block(env, lp, block_of(lp), kind);
}

// Null also when the kind exists but has no name set.
NameSet *mipbblin_gc_get(const GconstrBlock *b, int32_t kind) {
  if (b == nullptr || kind < 0 || kind >= b->nkinds) return nullptr;
  return b->kinds[kind].names;
}

// Returns the block's own element, not a copy; the pointer is good until that element is deleted.
GcElement *mipbblin_gc_element(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index) {
  GconstrBlock *b = block_of(lp);
  if (b == nullptr || kind < GC_KIND_INDICATOR || kind >= b->nkinds) return nullptr;
  if (!api_check_range(env, "ZLVPgcGetData", index, index, 0, b->kinds[kind].count))
    return nullptr;
  // Applied before the element is handed out, so that the caller sees column indices in the
  // current numbering.
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  return b->kinds[kind].elements[index];
}

// The data still belongs to the block. On 1200 the result is not written.
int mipbblin_gc_getdata(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index, void **result) {
  GcElement *e = mipbblin_gc_element(env, lp, kind, index);
  if (e == nullptr) return 1200;
  *result = e->data;
  return 0;
}

int mipbblin_gc_getlingc(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index, GcElement **result) {
  GconstrBlock *b = block_of(lp);
  // A missing block or unsupported kind counts as 0 elements, so the range check rejects the index
  // before b is used.
  const int32_t n = b != nullptr && kind >= GC_KIND_INDICATOR && kind < b->nkinds ? b->kinds[kind].count : 0;
  if (!api_check_range(env, "ZLVPgcGetLinGC", index, index, 0, n)) return 1200;
  if (result == nullptr) return 1004;
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  *result = b->kinds[kind].elements[index];
  return 0;
}

// Names of special ordered sets are kept with the set data, the others in the block. Null stands
// for a bad index as well as for a kind without names.
const char *mipbblin_gc_getname(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index) {
  if (kind == GC_KIND_SOS) {
    const SosData *sos = lp->lpdata->sos;
    if (sos == nullptr || sos->names == nullptr || index < 0 || index >= sos->count) return nullptr;
    return nameset_getname(sos->names, index);
  }
  GconstrBlock *b = block_of(lp);
  if (b == nullptr || kind < GC_KIND_INDICATOR || kind >= b->nkinds) return nullptr;
  if (!api_check_range(env, "ZLVgcGetName", index, index, 0, b->kinds[kind].count)) return nullptr;
  if (b->kinds[kind].names == nullptr) return nullptr;
  return nameset_getname(b->kinds[kind].names, index);
}

int mipbblin_gc_setname(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t index, const char *name) {
  if (kind == GC_KIND_SOS) {
    const char *one[1] = {name};
    return mipload_chgsosname(env, lp, 1, &index, one);
  }
  GconstrBlock *b = block_of(lp);
  if (b == nullptr || kind < GC_KIND_INDICATOR || kind >= b->nkinds) return 1200;
  GcKindEntry &ke = b->kinds[kind];
  if (!api_check_range(env, "ZLVgcSetName", index, index, 0, ke.count)) return 1200;
  // A kind has no name set until one of its constraints is first named.
  if (ke.names == nullptr) {
    int s = 0;
    int32_t cap = ke.capacity > 0 ? ke.capacity : 1;
    ke.names = nameset_create(env->allocator, cap, int64_t(cap) * 18, 'i', 1, &s);
    if (ke.names == nullptr) return s != 0 ? s : 1001;
    // Enters all existing constraints without a name, so that position i in the set matches
    // element i; the requested name is then put in by the change below.
    s = nameset_add(env->allocator, ke.names, ke.count, nullptr);
    if (s != 0) {
      // Freed again so that the kind is back to having no names, and a later call starts over.
      nameset_free(env->allocator, &ke.names);
      return s;
    }
  }
  const char *one[1] = {name};
  return nameset_chgnames(env->allocator, ke.names, 1, &index, one);
}

// Answers 1210 when the kind is empty or the name is not found, and 1219 when the kind has no name
// set. The index is written only on success.
int mipbblin_gc_index_by_name(ZLVENV *env, ZLVLP *lp, int32_t kind, const char *name,
                              int32_t *index) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (!ouris_is_env(env)) return 1002;
  // Pending changes are flushed first, so the index found refers to the current constraints.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  GconstrBlock *b = block_of(lp);
  if (b == nullptr || b->kinds[GC_KIND_INDICATOR].names == nullptr) return 1219;
  if (name == nullptr || index == nullptr) return 1004;
  if (kind <= 0 || kind >= b->nkinds || b->kinds[kind].count == 0) return 1210;
  if (b->kinds[kind].names == nullptr) return 1219;
  const int32_t i = nameset_find(b->kinds[kind].names, name);
  if (i < 0) return 1210;
  *index = i;
  return 0;
}

// Fills records[0] to records[end - begin] with newly made records that the caller owns. A failure
// midway leaves the earlier ones in place.
int mipbblin_getgconstrs(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end,
                         void **records) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (records == nullptr) return 1004;
  if (kind < 1 || kind > 9) return 1003;
  // These two kinds succeed without writing to records, so the caller must not read the array
  // afterwards.
  if (kind == GC_KIND_ROWS || kind == GC_KIND_QCONSTRS) return 0;
  if (kind == GC_KIND_SOS) {
    const SosData *sos = lp->lpdata->sos;
    const int32_t n = sos_count(lp);
    if (!api_check_range(env, "ZLVgetgconstrs", begin, end, 0, n)) return 1200;
    // Cleared up front, so that after a failure the caller can tell the records made from the
    // slots not reached.
    for (int32_t i = begin; i <= end; ++i) records[i - begin] = nullptr;
    for (int32_t i = begin; i <= end; ++i) {
      // begins holds one entry more than there are sets: with {0, 3, 5}, set 1 has 2 members
      // starting at position 3.
      const int64_t b = sos->begins[i], cnt = sos->begins[i + 1] - b;
      const char *nm = sos->names != nullptr ? nameset_getname(sos->names, i) : nullptr;
      // Includes the terminating zero, so a length of 0 stands for no name and leads to a null
      // name pointer.
      const size_t len = nm != nullptr ? std::strlen(nm) + 1 : 0;
      uint64_t total = 0;
      if (!zlvsys_size_sum(&total, 4, sizeof(GcSosRecord), 1, sizeof(int32_t), cnt, sizeof(double),
                           cnt, size_t(1), len))
        return 1001;
      auto *base = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(total)));
      if (base == nullptr) return 1001;
      auto *r = reinterpret_cast<GcSosRecord *>(base);
      // Record, indices, weights and name share one block, each part starting at a multiple of 16;
      // 3 indices take 12 bytes and the weights follow 16 bytes later. The interior pointers must
      // never be freed on their own.
      size_t off = (sizeof(GcSosRecord) + 15) & ~size_t(15);
      r->indices = reinterpret_cast<int32_t *>(base + off);
      off += (size_t(cnt) * sizeof(int32_t) + 15) & ~size_t(15);
      r->weights = reinterpret_cast<double *>(base + off);
      off += (size_t(cnt) * sizeof(double) + 15) & ~size_t(15);
      r->name = len > 0 ? base + off : nullptr;
      if (cnt > 0) {
        std::memcpy(r->indices, sos->members + b, size_t(cnt) * sizeof(int32_t));
        std::memcpy(r->weights, sos->weights + b, size_t(cnt) * sizeof(double));
      }
      if (len > 0) std::memcpy(r->name, nm, len);
      r->count = int32_t(cnt);
      r->type = sos->types[i];
      records[i - begin] = r;
    }
    return 0;
  }
  GconstrBlock *b = block_of(lp);
  if (b == nullptr || kind >= b->nkinds) return 1200;
  if (!api_check_range(env, "ZLVgetgconstrs", begin, end, 0, b->kinds[kind].count)) return 1200;
  if (end < begin) return 0;
  const GcKindOps *ops = ops_of(kind);
  if (ops == nullptr || ops->copy == nullptr) return 1003;
  // The copies must carry current column indices, so the map is applied before the first one is
  // made.
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  for (int32_t i = begin; i <= end; ++i) {
    int s = ops->copy(env, nullptr, b->kinds[kind].elements[i]->data, &records[i - begin]);
    if (s != 0) return s;
  }
  return 0;
}

// Clamps the range silently instead of reporting an error, which suits internal callers such as
// roll_back; mipbblin_gc_delete checks the range and sends the notifications.
void mipbblin_gc_delrange(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end) {
  GconstrBlock *b = block_of(lp);
  if (b == nullptr || kind < GC_KIND_INDICATOR || kind >= b->nkinds || end < begin) return;
  GcKindEntry &ke = b->kinds[kind];
  if (begin < 0) begin = 0;
  if (end >= ke.count) end = ke.count - 1;
  if (end < begin) return;
  // Elements must hold current column indices before their references are withdrawn.
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  for (int32_t i = begin; i <= end; ++i) release_element(env, b, kind, &ke.elements[i]);
  // Names are removed over the same range, so that name i still belongs to element i.
  if (ke.names != nullptr) nameset_delrange(env->allocator, ke.names, begin, end);
  const int32_t n = end - begin + 1;
  // The ranges can overlap, hence memmove. With 6 elements and the range 1 to 2, elements 3 to 5
  // move to 1 to 3 and the count becomes 4.
  std::memmove(ke.elements + begin, ke.elements + end + 1,
               size_t(ke.count - end - 1) * sizeof(GcElement *));
  ke.count -= n;
  // Keeps the cursor within the array, since mipbblin_linearize uses it as a loop bound.
  if (ke.cursor > ke.count) ke.cursor = ke.count;
  b->total -= n;
  // Deleting the last general constraint of any kind frees the block, so callers must look it up
  // again and not use a saved pointer.
  if (b->total <= 0) mipbblin_gc_block_free(env, &lp->lpdata->gconstr);
}

// Passes each kind to its owner with an inclusive range. Column kinds 1 and 2 fall into the
// default branch and give 1200.
int mipbblin_gc_delete(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end) {
  int s = 0;
  switch (kind) {
    case GC_KIND_ROWS: s = uchange_delrows(env, lp, begin, end); break;
    case GC_KIND_QCONSTRS:
      if (!api_check_range(env, "ZLVdelgconstrs", begin, end, 0, load_link_qc_count(lp))) return 1200;
      if (end >= begin) s = socpload_delqconstrs(env, lp, begin, end);
      break;
    case GC_KIND_SOS: {
      const int32_t n = sos_count(lp);
      if (!api_check_range(env, "ZLVdelgconstrs", begin, end, 0, n)) return 1200;
      if (end < begin) break;
      // The deletion entry takes flags, so the range is turned into them: with 4 sets, 1 to 2
      // becomes 0, 1, 1, 0.
      auto *flags = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(n) + 1, sizeof(int32_t)));
      if (flags == nullptr) return 1001;
      for (int32_t i = begin; i <= end; ++i) flags[i] = 1;
      s = mipload_delsetsos(env, lp, flags);
      zlvsys_free(env->allocator, &flags);
      break;
    }
    default: {
      GconstrBlock *b = block_of(lp);
      if (kind < GC_KIND_INDICATOR || b == nullptr || kind >= b->nkinds) return 1200;
      if (!api_check_range(env, "ZLVdelgconstrs", begin, end, 0, b->kinds[kind].count)) return 1200;
      mipbblin_gc_delrange(env, lp, kind, begin, end);
      freezer_invalidate(env, lp, 12);
      break;
    }
  }
  // The solution pool hears of the change only when the deletion succeeded.
  if (s == 0) solpool_note_problem_change(env, lp, 1);
  return s;
}

int mipbblin_delgconstrs(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t begin, int32_t end) {
  if (kind < 1 || kind > 9) return 1003;
  // An empty range succeeds here, before the kind's own range check could reject it.
  if (end < begin) return 0;
  return mipbblin_gc_delete(env, lp, kind, begin, end);
}

// Nonzero flags select constraints for deletion. In the branches handled here the array is then
// rewritten to new indices, with -1 for deleted ones: {0, 1, 0} becomes {0, -1, 1}. It needs one
// entry per constraint of the kind.
int mipbblin_gc_delset(ZLVENV *env, ZLVLP *lp, int32_t kind, int32_t *flags) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (flags == nullptr) return 1004;
  if (kind < 1 || kind > 9) return 1003;
  int s = 0;
  if (kind == GC_KIND_ROWS) {
    s = uchange_delsetrows(env, lp, flags);
  } else if (kind == GC_KIND_SOS) {
    s = mipload_delsetsos(env, lp, flags);
  } else if (kind == GC_KIND_QCONSTRS) {
    // Deleting nothing and answering 0 would report a failure as success:
    // the flagged constraints are deleted, as the range deletion does.
    // Runs of flagged constraints go from the last one down, so that the
    // earlier indices stay valid; the flags become the new indices.
    const int32_t n = load_link_qc_count(lp);
    // For flags {1, 0, 1, 1} the run 2 to 3 is deleted first, then 0 to 0.
    for (int32_t i = n - 1; i >= 0 && s == 0;) {
      if (flags[i] == 0) {
        --i;
        continue;
      }
      int32_t first = i;
      while (first > 0 && flags[first - 1] != 0) --first;
      s = socpload_delqconstrs(env, lp, first, i);
      i = first - 1;
    }
    // Renumbering is skipped after an error, which leaves the caller's flags as they were given.
    int32_t kept = 0;
    for (int32_t i = 0; i < n && s == 0; ++i) flags[i] = flags[i] == 0 ? kept++ : -1;
  } else {
    GconstrBlock *b = block_of(lp);
    if (b == nullptr || kind < GC_KIND_INDICATOR || kind >= b->nkinds) return 1200;
    mipbblin_apply_colmap(b, detmt_env_clock(env));
    GcKindEntry &ke = b->kinds[kind];
    int32_t kept = 0;
    bool deleted = false;
    for (int32_t i = 0; i < ke.count; ++i) {
      if (flags[i] == 0) {
        flags[i] = kept;
        // kept is at most i, so the slot written has already been handled and no remaining element
        // is lost.
        ke.elements[kept++] = ke.elements[i];
      } else {
        release_element(env, b, kind, &ke.elements[i]);
        flags[i] = -1;
        --b->total;
        deleted = true;
      }
    }
    // Relies on the -1 marks set above and on the old count, so it runs before the count is
    // replaced. Going from the last name down keeps the earlier positions valid.
    if (ke.names != nullptr && deleted)
      for (int32_t i = ke.count - 1; i >= 0; --i)
        if (flags[i] < 0) nameset_delete(env->allocator, ke.names, i);
    ke.count = kept;
    if (ke.cursor > kept) ke.cursor = kept;
    freezer_invalidate(env, lp, 12);
    // Must come last, because ke refers into the block that is freed here.
    if (b->total <= 0) mipbblin_gc_block_free(env, &lp->lpdata->gconstr);
  }
  if (s == 0) solpool_note_problem_change(env, lp, 1);
  return s;
}
