// Repair of stored MIP starts and the two node-time schedules. Every code
// they pick runs through the heuristic dispatcher; a code without a
// dispatcher entry is passed over, as the dispatcher would run nothing for
// it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur6.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/simparam.h"

namespace {

constexpr int64_t kForever = 9223372036800000000LL;

// The process-wide once-flag of the limited-polishing line.
std::mutex nondet_heur_msg;
std::atomic<int> nondet_heur_msg_printed{0};

MipWorkerContext *worker_of(const HeurScheduleArgs *a) { return a->mipdata != nullptr ? a->mipdata->worker : nullptr; }

// The worker's node index: its node sequence over its stride.
int64_t node_index(const MipWorkerContext *w) { return w->node_stride > 0 ? w->next_node / w->node_stride : w->next_node; }

bool multiple(int64_t k, int64_t f) { return f > 0 && k % f == 0; }

bool heuristics_on(const MipWorkerContext *w) { return w->heur_freq != -1; }

// Both the incumbent record and its history say there is a solution.
bool has_incumbent(const MipSearchState *s) {
  return s->incumbent != nullptr && mipincum_has_solution(s->incumbent) != 0 &&
         mipincum_has_solution_or_status(s->incumbent) != 0;
}

// The length of the current time limit, 1e75 without one.
double time_limit(ZLVENV *env) {
  const double tl = callback_limits_time_budget(env);
  return tl < 1e75 ? tl : 1e75;
}

// The limited-polishing line, once per process, and the environment's
// mark that limited polishing started.
void polishing_starts(const HeurScheduleArgs *a) {
  if (simparam::int_or<ZLV_PARAM_MIPDISPLAY>(a->env, 1) != 0 &&
      nondet_heur_msg_printed.load(std::memory_order_acquire) == 0) {
    std::lock_guard<std::mutex> lock(nondet_heur_msg);
    if (nondet_heur_msg_printed.load(std::memory_order_relaxed) == 0) {
      nondet_heur_msg_printed.store(1, std::memory_order_release);
      mipnodelog_printf(a->env, a->state->nodelog, "Starting limited solution polishing.\n");
    }
  }
  a->env->merged_flags |= 2;
}

// One dispatcher run of code with the start index (or -1); found and the
// objective follow a solution.
int run_code(const HeurScheduleArgs *a, int code, int32_t start, int *found, double *objective, int *got = nullptr) {
  if (got != nullptr) *got = 0;
  if (heurmgr_code_fn(code) == nullptr) return 0;
  int32_t index[1] = {start};
  int g = 0;
  double o = 1e75;
  const int st = heurmgr_dispatch(a->env, a->state->heur, code, a->state, a->mip, a->aux, a->nodelp, a->mipdata,
                                  a->run, a->node, nullptr, a->slot, a->node_offset, a->iter_offset, &g, &o,
                                  start >= 0 ? index : nullptr);
  if (g) {
    *found = 1;
    *objective = o;
    if (got != nullptr) *got = 1;
  }
  return st;
}

// Codes 11 and 26 over every stored start; code 26 follows code 11 unless
// that failed with an error, and the first nonzero status ends the loop.
// *any is 1 when a run found a solution.
int repair_starts(const HeurScheduleArgs *a, int *found, double *objective, int *any) {
  MipWorkerContext *w = worker_of(a);
  *any = 0;
  ++w->heur_depth;
  int st = 0;
  int32_t tried = 0;
  for (int32_t i = 0; st == 0 && i < a->state->delayed_count; ++i) {
    ++tried;
    int got = 0;
    st = run_code(a, 11, i, found, objective, &got);
    *any |= got;
    if (!ouris_is_error_code(st)) {
      const int s26 = run_code(a, 26, i, found, objective, &got);
      *any |= got;
      if (st == 0) st = s26;
    }
  }
  detmt_charge(a->env, uint64_t(tried));
  --w->heur_depth;
  return st;
}

bool valid_args(const HeurScheduleArgs *a) {
  return a != nullptr && a->env != nullptr && a->state != nullptr && a->mip != nullptr && a->nodelp != nullptr &&
         worker_of(a) != nullptr;
}

// The RINS node-count rule: code 21 every 1000, else code 22 every 200
// worker nodes, with the automatic RINS setting and heuristics on.
int node_count_rule(const HeurScheduleArgs *a, int64_t k, int *found, double *objective) {
  const MipWorkerContext *w = worker_of(a);
  if (simparam::long_or<ZLV_PARAM_RINSHEUR>(a->env, 0) != 0 || !heuristics_on(w)) return 0;
  if (multiple(k, 1000)) return run_code(a, 21, -1, found, objective);
  if (multiple(k, 200)) return run_code(a, 22, -1, found, objective);
  return 0;
}

}  // namespace

int mipheur6_polish_message_printed() { return nondet_heur_msg_printed.load(std::memory_order_acquire); }

int mipheur6_repair(const HeurScheduleArgs *a, int *found, double *objective) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (!valid_args(a) || found == nullptr || objective == nullptr) return 1004;
  int any = 0;
  return repair_starts(a, found, objective, &any);
}

int mipheur6_repair_schedule(const HeurScheduleArgs *a, int root, int node_flag, int *found, double *objective) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (!valid_args(a) || found == nullptr || objective == nullptr) return 1004;
  ZLVENV *env = a->env;
  MipWorkerContext *w = worker_of(a);
  if (simparam::dbl_or<ZLV_PARAM_HEUREFFORT>(env, 1.0) == 0.0 || w->hidden2070 != 0) return 0;
  ++w->heur_depth;
  const int64_t k = node_index(w);
  const bool quadratic = ouris_has_qconstraints(a->mip) != 0;
  int st = 0;
  [&]() {
    // Neighbourhoods by frequency.
    if (node_flag) {
      const int64_t f27 = simparam::long_or<2074>(env, -1);
      if (!root && f27 > 0 && multiple(k, f27) && (st = run_code(a, 27, -1, found, objective)) != 0) return;
      const int64_t f24 = simparam::long_or<2078>(env, 0);
      if ((a->state->incumbent == nullptr || mipincum_has_solution(a->state->incumbent) == 0) && f24 > 0 &&
          multiple(k, f24) && (st = run_code(a, 24, -1, found, objective)) != 0)
        return;
      if (root && heuristics_on(w) && !quadratic && simparam::int_or<2077>(env, 1) != 0 &&
          (st = run_code(a, 32, -1, found, objective)) != 0)
        return;
    }
    // RINS and polishing around the incumbent.
    if (has_incumbent(a->state)) {
      const int64_t rins = simparam::long_or<ZLV_PARAM_RINSHEUR>(env, 0);
      if (!node_flag) {
        if ((st = node_count_rule(a, k, found, objective)) != 0) return;
      } else if (w->rins_freq > 0 && multiple(k, w->rins_freq)) {
        if ((st = run_code(a, 19, -1, found, objective)) != 0) return;
      } else if (rins == 0 && heuristics_on(w) && w->next_node == 0 &&
                 mipincum_get_sol_valid(a->state->incumbent) != 0) {
        if ((st = run_code(a, 20, -1, found, objective)) != 0) return;
      } else if (time_limit(env) >= 1e75) {
        if ((st = node_count_rule(a, k, found, objective)) != 0) return;
      } else if (rins == 0 && heuristics_on(w)) {
        if (simparam::int_or<ZLV_PARAM_MIPEMPHASIS>(env, 0) == 2) {
          if ((st = node_count_rule(a, k, found, objective)) != 0) return;
        } else if (multiple(k, 100) && zeit_elapsed(env, &w->timer) > 0.9 * time_limit(env)) {
          // Limited polishing; its line and mark only when code 20 exists
          // to polish.
          if (heurmgr_code_fn(20) != nullptr) {
            polishing_starts(a);
            if ((st = run_code(a, 20, -1, found, objective)) != 0) return;
          }
        } else if ((st = node_count_rule(a, k, found, objective)) != 0) {
          return;
        }
      }
    }
    // The feasibility sub-MIP at the root while there is no solution.
    if (root && !quadratic && (a->state->incumbent == nullptr || mipincum_has_solution(a->state->incumbent) == 0)) {
      const int32_t m35 = simparam::int_or<2076>(env, 0);
      if ((m35 == 0 || m35 == 1) && (st = run_code(a, 35, -1, found, objective)) != 0) return;
    }
    if (!node_flag) return;
    // Repair of the stored MIP starts.
    if (a->state->delayed_count > 0 && a->state->delayed_starts != nullptr) {
      const int64_t t = w->repair_tries;
      bool now = false;
      if (root && a->state->info.pass_index == 0 && heuristics_on(w) && t == 0) now = true;
      if (t > 0) {
        const int64_t h = k + a->state->info.prev_nodes;
        now = now || (h % 100 == 0 && h < 100 * t);
      }
      if (now) {
        int any = 0;
        st = repair_starts(a, found, objective, &any);
        if (simparam::int_or<ZLV_PARAM_MIPDISPLAY>(env, 1) != 0)
          mipnodelog_printf(env, a->state->nodelog,
                            any ? "Repair heuristic succeeded.\n" : "Repair heuristic found nothing.\n");
        if (st != 0) return;
      }
    }
    // Local branching at the root.
    if (root && simparam::int_or<ZLV_PARAM_LBHEUR>(env, 0) == 1 && !quadratic &&
        (a->mip->lpdata->sos == nullptr || a->mip->lpdata->sos->count == 0) && has_incumbent(a->state)) {
      int got = 0;
      if ((st = run_code(a, 29, -1, found, objective, &got)) != 0) return;
      if (got && a->state->cutpool1 != nullptr) {
        st = mipcpool_mergeslot(env, a->state->cutpool1, 0, w->next_node > 0 ? 1 : 0, &w->cut_readpos, nullptr);
        if (st == 0) st = mipcpool_flushslot(env, a->nodelp, a->state->cutpool1, 0);
      }
    }
  }();
  --w->heur_depth;
  return st;
}

int mipheur6_polish_schedule(const HeurScheduleArgs *a, int force, int *found, double *objective) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (!valid_args(a) || found == nullptr || objective == nullptr) return 1004;
  ZLVENV *env = a->env;
  MipWorkerContext *w = worker_of(a);
  if (simparam::dbl_or<ZLV_PARAM_HEUREFFORT>(env, 1.0) == 0.0 || w->hidden2070 != 0) return 0;
  ++w->heur_depth;
  const int64_t k = node_index(w);
  const bool forced = force != 0 && (w->heur_mask & 128) != 0;
  const int64_t stride = w->node_stride > 0 ? w->node_stride : 1;
  int st = 0;
  [&]() {
    // Random fixing around the incumbent (code 23).
    const int64_t g = w->hidden2090;
    const double tl = time_limit(env);
    if ((g >= 1 && multiple(k, g)) || forced) {
      if ((st = run_code(a, 23, -1, found, objective)) != 0) return;
    } else if (tl < 1e75 && g == 0 && heuristics_on(w) && simparam::int_or<ZLV_PARAM_MIPEMPHASIS>(env, 0) != 2 &&
               multiple(k, 100) && zeit_elapsed(env, &w->timer) > 0.9 * tl && heurmgr_code_fn(23) != nullptr) {
      polishing_starts(a);
      if ((st = run_code(a, 23, -1, found, objective)) != 0) return;
    }
    // Distances since the incumbent was found; an incumbent of an earlier
    // pass counts as found infinitely long ago. Its node count is stamped
    // over the whole search, so one found before this pass lies below the
    // nodes of the earlier passes. It carries the worker's two node-numbering
    // counters at the find: the worker nodes since then are the difference
    // on the first (over the stride), the node events the difference on the
    // second.
    const MipIncumbentStore *inc = a->state->incumbent;
    const bool earlier = inc == nullptr || mipincum_has_solution(inc) == 0 ||
                         inc->record->solution.node_found < a->state->info.prev_nodes;
    const int64_t since_found =
        earlier ? kForever : std::max<int64_t>(0, w->node_numbers[0] - inc->record->solution.seq) / stride;
    const int64_t events = earlier ? kForever : w->node_numbers[1] - inc->record->solution.aux_count;
    // Solution crossover (code 30).
    const int64_t c = w->hidden2089;
    if (c > 0 && multiple(k, c) && heurmgr_code_fn(30) != nullptr) {
      const int64_t since30 = std::max<int64_t>(0, w->next_node - w->cross_seq) / stride;
      const int64_t D = earlier ? kForever : std::min(since30, since_found);
      if (c == 1 || (c <= D && events > 1) || forced) {
        w->cross_seq = w->next_node;
        if ((st = run_code(a, 30, -1, found, objective)) != 0) return;
      }
    }
    // Solution agreement (code 31).
    if (ouris_has_qconstraints(a->mip) == 0) {
      const int64_t q = simparam::long_or<2119>(env, 0);
      if (q > 0 || (heuristics_on(w) && q == 0) || forced) {
        const int64_t qq = q != 0 ? q : 100;
        if ((qq <= since_found && events > 0) || forced) st = run_code(a, 31, -1, found, objective);
      }
    }
  }();
  --w->heur_depth;
  return st;
}
