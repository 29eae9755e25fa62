// Presolve restrictions for constraints the presolve cannot see: lazy
// constraints, a lazy-constraint callback, a Benders partition and generic
// callbacks that add constraints or branch.
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/runtime/message.h"

namespace {

constexpr uint64_t kCandidateContext = 0x20;
constexpr uint64_t kBranchingContext = 0x80;

// A callback counts only when the lookup succeeds and yields a function; the handle plays no part
// in the answer.
bool has_lazy_callback(ZLVENV *env) {
  void *func = nullptr, *handle = nullptr;
  return mipuctrl_getlazycb(env, &func, &handle) == 0 && func != nullptr;
}

// Lazy constraints stored with the problem.
bool has_lazy_constraints(const ZLVLP *lp) { return miplazy_count(lp) > 0; }

// The lookup's status is dropped, so v starts at 0 to give a defined result even if nothing is
// stored.
int32_t int_param(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

}  // namespace

void mippreso_lazyrestrict(ZLVENV *env, ZLVLP *lp, int reduce, int prereform) {
  const bool lazy_cb = has_lazy_callback(env);
  const bool lazy_rows = has_lazy_constraints(lp);
  const bool benders = lp != nullptr && load_link_benders_usable(lp) != 0;
  const GenericCallback *g = lp != nullptr ? callback_problem_generic(lp) : nullptr;
  const uint64_t mask = g != nullptr && g->func != nullptr ? g->mask : 0;
  // A Benders partition is missing here although it sets no_dual, so on its own it changes the
  // parameters without printing the lines below.
  const bool present = lazy_cb || lazy_rows || (mask & (kCandidateContext | kBranchingContext)) != 0;
  // A branching callback alone keeps dual reductions on; it costs only the prereform bit further
  // down.
  const bool no_dual = lazy_cb || benders || lazy_rows || (mask & kCandidateContext) != 0;
  bool dual_off = false;
  // Only the dual part of the setting goes: 3 becomes 1 and 2 becomes 0, while 0 and 1 have
  // nothing to remove.
  if (no_dual && (reduce == 2 || reduce == 3)) {
    zlvparams_set_int(env, ZLV_PARAM_REDUCE, reduce == 2 ? 0 : 1);
    dual_off = true;
  }
  int new_prereform = prereform;
  // Bit 0 is cleared and the other bits stay, so 3 becomes 2 and 2 stays 2.
  if (no_dual || (mask & kBranchingContext) != 0) {
    new_prereform = prereform & ~1;
    zlvparams_set_int(env, ZLV_PARAM_PREREFORM, new_prereform);
  }
  if (!present || (!dual_off && new_prereform == prereform)) return;
  ZLVCHNL *log = env_log_channel(env);
  message_printf(env, log, "Lazy constraint(s) or lazy constraint/branch callback is present.\n");
  if (dual_off)
    message_printf(env, log, "    Disabling dual reductions (ZLV_PARAM_REDUCE) in presolve.\n");
  if ((prereform & 1) != 0 && (new_prereform & 1) == 0)
    message_printf(env, log,
                   "    Disabling presolve reductions that prevent crushing forms "
                   "(ZLV_PARAM_PREREFORM).\n");
}

// Both values must be read before the restriction overwrites them; valid tells
// mippreso_lazyrestore that the pair can be used.
void mippreso_lazyrestrict_save(ZLVENV *env, ZLVLP *lp, MipPresoLazySave *save) {
  save->reduce = int_param(env, ZLV_PARAM_REDUCE);
  save->prereform = int_param(env, ZLV_PARAM_PREREFORM);
  save->valid = 1;
  mippreso_lazyrestrict(env, lp, save->reduce, save->prereform);
}

// A save is undone once: valid is cleared at the end, so a second call returns at once.
void mippreso_lazyrestore(ZLVENV *env, MipPresoLazySave *save) {
  if (save == nullptr || save->valid != 1) return;
  // Comparing with the current value first avoids a parameter write when the restriction left the
  // setting alone.
  if (int_param(env, ZLV_PARAM_REDUCE) != save->reduce)
    zlvparams_set_int(env, ZLV_PARAM_REDUCE, save->reduce);
  if (int_param(env, ZLV_PARAM_PREREFORM) != save->prereform)
    zlvparams_set_int(env, ZLV_PARAM_PREREFORM, save->prereform);
  save->valid = 0;
}
