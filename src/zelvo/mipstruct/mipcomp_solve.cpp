/*
 * Splits a MIP into independent blocks of columns and rows and works on the blocks other than the
 * largest: dual fixing first, then, for a block still open and small enough, a sub-MIP whose
 * optimum is fixed. mipcomp_solve_components labels and buckets the components, then builds the
 * row and indicator views that the dual test dual_fix_value and the redundancy test read. The
 * steps share the search state's glb and gub, changed in place, the row labels, where 0 drops a
 * row from the dual test, and a local copy of the incumbent. The main work runs inside lambdas, so
 * an early return still reaches the code that gives back scratch arrays, the child environment and
 * the changed parameter.
 */
#include "zelvo/presolve/precoeff_link.h"
#include "zelvo/mipstruct/mipcomp_solve.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "zelvo/env/callback.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipcomp.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// A column whose global bounds lie no further apart than this counts as fixed and is skipped by
// dual fixing and by the sub-MIP write-back.
constexpr double kFixedGap = 1e-10;
// Bounds of this size or more count as infinite when a row's activity is summed.
constexpr double kInf = 1e20;

// Process-wide totals, atomic because several searches may add to them at once.
std::atomic<int64_t> g_calls{0}, g_components{0}, g_submips{0}, g_dual_fixed{0};
std::atomic<uint64_t> g_budget{0}, g_used{0};

// The rows of the problem by row: the search state's structural entries
// when it holds them, else a transposed copy.
struct RowView {
  // The row end is stored apart from the next row's begin, so rows need not be packed. The
  // pointers are borrowed from the search state or from the caller's buffers, which must outlive
  // the view.
  const int64_t *beg = nullptr;
  const int64_t *end = nullptr;
  const int32_t *ind = nullptr;
  const double *val = nullptr;
};

int row_view(ZLVENV *env, const LpData *d, MipSearchState *st, RowView *v, GcBuf<int64_t> *ob, GcBuf<int64_t> *oe,
             GcBuf<int32_t> *oi, GcBuf<double> *ov) {
  const int32_t n = d->cols, m = d->rows;
  // The stored entries are used only when their dimensions match this problem and all four arrays
  // exist; otherwise the rows are rebuilt from the column-wise matrix.
  if (st->prop_rows == m && st->prop_cols == n && st->slots[MIPSLOT_PROP_ROWBEG].data != nullptr &&
      st->slots[MIPSLOT_PROP_ROWEND].data != nullptr && st->slots[MIPSLOT_PROP_ROWIND].data != nullptr &&
      st->slots[MIPSLOT_PROP_ROWVAL].data != nullptr) {
    v->beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
    v->end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
    v->ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
    v->val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
    return 0;
  }
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  if (!gcbuf_room(*ob, int64_t(m) + 1) || !gcbuf_room(*oe, m) || !gcbuf_room(*oi, nz) || !gcbuf_room(*ov, nz))
    return 1001;
  // oe serves three purposes in turn: entry count per row, then write cursor, then row end. With
  // rows of 2 and 1 entries the counts 2, 1 become the cursors 0, 2, and filling leaves the ends
  // 2, 3.
  std::fill(oe->data(), oe->data() + m, 0);
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) ++(*oe)[d->matind[p]];
  int64_t at = 0;
  for (int32_t i = 0; i < m; ++i) {
    (*ob)[i] = at;
    at += (*oe)[i];
    (*oe)[i] = (*ob)[i];
  }
  (*ob)[m] = at;
  // Going through the columns in ascending order leaves each row's column indices ascending as
  // well.
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      (*oi)[(*oe)[i]] = j;
      (*ov)[(*oe)[i]++] = d->matval[p];
    }
  detmt_charge(env, 2 * uint64_t(nz) + uint64_t(m));
  v->beg = ob->data();
  v->end = oe->data();
  v->ind = oi->data();
  v->val = ov->data();
  return 0;
}

// Indicator constraints of each column, as indicator and as bounded column.
struct IndLists {
  // The constraints of column j stand at positions beg[j] to beg[j + 1] - 1 of the matching list:
  // the y pair is keyed by the indicator column, the x pair by the bounded column.
  GcBuf<int32_t> ybeg, ylist, xbeg, xlist;
  explicit IndLists(ZLVENV *env) : ybeg(env), ylist(env), xbeg(env), xlist(env) {}
};

int build_ind_lists(ZLVENV *env, const IndicatorSet *is, int32_t n, IndLists *L) {
  GcBuf<int32_t> fill(env);
  if (!gcbuf_room(L->ybeg, int64_t(n) + 1) || !gcbuf_room(L->xbeg, int64_t(n) + 1) ||
      !gcbuf_room(L->ylist, is->count) || !gcbuf_room(L->xlist, is->count) || !gcbuf_room(fill, int64_t(n) + 1))
    return 1001;
  // A constraint with either column out of range is left out of both lists, so the readers can
  // index by column without a check of their own.
  auto ok = [&](int32_t k) {
    return is->indcol[k] >= 0 && is->indcol[k] < n && is->lincol[k] >= 0 && is->lincol[k] < n;
  };
  // Counting sort of the constraints by one of their columns.
  auto bucket = [&](const int32_t *col, GcBuf<int32_t> &beg, GcBuf<int32_t> &list) {
    // Counts are stored one place to the right so that the running sum turns them into starts. For
    // n = 3 and columns 2, 0, 2 the counts 0, 1, 0, 2 become the starts 0, 1, 1, 3, and the list
    // is 1, 0, 2.
    std::fill(beg.data(), beg.data() + n + 1, 0);
    for (int32_t k = 0; k < is->count; ++k)
      if (ok(k)) ++beg[col[k] + 1];
    for (int32_t j = 0; j < n; ++j) beg[j + 1] += beg[j];
    // The fill moves a copy of the starts, because beg itself must survive as the index.
    std::copy(beg.data(), beg.data() + n + 1, fill.data());
    for (int32_t k = 0; k < is->count; ++k)
      if (ok(k)) list[fill[col[k]]++] = k;
  };
  bucket(is->indcol, L->ybeg, L->ylist);
  bucket(is->lincol, L->xbeg, L->xlist);
  detmt_charge(env, 4 * uint64_t(is->count) + 2 * uint64_t(n));
  return 0;
}

// Forced, removed and settled constraints no longer restrict the columns.
bool ind_deleted(const IndicatorSet *is, int32_t k) {
  return (is->state[k] != 1 && is->state[k] != -1) || (is->settled != nullptr && is->settled[k] != 0);
}

// The admissible value of column j that dual arguments allow, or false.
// The admissible interval [*N, *O] of column j under the quadratic
// objective's entries of its column (q' = q times the sense): a convex
// diagonal term pulls the column towards 0, a product towards the bound
// that lowers it for the sign of the other column; false when a term
// leaves no direction (a concave diagonal term, a product with a column
// of both signs).
bool quad_fix_interval(const QMatrix *q, double sense, int32_t n, int32_t j, const double *glb, const double *gub,
                       double *N, double *O) {
  const double l = glb[j], u = gub[j];
  // A convex square is smallest at the point of [l, u] nearest 0. For [2, 5] the upper end O drops
  // to 2, for [-5, -2] the lower end N rises to -2, and for [-3, 4] both ends are drawn to 0.
  auto diagonal = [&](double v) {
    if (v < 0) return false;
    if (l >= 0) *O = std::min(*O, l);
    else if (u <= 0) *N = std::max(*N, u);
    else {
      *N = std::max(*N, 0.0);
      *O = std::min(*O, 0.0);
    }
    return true;
  };
  // With a purely diagonal matrix, or one without column starts, only diag is consulted. A column
  // beyond colcap has no entry there and keeps its interval.
  if (q->diagonal != 0 || q->beg == nullptr) {
    const double v = q->diag != nullptr && j < q->colcap ? q->diag[j] * sense : 0.0;
    return v == 0.0 || diagonal(v);
  }
  if (j >= q->colcap) return true;
  for (int64_t p = q->beg[j]; p < q->beg[j] + q->cnt[j]; ++p) {
    const int32_t k = q->rowind[p];
    const double v = q->val[p] * sense;
    if (k < 0 || k >= n || v == 0.0) continue;
    if (k == j) {
      if (!diagonal(v)) return false;
      continue;
    }
    const double kl = glb[k], ku = gub[k];
    // A partner column fixed at 0 passes none of the three tests, so its product, which is 0
    // anyway, does not restrict column j. With v = 2 and a partner in [0, 4] the product grows
    // with column j, so O drops to l.
    const bool pos = kl >= 0 && ku > 1e-10, neg = ku <= 0 && kl < -1e-10, both = kl < -1e-10 && ku > 1e-10;
    if (both) return false;
    if ((v > 0 && pos) || (v < 0 && neg)) *O = std::min(*O, l);
    else if ((v > 0 && neg) || (v < 0 && pos)) *N = std::max(*N, u);
  }
  return true;
}

// Narrows an interval [N, O] step by step through objective, quadratic terms, rows, SOS membership
// and indicator constraints, and gives up as soon as it is empty. Otherwise it picks the point
// nearest 0. Bounds are only read here; the caller stores the value. L must be filled when is is
// not null.
bool dual_fix_value(const LpData *d, const double *glb, const double *gub, const int32_t *labels, int32_t n,
                    int32_t j, const int32_t *sosflag, const IndicatorSet *is, const IndLists *L, const QMatrix *q,
                    double *value) {
  // Turns a maximisation into a minimisation, so the cost tests below need one form only.
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  const double l = glb[j], u = gub[j];
  const double c = d->obj[j] * sense;
  double N, O;
  if (c > 1e-13) {
    // A positive cost wants the lower bound, so the interval starts as that single point. A row
    // that needs the column high then raises N to u, and the interval is empty unless the bounds
    // nearly meet.
    N = O = l;
  } else if (c < -1e-13) {
    N = O = u;
  } else {
    // Without a cost any value is equally good, so the whole range is open until rows and
    // constraints narrow it.
    N = l;
    O = u;
  }
  // Also ends the row loop early: once the interval is empty, no later step can widen it again.
  auto gave_up = [&] { return O < N - 1e-10; };
  if (q != nullptr && !quad_fix_interval(q, sense, n, j, glb, gub, &N, &O)) return false;
  for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j] && !gave_up(); ++p) {
    const int32_t i = d->matind[p];
    // Row labels follow the n column labels. The caller sets a row's label to 0 once its activity
    // cannot violate it, and such a row must not hold a column back.
    if (labels[n + i] == 0) continue;
    const double a = d->matval[p];
    const char s = d->sense[i];
    // A row that is neither 'L' nor 'G' gets both rules. An equality therefore pushes O to l and N
    // to u for either sign of a, which rules out fixing unless l and u nearly coincide.
    const bool le_rule = s != 'G', ge_rule = s != 'L';
    if (le_rule) {
      // A positive entry in a 'less or equal' row is harmless only at the lower bound, a negative
      // one only at the upper. A free-cost column in [0, 5] with entries 2 and -1 in two such rows
      // gets O = 0, then N = 5, and is given up.
      if (a > 0) O = std::min(O, l);
      else N = std::max(N, u);
    }
    if (ge_rule) {
      if (a < 0) O = std::min(O, l);
      else N = std::max(N, u);
    }
  }
  if (gave_up()) return false;
  if (sosflag[j] != 0) {
    // A member of a special ordered set may only be fixed at 0, since a nonzero value would
    // restrict the other members. If 0 is not in the interval, the column stays open.
    if (N > 1e-10 || O < -1e-10) return false;
    N = O = 0.0;
  }
  if (is != nullptr) {
    for (int32_t t = L->ybeg[j]; t < L->ybeg[j + 1]; ++t) {
      const int32_t k = L->ylist[t];
      if (ind_deleted(is, k)) continue;
      // Only states 1 and -1 get this far: 1 draws the indicator column to 0, -1 to 1. Two
      // constraints of opposite state on one column give O = 0 and N = 1, and the half-unit margin
      // then gives up.
      if (is->state[k] > 0) O = std::min(O, 0.0);
      else N = std::max(N, 1.0);
      if (O < N - 0.5) return false;
    }
    for (int32_t t = L->xbeg[j]; t < L->xbeg[j + 1]; ++t) {
      const int32_t k = L->xlist[t];
      if (ind_deleted(is, k)) continue;
      const char s = is->sense[k];
      // The value must meet the constraint's bound whatever the indicator does, so the right-hand
      // side cuts the interval as an ordinary bound would.
      if (s == 'E' || s == 'G') N = std::max(N, is->rhs[k]);
      if (s == 'L' || s == 'E') O = std::min(O, is->rhs[k]);
    }
  }
  // Written as a negated comparison so that a NaN in N or O is refused too.
  if (!(N <= O + 1e-10)) return false;
  double v;
  // Takes the value of smallest magnitude: 0 from [-1, 4], 2 from [2, 5], -2 from [-5, -2].
  if (N - 1e-10 <= 0.0 && 0.0 <= O + 1e-10) v = 0.0;
  else if (std::fabs(O) + 1e-10 < std::fabs(N)) v = O;
  else v = N;
  // Refuses huge values and with them infinite bounds: cost -1 and an upper bound of 1e20 give N =
  // O = 1e20, which is no usable value.
  if (std::fabs(v) >= 2.1e9) return false;
  *value = v;
  return true;
}

}  // namespace

bool mipcomp_root_wanted(ZLVENV *env, ZLVLP *user, ZLVLP *lp) {
  if (zlvparams_int_or(env, 2092, 0) < 0 || zlvparams_int_or(env, 2113, 0) != 0 ||
      zlvparams_int_or(env, 2057, 0) != 0 || !preutil_dual_reductions_allowed(env) || lp->linearisation != nullptr ||
      (mipparroot_reduction_mask(env, lp) & 0x20) != 0 || callback_any_legacy_set(env))
    return false;
  // A generic callback may sit on the user's problem or on the search problem, so both are looked
  // at. user may be null; lp may not, as it is already read above.
  for (ZLVLP *p : {user, lp}) {
    const GenericCallback *g = p != nullptr ? callback_problem_generic(p) : nullptr;
    if (g != nullptr && g->func != nullptr) return false;
  }
  return true;
}

void mipcomp_stats(MipCompStats *out) {
  // Each counter is loaded by itself, so figures taken while a solve is running need not belong
  // together.
  out->calls = g_calls.load();
  out->components = g_components.load();
  out->submips = g_submips.load();
  out->dual_fixed = g_dual_fixed.load();
  out->budget = g_budget.load();
  out->used = g_used.load();
}

// Changes glb and gub as it goes. When a stop status or an error ends the loop, fixings made
// before it stay in place and are still installed in the node LP below.
int mipcomp_solve_components(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipData *mipdata, MipRunContext *run,
                             MipNode *node, int level, uint64_t work_spent, int *incomplete) {
  if (incomplete != nullptr) *incomplete = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 0;
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (level < 0 || n == 0 || m == 0 || ouris_is_qcp(lp) || ouris_has_qconstraints(lp) ||
      d->lazycons != nullptr || lp->attach_head != nullptr || state->glb == nullptr || state->gub == nullptr)
    return 0;
  // General constraints link columns in ways the partition does not see.
  if (d->gconstr != nullptr && d->gconstr->total > 0) return 0;
  // The sub-MIP construction works in the model's own scale and would
  // remove a scaling under the search records built on it.
  if (load_has_scale_factors(lp)) return 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (w == nullptr) return 0;
  // Calls turned away by the tests above are not counted.
  g_calls.fetch_add(1);

  int32_t saved_adv = 0;
  zlvparams_get_int(env, ZLV_PARAM_ADVIND, &saved_adv);
  // The old value is put back at the very end; no path from here on may return without passing
  // there.
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  int flag = 0;
  ZLVENV *child = nullptr;
  int st = 0;
  int infeasible = 0;
  int64_t fixed_total = 0;
  ZLVLP *nodelp = lp->presolved;
  double *glb = state->glb, *gub = state->gub;
  DetClock *clock = detmt_env_clock(env);

  GcBuf<int32_t> labels(env), ccount(env), rcount(env);
  int32_t k = 0, largest = -1;
  // A return inside this lambda ends only the component work; the closing steps after it still
  // run.
  [&] {
    if (!gcbuf_room(labels, int64_t(n) + m) || !gcbuf_room(ccount, int64_t(n) + 1) ||
        !gcbuf_room(rcount, int64_t(n) + 1)) {
      st = 1001;
      return;
    }
    st = mipcomp_partition(env, lp, state, nullptr, &k, &largest, labels.data(), ccount.data(), rcount.data());
    if (st != 0 || k < 2) return;
    GcBuf<int32_t> cbeg(env), citems(env), rbeg(env), ritems(env);
    GcBuf<double> wlb(env), wub(env);
    GcBuf<int32_t> clist(env), sosflag(env), order(env);
    GcBuf<double> inc(env);
    // Components are numbered 0 to k, with 0 the base part that goes into every sub-MIP, hence k +
    // 1 starts and one end marker.
    if (!gcbuf_room(cbeg, int64_t(k) + 2) || !gcbuf_room(citems, n) || !gcbuf_room(rbeg, int64_t(k) + 2) ||
        !gcbuf_room(ritems, m) || !gcbuf_room(wlb, n) || !gcbuf_room(wub, n) || !gcbuf_room(clist, n) ||
        !gcbuf_room(sosflag, n) || !gcbuf_room(order, k)) {
      st = 1001;
      return;
    }
    if ((st = mipcomp_bucket_by_component(env, n, k, labels.data(), ccount.data(), cbeg.data(), citems.data())) != 0)
      return;
    if ((st = mipcomp_bucket_by_component(env, m, k, labels.data() + n, rcount.data(), rbeg.data(), ritems.data())) !=
        0)
      return;
    g_components.fetch_add(k);
    RowView rows;
    GcBuf<int64_t> ob(env), oe(env);
    GcBuf<int32_t> oi(env);
    GcBuf<double> ov(env);
    if ((st = row_view(env, d, state, &rows, &ob, &oe, &oi, &ov)) != 0) return;
    const IndicatorSet *is = d->indset != nullptr && d->indset->count > 0 && d->indset->indcol != nullptr &&
                                     d->indset->lincol != nullptr && d->indset->state != nullptr
                                 ? d->indset
                                 : nullptr;
    IndLists lists(env);
    if (is != nullptr && (st = build_ind_lists(env, is, n, &lists)) != 0) return;
    const QMatrix *qmat = ouris_has_qpdata(lp) && lp->qpdata->q != nullptr ? lp->qpdata->q : nullptr;
    // Component 0 first in the column list, with its global bounds.
    std::fill(wlb.data(), wlb.data() + n, 0.0);
    // Columns outside component 0 start at [0, 0]. Each component opens its own columns just
    // before its sub-MIP is built and closes them again afterwards.
    std::fill(wub.data(), wub.data() + n, 0.0);
    int32_t base_len = 0;
    for (int32_t t = cbeg[0]; t < cbeg[1]; ++t) {
      const int32_t j = citems[t];
      clist[base_len++] = j;
      wlb[j] = glb[j];
      wub[j] = gub[j];
    }
    std::fill(sosflag.data(), sosflag.data() + n, 0);
    const SosData *sos = d->sos != nullptr && d->sos->count > 0 ? d->sos : nullptr;
    for (int32_t s = 0; sos != nullptr && s < sos->count; ++s) {
      if (sos->types[s] != '1' && sos->types[s] != '2') continue;
      for (int64_t t = sos->begins[s]; t < sos->begins[s + 1]; ++t)
        if (sos->members[t] >= 0 && sos->members[t] < n) sosflag[sos->members[t]] = 1;
    }
    // Smallest components (by rows) first.
    for (int32_t t = 0; t < k; ++t) order[t] = t + 1;
    // Afterwards order lists component numbers by row count: with 7, 2 and 4 rows in components 1,
    // 2 and 3 it reads 2, 3, 1.
    sort_idx_by_int_asc(k, rcount.data(), order.data(), clock);
    // The incumbent's values, when it has a checked vector inside the
    // global bounds.
    const double feas = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
    bool have_inc = false;
    MipIncumbentStore *store = state->incumbent;
    if (store != nullptr && mipincum_has_solution(store) && mipincum_get_sol_unchecked(store) == 0) {
      if (!gcbuf_room(inc, n)) {
        st = 1001;
        return;
      }
      have_inc = mipincum_read_x(env, store, inc.data()) == 0;
      // One value outside the global bounds drops the incumbent for this call, because its values
      // serve as starting points and as the comparison value within those bounds.
      for (int32_t j = 0; have_inc && j < n; ++j)
        if (inc[j] < glb[j] - feas || inc[j] > gub[j] + feas) have_inc = false;
    }
    const int flags = MIPCHILD_SELECTED | (level <= 1 ? MIPCHILD_SUBPROFILE : 0);
    if ((st = mip_childenv_open(env, flags, &child)) != 0) return;
    zlvparams_set_int(child, 2214, -1);
    zlvparams_set_int(child, 2211, -1);
    // The bit is added to the child's current mask, so the bits already set there stay.
    precoeff_link->mipheur7_setraw(child, 2200, zlvparams_long_or(child, 2200, 0) | 0x40000);
    zlvparams_set_int(child, ZLV_PARAM_SCRIND, 0);
    zlvparams_set_int(child, ZLV_PARAM_MIPDISPLAY, 0);
    if (level <= 1) {
      zlvparams_set_int(child, ZLV_PARAM_PREIND, 0);
      zlvparams_set_long(child, ZLV_PARAM_CUTPASS, -1);
    }
    // The sub-MIP's result is fixed as an optimum, so stopping within a gap would fix something
    // worse.
    zlvparams_set_dbl(child, ZLV_PARAM_EPGAP, 0.0);
    zlvparams_set_int(child, 2136, 1);
    // The sub-MIPs run on the calling thread.
    zlvparams_set_int(child, ZLV_PARAM_THREADS, 1);
    const uint64_t extra = level <= 1 ? 100000000ULL : level == 2 ? 2000000000ULL : 5000000000ULL;
    // At level 2 with 5,000,000,000 units already spent, the budget is 500,000,000 + 2,000,000,000
    // units.
    const uint64_t budget = work_spent / 10 + extra;
    // The budget is measured from base, the reported total from start. At levels 2 and 3 base
    // moves up after each finished component until one is left unsolved, so until then each
    // component has the full budget.
    uint64_t base = clock->count;
    const uint64_t start = base;
    g_budget.fetch_add(budget);
    bool left_unsolved = false;
    const double inttol = std::max(feas, zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5));

    for (int32_t o = 0; o < k && st == 0; ++o) {
      const int32_t c = order[o];
      if (c == largest) continue;
      if (clock->count - base > budget) break;
      if ((st = callback_check_termination_mip(env)) != 0) break;
      uint64_t work = 0;
      // Rows whose activity over the global bounds cannot violate them.
      for (int32_t t = rbeg[c]; t < rbeg[c + 1]; ++t) {
        const int32_t i = ritems[t];
        const char s = d->sense[i];
        if (s != 'L' && s != 'G') continue;
        double act = 0.0;
        bool inf = false;
        for (int64_t p = rows.beg[i]; p < rows.end[i] && !inf; ++p) {
          const int32_t j = rows.ind[p];
          const double a = rows.val[p];
          // Picks the bound that makes the row hardest to meet: the largest activity for 'L', the
          // smallest for 'G'. For 2x - y <= 8 with x in [0, 3] and y in [1, 4] this is 6 - 1 = 5,
          // so the row can never be violated and its label becomes 0.
          const double b = (s == 'L') == (a > 0) ? gub[j] : glb[j];
          if (std::fabs(b) >= kInf) inf = true;
          else act += a * b;
        }
        work += uint64_t(rows.end[i] - rows.beg[i]);
        if (inf) continue;
        if ((s == 'L' && act <= d->rhs[i] + 1e-13) || (s == 'G' && act >= d->rhs[i] - 1e-13)) labels[n + i] = 0;
      }
      // Dual fixing.
      int32_t fixed_here = 0, open_cols = 0;
      for (int32_t t = cbeg[c]; t < cbeg[c + 1]; ++t) {
        const int32_t j = citems[t];
        if (gub[j] - glb[j] <= kFixedGap) continue;
        double v = 0.0;
        work += uint64_t(d->matcnt[j]) + 1;
        if (!dual_fix_value(d, glb, gub, labels.data(), n, j, sosflag.data(), is, &lists, qmat, &v)) {
          ++open_cols;
          continue;
        }
        // Stored at once, so the quadratic sign tests of later columns already see it. The
        // incumbent copy follows so that it stays inside the bounds.
        glb[j] = gub[j] = v;
        if (have_inc) inc[j] = v;
        ++fixed_here;
      }
      detclock_charge(clock, work);
      fixed_total += fixed_here;
      if (fixed_here > 0 && nodelp != nullptr &&
          (st = mipbb_installbounds(env, nodelp, 0, glb, gub, nullptr)) != 0)
        break;
      // Nothing is left to decide, so no sub-MIP is needed. Columns that were fixed beforehand
      // count as closed too.
      if (open_cols == 0) {
        g_dual_fixed.fetch_add(1);
        if (level >= 2 && !left_unsolved) base = clock->count;
        continue;
      }
      const int32_t size = ccount[c];
      // A component of 1200 columns is solved at level 3, and at level 2 when there is an
      // incumbent and a node LP; in the other cases the limit is 500 columns.
      const bool solve = level == 3 || (level == 2 && have_inc && nodelp != nullptr ? size < 5000 : size < 500);
      if (!solve) {
        left_unsolved = true;
        continue;
      }
      // The sub-MIP over component 0 and this component.
      const uint64_t used = clock->count - base;
      // Fixing may have used up the budget since the check at the top of the loop. The comparison
      // keeps the unsigned difference from wrapping round to a huge limit.
      zlvparams_set_dbl(child, ZLV_PARAM_DETTILIM, detmt_count_to_ticks(budget > used ? budget - used : 0));
      double *x = miptmp_borrow_dbl(env, w, n);
      int32_t *map = miptmp_borrow_int(env, w, n);
      int32_t *back = miptmp_borrow_int(env, w, n);
      double *better = nullptr;
      ZLVLP *sub = nullptr;
      bool touched_lp = false;
      // Returns in here give up on this component only; the bounds, the node LP and the borrowed
      // arrays are put back right after.
      [&] {
        if (x == nullptr || map == nullptr || back == nullptr) {
          st = 1001;
          return;
        }
        // The component's columns overwrite those of the previous one behind the fixed part of
        // component 0.
        int32_t len = base_len;
        for (int32_t t = cbeg[c]; t < cbeg[c + 1]; ++t) {
          const int32_t j = citems[t];
          wlb[j] = glb[j];
          wub[j] = gub[j];
          clist[len++] = j;
        }
        int32_t nsub = 0;
        st = mipheur_link->mipheur7_build_submip(env, child, lp, lp, &sub, d->sos, 1e-5, d->indset, d->ctype, d->obj,
                                                 wlb.data(), wub.data(), nullptr, clist.data(), len, 0, 1, 0, map,
                                                 &nsub, back, nullptr);
        if (st != 0 || sub == nullptr) return;
        const double sense = d->objsen < 0 ? -1.0 : 1.0;
        double inc_value = 1e75;
        if (have_inc) {
          GcBuf<int32_t> seq(env);
          if (!gcbuf_room(seq, nsub)) {
            st = 1001;
            return;
          }
          // For a maximisation with constant 3 and one column of cost 2 at value 4 this gives -3 -
          // 8 = -11, comparable with subval, which carries the sense as well.
          inc_value = sense * sub->lpdata->objoffset;
          for (int32_t q = 0; q < nsub; ++q) {
            seq[q] = q;
            x[q] = inc[back[q]];
            inc_value += sense * sub->lpdata->obj[q] * x[q];
          }
          // Kept apart from the plain sum (whose constant would not carry the
          // sense and which leaves a quadratic objective out): the value
          // must be in the minimisation form of the sub-solution value it
          // is compared with, so the constant and the quadratic part over
          // the kept columns take the sense too.
          inc_value += sense * mipqprod_value(sub, x);
          if ((st = mipstart_copyonestart(child, sub, nsub, seq.data(), x)) != 0) return;
        }
        g_submips.fetch_add(1);
        if (stubs_run_mipopt(child, sub, nullptr) != 0) return;  // a failed run leaves the component
        const int sstat = sub->solstat;
        const bool has_x = mip_hasincumbent(sub) != 0 && solution_getx(child, sub, x, 0, nsub - 1) == 0;
        double subval = 1e75;
        if (has_x && solution_getobjval(child, sub, &subval) == 0) subval *= sense;
        else subval = 1e75;
        // Only a strict gain starts the costly fix-and-solve; an equal solution would bring
        // nothing new.
        if (have_inc && nodelp != nullptr && has_x && subval < inc_value - 1e-10) {
          // A better solution of the whole problem: the sub-MIP's values on
          // this component, the incumbent elsewhere.
          better = miptmp_borrow_dbl_b(env, w, n);
          if (better == nullptr) {
            st = 1001;
            return;
          }
          std::copy(inc.data(), inc.data() + n, better);
          for (int32_t q = 0; q < nsub; ++q) better[back[q]] = x[q];
          if (node != nullptr &&
              (st = mipheur_link->heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1)) != 0)
            return;
          // Set only once the node has been packed, so a failed packing does not trigger the
          // restore below.
          touched_lp = true;
          int found = 0;
          double obj = 1e75;
          st = mipheur_link->heurmgr_fix_and_solve_lp(env, state, lp, nodelp, mipdata, run, better, 0, 0, nullptr,
                                                      nullptr, &found, nullptr, &obj, 0, 0, 10);
          if (st != 0) return;
          if (found) {
            if (node != nullptr)
              st = mipnodelog_incumbent(env, state->nodelog, state, w, lp, obj, 1, state->stats.lp_iterations, 1);
            if (st == 0) st = mipheur_link->heurmgr_check_stop(env, lp, state, w->solution_limit);
            // Later components compare with, and start from, the improved solution.
            std::copy(better, better + n, inc.data());
          } else if (zlvparams_int_or(env, 2115, 0) != 0) {
            st = mipheur_link->heurmgr_check_stop(env, lp, state, w->solution_limit);
          }
          if (st != 0) return;
        }
        // The blocks are independent, so one infeasible block makes the whole problem infeasible.
        if (sstat == 103) {
          infeasible = 1;
          return;
        }
        // A limit or an unknown outcome proves nothing: the component stays open and the caller
        // learns of it through *incomplete.
        if (sstat != 101 || !has_x) {
          flag = 1;
          return;
        }
        // The optimum, rounded and checked on the sub-problem's rows, fixes
        // the component.
        for (int32_t q = 0; q < nsub; ++q) {
          const int32_t j = back[q];
          if (gub[j] - glb[j] <= kFixedGap) continue;
          const double v = x[q];
          const double r = d->ctype != nullptr && d->ctype[j] != 'C' ? std::floor(v + 0.5)
                                                                     : std::min(std::max(v, glb[j]), gub[j]);
          // With a tolerance of 1e-5, 2.999995 becomes 3, while 2.99998 is too far off and leaves
          // the whole component unfixed.
          if (std::fabs(r - v) > inttol) return;
          x[q] = r;
        }
        GcBuf<double> slack(env);
        if (!gcbuf_room(slack, sub->lpdata->rows)) {
          st = 1001;
          return;
        }
        if (preutil_slackfromx(child, sub, x, slack.data(), 0) != 0) return;
        for (int32_t i = 0; i < sub->lpdata->rows; ++i) {
          const char s = sub->lpdata->sense[i];
          // A row that is not 'G' is violated by negative slack, one that is not 'L' by positive
          // slack; an equality is tested both ways. The slacks are computed afresh because
          // rounding moved x.
          if ((s != 'G' && slack[i] < -feas) || (s != 'L' && slack[i] > feas)) return;
        }
        for (int32_t q = 0; q < nsub; ++q) {
          const int32_t j = back[q];
          if (gub[j] - glb[j] <= kFixedGap) continue;
          glb[j] = gub[j] = x[q];
          if (have_inc) inc[j] = x[q];
        }
        // Counts all sub-MIP columns, also those already fixed; only whether the total is above 0
        // matters later.
        fixed_total += nsub;
      }();
      for (int32_t t = cbeg[c]; t < cbeg[c + 1]; ++t) wlb[citems[t]] = wub[citems[t]] = 0.0;
      // The fix-and-solve leaves its fixings in the node LP: the node (or,
      // without one, the global bounds) is put back.
      if (touched_lp) st = mipheur_link->heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos,
                                                           d->indset, node, 0, st);
      if (better != nullptr) miptmp_return_dbl_b(w, &better, n);
      miptmp_return_int(w, &back, n);
      miptmp_return_int(w, &map, n);
      miptmp_return_dbl(w, &x, n);
      // The sub-problem belongs to the child environment and has to go before that is closed.
      if (sub != nullptr) load_freeprob(child, &sub);
      if (infeasible) break;
      if (level >= 2 && !left_unsolved) base = clock->count;
    }
    g_used.fetch_add(clock->count - start);
  }();
  if (infeasible) {
    // A solution held by this search, or by the search of the problem this
    // one was presolved from, is then optimal.
    bool held = state->incumbent != nullptr && mipincum_has_solution(state->incumbent);
    ZLVLP *owner = mipincum_next_link(lp);
    const MipSearchState *os = owner != nullptr && owner->mipdata != nullptr ? owner->mipdata->search : nullptr;
    if (!held && os != nullptr && os != state && os->incumbent != nullptr) held = mipincum_has_solution(os->incumbent);
    st = held ? 101 : 103;
  } else if (fixed_total > 0) {
    // Carries the new fixings through the indicator constraints before the bounds go to the node
    // LP.
    if (d->indset != nullptr && d->indset->count > 0) mipivar_link->mipivar_propagate_bounds(env, nullptr, d->indset, glb, gub,
                                                                               nullptr, 0, 1);
    if (nodelp != nullptr) {
      const int s2 = mipbb_installbounds(env, nodelp, 0, glb, gub, nullptr);
      // An earlier stop or error status takes precedence over one from this last installation.
      if (st == 0) st = s2;
    }
  }
  mip_childenv_close(env, &child);
  if (incomplete != nullptr) *incomplete = flag;
  zlvparams_set_int(env, ZLV_PARAM_ADVIND, saved_adv);
  return st;
}
