// Java native bridge: the records of callback registrations and the rule by
// which a callback obtains its thread's JNIEnv.
#pragma once

#include <jni.h>

#include <cstdint>

#include "zelvo.h"

namespace zjni {

inline constexpr int kCallbackError = 1006;  // "Error during callback"
inline constexpr int kAttachFailure = 1813;  // the thread cannot reach the VM

// One legacy registration: refs[0] is the object whose "callIt" runs;
// handleRef the user handle object (null for none); env the environment
// the registration belongs to, which a deferred exception is raised on.
struct CallbackData {
  JavaVM *vm;
  jobject *refs;
  int nbRefs;
  jobject handleRef;
  jlong env;
};

// One generic or model-assistance registration: the object, its class and
// the method resolved once at registration.
struct JavaCallbackRef {
  JavaVM *vm;
  jobject object;
  jclass cls;
  jmethodID method;
  jlong env;
};

// The attach rule of every trampoline: GetEnv first, attach only a thread
// that is not attached, and detach after the call only when this call
// attached it. An engine thread left attached would outlive its task as a
// Java thread the VM waits for at shutdown, and its pending exceptions
// would reach nobody. Between enter and leave the thread counts as inside
// a callback of env (the environment of the registration).
struct CallbackThread {
  JavaVM *vm = nullptr;
  JNIEnv *je = nullptr;
  bool attached = false;
  bool entered = false;
  // False when the thread cannot be attached.
  bool enter(JavaVM *vm, jlong env);
  // After a Java call: 0, or 1006 when an exception is pending. On a thread
  // that this call or the thread hooks attached, the exception is taken off
  // the thread and kept for the Java caller of env.
  int after_call(jlong env);
  void leave();
};

// True while the calling thread runs a callback of env.
bool inside_callback_of(jlong env);

// Threads the trampolines attached and detached so far.
void trampoline_attaches(int64_t out[2]);

// The heuristic callback's call into Java for a point of c columns, as its
// trampoline makes it once c is known.
int heuristic_into_java(const CallbackData *d, ZLVCENVptr env, void *cbdata, int wherefrom, int c, double *objval,
                        double *x, int *checkfeas, int *useraction);

}  // namespace zjni
