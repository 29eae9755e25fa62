// The ICU routines of the string and stream conversions, bound to the ICU
// common library at their first use rather than when the library is loaded.
//
// Linking ICU makes every process load it (and its 30 MB data library)
// and bind its symbols before main, also those that never convert a
// string. Each routine here has the signature and error codes of its ICU
// namesake (zlvucnv_open for ucnv_open, zlvu_strToUTF8 for u_strToUTF8).
// While ICU cannot be opened, the routines that make a converter or a
// normaliser answer U_MISSING_RESOURCE_ERROR and make none, and the
// whole-string conversions fail with it, so no other routine is reached.
// The archive's copy calls ICU directly (a static program links it).
#pragma once

#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

// 1 when ICU is bound (opening it now if it was not yet tried), else 0.
int zlvicu_bound();

UConverter *zlvucnv_open(const char *name, UErrorCode *err);
void zlvucnv_close(UConverter *converter);
const char *zlvucnv_getName(const UConverter *converter, UErrorCode *err);
UConverterType zlvucnv_getType(const UConverter *converter);
int8_t zlvucnv_getMaxCharSize(const UConverter *converter);
void zlvucnv_setFromUCallBack(UConverter *converter, UConverterFromUCallback action, const void *context,
                              UConverterFromUCallback *old_action, const void **old_context, UErrorCode *err);
int32_t zlvucnv_convert(const char *to_name, const char *from_name, char *target, int32_t capacity,
                        const char *source, int32_t length, UErrorCode *err);
int32_t zlvucnv_toUChars(UConverter *converter, UChar *dest, int32_t capacity, const char *src, int32_t length,
                         UErrorCode *err);
int32_t zlvucnv_fromUChars(UConverter *converter, char *dest, int32_t capacity, const UChar *src, int32_t length,
                           UErrorCode *err);
void zlvucnv_toUnicode(UConverter *converter, UChar **target, const UChar *target_limit, const char **source,
                       const char *source_limit, int32_t *offsets, UBool flush, UErrorCode *err);
void zlvucnv_fromUnicode(UConverter *converter, char **target, const char *target_limit, const UChar **source,
                         const UChar *source_limit, int32_t *offsets, UBool flush, UErrorCode *err);
int32_t zlvucnv_toUCountPending(const UConverter *converter, UErrorCode *err);
void zlvucnv_reset(UConverter *converter);
void zlvucnv_resetToUnicode(UConverter *converter);
void zlvucnv_resetFromUnicode(UConverter *converter);
const UNormalizer2 *zlvunorm2_getNFCInstance(UErrorCode *err);
int32_t zlvunorm2_normalize(const UNormalizer2 *norm, const UChar *src, int32_t length, UChar *dest,
                            int32_t capacity, UErrorCode *err);
UChar *zlvu_strFromUTF8(UChar *dest, int32_t capacity, int32_t *length, const char *src, int32_t src_length,
                        UErrorCode *err);
char *zlvu_strToUTF8(char *dest, int32_t capacity, int32_t *length, const UChar *src, int32_t src_length,
                     UErrorCode *err);
// Releases ICU's caches at shutdown; nothing when ICU was never opened.
void zlvu_cleanup();
