#include "zelvo/presolve/aggind.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int64_t kSosMark = INT64_MAX;

int64_t col_end(const LpData *d, int32_t j) {
  return d->matend != nullptr ? d->matend[j] : d->matbeg[j] + d->matcnt[j];
}

bool is_binary(const LpData *d, int32_t y) {
  if (d->ctype == nullptr) return false;
  return d->ctype[y] == 'B' || (d->ctype[y] == 'I' && d->lb[y] >= 0 && d->ub[y] <= 1);
}

// Position of column j in row r of the copy, -1 when absent.
int64_t find_in_row(const RowCopy *rc, int32_t r, int32_t j) {
  for (int64_t p = rc->beg[r]; p < rc->end[r]; ++p)
    if (rc->ind[p] == j) return p;
  return -1;
}

// Removes the entry at p from row r (the row's last entry takes its place).
void remove_at(RowCopy *rc, int32_t r, int64_t p) {
  const int64_t last = rc->end[r] - 1;
  rc->ind[p] = rc->ind[last];
  rc->val[p] = rc->val[last];
  rc->end[r] = last;
}

struct Agg {
  ZLVENV *env;
  ZLVLP *lp;
  IndicatorSet *set;
  RowCopy *rc;
  std::vector<double> rhs;
  std::vector<int32_t> map;    // 0 none, k+1 column k, -(k+1) one minus column k
  std::vector<int64_t> count;  // occurrences per column
  bool failed = false;         // a linking row could not be added
};

// Follows the map from z; every complement step flips *state.
int32_t resolve(const Agg &g, int32_t z, int32_t *state) {
  int32_t guard = int32_t(g.map.size());
  while (z >= 0 && z < int32_t(g.map.size()) && g.map[size_t(z)] != 0 && guard-- > 0) {
    const int32_t m = g.map[size_t(z)];
    if (m < 0) {
      z = -m - 1;
      *state = -*state;
    } else {
      z = m - 1;
    }
  }
  return z;
}

// Entry i's binary z becomes y (c = 0) or one minus y (c = 1); 1 when the
// substitution and its linking row were made.
int aggind_substitute(Agg &g, int32_t i, int32_t z, int32_t y, int c) {
  int32_t st = c ? -1 : 1;
  const int32_t w = resolve(g, y, &st);
  c = st < 0 ? 1 : 0;
  if (w == z) return 0;
  LpData *d = g.lp->lpdata;
  if (d->ctype[w] == 'C') ++d->nonc_count;
  d->ctype[w] = 'B';
  // The linking row goes in first: when it cannot be added, the entry, the
  // map and the row copy stay as they were. Moved without the row, the
  // entry would hang on a binary that nothing ties to z any more.
  const int32_t ind[2] = {w, z};
  const double val[2] = {1.0, c ? 1.0 : -1.0};
  const double rhs = c ? 1.0 : 0.0;
  const char sense = 'E';
  const int64_t beg = 0;
  const int32_t rows0 = query_numrows(g.env, g.lp);
  if (constraints_link->mipbblin_addrows(g.env, g.lp, 1, 2, &rhs, &sense, &beg, ind, val, nullptr) != 0) {
    // The row can stay behind without its entries, and w + z = 1 would then
    // read 0 = 1: it is deleted again, and the failure ends the stage.
    const int32_t rows1 = query_numrows(g.env, g.lp);
    if (rows1 > rows0) uchange_delrows(g.env, g.lp, rows0, rows1 - 1);
    g.failed = true;
    return 0;
  }
  // The new row lies past the copy's rows and is skipped below.
  d = g.lp->lpdata;
  for (int64_t k = d->matbeg[z]; k < col_end(d, z); ++k) {
    const int32_t r = d->matind[k];
    if (r < 0 || r >= g.rc->rows) continue;
    const int64_t pz = find_in_row(g.rc, r, z);
    if (pz < 0) continue;
    const int64_t pw = find_in_row(g.rc, r, w);
    if (pw < 0) {
      --g.count[size_t(z)];
      continue;
    }
    const double az = g.rc->val[pz];
    if (c) {
      g.rc->val[pw] -= az;
      g.rhs[size_t(r)] -= az;
    } else {
      g.rc->val[pw] += az;
    }
    if (g.rc->val[pw] == 0.0) {
      remove_at(g.rc, r, pw);
      --g.count[size_t(w)];
    }
    remove_at(g.rc, r, find_in_row(g.rc, r, z));
    --g.count[size_t(z)];
  }
  g.set->indcol[i] = w;
  g.map[size_t(z)] = c ? -(w + 1) : w + 1;
  if (c) g.set->state[i] = -g.set->state[i];
  --g.count[size_t(z)];
  return 1;
}

// The two tests of a two-term row z + rho y (sense) q read for entry i.
int try_row(Agg &g, int32_t i, int32_t z, int32_t r) {
  const RowCopy *rc = g.rc;
  if (rc->end[r] - rc->beg[r] != 2) return 0;
  const int64_t pz = find_in_row(rc, r, z);
  if (pz < 0) return 0;
  const int64_t py = pz == rc->beg[r] ? rc->beg[r] + 1 : rc->beg[r];
  const int32_t y = rc->ind[py];
  // The copy holds the range columns of ranged rows too; they have no count
  // (and are no binaries).
  if (y < 0 || y >= int32_t(g.count.size())) return 0;
  const double az = rc->val[pz], ay = rc->val[py];
  if (g.count[size_t(z)] == kSosMark && g.count[size_t(y)] == kSosMark) return -1;
  if (std::fabs(az) < 1e-13 || std::fabs(ay) < 1e-13) return 0;
  const LpData *d = g.lp->lpdata;
  const double rho = ay / az, q = g.rhs[size_t(r)] / az;
  char sense = d->sense[r];
  const bool one_minus = std::fabs(rho - 1) < 1e-13 && std::fabs(q - 1) < 1e-13;
  const bool same = std::fabs(rho + 1) < 1e-13 && std::fabs(q) < 1e-13;
  if (sense == 'E') {
    if (one_minus) return aggind_substitute(g, i, z, y, 1) ? 1 : 0;
    if (same) return aggind_substitute(g, i, z, y, 0) ? 1 : 0;
    return 0;
  }
  if (sense != 'L' && sense != 'G') return 0;
  if (!is_binary(d, y) || g.count[size_t(z)] != 2) return 0;
  if (az < 0) sense = sense == 'L' ? 'G' : 'L';
  const bool by1 = g.set->state[i] == MIPIVAR_ACTIVE1;
  if ((by1 && sense != 'G') || (!by1 && sense != 'L')) return 0;
  if (one_minus) return aggind_substitute(g, i, z, y, 1) ? 1 : 0;
  if (same) return aggind_substitute(g, i, z, y, 0) ? 1 : 0;
  return 0;
}

}  // namespace

RowCopy *preind_rowcopy_alloc(ZLVENV *env, int32_t rows, int64_t nonzeros, int *status) {
  Allocator *a = env->allocator;
  auto *rc = static_cast<RowCopy *>(zlvsys_calloc(a, 1, sizeof(RowCopy)));
  if (rc != nullptr) {
    rc->rows = rows;
    rc->beg = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * (size_t(rows) + 1)));
    rc->end = static_cast<int64_t *>(zlvsys_malloc(a, sizeof(int64_t) * (size_t(rows) + 1)));
    const size_t nz = size_t(nonzeros > 0 ? nonzeros : 1);
    rc->ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * nz));
    rc->val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * nz));
    if (rc->beg == nullptr || rc->end == nullptr || rc->ind == nullptr || rc->val == nullptr)
      preind_rowcopy_free(env, &rc);
  }
  if (status != nullptr) *status = rc == nullptr ? 1001 : 0;
  return rc;
}

void preind_rowcopy_fill(ZLVENV *env, RowCopy *rc, ZLVLP *lp) {
  load_link_disable_free_cache(env, lp);
  const LpData *d = lp->lpdata;
  const int32_t m = rc->rows;
  std::fill(rc->beg, rc->beg + m + 1, 0);
  for (int32_t j = 0; j < d->wcols; ++j)
    for (int64_t k = d->matbeg[j]; k < col_end(d, j); ++k)
      if (d->matind[k] >= 0 && d->matind[k] < m) ++rc->beg[d->matind[k] + 1];
  for (int32_t r = 0; r < m; ++r) rc->beg[r + 1] += rc->beg[r];
  for (int32_t r = 0; r < m; ++r) rc->end[r] = rc->beg[r];
  for (int32_t j = 0; j < d->wcols; ++j)
    for (int64_t k = d->matbeg[j]; k < col_end(d, j); ++k) {
      const int32_t r = d->matind[k];
      if (r < 0 || r >= m) continue;
      rc->ind[rc->end[r]] = j;
      rc->val[rc->end[r]++] = d->matval[k];
    }
}

void preind_rowcopy_free(ZLVENV *env, RowCopy **copy) {
  if (copy == nullptr || *copy == nullptr) return;
  Allocator *a = env->allocator;
  zlvsys_free(a, &(*copy)->beg);
  zlvsys_free(a, &(*copy)->end);
  zlvsys_free(a, &(*copy)->ind);
  zlvsys_free(a, &(*copy)->val);
  zlvsys_free(a, copy);
}

static int64_t matrix_extent(const LpData *d) {
  int64_t e = 0;
  for (int32_t j = 0; j < d->wcols; ++j) e += col_end(d, j) - d->matbeg[j];
  return e;
}

namespace {

void aggregate(ZLVENV *env, ZLVLP *lp, RowCopy **copy) {
  if (cache_sync_lp(env, lp) != 0) return;
  LpData *d = lp->lpdata;
  IndicatorSet *set = d->indset;
  if (set == nullptr || d->ctype == nullptr) return;
  Agg g{env, lp, set, nullptr, {}, {}, {}, false};
  const int32_t n = d->cols;
  g.count.assign(size_t(n), 0);
  for (int32_t j = 0; j < n; ++j) g.count[size_t(j)] = col_end(d, j) - d->matbeg[j];
  for (int32_t i = 0; i < set->count; ++i) {
    if (set->indcol[i] >= 0 && set->indcol[i] < n) ++g.count[size_t(set->indcol[i])];
    if (set->lincol[i] >= 0 && set->lincol[i] < n) ++g.count[size_t(set->lincol[i])];
  }
  // Each column adds its stored entries of the quadratic objective.
  const QMatrix *Q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (Q != nullptr) {
    const int32_t qn = n < Q->colcap ? n : Q->colcap;
    for (int32_t j = 0; j < qn; ++j) {
      if (Q->diagonal != 0 || Q->beg == nullptr) g.count[size_t(j)] += Q->diag != nullptr && Q->diag[j] != 0.0;
      else g.count[size_t(j)] += Q->cnt[j];
    }
  }
  if (d->sos != nullptr)
    for (int64_t k = 0; k < d->sos->begins[d->sos->count]; ++k) {
      const int32_t j = d->sos->members[k];
      if (j >= 0 && j < n) g.count[size_t(j)] = kSosMark;
    }
  g.rhs.assign(d->rhs, d->rhs + d->rows);
  g.map.assign(size_t(n), 0);
  int st = 0;
  g.rc = preind_rowcopy_alloc(env, d->rows, matrix_extent(d), &st);
  if (g.rc == nullptr) return;
  *copy = g.rc;
  preind_rowcopy_fill(env, g.rc, lp);
  for (int32_t i = 0; i < set->count && !g.failed; ++i) {
    int32_t state = set->state[i];
    int32_t z = resolve(g, set->indcol[i], &state);
    set->indcol[i] = z;
    set->state[i] = state;
    if (z < 0 || z >= n) continue;
    // The matrix itself does not change here; its column lists the rows.
    d = lp->lpdata;
    for (int64_t k = d->matbeg[z]; k < col_end(d, z); ++k) {
      const int32_t r = d->matind[k];
      if (r < 0 || r >= g.rc->rows) continue;
      const int t = try_row(g, i, z, r);
      if (t != 0 || g.failed) break;
    }
  }
  for (int32_t i = 0; i < set->count; ++i) {
    int32_t state = set->state[i];
    set->indcol[i] = resolve(g, set->indcol[i], &state);
    set->state[i] = state;
  }
}

}  // namespace

void aggind_aggregate(ZLVENV *env, ZLVLP *lp) {
  // The work arrays are vectors, all taken before the first substitution: a
  // failed allocation ends the stage quietly instead of leaving through the
  // caller.
  RowCopy *copy = nullptr;
  try {
    aggregate(env, lp, &copy);
  } catch (const std::bad_alloc &) {
  }
  preind_rowcopy_free(env, &copy);
}

namespace {

struct Dense {
  std::vector<double> v;
  std::vector<char> has;
  std::vector<int32_t> list;
  double acc = 0;
  void add(int32_t j, double x) {
    if (!has[size_t(j)]) {
      has[size_t(j)] = 1;
      list.push_back(j);
      v[size_t(j)] = x;
    } else {
      v[size_t(j)] += x;
    }
    if (v[size_t(j)] == 0.0) v[size_t(j)] = 1e-13;
  }
  void clear() {
    for (int32_t j : list) has[size_t(j)] = 0, v[size_t(j)] = 0;
    list.clear();
    acc = 0;
  }
};

// The equality rows of column j, solved for x_j, turned into one inequality
// over the other columns of each row; nonzero to abandon the group.
int preind_group_accumulate(const LpData *d, const RowCopy *rc, Dense &D, int32_t j, double delta, double b) {
  for (int64_t k = d->matbeg[j]; k < col_end(d, j); ++k) {
    const int32_t r = d->matind[k];
    if (r < 0 || r >= rc->rows || d->sense[r] != 'E') continue;
    const double t = d->matval[k];
    if (std::fabs(t) < 1e-10) continue;
    D.acc += (d->rhs[r] / t - b) * delta;
    for (int64_t p = rc->beg[r]; p < rc->end[r]; ++p) {
      const int32_t v = rc->ind[p];
      if (v == j) continue;
      // A column that may take both signs gives no valid combination: the
      // group is abandoned whatever rows were skipped before.
      if (d->lb[v] < 0 && d->ub[v] > 0) return 1;
      D.add(v, rc->val[p] * delta / t);
    }
  }
  return 0;
}

int preind_group_inequality(ZLVENV *env, ZLVLP *lp, const RowCopy *rc, const IndicatorSet *set,
                     const int32_t *members, int32_t count, Dense &D1, Dense &D0) {
  const LpData *d = lp->lpdata;
  int st = 0;
  bool abandon = false;
  for (int32_t q = 0; q < count && !abandon; ++q) {
    const int32_t e = members[q];
    const char s = set->sense[e];
    if (s != 'G' && s != 'L') {
      abandon = true;
      break;
    }
    const double delta = s == 'G' ? 1.0 : -1.0;
    Dense &D = set->state[e] == MIPIVAR_ACTIVE1 ? D1 : D0;
    if (preind_group_accumulate(d, rc, D, set->lincol[e], delta, set->rhs[e]) != 0) abandon = true;
  }
  if (!abandon && !D1.list.empty() && !D0.list.empty()) {
    const double R = std::max(D1.acc, D0.acc);
    std::vector<int32_t> cols = D1.list;
    for (int32_t v : D0.list)
      if (!D1.has[size_t(v)]) cols.push_back(v);
    std::vector<std::pair<int32_t, double>> terms;
    for (int32_t v : cols) {
      const double a = D1.has[size_t(v)] ? D1.v[size_t(v)] : 0.0;
      const double c = D0.has[size_t(v)] ? D0.v[size_t(v)] : 0.0;
      const double m = d->lb[v] >= 0 ? std::min(a, c) : std::max(a, c);
      if (std::fabs(m) > 1e-13) terms.emplace_back(v, m);
    }
    std::sort(terms.begin(), terms.end());
    if (!terms.empty()) {
      std::vector<int32_t> ind;
      std::vector<double> val;
      for (const auto &t : terms) ind.push_back(t.first), val.push_back(t.second);
      const char sense = 'L';
      const int64_t beg = 0;
      st = constraints_link->mipbblin_addrows(env, lp, 1, int64_t(ind.size()), &R, &sense, &beg,
                                         ind.data(), val.data(), nullptr);
    }
  }
  D1.clear();
  D0.clear();
  return st;
}

}  // namespace

namespace {

int group_stage(ZLVENV *env, ZLVLP *lp, RowCopy **copy) {
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const IndicatorSet *set = d->indset;
  if (set == nullptr || set->count < 2) return 0;
  RowCopy *rc = preind_rowcopy_alloc(env, d->rows, matrix_extent(d), &st);
  if (rc == nullptr) return 1001;
  *copy = rc;
  preind_rowcopy_fill(env, rc, lp);
  Dense D1, D0;
  D1.v.assign(size_t(d->cols), 0);
  D1.has.assign(size_t(d->cols), 0);
  D0.v.assign(size_t(d->cols), 0);
  D0.has.assign(size_t(d->cols), 0);
  std::vector<int32_t> perm(size_t(set->count));
  std::iota(perm.begin(), perm.end(), 0);
  std::stable_sort(perm.begin(), perm.end(),
                   [set](int32_t a, int32_t b) { return set->indcol[a] < set->indcol[b]; });
  for (size_t p = 0; p < perm.size() && st == 0;) {
    size_t q = p + 1;
    while (q < perm.size() && set->indcol[perm[q]] == set->indcol[perm[p]]) ++q;
    if (q - p >= 2)
      st = preind_group_inequality(env, lp, rc, set, perm.data() + p, int32_t(q - p), D1, D0);
    p = q;
  }
  return st;
}

}  // namespace

int aggind_group_stage(ZLVENV *env, ZLVLP *lp) {
  // The work arrays are vectors: a failed allocation ends the stage with
  // 1001 instead of leaving through the caller (rows of earlier groups
  // stay).
  RowCopy *copy = nullptr;
  int st = 0;
  try {
    st = group_stage(env, lp, &copy);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  preind_rowcopy_free(env, &copy);
  return st;
}
