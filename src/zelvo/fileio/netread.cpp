/*
 * Reads networks in two text formats, DIMACS and NET, and network basis files, from a named file
 * or a memory block. A problem goes through read_fresh, which fills a new network and then swaps
 * its content into the caller's; detect_and_read picks the format by the first character that is
 * not blank. DIMACS records are staged in arrays and built at the end, while NET text passes
 * through Tokenizer to netread_net_body, which adds nodes and arcs as it meets them. Both parsers
 * take their lines from LineReader and store costs multiplied by the objective sense, 1 or -1.
 */
#include "zelvo/fileio/netread.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <utility>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mbaserw.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/network/network.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// The NET reader's infinity is a finite double, so it can be negated and compared like other
// numbers. A negative DIMACS capacity becomes this value too.
constexpr double kInf = 1e20;

// Whole lines of a stream in a growing buffer.
struct LineReader {
  // Readers are made as LineReader{env, stream}, so these two members must stay first and in this
  // order.
  ZLVENV *env;
  ZLVFILE *stream;
  char *buf = nullptr;
  int64_t cap = 0;
  // The length leaves out the NUL that next() puts at buf[len]; the scanners rely on that NUL to
  // stop.
  int64_t len = 0;
  int64_t line = 0;  // number of the current line

  ~LineReader() { zlvsys_free(env->allocator, &buf); }

  // 0 with the line in buf (len 0 at the end of the input), or a failure.
  int next() {
    len = 0;
    if (cap == 0) {
      cap = 256;
      buf = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(cap)));
      if (buf == nullptr) return 1001;
    }
    for (;;) {
      int64_t got = 0;
      const int s = zlvio_gets_ex(buf + len, cap - len, &got, stream, '\n');
      if (s != 0) return s;
      len += got;
      buf[len] = 0;
      // A line is whole at its newline or at the end of the input; a read
      // that stops short of the buffer's end may still be inside the line
      // (a converted character that did not fit), so only those two end it.
      if (got == 0 || (len > 0 && buf[len - 1] == '\n')) break;
      // The buffer doubles once 8 bytes or fewer are free: with 256 bytes it grows when len
      // reaches 248. Without this reserve a read with no room for the next character could return
      // nothing and be taken for the end of the input.
      if (cap - len > 8) continue;
      // The result goes to its own pointer, so that buf still holds the old block for the
      // destructor if the growth fails.
      char *grown = static_cast<char *>(zlvsys_realloc(env->allocator, buf, size_t(2 * cap)));
      if (grown == nullptr) return 1001;
      buf = grown;
      cap *= 2;
    }
    // The end of the input is not counted, so messages name the last line that was really read.
    if (len > 0) ++line;
    return 0;
  }
};

// ---- DIMACS ----

const char *skip_space(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
  return p;
}

// An integer beyond the 64-bit range scans as the range's end on its side,
// so that a count too large for the network is an overflow, not a misread.
bool scan_int(const char *&p, int64_t *v) {
  p = skip_space(p);
  // std::from_chars does not accept a leading plus sign, so it is passed over by hand.
  if (*p == '+') ++p;
  auto r = std::from_chars(p, p + std::strlen(p), *v);
  // from_chars leaves *v unwritten in this case but still points past the digits. A count of
  // 99999999999999999999 therefore scans as INT64_MAX, and the problem line gives 1810 and not
  // 1530.
  if (r.ec == std::errc::result_out_of_range) *v = *p == '-' ? INT64_MIN : INT64_MAX;
  else if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

bool scan_double(const char *&p, double *v) {
  p = skip_space(p);
  if (*p == '+') ++p;
  auto r = std::from_chars(p, p + std::strlen(p), *v);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow gives an infinity, underflow zero, each with its sign.
    const bool neg = *p == '-';
    // An out-of-range result carries no value, so the sign after the exponent letter decides:
    // 1e-400 gives 0, and -1e999 gives minus infinity.
    const char *e = p;
    while (e < r.ptr && *e != 'e' && *e != 'E') ++e;
    const bool under = e + 1 < r.ptr && e[1] == '-';
    *v = under ? (neg ? -0.0 : 0.0) : (neg ? -HUGE_VAL : HUGE_VAL);
    p = r.ptr;
    return true;
  }
  if (r.ec != std::errc()) return false;
  p = r.ptr;
  return true;
}

// Sense word after "p" or "s": "mi..." minimise, "ma..." maximise.
int scan_sense(const char *&p, int *sense) {
  p = skip_space(p);
  // The second character is looked at only when the first is 'm', so an empty rest of line is not
  // read past its NUL. The rest of the word is then skipped, so "min" and "minimize" are the same.
  if (p[0] != 'm' || (p[1] != 'a' && p[1] != 'i')) return 1531;
  *sense = p[1] == 'a' ? -1 : 1;
  while (*p != 0 && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
  return 0;
}

// Values a network can hold: a finite cost, no NaN, and an infinite bound
// only on its own side (a lower bound of -inf, an upper bound of +inf; a
// negative capacity is none). The scanner takes "inf", "nan" and overflows.
bool arc_values_valid(double lower, double upper, double cost) {
  // An upper bound of minus infinity passes, because the caller turns any negative capacity into
  // kInf.
  return std::isfinite(cost) && !std::isnan(lower) && !std::isnan(upper) && lower < HUGE_VAL;
}

int dimacs_finish(ZLVENV *env, int64_t n, int64_t m) {
  message_printf(env, env_results_channel(env), "Nodes %lld  Arcs %lld\n",
                 static_cast<long long>(n), static_cast<long long>(m));
  return 0;
}

// What a DIMACS file gives, gathered before the network is built: the
// declared counts only bound the indices, and memory grows with the lines
// read, so that a problem line declaring more than the file holds costs
// nothing before the file fails.
struct DimacsSupply {
  int32_t node;
  double supply;
};
struct DimacsArc {
  // Indices count from 0, the cost already carries the sense factor and a negative capacity is
  // already kInf, so dimacs_build passes the values on unchanged.
  int32_t tail, head;
  double lower, upper, cost;
};

// A growing array of plain records on the environment's allocator.
template <class T>
struct Staged {
  // Growth moves the records as raw bytes, so T must be a type that may be copied that way,
  // without a constructor or destructor of its own.
  Allocator *alloc;
  T *data = nullptr;
  int64_t count = 0;
  int64_t cap = 0;

  explicit Staged(Allocator *a) : alloc(a) {}
  ~Staged() { zlvsys_free(alloc, &data); }
  // A copy would hold the same block and free it a second time.
  Staged(const Staged &) = delete;
  Staged &operator=(const Staged &) = delete;

  // The argument must not refer to an element of this array, since growth can move the block
  // before v is copied. A failed push leaves the earlier records in place for the destructor.
  int push(const T &v) {
    if (count == cap) {
      // Capacity goes 0, 64, 96, 144 and so on, by half each time, which keeps the copying small
      // in relation to the records added.
      const int64_t grown = cap < 64 ? 64 : cap + cap / 2;
      uint64_t bytes = 0;
      if (!zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(grown))) return 1001;
      T *p = static_cast<T *>(data == nullptr ? zlvsys_malloc(alloc, size_t(bytes))
                                              : zlvsys_realloc(alloc, data, size_t(bytes)));
      if (p == nullptr) return 1001;
      data = p;
      cap = grown;
    }
    data[count++] = v;
    return 0;
  }
};

// Builds the network of a DIMACS file that has been read whole.
int dimacs_build(ZLVENV *env, ZLVNET *net, int64_t n, int sense,
                 const Staged<DimacsSupply> &supplies, const Staged<DimacsArc> &arcs) {
  // Space for all nodes and arcs is made first, so the loops below index both arrays without
  // checks.
  const int s = net_reserve(env, net, n, arcs.count);
  if (s != 0) return s;
  net->num_nodes = static_cast<int32_t>(n);
  for (int32_t i = 0; i < net->num_nodes; ++i) net_initnode(net, &net->nodes[i], 0.0);
  // Supplies are applied in file order after all nodes were set to 0, so the last line for a node
  // wins and a node without a line keeps 0.
  for (int64_t k = 0; k < supplies.count; ++k)
    net->nodes[supplies.data[k].node].supply = supplies.data[k].supply;
  for (int64_t k = 0; k < arcs.count; ++k) {
    const DimacsArc &a = arcs.data[k];
    net_initarc(net, &net->arcs[k], a.tail, a.head, a.lower, a.upper, a.cost);
  }
  net->num_arcs = static_cast<int32_t>(arcs.count);
  net->objsense = sense;
  return dimacs_finish(env, n, arcs.count);
}

int netread_dimacs(ZLVENV *env, ZLVNET *net, LineReader &in) {
  int s = 0;
  // Before the problem line.
  for (;;) {
    if ((s = in.next()) != 0) return s;
    // Input that ends too early gives 1538, while a line with an unexpected first letter gives
    // 1537.
    if (in.len == 0) return 1538;
    const unsigned char c = static_cast<unsigned char>(in.buf[0]);
    if (c == '\n' || c == 'c') continue;
    if (c == 'p') break;
    return error_print(env, 1537);
  }
  const char *p = in.buf + 1;
  int sense = 1;
  if ((s = scan_sense(p, &sense)) != 0) return s;
  int64_t n = -1, m = -1;
  if (!scan_int(p, &n) || !scan_int(p, &m) || n < 0 || m < 0) return 1530;
  // Node and arc indices are held as int32_t, so larger counts are refused before any index is
  // cast.
  if (n > INT_MAX || m > INT_MAX) return 1810;
  Staged<DimacsSupply> supplies(env->allocator);
  Staged<DimacsArc> arcs(env->allocator);
  // An empty network is complete with its problem line, and nothing after that line is read.
  if (n == 0 && m == 0) return dimacs_build(env, net, n, sense, supplies, arcs);
  bool sense_seen = false;
  // Node and sense lines up to the first arc.
  for (;;) {
    if ((s = in.next()) != 0) return s;
    if (in.len == 0) {
      // Nodes without arcs may end the file after their lines: the writer
      // writes no arc line for them, and what it writes must read back.
      if (m == 0) return dimacs_build(env, net, n, sense, supplies, arcs);
      return 1538;
    }
    const unsigned char c = static_cast<unsigned char>(in.buf[0]);
    p = in.buf + 1;
    if (c == 'n') {
      int64_t i = 0;
      double v = 0;
      // Nodes count from 1 in the file and from 0 in the network. The test against n, which is at
      // most INT_MAX, also makes the cast below exact.
      if (!scan_int(p, &i) || !scan_double(p, &v) || i < 1 || i > n || !std::isfinite(v)) return 1530;
      if ((s = supplies.push({int32_t(i - 1), v})) != 0) return s;
    } else if (c == 's') {
      if (sense_seen)
        message_printf(env, env_warning_channel(env), "Multiple definitions of objective sense\n");
      sense_seen = true;
      // This replaces the sense of the problem line. It comes in time because no arc is staged
      // yet: arc lines multiply by sense as they are read, and a sense line after the first arc is
      // an error.
      if ((s = scan_sense(p, &sense)) != 0) return s;
      if (*p != '\n' && *p != 0) return error_print(env, 1537);
    } else if (c == 'c') {
      continue;
    } else if (c == 'a') {
      break;
    } else {
      return error_print(env, 1537);
    }
  }
  if (m == 0) return dimacs_build(env, net, n, sense, supplies, arcs);
  for (;;) {
    // The buffer already holds an arc line here, read by the loop above the first time and by the
    // inner loop later, so parsing comes before the next read.
    p = in.buf + 1;
    int64_t t = 0, h = 0;
    double l = 0, u = 0, c = 0;
    if (!scan_int(p, &t) || !scan_int(p, &h) || !scan_double(p, &l) || !scan_double(p, &u) ||
        !scan_double(p, &c) || t < 1 || t > n || h < 1 || h > n || !arc_values_valid(l, u, c))
      return 1530;
    // For a maximum, "a 1 3 0 -1 5" becomes tail 0, head 2, lower 0, upper kInf and cost -5.
    const DimacsArc arc{int32_t(t - 1), int32_t(h - 1), l, u < 0 ? kInf : u, c * sense};
    if ((s = arcs.push(arc)) != 0) return s;
    // Reading stops at the declared number of arcs. Fewer arc lines run into the end of the input
    // and give 1538.
    if (arcs.count == m) break;
    for (;;) {
      if ((s = in.next()) != 0) return s;
      if (in.len == 0) return 1538;
      const unsigned char f = static_cast<unsigned char>(in.buf[0]);
      if (f == 'c') continue;
      if (f == 'a') break;
      return error_print(env, 1537);
    }
  }
  return dimacs_build(env, net, n, sense, supplies, arcs);
}

// ---- NET ----

enum Tok {
  T_EOF = -1,
  T_ARCS = 1,
  T_SUPPLY = 2,
  T_DEMAND = 3,
  T_BOUNDS = 4,
  T_OBJECTIVE = 5,
  T_END = 6,
  T_COLON = 7,
  T_ARROW = 8,
  T_EQ = 9,
  T_LE = 10,
  T_GE = 11,
  T_MAX = 12,
  T_MIN = 13,
  T_NETWORK = 14,
  T_FREE = 15,
  T_NUM = 17,
  T_NAME = 18,
  // Stands for a character that begins no token and also for a token that failed; Tokenizer::error
  // tells the two apart.
  T_OTHER = 99,
};

bool name_start(unsigned char c) {
  // High bytes are accepted, so names may hold multi-byte UTF-8 characters.
  if (c >= 128) return true;
  if (c <= ' ' || c == 127) return false;
  if (std::isdigit(c)) return false;
  // Digits and the point may not begin a name but may follow: "a.1" is one name, while "1a" is the
  // number 1 and then the name a.
  return std::strchr(".\\:=<>+-*^[]", c) == nullptr;
}

bool name_end(unsigned char c) {
  // Zero is tested on its own because strchr would also find the string's terminator. The
  // backslash does not end a name, so it starts a comment only where a new token could begin.
  return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
         (c < 128 && std::strchr("*+-:<=>[]^", c) != nullptr);
}

struct Tokenizer {
  Tokenizer(ZLVENV *e, ZLVFILE *stream) : env(e), in{e, stream} {}
  ~Tokenizer() { zlvsys_free(env->allocator, &text); }
  Tokenizer(const Tokenizer &) = delete;
  Tokenizer &operator=(const Tokenizer &) = delete;
  ZLVENV *env;
  LineReader in;
  int64_t pos = 0;
  bool started = false;
  char *text = nullptr;  // the last name, whole, however long
  int64_t text_cap = 0;
  double number = 0;
  // Set by a failed read, a failed allocation or an exponent out of range. next() then returns
  // T_EOF or T_OTHER, so callers check this before they report a syntax error.
  int error = 0;

  // The starting name buffer; 1001 when it cannot be allocated.
  int start() {
    text = static_cast<char *>(zlvsys_malloc(env->allocator, 16));
    if (text == nullptr) return 1001;
    text_cap = 16;
    text[0] = 0;
    return 0;
  }

  // Room for a name of n bytes and its end.
  bool text_room(int64_t n) {
    // The buffer must hold n bytes and the NUL, so n has to stay below the capacity: a name of 16
    // bytes makes a buffer of 16 grow to 32.
    if (n < text_cap) return true;
    int64_t cap = text_cap > 0 ? text_cap : 16;
    while (cap <= n) cap *= 2;
    char *grown = static_cast<char *>(zlvsys_realloc(env->allocator, text, size_t(cap)));
    if (grown == nullptr) return false;
    text = grown;
    text_cap = cap;
    return true;
  }

  // Next significant character position, reading lines as needed; false
  // at the end of the input.
  bool fill() {
    for (;;) {
      if (started) {
        while (pos < in.len) {
          const char c = in.buf[pos];
          if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++pos;
          } else if (c == '\\') {
            // A backslash drops the rest of the line as a comment.
            pos = in.len;
          } else {
            return true;
          }
        }
      }
      started = true;
      pos = 0;
      const int s = in.next();
      if (s != 0) {
        // Both a failed read and the end of the input return false; only the failure sets error.
        error = s;
        return false;
      }
      if (in.len == 0) return false;
    }
  }

  // Expects pos on a digit or a point, and leaves the sign to next(). For 2.5e2 the whole part
  // gives 2, the fraction adds 5/10, and two multiplications by 10 make 250. The letter d works as
  // an exponent mark like e.
  int number_at() {
    const char *b = in.buf + pos;
    const char *p = b;
    long double v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) v = 10 * v + (*p++ - '0');
    if (*p == '.') {
      ++p;
      long double num = 0, den = 1;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        num = 10 * num + (*p++ - '0');
        den *= 10;
      }
      v += num / den;
    }
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
      ++p;
      int sign = 1;
      if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
      long long e = 0;
      bool digits = false;
      while (std::isdigit(static_cast<unsigned char>(*p))) {
        digits = true;
        // The exponent stops growing once it reaches 100000, so a long run of digits cannot
        // overflow it, and it is still far beyond both limits tested below.
        if (e < 100000) e = 10 * e + (*p - '0');
        ++p;
      }
      if (digits) {
        // The message shows the rest of the line from the number on. The position is not advanced,
        // which does no harm because the set error ends the parse.
        if (sign > 0 && e > 308) {
          std::string_view rest(b);
          while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
          std::string t(rest);
          error = error_print(env, 1435, static_cast<long long>(in.line), t.c_str());
          return T_OTHER;
        }
        // Such a small value is taken as 0 at once. Together with the test above this keeps the
        // scaling loop to 308 steps or fewer.
        if (sign < 0 && e > 307) {
          v = 0;
        } else {
          for (long long k = 0; k < e; ++k) v = sign > 0 ? v * 10 : v / 10;
        }
      }
    }
    pos += p - b;
    number = static_cast<double>(v);
    // A value beyond the doubles is infinity, as INF is; nothing a network
    // holds can be an infinite double.
    if (!std::isfinite(number)) number = kInf;
    return T_NUM;
  }

  int next() {
    if (!fill()) return T_EOF;
    const unsigned char c = static_cast<unsigned char>(in.buf[pos]);
    switch (c) {
      case ':': ++pos; return T_COLON;
      case '=': ++pos; return T_EQ;
      case '<':
      case '>':
        ++pos;
        // A strict sign gives the same token as the sign with "=", so "<" and "<=" mean the same
        // in a bounds section. The look at the next byte is within the buffer because of the
        // closing NUL.
        if (in.buf[pos] == '=') ++pos;
        return c == '<' ? T_LE : T_GE;
      case '+':
      case '-': {
        ++pos;
        if (c == '-' && in.buf[pos] == '>') {
          ++pos;
          return T_ARROW;
        }
        // The sign is applied to whatever number token follows, so blanks between them and
        // repeated signs are allowed: "- 5" gives -5, "--5" gives 5 and "-INF" gives -1e20.
        const int t = next();
        if (t != T_NUM) return error != 0 ? t : T_OTHER;
        if (c == '-') number = -number;
        return T_NUM;
      }
      default: break;
    }
    if (std::isdigit(c) || c == '.') return number_at();
    if (!name_start(c)) {
      ++pos;
      return T_OTHER;
    }
    int64_t e = pos;
    while (!name_end(static_cast<unsigned char>(in.buf[e]))) ++e;
    const int64_t n = e - pos;
    // The name is copied out of the line buffer, since the next line read overwrites that buffer.
    // The copy itself lasts until the next name or keyword.
    if (!text_room(n)) {
      error = 1001;
      return T_OTHER;
    }
    std::memcpy(text, in.buf + pos, size_t(n));
    text[n] = 0;
    pos = e;
    struct Kw {
      const char *word;
      int tok;
    };
    static const Kw kws[] = {{"ARCS", T_ARCS},         {"SUPPLY", T_SUPPLY},   {"DEMAND", T_DEMAND},
                             {"BOUNDS", T_BOUNDS},     {"OBJECTIVE", T_OBJECTIVE},
                             {"ENDNETWORK", T_END},    {"MAX", T_MAX},         {"MAXIMIZE", T_MAX},
                             {"MIN", T_MIN},           {"MINIMIZE", T_MIN},    {"NETWORK", T_NETWORK},
                             {"FREE", T_FREE}};
    // Keywords are compared as whole words in any case and before a name is returned, so an arc or
    // node called "free" or "Min" cannot be written in this format.
    for (const Kw &k : kws)
      if (strcasecmp(text, k.word) == 0) return k.tok;
    if (strcasecmp(text, "INF") == 0 || strcasecmp(text, "INFINITY") == 0) {
      number = kInf;
      return T_NUM;
    }
    return T_NAME;
  }
};

void warn(ZLVENV *env, const char *fmt, const char *name, int64_t line) {
  message_printf(env, env_warning_channel(env), fmt, name, static_cast<long long>(line));
}

int32_t find_node(ZLVNET *net, const char *name) { return nameset_find(net->node_names, name); }
int32_t find_arc(ZLVNET *net, const char *name) { return nameset_find(net->arc_names, name); }

// Finds a node by name or appends it, so a node comes into being at its first mention in an arc,
// supply or demand entry. The index is meaningful only when the status is 0.
int node_of(ZLVENV *env, ZLVNET *net, const char *name, int32_t *idx) {
  *idx = find_node(net, name);
  if (*idx >= 0) return 0;
  const char *names[1] = {name};
  const int s = net_addnodes(env, net, 1, nullptr, names);
  *idx = net->num_nodes - 1;
  return s;
}

// Expects the sense, the word NETWORK, an optional name and then sections in any order, which may
// repeat. ENDNETWORK is the only successful way out; input that stops before it gives 1537. Each
// section leaves in t the first token it cannot use, and the loop goes on from that.
int netread_net_body(ZLVENV *env, ZLVNET *net, Tokenizer &tk) {
  int t = tk.next();
  if (tk.error) return tk.error;
  // The sense must be known before the objective section, which multiplies by it.
  if (t == T_MAX) net->objsense = -1;
  else if (t == T_MIN) net->objsense = 1;
  else return 1537;
  if (tk.next() != T_NETWORK) return tk.error ? tk.error : 1537;
  t = tk.next();
  if (t == T_NAME) {
    int s = net_setname(env, net, tk.text);
    if (s != 0) return s;
    t = tk.next();
  }
  int s = 0;
  for (;;) {
    if (tk.error) return tk.error;
    switch (t) {
      case T_END: return 0;
      case T_ARCS: {
        // A new arc is added with node 0 at both ends, so a node has to exist first. In an empty
        // network "a1 : x -> y" adds a node "tmp", renames it to x, appends y as node 1 and then
        // points the arc from 0 to 1.
        bool no_nodes = net->num_nodes == 0;
        t = tk.next();
        while (t == T_NAME) {
          int32_t a = find_arc(net, tk.text);
          if (a >= 0) {
            // A repeated arc keeps its index, bounds and cost; just its two ends are replaced.
            warn(env, "Nodes for arc %.255s overridden near line %lld.\n", tk.text, tk.in.line);
          } else {
            if (no_nodes && find_node(net, "tmp") < 0) {
              const char *tmp[1] = {"tmp"};
              if ((s = net_addnodes(env, net, 1, nullptr, tmp)) != 0) return s;
            }
            const int zero[1] = {0};
            const char *names[1] = {tk.text};
            if ((s = net_addarcs(env, net, 1, zero, zero, nullptr, nullptr, nullptr, names)) != 0)
              return s;
            a = net->num_arcs - 1;
          }
          // The two calls run from left to right, colon first. Afterwards tk.text is the tail's
          // name and no longer the arc's.
          if (tk.next() != T_COLON || tk.next() != T_NAME) return tk.error ? tk.error : 1537;
          int32_t tail = 0, head = 0;
          if (no_nodes) {
            if ((s = net_chgname(env, net, 'n', 0, tk.text)) != 0) return s;
            no_nodes = false;
          } else if ((s = node_of(env, net, tk.text, &tail)) != 0) {
            return s;
          }
          if (tk.next() != T_ARROW || tk.next() != T_NAME) return tk.error ? tk.error : 1537;
          if ((s = node_of(env, net, tk.text, &head)) != 0) return s;
          // The ends are kept as indices until both nodes exist, so that no pointer into the node
          // array is held across a call that may add a node.
          net->arcs[a].tail = net->nodes + tail;
          net->arcs[a].head = net->nodes + head;
          t = tk.next();
        }
        break;
      }
      case T_SUPPLY:
      case T_DEMAND: {
        const bool demand = t == T_DEMAND;
        t = tk.next();
        while (t == T_NAME) {
          int32_t i = 0;
          if ((s = node_of(env, net, tk.text, &i)) != 0) return s;
          // A supply of 0 cannot be told from one never given, so replacing it gives no warning.
          if (net->nodes[i].supply != 0)
            warn(env, "Supply value for node %.255s overridden near line %lld.\n", tk.text,
                 tk.in.line);
          if (tk.next() != T_COLON || tk.next() != T_NUM) return tk.error ? tk.error : 1537;
          // Demand is stored as negative supply: a demand of 5 becomes -5. A second entry for the
          // node replaces the first and is not added to it.
          net->nodes[i].supply = demand ? -tk.number : tk.number;
          t = tk.next();
        }
        break;
      }
      case T_OBJECTIVE: {
        t = tk.next();
        while (t == T_NAME) {
          // An unknown arc only gets a warning. Its colon and number are still read, so the parse
          // stays in step with the entries after it.
          const int32_t a = net->num_arcs > 0 ? find_arc(net, tk.text) : -1;
          if (a < 0) {
            warn(env, "Ignoring objective for unknown arc %.255s near line %lld.\n", tk.text,
                 tk.in.line);
          } else if (std::fabs(net->arcs[a].cost) != 0) {
            warn(env, "Objective value for arc %.255s overridden near line %lld.\n", tk.text,
                 tk.in.line);
          }
          if (tk.next() != T_COLON || tk.next() != T_NUM) return tk.error ? tk.error : 1537;
          // The cost is stored in minimising form: 5 in a MAX network is held as -5.
          if (a >= 0) net->arcs[a].cost = tk.number * net->objsense;
          t = tk.next();
        }
        break;
      }
      case T_BOUNDS: {
        t = tk.next();
        // Each entry sets both bounds, from defaults of 0 and kInf. "2 <= a <= 7" gives 2 and 7,
        // "a >= 3" gives 3 and kInf, "a = 4" gives 4 twice, and "a FREE" gives -kInf and kInf.
        for (;;) {
          double l = 0;
          if (t == T_NUM) {
            l = tk.number;
            if (tk.next() != T_LE) return tk.error ? tk.error : 1537;
            t = tk.next();
            if (t != T_NAME) return tk.error ? tk.error : 1537;
          } else if (t != T_NAME) {
            break;
          }
          const int32_t a = find_arc(net, tk.text);
          if (a < 0)
            warn(env, "Ignoring bounds for unknown arc %.255s near line %lld.\n", tk.text, tk.in.line);
          double lo = l, up = kInf;
          bool end_section = false;
          t = tk.next();
          if (t == T_FREE) {
            lo = -kInf;
            t = tk.next();
          } else if (t == T_EQ || t == T_GE || t == T_LE) {
            const int rel = t;
            if (tk.next() != T_NUM) {
              if (tk.error) return tk.error;
              // The relation itself goes back to the main loop, where no section begins with it,
              // so the file is refused with 1537.
              t = rel;  // a stray relation
              end_section = true;
            } else {
              if (rel == T_EQ) lo = up = tk.number;
              else if (rel == T_GE) lo = tk.number;
              else up = tk.number;
              t = tk.next();
            }
          } else if (t != T_NUM && t != T_NAME) {
            end_section = true;  // the entry still applies
          }
          // An entry followed by another section's keyword is still applied here; one cut off
          // after its relation is not.
          if (a >= 0 && !(end_section && (t == T_EQ || t == T_GE || t == T_LE))) {
            NetArc &arc = net->arcs[a];
            // Limits both values to the range from -1e20 to 1e20, so that a larger number in the
            // file means the same as INF.
            if (lo < -kInf) lo = -kInf;
            if (up > kInf) up = kInf;
            // Bounds still at their defaults, or equal to the new ones, are replaced silently. The
            // name comes from the arc because tk.text may already hold the next entry's.
            if ((arc.lower != 0 && arc.lower != lo) || (arc.upper != kInf && arc.upper != up))
              warn(env, "Bounds for arc %.255s overridden near line %lld.\n",
                   nameset_getname(net->arc_names, a), tk.in.line);
            arc.lower = lo;
            arc.upper = up;
          }
          if (end_section || tk.error) break;
        }
        break;
      }
      default: return tk.error ? tk.error : 1537;
    }
  }
  (void)s;
}

int netread_net(ZLVENV *env, ZLVNET *net, ZLVFILE *stream) {
  // Both settings belong to the environment and are changed for the time of this read. No return
  // may be added before the lines that put them back, or the caller's values would be lost.
  int32_t g_nodes = -1, g_arcs = -1;
  zlvparams_get_int(env, 1046, &g_nodes);
  zlvparams_get_int(env, 1047, &g_arcs);
  zlvparams_set_int(env, 1046, -1);
  zlvparams_set_int(env, 1047, -1);
  Tokenizer tk(env, stream);
  // Room for the read limits up front.
  int32_t rows = 0, cols = 0;
  zlvparams_get_int(env, ZLV_PARAM_ROWREADLIM, &rows);
  zlvparams_get_int(env, ZLV_PARAM_COLREADLIM, &cols);
  // Rows stand for nodes and columns for arcs. The name sets get room for 8 bytes a name on
  // average.
  int s = net_reserve(env, net, rows > 0 ? rows : 0, cols > 0 ? cols : 0);
  if (s == 0) s = nameset_reserve(env->allocator, net->node_names, rows, 8LL * rows);
  if (s == 0) s = nameset_reserve(env->allocator, net->arc_names, cols, 8LL * cols);
  nameset_setgrowmode(net->node_names, 0);
  nameset_setgrowmode(net->arc_names, 0);
  if (s == 0) s = tk.start();
  if (s == 0) s = netread_net_body(env, net, tk);
  // Room for what was read plus the growth the settings give (a growth of
  // 0 for this reservation, so that it is exactly that).
  if (s == 0 && (g_nodes >= 0 || g_arcs >= 0)) {
    zlvparams_set_int(env, 1046, 0);
    zlvparams_set_int(env, 1047, 0);
    // A setting of 100 and 40 nodes read ask for room for 140 nodes. The sum is made in 64 bits,
    // so a large setting cannot overflow it.
    s = net_reserve(env, net, g_nodes >= 0 ? int64_t(net->num_nodes) + g_nodes : 0,
                    g_arcs >= 0 ? int64_t(net->num_arcs) + g_arcs : 0);
  }
  zlvparams_set_int(env, 1046, g_nodes);
  zlvparams_set_int(env, 1047, g_arcs);
  // The body returns this code without a message, so it is printed once here; an exponent error
  // has printed its own text already.
  if (s == 1537) s = error_print(env, 1537);
  return s;
}

// Moves the content of src into dst (the list links stay), then frees src.
void take_content(ZLVENV *env, ZLVNET *dst, ZLVNET **src) {
  ZLVNET *s = *src;
  ZLVNET tmp = *dst;
  // The environment's list refers to the two structures by address, so the links must stay with
  // each structure while all else changes places. After the swap src holds the old content, and
  // freeing it releases that.
  const EnvListNode dnode = dst->node, snode = s->node;
  *dst = *s;
  *s = tmp;
  dst->node = dnode;
  s->node = snode;
  network_free(env, src);
}

int detect_and_read(ZLVENV *env, ZLVNET *net, ZLVFILE *stream, const char *filename) {
  LineReader probe{env, stream};
  int first = -1;
  int s = 0;
  while (first < 0) {
    if ((s = probe.next()) != 0) return s;
    if (probe.len == 0) return 1538;
    for (int64_t k = 0; k < probe.len; ++k) {
      const unsigned char c = static_cast<unsigned char>(probe.buf[k]);
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
      first = c;
      break;
    }
  }
  if ((s = zlvio_rewind(stream)) != 0) return s;
  if (first == 'c' || first == 'p') {
    LineReader in{env, stream};
    return netread_dimacs(env, net, in);
  }
  // A NET file begins with its sense word, in either case, or with a comment.
  if (first == 'M' || first == 'm' || first == '\\') return netread_net(env, net, stream);
  if (first >= 128) return error_print(env, 1537);
  return error_print(env, 1563, filename != nullptr ? filename : "");
}

// Reads into a fresh network and hands its content over on success. A
// failed read leaves the network empty; a problem name the file's header
// gave before the failure stays.
int read_fresh(ZLVENV *env, ZLVNET *net, const char *filename, ZLVFILE *stream) {
  int s = 0;
  ZLVNET *fresh = network_new(env, &s, nullptr);
  if (fresh == nullptr) return s;
  s = detect_and_read(env, fresh, stream, filename);
  if (s != 0) {
    // The old content goes even though the read failed. The swap then gives the network the file's
    // name, and whatever name it had is freed with the fresh one.
    net_clear(env, net);
    if (fresh->name != nullptr) std::swap(net->name, fresh->name);
    network_free(env, &fresh);
    return s;
  }
  // The name in the file comes first, then the one the network already had, then the last part of
  // the file name: "dir/a.net" gives "a.net".
  if (fresh->name == nullptr && net->name != nullptr) {
    fresh->name = net->name;
    net->name = nullptr;
  }
  if (fresh->name == nullptr && filename != nullptr) {
    const char *base = std::strrchr(filename, '/');
    base = base != nullptr ? base + 1 : filename;
    char *utf8 = nullptr;
    // The name is converted because it comes from the file system as bytes, while the network's
    // name is set from UTF-8 here.
    s = zlvicu_latin1_to_utf8(env, base, &utf8);
    if (s == 0) s = net_setname(env, fresh, utf8);
    zlvsys_free(env->allocator, &utf8);
    if (s != 0) {
      network_free(env, &fresh);
      return s;
    }
  }
  take_content(env, net, &fresh);
  return 0;
}

}  // namespace

namespace {

// Input streams of the readers: a file (compression detected, the default
// extension tried when the name does not open) or a memory block (a
// negative length counts as 0).
int open_file(ZLVENV *env, const char *filename, const char *ext, ZLVFILE **stream) {
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  return zlvio_open_stream(env->allocator, env, filename, nullptr, nullptr, nullptr, nullptr, "rb",
                           ext, 0, nullptr, encoding, ZLVIO_COMPRESS_DETECT, stream);
}

int open_memory(ZLVENV *env, const char *buffer, int64_t length, ZLVFILE **stream) {
  // Gives an empty block a valid address when the caller passes null with length 0.
  static const char empty = 0;
  if (length < 0) length = 0;
  // A missing buffer of positive length would be read past its end.
  if (buffer == nullptr && length > 0) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  return zlvio_open_stream(env->allocator, env, nullptr, buffer != nullptr ? buffer : &empty,
                           nullptr, nullptr, nullptr, "rb", nullptr, uint64_t(length), nullptr,
                           encoding, ZLVIO_COMPRESS_DETECT, stream);
}

}  // namespace

int netread_any(ZLVENV *env, ZLVNET *net, const char *filename, ZLVFILE *stream) {
  if (!network_isvalid(net)) return 1009;
  return read_fresh(env, net, filename, stream);
}

int net_readcopyprob(ZLVENV *env, ZLVNET *net, const char *filename) {
  if (!network_isvalid(net)) return 1009;
  if (filename == nullptr) return 1004;
  ZLVFILE *stream = nullptr;
  // Problem files have no default extension, so the name is tried just as given.
  int s = open_file(env, filename, nullptr, &stream);
  if (s != 0) return s;
  s = read_fresh(env, net, filename, stream);
  // The read's status goes through the close, and the close's result is what the caller gets. The
  // stream is closed on failure too.
  return zlvio_close_stream(env->allocator, s, &stream);
}

int net_readcopyprob_mem(ZLVENV *env, ZLVNET *net, const char *filename, const char *buffer,
                         int64_t length) {
  if (!network_isvalid(net)) return 1009;
  // No file is opened here, but the name is still required: it can become the problem's name and
  // appears in the message for an unknown format.
  if (filename == nullptr) return 1004;
  ZLVFILE *stream = nullptr;
  int s = open_memory(env, buffer, length, &stream);
  if (s != 0) return s;
  s = read_fresh(env, net, filename, stream);
  return zlvio_close_stream(env->allocator, s, &stream);
}

// ---- basis files ----------------------------------------------------------------

int netread_base_stream(ZLVENV *env, ZLVNET *net, ZLVFILE *stream) {
  if (!network_isvalid(net)) return 1009;
  // The file names arcs and nodes: an unnamed network gets its default names
  // for the read.
  const bool had_names = net_hasnames(net) != 0;
  int s = net_ensurenames(env, net);
  if (s != 0) return s;
  Allocator *a = env->allocator;
  // The extra element keeps the size above zero for a network without arcs, so null can only mean
  // a lack of memory.
  auto *arc_stat = static_cast<int32_t *>(
      zlvsys_malloc(a, sizeof(int32_t) * (static_cast<size_t>(net->num_arcs) + 1)));
  auto *node_stat = static_cast<int32_t *>(
      zlvsys_malloc(a, sizeof(int32_t) * (static_cast<size_t>(net->num_nodes) + 1)));
  if (arc_stat == nullptr || node_stat == nullptr) s = 1001;
  if (s == 0)
    s = mbaserw_read_statuses(env, stream, net->num_arcs, net->num_nodes,
                              nameset_names(net->arc_names), nameset_names(net->node_names),
                              arc_stat, node_stat);
  // The basis is installed only after every status was read, so a faulty file does not change the
  // one the network has.
  if (s == 0) s = net_copybase(env, net, arc_stat, node_stat);
  // Default names are removed after a failure as well, so the network is left unnamed as it was.
  if (!had_names) net_clearnames(net);
  zlvsys_free(a, &arc_stat);
  zlvsys_free(a, &node_stat);
  return s;
}

int net_readcopybase(ZLVENV *env, ZLVNET *net, const char *filename) {
  if (!network_isvalid(net)) return 1009;
  if (filename == nullptr) return 1004;
  ZLVFILE *stream = nullptr;
  int s = open_file(env, filename, ".bas", &stream);
  if (s != 0) return s;
  s = netread_base_stream(env, net, stream);
  return zlvio_close_stream(env->allocator, s, &stream);
}

int net_readcopybase_mem(ZLVENV *env, ZLVNET *net, const char *buffer, int64_t length) {
  if (!network_isvalid(net)) return 1009;
  ZLVFILE *stream = nullptr;
  // A block has no file name, so nothing is checked for one and no extension applies; the statuses
  // are read just as from a file.
  int s = open_memory(env, buffer, length, &stream);
  if (s != 0) return s;
  s = netread_base_stream(env, net, stream);
  return zlvio_close_stream(env->allocator, s, &stream);
}
