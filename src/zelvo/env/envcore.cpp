// The hooks through which the runtime reads what the environment layer
// keeps (parameter values, parent chains, callback settings and context).
#include <cstdint>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/envcore.h"

// Gathers the environment layer's accessors in one constant table of function pointers and
// registers its address with the runtime; the entries are positional, so their order must match
// EnvCoreOps.
static_assert(PARAM_STR_SIZE == ENV_PARAM_STR_SIZE, "string parameter buffers differ");

namespace {

ZLVENV *object_root(const void *object) {
  return static_cast<const EnvListNode *>(object)->root_env;
}

int callbacks_set(ZLVENV *env) {
  return callback_lp_callbacks_set(env) || callback_mip_callbacks_set(env);
}

// Swaps rather than sets: the caller's variables receive the old values, so a second call with the
// same variables restores the record. A null pointer leaves its field alone.
void exchange_context_run(ZLVENV *env, ZLVLP **problem, int32_t *threads) {
  CallbackContext *record = &env->cb_context;
  if (problem != nullptr) {
    ZLVLP *p = record->problem;
    record->problem = *problem;
    *problem = p;
  }
  if (threads != nullptr) {
    const int32_t t = record->threads;
    record->threads = *threads;
    *threads = t;
  }
}

constexpr EnvCoreOps kHooks = {
    zlvparams_get_int, zlvparams_get_str, env_root, object_root,
    callbacks_set,     exchange_context_run, env_inner,
};

}  // namespace

void env_register_runtime_hooks() { envcore_register(&kHooks); }
