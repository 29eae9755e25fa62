// Java native bridge: thread hooks, native integer cells and the terminate
// flag natives.
#include "zelvo/jni/qelt_zelvo_ZlvThread.h"

#include <jni.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo.h"

namespace zjni {

namespace {

// The jvm field stays null until threadInit fills it, and both hooks return JNI_ERR while it is
// null.
JniThreadHooks parJNI = {nullptr, nullptr, nullptr};
// Kept per thread: true after a hook attach that returned JNI_OK, until callDetach runs on the
// same thread.
thread_local bool t_hook_attached = false;

// Counts of the hooks' calls (thread_hook_counts).
std::atomic<int64_t> g_attaches{0}, g_detaches{0}, g_on_init_thread{0};
// Not atomic itself, so it is written before g_init_known is released and read only after that
// flag was seen true.
pthread_t g_init_thread;
std::atomic<bool> g_init_known{false};

void count_call(std::atomic<int64_t> *counter) {
  counter->fetch_add(1, std::memory_order_relaxed);
  // Attach and detach share this counter: one of each on the recorded thread adds 2. Calls made
  // before a thread is recorded are not added.
  if (g_init_known.load(std::memory_order_acquire) && pthread_equal(pthread_self(), g_init_thread))
    g_on_init_thread.fetch_add(1, std::memory_order_relaxed);
}

int callAttach(JniThreadHooks *hooks) {
  JavaVM *vm = static_cast<JavaVM *>(hooks->jvm);
  if (vm == nullptr) return JNI_ERR;
  // Counted before the attempt, so a failed attach is included.
  count_call(&g_attaches);
  void *je = nullptr;
  const int r = vm->AttachCurrentThread(&je, nullptr);
  t_hook_attached = r == JNI_OK;
  return r;
}

int callDetach(JniThreadHooks *hooks) {
  JavaVM *vm = static_cast<JavaVM *>(hooks->jvm);
  if (vm == nullptr) return JNI_ERR;
  count_call(&g_detaches);
  // Cleared before detaching, so the flag is false whatever DetachCurrentThread returns.
  t_hook_attached = false;
  return vm->DetachCurrentThread();
}

}  // namespace

JniThreadHooks *thread_hooks() { return &parJNI; }

bool attached_by_hooks() { return t_hook_attached; }

void thread_hook_counts(int64_t out[3]) {
  // Three separate loads: while hooks are running, the values need not belong to one moment.
  out[0] = g_attaches.load();
  out[1] = g_detaches.load();
  out[2] = g_on_init_thread.load();
}

}  // namespace zjni

extern "C" {

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_threadInit(JNIEnv *je, jclass, jlong env) {
  JavaVM *vm = nullptr;
  if (je->GetJavaVM(&vm) != 0 || vm == nullptr) return zjni::kOutOfMemory;
  JniThreadHooks *h = zjni::thread_hooks();
  h->callAttach = zjni::callAttach;
  h->callDetach = zjni::callDetach;
  h->jvm = vm;
  // Later calls find the flag set and keep the thread already recorded.
  if (!zjni::g_init_known.load(std::memory_order_acquire)) {
    zjni::g_init_thread = pthread_self();
    zjni::g_init_known.store(true, std::memory_order_release);
  }
  return ZLVEsetJNI(reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(env)), h);
}

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_newNativeInt(JNIEnv *, jclass) {
  // The pointer travels to Java as an integer; the other cell natives cast the same value back.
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
  // Passes on the cell's address, not its current value.
  return ZLVsetterminate(reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(env)),
                         reinterpret_cast<volatile int *>(static_cast<intptr_t>(cell)));
}

}  // extern "C"
