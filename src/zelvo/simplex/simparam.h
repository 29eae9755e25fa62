// Direct reads of the parameters the simplex engines and the node LP solve
// read on every solve or iteration. Each parameter's descriptor (its block
// and byte position in the environment) is found once per process, so a
// read is a load from the environment's block instead of a search of the
// descriptor table. The value is read at every call and so follows every
// change made through the parameter setters.
#pragma once

#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"

namespace simparam {

// The descriptor of parameter Id when it has value type Type, else null.
template <int Id, int Type>
const ParamDescriptor *descriptor() {
  static const ParamDescriptor *const d = [] {
    const ParamDescriptor *p = zlvparams_find(Id);
    return p != nullptr && param_type(p) == Type ? p : nullptr;
  }();
  return d;
}

inline const char *block_of(const ZLVENV *env, uint8_t block) {
  switch (block) {
    case 1: return static_cast<const char *>(env->params1);
    case 2: return static_cast<const char *>(env->params2);
    case 3: return static_cast<const char *>(env->params3);
    case 4: return static_cast<const char *>(env->params4);
    case 5: return static_cast<const char *>(env->params5);
    case 6: return static_cast<const char *>(env->params6);
    default: return nullptr;
  }
}

// Address of the value, or null without an environment or a descriptor.
template <int Id, int Type>
const void *slot(const ZLVENV *env) {
  const ParamDescriptor *d = descriptor<Id, Type>();
  if (env == nullptr || d == nullptr) return nullptr;
  const char *b = block_of(env, d->block);
  return b != nullptr ? b + d->position : nullptr;
}

// The value of an int, long or double parameter; fallback as the
// zlvparams_*_or readers give it.
template <int Id>
int32_t int_or(const ZLVENV *env, int32_t fallback) {
  const void *p = slot<Id, PARAMTYPE_INT>(env);
  return p != nullptr ? *static_cast<const int32_t *>(p) : fallback;
}
template <int Id>
int64_t long_or(const ZLVENV *env, int64_t fallback) {
  const void *p = slot<Id, PARAMTYPE_LONG>(env);
  return p != nullptr ? *static_cast<const int64_t *>(p) : fallback;
}
template <int Id>
double dbl_or(const ZLVENV *env, double fallback) {
  const void *p = slot<Id, PARAMTYPE_DBL>(env);
  return p != nullptr ? *static_cast<const double *>(p) : fallback;
}

}  // namespace simparam
