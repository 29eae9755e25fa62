// Callback information of the legacy callbacks' origins and of the
// generic callback contexts.
#include "zelvo/mip/callback_info.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "zelvo/barrier/barinit.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/load.h"
#include "zelvo/network/network.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/pprice.h"
#include "zelvo/simplex/primopt.h"

namespace {

// Answers information queries made from inside a running solve, along two routes. On the first,
// callback_getcallbackinfo checks the environment and picks a reader by the origin number; the
// reader casts cbdata to that origin's type, offers the code to frame_value for the shared time
// codes, then switches on its own codes. Its result pointer is untyped, so the caller must supply
// storage of the type the code writes. On the second, a CallbackContext is queried: the int and
// long entries filter the code and share callback_getinfovalue, while the double entry answers by
// itself. Search objectives and bounds are held in minimise form and multiplied by problem_sense
// on the way out.
constexpr double kInf = 1e75;

// Entry check of the environment: 1002 when not live, 1804 inside an
// informational callback on the parent chain.
int env_check(ZLVENV *env) { return api_check_env_lp(env, nullptr); }

// The objective sense of a problem (+1 minimise, -1 maximise).
double problem_sense(ZLVLP *lp) {
  // A missing problem or missing data counts as minimise, so callers can multiply by the result
  // without a null check of their own.
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1.0 : 1.0;
}

// The counter the solver was charging when the current uncosted sections
// began: the current one, or the newest non-dummy saved counter.
DetClock *costed_counter(ZLVENV *env) {
  // The result may be null, and the caller has to handle that; code 8 of callback_getinfodbl turns
  // it into infinity.
  if (env == nullptr || env->det == nullptr) return nullptr;
  DetClock *dummy = detmt_dummy_clock();
  DetState *st = env->det;
  if (st->current != nullptr && st->current != dummy) return st->current;
  // Uncosted sections can nest, so several dummies may lie on top of the real counter. With saved
  // = {A, dummy}, depth 2 and a dummy as the current counter, the walk skips index 1 and returns
  // A.
  for (int64_t i = st->depth - 1; i >= 0; --i)
    if (st->saved[i] != nullptr && st->saved[i] != dummy) return st->saved[i];
  return nullptr;
}

// Info code 17: the user's problem that owns the problem under solution.
// A node problem of a MIP search (or a copy of one) is held by the
// problem it was built from; a presolved problem leads through its
// reduced-from links back to the problem the user optimises.
void *owning_problem(ZLVLP *lp) {
  // lp must not be null here. The built_from link is followed one step, and only when it names
  // another problem that passes ouris_is_problem; otherwise the walk to the root starts from lp
  // itself.
  const NodeLpLink *link = lp->mipdata != nullptr ? lp->mipdata->nodelink : nullptr;
  ZLVLP *from = link != nullptr ? link->built_from : nullptr;
  if (from != nullptr && from != lp && ouris_is_problem(from)) lp = from;
  return mipincum_root_original(lp);
}

}  // namespace

// ---- Callback information -------------------------------------------------

// ---- Callback information of the simplex origins ---------------------------

// Dual infeasibility seen by the primal simplex. When the primal says its
// stored reduced costs are stale, the duals are recomputed from the basic
// costs through the factor and each nonbasic variable is priced from them;
// the primal's request to refresh its own reduced costs stays, so a query
// does not change the run. Otherwise the stored reduced costs are summed.
// A free variable counts |d| in both cases (the stored form would otherwise
// report a free variable's positive reduced cost as feasible while the
// recomputed form does not).
double callback_dual_infeasibility(ZLVENV *, ZLVLP *lp, DetClock *clock) {
  // The caller must have made sure that primal, lpdata and solution exist, as simplex_info does;
  // they are used here without a test.
  const PrimalSimplexWork *w = lp->primal;
  const LpData *d = lp->lpdata;
  SolutionRecord *s = lp->solution;
  const int32_t *stat = solution_colstat(s);
  const int32_t n = d->icols;
  double sum = 0.0;
  // The request is only read, never reset, so the simplex still finds it pending after the query.
  if (w->recompute_request == kPrimalNotSet) {
    double *y = solution_duals(s);
    const double *cb = solution_basiccost(s);
    LuFactor *f = lp->factor;
    // Without a usable factor the solve is skipped and the pricing below works with the duals
    // already stored in the solution record.
    if (f != nullptr && f->valid && y != nullptr && cb != nullptr)
      lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, cb, clock); });
    for (int32_t j = 0; j < n && y != nullptr; ++j) {
      // Status 1 marks a basic variable, which contributes nothing to the sum.
      if (stat[j] == 1) continue;
      double dj = 0.0;
      spdprice_reduced_cost(lp, j, &dj, y, clock);
      // Status 3 is a free variable, for which either sign is infeasible. For d = 0.5 a free
      // column adds 0.5 and any other adds nothing; for d = -0.5 both add 0.5.
      if (stat[j] == 3) sum += std::fabs(dj);
      else if (dj < 0.0) sum -= dj;
    }
  } else {
    // The stored values are summed as they are, with the same sign rule as above, so both branches
    // give comparable figures.
    const double *dj = solution_redcost(s);
    for (int32_t j = 0; j < n; ++j) {
      // Columns the pricing leaves out hold a no-candidate mark (>= 1e37).
      if (stat[j] == 1 || dj[j] >= 1e37) continue;
      if (stat[j] == 3) sum += std::fabs(dj[j]);
      else if (dj[j] < 0.0) sum -= dj[j];
    }
  }
  // The loop's work is charged to the clock once, after it has run, at one unit per column in
  // either branch.
  detclock_charge(clock, uint64_t(n));
  return sum;
}

namespace {

// Sum of the basic variables' bound violations in the working (scaled)
// form: an explicit column against its bounds, a slack below zero.
double basic_violation(ZLVLP *lp, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const SolutionRecord *s = lp->solution;
  const int32_t *head = solution_head(s);
  const double *x = solution_basicval(s);
  // Without a basis head or basic values there is nothing to measure; the answer is 0 and no work
  // is charged.
  if (head == nullptr || x == nullptr) return 0.0;
  double sum = 0.0;
  for (int32_t i = 0; i < d->rows; ++i) {
    // head gives the variable that is basic in row i. Indices below wcols are explicit columns and
    // the rest are slacks: with wcols = 10, index 12 is a slack, and a value of -0.25 adds 0.25 to
    // the sum. A negative index matches neither branch and is passed over.
    const int32_t j = head[i];
    if (j >= 0 && j < d->wcols) {
      if (x[i] > d->ub[j]) sum += x[i] - d->ub[j];
      else if (x[i] < d->lb[j]) sum += d->lb[j] - x[i];
    } else if (j >= d->wcols && x[i] < 0.0) {
      sum -= x[i];
    }
  }
  detclock_charge(clock, 3 * uint64_t(d->rows));
  return sum;
}

// On overflow the nearest int is still written and 1810 returned, so the caller gets both a usable
// value and the warning. A count of 3000000000 is stored as 2147483647.
int put_int(void *result, int64_t v) {
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) {
    *static_cast<int *>(result) =
        v > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return 1810;
  }
  *static_cast<int *>(result) = int(v);
  return 0;
}

// Codes 19 and 27 to 29 from the environment's current limit frame.
bool frame_value(ZLVENV *env, int which, double *v) {
  // An environment may have no limit frame. Each code then has its own default: no deadline for 19
  // and 27, zero for 28, and just the offset for 29.
  const LimitFrame *f = env->limit_head;
  const double offset = double(env->tick_offset) / LIMITS_RAW_PER_TICK;
  switch (which) {
    case 19: *v = f != nullptr ? f->deadline : ZLV_NO_DEADLINE; return true;
    case 27:
      *v = f != nullptr ? callback_raw_to_ticks(f->tick_limit) : ZLV_NO_DEADLINE;
      // The offset is added only to a real limit. Adding it to ZLV_NO_DEADLINE would shift the
      // mark that callers compare against to recognise the absence of a limit.
      if (*v < ZLV_NO_DEADLINE) *v += offset;
      return true;
    case 28: *v = f != nullptr ? f->start_time : 0.0; return true;
    // The start tick gets the same offset as the limit in code 27, so the difference between the
    // two stays the configured span.
    case 29: *v = (f != nullptr ? double(f->tick_base) / LIMITS_RAW_PER_TICK : 0.0) + offset; return true;
    // False means the code is not a time code and *v is untouched; the readers then go on to their
    // own switch.
    default: return false;
  }
}

// Origins 1 (primal simplex) and 2 (dual simplex); the data is the problem
// under solution.
int simplex_info(ZLVENV *env, void *cbdata, int origin, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  const int rc = api_check_env_lp(env, lp);
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp) || lp->solution == nullptr || lp->lpdata == nullptr) return 1006;
  // The two origins keep their work areas in different members of the problem, so the test has to
  // follow the origin before the phase is read.
  if (origin == 1 ? lp->primal == nullptr : lp->dual == nullptr) return 1006;
  int32_t phase = origin == 1 ? lp->primal->phase : lp->dual->phase;
  // Phase is reduced to two values: 1 stays, and whatever else the work area holds is treated as
  // phase 2. The switch below relies on this.
  if (phase != 1) phase = 2;
  SolutionRecord *s = lp->solution;
  DetClock *clock = detmt_env_clock(env);
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 1:
    case 2:
      // Code 1 belongs to the primal simplex and code 2 to the dual. Asking for code 1 at origin 2
      // compares true with false and ends in 1003. In phase 1 the answer is an infeasibility sum
      // rather than dscalar[0].
      if ((which == 1) != (origin == 1)) return 1003;
      *static_cast<double *>(result) =
          phase == 1 ? poptutil_primal_infeasibility(lp, 0, 2, clock) : s->dscalar[0];
      return 0;
    case 3:
      if (origin == 2) {
        v = basic_violation(lp, clock);
      } else if (phase == 1 && s->dscalar[0] >= 0.0) {
        // In phase 1 the slot dscalar[0] serves as a cache of the infeasibility sum. A value of
        // zero or more is returned as it stands, while a negative one causes the sum to be
        // computed afresh.
        v = s->dscalar[0];
      } else {
        v = poptutil_primal_infeasibility(lp, 0, 1, clock);
        // The new sum is kept in phase 1 only. In phase 2 the same slot holds what codes 1 and 2
        // report, and storing an infeasibility there would overwrite it.
        if (phase == 1) s->dscalar[0] = v;
      }
      *static_cast<double *>(result) = v;
      return 0;
    case 4:
      if (origin == 1) {
        // The primal simplex has its dual infeasibility worked out on every request; the cached
        // slot is used only for the dual simplex.
        v = callback_dual_infeasibility(env, lp, clock);
      } else if (phase == 1 && s->dscalar[0] >= 0.0) {
        v = s->dscalar[0];
      } else {
        v = doptutil_phase_objective(lp, 0, 1, clock);
        // The rule is that of code 3: dscalar[0] may be refreshed in phase 1 but must be left
        // alone in phase 2.
        if (phase == 1) s->dscalar[0] = v;
      }
      *static_cast<double *>(result) = v;
      return 0;
    case 5:
    case 6:
      // Code 5 answers for the primal and code 6 for the dual. The flag written is 0 in phase 1
      // and 1 in phase 2.
      if ((which == 5) != (origin == 1)) return 1003;
      *static_cast<int *>(result) = phase - 1;
      return 0;
    // Codes 7 and 20 read the same counter; 7 squeezes it into an int and may return 1810, while
    // 20 writes it in full as a long long.
    case 7: return put_int(result, s->lscalar[0]);
    case 17: *static_cast<void **>(result) = owning_problem(lp); return 0;
    case 20: *static_cast<long long *>(result) = s->lscalar[0]; return 0;
    default: return 1003;
  }
}

// Origins 6 and 8 (barrier); the data is the problem under solution, whose
// kept barrier model supplies the measures of the current iterate. The
// augmented-system barrier keeps no model: its calls find none (1006).
int barrier_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  const int rc = api_check_env_lp(env, lp);
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp)) return 1006;
  const BarrierModel *m = lp->barrier;
  // All three pointers are needed: the problem for the objective offset and the iterate for the
  // measures, both reached through the model.
  if (m == nullptr || m->problem == nullptr || m->iterate == nullptr) return 1006;
  const BarrierIterate *it = m->iterate;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    // The iterate's objectives do not include the problem's constant term, so it is added here and
    // for the dual value in code 2.
    case 1: *static_cast<double *>(result) = m->problem->objoffset + it->primobj; return 0;
    case 2: *static_cast<double *>(result) = m->problem->objoffset + it->dualobj; return 0;
    // Violations of the upper bounds are held apart from the other primal infeasibility, and the
    // answer is the sum of the two.
    case 3: *static_cast<double *>(result) = it->priminf + it->upperinf; return 0;
    case 4: *static_cast<double *>(result) = it->dualinf; return 0;
    // The stored status is one higher than the value reported, so a stored 1 is given out as 0.
    // Code 6 does the same for the dual status.
    case 5: *static_cast<int *>(result) = it->primstat - 1; return 0;
    case 6: *static_cast<int *>(result) = it->dualstat - 1; return 0;
    case 7: return put_int(result, it->iternum);
    case 17: *static_cast<void **>(result) = owning_problem(lp); return 0;
    case 20: *static_cast<long long *>(result) = it->iternum; return 0;
    default: return 1003;
  }
}

// Origins 4 (primal crossover) and 5 (dual crossover); the data is the
// problem under solution.
int crossover_info(ZLVENV *env, void *cbdata, int origin, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  const int rc = api_check_env_lp(env, lp);
  if (rc != 0) return rc;
  if (!ouris_is_problem(lp) || lp->solution == nullptr) return 1006;
  const SolutionRecord *s = lp->solution;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 8:
    case 9:
    case 10:
    // Codes 8 to 11 map to four consecutive counters, so code 10 reads slot QUERY_CNT_CROSS_PPUSH
    // + 2. Those four slots must stay adjacent and in this order, and codes 21 to 24 depend on the
    // same layout.
    case 11: return put_int(result, s->lscalar[QUERY_CNT_CROSS_PPUSH + (which - 8)]);
    // The primal crossover reports the length of plist, the dual crossover that of dlist.
    case 12: return put_int(result, origin == 4 ? s->plist.count : s->dlist.count);
    case 17: *static_cast<void **>(result) = owning_problem(lp); return 0;
    case 21:
    case 22:
    case 23:
    case 24:
      *static_cast<long long *>(result) = s->lscalar[QUERY_CNT_CROSS_PPUSH + (which - 21)];
      return 0;
    default: return 1003;
  }
}

// Origin 7 (presolve); the data is the problem being presolved.
int presolve_origin_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *lp = static_cast<ZLVLP *>(cbdata);
  const int rc = api_check_env_lp(env, lp);
  if (rc != 0) return rc;
  // The presolve state is the source of every count below, so a problem without one has nothing to
  // report.
  if (!ouris_is_problem(lp) || lp->presolve == nullptr) return 1006;
  const PresolveState *ps = lp->presolve;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 13: return put_int(result, ps->rows_removed);
    case 14: return put_int(result, ps->cols_removed);
    case 15: return put_int(result, ps->agg_substitutions);
    case 16: return put_int(result, ps->coefs_modified);
    case 17: *static_cast<void **>(result) = owning_problem(lp); return 0;
    // Codes 25 and 26 return the same counters as 15 and 16, but at full width and with no
    // clamping.
    case 25: *static_cast<long long *>(result) = ps->agg_substitutions; return 0;
    case 26: *static_cast<long long *>(result) = ps->coefs_modified; return 0;
    default: return 1003;
  }
}

// Origin 3 (network simplex); the data is the network under solution and
// the time codes come from the calling environment's limit frame.
int network_info(ZLVENV *env, void *cbdata, int which, void *result) {
  // cbdata is a network here, not a problem, so api_check_env_lp does not apply. The environment
  // was already checked by callback_getcallbackinfo, and the network is validated by its own test.
  auto *net = static_cast<ZLVNET *>(cbdata);
  if (!network_isvalid(net) || !net_hassolution(net)) return 1006;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    case 1:
      *static_cast<double *>(result) =
          double(net->objsense) * (net->display == 2 ? net->phase1_objective : net->objective);
      return 0;
    case 3: *static_cast<double *>(result) = net->infeasibility_sum; return 0;
    case 5: {
      // The answer is 1 for states 6 to 10 and for state 15, and 0 for any other. State 11
      // therefore gives 0.
      const int32_t st = net->state;
      return put_int(result, (st >= 6 && st <= 10) || st == 15 ? 1 : 0);
    }
    case 7: return put_int(result, net->iterations);
    case 20: *static_cast<long long *>(result) = net->iterations; return 0;
    default: return 1003;
  }
}

// Origin 9, the QP simplex; the data is the KKT problem under solution.
int qpsimplex_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *kkt = static_cast<ZLVLP *>(cbdata);
  const int rc = api_check_env_lp(env, kkt);
  if (rc != 0) return rc;
  if (!ouris_is_problem(kkt) || kkt->qpsimplex == nullptr || kkt->solution == nullptr) return 1006;
  const SolutionRecord *s = kkt->solution;
  // As for the other simplex origins, any phase other than 1 counts as phase 2.
  const int32_t phase = kkt->qpsimplex->phase == 1 ? 1 : 2;
  double v = 0.0;
  if (frame_value(env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  switch (which) {
    // Both objective codes read the same slot, whichever method is running.
    case 1:
    case 2: *static_cast<double *>(result) = s->dscalar[0]; return 0;
    case 3:
    // Infeasibility sums are not offered at this origin, and 1018 tells this apart from an unknown
    // code, which gets 1003.
    case 4: return 1018;
    case 5:
    case 6:
      // The phase flag answers code 5 when method is 1 and code 6 for any other method; the wrong
      // pairing gets 1018, not 1003.
      if ((which == 5) != (s->method == 1)) return 1018;
      *static_cast<int *>(result) = phase - 1;
      return 0;
    case 7: return put_int(result, s->lscalar[0]);
    case 17: {
      // The user knows the QP rather than the KKT problem built for it, so the search for the
      // owner starts from the QP. The KKT problem is used only when the owner link is empty or
      // does not name a problem.
      ZLVLP *qp = kkt->qpsimplex->owner;
      *static_cast<void **>(result) = owning_problem(qp != nullptr && ouris_is_problem(qp) ? qp : kkt);
      return 0;
    }
    case 20: *static_cast<long long *>(result) = s->lscalar[0]; return 0;
    default: return 1003;
  }
}

}  // namespace

// The checks run in a fixed order, which decides the error a caller sees when several apply:
// origin, environment, cbdata, result, and finally the code.
int callback_getcallbackinfo(ZLVENV *env, void *cbdata, int wherefrom, int which,
                             void *result) {
  // The MIP origins form two ranges with a gap at 112, which is refused with 1003 like any unknown
  // number.
  const bool mip_origin =
      (wherefrom >= 101 && wherefrom <= 111) || (wherefrom >= 113 && wherefrom <= 119);
  const bool lp_origin = wherefrom >= 1 && wherefrom <= 9;
  if (!lp_origin && wherefrom != 10 && !mip_origin) return 1003;

  // A MIP origin's check runs with the callback data's problem; the other
  // origins check the environment here (1804 inside an informational
  // callback) and the problem-based ones check their problem in their body.
  int rc = mip_origin ? api_check_env_lp(env, callback_mip_origin_problem(cbdata)) : env_check(env);
  // Some MIP origins may still be queried where the check answers 1804. The waiver needs both a
  // listed origin and a listed code: origin 107 with code 101 passes, while origin 107 with code
  // 17 and origin 102 with code 101 keep the 1804.
  if (mip_origin && rc == 1804) {
    const bool origin_ok = wherefrom == 101 || (wherefrom >= 107 && wherefrom <= 111) ||
                           (wherefrom >= 117 && wherefrom <= 119);
    const bool code_ok = which == 19 || (which >= 27 && which <= 29) ||
                         (which >= 101 && which <= 137) || (which >= 140 && which <= 142);
    if (origin_ok && code_ok) rc = 0;
  }
  if (rc != 0) return rc;
  // A MIP origin has already handed cbdata to callback_mip_origin_problem by now, which accepts
  // null; the readers below do not all test for it.
  if (cbdata == nullptr) return 1006;
  if (result == nullptr) return 1004;

  if (wherefrom == 10) {
    // The tuning origin carries its own start and end times, so the time codes come from its
    // progress record and not from the limit frame.
    const auto *t = static_cast<const TuningProgress *>(cbdata);
    double v;
    switch (which) {
      case 18: v = t->progress; break;
      case 19: v = t->end_time; break;
      case 27: v = t->det_end_time; break;
      case 28: v = t->start_time; break;
      case 29: v = t->det_start_time; break;
      default: return 1003;
    }
    *static_cast<double *>(result) = v;
    return 0;
  }
  if (wherefrom == 1 || wherefrom == 2) return simplex_info(env, cbdata, wherefrom, which, result);
  if (wherefrom == 7) return presolve_origin_info(env, cbdata, which, result);
  if (wherefrom == 3) return network_info(env, cbdata, which, result);
  if (wherefrom == 4 || wherefrom == 5) return crossover_info(env, cbdata, wherefrom, which, result);
  if (wherefrom == 6 || wherefrom == 8) return barrier_info(env, cbdata, which, result);
  if (mip_origin) return callback_mip_origin_info(env, cbdata, which, result);
  if (wherefrom == 9) return qpsimplex_info(env, cbdata, which, result);
  return 1003;
}

// ---- Context queries ------------------------------------------------------

int callback_getinfovalue(CallbackContext *q, int which, int64_t *value) {
  const bool no_progress =
      q->context_id == ZLVCB_CTX_THREAD_UP || q->context_id == ZLVCB_CTX_THREAD_DOWN;
  // A local search takes precedence over the main one for the counts, the pass index and the open
  // nodes. Code 6 reads q->search on purpose of its own, without this choice.
  void *s = q->local_search != nullptr ? q->local_search : q->search;
  switch (which) {
    case 0:
      *value = q->env != nullptr && q->env->team_context != nullptr
                   ? int64_t(mt_thread_index(q->env->team_context))
                   : 0;
      return 0;
    case 1:
    case 2:
      if (no_progress) return 1811;
      // Before a search exists the counts are simply zero, whereas codes 12 and 14 refuse with
      // 1811 in the same situation.
      if (s == nullptr) {
        *value = 0;
        return 0;
      }
      *value = which == 1 ? mipsoln_nodecount(static_cast<MipSearchState *>(s))
                          : mipsoln_itcount(static_cast<MipSearchState *>(s));
      return 0;
    case 5:
      *value = q->threads;
      return 0;
    case 6: {
      // An incumbent objective of 1e75 or more stands for no solution, so merely having a store
      // does not make the answer 1.
      const auto *st = static_cast<const MipSearchState *>(q->search);
      if (st == nullptr || st->incumbent == nullptr) return 1811;
      *value = mipincum_get_sol_objective(st->incumbent) < 1e75 ? 1 : 0;
      return 0;
    }
    case 9:
    case 10: {
      // The node being processed: relaxation and branching contexts, and
      // candidates found at a node (source 111).
      const MipNode *node = nullptr;
      // The record pointer is untyped and context_id alone says which type it points to. A cast
      // that does not match the context would read the wrong layout, so a context not named here
      // leaves node null.
      if (q->record != nullptr) {
        if (q->context_id == ZLVCB_CTX_RELAXATION)
          node = static_cast<const MipNode *>(static_cast<RelaxationRecord *>(q->record)->node);
        else if (q->context_id == ZLVCB_CTX_BRANCHING)
          node = static_cast<const MipNode *>(static_cast<BranchingRecord *>(q->record)->node);
        else if (q->context_id == ZLVCB_CTX_CANDIDATE && static_cast<CandidateRecord *>(q->record)->kind == 111)
          node = static_cast<const MipNode *>(static_cast<CandidateRecord *>(q->record)->node);
      }
      // This also covers candidates of kinds 117, 118 and 119, for which no node is reported even
      // if the record holds one.
      if (node == nullptr) return 1811;
      *value = which == 9 ? node->seq : node->depth;
      return 0;
    }
    case 11:
      if (q->context_id != ZLVCB_CTX_CANDIDATE || q->record == nullptr) return 1811;
      *value = static_cast<CandidateRecord *>(q->record)->kind;
      return 0;
    case 12:
    case 14: {
      if (no_progress || s == nullptr) return 1811;
      // The state is the local search's when there is one, so the pass index and the open-node
      // count describe that search.
      const auto *st = static_cast<const MipSearchState *>(s);
      *value = which == 12 ? st->info.pass_index : mipbb_nodesleft(st, st->stats.open_nodes);
      return 0;
    }
    case 13:
      if (q->context_id != ZLVCB_CTX_RELAXATION || q->record == nullptr) return 1811;
      *value = static_cast<RelaxationRecord *>(q->record)->after_cut_loop;
      return 0;
  }
  return 1003;
}

int callback_getinfoint(CallbackContext *q, int which, int32_t *value) {
  // The code is filtered before anything is evaluated. Codes that only the double entry answers,
  // such as 3 or 8, get 1003 here.
  switch (which) {
    case 0: case 1: case 2: case 5: case 6: case 9: case 10: case 11: case 12: case 13: case 14:
      break;
    default:
      return 1003;
  }
  ZLVENV *env = q->env;
  // The scope object lives until the function returns, so the lookup below runs inside the
  // uncosted section.
  DetUncostedScope untimed(env);
  int64_t v = 0;
  int rc = callback_getinfovalue(q, which, &v);
  if (rc != 0) return rc;
  // Out of range, *value is left untouched, unlike in put_int, which stores a clamped number along
  // with 1810.
  if (v < INT32_MIN || v > INT32_MAX) return 1810;
  *value = int32_t(v);
  return 0;
}

int callback_getinfolong(CallbackContext *q, int which, int64_t *value) {
  // Codes 11, 12 and 13 are answered by the int entry only and get 1003 here; the remaining codes
  // are common to both.
  switch (which) {
    case 0: case 1: case 2: case 5: case 6: case 9: case 10: case 14:
      break;
    default:
      return 1003;
  }
  DetUncostedScope untimed(q->env);
  return callback_getinfovalue(q, which, value);
}

int callback_getinfodbl(CallbackContext *q, int which, double *value) {
  const bool no_progress =
      q->context_id == ZLVCB_CTX_THREAD_UP || q->context_id == ZLVCB_CTX_THREAD_DOWN;
  ZLVENV *env = q->env;
  switch (which) {
    case 3:
      if (no_progress) return 1811;
      {
        const auto *st = static_cast<const MipSearchState *>(q->search);
        // The incumbent comes from q->search even when a local search is set. With none, the value
        // is 1e75 before the sense is applied, so a maximise problem reports -1e75.
        const double v = st != nullptr && st->incumbent != nullptr ? mipincum_get_sol_objective(st->incumbent) : kInf;
        *value = (v < kInf ? v : kInf) * problem_sense(q->problem != nullptr ? q->problem : q->search_problem);
        return 0;
      }
    case 4: {
      if (no_progress) return 1811;
      // With no search at all the bound is infinite on the side away from the optimum: -1e75 when
      // minimising and +1e75 when maximising.
      if (q->search == nullptr && q->local_search == nullptr) {
        *value = -kInf * problem_sense(q->problem != nullptr ? q->problem : q->search_problem);
        return 0;
      }
      const auto *st =
          static_cast<const MipSearchState *>(q->local_search != nullptr ? q->local_search : q->search);
      double b = st->tracker != nullptr ? mipzbest_get_bound(st->tracker) : -kInf;
      // The strongest of three lower bounds wins. With 12 from the tracker, 10 as global bound and
      // 12.5 at the restart the result is 12.5, reported as -12.5 for a maximise problem.
      b = std::fmax(b, std::fmax(st->info.global_lower_bound, st->info.bound_at_restart));
      *value = b * problem_sense(q->problem != nullptr ? q->problem : q->search_problem);
      return 0;
    }
    case 7:
      if (env == nullptr) return 1003;
      *value = zeit_now_by_clock(env);
      return 0;
    case 8: {
      if (env == nullptr) return 1811;
      // The current counter may be a dummy while uncosted sections are open, so the real one is
      // looked up before its count is turned into ticks.
      DetClock *k = costed_counter(env);
      if (k == nullptr) {
        *value = std::numeric_limits<double>::infinity();
        return 0;
      }
      *value = detmt_count_to_ticks(k->count) + detmt_count_to_ticks(uint64_t(env->tick_offset));
      return 0;
    }
  }
  return 1003;
}

// ---- MIP origins of the callback information -----------------------------------------

const void *callback_mip_origin_problem(const void *cbdata) {
  // Null is accepted because the entry check calls this before cbdata has been tested. The solved
  // problem is preferred and lp is the fallback, the same choice as in callback_mip_origin_info.
  const auto *run = static_cast<const MipRunContext *>(cbdata);
  if (run == nullptr) return nullptr;
  return run->solved != nullptr ? run->solved : run->lp;
}

namespace {

// Works by the rule of put_int, clamping and returning 1810, but stores through an int32_t pointer
// for the MIP codes.
int put_int_clamped(void *result, int64_t v) {
  int32_t *out = static_cast<int32_t *>(result);
  if (v > INT32_MAX || v < INT32_MIN) {
    *out = v > INT32_MAX ? INT32_MAX : INT32_MIN;
    return 1810;
  }
  *out = int32_t(v);
  return 0;
}

// Type counts of the search's cuts: the cut pool's, else those the state
// keeps.
void cut_counts(const MipSearchState *st, int32_t out[kMipCutTypes]) {
  // The first pool wins if both exist; they are never added together. The pool's array must hold
  // kMipCutTypes entries, since the loop copies that many.
  const CutPool *pool = st->cutpool1 != nullptr ? st->cutpool1 : st->cutpool2;
  const int32_t *c = pool != nullptr ? mipcpool_typecounts(pool) : nullptr;
  for (int k = 0; k < kMipCutTypes; ++k) out[k] = c != nullptr ? c[k] : st->stats.cut_counts[k];
}

}  // namespace

int callback_mip_origin_info(ZLVENV *env, void *cbdata, int which, void *result) {
  auto *run = static_cast<MipRunContext *>(cbdata);
  if (run == nullptr || run->state == nullptr || run->env == nullptr) return 1006;
  MipSearchState *st = run->state;
  ZLVLP *current = run->solved != nullptr ? run->solved : run->lp;
  // Two problems are in play: sense and the relative gap come from the one being solved, while
  // code 17 and the Benders count use the user's original.
  ZLVLP *user = run->original != nullptr ? run->original : current;
  const double sense = problem_sense(current != nullptr ? current : user);
  DetUncostedScope untimed(env);
  double v = 0.0;
  // The time codes are read from the run's own environment, which need not be the env passed in.
  if (frame_value(run->env, which, &v)) {
    *static_cast<double *>(result) = v;
    return 0;
  }
  const MipIncumbentStore *inc = st->incumbent;
  const double best = inc != nullptr ? mipincum_get_sol_objective(inc) : kInf;
  const bool has_incumbent = best < kInf;
  // Yields the bound in minimise form, by the same maximum of three as code 4 of
  // callback_getinfodbl. Code 102 applies the sense, while the gap in code 125 takes the value
  // raw.
  auto bound = [&]() {
    double b = st->tracker != nullptr ? mipzbest_get_bound(st->tracker) : -kInf;
    return std::fmax(b, std::fmax(st->info.global_lower_bound, st->info.bound_at_restart));
  };
  int32_t cuts[kMipCutTypes];
  auto dbl = [&](double x) {
    *static_cast<double *>(result) = x;
    return 0;
  };
  switch (which) {
    case 17: *static_cast<void **>(result) = user; return 0;
    // Without an incumbent the answer is the worst value for the sense: 1e75 when minimising and
    // -1e75 when maximising.
    case 101: return dbl(has_incumbent ? best * sense : (sense >= 0 ? kInf : -kInf));
    case 102: return dbl(bound() * sense);
    case 103: return put_int_clamped(result, mipsoln_nodecount(st));
    case 104: return put_int_clamped(result, mipbb_nodesleft(st, st->stats.open_nodes));
    case 105: return put_int_clamped(result, mipsoln_itcount(st));
    case 106: return dbl((inc != nullptr ? mipincum_get_cutoff(inc) : kInf) * sense);
    case 109: return put_int_clamped(result, has_incumbent ? 1 : 0);
    case 113: return put_int_clamped(result, run->probe_phase);
    case 114: return dbl(run->progress[0]);
    case 116: return dbl(run->progress[1]);
    case 118: return dbl(run->progress[2]);
    case 121: return dbl(run->progress[3]);
    case 123: return put_int_clamped(result, run->flag_b);
    case 124: return put_int_clamped(result, 1);  // no record is attached to the run context
    case 125:
      // best and bound() are both in minimise form here, and objsen is passed so that the helper
      // knows the sense. Without an incumbent the gap is reported as 1e75.
      return dbl(has_incumbent ? miputil_reldiff(current != nullptr && current->lpdata != nullptr ? current->lpdata->objsen : 1,
                                                 best, bound())
                               : kInf);
    case 127:
    case 128:
    case 129:
    case 130:
    case 131:
    case 132: {
      KappaStats *k = st->kappa;
      // The count is tested first, so the statistics are read only when at least one basis was
      // sampled.
      if (k == nullptr || mipkappa_count_sampled(env, k) <= 0) return 1269;
      switch (which) {
        case 127: return dbl(mipkappa_frac_stable(env, k));
        case 128: return dbl(mipkappa_frac_suspicious(env, k));
        case 129: return dbl(mipkappa_frac_unstable(env, k));
        case 130: return dbl(mipkappa_frac_illposed(env, k));
        case 131: return dbl(mipkappa_max_condition(env, k));
        default: return dbl(mipkappa_attention_level(env, k));
      }
    }
    // Codes 140 to 142 repeat 103 to 105 at 64 bits, so the caller must pass storage of that
    // width.
    case 140: *static_cast<int64_t *>(result) = mipsoln_nodecount(st); return 0;
    case 141: *static_cast<int64_t *>(result) = mipbb_nodesleft(st, st->stats.open_nodes); return 0;
    case 142: *static_cast<int64_t *>(result) = mipsoln_itcount(st); return 0;
    default: break;
  }
  // Cut counts by the node log's type names.
  struct Count {
    int code;
    int types[3];
  };
  // Each entry names a code and up to three type indices to add, with -1 for an unused slot. If
  // types 15, 26 and 27 count 4, 0 and 2, code 134 returns 6. Every index must stay below
  // kMipCutTypes, the length of cuts.
  static const Count kCounts[] = {
      {107, {3, -1, -1}},  {108, {0, 25, 24}}, {110, {2, -1, -1}},  {111, {1, -1, -1}},   {112, {8, -1, -1}},
      {115, {4, -1, -1}},  {117, {7, -1, -1}}, {119, {6, -1, -1}},  {120, {5, -1, -1}},   {122, {9, -1, -1}},
      {126, {10, -1, -1}}, {133, {14, -1, -1}}, {134, {15, 26, 27}}, {135, {16, -1, -1}}, {136, {17, -1, -1}},
      {137, {21, -1, -1}},
  };
  for (const Count &c : kCounts) {
    if (c.code != which) continue;
    // The counts are fetched only once a code has matched, so an unknown code costs no pool
    // lookup.
    cut_counts(st, cuts);
    // The sum is kept in 64 bits so that adding several 32-bit counts cannot wrap before
    // put_int_clamped checks the range.
    int64_t n = 0;
    for (int t : c.types)
      if (t >= 0) n += cuts[t];
    // Benders cuts also count those the master record of the problem's
    // partition holds.
    if (which == 137) n += zlvbenders_link->zlvbenders_master_cut_count(user);
    return put_int_clamped(result, n);
  }
  return 1003;
}
