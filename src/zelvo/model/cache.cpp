// The change cache: pending additions collected in growable arrays, the
// flush that moves them into the column-wise model and the synchronisation
// run before the model is read or changed.
#include "zelvo/model/cache.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

constexpr int64_t kInt64Max = INT64_MAX;
constexpr int64_t kBig32 = 1050000000;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Parameters 1048 and 4002 are read as 64-bit values and the others as int. A failed int read
// gives -1, which grow_items and grow_entries replace with a built-in extra.
int64_t int_param(ZLVENV *env, int id) {
  int64_t v = -1;
  if (id == 1048 || id == 4002) {
    zlvparams_get_long(env, id, &v);
  } else {
    int32_t w = -1;
    if (zlvparams_get_int(env, id, &w) == 0) v = w;
  }
  return v;
}

void charge(ZLVENV *env, uint64_t work) {
  if (env) detmt_charge(env, work);
}

// *p changes only on success, so after a failure the old block is still owned and usable. Requests
// for zero items are raised to one.
template <class T>
bool resize(Allocator *a, T **p, int64_t n) {
  size_t bytes = static_cast<size_t>(std::max<int64_t>(n, 1)) * sizeof(T);
  void *q = *p ? zlvsys_realloc(a, *p, bytes) : zlvsys_malloc(a, bytes);
  if (!q) return false;
  *p = static_cast<T *>(q);
  return true;
}

// Capacity for the rows or columns arrays holding `need` items.
int64_t grow_items(int64_t cap, int64_t need, int64_t param) {
  // The first allocation takes the total need, later ones only the added count. With need 3 and
  // param 100 the result is max(6, 103) = 103; adding 10 to that capacity gives 2 * (103 + 10) =
  // 226.
  if (cap == 0) {
    int64_t extra = param < 0 ? 100 : param;
    int64_t c = need >= kBig32 ? need : 2 * need;
    if (need < 2100000000 - extra) c = std::max(c, need + extra);
    return std::max<int64_t>(c, 100);
  }
  return 2 * (cap + need);
}

// The 64-bit counterpart of grow_items for matrix entries, with a floor of 500 and saturation at
// INT64_MAX instead of overflow. With need 40 and a negative param the result is max(80, 540) =
// 540.
int64_t grow_entries(int64_t cap, int64_t need, int64_t param) {
  if (cap == 0) {
    int64_t extra = param < 0 ? 500 : param;
    int64_t c = need > kInt64Max / 2 ? kInt64Max : 2 * need;
    if (need <= kInt64Max - extra) c = std::max(c, need + extra);
    return std::max<int64_t>(c, 500);
  }
  if (cap > kInt64Max / 2 - need) return kInt64Max;
  return 2 * (cap + need);
}

// Clamps a grown row/column capacity to the 32-bit range; 1012 when even
// that cannot hold the need.
int clamp_items(int64_t *cap, int64_t need) {
  if (*cap > INT32_MAX) *cap = INT32_MAX;
  return need > *cap ? 1012 : 0;
}

// Refreshes the base values of a stale cache from the model.
void start(ChangeCache *c, const LpData *d) {
  // A stale cache has no pending items, so its base may follow the model. Once an append clears
  // stale, the base changes only together with a flush, because pending item k has model index
  // base + k.
  if (!c->stale) return;
  c->base_cols = d->cols;
  c->base_rows = d->rows;
  c->base_nzcap = d->nzcap;
}

// Ensures room for count more columns in all parallel arrays. Each resize is tried even after one
// has failed, and colcap rises only when all succeeded, so the recorded capacity is never larger
// than any of the arrays.
int grow_cols(ZLVENV *env, ChangeCache *c, int32_t count) {
  int64_t need = static_cast<int64_t>(c->ncols) + count;
  if (need <= c->colcap) return 0;
  int64_t cap = grow_items(c->colcap, c->colcap == 0 ? need : count, int_param(env, 1047));
  cap = std::max(cap, need);
  if (clamp_items(&cap, need)) return 1012;
  Allocator *a = alloc_of(env);
  bool ok = resize(a, &c->obj, cap);
  ok = resize(a, &c->lb, cap) && ok;
  ok = resize(a, &c->ub, cap) && ok;
  // The type array exists only once types have been given or changed; its size must follow colcap
  // because cache_newcols copies into it without a check.
  if (c->ctype) ok = resize(a, &c->ctype, cap) && ok;
  if (!ok) return 1001;
  if (c->colnames) nameset_reserve(a, c->colnames, static_cast<int32_t>(cap), 0);
  c->colcap = static_cast<int32_t>(cap);
  return 0;
}

int grow_rows(ZLVENV *env, ChangeCache *c, int32_t count) {
  int64_t need = static_cast<int64_t>(c->nrows) + count;
  if (need <= c->rowcap) return 0;
  int64_t cap = grow_items(c->rowcap, c->rowcap == 0 ? need : count, int_param(env, 1046));
  cap = std::max(cap, need);
  if (clamp_items(&cap, need)) return 1012;
  Allocator *a = alloc_of(env);
  bool ok = resize(a, &c->rhs, cap);
  ok = resize(a, &c->sense, cap) && ok;
  ok = resize(a, &c->rngval, cap) && ok;
  if (!ok) return 1001;
  c->rowcap = static_cast<int32_t>(cap);
  return 0;
}

int grow_triplets(ZLVENV *env, ChangeCache *c, int64_t count) {
  if (count > kInt64Max - c->nzcnt) return 1012;
  int64_t need = c->nzcnt + count;
  // nzcap is shared with the vector form, so a sufficient capacity does not prove that the row and
  // column index arrays exist.
  if (need <= c->nzcap && c->trow && c->tcol && c->val) return 0;
  int64_t cap = need <= c->nzcap ? c->nzcap
                                  : grow_entries(c->nzcap, c->nzcap == 0 ? need : count,
                                                 int_param(env, 1048));
  cap = std::max(cap, need);
  Allocator *a = alloc_of(env);
  bool ok = resize(a, &c->trow, cap);
  ok = resize(a, &c->tcol, cap) && ok;
  ok = resize(a, &c->val, cap) && ok;
  if (!ok) return 1001;
  c->nzcap = cap;
  return 0;
}

// Makes room for k more vectors and z more entries, two capacities that grow independently. A
// first call with k = 4 and a parameter of 100 gives max(8, 104) = 104 starts; outgrowing these
// later with k = 10 gives 2 * (10 + 104) = 228.
int grow_vectors(ZLVENV *env, ChangeCache *c, int32_t k, int64_t z, bool rows) {
  Allocator *a = alloc_of(env);
  int64_t vneed = static_cast<int64_t>(c->nvec) + k;
  if (vneed > INT32_MAX) return 1012;
  if (vneed > c->veccap) {
    int64_t cap;
    if (c->veccap == 0) {
      int64_t p = int_param(env, rows ? 1046 : 1047);
      cap = std::max<int64_t>(vneed >= kBig32 ? vneed : 2 * vneed, vneed + p);
      cap = std::max<int64_t>(cap, 100);
    } else {
      cap = c->veccap >= kBig32 ? vneed : 2 * (static_cast<int64_t>(k) + c->veccap);
    }
    cap = std::min<int64_t>(std::max(cap, vneed), INT32_MAX);
    if (!resize(a, &c->vbeg, cap)) return 1001;
    c->veccap = static_cast<int32_t>(cap);
  }
  if (z > kInt64Max - c->nzcnt) return 1012;
  int64_t zneed = c->nzcnt + z;
  // The null tests force an allocation even for z = 0, so the copies in add_vectors have valid
  // targets.
  if (zneed > c->nzcap || !c->vind || !c->val) {
    int64_t cap = zneed <= c->nzcap ? c->nzcap
                                     : grow_entries(c->nzcap, c->nzcap == 0 ? zneed : z,
                                                    int_param(env, 1048));
    cap = std::max(cap, zneed);
    bool ok = resize(a, &c->vind, cap);
    ok = resize(a, &c->val, cap) && ok;
    if (!ok) return 1001;
    c->nzcap = cap;
  }
  return 0;
}

// n counts stored records, mirrored ones included. With need 20 and a negative parameter the first
// capacity is the largest of 40, 220 and 500.
int grow_quad(ZLVENV *env, ChangeCache *c, int64_t n) {
  if (n > kInt64Max - c->qcnt) return 1012;
  int64_t need = c->qcnt + n;
  if (need <= c->qcap) return 0;
  int64_t cap;
  if (c->qcap == 0) {
    int64_t p = int_param(env, 4002);
    int64_t extra = p < 0 ? 200 : p;
    cap = std::max<int64_t>({2 * need, need + extra, 500});
  } else {
    cap = c->qcap > kInt64Max / 2 - n ? kInt64Max : 2 * (c->qcap + n);
  }
  cap = std::max(cap, need);
  Allocator *a = alloc_of(env);
  bool ok = resize(a, &c->qrow, cap);
  ok = resize(a, &c->qcol, cap) && ok;
  ok = resize(a, &c->qval, cap) && ok;
  if (!ok) return 1001;
  c->qcap = cap;
  return 0;
}

// Type array of the column capacity, 'C' for every column pending so far.
int make_ctypes(ZLVENV *env, ChangeCache *c) {
  if (c->ctype) return 0;
  // Sized by colcap rather than ncols, so it matches the other column arrays; only the pending
  // part is filled, and a caller adding a batch writes the rest.
  char *t = static_cast<char *>(zlvsys_malloc(alloc_of(env), std::max<int32_t>(c->colcap, 1)));
  if (!t) return 1001;
  std::memset(t, 'C', static_cast<size_t>(c->ncols));
  charge(env, static_cast<uint64_t>(c->ncols) / 8);
  c->ctype = t;
  return 0;
}

// Creates a pending name set with default names for the items pending so far.
int make_names(ZLVENV *env, NameSet **set, int32_t cap, int32_t base, int32_t pending,
               int32_t letter) {
  Allocator *a = alloc_of(env);
  int status = 0;
  NameSet *s = nameset_create(a, std::max(cap, 1), 19 * static_cast<int64_t>(std::max(cap, 1)),
                              letter, 0, &status);
  if (!s) return status ? status : 1001;
  nameset_setgrowmode(s, 0);
  nameset_settag(s, base);
  if (pending > 0) {
    status = nameset_add(a, s, pending, nullptr);
    if (status) {
      nameset_free(a, &s);
      return status;
    }
  }
  *set = s;
  return 0;
}

bool any_name(const char *const *names, int32_t count) {
  if (names == nullptr) return false;
  for (int32_t k = 0; k < count; ++k)
    if (names[k] != nullptr) return true;
  return false;
}

void free_cols(ZLVENV *env, ChangeCache *c) {
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &c->obj);
  zlvsys_free(a, &c->lb);
  zlvsys_free(a, &c->ub);
  zlvsys_free(a, &c->ctype);
  nameset_free(a, &c->colnames);
  c->ncols = c->colcap = 0;
}

void free_rows(ZLVENV *env, ChangeCache *c) {
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &c->rhs);
  zlvsys_free(a, &c->sense);
  zlvsys_free(a, &c->rngval);
  nameset_free(a, &c->rownames);
  c->nrows = c->rowcap = 0;
}

// Frees both layouts, which share val, and returns to no form, so that the next append is free to
// choose one.
void free_entries(ZLVENV *env, ChangeCache *c) {
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &c->trow);
  zlvsys_free(a, &c->tcol);
  zlvsys_free(a, &c->vbeg);
  zlvsys_free(a, &c->vind);
  zlvsys_free(a, &c->val);
  c->nzcnt = c->nzcap = 0;
  c->nvec = c->veccap = 0;
  c->form = CACHE_FORM_NONE;
  c->first_vec = -1;
  c->vecs_so_far = 0;
}

ChangeCache *cache_of(ZLVLP *lp) { return lp && lp->lpdata ? lp->lpdata->cache : nullptr; }

// Without a type array every pending column is continuous, so the count of any other type is 0 and
// no work is charged.
int count_type(const ChangeCache *c, char type, DetClock *clock) {
  if (!c || !c->ctype) return 0;
  int32_t n = 0;
  for (int32_t k = 0; k < c->ncols; ++k) n += c->ctype[k] == type;
  if (clock) detclock_charge(clock, static_cast<uint64_t>(c->ncols));
  return n;
}

// Appends whole rows or columns. The cache keeps them as compact vectors as long as every batch
// has the same orientation and continues the previous index range; otherwise the pending entries
// become triplets and stay so until the entries are freed. nzcnt is the end offset into ind and
// val, not a count, so beg[0] may be positive and the batch has nzcnt - beg[0] entries.
int add_vectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t count, int64_t nzcnt,
                const int64_t *beg, const int32_t *ind, const double *val, bool rows) {
  ChangeCache *c = cache_of(lp);
  if (!c) return 1009;
  start(c, lp->lpdata);
  if (count == 0) return 0;
  if (!beg || !ind || !val) return 0;
  c->stale = 0;
  int32_t form = rows ? CACHE_FORM_ROWS : CACHE_FORM_COLS;
  if (c->form == CACHE_FORM_NONE) c->form = form;
  if (c->form != form && c->form != CACHE_FORM_TRIPLETS) {
    int s = cache_to_triplets(env, c);
    if (s) return s;
  } else if (c->form == form && c->nvec > 0 && first != c->first_vec + c->vecs_so_far) {
    // Vectors carry no index of their own, only first_vec plus position. After a batch starting at
    // 5 with 3 vectors, the next must start at 8; any other start needs triplets.
    int s = cache_to_triplets(env, c);
    if (s) return s;
  }
  if (c->form == CACHE_FORM_TRIPLETS) {
    int64_t z = nzcnt - beg[0];
    int s = grow_triplets(env, c, z);
    if (s) return s;
    int64_t e = c->nzcnt;
    for (int32_t j = 0; j < count; ++j) {
      // beg has count entries, so the last vector ends at nzcnt: beg 0, 2 with nzcnt 5 gives
      // lengths 2 and 3.
      int64_t end = j + 1 < count ? beg[j + 1] : nzcnt;
      for (int64_t k = beg[j]; k < end; ++k, ++e) {
        c->trow[e] = rows ? first + j : ind[k];
        c->tcol[e] = rows ? ind[k] : first + j;
        c->val[e] = val[k];
      }
    }
    charge(env, static_cast<uint64_t>(6 * z));
    c->nzcnt = e;
    return 0;
  }
  int64_t z = nzcnt - beg[0];
  int s = grow_vectors(env, c, count, z, rows);
  if (s) return s;
  for (int32_t j = 0; j < count; ++j) {
    int64_t end = j + 1 < count ? beg[j + 1] : nzcnt;
    int64_t len = end - beg[j];
    // Starts are rebased to the cache: with 10 entries pending, beg 0, 2 becomes 10, 12.
    c->vbeg[c->nvec + j] = c->nzcnt;
    std::memcpy(c->vind + c->nzcnt, ind + beg[j], static_cast<size_t>(len) * sizeof(int32_t));
    std::memcpy(c->val + c->nzcnt, val + beg[j], static_cast<size_t>(len) * sizeof(double));
    c->nzcnt += len;
  }
  charge(env, static_cast<uint64_t>(3 * z + count));
  c->nvec += count;
  if (c->first_vec == -1) c->first_vec = first;
  c->vecs_so_far += count;
  return 0;
}

}  // namespace

// ---- Life cycle -------------------------------------------------------------

int cache_create(ZLVENV *env, ChangeCache **holder, int32_t base_cols, int32_t base_rows) {
  // Destroys any former cache of the holder first, so *holder must be null or valid on entry. The
  // new cache is stale, so the first append takes the base from the model again.
  cache_destroy(env, holder);
  auto *c = static_cast<ChangeCache *>(zlvsys_malloc(alloc_of(env), sizeof(ChangeCache)));
  if (!c) return 1001;
  std::memset(c, 0, sizeof *c);
  c->base_cols = base_cols;
  c->base_rows = base_rows;
  c->stale = 1;
  c->first_vec = -1;
  *holder = c;
  return 0;
}

// Empties the cache but keeps the record. Setting stale makes cache_flush skip it and lets the
// next append refresh the base values.
void cache_clear(ZLVENV *env, ChangeCache *cache) {
  if (!cache) return;
  free_cols(env, cache);
  free_rows(env, cache);
  free_entries(env, cache);
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &cache->qrow);
  zlvsys_free(a, &cache->qcol);
  zlvsys_free(a, &cache->qval);
  cache->qcnt = cache->qcap = 0;
  cache->stale = 1;
}

void cache_destroy(ZLVENV *env, ChangeCache **holder) {
  if (!holder || !*holder) return;
  cache_clear(env, *holder);
  zlvsys_free(alloc_of(env), holder);
}

ChangeCache *cache_getcache(ZLVENV *, ZLVLP *lp) { return cache_of(lp); }

// ---- Appends ------------------------------------------------------------------

int cache_newcols(ZLVENV *env, ZLVLP *lp, int32_t count, const double *obj, const double *lb,
                  const double *ub, const char *ctype, const char *const *names) {
  ChangeCache *c = cache_of(lp);
  if (!c) return 1009;
  if (count < 0) return 1003;
  start(c, lp->lpdata);
  if (count == 0) return 0;
  c->stale = 0;
  int s = grow_cols(env, c, count);
  if (s) return s;
  int32_t p = c->ncols;
  for (int32_t k = 0; k < count; ++k) {
    c->obj[p + k] = obj ? obj[k] : 0.0;
    c->lb[p + k] = lb ? lb[k] : 0.0;
    c->ub[p + k] = ub ? ub[k] : (ctype && ctype[k] == 'B') ? 1.0 : 1e20;
  }
  // One unit per column of the value loop, a quarter of the type bytes
  // copied or an eighth of those filled.
  uint64_t work = static_cast<uint64_t>(count);
  if (ctype) {
    s = make_ctypes(env, c);
    if (s) {
      charge(env, work);
      return s;
    }
    std::memcpy(c->ctype + p, ctype, static_cast<size_t>(count));
    work += static_cast<uint64_t>(count) / 4;
  } else if (c->ctype) {
    // Once one batch had types, untyped batches must be marked as continuous.
    std::memset(c->ctype + p, 'C', static_cast<size_t>(count));
    work += static_cast<uint64_t>(count) / 8;
  }
  charge(env, work);
  bool given = any_name(names, count);
  // Names become necessary as soon as this batch brings one or the model has names; the p columns
  // pending before get default names, so that positions in the set match those in the arrays.
  if (!c->colnames && (given || ouris_has_colnames(lp))) {
    s = make_names(env, &c->colnames, c->colcap, c->base_cols, p, 'x');
    if (s) return s;
  }
  if (c->colnames) {
    s = nameset_add(alloc_of(env), c->colnames, count, given ? names : nullptr);
    if (s) return s;
  }
  // The count rises only here, so a failure above leaves the new slots uncounted and the next
  // append overwrites them.
  c->ncols += count;
  return 0;
}

// Rows follow the same steps as columns. Missing values give the right-hand side 0, sense 'E' and
// range value 0.
int cache_newrows(ZLVENV *env, ZLVLP *lp, int32_t count, const double *rhs, const char *sense,
                  const double *rngval, const char *const *names) {
  ChangeCache *c = cache_of(lp);
  if (!c) return 1009;
  if (count < 0) return 1003;
  start(c, lp->lpdata);
  if (count == 0) return 0;
  c->stale = 0;
  int s = grow_rows(env, c, count);
  if (s) return s;
  int32_t p = c->nrows;
  for (int32_t k = 0; k < count; ++k) {
    c->rhs[p + k] = rhs ? rhs[k] : 0.0;
    c->sense[p + k] = sense ? sense[k] : 'E';
    c->rngval[p + k] = rngval ? rngval[k] : 0.0;
  }
  charge(env, static_cast<uint64_t>(count));
  bool given = any_name(names, count);
  if (!c->rownames && (given || ouris_has_rownames(lp))) {
    s = make_names(env, &c->rownames, c->rowcap, c->base_rows, p, 'c');
    if (s) return s;
  }
  if (c->rownames) {
    s = nameset_add(alloc_of(env), c->rownames, count, given ? names : nullptr);
    if (s) return s;
  }
  c->nrows += count;
  return 0;
}

int cache_newnzs(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *rowind,
                 const int32_t *colind, const double *val) {
  ChangeCache *c = cache_of(lp);
  if (!c) return 1009;
  if (count < 0) return 1003;
  start(c, lp->lpdata);
  if (count == 0) return 0;
  if (!rowind || !colind || !val) return 1004;
  c->stale = 0;
  // Single entries fit no vector layout, so pending vectors are converted first. Indices and
  // duplicates are not examined here.
  if (c->form == CACHE_FORM_ROWS || c->form == CACHE_FORM_COLS) {
    int s = cache_to_triplets(env, c);
    if (s) return s;
  }
  c->form = CACHE_FORM_TRIPLETS;
  int s = grow_triplets(env, c, count);
  if (s) return s;
  std::memcpy(c->trow + c->nzcnt, rowind, static_cast<size_t>(count) * sizeof(int32_t));
  std::memcpy(c->tcol + c->nzcnt, colind, static_cast<size_t>(count) * sizeof(int32_t));
  std::memcpy(c->val + c->nzcnt, val, static_cast<size_t>(count) * sizeof(double));
  charge(env, static_cast<uint64_t>(6 * count));
  c->nzcnt += count;
  return 0;
}

int cache_add_colvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t count, int64_t nzcnt,
                         const int64_t *beg, const int32_t *ind, const double *val) {
  return add_vectors(env, lp, first, count, nzcnt, beg, ind, val, false);
}

int cache_add_rowvectors(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t count, int64_t nzcnt,
                         const int64_t *beg, const int32_t *ind, const double *val) {
  return add_vectors(env, lp, first, count, nzcnt, beg, ind, val, true);
}

// Spells out the implied index of each vector. With row form, first_vec 5, starts 0, 2 and three
// entries, the row indices become 5, 5, 6. val stays where it is because the entry order does not
// change, and both new arrays get nzcap items to match it. On a failed allocation the vector form
// is left intact.
int cache_to_triplets(ZLVENV *env, ChangeCache *c) {
  if (c->form != CACHE_FORM_ROWS && c->form != CACHE_FORM_COLS) return 0;
  Allocator *a = alloc_of(env);
  size_t n = static_cast<size_t>(std::max<int64_t>(c->nzcap, 1));
  auto *tr = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  auto *tc = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
  if (!tr || !tc) {
    zlvsys_free(a, &tr);
    zlvsys_free(a, &tc);
    return 1001;
  }
  bool rows = c->form == CACHE_FORM_ROWS;
  for (int32_t j = 0; j < c->nvec; ++j) {
    int64_t end = j + 1 < c->nvec ? c->vbeg[j + 1] : c->nzcnt;
    for (int64_t k = c->vbeg[j]; k < end; ++k) {
      tr[k] = rows ? c->first_vec + j : c->vind[k];
      tc[k] = rows ? c->vind[k] : c->first_vec + j;
    }
  }
  charge(env, static_cast<uint64_t>(c->nzcnt));
  zlvsys_free(a, &c->vbeg);
  zlvsys_free(a, &c->vind);
  c->trow = tr;
  c->tcol = tc;
  c->nvec = c->veccap = 0;
  c->form = CACHE_FORM_TRIPLETS;
  c->vecs_so_far = 0;
  c->first_vec = -1;
  return 0;
}

// Stores both halves of the symmetric matrix: an off-diagonal entry as (i, j) and (j, i), a
// diagonal one once. Entries (0, 0) and (0, 1) reserve four records and fill three.
int cache_add_quad(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                   const double *val) {
  ChangeCache *c = cache_of(lp);
  if (!c) return 1009;
  if (count < 0) return 1003;
  start(c, lp->lpdata);
  if (count == 0) return 0;
  if (!i || !j || !val) return 1004;
  c->stale = 0;
  if (count > kInt64Max / 2) return 1012;
  int s = grow_quad(env, c, 2 * count);
  if (s) return s;
  for (int64_t k = 0; k < count; ++k) {
    c->qrow[c->qcnt] = i[k];
    c->qcol[c->qcnt] = j[k];
    c->qval[c->qcnt++] = val[k];
    if (i[k] != j[k]) {
      c->qrow[c->qcnt] = j[k];
      c->qcol[c->qcnt] = i[k];
      c->qval[c->qcnt++] = val[k];
    }
  }
  charge(env, static_cast<uint64_t>(9 * count));
  return 0;
}

// ---- Edits of pending items -----------------------------------------------------

int cache_chgobj(ChangeCache *c, int32_t j, double value) {
  if (!c) return 0;
  // j is a model index: with base_cols 10, column 12 is pending position 2. The range is not
  // checked, so the caller must pass a pending column; the edits below expect the same.
  c->obj[j - c->base_cols] = value;
  return 0;
}

int cache_chgbds(ChangeCache *c, int32_t j, char which, double value) {
  if (!c) return 0;
  int32_t k = j - c->base_cols;
  // 'B' sets both bounds; a letter other than 'L', 'U' and 'B' changes nothing.
  if (which == 'L' || which == 'B') c->lb[k] = value;
  if (which == 'U' || which == 'B') c->ub[k] = value;
  return 0;
}

int cache_chgctype(ZLVENV *env, ChangeCache *c, int32_t j, char type) {
  if (!c) return 0;
  int s = make_ctypes(env, c);
  if (s) return s;
  int32_t k = j - c->base_cols;
  char old = c->ctype[k];
  // Leaving type 'S' or 'N' for 'B', 'C' or 'I' resets the lower bound to 0; the upper bound
  // stays, and a change between 'S' and 'N' touches neither.
  if ((old == 'S' || old == 'N') && (type == 'B' || type == 'C' || type == 'I')) c->lb[k] = 0.0;
  c->ctype[k] = type;
  return 0;
}

int cache_chgrhs(ChangeCache *c, int32_t i, double value) {
  if (!c) return 0;
  c->rhs[i - c->base_rows] = value;
  return 0;
}

int cache_chgrngval(ChangeCache *c, int32_t i, double value) {
  if (!c) return 0;
  c->rngval[i - c->base_rows] = value;
  return 0;
}

int cache_chgsense(ChangeCache *c, int32_t i, char sense) {
  if (!c) return 0;
  c->sense[i - c->base_rows] = sense;
  return 0;
}

namespace {

// Translates model indices to pending positions and creates the set with default names when there
// is none, so that the rename has entries to work on. The temporary positions are freed on success
// and failure alike.
int chg_pending_names(ZLVENV *env, NameSet **set, int32_t cap, int32_t base, int32_t pending,
                      int32_t letter, int32_t count, const int32_t *indices,
                      const char *const *names) {
  if (count < 0) return 1001;
  if (count == 0) return 0;
  Allocator *a = alloc_of(env);
  auto *pos = static_cast<int32_t *>(
      zlvsys_malloc(a, static_cast<size_t>(count) * sizeof(int32_t)));
  if (!pos) return 1001;
  for (int32_t k = 0; k < count; ++k) pos[k] = indices[k] - base;
  int s = 0;
  if (!*set) s = make_names(env, set, cap, base, pending, letter);
  if (!s) s = nameset_chgnames(a, *set, count, pos, names);
  zlvsys_free(a, &pos);
  return s;
}

}  // namespace

int cache_chgrownames(ZLVENV *env, ZLVLP *, ChangeCache *c, int32_t count,
                      const int32_t *indices, const char *const *names) {
  if (!c) return 0;
  return chg_pending_names(env, &c->rownames, c->rowcap, c->base_rows, c->nrows, 'c', count,
                           indices, names);
}

int cache_chgcolnames(ZLVENV *env, ZLVLP *, ChangeCache *c, int32_t count,
                      const int32_t *indices, const char *const *names) {
  if (!c) return 0;
  return chg_pending_names(env, &c->colnames, c->colcap, c->base_cols, c->ncols, 'x', count,
                           indices, names);
}

// ---- Counts -----------------------------------------------------------------------

int32_t cache_count_int(const ChangeCache *c, DetClock *clock) { return count_type(c, 'I', clock); }
int32_t cache_count_bin(const ChangeCache *c, DetClock *clock) { return count_type(c, 'B', clock); }
int32_t cache_count_semicont(const ChangeCache *c, DetClock *clock) {
  return count_type(c, 'S', clock);
}
int32_t cache_count_semiint(const ChangeCache *c, DetClock *clock) {
  return count_type(c, 'N', clock);
}

// ---- Flush and synchronisation -----------------------------------------------------

int cache_flush_needed(const ChangeCache *c) {
  // The limits are the base sizes, but at least 10: over 4 columns the 11th pending column asks
  // for a flush, over 200 the 201st. qcnt includes mirrored records.
  if (!c || c->stale) return 0;
  if (c->ncols > std::max(10, c->base_cols)) return 1;
  if (c->nrows > std::max(10, c->base_rows)) return 1;
  int64_t nzlimit = std::max<int64_t>(10, c->base_nzcap);
  if (c->nzcnt > nzlimit) return 1;
  if (c->qcnt > nzlimit) return 1;
  return 0;
}

// Moves pending items in dependency order: columns, rows, matrix entries, quadratic entries, since
// entries refer to rows and columns that must already exist. Parts that have moved are dropped
// from the cache, so a repeated call after a failure resumes with the rest and adds nothing twice.
// invalidate only controls the freezer calls.
int cache_flush(ZLVENV *env, ZLVLP *lp, int invalidate) {
  ChangeCache *c = cache_of(lp);
  if (!c || c->stale) return 0;
  LpData *d = lp->lpdata;
  int32_t c0 = d->cols;
  int32_t r0 = d->rows;
  int status = 0;
  bool cols_added = false, rows_added = false;

  if (c->ncols > 0) {
    char **names = c->colnames ? nameset_names(c->colnames) : nullptr;
    status = uchange_appendcols(env, lp, c->ncols, c->obj, c->lb, c->ub, c->ctype, names);
    if (invalidate) freezer_invalidate(env, lp, 31);
    if (status) {
      // Goes back to the old column count while the arrays stay pending; the base is set to match,
      // so their indices remain valid.
      if (d->cols > c0) uchange_truncate_cols(env, lp, c0);
      c->base_cols = d->cols;
      return status;
    }
    c->base_cols = d->cols;
    cols_added = true;
  }
  if (c->nrows > 0) {
    char **names = c->rownames ? nameset_names(c->rownames) : nullptr;
    status = uchange_appendrows(env, lp, c->nrows, c->rhs, c->sense, c->rngval, names, 0);
    if (invalidate) freezer_invalidate(env, lp, 19);
    if (status) {
      // Columns that went in successfully are withdrawn too, because they are still in the cache
      // and the next flush would append them a second time.
      if (d->rows > r0) uchange_truncate_rows(env, lp, r0);
      if (d->cols > c0) uchange_truncate_cols(env, lp, c0);
      c->base_cols = d->cols;
      c->base_rows = d->rows;
      return status;
    }
    c->base_rows = d->rows;
    rows_added = true;
  }
  // Rows and columns are in the model now; from here on only the entries
  // (and quadratic entries) remain pending.
  free_cols(env, c);
  free_rows(env, c);

  bool entries = false;
  if (c->nzcnt > 0) {
    if (c->form == CACHE_FORM_TRIPLETS) {
      status = uchange_merge_entries(env, lp, c->nzcnt, c->trow, c->tcol, c->val);
      if (invalidate && !status) freezer_invalidate(env, lp, 36);
    } else if (c->form == CACHE_FORM_ROWS) {
      status = uchange_insert_rowvectors(env, lp, c->first_vec, c->nvec, c->nzcnt, c->vbeg,
                                         c->vind, c->val, 0);
      if (invalidate && !status) freezer_invalidate(env, lp, 36);
    } else {
      status = uchange_insert_colvectors(env, lp, c->first_vec, c->nvec, c->nzcnt, c->vbeg,
                                         c->vind, c->val);
      if (invalidate && !status) freezer_invalidate(env, lp, 7);
    }
    // A failed insertion leaves the matrix as it was; the entries stay
    // pending and the next synchronisation tries again. Emptying the cache
    // here would leave the rows and columns just added without their
    // coefficients.
    if (status) return status;
    entries = true;
    // Must happen before the quadratic merge below, whose failure returns early; entries still
    // cached would be inserted again by the next flush.
    free_entries(env, c);
  }
  // c0 and r0 mark the first new column and row; these updates run only after the new entries are
  // in the matrix.
  if (entries && cols_added) uchange_newcol_redcosts(env, lp, c0);
  if (entries && rows_added) uchange_newrow_slacks(env, lp, r0);

  if (c->qcnt > 0) {
    status = load_link_qp_merge_entries(env, lp, c->qcnt, c->qrow, c->qcol, c->qval);
    if (status) return status;  // the quadratic entries stay pending
  }
  cache_clear(env, c);
  return status;
}

// Brings the model up to date in a fixed order: cache flush, range columns, slack list. Each step
// runs only if the earlier ones succeeded, and a failure is returned before the kept presolved
// problem is synchronised.
int cache_sync_lp(ZLVENV *env, ZLVLP *lp) {
  if (!lp || !lp->lpdata) return 1009;
  LpData *d = lp->lpdata;
  ChangeCache *c = d->cache;
  // A presolved problem kept in step survives the invalidations of the
  // flush (mode 2 meanwhile) and is synchronised after the problem.
  PresolveState *ps = lp->presolve;
  const bool work = (c && !c->stale) || d->reserve_cols > 0 || !d->slacks_built;
  const int32_t mode = work ? load_link_presolve_hold_kept(lp) : -1;
  int s = 0;
  if (c && !c->stale) {
    load_link_index_list_reset(env, lp);
    s = cache_flush(env, lp, 1);
  }
  if (s == 0 && d->reserve_cols > 0) s = load_build_range_columns(env, lp);
  if (s == 0 && !d->slacks_built) s = load_build_slack_list(env, lp);
  // Released even after a failure, but only if the problem still has the presolve state saved
  // above; the steps in between may have replaced or dropped it.
  if (mode >= 0 && lp->presolve == ps) load_link_presolve_release_kept(ps, mode);
  if (s != 0) return s;
  if (ZLVLP *kept = load_link_presolve_kept(lp)) return cache_sync_lp(env, kept);
  return 0;
}
