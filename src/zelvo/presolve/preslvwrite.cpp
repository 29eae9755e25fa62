// Writing the presolved form of a problem.
#include "zelvo/presolve/preslvwrite.h"

#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/message.h"
#include "zelvo/env/env.h"

int preutil_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, ZLVIODEV *device,
                        double *objoff) {
  if (!ouris_is_problem(lp)) return 1009;
  if (file == nullptr) return 1004;
  int32_t reduce = 0, reform = 0;
  zlvparams_get_int(env, ZLV_PARAM_REDUCE, &reduce);
  zlvparams_get_int(env, ZLV_PARAM_PREREFORM, &reform);
  int s = lp->multiobj != nullptr ? 1070 : 0;
  if (s == 0) s = cache_sync_lp(env, lp);
  if (s == 0) {
    if (objoff != nullptr) *objoff = 0.0;
    // No operation of this build keeps a presolve state, so there is never
    // a current presolved problem to write, and presolving afresh needs the
    // presolve engine, which this build does not have. Nothing of the
    // problem has been changed at this point.
    message_printf(env, env_error_channel(env),
                   "Error: writing the presolved problem needs presolve, which is not part of "
                   "this build.\n");
    (void)device;
    s = 1811;
  }
  // The presolve of mixed-integer problems may change these two; the
  // caller's values come back in every case.
  zlvparams_set_int(env, ZLV_PARAM_PREREFORM, reform);
  zlvparams_set_int(env, ZLV_PARAM_REDUCE, reduce);
  return s;
}
