// Java native bridge: thread hooks, native integer cells and the terminate
// flag natives.
#include "zelvo/jni/qelt_zelvo_ZlvThread.h"

#include <jni.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo.h"

namespace zjni {

namespace {

JniThreadHooks parJNI = {nullptr, nullptr, nullptr};

int callAttach(JniThreadHooks *hooks) {
  JavaVM *vm = static_cast<JavaVM *>(hooks->jvm);
  if (vm == nullptr) return JNI_ERR;
  void *je = nullptr;
  return vm->AttachCurrentThread(&je, nullptr);
}

int callDetach(JniThreadHooks *hooks) {
  JavaVM *vm = static_cast<JavaVM *>(hooks->jvm);
  if (vm == nullptr) return JNI_ERR;
  return vm->DetachCurrentThread();
}

}  // namespace

JniThreadHooks *thread_hooks() { return &parJNI; }

}  // namespace zjni

extern "C" {

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_threadInit(JNIEnv *je, jclass, jlong env) {
  JavaVM *vm = nullptr;
  if (je->GetJavaVM(&vm) != 0 || vm == nullptr) return zjni::kOutOfMemory;
  JniThreadHooks *h = zjni::thread_hooks();
  h->callAttach = zjni::callAttach;
  h->callDetach = zjni::callDetach;
  h->jvm = vm;
  return ZLVEsetJNI(reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(env)), h);
}

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_newNativeInt(JNIEnv *, jclass) {
  return jlong(reinterpret_cast<intptr_t>(ZLVEnewNativeInt()));
}

JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_deleteNativeInt(JNIEnv *, jclass, jlong cell) {
  ZLVEdeleteNativeInt(reinterpret_cast<int *>(static_cast<intptr_t>(cell)));
}

JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_setNativeInt(JNIEnv *, jclass, jlong cell, jint v) {
  ZLVEsetNativeInt(reinterpret_cast<int *>(static_cast<intptr_t>(cell)), v);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_getNativeInt(JNIEnv *, jclass, jlong cell) {
  return ZLVEgetNativeInt(reinterpret_cast<int *>(static_cast<intptr_t>(cell)));
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVsetterminate(JNIEnv *, jclass, jlong env, jlong cell) {
  return ZLVsetterminate(reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(env)),
                         reinterpret_cast<volatile int *>(static_cast<intptr_t>(cell)));
}

}  // extern "C"
