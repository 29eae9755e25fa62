// The LP simplex entry: presolve when it is wanted, the engine on the
// presolved problem, postsolve and a clean-up solve on the full problem
// from the postsolved basis.
#include "zelvo/simplex/lpsolve.h"

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/crushstart.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/disable.h"
#include "zelvo/simplex/lpcomp.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/lpsolve_link.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/simparam.h"

// Solves an LP in up to two engine runs, the first on a presolved problem and the second on the
// full problem from what the first left behind. lpsolve_simplex guards the parameters, run picks
// the problem and refuses types, and solve decides on presolve and calls engine for the chosen
// method. Iteration counters, the aborted and extended flags and the Markowitz threshold pass from
// the first run to the second. When presolve runs out of memory or the reduced run leaves no
// basis, the full problem is solved directly. The link pointer must be set before a Benders solve
// or one with parameter 1041 on.
const LpsolveLink *lpsolve_link = nullptr;

namespace {

// Under hidden parameter 1017 the engines may end without refreshing the
// duals after basis updates; the reduced problem's duals are then solved
// afresh from its basic costs, pi = B^-T c_B.
void refresh_reduced_duals(ZLVENV *env, ZLVLP *red) {
  if (simparam::int_or<1017>(env, 0) < 1 || !ouris_has_simplex_solution(red)) return;
  LuFactor *f = red->factor;
  SolutionRecord *s = red->solution;
  // Zero updates mean the basis has not moved since it was factored, so the duals are left as they
  // are.
  if (f == nullptr || f->updates <= 0 || solution_duals(s) == nullptr || solution_basiccost(s) == nullptr)
    return;
  DetClock *clock = detmt_env_clock(env);
  lu_visit(f, [&]<class R, class I>() {
    solve_btran<R, I>(lu_as<R, I>(f), solution_duals(s), solution_basiccost(s), clock);
  });
}

// Parameters the entry changes for the call and restores on every exit
// (those the call changed).
struct SavedParams {
  ZLVENV *env;
  // These initialisers read the member env, so env has to stay declared first.
  int32_t advind = simparam::int_or<ZLV_PARAM_ADVIND>(env, 0), perind = simparam::int_or<ZLV_PARAM_PERIND>(env, 0),
          preind = simparam::int_or<ZLV_PARAM_PREIND>(env, 0), folding = simparam::int_or<ZLV_PARAM_FOLDING>(env, 0),
          p1043 = simparam::int_or<1043>(env, 0), p1137 = simparam::int_or<1137>(env, 0);
  explicit SavedParams(ZLVENV *e) : env(e) {}
  // Runs on error returns too. PREDUAL is not among the saved values, so solve has to put that one
  // back itself.
  ~SavedParams() {
    if (!ouris_is_env(env)) return;
    restore<ZLV_PARAM_ADVIND>(advind);
    restore<ZLV_PARAM_PERIND>(perind);
    restore<ZLV_PARAM_PREIND>(preind);
    restore<ZLV_PARAM_FOLDING>(folding);
    restore<1043>(p1043);
    restore<1137>(p1137);
  }
  template <int Id>
  void restore(int32_t v) {
    if (simparam::int_or<Id>(env, 0) != v) zlvparams_set_int(env, Id, v);
  }
};

// Refusals by problem type (mixed-integer first).
int type_status(int32_t t) {
  if (t == ZLV_PROB_MILP || t == ZLV_PROB_MIQP || t == ZLV_PROB_MIQCP) return 1017;
  if (t == ZLV_PROB_QP || t == ZLV_PROB_NODEQP) return 1018;
  if (t == ZLV_PROB_QCP || t == ZLV_PROB_NODEQCP) return 1031;
  return 0;
}

int solve(ZLVENV *env, ZLVLP *lp, int32_t method, const TimerRecord *caller);

// solve calls this once the postsolve is done, and run calls it again to catch the early returns
// of solve.
void free_presolve_unless_kept(ZLVENV *env, ZLVLP *lp) {
  if (lp->presolve != nullptr && !ouris_keep_presolve(lp)) preutil_free_presolve(env, lp);
}

int run(ZLVENV *env, ZLVLP *lp, int32_t method, const TimerRecord *caller) {
  if (lp->probtype == ZLV_PROB_FIXEDMILP || lp->probtype == ZLV_PROB_FIXEDMIQP ||
      lp->probtype == ZLV_PROB_FIXEDMIQCP) {
    // From here on lp is the inner fixed problem, so the solution and the presolve state are
    // written there.
    lp = lp->fixed_form;
    if (!ouris_is_problem(lp)) return 1009;
  }
  int st = cache_sync_lp(env, lp);
  if (st != 0) return st;
  st = type_status(lp->probtype);
  if (st != 0) return st;
  // Rows of an active disable list stay out of the solve; the list is
  // released again on every way out.
  const bool disabled = disable_is_active(lp) != 0;
  if (disabled) {
    st = disable_build(env, lp);
    if (st != 0) return st;
  }
  st = solve(env, lp, method, caller);
  free_presolve_unless_kept(env, lp);
  if (st != 0) st = preutil_presolve_outcome(env, lp, st);
  if (disabled) disable_release(env, lp);
  return st;
}

// The method's start data on a problem: a basis, or the basis arrays
// (primal) or values (dual) of its basis record.
bool has_start(const ZLVLP *lp, int32_t method) {
  if (!ouris_is_problem(lp)) return false;
  if (ouris_has_basis(lp)) return true;
  if (method == kLpsolvePrimal) return ouris_has_basis_arrays(lp) != 0;
  if (method == kLpsolveDual) return ouris_has_basis_values(lp) != 0;
  return false;
}

// One engine run: iteration counters to start from, the aborted and
// extended-precision flags.
int engine(ZLVENV *env, ZLVLP *lp, int32_t method, const int64_t *counters, int32_t aborted,
           int32_t extended, int32_t primal_pricing, double *markowitz, TimerRecord *timer) {
  // The aborted flag is a copy, so primopt_run cannot change the caller's, while markowitz points
  // at the caller's variable and can carry a new value into the next run.
  int32_t unscaled_ok = 1;
  if (method == kLpsolveDual)
    return dualopt_run(env, lp, counters[0], counters[1], counters[2], timer,
                       simparam::int_or<ZLV_PARAM_DPRIIND>(env, 0), markowitz, aborted,
                       &unscaled_ok, extended);
  if (method == kLpsolvePrimal)
    return primopt_run(env, lp, counters[0], counters[1], counters[2], timer, primal_pricing,
                       markowitz, &aborted, &unscaled_ok, extended);
  // The Benders LP road works on the full problem.
  if (method == kLpsolveBenders) return lpsolve_link->zlvbenders_lpopt(env, lp, timer);
  return 0;
}

// Entries 3 to 6 of lscalar are summed here over the runs; entries 0 to 2 are instead handed to
// the next engine run as its starting counts.
void add_further_counters(const ZLVLP *lp, int64_t *sums) {
  if (lp == nullptr || lp->solution == nullptr) return;
  for (int k = 0; k < 4; ++k) sums[k] += lp->solution->lscalar[3 + k];
}

int solve(ZLVENV *env, ZLVLP *lp, int32_t method, const TimerRecord *caller) {
  const int32_t advind = simparam::int_or<ZLV_PARAM_ADVIND>(env, 0);
  const int32_t predual = simparam::int_or<ZLV_PARAM_PREDUAL>(env, 0);
  // Markowitz threshold: EPMRK, 0.9 under numerical emphasis while EPMRK
  // keeps its default.
  double markowitz = simparam::dbl_or<ZLV_PARAM_EPMRK>(env, 0.01);
  // With emphasis on, 0.01 becomes 0.9 but a chosen 0.05 stays. An explicit 0.01 cannot be told
  // from the default.
  if (simparam::int_or<ZLV_PARAM_NUMERICALEMPHASIS>(env, 0) != 0 && markowitz == 0.01) markowitz = 0.9;
  bool presolve = true;
  if (advind == 0) {
    if (lp->factor != nullptr) lu_free_any(env, lp);
  } else if (lp->presolve != nullptr) {
    const ZLVLP *red = lp->presolve->presolved;
    // The method serves as key only if neither problem has a basis record. A retained presolve
    // that does not match, or that is found with presolve switched off, is dropped, and the
    // choices below treat the problem as not yet presolved.
    const int32_t key = ouris_has_basis_record(lp) || ouris_has_basis_record(red) ? 2100000000 : method;
    if (!ouris_presolve_matches_params(env, lp, key) ||
        simparam::int_or<ZLV_PARAM_PREIND>(env, 1) == 0)
      preutil_free_presolve(env, lp);
  }
  if (method == kLpsolveBenders) {
    // The decomposition works on the full problem.
    preutil_free_presolve(env, lp);
    presolve = false;
  } else if (lp->presolve == nullptr) {
    if (advind == 2 && predual == 1) presolve = false;
    // A start on the full problem is used directly under advind 1. Under advind 2 it can be
    // carried into the presolved problem further down.
    if (advind == 1 && (ouris_has_basis(lp) || has_start(lp, method))) presolve = false;
  } else if (advind == 1 || (advind == 2 && predual == 1)) {
    const ZLVLP *red = lp->presolve->presolved;
    // If only the full problem has a start, the retained presolve is given up so that the start is
    // not lost.
    if (!has_start(red, method) && has_start(lp, method)) {
      preutil_free_presolve(env, lp);
      presolve = false;
    }
  }
  if (simparam::int_or<ZLV_PARAM_PREIND>(env, 1) == 0) presolve = false;
  if (simparam::int_or<ZLV_PARAM_SIMDISPLAY>(env, 0) == 0) zlvparams_set_int(env, 1043, 0);
  // The engines' timer counts from the caller's start when there is one.
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  if (caller != nullptr && zeit_timer_is_valid(caller)) zeit_elapsed_since(env, &timer, caller);
  int64_t counters[3] = {0, 0, 0};
  int64_t further[4] = {0, 0, 0, 0};
  int32_t aborted = 0, extended = 0;
  int32_t primal_pricing = simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0);
  bool postsolved = false;
  int st = 0;
  if (presolve) {
    freezer_invalidate(env, lp, method == kLpsolvePrimal ? 49 : 50);
    st = load_unscale(env, lp);
    if (st != 0) return st;
    if (lp->presolve == nullptr) {
      // A start can only be crushed into a presolved problem whose dual_mode is below 1, so
      // PREDUAL is held at -1 for presolve_lp alone and put back whatever the status.
      const bool force_primal_form = advind == 2 && has_start(lp, method);
      if (force_primal_form) zlvparams_set_int(env, ZLV_PARAM_PREDUAL, -1);
      st = presolve_lp(env, lp, method);
      if (force_primal_form) zlvparams_set_int(env, ZLV_PARAM_PREDUAL, predual);
      if (st == 1001) {
        message_printf(env, env_warning_channel(env), "Insufficient memory for presolve.\n");
        preutil_free_presolve(env, lp);
        st = 0;
      } else if (st != 0) {
        return st;
      }
    }
    PresolveState *ps = lp->presolve;
    if (ps != nullptr && ps->presolved != nullptr && advind == 2 && ps->dual_mode < 1 &&
        has_start(lp, method) && !has_start(ps->presolved, method)) {
      // If the start cannot be carried over, the presolve goes and the start stays: the last
      // engine run then works on the full problem.
      if (crushstart_lp_start(env, lp, method) != 0) preutil_free_presolve(env, lp);
    }
    if (lp->presolve != nullptr) {
      zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
      ps = lp->presolve;
      ZLVLP *red = ps->presolved;
      // Stays true when there is no presolved problem to solve; the code then goes straight to
      // postsolve.
      bool basic = true;
      if (red != nullptr) {
        if (simparam::int_or<1041>(env, 0) != 0 && lpsolve_link->mbaserw_load_restart(env, red, method) == 0)
          zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
        // A dual presolved problem swaps the engines.
        int32_t m2 = method;
        // For example, method 1 with dual_mode 1 runs engine 2 on the reduced problem. The
        // variable method keeps its value for the clean-up on the full problem.
        if (ps->dual_mode == 1) m2 = method == kLpsolvePrimal ? kLpsolveDual : kLpsolvePrimal;
        const int64_t zero[3] = {0, 0, 0};
        // The full LP's large arrays may be held compressed while the
        // reduced problem is solved (never for relaxations of the search).
        const int32_t h1066 = simparam::int_or<1066>(env, 0);
        // Parameter 1066 forces compression at 1, leaves it to memory emphasis at 0 and rules it
        // out at other values.
        const bool compress =
            (h1066 == 1 || (h1066 == 0 && simparam::int_or<ZLV_PARAM_MEMORYEMPHASIS>(env, 0) != 0)) &&
            lp->probtype != ZLV_PROB_NODELP && lp->probtype != ZLV_PROB_NODEQP &&
            lp->probtype != ZLV_PROB_NODEQCP;
        LpCompression comp;
        lpcomp_init(&comp);
        if (compress) lpcomp_compress(env, lp, &comp);
        st = engine(env, red, m2, zero, aborted, 0, simparam::int_or<ZLV_PARAM_PPRIIND>(env, 0),
                    &markowitz, &timer);
        if (st == 0) refresh_reduced_duals(env, red);
        // The clean-up solve factors in the precision the reduced one ended in.
        if (red->factor != nullptr) extended = red->factor->extended;
        // This has to precede the returns on the engine's status, because the compressed arrays of
        // lp are null until now. After a failure lp is an empty problem, so there is nothing left
        // to postsolve.
        if (compress) {
          const int d = lpcomp_decompress(env, lp, &comp);
          if (d != 0) return d;
          // The state reads the original bounds where they now live.
          ps->orig_lb = lp->lpdata->lb;
          ps->orig_ub = lp->lpdata->ub;
        }
        // Running out of memory on the reduced problem does not end the call: a basis it left is
        // still postsolved, and without one the full problem is solved.
        if (st == 1001) st = 0;
        if (st != 0) return st;
        aborted = aborted != 0 || red->solstat == 13 ? 1 : 0;
        basic = ouris_has_simplex_basis(red) != 0;
        if (red->solution != nullptr) {
          if (simparam::int_or<1137>(env, 0) == 0) zlvparams_set_int(env, 1137, -1);
          // The clean-up engine counts on from these three, so its totals take in both runs.
          for (int k = 0; k < 3; ++k) counters[k] = red->solution->lscalar[k];
          add_further_counters(red, further);
          // A reduced solve without a basis under solution type 2 carries
          // its values back without statuses.
          if (!basic && method != kLpsolveBenders &&
              simparam::int_or<ZLV_PARAM_SOLUTIONTYPE>(env, 0) == 2 && load_set_solution(env, lp, 4) == 0 &&
              unpreslv_postsolve(env, lp, UNPRESLV_SOLUTION) == 0) {
            // Status and all ten counters come along with the values, and the call ends without a
            // clean-up run, for which there is no basis.
            lp->solution->available = red->solution->available;
            for (int k = 0; k < 10; ++k) lp->solution->lscalar[k] = red->solution->lscalar[k];
            lp->solstat = red->solstat;
            const int b = simputil_store_basis(env, lp, nullptr);
            return b != 0 ? b : st;
          }
        }
        const int32_t rs = red->solstat;
        if (rs == 1 || rs == 2 || rs == 3 || rs == 5) freezer_invalidate(env, red, 59);
        if (!basic) {
          // Dropping the presolve also skips the postsolve below, so the last engine run solves
          // the full problem without the reduced result.
          preutil_free_presolve(env, lp);
          load_free_solution_arrays(env, lp);
        }
      }
      if (basic && lp->presolve != nullptr) {
        // A zero here ends the call with neither the basis postsolve nor the clean-up run.
        if (simputil_finish_solve(env, lp, method) == 0) return st;
        const int p = unpreslv_postsolve(env, lp, UNPRESLV_BASIC);
        // After a failed postsolve postsolved stays false, and the full problem is solved without
        // the reduced basis.
        if (p != 0) preutil_free_presolve(env, lp);
        else postsolved = true;
      }
      free_presolve_unless_kept(env, lp);
      if (postsolved) {
        // A primal pricing of 0 becomes 1 for the clean-up, which the retry further down tests
        // for. ADVIND 1 makes the engine take up the postsolved basis.
        if (method == kLpsolvePrimal && primal_pricing == 0) primal_pricing = 1;
        zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
        zlvparams_set_int(env, ZLV_PARAM_PERIND, 0);
      }
    }
  }
  // The restart file is tried only when no postsolve succeeded and no advanced start is both
  // wanted and present.
  if (!postsolved && simparam::int_or<1041>(env, 0) != 0 &&
      !(simparam::int_or<ZLV_PARAM_ADVIND>(env, 0) != 0 &&
        (ouris_has_basis(lp) || ouris_has_basis_arrays(lp))) &&
      lpsolve_link->mbaserw_load_restart(env, lp, 1) == 0)
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 1);
  // This is the clean-up after a postsolve, and the only engine run when presolve was skipped.
  st = engine(env, lp, method, counters, aborted, extended, primal_pricing, &markowitz, &timer);
  add_further_counters(lp, further);
  // Memory ran out under pricing 1, so the primal clean-up is tried once more with pricing -1,
  // counting on from the failed run.
  if (st == 1001 && postsolved && method == kLpsolvePrimal && primal_pricing == 1) {
    if (lp->solution != nullptr)
      for (int k = 0; k < 3; ++k) counters[k] = lp->solution->lscalar[k];
    st = engine(env, lp, method, counters, aborted, extended, -1, &markowitz, &timer);
    add_further_counters(lp, further);
  }
  if (lp->solution != nullptr)
    for (int k = 0; k < 4; ++k) lp->solution->lscalar[3 + k] = further[k];
  return st;
}

}  // namespace

int lpsolve_simplex(ZLVENV *env, ZLVLP *lp, int32_t method, TimerRecord *caller) {
  if (!ouris_is_env(env)) return 1002;
  callback_call_info_hook(env, 2);
  int st;
  {
    // The inner block restores the parameters before the closing hook is called. An invalid
    // problem still passes both hooks and gets 1009; only an invalid environment returns before
    // them.
    SavedParams saved(env);
    if (saved.preind == 0 && saved.folding != 100) zlvparams_set_int(env, ZLV_PARAM_FOLDING, 0);
    st = ouris_is_problem(lp) ? run(env, lp, method, caller) : 1009;
  }
  callback_call_info_hook(env, 3);
  return st;
}

int lpsolve_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return lpsolve_simplex(env, lp, kLpsolvePrimal, timer);
}

int lpsolve_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return lpsolve_simplex(env, lp, kLpsolveDual, timer);
}
