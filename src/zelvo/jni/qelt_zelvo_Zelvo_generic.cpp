// Java native bridge: generic and model-assistance callbacks (registration
// and trampolines), the user-handle natives and the information families of
// the legacy callback context.
#include <jni.h>

#include <cstdint>
#include <cstring>

#include "zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo_callback.h"

using zjni::CallbackThread;
using zjni::JavaCallbackRef;
using zjni::kCallbackError;

namespace {

ZLVENVptr as_env(jlong v) { return reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(v)); }
ZLVLPptr as_lp(jlong v) { return reinterpret_cast<ZLVLPptr>(static_cast<intptr_t>(v)); }
void *as_ptr(jlong v) { return reinterpret_cast<void *>(static_cast<intptr_t>(v)); }

// ---- records --------------------------------------------------------------------

void release_ref(JNIEnv *je, JavaCallbackRef *r) {
  if (r == nullptr) return;
  if (r->cls != nullptr) je->DeleteGlobalRef(r->cls);
  if (r->object != nullptr) je->DeleteGlobalRef(r->object);
  r->cls = nullptr;
  r->object = nullptr;
  r->vm = nullptr;
  zjni::bridge_free(r);
}

// A record for the object with its method resolved; null with *err set.
JavaCallbackRef *new_ref(JNIEnv *je, jlong env, jobject obj, const char *method, const char *sig, int *err) {
  JavaCallbackRef *r = static_cast<JavaCallbackRef *>(zjni::bridge_alloc(sizeof(JavaCallbackRef)));
  if (r == nullptr) {
    *err = zjni::kOutOfMemory;
    return nullptr;
  }
  *r = JavaCallbackRef{nullptr, nullptr, nullptr, nullptr, env};
  if (je->GetJavaVM(&r->vm) != 0 || r->vm == nullptr) {
    zjni::bridge_free(r);
    *err = zjni::kAttachFailure;
    return nullptr;
  }
  r->object = je->NewGlobalRef(obj);
  if (r->object == nullptr) {
    je->ExceptionClear();
    release_ref(je, r);
    *err = zjni::kOutOfMemory;
    return nullptr;
  }
  jclass cls = je->GetObjectClass(obj);
  if (cls == nullptr) {
    je->ExceptionClear();
    release_ref(je, r);
    *err = zjni::kAttachFailure;
    return nullptr;
  }
  r->cls = static_cast<jclass>(je->NewGlobalRef(cls));
  je->DeleteLocalRef(cls);
  if (r->cls == nullptr) {
    je->ExceptionClear();
    release_ref(je, r);
    *err = zjni::kOutOfMemory;
    return nullptr;
  }
  // A missing method leaves its NoSuchMethodError pending for the caller;
  // the registration is refused, so no trampoline calls through it.
  r->method = je->GetMethodID(r->cls, method, sig);
  if (r->method == nullptr) {
    release_ref(je, r);
    *err = 1003;
    return nullptr;
  }
  return r;
}

// ---- trampolines ----------------------------------------------------------------

int jnigenericcallback(ZLVCALLBACKCONTEXTptr context, ZLVLONG contextid, void *handle) {
  const JavaCallbackRef *r = static_cast<const JavaCallbackRef *>(handle);
  CallbackThread t;
  if (r == nullptr || !t.enter(r->vm, r->env)) return zjni::kAttachFailure;
  // A Java exception, pending before the call or raised by it, fails the
  // call with 1006: answering 0 would let the search go on without the
  // callback (candidates accepted unchecked, a failed run reported as a
  // finished one).
  int result = kCallbackError;
  if (!t.je->ExceptionCheck()) {
    const jint v = t.je->CallIntMethod(r->object, r->method, jlong(reinterpret_cast<intptr_t>(context)),
                                       jlong(contextid));
    if (t.after_call(r->env) == 0) result = v == 0 ? 0 : kCallbackError;
  }
  t.leave();
  return result;
}

int jniModelAsstCallback(int issueid, const char *message, void *handle) {
  const JavaCallbackRef *r = static_cast<const JavaCallbackRef *>(handle);
  CallbackThread t;
  if (r == nullptr || !t.enter(r->vm, r->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  // As in the generic trampoline: a Java exception fails the call.
  int result = kCallbackError;
  if (!je->ExceptionCheck()) {
    jstring text = je->NewStringUTF(message != nullptr ? message : "");
    if (text != nullptr) {
      const jint v = je->CallIntMethod(r->object, r->method, jint(issueid), text);
      je->DeleteLocalRef(text);
      if (t.after_call(r->env) == 0) result = v == 0 ? 0 : kCallbackError;
    } else {
      t.after_call(r->env);
    }
  }
  t.leave();
  return result;
}

}  // namespace

extern "C" {

// Clear first, and release the earlier record only once the engine no
// longer holds it; a handle behind another function is not the bridge's.
JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_setGenericCallback(JNIEnv *je, jclass, jlong env, jlong lp,
                                                               jobject callback, jlong mask) {
  if (const int stale = zjni::stale_code(env, lp); stale != 0) return stale;
  ZLVLONG old_mask = 0;
  ZLVcallbackfunction old_fn = nullptr;
  void *old = nullptr;
  const int got = ZLVcallbackgetfunc(as_env(env), as_lp(lp), &old_mask, &old_fn, &old);
  const int cleared = ZLVcallbacksetfunc(as_env(env), as_lp(lp), 0, nullptr, nullptr);
  if (cleared != 0) return cleared;
  if (got == 0 && old_fn == jnigenericcallback) release_ref(je, static_cast<JavaCallbackRef *>(old));
  if (mask == 0 || je->IsSameObject(callback, nullptr)) return 0;
  int err = 0;
  JavaCallbackRef *r = new_ref(je, env, callback, "invokeGenericCallback", "(JJ)I", &err);
  if (r == nullptr) return err;
  const int s = ZLVcallbacksetfunc(as_env(env), as_lp(lp), mask, jnigenericcallback, r);
  if (s != 0) release_ref(je, r);
  return s;
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_setModelAsstCallback(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                 jobject callback) {
  if (const int stale = zjni::stale_code(env, lp); stale != 0) return stale;
  ZLVmodelasstfunction old_fn = nullptr;
  void *old = nullptr;
  const int got = ZLVmodelasstcallbackgetfunc(as_env(env), as_lp(lp), &old_fn, &old);
  const int cleared = ZLVmodelasstcallbacksetfunc(as_env(env), as_lp(lp), nullptr, nullptr);
  if (cleared != 0) return cleared;
  if (got == 0 && old_fn == jniModelAsstCallback) release_ref(je, static_cast<JavaCallbackRef *>(old));
  if (je->IsSameObject(callback, nullptr)) return 0;
  int err = 0;
  JavaCallbackRef *r = new_ref(je, env, callback, "invokeModelAsstCallback", "(ILjava/lang/String;)I", &err);
  if (r == nullptr) return err;
  const int s = ZLVmodelasstcallbacksetfunc(as_env(env), as_lp(lp), jniModelAsstCallback, r);
  if (s != 0) release_ref(je, r);
  return s;
}

JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_ZLVcallbackabort(JNIEnv *, jclass, jlong ctx) {
  (void)ZLVcallbackabort(reinterpret_cast<ZLVCALLBACKCONTEXTptr>(static_cast<intptr_t>(ctx)));
}

JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_ZLVScallbackabort(JNIEnv *, jclass, jlong ctx) {
  (void)ZLVScallbackabort(reinterpret_cast<ZLVCALLBACKCONTEXTptr>(static_cast<intptr_t>(ctx)));
}

}  // extern "C"

// ---- user handles of the running legacy callback and of nodes -------------------

namespace {

// Hands the previous handle back into element 0 of the Object[] and
// releases it, when it is one the bridge made; a new handle the engine did
// not take is released too.
template <class Set>
jint swap_handle(JNIEnv *je, jobject obj, jobjectArray previous, const Set &set) {
  zjni::Frame fr{je};
  jobject fresh = zjni::make_handle(fr, obj);
  if (!fr.ok()) return fr.err;
  void *old = nullptr;
  const int s = set(fresh, &old);
  if (s != 0 && fresh != nullptr && fresh != old) zjni::release_handle(je, fresh);
  if (old != nullptr && zjni::known_handle(static_cast<jobject>(old))) {
    if (previous != nullptr && je->GetArrayLength(previous) > 0)
      je->SetObjectArrayElement(previous, 0, static_cast<jobject>(old));
    zjni::release_handle(je, old);
  }
  return s;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVScallbacksetuserhandle(JNIEnv *je, jclass, jlong env, jlong cbdata,
                                                                      jint wherefrom, jobject obj,
                                                                      jobjectArray previous) {
  return swap_handle(je, obj, previous, [&](void *h, void **old) {
    return ZLVScallbacksetuserhandle(as_env(env), as_ptr(cbdata), wherefrom, h, old);
  });
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVScallbacksetnodeuserhandle(JNIEnv *je, jclass, jlong env,
                                                                          jlong cbdata, jint wherefrom, jlong node,
                                                                          jobject obj, jobjectArray previous) {
  return swap_handle(je, obj, previous, [&](void *h, void **old) {
    return ZLVScallbacksetnodeuserhandle(as_env(env), as_ptr(cbdata), wherefrom, ZLVSCNT(node), h, old);
  });
}

}  // extern "C"

// ---- information families -----------------------------------------------------
// The export writes 1, 4 or 8 bytes at its result address according to the
// item, so it writes into an 8-byte cell of the bridge, which starts with
// element 0 of the Java array; what the element type holds is then copied
// back. The Object[] overloads serve only the node user-handle item, and
// hand back only a handle the bridge made.

namespace {

constexpr int kNodeUserHandleItem = 210;

union InfoCell {
  int32_t i;
  int64_t l;
  double d;
  void *p;
  char bytes[8];
};

template <class Call>
jint info_ints(JNIEnv *je, jintArray out, const Call &call) {
  InfoCell cell;
  cell.l = 0;
  const bool have = out != nullptr && je->GetArrayLength(out) > 0;
  if (have) je->GetIntArrayRegion(out, 0, 1, reinterpret_cast<jint *>(&cell.i));
  const int s = call(out != nullptr ? &cell : nullptr);
  if (have) je->SetIntArrayRegion(out, 0, 1, reinterpret_cast<const jint *>(&cell.i));
  return s;
}

template <class Call>
jint info_longs(JNIEnv *je, jlongArray out, const Call &call) {
  InfoCell cell;
  cell.l = 0;
  const bool have = out != nullptr && je->GetArrayLength(out) > 0;
  if (have) je->GetLongArrayRegion(out, 0, 1, reinterpret_cast<jlong *>(&cell.l));
  const int s = call(out != nullptr ? &cell : nullptr);
  if (have) je->SetLongArrayRegion(out, 0, 1, reinterpret_cast<const jlong *>(&cell.l));
  return s;
}

template <class Call>
jint info_doubles(JNIEnv *je, jdoubleArray out, const Call &call) {
  InfoCell cell;
  cell.l = 0;
  const bool have = out != nullptr && je->GetArrayLength(out) > 0;
  if (have) je->GetDoubleArrayRegion(out, 0, 1, &cell.d);
  const int s = call(out != nullptr ? &cell : nullptr);
  if (have) je->SetDoubleArrayRegion(out, 0, 1, &cell.d);
  return s;
}

template <class Call>
jint info_objects(JNIEnv *je, jint which, bool handle_items, jobjectArray out, const Call &call) {
  if (!handle_items || which != kNodeUserHandleItem) return 1003;
  InfoCell cell;
  cell.l = 0;
  const int s = call(out != nullptr ? &cell : nullptr);
  if (out != nullptr && je->GetArrayLength(out) > 0) {
    jobject obj = zjni::known_handle(static_cast<jobject>(cell.p)) ? static_cast<jobject>(cell.p) : nullptr;
    je->SetObjectArrayElement(out, 0, obj);
  }
  return s;
}

}  // namespace

// One family: NAME, the Java parameters after (env, cbdata, wherefrom) as
// a declaration list and as the export's arguments, their JNI mangling, and
// whether the family has user-handle items.
#define ZJ_INFO_FAMILY(NAME, MANGLE, HANDLES, DECL, ARGS)                                                        \
  extern "C" JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_##NAME##__JJI##MANGLE##_3I(                             \
      JNIEnv *je, jclass, jlong env, jlong cbdata, jint wherefrom, DECL, jintArray out) {                         \
    return info_ints(je, out,                                                                                     \
                     [&](void *r) { return NAME(as_env(env), as_ptr(cbdata), wherefrom, ARGS, r); });             \
  }                                                                                                               \
  extern "C" JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_##NAME##__JJI##MANGLE##_3J(                             \
      JNIEnv *je, jclass, jlong env, jlong cbdata, jint wherefrom, DECL, jlongArray out) {                        \
    return info_longs(je, out,                                                                                    \
                      [&](void *r) { return NAME(as_env(env), as_ptr(cbdata), wherefrom, ARGS, r); });            \
  }                                                                                                               \
  extern "C" JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_##NAME##__JJI##MANGLE##_3D(                             \
      JNIEnv *je, jclass, jlong env, jlong cbdata, jint wherefrom, DECL, jdoubleArray out) {                      \
    return info_doubles(je, out,                                                                                  \
                        [&](void *r) { return NAME(as_env(env), as_ptr(cbdata), wherefrom, ARGS, r); });          \
  }                                                                                                               \
  extern "C" JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_##NAME##__JJI##MANGLE##_3Ljava_lang_Object_2(           \
      JNIEnv *je, jclass, jlong env, jlong cbdata, jint wherefrom, DECL, jobjectArray out) {                      \
    return info_objects(je, which, HANDLES, out,                                                                  \
                        [&](void *r) { return NAME(as_env(env), as_ptr(cbdata), wherefrom, ARGS, r); });          \
  }

#define ZJ_COMMA ,
ZJ_INFO_FAMILY(ZLVgetcallbackinfo, I, false, jint which, which)
ZJ_INFO_FAMILY(ZLVgetcallbacknodeinfo, II, true, jint node ZJ_COMMA jint which, node ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVSgetcallbacknodeinfo, JI, true, jlong node ZJ_COMMA jint which, ZLVSCNT(node) ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVgetcallbackseqinfo, II, true, jint seq ZJ_COMMA jint which, seq ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVSgetcallbackseqinfo, JI, true, jlong seq ZJ_COMMA jint which, ZLVSCNT(seq) ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVgetcallbacksosinfo, III, false, jint sos ZJ_COMMA jint member ZJ_COMMA jint which,
               sos ZJ_COMMA member ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVSgetcallbacksosinfo, III, false, jint sos ZJ_COMMA jint member ZJ_COMMA jint which,
               sos ZJ_COMMA member ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVgetcallbackindicatorinfo, II, false, jint ind ZJ_COMMA jint which, ind ZJ_COMMA which)
ZJ_INFO_FAMILY(ZLVSgetcallbackindicatorinfo, II, false, jint ind ZJ_COMMA jint which, ind ZJ_COMMA which)
#undef ZJ_COMMA
#undef ZJ_INFO_FAMILY
