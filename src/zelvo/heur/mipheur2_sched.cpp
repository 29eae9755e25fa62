// The node heuristic schedule.
#include "zelvo/heur/mipheur2_sched.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The dives the schedule draws from: indices 1..4 (codes 4, 5, 6, 7);
// code 3 runs on every call.
constexpr int kMethodMap[5] = {3, 4, 5, 6, 7};
// Tried in this order at the root, and only while no incumbent exists, so the first find ends the
// walk through the list.
constexpr int kLooseMap[4] = {14, 15, 16, 17};

// The pair the local search of code 34 reads: its options and the flag it
// clears when it cannot run on the problem.
struct LocalSearchArg {
  // Borrowed: it points at the caller's local options, which must outlive the run.
  LocalSearchOptions *options;
  int32_t applicable;
};

}  // namespace

// Fills the defaults first, so whatever is not overwritten below keeps its default. A null node is
// treated like the node with seq 0 and gets the full parameter values; other nodes get half.
void mipheur2_ls_options(ZLVENV *env, const MipNode *node, LocalSearchOptions *opt) {
  mipheur5_ls_defaults(env, opt);
  const double frac = zlvparams_dbl_or(env, 2184, 0.0);
  const int64_t effort = zlvparams_long_or(env, 2183, 0);
  if (node == nullptr || node->seq == 0) {
    opt->target_fraction = frac;
    opt->effort = effort;
  } else {
    opt->target_fraction = 0.5 * frac;
    // Integer halving: 7 becomes 3 and 1 becomes 0. An effort of zero or less is not halved but
    // replaced by -2.
    opt->effort = effort > 0 ? effort / 2 : -2;
  }
}

// Runs the codes in a fixed order, each behind its own gate, and stops at the first nonzero
// status. A find does not stop the schedule by itself; it only closes the later gates that ask for
// no incumbent. Solutions found before an error are still reported, so *found may be 1 with a
// nonzero return. *objective is the value of the latest find, not necessarily the best one. Both
// output pointers may be null.
int mipheur2_node_schedule(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                           MipRunContext *run, MipNode *node, int *found, double *objective, int root,
                           int64_t skip_root_extra, int dive_ok, int32_t slot, int32_t node_offset,
                           int64_t iter_offset) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || nodelp == nullptr || w == nullptr) return 1004;
  // Raised only after the argument check, so the 1004 return needs no matching decrement. Later
  // exits pass through the decrement at the end.
  ++w->heur_depth;
  callback_call_info_hook(env, 6);
  int got_any = 0;
  double last_obj = 1e75;
  uint64_t work = 0;
  TimerRecord timer;
  zeit_timer_zero(&timer);
  bool progress = false;
  // The rounded start and the incumbent copy of the local-search starts.
  double *point = nullptr;
  const int32_t ncols = mip->lpdata->cols;
  HeurRandomState &rs = w->random;
  // Evaluated afresh at each gate, because any code run in between may have found a solution. It
  // goes by the cutoff: a finite cutoff counts as an incumbent even when no solution vector is
  // stored, which is why the code that needs the vector asks mipincum_has_solution instead.
  auto no_incumbent = [&]() {
    return state->incumbent == nullptr || mipincum_get_effective_cutoff(state->incumbent) >= 1e75;
  };
  // One dispatcher run of a code the library has; the common handling of
  // a found solution. *ran tells whether it ran at all.
  auto run_code = [&](int code, const double *pt, void *options, int *got, bool *ran) -> int {
    *got = 0;
    if (ran != nullptr) *ran = false;
    // A code without a function is skipped with status 0 and *got at 0, so callers go on as after
    // an unsuccessful run; only *ran tells the two apart.
    if (heurmgr_code_fn(code) == nullptr) return 0;
    if (ran != nullptr) *ran = true;
    double o = 1e75;
    const int s = heurmgr_dispatch(env, state->heur, code, state, mip, nullptr, nodelp, mipdata, run, node, pt, slot,
                                   node_offset, iter_offset, got, &o, options);
    // The find is recorded before the status is returned, so a run that both finds a solution and
    // fails still counts.
    if (*got) {
      got_any = 1;
      last_obj = o;
      rs.fail_streak = 0;
      if (progress) zeit_ticks_mark(env, &timer);
    }
    return s;
  };
  int st = 0;
  int got = 0;
  const double effort = zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0);
  const bool emph_run = effort != 0.0;
  // The body is a lambda so that each early return still reaches the cleanup below: freeing the
  // point, the closing hook, the depth and the work charge.
  [&]() {
    if (!emph_run) return;
    if (root) {
      w->hidden2070 = 0;
      if (state->info.pass_index == 0 && w->display >= 1) {
        zeit_timer_start(env, &timer);
        progress = true;
      }
    }
    bool permit = dive_ok != 0;
    // Back-off after fruitless dives; it can only withdraw the permission. The tests add up: with
    // a streak of 25, k = 20 passes the first and fails the second, while k = 40 passes both. With
    // a streak above 40, k must be a multiple of 20, 40, 80 and 100, that is of 400.
    if (w->heur_freq == 0) {
      const int64_t k = w->node_stride > 0 ? w->next_node / w->node_stride : w->next_node;
      const int64_t s = rs.fail_streak;
      if (s > 10 && k % 20 != 0) permit = false;
      if (s > 20 && k % 40 != 0) permit = false;
      if (s > 30 && k % 80 != 0) permit = false;
      if (s > 40 && k % 100 != 0) permit = false;
    }
    const int32_t mask = w->heur_mask;
    // At the root hidden2070 was zeroed just above, so code 2 is due. At later nodes the value is
    // the one this worker's last root call stored at its end.
    if (w->hidden2070 == 0 && (st = run_code(2, nullptr, nullptr, &got, nullptr)) != 0) return;
    if ((st = run_code(3, nullptr, nullptr, &got, nullptr)) != 0) return;
    if ((mask & 0x200) != 0) {
      double bound = state->info.global_lower_bound;
      if (state->tracker != nullptr) bound = std::max(bound, mipzbest_get_bound(state->tracker));
      const double c = state->incumbent != nullptr ? mipincum_get_effective_cutoff(state->incumbent) : 1e75;
      // The order matters: the relative gap is taken only when no_incumbent() is false, so c is
      // then a finite cutoff.
      if ((root || no_incumbent() || miputil_reldiff(1, c, bound) > 0.5) &&
          (st = run_code(44, nullptr, nullptr, &got, nullptr)) != 0)
        return;
    }
    if ((mask & 0x400) != 0 && (root || no_incumbent()) && (st = run_code(45, nullptr, nullptr, &got, nullptr)) != 0)
      return;
    const int32_t nb = std::max(state->nbin, 0), ni = std::max(state->nint, 0);
    // Without continuous columns the back-off does not hold this code back; with some, it needs a
    // nonzero heur_freq or the permission.
    if (zlvparams_int_or(env, 2123, 0) == 0 && (nb + ni == ncols || w->heur_freq != 0 || permit) &&
        (st = run_code(8, w->x, nullptr, &got, nullptr)) != 0)
      return;
    // The proof-cut dive only while infeasible node LPs are analysed.
    if (root && zlvparams_int_or(env, ZLV_PARAM_MIPEMPHASIS, 0) == 3 && state->cuts.cover_mir != -1 &&
        (st = run_code(9, w->x, nullptr, &got, nullptr)) != 0)
      return;
    if (root && skip_root_extra == 0 && w->hidden2070 == 0 && !ouris_is_qcp(mip) &&
        zlvparams_int_or(env, ZLV_PARAM_FPHEUR, 0) > 0 && (st = run_code(10, nullptr, nullptr, &got, nullptr)) != 0)
      return;
    if (root && skip_root_extra == 0 && (mask & 0x2) != 0) {
      // The root stage list, handled like one dispatcher run.
      double o = 1e75;
      got = 0;
      st = beforelpheur_stages(env, state, mip, nodelp, mipdata, run, node, slot, node_offset, iter_offset, &got, &o);
      if (got) {
        got_any = 1;
        last_obj = o;
        rs.fail_streak = 0;
        if (progress) zeit_ticks_mark(env, &timer);
      }
      if (st != 0) return;
    }
    // Local-search starts (code 34).
    if (heurmgr_code_fn(34) != nullptr && w->ls_starts_off == 0 && (mask & (0x4 | 0x8 | 0x10)) != 0 &&
        (nb >= ncols || (nb + ni >= ncols && (mask & 0x8) != 0) || (mask & 0x10) != 0)) {
      // Starts 0 and 1 pass only a mode. The others pass a point with mode 8: lower bounds, upper
      // bounds, the rounded node LP point and the incumbent, in that order.
      for (int j = 0; j < 6; ++j) {
        LocalSearchOptions opt;
        mipheur2_ls_options(env, node, &opt);
        opt.start_mode = j == 0 ? 1 : j == 1 ? 2 : 8;
        const LpData *nd = nodelp->lpdata;
        if (j >= 2) {
          if (point == nullptr) {
            point = static_cast<double *>(
                zlvsys_calloc(env->allocator, size_t(ncols > 0 ? ncols : 1), sizeof(double)));
            if (point == nullptr) {
              st = 1001;
              return;
            }
          }
          // The node LP may hold scaled bounds, so they are divided by the column scale: a stored
          // bound of 6 with scale 2 gives 3. The worker's x is used without this division.
          const double *cs = nd->scale_mode >= 0 ? nd->colscale : nullptr;
          for (int32_t c = 0; c < ncols && c < nd->cols; ++c) {
            const double s = cs != nullptr ? cs[c] : 1.0;
            if (j == 2) point[c] = nd->lb[c] / s;
            else if (j == 3) point[c] = nd->ub[c] / s;
            else if (j == 4) point[c] = mip->lpdata->ctype[c] != 'C' ? std::round(w->x[c]) : w->x[c];
          }
          // Only the rounded start counts as the schedule's own scanning.
          if (j == 4) work += 2 * uint64_t(ncols);
          // Having no stored solution, or failing to read it, only skips this start and is not an
          // error of the schedule.
          if (j == 5 && (state->incumbent == nullptr || mipincum_has_solution(state->incumbent) == 0 ||
                         mipincum_read_x(env, state->incumbent, point) != 0))
            continue;
          opt.start_data = point;
        }
        // Checked for each start, so a solution found by an earlier start already changes the
        // target of the next one.
        if (state->incumbent != nullptr && mipincum_has_solution(state->incumbent) != 0) opt.target_fraction = 0.01;
        opt.range1 = std::min(opt.range1, -10);
        opt.range2 = std::min(opt.range2, 10);
        LocalSearchArg arg{&opt, 1};
        bool ran = false;
        const int s = run_code(34, nullptr, &arg, &got, &ran);
        // Looked at before the status: when the search cannot run on the problem, the status is
        // dropped and the remaining starts are given up. The flag stays on the worker, so its
        // later calls skip this block too.
        if (arg.applicable == 0) {
          w->ls_starts_off = 1;
          break;
        }
        if ((st = s) != 0) return;
      }
    }
    // This leaves the whole schedule, not just the dives: the root codes and local-search passes
    // further down are skipped as well.
    if (!permit && (mask & 0x20) == 0) return;
    // The four dives, drawn by their successes.
    int64_t *c = rs.dive_success;
    // Each dive gets 3 added to its successes, hence 12 in the sum, so the four probabilities add
    // up to 1 and none drops to zero. With no successes each has 3/12 = 0.25; with 8 successes for
    // one dive alone it has 11/20 = 0.55 and the others 0.15.
    const double S = double(c[1] + c[2] + c[3] + c[4] + 12);
    for (int j = 1; j <= 4; ++j) {
      // Drawn before the tests, so the random sequence advances equally for dives that run and
      // dives that are passed over.
      const double u = heurmgr_rand_draw(&rs);
      const double p = double(c[j] + 3) / S;
      if (progress && zeit_ticks_interval_passed(env, &timer, -1.0)) {
        message_printf(env, env_results_channel(env), "Heuristic still looking.\n");
        message_flush_channel(env_results_channel(env));
        message_flush_channel(env_log_channel(env));
      }
      // The root ignores the draw, but the limit on node_ninf for the last dive holds there too.
      if (!(root || p > u) || (j == 4 && w->node_ninf > 200)) continue;
      bool ran = false;
      const int s = run_code(kMethodMap[j], nullptr, nullptr, &got, &ran);
      if (ran) {
        if (got) ++c[j];
        else ++rs.fail_streak;
      }
      if ((st = s) != 0) return;
    }
    if (root) {
      for (int code : {12, 13}) {
        if (!no_incumbent()) break;
        if ((st = run_code(code, nullptr, nullptr, &got, nullptr)) != 0) return;
      }
      for (int code : kLooseMap) {
        if (!no_incumbent()) break;
        if ((st = run_code(code, nullptr, nullptr, &got, nullptr)) != 0) return;
      }
      if (no_incumbent() && zlvparams_int_or(env, 2142, 1) != 0 && heurmgr_code_fn(43) != nullptr) {
        bool all_binary = true;
        // Stops at the first column that is not binary, and work counts the columns looked at: a
        // first miss at index 4 adds 5.
        for (int32_t k = 0; k < ncols && all_binary; ++k, ++work) all_binary = mip->lpdata->ctype[k] == 'B';
        if (all_binary) {
          int32_t opt43[1] = {0};
          if ((st = run_code(43, nullptr, opt43, &got, nullptr)) != 0) return;
        }
      }
      if (no_incumbent() && zlvparams_int_or(env, 2155, 1) != 0 &&
          (st = run_code(33, nullptr, nullptr, &got, nullptr)) != 0)
        return;
    }
    // Local-search passes.
    if (heurmgr_code_fn(34) != nullptr) {
      const int32_t F = zlvparams_int_or(env, 2182, 3);
      const double T = zlvparams_dbl_or(env, 2184, 0.0);
      const int32_t M = zlvparams_int_or(env, 2185, 0);
      bool first = false;
      if (no_incumbent()) {
        const int32_t bitv = root ? 2 : 4;
        const int32_t once = root ? 1 : 2;
        // With the default F of 3, bit 2 is set and bits 4 and 16 are not, so without an incumbent
        // the pass runs at the root and not below it. Bit 16 instead grants one pass for the root
        // and one for the other nodes, remembered in heur_flags.
        if ((F & bitv) != 0) {
          first = true;
        } else if ((F & 16) != 0 && (state->info.heur_flags & once) == 0) {
          state->info.heur_flags |= once;
          first = true;
        }
      } else if (T > 0 && M != 0) {
        first = (root && (F & 2) != 0) || (!root && (F & 4) != 0);
      }
      if (first) {
        LocalSearchOptions opt;
        mipheur2_ls_options(env, node, &opt);
        LocalSearchArg arg{&opt, 1};
        if ((st = run_code(34, nullptr, &arg, &got, nullptr)) != 0) return;
        if (no_incumbent() && (M == 0 || M == 1)) {
          // The parameter is changed for this second try only. The options are rebuilt after the
          // change, and the old value is put back before the status is checked, so an error return
          // does not leave the 4 behind.
          zlvparams_set_int(env, 2185, 4);
          mipheur2_ls_options(env, node, &opt);
          LocalSearchArg arg2{&opt, 1};
          st = run_code(34, nullptr, &arg2, &got, nullptr);
          zlvparams_set_int(env, 2185, M);
          if (st != 0) return;
        }
      }
    }
    if (w->hidden2070 == 0 && root) {
      const int32_t rule = zlvparams_int_or(env, 2118, 0);
      // Rule 2 runs the code even with an incumbent, rule 1 only without one, and rule 0 also
      // requires a problem that is not a QCP and a feasibility pump setting that is not negative.
      const bool allow = rule == 2 || (rule == 1 && no_incumbent()) ||
                         (rule == 0 && !ouris_is_qcp(mip) && zlvparams_int_or(env, ZLV_PARAM_FPHEUR, 0) >= 0 &&
                          no_incumbent());
      if (allow && (st = run_code(18, nullptr, nullptr, &got, nullptr)) != 0) return;
    }
    if (mask != 0 && no_incumbent() && w->code42_done == 0) {
      int32_t opt42[3] = {1, 1, 0};
      if ((st = run_code(42, nullptr, opt42, &got, nullptr)) != 0) return;
    }
    if (mask != 0 && no_incumbent() && w->code43_off == 0 && heurmgr_code_fn(43) != nullptr) {
      // Integer arithmetic: with 104 prop_cols the limit is 312 / 5 = 62, so 62 binaries still run
      // the code and 61 switch it off for this worker for good.
      if (state->nbin < 3 * state->prop_cols / 5) {
        w->code43_off = 1;
      } else {
        int32_t opt43[1] = {15};
        if ((st = run_code(43, nullptr, opt43, &got, nullptr)) != 0) return;
      }
    }
    if (zlvparams_int_or(env, 2235, -1) >= 0 && no_incumbent() &&
        (st = run_code(48, nullptr, nullptr, &got, nullptr)) != 0)
      return;
  }();
  // A dive that misses after an earlier find has raised the streak again; any find in the call
  // brings it back to zero.
  if (got_any) rs.fail_streak = 0;
  // Done after the codes have run, so the root itself works with the zero set at its start and the
  // parameter takes effect from the next nodes on.
  if (root) w->hidden2070 = zlvparams_int_or(env, 2070, 0);
  zlvsys_free(env->allocator, &point);
  callback_call_info_hook(env, 7);
  --w->heur_depth;
  detmt_charge(env, work);
  if (found != nullptr) *found = got_any;
  if (objective != nullptr) *objective = got_any ? last_obj : 1e75;
  return st;
}
