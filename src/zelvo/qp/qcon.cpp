/*
 * Stores a model's quadratic constraints as a block of separately allocated records, with optional
 * names and cone data beside them. New constraints pass through qcon_create, which copies the
 * terms, normalises them and appends the record only when everything has succeeded. The socpload_
 * functions apply such changes to a model and mostly refresh its problem type afterwards, while
 * the socputil_ functions edit terms in place when columns go or small coefficients are dropped. A
 * change to existing terms must also discard the factor data, which describes the old quadratic
 * part. Functions that can fail return 0 or an error number.
 */
#include "zelvo/qp/qcon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/env/env.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon_link.h"
#include "zelvo/qp/qp.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

// Must be set before a block is freed or its cones are copied, because those paths call through it
// without a test.
const QconLink *qcon_link = nullptr;

namespace {

constexpr int kChangeQConstr = 64;

Allocator *alloc_of(ZLVENV *env) { return env != nullptr ? env->allocator : nullptr; }

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  // Null stands for an empty request as well as for failure, so callers must treat it as an error
  // only when n is positive.
  if (n <= 0) return nullptr;
  if (uint64_t(n) > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, size_t(n) * sizeof(T)));
}

// Puts the markers into the state of a record without a factor; used both for new records and
// after the factor data is released.
void reset_factor_fields(QConstr *q) {
  q->fullcnt = 0;
  q->order = -1;
  q->tag = -1;
  q->scale = 0.0;
}

// Factor data and the scratch arrays of the factorization.
void free_factor_data(ZLVENV *env, QConstr *q) {
  // The terms themselves stay, so this can be called whenever the quadratic part changes and the
  // record remains usable.
  Allocator *a = alloc_of(env);
  if (q->factor != nullptr) barinit_factor_free(env, &q->factor);
  zlvsys_free(a, &q->headmap);
  zlvsys_free(a, &q->factorcols);
  zlvsys_free(a, &q->fullrow);
  zlvsys_free(a, &q->fullcol);
  zlvsys_free(a, &q->fullval);
  zlvsys_free(a, &q->distinct);
  reset_factor_fields(q);
}

// The block owns its records, names and cone data, so all of them go with it. A null block is
// accepted.
void free_block(ZLVENV *env, QConstrBlock **block) {
  if (block == nullptr || *block == nullptr) return;
  Allocator *a = alloc_of(env);
  QConstrBlock *b = *block;
  for (int32_t i = 0; i < b->count; ++i) qcon_free(env, &b->records[i]);
  zlvsys_free(a, &b->records);
  if (b->names != nullptr) nameset_free(a, &b->names);
  qcon_link->mipsocp_conedata_free(env, &b->cones);
  zlvsys_free(a, block);
}

int grow_records(ZLVENV *env, QConstrBlock *b, int64_t cap) {
  if (cap <= b->capacity) return 0;
  if (cap > INT32_MAX) cap = INT32_MAX;
  // A new array is filled before the old one is released, so a failed allocation leaves the block
  // as it was. Slots from count on are null.
  QConstr **r = alloc_n<QConstr *>(alloc_of(env), cap);
  if (r == nullptr) return 1001;
  for (int32_t i = 0; i < b->count; ++i) r[i] = b->records[i];
  for (int64_t i = b->count; i < cap; ++i) r[i] = nullptr;
  zlvsys_free(alloc_of(env), &b->records);
  b->records = r;
  b->capacity = int32_t(cap);
  return 0;
}

}  // namespace

// Adds n entries without given names. Zero or fewer is a success that adds nothing.
int qcon_add_default_names(Allocator *a, NameSet *set, int32_t first, int32_t n) {
  if (first == 0 && nameset_count(set) == 0) nameset_settag(set, 0);
  return n > 0 ? nameset_add(a, set, n, nullptr) : 0;
}

namespace {

// Names of a block after one more constraint: creates the set (with the
// earlier constraints unnamed) when a name comes first. A failure leaves
// the names as they were.
int add_name(ZLVENV *env, QConstrBlock *b, const char *name) {
  Allocator *a = alloc_of(env);
  // An empty string counts as no name, and a block in which nothing has been named yet never gets
  // a name set.
  if (name != nullptr && name[0] == '\0') name = nullptr;
  if (name == nullptr && b->names == nullptr) return 0;
  NameSet *created = nullptr;
  if (b->names == nullptr) {
    int s = 0;
    const int32_t room = std::max(b->count + 1, 1);
    created = nameset_create(a, room, 19 * int64_t(room), 'q', 1, &s);
    if (created == nullptr) return s != 0 ? s : 1001;
    // Keeps positions aligned: if the third constraint is the first with a name, two default
    // entries go in before it.
    if ((s = qcon_add_default_names(a, created, 0, b->count)) != 0) {
      nameset_free(a, &created);
      return s;
    }
    b->names = created;
  }
  const char *one[1] = {name};
  const int s = name != nullptr ? nameset_add(a, b->names, 1, one)
                                : qcon_add_default_names(a, b->names, b->count, 1);
  // A set made in this call is removed completely; an older one is cut back to one entry per
  // existing constraint.
  if (s != 0 && created != nullptr) {
    nameset_free(a, &b->names);
  } else if (s != 0 && nameset_count(b->names) > b->count) {
    nameset_truncate(b->names, b->count);
  }
  return s;
}

}  // namespace

// The zeroed memory makes a valid empty block, with no records, names or cones.
QConstrBlock *qcon_newblock(ZLVENV *env) {
  auto *b = static_cast<QConstrBlock *>(zlvsys_calloc(alloc_of(env), 1, sizeof(QConstrBlock)));
  if (b != nullptr) qp_register_slot();
  return b;
}

int qcon_init(ZLVENV *env, QConstr *q, int32_t lincnt, int64_t quadcnt) {
  // Clearing first makes all pointers null, so after a failed allocation below the caller can
  // release the half-built record with qcon_free.
  std::memset(q, 0, sizeof(*q));
  q->sense = 'L';
  reset_factor_fields(q);
  if (lincnt < 0 || quadcnt < 0) return 1001;
  q->lincnt = lincnt;
  q->quadcnt = quadcnt;
  Allocator *a = alloc_of(env);
  if (lincnt > 0) {
    q->linind = alloc_n<int32_t>(a, lincnt);
    q->linval = alloc_n<double>(a, lincnt);
    if (q->linind == nullptr || q->linval == nullptr) return 1001;
  }
  if (quadcnt > 0) {
    q->quadrow = alloc_n<int32_t>(a, quadcnt);
    q->quadcol = alloc_n<int32_t>(a, quadcnt);
    q->quadval = alloc_n<double>(a, quadcnt);
    if (q->quadrow == nullptr || q->quadcol == nullptr || q->quadval == nullptr) return 1001;
  }
  return 0;
}

void qcon_free(ZLVENV *env, QConstr **q) {
  if (q == nullptr || *q == nullptr) return;
  Allocator *a = alloc_of(env);
  QConstr *r = *q;
  free_factor_data(env, r);
  zlvsys_free(a, &r->linind);
  zlvsys_free(a, &r->linval);
  zlvsys_free(a, &r->quadrow);
  zlvsys_free(a, &r->quadcol);
  zlvsys_free(a, &r->quadval);
  zlvsys_free(a, q);
}

// Brings the terms into one canonical form: quadratic pairs have row >= column, are sorted and
// occur once, while linear indices keep the order of first appearance. The terms (0,1) with 2 and
// (1,0) with 3 become one entry (1,0) with 5. Entries that cancel to zero are kept. With fullsym
// set, the input must be a complete symmetric matrix, otherwise 5012 is returned.
int qcon_normalize(ZLVENV *env, QConstr *q, int fullsym) {
  Allocator *a = alloc_of(env);
  const int64_t nq = q->quadcnt;
  int32_t maxlin = -1;
  for (int32_t k = 0; k < q->lincnt; ++k) maxlin = std::max(maxlin, q->linind[k]);
  // Positions of the terms, sorted by column then row (ties by position, so
  // repeated pairs merge in the order given).
  if (nq > 0) {
    // After this swap (i,j) and (j,i) are the same pair, which lets the sort bring them together.
    for (int64_t k = 0; k < nq; ++k)
      if (q->quadrow[k] < q->quadcol[k]) std::swap(q->quadrow[k], q->quadcol[k]);
    int64_t *perm = alloc_n<int64_t>(a, nq);
    int32_t *ti = alloc_n<int32_t>(a, nq);
    double *tv = alloc_n<double>(a, nq);
    if (perm == nullptr || ti == nullptr || tv == nullptr) {
      zlvsys_free(a, &perm);
      zlvsys_free(a, &ti);
      zlvsys_free(a, &tv);
      return 1001;
    }
    for (int64_t k = 0; k < nq; ++k) perm[k] = k;
    const int32_t *r = q->quadrow, *c = q->quadcol;
    // std::sort is not stable, so the position serves as the last key; it fixes the order in which
    // repeated values are added.
    std::sort(perm, perm + nq, [r, c](int64_t x, int64_t y) {
      if (c[x] != c[y]) return c[x] < c[y];
      if (r[x] != r[y]) return r[x] < r[y];
      return x < y;
    });
    // Gathered through temporaries, because permuting in place would overwrite entries not yet
    // read.
    for (int64_t k = 0; k < nq; ++k) ti[k] = q->quadrow[perm[k]];
    std::memcpy(q->quadrow, ti, size_t(nq) * sizeof(int32_t));
    for (int64_t k = 0; k < nq; ++k) ti[k] = q->quadcol[perm[k]];
    std::memcpy(q->quadcol, ti, size_t(nq) * sizeof(int32_t));
    for (int64_t k = 0; k < nq; ++k) tv[k] = q->quadval[perm[k]];
    std::memcpy(q->quadval, tv, size_t(nq) * sizeof(double));
    zlvsys_free(a, &perm);
    zlvsys_free(a, &ti);
    zlvsys_free(a, &tv);
    detmt_charge(env, uint64_t(nq) * 8);

    if (fullsym) {
      // Each off-diagonal entry of the matrix comes as an equal pair; a
      // diagonal entry comes once.
      for (int64_t k = 0; k < nq;) {
        const bool diag = q->quadrow[k] == q->quadcol[k];
        // Has to run before the merge below, which would hide whether an entry came once or twice.
        // A valid pair of 1.5 and 1.5 is afterwards summed to 3.
        const bool twin = k + 1 < nq && q->quadrow[k + 1] == q->quadrow[k] &&
                          q->quadcol[k + 1] == q->quadcol[k];
        if (diag) {
          if (twin) return 5012;
          ++k;
        } else {
          // Written as a negated equality so that NaN values are refused too.
          if (!twin || !(q->quadval[k + 1] == q->quadval[k])) return 5012;
          k += 2;
        }
      }
    }
    int64_t kept = 0;
    // The write position never passes the read position, so merging in place loses nothing.
    // Sorting has made equal pairs neighbours.
    for (int64_t k = 0; k < nq; ++k) {
      if (kept > 0 && q->quadrow[kept - 1] == q->quadrow[k] &&
          q->quadcol[kept - 1] == q->quadcol[k]) {
        q->quadval[kept - 1] += q->quadval[k];
        continue;
      }
      q->quadrow[kept] = q->quadrow[k];
      q->quadcol[kept] = q->quadcol[k];
      q->quadval[kept] = q->quadval[k];
      ++kept;
    }
    q->quadcnt = kept;
  }
  if (q->lincnt > 0) {
    // First position of each index, summed in place.
    int64_t *where = alloc_n<int64_t>(a, std::max<int64_t>(int64_t(maxlin) + 1, 1));
    if (where == nullptr) return 1001;
    for (int32_t j = 0; j <= maxlin; ++j) where[j] = -1;
    int32_t kept = 0;
    for (int32_t k = 0; k < q->lincnt; ++k) {
      const int32_t j = q->linind[k];
      // Negative indices have no slot in `where`; they are kept as they are and not merged.
      if (j >= 0 && where[j] >= 0) {
        q->linval[where[j]] += q->linval[k];
        continue;
      }
      if (j >= 0) where[j] = kept;
      q->linind[kept] = j;
      q->linval[kept] = q->linval[k];
      ++kept;
    }
    q->lincnt = kept;
    zlvsys_free(a, &where);
    detmt_charge(env, uint64_t(q->lincnt) * 3 + uint64_t(maxlin + 1));
  }
  return 0;
}

int qcon_reserve(ZLVENV *env, QConstrBlock *block, int32_t n) {
  if (n < block->capacity) return 0;
  // Spare room avoids a reallocation for each added constraint: n = 1 asks for 11 * 1.2, cut to 13
  // slots. The sum is formed in 64 bits, and grow_records limits it to INT32_MAX.
  const int64_t grown = int64_t((int64_t(n) + 10) * 1.2);
  return grow_records(env, block, std::max<int64_t>(n, grown));
}

// Appends one constraint from copies of the caller's arrays. The slot is reserved first and the
// count raised last, so a failure leaves the existing constraints and names alone; only the
// capacity may have grown.
int qcon_create(ZLVENV *env, QConstrBlock *block, int fullsym, int32_t lincnt, int64_t quadcnt,
                char sense, double rhs, const int32_t *linind, const double *linval,
                const int32_t *quadrow, const int32_t *quadcol, const double *quadval,
                const char *name) {
  if (block->count == INT32_MAX) return 1001;
  int s = 0;
  if (block->count + 1 >= block->capacity) s = qcon_reserve(env, block, block->count + 1);
  if (s != 0) return s;
  auto *q = static_cast<QConstr *>(zlvsys_malloc(alloc_of(env), sizeof(QConstr)));
  if (q == nullptr) return 1001;
  s = qcon_init(env, q, lincnt, quadcnt);
  if (s == 0) {
    q->rhs = rhs;
    q->sense = sense;
    if (lincnt > 0) {
      std::memcpy(q->linind, linind, size_t(lincnt) * sizeof(int32_t));
      std::memcpy(q->linval, linval, size_t(lincnt) * sizeof(double));
    }
    if (quadcnt > 0) {
      std::memcpy(q->quadrow, quadrow, size_t(quadcnt) * sizeof(int32_t));
      std::memcpy(q->quadcol, quadcol, size_t(quadcnt) * sizeof(int32_t));
      std::memcpy(q->quadval, quadval, size_t(quadcnt) * sizeof(double));
    }
    detmt_charge(env, uint64_t(lincnt) * 2 + uint64_t(quadcnt) * 3 + 8);
    s = qcon_normalize(env, q, fullsym);
  }
  // The name comes after the other steps that can fail, so none of them needs to take a name back.
  if (s == 0) s = add_name(env, block, name);
  if (s != 0) {
    qcon_free(env, &q);
    return s;
  }
  // From here on the block owns the record.
  block->records[block->count++] = q;
  return 0;
}

// Makes a constraint look like an empty one with right-hand side 0, which holds for 'L' and 'G'.
// The term arrays stay in place, but the counts survive only in the caller's variables, which
// qcon_resume needs.
int qcon_suspend(QConstrBlock *block, int32_t i, int32_t *lincnt, int64_t *quadcnt,
                 double *rhs) {
  QConstr *q = block->records[i];
  *lincnt = q->lincnt;
  *quadcnt = q->quadcnt;
  *rhs = q->rhs;
  q->lincnt = 0;
  q->quadcnt = 0;
  q->rhs = 0.0;
  return 0;
}

void qcon_resume(QConstrBlock *block, int32_t i, int32_t lincnt, int64_t quadcnt, double rhs) {
  QConstr *q = block->records[i];
  q->lincnt = lincnt;
  q->quadcnt = quadcnt;
  q->rhs = rhs;
}

int qcon_copyarray(ZLVENV *env, QConstrBlock **dst, const QConstrBlock *src, int copycones) {
  // The old target goes first, so *dst must not be the source block. Factor data is not copied.
  free_block(env, dst);
  if (src == nullptr) return 0;
  *dst = qcon_newblock(env);
  if (*dst == nullptr) return 1001;
  int s = 0;
  for (int32_t i = 0; i < src->count && s == 0; ++i) {
    const QConstr *q = src->records[i];
    const char *name = src->names != nullptr ? nameset_getname(src->names, i) : nullptr;
    // fullsym is 0 because the stored terms are already merged; a symmetry check would reject
    // their single off-diagonal entries.
    s = qcon_create(env, *dst, 0, q->lincnt, q->quadcnt, q->sense, q->rhs, q->linind,
                    q->linval, q->quadrow, q->quadcol, q->quadval, name);
  }
  if (s == 0 && copycones != 0 && src->cones != nullptr)
    s = qcon_link->mipsocp_conedata_copy(env, &(*dst)->cones, src->cones);
  if (s != 0) free_block(env, dst);
  return s;
}

// Unlike free_block, this leaves a new empty block in place, so on success *block is not null.
int qcon_freearray(ZLVENV *env, QConstrBlock **block) {
  free_block(env, block);
  *block = qcon_newblock(env);
  return *block != nullptr ? 0 : 1001;
}

void socpload_freeqconstrlist(ZLVENV *env, QConstrBlock **block) { free_block(env, block); }

void socpload_freeqconstrs(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr) return;
  free_block(env, &lp->qcdata);
}

// Takes over the caller's block and nulls the caller's pointer, so ownership is never shared. It
// must not be the block the model already holds, since that one is freed first.
void socpload_installqconstrs(ZLVENV *env, ZLVLP *lp, QConstrBlock **block) {
  free_block(env, &lp->qcdata);
  lp->qcdata = *block;
  *block = nullptr;
  freezer_invalidate(env, lp, kChangeQConstr);
  load_update_probtype(lp);
}

int socpload_resetqconstrs(ZLVENV *env, ZLVLP *lp) {
  const int s = qcon_freearray(env, &lp->qcdata);
  load_update_probtype(lp);
  return s;
}

int socpload_addqconstr(ZLVENV *env, ZLVLP *lp, int32_t lincnt, int64_t quadcnt, double rhs,
                        char sense, const int32_t *linind, const double *linval,
                        const int32_t *quadrow, const int32_t *quadcol, const double *quadval,
                        const char *name) {
  // Runs before lp->qcdata is read; if it fails, nothing has been changed here.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  QConstrBlock *b = lp->qcdata;
  const bool fresh = b == nullptr;
  if (fresh) b = qcon_newblock(env);
  if (b == nullptr) {
    s = 1001;
  } else {
    s = qcon_create(env, b, 0, lincnt, quadcnt, sense, rhs, linind, linval, quadrow, quadcol,
                    quadval, name);
    if (s == 0) {
      // A new block is attached only after its first constraint has succeeded, so a failed call
      // does not leave an empty block on the model.
      lp->qcdata = b;
      freezer_invalidate(env, lp, kChangeQConstr);
    } else if (fresh) {
      free_block(env, &b);
    }
  }
  load_update_probtype(lp);
  return s;
}

namespace {
// A limit at infinity excludes no point, so the constraint has no effect.
bool vacuous(const QConstr *q) {
  return (q->sense == 'L' && q->rhs >= 1e20) || (q->sense == 'G' && q->rhs <= -1e20);
}
// Releases only the bookkeeping arrays; the records they point to still belong to the block.
void free_held(Allocator *a, QConstrHeld *held) {
  zlvsys_free(a, &held->index);
  zlvsys_free(a, &held->record);
  zlvsys_free(a, &held->lincnt);
  zlvsys_free(a, &held->quadcnt);
  zlvsys_free(a, &held->rhs);
  held->count = 0;
}
}  // namespace

// Hides the constraints that cannot bind until socpload_resume_vacuous restores them. All arrays
// are allocated before the first record is touched, so on 1001 the model is unchanged. With
// nothing to hide, held stays empty and the result is 0.
int socpload_suspend_vacuous(ZLVENV *env, ZLVLP *lp, QConstrHeld *held) {
  *held = QConstrHeld{};
  held->count = 0;
  QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  if (b == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < b->count; ++i) n += vacuous(b->records[i]) ? 1 : 0;
  detmt_charge(env, uint64_t(b->count));
  if (n == 0) return 0;
  Allocator *a = alloc_of(env);
  held->index = alloc_n<int32_t>(a, n);
  held->record = alloc_n<QConstr *>(a, n);
  held->lincnt = alloc_n<int32_t>(a, n);
  held->quadcnt = alloc_n<int64_t>(a, n);
  held->rhs = alloc_n<double>(a, n);
  if (held->index == nullptr || held->record == nullptr || held->lincnt == nullptr ||
      held->quadcnt == nullptr || held->rhs == nullptr) {
    free_held(a, held);
    return 1001;
  }
  // Remembers whether cone data existed beforehand; if not, the resume step discards what was
  // built in between.
  held->hadcones = b->cones != nullptr;
  for (int32_t i = 0; i < b->count; ++i) {
    if (!vacuous(b->records[i])) continue;
    const int32_t k = held->count++;
    held->index[k] = i;
    held->record[k] = b->records[i];
    qcon_suspend(b, i, &held->lincnt[k], &held->quadcnt[k], &held->rhs[k]);
    // A factor of the full quadratic part does not fit the record now that it counts as empty.
    free_factor_data(env, b->records[i]);
  }
  return 0;
}

// Undoes the suspension with the saved counts and releases held. Factor data is dropped again,
// because any built meanwhile describes the empty form.
void socpload_resume_vacuous(ZLVENV *env, ZLVLP *lp, QConstrHeld *held) {
  if (held->count == 0) return;
  QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  for (int32_t k = 0; b != nullptr && k < held->count; ++k) {
    const int32_t i = held->index[k];
    // A record the solve replaced or removed is not touched.
    if (i >= b->count || b->records[i] != held->record[k]) continue;
    qcon_resume(b, i, held->lincnt[k], held->quadcnt[k], held->rhs[k]);
    free_factor_data(env, b->records[i]);
  }
  if (b != nullptr && !held->hadcones) qcon_link->mipsocp_conedata_free(env, &b->cones);
  free_held(alloc_of(env), held);
}

// Both ends of the range are included. Deleting 1 to 2 from five constraints moves records 3 and 4
// to places 1 and 2 and leaves three. An invalid range returns 1200 and deletes nothing.
int socpload_delqconstrs(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  QConstrBlock *b = lp->qcdata;
  const int32_t count = b != nullptr ? b->count : 0;
  if (begin < 0 || end < begin || end >= count) {
    load_update_probtype(lp);
    return 1200;
  }
  if (b->names != nullptr) nameset_delrange(alloc_of(env), b->names, begin, end);
  for (int32_t i = begin; i <= end; ++i) qcon_free(env, &b->records[i]);
  const int32_t n = end - begin + 1;
  for (int32_t i = end + 1; i < b->count; ++i) {
    b->records[i - n] = b->records[i];
    b->records[i] = nullptr;
  }
  b->count -= n;
  detmt_charge(env, uint64_t(b->count - begin) + uint64_t(n) * 4);
  // A model whose last constraint is gone holds no block at all.
  if (b->count == 0) free_block(env, &lp->qcdata);
  freezer_invalidate(env, lp, kChangeQConstr);
  annotate_problem_delete_entries(lp, 5, begin, end);
  load_update_probtype(lp);
  return 0;
}

// Appends the terms as given: an index already present is not merged, since qcon_normalize does
// not run here.
int socpload_appendlinear(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t n, const int32_t *ind,
                          const double *val) {
  QConstrBlock *b = lp->qcdata;
  // Terms for a constraint that does not exist are refused: answering 0
  // would report the terms as added.
  if (b == nullptr || i < 0 || i >= b->count || n < 0) return 1200;
  freezer_invalidate(env, lp, kChangeQConstr);
  if (n == 0) return 0;
  QConstr *q = b->records[i];
  // Compares against the remaining room, because the sum itself could overflow.
  if (q->lincnt > INT32_MAX - n) return 1001;
  Allocator *a = alloc_of(env);
  const int32_t total = q->lincnt + n;
  // A constraint without linear terms may hold no arrays yet.
  auto grow = [a](void *p, size_t len) {
    return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
  };
  auto *ni = static_cast<int32_t *>(grow(q->linind, size_t(total) * sizeof(int32_t)));
  if (ni == nullptr) return 1001;
  // Stored at once, since the old pointer may no longer be valid. If the second growth fails, the
  // record still owns both arrays, and lincnt still covers only the old terms.
  q->linind = ni;
  auto *nv = static_cast<double *>(grow(q->linval, size_t(total) * sizeof(double)));
  if (nv == nullptr) return 1001;
  q->linval = nv;
  std::memcpy(q->linind + q->lincnt, ind, size_t(n) * sizeof(int32_t));
  std::memcpy(q->linval + q->lincnt, val, size_t(n) * sizeof(double));
  q->lincnt = total;
  detmt_charge(env, uint64_t(n) * 2 + 4);
  return 0;
}

int socpload_cloneqconstrs(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, int copycones) {
  // Frees the target's block before reading the source, so dst and src must be different models.
  free_block(env, &dst->qcdata);
  int s = 0;
  if (src->qcdata != nullptr) s = qcon_copyarray(env, &dst->qcdata, src->qcdata, copycones);
  load_update_probtype(dst);
  return s;
}

namespace {

// Keeps the terms whose columns survive, renumbered by newidx (-1 deleted).
template <class Map>
void filter_record(ZLVENV *env, QConstr *q, Map newidx) {
  free_factor_data(env, q);
  int32_t kl = 0;
  for (int32_t k = 0; k < q->lincnt; ++k) {
    const int32_t j = newidx(q->linind[k]);
    if (j < 0) continue;
    q->linind[kl] = j;
    q->linval[kl++] = q->linval[k];
  }
  int64_t kq = 0;
  for (int64_t k = 0; k < q->quadcnt; ++k) {
    const int32_t r = newidx(q->quadrow[k]);
    const int32_t c = newidx(q->quadcol[k]);
    // A product loses its meaning when either column goes, so one deleted partner is enough to
    // drop the term.
    if (r < 0 || c < 0) continue;
    q->quadrow[kq] = r;
    q->quadcol[kq] = c;
    q->quadval[kq++] = q->quadval[k];
  }
  detmt_charge(env, uint64_t(q->lincnt) * 2 + uint64_t(q->quadcnt) * 3 + 4);
  q->lincnt = kl;
  q->quadcnt = kq;
}

}  // namespace

// Both ends are deleted. For first = 2 and last = 4, column 1 stays 1, column 3 is dropped and
// column 5 becomes 2.
void socputil_delcolrange(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last) {
  QConstrBlock *b = lp->qcdata;
  if (b == nullptr || last < first) return;
  const int32_t n = last - first + 1;
  for (int32_t i = 0; i < b->count; ++i)
    filter_record(env, b->records[i], [=](int32_t j) {
      return j < first ? j : j <= last ? -1 : j - n;
    });
}

// A flag of -1 deletes the column; otherwise map gives its new index, so both arrays must cover
// every column used in a term.
void socputil_delcolset(ZLVENV *env, ZLVLP *lp, const int32_t *flags, const int32_t *map) {
  QConstrBlock *b = lp->qcdata;
  if (b == nullptr) return;
  for (int32_t i = 0; i < b->count; ++i)
    filter_record(env, b->records[i], [=](int32_t j) { return flags[j] == -1 ? -1 : map[j]; });
}

// Removes terms smaller in magnitude than x and tells whether any constraint changed. A value
// equal to x stays, and an x that is zero, negative or NaN does nothing.
bool socputil_drop_small(ZLVENV *env, ZLVLP *lp, double x) {
  QConstrBlock *b = lp != nullptr ? lp->qcdata : nullptr;
  if (b == nullptr || !(x > 0)) return false;
  bool any = false;
  for (int32_t i = 0; i < b->count; ++i) {
    QConstr *q = b->records[i];
    int32_t kl = 0;
    for (int32_t k = 0; k < q->lincnt; ++k)
      if (!(std::fabs(q->linval[k]) < x)) {
        q->linind[kl] = q->linind[k];
        q->linval[kl++] = q->linval[k];
      }
    int64_t kq = 0;
    for (int64_t k = 0; k < q->quadcnt; ++k)
      if (!(std::fabs(q->quadval[k]) < x)) {
        q->quadrow[kq] = q->quadrow[k];
        q->quadcol[kq] = q->quadcol[k];
        q->quadval[kq++] = q->quadval[k];
      }
    detmt_charge(env, uint64_t(q->lincnt) * 2 + uint64_t(q->quadcnt) * 3 + 4);
    // A record that lost nothing keeps its factor data, which still matches.
    if (kl == q->lincnt && kq == q->quadcnt) continue;
    // The factor of the quadratic part no longer matches it.
    free_factor_data(env, q);
    q->lincnt = kl;
    q->quadcnt = kq;
    any = true;
  }
  return any;
}
