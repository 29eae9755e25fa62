// Branching on a split taken from the chosen column's tableau row: the
// continuous knapsack bounds of both children and the split over the
// column and the nonbasic integer columns that can move it by whole units.
//
// The row holds, per nonbasic column l, the change alpha_l of the basic
// column per unit that l moves off its bound (at its lower bound the
// negated tableau coefficient, at its upper bound the coefficient itself),
// at the objective cost |d_l| per unit. Entries with alpha_l > 0 serve the
// up child, those with alpha_l < 0 the down child; an inequality's slack
// moves off its bound in one direction only and so serves one child.
#include "zelvo/mip/mipbbsplit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sparse.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/price.h"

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

namespace {

// The row's coefficient of every structural column, unscaled (the column
// pass over the whole matrix); used when the LP holds no valid row-wise
// copy.
int tableau_alphas_by_columns(ZLVENV *env, ZLVLP *lp, int32_t position, std::vector<int32_t> *cols,
                              std::vector<double> *alphas) {
  const int32_t n = lp->lpdata->cols;
  std::vector<double> a(static_cast<size_t>(n > 0 ? n : 1));
  const int st = advance_binvarow(env, lp, position, a.data());
  if (st != 0) return st;
  for (int32_t l = 0; l < n; ++l)
    if (a[size_t(l)] != 0.0) {
      cols->push_back(l);
      alphas->push_back(a[size_t(l)]);
    }
  return 0;
}

// The same from the LP's row-wise copy: only the rows of the nonzeros of
// the backward solve are read. z is the row of B^-1 (unscaled).
int tableau_alphas_by_rows(ZLVENV *env, ZLVLP *lp, const std::vector<double> &z, std::vector<int32_t> *cols,
                           std::vector<double> *alphas) {
  const LpData *d = lp->lpdata;
  RowwiseMatrix *copy = lp->rowwise;
  const int32_t m = d->rows, n = d->cols;
  const double *g = ouris_is_scaled(lp) != 0 ? d->act_rowscale : nullptr;
  const double *f = ouris_is_scaled(lp) != 0 ? d->act_colscale : nullptr;
  SparseVec rho{};
  if (sparse_vec_alloc(env, &rho, m > 0 ? m : 1) != 0) return 1001;
  rho.count = 0;
  for (int32_t i = 0; i < m; ++i)
    if (z[size_t(i)] != 0.0) {
      rho.indices[rho.count] = i;
      rho.values[rho.count++] = g != nullptr ? z[size_t(i)] * g[i] : z[size_t(i)];
    }
  int32_t dim = std::max(d->icols_art, n);
  for (int32_t k = 0; k < copy->block_count; ++k) dim = std::max(dim, copy->blocks[k].end_col);
  DenseIndexedVec alpha{};
  if (sparse_dvec_alloc(env, &alpha, dim > 0 ? dim : 1) != 0) {
    sparse_vec_free(env, &rho);
    return 1001;
  }
  DetClock *clock = detmt_env_clock(env);
  int64_t work = 0;
  const int32_t *cstat = solution_colstat(lp->solution);
  // alpha_l = -s_l (a_l . rho) in the LP's units, s_l = -1 at the upper
  // bound; the unscaled coefficient is -s_l alpha_l times the column scale.
  price_row_times_matrix(&alpha, &rho, copy, cstat, &work, clock);
  auto unscaled = [&](int32_t l) {
    return -(cstat[l] == 2 ? -1.0 : 1.0) * alpha.values[l] * (f != nullptr ? f[l] : 1.0);
  };
  for (int32_t k = 0; k < alpha.nnz; ++k) {
    const int32_t l = alpha.indices[k];
    if (l >= 0 && l < n && cstat[l] != 1 && alpha.values[l] != 0.0) cols->push_back(l);
  }
  std::sort(cols->begin(), cols->end());
  for (const int32_t l : *cols) alphas->push_back(unscaled(l));
  detclock_charge(clock, uint64_t(m) + 2 * uint64_t(alpha.nnz) + uint64_t(cols->size()) * 4);
  sparse_dvec_free(env, &alpha);
  sparse_vec_free(env, &rho);
  return 0;
}

}  // namespace

int mipbbvar_tableaurow(ZLVENV *env, ZLVLP *lp, int32_t position, TableauRow *row) {
  row->entries.clear();
  row->superbasic = false;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (lp->solution == nullptr || !ouris_has_simplex_solution(lp) || position < 0 || position >= m) return 1200;
  // The row of B^-1 by a sparse backward solve; the tableau row from the
  // row-wise copy when the LP holds a valid one of its rows, else by the
  // column pass. Reduced costs and duals are read for the columns and rows
  // the row touches only.
  std::vector<double> b(static_cast<size_t>(m > 0 ? m : 1));
  int st = advance_binvrow(env, lp, position, b.data());
  if (st != 0) return st;
  std::vector<int32_t> cols;
  std::vector<double> alphas;
  const RowwiseMatrix *copy = lp->rowwise;
  bool by_rows = copy != nullptr && price_rowcopy_kind(copy) >= 0 && copy->rows == m && copy->block_count > 0;
  if (by_rows) {
    // The rows pay while they hold well under the matrix's entries.
    int64_t row_entries = 0, all = 0;
    for (int32_t k = 0; k < copy->block_count; ++k) {
      const RowwiseBlock &blk = copy->blocks[k];
      for (int32_t i = 0; i < m; ++i) {
        const int64_t len = blk.end[i] - blk.start[i];
        all += len;
        if (b[size_t(i)] != 0.0) row_entries += len;
      }
    }
    by_rows = 3 * row_entries < all;
    detclock_charge(detmt_env_clock(env), uint64_t(m) * uint64_t(copy->block_count));
  }
  if (by_rows)
    st = tableau_alphas_by_rows(env, lp, b, &cols, &alphas);
  else
    st = tableau_alphas_by_columns(env, lp, position, &cols, &alphas);
  if (st != 0) return st;
  const SolutionRecord *sol = lp->solution;
  const int32_t *cstat = solution_colstat(sol);
  const double *rc = solution_redcost(sol), *duals = solution_duals(sol);
  if (rc == nullptr || duals == nullptr) return 1004;
  const double sigma = d->objsen == -1 ? -1.0 : 1.0;
  const double *cs = d->act_colscale;
  const double *rs = d->act_rowscale;
  const bool scaled = ouris_is_scaled(lp) != 0;
  // Reduced costs and duals as the solution queries give them.
  const double w = ouris_simplex_solution_infeasible(lp) ? 1.0 : double(d->objsen);
  for (size_t k = 0; k < cols.size(); ++k) {
    const int32_t l = cols[k];
    const double al = alphas[k];
    if (!(std::fabs(al) > 1e-13) || cstat[l] == 1) continue;
    if (cstat[l] == 3) {
      row->entries.clear();
      row->superbasic = true;
      return 0;
    }
    double dj = w * rc[l] * (scaled ? cs[l] : 1.0);
    if (cstat[l] == 2) dj = -dj;
    double lb = d->lb[l], ub = d->ub[l];
    if (cs != nullptr) {
      if (lb > -1e20) lb /= cs[l];
      if (ub < 1e20) ub /= cs[l];
    }
    const bool upper = cstat[l] == 2;
    TableauEntry e;
    e.column = l;
    e.at_upper = upper;
    e.alpha = upper ? al : -al;
    e.cost = std::fmax(0.0, upper ? -sigma * dj : sigma * dj);
    e.rc = sigma * dj;
    e.width = lb <= -1e20 || ub >= 1e20 ? kHuge : ub - lb;
    e.lower = lb;
    e.upper = ub;
    row->entries.push_back(e);
  }
  // A ranged row a_i x - r_i = rhs_i carries its range column r_i (one
  // entry -1 in row i): its status tells the one way it can move.
  std::vector<int32_t> rangecol;
  const int32_t wcols = std::min(d->wcols, d->icols);
  if (wcols > n) {
    rangecol.assign(size_t(m), -1);
    for (int32_t k = n; k < wcols; ++k) {
      if (d->matcnt[k] != 1) continue;
      const int32_t i = d->matind[d->matbeg[k]];
      if (i >= 0 && i < m) rangecol[size_t(i)] = k;
    }
  }
  // Slacks s_i of a_i x + s_i = rhs_i, column e_i, coefficient b_i: a 'L'
  // row's slack can only grow from 0 (the basic column changes by -b_i per
  // unit), a 'G' row's only fall (+b_i per unit). A ranged row's column
  // r_i changes the basic column by +b_i per unit up from its lower end,
  // by -b_i per unit down from its upper end.
  for (int32_t i = 0; i < m; ++i) {
    const double bi = b[size_t(i)];
    if (!(std::fabs(bi) > 1e-13) || d->sense[i] == 'E') continue;
    const double pi = scaled ? w * duals[i] / rs[i] : w * duals[i];
    TableauEntry e;
    e.column = n + i;
    e.cost = std::fabs(pi);
    e.width = kHuge;
    if (d->sense[i] == 'L' || d->sense[i] == 'G') {
      e.alpha = d->sense[i] == 'L' ? -bi : bi;
    } else {
      const int32_t k = rangecol.empty() ? -1 : rangecol[size_t(i)];
      if (k < 0) {
        // No range column to read the end from: either way, so that
        // neither bound counts on the row staying put.
        for (double sgn : {1.0, -1.0}) {
          e.alpha = sgn * std::fabs(bi);
          row->entries.push_back(e);
        }
        continue;
      }
      if (cstat[k] == 1) continue;
      if (cstat[k] == 3) {
        row->entries.clear();
        row->superbasic = true;
        return 0;
      }
      e.at_upper = cstat[k] == 2;
      e.alpha = e.at_upper ? -bi : bi;
    }
    row->entries.push_back(e);
  }
  detclock_charge(detmt_env_clock(env), uint64_t(m) + 4 * uint64_t(row->entries.size()));
  return 0;
}

void mipbbvar_fill_knapsack(const TableauRow &row, RowKnapsack *ks) {
  // Entries whose coefficient is at the rounding level belong to neither
  // part; the arrays hold only the two parts, back to back.
  auto used = [](const TableauEntry &e) { return std::fabs(e.alpha) > 1e-13; };
  size_t count = 0;
  for (const TableauEntry &e : row.entries) count += used(e) ? 1 : 0;
  ks->item.assign(count, -1);
  ks->ratio.assign(count, 0.0);
  ks->capacity.assign(count, 0.0);
  int32_t front = 0, back = int32_t(count);
  for (size_t k = 0; k < row.entries.size(); ++k) {
    const TableauEntry &e = row.entries[k];
    if (!used(e)) continue;
    const int32_t at = e.alpha > 0 ? front++ : --back;
    const double a = std::fabs(e.alpha);
    ks->item[size_t(at)] = int32_t(k);
    ks->ratio[size_t(at)] = e.cost / a;
    ks->capacity[size_t(at)] = e.width >= kHuge ? kHuge : e.width * a;
  }
  ks->negstart = front;
}

void mipbbvar_tableaurow_bounds(const TableauRow &row, RowKnapsack *ks, double *downincrease, double *upincrease,
                                double downneed, double upneed, int32_t *downsplit, double *upratio,
                                double tolerance, DetClock *clock) {
  mipbbvar_fill_knapsack(row, ks);
  const int32_t total = int32_t(ks->item.size()), neg = ks->negstart;
  double up = kHuge, down = kHuge, ratio = kHuge;
  int32_t split = neg;
  if (neg > 0)
    mipbbvar_rowknapsack(0, neg, nullptr, &ratio, &up, upneed, tolerance, ks->item.data(), ks->ratio.data(),
                         ks->capacity.data(), clock);
  if (total > neg)
    mipbbvar_rowknapsack(neg, total, &split, nullptr, &down, downneed, tolerance, ks->item.data(), ks->ratio.data(),
                         ks->capacity.data(), clock);
  if (upincrease != nullptr) *upincrease = up;
  if (downincrease != nullptr) *downincrease = down;
  if (downsplit != nullptr) *downsplit = split;
  if (upratio != nullptr) *upratio = ratio;
}

double mipbbvar_rowbound(const std::vector<TableauEntry> &entries, bool down, double need, double tolerance,
                         const std::vector<int32_t> *skip, DetClock *clock) {
  std::vector<int32_t> cols;
  std::vector<double> ratios, caps;
  for (const TableauEntry &e : entries) {
    if (down ? !(e.alpha < -1e-13) : !(e.alpha > 1e-13)) continue;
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

int mipbbvar_split_from_row(const TableauRow &row, int32_t ncols, const char *ctype, int32_t j, double x,
                            double tolerance, DetClock *clock, RowSplit *split) {
  *split = RowSplit{};
  if (row.superbasic || ctype == nullptr) return 0;
  const double fl = std::floor(x), f = x - fl;
  RowKnapsack ks;
  double down = kHuge, up = kHuge;
  mipbbvar_tableaurow_bounds(row, &ks, &down, &up, -f, -(1 - f), nullptr, nullptr, tolerance, clock);
  if (up >= kHuge || down >= kHuge) return 0;
  // Integer columns of the down part that move j down by a whole unit or
  // more per unit of their own and whose reduced cost is negative (at
  // their upper bound) leave the knapsack and join the split. Semi-
  // continuous and semi-integer columns stay out: a semi-continuous column
  // takes fractional values, so a split over it would cut off solutions,
  // and either kind may sit at zero outside the bounds r is built from.
  std::vector<int32_t> L;
  int32_t keep = ks.negstart;
  const int32_t total = int32_t(ks.item.size());
  for (int32_t k = ks.negstart; k < total; ++k) {
    const TableauEntry &e = row.entries[size_t(ks.item[size_t(k)])];
    const bool joins = e.column < ncols && e.column != j && ctype[e.column] != 'C' && ctype[e.column] != 'S' &&
                       ctype[e.column] != 'N' && e.alpha <= -1 + 1e-9 && e.rc < 0 &&
                       (e.at_upper ? e.upper < 1e20 : e.lower > -1e20);
    if (joins) {
      L.push_back(ks.item[size_t(k)]);
      continue;
    }
    ks.item[size_t(keep)] = ks.item[size_t(k)];
    ks.ratio[size_t(keep)] = ks.ratio[size_t(k)];
    ks.capacity[size_t(keep)] = ks.capacity[size_t(k)];
    ++keep;
  }
  if (L.empty()) return 0;
  double down2 = kHuge;
  if (keep > ks.negstart)
    mipbbvar_rowknapsack(ks.negstart, keep, nullptr, nullptr, &down2, -f, tolerance, ks.item.data(), ks.ratio.data(),
                         ks.capacity.data(), clock);
  split->up_increase = up;
  split->down_increase = std::min(down2, kHuge);
  split->down_infinite = down2 >= kHuge;
  std::sort(L.begin(), L.end(),
            [&](int32_t a, int32_t b) { return row.entries[size_t(a)].column < row.entries[size_t(b)].column; });
  double r = fl;
  bool placed = false;
  auto place_j = [&]() {
    split->columns.push_back(j);
    split->coef.push_back(1.0);
    placed = true;
  };
  for (const int32_t q : L) {
    const TableauEntry &e = row.entries[size_t(q)];
    if (!placed && j < e.column) place_j();
    split->columns.push_back(e.column);
    split->fix_column.push_back(e.column);
    if (e.at_upper) {
      split->coef.push_back(-1.0);
      r -= e.upper;
      split->fix_kind.push_back('L');
      split->fix_value.push_back(std::ceil(e.upper - 1e-10));
    } else {
      split->coef.push_back(1.0);
      r += e.lower;
      split->fix_kind.push_back('U');
      split->fix_value.push_back(std::floor(e.lower + 1e-10));
    }
  }
  if (!placed) place_j();
  split->rhs = r;
  return 1;
}

int mipbbvar_try_split(ZLVENV *env, ZLVLP *lp, const char *ctype, int32_t j, int32_t position, double x, double z,
                       int64_t param, BranchRecord *downrec, int64_t downseq, BranchRecord *uprec, int64_t upseq,
                       int *done) {
  *done = 0;
  const LpData *d = lp->lpdata;
  if (j < 0 || j >= d->cols || position < 0 || ctype == nullptr) return 0;
  // The row needs the LP's basis and a valid row-wise copy of its matrix;
  // indicator constraints leave the split off.
  if (!ouris_has_basis(lp) || (d->indset != nullptr && d->indset->count > 0)) return 0;
  const RowwiseMatrix *rowcopy = lp->rowwise;
  if (rowcopy == nullptr || price_rowcopy_kind(rowcopy) < 0 || rowcopy->rows != d->rows) return 0;
  const double *cs = d->act_colscale;
  const double sj = cs != nullptr ? cs[j] : 1.0;
  const double fl = std::floor(x);
  if (d->lb[j] < fl * sj - 1e-10) return 0;
  TableauRow row;
  int st = mipbbvar_tableaurow(env, lp, position, &row);
  if (st != 0 || row.superbasic) return 0;
  DetClock *clock = detmt_env_clock(env);
  const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  RowSplit sp;
  if (mipbbvar_split_from_row(row, d->cols, ctype, j, x, tol, clock, &sp) == 0) return 0;
  auto cut_list = [&](BranchRecord *rec) {
    if (rec->cuts == nullptr)
      return mipcpool_newcutlist(env, 1, int64_t(sp.columns.size()) + 1, 0, 0, nullptr, &rec->cuts);
    mipcpool_clearcutlist(env, rec->cuts);
    return 0;
  };
  if (param < 0) {
    mipbrnch_setbranch(env, downrec, 'D', j, -1, downseq, x, z + sp.down_increase, 0.0);
    if (!sp.down_infinite) {
      if (downrec->bounds == nullptr) {
        downrec->bounds = mipbdchg_new(env, &st);
        if (downrec->bounds == nullptr) return st != 0 ? st : 1001;
      }
      for (size_t q = 0; q < sp.fix_column.size(); ++q) {
        const int32_t l = sp.fix_column[q];
        double lb = d->lb[l], ub = d->ub[l];
        if (cs != nullptr) {
          lb /= cs[l];
          ub /= cs[l];
        }
        char type = ctype[l];
        if (type == 'B' && ub - lb <= 1e-10) type = 'I';
        st = mipbdchg_set(env, downrec->bounds, l, sp.fix_kind[q], type, sp.fix_value[q]);
        if (st != 0) return st;
      }
    }
  } else {
    mipbrnch_setbranch(env, downrec, 'C', -1, -1, downseq, 0.0, z + sp.down_increase, 0.0);
    st = cut_list(downrec);
    if (st != 0) return st;
    std::vector<int32_t> i2 = sp.columns;
    std::vector<double> c2 = sp.coef;
    st = mipcpool_addcut(env, downrec->cuts, 15, 2100000000, int32_t(i2.size()), 'L', sp.rhs, kHuge, i2.data(),
                         c2.data(), nullptr, nullptr, nullptr);
    if (st != 0) return st;
  }
  mipbrnch_setbranch(env, uprec, 'C', -1, -1, upseq, 0.0, z + sp.up_increase, 0.0);
  st = cut_list(uprec);
  if (st != 0) return st;
  std::vector<int32_t> i3 = sp.columns;
  std::vector<double> c3(sp.coef.size());
  for (size_t k = 0; k < sp.coef.size(); ++k) c3[k] = -sp.coef[k];
  st = mipcpool_addcut(env, uprec->cuts, 15, 2100000000, int32_t(i3.size()), 'L', -(sp.rhs + 1), kHuge, i3.data(),
                       c3.data(), nullptr, nullptr, nullptr);
  if (st != 0) return st;
  *done = 1;
  return 0;
}
