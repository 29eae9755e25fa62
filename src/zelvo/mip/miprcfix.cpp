#include "zelvo/presolve/predbagg_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipimpl.h"
#include "zelvo/mip/mipsymm.h"
#include "zelvo/mip/miprcfix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miptmp.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

MipRootBoundStore *alloc_store(ZLVENV *env, int32_t rows, int32_t cols, int *status) {
  *status = 1001;
  if (rows < 0 || cols < 0) return nullptr;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 4, uint64_t(1), uint64_t(sizeof(MipRootBoundStore)), uint64_t(8),
                       uint64_t(cols) + uint64_t(rows) + 1, uint64_t(4), uint64_t(cols) + 1, uint64_t(8),
                       uint64_t(cols) + 1))
    return nullptr;
  auto *b = static_cast<uint8_t *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
  if (b == nullptr) return nullptr;
  auto *s = reinterpret_cast<MipRootBoundStore *>(b);
  size_t off = (sizeof(MipRootBoundStore) + 15) / 16 * 16;
  s->threshold = reinterpret_cast<double *>(b + off);
  off += (8 * (size_t(cols) + size_t(rows) + 1) + 15) / 16 * 16;
  s->value = reinterpret_cast<int32_t *>(b + off);
  off += (4 * (size_t(cols) + 1) + 15) / 16 * 16;
  s->second = reinterpret_cast<double *>(b + off);
  s->rows = rows;
  s->columns = cols;
  const int ls = zlvlock_rw_init(env, &s->lock);
  if (ls != 0) {
    zlvsys_free(env->allocator, &b);
    *status = ls;
    return nullptr;
  }
  *status = 0;
  return s;
}

bool in_range(const MipRootBoundStore *s, int32_t j) { return j >= 0 && j < s->columns + s->rows; }

}  // namespace

MipRootBoundStore *miprcfix_store_new(ZLVENV *env, int32_t rows, int32_t cols, int *status) {
  int dummy = 0;
  MipRootBoundStore *s = alloc_store(env, rows, cols, status != nullptr ? status : &dummy);
  if (s == nullptr) return nullptr;
  for (int64_t k = 0; k < int64_t(cols) + rows; ++k) s->threshold[k] = -1e75;
  for (int32_t k = 0; k < cols; ++k) s->second[k] = -1e75;
  return s;
}

int miprcfix_store_clone(ZLVENV *env, MipRootBoundStore **out, const MipRootBoundStore *src) {
  int s = 0;
  *out = alloc_store(env, src->rows, src->columns, &s);
  if (*out == nullptr) return s;
  std::memcpy((*out)->threshold, src->threshold, sizeof(double) * (size_t(src->columns) + size_t(src->rows)));
  std::memcpy((*out)->value, src->value, sizeof(int32_t) * size_t(src->columns));
  std::memcpy((*out)->second, src->second, sizeof(double) * size_t(src->columns));
  (*out)->stamp = src->updates;
  return 0;
}

void miprcfix_store_free(ZLVENV *env, MipRootBoundStore **store) {
  if (store == nullptr || *store == nullptr) return;
  zlvlock_rw_destroy(&(*store)->lock);
  zlvsys_free(env->allocator, store);
}

void miprtbds_raise(MipRootBoundStore *s, int32_t j, int32_t value, double t) {
  if (!in_range(s, j) || !(t > s->threshold[j])) return;
  s->threshold[j] = t;
  ++s->updates;
  if (j < s->columns) {
    s->value[j] = value;
    s->second[j] = -1e75;
  }
}

void miprtbds_update(ZLVENV *env, MipRootBoundStore *s, int32_t j, int32_t v, double t) {
  if (!in_range(s, j)) return;
  mip_rwlock_wrlock_timed(env, &s->lock);
  const bool column = j < s->columns;
  if (t > s->threshold[j] + 1e-10 && (!column || v == s->value[j])) {
    s->threshold[j] = t;
    ++s->updates;
  } else if (column && (v == 0 || v == 1) && v == 1 - s->value[j] && t > s->second[j]) {
    s->second[j] = t;
    ++s->updates;
  }
  pthread_rwlock_unlock(&s->lock.lock);
}

double miprtbds_threshold(const MipRootBoundStore *s, int32_t j, int32_t v) {
  if (j < 0 || j >= s->columns) return -1e75;
  if (s->value[j] == 1 - v) return s->threshold[j];
  if ((v == 0 || v == 1) && v == s->value[j]) return s->second[j];
  return -1e75;
}

void miprtbds_reset_row(ZLVENV *env, MipSearchState *st, int32_t row) {
  MipRootBoundStore *s = st != nullptr ? st->rcfix : nullptr;
  if (s == nullptr || row < 0 || row >= s->rows) return;
  // Workers merge into this store while the root changes rows.
  mip_rwlock_wrlock_timed(env, &s->lock);
  s->threshold[s->columns + row] = -1e75;
  ++s->updates;
  zlvlock_rw_unlock(&s->lock);
}

void miprtbds_merge(ZLVENV *env, MipRootBoundStore *t, const MipRootBoundStore *s) {
  mip_rwlock_wrlock_timed(env, &t->lock);
  const int32_t cols = t->columns < s->columns ? t->columns : s->columns;
  const int32_t rows = t->rows < s->rows ? t->rows : s->rows;
  int32_t changed = 0;
  for (int32_t j = 0; j < cols; ++j) {
    if (s->threshold[j] > t->threshold[j]) {
      t->second[j] = s->value[j] == t->value[j] ? std::fmax(t->second[j], s->second[j]) : s->second[j];
      t->value[j] = s->value[j];
      t->threshold[j] = s->threshold[j];
      ++changed;
    } else if ((s->value[j] == 0 || s->value[j] == 1) && s->value[j] == t->value[j] &&
               s->second[j] > t->second[j]) {
      t->second[j] = s->second[j];
      ++changed;
    }
  }
  for (int32_t i = 0; i < rows; ++i) {
    const double a = s->threshold[s->columns + i];
    double &b = t->threshold[t->columns + i];
    if (a > b) {
      b = a;
      ++changed;
    }
  }
  t->updates += changed;
  pthread_rwlock_unlock(&t->lock.lock);
}

void miprcfix_store_sync(ZLVENV *env, MipRootBoundStore *m, MipRootBoundStore *w) {
  if (m == nullptr || w == nullptr || m == w) return;
  if (w->stamp < m->updates) {
    if (w->updates > 0) miprtbds_merge(env, m, w);
    miprtbds_merge(env, w, m);
  } else if (w->updates > 0) {
    miprtbds_merge(env, m, w);
  }
  w->updates = 0;
  w->stamp = m->updates;
}

void miprtbds_tighten_by_cutoff(ZLVENV *env, ZLVLP *lp, MipSearchState *st, const void *symmetry, int record_flag,
                                double cutoff) {
  MipRootBoundStore *s = st != nullptr ? st->rcfix : nullptr;
  if (s == nullptr || st->glb == nullptr || cutoff >= 1e74) return;
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr && lp != nullptr && lp->lpdata != nullptr) types = lp->lpdata->ctype;
  if (types == nullptr) return;
  const int32_t n = s->columns < st->slack_offset ? s->columns : st->slack_offset;
  // With symmetry, the upper bounds fixed here also hold for the images of
  // their columns under blocks that agree on the bounds before the fixing.
  const auto *rec = static_cast<const SymmetryRecord *>(symmetry);
  const int32_t sym = zlvparams_int_or(env, ZLV_PARAM_SYMMETRY, -1);
  const bool collect = mipbb_link->mipsymm_has_generators(rec) && rec->ncols == n && (sym == -1 || sym >= 3);
  std::vector<double> lb0, ub0, val;
  std::vector<int32_t> fixed;
  if (collect) {
    lb0.assign(st->glb, st->glb + n);
    ub0.assign(st->gub, st->gub + n);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (types[j] == 'C') continue;
    double &l = st->glb[j], &u = st->gub[j];
    if (u - l <= 1e-10) continue;
    double v;
    if (cutoff <= s->threshold[j])
      v = s->value[j];
    else if (types[j] == 'B' && cutoff <= s->second[j])
      v = 1 - s->value[j];
    else
      continue;
    if (collect && u - v > 1e-10) {
      fixed.push_back(j);
      val.push_back(v);
    }
    l = std::fmax(l, v);
    u = std::fmin(u, v);
  }
  if (!fixed.empty()) {
    std::vector<int32_t> members(static_cast<size_t>(n)), ends(fixed.size());
    if (mipbb_link->mipsymm_orbit_bounds(env, rec, lb0.data(), nullptr, nullptr, int32_t(fixed.size()), fixed.data(),
                                         members.data(), ends.data(), nullptr, ub0.data()) == 0) {
      int32_t k = 0;
      for (size_t i = 0; i < fixed.size(); ++i)
        for (; k < ends[i]; ++k) {
          const int32_t y = members[size_t(k)];
          // Only the upper bound moves: an image already fixed above the
          // value is left with crossed bounds, an infeasibility for the
          // propagation to find.
          st->gub[y] = std::fmin(st->gub[y], val[i]);
        }
    }
  }
  for (int32_t i = 0; i < s->rows; ++i)
    if (cutoff <= s->threshold[s->columns + i]) {
      double &u = st->gub[int64_t(st->slack_offset) + i];
      u = std::fmin(0.0, u);
    }
  // Once nine columns in ten are fixed during the tree, the run record
  // keeps the processed-node count; the in-tree schedule restarts 50 nodes
  // later.
  auto *rs = static_cast<MipRunStats *>(st->runstats);
  if (record_flag != 0 && st->stats.nodes > 0 && rs != nullptr && n > 0 && mipstat_read_count(env, rs) == 0) {
    int32_t fixed_cols = 0;
    for (int32_t j = 0; j < n; ++j)
      if (st->gub[j] - st->glb[j] < 1e-10) ++fixed_cols;
    if (double(fixed_cols) > 0.9 * double(n)) mipstat_set_mark(env, rs, st->stats.nodes);
  }
  detmt_charge(env, uint64_t(n) + uint64_t(s->rows));
}

// ---- Reduced-cost fixing ------------------------------------------------------

namespace {

// Column bounds of the LP in user units.
double lp_lb(const LpData *d, int32_t j) {
  const double v = d->lb[j];
  return d->act_colscale != nullptr && v > -1e20 ? v / d->act_colscale[j] : v;
}
double lp_ub(const LpData *d, int32_t j) {
  const double v = d->ub[j];
  return d->act_colscale != nullptr && v < 1e20 ? v / d->act_colscale[j] : v;
}

// The basis statuses and reduced costs of an LP, read in place from its
// basis and solution records: dj(j) is the reduced cost as the user reads
// it (objective sense, user units, 0 for a basic column, turned for one at
// upper), the value a copy through the reduced-cost query would hold.
struct RcView {
  const int32_t *cstat = nullptr;
  const int32_t *solstat = nullptr;
  const double *rc = nullptr;
  const double *scale = nullptr;
  double w = 1.0;
  double dj(int32_t j) const {
    double v = w * rc[j];
    if (scale != nullptr) v *= scale[j];
    if (solstat != nullptr) {
      if (solstat[j] == 1) v = 0.0;
      else if (solstat[j] == 2) v = -v;
    }
    return v;
  }
};

int rc_view(ZLVENV *env, ZLVLP *lp, RcView *v) {
  const int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!ouris_has_basis(lp)) return 1262;
  const SolutionRecord *sol = lp->solution;
  if (sol == nullptr || !sol->available || solution_redcost(sol) == nullptr || solution_duals(sol) == nullptr)
    return 1232;
  v->cstat = lp->basis->cstat;
  v->solstat = solution_colstat(sol);
  v->rc = solution_redcost(sol);
  v->scale = ouris_is_scaled(lp) != 0 ? lp->lpdata->act_colscale : nullptr;
  v->w = ouris_simplex_solution_infeasible(lp) ? 1.0 : double(lp->lpdata->objsen);
  return 0;
}

// Scratch arrays of the worker's cache, own ones when it has none.
template <class T>
struct Scratch {
  ZLVENV *env;
  MipWorkerContext *w;
  int64_t n;
  T *p = nullptr;
  bool borrowed = false;
  Scratch(ZLVENV *e, MipWorkerContext *wc, int64_t len) : env(e), w(wc), n(len > 0 ? len : 1) {
    if (w != nullptr) {
      if constexpr (sizeof(T) == 8) p = reinterpret_cast<T *>(miptmp_borrow_dbl(env, w, n));
      else p = reinterpret_cast<T *>(miptmp_borrow_int(env, w, n));
    }
    borrowed = p != nullptr;
    if (!borrowed) p = static_cast<T *>(zlvsys_malloc(env->allocator, sizeof(T) * size_t(n)));
  }
  ~Scratch() {
    if (!borrowed) {
      zlvsys_free(env->allocator, &p);
    } else if constexpr (sizeof(T) == 8) {
      auto *q = reinterpret_cast<double *>(p);
      miptmp_return_dbl(w, &q, n);
    } else {
      auto *q = reinterpret_cast<int32_t *>(p);
      miptmp_return_int(w, &q, n);
    }
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  T &operator[](int64_t k) { return p[k]; }
  explicit operator bool() const { return p != nullptr; }
};

// An optimal simplex basis: its reduced costs bound the objective. Node LP
// solves keep the primal values with the worker, not in the LP's solution
// record, so the record's primal vectors are not asked for.
bool lp_ready(const ZLVLP *node) {
  return node != nullptr && node->lpdata != nullptr && ouris_has_simplex_solution(node) != 0 &&
         ouris_has_basis(node) != 0 && node->solstat == 1;
}

const char *state_types(const MipSearchState *s, const ZLVLP *lp) {
  const char *t = s != nullptr ? static_cast<const char *>(s->slots[MIPSLOT_CTYPE].data) : nullptr;
  if (t == nullptr && lp != nullptr && lp->lpdata != nullptr) t = lp->lpdata->ctype;
  return t;
}

// Moving a binary k off its bound can force other columns off theirs;
// their reduced costs then add to k's (each column i at most once per k,
// credited[k] = i). Two sources:
// - a clique holding k's literal and the literal that a binary i at a
//   bound makes true: k's literal true makes i's false, so i moves;
// - an implication k = v => bound on a non-binary i at a bound: i moves
//   to the implied bound at least.
// A k whose literal is already true (or k = v) gains nothing; a basic k is
// credited only when it can take the fixing value that keeps its literal
// false. The clique source needs the table's occurrence lists; without
// them cliques add nothing.
int structure_credit(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, const char *ctype,
                     const int32_t *cstat, double *rc, double *fixval, double *rowdual, int32_t rows,
                     const char *slack_types) {
  if (state == nullptr) return 0;
  const CliqueTable *table = mipcliq_resolve(static_cast<const CliqueTable *>(state->cliques));
  const CliqueTable *ct = table != nullptr && table->count > 0 && table->occ0 != nullptr ? table : nullptr;
  const auto *impl = static_cast<const ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  if (predbagg_link->mipimpl_count(impl) <= 0) impl = nullptr;
  // Row duals are strengthened by the binaries that qualify for clique
  // crediting: with a clique table, also an empty one or one without
  // occurrence lists.
  const bool rows_too = table != nullptr && rowdual != nullptr && slack_types != nullptr && rows > 0;
  if (ct == nullptr && impl == nullptr && !rows_too) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  double z = 0;
  if (w != nullptr) z = w->node_obj;
  else if (solution_getobjval(env, lp, &z) != 0) return 0;
  Scratch<int32_t> credited(env, w, n);
  Scratch<double> own(env, w, n);
  if (!credited || !own) return 1001;
  for (int32_t k = 0; k < n; ++k) {
    credited[k] = -1;
    own[k] = rc[k];
  }
  uint64_t work = 2 * uint64_t(n);
  auto unfixed_binary = [&](int32_t k) { return ctype[k] == 'B' && lp_lb(d, k) == 0 && lp_ub(d, k) != 0; };
  // k's literal true (k = v) is a move off its bound, or k is basic and
  // takes the fixing value 1 - v; credit k with gain from i.
  auto credit = [&](int32_t k, int32_t v, int32_t i, double gain) {
    if (credited[k] == i) return;
    const bool off = (v == 1 && cstat[k] == 0) || (v == 0 && cstat[k] == 2);
    if (!off) {
      if (fixval == nullptr || fixval[k] < 1e75) return;
      fixval[k] = 1 - v;
    }
    rc[k] += gain;
    credited[k] = i;
  };
  if (rows_too) {
    // A row whose slack is binary holds integral coefficients, so a binary
    // i at a bound with its coefficient pointing away from that bound
    // keeps the slack at 0 (at most one such column per row at a feasible
    // point): the slack leaves 0 only when i leaves its bound, which costs
    // i's reduced cost on top of the row's dual.
    const double floor_v = (std::fabs(z) + 1) * 1e-5;
    const int32_t m = std::min(rows, d->rows);
    for (int32_t i = 0; i < n; ++i) {
      const double v = own[i];
      if (!unfixed_binary(i) || (cstat[i] != 0 && cstat[i] != 2) || !(v > 1e-10) || !(v >= floor_v)) continue;
      const bool at_lower = cstat[i] == 0;
      for (int64_t p = d->matbeg[i], e = p + d->matcnt[i]; p < e; ++p) {
        const int32_t r = d->matind[p];
        if (r < 0 || r >= m || d->sense[r] == 'E' || slack_types[int64_t(n) + r] != 'B') continue;
        const double a = d->sense[r] == 'L' ? d->matval[p] : -d->matval[p];
        if (at_lower ? a < 0 : a > 0) rowdual[r] += v;
      }
      work += uint64_t(d->matcnt[i]);
    }
  }
  if (ct != nullptr) {
    const double floor_v = (std::fabs(z) + 1) * 1e-5;
    for (int32_t i = 0; i < n && i < ct->ncols; ++i) {
      const double v = own[i];
      if (!unfixed_binary(i) || (cstat[i] != 0 && cstat[i] != 2) || !(v > 1e-10) || !(v >= floor_v)) continue;
      // The literal i makes true where it sits: x_i = 0 at lower.
      const bool at_lower = cstat[i] == 0;
      const int32_t cnt = at_lower ? ct->occ_count0[i] : ct->occ_count1[i];
      const int32_t *slots = at_lower ? ct->occ0[i] : ct->occ1[i];
      for (int32_t q = 0; q < cnt && slots != nullptr; ++q) {
        const int32_t c = slots[q];
        if (c < 0 || c >= ct->count) continue;
        const int32_t len = ct->lengths[c];
        const int32_t *lits = ct->literals[c];
        work += uint64_t(len > 0 ? len : 0);
        for (int32_t r = 0; r < len; ++r) {
          const int32_t k = mipcliq_literal_column(lits[r]);
          if (k == i || k < 0 || k >= n || !unfixed_binary(k)) continue;
          credit(k, lits[r] > 0 ? 1 : 0, i, v);
        }
      }
    }
  }
  if (impl != nullptr) {
    const double q = (std::fabs(z) + 1) * 1e-10;
    for (int32_t i = 0; i < n && i < impl->ncols; ++i) {
      if (ctype[i] == 'B' || (cstat[i] != 0 && cstat[i] != 2)) continue;
      const double di = own[i] - 1e-10;
      const double li = lp_lb(d, i), ui = lp_ub(d, i);
      if (!(own[i] > 1e-10) || !(di >= q) || !(ui - li > 1e-10)) continue;
      const bool at_lower = cstat[i] == 0;
      int32_t k = 0, v = 0, tg = 0;
      char sense = 0;
      double b = 0;
      for (int64_t e = predbagg_link->mipimpl_find(impl, i, at_lower ? 1 : 0, &k, &v, &tg, &sense, &b); e >= 0;
           e = predbagg_link->mipimpl_next_by_target(impl, e, &k, &v, &tg, &sense, &b)) {
        ++work;
        if (tg != i || sense != (at_lower ? 'L' : 'U') || std::fabs(b) >= 1e75) continue;
        if (k < 0 || k >= n || !unfixed_binary(k)) continue;
        const double gain = at_lower ? (b - li) * di : (ui - b) * di;
        if (gain > 1e-10) credit(k, v, i, gain);
      }
    }
  }
  detmt_charge(env, work);
  return 0;
}

}  // namespace

int miprcfix_reducedcosts(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *w, const char *ctype,
                          double *rc, double *rowdual, double *fixval) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || ctype == nullptr || rc == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  RcView view;
  int st = rc_view(env, lp, &view);
  if (st != 0) return st;
  const int32_t *cstat = view.cstat;
  const int32_t *rstat = lp->basis->rstat;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t cs = cstat[j];
    rc[j] = 0;
    if (fixval != nullptr) fixval[j] = 1e75;
    if (cs != 0 && cs != 2) continue;
    const double v = cs == 0 ? sense * view.dj(j) : -sense * view.dj(j);
    const double l = lp_lb(d, j), u = lp_ub(d, j);
    double f = 1e75;
    const char t = ctype[j];
    if (t == 'B') {
      if (l == 0 && u != 0) f = cs == 2 ? 1 : 0;
    } else if (t == 'I') {
      if (cs == 0 && l > -2.1e9) f = std::floor(l + 0.5);
      if (cs == 2 && u < 2.1e9) f = std::ceil(u - 0.5);
    } else if (t == 'C') {
      f = cs == 0 ? l : u;
      // An infinite bound is no fixing value: the root tightening would
      // move the far bound to about -1e20 or 1e20.
      if (std::fabs(f) >= 1e20) f = 1e75;
    }
    if (f >= 1e75) continue;
    rc[j] = v;
    if (fixval != nullptr) fixval[j] = f;
  }
  int32_t rows = 0;
  const char *ext = nullptr;
  if (rowdual != nullptr && state != nullptr) {
    rows = state->rcfix != nullptr ? state->rcfix->rows : m;
    for (int32_t i = 0; i < rows; ++i) rowdual[i] = 0;
    // Slack types come with the extended type array; a continuous slack
    // carries no dual here.
    ext = static_cast<const char *>(state->slots[MIPSLOT_CTYPE_EXT].data);
    if (ext != nullptr && m > 0) {
      Scratch<double> pi(env, w, m);
      if (!pi) return 1001;
      st = solution_getpi(env, lp, pi.p, 0, m - 1);
      if (st != 0) return st;
      for (int32_t i = 0; i < rows && i < m; ++i) {
        if (ext[int64_t(n) + i] == 'C' || rstat[i] == 1 || d->sense[i] == 'E') continue;
        const double y = std::fabs(pi[i]);
        if (y > 1e-10) rowdual[i] = y;
      }
    }
  }
  st = structure_credit(env, lp, state, w, ctype, cstat, rc, fixval, rowdual, rows, ext);
  if (st != 0) return st;
  detmt_charge(env, 2 * uint64_t(n > 0 ? n : 0) + uint64_t(m > 0 ? m : 0));
  return 0;
}

int miprcfix_node(ZLVENV *env, ZLVLP *node, MipSearchState *state, const void *indicators, const char *ctype,
                  MipWorkerContext *w, double gap) {
  // The fixings go to the LP through the node bound path, which applies
  // the indicator constraints they switch on.
  (void)indicators;
  if (env == nullptr || state == nullptr || w == nullptr || ctype == nullptr) return 1004;
  if (!lp_ready(node)) return 0;
  const LpData *d = node->lpdata;
  const int32_t n = d->cols;
  Scratch<double> rc(env, w, n), fix(env, w, n), nlb(env, w, n), nub(env, w, n);
  if (!rc || !fix || !nlb || !nub) return 1001;
  int st = miprcfix_reducedcosts(env, node, state, w, ctype, rc.p, nullptr, fix.p);
  if (st != 0) return st;
  GcBuf<int32_t> idx(env);
  GcBuf<char> kind(env);
  GcBuf<double> val(env);
  if (!gcbuf_room(idx, 2 * int64_t(n)) || !gcbuf_room(kind, 2 * int64_t(n)) || !gcbuf_room(val, 2 * int64_t(n)))
    return 1001;
  int32_t cnt = 0, changed = 0;
  const double e = w->int_tol;
  for (int32_t j = 0; j < n; ++j) {
    nlb[j] = -1e20;
    nub[j] = 1e20;
    const double dj = rc[j];
    if (!(dj >= 1e-9)) continue;
    const double l = lp_lb(d, j), u = lp_ub(d, j);
    if (ctype[j] == 'B') {
      if (!(l == 0 && u != 0) || !(gap < dj)) continue;
      idx[cnt] = j;
      if (fix[j] != 0) {
        kind[cnt] = 'L';
        val[cnt++] = nlb[j] = 1;
      } else {
        kind[cnt] = 'U';
        val[cnt++] = nub[j] = 0;
      }
      ++changed;
    } else if (ctype[j] == 'I' && u - l >= 1e-10) {
      const double s = gap / (dj - 1e-10);
      if (fix[j] == std::floor(l + 0.5) && l > -2.1e9) {
        const double nu = std::floor(l + s + e);
        if (nu < u && nu < 2.1e9) {
          idx[cnt] = j;
          kind[cnt] = 'U';
          val[cnt++] = nub[j] = nu;
          ++changed;
        }
      } else if (u < 2.1e9) {
        const double nl = std::ceil(u - e - s);
        if (nl > l && nl > -2.1e9) {
          idx[cnt] = j;
          kind[cnt] = 'L';
          val[cnt++] = nlb[j] = nl;
          ++changed;
        }
      }
    }
  }
  detmt_charge(env, uint64_t(n > 0 ? n : 0));
  if (cnt == 0) return 0;
  BoundChangeList list{};
  mipbdchg_wrap(&list, cnt, idx.p, kind.p, val.p);
  list.count = cnt;
  st = mipbb_changebounds(env, node, &list);
  if (st != 0) return st;
  // Binaries are recorded as their own entries; integer bounds merge with
  // the entries the list holds.
  st = mipbdchg_set_typed(env, &w->bc90, cnt, idx.p, kind.p, val.p, ctype, 'B', n);
  for (int32_t k = 0; k < cnt; ++k)
    if (ctype[idx[k]] == 'B') nlb[idx[k]] = -1e20, nub[idx[k]] = 1e20;
  if (st == 0) st = mipbdchg_setfrombounds(env, &w->bc90, nlb.p, nub.p, ctype, n);
  (void)changed;
  return st == 9012 ? 1001 : st;
}

int miprcfix_root(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w, int extra,
                  int extra_arg) {
  if (env == nullptr || lp == nullptr || state == nullptr || w == nullptr) return 1004;
  if (!lp_ready(node) || state->rcfix == nullptr || state->glb == nullptr || state->gub == nullptr) return 0;
  const char *ctype = state_types(state, lp);
  if (ctype == nullptr) return 0;
  MipRootBoundStore *store = state->rcfix;
  const int32_t n = std::min(node->lpdata->cols, store->columns);
  const int32_t rows = store->rows;
  const int32_t ncols = node->lpdata->cols;
  Scratch<double> rc(env, w, ncols), fix(env, w, ncols);
  const bool quad = ouris_has_qpdata(lp) != 0;
  GcBuf<double> dual(env);
  if (!rc || !fix || !gcbuf_room(dual, quad ? 0 : rows)) return 1001;
  int st = miprcfix_reducedcosts(env, node, state, w, ctype, rc.p, quad ? nullptr : dual.p, fix.p);
  if (st != 0) return st;
  const double z = w->node_obj, e = w->int_tol;
  for (int32_t h = 0; h < n; ++h) {
    if (ctype[h] == 'C' || !(state->gub[h] - state->glb[h] > 1e-10) || fix[h] >= 1e75 || !(rc[h] > 1e-10)) continue;
    miprtbds_raise(store, h, int32_t(fix[h]), z + rc[h]);
  }
  if (!quad)
    for (int32_t i = 0; i < rows; ++i)
      if (dual[i] > 1e-10) miprtbds_raise(store, store->columns + i, 0, z + dual[i]);
  const double cutoff = mipbb_cutoff_locked(env, state);
  if (cutoff < 1e74) {
    const double gap = cutoff - z;
    for (int32_t j = 0; j < n; ++j) {
      const double dj = rc[j];
      if (ctype[j] == 'B' || !(dj > 1e-9) || fix[j] >= 1e75) continue;
      const double s = gap / (dj - 1e-10);
      const bool integer = ctype[j] != 'C';
      double &l = state->glb[j], &u = state->gub[j];
      // The fixing value is the bound the column sits at.
      const bool at_lower = std::fabs(fix[j] - lp_lb(node->lpdata, j)) <= std::fabs(fix[j] - lp_ub(node->lpdata, j));
      if (at_lower) {
        double nu = fix[j] + s;
        if (integer) nu = std::floor(nu + e);
        if (nu < u - 1e-10 && nu < 1e10) u = nu;
      } else {
        double nl = fix[j] - s;
        if (integer) nl = std::ceil(nl - e);
        if (nl > l + 1e-10 && nl > -1e10) l = nl;
      }
    }
  }
  detmt_charge(env, 2 * uint64_t(n > 0 ? n : 0) + uint64_t(rows));
  const int32_t h2201 = zlvparams_int_or(env, 2201, 124);
  if (extra && h2201 >= 0 && (h2201 & 0x20) != 0) {
    st = miprtbds_implfix(env, lp, node, state, extra_arg, cutoff);
    if (st != 0) return st;
  }
  miprtbds_tighten_by_cutoff(env, lp, state, nullptr, 0, cutoff);
  return 0;
}

int miprcfix_fromglobal(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, MipWorkerContext *w) {
  if (env == nullptr || lp == nullptr || node == nullptr || state == nullptr || w == nullptr) return 1004;
  if (ouris_has_qpdata(lp) || ouris_is_qcp(lp)) return 0;
  if (zlvparams_int_or(env, 1017, 0) > 0) {
    // A node LP solved under the LP callback carries no reduced costs to
    // trust: solve it again without the callback.
    int32_t saved = 0;
    zlvparams_get_int(env, 1017, &saved);
    mipslvlp_setint_raw(env, 1017, 0);
    node->solstat = 0;
    int64_t its = 0, ticks = 0;
    const int st = mipslvlp_solvenodelp(env, state, node, lp->mipdata, nullptr, lp->lpdata->ctype, w->node_alg,
                                        nullptr, &its, &ticks, &w->node_obj, w->x);
    mipslvlp_setint_raw(env, 1017, saved);
    return st;
  }
  if (!lp_ready(node) || state->rcfix == nullptr || state->glb == nullptr) return 0;
  const char *ctype = state_types(state, lp);
  if (ctype == nullptr) return 0;
  const LpData *d = node->lpdata;
  const int32_t n = std::min(d->cols, state->rcfix->columns);
  Scratch<double> rc(env, w, d->cols), fix(env, w, d->cols);
  if (!rc || !fix) return 1001;
  int st = miprcfix_reducedcosts(env, node, state, w, ctype, rc.p, nullptr, fix.p);
  if (st != 0) return st;
  // The LP value relaxed to the global box: every nonbasic column, fixed
  // ones included, may move back to its global bounds, each costing at
  // most its reduced cost times the distance. Rows the node turned into
  // equalities would need their slacks too: such a node records nothing.
  const LpData *ud = lp->lpdata;
  if (d->cols > state->rcfix->columns) return 0;
  for (int32_t i = 0; i < ud->rows && i < d->rows; ++i)
    if (d->sense[i] != ud->sense[i]) return 0;
  RcView view;
  st = rc_view(env, node, &view);
  if (st != 0) return st;
  const int32_t *cstat = view.cstat;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  double b = w->node_obj;
  for (int32_t j = 0; j < d->cols; ++j) {
    const int32_t cs = cstat[j];
    if (cs == 1) continue;
    const double v = cs == 2 ? -sense * view.dj(j) : sense * view.dj(j);
    if (std::fabs(v) <= 1e-12) continue;
    if (cs != 0 && cs != 2) return 0;
    const double gl = state->glb[j], gu = state->gub[j];
    // At lower the objective moves by v (x - l), at upper by v (u - x).
    const double far = cs == 0 ? (v > 0 ? gl : gu) : (v > 0 ? gu : gl);
    if (std::fabs(far) >= 1e20) return 0;
    b += cs == 0 ? v * (far - lp_lb(d, j)) : v * (lp_ub(d, j) - far);
  }
  const double best = state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
  for (int32_t j = 0; j < n; ++j) {
    const double dj = rc[j];
    if (ctype[j] == 'C' || !(dj >= 1e-9) || fix[j] >= 1e75) continue;
    const double l = lp_lb(d, j), u = lp_ub(d, j);
    if (ctype[j] == 'B' && !(l == 0 && u != 0)) continue;
    // The global bound on the side the column sits at.
    const double g = cstat[j] == 0 ? state->glb[j] : state->gub[j];
    if (std::fabs(g) >= 2.1e9 || (cstat[j] != 0 && cstat[j] != 2)) continue;
    if (best < b + dj) miprtbds_update(env, state->rcfix, j, int32_t(g), b + dj);
  }
  detmt_charge(env, 2 * uint64_t(n > 0 ? n : 0));
  miprtbds_tighten_by_cutoff(env, lp, state, nullptr, 0, mipbb_cutoff_locked(env, state));
  return 0;
}

void miprcfix_freerecord(ZLVENV *env, MipRcObjective **record) {
  if (record != nullptr && *record != nullptr) zlvsys_free(env->allocator, record);
}

int miprcfix_objrecord(ZLVENV *env, ZLVLP *node, MipSearchState *state, double objective) {
  if (env == nullptr || state == nullptr) return 1004;
  if (!lp_ready(node) || state->glb == nullptr) return 0;
  const LpData *d = node->lpdata;
  const int32_t n = d->cols;
  RcView view;
  int st = rc_view(env, node, &view);
  if (st != 0) return st;
  const int32_t *cstat = view.cstat;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j)
    if (cstat[j] != 1 && std::fabs(view.dj(j)) > 1e-5 && state->gub[j] - state->glb[j] > 1e-10) ++count;
  if (count == 0) return 0;
  const size_t head = (sizeof(MipRcObjective) + 15) / 16 * 16;
  const size_t ibytes = (4 * size_t(count) + 15) / 16 * 16;
  auto *b = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, head + ibytes + 8 * size_t(count)));
  if (b == nullptr) return 1001;
  auto *r = reinterpret_cast<MipRcObjective *>(b);
  r->indices = reinterpret_cast<int32_t *>(b + head);
  r->values = reinterpret_cast<double *>(b + head + ibytes);
  r->count = count;
  double c = objective;
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double dj = view.dj(j);
    if (cstat[j] == 1 || !(std::fabs(dj) > 1e-5) || !(state->gub[j] - state->glb[j] > 1e-10)) continue;
    // The signed reduced cost in minimisation form: the increase per unit
    // off the lower bound, negated at the upper bound.
    const double v = sense * dj;
    r->indices[k] = j;
    r->values[k++] = v;
    c -= v * (v > 0 ? state->glb[j] : state->gub[j]);
  }
  r->constant = c;
  mipsoln_replace_rcfixdata(env, state, r);
  detmt_charge(env, 2 * uint64_t(n));
  return 0;
}
