// Default bodies of extension operations: whether a basis can be returned,
// special ordered set names, the distinct objective priorities, nonzeros of
// flagged rows, and environment queries and settings (encoded string
// parameters, fixed parameters, the thread limit, the terminator width of
// the API encoding, the terminate flag).
#include <cstdint>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/zlvrunseeds.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/uset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/model/gcagg.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvicu.h"

namespace {

// Carries extension API calls from the caller's handle to the engines of the problem and the
// environment. A framed body builds an ApiFrame from the environment and a routine name, runs one
// of its entry checks, validates pointers, calls one engine and passes the status to finish. The
// first nonzero status stops the later steps. Bodies that return a count or a yes/no answer give 0
// on failure and skip finish on success. Width variants share a helper and differ in routine name
// and argument types, while the I/O device exports forward straight to the ZLVE functions without
// a frame.
ZLVLP *as_lp(ZLVCLPptr lp) { return const_cast<ZLVLP *>(lp); }

// Entry check, then the problem that holds the data (1009 without one).
int enter_base(ApiFrame &f, ZLVCLPptr handle, ZLVLP **lp) {
  *lp = nullptr;
  // The handle is checked before it is resolved, so an entry failure wins over 1009 and leaves *lp
  // null. Callers may use *lp only after a return of 0.
  int s = f.enter(handle);
  if (s != 0) return s;
  ZLVLP *q = as_lp(handle);
  // The resolved problem can differ from the handle passed in, which is why callers go on with *lp
  // and not with their own argument.
  if (!ouris_lp_of(as_lp(handle), &q)) return 1009;
  *lp = q;
  return 0;
}

// Names is deduced as char ** or const char *const *, so both exports share one body and in_names
// turns either form into the array the engine takes.
template <class Names>
int chgsosname(ZLVCENVptr env, ZLVLPptr lp, const char *routine, int cnt, const int *indices,
               Names names) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter_single(lp);
  // Both arrays are required even when cnt is 0, so an empty change with a null array still ends
  // in 1004.
  if (s == 0 && (indices == nullptr || names == nullptr)) s = 1004;
  const char *const *use = nullptr;
  if (s == 0 && cnt > 0) {
    use = f.in_names(names, cnt);
    // With cnt above 0 a null result means the names could not be converted. The frame's own
    // status is preferred, and 1001 stands in when the frame recorded none, so the failure cannot
    // pass as success.
    if (use == nullptr) s = f.status() != 0 ? f.status() : 1001;
  }
  // A cnt of 0 or less also gets here, with use still null; this body leaves those counts to the
  // engine.
  if (s == 0) s = mipload_chgsosname(f.env(), lp, cnt, indices, use);
  return f.finish(s);
}

}  // namespace

// The return value is the answer itself, so 0 means either that no basis can be returned or that
// the call failed. A failure is told apart only through the status given to finish.
int api_Ecangetbase(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVEcangetbase");
  int s = f.enter_frame_single(lp);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int32_t status = 0;
  // The engine answers through its return value and reports errors through status, so status has
  // to be tested before can is used.
  const int can = query_cangetbase(f.env(), as_lp(lp), &status);
  if (status != 0) {
    f.finish(status);
    return 0;
  }
  return can;
}

int api_Echgsosname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, char **names) {
  return chgsosname(env, lp, "ZLVEchgsosname", cnt, indices, names);
}
int apiS_Echgsosname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices,
                     const char *const *names) {
  return chgsosname(env, lp, "ZLVSEchgsosname", cnt, indices, names);
}

// Counts on the problem that enter_base resolves. An entry failure gives 0, the same value as a
// count of zero.
int api_Egetnumprios(ZLVCENVptr env, ZLVCLPptr lp) {
  ApiFrame f(env, "ZLVEgetnumprios", API_ACCEPT_1804 | API_SILENT);
  ZLVLP *p = nullptr;
  int s = enter_base(f, lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return zlvmultiobj_num_priorities(f.env(), p);
}

// The engine counts in 64 bits in both widths; this one has to fit the result into ZLVNNZ. The
// flags array is passed on without a null check here.
ZLVNNZ api_Egetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *flags) {
  ApiFrame f(env, "ZLVEgetnumrownz", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = enter_base(f, lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  const int64_t n = query_getnumrownz(f.env(), p, flags);
  // Zero and negative results become 0 and never reach narrow_result, so a negative engine result
  // is not seen as a count.
  return n > 0 ? f.narrow_result(n) : 0;
}

ZLVLNNZ apiL_Egetnumrownz(ZLVCENVptr env, ZLVCLPptr lp, const int *flags) {
  ApiFrame f(env, "ZLVLEgetnumrownz", API_ACCEPT_1804);
  ZLVLP *p = nullptr;
  int s = enter_base(f, lp, &p);
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  const int64_t n = query_getnumrownz(f.env(), p, flags);
  // ZLVLNNZ takes the 64-bit count directly, so only the cut-off at 0 remains: 7 stays 7 and -1
  // becomes 0.
  return n > 0 ? n : 0;
}

int api_Eencodedstrparam(ZLVCENVptr env, int id, int *flag) {
  ApiFrame f(env, "ZLVEencodedstrparam");
  int s = f.enter();
  // The output pointer is tested after the entry check, so a bad environment is reported ahead of
  // a null flag.
  if (s == 0 && flag == nullptr) s = 1004;
  if (s == 0) s = uset_encodedstrparam(f.env(), id, flag);
  return f.finish(s);
}

int api_Efixparam(ZLVCENVptr env, int id) {
  ApiFrame f(env, "ZLVEfixparam");
  int s = f.enter();
  if (s == 0) s = zlvparams_fixparam(f.env(), id);
  return f.finish(s);
}

// Returns the limit itself and not a status, with 0 standing for a failed entry check.
int api_Egetmaxthreads(ZLVCENVptr env) {
  ApiFrame f(env, "ZLVEgetmaxthreads", API_SILENT);
  int s = f.enter();
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  return par_getmaxthreads(f.env());
}

int api_Egetnulbytes(ZLVCENVptr env, int *count) {
  ApiFrame f(env, "ZLVEgetnulbytes");
  int s = f.enter();
  // The engine is reached only with a place to store its answer; a null count ends in 1004.
  if (s == 0 && count == nullptr) s = 1004;
  if (s == 0) s = zlvicu_nul_bytes(f.env(), count);
  return f.finish(s);
}

int api_Esetpyterminate(ZLVENVptr env, volatile int *flag) {
  ApiFrame f(env, "ZLVEsetpyterminate");
  int s = f.enter();
  // The pointer itself is handed over, not the value behind it, and a null pointer is passed on
  // without a 1004 here.
  if (s == 0) s = callback_set_terminate_flag(f.env(), flag);
  return f.finish(s);
}

// ---- Names of quadratic constraints, lazy constraints and user cuts ----------
// Quadratic constraints, lazy constraints and user cuts answer from their
// tables; every index is checked against the table's count.

namespace {

// Stricter than chgsosname: a negative cnt and bad indices are refused here, before the engine
// runs. The tests go in a fixed order, so cnt = -1 with null names gives 1004 and not 1003.
template <class Names>
int chgqcname(ZLVCENVptr env, ZLVLPptr lp, const char *routine, int cnt, const int *indices,
              Names names) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0 && (indices == nullptr || names == nullptr)) s = 1004;
  if (s == 0 && cnt < 0) s = 1003;
  const char *const *use = nullptr;
  // The assignment inside the condition runs only for a positive cnt, so use stays null for an
  // empty list and that is not taken as a failure.
  if (s == 0 && cnt > 0 && (use = f.in_names(names, cnt)) == nullptr)
    s = f.status() != 0 ? f.status() : 1001;
  // Every index names a quadratic constraint, whatever the data check says.
  if (s == 0 && cnt > 0) {
    const int32_t n = socpqry_numqconstrs(f.env(), lp);
    // The whole list is checked before any name is changed, so one bad index leaves all names as
    // they were. With n = 3 and indices {0, 3}, the second entry fails 3 >= 3, s becomes 1200 and
    // the loop ends.
    for (int k = 0; k < cnt && s == 0; ++k)
      if (indices[k] < 0 || indices[k] >= n) s = 1200;
  }
  // An empty list succeeds without calling the engine.
  if (s == 0 && cnt > 0) s = qcon_chgnames(f.env(), lp, cnt, indices, use);
  return f.finish(s);
}

}  // namespace

int api_Echgqcname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices, char **names) {
  return chgqcname(env, lp, "ZLVEchgqcname", cnt, indices, names);
}
int apiS_Echgqcname(ZLVCENVptr env, ZLVLPptr lp, int cnt, const int *indices,
                    const char *const *names) {
  return chgqcname(env, lp, "ZLVSEchgqcname", cnt, indices, names);
}

namespace {

using RowNameEngine = int (*)(ZLVENV *, ZLVLP *, char *, int64_t, int64_t *, int32_t);

// Resolves the problem and lets api_name_to_caller run the chosen engine. On an entry failure the
// engine is not called and the caller's wide keeps its starting 0.
int row_name(ApiFrame &f, ZLVCLPptr lp, RowNameEngine engine, char *buf, int64_t space, int64_t *wide,
             int index) {
  ZLVLP *p = nullptr;
  int s = enter_base(f, lp, &p);
  if (s != 0) return s;
  return api_name_to_caller(f, p, engine, buf, space, wide, index);
}

// The narrow form: the engine works with 64-bit sizes and the surplus is brought down to ZLVSIZE
// at the end. The engine pointer decides whose names are read.
int name_plain(const char *routine, RowNameEngine engine, ZLVCENVptr env, ZLVCLPptr lp, char *buf,
               ZLVSIZE space, ZLVSIZE *surplus, int index) {
  // Cleared before the frame is built, so the caller reads 0 and not an old value when a later
  // check fails.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  int s = row_name(f, lp, engine, buf, space, &wide, index);
  // Status 1207 still carries a meaningful surplus, so it is delivered as on success. Other
  // failures leave the 0 stored above.
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    const int r = f.narrow(wide, surplus);
    // A surplus that cannot be narrowed replaces the earlier status, even 1207, because the stored
    // size could not be relied on.
    if (r != 0) s = r;
  }
  // finish is also told whether space was 0, the case in which the caller offers no room for a
  // name.
  return f.finish(s, space == 0);
}

// The wide form needs no narrowing, so storing the surplus cannot change the status. If the engine
// gives 1207 with wide at -12, *surplus becomes -12 and 1207 goes on to finish.
int name_wide(const char *routine, RowNameEngine engine, ZLVCENVptr env, ZLVCLPptr lp, char *buf,
              ZLVSSIZE space, ZLVSSIZE *surplus, int index) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, routine);
  int64_t wide = 0;
  int s = row_name(f, lp, engine, buf, space, &wide, index);
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, space == 0);
}

}  // namespace

int api_Egetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus,
                               int index) {
  return name_plain("ZLVEgetlazyconstraintname", miplazy_get_name, env, lp, buf, space, surplus, index);
}
int apiS_Egetlazyconstraintname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus,
                                int index) {
  return name_wide("ZLVSEgetlazyconstraintname", miplazy_get_name, env, lp, buf, space, surplus, index);
}
int api_Egetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSIZE space, ZLVSIZE *surplus, int index) {
  return name_plain("ZLVEgetusercutname", mipucut_get_name, env, lp, buf, space, surplus, index);
}
int apiS_Egetusercutname(ZLVCENVptr env, ZLVCLPptr lp, char *buf, ZLVSSIZE space, ZLVSSIZE *surplus,
                         int index) {
  return name_wide("ZLVSEgetusercutname", mipucut_get_name, env, lp, buf, space, surplus, index);
}

// Repeated runs with different seeds on the problem that holds the data.
int api_Erunseeds(ZLVCENVptr env, ZLVCLPptr lp, int cnt) {
  ApiFrame f(env, "ZLVErunseeds", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = enter_base(f, lp, &p);
  if (s != 0) return f.finish(s);
  // The runs report their own failures: the code travels as reported.
  s = zlvrunseeds_run(f.env(), p, cnt);
  // The sign is turned around before finish: a run result of 1001 goes in as -1001, and 0 stays 0.
  // Entry failures above go in with their own sign.
  return f.finish(-s);
}

// Aggregation of the columns that quadratic equalities define; no dispatch
// slot. A substitution that would raise a degree above two (-1) returns 1
// unreported, as a printed -5002 returns 5002.
static int aggregatevars(const char *routine, ZLVCENVptr env, ZLVLPptr lp, int begin, int end,
                         const char *rowflags) {
  ApiFrame f(env, routine, API_CHANGES);
  int s = f.enter(lp);
  // The handle itself is tested and passed on, without the mapping that enter_base does.
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0) s = gcagg_aggregatevars(f.env(), lp, begin, end, rowflags);
  return f.finish(s);
}

// The arguments are the same in the three widths; each export names itself.
#define AGGREGATEVARS_WIDTH(P)                                                                  \
  extern "C" ZLVLIBAPI int P##aggregatevars(ZLVCENVptr env, ZLVLPptr lp, int begin, int end,   \
                                            const char *rowflags) {                             \
    return aggregatevars(#P "aggregatevars", env, lp, begin, end, rowflags);                   \
  }

// The macro pastes P into the function name and joins it as text into the routine name, so ZLVSE
// yields ZLVSEaggregatevars for both.
AGGREGATEVARS_WIDTH(ZLVE)
AGGREGATEVARS_WIDTH(ZLVSE)
AGGREGATEVARS_WIDTH(ZLVLE)

// ---- I/O devices of the ZLVSE and ZLVLE widths ----------------------------------
// The devices take no environment and no width-dependent argument: the
// wider exports are the plain ones.

#define IODEVICE_WIDTH(P)                                                                      \
  extern "C" ZLVLIBAPI int P##iodeviceOpenFile(const char *path, int mode, ZLVIODEVptr *dev) { \
    return ZLVEiodeviceOpenFile(path, mode, dev);                                              \
  }                                                                                            \
  extern "C" ZLVLIBAPI int P##iodeviceOpenMemory(const void *data, ZLVLONG length, int mode,  \
                                                 ZLVIODEVptr *dev) {                           \
    return ZLVEiodeviceOpenMemory(data, length, mode, dev);                                    \
  }                                                                                            \
  extern "C" ZLVLIBAPI const void *P##iodeviceMemoryData(ZLVIODEVptr dev) {                   \
    return ZLVEiodeviceMemoryData(dev);                                                        \
  }                                                                                            \
  extern "C" ZLVLIBAPI ZLVLONG P##iodeviceMemoryLength(ZLVIODEVptr dev) {                     \
    return ZLVEiodeviceMemoryLength(dev);                                                      \
  }                                                                                            \
  extern "C" ZLVLIBAPI int P##iodeviceClose(ZLVIODEVptr *dev) { return ZLVEiodeviceClose(dev); }

IODEVICE_WIDTH(ZLVSE)
IODEVICE_WIDTH(ZLVLE)
