// Presolve's dual form: whether to hand the optimiser the dual of the
// presolved LP, the dual bounds of the rows, and the dual problem built from
// the compacted presolved arrays.
#include <cstdio>
#include <cstring>
#include <utility>

#include "zelvo/barrier/bardense.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

using prework::clock_of;

using prework::alloc_n;

// Reallocates *arr to n elements (at least 1); false, with *arr as it was,
// when that fails.
template <class T>
bool resize_n(Allocator *a, T **arr, int64_t n) {
  void *q = zlvsys_realloc(a, *arr, sizeof(T) * size_t(n > 0 ? n : 1));
  if (q == nullptr) return false;
  *arr = static_cast<T *>(q);
  return true;
}

// Histogram of the live line lengths (0..maxlen) and, per length, the pair
// weight L(L-1)/2 summed over its lines.
void line_histogram(int32_t lines, const int32_t *count, int32_t maxlen, int32_t *hist,
                    double *pairs) {
  for (int32_t l = 0; l <= maxlen; ++l) {
    hist[l] = 0;
    pairs[l] = 0.0;
  }
  for (int32_t k = 0; k < lines; ++k) {
    if (count[k] <= 0) continue;
    const int32_t l = count[k] < maxlen ? count[k] : maxlen;
    ++hist[l];
    pairs[l] += 0.5 * double(l) * double(l - 1);
  }
}

// Barrier and the other methods: form the dual when its normal equations
// are estimated to be clearly cheaper to factor than the primal ones.
int normal_equations_rule(ZLVENV *env, PresolveState *ps, int64_t NR, int64_t NC) {
  if (5 * NR < NC) return 0;
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  int32_t *ch = alloc_n<int32_t>(a, int64_t(m) + 1), *rh = alloc_n<int32_t>(a, int64_t(n) + 1);
  double *cw = alloc_n<double>(a, int64_t(m) + 1), *rw = alloc_n<double>(a, int64_t(n) + 1);
  auto release = [&]() {
    zlvsys_free(a, &ch);
    zlvsys_free(a, &rh);
    zlvsys_free(a, &cw);
    zlvsys_free(a, &rw);
  };
  if (ch == nullptr || rh == nullptr || cw == nullptr || rw == nullptr) {
    release();
    return 1001;
  }
  line_histogram(n, ps->col_count0, m, ch, cw);
  line_histogram(m, ps->row_count, n, rh, rw);
  detclock_charge(clock, 2 * (uint64_t(m) + uint64_t(n)));
  const int flag = m >= 100 && ps->q_diag == nullptr && ps->q_start == nullptr &&
                   zlvparams_int_or(env, ZLV_PARAM_BARALG, 0) != 3 &&
                   zlvparams_int_or(env, 3034, 0) != -1;
  int32_t t = 0;
  double P = 0.0, D = 0.0;
  bardense_threshold(m, ch, cw, &t, &P, flag, clock);
  bardense_threshold(n, rh, rw, &t, &D, flag, clock);
  if (P < 5000.0 || D > 2.0 * P) {
    release();
    return 0;
  }
  int st = bardense_fill_by_length(env, ch, cw, n, ps->col_count0, ps->col_start, ps->col_end,
                                   ps->col_rowidx, m, ps->row_count, ps->row_start, ps->row_end,
                                   ps->row_colidx);
  if (st == 0) {
    bardense_threshold(m, ch, cw, &t, &P, flag, clock);
    st = bardense_fill_by_length(env, rh, rw, m, ps->row_count, ps->row_start, ps->row_end,
                                 ps->row_colidx, n, ps->col_count0, ps->col_start, ps->col_end,
                                 ps->col_rowidx);
  }
  if (st == 0) bardense_threshold(n, rh, rw, &t, &D, flag, clock);
  release();
  if (st != 0) return st;
  if ((NR < NC && P > 5000.0 + 2.0 * D) || (NR > NC && P > 5000.0 + 1.2 * D)) {
    if (zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) > 0 && zlvparams_int_or(env, 1043, 1) != 0)
      message_printf(env, env_results_channel(env), "DUAL formed by presolve\n");
    ps->dual_mode = 1;
  }
  return 0;
}

}  // namespace

int preutil_dual_formation_test(ZLVENV *env, PresolveState *ps) {
  DetClock *clock = clock_of(env);
  int64_t NR = 0, NC = 0;
  for (int32_t i = 0; i < ps->nrows; ++i) NR += ps->row_count[i] > 0;
  for (int32_t j = 0; j < ps->ncols; ++j) NC += ps->col_count0[j] > 0;
  detclock_charge(clock, uint64_t(ps->nrows) + uint64_t(ps->ncols));
  ps->dual_mode = -1;
  if (ps->mode != 1 && ps->mode != 2) return normal_equations_rule(env, ps, NR, NC);
  if (ps->mode == 2 && zlvparams_int_or(env, ZLV_PARAM_DYNAMICROWS, 0) != 0) {
    int32_t first = -1;
    for (int32_t i = 0; i < ps->nrows && first < 0; ++i)
      if (ps->row_count[i] > 0 && (ps->rhs[i] > 1e-13 || ps->rhs[i] < -1e-13)) first = i;
    if (first < 0 || double(ps->row_count[first]) <= 0.5 * double(NC)) return 0;
  }
  if (NR / 4 < NC || NR < 5000) return 0;
  if (zlvparams_int_or(env, 1043, 1) != 0)
    message_printf(env, env_results_channel(env), "DUAL formed by presolve\n");
  ps->dual_mode = 1;
  return 0;
}

int preutil_dual_row_bounds(ZLVENV *env, PresolveState *ps) {
  Allocator *a = env->allocator;
  const int32_t m = ps->row_capacity > ps->nrows ? ps->row_capacity : ps->nrows;
  if (ps->dual_row_lb == nullptr) ps->dual_row_lb = alloc_n<double>(a, m);
  if (ps->dual_row_ub == nullptr) ps->dual_row_ub = alloc_n<double>(a, m);
  if (ps->dual_row_lb == nullptr || ps->dual_row_ub == nullptr) return 1001;
  for (int32_t i = 0; i < ps->nrows; ++i) {
    double lo = -kInf, hi = kInf;
    if (ps->sense[i] == 'G') {
      if (ps->obj_sense > 0) lo = 0.0; else hi = 0.0;
    } else if (ps->sense[i] == 'L') {
      if (ps->obj_sense >= 0) hi = 0.0; else lo = 0.0;
    }
    ps->dual_row_lb[i] = lo;
    ps->dual_row_ub[i] = hi;
  }
  detclock_charge(clock_of(env), 2 * uint64_t(ps->nrows));
  return 0;
}

int preutil_form_dual(ZLVENV *env, PresolveState *ps, PresolvedArrays *p) {
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t m = p->nrows, n = p->ncols;
  const double X = p->objsen < 0 ? -1.0 : 1.0;
  int64_t nb = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double l = p->lb[j], u = p->ub[j];
    if (l > -kInf && l != 0.0) ++nb;
    if (u < kInf && (u != 0.0 || l == 0.0)) ++nb;
  }
  if (int64_t(m) + nb > 2100000000) return 1012;
  const int32_t dn = int32_t(int64_t(m) + nb), dm = n;
  // The primal's rows, counted over the column-wise copy without the
  // entries of magnitude up to 1e-13, become the dual's first m columns.
  int32_t *rcount = alloc_n<int32_t>(a, m);
  if (rcount == nullptr) return 1001;
  for (int32_t i = 0; i < m; ++i) rcount[i] = 0;
  int64_t kept = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = p->beg[j]; k < p->beg[j] + p->cnt[j]; ++k)
      if (p->val[k] > 1e-13 || p->val[k] < -1e-13) {
        ++rcount[p->ind[k]];
        ++kept;
      }
  const int64_t dnz = kept + nb;
  int64_t *beg = alloc_n<int64_t>(a, int64_t(dn) + 1);
  int64_t *row_end = alloc_n<int64_t>(a, m), *col_end = alloc_n<int64_t>(a, n);
  int32_t *cnt = alloc_n<int32_t>(a, dn), *ind = alloc_n<int32_t>(a, dnz);
  double *val = alloc_n<double>(a, dnz);
  auto release = [&]() {
    zlvsys_free(a, &rcount);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &row_end);
    zlvsys_free(a, &col_end);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
  };
  // The other arrays are reallocated to the dual's sizes: the row
  // right-hand sides start the dual objective, the primal objective is the
  // dual right-hand side, and the bounds keep the primal's until the bound
  // columns have been read from them. A reallocation that fails leaves its
  // array as it was.
  const int64_t bound_room = dn > n ? dn : n;
  if (beg == nullptr || row_end == nullptr || col_end == nullptr || cnt == nullptr ||
      ind == nullptr || val == nullptr || !resize_n(a, &p->rhs, dn) ||
      !resize_n(a, &p->sense, dm) || !resize_n(a, &p->lb, bound_room) ||
      !resize_n(a, &p->ub, bound_room)) {
    release();
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) col_end[j] = p->beg[j] + p->cnt[j];
  preutil_transpose(m, n, rcount, p->beg, col_end, p->ind, 1e-13, p->val, beg, row_end, ind,
                    val, clock);
  for (int32_t i = 0; i < m; ++i) cnt[i] = rcount[i];
  double *obj = p->rhs;
  char *sense = p->sense;
  int64_t at = beg[m];
  int32_t c = m;
  for (int32_t j = 0; j < n; ++j) {
    const double l = p->lb[j], u = p->ub[j];
    if (X > 0) sense[j] = l == 0.0 ? 'L' : u == 0.0 ? 'G' : 'E';
    else sense[j] = l == 0.0 ? 'G' : u == 0.0 ? 'L' : 'E';
    if (l > -kInf && l != 0.0) {
      beg[c] = at;
      cnt[c] = 1;
      ind[at] = j;
      val[at++] = X;
      obj[c++] = X * l;
    }
    if (u < kInf && (u != 0.0 || l == 0.0)) {
      beg[c] = at;
      cnt[c] = 1;
      ind[at] = j;
      val[at++] = -X;
      obj[c++] = -X * u;
    }
  }
  beg[dn] = at;
  double *lb = p->lb, *ub = p->ub;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t orig = p->row_keep[i];
    lb[i] = ps->dual_row_lb != nullptr ? ps->dual_row_lb[orig] : -kInf;
    ub[i] = ps->dual_row_ub != nullptr ? ps->dual_row_ub[orig] : kInf;
  }
  for (int32_t k = m; k < dn; ++k) {
    lb[k] = 0.0;
    ub[k] = kInf;
  }
  // Bounds kept longer than the dual's columns shrink to them (a failing
  // shrink keeps the larger block).
  if (bound_room > dn) {
    resize_n(a, &p->lb, dn);
    resize_n(a, &p->ub, dn);
  }
  detclock_charge(clock, 2 * uint64_t(p->nnz) + 6 * uint64_t(n) + 3 * uint64_t(m));
  // Names: the primal columns name the dual rows, the primal rows the first
  // dual columns; bound columns are z (lower) and w (upper) with the
  // presolved column's index.
  if (ps->col_names != nullptr || ps->row_names != nullptr) {
    const char **cn = alloc_n<const char *>(a, dn);
    const char **rn = alloc_n<const char *>(a, dm);
    char *store = alloc_n<char>(a, int64_t(nb) * 16 + int64_t(m) * 16 + int64_t(n) * 16);
    if (cn == nullptr || rn == nullptr || store == nullptr) {
      zlvsys_free(a, &cn);
      zlvsys_free(a, &rn);
      zlvsys_free(a, &store);
      release();
      return 1001;
    }
    char *w = store;
    for (int32_t i = 0; i < m; ++i) {
      const char *nm = ps->row_names != nullptr ? ps->row_names[p->row_keep[i]] : nullptr;
      if (nm != nullptr) {
        cn[i] = nm;
      } else {
        std::snprintf(w, 16, "c%lld", (long long)p->row_keep[i] + 1);
        cn[i] = w;
        w += 16;
      }
    }
    for (int32_t j = 0; j < n; ++j) {
      const char *nm = ps->col_names != nullptr ? ps->col_names[p->col_keep[j]] : nullptr;
      if (nm != nullptr) {
        rn[j] = nm;
      } else {
        std::snprintf(w, 16, "x%lld", (long long)p->col_keep[j] + 1);
        rn[j] = w;
        w += 16;
      }
    }
    for (int32_t k = m; k < dn; ++k) {
      std::snprintf(w, 16, "%c%lld", val[beg[k]] * X > 0 ? 'z' : 'w', (long long)ind[beg[k]]);
      cn[k] = w;
      w += 16;
    }
    p->dual_col_names = cn;
    p->dual_row_names = rn;
    p->dual_name_store = store;
  }
  // The primal objective becomes the dual right-hand side; the dual's
  // column-wise matrix takes the place of the primal's.
  std::swap(p->obj, p->rhs);
  std::swap(p->beg, beg);
  std::swap(p->cnt, cnt);
  std::swap(p->ind, ind);
  std::swap(p->val, val);
  release();
  p->ncols = dn;
  p->nrows = dm;
  p->nnz = at;
  p->objsen = -p->objsen;
  return 0;
}
