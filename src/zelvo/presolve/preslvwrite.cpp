// Writing the presolved form of a problem.
#include "zelvo/model/uchange_link.h"
#include "zelvo/presolve/preslvwrite.h"

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/presolve/preslvwrite_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"

const PreslvwriteLink *preslvwrite_link = nullptr;

namespace {

int32_t int_param(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  zlvparams_get_int(env, id, &v);
  return v;
}

// The presolved problem as a SAV file; its objective constant goes out.
int write_presolved(ZLVENV *env, ZLVLP *lp, const char *file, ZLVIODEV *device,
                    double *objoff) {
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->presolved == nullptr) return 1103;
  ZLVLP *red = ps->presolved;
  int s = cache_sync_lp(env, red);
  if (s != 0) return s;
  // The SAV writer writes a problem held scaled in its unscaled form.
  s = device != nullptr ? preslvwrite_link->savwrite_write_device(env, red, file, device)
                        : preslvwrite_link->savwrite_write_file(env, red, file);
  if (s == 0 && objoff != nullptr) *objoff = red->lpdata->objoffset;
  return s;
}

// Drops the presolve state as freeing presolve does, unless a change is
// being carried into it.
void release_state(ZLVENV *env, ZLVLP *lp) {
  if (lp->presolve != nullptr && lp->presolve->updatable != 2) preutil_free_presolve(env, lp);
}

}  // namespace

int preutil_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, ZLVIODEV *device,
                        double *objoff) {
  if (!ouris_is_problem(lp)) return 1009;
  if (file == nullptr) return 1004;
  const int32_t reduce = int_param(env, ZLV_PARAM_REDUCE, 3);
  const int32_t reform = int_param(env, ZLV_PARAM_PREREFORM, 3);
  int s = presolve_link->stubs_is_multiobj(lp) ? 1070 : 0;
  if (s == 0) s = cache_sync_lp(env, lp);
  if (s == 0) {
    if (objoff != nullptr) *objoff = 0.0;
    // The presolve mode of the write: the Benders form for a problem with
    // a partition, else none in particular (a presolved problem made for
    // any method is current).
    const int32_t mode = lp->benders != nullptr ? 13 : 2100000000;
    if (ouris_presolve_matches_params(env, lp, mode)) {
      // A presolved problem that is still current for the present settings
      // is written as it is and kept.
      s = write_presolved(env, lp, file, device, objoff);
    } else {
      release_state(env, lp);
      // The Benders partition is rebuilt by the next decomposition; the
      // write presolves the problem as a whole.
      if (lp->benders != nullptr) preind_link->zlvbenders_free_partition(env, &lp->benders);
      // Presolve works on the unscaled data; the problem's scale factors are
      // kept aside and applied again once the state is released.
      LoadScaleKeep kept;
      s = load_scale_setaside(env, lp, &kept);
      if (s == 0) {
        if (ouris_is_mip(lp)) {
          // Reductions that could cut off solutions of lazy constraints or
          // of callbacks stay off for the reduced problem.
          preadv_link->mippreso_lazyrestrict(env, lp, reduce, reform);
          s = preadv_mip_presolve(env, lp, nullptr, 0, nullptr, -1);
        } else if (ouris_is_qp(lp)) {
          if (int_param(env, ZLV_PARAM_OPTIMALITYTARGET, 0) == 3) {
            message_printf(env, env_warning_channel(env),
                           "Warning: global optimality target changes problem type to MIQP\n");
            s = uchange_link->mipuchg_chgprobtype(env, lp, 7, nullptr);
            if (s == 0) preadv_link->mippreso_lazyrestrict(env, lp, reduce, reform);
            if (s == 0) s = preadv_mip_presolve(env, lp, nullptr, 0, nullptr, -1);
          } else {
            s = presolve_qp_entry(env, lp, int_param(env, ZLV_PARAM_QPMETHOD, 0));
          }
        } else {
          s = presolve_lp(env, lp, -1);
        }
        if (s == 25 || s == 132) s = 1124;
        else if (s == 11 || s == 108) s = 1123;
        if (s == 0) s = write_presolved(env, lp, file, device, objoff);
        release_state(env, lp);
        load_scale_putback(env, lp, &kept);
      }
    }
  }
  // The presolve of mixed-integer problems may change these two; the
  // caller's values come back in every case.
  zlvparams_set_int(env, ZLV_PARAM_PREREFORM, reform);
  zlvparams_set_int(env, ZLV_PARAM_REDUCE, reduce);
  return s;
}
