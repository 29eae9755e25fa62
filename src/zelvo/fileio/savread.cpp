// Legacy binary problem files: primitives and the reader.
#include "zelvo/fileio/savread.h"

#include "zelvo/runtime/zlvicubind.h"

#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Upper limit for the bytes of one block. The block makers compare the count with kMaxBlock / size
// before they multiply, so that a huge count cannot wrap round to a small allocation.
constexpr uint64_t kMaxBlock = ~uint64_t{0} - 17;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Reverses the byte order of one 4-byte value in place: an integer 1 read in the wrong order shows
// up as 16777216 and becomes 1 again.
void reverse4(void *p) {
  unsigned char *b = static_cast<unsigned char *>(p);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
}

void reverse8(void *p) {
  unsigned char *b = static_cast<unsigned char *>(p);
  for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
}

// A new block of max(size x count, minimum) bytes in *out (null for 0).
int new_block(ZLVENV *env, int64_t count, uint64_t size, uint64_t minimum, void **out) {
  *out = nullptr;
  // Tested before the cast to unsigned, which would turn a negative count into a huge one. A
  // negative count is reported as bad data (1564), an excessive one like a failed allocation
  // (1001).
  if (count < 0) return 1564;
  if (static_cast<uint64_t>(count) > kMaxBlock / size) return 1001;
  uint64_t bytes = static_cast<uint64_t>(count) * size;
  // A minimum above zero gives an empty array a block of its own, so null then stands for failure
  // only.
  if (bytes < minimum) bytes = minimum;
  if (bytes == 0) return 0;
  if (bytes > kMaxBlock) return 1001;
  *out = zlvsys_malloc(alloc_of(env), static_cast<size_t>(bytes));
  return *out == nullptr ? 1001 : 0;
}

// Blocks above this size grow as their data arrives, so that counts a file
// gives cost memory only as far as the file holds data for them.
constexpr uint64_t kGrowStep = uint64_t{64} << 20;

// A new block of max(size x count, minimum) bytes holding count elements
// read from the stream (null for 0 bytes). A short read leaves the block,
// as far as it was read, in *out and gives 1561.
int read_new_block(ZLVENV *env, ZLVFILE *stream, int64_t count, uint64_t size, uint64_t minimum,
                   void **out);

}  // namespace

// ---------------------------------------------------------------------------
// Primitives

int savread_read_raw(ZLVFILE *stream, int64_t count, void *block) {
  // A count of zero or less succeeds without touching the stream or the block, so callers can pass
  // empty arrays straight through.
  if (count <= 0) return 0;
  uint64_t got = 0;
  const uint64_t n = static_cast<uint64_t>(count);
  // One read may deliver less than was asked for, so the loop goes on until all bytes are there.
  // Only a read of zero bytes ends it early, and the shortfall then gives 1561.
  while (got < n) {
    const size_t k = zlvio_read(static_cast<char *>(block) + got, 1, static_cast<size_t>(n - got),
                                stream);
    if (k == 0) break;
    got += k;
  }
  return got == n ? 0 : 1561;
}

int savread_read_int32(LegacySavReader *r, int32_t *out) {
  // The value goes through a local, so *out changes only after a complete read and, where needed,
  // a byte swap.
  int32_t v = 0;
  if (savread_read_raw(r->stream, 4, &v) != 0) return 1561;
  if (r->swap) reverse4(&v);
  *out = v;
  return 0;
}

int savread_read_int32_as_long(LegacySavReader *r, int64_t *out) {
  int32_t v = 0;
  const int s = savread_read_int32(r, &v);
  if (s == 0) *out = v;
  return s;
}

int savread_read_uint32_as_size(LegacySavReader *r, uint64_t *out) {
  int32_t v = 0;
  const int s = savread_read_int32(r, &v);
  // The cast to uint32_t comes first so that the value is not sign-extended: the bits of -1 give
  // 4294967295 and not a number close to 2^64.
  if (s == 0) *out = static_cast<uint32_t>(v);
  return s;
}

int savread_read_double(LegacySavReader *r, double *out) {
  double v = 0;
  if (savread_read_raw(r->stream, 8, &v) != 0) return 1561;
  if (r->swap) reverse8(&v);
  *out = v;
  return 0;
}

int savread_read_byte(LegacySavReader *r, char *out) {
  return savread_read_raw(r->stream, 1, out);
}

int savread_read_string(ZLVENV *env, LegacySavReader *r, char **out) {
  *out = nullptr;
  // The length is a single byte and counts the terminator, so "abc" is stored as 4, a, b, c, 0.
  // Byte order does not affect it. Length 0 means no string: the result is null with status 0.
  unsigned char n = 0;
  if (savread_read_raw(r->stream, 1, &n) != 0) return 1561;
  if (n == 0) return 0;
  char *t = static_cast<char *>(zlvsys_malloc(alloc_of(env), n));
  if (t == nullptr) return 1001;
  if (savread_read_raw(r->stream, n, t) != 0) {
    zlvsys_free(alloc_of(env), &t);
    return 1561;
  }
  // Later code runs strlen and strncmp on these strings, so a text without a terminator inside its
  // n bytes is refused as 1564. The terminator may come before the last byte.
  if (std::memchr(t, 0, n) == nullptr) {
    zlvsys_free(alloc_of(env), &t);
    return 1564;
  }
  *out = t;
  return 0;
}

int savread_read_bytes_into(LegacySavReader *r, int64_t count, char *block) {
  return savread_read_raw(r->stream, count, block);
}

int savread_read_int32_into(LegacySavReader *r, int64_t count, int32_t *block) {
  if (count <= 0) return 0;
  if (static_cast<uint64_t>(count) > kMaxBlock / 4) return 1001;
  if (savread_read_raw(r->stream, count * 4, block) != 0) return 1561;
  // Swapping waits until the whole block has arrived; after a short read the block holds unswapped
  // data and must not be used.
  if (r->swap)
    for (int64_t i = 0; i < count; ++i) reverse4(block + i);
  return 0;
}

int savread_read_doubles_into(LegacySavReader *r, int64_t count, double *block) {
  if (count <= 0) return 0;
  if (static_cast<uint64_t>(count) > kMaxBlock / 8) return 1001;
  if (savread_read_raw(r->stream, count * 8, block) != 0) return 1561;
  if (r->swap)
    for (int64_t i = 0; i < count; ++i) reverse8(block + i);
  return 0;
}

int savread_read_int32_into_long(ZLVENV *env, LegacySavReader *r, int64_t count, int64_t *block) {
  if (count <= 0) return 0;
  // The file holds 4-byte values and the caller wants 8-byte ones, so they pass through a
  // temporary block. The caller's block is written only when the whole read succeeded.
  void *tmp = nullptr;
  int s = new_block(env, count, 4, 0, &tmp);
  if (s != 0) return s;
  int32_t *t = static_cast<int32_t *>(tmp);
  s = savread_read_int32_into(r, count, t);
  if (s == 0)
    for (int64_t i = 0; i < count; ++i) block[i] = t[i];
  zlvsys_free(alloc_of(env), &t);
  return s;
}

namespace {

int read_new_block(ZLVENV *env, ZLVFILE *stream, int64_t count, uint64_t size, uint64_t minimum,
                   void **out) {
  *out = nullptr;
  if (count < 0) return 1564;
  if (static_cast<uint64_t>(count) > kMaxBlock / size) return 1001;
  const uint64_t data = static_cast<uint64_t>(count) * size;
  // data is what the file must supply, bytes what the block must hold. They differ only when the
  // minimum is larger, and the excess is left unset.
  const uint64_t bytes = data < minimum ? minimum : data;
  if (bytes == 0) return 0;
  Allocator *a = alloc_of(env);
  // The first allocation is capped at kGrowStep. For 150 MiB of data the block grows from 64 to
  // 128 to 150 MiB, each step only after the previous part was filled from the file.
  uint64_t cap = bytes < kGrowStep ? bytes : kGrowStep;
  char *b = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(cap)));
  if (b == nullptr) return 1001;
  uint64_t done = 0;
  for (;;) {
    // Reads up to the current capacity but never past the real data, which may end before a block
    // enlarged by the minimum.
    const uint64_t want = (data < cap ? data : cap) - done;
    const int s = savread_read_raw(stream, static_cast<int64_t>(want), b + done);
    done += want;
    // Ends on a short read or once the block has its final size. The block goes to the caller in
    // both cases, so the caller has to free it even after 1561.
    if (s != 0 || cap == bytes) {
      *out = b;
      return s;
    }
    // Written as a subtraction so that doubling cannot overflow: when less than cap is still
    // missing, the next size is exactly bytes.
    const uint64_t next = bytes - cap < cap ? bytes : 2 * cap;
    char *g = static_cast<char *>(zlvsys_realloc(a, b, static_cast<size_t>(next)));
    if (g == nullptr) {
      // A failed realloc leaves the old block alive, so it is freed here and *out stays null.
      zlvsys_free(a, &b);
      return 1001;
    }
    b = g;
    cap = next;
  }
}

void swap_block(const LegacySavReader *r, void *block, int64_t count, int width) {
  if (!r->swap) return;
  unsigned char *p = static_cast<unsigned char *>(block);
  // width is either 4 or 8; any other value would be handled as 8.
  for (int64_t i = 0; i < count; ++i) width == 4 ? reverse4(p + 4 * i) : reverse8(p + 8 * i);
}

}  // namespace

int savread_read_byte_array(ZLVENV *env, LegacySavReader *r, int64_t count, char **out,
                            uint64_t minimum) {
  void *b = nullptr;
  // Bytes have no order to correct, so unlike its integer and double counterparts this needs no
  // swap.
  const int s = read_new_block(env, r->stream, count, 1, minimum, &b);
  *out = static_cast<char *>(b);
  return s;
}

int savread_read_int32_array(ZLVENV *env, LegacySavReader *r, int64_t count, int32_t **out,
                             uint64_t minimum) {
  void *b = nullptr;
  const int s = read_new_block(env, r->stream, count, 4, minimum, &b);
  *out = static_cast<int32_t *>(b);
  // Only a complete block is swapped. After a short read the block is still handed out, so that
  // the caller can free it.
  if (s == 0) swap_block(r, b, count, 4);
  return s;
}

int savread_read_double_array(ZLVENV *env, LegacySavReader *r, int64_t count, double **out,
                              uint64_t minimum) {
  void *b = nullptr;
  const int s = read_new_block(env, r->stream, count, 8, minimum, &b);
  *out = static_cast<double *>(b);
  if (s == 0) swap_block(r, b, count, 8);
  return s;
}

int savread_read_int32_array_as_long(ZLVENV *env, LegacySavReader *r, int64_t count,
                                     int64_t **out, uint64_t minimum) {
  // Read as 4-byte integers into the front of the block, then widened in
  // place from the back. The block's size counts 8 bytes per element, so a
  // count beyond that limit fails before anything is read.
  void *b = nullptr;
  *out = nullptr;
  if (count > 0 && static_cast<uint64_t>(count) > kMaxBlock / 8) return 1001;
  int s = read_new_block(env, r->stream, count, 4, 0, &b);
  if (s == 0 && count > 0) {
    // The block is enlarged from 4 to 8 bytes per element only after all the data has arrived, and
    // the minimum is applied to this final size.
    const uint64_t bytes = 8 * static_cast<uint64_t>(count) < minimum
                               ? minimum
                               : 8 * static_cast<uint64_t>(count);
    void *g = zlvsys_realloc(alloc_of(env), b, static_cast<size_t>(bytes));
    if (g == nullptr) {
      zlvsys_free(alloc_of(env), &b);
      s = 1001;
    } else {
      b = g;
      // The swap has to come before the widening, while the elements still lie 4 bytes apart.
      swap_block(r, b, count, 4);
      const int32_t *from = static_cast<const int32_t *>(b);
      int64_t *to = static_cast<int64_t *>(b);
      // Going backwards keeps unread input intact: element 1 is written to bytes 8 to 15 while
      // element 0 still waits in bytes 0 to 3. Going forwards, writing element 0 would overwrite
      // element 1 before it was read.
      for (int64_t i = count - 1; i >= 0; --i) to[i] = from[i];
    }
  } else if (s == 0 && minimum > 0) {
    // An empty array may still need a block of the minimum size. The pointer is passed on even if
    // that fails, so this counts on new_block setting it to null first.
    zlvsys_free(alloc_of(env), &b);
    s = new_block(env, 0, 8, minimum, &b);
  }
  *out = static_cast<int64_t *>(b);
  return s;
}

namespace {

// One text to NFC-normalised UTF-16 in norm (capacity cap units); its
// length, or -1 when ICU reports anything.
int32_t to_normalised(UConverter *conv, const char *text, int32_t len, UChar *u, UChar *norm,
                      int32_t cap) {
  UErrorCode e = U_ZERO_ERROR;
  const int32_t n = zlvucnv_toUChars(conv, u, cap, text, len, &e);
  // Warnings are refused along with errors. ICU reports a result that exactly fills the buffer,
  // leaving no room for the terminator, as a warning that a plain failure test would let through.
  if (e != U_ZERO_ERROR) return -1;
  const UNormalizer2 *nfc = zlvunorm2_getNFCInstance(&e);
  if (e != U_ZERO_ERROR) return -1;
  const int32_t m = zlvunorm2_normalize(nfc, u, n, norm, cap, &e);
  if (e != U_ZERO_ERROR) return -1;
  return m;
}

}  // namespace

int savread_convert_string(ZLVENV *env, LegacySavReader *r, char **text) {
  // A missing or empty string needs no conversion and stays as it is.
  if (*text == nullptr || (*text)[0] == 0) return 0;
  const size_t len = std::strlen(*text);
  // This limit keeps the int32_t sizes below in range: cap is at most 200000002 and room at most
  // 600000007.
  if (len > 100000000) return 1235;
  const int32_t cap = static_cast<int32_t>(2 * len + 2);
  Allocator *a = alloc_of(env);
  UChar *u = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * cap));
  UChar *norm = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * cap));
  char *out = nullptr;
  int s = (u == nullptr || norm == nullptr) ? 1001 : 0;
  int32_t m = 0;
  if (s == 0) {
    m = to_normalised(r->converter, *text, static_cast<int32_t>(len), u, norm, cap);
    if (m < 0) s = 1235;
  }
  if (s == 0) {
    // A UTF-16 unit takes at most three UTF-8 bytes.
    const int32_t room = 3 * m + 1;
    out = static_cast<char *>(zlvsys_malloc(a, static_cast<size_t>(room)));
    if (out == nullptr) s = 1001;
    if (s == 0) {
      UErrorCode e = U_ZERO_ERROR;
      int32_t k = 0;
      zlvu_strToUTF8(out, room, &k, norm, m, &e);
      if (e != U_ZERO_ERROR) s = 1235;
    }
  }
  zlvsys_free(a, &u);
  zlvsys_free(a, &norm);
  if (s != 0) {
    zlvsys_free(a, &out);
    return s;
  }
  // The old text is released only after the new one is complete, so on any failure *text still
  // holds the original string.
  zlvsys_free(a, text);
  *text = out;
  return 0;
}

int savread_convert_names(ZLVENV *env, LegacySavReader *r, int32_t n, char **names,
                          uint64_t *size, char **store, int32_t *offsets) {
  if (n < 0) return 1564;
  const uint64_t bytes = *size;
  uint64_t maxlen = 0;
  // The first pass checks that each offset lies inside the store and that its name ends there, so
  // that strlen in the second pass cannot run beyond the store. It also finds the longest name,
  // for which the two work buffers are sized once.
  for (int32_t i = 0; i < n; ++i) {
    const int64_t off = offsets[i];
    if (off < 0 || static_cast<uint64_t>(off) >= bytes) return 1564;
    const char *p = *store + off;
    const void *nul = std::memchr(p, 0, static_cast<size_t>(bytes - static_cast<uint64_t>(off)));
    if (nul == nullptr) return 1564;
    const uint64_t len = static_cast<uint64_t>(static_cast<const char *>(nul) - p);
    if (len > maxlen) maxlen = len;
  }
  if (maxlen > 100000000 || bytes > kMaxBlock / 4) return 1235;
  Allocator *a = alloc_of(env);
  const int32_t cap = static_cast<int32_t>(2 * maxlen + 2);
  UChar *u = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * cap));
  UChar *norm = static_cast<UChar *>(zlvsys_malloc(a, sizeof(UChar) * cap));
  // All converted names go into one new store. The estimate of four output bytes per input byte is
  // checked rather than trusted: a name that does not fit ends the conversion with 1235.
  const uint64_t room = 4 * bytes;
  char *out = static_cast<char *>(zlvsys_malloc(a, room > 0 ? room : 1));
  int s = (u == nullptr || norm == nullptr || out == nullptr) ? 1001 : 0;
  uint64_t pos = 0;
  for (int32_t i = 0; i < n && s == 0; ++i) {
    const char *p = *store + offsets[i];
    const int32_t m =
        to_normalised(r->converter, p, static_cast<int32_t>(std::strlen(p)), u, norm, cap);
    if (m < 0) {
      s = 1235;
      break;
    }
    // The room left is held in 64 bits, but ICU takes its capacity as int32_t, hence the clamp.
    const uint64_t left = room - pos;
    UErrorCode e = U_ZERO_ERROR;
    int32_t k = 0;
    zlvu_strToUTF8(out + pos, left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left), &k, norm, m,
                &e);
    // The warning of a name that just fills the rest of the store counts as
    // a failure too: that name would have no terminator.
    if (e != U_ZERO_ERROR) {
      s = 1235;
      break;
    }
    // Offset i is replaced only after it was used to find the old name, so one array serves both
    // stores. After a failure part of it already refers to the discarded new store, so the offsets
    // are then unusable.
    offsets[i] = static_cast<int32_t>(pos);
    // The terminator is counted too: names of 3 and 5 bytes start at 0 and 4, and the store ends
    // at 10.
    pos += static_cast<uint64_t>(k) + 1;
    // Offsets are 32-bit, so a store that grows beyond that range is refused.
    if (pos > INT32_MAX) s = 1564;
  }
  zlvsys_free(a, &u);
  zlvsys_free(a, &norm);
  if (s != 0) {
    zlvsys_free(a, &out);
    return s;
  }
  // Trims the store to what was used. A failed shrink does no harm, since the larger block stays
  // valid and is kept.
  char *small = static_cast<char *>(zlvsys_realloc(a, out, pos > 0 ? pos : 1));
  if (small != nullptr) out = small;
  // The pointers are set only now because the realloc may have moved the store.
  for (int32_t i = 0; i < n; ++i) names[i] = out + offsets[i];
  zlvsys_free(a, store);
  *store = out;
  *size = pos;
  return 0;
}

// ---------------------------------------------------------------------------
// The reader

namespace {

// Working state of one read. It owns every block until hand_over moves it to the output, and all
// pointers start as null, so release_all can run after a failure at any point. Capacities such as
// colcap give the length of the stored arrays, counts such as ncols the part in use.
struct Legacy {
  ZLVENV *env;
  const char *file;
  LegacySavReader lr;
  char *hdr = nullptr;
  char *strings[5] = {};  // problem, objective, right-hand side, range, bound names
  bool mip = false, quad = false, cut = false, qcon = false, ext = false, oldmip = false;
  int32_t basisflag = 0, rangeflag = 0, cnameflag = 0, rnameflag = 0, snameflag = 0;
  int32_t ncols = 0, nrows = 0, nsetnames = 0, objsen = 0, colcap = 0, rowcap = 0;
  int64_t nzcap = 0;
  int32_t nsets = 0;
  int64_t nsetmem = 0;
  uint64_t cstore = 0, rstore = 0, sstore = 0;
  double *obj = nullptr, *rhs = nullptr, *lb = nullptr, *ub = nullptr, *val = nullptr,
         *rng = nullptr;
  char *sense = nullptr;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr;
  // The set block is read past and released: nothing uses it.
  int32_t *set1 = nullptr, *set2 = nullptr, *set4 = nullptr, *setint = nullptr;
  int64_t *setbeg = nullptr;
  double *setdbl = nullptr;
  char **cn = nullptr, *cs = nullptr, **rn = nullptr, *rs = nullptr, **sn = nullptr,
       *ss = nullptr;
  int32_t *coff = nullptr, *roff = nullptr, *soff = nullptr;
  int32_t *cstat = nullptr, *rstat = nullptr;
  char *ctype = nullptr;
  int32_t soscount = 0;
  int64_t sosnz = 0;
  char *sostype = nullptr;
  int32_t *sosint = nullptr, *sosind = nullptr;
  int64_t *sosbeg = nullptr;
  double *soswt = nullptr;
  NameSet *sosnames = nullptr;
  int64_t qnz = 0;
  int64_t *qbeg = nullptr;
  int32_t *qcnt = nullptr, *qind = nullptr;
  double *qval = nullptr;
  ReaderRowSet *cuts = nullptr, *lazy = nullptr, *inds = nullptr;
  QConstrBlock *qcons = nullptr;

  Allocator *a() const { return env->allocator; }

  // Everything read by the first part of a pass (header to objective).
  void release_pass() {
    // This can run again from release_all when the rewind between two passes fails, so it depends
    // on zlvsys_free clearing the pointer it is given.
    zlvsys_free(a(), &hdr);
    for (char *&s : strings) zlvsys_free(a(), &s);
    zlvsys_free(a(), &obj);
    // The converter is opened anew in each pass, so it is closed and reset here with the rest of
    // the pass.
    if (lr.converter != nullptr) zlvicu_close(lr.converter);
    lr.converter = nullptr;
  }

  // Called on success as well: hand_over has by then set the moved pointers to null, so only what
  // the output does not take, such as the set block and the name offsets, is still freed.
  void release_all() {
    release_pass();
    for (double **p : {&rhs, &lb, &ub, &val, &rng, &setdbl, &soswt, &qval}) zlvsys_free(a(), p);
    for (int32_t **p : {&cnt, &ind, &set1, &set2, &set4, &setint, &coff, &roff, &soff, &cstat,
                        &rstat, &sosint, &sosind, &qcnt, &qind})
      zlvsys_free(a(), p);
    for (int64_t **p : {&beg, &setbeg, &sosbeg, &qbeg}) zlvsys_free(a(), p);
    for (char **p : {&sense, &cs, &rs, &ss, &ctype, &sostype}) zlvsys_free(a(), p);
    zlvsys_free(a(), &cn);
    zlvsys_free(a(), &rn);
    zlvsys_free(a(), &sn);
    nameset_free(a(), &sosnames);
    readmat_free_rowset(env, &cuts);
    readmat_free_rowset(env, &lazy);
    readmat_free_rowset(env, &inds);
    socpload_freeqconstrlist(env, &qcons);
  }
};

void print_error(ZLVENV *env, int code, const char *file) {
  const char *f = error_format(env, code);
  // Without a text for the code nothing is printed, and the caller still returns its error.
  if (f == nullptr) return;
  char format[ERROR_TEXT_CAPACITY];
  // The text is copied as plain data here; its conversions are filled in with the file name by
  // message_printf below.
  std::snprintf(format, sizeof format, "%s", f);
  message_printf(env, env_error_channel(env), format, file);
}

// Header flags from the header text.
void parse_header(Legacy &g) {
  const char *h = g.hdr;
  const size_t n = std::strlen(h);
  // Each flag requires the one before it, so a text with MIPQ at position 5 sets mip and quad but
  // not cut. read_rest uses the flags to decide which optional records follow, so a wrong flag
  // would shift all later reads.
  g.mip = n >= 8 && std::memcmp(h + 5, "MIP", 3) == 0;
  g.quad = g.mip && n > 8 && h[8] == 'Q';
  g.cut = g.quad && n > 9 && h[9] == 'C';
  g.qcon = g.cut && n > 10 && h[10] == 'Q';
  if (g.qcon && n >= 6) {
    // The number is taken from the last six characters, with leading blanks and a sign allowed: "
    // 1100" gives 1100 and sets ext, "   900" does not. The blank loop stops at the terminator at
    // the latest.
    const char *p = h + n - 6;
    while (*p == ' ') ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + (*p - '0');
    if (neg) v = -v;
    g.ext = v >= 920;
  }
  // A MIP header that ends in 2.0 selects the older record layout in read_mip.
  g.oldmip = g.mip && n >= 3 && std::strcmp(h + n - 3, "2.0") == 0;
}

// Records 2 to 23; then whether the values fit this byte order.
int read_counts(Legacy &g, bool *plausible) {
  LegacySavReader *r = &g.lr;
  int s = 0;
  // The order of these reads is the order of the records in the file. After the first failure the
  // remaining reads are skipped and its code is kept.
  for (int k = 0; k < 5 && s == 0; ++k) s = savread_read_string(g.env, r, &g.strings[k]);
  int32_t *ints[] = {&g.basisflag, &g.rangeflag, &g.cnameflag, &g.rnameflag, &g.snameflag,
                     &g.ncols,     &g.nrows,     &g.nsetnames, &g.objsen,    &g.colcap,
                     &g.rowcap};
  for (int32_t *p : ints)
    if (s == 0) s = savread_read_int32(r, p);
  if (s == 0) s = savread_read_int32_as_long(r, &g.nzcap);
  if (s == 0) s = savread_read_int32(r, &g.nsets);
  if (s == 0) s = savread_read_int32_as_long(r, &g.nsetmem);
  if (s == 0) s = savread_read_uint32_as_size(r, &g.cstore);
  if (s == 0) s = savread_read_uint32_as_size(r, &g.rstore);
  if (s == 0) s = savread_read_uint32_as_size(r, &g.sstore);
  if (s != 0) return s;
  // In the wrong byte order a flag or objsen of 1 turns into 16777216 and fails here. An objsen of
  // -1 has four equal bytes and passes in either order, so the other values and the objective read
  // have to reveal the order then.
  auto flag = [](int32_t v) { return v == 0 || v == 1; };
  *plausible = flag(g.basisflag) && flag(g.rangeflag) && flag(g.cnameflag) &&
               flag(g.rnameflag) && g.ncols >= 0 && g.nrows >= 0 && g.colcap >= 0 &&
               g.rowcap >= 0 && g.nzcap >= 0 && (g.objsen == 1 || g.objsen == -1);
  return 0;
}

// One name block: offsets and store, converted to UTF-8.
int read_names(Legacy &g, int32_t count, int64_t slots, uint64_t *size, char ***names,
               char **store, int32_t **offsets) {
  // The pointer table is as long as the capacity, while the file holds only count offsets. With 3
  // names and a capacity of 10, only the first 3 pointers are filled.
  if (count < 0 || count > slots) return 1564;
  void *p = nullptr;
  int s = new_block(g.env, slots, sizeof(char *), 1, &p);
  *names = static_cast<char **>(p);
  if (s == 0) s = savread_read_int32_array(g.env, &g.lr, count, offsets, 1);
  if (s == 0) s = savread_read_byte_array(g.env, &g.lr, static_cast<int64_t>(*size), store, 1);
  // On return *size is the length of the converted store, no longer the length found in the file.
  if (s == 0) s = savread_convert_names(g.env, &g.lr, count, *names, size, store, *offsets);
  return s;
}

// Column begins and counts within n entries, indices below limit.
int check_columns(int32_t cols, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                  int64_t n, int32_t limit) {
  for (int32_t j = 0; j < cols; ++j) {
    // The length test subtracts instead of adding beg and cnt, and the begin is known to lie
    // within 0 to n by then. With n = 10, a column that begins at 8 may have at most 2 entries.
    if (beg[j] < 0 || cnt[j] < 0 || beg[j] > n || cnt[j] > n - beg[j]) return 1564;
    for (int64_t k = beg[j]; k < beg[j] + cnt[j]; ++k)
      if (ind[k] < 0 || ind[k] >= limit) return 1564;
  }
  return 0;
}

int read_mip(Legacy &g) {
  LegacySavReader *r = &g.lr;
  int32_t typeflag = 0, intflag = 0;
  int s = savread_read_int32(r, &typeflag);
  // The older layout has no such word; reading one there would shift everything after it.
  if (s == 0 && !g.oldmip) s = savread_read_int32(r, &intflag);
  if (s == 0) s = savread_read_int32(r, &g.soscount);
  if (s == 0) s = savread_read_int32_as_long(r, &g.sosnz);
  if (s != 0) return s;
  if (g.soscount < 0 || g.sosnz < 0) return 1564;
  // Without the flag the file holds no column types and ctype stays null.
  if (typeflag != 0) s = savread_read_byte_array(g.env, r, g.colcap, &g.ctype, 1);
  if (s == 0) s = savread_read_byte_array(g.env, r, g.soscount, &g.sostype, 1);
  if (g.oldmip) {
    if (s == 0) s = savread_read_int32_array_as_long(g.env, r, g.soscount, &g.sosbeg, 1);
    if (s == 0) s = savread_read_int32_array(g.env, r, g.soscount, &g.sosint, 1);
    // The old definitions had to be read to get past them, but they are dropped with a warning.
    // The counts go to zero together with the arrays, so that hand_over passes on a problem with
    // no sets instead of a count without data.
    if (s == 0 && g.soscount != 0) {
      g.soscount = 0;
      g.sosnz = 0;
      zlvsys_free(g.a(), &g.sostype);
      zlvsys_free(g.a(), &g.sosbeg);
      zlvsys_free(g.a(), &g.sosint);
      ZLVCHNL *w = env_warning_channel(g.env);
      message_printf(g.env, w, "File '%s' has old format SOS definitions.\n", g.file);
      message_printf(g.env, w, "They will be ignored.\n");
    }
    return s;
  }
  // These integers are read to keep the stream in step; hand_over does not pass them on and
  // release_all frees them.
  if (s == 0 && intflag != 0) s = savread_read_int32_array(g.env, r, g.soscount, &g.sosint, 1);
  if (s == 0) s = savread_read_int32_array_as_long(g.env, r, g.soscount, &g.sosbeg, 1);
  if (s == 0) s = savread_read_int32_array(g.env, r, g.sosnz, &g.sosind, 1);
  if (s == 0) s = savread_read_double_array(g.env, r, g.sosnz, &g.soswt, 1);
  if (s != 0) return s;
  for (int32_t k = 0; k < g.soscount; ++k) {
    // Begins must not fall and must stay within the entries. Set k ends where set k + 1 begins, so
    // with begins 0, 3 and 5 the second set has entries 3 and 4.
    const int64_t b = g.sosbeg[k], prev = k > 0 ? g.sosbeg[k - 1] : 0;
    if (b < prev || b > g.sosnz) return 1564;
  }
  for (int64_t k = 0; k < g.sosnz; ++k)
    if (g.sosind[k] < 0 || g.sosind[k] >= g.ncols) return 1564;
  return 0;
}

int read_quadratic(Legacy &g) {
  LegacySavReader *r = &g.lr;
  int32_t matflag = 0;
  int s = savread_read_int32_as_long(r, &g.qnz);
  if (s == 0) s = savread_read_int32(r, &matflag);
  if (s != 0) return s;
  // No entries means that no arrays follow. A negative count is treated as zero rather than as an
  // error.
  if (g.qnz <= 0) {
    g.qnz = 0;
    return 0;
  }
  // Without matflag the record holds only the values, and the begins, counts and indices stay null
  // in the output. There is then no structure to check either.
  if (matflag != 0) {
    s = savread_read_int32_array_as_long(g.env, r, g.colcap, &g.qbeg, 1);
    if (s == 0) s = savread_read_int32_array(g.env, r, g.colcap, &g.qcnt, 1);
    if (s == 0) s = savread_read_int32_array(g.env, r, g.qnz, &g.qind, 1);
  }
  if (s == 0) s = savread_read_double_array(g.env, r, g.qnz, &g.qval, 1);
  if (s == 0 && matflag != 0) s = check_columns(g.ncols, g.qbeg, g.qcnt, g.qind, g.qnz, g.ncols);
  return s;
}

// Row begins in order within z entries.
int check_rows(const int64_t *beg, int32_t n, int64_t z) {
  for (int32_t i = 0; i < n; ++i)
    if (beg[i] < (i > 0 ? beg[i - 1] : 0) || beg[i] > z) return 1564;
  return 0;
}

// The arrays of a row block as read, before they go into a rowset.
struct RowArrays {
  double *rhs = nullptr, *val = nullptr;
  char *sense = nullptr;
  int64_t *beg = nullptr, *end = nullptr;
  int32_t *ind = nullptr, *icol = nullptr, *code = nullptr;
  void release(Allocator *a) {
    zlvsys_free(a, &rhs);
    zlvsys_free(a, &val);
    zlvsys_free(a, &sense);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &end);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &icol);
    zlvsys_free(a, &code);
  }
};

// A rowset of n rows and z entries filled from the arrays. The rowset is
// made only once the file has delivered the data its counts promise.
int make_rowset(Legacy &g, int32_t n, int64_t z, int32_t kind, const RowArrays &w,
                ReaderRowSet **out) {
  int s = 0;
  ReaderRowSet *rs = readmat_create_rowset(g.env, n, z, '?', kind, &s);
  if (rs == nullptr) return s != 0 ? s : 1001;
  rs->row_count = n;
  // The copies are guarded so that an empty block never passes memcpy a length of zero with a
  // pointer that might be null.
  if (n > 0) {
    std::memcpy(rs->rhs, w.rhs, sizeof(double) * size_t(n));
    std::memcpy(rs->senses, w.sense, size_t(n));
    std::memcpy(rs->row_starts, w.beg, sizeof(int64_t) * size_t(n));
  }
  if (z > 0) {
    std::memcpy(rs->col_indices, w.ind, sizeof(int32_t) * size_t(z));
    std::memcpy(rs->values, w.val, sizeof(double) * size_t(z));
  }
  if (kind == 1 && n > 0) {
    std::memcpy(rs->ind_columns, w.icol, sizeof(int32_t) * size_t(n));
    std::memcpy(rs->ind_codes, w.code, sizeof(int32_t) * size_t(n));
  }
  // The extra begin closes the last row, so every row i runs from row_starts[i] to row_starts[i +
  // 1].
  rs->row_starts[n] = z;
  rs->nz_count = z;
  *out = rs;
  return 0;
}

// A cut rowset record; *out stays null when its present flag is 0.
int savread_read_rowset(Legacy &g, ReaderRowSet **out) {
  LegacySavReader *r = &g.lr;
  int32_t present = 0, n = 0;
  int64_t z = 0;
  int s = savread_read_int32(r, &present);
  if (s == 0) s = savread_read_int32(r, &n);
  if (s == 0) s = savread_read_int32_as_long(r, &z);
  // All three words are in the file even when the present flag is 0, so they are read before the
  // flag is tested.
  if (s != 0 || present == 0) return s;
  if (n < 0 || z < 0) return 1564;
  RowArrays w;
  s = savread_read_double_array(g.env, r, n, &w.rhs, 1);
  if (s == 0) s = savread_read_byte_array(g.env, r, n, &w.sense, 1);
  if (s == 0) s = savread_read_int32_array_as_long(g.env, r, n, &w.beg, 1);
  if (s == 0) s = savread_read_int32_array(g.env, r, z, &w.ind, 1);
  if (s == 0) s = savread_read_double_array(g.env, r, z, &w.val, 1);
  // The begins are checked before anything is copied into a rowset, as each row's end is taken
  // from the next begin.
  if (s == 0) s = check_rows(w.beg, n, z);
  if (s == 0) s = make_rowset(g, n, z, 0, w, out);
  w.release(g.a());
  return s;
}

// The names record of a cut rowset, or its lone presence word.
int savread_read_rowset_names(Legacy &g, ReaderRowSet *rs) {
  // Without a rowset the file still has one word in this place, which must be read to keep later
  // records aligned.
  if (rs == nullptr) {
    int32_t ignored = 0;
    return savread_read_int32(&g.lr, &ignored);
  }
  // Names the rowset may already hold are released first, because the same slot is filled from the
  // file.
  nameset_free(g.a(), &rs->names);
  return nameset_read_plain(g.env, &g.lr, &rs->names);
}

int read_indicators(Legacy &g) {
  LegacySavReader *r = &g.lr;
  int32_t present = 0;
  int s = savread_read_int32(r, &present);
  // Unlike in a cut rowset record, the counts follow only when the block is present.
  if (s != 0 || present == 0) return s;
  int32_t n = 0;
  int64_t z = 0;
  s = savread_read_int32(r, &n);
  if (s == 0) s = savread_read_int32_as_long(r, &z);
  if (s != 0) return s;
  if (n < 0 || z < 0) return 1564;
  RowArrays w;
  s = savread_read_int32_array(g.env, r, n, &w.icol, 1);
  if (s == 0) s = savread_read_int32_array(g.env, r, n, &w.code, 1);
  if (s == 0) s = savread_read_double_array(g.env, r, n, &w.rhs, 1);
  if (s == 0) s = savread_read_byte_array(g.env, r, n, &w.sense, 1);
  if (s == 0) s = savread_read_int32_array_as_long(g.env, r, n, &w.beg, 1);
  if (s == 0) s = savread_read_int32_array_as_long(g.env, r, n, &w.end, 1);
  if (s == 0) s = savread_read_int32_array(g.env, r, z, &w.ind, 1);
  if (s == 0) s = savread_read_double_array(g.env, r, z, &w.val, 1);
  // Rows lie in order and apart, so the compaction moves entries forward
  // only.
  for (int32_t i = 0; i < n && s == 0; ++i) {
    const int64_t b = w.beg[i], e = w.end[i];
    // Gaps between rows are allowed, overlaps are not. A row may begin exactly where the one
    // before it ended.
    if (b < 0 || e < b || e > z || (i > 0 && b < w.end[i - 1])) s = 1564;
  }
  int64_t k = 0;
  if (s == 0) {
    for (int32_t i = 0; i < n; ++i) {
      const int64_t b = w.beg[i], e = w.end[i];
      // Closes the gaps, since a rowset stores begins only. Rows 0 to 2 and 5 to 7 of 7 entries
      // become begins 0 and 2 with 4 entries in all; entries 5 and 6 move to 2 and 3. k never
      // passes p, so nothing is overwritten before it is copied.
      w.beg[i] = k;
      for (int64_t p = b; p < e; ++p, ++k) {
        w.ind[k] = w.ind[p];
        w.val[k] = w.val[p];
      }
    }
    s = make_rowset(g, n, k, 1, w, &g.inds);
  }
  w.release(g.a());
  // The names follow the arrays in the file and need the rowset that was just made, so they are
  // read last.
  if (s == 0) {
    nameset_free(g.a(), &g.inds->names);
    s = nameset_read_plain(g.env, r, &g.inds->names);
  }
  return s;
}

// Everything after the objective array.
int read_rest(Legacy &g) {
  LegacySavReader *r = &g.lr;
  ZLVENV *env = g.env;
  int s = 0;
  // The strings are converted only now, once the byte order is settled, so a pass that is given up
  // costs no conversion.
  for (int k = 0; k < 5 && s == 0; ++k) s = savread_convert_string(env, r, &g.strings[k]);
  // The set-name count is read only with the set names (and checked there).
  if (s == 0 && (g.ncols > g.colcap || g.nrows > g.rowcap || g.nsets < 0 || g.nsetmem < 0))
    s = 1564;
  // Arrays are stored at full capacity, not at the count in use, so the capacities set the read
  // lengths. The sequence is that of the file, and no read may be left out even when its data is
  // not used.
  if (s == 0) s = savread_read_double_array(env, r, g.rowcap, &g.rhs, 1);
  if (s == 0) s = savread_read_double_array(env, r, g.colcap, &g.lb, 1);
  if (s == 0) s = savread_read_double_array(env, r, g.colcap, &g.ub, 1);
  if (s == 0) s = savread_read_double_array(env, r, g.nzcap, &g.val, 1);
  if (s == 0) s = savread_read_byte_array(env, r, g.rowcap, &g.sense, 1);
  if (s == 0) s = savread_read_int32_array_as_long(env, r, g.colcap, &g.beg, 1);
  if (s == 0) s = savread_read_int32_array(env, r, g.colcap, &g.cnt, 1);
  if (s == 0) s = savread_read_int32_array(env, r, g.nzcap, &g.ind, 1);
  if (s == 0 && g.rangeflag == 1) s = savread_read_double_array(env, r, g.rowcap, &g.rng, 1);
  if (s == 0) s = savread_read_int32_array(env, r, g.nsets, &g.set1, 1);
  if (s == 0) s = savread_read_int32_array(env, r, g.nsets, &g.set2, 1);
  if (s == 0) s = savread_read_int32_array_as_long(env, r, g.nsets, &g.setbeg, 1);
  if (s == 0) s = savread_read_int32_array(env, r, g.nsets, &g.set4, 1);
  if (s == 0) s = savread_read_int32_array(env, r, g.nsetmem, &g.setint, 1);
  if (s == 0) s = savread_read_double_array(env, r, g.nsetmem, &g.setdbl, 1);
  // The matrix is checked as soon as its arrays are in; the columns are checked only up to ncols,
  // as the entries behind them up to colcap are spare.
  if (s == 0) s = check_columns(g.ncols, g.beg, g.cnt, g.ind, g.nzcap, g.nrows);
  // A name store is in the file whether or not its names are: without
  // them it is read past (and comes out unconverted, with no names).
  auto store_only = [&](uint64_t size, char **store) {
    // The minimum of 0 means that an empty store gives null here.
    return savread_read_byte_array(env, r, static_cast<int64_t>(size), store, 0);
  };
  if (s == 0)
    s = g.cnameflag == 1 ? read_names(g, g.ncols, g.colcap, &g.cstore, &g.cn, &g.cs, &g.coff)
                         : store_only(g.cstore, &g.cs);
  if (s == 0)
    s = g.rnameflag == 1 ? read_names(g, g.nrows, g.rowcap, &g.rstore, &g.rn, &g.rs, &g.roff)
                         : store_only(g.rstore, &g.rs);
  if (s == 0)
    s = g.snameflag != 0 ? read_names(g, g.nsetnames, g.nsets, &g.sstore, &g.sn, &g.ss, &g.soff)
                         : store_only(g.sstore, &g.ss);
  // The basis arrays have one entry per column and row in use, not per unit of capacity.
  if (s == 0 && g.basisflag == 1) s = savread_read_int32_array(env, r, g.ncols, &g.cstat, 1);
  if (s == 0 && g.basisflag == 1) s = savread_read_int32_array(env, r, g.nrows, &g.rstat, 1);
  if (s == 0 && g.mip) s = read_mip(g);
  if (s == 0 && g.quad) s = read_quadratic(g);
  if (s == 0 && g.cut) s = savread_read_rowset(g, &g.cuts);
  if (s == 0 && g.cut) s = savread_read_rowset(g, &g.lazy);
  if (s == 0 && g.qcon) s = socprw_readlegacy(env, r, &g.qcons, g.ncols);
  if (s == 0 && g.ext) {
    // These names come after the quadratic constraints and not with their rowsets, in the same
    // order as the two rowset records: cuts first, then lazy.
    s = savread_read_rowset_names(g, g.cuts);
    if (s == 0) s = savread_read_rowset_names(g, g.lazy);
    if (s == 0) s = read_indicators(g);
    if (s == 0) s = nameset_read_plain(env, r, &g.sosnames);
  } else if (s == 0) {
    // Without the extension record the file supplies no names for these rows, so any the rowsets
    // were made with are dropped.
    if (g.cuts != nullptr) nameset_free(g.a(), &g.cuts->names);
    if (g.lazy != nullptr) nameset_free(g.a(), &g.lazy->names);
  }
  return s;
}

void hand_over(Legacy &g, ReaderOutput *o) {
  o->col_count = g.ncols;
  o->row_count = g.nrows;
  o->extension_flag = g.ext ? 1 : 0;
  o->obj_sense = g.objsen;
  o->obj_offset = 0.0;
  // Each pointer is set to null in the same statement that moves it, so the release_all that
  // follows cannot free what the output now owns.
  o->obj_coefs = g.obj, g.obj = nullptr;
  o->rhs = g.rhs, g.rhs = nullptr;
  o->senses = g.sense, g.sense = nullptr;
  o->col_starts = g.beg, g.beg = nullptr;
  o->col_lengths = g.cnt, g.cnt = nullptr;
  o->row_indices = g.ind, g.ind = nullptr;
  o->values = g.val, g.val = nullptr;
  o->lower_bounds = g.lb, g.lb = nullptr;
  o->upper_bounds = g.ub, g.ub = nullptr;
  o->range_values = g.rng, g.rng = nullptr;
  // The name pointers point into the name store, so the two have to move together.
  o->col_names = g.cn, g.cn = nullptr;
  o->col_name_store = g.cs, g.cs = nullptr;
  o->row_names = g.rn, g.rn = nullptr;
  o->row_name_store = g.rs, g.rs = nullptr;
  o->col_capacity = g.colcap > 0 ? g.colcap : 1;
  o->row_capacity = g.rowcap > 0 ? g.rowcap : 1;
  o->nz_capacity = g.nzcap > 0 ? g.nzcap : 1;
  o->col_name_bytes = static_cast<int64_t>(g.cstore);
  o->row_name_bytes = static_cast<int64_t>(g.rstore);
  o->col_types = g.ctype, g.ctype = nullptr;
  o->sos_count = g.soscount;
  o->sos_nz = g.sosnz;
  o->sos_types = g.sostype, g.sostype = nullptr;
  o->sos_starts = g.sosbeg, g.sosbeg = nullptr;
  o->sos_members = g.sosind, g.sosind = nullptr;
  o->sos_weights = g.soswt, g.soswt = nullptr;
  o->sos_names = g.sosnames, g.sosnames = nullptr;
  o->q_starts = g.qbeg, g.qbeg = nullptr;
  o->q_lengths = g.qcnt, g.qcnt = nullptr;
  o->q_indices = g.qind, g.qind = nullptr;
  o->q_values = g.qval, g.qval = nullptr;
  o->q_nz = g.qnz;
  o->user_cuts = g.cuts, g.cuts = nullptr;
  o->lazy_constraints = g.lazy, g.lazy = nullptr;
  o->indicators = g.inds, g.inds = nullptr;
  o->basis_col_status = g.cstat, g.cstat = nullptr;
  o->basis_row_status = g.rstat, g.rstat = nullptr;
  o->quad_constraints = g.qcons, g.qcons = nullptr;
}

}  // namespace

int savread_read_legacy(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out) {
  if (!ouris_is_env(env)) return 1002;
  if (file_name == nullptr || stream == nullptr || out == nullptr) return 1004;
  // Cleared at the start, so after a failure the caller does not see old pointers in the output.
  std::memset(static_cast<void *>(out), 0, sizeof(*out));
  Legacy g;
  g.env = env;
  g.file = file_name;
  g.lr.stream = stream;
  g.lr.converter = nullptr;
  int32_t reverse = 0;
  zlvparams_get_int(env, 1032, &reverse);
  // This is only the first guess at the byte order; the loop below turns it round once if the file
  // does not fit.
  g.lr.swap = reverse != 0 ? 1 : 0;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  int s = 0;
  // At most two passes, one per byte order. Each pass reads from the header to the objective, and
  // read_rest then continues from that position in the stream.
  for (int pass = 0;; ++pass) {
    if (zlvicu_open(encoding, &g.lr.converter) != 0) {
      g.lr.converter = nullptr;
      s = 1235;
      break;
    }
    s = savread_read_string(env, &g.lr, &g.hdr);
    // Only the length byte and characters are involved, so this test gives the same answer in both
    // byte orders. A bad header is therefore final and not a reason to retry.
    if (s == 1564 || (s == 0 && (g.hdr == nullptr || std::strncmp(g.hdr, ENV_LEGACY_HEADER, 5) != 0))) {
      print_error(env, 1560, file_name);
      // The negative code goes with a message that has already been printed.
      s = -1560;
      break;
    }
    if (s != 0) break;
    parse_header(g);
    bool plausible = false;
    s = read_counts(g, &plausible);
    // The records so far take the same number of bytes in either byte order, so running out of
    // input here means a short file and a second pass would not help.
    if (s != 0) break;
    bool retry = !plausible;
    if (!retry) {
      // Any failure of the objective read suggests the other byte order:
      // a capacity read in the wrong order can run out of input or of
      // memory.
      s = savread_read_double_array(env, &g.lr, g.colcap, &g.obj, 1);
      // A colcap of 3 read in the wrong order is 50331648, which passes the plausibility test, but
      // the objective would then need about 400 million bytes and the read of a small file fails
      // here.
      retry = s != 0;
    }
    if (!retry) break;
    if (pass == 1) {
      print_error(env, 1563, file_name);
      s = -1563;
      break;
    }
    // Everything from the given-up pass is freed first, since the next pass reads into the same
    // fields.
    g.release_pass();
    g.lr.swap = !g.lr.swap;
    // This also replaces the status left by a failed objective read.
    s = zlvio_rewind(stream);
    if (s != 0) break;
  }
  if (s == 0) s = read_rest(g);
  if (s == 0) {
    // One objective, named by the file's objective name when it has one.
    const char *names[1] = {g.strings[1]};
    // A missing and an empty objective name are treated alike: no name list is passed.
    const bool named = g.strings[1] != nullptr && g.strings[1][0] != 0;
    s = rwutil_link->zlvmultiobj_build(env, &out->objectives, 1, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr,
                                       named ? names : nullptr);
  }
  // Blocks move to the output only when every step has succeeded, so after a failure the problem
  // arrays all stay with g and are freed below.
  if (s == 0) hand_over(g, out);
  g.release_all();
  return s;
}
