// Default bodies of the optimising operations on the optimising frame:
// the LP, QP and MIP optimisers, the single-algorithm optimisers and the
// multi-objective optimiser. Each is the same in the three widths.
#include "zelvo/api/zlvoptops.h"

#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

// Runs the optimising calls through one frame: api_optframe enters the handle, picks the problem
// to work on, checks the configuration, runs an engine and hands the status to finish. The entry
// points differ in the engine, problem choice and flags they pass. Extra arguments travel as an
// untyped pointer, either to a local of the entry point or, for the multi-objective call, to the
// caller's own array. The engine casts it back, so the type packed and the type cast to must
// change together. A nonzero status skips the later steps, except the resuming of suspended
// constraints.
int api_optframe(ZLVCENVptr handle, ZLVLPptr lp, const char *routine, OptFrameEngine engine,
                 void *args, OptFrameProblem which, OptFrameCheck precheck, unsigned flags) {
  // API_CHANGES is set for every call made here; a caller's flags can add to it but not take it
  // away.
  ApiFrame f(handle, routine, API_CHANGES | flags);
  int s = f.enter(lp);
  if (s != 0) return f.finish(s);
  ZLVENV *env = f.env();
  // With OPTFRAME_DATA the lookup below may redirect p to another problem, so the steps after it
  // must use p and not lp.
  ZLVLP *p = lp;
  // Reads as (which == OPTFRAME_DATA) ? lookup : test. OPTFRAME_HANDLE and OPTFRAME_SINGLE both
  // take the test and leave p as the caller's handle. Failure of either branch gives 1009.
  if (which == OPTFRAME_DATA ? !ouris_lp_of_nocheck(p, &p) : !ouris_is_problem(p))
    return f.finish(1009);
  // Comes after the test above, so a handle that is no problem at all reports 1009 and not 1023.
  if (which == OPTFRAME_SINGLE && !ouris_is_single_problem(p)) return f.finish(1023);
  // The precheck sees the packed arguments alone and runs before anything is logged, so a refusal
  // here prints no parameter settings. Null means there is no such check.
  if (precheck != nullptr && (s = precheck(args)) != 0) return f.finish(s);
  // An environment that is not a root skips both printouts. A failure here can return at once,
  // because no constraint has been suspended yet.
  if (env_is_root(env)) {
    ZLVCHNL *results = env_results_channel(env);
    s = paramrw_log_nondefault(env, results, 1, 1, 0, nullptr);
    if (s == 0) s = callback_print_callback_settings(env, p, results);
    if (s != 0) return f.finish(s);
  }
  s = zlvmodelasst_before_optimize(env, p);
  if (s == 0) s = callback_check_callback_config(env, p);
  if (s == 0) s = load_check_solve_data(env, p);
  // Zeroed up front because the resume below also runs when an earlier check failed and nothing
  // was ever suspended.
  QConstrHeld held{};
  if (s == 0) s = socpload_suspend_vacuous(env, p, &held);
  if (s == 0) s = engine(env, p, args);
  // Not guarded by s, so constraints set aside for the engine are put back after a failure too,
  // and before the closing step looks at the problem. If the engine returns 1292, this still runs,
  // the closing step is skipped and finish gets 1292.
  socpload_resume_vacuous(env, p, &held);
  if (s == 0) s = zlvmodelasst_after_optimize(env, p);
  return f.finish(s);
}

namespace {

// Turns a body that takes a timer record into the engine signature. The body is a template
// parameter, so no run-time argument is needed and the entry points pass null for args.
template <int (*Body)(ZLVENV *, ZLVLP *, TimerRecord *)>
int plain(ZLVENV *env, ZLVLP *lp, void *) {
  return Body(env, lp, nullptr);
}

// The method argument of the hybrid optimisers is checked before any
// other refusal of their engines: crossover selectors for the barrier,
// finishing simplex methods for the network optimiser.
bool simplex_letter(int m) {
  // Numbers and letters share one int: 1 and 2 are accepted as values, while the character '1' is
  // a different number and is refused. 0 is not in the set.
  switch (m) {
    case 1: case 'P': case 'p': case 'O': case 'o':
    case 2: case 'D': case 'd': case 'T': case 't': return true;
    default: return false;
  }
}
// Widens the simplex set by 0 and 'n'. Method 0 therefore passes for ZLVhybbaropt but gives 1292
// from ZLVhybnetopt.
bool crossover_letter(int m) { return m == 0 || m == 'n' || simplex_letter(m); }

// As plain, but with a method selector read from args and a validity test fixed at compile time
// for the optimiser in question.
template <int (*Body)(ZLVENV *, ZLVLP *, TimerRecord *, int32_t), bool (*Valid)(int)>
int checked_method(ZLVENV *env, ZLVLP *lp, void *args) {
  const int method = *static_cast<const int *>(args);
  // Tested inside the engine and not as a precheck, so bad handles and configuration failures are
  // reported ahead of a bad method.
  if (!Valid(method)) return 1292;
  return Body(env, lp, nullptr, method);
}

// Here args is the caller's array itself, not a packed struct; the cast restores the const that
// the entry point had to remove to fit the void pointer.
int multiobj(ZLVENV *env, ZLVLP *lp, void *args) {
  return stubs_multiobjopt(env, lp, static_cast<const ZLVCPARAMSETptr *>(args));
}

}  // namespace

int api_lpopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVlpopt", plain<stubs_lpopt>, nullptr, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_primopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVprimopt", plain<stubs_primopt>, nullptr, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_dualopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVdualopt", plain<stubs_dualopt>, nullptr, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_siftopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVsiftopt", plain<stubs_siftopt>, nullptr, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_baropt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVbaropt", plain<stubs_baropt>, nullptr, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_hybbaropt(ZLVCENVptr env, ZLVLPptr lp, int method) {
  // The address of the by-value parameter is enough, since the engine has finished with it before
  // api_optframe returns.
  return api_optframe(env, lp, "ZLVhybbaropt", checked_method<stubs_hybbaropt, crossover_letter>, &method, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_hybnetopt(ZLVCENVptr env, ZLVLPptr lp, int method) {
  return api_optframe(env, lp, "ZLVhybnetopt", checked_method<stubs_hybnetopt, simplex_letter>, &method, OPTFRAME_DATA, nullptr,
                      API_SOLVES);
}

int api_qpopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVqpopt", plain<stubs_qpopt>, nullptr, OPTFRAME_DATA, nullptr, API_SOLVES);
}

int api_multiobjopt(ZLVCENVptr env, ZLVLPptr lp, const ZLVCPARAMSETptr *paramsets) {
  return api_optframe(env, lp, "ZLVmultiobjopt", multiobj, const_cast<ZLVCPARAMSETptr *>(paramsets),
                      OPTFRAME_DATA, nullptr, API_SOLVES);
}

// The MIP optimiser works on the handle itself, also for a fixed form.
int api_mipopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVmipopt", plain<stubs_mipopt>, nullptr, OPTFRAME_HANDLE);
}

// The Benders optimiser works on the handle itself, as the MIP optimiser
// does.
int api_bendersopt(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVbendersopt", plain<stubs_bendersopt>, nullptr, OPTFRAME_HANDLE);
}

namespace {
// stubs_populate takes no timer record, so the plain adapter does not fit it.
int populate_engine(ZLVENV *env, ZLVLP *lp, void *) { return stubs_populate(env, lp); }
}  // namespace

// Populate works on the handle itself, as the MIP optimiser does.
int api_populate(ZLVCENVptr env, ZLVLPptr lp) {
  return api_optframe(env, lp, "ZLVpopulate", populate_engine, nullptr, OPTFRAME_HANDLE);
}

// ---- Infeasibility analysis and robust optimisation ------------------------------
// These run on the optimising frame like every optimiser, so handle and
// configuration failures are reported as for the others.

namespace {
// Group arguments through the frame (feasibility relaxation, conflict
// refinement); a 32-bit begin array is widened after the frame's
// configuration checks and freed on every path.
struct GroupArgs {
  // Used by the plain conflict refiners alone; the group calls leave rows and cols null.
  int *rows;
  int *cols;
  int64_t grpcnt;
  int64_t concnt;
  const double *grppref;
  // At most one of beg64 and beg32 is set, according to the width of the entry point. A non-null
  // beg32 is what asks for widening.
  const int64_t *beg64;
  const int32_t *beg32;
  const int *grpind;
  const char *grptype;
};

template <class Run>
int with_groups(ZLVENV *env, const GroupArgs *a, Run run) {
  int64_t *wide = nullptr;
  const int64_t *beg = a->beg64;
  // With grpcnt 3 and begins 0, 2, 5 in 32 bits, wide receives the same three values in 64 bits.
  // With a count of zero no copy is made and a 32-bit caller's begins go on as null.
  if (a->beg32 != nullptr && a->grpcnt > 0) {
    const int s = zlvsys_int_array_copy(env, &wide, a->beg32, a->grpcnt);
    if (s != 0) return s;
    beg = wide;
  }
  StubsConflictArgs c{};
  c.grpcnt = a->grpcnt;
  c.concnt = a->concnt;
  c.grppref = a->grppref;
  c.grpbeg = beg;
  c.grpind = a->grpind;
  c.grptype = a->grptype;
  const int s = run(c);
  // Takes wide and not beg, because beg may be the caller's own 64-bit array, which must not be
  // freed here. The status was saved first, so a failed run also gets here.
  zlvsys_free_raw(env, &wide);
  return s;
}

int feasopt_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  return stubs_feasopt(env, lp, static_cast<const StubsFeasoptArgs *>(args));
}
int feasoptext_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  return with_groups(env, static_cast<const GroupArgs *>(args),
                     [&](const StubsConflictArgs &c) { return stubs_feasoptext(env, lp, &c); });
}
// Has no begin array to widen, so it bypasses with_groups and passes the two output arrays
// straight on.
int refine_plain(ZLVENV *env, ZLVLP *lp, void *args) {
  auto *a = static_cast<GroupArgs *>(args);
  return stubs_refineconflict(env, lp, a->rows, a->cols);
}
int refine_ext(ZLVENV *env, ZLVLP *lp, void *args) {
  return with_groups(env, static_cast<const GroupArgs *>(args),
                     [&](const StubsConflictArgs &c) { return stubs_refineconflictext(env, lp, &c); });
}
}  // namespace

int api_feasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng,
                const double *lb, const double *ub) {
  // The null last field stands for the preference array that ZLVEfeasopt supplies; both calls
  // share one engine.
  StubsFeasoptArgs a{rhs, rng, lb, ub, nullptr};
  return api_optframe(env, lp, "ZLVfeasopt", feasopt_engine, &a);
}

int api_Efeasopt(ZLVCENVptr env, ZLVLPptr lp, const double *rhs, const double *rng,
                 const double *lb, const double *ub, const double *qpref) {
  StubsFeasoptArgs a{rhs, rng, lb, ub, qpref};
  return api_optframe(env, lp, "ZLVEfeasopt", feasopt_engine, &a);
}

int api_feasoptext(ZLVCENVptr env, ZLVLPptr lp, int grpcnt, ZLVNNZ concnt, const double *grppref,
                   const ZLVNNZ *grpbeg, const int *grpind, const char *grptype) {
  // The initialiser is positional: grpbeg must land in the beg32 slot, after a null beg64, to be
  // widened.
  GroupArgs a{nullptr, nullptr, grpcnt, concnt, grppref, nullptr, grpbeg, grpind, grptype};
  return api_optframe(env, lp, "ZLVfeasoptext", feasoptext_engine, &a);
}
int apiL_feasoptext(ZLVCENVptr env, ZLVLPptr lp, int grpcnt, ZLVLNNZ concnt,
                    const double *grppref, const ZLVLNNZ *grpbeg, const int *grpind,
                    const char *grptype) {
  // The begins go in the beg64 slot and are used in place without a copy, which relies on ZLVLNNZ
  // having the layout of int64_t.
  GroupArgs a{nullptr, nullptr, grpcnt, concnt, grppref, reinterpret_cast<const int64_t *>(grpbeg),
              nullptr, grpind, grptype};
  return api_optframe(env, lp, "ZLVfeasoptext", feasoptext_engine, &a);
}

int api_refineconflict(ZLVCENVptr env, ZLVLPptr lp, int *confnumrows, int *confnumcols) {
  GroupArgs a{confnumrows, confnumcols, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
  return api_optframe(env, lp, "ZLVrefineconflict", refine_plain, &a);
}

int api_refineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVNNZ grpcnt, ZLVNNZ concnt,
                          const double *grppref, const ZLVNNZ *grpbeg, const int *grpind,
                          const char *grptype) {
  GroupArgs a{nullptr, nullptr, grpcnt, concnt, grppref, nullptr, grpbeg, grpind, grptype};
  return api_optframe(env, lp, "ZLVrefineconflictext", refine_ext, &a);
}
int apiL_refineconflictext(ZLVCENVptr env, ZLVLPptr lp, ZLVLNNZ grpcnt, ZLVLNNZ concnt,
                           const double *grppref, const ZLVLNNZ *grpbeg, const int *grpind,
                           const char *grptype) {
  GroupArgs a{nullptr, nullptr, grpcnt, concnt, grppref,
               reinterpret_cast<const int64_t *>(grpbeg), nullptr, grpind, grptype};
  return api_optframe(env, lp, "ZLVrefineconflictext", refine_ext, &a);
}

namespace {
// Carries the start index beside the group arguments, so the start refiners can reuse with_groups
// on the nested part.
struct StartRefineArgs {
  int32_t start;
  GroupArgs groups;
};
int refine_start_plain(ZLVENV *env, ZLVLP *lp, void *args) {
  auto *a = static_cast<StartRefineArgs *>(args);
  return stubs_refinemipstartconflict(env, lp, a->start, a->groups.rows, a->groups.cols);
}
int refine_start_ext(ZLVENV *env, ZLVLP *lp, void *args) {
  auto *a = static_cast<StartRefineArgs *>(args);
  // The callback given to with_groups receives the group data alone; the start index reaches the
  // engine through the captured a.
  return with_groups(env, &a->groups, [&](const StubsConflictArgs &c) {
    return stubs_refinemipstartconflictext(env, lp, a->start, &c);
  });
}
}  // namespace

// The MIP-start refiners may run from inside an informational callback
// (1804 accepted). A problem of another environment is refused (1806): the
// refiner would hang data made with this environment's allocator on a
// problem another environment owns. They work on the problem that holds the
// data, so a fixed-type handle is refused as not mixed-integer (3003); the
// refiner has no conflict to give on the fixed problem.
int api_refinemipstartconflict(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, int *confnumrows,
                               int *confnumcols) {
  StartRefineArgs a{mipstartindex, {confnumrows, confnumcols, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr}};
  return api_optframe(env, lp, "ZLVrefinemipstartconflict", refine_start_plain, &a, OPTFRAME_DATA, nullptr,
                      API_ACCEPT_1804);
}

int api_refinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, ZLVNNZ grpcnt,
                                  ZLVNNZ concnt, const double *grppref, const ZLVNNZ *grpbeg,
                                  const int *grpind, const char *grptype) {
  StartRefineArgs a{mipstartindex, {nullptr, nullptr, grpcnt, concnt, grppref, nullptr, grpbeg, grpind, grptype}};
  return api_optframe(env, lp, "ZLVrefinemipstartconflictext", refine_start_ext, &a, OPTFRAME_DATA, nullptr,
                      API_ACCEPT_1804);
}
int apiL_refinemipstartconflictext(ZLVCENVptr env, ZLVLPptr lp, int mipstartindex, ZLVLNNZ grpcnt,
                                   ZLVLNNZ concnt, const double *grppref, const ZLVLNNZ *grpbeg,
                                   const int *grpind, const char *grptype) {
  StartRefineArgs a{mipstartindex,
                    {nullptr, nullptr, grpcnt, concnt, grppref, reinterpret_cast<const int64_t *>(grpbeg), nullptr,
                     grpind, grptype}};
  return api_optframe(env, lp, "ZLVrefinemipstartconflictext", refine_start_ext, &a, OPTFRAME_DATA, nullptr,
                      API_ACCEPT_1804);
}

namespace {
// The frame resolves lp alone; lblp and ublp travel to the engine just as the caller gave them.
struct RobustArgs {
  ZLVLP *lblp;
  ZLVLP *ublp;
  double objchg;
  const double *maxchg;
};
int robust_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  const auto *a = static_cast<const RobustArgs *>(args);
  return stubs_robustopt(env, lp, a->lblp, a->ublp, a->objchg, a->maxchg);
}
}  // namespace

// Robust optimisation works on the handle itself.
int api_robustopt(ZLVCENVptr env, ZLVLPptr lp, ZLVLPptr lblp, ZLVLPptr ublp, double objchg,
                  const double *maxchg) {
  RobustArgs a{lblp, ublp, objchg, maxchg};
  return api_optframe(env, lp, "ZLVrobustopt", robust_engine, &a, OPTFRAME_HANDLE);
}
