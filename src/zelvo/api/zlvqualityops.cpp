// Default bodies of the solution measuring operations: the feasibility
// tests of the current basic solution, the bound infeasibilities of
// columns and rows, the solution-quality queries of the current
// solution or of a solution-pool member, and sensitivity analysis.
#include <cstdint>

#include "zelvo/analysis/quality.h"
#include "zelvo/analysis/sensit.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/pivot.h"

namespace {

// Entry check with the problem, then the problem that holds the data
// (1009 when there is none).
int enter_read(ApiFrame &f, const void *handle, ZLVLP **lp) {
  *lp = nullptr;
  int s = f.enter(handle);
  if (s != 0) return s;
  ZLVLP *q = const_cast<ZLVLP *>(static_cast<const ZLVLP *>(handle));
  if (!ouris_lp_of(q, &q)) return 1009;
  *lp = q;
  return 0;
}

using CheckEngine = int (*)(ZLVENV *, ZLVLP *, int32_t *);

int check(ZLVCENVptr env, ZLVLPptr lp, const char *routine, CheckEngine engine, int *out) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) s = engine(f.env(), p, out);
  return f.finish(s);
}

using InfeasEngine = int (*)(ZLVENV *, ZLVLP *, const double *, double *, int32_t, int32_t);

// The range is tested against the columns or rows with the routine name of
// the body's own width.
int infeas(ZLVCENVptr env, ZLVCLPptr lp, const char *routine, InfeasEngine engine, bool rows,
           const double *x, double *out, int begin, int end) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) {
    const int32_t n = rows ? query_numrows(f.env(), p) : query_numcols(f.env(), p);
    if (!api_check_range(f.env(), routine, begin, end, 0, n)) s = 1200;
  }
  if (s == 0) s = engine(f.env(), p, x, out, begin, end);
  return f.finish(s);
}

}  // namespace

int api_checkpfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p) {
  return check(env, lp, "ZLVcheckpfeas", pivot_checkpfeas, infeas_p);
}

int api_checkdfeas(ZLVCENVptr env, ZLVLPptr lp, int *infeas_p) {
  return check(env, lp, "ZLVcheckdfeas", pivot_checkdfeas, infeas_p);
}

int api_checksoln(ZLVCENVptr env, ZLVLPptr lp, int *lpstatus_p) {
  return check(env, lp, "ZLVchecksoln", pivot_checksoln, lpstatus_p);
}

#define QUALITY_INFEAS_BODIES(P, N)                                                              \
  int P##_getcolinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *out, int begin,    \
                       int end) {                                                                \
    return infeas(env, lp, N "getcolinfeas", solution_getcolinfeas, false, x, out, begin, end); \
  }                                                                                              \
  int P##_getrowinfeas(ZLVCENVptr env, ZLVCLPptr lp, const double *x, double *out, int begin,    \
                       int end) {                                                                \
    return infeas(env, lp, N "getrowinfeas", solution_getrowinfeas, true, x, out, begin, end);  \
  }
QUALITY_INFEAS_BODIES(api, "ZLV")
QUALITY_INFEAS_BODIES(apiS, "ZLVS")
QUALITY_INFEAS_BODIES(apiL, "ZLVL")
#undef QUALITY_INFEAS_BODIES

int api_getdblquality(ZLVCENVptr env, ZLVCLPptr lp, double *value, int id) {
  ApiFrame f(env, "ZLVgetdblquality");
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = quality_getdblquality(f.env(), p, value, id, nullptr);
  return f.finish(s);
}

int api_getintquality(ZLVCENVptr env, ZLVCLPptr lp, int *value, int id) {
  ApiFrame f(env, "ZLVgetintquality");
  ZLVLP *p = nullptr;
  int s = enter_read(f, lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = quality_getintquality(f.env(), p, value, id, nullptr);
  return f.finish(s);
}

int api_getsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *value, int id) {
  ApiFrame f(env, "ZLVgetsolnpooldblquality");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = quality_getsolnpooldblquality(f.env(), p, soln, value, id);
  return f.finish(s);
}

int api_getsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, int *value, int id) {
  ApiFrame f(env, "ZLVgetsolnpoolintquality");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = quality_getsolnpoolintquality(f.env(), p, soln, value, id);
  return f.finish(s);
}

// ---- Conflict counts -------------------------------------------------------------
// No problem holds a conflict (this library has no conflict refiner): the
// group count is 0 without an error, the pass count reports that no
// conflict is available.

ZLVNNZ api_getconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp) {
  return ZLVNNZ(api_empty_count(env, lp, "ZLVgetconflictnumgroups"));
}
ZLVLNNZ apiL_getconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp) {
  return api_getconflictnumgroups(env, lp);
}

namespace {
// Every conflict read reports that no conflict is available.
int no_conflict(ZLVCENVptr env, ZLVCLPptr lp, const char *routine) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  return f.finish(s != 0 ? s : 1719);
}

int64_t conflict_passes(ZLVCENVptr env, ZLVCLPptr lp, const char *routine) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  f.finish(s != 0 ? s : 1719);
  return 0;
}
}  // namespace

ZLVCNT api_getconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp) {
  return ZLVCNT(conflict_passes(env, lp, "ZLVgetconflictnumpasses"));
}
ZLVSCNT apiS_getconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp) {
  return ZLVSCNT(conflict_passes(env, lp, "ZLVSgetconflictnumpasses"));
}

// Writing a conflict needs one, and no problem holds a conflict.
int api_clpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *) {
  return no_conflict(env, lp, "ZLVclpwrite");
}

int api_getconflict(ZLVCENVptr env, ZLVCLPptr lp, int *, int *, int *, int *, int *, int *,
                    int *) {
  return no_conflict(env, lp, "ZLVgetconflict");
}
int api_getconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVNNZ, ZLVNNZ) {
  return no_conflict(env, lp, "ZLVgetconflictext");
}
int apiL_getconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *, ZLVLNNZ, ZLVLNNZ) {
  return no_conflict(env, lp, "ZLVgetconflictext");
}
// The surplus is cleared before anything else, so it reads 0 after every
// failure.
int api_getconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *, double *, ZLVNNZ *, int *,
                          char *, ZLVNNZ, ZLVNNZ *surplus, int, int) {
  if (surplus != nullptr) *surplus = 0;
  return no_conflict(env, lp, "ZLVgetconflictgroups");
}
int apiL_getconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *, double *, ZLVLNNZ *, int *,
                           char *, ZLVLNNZ, ZLVLNNZ *surplus, int, int) {
  if (surplus != nullptr) *surplus = 0;
  return no_conflict(env, lp, "ZLVgetconflictgroups");
}

// ---- Sensitivity analysis --------------------------------------------------------
// The engines check the output arrays, the problem, its basis, factor and
// status and the range, and print their own failures; the extended ranging
// is checked here and reported by the frame.

int api_boundsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lblower,
                double *lbupper, double *ublower, double *ubupper) {
  ApiFrame f(env, "ZLVboundsa");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = sensit_boundsa(f.env(), p, begin, end, lblower, lbupper, ublower, ubupper);
  return f.finish(s);
}

int api_objsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper) {
  ApiFrame f(env, "ZLVobjsa");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (lower == nullptr || upper == nullptr)) s = 1004;
  if (s == 0) s = sensit_objsa(f.env(), p, begin, end, lower, upper);
  return f.finish(s);
}

int api_rhssa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper) {
  ApiFrame f(env, "ZLVrhssa");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (lower == nullptr || upper == nullptr)) s = 1004;
  if (s == 0) s = sensit_rhssa(f.env(), p, begin, end, lower, upper);
  return f.finish(s);
}

int api_Erangesa(ZLVENVptr env, ZLVLPptr lp, int begin, int end, double *lblower,
                 double *lbupper, double *ublower, double *ubupper) {
  ApiFrame f(env, "ZLVErangesa");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && (lblower == nullptr || lbupper == nullptr || ublower == nullptr ||
                 ubupper == nullptr))
    s = 1004;
  if (s == 0) s = sensit_rangesa(f.env(), p, begin, end, lblower, lbupper, ublower, ubupper);
  return f.finish(s);
}
