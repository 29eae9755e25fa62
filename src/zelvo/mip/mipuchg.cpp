#include "zelvo/simplex/strongbr_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/mip/mipuchg.h"

#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnorms.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

bool quadratic_objective(const ZLVLP *lp) {
  return lp->probtype == ZLV_PROB_QP || lp->probtype == ZLV_PROB_MIQP ||
         lp->probtype == ZLV_PROB_FIXEDMIQP;
}

// Drops the mixed-integer parts of a problem with column types: presolve
// state, fixed form, presolved link, MIP data block, the lower bounds of
// semi-continuous and semi-integer columns, the sets and the types.
void drop_mip_parts(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  if (d->ctype == nullptr) return;
  preutil_free_presolve(env, lp);
  load_free_fixed_form(env, lp);
  load_free_presolve_link(env, lp);
  mip_freemipdata(env, lp);
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->ctype[j] == 'S' || d->ctype[j] == 'N') d->lb[j] = 0.0;
  mipload_freesos(env, lp);
}

// The quadratic objective and quadratic constraints are released by their
// owners' hooks.
void drop_quadratic_parts(ZLVENV *env, ZLVLP *lp) {
  load_link_qpdata_free(env, lp);
  load_link_qcdata_free(env, lp);
}

}  // namespace

namespace {

// The fixing of the integer part of x; the members of both sets (either
// may be null) count. The indicator columns of a MIP indicator set are
// fixed too, and the bounds their fixings imply go in first.
int fix_integer_part(ZLVENV *env, ZLVLP *lp, const double *x, char *ctypes, const SosData *sos,
                     const SosData *sos2, double tolerance, const ZLVLP *indicators,
                     const IndicatorSet *indset) {
  if (!ouris_is_problem(lp)) return 1009;
  if (x == nullptr || ctypes == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  Allocator *a = env->allocator;
  int32_t *idx = load_alloc<int32_t>(a, n);
  double *val = load_alloc<double>(a, n);
  char *lu = load_alloc<char>(a, n);
  char *fixed = load_alloc<char>(a, n, true);
  int s = idx != nullptr && val != nullptr && lu != nullptr && fixed != nullptr ? 0 : 1001;
  int32_t cnt = 0;
  auto fix = [&](int32_t j) {
    if (fixed[j]) return;
    fixed[j] = 1;
    idx[cnt] = j;
    val[cnt] = x[j];
    lu[cnt] = 'B';
    ++cnt;
  };
  for (int32_t j = 0; s == 0 && j < n; ++j) {
    const char t = ctypes[j];
    if (t == 'C') continue;
    if (t == 'S') {
      ctypes[j] = 'C';
      if (std::fabs(x[j]) < d->lb[j] * (1 - tolerance)) fix(j);
      continue;
    }
    if (t == 'N') ctypes[j] = 'I';
    fix(j);
  }
  for (const SosData *set : {sos, sos2})
    if (s == 0 && set != nullptr)
      for (int64_t i = 0; i < set->begins[set->count]; ++i) {
        const int32_t j = set->members[i];
        if (j >= 0 && j < n && std::fabs(x[j]) < tolerance) fix(j);
      }
  const int32_t nind = indicators != nullptr ? constraints_ind_count(indicators) : 0;
  for (int32_t i = 0; s == 0 && i < nind; ++i) {
    const int32_t j = constraints_ind_column(indicators, i);
    if (j >= 0 && j < n) fix(j);
  }
  const int32_t nset = indset != nullptr ? indset->count : 0;
  for (int32_t i = 0; s == 0 && i < nset; ++i) {
    const int32_t j = indset->indcol[i];
    if (j >= 0 && j < n) fix(j);
  }
  if (s == 0 && nset > 0 && cnt > 0) {
    // Each column is implied at most once per side.
    const int32_t cap = 2 * n;
    MipivarBoundList implied{0, cap, load_alloc<int32_t>(a, cap), load_alloc<char>(a, cap),
                             load_alloc<double>(a, cap)};
    int32_t *marks = load_alloc<int32_t>(a, n, true);
    if (implied.cols == nullptr || implied.kinds == nullptr || implied.vals == nullptr || marks == nullptr) s = 1001;
    if (s == 0)
      strongbr_link->mipivar_implybinfix(indset, cnt, idx, lu, val, d->lb, d->ub, nullptr, marks, &implied);
    if (s == 0 && implied.count > 0)
      s = uchange_chgbds(env, lp, implied.count, implied.cols, implied.kinds, implied.vals);
    zlvsys_free(a, &implied.cols);
    zlvsys_free(a, &implied.kinds);
    zlvsys_free(a, &implied.vals);
    zlvsys_free(a, &marks);
  }
  if (s == 0 && cnt > 0) s = uchange_chgbds(env, lp, cnt, idx, lu, val);
  zlvsys_free(a, &idx);
  zlvsys_free(a, &val);
  zlvsys_free(a, &lu);
  zlvsys_free(a, &fixed);
  return s;
}

}  // namespace

int mipuchg_fixintegers(ZLVENV *env, ZLVLP *lp, const double *x, char *ctypes,
                        const SosData *sos, double tolerance, const ZLVLP *indicators) {
  if (!ouris_is_problem(lp)) return 1009;
  return fix_integer_part(env, lp, x, ctypes, sos, nullptr, tolerance, indicators, lp->lpdata->indset);
}

namespace {

int makefixed_at(ZLVENV *env, ZLVLP *lp, const double *x, double tolerance, MipIncumbentStore *store,
                 bool at_incumbent);

}  // namespace

int mipuchg_makefixed(ZLVENV *env, ZLVLP *lp, const double *x) {
  if (!ouris_is_problem(lp)) return 1009;
  // The search state stays out of reach of the invalidations that building
  // the companion causes, and comes back on every path.
  MipSearchState *held = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (held != nullptr) lp->mipdata->search = nullptr;
  auto restore = [&](int status) {
    if (held != nullptr && lp->mipdata != nullptr && lp->mipdata->search == nullptr) lp->mipdata->search = held;
    return status;
  };
  MipIncumbentStore *store = held != nullptr ? held->incumbent : nullptr;
  if (x != nullptr) {
    double tolerance = 1e-5;
    zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &tolerance);
    return restore(makefixed_at(env, lp, x, tolerance, store, false));
  }
  // Without values: the incumbent's, with the tolerance stored with it.
  if (!mipincum_has_solution(store)) {
    load_free_fixed_form(env, lp);
    return restore(1217);
  }
  const int32_t n = mipincum_get_count(store);
  double *values = load_alloc<double>(env->allocator, n > 0 ? n : 1);
  if (values == nullptr) {
    load_free_fixed_form(env, lp);
    return restore(1001);
  }
  int s = mipincum_read_x(env, store, values);
  if (s == 0 && n != lp->lpdata->cols) s = 3023;  // values of another column space
  if (s == 0) s = makefixed_at(env, lp, values, mipincum_get_int_tolerance(store), store, true);
  else load_free_fixed_form(env, lp);
  zlvsys_free(env->allocator, &values);
  return restore(s);
}

namespace {

// The start of a companion of the problem's own shape: x with the
// incumbent's column and row statuses when it holds both (slacks derived
// from x), and at the incumbent its warm-start norms.
int install_start(ZLVENV *env, ZLVLP *fixed, const double *x, MipIncumbentStore *store, bool at_incumbent) {
  Allocator *a = env->allocator;
  int32_t *cstat = nullptr, *rstat = nullptr;
  int32_t nc = 0, nr = 0;
  int s = 0;
  if (store != nullptr && mipincum_has_solution(store)) {
    s = mipincum_read_solution(env, store, nullptr, nullptr, &nc, nullptr, &nr, nullptr);
    if (s == 1207 || s == 0) {
      nc = -std::min(nc, 0);
      nr = -std::min(nr, 0);
      s = 0;
    } else {
      nc = nr = 0;
      s = 0;  // the incumbent keeps no statuses
    }
    if (nc == fixed->lpdata->cols && nr == fixed->lpdata->rows && nc > 0) {
      cstat = load_alloc<int32_t>(a, nc);
      rstat = load_alloc<int32_t>(a, nr > 0 ? nr : 1);
      if (cstat == nullptr || rstat == nullptr) s = 1001;
      int32_t gc = nc, gr = nr;
      if (s == 0 && mipincum_read_solution(env, store, nullptr, nullptr, &gc, cstat, &gr, rstat) != 0) {
        zlvsys_free(a, &cstat);
        zlvsys_free(a, &rstat);
      }
    }
  }
  // Without the incumbent's statuses the basis carried over from the
  // problem keeps its statuses under the new values.
  if (s == 0 && cstat == nullptr && ouris_has_basis(fixed)) {
    const int32_t n = fixed->lpdata->cols, m = fixed->lpdata->rows;
    cstat = load_alloc<int32_t>(a, n > 0 ? n : 1);
    rstat = load_alloc<int32_t>(a, m > 0 ? m : 1);
    if (cstat == nullptr || rstat == nullptr) s = 1001;
    if (s == 0) {
      std::memcpy(cstat, fixed->basis->cstat, size_t(n) * sizeof(int32_t));
      std::memcpy(rstat, fixed->basis->rstat, size_t(m) * sizeof(int32_t));
    }
  }
  if (s == 0) s = oddutil_install_start(env, fixed, cstat, cstat != nullptr ? rstat : nullptr, x, nullptr, nullptr,
                                        nullptr, 0);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  if (s != 0 || !at_incumbent || store == nullptr) return s;
  // The incumbent's warm start: dual norms with their heads, primal norms.
  mipincum_lock_read(env, store);
  const MipNormsRecord *w = store->record != nullptr ? store->record->solution.warm_start : nullptr;
  const int32_t m = fixed->lpdata->rows, n = fixed->lpdata->cols;
  if (w != nullptr && w->ndual > 0 && w->ndual <= m) {
    double *d = load_alloc<double>(a, w->ndual);
    if (d == nullptr) s = 1001;
    for (int32_t k = 0; s == 0 && k < w->ndual; ++k) d[k] = w->dual_norms[k];
    if (s == 0) s = oddutil_copydnorms(env, fixed, d, w->dual_heads, w->ndual);
    zlvsys_free(a, &d);
  }
  if (s == 0 && w != nullptr && w->nprimal > 0 && w->nprimal <= n && w->nrows == m) {
    double *c = load_alloc<double>(a, w->nprimal);
    double *r = load_alloc<double>(a, m > 0 ? m : 1);
    if (c == nullptr || r == nullptr) s = 1001;
    for (int32_t k = 0; s == 0 && k < w->nprimal; ++k) c[k] = w->primal_cols[k];
    for (int32_t k = 0; s == 0 && k < m; ++k) r[k] = w->primal_rows[k];
    if (s == 0) s = oddutil_copypnorms(env, fixed, c, r, w->nprimal);
    zlvsys_free(a, &c);
    zlvsys_free(a, &r);
  }
  mipincum_unlock(store);
  return s;
}

// Whether the fixed form needs the linearisation of the problem's general
// constraints, semi-continuous or semi-integer columns.
bool needs_linearisation(ZLVENV *env, const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d->gconstr != nullptr && preind_link->mipbblin_gc_total(env, lp) > 0) return true;
  for (int32_t j = 0; d->ctype != nullptr && j < d->cols; ++j)
    if (d->ctype[j] == 'S' || d->ctype[j] == 'N') return true;
  return false;
}

// Prepares the companion for general constraints (a type array, a MIP
// data block, derived data invalidated) and installs copies of gc.
int setup_companion(ZLVENV *env, ZLVLP *fixed, const GconstrBlock *gc) {
  int s = fixed->lpdata->ctype == nullptr ? mipload_newctype(env, fixed) : 0;
  if (s == 0 && fixed->mipdata == nullptr) s = mip_resetmipdata(env, fixed);
  if (s != 0) return s;
  freezer_invalidate(env, fixed, 12);
  return gc != nullptr ? mipbblin_link->mipbblin_gc_copy(env, fixed, nullptr, gc) : 0;
}

int makefixed_at(ZLVENV *env, ZLVLP *lp, const double *x, double tolerance, MipIncumbentStore *store,
                 bool at_incumbent) {
  int s = ouris_is_scaled(lp) ? load_unscale(env, lp) : 0;
  if (s != 0) return s;
  load_free_fixed_form(env, lp);
  LpData *d = lp->lpdata;
  ZLVLP *fixed = load_createprob(env, &s, d->name != nullptr ? d->name : "");
  if (fixed == nullptr) return s != 0 ? s : 1001;
  lp->fixed_form = fixed;
  s = mipload_copy_lpdata(env, lp, fixed, false);
  int64_t need = 0;
  if (s == 0 && query_getobjname(env, lp, nullptr, 0, &need) == 1207 && need < -1) {
    char *name = load_alloc<char>(env->allocator, -need);
    int64_t surplus = 0;
    s = name == nullptr ? 1001 : query_getobjname(env, lp, name, -need, &surplus);
    if (s == 0) s = uchange_copyobjname(env, fixed, name);
    zlvsys_free(env->allocator, &name);
  }
  // The quadratic objective and the quadratic constraints go with the LP
  // data: the fixed form of an MIQP is a QP, of an MIQCP a QCP.
  const bool quadratic = lp->qpdata != nullptr, qconstrained = lp->qcdata != nullptr;
  if (s == 0 && quadratic) s = qpload_cloneq(env, fixed, lp);
  if (s == 0 && qconstrained) s = socpload_cloneqconstrs(env, fixed, lp, 0);
  LpData *fd = fixed->lpdata;
  char *types = nullptr;
  if (s == 0 && d->nonc_count > 0 && d->ctype != nullptr) {
    for (int32_t j = 0; j < fd->cols; ++j) {
      if (d->ctype[j] != 'B') continue;
      if (fd->lb[j] <= -1e20 || fd->ub[j] >= 1e20 || fd->ub[j] - fd->lb[j] > 1e-10) {
        fd->lb[j] = 0.0;
        fd->ub[j] = 1.0;
      }
    }
    mipload_roundintbounds(env, fd->lb, fd->ub, d->ctype, fd->cols);
  }
  // The stored basis carries over to the companion before its integer
  // columns are fixed.
  if (s == 0 && ouris_has_basis(lp)) s = oddutil_transfer_basis(env, lp, fixed);
  if (s == 0) s = uchange_setobjoffset(env, fixed, d->objoffset);
  // General constraints, semi-continuous and semi-integer columns: the
  // companion takes the general constraints and a copy of the types and
  // linearises them, indicator constraints kept; x grows by the values of
  // the columns the linearisation added, and the companion's types and
  // indicator constraints are the ones fixed below.
  const bool linearised = needs_linearisation(env, lp);
  double *xext = nullptr;
  const double *xuse = x;
  if (s == 0 && linearised) {
    s = setup_companion(env, fixed, d->gconstr);
    if (s == 0 && d->ctype != nullptr) s = miprtbds_copyctype(env, fixed, d->ctype);
    if (s == 0) {
      preutil_free_attachments(env, fixed);
      const int64_t options[2] = {0, 0};
      s = mipbblin_link->mipbblin_linearize(env, fixed, nullptr, MIPBBLIN_KEEP_INDICATORS, options);
    }
    if (s == 0) s = cache_sync_lp(env, fixed);
    if (s == 0) {
      const int32_t n = fixed->lpdata->cols;
      xext = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(double)));
      if (xext == nullptr) s = 1001;
      else std::memcpy(xext, x, size_t(d->cols) * sizeof(double));
      if (s == 0) s = mipbblin_link->mipbblin_reform_extend(env, fixed, xext);
      xuse = xext;
    }
  }
  fd = fixed->lpdata;
  if (s == 0 && fd->cols == d->cols && fd->rows == d->rows)
    s = install_start(env, fixed, xuse, store, at_incumbent);
  if (s == 0 && linearised) {
    s = fix_integer_part(env, fixed, xuse, fd->ctype, d->sos, fd->sos, tolerance, fixed, nullptr);
  } else if (s == 0 && d->ctype != nullptr) {
    types = load_alloc<char>(env->allocator, d->cols);
    if (types == nullptr) s = 1001;
    else std::memcpy(types, d->ctype, size_t(d->cols));
    if (s == 0) s = fix_integer_part(env, fixed, xuse, types, d->sos, nullptr, tolerance, lp, nullptr);
  }
  zlvsys_free(env->allocator, &types);
  // The indicator constraints that are active at x join the fixed form as
  // rows.
  if (s == 0) s = constraints_ind_fix_rows(env, linearised ? fixed : lp, fixed, xuse);
  // The lazy rows nearly tight at x join it as rows too.
  if (s == 0) s = miplazy_fixed_rows(env, lp, fixed, x);
  zlvsys_free(env->allocator, &xext);
  if (s == 0) {
    // The companion leaves its mixed-integer parts (types, sets, general
    // constraints, lazy constraints) behind as a continuous problem.
    miplazy_free_quiet(env, fixed);
    mipucut_free(env, fixed);
    fixed->own_callback = lp->own_callback;
    if (linearised) {
      mip_freemipdata(env, fixed);
      mipload_freesos(env, fixed);
    }
    fixed->probtype = qconstrained ? ZLV_PROB_QCP : quadratic ? ZLV_PROB_QP : ZLV_PROB_LP;
    lp->probtype = qconstrained ? ZLV_PROB_FIXEDMIQCP : quadratic ? ZLV_PROB_FIXEDMIQP : ZLV_PROB_FIXEDMILP;
    return 0;
  }
  load_free_fixed_form(env, lp);
  return s;
}

}  // namespace

int mipuchg_chgprobtype(ZLVENV *env, ZLVLP *lp, int32_t type, const double *x) {
  if (!ouris_is_problem(lp)) return 1009;
  const int32_t current = lp->probtype;
  const bool fixed_type = type == ZLV_PROB_FIXEDMILP || type == ZLV_PROB_FIXEDMIQP ||
                          type == ZLV_PROB_FIXEDMIQCP;
  if (type == current && !fixed_type) return 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  const bool was_quadratic = quadratic_objective(lp);
  switch (type) {
    case ZLV_PROB_LP:
      drop_mip_parts(env, lp);
      drop_quadratic_parts(env, lp);
      freezer_invalidate(env, lp, 62);
      if (was_quadratic) freezer_invalidate(env, lp, 29);
      break;
    case ZLV_PROB_MILP:
      if (current == ZLV_PROB_MILP || current == ZLV_PROB_FIXEDMILP) {
        load_free_fixed_form(env, lp);
        break;
      }
      if (was_quadratic) freezer_invalidate(env, lp, 29);
      if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
      drop_quadratic_parts(env, lp);
      freezer_invalidate(env, lp, 62);
      break;
    case ZLV_PROB_FIXEDMILP:
      if (current != ZLV_PROB_MILP && current != ZLV_PROB_FIXEDMILP) return 1024;
      s = mipuchg_makefixed(env, lp, x);
      break;
    case ZLV_PROB_FIXEDMIQP:
      if (current != ZLV_PROB_MIQP && current != ZLV_PROB_FIXEDMIQP) return 1029;
      s = mipuchg_makefixed(env, lp, x);
      break;
    case ZLV_PROB_FIXEDMIQCP:
      // A problem that is not a MIQCP gets the public code of the mismatch
      // whose text is true of it: a code of our own internal range would
      // leave the library through ZLVchgprobtype.
      if (current != ZLV_PROB_MIQCP && current != ZLV_PROB_FIXEDMIQCP)
        return current == ZLV_PROB_MIQP || current == ZLV_PROB_FIXEDMIQP ? 1024 : 1029;
      s = mipuchg_makefixed(env, lp, x);
      break;
    case ZLV_PROB_QP:
      // The problem keeps its quadratic objective, or gets an empty one.
      drop_mip_parts(env, lp);
      load_link_qcdata_free(env, lp);
      freezer_invalidate(env, lp, 62);
      if (lp->qpdata == nullptr && (s = qp_newq(env, lp)) != 0) return s;
      break;
    case ZLV_PROB_MIQP:
      if (current == ZLV_PROB_MIQP || current == ZLV_PROB_FIXEDMIQP) {
        load_free_fixed_form(env, lp);
        break;
      }
      if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
      load_link_qcdata_free(env, lp);
      freezer_invalidate(env, lp, 62);
      if (lp->qpdata == nullptr && (s = qp_newq(env, lp)) != 0) return s;
      break;
    case ZLV_PROB_QCP:
      // The problem keeps its quadratic constraints, or gets an empty block.
      drop_mip_parts(env, lp);
      freezer_invalidate(env, lp, 62);
      if (lp->qcdata == nullptr) {
        if ((s = socpload_resetqconstrs(env, lp)) != 0) return s;
        freezer_invalidate(env, lp, 64);
      }
      break;
    case ZLV_PROB_MIQCP:
      if (current == ZLV_PROB_MIQCP || current == ZLV_PROB_FIXEDMIQCP) {
        load_free_fixed_form(env, lp);
        break;
      }
      if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
      freezer_invalidate(env, lp, 62);
      if (lp->qcdata == nullptr) {
        if ((s = socpload_resetqconstrs(env, lp)) != 0) return s;
        freezer_invalidate(env, lp, 64);
      }
      break;
    default:
      return 1022;
  }
  load_update_probtype(lp);
  // A problem with its fixed form reports the fixed type.
  if (lp->fixed_form != nullptr) {
    if (lp->probtype == ZLV_PROB_MILP) lp->probtype = ZLV_PROB_FIXEDMILP;
    else if (lp->probtype == ZLV_PROB_MIQP) lp->probtype = ZLV_PROB_FIXEDMIQP;
    else if (lp->probtype == ZLV_PROB_MIQCP) lp->probtype = ZLV_PROB_FIXEDMIQCP;
  }
  return s;
}

int mipuchg_chgprobtypesolnpool(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t soln) {
  if (!ouris_is_problem(lp)) return 1009;
  if (type != ZLV_PROB_FIXEDMILP && type != ZLV_PROB_FIXEDMIQP) return 1022;
  if (soln == -1) return mipuchg_chgprobtype(env, lp, type, nullptr);
  const int32_t n = lp->lpdata->cols;
  double *x = load_alloc<double>(env->allocator, n > 0 ? n : 1);
  if (x == nullptr) return 1001;
  int s = n > 0 ? solpool_get_x(env, lp, soln, x, 0, n - 1) : solpool_get_x(env, lp, soln, x, 0, -1);
  if (s == 0) s = mipuchg_chgprobtype(env, lp, type, x);
  zlvsys_free(env->allocator, &x);
  return s;
}
