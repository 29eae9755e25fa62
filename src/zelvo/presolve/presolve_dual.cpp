// Presolve's dual form: whether to hand the optimiser the dual of the
// presolved LP, the dual bounds of the rows, and the state's compacted
// arrays rewritten into the dual problem.
#include <cstdio>
#include <cstring>
#include <utility>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_dual_link.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

const PresolveDualLink *presolve_dual_link = nullptr;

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
  presolve_dual_link->bardense_threshold(m, ch, cw, &t, &P, flag, clock);
  presolve_dual_link->bardense_threshold(n, rh, rw, &t, &D, flag, clock);
  if (P < 5000.0 || D > 2.0 * P) {
    release();
    return 0;
  }
  int st = presolve_dual_link->bardense_fill_by_length(
      env, ch, cw, n, ps->col_count0, ps->col_start, ps->col_end, ps->col_rowidx, m, ps->row_count,
      ps->row_start, ps->row_end, ps->row_colidx);
  if (st == 0) {
    presolve_dual_link->bardense_threshold(m, ch, cw, &t, &P, flag, clock);
    st = presolve_dual_link->bardense_fill_by_length(env, rh, rw, m, ps->row_count, ps->row_start,
                                                     ps->row_end, ps->row_colidx, n, ps->col_count0,
                                                     ps->col_start, ps->col_end, ps->col_rowidx);
  }
  if (st == 0) presolve_dual_link->bardense_threshold(n, rh, rw, &t, &D, flag, clock);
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

namespace {

// Length of the default name a presolved line without a name of its own
// takes ("c"/"x" and its one-based original index).
int64_t default_name_bytes(int32_t original) {
  char buf[24];
  return std::snprintf(buf, sizeof buf, "x%lld", (long long)original + 1) + 1;
}

// Appends s (or the default name prefix + original + 1) to the store at *w
// and returns where it starts.
char *put_name(char **w, const char *s, char prefix, int32_t original) {
  char *at = *w;
  if (s != nullptr) {
    const size_t l = std::strlen(s) + 1;
    std::memcpy(at, s, l);
    *w += l;
  } else {
    *w += std::snprintf(at, 24, "%c%lld", prefix, (long long)original + 1) + 1;
  }
  return at;
}

// The dual's names: its rows take the primal's column names, its first m
// columns the primal's row names, and each bound column "z" (lower) or "w"
// (upper) with the primal column's presolved index. Lines without a name
// take the default of their original line, also in a problem without names,
// so that the bound columns keep their names. Both lists move into stores
// of their own; the primal's lists and stores are released.
int dual_names(ZLVENV *env, PresolveState *ps, int32_t m, int32_t n, int32_t dn, double X) {
  Allocator *a = env->allocator;
  // Original index of each presolved row and column: the dense numbering
  // follows the original order.
  int32_t *orow = alloc_n<int32_t>(a, m), *ocol = alloc_n<int32_t>(a, n);
  if (orow == nullptr || ocol == nullptr) {
    zlvsys_free(a, &orow);
    zlvsys_free(a, &ocol);
    return 1001;
  }
  for (int32_t r = 0; r < ps->nrows; ++r)
    if (ps->row_code[r] >= 0 && ps->row_code[r] < m) orow[ps->row_code[r]] = r;
  for (int32_t j = 0; j < ps->ncols; ++j)
    if (ps->col_code[j] >= 0 && ps->col_code[j] < n) ocol[ps->col_code[j]] = j;
  auto named = [](char **names, int32_t k) { return names != nullptr ? names[k] : nullptr; };
  int64_t cbytes = 0, rbytes = 0;
  for (int32_t i = 0; i < m; ++i) {
    const char *s = named(ps->row_names, i);
    cbytes += s != nullptr ? int64_t(std::strlen(s)) + 1 : default_name_bytes(orow[i]);
  }
  cbytes += int64_t(dn - m) * 24;
  for (int32_t j = 0; j < n; ++j) {
    const char *s = named(ps->col_names, j);
    rbytes += s != nullptr ? int64_t(std::strlen(s)) + 1 : default_name_bytes(ocol[j]);
  }
  char **cn = alloc_n<char *>(a, dn), **rn = alloc_n<char *>(a, n);
  char *cstore = alloc_n<char>(a, cbytes), *rstore = alloc_n<char>(a, rbytes);
  if (cn == nullptr || rn == nullptr || cstore == nullptr || rstore == nullptr) {
    zlvsys_free(a, &cn);
    zlvsys_free(a, &rn);
    zlvsys_free(a, &cstore);
    zlvsys_free(a, &rstore);
    zlvsys_free(a, &orow);
    zlvsys_free(a, &ocol);
    return 1001;
  }
  char *w = cstore;
  for (int32_t i = 0; i < m; ++i) cn[i] = put_name(&w, named(ps->row_names, i), 'c', orow[i]);
  for (int32_t k = m; k < dn; ++k) {
    const int64_t e = ps->col_start[k];
    cn[k] = w;
    w += std::snprintf(w, 24, "%c%lld", ps->col_value[e] * X > 0 ? 'z' : 'w',
                       (long long)ps->col_rowidx[e]) + 1;
  }
  w = rstore;
  for (int32_t j = 0; j < n; ++j) rn[j] = put_name(&w, named(ps->col_names, j), 'x', ocol[j]);
  zlvsys_free(a, &orow);
  zlvsys_free(a, &ocol);
  zlvsys_free(a, &ps->col_names);
  zlvsys_free(a, &ps->col_name_store);
  zlvsys_free(a, &ps->row_names);
  zlvsys_free(a, &ps->row_name_store);
  ps->col_names = cn;
  ps->col_name_store = cstore;
  ps->col_name_store_size = cbytes;
  ps->row_names = rn;
  ps->row_name_store = rstore;
  ps->row_name_store_size = rbytes;
  detclock_charge(clock_of(env), uint64_t(ps->nrows) + uint64_t(ps->ncols) + 2 * uint64_t(dn) +
                                     2 * uint64_t(n));
  return 0;
}

}  // namespace

int preutil_form_dual(ZLVENV *env, ZLVLP *lp, int32_t *ncols, int32_t *nrows, int *sense) {
  PresolveState *ps = lp->presolve;
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t m = *nrows, n = *ncols;
  const double X = *sense < 0 ? -1.0 : 1.0;
  int64_t nb = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double l = ps->lb[j], u = ps->ub[j];
    if (l > -kInf && l != 0.0) ++nb;
    if (u < kInf && (u != 0.0 || l == 0.0)) ++nb;
  }
  if (int64_t(m) + nb > 2100000000) return 1012;
  const int32_t dn = int32_t(int64_t(m) + nb);
  // The primal's rows, counted over the compacted column-wise copy without
  // the entries of magnitude up to 1e-13, become the dual's first m columns.
  for (int32_t i = 0; i < m; ++i) ps->row_count[i] = 0;
  int64_t kept = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
      if (ps->col_value[k] > 1e-13 || ps->col_value[k] < -1e-13) {
        ++ps->row_count[ps->col_rowidx[k]];
        ++kept;
      }
  const int64_t dnz = kept + nb;
  // Every array takes the dual's size before anything is rewritten: the
  // row-wise copy receives the dual's matrix, the right-hand sides the
  // dual objective (the primal's right-hand sides stay its first m
  // entries), the senses one per primal column. The bounds keep the
  // primal's until the bound columns have been read from them. A
  // reallocation that fails leaves its array as it was.
  const int64_t bound_room = dn > n ? dn : n;
  if (!resize_n(a, &ps->row_start, int64_t(dn) + 1) || !resize_n(a, &ps->row_end, m) ||
      !resize_n(a, &ps->row_colidx, dnz) ||
      !resize_n(a, &ps->row_value, dnz) || !resize_n(a, &ps->col_count, dn) ||
      !resize_n(a, &ps->rhs, dn) || !resize_n(a, &ps->sense, n) ||
      !resize_n(a, &ps->lb, bound_room) || !resize_n(a, &ps->ub, bound_room))
    return 1001;
  preutil_transpose(m, n, ps->row_count, ps->col_start, ps->col_end, ps->col_rowidx, 1e-13,
                    ps->col_value, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value,
                    clock);
  // The transposed matrix is the dual's column-wise one: the row-wise
  // arrays take the column-wise places, and the primal's column arrays,
  // now in the row-wise places, go with the copy data.
  std::swap(ps->col_start, ps->row_start);
  std::swap(ps->col_rowidx, ps->row_colidx);
  std::swap(ps->col_value, ps->row_value);
  for (int32_t i = 0; i < m; ++i) ps->col_count[i] = int32_t(ps->row_end[i] - ps->col_start[i]);
  double *dobj = ps->rhs;
  int64_t at = ps->col_start[m];
  int32_t c = m;
  for (int32_t j = 0; j < n; ++j) {
    const double l = ps->lb[j], u = ps->ub[j];
    if (X > 0) ps->sense[j] = l == 0.0 ? 'L' : u == 0.0 ? 'G' : 'E';
    else ps->sense[j] = l == 0.0 ? 'G' : u == 0.0 ? 'L' : 'E';
    if (l > -kInf && l != 0.0) {
      ps->col_start[c] = at;
      ps->col_count[c] = 1;
      ps->col_rowidx[at] = j;
      ps->col_value[at++] = X;
      dobj[c++] = X * l;
    }
    if (u < kInf && (u != 0.0 || l == 0.0)) {
      ps->col_start[c] = at;
      ps->col_count[c] = 1;
      ps->col_rowidx[at] = j;
      ps->col_value[at++] = -X;
      dobj[c++] = -X * u;
    }
  }
  ps->col_start[dn] = at;
  for (int32_t i = 0; i < m; ++i) {
    ps->lb[i] = ps->dual_row_lb != nullptr ? ps->dual_row_lb[i] : -kInf;
    ps->ub[i] = ps->dual_row_ub != nullptr ? ps->dual_row_ub[i] : kInf;
  }
  for (int32_t k = m; k < dn; ++k) {
    ps->lb[k] = 0.0;
    ps->ub[k] = kInf;
  }
  // The primal objective is the dual right-hand side. (Symmetry classes are
  // carried to the dual's numbering when they are handed to the presolved
  // problem.)
  std::swap(ps->obj, ps->rhs);
  // Arrays kept longer than the dual's sizes shrink to them (a failing
  // shrink keeps the larger block).
  if (bound_room > dn) {
    resize_n(a, &ps->lb, dn);
    resize_n(a, &ps->ub, dn);
  }
  resize_n(a, &ps->rhs, n);
  detclock_charge(clock, 2 * uint64_t(kept) + 6 * uint64_t(n) + 3 * uint64_t(m));
  const int st = dual_names(env, ps, m, n, dn, X);
  if (st != 0) return st;
  *ncols = dn;
  *nrows = n;
  *sense = -*sense;
  return 0;
}
