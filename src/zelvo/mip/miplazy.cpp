#include "zelvo/mip/miplazy.h"

#include <algorithm>
#include <new>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/miplazy_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipinfeas.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mippurge.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/oddutil.h"

const MiplazyLink *miplazy_link = nullptr;

namespace {

constexpr int kCutTable = 16;
constexpr int32_t kCollectRows = 500;
constexpr int32_t kAllRows = INT32_MAX;
constexpr int64_t kNoNzLimit = 9223372036800000000LL;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// A block of n items (at least one byte) in place of *p, which may be null.
template <class T>
bool resize(Allocator *a, T **p, int64_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 0)) return false;
  if (bytes == 0) bytes = 1;
  void *q = *p == nullptr ? zlvsys_malloc(a, size_t(bytes)) : zlvsys_realloc(a, *p, size_t(bytes));
  if (q == nullptr) return false;
  *p = static_cast<T *>(q);
  return true;
}

int64_t table_nnz(const RowTable *t) { return t != nullptr && t->count > 0 ? t->begin[t->count] : 0; }

double activity(const RowTable *t, const double *x, int32_t i) {
  double a = 0;
  for (int64_t k = t->begin[i]; k < t->begin[i + 1]; ++k) a += t->value[k] * x[t->index[k]];
  return a;
}

}  // namespace

// ---- Row tables -------------------------------------------------------------------------

int rowtable_append(ZLVENV *env, RowTable **slot, int32_t rows, int64_t nnz, const double *rhs,
                    const char *sense, const int64_t *begin, const int32_t *index,
                    const double *value, const char *const *names, char letter) {
  if (rows <= 0) return 0;
  Allocator *a = alloc_of(env);
  if (*slot == nullptr) {
    *slot = static_cast<RowTable *>(zlvsys_calloc(a, 1, sizeof(RowTable)));
    if (*slot == nullptr) return 1001;
  }
  RowTable *t = *slot;
  const int32_t old = t->count;
  const int64_t oldnz = old > 0 ? t->begin[old] : 0;
  const int64_t first = begin[0];
  const int64_t add = nnz - first;
  const int64_t newn = int64_t(old) + rows;
  if (newn > INT32_MAX) return 1001;
  const int64_t newnz = oldnz + add;
  if (!resize(a, &t->rhs, newn) || !resize(a, &t->sense, newn) || !resize(a, &t->begin, newn + 1) ||
      !resize(a, &t->index, newnz) || !resize(a, &t->value, newnz))
    return 1001;
  std::memcpy(t->rhs + old, rhs, sizeof(double) * size_t(rows));
  std::memcpy(t->sense + old, sense, size_t(rows));
  if (add > 0) {
    std::memcpy(t->index + oldnz, index + first, sizeof(int32_t) * size_t(add));
    std::memcpy(t->value + oldnz, value + first, sizeof(double) * size_t(add));
  }
  if (old == 0) t->begin[0] = 0;
  for (int32_t j = 0; j < rows; ++j) t->begin[old + j] = oldnz + (begin[j] - first);
  bool named = false;
  for (int32_t j = 0; names != nullptr && j < rows && !named; ++j) named = names[j] != nullptr;
  if (named && t->names == nullptr) {
    int st = 0;
    NameSet *ns = nameset_create(a, int32_t(newn), 19 * newn, letter, 0, &st);
    if (ns == nullptr) return st != 0 ? st : 1001;
    if (old > 0) {
      std::vector<const char *> empty(size_t(old), "");
      st = nameset_add(a, ns, old, empty.data());
      if (st != 0) {
        nameset_free(a, &ns);
        return st;
      }
    }
    t->names = ns;
  }
  if (t->names != nullptr) {
    std::vector<const char *> add_names(size_t(rows), "");
    for (int32_t j = 0; names != nullptr && j < rows; ++j)
      if (names[j] != nullptr) add_names[size_t(j)] = names[j];
    const int st = nameset_add(a, t->names, rows, add_names.data());
    if (st != 0) {
      nameset_truncate(t->names, old);
      return st;
    }
  }
  t->count = int32_t(newn);
  t->begin[newn] = newnz;
  return 0;
}

void rowtable_free(ZLVENV *env, RowTable **slot) {
  if (slot == nullptr || *slot == nullptr) return;
  Allocator *a = alloc_of(env);
  RowTable *t = *slot;
  zlvsys_free(a, &t->rhs);
  zlvsys_free(a, &t->sense);
  zlvsys_free(a, &t->begin);
  zlvsys_free(a, &t->index);
  zlvsys_free(a, &t->value);
  nameset_free(a, &t->names);
  zlvsys_free(a, slot);
}

int rowtable_copy(ZLVENV *env, RowTable **dst, const RowTable *src, char letter) {
  rowtable_free(env, dst);
  if (src == nullptr || src->count <= 0) return 0;
  std::vector<const char *> nm;
  if (src->names != nullptr) {
    nm.resize(size_t(src->count));
    for (int32_t i = 0; i < src->count; ++i) nm[size_t(i)] = nameset_getname(src->names, i);
  }
  const int st = rowtable_append(env, dst, src->count, src->begin[src->count], src->rhs, src->sense,
                                 src->begin, src->index, src->value, nm.empty() ? nullptr : nm.data(), letter);
  if (st != 0) rowtable_free(env, dst);
  return st;
}

char rowtable_row_sense(const RowTable *t, int32_t row) { return t->sense[row]; }

double rowtable_row_slack(const RowTable *t, const double *x, int32_t row) {
  return activity(t, x, row) - t->rhs[row];
}

int rowtable_satisfied(const RowTable *t, const double *x, double tol) {
  if (t == nullptr) return 1;
  for (int32_t i = 0; i < t->count; ++i) {
    const double s = rowtable_row_slack(t, x, i);
    if (t->sense[i] != 'G' && s > tol) return 0;
    if (t->sense[i] != 'L' && s < -tol) return 0;
  }
  return 1;
}

void rowtable_coef_range(const RowTable *t, double *minval, int32_t *minrow, int32_t *mincol,
                         double *maxval, int32_t *maxrow, int32_t *maxcol) {
  *minval = 1e75;
  *maxval = 0;
  *minrow = *mincol = *maxrow = *maxcol = -1;
  for (int32_t i = 0; t != nullptr && i < t->count; ++i)
    for (int64_t k = t->begin[i]; k < t->begin[i + 1]; ++k) {
      const double v = std::fabs(t->value[k]);
      if (v == 0) continue;
      if (v < *minval) *minval = v, *minrow = i, *mincol = t->index[k];
      if (v > *maxval) *maxval = v, *maxrow = i, *maxcol = t->index[k];
    }
}

void rowtable_rhs_range(const RowTable *t, double *minval, int32_t *minrow, double *maxval,
                        int32_t *maxrow) {
  *minval = 1e75;
  *maxval = 0;
  *minrow = *maxrow = -1;
  for (int32_t i = 0; t != nullptr && i < t->count; ++i) {
    const double v = std::fabs(t->rhs[i]);
    if (v == 0) continue;
    if (v < *minval) *minval = v, *minrow = i;
    if (v > *maxval) *maxval = v, *maxrow = i;
  }
}

void rowtable_cleanup(RowTable *t, double eps) {
  if (t == nullptr) return;
  int64_t out = 0, from = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    if (std::fabs(t->rhs[i]) < eps) t->rhs[i] = 0;
    const int64_t to = t->begin[i + 1];
    t->begin[i] = out;
    for (int64_t k = from; k < to; ++k) {
      if (std::fabs(t->value[k]) < eps) continue;
      t->index[out] = t->index[k];
      t->value[out++] = t->value[k];
    }
    from = to;
  }
  if (t->count > 0) t->begin[t->count] = out;
}

int32_t rowtable_colspan(const RowTable *t) {
  int32_t m = 0;
  for (int64_t k = 0; k < table_nnz(t); ++k)
    if (t->index[k] + 1 > m) m = t->index[k] + 1;
  return m;
}

// ---- Lazy constraints and user cuts of a problem ------------------------------------------

RowTable **miplazy_table_slot(ZLVLP *lp, int which) {
  return which == 0 ? &lp->lpdata->lazycons : &lp->lpdata->usercuts;
}

int miplazy_add_kind(ZLVENV *env, ZLVLP *lp, int which, int32_t rows, int64_t nnz,
                     const double *rhs, const char *sense, const int64_t *begin,
                     const int32_t *index, const double *value, const char *const *names) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (which == 0) freezer_invalidate(env, lp, 19);
  if (rows == 0) return 0;
  if (begin == nullptr) return 1004;
  if (nnz == begin[0]) return 0;
  if (rhs == nullptr || sense == nullptr || index == nullptr || value == nullptr) return 1004;
  if (rows < 0 || nnz < begin[0]) return 1003;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const int32_t ncols = lp->lpdata->cols;
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0) {
    st = zlvcheck_senses(env, rows, sense);
    if (st == 0) st = zlvcheck_no_nan(env, rows, rhs);
    if (st == 0) st = zlvcheck_no_infinite(env, rows, rhs);
    if (st == 0) st = zlvcheck_sparse_matrix(env, 'c', ncols, rows, nnz, begin, index, value);
    if (st != 0) return st;
  }
  // A ranged row has no range value here: refused whatever the data check.
  for (int32_t i = 0; i < rows; ++i)
    if (sense[i] == 'R') return error_print(env, 1215, static_cast<long long>(i));
  // The structure is checked in every case: the rows are used later.
  for (int32_t i = 0; i < rows; ++i) {
    if (sense[i] != 'L' && sense[i] != 'G' && sense[i] != 'E')
      return error_print(env, 1215, static_cast<long long>(i));
    if (begin[i] < begin[0] || begin[i] > nnz || (i > 0 && begin[i] < begin[i - 1])) return 1200;
  }
  for (int64_t k = begin[0]; k < nnz; ++k)
    if (index[k] < 0 || index[k] >= ncols) return 1200;
  return rowtable_append(env, miplazy_table_slot(lp, which), rows, nnz, rhs, sense, begin, index, value,
                         names, miplazy_name_letter(which));
}

int miplazy_add(ZLVENV *env, ZLVLP *lp, int32_t rows, int64_t nnz, const double *rhs,
                const char *sense, const int64_t *begin, const int32_t *index, const double *value,
                const char *const *names) {
  return miplazy_add_kind(env, lp, 0, rows, nnz, rhs, sense, begin, index, value, names);
}

namespace {
const RowTable *table_of(const ZLVLP *lp, int which) {
  return lp == nullptr || lp->lpdata == nullptr ? nullptr
         : which == 0                           ? lp->lpdata->lazycons
                                                : lp->lpdata->usercuts;
}
}  // namespace

int miplazy_get(ZLVENV *env, const ZLVLP *lp, int32_t *rows, int64_t *nnz, const double **rhs,
                const char **sense, const int64_t **begin, const int32_t **index,
                const double **value) {
  return miplazy_get_kind(env, lp, 0, rows, nnz, rhs, sense, begin, index, value);
}

int miplazy_get_kind(ZLVENV *env, const ZLVLP *lp, int which, int32_t *rows, int64_t *nnz, const double **rhs,
                     const char **sense, const int64_t **begin, const int32_t **index, const double **value) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  const RowTable *t = table_of(lp, which);
  if (rows != nullptr) *rows = 0;
  if (t == nullptr) return 0;
  if (rows != nullptr) *rows = t->count;
  if (nnz != nullptr) *nnz = table_nnz(t);
  if (rhs != nullptr) *rhs = t->rhs;
  if (sense != nullptr) *sense = t->sense;
  if (begin != nullptr) *begin = t->begin;
  if (index != nullptr) *index = t->index;
  if (value != nullptr) *value = t->value;
  return 0;
}

int32_t miplazy_count_kind(const ZLVLP *lp, int which) {
  const RowTable *t = table_of(lp, which);
  return t != nullptr ? t->count : 0;
}

int32_t miplazy_count(const ZLVLP *lp) { return miplazy_count_kind(lp, 0); }

int32_t miplazy_get_count_checked(ZLVENV *, ZLVLP *lp) { return miplazy_count(lp); }

int miplazy_get_name_kind(ZLVENV *env, ZLVLP *lp, int which, char *buf, int64_t size,
                          int64_t *surplus, int32_t i) {
  if (surplus != nullptr) *surplus = 0;
  if (!ouris_is_problem(lp)) return 1009;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const RowTable *t = *miplazy_table_slot(lp, which);
  if (i < 0 || t == nullptr || i >= t->count) return 1200;
  if (t->names == nullptr) return 1219;
  return nameset_copyname(t->names, buf, size, surplus, i);
}

int miplazy_get_names_kind(ZLVENV *env, ZLVLP *lp, int which, char **names, char *store,
                           int64_t size, int64_t *surplus, int32_t begin, int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_mip(lp)) return 3003;
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const RowTable *t = *miplazy_table_slot(lp, which);
  if (t == nullptr || t->names == nullptr) return 1219;
  if (!api_check_range(env, which == 0 ? "ZLVPgetlazyconstraintname" : "ZLVPgetusercutname", begin, end, 0,
                       t->count))
    return 1200;
  return nameset_getnames(t->names, names, store, size, surplus, begin, end);
}

int miplazy_get_name(ZLVENV *env, ZLVLP *lp, char *buf, int64_t size, int64_t *surplus, int32_t i) {
  return miplazy_get_name_kind(env, lp, 0, buf, size, surplus, i);
}

int miplazy_get_names(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t size,
                      int64_t *surplus, int32_t begin, int32_t end) {
  return miplazy_get_names_kind(env, lp, 0, names, store, size, surplus, begin, end);
}

bool miplazy_has_names_kind(const ZLVLP *lp, int which) {
  const RowTable *t = table_of(lp, which);
  return t != nullptr && t->names != nullptr;
}

bool miplazy_has_names(const ZLVLP *lp) { return miplazy_has_names_kind(lp, 0); }

int miplazy_free(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  freezer_invalidate(env, lp, 23);
  rowtable_free(env, &lp->lpdata->lazycons);
  return 0;
}

void miplazy_free_quiet(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && lp->lpdata != nullptr) rowtable_free(env, &lp->lpdata->lazycons);
}


int miplazy_fixed_rows(ZLVENV *env, const ZLVLP *lp, ZLVLP *fixed, const double *x) {
  const RowTable *t = lp->lpdata->lazycons;
  if (t == nullptr || t->count == 0 || x == nullptr) return 0;
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  int st = 0;
  for (int32_t i = 0; i < t->count && st == 0; ++i) {
    const double slack = rowtable_row_slack(t, x, i);
    const double tol = std::max(std::fabs(t->rhs[i]), 100.0) * eps;
    const char c = t->sense[i];
    const bool tight = c == 'E' || (c == 'G' && slack < tol) || (c == 'L' && -slack < tol);
    if (!tight) continue;
    // The row takes the lazy row's name as a 256-character lookup gives
    // it: without names a generated "l<number>", and an empty name when
    // the stored one does not fit.
    char buffer[32];
    const char *name = "";
    if (t->names == nullptr) {
      std::snprintf(buffer, sizeof buffer, "l%lld", static_cast<long long>(i) + 1);
      name = buffer;
    } else if (const char *stored = nameset_getname(t->names, i); stored != nullptr && std::strlen(stored) < 256) {
      name = stored;
    }
    const int64_t beg[1] = {0};
    const int64_t b = t->begin[i];
    st = uchange_addrows(env, fixed, 0, 1, t->begin[i + 1] - b, &t->rhs[i], &t->sense[i], beg, t->index + b,
                         t->value + b, nullptr, &name);
  }
  return st;
}

// ---- Crushing into the search's cut lists ------------------------------------------------

CutList *miplazy_usercut_list(const MipSearchState *state) { return state != nullptr ? state->cutlists[1] : nullptr; }
CutList *miplazy_lazy_list(const MipSearchState *state) { return state != nullptr ? state->cutlists[2] : nullptr; }

CutList *miplazy_rejection_list(ZLVENV *env, MipSearchState *state, int *status) {
  *status = 0;
  if (state == nullptr) return nullptr;
  CutList **slot = &state->cutlists[2];
  if (*slot == nullptr) *status = mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, slot);
  else if ((*slot)->mode == kCutDupNone) *status = mipcpool_setdupmode(env, *slot, kCutDupExact);
  return *status == 0 ? *slot : nullptr;
}

int miplazy_exchange_rows(ZLVENV *env, CutList **Mp, CutList **Wp, int32_t *master_mark, int32_t *worker_mark) {
  if (*Mp == *Wp || (*Mp == nullptr && mipcpool_pendingcount(*Wp) == 0) ||
      (*Wp == nullptr && mipcpool_pendingcount(*Mp) == 0))
    return 0;
  int st = 0;
  // A side without a list gets an empty one that finds duplicates.
  for (CutList **p : {Mp, Wp})
    if (st == 0 && *p == nullptr) st = mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, p);
  if (st != 0) return st;
  CutList *M = *Mp, *W = *Wp;
  // Duplicates are found in both lists when the worker's finds them.
  if (M->mode == kCutDupNone && W->mode != kCutDupNone) st = mipcpool_setdupmode(env, M, W->mode);
  const int32_t before = M->count;
  const int32_t from = std::min(std::max(*master_mark, 0), before);
  if (st == 0) st = mipcpool_mergelists(env, M, W, master_mark, worker_mark);
  if (st != 0 || from >= before) return st;
  mipcpool_lockpair(env, M, false, W, true);
  for (int32_t i = from; i < before && st == 0; ++i) st = mipcpool_insertcut(env, W, M->rows[i], nullptr, nullptr);
  mipcpool_unlockpair(M, W);
  *worker_mark = W->count;
  detmt_charge(env, uint64_t(before - from) + 1);
  return st;
}

namespace {

// Rows of t into list as cuts of the given type; *failed counts the rows
// whose coefficients the presolved columns cannot represent. through is the
// problem whose presolve state maps the columns (null: copied as given).
int crush_table(ZLVENV *env, ZLVLP *through, int32_t ncols, CutList *list, int type, const RowTable *t,
                int32_t *failed) {
  *failed = 0;
  if (list == nullptr || t == nullptr) return 0;
  std::vector<int32_t> ind(size_t(ncols > 0 ? ncols : 1));
  std::vector<double> val(size_t(ncols > 0 ? ncols : 1));
  int st = 0;
  for (int32_t i = 0; i < t->count && st == 0; ++i) {
    const char s = t->sense[i];
    if (s != 'L' && s != 'G' && s != 'E') continue;
    const int64_t b = t->begin[i];
    const int32_t len = int32_t(t->begin[i + 1] - b);
    int32_t plen = 0;
    double offset = 0;
    if (len == 0) {
      const double r = t->rhs[i];
      const bool holds = (s == 'L' && r >= 0) || (s == 'G' && r <= 0) || (s == 'E' && r == 0);
      if (holds) continue;
    } else if (through != nullptr) {
      const int cs = preadv_crushform(env, through, len, t->index + b, t->value + b, &plen, &offset, ind.data(),
                                      val.data(), 1);
      if (cs == 1121) {
        ++*failed;
        continue;
      }
      if (cs != 0) {
        st = cs < 0 ? -cs : cs;
        break;
      }
    } else {
      for (int32_t k = 0; k < len; ++k) {
        ind[size_t(k)] = t->index[b + k];
        val[size_t(k)] = t->value[b + k];
      }
      plen = len;
    }
    int dup = 0, rejected = 0;
    st = mipcpool_addcut(env, list, type, 1, plen, s, t->rhs[i] - offset, 1e75, ind.data(), val.data(), &dup,
                         nullptr, &rejected);
  }
  return st;
}

int fresh_list(ZLVENV *env, CutList **slot) {
  mipcpool_freecutlist(env, slot);
  return mipcpool_newcutlist(env, 50, 500, kCutDupNone, 0, nullptr, slot);
}

}  // namespace

int miplazy_crush_tables(ZLVENV *env, ZLVLP *original, ZLVLP *presolved, int with_lazy) {
  if (!ouris_is_problem(original) || !ouris_is_problem(presolved)) return 0;
  if (presolved->mipdata == nullptr || presolved->mipdata->search == nullptr) return 0;
  MipSearchState *state = presolved->mipdata->search;
  int st = fresh_list(env, &state->cutlists[1]);
  if (st == 0 && with_lazy) st = fresh_list(env, &state->cutlists[2]);
  if (st != 0) return st;
  // The columns go through the original's presolve state when the search
  // works on its presolved problem. A search on the working copy that
  // general constraints or product linearisation make (it keeps the
  // original's columns first) takes them as they are, or through the
  // copy's presolve state when the copy was presolved. Any other problem
  // cannot map them.
  ZLVLP *through = nullptr;
  bool mappable = true;
  if (presolved != original) {
    ZLVLP *root = mipincum_root_original(presolved);
    const bool copy = root != nullptr && root != original && (root->mode_word & MIPBBLIN_MARK_WORKING) != 0 &&
                      root->lpdata != nullptr && root->lpdata->cols >= original->lpdata->cols;
    if (original->presolve != nullptr && original->presolve->presolved == presolved)
      through = original;
    else if (copy && root == presolved)
      through = nullptr;
    else if (copy && root->presolve != nullptr && root->presolve->presolved == presolved)
      through = root;
    else
      mappable = false;
  }
  const int32_t ncols = original->lpdata->cols;
  const bool show = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) != 0;
  ZLVCHNL *ch = env_results_channel(env);
  const RowTable *uc = original->lpdata->usercuts;
  if (uc != nullptr && uc->count > 0) {
    if (show) message_printf(env, ch, "Problem contains %lld user cuts.\n", static_cast<long long>(uc->count));
    const int32_t h = zlvparams_int_or(env, 2125, 1);
    const int type = h == 0 ? 15 : h == 2 ? 27 : 26;
    int32_t failed = mappable ? 0 : uc->count;
    if (mappable) st = crush_table(env, through, ncols, state->cutlists[1], type, uc, &failed);
    if (failed > 0 && show)
      message_printf(env, ch, "Could not crush %lld user cuts.\n", static_cast<long long>(failed));
    if (st != 0) return st;
  }
  const RowTable *lz = original->lpdata->lazycons;
  if (with_lazy && lz != nullptr && lz->count > 0) {
    if (show) message_printf(env, ch, "Problem contains %lld lazy constraints.\n", static_cast<long long>(lz->count));
    int32_t failed = mappable ? 0 : lz->count;
    if (mappable) st = crush_table(env, through, ncols, state->cutlists[2], kCutTable, lz, &failed);
    if (st != 0) return st;
    if (failed > 0) return 1121;
  }
  return 0;
}

// ---- Enforcement --------------------------------------------------------------------------

bool miplazy_needs_check(ZLVENV *env, const ZLVLP *a, const ZLVLP *b) {
  for (const ZLVLP *p : {a, b}) {
    if (p == nullptr || !ouris_is_problem(p)) continue;
    if (miplazy_count(p) > 0) return true;
    if (load_link_benders_usable(const_cast<ZLVLP *>(p)) != 0) return true;
  }
  void *f = nullptr, *h = nullptr;
  if (mipuctrl_getlazycb(env, &f, &h) == 0 && f != nullptr) return true;
  f = nullptr;
  if (mipuctrl_getincumbentcb(env, &f, &h) == 0 && f != nullptr) return true;
  return b != nullptr && ouris_is_problem(b) && ouris_is_qcp(b) == 1;
}

bool miplazy_list_satisfied(ZLVENV *env, CutList *list, const double *x) {
  if (list == nullptr) return true;
  return mipcpool_allsatisfied(env, list, x, zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6));
}

int miplazy_original_feasible(ZLVENV *env, ZLVLP *solved, const ZLVLP *original, const double *x, int32_t n,
                              int *feasible) {
  *feasible = 1;
  const RowTable *t = original != nullptr && original->lpdata != nullptr ? original->lpdata->lazycons : nullptr;
  if (t == nullptr || t->count == 0) return 0;
  if (x == nullptr) return 1004;
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  if (solved == original) {
    if (n < rowtable_colspan(t)) *feasible = 0;
    else *feasible = rowtable_satisfied(t, x, tol);
    return 0;
  }
  double *y = nullptr;
  int32_t ylen = -1;
  const int st = mipincum_map_to_original(env, solved, x, n, nullptr, nullptr, &y, &ylen);
  if (st == 0) *feasible = y != nullptr && ylen >= rowtable_colspan(t) ? rowtable_satisfied(t, y, tol) : 0;
  zlvsys_free(alloc_of(env), &y);
  return st;
}

namespace {

// The violation tolerance of rows collected at a point of lp: the
// feasibility tolerance, raised to the largest bound violation and row
// residual of lp's solution when lp holds one from a basis (the point is
// no more exact than its LP), plus 1e-10.
double violation_tolerance(ZLVENV *env, ZLVLP *lp) {
  double t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  if (lp != nullptr && ouris_is_problem(lp) && ouris_has_basis(lp) && ouris_has_solution(lp)) {
    for (int id : {1, 11}) {
      double q = 0;
      if (miplazy_link->quality_getdblquality(env, lp, &q, id, nullptr) == 0 && q < 1e75) t = std::max(t, q);
    }
  }
  return t + 1e-10;
}

}  // namespace

int ZLVPlazytableSearch(ZLVENV *env, ZLVLP *lp, CutList *source, const double *x, CutList *target,
                        int32_t *rows, int *violated) {
  if (rows != nullptr) *rows = 0;
  if (violated != nullptr) *violated = 0;
  if (source == nullptr || mipcpool_liverows(source) == 0) return 0;
  const double tol = violation_tolerance(env, lp);
  return mipcpool_collectviolated(env, source, x, kCollectRows, kNoNzLimit, target, tol, rows, nullptr, violated);
}

int miplazy_mode(int forced, bool benders, bool legacy, bool cone, bool pending) {
  if (forced != 0) return forced;
  return !benders && !legacy && (cone || pending) ? 2 : 1;
}

int miplazy_new_big_array(ZLVENV *env, const ZLVLP *problem, int32_t dim, double **out) {
  *out = nullptr;
  const int32_t n = problem != nullptr && problem->lpdata != nullptr ? problem->lpdata->cols : 0;
  const int64_t len = std::max<int64_t>(std::max(n, dim), 1);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(double), len)) return 1001;
  *out = static_cast<double *>(zlvsys_malloc(alloc_of(env), size_t(bytes)));
  if (*out == nullptr) return 1001;
  for (int64_t i = 0; i < len; ++i) (*out)[i] = 1e75;
  return 0;
}

int miplazy_check_candidate(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *w,
                            MipRunContext *run, const double *x, int32_t slot, int mode, MipLazyCounts *c) {
  *c = MipLazyCounts{};
  c->feasible = 1;
  if (state == nullptr || node_lp == nullptr || w == nullptr || w->x == nullptr || x == nullptr) return 1004;
  CutPool *pool = state->cutpool1;
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : nullptr;
  if (target == nullptr) return 1004;
  if (x != w->x) std::memcpy(w->x, x, sizeof(double) * size_t(node_lp->lpdata->cols));
  // A point breaking a row already waiting in the slot is rejected as it is.
  if (mode != 2 && mipcpool_pendingcount(target) > 0 && !miplazy_list_satisfied(env, target, w->x)) {
    c->feasible = 0;
    return 0;
  }
  CutList *local = w->user_local_cuts;
  const uint32_t dup0 = mipcpool_dupcount(target) + mipcpool_dupcount(local);
  CutList *lazy = miplazy_lazy_list(state);
  int32_t rows = 0;
  int violated = 0;
  int st = ZLVPlazytableSearch(env, node_lp, lazy, w->x, target, &rows, &violated);
  if (st != 0) return st;
  c->lazy_rows = rows > 0 ? rows : violated ? 1 : 0;
  if (mipbbusr_has(w, MIPCB_SLOT_LAZY)) {
    // The callback sees the point through the run context; its rows go to
    // the slot and, when it marks them local, to the worker's list.
    if (run == nullptr) return 1004;
    const int32_t saved_slot = run->flag_a;
    run->flag_a = slot;
    // The callback's infeasibility figures are those of the point shown:
    // the last collection may belong to another point (a re-solve of the
    // loop, a heuristic's LP).
    const char *ctype = run->ctypes != nullptr                        ? run->ctypes
                        : lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->ctype
                                                                  : nullptr;
    mipbb_point_fractionals(env, node_lp, ctype, w->x, w->int_tol, &run->ninf, &run->suminf);
    // The candidate's origin for the callback: a node LP's solution, unless
    // a MIP start is being checked.
    const bool start = run->marker == kMipCbIncumbentStart;
    if (!start) run->marker = kMipCbIncumbentNode;
    int64_t nz = 0;
    int end = 0;
    st = mipbbusr_cutcb(env, kMipCbCutCandidate, run, &c->cb_rows, &c->cb_local, &nz, &end);
    if (!start) run->marker = -1;
    run->flag_a = saved_slot;
    if (st != 0) return st;
  }
  local = w->user_local_cuts;
  c->dup_delta = mipcpool_dupcount(target) + mipcpool_dupcount(local) - dup0;
  if (c->lazy_rows != 0 || c->cb_rows != 0 || c->cb_local != 0 || c->cone_rows != 0 || c->benders_rows != 0 ||
      c->benders_flag != 0 || c->benders_result != 0 || c->generic_rejected != 0 || c->dup_delta > 0)
    c->feasible = 0;
  return 0;
}

namespace {

// The violated rows of the lazy-constraint list at w->x as rows of the
// node itself: rows the pool already holds do not reach the LP through
// the slot.
int lazy_rows_into_node(ZLVENV *env, MipSearchState *state, ZLVLP *node_lp, MipWorkerContext *w, int32_t slot) {
  CutList *lazy = miplazy_lazy_list(state);
  if (lazy == nullptr || mipcpool_liverows(lazy) == 0) return 0;
  CutList *own = nullptr;
  int32_t rows = 0;
  int violated = 0;
  int st = mipcpool_newcutlist(env, 8, 64, kCutDupNone, 0, nullptr, &own);
  if (st == 0) st = ZLVPlazytableSearch(env, node_lp, lazy, w->x, own, &rows, &violated);
  if (st == 0 && mipcpool_cutcount(own) > 0) st = mipbb_addcutstolp(env, w, node_lp, own, state->cutpool2, slot);
  mipcpool_freecutlist(env, &own);
  return st;
}

}  // namespace

int miplazy_separate_loop(ZLVENV *env, MipSearchState *state, const char *ctype, ZLVLP *node_lp, MipData *md,
                          MipRunContext *run, int32_t slot, double *objective, MipLazyLoop *io) {
  io->stalled = 0;
  io->satisfied = 0;
  io->solves = io->rounds = io->rows_added = 0;
  MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  if (state == nullptr || node_lp == nullptr || w == nullptr || w->x == nullptr) return 1004;
  CutPool *pool = state->cutpool1;
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : nullptr;
  if (target == nullptr) return 1004;
  CutList *lazy = miplazy_lazy_list(state);
  const bool legacy = mipbbusr_has(w, MIPCB_SLOT_LAZY);
  const bool benders = load_link_benders_usable(node_lp) != 0;
  const int mode = miplazy_mode(zlvparams_int_or(env, 2197, 0), benders, legacy, io->cone,
                                lazy != nullptr && mipcpool_liverows(lazy) > 0);
  const bool separate_child = mipcpool_isempty(pool);
  const int merge_flag = io->at_root ? 0 : 1;
  int32_t first_new = -1;
  // Hidden parameter 1017 is 0 for every solve of the loop (restored at
  // its end). Each solve leaves the LP's point in w->x.
  int32_t h1017 = 0;
  zlvparams_get_int(env, 1017, &h1017);
  if (h1017 != 0) zlvparams_set_int(env, 1017, 0);
  double obj = w->node_obj;
  int64_t last_its = -1;
  auto solve = [&](bool *go_on) {
    *go_on = false;
    NodeLpOutcome trouble{0, -1};
    int64_t its = 0, ticks = 0;
    double o = 1e75;
    const int r =
        mipslvlp_solvenodelp(env, state, node_lp, md, run, ctype, w->node_alg, &trouble, &its, &ticks, &o, w->x);
    last_its = its;
    ++io->solves;
    state->stats.lp_iterations += its;
    state->stats.lp_ticks += ticks > 0 ? ticks : 0;
    // A quadratically constrained node LP is solved by the barrier: its
    // point stands without a basis.
    const bool solved = ouris_has_basis(node_lp) || (ouris_has_qconstraints(node_lp) && ouris_has_solution(node_lp));
    if (r != 0 || !solved || (node_lp->solstat != 1 && node_lp->solstat != 5)) return r;
    obj = o;
    if (objective != nullptr) *objective = o;
    w->node_obj = o;
    if (io->evaluate != nullptr) {
      int go = 0;
      const int e = io->evaluate(io->eval_ctx, &go);
      *go_on = go != 0;
      return e;
    }
    *go_on = state->incumbent == nullptr || o < mipincum_get_effective_cutoff(state->incumbent);
    return 0;
  };
  int st = 0;
  bool go_on = true;
  // A point the worker holds off the LP's (a cone search's continuous
  // relaxation optimum) is the candidate: a re-solve would replace it.
  if (h1017 != 0 && zlvparams_int_or(env, 2136, 0) >= 0 && w->x_off_lp == 0) st = solve(&go_on);
  // Nothing can reject the point: no pending lazy row, no callback asked
  // here and no rejection to enforce.
  if (st == 0 && go_on && !io->from_rejection && !legacy && !benders && !io->cone &&
      (lazy == nullptr || mipcpool_liverows(lazy) == 0)) {
    io->satisfied = 1;
    go_on = false;
  }
  bool forced_last = false;
  std::vector<double> x_before;
  // The stall test reads the basis of a simplex-solved linear node LP
  // started from its advanced basis; otherwise the objective, the new
  // rows' duals and the point.
  const bool basis_test = zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) == 1 && ouris_is_qcp(node_lp) == 0 &&
                          w->node_alg >= 0 && w->node_alg <= 2;
  for (int32_t k = 0; st == 0 && go_on; ++k) {
    MipLazyCounts c{};
    st = miplazy_check_candidate(env, state, node_lp, node_lp, w, run, w->x, slot, 2, &c);
    if (st != 0) break;
    ++io->rounds;
    CutList *rej_local = nullptr;
    if (k == 0 && io->from_rejection) {
      // The candidate callback's rejection counts as this round's answer.
      c.generic_rejected = 1;
      c.cb_rows += mipcpool_cutcount(target);
      rej_local = io->local_rows;
      c.cb_local += mipcpool_cutcount(rej_local);
    }
    const bool brought = c.lazy_rows != 0 || c.cb_rows != 0 || c.cb_local != 0 || c.cone_rows != 0 ||
                         c.benders_rows != 0 || c.dup_delta > 0;
    if (!brought) {
      if (c.benders_flag != 0 || c.benders_result != 0 || c.generic_rejected != 0) io->stalled = 1;
      io->satisfied = io->stalled ? 0 : 1;
      break;
    }
    const int32_t rows0 = node_lp->lpdata->rows;
    // Local rows first: they hold at this node only.
    bool local_added = false;
    for (CutList *l : {w->user_local_cuts, rej_local}) {
      if (l == nullptr || mipcpool_cutcount(l) == 0) continue;
      local_added = true;
      st = mipbb_addcutstolp(env, w, node_lp, l, state->cutpool2, slot);
      mipcpool_clearcutlist(env, l);
      if (st != 0) break;
    }
    if (st != 0) break;
    if (node_lp->lpdata->rows > rows0 && first_new < 0) first_new = rows0;
    if (mipcpool_pendingcount(target) > 0 || mipcpool_cutcount(target) > 0) {
      const bool purge_asked = mode == 2 && io->cone && io->local_allowance > 0 && io->where_selector > 0;
      if (purge_asked && first_new < 0) first_new = node_lp->lpdata->rows;
      if (separate_child && pool->staged == nullptr && slot == 0) {
        // The child's rows join its parent under the search state's lock,
        // released before the LP solve takes it again. A deferred child
        // stages them through its own merge, which keeps the team's order.
        if (state->access_ready) mip_rwlock_wrlock_timed(env, &state->access);
        st = mipcpool_mergechild(env, nullptr, pool, merge_flag, 0, INT32_MAX, 1, &w->cut_readpos);
        if (state->access_ready) zlvlock_rw_unlock(&state->access);
      } else {
        st = mipcpool_mergeslot(env, pool, slot, merge_flag, &w->cut_readpos, nullptr);
      }
      if (st == 0) st = mipcpool_flushslot(env, node_lp, pool, slot);
      if (st != 0) break;
    }
    // Violated rows the pool held already enter as rows of the node.
    if (node_lp->lpdata->rows == rows0 && c.lazy_rows > 0) {
      st = lazy_rows_into_node(env, state, node_lp, w, slot);
      if (st != 0) break;
    }
    const int32_t rows1 = node_lp->lpdata->rows;
    io->rows_added += rows1 - rows0;
    const bool rejecting = c.generic_rejected != 0 || benders;
    bool forced = false;
    if (rows1 == rows0) {
      // Rows that reach no LP cannot move the point: it stays rejected.
      if (!rejecting || forced_last) {
        io->stalled = 1;
        break;
      }
      freezer_invalidate(env, node_lp, 67);
      forced = true;
    } else if (rejecting && !basis_test) {
      x_before.assign(w->x, w->x + node_lp->lpdata->cols);
    }
    forced_last = forced;
    const double obj0 = obj;
    st = solve(&go_on);
    if (st != 0 || !ouris_has_basis(node_lp)) break;
    if (rejecting && !forced && rows1 > rows0 && go_on && basis_test) {
      // A solve that changed nothing, or local rows none of whose slacks
      // left the basis, will not end the rejection.
      bool stalled = last_its == 0;
      if (!stalled && local_added) {
        std::vector<int32_t> cstat(size_t(node_lp->lpdata->cols) + 1), rstat(size_t(rows1) + 1);
        stalled = query_getbase(env, node_lp, cstat.data(), rstat.data()) == 0;
        for (int32_t i = rows0; stalled && i < rows1; ++i) stalled = rstat[size_t(i)] == 1;
      }
      if (stalled) {
        io->stalled = 1;
        break;
      }
    } else if (rejecting && !forced && rows1 > rows0 && go_on) {
      // Rows that neither move the objective nor carry a dual, with the
      // point in place, will not end the rejection.
      if (std::fabs(obj - obj0) < 1e-6 * (std::fabs(obj) + 1)) {
        std::vector<double> pi(size_t(rows1 - rows0), 0.0);
        bool dual = solution_getpi(env, node_lp, pi.data(), rows0, rows1 - 1) != 0;
        for (double v : pi) dual = dual || std::fabs(v) > 1e-6;
        bool moved = x_before.size() != size_t(node_lp->lpdata->cols);
        for (size_t j = 0; !moved && j < x_before.size(); ++j) moved = std::fabs(w->x[j] - x_before[j]) > 1e-5;
        if (!dual && !moved) {
          io->stalled = 1;
          break;
        }
      }
    }
    if (mode == 2 && io->cone && io->local_allowance > 0 && io->where_selector > 0 && first_new >= 0 &&
        ouris_has_basis(node_lp) != 0 && (node_lp->solstat == 1 || node_lp->solstat == 5)) {
      NodeLpOutcome trouble{0, -1};
      st = mippurge_purgecutsfrom(env, state, node_lp, md, run, state->slack_offset, &trouble, first_new, 1, 0);
      if (st != 0) break;
    }
  }
  if (h1017 != 0) zlvparams_set_int(env, 1017, h1017);
  return st;
}

int miplazy_drop_rows_resolve(ZLVENV *env, MipSearchState *state, const char *ctype, ZLVLP *node_lp, MipData *md,
                              MipRunContext *run, int32_t first, const int32_t *cstat, const int32_t *rstat,
                              const double *dnorm, double *objective, const double *pcnorm,
                              const double *prnorm, int32_t pnorm_len) {
  MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  if (state == nullptr || node_lp == nullptr || w == nullptr || w->x == nullptr) return 1004;
  const int32_t m = node_lp->lpdata->rows;
  if (first < 0 || first > m) return 1200;
  auto *local = static_cast<LocalCutList *>(w->localcuts91);
  int resolve = 0, keep = 0;
  miplclst_rowscan(local, m, first, &resolve, &keep, nullptr);
  int st = 0;
  if (!keep) {
    if (first < m) st = uchange_delrows(env, node_lp, first, m - 1);
  } else {
    if (!resolve) return 0;
    std::vector<int32_t> marks(size_t(m) + 1, 0);
    for (int32_t i = first; i < m; ++i) marks[size_t(i)] = 1;
    miplclst_renumber(local, marks.data(), m, first, nullptr);
    st = uchange_delsetrows(env, node_lp, marks.data());
  }
  if (st != 0 || !resolve) return st;
  if (cstat != nullptr && rstat != nullptr) {
    const int32_t m2 = node_lp->lpdata->rows;
    if (keep) {
      std::vector<int32_t> rs(size_t(m2) + 1, 1);
      for (int32_t i = 0; i < std::min(first, m2); ++i) rs[size_t(i)] = rstat[i];
      st = oddutil_copybase(env, node_lp, cstat, rs.data());
    } else if (dnorm != nullptr) {
      st = oddutil_copybasednorms(env, node_lp, cstat, rstat, dnorm);
    } else {
      st = oddutil_copybase(env, node_lp, cstat, rstat);
    }
    if (st == 0 && !keep && pcnorm != nullptr && prnorm != nullptr && pnorm_len > 0)
      st = oddutil_copypnorms(env, node_lp, pcnorm, prnorm, std::min(pnorm_len, node_lp->lpdata->cols));
    if (st != 0) return st;
  }
  NodeLpOutcome trouble{0, -1};
  int64_t its = 0, ticks = 0;
  double o = 1e75;
  st = mipslvlp_solvenodelp(env, state, node_lp, md, run, ctype, w->node_alg, &trouble, &its, &ticks, &o, w->x);
  state->stats.lp_iterations += its;
  state->stats.lp_ticks += ticks > 0 ? ticks : 0;
  if (st == 0) {
    w->node_obj = o;
    if (objective != nullptr) *objective = o;
  }
  return st;
}

int miplazy_separate(ZLVENV *env, MipSearchState *state, const char *ctype, ZLVLP *node_lp, MipData *md,
                     MipRunContext *run, int32_t slot, double *objective, int *satisfied) {
  *satisfied = 0;
  MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  if (state == nullptr || node_lp == nullptr || w == nullptr || w->x == nullptr) return 1004;
  CutList *lazy = miplazy_lazy_list(state);
  const bool legacy = mipbbusr_has(w, MIPCB_SLOT_LAZY);
  const bool pending = lazy != nullptr && mipcpool_liverows(lazy) > 0;
  if (!pending && !legacy) {
    *satisfied = 1;
    return 0;
  }
  // Without a pool slot to take rows, or a run context to show the point
  // to the callback, the point is only tested.
  CutList *target = state->cutpool1 != nullptr ? mipcpool_cutlist(state->cutpool1, slot) : nullptr;
  if (target == nullptr || (legacy && run == nullptr)) {
    *satisfied = !legacy && miplazy_list_satisfied(env, lazy, w->x) ? 1 : 0;
    return 0;
  }
  MipLazyLoop io{};
  const int st = miplazy_separate_loop(env, state, ctype, node_lp, md, run, slot, objective, &io);
  *satisfied = io.satisfied;
  return st;
}

int miplazy_check_solution(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const double *x,
                           double objective, int32_t slot, int *feasible, int32_t *rows) {
  *feasible = 1;
  if (rows != nullptr) *rows = 0;
  if (state == nullptr || lp == nullptr || lp->lpdata == nullptr || x == nullptr) return 1004;
  CutPool *pool = state->cutpool1;
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, slot) : nullptr;
  // The lazy-constraint list holds rows in the columns of the search
  // state's problem: read only for a point of that problem.
  CutList *lazy = lp->mipdata != nullptr && lp->mipdata->search == state ? miplazy_lazy_list(state) : nullptr;
  int st = 0;
  if (lazy != nullptr && mipcpool_liverows(lazy) > 0) {
    if (target != nullptr) {
      int32_t found = 0;
      int violated = 0;
      st = ZLVPlazytableSearch(env, nullptr, lazy, x, target, &found, &violated);
      if (st != 0) return st;
      if (violated || found > 0) *feasible = 0;
      if (rows != nullptr) *rows += std::max<int32_t>(found, violated ? 1 : 0);
    } else if (!miplazy_list_satisfied(env, lazy, x)) {
      *feasible = 0;
    }
  }
  if (!mipbbusr_lazycb_installed(env)) return 0;
  // The legacy lazy-constraint callback is shown the point (code 115) in
  // place of a node LP's; the rows it gives go to the pool slot. Without a
  // worker context holding the callback, or a slot for its rows, it cannot
  // be asked and the point is not taken.
  if (w == nullptr || !mipbbusr_has(w, MIPCB_SLOT_LAZY) || target == nullptr) {
    *feasible = 0;
    return 0;
  }
  // The queries read the worker through the MIP data block: the problem's
  // own when it holds this worker, else one naming it with the problem's
  // other records (its symmetry slot, which holds a lock, left empty).
  MipData shim{};
  if (const MipData *own = lp->mipdata; own != nullptr) {
    shim.rowstore = own->rowstore;
    shim.order = own->order;
    shim.starts = own->starts;
    shim.team_level = own->team_level;
    shim.nodelink = own->nodelink;
    shim.packinfo = own->packinfo;
    shim.runs = own->runs;
  }
  shim.worker = w;
  shim.search = state;
  MipData *md = lp->mipdata != nullptr && lp->mipdata->worker == w && lp->mipdata->search == state ? lp->mipdata
                                                                                                    : &shim;
  ZLVLP *root = const_cast<ZLVLP *>(mipincum_root_original(lp));
  MipRunContext run;
  mipbbusr_fillctx(&run, env, root != nullptr ? root : lp, lp, state, lp, md, 0);
  run.flag_a = slot;
  run.cand_x = x;
  run.cand_obj = double(lp->lpdata->objsen) * objective;
  mipbb_point_fractionals(env, lp, lp->lpdata->ctype, x, w->int_tol, &run.ninf, &run.suminf);
  // A point of a heuristic, shown as such.
  run.marker = kMipCbIncumbentHeur;
  CutList *local = w->user_local_cuts;
  const int32_t local0 = local != nullptr ? mipcpool_cutcount(local) : 0;
  const uint32_t dup0 = mipcpool_dupcount(target) + mipcpool_dupcount(local);
  int32_t cb_pool = 0, cb_local = 0;
  int64_t nz = 0;
  int end = 0;
  st = mipbbusr_cutcb(env, kMipCbCutCandidate, &run, &cb_pool, &cb_local, &nz, &end);
  mipbb_endrunctx(env, &run);
  if (st != 0) return st;
  local = w->user_local_cuts;
  const uint32_t dup_delta = mipcpool_dupcount(target) + mipcpool_dupcount(local) - dup0;
  const bool local_grew = cb_local > local0;
  // Rows marked local belong to no node of this point: dropped, so that
  // the node being processed does not take them.
  if (local_grew) mipcpool_clearcutlist(env, local);
  if (cb_pool > 0 || local_grew || dup_delta > 0) *feasible = 0;
  if (rows != nullptr) *rows += std::max<int32_t>(cb_pool, dup_delta > 0 ? 1 : 0);
  return 0;
}

namespace {

int miplazy_reduce_root_body(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node_lp,
                             MipWorkerContext *w, MipRunContext *run, int32_t model_rows) {
  CutList *lazy = miplazy_lazy_list(state);
  if (lazy == nullptr || lp == nullptr || node_lp == nullptr || w == nullptr || w->x == nullptr) return 0;
  if (!ouris_has_basis(node_lp)) return 0;
  const LpData *d = lp->lpdata;
  const int32_t m = std::min(model_rows, std::min(d->rows, node_lp->lpdata->rows));
  const int32_t n = d->cols;
  if (m <= 0) return 0;
  // The model rows come from the search state's row-wise copy (its
  // structural entries, up to each row's end) when it covers them; a row
  // copy of the matrix is built only without one. The slacks are the root
  // LP's.
  const auto *pbeg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *pend = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *pind = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *pval = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  std::vector<int64_t> own_beg, own_end;
  std::vector<int32_t> own_ind;
  std::vector<double> own_val;
  if (pbeg == nullptr || pend == nullptr || pind == nullptr || pval == nullptr || state->prop_cols != n ||
      state->prop_rows < m) {
    own_beg.assign(size_t(m) + 1, 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
        if (d->matind[p] < m) ++own_beg[size_t(d->matind[p]) + 1];
    for (int32_t i = 0; i < m; ++i) own_beg[size_t(i) + 1] += own_beg[size_t(i)];
    const size_t total = size_t(own_beg[size_t(m)]);
    own_ind.resize(total + 1);
    own_val.resize(total + 1);
    own_end.assign(own_beg.begin(), own_beg.end() - 1);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const int32_t i = d->matind[p];
        if (i >= m) continue;
        own_ind[size_t(own_end[size_t(i)])] = j;
        own_val[size_t(own_end[size_t(i)]++)] = d->matval[p];
      }
    pbeg = own_beg.data();
    pend = own_end.data();
    pind = own_ind.data();
    pval = own_val.data();
  }
  std::vector<double> slack(static_cast<size_t>(m));
  int st = solution_compute(env, node_lp, nullptr, nullptr, nullptr, nullptr, slack.data(), nullptr, 0, m - 1, 0, -1);
  if (st != 0) return st;
  std::vector<int32_t> moved;
  for (int32_t i = 0; i < m && st == 0; ++i) {
    if (d->sense[i] == 'R' || std::fabs(slack[size_t(i)]) <= 1e-5) continue;
    const int64_t b = pbeg[i];
    const int32_t len = int32_t(pend[i] - b);
    // The list normalises its arguments in place: the row goes in as a copy.
    std::vector<int32_t> ci(pind + b, pind + b + len);
    std::vector<double> cv(pval + b, pval + b + len);
    int dup = 0, rejected = 0;
    st = mipcpool_addcut(env, lazy, kCutTable, 1, len, d->sense[i], d->rhs[i], 1e75, ci.data(), cv.data(), &dup,
                         nullptr, &rejected);
    if (st == 0) moved.push_back(i);
  }
  if (st != 0 || moved.empty()) return st;
  // The moved rows stay in the LP as empty rows 0 <= 0 (row numbering
  // kept) and the LP is solved again from its basis.
  const int32_t lrows = node_lp->lpdata->rows, lcols = node_lp->lpdata->cols;
  std::vector<int32_t> cstat(size_t(lcols) + 1), rstat(size_t(lrows) + 1);
  st = query_getbase(env, node_lp, cstat.data(), rstat.data());
  if (st != 0) return st;
  const int64_t nz_before = mipbb_lpnonzeros(node_lp);
  std::vector<int32_t> zr, zc;
  for (int32_t i : moved)
    for (int64_t k = pbeg[i]; k < pend[i]; ++k) {
      zr.push_back(i);
      zc.push_back(pind[k]);
    }
  std::vector<double> zero(zr.size() + 1, 0.0);
  std::vector<char> lsense(moved.size(), 'L');
  std::vector<double> zrhs(moved.size(), 0.0);
  st = uchange_chgcoeflist(env, node_lp, int64_t(zr.size()), zr.data(), zc.data(), zero.data());
  if (st == 0) st = uchange_chgsense(env, node_lp, int32_t(moved.size()), moved.data(), lsense.data());
  if (st == 0) st = uchange_chgrhs(env, node_lp, int32_t(moved.size()), moved.data(), zrhs.data());
  if (st == 0) st = cache_sync_lp(env, node_lp);
  const int64_t nz_after = mipbb_lpnonzeros(node_lp);
  if (st == 0) st = oddutil_copybase(env, node_lp, cstat.data(), rstat.data());
  if (st != 0) return st;
  NodeLpOutcome trouble{0, -1};
  int64_t its = 0, ticks = 0;
  double obj = 0;
  st = mipslvlp_solvenodelp(env, state, node_lp, lp->mipdata, run, d->ctype, w->node_alg, &trouble, &its, &ticks,
                            &obj, w->x);
  state->stats.lp_iterations += its;
  state->stats.lp_ticks += ticks > 0 ? ticks : 0;
  if (st != 0) return st;
  w->node_obj = obj;
  if (zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 0) {
    ZLVCHNL *ch = env_results_channel(env);
    message_printf(env, ch, "Lazy constraints: %lld of %lld ", static_cast<long long>(moved.size()),
                   static_cast<long long>(m));
    message_printf(env, ch, "(NZ in A from %lld to %lld)\n", static_cast<long long>(nz_before),
                   static_cast<long long>(nz_after));
  }
  return 0;
}

}  // namespace

int miplazy_reduce_root(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *node_lp,
                        MipWorkerContext *w, MipRunContext *run, int32_t model_rows) {
  try {
    return miplazy_reduce_root_body(env, state, lp, node_lp, w, run, model_rows);
  } catch (const std::bad_alloc &) {
    return 1001;  // a work array could not be had
  }
}

int miplazy_separate_unbounded(ZLVENV *env, MipSearchState *state, ZLVLP *original, ZLVLP *lp, ZLVLP *node_lp,
                           MipData *md, const char *ctype, int method, int64_t *iterations, int64_t *ticks,
                           double *objective, double *x) {
  CutList *lazy = miplazy_lazy_list(state);
  CutPool *pool = state != nullptr ? state->cutpool1 : nullptr;
  CutList *target = pool != nullptr ? mipcpool_cutlist(pool, 0) : nullptr;
  MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
  const bool legacy = w != nullptr && mipbbusr_has(w, MIPCB_SLOT_LAZY);
  const GenericCallback *g = lp != nullptr ? callback_problem_generic(lp) : nullptr;
  const bool generic = w != nullptr && g != nullptr && g->func != nullptr && (g->mask & ZLVCB_CTX_CANDIDATE) != 0;
  if ((lazy == nullptr && !legacy && !generic) || target == nullptr || node_lp == nullptr || x == nullptr) return 0;
  std::vector<double> ray, scaled;
  for (;;) {
    const int s = node_lp->solstat;
    const bool pending = lazy != nullptr && mipcpool_liverows(lazy) > 0;
    if ((s != 2 && s != 4 && s != 21) || (!pending && !legacy && !generic) || node_lp->lpdata->cols == 0) return 0;
    const int32_t before = node_lp->lpdata->rows;
    int st = 0;
    if (pending) {
      // Every row violated at the ray scaled to 1e20, with no row limit: a
      // row the LP holds already can still be violated there (0 > rhs), and
      // under a limit such rows would come first again each round, keep the
      // LP from growing and leave the root unbounded. When none is, a
      // problem with sets or indicator constraints takes every pending row
      // (the ray of its relaxation need not show the row that bounds it);
      // so does an LP whose ray cannot be read.
      const int32_t nc = node_lp->lpdata->cols;
      scaled.assign(size_t(nc), 0.0);
      const bool have_ray = advance_getray(env, node_lp, scaled.data()) == 0;
      int32_t rows = 0;
      int violated = 0;
      if (have_ray) {
        for (double &v : scaled) v *= 1e20;
        st = mipcpool_collectviolated(env, lazy, scaled.data(), kAllRows, kNoNzLimit, target, 1e-10, &rows,
                                      nullptr, &violated);
      }
      const LpData *ld = lp != nullptr ? lp->lpdata : nullptr;
      const bool structured = ld != nullptr && ((ld->sos != nullptr && ld->sos->count > 0) ||
                                                (ld->indset != nullptr && ld->indset->count > 0));
      if (st == 0 && (!have_ray || (rows == 0 && structured)))
        st = mipcpool_collectviolated(env, lazy, x, kAllRows, kNoNzLimit, target, -1e75, &rows, nullptr,
                                      &violated);
    }
    if (st == 0 && legacy) {
      // The callback reads the node point of an unbounded LP as its ray
      // scaled to 1e20; its rows go to the pool slot and, when it marks
      // them local, to the worker's list.
      MipRunContext run;
      mipbbusr_fillctx(&run, env, original, lp, state, node_lp, md, 0);
      int32_t cb_pool = 0, cb_local = 0;
      int64_t nz = 0;
      int end = 0;
      st = mipbbusr_cutcb(env, kMipCbCutCandidate, &run, &cb_pool, &cb_local, &nz, &end);
      mipbb_endrunctx(env, &run);
      if (st == 0 && cb_local > 0 && w->user_local_cuts != nullptr) {
        st = mipbb_addcutstolp(env, w, node_lp, w->user_local_cuts, state->cutpool2, 0);
        mipcpool_clearcutlist(env, w->user_local_cuts);
      }
    }
    if (st == 0 && generic) {
      // The candidate callback is asked about the simplex ray (none for
      // status 4 or another method); a rejection's rows hold globally at
      // the root.
      ray.assign(size_t(node_lp->lpdata->cols), 0.0);
      if (advance_getray(env, node_lp, ray.data()) == 0) {
        CandidateRecord crec{};
        st = callback_invoke_candidate_ray(env, lp, state, node_lp, w, nullptr, g->func, g->handle, &env->cb_context,
                                           &crec, ray.data(), ZLVCB_FLAG_MIP);
        if (st == 0 && crec.rejected)
          st = mipbb_rejection_cuts(env, state, w, &crec.rejections, 0, 1, 0, nullptr, nullptr);
        callback_free_context_lists_untimed(env, &crec);
      }
    }
    // The slot's rows reach the LP from the LP's own read position, as in
    // the node loop, so that rows it holds already are not added again.
    int32_t pos = 0;
    int32_t *readpos = w != nullptr ? &w->cut_readpos : &pos;
    if (st == 0 && mipcpool_cutcount(target) > 0) {
      st = mipcpool_mergeslot(env, pool, 0, 0, readpos, nullptr);
      if (st == 0) st = mipcpool_flushslot(env, node_lp, pool, 0);
    }
    if (st != 0) return st;
    // Nothing bounds the ray: the LP stays unbounded.
    if (node_lp->lpdata->rows == before) return 0;
    NodeLpOutcome trouble{0, -1};
    int64_t its = 0, tk = 0;
    st = mipslvlp_solvenodelp(env, state, node_lp, md, nullptr, ctype, method, &trouble, &its, &tk, objective, x);
    if (iterations != nullptr) *iterations += its;
    if (ticks != nullptr) *ticks += tk;
    if (st != 0) return st;
  }
}
