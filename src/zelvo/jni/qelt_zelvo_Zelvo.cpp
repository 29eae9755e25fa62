// Java native bridge: holders, the exception routine, global references and
// the natives whose shape is not the table's (handles with a status array,
// the close, texts and the two-call name protocols).
#include "zelvo/jni/qelt_zelvo_Zelvo.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"

namespace zjni {

namespace {
std::atomic<int> g_fail_countdown{0};
jclass g_qelexception = nullptr;  // global reference, set at the first throw
}  // namespace

void *bridge_alloc(size_t bytes) {
  int c = g_fail_countdown.load(std::memory_order_relaxed);
  if (c > 0) {
    g_fail_countdown.store(c - 1, std::memory_order_relaxed);
    if (c == 1) return nullptr;
  }
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void bridge_free(void *p) { std::free(p); }

void set_alloc_failure(int countdown) {
  g_fail_countdown.store(countdown < 0 ? 0 : countdown, std::memory_order_relaxed);
}

int javaThrow(JNIEnv *je, int code) {
  if (g_qelexception == nullptr) {
    jclass c = je->FindClass("qelt/vorlan/QelException");
    if (c == nullptr) return code;  // NoClassDefFoundError stays pending
    g_qelexception = static_cast<jclass>(je->NewGlobalRef(c));
    je->DeleteLocalRef(c);
    if (g_qelexception == nullptr) return code;
  }
  char msg[256];
  std::snprintf(msg, sizeof msg, "exception for ZELVO error code %d", code);
  je->ThrowNew(g_qelexception, msg);
  return code;
}

jobject NewGlobalRef(JNIEnv *je, jobject obj) {
  if (je->IsSameObject(obj, nullptr)) return nullptr;
  return je->NewGlobalRef(obj);
}

void DeleteGlobalRef(JNIEnv *je, jobject ref) {
  if (ref != nullptr) je->DeleteGlobalRef(ref);
}

bool length_ok(Frame &fr, jarray a, int64_t need, jsize *len) {
  *len = fr.je->GetArrayLength(a);
  if (need > 0 && int64_t(*len) < need) {
    fr.raise(kShortArray);
    return false;
  }
  return true;
}

void store_status(JNIEnv *je, jintArray a, int code) {
  if (a == nullptr || je->GetArrayLength(a) < 1) return;
  jint v = code;
  je->SetIntArrayRegion(a, 0, 1, &v);
}

// ---- JIntArray ----------------------------------------------------------------
// The private copy is filled and written back with the region calls: one
// copy each way, where taking the VM's elements first would add a second.

JIntArray::JIntArray(Frame &fr, jintArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  copy_ = static_cast<int *>(bridge_alloc(sizeof(int) * size_t(n > 0 ? n : 1)));
  if (copy_ == nullptr) {
    fr.raise(kOutOfMemory);
    return;
  }
  n_ = n;
  if (n > 0) env_->GetIntArrayRegion(a, 0, n, reinterpret_cast<jint *>(copy_));
}

JIntArray::~JIntArray() {
  if (copy_ == nullptr) return;
  if (written && n_ > 0) env_->SetIntArrayRegion(array_, 0, n_, reinterpret_cast<const jint *>(copy_));
  bridge_free(copy_);
}

// ---- JLongLongArray / JLongArray ----------------------------------------------

JLongLongArray::JLongLongArray(Frame &fr, jlongArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  copy_ = static_cast<int64_t *>(bridge_alloc(sizeof(int64_t) * size_t(n > 0 ? n : 1)));
  if (copy_ == nullptr) {
    fr.raise(kOutOfMemory);
    return;
  }
  n_ = n;
  if (n > 0) env_->GetLongArrayRegion(a, 0, n, reinterpret_cast<jlong *>(copy_));
}

JLongLongArray::~JLongLongArray() {
  if (copy_ == nullptr) return;
  if (written && n_ > 0) env_->SetLongArrayRegion(array_, 0, n_, reinterpret_cast<const jlong *>(copy_));
  bridge_free(copy_);
}

// ---- double[] and byte[] --------------------------------------------------------

DoubleElems::DoubleElems(Frame &fr, jdoubleArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  elements_ = env_->GetDoubleArrayElements(a, nullptr);
  if (elements_ == nullptr) {
    env_->ExceptionClear();
    fr.raise(kOutOfMemory);
  }
}

DoubleElems::~DoubleElems() {
  if (elements_ != nullptr) env_->ReleaseDoubleArrayElements(array_, elements_, 0);
}

ByteElems::ByteElems(Frame &fr, jbyteArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  elements_ = env_->GetByteArrayElements(a, nullptr);
  if (elements_ == nullptr) {
    env_->ExceptionClear();
    fr.raise(kOutOfMemory);
    return;
  }
  n_ = n;
}

ByteElems::~ByteElems() {
  if (elements_ != nullptr) env_->ReleaseByteArrayElements(array_, elements_, 0);
}

// ---- strings ------------------------------------------------------------------

CharString::CharString(Frame &fr, jstring s) : env_(fr.je), string_(s) {
  if (!fr.ok() || s == nullptr) return;
  chars_ = env_->GetStringUTFChars(s, nullptr);
  if (chars_ == nullptr) {
    env_->ExceptionClear();
    fr.raise(kOutOfMemory);
  }
}

CharString::~CharString() {
  if (string_ != nullptr && chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
}

CharStringArray::CharStringArray(Frame &fr, jobjectArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  char **table = static_cast<char **>(bridge_alloc(sizeof(char *) * size_t(n > 0 ? n : 1)));
  if (table == nullptr) {
    fr.raise(kOutOfMemory);
    return;
  }
  for (jsize i = 0; i < n; ++i) table[i] = nullptr;
  for (jsize i = 0; i < n; ++i) {
    jstring s = static_cast<jstring>(env_->GetObjectArrayElement(a, i));
    if (s == nullptr) continue;
    const char *c = env_->GetStringUTFChars(s, nullptr);
    char *copy = nullptr;
    if (c != nullptr) {
      size_t len = std::strlen(c);
      copy = static_cast<char *>(bridge_alloc(len + 1));
      if (copy != nullptr) std::memcpy(copy, c, len + 1);
      env_->ReleaseStringUTFChars(s, c);
    } else {
      env_->ExceptionClear();
    }
    env_->DeleteLocalRef(s);
    if (copy == nullptr) {
      for (jsize k = 0; k < i; ++k) bridge_free(table[k]);
      bridge_free(table);
      fr.raise(kOutOfMemory);
      return;
    }
    table[i] = copy;
  }
  strings_ = table;
  n_ = n;
}

CharStringArray::~CharStringArray() {
  if (strings_ == nullptr) return;
  for (int i = 0; i < n_; ++i) bridge_free(strings_[i]);
  bridge_free(strings_);
}

// ---- Object[] -------------------------------------------------------------------

JObjectArray::JObjectArray(Frame &fr, jobjectArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  values_ = static_cast<jobject *>(bridge_alloc(sizeof(jobject) * size_t(n > 0 ? n : 1)));
  if (values_ == nullptr) {
    fr.raise(kOutOfMemory);
    return;
  }
  values_[0] = nullptr;
  for (jsize i = 0; i < n; ++i) values_[i] = env_->GetObjectArrayElement(a, i);
  n_ = n;
}

JObjectArray::~JObjectArray() {
  if (values_ == nullptr) return;
  if (written) {
    for (int i = 0; i < n_; ++i) env_->SetObjectArrayElement(array_, i, values_[i]);
  }
  bridge_free(values_);
}

// ---- byte[][] -------------------------------------------------------------------

JByteArrayArray::JByteArrayArray(Frame &fr, jobjectArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  const size_t slots = size_t(n > 0 ? n : 1);
  elements_ = static_cast<jbyteArray *>(bridge_alloc(sizeof(jbyteArray) * slots));
  bytes_ = static_cast<jbyte **>(bridge_alloc(sizeof(jbyte *) * slots));
  copies_ = static_cast<char **>(bridge_alloc(sizeof(char *) * slots));
  if (elements_ == nullptr || bytes_ == nullptr || copies_ == nullptr) {
    give_back(0);
    fr.raise(kOutOfMemory);
    return;
  }
  for (size_t i = 0; i < slots; ++i) {
    elements_[i] = nullptr;
    bytes_[i] = nullptr;
    copies_[i] = nullptr;
  }
  n_ = n;
  for (jsize i = 0; i < n; ++i) {
    jbyteArray e = static_cast<jbyteArray>(env_->GetObjectArrayElement(a, i));
    elements_[i] = e;
    if (e == nullptr) continue;
    jsize len = env_->GetArrayLength(e);
    jbyte *b = env_->GetByteArrayElements(e, nullptr);
    if (b == nullptr) {
      env_->ExceptionClear();
      give_back(i);
      fr.raise(kOutOfMemory);
      return;
    }
    bytes_[i] = b;
    if (len < 1) continue;
    char *c = static_cast<char *>(bridge_alloc(size_t(len)));
    if (c == nullptr) {
      give_back(i + 1);
      fr.raise(kOutOfMemory);
      return;
    }
    std::memcpy(c, b, size_t(len));
    copies_[i] = c;
  }
}

// Releases the first upto elements and frees every table (constructor
// failure); nothing is written back.
void JByteArrayArray::give_back(int upto) {
  for (int i = 0; i < upto && bytes_ != nullptr; ++i) {
    if (bytes_[i] != nullptr) env_->ReleaseByteArrayElements(elements_[i], bytes_[i], JNI_ABORT);
    if (copies_ != nullptr) bridge_free(copies_[i]);
    if (elements_[i] != nullptr) env_->DeleteLocalRef(elements_[i]);
  }
  bridge_free(copies_);
  bridge_free(elements_);
  bridge_free(bytes_);
  copies_ = nullptr;
  elements_ = nullptr;
  bytes_ = nullptr;
}

JByteArrayArray::~JByteArrayArray() {
  if (copies_ == nullptr) return;
  for (int i = 0; i < n_; ++i) {
    if (elements_[i] == nullptr) continue;
    jsize len = env_->GetArrayLength(elements_[i]);
    if (written && copies_[i] != nullptr && len > 0) std::memcpy(bytes_[i], copies_[i], size_t(len));
    bridge_free(copies_[i]);
    if (bytes_[i] != nullptr) env_->ReleaseByteArrayElements(elements_[i], bytes_[i], 0);
    env_->DeleteLocalRef(elements_[i]);
  }
  bridge_free(copies_);
  bridge_free(elements_);
  bridge_free(bytes_);
}

// ---- sizes for the length needs ---------------------------------------------------

namespace {
bool problem_of(jlong env, jlong lp, ZLVENV **e, ZLVLP **p) {
  *e = reinterpret_cast<ZLVENV *>(static_cast<intptr_t>(env));
  ZLVLP *h = reinterpret_cast<ZLVLP *>(static_cast<intptr_t>(lp));
  if (*e == nullptr || (*e)->magic != ZLVENV_MAGIC || !ouris_is_problem(h)) return false;
  *p = h;  // replaced by the fixed form where the problem has one
  return ouris_lp_of(h, p) != 0 && *p != nullptr;
}
}  // namespace

int64_t problem_cols(jlong env, jlong lp) {
  ZLVENV *e;
  ZLVLP *p;
  return problem_of(env, lp, &e, &p) ? query_numcols(e, p) : 0;
}

int64_t problem_rows(jlong env, jlong lp) {
  ZLVENV *e;
  ZLVLP *p;
  return problem_of(env, lp, &e, &p) ? query_numrows(e, p) : 0;
}

int64_t problem_pwls(jlong env, jlong lp) {
  ZLVENV *e;
  ZLVLP *p;
  return problem_of(env, lp, &e, &p) ? constraints_numpwl(e, p) : 0;
}

int64_t matrix_span(const JIntArray &beg, const JIntArray &cnt, int n) {
  if (beg.get() == nullptr || cnt.get() == nullptr) return 0;
  if (n > beg.length() || n > cnt.length()) return 0;
  int64_t span = 0;
  for (int j = 0; j < n; ++j) {
    int64_t end = int64_t(beg.get()[j]) + int64_t(cnt.get()[j]);
    if (end > span) span = end;
  }
  return span;
}

}  // namespace zjni

// ---- natives of their own shape --------------------------------------------------

using zjni::Frame;

namespace {

jlong as_long(const void *p) { return jlong(reinterpret_cast<intptr_t>(p)); }
ZLVENVptr as_env(jlong v) { return reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(v)); }
ZLVLPptr as_lp(jlong v) { return reinterpret_cast<ZLVLPptr>(static_cast<intptr_t>(v)); }

// The environment opened for Java reads and writes its texts as UTF-8, the
// encoding closest to the modified UTF-8 of Java strings.
jlong open_env(JNIEnv *je, jintArray status, ZLVENVptr (*open)(int *)) {
  Frame fr{je};
  ZLVENVptr env = nullptr;
  {
    zjni::StatusArray st(fr, status, 0);
    if (fr.ok()) {
      env = open(st.get());
      st.mark();
      if (env != nullptr) ZLVsetstrparam(env, ZLV_PARAM_APIENCODING, "UTF-8");
    }
  }
  if (!fr.ok()) {
    zjni::store_status(je, status, fr.err);
    return 0;
  }
  return as_long(env);
}

// Texts of codes: the export writes into a bridge buffer and at most the
// Java array's length is copied, ending with a 0 byte. The result tells
// only whether a text was found.
jlong code_text(JNIEnv *je, jlong env, jint code, jbyteArray buffer,
                char *(*text)(ZLVCENVptr, int, char *)) {
  char local[4096];
  local[0] = '\0';
  const char *found = text(as_env(env), code, local);
  if (found == nullptr) return 0;
  if (buffer != nullptr) {
    jsize len = je->GetArrayLength(buffer);
    if (len > 0) {
      size_t n = std::strlen(local) + 1;
      if (n > size_t(len)) n = size_t(len);
      local[n - 1] = '\0';
      je->SetByteArrayRegion(buffer, 0, jsize(n), reinterpret_cast<const jbyte *>(local));
    }
  }
  return 1;
}

// Column and row names: a sizing call, then the names into one buffer.
jobjectArray names_of(JNIEnv *je, jlong env, jlong lp, jint first, jint last, jintArray status,
                      int (*get)(ZLVCENVptr, ZLVCLPptr, char **, char *, ZLVSIZE, ZLVSIZE *, int, int)) {
  int err = 0;
  char **table = nullptr;
  char *store = nullptr;
  jobjectArray result = nullptr;
  const int64_t count = int64_t(last) - int64_t(first) + 1;
  do {
    if (count < 0) {
      err = zjni::kOutOfMemory;
      break;
    }
    table = static_cast<char **>(zjni::bridge_alloc(sizeof(char *) * size_t(count > 0 ? count : 1)));
    if (table == nullptr) {
      err = zjni::kOutOfMemory;
      break;
    }
    ZLVSIZE surplus = 0;
    int s = get(as_env(env), as_lp(lp), table, nullptr, 0, &surplus, first, last);
    if (surplus >= 0) {
      err = s;
      break;
    }
    const ZLVSIZE space = -surplus;
    store = static_cast<char *>(zjni::bridge_alloc(size_t(space)));
    if (store == nullptr) {
      err = zjni::kOutOfMemory;
      break;
    }
    s = get(as_env(env), as_lp(lp), table, store, space, &surplus, first, last);
    if (s != 0) {
      err = s;
      break;
    }
    jclass string_class = je->FindClass("java/lang/String");
    jstring empty = je->NewStringUTF("");
    if (string_class == nullptr || empty == nullptr) {
      je->ExceptionClear();
      err = zjni::kOutOfMemory;
      break;
    }
    result = je->NewObjectArray(jsize(count), string_class, empty);
    if (result == nullptr) {
      je->ExceptionClear();
      err = zjni::kOutOfMemory;
      break;
    }
    for (int64_t i = 0; i < count; ++i) {
      jstring name = je->NewStringUTF(table[i]);
      if (name == nullptr) {
        je->ExceptionClear();
        err = zjni::kOutOfMemory;
        break;
      }
      je->SetObjectArrayElement(result, jsize(i), name);
      je->DeleteLocalRef(name);
    }
  } while (false);
  zjni::bridge_free(table);
  zjni::bridge_free(store);
  zjni::store_status(je, status, err);
  return err == 0 ? result : nullptr;
}

// One name through a sizing call; the String or the code. (A template, not
// a std::function, so that nothing here can throw.)
template <class Get>
jstring one_name(JNIEnv *je, int *err, const Get &get) {
  ZLVSIZE surplus = 0;
  int s = get(nullptr, 0, &surplus);
  if (surplus >= 0) {
    *err = s;
    return nullptr;
  }
  const ZLVSIZE space = -surplus;
  char *store = static_cast<char *>(zjni::bridge_alloc(size_t(space)));
  if (store == nullptr) {
    *err = zjni::kOutOfMemory;
    return nullptr;
  }
  s = get(store, space, &surplus);
  jstring out = nullptr;
  if (s == 0) {
    out = je->NewStringUTF(store);
    if (out == nullptr) {
      je->ExceptionClear();
      s = zjni::kOutOfMemory;
    }
  }
  zjni::bridge_free(store);
  *err = s;
  return s == 0 ? out : nullptr;
}

jint name_into(JNIEnv *je, jlong env, jlong lp, jobjectArray out,
               int (*get)(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *)) {
  int err = 0;
  jstring name = one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    return get(as_env(env), as_lp(lp), buf, size, surplus);
  });
  if (out != nullptr && je->GetArrayLength(out) > 0) je->SetObjectArrayElement(out, 0, name);
  return err;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVopenZELVO(JNIEnv *je, jclass, jintArray status) {
  return open_env(je, status, ZLVopenZELVO);
}

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVSopenZELVO(JNIEnv *je, jclass, jintArray status) {
  return open_env(je, status, ZLVSopenZELVO);
}

// The environment is closed first and "CleanCallbacks" called afterwards
// with the saved address as a key: the Java side frees the records of
// callbacks and message destinations only once nothing can call them.
JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVcloseZELVO(JNIEnv *je, jclass cls, jlongArray envp) {
  if (envp == nullptr || je->GetArrayLength(envp) < 1) return 0;
  Frame fr{je};
  int status = 0;
  jlong saved = 0;
  {
    zjni::JLongArray h(fr, envp, 1);
    if (fr.ok()) {
      saved = h.get().p[0];
      status = ZLVcloseZELVO(h.get());
      h.mark();
    }
  }
  if (!fr.ok()) return fr.err;
  jmethodID clean = je->GetStaticMethodID(cls, "CleanCallbacks", "(J)V");
  if (clean == nullptr) {
    je->ExceptionClear();
  } else {
    je->CallStaticVoidMethod(cls, clean, saved);
  }
  return status;
}

JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_ZLVinitialize(JNIEnv *, jclass) { ZLVinitialize(); }
JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_ZLVSinitialize(JNIEnv *, jclass) { ZLVSinitialize(); }
JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_ZLVfinalize(JNIEnv *, jclass) { ZLVfinalize(); }
JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_ZLVSfinalize(JNIEnv *, jclass) { ZLVSfinalize(); }

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVgeterrorstring(JNIEnv *je, jclass, jlong env, jint code,
                                                               jbyteArray buffer) {
  return code_text(je, env, code, buffer, ZLVgeterrorstring);
}

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVgetstatstring(JNIEnv *je, jclass, jlong env, jint code,
                                                              jbyteArray buffer) {
  return code_text(je, env, code, buffer, ZLVgetstatstring);
}

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVSgetstatstring(JNIEnv *je, jclass, jlong env, jint code,
                                                               jbyteArray buffer) {
  return code_text(je, env, code, buffer, ZLVSgetstatstring);
}

// Without a valid environment there is no text: null, nothing thrown.
JNIEXPORT jbyteArray JNICALL Java_qelt_zelvo_Zelvo_ZLVversion(JNIEnv *je, jclass, jlong env) {
  const char *text = ZLVversion(as_env(env));
  if (text == nullptr) return nullptr;
  const jsize n = jsize(std::strlen(text));
  jbyteArray out = je->NewByteArray(n);
  if (out == nullptr) {
    je->ExceptionClear();
    zjni::javaThrow(je, zjni::kOutOfMemory);
    return nullptr;
  }
  je->SetByteArrayRegion(out, 0, n, reinterpret_cast<const jbyte *>(text));
  return out;
}

JNIEXPORT jobjectArray JNICALL Java_qelt_zelvo_Zelvo_ZLVgetcolname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                  jint first, jint last, jintArray status) {
  return names_of(je, env, lp, first, last, status, ZLVgetcolname);
}

JNIEXPORT jobjectArray JNICALL Java_qelt_zelvo_Zelvo_ZLVgetrowname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                  jint first, jint last, jintArray status) {
  return names_of(je, env, lp, first, last, status, ZLVgetrowname);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVgetobjname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                          jobjectArray out) {
  return name_into(je, env, lp, out, ZLVgetobjname);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVgetprobname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                           jobjectArray out) {
  return name_into(je, env, lp, out, ZLVgetprobname);
}

JNIEXPORT jstring JNICALL Java_qelt_zelvo_Zelvo_ZLVgetpwlname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                             jint index, jintArray status) {
  int err = 0;
  jstring name = one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    return ZLVgetpwlname(as_env(env), as_lp(lp), buf, size, surplus, index);
  });
  zjni::store_status(je, status, err);
  return name;
}

// Test hook: raises the code as the natives that throw do.
JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_testThrow(JNIEnv *je, jclass, jint code) { zjni::javaThrow(je, code); }

// Test hook: the countdown-th allocation of the bridge from now fails.
JNIEXPORT void JNICALL Java_qelt_zelvo_Zelvo_testAllocFailure(JNIEnv *, jclass, jint countdown) {
  zjni::set_alloc_failure(countdown);
}

}  // extern "C"
