// SAV record layer and file container.
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/constraints_sav.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/mipivar_sav.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/fileio/savwrite.h"
#include "zelvo/fileio/mipsavwr.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preind.h"
#include "zelvo/fileio/qprw.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Tag number 16 is the universal BER SEQUENCE; untagged arrays are written and expected under it.
constexpr uint32_t kSequence = 16;

// A tag of 0 or more selects an application-class element with that number, and a negative one, by
// convention -1, the plain universal SEQUENCE. Writer and reader must pass the same tag, or the
// header check in the reader fails.
inline int cls_of(int tag) { return tag >= 0 ? BER_CLASS_APPLICATION : BER_CLASS_UNIVERSAL; }
inline uint32_t tag_of(int tag) { return tag >= 0 ? static_cast<uint32_t>(tag) : kSequence; }

// Blocks handed out by the readers come from this allocator, so they must be released through the
// same environment.
Allocator *alloc(SavReader *r) { return r->env->allocator; }

int write_status(int s) { return asn1_status(s); }

// A count as the codec's unsigned count; negative counts write nothing.
inline uint64_t ucount(int64_t n) { return n > 0 ? static_cast<uint64_t>(n) : 0; }

// Every encoded item takes at least its tag and length octets.
constexpr int64_t kItemOctets = 2;


// Reads a SEQUENCE (class cls, tag number tag) of count >= 0 items into a
// new block of count + 1 items, the last one zeroed. A definite end of the
// SEQUENCE or of an enclosing element bounds the count before the block is
// allocated; without one the block starts small and doubles as items
// arrive, so a count larger than the data costs memory in proportion to
// the items actually present.
template <typename T, int (*Item)(BerReader *, int64_t, T *)>
int read_new(SavReader *r, int64_t count, int cls, uint32_t tag, T **out) {
  // This is the starting capacity when no end is known. For a count of 5000 the block holds 1024
  // items, then 2048, 4096 and finally 5000.
  constexpr int64_t kFirst = 1024;
  *out = nullptr;
  // A negative count is refused here, so callers that use -1 for an absent array must turn it into
  // 0 or skip the read first.
  if (count < 0) return 1561;
  BerReader *b = r->ber;
  int hcls = 0, cons = 0;
  uint32_t htag = 0;
  int64_t end = 0;
  int s = ber_read_header(b, asn1_limit(r), &hcls, &cons, &htag, &end);
  if (s != BER_OK) return asn1_status(s);
  // The header must be constructed and carry exactly the expected class and tag; a primitive
  // element with the right tag is a mismatch too.
  if (!cons || hcls != cls || htag != tag) return asn1_status(BER_MISMATCH);
  // The SEQUENCE's own end wins; the enclosing limit serves when its length is indefinite, and -1
  // means that neither is known.
  const int64_t lim = end != -1 ? end : asn1_limit(r);
  int64_t cap = count;
  if (lim != -1) {
    const int64_t pos = ber_position(b);
    // With 100 octets left at most 50 items can follow, so a count of 51 fails before memory is
    // taken. A position already past the limit counts as nothing left.
    if (count > (lim > pos ? lim - pos : 0) / kItemOctets) return 1561;
  } else if (cap > kFirst) {
    cap = kFirst;
  }
  // The extra item holds the zero terminator, so even a count of 0 yields a real block of one
  // item.
  T *v = static_cast<T *>(asn1_alloc(r->env, cap + 1, sizeof(T)));
  if (v == nullptr) return 1001;
  for (int64_t i = 0; i < count; ++i) {
    if (i == cap) {
      // Comparing with count / 2 before doubling keeps 2 * cap from passing count, and so from
      // overflowing.
      cap = cap > count / 2 ? count : 2 * cap;
      void *grown = zlvsys_realloc(alloc(r), v, static_cast<size_t>(cap + 1) * sizeof(T));
      // A failed realloc leaves the old block allocated, so v is kept until the result is known
      // and is freed here.
      if (grown == nullptr) {
        zlvsys_free(alloc(r), &v);
        return 1001;
      }
      v = static_cast<T *>(grown);
    }
    // Items are read against lim, which keeps the last one from running into whatever follows the
    // SEQUENCE.
    s = Item(b, lim, v + i);
    if (s != BER_OK) {
      zlvsys_free(alloc(r), &v);
      // Running out of items before count is reached is reported as a short file, not as a normal
      // end.
      return asn1_status(s == BER_END ? BER_SHORT : s);
    }
  }
  // The terminator makes a char block a C string. In the numeric arrays it is a spare zero that
  // does not belong to the data.
  v[count] = T{};
  // The SEQUENCE has to be finished before the next element can be read. A failure here drops the
  // block as well, so out stays null on every error.
  s = ber_skip_to(b, end);
  if (s != BER_OK) {
    zlvsys_free(alloc(r), &v);
    return asn1_status(s);
  }
  *out = v;
  return 0;
}

}  // namespace

// Folds codec results into the library's codes: success is 0, an overflow is 1564 and any other
// failure is 1561. Both the reading and the writing side go through it.
int asn1_status(int s) {
  if (s == BER_OK) return 0;
  return s == BER_OVERFLOW ? 1564 : 1561;
}

// Null means failure alone, since a count of 0 still asks for one octet. The division tests the
// product before it is formed: with size 8, a count above (2^64 - 18) / 8 is refused instead of
// wrapping to a small request.
void *asn1_alloc(ZLVENV *env, int64_t count, size_t size) {
  if (count < 0) return nullptr;
  if (count == 0) return zlvsys_malloc(env->allocator, 1);
  const uint64_t limit = (~uint64_t{0} - 17) / size;
  if (static_cast<uint64_t>(count) > limit) return nullptr;
  return zlvsys_malloc(env->allocator, static_cast<size_t>(count) * size);
}

// Rejects a count that cannot fit into the octets left in the current section, where octets is the
// least that one counted entry takes. With 100 octets left and 4 per entry, 25 passes and 26 gives
// 1561. Counts of 0 or less pass, so the sign is the caller's to check, and without a known limit
// any count passes.
int asn1_check_count(const SavReader *r, int64_t count, int64_t octets) {
  const int64_t limit = asn1_limit(r);
  if (count <= 0 || limit < 0) return 0;
  const int64_t pos = ber_position(r->ber);
  const int64_t left = limit > pos ? limit - pos : 0;
  return count > left / octets ? 1561 : 0;
}

// The innermost open element sets the limit. It is -1 outside all elements, or when none of the
// open ones has a definite end, because an indefinite element inherits its parent's limit on
// entry.
int64_t asn1_limit(const SavReader *r) {
  return r->depth > 0 ? r->elements[r->depth - 1].limit : -1;
}

// ---------------------------------------------------------------------------
// Elements

int asn1_begin_element(SavWriter *w, int tag) {
  // The check keeps the push below inside the elements array.
  if (w->depth >= ASN1_MAX_DEPTH) return 1561;
  int64_t start = 0;
  const int s =
      ber_begin_constructed(w->ber, BER_CLASS_APPLICATION, static_cast<uint32_t>(tag), &start);
  if (s != BER_OK) return write_status(s);
  // On the writing side offset is the start that ber_end_constructed needs later to finish the
  // element; on the reading side the same field holds the element's end.
  w->elements[w->depth].offset = start;
  w->elements[w->depth].limit = -1;
  w->elements[w->depth].tag = tag;
  ++w->depth;
  return 0;
}

// Elements close in reverse order of opening. The tag argument is ignored: the innermost element
// is closed whichever tag the caller names, so begin and end calls must be paired by hand.
int asn1_end_element(SavWriter *w, int) {
  if (w->depth <= 0) return 1561;
  --w->depth;
  return write_status(ber_end_constructed(w->ber, w->elements[w->depth].offset));
}

// Pushes the section so that later reads are bounded by it. Each successful call needs a matching
// asn1_leave_section, which also detects unread content.
int asn1_enter_section(SavReader *r, int tag) {
  if (r->depth >= ASN1_MAX_DEPTH) return 1561;
  // The element is entered without a limit; what is read inside it stays
  // within its own end, or within the parent's when it has none.
  const int64_t limit = asn1_limit(r);
  int64_t end = 0;
  const int s = ber_enter_constructed(r->ber, -1, BER_CLASS_APPLICATION,
                                      static_cast<uint32_t>(tag), &end);
  if (s != BER_OK) return asn1_status(s);
  // The raw end is kept apart from the limit because leaving needs to know whether the element was
  // indefinite. A section without its own end inside a parent ending at 500 stores offset -1 and
  // limit 500.
  r->elements[r->depth].offset = end;
  r->elements[r->depth].limit = end != -1 ? end : limit;
  r->elements[r->depth].tag = tag;
  ++r->depth;
  return 0;
}

// Closes the innermost section and records in extra_data whether anything in it was left unread.
// The flag is only ever set here, never cleared, so a caller that wants to know about one section
// must zero it beforehand. The tag argument is ignored.
int asn1_leave_section(SavReader *r, int) {
  if (r->depth <= 0) return 1561;
  // The section is popped before its end is checked, so depth is lowered even when leaving fails.
  --r->depth;
  const int64_t end = r->elements[r->depth].offset;
  int cls = 0;
  uint32_t tag = 0;
  // Octets before the end that do not even read as a header are unread
  // data too; the leave below passes them over or reports why it cannot.
  if (ber_peek_tag(r->ber, end, &cls, &tag) != BER_OK || cls != 0 || tag != 0)
    r->extra_data = 1;
  return asn1_status(ber_leave_constructed(r->ber, end));
}

// Looks at the next element without consuming it and sets flag to 1 when its tag number matches in
// the universal or the application class. A different tag is no error: the call returns 0 with
// flag 0, so optional elements can be probed. No value is read, whatever its type.
int asn1_expect_int(SavReader *r, int tag, int32_t *flag) {
  *flag = 0;
  int cls = 0;
  uint32_t t = 0;
  const int s = ber_peek_tag(r->ber, asn1_limit(r), &cls, &t);
  if (s != BER_OK) return asn1_status(s);
  if ((cls == BER_CLASS_UNIVERSAL || cls == BER_CLASS_APPLICATION) &&
      t == static_cast<uint32_t>(tag))
    *flag = 1;
  return 0;
}

// ---------------------------------------------------------------------------
// Scalars

int asn1_write_bool(SavWriter *w, int32_t v) { return write_status(ber_write_int_bool(w->ber, v)); }
// Like the other scalar reads, this fetches the current limit at each call, so a value cannot run
// past the end of the section that is open at that moment.
int asn1_read_bool(SavReader *r, int32_t *v) {
  return asn1_status(ber_read_int_bool(r->ber, asn1_limit(r), v));
}
int asn1_write_char(SavWriter *w, char c) { return write_status(ber_write_utf8char(w->ber, c)); }
int asn1_read_char(SavReader *r, char *c) {
  return asn1_status(ber_read_utf8char(r->ber, asn1_limit(r), c));
}
int asn1_write_short(SavWriter *w, int16_t v) { return write_status(ber_write_short(w->ber, v)); }
int asn1_read_short(SavReader *r, int16_t *v) {
  return asn1_status(ber_read_short(r->ber, asn1_limit(r), v));
}
int asn1_write_int(SavWriter *w, int32_t v) { return write_status(ber_write_int(w->ber, v)); }
int asn1_read_int(SavReader *r, int32_t *v) {
  return asn1_status(ber_read_int(r->ber, asn1_limit(r), v));
}
int asn1_write_int64(SavWriter *w, int64_t v) { return write_status(ber_write_long(w->ber, v)); }
int asn1_read_int64(SavReader *r, int64_t *v) {
  return asn1_status(ber_read_long(r->ber, asn1_limit(r), v));
}
int asn1_write_size(SavWriter *w, int64_t v) { return write_status(ber_write_long(w->ber, v)); }
// The value goes through a local, so the caller's variable keeps its content when the read fails.
int asn1_read_size(SavReader *r, int64_t *v) {
  int64_t t = 0;
  const int s = ber_read_long(r->ber, asn1_limit(r), &t);
  if (s == BER_OK) *v = t;
  return asn1_status(s);
}
int asn1_write_ushort(SavWriter *w, uint16_t v) {
  return write_status(ber_write_ushort(w->ber, v));
}
int asn1_read_ushort(SavReader *r, uint16_t *v) {
  return asn1_status(ber_read_ushort(r->ber, asn1_limit(r), v));
}
int asn1_write_uint(SavWriter *w, uint32_t v) { return write_status(ber_write_uint(w->ber, v)); }
int asn1_read_uint(SavReader *r, uint32_t *v) {
  return asn1_status(ber_read_uint(r->ber, asn1_limit(r), v));
}
int asn1_write_uint64(SavWriter *w, uint64_t v) {
  return write_status(ber_write_ulong(w->ber, v));
}
int asn1_read_uint64(SavReader *r, uint64_t *v) {
  return asn1_status(ber_read_ulong(r->ber, asn1_limit(r), v));
}
int asn1_write_double(SavWriter *w, double v) { return write_status(ber_write_double(w->ber, v)); }
int asn1_read_double(SavReader *r, double *v) {
  return asn1_status(ber_read_double(r->ber, asn1_limit(r), v));
}

// ---------------------------------------------------------------------------
// Arrays

int asn1_write_short_array(SavWriter *w, int64_t n, const int16_t *v) {
  return write_status(ber_write_short_array(w->ber, ucount(n), v));
}
int asn1_read_short_array(SavReader *r, int64_t n, int16_t *v) {
  // The caller supplies room for n items; nothing is allocated here, unlike in the asn1_read_new
  // calls.
  return asn1_status(ber_read_short_array(r->ber, asn1_limit(r), ucount(n), v));
}
int asn1_write_int_array(SavWriter *w, int64_t n, const int32_t *v) {
  return write_status(ber_write_int_array(w->ber, ucount(n), v));
}
int asn1_read_int_array(SavReader *r, int64_t n, int32_t *v) {
  return asn1_status(ber_read_int_array(r->ber, asn1_limit(r), ucount(n), v));
}
int asn1_write_int64_array(SavWriter *w, int64_t n, const int64_t *v) {
  return write_status(ber_write_long_array(w->ber, ucount(n), v));
}
int asn1_read_int64_array(SavReader *r, int64_t n, int64_t *v) {
  return asn1_status(ber_read_long_array(r->ber, asn1_limit(r), ucount(n), v));
}
int asn1_write_ushort_array(SavWriter *w, int64_t n, const uint16_t *v) {
  return write_status(ber_write_ushort_array(w->ber, ucount(n), v));
}
int asn1_write_uint_array(SavWriter *w, int64_t n, const uint32_t *v) {
  return write_status(ber_write_uint_array(w->ber, ucount(n), v));
}
int asn1_write_uint64_array(SavWriter *w, int64_t n, const uint64_t *v) {
  return write_status(ber_write_ulong_array(w->ber, ucount(n), v));
}
// The tag picks the outer element's class and number through cls_of and tag_of; the reader has to
// be given the same value.
int asn1_write_double_array(SavWriter *w, int64_t n, const double *v, int tag) {
  return write_status(
      ber_write_double_array_tagged(w->ber, cls_of(tag), tag_of(tag), ucount(n), v));
}
int asn1_read_double_array(SavReader *r, int64_t n, double *v, int tag) {
  return asn1_status(ber_read_double_array_tagged(r->ber, asn1_limit(r), cls_of(tag),
                                                  tag_of(tag), ucount(n), v));
}
int asn1_write_chars(SavWriter *w, int64_t n, const char *c, int tag) {
  return write_status(
      ber_write_utf8char_array_tagged(w->ber, cls_of(tag), tag_of(tag), ucount(n), c));
}
int asn1_read_chars(SavReader *r, int64_t n, char *c, int tag) {
  return asn1_status(ber_read_utf8char_array_tagged(r->ber, asn1_limit(r), cls_of(tag),
                                                    tag_of(tag), ucount(n), c));
}
// The block belongs to the caller on success. It has n + 1 items, the last one zero, and out is
// null after any failure.
int asn1_read_new_int_array(SavReader *r, int64_t n, int32_t **out) {
  return read_new<int32_t, ber_read_int>(r, n, BER_CLASS_UNIVERSAL, kSequence, out);
}
int asn1_read_new_int64_array(SavReader *r, int64_t n, int64_t **out) {
  return read_new<int64_t, ber_read_long>(r, n, BER_CLASS_UNIVERSAL, kSequence, out);
}
int asn1_read_new_double_array(SavReader *r, int64_t n, double **out, int tag) {
  return read_new<double, ber_read_double>(r, n, cls_of(tag), tag_of(tag), out);
}
// The zeroed extra item ends the text, so the result can be used as a C string even for n = 0.
int asn1_read_new_chars(SavReader *r, int64_t n, char **out, int tag) {
  return read_new<char, ber_read_utf8char>(r, n, cls_of(tag), tag_of(tag), out);
}
int asn1_write_string_array(SavWriter *w, int64_t n, const char *const *texts) {
  return write_status(ber_write_string_array(w->ber, ucount(n), texts));
}

// Packs n texts one after another into the caller's pool, each with its NUL, and points texts[i]
// at its start. With the names x1 and x2, the pointers are pool + 0 and pool + 3 and 6 octets are
// used, so a size of 6 is just enough. After an error the entries not yet reached are unset.
int asn1_read_string_array(SavReader *r, int64_t n, char **texts, int64_t size, char *pool) {
  BerReader *b = r->ber;
  int64_t end = 0;
  int s = ber_enter_constructed(b, asn1_limit(r), BER_CLASS_UNIVERSAL, kSequence, &end);
  if (s != BER_OK) return asn1_status(s);
  const int64_t lim = end != -1 ? end : asn1_limit(r);
  uint64_t used = 0;
  const uint64_t room = size > 0 ? static_cast<uint64_t>(size) : 0;
  // A full pool fails with 1564 instead of handing back cut texts and
  // null pointers, which the caller would take for names.
  for (int64_t i = 0; i < n; ++i) {
    if (used >= room) return 1564;
    s = ber_read_string(b, lim, room - used, pool + used);
    // The list ended before n names were read.
    if (s == BER_END) return 1561;
    if (s != BER_OK) return asn1_status(s);
    texts[i] = pool + used;
    used += std::strlen(pool + used) + 1;
  }
  // Names beyond the count are passed over.
  return asn1_status(ber_leave_constructed(b, end));
}

// Does the work of asn1_read_string_array with blocks of its own, which start small and grow with
// the data, so that n and size from the file are not believed at once. On success the caller owns
// both texts and pool; used counts the octets filled, NULs included. On failure both are null and
// used is 0.
int asn1_read_new_string_array(SavReader *r, int64_t n, int64_t size, char ***texts, char **pool,
                               int64_t *used) {
  constexpr int64_t kFirstTexts = 1024, kFirstPool = 65536;
  *texts = nullptr;
  *pool = nullptr;
  *used = 0;
  if (n < 0 || size < 0) return 1561;
  BerReader *b = r->ber;
  int64_t end = 0;
  int s = ber_enter_constructed(b, asn1_limit(r), BER_CLASS_UNIVERSAL, kSequence, &end);
  if (s != BER_OK) return asn1_status(s);
  const int64_t lim = end != -1 ? end : asn1_limit(r);
  if (lim != -1) {
    const int64_t pos = ber_position(b);
    // Each name needs at least two octets, so 20 names cannot sit in 30 octets; this stops a bad
    // count before the pointer block is requested.
    if (n > (lim > pos ? lim - pos : 0) / kItemOctets) return 1561;
  }
  int64_t ncap = n < kFirstTexts ? n : kFirstTexts;
  int64_t pcap = size < kFirstPool ? size : kFirstPool;
  // Capacities begin at 1 or more because the doubling in grow would never leave 0.
  if (ncap < 1) ncap = 1;
  if (pcap < 1) pcap = 1;
  // Texts are kept as offsets into the pool while it may still move.
  char **at = static_cast<char **>(asn1_alloc(r->env, ncap, sizeof(char *)));
  char *p = static_cast<char *>(asn1_alloc(r->env, pcap, 1));
  // Both blocks stay private until the end, so each error path after the allocations must leave
  // through this helper.
  auto fail = [&](int code) {
    zlvsys_free(alloc(r), &at);
    zlvsys_free(alloc(r), &p);
    return code;
  };
  if (at == nullptr || p == nullptr) return fail(1001);
  // Doubles the capacity up to limit until want fits. The caller must make sure that want does not
  // exceed limit, or the loop would never end. A failed realloc changes neither block nor cap,
  // which lets fail release the old block.
  auto grow = [&](void **block, int64_t *cap, int64_t want, int64_t limit, size_t item) {
    int64_t next = *cap;
    while (next < want) next = next > limit / 2 ? limit : 2 * next;
    void *g = zlvsys_realloc(alloc(r), *block, static_cast<size_t>(next) * item);
    if (g == nullptr) return false;
    *block = g;
    *cap = next;
    return true;
  };
  int64_t u = 0;
  for (int64_t i = 0; i < n; ++i) {
    // Here want is i + 1, which is at most n inside the loop, so the condition of grow holds.
    if (i == ncap && !grow(reinterpret_cast<void **>(&at), &ncap, i + 1, n, sizeof(char *)))
      return fail(1001);
    // The text's length, when its element tells it, sizes the pool; a
    // segmented text may take what is left of the size the file gives.
    int64_t len = 0;
    // The length is only peeked at; the element itself is still there for ber_read_string.
    s = ber_peek_length(b, lim, &len);
    if (s == BER_END) return fail(1561);
    if (s != BER_OK) return fail(asn1_status(s));
    // The added 1 is for the NUL. With size 10, 6 octets used and a text of length 4, need is 5
    // but 4 are left, so the next line returns 1564.
    const int64_t need = len >= 0 ? len + 1 : size - u;
    // This test also guarantees that u + need is at most size, as grow requires below.
    if (u >= size || need > size - u) return fail(1564);
    if (u + need > pcap && !grow(reinterpret_cast<void **>(&p), &pcap, u + need, size, 1))
      return fail(1001);
    // The room passed is what the pool holds now, not what the file promised, so the read stays
    // inside the allocated block.
    s = ber_read_string(b, lim, static_cast<uint64_t>(pcap - u), p + u);
    if (s == BER_END) return fail(1561);
    if (s != BER_OK) return fail(asn1_status(s));
    // An offset, not an address, is stored in the pointer slot. It must not be dereferenced before
    // the final loop turns it into a real pointer.
    at[i] = reinterpret_cast<char *>(static_cast<uintptr_t>(u));
    // The advance follows the text actually stored, so room that was reserved for a segmented text
    // but not used stays available to the next one.
    u += static_cast<int64_t>(std::strlen(p + u)) + 1;
  }
  // Names beyond the count are data that does not belong to the list.
  int cls = 0;
  uint32_t tag = 0;
  // Class 0 with tag 0 is what the peek gives at the end of the list. Anything else is one more
  // name than n, which is refused here, whereas asn1_read_string_array passes it over.
  s = ber_peek_tag(b, lim, &cls, &tag);
  if (s != BER_OK) return fail(asn1_status(s));
  if (cls != 0 || tag != 0) return fail(1564);
  s = ber_leave_constructed(b, end);
  if (s != BER_OK) return fail(asn1_status(s));
  // The pool keeps the size the file gives once the names are in.
  if (pcap < size && !grow(reinterpret_cast<void **>(&p), &pcap, size, size, 1)) return fail(1001);
  // The pool can no longer move after the last grow, so the offsets can now become addresses.
  for (int64_t i = 0; i < n; ++i) at[i] = p + reinterpret_cast<uintptr_t>(at[i]);
  *texts = at;
  *pool = p;
  *used = u;
  return 0;
}

// ---------------------------------------------------------------------------
// Sequences

int asn1_write_sequence(SavWriter *w, int64_t count, Asn1ItemWriter item, void *user) {
  int64_t start = 0;
  const int b = ber_begin_constructed(w->ber, BER_CLASS_UNIVERSAL, kSequence, &start);
  if (b != BER_OK) return write_status(b);
  for (int64_t i = 0; i < count; ++i) {
    const int s = item(w, i, user);
    if (s != 0) return s;
  }
  return write_status(ber_end_constructed(w->ber, start));
}

int asn1_read_sequence(SavReader *r, int64_t count, Asn1ItemReader item, void *user) {
  // Reading a sequence takes one level of the depth that sections also use, so nested sequences
  // count towards the maximum.
  if (r->depth >= ASN1_MAX_DEPTH) return 1561;
  const int64_t limit = asn1_limit(r);
  int64_t end = 0;
  int s = ber_enter_constructed(r->ber, limit, BER_CLASS_UNIVERSAL, kSequence, &end);
  if (s != BER_OK) return asn1_status(s);
  // The SEQUENCE bounds the items' reads.
  r->elements[r->depth] = {end, end != -1 ? end : limit, -1};
  ++r->depth;
  for (int64_t i = 0; i < count; ++i) {
    s = item(r, i, user);
    if (s != 0) return s;
  }
  --r->depth;
  // Leaving this way does not touch extra_data, so items beyond count raise no warning.
  return asn1_status(ber_leave_constructed(r->ber, end));
}

// ---------------------------------------------------------------------------
// Composite elements

int asn1_write_string(SavWriter *w, const char *text) {
  int s = asn1_begin_element(w, ASN1_TAG_TEXT);
  if (s != 0) return s;
  if (text != nullptr) {
    const size_t n = std::strlen(text);
    // The length is stored as a 32-bit integer, so a longer text is refused before the cast could
    // cut it.
    if (n > static_cast<size_t>(INT32_MAX)) return 1810;
    s = asn1_write_int(w, static_cast<int32_t>(n));
    if (s == 0) s = write_status(ber_write_utf8char_array(w->ber, n, text));
  } else {
    s = asn1_write_int(w, -1);
  }
  if (s != 0) return s;
  return asn1_end_element(w, ASN1_TAG_TEXT);
}

// Mirrors asn1_write_string: a negative length gives success with a null text, so a caller must
// test the pointer as well as the status. Otherwise the text is a new block that the caller has to
// free.
int asn1_read_string(SavReader *r, char **text) {
  *text = nullptr;
  int s = asn1_enter_section(r, ASN1_TAG_TEXT);
  if (s != 0) return s;
  int32_t n = 0;
  char *t = nullptr;
  s = asn1_read_int(r, &n);
  // The block ends in a zeroed item: the text's NUL.
  if (s == 0 && n >= 0) s = asn1_read_new_chars(r, n, &t, -1);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_TEXT);
  if (s != 0) {
    zlvsys_free(alloc(r), &t);
    return s;
  }
  *text = t;
  return 0;
}

// A vector with either array missing is written as count -1 with two empty arrays. The arrays are
// present in both cases, so the reader can read the same three items without branching.
int asn1_write_sparse_vector(SavWriter *w, int32_t count, const int32_t *ind, const double *val) {
  int s = asn1_begin_element(w, ASN1_TAG_SPARSE_VECTOR);
  if (s != 0) return s;
  const bool absent = ind == nullptr || val == nullptr;
  const int32_t n = absent ? 0 : count;
  s = asn1_write_int(w, absent ? -1 : count);
  if (s == 0) s = asn1_write_int_array(w, n, ind);
  if (s == 0) s = asn1_write_double_array(w, n, val, -1);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_SPARSE_VECTOR);
  return s;
}

// Absent and empty vectors come back alike, with count 0. The results are set in one go at the
// end, so a failure never hands out half a vector: the pointers stay null and count is 0.
int asn1_read_sparse_vector(SavReader *r, int32_t *count, int32_t **ind, double **val) {
  *count = -1;
  *ind = nullptr;
  *val = nullptr;
  int s = asn1_enter_section(r, ASN1_TAG_SPARSE_VECTOR);
  if (s != 0) {
    *count = 0;
    return s;
  }
  int32_t n = 0;
  int32_t *i = nullptr;
  double *v = nullptr;
  s = asn1_read_int(r, &n);
  if (s == 0 && n < 0) n = 0;
  // An entry needs an index item and a value item, so at least 4 octets. With 100 octets left, a
  // count of 30 exceeds 25 and fails before either array is allocated.
  if (s == 0) s = asn1_check_count(r, n, 2 * kItemOctets);
  if (s == 0) s = asn1_read_new_int_array(r, n, &i);
  if (s == 0) s = asn1_read_new_double_array(r, n, &v, -1);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_SPARSE_VECTOR);
  if (s != 0) {
    zlvsys_free(alloc(r), &i);
    zlvsys_free(alloc(r), &v);
    *count = 0;
    return s;
  }
  if (n == 0) {
    zlvsys_free(alloc(r), &i);
    zlvsys_free(alloc(r), &v);
  }
  *count = n;
  *ind = i;
  *val = v;
  return 0;
}

// Stores entries as triples spread over three parallel arrays. As with the sparse vector, one
// missing array makes the whole matrix absent: count -1 and three empty arrays.
int asn1_write_sparse_matrix(SavWriter *w, int64_t count, const int32_t *first,
                             const int32_t *second, const double *val) {
  int s = asn1_begin_element(w, ASN1_TAG_SPARSE_MATRIX);
  if (s != 0) return s;
  const bool absent = first == nullptr || second == nullptr || val == nullptr;
  const int64_t n = absent ? 0 : count;
  s = asn1_write_int64(w, absent ? -1 : count);
  if (s == 0) s = asn1_write_int_array(w, n, first);
  if (s == 0) s = asn1_write_int_array(w, n, second);
  if (s == 0) s = asn1_write_double_array(w, n, val, -1);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_SPARSE_MATRIX);
  return s;
}

int asn1_read_sparse_matrix(SavReader *r, int64_t *count, int32_t **first, int32_t **second,
                            double **val) {
  *count = -1;
  *first = *second = nullptr;
  *val = nullptr;
  int s = asn1_enter_section(r, ASN1_TAG_SPARSE_MATRIX);
  if (s != 0) {
    *count = 0;
    return s;
  }
  int64_t n = 0;
  int32_t *a = nullptr, *b = nullptr;
  double *v = nullptr;
  s = asn1_read_int64(r, &n);
  if (s == 0 && n < 0) n = 0;
  // Three items per entry make 6 octets, so 100 octets left admit at most 16 entries.
  if (s == 0) s = asn1_check_count(r, n, 3 * kItemOctets);
  if (s == 0) s = asn1_read_new_int_array(r, n, &a);
  if (s == 0) s = asn1_read_new_int_array(r, n, &b);
  if (s == 0) s = asn1_read_new_double_array(r, n, &v, -1);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_SPARSE_MATRIX);
  // An empty matrix releases its one-item blocks just as a failed read does; only the failure
  // returns early.
  if (s != 0 || n == 0) {
    zlvsys_free(alloc(r), &a);
    zlvsys_free(alloc(r), &b);
    zlvsys_free(alloc(r), &v);
    if (s != 0) {
      *count = 0;
      return s;
    }
  }
  *count = n;
  *first = a;
  *second = b;
  *val = v;
  return 0;
}

// Column and row statuses are written one after the other, each with its own count, so either can
// be absent on its own as -1 with an empty array.
int asn1_write_basis(SavWriter *w, int32_t ncols, const int32_t *cstat, int32_t nrows,
                     const int32_t *rstat) {
  int s = asn1_begin_element(w, ASN1_TAG_BASIS);
  if (s != 0) return s;
  s = asn1_write_int(w, cstat != nullptr ? ncols : -1);
  if (s == 0) s = asn1_write_int_array(w, cstat != nullptr ? ncols : 0, cstat);
  if (s == 0) s = asn1_write_int(w, rstat != nullptr ? nrows : -1);
  if (s == 0) s = asn1_write_int_array(w, rstat != nullptr ? nrows : 0, rstat);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_BASIS);
  return s;
}

namespace {
// One counted status array of the basis element.
int read_status_array(SavReader *r, int32_t *n, int32_t **out) {
  int s = asn1_read_int(r, n);
  if (s != 0) return s;
  // The -1 of an absent array becomes 0 here, since the array read refuses negative counts. The
  // empty SEQUENCE still has to be read to reach the next item.
  if (*n < 0) *n = 0;
  s = asn1_read_new_int_array(r, *n, out);
  if (s == 0 && *n == 0) zlvsys_free(alloc(r), out);
  return s;
}
}  // namespace

// Reads both status arrays into locals first, so a bad row array also releases the column array
// already read and the caller sees zero counts.
int asn1_read_basis(SavReader *r, int32_t *ncols, int32_t **cstat, int32_t *nrows,
                    int32_t **rstat) {
  *ncols = *nrows = -1;
  *cstat = *rstat = nullptr;
  int s = asn1_enter_section(r, ASN1_TAG_BASIS);
  if (s != 0) {
    *ncols = *nrows = 0;
    return s;
  }
  int32_t nc = 0, nr = 0;
  int32_t *c = nullptr, *rs = nullptr;
  s = read_status_array(r, &nc, &c);
  if (s == 0) s = read_status_array(r, &nr, &rs);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_BASIS);
  if (s != 0) {
    zlvsys_free(alloc(r), &c);
    zlvsys_free(alloc(r), &rs);
    *ncols = *nrows = 0;
    return s;
  }
  *ncols = nc;
  *cstat = c;
  *nrows = nr;
  *rstat = rs;
  return 0;
}

// The counts come first, then three arrays of length rows (beg, sense, rhs) around two of length
// nz (ind, val). The reader takes them by position, so a change of order must be made in both
// functions.
int asn1_write_row_block(SavWriter *w, int32_t rows, int64_t nz, const int64_t *beg,
                         const int32_t *ind, const double *val, const char *sense,
                         const double *rhs) {
  int s = asn1_begin_element(w, ASN1_TAG_ROW_BLOCK);
  if (s == 0) s = asn1_write_int(w, rows);
  if (s == 0) s = asn1_write_int64(w, nz);
  if (s == 0) s = asn1_write_int64_array(w, rows, beg);
  if (s == 0) s = asn1_write_int_array(w, nz, ind);
  if (s == 0) s = asn1_write_double_array(w, nz, val, -1);
  if (s == 0) s = asn1_write_chars(w, rows, sense, -1);
  if (s == 0) s = asn1_write_double_array(w, rows, rhs, -1);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_ROW_BLOCK);
  return s;
}

// Unlike the sparse readers it treats negative counts as an error, and it keeps the one-item
// blocks when a count is 0. The beg block has rows + 1 items, but the last is the zero terminator,
// not nz, so the end of the last row has to be taken from nz.
int asn1_read_row_block(SavReader *r, int32_t *rows, int64_t *nz, int64_t **beg, int32_t **ind,
                        double **val, char **sense, double **rhs) {
  *rows = -1;
  *nz = -1;
  *beg = nullptr;
  *ind = nullptr;
  *val = nullptr;
  *sense = nullptr;
  *rhs = nullptr;
  int s = asn1_enter_section(r, ASN1_TAG_ROW_BLOCK);
  if (s != 0) {
    *rows = 0;
    *nz = 0;
    return s;
  }
  int32_t m = 0;
  int64_t z = 0;
  int64_t *b = nullptr;
  int32_t *i = nullptr;
  double *v = nullptr, *h = nullptr;
  char *c = nullptr;
  s = asn1_read_int(r, &m);
  if (s == 0) s = asn1_read_int64(r, &z);
  if (s == 0 && (m < 0 || z < 0)) s = 1561;
  // A row appears in beg, sense and rhs, a nonzero in ind and val; hence 6 octets per row and 4
  // per nonzero. The two counts are tested separately, each against all the octets left.
  if (s == 0) s = asn1_check_count(r, m, 3 * kItemOctets);
  if (s == 0) s = asn1_check_count(r, z, 2 * kItemOctets);
  if (s == 0) s = asn1_read_new_int64_array(r, m, &b);
  if (s == 0) s = asn1_read_new_int_array(r, z, &i);
  if (s == 0) s = asn1_read_new_double_array(r, z, &v, -1);
  if (s == 0) s = asn1_read_new_chars(r, m, &c, -1);
  if (s == 0) s = asn1_read_new_double_array(r, m, &h, -1);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_ROW_BLOCK);
  if (s != 0) {
    zlvsys_free(alloc(r), &b);
    zlvsys_free(alloc(r), &i);
    zlvsys_free(alloc(r), &v);
    zlvsys_free(alloc(r), &c);
    zlvsys_free(alloc(r), &h);
    *rows = 0;
    *nz = 0;
    return s;
  }
  *rows = m;
  *nz = z;
  *beg = b;
  *ind = i;
  *val = v;
  *sense = c;
  *rhs = h;
  return 0;
}

// ---------------------------------------------------------------------------
// Stream adapters

int64_t asn1_stream_read(void *buffer, size_t size, size_t count, void *stream, int *error,
                         int *eof) {
  ZLVFILE *f = static_cast<ZLVFILE *>(stream);
  size_t got = 0;
  // Compressed streams may deliver less than asked before their end.
  while (got < count) {
    // The remaining items go right behind those already received: after 300 of 1000 items, the
    // next call asks for 700 at offset 300 * size.
    const size_t n = zlvio_read(static_cast<char *>(buffer) + got * size, size, count - got, f);
    got += n;
    int e = 0, end = 0;
    zlvio_check_error(f, &e);
    zlvio_at_eof(f, &end);
    if (e != 0) {
      *error = 1;
      break;
    }
    // A read that delivers nothing is taken as the end even without the end mark, otherwise the
    // loop could spin forever.
    if (end != 0 || n == 0) {
      *eof = 1;
      break;
    }
  }
  return static_cast<int64_t>(got * size);
}

void asn1_stream_write(const void *data, size_t size, size_t count, void *stream, int *error) {
  ZLVFILE *f = static_cast<ZLVFILE *>(stream);
  const size_t n = zlvio_write(data, size, count, f);
  int e = 0;
  zlvio_check_error(f, &e);
  // A short write counts as an error too, even when the stream itself reports none.
  if (e != 0 || n != count) *error = 1;
}

int asn1_stream_flush(void *stream) { return zlvio_flush(static_cast<ZLVFILE *>(stream)); }

// ---------------------------------------------------------------------------
// Container

int asn1_write_header(SavWriter *w) {
  int s = asn1_begin_element(w, ASN1_TAG_HEADER);
  if (s == 0) s = asn1_write_int(w, w->format_version);
  if (s == 0) s = asn1_write_string(w, ASN1_HEADER_TEXT);
  if (s == 0) s = asn1_write_string(w, env_version_string());
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_HEADER);
  return s;
}

// Accepts any positive format version together with the exact marker text, and returns 1560
// otherwise. The library version is read just to get past it and is not compared. Both strings are
// freed on the common exit.
int asn1_read_header(SavReader *r) {
  int s = asn1_enter_section(r, ASN1_TAG_HEADER);
  if (s != 0) return s;
  r->format_version = 0;
  s = asn1_read_int(r, &r->format_version);
  if (s != 0) return s;
  char *text = nullptr, *version = nullptr;
  s = asn1_read_string(r, &text);
  if (s == 0) s = asn1_read_string(r, &version);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_HEADER);
  if (s == 0 && (r->format_version <= 0 || text == nullptr ||
                 std::strcmp(text, ASN1_HEADER_TEXT) != 0))
    s = 1560;
  zlvsys_free(alloc(r), &text);
  zlvsys_free(alloc(r), &version);
  return s;
}

// Writes one file element holding the header and the sections. The order is the file format:
// read_sections expects the same sequence, so a new section must be added at the same place in
// both. The first failure skips the remaining sections, but the writer is still closed.
int asn1_write_savfile(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream) {
  BerWriter *ber = ber_writer_open(stream, asn1_stream_write, asn1_stream_flush);
  if (ber == nullptr) return 1422;
  SavWriter w;
  w.ber = ber;
  w.env = env;
  w.depth = 0;
  w.format_version = 1;
  w.extra_data = 0;
  int s = asn1_begin_element(&w, ASN1_TAG_FILE);
  if (s == 0) s = asn1_write_header(&w);
  if (s == 0) s = savwrite_write_objname(&w, lp);
  if (s == 0) s = savwrite_write_lp(&w, lp);
  if (s == 0) s = mipsavwr_write(env, &w, lp);
  if (s == 0) s = qprw_write_stream(&w, lp);
  if (s == 0) {
    const GconstrBlock *b = lp->lpdata->gconstr;
    // A constraint block that holds indicators is written in block form, otherwise the set form is
    // used; mipivar_sav_read is the single entry for either one.
    s = b != nullptr && preind_indicator_count(b) > 0 ? mipivar_sav_write_block(&w, lp)
                                                      : mipivar_sav_write_set(&w, lp);
  }
  if (s == 0) s = savwrite_write_start(&w, lp);
  if (s == 0) s = constraints_pwl_write_section(&w, lp);
  if (s == 0) s = rwutil_link->zlvmultiobj_write_sav(&w, lp);
  if (s == 0) s = asn1_end_element(&w, ASN1_TAG_FILE);
  // An error from closing becomes 1562 only when nothing failed before, so the first cause is the
  // one reported.
  const int c = ber_writer_close(ber);
  if (s == 0 && c != BER_OK) s = 1562;
  return s;
}

namespace {

// Reads the sections in the order in which asn1_write_savfile writes them. extra_data is cleared
// before each one, so a set flag belongs to that section alone and is gathered as its own bit in
// flags. The objective name is owned here, because a later section needs it, and is freed on
// success and failure.
int read_sections(SavReader *r, ZLVLP *lp, uint32_t *flags) {
  char *objname = nullptr;
  int s = 0;
  r->extra_data = 0;
  s = savwrite_read_objname(r, lp, &objname);
  if (s == 0 && r->extra_data) *flags |= 0x2;
  if (s == 0) {
    r->extra_data = 0;
    s = savwrite_read_lp(r, lp);
    if (s == 0 && r->extra_data) *flags |= 0x4;
  }
  if (s == 0) {
    r->extra_data = 0;
    s = mipsavwr_read(r, r->env, lp);
    if (s == 0 && r->extra_data) *flags |= 0x8;
  }
  if (s == 0) {
    r->extra_data = 0;
    s = qprw_read_stream(r, lp);
    if (s == 0 && r->extra_data) *flags |= 0x10;
  }
  if (s == 0) {
    r->extra_data = 0;
    s = mipivar_sav_read(r, lp);
    if (s == 0 && r->extra_data) *flags |= 0x20;
  }
  if (s == 0) {
    r->extra_data = 0;
    s = savwrite_read_start(r, lp);
    if (s == 0 && r->extra_data) *flags |= 0x40;
  }
  if (s == 0) {
    r->extra_data = 0;
    s = constraints_pwl_read_section(r, lp);
    if (s == 0 && r->extra_data) *flags |= 0x80;
  }
  // The objective set names objective 0 by the objective name section.
  if (s == 0) {
    r->extra_data = 0;
    s = rwutil_link->zlvmultiobj_read_sav(r, lp, objname);
    if (s == 0 && r->extra_data) *flags |= 0x100;
  }
  zlvsys_free(alloc(r), &objname);
  return s;
}

}  // namespace

// Loads the file into a new problem and exchanges it with the caller's at the end. Returns 1009
// for a bad problem and 1423 when no reader can be opened; from then on the reader is closed and
// the new problem released on the single path down to the return.
int asn1_read_savfile(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream) {
  if (!ouris_is_problem(lp)) return 1009;
  BerReader *ber = ber_reader_open(stream, asn1_stream_read);
  if (ber == nullptr) return 1423;
  SavReader r;
  r.ber = ber;
  r.env = env;
  r.depth = 0;
  r.format_version = 1;
  r.extra_data = 0;
  uint32_t flags = 0;
  int s = 0;
  // The sections load into a fresh problem that replaces the caller's only
  // once the whole file is read: a read that fails part-way leaves the
  // caller's problem as it was, not half overwritten.
  ZLVLP *fresh = load_createprob(env, &s, lp->lpdata->name != nullptr ? lp->lpdata->name : "");
  // A failed creation leaves its code in s, which skips the whole chain of reads.
  if (s == 0) s = asn1_enter_section(&r, ASN1_TAG_FILE);
  if (s == 0) s = asn1_read_header(&r);
  if (s == 0 && r.extra_data) flags |= 0x1;
  if (s == 0) s = read_sections(&r, fresh, &flags);
  if (s == 0) {
    // Cleared again so that leaving the file element reports just what follows the last section,
    // not a leftover from that section.
    r.extra_data = 0;
    s = asn1_leave_section(&r, ASN1_TAG_FILE);
    if (s == 0 && r.extra_data) flags |= 0x1;
  }
  ber_reader_close(ber);
  if (s == 0) {
    // What the caller set on the problem stays with it.
    load_keep_caller_settings(fresh, lp);
    // The settings and the problem type are put in place before the swap, while lp still holds the
    // caller's own data.
    load_update_probtype(fresh);
    load_swap_problems(env, lp, fresh);
  }
  // After a successful swap this releases the caller's former data; after a failure it releases
  // the partly loaded problem.
  if (fresh != nullptr) load_freeprob(env, &fresh);
  // Extra data does not fail the read. The general warning comes first and then one line for each
  // matching bit, for example two lines after it when flags is 0x6.
  ZLVCHNL *warn = env_warning_channel(env);
  if (s == 0 && flags != 0 && warn != nullptr) {
    message_printf(env, warn, "Warning: Additional data in SAV file ignored.\n");
    const struct {
      uint32_t bit;
      const char *text;
    } lines[] = {
        {0x2, "Warning: - additional names ignored\n"},
        {0x4, "Warning: - additional LP data ignored.\n"},
        {0x8, "Warning: - additional MIP data ignored.\n"},
        {0x10, "Warning: - additional QP data ignored.\n"},
        {0x20, "Warning: - additional indicator information ignored.\n"},
        {0x40, "Warning: - additional starting information ignored.\n"},
    };
    for (const auto &l : lines)
      if ((flags & l.bit) != 0) message_printf(env, warn, "%s", l.text);
  }
  return s;
}

// Tests whether the stream begins with the file element's tag, without looking at the header
// inside. Any failure, including a reader that cannot be opened, is answered with 0. The stream is
// not moved back here, so a caller that goes on to read the file must reposition it.
int asn1_is_savfile(ZLVENV *, ZLVFILE *stream) {
  BerReader *ber = ber_reader_open(stream, asn1_stream_read);
  if (ber == nullptr) return 0;
  int64_t end = 0;
  const int s = ber_enter_constructed(ber, -1, BER_CLASS_APPLICATION, ASN1_TAG_FILE, &end);
  ber_reader_close(ber);
  return s == BER_OK ? 1 : 0;
}

// Takes the version from the environment and falls back to 1 when the variable is unset or not a
// plain number in range: 3 gives 3, while 2x and -2 give 1. A value of 0 is returned as it is.
int asn1_savfile_version() {
  const char *v = std::getenv("ZELVO_SAVFILE_VERSION");
  if (v == nullptr) return 1;
  char *stop = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
  // otherwise be mistaken for a failure.
  errno = 0;
  const long n = std::strtol(v, &stop, 10);
  if (stop == nullptr || *stop != 0 || errno == ERANGE) return 1;
  const int32_t k = static_cast<int32_t>(n);
  // Converting back finds values that fit a long but not 32 bits. Where long has 64 bits,
  // 4294967297 would be cut to 1; it differs from n and the default is returned.
  if (static_cast<long>(k) != n || k < 0) return 1;
  return k;
}
