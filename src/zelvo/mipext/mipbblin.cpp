// The general-constraint block: elements by kind, their names, the
// per-column reference counters and the pending column renumbering.
#include "zelvo/mipext/mipbblin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

// Indexed by kind id, so the order of the entries must follow the ids. The null slots make ops_of
// return null, which mipbblin_gc_change answers with 1003 for kinds it does not handle itself.
const GcKindOps *const mipbblin_kind_registry[GC_NKINDS] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    &constraints_indicator_ops, &constraints_pwl_ops, &constraints_min_ops,
    &constraints_max_ops};

namespace {

// The letter is handed to nameset_create for the kind's name set. Min and max differ by case
// alone, 'm' against 'M'.
int32_t name_letter(int32_t kind) {
  switch (kind) {
    case GC_KIND_INDICATOR: return 'i';
    case GC_KIND_PWL: return 'p';
    case GC_KIND_MIN: return 'm';
    case GC_KIND_MAX: return 'M';
    default: return 'G';
  }
}

// An id out of range and an id with an empty slot look the same to callers: both give null.
const GcKindOps *ops_of(int32_t kind) {
  return kind >= 0 && kind < GC_NKINDS ? mipbblin_kind_registry[kind] : nullptr;
}

// The link is read after f returns, so f may shrink a node but must not free it.
template <class Node, class F>
void each_node(Node *head, F f) {
  for (Node *n = head; n != nullptr; n = n->next) f(n);
}

// Releases the kind's record before the element that points to it. A null data pointer is skipped,
// which lets a caller detach a record it wants to keep.
void free_element(ZLVENV *env, int32_t kind, GcElement **pe) {
  GcElement *e = *pe;
  if (e == nullptr) return;
  const GcKindOps *ops = ops_of(kind);
  if (e->data != nullptr && ops != nullptr && ops->free != nullptr) ops->free(env, &e->data);
  zlvsys_free(env->allocator, pe);
}

// Keeps, in order, the entries whose mapped index is non-negative.
template <class Node>
void remap_node(Node *n, const int32_t *map, int32_t maplen) {
  // Compacts in place: k never passes i, so no unread entry is overwritten. With indices {2, 5, 7}
  // and a map sending 2 to 2, 5 to -1 and 7 to 6, the node ends as {2, 6} with count 2.
  int32_t k = 0;
  for (int32_t i = 0; i < n->count; ++i) {
    const int32_t j = n->indices[i];
    // An index outside the map is kept as it is, not dropped.
    const int32_t t = (j >= 0 && j < maplen) ? map[j] : j;
    if (t < 0) continue;
    n->indices[k] = t;
    // Index lists carry no coefficients, so the move of values is compiled for the other node
    // types alone.
    if constexpr (!std::is_same_v<Node, GcIndexList>) n->values[k] = n->values[i];
    ++k;
  }
  n->count = k;
}

// Starts at the indicator kind because the lower ids have no method table and their entries
// receive no elements.
template <class F>
void each_element(GconstrBlock *b, F f) {
  for (int32_t k = GC_KIND_INDICATOR; k < b->nkinds; ++k)
    for (int32_t i = 0; i < b->kinds[k].count; ++i) f(k, b->kinds[k].elements[i]);
}

// Each node's length is added to the work before remapping, so the charge covers dropped entries
// too and does not depend on how many survive.
void remap_all(GconstrBlock *b, const int32_t *map, int32_t maplen, DetClock *clock) {
  uint64_t work = 0;
  each_element(b, [&](int32_t, GcElement *e) {
    each_node(e->ilists, [&](auto *n) { work += n->count; remap_node(n, map, maplen); });
    each_node(e->exprs, [&](auto *n) { work += n->count; remap_node(n, map, maplen); });
    each_node(e->rows, [&](auto *n) { work += n->count; remap_node(n, map, maplen); });
  });
  detclock_charge(clock, work);
}

// Makes room for one more element. Capacity goes 0, 32, 64 and so on by doubling, then in steps of
// 128 and finally of 1 near the 32-bit limit; a kind already at INT32_MAX gets 1001.
int grow_kind(ZLVENV *env, GcKindEntry *k) {
  if (k->count < k->capacity) return 0;
  int64_t cap;
  if (k->capacity <= 0) {
    cap = 32;
  } else if (k->capacity < 1073741823) {
    cap = int64_t(k->capacity) * 2;
  } else if (k->capacity < 2147483519) {
    cap = int64_t(k->capacity) + 128;
  } else if (k->capacity < INT32_MAX) {
    cap = int64_t(k->capacity) + 1;
  } else {
    return 1001;
  }
  if (cap > INT32_MAX) cap = INT32_MAX;
  void *p = k->elements == nullptr
                ? zlvsys_malloc(env->allocator, size_t(cap) * sizeof(GcElement *))
                : zlvsys_realloc(env->allocator, k->elements, size_t(cap) * sizeof(GcElement *));
  if (p == nullptr) return 1001;
  // The entry changes only after the allocation succeeded, so on 1001 the old array and capacity
  // still hold.
  k->elements = static_cast<GcElement **>(p);
  k->capacity = int32_t(cap);
  return 0;
}

// A name set for a kind holding n default names.
NameSet *new_names(ZLVENV *env, int32_t cap, int32_t letter, int32_t n, int *status) {
  // Callers have to test *status rather than the returned pointer, since a failure while adding
  // the default names is reported there.
  if (cap < 1) cap = 1;
  NameSet *set = nameset_create(env->allocator, cap, int64_t(cap) * 18, letter, 1, status);
  if (set == nullptr) return nullptr;
  if (n > 0) {
    *status = nameset_add(env->allocator, set, n, nullptr);
    if (*status != 0) nameset_free(env->allocator, &set);
  }
  return set;
}

// Creates the column types first and the MIP data second, each only if absent, so repeated calls
// cost nothing.
int ensure_mip(ZLVENV *env, ZLVLP *lp) {
  if (lp->lpdata->ctype == nullptr) {
    int s = mipload_newctype(env, lp);
    if (s != 0) return s;
  }
  if (lp->mipdata == nullptr) {
    int s = mip_resetmipdata(env, lp);
    if (s != 0) return s;
  }
  return 0;
}

}  // namespace

// ---- Block ------------------------------------------------------------------

int mipbblin_gc_block_ensure(ZLVENV *env, ZLVLP *lp) {
  // Returns at once for a full block, widens one that has fewer kinds, and otherwise builds a new
  // one. A new block is attached to the problem as the last step, so a failure leaves the problem
  // without a block instead of with a partial one.
  LpData *d = lp->lpdata;
  GconstrBlock *b = d->gconstr;
  if (b != nullptr) {
    if (b->nkinds >= GC_NKINDS) return 0;
    void *p = zlvsys_realloc(env->allocator, b->kinds, sizeof(GcKindEntry) * GC_NKINDS);
    if (p == nullptr) return 1001;
    b->kinds = static_cast<GcKindEntry *>(p);
    // The added kind entries must be zeroed before nkinds covers them, because loops over the
    // kinds trust count, elements and names.
    std::memset(b->kinds + b->nkinds, 0, sizeof(GcKindEntry) * size_t(GC_NKINDS - b->nkinds));
    b->nkinds = GC_NKINDS;
    return 0;
  }
  b = static_cast<GconstrBlock *>(zlvsys_calloc(env->allocator, 1, sizeof(GconstrBlock)));
  if (b == nullptr) return 1001;
  // From the first block on, the model layer needs the slot to reach the deletion and query
  // functions below.
  mipbblin_register_slot();
  b->kinds = static_cast<GcKindEntry *>(zlvsys_calloc(env->allocator, GC_NKINDS, sizeof(GcKindEntry)));
  if (b->kinds == nullptr) {
    zlvsys_free(env->allocator, &b);
    return 1001;
  }
  // The value 3 stays in force if the parameter cannot be read.
  int32_t reduce = 3;
  zlvparams_get_int(env, ZLV_PARAM_REDUCE, &reduce);
  b->reduce = reduce;
  b->nkinds = GC_NKINDS;
  // A length of -1 means that no column renumbering is pending.
  b->colmap_len = -1;
  if (d->ctype == nullptr && mipload_newctype(env, lp) != 0) {
    zlvsys_free(env->allocator, &b->kinds);
    zlvsys_free(env->allocator, &b);
    return 1001;
  }
  d->gconstr = b;
  return 0;
}

// Frees the elements through their kinds before the arrays that hold them, then the block itself.
// Null pointers are accepted, so clone can call it on a problem without a block.
void mipbblin_gc_block_free(ZLVENV *env, GconstrBlock **pb) {
  if (pb == nullptr || *pb == nullptr) return;
  GconstrBlock *b = *pb;
  Allocator *a = env->allocator;
  for (int32_t k = GC_KIND_INDICATOR; k < b->nkinds; ++k) {
    GcKindEntry &ke = b->kinds[k];
    for (int32_t i = 0; i < ke.count; ++i) free_element(env, k, &ke.elements[i]);
    zlvsys_free(a, &ke.elements);
    if (ke.names != nullptr) nameset_free(a, &ke.names);
  }
  zlvsys_free(a, &b->colmap);
  // The flagged counters live in the same allocation as refs, so this one call releases both.
  zlvsys_free(a, &b->refs);
  zlvsys_free(a, &b->kinds);
  zlvsys_free(a, pb);
}

// Wraps a record in a new element and adds it. On success the block owns data for kinds 6 to 9; on
// failure the element shell is freed and the record stays with the caller.
int mipbblin_gc_change(ZLVENV *env, ZLVLP *lp, void *data, int32_t kind, const char *name) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1004;
  int s = mipbblin_gc_block_ensure(env, lp);
  if (s != 0) return s;
  GconstrBlock *b = lp->lpdata->gconstr;
  if (kind < 1 || kind >= b->nkinds) return 1003;
  // These two kinds are accepted without effect, so a caller looping over kinds needs no special
  // case.
  if (kind == GC_KIND_ROWS || kind == GC_KIND_QCONSTRS) return 0;
  // An SOS goes to the MIP loader as a single set starting at offset 0 and never enters the block,
  // so its record is not taken over.
  if (kind == GC_KIND_SOS) {
    const auto *sos = static_cast<const GcSosRecord *>(data);
    if (sos == nullptr) return 1004;
    const int64_t beg[1] = {0};
    const char type[1] = {sos->type};
    return mipload_addsos(env, lp, 1, sos->count, type, beg, sos->indices, sos->weights, nullptr);
  }
  if (ops_of(kind) == nullptr) return 1003;
  auto *e = static_cast<GcElement *>(zlvsys_calloc(env->allocator, 1, sizeof(GcElement)));
  if (e == nullptr) return 1001;
  e->data = data;
  s = mipbblin_gc_add_element(env, lp, e, kind, name);
  if (s != 0) {
    e->data = nullptr;  // the caller keeps the record
    zlvsys_free(env->allocator, &e);
    return s;
  }
  solpool_note_problem_change(env, lp, 1);
  return 0;
}

int mipbblin_gc_add_element(ZLVENV *env, ZLVLP *lp, GcElement *e, int32_t kind,
                            const char *name) {
  if (lp == nullptr || lp->lpdata == nullptr) return 1004;
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr || kind < GC_KIND_INDICATOR || kind >= b->nkinds) return 1003;
  DetClock *clock = detmt_env_clock(env);
  const GcKindOps *ops = ops_of(kind);
  // New nodes hold current indices. A pending renumbering only ever holds
  // the identity of appended columns (deletions are applied at once), so
  // old and new nodes agree without walking the block.
  e->ilists = nullptr;
  // The three lists are cleared first so that a kind without an enumerate entry, or one that fills
  // only some of them, leaves the others empty.
  e->exprs = nullptr;
  e->rows = nullptr;
  int s = 0;
  // The kind's enumerate entry links the record's nodes into the element; from here on the block
  // works on columns without knowing the record's layout.
  if (ops != nullptr && ops->enumerate != nullptr) s = ops->enumerate(e, e->data, clock);
  // Count the references node by node; on failure withdraw those counted.
  int32_t counted = 0;
  auto count_nodes = [&](auto *head) {
    for (auto *n = head; s == 0 && n != nullptr; n = n->next) {
      // mipbblin_colref_add fails before it changes any counter, so the failing node itself needs
      // no withdrawal and is left out of counted.
      s = mipbblin_colref_add(env, b, n->indices, n->count, n->flag);
      if (s == 0) ++counted;
    }
  };
  count_nodes(e->ilists);
  count_nodes(e->exprs);
  count_nodes(e->rows);
  GcKindEntry &ke = b->kinds[kind];
  bool appended = false;
  NameSet *created = nullptr;
  if (s == 0) s = grow_kind(env, &ke);
  if (s == 0) {
    // The slot lies beyond count, so the element is not yet visible to loops; raising count below
    // is what publishes it.
    ke.elements[ke.count] = e;
    if (name != nullptr && ke.names == nullptr) {
      // Names are created lazily with the first named element. If three unnamed elements exist,
      // the set starts with three default names, so the new name lands at index 3 like its
      // element.
      created = new_names(env, ke.capacity, name_letter(kind), ke.count, &s);
      if (s == 0) ke.names = created;
    }
    if (s == 0 && ke.names != nullptr) {
      const char *one[1] = {name};
      // Once a kind has names, an unnamed element must add a default one too, or name positions
      // and element positions would drift apart.
      s = nameset_add(env->allocator, ke.names, 1, name != nullptr ? one : nullptr);
      if (s != 0 && created != nullptr) {
        // A set made for this element alone is removed again, which returns the kind to its
        // unnamed state.
        nameset_free(env->allocator, &ke.names);
        created = nullptr;
      }
    }
    if (s == 0) {
      ++ke.count;
      ++b->total;
      appended = true;
    }
  }
  // Runs after the append, which is why the undo below has to handle an element that is already
  // counted.
  if (s == 0) s = ensure_mip(env, lp);
  if (s == 0) {
    load_update_probtype(lp);
    return 0;
  }
  // Undo: the element is not part of the kind.
  if (appended) {
    --ke.count;
    --b->total;
    // A set that existed before the call is cut back to the old count instead of being freed, so
    // the earlier names survive.
    if (created != nullptr) nameset_free(env->allocator, &ke.names);
    else if (ke.names != nullptr) nameset_truncate(ke.names, ke.count);
  }
  // Walks the lists in the order in which they were counted. With one index list and two
  // expressions, a failure on the second expression leaves counted at 2, so the index list and the
  // first expression are withdrawn.
  int32_t left = counted;
  auto withdraw_nodes = [&](auto *head) {
    for (auto *n = head; left > 0 && n != nullptr; n = n->next, --left)
      mipbblin_colref_withdraw(b, n->indices, n->count, n->flag);
  };
  withdraw_nodes(e->ilists);
  withdraw_nodes(e->exprs);
  withdraw_nodes(e->rows);
  return s;
}

// Validates the environment and problem and synchronises the cache before handing over to the
// clone routine, which does none of this.
int mipbblin_gc_copy(ZLVENV *env, ZLVLP *lp, const int32_t *colmap, const GconstrBlock *src) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  return mipbblin_gc_clone(env, lp, colmap, src);
}

// The old block is released before copying starts, so src must not be the problem's own block.
// Each copy goes through mipbblin_gc_change, which rebuilds counters, names and totals in the
// target instead of copying them.
int mipbblin_gc_clone(ZLVENV *env, ZLVLP *lp, const int32_t *colmap, const GconstrBlock *src) {
  int s = 0;
  if (lp->lpdata->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
  mipbblin_gc_block_free(env, &lp->lpdata->gconstr);
  freezer_invalidate(env, lp, 12);
  if (src == nullptr) return 0;
  if ((s = ensure_mip(env, lp)) != 0) return s;
  if ((s = mipbblin_gc_block_ensure(env, lp)) != 0) return s;
  // Every kind from the indicator on has a copy entry in the registry.
  for (int32_t k = GC_KIND_INDICATOR; s == 0 && k < src->nkinds && k < GC_NKINDS; ++k) {
    const GcKindEntry &ke = src->kinds[k];
    const GcKindOps *ops = ops_of(k);
    for (int32_t i = 0; s == 0 && i < ke.count; ++i) {
      void *copy = nullptr;
      s = ops->copy(env, colmap, ke.elements[i]->data, &copy);
      if (s != 0) break;
      const char *name = ke.names != nullptr ? nameset_getname(ke.names, i) : nullptr;
      s = mipbblin_gc_change(env, lp, copy, k, name);
      // The failed add left the record with this function, so it is released here.
      if (s != 0 && ops->free != nullptr) ops->free(env, &copy);
    }
  }
  if (s != 0) {
    // A failure part way drops the whole new block; the problem ends with no general constraints,
    // neither old nor half copied ones.
    mipbblin_gc_block_free(env, &lp->lpdata->gconstr);
    return s;
  }
  load_update_probtype(lp);
  return 0;
}

int64_t mipbblin_gc_total(ZLVENV *, const ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->lpdata->gconstr == nullptr) return 0;
  return lp->lpdata->gconstr->total;
}

// Needs no pending map applied, because deletions renumber the counters immediately. A column
// beyond ref_cap was never referenced, hence 0.
int64_t mipbblin_col_refcount(ZLVENV *, const ZLVLP *lp, int32_t column) {
  const GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr || column < 0 || column >= b->ref_cap) return 0;
  return b->refs[column];
}

// Adds semi-continuous columns below their lower bound to general constraints whose kind reports
// them unsatisfied. Without column types the result is 0 at once.
int mipbblin_count_violated(ZLVENV *env, ZLVLP *lp, const double *x) {
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr) return 0;
  double eps = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &eps);
  int n = 0;
  // A semi-continuous value may be zero or reach the lower bound. With lb 2 and eps 1e-6, x = 0
  // and x = 2 pass while x = 1 counts as violated.
  for (int32_t j = 0; j < d->cols; ++j)
    if ((d->ctype[j] == 'S' || d->ctype[j] == 'N') && x[j] < d->lb[j] - eps && std::abs(x[j]) > eps)
      ++n;
  GconstrBlock *b = d->gconstr;
  if (b == nullptr) return n;
  // The kind tests index x through their stored columns, so a pending renumbering has to be
  // applied first.
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  each_element(b, [&](int32_t k, GcElement *e) {
    const GcKindOps *ops = ops_of(k);
    if (ops != nullptr && ops->satisfied != nullptr && ops->satisfied(env, e->data, x) == 0) ++n;
  });
  return n;
}

// Brings the indices up to date, then lets each kind register propagators per record. The first
// error ends the loop, and propagators registered before it are not undone here.
int mipbblin_gc_presolve(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx) {
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr) return 0;
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  for (int32_t k = GC_KIND_INDICATOR; k <= GC_KIND_MAX && k < b->nkinds; ++k) {
    const GcKindOps *ops = ops_of(k);
    if (ops == nullptr || ops->register_propagators == nullptr) continue;
    for (int32_t i = 0; i < b->kinds[k].count; ++i) {
      int s = ops->register_propagators(env, lp, ctx, b->kinds[k].elements[i]->data);
      if (s != 0) return s;
    }
  }
  return 0;
}

// Index lists are left out since they have no coefficients to compare with t.
void mipbblin_gc_drop_small(GconstrBlock *b, DetClock *clock, double t) {
  if (b == nullptr) return;
  mipbblin_apply_colmap(b, clock);
  // The dropped entries give their column references back.
  auto withdraw = [&](auto *n) {
    // The comparison has to select exactly the entries the drop routines remove; otherwise the
    // counters would no longer match the nodes.
    for (int32_t i = 0; i < n->count; ++i)
      if (std::abs(n->values[i]) < t) mipbblin_colref_withdraw(b, &n->indices[i], 1, n->flag);
  };
  each_element(b, [&](int32_t, GcElement *e) {
    each_node(e->exprs, [&](GcLinExpr *n) {
      // Must come before the drop, which removes the indices this step reads.
      withdraw(n);
      mipbblin_vec_drop_small(n, clock, t);
    });
    each_node(e->rows, [&](GcLinRow *n) {
      withdraw(n);
      mipbblin_row_drop_small(n, clock, t);
    });
  });
}

// Only type 'C' is rewritten to 'c'; other types stay even when referenced. The loop stops at the
// shorter of the column count and the counter array, as columns past ref_cap have no references.
void mipbblin_mark_gc_columns(ZLVENV *, GconstrBlock *b, ZLVLP *lp, char *ctype) {
  if (b == nullptr || ctype == nullptr) return;
  const int32_t n = std::min(lp->lpdata->cols, b->ref_cap);
  for (int32_t j = 0; j < n; ++j)
    if (b->refs[j] > 0 && ctype[j] == 'C') ctype[j] = 'c';
}

int mipbblin_mark_flagged_columns(ZLVENV *env, const GconstrBlock *b, PresolveState *ps) {
  if (b == nullptr || ps == nullptr) return 0;
  const int32_t n = std::min(b->ref_cap, ps->col_capacity);
  for (int32_t j = 0; j < n; ++j) {
    if (b->flagged_refs[j] == 0) continue;
    // The flag array is made at the first flagged column, so a block without any leaves the
    // presolve state untouched.
    if (ps->col_lock == nullptr) {
      ps->col_lock = static_cast<int32_t *>(
          zlvsys_calloc(env->allocator, size_t(ps->col_capacity), sizeof(int32_t)));
      if (ps->col_lock == nullptr) return 1001;
    }
    // Combined by OR so that bits set by others stay in place.
    ps->col_lock[j] |= 0x38000;
  }
  return 0;
}

// Drops the names but keeps the elements. A later named element recreates the set with default
// names for those already present.
void mipbblin_gc_delnames(ZLVENV *env, ZLVLP *lp) {
  GconstrBlock *b = lp->lpdata != nullptr ? lp->lpdata->gconstr : nullptr;
  if (b == nullptr) return;
  for (int32_t k = GC_KIND_INDICATOR; k < b->nkinds; ++k)
    if (b->kinds[k].names != nullptr) nameset_free(env->allocator, &b->kinds[k].names);
}

void mipbblin_env_init(ZLVENV *) {}

// ---- Column bookkeeping -----------------------------------------------------

int mipbblin_colref_add(ZLVENV *env, GconstrBlock *b, const int32_t *indices, int32_t count,
                        int flag) {
  // Finds the array length needed, the largest index plus one. Negative entries never raise it.
  // Growing happens before any counting, so a 1001 leaves all counters as they were.
  int32_t need = 0;
  for (int32_t i = 0; i < count; ++i)
    if (indices[i] + 1 > need) need = indices[i] + 1;
  if (b->ref_cap < need) {
    // Starts at 128 and doubles: a need of 300 on an empty block gives 128, 256, 512. Past
    // 1073741822 the size jumps to INT32_MAX instead of doubling beyond 32 bits.
    int64_t size = b->ref_cap > 0 ? b->ref_cap : 128;
    while (size < need) {
      size *= 2;
      if (size > 1073741822) {
        size = INT32_MAX;
        break;
      }
    }
    uint64_t total = 0;
    if (!zlvsys_size_sum(&total, 2, sizeof(int64_t), size, sizeof(int64_t), size)) return 1001;
    auto *p = static_cast<int64_t *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
    if (p == nullptr) return 1001;
    // Offset of the flagged half, counted in elements and rounded to an even number, which is a
    // multiple of 16 bytes. For size 128 the division gives 129 and the mask brings it back to
    // 128.
    const size_t off = (size_t(size) * sizeof(int64_t) + 15) / sizeof(int64_t) & ~size_t(1);
    int64_t *flagged = p + off;
    // The old counters are copied into both halves; the new tails are already zero from the
    // calloc.
    if (b->ref_cap > 0) {
      std::memcpy(p, b->refs, size_t(b->ref_cap) * sizeof(int64_t));
      std::memcpy(flagged, b->flagged_refs, size_t(b->ref_cap) * sizeof(int64_t));
    }
    zlvsys_free(env->allocator, &b->refs);
    b->refs = p;
    b->flagged_refs = flagged;
    b->ref_cap = int32_t(size);
  }
  // Counts entries, not distinct columns: a column listed twice in a node gains 2, and withdrawing
  // the same node takes 2 away.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = indices[i];
    if (j < 0) continue;
    ++b->refs[j];
    if (flag == 1) ++b->flagged_refs[j];
  }
  return 0;
}

// Exact counterpart of mipbblin_colref_add, so it must get the same indices and flag that were
// counted. Entries that the add skipped, or that lie beyond the array, are skipped here too.
void mipbblin_colref_withdraw(GconstrBlock *b, const int32_t *indices, int32_t count, int flag) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = indices[i];
    if (j < 0 || j >= b->ref_cap) continue;
    --b->refs[j];
    if (flag == 1) --b->flagged_refs[j];
  }
}

// Renumbers every node by the pending map, then marks the map as used. The mark matters because
// applying an old-to-new map twice would shift indices a second time. The array stays allocated
// for the next renumbering.
void mipbblin_apply_colmap(GconstrBlock *b, DetClock *clock) {
  if (b == nullptr || b->colmap_len <= 0) return;
  // Readers without an environment pass no clock; their work is not costed.
  remap_all(b, b->colmap, b->colmap_len, clock != nullptr ? clock : detmt_dummy_clock());
  b->colmap_len = -1;
}

void mipbblin_sync_colmap(ZLVENV *env, ZLVLP *lp) {
  if (lp->lpdata == nullptr) return;
  mipbblin_apply_colmap(lp->lpdata->gconstr, detmt_env_clock(env));
}

// Makes the map cover n columns and pending. Entries of a live map are kept and only the new tail
// gets the identity; a missing or outdated map is filled from 0.
int mipbblin_colmap_ensure(ZLVENV *env, GconstrBlock *b, int32_t n) {
  if (n <= 0) return 0;
  // Has to be read before the allocation below, after which the pointer is no longer null.
  const bool fresh = b->colmap == nullptr || b->colmap_fresh != 0;
  if (b->colmap == nullptr) {
    b->colmap = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(n) * sizeof(int32_t)));
    if (b->colmap == nullptr) return 1001;
    b->colmap_cap = n;
  } else if (b->colmap_cap < n) {
    // Grows by 128 and then by a quarter until n fits: capacity 100 with n = 300 goes 228, 285,
    // 356.
    int64_t c = b->colmap_cap;
    if (c < 2147483519) c += 128;
    while (c < n) {
      if (c > 1717986917) {
        c = INT32_MAX;
        break;
      }
      c = int64_t(double(c) * 1.25);
    }
    void *p = zlvsys_realloc(env->allocator, b->colmap, size_t(c) * sizeof(int32_t));
    if (p == nullptr) return 1001;
    b->colmap = static_cast<int32_t *>(p);
    b->colmap_cap = int32_t(c);
  }
  // With a live map of length 5 and n = 7, only entries 5 and 6 are written.
  const int32_t start = fresh ? 0 : std::max(b->colmap_len, 0);
  for (int32_t j = start; j < n; ++j) b->colmap[j] = j;
  b->colmap_len = n;
  b->colmap_fresh = 0;
  return 0;
}

// Both ends are inclusive, and an empty range returns early. Either the deletion is folded into a
// pending map that covers all columns, so the nodes are walked once, or the nodes are renumbered
// directly. The column count read here is the one before deletion, so this runs before the problem
// shrinks.
void mipbblin_delcols_range(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr || end < begin) return;
  DetClock *clock = detmt_env_clock(env);
  const int32_t n = end - begin + 1;
  const int32_t m = lp->lpdata->cols;
  b->colmap_fresh = 1;
  const bool folded = b->colmap_len >= m && b->colmap_len > 0;
  // A shorter pending map is applied first, because the direct route compares node indices with
  // begin and end in the current numbering.
  if (!folded) mipbblin_apply_colmap(b, clock);
  if (folded) {
    for (int32_t j = 0; j < b->colmap_len; ++j) {
      const int32_t e = b->colmap[j];
      // Also passes over entries that are already -1. Deleting columns 2 to 4 leaves entry 1
      // alone, turns 3 into -1 and 6 into 3.
      if (e < begin) continue;
      b->colmap[j] = e > end ? e - n : -1;
    }
  }
  if (end + 1 < b->ref_cap) {
    // Slides the counters behind the range down to begin. Ascending order keeps each source unread
    // until its turn, as the target always lies lower. The n vacated places at the end are then
    // cleared for columns added later.
    for (int32_t j = end + 1; j < b->ref_cap; ++j) {
      b->refs[begin + (j - end - 1)] = b->refs[j];
      b->flagged_refs[begin + (j - end - 1)] = b->flagged_refs[j];
    }
    for (int32_t j = b->ref_cap - n; j < b->ref_cap; ++j) b->refs[j] = b->flagged_refs[j] = 0;
  } else if (begin < b->ref_cap) {
    // The range reaches the end of the counter array, so nothing has to move and the rest is
    // cleared.
    for (int32_t j = begin; j < b->ref_cap; ++j) b->refs[j] = b->flagged_refs[j] = 0;
  }
  if (folded) {
    mipbblin_apply_colmap(b, clock);
    return;
  }
  // Direct route: renumber every node at once.
  uint64_t work = 0;
  // Same effect as the folded map, computed per index: entries inside the range vanish, later ones
  // drop by n, and work takes the length before trimming.
  auto direct = [&](auto *node) {
    int32_t k = 0;
    for (int32_t i = 0; i < node->count; ++i) {
      int32_t j = node->indices[i];
      if (j >= begin && j <= end) continue;
      if (j > end) j -= n;
      node->indices[k] = j;
      if constexpr (!std::is_same_v<std::remove_pointer_t<decltype(node)>, GcIndexList>)
        node->values[k] = node->values[i];
      ++k;
    }
    work += uint64_t(node->count);
    node->count = k;
  };
  each_element(b, [&](int32_t, GcElement *e) {
    each_node(e->ilists, direct);
    each_node(e->exprs, direct);
    each_node(e->rows, direct);
  });
  detclock_charge(clock, work);
  b->colmap_len = -1;
}

// Composes the caller's renumbering with the pending map and applies it at once, which keeps the
// rule that a waiting map holds nothing but the identity. Like the range form, it needs the column
// count from before the deletion.
int mipbblin_delcols_set(ZLVENV *env, ZLVLP *lp, const int32_t *r) {
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr) return 0;
  const int32_t m = lp->lpdata->cols;
  b->colmap_fresh = 1;
  if (b->colmap_len < m) {
    int s = mipbblin_colmap_ensure(env, b, m);
    if (s != 0) return s;
  }
  for (int32_t j = 0; j < b->colmap_len; ++j) {
    const int32_t e = b->colmap[j];
    // The map yields a current index e, which is then looked up in r. An entry already dropped
    // stays -1, and one outside the old columns becomes -1.
    if (e >= 0) b->colmap[j] = e < m && r[e] >= 0 ? r[e] : -1;
  }
  // Survivors are packed in ascending order, so their counters match the nodes only if r numbers
  // the kept columns consecutively in that order.
  int32_t next = 0;
  const int32_t lim = std::min(b->ref_cap, m);
  for (int32_t j = 0; j < lim; ++j) {
    if (r[j] < 0) continue;
    b->refs[next] = b->refs[j];
    b->flagged_refs[next] = b->flagged_refs[j];
    ++next;
  }
  for (int32_t j = next; j < b->ref_cap; ++j) b->refs[j] = b->flagged_refs[j] = 0;
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  return 0;
}

// Requires an existing block and returns 1003 without one, before any column is added.
int mipbblin_addcols(ZLVENV *env, ZLVLP *lp, int32_t count, const double *obj, const double *lb,
                     const double *ub, const char *ctype, const char *const *names) {
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr) return 1003;
  int s = cache_newcols(env, lp, count, obj, lb, ub, ctype, names);
  if (s != 0) return s;
  // Queried after the append, so the map also covers the new columns, each mapped to itself.
  if (mipbblin_colmap_ensure(env, b, query_numcols(env, lp)) != 0) return 1001;
  solpool_note_problem_change(env, lp, 3);
  return 0;
}

int mipbblin_addrows(ZLVENV *env, ZLVLP *lp, int32_t count, int64_t nnz, const double *rhs,
                     const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                     const double *rmatval, const char *const *names) {
  // Taken before the append, so it is the index of the first new row and the coefficients land in
  // the rows just made.
  const int32_t first = query_numrows(env, lp);
  int s = cache_newrows(env, lp, count, rhs, sense, nullptr, names);
  if (s == 0 && nnz > 0) s = cache_add_rowvectors(env, lp, first, count, nnz, rmatbeg, rmatind, rmatval);
  if (s != 0) return s;
  solpool_note_problem_change(env, lp, 1);
  return 0;
}

// ---- The problem's extension slot ---------------------------------------------------

namespace {

int slot_qlin_active(const ZLVLP *lp) { return mipqload_has_data(lp) ? 1 : 0; }
// The environment is not used by the count, so null is passed.
int64_t slot_gc_total(const ZLVLP *lp) { return mipbblin_gc_total(nullptr, lp); }
// Falls back to the problem's own root environment when the caller has none, since freeing needs
// one.
void slot_benders_free(ZLVENV *env, ZLVLP *lp) {
  if (lp->benders != nullptr) zlvbenders_free_partition(env != nullptr ? env : lp->root_env, &lp->benders);
}

// Filled by position, so the entries must keep the field order of LoadMipextSlot.
constexpr LoadMipextSlot kMipextSlot = {
    mipqload_free,     slot_qlin_active,         slot_gc_total, slot_benders_free,
    zlvbenders_get_partition, mipqload_copy_for_node, mipbblin_delcols_range,
    mipbblin_delcols_set, mipbblin_gc_delnames,
};

}  // namespace

// Hands over the same constant table each time, so calling it for every new block is fine.
void mipbblin_register_slot() { load_link_register(&kMipextSlot); }
