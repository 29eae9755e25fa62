// XML front end over expat.
#include "zelvo/fileio/parsexml.h"

#include "zelvo/fileio/zlvxmlbind.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "zelvo/env/env.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtlsallocator.h"

// Parses XML from a stream and passes elements and text to the caller's handlers, and converts
// attribute text to values. parsexml_parse guesses the encoding from the first four bytes, then
// feeds expat one character at a time until the declaration or the first element makes settle
// switch the stream's encoding; from there it feeds whole blocks. This context is the user data of
// the expat callbacks: it carries the settled flag and the first failure status between them and
// the parse loop. The attribute helpers work on their own and allocate from the caller's
// allocator.
struct XmlParseContext {
  XML_Parser parser;
  int settled;
  ZLVFILE *stream;
  // Holds the first failure from a handler or from the encoding switch; later ones do not
  // overwrite it.
  int status;
  // Encoding name found by detect, used when the document declares none.
  const char *detected;
  XmlHandlerSet *handlers;
};

namespace {

// The last two four-byte layouts have mixed byte order; the order table in decode defines them.
enum Decoder { kUtf8, kUtf16be, kUtf16le, kUtf32be, kUtf32le, k2143, k3412, kEbcdic };

// Bytes of the peeked head first, then of the stream.
struct ByteSource {
  unsigned char peek[4];
  int count = 0, pos = 0;
  ZLVFILE *stream = nullptr;
  // When set, next() reports the end once the peeked bytes are used up, instead of going on to the
  // stream.
  bool peek_only = false;
  int next() {
    if (pos < count) return peek[pos++];
    if (peek_only) return -1;
    unsigned char b = 0;
    return zlvio_read(&b, 1, 1, stream) == 1 ? b : -1;
  }
};

// EBCDIC code page 037 for the printable ASCII characters and a few
// controls; -1 for every other byte.
int ebcdic(int b) {
  // Built on the first call. The argument indexes the table directly, so it must be 0 to 255;
  // decode filters out the -1 of an ended source first.
  static int map[256];
  static bool ready = false;
  if (!ready) {
    for (int &v : map) v = -1;
    const char *printable =
        " .<(+|&!$*);-/,%_>?`:#@'=\"abcdefghijklmnopqrstuvwxyz~{}ABCDEFGHIJKLMNOPQRSTUVWXYZ\\0123456789[]^";
    static const unsigned char codes[] = {
        0x40, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x61,
        0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x81, 0x82,
        0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
        0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xA1, 0xC0, 0xD0, 0xC1,
        0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
        0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xE0, 0xF0, 0xF1,
        0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xBA, 0xBB, 0xB0};
    // The two arrays run in parallel: the character at index k belongs to the code at index k, so
    // an insertion in one needs the same in the other.
    for (size_t k = 0; k < sizeof codes && printable[k] != 0; ++k)
      map[codes[k]] = static_cast<unsigned char>(printable[k]);
    // A second code for a character that the arrays above already map once.
    map[0x6A] = '|';
    map[0x00] = 0;
    map[0x05] = '\t';
    map[0x25] = '\n';
    map[0x0B] = '\v';
    map[0x0C] = '\f';
    map[0x0D] = '\r';
    map[0x07] = 0x7F;
    ready = true;
  }
  return map[b];
}

// One character, or -1 at the end of input.
int32_t decode(Decoder d, ByteSource *src) {
  switch (d) {
    case kUtf8: {
      int b = src->next();
      // Single bytes and the -1 of an ended source both leave here unchanged.
      if (b < 0xC0) return b;
      int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : b < 0xFC ? 4 : 5;
      // The shift leaves only the payload bits of the lead byte. For E2 82 AC, more is 2 and the
      // mask 0x0F, so c goes from 0x2 to 0x82 to 0x20AC.
      int32_t c = b & (0x3F >> more);
      for (int k = 0; k < more; ++k) {
        const int t = src->next();
        if (t < 0) return -1;
        c = (c << 6) | (t & 0x3F);
      }
      return c;
    }
    case kUtf16be:
    case kUtf16le: {
      // Reads one 16-bit unit in the byte order of d; a unit cut off by the end of input counts as
      // the end.
      auto unit = [&]() -> int32_t {
        const int x = src->next();
        if (x < 0) return -1;
        const int y = src->next();
        if (y < 0) return -1;
        return d == kUtf16be ? (x << 8) | y : (y << 8) | x;
      };
      const int32_t u = unit();
      if (u < 0xD800 || u > 0xDFFF) return u;
      const int32_t v = unit();
      if (v < 0) return -1;
      // Joins a surrogate pair, ten bits from each unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200
      // = 0x1F600.
      return 0x10000 + ((u & 0x3FF) << 10) + (v & 0x3FF);
    }
    case kUtf32be:
    case kUtf32le:
    case k2143:
    case k3412: {
      int b[4];
      for (int &x : b) {
        x = src->next();
        if (x < 0) return -1;
      }
      static const int order[4][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}};
      const int *o = order[d == kUtf32be ? 0 : d == kUtf32le ? 1 : d == k2143 ? 2 : 3];
      // o[k] is the significance position of byte k (0 most significant).
      uint32_t v = 0;
      // With k2143 the bytes 00 00 3C 00 put 3C at position 3, a shift of 0, which gives 0x3C.
      for (int k = 0; k < 4; ++k) v |= static_cast<uint32_t>(b[k]) << (8 * (3 - o[k]));
      // The four-byte layouts yield ASCII only; a larger value is returned as -1, which the
      // callers take as the end of input.
      return v > 127 ? -1 : static_cast<int32_t>(v);
    }
    case kEbcdic: {
      const int b = src->next();
      return b < 0 ? -1 : ebcdic(b);
    }
  }
  return -1;
}

// Returns the number of bytes written without a terminator; out needs room for four. 0xE9 becomes
// C3 A9: 0xC0 | 3, then 0x80 | 0x29.
int utf8_encode(int32_t c, char *out) {
  if (c < 0x80) return out[0] = static_cast<char>(c), 1;
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Needs four readable bytes at p. Skip is the length of a byte order mark to drop, or 0 when the
// bytes are already document text.
void detect(const unsigned char *p, Decoder *d, int *skip, const char **name) {
  struct Row {
    unsigned char b[4];
    int len;
    Decoder d;
    int skip;
    const char *name;
  };
  // The first match wins, so the four-byte marks must stay above the two-byte ones: FF FE 00 00
  // also begins with the UTF-16LE mark FF FE.
  static const Row rows[] = {
      {{0x00, 0x00, 0xFE, 0xFF}, 4, kUtf32be, 4, "UTF-32BE"},
      {{0xFF, 0xFE, 0x00, 0x00}, 4, kUtf32le, 4, "UTF-32LE"},
      {{0x00, 0x00, 0xFF, 0xFE}, 4, k2143, 4, "UNKNON"},
      {{0xFE, 0xFF, 0x00, 0x00}, 4, k3412, 4, "UNKNON"},
      {{0xFE, 0xFF}, 2, kUtf16be, 2, "UTF-16BE"},
      {{0xFF, 0xFE}, 2, kUtf16le, 2, "UTF-16LE"},
      {{0xEF, 0xBB, 0xBF}, 3, kUtf8, 3, "UTF-8"},
      {{0x00, 0x00, 0x00, 0x3C}, 4, kUtf32be, 0, "UTF-32BE"},
      {{0x00, 0x00, 0x3C, 0x00}, 4, k2143, 0, "UNKNON"},
      {{0x00, 0x3C, 0x00, 0x00}, 4, k3412, 0, "UNKNON"},
      {{0x3C, 0x00, 0x00, 0x00}, 4, kUtf32le, 0, "UTF-32LE"},
      {{0x00, 0x3C, 0x00, 0x3F}, 4, kUtf16be, 0, "UTF-16BE"},
      {{0x3C, 0x00, 0x3F, 0x00}, 4, kUtf16le, 0, "UTF-16LE"},
      {{0x3C, 0x3F, 0x78, 0x6D}, 4, kUtf8, 0, "UTF-8"},
      {{0x4C, 0x6F, 0xA7, 0x94}, 4, kEbcdic, 0, "UNKNON"},
  };
  for (const Row &r : rows) {
    if (std::memcmp(p, r.b, static_cast<size_t>(r.len)) != 0) continue;
    *d = r.d;
    *skip = r.skip;
    *name = r.name;
    return;
  }
  *d = kUtf8;
  *skip = 0;
  *name = "UTF-8";
}

// Switches the stream to the named encoding, at most once while the flag is set. The flag is
// raised even when the switch fails, so the character phase ends either way.
void settle(XmlParseContext *ctx, const char *name, bool stop_on_failure) {
  if (ctx->settled) return;
  ctx->settled = 1;
  const int s = zlvio_set_encoding(ctx->stream, name);
  if (s != 0) {
    if (ctx->status == 0) ctx->status = s;
    if (stop_on_failure) zlvxml_StopParser(ctx->parser, XML_FALSE);
  }
}

// Turns a nonzero handler result into the end of the parse. Stopping makes the running expat call
// return an error, and parsexml_parse then prefers the status stored here.
void stop_with(XmlParseContext *ctx, int s) {
  if (s == 0) return;
  if (ctx->status == 0) ctx->status = s;
  zlvxml_StopParser(ctx->parser, XML_FALSE);
}

void XMLCALL parsexml_xml_decl(void *data, const XML_Char *version, const XML_Char *encoding,
                               int) {
  auto *ctx = static_cast<XmlParseContext *>(data);
  if (version == nullptr) return;  // a text declaration
  // The declared encoding takes precedence over the one guessed from the first bytes.
  settle(ctx, encoding != nullptr && encoding[0] != 0 ? encoding : ctx->detected, true);
}

void XMLCALL parsexml_start_element(void *data, const XML_Char *name, const XML_Char **attrs) {
  auto *ctx = static_cast<XmlParseContext *>(data);
  // Has an effect only when no XML declaration came first, because that would have settled the
  // encoding already.
  settle(ctx, ctx->detected, true);
  if (std::strncmp(name, "zelvo:", 6) == 0) name += 6;
  stop_with(ctx, ctx->handlers->start(ctx, ctx->handlers->user, name, attrs));
}

void XMLCALL parsexml_end_element(void *data, const XML_Char *name) {
  auto *ctx = static_cast<XmlParseContext *>(data);
  // Unlike the start handler, this one gets the name with its prefix still on; parsexml_tag_id
  // strips it.
  stop_with(ctx, ctx->handlers->end(ctx, ctx->handlers->user, name));
}

// The text is not null-terminated, and expat may deliver one run of text in several calls, so
// handlers must use len and accumulate.
void XMLCALL parsexml_character_data(void *data, const XML_Char *text, int len) {
  auto *ctx = static_cast<XmlParseContext *>(data);
  stop_with(ctx, ctx->handlers->text(ctx, ctx->handlers->user, text, len));
}

// Converts one UTF-8 sequence for expat, which calls it for lead bytes mapped to -2, -3 or -4
// below. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
int XMLCALL parsexml_utf8_convert(void *, const char *s) {
  const auto *p = reinterpret_cast<const unsigned char *>(s);
  const int b = p[0];
  const int more = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  int c = b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

int XMLCALL parsexml_unknown_encoding(void *data, const XML_Char *name, XML_Encoding *info) {
  auto *ctx = static_cast<XmlParseContext *>(data);
  const bool was = ctx->settled != 0;
  // Cleared so that settle acts again even if an encoding was chosen before.
  ctx->settled = 0;
  const int before = ctx->status;
  // No stop is requested here, since returning XML_STATUS_ERROR already ends the parse.
  settle(ctx, name != nullptr && name[0] != 0 ? name : ctx->detected, false);
  if (was && ctx->status == before) ctx->settled = 1;
  if (ctx->status != before) return XML_STATUS_ERROR;
  // Whatever the encoding is called, the map describes UTF-8, because the stream converts to it. A
  // negative entry -n announces a sequence of n bytes, and -1 marks a byte that cannot start a
  // character.
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) info->map[b] = b;
    else if (b >= 0xC0 && b <= 0xDF) info->map[b] = -2;
    else if (b >= 0xE0 && b <= 0xEF) info->map[b] = -3;
    else if (b >= 0xF0 && b <= 0xF7) info->map[b] = -4;
    else info->map[b] = -1;
  }
  info->data = nullptr;
  info->convert = parsexml_utf8_convert;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// Expat's memory hooks take no context argument, so the allocator is reached through
// zlvtlsallocator; parsexml_parse sets it up before it creates the parser.
void *xml_malloc(size_t n) { return zlvtlsallocator_malloc(n); }
void *xml_realloc(void *p, size_t n) { return zlvtlsallocator_realloc(p, n); }
void xml_free(void *p) { zlvtlsallocator_free(p); }

// $$ is one dollar sign, $(NAME) the variable's value (nothing when unset
// or empty); an unclosed $( and any other dollar sign stay as written.
char *expand(Allocator *a, const char *text) {
  // Enough for text without variables; append grows the buffer when a value is longer than its
  // reference.
  size_t cap = std::strlen(text) + 1, n = 0;
  char *out = static_cast<char *>(zlvsys_malloc(a, cap));
  if (out == nullptr) return nullptr;
  auto append = [&](const char *s, size_t len) {
    // The extra 1 keeps room for the terminator. For a lone $(X) cap is 5, and a value of 20
    // characters needs 21, so want goes 10, 20, 40.
    if (n + len + 1 > cap) {
      size_t want = cap;
      while (n + len + 1 > want) want *= 2;
      char *grown = static_cast<char *>(zlvsys_malloc(a, want));
      // The old buffer stays in out on failure, and the main loop frees it.
      if (grown == nullptr) return false;
      std::memcpy(grown, out, n);
      zlvsys_free(a, &out);
      out = grown;
      cap = want;
    }
    std::memcpy(out + n, s, len);
    n += len;
    return true;
  };
  // With N set to 5, x$$$(N) becomes x$5: the first two dollar signs collapse into one, then the
  // reference is replaced. Inserted values are not scanned again.
  for (const char *p = text; *p != 0;) {
    bool ok = true;
    if (p[0] == '$' && p[1] == '$') {
      ok = append("$", 1);
      p += 2;
    } else if (p[0] == '$' && p[1] == '(') {
      const char *close = std::strchr(p + 2, ')');
      if (close == nullptr) {
        ok = append(p, std::strlen(p));
        p += std::strlen(p);
      } else {
        const std::string name(p + 2, close);
        const char *v = std::getenv(name.c_str());
        if (v != nullptr && v[0] != 0) ok = append(v, std::strlen(v));
        p = close + 1;
      }
    } else {
      ok = append(p, 1);
      ++p;
    }
    if (!ok) {
      zlvsys_free(a, &out);
      return nullptr;
    }
  }
  out[n] = 0;
  return out;
}

// The caller owns the result. Null means either null text or a failed allocation, and the numeric
// converters below answer both with 1001.
char *copy_text(Allocator *a, const char *text, int do_expand) {
  if (text == nullptr) return nullptr;
  if (do_expand) return expand(a, text);
  const size_t len = std::strlen(text);
  char *out = static_cast<char *>(zlvsys_malloc(a, len + 1));
  if (out != nullptr) std::memcpy(out, text, len + 1);
  return out;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Prints a positive code with its line and text and returns it negated. Zero and negative codes
// pass through, so a code already reported is not printed again.
int parsexml_report_error(int64_t line, int code, const char *text, void *data) {
  auto *env = static_cast<ZLVENV *>(data);
  if (code <= 0) return code;
  const char *f = error_format(env, code);
  if (f != nullptr) {
    char format[ERROR_TEXT_CAPACITY];
    std::snprintf(format, sizeof format, "%s", f);
    message_printf(env, env_error_channel(env), format, static_cast<long long>(line), text);
  }
  return -code;
}

// Default handler when there is no environment to print to: the code comes back with its sign
// unchanged.
int parsexml_pass_error(int64_t, int code, const char *, void *) { return code; }

// Usable only from handlers during a parse, since the parser is freed before parsexml_parse
// returns.
int64_t parsexml_line(XmlParseContext *ctx) {
  return static_cast<int64_t>(zlvxml_GetCurrentLineNumber(ctx->parser));
}

// The table ends with an entry whose name is null; its id is the answer for a null or unknown
// name.
int parsexml_tag_id(const char *name, const XmlTagEntry *table) {
  if (name != nullptr && std::strncmp(name, "zelvo:", 6) == 0) name += 6;
  const XmlTagEntry *e = table;
  for (; e->name != nullptr; ++e)
    if (name != nullptr && std::strcmp(e->name, name) == 0) return e->id;
  return e->id;
}

// Names and values alternate in attrs up to a null name, hence the step of 2. The result points
// into attrs or is def itself, so it is not to be freed.
const char *parsexml_attr(const char *name, const char *def, const char **attrs) {
  for (int k = 0; attrs != nullptr && attrs[k] != nullptr; k += 2)
    if (std::strcmp(attrs[k], name) == 0) return attrs[k + 1];
  return def;
}

// Returns 1001 only when there is no text to work on; malformed or out-of-range text returns 0
// with ok at 0 and value at 0.
int parsexml_attr_long(Allocator *a, const char *text, int base, int do_expand, int *ok,
                       int64_t *value) {
  *ok = 0;
  char *t = copy_text(a, text, do_expand);
  if (t == nullptr) return 1001;
  const char *p = t;
  while (is_space(*p)) ++p;
  bool neg = false;
  // The sign is taken off here because the unsigned from_chars accepts none; a second sign
  // therefore fails.
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  // The prefix must go because from_chars does not know it. With base 0, 0x1F is 31, 010 is 8 and
  // 10 is 10; 0x without a hex digit after it fails at the x.
  if (base == 0 || base == 16) {
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(p[2]))) {
      p += 2;
      base = 16;
    } else if (base == 0) {
      base = p[0] == '0' ? 8 : 10;
    }
  }
  const char *end = t + std::strlen(t);
  uint64_t v = 0;
  const auto r = std::from_chars(p, end, v, base);
  int64_t out = 0;
  // All text must be consumed, so trailing blanks are an error although leading ones are skipped.
  bool good = r.ec == std::errc() && r.ptr == end && p != end;
  if (good) {
    // A negative number may be one larger in magnitude: for -9223372036854775808, v is 2^63 and 0
    // - v wraps to the bit pattern of INT64_MIN.
    if (!neg && v > static_cast<uint64_t>(INT64_MAX)) good = false;
    else if (neg && v > static_cast<uint64_t>(INT64_MAX) + 1) good = false;
    else out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  }
  *value = out;
  *ok = good ? 1 : 0;
  zlvsys_free(a, &t);
  return 0;
}

int parsexml_attr_double(Allocator *a, const char *text, int do_expand, int *ok, double *value) {
  *ok = 0;
  char *t = copy_text(a, text, do_expand);
  if (t == nullptr) return 1001;
  const char *p = t;
  while (is_space(*p)) ++p;
  // from_chars accepts a leading minus but no plus. A plus before a minus is kept, so +-1 is
  // rejected.
  if (*p == '+' && p[1] != '-') ++p;
  const char *end = t + std::strlen(t);
  double v = 0.0;
  // Independent of the locale, so the decimal separator is always a point. For 2.5x the value is
  // 2.5 but ok stays 0.
  const auto r = std::from_chars(p, end, v);
  *value = r.ec == std::errc() ? v : 0.0;
  *ok = r.ec == std::errc() && r.ptr == end && p != end ? 1 : 0;
  zlvsys_free(a, &t);
  return 0;
}

// Expands variables whatever the last argument is. The caller frees the result, which is null for
// null text or a failed allocation.
char *parsexml_attr_string(Allocator *a, const char *text, int) {
  return text != nullptr ? expand(a, text) : nullptr;
}

// Returns 0 or the status of the first failure. A start handler is required, while end and text
// are optional.
int parsexml_parse(Allocator *a, ZLVENV *env, ZLVFILE *stream, XmlHandlerSet *h) {
  if (h == nullptr || h->start == nullptr || stream == nullptr) return 1003;
  auto *const saved_error = h->error;
  void *const saved_data = h->error_data;
  // Filled in for this parse only, so handlers find an error function in h; the caller's values
  // are put back at the end.
  if (h->error == nullptr) {
    h->error = env != nullptr ? parsexml_report_error : parsexml_pass_error;
    h->error_data = env;
  }
  int status = 0;
  // The callbacks treat XML_Char as a plain char, so an expat built with wider characters is
  // refused.
  for (const XML_Feature *f = zlvxml_GetFeatureList(); f != nullptr && f->feature != XML_FEATURE_END;
       ++f)
    if (f->feature == XML_FEATURE_SIZEOF_XML_CHAR && f->value != 1) status = 1003;
  // Stays at this marker if no allocator was installed, which tells the cleanup to restore
  // nothing.
  const Allocator *saved_alloc = &zlvtlsallocator_none;
  XML_Parser parser = nullptr;
  XmlParseContext ctx{};
  if (status == 0) {
    zlvtlsallocator_save(&saved_alloc, a);
    const XML_Memory_Handling_Suite suite = {xml_malloc, xml_realloc, xml_free};
    // Naming UTF-8 here overrides the document's own declaration, which describes the bytes before
    // conversion.
    parser = zlvxml_ParserCreate_MM("UTF-8", &suite, nullptr);
    // Tells a missing expat library, 1426, from a failed allocation, 1001.
    if (parser == nullptr) status = zlvxml_bound() ? 1001 : 1426;
  }
  bool parse_error = false;
  if (status == 0) {
    ctx.parser = parser;
    ctx.stream = stream;
    ctx.handlers = h;
    zlvxml_SetUserData(parser, &ctx);
    zlvxml_SetUnknownEncodingHandler(parser, parsexml_unknown_encoding, &ctx);
    zlvxml_SetXmlDeclHandler(parser, parsexml_xml_decl);
    zlvxml_SetStartElementHandler(parser, parsexml_start_element);
    if (h->end != nullptr) zlvxml_SetEndElementHandler(parser, parsexml_end_element);
    if (h->text != nullptr) zlvxml_SetCharacterDataHandler(parser, parsexml_character_data);
    ByteSource src;
    src.stream = stream;
    src.count = static_cast<int>(zlvio_read(src.peek, 1, 4, stream));
    // Detection compares up to four bytes, so a shorter input is refused.
    if (src.count < 4) status = 1426;
    Decoder dec = kUtf8;
    if (status == 0) {
      int skip = 0;
      detect(src.peek, &dec, &skip, &ctx.detected);
      // Starts behind the byte order mark, if there is one.
      src.pos = skip;
    }
    bool done = false;
    // Character phase: one character at a time, re-encoded as UTF-8, until
    // a handler settles the encoding. The whole character goes to the
    // parser, which reads UTF-8: its low eight bits alone would make a
    // non-ASCII character (in a comment before the first element, say) a
    // parse error or a different character.
    while (status == 0 && !done && !parse_error) {
      const int32_t c = decode(dec, &src);
      if (c < 0) {
        // The final empty call lets expat reject a document that ends too early, such as one
        // without a root element.
        parse_error = zlvxml_Parse(parser, nullptr, 0, 1) == XML_STATUS_ERROR;
        done = true;
        break;
      }
      char u[4];
      const int n = utf8_encode(c, u);
      if (zlvxml_Parse(parser, u, n, 0) == XML_STATUS_ERROR) {
        parse_error = true;
        break;
      }
      // Checked after each character, so no stream byte beyond the settling one is read before the
      // switch.
      if (ctx.settled) break;
    }
    // Peeked bytes not used yet are still in the detected encoding.
    if (status == 0 && !done && !parse_error) {
      // For the input <a>b the encoding settles at the third byte, leaving b in the peek buffer.
      // Stream bytes must not complete a peeked character, as they already come in UTF-8.
      src.peek_only = true;
      while (src.pos < src.count && !parse_error) {
        const int32_t c = decode(dec, &src);
        if (c < 0) break;
        char u[4];
        parse_error = zlvxml_Parse(parser, u, utf8_encode(c, u), 0) == XML_STATUS_ERROR;
      }
    }
    // Block phase: the stream delivers UTF-8 from the switch on.
    while (status == 0 && !done && !parse_error) {
      // Expat's own buffer is filled directly, which saves a copy; it must be requested anew for
      // each block.
      void *buf = zlvxml_GetBuffer(parser, 4096);
      if (buf == nullptr) {
        status = 1001;
        break;
      }
      int64_t len = 0;
      const int r = zlvio_gets_ex(static_cast<char *>(buf), 4096, &len, stream, -1);
      if (r != 0) {
        status = r;
        break;
      }
      // An empty read marks the end and is passed on as the final block, so expat can report
      // unclosed elements.
      const bool final = len <= 0;
      parse_error = zlvxml_ParseBuffer(parser, final ? 0 : static_cast<int>(len), final) ==
                    XML_STATUS_ERROR;
      done = final;
    }
  }
  // The line number is read while the parser still exists. With parsexml_report_error the status
  // becomes -1425, meaning already printed.
  if (parse_error && status == 0)
    status = env != nullptr
                 ? h->error(static_cast<int64_t>(zlvxml_GetCurrentLineNumber(parser)), 1425,
                            "parse error", h->error_data)
                 : 1425;
  // The stored status names the real cause, whereas a stopped parser only shows up as a general
  // parse error.
  if (ctx.status != 0) status = ctx.status;
  // Must come before the allocator is restored, because freeing the parser goes through xml_free.
  if (parser != nullptr) zlvxml_ParserFree(parser);
  if (saved_alloc != &zlvtlsallocator_none) zlvtlsallocator_restore_saved(&saved_alloc);
  h->error = saved_error;
  h->error_data = saved_data;
  return status;
}
