// Java native bridge: the frame of a native and its argument holders.
//
// A native takes its Java arguments in order, each through a holder that
// checks the array against the length the call needs, pins or copies it,
// and on destruction writes back (when marked written) and releases. The
// first failure is kept in the Frame; later holders take nothing and the
// export is not called. Holders have no environment and allocate with
// plain malloc, so every failure becomes 1001 without throwing.
#pragma once

#include <jni.h>

#include <cstdint>
#include <type_traits>

#include "zelvo.h"

namespace zjni {

inline constexpr int kOutOfMemory = 1001;  // failed allocation or JNI request
inline constexpr int kNoEnvironment = 1002;
inline constexpr int kNoProblem = 1009;
inline constexpr int kShortArray = 1003;   // an array shorter than the call needs
inline constexpr int kSeqTooWide = 1810;   // a 64-bit value that the plain width cannot hold

struct Frame {
  JNIEnv *je;
  int err = 0;
  jintArray status_array = nullptr;  // element 0 receives a raised code
  bool called = false;               // the export ran and returned result
  int64_t result = 0;
  jlong env = 0;                     // the environment argument, when one is live
  int at = 0;                        // 1-based Java argument being taken (0: unknown)
  int refused_at = 0;                // the argument a refusal named
  char why[128] = {};                // what was wrong with it, for the error channel
  void raise(int code) {
    if (err == 0) err = code;
  }
  // A refusal of the argument being taken: the code, and the reason that
  // report_refusal prints.
  void refuse(int code, const char *reason);
  bool ok() const { return err == 0; }
};

// Prints a refusal of the bridge on the environment's error channel: the
// code's error line, then "<export>: argument k: <reason>." Nothing for a
// code the export gave, or without an environment opened through the bridge.
void report_refusal(const Frame &fr, const char *name);

// Plain allocation of the bridge; honours the failure countdown that the
// tests set through the native testAllocFailure.
void *bridge_alloc(size_t bytes);
void bridge_free(void *p);
void set_alloc_failure(int countdown);

// Registry of the environments and problems made and freed through the
// bridge. note_live records a new handle (owner: the environment of a
// problem), note_freed and note_env_closed mark handles freed, note_seen
// forgets a freed address that the engine hands out again. stale_code is
// 1002 for a freed environment, 1009 for a freed problem, else 0.
void note_live(jlong addr, jlong owner);
void note_freed(jlong addr);
void note_env_closed(jlong env);
void note_seen(jlong addr);
bool is_freed(jlong addr);
// An environment opened through the bridge and not closed since.
bool is_live_env(jlong addr);
int stale_code(jlong env, jlong lp);

// Raises qelt/vorlan/QelException with "exception for ZELVO error code %d".
int javaThrow(JNIEnv *je, int code);
jobject NewGlobalRef(JNIEnv *je, jobject obj);
void DeleteGlobalRef(JNIEnv *je, jobject ref);

// Length check shared by the holders: a non-null array shorter than the
// need refuses the call with 1003. A negative need checks nothing (the
// export rejects the count itself).
bool length_ok(Frame &fr, jarray a, int64_t need, jsize *len);

// ---- scalar and handle words ------------------------------------------------

// An int passed by value; converts only to int, so a wider parameter of the
// export does not compile.
struct IntVal {
  jint v;
  const IntVal &get() const { return *this; }
  IntVal(Frame &, jint x) : v(x) {}
  template <class T>
  operator T() const {
    static_assert(std::is_same_v<T, int>, "export takes no 32-bit int here");
    return v;
  }
  void mark() {}
};

struct LongVal {
  jlong v;
  const LongVal &get() const { return *this; }
  LongVal(Frame &, jlong x) : v(x) {}
  template <class T>
  operator T() const {
    static_assert(std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 8,
                  "export takes no 64-bit int here");
    return T(v);
  }
  void mark() {}
};

struct DoubleVal {
  jdouble v;
  const DoubleVal &get() const { return *this; }
  DoubleVal(Frame &, jdouble x) : v(x) {}
  template <class T>
  operator T() const {
    static_assert(std::is_same_v<T, double>, "export takes no double here");
    return v;
  }
  void mark() {}
};

// A handle of one object kind: converts to that kind's pointer only. An
// environment or problem freed through the bridge is refused (1002, 1009).
template <class Obj>
struct HandleVal {
  jlong v;
  const HandleVal &get() const { return *this; }
  HandleVal(Frame &fr, jlong x) : v(x) {
    if constexpr (std::is_same_v<Obj, ZLVENV>) {
      if (is_freed(x)) fr.raise(kNoEnvironment);
      else if (fr.env == 0) fr.env = x;
    } else if constexpr (std::is_same_v<Obj, ZLVLP> || std::is_same_v<Obj, ZLVNET>) {
      if (is_freed(x)) fr.raise(kNoProblem);
    }
  }
  operator Obj *() const { return reinterpret_cast<Obj *>(static_cast<intptr_t>(v)); }
  void mark() {}
};

// The problem handle of an export that takes no environment and finds it
// through the problem (killdnorms, killpnorms): such an export answers 1002
// for a handle that denotes no problem, so a freed problem is refused with
// that code too, before the export reads the freed object.
struct LoneProblem {
  jlong v;
  const LoneProblem &get() const { return *this; }
  LoneProblem(Frame &fr, jlong x) : v(x) {
    if (is_freed(x)) fr.raise(kNoEnvironment);
  }
  operator ZLVLP *() const { return reinterpret_cast<ZLVLP *>(static_cast<intptr_t>(v)); }
  void mark() {}
};

// The handle of a native whose result is a value (a count, a sense, a
// solution status), not a status: a freed environment or problem is passed
// as a null pointer, so the export answers with its own value for a call
// that fails (0 for a count) rather than the bridge's 1002 or 1009, which
// would read as a value.
template <class Obj>
struct ValueHandle {
  jlong v;
  const ValueHandle &get() const { return *this; }
  ValueHandle(Frame &fr, jlong x) : v(is_freed(x) ? 0 : x) {
    if constexpr (std::is_same_v<Obj, ZLVENV>) {
      if (fr.env == 0) fr.env = v;
    }
  }
  operator Obj *() const { return reinterpret_cast<Obj *>(static_cast<intptr_t>(v)); }
  void mark() {}
};

// A handle of any kind (native cells and other plain addresses).
struct AnyHandle {
  jlong v;
  const AnyHandle &get() const { return *this; }
  AnyHandle(Frame &, jlong x) : v(x) {}
  template <class T>
  operator T *() const {
    return reinterpret_cast<T *>(static_cast<intptr_t>(v));
  }
  void mark() {}
};

// ---- array and string words -------------------------------------------------

// int[]: the elements are copied into a private copy that the export
// receives; written back after the call when marked.
class JIntArray {
 public:
  JIntArray(Frame &fr, jintArray a, int64_t need);
  ~JIntArray();
  JIntArray(const JIntArray &) = delete;
  JIntArray &operator=(const JIntArray &) = delete;
  int *get() const { return copy_; }
  int length() const { return n_; }
  void mark() { written = true; }
  bool written = false;

 private:
  JNIEnv *env_;
  jintArray array_;
  int *copy_ = nullptr;
  int n_ = 0;
};

// long[] (values) and long[]h (handles): one class, the handle form hands
// the export a pointer to handle element 0.
class JLongLongArray {
 public:
  JLongLongArray(Frame &fr, jlongArray a, int64_t need);
  ~JLongLongArray();
  JLongLongArray(const JLongLongArray &) = delete;
  JLongLongArray &operator=(const JLongLongArray &) = delete;
  int64_t *get() const { return copy_; }
  int length() const { return n_; }
  void mark() { written = true; }
  bool written = false;

 protected:
  JNIEnv *env_;
  jlongArray array_;
  int64_t *copy_ = nullptr;
  int n_ = 0;
};

class JLongArray : public JLongLongArray {
 public:
  using JLongLongArray::JLongLongArray;
  struct HandlePtr {
    int64_t *p;
    template <class T>
    operator T **() const {
      static_assert(sizeof(T *) == sizeof(int64_t));
      return reinterpret_cast<T **>(p);
    }
  };
  HandlePtr get() const { return HandlePtr{copy_}; }
  // Handles the export wrote are live again, whatever they named before.
  ~JLongArray() {
    if (written && copy_ != nullptr)
      for (int i = 0; i < n_; ++i) note_seen(jlong(copy_[i]));
  }
};

// double[]: the VM's elements, no copy; released with mode 0.
class DoubleElems {
 public:
  DoubleElems(Frame &fr, jdoubleArray a, int64_t need);
  ~DoubleElems();
  DoubleElems(const DoubleElems &) = delete;
  DoubleElems &operator=(const DoubleElems &) = delete;
  double *get() const { return elements_; }
  void mark() {}

 private:
  JNIEnv *env_;
  jdoubleArray array_;
  double *elements_ = nullptr;
};

// The need of a byte[] that holds a text (a name, a file name): the text
// ends at its first 0 byte, which the array must hold.
inline constexpr int64_t kTextNeed = -1;

// byte[]: the VM's elements as characters, no copy; released with mode 0.
// As a text (need kTextNeed) an array without a 0 byte is refused (1003),
// so the library never reads past its end.
class ByteElems {
 public:
  ByteElems(Frame &fr, jbyteArray a, int64_t need);
  ~ByteElems();
  ByteElems(const ByteElems &) = delete;
  ByteElems &operator=(const ByteElems &) = delete;
  char *get() const { return reinterpret_cast<char *>(elements_); }
  int length() const { return n_; }
  void mark() {}

 private:
  JNIEnv *env_;
  jbyteArray array_;
  jbyte *elements_ = nullptr;
  int n_ = 0;
};

// String: NUL-terminated modified UTF-8.
class CharString {
 public:
  CharString(Frame &fr, jstring s);
  ~CharString();
  CharString(const CharString &) = delete;
  CharString &operator=(const CharString &) = delete;
  char *get() const { return const_cast<char *>(chars_); }
  void mark() {}

 private:
  JNIEnv *env_;
  jstring string_;
  const char *chars_ = nullptr;
};

// String[]: a table of heap copies, a null entry for a null element.
class CharStringArray {
 public:
  CharStringArray(Frame &fr, jobjectArray a, int64_t need);
  ~CharStringArray();
  CharStringArray(const CharStringArray &) = delete;
  CharStringArray &operator=(const CharStringArray &) = delete;
  char **get() const { return strings_; }
  void mark() {}

 private:
  JNIEnv *env_;
  jobjectArray array_;
  char **strings_ = nullptr;
  int n_ = 0;
};

// Object[]: the elements in a heap table of local references; stored back
// into the array when marked.
class JObjectArray {
 public:
  JObjectArray(Frame &fr, jobjectArray a, int64_t need);
  ~JObjectArray();
  JObjectArray(const JObjectArray &) = delete;
  JObjectArray &operator=(const JObjectArray &) = delete;
  jobject *get() const { return values_; }
  void mark() { written = true; }
  bool written = false;

 private:
  JNIEnv *env_;
  jobjectArray array_;
  jobject *values_ = nullptr;
  int n_ = 0;
};

// byte[][]: a heap copy of every element; a null entry for a null or empty
// element; the copies are written back when marked.
class JByteArrayArray {
 public:
  JByteArrayArray(Frame &fr, jobjectArray a, int64_t need);
  ~JByteArrayArray();
  JByteArrayArray(const JByteArrayArray &) = delete;
  JByteArrayArray &operator=(const JByteArrayArray &) = delete;
  char **get() const { return copies_; }
  void copyBack() { written = true; }
  void mark() { copyBack(); }
  // Every copied element holds a 0 byte (null and empty elements pass).
  bool each_text_ends() const;
  bool written = false;

 private:
  void give_back(int upto);
  JNIEnv *env_;
  jobjectArray array_;
  jbyteArray *elements_ = nullptr;
  jbyte **bytes_ = nullptr;
  char **copies_ = nullptr;
  int n_ = 0;
};

// int[] whose element 0 receives the status of a native that returns a
// handle; a raised code is stored there too.
class StatusArray : public JIntArray {
 public:
  StatusArray(Frame &fr, jintArray a, int64_t need) : JIntArray(fr, a, need) {
    fr.status_array = a;
  }
};

// Stores code into element 0 of a Java int[] (skipped for null or empty).
void store_status(JNIEnv *je, jintArray a, int code);

// Problem sizes for length needs; 0 when the handles do not denote a
// problem (the export then rejects them itself).
int64_t problem_cols(jlong env, jlong lp);
int64_t problem_rows(jlong env, jlong lp);
int64_t problem_pwls(jlong env, jlong lp);
// Rows and columns of the problem's stored conflict (what the conflict
// lists hold); 0 without a conflict (the export then reports it).
int64_t conflict_rows(jlong env, jlong lp);
// Rows of a proposed child's constraints in a legacy branch callback; 0 when
// the callback data or the child is not valid (the export then refuses it).
int64_t branch_rows(jlong env, jlong cbdata, jint wherefrom, jint child);
int64_t conflict_cols(jlong env, jlong lp);
// Sizes of the problem's presolved problem; 0 without one (the export then
// rejects the call itself).
int64_t reduced_cols(jlong env, jlong lp);
int64_t reduced_rows(jlong env, jlong lp);
// Entries of a column-wise matrix given by begins and counts: the largest
// begin + count over the first n columns.
int64_t matrix_span(const JIntArray &beg, const JIntArray &cnt, int n);
// Entries of a row-wise matrix given by n + 1 begins: the largest of
// beg[0..n] (0 when beg holds fewer than n + 1 elements, which its own
// need refuses).
int64_t begin_span(const JIntArray &beg, int n);

// Required arrays: exports that write their results without testing the
// pointer get no null (1004) and no short array (1003).
inline constexpr int kNullPointer = 1004;
class RequiredIntArray : public JIntArray {
 public:
  RequiredIntArray(Frame &fr, jintArray a, int64_t need) : JIntArray(require(fr, a), a, need) {}
  static Frame &require(Frame &fr, jarray a) {
    if (a == nullptr) fr.refuse(kNullPointer, "a null array where the call writes its results");
    return fr;
  }
};
class RequiredDoubleElems : public DoubleElems {
 public:
  RequiredDoubleElems(Frame &fr, jdoubleArray a, int64_t need)
      : DoubleElems(RequiredIntArray::require(fr, a), a, need) {}
};

// Counts of a problem's or a network's items through the library's count entry;
// 0 when the handles do not denote one (the export rejects them itself).
int64_t problem_count(jlong env, jlong lp, int (*count)(ZLVCENVptr, ZLVCLPptr));
int64_t network_count(jlong env, jlong net, int (*count)(ZLVCENVptr, ZLVCNETptr));
// Cells the histogram of key 'c' (rows + 1) or 'r' (columns + 1) fills.
int64_t hist_need(jlong env, jlong lp, jint key);

// ---- handles the bridge makes for the engine -----------------------------------
// Global references that the bridge hands the engine as user handles (of
// nodes and of callbacks) are kept in a registry: only a registered handle
// is ever dereferenced or released, so handles that C code installed are
// passed over. register_handle fails (false) only when memory runs out.
bool register_handle(jobject ref);
bool known_handle(jobject ref);
// Unregisters and deletes a registered reference; false (nothing done) for
// any other pointer.
bool release_handle(JNIEnv *je, void *ref);
int64_t handle_count();
// A registered global reference for a Java user handle (null for null);
// raises 1001 in the frame when it cannot be made or registered.
jobject make_handle(Frame &fr, jobject obj);

// A node's user handle given by Java: a registered global reference (null
// for a null object) that stays with the engine when the export made the
// node (success, or 1810 for a sequence number too wide for the plain
// width); on any other outcome it is released.
class NodeHandle {
 public:
  NodeHandle(Frame &fr, jobject obj);
  ~NodeHandle();
  NodeHandle(const NodeHandle &) = delete;
  NodeHandle &operator=(const NodeHandle &) = delete;
  void *get() const { return ref_; }
  void mark() {}

 private:
  Frame *fr_;
  jobject ref_ = nullptr;
};

// A Java exception raised in a callback on a thread other than the Java
// caller's is kept here (with the environment its registration belongs to)
// and raised again by the next native of that environment that returns
// outside a callback of that environment.
void defer_exception(JNIEnv *je, jlong env);
void throw_deferred(JNIEnv *je, jlong env);
// Forgets the kept exception of env (its environment is gone).
void drop_deferred(JNIEnv *je, jlong env);

// True on a worker thread that the thread hooks attached for its task.
bool attached_by_hooks();

}  // namespace zjni
