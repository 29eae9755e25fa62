// Java native bridge: the natives of the regular shape, generated from one
// table. A row names the export (stem and widths), the result kind and one
// word per Java parameter; each array word carries the length that the call
// needs, checked before the export is called (0 checks nothing beyond
// null). The export is called through its real prototype: every scalar,
// handle and array word converts only to the exact parameter type, so a
// row whose widths disagree with include/zelvo.h does not compile.
//
// Parameters are named a0, a1, ... in Java order and holders h0, h1, ...,
// so a need may use earlier values and holders. A text buffer that an export
// fills (parameter values and names, TEXTOUT) is filled in the bridge and
// copied only when it fits the caller's byte[] (1003 otherwise); a text the
// export reads (names, file names, TEXTIN) must hold its 0 byte within the
// caller's byte[] (1003 otherwise).
#include <jni.h>

#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "zelvo.h"
#include "zelvo/jni/qelt_zelvo_Zelvo.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/gcagg.h"

namespace zjni {
namespace {

// The inclusive count of the range first..last, so 10..19 needs 10 elements and 5..5 needs 1. Both
// ends are widened before the subtraction: 0..2147483647 gives 2147483648, which a 32-bit sum
// could not hold. An inverted range is not an error here: 5..4 gives 0 and 5..3 gives -1, and the
// result goes on to the array's holder as its need.
int64_t range_need(jint first, jint last) { return int64_t(last) - int64_t(first) + 1; }

// T is deduced from the export's own return type, so nothing is converted on the way in. Had the
// parameter been a plain int, a 64-bit count placed in an ST row would be cut to 32 bits without a
// word from the compiler.
template <class T>
int status_result(T v) {
  // The condition depends on T, so it is tested for each row that uses this wrapper, and a row
  // with the wrong result kind stops the build.
  static_assert(std::is_same_v<T, int>, "export result is not a 32-bit int");
  return v;
}

// The counterpart of status_result for LONGT rows. An export that returns a 32-bit int is refused
// at compile time, which keeps the plain and the ZLVS form of a counter such as getitcnt from
// being swapped in the table.
template <class T>
jlong long_result(T v) {
  // Size and integrality are tested rather than one exact type, because long and long long are
  // distinct types in C++ even where both have 8 bytes, and either may stand behind a 64-bit
  // count.
  static_assert(std::is_integral_v<T> && sizeof(T) == 8, "export result is not a 64-bit count");
  return jlong(v);
}

// A new object's address, recorded as live for its environment.
template <class T>
jlong handle_result(T *p, jlong env) {
  // The address goes through intptr_t first, the integer type made to hold a pointer, and is then
  // widened to the Java long. A null p becomes 0, which is what Java sees when the export created
  // nothing.
  const jlong h = jlong(reinterpret_cast<intptr_t>(p));
  // Recording also clears an earlier freed mark: an allocator may hand out an address again, and
  // without this step is_freed would still answer true for the new object. The owner lets
  // note_env_closed mark the object as freed together with its environment. For h equal to 0
  // note_live returns without an entry.
  note_live(h, env);
  return h;
}

// long[] of a problem to free: a freed problem is refused (1009); once the
// export freed it, the address is recorded as freed.
class FreedHandle : public JLongArray {
 public:
  // The base class takes the elements first; this constructor then looks at element 0. A refusal
  // raised here leaves the frame not ok, so ZJ_NATIVE skips the export and the stale address is
  // never passed to it.
  FreedHandle(Frame &fr, jlongArray a, int64_t need) : JLongArray(fr, a, need), fr_(&fr) {
    // Without a copy or without an element there is no address to check. handle_ then stays 0, and
    // note_freed ignores 0 should mark run later.
    if (copy_ == nullptr || n_ < 1) return;
    // The address is kept apart from the copy because the export is given the array's element to
    // work on. What mark records must be the address that went in, whatever the element holds
    // after the call.
    handle_ = copy_[0];
    // An address the registry has never seen is not refused, since is_freed answers true just for
    // an entry marked freed.
    if (is_freed(handle_)) fr.raise(kNoProblem);
  }
  // ZJ_MARK calls this through a holder declared with its exact type, so this version runs in
  // place of the inherited one. The inherited step therefore has to be called by name, or whatever
  // it does after a call would be lost for FREED words.
  void mark() {
    JLongArray::mark();
    // ZJ_NATIVE sets called and result before it runs the marks, and this test relies on that
    // order. A nonzero result means the export did not free the object, so the address stays
    // usable and Java may try again. After a 0 the same long is refused by the constructor above
    // the next time it is passed to a freeing native.
    if (fr_->called && fr_->result == 0) note_freed(handle_);
  }

 private:
  // The frame is declared outside the block that holds the holders, so this pointer stays valid
  // through mark and the destructor.
  Frame *fr_;
  // 0 stands for "no address taken", which both is_freed and note_freed treat as nothing to do.
  jlong handle_ = 0;
};

// byte[] that an export fills with a parameter's text (at most
// PARAM_STR_SIZE bytes with its 0 byte): the export writes into the
// bridge's buffer; after a successful call the text is copied when it fits
// the array with its 0 byte, and 1003 is raised when it does not, with
// nothing written. A null array passes a null pointer.
class TextOut {
 public:
  // The need is accepted and ignored, because ZJ_TAKE builds each array holder with the same three
  // arguments. The length the caller's array must have is not known until the export has produced
  // its text, so the check waits for mark.
  TextOut(Frame &fr, jbyteArray a, int64_t) : fr_(&fr), array_(a) {
    // Holders are built one after another without an early exit, even when an earlier word was
    // refused. Testing ok here avoids an allocation for a call that will not take place. For a
    // null array buf_ stays null, and get hands that null on.
    if (!fr.ok() || a == nullptr) return;
    // The size is the fixed upper limit of a parameter text, not the length of the Java array. The
    // export therefore has its full room even when the caller passed a byte[] of 2 elements.
    buf_ = static_cast<char *>(bridge_alloc(PARAM_STR_SIZE));
    // Raising the code makes the frame not ok, so the export is not called with a null buffer that
    // the caller never asked for.
    if (buf_ == nullptr) {
      fr.raise(kOutOfMemory);
      return;
    }
    // If the export reports success without writing anything, mark finds an empty text here
    // instead of scanning uninitialised memory. The caller then receives a single 0 byte.
    buf_[0] = '\0';
  }
  // Runs at the end of the inner block in ZJ_NATIVE, whether the export was called, failed or was
  // skipped, so no path has to free the buffer itself.
  ~TextOut() { bridge_free(buf_); }
  // The object owns buf_, and a copy would free the same buffer a second time in its destructor.
  // The holders are built in place and never need to be copied.
  TextOut(const TextOut &) = delete;
  // Assignment would also lose the buffer that the target already owned.
  TextOut &operator=(const TextOut &) = delete;
  // Gives the export the bridge's buffer, never the memory of the Java array, so a failing export
  // cannot leave a partial text in the caller's bytes.
  char *get() const { return buf_; }
  // Runs after the export and is the one place where Java's array is touched. It can still turn a
  // successful call into a refused one, because ZJ_FINISH_ST looks at the frame again after the
  // marks.
  void mark() {
    // A null buffer covers the null array, so array_ is not used below in that case. With a
    // nonzero result the buffer's content has no meaning, and the caller's bytes stay as they
    // were.
    if (buf_ == nullptr || fr_->result != 0) return;
    // n becomes the text's length without its 0 byte. The loop stops at PARAM_STR_SIZE - 1 at the
    // latest, so the scan stays inside the buffer even if the export filled it to the end.
    size_t n = 0;
    while (n + 1 < PARAM_STR_SIZE && buf_[n] != '\0') ++n;
    // For a text that ended by itself this rewrites the 0 byte already there. For one that used
    // the whole buffer it cuts the text at the last position, so what is copied out is terminated
    // in both cases.
    buf_[n] = '\0';
    // The length is read here and not in the constructor, since a short array is no fault until
    // the text is known. A byte[4] is enough for "abc" even though the limit is far larger.
    const jsize len = fr_->je->GetArrayLength(array_);
    // The 0 byte counts too: "abc" gives n = 3 and needs 4, so a byte[4] passes and a byte[3] is
    // refused. Both sides are signed 64-bit values, which avoids comparing an unsigned size with a
    // signed length.
    if (int64_t(n) + 1 > int64_t(len)) {
      char reason[128];
      // Bounded by the size of reason: a message that did not fit would be cut, not written past
      // the array.
      std::snprintf(reason, sizeof reason, "byte[] of length %d, the text needs %lld bytes with its 0 byte",
                    int(len), static_cast<long long>(n) + 1);
      // The export has already returned 0 at this point. The refusal is what makes the native
      // answer with an error code, so Java does not take an unfilled array for a valid text.
      fr_->refuse(kShortArray, reason);
      // Leaving here keeps the promise that nothing is written on a refusal. Going on would ask
      // JNI for a region beyond the array's end, which raises an ArrayIndexOutOfBoundsException.
      return;
    }
    // Copies the text and its 0 byte, n + 1 elements from index 0. Elements after them keep their
    // old values, so a Java reader has to stop at the 0 byte and not use the whole array.
    fr_->je->SetByteArrayRegion(array_, 0, jsize(n + 1), reinterpret_cast<const jbyte *>(buf_));
  }

 private:
  // Needed beyond the constructor because mark reads the call's result, uses the JNIEnv and may
  // refuse.
  Frame *fr_;
  // The reference the JVM passed to the native. It is valid until the native returns, which is
  // longer than this holder lives, so no global reference is made.
  jbyteArray array_;
  // Null has two meanings that lead to the same silence in mark: the caller passed null, or the
  // holder was refused before it had a buffer.
  char *buf_ = nullptr;
};

// byte[][] whose elements are texts the export reads (tuning values, file
// names and types): the copies hold no added 0 byte, so an element without
// its own 0 byte is refused (1003) before the export reads past its copy.
class TextArrayArray : public JByteArrayArray {
 public:
  // The need counts elements of the outer array, for example a8 texts in tuneparam. The length of
  // each inner byte[] is not part of it and is covered by the search for the 0 byte.
  TextArrayArray(Frame &fr, jobjectArray a, int64_t need) : JByteArrayArray(fr, a, need) {
    // The search needs the copies, so it comes after the base constructor, and it is skipped when
    // that or an earlier holder was refused. This way the first refusal is the one that stays on
    // record.
    if (fr.ok() && !each_text_ends()) fr.refuse(kShortArray, "a byte[] element without its terminating 0 byte");
  }
};

}  // namespace
}  // namespace zjni

// ---- preprocessor sequence helpers -------------------------------------------
#define ZJ_NARGS(...) ZJ_NARGS_(__VA_ARGS__, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1)
// Picks the 21st argument. ZJ_NARGS puts 20, 19, ... 1 behind the words, so each word pushes the
// numbers one place to the right. With ENV, LP, INT the 20 sits in place 4 and place 21 holds 3. A
// word such as DBLS(RANGE(a3, a4)) counts as one, because its commas are inside parentheses. The
// count is right for 1 to 20 words.
#define ZJ_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, n, ...) n
// The extra level is needed because operands of ## are not expanded. Through it ZJ_NARGS(...)
// first becomes a number, say 3, and then ZJ_S_3 is formed; pasted directly, the result would be
// the useless name ZJ_S_ZJ_NARGS.
#define ZJ_CAT(a, b) ZJ_CAT_(a, b)
// Does the actual pasting. Called directly it would join its arguments as they are spelled, so
// macros that pass something still to be expanded go through ZJ_CAT.
#define ZJ_CAT_(a, b) a##b
// Applies M(index, word) to each word with nothing in between. It serves the places where M brings
// its own punctuation: parameters with a leading comma and statements with a closing semicolon.
// ZJ_EACHS(ZJ_PARAM, ENV, INT) becomes ", jlong a0 , jint a1".
#define ZJ_EACHS(M, ...) ZJ_CAT(ZJ_S_, ZJ_NARGS(__VA_ARGS__))(M, __VA_ARGS__)
// The index starts at 0, and a0, h0 and the numbers used in the rows all follow from it. Shifting
// it would silently redirect each need that refers to a parameter by number.
#define ZJ_S_1(M, w0) M(0, w0)
// Each form is written out in full because a macro is not expanded again inside its own expansion,
// so the series cannot be made by recursion.
#define ZJ_S_2(M, w0, w1) M(0, w0) M(1, w1)
#define ZJ_S_3(M, w0, w1, w2) M(0, w0) M(1, w1) M(2, w2)
#define ZJ_S_4(M, w0, w1, w2, w3) M(0, w0) M(1, w1) M(2, w2) M(3, w3)
#define ZJ_S_5(M, w0, w1, w2, w3, w4) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4)
#define ZJ_S_6(M, w0, w1, w2, w3, w4, w5) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5)
#define ZJ_S_7(M, w0, w1, w2, w3, w4, w5, w6) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6)
#define ZJ_S_8(M, w0, w1, w2, w3, w4, w5, w6, w7) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7)
#define ZJ_S_9(M, w0, w1, w2, w3, w4, w5, w6, w7, w8) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8)
#define ZJ_S_10(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9)
#define ZJ_S_11(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10)
#define ZJ_S_12(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11)
#define ZJ_S_13(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12)
#define ZJ_S_14(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13)
#define ZJ_S_15(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13) M(14, w14)
#define ZJ_S_16(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13) M(14, w14) M(15, w15)
// Reached by copylpwnames, whose two name arrays are the words with index 15 and 16.
#define ZJ_S_17(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13) M(14, w14) M(15, w15) M(16, w16)
#define ZJ_S_18(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13) M(14, w14) M(15, w15) M(16, w16) M(17, w17)
#define ZJ_S_19(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13) M(14, w14) M(15, w15) M(16, w16) M(17, w17) M(18, w18)
// The upper limit of a row. For a longer one ZJ_NARGS_ would need more parameters, ZJ_NARGS a
// longer number list, and both this series and the ZJ_C_ series further members; extending one of
// them alone gives a wrong count or an undefined macro name.
#define ZJ_S_20(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18, w19) M(0, w0) M(1, w1) M(2, w2) M(3, w3) M(4, w4) M(5, w5) M(6, w6) M(7, w7) M(8, w8) M(9, w9) M(10, w10) M(11, w11) M(12, w12) M(13, w13) M(14, w14) M(15, w15) M(16, w16) M(17, w17) M(18, w18) M(19, w19)
// The same walk with commas between the results, for the argument list of the export call, where
// ZJ_ARG has no punctuation of its own. The separate series exists because a comma after the last
// argument would not be valid C++.
#define ZJ_EACHC(M, ...) ZJ_CAT(ZJ_C_, ZJ_NARGS(__VA_ARGS__))(M, __VA_ARGS__)
// A single word gives no comma at all, which rows such as flushstdchannels with its lone ENV
// depend on.
#define ZJ_C_1(M, w0) M(0, w0)
#define ZJ_C_2(M, w0, w1) M(0, w0), M(1, w1)
#define ZJ_C_3(M, w0, w1, w2) M(0, w0), M(1, w1), M(2, w2)
#define ZJ_C_4(M, w0, w1, w2, w3) M(0, w0), M(1, w1), M(2, w2), M(3, w3)
#define ZJ_C_5(M, w0, w1, w2, w3, w4) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4)
#define ZJ_C_6(M, w0, w1, w2, w3, w4, w5) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5)
#define ZJ_C_7(M, w0, w1, w2, w3, w4, w5, w6) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6)
#define ZJ_C_8(M, w0, w1, w2, w3, w4, w5, w6, w7) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7)
#define ZJ_C_9(M, w0, w1, w2, w3, w4, w5, w6, w7, w8) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8)
#define ZJ_C_10(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9)
#define ZJ_C_11(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10)
#define ZJ_C_12(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11)
#define ZJ_C_13(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12)
#define ZJ_C_14(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13)
#define ZJ_C_15(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13), M(14, w14)
#define ZJ_C_16(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13), M(14, w14), M(15, w15)
#define ZJ_C_17(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13), M(14, w14), M(15, w15), M(16, w16)
#define ZJ_C_18(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13), M(14, w14), M(15, w15), M(16, w16), M(17, w17)
#define ZJ_C_19(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13), M(14, w14), M(15, w15), M(16, w16), M(17, w17), M(18, w18)
// Must end at the same number of words as the ZJ_S_ series, since ZJ_NATIVE walks each row with
// both.
#define ZJ_C_20(M, w0, w1, w2, w3, w4, w5, w6, w7, w8, w9, w10, w11, w12, w13, w14, w15, w16, w17, w18, w19) M(0, w0), M(1, w1), M(2, w2), M(3, w3), M(4, w4), M(5, w5), M(6, w6), M(7, w7), M(8, w8), M(9, w9), M(10, w10), M(11, w11), M(12, w12), M(13, w13), M(14, w14), M(15, w15), M(16, w16), M(17, w17), M(18, w18), M(19, w19)

// ---- words: JNI type, holder and need -----------------------------------------
#define ZJ_JT_ENV jlong
// Java holds each native object as a 64-bit integer, so the words for environments, problems,
// networks, parameter sets and channels share one JNI type. What tells them apart is the holder,
// whose conversion has to match the export's parameter.
#define ZJ_JT_LP jlong
#define ZJ_JT_NET jlong
// The V words change how a handle is held, not what Java passes. A row can move between ENV and
// VENV without touching the Java declaration.
#define ZJ_JT_VENV jlong
#define ZJ_JT_VLP jlong
#define ZJ_JT_VNET jlong
#define ZJ_JT_PLP jlong
#define ZJ_JT_SET jlong
#define ZJ_JT_CHAN jlong
#define ZJ_JT_HDL jlong
// The JNI type has to agree with the Java declaration of the native. The short exported name that
// ZJ_NATIVE forms carries no parameter types, so the JVM finds the function by name alone and
// cannot notice a difference.
#define ZJ_JT_INT jint
#define ZJ_JT_LONG jlong
#define ZJ_JT_DBL jdouble
#define ZJ_JT_STR jstring
// Takes no count, unlike the other int[] words: it marks the array that receives the status of an
// HST row.
#define ZJ_JT_STATUS jintArray
// n plays no part in the type, but the word must still accept it, because ZJ_PARAM pastes the
// whole word including its parentheses. INTS(a3) becomes ZJ_JT_INTS(a3) and then jintArray.
#define ZJ_JT_INTS(n) jintArray
#define ZJ_JT_LONGS(n) jlongArray
// The same Java type as LONGS. The two are kept apart for the export's side, where one stands for
// 64-bit numbers and the other for object addresses.
#define ZJ_JT_HANDLES(n) jlongArray
#define ZJ_JT_FREED(n) jlongArray
#define ZJ_JT_DBLS(n) jdoubleArray
#define ZJ_JT_BYTES(n) jbyteArray
// A byte[] like BYTES, but without a count: the extent of a text is given by its 0 byte and not by
// another parameter.
#define ZJ_JT_TEXTIN jbyteArray
#define ZJ_JT_TEXTOUT jbyteArray
// JNI has no type of its own for String[] or byte[][]; both arrive as jobjectArray. Choosing STRS
// where the Java side passes byte[][] compiles here, so this word has to be checked against the
// Java declaration by hand.
#define ZJ_JT_STRS(n) jobjectArray
#define ZJ_JT_BYTESS(n) jobjectArray
#define ZJ_JT_TEXTS(n) jobjectArray

#define ZJ_HOLDER_ENV zjni::HandleVal<ZLVENV>
// HandleVal is given the object type and not the pointer type, and the network, set, channel and
// context words use the same template. Each instance is a type of its own, so LP and NET cannot be
// exchanged in a row unnoticed.
#define ZJ_HOLDER_LP zjni::HandleVal<ZLVLP>
#define ZJ_HOLDER_NET zjni::HandleVal<ZLVNET>
// Used by rows whose export returns a value instead of a status, such as getnumcols and getstat,
// and by each LONGT row. A new row of that kind should follow the same pattern and use VENV with
// VLP or VNET.
#define ZJ_HOLDER_VENV zjni::ValueHandle<ZLVENV>
#define ZJ_HOLDER_VLP zjni::ValueHandle<ZLVLP>
#define ZJ_HOLDER_VNET zjni::ValueHandle<ZLVNET>
// For killdnorms and killpnorms, which take a problem and no environment. In those rows a0 is the
// problem, so needs like NCOLS, which read a0 as the environment, cannot be used.
#define ZJ_HOLDER_PLP zjni::LoneProblem
#define ZJ_HOLDER_SET zjni::HandleVal<ZLVPARAMSET>
#define ZJ_HOLDER_CHAN zjni::HandleVal<ZLVCHNL>
#define ZJ_HOLDER_HDL zjni::AnyHandle
#define ZJ_HOLDER_INT zjni::IntVal
#define ZJ_HOLDER_LONG zjni::LongVal
#define ZJ_HOLDER_DBL zjni::DoubleVal
#define ZJ_HOLDER_STR zjni::CharString
#define ZJ_HOLDER_STATUS zjni::StatusArray
// The row's count is dropped here as well and reaches the holder through ZJ_NEED_INTS. Splitting
// type, holder and need into three families lets ZJ_TAKE assemble the declaration from one word.
#define ZJ_HOLDER_INTS(n) zjni::JIntArray
// For numbers such as the values of getlongparam. Arrays of addresses, as in getchannels, use
// HANDLES, and the two holders are different types so that each fits its own kind of export
// parameter.
#define ZJ_HOLDER_LONGS(n) zjni::JLongLongArray
#define ZJ_HOLDER_HANDLES(n) zjni::JLongArray
// Extends the holder of HANDLES with the registry's view: check element 0 before the call, record
// it as freed after. Use it for an export that frees the problem or network in element 0, as
// freeprob and NETfreeprob do.
#define ZJ_HOLDER_FREED(n) zjni::FreedHandle
#define ZJ_HOLDER_DBLS(n) zjni::DoubleElems
#define ZJ_HOLDER_BYTES(n) zjni::ByteElems
// The same holder as BYTES. The difference between a counted byte array and a text lies wholly in
// the need that ZJ_NEED_TEXTIN passes.
#define ZJ_HOLDER_TEXTIN zjni::ByteElems
// Not ByteElems, because the amount an export writes here is not known before the call and the
// caller's array may be too small for it.
#define ZJ_HOLDER_TEXTOUT zjni::TextOut
#define ZJ_HOLDER_STRS(n) zjni::CharStringArray
#define ZJ_HOLDER_BYTESS(n) zjni::JByteArrayArray
// Adds the search for the 0 byte to the holder of BYTESS. Use TEXTS when the export reads the
// elements as C strings.
#define ZJ_HOLDER_TEXTS(n) zjni::TextArrayArray

#define ZJ_NEED_ENV
#define ZJ_NEED_LP
#define ZJ_NEED_NET
#define ZJ_NEED_VENV
#define ZJ_NEED_VLP
#define ZJ_NEED_VNET
#define ZJ_NEED_PLP
#define ZJ_NEED_SET
#define ZJ_NEED_CHAN
#define ZJ_NEED_HDL
#define ZJ_NEED_INT
#define ZJ_NEED_LONG
#define ZJ_NEED_DBL
#define ZJ_NEED_STR
// Each of these needs begins with a comma of its own. Scalar and handle words define theirs as
// empty, so the one pattern in ZJ_TAKE yields h0(fr, a0) for ENV and h2(fr, a2, int64_t(0)) for an
// array.
#define ZJ_NEED_STATUS , int64_t(0)
// The cast widens the finished value, not the steps that lead to it. A sum of two jint values
// would overflow before it gets here, which is why getweight writes int64_t(a2) + 1 in its row. A
// negative count from Java passes through as a negative need.
#define ZJ_NEED_INTS(n) , int64_t(n)
// n may refer to any parameter of the native, including later ones, since all are in scope from
// the start: getlongannotations sizes a4 from a5 and a6. Holders are different, and a need can use
// those declared further left only.
#define ZJ_NEED_LONGS(n) , int64_t(n)
#define ZJ_NEED_HANDLES(n) , int64_t(n)
// Rows pass 1 here, because FreedHandle works on element 0.
#define ZJ_NEED_FREED(n) , int64_t(n)
#define ZJ_NEED_DBLS(n) , int64_t(n)
// Counts bytes, one per item, as in chgbds, where a4 has a2 letters. No 0 byte is asked for, so do
// not use this word for text.
#define ZJ_NEED_BYTES(n) , int64_t(n)
// A marker in place of a length: it tells ByteElems to look for the terminating 0 byte within the
// caller's array instead of comparing its length with a count.
#define ZJ_NEED_TEXTIN , zjni::kTextNeed
// TextOut does not use the value, but its constructor has three parameters, so an empty need would
// not compile.
#define ZJ_NEED_TEXTOUT , int64_t(0)
// Counts the strings, not their characters.
#define ZJ_NEED_STRS(n) , int64_t(n)
#define ZJ_NEED_BYTESS(n) , int64_t(n)
#define ZJ_NEED_TEXTS(n) , int64_t(n)

// The leading comma joins each parameter to the jclass that stands before the list. Pasting works
// on the first token of the word, so for INTS(a3) the name ZJ_JT_INTS is formed and then called
// with (a3). A word must therefore not be the name of a macro itself, as it would be replaced
// before it gets here.
#define ZJ_PARAM(i, w) , ZJ_JT_##w a##i
#define ZJ_TAKE(i, w)  \
  fr.at = i + 1;       \
  ZJ_HOLDER_##w h##i(fr, a##i ZJ_NEED_##w);
// Each get must yield something that converts to the export's parameter type. This is where a row
// that disagrees with the prototype fails to compile.
#define ZJ_ARG(i, w) h##i.get()
// Runs for each word after the export returned, also when it returned an error. A holder that must
// act on success alone has to test the frame's result itself, as FreedHandle and TextOut do.
#define ZJ_MARK(i, w) h##i.mark();

// Needs in terms of the problem (env and lp are a0 and a1) and ranges.
#define NCOLS zjni::problem_cols(a0, a1)
// Fixed to a0 and a1, so it fits rows that start with ENV, LP. Where the problem sits elsewhere
// the function is written out, as in NETextract, whose problem is a2. The expression is evaluated
// at each use, so a row with NROWS three times asks three times.
#define NROWS zjni::problem_rows(a0, a1)
// The count is taken before the export runs. For delsetpwl that matters: the array has one mark
// per item that exists at the time of the call, not after the deletion.
#define NPWL zjni::problem_pwls(a0, a1)
// Entries of the stored conflict's row and column lists.
#define NCONFROWS zjni::conflict_rows(a0, a1)
// Sizes the column lists of getconflict apart from its row lists, since the stored conflict can
// have different numbers of the two.
#define NCONFCOLS zjni::conflict_cols(a0, a1)
// Rows of the proposed child a3 of a legacy branch callback (cbdata a1).
#define NBRROWS zjni::branch_rows(a0, a1, a2, a3)
// Sizes of the presolved problem, for the crushed vectors.
#define RCOLS zjni::reduced_cols(a0, a1)
// Used beside NROWS in crushpi and uncrushpi, where one array has the length of the full problem
// and the other that of the presolved one. Exchanging them would check each array against the
// wrong problem.
#define RROWS zjni::reduced_rows(a0, a1)
// Takes the names of the parameters with the first and last index. In getlb these are a3 and a4,
// so a call for 10..19 needs 10 elements in a2, which is declared before them.
#define RANGE(b, e) zjni::range_need(b, e)
// beg and cnt are holders, because the answer depends on what the arrays contain and not just on
// their length. They must stand further left in the row than the array being sized: in copylp h8
// and h9 are ready when a10 and a11 are taken.
#define SPAN(beg, cnt, n) zjni::matrix_span(beg, cnt, n)
// For a layout with a begin array and no separate counts. getweight asks for a2 + 1 begins, 4 for
// 3 rows, and only then sizes the index and value arrays from h3.
#define BEGSPAN(beg, n) zjni::begin_span(beg, n)

// ---- result kinds --------------------------------------------------------------
// ST: the export's int (a status or a value); a raised code replaces it.
// LONGT: a 64-bit count; a raised code is thrown.
// HST: a new object's address; the status travels in the STATUS array.
#define ZJ_RT_ST jint
// 64 bits wide so that a count beyond 2147483647 reaches Java whole.
#define ZJ_RT_LONGT jlong
// The same JNI type as LONGT, but the value is an address, so there is no room in it for an error
// code. An HST row therefore needs a STATUS word.
#define ZJ_RT_HST jlong
// x is the complete export call, so its return type is what the template sees and checks.
#define ZJ_WRAP_ST(x) zjni::status_result(x)
#define ZJ_WRAP_LONGT(x) zjni::long_result(x)
// Refers to a0 of the surrounding native, so the first word of an HST row has to be the
// environment that will own the new object. The export runs first as the argument, and its result
// is then recorded.
#define ZJ_WRAP_HST(x) zjni::handle_result(x, jlong(a0))
// Example: getstrparam returns 0, but the text does not fit. rv is 0, the frame is no longer ok,
// and Java receives the frame's code instead of the 0.
#define ZJ_FINISH_ST(fr, rv) ((fr).ok() ? (rv) : (fr).err)
// The comma operator throws first and then yields 0 to satisfy the return type. A code cannot be
// returned here, as Java would read it as a count; with the exception pending the 0 is not seen by
// the caller.
#define ZJ_FINISH_LONGT(fr, rv) ((fr).ok() ? (rv) : (zjni::javaThrow((fr).je, (fr).err), jlong(0)))
// A refused creation returns 0 as the address and puts the code into the Java status array.
// Storing comes first and the 0 is the value of the comma expression.
#define ZJ_FINISH_HST(fr, rv) \
  ((fr).ok() ? (rv) : (zjni::store_status((fr).je, (fr).status_array, (fr).err), jlong(0)))

// The body of each native: build the holders, call the export if none refused, publish the result
// in the frame, then run the marks that read it. The inner block destroys the holders before
// report_refusal and throw_deferred, so their cleanup does not run under an exception raised
// there; JNI permits few calls while one is pending. rv stands outside that block and starts at 0.
// a0 goes to throw_deferred as a long, so the first word must be a handle. For HST the result is
// an address, so marks that test for 0 do not fit such rows.
#define ZJ_NATIVE(R, name, ...)                                                                  \
  extern "C" JNIEXPORT ZJ_RT_##R JNICALL Java_qelt_zelvo_Zelvo_##name(                          \
      JNIEnv *je, jclass ZJ_EACHS(ZJ_PARAM, __VA_ARGS__)) {                                      \
    zjni::Frame fr{je};                                                                          \
    ZJ_RT_##R rv{};                                                                              \
    {                                                                                            \
      ZJ_EACHS(ZJ_TAKE, __VA_ARGS__)                                                             \
      if (fr.ok()) {                                                                             \
        rv = ZJ_WRAP_##R(name(ZJ_EACHC(ZJ_ARG, __VA_ARGS__)));                                   \
        fr.called = true;                                                                        \
        fr.result = int64_t(rv);                                                                 \
        ZJ_EACHS(ZJ_MARK, __VA_ARGS__)                                                           \
      }                                                                                          \
    }                                                                                            \
    zjni::report_refusal(fr, #name);                                                             \
    zjni::throw_deferred(je, jlong(a0));                                                         \
    return ZJ_FINISH_##R(fr, rv);                                                                \
  }

// Widths: P the plain export only, S the ZLVS export only, PS both with the
// same Java signature.
#define ZP(stem, R, ...) ZJ_NATIVE(R, ZLV##stem, __VA_ARGS__)
// Pastes the prefix onto the stem, so the network row NETgetx yields ZLVSNETgetx here and
// ZLVNETgetx through ZP. The same name serves as the end of the JNI name, as the function called
// and as the text in a refusal report.
#define ZS(stem, R, ...) ZJ_NATIVE(R, ZLVS##stem, __VA_ARGS__)
// One row, two natives, and each word must convert to the parameter types of both exports or the
// row does not compile. Where the Java signatures differ, the stem gets a ZP and a ZS row instead:
// getitcnt returns ST in one and LONGT in the other, and strongbranch ends in INT in one and LONG
// in the other.
#define ZPS(stem, R, ...) ZP(stem, R, __VA_ARGS__) ZS(stem, R, __VA_ARGS__)

// The natives of their own shape (open, close, setdefaults, texts,
// version, names, the problem statistics) are in qelt_zelvo_Zelvo.cpp; cells, the terminate
// flag and threadInit in qelt_zelvo_ZlvThread.cpp; legacy callback
// registration in qelt_zelvo_Zelvo_callback.cpp; generic and
// model-assistance callbacks, user handles and the information families in
// qelt_zelvo_Zelvo_generic.cpp.

// ---- environment, channels, parameters, parameter sets, tuning ----
// A value these exports write into an int[] or long[] needs no element: an
// empty array gives the export the copy's room for one value, which is not
// copied back. A double[] has no copy, so it must hold its value. The set
// that paramsetfree frees is read from element 0, which must exist.
ZPS(disconnectchannel, ST, ENV, CHAN)
ZPS(flushchannel, ST, ENV, CHAN)
ZPS(flushstdchannels, ST, ENV)
ZPS(getchannels, ST, ENV, HANDLES(0), HANDLES(0), HANDLES(0), HANDLES(0))
ZPS(getchgparam, ST, ENV, INTS(0), INTS(a3), INT, INTS(0))
ZPS(getdblparam, ST, ENV, INT, DBLS(1))
ZPS(getdettime, ST, ENV, DBLS(1))
ZPS(getintparam, ST, ENV, INT, INTS(0))
ZPS(getlongparam, ST, ENV, INT, LONGS(0))
ZPS(getnumcores, ST, ENV, INTS(0))
ZPS(getparamhiername, ST, ENV, INT, TEXTOUT)
ZP(getparamname, ST, ENV, INT, TEXTOUT)
ZPS(getparamnum, ST, ENV, TEXTIN, INTS(0))
ZPS(getparamtype, ST, ENV, INT, INTS(0))
ZP(getstrparam, ST, ENV, INT, TEXTOUT)
ZPS(gettime, ST, ENV, DBLS(1))
ZPS(infodblparam, ST, ENV, INT, DBLS(1), DBLS(1), DBLS(1))
ZPS(infointparam, ST, ENV, INT, INTS(0), INTS(0), INTS(0))
ZPS(infolongparam, ST, ENV, INT, LONGS(0), LONGS(0), LONGS(0))
ZP(infostrparam, ST, ENV, INT, TEXTOUT)
ZPS(msgstr, ST, CHAN, STR)
ZPS(paramsetadddbl, ST, ENV, SET, INT, DBL)
ZPS(paramsetaddint, ST, ENV, SET, INT, INT)
ZPS(paramsetaddlong, ST, ENV, SET, INT, LONG)
ZPS(paramsetaddstr, ST, ENV, SET, INT, TEXTIN)
ZPS(paramsetapply, ST, ENV, SET)
ZPS(paramsetcopy, ST, ENV, SET, SET)
ZPS(paramsetcreate, HST, ENV, STATUS)
ZPS(paramsetdel, ST, ENV, SET, INT)
ZPS(paramsetfree, ST, ENV, HANDLES(1))
ZPS(paramsetgetdbl, ST, ENV, SET, INT, DBLS(1))
ZPS(paramsetgetids, ST, ENV, SET, INTS(0), INTS(a4), INT, INTS(0))
ZPS(paramsetgetint, ST, ENV, SET, INT, INTS(0))
ZPS(paramsetgetlong, ST, ENV, SET, INT, LONGS(0))
ZPS(paramsetgetstr, ST, ENV, SET, INT, TEXTOUT)
ZPS(paramsetreadcopy, ST, ENV, SET, TEXTIN)
ZPS(paramsetwrite, ST, ENV, SET, TEXTIN)
ZPS(readcopyparam, ST, ENV, TEXTIN)
ZPS(setdblparam, ST, ENV, INT, DBL)
ZPS(setintparam, ST, ENV, INT, INT)
ZPS(setlogfilename, ST, ENV, TEXTIN, STR)
ZPS(setlongparam, ST, ENV, INT, LONG)
ZP(setstrparam, ST, ENV, INT, TEXTIN)
ZPS(tuneparam, ST, ENV, LP, INT, INTS(a2), INTS(a2), INT, INTS(a5), DBLS(a5), INT, INTS(a8), TEXTS(a8), INTS(0))
ZPS(tuneparamprobset, ST, ENV, INT, TEXTS(a1), TEXTS(a1), INT, INTS(a4), INTS(a4), INT, INTS(a7), DBLS(a7), INT, INTS(a10), TEXTS(a10), INTS(0))
ZP(versionnumber, ST, ENV, INTS(0))
ZPS(writeparam, ST, ENV, TEXTIN)

// ---- problem building and change ----
ZP(addcols, ST, ENV, LP, INT, INT, DBLS(a2), INTS(a2), INTS(a3), DBLS(a3), DBLS(a2), DBLS(a2), STRS(a2))
ZPS(addpwl, ST, ENV, LP, INT, INT, DBL, DBL, INT, DBLS(a6), DBLS(a6), STR)
ZP(addrows, ST, ENV, LP, INT, INT, INT, DBLS(a3), BYTES(a3), INTS(a3), INTS(a4), DBLS(a4), STRS(a2), STRS(a3))
ZPS(chgbds, ST, ENV, LP, INT, INTS(a2), BYTES(a2), DBLS(a2))
ZPS(chgcoef, ST, ENV, LP, INT, INT, DBL)
ZPS(chgcoeflist, ST, ENV, LP, INT, INTS(a2), INTS(a2), DBLS(a2))
ZP(chgcolname, ST, ENV, LP, INT, INTS(a2), STRS(a2))
ZP(chgname, ST, ENV, LP, INT, INT, STR)
ZPS(chgobj, ST, ENV, LP, INT, INTS(a2), DBLS(a2))
ZPS(chgobjoffset, ST, ENV, LP, DBL)
ZPS(chgobjsen, ST, ENV, LP, INT)
ZP(chgprobname, ST, ENV, LP, STR)
ZPS(chgprobtype, ST, ENV, LP, INT)
ZPS(chgrhs, ST, ENV, LP, INT, INTS(a2), DBLS(a2))
ZPS(chgrngval, ST, ENV, LP, INT, INTS(a2), DBLS(a2))
ZP(chgrowname, ST, ENV, LP, INT, INTS(a2), STRS(a2))
ZPS(chgsense, ST, ENV, LP, INT, INTS(a2), BYTES(a2))
ZPS(cleanup, ST, ENV, LP, DBL)
ZPS(cloneprob, HST, ENV, LP, STATUS)
ZPS(completelp, ST, ENV, LP)
ZPS(copylp, ST, ENV, LP, INT, INT, INT, DBLS(a2), DBLS(a3), BYTES(a3), INTS(a2), INTS(a2), INTS(SPAN(h8, h9, a2)), DBLS(SPAN(h8, h9, a2)), DBLS(a2), DBLS(a2), DBLS(a3))
ZPS(copylpwnames, ST, ENV, LP, INT, INT, INT, DBLS(a2), DBLS(a3), BYTES(a3), INTS(a2), INTS(a2), INTS(SPAN(h8, h9, a2)), DBLS(SPAN(h8, h9, a2)), DBLS(a2), DBLS(a2), DBLS(a3), STRS(a2), STRS(a3))
ZPS(copynettolp, ST, ENV, LP, NET)
ZPS(copyobjname, ST, ENV, LP, STR)
ZPS(copyprotected, ST, ENV, LP, INT, INTS(a2))
ZPS(createprob, HST, ENV, STATUS, STR)
ZPS(delcols, ST, ENV, LP, INT, INT)
ZPS(delnames, ST, ENV, LP)
ZPS(delpwl, ST, ENV, LP, INT, INT)
ZPS(delrows, ST, ENV, LP, INT, INT)
ZPS(delsetcols, ST, ENV, LP, INTS(NCOLS))
ZPS(delsetpwl, ST, ENV, LP, INTS(NPWL))
ZPS(delsetrows, ST, ENV, LP, INTS(NROWS))
ZPS(freeprob, ST, ENV, FREED(1))
ZP(newcols, ST, ENV, LP, INT, DBLS(a2), DBLS(a2), DBLS(a2), BYTES(a2), STRS(a2))
ZP(newrows, ST, ENV, LP, INT, DBLS(a2), BYTES(a2), DBLS(a2), STRS(a2))

// ---- problem queries ----
ZPS(getcoef, ST, ENV, LP, INT, INT, DBLS(1))
ZP(getcolindex, ST, ENV, LP, STR, INTS(1))
ZPS(getcols, ST, ENV, LP, INTS(1), INTS(RANGE(a8, a9)), INTS(a6), DBLS(a6), INT, INTS(1), INT, INT)
ZPS(getlb, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getnumcols, ST, VENV, VLP)
ZPS(getnumnz, ST, VENV, VLP)
ZPS(getnumpwl, ST, VENV, VLP)
ZPS(getnumrows, ST, VENV, VLP)
ZPS(getobj, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getobjoffset, ST, ENV, LP, DBLS(1))
ZPS(getobjsen, ST, VENV, VLP)
ZPS(getprobtype, ST, VENV, VLP)
ZPS(getprotected, ST, ENV, LP, INTS(1), INTS(a4), INT, INTS(1))
ZPS(getpwl, ST, ENV, LP, INT, INTS(1), INTS(1), DBLS(1), DBLS(1), INTS(1), DBLS(a10), DBLS(a10), INT, INTS(1))
ZPS(getpwlindex, ST, ENV, LP, STR, INTS(1))
ZPS(getrhs, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getrngval, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZP(getrowindex, ST, ENV, LP, STR, INTS(1))
ZPS(getrows, ST, ENV, LP, INTS(1), INTS(RANGE(a8, a9)), INTS(a6), DBLS(a6), INT, INTS(1), INT, INT)
ZPS(getsense, ST, ENV, LP, BYTES(RANGE(a3, a4)), INT, INT)
ZPS(getub, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)

// ---- optimisers, solutions, quality, presolve and crushing ----
ZPS(baropt, ST, ENV, LP)
ZPS(basicpresolve, ST, ENV, LP, DBLS(NCOLS), DBLS(NCOLS), INTS(NROWS))
ZPS(checkdfeas, ST, ENV, LP, INTS(1))
ZPS(checkpfeas, ST, ENV, LP, INTS(1))
ZPS(checksoln, ST, ENV, LP, INTS(1))
ZPS(crushform, ST, ENV, LP, INT, INTS(a2), DBLS(a2), INTS(1), DBLS(1), INTS(RCOLS), DBLS(RCOLS))
ZPS(crushpi, ST, ENV, LP, DBLS(NROWS), DBLS(RROWS))
ZPS(crushx, ST, ENV, LP, DBLS(NCOLS), DBLS(RCOLS))
ZPS(djfrompi, ST, ENV, LP, DBLS(NROWS), DBLS(NCOLS))
ZPS(dualopt, ST, ENV, LP)
ZPS(freepresolve, ST, ENV, LP)
ZPS(getax, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZP(getbaritcnt, ST, VENV, VLP)
ZS(getbaritcnt, LONGT, VENV, VLP)
ZPS(getcolinfeas, ST, ENV, LP, DBLS(NCOLS), DBLS(RANGE(a4, a5)), INT, INT)
ZP(getcrossdexchcnt, ST, VENV, VLP)
ZS(getcrossdexchcnt, LONGT, VENV, VLP)
ZP(getcrossdpushcnt, ST, VENV, VLP)
ZS(getcrossdpushcnt, LONGT, VENV, VLP)
ZP(getcrosspexchcnt, ST, VENV, VLP)
ZS(getcrosspexchcnt, LONGT, VENV, VLP)
ZP(getcrossppushcnt, ST, VENV, VLP)
ZS(getcrossppushcnt, LONGT, VENV, VLP)
ZPS(getdblquality, ST, ENV, LP, DBLS(1), INT)
ZPS(getdj, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getdsbcnt, ST, VENV, VLP)
ZPS(getintquality, ST, ENV, LP, INTS(1), INT)
ZP(getitcnt, ST, VENV, VLP)
ZS(getitcnt, LONGT, VENV, VLP)
ZPS(getmethod, ST, VENV, VLP)
ZPS(getobjval, ST, ENV, LP, DBLS(1))
ZP(getphase1cnt, ST, VENV, VLP)
ZS(getphase1cnt, LONGT, VENV, VLP)
ZPS(getpi, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getprestat, ST, ENV, LP, INTS(1), INTS(NCOLS), INTS(NROWS), INTS(RCOLS), INTS(RROWS))
ZPS(getpsbcnt, ST, VENV, VLP)
ZPS(getredlp, ST, ENV, LP, HANDLES(1))
ZPS(getrowinfeas, ST, ENV, LP, DBLS(NCOLS), DBLS(RANGE(a4, a5)), INT, INT)
ZP(getsiftitcnt, ST, VENV, VLP)
ZS(getsiftitcnt, LONGT, VENV, VLP)
ZP(getsiftphase1cnt, ST, VENV, VLP)
ZS(getsiftphase1cnt, LONGT, VENV, VLP)
ZPS(getslack, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getstat, ST, VENV, VLP)
ZPS(getx, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(hybbaropt, ST, ENV, LP, INT)
ZPS(hybnetopt, ST, ENV, LP, INT)
ZPS(lpopt, ST, ENV, LP)
ZP(preaddrows, ST, ENV, LP, INT, INT, DBLS(a2), BYTES(a2), INTS(a2), INTS(a3), DBLS(a3), STRS(a2))
ZPS(prechgobj, ST, ENV, LP, INT, INTS(a2), DBLS(a2))
ZPS(presolve, ST, ENV, LP, INT)
ZPS(primopt, ST, ENV, LP)
ZPS(siftopt, ST, ENV, LP)
ZPS(slackfromx, ST, ENV, LP, DBLS(NCOLS), DBLS(NROWS))
ZPS(solninfo, ST, ENV, LP, INTS(1), INTS(1), INTS(1), INTS(1))
ZPS(solution, ST, ENV, LP, INTS(1), DBLS(1), DBLS(NCOLS), DBLS(NROWS), DBLS(NROWS), DBLS(NCOLS))
ZPS(uncrushform, ST, ENV, LP, INT, INTS(a2), DBLS(a2), INTS(1), DBLS(1), INTS(NCOLS), DBLS(NCOLS))
ZPS(uncrushpi, ST, ENV, LP, DBLS(NROWS), DBLS(RROWS))
ZPS(uncrushx, ST, ENV, LP, DBLS(NCOLS), DBLS(RCOLS))
ZPS(unscaleprob, ST, ENV, LP)

// ---- bases and advanced simplex ----
ZPS(binvacol, ST, ENV, LP, INT, DBLS(NROWS))
ZPS(binvarow, ST, ENV, LP, INT, DBLS(NCOLS))
ZPS(binvcol, ST, ENV, LP, INT, DBLS(NROWS))
ZPS(binvrow, ST, ENV, LP, INT, DBLS(NROWS))
ZPS(btran, ST, ENV, LP, DBLS(NROWS))
ZPS(copybase, ST, ENV, LP, INTS(NCOLS), INTS(NROWS))
ZPS(copybasednorms, ST, ENV, LP, INTS(NCOLS), INTS(NROWS), DBLS(NROWS))
ZPS(copydnorms, ST, ENV, LP, DBLS(a4), INTS(a4), INT)
ZPS(copypnorms, ST, ENV, LP, DBLS(a4), DBLS(NROWS), INT)
ZPS(copystart, ST, ENV, LP, INTS(NCOLS), INTS(NROWS), DBLS(NCOLS), DBLS(NROWS), DBLS(NCOLS), DBLS(NROWS))
ZPS(dratio, ST, ENV, LP, INTS(a3), INT, DBLS(a3), DBLS(a3), INTS(a3), INTS(a3), INTS(a3), INTS(a3))
ZPS(dualfarkas, ST, ENV, LP, DBLS(NROWS), DBLS(1))
ZPS(ftran, ST, ENV, LP, DBLS(NROWS))
ZPS(getbase, ST, ENV, LP, INTS(NCOLS), INTS(NROWS))
ZPS(getbasednorms, ST, ENV, LP, INTS(NCOLS), INTS(NROWS), DBLS(NROWS))
ZPS(getbhead, ST, ENV, LP, INTS(NROWS), DBLS(NROWS))
ZPS(getdnorms, ST, ENV, LP, DBLS(NROWS), INTS(NROWS), INTS(1))
ZPS(getgrad, ST, ENV, LP, INT, INTS(NROWS), DBLS(NROWS))
ZPS(getijdiv, ST, ENV, LP, INTS(1), INTS(1))
ZPS(getijrow, ST, ENV, LP, INT, INT, INTS(1))
ZPS(getpnorms, ST, ENV, LP, DBLS(NCOLS), DBLS(NROWS), INTS(1))
ZPS(getray, ST, ENV, LP, DBLS(NCOLS))
ZPS(getweight, ST, ENV, LP, INT, INTS(a2 > 0 ? int64_t(a2) + 1 : 0), INTS(BEGSPAN(h3, a2)), DBLS(BEGSPAN(h3, a2)), DBLS(a2), INT)
ZPS(killdnorms, ST, PLP)
ZPS(killpnorms, ST, PLP)
ZPS(mdleave, ST, ENV, LP, INTS(a3), INT, DBLS(a3), DBLS(a3))
ZPS(pivot, ST, ENV, LP, INT, INT, INT)
ZPS(pivotin, ST, ENV, LP, INTS(a3), INT)
ZPS(pivotout, ST, ENV, LP, INTS(a3), INT)
ZPS(pratio, ST, ENV, LP, INTS(a3), INT, DBLS(a3), DBLS(a3), INTS(a3), INTS(a3), INTS(a3), INTS(a3), INTS(a3), INTS(a3))
ZPS(setphase2, ST, ENV, LP)
ZP(strongbranch, ST, ENV, LP, INTS(a3), INT, DBLS(a3), DBLS(a3), INT)
ZS(strongbranch, ST, ENV, LP, INTS(a3), INT, DBLS(a3), DBLS(a3), LONG)
ZPS(tightenbds, ST, ENV, LP, INT, INTS(a2), BYTES(a2), DBLS(a2))

// ---- sensitivity, conflicts, feasibility relaxation, robust ----
ZPS(boundsa, ST, ENV, LP, INT, INT, DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)))
ZPS(feasopt, ST, ENV, LP, DBLS(NROWS), DBLS(NROWS), DBLS(NCOLS), DBLS(NCOLS))
ZPS(feasoptext, ST, ENV, LP, INT, INT, DBLS(a2), INTS(a2), INTS(a3), BYTES(a3))
ZPS(getconflict, ST, ENV, LP, INTS(1), INTS(NCONFROWS), INTS(NCONFROWS), INTS(1), INTS(NCONFCOLS), INTS(NCONFCOLS), INTS(1))
ZPS(getconflictext, ST, ENV, LP, INTS(RANGE(a3, a4)), INT, INT)
ZPS(getconflictgroups, ST, ENV, LP, INTS(1), DBLS(RANGE(a9, a10)), INTS(RANGE(a9, a10)), INTS(a7), BYTES(a7), INT, INTS(1), INT, INT)
ZPS(getconflictnumgroups, ST, VENV, VLP)
ZP(getconflictnumpasses, ST, VENV, VLP)
ZS(getconflictnumpasses, LONGT, VENV, VLP)
ZPS(objsa, ST, ENV, LP, INT, INT, DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)))
ZPS(refineconflict, ST, ENV, LP, INTS(1), INTS(1))
ZPS(refineconflictext, ST, ENV, LP, INT, INT, DBLS(a2), INTS(a2), INTS(a3), BYTES(a3))
ZPS(rhssa, ST, ENV, LP, INT, INT, DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)))
ZPS(robustopt, ST, ENV, LP, LP, LP, DBL, DBLS(NROWS))

// ---- files ----
ZPS(clpwrite, ST, ENV, LP, TEXTIN)
ZPS(dperwrite, ST, ENV, LP, TEXTIN, DBL)
ZPS(dualwrite, ST, ENV, LP, TEXTIN, DBLS(1))
ZPS(embwrite, ST, ENV, LP, TEXTIN)
ZPS(mbasewrite, ST, ENV, LP, TEXTIN)
ZPS(pperwrite, ST, ENV, LP, TEXTIN, DBL)
ZPS(preslvwrite, ST, ENV, LP, TEXTIN, DBLS(1))
ZPS(readcopybase, ST, ENV, LP, TEXTIN)
ZPS(readcopyprob, ST, ENV, LP, TEXTIN, TEXTIN)
ZPS(readcopysol, ST, ENV, LP, TEXTIN)
ZPS(readcopystartinfo, ST, ENV, LP, TEXTIN)
ZPS(solwrite, ST, ENV, LP, TEXTIN)
ZPS(writeprob, ST, ENV, LP, TEXTIN, TEXTIN)

// Words of the callback natives and the required arrays.
#define ZJ_JT_CBD jlong
#define ZJ_JT_NODEH jobject
#define ZJ_HOLDER_NODEH zjni::NodeHandle
#define ZJ_NEED_NODEH
#define ZJ_JT_CTX jlong
#define ZJ_JT_REQINTS(n) jintArray
#define ZJ_JT_REQDBLS(n) jdoubleArray
#define ZJ_HOLDER_CBD zjni::AnyHandle
#define ZJ_HOLDER_CTX zjni::HandleVal<ZLVCALLBACKCONTEXT>
#define ZJ_HOLDER_REQINTS(n) zjni::RequiredIntArray
#define ZJ_HOLDER_REQDBLS(n) zjni::RequiredDoubleElems
#define ZJ_NEED_CBD
#define ZJ_NEED_CTX
#define ZJ_NEED_REQINTS(n) , int64_t(n)
#define ZJ_NEED_REQDBLS(n) , int64_t(n)

// Counts of the problem's own items, for the marks arrays and per-item
// results; 0 when the handles do not denote a problem. They are read through
// the library's own entries, not the exports, so that a session recording
// the Java caller's calls does not record these reads as calls of its own.
#define NMIPSTARTS zjni::problem_count(a0, a1, api_getnummipstarts)
#define NSOS zjni::problem_count(a0, a1, api_getnumsos)
#define NINDS zjni::problem_count(a0, a1, api_getnumindconstrs)
#define NQCS zjni::problem_count(a0, a1, api_getnumqconstrs)
#define NFILTERS zjni::problem_count(a0, a1, api_getsolnpoolnumfilters)
#define NPOOL zjni::problem_count(a0, a1, api_getsolnpoolnumsolns)
#define NPRIOS zjni::problem_count(a0, a1, api_Egetnumprios)
#define NARCS zjni::network_count(a0, a1, api_NETgetnumarcs)
#define NNODES zjni::network_count(a0, a1, api_NETgetnumnodes)

// ---- MIP data ----
ZPS(addindconstr, ST, ENV, LP, INT, INT, INT, DBL, INT, INTS(a4), DBLS(a4), STR)
ZPS(addindconstraints, ST, ENV, LP, INT, INTS(a2), INTS(a2), INTS(a2), INT, DBLS(a2), BYTES(a2), INTS(a2), INTS(a6), DBLS(a6), STRS(a2))
ZPS(addlazyconstraints, ST, ENV, LP, INT, INT, DBLS(a2), BYTES(a2), INTS(a2), INTS(a3), DBLS(a3), STRS(a2))
ZP(addmipstarts, ST, ENV, LP, INT, INT, INTS(a2), INTS(a3), DBLS(a3), INTS(a2), STRS(a2))
ZP(addsos, ST, ENV, LP, INT, INT, BYTES(a2), INTS(a2), INTS(a3), DBLS(a3), STRS(a2))
ZPS(addusercuts, ST, ENV, LP, INT, INT, DBLS(a2), BYTES(a2), INTS(a2), INTS(a3), DBLS(a3), STRS(a2))
ZPS(chgctype, ST, ENV, LP, INT, INTS(a2), BYTES(a2))
ZPS(chgmipstarts, ST, ENV, LP, INT, INTS(a2), INT, INTS(a2), INTS(a4), DBLS(a4), INTS(a2))
ZPS(copyctype, ST, ENV, LP, BYTES(NCOLS))
ZPS(copyorder, ST, ENV, LP, INT, INTS(a2), INTS(a2), INTS(a2))
ZP(copysos, ST, ENV, LP, INT, INT, BYTES(a2), INTS(a2), INTS(a3), DBLS(a3), STRS(a2))
ZPS(delindconstrs, ST, ENV, LP, INT, INT)
ZPS(delmipstarts, ST, ENV, LP, INT, INT)
ZPS(delsetmipstarts, ST, ENV, LP, INTS(NMIPSTARTS))
ZPS(delsetsos, ST, ENV, LP, INTS(NSOS))
ZPS(delsos, ST, ENV, LP, INT, INT)
ZPS(freelazyconstraints, ST, ENV, LP)
ZPS(freeusercuts, ST, ENV, LP)
ZPS(getctype, ST, ENV, LP, BYTES(RANGE(a3, a4)), INT, INT)
ZPS(getindconstr, ST, ENV, LP, INTS(1), INTS(1), INTS(1), DBLS(1), BYTES(1), INTS(a9), DBLS(a9), INT, INTS(1), INT)
ZPS(getindconstraints, ST, ENV, LP, INTS(RANGE(a13, a14)), INTS(RANGE(a13, a14)), INTS(RANGE(a13, a14)), INTS(1), DBLS(RANGE(a13, a14)), BYTES(RANGE(a13, a14)), INTS(RANGE(a13, a14)), INTS(a11), DBLS(a11), INT, INTS(1), INT, INT)
ZP(getindconstrindex, ST, ENV, LP, STR, INTS(1))
ZPS(getindconstrinfeas, ST, ENV, LP, DBLS(NCOLS), DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getindconstrslack, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZP(getmipstartindex, ST, ENV, LP, STR, INTS(1))
ZPS(getmipstarts, ST, ENV, LP, INTS(1), INTS(RANGE(a9, a10)), INTS(a7), DBLS(a7), INTS(RANGE(a9, a10)), INT, INTS(1), INT, INT)
ZPS(getnumindconstrs, ST, VENV, VLP)
ZPS(getnumlazyconstraints, ST, VENV, VLP)
ZPS(getnummipstarts, ST, VENV, VLP)
ZPS(getnumsos, ST, VENV, VLP)
ZPS(getnumusercuts, ST, VENV, VLP)
ZPS(getorder, ST, ENV, LP, INTS(1), INTS(a6), INTS(a6), INTS(a6), INT, INTS(1))
ZPS(getsos, ST, ENV, LP, INTS(1), BYTES(RANGE(a9, a10)), INTS(RANGE(a9, a10)), INTS(a7), DBLS(a7), INT, INTS(1), INT, INT)
ZP(getsosindex, ST, ENV, LP, STR, INTS(1))
ZPS(getsosinfeas, ST, ENV, LP, DBLS(NCOLS), DBLS(RANGE(a4, a5)), INT, INT)
ZPS(indconstrslackfromx, ST, ENV, LP, DBLS(NCOLS), DBLS(NINDS))
ZPS(ordwrite, ST, ENV, LP, TEXTIN)
ZPS(readcopymipstarts, ST, ENV, LP, TEXTIN)
ZP(readcopyorder, ST, ENV, LP, TEXTIN)
ZPS(refinemipstartconflict, ST, ENV, LP, INT, INTS(1), INTS(1))
ZPS(refinemipstartconflictext, ST, ENV, LP, INT, INT, INT, DBLS(a3), INTS(a3), INTS(a4), BYTES(a4))
ZPS(writemipstarts, ST, ENV, LP, TEXTIN, INT, INT)

// ---- MIP optimisation, solution pool, MIP counters ----
ZP(addsolnpooldivfilter, ST, ENV, LP, DBL, DBL, INT, INTS(a4), DBLS(a4), DBLS(a4), STR)
ZP(addsolnpoolrngfilter, ST, ENV, LP, DBL, DBL, INT, INTS(a4), DBLS(a4), STR)
ZPS(bendersopt, ST, ENV, LP)
ZPS(chgprobtypesolnpool, ST, ENV, LP, INT, INT)
ZPS(delsetsolnpoolfilters, ST, ENV, LP, INTS(NFILTERS))
ZPS(delsetsolnpoolsolns, ST, ENV, LP, INTS(NPOOL))
ZPS(delsolnpoolfilters, ST, ENV, LP, INT, INT)
ZPS(delsolnpoolsolns, ST, ENV, LP, INT, INT)
ZPS(fltwrite, ST, ENV, LP, TEXTIN)
ZPS(getbestobjval, ST, ENV, LP, DBLS(1))
ZPS(getcutoff, ST, ENV, LP, DBLS(1))
ZP(getmipitcnt, ST, VENV, VLP)
ZS(getmipitcnt, LONGT, VENV, VLP)
ZPS(getmiprelgap, ST, ENV, LP, DBLS(1))
ZP(getnodecnt, ST, VENV, VLP)
ZS(getnodecnt, LONGT, VENV, VLP)
ZP(getnodeint, ST, VENV, VLP)
ZS(getnodeint, LONGT, VENV, VLP)
ZP(getnodeleftcnt, ST, VENV, VLP)
ZS(getnodeleftcnt, LONGT, VENV, VLP)
ZPS(getnumbin, ST, VENV, VLP)
ZPS(getnumcuts, ST, ENV, LP, INT, INTS(1))
ZPS(getnumint, ST, VENV, VLP)
ZPS(getnumsemicont, ST, VENV, VLP)
ZPS(getnumsemiint, ST, VENV, VLP)
ZPS(getsolnpooldblquality, ST, ENV, LP, INT, DBLS(1), INT)
ZPS(getsolnpooldivfilter, ST, ENV, LP, DBLS(1), DBLS(1), INTS(1), INTS(a8), DBLS(a8), DBLS(a8), INT, INTS(1), INT)
ZP(getsolnpoolfilterindex, ST, ENV, LP, STR, INTS(1))
ZPS(getsolnpoolfiltertype, ST, ENV, LP, INTS(1), INT)
ZPS(getsolnpoolintquality, ST, ENV, LP, INT, INTS(1), INT)
ZPS(getsolnpoolmeanobjval, ST, ENV, LP, DBLS(1))
ZPS(getsolnpoolnumfilters, ST, VENV, VLP)
ZPS(getsolnpoolnumreplaced, ST, VENV, VLP)
ZPS(getsolnpoolnumsolns, ST, VENV, VLP)
ZPS(getsolnpoolobjval, ST, ENV, LP, INT, DBLS(1))
ZPS(getsolnpoolqconstrslack, ST, ENV, LP, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getsolnpoolrngfilter, ST, ENV, LP, DBLS(1), DBLS(1), INTS(1), INTS(a7), DBLS(a7), INT, INTS(1), INT)
ZPS(getsolnpoolslack, ST, ENV, LP, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZP(getsolnpoolsolnindex, ST, ENV, LP, STR, INTS(1))
ZPS(getsolnpoolx, ST, ENV, LP, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getsubmethod, ST, VENV, VLP)
ZPS(getsubstat, ST, VENV, VLP)
ZPS(mipopt, ST, ENV, LP)
ZPS(populate, ST, ENV, LP)
ZPS(readcopysolnpoolfilters, ST, ENV, LP, TEXTIN)
ZPS(solwritesolnpool, ST, ENV, LP, INT, TEXTIN)
ZPS(solwritesolnpoolall, ST, ENV, LP, TEXTIN)

// ---- networks (a1 is the network) ----
ZP(NETaddarcs, ST, ENV, NET, INT, INTS(a2), INTS(a2), DBLS(a2), DBLS(a2), DBLS(a2), STRS(a2))
ZP(NETaddnodes, ST, ENV, NET, INT, DBLS(a2), STRS(a2))
ZPS(NETbasewrite, ST, ENV, NET, TEXTIN)
ZP(NETchgarcname, ST, ENV, NET, INT, INTS(a2), STRS(a2))
ZPS(NETchgarcnodes, ST, ENV, NET, INT, INTS(a2), INTS(a2), INTS(a2))
ZPS(NETchgbds, ST, ENV, NET, INT, INTS(a2), BYTES(a2), DBLS(a2))
ZPS(NETchgname, ST, ENV, NET, INT, INT, STR)
ZP(NETchgnodename, ST, ENV, NET, INT, INTS(a2), STRS(a2))
ZPS(NETchgobj, ST, ENV, NET, INT, INTS(a2), DBLS(a2))
ZPS(NETchgobjsen, ST, ENV, NET, INT)
ZPS(NETchgsupply, ST, ENV, NET, INT, INTS(a2), DBLS(a2))
ZPS(NETcopybase, ST, ENV, NET, INTS(NARCS), INTS(NNODES))
ZP(NETcopynet, ST, ENV, NET, INT, INT, DBLS(a3), STRS(a3), INT, INTS(a6), INTS(a6), DBLS(a6), DBLS(a6), DBLS(a6), STRS(a6))
ZPS(NETcreateprob, HST, ENV, STATUS, STR)
ZPS(NETdelarcs, ST, ENV, NET, INT, INT)
ZPS(NETdelnodes, ST, ENV, NET, INT, INT)
ZPS(NETdelset, ST, ENV, NET, INTS(NNODES), INTS(NARCS))
// One arc per column and at most one slack arc per row; one node per row and
// the root.
ZPS(NETextract, ST, ENV, NET, LP, INTS(zjni::problem_cols(a0, a2) + zjni::problem_rows(a0, a2)),
    INTS(zjni::problem_rows(a0, a2) + 1))
ZPS(NETfreeprob, ST, ENV, FREED(1))
ZPS(NETgetarcindex, ST, ENV, NET, STR, INTS(1))
ZPS(NETgetarcnodes, ST, ENV, NET, INTS(RANGE(a4, a5)), INTS(RANGE(a4, a5)), INT, INT)
ZPS(NETgetbase, ST, ENV, NET, INTS(NARCS), INTS(NNODES))
ZPS(NETgetdj, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZP(NETgetitcnt, ST, VENV, VNET)
ZS(NETgetitcnt, LONGT, VENV, VNET)
ZPS(NETgetlb, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETgetnodearcs, ST, ENV, NET, INTS(1), INTS(RANGE(a7, a8)), INTS(a5), INT, INTS(1), INT, INT)
ZPS(NETgetnodeindex, ST, ENV, NET, STR, INTS(1))
ZPS(NETgetnumarcs, ST, VENV, VNET)
ZPS(NETgetnumnodes, ST, VENV, VNET)
ZPS(NETgetobj, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETgetobjsen, ST, VENV, VNET)
ZPS(NETgetobjval, ST, ENV, NET, DBLS(1))
ZP(NETgetphase1cnt, ST, VENV, VNET)
ZS(NETgetphase1cnt, LONGT, VENV, VNET)
ZPS(NETgetpi, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETgetslack, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETgetstat, ST, VENV, VNET)
ZPS(NETgetsupply, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETgetub, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETgetx, ST, ENV, NET, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(NETprimopt, ST, ENV, NET)
ZPS(NETreadcopybase, ST, ENV, NET, TEXTIN)
ZPS(NETreadcopyprob, ST, ENV, NET, TEXTIN)
ZPS(NETsolninfo, ST, ENV, NET, INTS(1), INTS(1))
ZPS(NETsolution, ST, ENV, NET, INTS(1), DBLS(1), DBLS(NARCS), DBLS(NNODES), DBLS(NNODES), DBLS(NARCS))
ZPS(NETwriteprob, ST, ENV, NET, TEXTIN, TEXTIN)

// ---- quadratic objective and constraints ----
// A count or surplus written into an int[] needs no element, as in the
// environment natives; a double[] or byte[] must hold its value.
ZPS(addqconstr, ST, ENV, LP, INT, INT, DBL, INT, INTS(a2), DBLS(a2), INTS(a3), INTS(a3), DBLS(a3), STR)
ZPS(chgqpcoef, ST, ENV, LP, INT, INT, DBL)
ZPS(copyqpsep, ST, ENV, LP, DBLS(NCOLS))
ZPS(copyquad, ST, ENV, LP, INTS(NCOLS), INTS(NCOLS), INTS(SPAN(h2, h3, int(NCOLS))), DBLS(SPAN(h2, h3, int(NCOLS))))
ZPS(delqconstrs, ST, ENV, LP, INT, INT)
ZPS(getnumqconstrs, ST, VENV, VLP)
ZPS(getnumqpnz, ST, VENV, VLP)
ZPS(getnumquad, ST, VENV, VLP)
ZPS(getqconstr, ST, ENV, LP, INTS(0), INTS(0), DBLS(1), BYTES(1), INTS(a8), DBLS(a8), INT, INTS(0), INTS(a13), INTS(a13), DBLS(a13), INT, INTS(0), INT)
ZPS(getqconstrdslack, ST, ENV, LP, INT, INTS(0), INTS(a6), DBLS(a6), INT, INTS(0))
ZPS(getqconstrindex, ST, ENV, LP, STR, INTS(0))
ZPS(getqconstrinfeas, ST, ENV, LP, DBLS(NCOLS), DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getqconstrslack, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(getqpcoef, ST, ENV, LP, INT, INT, DBLS(1))
ZPS(getquad, ST, ENV, LP, INTS(0), INTS(RANGE(a8, a9)), INTS(a6), DBLS(a6), INT, INTS(0), INT, INT)
ZPS(getxqxax, ST, ENV, LP, DBLS(RANGE(a3, a4)), INT, INT)
ZPS(qconstrslackfromx, ST, ENV, LP, DBLS(NCOLS), DBLS(NQCS))
ZPS(qpdjfrompi, ST, ENV, LP, DBLS(NROWS), DBLS(NCOLS), DBLS(NCOLS))
ZPS(qpindefcertificate, ST, ENV, LP, DBLS(NCOLS))
ZPS(qpopt, ST, ENV, LP)
ZPS(qpuncrushpi, ST, ENV, LP, DBLS(NROWS), DBLS(RROWS), DBLS(NCOLS))

// ---- annotations and multiple objectives ----
ZPS(deldblannotation, ST, ENV, LP, INT)
ZPS(deldblannotations, ST, ENV, LP, INT, INT)
ZPS(dellongannotation, ST, ENV, LP, INT)
ZPS(dellongannotations, ST, ENV, LP, INT, INT)
ZPS(getdblannotationdefval, ST, ENV, LP, INT, DBLS(1))
ZPS(getdblannotationindex, ST, ENV, LP, STR, INTS(1))
ZPS(getdblannotations, ST, ENV, LP, INT, INT, DBLS(RANGE(a5, a6)), INT, INT)
ZPS(getlongannotationdefval, ST, ENV, LP, INT, LONGS(1))
ZPS(getlongannotationindex, ST, ENV, LP, STR, INTS(1))
ZPS(getlongannotations, ST, ENV, LP, INT, INT, LONGS(RANGE(a5, a6)), INT, INT)
ZPS(getnumdblannotations, ST, VENV, VLP)
ZPS(getnumlongannotations, ST, VENV, VLP)
ZPS(getnumobjs, ST, VENV, VLP)
ZPS(multiobjchgattribs, ST, ENV, LP, INT, DBL, DBL, INT, DBL, DBL, STR)
ZS(multiobjgetcntinfo, ST, ENV, LP, INT, LONGS(1), INT)
ZPS(multiobjgetdblinfo, ST, ENV, LP, INT, DBLS(1), INT)
ZS(multiobjgetdiminfo, ST, ENV, LP, INT, INTS(1), INT)
ZPS(multiobjgetindex, ST, ENV, LP, STR, INTS(1))
ZPS(multiobjgetintinfo, ST, ENV, LP, INT, INTS(1), INT)
ZPS(multiobjgetlonginfo, ST, ENV, LP, INT, LONGS(1), INT)
ZPS(multiobjgetnumsolves, ST, VENV, VLP)
ZPS(multiobjgetobj, ST, ENV, LP, INT, DBLS(RANGE(a4, a5)), INT, INT, DBLS(1), DBLS(1), INTS(1), DBLS(1), DBLS(1))
ZPS(multiobjgetobjval, ST, ENV, LP, INT, DBLS(1))
ZPS(multiobjgetobjvalbypriority, ST, ENV, LP, INT, DBLS(1))
ZP(multiobjopt, ST, ENV, LP, HANDLES(NPRIOS))
ZPS(multiobjsetobj, ST, ENV, LP, INT, INT, INTS(a3), DBLS(a3), DBL, DBL, INT, DBL, DBL, STR)
ZPS(newdblannotation, ST, ENV, LP, STR, DBL)
ZPS(newlongannotation, ST, ENV, LP, STR, LONG)
ZPS(readcopyannotations, ST, ENV, LP, TEXTIN)
ZPS(setdblannotations, ST, ENV, LP, INT, INT, INT, INTS(a4), DBLS(a4))
ZPS(setlongannotations, ST, ENV, LP, INT, INT, INT, INTS(a4), LONGS(a4))
ZPS(setnumobjs, ST, ENV, LP, INT)
ZPS(writeannotations, ST, ENV, LP, TEXTIN)
ZPS(writebendersannotation, ST, ENV, LP, TEXTIN)

// ---- extension group (plain width only) ----
// The exports write their one-element and fixed-size results without
// testing the pointers: those arrays are required (REQ words, 1004 for a
// null array, 1003 for a short one).
ZP(Eaddabs, ST, ENV, LP, INT, INT, STR)
ZP(Eaddmaxexpr, ST, ENV, LP, INT, DBL, INT, INT, INTS(a4), INTS(a5), DBLS(a5), STR)
ZP(Eaddminexpr, ST, ENV, LP, INT, DBL, INT, INT, INTS(a4), INTS(a5), DBLS(a5), STR)
ZP(Eaddpwl, ST, ENV, LP, INT, INT, DBLS(a3), INT, DBLS(a5), DBL, DBL, INT, STR)
ZP(Eaggregatevars, ST, ENV, LP, INT, INT, BYTES(NCOLS))
ZP(EcacheNewCols, ST, ENV, LP, INT, DBLS(a2), DBLS(a2), DBLS(a2), BYTES(a2), STRS(a2))
ZP(EcacheNewNZsByNZ, ST, ENV, LP, INT, INTS(a2), INTS(a2), DBLS(a2))
ZP(EcacheNewRows, ST, ENV, LP, INT, DBLS(a2), BYTES(a2), DBLS(a2), STRS(a2))
ZP(Ecangetbase, ST, VENV, VLP)
ZP(Echgqcname, ST, ENV, LP, INT, INTS(a2), STRS(a2))
ZP(Echgsosname, ST, ENV, LP, INT, INTS(a2), STRS(a2))
ZP(Edelgconstrs, ST, ENV, LP, INT, INT, INT)
ZP(Eencodedstrparam, ST, ENV, INT, REQINTS(1))
ZP(Efeasopt, ST, ENV, LP, DBLS(NROWS), DBLS(NROWS), DBLS(NCOLS), DBLS(NCOLS), DBLS(NQCS))
ZP(Efixparam, ST, ENV, INT)
ZP(Egethist, ST, ENV, LP, INT, REQINTS(zjni::hist_need(a0, a1, a2)))
ZP(Egetmaxthreads, ST, VENV)
ZP(Egetnulbytes, ST, ENV, REQINTS(1))
ZP(Egetnumgconstrs, ST, VENV, VLP, INT)
ZP(Egetnumprios, ST, VENV, VLP)
ZP(Egetnumrownz, ST, VENV, VLP, INTS(NROWS))
ZP(Egetorigcolind, ST, VENV, VLP, INT)
ZP(Egetorigrowind, ST, VENV, VLP, INT)
ZP(Egetqualitymetrics, ST, ENV, LP, INT, REQDBLS(26), REQINTS(10))
ZP(Egetrootticks, ST, ENV, LP, REQDBLS(1), REQDBLS(1))
ZP(Egetsolnpoolfilter, ST, ENV, LP, INTS(1), DBLS(1), DBLS(1), INTS(1), INTS(a9), DBLS(a9), DBLS(a9), INT, INTS(1), INT)
ZP(EgetThreadNumber, ST, VENV)
ZP(Eismultiobj, ST, VENV, VLP)
ZP(Erangesa, ST, ENV, LP, INT, INT, DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)), DBLS(RANGE(a2, a3)))
ZP(Erunseeds, ST, ENV, LP, INT)
ZP(Esetnamedef, ST, ENV, BYTES(0), INT)
ZP(Esetobjoffset, ST, ENV, LP, DBL)
ZP(Eshowquality, ST, ENV, LP, INT)

// ---- legacy callback context (env and callback data of the running call) ----
// A single value written into an int[], long[] or long[]h (a count, a
// status, a problem handle, a node's sequence number) needs no element, as
// in the environment natives; a double[] must hold its value.
ZPS(cutcallbackadd, ST, ENV, CBD, INT, INT, DBL, INT, INTS(a3), DBLS(a3), INT)
ZPS(cutcallbackaddlocal, ST, ENV, CBD, INT, INT, DBL, INT, INTS(a3), DBLS(a3))
ZPS(getcallbackbranchconstraints, ST, ENV, CBD, INT, INT, INTS(0), INTS(0), DBLS(NBRROWS), BYTES(NBRROWS), INTS(NBRROWS), INTS(a11), DBLS(a11), INT, INTS(0))
ZPS(getcallbackctype, ST, ENV, CBD, INT, BYTES(RANGE(a4, a5)), INT, INT)
ZPS(getcallbackgloballb, ST, ENV, CBD, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getcallbackglobalub, ST, ENV, CBD, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getcallbackincumbent, ST, ENV, CBD, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getcallbacklp, ST, ENV, CBD, INT, HANDLES(0))
ZPS(getcallbacknodeintfeas, ST, ENV, CBD, INT, INTS(RANGE(a4, a5)), INT, INT)
ZPS(getcallbacknodelb, ST, ENV, CBD, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZP(getcallbacknodelp, ST, ENV, CBD, INT, HANDLES(0))
ZPS(getcallbacknodeobjval, ST, ENV, CBD, INT, DBLS(1))
ZPS(getcallbacknodestat, ST, ENV, CBD, INT, INTS(0))
ZPS(getcallbacknodeub, ST, ENV, CBD, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getcallbacknodex, ST, ENV, CBD, INT, DBLS(RANGE(a4, a5)), INT, INT)
ZPS(getcallbackorder, ST, ENV, CBD, INT, INTS(RANGE(a5, a6)), INTS(RANGE(a5, a6)), INT, INT)
ZPS(getcallbackpseudocosts, ST, ENV, CBD, INT, DBLS(RANGE(a5, a6)), DBLS(RANGE(a5, a6)), INT, INT)

// ---- generic callback context (a0 is the context of the running call) ----
ZPS(callbackaddusercuts, ST, CTX, INT, INT, DBLS(a1), BYTES(a1), INTS(a1), INTS(a2), DBLS(a2), INTS(a1), INTS(a1))
ZPS(callbackcandidateispoint, ST, CTX, INTS(1))
ZPS(callbackcandidateisray, ST, CTX, INTS(1))
ZPS(callbackexitcutloop, ST, CTX)
ZPS(callbackgetcandidatepoint, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT, DBLS(1))
ZPS(callbackgetcandidateray, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT)
ZPS(callbackgetgloballb, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT)
ZPS(callbackgetglobalub, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT)
ZPS(callbackgetincumbent, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT, DBLS(1))
ZPS(callbackgetinfodbl, ST, CTX, INT, DBLS(1))
ZPS(callbackgetinfoint, ST, CTX, INT, INTS(1))
ZPS(callbackgetinfolong, ST, CTX, INT, LONGS(1))
ZPS(callbackgetlocallb, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT)
ZPS(callbackgetlocalub, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT)
ZPS(callbackgetrelaxationpi, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT, DBLS(RANGE(a6, a7)), INTS(RANGE(a6, a7)), INT, INT, DBLS(1))
ZPS(callbackgetrelaxationpoint, ST, CTX, DBLS(RANGE(a2, a3)), INT, INT, DBLS(1))
ZPS(callbackgetrelaxationstatus, ST, CTX, INTS(1), LONG)
ZP(callbackmakebranch, ST, CTX, INT, INTS(a1), BYTES(a1), DBLS(a1), INT, INT, DBLS(a5), BYTES(a5), INTS(a5), INTS(a6), DBLS(a6), DBL, INTS(1))
ZS(callbackmakebranch, ST, CTX, INT, INTS(a1), BYTES(a1), DBLS(a1), INT, INT, DBLS(a5), BYTES(a5), INTS(a5), INTS(a6), DBLS(a6), DBL, LONGS(1))
ZPS(callbackpostheursoln, ST, CTX, INT, INTS(a1), DBLS(a1), DBL, INT)
ZPS(callbackprunenode, ST, CTX)
ZPS(callbackrejectcandidate, ST, CTX, INT, INT, DBLS(a1), BYTES(a1), INTS(a1), INTS(a2), DBLS(a2))
ZPS(callbackrejectcandidatelocal, ST, CTX, INT, INT, DBLS(a1), BYTES(a1), INTS(a1), INTS(a2), DBLS(a2))

// ---- legacy branch natives: the Object is the new node's user handle ----
ZP(branchcallbackbranchasZELVO, ST, ENV, CBD, INT, INT, NODEH, INTS(0))
ZS(branchcallbackbranchasZELVO, ST, ENV, CBD, INT, INT, NODEH, LONGS(0))
ZP(branchcallbackbranchbds, ST, ENV, CBD, INT, INT, INTS(a3), BYTES(a3), DBLS(a3), DBL, NODEH, INTS(0))
ZS(branchcallbackbranchbds, ST, ENV, CBD, INT, INT, INTS(a3), BYTES(a3), DBLS(a3), DBL, NODEH, LONGS(0))
ZP(branchcallbackbranchconstraints, ST, ENV, CBD, INT, INT, INT, DBLS(a3), BYTES(a3), INTS(a3), INTS(a4), DBLS(a4), DBL, NODEH, INTS(0))
ZS(branchcallbackbranchconstraints, ST, ENV, CBD, INT, INT, INT, DBLS(a3), BYTES(a3), INTS(a3), INTS(a4), DBLS(a4), DBL, NODEH, LONGS(0))
ZP(branchcallbackbranchgeneral, ST, ENV, CBD, INT, INT, INTS(a3), BYTES(a3), DBLS(a3), INT, INT, DBLS(a7), BYTES(a7), INTS(a7), INTS(a8), DBLS(a8), DBL, NODEH, INTS(0))
ZS(branchcallbackbranchgeneral, ST, ENV, CBD, INT, INT, INTS(a3), BYTES(a3), DBLS(a3), INT, INT, DBLS(a7), BYTES(a7), INTS(a7), INTS(a8), DBLS(a8), DBL, NODEH, LONGS(0))
