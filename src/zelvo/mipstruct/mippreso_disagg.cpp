// Disaggregation of rows switched by one binary column: in a big-M row such
// as x1 + x2 + x3 <= M·z, z at one value forces every other column to the
// bound of least activity and at the other value leaves the row redundant.
// Each other column then gets its own two-entry row with z, a tighter
// relaxation; when those rows say all the source row says, it goes.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Scans inequality rows for a binary column that, at one value, leaves the others no slack, and
// replaces or supplements such rows with two-entry rows. The scan changes nothing in the model: it
// records rows and taken columns in shared work arrays, so each find is judged on the same bounds
// and counts. A second phase then appends the new rows in one batch, drops the source rows they
// fully cover and marks the additions as changed. In dual mode the new rows are equations, so a
// per-column lock class decides which columns may be tied to the switch.
constexpr double kInf = 1e20;

inline bool active_col(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }
inline bool is_continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}
inline int32_t flag_word(const PresolveState *ps, int32_t j) {
  return ps->col_lock != nullptr ? ps->col_lock[j] : 0;
}

// The taken columns of one find are the slice [first, first + ntaken) of the arrays in Work, in
// row order.
struct Found {
  int32_t row, z;
  double az;        // switching coefficient in less-than form
  bool keep;        // the source row stays
  int64_t first;    // taken columns in the shared list
  int32_t ntaken;
};

struct Work {
  ZLVENV *env;
  Found *found;
  int32_t *taken;
  double *taken_a;  // less-than-form coefficient of each taken column
  // Zero means not yet classified, a negative value is a result of lock_class, and a positive one
  // is the claiming row plus 1.
  int32_t *cls;     // dual mode: column classes
};

void free_work(Work &w) {
  Allocator *a = w.env->allocator;
  zlvsys_free(a, &w.found);
  zlvsys_free(a, &w.taken);
  zlvsys_free(a, &w.taken_a);
  zlvsys_free(a, &w.cls);
}

// Dual-mode class of column j: -4 excluded, -3 at most one lock each way,
// -2 at most one up-lock, -1 at most one down-lock.
int32_t lock_class(const PresolveState *ps, int32_t j) {
  // A cost that opposes a direction counts as two locks, so a column with positive cost can end
  // only as -1 or -4.
  const double c = ps->obj[j] * ps->obj_sense;
  int32_t up = c > 0 ? 2 : 0, down = c < 0 ? 2 : 0;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] <= 0) continue;
    // An equation blocks both directions, whatever the sign of the coefficient.
    if (ps->sense[r] == 'E') return -4;
    const double a = ps->sense[r] == 'G' ? -ps->col_value[k] : ps->col_value[k];
    if (a > 0) ++up;
    else ++down;
  }
  if (up >= 2 && down >= 2) return -4;
  if (up <= 1 && down <= 1) return -3;
  if (up <= 1) return -2;
  if (down <= 1) return -1;
  return -4;
}

}  // namespace

// With both_sides a row qualifies only if the other value of z makes it redundant; without it such
// a row may still be split but then stays. Returns 0 when there is nothing to do, 1001 when memory
// runs out, or the status of a failing helper.
int mippreso_disaggregate_switched_rows(ZLVENV *env, PresolveState *ps, int32_t limit,
                                        int cost_test, int both_sides, int dual_mode,
                                        int all_rows) {
  if (env == nullptr || ps == nullptr || ps->ctype == nullptr || ps->nrows == 0 || ps->ncols == 0)
    return 0;
  DetClock *clock = clock_of(env);
  Allocator *al = env->allocator;
  const int32_t m = ps->nrows, n = ps->ncols;
  const double tau = ps->feas_tol;
  // The first look at a row uses tau on the stored activities; eps is the stricter tolerance for
  // the sums recomputed later.
  const double eps = std::min(tau, 1e-10), delta = std::max(10 * tau, 1e-6);
  const double Rr = std::min(ps->hidden_1095 / 100.0, 1e4);
  const double Bact = dual_mode ? 1e7 : 1e75;
  // Zeroed so that free_work on an early exit meets null pointers, not garbage.
  Work w{};
  w.env = env;
  if (dual_mode) {
    w.cls = alloc_n<int32_t>(al, n);
    if (w.cls == nullptr) return 1001;
    int32_t left = 0;
    for (int32_t j = 0; j < n; ++j) {
      w.cls[j] = flag_word(ps, j) != 0 ? -4 : 0;
      left += w.cls[j] == 0 && active_col(ps, j);
    }
    if (left == 0) {
      free_work(w);
      return 0;
    }
  }
  int64_t nnz = 0;
  // A row can take no more columns than it has entries, so this total bounds both taken arrays.
  for (int32_t i = 0; i < m; ++i)
    if (ps->row_count[i] > 0) nnz += ps->row_end[i] - ps->row_start[i];
  w.found = alloc_n<Found>(al, m);
  w.taken = alloc_n<int32_t>(al, nnz);
  w.taken_a = alloc_n<double>(al, nnz);
  if (w.found == nullptr || w.taken == nullptr || w.taken_a == nullptr) {
    free_work(w);
    return 1001;
  }
  const int32_t *list = nullptr;
  // A negative count means there is no list of changed rows to follow, and all rows are scanned.
  int32_t nlist = all_rows ? -1 : preutil_changed_lines(ps, false, &list);
  if (nlist < 0) list = nullptr;
  const int32_t total = nlist >= 0 ? nlist : m;
  int32_t nfound = 0;
  int64_t ntaken = 0;
  uint64_t work = 0;
  for (int32_t t = 0; t < total; ++t) {
    const int32_t i = list != nullptr ? list[t] : t;
    if (i < 0 || i >= m) continue;
    const int32_t cnt = ps->row_count[i];
    const char sense = ps->sense[i];
    if (cnt <= 2 || cnt > limit || sense == 'E') continue;
    const RowActivity &act = ps->activity[i];
    if (act.min_inf != 0 || act.max_inf != 0 || act.max > Bact || act.min < -Bact) continue;
    const double sg = sense == 'G' ? -1.0 : 1.0;
    const double b = sg * ps->rhs[i];
    // Negating a row swaps its activity ends: a range of [0, 5] becomes [-5, 0].
    const double Lmin = sense == 'G' ? -act.max : act.min;
    const double Lmax = sense == 'G' ? -act.min : act.max;
    work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    // Switching column.
    int32_t z = -1, cand = -1;
    double az = 0, cand_a = 0;
    bool nonc = false, reject = false;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j)) continue;
      if (!is_continuous(ps, j)) nonc = true;
      if (z >= 0 || ps->ctype[j] != 'B') continue;
      const double a = sg * ps->row_value[k];
      if (!(std::fabs(a) > delta)) continue;
      // For x1 + x2 + x3 - 3z <= 0 with all columns binary, Lmin is -3 and Lmax is 3. Taking z out
      // of Lmin gives 0 = b, so z = 0 is tight; at z = 1 the largest activity is 3 - 3 = 0, so the
      // row is freed.
      const bool tight = a >= 0 ? std::fabs(Lmin + a - b) <= tau : std::fabs(Lmin - a - b) <= tau;
      const bool freed = a >= 0 ? Lmax - a - b <= tau : Lmax + a - b <= tau;
      if (!tight || (both_sides && !freed)) continue;
      if (freed || both_sides) {
        z = j;
        az = a;
      } else if (cand >= 0) {
        // Two columns that are merely tight leave the choice of switch ambiguous.
        reject = true;
      } else {
        cand = j;
        cand_a = a;
      }
    }
    if (!nonc) continue;
    if (z < 0) {
      if (reject || cand < 0) continue;
      z = cand;
      az = cand_a;
    }
    // The other columns.
    double mn = 0, mx = 0;
    const int64_t first = ntaken;
    bool all_taken = true;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && !reject; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j) || j == z) continue;
      const double a = sg * ps->row_value[k], l = ps->lb[j], u = ps->ub[j];
      // One negligible coefficient or range, such as a fixed column, rejects the whole row.
      if (!(std::fabs(a) > delta) || !(std::fabs(a) * (u - l) > delta)) reject = true;
      mn += a > 0 ? a * l : a * u;
      mx += a > 0 ? a * u : a * l;
      // The range becomes the coefficient of z in an equation, so very wide or narrow columns are
      // excluded, for later rows too.
      if (dual_mode && w.cls[j] == 0 && (u - l >= Rr || u - l <= 1 / Rr)) w.cls[j] = -4;
    }
    if (reject) continue;
    bool valid, other;
    if (az < 0) {
      valid = std::fabs(mn - b) <= eps;
      other = mx + az - b <= eps;
    } else {
      valid = std::fabs(mn + az - b) <= eps;
      other = mx - b <= eps;
    }
    if (!valid || (both_sides && !other)) continue;
    // Cost test: z's cost must clearly outweigh what the rows give up.
    if (cost_test) {
      double c = ps->obj[z] * ps->obj_sense;
      // With az >= 0 it is z = 0 that relaxes the row, so the cost of relaxing it has the opposite
      // sign.
      if (az >= 0) c = -c;
      if (c <= 1e-10) continue;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && !reject; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (!active_col(ps, j) || j == z) continue;
        const double a = sg * ps->row_value[k], r = ps->ub[j] - ps->lb[j];
        // The share of the switch this column can use up. With p at 0 the test fails once tt
        // exceeds about 0.91: at 0.95, 0.05c is less than 0.095c.
        const double tt = r * std::fabs(a) / std::fabs(az);
        double p = ps->obj[j] * ps->obj_sense * r;
        if (a < 0) p = -p;
        if ((1 - tt) * c < (tt * c + std::max(p, 0.0)) * 0.1 + 1e-10) reject = true;
      }
      if (reject) continue;
    }
    // Columns taken.
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j) || j == z) continue;
      const double a = sg * ps->row_value[k];
      if (dual_mode) {
        if (w.cls[j] == 0) w.cls[j] = lock_class(ps, j);
        const int32_t c = w.cls[j];
        // This row must be the one lock in the direction it blocks; then x can move to its far
        // bound once z frees it, and an equation loses no optimum.
        if (!(c == -3 || (c == -2 && a > 0) || (c == -1 && a < 0))) {
          all_taken = false;
          continue;
        }
        // A second equation could tie the same column to another switch.
        w.cls[j] = i + 1;  // claimed by this row only
        work += uint64_t(ps->col_end[j] - ps->col_start[j]);
      }
      w.taken[ntaken] = j;
      w.taken_a[ntaken++] = a;
    }
    if (ntaken == first) continue;
    // The source row may go only if it is redundant at the other value of z and no column was
    // passed over.
    w.found[nfound++] = Found{i, z, az, !other || !all_taken, first, int32_t(ntaken - first)};
  }
  int status = 0;
  if (nfound > 0) {
    const int32_t first_row = ps->nrows;
    status = preutil_add_rows(env, ps, int32_t(ntaken), dual_mode ? 'E' : 'L', 0.0);
    if (status == 0) status = preutil_grow_matrix(env, ps, 2 * ntaken);
    int32_t r = first_row;
    for (int32_t f = 0; f < nfound && status == 0; ++f) {
      const Found &fd = w.found[f];
      for (int32_t q = 0; q < fd.ntaken; ++q, ++r) {
        const int32_t x = w.taken[fd.first + q];
        const double a = w.taken_a[fd.first + q], l = ps->lb[x], u = ps->ub[x];
        double cx, cz, rhs;
        if (fd.az >= 0) {  // z at 1 forces x to its bound of least activity
          cx = a > 0 ? 1 : -1;
          cz = u - l;
          rhs = a > 0 ? u : -l;
        } else {  // z at 0 does
          // With x in [2, 5] and a > 0 this gives x - 3z <= 2: z = 0 holds x at 2 and z = 1 allows
          // 5.
          cx = a > 0 ? 1 : -1;
          cz = -(u - l);
          rhs = a > 0 ? l : -u;
        }
        int64_t pos = ps->row_start[r];
        ps->row_colidx[pos] = x;
        ps->row_value[pos++] = cx;
        ps->row_colidx[pos] = fd.z;
        ps->row_value[pos++] = cz;
        ps->row_end[r] = pos;
        // Rows are filled in sequence, since each one sets where the next begins.
        ps->row_start[r + 1] = pos;
        ps->row_count[r] = 2;
        ps->rhs[r] = rhs;
        ++ps->col_count0[x];
        ++ps->col_count0[fd.z];
        // The switch is binary and counts as one integer column; x adds another unless continuous.
        if (ps->row_int_count != nullptr) ps->row_int_count[r] = is_continuous(ps, x) ? 1 : 2;
      }
      if (!fd.keep)
        status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                      ps->row_count, ps->col_count0, fd.row, 0, 1);
    }
    if (status == 0) status = preutil_compact_rows(env, ps);
    for (int32_t i = first_row; i < ps->nrows && status == 0; ++i)
      presolve_mark_changed(ps, i, 0, 0, clock);
  }
  detclock_charge(clock, work);
  free_work(w);
  return status;
}
