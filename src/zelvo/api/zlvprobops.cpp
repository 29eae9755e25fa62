// Default bodies of the problem creation, copy and release operations.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/api/load_util.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/network/network.h"
#include "zelvo/presolve/preadv.h"

ZLVLPptr api_createprob(ZLVCENVptr handle, int *status_p, const char *probname) {
  ApiFrame f(handle, "ZLVcreateprob");
  int s = f.enter();
  ZLVLP *lp = nullptr;
  if (s == 0 && probname == nullptr) s = 1004;
  const char *name = nullptr;
  if (s == 0) {
    // in_string gets no status argument here, so a failed conversion is read from the frame's
    // status, not from a null name.
    name = f.in_string(probname);
    s = f.status();
  }
  if (s == 0) lp = load_createprob(f.env(), &s, name);
  // finish has the last word on the status. Both *status_p and the choice between problem and null
  // use its result, and status_p may be null if the caller does not want the code.
  s = f.finish(s);
  if (status_p != nullptr) *status_p = s;
  return s == 0 ? lp : nullptr;
}

ZLVLPptr api_cloneprob(ZLVCENVptr handle, ZLVCLPptr lp, int *status_p) {
  ApiFrame f(handle, "ZLVcloneprob");
  int s = f.enter();
  ZLVLP *copy = nullptr;
  // The entry above covers the environment only; lp is checked by this test alone. A null copy is
  // returned on every failure, with the code in *status_p if that was given.
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  if (s == 0) copy = load_cloneprob(f.env(), const_cast<ZLVLP *>(lp), &s);
  s = f.finish(s);
  if (status_p != nullptr) *status_p = s;
  return s == 0 ? copy : nullptr;
}

int api_freeprob(ZLVCENVptr handle, ZLVLPptr *lp_p) {
  ApiFrame f(handle, "ZLVfreeprob", API_CHANGES);
  int s = f.enter();
  if (s == 0 && lp_p == nullptr) s = 1004;
  // A null problem behind a valid lp_p is not an error: nothing is freed and the status stays 0.
  if (s == 0 && *lp_p != nullptr) {
    // A freed or foreign handle is refused instead of being freed twice or
    // freed through the wrong environment.
    if (!ouris_is_problem(*lp_p))
      s = 1009;
    else
      s = f.enter(*lp_p);
    // Gets the address of the caller's handle, not its value, and runs only when both handle
    // checks have passed.
    if (s == 0) load_freeprob(f.env(), lp_p);
  }
  return f.finish(s);
}

int api_cleanup(ZLVCENVptr handle, ZLVLPptr lp, double eps) {
  ApiFrame f(handle, "ZLVcleanup", API_CHANGES);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  // eps goes on untested; its valid range is a matter for load_cleanup.
  if (s == 0) s = load_cleanup(f.env(), lp, eps);
  return f.finish(s);
}

int api_completelp(ZLVCENVptr handle, ZLVLPptr lp) {
  ApiFrame f(handle, "ZLVcompletelp", API_CHANGES);
  int s = f.enter(lp);
  if (s == 0 && !ouris_is_problem(lp)) s = 1009;
  // Completing a problem consists of this cache sync alone, and its status is the result of the
  // call.
  if (s == 0) s = load_link_cache_sync(f.env(), lp);
  return f.finish(s);
}

int api_unscaleprob(ZLVCENVptr handle, ZLVLPptr lp) {
  ApiFrame f(handle, "ZLVunscaleprob", API_SILENT | API_CHANGES);
  int s = f.enter_single(lp);
  if (s == 0) s = load_unscale(f.env(), lp);
  return f.finish(s);
}

int api_freepresolve(ZLVCENVptr handle, ZLVLPptr lp) {
  ApiFrame f(handle, "ZLVfreepresolve", API_CHANGES);
  int s = f.enter_single(lp);
  // No status is taken from the release, so once the entry has passed the call can fail only in
  // finish.
  if (s == 0) preadv_freepresolve(f.env(), lp);
  return f.finish(s);
}

int api_copynettolp(ZLVCENVptr handle, ZLVLPptr lp, ZLVCNETptr net) {
  ApiFrame f(handle, "ZLVcopynettolp", API_SILENT | API_CHANGES);
  int s = f.enter_single(lp);
  // A bad network gives the same 1009 as a bad problem, so the code does not tell which handle was
  // refused. The network is tested before its const is cast away.
  if (s == 0 && !network_isvalid(net)) s = 1009;
  if (s == 0) s = load_copynettolp(f.env(), lp, const_cast<ZLVNET *>(net));
  return f.finish(s);
}
