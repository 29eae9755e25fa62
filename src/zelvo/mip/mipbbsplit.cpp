// Branching on a split taken from the chosen column's tableau row: the
// continuous knapsack bounds of both children and the split over the
// column and the nonbasic integer columns that can move it by whole units.
//
// The row is held in displacement form: every nonbasic column l moves
// off its bound by t_l >= 0, changing the basic column by -a_l t_l at the
// objective cost d_l t_l (d_l >= 0). Entries with a_l > 0 serve the down
// child, those with a_l < 0 the up child.
#include "zelvo/mip/mipbbsplit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/binvert.h"

namespace {

constexpr double kHuge = 1e75;

}  // namespace

double mipbbvar_rowknapsack(int32_t start, int32_t end, int32_t *splitout, double *ratioout, double *increase,
                            double need, double tolerance, int32_t *columns, double *ratios, double *capacities,
                            DetClock *clock) {
  double c = need;
  int32_t lo = start, hi = end;
  uint64_t work = 0;
  while (hi - lo > 0) {
    if (hi - lo == 1) {
      // The last entry either covers what is left or is used up.
      if (capacities[lo] + c < 0) {
        c += capacities[lo];
        lo = hi;
      }
      break;
    }
    const double pivot = ratios[lo];
    int32_t i = lo - 1, j = hi;
    for (;;) {
      do ++i;
      while (ratios[i] < pivot);
      do --j;
      while (ratios[j] > pivot);
      if (i >= j) break;
      std::swap(ratios[i], ratios[j]);
      std::swap(capacities[i], capacities[j]);
      std::swap(columns[i], columns[j]);
    }
    const int32_t mid = j + 1;  // both parts non-empty
    work += uint64_t(hi - lo);
    double S = 0;
    for (int32_t k = lo; k < mid; ++k) S += capacities[k];
    if (S + c >= 0) {
      hi = mid;
    } else {
      c += S;
      lo = mid;
    }
  }
  if (clock != nullptr) detclock_charge(clock, work);
  const int32_t m = lo;
  // Entries before m are used up whole, m takes the rest.
  double inc = 0;
  if (m >= end && -c > tolerance) {
    inc = kHuge;
  } else {
    for (int32_t k = start; k < m; ++k) inc += capacities[k] * ratios[k];
    if (-c > tolerance && m < end) inc += -c * ratios[m];
  }
  if (increase != nullptr) *increase = std::min(inc, kHuge);
  if (splitout != nullptr) *splitout = m;
  const double r = m < end ? ratios[m] : kHuge;
  if (ratioout != nullptr) *ratioout = r;
  return r;
}

int mipbbvar_tableaurow(ZLVENV *env, ZLVLP *lp, int32_t position, TableauRow *row) {
  row->entries.clear();
  row->superbasic = false;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (lp->solution == nullptr || !ouris_has_simplex_solution(lp) || position < 0 || position >= m) return 1200;
  std::vector<double> a(static_cast<size_t>(n > 0 ? n : 1)), b(static_cast<size_t>(m > 0 ? m : 1));
  std::vector<double> dj(static_cast<size_t>(n > 0 ? n : 1)), pi(static_cast<size_t>(m > 0 ? m : 1));
  int st = advance_binvarow(env, lp, position, a.data());
  if (st == 0) st = advance_binvrow(env, lp, position, b.data());
  if (st == 0 && n > 0) st = solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, dj.data(), 0, -1, 0, n - 1);
  if (st == 0 && m > 0) st = solution_compute(env, lp, nullptr, nullptr, nullptr, pi.data(), nullptr, nullptr, 0, m - 1, 0, -1);
  if (st != 0) return st;
  const int32_t *cstat = solution_colstat(lp->solution);
  const double sigma = d->objsen == -1 ? -1.0 : 1.0;
  const double *cs = d->act_colscale;
  for (int32_t l = 0; l < n; ++l) {
    const double al = a[size_t(l)];
    if (!(std::fabs(al) > 1e-13) || cstat[l] == 1) continue;
    if (cstat[l] == 3) {
      row->superbasic = true;
      return 0;
    }
    double lb = d->lb[l], ub = d->ub[l];
    if (cs != nullptr) {
      if (lb > -1e20) lb /= cs[l];
      if (ub < 1e20) ub /= cs[l];
    }
    const bool upper = cstat[l] == 2;
    TableauEntry e;
    e.column = l;
    e.at_upper = upper;
    e.alpha = upper ? -al : al;
    e.cost = std::fmax(0.0, upper ? -sigma * dj[size_t(l)] : sigma * dj[size_t(l)]);
    e.rc = sigma * dj[size_t(l)];
    e.width = lb <= -1e20 || ub >= 1e20 ? kHuge : ub - lb;
    row->entries.push_back(e);
  }
  // Slacks of inequality rows: their direction is not needed for a valid
  // bound, so each serves both children at its cheapest ratio.
  for (int32_t i = 0; i < m; ++i) {
    const double bi = b[size_t(i)];
    if (!(std::fabs(bi) > 1e-13) || d->sense[i] == 'E') continue;
    for (double sgn : {1.0, -1.0}) {
      TableauEntry e;
      e.column = n + i;
      e.alpha = sgn * std::fabs(bi);
      e.cost = std::fabs(pi[size_t(i)]);
      e.width = kHuge;
      row->entries.push_back(e);
    }
  }
  detclock_charge(detmt_env_clock(env), 4 * uint64_t(n + m));
  return 0;
}

double mipbbvar_rowbound(const std::vector<TableauEntry> &entries, bool down, double need, double tolerance,
                         const std::vector<int32_t> *skip, DetClock *clock) {
  std::vector<int32_t> cols;
  std::vector<double> ratios, caps;
  for (const TableauEntry &e : entries) {
    if (down ? !(e.alpha > 1e-13) : !(e.alpha < -1e-13)) continue;
    if (skip != nullptr && std::find(skip->begin(), skip->end(), e.column) != skip->end()) continue;
    const double a = std::fabs(e.alpha);
    cols.push_back(e.column);
    ratios.push_back(e.cost / a);
    caps.push_back(e.width >= kHuge ? kHuge : e.width * a);
  }
  if (cols.empty()) return kHuge;
  double inc = kHuge;
  mipbbvar_rowknapsack(0, int32_t(cols.size()), nullptr, nullptr, &inc, -need, tolerance, cols.data(),
                       ratios.data(), caps.data(), clock);
  return inc;
}

int mipbbvar_try_split(ZLVENV *env, ZLVLP *lp, const char *ctype, int32_t j, int32_t position, double x, double z,
                       int64_t param, BranchRecord *downrec, int64_t downseq, BranchRecord *uprec, int64_t upseq,
                       int *done) {
  *done = 0;
  const LpData *d = lp->lpdata;
  if (j < 0 || j >= d->cols || position < 0) return 0;
  // The row needs the LP's basis; indicator constraints leave the split off.
  if (!ouris_has_basis(lp) || (d->indset != nullptr && d->indset->count > 0)) return 0;
  const double *cs = d->act_colscale;
  const double sj = cs != nullptr ? cs[j] : 1.0;
  const double fl = std::floor(x);
  if (d->lb[j] < fl * sj - 1e-10) return 0;
  const double f = x - fl;
  TableauRow row;
  int st = mipbbvar_tableaurow(env, lp, position, &row);
  if (st != 0 || row.superbasic) return 0;
  DetClock *clock = detmt_env_clock(env);
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double up_inc = mipbbvar_rowbound(row.entries, false, 1 - f, tol, nullptr, clock);
  double down_inc = mipbbvar_rowbound(row.entries, true, f, tol, nullptr, clock);
  if (up_inc >= kHuge || down_inc >= kHuge) return 0;
  // Integer columns that move the basic column down by a whole unit or
  // more per unit of their own, and whose reduced cost is negative (they
  // sit at their upper bound, the objective rising as they leave it), join
  // the split.
  std::vector<int32_t> L;
  std::vector<bool> upper;
  for (const TableauEntry &e : row.entries) {
    if (e.column >= d->cols || ctype == nullptr || ctype[e.column] == 'C' || ctype[e.column] == 'S' ||
        ctype[e.column] == 'N' || e.column == j)
      continue;
    // The row is already in unscaled units.
    if (e.alpha >= 1 - 1e-9 && e.width < kHuge && e.rc < 0) {
      L.push_back(e.column);
      upper.push_back(e.at_upper);
    }
  }
  if (L.empty()) return 0;
  down_inc = mipbbvar_rowbound(row.entries, true, f, tol, &L, clock);
  const bool down_infinite = down_inc >= kHuge;
  // The split sum_l c_l x_l <= r over L and j.
  std::vector<int32_t> idx;
  std::vector<double> coef;
  double r = fl;
  std::vector<size_t> order(L.size());
  for (size_t k = 0; k < L.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return L[a] < L[b]; });
  bool placed = false;
  for (size_t q : order) {
    const int32_t l = L[q];
    if (!placed && j < l) {
      idx.push_back(j);
      coef.push_back(1.0);
      placed = true;
    }
    double lb = d->lb[l], ub = d->ub[l];
    if (cs != nullptr) {
      lb /= cs[l];
      ub /= cs[l];
    }
    idx.push_back(l);
    if (upper[q]) {
      coef.push_back(-1.0);
      r -= ub;
    } else {
      coef.push_back(1.0);
      r += lb;
    }
  }
  if (!placed) {
    idx.push_back(j);
    coef.push_back(1.0);
  }
  auto cut_list = [&](BranchRecord *rec) {
    if (rec->cuts == nullptr) return mipcpool_newcutlist(env, 1, int64_t(idx.size()) + 1, 0, 0, nullptr, &rec->cuts);
    mipcpool_clearcutlist(env, rec->cuts);
    return 0;
  };
  if (param < 0) {
    mipbrnch_setbranch(env, downrec, 'D', j, -1, downseq, x, z + down_inc, 0.0);
    if (!down_infinite) {
      if (downrec->bounds == nullptr) {
        downrec->bounds = mipbdchg_new(env, &st);
        if (downrec->bounds == nullptr) return st != 0 ? st : 1001;
      }
      for (size_t q = 0; q < L.size(); ++q) {
        const int32_t l = L[q];
        double lb = d->lb[l], ub = d->ub[l];
        if (cs != nullptr) {
          lb /= cs[l];
          ub /= cs[l];
        }
        char type = ctype[l];
        if (type == 'B' && ub - lb <= 1e-10) type = 'I';
        st = upper[q] ? mipbdchg_set(env, downrec->bounds, l, 'L', type, std::ceil(ub - 1e-10))
                      : mipbdchg_set(env, downrec->bounds, l, 'U', type, std::floor(lb + 1e-10));
        if (st != 0) return st;
      }
    }
  } else {
    mipbrnch_setbranch(env, downrec, 'C', -1, -1, downseq, 0.0, z + down_inc, 0.0);
    st = cut_list(downrec);
    if (st != 0) return st;
    std::vector<int32_t> i2 = idx;
    std::vector<double> c2 = coef;
    st = mipcpool_addcut(env, downrec->cuts, 15, 2100000000, int32_t(i2.size()), 'L', r, kHuge, i2.data(), c2.data(),
                         nullptr, nullptr, nullptr);
    if (st != 0) return st;
  }
  mipbrnch_setbranch(env, uprec, 'C', -1, -1, upseq, 0.0, z + up_inc, 0.0);
  st = cut_list(uprec);
  if (st != 0) return st;
  std::vector<int32_t> i3 = idx;
  std::vector<double> c3(coef.size());
  for (size_t k = 0; k < coef.size(); ++k) c3[k] = -coef[k];
  st = mipcpool_addcut(env, uprec->cuts, 15, 2100000000, int32_t(i3.size()), 'L', -(r + 1), kHuge, i3.data(),
                       c3.data(), nullptr, nullptr, nullptr);
  if (st != 0) return st;
  *done = 1;
  return 0;
}
