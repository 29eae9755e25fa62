/*
 * Changes column types in place and tightens global bounds by walking a graph of implications
 * between binary columns. Type changes are checked first, then written to the problem or, for
 * pending columns, to its change cache, while the count of non-continuous columns is kept in step.
 * The fixing first spreads columns already at 0 or 1 along the graph, then bounds the objective
 * for each remaining candidate set the other way and fixes it when that bound passes the cutoff.
 * The steps of one call share a Walker, whose processed bits let later steps skip columns already
 * settled.
 */
#include "zelvo/mip/miprtbds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/miprcfix.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

bool datacheck_on(ZLVENV *env) {
  int32_t v = 0;
  return zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v) == 0 && v != 0;
}

bool semi(char t) { return t == 'S' || t == 'N'; }
bool plain(char t) { return t == 'B' || t == 'C' || t == 'I'; }

}  // namespace

int miprtbds_chgctype(ZLVENV *env, ZLVLP *lp, int32_t cnt, const int32_t *indices,
                      const char *ctypes) {
  if (!ouris_is_problem(lp)) return 1009;
  if (cnt == 0) return 0;
  if (cnt < 0) return 1003;
  if (indices == nullptr || ctypes == nullptr) return 1004;
  // Pending columns of the change cache count as columns.
  const int32_t total = query_numcols(env, lp);
  // All checks run before the first write, so a rejected list leaves the problem as it was.
  int s = 0;
  if (datacheck_on(env))
    s = zlvcheck_index_list(env, 'c', total, cnt, indices);
  else
    s = zlvcheck_indices(env, 'c', total, cnt, indices);
  // The types whatever the data check: an undefined one would reach the
  // optimisers.
  if (s == 0) s = zlvcheck_ctypes(env, cnt, ctypes);
  if (s != 0) return s;
  freezer_invalidate(env, lp, 8);
  LpData *d = lp->lpdata;
  if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
  bool bounds_or_pending = false;
  for (int32_t k = 0; k < cnt; ++k) {
    const int32_t j = indices[k];
    const char t = ctypes[k];
    if (j < d->cols) {
      const char old = d->ctype[j];
      // Leaving a semi type resets the lower bound to 0, and that bound change is why the second
      // invalidation below is needed.
      if (semi(old) && plain(t)) {
        d->lb[j] = 0.0;
        bounds_or_pending = true;
      }
      // The count moves only when a column crosses between 'C' and the other types: 'C' to 'I'
      // adds one, 'I' to 'B' nothing. An index listed twice stays right, since its second entry
      // reads the type the first one wrote.
      if (t == 'C' && old != 'C') --d->nonc_count;
      if (t != 'C' && old == 'C') ++d->nonc_count;
      d->ctype[j] = t;
    } else {
      s = cache_chgctype(env, d->cache, j, t);
      if (s != 0) return s;
      bounds_or_pending = true;
    }
  }
  if (bounds_or_pending) freezer_invalidate(env, lp, 4);
  load_update_probtype(lp);
  return 0;
}

int miprtbds_copyctype(ZLVENV *env, ZLVLP *lp, const char *ctypes) {
  if (!ouris_is_problem(lp)) return 1009;
  if (ctypes == nullptr) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  // As for single changes, the types are checked whatever the data check.
  if ((s = zlvcheck_ctypes(env, d->cols, ctypes)) != 0) return s;
  freezer_invalidate(env, lp, 8);
  if (d->ctype == nullptr && (s = mipload_newctype(env, lp)) != 0) return s;
  int32_t count = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    d->ctype[j] = ctypes[j];
    count += ctypes[j] != 'C';
  }
  // Type slots behind the last column, up to the smaller of wcols and colcap, are set to 'C' so
  // that they hold no stale type.
  for (int32_t j = d->cols; j < d->wcols && j < d->colcap; ++j) d->ctype[j] = 'C';
  detclock_charge(detmt_env_clock(env), uint64_t(d->cols > 0 ? d->cols : 0));
  d->nonc_count = count;
  load_update_probtype(lp);
  return 0;
}

// ---- Implication fixing -----------------------------------------------------------

MipBinImplGraph *miprtbds_graph_new(ZLVENV *env, int32_t nodes, int32_t nedges) {
  if (env == nullptr || nodes < 0 || nedges < 0) return nullptr;
  // The header size is rounded up to a multiple of 16 so that the edge array starts aligned: 40
  // bytes would become 48. Edges, the two head lists and the capacity follow in the same block, so
  // one free releases the graph.
  const size_t head = (sizeof(MipBinImplGraph) + 15) / 16 * 16;
  const size_t ebytes = sizeof(MipBinImplEdge) * size_t(nedges);
  const size_t lbytes = 4 * size_t(nodes);
  auto *b = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, head + ebytes + 2 * lbytes + 16));
  if (b == nullptr) return nullptr;
  auto *g = reinterpret_cast<MipBinImplGraph *>(b);
  g->nodes = nodes;
  g->nedges = 0;
  g->edges = reinterpret_cast<MipBinImplEdge *>(b + head);
  g->at0 = reinterpret_cast<int32_t *>(b + head + ebytes);
  g->at1 = g->at0 + nodes;
  for (int32_t k = 0; k < nodes; ++k) g->at0[k] = g->at1[k] = -1;
  // The edge capacity sits behind the lists.
  std::memcpy(reinterpret_cast<uint8_t *>(g->at1 + nodes), &nedges, 4);
  return g;
}

// Walks the chain to its end for each insertion, so building a list takes time quadratic in its
// length. Duplicate edges are accepted and use up capacity.
int miprtbds_graph_add(MipBinImplGraph *g, int32_t from, int one, int32_t column, int32_t flag) {
  if (g == nullptr || from < 0 || from >= g->nodes || column < 0 || column >= g->nodes) return 1200;
  int32_t cap = 0;
  std::memcpy(&cap, reinterpret_cast<const uint8_t *>(g->at1 + g->nodes), 4);
  if (g->nedges >= cap) return 1200;
  int32_t *heads = one ? g->at1 : g->at0;
  // Appended at the end of the list so that walks follow insertion order.
  const int32_t e = g->nedges++;
  g->edges[e] = MipBinImplEdge{0, column, flag, -1};
  // link points at the slot to fill, either the list head or the next field of the last edge, so
  // an empty list needs no case of its own. With edge 0 as the only one of a list, edge 1 is
  // written to edges[0].next.
  int32_t *link = &heads[from];
  while (*link >= 0) link = &g->edges[*link].next;
  *link = e;
  return 0;
}

// The columns are copied into the block behind the header, so the caller keeps its own array. The
// indices are not checked here; objective_pass does that before it uses them.
MipObjPropOrder *miprtbds_order_new(ZLVENV *env, int32_t length, int32_t bulk, const int32_t *columns) {
  if (env == nullptr || length < 0 || bulk < 0 || bulk > length || (length > 0 && columns == nullptr)) return nullptr;
  const size_t head = (sizeof(MipObjPropOrder) + 15) / 16 * 16;
  auto *b = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, head + 4 * size_t(length) + 4));
  if (b == nullptr) return nullptr;
  auto *o = reinterpret_cast<MipObjPropOrder *>(b);
  o->length = length;
  o->bulk = bulk;
  o->disabled = 0;
  o->columns = reinterpret_cast<int32_t *>(b + head);
  if (length > 0) std::memcpy(o->columns, columns, 4 * size_t(length));
  return o;
}

namespace {

// Visit stamps of the walks: a mark per node holds the stamp of its last
// visit in the upper bits and the processed bit in bit 0.
struct Walker {
  const MipBinImplGraph *g;
  int32_t *mark;
  int32_t *queue;
  int32_t stamp = 0;
  uint64_t work = 0;

  // Stamps are even, which leaves bit 0 free for the processed flag. Marks start at 0 and the
  // stamp is advanced before use, so a fresh node does not look visited.
  bool seen(int32_t k) const { return (mark[k] & ~1) == stamp; }
  void see(int32_t k) { mark[k] = stamp | (mark[k] & 1); }
  bool processed(int32_t k) const { return (mark[k] & 1) != 0; }
  void process(int32_t k) { mark[k] |= 1; }

  // Calls visit on start and every column reached from it along the lists
  // of heads until visit answers false; false when stopped that way.
  template <class F>
  bool walk(int32_t start, const int32_t *heads, F visit);
};

// Advances the stamp by 2 before a walk; before it would wrap, the marks
// keep only their processed bit and the stamp restarts at 2.
void miprtbds_stamp_next(Walker &wk) {
  if (wk.stamp > INT32_MAX - 4) {
    // Clearing the old stamps matters because the restarted stamp would otherwise meet equal
    // values from earlier walks and take those nodes for visited.
    for (int32_t k = 0; k < wk.g->nodes; ++k) wk.mark[k] &= 1;
    wk.stamp = 2;
  } else {
    wk.stamp += 2;
  }
}

template <class F>
bool Walker::walk(int32_t start, const int32_t *heads, F visit) {
  // A breadth-first walk. Nodes are marked when queued, not when visited, so each enters at most
  // once and a queue of g->nodes entries is enough even with cycles. visit must not start another
  // walk, since queue and stamp are shared.
  miprtbds_stamp_next(*this);
  int32_t tail = 0;
  queue[tail++] = start;
  see(start);
  for (int32_t h = 0; h < tail; ++h) {
    const int32_t c = queue[h];
    if (!visit(c)) return false;
    for (int32_t e = heads[c]; e >= 0; e = g->edges[e].next) {
      ++work;
      const int32_t k = g->edges[e].column;
      if (k < 0 || k >= g->nodes || seen(k)) continue;
      see(k);
      queue[tail++] = k;
    }
  }
  return true;
}

// Moves the value down by a relative 1e-13 for either sign, so that rounding in the sum does not
// push a bound over the cutoff: 10 becomes 9.999999999999 and -10 becomes -10.000000000001.
double scaled_sum(double v) { return v > 0 ? v * 0.9999999999999 : v * 1.0000000000001; }

// Raises the threshold at which column p is fixed at v (0 or 1), under the
// store's write lock: the store of a master takes its workers' thresholds
// while the master runs this.
void record_fixing(ZLVENV *env, MipRootBoundStore *s, int32_t p, int32_t v, double t) {
  if (p < 0 || p >= s->columns) return;
  mip_rwlock_wrlock_timed(env, &s->lock);
  // The store keeps one main value per column. A threshold for that value goes to threshold, one
  // for the opposite value to second, and a column whose stored value is neither 0 nor 1 is left
  // alone. Only a rise is written and counted.
  if (s->value[p] == v) {
    if (t > s->threshold[p]) {
      s->threshold[p] = t;
      ++s->updates;
    }
  } else if (s->value[p] == 1 - v && t > s->second[p]) {
    s->second[p] = t;
    ++s->updates;
  }
  zlvlock_rw_unlock(&s->lock);
}

// One objective pass with costs c (minimisation form) and constant.
void objective_pass(ZLVENV *env, MipSearchState *st, Walker &wk, const MipObjPropOrder *ord, const double *c,
                    double constant, double cutoff, double best) {
  const MipBinImplGraph *g = wk.g;
  double *lb = st->glb, *ub = st->gub;
  MipRootBoundStore *store = st->rcfix;
  const int32_t m = std::min(ord->bulk, ord->length);
  // The signs of the costs choose the method: with no negative cost columns are tested at 1, with
  // some negative cost at 0, and with all costs zero nothing is done. An index outside the graph
  // ends the pass before any bound changes.
  bool any_neg = false, any_pos = false;
  for (int32_t q = 0; q < ord->length; ++q) {
    const int32_t j = ord->columns[q];
    if (j < 0 || j >= g->nodes) return;
    any_neg = any_neg || c[j] < 0;
    any_pos = any_pos || c[j] > 0;
  }
  // The processed bit outlives the walk, so both candidate loops skip the marked columns, also in
  // a later pass with the same Walker.
  auto reach_processed = [&](int32_t p) {
    wk.walk(p, g->at0, [&](int32_t k) {
      wk.process(k);
      return true;
    });
  };
  if (!any_neg && any_pos) {
    double D = constant;
    for (int32_t q = 0; q < m; ++q) {
      const int32_t j = ord->columns[q];
      // An infinite lower bound leaves no finite base for the sum, so the pass gives up.
      if (lb[j] <= -1e20) return;
      D += c[j] * lb[j];
    }
    for (int32_t q = m; q < ord->length; ++q) {
      const int32_t p = ord->columns[q];
      if (wk.processed(p)) continue;
      if (lb[p] > 0.5) {
        D += c[p];
        continue;
      }
      if (ub[p] < 0.5) continue;
      double J = D;
      bool conflict = false;
      // Prices p = 1: its own cost and those of all columns it forces to 1 are added to D, except
      // where the column is already at 1. With D = 0, c[p] = 5, a forced cost of 4 and cutoff 8, J
      // reaches 9 and p is fixed at 0. A forced column with upper bound 0 rules out p = 1 at once.
      wk.walk(p, g->at1, [&](int32_t k) {
        if (ub[k] < 0.5) {
          conflict = true;
          return false;
        }
        if (lb[k] < 0.5) J += c[k];
        // Costs are non-negative in this branch, so J cannot fall again and the walk may stop once
        // it passes the cutoff.
        return !(cutoff < 0.9999999999999 * J);
      });
      J = scaled_sum(J);
      if (conflict || J > cutoff) {
        if (!(lb[p] > 0.5)) ub[p] = 0;
      } else if (J < best) {
        reach_processed(p);
      } else {
        // J lies between best and cutoff, so p stays open for now. The stored threshold tells at
        // which cutoff it can be fixed: with J = 105 and cutoff 110 nothing is fixed, but a cutoff
        // below 105 would allow it.
        record_fixing(env, store, p, 0, J);
      }
    }
    return;
  }
  if (!any_neg) return;
  if (int64_t(m) * 2 > g->nodes) return;
  double v = constant;
  for (int32_t q = 0; q < m; ++q) {
    const int32_t j = ord->columns[q];
    if (c[j] == 0) continue;  // no term, whatever its bounds
    // Each bulk column is taken at its cheaper bound, the upper one for a negative cost, which
    // makes v a lower bound on their part.
    const double b = c[j] < 0 ? ub[j] : lb[j];
    if (std::fabs(b) >= 1e20) return;
    v += c[j] * b;
  }
  // Potentials of the later columns: a negative cost together with the
  // positive costs it forces, each positive cost credited once.
  const int32_t later = ord->length - m;
  std::vector<double> pot(size_t(later > 0 ? later : 0), 0.0);
  std::vector<int32_t> queued;
  miprtbds_stamp_next(wk);
  // The bulk columns count as visited: their costs are already in v at a
  // bound, and crediting one again when forced would overstate the bound
  // and fix columns wrongly.
  for (int32_t q = 0; q < m; ++q) wk.see(ord->columns[q]);
  for (int32_t q = m; q < ord->length; ++q) {
    const int32_t k = ord->columns[q];
    if (c[k] >= -1e-10 || ub[k] < 0.5) continue;
    double F = c[k];
    queued.clear();
    for (int32_t e = g->at1[k]; e >= 0; e = g->edges[e].next) {
      ++wk.work;
      const int32_t t = g->edges[e].column;
      if (t < 0 || t >= g->nodes || !(c[t] > 0) || wk.seen(t) || ub[t] < 0.5) continue;
      if (g->edges[e].flag < 1 && g->at0[t] == e) {
        F += c[t];
        wk.see(t);
      } else {
        queued.push_back(t);
      }
    }
    // With c[k] = -10 and forced costs 6, 5 and 1, F goes to -4; adding 5 would give 1, so the
    // loop ends there and the 1 is not tried. Costs left out only make the bound weaker.
    std::sort(queued.begin(), queued.end(), [&](int32_t x, int32_t y) { return c[x] > c[y]; });
    // Added largest first while the total stays negative; the first
    // cost that would not keep it so ends the list.
    for (int32_t t : queued) {
      if (wk.seen(t)) continue;
      if (!(F + c[t] < -1e-10)) break;
      F += c[t];
      // Marking t keeps another column from using its cost again. Two columns of cost -10 that
      // both force a cost of 6 total -14 when set; crediting the 6 twice would claim -8, which is
      // too high for a lower bound.
      wk.see(t);
    }
    pot[size_t(q - m)] = std::min(0.0, F);
    v += pot[size_t(q - m)];
  }
  // Potentials are indexed by column here because the walks reach columns in graph order; bulk
  // columns keep 0.
  std::vector<double> potential(size_t(g->nodes), 0.0);
  for (int32_t q = m; q < ord->length; ++q) potential[size_t(ord->columns[q])] = pot[size_t(q - m)];
  for (int32_t q = ord->length - 1; q >= m; --q) {
    const int32_t p = ord->columns[q];
    if (wk.processed(p) || lb[p] > 0.5 || ub[p] < 0.5) continue;
    double C = v;
    bool conflict = false;
    // Prices p = 0: every column this forces to 0 loses its potential, and as potentials are at
    // most 0, C can only rise. With v = -20 and potentials -8 for p and -5 for a forced column, C
    // is -7; a cutoff of -10 then fixes p at 1.
    wk.walk(p, g->at0, [&](int32_t k) {
      if (lb[k] > 0.5) {
        conflict = true;
        return false;
      }
      C -= potential[size_t(k)];
      return true;
    });
    C = scaled_sum(C);
    if (conflict || C > cutoff) {
      lb[p] = 1;
    } else if (C < best) {
      // A column forced to 0 by p reaches no more than p does, so its own C would not exceed this
      // one and is below best too. Testing it could fix or record nothing.
      reach_processed(p);
    } else {
      record_fixing(env, store, p, 1, C);
    }
  }
}

}  // namespace

int miprtbds_implfix(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *st, int lp_pass, double cutoff) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || st == nullptr) return 0;
  const int32_t reduce = zlvparams_int_or(env, ZLV_PARAM_REDUCE, 3);
  if (ouris_has_qpdata(lp) || reduce == 0 || st->glb == nullptr || st->gub == nullptr || st->rcfix == nullptr)
    return 0;
  // A node without a usable LP solution and basis only turns off the reduced-cost pass; the other
  // steps still run.
  if (lp_pass && (!ouris_is_milp_or_fixed(lp) || node == nullptr || node->lpdata == nullptr || !ouris_has_simplex_solution(node) ||
                  !ouris_has_primal_solution(node) || !ouris_has_basis(node)))
    lp_pass = 0;
  const auto *g = static_cast<const MipBinImplGraph *>(st->slots[MIPSLOT_BINIMPL_GRAPH].data);
  const auto *is = static_cast<const MipImplStats *>(st->slots[MIPSLOT_IMPL_STATS].data);
  // The ratio test amounts to b < a / 4: a = 90, b = 10 passes (80 < 90), a = 70, b = 30 does not.
  // The node limit matters because nodes index the problem's column arrays.
  const bool usable = g != nullptr && g->nodes >= 2 && g->nodes <= lp->lpdata->cols && is != nullptr &&
                      double(is->a + is->b) * 0.8 < double(is->a) && is->mode == 3;
  if (!usable) {
    const int32_t h = zlvparams_int_or(env, 2201, 124);
    // Only this bit changes; the default 124 becomes 92.
    mipslvlp_setint_raw(env, 2201, h & ~0x20);
    return 0;
  }
  Allocator *a = env->allocator;
  auto *mark = static_cast<int32_t *>(zlvsys_calloc(a, size_t(g->nodes), 4));
  auto *queue = static_cast<int32_t *>(zlvsys_malloc(a, 4 * size_t(g->nodes)));
  if (mark == nullptr || queue == nullptr) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &queue);
    return 1001;
  }
  Walker wk{g, mark, queue};
  double *lb = st->glb, *ub = st->gub;
  if (reduce == 1 || reduce == 3) {
    for (int32_t j = 0; j < g->nodes; ++j) {
      if (wk.processed(j)) continue;
      if (lb[j] > 0.5) {
        wk.walk(j, g->at1, [&](int32_t k) {
          // A column whose upper bound is already 0 keeps its bounds, so this step does not make
          // them cross. It is marked processed all the same.
          if (ub[k] > 0.5) lb[k] = std::max(lb[k], 1.0);
          wk.process(k);
          return true;
        });
      } else if (ub[j] < 0.5) {
        wk.walk(j, g->at0, [&](int32_t k) {
          if (lb[k] < 0.5) ub[k] = std::min(ub[k], 0.0);
          wk.process(k);
          return true;
        });
      }
    }
  }
  int st_out = 0;
  const auto *ord = static_cast<const MipObjPropOrder *>(st->slots[MIPSLOT_OBJPROP_ORDER].data);
  if ((reduce == 2 || reduce == 3) && ord != nullptr && ord->disabled == 0) {
    const LpData *d = lp->lpdata;
    const int32_t n = g->nodes;
    const double sense = d->objsen < 0 ? -1.0 : 1.0;
    std::vector<double> c(static_cast<size_t>(n));
    bool nonzero = false;
    for (int32_t j = 0; j < n; ++j) {
      // Costs are turned into minimisation form, and objective_pass compares its sums directly
      // with cutoff and best, so both must come in that form too.
      c[size_t(j)] = sense * d->obj[j];
      nonzero = nonzero || c[size_t(j)] != 0;
    }
    const double best = st->tracker != nullptr ? mipzbest_get_bound(st->tracker) : -1e75;
    objective_pass(env, st, wk, ord, c.data(), sense * d->objoffset, cutoff, best);
    if (lp_pass && nonzero) {
      // Reduced costs of the node LP: the LP value less what the columns
      // at their bounds contribute.
      const LpData *nd = node->lpdata;
      std::vector<int32_t> cstat(size_t(nd->cols)), rstat(size_t(nd->rows));
      std::vector<double> dj(size_t(nd->cols));
      double z = 0;
      int q = query_getbase(env, node, cstat.data(), rstat.data());
      if (q == 0 && nd->cols > 0) q = solution_getdj(env, node, dj.data(), 0, nd->cols - 1);
      if (q == 0) q = solution_getobjval(env, node, &z);
      bool ok = q == 0 && nd->cols >= n;
      const double ns = nd->objsen < 0 ? -1.0 : 1.0;
      // Rewrites the objective around the node solution: the constant is z less reduced cost times
      // bound. With z = 10 and reduced cost 3 at lower bound 1 it is 7, so x = 1 gives 10 again
      // and x = 2 gives 13.
      double constant = ns * z;
      for (int32_t j = 0; ok && j < n; ++j) {
        c[size_t(j)] = ns * dj[size_t(j)];
        // Status 1 drops the column's cost, 2 takes its upper bound, and 3 gives no bound to
        // measure from, so the whole pass is dropped.
        if (cstat[size_t(j)] == 1) {
          c[size_t(j)] = 0;
          continue;
        }
        if (cstat[size_t(j)] == 3) ok = false;
        const double b = cstat[size_t(j)] == 2 ? nd->ub[j] : nd->lb[j];
        // Infinite bounds are not divided, since 1e20 over a scale of 10 would slip under the test
        // below as if finite.
        const double bs = nd->act_colscale != nullptr && std::fabs(b) < 1e20 ? b / nd->act_colscale[j] : b;
        if (std::fabs(bs) >= 1e20) ok = false;
        constant -= c[size_t(j)] * bs;
      }
      // This pass starts from the bounds and processed marks the first one left behind.
      if (ok) objective_pass(env, st, wk, ord, c.data(), constant, cutoff, best);
    }
  }
  detmt_charge(env, wk.work + 2 * uint64_t(g->nodes));
  zlvsys_free(a, &mark);
  zlvsys_free(a, &queue);
  return st_out;
}
