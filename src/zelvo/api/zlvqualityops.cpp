// Default bodies of the solution measuring operations: the feasibility
// tests of the current basic solution, the bound infeasibilities of
// columns and rows, the solution-quality queries of the current
// solution or of a solution-pool member, and sensitivity analysis.
#include <climits>
#include <cstdint>

#include "zelvo/analysis/explain.h"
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
#include "zelvo/model/zlvutility.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/pivot.h"

namespace {

// Entry check of the pool quality readers: a missing problem (1009) comes
// before a pending 1804.
int enter_pool_read(ApiFrame &f, const void *handle, ZLVLP **lp) {
  // Uses this check in place of the frame's enter_data, which the other readers here call. It
  // receives the untyped handle and sets *lp, which is cleared again on failure so that no caller
  // goes on with a half-checked problem.
  const int s = api_check_env_lp_exists(f.env(), handle, lp);
  if (s != 0) *lp = nullptr;
  return s;
}

using CheckEngine = int (*)(ZLVENV *, ZLVLP *, int32_t *);

// Shared body of the three tests of the current solution, which differ only in engine and routine
// name. The problem is checked before the result pointer, and the engine gets p, not the caller's
// handle.
int check(ZLVCENVptr env, ZLVLPptr lp, const char *routine, CheckEngine engine, int *out) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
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
  int s = f.enter_data(lp, &p);
  if (s == 0 && out == nullptr) s = 1004;
  if (s == 0) {
    // The limit is the row or column count of p, the same problem the engine then reads, so the
    // range test and the engine agree on the size.
    const int32_t n = rows ? query_numrows(f.env(), p) : query_numcols(f.env(), p);
    // routine is passed so that the range check can name the entry point that was called. x is not
    // tested in this function and reaches the engine as given, even when null.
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

// Builds the column and the row body for one prefix. N is joined to the name by literal
// concatenation: apiS with "ZLVS" gives apiS_getcolinfeas, running as "ZLVSgetcolinfeas". The bool
// must match the engine, true for rows, because it selects the count the range is tested against.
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
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  // id is not tested here, so an unknown one is left to the quality routine. The same holds for
  // the integer query below.
  if (s == 0) s = quality_getdblquality(f.env(), p, value, id, nullptr);
  return f.finish(s);
}

int api_getintquality(ZLVCENVptr env, ZLVCLPptr lp, int *value, int id) {
  ApiFrame f(env, "ZLVgetintquality");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = quality_getintquality(f.env(), p, value, id, nullptr);
  return f.finish(s);
}

int api_getsolnpooldblquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, double *value, int id) {
  ApiFrame f(env, "ZLVgetsolnpooldblquality");
  ZLVLP *p = nullptr;
  int s = enter_pool_read(f, lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  // Neither the pool index soln nor id is tested in this body; only the problem and the result
  // pointer are.
  if (s == 0) s = quality_getsolnpooldblquality(f.env(), p, soln, value, id);
  return f.finish(s);
}

int api_getsolnpoolintquality(ZLVCENVptr env, ZLVCLPptr lp, int soln, int *value, int id) {
  ApiFrame f(env, "ZLVgetsolnpoolintquality");
  ZLVLP *p = nullptr;
  int s = enter_pool_read(f, lp, &p);
  if (s == 0 && value == nullptr) s = 1004;
  if (s == 0) s = quality_getsolnpoolintquality(f.env(), p, soln, value, id);
  return f.finish(s);
}

// ---- Conflict queries ------------------------------------------------------------

namespace {
// Returns the count itself, so a failed entry is reported through finish and answered with 0.
// Callers cannot tell that from a problem with no groups.
int64_t conflict_groups(ZLVCENVptr env, ZLVCLPptr lp, const char *routine) {
  ApiFrame f(env, routine, API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  const int s = f.enter_data(lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return explain_getconflictnumgroups(f.env(), p);
}

int64_t conflict_passes(ZLVCENVptr env, ZLVCLPptr lp, const char *routine) {
  ApiFrame f(env, routine);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  int64_t n = 0;
  // The count comes back as the return value and the failure through s, so n may be used only when
  // s is still 0. Unlike the group count, finish is called on success too.
  if (s == 0) n = explain_getconflictnumpasses(f.env(), p, &s);
  f.finish(s);
  return s == 0 ? n : 0;
}

// A template so that both index widths reach the engine without being narrowed on the way. Both
// entry points run under the one name ZLVgetconflictext.
template <class Long>
int conflict_ext(ZLVCENVptr env, ZLVCLPptr lp, int *grpstat, Long begin, Long end) {
  ApiFrame f(env, "ZLVgetconflictext");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = explain_getconflictext(f.env(), p, grpstat, begin, end);
  return f.finish(s);
}
}  // namespace

ZLVNNZ api_getconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp) {
  const int64_t n = conflict_groups(env, lp, "ZLVgetconflictnumgroups");
  // The frame inside conflict_groups is already gone at this point, so a second one is opened
  // under the same name for narrow_result to work with. A count of 3000000000, for example,
  // exceeds 2147483647 and takes this path; the 64-bit entry below returns it unchanged.
  if (n > INT32_MAX || n < INT32_MIN) {
    ApiFrame f(env, "ZLVgetconflictnumgroups", API_ACCEPT_1804);
    return f.narrow_result(n);
  }
  return ZLVNNZ(n);
}
ZLVLNNZ apiL_getconflictnumgroups(ZLVCENVptr env, ZLVCLPptr lp) {
  return conflict_groups(env, lp, "ZLVLgetconflictnumgroups");
}

ZLVCNT api_getconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp) {
  const int64_t n = conflict_passes(env, lp, "ZLVgetconflictnumpasses");
  // As for the groups, the frame of conflict_passes has ended, and a new one handles a count that
  // does not fit.
  if (n > INT32_MAX) {
    ApiFrame f(env, "ZLVgetconflictnumpasses");
    return f.narrow_result(n);
  }
  return ZLVCNT(n);
}
ZLVSCNT apiS_getconflictnumpasses(ZLVCENVptr env, ZLVCLPptr lp) {
  return ZLVSCNT(conflict_passes(env, lp, "ZLVSgetconflictnumpasses"));
}

int api_clpwrite(ZLVCENVptr env, ZLVCLPptr lp, const char *filename) {
  ApiFrame f(env, "ZLVclpwrite");
  ZLVLP *p = nullptr;
  // The file name goes to the writer as the caller gave it, like every
  // other file operation's; the writer refuses a missing one (1421).
  int s = f.enter_data(lp, &p);
  if (s == 0) s = explain_clpwrite(f.env(), p, filename);
  return f.finish(s);
}

// The two size queries print their own failure; the list core's failure
// is reported here.
int api_getconflict(ZLVCENVptr env, ZLVCLPptr lp, int *confstat, int *rowind, int *rowstat,
                    int *confnumrows, int *colind, int *colstat, int *confnumcols) {
  ApiFrame f(env, "ZLVgetconflict");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return f.finish(s);
  // The two size queries run in this order and the second is skipped if the first fails. The lists
  // are fetched only after both have succeeded.
  explain_getconflict(f.env(), p, &s);
  if (s == 0) explain_getconflict2(f.env(), p, &s);
  if (s != 0) {
    // Closes the frame with 0 because the query has already printed its message; passing s would
    // report it twice. The caller still gets s.
    f.finish(0);
    return s;
  }
  s = explain_getconflict_lists(f.env(), p, confstat, rowind, rowstat, confnumrows, colind,
                                colstat, confnumcols);
  return f.finish(s);
}
int api_getconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *grpstat, ZLVNNZ begin, ZLVNNZ end) {
  return conflict_ext(env, lp, grpstat, begin, end);
}
int apiL_getconflictext(ZLVCENVptr env, ZLVCLPptr lp, int *grpstat, ZLVLNNZ begin, ZLVLNNZ end) {
  return conflict_ext(env, lp, grpstat, begin, end);
}

// The surplus is cleared before anything else, so it reads 0 after every
// failure before the engine.
int api_getconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVNNZ *count, double *pref,
                          ZLVNNZ *beg, int *ind, char *type, ZLVNNZ space, ZLVNNZ *surplus,
                          int begin, int end) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetconflictgroups");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s != 0) return f.finish(s);
  int64_t *wide = nullptr;
  // Computed in 64 bits because the int form could overflow: begin 0 and end 2147483647 give
  // 2147483648. The range includes both ends, so 2 to 4 needs three begins.
  const int64_t nb = int64_t(end) - int64_t(begin) + 1;
  if (beg != nullptr && nb > 0) {
    // The engine writes 64-bit begins, which the caller's narrower array cannot take, so they are
    // collected here and converted afterwards.
    wide = static_cast<int64_t *>(zlvsys_calloc(f.env()->allocator, size_t(nb), sizeof(int64_t)));
    if (wide == nullptr) return f.finish(1001);
  }
  // An empty range still gets a place for the begins the caller wants, so
  // this width answers as the 64-bit one does.
  int64_t no_begins = 0;
  int64_t *begs = beg == nullptr ? nullptr : wide != nullptr ? wide : &no_begins;
  int64_t cnt = 0, sur = 0;
  // An output the caller left out is passed as null here too, so the engine sees the same set of
  // wanted results as in the 64-bit entry.
  s = explain_getconflictgroups(f.env(), p, count != nullptr ? &cnt : nullptr, pref, begs, ind,
                                type, space,
                                surplus != nullptr ? &sur : nullptr, begin, end);
  // 1207 still carries results, so the surplus, count and begins are narrowed as after success.
  // Any other status skips this, leaving the surplus at the 0 set on entry.
  if (s == 0 || s == 1207) {
    int32_t v = 0;
    // v starts at 0, so it holds a defined value whatever the conversion does. If the surplus does
    // not fit, its error replaces s and neither count nor begins are converted.
    int n = surplus != nullptr ? zlvsys_long_to_int(sur, &v) : 0;
    if (surplus != nullptr) *surplus = v;
    if (n != 0) {
      s = n;
    } else {
      // A count or begin that does not fit turns the status into 1810, even where it was 1207.
      // Both conversions are tried, so an overflowing count does not stop the begins.
      if (count != nullptr && zlvsys_long_to_int(cnt, count) != 0) s = 1810;
      if (beg != nullptr && wide != nullptr && nb > 0 &&
          zlvsys_long_array_to_int(f.env(), &wide, beg, nb) != 0)
        s = 1810;
    }
  }
  // Reached after engine failures as well, so the buffer is released on every path past its
  // allocation. The pointer is tested again because the array conversion was given its address.
  if (wide != nullptr) zlvsys_free(f.env()->allocator, &wide);
  // The second argument is true only for 1207 with space 0, that is, a call that offered no room
  // and so mainly asks for the size, which the surplus answers.
  return f.finish(s, s == 1207 && space == 0);
}
int apiL_getconflictgroups(ZLVCENVptr env, ZLVCLPptr lp, ZLVLNNZ *count, double *pref,
                           ZLVLNNZ *beg, int *ind, char *type, ZLVLNNZ space, ZLVLNNZ *surplus,
                           int begin, int end) {
  // Same clearing and same closing rule as the narrower entry, but the caller's pointers go
  // straight to the engine: the widths already match, so no buffer or conversion is needed.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVgetconflictgroups");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0)
    s = explain_getconflictgroups(f.env(), p, count, pref, beg, ind, type, space, surplus, begin,
                                  end);
  return f.finish(s, s == 1207 && space == 0);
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
  // The four arrays and the range go on untested. Only the problem has been checked by this body.
  if (s == 0) s = sensit_boundsa(f.env(), p, begin, end, lblower, lbupper, ublower, ubupper);
  return f.finish(s);
}

int api_objsa(ZLVCENVptr env, ZLVCLPptr lp, int begin, int end, double *lower, double *upper) {
  ApiFrame f(env, "ZLVobjsa");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // Both arrays are required: leaving out either one gives 1004 before the engine runs. api_rhssa
  // follows the same rule for the right-hand sides.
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
  // All four arrays must be present, so a caller interested in one side only still has to supply
  // the others. The range from begin to end is left to the engine.
  if (s == 0 && (lblower == nullptr || lbupper == nullptr || ublower == nullptr ||
                 ubupper == nullptr))
    s = 1004;
  if (s == 0) s = sensit_rangesa(f.env(), p, begin, end, lblower, lbupper, ublower, ubupper);
  return f.finish(s);
}
