// Natives of qelt.zelvo.ZelvoTest: hooks into the bridge for its tests and
// benchmarks. Linked only into the test library libzelvo2210_jnitest.
#include <jni.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>

#include "zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo_callback.h"
#include "zelvo/jni/qelt_zelvo_ZlvThread.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipworker.h"

namespace {

ZLVENVptr as_env(jlong v) { return reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(v)); }
ZLVLPptr as_lp(jlong v) { return reinterpret_cast<ZLVLPptr>(static_cast<intptr_t>(v)); }

// Callbacks as C code installs them: they never touch their handle.
std::atomic<int64_t> g_foreign_calls{0};
int foreign_legacy(ZLVCENVptr, void *, int, void *) {
  g_foreign_calls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}
int foreign_generic(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) {
  g_foreign_calls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}
void *const kForeign = reinterpret_cast<void *>(uintptr_t(0x5a5a5a5a0));

int get_mip(ZLVCENVptr env, void **fn, void **handle) {
  ZLVcallbackfunctionlegacy f = nullptr;
  const int s = ZLVgetmipcallbackfunc(env, &f, handle);
  *fn = reinterpret_cast<void *>(f);
  return s;
}

}  // namespace

extern "C" {

// Raises the code as the natives that throw do.
JNIEXPORT void JNICALL Java_qelt_zelvo_ZelvoTest_testThrow(JNIEnv *je, jclass, jint code) {
  zjni::javaThrow(je, code);
}

// The countdown-th allocation of the bridge from now fails.
JNIEXPORT void JNICALL Java_qelt_zelvo_ZelvoTest_testAllocFailure(JNIEnv *, jclass, jint countdown) {
  zjni::set_alloc_failure(countdown);
}

// Attaches, detaches and hook calls on the first thread that called
// threadInit, into the first three elements.
JNIEXPORT void JNICALL Java_qelt_zelvo_ZelvoTest_threadHookCounts(JNIEnv *je, jclass, jlongArray out) {
  if (out == nullptr || je->GetArrayLength(out) < 3) return;
  int64_t c[3];
  zjni::thread_hook_counts(c);
  jlong v[3] = {c[0], c[1], c[2]};
  je->SetLongArrayRegion(out, 0, 3, v);
}

// User handles the bridge holds for the engine.
JNIEXPORT jlong JNICALL Java_qelt_zelvo_ZelvoTest_testHandleCount(JNIEnv *, jclass) { return zjni::handle_count(); }

// Threads the trampolines attached and detached.
JNIEXPORT void JNICALL Java_qelt_zelvo_ZelvoTest_testTrampolineAttaches(JNIEnv *je, jclass, jlongArray out) {
  if (out == nullptr || je->GetArrayLength(out) < 2) return;
  int64_t c[2];
  zjni::trampoline_attaches(c);
  jlong v[2] = {c[0], c[1]};
  je->SetLongArrayRegion(out, 0, 2, v);
}

// Installs C callbacks whose handles are no records of the bridge: the MIP
// kind of env when lp is 0, else the generic callback of lp for the
// contexts of mask.
JNIEXPORT jint JNICALL Java_qelt_zelvo_ZelvoTest_testInstallForeignCallbacks(JNIEnv *, jclass, jlong env, jlong lp,
                                                                            jlong mask) {
  if (lp == 0) return ZLVSsetmipcallbackfunc(as_env(env), foreign_legacy, kForeign);
  return ZLVcallbacksetfunc(as_env(env), as_lp(lp), mask, foreign_generic, kForeign);
}

// Calls of those C callbacks so far.
JNIEXPORT jlong JNICALL Java_qelt_zelvo_ZelvoTest_testForeignCalls(JNIEnv *, jclass) { return g_foreign_calls.load(); }

// n calls of one callback as the engine makes them, with no search behind
// them; the elapsed nanoseconds. which: 0 the C generic callback, 1 the
// generic callback registered on lp, 2 the C legacy callback, 3 the legacy
// MIP callback registered on env, 4 the heuristic callback registered on
// env with a point of lp's columns.
JNIEXPORT jlong JNICALL Java_qelt_zelvo_ZelvoTest_benchCallbackLoop(JNIEnv *, jclass, jlong env, jlong lp,
                                                                   jint which, jint n) {
  ZLVENVptr e = as_env(env);
  ZLVLPptr p = as_lp(lp);
  ZLVLONG mask = 0;
  ZLVcallbackfunction gfn = nullptr;
  ZLVheuristiccallbackfunction hfn = nullptr;
  void *gh = nullptr, *lfn = nullptr, *lh = nullptr;
  if (which == 1 && (ZLVcallbackgetfunc(e, p, &mask, &gfn, &gh) != 0 || gfn == nullptr)) return -1;
  if (which == 3 && (get_mip(e, &lfn, &lh) != 0 || lfn == nullptr)) return -1;
  if (which == 4 && (ZLVgetheuristiccallbackfunc(e, &hfn, &lh) != 0 || hfn == nullptr || lh == nullptr)) return -1;
  const int cols = which == 4 ? ZLVgetnumcols(e, p) : 0;
  double *x = which == 4 ? static_cast<double *>(zjni::bridge_alloc(sizeof(double) * size_t(cols > 0 ? cols : 1)))
                         : nullptr;
  if (which == 4 && x == nullptr) return -1;
  for (int i = 0; which == 4 && i < cols; ++i) x[i] = 0.5;
  timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int sink = 0, a = 0, b = 0;
  double obj = 0;
  for (int i = 0; i < n; ++i) {
    switch (which) {
      case 0: sink |= foreign_generic(nullptr, 8, kForeign); break;
      case 1: sink |= gfn(nullptr, 8, gh); break;
      case 2: sink |= foreign_legacy(e, nullptr, 101, kForeign); break;
      case 3: sink |= reinterpret_cast<ZLVcallbackfunctionlegacy>(lfn)(e, nullptr, 101, lh); break;
      default:
        sink |= zjni::heuristic_into_java(static_cast<const zjni::CallbackData *>(lh), e, nullptr, 104, cols, &obj, x,
                                          &a, &b);
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  zjni::bridge_free(x);
  if (sink != 0) return -1;
  return jlong(t1.tv_sec - t0.tv_sec) * 1000000000 + (t1.tv_nsec - t0.tv_nsec);
}

// One call of the legacy MIP callback registered on env, made on a new
// thread that the VM does not know, as a worker thread calls it; the
// callback's result, or -1 when there is no callback or no thread.
JNIEXPORT jint JNICALL Java_qelt_zelvo_ZelvoTest_testMipCallbackOnNewThread(JNIEnv *, jclass, jlong env) {
  struct Call {
    ZLVENVptr env;
    void *fn, *handle;
    int result;
  } call{as_env(env), nullptr, nullptr, -1};
  if (get_mip(call.env, &call.fn, &call.handle) != 0 || call.fn == nullptr) return -1;
  pthread_t thread;
  auto run = [](void *p) -> void * {
    Call *c = static_cast<Call *>(p);
    c->result = reinterpret_cast<ZLVcallbackfunctionlegacy>(c->fn)(c->env, nullptr, 101, c->handle);
    return nullptr;
  };
  if (pthread_create(&thread, nullptr, run, &call) != 0) return -1;
  pthread_join(thread, nullptr);
  return call.result;
}

// The engine's delete-node slot as it is, the bridge's release record
// included: function and handle addresses into the first two elements.
JNIEXPORT jint JNICALL Java_qelt_zelvo_ZelvoTest_testDeleteNodeSlot(JNIEnv *je, jclass, jlong env, jlongArray out) {
  ZLVdeletenodecallbackfunction fn = nullptr;
  void *handle = nullptr;
  const int s = ZLVSgetdeletenodecallbackfunc(as_env(env), &fn, &handle);
  if (out != nullptr && je->GetArrayLength(out) >= 2) {
    jlong v[2] = {jlong(reinterpret_cast<intptr_t>(fn)), jlong(reinterpret_cast<intptr_t>(handle))};
    je->SetLongArrayRegion(out, 0, 2, v);
  }
  return s;
}

// Inside a legacy MIP callback: the next node sequence number of the
// calling thread's search worker becomes next, for the branchings after
// this one (old value returned; -1 when
// the callback data holds no worker), so that tests reach numbers beyond
// the plain width without a search of billions of nodes.
JNIEXPORT jlong JNICALL Java_qelt_zelvo_ZelvoTest_testSetNextNode(JNIEnv *, jclass, jlong cbdata, jlong next) {
  auto *run = reinterpret_cast<MipRunContext *>(static_cast<intptr_t>(cbdata));
  if (run == nullptr || run->problem_data == nullptr) return -1;
  MipWorkerContext *w = static_cast<MipData *>(run->problem_data)->worker;
  if (w == nullptr) return -1;
  const jlong old = w->next_node;
  w->next_node = next;
  return old;
}

}  // extern "C"
