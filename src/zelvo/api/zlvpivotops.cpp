// Default bodies of the pivoting operations: one chosen pivot, phase 2,
// the ratio queries, pivoting rows in and variables out, and the gradient
// of a nonbasic variable. The engines are in simplex/pivot.h.
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/api/zlvoptops.h"
#include "zelvo/lu/lu.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/simplex/query.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/pivot_core.h"
#include "zelvo/simplex/stubs.h"

namespace {

// The internal status of a failed pivot reaches the caller as 1267.
int pivot_status(int s) { return s == kPivotIllegal ? 1267 : s; }

// Checks of the ratio queries, in order: entry, the problem holding the
// data, pending changes, problem type, a factorisation, the list, the count.
int enter_ratio(ApiFrame &f, ZLVLPptr handle, const int *indices, int cnt, ZLVLP **lp) {
  // *lp is set by this call and read by the steps after it, so those must run only when it
  // succeeded.
  int s = f.enter_data(handle, lp);
  // Pending changes are dealt with before the type and the factorisation are examined, so that the
  // tests see the problem as the query will use it.
  if (s == 0) s = cache_sync_lp(f.env(), *lp);
  if (s == 0) s = pivot_type_status(*lp);
  if (s == 0 && ((*lp)->factor == nullptr || !(*lp)->factor->valid)) s = 1258;
  // The list is required even for a count of 0, and it is tested first: a null list with cnt -1
  // gives 1004, not 1003.
  if (s == 0 && indices == nullptr) s = 1004;
  if (s == 0 && cnt < 0) s = 1003;
  return s;
}

// Carries the list and its length through the untyped args of api_optframe. It points at the
// caller's array and lives on the stack of bulk, which is enough because the frame calls the
// engine before it returns.
struct BulkArgs {
  const int *list;
  int count;
};

// The cast relies on bulk passing a BulkArgs; an engine given to bulk must unpack this same type.
int pivotin_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  auto *a = static_cast<BulkArgs *>(args);
  return stubs_pivotin(env, lp, a->list, a->count);
}

int pivotout_engine(ZLVENV *env, ZLVLP *lp, void *args) {
  auto *a = static_cast<BulkArgs *>(args);
  return stubs_pivotout(env, lp, a->list, a->count);
}

// Entry, the data-holding problem and the type refusals come before the
// optimising frame prints anything.
int bulk(ZLVCENVptr env, ZLVLPptr lp, const int *list, int count, const char *routine,
         OptFrameEngine engine) {
  {
    // The block ends the life of this frame before api_optframe runs its own for the same routine.
    // On success it leaves without finish, so a status is delivered once: here for an early
    // refusal, otherwise by the optimising frame.
    ApiFrame f(env, routine, API_CHANGES);
    ZLVLP *p = nullptr;
    int s = f.enter_data(lp, &p);
    if (s == 0) s = pivot_type_status(p);
    if (s != 0) return f.finish(s);
  }
  BulkArgs args{list, count};
  // The default problem choice is OPTFRAME_DATA, in line with enter_data above. No precheck is
  // passed, so the list and count are first looked at by the engine.
  return api_optframe(env, lp, routine, engine, &args);
}

}  // namespace

int api_pivot(ZLVCENVptr env, ZLVLPptr lp, int jenter, int jleave, int leavestat) {
  ApiFrame f(env, "ZLVpivot", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = pivot_pivot(f.env(), p, jenter, jleave, leavestat);
  // The translation happens before finish, so the status it handles is already 1267 rather than
  // the internal kPivotIllegal.
  return f.finish(pivot_status(s));
}

int api_setphase2(ZLVCENVptr env, ZLVLPptr lp) {
  ApiFrame f(env, "ZLVsetphase2", API_CHANGES);
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = pivot_setphase2(f.env(), p);
  return f.finish(pivot_status(s));
}

int api_dratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio,
               double *upratio, int *downenter, int *upenter, int *downstatus, int *upstatus) {
  ApiFrame f(env, "ZLVdratio");
  ZLVLP *p = nullptr;
  // p is filled in by enter_ratio and is valid for the query only when the status is 0. api_pratio
  // follows the same pattern.
  int s = enter_ratio(f, lp, indices, cnt, &p);
  if (s == 0)
    s = pivot_dratio(f.env(), p, indices, cnt, downratio, upratio, downenter, upenter, downstatus,
                     upstatus);
  return f.finish(pivot_status(s));
}

int api_pratio(ZLVCENVptr env, ZLVLPptr lp, int *indices, int cnt, double *downratio,
               double *upratio, int *downleaving, int *upleaving, int *downleavingstatus,
               int *upleavingstatus, int *downstatus, int *upstatus) {
  ApiFrame f(env, "ZLVpratio");
  ZLVLP *p = nullptr;
  int s = enter_ratio(f, lp, indices, cnt, &p);
  if (s == 0)
    s = pivot_pratio(f.env(), p, indices, cnt, downratio, upratio, downleaving, upleaving,
                     downleavingstatus, upleavingstatus, downstatus, upstatus);
  return f.finish(pivot_status(s));
}

int api_mdleave(ZLVCENVptr env, ZLVLPptr lp, const int *indices, int cnt, double *downratio,
                double *upratio) {
  ApiFrame f(env, "ZLVmdleave");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  // The tests of enter_ratio are not made here; indices and cnt reach pivot_mdleave as passed.
  if (s == 0) s = pivot_mdleave(f.env(), p, indices, cnt, downratio, upratio);
  return f.finish(pivot_status(s));
}

int api_pivotin(ZLVCENVptr env, ZLVLPptr lp, const int *rlist, int rlen) {
  return bulk(env, lp, rlist, rlen, "ZLVpivotin", pivotin_engine);
}

int api_pivotout(ZLVCENVptr env, ZLVLPptr lp, const int *clist, int clen) {
  return bulk(env, lp, clist, clen, "ZLVpivotout", pivotout_engine);
}

int api_getgrad(ZLVCENVptr env, ZLVCLPptr lp, int j, int *head, double *y) {
  ApiFrame f(env, "ZLVgetgrad");
  ZLVLP *p = nullptr;
  int s = f.enter_data(lp, &p);
  if (s == 0) s = cache_sync_lp(f.env(), p);
  if (s == 0) s = query_getgrad(f.env(), p, j, head, y);
  // Unlike the pivoting calls above, this status goes to finish without pivot_status.
  return f.finish(s);
}
