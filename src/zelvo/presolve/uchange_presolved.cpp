// Changes of a problem carried into the presolved problem its presolve
// state keeps in step: added rows and columns, objective, sense and offset,
// right-hand sides and bounds. A change the reductions do not allow drops
// the presolve state with a warning. The update mode of the state is 2
// while the problem itself changes, so that the invalidation keeps the
// state, and goes back to 1 when the change is done.
#include "zelvo/presolve/uchange_presolved.h"

#include <algorithm>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

ChangeCache *cache_of(ZLVLP *lp) { return lp->lpdata->cache; }

// Columns including the pending columns of the change cache.
int32_t all_cols(ZLVLP *lp) {
  const ChangeCache *c = cache_of(lp);
  return lp->lpdata->cols + (c != nullptr && !c->stale ? c->ncols : 0);
}

void warn(ZLVENV *env, const char *text) {
  if (env != nullptr) message_printf(env, env->chnl_warning, "%s", text);
}

int warn_presolved(ZLVENV *env, const char *what) {
  message_printf(env, env_warning_channel(env), "Warning: Adding %s to the presolved model fails.\n",
                 what);
  return 0;
}

// Room for n work entries, one at least, so that no array is null. Every
// array is taken before either problem changes, so running out of memory
// answers 1001 with both problems as they were.
size_t room(int64_t n) { return size_t(std::max<int64_t>(n, 1)); }

}  // namespace

// Columns added to a problem that keeps its presolved problem under dual
// reductions only: the same columns go to the presolved problem and the
// column map grows. Columns that cannot be carried drop the presolve
// state. On failure the update mode is 0 and the problem is untouched.
int uchange_presolved_cols(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int64_t nzcnt, const double *obj,
                           const int64_t *cmatbeg, const int32_t *cmatind, const double *cmatval,
                           const double *lb, const double *ub, const char *const *colname) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->updatable == 0) return 0;
  ZLVLP *q = ps->presolved;
  const LpData *d = lp->lpdata;
  // The state's column space must end with the problem's own columns.
  const bool ok = q != nullptr && ps->reduce == 2 && d->wcols <= d->cols &&
                  q->lpdata->rows == d->rows && ps->ncols == d->cols;
  if (!ok) {
    ps->updatable = 0;
    warn_presolved(env, "columns");
    load_link_presolve_free(env, lp);
    return 0;
  }
  const int32_t N = d->cols, M = q->lpdata->cols;
  int s = uchange_addcols(env, q, ccnt, nzcnt, obj, cmatbeg, cmatind, cmatval, lb, ub, colname);
  if (s == 0 && int64_t(N) + ccnt > 2147483647) s = 1012;
  Allocator *a = env->allocator;
  if (s == 0 && N + ccnt > ps->col_capacity) {
    const int64_t cap = int64_t(N) + ccnt + 100;
    s = preutil_grow_i32(env, &ps->col_code, N, ps->col_capacity, cap);
    if (s == 0 && ps->strengthened != nullptr)
      s = preutil_grow_byte(env, reinterpret_cast<char **>(&ps->strengthened), N, ps->col_capacity, cap);
    if (s == 0) ps->col_capacity = int32_t(cap);
  }
  if (s != 0) {
    ps->updatable = 0;
    return s;
  }
  for (int32_t k = 0; k < ccnt; ++k) {
    ps->col_code[N + k] = M + k;
    if (ps->strengthened != nullptr) ps->strengthened[N + k] = 0;
  }
  ps->ncols = ps->orig_ncols = ps->orig_ncols_full = N + ccnt;
  // The derived maps and lists are built again on their next use.
  zlvsys_free(a, &ps->crush_map);
  zlvsys_free(a, &ps->uncrush_col_map);
  zlvsys_free(a, &ps->fixed_values);
  zlvsys_free(a, &ps->form_records);
  zlvsys_free(a, &ps->uncrush_forms);
  ps->form_record_count = -1;
  ps->uncrush_form_count = -1;
  ps->updatable = 2;
  return 0;
}

// Rows added to a problem that keeps its presolved problem under primal
// reductions: each row is crushed into the presolved columns (the removed
// columns' part moves into the right-hand side) and added there too, and
// the state's row map grows. Rows that cannot be carried drop the presolve
// state. On failure the update mode is 0 and the problem is untouched.
static int presolved_rows_work(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                               const double *rhs, const char *sense, const int64_t *rmatbeg,
                               const int32_t *rmatind, const double *rmatval,
                               const char *const *rowname) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->updatable == 0) return 0;
  ZLVLP *q = ps->presolved;
  bool ok = ps->reduce <= 1 && q != nullptr && ccnt == 0;
  for (int32_t i = 0; i < rcnt && ok; ++i) ok = sense == nullptr || sense[i] != 'R';
  const int32_t *crush = nullptr;
  if (ok && preadv_crush_map(env, lp, &crush) != 0) ok = false;
  for (int64_t k = 0; k < nzcnt && ok; ++k) {
    const int32_t j = rmatind[k];
    ok = j >= 0 && j < ps->ncols && crush[j] >= -2;
  }
  ps->updatable = ok ? 1 : 0;
  if (!ok) {
    warn_presolved(env, "rows");
    load_link_presolve_free(env, lp);
    return 0;
  }
  ps->updatable = 2;
  const int32_t n = lp->lpdata->cols;
  // The crushed rows one after the other in ind and val (grown as rows
  // come), each crushed into pind and pval first.
  GcBuf<int64_t> beg(env);
  GcBuf<int32_t> ind(env), pind(env);
  GcBuf<double> val(env), prhs(env), pval(env);
  int64_t used = 0;
  const bool ready = beg.reserve(room(rcnt)) && prhs.reserve(room(rcnt)) && pind.reserve(room(n)) &&
                     pval.reserve(room(n)) && ind.reserve(room(nzcnt + 1)) && val.reserve(room(nzcnt + 1));
  int s = ready ? 0 : 1001;
  for (int32_t i = 0; i < rcnt && s == 0; ++i) {
    const int64_t b = nzcnt > 0 ? rmatbeg[i] : 0;
    const int64_t e = nzcnt > 0 ? (i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt) : 0;
    beg[i] = used;
    prhs[i] = rhs != nullptr ? rhs[i] : 0.0;
    if (e <= b) continue;
    int32_t plen = 0;
    double off = 0;
    s = preadv_crushform(env, lp, int32_t(e - b), rmatind + b, rmatval + b, &plen, &off,
                         pind.p, pval.p, 1);
    if (s != 0) break;
    prhs[i] -= off;
    const int64_t need = used + plen + 1;  // one spare entry after the last row
    if (size_t(need) > ind.cap &&
        !(ind.reserve(std::max(size_t(need), 2 * ind.cap)) && val.reserve(ind.cap))) {
      s = 1001;
      break;
    }
    std::copy(pind.p, pind.p + plen, ind.p + used);
    std::copy(pval.p, pval.p + plen, val.p + used);
    used += plen;
  }
  const int32_t q_rows = q->lpdata->rows, rows0 = ps->nrows;
  if (s == 0) {
    ind[used] = 0;
    val[used] = 0.0;
    s = uchange_addrows(env, q, 0, rcnt, used, prhs.p, sense, beg.p, ind.p, val.p, nullptr,
                        rowname);
  }
  if (s == 0 && int64_t(rows0) + rcnt > 2147483647) s = 1012;
  if (s == 0 && rows0 + rcnt > ps->row_capacity) {
    const int64_t cap = int64_t(rows0) + rcnt + 100;
    s = preutil_grow_i32(env, &ps->row_code, rows0, ps->row_capacity, cap);
    if (s == 0) ps->row_capacity = int32_t(cap);
  }
  if (s == 0) {
    for (int32_t k = 0; k < rcnt; ++k) ps->row_code[rows0 + k] = q_rows + k;
    ps->nrows = rows0 + rcnt;
  }
  if (s != 0) ps->updatable = 0;
  return s;
}

static int presolved_preaddrows_work(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt,
                                     const double *rhs, const char *sense, const int64_t *rmatbeg,
                                     const int32_t *rmatind, const double *rmatval,
                                     const char *const *rowname) {
  int s = 0;
  PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->updatable != 0)
    for (int32_t i = 0; i < rcnt; ++i)
      if (sense != nullptr && sense[i] == 'R') ps->updatable = 0;
  if (ps == nullptr || ps->updatable == 0) {
    warn_presolved(env, "rows");
    load_link_presolve_free(env, lp);
    return uchange_addrows(env, lp, 0, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval,
                           nullptr, rowname);
  }
  // Each row rewritten over the columns presolve keeps (the rest moves into
  // its right-hand side), then added alone, which carries it into the
  // presolved problem.
  const int32_t n = lp->lpdata->cols;
  GcBuf<int32_t> pind(env);
  GcBuf<double> pval(env);
  if (!pind.reserve(room(n)) || !pval.reserve(room(n))) return 1001;
  for (int32_t i = 0; i < rcnt && s == 0; ++i) {
    const int64_t b = nzcnt > 0 ? rmatbeg[i] : 0;
    const int64_t e = nzcnt > 0 ? (i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt) : 0;
    double r = rhs != nullptr ? rhs[i] : 0.0;
    int32_t plen = 0;
    if (e > b) {
      double off = 0;
      s = preadv_crushform_keep_indices(env, lp, int32_t(e - b), rmatind + b, rmatval + b, &plen,
                                        &off, pind.p, pval.p);
      if (s != 0) break;
      r -= off;
    } else {
      plen = 0;
    }
    const int64_t zero = 0;
    const char *const *name = rowname != nullptr ? rowname + i : nullptr;
    s = uchange_addrows(env, lp, 0, 1, plen, &r, sense != nullptr ? sense + i : nullptr, &zero,
                        pind.p, pval.p, nullptr, name);
  }
  return s;
}

// After a change carried into a kept presolved problem: the mode goes back
// to 1, and a failed change drops the presolve state.
int uchange_presolved_finish(ZLVENV *env, ZLVLP *lp, int s) {
  PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->updatable != 0) {
    ps->updatable = 1;
    if (s != 0) load_link_presolve_free(env, lp);
  }
  return s;
}

// Objective coefficients: under primal reductions only, changes on columns
// the presolved problem keeps are carried into it.
int uchange_presolved_objective(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                const double *values) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->updatable == 0) return 0;
  bool ok = ps->reduce < 2 && ps->presolved != nullptr;
  for (int32_t k = 0; k < cnt && ok; ++k)
    ok = indices[k] < lp->lpdata->cols && indices[k] < ps->ncols && ps->col_code[indices[k]] >= 0;
  ps->updatable = ok ? 2 : 0;
  if (ok) {
    const int s = uchange_objective_to_presolved(env, lp, cnt, indices, values);
    if (s != 0) {
      ps->updatable = 0;
      if (s != 1121) return s;
    }
  }
  if (ps->updatable == 0) {
    warn(env, "Warning: Changing obj. of the presolved model fails.\n");
    load_link_presolve_free(env, lp);
  }
  return 0;
}

// Right-hand sides: a problem presolved with dual reductions only keeps its
// rows, so the same change applies to the presolved problem.
int uchange_presolved_rhs(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                          const double *values) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->updatable == 0) return 0;
  ZLVLP *q = ps->presolved;
  if (ps->reduce != 2 || q == nullptr || q->lpdata->rows != lp->lpdata->rows) {
    ps->updatable = 0;
    warn(env, "Warning: Changing rhs of the presolved model fails.\n");
    load_link_presolve_free(env, lp);
    return 0;
  }
  ps->updatable = 2;
  const int s = uchange_chgrhs(env, q, cnt, indices, values);
  if (s != 0) ps->updatable = 0;
  return s;
}

// Bounds: with primal reductions only a change that tightens the problem's
// bounds, with dual reductions only one that relaxes them, is carried to
// the presolved column, where only the sides it still tightens (relaxes)
// are kept.
static int presolved_bounds_work(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                 const char *lu, const double *bd) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->updatable == 0) return 0;
  if (all_cols(lp) != lp->lpdata->cols) {
    const int s = cache_sync_lp(env, lp);
    if (s != 0) return s;
  }
  ZLVLP *q = ps->presolved;
  const LpData *d = lp->lpdata;
  const int32_t reduce = ps->reduce;
  bool ok = q != nullptr && (reduce == 1 || reduce == 2);
  // Under dual reductions a presolved column may stand for a merge of
  // columns (its crush code is then negative although it has an index):
  // a bound of one of them is not a bound of the presolved column.
  const int32_t *crush = nullptr;
  if (ok && reduce == 2 && (preadv_presolve_maps(env, lp, &crush, nullptr) != 0 || crush == nullptr))
    ok = false;
  for (int32_t k = 0; k < cnt && ok; ++k) {
    const int32_t j = indices[k];
    ok = j < d->cols && j < ps->ncols && (reduce == 1 ? ps->col_code[j] : crush[j]) >= 0;
    if (!ok) break;
    const double f = ouris_is_scaled(lp) && d->act_colscale != nullptr ? d->act_colscale[j] : 1.0;
    const double l = d->lb[j] > -kInf ? d->lb[j] / f : -kInf, u = d->ub[j] < kInf ? d->ub[j] / f : kInf;
    const double v = bd[k];
    const char c = lu[k];
    if (reduce == 1) {
      ok = c == 'L' ? v >= l : c == 'U' ? v <= u : c == 'B' ? l <= v && v <= u : false;
    } else {
      ok = c == 'L' ? v <= l : c == 'U' ? v >= u : c == 'B' ? u <= v && v <= l : false;
    }
  }
  if (!ok) {
    ps->updatable = 0;
    warn(env, "Warning: Changing bounds of the presolved model fails.\n");
    load_link_presolve_free(env, lp);
    return 0;
  }
  ps->updatable = 2;
  GcBuf<int32_t> pidx(env);
  GcBuf<char> plu(env);
  GcBuf<double> pbd(env);
  int32_t carried = 0;
  int s = pidx.reserve(room(cnt)) && plu.reserve(room(cnt)) && pbd.reserve(room(cnt)) ? 0 : 1001;
  for (int32_t k = 0; k < cnt && s == 0; ++k) {
    const int32_t p = ps->col_code[indices[k]];
    double ql = 0, qu = 0;
    s = query_getlb(env, q, &ql, p, p);
    if (s == 0) s = query_getub(env, q, &qu, p, p);
    if (s != 0) break;
    const double v = bd[k];
    const char c = lu[k];
    const bool lower = (c == 'L' || c == 'B') && (reduce == 1 ? v > ql : v < ql);
    const bool upper = (c == 'U' || c == 'B') && (reduce == 1 ? v < qu : v > qu);
    if (!lower && !upper) continue;
    pidx[carried] = p;
    plu[carried] = lower && upper ? 'B' : lower ? 'L' : 'U';
    pbd[carried++] = v;
  }
  if (s == 0 && carried > 0) s = uchange_chgbds(env, q, carried, pidx.p, plu.p, pbd.p);
  if (s != 0) ps->updatable = 0;
  return s;
}

static int presolved_prechgobj_work(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                    const double *values) {
  int s = 0;
  PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->updatable != 0)
    for (int32_t k = 0; k < cnt; ++k)
      if (indices[k] >= lp->lpdata->cols) ps->updatable = 0;
  if (ps != nullptr && ps->updatable != 0) {
    // The changes as a form over the original columns, carried onto the
    // columns presolve keeps, plus a constant.
    const int32_t n = lp->lpdata->cols;
    GcBuf<int32_t> pind(env);
    GcBuf<double> pval(env), delta(env);
    if (!pind.reserve(room(n)) || !pval.reserve(room(n)) || !delta.reserve(room(cnt))) return 1001;
    for (int32_t k = 0; k < cnt && s == 0; ++k) {
      double c = 0;
      s = query_getobj(env, lp, &c, indices[k], indices[k]);
      delta[k] = values[k] - c;
    }
    int32_t plen = 0;
    double offset = 0;
    if (s == 0)
      s = preadv_crushform_keep_indices(env, lp, cnt, indices, delta.p, &plen, &offset, pind.p,
                                        pval.p);
    if (s == 0) {
      for (int32_t k = 0; k < plen && s == 0; ++k) {
        double c = 0;
        s = query_getobj(env, lp, &c, pind[k], pind[k]);
        pval[k] += c;
      }
      if (s == 0 && plen > 0) s = uchange_chgobj(env, lp, plen, pind.p, pval.p);
      if (s == 0 && offset != 0.0) {
        lp->lpdata->objoffset += offset;
        if (lp->presolve != nullptr) {
          lp->presolve->obj_offset += offset;
          if (lp->presolve->presolved != nullptr) lp->presolve->presolved->lpdata->objoffset += offset;
        }
      }
      return s;
    }
    if (s < 0) return s;
  }
  warn(env, "Warning: Changing the objective of the presolved model fails.\n");
  if (lp->presolve != nullptr) {
    lp->presolve->updatable = 0;
    load_link_presolve_free(env, lp);
  }
  return uchange_chgobj(env, lp, cnt, indices, values);
}

static int objective_to_presolved_work(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                       const double *values) {
  if (!ouris_is_problem(lp)) return 1009;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return 1103;
  ZLVLP *q = ps->presolved;
  // Each changed column moves its presolved column's coefficient by the
  // change.
  GcBuf<int32_t> pidx(env);
  GcBuf<double> pval(env);
  if (!pidx.reserve(room(cnt)) || !pval.reserve(room(cnt))) return 1001;
  int s = 0;
  for (int32_t k = 0; k < cnt && s == 0; ++k) {
    const int32_t j = indices[k];
    if (j < 0 || j >= lp->lpdata->cols || j >= ps->ncols || ps->col_code[j] < 0) return 1121;
    const int32_t p = ps->col_code[j];
    double old = 0, pc = 0;
    s = query_getobj(env, lp, &old, j, j);
    if (s == 0) s = query_getobj(env, q, &pc, p, p);
    pidx[k] = p;
    pval[k] = pc + (values[k] - old);
  }
  if (s == 0) s = uchange_chgobj(env, q, cnt, pidx.p, pval.p);
  return s;
}

int uchange_presolved_objsen(ZLVENV *env, ZLVLP *lp, int sense, int32_t value) {
  PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->updatable != 0) {
    if (ps->reduce < 2 && ps->presolved != nullptr) {
      ps->updatable = 2;
      const int s = uchange_chgobjsen(env, ps->presolved, sense);
      if (s != 0) {
        ps->updatable = 0;
        return s;
      }
      ps->obj_sense = value < 0 ? -1.0 : 1.0;
    } else {
      ps->updatable = 0;
    }
  }
  return 0;
}

void uchange_presolved_offset_cleared(ZLVLP *lp, double old_offset) {
  PresolveState *ps = lp->presolve;
  if (ps != nullptr && ps->updatable != 0 && ps->presolved != nullptr) {
    // The presolved problem's constant carried the old offset.
    ps->presolved->lpdata->objoffset -= old_offset;
    ps->obj_offset -= old_offset;
  }
}

int uchange_presolved_rows(ZLVENV *env, ZLVLP *lp, int32_t ccnt, int32_t rcnt, int64_t nzcnt,
                           const double *rhs, const char *sense, const int64_t *rmatbeg,
                           const int32_t *rmatind, const double *rmatval,
                           const char *const *rowname) {
  return presolved_rows_work(env, lp, ccnt, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval, rowname);
}

int uchange_presolved_preaddrows(ZLVENV *env, ZLVLP *lp, int32_t rcnt, int64_t nzcnt,
                                 const double *rhs, const char *sense, const int64_t *rmatbeg,
                                 const int32_t *rmatind, const double *rmatval,
                                 const char *const *rowname) {
  return presolved_preaddrows_work(env, lp, rcnt, nzcnt, rhs, sense, rmatbeg, rmatind, rmatval, rowname);
}

int uchange_presolved_bounds(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                             const char *lu, const double *bd) {
  return presolved_bounds_work(env, lp, cnt, indices, lu, bd);
}

int uchange_presolved_prechgobj(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                const double *values) {
  return presolved_prechgobj_work(env, lp, cnt, indices, values);
}

int uchange_objective_to_presolved(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                                   const double *values) {
  return objective_to_presolved_work(env, lp, cnt, indices, values);
}
