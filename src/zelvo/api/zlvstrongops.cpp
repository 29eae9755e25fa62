// Default body of strong branching on the optimising frame: the entry and
// problem checks, the refusal of a non-positive iteration limit before
// anything is printed, then the frame around the strong branching body.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/api/zlvoptops.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/strongbr.h"

namespace {

struct StrongBranchArgs {
  const int *indices;
  int cnt;
  double *downobj;
  double *upobj;
  int64_t itlim;
};

int strongbranch_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  auto *a = static_cast<StrongBranchArgs *>(args);
  return stubs_strongbranch(env, lp, a->indices, a->cnt, a->downobj, a->upobj, a->itlim);
}

int strongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downobj,
                 double *upobj, int64_t itlim) {
  if (itlim <= 0) {
    // The entry and problem checks come first, as in the frame.
    ApiFrame f(env, "ZLVstrongbranch", API_CHANGES | API_SOLVES);
    int s = f.enter(lp);
    ZLVLP *p = lp;
    if (s == 0 && !ouris_lp_of_nocheck(p, &p)) s = 1009;
    return f.finish(s != 0 ? s : 1003);
  }
  StrongBranchArgs args{indices, cnt, downobj, upobj, itlim};
  return api_optframe(env, lp, "ZLVstrongbranch", strongbranch_engine, &args, OPTFRAME_DATA, nullptr, API_SOLVES);
}

}  // namespace

int api_strongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downobj,
                     double *upobj, ZLVCNT itlim) {
  return strongbranch(env, lp, indices, cnt, downobj, upobj, itlim);
}

int apiS_strongbranch(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downobj,
                      double *upobj, ZLVSCNT itlim) {
  return strongbranch(env, lp, indices, cnt, downobj, upobj, itlim);
}
