// XML solution files.
#include "zelvo/simplex/stubs_link.h"
#include "zelvo/mip/miplazy_link.h"
#include "zelvo/fileio/xmlwrite.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

// State of one output document, passed to the functions here that write text. xmlwrite_open
// creates it, each element writer raises and lowers depth around its children, and xmlwrite_close
// frees it. The struct owns esc, filename and out; env is only borrowed.
struct XmlSolutionWriter {
  ZLVENV *env;
  Allocator *a;
  ZLVFILE *out;
  char *esc;       // 1024 bytes
  char *filename;  // copy of the name
  // Nesting level of the element being written, one blank per level. A writer that returns early
  // on an error leaves it raised, which does no harm because the document is then closed without
  // further elements.
  int depth;
  // First failure of a write made through put. While it is nonzero put does nothing, so callers
  // need to test it only in loops and at the end.
  int status;
};

namespace {

constexpr int kEscapeBuffer = 1024;
// Limit at which a cut value stops, counted in escaped output bytes and not in characters of the
// name. The last entity or character is finished, so the result can be a little longer: a quote
// mark met at 254 bytes gives 260.
constexpr int kCutAt = 255;
// Values up to this size count as zero when a write level leaves out zero entries.
constexpr double kTiny = 2.220446049250313e-16;  // 2^-52

// Length of the UTF-8 character at p (1 to 4), or 0 when the bytes there
// are not a well-formed character.
int utf8_length(const unsigned char *p) {
  const unsigned char c = p[0];
  int n = 0;
  if (c < 0x80) return 1;
  // C0 and C1 are refused as lead bytes because they could only start overlong two-byte forms; 80
  // to BF are continuation bytes and cannot lead.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3;
  else if (c >= 0xF0 && c <= 0xF4) n = 4;
  else return 0;
  // The terminating zero is no continuation byte, so the loop stops there and a character
  // truncated at the end of the string is never read past its end.
  for (int k = 1; k < n; ++k)
    if ((p[k] & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
  if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
  if (c == 0xF0 && p[1] < 0x90) return 0;
  // F4 90 and above would encode values beyond U+10FFFF, the last Unicode code point.
  if (c == 0xF4 && p[1] >= 0x90) return 0;
  return n;
}

// The attribute lets the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it in this place on a definition.
void put(XmlSolutionWriter *w, const char *format, ...) __attribute__((format(printf, 2, 3)));
void put(XmlSolutionWriter *w, const char *format, ...) {
  // After a failure nothing more is sent to the stream, so the first error is kept and a long run
  // of calls needs no checks in between.
  if (w->status != 0) return;
  va_list ap;
  va_start(ap, format);
  const int s = zlvio_vprintf(w->a, w->out, format, ap);
  va_end(ap);
  if (s != 0) w->status = s;
}

void indent(XmlSolutionWriter *w) {
  for (int k = 0; k < w->depth; ++k) put(w, " ");
}

int escape_part(const unsigned char **name, char *dest, int limit);

// A string attribute, its value escaped; cut 0 writes the whole value, in
// as many pieces of the escape buffer as it takes.
void attr_str(XmlSolutionWriter *w, const char *name, const char *value, int cut = 1) {
  // Bytes are taken as unsigned because plain char may be signed, and the range tests in
  // utf8_length would then fail for bytes from 0x80 up.
  const auto *p = reinterpret_cast<const unsigned char *>(value != nullptr ? value : "");
  put(w, " %s=\"", name);
  do {
    // The 8 bytes held back leave room for the last entity and the terminator. Escaping goes on
    // only below 1016 bytes, so at worst a 6-byte entity starts at 1015 and the terminator lands
    // at offset 1021 of 1024.
    escape_part(&p, w->esc, cut ? kCutAt : kEscapeBuffer - 8);
    put(w, "%s", w->esc);
  } while (!cut && *p != 0 && w->status == 0);
  put(w, "\"");
}

void attr_int(XmlSolutionWriter *w, const char *name, long long value) {
  put(w, " %s=\"%lld\"", name, value);
}

// A real through the stream's number writer; a value the writer refuses
// stays the stream's first error and writing goes on.
void attr_real(XmlSolutionWriter *w, const char *name, double value) {
  put(w, " %s=\"", name);
  if (w->status == 0) zlvio_write_real(w->env, w->out, ".17g", value);
  put(w, "\"");
}

// An attribute of a header or quality element: on a line of its own.
void line_attr(XmlSolutionWriter *w) {
  put(w, "\n");
  // One blank more than the element's own indent. The attribute writers add their own leading
  // blank, so at depth 1 an attribute starts after three blanks.
  for (int k = 0; k <= w->depth; ++k) put(w, " ");
}

// One real attribute of the quality element, on a line of its own.
void xmlwrite_quality_attr(XmlSolutionWriter *w, const char *name, double value) {
  line_attr(w);
  attr_real(w, name, value);
}

// Basis status as the two-letter code used in the file. Any value other than 0, 1 and 2 is written
// as SB.
const char *status_code(int32_t s) {
  switch (s) {
    case 0: return "LL";
    case 1: return "BS";
    case 2: return "UL";
    default: return "SB";
  }
}

const char *method_text(int method) {
  switch (method) {
    case 1: return "primal";
    case 2: return "dual";
    case 4: return "barrier";
    case 12: return "mip";
    default: return "unknown";
  }
}

const char *type_text(int type) {
  switch (type) {
    case 1: return "basic";
    case 2: return "nonbasic";
    case 3: return "primal";
    default: return "unknown";
  }
}

// What the header says of the written solution: its type, method,
// feasibility, status and objective, and its name and index for a
// mixed-integer problem.
struct Facts {
  // The zeros are what a solution with nothing known about it keeps: type and method 0 are both
  // written as "unknown", and type 0 also suppresses the objective value and the iteration counts.
  int method = 0, type = 0, pfeas = 0, dfeas = 0, stat = 0;
  double objval = 0.0;
  bool mip = false;
  bool current = false;  // the problem's own solution (no vector, no pool index)
  bool named = false;    // "solutionName" and "solutionIndex" are written
  char name[64] = {};
  int32_t index = -1;
};

// Fills f for one of three sources: the problem's own solution (no x, negative index), a vector
// given by the caller, or a pool solution (no x, index 0 or more). Only the first asks the problem
// for method, type and feasibility; the other two get fixed values, and only for a mixed-integer
// problem.
int read_facts(ZLVENV *env, ZLVLP *lp, const double *x, int32_t index, Facts *f) {
  f->mip = ouris_is_mip(lp) != 0;
  // Negative indexes all become -1, so the -2 passed by xmlwrite_solwrite_vector appears in the
  // header as -1.
  f->index = index < -1 ? -1 : index;
  if (x == nullptr && index < 0) {
    f->current = true;
    int s = solution_solninfo(env, lp, &f->method, &f->type, &f->pfeas, &f->dfeas);
    if (s != 0) return s;
    // Status and objective are asked for only when a solution exists; otherwise they keep their
    // zeros and the header writes the unknown status text.
    if (f->type != 0) {
      s = solution_solution(env, lp, &f->stat, &f->objval, nullptr, nullptr, nullptr, nullptr);
      if (s != 0) return s;
    }
    // Without an incumbent the header of a mixed-integer problem has no solutionName and no
    // solutionIndex.
    if (f->mip && mip_hasincumbent(lp)) {
      f->named = true;
      std::snprintf(f->name, sizeof f->name, "%s", "incumbent");
    }
    return 0;
  }
  const bool pool = x == nullptr && f->mip && solpool_num_solutions(env, lp) > 0;
  if (!f->mip || (x == nullptr && !pool)) return 0;  // type 0: nothing known
  // These values are read back by method_text and type_text, which turn them into "mip" and
  // "primal"; the status text comes from query_getstatstring.
  f->type = 3;
  f->method = 12;
  f->stat = 127;
  f->named = true;
  // The name is the pool's name of the index written: a given vector is
  // written as index -1, "incumbent" only while the problem has one.
  char buf[64];
  const char *name = solpool_solname(lp, f->index, buf);
  std::snprintf(f->name, sizeof f->name, "%s", name != nullptr ? name : "");
  if (x != nullptr) {
    int s = 0;
    // The objective is computed from the vector itself, since the stored objective belongs to
    // another solution. Failure comes back through s.
    f->objval = preutil_objfromx(env, lp, x, &s);
    return s;
  }
  // Here x is null and index is at least 0, because the negative case returned above.
  return solpool_get_objval(env, lp, index, &f->objval);
}

// Writes the header as one empty element with an attribute per line. Attributes that do not apply
// are left out rather than written as zero, whereas type, status, method and the two feasibility
// flags are written in each case.
int xmlwrite_write_header(ZLVENV *env, ZLVLP *lp, int level, const Facts &f, XmlSolutionWriter *w) {
  const bool multi = stubs_link->zlvmultiobj_is_multiobj(lp) != 0;
  indent(w);
  put(w, "<header");
  line_attr(w);
  attr_str(w, "problemName", lp->lpdata->name != nullptr ? lp->lpdata->name : "");
  if (f.named) {
    line_attr(w);
    attr_str(w, "solutionName", f.name);
    line_attr(w);
    attr_int(w, "solutionIndex", f.index);
  }
  // A multi-objective problem has no single value to show here; its values follow in the
  // objectiveValues and blendedObjectiveValues elements.
  if (f.type != 0 && !multi) {
    line_attr(w);
    attr_real(w, "objectiveValue", f.objval);
  }
  line_attr(w);
  attr_int(w, "solutionTypeValue", f.type);
  line_attr(w);
  attr_str(w, "solutionTypeString", type_text(f.type));
  line_attr(w);
  attr_int(w, "solutionStatusValue", f.type != 0 ? f.stat : 0);
  // The text falls back to a fixed string both for type 0 and for a status that
  // query_getstatstring does not know, so the attribute is present either way.
  char text[QUERY_STATSTRING_MAX];
  if (f.type == 0 || query_getstatstring(f.stat, text) == nullptr)
    std::snprintf(text, sizeof text, "%s", "Unknown status value");
  line_attr(w);
  attr_str(w, "solutionStatusString", text);
  line_attr(w);
  attr_str(w, "solutionMethodString", method_text(f.method));
  line_attr(w);
  attr_int(w, "primalFeasible", f.pfeas != 0);
  line_attr(w);
  attr_int(w, "dualFeasible", f.dfeas != 0);
  if (!f.mip && f.type != 0 && (f.method == 1 || f.method == 2)) {
    int32_t st = 0;
    const int64_t it = query_getitcnt(env, lp, &st);
    line_attr(w);
    attr_int(w, "simplexIterations", st == 0 ? static_cast<long long>(it) : 0);
  }
  if (!f.mip && f.type != 0) {
    int32_t st = 0;
    const int64_t it = query_getbaritcnt(env, lp, &st);
    // The count is written when it is nonzero, whatever the method, so barrier work done before
    // another method finished still shows. For method 4 it is written even when it is 0 or could
    // not be read.
    if ((st == 0 && it != 0) || f.method == 4) {
      line_attr(w);
      attr_int(w, "barrierIterations", st == 0 ? static_cast<long long>(it) : 0);
    }
  }
  // Node and iteration counts describe the problem's own run, so they are left out for a given
  // vector and for pool solutions.
  if (f.mip && f.current && f.type != 0) {
    int st = 0;
    line_attr(w);
    attr_int(w, "MIPNodes", static_cast<long long>(mipquery_getnodecnt(env, lp)));
    const int64_t it = mipquery_getmipitcnt(env, lp, &st);
    line_attr(w);
    attr_int(w, "MIPIterations", st == 0 ? static_cast<long long>(it) : 0);
  }
  line_attr(w);
  attr_int(w, "writeLevel", level);
  put(w, "/>\n");
  return w->status;
}

double dbl_param(ZLVENV *env, int id) {
  double v = 0.0;
  zlvparams_get_dbl(env, id, &v);
  return v;
}

// The quality element: tolerances and the measures of the written
// solution (of x when given) that fit the problem and the solution's
// method. A measure that is not available is left out; any other failure
// ends the element and is returned.
int xmlwrite_write_quality(ZLVENV *env, ZLVLP *lp, const Facts &f, const double *x,
                  XmlSolutionWriter *w) {
  // One attribute to write. With measure 0 the value is the parameter param; otherwise measure is
  // the number passed to quality_getdblquality and param is unused.
  struct Item {
    const char *name;
    int measure;  // 0: a tolerance parameter
    int param;
  };
  static const Item kMip[] = {{"epInt", 0, ZLV_PARAM_EPINT},      {"epRHS", 0, ZLV_PARAM_EPRHS},
                              {"maxIntInfeas", 9, 0},             {"maxPrimalInfeas", 1, 0},
                              {"maxX", 23, 0},                    {"maxSlack", 27, 0}};
  static const Item kVector[] = {{"maxPrimalInfeas", 1, 0}, {"maxX", 23, 0}, {"maxSlack", 27, 0}};
  static const Item kQcTail[] = {{"maxQCSlackInfeas", 45, 0}, {"maxQCSlack", 47, 0}};
  static const Item kSimplex[] = {
      {"epRHS", 0, ZLV_PARAM_EPRHS},  {"epOpt", 0, ZLV_PARAM_EPOPT},  {"maxPrimalInfeas", 1, 0},
      {"maxDualInfeas", 5, 0},        {"maxPrimalResidual", 11, 0},   {"maxDualResidual", 15, 0},
      {"maxX", 23, 0},                {"maxPi", 25, 0},               {"maxSlack", 27, 0},
      {"maxRedCost", 29, 0},          {"kappa", 39, 0}};
  static const Item kBarrier[] = {
      {"barEpComp", 0, ZLV_PARAM_BAREPCOMP}, {"maxPrimalInfeas", 1, 0}, {"maxPrimalResidual", 11, 0},
      {"maxX", 23, 0},                       {"maxSlack", 27, 0},        {"maxCompSlack", 19, 0},
      {"objGap", 40, 0},                     {"maxDualInfeas", 5, 0},    {"maxDualResidual", 15, 0},
      {"maxPi", 25, 0},                      {"maxRedCost", 29, 0}};
  static const Item kBarrierQc[] = {
      {"barEpComp", 0, ZLV_PARAM_BAREPCOMP},    {"maxPrimalInfeas", 1, 0},
      {"maxPrimalResidual", 11, 0},             {"maxX", 23, 0},
      {"maxSlack", 27, 0},                      {"barQCPEpComp", 0, ZLV_PARAM_BARQCPEPCOMP},
      {"maxQCPrimalResidual", 43, 0},           {"maxQCSlackInfeas", 45, 0},
      {"maxQCSlack", 47, 0}};
  const bool qc = ouris_has_qconstraints(lp) != 0;
  const Item *items = nullptr, *tail = nullptr;
  size_t count = 0, tail_count = 0;
  // The first match decides. A mixed-integer problem gets the same list for all three sources. A
  // vector or an index on a continuous problem gets only measures that need no duals or basis.
  // With none of the cases met count stays 0 and an empty element is written.
  if (f.mip) {
    items = kMip;
    count = std::size(kMip);
  } else if (!f.current) {
    items = kVector;
    count = std::size(kVector);
  } else if (f.method == 1 || f.method == 2) {
    items = kSimplex;
    count = std::size(kSimplex);
  } else if (f.method == 4) {
    items = qc ? kBarrierQc : kBarrier;
    count = qc ? std::size(kBarrierQc) : std::size(kBarrier);
  }
  // Only these two lists lack quadratic items of their own and take the tail; the barrier case
  // switches to a separate list instead.
  if ((f.mip || !f.current) && qc) {
    tail = kQcTail;
    tail_count = std::size(kQcTail);
  }
  indent(w);
  put(w, "<quality");
  int s = 0;
  for (size_t k = 0; s == 0 && k < count + tail_count; ++k) {
    // The two lists are walked as one. With 3 items and a tail of 2, k = 3 gives tail[0] and k = 4
    // gives tail[1].
    const Item &it = k < count ? items[k] : tail[k - count];
    double v = 0.0;
    if (it.measure == 0) {
      v = dbl_param(env, it.param);
    } else {
      s = miplazy_link->quality_getdblquality(env, lp, &v, it.measure, x);
      // This status stands for a measure that is not available: the attribute is skipped, and s
      // must go back to 0 or the loop condition would end the element early.
      if (s == 1258) {
        s = 0;
        continue;
      }
      if (s != 0) break;
    }
    xmlwrite_quality_attr(w, it.name, v);
  }
  // The element is closed even after a failed query; the query's status then takes precedence over
  // a write error.
  put(w, "/>\n");
  return s != 0 ? s : w->status;
}

// Work arrays of one solution, freed on every path.
struct Arrays {
  Allocator *a;
  double *slack = nullptr, *pi = nullptr, *x = nullptr, *dj = nullptr;
  int32_t *cstat = nullptr, *rstat = nullptr;
  explicit Arrays(Allocator *al) : a(al) {}
  ~Arrays() {
    zlvsys_free(a, &slack);
    zlvsys_free(a, &pi);
    zlvsys_free(a, &x);
    zlvsys_free(a, &dj);
    zlvsys_free(a, &cstat);
    zlvsys_free(a, &rstat);
  }
  template <class T>
  T *get(int32_t n) {
    // One entry more than asked for, so a count of 0 still requests memory and a null result can
    // be read as out of memory.
    return static_cast<T *>(zlvsys_malloc(a, (static_cast<size_t>(n) + 1) * sizeof(T)));
  }
};

const char *name_of(const NameSet *set, int32_t i) {
  // A missing set, an index beyond the set's count and a null name all give "", so the caller can
  // pass the result on without a test.
  const char *s = set != nullptr && i < nameset_count(set) ? nameset_getname(set, i) : nullptr;
  return s != nullptr ? s : "";
}

// One element of count constraints, each with its name (when name gives
// one), index and slack.
template <class Name>
void slack_elements(XmlSolutionWriter *w, const char *tag, int32_t count, const double *slack, Name name) {
  indent(w);
  put(w, "<%s>\n", tag);
  ++w->depth;
  for (int32_t i = 0; i < count && w->status == 0; ++i) {
    indent(w);
    put(w, "<constraint");
    // A null name leaves the attribute out, while an empty string writes name="". The callers use
    // null when the constraints have no names at all.
    if (const char *nm = name(i)) attr_str(w, "name", nm);
    attr_int(w, "index", i);
    attr_real(w, "slack", slack[i]);
    put(w, "/>\n");
  }
  --w->depth;
  indent(w);
  put(w, "</%s>\n", tag);
}

// Besides the five entities, tab, line feed and carriage return become
// character references (an XML reader turns them into blanks otherwise), and
// other control bytes and bytes that are no UTF-8 become '?': copied as they
// are they would make the document ill-formed, and no reader, ours
// included, could read the file back.
// Escapes from *name on until limit output bytes are reached (an entity
// or character begun before is written whole) or the name ends; *name is
// left behind the last byte escaped.
int escape_part(const unsigned char **name, char *dest, int limit) {
  const unsigned char *p = *name;
  int n = 0;
  // The limit is tested before each character and not after it, so a step may run past it by up to
  // 5 bytes. dest therefore needs limit plus 6 bytes, terminator included.
  while (*p != 0 && n < limit) {
    const unsigned char c = *p;
    const char *entity = nullptr;
    switch (c) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '\'': entity = "&apos;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '\t': entity = "&#9;"; break;
      case '\n': entity = "&#10;"; break;
      case '\r': entity = "&#13;"; break;
      default: break;
    }
    if (entity != nullptr) {
      const int len = static_cast<int>(std::strlen(entity));
      std::memcpy(dest + n, entity, static_cast<size_t>(len));
      n += len;
      ++p;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      dest[n++] = '?';
      ++p;
      continue;
    }
    const int len = utf8_length(p);
    // Only one byte is replaced before decoding starts again, so a valid character right behind a
    // bad byte is kept. The bytes E9 41 become "?A".
    if (len == 0) {
      dest[n++] = '?';
      ++p;
      continue;
    }
    std::memcpy(dest + n, p, static_cast<size_t>(len));
    n += len;
    p += len;
  }
  dest[n] = 0;
  *name = p;
  return n;
}

}  // namespace

// Escapes a single piece: with cut 0 a value whose escaped form passes 1016 bytes is still cut off
// there. dest must hold 1024 bytes in that case.
void xmlwrite_escape(const char *name, char *dest, int cut) {
  const auto *p = reinterpret_cast<const unsigned char *>(name);
  escape_part(&p, dest, cut ? kCutAt : kEscapeBuffer - 8);
}

// Returns a writer with the XML declaration already written, or null with *status set. A writer
// that was returned must be given to xmlwrite_close.
XmlSolutionWriter *xmlwrite_open(ZLVENV *env, const char *filename, int *status) {
  *status = 0;
  if (filename == nullptr || filename[0] == 0) {
    *status = 1421;
    return nullptr;
  }
  Allocator *a = env->allocator;
  auto *w = static_cast<XmlSolutionWriter *>(zlvsys_malloc(a, sizeof(XmlSolutionWriter)));
  if (w == nullptr) {
    *status = 1001;
    return nullptr;
  }
  // Zeroing comes first because xmlwrite_close may receive a half-built writer: it tests out for
  // null to see whether a stream has to be closed.
  std::memset(w, 0, sizeof *w);
  w->env = env;
  w->a = a;
  const size_t len = std::strlen(filename);
  w->esc = static_cast<char *>(zlvsys_malloc(a, kEscapeBuffer));
  w->filename = static_cast<char *>(zlvsys_malloc(a, len + 1));
  int s = w->esc == nullptr || w->filename == nullptr ? 1001 : 0;
  if (s == 0) {
    std::memcpy(w->filename, filename, len + 1);
    s = zlvio_open_stream(a, env, filename, nullptr, nullptr, nullptr, nullptr, "w", nullptr, 0,
                          nullptr, "UTF-8", ZLVIO_COMPRESS_DETECT, &w->out);
    if (s == 1422) {
      // The message is printed here, while the filename is at hand, and the status is negated to
      // mark it as printed already.
      const char *f = error_format(env, 1422);
      if (f != nullptr) {
        char format[ERROR_TEXT_CAPACITY];
        std::snprintf(format, sizeof format, "%s", f);
        message_printf(env, env_error_channel(env), format, filename);
      }
      s = -1422;
    }
  }
  if (s == 0) {
    put(w, "<?xml version = \"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    s = w->status;
  }
  if (s != 0) {
    // The result of the close is dropped so that the failure which led here is the one reported.
    xmlwrite_close(env, &w, s);
    *status = s;
    return nullptr;
  }
  return w;
}

int xmlwrite_close(ZLVENV *, XmlSolutionWriter **writer, int status) {
  XmlSolutionWriter *w = *writer;
  if (w == nullptr) return status;
  // An error passed in wins over one recorded by put. The stream's close receives that status and
  // has the last word on the value returned.
  if (status == 0) status = w->status;
  if (w->out != nullptr) status = zlvio_close_stream(w->a, status, &w->out);
  // The allocator is copied out because the writer that holds it is freed through it as the last
  // step.
  Allocator *a = w->a;
  zlvsys_free(a, &w->esc);
  zlvsys_free(a, &w->filename);
  zlvsys_free(a, writer);
  return status;
}

// Writes one ZELVOSolution element. On a nonzero return the element may be left open, so the
// caller must write nothing more and hand the status to xmlwrite_close.
int xmlwrite_write_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t index,
                            XmlSolutionWriter *w) {
  int32_t level = 0;
  zlvparams_get_int(env, ZLV_PARAM_WRITELEVEL, &level);
  // Level 1 writes everything, 2 only discrete variables, 3 only nonzero values and constraints
  // with a nonzero dual, and 4 only nonzero discrete variables. Values outside 1 to 4 are treated
  // as 1.
  if (level <= 0 || level > 4) level = 1;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  indent(w);
  put(w, "<ZELVOSolution version=\"1.2\">\n");
  ++w->depth;
  // The header's queries fail before anything of the header is written.
  Facts f;
  int s = read_facts(env, lp, x, index, &f);
  if (s != 0) return s;
  if ((s = xmlwrite_write_header(env, lp, level, f, w)) != 0) return s;
  Arrays arr(w->a);
  // A pool solution's values stand for x from here on.
  if (x == nullptr && index >= 0 && n > 0) {
    arr.x = arr.get<double>(n);
    if (arr.x == nullptr) return 1001;
    if ((s = solpool_get_x(env, lp, index, arr.x, 0, n - 1)) != 0) return s;
    x = arr.x;
  }
  if ((s = xmlwrite_write_quality(env, lp, f, x, w)) != 0) return s;
  // Basis, duals and reduced costs belong to the problem's own solution, so a vector or pool
  // solution sets type to 0. This keeps their queries from running and their attributes out of the
  // elements.
  const int type = x != nullptr ? 0 : f.type;
  if (m > 0 && (level == 1 || (level == 3 && (type == 1 || type == 2)))) {
    arr.slack = arr.get<double>(m);
    arr.pi = arr.get<double>(m);
    arr.rstat = arr.get<int32_t>(m);
    // Not used for the rows, but query_getbase fills both status arrays in one call. The array
    // stays in arr for the variables below.
    arr.cstat = arr.get<int32_t>(n);
    if (arr.slack == nullptr || arr.pi == nullptr || arr.rstat == nullptr || arr.cstat == nullptr)
      return 1001;
    s = x != nullptr ? preutil_slackfromx(env, lp, x, arr.slack, 0)
                     : solution_getslack(env, lp, arr.slack, 0, m - 1);
    if (s != 0) return s;
    if (type == 1 && (s = query_getbase(env, lp, arr.cstat, arr.rstat)) != 0) return s;
    if ((type == 1 || type == 2) && (s = solution_getpi(env, lp, arr.pi, 0, m - 1)) != 0)
      return s;
    indent(w);
    put(w, "<linearConstraints>\n");
    ++w->depth;
    for (int32_t i = 0; i < m && w->status == 0; ++i) {
      // pi holds values here because level 3 enters this block only for types 1 and 2. The negated
      // test also skips a NaN. A skipped row does not shift the others, since each carries its own
      // index.
      if (level == 3 && !(std::fabs(arr.pi[i]) >= kTiny)) continue;
      indent(w);
      put(w, "<constraint");
      if (d->rownames != nullptr) attr_str(w, "name", name_of(d->rownames, i));
      attr_int(w, "index", i);
      if (type == 1) attr_str(w, "status", status_code(arr.rstat[i]));
      attr_real(w, "slack", arr.slack[i]);
      if (type == 1 || type == 2) attr_real(w, "dual", arr.pi[i]);
      put(w, "/>\n");
    }
    --w->depth;
    indent(w);
    put(w, "</linearConstraints>\n");
  }
  // Quadratic constraints: their slacks at the written values, under the
  // level rule of the linear constraints (all of them at level 3).
  const int32_t nqc = socpqry_numqconstrs(env, lp);
  if (nqc > 0 && (level == 1 || (level == 3 && (type == 1 || type == 2)))) {
    // This array is not part of arr, so no return may come between here and the free below; a
    // failed query is kept in s until then.
    double *qslack = arr.get<double>(nqc);
    if (qslack == nullptr) return 1001;
    s = x != nullptr ? socpqry_qconstrslackfromx(env, lp, x, qslack)
                     : socpqry_getqconstrslack(env, lp, qslack, 0, nqc - 1);
    if (s == 0) {
      const bool named = socpqry_hasnames(lp);
      char buffer[32];
      slack_elements(w, "quadraticConstraints", nqc, qslack, [&](int32_t i) -> const char * {
        if (!named) return nullptr;
        const char *nm = socpqry_qconstrname(lp, i, buffer);
        return nm != nullptr ? nm : "";
      });
    }
    zlvsys_free(w->a, &qslack);
    if (s != 0) return s;
  }
  // Indicator constraints: their slacks at the written values.
  const int32_t nind = constraints_ind_count(lp);
  if (nind > 0 && level == 1) {
    double *islack = arr.get<double>(nind);
    if (islack == nullptr) return 1001;
    s = mipivar_getindconstrslack(env, lp, x, islack, 0, nind - 1);
    const NameSet *inames = constraints_ind_names(lp);
    if (s == 0)
      slack_elements(w, "indicatorConstraints", nind, islack, [&](int32_t i) -> const char * {
        return inames != nullptr ? name_of(inames, i) : nullptr;
      });
    zlvsys_free(w->a, &islack);
    if (s != 0) return s;
  }
  const bool typed = d->ctype != nullptr;
  // At levels 2 and 4 a problem without variable types has no discrete variable to list, so the
  // whole element is left out. This also guarantees that discrete is not null where the loop reads
  // it.
  if (n > 0 && !((level == 2 || level == 4) && !typed)) {
    // At levels 2 and 4 a continuous member of a special ordered set
    // counts as discrete.
    char *discrete = nullptr;
    if (typed) {
      discrete = arr.get<char>(n);
      if (discrete == nullptr) return 1001;
      for (int32_t j = 0; j < n; ++j) discrete[j] = d->ctype[j] != 'C';
      const SosData *sos = d->sos;
      if ((level == 2 || level == 4) && sos != nullptr && sos->count > 0 && sos->begins != nullptr)
        for (int64_t q = 0; q < sos->begins[sos->count]; ++q) {
          const int32_t j = sos->members[q];
          if (j >= 0 && j < n) discrete[j] = 1;
        }
    }
    // A pool solution is already in arr.x and is used in place. Otherwise the values are brought
    // into arr.x, by copy or by query, where the objective values below find them again.
    double *xv = arr.x;
    if (xv == nullptr) {
      arr.x = xv = arr.get<double>(n);
      if (xv == nullptr) {
        zlvsys_free(w->a, &discrete);
        return 1001;
      }
      s = x != nullptr ? (std::memcpy(xv, x, size_t(n) * sizeof(double)), 0)
                       : solution_getx(env, lp, xv, 0, n - 1);
    }
    arr.dj = arr.get<double>(n);
    // The constraints section may have been skipped, for instance with no rows or at level 2, so
    // each status array is allocated only if it is still missing.
    if (arr.cstat == nullptr) arr.cstat = arr.get<int32_t>(n);
    if (arr.rstat == nullptr) arr.rstat = arr.get<int32_t>(m);
    if (s == 0 && (arr.dj == nullptr || arr.cstat == nullptr || arr.rstat == nullptr)) s = 1001;
    if (s == 0 && type == 1) s = query_getbase(env, lp, arr.cstat, arr.rstat);
    if (s == 0 && (type == 1 || type == 2)) s = solution_getdj(env, lp, arr.dj, 0, n - 1);
    if (s == 0) {
      indent(w);
      put(w, "<variables>\n");
      ++w->depth;
      for (int32_t j = 0; j < n && w->status == 0; ++j) {
        if ((level == 2 || level == 4) && !discrete[j]) continue;
        // A value of exactly 2^-52 is left out here, and so is a NaN.
        if ((level == 3 || level == 4) && !(std::fabs(xv[j]) > kTiny)) continue;
        indent(w);
        put(w, "<variable");
        if (d->colnames != nullptr) attr_str(w, "name", name_of(d->colnames, j));
        attr_int(w, "index", j);
        if (type == 1) attr_str(w, "status", status_code(arr.cstat[j]));
        attr_real(w, "value", xv[j]);
        if (type == 1 || type == 2) attr_real(w, "reducedCost", arr.dj[j]);
        put(w, "/>\n");
      }
      --w->depth;
      indent(w);
      put(w, "</variables>\n");
    }
    zlvsys_free(w->a, &discrete);
    if (s != 0) return s;
  }
  // Every objective's value at the written solution; a multi-objective
  // problem adds priorities, weights and the blended value per priority.
  // Objective names are written whole, escaped but not cut.
  const char *objname = load_objective_name(d->objset, 0);
  const bool multi = stubs_link->zlvmultiobj_is_multiobj(lp) != 0;
  const ObjectiveSet *set = d->objset;
  // The ordinary case is handled as a list of one objective, so the same loop serves both kinds of
  // problem.
  const int32_t count = multi ? rwutil_link->zlvmultiobj_count(env, lp) : 1;
  const int32_t levels = multi ? stubs_link->zlvmultiobj_num_priorities(env, lp) : 0;
  Allocator *a = env->allocator;
  double *values = static_cast<double *>(zlvsys_calloc(a, size_t(count), sizeof(double)));
  double *blended = nullptr;
  int32_t *priorities = nullptr;
  int st = values == nullptr ? 1001 : 0;
  if (st == 0 && multi) {
    // At least one entry is requested so that zero priorities are not mistaken for a failed
    // allocation.
    blended = static_cast<double *>(zlvsys_calloc(a, size_t(levels > 0 ? levels : 1), sizeof(double)));
    priorities = static_cast<int32_t *>(zlvsys_calloc(a, size_t(levels > 0 ? levels : 1), sizeof(int32_t)));
    if (blended == nullptr || priorities == nullptr) st = 1001;
  }
  // The written solution's x (read here when the variables were left out).
  if (st == 0 && arr.x == nullptr && n > 0) {
    arr.x = arr.get<double>(n);
    st = arr.x == nullptr ? 1001
         : x != nullptr   ? (std::memcpy(arr.x, x, size_t(n) * sizeof(double)), 0)
                          : solution_getx(env, lp, arr.x, 0, n - 1);
  }
  if (st == 0) {
    // Enter and leave must stay paired, so the status is only stored between them and tested
    // afterwards.
    detmt_env_uncosted_enter(env);
    st = rwutil_link->zlvmultiobj_objective_values(env, lp, arr.x, values, priorities, blended);
    detmt_env_uncosted_leave(env);
  }
  // The failure goes into the writer instead of being returned, so control still reaches the frees
  // below. The loops are then skipped and put writes nothing, which means a null values array is
  // never read.
  if (st != 0 && w->status == 0) w->status = st;
  indent(w);
  put(w, "<objectiveValues>\n");
  ++w->depth;
  for (int32_t k = 0; k < count && w->status == 0; ++k) {
    indent(w);
    put(w, "<objective");
    attr_int(w, "index", k);
    const char *name = k == 0 ? objname : rwutil_link->zlvmultiobj_name(set, k);
    attr_str(w, "name", name != nullptr ? name : "", 0);
    attr_real(w, "value", values[k]);
    if (multi) {
      double weight = 1.0;
      int32_t priority = 0;
      rwutil_link->zlvmultiobj_get_fields(set, k, nullptr, &weight, &priority, nullptr, nullptr);
      attr_int(w, "priority", priority);
      attr_real(w, "weight", weight);
    }
    put(w, "/>\n");
  }
  --w->depth;
  indent(w);
  put(w, "</objectiveValues>\n");
  // Priorities and blended values run in parallel, one pair per priority level and not per
  // objective: three objectives on two levels give three objective elements and two of these.
  if (multi && w->status == 0) {
    indent(w);
    put(w, "<blendedObjectiveValues>\n");
    ++w->depth;
    for (int32_t k = 0; k < levels; ++k) {
      indent(w);
      put(w, "<blendedObjective");
      attr_int(w, "priority", priorities[k]);
      attr_real(w, "value", blended[k]);
      put(w, "/>\n");
    }
    --w->depth;
    indent(w);
    put(w, "</blendedObjectiveValues>\n");
  }
  zlvsys_free(a, &values);
  zlvsys_free(a, &blended);
  zlvsys_free(a, &priorities);
  --w->depth;
  indent(w);
  put(w, "</ZELVOSolution>\n");
  return w->status;
}

namespace {

// A solution write without a vector needs a solution of the problem or an
// incumbent.
int check_writable(ZLVENV *env, ZLVLP *lp, const double *x) {
  int s = cache_sync_lp(env, lp);
  if (s != 0 || x != nullptr) return s;
  // An incumbent is enough on its own, so the solution query is not made for it.
  if (ouris_is_mip(lp) && mip_hasincumbent(lp)) return 0;
  int method = 0, type = 0, pf = 0, df = 0;
  s = solution_solninfo(env, lp, &method, &type, &pf, &df);
  if (s != 0) return s;
  return type == 0 ? 1217 : 0;
}

int write_one(ZLVENV *env, ZLVLP *lp, const char *filename, const double *x, int32_t index) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = check_writable(env, lp, x);
  if (s != 0) return s;
  // All arguments are checked before the stream is opened, so a refused call does not touch the
  // file. With 3 pool solutions the indexes 0 to 2 pass; negative ones mean the problem's own
  // solution or, with x, the vector.
  if (index >= 0 && index >= solpool_num_solutions(env, lp)) return 1200;
  XmlSolutionWriter *w = xmlwrite_open(env, filename, &s);
  if (w == nullptr) return s;
  s = xmlwrite_write_solution(env, lp, x, index, w);
  // The close is made on success and failure alike, as it releases the writer and yields the final
  // status.
  return xmlwrite_close(env, &w, s);
}

}  // namespace

int xmlwrite_solwrite(ZLVENV *env, ZLVLP *lp, const char *filename, const double *x,
                      int32_t index) {
  return write_one(env, lp, filename, x, index);
}

// The index only has to be negative here, to pass the pool check in write_one; the header shows
// -1.
int xmlwrite_solwrite_vector(ZLVENV *env, ZLVLP *lp, const char *filename, const double *x) {
  return write_one(env, lp, filename, x, -2);
}

int xmlwrite_solwritesolnpoolall(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = check_writable(env, lp, nullptr);
  if (s != 0) return s;
  const int32_t count = solpool_num_solutions(env, lp);
  XmlSolutionWriter *w = xmlwrite_open(env, filename, &s);
  if (w == nullptr) return s;
  put(w, "<ZELVOSolutions version=\"1.2\">\n");
  ++w->depth;
  // Index -1 writes the problem's own solution ahead of the pool, so a pool of 2 gives three
  // elements. The first failure ends the loop, and the closing tag is then not written.
  for (int32_t k = -1; s == 0 && k < count; ++k) s = xmlwrite_write_solution(env, lp, nullptr, k, w);
  if (s == 0) {
    --w->depth;
    put(w, "</ZELVOSolutions>\n");
  }
  return xmlwrite_close(env, &w, s);
}

// Writes one MIP start in the same element form as a solution, with a short header and only the
// variables the start has values for. Returns 3020 when the problem has no starts and 1200 for an
// index outside them.
int xmlwrite_write_mipstart(ZLVENV *env, ZLVLP *lp, int32_t index, XmlSolutionWriter *w) {
  const MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (index < 0 || index >= set->count) return 1200;
  int32_t level = 0;
  zlvparams_get_int(env, ZLV_PARAM_WRITELEVEL, &level);
  // The fallback is 2 here, not 1 as for solutions, so by default only discrete variables are
  // listed.
  if (level <= 0 || level > 4) level = 2;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  char buf[16];
  indent(w);
  put(w, "<ZELVOSolution version=\"1.2\">\n");
  ++w->depth;
  indent(w);
  put(w, "<header");
  line_attr(w);
  attr_str(w, "problemName", d->name != nullptr ? d->name : "");
  line_attr(w);
  attr_str(w, "solutionName", mipstart_defaultname(lp, index, buf));
  line_attr(w);
  attr_int(w, "solutionIndex", index);
  line_attr(w);
  const int32_t effort = set->effort[index];
  // An effort stored as -1 is written as 0; other values go out unchanged.
  attr_int(w, "MIPStartEffortLevel", effort == -1 ? 0 : effort);
  line_attr(w);
  attr_int(w, "writeLevel", level);
  put(w, "/>\n");
  if (n > 0) {
    // At levels 2 and 4 a continuous member of a special ordered set
    // counts as discrete.
    char *discrete = static_cast<char *>(zlvsys_calloc(w->a, size_t(n), 1));
    if (discrete == nullptr) return 1001;
    // Without variable types the zeroed flags stay as they are, and levels 2 and 4 then list no
    // variable.
    for (int32_t j = 0; d->ctype != nullptr && j < n; ++j) discrete[j] = d->ctype[j] != 'C';
    const SosData *sos = d->sos;
    if (d->ctype != nullptr && sos != nullptr && sos->count > 0 && sos->begins != nullptr)
      for (int64_t q = 0; q < sos->begins[sos->count]; ++q) {
        const int32_t j = sos->members[q];
        if (j >= 0 && j < n) discrete[j] = 1;
      }
    indent(w);
    put(w, "<variables>\n");
    ++w->depth;
    const int32_t *ind = set->indices[index];
    const double *val = set->values[index];
    // The start is sparse: q counts its entries and j is the column, so variables appear in the
    // order they were stored and a column without an entry is not written.
    for (int32_t q = 0; q < set->entries[index] && w->status == 0; ++q) {
      const int32_t j = ind[q];
      if (j < 0 || j >= n) continue;
      if ((level == 2 || level == 4) && !discrete[j]) continue;
      if ((level == 3 || level == 4) && !(std::fabs(val[q]) > kTiny)) continue;
      indent(w);
      put(w, "<variable");
      if (d->colnames != nullptr) attr_str(w, "name", name_of(d->colnames, j));
      attr_int(w, "index", j);
      attr_real(w, "value", val[q]);
      put(w, "/>\n");
    }
    --w->depth;
    indent(w);
    put(w, "</variables>\n");
    zlvsys_free(w->a, &discrete);
  }
  --w->depth;
  indent(w);
  put(w, "</ZELVOSolution>\n");
  return w->status;
}

// Writes the starts begin to end, both included, into one document; equal bounds give a single
// start inside the same outer element.
int xmlwrite_writemipstarts(ZLVENV *env, ZLVLP *lp, const char *filename, int32_t begin,
                            int32_t end) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const MipStartSet *set = mipstart_of(lp);
  if (set == nullptr) return 3020;
  if (!api_check_range(env, "ZLVwritemipstarts", begin, end, 0, set->count)) return 1200;
  XmlSolutionWriter *w = xmlwrite_open(env, filename, &s);
  if (w == nullptr) return s;
  put(w, "<ZELVOSolutions version=\"1.2\">\n");
  ++w->depth;
  // The starts are written in index order and the loop stops at the first failure, whose status
  // goes to the close while the outer element stays open.
  for (int32_t k = begin; s == 0 && k <= end; ++k) s = xmlwrite_write_mipstart(env, lp, k, w);
  if (s == 0) {
    --w->depth;
    put(w, "</ZELVOSolutions>\n");
  }
  return xmlwrite_close(env, &w, s);
}
