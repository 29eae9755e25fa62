// Robust optimisation: the checks and normalisation of the deviation
// problems, the default budgets, the counterpart, its solve, the install of
// the solution and the restore of the problem.
#include "zelvo/analysis/robust.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

#include "zelvo/analysis/zlvfeasopt.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;
constexpr int kShape = 9017;

// The columns of a problem as (row, value) lists in stored order.
struct Columns {
  std::vector<std::vector<std::pair<int32_t, double>>> col;
};

int read_columns(ZLVENV *env, ZLVLP *p, Columns &out) {
  const int32_t n = query_numcols(env, p);
  out.col.assign(static_cast<size_t>(n), {});
  if (n == 0) return 0;
  int64_t nz = 0, surplus = 0;
  query_getcols(env, p, &nz, nullptr, nullptr, nullptr, 0, &surplus, 0, n - 1);
  const int64_t need = -surplus;
  std::vector<int64_t> beg(static_cast<size_t>(n) + 1);
  std::vector<int32_t> ind(static_cast<size_t>(need > 0 ? need : 1));
  std::vector<double> val(static_cast<size_t>(need > 0 ? need : 1));
  int s = query_getcols(env, p, &nz, beg.data(), ind.data(), val.data(), need, &surplus, 0, n - 1);
  if (s != 0) return s;
  beg[size_t(n)] = nz;
  for (int32_t j = 0; j < n; ++j) {
    auto &c = out.col[size_t(j)];
    for (int64_t k = beg[size_t(j)]; k < beg[size_t(j) + 1]; ++k) c.emplace_back(ind[size_t(k)], val[size_t(k)]);
  }
  return 0;
}

// Swaps the entries of a vector quantity of a and b where a has the wrong
// sign, from the first index on; get/set read and write the quantity of one
// problem. A place where b has the wrong sign as well ends the pass with
// 9017, the swaps before it made.
template <class Get, class Set>
int normalize_vector(ZLVENV *env, ZLVLP *a, ZLVLP *b, int s, int32_t count, Get get, Set set) {
  if (count <= 0) return 0;
  std::vector<double> va(static_cast<size_t>(count)), vb(static_cast<size_t>(count));
  int st = get(env, a, va.data(), count);
  if (st == 0) st = get(env, b, vb.data(), count);
  if (st != 0) return st;
  std::vector<int32_t> ind;
  int clash = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (!(s * va[size_t(k)] < 0)) continue;
    if (s * vb[size_t(k)] < 0) {
      clash = kShape;
      break;
    }
    std::swap(va[size_t(k)], vb[size_t(k)]);
    ind.push_back(k);
  }
  if (ind.empty()) return clash;
  std::vector<double> na, nb;
  for (int32_t k : ind) {
    na.push_back(va[size_t(k)]);
    nb.push_back(vb[size_t(k)]);
  }
  st = set(env, a, int32_t(ind.size()), ind.data(), na.data());
  if (st == 0) st = set(env, b, int32_t(ind.size()), ind.data(), nb.data());
  return st != 0 ? st : clash;
}

}  // namespace

TripletList::~TripletList() {
  if (alloc == nullptr) return;
  zlvsys_free(alloc, &col);
  zlvsys_free(alloc, &row);
  zlvsys_free(alloc, &val);
}

namespace {

void *grow_block(Allocator *a, void *p, size_t len) {
  return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
}

}  // namespace

int robust_tripletlist_append(ZLVENV *env, TripletList &list, int32_t col, int32_t row, double val) {
  if (list.count == list.capacity) {
    if (list.alloc == nullptr) list.alloc = env->allocator;
    const int64_t cap = 2 * list.capacity + 128;
    auto grow = [&list, cap](auto *&p) {
      void *q = grow_block(list.alloc, p, size_t(cap) * sizeof(*p));
      if (q == nullptr) return false;
      p = static_cast<std::remove_reference_t<decltype(p)>>(q);
      return true;
    };
    if (!grow(list.col) || !grow(list.row) || !grow(list.val)) return 1001;
    list.capacity = cap;
  }
  list.col[list.count] = col;
  list.row[list.count] = row;
  list.val[list.count++] = val;
  return 0;
}

namespace {

// Sorts the stored entries of column j by row index, values carried along.
void sort_column(LpData *d, int32_t j, std::vector<std::pair<int32_t, double>> &work) {
  const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
  bool sorted = true;
  for (int64_t k = b + 1; k < e && sorted; ++k) sorted = d->matind[k - 1] <= d->matind[k];
  if (sorted) return;
  work.clear();
  for (int64_t k = b; k < e; ++k) work.emplace_back(d->matind[k], d->matval[k]);
  std::sort(work.begin(), work.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
  for (int64_t k = b; k < e; ++k) {
    d->matind[k] = work[size_t(k - b)].first;
    d->matval[k] = work[size_t(k - b)].second;
  }
}

// Drops the entries of column j whose value is exactly zero (a NaN stays);
// the others keep their order.
void drop_zeros(LpData *d, int32_t j) {
  const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
  int64_t w = b;
  for (int64_t k = b; k < e; ++k) {
    if (d->matval[k] == 0.0) continue;
    d->matind[w] = d->matind[k];
    d->matval[w++] = d->matval[k];
  }
  d->matcnt[j] = int32_t(w - b);
  if (d->matend != nullptr) d->matend[j] = w;
}

// Walks the matrix of a column by column: an entry of the wrong sign is
// swapped with b's entry in its row, or, where b has none, moved to the
// list and zeroed in a. 9017 when b's entry has the wrong sign too; the
// entries listed so far are still written into b by the caller, so that
// none is lost.
int normalize_matrix(ZLVENV *env, ZLVLP *a, ZLVLP *b, int s, TripletList &list) {
  LpData *da = a->lpdata, *db = b->lpdata;
  std::vector<std::pair<int32_t, double>> work;
  for (int32_t j = 0; j < da->cols; ++j) {
    sort_column(da, j, work);
    const bool inb = j < db->cols;
    if (inb) sort_column(db, j, work);
    const int64_t ab = da->matbeg[j], ae = ab + da->matcnt[j];
    int64_t cur = inb ? db->matbeg[j] : 0;
    const int64_t be = inb ? cur + db->matcnt[j] : 0;
    int st = 0;
    for (int64_t k = ab; k < ae && st == 0; ++k) {
      double &v = da->matval[k];
      if (!(s * v < 0)) continue;
      const int32_t r = da->matind[k];
      while (cur < be && db->matind[cur] < r) ++cur;
      if (cur < be && db->matind[cur] == r) {
        double &w = db->matval[cur];
        if (s * w < 0) st = kShape;
        else std::swap(v, w);
      } else if ((st = robust_tripletlist_append(env, list, j, r, v)) == 0) {
        v = 0.0;
      }
    }
    drop_zeros(da, j);
    if (st != 0) return st;
  }
  return 0;
}

// Adds the rows of the counterpart, each by its own change call (the rows
// go to the pending changes, so this stays linear in the row count).
struct RowAdder {
  ZLVENV *env;
  ZLVLP *lp;
  int add(char c, double r, int32_t nz, const int32_t *i, const double *v) const {
    const int64_t beg = 0;
    return uchange_addrows(env, lp, 0, 1, nz, &r, &c, &beg, i, v, nullptr, nullptr);
  }
};

struct ColumnBounds {
  std::vector<double> lb, ub;
};

// Column j's positive and negative columns: the column standing for its
// positive values and the one for its negative values (-1 when absent); a column of both signs is
// split once into two columns joined by an equality row.
// bounds holds the original columns' bounds, kept in step with the
// problem: reading them through the queries would flush the pending
// columns, and rebuild the slack list, once per column.
int robust_column_parts(ZLVENV *env, ZLVLP *lp, int32_t j, int32_t *pos, int32_t *neg,
                        std::vector<int32_t> &split, const RowAdder &rows, const ColumnBounds &bounds) {
  if (pos != nullptr) *pos = -1;
  if (neg != nullptr) *neg = -1;
  const double lb = bounds.lb[size_t(j)], ub = bounds.ub[size_t(j)];
  int s = 0;
  if (lb >= 0) {
    if (pos != nullptr) *pos = j;
    return 0;
  }
  if (ub <= 0) {
    if (neg != nullptr) *neg = j;
    return 0;
  }
  int32_t c = split[size_t(j)];
  if (c < 0) {
    c = query_numcols(env, lp);
    const double lo[2] = {0, -kInf}, up[2] = {kInf, 0};
    s = uchange_newcols(env, lp, 2, nullptr, lo, up, nullptr, nullptr);
    if (s != 0) return s;
    const int32_t ind[3] = {j, c, c + 1};
    const double val[3] = {1, -1, -1};
    if ((s = rows.add('E', 0.0, 3, ind, val)) != 0) return s;
    split[size_t(j)] = c;
  }
  if (pos != nullptr) *pos = c;
  if (neg != nullptr) *neg = c + 1;
  return 0;
}

// One protection column q (objective obj, one entry in row r or none) and
// the row z + q + coef x_p >= rhs (p < 0: no part entry).
int protect(ZLVENV *env, ZLVLP *lp, int32_t z, double obj, int32_t row, double entry, int32_t p,
            double coef, double rhs, const RowAdder &rows) {
  const int32_t q = query_numcols(env, lp);
  int s;
  const double lb = 0, ub = kInf;
  if (row >= 0) {
    const int64_t beg = 0;
    s = uchange_addcols(env, lp, 1, 1, &obj, &beg, &row, &entry, &lb, &ub, nullptr);
  } else {
    s = uchange_newcols(env, lp, 1, &obj, &lb, &ub, nullptr, nullptr);
  }
  if (s != 0) return s;
  const int32_t ind[3] = {z, q, p};
  const double val[3] = {1, 1, coef};
  return rows.add('G', rhs, p >= 0 ? 3 : 2, ind, val);
}

int fix_at_zero(ZLVENV *env, ZLVLP *lp, int32_t j, ColumnBounds &bounds) {
  double &lb = bounds.lb[size_t(j)], &ub = bounds.ub[size_t(j)];
  const double zero = 0;
  int s = 0;
  if (lb < 0 && (s = uchange_chgbds(env, lp, 1, &j, "L", &zero)) == 0) lb = 0;
  if (s == 0 && ub > 0 && (s = uchange_chgbds(env, lp, 1, &j, "U", &zero)) == 0) ub = 0;
  return s;
}

// The problem's shape and column bounds at entry, with the work arrays of
// the bound restore: one block from the environment's allocator.
struct RobustSavedState {
  int32_t ncols = 0, nrows = 0;
  double *lb = nullptr, *ub = nullptr;
  char *letters = nullptr;  // bound letters, one per column
  int32_t *index = nullptr;  // 0, 1, 2, ...
};

// 1001 when the block cannot be had.
int saved_state_new(ZLVENV *env, int32_t n, int32_t m, RobustSavedState **out) {
  *out = nullptr;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 5, sizeof(RobustSavedState), 1, sizeof(double), n, sizeof(double), n,
                       sizeof(int32_t), n, sizeof(char), n))
    return 1001;
  auto *base = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(total)));
  if (base == nullptr) return 1001;
  auto *sv = new (base) RobustSavedState;
  // The arrays follow the record, each on a 16-byte boundary as summed.
  auto round16 = [](size_t bytes) { return (bytes + 15) / 16 * 16; };
  char *next = base + round16(sizeof(RobustSavedState));
  auto carve = [&](size_t bytes) {
    char *p = next;
    next += round16(bytes);
    return p;
  };
  sv->ncols = n;
  sv->nrows = m;
  sv->lb = reinterpret_cast<double *>(carve(sizeof(double) * size_t(n)));
  sv->ub = reinterpret_cast<double *>(carve(sizeof(double) * size_t(n)));
  sv->index = reinterpret_cast<int32_t *>(carve(sizeof(int32_t) * size_t(n)));
  sv->letters = carve(size_t(n));
  for (int32_t j = 0; j < n; ++j) sv->index[j] = j;
  *out = sv;
  return 0;
}

int robust_restore_problem(ZLVENV *env, ZLVLP *lp, RobustSavedState **svp) {
  RobustSavedState *sv = *svp;
  if (sv == nullptr) return 0;
  int s = 0, t = 0;
  const int32_t m = query_numrows(env, lp), n = query_numcols(env, lp);
  if (m > sv->nrows) s = uchange_delrows(env, lp, sv->nrows, m - 1);
  if (n > sv->ncols) {
    // Deleting columns frees the problem's user cuts and lazy constraints;
    // the columns removed here are only the ones the analysis added, so the
    // caller's tables are set aside around the deletion and kept.
    LpData *d = lp->lpdata;
    RowTable *lazy = d->lazycons, *cuts = d->usercuts;
    d->lazycons = nullptr;
    d->usercuts = nullptr;
    t = uchange_delcols(env, lp, sv->ncols, n - 1);
    d->lazycons = lazy;
    d->usercuts = cuts;
    if (s == 0) s = t;
  }
  if (sv->ncols > 0) {
    std::fill(sv->letters, sv->letters + sv->ncols, 'L');
    t = uchange_chgbds(env, lp, sv->ncols, sv->index, sv->letters, sv->lb);
    if (s == 0) s = t;
    std::fill(sv->letters, sv->letters + sv->ncols, 'U');
    t = uchange_chgbds(env, lp, sv->ncols, sv->index, sv->letters, sv->ub);
    if (s == 0) s = t;
  }
  zlvsys_free(env->allocator, svp);
  return s;
}

bool installs(int32_t s) {
  switch (s) {
    case 1: case 5: case 6: case 101: case 102: case 103: case 104: case 105: case 107: case 109:
    case 111: case 113: case 115: case 116: case 131: case 203:
      return true;
    default: return false;
  }
}

int install(ZLVENV *env, ZLVLP *lp, RobustSavedState *&sv) {
  const int32_t n = sv->ncols;
  std::vector<double> x(static_cast<size_t>(n > 0 ? n : 1));
  double obj = 0;
  const bool mip = ouris_is_mip(lp) != 0;
  int kept_pfeas = 0, kept_dfeas = 0;
  if (!mip && lp->solution != nullptr) {
    kept_pfeas = lp->solution->pfeas;
    kept_dfeas = lp->solution->dfeas;
  }
  int s = n > 0 ? solution_getx(env, lp, x.data(), 0, n - 1) : 0;
  if (s == 0) s = solution_getobjval(env, lp, &obj);
  const int r = robust_restore_problem(env, lp, &sv);
  if (s != 0) return s;
  if (r != 0) return r;
  load_prepare_for_change(env, lp);
  if (mip) return zlvfeasopt_install_mippoint(env, lp, n, obj, x.data(), 0, false);
  const int32_t m = lp->lpdata->rows;
  std::vector<double> slack(static_cast<size_t>(m > 0 ? m : 1));
  if ((s = load_set_solution(env, lp, 15)) != 0) return s;
  if ((s = preutil_slackfromx(env, lp, x.data(), slack.data(), 0)) != 0) return s;
  SolutionRecord *sol = lp->solution;
  for (int32_t j = 0; j < n; ++j) sol->colarr[j] = x[size_t(j)];
  for (int32_t i = 0; i < m; ++i)
    sol->rowarr[i] = lp->lpdata->sense[i] == 'G' ? -slack[size_t(i)] : slack[size_t(i)];
  sol->x = sol->colarr;
  sol->slack = sol->rowarr;
  sol->dscalar[0] = obj;
  sol->pfeas = kept_pfeas;
  sol->dfeas = kept_dfeas;
  load_mark_solution_valid(lp);
  return 0;
}

int robust_solve(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objbudget,
                 const double *rowbudgets) {
  char *prefix = static_cast<char *>(zlvparams_value_ptr(env, ZLV_PARAM_INTSOLFILEPREFIX));
  const char prefix0 = prefix != nullptr ? prefix[0] : 0;
  if (prefix != nullptr) prefix[0] = '\0';
  load_prepare_for_change(env, lblp);
  load_prepare_for_change(env, ublp);
  int s = cache_sync_lp(env, lp);
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  RobustSavedState *sv = nullptr;
  std::vector<double> defbudget;
  const double f = zlvparams_dbl_or(env, 1101, 0.5);
  if (s == 0) s = saved_state_new(env, n, m, &sv);
  if (s == 0 && n > 0) s = query_getlb(env, lp, sv->lb, 0, n - 1);
  if (s == 0 && n > 0) s = query_getub(env, lp, sv->ub, 0, n - 1);
  // A container that cannot grow ends the call as 1001 here, so that the
  // problem is still restored and the prefix put back.
  int32_t status = -1;
  try {
    if (s == 0 && objbudget < 0) {
      s = cache_sync_lp(env, lblp);
      if (s == 0) s = cache_sync_lp(env, ublp);
      const int32_t nl = query_numcols(env, lblp);
      std::vector<double> cl(static_cast<size_t>(nl > 0 ? nl : 1)), cu(static_cast<size_t>(nl > 0 ? nl : 1));
      if (s == 0 && nl > 0) s = query_getobj(env, lblp, cl.data(), 0, nl - 1);
      if (s == 0 && nl > 0) s = query_getobj(env, ublp, cu.data(), 0, nl - 1);
      double count = 0;
      for (int32_t j = 0; j < nl; ++j)
        if (cl[size_t(j)] != 0 || cu[size_t(j)] != 0 || std::isnan(cl[size_t(j)]) || std::isnan(cu[size_t(j)])) ++count;
      objbudget = std::min(f * count, count);
    }
    if (s == 0 && rowbudgets == nullptr) {
      Columns cols;
      s = read_columns(env, lp, cols);
      std::vector<double> cnt(static_cast<size_t>(m), 0.0);
      for (const auto &c : cols.col)
        for (const auto &e : c) cnt[size_t(e.first)] += 1;
      defbudget.assign(static_cast<size_t>(m), 0.0);
      for (int32_t i = 0; i < m; ++i)
        if (lp->lpdata->sense[i] != 'E') defbudget[size_t(i)] = std::min(std::max(f * cnt[size_t(i)], 0.0), cnt[size_t(i)]);
      rowbudgets = defbudget.data();
    }
    if (s == 0) {
      lp->solstat = 0;
      s = robust_build_counterpart(env, lp, lblp, ublp, objbudget, rowbudgets);
    }
    if (s == 0 && lp->solstat == 0) {
      if (ouris_is_mip(lp)) s = stubs_run_mipopt(env, lp, nullptr);
      else if (ouris_is_qcp(lp)) s = stubs_run_baropt(env, lp, nullptr);
      else if (ouris_is_qp(lp)) s = stubs_solve_qp(env, lp, nullptr);
      else s = stubs_solve_lp(env, lp, nullptr);
    }
    status = lp->solstat;
    if (s == 0 && installs(status)) s = install(env, lp, sv);
  } catch (const std::bad_alloc &) {
    s = 1001;
    if (status < 0) status = lp->solstat;
  }
  const int r = robust_restore_problem(env, lp, &sv);
  if (s == 0) s = r;
  lp->solstat = status;
  if (prefix != nullptr) prefix[0] = prefix0;
  return s;
}

// A deviation problem of this environment. Its shape is compared with the
// other deviation problem only: columns and rows the problem lacks are not
// looked at, and those it has beyond them carry no deviations.
int check_deviation(ZLVENV *env, ZLVLP *dev) {
  if (!ouris_is_problem(dev)) return 1009;
  const int s = api_check_env_lp(env, dev);
  if (s != 0 && s != 1804) return s;
  return cache_sync_lp(env, dev);
}

}  // namespace

int robust_normalize_deviations(ZLVENV *env, ZLVLP *a, ZLVLP *b, int s) {
  int st = cache_sync_lp(env, a);
  if (st == 0) st = cache_sync_lp(env, b);
  if (st != 0) return st;
  const int32_t n = query_numcols(env, a), m = query_numrows(env, a);
  if (query_numcols(env, b) != n || query_numrows(env, b) != m) return kShape;
  auto getobj = [](ZLVENV *e, ZLVLP *p, double *v, int32_t c) { return query_getobj(e, p, v, 0, c - 1); };
  auto setobj = [](ZLVENV *e, ZLVLP *p, int32_t c, const int32_t *i, const double *v) {
    return uchange_chgobj(e, p, c, i, v);
  };
  auto getlb = [](ZLVENV *e, ZLVLP *p, double *v, int32_t c) { return query_getlb(e, p, v, 0, c - 1); };
  auto getub = [](ZLVENV *e, ZLVLP *p, double *v, int32_t c) { return query_getub(e, p, v, 0, c - 1); };
  auto setbd = [](char lu) {
    return [lu](ZLVENV *e, ZLVLP *p, int32_t c, const int32_t *i, const double *v) {
      const std::vector<char> l(static_cast<size_t>(c), lu);
      return uchange_chgbds(e, p, c, i, l.data(), v);
    };
  };
  auto getrhs = [](ZLVENV *e, ZLVLP *p, double *v, int32_t c) { return query_getrhs(e, p, v, 0, c - 1); };
  auto setrhs = [](ZLVENV *e, ZLVLP *p, int32_t c, const int32_t *i, const double *v) {
    return uchange_chgrhs(e, p, c, i, v);
  };
  auto getrng = [](ZLVENV *e, ZLVLP *p, double *v, int32_t c) { return query_getrngval(e, p, v, 0, c - 1); };
  auto setrng = [](ZLVENV *e, ZLVLP *p, int32_t c, const int32_t *i, const double *v) {
    return uchange_chgrngval(e, p, c, i, v);
  };
  st = normalize_vector(env, a, b, s, n, getobj, setobj);
  if (st == 0) st = normalize_vector(env, a, b, s, n, getlb, setbd('L'));
  if (st == 0) st = normalize_vector(env, a, b, s, n, getub, setbd('U'));
  if (st == 0) st = normalize_vector(env, a, b, s, m, getrhs, setrhs);
  if (st == 0 && a->lpdata->rngval != nullptr && b->lpdata->rngval != nullptr)
    st = normalize_vector(env, a, b, s, m, getrng, setrng);
  // The matrix is walked in place on the stored columns.
  if (st == 0) st = cache_sync_lp(env, a);
  if (st == 0) st = cache_sync_lp(env, b);
  if (st != 0) return st;
  TripletList list;
  st = normalize_matrix(env, a, b, s, list);
  if (list.count > 0) {
    const int t = uchange_chgcoeflist(env, b, list.count, list.row, list.col, list.val);
    if (st == 0) st = t;
  }
  return st;
}

int robust_build_counterpart(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objbudget,
                             const double *rowbudgets) {
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  const double sigma = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  std::vector<int32_t> split(static_cast<size_t>(n), -1);
  const RowAdder rows{env, lp};
  std::vector<char> sense(static_cast<size_t>(m > 0 ? m : 1));
  int s = m > 0 ? query_getsense(env, lp, sense.data(), 0, m - 1) : 0;
  if (s != 0) return s;
  const int32_t z0 = n;
  // The objective budget likewise: a NaN (a negative one is replaced by
  // the default before the build) would be z0's cost.
  const double c0 = objbudget > 0 ? sigma * objbudget : 0.0, lb0 = 0, ub0 = kInf;
  if ((s = uchange_newcols(env, lp, 1, &c0, &lb0, &ub0, nullptr, nullptr)) != 0) return s;
  if (m > 0) {
    // z_r enters only one-sided rows: in an equality or ranged row nothing
    // would bound it, and it would loosen the row.
    std::vector<int64_t> beg(static_cast<size_t>(m));
    std::vector<int32_t> ind;
    std::vector<double> val;
    for (int32_t r = 0; r < m; ++r) {
      beg[size_t(r)] = int64_t(ind.size());
      if (sense[size_t(r)] == 'L' || sense[size_t(r)] == 'G') {
        // A negative or NaN budget counts as 0, like the protection below:
        // entering with its own value, z_r (unbounded above, no cost)
        // would relax the row away, or put a NaN into the matrix.
        const double g = rowbudgets[r] > 0 ? rowbudgets[r] : 0.0;
        ind.push_back(r);
        val.push_back(sense[size_t(r)] == 'G' ? -g : g);
      }
    }
    std::vector<double> zero(static_cast<size_t>(m), 0.0), lo(static_cast<size_t>(m), 0.0), up(static_cast<size_t>(m), kInf);
    if ((s = uchange_addcols(env, lp, m, int64_t(ind.size()), zero.data(), beg.data(), ind.data(), val.data(), lo.data(), up.data(), nullptr)) != 0)
      return s;
  }
  auto zr = [&](int32_t r) { return n + 1 + r; };
  Columns cl, cu;
  if ((s = read_columns(env, lblp, cl)) != 0 || (s = read_columns(env, ublp, cu)) != 0) return s;
  const int32_t nl = int32_t(cl.col.size()), nu = int32_t(cu.col.size());
  std::vector<double> ol(static_cast<size_t>(nl > 0 ? nl : 1)), ou(static_cast<size_t>(nu > 0 ? nu : 1));
  if (nl > 0 && (s = query_getobj(env, lblp, ol.data(), 0, nl - 1)) != 0) return s;
  if (nu > 0 && (s = query_getobj(env, ublp, ou.data(), 0, nu - 1)) != 0) return s;
  const bool minimise = sigma > 0;
  ColumnBounds bounds;
  bounds.lb.resize(static_cast<size_t>(n > 0 ? n : 1));
  bounds.ub.resize(static_cast<size_t>(n > 0 ? n : 1));
  if (n > 0 && ((s = query_getlb(env, lp, bounds.lb.data(), 0, n - 1)) != 0 ||
                (s = query_getub(env, lp, bounds.ub.data(), 0, n - 1)) != 0))
    return s;
  for (int32_t j = 0; j < n && s == 0; ++j) {
    for (int up = 1; up >= 0 && s == 0; --up) {
      if (up ? j >= nu : j >= nl) continue;
      const double d = up ? ou[size_t(j)] : ol[size_t(j)];
      int32_t p = -1;
      if (objbudget > 0 && (d != 0 || std::isnan(d))) {
        // Upward and minimising, or downward and maximising, worsen the
        // positive part; the other two the negative part.
        const bool positive = up ? minimise : !minimise;
        s = positive ? robust_column_parts(env, lp, j, &p, nullptr, split, rows, bounds) : robust_column_parts(env, lp, j, nullptr, &p, split, rows, bounds);
        if (s == 0 && p >= 0)
          s = protect(env, lp, z0, minimise ? 1.0 : -1.0, -1, 0.0, p, positive ? -std::fabs(d) : std::fabs(d), 0.0, rows);
      }
      const auto &entries = up ? cu.col[size_t(j)] : cl.col[size_t(j)];
      for (const auto &e : entries) {
        if (s != 0) break;
        const int32_t r = e.first;
        if (r < 0 || r >= m || !(rowbudgets[r] > 0)) continue;
        const double a = std::fabs(e.second);
        switch (sense[size_t(r)]) {
          case 'E': s = fix_at_zero(env, lp, j, bounds); break;
          case 'L':
            s = up ? robust_column_parts(env, lp, j, &p, nullptr, split, rows, bounds) : robust_column_parts(env, lp, j, nullptr, &p, split, rows, bounds);
            if (s == 0 && p >= 0) s = protect(env, lp, zr(r), 0.0, r, 1.0, p, up ? -a : a, 0.0, rows);
            break;
          case 'G':
            s = up ? robust_column_parts(env, lp, j, nullptr, &p, split, rows, bounds) : robust_column_parts(env, lp, j, &p, nullptr, split, rows, bounds);
            if (s == 0 && p >= 0) s = protect(env, lp, zr(r), 0.0, r, -1.0, p, up ? a : -a, 0.0, rows);
            break;
          default: break;
        }
      }
    }
  }
  if (s != 0) return s;
  const int32_t ml = query_numrows(env, lblp), mu = query_numrows(env, ublp);
  std::vector<double> rl(static_cast<size_t>(ml > 0 ? ml : 1)), ru(static_cast<size_t>(mu > 0 ? mu : 1));
  if (ml > 0 && (s = query_getrhs(env, lblp, rl.data(), 0, ml - 1)) != 0) return s;
  if (mu > 0 && (s = query_getrhs(env, ublp, ru.data(), 0, mu - 1)) != 0) return s;
  for (int32_t r = 0; r < m && s == 0; ++r) {
    if (!(rowbudgets[r] > 0)) continue;
    if (r < ml && rl[size_t(r)] != 0) {
      if (sense[size_t(r)] == 'E') {
        lp->solstat = 3;
        return 0;
      }
      if (sense[size_t(r)] == 'L') s = protect(env, lp, zr(r), 0.0, r, 1.0, -1, 0.0, std::fabs(rl[size_t(r)]), rows);
    }
    if (s == 0 && r < mu && ru[size_t(r)] != 0) {
      if (sense[size_t(r)] == 'E') {
        lp->solstat = 3;
        return 0;
      }
      if (sense[size_t(r)] == 'G') s = protect(env, lp, zr(r), 0.0, r, -1.0, -1, 0.0, std::fabs(ru[size_t(r)]), rows);
    }
  }
  return s;
}

int robust_robustopt(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objbudget,
                     const double *rowbudgets) {
  if (!ouris_is_problem(lp) || lp->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s == 0) s = check_deviation(env, lblp);
  if (s == 0) s = check_deviation(env, ublp);
  if (s != 0) return s;
  LimitFrame frame{};
  callback_limits_push(env, &frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                       zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
  try {
    const int32_t m = query_numrows(env, lblp);
    if (query_numcols(env, lblp) != query_numcols(env, ublp) || query_numrows(env, ublp) != m) s = kShape;
    std::vector<char> sl(static_cast<size_t>(m > 0 ? m : 1)), su(static_cast<size_t>(m > 0 ? m : 1));
    if (s == 0 && m > 0) {
      s = query_getsense(env, lblp, sl.data(), 0, m - 1);
      if (s == 0) s = query_getsense(env, ublp, su.data(), 0, m - 1);
      if (s == 0 && !std::equal(sl.begin(), sl.begin() + m, su.begin())) s = kShape;
    }
    if (s == 0) {
      for (ZLVLP *d : {lblp, ublp}) {
        load_prepare_for_change(env, d);
        for (int code : {3, 4, 8, 9}) freezer_invalidate(env, d, code);
      }
      s = robust_normalize_deviations(env, ublp, lblp, 1);
      if (s == 0) s = robust_normalize_deviations(env, lblp, ublp, -1);
    }
    if (s == 0) s = robust_solve(env, lp, lblp, ublp, objbudget, rowbudgets);
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  callback_limits_pop(env);
  return s;
}
