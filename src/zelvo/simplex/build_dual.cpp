// Dual crash basis: every column at the bound its reduced cost favours,
// unit rows (equalities of all-one coefficients) balanced with a dual value
// and a basic column of their own, the rest covered by a triangular crash
// among zero-cost columns.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/simplex/quality.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/sparse.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"
#include "zelvo/simplex/build_core.h"

namespace {

// Stands for an empty minimum or maximum. With no column at the lower bound minL stays 1e75, and
// with none at the upper bound maxU stays -1e75, so an empty side passes the feasibility tests in
// process_unit_row.
constexpr double kBig = 1e75;

// State of one construction, handed by reference through the helpers. The scratch pointers lie in
// block, except rbeg and rcol, which share a block of their own.
struct DualCrash {
  ZLVENV *env;
  ZLVLP *lp;
  LpData *d;
  // Status codes: 0 at the lower bound, 1 basic, 2 at the upper bound, 3 free.
  int32_t *stat;
  int32_t *head;
  double *dj;
  int32_t k = 0;
  double epopt = 1e-6;
  double eprhs = 1e-6;
  DetClock *clock = nullptr;
  // Scratch.
  void *block = nullptr;
  int32_t *mark = nullptr;       // m: entry count of a unit row
  int64_t *rbeg = nullptr;       // m + 1
  int32_t *rcol = nullptr;       // entries of the unit rows
  int32_t *cand = nullptr;       // max(m, L)
  int32_t *work = nullptr;       // max(m, L)
  // Used twice: during the unit rows it marks fixed columns and columns of rows already handled;
  // before the triangular crash it is refilled to bar fixed columns and those with a nonzero
  // reduced cost.
  int32_t *excl = nullptr;       // L
  CrashRowRecord *rows = nullptr;
  double *keys = nullptr;        // L
  int32_t *win = nullptr;        // longest unit row
};

double lower(const DualCrash &c, int32_t j) { return c.d->lb[j]; }
double upper(const DualCrash &c, int32_t j) { return c.d->ub[j]; }
double range(const DualCrash &c, int32_t j) { return upper(c, j) - lower(c, j); }
int32_t nnz(const DualCrash &c, int32_t j) { return c.d->matcnt[j]; }

// Unit rows: marks and the row lists of their non-fixed matrix columns.
// Returns the number of unit rows, or -1 on memory shortage.
int32_t find_unit_rows(DualCrash &c) {
  // Two passes over the matrix columns: the first counts entries per row, the second fills the
  // lists. A mark of -1 rules a row out, because it is no equality or has a coefficient more than
  // 1e-10 away from 1, and later entries cannot revive it. Fixed columns are skipped, so their
  // coefficients do not matter.
  LpData *d = c.d;
  const int32_t m = d->rows, E = d->wcols;
  for (int32_t i = 0; i < m; ++i) c.mark[i] = d->sense[i] == 'E' ? 0 : -1;
  for (int32_t j = 0; j < E; ++j) {
    if (buildcore_kind(c.lp, j) == 2) continue;
    SparseVec col;
    sparse_get_column(c.lp, j, &col);
    for (int32_t e = 0; e < col.count; ++e) {
      const int32_t r = col.indices[e];
      if (c.mark[r] < 0) continue;
      if (std::fabs(col.values[e] - 1.0) <= 1e-10)
        c.mark[r]++;
      else
        c.mark[r] = -1;
    }
  }
  int32_t units = 0;
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (c.mark[i] < 0) c.mark[i] = 0;
    if (c.mark[i] > 0) ++units;
    total += c.mark[i];
  }
  // Leaves before the allocation, so rbeg stays null, which build_dual_crash_basis tests before
  // freeing.
  if (units == 0) return 0;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, sizeof(int64_t), int64_t(m) + 1, sizeof(int32_t), total + 1))
    return -1;
  auto *p = static_cast<char *>(zlvsys_malloc(c.env->allocator, bytes));
  if (p == nullptr) return -1;
  uint64_t first = 0;
  zlvsys_size_sum(&first, 1, sizeof(int64_t), int64_t(m) + 1);
  c.rbeg = reinterpret_cast<int64_t *>(p);
  c.rcol = reinterpret_cast<int32_t *>(p + first);
  c.rbeg[0] = 0;
  for (int32_t i = 0; i < m; ++i) c.rbeg[i + 1] = c.rbeg[i] + c.mark[i];
  // Fill with the rows' own cursors: rbeg[i] moves to the row's end, then
  // the begins are restored.
  for (int32_t j = 0; j < E; ++j) {
    // The same columns as in the count have to be skipped, or a row's cursor would run into the
    // next row's list.
    if (buildcore_kind(c.lp, j) == 2) continue;
    SparseVec col;
    sparse_get_column(c.lp, j, &col);
    for (int32_t e = 0; e < col.count; ++e) {
      const int32_t r = col.indices[e];
      if (c.mark[r] > 0) c.rcol[c.rbeg[r]++] = j;
    }
  }
  // After the fill rbeg[i] holds the begin of row i + 1, so a shift by one restores the offsets.
  // With counts 2 and 3 they go from 0, 2, 5 to 2, 5, 5 and back. The loop runs downwards so that
  // a value is read before it is overwritten.
  for (int32_t i = m; i > 0; --i) c.rbeg[i] = c.rbeg[i - 1];
  c.rbeg[0] = 0;
  buildcore_charge(c.clock, 2 * uint64_t(d->matcnt != nullptr ? total : 0) + uint64_t(m));
  return units;
}

// Balance of a dual-feasible unit row by moving columns between their
// bounds; returns the column to make basic or -1.
int32_t balance_row(DualCrash &c, int32_t r, double a, double b, double minL, double maxL,
                    double minU, double maxU) {
  // A row already at its right-hand side gets no basic column here. Otherwise columns change
  // bounds in the order of their reduced costs until the activity a reaches b: raising moves them
  // from lower to upper, smallest reduced cost first, and lowering does the reverse.
  if (std::fabs(a - b) <= c.eprhs) return -1;
  const bool raising = a < b;
  const int64_t rb = c.rbeg[r];
  const int32_t cnt = c.mark[r];
  int32_t *W = c.win;
  int32_t wb = 0, we = cnt;  // W = win[wb, we)
  for (int32_t t = 0; t < cnt; ++t) W[t] = c.rcol[rb + t];
  double lo = raising ? minL : minU;
  double hi = raising ? maxL : maxU;
  int64_t moves = 0;
  int32_t free_col = -1;
  uint64_t work = 0;
  // False when the side that could move is empty, as lo is then 1e75 and hi -1e75; s becomes so
  // large that a single sweep ends the search.
  if (lo - hi < c.epopt) {
    // Bisection on the dual value y. If flipping the columns up to y does not overshoot b, the
    // flips are kept and the window starts behind them; otherwise it shrinks to those columns.
    // Raising from a = 0 to b = 5 with reduced costs 1, 2, 6 and ranges 3, 4, 10: y = 3.5 gives 7,
    // so 6 drops out; y = 1.5 gives 3, which is kept; the column with 2 then crosses b in the
    // sweeps.
    for (int32_t passes = 0; passes <= we - wb; ++passes) {
      const double y = 0.5 * (lo + hi);
      double ap = a;
      double rest = raising ? kBig : -kBig;
      double mext = raising ? -kBig : kBig;
      int32_t front = wb, pass_free = -1;
      int32_t p = wb;
      while (p < we) {
        const int32_t j = W[p];
        const int32_t st = c.stat[j];
        const double dj = c.dj[j];
        ++work;
        if (st == 3) {
          if (pass_free < 0 || std::fabs(dj) > std::fabs(c.dj[pass_free])) pass_free = j;
          ++p;
        } else if (raising) {
          if (st == 0 && dj <= y) {
            std::swap(W[p], W[front++]);
            ap += range(c, j);
            mext = std::max(mext, dj);
          } else if (st == 0) {
            rest = std::min(rest, dj);
          }
          ++p;
        } else if (st == 0) {
          // p stays put, because the column swapped in from the end has not been looked at yet.
          std::swap(W[p], W[--we]);
        } else {
          if (st == 2 && dj >= y) {
            std::swap(W[p], W[front++]);
            ap -= range(c, j);
            mext = std::min(mext, dj);
          } else if (st == 2) {
            rest = std::max(rest, dj);
          }
          ++p;
        }
      }
      if (pass_free >= 0) {
        // A free column can take up the residual, so the passes end before this pass's trial flips
        // reach stat.
        free_col = pass_free;
        break;
      }
      if ((raising && ap <= b + c.eprhs) || (!raising && ap >= b - c.eprhs)) {
        for (int32_t t = wb; t < front; ++t) c.stat[W[t]] = raising ? 2 : 0;
        moves += front - wb;
        a = ap;
        wb = front;
        if (raising)
          lo = rest;
        else
          hi = rest;
      } else {
        we = front;
        if (raising)
          hi = mext;
        else
          lo = mext;
      }
      if (hi - lo <= c.epopt) break;
    }
  }
  // Final sweeps.
  int32_t crossing = -1, last_kept = -1;
  double s = raising ? lo + c.epopt : hi - c.epopt;
  // A free column seen by the passes does not skip the sweeps: a column
  // where the activity crosses the right-hand side comes before it.
  for (int32_t sweeps = 0; sweeps <= we - wb; ++sweeps) {
    int32_t kept = -1;
    double rest = raising ? kBig : -kBig;
    for (int32_t p = wb; p < we && crossing < 0; ++p) {
      const int32_t j = W[p];
      const int32_t st = c.stat[j];
      const double dj = c.dj[j];
      ++work;
      if ((raising && st == 0 && dj <= s) || (!raising && st == 2 && dj >= s)) {
        c.stat[j] = raising ? 2 : 0;
        a += raising ? range(c, j) : -range(c, j);
        ++moves;
        if (kept < 0 || nnz(c, j) < nnz(c, kept)) kept = j;
        if ((raising && a >= b - c.eprhs) || (!raising && a <= b + c.eprhs)) {
          crossing = j;
          // A sparser column of this sweep may become basic in place of j. The overshoot past b is
          // less than range(j), and range(j) <= range(kept), so kept can take it back without
          // leaving its bounds.
          if (nnz(c, kept) < nnz(c, j) && range(c, j) <= range(c, kept)) crossing = kept;
        }
      } else if (st == 3) {
        free_col = j;
      } else if (raising && st == 0) {
        rest = std::min(rest, dj);
      } else if (!raising && st == 2) {
        rest = std::max(rest, dj);
      }
    }
    if (kept >= 0) last_kept = kept;
    if (crossing >= 0 || free_col >= 0 || moves >= cnt || std::fabs(s) >= 1e20 ||
        std::fabs(a - b) <= c.eprhs)
      break;
    s = raising ? rest + c.epopt : rest - c.epopt;
  }
  buildcore_charge(c.clock, work);
  if (crossing >= 0) return crossing;
  if (free_col >= 0) return free_col;
  return last_kept;
}

// Dual value search for a row with columns on both sides.
int32_t search_dual_value(DualCrash &c, int32_t r, double T, double infL, double infU) {
  // Walks y over the reduced costs until the sum S of the infeasible shifted ones no longer has
  // the sign of T. With -5 and -1 at the lower bound and 2 at the upper, T = -4 and y starts at
  // -1, where S = -4 + 3 = -1; the next y is -5, where S = 7 ends the walk, and the column with -5
  // is chosen.
  const int64_t rb = c.rbeg[r];
  const int32_t cnt = c.mark[r];
  double y = T < 0.0 ? infL : infU;
  int32_t chosen = -1;
  for (int32_t it = 0; it <= cnt + 1; ++it) {
    int32_t cand = -1;
    double S = 0.0, lowmax = -kBig, highmin = kBig;
    for (int32_t t = 0; t < cnt; ++t) {
      const int32_t j = c.rcol[rb + t];
      const double dj = c.dj[j], e = dj - y;
      const int32_t st = c.stat[j];
      bool low = false, high = false;
      if (st == 0) {
        low = e < -c.epopt;
      } else if (st == 2) {
        high = e > c.epopt;
      } else {
        low = e < -c.epopt;
        high = e > c.epopt;
      }
      const bool is_cand = st == 0   ? (e >= -c.epopt && e < c.epopt)
                           : st == 2 ? (e > -c.epopt && e <= c.epopt)
                                     : (!low && !high);
      if (low) {
        S += e;
        lowmax = std::max(lowmax, dj);
      } else if (high) {
        S += e;
        highmin = std::min(highmin, dj);
      } else if (is_cand && (cand < 0 || nnz(c, j) < nnz(c, cand))) {
        cand = j;
      }
    }
    if (cand >= 0) chosen = cand;
    if (!(std::fabs(S) > c.epopt && S * T > 0.0)) break;
    // S has the sign of T here, so a column on that side was met and the new y is a real reduced
    // cost, not the 1e75 start value.
    y = T < 0.0 ? lowmax : highmin;
  }
  buildcore_charge(c.clock, uint64_t(cnt) * 2);
  return chosen;
}

// Choice by window when one side of the row is empty.
int32_t choose_by_window(DualCrash &c, int32_t r, double lo, double hi) {
  // With lower-bound columns -3 and 1 and no upper one, the window ends at -3 + epopt, so -3 is
  // taken and the shifted values 0 and 4 are both feasible. Ties go to the fewest nonzeros, then
  // to the wider range.
  const int64_t rb = c.rbeg[r];
  int32_t best = -1;
  for (int32_t t = 0; t < c.mark[r]; ++t) {
    const int32_t j = c.rcol[rb + t];
    const double dj = c.dj[j];
    if (dj < lo || dj > hi) continue;
    if (best < 0 || nnz(c, j) < nnz(c, best) ||
        (nnz(c, j) == nnz(c, best) && range(c, j) > range(c, best)))
      best = j;
  }
  return best;
}

// The reduced cost of the chosen column becomes the row's dual value y and is subtracted from the
// listed columns as it stands, because their coefficients are 1. The chosen column thus ends at 0,
// as a basic column must.
void process_unit_row(DualCrash &c, int32_t r) {
  const int64_t rb = c.rbeg[r];
  const int32_t cnt = c.mark[r];
  double a = 0.0;
  double minL = kBig, maxL = -kBig, infL = -kBig, sumL = 0.0;
  double minU = kBig, maxU = -kBig, infU = kBig, sumU = 0.0;
  bool haveL = false, haveU = false;
  for (int32_t t = 0; t < cnt; ++t) {
    const int32_t j = c.rcol[rb + t];
    // A row sharing a column with one handled earlier is left alone, since a second shift would
    // upset the reduced costs settled for that earlier row.
    if (c.excl[j]) return;
    const double dj = c.dj[j];
    if (c.stat[j] == 0) {
      haveL = true;
      a += lower(c, j);
      minL = std::min(minL, dj);
      maxL = std::max(maxL, dj);
      if (dj < -c.epopt) {
        infL = std::max(infL, dj);
        sumL += dj;
      }
    } else if (c.stat[j] == 2) {
      haveU = true;
      a += upper(c, j);
      minU = std::min(minU, dj);
      maxU = std::max(maxU, dj);
      if (dj > c.epopt) {
        infU = std::min(infU, dj);
        sumU += dj;
      }
    }
  }
  const double b = c.d->rhs[r];
  int32_t j = -1;
  if (minL >= -c.epopt && maxU <= c.epopt)
    j = balance_row(c, r, a, b, minL, maxL, minU, maxU);
  else if (!haveL || !haveU)
    j = !haveU ? choose_by_window(c, r, maxU, minL + c.epopt)
               : choose_by_window(c, r, maxU - c.epopt, minL);
  else
    j = search_dual_value(c, r, sumL + sumU, infL, infU);
  if (j < 0 || c.k >= c.d->rows) return;
  const double y = c.dj[j];
  for (int32_t t = 0; t < cnt; ++t) {
    const int32_t col = c.rcol[rb + t];
    c.excl[col] = 1;
    c.dj[col] -= y;
  }
  c.stat[j] = 1;
  c.head[c.k++] = j;
  c.rows[r] = {1.0, cnt, 1};
}

int alloc_scratch(DualCrash &c) {
  const LpData *d = c.d;
  const int64_t m = d->rows, L = d->icols;
  const int64_t ml = std::max<int64_t>({m, L, 1});
  uint64_t bytes = 0;
  // The carving below has to follow this list in order and counts. cand and work hold rows at one
  // time and columns at another, hence max(m, L).
  if (!zlvsys_size_sum(&bytes, 7, sizeof(int32_t), m + 1, sizeof(int32_t), ml, sizeof(int32_t), ml,
                       sizeof(int32_t), L + 1, sizeof(CrashRowRecord), m + 1, sizeof(double),
                       L + 1, sizeof(int32_t), ml))
    return 1001;
  auto *p = static_cast<char *>(zlvsys_calloc(c.env->allocator, 1, bytes));
  if (p == nullptr) return 1001;
  c.block = p;
  auto carve = [&](uint64_t size, int64_t count) { return zlvsys_carve(&p, size, count); };
  c.mark = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), m + 1));
  c.cand = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ml));
  c.work = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ml));
  c.excl = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), L + 1));
  c.rows = reinterpret_cast<CrashRowRecord *>(carve(sizeof(CrashRowRecord), m + 1));
  c.keys = reinterpret_cast<double *>(carve(sizeof(double), L + 1));
  c.win = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ml));
  return 0;
}

// Slack columns enter the head first, then the unit rows' columns; the crash and the completion
// fill the rest. Returns 1001 on memory shortage and kBuildNoBasis when the basis is incomplete or
// its factor is rejected.
int run(DualCrash &c) {
  LpData *d = c.d;
  const int32_t m = d->rows, E = d->wcols, L = d->icols;
  if (c.lp->simplex != nullptr) c.lp->simplex->crash_flag = 1;
  const int32_t units = find_unit_rows(c);
  if (units < 0) return 1001;
  for (int32_t j = 0; j < E; ++j) c.stat[j] = 0;
  for (int32_t r = 0; r < m; ++r) c.rows[r] = {0.0, 0, 0};
  for (int32_t j = E; j < L && c.k < m; ++j) {
    c.stat[j] = 1;
    c.head[c.k++] = j;
    c.rows[buildcore_unit_row(d, j)] = {kBig, 1, 1};
  }
  for (int32_t j = 0; j < E; ++j) c.dj[j] = d->obj[j] * d->objsen;
  for (int32_t j = 0; j < E; ++j) build_status_by_reduced_cost(d, j, c.stat, c.dj);
  if (units > 0) {
    for (int32_t j = 0; j < E; ++j) c.excl[j] = buildcore_kind(c.lp, j) == 2 ? 1 : 0;
    int32_t nu = 0;
    for (int32_t r = 0; r < m; ++r)
      if (c.mark[r] > 0) c.cand[nu++] = r;
    // Short rows come first. As a row with an already used column is skipped, this order decides
    // which of two overlapping rows gets a dual value.
    sort_idx_by_int_asc(nu, c.mark, c.cand, c.clock);
    // The list is needed again below; the rows are processed from a copy.
    std::memcpy(c.work, c.cand, sizeof(int32_t) * size_t(nu));
    for (int32_t t = 0; t < nu; ++t) process_unit_row(c, c.work[t]);
  }
  // A column made basic by the crash needs a zero reduced cost, or the dual values set so far
  // would have to change.
  for (int32_t j = 0; j < E; ++j)
    c.excl[j] = (std::fabs(c.dj[j]) > 1e-10 || buildcore_kind(c.lp, j) == 2) ? 1 : 0;
  for (int32_t j = E; j < L; ++j) c.excl[j] = 0;
  if (c.k < m) {
    int32_t nc = 0;
    for (int32_t j = 0; j < L; ++j) c.cand[nc++] = j;
    BuildOrder o;
    o.base_nnz = true;
    buildcore_order(c.env, c.lp, c.cand, nc, c.work, c.keys, o, c.clock);
    build_triangular_crash(c.lp, c.stat, c.head, &c.k, c.cand, nc, c.rows, c.excl, c.clock);
  }
  simputil_drop_artificials(c.lp);
  buildcore_complete(c.lp, c.stat, c.head, &c.k, c.rows, c.clock);
  // Too few basic columns fail before the factorisation: the head's
  // positions from k on were never written, and a factor of them would
  // stay behind a failed crash.
  if (c.k < m) return kBuildNoBasis;
  double t, q;
  buildcore_thresholds(c.lp, &t, &q);
  double ratio = 0.0, kappa = -1.0;
  int s = buildcore_factorize(c.env, c.lp, &t, &ratio, q);
  if (s == 0) s = quality_get_kappa(c.env, c.lp, &kappa);
  // A factor that is too ill-conditioned is treated like a failed one and dropped, so that it does
  // not outlive the basis it belongs to.
  if (s != 0 || ratio > 1000.0 || kappa > 1e10) {
    buildcore_discard_factor(c.env, c.lp);
    return kBuildNoBasis;
  }
  return 0;
}

}  // namespace

int build_dual_crash_basis(ZLVENV *env, ZLVLP *lp, int32_t *stat, int32_t *head) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr || lp->solution == nullptr) return 1009;
  // dj is the solution record's own reduced-cost array, so its contents are overwritten even when
  // no basis results.
  DualCrash c{env, lp, lp->lpdata, stat, head, solution_redcost(lp->solution)};
  c.clock = detmt_env_clock(env);
  zlvparams_get_dbl(env, ZLV_PARAM_EPOPT, &c.epopt);
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &c.eprhs);
  int s = alloc_scratch(c);
  if (s == 0) s = run(c);
  zlvsys_free(env->allocator, &c.block);
  if (c.rbeg != nullptr) zlvsys_free(env->allocator, &c.rbeg);
  return s;
}
