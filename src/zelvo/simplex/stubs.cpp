// Optimiser entry bodies and runners.
#include "zelvo/simplex/stubs.h"

#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/lpsolve.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preslvwrite.h"
#include "zelvo/simplex/multiopt.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/simplex/stubs_link.h"
#include "zelvo/simplex/zlvsift.h"

// Runs the library's optimising calls in two layers: bodies that decide where the work runs, and
// runners that call an engine. A typical body drops the advanced start as Advance asks, then tests
// worker_nesting: at 0 it opens a parallel region with the busy count raised, otherwise it does
// the work in line. The stubs_run_ runners refuse multi-objective problems, push a limit frame and
// hand over to the engine. Many engines, and the multi-objective test itself, are reached through
// this table, which starts null and must be set before the first such call. The entry mark, set by
// a region and cleared by the MIP runner, tells the outermost MIP run from nested ones.
const StubsLink *stubs_link = nullptr;

namespace {

// Status for a generic callback with a non-zero mask, returned by the frames that refuse one.
constexpr int kUnsupported = 1811;
// Status of the single-objective runners and dispatchers when the problem has several objectives.
constexpr int kMultiObjective = 1070;
// Status of stubs_mipopt when the Benders strategy is above 0 but stubs_benders_wanted says no.
constexpr int kBendersRefused = 2004;
// A parameter id, not a status like the three above. It has to be constexpr because
// simparam::int_or takes it as a template argument.
constexpr int kHiddenMipThreads = 2014;

// ---- Engines of other subsystems -------------------------------------------
// Each entry hands its arguments unchanged to the engine of its subsystem.

// The LP simplex entry.
int engine_lp_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return lpsolve_primal(env, lp, timer);
}
int engine_lp_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return lpsolve_dual(env, lp, timer);
}
// The QP simplex entry.
int engine_qp_simplex(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t algorithm, int32_t mode) {
  return stubs_link->qpsplx_opt(env, lp, timer, algorithm, mode);
}
// The barrier driver, for linear and quadratic objectives alike (a QP
// asked to cross over goes on to the QP crossover); it interprets the
// crossover selector itself (1292 for one it does not know).
int engine_barrier(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t selector) {
  return stubs_link->hybopt_baropt(env, lp, timer, selector);
}
// The network-first optimiser; it interprets the finishing method letter
// itself (1292 for one it does not know).
int engine_network(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t letter) {
  return stubs_link->netmain_opt(env, lp, timer, letter);
}
// The sifting optimiser.
int engine_sifting(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return zlvsift_optimize(env, lp, timer);
}
int engine_mip(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) { return stubs_link->mipopt_run(env, lp, timer, nullptr); }
// The Benders decomposition entry.
int engine_benders(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) { return stubs_link->zlvbenders_opt(env, lp, timer); }
int engine_multiobj(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets) {
  return stubs_link->zlvmultiobj_optimize(env, lp, sets);
}

// ---- Busy counts ------------------------------------------------------------

void busy_raise(ZLVLP *lp) {
  // A count rather than a flag, because calls nest: a region raises it, and an in-line call on the
  // same problem raises it again. A null problem is ignored here and in busy_lower, so callers can
  // pair the two without a test of their own.
  if (lp != nullptr) ++lp->busy_count;
}
void busy_lower(ZLVLP *lp) {
  if (lp != nullptr) --lp->busy_count;
}

// Reads env without a check, so callers that may hold a null or foreign environment test that
// first, as stubs_lpopt and stubs_netprimopt do.
bool is_root(ZLVENV *env) { return env->worker_nesting == 0; }

bool quad_type(const ZLVLP *lp) { return ouris_is_qp(lp) != 0; }

bool callback_registered(ZLVLP *lp) {
  // A callback whose mask is 0 counts as not registered, and so does a null problem.
  const GenericCallback *g = lp != nullptr ? callback_problem_generic(lp) : nullptr;
  return g != nullptr && g->mask != 0;
}

// Runs fn under a limit frame from the time and tick limits. A work
// array that throws inside ends the run with 1001; the frame is popped
// all the same, so that a later run does not inherit its limits.
template <class Fn>
int under_limits(ZLVENV *env, Fn fn) {
  // The frame is a local whose address goes to the push, so the pop has to happen before this
  // function returns. That is why fn's status is kept in a variable instead of being returned from
  // inside the try block.
  LimitFrame frame{};
  // Both limits are read anew on each entry; 1e75 is the fallback, large enough to act as no
  // limit.
  callback_limits_push(env, &frame, simparam::dbl_or<ZLV_PARAM_TILIM>(env, 1e75),
                       simparam::dbl_or<ZLV_PARAM_DETTILIM>(env, 1e75));
  int status = 0;
  try {
    status = fn();
  } catch (const std::bad_alloc &) {
    status = 1001;
  }
  callback_limits_pop(env);
  return status;
}

// ---- Regions -------------------------------------------------------------------

using Runner3 = int (*)(ZLVENV *, ZLVLP *, TimerRecord *);
using Runner4 = int (*)(ZLVENV *, ZLVLP *, TimerRecord *, int32_t);

// Arguments of one region run. Either fn3 or fn4 is set and the other is null; arg is passed on
// only with fn4.
struct RunArgs {
  TimerRecord *timer;
  int32_t arg;
  Runner3 fn3;
  Runner4 fn4;
};

// Sets the entry mark for the time of the runner.
int stubs_par_thunk(ZLVENV *env, ParallelCall *call) {
  auto *a = static_cast<RunArgs *>(call->args);
  // The mark tells stubs_run_mipopt that it was entered straight from a region. That runner clears
  // it early, and the reset below covers the runners that never look at it.
  stubs_set_entry_mark(env, 1);
  const int status = a->fn3(env, static_cast<ZLVLP *>(call->object), a->timer);
  stubs_set_entry_mark(env, 0);
  return status;
}

// The form for runners with an extra argument. It leaves the entry mark alone; the MIP runner,
// which reads the mark, is handed over as fn3 and so goes through stubs_par_thunk.
int stubs_par_thunk4(ZLVENV *env, ParallelCall *call) {
  auto *a = static_cast<RunArgs *>(call->args);
  return a->fn4(env, static_cast<ZLVLP *>(call->object), a->timer, a->arg);
}

// Raises the busy count and runs the runner in a region of n threads.
int run_region(ZLVENV *env, ZLVLP *lp, int32_t n, RunArgs args) {
  busy_raise(lp);
  // args is this function's own by-value copy, so the pointer stays good until par_run_parallel
  // has returned.
  ParallelCall call{lp, 1, &args};
  // A non-null fn4 decides the thunk, so a caller that wants fn3 has to leave fn4 null.
  const int status = par_run_parallel(env, &call, args.fn4 != nullptr ? stubs_par_thunk4 : stubs_par_thunk, n,
                            par_is_deterministic(env));
  busy_lower(lp);
  return status;
}

// The runner in line, the busy count raised around it.
template <class Fn>
int run_inline(ZLVLP *lp, Fn fn) {
  busy_raise(lp);
  const int status = fn();
  busy_lower(lp);
  return status;
}

// The common frame of the simplex, barrier, network, sifting and concurrent
// bodies: drop the start as Advance asks, refuse a registered generic
// callback at the root, then the region or the work in line.
int simplex_frame(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t n, Runner3 fn3,
                  Runner4 fn4, int32_t arg, bool check_inline) {
  // This comes before the callback test, so a call refused with 1811 has already had its start
  // dropped where Advance asks for it.
  stubs_discard_advanced_start(env, lp);
  if (is_root(env)) {
    // Returning here, ahead of run_region, leaves the busy count untouched. In a worker the test
    // is not made, so a nested solve goes ahead even with a callback registered.
    if (callback_registered(lp)) return kUnsupported;
    return run_region(env, lp, n, RunArgs{timer, arg, fn3, fn4});
  }
  return run_inline(lp, [&] {
    // Set by the two barrier bodies. The return inside leaves only the lambda, so run_inline still
    // lowers the busy count after a failed check.
    if (check_inline) {
      const int s = api_check_env_lp(env, lp);
      if (s != 0) return s;
    }
    return fn4 != nullptr ? fn4(env, lp, timer, arg) : fn3(env, lp, timer);
  });
}

int32_t simplex_threads(ZLVENV *env, ZLVLP *lp) {
  // Only quadratic problems get more than one thread here: with a maximum of 8, a linear problem
  // still opens a region of 1 and a quadratic one a region of 8.
  return quad_type(lp) ? par_getmaxthreads(env) : 1;
}

// Sifting and the concurrent optimiser run without a limit frame of the
// caller's: each engine pushes its own.
int run_sift(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return engine_sifting(env, lp, timer);
}

// Takes the barrier flag as a fourth argument, which is why stubs_concurrentopt passes it as fn4.
int run_concurrent(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t barrier) {
  return multiopt_concurrent(env, lp, timer, barrier);
}

int run_benders(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return engine_benders(env, lp, timer);
}

// The decomposition at the root: hidden parameter 2014 saved and restored.
int benders_region(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // Read before anything runs, so that the value put back after the region is the caller's,
  // whatever the run did to it and whatever status it ended with.
  const int32_t saved = simparam::int_or<kHiddenMipThreads>(env, 0);
  stubs_discard_advanced_start(env, lp);
  const int status =
      run_region(env, lp, par_getmaxthreads(env), RunArgs{timer, 0, run_benders, nullptr});
  zlvparams_set_int(env, kHiddenMipThreads, saved);
  return status;
}

int benders_strategy(ZLVENV *env) { return simparam::int_or<ZLV_PARAM_BENDERSSTRATEGY>(env, 0); }

// The long annotation naming the decomposition's partition.
bool has_partition_annotation(const ZLVLP *lp) {
  // Both tests are needed: the lookup must succeed and must also have replaced the -1 with a real
  // index.
  int32_t index = -1;
  return annotate_getlongannotationindex(nullptr, lp, "zlvBendersPartition", &index) == 0 && index >= 0;
}

}  // namespace

// For ids chosen at run time; the simparam templates used elsewhere in this code need the id at
// compile time.
int32_t stubs_int_param(ZLVENV *env, int id, int32_t fallback) { return zlvparams_int_or(env, id, fallback); }

double stubs_dbl_param(ZLVENV *env, int id, double fallback) { return zlvparams_dbl_or(env, id, fallback); }

// ---- Busy counts and entry marks ------------------------------------------------

int32_t stubs_busy_count(const ZLVLP *lp) { return lp != nullptr ? lp->busy_count : 0; }

int32_t stubs_entry_mark(const ZLVENV *env) { return env != nullptr ? env->entry_mark : 0; }

void stubs_set_entry_mark(ZLVENV *env, int32_t mark) {
  if (env != nullptr) env->entry_mark = mark;
}

int stubs_is_multiobj(const ZLVLP *lp) { return stubs_link->zlvmultiobj_is_multiobj(lp); }

// ---- Benders test -----------------------------------------------------------------

int stubs_benders_wanted(ZLVENV *env, ZLVLP *lp) {
  // A null problem has no partition record to free, so this leaves before the clean-up at the end.
  if (lp == nullptr) return 0;
  // Each later test runs only while yes still holds, which keeps a null env away from the
  // parameter reads. The answer is settled in one variable, without early returns, so that every
  // no reaches the clean-up of the partition record.
  bool yes = env != nullptr;
  if (yes) {
    const int32_t t = lp->probtype;
    // Problem types outside these four are never decomposed.
    yes = t == 0 || t == 1 || t == 3 || t == 4;
  }
  // A partition record found unusable (a master's copy) refuses the
  // decomposition.
  if (yes) yes = stubs_link->zlvbenders_get_partition_of(lp) == 0;
  // The -1 given when the answer is already no is also the strategy value that switches the
  // decomposition off.
  const int strategy = yes ? benders_strategy(env) : -1;
  if (yes) yes = strategy != -1;
  if (yes) {
    const bool annotated = has_partition_annotation(lp);
    // For type 1 either an annotation or a non-zero strategy is enough; the other types need the
    // annotation and a strategy other than 3. So strategy 1 without an annotation gives yes for
    // type 1 and no for type 0, and strategy 3 with an annotation gives yes for type 1 and no for
    // type 0.
    yes = lp->probtype == 1 ? (annotated || strategy != 0) : (annotated && strategy != 3);
  }
  // A no frees the partition record; without an environment the
  // problem's root environment gives the allocator.
  if (!yes && lp->benders != nullptr) {
    ZLVENV *owner = env != nullptr ? env : lp->root_env;
    // Takes the address of the field, not its value, so the callee can change the problem's own
    // pointer. With neither environment at hand the record stays where it is.
    if (owner != nullptr) stubs_link->zlvbenders_free_partition(owner, &lp->benders);
  }
  return yes ? 1 : 0;
}

// Whether the decomposition applies to a problem the tuning tool runs: the
// same rule as for an optimising call.
int stubs_benders_applies(ZLVENV *env, ZLVLP *lp) { return stubs_benders_wanted(env, lp); }

// ---- Runners -------------------------------------------------------------------------

int stubs_run_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // Refused before the limit frame is pushed, so there is nothing to undo on this path.
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  return under_limits(env, [&] {
    // The fourth argument picks the algorithm of the QP simplex: 1 here, 2 in stubs_run_dual. Mode
    // is 0 in both and 1 only when the call comes through the network runner.
    return quad_type(lp) ? engine_qp_simplex(env, lp, timer, 1, 0)
                         : engine_lp_primal(env, lp, timer);
  });
}

int stubs_run_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  return under_limits(env, [&] {
    return quad_type(lp) ? engine_qp_simplex(env, lp, timer, 2, 0)
                         : engine_lp_dual(env, lp, timer);
  });
}

int stubs_run_barrier(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t selector) {
  // Checked again here although the barrier bodies check in line, because the region path and the
  // thread-level solves arrive without that check.
  const int s = api_check_env_lp(env, lp);
  if (s != 0) return s;
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  return under_limits(env, [&] { return engine_barrier(env, lp, timer, selector); });
}

int stubs_run_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // Passes the selector -1, whereas the automatic choices in the LP and QP dispatchers pass 0; the
  // engine is left to tell them apart.
  return stubs_run_barrier(env, lp, timer, -1);
}

int stubs_run_network(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t letter) {
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  return under_limits(env, [&] {
    // A quadratic problem never reaches the network engine. Whatever the letter, it is solved by
    // the QP simplex with algorithm 1; a letter other than 1, 'P' or 'p' only adds the warning.
    // stubs_qpopt and stubs_solve_qp pass 'p', so they stay quiet.
    if (quad_type(lp)) {
      if (letter != 1 && letter != 'P' && letter != 'p')
        message_printf(env, env_warning_channel(env),
                       "The method should be primal simplex for QP in ZLVhybnetopt.\n");
      return engine_qp_simplex(env, lp, timer, 1, 1);
    }
    return engine_network(env, lp, timer, letter);
  });
}

int stubs_run_mipopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  const int32_t saved = simparam::int_or<kHiddenMipThreads>(env, 0);
  // Takes the mark and clears it at once. A MIP run started from inside this one on the same
  // environment then finds 0, and skips the opening and closing callback calls that belong to the
  // outermost run.
  const bool entered = stubs_entry_mark(env) != 0;
  if (entered) stubs_set_entry_mark(env, 0);
  int status = api_check_env_lp(env, lp);
  if (status == 0 && stubs_is_multiobj(lp)) status = kMultiObjective;
  if (status != 0) return status;
  auto *block = static_cast<ParamBlock1 *>(env->params1);
  // Function and handle are copied before the run, so the calls with code 0 and code 1 reach the
  // same hook even if the registration changes in between.
  auto profile = reinterpret_cast<ProfileCallbackFunc>(block->prof_callback.func);
  void *profile_handle = block->prof_callback.handle;
  status = under_limits(env, [&] {
    if (profile != nullptr) profile(env, 0, profile_handle);
    int s = 0;
    // skip keeps the engine from running; thread_down says whether the closing callback call is
    // owed. They are separate because a failed opening call skips the engine but still gets the
    // closing call, while a stop requested by the callback gets neither.
    bool skip = false, thread_down = entered;
    if (entered) {
      int stopped = 0;
      // Made before the engine starts and only when entered from a region. A stop is tested ahead
      // of the status and turns it into 0, so a run ended by the callback does not come back as an
      // error.
      s = callback_invoke_ctx2_incumbent(env, lp, 1, &stopped);
      if (stopped != 0) {
        // The callback stopped the run: the status is on the problem.
        skip = true;
        thread_down = false;
        s = 0;
      } else if (s != 0) {
        skip = true;
      }
    }
    if (!skip) s = engine_mip(env, lp, timer);
    // Looked up after the engine has finished rather than before, so the closing call follows the
    // registration as it stands now. It is made only if bit 4 of the mask is set.
    const GenericCallback *g = callback_problem_generic(lp);
    if (thread_down && g != nullptr && (g->mask & 4) != 0)
      callback_invoke_ctx4(env, g->func, g->handle, &env->cb_context, 1);
    if (profile != nullptr) profile(env, 1, profile_handle);
    return s;
  });
  zlvparams_set_int(env, kHiddenMipThreads, saved);
  return status;
}

// ---- Thread-level solves --------------------------------------------------------

int stubs_solve_lp(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  // Called for its side effect, so the answer is dropped: a no frees the problem's partition
  // record. A yes changes nothing here, since this path goes on to an ordinary LP method either
  // way.
  if (env != nullptr && lp != nullptr) stubs_benders_wanted(env, lp);
  int32_t method = 0;
  const int s = multiopt_choose_method(env, lp, 1, &method);
  if (s != 0) return s;
  switch (method) {
    case 1: return stubs_run_primal(env, lp, timer);
    case 2: return stubs_run_dual(env, lp, timer);
    case 3: return stubs_run_network(env, lp, timer, 'd');
    case 4: return stubs_run_barrier(env, lp, timer, 0);
    case 5: return run_sift(env, lp, timer);
    case 6: return multiopt_concurrent(env, lp, timer, 1);
    default: return 0;
  }
}

int stubs_solve_qp(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  // Target 3 sends the quadratic problem to the MIP runner before QPMETHOD is looked at, so the
  // method setting has no say in that case. stubs_qpopt makes the same choice with the body in
  // place of the runner.
  if (simparam::int_or<ZLV_PARAM_OPTIMALITYTARGET>(env, 0) == 3) return stubs_run_mipopt(env, lp, timer);
  switch (simparam::int_or<ZLV_PARAM_QPMETHOD>(env, 0)) {
    // Method 0 takes the same path as 4, the barrier with selector 0.
    case 0:
    case 4: return stubs_run_barrier(env, lp, timer, 0);
    case 1: return stubs_run_primal(env, lp, timer);
    case 2: return stubs_run_dual(env, lp, timer);
    case 3: return stubs_run_network(env, lp, timer, 'p');
    case 5: return run_sift(env, lp, timer);
    case 6: return multiopt_concurrent(env, lp, timer, 1);
    default: return 0;
  }
}

// ---- Bodies ------------------------------------------------------------------------

int stubs_primopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // The last argument asks for no extra check in line; only the two barrier bodies pass true.
  return simplex_frame(env, lp, timer, simplex_threads(env, lp), stubs_run_primal, nullptr, 0,
                       false);
}

int stubs_dualopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return simplex_frame(env, lp, timer, simplex_threads(env, lp), stubs_run_dual, nullptr, 0,
                       false);
}

int stubs_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return simplex_frame(env, lp, timer, par_getmaxthreads(env), stubs_run_baropt, nullptr, 0,
                       true);
}

int stubs_hybbaropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t selector) {
  return simplex_frame(env, lp, timer, par_getmaxthreads(env), nullptr, stubs_run_barrier,
                       selector, true);
}

int stubs_hybnetopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t letter) {
  return simplex_frame(env, lp, timer, par_getmaxthreads(env), nullptr, stubs_run_network, letter,
                       false);
}

int stubs_siftopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  return simplex_frame(env, lp, timer, par_getmaxthreads(env), run_sift, nullptr, 0, false);
}

int stubs_concurrentopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t barrier) {
  // Takes its thread count from par_threads_for instead of par_getmaxthreads, which the other
  // many-threaded bodies here use.
  return simplex_frame(env, lp, timer, par_threads_for(env, 1, nullptr), nullptr, run_concurrent,
                       barrier, false);
}

int stubs_lpopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // The order of the tests matters. The Benders test comes before is_root, so a no frees the
  // partition record in a worker too, and a worker that gets a yes still falls through to an
  // ordinary method. It also comes before the multi-objective refusal, so a problem accepted for
  // decomposition at the root never reaches that refusal.
  if (env != nullptr && lp != nullptr && stubs_benders_wanted(env, lp) && is_root(env))
    return benders_region(env, lp, timer);
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  int32_t method = 0;
  const int s = multiopt_choose_method(env, lp, 1, &method);
  if (s != 0) return s;
  switch (method) {
    case 1: return stubs_primopt(env, lp, timer);
    // The cases call bodies, each of which opens its own region at the root or runs in line in a
    // worker; this function therefore raises no busy count itself.
    case 2: return stubs_dualopt(env, lp, timer);
    case 3: return stubs_hybnetopt(env, lp, timer, 'd');
    case 4: return stubs_hybbaropt(env, lp, timer, 0);
    case 5: return stubs_siftopt(env, lp, timer);
    case 6: return stubs_concurrentopt(env, lp, timer, 1);
    default: return 0;
  }
}

int stubs_qpopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  if (stubs_is_multiobj(lp)) return kMultiObjective;
  if (simparam::int_or<ZLV_PARAM_OPTIMALITYTARGET>(env, 0) == 3) return stubs_mipopt(env, lp, timer);
  switch (simparam::int_or<ZLV_PARAM_QPMETHOD>(env, 0)) {
    case 0:
    case 4: return stubs_hybbaropt(env, lp, timer, 0);
    case 1: return stubs_primopt(env, lp, timer);
    case 2: return stubs_dualopt(env, lp, timer);
    case 3: return stubs_hybnetopt(env, lp, timer, 'p');
    case 5: return stubs_siftopt(env, lp, timer);
    case 6: return stubs_concurrentopt(env, lp, timer, 1);
    default: return 0;
  }
}

int stubs_mipopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // Saved ahead of all three root outcomes and the worker path, and put back once at the end, so
  // each of them leaves the parameter as it was found. benders_region does the same inside; the
  // two nest without harm because both hold the same value.
  const int32_t saved = simparam::int_or<kHiddenMipThreads>(env, 0);
  stubs_discard_advanced_start(env, lp);
  int status = 0;
  if (is_root(env)) {
    // With strategy -1 the test says no and the next branch is not taken, so the ordinary MIP
    // region runs. With strategy 3 and problem type 0 the test also says no, but 3 is above 0, so
    // the call ends with 2004.
    if (lp != nullptr && stubs_benders_wanted(env, lp)) {
      status = benders_region(env, lp, timer);
    } else if (benders_strategy(env) > 0) {
      // A decomposition was asked for but the test refused it.
      status = kBendersRefused;
    } else {
      // Passed as fn3 so that stubs_par_thunk raises the entry mark, which the runner needs to
      // make its opening and closing callback calls.
      status = run_region(env, lp, par_getmaxthreads(env),
                          RunArgs{timer, 0, stubs_run_mipopt, nullptr});
    }
  } else {
    // Goes straight to the runner without setting the entry mark, so a MIP solved inside a worker
    // does not repeat the outer run's callback calls.
    status = run_inline(lp, [&] { return stubs_run_mipopt(env, lp, timer); });
  }
  zlvparams_set_int(env, kHiddenMipThreads, saved);
  return status;
}

int stubs_bendersopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  // Asks no Benders test first: this call is an explicit request, so strategy and annotation are
  // left to the engine.
  if (is_root(env)) return benders_region(env, lp, timer);
  const int32_t saved = simparam::int_or<kHiddenMipThreads>(env, 0);
  stubs_discard_advanced_start(env, lp);
  const int status = run_inline(lp, [&] { return engine_benders(env, lp, timer); });
  zlvparams_set_int(env, kHiddenMipThreads, saved);
  return status;
}

namespace {

struct MultiObjArgs {
  const ZLVCPARAMSETptr *sets;
};

int stubs_par_multiobjopt(ZLVENV *env, ParallelCall *call) {
  auto *a = static_cast<MultiObjArgs *>(call->args);
  // Raises the mark as stubs_par_thunk does. A stubs_run_mipopt reached while it is up takes it
  // and clears it, so of several such runs on this environment only the first counts as entered
  // from the region.
  stubs_set_entry_mark(env, 1);
  const int status = engine_multiobj(env, static_cast<ZLVLP *>(call->object), a->sets);
  stubs_set_entry_mark(env, 0);
  return status;
}

// Distinct objective priorities of the problem: one parameter set each.
int32_t num_priorities(ZLVENV *env, const ZLVLP *lp) {
  // A pointer that is not a valid problem gives 0, so the loop over the parameter sets does not
  // run.
  return ouris_is_problem(lp) ? stubs_link->zlvmultiobj_num_priorities(env, lp) : 0;
}

}  // namespace

int stubs_multiobjopt(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets) {
  stubs_discard_advanced_start(env, lp);
  // In a worker the sets go to the engine as they are; their thread counts matter only for sizing
  // a region.
  if (!is_root(env)) return run_inline(lp, [&] { return engine_multiobj(env, lp, sets); });
  int32_t n = par_getmaxthreads(env);
  if (sets != nullptr) {
    const int32_t p = num_priorities(env, lp);
    // sets must hold one entry per distinct priority; null entries are allowed and leave n alone.
    // The region has to be wide enough for the most demanding set, so n can only grow. With a
    // maximum of 4 and 8 cores, a set asking for 2 threads keeps n at 4, and one that asks for 0,
    // or cannot be read, counts as 8 and raises n to 8.
    for (int32_t i = 0; i < p; ++i) {
      if (sets[i] == nullptr) continue;
      int32_t t = 0;
      if (paramset_getint(env, sets[i], ZLV_PARAM_THREADS, &t) != 0 || t == 0)
        t = par_core_count(env);
      if (t > n) n = t;
    }
  }
  busy_raise(lp);
  MultiObjArgs args{sets};
  ParallelCall call{lp, 1, &args};
  const int status = par_run_parallel(env, &call, stubs_par_multiobjopt, n, par_is_deterministic(env));
  busy_lower(lp);
  return status;
}

// ---- The other optimising bodies ----------------------------------------------------------

namespace {

// Cores of the operations: each hands the call's arguments to its engine.
int core_populate(ZLVENV *env, ZLVLP *lp) { return stubs_link->solpool_populate(env, lp); }
int core_presolve(ZLVENV *env, ZLVLP *lp, int32_t method) {
  return preadv_presolve(env, lp, method);
}
int core_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, double *objoff) {
  return preutil_preslvwrite(env, lp, file, nullptr, objoff);
}
// The conflict refiner: the plain form with its two counts, the extended
// form with the caller's groups.
int core_refineconflict(ZLVENV *env, ZLVLP *lp, const StubsConflictArgs &a) {
  // kind 0 means the plain form, which reads only the two count pointers; any other kind reads the
  // group arrays and leaves the counts unused.
  if (a.kind == 0) return stubs_link->explain_refine_conflict(env, lp, a.confnumrows, a.confnumcols);
  return stubs_link->explain_print_conflict(env, lp, a.grpcnt, a.concnt, a.grppref, a.grpbeg, a.grpind,
                                a.grptype);
}
int core_refinemipstartconflict(ZLVENV *env, ZLVLP *lp, int32_t start, const StubsConflictArgs &a) {
  if (a.kind == 0) return stubs_link->mipstart_refineconflict(env, lp, start, a.confnumrows, a.confnumcols);
  return stubs_link->mipstart_refineconflictext(env, lp, start, a.grpcnt, a.concnt, a.grppref, a.grpbeg, a.grpind,
                                    a.grptype);
}
int core_robustopt(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objchg,
                   const double *maxchg) {
  return stubs_link->robust_robustopt(env, lp, lblp, ublp, objchg, maxchg);
}
int core_qpindefcertificate(ZLVENV *env, ZLVLP *lp, double *x) {
  // The cached changes are brought in first, and a failure there is returned without asking for a
  // certificate.
  const int s = cache_sync_lp(env, lp);
  return s != 0 ? s : stubs_link->qpfactor_indefcert(env, lp, x);
}
int core_embwrite(ZLVENV *env, ZLVLP *lp, const char *file) { return stubs_link->net_embwrite(env, lp, file, nullptr); }
int core_feasopt(ZLVENV *env, ZLVLP *lp, const StubsFeasoptArgs &a) {
  return stubs_link->zlvfeasopt_feasopt(env, lp, a.rhs, a.rng, a.lb, a.ub, a.extra);
}
int core_feasoptext(ZLVENV *env, ZLVLP *lp, const StubsConflictArgs &a) {
  return stubs_link->zlvfeasopt_feasoptext(env, lp, a.grpcnt, a.concnt, a.grppref, a.grpbeg, a.grpind,
                               a.grptype);
}
// The network simplex; the team-abort code stays inside the library.
int core_netprimopt(ZLVENV *env, ZLVNET *net) {
  const int s = stubs_link->netprim_opt(env, net, nullptr);
  return s == 9034 ? 0 : s;
}
int core_tune(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr fixed, ZLVPARAMSET **result,
              int32_t *tunestat) {
  return stubs_link->tune_driver(env, list, fixed, result, tunestat);
}

// A region function over a closure: the call's args point at it.
template <class Fn>
int closure_thunk(ZLVENV *env, ParallelCall *call) {
  // Fn must be exactly the type of the closure that args points at, since the cast from a void
  // pointer checks nothing. Callers get it right by writing decltype of the same variable.
  return (*static_cast<Fn *>(call->args))(env);
}

// Choices for other_frame. Braces with two values leave discard_start at true; the MIP-start
// refiners give a third value, false.
struct OtherFrame {
  bool refuse_callback;       // 1811 at the root with a generic callback registered
  bool limit_frame;           // a limit frame around the core at the root
  bool discard_start = true;  // the advanced start dropped as Advance asks
};

// The common frame of the other bodies: the advanced start dropped as
// Advance asks, then a region of n threads at the root (busy count raised
// around it) or the core in line inside a worker.
template <class Core>
int other_frame(ZLVENV *env, ZLVLP *lp, OtherFrame how, int32_t n, Core core) {
  if (how.discard_start) stubs_discard_advanced_start(env, lp);
  // In a worker neither the callback refusal nor the limit frame applies; the core just runs with
  // the busy count raised.
  if (!is_root(env)) return run_inline(lp, [&] { return core(env); });
  if (how.refuse_callback && callback_registered(lp)) return kUnsupported;
  // Captures how and core by reference and lives on this stack frame, as does the call record that
  // points at it, so both are good only until par_run_parallel returns. It works on the
  // environment it is handed, e, not on the outer env.
  auto region = [&](ZLVENV *e) {
    return how.limit_frame ? under_limits(e, [&] { return core(e); }) : core(e);
  };
  busy_raise(lp);
  ParallelCall call{lp, 1, &region};
  const int status = par_run_parallel(env, &call, closure_thunk<decltype(region)>, n, par_is_deterministic(env));
  busy_lower(lp);
  return status;
}

// The profiling hook of the environment, when one is registered.
void profile_hook(ZLVENV *env, int code) {
  // Tests the environment itself, because stubs_netprimopt runs its work even when env is not a
  // valid one.
  if (!ouris_is_env(env) || env->params1 == nullptr) return;
  auto *block = static_cast<ParamBlock1 *>(env->params1);
  auto fn = reinterpret_cast<ProfileCallbackFunc>(block->prof_callback.func);
  if (fn != nullptr) fn(env, code, block->prof_callback.handle);
}

// Pivoting bodies: optimising calls made on the way run in line.
template <class Core>
int pivot_frame(ZLVENV *env, ZLVLP *lp, Core core) {
  // Has to come before the nesting count is touched, as an invalid environment has no count to
  // raise.
  if (!ouris_is_env(env)) return 1002;
  // A raised nesting makes is_root false, which is what sends optimising calls made by the core
  // down their in-line path. Every branch below falls through to the matching decrement; an early
  // return between the two would leave the environment looking like a worker's for good.
  env->worker_nesting += 1;
  int status = 0;
  if (lp == nullptr) {
    // With no problem there is no callback to look for and no count to raise; the core still runs
    // and supplies the status.
    status = core();
  } else if (callback_registered(lp)) {
    status = kUnsupported;
  } else {
    busy_raise(lp);
    status = core();
    busy_lower(lp);
  }
  env->worker_nesting -= 1;
  return status;
}

}  // namespace

int stubs_pivotin(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t count) {
  return pivot_frame(env, lp, [&] { return pivotin_rows(env, lp, rows, count); });
}

int stubs_pivotout(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count) {
  return pivot_frame(env, lp, [&] { return pivotout_columns(env, lp, cols, count); });
}

int stubs_populate(ZLVENV *env, ZLVLP *lp) {
  return other_frame(env, lp, {false, false}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_populate(e, lp); });
}

int stubs_presolve(ZLVENV *env, ZLVLP *lp, int32_t method) {
  return other_frame(env, lp, {false, false}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_presolve(e, lp, method); });
}

int stubs_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, double *objoff) {
  return other_frame(env, lp, {false, true}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_preslvwrite(e, lp, file, objoff); });
}

int stubs_refineconflict(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows, int32_t *confnumcols) {
  // Value-initialised, so kind is 0 and the core takes the plain form.
  StubsConflictArgs a{};
  a.confnumrows = confnumrows;
  a.confnumcols = confnumcols;
  return other_frame(env, lp, {true, true}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_refineconflict(e, lp, a); });
}

int stubs_refineconflictext(ZLVENV *env, ZLVLP *lp, const StubsConflictArgs *args) {
  // Works on a copy so that kind can be set to 1 whatever the caller left in it, without writing
  // to the caller's record. args must not be null.
  StubsConflictArgs a = *args;
  a.kind = 1;
  return other_frame(env, lp, {true, true}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_refineconflict(e, lp, a); });
}

// The MIP-start refiners keep the starts whatever Advance says: they
// refine one of them and leave them all as they were.
int stubs_refinemipstartconflict(ZLVENV *env, ZLVLP *lp, int32_t start, int32_t *confnumrows,
                                 int32_t *confnumcols) {
  StubsConflictArgs a{};
  a.confnumrows = confnumrows;
  a.confnumcols = confnumcols;
  return other_frame(env, lp, {true, true, false}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_refinemipstartconflict(e, lp, start, a); });
}

int stubs_refinemipstartconflictext(ZLVENV *env, ZLVLP *lp, int32_t start,
                                    const StubsConflictArgs *args) {
  StubsConflictArgs a = *args;
  a.kind = 1;
  return other_frame(env, lp, {true, true, false}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_refinemipstartconflict(e, lp, start, a); });
}

int stubs_robustopt(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objchg,
                    const double *maxchg) {
  return other_frame(env, lp, {true, false}, par_getmaxthreads(env), [&](ZLVENV *e) {
    return core_robustopt(e, lp, lblp, ublp, objchg, maxchg);
  });
}

int stubs_qpindefcertificate(ZLVENV *env, ZLVLP *lp, double *x) {
  return other_frame(env, lp, {false, true}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_qpindefcertificate(e, lp, x); });
}

int stubs_embwrite(ZLVENV *env, ZLVLP *lp, const char *file) {
  return other_frame(env, lp, {true, true}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_embwrite(e, lp, file); });
}

int stubs_feasopt(ZLVENV *env, ZLVLP *lp, const StubsFeasoptArgs *args) {
  const StubsFeasoptArgs a = *args;
  return other_frame(env, lp, {true, false}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_feasopt(e, lp, a); });
}

int stubs_feasoptext(ZLVENV *env, ZLVLP *lp, const StubsConflictArgs *args) {
  StubsConflictArgs a = *args;
  a.kind = 1;
  return other_frame(env, lp, {true, false}, par_getmaxthreads(env),
                     [&](ZLVENV *e) { return core_feasoptext(e, lp, a); });
}

int stubs_netprimopt(ZLVENV *env, ZLVNET *net) {
  auto work = [&](ZLVENV *e) {
    // The hook gets code 2 before the solve and code 3 after it, both outside the limit frame and
    // both whatever the status.
    profile_hook(e, 2);
    const int status = under_limits(e, [&] { return core_netprimopt(e, net); });
    profile_hook(e, 3);
    return status;
  };
  // The limit frame and the hooks sit in the closure, so the in-line path has them as well, unlike
  // the cores run by other_frame. There is no busy count, since the object is a network and not a
  // problem, and the region has a single thread.
  if (!ouris_is_env(env) || !is_root(env)) return work(env);
  ParallelCall call{net, 2, &work};
  return par_run_parallel(env, &call, closure_thunk<decltype(work)>, 1, par_is_deterministic(env));
}

int stubs_tune(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr fixed, ZLVPARAMSET **result,
               int32_t *tunestat) {
  auto work = [&](ZLVENV *e) { return core_tune(e, list, fixed, result, tunestat); };
  // A worker runs the tuning directly, and none of the parameter changes below are made.
  if (!ouris_is_env(env) || !is_root(env)) return work(env);
  int32_t mode = 0, threads = -1;
  // Only a fixed set that can be read and holds -1 makes the run opportunistic; no set, a failed
  // read or another value gives the deterministic run.
  const bool opportunistic = fixed != nullptr &&
                             paramset_getint(env, fixed, ZLV_PARAM_PARALLELMODE, &mode) == 0 &&
                             mode == -1;
  if (fixed == nullptr || paramset_getint(env, fixed, ZLV_PARAM_THREADS, &threads) != 0)
    threads = -1;
  // The parallel mode of the run is written for its duration and put back
  // on every path, so a failed or refused tuning run leaves the caller's
  // setting as it was.
  const int32_t saved_mode = simparam::int_or<ZLV_PARAM_PARALLELMODE>(env, 0);
  zlvparams_set_int(env, ZLV_PARAM_PARALLELMODE, opportunistic ? -1 : 1);
  const int32_t saved_threads = simparam::int_or<ZLV_PARAM_THREADS>(env, 0);
  const int32_t cores = par_core_count(env);
  // Raised only while par_getmaxthreads is asked, then put back before the region starts. With 8
  // cores and a fixed set asking for 12 the parameter is 12 for that moment; without a fixed set
  // threads is -1 and it is 8.
  zlvparams_set_int(env, ZLV_PARAM_THREADS, cores > threads ? cores : threads);
  const int32_t maxthreads = par_getmaxthreads(env);
  // The fixed set's request is a lower bound: if it asks for 12 and the maximum comes back as 8,
  // the region still gets 12.
  const int32_t n = maxthreads > threads ? maxthreads : threads;
  zlvparams_set_int(env, ZLV_PARAM_THREADS, saved_threads);
  ParallelCall call{nullptr, 0, &work};
  // The last argument follows the fixed set's mode directly instead of par_is_deterministic, so it
  // agrees with the mode written above.
  const int status = par_run_parallel(env, &call, closure_thunk<decltype(work)>, n, opportunistic ? 0 : 1);
  zlvparams_set_int(env, ZLV_PARAM_PARALLELMODE, saved_mode);
  return status;
}
