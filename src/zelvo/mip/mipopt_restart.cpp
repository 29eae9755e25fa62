// Between the passes of the MIP driver: the values one pass hands to the
// next, the parameter tuning after a restart and the represolve that turns
// the working problem and the bounds its search proved into the next
// working problem.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipimpl.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"

namespace {

int32_t ip(ZLVENV *env, int id) { return zlvparams_int_or(env, id, 0); }
int64_t lp_(ZLVENV *env, int id) { return zlvparams_long_or(env, id, 0); }

// The parameters the restart tuning changes when the caller left them at
// their defaults, and those the represolve puts back, with their values at
// the driver's entry.
constexpr int kTunedInt[] = {ZLV_PARAM_PREIND,      ZLV_PARAM_AGGIND,     ZLV_PARAM_PROBE,     1071,
                             ZLV_PARAM_FRACCUTS,    ZLV_PARAM_FLOWCOVERS, ZLV_PARAM_MIRCUTS,   ZLV_PARAM_ZEROHALFCUTS,
                             ZLV_PARAM_AGGCUTLIM,   2135,                 2132,                2092,
                             ZLV_PARAM_STARTALG,    2141,                 ZLV_PARAM_COEREDIND, ZLV_PARAM_PRESLVND,
                             2100,                  ZLV_PARAM_NODECUTS,   ZLV_PARAM_LANDPCUTS, ZLV_PARAM_MIPDISPLAY};
constexpr int kTunedLong[] = {ZLV_PARAM_CUTPASS, ZLV_PARAM_RINSHEUR, 2116};
constexpr int kTunedDbl[] = {2144, 2147};
static_assert(std::size(kTunedInt) == std::size(MipDriverSnapshot{}.ints));
static_assert(std::size(kTunedLong) == std::size(MipDriverSnapshot{}.longs));
static_assert(std::size(kTunedDbl) == std::size(MipDriverSnapshot{}.dbls));

template <size_t N>
int slot_of(const int (&ids)[N], int id) {
  for (size_t k = 0; k < N; ++k)
    if (ids[k] == id) return int(k);
  return -1;
}

int32_t snap_int(const MipDriverSnapshot *s, int id) { return s->ints[slot_of(kTunedInt, id)]; }
int64_t snap_long(const MipDriverSnapshot *s, int id) { return s->longs[slot_of(kTunedLong, id)]; }

// Set-if-default: the value goes in only when the caller left the
// parameter at its default, judged by its value at the driver's entry.
void tune_int(ZLVENV *env, const MipDriverSnapshot *s, int id, int32_t v) {
  const int32_t probe = snap_int(s, id);
  zlvparams_set_int_if_default(env, id, &probe, v, nullptr);
}

bool has_solution(const MipSearchState *s) {
  return s != nullptr && s->incumbent != nullptr && s->incumbent->record != nullptr &&
         mipincum_has_solution(s->incumbent) != 0;
}

double best_bound(const MipSearchState *s) {
  double b = s->info.global_lower_bound;
  if (s->tracker != nullptr) b = std::max(b, mipzbest_get_bound(s->tracker));
  return b;
}

MipSearchState *search_of(const ZLVLP *lp) {
  return lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
}

// x^k with 64-bit wrap-around, by squaring.
int64_t wrap_pow(int64_t x, int32_t k) {
  uint64_t r = 1, b = uint64_t(x);
  for (uint32_t e = uint32_t(k > 0 ? k : 0); e != 0; e >>= 1) {
    if ((e & 1) != 0) r *= b;
    b *= b;
  }
  return int64_t(r);
}

// The working problem's bounds become the global bounds its search proved
// (tightenings only, integer columns rounded inward), widened to keep the
// search's incumbent: bounds fixed by reduced costs hold only for better
// points, and the incumbent carried into the next pass gives its cutoff
// and its starting point. The old bounds go to *saved so that they can be
// put back. False when the bounds are left alone (a scaled problem keeps
// other units in its bound arrays).
bool install_global_bounds(ZLVENV *env, ZLVLP *r, const MipSearchState *s, std::vector<double> *saved) {
  LpData *d = r->lpdata;
  if (s == nullptr || s->glb == nullptr || s->gub == nullptr || ouris_is_scaled(r) || d->cols <= 0) return false;
  const int32_t n = d->cols;
  std::vector<double> x;
  if (has_solution(s)) {
    x.assign(size_t(n), 0.0);
    if (mipincum_read_x(env, s->incumbent, x.data()) != 0) x.clear();
  }
  saved->assign(d->lb, d->lb + n);
  saved->insert(saved->end(), d->ub, d->ub + n);
  const double tol = 1e-6;
  for (int32_t j = 0; j < n; ++j) {
    double l = s->glb[j], u = s->gub[j];
    if (!x.empty()) {
      l = std::min(l, x[size_t(j)]);
      u = std::max(u, x[size_t(j)]);
    }
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    if (t == 'B' || t == 'I') {
      if (l > -1e20) l = std::ceil(l - tol);
      if (u < 1e20) u = std::floor(u + tol);
    }
    if (l > d->lb[j]) d->lb[j] = l;
    if (u < d->ub[j]) d->ub[j] = u;
    // A crossing left by rounding keeps the problem's own pair.
    if (d->lb[j] > d->ub[j]) {
      d->lb[j] = (*saved)[size_t(j)];
      d->ub[j] = (*saved)[size_t(n) + size_t(j)];
    }
  }
  detmt_charge(env, 4 * uint64_t(n));
  return true;
}

void restore_bounds(ZLVLP *r, const std::vector<double> &saved) {
  LpData *d = r->lpdata;
  const size_t n = saved.size() / 2;
  if (n == 0 || size_t(d->cols) != n) return;
  std::copy(saved.begin(), saved.begin() + long(n), d->lb);
  std::copy(saved.begin() + long(n), saved.end(), d->ub);
}

void clear_cliques(MipPassCarry *c) {
  c->clique_sizes.clear();
  c->clique_kinds.clear();
  c->clique_literals.clear();
  c->implications.clear();
}

// r's columns in the user problem's, through the inverse of the presolve
// state's codes (-1 for none).
std::vector<int32_t> user_columns(const PresolveState *P, int32_t n) {
  std::vector<int32_t> user_of(size_t(n > 0 ? n : 1), -1);
  for (int32_t j = 0; j < P->ncols; ++j)
    if (P->col_code[j] >= 0 && P->col_code[j] < n) user_of[size_t(P->col_code[j])] = j;
  return user_of;
}

// The implications between columns of r's table, in the user problem's
// columns.
void collect_implications(const PresolveState *P, const ZLVLP *r, const MipSearchState *ws, MipPassCarry *c) {
  const auto *t = ws != nullptr ? static_cast<const ImplicationTable *>(ws->slots[MIPSLOT_IMPLICATIONS].data) : nullptr;
  if (P == nullptr || t == nullptr || t->count == 0 || P->col_code == nullptr) return;
  const int32_t n = r->lpdata->cols;
  const std::vector<int32_t> user_of = user_columns(P, n);
  for (int64_t e = 0; e < t->count; ++e) {
    MipCarriedImplication m{};
    mipbb_link->mipimpl_get_entry(t, e, &m.trigger, &m.trigger_value, &m.target, &m.sense, &m.bound, &m.source);
    if (std::fabs(m.bound) >= 1e75 || m.trigger < 0 || m.trigger >= n || m.target < 0 || m.target >= n) continue;
    m.trigger = user_of[size_t(m.trigger)];
    m.target = user_of[size_t(m.target)];
    if (m.trigger >= 0 && m.target >= 0) c->implications.push_back(m);
  }
}

// The carried implications onto the new working problem: both columns kept
// and untouched by the second presolve's records, the trigger binary and
// the target not, the bound tighter than the target's bound there.
void map_implications(const PresolveState *P, const ZLVLP *newest, const std::vector<uint8_t> &named,
                      MipPassCarry *c) {
  const LpData *d = newest->lpdata;
  std::vector<MipCarriedImplication> kept;
  for (MipCarriedImplication m : c->implications) {
    if (m.trigger >= P->ncols || m.target >= P->ncols || named[size_t(m.trigger)] != 0 ||
        named[size_t(m.target)] != 0)
      continue;
    const int32_t a = P->col_code[m.trigger], b = P->col_code[m.target];
    if (a < 0 || b < 0 || a >= d->cols || b >= d->cols || d->ctype == nullptr) continue;
    if (d->ctype[a] != 'B' || d->ctype[b] == 'B') continue;
    if (m.sense == 'U' && (m.bound >= d->ub[b] - 1e-6 || d->ub[b] >= 1e10)) continue;
    if (m.sense == 'L' && (m.bound <= d->lb[b] + 1e-6 || d->lb[b] <= -1e10)) continue;
    m.trigger = a;
    m.target = b;
    kept.push_back(m);
  }
  c->implications.swap(kept);
}

// The cliques of the working problem r's table that its rows do not give
// (kinds from the probing pairs on), in the user problem's columns through
// the inverse of the presolve state's codes.
void collect_cliques(const PresolveState *P, const ZLVLP *r, const MipSearchState *ws, MipPassCarry *c) {
  const CliqueTable *t = ws != nullptr ? mipcliq_resolve(static_cast<const CliqueTable *>(ws->cliques)) : nullptr;
  if (P == nullptr || t == nullptr || t->count == 0 || P->col_code == nullptr) return;
  const int32_t n = r->lpdata->cols;
  const std::vector<int32_t> user_of = user_columns(P, n);
  std::vector<int32_t> lits;
  for (int32_t k = 0; k < t->count; ++k) {
    const int32_t len = mipopt_link->mipcliq_view_length(t, k), kind = mipopt_link->mipcliq_view_kind(t, k);
    if (len < 2 || kind < MIPCLIQ_PAIR) continue;
    const int32_t *v = mipopt_link->mipcliq_view_literals(t, k);
    lits.clear();
    for (int32_t q = 0; q < len; ++q) {
      const int32_t col = mipcliq_literal_column(v[q]);
      const int32_t u = col >= 0 && col < n ? user_of[size_t(col)] : -1;
      if (u < 0) break;
      lits.push_back(v[q] > 0 ? u + 1 : ~u);
    }
    if (int32_t(lits.size()) != len) continue;
    c->clique_sizes.push_back(len);
    c->clique_kinds.push_back(kind);
    c->clique_literals.insert(c->clique_literals.end(), lits.begin(), lits.end());
  }
}

// The carried cliques onto the new working problem. A clique says that at
// most one of its literals holds, so a member the represolve fixed can go;
// a clique with a member that the second presolve's records name (merged,
// substituted or fixed by a record), or that is no binary column of the
// new problem, is dropped whole.
void map_cliques(const PresolveState *P, const ZLVLP *newest, const std::vector<uint8_t> &named, MipPassCarry *c) {
  const LpData *d = newest->lpdata;
  std::vector<int32_t> sizes, kinds, literals, lits;
  size_t at = 0;
  for (size_t k = 0; k < c->clique_sizes.size(); ++k) {
    const int32_t len = c->clique_sizes[k];
    bool whole = true;
    lits.clear();
    for (int32_t q = 0; q < len && whole; ++q) {
      const int32_t w = c->clique_literals[at + size_t(q)];
      const int32_t j = mipcliq_literal_column(w);
      if (j < 0 || j >= P->ncols || named[size_t(j)] != 0) {
        whole = false;
        break;
      }
      const int32_t code = P->col_code[j];
      if (code == -1 || code == -2) continue;  // fixed: the literal goes
      if (code < 0 || code >= d->cols || d->ctype == nullptr || d->ctype[code] != 'B') {
        whole = false;
        break;
      }
      lits.push_back(w > 0 ? code + 1 : ~code);
    }
    at += size_t(len);
    if (!whole || lits.size() < 2) continue;
    sizes.push_back(int32_t(lits.size()));
    kinds.push_back(c->clique_kinds[k]);
    literals.insert(literals.end(), lits.begin(), lits.end());
  }
  c->clique_sizes.swap(sizes);
  c->clique_kinds.swap(kinds);
  c->clique_literals.swap(literals);
}

}  // namespace

int mipopt_carry_cliques(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipPassCarry *c) {
  auto *t = state != nullptr ? static_cast<CliqueTable *>(state->cliques) : nullptr;
  int st = 0;
  if (t != nullptr && t->parent == nullptr && !c->clique_sizes.empty()) {
    size_t at = 0;
    for (size_t k = 0; k < c->clique_sizes.size() && st == 0; ++k) {
      st = mipopt_link->mipcliq_add_clique(env, t, c->clique_sizes[k], c->clique_literals.data() + at,
                                           c->clique_kinds[k], nullptr, nullptr);
      if (st == 1003) st = 0;  // a literal beyond the table: that clique is not taken
      at += size_t(c->clique_sizes[k]);
    }
    if (st == 0) st = mipopt_link->mipcliq_remove_fixed(env, t, state->glb, state->gub);
  }
  auto *impl = state != nullptr ? static_cast<ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data) : nullptr;
  if (impl != nullptr && st == 0) {
    const char *ctype = lp->lpdata->ctype;
    for (const MipCarriedImplication &m : c->implications) {
      if (st != 0) break;
      if (ctype == nullptr || m.trigger >= impl->ncols || m.target >= impl->ncols || m.target >= lp->lpdata->cols)
        continue;
      // A column's two lists are its trigger lists or its target lists:
      // one that already serves the other role is passed over.
      auto triggers = [&](int32_t j) {
        const int64_t h0 = impl->head0[j], h1 = impl->head1[j];
        return (h0 >= 0 && impl->trigger[h0] == j) || (h1 >= 0 && impl->trigger[h1] == j);
      };
      auto targets = [&](int32_t j) {
        const int64_t h0 = impl->head0[j], h1 = impl->head1[j];
        return (h0 >= 0 && impl->trigger[h0] != j) || (h1 >= 0 && impl->trigger[h1] != j);
      };
      if (targets(m.trigger) || triggers(m.target)) continue;
      st = mipopt_link->mipimpl_add(env, impl, state->glb, state->gub, m.trigger, m.target, m.bound, ctype[m.target],
                                    m.sense, m.trigger_value, m.source);
      if (st == 1003) st = 0;
    }
  }
  clear_cliques(c);
  return st;
}

namespace {

// The node-LP configuration kind the next pass's strong branching prices
// by: the one the caller's dual pricing names, else the one whose node LPs
// took the fewest iterations on average. Kinds without solves do not count.
void choose_pricing_kind(ZLVENV *env, const ZLVLP *lp, const MipSearchState *s, MipPassCarry *c) {
  const MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
  int32_t kind = -1;
  if (w != nullptr && w->auto_dgradient == 0) {
    switch (ip(env, ZLV_PARAM_DPRIIND)) {
      case 2:
      case 3: kind = 3; break;
      case 4: kind = 2; break;
      case 5: kind = 0; break;
      case 6: kind = 1; break;
      default: break;
    }
  } else {
    double best = 1e75;
    for (int32_t k = 0; k < 4; ++k) {
      const double a = mipsoln_lpstat_mean_second(s, k);
      if (a < best) {
        best = a;
        kind = k;
      }
    }
  }
  c->pricing_kind = kind;
  c->pricing_avg = kind >= 0 ? mipsoln_lpstat_mean_second(s, kind) : 1e75;
  c->pricing_rate = kind >= 0 ? mipsoln_lpstat_mean_first(s, kind, 0) : 1e75;
}

}  // namespace

void mipopt_driver_snapshot(ZLVENV *env, MipDriverSnapshot *s) {
  for (size_t k = 0; k < std::size(kTunedInt); ++k) s->ints[k] = ip(env, kTunedInt[k]);
  for (size_t k = 0; k < std::size(kTunedLong); ++k) s->longs[k] = lp_(env, kTunedLong[k]);
  for (size_t k = 0; k < std::size(kTunedDbl); ++k) s->dbls[k] = zlvparams_dbl_or(env, kTunedDbl[k], 0.0);
}

void mipopt_carry_start(MipPassCarry *c, int64_t horizon) {
  *c = MipPassCarry{};
  c->progress_threshold = 0.3;
  c->bound_at_represolve = -1e75;
  c->bound_at_restart = -1e75;
  c->node_horizon = horizon;
  c->max_node_seq = -1;
  c->pricing_kind = -1;
  c->pricing_avg = c->pricing_rate = 1e75;
}

void mipopt_carry_read(const MipSearchState *s, MipPassCarry *c, int64_t horizon) {
  mipopt_carry_start(c, horizon);
  if (s == nullptr) return;
  const MipPassInfo &I = s->info;
  if (I.progress_threshold > 0) {
    c->progress_threshold = I.progress_threshold;
    c->node_horizon = I.node_horizon;
  }
  c->nodestore_memory = I.nodestore_memory;
  c->bound_at_restart = I.bound_at_restart;
  c->pass_index = I.pass_index;
  c->restart_reason = I.restart_reason;
  c->prev_iterations = I.prev_iterations;
  c->progress_counter = I.progress_counter;
  c->nodes_left_at_restart = I.nodes_left_at_restart;
  c->deferred_horizon = I.deferred_horizon;
  c->nodelog_total = I.nodelog_total;
  c->incfile_total = I.incfile_total;
  c->inc_shown = I.inc_shown;
  c->inc_shown_best = I.inc_shown_best;
  c->counter_first_restart = I.counter_first_restart;
  c->prev_nodes = I.prev_nodes;
  c->prev_cuts = I.prev_cuts;
  c->depth_first = I.depth_first;
  c->max_node_seq = s->node_seq;
  c->bc_threads = I.bc_threads;
  c->bc_wait = I.bc_wait;
  c->bc_sync = I.bc_sync;
  c->bc_extra = I.bc_extra;
}

void mipopt_carry_apply(ZLVENV *env, MipSearchState *s, const MipPassCarry *c) {
  if (s == nullptr || c == nullptr) return;
  MipPassInfo &I = s->info;
  I.progress_threshold = c->progress_threshold;
  I.nodestore_memory = c->nodestore_memory;
  I.bound_at_restart = c->bound_at_restart;
  I.pass_index = c->pass_index;
  I.restart_reason = c->restart_reason;
  mipsoln_set_horizon(env, s, c->node_horizon);
  I.prev_iterations = c->prev_iterations;
  I.progress_counter = c->progress_counter;
  I.nodes_left_at_restart = c->nodes_left_at_restart;
  I.deferred_horizon = c->deferred_horizon;
  I.nodelog_total = c->nodelog_total;
  I.incfile_total = c->incfile_total;
  I.inc_shown = c->inc_shown;
  I.inc_shown_best = c->inc_shown_best;
  I.counter_first_restart = c->counter_first_restart;
  I.prev_nodes = c->prev_nodes;
  I.prev_cuts = c->prev_cuts;
  I.depth_first = c->depth_first;
  if (c->max_node_seq > s->node_seq) s->node_seq = c->max_node_seq;
  if (c->bc_threads > 0) {
    I.bc_threads = c->bc_threads;
    I.bc_wait = c->bc_wait;
    I.bc_sync = c->bc_sync;
    I.bc_extra = c->bc_extra;
  }
  // The bound proved before a restart holds for the new problem too.
  const double b = std::max(c->bound_at_restart, c->bound_at_represolve);
  if (b > I.global_lower_bound) I.global_lower_bound = b;
}

bool mipopt_represolve_test_applies(bool allowed, int32_t mode, int done, int32_t cols, int32_t cols_before) {
  // Below half in exact terms: 2 of 5 columns is below half.
  return allowed && mode != 0 && (done == 0 || 2 * int64_t(cols) < int64_t(cols_before));
}

bool mipopt_represolve_allowed(ZLVENV *env, const ZLVLP *user, const ZLVLP *working) {
  if (zlvparams_dbl_or(env, 2096, 1e75) <= 5e74) return false;
  // A quadratic objective is presolved again like a linear one; products
  // linearised for the search (their record) and quadratic rows are not.
  if (working == nullptr || working == user || ouris_is_qcp(working) || working->linearisation != nullptr)
    return false;
  if ((ip(env, ZLV_PARAM_REDUCE) & 1) == 0) return false;
  // The represolve folds a second presolve into the user problem's state,
  // which must lead straight to the working problem. A state built with
  // presolve off holds no reductions: its working problem stands for the
  // user problem itself, which is not presolved again.
  return user->presolve != nullptr && user->presolve->is_mip && user->presolve->presolve_on != 0 &&
         user->presolve->presolved == working;
}

void mipopt_restart_tuning(ZLVENV *env, ZLVLP *lp, MipSearchState *s, const MipDriverSnapshot *snap,
                           MipPassCarry *c, int32_t *mode) {
  const int32_t k = c->pass_index;  // restarts done, this one included
  const bool inc = has_solution(s);
  // Horizon and the carried counters.
  const int64_t h2116 = lp_(env, 2116);
  int64_t horizon = int64_t(uint64_t(h2116) * uint64_t(wrap_pow(inc ? 20 : 2, k)));
  c->restart_reason = s->info.restart_reason;
  c->progress_threshold = 0.3;
  c->progress_counter = s->timing.progress[0];
  c->nodes_left_at_restart = s->stats.open_nodes;
  c->nodestore_memory = s->nodestore != nullptr ? mipnode_store_membytes(s->nodestore) : 0.0;
  c->prev_nodes += s->stats.nodes;
  c->prev_cuts += s->stats.cut_total;
  c->depth_first = s->info.depth_first;
  c->bc_threads = s->info.bc_threads;
  c->bc_wait = s->info.bc_wait;
  c->bc_sync = s->info.bc_sync;
  c->bc_extra = s->info.bc_extra;
  c->bound_at_restart = best_bound(s);
  s->info.bound_at_restart = c->bound_at_restart;
  choose_pricing_kind(env, lp, s, c);
  // Root statistics of the pass.
  auto *rs = static_cast<MipRunStats *>(s->runstats);
  double R0 = 0, R1 = 0, B = 0;
  int64_t N = 0;
  if (rs != nullptr) {
    R0 = rs->first_value;
    R1 = rs->latest_root_value;
    N = rs->root_solves;
    B = rs->latest_node_value;
    if (std::fabs(R1 - B) < 0.01 || std::fabs(R1 - B) < 1e-5 * std::fabs(R1)) c->stats_unusable = 1;
  }
  // The first restart caps the horizon by the nodes of the pass and
  // keeps the uncapped value as the deferred horizon, capped or not (the
  // schedule's second-restart test looks at it); later restarts switch the
  // schedule off.
  c->deferred_horizon = 0;
  if (k == 1) {
    c->counter_first_restart = s->stats.nodes;
    const int64_t cap = int64_t(std::floor(1.2 * double(s->stats.nodes)));
    c->deferred_horizon = horizon;
    horizon = std::min(horizon, cap);
  } else if (k == 2 && c->counter_first_restart > 0) {
    c->second_restart = 1;
  }
  if (snap_long(snap, 2116) != 0 || k >= 2) horizon = -1;
  c->node_horizon = horizon;
  tune_int(env, snap, ZLV_PARAM_PROBE, k == 1 ? 2 : 3);
  tune_int(env, snap, 1071, 3);
  // Cut levels.
  if (ip(env, ZLV_PARAM_FRACCUTS) != -1) tune_int(env, snap, ZLV_PARAM_FRACCUTS, 2);
  if (ip(env, ZLV_PARAM_FLOWCOVERS) != -1) tune_int(env, snap, ZLV_PARAM_FLOWCOVERS, 1);
  if (ip(env, ZLV_PARAM_MIRCUTS) != -1) tune_int(env, snap, ZLV_PARAM_MIRCUTS, 1);
  if (k == 1 && ip(env, ZLV_PARAM_ZEROHALFCUTS) != -1 && 2 * int64_t(s->prop_rows) >= s->root_pending_cuts)
    tune_int(env, snap, ZLV_PARAM_ZEROHALFCUTS, 1);
  tune_int(env, snap, ZLV_PARAM_AGGCUTLIM, 10);
  tune_int(env, snap, 2135, 2);
  tune_int(env, snap, 2132, 2);
  tune_int(env, snap, 2092, 2);
  if (!ouris_has_qpdata(lp)) tune_int(env, snap, ZLV_PARAM_STARTALG, 2);
  tune_int(env, snap, 2141, 2);
  tune_int(env, snap, ZLV_PARAM_COEREDIND, 3);
  {
    const double probe = snap->dbls[slot_of(kTunedDbl, 2147)];
    zlvparams_set_dbl_if_default(env, 2147, &probe, 5, nullptr);
  }
  if (k >= 2 && c->second_restart == 0) tune_int(env, snap, ZLV_PARAM_PRESLVND, 2);
  zlvparams_set_dbl(env, 2144, snap->dbls[slot_of(kTunedDbl, 2144)]);
  // Rules read from the root statistics.
  if (rs == nullptr) return;
  const double e = 1e-6 * std::max({std::fabs(B), std::fabs(R0), 1.0});
  // -2 lies beyond the setter's range (the worker context reads it as
  // RINS every 100 nodes): stored as is.
  if (e > std::fabs(B - R1) && snap_long(snap, ZLV_PARAM_RINSHEUR) == 0 && lp_(env, ZLV_PARAM_HEURFREQ) != -1) {
    if (auto *p = static_cast<int64_t *>(zlvparams_value_ptr(env, ZLV_PARAM_RINSHEUR)); p != nullptr) *p = -2;
  }
  if (e > std::fabs(R1 - R0)) tune_int(env, snap, 2100, 3);
  const LpData *d = lp->lpdata;
  if (e < std::fabs(B - R0)) {
    const double r = (R1 - R0) / (B - R0);
    const int64_t m = int64_t(s->nint) + s->nbin, cols = d->cols;
    const int64_t s1 = s->nint, s0 = s->nbin;
    if ((10 * m < cols && m < 50) || (7 * m < cols && m < 65 && s1 == 0)) {
      if (r < 0.15 * std::sqrt(double(N + 1))) {
        *mode = 1;
        if (snap_long(snap, ZLV_PARAM_CUTPASS) == 0) zlvparams_set_long(env, ZLV_PARAM_CUTPASS, -1);
      } else if (N > 1) {
        *mode = r >= 0.3 ? 3 : 2;
      }
    } else if (cols < 5 * s1 && s0 < 2 * s1 && cols <= 1000 && r < 0.3) {
      int64_t eq = 0;
      for (int32_t i = 0; i < d->rows; ++i) eq += d->sense[i] == 'E' ? 1 : 0;
      detmt_charge(env, uint64_t(d->rows > 0 ? d->rows : 0));
      if (10 * eq >= 9 * int64_t(d->rows)) {
        *mode = 1;
        tune_int(env, snap, 2141, 3);
      }
    }
  }
  const double gain = B - R0 > 0 ? (R1 - R0) / (B - R0) : 0.0;
  if (k == 1 && lp_(env, ZLV_PARAM_CUTPASS) != -1 && ip(env, 2141) < 3 && inc && s->prop_nz < 400000 &&
      e <= B - R0 && gain >= 0.001)
    tune_int(env, snap, ZLV_PARAM_NODECUTS, 3);
  if (k == 2 && ip(env, ZLV_PARAM_NODECUTS) > 2 &&
      (c->restart_reason == 1 || c->restart_reason == 2 || c->restart_reason == 4))
    tune_int(env, snap, ZLV_PARAM_NODECUTS, 2);
  if (k == 1 && snap_int(snap, ZLV_PARAM_LANDPCUTS) == 0 && ip(env, ZLV_PARAM_LANDPCUTS) != -1) {
    const double ratio = (R1 - R0) / std::max(1e-10, B - R0);
    if (N < 2)
      tune_int(env, snap, ZLV_PARAM_LANDPCUTS, 1);
    else if (B - R0 <= 5e-7 * (std::fabs(R0) + 1 + std::fabs(B)) || ratio <= 0.3)
      tune_int(env, snap, ZLV_PARAM_LANDPCUTS, -1);
    else if (ratio <= 0.5)
      tune_int(env, snap, ZLV_PARAM_LANDPCUTS, 1);
  }
}

int mipopt_represolve(ZLVENV *env, ZLVLP *user, ZLVLP **working, MipPassCarry *c, const MipDriverSnapshot *snap,
                      int32_t shown, int *outcome) {
  *outcome = MIPOPT_REPRESOLVE_KEPT;
  ZLVLP *r = *working;
  MipSearchState *ws = search_of(r);
  MipSearchState *us = search_of(user);
  zlvparams_set_int(env, ZLV_PARAM_PREIND, snap_int(snap, ZLV_PARAM_PREIND));
  zlvparams_set_int(env, ZLV_PARAM_AGGIND, snap_int(snap, ZLV_PARAM_AGGIND));
  const bool show = shown != 0 && snap_int(snap, ZLV_PARAM_MIPDISPLAY) > 0;
  TimerRecord timer;
  zeit_timer_zero(&timer);
  if (show) {
    message_printf(env, env_results_channel(env), "\n");
    message_printf(env, env_results_channel(env), "Repeating presolve.\n");
    zeit_timer_start(env, &timer);
  }
  // The pass's pool solutions go to the main pool before the run pool is
  // emptied for the next pass.
  int st = solpool_get_main_pool(user, nullptr) != nullptr ? solpool_merge_run_pool(env, user, 0) : 0;
  if (st == 0) st = solpool_reset(env, r, 0);
  if (st != 0) return st;
  // The pass's statistics go to the user problem.
  mipheur_link->heurstat_accumulate(env, user, r);
  // The pass's simplex iterations join the carried total once its search
  // state gives way to the next pass's; a search that goes on keeps
  // counting them itself.
  const int64_t pass_iterations = ws != nullptr ? ws->stats.lp_iterations : 0;
  if (ws != nullptr) {
    // The search runs on across the represolve, at the pass the carry
    // counts (a restart has raised it already).
    ws->info.in_progress = 1;
    ws->info.pass_index = c->pass_index;
    c->bound_at_represolve = best_bound(ws);
    c->nodelog_total += ws->stats.nodes;
    c->incfile_total += mipnodelog_files_written(ws->nodelog);
    const double shown = mipnodelog_best_integer(ws->nodelog);
    if (shown < 1e75 && (c->inc_shown == 0 || shown < c->inc_shown_best)) {
      c->inc_shown = 1;
      c->inc_shown_best = shown;
    }
  }
  // The pass's incumbent, postsolved, joins the user problem's store; the
  // solutions still waiting in the working store stay with its search,
  // which a represolve hands to the new working problem.
  int improved = 0;
  if (has_solution(ws) && us != nullptr) {
    const double before = has_solution(us) ? mipincum_get_objval(us->incumbent) : 1e75;
    st = unpreslv_postsolve(env, user, UNPRESLV_MIP);
    if (st == 1217) st = 0;
    if (st != 0) return st;
    improved = has_solution(us) && mipincum_get_objval(us->incumbent) < before ? 1 : 0;
  }
  if (ws != nullptr && us != nullptr) mipsoln_copystats(env, us, ws, improved);
  PresolveState *P0 = user->presolve;
  const bool r_presolved_of_user = P0 != nullptr && P0->presolved == r;
  const ReductionRecord *old_top = P0 != nullptr ? P0->reduction_top : nullptr;
  const AuxReductionRecord *old_aux = P0 != nullptr ? P0->aux_reduction_top : nullptr;
  clear_cliques(c);
  collect_cliques(P0, r, ws, c);
  collect_implications(P0, r, ws, c);
  // The node LP of the old working problem goes with it.
  if (r->presolved != nullptr) r->presolved->search_node = 0;
  std::vector<double> saved;
  const bool tightened = install_global_bounds(env, r, ws, &saved);
  // Weight 1: the closing symmetry step of presolve runs, and its
  // generators serve the next pass.
  double fraction = 1.0;
  st = preadv_represolve_mip(env, user, r, &fraction);
  zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, snap_int(snap, ZLV_PARAM_MIPDISPLAY));
  if (show) zeit_print_elapsed(env, env_results_channel(env), "Represolve time = ", &timer, -1, nullptr);
  const int a = st < 0 ? -st : st;
  PresolveState *P = user->presolve;
  if (st != 0 && r_presolved_of_user && (P == nullptr || P->presolved != r)) {
    // A failure after the composition freed r (no memory for the lattice
    // merge or the crush map): r and its search are gone, so the run stops
    // with the failure on the newest presolved problem the user problem's
    // state holds, which that state frees with it.
    clear_cliques(c);
    *working = P != nullptr ? P->presolved : nullptr;
    return st;
  }
  if (!(st == 0 && P != nullptr && P->presolved != nullptr && P->presolved != r)) clear_cliques(c);
  if (st == 0 && P != nullptr && P->presolved != nullptr && P->presolved != r) {
    // r went with the composition; its successor is the working problem.
    *working = P->presolved;
    if (!c->clique_sizes.empty() || !c->implications.empty()) {
      std::vector<uint8_t> named(size_t(P->ncols > 0 ? P->ncols : 1), 0);
      preadv_mark_record_columns(P, old_top, old_aux, named.data(), P->ncols);
      map_cliques(P, *working, named, c);
      map_implications(P, *working, named, c);
    }
    c->prev_iterations += pass_iterations;
    *outcome = MIPOPT_REPRESOLVE_NEW;
    return 0;
  }
  if (st == 0 && P != nullptr && P->presolved == nullptr) {
    // The bounds left presolve nothing to search: the records alone give
    // the point, which joins the user problem's store.
    *working = nullptr;
    c->prev_iterations += pass_iterations;
    st = unpreslv_postsolve(env, user, UNPRESLV_MIP);
    if (st == 1217) st = 0;
    *outcome = MIPOPT_REPRESOLVE_DECIDED;
    return st;
  }
  // r is still the working problem: with its own bounds back, unless
  // presolve proved that no better point exists within the search's.
  if (tightened) restore_bounds(r, saved);
  if (r->presolved != nullptr) r->presolved->search_node = 1;
  if (a == 1101 || a == 1117 || a == 1118) {
    if (ws != nullptr) {
      mipnode_storefree(env, ws);
      if (ws->root != nullptr) mipnode_free(env, &ws->root);
      ws->stats.open_nodes = 0;
    }
    *outcome = MIPOPT_REPRESOLVE_DECIDED;
    return 0;
  }
  // Nothing removed, a stop during presolve, or a second state the
  // composition refuses: the search goes on with its tree.
  if (st == 0 || a == 1106 || a == 1123 || a == 1124 || a == 9013) return 0;
  return st;
}

void mipopt_advance_seed(ZLVENV *env, MipSearchState *s, MipWorkerContext *w) {
  if (s == nullptr || s->timing.progress[0] != 0 || ip(env, ZLV_PARAM_MIPSEARCH) != 1) return;
  const uint64_t x = 6364136223846793005ULL * env->rand_state + 1442695040888963407ULL;
  env->rand_state = x;
  env->rand_seed = x;
  if (w != nullptr) {
    w->random.state = x;
    w->random.seed = x;
  }
}

void mipopt_carry_cutoff(ZLVENV *env, ZLVLP *user, ZLVLP *working) {
  const MipSearchState *us = search_of(user);
  MipSearchState *ws = search_of(working);
  if (!has_solution(us) || ws == nullptr || ws->incumbent == nullptr || ws->incumbent->record == nullptr) return;
  // A presolved problem's objective at a point is the user problem's at
  // the point it maps back to: the incumbent's value bounds the new search
  // even when its point lies outside the bounds the restart proved, and
  // when the point crushed onto the new problem is a worse one (the
  // represolve took relations that only improving points keep).
  mipincum_set_initial_cutoff(env, ws->incumbent, mipincum_get_objval(us->incumbent));
}

void mipopt_tune_worker(ZLVENV *env, ZLVLP *lp, MipSearchState *s, const MipDriverSnapshot *snap,
                        MipPassCarry *c, bool restarts_ok) {
  if (lp == nullptr || lp->mipdata == nullptr || lp->mipdata->worker == nullptr || s == nullptr) return;
  MipWorkerContext *w = lp->mipdata->worker;
  const bool first = c->pass_index == 0;
  const bool varsel_auto = ip(env, ZLV_PARAM_VARSEL) == 0;
  if (first && !ouris_is_qcp(lp)) {
    // The first pass of a search that may restart branches cheaply.
    if (restarts_ok && varsel_auto && w->var_select == 2) w->var_select = 4;
  } else {
    if (w->hidden2117 == -1) w->hidden2117 = -2;
    if (restarts_ok && c->second_restart != 0 && varsel_auto && w->var_select == 2) {
      w->var_select = 4;
      c->second_restart = 0;
    }
  }
  if (first && restarts_ok) {
    const double probe = snap->dbls[slot_of(kTunedDbl, 2144)];
    zlvparams_set_dbl_if_default(env, 2144, &probe, 0.25, nullptr);
  }
  w->hidden2221 = ip(env, 2221);
  const int64_t f = s->root_ninf;
  const int32_t kind = c->pricing_kind;
  // Candidates per strong-branching thread.
  const int64_t factor = std::max<int32_t>(1, w->threads);
  if (w->strong_itlim == 0) {
    // The automatic strong-branching limits, from the root's fractional
    // count and the problem's shape; from the second pass on the average
    // iterations of the chosen kind's node LPs may raise the limit.
    const LpData *d = lp->lpdata;
    int64_t limit = 50;
    if (w->node_alg != 3) {
      const int64_t wc = d->wcols > 0 ? d->wcols : d->cols;
      const int64_t dd = int64_t(std::trunc(100.0 * double(d->rows) / (double(wc) + 1.0)));
      if (f <= 0)
        limit = std::max<int64_t>(10, std::min<int64_t>(dd, 50));
      else if (f <= 1000)
        limit = std::max<int64_t>(10, std::min<int64_t>({5000 / f, dd, 50}));
      else
        limit = 1;
      if (!first && c->stats_unusable == 0 && kind >= 0 && f <= 1000) {
        const double a = std::trunc(c->pricing_avg);
        const int64_t bonus = a >= 500 ? 0 : int64_t(std::max(0.0, a));
        limit = std::max(limit, bonus);
      }
    }
    w->strong_itlim = limit;
    if (limit > 50) w->hidden2117 = limit < 100 && f <= 1000 ? 2 : 1;
    const int64_t cand = kind >= 0 ? std::max<int64_t>(100, std::min<int64_t>(100 * factor, f))
                                   : std::max<int64_t>(100, f);
    w->strong_candlim = int32_t(std::min<int64_t>(cand, 2100000000));
    static const int32_t kPricing[4] = {5, 1, 4, 2};
    w->dgradient = kind < 0 ? 0 : kind == 1 && limit >= 100 ? 4 : kPricing[kind];
  }
  if (w->hidden2222 == 0 && kind >= 0) {
    // The per-call strong-branching budget from the kind's ticks per solve.
    double q = 200;
    if (w->hidden2117 == 1 || w->hidden2117 == 2) q = std::max(200.0, 2.0 * double(f) / double(factor));
    const double b = q * c->pricing_rate;
    w->hidden2222 = b >= 18446744073709551615.0 ? UINT64_MAX : b > 0 ? uint64_t(b) : 0;
  }
}
