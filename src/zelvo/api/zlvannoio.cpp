/*
 * Writes a problem's annotations as an XML document and reads such a document back into the
 * problem. On the way out, annotate_write opens the stream, emits the root element and lets
 * write_set walk the double set, then the long set, skipping values equal to the default. On the
 * way in, both read entry points open a stream, from a path or from memory, and pass it to
 * read_into, which parses it with start and end handlers sharing one ReadState. Values collect in
 * pending arrays while an object element is open and reach the annotation in one call when it
 * closes. Functions return 0 on success and a nonzero status otherwise, and each step runs only
 * while the status is still 0.
 */
#include "zelvo/api/zlvannoio.h"


#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/env.h"
#include "zelvo/fileio/parsexml.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/annotate.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/utildisk.h"
#include "zelvo/runtime/writedouble.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Resizes p to len bytes (a fresh block when p is null); null on failure
// with the old block unchanged.
void *resize(Allocator *a, void *p, size_t len) {
  return p != nullptr ? zlvsys_realloc(a, p, len) : zlvsys_malloc(a, len);
}

constexpr int kIoError = 1426;
constexpr int kXmlError = 1425;

// The item size is 1, so the count returned by the write equals the number of bytes written, and a
// short write becomes 1426. Zero bytes succeed without touching the stream, which lets put_escaped
// flush an empty stage.
int put(ZLVFILE *stream, const char *bytes, size_t n) {
  if (n == 0) return 0;
  return zlvio_write(bytes, 1, n, stream) == n ? 0 : kIoError;
}

int put(ZLVFILE *stream, const char *text) { return put(stream, text, std::strlen(text)); }

// Returns the replacement for a character that cannot stand as itself in an attribute value, or
// null when it can be copied unchanged. Both quote characters are covered, although
// zlvwritexml_element delimits values with single quotes.
const char *escape_of(unsigned char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '$':
      // The reader expands "$$" and "$(NAME)"; doubled, a dollar sign
      // reads back as itself.
      return "$$";
    default:
      return nullptr;
  }
}

// Escaped text through a small staging buffer.
int put_escaped(ZLVFILE *stream, const char *text) {
  char stage[128];
  size_t used = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    const char *esc = escape_of(*p);
    const size_t len = esc != nullptr ? std::strlen(esc) : 1;
    // Flushes before a replacement that would not fit, so no escape is split or written past the
    // stage. With 125 bytes used, an ampersand needs 5 more and 130 exceeds 128, so the 125 bytes
    // go out first and the escape starts at offset 0.
    if (used + len > sizeof stage) {
      if (int s = put(stream, stage, used)) return s;
      used = 0;
    }
    if (esc != nullptr) {
      std::memcpy(stage + used, esc, len);
      used += len;
    } else {
      stage[used++] = char(*p);
    }
  }
  return put(stream, stage, used);
}

// Seventeen significant digits are enough to tell any two IEEE doubles apart, so the text
// identifies the exact value. A negative status from the formatter becomes 9000, while a positive
// one is passed on as it is.
int put_double(ZLVENV *env, ZLVFILE *stream, double v) {
  char buf[NUMFMT_BUFFER_SIZE];
  int64_t len = 0;
  int s = numfmt_write_double(env->allocator, buf, ".17g", 0, &len, v);
  if (s != 0) return s < 0 ? 9000 : s;
  return put(stream, buf, size_t(len));
}

// ---- writing ----------------------------------------------------------------

const char *object_name(ZLVLP *lp, int kind, int32_t k) {
  const LpData *d = lp->lpdata;
  const NameSet *set = nullptr;
  switch (kind) {
    case 1:
      set = d->colnames;
      break;
    case 2:
      set = d->rownames;
      break;
    case 3:
      set = d->sos != nullptr ? d->sos->names : nullptr;
      break;
    case 4:
      set = constraints_ind_names(lp);
      break;
    case 0: {
      // Kind 0 has a single name, that of objective 0, so k is not consulted.
      const char *nm = zlvmultiobj_name(d->objset, 0);
      return nm != nullptr && nm[0] != 0 ? nm : nullptr;
    }
    case 5:
      set = lp->qcdata != nullptr ? lp->qcdata->names : nullptr;
      break;
    default:
      return nullptr;
  }
  // A name set may be absent or shorter than the object range. Null, like an empty name, makes
  // write_anno leave out the name attribute and rely on the index alone.
  if (set == nullptr || k >= nameset_count(set)) return nullptr;
  const char *nm = nameset_getname(set, k);
  return nm != nullptr && nm[0] != 0 ? nm : nullptr;
}

// Tells whether entry k must be written. The values array holds int64_t or double according to the
// annotation's type, so the type has to be tested before the cast.
bool differs(const Annotation *an, const void *values, int32_t k) {
  if (an->type == ANNOTATION_LONG) return static_cast<const int64_t *>(values)[k] != an->defval.l;
  const double v = static_cast<const double *>(values)[k];
  // A NaN compares unequal even to itself, so a NaN default needs its own test: v == v is false
  // only for NaN, and just the entries that are not NaN count as different. With an ordinary
  // default such as 0, a NaN entry fails the equality below and is written.
  if (an->defval.d != an->defval.d) return v == v;
  return !(v == an->defval.d);
}

// Writes one value as an empty element. The index is written even when a name is known, which
// gives start_anno a fallback if the name cannot be found on reading.
int write_anno(ZLVENV *env, ZLVFILE *out, const Annotation *an, const char *name, int32_t k,
               const void *values) {
  const bool lng = an->type == ANNOTATION_LONG;
  if (lng) {
    const long long v = static_cast<const int64_t *>(values)[k];
    if (name != nullptr)
      return zlvwritexml_element(env, out, 1, "anno", 3, XMLATTR_TEXT, "name", name, XMLATTR_INT,
                                 "index", int(k), XMLATTR_LONG, "value", v);
    return zlvwritexml_element(env, out, 1, "anno", 2, XMLATTR_INT, "index", int(k), XMLATTR_LONG,
                               "value", v);
  }
  const double v = static_cast<const double *>(values)[k];
  if (name != nullptr)
    return zlvwritexml_element(env, out, 1, "anno", 3, XMLATTR_TEXT, "name", name, XMLATTR_INT,
                               "index", int(k), XMLATTR_DOUBLE, "value", v);
  return zlvwritexml_element(env, out, 1, "anno", 2, XMLATTR_INT, "index", int(k),
                             XMLATTR_DOUBLE, "value", v);
}

// Writes every annotation of one set; a null set writes nothing. Each annotation carries its
// default as an attribute, and the entries equal to it are omitted. With default 0 and stored
// values 0, 5, 0, only index 1 appears. A failure returns at once with elements still open, and
// annotate_write then removes the file.
int write_set(ZLVENV *env, ZLVLP *lp, ZLVFILE *out, const AnnotationSet *set) {
  if (set == nullptr) return 0;
  for (int32_t a = 0; a < set->count; ++a) {
    const Annotation *an = set->annotations[a];
    int s;
    if (an->type == ANNOTATION_LONG)
      s = zlvwritexml_element(env, out, 0, "ZELVOAnnotation", 3, XMLATTR_TEXT, "name", an->name,
                              XMLATTR_TEXT, "type", "long", XMLATTR_LONG, "default",
                              static_cast<long long>(an->defval.l));
    else
      s = zlvwritexml_element(env, out, 0, "ZELVOAnnotation", 3, XMLATTR_TEXT, "name", an->name,
                              XMLATTR_TEXT, "type", "double", XMLATTR_DOUBLE, "default",
                              an->defval.d);
    // The loop number is written as the object's type attribute and is the value start_object
    // later stores as the kind. A kind with stored values that all equal the default still yields
    // an object element, just one without children.
    for (int kind = 0; s == 0 && kind < ANNOTATION_KINDS; ++kind) {
      const AnnotationValues &v = an->kind[kind];
      if (v.stored <= 0) continue;
      s = zlvwritexml_element(env, out, 0, "object", 1, XMLATTR_INT, "type", kind);
      for (int32_t k = 0; s == 0 && k < v.stored; ++k)
        if (differs(an, v.values, k))
          s = write_anno(env, out, an, object_name(lp, kind, k), k, v.values);
      if (s == 0) s = zlvwritexml_end_element(env, out, "object");
    }
    if (s == 0) s = zlvwritexml_end_element(env, out, "ZELVOAnnotation");
    if (s != 0) return s;
  }
  return 0;
}

// ---- reading ----------------------------------------------------------------

struct ReadState {
  ZLVENV *env;
  ZLVLP *lp;
  XmlParseContext *ctx;  // the parse in progress, for line numbers
  // The TAG_ value of the innermost open element, 0 outside the root. Each start routine compares
  // it with the one parent it accepts.
  int nesting;
  int32_t annotation;
  int32_t type;
  int kind;
  // Indices and values of the open object element, in parallel. Only the value array matching the
  // current type is allocated; the other stays null.
  int32_t *pend_index;
  int64_t *pend_long;
  double *pend_double;
  int32_t pend_count;
  int32_t pend_cap;
  // Set to 1 by the first failing handler and not cleared during the read; on_end checks it before
  // handing over pending values.
  int error;
  // Column and row indices ordered by name, built by find_object at the first lookup of that kind,
  // reused for the rest of the read and freed by read_into.
  int32_t *colsort;
  int32_t *rowsort;
};

// These values serve both as tag identifiers and as nesting states, so TAG_OTHER shares 0 with the
// state outside the root.
enum { TAG_OTHER = 0, TAG_ROOT = 1, TAG_ANNOTATION = 2, TAG_OBJECT = 3, TAG_ANNO = 4 };

const XmlTagEntry kTags[] = {{"ZELVOAnnotations", TAG_ROOT},
                              {"ZELVOAnnotation", TAG_ANNOTATION},
                              {"object", TAG_OBJECT},
                              {"anno", TAG_ANNO},
                              {nullptr, TAG_OTHER}};

int tag_id(const char *name) { return parsexml_tag_id(name, kTags); }

const char *attr(const char **atts, const char *name) { return parsexml_attr(name, nullptr, atts); }

// Reports the problem with the current line number and returns -1425, so a check can end with a
// single return. The message is skipped when no format is found, but the status is the same. It
// reads st->ctx, which the handlers set before doing anything else.
int fail(ReadState *st, const char *text) {
  const char *f = error_format(st->env, kXmlError);
  if (f != nullptr) {
    char format[ERROR_TEXT_CAPACITY];
    std::snprintf(format, sizeof format, "%s", f);
    message_printf(st->env, env_error_channel(st->env), format,
                   static_cast<long long>(parsexml_line(st->ctx)), text);
  }
  return -kXmlError;
}

// Attribute values with environment references expanded ("$(NAME)", "$$").
char *expand(Allocator *a, const char *text) { return parsexml_attr_string(a, text, 0); }

// Integer with base detection (0x hexadecimal, leading 0 octal); 0 or 1001.
int to_long(Allocator *a, const char *text, bool *valid, int64_t *value) {
  int ok = 0;
  const int s = parsexml_attr_long(a, text, 0, 1, &ok, value);
  *valid = ok != 0;
  return s;
}

int to_double(Allocator *a, const char *text, bool *valid, double *value) {
  int ok = 0;
  const int s = parsexml_attr_double(a, text, 1, &ok, value);
  *valid = ok != 0;
  return s;
}

// Object index of a name of the current kind: >= 0 found, -1 not found,
// -2 out of memory.
int32_t find_object(ReadState *st, const char *name) {
  LpData *d = st->lp->lpdata;
  Allocator *a = st->env->allocator;
  // Columns and rows are searched through a sorted index instead of the name set's own lookup. The
  // names stay in place and only the index array is ordered: for the names c, a, b it starts as 0,
  // 1, 2 and becomes 1, 2, 0.
  if (st->kind == 1 || st->kind == 2) {
    NameSet *set = st->kind == 1 ? d->colnames : d->rownames;
    int32_t **sorted = st->kind == 1 ? &st->colsort : &st->rowsort;
    const int32_t n = nameset_count(set);
    const char *const *names = nameset_names(set);
    // Built once per kind and read. At least one element is requested even for an empty set, so a
    // null result can be taken as out of memory rather than as an empty allocation.
    if (*sorted == nullptr) {
      *sorted = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(int32_t)));
      if (*sorted == nullptr) return -2;
      for (int32_t i = 0; i < n; ++i) (*sorted)[i] = i;
      mpsutil_sort_names(n, names, *sorted, nullptr);
    }
    return mpsutil_name_lookup(st->env, names, name, *sorted, n);
  }
  if (st->kind == 3 && d->sos != nullptr && d->sos->names != nullptr)
    return nameset_find(d->sos->names, name);
  if (st->kind == 4) {
    const NameSet *set = constraints_ind_names(st->lp);
    return set != nullptr ? nameset_find(set, name) : -1;
  }
  if (st->kind == 0) {
    const char *nm = zlvmultiobj_name(d->objset, 0);
    return nm != nullptr && std::strcmp(nm, name) == 0 ? 0 : -1;
  }
  if (st->kind == 5 && st->lp->qcdata != nullptr && st->lp->qcdata->names != nullptr) {
    const int32_t i = nameset_find(st->lp->qcdata->names, name);
    // An index at or beyond the current number of quadratic constraints counts as not found; -1
    // passes through unchanged.
    return i < st->lp->qcdata->count ? i : -1;
  }
  return -1;
}

// Tells whether the current kind has names at all. start_anno asks this before find_object, which
// for columns and rows uses the name set without a null test of its own.
bool has_names(const ReadState *st) {
  const LpData *d = st->lp->lpdata;
  switch (st->kind) {
    case 0:
      return zlvmultiobj_name(d->objset, 0) != nullptr;
    case 1:
      return d->colnames != nullptr;
    case 2:
      return d->rownames != nullptr;
    case 3:
      return d->sos != nullptr && d->sos->names != nullptr;
    case 4:
      return constraints_ind_names(st->lp) != nullptr;
    case 5:
      return st->lp->qcdata != nullptr && st->lp->qcdata->names != nullptr;
    default:
      return false;
  }
}

// Appends one index and value to the pending arrays. Duplicates are not detected: two entries for
// the same object are both kept, in document order.
int push_value(ReadState *st, int32_t index, int64_t lv, double dv) {
  Allocator *a = st->env->allocator;
  if (st->pend_count == st->pend_cap) {
    // Capacity runs 128, 256, 512 and so on up to 2^29 entries; a further growth request is
    // refused with 1001, which keeps the doubling within int32_t.
    if (st->pend_cap >= (int32_t(1) << 29)) return 1001;
    const int32_t cap = st->pend_cap == 0 ? 128 : 2 * st->pend_cap;
    void *pi = resize(a, st->pend_index, size_t(cap) * sizeof(int32_t));
    if (pi == nullptr) return 1001;
    st->pend_index = static_cast<int32_t *>(pi);
    if (st->type == ANNOTATION_LONG) {
      void *pv = resize(a, st->pend_long, size_t(cap) * sizeof(int64_t));
      if (pv == nullptr) return 1001;
      st->pend_long = static_cast<int64_t *>(pv);
    } else {
      void *pv = resize(a, st->pend_double, size_t(cap) * sizeof(double));
      if (pv == nullptr) return 1001;
      st->pend_double = static_cast<double *>(pv);
    }
    // Updated only after both arrays have grown. If the second resize fails, the index array is
    // larger than pend_cap says, but pend_cap never exceeds the real size of either array, and
    // free_pending releases both.
    st->pend_cap = cap;
  }
  st->pend_index[st->pend_count] = index;
  if (st->type == ANNOTATION_LONG)
    st->pend_long[st->pend_count] = lv;
  else
    st->pend_double[st->pend_count] = dv;
  ++st->pend_count;
  return 0;
}

void free_pending(ReadState *st) {
  Allocator *a = st->env->allocator;
  zlvsys_free(a, &st->pend_index);
  zlvsys_free(a, &st->pend_long);
  zlvsys_free(a, &st->pend_double);
  st->pend_count = st->pend_cap = 0;
}

// Creates the annotation as soon as its start tag is seen, so that the values inside have a
// target. The expanded copies of name and type are owned here and freed on every path after their
// allocation, which is why later failures set s instead of returning.
int start_annotation(ReadState *st, const char **atts) {
  if (st->nesting != TAG_ROOT) return fail(st, "unexpected <ZELVOAnnotation> tag");
  const char *name = attr(atts, "name");
  if (name == nullptr) return fail(st, "missing name attribute");
  const char *type = attr(atts, "type");
  if (type == nullptr) return fail(st, "missing type attribute");
  const char *def = attr(atts, "default");
  if (def == nullptr) return fail(st, "missing default attribute");
  Allocator *a = st->env->allocator;
  char *nm = expand(a, name);
  char *ty = expand(a, type);
  int s = 0;
  if (nm == nullptr || ty == nullptr) s = 1001;
  int32_t vt = 0;
  if (s == 0) {
    if (std::strcmp(ty, "long") == 0)
      vt = ANNOTATION_LONG;
    else if (std::strcmp(ty, "double") == 0)
      vt = ANNOTATION_DOUBLE;
    else
      s = fail(st, "invalid type attribute");
  }
  if (s == 0) {
    bool ok = false;
    // The count before creation is the index of the annotation about to be added. Long and double
    // annotations are counted separately, so a document with long, double, long yields 0, 0, 1.
    // The index is stored in the state only once creation has succeeded.
    const int32_t index = vt == ANNOTATION_LONG ? annotate_getnumlongannotations(st->env, st->lp)
                                                : annotate_getnumdblannotations(st->env, st->lp);
    if (vt == ANNOTATION_LONG) {
      int64_t v = 0;
      s = to_long(a, def, &ok, &v);
      if (s == 0 && !ok) s = fail(st, "invalid default attribute");
      if (s == 0) s = annotate_newlongannotation(st->env, st->lp, nm, v);
    } else {
      double v = 0;
      s = to_double(a, def, &ok, &v);
      if (s == 0 && !ok) s = fail(st, "invalid default attribute");
      if (s == 0) s = annotate_newdblannotation(st->env, st->lp, nm, v);
    }
    if (s == 0) {
      st->annotation = index;
      st->type = vt;
    }
  }
  zlvsys_free(a, &nm);
  zlvsys_free(a, &ty);
  return s;
}

int start_object(ReadState *st, const char **atts) {
  if (st->nesting != TAG_ANNOTATION) return fail(st, "unexpected <object> tag");
  const char *type = attr(atts, "type");
  if (type == nullptr) return fail(st, "missing type attribute");
  bool ok = false;
  int64_t v = 0;
  if (int s = to_long(st->env->allocator, type, &ok, &v)) return s;
  // The range is tested on the 64-bit value, before narrowing to int, so a huge number cannot wrap
  // into a valid kind.
  if (!ok || v < 0 || v >= ANNOTATION_KINDS) return fail(st, "invalid type attribute");
  st->kind = int(v);
  return 0;
}

// Resolves the object by name first and by index second. With name x1 and index 4, a column x1 now
// at position 7 gives 7; if the problem has no x1, position 4 is used, provided it is below the
// object count. This lets annotations follow objects that have moved since the file was written.
int start_anno(ReadState *st, const char **atts) {
  if (st->nesting != TAG_OBJECT) return fail(st, "unexpected <anno> tag");
  const char *value = attr(atts, "value");
  if (value == nullptr) return fail(st, "missing value attribute");
  const char *name = attr(atts, "name");
  const char *index = attr(atts, "index");
  if (name == nullptr && index == nullptr) return fail(st, "missing name or index attribute");
  Allocator *a = st->env->allocator;
  int32_t object = -1;
  if (name != nullptr && has_names(st)) {
    char *nm = expand(a, name);
    if (nm == nullptr) return 1001;
    object = find_object(st, nm);
    zlvsys_free(a, &nm);
    // Out of memory must not be mistaken for an unknown name, or the index would be used without
    // the lookup having taken place.
    if (object == -2) return 1001;
  }
  if (object < 0) {
    if (index == nullptr) return fail(st, "invalid name or index attribute");
    bool ok = false;
    int64_t v = 0;
    if (int s = to_long(a, index, &ok, &v)) return s;
    // The bound is the number of objects in the current problem, so an index from a larger problem
    // is rejected. For 10 columns, 9 is the last one accepted.
    const int32_t n = annotate_object_count(st->env, st->lp, st->kind);
    if (!ok || v < 0 || v >= n) return fail(st, "invalid name or index attribute");
    object = int32_t(v);
  }
  bool ok = false;
  int64_t lv = 0;
  double dv = 0;
  int s = st->type == ANNOTATION_LONG ? to_long(a, value, &ok, &lv) : to_double(a, value, &ok, &dv);
  if (s != 0) return s;
  if (!ok) return fail(st, "invalid value attribute");
  return push_value(st, object, lv, dv);
}

int on_start(ReadState *st, const char *name, const char **atts) {
  const int id = tag_id(name);
  int s = 0;
  switch (id) {
    case TAG_ROOT:
      if (st->nesting != 0) s = fail(st, "unexpected <ZELVOAnnotations> tag");
      break;
    case TAG_ANNOTATION:
      s = start_annotation(st, atts);
      break;
    case TAG_OBJECT:
      s = start_object(st, atts);
      break;
    case TAG_ANNO:
      s = start_anno(st, atts);
      break;
    default:
      return fail(st, "unknown tag");
  }
  // Set after the start routine, which needs the parent's state for its check. An anno element
  // therefore leaves the state at TAG_ANNO, which no start routine accepts as a parent, so nothing
  // can be nested inside it.
  st->nesting = id;
  return s;
}

int on_end(ReadState *st, const char *name) {
  int s = 0;
  switch (tag_id(name)) {
    case TAG_ANNO:
      st->nesting = TAG_OBJECT;
      break;
    case TAG_OBJECT:
      st->nesting = TAG_ANNOTATION;
      // Hands the collected values over in one call. An object without anno children makes no
      // call, and nothing is handed over once an error was recorded. The annotation index and type
      // are still valid here because they are reset only when the enclosing annotation closes.
      if (st->error == 0 && st->pend_count > 0) {
        if (st->type == ANNOTATION_LONG)
          s = annotate_setlongannotations(st->env, st->lp, st->annotation, st->kind,
                                          st->pend_count, st->pend_index, st->pend_long);
        else
          s = annotate_setdblannotations(st->env, st->lp, st->annotation, st->kind,
                                         st->pend_count, st->pend_index, st->pend_double);
      }
      st->kind = -1;
      // Must follow the set call, which reads these arrays. Releasing them here also lets the next
      // object start empty, possibly with the other value type.
      free_pending(st);
      break;
    case TAG_ANNOTATION:
      st->nesting = TAG_ROOT;
      st->annotation = -1;
      st->type = -1;
      break;
    case TAG_ROOT:
      st->nesting = 0;
      break;
    default:
      break;
  }
  return s;
}

// Adapter between the parser and on_start. The context is stored first because fail takes the line
// number from it.
int start_handler(XmlParseContext *ctx, void *user, const char *name, const char **atts) {
  ReadState *st = static_cast<ReadState *>(user);
  st->ctx = ctx;
  const int s = on_start(st, name, atts);
  if (s != 0) st->error |= 1;
  return s;
}

int end_handler(XmlParseContext *ctx, void *user, const char *name) {
  ReadState *st = static_cast<ReadState *>(user);
  st->ctx = ctx;
  const int s = on_end(st, name);
  if (s != 0) st->error |= 1;
  return s;
}

// The first handler failure stops the parse and is its result; malformed
// XML is reported as 1425.
int parse_stream(ReadState *st, ZLVFILE *stream) {
  XmlHandlerSet handlers{};
  handlers.user = st;
  handlers.start = start_handler;
  handlers.end = end_handler;
  return parsexml_parse(st->env->allocator, st->env, stream, &handlers);
}

// Reads into fresh sets; the problem's own sets come back when the read
// fails and are freed when it succeeds, so a damaged or missing file (or
// an empty path) does not cost the caller the annotations already set.
int read_into(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream) {
  AnnotationSet *old_d = lp->dannot, *old_l = lp->lannot;
  lp->dannot = nullptr;
  lp->lannot = nullptr;
  ReadState st{};
  st.env = env;
  st.lp = lp;
  st.annotation = -1;
  st.type = -1;
  st.kind = -1;
  int s = parse_stream(&st, stream);
  // A parse that stops inside an object element never reaches the end handler that frees these
  // arrays, so they are released here as well. After a complete parse they are already null.
  free_pending(&st);
  zlvsys_free(env->allocator, &st.colsort);
  zlvsys_free(env->allocator, &st.rowsort);
  if (s != 0) {
    // Drops whatever the failed read had created before the old pointers are put back; in the
    // other order the partial sets would be lost and the old ones freed.
    annotate_set_free(env->allocator, &lp->dannot);
    annotate_set_free(env->allocator, &lp->lannot);
    lp->dannot = old_d;
    lp->lannot = old_l;
  } else {
    annotate_set_free(env->allocator, &old_d);
    annotate_set_free(env->allocator, &old_l);
  }
  return s;
}

}  // namespace

// Writes a start tag, or a complete element when empty is nonzero. The variable arguments are n
// groups of type code, attribute name and value. The value must have exactly the type its code
// implies: const char pointer, int, long long or double. Callers therefore cast int64_t to long
// long. Only text values are escaped; tag and attribute names go out as given.
int zlvwritexml_element(ZLVENV *env, ZLVFILE *stream, int empty, const char *tag, int n, ...) {
  int s = put(stream, "<");
  if (s == 0) s = put(stream, tag);
  va_list ap;
  va_start(ap, n);
  for (int i = 0; s == 0 && i < n; ++i) {
    const int type = va_arg(ap, int);
    const char *name = va_arg(ap, const char *);
    s = put(stream, " ");
    if (s == 0) s = put(stream, name);
    if (s == 0) s = put(stream, "='");
    if (s != 0) break;
    char buf[32];
    switch (type) {
      case XMLATTR_TEXT: {
        const char *text = va_arg(ap, const char *);
        s = put_escaped(stream, text != nullptr ? text : "");
        break;
      }
      case XMLATTR_INT:
        std::snprintf(buf, sizeof buf, "%d", va_arg(ap, int));
        s = put(stream, buf);
        break;
      case XMLATTR_LONG:
        std::snprintf(buf, sizeof buf, "%lld", va_arg(ap, long long));
        s = put(stream, buf);
        break;
      // Every other code is read as a double, so a new attribute type needs its own case before
      // this one. A missing case would make va_arg fetch the wrong type.
      default:
        s = put_double(env, stream, va_arg(ap, double));
        break;
    }
    if (s == 0) s = put(stream, "'");
  }
  va_end(ap);
  if (s == 0) s = put(stream, empty ? "/>\n" : ">\n");
  return s;
}

// Closes an element that was started with empty equal to 0; the pairing is up to the caller, as no
// stack of open tags is kept.
int zlvwritexml_end_element(ZLVENV *, ZLVFILE *stream, const char *tag) {
  int s = put(stream, "</");
  if (s == 0) s = put(stream, tag);
  if (s == 0) s = put(stream, ">\n");
  return s;
}

int annotate_write(ZLVENV *env, ZLVLP *lp, const char *path) {
  Allocator *a = env->allocator;
  ZLVFILE *out = nullptr;
  int s = zlvio_open_stream(a, env, path, nullptr, nullptr, nullptr, nullptr, "w", nullptr, 0,
                            nullptr, "no_encoding", ZLVIO_COMPRESS_DETECT, &out);
  if (s != 0) return s;
  // Comes before write_set, which reads names and counts directly from the problem's data.
  s = cache_sync_lp(env, lp);
  if (s == 0) s = put(out, "<?xml version='1.0' encoding='utf-8'?>\n");
  if (s == 0) s = zlvwritexml_element(env, out, 0, "ZELVOAnnotations", 0);
  if (s == 0) s = write_set(env, lp, out, lp->dannot);
  if (s == 0) s = write_set(env, lp, out, lp->lannot);
  if (s == 0) s = zlvwritexml_end_element(env, out, "ZELVOAnnotations");
  // The stream is closed whatever the status, and the result of the close is the final one, so a
  // failure that shows up only then also removes the file. Only a failed open returns earlier,
  // without the unlink.
  s = zlvio_close_stream(a, s, &out);
  if (s != 0) utildisk_unlink(path);
  return s;
}

int annotate_write_benders(ZLVENV *env, ZLVLP *lp, const char *path) {
  // The problem's own annotations are set aside, so that only the
  // automatic partition is written.
  AnnotationSet *own_d = lp->dannot, *own_l = lp->lannot;
  lp->dannot = nullptr;
  lp->lannot = nullptr;
  int s = zlvbenders_annotation_partition(env, lp);
  if (s == 0) s = annotate_write(env, lp, path);
  // Frees the generated partition whether or not it was completed or written, then restores the
  // set-aside pointers. There is no early return between the two steps, so the problem gets its
  // own annotations back on failure too.
  annotate_set_free(env->allocator, &lp->lannot);
  annotate_set_free(env->allocator, &lp->dannot);
  lp->dannot = own_d;
  lp->lannot = own_l;
  return s;
}

int zlvannoio_readcopyannotations(ZLVENV *env, ZLVLP *lp, const char *path) {
  // Both checks come before any change to the problem: 1004 for a null path, 1003 for an empty
  // one.
  if (path == nullptr) return 1004;
  if (path[0] == 0) return 1003;
  ZLVFILE *in = nullptr;
  int s = zlvio_open_stream(env->allocator, env, path, nullptr, nullptr, nullptr, nullptr, "r",
                            nullptr, 0, nullptr, "no_encoding", ZLVIO_COMPRESS_DETECT, &in);
  if (s != 0) return s;
  s = read_into(env, lp, in);
  return zlvio_close_stream(env->allocator, s, &in);
}

// Same read from a memory block of the given length. The string parameter is unnamed and unused. A
// null buffer is accepted only together with length 0.
int zlvannoio_readcopyannotations_ext(ZLVENV *env, ZLVLP *lp, const char *, const void *buffer,
                                      int64_t length) {
  if (length < 0) return 1003;
  if (buffer == nullptr && length > 0) return 1004;
  static const char empty = 0;
  ZLVFILE *in = nullptr;
  // Here the path is null and the buffer is the source, so a null buffer is replaced by the
  // address of a static byte. The length stays 0, so that byte is not part of the input.
  int s = zlvio_open_stream(env->allocator, env, nullptr, buffer != nullptr ? buffer : &empty,
                            nullptr, nullptr, nullptr, "r", nullptr, uint64_t(length), nullptr,
                            "no_encoding", ZLVIO_COMPRESS_DETECT, &in);
  if (s != 0) return s;
  s = read_into(env, lp, in);
  return zlvio_close_stream(env->allocator, s, &in);
}
