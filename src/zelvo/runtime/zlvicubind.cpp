#include "zelvo/runtime/zlvicubind.h"

#ifndef ZELVO_BIND_DIRECT
#include "zelvo/runtime/zlvlibbind.h"

// The library's path as the build found it, when it found one.
#ifndef ZELVO_ICU_LIBRARY
#define ZELVO_ICU_LIBRARY nullptr
#endif
#endif

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>

#include <unicode/uclean.h>
#include <unicode/uvernum.h>

// ICU's headers rename every routine to carry the library's version
// (ucnv_open becomes ucnv_open_72); expanding the name through one macro
// level gives the symbol the library exports.
#define ZLVICU_NAME2(x) #x
#define ZLVICU_NAME(x) ZLVICU_NAME2(x)

#define ZLVICU_ROUTINES(X)                                                                                     \
  X(ucnv_open) X(ucnv_close) X(ucnv_getName) X(ucnv_getType) X(ucnv_getMaxCharSize) X(ucnv_setFromUCallBack) \
  X(ucnv_convert) X(ucnv_toUChars) X(ucnv_fromUChars) X(ucnv_toUnicode) X(ucnv_fromUnicode)                  \
  X(ucnv_toUCountPending) X(ucnv_reset) X(ucnv_resetToUnicode) X(ucnv_resetFromUnicode)                      \
  X(unorm2_getNFCInstance) X(unorm2_normalize) X(u_strFromUTF8) X(u_strToUTF8) X(u_cleanup)

namespace {

struct IcuTable {
#define ZLVICU_SLOT(f) decltype(&f) f##_;
  ZLVICU_ROUTINES(ZLVICU_SLOT)
#undef ZLVICU_SLOT
};

IcuTable g_icu{};
std::atomic<bool> g_bound{false};
// Binding is tried once, and again after a try that failed for want of
// address space (a later call may find it).
pthread_mutex_t g_bind_mutex = PTHREAD_MUTEX_INITIALIZER;
bool g_tried = false;
std::atomic<bool> g_no_memory{false};

#ifndef ZELVO_BIND_DIRECT
// Whether the address space is too short to map the library: a reservation
// of its data's size fails.
bool address_space_short() {
  constexpr size_t kProbe = size_t(32) << 20;
  void *p = mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return errno == ENOMEM;
  munmap(p, kProbe);
  return false;
}
#endif

#ifdef ZELVO_BIND_DIRECT
// The archive's copy: a static program links the library itself, and a
// fully static one could not open it at run time.
void bind_icu() {
  IcuTable t{};
#define ZLVICU_DIRECT(f) t.f##_ = &f;
  ZLVICU_ROUTINES(ZLVICU_DIRECT)
#undef ZLVICU_DIRECT
  g_icu = t;
  g_bound = true;
}
#else
// Opens the ICU common library the build found (or the one of the headers'
// version by its run-time name) and takes every routine; with one missing
// none is used.
void bind_icu() {
  void *h = zlvlib_open_first({ZELVO_ICU_LIBRARY, "libicuuc.so." U_ICU_VERSION_SHORT});
  if (h == nullptr) {
    g_no_memory = address_space_short();
    return;
  }
  IcuTable t{};
  bool all = true;
#define ZLVICU_BIND(f) all = all && zlvlib_bind(h, ZLVICU_NAME(f), &t.f##_);
  ZLVICU_ROUTINES(ZLVICU_BIND)
#undef ZLVICU_BIND
  if (!all) {
    dlclose(h);
    return;
  }
  g_icu = t;
  g_bound = true;
}
#endif

bool bound() {
  if (g_bound) return true;
  pthread_mutex_lock(&g_bind_mutex);
  if (!g_bound && (!g_tried || g_no_memory)) {
    g_tried = true;
    g_no_memory = false;
    bind_icu();
  }
  pthread_mutex_unlock(&g_bind_mutex);
  return g_bound;
}

// Without the library: a memory error when it could not be mapped for want
// of address space, a missing resource otherwise.
bool failed(UErrorCode *err) {
  if (err != nullptr && U_SUCCESS(*err)) *err = g_no_memory ? U_MEMORY_ALLOCATION_ERROR : U_MISSING_RESOURCE_ERROR;
  return true;
}

}  // namespace

int zlvicu_bound() { return bound() ? 1 : 0; }

// The routines that make something (a converter, the normaliser, a
// converted string) bind ICU; the others work on a converter or a
// normaliser, which exists only once ICU is bound.
UConverter *zlvucnv_open(const char *name, UErrorCode *err) {
  if (!bound()) return failed(err), nullptr;
  return g_icu.ucnv_open_(name, err);
}
void zlvucnv_close(UConverter *converter) {
  if (g_bound && converter != nullptr) g_icu.ucnv_close_(converter);
}
const char *zlvucnv_getName(const UConverter *converter, UErrorCode *err) {
  if (!g_bound) return failed(err), nullptr;
  return g_icu.ucnv_getName_(converter, err);
}
UConverterType zlvucnv_getType(const UConverter *converter) {
  return g_bound ? g_icu.ucnv_getType_(converter) : UCNV_UNSUPPORTED_CONVERTER;
}
int8_t zlvucnv_getMaxCharSize(const UConverter *converter) {
  return g_bound ? g_icu.ucnv_getMaxCharSize_(converter) : 1;
}
void zlvucnv_setFromUCallBack(UConverter *converter, UConverterFromUCallback action, const void *context,
                              UConverterFromUCallback *old_action, const void **old_context, UErrorCode *err) {
  if (!g_bound) {
    failed(err);
    return;
  }
  g_icu.ucnv_setFromUCallBack_(converter, action, context, old_action, old_context, err);
}
int32_t zlvucnv_convert(const char *to_name, const char *from_name, char *target, int32_t capacity,
                        const char *source, int32_t length, UErrorCode *err) {
  if (!bound()) return failed(err), 0;
  return g_icu.ucnv_convert_(to_name, from_name, target, capacity, source, length, err);
}
int32_t zlvucnv_toUChars(UConverter *converter, UChar *dest, int32_t capacity, const char *src, int32_t length,
                         UErrorCode *err) {
  if (!g_bound) return failed(err), 0;
  return g_icu.ucnv_toUChars_(converter, dest, capacity, src, length, err);
}
int32_t zlvucnv_fromUChars(UConverter *converter, char *dest, int32_t capacity, const UChar *src, int32_t length,
                           UErrorCode *err) {
  if (!g_bound) return failed(err), 0;
  return g_icu.ucnv_fromUChars_(converter, dest, capacity, src, length, err);
}
void zlvucnv_toUnicode(UConverter *converter, UChar **target, const UChar *target_limit, const char **source,
                       const char *source_limit, int32_t *offsets, UBool flush, UErrorCode *err) {
  if (!g_bound) {
    failed(err);
    return;
  }
  g_icu.ucnv_toUnicode_(converter, target, target_limit, source, source_limit, offsets, flush, err);
}
void zlvucnv_fromUnicode(UConverter *converter, char **target, const char *target_limit, const UChar **source,
                         const UChar *source_limit, int32_t *offsets, UBool flush, UErrorCode *err) {
  if (!g_bound) {
    failed(err);
    return;
  }
  g_icu.ucnv_fromUnicode_(converter, target, target_limit, source, source_limit, offsets, flush, err);
}
int32_t zlvucnv_toUCountPending(const UConverter *converter, UErrorCode *err) {
  if (!g_bound) return failed(err), 0;
  return g_icu.ucnv_toUCountPending_(converter, err);
}
void zlvucnv_reset(UConverter *converter) {
  if (g_bound) g_icu.ucnv_reset_(converter);
}
void zlvucnv_resetToUnicode(UConverter *converter) {
  if (g_bound) g_icu.ucnv_resetToUnicode_(converter);
}
void zlvucnv_resetFromUnicode(UConverter *converter) {
  if (g_bound) g_icu.ucnv_resetFromUnicode_(converter);
}
const UNormalizer2 *zlvunorm2_getNFCInstance(UErrorCode *err) {
  if (!bound()) return failed(err), nullptr;
  return g_icu.unorm2_getNFCInstance_(err);
}
int32_t zlvunorm2_normalize(const UNormalizer2 *norm, const UChar *src, int32_t length, UChar *dest,
                            int32_t capacity, UErrorCode *err) {
  if (!g_bound) return failed(err), 0;
  return g_icu.unorm2_normalize_(norm, src, length, dest, capacity, err);
}
UChar *zlvu_strFromUTF8(UChar *dest, int32_t capacity, int32_t *length, const char *src, int32_t src_length,
                        UErrorCode *err) {
  if (!bound()) return failed(err), nullptr;
  return g_icu.u_strFromUTF8_(dest, capacity, length, src, src_length, err);
}
char *zlvu_strToUTF8(char *dest, int32_t capacity, int32_t *length, const UChar *src, int32_t src_length,
                     UErrorCode *err) {
  if (!bound()) return failed(err), nullptr;
  return g_icu.u_strToUTF8_(dest, capacity, length, src, src_length, err);
}
void zlvu_cleanup() {
  // g_bound is read without the once-guard: shutdown runs after every
  // other thread of the library has stopped.
  if (g_bound) g_icu.u_cleanup_();
}
