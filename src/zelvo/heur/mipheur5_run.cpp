// The local search as a primal heuristic: descents, calls with their
// objective target and passes, the entry and heuristic code 34.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kSource = 19;

// Bills the work counted since the last call, then zeroes the counter so that no unit is billed
// twice.
void charge(LocalSearchState *s) {
  detmt_charge(s->env, s->work * kLocalSearchWorkScale);
  s->work = 0;
}

}  // namespace

// Flips one bit per move, chosen by mipheur5_choose, until the violation total reaches 1e-9 or a
// limit ends the walk. Reaching zero is not success in itself: *found is set only by the
// fix-and-solve LP at the end, so a return of 0 with *found 0 covers a stall, an infeasible flip,
// a point outside the bounds and an LP without a solution.
int mipheur5_descent(LocalSearchState *s, MipRunContext *run, int *found, double *objective, double *best_score,
                     int32_t slot, int64_t *flips) {
  *found = 0;
  if (objective != nullptr) *objective = 1e75;
  const LocalSearchOptions &o = s->opt;
  double best = s->total;
  const double P = std::isnan(s->maxviol) ? 0.0 : s->maxviol;
  double theta = o.tune2;
  // theta is the total above which a slowing descent is given up. With tune2 0, a total of 100 and
  // maxviol 40 give min(90, 20) = 20; tune2 -4 gives 40 / 4 = 10. Neither form goes below 8, while
  // a positive tune2 is taken as it is.
  if (theta == 0.0) theta = std::max(8.0, std::min(0.9 * best, 0.5 * P));
  else if (theta < 0.0) theta = std::max(8.0, P / -theta);
  const int64_t budget = o.tune1;
  int64_t m = 0, last = 0, nflip = 0;
  double ring[5];
  int32_t checkpoints = 0;
  bool stalled = false;
  int inf = 0;
  int st = 0;
  const int32_t nb = s->n + s->e;
  // Progress extends the budget: with 20000 moves allowed and the last real improvement at move
  // 15000, the walk may go on to move 45000.
  while (m < budget || m < 3 * last) {
    if (m % 1024 == 1023) {
      const double lv = std::log(best + 1e-9);
      if (checkpoints < 5) {
        ring[checkpoints++] = lv;
      } else {
        // From the sixth checkpoint on, the window slides and the four latest drops of log(best)
        // are compared. Logs 5, 4.5, 4.2, 4.0, 3.9 drop by 0.5, 0.3, 0.2, 0.1: no drop exceeds the
        // one before it, so the walk counts as stalled if best is still above theta.
        for (int k = 0; k < 4; ++k) ring[k] = ring[k + 1];
        ring[4] = lv;
        bool grew = false;
        for (int i = 2; i <= 4; ++i) grew = grew || ring[i] - ring[i - 1] < ring[i - 1] - ring[i - 2];
        if (best > theta && !grew) stalled = true;
      }
      charge(s);
    }
    if (best <= 1e-9 || s->nviol == 0) break;
    const int32_t bit = mipheur5_choose(s, best);
    if (bit < 0) break;
    // The history lists the bits flipped since s->best was last brought up to date. Once it is
    // full, histcnt stays at histcap + 1, which marks the list as incomplete without writing past
    // its end.
    if (s->histcnt < s->histcap) s->hist[s->histcnt++] = bit;
    else s->histcnt = s->histcap + 1;
    if ((st = mipheur5_flip(s, bit, &inf)) != 0) break;
    ++nflip;
    if (inf != 0) break;
    const double S = s->total;
    // Only a real decrease moves last. The test below also lets ties through, so s->best follows
    // the walk across a plateau without prolonging it.
    if (S < best - 1e-9) last = m;
    if (S < best + 1e-9) {
      // An incomplete history forces a copy of all n + e bits; otherwise replaying the listed bits
      // is enough, and a bit listed twice does no harm because its current value is copied.
      if (s->histcnt > s->histcap) {
        std::memcpy(s->best, s->bits, size_t(nb));
        s->work += uint64_t(nb);
      } else {
        for (int32_t k = 0; k < s->histcnt; ++k) s->best[s->hist[k]] = s->bits[s->hist[k]];
      }
      s->histcnt = 0;
      best = S;
    }
    if (best <= 1e-9) break;
    charge(s);
    if ((st = callback_check_termination_mip(s->env)) != 0) break;
    ++m;
    if (stalled) break;
  }
  charge(s);
  if (best_score != nullptr) *best_score = best;
  if (flips != nullptr) *flips = nflip;
  if (st != 0 || inf != 0 || best > 1e-9) return st;
  // Hand the point back when it lies within the global bounds.
  Allocator *a = s->env->allocator;
  auto *x = static_cast<double *>(zlvsys_calloc(a, size_t(s->n > 0 ? s->n : 1), sizeof(double)));
  if (x == nullptr) return 1001;
  mipheur5_bits_to_x(s, x);
  MipSearchState *ss = s->search;
  MipWorkerContext *w = s->mipdata != nullptr ? s->mipdata->worker : nullptr;
  const double ep = zlvparams_dbl_or(s->env, ZLV_PARAM_EPINT, 1e-5);
  bool inside = ss != nullptr && ss->glb != nullptr && ss->gub != nullptr;
  for (int32_t j = 0; j < s->n && inside; ++j) inside = x[j] >= ss->glb[j] - ep && x[j] <= ss->gub[j] + ep;
  detmt_charge(s->env, 3 * uint64_t(s->n));
  if (inside && w != nullptr) {
    // Set before the solve, so that mipheur5_run restores the node LP even when the solve fails.
    s->lp_touched = 1;
    st = heurmgr_fix_and_solve_lp(s->env, ss, s->mip, s->nodelp, s->mipdata, run, x, 1, 1, nullptr, nullptr, found,
                                  nullptr, objective, slot, 0, kSource);
  }
  zlvsys_free(a, &x);
  return st;
}

int mipheur5_run(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata, MipRunContext *run,
                 MipNode *node, const LocalSearchOptions *opt, int *applicable, int *found, double *objective,
                 int32_t slot, LocalSearchState **cache, int64_t *moves) {
  // The outputs get their defaults ahead of the argument check, so they are defined even on a 1004
  // return.
  if (applicable != nullptr) *applicable = 1;
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || mip->lpdata == nullptr || nodelp == nullptr ||
      w == nullptr)
    return 1004;
  LocalSearchOptions def;
  mipheur5_default_options(env, &def);
  if (opt == nullptr) opt = &def;
  LocalSearchState *own = nullptr;
  LocalSearchState **sp = cache != nullptr ? cache : &own;
  ++w->heur_depth;
  int st = 0;
  bool packed = false;
  int fnd = 0;
  double best_obj = 1e75;
  int64_t count = 0;
  // The search sits in a lambda so that each early return still reaches the tail, which restores
  // the node LP, frees an own state and lowers heur_depth again.
  [&]() {
    // Applicability of the bit limits.
    const int32_t li = opt->range1 == INT_MAX ? zlvparams_int_or(env, 2192, 1) : opt->range1;
    const int32_t lc = li != 0 ? 1 : opt->range2 == INT_MAX ? zlvparams_int_or(env, 2193, 1) : opt->range2;
    if (li == 0 && lc == 0 && mip->lpdata->cols > state->nbin) {
      if (applicable != nullptr) *applicable = 0;
      return;
    }
    int64_t R = opt->effort;
    // R is the number of descents allowed: 0 means 8, -2 gives 4, and -10 gives 0, which ends the
    // call without a search.
    if (R == 0) R = 8;
    else if (R < 0) R = 8 / -R;
    if (R < 1) return;
    if (*sp == nullptr) {
      if ((st = mipheur5_build_state(env, mip, nodelp, state, mipdata, opt->setup, opt, sp)) != 0) return;
      if (*sp == nullptr) {
        if (applicable != nullptr) *applicable = 0;
        return;
      }
    }
    LocalSearchState *s = *sp;
    // A cached state may come from an earlier call, so its options and pointers are renewed each
    // time.
    s->opt = *opt;
    s->nodelp = nodelp;
    s->mipdata = mipdata;
    s->search = state;
    s->lp_touched = 0;
    if (node != nullptr) {
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      packed = true;
    }
    // Objective target and start mode.
    MipIncumbentStore *inc = state->incumbent;
    const double z = inc != nullptr ? mipincum_get_objval(inc) : 1e75;
    double T;
    int32_t mode;
    // An explicit target wins and forces mode 1. Without an incumbent, or with keep_target, the
    // target is 1e20, which asks for no improvement.
    if (opt->target < 1e75) {
      T = opt->target;
      mode = 1;
    } else if (opt->keep_target != 0 || z >= 1e75) {
      T = 1e20;
      mode = opt->start_mode;
      if (mode <= 0) mode = zlvparams_int_or(env, 2185, 0);
      if (mode == 0) mode = 1;
    } else {
      const double rho = opt->target_fraction;
      const double beta = state->tracker != nullptr ? mipzbest_get_bound(state->tracker) : -1e75;
      mode = opt->start_mode == -1 ? zlvparams_int_or(env, 2185, 0) : opt->start_mode;
      if (rho == 0.0 || mode == 0) return;
      double t;
      // A positive rho asks for a relative gain: z = 200 and rho = 0.05 give 190, and z = 0 gives
      // -0.05. A negative rho takes a share of the gap to the bound: rho = -0.5, z = 200 and beta
      // = 100 give 150.
      if (rho > 0) t = std::fabs(z) < 1e-13 ? -rho : z - rho * std::fabs(z);
      else t = z - (-rho) * (z - beta);
      t = std::min(t, z - zlvparams_dbl_or(env, ZLV_PARAM_OBJDIF, 0.0));
      T = mipincum_cutoff_from_objective(env, inc, 1, t);
      // A target below the bound cannot be met, so it is lifted to just above it; if that leaves
      // no room under the incumbent, the search is skipped.
      if (T < beta) T = beta + 1e-13;
      if (std::fabs(z - T) < 1e-13) return;
    }
    s->walkp = 0.04;
    std::memset(s->rowmark, 0, size_t(s->m + s->mx));
    std::memset(s->bitmark, 0, size_t(s->n + s->e));
    s->ridx = 2048;
    int inf = 0;
    if ((st = mipheur5_start_point(s, mode, opt->start_data != nullptr ? static_cast<const double *>(opt->start_data)
                                                                         : nullptr,
                                   &inf, T)) != 0 ||
        inf != 0)
      return;
    for (;;) {
      --R;
      double score = 0;
      int64_t flips = 0;
      st = mipheur5_descent(s, run, &fnd, &best_obj, &score, slot, &flips);
      count += flips;
      if (st != 0 || fnd) return;
      // A new start is worth it only after a near miss. With tune4 at 20, a score of 12 starts
      // again and 35 gives up; a score of zero means the point was reached but gave no solution.
      if (R < 1 || score > opt->tune4 || score <= 1e-9) return;
      if ((st = mipheur5_start_point(s, mode, static_cast<const double *>(opt->start_data), &inf, T)) != 0 ||
          inf != 0)
        return;
    }
  }();
  if (moves != nullptr) *moves = count;
  // The fix-and-solve LP leaves its fixings in the node LP: it is put back
  // whenever it ran, from the node record when the node was packed.
  const bool touched = *sp != nullptr && (*sp)->lp_touched != 0;
  if (packed || touched)
    st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, mip->lpdata->ctype, mip->lpdata->sos, nullptr,
                           packed ? node : nullptr, 0, st);
  // Only a state built for this call is freed, and only after lp_touched was read from it; a
  // cached one stays with the caller, who must free it.
  if (own != nullptr) mipheur5_free_state(env, &own);
  if (found != nullptr) *found = fnd;
  if (objective != nullptr) *objective = fnd ? best_obj : 1e75;
  --w->heur_depth;
  return st;
}

int mipheur5_localsearch(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                         MipRunContext *run, MipNode *node, const LocalSearchOptions *opt, int *applicable, int *found,
                         double *objective, int32_t slot) {
  return mipheur5_run(env, state, mip, nodelp, mipdata, run, node, opt, applicable, found, objective, slot, nullptr,
                      nullptr);
}

int mipheur5_code34(const HeurCall *c, int *found, double *objective) {
  auto *call = static_cast<LocalSearchCall *>(c->options);
  int applicable = 1;
  const int st = mipheur5_localsearch(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node,
                                      call != nullptr ? call->options : nullptr, &applicable, found, objective,
                                      c->slot);
  // Written back on errors too, so the caller must look at the returned status first.
  if (call != nullptr) call->applicable = applicable;
  return st;
}
