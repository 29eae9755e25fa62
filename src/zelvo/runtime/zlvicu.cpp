// String encodings between the caller's API encoding and the library's
// internal UTF-8 in normal form NFC.
#include "zelvo/runtime/zlvicu.h"

#include <cstring>

#include "zelvo/runtime/zlvicubind.h"
#include <unicode/utf8.h>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"
#include "zelvo/runtime/zlvutility.h"

// Carries strings across the library's boundary. Caller text in the API encoding goes through
// UTF-16 and NFC normalisation to UTF-8 on the way in, and UTF-8 goes through UTF-16 to the API
// encoding on the way out. The environment's api_converter steers both directions: with none set,
// outgoing text is copied as it is and incoming text must be ASCII. Text that needs no conversion
// skips ICU's string routines, while the rest is built in scratch blocks from the environment's
// allocator, so a failed conversion leaves the caller's text buffers unwritten. Functions that can
// fail return 0 or a status code, and the outgoing ones also report the room left or lacking as a
// surplus.
const char ascii7char[128] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,
    64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,
    96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
    112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

namespace {

Allocator *env_allocator(ZLVENV *env) {
  // A null environment, or one without its own allocator, falls back to the default. A block must
  // be released through the same environment it was allocated with, so that both steps pick the
  // same allocator.
  return env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator : zlvallocator_default;
}

// Text of n bytes (stopping at a NUL) is all below 0x80.
bool all_ascii(const char *s, size_t n) {
  // Exactly n bytes are scanned; a NUL passes as a byte below 0x80 and does not end the scan.
  for (size_t i = 0; i < n; ++i) {
    // Where char is signed, a byte such as 0xE9 would read as negative and pass for ASCII without
    // the cast.
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  }
  return true;
}

bool all_ascii_z(const char *s) {
  for (; *s != 0; ++s) {
    if (static_cast<unsigned char>(*s) >= 0x80) return false;
  }
  return true;
}

// From-Unicode callback that does nothing: an unmappable character ends the
// conversion with ICU's invalid-character error.
void stop_callback(const void *, UConverterFromUnicodeArgs *, const UChar *, int32_t, UChar32,
                   UConverterCallbackReason, UErrorCode *) {}

// The normaliser is a shared instance that belongs to ICU, so callers must not close it. Null
// means ICU or its NFC data could not be had, and callers have to test for that.
const UNormalizer2 *nfc() {
  UErrorCode e = U_ZERO_ERROR;
  const UNormalizer2 *n = zlvunorm2_getNFCInstance(&e);
  return U_SUCCESS(e) ? n : nullptr;
}

// Length in bytes of a caller string up to the terminator of the API
// encoding.
size_t api_strlen(UConverter *c, const char *s) {
  // A plain strlen would end at the first zero byte, which in little-endian UTF-16 is already the
  // second byte of "A" (41 00).
  switch (zlvicu_nul_width(c)) {
    case 2:
      return zlvtext_strlen16(s);
    case 4:
      return zlvtext_strlen32(s);
    default:
      return strlen(s);
  }
}

// UTF-8 text to UTF-16 in a new block; *units receives the length.
int utf8_to_utf16(Allocator *a, const char *t, int32_t len, UChar **out, int32_t *units) {
  *out = nullptr;
  // UTF-16 never needs more units than UTF-8 has bytes: a 3-byte character becomes one unit and a
  // 4-byte character two. The factor of two is therefore spare room, and the terminator fits as
  // well.
  uint64_t cap = 2 * static_cast<uint64_t>(len) + 2;
  auto *u = static_cast<UChar *>(zlvsys_malloc(a, cap * sizeof(UChar)));
  if (u == nullptr) return 1001;
  UErrorCode e = U_ZERO_ERROR;
  int32_t n = 0;
  zlvu_strFromUTF8(u, static_cast<int32_t>(cap), &n, t, len, &e);
  if (U_FAILURE(e)) {
    zlvsys_free(a, &u);
    return 1235;
  }
  *out = u;
  *units = n;
  return 0;
}

}  // namespace

// ---- converters ----

int zlvicu_open(const char *name, UConverter **out) {
  UErrorCode e = U_ZERO_ERROR;
  UConverter *c = nullptr;
  if (name == nullptr || name[0] == 0 || name[0] == '*') {
    c = zlvucnv_open(nullptr, &e);
    // A platform default of US-ASCII, usual in the C locale, has no mapping for bytes from 0x80
    // up. ISO-8859-1 agrees with it below 0x80 and maps the remaining bytes too. An encoding
    // requested by name is not replaced, even if it is US-ASCII.
    if (U_SUCCESS(e) && c != nullptr && zlvucnv_getType(c) == UCNV_US_ASCII) {
      zlvucnv_close(c);
      e = U_ZERO_ERROR;
      c = zlvucnv_open("ISO-8859-1", &e);
    }
  } else {
    c = zlvucnv_open(name, &e);
  }
  // A failure leaves *out null, so callers can hand the result to zlvicu_close without checking
  // the status first.
  if (U_FAILURE(e) && c != nullptr) {
    zlvucnv_close(c);
    c = nullptr;
  }
  *out = c;
  // Running out of memory keeps a code of its own, which zlvicu_latin1_to_utf8 passes on;
  // zlvicu_open_for_api folds every failure into 1.
  if (e == U_MEMORY_ALLOCATION_ERROR) return 1001;
  return U_FAILURE(e) || c == nullptr ? 1 : 0;
}

int zlvicu_open_for_api(const char *name, UConverter **out) {
  UConverter *c = nullptr;
  if (zlvicu_open(name, &c) != 0) {
    zlvicu_close(c);
    *out = nullptr;
    return 1;
  }
  UErrorCode e = U_ZERO_ERROR;
  // ICU's default callback writes a substitution character and reports success. With stop_callback
  // in place the U_INVALID_CHAR_FOUND error survives, which zlvicu_to_user turns into 1235 and
  // zlvicu_char_to_user into *unmappable.
  zlvucnv_setFromUCallBack(c, stop_callback, nullptr, nullptr, nullptr, &e);
  if (U_FAILURE(e)) {
    zlvicu_close(c);
    *out = nullptr;
    return 1;
  }
  *out = c;
  return 0;
}

void zlvicu_close(UConverter *converter) {
  if (converter != nullptr) zlvucnv_close(converter);
}

int zlvicu_is_ascii_compatible(UConverter *converter) {
  if (converter == nullptr) return 0;
  UErrorCode e = U_ZERO_ERROR;
  const char *name = zlvucnv_getName(converter, &e);
  if (U_FAILURE(e) || name == nullptr) return 0;
  char out[999];
  e = U_ZERO_ERROR;
  // The test is made on real output rather than on a list of names. An EBCDIC encoding yields 128
  // different bytes, and UTF-16 yields at least 256, so both fail the comparison; 999 bytes also
  // hold the 516 that UTF-32 with a byte order mark takes.
  int32_t n = zlvucnv_convert(name, "US-ASCII", out, sizeof out, ascii7char, 128, &e);
  return U_SUCCESS(e) && n == 128 && memcmp(out, ascii7char, 128) == 0 ? 1 : 0;
}

int zlvicu_nul_width(UConverter *converter) {
  if (converter == nullptr) return 1;
  // The width comes from the converter's type, so the plain UTF-16 and UTF-32 types count along
  // with their fixed-endian forms. Callers add this many zero bytes after converted text.
  switch (zlvucnv_getType(converter)) {
    case UCNV_UTF16_BigEndian:
    case UCNV_UTF16_LittleEndian:
    case UCNV_UTF16:
      return 2;
    case UCNV_UTF32_BigEndian:
    case UCNV_UTF32_LittleEndian:
    case UCNV_UTF32:
      return 4;
    default:
      return 1;
  }
}

int zlvicu_is_utf8(UConverter *converter) {
  return converter != nullptr && zlvucnv_getType(converter) == UCNV_UTF8 ? 1 : 0;
}

int zlvicu_nul_bytes(ZLVENV *env, int *width) {
  // The environment is checked before envcore is applied to it, and before the width pointer is
  // looked at, so an environment error takes precedence over 1004.
  int status = api_check_env_lp(env, nullptr);
  if (status != 0) return status;
  if (width == nullptr) return 1004;
  *width = zlvicu_nul_width(envcore(env)->api_converter);
  return 0;
}

// ---- into the library ----

int zlvicu_to_internal(ZLVENV *env, const char *s, const char **use, char **owned) {
  *use = nullptr;
  *owned = nullptr;
  // A null string is valid input and stays null, with status 0.
  if (s == nullptr) return 0;
  UConverter *c = env != nullptr ? envcore(env)->api_converter : nullptr;
  // The shortcut hands back the caller's own pointer, so *use lives only as long as s does. It
  // needs an ASCII-compatible encoding because all_ascii_z reads single bytes and would stop
  // inside the first UTF-16 character. A null converter is tested first, which also keeps envcore
  // away from a null environment.
  if ((c == nullptr || envcore(env)->api_ascii_compatible) && all_ascii_z(s)) {
    *use = s;
    return 0;
  }
  // Without a converter there is no telling what bytes from 0x80 up mean, so the text is refused
  // instead of guessed at.
  if (c == nullptr) return 1235;
  size_t d = api_strlen(c, s);
  // At this limit 2 * d + 1 is 1073741823, which still fits the 32-bit capacity computed below.
  if (d > 536870911) return 1810;
  Allocator *a = env_allocator(env);
  const int32_t cap16 = static_cast<int32_t>(2 * d + 1);
  auto *u = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * cap16));
  if (u == nullptr) return 1001;
  int status = 0;
  UErrorCode e = U_ZERO_ERROR;
  // As an example, the ISO-8859-1 byte E9 gives d = 1 and one unit, 00E9. NFC leaves it at m = 1,
  // cap8 is 4, and the result is C3 A9 with a NUL. Text spelled as e plus a combining acute accent
  // ends as the same bytes, so equal names compare equal inside the library.
  int32_t n = zlvucnv_toUChars(c, u, cap16, s, static_cast<int32_t>(d), &e);
  UChar *norm = nullptr;
  char *out = nullptr;
  const UNormalizer2 *nf = nfc();
  if (U_FAILURE(e) || nf == nullptr) {
    status = 1235;
  } else {
    // NFC expands a text at most threefold.
    const int32_t capn = 3 * n + 1;
    norm = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * static_cast<size_t>(capn)));
    if (norm == nullptr) {
      status = 1001;
    } else {
      int32_t m = zlvunorm2_normalize(nf, u, n, norm, capn, &e);
      if (U_FAILURE(e)) {
        status = 1235;
      } else {
        // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
        // units. The extra byte is for the terminator.
        const int32_t cap8 = 3 * m + 1;
        out = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(cap8)));
        if (out == nullptr) {
          status = 1001;
        } else {
          int32_t len = 0;
          zlvu_strToUTF8(out, cap8, &len, norm, m, &e);
          // ICU reports an exactly filled buffer as a warning, not a failure, so the length is
          // tested too; otherwise the NUL below would land past the end.
          if (U_FAILURE(e) || len >= cap8) {
            status = 1235;
            zlvsys_free(a, &out);
          } else {
            out[len] = 0;
          }
        }
      }
    }
  }
  // Both UTF-16 blocks are scratch and are released on success and failure alike. The UTF-8 block
  // alone outlives the call, and it passes to the caller through *owned.
  zlvsys_free(a, &u);
  zlvsys_free(a, &norm);
  if (status == 0) {
    *use = out;
    *owned = out;
  }
  return status;
}

int zlvicu_array_to_internal(ZLVENV *env, const char *const *strings, int64_t count,
                             ZlvicuArray *holder) {
  if (holder == nullptr) return 1004;
  // The holder is reset before the first check that can fail on the input, so zlvicu_array_free
  // may be called on it after an error as well. A null array returns here with status 0 and null
  // lists.
  holder->converted = nullptr;
  holder->owned = nullptr;
  holder->count = 0;
  if (strings == nullptr) return 0;
  if (count < 0) return 1003;
  Allocator *a = env_allocator(env);
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 1, sizeof(char *), count)) return 1001;
  // An array of no strings still gets one-byte blocks, so a non-null input with count 0 yields
  // non-null lists and differs from a null input.
  holder->converted = static_cast<const char **>(zlvsys_calloc(a, 1, total ? total : 1));
  holder->owned = static_cast<char **>(zlvsys_calloc(a, 1, total ? total : 1));
  if (holder->converted == nullptr || holder->owned == nullptr) {
    zlvsys_free(a, &holder->converted);
    zlvsys_free(a, &holder->owned);
    return 1001;
  }
  for (int64_t i = 0; i < count; ++i) {
    int status = zlvicu_to_internal(env, strings[i], &holder->converted[i], &holder->owned[i]);
    // Entries converted so far stay in the holder, and the caller must still release them with
    // zlvicu_array_free. A failure at index 2 leaves count at 2, and the failing entry owns
    // nothing because zlvicu_to_internal stores null on error.
    if (status != 0) return status;
    holder->count = i + 1;
  }
  return 0;
}

// Strings are released through owned, not converted, because converted[i] may be the caller's own
// pointer from the ASCII shortcut. The environment must be the one used for the conversion.
void zlvicu_array_free(ZLVENV *env, ZlvicuArray *holder) {
  if (holder == nullptr) return;
  Allocator *a = env_allocator(env);
  if (holder->owned != nullptr) {
    // Entries past count were never filled and hold null.
    for (int64_t i = 0; i < holder->count; ++i) zlvsys_free(a, &holder->owned[i]);
  }
  zlvsys_free(a, &holder->owned);
  zlvsys_free(a, &holder->converted);
  holder->count = 0;
}

int zlvicu_latin1_to_utf8(ZLVENV *env, const char *s, char **out) {
  *out = nullptr;
  if (s == nullptr) return 0;
  Allocator *a = env_allocator(env);
  const size_t n = strlen(s);
  // Past this length the 4n + 1 output room no longer fits ICU's 32-bit
  // lengths.
  if (n > 536870911) return 1810;
  UConverter *c = nullptr;
  // A converter that cannot be had is an allocation failure (1001) or, for
  // any other cause, a failed conversion: without it every try would fail
  // and the text would come back empty as a success.
  const int opened = zlvicu_open("ISO-8859-1", &c);
  if (opened != 0) {
    zlvicu_close(c);
    return opened == 1001 ? 1001 : 1235;
  }
  int status = 0;
  // The three blocks are requested together and checked once below; the shared exit releases them
  // whichever one failed.
  char *res = static_cast<char *>(zlvsys_malloc(a, 4 * n + 1));
  UChar *u = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * (2 * n + 2)));
  UChar *norm = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * (3 * n + 3)));
  const UNormalizer2 *nf = nfc();
  if (res == nullptr || u == nullptr || norm == nullptr) {
    status = 1001;
  } else {
    res[0] = 0;
    // The longest prefix that converts is kept.
    for (size_t m = n; m >= 1 && nf != nullptr; --m) {
      UErrorCode e = U_ZERO_ERROR;
      int32_t k = zlvucnv_toUChars(c, u, static_cast<int32_t>(2 * m + 2), s,
                                static_cast<int32_t>(m), &e);
      int32_t q = 0;
      if (U_SUCCESS(e)) q = zlvunorm2_normalize(nf, u, k, norm, static_cast<int32_t>(3 * m + 3), &e);
      int32_t len = 0;
      if (U_SUCCESS(e)) zlvu_strToUTF8(res, static_cast<int32_t>(4 * m + 1), &len, norm, q, &e);
      if (U_SUCCESS(e) && len < static_cast<int32_t>(4 * m + 1)) {
        res[len] = 0;
        break;
      }
      // A failed round may have left part of its output behind, so the result is emptied again in
      // case no shorter prefix converts.
      res[0] = 0;
    }
  }
  zlvicu_close(c);
  zlvsys_free(a, &u);
  zlvsys_free(a, &norm);
  if (status != 0) {
    zlvsys_free(a, &res);
    return status;
  }
  *out = res;
  return 0;
}

// ---- out of the library ----

int zlvicu_to_user(ZLVENV *env, char *buffer, int64_t size, int64_t *surplus, const char *text,
                   int64_t text_size, int64_t text_surplus) {
  int64_t dummy = 0;
  // The surplus is optional for the caller; pointing it at a local lets the code below store and
  // test it without further null checks.
  if (surplus == nullptr) surplus = &dummy;
  if (size < 0) size = 0;
  UConverter *c = env != nullptr ? envcore(env)->api_converter : nullptr;
  const int64_t m = c != nullptr ? zlvucnv_getMaxCharSize(c) : 1;
  // With text_size 100 and text_surplus -20 the full text has 119 bytes. For a converter of 3
  // bytes per character and a caller buffer of 100 the surplus becomes 100 - 129 * 3 - 1 = -288.
  // This is an estimate on the high side, not the exact shortage.
  if (text == nullptr || text_surplus < 0) {
    // The text was cut: estimate the room the converted text needs.
    const int64_t need = text_size - text_surplus - 1;
    *surplus = size - (need + 10) * m - 1;
    return *surplus < 0 ? 1207 : 0;
  }
  const size_t len = strlen(text);
  if (len >= 1073741823) {
    *surplus = 0;
    return 1810;
  }
  const int64_t L = static_cast<int64_t>(len);
  // A null buffer with size 0 is allowed and serves as a size query: for "abcde" in UTF-8 the
  // surplus is -6 and the status 1207.
  if (buffer == nullptr && size > 0) {
    *surplus = 0;
    return 1004;
  }
  // Text that would come out unchanged is copied directly. A buffer that is too short receives the
  // first size bytes without a terminator, whereas the converting path below writes nothing in
  // that case.
  if (c == nullptr || zlvicu_is_utf8(c) || (envcore(env)->api_ascii_compatible && all_ascii(text, len))) {
    if (size >= L + 1) {
      memcpy(buffer, text, len + 1);
    } else if (size > 0) {
      memcpy(buffer, text, static_cast<size_t>(size));
    }
    *surplus = size - L - 1;
    return *surplus < 0 ? 1207 : 0;
  }
  Allocator *a = env_allocator(env);
  UChar *u = nullptr;
  int32_t k = 0;
  int status = utf8_to_utf16(a, text, static_cast<int32_t>(len), &u, &k);
  if (status != 0) {
    *surplus = 0;
    return status;
  }
  const int64_t w = zlvicu_nul_width(c);
  // The sum follows ICU's own rule for the largest output, (units + 10) * bytes per character,
  // where the 10 covers byte order marks and shift sequences. The terminator width is added on top
  // and held back from ICU in the call below.
  const int64_t cap = w + (static_cast<int64_t>(k) + 10) * m;
  char *block = cap <= INT32_MAX ? static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(cap)))
                                 : nullptr;
  if (block == nullptr) {
    zlvsys_free(a, &u);
    *surplus = 0;
    return cap <= INT32_MAX ? 1001 : 1810;
  }
  UErrorCode e = U_ZERO_ERROR;
  int32_t produced = zlvucnv_fromUChars(c, block, static_cast<int32_t>(cap - w), u, k, &e);
  zlvsys_free(a, &u);
  if (U_FAILURE(e)) {
    zlvsys_free(a, &block);
    *surplus = 0;
    return 1235;
  }
  *surplus = size - produced - w;
  if (*surplus >= 0) {
    memcpy(buffer, block, static_cast<size_t>(produced));
    memset(buffer + produced, 0, static_cast<size_t>(w));
  }
  zlvsys_free(a, &block);
  return *surplus < 0 ? 1207 : 0;
}

int zlvicu_names_to_user(ZLVENV *env, char **names, char *store, int64_t store_size,
                         int64_t *surplus, char *const *utf8_names, int64_t count,
                         const char *utf8_store, int64_t utf8_size, int64_t utf8_surplus) {
  int64_t dummy = 0;
  if (surplus == nullptr) surplus = &dummy;
  if (count < 0) {
    *surplus = 0;
    return 1003;
  }
  if (store_size < 0) store_size = 0;
  if (names != nullptr) {
    // The pointers are cleared before the input is judged, so the early error returns leave no
    // stale entries in the caller's list.
    for (int64_t i = 0; i < count; ++i) names[i] = nullptr;
  }
  UConverter *c = env != nullptr ? envcore(env)->api_converter : nullptr;
  const int64_t m = c != nullptr ? zlvucnv_getMaxCharSize(c) : 1;
  // This is both the estimate reported for cut input and the size of the scratch block. With 100
  // bytes of which 40 are unused, 3 names and 3 bytes per character, it is (100 + 30 - 40) * 3 =
  // 270. The 10 per name leaves room for conversion overhead and terminators.
  const int64_t g = (utf8_size + 10 * count - utf8_surplus) * m;
  // Missing or cut names cannot be converted, so the caller gets the estimated room and 1207,
  // whatever the size of its store.
  if (utf8_names == nullptr || utf8_store == nullptr || utf8_surplus < 0) {
    *surplus = store_size - g;
    return 1207;
  }
  if (g < 0) {
    *surplus = 0;
    return 1003;
  }
  if (store == nullptr && store_size > 0) {
    *surplus = 0;
    return 1004;
  }
  Allocator *a = env_allocator(env);
  // One UTF-16 buffer sized for the longest name serves all of them in turn, which spares an
  // allocation per name.
  size_t longest = 0;
  for (int64_t i = 0; i < count; ++i) {
    size_t n = utf8_names[i] != nullptr ? strlen(utf8_names[i]) : 0;
    if (n >= 2147483648u) {
      *surplus = 0;
      return 1810;
    }
    if (n > longest) longest = n;
  }
  if (longest >= 1073741823) {
    *surplus = 0;
    return 1810;
  }
  char *block = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(g > 0 ? g : 1)));
  const size_t cap16 = 2 * longest + 4;
  auto *u = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * cap16));
  if (block == nullptr || u == nullptr) {
    zlvsys_free(a, &block);
    zlvsys_free(a, &u);
    *surplus = 0;
    return 1001;
  }
  const int64_t w = zlvicu_nul_width(c);
  // Internal names are valid UTF-8, so for a UTF-8 caller the round trip
  // through UTF-16 would give the same bytes.
  const bool passthrough = c == nullptr || zlvicu_is_utf8(c);
  int status = 0;
  int64_t pos = 0;
  for (int64_t i = 0; i < count && status == 0; ++i) {
    const char *name = utf8_names[i] != nullptr ? utf8_names[i] : "";
    const int32_t len = static_cast<int32_t>(strlen(name));
    int64_t produced = 0;
    if (passthrough) {
      // The lengths come from the names themselves while g comes from the caller's figures, so the
      // fit is checked for each name before it is copied.
      if (len + w > g - pos) {
        status = 1235;
        break;
      }
      memcpy(block + pos, name, static_cast<size_t>(len));
      produced = len;
    } else {
      UErrorCode e = U_ZERO_ERROR;
      int32_t k = 0;
      zlvu_strFromUTF8(u, static_cast<int32_t>(cap16), &k, name, len, &e);
      // Room for the terminator is set aside first. A negative value must not reach ICU as a
      // capacity, hence the test before the conversion.
      const int64_t room = g - pos - w;
      if (U_SUCCESS(e) && room >= 0) {
        produced = zlvucnv_fromUChars(c, block + pos, static_cast<int32_t>(room), u, k, &e);
      }
      if (U_FAILURE(e) || room < 0 || produced > room) {
        status = 1235;
        break;
      }
    }
    // The offset is measured in the scratch block but applied to the caller's store; the two agree
    // because the block is later copied to the start of the store as a whole.
    if (names != nullptr) names[i] = store + pos;
    memset(block + pos + produced, 0, static_cast<size_t>(w));
    pos += produced + w;
  }
  zlvsys_free(a, &u);
  if (status != 0) {
    zlvsys_free(a, &block);
    // Pointers set so far would point into a store that was never filled.
    if (names != nullptr) {
      for (int64_t i = 0; i < count; ++i) names[i] = nullptr;
    }
    *surplus = 0;
    return status;
  }
  // The store is filled completely or not at all, so a store that is too short keeps its old
  // content.
  if (store_size >= pos && pos > 0) memcpy(store, block, static_cast<size_t>(pos));
  zlvsys_free(a, &block);
  *surplus = store_size - pos;
  return *surplus < 0 ? 1207 : 0;
}

int zlvicu_check_utf8(ZLVENV *env, char *buffer) {
  if (buffer == nullptr) return 1004;
  UConverter *c = env != nullptr ? envcore(env)->api_converter : nullptr;
  // The buffer must really have 4096 bytes: the scan stops there if no NUL is found, and a longer
  // converted text may be written up to that size.
  const size_t len = strnlen(buffer, 4096);
  if (c == nullptr || zlvicu_is_utf8(c) || (envcore(env)->api_ascii_compatible && all_ascii(buffer, len)))
    return 0;
  UChar u[4096];
  UErrorCode e = U_ZERO_ERROR;
  int32_t k = 0;
  zlvu_strFromUTF8(u, 4096, &k, buffer, static_cast<int32_t>(len), &e);
  if (U_FAILURE(e)) return 1235;
  // Converted aside so that a failed conversion leaves the caller's text as
  // it was.
  const int32_t w = zlvicu_nul_width(c);
  char out[4096];
  // The capacity leaves out the terminator, so the converted text and its w zero bytes together
  // stay within 4096 bytes. Text that grows beyond that gives 1235.
  int32_t produced = zlvucnv_fromUChars(c, out, 4096 - w, u, k, &e);
  if (U_FAILURE(e) || produced > 4096 - w) return 1235;
  memcpy(buffer, out, static_cast<size_t>(produced));
  memset(buffer + produced, 0, static_cast<size_t>(w));
  return 0;
}

int zlvicu_char_to_user(UConverter *converter, const char *text, int64_t available,
                        char *scratch, int *consumed, int *unmappable) {
  if (converter == nullptr || text == nullptr || available <= 0) return 1235;
  // A UTF-8 character has at most 4 bytes, so the decoder needs to see no more. With fewer
  // available, a character cut at the end decodes as negative and gives 1235.
  const int32_t n = available > 4 ? 4 : static_cast<int32_t>(available);
  const auto *s = reinterpret_cast<const uint8_t *>(text);
  int32_t i = 0;
  UChar32 cp = 0;
  U8_NEXT(s, i, n, cp);
  if (cp < 0) return 1235;
  UChar u[2];
  int32_t k = 0;
  // Writes one unit, or a surrogate pair for characters above U+FFFF, and advances k to match.
  U16_APPEND_UNSAFE(u, k, cp);
  const UChar *src = u;
  char *target = scratch;
  UErrorCode e = U_ZERO_ERROR;
  zlvucnv_fromUnicode(converter, &target, scratch + 32, &src, u + k, nullptr, true, &e);
  int bad = 0;
  // An unmappable character is an answer here, not an error: the status is 0 and *consumed is
  // still set, so the caller can step over it. This relies on a converter from
  // zlvicu_open_for_api, since a substituting one would not report the error.
  if (e == U_INVALID_CHAR_FOUND) {
    bad = 1;
    // The reset drops what the converter still holds of the failed character, which would
    // otherwise disturb the next conversion with it.
    zlvucnv_resetFromUnicode(converter);
  } else if (U_FAILURE(e)) {
    zlvucnv_resetFromUnicode(converter);
    return 1235;
  }
  *consumed = i;
  *unmappable = bad;
  return 0;
}

// ---- UTF-8 text helpers ----

int64_t zlvicu_utf8_count_chars(const char *text) {
  if (text == nullptr) return 0;
  int64_t n = 0;
  for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    // Continuation bytes have the form 10xxxxxx, so lead bytes and ASCII are what is counted: "a"
    // followed by C3 A9 gives 2.
    if ((*p & 0xC0) != 0x80) ++n;
  }
  return n;
}

int zlvicu_is_ascii_n(const char *text, int64_t n) {
  if (text == nullptr || n <= 0) return 1;
  for (int64_t i = 0; i < n && text[i] != 0; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return 0;
  }
  return 1;
}

int64_t zlvicu_sanitize_utf8(char *text, int64_t length) {
  if (text == nullptr) return 0;
  if (length < 0) length = 0;
  auto *s = reinterpret_cast<uint8_t *>(text);
  // r reads and w writes in the same buffer. Since w never passes r, kept text moves only towards
  // the front and unread bytes are not overwritten.
  int64_t r = 0, w = 0;
  while (r < length) {
    const uint8_t b = s[r];
    if (b < 0x80) {
      s[w++] = b;
      ++r;
    } else if (b >= 0xC0 && b <= 0xFD) {
      // Decode within the remaining bytes (at most 4 are ever needed).
      const int64_t left = length - r;
      const int32_t lim = left > 4 ? 4 : static_cast<int32_t>(left);
      int32_t i = 0;
      UChar32 cp = 0;
      // The decoder advances i past the lead byte even when the sequence is invalid, so the loop
      // always moves on. It stops before a byte that cannot continue the sequence: E2 82 41 loses
      // its first two bytes and keeps the "A".
      U8_NEXT(s + r, i, lim, cp);
      if (cp >= 0) {
        memmove(s + w, s + r, static_cast<size_t>(i));
        w += i;
      }
      r += i;
    } else {
      ++r;  // stray continuation byte or 0xFE / 0xFF
    }
  }
  // The terminator may land at index length when nothing was removed, so the buffer must hold
  // length + 1 bytes.
  s[w] = 0;
  return w;
}
