// Symmetry classes of an LP's presolve state for folding: the coarsest
// equitable partition of the live rows and columns, kept on the state as
// its row and column orbit maps (first member of each class, in the
// state's numbering).
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

int mipautom_detect_lp(ZLVENV *env, PresolveState *ps, int32_t method, const double *lower, const double *upper,
                       int32_t *folded) {
  *folded = 0;
  if (env == nullptr || ps == nullptr || ps->col_start == nullptr || ps->col_end == nullptr) return 0;
  // Quadratic data are not among what the classes respect: no classes.
  if (ps->q_start != nullptr || ps->q_diag != nullptr || ps->has_q != 0 || ps->cone_layer != nullptr ||
      ps->num_qconstrs > 0)
    return 0;
  const int32_t m = ps->nrows, n = ps->ncols;
  if (m <= 0 || n <= 0) return 0;
  // The columns are coloured by the bounds given (the state's own when none).
  if (lower == nullptr) lower = ps->lb;
  if (upper == nullptr) upper = ps->ub;
  // Ranges are not among the colours the classes respect: a ranged row
  // keeps the problem unfolded.
  for (int32_t i = 0; i < m; ++i)
    if (ps->row_count[i] >= 0 && ps->sense[i] == 'R') return 0;
  Allocator *a = env->allocator;
  DetClock *clock = detmt_env_clock(env);
  // A compact copy over the live rows and columns, in state order.
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] >= 0) nz += ps->col_end[j] - ps->col_start[j];
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 4, sizeof(int64_t), 2 * (int64_t(n) + 1), sizeof(int32_t),
                       nz + 4 * int64_t(n) + 3 * int64_t(m) + 2, sizeof(double), nz + 3 * int64_t(n) + int64_t(m) + 1,
                       sizeof(char), int64_t(m) + 1))
    return 1001;
  void *block = zlvsys_malloc(a, bytes);
  if (block == nullptr) return 1001;
  void *rblock = nullptr;
  // The copies go also when the detection's work arrays throw.
  AtScopeEnd free_copies{[&] {
    zlvsys_free(a, &rblock);
    zlvsys_free(a, &block);
  }};
  int64_t *beg = static_cast<int64_t *>(block), *end = beg + n + 1;
  int32_t *ind = reinterpret_cast<int32_t *>(end + n + 1);
  int32_t *cnt = ind + nz, *colmap = cnt + n, *rowmap = colmap + n, *live_col = rowmap + m, *row_of = live_col + n,
          *live_row = row_of + m, *col_of = live_row + m;
  // The doubles start on an 8-byte boundary: the int32 section (one slot
  // of slack is allocated) is rounded up to an even count.
  const int64_t ints = (nz + 4 * int64_t(n) + 3 * int64_t(m) + 1 + 1) & ~int64_t(1);
  double *val = reinterpret_cast<double *>(ind + ints);
  double *obj = val + nz, *lb = obj + n, *ub = lb + n, *rhs = ub + n;
  char *sense = reinterpret_cast<char *>(rhs + m + 1);
  int32_t mc = 0, nc = 0;
  for (int32_t i = 0; i < m; ++i) {
    row_of[i] = -1;
    if (ps->row_count[i] < 0) continue;
    row_of[i] = mc;
    live_row[mc] = i;
    rhs[mc] = ps->rhs[i];
    sense[mc++] = ps->sense[i];
  }
  int64_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    col_of[j] = -1;
    if (ps->col_count0[j] < 0) continue;
    col_of[j] = nc;
    live_col[nc] = j;
    obj[nc] = ps->obj[j];
    lb[nc] = lower[j];
    ub[nc] = upper[j];
    beg[nc] = k;
    for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
      const int32_t i = ps->col_rowidx[t];
      if (i < 0 || i >= m || row_of[i] < 0 || ps->col_value[t] == 0) continue;
      ind[k] = row_of[i];
      val[k++] = ps->col_value[t];
    }
    end[nc] = k;
    cnt[nc] = int32_t(k - beg[nc]);
    ++nc;
  }
  detclock_charge(clock, uint64_t(nz) + uint64_t(m) + uint64_t(n));
  int st = 0;
  int32_t done = 0;
  // The row-wise copy of the compact matrix for the row-mode graph, built
  // here from the column copy just made, under the conditions the graph
  // entry applies (it copies the rows itself when none is given); entries
  // of a row in column order.
  int64_t *rbeg = nullptr, *rend = nullptr;
  int32_t *rind = nullptr, *rcnt = nullptr;
  double *rval = nullptr;
  if (mc > 0 && nc >= mc && zlvparams_int_or(env, ZLV_PARAM_MEMORYEMPHASIS, 0) == 0) {
    uint64_t rbytes = 0;
    if (zlvsys_size_sum(&rbytes, 3, sizeof(int64_t), 2 * int64_t(mc), sizeof(double), k, sizeof(int32_t),
                        k + int64_t(mc)))
      rblock = zlvsys_malloc(a, rbytes);
    if (rblock != nullptr) {
      rbeg = static_cast<int64_t *>(rblock);
      rend = rbeg + mc;
      rval = reinterpret_cast<double *>(rend + mc);
      rind = reinterpret_cast<int32_t *>(rval + k);
      rcnt = rind + k;
      for (int32_t i = 0; i < mc; ++i) rcnt[i] = 0;
      for (int64_t t = 0; t < k; ++t) ++rcnt[ind[t]];
      int64_t at = 0;
      for (int32_t i = 0; i < mc; ++i) {
        rbeg[i] = rend[i] = at;
        at += rcnt[i];
      }
      for (int32_t j = 0; j < nc; ++j)
        for (int64_t t = beg[j]; t < end[j]; ++t) {
          const int64_t q = rend[ind[t]]++;
          rind[q] = j;
          rval[q] = val[t];
        }
      detclock_charge(clock, 2 * uint64_t(k) + uint64_t(mc));
    }
  }
  if (mc > 0 && nc > 0) {
    for (int32_t j = 0; j < nc; ++j) colmap[j] = j;
    for (int32_t i = 0; i < mc; ++i) rowmap[i] = i;
    SymmGraphInput in{};
    in.ncols = nc;
    in.nrows = mc;
    in.matbeg = beg;
    in.matend = end;
    in.matind = ind;
    in.matval = val;
    in.matcnt = cnt;
    in.obj = obj;
    in.lb = lb;
    in.ub = ub;
    in.rhs = rhs;
    in.sense = sense;
    in.rbeg = rbeg;
    in.rend = rend;
    in.rind = rind;
    in.rval = rval;
    in.rcnt = rcnt;
    st = mipautom_detect_lp(env, &in, method, colmap, rowmap, &done);
  }
  bool nontrivial = false;
  if (st == 0 && done) {
    for (int32_t j = 0; j < nc && !nontrivial; ++j) nontrivial = colmap[j] != j;
    for (int32_t i = 0; i < mc && !nontrivial; ++i) nontrivial = rowmap[i] != i;
  }
  if (st == 0 && nontrivial) {
    zlvsys_free(a, &ps->col_orbit);
    zlvsys_free(a, &ps->row_orbit);
    ps->col_orbit = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n)));
    ps->row_orbit = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m)));
    if (ps->col_orbit == nullptr || ps->row_orbit == nullptr) {
      zlvsys_free(a, &ps->col_orbit);
      zlvsys_free(a, &ps->row_orbit);
      st = 1001;
    } else {
      for (int32_t j = 0; j < n; ++j) ps->col_orbit[j] = col_of[j] >= 0 ? live_col[colmap[col_of[j]]] : j;
      for (int32_t i = 0; i < m; ++i) ps->row_orbit[i] = row_of[i] >= 0 ? live_row[rowmap[row_of[i]]] : i;
      *folded = 1;
    }
  }
  return st;
}
