// LP-syntax display of indicator and piecewise-linear constraints and the
// writers of node records into an LP line buffer.
#include "zelvo/fileio/mipbblin_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/zlvutility.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// The getter's return code is ignored. Because v starts at 0, a call that leaves it unwritten
// yields 0.
int32_t datacheck_of(ZLVENV *env) {
  int32_t v = 0;
  zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v);
  return v;
}

// Column names of the problem, or generated defaults x1, x2, ...
struct ColumnNames {
  // Kept for its allocator, which the destructor needs. It must outlive this object.
  ZLVENV *env;
  char **names = nullptr;  // owned array of pointers
  char *store = nullptr;   // owned text of generated names
  int build(ZLVLP *lp) {
    const LpData *d = lp->lpdata;
    const int32_t n = d->cols;
    // At least one slot is requested, so a problem without columns doesn't ask for a zero-sized
    // block whose null result would read as out of memory.
    names = static_cast<char **>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(char *)));
    if (names == nullptr) return 1001;
    // Stored names are used only if the set covers all n columns. Otherwise every column gets a
    // generated name, so the two kinds are never mixed. The text stays owned by the name set; the
    // const_cast only fits the pointer type.
    if (d->colnames != nullptr && nameset_count(d->colnames) >= n) {
      for (int32_t j = 0; j < n; ++j) names[j] = const_cast<char *>(nameset_getname(d->colnames, j));
      return 0;
    }
    // Sixteen bytes per name are enough: 'x', at most ten digits and the terminator take 12.
    store = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(n > 0 ? n : 1) * 16));
    if (store == nullptr) return 1001;
    for (int32_t j = 0; j < n; ++j) {
      names[j] = store + size_t(j) * 16;
      std::snprintf(names[j], 16, "x%lld", static_cast<long long>(j) + 1);
    }
    return 0;
  }
  // Runs on every return path of the display functions, including after a failed build. Borrowed
  // name text is not freed here, since store stays null in that case.
  ~ColumnNames() {
    zlvsys_free(env->allocator, &names);
    zlvsys_free(env->allocator, &store);
  }
};

// Falls back to the letter and a one-based number when there is no name set: 'p' with i = 0 gives
// "p1". A generated name lives in buffer, which needs 16 bytes, and is overwritten by the next
// call using the same buffer.
const char *constraint_name(const NameSet *names, int32_t letter, int32_t i, char *buffer) {
  if (names != nullptr) return nameset_getname(names, i);
  std::snprintf(buffer, 16, "%c%lld", letter, static_cast<long long>(i) + 1);
  return buffer;
}

// Selection by pattern: flags per constraint and the first and last match.
int select(ZLVENV *env, ZLVLP *lp, const NameSet *names, int32_t letter, int32_t count,
           const char *pattern, int32_t **flags, int32_t *begin, int32_t *end) {
  char **list = static_cast<char **>(zlvsys_calloc(env->allocator, size_t(count > 0 ? count : 1), sizeof(char *)));
  char *store = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(count > 0 ? count : 1) * 16));
  int s = (list == nullptr || store == nullptr) ? 1001 : 0;
  // Each generated name gets its own 16-byte slot, because all names must exist at once for the
  // pattern search.
  for (int32_t i = 0; s == 0 && i < count; ++i)
    list[i] = const_cast<char *>(constraint_name(names, letter, i, store + size_t(i) * 16));
  int64_t first = -1, last = -2;
  if (s == 0)
    s = util_find_names_by_pattern(env, lp, list, count, char(letter), pattern, &first, &last, flags);
  // The names can go before the flags are read, as the flags are indexed by constraint number.
  zlvsys_free(env->allocator, &list);
  zlvsys_free(env->allocator, &store);
  if (s != 0) return s;
  *begin = -1;
  *end = -2;
  // The range is derived from the flags themselves. With matches at 2 and 5 it becomes 2..5, and
  // constraints 3 and 4 inside it still have to be skipped by flag. Without a match it stays
  // -1..-2, which callers detect by the negative begin.
  for (int32_t i = 0; i < count; ++i) {
    if (!(*flags)[i]) continue;
    if (*begin < 0) *begin = i;
    *end = i;
  }
  return 0;
}

// Writes the sign itself and passes the formatter the magnitude: -2.5 gives '-' followed by the
// text of 2.5. The returned length includes the sign, and negative zero gets none because it is
// not below 0.
int64_t put_number(ZLVENV *env, char *dest, double v, int *status) {
  int64_t n = 0;
  if (v < 0) dest[n++] = '-';
  n += lpwrite_format_number(env->allocator, dest + n, datacheck_of(env), status, std::abs(v));
  return n;
}

}  // namespace

int mipbblin_row_write(const GcLinRow *row, ZLVENV *env, ZLVLP *lp, LpLineBuffer *buffer,
                       const char *const *colnames) {
  int s = lpwrite_terms(env, buffer, lp->lpdata->cols, row->indices, row->values, row->count,
                        colnames, "");
  if (s != 0) return s;
  // Only 'L' and 'G' are turned to lower case; any other sense is passed on unchanged.
  const char sense = row->sense == 'L' ? 'l' : row->sense == 'G' ? 'g' : row->sense;
  return lpwrite_linebuf_rhs(env, buffer, sense, row->rhs);
}

int mipbblin_vec_write(const GcLinExpr *form, ZLVENV *env, ZLVLP *lp, LpLineBuffer *buffer,
                       const char *const *colnames) {
  return lpwrite_terms(env, buffer, lp->lpdata->cols, form->indices, form->values, form->count,
                       colnames, "");
}

int mipbblin_ivec_write_names(const GcIndexList *list, ZLVENV *env, ZLVLP *, LpLineBuffer *buffer,
                              const char *const *colnames) {
  for (int32_t i = 0; i < list->count; ++i) {
    // The write position is taken from fill on each pass, since the previous name has been
    // committed by then.
    char *p = buffer->line + buffer->fill;
    const int64_t n = std::snprintf(p, size_t(LPTEXT_LINE_BYTES - buffer->fill), " %.255s ",
                                    colnames[list->indices[i]]);
    lpwrite_linebuf_commit(env, buffer, n);
  }
  return 0;
}

int mipbblin_display_indicators(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t begin,
                                int32_t end, const char *pattern) {
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr) return 0;
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  const GcKindEntry &ke = b->kinds[GC_KIND_INDICATOR];
  if (ke.count == 0) {
    message_printf(env, channel, "There are no indicator constraints.\n");
    return 0;
  }
  ColumnNames cn{env};
  int s = cn.build(lp);
  if (s != 0) return s;
  int32_t *flags = nullptr;
  if (pattern != nullptr) {
    // A pattern replaces the caller's begin and end with the range of its matches.
    s = select(env, lp, ke.names, 'i', ke.count, pattern, &flags, &begin, &end);
    if (s != 0) return s;
    if (begin < 0) {
      message_printf(env, channel, "No indicator constraints match '%s'.\n", pattern);
      zlvsys_free(env->allocator, &flags);
      return 0;
    }
  }
  // Clamps the caller's range to existing constraints: -3..100 with five constraints becomes 0..4.
  // An inverted range prints nothing.
  begin = std::max(begin, 0);
  end = std::min(end, ke.count - 1);
  char buffer[16];
  int64_t longest = 0;
  for (int32_t i = begin; i <= end; ++i)
    if (flags == nullptr || flags[i])
      longest = std::max(longest, int64_t(std::strlen(constraint_name(ke.names, 'i', i, buffer))));
  // The label width is the longest selected name plus two, capped at 32: 5 gives 7, 40 gives 32.
  LpLineBuffer *lb = lpwrite_linebuf_new(env, channel, std::min<int64_t>(longest + 2, 32), &s);
  // The indicator kind's own text writer (every indicator has one).
  const GcKindOps *ops = mipbblin_kind_registry[GC_KIND_INDICATOR];
  // The test of s also covers a failed buffer creation, so lb is not used then.
  for (int32_t i = begin; s == 0 && i <= end; ++i) {
    if (flags != nullptr && !flags[i]) continue;
    s = ops->write_lp(ke.elements[i]->data, constraint_name(ke.names, 'i', i, buffer), env, lp, lb,
                      cn.names);
  }
  lpwrite_linebuf_free(env, &lb);
  zlvsys_free(env->allocator, &flags);
  return s;
}

int mipbblin_display_pwl(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, const char *title,
                         int32_t begin, int32_t end, const int32_t *given, const char *pattern) {
  GconstrBlock *b = lp->lpdata->gconstr;
  if (b == nullptr) return 0;
  mipbblin_apply_colmap(b, detmt_env_clock(env));
  const GcKindEntry &ke = b->kinds[GC_KIND_PWL];
  if (ke.count == 0) {
    message_printf(env, channel, "There are no piecewise linear constraints.\n");
    return 0;
  }
  ColumnNames cn{env};
  int s = cn.build(lp);
  if (s != 0) return s;
  int32_t *flags = nullptr;
  // sel is the selection in force: the caller's given flags, or the pattern's matches, which
  // replace them. Only flags is freed at the end; given stays the caller's.
  const int32_t *sel = given;
  if (pattern != nullptr) {
    s = select(env, lp, ke.names, 'p', ke.count, pattern, &flags, &begin, &end);
    if (s != 0) return s;
    if (begin < 0) {
      message_printf(env, channel, "No piecewise linear constraints match '%s'.\n", pattern);
      zlvsys_free(env->allocator, &flags);
      return 0;
    }
    sel = flags;
  }
  begin = std::max(begin, 0);
  end = std::min(end, ke.count - 1);
  char buffer[16];
  int64_t longest = 0;
  for (int32_t i = begin; i <= end; ++i)
    if (sel == nullptr || sel[i])
      longest = std::max(longest, int64_t(std::strlen(constraint_name(ke.names, 'p', i, buffer))));
  const int64_t width = std::min<int64_t>(longest + 2, 32);
  LpLineBuffer *lb = lpwrite_linebuf_new(env, channel, width, &s);
  // The title appears only once there is something to select from and a line buffer exists; the
  // early returns above print their message without it.
  if (s == 0 && title != nullptr) message_printf(env, channel, "%s\n", title);
  for (int32_t i = begin; s == 0 && i <= end; ++i) {
    if (sel != nullptr && !sel[i]) continue;
    GcPwlInfo info{};
    s = constraints_pwl_getinfo(env, lp, i, &info);
    if (s != 0) break;
    char *p = lb->line + lb->fill;
    int64_t n = lpwrite_label(p, width, constraint_name(ke.names, 'p', i, buffer));
    lpwrite_linebuf_commit(env, lb, n);
    p = lb->line + lb->fill;
    // Prints "y = x", leaving a name empty if its index is negative. Two names cut at 255
    // characters plus separators need at most 515 bytes with the terminator, within the 600
    // allowed.
    n = std::snprintf(p, 600, " %.255s = %.255s", info.y >= 0 ? cn.names[info.y] : "",
                      info.x >= 0 ? cn.names[info.x] : "");
    lpwrite_linebuf_commit(env, lb, n);
    p = lb->line + lb->fill;
    p[0] = ' ';
    // The 1 counts the leading space, which is stored directly and not by put_number.
    n = 1 + put_number(env, p + 1, info.preslope, &s);
    if (s != 0) break;
    lpwrite_linebuf_commit(env, lb, n);
    // Breakpoints follow the slope before the first one, each as " (x, y)". A point is committed
    // only when complete, so a failed number leaves no partial point in the buffer.
    for (int32_t k = 0; s == 0 && k < info.npoints; ++k) {
      p = lb->line + lb->fill;
      n = 0;
      p[n++] = ' ';
      p[n++] = '(';
      n += put_number(env, p + n, info.xs[k], &s);
      p[n++] = ',';
      p[n++] = ' ';
      n += put_number(env, p + n, info.ys[k], &s);
      p[n++] = ')';
      if (s == 0) lpwrite_linebuf_commit(env, lb, n);
    }
    if (s != 0) break;
    p = lb->line + lb->fill;
    p[0] = ' ';
    // The slope after the last breakpoint closes the constraint, which is then flushed before the
    // next label is written.
    n = 1 + put_number(env, p + 1, info.postslope, &s);
    if (s != 0) break;
    lpwrite_linebuf_commit(env, lb, n);
    lpwrite_linebuf_flush(env, lb);
  }
  // Errors inside the loop break out instead of returning, so the buffer and flags are released
  // here in those cases too.
  lpwrite_linebuf_free(env, &lb);
  zlvsys_free(env->allocator, &flags);
  return s;
}
