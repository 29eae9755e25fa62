// Node probing: quick probes of binaries on a node's bounds whose fixings
// go to the node LP and the node's bound-change list; and the entry of
// symmetric probing over the orbits of the symmetry record.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipparroot.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipprobe.h"
#include "zelvo/mipstruct/mipprobe_view.h"
#include "zelvo/mipstruct/mipstats.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/price.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

void mipprobe_node_decide(int32_t p, double f, const int64_t *c, uint64_t n, int have_stats, int32_t *level,
                          uint64_t *budget) {
  *level = -1;
  *budget = 0;
  if (p == -1 || p == 1) return;
  if (p == 3) {
    *level = 3;
    return;
  }
  if (have_stats != 0 && f > 0) {
    const double v = double(c[1]) / double(c[0] + 1) + 100.0;
    const double w =
        std::min(5.0, (20.0 * double(c[2]) + 10.0 * double(c[3]) + 5.0 * double(c[4]) + 100.0 * double(c[5]) + v) /
                          (v + double(c[1])));
    const double prod = std::floor(f * w * 0.05 * double(n));
    uint64_t D = prod >= 18446744073709551616.0 ? ~uint64_t(0) : uint64_t(prod);
    if (D < 1) D = 1;
    const uint64_t c6 = uint64_t(std::max<int64_t>(0, c[6]));
    if (p == 2 && c[1] >= 1000 && c[0] >= 100 && c6 > 10000000 && c6 / 5 > D &&
        ((c6 > n && w < 0.9) || (w < 0.1 && double(c[2] + c[3] + c[4] + c[5]) / double(c[1]) < 0.0001)))
      return;
    if (D > c6 && D - c6 >= 10000000 && (c[0] == 0 || D - c6 >= 2 * (c6 / uint64_t(c[0])))) {
      *level = 3;
      *budget = D - c6;
      return;
    }
  }
  if (p == 2) *level = 2;
}

void mipprobe_attach_redcosts(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *st, ProbeView *v,
                              std::vector<double> *rc, std::vector<int32_t> *rcstat) {
  if (node_lp == nullptr || node_lp->lpdata == nullptr || lp == nullptr || lp->lpdata == nullptr) return;
  const int32_t n = lp->lpdata->cols;
  if (node_lp->lpdata->cols < n) return;
  // Without a cutoff the test still records branching bounds. The LP must
  // be solved to optimality: reduced costs of an unfinished solution bound
  // nothing, and a side they call infeasible would be fixed wrongly.
  const double cutoff = st->incumbent != nullptr ? mipincum_get_cutoff_locked(env, st->incumbent) : 1e75;
  if (zlvparams_int_or(env, 2112, 1) == 0 || node_lp->solstat != 1 || ouris_has_simplex_solution(node_lp) == 0 ||
      ouris_has_basis(node_lp) == 0)
    return;
  rc->resize(size_t(node_lp->lpdata->cols));
  rcstat->resize(size_t(node_lp->lpdata->cols) + size_t(node_lp->lpdata->rows));
  double z = 0;
  if (solution_getdj(env, node_lp, rc->data(), 0, node_lp->lpdata->cols - 1) != 0 ||
      query_getbase(env, node_lp, rcstat->data(), nullptr) != 0 || solution_getobjval(env, node_lp, &z) != 0)
    return;
  const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  for (double &r : *rc) r *= sense;
  v->rc = rc->data();
  v->rcstat = rcstat->data();
  v->rc_z = sense * z;
  v->rc_cutoff = cutoff;
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(n));
}

static int node_run_unguarded(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *st, MipWorkerContext *w,
                              int32_t level, uint64_t budget, int32_t *count) {
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (node_lp == nullptr || node_lp->lpdata == nullptr || node_lp->lpdata->cols != n || d->act_colscale != nullptr ||
      d->act_rowscale != nullptr || st->glb == nullptr)
    return 0;
  // The ticks spent count from here: the set-up is part of the call's cost,
  // for the budget as for the statistics.
  DetClock *clock = detmt_env_clock(env);
  const uint64_t tick0 = clock->count;
  // Node bounds of the columns (the node LP's, integer columns rounded,
  // within the box cached for the worker's current node, else within the
  // global bounds); the slack slots keep their global bounds.
  std::vector<double> lb(size_t(n) + size_t(m)), ub(size_t(n) + size_t(m));
  int s = n > 0 ? mipminip_get_node_bounds(env, st, node_lp, w, d->ctype, mipminip_current_node_id(w), lb.data(),
                                           ub.data(), nullptr, 0, n - 1, nullptr)
                : 0;
  if (s != 0) return s;
  for (int32_t i = 0; i < m; ++i) {
    lb[size_t(n + i)] = st->glb[n + i];
    ub[size_t(n + i)] = st->gub[n + i];
  }
  ProbeViewData data;
  s = mipprobe_view_build(env, lp, st, &data, lb.data(), ub.data(), 0, w);
  if (s != 0) return s == 1004 ? 0 : s;
  ProbeView &v = data.view;
  // The node LP's reduced costs test each probe side against the cutoff;
  // without one the quick form's test can prove nothing.
  std::vector<double> rc;
  std::vector<int32_t> rcstat;
  if (st->incumbent != nullptr && mipincum_get_cutoff_locked(env, st->incumbent) < 1e75)
    mipprobe_attach_redcosts(env, lp, node_lp, st, &v, &rc, &rcstat);
  // Candidates: the binaries of the worker's candidate list of the node LP
  // point, in its order (an entry is a basis position when the LP solution
  // has a basis head, else a column), then (level 3) every other unfixed
  // binary in column order.
  const double *x = w != nullptr ? w->x : nullptr;
  std::vector<int32_t> cand;
  std::vector<char> marked(size_t(n), 0);
  if (w != nullptr && x != nullptr) {
    s = mipbbvar_collect(env, node_lp, w, d->ctype, 1);
    if (s != 0) return s;
    const MipBranchCands *bc = w->cands;
    const int32_t *head = node_lp->solution != nullptr ? solution_head(node_lp->solution) : nullptr;
    for (int32_t k = 0; bc != nullptr && k < bc->nint; ++k) {
      int32_t j = bc->entry[k];
      if (bc->by_position) j = head != nullptr && j >= 0 && j < node_lp->lpdata->rows ? head[j] : -1;
      if (j < 0 || j >= n || v.ctype[j] != 'B' || marked[size_t(j)] != 0) continue;
      cand.push_back(j);
      marked[size_t(j)] = 1;
    }
  }
  if (level >= 3)
    for (int32_t j = 0; j < n; ++j)
      if (marked[size_t(j)] == 0 && v.ctype[j] == 'B' && ub[size_t(j)] - lb[size_t(j)] > 0.5) cand.push_back(j);
  // The search's learned conflicts take part in the propagation.
  if (w != nullptr && st->conflicts != nullptr) {
    auto *pool = static_cast<ConflictPool *>(st->conflicts);
    s = mipprobe_view_attach_conflicts(env, &data, pool, mipconflict_worker_state(env, w, pool));
    if (s != 0) return s;
  }
  ProbeLists lists{};
  ProbeQueues q{};
  s = mipprobe_lists_init(env, &lists, &v);
  if (s == 0) s = mipprobe_queues_init(env, &q, m, n, v.nsos);
  const size_t slots = size_t(n) + size_t(m);
  std::vector<int32_t> dc(2 * slots + 2);
  std::vector<char> ds(2 * slots + 2);
  std::vector<double> dv(2 * slots + 2);
  ProbeDeductions ded{0, dc.data(), ds.data(), dv.data()};
  std::vector<int32_t> idx;
  std::vector<char> kind;
  std::vector<double> val;
  int64_t applied = 0, probes = 0, binfix = 0, others = 0, cutoffs = 0;
  // The row activities' work, and from here on each probe's.
  detclock_charge(clock, v.work);
  v.work = 0;
  for (size_t k = 0; k < cand.size() && s == 0; ++k) {
    const int32_t c = cand[k];
    if (v.lb[c] > 0.5 || v.ub[c] < 0.5) continue;
    if (budget != 0 && clock->count - tick0 > budget) break;
    if ((s = callback_check_termination_mip(env)) != 0) break;
    int32_t side = -1;
    ++probes;
    s = mipprobe_probe_column(env, &v, &lists, &q, nullptr, c, -1, &side, nullptr, nullptr, lists.rowscratch, &ded,
                              nullptr, nullptr, 0, 0);
    if (s != 0) break;
    idx.clear();
    kind.clear();
    val.clear();
    int32_t inf = 0;
    for (int32_t a = 0; a < ded.count; ++a) {
      const int32_t j = ded.column[a];
      if (j >= n || v.ctype[j] == 'C') continue;
      const char sg = ded.sense[a];
      const double b = ded.value[a];
      // Every deduction goes to the node LP, also one that an earlier
      // one's propagation already gave the view: the node LP has only the
      // deductions, not their consequences.
      idx.push_back(j);
      kind.push_back(sg);
      val.push_back(b);
      // A change that moves the bound past the node LP's value cuts its
      // solution off.
      if (x != nullptr && (sg == 'L' ? b > x[j] + 1e-6 : b < x[j] - 1e-6)) ++cutoffs;
      else if (v.ctype[j] == 'B') ++binfix;
      else ++others;
      if (inf != 0) continue;  // the view holds no point; the rest still hold at the node
      v.cur_lo = &lists.perm_lo;
      v.cur_up = &lists.perm_up;
      mipprobe_clear_change_sets(&v);
      mipprobe_apply_one(&v, j, sg, &q, b, 0, &inf);
      mipprobe_clear_change_sets(&v);
    }
    detclock_charge(clock, v.work);
    v.work = 0;
    if (!idx.empty()) {
      // The node's bound-change list records the deductions; the node LP
      // takes them with the bounds its indicator constraints imply.
      for (size_t e = 0; s == 0 && w != nullptr && e < idx.size(); ++e)
        if (mipbdchg_set(env, &w->bc90, idx[e], kind[e], d->ctype[idx[e]], val[e]) != 0) s = 1001;
      if (s != 0) break;
      price_rowcopy_invalidate(env, node_lp);
      miputil_chgbds_lp(env, node_lp, int32_t(idx.size()), idx.data(), kind.data(), val.data(), nullptr);
      applied += int64_t(idx.size());
    }
    if (inf != 0) break;  // the node holds no point: the next LP solve says so
  }
  if (s == 0) mipprobe_view_conflicts_seen(&data);
  mipprobe_lists_free(env, &lists);
  mipprobe_queues_free(env, &q);
  *count = int32_t(std::min<int64_t>(applied, 2147483647));
  // The search's statistics of node probing (a failed probe leaves them).
  if (s == 0 && st->nodestats[0] != nullptr)
    s = mipstats_add_locked(env, st->nodestats[0], 1, probes, binfix, 0, others, cutoffs,
                            int64_t(clock->count - tick0));
  return s;
}

int mipprobe_node_run(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *st, MipWorkerContext *w, int32_t level,
                      uint64_t budget, int32_t *count) {
  *count = 0;
  if (lp == nullptr || lp->lpdata == nullptr || st == nullptr || lp->lpdata->cols == 0) return 0;
  try {
    return node_run_unguarded(env, lp, node_lp, st, w, level, budget, count);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipprobe_node_probe(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *st, MipWorkerContext *w,
                        int32_t *count) {
  *count = 0;
  if (lp == nullptr || lp->lpdata == nullptr || lp->lpdata->cols == 0 || st == nullptr) return 0;
  const int32_t p = zlvparams_int_or(env, ZLV_PARAM_PRESLVND, 0);
  const double f = zlvparams_dbl_or(env, 2147, 1.0);
  // The decision reads the search state's node-probing statistics (on a
  // team worker, its clone's: the worker's own history keeps runs
  // repeatable) and the ticks of the search's LP solves as its work total.
  int64_t c[7] = {0, 0, 0, 0, 0, 0, 0};
  int have = 0;
  if (st->nodestats[0] != nullptr && (p == 0 || p == 2) && f > 0) {
    const int r = mipstats_read_locked(env, st->nodestats[0], &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6]);
    if (r != 0) return r;
    have = 1;
  }
  const uint64_t total = st->stats.lp_ticks > 0 ? uint64_t(st->stats.lp_ticks) : 0;
  int32_t level = -1;
  uint64_t budget = 0;
  mipprobe_node_decide(p, f, c, total, have, &level, &budget);
  if (level < 0) return 0;
  return mipprobe_node_run(env, lp, node_lp, st, w, level, budget, count);
}

namespace {

int orbit_probe_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st, MipWorkerContext *w, const double *x,
                          int32_t mode, TimerRecord *timer, ZLVLP *node_lp, int32_t *count) {
  const SymmetryRecord *rec = mipsymm_record_of(lp);
  LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (!mipsymm_has_generators(rec) || rec->ncols != n || n == 0 || st->glb == nullptr || st->gub == nullptr)
    return 0;
  if (mode == 1 && x == nullptr) return 0;
  TimerRecord own;
  zeit_timer_zero(&own);
  if (timer == nullptr) timer = &own;
  const bool started = zeit_timer_is_running(timer) == 0;
  if (started) zeit_timer_start(env, timer);
  struct StopTimer {
    ZLVENV *env;
    TimerRecord *t;
    bool on;
    ~StopTimer() {
      if (on) zeit_timer_stop(env, t);
    }
  } stop{env, timer, started};
  if (zeit_elapsed(env, timer) >= zlvparams_dbl_or(env, ZLV_PARAM_PROBETIME, 1e75) ||
      zeit_ticks_elapsed(env, timer) >= zlvparams_dbl_or(env, ZLV_PARAM_PROBEDETTIME, 1e75))
    return 0;
  ProbeViewData data;
  int s = mipprobe_view_build(env, lp, st, &data, nullptr, nullptr, 1, w);
  if (s != 0) return s == 1004 ? 0 : s;
  ProbeView &v = data.view;
  // The search's learned conflicts take part in the propagation.
  if (w != nullptr && st->conflicts != nullptr) {
    auto *pool = static_cast<ConflictPool *>(st->conflicts);
    s = mipprobe_view_attach_conflicts(env, &data, pool, mipconflict_worker_state(env, w, pool));
    if (s != 0) return s;
  }
  DetClock *clock = detmt_env_clock(env);
  // Order: by increasing absolute cost in mode 0 unless all costs are one
  // nonzero value; index order otherwise.
  std::vector<int32_t> order(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) order[size_t(j)] = j;
  if (mode == 0 && d->obj != nullptr) {
    bool any = false, same = true;
    for (int32_t j = 0; j < n; ++j) {
      any = any || d->obj[j] != 0.0;
      same = same && d->obj[j] != 0.0 && std::fabs(d->obj[j] - d->obj[0]) <= 1e-10;
    }
    if (any && !same)
      std::stable_sort(order.begin(), order.end(),
                       [&](int32_t a, int32_t b) { return std::fabs(d->obj[a]) < std::fabs(d->obj[b]); });
    detclock_charge(clock, 2 * uint64_t(n));
  }
  // Processed marks: the worker's (kept between repeated-mode calls) or
  // the call's own.
  std::vector<int32_t> local;
  int32_t *marks = nullptr;
  if (w != nullptr) {
    if (w->orbit_probed == nullptr || w->orbit_probed_len != n) {
      zlvsys_free(env->allocator, &w->orbit_probed);
      w->orbit_probed = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(n), sizeof(int32_t)));
      if (w->orbit_probed == nullptr) {
        w->orbit_probed_len = 0;
        return 1001;
      }
      w->orbit_probed_len = n;
    }
    marks = w->orbit_probed;
  } else {
    local.assign(size_t(n), 0);
    marks = local.data();
  }
  if (mode == 0) std::fill(marks, marks + n, 0);
  ProbeLists lists{};
  ProbeQueues q{};
  s = mipprobe_lists_init(env, &lists, &v);
  if (s == 0) s = mipprobe_queues_init(env, &q, m, n, v.nsos);
  if (s != 0) {
    mipprobe_lists_free(env, &lists);
    mipprobe_queues_free(env, &q);
    return s;
  }
  const double total = st->stats.lp_ticks > 0 ? double(st->stats.lp_ticks) : 0.0;
  const double fb = 100000000.0 + 0.1 * total;
  const uint64_t budget = fb >= 18446744073709551616.0 ? ~uint64_t(0) : uint64_t(fb);
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  const uint64_t tick0 = clock->count;
  std::vector<int32_t> orbit(static_cast<size_t>(n));
  std::vector<char> senses;
  std::vector<double> values;
  int64_t fixed = 0, tightened = 0, raises = 0;
  for (int32_t k = 0; k < n && s == 0; ++k) {
    const int32_t j = order[size_t(k)];
    if (v.ctype[j] == 'C' || marks[j] != 0 || !(v.ub[j] - v.lb[j] > 0.5)) continue;
    if (mode == 1 && !(x[j] - std::floor(x[j] + eps) > eps)) continue;
    if ((s = callback_check_termination_mip(env)) != 0) break;
    detclock_charge(clock, v.work);
    v.work = 0;
    if (clock->count - tick0 >= budget) break;
    if (v.lb[j] <= -1e20) {
      marks[j] = 1;
      continue;
    }
    int32_t size = 1;
    // Blocks that agree on the lower bounds only are no symmetry of the
    // current box: the exchange must keep the upper bounds too.
    s = mipsymm_column_orbit(env, rec, v.lb, j, &size, orbit.data(), v.ub);
    if (s != 0) break;
    int32_t kept = 0;
    for (int32_t a = 0; a < size; ++a) {
      const int32_t y = orbit[size_t(a)];
      if (y >= 0 && y < n && v.ub[y] - v.lb[y] > 0.5) orbit[size_t(kept++)] = y;
    }
    if (kept < 2) {
      marks[j] = 1;
      continue;
    }
    // Can every member stay at j's lower bound?
    senses.assign(size_t(kept), 'U');
    values.assign(size_t(kept), v.lb[j]);
    v.cur_lo = &lists.lo[0];
    v.cur_up = &lists.up[0];
    mipprobe_set_clear(v.cur_lo);
    mipprobe_set_clear(v.cur_up);
    int32_t inf = 0;
    mipprobe_apply_changes(&v, &q, kept, orbit.data(), senses.data(), values.data(), 0, &inf, nullptr, nullptr);
    mipprobe_undo(&v);
    if (inf == 0) {
      for (int32_t a = 0; a < kept; ++a) marks[orbit[size_t(a)]] = 1;
      continue;
    }
    // No: some member is above it, and j may be taken as that member.
    v.cur_lo = &lists.perm_lo;
    v.cur_up = &lists.perm_up;
    mipprobe_set_clear(v.cur_lo);
    mipprobe_set_clear(v.cur_up);
    const char l = 'L';
    const double raised = v.lb[j] + 1.0;
    mipprobe_apply_changes(&v, &q, 1, &j, &l, &raised, 0, &inf, &fixed, &tightened);
    mipprobe_set_clear(v.cur_lo);
    mipprobe_set_clear(v.cur_up);
    if (inf != 0) s = mipincum_has_solution(st->incumbent) != 0 ? 101 : 103;
    ++raises;
  }
  detclock_charge(clock, v.work);
  v.work = 0;
  mipprobe_view_conflicts_seen(&data);
  mipprobe_lists_free(env, &lists);
  mipprobe_queues_free(env, &q);
  if (s == 101 || s == 103) {
    // The problem is closed.
    if (w != nullptr) w->node_obj = 1e75;
    st->reference_value = 1e75;
    if (st->tracker != nullptr) st->tracker->own = 1e75;
  }
  const int64_t changed = std::max(fixed + tightened, raises);
  if (count != nullptr) *count = int32_t(std::min<int64_t>(changed, 2147483647));
  if (s == 0 && changed > 0 && node_lp != nullptr && node_lp->lpdata != nullptr && node_lp->lpdata->cols <= n) {
    const int32_t nn = node_lp->lpdata->cols, nm = node_lp->lpdata->rows;
    std::vector<double> lo(st->glb, st->glb + nn), hi(size_t(nn) + size_t(nm), 1.0);
    for (int32_t c = 0; c < nn; ++c) hi[size_t(c)] = st->gub[c];
    s = mipbb_installbounds(env, node_lp, nm, lo.data(), hi.data(), nullptr);
  }
  return s;
}

}  // namespace

int mipprobe_orbit_probe(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
                         const double *lp_values, int32_t mode, TimerRecord *timer, int32_t *count, ZLVLP *node_lp) {
  if (count != nullptr) *count = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 0;
  try {
    return orbit_probe_unguarded(env, lp, state, worker, lp_values, mode, timer, node_lp, count);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int mipprobe_orbit_root(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipWorkerContext *worker,
                        const double *lp_values, ZLVLP *node_lp, int32_t *count) {
  if (count != nullptr) *count = 0;
  if (state == nullptr || (mipparroot_reduction_mask(env, lp) & 2048) != 0) return 0;
  const int32_t s = state->orbital;
  if (s < 0 || (s == 0 && state->probe_level < 0)) return 0;
  return mipprobe_orbit_probe(env, lp, state, worker, lp_values, s == 1 ? 1 : 0, nullptr, count, node_lp);
}
