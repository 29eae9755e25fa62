// Exports of the Java bridge that read or set the environment record (no
// dispatch slot).
#include "zelvo/env/env.h"

extern "C" {

// Both calls that take an environment test the pointer before reading magic. The getter answers -1
// for a null or unmarked environment, while the setter ignores one and still returns 0. The setter
// stores one pointer twice, the second time as JniThreadHooks, so jni must really point to such a
// table.
#define ZLV_BRIDGE_EXPORTS(P)                                             \
  int P##EgetThreadNumber(ZLVCENVptr env) {                               \
    ZLVENV *e = const_cast<ZLVENV *>(env);                                \
    if (e == nullptr || e->magic != ZLVENV_MAGIC) return -1;              \
    return e->thread_number;                                              \
  }                                                                       \
  int P##EsetJNI(ZLVENVptr env, void *jni) {                              \
    if (env != nullptr && env->magic == ZLVENV_MAGIC) {                   \
      env->jni_env = jni;                                                 \
      env->thread_hooks = static_cast<JniThreadHooks *>(jni);             \
    }                                                                     \
    return 0;                                                             \
  }                                                                       \
  double P##Egetbigreal(void) { return 1e75; }

// The prefix is pasted to the name, giving ZLVEgetThreadNumber, ZLVSEgetThreadNumber and
// ZLVLEgetThreadNumber with identical bodies.
ZLV_BRIDGE_EXPORTS(ZLV)
ZLV_BRIDGE_EXPORTS(ZLVS)
ZLV_BRIDGE_EXPORTS(ZLVL)

}  // extern "C"
