// Conflict refinement of one MIP start: the conflict refiner runs in its
// MIP-start mode on the problem with the chosen start as its only start,
// and the user's starts are put back whatever the refiner answers.
#include <cstdint>

#include "zelvo/simplex/stubs_link.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvutility.h"


namespace {

// The refiner's algorithm value of the MIP-start mode: one above the
// largest value a user may set, so it is written past the range check.
constexpr int32_t kStartMode = 7;

// The effort the start is tested with: an unset or automatic effort
// repairs start 0 and solves the fixed problem of any other; a feasibility
// check becomes a fixed solve; the other levels stay.
int32_t refine_effort(int32_t stored, int32_t index) {
  if (stored == MIPSTART_AUTO || stored == -1) return index == 0 ? MIPSTART_REPAIR : MIPSTART_SOLVEFIXED;
  if (stored == MIPSTART_CHECKFEAS) return MIPSTART_SOLVEFIXED;
  return stored;
}

bool is_mip(const ZLVLP *lp) {
  const int32_t t = lp->probtype;
  return t == 1 || t == 7 || t == 11 || (lp->lpdata != nullptr && lp->lpdata->ctype != nullptr);
}

// Sets an int parameter for the refinement and puts the old value back
// when it goes out of scope; the value is written without the range check.
struct RawIntParam {
  ZLVENV *env;
  int32_t *slot;
  int32_t saved;
  RawIntParam(ZLVENV *e, int id, int32_t value) : env(e), slot(static_cast<int32_t *>(zlvparams_value_ptr(e, id))) {
    saved = slot != nullptr ? *slot : 0;
    if (slot != nullptr) *slot = value;
  }
  ~RawIntParam() {
    if (slot != nullptr) *slot = saved;
  }
};

template <class Refine>
int refine_start(ZLVENV *env, ZLVLP *lp, int32_t index, Refine refine) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!is_mip(lp)) return 3003;
  const MipStartSet *user = mipstart_of(lp);
  if (!api_check_range(env, "ZLVrefinemipstartconflict", index, index, 0, mipstart_setcount(user))) return 1200;
  MipData *md = lp->mipdata;
  if (md == nullptr) return 1004;
  MipStartSet *kept = md->starts;
  md->starts = nullptr;
  const int64_t beg = 0;
  const int32_t effort = refine_effort(kept->effort[index], index);
  s = mipstart_addmipstarts(env, lp, 1, kept->entries[index], &beg, kept->indices[index], kept->values[index],
                            &effort, nullptr);
  if (s == 0) {
    RawIntParam alg(env, ZLV_PARAM_CONFLICTALG, kStartMode);
    RawIntParam adv(env, ZLV_PARAM_ADVIND, 1);
    if (alg.slot == nullptr || adv.slot == nullptr) s = 1003;
    else s = refine();
  }
  // The refinement's own set goes; the user's comes back on every path.
  md = lp->mipdata;
  if (md != nullptr) {
    mipstart_freeset(env, &md->starts);
    md->starts = kept;
  } else {
    mipstart_freeset(env, &kept);
  }
  return s;
}

}  // namespace

int mipstart_refineconflict(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *confnumrows, int32_t *confnumcols) {
  return refine_start(env, lp, index, [&] { return stubs_link->explain_refine_conflict(env, lp, confnumrows, confnumcols); });
}

int mipstart_refineconflictext(ZLVENV *env, ZLVLP *lp, int32_t index, int64_t grpcnt, int64_t concnt,
                               const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                               const char *grptype) {
  return refine_start(env, lp, index, [&] {
    return stubs_link->explain_print_conflict(env, lp, grpcnt, concnt, grppref, grpbeg, grpind, grptype);
  });
}
