// Default bodies of the multi-objective operations: the number of
// objectives, setting one objective or its attributes, and the queries of
// objectives, names, values and solve information.
#include <cstdint>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Carries out the multi-objective calls: each body enters through the frame, checks required
// pointers and passes the request to the zlvmultiobj engine. Most bodies use f.enter_data, which
// yields the problem p to work on, while setting a whole objective uses f.enter_single and works
// on the handle itself. Codes usually leave through f.finish, but the calls whose return value is
// an answer give back 0 on failure. Name queries fetch a 64-bit surplus through getname64, and the
// entry point stores it in the caller's width.
int getname64(ApiFrame &f, ZLVCLPptr lp, int index, char *buffer, int64_t space, int64_t *wide) {
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return s;
  // api_name_to_caller passes the index last, while zlvmultiobj_getname wants it right after the
  // problem. The lambda only reorders the arguments and captures nothing.
  auto engine = [](ZLVENV *e, ZLVLP *q, char *b, int64_t n, int64_t *sur, int32_t i) {
    return zlvmultiobj_getname(e, q, i, b, n, sur);
  };
  return api_name_to_caller(f, p, engine, buffer, space, wide, index);
}

// One body for all the solve-information getters. The getter letter and the type of out are chosen
// together by the callers below ('i' with int, 'd' with double), so the pair must be kept in step
// when a getter is added.
template <class T>
int info(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, int solve, T *out, int code,
         char getter) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // A null out is reported only when the handles are good; either failure keeps the engine from
  // being called.
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) s = zlvmultiobj_getinfo(f.env(), p, solve, code, getter, out);
  return f.finish(s);
}

}  // namespace

int api_setnumobjs(ZLVCENVptr env, ZLVCLPptr lp, int n) {
  ApiFrame f(env, "ZLVsetnumobjs", API_ACCEPT_1804 | API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // A handle failure is reported and its code returned: 0 would tell the
  // caller that the count was set.
  if (s != 0) return f.finish(s);
  // The engine's own code goes back directly; only the handle failure above passes through
  // f.finish.
  return zlvmultiobj_setnumobjs(f.env(), p, n);
}

int api_multiobjsetobj(ZLVCENVptr env, ZLVLPptr lp, int objind, int cnt, const int *ind,
                       const double *val, double offset, double weight, int priority,
                       double abstol, double reltol, const char *name) {
  ApiFrame f(env, "ZLVmultiobjsetobj", API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && cnt < 0) s = 1003;
  // The arrays are needed only when there are coefficients to read: a call with cnt 0 may pass
  // both as null and still set the offset, weight, priority, tolerances and name.
  if (s == 0 && cnt > 0 && (ind == nullptr || val == nullptr)) s = 1004;
  // A failed name conversion shows up in s, so the objective is not touched in that case.
  const char *use = f.in_string(name, &s);
  if (s == 0)
    s = zlvmultiobj_setobj(f.env(), lp, objind, cnt, ind, val, offset, weight, priority, abstol,
                           reltol, use);
  return f.finish(s);
}

int api_multiobjchgattribs(ZLVCENVptr env, ZLVLPptr lp, int objind, double offset, double weight,
                           int priority, double abstol, double reltol, const char *name) {
  // A problem of a fixed type changes the attributes of its fixed form.
  ApiFrame f(env, "ZLVmultiobjchgattribs", API_CHANGES);
  ZLVLP *p = nullptr;
  // The change is made on p as enter_data returns it, not on the handle lp, unlike
  // api_multiobjsetobj, which enters with enter_single.
  int s = f.enter_data(lp, &p);
  const char *use = f.in_string(name, &s);
  if (s == 0)
    s = zlvmultiobj_chgattribs(f.env(), p, objind, offset, weight, priority, abstol, reltol, use);
  return f.finish(s);
}

int api_Eismultiobj(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVEismultiobj", API_ACCEPT_1804 | API_SILENT);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The return value is a yes or no, not a code, so a bad handle reads as "no". The failure is
  // still given to the frame, and its result is dropped.
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return zlvmultiobj_is_multiobj_pair(f.env(), p);
}

int api_multiobjgetnumsolves(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVmultiobjgetnumsolves");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // A failure returns 0, which the caller cannot tell from a problem with no solves by the return
  // value alone.
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return zlvmultiobj_getnumsolves(f.env(), p);
}

namespace {
int getobj(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, int objind, double *coef,
           int begin, int end, double *offset, double *weight, int *priority, double *abstol,
           double *reltol) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The range is checked here under the routine of the caller's width; the
  // engine's own check names the int-width routine.
  if (s == 0 && !api_check_range(f.env(), routine, begin, end, 0, query_numcols(f.env(), p))) s = 1200;
  // The engine gets the same fixed routine name for every width; the caller's own name was used in
  // the range check above.
  if (s == 0)
    s = zlvmultiobj_getobj(f.env(), p, "ZLVmultiobjgetobj", objind, coef, begin, end, offset,
                           weight, priority, abstol, reltol);
  return f.finish(s);
}
}  // namespace

// The three widths take identical arguments, since the range and coefficient arrays do not change
// type. Only the routine name differs.
int api_multiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *coef, int begin,
                       int end, double *offset, double *weight, int *priority, double *abstol,
                       double *reltol) {
  return getobj(env, lp, "ZLVmultiobjgetobj", objind, coef, begin, end, offset, weight, priority,
                abstol, reltol);
}
int apiS_multiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *coef, int begin,
                        int end, double *offset, double *weight, int *priority, double *abstol,
                        double *reltol) {
  return getobj(env, lp, "ZLVSmultiobjgetobj", objind, coef, begin, end, offset, weight, priority,
                abstol, reltol);
}
int apiL_multiobjgetobj(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *coef, int begin,
                        int end, double *offset, double *weight, int *priority, double *abstol,
                        double *reltol) {
  return getobj(env, lp, "ZLVLmultiobjgetobj", objind, coef, begin, end, offset, weight, priority,
                abstol, reltol);
}

// The value is looked up by the position of the objective; the next function does the same by
// priority.
int api_multiobjgetobjval(ZLVCENVptr env, ZLVCLPptr lp, int objind, double *value) {
  ApiFrame f(env, "ZLVmultiobjgetobjval");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = zlvmultiobj_getobjval(f.env(), p, objind, value);
  return f.finish(s);
}

int api_multiobjgetobjvalbypriority(ZLVCENVptr env, ZLVCLPptr lp, int priority, double *value) {
  ApiFrame f(env, "ZLVmultiobjgetobjvalbypriority");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = zlvmultiobj_getobjvalbypriority(f.env(), p, priority, value);
  return f.finish(s);
}

int api_multiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int objind, char *buffer, ZLVSIZE space,
                        ZLVSIZE *surplus) {
  // Cleared first, so an early failure leaves 0 in the caller's surplus.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVmultiobjgetname");
  int64_t wide = 0;
  int s = getname64(f, lp, objind, buffer, space, &wide);
  // A buffer that is too small (1207) still delivers its surplus. If that surplus does not fit the
  // caller's type, the narrowing code takes the place of 1207.
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    int r = f.narrow(wide, surplus);
    if (r != 0) s = r;
  }
  return f.finish(s, space == 0);
}

int apiS_multiobjgetname(ZLVCENVptr env, ZLVCLPptr lp, int objind, char *buffer, ZLVSSIZE space,
                         ZLVSSIZE *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVSmultiobjgetname");
  int64_t wide = 0;
  int s = getname64(f, lp, objind, buffer, space, &wide);
  // At this width the 64-bit surplus is assigned directly and cannot fail.
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

int api_multiobjgetindex(ZLVCENVptr env, ZLVCLPptr lp, const char *name, int *index) {
  ApiFrame f(env, "ZLVmultiobjgetindex", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // Both pointers are required, and this is settled before the name is converted and looked up.
  if (s == 0 && (name == nullptr || index == nullptr)) s = 1004;
  const char *use = f.in_string(name, &s);
  if (s == 0) s = zlvmultiobj_getindex(f.env(), p, use, index);
  // Ends with finish_lookup where the other bodies use finish, because a name that is not found is
  // an ordinary outcome of a lookup.
  return f.finish_lookup(s);
}

// The letter passed at the end of each of these calls selects the kind of value the engine writes
// and must agree with the type of out.
int api_multiobjgetintinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, int *out, int code) {
  return info(env, lp, "ZLVmultiobjgetintinfo", solve, out, code, 'i');
}
int api_multiobjgetlonginfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, ZLVLONG *out, int code) {
  return info(env, lp, "ZLVmultiobjgetlonginfo", solve, out, code, 'l');
}
int api_multiobjgetdblinfo(ZLVCENVptr env, ZLVCLPptr lp, int solve, double *out, int code) {
  return info(env, lp, "ZLVmultiobjgetdblinfo", solve, out, code, 'd');
}
// This getter and the next hand the frame a routine name in the ZLVS form, unlike the three above.
// 'c' shares its ZLVLONG output type with 'l', so the letter is what separates the two requests.
int api_multiobjgetcntinfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT solve, ZLVLONG *out, int code) {
  return info(env, lp, "ZLVSmultiobjgetcntinfo", solve, out, code, 'c');
}
int api_multiobjgetdiminfo(ZLVCENVptr env, ZLVCLPptr lp, ZLVINT solve, ZLVINT *out, int code) {
  return info(env, lp, "ZLVSmultiobjgetdiminfo", solve, out, code, 'm');
}
