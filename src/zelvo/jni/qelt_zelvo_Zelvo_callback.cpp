// Java native bridge: what the engine's callbacks need from Java. The
// registry of the user handles the bridge makes, the deferred exceptions of
// callbacks, the one attach rule, and the legacy callbacks: registration,
// the trampolines that call "callIt", and the context natives of their own
// shape (information families and user handles).
#include <jni.h>

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo_callback.h"

namespace zjni {

// ---- registry of user handles ---------------------------------------------------
// A chained hash set of the global references in the engine's hands.

namespace {

struct HandleEntry {
  jobject ref;
  HandleEntry *next;
};

constexpr size_t kBuckets = 1024;
HandleEntry *g_buckets[kBuckets] = {};
pthread_mutex_t g_handles_lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int64_t> g_handle_count{0};

size_t bucket_of(const void *p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  v ^= v >> 17;
  v *= 0x9E3779B97F4A7C15ull;
  return size_t(v >> 54) % kBuckets;
}

// Removes ref from the set; true when it was there.
bool unregister(void *ref) {
  bool found = false;
  pthread_mutex_lock(&g_handles_lock);
  for (HandleEntry **e = &g_buckets[bucket_of(ref)]; *e != nullptr; e = &(*e)->next) {
    if ((*e)->ref == ref) {
      HandleEntry *gone = *e;
      *e = gone->next;
      bridge_free(gone);
      found = true;
      break;
    }
  }
  pthread_mutex_unlock(&g_handles_lock);
  if (found) g_handle_count.fetch_sub(1, std::memory_order_relaxed);
  return found;
}

}  // namespace

bool register_handle(jobject ref) {
  HandleEntry *e = static_cast<HandleEntry *>(bridge_alloc(sizeof(HandleEntry)));
  if (e == nullptr) return false;
  e->ref = ref;
  pthread_mutex_lock(&g_handles_lock);
  HandleEntry *&head = g_buckets[bucket_of(ref)];
  e->next = head;
  head = e;
  pthread_mutex_unlock(&g_handles_lock);
  g_handle_count.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool known_handle(jobject ref) {
  if (ref == nullptr) return false;
  bool found = false;
  pthread_mutex_lock(&g_handles_lock);
  for (HandleEntry *e = g_buckets[bucket_of(ref)]; e != nullptr; e = e->next) {
    if (e->ref == ref) {
      found = true;
      break;
    }
  }
  pthread_mutex_unlock(&g_handles_lock);
  return found;
}

bool release_handle(JNIEnv *je, void *ref) {
  if (ref == nullptr || !unregister(ref)) return false;
  DeleteGlobalRef(je, static_cast<jobject>(ref));
  return true;
}

int64_t handle_count() { return g_handle_count.load(std::memory_order_relaxed); }

// A registered global reference for a Java user handle; null for null.
// Raises 1001 when it cannot be made or registered.
jobject make_handle(Frame &fr, jobject obj) {
  if (!fr.ok() || fr.je->IsSameObject(obj, nullptr)) return nullptr;
  jobject ref = NewGlobalRef(fr.je, obj);
  if (ref == nullptr) {
    fr.je->ExceptionClear();
    fr.raise(kOutOfMemory);
    return nullptr;
  }
  if (!register_handle(ref)) {
    DeleteGlobalRef(fr.je, ref);
    fr.raise(kOutOfMemory);
    return nullptr;
  }
  return ref;
}

NodeHandle::NodeHandle(Frame &fr, jobject obj) : fr_(&fr) { ref_ = make_handle(fr, obj); }

// The node exists, and holds the reference, when the export succeeded and
// also when a plain-width export returned 1810: the child was made, only
// its sequence number did not fit the caller's int. Releasing it then would
// leave the node a dangling reference that a later handle could reuse.
NodeHandle::~NodeHandle() {
  const bool node_made = fr_->called && (fr_->result == 0 || fr_->result == kSeqTooWide);
  if (ref_ != nullptr && !node_made) release_handle(fr_->je, ref_);
}

// ---- deferred exceptions --------------------------------------------------------

namespace {

constexpr int kDeferredSlots = 16;
struct Deferred {
  jlong env;
  jthrowable exception;  // global reference
};
Deferred g_deferred[kDeferredSlots] = {};
pthread_mutex_t g_deferred_lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<int> g_deferred_count{0};

void take_deferred(JNIEnv *je, jlong env, bool raise);

// Keeps later the exception t with first, through Throwable.addSuppressed;
// false when that cannot be done.
bool add_suppressed(JNIEnv *je, jthrowable first, jthrowable t) {
  jclass throwable = je->FindClass("java/lang/Throwable");
  if (throwable == nullptr) {
    je->ExceptionClear();
    return false;
  }
  jmethodID add = je->GetMethodID(throwable, "addSuppressed", "(Ljava/lang/Throwable;)V");
  je->DeleteLocalRef(throwable);
  if (add == nullptr) {
    je->ExceptionClear();
    return false;
  }
  je->CallVoidMethod(first, add, t);
  if (je->ExceptionCheck()) {
    je->ExceptionClear();
    return false;
  }
  return true;
}

}  // namespace

void defer_exception(JNIEnv *je, jlong env) {
  jthrowable t = je->ExceptionOccurred();
  if (t == nullptr) return;
  je->ExceptionClear();
  jthrowable global = static_cast<jthrowable>(je->NewGlobalRef(t));
  if (global == nullptr) {  // cannot be kept: printed, as on a thread that ends
    je->ExceptionClear();
    je->Throw(t);
    je->ExceptionDescribe();
    je->DeleteLocalRef(t);
    return;
  }
  // The first exception of a solve is the one reported; a later one of the
  // same environment travels with it as suppressed. The lock stays held
  // while it is added, so the first cannot be taken meanwhile.
  bool kept = false;
  pthread_mutex_lock(&g_deferred_lock);
  Deferred *first = nullptr;
  for (Deferred &d : g_deferred)
    if (d.exception != nullptr && d.env == env) first = &d;
  if (first != nullptr) {
    kept = add_suppressed(je, first->exception, t);
    je->DeleteGlobalRef(global);
    global = nullptr;
  } else {
    for (Deferred &d : g_deferred) {
      if (d.exception == nullptr) {
        d.env = env;
        d.exception = global;
        kept = true;
        g_deferred_count.fetch_add(1, std::memory_order_release);
        break;
      }
    }
  }
  pthread_mutex_unlock(&g_deferred_lock);
  if (!kept) {  // no slot or no suppressed list: printed, as on a thread that ends
    je->Throw(t);
    je->ExceptionDescribe();
    if (global != nullptr) je->DeleteGlobalRef(global);
  }
  je->DeleteLocalRef(t);
}

void throw_deferred(JNIEnv *je, jlong env) { take_deferred(je, env, true); }

void drop_deferred(JNIEnv *je, jlong env) { take_deferred(je, env, false); }

namespace {
void take_deferred(JNIEnv *je, jlong env, bool raise) {
  if (g_deferred_count.load(std::memory_order_acquire) == 0 || env == 0) return;
  // Natives that a callback of env calls leave it for the Java caller.
  if (raise && inside_callback_of(env)) return;
  jthrowable t = nullptr;
  pthread_mutex_lock(&g_deferred_lock);
  for (Deferred &d : g_deferred) {
    if (d.exception != nullptr && d.env == env) {
      t = d.exception;
      d.exception = nullptr;
      d.env = 0;
      g_deferred_count.fetch_sub(1, std::memory_order_release);
      break;
    }
  }
  pthread_mutex_unlock(&g_deferred_lock);
  if (t == nullptr) return;
  if (raise) {
    // An exception already pending on the caller's thread (thrown by a
    // callback on it) is the first; the kept one travels with it.
    jthrowable pending = je->ExceptionOccurred();
    if (pending == nullptr) {
      je->Throw(t);
    } else {
      je->ExceptionClear();
      add_suppressed(je, pending, t);
      je->Throw(pending);
      je->DeleteLocalRef(pending);
    }
  }
  je->DeleteGlobalRef(t);
}
}  // namespace

// ---- the attach rule ------------------------------------------------------------

namespace {
std::atomic<int64_t> g_cb_attaches{0}, g_cb_detaches{0};

// The environments of the callbacks the thread is running, innermost last
// (only the first few of a deeper nesting are kept).
constexpr int kKeptDepth = 8;
thread_local jlong t_callback_envs[kKeptDepth];
thread_local int t_callback_depth = 0;
}  // namespace

void trampoline_attaches(int64_t out[2]) {
  out[0] = g_cb_attaches.load();
  out[1] = g_cb_detaches.load();
}

bool inside_callback_of(jlong env) {
  const int n = t_callback_depth < kKeptDepth ? t_callback_depth : kKeptDepth;
  for (int i = 0; i < n; ++i)
    if (t_callback_envs[i] == env) return true;
  return false;
}

bool CallbackThread::enter(JavaVM *vm_, jlong env) {
  vm = vm_;
  je = nullptr;
  attached = false;
  entered = false;
  if (vm == nullptr) return false;
  void *e = nullptr;
  if (vm->GetEnv(&e, JNI_VERSION_1_2) == JNI_OK) {
    je = static_cast<JNIEnv *>(e);
  } else {
    if (vm->AttachCurrentThread(&e, nullptr) != JNI_OK) return false;
    je = static_cast<JNIEnv *>(e);
    attached = true;
    g_cb_attaches.fetch_add(1, std::memory_order_relaxed);
  }
  if (t_callback_depth < kKeptDepth) t_callback_envs[t_callback_depth] = env;
  ++t_callback_depth;
  entered = true;
  return true;
}

int CallbackThread::after_call(jlong env) {
  if (!je->ExceptionCheck()) return 0;
  // On the Java caller's own thread the exception stays pending and reaches
  // it when the solve returns; elsewhere it is kept for that caller.
  if (attached || attached_by_hooks()) defer_exception(je, env);
  return kCallbackError;
}

void CallbackThread::leave() {
  if (entered) {
    --t_callback_depth;
    entered = false;
  }
  if (!attached) return;
  if (je->ExceptionCheck()) je->ExceptionDescribe();
  vm->DetachCurrentThread();
  attached = false;
  g_cb_detaches.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace zjni

// ---- legacy callbacks -------------------------------------------------------------

using zjni::CallbackData;
using zjni::CallbackThread;
using zjni::kCallbackError;

namespace {

jlong as_long(const void *p) { return jlong(reinterpret_cast<intptr_t>(p)); }
ZLVENVptr as_env(jlong v) { return reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(v)); }

// Releases the references of a record and frees it. Without a VM nothing
// is released, not even the array. The releases use the JNIEnv of the
// calling thread's attachment to the record's VM (an attached thread gets
// its own), and the thread stays attached.
void free_record(CallbackData *d) {
  if (d == nullptr) return;
  if (d->vm != nullptr) {
    void *e = nullptr;
    if (d->vm->AttachCurrentThread(&e, nullptr) == JNI_OK) {
      JNIEnv *je = static_cast<JNIEnv *>(e);
      zjni::DeleteGlobalRef(je, d->handleRef);
      if (d->refs != nullptr) {
        for (int i = 0; i < d->nbRefs; ++i) zjni::DeleteGlobalRef(je, d->refs[i]);
      }
    }
    zjni::bridge_free(d->refs);
  }
  zjni::bridge_free(d);
}

// The record behind the delete-node trampoline that the bridge installs
// when Java registered no delete-node callback: it calls no Java and only
// releases the user handles of deleted nodes.
CallbackData g_node_release = {nullptr, nullptr, 0, nullptr, 0};

// Calls "callIt" of the record's object with the signature and arguments;
// the int result, or 1006 when Java raised an exception (before or during
// the call): the int CallIntMethod gives after an exception means nothing,
// and handed on it would let the engine go on as if the callback had
// succeeded. With an exception already pending Java is not called (no
// JNI call is valid then) and the exception is left as it is. Nothing is
// cached: the method is looked up at every call.
template <class... Args>
int call_it(CallbackThread &t, const CallbackData *d, const char *sig, Args... args) {
  JNIEnv *je = t.je;
  if (je->ExceptionCheck()) return kCallbackError;
  jobject obj = d->refs != nullptr ? d->refs[0] : nullptr;
  if (obj == nullptr) return kCallbackError;
  jclass cls = je->GetObjectClass(obj);
  if (cls == nullptr) {
    t.after_call(d->env);
    return kCallbackError;
  }
  jmethodID m = je->GetMethodID(cls, "callIt", sig);
  int r = kCallbackError;
  if (m != nullptr) r = je->CallIntMethod(obj, m, args...);
  je->DeleteLocalRef(cls);
  if (t.after_call(d->env) != 0) return kCallbackError;
  return r;
}

// Stores element 0 of a one-element int[] into the engine's cell.
void copy_out(JNIEnv *je, jintArray a, int *cell) {
  if (a == nullptr || cell == nullptr) return;
  jint v = 0;
  je->GetIntArrayRegion(a, 0, 1, &v);
  *cell = v;
}

// ---- trampolines ----

// LP, network, tuning, informational and MIP kinds.
int ZLVPsimplecallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  const int r = call_it(t, d, "(JJILjava/lang/Object;)I", as_long(env), as_long(cbdata), jint(wherefrom),
                        d->handleRef);
  t.leave();
  return r;
}

int ZLVPlpcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  return ZLVPsimplecallback0(env, cbdata, wherefrom, handle);
}
int ZLVPnetcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  return ZLVPsimplecallback0(env, cbdata, wherefrom, handle);
}
int ZLVPtuningcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  return ZLVPsimplecallback0(env, cbdata, wherefrom, handle);
}
int ZLVPinfocallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  return ZLVPsimplecallback0(env, cbdata, wherefrom, handle);
}
int ZLVPmipcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  return ZLVPsimplecallback0(env, cbdata, wherefrom, handle);
}

// User-cut, lazy-constraint and solve kinds: one int cell back.
int ZLVPcutcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  int r = kCallbackError;
  jintArray action = je->ExceptionCheck() ? nullptr : je->NewIntArray(1);
  if (action != nullptr) {
    r = call_it(t, d, "(JJILjava/lang/Object;[I)I", as_long(env), as_long(cbdata), jint(wherefrom), d->handleRef,
                action);
    if (!je->ExceptionCheck()) copy_out(je, action, useraction);
    je->DeleteLocalRef(action);
  } else {
    t.after_call(d->env);
  }
  t.leave();
  return r;
}

int ZLVPusercutcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  return ZLVPcutcallback0(env, cbdata, wherefrom, handle, useraction);
}
int ZLVPlazyconstraintcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  return ZLVPcutcallback0(env, cbdata, wherefrom, handle, useraction);
}
int ZLVPsolvecallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int *useraction) {
  return ZLVPcutcallback0(env, cbdata, wherefrom, handle, useraction);
}

// Node kind, registered in the 64-bit form: the node index cell is 64-bit.
int ZLVPnodecallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int64_t *nodeindex,
                      int *useraction) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  int r = kCallbackError;
  jintArray action = nullptr;
  jlongArray index = nullptr;
  if (!je->ExceptionCheck()) {
    action = je->NewIntArray(1);
    if (action != nullptr) index = je->NewLongArray(1);
  }
  if (action != nullptr && index != nullptr) {
    r = call_it(t, d, "(JJILjava/lang/Object;[J[I)I", as_long(env), as_long(cbdata), jint(wherefrom),
                d->handleRef, index, action);
    if (!je->ExceptionCheck()) {
      copy_out(je, action, useraction);
      if (nodeindex != nullptr) {
        jlong v = 0;
        je->GetLongArrayRegion(index, 0, 1, &v);
        *nodeindex = v;
      }
    }
  } else {
    t.after_call(d->env);
  }
  if (action != nullptr) je->DeleteLocalRef(action);
  if (index != nullptr) je->DeleteLocalRef(index);
  t.leave();
  return r;
}

// The column count of the callback's problem; 0 with a status in *status
// when it cannot be had.
int callback_columns(ZLVCENVptr env, void *cbdata, int wherefrom, int *status) {
  ZLVCLPptr lp = nullptr;
  *status = ZLVgetcallbacklp(env, cbdata, wherefrom, &lp);
  if (*status != 0) return 0;
  const int c = ZLVgetnumcols(env, lp);
  if (c <= 0) *status = kCallbackError;
  return c;
}

// The heuristic call into Java once the point's length c is known.
int heuristic_call(const CallbackData *d, ZLVCENVptr env, void *cbdata, int wherefrom, int c, double *objval,
                   double *x, int *checkfeas, int *useraction) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  int r = kCallbackError;
  jdoubleArray obj = nullptr, point = nullptr;
  jintArray first = nullptr, second = nullptr;
  if (!je->ExceptionCheck() && (obj = je->NewDoubleArray(1)) != nullptr &&
      (point = je->NewDoubleArray(c)) != nullptr && (first = je->NewIntArray(1)) != nullptr &&
      (second = je->NewIntArray(1)) != nullptr) {
    je->SetDoubleArrayRegion(point, 0, c, x);
    r = call_it(t, d, "(JJILjava/lang/Object;[D[D[I[I)I", as_long(env), as_long(cbdata), jint(wherefrom),
                d->handleRef, obj, point, first, second);
    if (!je->ExceptionCheck()) {
      je->GetDoubleArrayRegion(point, 0, c, x);
      if (objval != nullptr) je->GetDoubleArrayRegion(obj, 0, 1, objval);
      copy_out(je, first, checkfeas);
      copy_out(je, second, useraction);
    }
  } else {
    t.after_call(d->env);
  }
  for (jobject a : {static_cast<jobject>(obj), static_cast<jobject>(point), static_cast<jobject>(first),
                    static_cast<jobject>(second)})
    if (a != nullptr) je->DeleteLocalRef(a);
  t.leave();
  return r;
}

int ZLVPheuristiccallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, double *objval, double *x,
                           int *checkfeas, int *useraction) {
  int st = 0;
  const int c = callback_columns(env, cbdata, wherefrom, &st);
  if (st != 0) return st;
  return heuristic_call(static_cast<const CallbackData *>(handle), env, cbdata, wherefrom, c, objval, x, checkfeas,
                        useraction);
}

int ZLVPincumbentcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, double objval, double *x,
                           int *isfeas, int *useraction) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  int st = 0;
  const int c = callback_columns(env, cbdata, wherefrom, &st);
  if (st != 0) return st;
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  int r = kCallbackError;
  jdoubleArray point = nullptr;
  jintArray first = nullptr, second = nullptr;
  if (!je->ExceptionCheck() && (point = je->NewDoubleArray(c)) != nullptr &&
      (first = je->NewIntArray(1)) != nullptr && (second = je->NewIntArray(1)) != nullptr) {
    je->SetDoubleArrayRegion(point, 0, c, x);
    r = call_it(t, d, "(JJILjava/lang/Object;D[D[I[I)I", as_long(env), as_long(cbdata), jint(wherefrom),
                d->handleRef, jdouble(objval), point, first, second);
    if (!je->ExceptionCheck()) {
      copy_out(je, first, isfeas);
      copy_out(je, second, useraction);
    }
  } else {
    t.after_call(d->env);
  }
  for (jobject a : {static_cast<jobject>(point), static_cast<jobject>(first), static_cast<jobject>(second)})
    if (a != nullptr) je->DeleteLocalRef(a);
  t.leave();
  return r;
}

int branch_trampoline(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int brtype, int sos, int n, int m,
                      const int *nodebeg, const int *indices, const char *lu, const double *bd, const double *nodeest,
                      int *useraction) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  if (n < 0) n = 0;
  if (m < 0) m = 0;
  int r = kCallbackError;
  jdoubleArray est = nullptr, bounds = nullptr;
  jintArray beg = nullptr, ind = nullptr, action = nullptr;
  jbyteArray kinds = nullptr;
  if (!je->ExceptionCheck() && (est = je->NewDoubleArray(n)) != nullptr && (beg = je->NewIntArray(n)) != nullptr &&
      (ind = je->NewIntArray(m)) != nullptr && (kinds = je->NewByteArray(m)) != nullptr &&
      (bounds = je->NewDoubleArray(m)) != nullptr && (action = je->NewIntArray(1)) != nullptr) {
    if (n > 0 && nodeest != nullptr) je->SetDoubleArrayRegion(est, 0, n, nodeest);
    if (n > 0 && nodebeg != nullptr) je->SetIntArrayRegion(beg, 0, n, reinterpret_cast<const jint *>(nodebeg));
    if (m > 0 && indices != nullptr) je->SetIntArrayRegion(ind, 0, m, reinterpret_cast<const jint *>(indices));
    if (m > 0 && lu != nullptr) je->SetByteArrayRegion(kinds, 0, m, reinterpret_cast<const jbyte *>(lu));
    if (m > 0 && bd != nullptr) je->SetDoubleArrayRegion(bounds, 0, m, bd);
    r = call_it(t, d, "(JJILjava/lang/Object;IIII[I[I[B[D[D[I)I", as_long(env), as_long(cbdata), jint(wherefrom),
                d->handleRef, jint(brtype), jint(sos), jint(n), jint(m), beg, ind, kinds, bounds, est, action);
    if (!je->ExceptionCheck()) copy_out(je, action, useraction);
  } else {
    t.after_call(d->env);
  }
  for (jobject a : {static_cast<jobject>(est), static_cast<jobject>(beg), static_cast<jobject>(ind),
                    static_cast<jobject>(kinds), static_cast<jobject>(bounds), static_cast<jobject>(action)})
    if (a != nullptr) je->DeleteLocalRef(a);
  t.leave();
  return r;
}

int ZLVPbranchcallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int brtype, int sos, int n, int m,
                        const int *nodebeg, const int *indices, const char *lu, const double *bd,
                        const double *nodeest, int *useraction) {
  return branch_trampoline(env, cbdata, wherefrom, handle, brtype, sos, n, m, nodebeg, indices, lu, bd, nodeest,
                           useraction);
}

int ZLVPbranchnosolncallback0(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle, int brtype, int sos, int n,
                              int m, const int *nodebeg, const int *indices, const char *lu, const double *bd,
                              const double *nodeest, int *useraction) {
  return branch_trampoline(env, cbdata, wherefrom, handle, brtype, sos, n, m, nodebeg, indices, lu, bd, nodeest,
                           useraction);
}

// Message destinations: (handle object, text bytes without the 0 byte).
void ZLVPmsgfunction0(void *handle, const char *text) {
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  CallbackThread t;
  if (d == nullptr || !t.enter(d->vm, d->env)) return;
  JNIEnv *je = t.je;
  if (!je->ExceptionCheck() && d->refs != nullptr && d->refs[0] != nullptr) {
    const jsize n = text != nullptr ? jsize(std::strlen(text)) : 0;
    jbyteArray bytes = je->NewByteArray(n);
    if (bytes != nullptr) {
      if (n > 0) je->SetByteArrayRegion(bytes, 0, n, reinterpret_cast<const jbyte *>(text));
      jclass cls = je->GetObjectClass(d->refs[0]);
      jmethodID m = cls != nullptr ? je->GetMethodID(cls, "callIt", "(Ljava/lang/Object;[B)V") : nullptr;
      if (m != nullptr) je->CallVoidMethod(d->refs[0], m, d->handleRef, bytes);
      if (cls != nullptr) je->DeleteLocalRef(cls);
      je->DeleteLocalRef(bytes);
    }
  }
  t.after_call(d->env);
  t.leave();
}

// Delete-node kind, registered in the 64-bit form. Java is called when the
// record has a callback object; the node's user handle is released after
// that when it is one the bridge made.
int ZLVPdeletenodecallback0(ZLVCENVptr env, int wherefrom, void *handle, int64_t seqnum, void *nodehandle) {
  zjni::note_seen(as_long(env));  // the engine's environment reaches Java
  const CallbackData *d = static_cast<const CallbackData *>(handle);
  if (d == nullptr) return zjni::kAttachFailure;
  jobject node = nodehandle != nullptr && zjni::known_handle(static_cast<jobject>(nodehandle))
                     ? static_cast<jobject>(nodehandle)
                     : nullptr;
  // The release record with a node that has no handle of the bridge: no
  // Java to call and nothing to release, so the thread stays out of the VM.
  if (node == nullptr && (d->refs == nullptr || d->refs[0] == nullptr)) return 0;
  CallbackThread t;
  if (!t.enter(d->vm, d->env)) return zjni::kAttachFailure;
  JNIEnv *je = t.je;
  if (!je->ExceptionCheck() && d->refs != nullptr && d->refs[0] != nullptr) {
    jclass cls = je->GetObjectClass(d->refs[0]);
    jmethodID m = cls != nullptr ? je->GetMethodID(cls, "callIt", "(JILjava/lang/Object;JLjava/lang/Object;)V")
                                 : nullptr;
    if (m != nullptr) je->CallVoidMethod(d->refs[0], m, as_long(env), jint(wherefrom), d->handleRef, jlong(seqnum), node);
    if (cls != nullptr) je->DeleteLocalRef(cls);
  }
  int r = t.after_call(d->env);
  zjni::release_handle(je, node);
  t.leave();
  return r;
}

// ---- registration ----

enum Kind {
  kMsg = -1,
  kLp = 0,
  kNet = 1,
  kMip = 2,
  kBranch = 3,
  kBranchNoSoln = 4,
  kNode = 5,
  kHeuristic = 6,
  kSolve = 7,
  kIncumbent = 9,
  kDeleteNode = 10,
  kInfo = 14,
  kTuning = 15,
  kUserCut = 16,
  kLazy = 17,
};

// A kind's engine setter and getter, with the trampoline as a plain address.
struct KindOps {
  int kind;
  int (*set)(ZLVENVptr, void *, void *);
  int (*get)(ZLVCENVptr, void **, void **);
  void *trampoline;
};

template <class F>
void *fn_address(F f) {
  return reinterpret_cast<void *>(f);
}

// The setters and getters take typed function pointers; these wrappers give
// them one shape. The trampolines of the node and delete-node kinds have the
// 64-bit form that the ZLVS registration stores.
#define ZJ_KIND_OPS(stem, FnType, getter)                                                       \
  int set_##stem(ZLVENVptr env, void *f, void *h) {                                             \
    return ZLVSset##stem##callbackfunc(env, reinterpret_cast<FnType>(f), h);                    \
  }                                                                                             \
  int get_##stem(ZLVCENVptr env, void **f, void **h) {                                          \
    FnType fn = nullptr;                                                                        \
    int s = getter(env, &fn, h);                                                                \
    *f = reinterpret_cast<void *>(fn);                                                          \
    return s;                                                                                   \
  }

ZJ_KIND_OPS(lp, ZLVlpcallbackfunction, ZLVgetlpcallbackfunc)
ZJ_KIND_OPS(net, ZLVnetcallbackfunction, ZLVgetnetcallbackfunc)
ZJ_KIND_OPS(mip, ZLVcallbackfunctionlegacy, ZLVgetmipcallbackfunc)
ZJ_KIND_OPS(branch, ZLVbranchcallbackfunction, ZLVgetbranchcallbackfunc)
ZJ_KIND_OPS(branchnosoln, ZLVbranchcallbackfunction, ZLVgetbranchnosolncallbackfunc)
ZJ_KIND_OPS(node, ZLVnodecallbackfunction, ZLVSgetnodecallbackfunc)
ZJ_KIND_OPS(heuristic, ZLVheuristiccallbackfunction, ZLVgetheuristiccallbackfunc)
ZJ_KIND_OPS(solve, ZLVsolvecallbackfunction, ZLVgetsolvecallbackfunc)
ZJ_KIND_OPS(incumbent, ZLVincumbentcallbackfunction, ZLVgetincumbentcallbackfunc)
ZJ_KIND_OPS(deletenode, ZLVdeletenodecallbackfunction, ZLVSgetdeletenodecallbackfunc)
ZJ_KIND_OPS(info, ZLVcallbackfunctionlegacy, ZLVgetinfocallbackfunc)
ZJ_KIND_OPS(tuning, ZLVtuningcallbackfunction, ZLVgettuningcallbackfunc)
ZJ_KIND_OPS(usercut, ZLVcutcallbackfunction, ZLVgetusercutcallbackfunc)
ZJ_KIND_OPS(lazyconstraint, ZLVcutcallbackfunction, ZLVgetlazyconstraintcallbackfunc)
#undef ZJ_KIND_OPS

const KindOps kLpOps{kLp, set_lp, get_lp, fn_address(ZLVPlpcallback0)};
const KindOps kNetOps{kNet, set_net, get_net, fn_address(ZLVPnetcallback0)};
const KindOps kMipOps{kMip, set_mip, get_mip, fn_address(ZLVPmipcallback0)};
const KindOps kBranchOps{kBranch, set_branch, get_branch, fn_address(ZLVPbranchcallback0)};
const KindOps kBranchNoSolnOps{kBranchNoSoln, set_branchnosoln, get_branchnosoln,
                               fn_address(ZLVPbranchnosolncallback0)};
const KindOps kNodeOps{kNode, set_node, get_node, fn_address(ZLVPnodecallback0)};
const KindOps kHeuristicOps{kHeuristic, set_heuristic, get_heuristic, fn_address(ZLVPheuristiccallback0)};
const KindOps kSolveOps{kSolve, set_solve, get_solve, fn_address(ZLVPsolvecallback0)};
const KindOps kIncumbentOps{kIncumbent, set_incumbent, get_incumbent, fn_address(ZLVPincumbentcallback0)};
const KindOps kDeleteNodeOps{kDeleteNode, set_deletenode, get_deletenode, fn_address(ZLVPdeletenodecallback0)};
const KindOps kInfoOps{kInfo, set_info, get_info, fn_address(ZLVPinfocallback0)};
const KindOps kTuningOps{kTuning, set_tuning, get_tuning, fn_address(ZLVPtuningcallback0)};
const KindOps kUserCutOps{kUserCut, set_usercut, get_usercut, fn_address(ZLVPusercutcallback0)};
const KindOps kLazyOps{kLazy, set_lazyconstraint, get_lazyconstraint, fn_address(ZLVPlazyconstraintcallback0)};

// The kinds whose registration keeps the bridge's release record in the
// delete-node slot: those that control the search and give nodes user
// handles. The MIP kind is not among them although its callback may set
// the handle of the node in hand: changing the delete-node slot frees a
// saved search, which registering an informational callback must not do;
// such handles are released when replaced or by a delete-node callback.
const KindOps *const kHandleKinds[] = {&kBranchOps,    &kBranchNoSolnOps, &kNodeOps, &kHeuristicOps,
                                       &kSolveOps,     &kIncumbentOps,    &kUserCutOps, &kLazyOps};

bool is_handle_kind(int kind) {
  for (const KindOps *k : kHandleKinds)
    if (k->kind == kind) return true;
  return false;
}

// While a callback of those kinds is installed and no delete-node callback
// is, the bridge's release record takes the delete-node slot, so that the
// user handles of deleted nodes are released (else each node's handle, a
// global reference, holds its object until the process ends); it leaves
// the slot when the last of them goes (a delete-node callback alone would
// count as a search-control callback, and refuse generic callbacks; each of
// the kinds above already does).
void sync_node_release(JNIEnv *je, ZLVENVptr env) {
  bool any = false;
  for (const KindOps *k : kHandleKinds) {
    void *f = nullptr, *h = nullptr;
    if (k->get(env, &f, &h) == 0 && f != nullptr) any = true;
  }
  void *f = nullptr, *h = nullptr;
  if (get_deletenode(env, &f, &h) != 0) return;
  if (!any) {
    if (f == kDeleteNodeOps.trampoline && h == &g_node_release) set_deletenode(env, nullptr, nullptr);
    return;
  }
  if (f != nullptr) return;
  if (g_node_release.vm == nullptr) {
    JavaVM *vm = nullptr;
    if (je->GetJavaVM(&vm) != 0 || vm == nullptr) return;
    g_node_release.vm = vm;
  }
  set_deletenode(env, kDeleteNodeOps.trampoline, &g_node_release);
}

jclass callback_class(JNIEnv *je, jmethodID *ctor) {
  jclass cls = je->FindClass("qelt/zelvo/Zelvo$Callback");
  if (cls == nullptr) {
    je->ExceptionClear();
    return nullptr;
  }
  *ctor = je->GetMethodID(cls, "<init>", "(JILjava/lang/Object;Ljava/lang/Object;JJ)V");
  if (*ctor == nullptr) {
    je->ExceptionClear();
    je->DeleteLocalRef(cls);
    return nullptr;
  }
  return cls;
}

void tell_set_callback(JNIEnv *je, jclass zelvo, jlong env, int kind) {
  jmethodID m = je->GetStaticMethodID(zelvo, "SetCallback", "(Lqelt/zelvo/Zelvo$Callback;JI)V");
  if (m == nullptr) {
    je->ExceptionClear();
    return;
  }
  je->CallStaticVoidMethod(zelvo, m, static_cast<jobject>(nullptr), env, jint(kind));
}

// A new record {vm, [callback], 1, handle} and its Java Callback object;
// null with *err set on failure (nothing left behind).
CallbackData *new_record(JNIEnv *je, jclass cls, jmethodID ctor, jlong env, int kind, jobject callback,
                         jobject handle, jlong channel, int *err) {
  *err = zjni::kOutOfMemory;
  jobject *refs = static_cast<jobject *>(zjni::bridge_alloc(sizeof(jobject)));
  if (refs == nullptr) return nullptr;
  refs[0] = zjni::NewGlobalRef(je, callback);
  jobject href = zjni::NewGlobalRef(je, handle);
  JavaVM *vm = nullptr;
  CallbackData *d = nullptr;
  if (refs[0] == nullptr || (handle != nullptr && href == nullptr) || je->GetJavaVM(&vm) != 0 ||
      (d = static_cast<CallbackData *>(zjni::bridge_alloc(sizeof(CallbackData)))) == nullptr) {
    je->ExceptionClear();
    zjni::DeleteGlobalRef(je, href);
    zjni::DeleteGlobalRef(je, refs[0]);
    zjni::bridge_free(refs);
    return nullptr;
  }
  *d = CallbackData{vm, refs, 1, href, env};
  jobject obj = je->NewObject(cls, ctor, env, jint(kind), refs[0], handle, channel, as_long(d));
  if (obj == nullptr) {
    je->ExceptionClear();
    free_record(d);
    return nullptr;
  }
  je->DeleteLocalRef(obj);
  *err = 0;
  return d;
}

jint register_legacy(JNIEnv *je, jclass zelvo, jlong env, jobject callback, jobject handle, const KindOps &ops) {
  if (zjni::is_freed(env)) return zjni::kNoEnvironment;
  jmethodID ctor = nullptr;
  jclass cls = callback_class(je, &ctor);
  if (cls == nullptr) return zjni::kOutOfMemory;
  const bool clearing = je->IsSameObject(callback, nullptr);
  const int cleared = ops.set(as_env(env), nullptr, nullptr);
  tell_set_callback(je, zelvo, env, ops.kind);
  if (je->ExceptionCheck()) {  // the Java layer failed; its exception stays pending
    je->DeleteLocalRef(cls);
    return kCallbackError;
  }
  if (clearing) {
    je->DeleteLocalRef(cls);
    if (cleared == 0 && (ops.kind == kDeleteNode || is_handle_kind(ops.kind))) sync_node_release(je, as_env(env));
    return cleared;
  }
  int err = 0;
  CallbackData *d = new_record(je, cls, ctor, env, ops.kind, callback, handle, 0, &err);
  je->DeleteLocalRef(cls);
  if (d == nullptr) return err;
  const int s = ops.set(as_env(env), ops.trampoline, d);
  if (s == 0 && is_handle_kind(ops.kind)) sync_node_release(je, as_env(env));
  return s;
}

// The registered objects of a kind: only a record behind the bridge's own
// trampoline is read; a callback installed from C is reported as none (its
// handle is not a record, and reading it as one reads unknown memory). A
// closed environment goes to the getter as none: its 1002 comes back and
// both elements 0 are null, as for an address of 0.
jint query_legacy(JNIEnv *je, jlong env, jobjectArray callback, jobjectArray handle, const KindOps &ops) {
  if (zjni::is_freed(env)) env = 0;
  zjni::Frame fr{je};
  int status = 0;
  {
    zjni::JObjectArray cb(fr, callback, 0);
    zjni::JObjectArray h(fr, handle, 0);
    if (!fr.ok()) return fr.err;
    void *f = nullptr, *rec = nullptr;
    status = ops.get(as_env(env), &f, &rec);
    const CallbackData *d = f == ops.trampoline && rec != &g_node_release ? static_cast<CallbackData *>(rec) : nullptr;
    if (cb.get() != nullptr && je->GetArrayLength(callback) > 0)
      cb.get()[0] = d != nullptr && d->refs != nullptr ? d->refs[0] : nullptr;
    if (h.get() != nullptr && je->GetArrayLength(handle) > 0) h.get()[0] = d != nullptr ? d->handleRef : nullptr;
    cb.mark();
    h.mark();
  }
  return status;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_CleanCallback(JNIEnv *, jclass, jlong record) {
  if (record == 0) return;
  free_record(reinterpret_cast<CallbackData *>(static_cast<intptr_t>(record)));
}

#define ZJ_LEGACY(stem, ops)                                                                              \
  JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVset##stem##callbackfunc(JNIEnv *je, jclass zelvo,       \
                                                                         jlong env, jobject callback,     \
                                                                         jobject handle) {                \
    return register_legacy(je, zelvo, env, callback, handle, ops);                                        \
  }
#define ZJ_LEGACY_QUERY(stem, ops)                                                                        \
  JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVget##stem##callbackfunc(JNIEnv *je, jclass, jlong env, \
                                                                         jobjectArray callback,           \
                                                                         jobjectArray handle) {           \
    return query_legacy(je, env, callback, handle, ops);                                                  \
  }

ZJ_LEGACY(lp, kLpOps)
ZJ_LEGACY(net, kNetOps)
ZJ_LEGACY(mip, kMipOps)
ZJ_LEGACY(branch, kBranchOps)
ZJ_LEGACY(branchnosoln, kBranchNoSolnOps)
ZJ_LEGACY(node, kNodeOps)
ZJ_LEGACY(heuristic, kHeuristicOps)
ZJ_LEGACY(solve, kSolveOps)
ZJ_LEGACY(incumbent, kIncumbentOps)
ZJ_LEGACY(deletenode, kDeleteNodeOps)
ZJ_LEGACY(info, kInfoOps)
ZJ_LEGACY(tuning, kTuningOps)
ZJ_LEGACY(usercut, kUserCutOps)
ZJ_LEGACY(lazyconstraint, kLazyOps)

ZJ_LEGACY_QUERY(lp, kLpOps)
ZJ_LEGACY_QUERY(net, kNetOps)
ZJ_LEGACY_QUERY(mip, kMipOps)
ZJ_LEGACY_QUERY(branch, kBranchOps)
ZJ_LEGACY_QUERY(branchnosoln, kBranchNoSolnOps)
ZJ_LEGACY_QUERY(node, kNodeOps)
ZJ_LEGACY_QUERY(heuristic, kHeuristicOps)
ZJ_LEGACY_QUERY(solve, kSolveOps)
ZJ_LEGACY_QUERY(incumbent, kIncumbentOps)
ZJ_LEGACY_QUERY(deletenode, kDeleteNodeOps)
ZJ_LEGACY_QUERY(usercut, kUserCutOps)
ZJ_LEGACY_QUERY(lazyconstraint, kLazyOps)
#undef ZJ_LEGACY
#undef ZJ_LEGACY_QUERY

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVaddfuncdest(JNIEnv *je, jclass zelvo, jlong env, jlong chan,
                                                           jobject handle, jobject callback) {
  if (zjni::is_freed(env)) return zjni::kNoEnvironment;
  ZLVCHANNELptr channel = reinterpret_cast<ZLVCHANNELptr>(static_cast<intptr_t>(chan));
  jmethodID ctor = nullptr;
  jclass cls = callback_class(je, &ctor);
  if (cls == nullptr) return zjni::kOutOfMemory;
  if (je->IsSameObject(callback, nullptr)) {
    je->DeleteLocalRef(cls);
    tell_set_callback(je, zelvo, env, kMsg);
    if (je->ExceptionCheck()) return kCallbackError;
    return ZLVaddfuncdest(as_env(env), channel, nullptr, nullptr);
  }
  int err = 0;
  CallbackData *d = new_record(je, cls, ctor, env, kMsg, callback, handle, chan, &err);
  je->DeleteLocalRef(cls);
  if (d == nullptr) return err;
  return ZLVaddfuncdest(as_env(env), channel, d, ZLVPmsgfunction0);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVdelfuncdest(JNIEnv *je, jclass zelvo, jlong env, jlong chan,
                                                           jobject handle, jobject callback) {
  if (zjni::is_freed(env)) return zjni::kNoEnvironment;
  jmethodID m = je->GetStaticMethodID(zelvo, "DelCallback", "(JLjava/lang/Object;Ljava/lang/Object;J)J");
  if (m == nullptr) {
    je->ExceptionClear();
    return zjni::kOutOfMemory;
  }
  const jlong rec = je->CallStaticLongMethod(zelvo, m, env, callback, handle, chan);
  if (je->ExceptionCheck()) return kCallbackError;
  if (rec == 0) return 0;
  return ZLVdelfuncdest(as_env(env), reinterpret_cast<ZLVCHANNELptr>(static_cast<intptr_t>(chan)),
                        reinterpret_cast<void *>(static_cast<intptr_t>(rec)), ZLVPmsgfunction0);
}

}  // extern "C"

namespace zjni {

int heuristic_into_java(const CallbackData *d, ZLVCENVptr env, void *cbdata, int wherefrom, int c, double *objval,
                        double *x, int *checkfeas, int *useraction) {
  return heuristic_call(d, env, cbdata, wherefrom, c, objval, x, checkfeas, useraction);
}

}  // namespace zjni
