// Level-order fixing: columns set to one level by level along the
// search state's dependency graph (an edge u -> v: u at one needs v at
// one), greedily while the rows hold and the objective improves, or by a
// propagation dive towards one completed by a sub-MIP; the point is
// completed by the fix-and-solve of the node LP.
#include "zelvo/heur/mipheur2_level.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_dive.h"
#include "zelvo/heur/mipheur2_fixprop.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/zlvgraph.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr uint64_t kTestEvery = 10000000;

}  // namespace

int32_t mipheur2_level_order(ZLVENV *env, const ZLVLP *mip, const AdjacencyGraph *g, const MipGraphLevels *lev,
                             const double *x, int variant, int32_t *order) {
  if (g == nullptr || lev == nullptr || lev->starts == nullptr || lev->max_level < 0 || order == nullptr) return 0;
  const int32_t nn = g->nnodes;
  const int32_t ncols = mip->lpdata->cols;
  const double s = mip->lpdata->objsen < 0 ? -1.0 : 1.0;
  DetClock *clock = detmt_env_clock(env);
  std::vector<double> key;
  if (variant >= 1 && variant <= 6) {
    key.assign(size_t(nn > 0 ? nn : 1), 0.0);
    // The degree of a column is the number of its own edges (those
    // leaving it in the dependency graph).
    std::vector<int32_t> degree;
    if (variant >= 3 && variant <= 5) {
      degree.assign(size_t(nn > 0 ? nn : 1), 0);
      for (int32_t v = 0; v < nn; ++v)
        for (int32_t e = g->out_head[v]; e >= 0; e = g->edges[e].next_out) ++degree[size_t(v)];
    }
    const double *obj = mip->lpdata->obj;
    for (int32_t v = 0; v < nn && v < ncols; ++v) {
      switch (variant) {
        case 1:
        case 2: key[size_t(v)] = obj[v]; break;
        case 3: key[size_t(v)] = degree[size_t(v)]; break;
        case 4: key[size_t(v)] = -degree[size_t(v)]; break;
        case 5: key[size_t(v)] = obj[v] / std::max(1, degree[size_t(v)]); break;
        default: key[size_t(v)] = x != nullptr ? x[v] : 0.0; break;
      }
    }
  }
  // Variant 1 puts the most attractive objective first, 2 the least
  // attractive, 6 the largest node LP value; the others ascend.
  const bool descending = (variant == 1 && s < 0) || (variant == 2 && s > 0) || variant == 6;
  int32_t count = 0;
  for (int32_t l = 0; l <= lev->max_level; ++l) {
    const int32_t b = lev->starts[l], e = lev->starts[l + 1];
    if (e <= b) continue;
    int32_t *part = order + count;
    std::copy(lev->sorted + b, lev->sorted + e, part);
    if (key.empty()) {
      sort_int_asc(e - b, part, clock);
    } else if (descending) {
      sort_idx_by_dbl_desc(e - b, key.data(), part, clock);
    } else {
      sort_idx_by_dbl_asc(e - b, key.data(), part, clock);
    }
    count += e - b;
  }
  detmt_charge(env, 2 * uint64_t(nn) + uint64_t(g->nedges));
  return count;
}

namespace {

// Offers the point through the fix-and-solve, first on the quick path.
int complete(const HeurCall *c, const double *x, int *found, double *objective, int source) {
  MipWorkerContext *w = c->mipdata->worker;
  (void)w;
  for (int quick : {1, 0}) {
    int got = 0;
    double obj = 1e75;
    const int st = heurmgr_fix_and_solve_lp(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, x, 1, 0,
                                            nullptr, nullptr, &got, nullptr, &obj, c->slot, quick, source);
    if (st != 0) return st;
    if (got) {
      *found = 1;
      *objective = obj;
      return 0;
    }
  }
  return 0;
}

// The MIP's data in its own scale, read through the queries.
struct Model {
  std::vector<double> obj, rhs, lb, ub, val;
  std::vector<char> sense;
  std::vector<int64_t> beg;
  std::vector<int32_t> ind;
  int32_t n = 0, m = 0;
};

int read_model(ZLVENV *env, ZLVLP *mip, Model *md) {
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols, m = d->rows;
  md->n = n;
  md->m = m;
  md->obj.resize(size_t(n > 0 ? n : 1));
  md->lb.resize(md->obj.size());
  md->ub.resize(md->obj.size());
  md->rhs.resize(size_t(m > 0 ? m : 1));
  md->sense.resize(md->rhs.size());
  md->beg.resize(size_t(n) + 1, 0);
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  md->ind.resize(size_t(nz > 0 ? nz : 1));
  md->val.resize(md->ind.size());
  int st = 0;
  if (n > 0 && ((st = query_getobj(env, mip, md->obj.data(), 0, n - 1)) != 0 ||
                (st = query_getlb(env, mip, md->lb.data(), 0, n - 1)) != 0 ||
                (st = query_getub(env, mip, md->ub.data(), 0, n - 1)) != 0))
    return st;
  if (m > 0 && ((st = query_getrhs(env, mip, md->rhs.data(), 0, m - 1)) != 0 ||
                (st = query_getsense(env, mip, md->sense.data(), 0, m - 1)) != 0))
    return st;
  if (n > 0) {
    int64_t got = 0, surplus = 0;
    if ((st = query_getcols(env, mip, &got, md->beg.data(), md->ind.data(), md->val.data(),
                            int64_t(md->ind.size()), &surplus, 0, n - 1)) != 0)
      return st;
    md->beg[size_t(n)] = got;
  }
  detmt_charge(env, 4 * uint64_t(n) + 2 * uint64_t(m) + 2 * uint64_t(nz));
  return 0;
}

// A slack entry: column j the only equality row r of its matrix column,
// with its coefficient a there and r's right-hand side b; v is its value
// for the candidate at hand.
struct SlackEntry {
  int32_t j, r;
  double a, b, v;
};

// The slack candidates of the level structure: the continuous columns
// outside the level order, whose values the rows they balance settle.
// Each becomes an entry when exactly one of its rows is an equality.
std::vector<SlackEntry> slack_entries(const ZLVLP *mip, const Model &d, const std::vector<int32_t> &order) {
  std::vector<SlackEntry> out;
  const char *ctype = mip->lpdata->ctype;
  if (ctype == nullptr) return out;
  std::vector<char> in_order(size_t(d.n > 0 ? d.n : 1), 0);
  for (int32_t j : order)
    if (j >= 0 && j < d.n) in_order[size_t(j)] = 1;
  for (int32_t j = 0; j < d.n; ++j) {
    if (ctype[j] != 'C' || in_order[size_t(j)]) continue;
    int32_t eq = 0;
    SlackEntry e{j, -1, 0.0, 0.0, 0.0};
    for (int64_t p = d.beg[size_t(j)], end = d.beg[size_t(j) + 1]; p < end; ++p) {
      const int32_t i = d.ind[size_t(p)];
      if (d.sense[size_t(i)] != 'E') continue;
      ++eq;
      e.r = i;
      e.a = d.val[size_t(p)];
      e.b = d.rhs[size_t(i)];
    }
    if (eq == 1 && e.a != 0.0) out.push_back(e);
  }
  return out;
}

int greedy(const HeurCall *c, const AdjacencyGraph *g, const std::vector<int32_t> &order, double cutoff,
           double *point, bool *packed, int *found, double *objective, int source) {
  ZLVENV *env = c->env;
  Model d;
  int rst = read_model(env, c->mip, &d);
  if (rst != 0) return rst;
  const int32_t n = d.n, m = d.m;
  const double t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double s = c->mip->lpdata->objsen < 0 ? -1.0 : 1.0;
  // The all-zero start must lie in every column's bounds.
  for (int32_t j = 0; j < n; ++j)
    if (d.lb[size_t(j)] > 0 || d.ub[size_t(j)] < 0) return 0;
  std::vector<long double> act(static_cast<size_t>(m > 0 ? m : 1), 0.0L);
  auto bad_row = [&](int32_t i) {
    const long double a = act[size_t(i)], r = d.rhs[size_t(i)];
    switch (d.sense[size_t(i)]) {
      case 'E': return !(std::fabs(double(a - r)) < t);
      case 'L': return a > r + t;
      case 'G': return a < r - t;
      default: return false;
    }
  };
  int32_t violated = 0;
  for (int32_t i = 0; i < m; ++i) violated += bad_row(i) ? 1 : 0;
  // Adds column j at scale f to the activities, keeping the count of
  // violated rows.
  uint64_t work = uint64_t(m), last = detmt_env_clock(env)->count;
  auto add = [&](int32_t j, double f) {
    for (int64_t p = d.beg[size_t(j)], e = d.beg[size_t(j) + 1]; p < e; ++p) {
      const int32_t i = d.ind[size_t(p)];
      const bool was = bad_row(i);
      act[size_t(i)] += static_cast<long double>(f) * d.val[size_t(p)];
      const bool now = bad_row(i);
      violated += int32_t(now) - int32_t(was);
    }
    work += 3 * uint64_t(d.beg[size_t(j) + 1] - d.beg[size_t(j)]) + 1;
  };
  std::vector<SlackEntry> slacks = slack_entries(c->mip, d, order);
  work += uint64_t(n) + uint64_t(d.beg[size_t(n)]);
  // Sets the slack columns from the activities in entry order, up to the
  // first value outside its column's bounds; gives the count set and adds
  // their cost to *cost.
  auto set_slacks = [&](double *cost) {
    size_t k = 0;
    for (; k < slacks.size(); ++k) {
      SlackEntry &e = slacks[k];
      const double v = double((static_cast<long double>(e.b) - act[size_t(e.r)]) / e.a);
      if (v < d.lb[size_t(e.j)] - t || v > d.ub[size_t(e.j)] + t) break;
      e.v = v;
      add(e.j, v);
      point[e.j] = v;
      *cost += d.obj[size_t(e.j)] * v;
    }
    return k;
  };
  auto clear_slacks = [&](size_t count) {
    for (size_t k = 0; k < count; ++k) {
      add(slacks[k].j, -slacks[k].v);
      point[slacks[k].j] = 0.0;
    }
  };
  double B = 0.0, z = 0.0;
  const double B0 = 0.0;
  std::vector<int32_t> queue;
  for (int32_t col : order) {
    if (col < 0 || col >= n || point[col] != 0.0) continue;
    queue.clear();
    queue.push_back(col);
    point[col] = 1.0;
    bool ok = d.ub[size_t(col)] >= 1.0;
    double dz = d.obj[size_t(col)];
    add(col, 1.0);
    for (size_t q = 0; q < queue.size() && ok; ++q) {
      for (int32_t e = g->out_head[queue[q]]; e >= 0; e = g->edges[e].next_out) {
        const int32_t v = g->edges[e].v;
        if (v < 0 || v >= n || point[v] != 0.0) continue;
        if (d.ub[size_t(v)] < 1.0) ok = false;
        point[v] = 1.0;
        queue.push_back(v);
        dz += d.obj[size_t(v)];
        add(v, 1.0);
      }
      work += 2;
    }
    double ds = 0.0;
    const size_t set = ok ? set_slacks(&ds) : 0;
    const bool accept = ok && set == slacks.size() && violated == 0 && s * (z + dz + ds) < B;
    // Slack values are found again for every candidate.
    clear_slacks(set);
    if (accept) {
      z += dz;
      B = s * (z + ds);
    } else {
      for (int32_t v : queue) {
        point[v] = 0.0;
        add(v, -1.0);
      }
    }
    if (detmt_env_clock(env)->count - last > kTestEvery) {
      detmt_charge(env, work);
      work = 0;
      last = detmt_env_clock(env)->count;
      const int r = callback_check_termination(env);
      if (r != 0) return callback_map_lp_status_to_mip(r);
    }
  }
  detmt_charge(env, work);
  if (!(B < B0) || !(B < cutoff)) return 0;
  double ds = 0.0;
  set_slacks(&ds);
  if (c->node != nullptr) {
    const int st = heurmgr_packnode_norms(env, c->mip, c->nodelp, c->mipdata, c->node, 1);
    if (st != 0) return st;
    *packed = true;
  }
  return complete(c, point, found, objective, source);
}

int dive(const HeurCall *c, const std::vector<int32_t> &order, double cutoff, bool *packed, int *found,
         double *objective, int source) {
  ZLVENV *env = c->env;
  ZLVLP *mip = c->mip;
  MipWorkerContext *w = c->mipdata->worker;
  const int32_t n = mip->lpdata->cols;
  // The propagation covers the linear rows and the cones only.
  if (n != c->nodelp->lpdata->cols || !mipheur2_prop_covers(mip, c->state)) return 0;
  HeurProp prop{};
  BoundTrail trail{};
  int st = 0;
  ZLVENV *child = nullptr;
  ZLVLP *sub = nullptr;
  std::vector<double> lb, ub, ref;
  // The dive's work arrays throw when memory runs out; its propagation
  // and sub-MIP are freed below all the same.
  try {
    [&]() {
      lb.resize(size_t(n));
      ub.resize(size_t(n));
      ref.assign(size_t(n), 1.0);
      if (c->node != nullptr) {
        if ((st = heurmgr_packnode_norms(env, mip, c->nodelp, c->mipdata, c->node, 1)) != 0) return;
        *packed = true;
      }
      const int ps = mipheur2_prop_create_search(env, &prop, mip, c->state, lb.data(), ub.data(), &trail);
      if (ps == 1004) return;
      if ((st = ps) != 0) return;
      if ((st = mipheur2_dive_init(env, c->nodelp, c->state, w, &prop, nullptr, w->int_tol, 1)) != 0) return;
      mipheur2_queue_all_rows(&prop);
      trail.count = 0;
      int32_t status = mipheur2_propagate(env, &prop, 1e75, w->int_tol, &trail, nullptr);
      trail.count = 0;
      if (status != 0) return;
      std::vector<int32_t> items;
      for (int32_t j : order)
        if (j >= 0 && j < n && mip->lpdata->ctype[j] != 'C') items.push_back(j);
      int32_t fixings = 0;
      st = mipheur2_fix_and_propagate(env, c->mipdata, c->state, &prop, ref.data(), cutoff, int32_t(items.size()),
                                      items.data(), 2100000000, &trail, &fixings, &status,
                                      kFixCountFixed | kFixFlipsPerItem);
      if (st != 0 || status != 0) return;
      // The sub-MIP of the MIP under the dive's bounds, over the columns
      // the dive left free; built from the unscaled MIP, whose own factors
      // go back right after.
      if ((st = mip_childenv_open(env, MIPCHILD_SELECTED, &child)) != 0) return;
      const LpData *d = mip->lpdata;
      std::vector<int32_t> map(size_t(n), -1);
      int infeasible = 0;
      LoadScaleKeep kept;
      if ((st = load_scale_setaside(env, mip, &kept)) != 0) return;
      st = mipheur7_build_submip(env, child, mip, nullptr, &sub, d->sos, w->int_tol, d->indset, d->ctype, d->obj,
                                 lb.data(), ub.data(), nullptr, nullptr, 0, 0, 0, 0, map.data(), nullptr, nullptr,
                                 &infeasible);
      load_scale_putback(env, mip, &kept);
      if (st != 0 || infeasible) return;
      // Without a sub-MIP every non-continuous column is fixed: the point
      // is the dive's lower bounds.
      std::vector<double> x = lb;
      if (sub != nullptr) {
        // One solution is enough.
        if ((st = zlvparams_set_long(child, ZLV_PARAM_INTSOLLIM, 1)) != 0) return;
        mipheur7_subparams(child);
        if ((st = stubs_run_mipopt(child, sub, nullptr)) != 0) return;
        const int32_t ns = sub->lpdata->cols;
        std::vector<double> xs(size_t(ns > 0 ? ns : 1));
        if (!mip_hasincumbent(sub) || (ns > 0 && solution_getx(child, sub, xs.data(), 0, ns - 1) != 0)) return;
        for (int32_t j = 0; j < n; ++j) {
          const int32_t k = map[size_t(j)];
          if (d->ctype[j] != 'C' && k >= 0 && k < ns) x[size_t(j)] = xs[size_t(k)];
        }
        detmt_charge(env, 2 * uint64_t(n) + uint64_t(ns));
      }
      st = complete(c, x.data(), found, objective, source);
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (sub != nullptr) load_freeprob(child, &sub);
  if (child != nullptr) mip_childenv_close(env, &child);
  if (prop.block != nullptr) mipheur2_prop_free(env, &prop, &trail);
  return st;
}

}  // namespace

int mipheur2_level_fixing(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                          MipRunContext *run, MipNode *node, int *found, double *objective, int variant, int mode,
                          int32_t slot, int source) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr ||
      state->incumbent == nullptr)
    return 1004;
  if (zlvparams_int_or(env, 2201, 124) < 0) return 0;
  ++w->heur_depth;
  int got = 0;
  double obj = 1e75;
  bool packed = false;
  int st = 0;
  // The level order and the work arrays throw when memory runs out; the
  // node LP is restored below all the same.
  try {
    [&]() {
      if (state->slots[MIPSLOT_GRAPH].data == nullptr && (st = mipsoln_buildgraph(env, mip, state)) != 0) return;
      const auto *g = static_cast<const AdjacencyGraph *>(state->slots[MIPSLOT_GRAPH].data);
      const auto *lev = static_cast<const MipGraphLevels *>(state->slots[MIPSLOT_GRAPH_LEVELS].data);
      if (g == nullptr || lev == nullptr || lev->max_level < 1 || lev->starts == nullptr) return;
      std::vector<int32_t> order(size_t(g->nnodes > 0 ? g->nnodes : 1));
      order.resize(size_t(mipheur2_level_order(env, mip, g, lev, w->x, variant, order.data())));
      const double cutoff = mipincum_get_effective_cutoff(state->incumbent);
      const HeurCall call{env, state, mip, nullptr, nodelp, mipdata, run, node, nullptr, slot, 0, 0, nullptr, 46,
                          1e75, 0};
      if (mode != 0) {
        std::vector<double> point(static_cast<size_t>(mip->lpdata->cols > 0 ? mip->lpdata->cols : 1), 0.0);
        st = greedy(&call, g, order, cutoff, point.data(), &packed, &got, &obj, source);
      } else {
        st = dive(&call, order, cutoff, &packed, &got, &obj, source);
      }
    }();
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  if (packed)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, mip->lpdata->ctype, mip->lpdata->sos, nullptr, node,
                           0, st);
  if (found != nullptr) *found = got;
  if (objective != nullptr) *objective = got ? obj : 1e75;
  --w->heur_depth;
  return st;
}

int mipheur2_code_level_fixing(const HeurCall *c, int *found, double *objective) {
  const auto *opt = static_cast<const int32_t *>(c->options);
  const int variant = opt != nullptr ? opt[0] : 0;
  const int mode = opt != nullptr ? opt[1] : 1;
  return mipheur2_level_fixing(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found, objective,
                               variant, mode, c->slot, 15);
}
