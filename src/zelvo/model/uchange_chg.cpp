// In-place changes of a loaded model: names, objective coefficients, sense
// and offset, right-hand sides, row senses, range values, matrix
// coefficients and column bounds.
//
// Targets at or above the model's row (column) count are pending items of
// the change cache and are edited there without invalidation. Changes to
// the model's own rows and columns keep the basis record's start values in
// step and report their change code to the invalidation before the first
// own change (and again after a run of pending targets).
//
// Slack convention of the start values: 'L' and 'E' rows hold rhs - ax,
// 'G' and 'R' rows hold ax - rhs, so that a ranged row's activity is
// rhs + slack, as the solution queries report it.
//
// A kept presolved problem (update mode of the presolve state nonzero)
// takes the bound and right-hand-side changes its reductions allow: they
// are applied to it first, with the mode at 2 while the problem itself
// changes so that the invalidation keeps the presolve state; other changes
// drop it.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kTiny = 1e-10;

// The simplex work's mark of a fixed column.
constexpr int32_t kMarkFixed = 2;

Allocator *alloc_of(ZLVENV *env, ZLVLP *lp) {
  if (env != nullptr) return env->allocator;
  return lp->root_env != nullptr ? lp->root_env->allocator : nullptr;
}

bool datacheck(ZLVENV *env) {
  if (env == nullptr) return false;
  int32_t v = 0;
  if (zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) != 0) return false;
  return v != 0;
}

ChangeCache *cache_of(ZLVLP *lp) { return lp->lpdata->cache; }

// Counts including the pending rows and columns of the change cache.
int32_t all_rows(ZLVLP *lp) {
  const ChangeCache *c = cache_of(lp);
  return lp->lpdata->rows + (c != nullptr && !c->stale ? c->nrows : 0);
}
int32_t all_cols(ZLVLP *lp) {
  const ChangeCache *c = cache_of(lp);
  return lp->lpdata->cols + (c != nullptr && !c->stale ? c->ncols : 0);
}
bool cache_has_entries(ZLVLP *lp) {
  ChangeCache *c = cache_of(lp);
  return c != nullptr && !c->stale && c->nzcnt > 0;
}

int check_problem(ZLVLP *lp) {
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  return 0;
}

// Prints the message of `code` with one index and returns the code negated.
int print_index(ZLVENV *env, int code, int64_t index) {
  if (env != nullptr)
    message_printf(env, env->chnl_error, error_format(env, code), static_cast<long long>(index));
  return -code;
}

// Index check of a change list: always the range, under data checking also
// duplicates. kind 'r' or 'c'.
int check_list(ZLVENV *env, char kind, int32_t limit, int64_t cnt, const int32_t *ind) {
  if (env == nullptr) {
    for (int64_t k = 0; k < cnt; ++k)
      if (ind[k] < 0 || ind[k] >= limit) return 1200;
    return 0;
  }
  if (datacheck(env)) return zlvcheck_index_list(env, kind, limit, cnt, ind);
  return zlvcheck_indices(env, kind, limit, cnt, ind);
}


void note_pool_change(ZLVENV *env, ZLVLP *lp, int level) {
  load_link_note_change(env, lp, level);
}

void warn(ZLVENV *env, const char *text) {
  if (env != nullptr) message_printf(env, env->chnl_warning, "%s", text);
}

double row_factor(const LpData *d, int32_t i) { return d->act_rowscale[i]; }
double col_factor(const LpData *d, int32_t j) { return d->act_colscale[j]; }

bool has_primal_start(const BasisRecord *b) {
  return b != nullptr && b->x != nullptr && b->rowval != nullptr;
}
bool has_dual_start(const BasisRecord *b) {
  return b != nullptr && b->dj != nullptr && b->pi != nullptr;
}

// Invalidation before the first own-target change and again after a run of
// pending targets.
struct Invalidator {
  ZLVENV *env;
  ZLVLP *lp;
  int code;
  bool armed = true;
  bool any = false;
  void own() {
    if (armed) freezer_invalidate(env, lp, code);
    armed = false;
    any = true;
  }
  void pending() { armed = true; }
};

bool all_columns_empty(const LpData *d) {
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->matcnt[j] > 0) return false;
  return true;
}

void release_if_empty(ZLVENV *env, ZLVLP *lp) {
  if (all_columns_empty(lp->lpdata)) {
    load_prepare_for_change(env, lp);
    load_free_simplex_arrays(env, lp);
  }
}

// The range array, created zero-filled for the row capacity when absent.
int ensure_range_array(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d->rngval != nullptr) return 0;
  d->rngval = load_alloc<double>(alloc_of(env, lp), d->rowcap > 0 ? d->rowcap : 1, true);
  return d->rngval != nullptr ? 0 : 1001;
}

// Position of row i in column j, or -1.
int64_t find_entry(const LpData *d, int32_t i, int32_t j, DetClock *clock) {
  int64_t s = d->matbeg[j];
  int64_t e = s + d->matcnt[j];
  for (int64_t k = s; k < e; ++k)
    if (d->matind[k] == i) {
      detclock_charge(clock, uint64_t(k - s + 1));
      return k;
    }
  detclock_charge(clock, uint64_t(e - s + 1));
  return -1;
}

// Removes entry k of column j, moving the rest of the column down.
void remove_entry(LpData *d, int32_t j, int64_t k) {
  int64_t e = d->matbeg[j] + d->matcnt[j];
  std::memmove(d->matind + k, d->matind + k + 1, size_t(e - k - 1) * sizeof(int32_t));
  std::memmove(d->matval + k, d->matval + k + 1, size_t(e - k - 1) * sizeof(double));
  d->matcnt[j] -= 1;
  if (d->matend != nullptr) d->matend[j] = e - 1;
}

void note_removed_entry(ZLVLP *lp, int32_t j) {
  SimplexWork *w = lp->simplex;
  if (w != nullptr && w->valid && w->icol != nullptr && w->icol[j] != kMarkFixed)
    w->counter[kWorkNonfixedNz] -= 1;
}

bool ge_group(char s) { return s == 'G' || s == 'R'; }

// Common entry of the list changes: problem, count and arrays.
int list_entry(ZLVLP *lp, int64_t cnt, const void *a, const void *b) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (cnt < 0) return 1003;
  if (cnt == 0) return -1;  // nothing to do
  if (a == nullptr || b == nullptr) return 1004;
  return 0;
}

}  // namespace

// ---- Names ---------------------------------------------------------------------

int uchange_chgprobname(ZLVENV *env, ZLVLP *lp, const char *name) {
  if (!ouris_is_problem(lp)) return 1009;
  if (name == nullptr) name = "";
  LpData *d = lp->lpdata;
  size_t len = std::strlen(name) + 1;
  char *copy = static_cast<char *>(zlvsys_malloc(alloc_of(env, lp), len));
  if (copy == nullptr) return 1001;
  std::memcpy(copy, name, len);
  zlvsys_free(alloc_of(env, lp), &d->name);
  d->name = copy;
  return 0;
}

int uchange_copyobjname(ZLVENV *env, ZLVLP *lp, const char *name) {
  if (!ouris_is_problem(lp)) return 1009;
  // The objective's name is the name of objective 0 of the objective set;
  // no name (or an empty one) removes it.
  ObjectiveSet *set = nullptr;
  int s = uchange_link->zlvmultiobj_ensure(env, lp, &set);
  if (s != 0) return s;
  const int32_t idx[1] = {0};
  const char *names[1] = {name};
  s = uchange_link->zlvmultiobj_set_names(env, set, 1, idx, names);
  if (s == 0) freezer_invalidate(env, lp, 25);
  return s;
}

namespace {

int chg_names(ZLVENV *env, ZLVLP *lp, char kind, int32_t cnt, const int32_t *ind,
              const char *const *names) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (cnt < 0) return 1003;
  if (cnt == 0) return 0;
  if (ind == nullptr || names == nullptr) return 1004;
  const bool rows = kind == 'r';
  const int32_t limit = rows ? all_rows(lp) : all_cols(lp);
  s = check_list(env, kind, limit, cnt, ind);
  if (s != 0) return s;

  freezer_invalidate(env, lp, 25);
  s = rows ? load_rownames_set(env, lp) : load_colnames_set(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  NameSet *set = rows ? d->rownames : d->colnames;
  const int32_t own = rows ? d->rows : d->cols;
  Allocator *a = alloc_of(env, lp);
  int32_t nown = 0;
  for (int32_t k = 0; k < cnt; ++k)
    if (ind[k] < own) ++nown;
  auto pending = [&](int32_t n, const int32_t *pi, const char *const *pn) {
    return rows ? cache_chgrownames(env, lp, cache_of(lp), n, pi, pn)
                : cache_chgcolnames(env, lp, cache_of(lp), n, pi, pn);
  };
  if (nown == cnt) return nameset_chgnames(a, set, cnt, ind, names);
  if (nown == 0) return pending(cnt, ind, names);

  // A mix: split into pending and own pairs, keeping their order.
  int32_t *oi = load_alloc<int32_t>(a, nown);
  int32_t *pi = load_alloc<int32_t>(a, cnt - nown);
  const char **on = load_alloc<const char *>(a, nown);
  const char **pn = load_alloc<const char *>(a, cnt - nown);
  if (oi == nullptr || pi == nullptr || on == nullptr || pn == nullptr) {
    s = 1001;
  } else {
    int32_t ko = 0, kp = 0;
    for (int32_t k = 0; k < cnt; ++k) {
      if (ind[k] < own) {
        oi[ko] = ind[k];
        on[ko++] = names[k];
      } else {
        pi[kp] = ind[k];
        pn[kp++] = names[k];
      }
    }
    s = pending(kp, pi, pn);
    if (s == 0) s = nameset_chgnames(a, set, ko, oi, on);
  }
  zlvsys_free(a, &oi);
  zlvsys_free(a, &pi);
  zlvsys_free(a, &on);
  zlvsys_free(a, &pn);
  return s;
}

}  // namespace

int uchange_chgrowname(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *const *names) {
  return chg_names(env, lp, 'r', cnt, indices, names);
}

int uchange_chgcolname(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *const *names) {
  return chg_names(env, lp, 'c', cnt, indices, names);
}

int uchange_chgname(ZLVENV *env, ZLVLP *lp, int key, int32_t index, const char *name) {
  int s = check_problem(lp);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 25);
  // Any key but a row's or a column's names nothing: a success that
  // changes nothing.
  if (key != 'r' && key != 'c') return 0;
  const bool rows = key == 'r';
  const int32_t limit = rows ? all_rows(lp) : all_cols(lp);
  if (index < 0 || index >= limit) return print_index(env, rows ? 1203 : 1201, index);
  const char *names[1] = {name};
  return chg_names(env, lp, char(key), 1, &index, names);
}

int uchange_delnames(ZLVENV *env, ZLVLP *lp) {
  if (!ouris_is_env(env)) return 1002;
  int s = check_problem(lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 25);
  Allocator *a = alloc_of(env, lp);
  if (d->rownames != nullptr) nameset_free(a, &d->rownames);
  if (d->colnames != nullptr) nameset_free(a, &d->colnames);
  load_link_objset_free_names(env, d->objset);
  s = load_link_qc_delnames(env, lp);
  if (s != 0) return s;
  s = load_link_sos_delnames(env, lp);
  if (s != 0) return s;
  load_link_gc_delnames(env, lp);
  load_link_start_delnames(env, lp);
  return 0;
}

// ---- Objective ------------------------------------------------------------------

namespace {

int change_rhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const double *values);
int change_objective(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                     const double *values);
int change_bounds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const char *lu,
                  const double *bd);

}  // namespace


int uchange_chgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                   const double *values) {
  int s = list_entry(lp, cnt, indices, values);
  if (s != 0) return s < 0 ? 0 : s;
  s = check_list(env, 'c', all_cols(lp), cnt, indices);
  if (s == 0 && datacheck(env)) s = zlvcheck_finite(env, cnt, values);
  if (s != 0) return s;
  note_pool_change(env, lp, 2);
  s = load_link_presolve_objective(env, lp, cnt, indices, values);
  if (s != 0) return s;
  return load_link_presolve_change_finish(env, lp, change_objective(env, lp, cnt, indices, values));
}

namespace {

int change_objective(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                     const double *values) {
  int s = 0;
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  const bool scaled = ouris_is_scaled(lp) != 0;
  Invalidator inv{env, lp, 17};
  for (int32_t k = 0; k < cnt; ++k) {
    int32_t j = indices[k];
    if (j >= d->cols) {
      inv.pending();
      s = cache_chgobj(cache_of(lp), j, values[k]);
      if (s != 0) return s;
      continue;
    }
    inv.own();
    double v = scaled ? values[k] / col_factor(d, j) : values[k];
    if (b != nullptr && b->dj != nullptr) b->dj[j] += d->objsen * (v - d->obj[j]);
    d->obj[j] = v;
  }
  detmt_charge(env, uint64_t(cnt) * 4);
  return 0;
}

}  // namespace

int uchange_prechgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const double *values) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (cnt < 0) return 1003;
  if (cnt == 0) return 0;
  if (indices == nullptr || values == nullptr) return 1004;
  s = check_list(env, 'c', all_cols(lp), cnt, indices);
  if (s == 0 && datacheck(env)) s = zlvcheck_finite(env, cnt, values);
  if (s != 0) return s;
  note_pool_change(env, lp, 3);
  if (lp->presolve != nullptr) return load_link_presolve_prechgobj(env, lp, cnt, indices, values);
  warn(env, "Warning: Changing the objective of the presolved model fails.\n");
  return uchange_chgobj(env, lp, cnt, indices, values);
}

int uchange_setobjoffset(ZLVENV *env, ZLVLP *lp, double offset) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  lp->lpdata->objoffset = offset;
  return 0;
}

int uchange_chgobjoffset(ZLVENV *env, ZLVLP *lp, double offset) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (datacheck(env)) {
    s = zlvcheck_finite(env, 1, &offset);
    if (s != 0) return s;
  }
  LpData *d = lp->lpdata;
  if (!(d->objoffset == offset)) {
    d->objoffset = offset;
    freezer_invalidate(env, lp, 14);
  }
  return 0;
}

int uchange_chgobjsen(ZLVENV *env, ZLVLP *lp, int sense) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (datacheck(env) && sense != 1 && sense != -1) return 1003;
  int32_t v = uchange_objsen_value(sense);
  LpData *d = lp->lpdata;
  if (d->objsen == v) return 0;
  note_pool_change(env, lp, 1);
  // A kept presolved problem under primal reductions only takes the same
  // sense; otherwise the invalidation drops it.
  s = load_link_presolve_objsen(env, lp, sense, v);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 13);
  d->objsen = v;
  return load_link_presolve_change_finish(env, lp, 0);
}

namespace {

int replace_objective(ZLVENV *env, ZLVLP *lp) {
  int s = check_problem(lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  const int32_t n = all_cols(lp);
  std::vector<int32_t> all(static_cast<size_t>(n > 0 ? n : 1));
  std::vector<double> zero(static_cast<size_t>(n > 0 ? n : 1), 0.0);
  for (int32_t j = 0; j < n; ++j) all[size_t(j)] = j;
  // Empty quadratic columns for a problem with quadratic constraints.
  const int32_t nc = lp->qcdata != nullptr ? d->cols : 0;
  std::vector<int64_t> qbeg(static_cast<size_t>(nc > 0 ? nc : 1), 0);
  std::vector<int32_t> qcnt(static_cast<size_t>(nc > 0 ? nc : 1), 0);
  load_link_objset_free_secondary(env, lp);
  BasisRecord *b = lp->basis;
  note_pool_change(env, lp, 2);
  // A kept presolved problem whose columns all survived takes the cleared
  // objective too; otherwise it is dropped with the warning.
  s = load_link_presolve_objective(env, lp, n, all.data(), zero.data());
  if (s != 0) return s;
  const double old_offset = d->objoffset;
  Invalidator inv{env, lp, 17};
  for (int32_t j = 0; j < n; ++j) {
    if (j >= d->cols) {
      inv.pending();
      s = cache_chgobj(cache_of(lp), j, 0.0);
      if (s != 0) return s;
      continue;
    }
    inv.own();
    if (b != nullptr && b->dj != nullptr && b->pi != nullptr)
      b->dj[j] += d->objsen * (0.0 - d->obj[j]);
    d->obj[j] = 0.0;
  }
  // The quadratic objective goes too: a QP becomes an LP, a MIQP a MILP;
  // with quadratic constraints the type stays and Q becomes empty.
  if (lp->qcdata != nullptr) {
    s = uchange_link->qpload_copyquad(env, lp, qbeg.data(), qcnt.data(), nullptr, nullptr);
    if (s != 0) return s;
  } else if (ouris_has_qpdata(lp)) {
    const bool mip = lp->probtype == ZLV_PROB_MIQP || lp->probtype == ZLV_PROB_FIXEDMIQP;
    s = uchange_link->mipuchg_chgprobtype(env, lp, mip ? ZLV_PROB_MILP : ZLV_PROB_LP, nullptr);
    if (s != 0) return s;
  }
  d->objoffset = 0.0;
  // The presolved problem's constant carried the old offset.
  load_link_presolve_offset_cleared(lp, old_offset);
  detmt_charge(env, uint64_t(n) * 2);
  return load_link_presolve_change_finish(env, lp, 0);
}

}  // namespace

// The scratch arrays come from the heap, all before any change: running out
// of it answers 1001 with the objective as it was.
int uchange_replace_objective(ZLVENV *env, ZLVLP *lp) {
  try {
    return replace_objective(env, lp);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

void uchange_copybounds(ZLVLP *lp, int32_t n, const double *lb, const double *ub,
                        DetClock *clock) {
  LpData *d = lp->lpdata;
  const bool scaled = ouris_is_scaled(lp) != 0;
  for (int32_t j = 0; j < n; ++j) {
    if (lb != nullptr) {
      double v = lb[j];
      d->lb[j] = scaled && v > -kInf ? v * col_factor(d, j) : v;
    }
    if (ub != nullptr) {
      double v = ub[j];
      d->ub[j] = scaled && v < kInf ? v * col_factor(d, j) : v;
    }
  }
  detclock_charge(clock != nullptr ? clock : detmt_dummy_clock(), uint64_t(n) * 2);
}

// ---- Right-hand sides, senses and ranges ------------------------------------------

int uchange_chgrhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                   const double *values) {
  int s = list_entry(lp, cnt, indices, values);
  if (s != 0) return s < 0 ? 0 : s;
  load_link_index_list_reset(env, lp);
  s = check_list(env, 'r', all_rows(lp), cnt, indices);
  if (s == 0 && datacheck(env)) s = zlvcheck_finite(env, cnt, values);
  if (s != 0) return s;
  note_pool_change(env, lp, 1);
  s = load_link_presolve_rhs(env, lp, cnt, indices, values);
  if (s != 0) return s;
  return load_link_presolve_change_finish(env, lp, change_rhs(env, lp, cnt, indices, values));
}

namespace {

int change_rhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const double *values) {
  int s = 0;
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const bool start = has_primal_start(b);
  Invalidator inv{env, lp, 9};
  for (int32_t k = 0; k < cnt; ++k) {
    int32_t i = indices[k];
    if (i >= d->rows) {
      inv.pending();
      s = cache_chgrhs(cache_of(lp), i, values[k]);
      if (s != 0) return s;
      continue;
    }
    inv.own();
    double v = scaled ? values[k] / row_factor(d, i) : values[k];
    if (start) {
      double delta = v - d->rhs[i];
      b->rowval[i] += ge_group(d->sense[i]) ? -delta : delta;
    }
    d->rhs[i] = v;
  }
  detmt_charge(env, uint64_t(cnt) * 4);
  return 0;
}

}  // namespace

int uchange_chgsense(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                     const char *senses) {
  int s = list_entry(lp, cnt, indices, senses);
  if (s != 0) return s < 0 ? 0 : s;
  load_link_index_list_reset(env, lp);
  s = check_list(env, 'r', all_rows(lp), cnt, indices);
  // The senses whatever the data check: an undefined one would reach the
  // optimisers.
  if (s == 0) s = zlvcheck_senses(env, cnt, senses);
  if (s != 0) return s;
  note_pool_change(env, lp, 1);

  LpData *d = lp->lpdata;
  // First pass, before anything changes: the range array and the count of
  // own rows that become or stop being ranged.
  int32_t becoming = 0, stopping = 0;
  bool any_own = false;
  for (int32_t k = 0; k < cnt; ++k) {
    if (senses[k] == 'R') {
      s = ensure_range_array(env, lp);
      if (s != 0) return s;
    }
    int32_t i = indices[k];
    if (i >= d->rows) continue;
    any_own = true;
    if (senses[k] == 'R' && d->sense[i] != 'R') ++becoming;
    if (senses[k] != 'R' && d->sense[i] == 'R') ++stopping;
  }
  if (any_own) {
    freezer_invalidate(env, lp, 35);
    // Room for the range columns the rows will need, the pending ones
    // included.
    const int64_t need64 = int64_t(becoming) + d->reserve_cols - stopping;
    const int32_t need = need64 > INT32_MAX ? INT32_MAX : int32_t(need64);
    if (need > 0) {
      s = uchange_link->oddutil_reserve_for_add(env, lp, need, 0, 0, need, 0, 0, 0);
      if (s != 0) return s;
    }
  }

  BasisRecord *b = lp->basis;
  for (int32_t k = 0; k < cnt; ++k) {
    int32_t i = indices[k];
    char ns = senses[k];
    if (i >= d->rows) {
      s = cache_chgsense(cache_of(lp), i, ns);
      if (s != 0) return s;
      continue;
    }
    char os = d->sense[i];
    if (b != nullptr) {
      if (b->rstat != nullptr && b->rstat[i] != 1 && os != 'R') b->rstat[i] = 0;
      if (ge_group(os) != ge_group(ns)) {
        if (b->rowval != nullptr) b->rowval[i] = -b->rowval[i];
        if (b->pi != nullptr) b->pi[i] = -b->pi[i];
      }
    }
    d->sense[i] = ns;
  }
  if (any_own) {
    if (becoming + stopping > 0) load_drop_internal_columns(lp, becoming + stopping);
    load_invalidate_slack_list(lp);
  }
  detmt_charge(env, uint64_t(cnt) * 4);
  return 0;
}

int uchange_chgrngval(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const double *values) {
  int s = list_entry(lp, cnt, indices, values);
  if (s != 0) return s < 0 ? 0 : s;
  load_link_index_list_reset(env, lp);
  s = check_list(env, 'r', all_rows(lp), cnt, indices);
  if (s == 0 && datacheck(env)) s = zlvcheck_finite(env, cnt, values);
  if (s != 0) return s;
  note_pool_change(env, lp, 1);
  // Without a range array the ranged rows have no range columns yet (their
  // range was 0): creating the array must also schedule those columns, or
  // the new ranges would never reach the optimisers.
  const bool fresh = lp->lpdata->rngval == nullptr;
  s = ensure_range_array(env, lp);
  if (s != 0) return s;

  LpData *d = lp->lpdata;
  if (fresh) {
    int32_t ranged = 0;
    for (int32_t i = 0; i < d->rows; ++i) ranged += d->sense[i] == 'R' ? 1 : 0;
    if (ranged > 0) {
      freezer_invalidate(env, lp, 35);
      s = uchange_link->oddutil_reserve_for_add(env, lp, ranged, 0, 0, ranged, 0, 0, 0);
      if (s != 0) return s;
      load_drop_internal_columns(lp, ranged);
      load_invalidate_slack_list(lp);
    }
  }
  Invalidator inv{env, lp, 60};
  for (int32_t k = 0; k < cnt; ++k) {
    int32_t i = indices[k];
    if (i >= d->rows) {
      inv.pending();
      s = cache_chgrngval(cache_of(lp), i, values[k]);
      if (s != 0) return s;
      continue;
    }
    inv.own();
    d->rngval[i] = values[k];
  }
  if (inv.any) {
    SolutionRecord *sol = lp->solution;
    if (ouris_has_simplex_solution(lp) || ouris_has_factor(lp)) {
      s = load_build_range_columns(env, lp);
      if (s != 0) return s;
      if (sol != nullptr && sol->icol != nullptr) {
        for (int32_t j = d->cols; j < d->wcols; ++j) {
          int32_t &st = sol->icol[j];
          if (st == 1) continue;
          bool lo_inf = d->lb[j] <= -kInf, up_inf = d->ub[j] >= kInf;
          if (lo_inf && up_inf)
            st = 3;
          else if (st == 0 && lo_inf)
            st = 2;
          else if (st == 2 && up_inf)
            st = 0;
        }
      }
    } else {
      load_drop_internal_columns(lp, 0);
    }
  }
  detmt_charge(env, uint64_t(cnt) * 4);
  return 0;
}

// ---- Coefficients ------------------------------------------------------------------

int uchange_chgcoef(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t j, double value) {
  int s = check_problem(lp);
  if (s != 0) return s;
  note_pool_change(env, lp, 1);
  LpData *d = lp->lpdata;
  if (i < -1 || i >= all_rows(lp) || j < -2 || j >= all_cols(lp)) return 1200;
  if (i == -1) {
    if (j >= 0) return uchange_chgobj(env, lp, 1, &j, &value);
    if (j == -1) return uchange_chgobjoffset(env, lp, value);
    return 1211;
  }
  if (j == -1) return uchange_chgrhs(env, lp, 1, &i, &value);
  if (j == -2) return uchange_chgrngval(env, lp, 1, &i, &value);
  load_link_index_list_reset(env, lp);
  if (i >= d->rows || j >= d->cols) return cache_newnzs(env, lp, 1, &i, &j, &value);

  double v = value;
  if (ouris_is_scaled(lp)) v = value / (row_factor(d, i) * col_factor(d, j));
  if (v == 0.0) v = 0.0;  // -0.0 becomes +0.0
  DetClock *clock = detmt_env_clock(env);
  int64_t k = find_entry(d, i, j, clock);
  if (k < 0) {
    if (v != 0.0 || cache_has_entries(lp)) return cache_newnzs(env, lp, 1, &i, &j, &value);
    return 0;
  }

  // The invalidation code depends on the column's status before the change.
  const bool keep_factor = (ouris_has_simplex_solution(lp) || ouris_has_factor(lp)) &&
                           lp->solution != nullptr && lp->solution->icol != nullptr &&
                           lp->solution->icol[j] != 1;
  double old = d->matval[k];
  if (v != 0.0) {
    d->matval[k] = v;
  } else {
    remove_entry(d, j, k);
    note_removed_entry(lp, j);
  }
  double delta = v - old;
  BasisRecord *b = lp->basis;
  if (has_primal_start(b)) b->rowval[i] += (ge_group(d->sense[i]) ? 1.0 : -1.0) * delta * b->x[j];
  if (has_dual_start(b)) b->dj[j] -= d->objsen * delta * b->pi[i];

  freezer_invalidate(env, lp, keep_factor ? 7 : 36);
  release_if_empty(env, lp);
  return 0;
}

int uchange_chgcoeflist(ZLVENV *env, ZLVLP *lp, int64_t cnt, const int32_t *rowind,
                        const int32_t *colind, const double *values) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (cnt < 0) return 1003;
  if (cnt == 0) return 0;
  if (rowind == nullptr || colind == nullptr || values == nullptr) return 1004;
  load_link_index_list_reset(env, lp);
  if (datacheck(env)) {
    s = zlvcheck_finite(env, cnt, values);
    if (s != 0) return s;
  }
  note_pool_change(env, lp, 1);
  if (cnt == 1) return uchange_chgcoef(env, lp, rowind[0], colind[0], values[0]);
  if (cnt == 2) {
    if (rowind[0] == rowind[1] && colind[0] == colind[1]) return 1222;
    s = uchange_chgcoef(env, lp, rowind[0], colind[0], values[0]);
    if (s == 0) s = uchange_chgcoef(env, lp, rowind[1], colind[1], values[1]);
    return s;
  }

  LpData *d = lp->lpdata;
  const int32_t nrows = all_rows(lp), ncols = all_cols(lp);
  for (int64_t k = 0; k < cnt; ++k) {
    if (rowind[k] < 0 || rowind[k] >= nrows) return print_index(env, 1203, rowind[k]);
    if (colind[k] < 0 || colind[k] >= ncols) return print_index(env, 1201, colind[k]);
  }

  // Scratch: changes bucketed by column (own and pending columns alike, so
  // that duplicates are found with the row marker in one pass), a row
  // marker and the entry position of every change.
  Allocator *a = alloc_of(env, lp);
  const int32_t nb = ncols;
  int64_t *start = load_alloc<int64_t>(a, int64_t(nb) + 1, true);
  int64_t *order = load_alloc<int64_t>(a, cnt);
  int64_t *pos = load_alloc<int64_t>(a, cnt);
  int64_t *mark = load_alloc<int64_t>(a, nrows > 0 ? nrows : 1);
  int32_t *nrow = load_alloc<int32_t>(a, cnt);
  int32_t *ncol = load_alloc<int32_t>(a, cnt);
  double *nval = load_alloc<double>(a, cnt);
  s = 0;
  if (start == nullptr || order == nullptr || pos == nullptr || mark == nullptr ||
      nrow == nullptr || ncol == nullptr || nval == nullptr)
    s = 1001;

  auto bucket = [&](int64_t k) { return colind[k]; };
  bool meets = false;
  if (s == 0) {
    for (int64_t k = 0; k < cnt; ++k) start[bucket(k) + 1] += 1;
    for (int32_t c = 0; c < nb; ++c) start[c + 1] += start[c];
    // Stable placement.
    int64_t *next = load_alloc<int64_t>(a, nb);
    if (next == nullptr) {
      s = 1001;
    } else {
      std::memcpy(next, start, size_t(nb) * sizeof(int64_t));
      for (int64_t k = 0; k < cnt; ++k) order[next[bucket(k)]++] = k;
      zlvsys_free(a, &next);
    }
  }
  if (s == 0) {
    // Duplicates within each column and the existing entries met.
    for (int32_t r = 0; r < nrows; ++r) mark[r] = -1;
    DetClock *clock = detmt_env_clock(env);
    for (int32_t c = 0; c < nb && s == 0; ++c) {
      for (int64_t t = start[c]; t < start[c + 1]; ++t) {
        int64_t k = order[t];
        int32_t r = rowind[k];
        if (mark[r] == c) {
          s = 1222;
          break;
        }
        mark[r] = c;
        pos[k] = r < d->rows && c < d->cols ? find_entry(d, r, c, clock) : -1;
        if (pos[k] >= 0) meets = true;
      }
      for (int64_t t = start[c]; t < start[c + 1]; ++t) mark[rowind[order[t]]] = -1;
    }
  }

  if (s == 0 && !meets) {
    s = cache_newnzs(env, lp, cnt, rowind, colind, values);
  } else if (s == 0) {
    freezer_invalidate(env, lp, 36);
    const bool scaled = ouris_is_scaled(lp) != 0;
    const bool keep_zero = cache_has_entries(lp);
    int64_t nnew = 0;
    for (int32_t c = 0; c < nb; ++c) {
      bool removed = false;
      for (int64_t t = start[c]; t < start[c + 1]; ++t) {
        int64_t k = order[t];
        if (pos[k] >= 0) {
          double v = values[k];
          if (scaled) v = v / (row_factor(d, rowind[k]) * col_factor(d, c));
          if (v == 0.0) {
            d->matind[pos[k]] = -1;  // removed below
            removed = true;
          } else {
            d->matval[pos[k]] = v;
          }
        } else if (values[k] != 0.0 || keep_zero) {
          nrow[nnew] = rowind[k];
          ncol[nnew] = colind[k];
          nval[nnew++] = values[k];
        }
      }
      if (removed) {
        int64_t b0 = d->matbeg[c], e0 = b0 + d->matcnt[c], w = b0;
        for (int64_t q = b0; q < e0; ++q) {
          if (d->matind[q] < 0) {
            note_removed_entry(lp, c);
            continue;
          }
          d->matind[w] = d->matind[q];
          d->matval[w++] = d->matval[q];
        }
        d->matcnt[c] = int32_t(w - b0);
        if (d->matend != nullptr) d->matend[c] = w;
      }
    }
    if (nnew > 0) s = cache_newnzs(env, lp, nnew, nrow, ncol, nval);
    release_if_empty(env, lp);
  }
  zlvsys_free(a, &start);
  zlvsys_free(a, &order);
  zlvsys_free(a, &pos);
  zlvsys_free(a, &mark);
  zlvsys_free(a, &nrow);
  zlvsys_free(a, &ncol);
  zlvsys_free(a, &nval);
  detmt_charge(env, uint64_t(cnt) * 6);
  return s;
}

// ---- Bounds --------------------------------------------------------------------------

namespace {

double env_epopt(ZLVENV *env) {
  double v = 1e-6;
  if (env != nullptr) zlvparams_get_dbl(env, ZLV_PARAM_EPOPT, &v);
  return v;
}

// Removes column j from the primal superbasic list; true when it was there.
// The list operations keep its position map; a list whose arrays were made
// elsewhere has no map and is searched.
bool drop_superbasic(IndexValueList *l, int32_t j) {
  if (l->index == nullptr) return false;
  int32_t pos = uchange_link->superbas_list_find(l, j);
  if (pos < 0 && !(l->map != nullptr && l->owner == l->index))
    for (int32_t k = 0; k < l->count && pos < 0; ++k)
      if (l->index[k] == j) pos = k;
  if (pos < 0) return false;
  uchange_link->superbas_list_remove_at(l, pos);
  return true;
}

// Moves a nonbasic status off a bound that no longer exists.
void settle_status(int32_t &st, bool lo_inf, bool up_inf) {
  if (lo_inf && up_inf)
    st = 3;
  else if (st == 0 && lo_inf)
    st = 2;
  else if (st == 2 && up_inf)
    st = 0;
  else if (st == 3)
    st = !lo_inf ? 0 : 2;
}

}  // namespace

int uchange_chgbds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const char *lu,
                   const double *bd) {
  int s = check_problem(lp);
  if (s != 0) return s;
  if (cnt < 0) return 1003;
  if (cnt == 0) return 0;
  if (indices == nullptr || lu == nullptr || bd == nullptr) return 1004;
  // A column may be listed more than once (its lower and its upper bound),
  // so only the range is checked.
  s = env != nullptr ? zlvcheck_indices(env, 'c', all_cols(lp), cnt, indices)
                     : check_list(env, 'c', all_cols(lp), cnt, indices);
  // An undefined bound type would be skipped without a word, whatever the
  // data check says: it is refused before anything changes.
  if (s == 0) s = zlvcheck_bound_types(env, cnt, lu);
  if (s == 0 && datacheck(env)) s = zlvcheck_no_nan(env, cnt, bd);
  if (s != 0) return s;
  note_pool_change(env, lp, 1);
  s = load_link_presolve_bounds(env, lp, cnt, indices, lu, bd);
  if (s != 0) {
    // The problem is unchanged, but the presolved problem may not be in
    // step with it any more: it is dropped.
    load_link_presolve_free(env, lp);
    return s;
  }
  return load_link_presolve_change_finish(env, lp, change_bounds(env, lp, cnt, indices, lu, bd));
}

namespace {

int change_bounds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices, const char *lu,
                  const double *bd) {
  int s = 0;
  LpData *d = lp->lpdata;
  BasisRecord *b = lp->basis;
  SolutionRecord *sol = lp->solution;
  SimplexWork *w = ouris_has_simplex_work(lp) ? lp->simplex : nullptr;
  if (w != nullptr && w->icol == nullptr) w = nullptr;
  const bool scaled = ouris_is_scaled(lp) != 0;
  const bool has_factor = ouris_has_factor(lp) != 0 && sol != nullptr && sol->icol != nullptr;
  const bool has_basis = ouris_has_basis(lp) != 0;
  const bool simplex_sol = ouris_has_simplex_solution(lp) != 0;
  const double epopt = env_epopt(env);
  bool unscale = false;
  Invalidator inv{env, lp, 4};

  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = indices[k];
    const char c = lu[k];
    const double v = bd[k];
    if (j >= d->cols) {
      inv.pending();
      s = cache_chgbds(cache_of(lp), j, c, v);
      if (s != 0) return s;
      continue;
    }
    inv.own();
    double &lo = d->lb[j];
    double &up = d->ub[j];
    const bool was_fixed = std::fabs(up - lo) < kTiny;

    if (w != nullptr) {
      if (w->icol[j] == kMarkFixed) {
        w->counter[kWorkNonfixedNz] += d->matcnt[j];
        w->counter[kWorkFixedCols] -= 1;
      } else if (lo <= -kInf && up >= kInf) {
        w->counter[kWorkFreeCols] -= 1;
      }
      w->icol[j] = 0;
    }

    const double f = scaled ? col_factor(d, j) : 1.0;
    if (c == 'L' || c == 'B') {
      if (v >= kInf)
        warn(env, "Warning:  Infinity lower bound ignored.\n");
      else if (v <= -kInf)
        lo = -kInf;
      else if (std::fabs(v) < kTiny)
        lo = 0.0;
      else
        lo = v * f;
    }
    if (c == 'U' || c == 'B') {
      if (v <= -kInf)
        warn(env, "Warning:  -Infinity upper bound ignored.\n");
      else if (v >= kInf)
        up = kInf;
      else if (std::fabs(v) < kTiny)
        up = 0.0;
      else
        up = v * f;
    }
    if (scaled && up - lo < kTiny && (up - lo) / f >= kTiny) unscale = true;

    const bool lo_inf = lo <= -kInf, up_inf = up >= kInf;
    if (w != nullptr) {
      if (lo_inf && up_inf) {
        w->counter[kWorkFreeCols] += 1;
      } else if (up - lo < -kTiny) {
        load_invalidate_simplex_work(lp);
        w = nullptr;
      } else if (up - lo < kTiny) {
        w->icol[j] = kMarkFixed;
        w->counter[kWorkFixedCols] += 1;
        w->counter[kWorkNonfixedNz] -= d->matcnt[j];
      }
    }

    const bool reopened = simplex_sol && was_fixed && std::fabs(up - lo) >= kTiny;
    if (has_factor && sol->icol[j] != 1) {
      int32_t &st = sol->icol[j];
      if (reopened && sol->dcol != nullptr && std::fabs(sol->dcol[j]) <= epopt) {
        st = c == 'L' ? 2 : 0;
      } else if (st == 3 && !(lo_inf && up_inf)) {
        drop_superbasic(&sol->plist, j);
      }
      settle_status(st, lo_inf, up_inf);
    }
    if (has_basis && b->cstat[j] != 1) {
      int32_t &st = b->cstat[j];
      if (reopened && b->dj != nullptr && std::fabs(b->dj[j]) < epopt) st = c == 'L' ? 2 : 0;
      settle_status(st, lo_inf, up_inf);
    }
  }
  detmt_charge(env, uint64_t(cnt) * 12);
  if (unscale) {
    load_prepare_for_change(env, lp);
    load_free_simplex_arrays(env, lp);
    load_invalidate_simplex_work(lp);
  }
  return 0;
}

}  // namespace

int uchange_tightenbds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                       const char *lu, const double *bd) {
  if (!ouris_is_problem(lp)) return 1009;
  auto refuse = [&](int status) {
    load_link_rowwise_invalidate(env, lp, 1);
    return status;
  };
  if (!ouris_is_single_problem(lp)) return refuse(1023);
  int s = cache_sync_lp(env, lp);
  if (s != 0) return refuse(s);
  if (cnt < 0) return refuse(1003);
  if (cnt == 0) return refuse(0);
  if (indices == nullptr || lu == nullptr || bd == nullptr) return refuse(1004);
  // The row-wise copy holds the matrix, not the bounds: it stays when every
  // changed column is basic and was not fixed, so no nonbasic mark of the
  // copy changes.
  const LpData *d = lp->lpdata;
  const SolutionRecord *sol = lp->solution;
  bool keep = sol != nullptr && sol->icol != nullptr && load_link_rowwise_built(lp) != 0;
  for (int32_t k = 0; keep && k < cnt; ++k) {
    const int32_t j = indices[k];
    keep = j >= 0 && j < d->cols && sol->icol[j] == 1 && d->ub[j] - d->lb[j] >= kTiny;
  }
  if (!keep) {
    load_link_rowwise_invalidate(env, lp, 1);
    return uchange_chgbds(env, lp, cnt, indices, lu, bd);
  }
  RowwiseMatrix *copy = lp->rowwise;
  const bool was_scaled = ouris_is_scaled(lp) != 0;
  lp->rowwise = nullptr;
  s = uchange_chgbds(env, lp, cnt, indices, lu, bd);
  lp->rowwise = copy;
  // A change that removed the scaling changed the matrix under the copy.
  if (was_scaled && ouris_is_scaled(lp) == 0) load_link_rowwise_invalidate(env, lp, 1);
  return s;
}
