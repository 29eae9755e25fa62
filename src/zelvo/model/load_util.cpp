// Whole-problem utilities: random permutation and perturbation, network
// copy, clean-up of tiny entries, problem type and structure class, the
// refactorisation interval, discarding advanced starts and name sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "zelvo/api/zlvcheck.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/network/netfind.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/model/qpblock.h"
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
  if (src == nullptr) return 0;
  Allocator *a = env->allocator;
  const char **names = load_alloc<const char *>(a, n);
  if (names == nullptr) return 1001;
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
  if (set == nullptr) return 1001;
  *out = set;
  return 0;
}

// The sets of src loaded into lp with every member j renamed newcol[j].
int permute_sos(ZLVENV *env, ZLVLP *lp, const SosRecord *src, const int32_t *newcol) {
  Allocator *a = env->allocator;
  const int64_t nnz = src->begins[src->count];
  int32_t *members = load_alloc<int32_t>(a, nnz > 0 ? nnz : 1);
  const char **names =
      src->names != nullptr ? load_alloc<const char *>(a, src->count) : nullptr;
  int r = 0;
  if (members == nullptr || (src->names != nullptr && names == nullptr)) r = 1001;
  if (r == 0) {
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
  if (q->diagonal) {
    std::vector<double> diag(size_t(n), 0.0);
    for (int32_t j = 0; j < n; ++j) diag[size_t(newcol[j])] = q->diag[j];
    return qpload_copyqpsep(env, dst, diag.data());
  }
  std::vector<int64_t> beg(size_t(n) + 1, 0);
  std::vector<int32_t> cnt(size_t(n), 0);
  for (int32_t j = 0; j < n; ++j) cnt[size_t(newcol[j])] = q->cnt[j];
  for (int32_t k = 0; k < n; ++k) beg[size_t(k) + 1] = beg[size_t(k)] + cnt[size_t(k)];
  std::vector<std::pair<int32_t, double>> e(static_cast<size_t>(beg[size_t(n)]));
  for (int32_t j = 0; j < n; ++j) {
    int64_t at = beg[size_t(newcol[j])];
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) e[size_t(at++)] = {newcol[q->rowind[t]], q->val[t]};
  }
  std::vector<int32_t> ind(e.size());
  std::vector<double> val(e.size());
  for (int32_t k = 0; k < n; ++k) {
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
    const int32_t col[1] = {v.indcol >= 0 ? newcol[v.indcol] : -1};
    const int comp[1] = {v.complemented};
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
  for (int64_t k = 0; k < nnz; ++k) ind[size_t(k)] = newcol[t->index[k]];
  std::vector<const char *> names;
  if (t->names != nullptr)
    for (int32_t i = 0; i < t->count; ++i) names.push_back(nameset_getname(t->names, i));
  return miplazy_add_kind(env, dst, which, t->count, nnz, t->rhs, t->sense, t->begin, ind.data(),
                          t->value, t->names != nullptr ? names.data() : nullptr);
}

int load_permute(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (m == 0 || n == 0) return 0;
  load_prepare_for_change(env, lp);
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
  util_rand_get_seed(env, &saved);
  util_rand_set_seed(env, static_cast<uint64_t>(param_int(env, 1088)));
  for (int32_t k = 0; k < n; ++k) cp[k] = k;
  for (int32_t i = 0; i < m; ++i) rp[i] = i;
  auto shuffle = [&](int32_t *p, int32_t len) {
    for (int32_t w = len - 1; w >= 0; --w) {
      const int32_t r = util_rand_next(env);
      const int32_t k = r % (w + 1);
      const int32_t t = p[k];
      p[k] = p[w];
      p[w] = t;
    }
  };
  shuffle(cp, n);
  shuffle(rp, m);
  util_rand_set_seed(env, saved);
  for (int32_t i = 0; i < m; ++i) irp[rp[i]] = i;

  // The permuted model is built into a new problem; only when every part
  // of it is complete does it replace the caller's model.
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += d->matcnt[j];
  int32_t ranged = 0;
  if (d->rngval != nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'R') ++ranged;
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
      beg[k] = pos;
      cnt[k] = d->matcnt[j];
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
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
  if (r == 0) r = permute_rowtable(env, fresh, lp, newcol, 0);
  if (r == 0) r = permute_rowtable(env, fresh, lp, newcol, 1);
  if (r != 0) {
    zlvsys_free(a, &newcol);
    load_freeprob(env, &fresh);
    return r;
  }

  // What the caller set on the problem stays with it, the objectives with
  // their columns renumbered.
  fresh->lpdata->objoffset = d->objoffset;
  zlvmultiobj_permute_columns(env, d->objset, newcol);
  zlvsys_free(a, &newcol);
  fresh->lpdata->objset = d->objset;
  d->objset = nullptr;
  fresh->own_callback = lp->own_callback;
  fresh->active_callback =
      lp->active_callback == &lp->own_callback ? &fresh->own_callback : lp->active_callback;
  fresh->modelasst_func = lp->modelasst_func;
  fresh->modelasst_handle = lp->modelasst_handle;
  fresh->mode_word = lp->mode_word;
  fresh->extension_flag = lp->extension_flag;
  load_update_probtype(fresh);
  load_swap_problems(env, lp, fresh);
  load_freeprob(env, &fresh);
  return 0;
}

void load_perturb_data(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return;
  LpData *d = lp->lpdata;
  uint64_t saved = 0;
  util_rand_get_seed(env, &saved);
  util_rand_set_seed(env, static_cast<uint64_t>(param_int(env, 1108)));
  auto perturb = [&](double &v) {
    if (std::fabs(v) >= 1e-13) v = v + (std::fabs(v) + 1.0) * 1e-15 * util_rand_uniform(env);
  };
  for (int32_t i = 0; i < d->rows; ++i) perturb(d->rhs[i]);
  for (int32_t j = 0; j < d->cols; ++j) {
    perturb(d->obj[j]);
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) perturb(d->matval[k]);
  }
  util_rand_set_seed(env, saved);
}

int load_copynettolp(ZLVENV *env, ZLVLP *lp, ZLVNET *net) {
  int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  return netfind_nettolp(env, net, lp);
}

int load_cleanup(ZLVENV *env, ZLVLP *lp, double x) {
  if (!ouris_is_problem(lp)) return 1009;
  int r = load_link_cache_sync(env, lp);
  if (r != 0) return r;
  if (!(x > 0)) return 0;
  // The tolerance applies to the model as given, not to scaled values.
  load_prepare_for_change(env, lp);
  freezer_invalidate(env, lp, 36);
  freezer_invalidate(env, lp, 7);
  LpData *d = lp->lpdata;
  for (int32_t j = 0; j < d->cols; ++j) {
    const int64_t beg = d->matbeg[j];
    const int64_t end = beg + d->matcnt[j];
    int64_t out = beg;
    for (int64_t k = beg; k < end; ++k) {
      if (std::fabs(d->matval[k]) < x) continue;
      d->matind[out] = d->matind[k];
      d->matval[out++] = d->matval[k];
    }
    d->matcnt[j] = static_cast<int32_t>(out - beg);
    if (d->matend != nullptr) d->matend[j] = out;
  }
  zlvmultiobj_drop_small(d->objset, x);
  for (int32_t j = 0; j < d->cols; ++j) {
    if (std::fabs(d->obj[j]) < x) d->obj[j] = 0.0;
    if (std::fabs(d->ub[j]) < x) d->ub[j] = 0.0;
    if (std::fabs(d->lb[j]) < x) d->lb[j] = 0.0;
  }
  for (int32_t i = 0; i < d->rows; ++i) {
    if (std::fabs(d->rhs[i]) < x) d->rhs[i] = 0.0;
    if (d->rngval != nullptr && std::fabs(d->rngval[i]) < x) d->rngval[i] = 0.0;
  }
  // General constraints, user cuts and lazy constraints drop their small
  // coefficients too. Quadratic data has no store in the library.
  mipbblin_gc_drop_small(d->gconstr, detmt_env_clock(env), x);
  rowtable_cleanup(d->usercuts, x);
  rowtable_cleanup(d->lazycons, x);
  return 0;
}

void load_update_probtype(ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  const LpData *d = lp->lpdata;
  const ChangeCache *c = d->cache;
  const bool mip = d->ctype != nullptr || (c != nullptr && c->ctype != nullptr && c->ncols > 0);
  if (mip)
    lp->probtype = lp->qcdata != nullptr ? ZLV_PROB_MIQCP
                   : lp->qpdata != nullptr ? ZLV_PROB_MIQP
                                           : ZLV_PROB_MILP;
  else
    lp->probtype = lp->qcdata != nullptr ? ZLV_PROB_QCP
                   : lp->qpdata != nullptr ? ZLV_PROB_QP
                                           : ZLV_PROB_LP;
}

void load_structure_class(ZLVLP *lp) {
  if (lp == nullptr || lp->lpdata == nullptr) return;
  LpData *d = lp->lpdata;
  if (d->structure_class != -1) return;
  d->structure_class = 0;
  if (d->ctype != nullptr || lp->clone_link != nullptr || lp->qpdata != nullptr ||
      lp->qcdata != nullptr || d->scale_mode >= 0)
    return;
  bool rows_ok = true, any_zero = false;
  int32_t unit_rhs = 0;
  for (int32_t i = 0; i < d->rows && rows_ok; ++i) {
    if (d->sense[i] != 'E') rows_ok = false;
    else if (d->rhs[i] == 0.0) any_zero = true;
    else if (d->rhs[i] == 1.0 || d->rhs[i] == -1.0) ++unit_rhs;
    else rows_ok = false;
  }
  bool vals_ok = true, has4 = false, common_ok = true;
  int32_t common = -1;   // common count of the columns without 4 entries
  int32_t maxcount = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    const int32_t c = d->matcnt[j];
    if (c > maxcount) maxcount = c;
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + c && vals_ok; ++k)
      if (d->matval[k] != 1.0 && d->matval[k] != -1.0) vals_ok = false;
    if (c == 4) {
      has4 = true;
    } else if (common == -1) {
      common = c;
    } else if (common != c) {
      common_ok = false;
    }
  }
  if (rows_ok && vals_ok) {
    if (d->rows == 0 && d->cols == 0) {
      d->structure_class = 1;
    } else if (!any_zero) {
      d->structure_class = 1;
    } else if (d->cols == 0) {
      d->structure_class = unit_rhs > 0 ? 2 : 3;
    } else if (has4) {
      if (unit_rhs == 0)
        d->structure_class = 3;
      else if (common_ok && common != -1 && unit_rhs == common)
        d->structure_class = 6;
      else
        d->structure_class = 2;
    } else {
      d->structure_class = unit_rhs > 0 ? 2 : 3;
    }
    return;
  }
  d->structure_class = maxcount > 3 ? 0 : maxcount == 3 ? 5 : 4;
}

void load_reset_structure_class(ZLVLP *lp) {
  if (lp != nullptr && lp->lpdata != nullptr) lp->lpdata->structure_class = -1;
}

void load_get_refactor_interval(ZLVENV *env, int32_t *interval, int32_t *automatic) {
  const int32_t v = param_int(env, ZLV_PARAM_REINV);
  if (v == 0) {
    *interval = 10000;
    if (automatic != nullptr) *automatic = 1;
  } else {
    *interval = v - 1;
    if (automatic != nullptr) *automatic = 0;
  }
}

void stubs_discard_advanced_start(ZLVENV *env, ZLVLP *lp) {
  const int32_t adv = param_int(env, ZLV_PARAM_ADVIND);
  int flags = 0;
  if (adv == 0)
    flags = 1;
  else if (adv == 2 && ouris_is_mip(lp))
    flags = 3;
  if (flags == 0) return;
  const int entered = detmt_env_uncosted_enter(env);
  freezer_invalidate(env, lp, 67);
  // Flag 1 keeps the priority order, flag 2 the MIP starts; the search
  // state of an earlier MIP solve always goes.
  mip_freemipdata_keep(env, lp, flags);
  if (entered == 0) detmt_env_uncosted_leave(env);
}

namespace {

int names_set(ZLVENV *env, NameSet **slot, int32_t cap, int32_t prefix, int32_t want) {
  Allocator *a = env->allocator;
  int r = 0;
  if (*slot == nullptr) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, 8, cap)) return 1001;
    *slot = nameset_create(a, cap, static_cast<int64_t>(bytes), prefix, 0, &r);
    if (*slot == nullptr) return r != 0 ? r : 1001;
  }
  const int32_t have = nameset_count(*slot);
  if (have < want) return nameset_add(a, *slot, want - have, nullptr);
  if (have > want) nameset_delrange(a, *slot, want, have - 1);
  return 0;
}

}  // namespace

int load_colnames_set(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  return names_set(env, &lp->lpdata->colnames, lp->lpdata->colcap, 'x', lp->lpdata->cols);
}

int load_rownames_set(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  return names_set(env, &lp->lpdata->rownames, lp->lpdata->rowcap, 'c', lp->lpdata->rows);
}

int load_check_solve_data(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if ((s = zlvcheck_finite(env, n, d->obj))) return s;
  if ((s = zlvcheck_no_nan(env, 1, &d->objoffset))) return s;
  if ((s = zlvcheck_no_nan(env, n, d->lb))) return s;
  if ((s = zlvcheck_no_nan(env, n, d->ub))) return s;
  if ((s = zlvcheck_no_nan(env, m, d->rhs))) return s;
  // Range values count only for ranged rows.
  for (int32_t i = 0; d->rngval != nullptr && i < m; ++i)
    if (d->sense[i] == 'R' && (s = zlvcheck_no_nan(env, 1, d->rngval + i))) return s;
  uint64_t work = 3 * uint64_t(n) + uint64_t(m);
  for (int32_t j = 0; j < n && s == 0; ++j) {
    s = zlvcheck_finite(env, d->matcnt[j], d->matval + d->matbeg[j]);
    work += uint64_t(d->matcnt[j]);
  }
  // The quadratic objective, as stored: the diagonal, or each column's entries.
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (s == 0 && q != nullptr && q->diagonal) {
    s = zlvcheck_finite(env, n, q->diag);
    work += uint64_t(n);
  } else if (s == 0 && q != nullptr && q->beg != nullptr && q->cnt != nullptr) {
    for (int32_t j = 0; j < n && s == 0; ++j) {
      s = zlvcheck_finite(env, q->cnt[j], q->val + q->beg[j]);
      work += uint64_t(q->cnt[j]) + 1;
    }
  }
  // Quadratic constraints: terms as the matrix, right-hand sides as those of rows.
  const QConstrBlock *b = lp->qcdata;
  for (int32_t i = 0; s == 0 && b != nullptr && i < b->count; ++i) {
    const QConstr *c = b->records[i];
    if ((s = zlvcheck_finite(env, c->lincnt, c->linval))) break;
    if ((s = zlvcheck_finite(env, c->quadcnt, c->quadval))) break;
    s = zlvcheck_no_nan(env, 1, &c->rhs);
    work += uint64_t(c->lincnt) + uint64_t(c->quadcnt) + 1;
  }
  detmt_charge(env, work);
  return s;
}
