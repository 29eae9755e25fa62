// Default bodies of the legacy MIP callback operations: registration of
// the eleven kinds. None of the registration bodies prints a failure; each
// returns its absolute value.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/mipuctrl.h"

namespace {

using SetCore = int (*)(ZLVENV *, void *, void *);
using GetCore = int (*)(ZLVENV *, void **, void **);

template <class F>
int set_cb(ZLVCENVptr handle, const char *routine, SetCore core, F func, void *h) {
  ApiFrame f(handle, routine, API_SILENT);
  int s = f.enter();
  if (s == 0) s = core(f.env(), reinterpret_cast<void *>(func), h);
  return f.finish(s);
}

// The dispatcher has cleared both outputs; they stay null on failure.
template <class F>
int get_cb(ZLVCENVptr handle, const char *routine, GetCore core, F *fout, void **hout) {
  ApiFrame f(handle, routine, API_SILENT);
  int s = f.enter();
  if (s == 0) {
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

int set_mip(ZLVENV *env, void *func, void *h) {
  return callback_setmipcallbackfunc(env, reinterpret_cast<LegacyCallbackFunc>(func), h);
}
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
  return set_cb(env, "ZLVsetbranchcallbackfunc", mipuctrl_setbranchcb, fn, h);
}
int api_getbranchcallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetbranchcallbackfunc", mipuctrl_getbranchcb, fn, h);
}
int api_setbranchnosolncallbackfunc(ZLVENVptr env, ZLVbranchcallbackfunction fn, void *h) {
  return set_cb(env, "ZLVsetbranchnosolncallbackfunc", mipuctrl_setbranchnosolncb, fn, h);
}
int api_getbranchnosolncallbackfunc(ZLVCENVptr env, ZLVbranchcallbackfunction *fn, void **h) {
  return get_cb(env, "ZLVgetbranchnosolncallbackfunc", mipuctrl_getbranchnosolncb, fn, h);
}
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
