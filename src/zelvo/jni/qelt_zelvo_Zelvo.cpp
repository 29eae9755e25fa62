// Java native bridge: holders, the exception routine, global references and
// the natives whose shape is not the table's (handles with a status array,
// the close, texts and the two-call name protocols).
#include "zelvo/jni/qelt_zelvo_Zelvo.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/analysis/explain.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preadv.h"

namespace zjni {

namespace {
// Number of bridge_alloc calls up to and including the one that is made to fail; 0 means that no
// failure is planned.
std::atomic<int> g_fail_countdown{0};
jclass g_qelexception = nullptr;  // global reference, set at the first throw
}  // namespace

// Allocates for the whole bridge and carries the planned failure. With the countdown at 3, two
// calls succeed and move it to 2 and 1, the third returns null and leaves it at 0, and later calls
// go straight to malloc.
void *bridge_alloc(size_t bytes) {
  int c = g_fail_countdown.load(std::memory_order_relaxed);
  if (c > 0) {
    g_fail_countdown.store(c - 1, std::memory_order_relaxed);
    if (c == 1) return nullptr;
  }
  // A request of 0 bytes takes 1, since malloc(0) may return null, and null has to mean failure to
  // the callers.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void bridge_free(void *p) { std::free(p); }

void set_alloc_failure(int countdown) {
  g_fail_countdown.store(countdown < 0 ? 0 : countdown, std::memory_order_relaxed);
}

// Throws the Java exception and hands the code back, so that a native can throw and return in one
// expression. The exception only becomes pending: the C++ code goes on running, and the caller
// must return soon without further ordinary JNI calls.
int javaThrow(JNIEnv *je, int code) {
  if (g_qelexception == nullptr) {
    jclass c = je->FindClass("qelt/vorlan/QelException");
    if (c == nullptr) return code;  // NoClassDefFoundError stays pending
    // The local reference from FindClass ends with the current native call, so the class is kept
    // through a global one; later throws reuse it without another lookup.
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
  // IsSameObject against null also recognises a weak reference whose object has been collected,
  // which a plain pointer comparison would miss.
  if (je->IsSameObject(obj, nullptr)) return nullptr;
  return je->NewGlobalRef(obj);
}

void DeleteGlobalRef(JNIEnv *je, jobject ref) {
  if (ref != nullptr) je->DeleteGlobalRef(ref);
}

// Records the first refusal of a call and ignores later ones, so the code, the argument number and
// the reason describe the same argument. The reason is copied and cut to the size of why, which
// lets callers pass a local buffer, as length_ok does.
void Frame::refuse(int code, const char *reason) {
  if (err != 0) return;
  err = code;
  refused_at = at;
  std::snprintf(why, sizeof why, "%s", reason);
}

void report_refusal(const Frame &fr, const char *name) {
  // A failure without a reason text is not reported here. The environment is tested as a number
  // before it is cast and used, because the handle comes from Java and may be one that is no
  // longer live.
  if (fr.err == 0 || fr.why[0] == '\0' || !is_live_env(fr.env)) return;
  // Through the library's own entries, not the exports: a session recording
  // the caller's calls does not record the bridge's report as calls.
  ZLVENVptr env = reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(fr.env));
  ZLVCHANNELptr error = nullptr;
  if (api_getchannels(env, nullptr, nullptr, &error, nullptr) != 0 || error == nullptr) return;
  char line[1024];
  // Writes two messages to the error channel: the library's text for the code if there is one,
  // then a line naming the native, such as "name: argument 3: array of length 2, the call needs
  // 5." The argument part is left out when refused_at is not positive.
  if (api_geterrorstring(env, fr.err, line) != nullptr) api_msgstr(env, error, line);
  if (fr.refused_at > 0)
    std::snprintf(line, sizeof line, "%s: argument %d: %s.\n", name, fr.refused_at, fr.why);
  else
    std::snprintf(line, sizeof line, "%s: %s.\n", name, fr.why);
  api_msgstr(env, error, line);
}

// Stores the length in every case and refuses an array shorter than need. A need of 0 or less asks
// for nothing, which is how the size helpers below answer when they cannot tell a size. The array
// must not be null; the constructors test that before calling.
bool length_ok(Frame &fr, jarray a, int64_t need, jsize *len) {
  *len = fr.je->GetArrayLength(a);
  // The comparison is made in 64 bits because a need may exceed the range of jsize.
  if (need > 0 && int64_t(*len) < need) {
    char reason[128];
    std::snprintf(reason, sizeof reason, "array of length %d, the call needs %lld", int(*len),
                  static_cast<long long>(need));
    fr.refuse(kShortArray, reason);
    return false;
  }
  return true;
}

// Puts a status into element 0 of the caller's int[]. A null or empty array is passed over
// silently, since an absent status array is no reason to fail the call.
void store_status(JNIEnv *je, jintArray a, int code) {
  if (a == nullptr || je->GetArrayLength(a) < 1) return;
  jint v = code;
  je->SetIntArrayRegion(a, 0, 1, &v);
}

// ---- JIntArray ----------------------------------------------------------------
// The private copy is filled and written back with the region calls: one
// copy each way, where taking the VM's elements first would add a second.

JIntArray::JIntArray(Frame &fr, jintArray a, int64_t need) : env_(fr.je), array_(a) {
  // After an earlier refusal in the same frame the remaining wrappers do nothing, so a failed call
  // touches no further arrays. copy_ then stays null and the destructor has nothing to undo; the
  // same test opens each wrapper below.
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  // An empty Java array still gets one cell, so that copy_ is null only for an absent array or a
  // failure. n_ stays 0 in that case, and no element is read or written back.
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
  // The copy goes back to Java only when the call was marked as having written it. An input array,
  // or one whose call never ran, keeps its Java contents.
  if (written && n_ > 0) env_->SetIntArrayRegion(array_, 0, n_, reinterpret_cast<const jint *>(copy_));
  bridge_free(copy_);
}

// ---- JLongLongArray / JLongArray ----------------------------------------------

JLongLongArray::JLongLongArray(Frame &fr, jlongArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  // Works as in JIntArray, with 64-bit elements: one spare cell for an empty array, and n_ set
  // only after the allocation has succeeded.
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
  // As for int[], unmarked data is dropped and the Java array is left as it was.
  if (written && n_ > 0) env_->SetLongArrayRegion(array_, 0, n_, reinterpret_cast<const jlong *>(copy_));
  bridge_free(copy_);
}

// ---- double[] and byte[] --------------------------------------------------------
// Elements the VM cannot give raise 1001 instead of passing a null pointer:
// many exports read a null array as "absent" (no ranges, no bounds), and
// would change the problem without the caller's data.

DoubleElems::DoubleElems(Frame &fr, jdoubleArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  // The VM decides whether this is a pin or a copy, so the pointer must go back through the
  // matching release call and never through bridge_free.
  elements_ = env_->GetDoubleArrayElements(a, nullptr);
  // A refused pin answers 1001 without calling the export: as a null
  // pointer an optional array would be dropped under a status of success,
  // and the VM's pending exception would ride under the later JNI calls.
  if (elements_ == nullptr) {
    env_->ExceptionClear();
    fr.raise(kOutOfMemory);
  }
}

DoubleElems::~DoubleElems() {
  // Mode 0 copies the elements back, if the VM made a copy, and frees them. There is no written
  // flag here, so the Java array receives the buffer's contents after each call that obtained
  // elements.
  if (elements_ != nullptr) env_->ReleaseDoubleArrayElements(array_, elements_, 0);
}

ByteElems::ByteElems(Frame &fr, jbyteArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  elements_ = env_->GetByteArrayElements(a, nullptr);
  // A refused pin answers 1001, as for a double[].
  if (elements_ == nullptr) {
    env_->ExceptionClear();
    fr.raise(kOutOfMemory);
    return;
  }
  // With kTextNeed the array is read as a C string, so a 0 byte must lie within its length. The
  // bytes 'a', 'b' in an array of length 2 are refused, while 'a', 'b', 0 pass; an empty array is
  // refused too. Without this test a string function would run past the end.
  if (need == kTextNeed && std::memchr(elements_, 0, size_t(n)) == nullptr) {
    env_->ReleaseByteArrayElements(a, elements_, JNI_ABORT);
    // The elements have just been released, with JNI_ABORT since nothing changed; clearing the
    // pointer keeps the destructor from releasing them a second time.
    elements_ = nullptr;
    fr.refuse(kShortArray, "text without its terminating 0 byte in the byte[]");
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
  // The characters are the VM's, in modified UTF-8 and ending with a 0 byte. They must stay
  // unchanged and are valid until the destructor releases them, so nothing may keep the pointer
  // beyond the life of this object.
  chars_ = env_->GetStringUTFChars(s, nullptr);
  if (chars_ == nullptr) {
    env_->ExceptionClear();
    fr.raise(kOutOfMemory);
  }
}

CharString::~CharString() {
  if (string_ != nullptr && chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
}

// Builds a table of private C strings from a String[]. Null elements stay null in the table, so
// the positions match the Java array. The members are set only after the whole table is filled,
// which leaves the destructor nothing to free after a failure.
CharStringArray::CharStringArray(Frame &fr, jobjectArray a, int64_t need) : env_(fr.je), array_(a) {
  if (!fr.ok() || a == nullptr) return;
  jsize n = 0;
  if (!length_ok(fr, a, need, &n)) return;
  char **table = static_cast<char **>(bridge_alloc(sizeof(char *) * size_t(n > 0 ? n : 1)));
  if (table == nullptr) {
    fr.raise(kOutOfMemory);
    return;
  }
  // The table comes from malloc with undefined contents, and the loop below skips null strings.
  // Without this pass their entries would be garbage to the reader and to the frees.
  for (jsize i = 0; i < n; ++i) table[i] = nullptr;
  for (jsize i = 0; i < n; ++i) {
    jstring s = static_cast<jstring>(env_->GetObjectArrayElement(a, i));
    if (s == nullptr) continue;
    const char *c = env_->GetStringUTFChars(s, nullptr);
    char *copy = nullptr;
    if (c != nullptr) {
      size_t len = std::strlen(c);
      // Each string is copied so that its VM characters and its local reference can be released
      // within the same pass; a long array would otherwise use up the VM's local references. The
      // extra byte holds the terminating 0, so "abc" takes 4 bytes.
      copy = static_cast<char *>(bridge_alloc(len + 1));
      if (copy != nullptr) std::memcpy(copy, c, len + 1);
      env_->ReleaseStringUTFChars(s, c);
    } else {
      env_->ExceptionClear();
    }
    env_->DeleteLocalRef(s);
    if (copy == nullptr) {
      // Entries before i are owned copies or null, and entry i itself was never stored, so freeing
      // 0 to i - 1 and then the table returns everything.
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
  // Null entries need no test, because free accepts a null pointer. The strings are input only and
  // nothing goes back to Java.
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
  // Gives the single cell of an empty array a defined value; for a longer array the loop
  // overwrites it at once.
  values_[0] = nullptr;
  // These are local references, valid only in this thread and until the native returns. Code that
  // wants to keep an object longer needs NewGlobalRef.
  for (jsize i = 0; i < n; ++i) values_[i] = env_->GetObjectArrayElement(a, i);
  n_ = n;
}

JObjectArray::~JObjectArray() {
  if (values_ == nullptr) return;
  if (written) {
    // Every slot is stored again, including those that the call left alone, so values_ must hold a
    // valid reference or null in each position when written is set.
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
    // The tables are not filled yet, so the count is 0: no entry is looked at, and only the tables
    // that were obtained are freed.
    give_back(0);
    fr.raise(kOutOfMemory);
    return;
  }
  // give_back and the destructor tell by null what an entry holds, so all entries are cleared
  // before the first one is filled.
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
      // Element i has no VM elements to release, so only those before it are given back.
      give_back(i);
      fr.raise(kOutOfMemory);
      return;
    }
    bytes_[i] = b;
    // An inner array of length 0 has VM elements but no copy. It passes each_text_ends, and the
    // destructor still releases its elements.
    if (len < 1) continue;
    char *c = static_cast<char *>(bridge_alloc(size_t(len)));
    if (c == nullptr) {
      // Here element i already holds VM elements, so the count includes it: a failure at i = 2
      // gives back elements 0, 1 and 2.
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
    // JNI_ABORT drops the elements without copying them back, as the call never ran. The release
    // needs the reference, so it has to come before DeleteLocalRef.
    if (bytes_[i] != nullptr) env_->ReleaseByteArrayElements(elements_[i], bytes_[i], JNI_ABORT);
    if (copies_ != nullptr) bridge_free(copies_[i]);
    if (elements_[i] != nullptr) env_->DeleteLocalRef(elements_[i]);
  }
  bridge_free(copies_);
  bridge_free(elements_);
  bridge_free(bytes_);
  // The cleared pointers make the destructor return at once and each_text_ends skip every entry,
  // although n_ may already be set.
  copies_ = nullptr;
  elements_ = nullptr;
  bytes_ = nullptr;
}

// Tells whether each copied byte[] has a 0 byte within its own length. Absent and empty inner
// arrays have no copy and are passed over, so they count as ending properly.
bool JByteArrayArray::each_text_ends() const {
  for (int i = 0; i < n_; ++i) {
    if (copies_ == nullptr || copies_[i] == nullptr) continue;
    const jsize len = env_->GetArrayLength(elements_[i]);
    if (std::memchr(copies_[i], 0, size_t(len)) == nullptr) return false;
  }
  return true;
}

JByteArrayArray::~JByteArrayArray() {
  if (copies_ == nullptr) return;
  for (int i = 0; i < n_; ++i) {
    if (elements_[i] == nullptr) continue;
    jsize len = env_->GetArrayLength(elements_[i]);
    // The way back has two steps: the private copy is moved into the VM's elements here, and the
    // release with mode 0 below carries them into the Java array. An unmarked call skips the first
    // step, so the bytes go back as they came.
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
// Turns two Java handles into an environment and a problem that the size helpers can use. The
// environment's magic number and the problem test come before anything else is done with the
// handles. On false, p may not be set, so callers must not read it.
bool problem_of(jlong env, jlong lp, ZLVENV **e, ZLVLP **p) {
  *e = reinterpret_cast<ZLVENV *>(static_cast<intptr_t>(env));
  ZLVLP *h = reinterpret_cast<ZLVLP *>(static_cast<intptr_t>(lp));
  if (*e == nullptr || (*e)->magic != ZLVENV_MAGIC || !ouris_is_problem(h)) return false;
  *p = h;  // replaced by the fixed form where the problem has one
  return ouris_lp_of(h, p) != 0 && *p != nullptr;
}
}  // namespace

// Number of columns, or 0 when the handles do not pass problem_of. In length_ok a 0 asks for no
// length, so a bad handle produces no misleading message about a short array.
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

namespace {
// Counts of the conflict lists through the lists core, which counts only
// when its arrays are null and prints nothing.
void conflict_counts(jlong env, jlong lp, int32_t *nr, int32_t *nc) {
  ZLVENV *e;
  ZLVLP *p;
  *nr = 0;
  *nc = 0;
  if (!problem_of(env, lp, &e, &p)) return;
  // A failed count may leave partial values, so both counts return to 0, which asks for no length.
  if (explain_getconflict_lists(e, p, nullptr, nullptr, nullptr, nr, nullptr, nullptr, nc) != 0) {
    *nr = 0;
    *nc = 0;
  }
}
}  // namespace

int64_t conflict_rows(jlong env, jlong lp) {
  int32_t nr, nc;
  conflict_counts(env, lp, &nr, &nc);
  return nr;
}

int64_t conflict_cols(jlong env, jlong lp) {
  int32_t nr, nc;
  conflict_counts(env, lp, &nr, &nc);
  return nc;
}

// Number of constraints of one branching child, as the size its arrays need. A bad environment, a
// missing callback pointer, an error status or a negative count gives 0.
int64_t branch_rows(jlong env, jlong cbdata, jint wherefrom, jint child) {
  ZLVENV *e = reinterpret_cast<ZLVENV *>(static_cast<intptr_t>(env));
  if (e == nullptr || e->magic != ZLVENV_MAGIC || cbdata == 0) return 0;
  int s = 0;
  const int64_t n =
      mipuctrl_branchconscount(e, reinterpret_cast<void *>(static_cast<intptr_t>(cbdata)), wherefrom, child, &s);
  return s == 0 && n > 0 ? n : 0;
}

namespace {
// Returns the presolved problem, or null when there is none. The lookup is made with the caller's
// own handle, not with the form problem_of puts in p. Its status is not used: red starts as null
// and the problem test on it decides.
ZLVLP *presolved_of(jlong env, jlong lp, ZLVENV **e) {
  ZLVLP *p;
  if (!problem_of(env, lp, e, &p)) return nullptr;
  ZLVLP *red = nullptr;
  preadv_getredlp(*e, reinterpret_cast<ZLVLP *>(static_cast<intptr_t>(lp)), &red);
  return ouris_is_problem(red) ? red : nullptr;
}
}  // namespace

int64_t reduced_cols(jlong env, jlong lp) {
  ZLVENV *e;
  ZLVLP *red = presolved_of(env, lp, &e);
  return red != nullptr ? query_numcols(e, red) : 0;
}

int64_t reduced_rows(jlong env, jlong lp) {
  ZLVENV *e;
  ZLVLP *red = presolved_of(env, lp, &e);
  return red != nullptr ? query_numrows(e, red) : 0;
}

// Applies one of the library's counting functions to a problem. problem_of serves only as a check
// here; the function receives the caller's own handle, because it is written for the handles that
// users hold.
int64_t problem_count(jlong env, jlong lp, int (*count)(ZLVCENVptr, ZLVCLPptr)) {
  ZLVENV *e;
  ZLVLP *p;
  if (!problem_of(env, lp, &e, &p)) return 0;
  return count(e, reinterpret_cast<ZLVLP *>(static_cast<intptr_t>(lp)));
}

// The network handle is tested only for 0, while the environment is tested by its magic number. A
// count of 0 or less becomes 0.
int64_t network_count(jlong env, jlong net, int (*count)(ZLVCENVptr, ZLVCNETptr)) {
  ZLVENV *e = reinterpret_cast<ZLVENV *>(static_cast<intptr_t>(env));
  if (e == nullptr || e->magic != ZLVENV_MAGIC || net == 0) return 0;
  const int n = count(e, reinterpret_cast<ZLVNET *>(static_cast<intptr_t>(net)));
  return n > 0 ? n : 0;
}

// Length of a histogram array, one more than the highest index. For 3 rows and 5 columns, key 'c'
// needs 4 cells (0 to 3) and key 'r' needs 6 (0 to 5); another key asks for no length.
int64_t hist_need(jlong env, jlong lp, jint key) {
  if (key == 'c') return problem_rows(env, lp) + 1;
  if (key == 'r') return problem_cols(env, lp) + 1;
  return 0;
}

// Length that the index and value arrays need for n vectors given by begin and count. Begins 0, 2,
// 5 with counts 2, 3, 1 end at 2, 5 and 6, so the span is 6. The largest end is taken, as vectors
// need not be stored in order.
int64_t matrix_span(const JIntArray &beg, const JIntArray &cnt, int n) {
  if (beg.get() == nullptr || cnt.get() == nullptr) return 0;
  // With fewer than n entries the loop would read past the copies, so no span is worked out.
  if (n > beg.length() || n > cnt.length()) return 0;
  int64_t span = 0;
  for (int j = 0; j < n; ++j) {
    // Both terms are widened before the addition, so a large begin plus a large count cannot
    // overflow 32 bits.
    int64_t end = int64_t(beg.get()[j]) + int64_t(cnt.get()[j]);
    if (end > span) span = end;
  }
  return span;
}

// The form without counts: n vectors have n + 1 begins, the last being the end of the data. Begins
// 0, 3, 7 with n = 2 give 7. The array must therefore have more than n entries, or the answer is
// 0.
int64_t begin_span(const JIntArray &beg, int n) {
  if (beg.get() == nullptr || n < 0 || n >= beg.length()) return 0;
  int64_t span = 0;
  for (int i = 0; i <= n; ++i)
    if (beg.get()[i] > span) span = beg.get()[i];
  return span;
}

}  // namespace zjni

// ---- natives of their own shape --------------------------------------------------

using zjni::Frame;

namespace {

// Handles travel to Java as a jlong through intptr_t, and as_env and as_lp take the same way back,
// so a pointer survives the round trip on 32-bit and 64-bit platforms alike.
jlong as_long(const void *p) { return jlong(reinterpret_cast<intptr_t>(p)); }
ZLVENVptr as_env(jlong v) { return reinterpret_cast<ZLVENVptr>(static_cast<intptr_t>(v)); }
ZLVLPptr as_lp(jlong v) { return reinterpret_cast<ZLVLPptr>(static_cast<intptr_t>(v)); }

// The environment opened for Java reads and writes its texts as UTF-8, the
// encoding closest to the modified UTF-8 of Java strings.
jlong open_env(JNIEnv *je, jintArray status, ZLVENVptr (*open)(int *)) {
  Frame fr{je};
  ZLVENVptr env = nullptr;
  {
    // The block ends the life of st before the failure branch runs, so its destructor cannot touch
    // the status array after store_status has written the refusal there.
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
  zjni::note_live(as_long(env), 0);
  return as_long(env);
}

// The parameters back at their defaults, but for the API encoding, which
// stays UTF-8: the names the bridge hands to Java are read as modified
// UTF-8, and the Java layer writes its names in UTF-8; the default
// ISO-8859-1 would give Java bytes it cannot read and store Java's names
// garbled.
jint set_defaults(JNIEnv *je, jlong env, int (*reset)(ZLVENVptr)) {
  // The test comes before any use of the handle as a pointer; a freed environment is answered with
  // a code and not passed to the library.
  if (zjni::is_freed(env)) return zjni::kNoEnvironment;
  const int st = reset(as_env(env));
  if (st == 0) ZLVsetstrparam(as_env(env), ZLV_PARAM_APIENCODING, "UTF-8");
  zjni::throw_deferred(je, env);
  return st;
}

// Texts of codes: the export writes into a bridge buffer and at most the
// Java array's length is copied, ending with a 0 byte. The result tells
// only whether a text was found. A freed environment is passed as none, so
// the export answers as it does without one (error texts need none).
jlong code_text(JNIEnv *je, jlong env, jint code, jbyteArray buffer,
                char *(*text)(ZLVCENVptr, int, char *)) {
  char local[4096];
  local[0] = '\0';
  const char *found = text(zjni::is_freed(env) ? nullptr : as_env(env), code, local);
  if (found == nullptr) return 0;
  if (buffer != nullptr) {
    jsize len = je->GetArrayLength(buffer);
    if (len > 0) {
      size_t n = std::strlen(local) + 1;
      // Cuts the text to the array and puts the 0 byte on the last copied position. "abc" with its
      // 0 needs 4 bytes; in an array of 3 it becomes "ab" and a 0. The result is still 1, since a
      // text was found.
      if (n > size_t(len)) n = size_t(len);
      local[n - 1] = '\0';
      je->SetByteArrayRegion(buffer, 0, jsize(n), reinterpret_cast<const jbyte *>(local));
    }
  }
  return 1;
}

// Names of items first..last of a problem or a network: a sizing call, then
// the names into one buffer. The count is last - first + 1 in 32-bit
// arithmetic (wrapping); a negative count is refused with 1001, and a range
// whose count wraps to a small one is the export's to refuse.
template <class Handle>
jobjectArray names_of(JNIEnv *je, jlong env, jlong lp, jint first, jint last, jintArray status,
                      int (*get)(ZLVCENVptr, Handle, char **, char *, ZLVSIZE, ZLVSIZE *, int, int)) {
  int err = 0;
  char **table = nullptr;
  char *store = nullptr;
  jobjectArray result = nullptr;
  // Unsigned arithmetic wraps where signed overflow would be undefined. Items 2 to 4 give 3, items
  // 0 to -1 give 0, and 0 to 2147483647 gives a negative number, which is refused below.
  const int32_t count = int32_t(uint32_t(last) - uint32_t(first) + 1u);
  do {
    if ((err = zjni::stale_code(env, lp)) != 0) break;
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
    const Handle h = reinterpret_cast<Handle>(static_cast<intptr_t>(lp));
    // The sizing call passes no storage, and a negative surplus then states the bytes missing: -6
    // leads to a buffer of 6 bytes.
    int s = get(as_env(env), h, table, nullptr, 0, &surplus, first, last);
    // Nothing is missing, so there are no names to fetch or the call failed. The status of the
    // call becomes the result, and the returned array is null even when that status is 0.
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
    // On success the pointers in table lead into store, so both must live until the last name has
    // become a Java string.
    s = get(as_env(env), h, table, store, space, &surplus, first, last);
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
        // Leaves only the inner loop. The partly filled array is not returned, because err is no
        // longer 0.
        break;
      }
      je->SetObjectArrayElement(result, jsize(i), name);
      // Without this each name would hold a local reference until the native returns, and a wide
      // range could exhaust them.
      je->DeleteLocalRef(name);
    }
  } while (false);
  // Every path of the block arrives here, whatever it had allocated; the pointers start as null,
  // which the free accepts.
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
  int err = zjni::stale_code(env, lp);
  jstring name = err != 0 ? nullptr : one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    return get(as_env(env), as_lp(lp), buf, size, surplus);
  });
  // Element 0 is set on every path, to null when there is no name, so a string left from an
  // earlier call cannot be taken for the answer.
  if (out != nullptr && je->GetArrayLength(out) > 0) je->SetObjectArrayElement(out, 0, name);
  return err;
}

}  // namespace

extern "C" {

// The VM finds this function by its name, which is built from the package, class and method, and
// extern "C" keeps it unmangled. Renaming either side alone breaks the link at the first call. The
// jclass parameter shows a static Java method.
JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVopenZELVO(JNIEnv *je, jclass, jintArray status) {
  return open_env(je, status, ZLVopenZELVO);
}

JNIEXPORT jlong JNICALL Java_qelt_zelvo_Zelvo_ZLVSopenZELVO(JNIEnv *je, jclass, jintArray status) {
  return open_env(je, status, ZLVSopenZELVO);
}

// The environment is closed first and "CleanCallbacks" called afterwards
// with the saved address as a key: the Java side frees the records of
// callbacks and message destinations only once nothing can call them. A
// refused close (from inside a callback of a running optimisation) leaves
// the environment and its callbacks working, so their records are kept.
JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVcloseZELVO(JNIEnv *je, jclass cls, jlongArray envp) {
  if (envp == nullptr || je->GetArrayLength(envp) < 1) return 0;
  Frame fr{je};
  int status = 0;
  jlong saved = 0;
  {
    zjni::JLongArray h(fr, envp, 1);
    if (fr.ok()) {
      // The address is read before the close, which receives the handle by pointer and may change
      // it; the steps after the close need the old value as a key.
      saved = h.get().p[0];
      if (zjni::is_freed(saved)) return zjni::kNoEnvironment;
      status = ZLVcloseZELVO(h.get());
      h.mark();
    }
  }
  // The block above has ended, so the wrapper's destructor has run before any of the paths below,
  // including the call into Java.
  if (!fr.ok()) return fr.err;
  if (status != 0) return status;
  zjni::note_env_closed(saved);
  zjni::drop_deferred(je, saved);
  jmethodID clean = je->GetStaticMethodID(cls, "CleanCallbacks", "(J)V");
  if (clean == nullptr) {
    // A class without this method raises NoSuchMethodError in the VM. It is cleared, as the
    // environment is already closed and the caller should get the status of the close.
    je->ExceptionClear();
  } else {
    je->CallStaticVoidMethod(cls, clean, saved);
  }
  return status;
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVsetdefaults(JNIEnv *je, jclass, jlong env) {
  return set_defaults(je, env, ZLVsetdefaults);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVSsetdefaults(JNIEnv *je, jclass, jlong env) {
  return set_defaults(je, env, ZLVSsetdefaults);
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
  if (zjni::is_freed(env)) return nullptr;
  const char *text = ZLVversion(as_env(env));
  if (text == nullptr) return nullptr;
  const jsize n = jsize(std::strlen(text));
  // The array has exactly the length of the text and no terminating 0, as a Java array knows its
  // own length.
  jbyteArray out = je->NewByteArray(n);
  if (out == nullptr) {
    // The VM's own OutOfMemoryError is replaced by the library's exception with code 1001; it must
    // be cleared first, because a class lookup is not allowed while an exception is pending.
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
  int err = zjni::stale_code(env, lp);
  jstring name = err != 0 ? nullptr : one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    // The lambda adapts the export to one_name: the handles and the index stay fixed over both
    // calls, and only the buffer and its size change.
    return ZLVgetpwlname(as_env(env), as_lp(lp), buf, size, surplus, index);
  });
  zjni::store_status(je, status, err);
  return name;
}

// ---- names of the MIP, pool, network, quadratic and annotation items ----

namespace {

// One indexed name as a String, its status in element 0 of the int[].
jstring indexed_name(JNIEnv *je, jlong env, jlong lp, jint index, jintArray status,
                     int (*get)(ZLVCENVptr, ZLVCLPptr, char *, ZLVSIZE, ZLVSIZE *, int)) {
  int err = zjni::stale_code(env, lp);
  jstring name = err != 0 ? nullptr : one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    return get(as_env(env), as_lp(lp), buf, size, surplus, index);
  });
  zjni::store_status(je, status, err);
  return name;
}

// One indexed name into element 0 of a String[] (the name or null on every
// path); the status is the result. With only_sizing_errors, a first-call
// status of 1207 with nothing to fetch counts as success.
jint indexed_name_into(JNIEnv *je, jlong env, jlong lp, jint index, jobjectArray out,
                       int (*get)(ZLVCENVptr, ZLVCLPptr, int, char *, ZLVSIZE, ZLVSIZE *),
                       bool only_sizing_errors) {
  int err = zjni::stale_code(env, lp);
  jstring name = err != 0 ? nullptr : one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    int s = get(as_env(env), as_lp(lp), index, buf, size, surplus);
    // one_name passes a null buffer only in its first call, so this test singles out the sizing
    // call.
    if (only_sizing_errors && buf == nullptr) {
      // Only a sizing answer goes on to the second call; any other status
      // of the first call ends the native with it.
      if (s != 0 && s != 1207) *surplus = 0;
      // A surplus of 0 makes one_name stop and return the status it was given. So 1207 with
      // surplus -6 goes on to fetch 6 bytes, 1207 with surplus 0 ends as status 0 and a null name,
      // and another error ends with its own code.
      if (s == 1207 && *surplus >= 0) s = 0;
    }
    return s;
  });
  if (out != nullptr && je->GetArrayLength(out) > 0) je->SetObjectArrayElement(out, 0, name);
  return err;
}

}  // namespace

JNIEXPORT jstring JNICALL Java_qelt_zelvo_Zelvo_ZLVgetindconstrname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                   jint index, jintArray status) {
  return indexed_name(je, env, lp, index, status, ZLVgetindconstrname);
}

JNIEXPORT jstring JNICALL Java_qelt_zelvo_Zelvo_ZLVgetsolnpoolfiltername(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                        jint index, jintArray status) {
  return indexed_name(je, env, lp, index, status, ZLVgetsolnpoolfiltername);
}

JNIEXPORT jstring JNICALL Java_qelt_zelvo_Zelvo_ZLVgetsolnpoolsolnname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                      jint index, jintArray status) {
  return indexed_name(je, env, lp, index, status, ZLVgetsolnpoolsolnname);
}

JNIEXPORT jstring JNICALL Java_qelt_zelvo_Zelvo_ZLVgetqconstrname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                 jint index, jintArray status) {
  return indexed_name(je, env, lp, index, status, ZLVgetqconstrname);
}

JNIEXPORT jobjectArray JNICALL Java_qelt_zelvo_Zelvo_ZLVgetmipstartname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                       jint first, jint last, jintArray status) {
  return names_of(je, env, lp, first, last, status, ZLVgetmipstartname);
}

JNIEXPORT jobjectArray JNICALL Java_qelt_zelvo_Zelvo_ZLVgetsosname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                  jint first, jint last, jintArray status) {
  return names_of(je, env, lp, first, last, status, ZLVgetsosname);
}

JNIEXPORT jobjectArray JNICALL Java_qelt_zelvo_Zelvo_ZLVNETgetarcname(JNIEnv *je, jclass, jlong env, jlong net,
                                                                     jint first, jint last, jintArray status) {
  // The handle type of names_of is deduced from the export's signature, so the same template casts
  // the jlong to a network pointer here and to a problem pointer for columns and rows.
  return names_of(je, env, net, first, last, status, ZLVNETgetarcname);
}

JNIEXPORT jobjectArray JNICALL Java_qelt_zelvo_Zelvo_ZLVNETgetnodename(JNIEnv *je, jclass, jlong env, jlong net,
                                                                      jint first, jint last, jintArray status) {
  return names_of(je, env, net, first, last, status, ZLVNETgetnodename);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVNETgetprobname(JNIEnv *je, jclass, jlong env, jlong net,
                                                              jobjectArray out) {
  int err = zjni::stale_code(env, net);
  jstring name = err != 0 ? nullptr : one_name(je, &err, [&](char *buf, ZLVSIZE size, ZLVSIZE *surplus) {
    return ZLVNETgetprobname(as_env(env), reinterpret_cast<ZLVCNETptr>(static_cast<intptr_t>(net)), buf, size,
                             surplus);
  });
  if (out != nullptr && je->GetArrayLength(out) > 0) je->SetObjectArrayElement(out, 0, name);
  return err;
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVgetdblannotationname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                    jint index, jobjectArray out) {
  return indexed_name_into(je, env, lp, index, out, ZLVgetdblannotationname, false);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVgetlongannotationname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                                     jint index, jobjectArray out) {
  return indexed_name_into(je, env, lp, index, out, ZLVgetlongannotationname, false);
}

JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVmultiobjgetname(JNIEnv *je, jclass, jlong env, jlong lp,
                                                               jint index, jobjectArray out) {
  return indexed_name_into(je, env, lp, index, out, ZLVmultiobjgetname, true);
}

// ---- extension natives of their own shape ----

// The large number of the library; the environment is not needed.
JNIEXPORT jdouble JNICALL Java_qelt_zelvo_Zelvo_ZLVEgetbigreal(JNIEnv *, jclass, jlong) { return ZLVEgetbigreal(); }

// The objective at a point: the export finds the environment through the
// problem and reads one value per column, so the array must cover them.
JNIEXPORT jdouble JNICALL Java_qelt_zelvo_Zelvo_ZLVEobjfromx(JNIEnv *je, jclass, jlong lp, jdoubleArray x) {
  ZLVLP *p = reinterpret_cast<ZLVLP *>(static_cast<intptr_t>(lp));
  // The order matters: a freed handle has to be caught before ouris_is_problem receives the
  // pointer. Each refusal in this native answers 0.0 and throws nothing.
  if (p == nullptr || zjni::is_freed(lp) || !ouris_is_problem(p) || x == nullptr) return 0.0;
  ZLVLP *fixed = p;
  if (ouris_lp_of(p, &fixed) == 0 || fixed == nullptr) return 0.0;
  if (int64_t(je->GetArrayLength(x)) < int64_t(query_numcols(nullptr, fixed))) return 0.0;
  double *elems = je->GetDoubleArrayElements(x, nullptr);
  if (elems == nullptr) {
    je->ExceptionClear();
    return 0.0;
  }
  // The export receives the caller's handle; the fixed form served only to find the number of
  // columns.
  const double v = ZLVEobjfromx(p, elems);
  je->ReleaseDoubleArrayElements(x, elems, 0);
  return v;
}

// Statistics of a problem: 34 ints, 30 doubles, 21 ints, one per array.
// The export writes every cell without testing it, so it writes into the
// bridge's own cells, and each Java array must have an element.
JNIEXPORT jint JNICALL Java_qelt_zelvo_Zelvo_ZLVEgetprobstats(JNIEnv *je, jclass, jlong env, jlong lp,
    jintArray s0, jintArray s1, jintArray s2, jintArray s3,
    jintArray s4, jintArray s5, jintArray s6, jintArray s7,
    jintArray s8, jintArray s9, jintArray s10, jintArray s11,
    jintArray s12, jintArray s13, jintArray s14, jintArray s15,
    jintArray s16, jintArray s17, jintArray s18, jintArray s19,
    jintArray s20, jintArray s21, jintArray s22, jintArray s23,
    jintArray s24, jintArray s25, jintArray s26, jintArray s27,
    jintArray s28, jintArray s29, jintArray s30, jintArray s31,
    jintArray s32, jintArray s33, jdoubleArray s34, jdoubleArray s35,
    jdoubleArray s36, jdoubleArray s37, jdoubleArray s38, jdoubleArray s39,
    jdoubleArray s40, jdoubleArray s41, jdoubleArray s42, jdoubleArray s43,
    jdoubleArray s44, jdoubleArray s45, jdoubleArray s46, jdoubleArray s47,
    jdoubleArray s48, jdoubleArray s49, jdoubleArray s50, jdoubleArray s51,
    jdoubleArray s52, jdoubleArray s53, jdoubleArray s54, jdoubleArray s55,
    jdoubleArray s56, jdoubleArray s57, jdoubleArray s58, jdoubleArray s59,
    jdoubleArray s60, jdoubleArray s61, jdoubleArray s62, jdoubleArray s63,
    jintArray s64, jintArray s65, jintArray s66, jintArray s67,
    jintArray s68, jintArray s69, jintArray s70, jintArray s71,
    jintArray s72, jintArray s73, jintArray s74, jintArray s75,
    jintArray s76, jintArray s77, jintArray s78, jintArray s79,
    jintArray s80, jintArray s81, jintArray s82, jintArray s83,
    jintArray s84) {
  jarray arrays[85] = {
      s0, s1, s2, s3, s4, s5, s6, s7, s8, s9,
      s10, s11, s12, s13, s14, s15, s16, s17, s18, s19,
      s20, s21, s22, s23, s24, s25, s26, s27, s28, s29,
      s30, s31, s32, s33, s34, s35, s36, s37, s38, s39,
      s40, s41, s42, s43, s44, s45, s46, s47, s48, s49,
      s50, s51, s52, s53, s54, s55, s56, s57, s58, s59,
      s60, s61, s62, s63, s64, s65, s66, s67, s68, s69,
      s70, s71, s72, s73, s74, s75, s76, s77, s78, s79,
      s80, s81, s82, s83, s84
  };
  if (const int stale = zjni::stale_code(env, lp); stale != 0) return stale;
  // All arrays are tested before the export runs, so a missing or empty one leaves every other
  // array unchanged.
  for (jarray a : arrays) {
    if (a == nullptr) return zjni::kNullPointer;
    if (je->GetArrayLength(a) < 1) return zjni::kShortArray;
  }
  // The 55 ints are the first 34 and the last 21 together, and the 30 doubles lie between them in
  // the argument order. The cells start at 0, so a cell that the export does not reach gives Java
  // a 0.
  int ic[55] = {};
  double dc[30] = {};
  const int status = ZLVEgetprobstats(
      as_env(env), as_lp(lp),
      &ic[0], &ic[1], &ic[2], &ic[3], &ic[4], &ic[5], &ic[6], &ic[7], &ic[8], &ic[9],
      &ic[10], &ic[11], &ic[12], &ic[13], &ic[14], &ic[15], &ic[16], &ic[17], &ic[18], &ic[19],
      &ic[20], &ic[21], &ic[22], &ic[23], &ic[24], &ic[25], &ic[26], &ic[27], &ic[28], &ic[29],
      &ic[30], &ic[31], &ic[32], &ic[33], &dc[0], &dc[1], &dc[2], &dc[3], &dc[4], &dc[5],
      &dc[6], &dc[7], &dc[8], &dc[9], &dc[10], &dc[11], &dc[12], &dc[13], &dc[14], &dc[15],
      &dc[16], &dc[17], &dc[18], &dc[19], &dc[20], &dc[21], &dc[22], &dc[23], &dc[24], &dc[25],
      &dc[26], &dc[27], &dc[28], &dc[29], &ic[34], &ic[35], &ic[36], &ic[37], &ic[38], &ic[39],
      &ic[40], &ic[41], &ic[42], &ic[43], &ic[44], &ic[45], &ic[46], &ic[47], &ic[48], &ic[49],
      &ic[50], &ic[51], &ic[52], &ic[53], &ic[54]);
  int i = 0, d = 0;
  for (int k = 0; k < 85; ++k) {
    // Arrays 34 to 63 are the double[]. The two counters run on separately: k = 33 takes ic[33], k
    // = 34 takes dc[0], and k = 64 continues with ic[34]. This must match the argument order of
    // the call above, since the casts below are not checked.
    const bool is_double = k >= 34 && k < 64;
    if (is_double) {
      je->SetDoubleArrayRegion(static_cast<jdoubleArray>(arrays[k]), 0, 1, &dc[d++]);
    } else {
      jint v = ic[i++];
      je->SetIntArrayRegion(static_cast<jintArray>(arrays[k]), 0, 1, &v);
    }
  }
  return status;
}

}  // extern "C"
