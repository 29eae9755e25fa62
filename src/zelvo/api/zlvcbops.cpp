// Default bodies of the legacy callback registrations, and the context
// functions a generic callback calls while it runs.
#include <cmath>
#include <cstdint>
#include <limits>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_info.h"
#include "zelvo/api/callback_relaxpi.h"
#include "zelvo/mip/callback_branch.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Function pointers may be cast to another function pointer type and back without loss, but must
// be called through their true type. put performs the reverse cast, so a caller gets back exactly
// the pointer it registered.
LegacyCallbackFunc legacy(ZLVlpcallbackfunction f) {
  return reinterpret_cast<LegacyCallbackFunc>(f);
}

// Stores a legacy getter's results through the outputs that are given (the
// dispatcher has cleared them already).
void put(ZLVlpcallbackfunction *fout, void **hout, LegacyCallbackFunc f, void *h) {
  if (fout != nullptr) *fout = reinterpret_cast<ZLVlpcallbackfunction>(f);
  if (hout != nullptr) *hout = h;
}

using Setter = int (*)(ZLVENV *, LegacyCallbackFunc, void *);
using Getter = int (*)(ZLVENV *, LegacyCallbackFunc *, void **);

// Common path of the lp, tuning and network registrations; the setter passed in decides which slot
// is filled. The entry check gets no problem, because these callbacks belong to the environment. A
// null function is not refused here but handed to the setter like any other value.
int set_legacy(ZLVENVptr handle, const char *routine, Setter set, ZLVlpcallbackfunction fn,
               void *h) {
  ApiFrame f(handle, routine, API_SILENT);
  int s = f.enter();
  if (s == 0) s = set(f.env(), legacy(fn), h);
  return f.finish(s);
}

// Counterpart of set_legacy for reading a registration back. The getter fills locals, and put
// copies them out only when it succeeded, so a failing getter cannot leave the caller with a
// function from one registration and a handle from another.
int get_legacy(ZLVCENVptr handle, const char *routine, Getter get, ZLVlpcallbackfunction *fout,
               void **hout) {
  ApiFrame f(handle, routine, API_SILENT);
  int s = f.enter();
  if (s == 0) {
    LegacyCallbackFunc fn = nullptr;
    void *h = nullptr;
    s = get(f.env(), &fn, &h);
    if (s == 0) put(fout, hout, fn, h);
  }
  return f.finish(s);
}

}  // namespace

int api_setlpcallbackfunc(ZLVENVptr env, ZLVlpcallbackfunction fn, void *h) {
  return set_legacy(env, "ZLVsetlpcallbackfunc", callback_setlpcallbackfunc, fn, h);
}
int api_settuningcallbackfunc(ZLVENVptr env, ZLVtuningcallbackfunction fn, void *h) {
  // The function is passed on without a cast, which compiles only because the tuning callback type
  // is the same type as the lp one. The same holds for the network type; giving either its own
  // signature would need a cast or a setter path of its own.
  return set_legacy(env, "ZLVsettuningcallbackfunc", callback_settuningcallbackfunc, fn, h);
}
int api_setnetcallbackfunc(ZLVENVptr env, ZLVnetcallbackfunction fn, void *h) {
  return set_legacy(env, "ZLVsetnetcallbackfunc", callback_setnetcallbackfunc, fn, h);
}
// Profiling callbacks have a different signature from the legacy ones, so this registration
// repeats the steps of set_legacy with its own cast instead of going through it.
int api_setprofcallbackfunc(ZLVENVptr handle, ZLVprofcallbackfunction fn, void *h) {
  ApiFrame f(handle, "ZLVsetprofcallbackfunc", API_SILENT);
  int s = f.enter();
  if (s == 0)
    s = callback_setprofcallbackfunc(f.env(), reinterpret_cast<ProfileCallbackFunc>(fn), h);
  return f.finish(s);
}
int api_getlpcallbackfunc(ZLVCENVptr env, ZLVlpcallbackfunction *fn, void **h) {
  return get_legacy(env, "ZLVgetlpcallbackfunc", callback_getlpcallbackfunc, fn, h);
}
int api_gettuningcallbackfunc(ZLVCENVptr env, ZLVtuningcallbackfunction *fn, void **h) {
  return get_legacy(env, "ZLVgettuningcallbackfunc", callback_gettuningcallbackfunc, fn, h);
}
int api_getnetcallbackfunc(ZLVCENVptr env, ZLVnetcallbackfunction *fn, void **h) {
  return get_legacy(env, "ZLVgetnetcallbackfunc", callback_getnetcallbackfunc, fn, h);
}

// Works without an ApiFrame: the handle is turned into the inner environment and the engine does
// the checking.
int api_getcallbackinfo(ZLVCENVptr handle, void *cbdata, int wherefrom, int which,
                        void *result) {
  int s = callback_getcallbackinfo(api_inner_env(handle), cbdata, wherefrom, which, result);
  // The engine may answer with a negative status, whose sign is dropped here so callers see only
  // nonnegative codes: -1003 is returned as 1003.
  return s < 0 ? -s : s;
}

// ---- Generic-callback context functions ------------------------------------
//
// They act on the records of the running search (candidates, relaxations,
// branching nodes, the MIP search state); a request whose record or engine
// is not there is answered with 1811 after the checks that do not need it.

namespace {

constexpr int kUnsupported = 1811;

// Only reinterprets the handle and reads nothing from it, so it may be used before the context is
// known to be alive. The reading of c->env has to wait until ctx_stale has answered 0.
CallbackContext *ctx_of(ZLVCALLBACKCONTEXTptr c) {
  return reinterpret_cast<CallbackContext *>(c);
}

// Reads the context, so it must come after ctx_stale. A null context gives a null environment,
// which means the frame's entry check sees the problem first; the later test for 1004 then applies
// only if that check let the null environment through.
ZLVENV *ctx_handle(const CallbackContext *c) { return c != nullptr ? c->env : nullptr; }

int ctx_check(ApiFrame &f) { return f.enter(); }

// 1811 for a context that is not in a call under way on this thread (one
// kept past its call, whose worker environment may be freed, or one never
// handed out), before anything reads it; 0 otherwise, a null context
// included, which each export answers itself.
int ctx_stale(ZLVCALLBACKCONTEXTptr context) {
  // The null test comes first, so callback_context_in_call is asked only about real pointers. Null
  // counts as not stale because its callers have their own answer for it, and 1811 would hide that
  // answer.
  const CallbackContext *c = ctx_of(context);
  return c != nullptr && !callback_context_in_call(c) ? kUnsupported : 0;
}

// Row begins of the caller's width as 64-bit begins for the bodies; the
// temporary (when one is made) is freed by the holder.
template <class NNZ>
struct WideBegins {
  // Makes begins point at one of two places: the caller's own array when its elements already have
  // 64 bits, or the temporary in wide. Either way begins is usable only while both the holder and
  // the caller's array live. The environment is remembered because the destructor needs its
  // allocator. The holder must not be copied, since both copies would free the same block.
  ZLVENV *env = nullptr;
  int64_t *wide = nullptr;
  const int64_t *begins = nullptr;
  int make(ZLVENV *e, int rcnt, const NNZ *beg) {
    env = e;
    // Without rows, or without an array, begins stays null and the call still succeeds. The body
    // therefore receives a null pointer and has to judge by itself whether begins were required.
    // The early return also keeps the size computation below away from zero and negative counts.
    if (rcnt <= 0 || beg == nullptr) return 0;
    if constexpr (sizeof(NNZ) == sizeof(int64_t)) {
      // No copy is made at equal width. The cast covers the case where the caller's type is a
      // different 64-bit integer type from int64_t.
      begins = reinterpret_cast<const int64_t *>(beg);
    } else {
      wide = static_cast<int64_t *>(zlvsys_malloc(env->allocator, sizeof(int64_t) * size_t(rcnt)));
      if (wide == nullptr) return 1001;
      // Each begin is converted by value, so 32-bit begins 0, 2, 5 become the same numbers in 64
      // bits. Exactly rcnt entries are read: the caller's array needs no extra end entry after the
      // last row, because the total number of nonzeros travels separately as nzcnt.
      for (int i = 0; i < rcnt; ++i) wide[i] = beg[i];
      begins = wide;
    }
    return 0;
  }
  ~WideBegins() {
    // Frees only what make allocated, never the caller's array. make stores env before it
    // allocates, so env is set whenever wide is. An allocation that failed leaves wide null, and
    // nothing is freed.
    if (wide != nullptr) zlvsys_free(env->allocator, &wide);
  }
};

template <class NNZ>
int reject(ZLVCALLBACKCONTEXTptr context, int rcnt, NNZ nzcnt, const double *rhs, const char *sense,
           const NNZ *beg, const int *ind, const double *val, bool local) {
  // Has to stay the first statement. The frame on the next lines already reads c->env, and for a
  // context kept after its call that memory may be gone.
  if (int st = ctx_stale(context)) return st;
  CallbackContext *c = ctx_of(context);
  ApiFrame f(ctx_handle(c), local ? "ZLVcallbackrejectcandidatelocal"
                                  : "ZLVcallbackrejectcandidate");
  int s = ctx_check(f);
  if (s == 0 && c == nullptr) s = 1004;
  // Negative counts are refused before the begins are widened, so make sees a count of zero or
  // more. This test also precedes any look at the arrays, which are passed to the body without a
  // null check here.
  if (s == 0 && (rcnt < 0 || nzcnt < 0)) s = 1003;
  WideBegins<NNZ> wb;
  if (s == 0) s = wb.make(c->env, rcnt, beg);
  // wb lives until the function returns, so the widened begins stay valid for the whole call and
  // are released on success and failure alike. The body must take what it needs during the call
  // and not keep the pointer. local becomes one flag that covers all the rows.
  if (s == 0)
    s = callback_rejectcandidate(c->env, c, rcnt, int64_t(nzcnt), rhs, sense, wb.begins, ind, val, local ? 1 : 0);
  return f.finish(s);
}

// Follows the same steps as reject, in the same order. The difference lies in the last two
// arguments: purgeable and local are arrays from the caller, whereas reject has a single flag for
// the whole call. They are passed on without a null test, so the body is the one to check them.
template <class NNZ>
int addusercuts(ZLVCALLBACKCONTEXTptr context, int rcnt, NNZ nzcnt, const double *rhs, const char *sense,
                const NNZ *beg, const int *ind, const double *val, const int *purgeable, const int *local) {
  if (int st = ctx_stale(context)) return st;
  CallbackContext *c = ctx_of(context);
  ApiFrame f(ctx_handle(c), "ZLVcallbackaddusercuts");
  int s = ctx_check(f);
  if (s == 0 && c == nullptr) s = 1004;
  if (s == 0 && (rcnt < 0 || nzcnt < 0)) s = 1003;
  WideBegins<NNZ> wb;
  if (s == 0) s = wb.make(c->env, rcnt, beg);
  if (s == 0)
    s = callback_addusercuts(c->env, c, rcnt, int64_t(nzcnt), rhs, sense, wb.begins, ind, val, purgeable, local);
  return f.finish(s);
}

// Row begins are widened to 64 bits for the body; the node id is
// narrowed into the caller's type (1810, with the nearest value, when it
// does not fit).
template <class NNZ, class CNT>
int makebranch(ZLVCALLBACKCONTEXTptr context, int varcnt, const int *varind, const char *varlu,
               const double *varbd, int rcnt, NNZ nzcnt, const double *rhs, const char *sense,
               const NNZ *beg, const int *ind, const double *val, double estimate, CNT *nodeid) {
  // Set before the first possible return, so every failure, a stale context included, leaves -1 in
  // the output instead of an old id that could be mistaken for a new node.
  if (nodeid != nullptr) *nodeid = CNT(-1);
  if (int st = ctx_stale(context)) return st;
  CallbackContext *c = ctx_of(context);
  ApiFrame f(ctx_handle(c), "ZLVcallbackmakebranch", API_SILENT);
  int s = ctx_check(f);
  if (s == 0 && c == nullptr) s = 1004;
  if (s == 0 && (varcnt < 0 || rcnt < 0 || nzcnt < 0)) s = 1003;
  int64_t *wide = nullptr;
  const int64_t *beg64 = nullptr;
  // Does inline what WideBegins does elsewhere: same-width begins are used in place, others are
  // copied, and a missing array leaves beg64 null. Since s is 0 only when c is not null, c->env
  // can be read here.
  if (s == 0 && rcnt > 0 && beg != nullptr) {
    if constexpr (sizeof(NNZ) == sizeof(int64_t)) {
      beg64 = reinterpret_cast<const int64_t *>(beg);
    } else {
      wide = static_cast<int64_t *>(zlvsys_malloc(c->env->allocator, sizeof(int64_t) * size_t(rcnt)));
      if (wide == nullptr) s = 1001;
      // The loop condition includes s, so a failed allocation sets 1001 and the null block is
      // never written to. The body is then skipped for the same reason.
      for (int i = 0; s == 0 && i < rcnt; ++i) wide[i] = beg[i];
      beg64 = wide;
    }
  }
  int64_t id = -1;
  if (s == 0)
    s = callback_makebranch(c->env, c, varcnt, varind, varlu, varbd, estimate, rcnt, int64_t(nzcnt), rhs, sense,
                            beg64, ind, val, &id);
  // Reached on success and failure alike, since there is no return between the allocation and this
  // point. A block exists only if c passed the null test, so c->env is valid. An early return
  // added above would leak the block.
  if (wide != nullptr) zlvsys_free(c->env->allocator, &wide);
  if (nodeid != nullptr) {
    // Fits the 64-bit id into the caller's type. With a 32-bit signed CNT, id 3000000000 is stored
    // as 2147483647 and the status becomes 1810; id 7 is stored as it is, and so is the initial -1
    // after a failure. With a 64-bit CNT the condition never holds. An earlier failure keeps its
    // status, so 1810 here means that callback_makebranch itself returned 0 and only the id could
    // not be represented.
    if (id > int64_t(std::numeric_limits<CNT>::max())) {
      *nodeid = std::numeric_limits<CNT>::max();
      if (s == 0) s = 1810;
    } else {
      *nodeid = CNT(id);
    }
  }
  return f.finish(s);
}

// The candidate, incumbent and relaxation queries: env check, context
// given, then the body, silently.
template <class Body>
int ctx_body(ZLVCALLBACKCONTEXTptr context, const char *routine, Body body) {
  // The body runs at most once, and only with a context that is in a call and not null, so the
  // lambdas passed in may use c without testing it. They must test their own output pointers or
  // leave that to the engine. They capture the caller's arguments by reference, which is fine
  // because they finish before this function returns.
  if (int st = ctx_stale(context)) return st;
  CallbackContext *c = ctx_of(context);
  ApiFrame f(ctx_handle(c), routine, API_SILENT);
  int s = ctx_check(f);
  if (s == 0 && c == nullptr) s = 1004;
  if (s == 0) s = body(c);
  return f.finish(s);
}

}  // namespace

extern "C" {

// Generates one family of exports: P is the name prefix, NNZ the type of nonzero counts and row
// begins, CNT the type of node ids. The three info getters use no frame, so null arguments give
// 1004 at once; the int and long ones write *data only on success. The abort export only sets a
// flag in the context and returns, so ending the search is left to whoever reads it. In
// postheursoln the export takes obj before strategy, while the body takes strategy first; keep the
// swap when editing.
#define ZLV_CONTEXT_EXPORTS(P, NNZ, CNT)                                                      \
  int P##callbackgetinfoint(ZLVCALLBACKCONTEXTptr context, int what, ZLVINT *data) {           \
    CallbackContext *c = ctx_of(context);                                                    \
    if (c == nullptr || data == nullptr) return 1004;                                        \
    if (int st = ctx_stale(context)) return st;                                              \
    int32_t v = 0;                                                                           \
    int s = callback_getinfoint(c, what, &v);                                                \
    if (s == 0) *data = static_cast<ZLVINT>(v);                                              \
    return s;                                                                                \
  }                                                                                          \
  int P##callbackgetinfolong(ZLVCALLBACKCONTEXTptr context, int what, ZLVLONG *data) {         \
    CallbackContext *c = ctx_of(context);                                                    \
    if (c == nullptr || data == nullptr) return 1004;                                        \
    if (int st = ctx_stale(context)) return st;                                              \
    int64_t v = 0;                                                                           \
    int s = callback_getinfolong(c, what, &v);                                               \
    if (s == 0) *data = static_cast<ZLVLONG>(v);                                             \
    return s;                                                                                \
  }                                                                                          \
  int P##callbackgetinfodbl(ZLVCALLBACKCONTEXTptr context, int what, double *data) {           \
    CallbackContext *c = ctx_of(context);                                                    \
    if (c == nullptr || data == nullptr) return 1004;                                        \
    if (int st = ctx_stale(context)) return st;                                              \
    return callback_getinfodbl(c, what, data);                                               \
  }                                                                                          \
  int P##callbackcandidateispoint(ZLVCALLBACKCONTEXTptr context, int *ispoint) {               \
    return ctx_body(context, #P "callbackcandidateispoint", [&](CallbackContext *c) {         \
      return ispoint == nullptr ? 1004 : callback_candidateispoint(c, ispoint);               \
    });                                                                                      \
  }                                                                                          \
  int P##callbackcandidateisray(ZLVCALLBACKCONTEXTptr context, int *isray) {                   \
    return ctx_body(context, #P "callbackcandidateisray", [&](CallbackContext *c) {           \
      return isray == nullptr ? 1004 : callback_candidateisray(c, isray);                     \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetcandidatepoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin,       \
                                   int end, double *obj) {                                   \
    return ctx_body(context, #P "callbackgetcandidatepoint", [&](CallbackContext *c) {        \
      return callback_getcandidatepoint(c, x, begin, end, obj);                              \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetcandidateray(ZLVCALLBACKCONTEXTptr context, double *ray, int begin,       \
                                 int end) {                                                  \
    return ctx_body(context, #P "callbackgetcandidateray", [&](CallbackContext *c) {          \
      return callback_getcandidateray(c, ray, begin, end);                                   \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetincumbent(ZLVCALLBACKCONTEXTptr context, double *x, int begin, int end,   \
                              double *obj) {                                                 \
    return ctx_body(context, #P "callbackgetincumbent", [&](CallbackContext *c) {             \
      return callback_getincumbent(c, x, begin, end, obj);                                   \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetrelaxationpoint(ZLVCALLBACKCONTEXTptr context, double *x, int begin,      \
                                    int end, double *obj) {                                  \
    return ctx_body(context, #P "callbackgetrelaxationpoint", [&](CallbackContext *c) {       \
      return callback_getrelaxationpoint(c, x, begin, end, obj);                             \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetrelaxationpi(ZLVCALLBACKCONTEXTptr context, double *pi, int begin, int end, \
                                 double *qcpi, int *qcmark, int qbegin, int qend,            \
                                 double *tolerance) {                                        \
    return ctx_body(context, #P "callbackgetrelaxationpi", [&](CallbackContext *c) {          \
      return callback_getrelaxationpi(c, pi, begin, end, qcpi, qcmark, qbegin, qend, tolerance); \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetrelaxationstatus(ZLVCALLBACKCONTEXTptr context, int *status,             \
                                     ZLVLONG flags) {                                        \
    return ctx_body(context, #P "callbackgetrelaxationstatus", [&](CallbackContext *c) {      \
      return callback_getrelaxationstatus(c, status, int64_t(flags));                        \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetgloballb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end) {  \
    return ctx_body(context, #P "callbackgetgloballb", [&](CallbackContext *c) {              \
      return callback_getgloballb(c, lb, begin, end);                                        \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetglobalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end) {  \
    return ctx_body(context, #P "callbackgetglobalub", [&](CallbackContext *c) {              \
      return callback_getglobalub(c, ub, begin, end);                                        \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetlocallb(ZLVCALLBACKCONTEXTptr context, double *lb, int begin, int end) {   \
    return ctx_body(context, #P "callbackgetlocallb", [&](CallbackContext *c) {               \
      return callback_getlocallb(c, lb, begin, end);                                         \
    });                                                                                      \
  }                                                                                          \
  int P##callbackgetlocalub(ZLVCALLBACKCONTEXTptr context, double *ub, int begin, int end) {   \
    return ctx_body(context, #P "callbackgetlocalub", [&](CallbackContext *c) {               \
      return callback_getlocalub(c, ub, begin, end);                                         \
    });                                                                                      \
  }                                                                                          \
  int P##callbackrejectcandidate(ZLVCALLBACKCONTEXTptr context, int rcnt, NNZ nzcnt,         \
                                 const double *rhs, const char *sense, const NNZ *beg,       \
                                 const int *ind, const double *val) {                        \
    return reject<NNZ>(context, rcnt, nzcnt, rhs, sense, beg, ind, val, false);              \
  }                                                                                          \
  int P##callbackrejectcandidatelocal(ZLVCALLBACKCONTEXTptr context, int rcnt, NNZ nzcnt,    \
                                      const double *rhs, const char *sense, const NNZ *beg,  \
                                      const int *ind, const double *val) {                   \
    return reject<NNZ>(context, rcnt, nzcnt, rhs, sense, beg, ind, val, true);               \
  }                                                                                          \
  int P##callbackaddusercuts(ZLVCALLBACKCONTEXTptr context, int rcnt, NNZ nzcnt,             \
                             const double *rhs, const char *sense, const NNZ *beg,           \
                             const int *ind, const double *val, const int *purgeable,        \
                             const int *local) {                                             \
    return addusercuts<NNZ>(context, rcnt, nzcnt, rhs, sense, beg, ind, val, purgeable, local); \
  }                                                                                          \
  int P##callbackmakebranch(ZLVCALLBACKCONTEXTptr context, int varcnt, const int *varind,   \
                            const char *varlu, const double *varbd, int rcnt, NNZ nzcnt,     \
                            const double *rhs, const char *sense, const NNZ *beg,            \
                            const int *ind, const double *val, double estimate, CNT *id) {   \
    return makebranch<NNZ, CNT>(context, varcnt, varind, varlu, varbd, rcnt, nzcnt, rhs,     \
                                sense, beg, ind, val, estimate, id);                         \
  }                                                                                          \
  int P##callbackprunenode(ZLVCALLBACKCONTEXTptr context) {                                  \
    if (int st = ctx_stale(context)) return st;                                              \
    CallbackContext *c = ctx_of(context);                                                    \
    ApiFrame f(ctx_handle(c), #P "callbackprunenode");                                       \
    int s = ctx_check(f);                                                                    \
    if (s == 0 && c == nullptr) s = 1004;                                                    \
    if (s == 0) s = callback_prunenode(ctx_handle(c), c);                                    \
    return f.finish(s);                                                                      \
  }                                                                                          \
  int P##callbackpostheursoln(ZLVCALLBACKCONTEXTptr context, int cnt, const int *ind,       \
                              const double *val, double obj, int strategy) {                 \
    if (int st = ctx_stale(context)) return st;                                              \
    CallbackContext *c = ctx_of(context);                                                    \
    ApiFrame f(ctx_handle(c), #P "callbackpostheursoln");                                    \
    int s = ctx_check(f);                                                                    \
    if (s == 0 && c == nullptr) s = 1004;                                                    \
    if (s == 0 && cnt < 0) s = 1003;                                                         \
    if (s == 0) s = callback_postheursoln(c->env, c, cnt, ind, val, strategy, obj);          \
    return f.finish(s);                                                                      \
  }                                                                                          \
  int P##callbackexitcutloop(ZLVCALLBACKCONTEXTptr context) {                                \
    if (int st = ctx_stale(context)) return st;                                              \
    CallbackContext *c = ctx_of(context);                                                    \
    ApiFrame f(ctx_handle(c), #P "callbackexitcutloop", API_SILENT);                         \
    int s = ctx_check(f);                                                                    \
    if (s == 0 && c == nullptr) s = 1004;                                                    \
    if (s == 0) s = callback_exitcutloop(ctx_handle(c), c);                                  \
    return f.finish(s);                                                                      \
  }                                                                                          \
  int P##callbackabort(ZLVCALLBACKCONTEXTptr context) {                                      \
    if (int st = ctx_stale(context)) return st;                                              \
    CallbackContext *c = ctx_of(context);                                                    \
    int s = api_check_env_lp(api_inner_env(ctx_handle(c)), nullptr);                         \
    if (s == 0 && c != nullptr) c->abort = 1;                                                          \
    return s;                                                                                \
  }

// One expansion per integer-width family. The functions have C linkage and cannot be overloaded,
// so the prefix is what keeps their names apart. A change in the macro reaches all three families
// at once, and a new context function needs to be added only there. The widths matter in two
// places: row begins are copied only where NNZ is not 64 bits wide, and only a CNT narrower than
// 64 bits can produce 1810 for a node id.
ZLV_CONTEXT_EXPORTS(ZLV, ZLVNNZ, ZLVCNT)
ZLV_CONTEXT_EXPORTS(ZLVS, ZLVSNNZ, ZLVSCNT)
ZLV_CONTEXT_EXPORTS(ZLVL, ZLVLNNZ, ZLVLCNT)

}  // extern "C"

// ---- Generic and model-assistance callbacks on a problem ------------------
// Both register on the problem that holds the data (the fixed form of a
// fixed-type problem); a missing problem is 1009. Silent like every
// registration.

int api_callbacksetfunc(ZLVENVptr handle, ZLVLPptr lp, ZLVLONG mask, ZLVcallbackfunction fn,
                        void *h) {
  ApiFrame f(handle, "ZLVcallbacksetfunc", API_SILENT);
  ZLVLP *held = nullptr;
  // The registration goes to held and not to lp. The two can be different objects, so using lp in
  // the call below could put the callback where the getter, which also looks at held, would not
  // find it.
  int s = f.enter_data(lp, &held);
  // The conversion to unsigned keeps the bit pattern of the mask, so -1 arrives as all 64 bits
  // set. The mask and the function are not examined here; a zero mask or a null function goes to
  // the engine as given.
  if (s == 0)
    s = callback_callbacksetfunc(f.env(), held, static_cast<uint64_t>(mask), fn, h);
  return f.finish(s);
}

int api_callbackgetfunc(ZLVCENVptr handle, ZLVCLPptr lp, ZLVLONG *mask,
                        ZLVcallbackfunction *fn, void **h) {
  ApiFrame f(handle, "ZLVcallbackgetfunc", API_SILENT);
  ZLVLP *held = nullptr;
  int s = f.enter_data(lp, &held);
  // The three results are collected in locals and handed out only after the engine succeeded, so a
  // failure leaves the caller's variables as they were. Each output may be null on its own, for
  // example when only the mask is wanted.
  if (s == 0) {
    uint64_t m = 0;
    GenericCallbackFunc g = nullptr;
    void *gh = nullptr;
    s = callback_callbackgetfunc(f.env(), held, &m, &g, &gh);
    if (s == 0) {
      if (mask != nullptr) *mask = static_cast<ZLVLONG>(m);
      if (fn != nullptr) *fn = g;
      if (h != nullptr) *h = gh;
    }
  }
  return f.finish(s);
}

int api_modelasstcallbacksetfunc(ZLVENVptr handle, ZLVLPptr lp, ZLVmodelasstfunction fn,
                                 void *h) {
  ApiFrame f(handle, "ZLVmodelasstcallbacksetfunc", API_SILENT);
  ZLVLP *held = nullptr;
  int s = f.enter_data(lp, &held);
  // The function travels as an untyped pointer, a conversion that the usual desktop and server
  // platforms support although the language leaves it to the implementation. The getter has to
  // cast it back to the same ZLVmodelasstfunction type before anyone may call it.
  if (s == 0)
    s = callback_setmodelasstcallback(f.env(), held, reinterpret_cast<void *>(fn), h);
  return f.finish(s);
}

int api_modelasstcallbackgetfunc(ZLVCENVptr handle, ZLVCLPptr lp, ZLVmodelasstfunction *fn,
                                 void **h) {
  ApiFrame f(handle, "ZLVmodelasstcallbackgetfunc", API_SILENT);
  ZLVLP *held = nullptr;
  int s = f.enter_data(lp, &held);
  if (s == 0) {
    void *g = nullptr;
    void *gh = nullptr;
    s = callback_getmodelasstcallback(f.env(), held, &g, &gh);
    // As with the generic callback, nothing is stored unless the read succeeded, and a null output
    // is skipped. If nothing was written by the engine, the locals still hold null, so the caller
    // gets null and not a stray pointer.
    if (s == 0) {
      if (fn != nullptr) *fn = reinterpret_cast<ZLVmodelasstfunction>(g);
      if (h != nullptr) *h = gh;
    }
  }
  return f.finish(s);
}
