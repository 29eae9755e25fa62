#include "zelvo/runtime/envcore.h"

namespace {

// Filled once at library start-up; zero until then.
EnvCoreOps hooks = {};

}  // namespace

void envcore_register(const EnvCoreOps *ops) { hooks = *ops; }

int envcore_get_int(ZLVENV *env, int id, int32_t *value) {
  return hooks.get_int != nullptr ? hooks.get_int(env, id, value) : 1002;
}

int envcore_get_str(ZLVENV *env, int id, char *buffer) {
  return hooks.get_str != nullptr ? hooks.get_str(env, id, buffer) : 1002;
}

int32_t envcore_int_or(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  return env != nullptr && envcore_get_int(env, id, &v) == 0 ? v : fallback;
}

ZLVENV *envcore_root(ZLVENV *env, int *max_callback_state) {
  if (hooks.root != nullptr) return hooks.root(env, max_callback_state);
  if (max_callback_state != nullptr) *max_callback_state = 0;
  return env;
}

ZLVENV *envcore_object_root(const void *object) {
  return hooks.object_root != nullptr ? hooks.object_root(object) : nullptr;
}

int envcore_callbacks_set(ZLVENV *env) {
  return hooks.callbacks_set != nullptr ? hooks.callbacks_set(env) : 0;
}

void envcore_exchange_context_run(ZLVENV *env, ZLVLP **problem, int32_t *threads) {
  if (hooks.exchange_context_run != nullptr) hooks.exchange_context_run(env, problem, threads);
}

ZLVENV *envcore_inner(ZLVENV *handle) {
  return hooks.inner != nullptr ? hooks.inner(handle) : nullptr;
}
