/*
 * Rebuilds a problem with its rows and columns in a seeded random order. load_permute draws the
 * two orders, loads the reordered linear part into a second problem, lets one helper per
 * constraint family add its part with columns renumbered, and finally swaps the two problems. Two
 * opposite kinds of map are in use: cp and rp give the old index for a new position, while newcol
 * and irp give the new position of an old index. The helpers take newcol and return 0 or an error
 * code, which stops the build before the caller's model is replaced.
 */
#include "zelvo/fileio/load_util.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

int32_t param_int(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

// Permuted names: new entry k is old entry map[k].
int permuted_names(ZLVENV *env, const NameSet *src, const int32_t *map, int32_t n,
                   int32_t prefix, NameSet **out) {
  *out = nullptr;
  // A source without names yields a null set and success, so the permuted problem stays unnamed as
  // well.
  if (src == nullptr) return 0;
  Allocator *a = env->allocator;
  const char **names = load_alloc<const char *>(a, n);
  if (names == nullptr) return 1001;
  // The array only borrows the strings from src, which is why just the array itself is freed
  // below.
  for (int32_t k = 0; k < n; ++k) names[k] = nameset_getname(src, map[k]);
  int r = 0;
  uint64_t bytes = 0;
  zlvsys_size_sum(&bytes, 1, 8, n > 0 ? n : 1);
  NameSet *set = nameset_create(a, n > 0 ? n : 1, static_cast<int64_t>(bytes),
                                prefix, 0, &r);
  if (set != nullptr) r = nameset_add(a, set, n, names);
  zlvsys_free(a, &names);
  if (r != 0) {
    nameset_free(a, &set);
    return r;
  }
  // Creation can give no set and still leave r at 0; that case is reported as out of memory.
  if (set == nullptr) return 1001;
  *out = set;
  return 0;
}

// The sets of src loaded into lp with every member j renamed newcol[j].
int permute_sos(ZLVENV *env, ZLVLP *lp, const SosData *src, const int32_t *newcol) {
  Allocator *a = env->allocator;
  // begins holds count + 1 offsets, so the last one is the total number of members.
  const int64_t nnz = src->begins[src->count];
  int32_t *members = load_alloc<int32_t>(a, nnz > 0 ? nnz : 1);
  const char **names =
      src->names != nullptr ? load_alloc<const char *>(a, src->count) : nullptr;
  int r = 0;
  // A null names array is an error only when the source has names; otherwise it just means unnamed
  // sets.
  if (members == nullptr || (src->names != nullptr && names == nullptr)) r = 1001;
  if (r == 0) {
    // Only the member indices change, so types, begins and weights are passed on straight from
    // src.
    for (int64_t k = 0; k < nnz; ++k) members[k] = newcol[src->members[k]];
    for (int32_t q = 0; names != nullptr && q < src->count; ++q)
      names[q] = nameset_getname(src->names, q);
    r = mipload_copysos(env, lp, src->count, nnz, src->types, src->begins, members,
                        src->weights, names);
  }
  zlvsys_free(a, &members);
  zlvsys_free(a, &names);
  return r;
}

}  // namespace

// The quadratic objective of src on dst, columns renumbered (each new
// column's entries sorted by index).
int permute_quadratic(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, const int32_t *newcol, int32_t n) {
  const QMatrix *q = src->qpdata != nullptr ? src->qpdata->q : nullptr;
  if (q == nullptr || q->nnz == 0) return 0;
  // A separable objective is held as one value per column, so moving each value to its new
  // position is enough.
  if (q->diagonal) {
    std::vector<double> diag(size_t(n), 0.0);
    for (int32_t j = 0; j < n; ++j) diag[size_t(newcol[j])] = q->diag[j];
    return qpload_copyqpsep(env, dst, diag.data());
  }
  std::vector<int64_t> beg(size_t(n) + 1, 0);
  std::vector<int32_t> cnt(size_t(n), 0);
  for (int32_t j = 0; j < n; ++j) cnt[size_t(newcol[j])] = q->cnt[j];
  // Running sum of the new column lengths: counts 2, 0, 3 give starts 0, 2, 2, 5. The counts must
  // already be in the new order here.
  for (int32_t k = 0; k < n; ++k) beg[size_t(k) + 1] = beg[size_t(k)] + cnt[size_t(k)];
  std::vector<std::pair<int32_t, double>> e(static_cast<size_t>(beg[size_t(n)]));
  for (int32_t j = 0; j < n; ++j) {
    int64_t at = beg[size_t(newcol[j])];
    // Reads each old column by start and count, so gaps between old columns are not carried over.
    // Both the column and the row index go through newcol, since both name variables.
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) e[size_t(at++)] = {newcol[q->rowind[t]], q->val[t]};
  }
  std::vector<int32_t> ind(e.size());
  std::vector<double> val(e.size());
  for (int32_t k = 0; k < n; ++k) {
    // Renumbering breaks the index order within a column. Pairs compare by index first, so each
    // value moves along with its index.
    std::sort(e.begin() + beg[size_t(k)], e.begin() + beg[size_t(k) + 1]);
    for (int64_t t = beg[size_t(k)]; t < beg[size_t(k) + 1]; ++t) {
      ind[size_t(t)] = e[size_t(t)].first;
      val[size_t(t)] = e[size_t(t)].second;
    }
  }
  return qpload_copyquad(env, dst, beg.data(), cnt.data(), ind.data(), val.data());
}

// Quadratic constraints in their order, linear and quadratic indices
// renumbered, names kept.
int permute_qconstrs(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, const int32_t *newcol) {
  const QConstrBlock *b = src->qcdata;
  if (b == nullptr) return 0;
  for (int32_t i = 0; i < b->count; ++i) {
    const QConstr *c = b->records[i];
    std::vector<int32_t> li(size_t(c->lincnt)), qr(size_t(c->quadcnt)), qc(size_t(c->quadcnt));
    for (int32_t t = 0; t < c->lincnt; ++t) li[size_t(t)] = newcol[c->linind[t]];
    for (int64_t t = 0; t < c->quadcnt; ++t) {
      qr[size_t(t)] = newcol[c->quadrow[t]];
      qc[size_t(t)] = newcol[c->quadcol[t]];
    }
    const char *name = b->names != nullptr ? nameset_getname(b->names, i) : nullptr;
    const int r = socpload_addqconstr(env, dst, c->lincnt, c->quadcnt, c->rhs, c->sense, li.data(),
                                      c->linval, qr.data(), qc.data(), c->quadval, name);
    // Constraints added before a failure stay in dst; load_permute then frees the whole new
    // problem.
    if (r != 0) return r;
  }
  return 0;
}

// Indicator constraints in their order: indicator column (unless none) and
// linear indices renumbered, names kept.
int permute_indicators(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, const int32_t *newcol) {
  const int32_t count = constraints_ind_count(src);
  const NameSet *names = constraints_ind_names(src);
  for (int32_t i = 0; i < count; ++i) {
    IndConstrView v{};
    if (!constraints_ind_view(src, i, &v)) return 1200;
    std::vector<int32_t> ind(size_t(v.nz));
    for (int32_t t = 0; t < v.nz; ++t) ind[size_t(t)] = newcol[v.ind[t]];
    const int types[1] = {v.type};
    // A negative column means no indicator and must not be used to index newcol, so it is passed
    // on as -1.
    const int32_t col[1] = {v.indcol >= 0 ? newcol[v.indcol] : -1};
    const int comp[1] = {v.complemented};
    // Each call adds a single constraint, whose linear part starts at offset 0.
    const int64_t begins[1] = {0};
    const char sense[1] = {v.sense};
    const char *name[1] = {names != nullptr ? nameset_getname(names, i) : nullptr};
    const int r = constraints_addindconstraints(env, dst, 1, types, col, comp, v.nz, &v.rhs, sense, begins,
                                      ind.data(), v.val, &v.extra, names != nullptr ? name : nullptr);
    if (r != 0) return r;
  }
  return 0;
}

// Lazy constraints (which 0) or user cuts (1), column indices renumbered,
// names kept.
int permute_rowtable(ZLVENV *env, ZLVLP *dst, ZLVLP *src, const int32_t *newcol, int which) {
  const RowTable *t = *miplazy_table_slot(src, which);
  if (t == nullptr || t->count == 0) return 0;
  const int64_t nnz = t->begin[t->count];
  std::vector<int32_t> ind(static_cast<size_t>(nnz));
  // Rows keep their order, so begin, rhs, sense and value can be passed on unchanged; only the
  // column indices need a copy.
  for (int64_t k = 0; k < nnz; ++k) ind[size_t(k)] = newcol[t->index[k]];
  std::vector<const char *> names;
  if (t->names != nullptr)
    for (int32_t i = 0; i < t->count; ++i) names.push_back(nameset_getname(t->names, i));
  return miplazy_add_kind(env, dst, which, t->count, nnz, t->rhs, t->sense, t->begin, ind.data(),
                          t->value, t->names != nullptr ? names.data() : nullptr);
}

// Returns 1009 for something that is not a problem and 1001 when an allocation fails. An empty
// problem, or one with general constraints, returns 0 with its order unchanged. On success lp
// itself holds the permuted model, so the caller's pointer stays the same.
int load_permute(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (m == 0 || n == 0) return 0;
  load_prepare_for_change(env, lp);
  // The three general constraint kinds have no renumbering helper here, so one such constraint is
  // enough to leave the order alone.
  if (d->gconstr != nullptr && mipbblin_gc_count(env, lp, GC_KIND_PWL) +
                                   mipbblin_gc_count(env, lp, GC_KIND_MIN) +
                                   mipbblin_gc_count(env, lp, GC_KIND_MAX) >
                               0) {
    message_printf(env, env_warning_channel(env),
                   "Warning: cannot permute problem with general constraints.\n");
    return 0;
  }
  Allocator *a = env->allocator;
  int32_t *cp = load_alloc<int32_t>(a, n);
  int32_t *rp = load_alloc<int32_t>(a, m);
  int32_t *irp = load_alloc<int32_t>(a, m);
  if (cp == nullptr || rp == nullptr || irp == nullptr) {
    zlvsys_free(a, &cp);
    zlvsys_free(a, &rp);
    zlvsys_free(a, &irp);
    return 1001;
  }
  uint64_t saved = 0;
  // The generator is seeded from parameter 1088 for the shuffles and put back afterwards, so the
  // order depends on the parameter rather than on earlier draws, and later draws continue as if
  // none had happened here.
  util_rand_get_seed(env, &saved);
  util_rand_set_seed(env, static_cast<uint64_t>(param_int(env, 1088)));
  for (int32_t k = 0; k < n; ++k) cp[k] = k;
  for (int32_t i = 0; i < m; ++i) rp[i] = i;
  // Swaps each position, from the last down, with one picked from 0 to w. With len 3 the picks
  // come from 0..2, then 0..1, then 0. The last swap changes nothing but still draws a number.
  auto shuffle = [&](int32_t *p, int32_t len) {
    for (int32_t w = len - 1; w >= 0; --w) {
      const int32_t r = util_rand_next(env);
      const int32_t k = r % (w + 1);
      const int32_t t = p[k];
      p[k] = p[w];
      p[w] = t;
    }
  };
  // Both shuffles share one random stream, so swapping these calls would give other orders for the
  // same seed.
  shuffle(cp, n);
  shuffle(rp, m);
  util_rand_set_seed(env, saved);
  // Inverse of rp: rp = {2, 0, 1} gives irp = {1, 2, 0}, so old row 2 is found at new row 0.
  for (int32_t i = 0; i < m; ++i) irp[rp[i]] = i;

  // The permuted model is built into a new problem; only when every part
  // of it is complete does it replace the caller's model.
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += d->matcnt[j];
  int32_t ranged = 0;
  if (d->rngval != nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'R') ++ranged;
  // Keeps the old capacity unless it lacks room for one extra column per ranged row. With n = 10,
  // two ranged rows and a capacity of 11, the result is 12. The nonzero capacity follows the same
  // rule.
  const int32_t colcap = d->colcap >= n + ranged ? d->colcap : n + ranged;
  const int32_t rowcap = d->rowcap;
  const int64_t nzcap = d->nzcap >= nnz + ranged ? d->nzcap : nnz + ranged;
  const size_t len = std::strlen(d->name != nullptr ? d->name : "");
  char *name = load_alloc<char>(a, static_cast<int64_t>(len) + 1);
  double *obj = load_alloc<double>(a, colcap);
  double *rhs = load_alloc<double>(a, rowcap);
  char *sense = load_alloc<char>(a, rowcap);
  int64_t *beg = load_alloc<int64_t>(a, colcap);
  int32_t *cnt = load_alloc<int32_t>(a, colcap);
  int32_t *ind = load_alloc<int32_t>(a, nzcap);
  double *val = load_alloc<double>(a, nzcap);
  double *lb = load_alloc<double>(a, colcap);
  double *ub = load_alloc<double>(a, colcap);
  // Range values and column types are optional. Their pointers stay null when the source has none,
  // so the check below treats null as a failure only when the source array exists.
  double *rng = d->rngval != nullptr ? load_alloc<double>(a, rowcap) : nullptr;
  char *ctype = d->ctype != nullptr ? load_alloc<char>(a, colcap) : nullptr;
  NameSet *cn = nullptr, *rn = nullptr;
  int r = 0;
  if (name == nullptr || obj == nullptr || rhs == nullptr || sense == nullptr || beg == nullptr ||
      cnt == nullptr || ind == nullptr || val == nullptr || lb == nullptr || ub == nullptr ||
      (d->rngval != nullptr && rng == nullptr) || (d->ctype != nullptr && ctype == nullptr))
    r = 1001;
  if (r == 0) r = permuted_names(env, d->colnames, cp, n, 'x', &cn);
  // New index of each old column, for the secondary objectives.
  int32_t *newcol = r == 0 ? load_alloc<int32_t>(a, n) : nullptr;
  if (r == 0 && newcol == nullptr) r = 1001;
  for (int32_t k = 0; r == 0 && k < n; ++k) newcol[cp[k]] = k;
  if (r == 0) r = permuted_names(env, d->rownames, rp, m, 'c', &rn);
  ZLVLP *fresh = nullptr;
  if (r == 0) {
    std::memcpy(name, d->name != nullptr ? d->name : "", len + 1);
    int64_t pos = 0;
    for (int32_t k = 0; k < n; ++k) {
      const int32_t j = cp[k];
      obj[k] = d->obj[j];
      lb[k] = d->lb[j];
      ub[k] = d->ub[j];
      if (ctype != nullptr) ctype[k] = d->ctype[j];
      // Columns are packed one after another in the new order, so old columns of 3 and 2 entries
      // start at 0 and 3 if they come first.
      beg[k] = pos;
      cnt[k] = d->matcnt[j];
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
        // Matrix entries carry old row numbers, so they need the inverse map irp, whereas the row
        // loop below walks new positions and reads through rp.
        ind[pos] = irp[d->matind[q]];
        val[pos++] = d->matval[q];
      }
    }
    if (ctype != nullptr)
      for (int32_t k = n; k < colcap; ++k) ctype[k] = 'C';
    for (int32_t i = 0; i < m; ++i) {
      rhs[i] = d->rhs[rp[i]];
      sense[i] = d->sense[rp[i]];
      if (rng != nullptr) rng[i] = d->rngval[rp[i]];
    }
    // The arrays go in by address, so the frees below act on the pointers as this call leaves
    // them.
    fresh = load_problem_from_arrays(env, &r, &name, n, m, d->objsen, &obj, &rhs, &sense, &beg,
                                     &cnt, &ind, &val, &lb, &ub, &rng, &cn, &rn, colcap, rowcap,
                                     nzcap, &ctype);
  }
  zlvsys_free(a, &cp);
  zlvsys_free(a, &rp);
  zlvsys_free(a, &irp);
  zlvsys_free(a, &name);
  zlvsys_free(a, &obj);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &rng);
  zlvsys_free(a, &ctype);
  nameset_free(a, &cn);
  nameset_free(a, &rn);
  if (r != 0) {
    zlvsys_free(a, &newcol);
    return r;
  }

  // Special ordered sets keep their order, weights and names; their members
  // follow the columns.
  load_update_probtype(fresh);
  if (d->sos != nullptr && d->sos->count > 0) r = permute_sos(env, fresh, d->sos, newcol);
  // The other parts of the model follow their columns.
  if (r == 0) r = permute_quadratic(env, fresh, lp, newcol, n);
  if (r == 0) r = permute_qconstrs(env, fresh, lp, newcol);
  if (r == 0) r = permute_indicators(env, fresh, lp, newcol);
  // The last argument picks the table: 0 for lazy constraints, 1 for user cuts.
  if (r == 0) r = permute_rowtable(env, fresh, lp, newcol, 0);
  if (r == 0) r = permute_rowtable(env, fresh, lp, newcol, 1);
  if (r != 0) {
    zlvsys_free(a, &newcol);
    // The caller's model has not been swapped yet, so dropping the partly built problem is all the
    // undoing needed.
    load_freeprob(env, &fresh);
    return r;
  }

  // What the caller set on the problem stays with it, the objectives with
  // their columns renumbered.
  fresh->lpdata->objoffset = d->objoffset;
  // This works on the caller's own objective set, so it comes after the last step that can fail;
  // an earlier error leaves those objectives in the old column order.
  if (const LoadAnalysisSlot *o = load_link_slot<LoadAnalysisSlot>(); o != nullptr)
    o->objective_permute_columns(env, d->objset, newcol);
  zlvsys_free(a, &newcol);
  fresh->lpdata->objset = d->objset;
  // The set now belongs to the new problem. Without clearing this pointer, both problems would
  // hold it when the old model is freed.
  d->objset = nullptr;
  load_keep_caller_settings(fresh, lp);
  fresh->extension_flag = lp->extension_flag;
  load_update_probtype(fresh);
  // After the swap lp holds the permuted model and fresh the old one, so the free below releases
  // the old model.
  load_swap_problems(env, lp, fresh);
  load_freeprob(env, &fresh);
  return 0;
}
