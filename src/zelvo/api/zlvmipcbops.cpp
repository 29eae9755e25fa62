// Default bodies of the legacy MIP callback operations: registration of
// the eleven kinds. None of the registration bodies prints a failure; each
// returns its absolute value.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using SetCore = int (*)(ZLVENV *, void *, void *);
using GetCore = int (*)(ZLVENV *, void **, void **);

// Every setter below runs through here. The function pointer travels to the core as void *, so one
// SetCore signature serves all callback kinds. The compiler therefore cannot check that the
// function kind fits the core: each setter has to name the core that belongs to its own callback
// type.
template <class F>
int set_cb(ZLVCENVptr handle, const char *routine, SetCore core, F func, void *h) {
  ApiFrame f(handle, routine, API_SILENT);
  int s = f.enter();
  // The core runs only after a zero entry status, because f.env() is the environment that enter
  // has accepted. finish is reached on both paths, so a failed entry is closed in the same way as
  // a failed core.
  if (s == 0) s = core(f.env(), reinterpret_cast<void *>(func), h);
  return f.finish(s);
}

// The dispatcher has cleared both outputs; they stay null on failure.
template <class F>
int get_cb(ZLVCENVptr handle, const char *routine, GetCore core, F *fout, void **hout) {
  ApiFrame f(handle, routine, API_SILENT);
  int s = f.enter();
  if (s == 0) {
    // The core writes into locals, and the caller's words are touched only after status 0. Each
    // output is tested for null on its own, so a caller may ask for just the function or just the
    // handle.
    void *fn = nullptr;
    void *h = nullptr;
    s = core(f.env(), &fn, &h);
    if (s == 0) {
      if (fout != nullptr) *fout = reinterpret_cast<F>(fn);
      if (hout != nullptr) *hout = h;
    }
  }
  return f.finish(s);
}

// Gives the legacy MIP setter the SetCore shape by turning the void * back into the function type
// that its environment routine takes. set_info does the same for the info callback.
int set_mip(ZLVENV *env, void *func, void *h) {
  return callback_setmipcallbackfunc(env, reinterpret_cast<LegacyCallbackFunc>(func), h);
}
// Fits the typed getter to GetCore. The handle goes straight through h, while the function needs a
// typed local first. *func is written whatever the status and without a null test. That works
// because get_cb passes the addresses of its own locals and ignores them when the status is
// nonzero.
int get_mip(ZLVENV *env, void **func, void **h) {
  LegacyCallbackFunc fn = nullptr;
  int s = callback_getmipcallbackfunc(env, &fn, h);
  *func = reinterpret_cast<void *>(fn);
  return s;
}
int set_info(ZLVENV *env, void *func, void *h) {
  return callback_setinfocallbackfunc(env, reinterpret_cast<LegacyCallbackFunc>(func), h);
}
int get_info(ZLVENV *env, void **func, void **h) {
  LegacyCallbackFunc fn = nullptr;
  int s = callback_getinfocallbackfunc(env, &fn, h);
  *func = reinterpret_cast<void *>(fn);
  return s;
}

}  // namespace

// ---- Registration ---------------------------------------------------------------

int api_setbranchcallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction fn, void *h) {
  // The setter and getter of one kind must name cores for the same slot, since the reported
  // routine name and the core are the only things that tell one kind from another here.
  return set_cb(env, "ZLVsetbranchcallbackfunc", mipuctrl_setbranchcb, fn, h);
}
int api_getbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetbranchcallbackfunc", mipuctrl_getbranchcb, fn, h);
}
// Takes the same function type as the plain branch callback, so exchanging the two cores would
// still compile and would register the function in the other slot.
int api_setbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetbranchnosolncallbackfunc", mipuctrl_setbranchnosolncb, fn, h);
}
int api_getbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetbranchnosolncallbackfunc", mipuctrl_getbranchnosolncb, fn, h);
}
// Lazy constraints and user cuts share ZLVcutcallbackfunction. As with the two branch kinds, only
// the core passed here keeps their registrations apart.
int api_setlazyconstraintcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetlazyconstraintcallbackfunc", mipuctrl_setlazycb, fn, h);
}
int api_getlazyconstraintcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetlazyconstraintcallbackfunc", mipuctrl_getlazycb, fn, h);
}
int api_setusercutcallbackfunc(ZLVENVptr env, ZLVcutcallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetusercutcallbackfunc", mipuctrl_setusercutcb, fn, h);
}
int api_getusercutcallbackfunc(ZLVCENVptr env, ZLVcutcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetusercutcallbackfunc", mipuctrl_getusercutcb, fn, h);
}
int api_setheuristiccallbackfunc(ZLVENVptr env, ZLVheuristiccallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetheuristiccallbackfunc", mipuctrl_setheurcb, fn, h);
}
int api_getheuristiccallbackfunc(ZLVCENVptr env, ZLVheuristiccallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetheuristiccallbackfunc", mipuctrl_getheurcb, fn, h);
}
int api_setincumbentcallbackfunc(ZLVENVptr env, ZLVincumbentcallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetincumbentcallbackfunc", mipuctrl_setincumbentcb, fn, h);
}
int api_getincumbentcallbackfunc(ZLVCENVptr env, ZLVincumbentcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetincumbentcallbackfunc", mipuctrl_getincumbentcb, fn, h);
}
int api_setsolvecallbackfunc(ZLVENVptr env, ZLVsolvecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetsolvecallbackfunc", mipuctrl_setsolvecb, fn, h);
}
int api_getsolvecallbackfunc(ZLVCENVptr env, ZLVsolvecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetsolvecallbackfunc", mipuctrl_getsolvecb, fn, h);
}
// The MIP and info callbacks are held by the environment's callback routines rather than by
// mipuctrl, so they go through the local adapters instead of a mipuctrl core.
int api_setmipcallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy fn, void *h) {
  return set_cb(env, "ZLVsetmipcallbackfunc", set_mip, fn, h);
}
int api_getmipcallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *fn, void **h) {
  return get_cb(env, "ZLVgetmipcallbackfunc", get_mip, fn, h);
}
int api_setinfocallbackfunc(ZLVENVptr env, ZLVcallbackfunctionlegacy fn, void *h) {
  return set_cb(env, "ZLVsetinfocallbackfunc", set_info, fn, h);
}
int api_getinfocallbackfunc(ZLVCENVptr env, ZLVcallbackfunctionlegacy *fn, void **h) {
  return get_cb(env, "ZLVgetinfocallbackfunc", get_info, fn, h);
}

// Node and delete-node: the plain width registers through its adapter and
// reads back the user words; the wide widths store and read the entry
// words directly.
int api_setnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetnodecallbackfunc", mipuctrl_setnodecb, fn, h);
}
// The S and L forms use the same wide core and differ only in the routine name given to the frame.
// The getters pair up in the same way, so a change to the wide storage affects both forms.
int apiS_setnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVSsetnodecallbackfunc", mipuctrl_setnodecb_wide, fn, h);
}
int apiL_setnodecallbackfunc(ZLVENVptr env, ZLVnodecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVLsetnodecallbackfunc", mipuctrl_setnodecb_wide, fn, h);
}
int api_getnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetnodecallbackfunc", mipuctrl_getnodecb, fn, h);
}
int apiS_getnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVSgetnodecallbackfunc", mipuctrl_getnodecb_wide, fn, h);
}
int apiL_getnodecallbackfunc(ZLVCENVptr env, ZLVnodecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVLgetnodecallbackfunc", mipuctrl_getnodecb_wide, fn, h);
}
int api_setdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetdeletenodecallbackfunc", mipuctrl_setdeletenodecb, fn, h);
}
int apiS_setdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVSsetdeletenodecallbackfunc", mipuctrl_setdeletenodecb_wide, fn, h);
}
int apiL_setdeletenodecallbackfunc(ZLVENVptr env, ZLVdeletenodecallbackfunction fn, void *h) {
  return set_cb(env, "ZLVLsetdeletenodecallbackfunc", mipuctrl_setdeletenodecb_wide, fn, h);
}
int api_getdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetdeletenodecallbackfunc", mipuctrl_getdeletenodecb, fn, h);
}
int apiS_getdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVSgetdeletenodecallbackfunc", mipuctrl_getdeletenodecb_wide, fn, h);
}
int apiL_getdeletenodecallbackfunc(ZLVCENVptr env, ZLVdeletenodecallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVLgetdeletenodecallbackfunc", mipuctrl_getdeletenodecb_wide, fn, h);
}

// ---- Queries inside a callback --------------------------------------------------
//
// The frame checks the environment and that the callback data's solved
// problem belongs to it (1002, 1806, 1804), runs the query and reports a
// nonzero status once.

namespace {

// Finds the problem that the frame checks against the environment: the run's solved problem if it
// has one, otherwise its lp. Null callback data gives null, which leaves the verdict to enter. A
// non-null pointer is read as a MipRunContext without a test, so it must be the callback data of a
// run.
const void *solved_of(const void *cbdata) {
  const auto *run = static_cast<const MipRunContext *>(cbdata);
  if (run == nullptr) return nullptr;
  return run->solved != nullptr ? run->solved : run->lp;
}

// The core is a callable taking just the environment. The lambdas passed in capture their
// arguments by reference, which holds because the core is called before query returns and is not
// stored.
template <class F>
int query(ZLVCENVptr handle, const char *routine, void *cbdata, F core, unsigned flags = 0) {
  ApiFrame f(handle, routine, flags);
  // solved_of is evaluated before enter starts, so the callback data is read ahead of any check of
  // the environment handle.
  int s = f.enter(solved_of(cbdata));
  if (s == 0) s = core(f.env());
  return f.finish(s);
}

}  // namespace

// This form and the S form call the same core. Only the type of index and the reported routine
// name differ, and the result needs no narrowing here because it goes out through an untyped
// pointer. The sequence-number queries follow the same pattern.
int api_getcallbacknodeinfo(ZLVCENVptr env, void *cb, int ctx, ZLVCNT index, int which, void *result) {
  return query(env, "ZLVgetcallbacknodeinfo", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodeinfo(e, cb, ctx, index, which, result); });
}
int apiS_getcallbacknodeinfo(ZLVCENVptr env, void *cb, int ctx, ZLVSCNT index, int which, void *result) {
  return query(env, "ZLVSgetcallbacknodeinfo", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodeinfo(e, cb, ctx, index, which, result); });
}
int api_getcallbackseqinfo(ZLVCENVptr env, void *cb, int ctx, ZLVCNT seq, int which, void *result) {
  return query(env, "ZLVgetcallbackseqinfo", cb,
               [&](ZLVENV *e) { return mipuctrl_getseqinfo(e, cb, ctx, seq, which, result); });
}
int apiS_getcallbackseqinfo(ZLVCENVptr env, void *cb, int ctx, ZLVSCNT seq, int which, void *result) {
  return query(env, "ZLVSgetcallbackseqinfo", cb,
               [&](ZLVENV *e) { return mipuctrl_getseqinfo(e, cb, ctx, seq, which, result); });
}
int api_getcallbacksosinfo(ZLVCENVptr env, void *cb, int ctx, int set, int member, int which, void *result) {
  return query(env, "ZLVgetcallbacksosinfo", cb,
               [&](ZLVENV *e) { return mipuctrl_getsosinfo(e, cb, ctx, set, member, which, result); });
}
int api_getcallbackindicatorinfo(ZLVCENVptr env, void *cb, int ctx, int index, int which, void *result) {
  return query(env, "ZLVgetcallbackindicatorinfo", cb,
               [&](ZLVENV *e) { return mipuctrl_getindicatorinfo(e, cb, ctx, index, which, result); });
}
int api_getcallbacknodelp(ZLVCENVptr env, void *cb, int ctx, ZLVLPptr *out) {
  // Cleared ahead of the frame, so the caller sees null even when the environment or the callback
  // data is rejected and the lambda never runs.
  if (out != nullptr) *out = nullptr;
  return query(env, "ZLVgetcallbacknodelp", cb, [&](ZLVENV *e) {
    ZLVLP *lp = nullptr;
    // The core gets null when the caller passed null, so it can judge the missing output itself.
    // Otherwise it fills the local lp, which is handed on only with status 0.
    const int s = mipuctrl_getnodelp(e, cb, ctx, out != nullptr ? &lp : nullptr);
    if (s == 0 && out != nullptr) *out = lp;
    return s;
  });
}
// Unlike the node problem query, this one does not clear *out first. If entry fails or the core
// delivers no problem, the caller's word keeps its old value.
int api_getcallbacklp(ZLVCENVptr env, void *cb, int ctx, ZLVCLPptr *out) {
  return query(env, "ZLVgetcallbacklp", cb, [&](ZLVENV *e) {
    ZLVLP *lp = nullptr;
    const int s = mipuctrl_getlp(e, cb, ctx, out != nullptr ? &lp : nullptr);
    // Delivery depends on the pointer and not on the status: a problem that the core supplies
    // together with a nonzero status still reaches the caller.
    if (out != nullptr && lp != nullptr) *out = lp;
    return s;
  });
}
int api_getcallbacknodex(ZLVCENVptr env, void *cb, int ctx, double *x, int begin, int end) {
  return query(env, "ZLVgetcallbacknodex", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodex(e, cb, ctx, x, begin, end); });
}
int api_getcallbacknodeobjval(ZLVCENVptr env, void *cb, int ctx, double *value) {
  return query(env, "ZLVgetcallbacknodeobjval", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodeobjval(e, cb, ctx, value); });
}
int api_getcallbacknodestat(ZLVCENVptr env, void *cb, int ctx, int *status) {
  return query(env, "ZLVgetcallbacknodestat", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodestat(e, cb, ctx, status); });
}
int api_getcallbackctype(ZLVCENVptr env, void *cb, int ctx, char *types, int begin, int end) {
  return query(env, "ZLVgetcallbackctype", cb,
               [&](ZLVENV *e) { return mipuctrl_getctype(e, cb, ctx, types, begin, end); });
}
int api_getcallbackorder(ZLVCENVptr env, void *cb, int ctx, int *priority, int *direction, int begin, int end) {
  return query(env, "ZLVgetcallbackorder", cb,
               [&](ZLVENV *e) { return mipuctrl_getorder(e, cb, ctx, priority, direction, begin, end); });
}
int api_getcallbackpseudocosts(ZLVCENVptr env, void *cb, int ctx, double *up, double *down, int begin, int end) {
  return query(env, "ZLVgetcallbackpseudocosts", cb,
               [&](ZLVENV *e) { return mipuctrl_getpseudocosts(e, cb, ctx, up, down, begin, end); });
}
// The only query here that passes a flag to the frame. Dropping API_ACCEPT_1804 would put this
// call under the same entry check as all the others.
int api_getcallbackincumbent(ZLVCENVptr env, void *cb, int ctx, double *x, int begin, int end) {
  return query(
      env, "ZLVgetcallbackincumbent", cb,
      [&](ZLVENV *e) { return mipuctrl_getincumbent(e, cb, ctx, x, begin, end); }, API_ACCEPT_1804);
}
int api_getcallbacknodeintfeas(ZLVCENVptr env, void *cb, int ctx, int *feas, int begin, int end) {
  return query(env, "ZLVgetcallbacknodeintfeas", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodeintfeas(e, cb, ctx, feas, begin, end); });
}
int api_getcallbackgloballb(ZLVCENVptr env, void *cb, int ctx, double *lb, int begin, int end) {
  return query(env, "ZLVgetcallbackgloballb", cb,
               [&](ZLVENV *e) { return mipuctrl_getgloballb(e, cb, ctx, lb, begin, end); });
}
int api_getcallbackglobalub(ZLVCENVptr env, void *cb, int ctx, double *ub, int begin, int end) {
  return query(env, "ZLVgetcallbackglobalub", cb,
               [&](ZLVENV *e) { return mipuctrl_getglobalub(e, cb, ctx, ub, begin, end); });
}
int api_getcallbacknodelb(ZLVCENVptr env, void *cb, int ctx, double *lb, int begin, int end) {
  return query(env, "ZLVgetcallbacknodelb", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodelb(e, cb, ctx, lb, begin, end); });
}
int api_getcallbacknodeub(ZLVCENVptr env, void *cb, int ctx, double *ub, int begin, int end) {
  return query(env, "ZLVgetcallbacknodeub", cb,
               [&](ZLVENV *e) { return mipuctrl_getnodeub(e, cb, ctx, ub, begin, end); });
}

namespace {

// The constraints of a proposed child in a 32-bit begin width: the core
// writes 64-bit begins, counts and surplus, narrowed here (1810).
template <class Nnz>
int branchcons_narrow(ZLVCENVptr handle, const char *routine, void *cb, int ctx, int child, int *rowcount,
                      Nnz *nzcnt, double *rhs, char *sense, Nnz *begin, int *ind, double *val, Nnz space,
                      Nnz *surplus) {
  // Set before any check, so that every failure leaves a defined surplus of 0 unless the core's
  // own value replaces it later.
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(handle, routine);
  int s = f.enter(solved_of(cb));
  // The checks run in a fixed order and the first failure wins: a negative space together with a
  // null surplus gives 1003, not 1004.
  if (s == 0 && space < 0) s = 1003;
  if (s == 0 && surplus == nullptr) s = 1004;
  int rows = 0;
  // The core always receives a valid row count pointer, with the local standing in when the caller
  // does not want the number.
  int32_t *rows_p = rowcount != nullptr ? rowcount : &rows;
  int64_t count = 0;
  // The number of constraints is needed first, because it sizes the temporary for the begins. The
  // call also reports its own failure through s, which then skips the allocation and the main
  // call.
  if (s == 0) count = mipuctrl_branchconscount(f.env(), cb, ctx, child, &s);
  int64_t *wide = nullptr;
  // The temporary exists only if begins were requested and there is at least one row. With a count
  // of 0, wide stays null and the core is given a null begin array.
  if (s == 0 && begin != nullptr && count > 0) {
    wide = static_cast<int64_t *>(zlvsys_malloc(f.env()->allocator, sizeof(int64_t) * size_t(count)));
    if (wide == nullptr) s = 1001;
  }
  // The surplus is collected in 64 bits on every call, the entry count only if the caller asked
  // for it. Both start at 0, so they are defined even if the core leaves them alone.
  int64_t nz = 0, sur = 0;
  if (s == 0)
    s = mipuctrl_getbranchconstraints(f.env(), cb, ctx, child, rows_p, nzcnt != nullptr ? &nz : nullptr, rhs,
                                      sense, begin != nullptr ? wide : nullptr, ind, val, space, &sur);
  // A 1207 is converted like a success, because the caller needs the surplus to learn how much
  // room is missing. Any other status leaves the caller's narrow words as they are.
  if (s == 0 || s == 1207) {
    // Narrowing stops at the first value that does not fit, and that failure replaces s, even a
    // 1207. A surplus of -5 is stored as it is. An entry count of 3000000000 exceeds the 32-bit
    // maximum of 2147483647, so the call ends with 1810 and no begins are copied.
    int n = f.narrow(sur, surplus);
    if (n == 0 && nzcnt != nullptr) n = f.narrow(nz, nzcnt);
    // The loop is bounded by the reported row count and by the allocated count, so wide is not
    // read past its end: with *rowcount 3 and count 2, begins 0 and 1 are copied.
    for (int32_t i = 0; n == 0 && begin != nullptr && wide != nullptr && rowcount != nullptr && i < *rowcount &&
                        i < count;
         ++i)
      n = f.narrow(wide[i], begin + i);
    if (n != 0) s = n;
  }
  // There is no return between the allocation and this point, so the temporary is released for
  // every status. A non-null wide also implies that entry succeeded and f.env() is usable.
  if (wide != nullptr) zlvsys_free(f.env()->allocator, &wide);
  // The second argument marks the 1207 that a call with space 0 receives, as when a caller only
  // asks for the size. With space 10 the same status is passed with false.
  return f.finish(s, s == 1207 && space == 0);
}

}  // namespace

int api_getcallbackbranchconstraints(ZLVCENVptr env, void *cb, int ctx, int child, int *rowcount, ZLVNNZ *nzcnt,
                                     double *rhs, char *sense, ZLVNNZ *begin, int *ind, double *val, ZLVNNZ space,
                                     ZLVNNZ *surplus) {
  return branchcons_narrow(env, "ZLVgetcallbackbranchconstraints", cb, ctx, child, rowcount, nzcnt, rhs, sense,
                           begin, ind, val, space, surplus);
}

// The wide form needs no temporary and no narrowing: the core writes the begins, the count and the
// surplus straight into the caller's words. The checks and their order match branchcons_narrow,
// and changes to them belong in both.
int apiL_getcallbackbranchconstraints(ZLVCENVptr env, void *cb, int ctx, int child, int *rowcount,
                                      ZLVLNNZ *nzcnt, double *rhs, char *sense, ZLVLNNZ *begin, int *ind,
                                      double *val, ZLVLNNZ space, ZLVLNNZ *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(env, "ZLVLgetcallbackbranchconstraints");
  int s = f.enter(solved_of(cb));
  if (s == 0 && space < 0) s = 1003;
  if (s == 0 && surplus == nullptr) s = 1004;
  // Only the status is of interest here, since no buffer has to be sized. The call keeps the
  // failures of the count step, and their precedence, the same as in the narrow form.
  if (s == 0) (void)mipuctrl_branchconscount(f.env(), cb, ctx, child, &s);
  if (s == 0)
    s = mipuctrl_getbranchconstraints(f.env(), cb, ctx, child, rowcount, nzcnt, rhs, sense, begin, ind, val,
                                      space, surplus);
  return f.finish(s, s == 1207 && space == 0);
}

// ---- Actions inside a callback ---------------------------------------------------

namespace {

// The child's sequence number into the caller's word: narrowed (1810) in
// the plain width.
int put_seq(ApiFrame &f, int64_t v, int32_t *out, int status) {
  // Without an output there is nothing to narrow, so a sequence number too large for 32 bits is no
  // failure for a caller who did not ask for it.
  if (out == nullptr) return status;
  const int n = f.narrow(v, out);
  // The status of the action outranks the narrowing. For v = 3000000000, status 0 becomes 1810,
  // but an earlier 1001 stays 1001.
  return status == 0 ? n : status;
}
// The 64-bit overload stores the value directly. It takes the unused frame so that the shared
// bodies can make the same call for either width.
int put_seq(ApiFrame &, int64_t v, int64_t *out, int status) {
  if (out != nullptr) *out = v;
  return status;
}

// The two overloads give the core 64-bit begins from either width. A 64-bit array is the caller's
// own, so the bodies must not free the result; a widened one has to stay valid until the core has
// returned.
const int64_t *begins64(ApiFrame &f, const int32_t *beg, int64_t n) { return f.widen(beg, n); }
const int64_t *begins64(ApiFrame &, const int64_t *beg, int64_t) { return beg; }

// Shared by the branchings on bounds, on constraints and on both. The part that is not used
// arrives with count 0 and null arrays. Nnz is the width of the entry count and begins, Cnt that
// of the returned sequence number, and the two are independent.
template <class Nnz, class Cnt>
int branch_body(ZLVCENVptr handle, const char *routine, void *cb, int ctx, int bdcnt, const int *cols,
                const char *lu, const double *bd, int rcnt, Nnz nzcnt, const double *rhs, const char *sense,
                const Nnz *beg, const int *ind, const double *val, double est, void *uh, Cnt *seq) {
  ApiFrame f(handle, routine);
  int s = f.enter(solved_of(cb));
  // Only the signs are checked here. The arrays are passed on unexamined, so a null array with a
  // positive count is left to the core.
  if (s == 0 && (bdcnt < 0 || rcnt < 0 || nzcnt < 0)) s = 1003;
  const int64_t *b64 = nullptr;
  // Begins are converted only if there are rows and an array. A null beg with rcnt > 0 therefore
  // reaches the core as null instead of being taken for a failed allocation below.
  if (s == 0 && rcnt > 0 && beg != nullptr) {
    b64 = begins64(f, beg, rcnt);
    // beg is not null here, so a null result means that widening failed. The status recorded in
    // the frame is preferred, with 1001 as the fallback.
    if (b64 == nullptr) s = f.status() != 0 ? f.status() : 1001;
  }
  if (s == 0) {
    // -1 means that no child was created. If the core leaves it there, *seq is not written and
    // keeps the caller's value.
    int64_t id = -1;
    s = mipuctrl_branch(f.env(), cb, ctx, bdcnt, cols, lu, bd, rcnt, int64_t(nzcnt), rhs, sense, b64, ind, val, est,
                        uh, &id);
    // The test is on id and not on s, so a number that the core supplies along with a nonzero
    // status is still delivered, and put_seq keeps that status.
    if (id != -1) s = put_seq(f, id, seq, s);
  }
  return f.finish(s);
}

// Creates a child as the search itself would have, chosen by its index. A negative child is
// refused with 1003, while an index that is too high is left to the core. The sequence number
// follows the same -1 rule as in branch_body.
template <class Cnt>
int asdefault_body(ZLVCENVptr handle, const char *routine, void *cb, int ctx, int child, void *uh, Cnt *seq) {
  ApiFrame f(handle, routine);
  int s = f.enter(solved_of(cb));
  if (s == 0 && child < 0) s = 1003;
  if (s == 0) {
    int64_t id = -1;
    s = mipuctrl_branchasdefault(f.env(), cb, ctx, child, uh, &id);
    if (id != -1) s = put_seq(f, id, seq, s);
  }
  return f.finish(s);
}

// The old handle is cleared before entry, so it reads as null after a rejected call. The index is
// checked for its sign in the caller's width and then widened to 64 bits, which loses nothing.
template <class Cnt>
int nodehandle_body(ZLVCENVptr handle, const char *routine, void *cb, int ctx, Cnt index, void *uh, void **old) {
  if (old != nullptr) *old = nullptr;
  ApiFrame f(handle, routine);
  int s = f.enter(solved_of(cb));
  if (s == 0 && index < 0) s = 1003;
  if (s == 0) s = mipuctrl_setnodeuserhandle(f.env(), cb, ctx, int64_t(index), uh, old);
  return f.finish(s);
}

}  // namespace

// The entry type is named explicitly because a literal 0 and null begins do not let the compiler
// deduce it. With no rows the begins are never converted, so the type chosen has no effect on the
// result.
int api_branchcallbackbranchbds(ZLVCENVptr env, void *cb, int ctx, int cnt, const int *cols, const char *lu,
                                const double *bd, double est, void *uh, ZLVCNT *seq) {
  return branch_body<ZLVNNZ>(env, "ZLVbranchcallbackbranchbds", cb, ctx, cnt, cols, lu, bd, 0, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, est, uh, seq);
}
int apiS_branchcallbackbranchbds(ZLVCENVptr env, void *cb, int ctx, int cnt, const int *cols, const char *lu,
                                 const double *bd, double est, void *uh, ZLVSCNT *seq) {
  return branch_body<ZLVLNNZ>(env, "ZLVSbranchcallbackbranchbds", cb, ctx, cnt, cols, lu, bd, 0, 0, nullptr,
                              nullptr, nullptr, nullptr, nullptr, est, uh, seq);
}
// A branching on constraints alone: the bound count is 0 and its arrays are null. Here nz and beg
// supply the entry type, so both must have the same width.
int api_branchcallbackbranchconstraints(ZLVCENVptr env, void *cb, int ctx, int rcnt, ZLVNNZ nz, const double *rhs,
                                        const char *sense, const ZLVNNZ *beg, const int *ind, const double *val,
                                        double est, void *uh, ZLVCNT *seq) {
  return branch_body(env, "ZLVbranchcallbackbranchconstraints", cb, ctx, 0, nullptr, nullptr, nullptr, rcnt, nz, rhs,
                     sense, beg, ind, val, est, uh, seq);
}
int apiS_branchcallbackbranchconstraints(ZLVCENVptr env, void *cb, int ctx, int rcnt, ZLVSNNZ nz,
                                         const double *rhs, const char *sense, const ZLVSNNZ *beg, const int *ind,
                                         const double *val, double est, void *uh, ZLVSCNT *seq) {
  return branch_body(env, "ZLVSbranchcallbackbranchconstraints", cb, ctx, 0, nullptr, nullptr, nullptr, rcnt, nz,
                     rhs, sense, beg, ind, val, est, uh, seq);
}
int apiL_branchcallbackbranchconstraints(ZLVCENVptr env, void *cb, int ctx, int rcnt, ZLVLNNZ nz,
                                         const double *rhs, const char *sense, const ZLVLNNZ *beg, const int *ind,
                                         const double *val, double est, void *uh, ZLVLCNT *seq) {
  return branch_body(env, "ZLVLbranchcallbackbranchconstraints", cb, ctx, 0, nullptr, nullptr, nullptr, rcnt, nz,
                     rhs, sense, beg, ind, val, est, uh, seq);
}
// The general form passes bounds and constraints together, so one child can carry both. Either
// count may be 0.
int api_branchcallbackbranchgeneral(ZLVCENVptr env, void *cb, int ctx, int bdcnt, const int *cols, const char *lu,
                                    const double *bd, int rcnt, ZLVNNZ nz, const double *rhs, const char *sense,
                                    const ZLVNNZ *beg, const int *ind, const double *val, double est, void *uh,
                                    ZLVCNT *seq) {
  return branch_body(env, "ZLVbranchcallbackbranchgeneral", cb, ctx, bdcnt, cols, lu, bd, rcnt, nz, rhs, sense, beg,
                     ind, val, est, uh, seq);
}
int apiS_branchcallbackbranchgeneral(ZLVCENVptr env, void *cb, int ctx, int bdcnt, const int *cols, const char *lu,
                                     const double *bd, int rcnt, ZLVSNNZ nz, const double *rhs, const char *sense,
                                     const ZLVSNNZ *beg, const int *ind, const double *val, double est, void *uh,
                                     ZLVSCNT *seq) {
  return branch_body(env, "ZLVSbranchcallbackbranchgeneral", cb, ctx, bdcnt, cols, lu, bd, rcnt, nz, rhs, sense,
                     beg, ind, val, est, uh, seq);
}
int apiL_branchcallbackbranchgeneral(ZLVCENVptr env, void *cb, int ctx, int bdcnt, const int *cols, const char *lu,
                                     const double *bd, int rcnt, ZLVLNNZ nz, const double *rhs, const char *sense,
                                     const ZLVLNNZ *beg, const int *ind, const double *val, double est, void *uh,
                                     ZLVLCNT *seq) {
  return branch_body(env, "ZLVLbranchcallbackbranchgeneral", cb, ctx, bdcnt, cols, lu, bd, rcnt, nz, rhs, sense,
                     beg, ind, val, est, uh, seq);
}
int api_branchcallbackbranchasZELVO(ZLVCENVptr env, void *cb, int ctx, int child, void *uh, ZLVCNT *seq) {
  return asdefault_body(env, "ZLVbranchcallbackbranchasZELVO", cb, ctx, child, uh, seq);
}
int apiS_branchcallbackbranchasZELVO(ZLVCENVptr env, void *cb, int ctx, int child, void *uh, ZLVSCNT *seq) {
  return asdefault_body(env, "ZLVSbranchcallbackbranchasZELVO", cb, ctx, child, uh, seq);
}
// Adding a cut changes the search but has only 32-bit arguments and no converted output, so the
// plain query body is enough. The local variant differs in its core and in having no purge
// argument.
int api_cutcallbackadd(ZLVCENVptr env, void *cb, int ctx, int nnz, double rhs, int sense, const int *cols,
                       const double *vals, int purge) {
  return query(env, "ZLVcutcallbackadd", cb,
               [&](ZLVENV *e) { return mipuctrl_cutadd(e, cb, ctx, nnz, rhs, sense, cols, vals, purge); });
}
int api_cutcallbackaddlocal(ZLVCENVptr env, void *cb, int ctx, int nnz, double rhs, int sense, const int *cols,
                            const double *vals) {
  return query(env, "ZLVcutcallbackaddlocal", cb,
               [&](ZLVENV *e) { return mipuctrl_cutaddlocal(e, cb, ctx, nnz, rhs, sense, cols, vals); });
}
// Clearing comes before query, since the lambda does not run if entry fails and the caller would
// otherwise read a stale handle.
int api_callbacksetuserhandle(ZLVCENVptr env, void *cb, int ctx, void *uh, void **old) {
  if (old != nullptr) *old = nullptr;
  return query(env, "ZLVcallbacksetuserhandle", cb,
               [&](ZLVENV *e) { return mipuctrl_setuserhandle(e, cb, ctx, uh, old); });
}
int api_callbacksetnodeuserhandle(ZLVCENVptr env, void *cb, int ctx, ZLVCNT index, void *uh, void **old) {
  return nodehandle_body(env, "ZLVcallbacksetnodeuserhandle", cb, ctx, index, uh, old);
}
int apiS_callbacksetnodeuserhandle(ZLVCENVptr env, void *cb, int ctx, ZLVSCNT index, void *uh, void **old) {
  return nodehandle_body(env, "ZLVScallbacksetnodeuserhandle", cb, ctx, index, uh, old);
}
