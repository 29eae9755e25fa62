// Subset rows of the mixed-integer presolve: an inequality pivot against
// the rows that contain its active columns in one ratio, and covering
// pivots over binary columns against covering rows.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/precoeff.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/presub.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Looks for rows that contain a pivot row's active columns in one ratio, and uses the pair to drop
// a row, tighten a bound or shrink a coefficient. presub_subset_rows walks the pivot's columns one
// by one and advances a progress number per row; a row that reaches the pivot's length L goes to
// parallel_rules, which compares activity ranges. If that changes nothing, covering_rules may
// follow with integer cover counts. The progress arrays in SubsetWork are shared by successive
// pivots and have to be back at zero before the next one starts.
constexpr double kInf = 1e20;
// Third-mask bit that keeps covering pivots out of this reduction.
constexpr uint64_t kSkipCovering = preutil_mask_bit(33);

DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
double round_away(double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(-x + 0.5); }

bool near_integer(double x) { return std::fabs(x - round_away(x)) <= 1e-13; }

// Outcome of the rules for one pair.
enum PairOutcome { kNothing = 0, kChanged = 1, kRemovedCandidate = 2, kRemovedPivot = 3 };

// Scratch of one presub_subset_rows call, which fills it and hands it to free_work on each way out
// after allocation.
struct SubsetWork {
  ZLVENV *env;
  PresolveState *ps;
  DetClock *clock;
  // 0 means not started, k means k pivot columns matched, and -1 means finished for this pivot.
  // cov uses the same scale.
  int32_t *par;      // parallel progress per row
  int32_t *cov;      // covering progress per row
  // Meaningful once par is at least 1.
  double *ratio;     // candidate / pivot coefficient at the first column
  int32_t *touched;  // rows whose progress was set, two slots per row
  // Kept from pivot to pivot, unlike par and cov.
  int32_t *kind;     // 1 all binary, -1 a pivot that is not, 0 unknown
  double *coefs;     // scratch of the covering rules
  int64_t *positions;
  int32_t *pcols;    // active columns of the pivot
  double *pvals;
  StampMarks marks;
  uint64_t work;
};

int drop_row(SubsetWork &w, int32_t i) {
  PresolveState *ps = w.ps;
  return presolve_drop_vector(w.env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                              ps->row_count, ps->col_count0, i, 1, 1);
}

// Writes coefficient value of column j in row i into both copies; a zero
// takes the entry out of the row. The coefficient change counts the
// modification and, for a zero, already takes the entry out of the
// column and its count.
void set_coefficient(SubsetWork &w, int32_t i, int64_t at, double value) {
  PresolveState *ps = w.ps;
  const int32_t j = ps->row_colidx[at];
  // Needs the old value from the row copy, so the overwrite comes after it. Taking out a zero can
  // shift entries, so positions saved for this row must not be used afterwards.
  precoeff_change_coef(ps, i, j, w.clock, ps->row_value[at], value);
  ps->row_value[at] = value;
  if (value == 0.0) precoeff_compact_row(ps, i, w.clock);
}

// The rules for pivot p (count L) and candidate c with ratio lambda.
int parallel_rules(SubsetWork &w, int32_t p, int32_t L, int32_t c, PairOutcome *out) {
  PresolveState *ps = w.ps;
  *out = kNothing;
  const double lambda = w.ratio[c];
  const char sp = ps->sense[p], sc = ps->sense[c];
  // Once p is scaled by lambda, both rows must limit the same side. An equality limits both sides
  // and so fits either way.
  const bool agree = sc == 'E' || (lambda > 0 && sc == sp) || (lambda < 0 && sc != sp);
  if (!agree) return 0;
  // U and q bring the pair into <= form: q * p <= q * rhs[p] and U * c <= U * rhs[c], the latter
  // with equality for 'E'. For x + y >= 1 and 2x + 2y + z >= 3, U is -1 and q is -2.
  const double U = (lambda > 0 && sp == 'L') || (lambda < 0 && sp == 'G') ? 1.0 : -1.0;
  const double q = U * lambda;
  const RowActivity &ap = ps->activity[p], &ac = ps->activity[c];
  double S, R;
  // S and R are the ends of q times the pivot's activity; a negative q swaps minimum and maximum.
  if (q > 0) {
    S = ap.min_inf > 0 ? -kInf : q * ap.min;
    R = ap.max_inf > 0 ? kInf : q * ap.max;
  } else {
    S = ap.max_inf > 0 ? -kInf : q * ap.max;
    R = ap.min_inf > 0 ? kInf : q * ap.min;
  }
  double Lc, Uc;
  if (U > 0) {
    Lc = ac.min_inf > 0 ? -kInf : ac.min;
    Uc = ac.max_inf > 0 ? kInf : ac.max;
  } else {
    Lc = ac.max_inf > 0 ? -kInf : -ac.max;
    Uc = ac.min_inf > 0 ? kInf : -ac.min;
  }
  // Range of the rest, U * c - q * p. An infinite end on either side leaves that end open, which
  // blocks the matching test below.
  const double Lr = (Lc <= -kInf || S <= -kInf) ? -kInf : Lc - S;
  const double Ur = (Uc >= kInf || R >= kInf) ? kInf : Uc - R;
  const double a = U * ps->rhs[c] - q * ps->rhs[p];
  const double tol = ps->feas_tol, d = 0.1 * tol;
  // a is the room for the rest when the pivot is tight. Take x + y <= 4 and 2x + 2y + z <= r with
  // z in [0, 1]. For r = 8, a and Lr are 0, so c implies p and p goes. For r = 10, a is 2 and Ur
  // is 1, so p implies c and c goes.
  if (a - Lr <= d) {
    *out = kRemovedPivot;
    return drop_row(w, p);
  }
  if (Ur - a <= d && sc != 'E') {
    *out = kRemovedCandidate;
    return drop_row(w, c);
  }
  // With one extra column its own bounds give the rest directly, which still works when the shared
  // columns have infinite activity.
  if (ps->row_count[c] != L + 1) return 0;
  // The one column of c beyond the pivot's.
  int64_t kp = ps->row_start[p], ep = ps->row_end[p];
  int64_t kc = ps->row_start[c], ec = ps->row_end[c];
  int64_t at = -1;
  // Walks the live entries of both rows together. It relies on the shared columns standing in the
  // same order, so that the first difference is the extra column.
  while (kc < ec) {
    if (ps->col_count0[ps->row_colidx[kc]] <= 0) {
      ++kc;
      continue;
    }
    if (kp < ep && ps->col_count0[ps->row_colidx[kp]] <= 0) {
      ++kp;
      continue;
    }
    if (kp >= ep || ps->row_colidx[kp] != ps->row_colidx[kc]) {
      at = kc;
      break;
    }
    ++kp;
    ++kc;
  }
  w.work += uint64_t(ec - ps->row_start[c]) + uint64_t(ep - ps->row_start[p]);
  if (at < 0) return 0;
  const int32_t e = ps->row_colidx[at];
  const double wc = U * ps->row_value[at];
  const double l = ps->lb[e], u = ps->ub[e];
  const bool integral = ps->ctype != nullptr && ps->ctype[e] != 'C' && ps->ctype[e] != 'c';
  // The equality turns the pivot into a bound on e, wc * x_e >= a. For x + y <= 4 and x + y + z =
  // 6, a is 2, so z >= 2 says the same as p and p can go. Integral columns round inwards, with
  // int_tol as slack.
  if (sc == 'E') {
    const double h = a / wc, eps = ps->int_tol;
    double Lb = l, Ub = u;
    if (wc > 0) Lb = std::max(l, integral ? std::ceil(h - eps) : h);
    else Ub = std::min(u, integral ? std::floor(h + eps) : h);
    // The implied bound passes the opposite one by more than the tolerance, so the two rows and
    // the bounds of e cannot hold together.
    if (Lb > u + tol || Ub < l - tol) return 1117;
    int s = 0;
    // Bounds that meet, or cross within the tolerance, fix the column instead of leaving an empty
    // interval.
    if (Lb + 1e-10 > Ub) {
      presolve_set_column_bound(ps, e, 'L', w.clock, Lb);
      s = preutil_fix_column(w.env, ps, e, Lb);
      if (s == 0) s = presolve_fix_column_at_bound(w.env, ps, e, 0);
    } else if (Lb > l + 1e-10) {
      presolve_set_column_bound(ps, e, 'L', w.clock, Lb);
    } else if (Ub < u - 1e-10) {
      presolve_set_column_bound(ps, e, 'U', w.clock, Ub);
    }
    if (s != 0) return s;
    *out = kRemovedPivot;
    return drop_row(w, p);
  }
  // v is a minus the smallest value the rest can take. Near zero or below, c is at least as tight
  // as p for each value of e.
  const double v = wc > 0 ? a - wc * l : a - wc * u;
  if (v <= d) {
    *out = kRemovedPivot;
    return drop_row(w, p);
  }
  if ((wc > 0 ? wc * u : wc * l) - a <= d) {
    *out = kRemovedCandidate;
    return drop_row(w, c);
  }
  // Example: x + y <= 4 and x + y + 5b <= 7 give a = v = 3, so c becomes x + y + 2b <= 4. At b = 1
  // the limit on x + y stays 2; at b = 0 it drops to the pivot's 4. With a negative wc the slack
  // sits at b = 1, so the right-hand side stays.
  if (ps->ctype != nullptr && ps->ctype[e] == 'B' && v > 10 * tol) {
    // The binary's coefficient shrinks by the slack the pivot leaves.
    const double nw = wc > 0 ? wc - v : wc + v;
    if (wc > 0) ps->rhs[c] += U * -v;
    set_coefficient(w, c, at, U * nw);
    *out = kChanged;
  }
  return 0;
}

// Covering rules for a covering pivot p (cover number g, unit cover flag)
// and candidate c over binary columns.
int covering_rules(SubsetWork &w, int32_t p, int32_t L, int32_t c, int32_t g, bool unit) {
  PresolveState *ps = w.ps;
  // t brings c into >= form, so b is the demand its columns have to cover.
  const double t = ps->sense[c] == 'G' ? 1.0 : -1.0;
  const double b = t * ps->rhs[c];
  presub_stamps_next(w.env, &w.marks);
  for (int32_t q = 0; q < L; ++q) presub_stamps_mark(&w.marks, w.pcols[q]);
  int32_t nshared = 0, nrest = 0;
  bool rest_positive = true;
  double rest_sum = 0, rest_max = -kInf;
  const int64_t cb = ps->row_start[c], ce = ps->row_end[c];
  w.work += uint64_t(ce - cb) + uint64_t(L);
  for (int64_t k = cb; k < ce; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (ps->col_count0[j] <= 0) continue;
    const double x = t * ps->row_value[k];
    if (presub_stamps_marked(&w.marks, j)) {
      w.coefs[nshared++] = round_away(x);
    } else if (ps->ctype[j] == 'B' && near_integer(x)) {
      w.positions[nrest++] = k;
      if (x > 1e-13) {
        rest_sum += x;
        rest_max = std::max(rest_max, x);
      } else {
        rest_positive = false;
      }
    } else {
      return 0;
    }
  }
  w.kind[c] = 1;
  // If the other columns cannot reach b, some shared column must be 1, which is what a unit pivot
  // demands. For x1 + x2 >= 1 and 2x1 + 2x2 + y1 + y2 >= 3 the y columns reach 2, and 2.5 > 2
  // drops p.
  if (unit && b - 0.5 > rest_sum) return drop_row(w, p);
  if (!rest_positive || nrest == 0 || nshared == 0) return 0;
  double G;
  // The pivot forces at least g shared columns to 1, so these supply at least the sum of the g
  // smallest coefficients.
  if (g == 1) {
    G = *std::min_element(w.coefs, w.coefs + nshared);
  } else {
    sort_dbl_asc(nshared, w.coefs, w.clock);
    G = 0;
    for (int32_t q = 0; q < std::min(g, nshared); ++q) G += w.coefs[q];
  }
  const double O = round_away(b) - G;
  if (O < 1e-10) return drop_row(w, c);
  // O is what the rest must still supply, and a larger coefficient has no further effect. With x1
  // + x2 + x3 >= 2 and x1 + x2 + x3 + 4y + z >= 3, G is 2 and O is 1, so 4 becomes 1. O is not
  // zero here, so no entry leaves the row and the saved positions hold.
  if (rest_max > O) {
    for (int32_t q = 0; q < nrest; ++q) {
      const int64_t k = w.positions[q];
      if (round_away(t * ps->row_value[k]) > O) set_coefficient(w, c, k, t * O);
    }
  }
  return 0;
}

void free_work(SubsetWork &w) {
  Allocator *a = w.env->allocator;
  if (w.par) zlvsys_free(a, &w.par);
  if (w.cov) zlvsys_free(a, &w.cov);
  if (w.ratio) zlvsys_free(a, &w.ratio);
  if (w.touched) zlvsys_free(a, &w.touched);
  if (w.kind) zlvsys_free(a, &w.kind);
  if (w.coefs) zlvsys_free(a, &w.coefs);
  if (w.positions) zlvsys_free(a, &w.positions);
  if (w.pcols) zlvsys_free(a, &w.pcols);
  if (w.pvals) zlvsys_free(a, &w.pvals);
  presub_stamps_free(w.env, &w.marks);
}

template <typename T>
T *alloc_n(ZLVENV *env, int64_t n) {
  // Asks for at least one element, so an empty dimension is no special case; the zero fill is the
  // starting state of the progress arrays.
  return static_cast<T *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(T)));
}

}  // namespace

int presub_subset_rows(ZLVENV *env, PresolveState *ps, double *effort) {
  const int32_t m = ps->nrows, n = ps->ncols;
  if (m <= 0) return 0;
  // Starts with null pointers, so free_work can run after a partly failed allocation.
  SubsetWork w{};
  w.env = env;
  w.ps = ps;
  w.clock = clock_of(env);
  w.marks = StampMarks{nullptr, 2, 0};
  w.par = alloc_n<int32_t>(env, m);
  w.cov = alloc_n<int32_t>(env, m);
  w.ratio = alloc_n<double>(env, m);
  w.touched = alloc_n<int32_t>(env, 2 * int64_t(m) + 1);
  w.kind = alloc_n<int32_t>(env, m);
  w.coefs = alloc_n<double>(env, n);
  w.positions = alloc_n<int64_t>(env, n);
  w.pcols = alloc_n<int32_t>(env, n);
  w.pvals = alloc_n<double>(env, n);
  int32_t *visit = nullptr;
  int status = 0;
  if (w.par == nullptr || w.cov == nullptr || w.ratio == nullptr || w.touched == nullptr ||
      w.kind == nullptr || w.coefs == nullptr || w.positions == nullptr || w.pcols == nullptr ||
      w.pvals == nullptr || presub_stamps_create(env, &w.marks, n) != 0 ||
      preutil_borrow_work(env, ps, &visit) != 0) {
    free_work(w);
    return 1001;
  }
  double B;
  int32_t per_column;
  presub_work_limits(env, ps, &B, &per_column);
  int32_t nvisit = 0;
  if (!presolve_collect_changed_rows(ps, visit, &nvisit, w.clock)) {
    nvisit = m;
    for (int32_t i = 0; i < m; ++i) visit[i] = i;
  }
  const bool covering_on = !preutil_skips(ps->mask3, kSkipCovering);
  const int32_t rows0 = ps->rows_removed, cols0 = ps->cols_removed;
  const int64_t bounds0 = ps->bounds_tightened, coefs0 = ps->coefs_modified;
  // A setting of 0.01 admits ratios below 100; zero or less leaves the limit at kInf.
  const double inv_ratio_tol = ps->hidden_1055 > 0 ? 1.0 / ps->hidden_1055 : kInf;
  double W = 0, M = 1;
  int64_t pivots = 0;
  for (int32_t vi = 0; vi < nvisit && status == 0; ++vi) {
    if (!(W < M * B)) break;
    const int32_t p = visit[vi];
    if (p < 0 || p >= m || ps->row_count[p] < 2 || ps->sense[p] == 'E') continue;
    // Active columns of the pivot; a crowded column keeps it out.
    int32_t L = 0;
    bool crowded = false, binary = true;
    for (int64_t k = ps->row_start[p]; k < ps->row_end[p]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      // The rows of each pivot column get scanned, so a long column is costly. Skipping that
      // column alone would spoil the containment test, hence the whole pivot is passed over.
      if (ps->col_count0[j] > per_column) {
        crowded = true;
        break;
      }
      if (ps->ctype == nullptr || ps->ctype[j] != 'B') binary = false;
      w.pcols[L] = j;
      w.pvals[L] = ps->row_value[k];
      ++L;
    }
    w.work += uint64_t(ps->row_end[p] - ps->row_start[p]);
    if (crowded || L < 2) continue;
    // Covering classification.
    const double s = ps->sense[p] == 'G' ? 1.0 : -1.0;
    const bool all_binary =
        binary && ps->row_int_count != nullptr && ps->row_int_count[p] == ps->row_count[p];
    int32_t g = 0;
    bool unit = false;
    if (all_binary && covering_on) {
      const double r = s * ps->rhs[p];
      double lo = kInf, hi = -kInf;
      bool ones = std::fabs(r - 1) <= 1e-13;
      for (int32_t q = 0; q < L; ++q) {
        const double x = s * w.pvals[q];
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        if (!(std::fabs(x - 1) <= 1e-13)) ones = false;
      }
      if (r > 1e-10 && lo > 1e-10) {
        if (hi >= r) {
          g = 1;
        } else {
          // Lower limit on the number of columns at 1: r = 5 with largest coefficient 2 gives
          // ceil(2.4) = 3. The 0.1 stops noise just above an integer from adding one; a smaller g
          // merely weakens the rules.
          const double c = std::ceil(r / hi - 0.1);
          g = (c >= 1 && c <= 2147483647.0) ? int32_t(c) : 1;
        }
        unit = ones;
      }
    }
    w.kind[p] = all_binary ? 1 : -1;
    ++pivots;
    // -1 keeps the pivot from matching itself, since k starts at 0.
    w.par[p] = w.cov[p] = -1;
    int32_t nt = 0;
    w.touched[nt++] = p;
    bool pivot_gone = false;
    for (int32_t k = 0; k < L && !pivot_gone && status == 0; ++k) {
      const int32_t j = w.pcols[k];
      const double a = w.pvals[k];
      bool advanced = false;
      for (int64_t e = ps->col_start[j]; e < ps->col_end[j] && status == 0; ++e) {
        const int32_t c = ps->col_rowidx[e];
        const double v = ps->col_value[e];
        // A row with fewer than L entries cannot contain the pivot.
        if (ps->row_count[c] < L || v == 0.0) continue;
        const bool cov_row = g > 0 && ps->sense[c] != 'E';
        // Parallel track.
        bool par_step = false, recorded = false;
        if (w.par[c] == k || (w.par[c] == 0 && cov_row && w.cov[c] == k)) {
          par_step = true;
          if (w.par[c] == 0) {
            w.ratio[c] = v / a;
            if (std::fabs(w.ratio[c]) < inv_ratio_tol) {
              w.par[c] = 1;
              w.touched[nt++] = c;
              recorded = true;
              advanced = true;
            }
          } else if (std::fabs(v - w.ratio[c] * a) <= 1e-10 * std::fabs(a)) {
            // Advances by one per matched column. Once started, a row that lacks a column or
            // breaks the ratio falls behind k and cannot reach L.
            ++w.par[c];
            advanced = true;
          }
        }
        // Covering track.
        if (cov_row && w.kind[c] != -1 && (par_step || w.cov[c] == k)) {
          const double t = ps->sense[c] == 'G' ? 1.0 : -1.0;
          const double tv = t * v, tr = t * ps->rhs[c];
          // covering_rules adds up rounded coefficients, so this track admits just positive
          // integral ones with a positive integral right-hand side.
          if (tv > 1e-10 && tr > 1e-10 && near_integer(tv) && near_integer(tr)) {
            if (w.cov[c] == 0) {
              w.cov[c] = 1;
              if (!recorded) w.touched[nt++] = c;
              advanced = true;
            } else if (w.cov[c] == k) {
              ++w.cov[c];
              advanced = true;
            }
          }
        }
        if (w.par[c] != L) continue;
        PairOutcome out = kNothing;
        status = parallel_rules(w, p, L, c, &out);
        if (status != 0) break;
        if (out == kRemovedPivot) {
          pivot_gone = true;
          break;
        }
        w.par[c] = -1;
        if (w.cov[c] == L) {
          // Leaves out a pair that parallel_rules has changed or a candidate it has dropped, as
          // the progress no longer describes that row.
          if (out == kNothing && ps->row_count[c] > 0 && g > 0) {
            status = covering_rules(w, p, L, c, g, unit);
            if (status != 0) break;
            // covering_rules reports no outcome, so a dropped pivot is recognised by its row
            // count.
            if (ps->row_count[p] <= 0) {
              pivot_gone = true;
              break;
            }
          }
          w.cov[c] = -1;
        }
      }
      W += double(std::max(ps->col_count0[j], 0));
      // No row advanced at this column, so none can still reach L for this pivot.
      if (!advanced) break;
    }
    W += double(std::max(ps->row_count[p], 0));
    // Clears through the touched list instead of over m rows. Progress left behind would pass for
    // matches of the next pivot.
    for (int32_t q = 0; q < nt; ++q) w.par[w.touched[q]] = w.cov[w.touched[q]] = 0;
    const double gain = 20.0 * double(ps->rows_removed - rows0) +
                        40.0 * double(ps->cols_removed - cols0) +
                        10.0 * double(ps->bounds_tightened - bounds0) +
                        double(ps->coefs_modified - coefs0);
    // Success earns budget: one row removed in 100 pivots gives 20 / 100 + 0.1 = 0.3, so the loop
    // ends once W reaches 0.3 * B. Without gains the limit is 0.1 * B, and it is capped at 10 * B.
    M = std::min(10.0, gain / double(pivots) + 0.1);
  }
  detclock_charge(w.clock, w.work);
  // Reports the used share of the budget, at most 1 per call, and leaves the caller's total alone
  // on failure.
  if (status == 0 && effort != nullptr) *effort += std::min(1.0, W / B);
  preutil_return_work(env, ps, &visit);
  free_work(w);
  return status;
}
