// Streaming BER codec: writer, reader and the typed families.
#include "zelvo/fileio/ber.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Encodes typed values as tag, length and contents octets for a write callback, and decodes them
// from a read callback, both through a small window in memory. Writers append and spill blocks;
// closing a constructed element fills in its length if its start is still in the window, and
// otherwise ends it with two zero octets. Readers go through ber_read_header, which refills the
// window, checks the caller's limit and yields the element's end, to which the caller must read or
// skip. An end of -1 means indefinite length, a limit of -1 no limit. Templates hold the logic;
// macros at the bottom give it its public names.
constexpr int64_t kSpillAt = 8192;
// Lengths at or above this are refused as truncated input: no stream the
// library reads is that long, and end offsets computed from them stay far
// from wrapping.
constexpr uint64_t kMaxLength = uint64_t{1} << 62;
// Nesting depth of segmented texts that a reader follows. Each level of a
// segmented text is a recursive call: without a bound a file of nested
// segment headers would exhaust the stack. No writer nests texts at all.
constexpr int kMaxSegmentDepth = 16;

// The array writers store these one-octet tags directly as identifier octets. That works because
// class universal, primitive form and a tag below 31 leave the upper three bits zero, so the
// identifier equals the tag number.
constexpr unsigned char kTagInteger = 2;
constexpr unsigned char kTagEnumerated = 10;
constexpr unsigned char kTagBoolean = 1;
constexpr unsigned char kTagReal = 9;
constexpr unsigned char kTagUtf8 = 12;
// Wider than the item tags because it only goes through put_ident, which adds the constructed bit;
// as an identifier octet it becomes 0x30.
constexpr uint32_t kTagSequence = 16;

// ---------------------------------------------------------------------------
// Writer helpers

// Identifier octets of class, form and tag number; returns their count.
int put_ident(unsigned char *p, int cls, bool constructed, uint32_t tag) {
  // Class in the top two bits, form in bit 0x20, tag in the low five. Class 1, constructed, tag 1
  // gives 0x40 | 0x20 | 0x01 = 0x61.
  const unsigned char lead =
      static_cast<unsigned char>(((cls & 3) << 6) | (constructed ? 0x20 : 0x00));
  // Tag 31 already needs the long form, since five one-bits in the lead octet are the mark that
  // the tag number follows in further octets.
  if (tag < 31) {
    p[0] = static_cast<unsigned char>(lead | tag);
    return 1;
  }
  p[0] = static_cast<unsigned char>(lead | 0x1F);
  // Counts base-128 digits, at least one. A 32-bit tag needs at most five, so an identifier takes
  // up to six octets, which the callers' buffers are sized for.
  int digits = 1;
  for (uint32_t t = tag >> 7; t != 0; t >>= 7) ++digits;
  for (int i = 0; i < digits; ++i) {
    // Most significant digit first, with bit 0x80 on each digit but the last. Tag 200 is 1 * 128 +
    // 72, so after the lead octet come 0x81 and 0x48.
    const unsigned char d = static_cast<unsigned char>((tag >> (7 * (digits - 1 - i))) & 0x7F);
    p[1 + i] = static_cast<unsigned char>(i + 1 < digits ? d | 0x80 : d);
  }
  return 1 + digits;
}

// Definite length octets; returns their count.
int put_length(unsigned char *p, uint64_t len) {
  // Lengths up to 127 fit the short form, a single octet. From 128 on, the first octet holds 0x80
  // plus the number of length octets that follow, high octet first: 300 becomes 82 01 2C.
  if (len < 128) {
    p[0] = static_cast<unsigned char>(len);
    return 1;
  }
  int n = 0;
  for (uint64_t t = len; t != 0; t >>= 8) ++n;
  p[0] = static_cast<unsigned char>(0x80 | n);
  for (int i = 0; i < n; ++i) p[1 + i] = static_cast<unsigned char>(len >> (8 * (n - 1 - i)));
  return 1 + n;
}

// Does not test for room in the window. The element writers call ber_writer_spill between appends
// to keep the buffered amount down, so new code that appends in a loop has to do the same.
inline void append(BerWriter *w, const void *data, size_t n) {
  std::memcpy(w->octets + w->buffered, data, n);
  w->buffered += static_cast<int64_t>(n);
}

// Appends one primitive element with short contents, then spills.
int put_primitive(BerWriter *w, int cls, uint32_t tag, const unsigned char *contents, int n) {
  // Contents share this buffer with up to six identifier octets and one length octet, so n can be
  // at most 25. The integer, boolean, real and character writers pass no more than 12.
  unsigned char buf[32];
  int k = put_ident(buf, cls, false, tag);
  buf[k++] = static_cast<unsigned char>(n);
  // The null element passes a null contents pointer with n = 0, and memcpy must not be given a
  // null pointer even for zero octets.
  if (n > 0) std::memcpy(buf + k, contents, static_cast<size_t>(n));
  append(w, buf, static_cast<size_t>(k + n));
  return ber_writer_spill(w);
}

// An array element: open, one appended item per index with a spill after
// each, close.
template <typename F>
int write_array(BerWriter *w, int cls, uint32_t tag, uint64_t count, F item) {
  // The begin status is not tested because ber_begin_constructed only appends and returns BER_OK.
  // A failed spill inside the loop returns with the array still open, so the output is then
  // incomplete and the writer should only be closed.
  int64_t start = 0;
  ber_begin_constructed(w, cls, tag, &start);
  for (uint64_t i = 0; i < count; ++i) {
    item(i);
    const int s = ber_writer_spill(w);
    if (s != BER_OK) return s;
  }
  return ber_end_constructed(w, start);
}

// ---------------------------------------------------------------------------
// Reader helpers

// Decodes identifier and length at the read position without consuming.
// len is -1 for the indefinite form; hdr is the header's size.
int parse_header(const BerReader *r, int *cls, int *constructed, uint32_t *tag, int64_t *len,
                 int64_t *hdr) {
  // Works on a local position, so a truncated header leaves read_pos where it was. The caller
  // advances by hdr after success; the peek functions simply don't.
  int64_t p = r->read_pos;
  const int64_t n = r->buffered;
  // The shortest header is one identifier octet and one length octet.
  if (n - p < 2) return BER_TRUNCATED;
  const unsigned char b = r->octets[p++];
  *cls = b >> 6;
  *constructed = (b >> 5) & 1;
  // Five one-bits announce a long tag number: seven bits are taken from each following octet until
  // one lacks bit 0x80. 81 48 gives (1 << 7) | 72 = 200, the reverse of put_ident.
  uint32_t t = b & 0x1F;
  if (t == 31) {
    t = 0;
    unsigned char c = 0;
    do {
      if (p >= n) return BER_TRUNCATED;
      c = r->octets[p++];
      t = (t << 7) | (c & 0x7F);
    } while ((c & 0x80) != 0);
  }
  *tag = t;
  if (p >= n) return BER_TRUNCATED;
  const unsigned char l = r->octets[p++];
  if (l == 0x80) {
    *len = -1;
  } else if (l < 0x80) {
    *len = l;
  } else {
    // The low seven bits count the length octets. Leading zero octets are accepted, so the count
    // alone says nothing about the size of the length; the value checks below do that.
    const int k = l & 0x7F;
    if (n - p < k) return BER_TRUNCATED;
    uint64_t v = 0;
    for (int i = 0; i < k; ++i) {
      // Tested before the shift: with v below 2^54 the next step stays below 2^62, so the
      // accumulation cannot wrap however many octets are declared.
      if (v >= (kMaxLength >> 8)) return BER_TRUNCATED;
      v = (v << 8) | r->octets[p + i];
    }
    p += k;
    if (v >= kMaxLength) return BER_TRUNCATED;
    *len = static_cast<int64_t>(v);
  }
  *hdr = p - r->read_pos;
  return BER_OK;
}

// Moves the read position forward to the absolute stream offset end. Offsets are absolute because
// the window slides: the octet at index i of the window has offset base_offset + i.
int skip_definite(BerReader *r, int64_t end) {
  const int64_t pos = ber_position(r);
  // An end behind the position comes from malformed nesting: never move
  // back.
  if (end < pos) return BER_MISMATCH;
  // While the target lies beyond the window, the whole window is dropped and the next block read
  // over it, so passing a long element needs no extra memory. An end exactly at the window's edge
  // needs no read.
  while (end > r->base_offset + r->buffered) {
    r->read_pos = r->buffered;
    if (r->at_end) return BER_TRUNCATED;
    r->base_offset += r->buffered;
    r->buffered = 0;
    r->read_pos = 0;
    int err = 0, eof = 0;
    int64_t got = r->read_fn(r->octets, 1, BER_BLOCK, r->cb_arg, &err, &eof);
    if (err != 0) return BER_IO;
    if (eof != 0) r->at_end = 1;
    if (got < 0) got = 0;
    if (got > BER_BLOCK) got = BER_BLOCK;
    r->buffered = got;
    // No octets and no target reached means the data ended inside the element, even if the
    // callback did not report the end of the stream.
    if (got == 0) return BER_TRUNCATED;
  }
  // The target now lies inside the window or at its edge, so the offset converts back to an index.
  r->read_pos = end - r->base_offset;
  return BER_OK;
}

// Skips the rest of an element of indefinite length, up to and including
// its end-of-contents octets, iteratively.
int skip_indefinite(BerReader *r) {
  // Counts the open indefinite levels, the element itself being the first. For the rest 30 80 02
  // 01 05 00 00 00 00 the count goes to 2 at the inner header, stays there over the integer, and
  // drops to 1 and then 0 at the two end marks.
  int64_t depth = 1;
  while (depth > 0) {
    int cls = 0, cons = 0;
    uint32_t tag = 0;
    int64_t end = 0;
    const int s = ber_read_header(r, -1, &cls, &cons, &tag, &end);
    if (s != BER_OK) return s;
    if (tag == 0) {
      // An end-of-contents marker of indefinite length ends this level
      // once its own contents are skipped: its level takes the place of
      // the one it closes.
      if (end == -1) {
        if (!cons) return BER_MISMATCH;
        continue;
      }
      const int k = skip_definite(r, end);
      if (k != BER_OK) return k;
      --depth;
    } else if (end == -1) {
      // Primitive contents without a length cannot be delimited, so only a constructed element may
      // open another level.
      if (!cons) return BER_MISMATCH;
      ++depth;
    } else {
      // An element with a known end is jumped over whole, without looking at what is nested in it.
      const int k = skip_definite(r, end);
      if (k != BER_OK) return k;
    }
  }
  return BER_OK;
}

// Reads the header of a primitive element of class and tag; contents
// start at the read position and end at *end. A primitive element with the
// indefinite length octet is malformed: its contents have no end to read
// to, and skipping them as nested elements would take arbitrary octets for
// headers, so it is a mismatch.
int read_primitive(BerReader *r, int64_t limit, int cls, uint32_t tag, int64_t *end) {
  int hcls = 0, cons = 0;
  uint32_t htag = 0;
  const int s = ber_read_header(r, limit, &hcls, &cons, &htag, end);
  if (s != BER_OK) return s;
  // The header has been consumed by the time a mismatch is found, so a caller that wants to try
  // another tag has to peek first.
  if (cons || hcls != cls || htag != tag || *end == -1) return BER_MISMATCH;
  return BER_OK;
}

// Reads an array element's header and its items: item(i, limit) reads
// item i. Items are read within the caller's limit, not the array's own
// end, so BER_SHORT means the enclosing element ran out. A definite array
// holding fewer items than asked for thus reads on into what follows it;
// the closing skip then finds its end behind the position and fails, so
// such an array never reads as complete.
template <typename F>
int read_array(BerReader *r, int64_t limit, int cls, uint32_t tag, uint64_t count, F item) {
  int hcls = 0, cons = 0;
  uint32_t htag = 0;
  int64_t end = 0;
  int s = ber_read_header(r, limit, &hcls, &cons, &htag, &end);
  if (s != BER_OK) return s;
  if (!cons || hcls != cls || htag != tag) return BER_MISMATCH;
  for (uint64_t i = 0; i < count; ++i) {
    s = item(i, limit);
    // Running into the limit is a normal end for a caller that loops over elements, but here count
    // items were promised, so it is turned into an error of its own.
    if (s == BER_END) return BER_SHORT;
    if (s != BER_OK) return s;
  }
  // Items beyond count are passed over here, and for an indefinite array the end-of-contents
  // octets are consumed as well.
  return ber_skip_to(r, end);
}

// ---------------------------------------------------------------------------
// Integers

template <typename T>
int encode_int(unsigned char *out, T v) {
  constexpr int W = sizeof(T);
  unsigned char img[9];
  int n = 0;
  // The conversion sign-extends negative values; only the low W octets are used afterwards.
  const uint64_t u = static_cast<uint64_t>(v);
  if constexpr (std::is_signed_v<T>) {
    for (int i = 0; i < W; ++i) img[i] = static_cast<unsigned char>(u >> (8 * (W - 1 - i)));
    n = W;
  } else {
    // An unsigned value gets a zero octet in front, so that a set top bit is not read as a sign.
    // This is why a 64-bit kind needs nine octets.
    img[0] = 0;
    for (int i = 0; i < W; ++i) img[1 + i] = static_cast<unsigned char>(u >> (8 * (W - 1 - i)));
    n = W + 1;
  }
  int s = 0;
  // Strips leading octets that only repeat the sign bit of the next one, keeping at least one
  // octet. As int32_t, 128 is 00 00 00 80 and shortens to 00 80, since a lone 80 would mean -128;
  // -1 shortens to FF and 0 to 00.
  while (n - s > 1 && ((img[s] == 0x00 && (img[s + 1] & 0x80) == 0) ||
                       (img[s] == 0xFF && (img[s + 1] & 0x80) != 0)))
    ++s;
  std::memcpy(out, img + s, static_cast<size_t>(n - s));
  return n - s;
}

// The value of L two's-complement contents octets in T: the last W octets
// right-aligned over a sign-extended (signed T) or zero (unsigned T)
// prefill. BER_OVERFLOW when an octet before the last W is not 0x00; the
// value is stored all the same.
template <typename T>
int decode_int(const unsigned char *c, int64_t L, T *out) {
  constexpr int W = sizeof(T);
  if (L == 0) {
    *out = 0;
    return BER_OK;
  }
  int st = BER_OK;
  // Looks only at octets in front of the last W. An unsigned 32-bit value with its top bit set
  // arrives as five octets, 00 first, and passes.
  for (int64_t k = 0; k + W < L; ++k)
    if (c[k] != 0x00) st = BER_OVERFLOW;
  // The prefill supplies the sign for contents shorter than T: a single 80 read into int32_t
  // shifts into all ones and gives 0xFFFFFF80, which is -128. With a zero prefill it would be 128.
  uint64_t v = (std::is_signed_v<T> && (c[0] & 0x80) != 0) ? ~uint64_t{0} : 0;
  // Starting at the last W octets keeps the low part of an overlong value, which is what the
  // caller finds stored next to BER_OVERFLOW.
  const int64_t first = L > W ? L - W : 0;
  for (int64_t k = first; k < L; ++k) v = (v << 8) | c[k];
  *out = static_cast<T>(v);
  return st;
}

// Nine contents octets cover the largest case, a 64-bit unsigned value with its leading zero
// octet.
template <typename T>
int write_int(BerWriter *w, int cls, uint32_t tag, T v) {
  unsigned char c[9];
  const int n = encode_int(c, v);
  return put_primitive(w, cls, tag, c, n);
}

// The value can be decoded in place because ber_read_header leaves up to a block of contents in
// the window. After BER_OVERFLOW the element has been consumed, so reading can go on with the next
// one.
template <typename T>
int read_int(BerReader *r, int64_t limit, int cls, uint32_t tag, T *out) {
  int64_t end = 0;
  int s = read_primitive(r, limit, cls, tag, &end);
  if (s != BER_OK) return s;
  const int64_t L = end - ber_position(r);
  // Also keeps decode_int from reading past the buffered octets, since the length comes from the
  // file.
  if (L > r->buffered - r->read_pos) {
    // Contents longer than the window: no integer of this library is that
    // long; pass them over.
    s = ber_skip_to(r, end);
    return s != BER_OK ? s : BER_OVERFLOW;
  }
  T v{};
  s = decode_int(r->octets + r->read_pos, L, &v);
  r->read_pos += L;
  *out = v;
  return s;
}

template <typename T>
int write_int_array(BerWriter *w, int cls, uint32_t tag, unsigned char item_tag, uint64_t count,
                    const T *values) {
  return write_array(w, cls, tag, count, [&](uint64_t i) {
    // Two header octets plus at most nine contents octets. The length therefore fits one octet,
    // and the items can skip put_ident and put_length.
    unsigned char buf[11];
    const int n = encode_int(buf + 2, values[i]);
    buf[0] = item_tag;
    buf[1] = static_cast<unsigned char>(n);
    append(w, buf, static_cast<size_t>(n + 2));
  });
}

template <typename T>
int read_int_array(BerReader *r, int64_t limit, int cls, uint32_t tag, unsigned char item_tag,
                   uint64_t count, T *values) {
  // An item that does not fit is stored from its low octets and the read
  // goes on; the array then reports BER_OVERFLOW once it is passed over,
  // so a damaged value never reads as a good one.
  bool overflow = false;
  const int s = read_array(r, limit, cls, tag, count, [&](uint64_t i, int64_t lim) -> int {
    // Items are decoded into a local first, so an item that fails with another error leaves its
    // slot in values untouched.
    T v{};
    const int k = read_int(r, lim, BER_CLASS_UNIVERSAL, item_tag, &v);
    if (k != BER_OK && k != BER_OVERFLOW) return k;
    if (k == BER_OVERFLOW) overflow = true;
    values[i] = v;
    return BER_OK;
  });
  return s == BER_OK && overflow ? BER_OVERFLOW : s;
}

// ---------------------------------------------------------------------------
// Booleans

template <typename T>
int write_bool(BerWriter *w, int cls, uint32_t tag, T v) {
  // Any nonzero value is written as 0xFF and read back as 1, so a flag of 5 does not survive a
  // round trip as 5.
  const unsigned char c = v != 0 ? 0xFF : 0x00;
  return put_primitive(w, cls, tag, &c, 1);
}

// Accepts any nonzero contents octet as true, not just the 0xFF that the writer produces, and
// stores 0 or 1.
template <typename T>
int read_bool(BerReader *r, int64_t limit, int cls, uint32_t tag, T *out) {
  int64_t end = 0;
  const int s = read_primitive(r, limit, cls, tag, &end);
  if (s != BER_OK) return s;
  // Every BOOLEAN has exactly one contents octet.
  if (end - ber_position(r) != 1) return BER_MISMATCH;
  *out = static_cast<T>(r->octets[r->read_pos] != 0 ? 1 : 0);
  r->read_pos += 1;
  return BER_OK;
}

template <typename T>
int write_bool_array(BerWriter *w, int cls, uint32_t tag, uint64_t count, const T *values) {
  return write_array(w, cls, tag, count, [&](uint64_t i) {
    const unsigned char buf[3] = {kTagBoolean, 1,
                                  static_cast<unsigned char>(values[i] != 0 ? 0xFF : 0x00)};
    append(w, buf, 3);
  });
}

template <typename T>
int read_bool_array(BerReader *r, int64_t limit, int cls, uint32_t tag, uint64_t count,
                    T *values) {
  return read_array(r, limit, cls, tag, count, [&](uint64_t i, int64_t lim) -> int {
    T v{};
    const int s = read_bool(r, lim, BER_CLASS_UNIVERSAL, kTagBoolean, &v);
    // A failed item ends the array: unlike the integer arrays, no error is carried along here
    // while reading goes on.
    if (s == BER_OK) values[i] = v;
    return s;
  });
}

// ---------------------------------------------------------------------------
// Reals

template <typename T>
struct RealTraits;
// Layout of the IEEE 754 format. p is the significand's bit count including the implicit leading
// one, max_ef the all-ones exponent field of infinities and NaNs, total the width in bits.
template <>
struct RealTraits<float> {
  using Bits = uint32_t;
  static constexpr int p = 24;
  // Exponent bias plus the p - 1 fraction bits, 127 + 23. With it a normal number is the integer
  // significand times 2^(field - Q), with no fractions involved.
  static constexpr int Q = 150;
  static constexpr int max_ef = 255;
  static constexpr int total = 32;
};
template <>
struct RealTraits<double> {
  using Bits = uint64_t;
  static constexpr int p = 53;
  // The same sum for double: 1023 + 52.
  static constexpr int Q = 1075;
  static constexpr int max_ef = 2047;
  static constexpr int total = 64;
};

// Works on the bit pattern, so finite values are written exactly. Contents are a lead octet, one
// or two exponent octets and the significand with its trailing zero bits removed. Double needs at
// most 1 + 2 + 7 = 10 octets.
template <typename T>
int encode_real(unsigned char *out, T value) {
  using R = RealTraits<T>;
  typename R::Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int s = static_cast<int>(bits >> (R::total - 1));
  const int ef = static_cast<int>((bits >> (R::p - 1)) & R::max_ef);
  const uint64_t f = static_cast<uint64_t>(bits) & ((uint64_t{1} << (R::p - 1)) - 1);
  if (ef == R::max_ef) {
    // Infinities and NaN have one-octet codes. All NaNs share one code, so sign and payload of a
    // NaN are not kept.
    out[0] = f != 0 ? 0x42 : (s ? 0x41 : 0x40);
    return 1;
  }
  if (ef == 0 && f == 0) {
    // Positive zero is an element without contents; negative zero needs its own code to keep the
    // sign.
    if (!s) return 0;
    out[0] = 0x43;
    return 1;
  }
  uint64_t M = 0;
  int E = 0;
  if (ef != 0) {
    // Adds the implicit leading one, making the significand an integer of exactly p bits.
    M = f + (uint64_t{1} << (R::p - 1));
    E = ef - R::Q;
  } else {
    M = f;
    // Subnormal numbers have no implicit one and use the exponent of field value 1, not 0.
    E = 1 - R::Q;
  }
  // Zero was handled above, so M has a set bit and the loop ends. For 1.0 it starts at M = 2^52, E
  // = -52 and ends at M = 1, E = 0, written as 80 00 01.
  while ((M & 1) == 0) {
    M >>= 1;
    ++E;
  }
  // One octet holds exponents from -128 to 127; two cover the whole range of double, whose
  // smallest is -1074.
  const int x = (E >= -128 && E < 128) ? 1 : 2;
  int y = 1;
  while (y < 8 && (M >> (8 * y)) != 0) ++y;
  int k = 0;
  // Bit 0x80 marks the binary form, 0x40 the sign, and the low two bits the exponent's length less
  // one. The base and scale bits stay zero, meaning base 2 and no scaling. -0.75 is -3 * 2^-2 and
  // becomes C0 FE 03.
  out[k++] = static_cast<unsigned char>(0x80 | (s << 6) | (x - 1));
  for (int i = x - 1; i >= 0; --i) out[k++] = static_cast<unsigned char>(E >> (8 * i));
  for (int i = y - 1; i >= 0; --i) out[k++] = static_cast<unsigned char>(M >> (8 * i));
  return k;
}

// Copies the bits with memcpy, which is the defined way to reinterpret them; a pointer cast would
// break the aliasing rules.
template <typename T>
T real_from_bits(typename RealTraits<T>::Bits bits) {
  T v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// BER_OK with the value, or BER_OVERFLOW for a refused form or a value
// outside the kind.
template <typename T>
int decode_real(const unsigned char *c, int64_t L, T *out) {
  using R = RealTraits<T>;
  using Bits = typename R::Bits;
  // Accepts more than encode_real writes: bases 8 and 16, scale factors and long significands. On
  // BER_OVERFLOW *out is left unset.
  const Bits sign_bit = Bits{1} << (R::total - 1);
  if (L == 0) {
    *out = real_from_bits<T>(0);
    return BER_OK;
  }
  const unsigned char c0 = c[0];
  if ((c0 & 0x80) != 0) {
    const int s = (c0 >> 6) & 1;
    const Bits sb = s ? sign_bit : 0;
    int k = 0;
    // k is the number of bits one exponent step is worth: 1 for base 2, 3 for base 8, 4 for base
    // 16. Turning the base into a multiplier lets the rest work in powers of two.
    switch ((c0 >> 4) & 3) {
      case 0: k = 1; break;
      case 1: k = 3; break;
      case 2: k = 4; break;
      default: return BER_OVERFLOW;
    }
    // The scale factor adds 0 to 3 to the binary exponent.
    const int F = (c0 >> 2) & 3;
    int64_t idx = 1;
    int x = 0;
    switch (c0 & 3) {
      case 0: x = 1; break;
      case 1: x = 2; break;
      // Three-octet exponents are refused, as is an explicitly given length other than 1 or 2.
      case 2: return BER_OVERFLOW;
      default:
        if (L < 2) {
          *out = real_from_bits<T>(sb);
          return BER_OK;
        }
        x = c[1];
        if (x != 1 && x != 2) return BER_OVERFLOW;
        idx = 2;
        break;
    }
    // No significand octets are left, which counts as a zero with the sign from the lead octet.
    // The test also keeps the exponent reads below inside the contents.
    if (idx + x >= L) {
      *out = real_from_bits<T>(sb);
      return BER_OK;
    }
    // Starts from -1 for a negative exponent so that the octets extend the sign: FE gives -1 * 256
    // + 254 = -2.
    int64_t E = (c[idx] & 0x80) ? -1 : 0;
    for (int i = 0; i < x; ++i) E = E * 256 + c[idx + i];
    int64_t e = F + k * E;
    const int64_t n = L - idx - x;
    // Eight octets fill M. They hold more bits than either kind can store, so the later ones only
    // count through the exponent.
    const int64_t used = n > 8 ? 8 : n;
    uint64_t M = 0;
    for (int64_t i = 0; i < used; ++i) M = (M << 8) | c[idx + x + i];
    if (M == 0) {
      *out = real_from_bits<T>(sb);
      return BER_OK;
    }
    if (n > 8) {
      // Past 2^40 octets the exponent is beyond every kind anyway; the cap
      // keeps it from wrapping.
      if (n > (int64_t{1} << 40)) return BER_OVERFLOW;
      // Each octet left out of M is a factor of 256, hence eight more binary places.
      e += 8 * (n - 8);
    }
    // Brings M to exactly p bits, the leading one at bit p - 1. Bits shifted out on the right are
    // cut off, not rounded; values written from the same kind lose nothing.
    while (M >= (uint64_t{1} << R::p)) {
      M >>= 1;
      ++e;
    }
    // M is nonzero here, which this loop needs in order to end.
    while (M < (uint64_t{1} << (R::p - 1))) {
      M <<= 1;
      --e;
    }
    // The biased exponent field. 80 00 01 as double has M = 1, e = 0; normalizing gives M = 2^52,
    // e = -52, and b = 1023, the field of 1.0.
    int64_t b = e + R::Q;
    // Such a field would spell an infinity or NaN, so a finite number too large for the kind is
    // reported instead of changing its meaning.
    if (b >= R::max_ef) return BER_OVERFLOW;
    if (b <= 0) {
      // Too small for a normal number: the significand moves right and the field becomes 0. For
      // 2^-1074, normalizing gives e = -1126, b = -51, a shift of 52 and M = 1, the smallest
      // subnormal double.
      const int64_t shift = 1 - b;
      // A shift of p or more would leave no bits, and one of 64 or more is undefined in C++, so it
      // is replaced by zero.
      M = shift >= R::p ? 0 : (M >> shift);
      b = 0;
    }
    // The mask drops the leading one, which the format implies. For a subnormal that bit is
    // already zero.
    const Bits bits = sb | (static_cast<Bits>(b) << (R::p - 1)) |
                      static_cast<Bits>(M & ((uint64_t{1} << (R::p - 1)) - 1));
    *out = real_from_bits<T>(bits);
    return BER_OK;
  }
  if ((c0 & 0xC0) == 0x40) {
    const Bits exp_all = static_cast<Bits>(R::max_ef) << (R::p - 1);
    switch (c0 & 0x3F) {
      case 0: *out = real_from_bits<T>(exp_all); return BER_OK;
      case 1: *out = real_from_bits<T>(exp_all | sign_bit); return BER_OK;
      // Every bit but the sign is set: exponent field all ones and a nonzero fraction, which is a
      // NaN.
      case 2: *out = real_from_bits<T>(static_cast<Bits>(~sign_bit)); return BER_OK;
      case 3: *out = real_from_bits<T>(sign_bit); return BER_OK;
      default: return BER_OVERFLOW;
    }
  }
  // What remains has the top two bits zero, the decimal text forms, which are not decoded.
  return BER_OVERFLOW;
}

template <typename T>
int write_real(BerWriter *w, int cls, uint32_t tag, T v) {
  unsigned char c[12];
  const int n = encode_real(c, v);
  return put_primitive(w, cls, tag, c, n);
}

// The element is passed over even when its value is refused, so the next read starts at the right
// place; *out then keeps its old content.
template <typename T>
int read_real(BerReader *r, int64_t limit, int cls, uint32_t tag, T *out) {
  int64_t end = 0;
  int s = read_primitive(r, limit, cls, tag, &end);
  if (s != BER_OK) return s;
  const int64_t L = end - ber_position(r);
  // The decoder looks at no more than 12 octets, which the header step has
  // buffered.
  T v{};
  const int d = decode_real(r->octets + r->read_pos, L, &v);
  if (d == BER_OK) *out = v;
  s = ber_skip_to(r, end);
  // A failure of the skip outranks a refused value, because the stream position can no longer be
  // relied on.
  return s != BER_OK ? s : d;
}

template <typename T>
int write_real_array(BerWriter *w, int cls, uint32_t tag, uint64_t count, const T *values) {
  return write_array(w, cls, tag, count, [&](uint64_t i) {
    unsigned char buf[14];
    const int n = encode_real(buf + 2, values[i]);
    buf[0] = kTagReal;
    buf[1] = static_cast<unsigned char>(n);
    append(w, buf, static_cast<size_t>(n + 2));
  });
}

// Turns BER_OVERFLOW of a single item into success for read_array, which would otherwise stop
// there.
template <typename T>
int read_real_array(BerReader *r, int64_t limit, int cls, uint32_t tag, uint64_t count,
                    T *values) {
  // A refused item leaves its slot as it was and the read goes on; the
  // array then reports BER_OVERFLOW, so the slot is never taken for a value.
  bool overflow = false;
  const int s = read_array(r, limit, cls, tag, count, [&](uint64_t i, int64_t lim) -> int {
    T v{};
    const int k = read_real(r, lim, BER_CLASS_UNIVERSAL, kTagReal, &v);
    if (k == BER_OVERFLOW) {
      overflow = true;
      return BER_OK;
    }
    if (k == BER_OK) values[i] = v;
    return k;
  });
  return s == BER_OK && overflow ? BER_OVERFLOW : s;
}

// ---------------------------------------------------------------------------
// Characters and texts

int write_char(BerWriter *w, int cls, uint32_t tag, char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return put_primitive(w, cls, tag, &u, 1);
}

// Takes the first contents octet and passes over the others; empty contents give 0. The character
// is stored only after the skip has succeeded.
int read_char(BerReader *r, int64_t limit, int cls, uint32_t tag, char *c) {
  int64_t end = 0;
  const int s = read_primitive(r, limit, cls, tag, &end);
  if (s != BER_OK) return s;
  const char v = end > ber_position(r) ? static_cast<char>(r->octets[r->read_pos]) : 0;
  const int k = ber_skip_to(r, end);
  if (k != BER_OK) return k;
  *c = v;
  return BER_OK;
}

// Each character is a full text element of three octets, so an array takes about three times its
// character count.
int write_char_array(BerWriter *w, int cls, uint32_t tag, uint64_t count, const char *chars) {
  return write_array(w, cls, tag, count, [&](uint64_t i) {
    const unsigned char buf[3] = {kTagUtf8, 1, static_cast<unsigned char>(chars[i])};
    append(w, buf, 3);
  });
}

int read_char_array(BerReader *r, int64_t limit, int cls, uint32_t tag, uint64_t count,
                    char *chars) {
  return read_array(r, limit, cls, tag, count, [&](uint64_t i, int64_t lim) -> int {
    char c = 0;
    const int s = read_char(r, lim, BER_CLASS_UNIVERSAL, kTagUtf8, &c);
    // Slots from the failing item on keep their old content, since the first error ends the array.
    if (s == BER_OK) chars[i] = c;
    return s;
  });
}

// Appends one primitive text element, the text in pieces of at most 4,096
// octets with a spill before each.
int put_text(BerWriter *w, int cls, uint32_t tag, const char *text) {
  // The length is known up front, so even a long text gets a definite length and needs no patching
  // after its header has left the window.
  const size_t n = std::strlen(text);
  unsigned char buf[16];
  int k = put_ident(buf, cls, false, tag);
  k += put_length(buf + k, n);
  append(w, buf, static_cast<size_t>(k));
  size_t done = 0;
  while (done < n) {
    // Spilling before each append keeps the window below 8,192 octets when up to 4,096 are added.
    // A text of 10,000 octets goes out in pieces of 4,096, 4,096 and 1,808.
    const int s = ber_writer_spill(w);
    if (s != BER_OK) return s;
    const size_t piece = n - done < size_t(BER_BLOCK) ? n - done : size_t(BER_BLOCK);
    append(w, text + done, piece);
    done += piece;
  }
  return ber_writer_spill(w);
}

int write_text_array(BerWriter *w, int cls, uint32_t tag, uint64_t count,
                     const char *const *texts) {
  int64_t start = 0;
  ber_begin_constructed(w, cls, tag, &start);
  for (uint64_t i = 0; i < count; ++i) {
    // A null text is written as an empty one, so the two cannot be told apart on reading.
    const int s = put_text(w, BER_CLASS_UNIVERSAL, kTagUtf8, texts[i] != nullptr ? texts[i] : "");
    if (s != BER_OK) return s;
  }
  return ber_end_constructed(w, start);
}

// Reads a text element (primitive, or constructed of segments of the same
// class and tag) into buf of size octets (at least 1), NUL-terminated;
// *stored receives the octets stored before the NUL.
int read_text(BerReader *r, int64_t limit, int cls, uint32_t tag, uint64_t size, char *buf,
              uint64_t *stored, int depth) {
  *stored = 0;
  int hcls = 0, cons = 0;
  uint32_t htag = 0;
  int64_t end = 0;
  int s = ber_read_header(r, limit, &hcls, &cons, &htag, &end);
  if (s != BER_OK) return s;
  if (hcls != cls || htag != tag) return BER_MISMATCH;
  // Without room even for the NUL nothing may be stored, so buf is not touched and the text is
  // only passed over.
  if (size == 0) {
    s = ber_skip_to(r, end);
    return s != BER_OK ? s : BER_OVERFLOW;
  }
  int kept = BER_OK;
  uint64_t pos = 0;
  if (!cons) {
    if (end == -1) return BER_MISMATCH;
    const uint64_t L = static_cast<uint64_t>(end - ber_position(r));
    // One octet is kept back for the NUL. Size 4 stores at most three octets; a longer text is cut
    // there and reported as BER_OVERFLOW.
    const uint64_t room = size - 1;
    const uint64_t take = L < room ? L : room;
    if (L > room) kept = BER_OVERFLOW;
    while (pos < take) {
      // A text may be longer than the window, so it is copied in pieces with a refill before each.
      s = ber_reader_refill(r);
      if (s != BER_OK) return s;
      const uint64_t avail = static_cast<uint64_t>(r->buffered - r->read_pos);
      if (avail == 0) return BER_TRUNCATED;
      uint64_t piece = take - pos;
      if (piece > avail) piece = avail;
      if (piece > uint64_t(BER_BLOCK)) piece = BER_BLOCK;
      std::memcpy(buf + pos, r->octets + r->read_pos, piece);
      r->read_pos += static_cast<int64_t>(piece);
      pos += piece;
    }
  } else {
    if (depth >= kMaxSegmentDepth) return BER_MISMATCH;
    // Segments of an indefinite text stay within the caller's limit: the
    // element holding the text ends there, and what follows it is not part
    // of the text.
    const int64_t seg_limit = end != -1 ? end : limit;
    for (;;) {
      if (end != -1 && ber_position(r) >= end) break;
      int pcls = 0, pcons = 0;
      uint32_t ptag = 0;
      int64_t plen = 0;
      s = ber_peek_header(r, &pcls, &pcons, &ptag, &plen);
      if (s != BER_OK) return s;
      // The end marker is only peeked at; the closing skip consumes it, as it does for any
      // indefinite element.
      if (pcls == 0 && ptag == 0) break;
      uint64_t n = 0;
      // Each segment is written at the NUL of the one before and ends with its own NUL. At most
      // size - pos - 1 octets are stored, so the room left never falls below one.
      s = read_text(r, seg_limit, cls, tag, size - pos, buf + pos, &n, depth + 1);
      if (s == BER_END) return BER_SHORT;
      if (s != BER_OK && s != BER_OVERFLOW) return s;
      pos += n;
      // The buffer is full, so later segments are not read; the skip at the end passes over them.
      if (s == BER_OVERFLOW) {
        kept = BER_OVERFLOW;
        break;
      }
    }
  }
  buf[pos] = 0;
  *stored = pos;
  s = ber_skip_to(r, end);
  return s != BER_OK ? s : kept;
}

// Texts that find no room left in the pool come back as null pointers; a
// pool of size 0 thus passes the whole array over. A text cut to fit the
// pool is reported as BER_OVERFLOW once the array is passed over: its
// pointer is not null, so it would otherwise read as a whole text.
int read_text_array(BerReader *r, int64_t limit, int cls, uint32_t tag, uint64_t count,
                    char **texts, uint64_t size, char *pool) {
  bool overflow = false;
  uint64_t used = 0;
  const int s = read_array(r, limit, cls, tag, count, [&](uint64_t i, int64_t lim) -> int {
    // The item is not even read here: once the pool is full, the skip at the end of read_array
    // passes over the remaining texts together.
    if (used >= size) {
      texts[i] = nullptr;
      return BER_OK;
    }
    texts[i] = pool + used;
    uint64_t n = 0;
    const int k = read_text(r, lim, BER_CLASS_UNIVERSAL, kTagUtf8, size - used, pool + used, &n, 0);
    if (k == BER_OVERFLOW) {
      overflow = true;
    } else if (k != BER_OK) {
      return k;
    }
    // Counts the NUL. With a pool of 8, "abc" takes 4, "defg" is cut to "def" and takes the other
    // 4, and the texts after it come back as null.
    used += n + 1;
    return BER_OK;
  });
  if (s != BER_OK) return s;
  return overflow ? BER_OVERFLOW : BER_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

BerWriter *ber_writer_open(void *arg, BerWriteFn write_fn, BerFlushFn flush_fn) {
  // The window is part of the block and stays uninitialized; flushed = 0 and buffered = 0 mark it
  // as empty. ber_writer_close frees the block.
  BerWriter *w = static_cast<BerWriter *>(std::malloc(sizeof(BerWriter)));
  if (w == nullptr) return nullptr;
  w->write_fn = write_fn;
  w->flush_fn = flush_fn;
  w->cb_arg = arg;
  w->flushed = 0;
  w->buffered = 0;
  return w;
}

int ber_writer_spill(BerWriter *w) {
  // Waits for two blocks but writes one, so at least 4,096 recent octets stay in memory. Short
  // elements can thus still have their length filled in by ber_end_constructed.
  if (w->buffered < kSpillAt) return BER_OK;
  int err = 0;
  w->write_fn(w->octets, 1, BER_BLOCK, w->cb_arg, &err);
  // On failure the counters are unchanged and the block remains in the window.
  if (err != 0) return BER_IO;
  w->flushed += BER_BLOCK;
  w->buffered -= BER_BLOCK;
  // memmove rather than memcpy, since more than a block can remain and the two ranges then
  // overlap.
  std::memmove(w->octets, w->octets + BER_BLOCK, static_cast<size_t>(w->buffered));
  return BER_OK;
}

namespace {
// Empties the window whatever its fill, then calls the flush callback even if nothing was
// buffered.
int write_out(BerWriter *w) {
  if (w->buffered != 0) {
    int err = 0;
    w->write_fn(w->octets, 1, static_cast<size_t>(w->buffered), w->cb_arg, &err);
    if (err != 0) return BER_IO;
    w->flushed += w->buffered;
    w->buffered = 0;
  }
  return w->flush_fn(w->cb_arg) != 0 ? BER_IO : BER_OK;
}
}  // namespace

// An element still open at this point loses the chance of a definite length: its start has left
// the window, so it will be closed with end-of-contents octets.
int ber_writer_flush(BerWriter *w) { return write_out(w); }

// Frees the writer even when the last write fails, so w must not be used afterwards. The status
// has to be checked, as octets still buffered may fail to be written only here.
int ber_writer_close(BerWriter *w) {
  if (w == nullptr) return BER_OK;
  const int s = write_out(w);
  std::free(w);
  return s;
}

int ber_begin_constructed(BerWriter *w, int cls, uint32_t tag, int64_t *start) {
  unsigned char buf[8];
  int k = put_ident(buf, cls, true, tag);
  // 0x80 is a valid indefinite length on its own and also holds the place of a definite one. If
  // the start leaves the window before the element ends, the octets already written are still
  // correct.
  buf[k++] = 0x80;
  append(w, buf, static_cast<size_t>(k));
  *start = w->flushed + w->buffered;
  return BER_OK;
}

// Elements must be closed innermost first: filling in a length can move everything after start,
// which would make the start of an element still open inside it wrong.
int ber_end_constructed(BerWriter *w, int64_t start) {
  // The length octet sits just before start, so it is still in the window exactly when start is
  // greater than flushed.
  if (start > w->flushed) {
    const int64_t idx = start - w->flushed - 1;
    const int64_t L = w->flushed + w->buffered - start;
    unsigned char len[9];
    // Lengths of 128 and more need extra octets, so the contents move up by k - 1. With start = 2
    // and 200 octets of contents, idx is 1, the length becomes 81 C8 and the contents move by one.
    const int k = put_length(len, static_cast<uint64_t>(L));
    if (k > 1)
      std::memmove(w->octets + idx + k, w->octets + idx + 1, static_cast<size_t>(L));
    std::memcpy(w->octets + idx, len, static_cast<size_t>(k));
    w->buffered += k - 1;
  } else {
    // The 0x80 has already been written out, so the element stays indefinite and gets its end
    // marker.
    const unsigned char eoc[2] = {0, 0};
    append(w, eoc, 2);
  }
  return ber_writer_spill(w);
}

int ber_write_null_tagged(BerWriter *w, int cls, uint32_t tag) {
  return put_primitive(w, cls, tag, nullptr, 0);
}

// 5 is the universal tag number of NULL, an element without contents.
int ber_write_null(BerWriter *w) { return ber_write_null_tagged(w, BER_CLASS_UNIVERSAL, 5); }

// ---------------------------------------------------------------------------
// Reader

BerReader *ber_reader_open(void *arg, BerReadFn read_fn) {
  // Reads the first block at once. A read error gives null just as a failed allocation does, so
  // the caller cannot tell them apart; an empty stream opens normally and fails at the first
  // header.
  BerReader *r = static_cast<BerReader *>(std::malloc(sizeof(BerReader)));
  if (r == nullptr) return nullptr;
  r->read_fn = read_fn;
  r->cb_arg = arg;
  r->base_offset = 0;
  r->read_pos = 0;
  r->buffered = 0;
  r->at_end = 0;
  int err = 0, eof = 0;
  int64_t got = read_fn(r->octets, 1, BER_BLOCK, arg, &err, &eof);
  if (err != 0) {
    std::free(r);
    return nullptr;
  }
  if (eof != 0) r->at_end = 1;
  // The callback's count is forced into 0 to BER_BLOCK, so a wrong return value cannot push
  // buffered past what was requested.
  if (got < 0) got = 0;
  if (got > BER_BLOCK) got = BER_BLOCK;
  r->buffered = got;
  return r;
}

int ber_reader_close(BerReader *r) {
  std::free(r);
  return BER_OK;
}

int ber_reader_refill(BerReader *r) {
  // With a full block unread nothing is done, so after any refill less than two blocks are held.
  if (r->at_end || r->buffered - r->read_pos >= BER_BLOCK) return BER_OK;
  // Slides the unread octets to the front to make room. The absolute position is unchanged because
  // base_offset grows by what read_pos loses, but indexes and pointers into the window from before
  // the call are stale.
  if (r->read_pos != 0) {
    const int64_t rest = r->buffered - r->read_pos;
    std::memmove(r->octets, r->octets + r->read_pos, static_cast<size_t>(rest));
    r->base_offset += r->read_pos;
    r->buffered = rest;
    r->read_pos = 0;
  }
  int err = 0, eof = 0;
  int64_t got = r->read_fn(r->octets + r->buffered, 1, BER_BLOCK, r->cb_arg, &err, &eof);
  if (err != 0) return BER_IO;
  if (eof != 0) r->at_end = 1;
  if (got < 0) got = 0;
  if (got > BER_BLOCK) got = BER_BLOCK;
  r->buffered += got;
  return BER_OK;
}

// The entry point for the typed reads. On success the read position is at the contents and up to a
// block of them is buffered; errors found after parsing leave the header consumed.
int ber_read_header(BerReader *r, int64_t limit, int *cls, int *constructed, uint32_t *tag,
                    int64_t *end) {
  // Reaching the limit is reported as BER_END before anything is read, which lets callers loop
  // until an enclosing definite element is used up.
  if (limit != -1 && ber_position(r) >= limit) return BER_END;
  int s = ber_reader_refill(r);
  if (s != BER_OK) return s;
  int64_t len = 0, hdr = 0;
  s = parse_header(r, cls, constructed, tag, &len, &hdr);
  if (s != BER_OK) return s;
  r->read_pos += hdr;
  *end = len < 0 ? -1 : ber_position(r) + len;
  // An element that runs past the element holding it is malformed.
  if (limit != -1 && *end > limit) return BER_MISMATCH;
  // The first refill was for the header, this one for the contents. Without it a short value near
  // the window's edge would be only partly in memory when the typed readers decode it in place.
  s = ber_reader_refill(r);
  if (s != BER_OK) return s;
  // Less than a block after a refill is taken as the end of the data, so contents reaching beyond
  // it are refused now. With a full block buffered, a longer element is let through and its
  // shortage is found later.
  if (*end > r->base_offset + r->buffered && r->buffered - r->read_pos < BER_BLOCK)
    return BER_TRUNCATED;
  return BER_OK;
}

// The caller keeps *end, passes it as the limit for what it reads inside, and hands it to
// ber_leave_constructed. For an indefinite element it is -1, which sets no limit.
int ber_enter_constructed(BerReader *r, int64_t limit, int cls, uint32_t tag, int64_t *end) {
  int hcls = 0, cons = 0;
  uint32_t htag = 0;
  const int s = ber_read_header(r, limit, &hcls, &cons, &htag, end);
  if (s != BER_OK) return s;
  return (cons && hcls == cls && htag == tag) ? BER_OK : BER_MISMATCH;
}

// The read position must be directly inside the element, with nested elements already left; the
// indefinite skip counts levels from there and would otherwise stop at an inner end marker.
int ber_skip_to(BerReader *r, int64_t end) {
  return end == -1 ? skip_indefinite(r) : skip_definite(r, end);
}

// Passes over contents that were not read, so a reader can ignore trailing items it does not know.
int ber_leave_constructed(BerReader *r, int64_t end) { return ber_skip_to(r, end); }

int ber_skip_element(BerReader *r) {
  int cls = 0, cons = 0;
  uint32_t tag = 0;
  int64_t end = 0;
  int s = ber_read_header(r, -1, &cls, &cons, &tag, &end);
  if (s != BER_OK) return s;
  if (end == -1 && !cons) return BER_MISMATCH;
  s = ber_skip_to(r, end);
  if (s != BER_OK) return s;
  // Tag 0 is the end-of-contents marker, already consumed here. BER_END tells a loop over an
  // indefinite element that it is finished.
  return tag == 0 ? BER_END : BER_OK;
}

// May refill and slide the window but keeps the stream position. *length is -1 for the indefinite
// form.
int ber_peek_header(BerReader *r, int *cls, int *constructed, uint32_t *tag, int64_t *length) {
  const int s = ber_reader_refill(r);
  if (s != BER_OK) return s;
  int64_t hdr = 0;
  return parse_header(r, cls, constructed, tag, length, &hdr);
}

int ber_peek_tag(BerReader *r, int64_t limit, int *cls, uint32_t *tag) {
  // At the limit it reports class 0 and tag 0, the same as an end-of-contents marker, so one test
  // ends a loop over definite and indefinite elements alike.
  if (limit != -1 && ber_position(r) >= limit) {
    *cls = 0;
    *tag = 0;
    return BER_OK;
  }
  int cons = 0;
  int64_t len = 0;
  return ber_peek_header(r, cls, &cons, tag, &len);
}

int ber_peek_length(BerReader *r, int64_t limit, int64_t *length) {
  // Unlike ber_peek_tag, the limit shows up as a status here, since no length value could stand
  // for it.
  if (limit != -1 && ber_position(r) >= limit) return BER_END;
  int cls = 0, cons = 0;
  uint32_t tag = 0;
  return ber_peek_header(r, &cls, &cons, &tag, length);
}

int ber_read_null_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag) {
  int hcls = 0, cons = 0;
  uint32_t htag = 0;
  int64_t end = 0;
  const int s = ber_read_header(r, limit, &hcls, &cons, &htag, &end);
  if (s != BER_OK) return s;
  return (!cons && hcls == cls && htag == tag) ? BER_OK : BER_MISMATCH;
}

int ber_read_null(BerReader *r, int64_t limit) {
  return ber_read_null_tagged(r, limit, BER_CLASS_UNIVERSAL, 5);
}

// ---------------------------------------------------------------------------
// Named members of the typed families

#define BER_DEFINE_INT_KIND(K, T)                                                             \
  int ber_write_##K##_tagged(BerWriter *w, int cls, uint32_t tag, T value) {                  \
    return write_int<T>(w, cls, tag, value);                                                  \
  }                                                                                           \
  int ber_write_##K(BerWriter *w, T value) { return write_int<T>(w, 0, kTagInteger, value); } \
  int ber_write_##K##_enum(BerWriter *w, T value) {                                           \
    return write_int<T>(w, 0, kTagEnumerated, value);                                         \
  }                                                                                           \
  int ber_read_##K##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, T *value) {   \
    return read_int<T>(r, limit, cls, tag, value);                                            \
  }                                                                                           \
  int ber_read_##K(BerReader *r, int64_t limit, T *value) {                                   \
    return read_int<T>(r, limit, 0, kTagInteger, value);                                      \
  }                                                                                           \
  int ber_read_##K##_enum(BerReader *r, int64_t limit, T *value) {                            \
    return read_int<T>(r, limit, 0, kTagEnumerated, value);                                   \
  }                                                                                           \
  int ber_write_##K##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,       \
                                   const T *values) {                                         \
    return write_int_array<T>(w, cls, tag, kTagInteger, count, values);                       \
  }                                                                                           \
  int ber_write_##K##_array(BerWriter *w, uint64_t count, const T *values) {                  \
    return write_int_array<T>(w, 0, kTagSequence, kTagInteger, count, values);                \
  }                                                                                           \
  int ber_write_##K##_enum_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,  \
                                        const T *values) {                                    \
    return write_int_array<T>(w, cls, tag, kTagEnumerated, count, values);                    \
  }                                                                                           \
  int ber_write_##K##_enum_array(BerWriter *w, uint64_t count, const T *values) {             \
    return write_int_array<T>(w, 0, kTagSequence, kTagEnumerated, count, values);             \
  }                                                                                           \
  int ber_read_##K##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,         \
                                  uint64_t count, T *values) {                                \
    return read_int_array<T>(r, limit, cls, tag, kTagInteger, count, values);                 \
  }                                                                                           \
  int ber_read_##K##_array(BerReader *r, int64_t limit, uint64_t count, T *values) {          \
    return read_int_array<T>(r, limit, 0, kTagSequence, kTagInteger, count, values);          \
  }                                                                                           \
  int ber_read_##K##_enum_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,    \
                                       uint64_t count, T *values) {                           \
    return read_int_array<T>(r, limit, cls, tag, kTagEnumerated, count, values);              \
  }                                                                                           \
  int ber_read_##K##_enum_array(BerReader *r, int64_t limit, uint64_t count, T *values) {     \
    return read_int_array<T>(r, limit, 0, kTagSequence, kTagEnumerated, count, values);       \
  }                                                                                           \
  int ber_write_##K##_bool_tagged(BerWriter *w, int cls, uint32_t tag, T value) {             \
    return write_bool<T>(w, cls, tag, value);                                                 \
  }                                                                                           \
  int ber_write_##K##_bool(BerWriter *w, T value) {                                           \
    return write_bool<T>(w, 0, kTagBoolean, value);                                           \
  }                                                                                           \
  int ber_read_##K##_bool_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, T *out) { \
    return read_bool<T>(r, limit, cls, tag, out);                                             \
  }                                                                                           \
  int ber_read_##K##_bool(BerReader *r, int64_t limit, T *out) {                              \
    return read_bool<T>(r, limit, 0, kTagBoolean, out);                                       \
  }                                                                                           \
  int ber_write_##K##_bool_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,  \
                                        const T *values) {                                    \
    return write_bool_array<T>(w, cls, tag, count, values);                                   \
  }                                                                                           \
  int ber_write_##K##_bool_array(BerWriter *w, uint64_t count, const T *values) {             \
    return write_bool_array<T>(w, 0, kTagSequence, count, values);                            \
  }                                                                                           \
  int ber_read_##K##_bool_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,    \
                                       uint64_t count, T *values) {                           \
    return read_bool_array<T>(r, limit, cls, tag, count, values);                             \
  }                                                                                           \
  int ber_read_##K##_bool_array(BerReader *r, int64_t limit, uint64_t count, T *values) {     \
    return read_bool_array<T>(r, limit, 0, kTagSequence, count, values);                      \
  }
// Expands the macro once per kind K with its C++ type T. Plain names use the universal tags,
// _tagged ones the caller's class and tag; in arrays this affects the outer element only, and the
// items stay universal. The _enum forms encode like the integers and differ only in the tag.
BER_INT_KINDS(BER_DEFINE_INT_KIND)
#undef BER_DEFINE_INT_KIND

#define BER_DEFINE_REAL_KIND(K, T)                                                           \
  int ber_write_##K(BerWriter *w, T value) { return write_real<T>(w, 0, kTagReal, value); }  \
  int ber_write_##K##_tagged(BerWriter *w, int cls, uint32_t tag, T value) {                 \
    return write_real<T>(w, cls, tag, value);                                                \
  }                                                                                          \
  int ber_read_##K(BerReader *r, int64_t limit, T *value) {                                  \
    return read_real<T>(r, limit, 0, kTagReal, value);                                       \
  }                                                                                          \
  int ber_read_##K##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, T *value) {  \
    return read_real<T>(r, limit, cls, tag, value);                                          \
  }                                                                                          \
  int ber_write_##K##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,      \
                                   const T *values) {                                        \
    return write_real_array<T>(w, cls, tag, count, values);                                  \
  }                                                                                          \
  int ber_write_##K##_array(BerWriter *w, uint64_t count, const T *values) {                 \
    return write_real_array<T>(w, 0, kTagSequence, count, values);                           \
  }                                                                                          \
  int ber_read_##K##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,        \
                                  uint64_t count, T *values) {                               \
    return read_real_array<T>(r, limit, cls, tag, count, values);                            \
  }                                                                                          \
  int ber_read_##K##_array(BerReader *r, int64_t limit, uint64_t count, T *values) {         \
    return read_real_array<T>(r, limit, 0, kTagSequence, count, values);                     \
  }
BER_REAL_KINDS(BER_DEFINE_REAL_KIND)
#undef BER_DEFINE_REAL_KIND

#define BER_DEFINE_TEXT_FAMILY(C, S)                                                         \
  int ber_write_##C##_tagged(BerWriter *w, int cls, uint32_t tag, char c) {                  \
    return write_char(w, cls, tag, c);                                                       \
  }                                                                                          \
  int ber_write_##C(BerWriter *w, char c) { return write_char(w, 0, kTagUtf8, c); }          \
  int ber_read_##C##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag, char *c) {   \
    return read_char(r, limit, cls, tag, c);                                                 \
  }                                                                                          \
  int ber_read_##C(BerReader *r, int64_t limit, char *c) {                                   \
    return read_char(r, limit, 0, kTagUtf8, c);                                              \
  }                                                                                          \
  int ber_write_##C##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,      \
                                   const char *chars) {                                      \
    return write_char_array(w, cls, tag, count, chars);                                      \
  }                                                                                          \
  int ber_write_##C##_array(BerWriter *w, uint64_t count, const char *chars) {               \
    return write_char_array(w, 0, kTagSequence, count, chars);                               \
  }                                                                                          \
  int ber_read_##C##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,        \
                                  uint64_t count, char *chars) {                             \
    return read_char_array(r, limit, cls, tag, count, chars);                                \
  }                                                                                          \
  int ber_read_##C##_array(BerReader *r, int64_t limit, uint64_t count, char *chars) {       \
    return read_char_array(r, limit, 0, kTagSequence, count, chars);                         \
  }                                                                                          \
  int ber_write_##S##_tagged(BerWriter *w, int cls, uint32_t tag, const char *text) {        \
    return put_text(w, cls, tag, text);                                                      \
  }                                                                                          \
  int ber_write_##S(BerWriter *w, const char *text) { return put_text(w, 0, kTagUtf8, text); } \
  int ber_read_##S##_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,              \
                            uint64_t size, char *buffer) {                                   \
    uint64_t n = 0;                                                                          \
    return read_text(r, limit, cls, tag, size, buffer, &n, 0);                               \
  }                                                                                          \
  int ber_read_##S(BerReader *r, int64_t limit, uint64_t size, char *buffer) {               \
    uint64_t n = 0;                                                                          \
    return read_text(r, limit, 0, kTagUtf8, size, buffer, &n, 0);                            \
  }                                                                                          \
  int ber_write_##S##_array_tagged(BerWriter *w, int cls, uint32_t tag, uint64_t count,      \
                                   const char *const *texts) {                               \
    return write_text_array(w, cls, tag, count, texts);                                      \
  }                                                                                          \
  int ber_write_##S##_array(BerWriter *w, uint64_t count, const char *const *texts) {        \
    return write_text_array(w, 0, kTagSequence, count, texts);                               \
  }                                                                                          \
  int ber_read_##S##_array_tagged(BerReader *r, int64_t limit, int cls, uint32_t tag,        \
                                  uint64_t count, char **texts, uint64_t size, char *pool) { \
    return read_text_array(r, limit, cls, tag, count, texts, size, pool);                    \
  }                                                                                          \
  int ber_read_##S##_array(BerReader *r, int64_t limit, uint64_t count, char **texts,        \
                           uint64_t size, char *pool) {                                      \
    return read_text_array(r, limit, 0, kTagSequence, count, texts, size, pool);             \
  }
BER_TEXT_FAMILIES(BER_DEFINE_TEXT_FAMILY)
#undef BER_DEFINE_TEXT_FAMILY
