// Sections of an algebraic model file: objective, rows, bounds and the
// variable-type lists, each built line by line in a line buffer.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "zelvo/simplex/stubs_link.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A bound at or beyond this size, on either side, is written as infinite.
constexpr double kInf = 1e20;
constexpr int64_t kMaxLabelWidth = 32;

// Reports a failure once on the error channel and returns its code.
int fail(ZLVENV *env, int status) {
  // A zero or negative status comes back with its sign turned and without a report: -1200 gives
  // 1200, and nothing is printed.
  if (status <= 0) return -status;
  error_report(env, &status);
  return status;
}

// Problem check, change flush and range check shared by the sections.
int prepare(ZLVENV *env, ZLVLP *lp, int64_t first, int64_t last, int64_t count) {
  // Callers work out count before this runs, so they test the problem pointer themselves and pass
  // 0 for a bad one. The check here comes first, so such a call ends with 1009 and not with the
  // 1200 that a count of 0 would give.
  if (!ouris_is_problem(lp)) return 1009;
  const int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // Both ends are inclusive, so a section with no items has no valid range: count 0 gives 1200 for
  // any first and last.
  if (last < first || first < 0 || last >= count) return 1200;
  return 0;
}

int32_t datacheck_of(ZLVENV *env) {
  int32_t v = 0;
  zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &v);
  return v;
}

// Scaling counts only when both factor arrays are present; otherwise the factor is 1.0 and values
// go out as stored. A matrix entry is multiplied by its row and column factors, an objective
// coefficient by the column factor alone, a right-hand side by the row factor alone.
double col_factor(const LpData *d, int32_t j) {
  return d->act_colscale != nullptr && d->act_rowscale != nullptr ? d->act_colscale[j] : 1.0;
}
double row_factor(const LpData *d, int32_t i) {
  return d->act_colscale != nullptr && d->act_rowscale != nullptr ? d->act_rowscale[i] : 1.0;
}

// Pointers to the structural column names (null entries: default names).
struct ColumnNames {
  // There is no destructor, so each function that fills this must free the array itself before it
  // returns.
  const char **names = nullptr;
};

int column_names(ZLVENV *env, const LpData *d, ColumnNames *out) {
  return lpwrite_column_names(env, d, &out->names);
}

// Name of row i, default c<i+1> (buffer of 16 bytes).
const char *row_name(const LpData *d, int32_t i, char *buffer) {
  // The result may point into buffer, so it holds only until the next call with the same buffer.
  // The index is widened before 1 is added, which keeps the largest index from overflowing; row 0
  // becomes c1.
  const char *s = d->rownames != nullptr ? nameset_getname(d->rownames, i) : nullptr;
  if (s != nullptr) return s;
  std::snprintf(buffer, 16, "c%lld", static_cast<long long>(i) + 1);
  return buffer;
}

// Two characters are added to the longest label and the sum is capped: 5 gives 7, 30 gives 32, and
// 31 or more also gives 32.
int64_t label_width(int64_t longest) {
  const int64_t w = longest + 2;
  return w < kMaxLabelWidth ? w : kMaxLabelWidth;
}

// Appends text + number at p + *n; 0 or the number format's status.
int attribute_text(ZLVENV *env, char *p, int64_t *n, int32_t check, const char *text, double v) {
  const int64_t t = int64_t(std::strlen(text));
  std::memcpy(p + *n, text, size_t(t));
  *n += t;
  // The sign is placed here, ahead of the digits. The position moves on even when the number
  // format fails, so on a nonzero status the caller must drop the text.
  if (v < 0) p[(*n)++] = '-';
  int status = 0;
  *n += lpwrite_format_number(env->allocator, p + *n, check, &status, v);
  return status;
}

// Label of objective k. Without an objective name set the objectives are
// obj1, obj2, ... by position; an empty name in a set is obj1, whatever
// its position. `buffer` holds 16 bytes.
const char *objective_label(const ObjectiveSet *set, int32_t k, char *buffer) {
  if (set == nullptr || set->names == nullptr) {
    std::snprintf(buffer, 16, "obj%lld", static_cast<long long>(k) + 1);
    return buffer;
  }
  const char *name = rwutil_link->zlvmultiobj_name(set, k);
  return name != nullptr && name[0] != 0 ? name : "obj1";
}

// The quadratic objective ½ x'Qx as " + [ x ^2 + 2 x * y ... ] / 2": each
// diagonal entry and each pair of the lower triangle once, in the user's
// scaling, one piece per term (the bracket opens in the first) so that
// lines break between terms. Signs and coefficients follow the linear
// term rules, starting afresh inside the bracket.
int quadratic_terms(ZLVENV *env, ZLVLP *lp, LpLineBuffer *b, const char *const *names,
                    int32_t check, int32_t *started) {
  // A problem without a quadratic part writes nothing and leaves started alone, so a constant that
  // follows is treated as if this call had not been made.
  if (lp->qpdata == nullptr || lp->qpdata->q == nullptr) return 0;
  const QMatrix *q = lp->qpdata->q;
  const LpData *d = lp->lpdata;
  if (q->nquad == 0) return 0;
  char def1[32], second[LPTEXT_NAME_MAX + 1];
  auto name = [&](int32_t j, char *def) {
    const char *nm = names != nullptr ? names[j] : nullptr;
    if (nm != nullptr) return nm;
    std::snprintf(def, 32, "x%lld", static_cast<long long>(j) + 1);
    return static_cast<const char *>(def);
  };
  // The plus sign is needed only when linear terms come before the bracket.
  const char *opening = *started ? " + [" : " [";
  int32_t inner = 0;  // a term has been written inside the bracket
  auto piece = [&](double v, int32_t i, int32_t j) {
    char *p = b->line + b->fill;
    int64_t n = 0;
    // Clearing the pointer makes the opening appear once. If no term is written it stays set, and
    // the closing code after the loop then puts the opening out itself.
    if (opening != nullptr) {
      n = static_cast<int64_t>(std::strlen(opening));
      std::memcpy(p, opening, static_cast<size_t>(n));
      opening = nullptr;
    }
    int status = 0;
    n += lpwrite_format_term(env->allocator, p + n, check, name(i, def1), &inner, &status, v);
    if (status != 0) {
      // The piece was never committed, so ending the line at the old fill removes it.
      b->line[b->fill] = 0;
      return status;
    }
    if (i == j) {
      std::memcpy(p + n, " ^2", 3);
      n += 3;
    } else {
      // The second name gets its own buffer: def1 may still hold the first default name while this
      // one is made.
      char def2[32];
      const int64_t len = lpwrite_copy_name(second, name(j, def2));
      std::memcpy(p + n, " * ", 3);
      std::memcpy(p + n + 3, second, static_cast<size_t>(len));
      n += 3 + len;
    }
    // The copies above bring no end byte along, so the text is closed by hand before the commit.
    p[n] = 0;
    lpwrite_linebuf_commit(env, b, n);
    return 0;
  };
  for (int32_t k = 0; k < q->nquad; ++k) {
    const int32_t j = q->qlist[k];
    if (q->diagonal) {
      // A diagonal entry belongs to the square of one column, so the column factor applies twice:
      // an entry of 4 with factor 0.5 is written as 1.
      if (int s = piece(q->diag[j] * col_factor(d, j) * col_factor(d, j), j, j)) return s;
      continue;
    }
    for (int64_t t = q->beg[j]; t < q->beg[j] + q->cnt[j]; ++t) {
      const int32_t i = q->rowind[t];
      // Entries above the diagonal are dropped, and the mirrored entry below it is doubled to
      // stand for both. For Q with rows (2, 3) and (3, 4) the pieces carry 2 for x1 squared, 6 for
      // x1 * x2 and 4 for x2 squared, all divided by 2 after the bracket.
      if (i < j) continue;
      const double v = q->val[t] * col_factor(d, i) * col_factor(d, j);
      if (int s = piece(i == j ? v : 2 * v, j, i)) return s;
    }
  }
  char *p = b->line + b->fill;
  int64_t n = 0;
  if (opening != nullptr) n = std::snprintf(p, 8, "%s", opening);  // no term was listed
  n += std::snprintf(p + n, 8, " ] / 2");
  // The bracket then counts as a written term, so a positive constant after it gets a plus sign.
  lpwrite_linebuf_commit(env, b, n);
  *started = 1;
  return 0;
}

// Objective k: label, attributes of a multi-objective problem on the label
// line, terms and constant. Objective 0 is the problem's own objective.
int lpwrite_objective(ZLVENV *env, ZLVLP *lp, LpLineBuffer *b, const unsigned char *used,
                    const char *const *names, int32_t k, bool multi) {
  const LpData *d = lp->lpdata;
  const ObjectiveSet *set = d->objset;
  const int32_t check = datacheck_of(env);
  char label[16];
  const char *objname = objective_label(set, k, label);
  char *p = b->line + b->fill;
  int64_t n = lpwrite_label(p, 0, objname);
  // In the multi-objective case the commit waits until the attributes have been added behind the
  // label.
  if (!multi) lpwrite_linebuf_commit(env, b, n);
  if (multi) {
    double offset = 0, weight = 1, abstol = 0, reltol = 0;
    int32_t priority = 0;
    rwutil_link->zlvmultiobj_get_fields(set, k, &offset, &weight, &priority, &abstol, &reltol);
    // The attributes and the label are one piece: the readers take the
    // attributes only on the label's line, so no break may fall before them.
    n += std::snprintf(p + n, 32, " Priority=%d", priority);
    int s = attribute_text(env, p, &n, check, " Weight=", weight);
    if (s == 0) s = attribute_text(env, p, &n, check, " AbsTol=", abstol);
    if (s == 0) s = attribute_text(env, p, &n, check, " RelTol=", reltol);
    if (s != 0) {
      b->line[b->fill] = 0;
      return s;
    }
    lpwrite_linebuf_commit(env, b, n);
    lpwrite_linebuf_flush(env, b);
    // The terms start on the next line, indented by the label width.
    std::memset(b->line, ' ', size_t(b->indent));
    b->fill = b->indent;
    b->line[b->fill] = 0;
  }
  int32_t started = 0;
  char defname[32];
  auto term = [&](int32_t j, double c) {
    const char *name = names != nullptr ? names[j] : nullptr;
    if (name == nullptr) {
      std::snprintf(defname, sizeof defname, "x%lld", static_cast<long long>(j) + 1);
      name = defname;
    }
    int status = 0;
    const int32_t was = started;
    // The comparison is also true for negative zero, so that value is passed on as plain zero. A
    // failed term puts the started flag back, as the term never reached the line.
    const int64_t len = lpwrite_format_term(env->allocator, b->line + b->fill, check, name,
                                            &started, &status, c == 0.0 ? 0.0 : c);
    if (status != 0) {
      started = was;
      b->line[b->fill] = 0;
      return status;
    }
    lpwrite_linebuf_commit(env, b, len);
    return 0;
  };
  // This is the constant of objective 0; another objective replaces it with the offset in its own
  // record.
  double constant = d->objoffset;
  if (k == 0) {
    for (int32_t j = 0; j < d->cols; ++j) {
      const double c = d->obj[j] * col_factor(d, j);
      // A zero coefficient is left out only for a column marked as used. An unmarked column is
      // written with its zero, so that its name still occurs in the text.
      if (c == 0.0 && used[j]) continue;
      if (int s = term(j, c)) return s;
    }
  } else {
    // Values in the records are written as they stand, without the column factor that objective 0
    // needs.
    const ObjectiveRecord &r = set->records[k];
    for (int32_t t = 0; t < r.nzcnt; ++t) {
      const int32_t j = r.ind[t];
      if (r.val[t] == 0.0 && used[j]) continue;
      if (int s = term(j, r.val[t])) return s;
    }
    constant = r.offset;
  }
  // The quadratic part belongs to objective 0 alone; it follows the linear terms and precedes the
  // constant.
  if (k == 0) {
    const int s = quadratic_terms(env, lp, b, names, check, &started);
    if (s != 0) return s;
  }
  // A zero constant writes nothing. Since the sign is written separately, the number is formatted
  // from its absolute value: -5 gets a minus sign, 5 gets a plus sign after other terms and no
  // sign when it stands alone.
  if (constant != 0.0) {
    p = b->line + b->fill;
    n = 0;
    if (constant < 0) {
      p[n++] = ' ';
      p[n++] = '-';
    } else if (started) {
      p[n++] = ' ';
      p[n++] = '+';
    }
    p[n++] = ' ';
    int status = 0;
    n += lpwrite_format_number(env->allocator, p + n, check, &status, std::fabs(constant));
    if (status != 0) {
      b->line[b->fill] = 0;
      return status;
    }
    lpwrite_linebuf_commit(env, b, n);
  }
  lpwrite_linebuf_flush(env, b);
  return 0;
}

// Row-wise copy of the matrix over all columns including range columns,
// each row's entries in increasing column order.
struct RowCopy {
  // Entries of row i lie from beg[i] up to, but not including, beg[i + 1], so beg has one slot
  // more than there are rows. The pointers start as null so that free_rows can be called after a
  // build that failed halfway.
  int64_t *beg = nullptr;
  int32_t *ind = nullptr;
  double *val = nullptr;
};

int build_rows(ZLVENV *env, const LpData *d, RowCopy *r) {
  Allocator *a = env->allocator;
  const int32_t m = d->rows, w = d->wcols;
  int64_t nz = 0;
  for (int32_t j = 0; j < w; ++j) nz += d->matcnt[j];
  // The counting below relies on beg starting at zero. The extra element in the other two arrays
  // avoids a request for zero bytes when the matrix is empty.
  r->beg = static_cast<int64_t *>(zlvsys_calloc(a, static_cast<size_t>(m) + 1, sizeof(int64_t)));
  r->ind = static_cast<int32_t *>(zlvsys_malloc(a, static_cast<size_t>(nz + 1) * sizeof(int32_t)));
  r->val = static_cast<double *>(zlvsys_malloc(a, static_cast<size_t>(nz + 1) * sizeof(double)));
  // Arrays already obtained stay in r; the caller releases them through free_rows, after a failure
  // as well.
  if (r->beg == nullptr || r->ind == nullptr || r->val == nullptr) return 1001;
  for (int32_t j = 0; j < w; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      // Each count goes one slot too far on purpose, so that a running sum turns the counts into
      // start positions. Rows with 2, 0 and 3 entries give 0, 2, 0, 3 and then 0, 2, 2, 5.
      if (i >= 0 && i < m) ++r->beg[i + 1];
    }
  for (int32_t i = 0; i < m; ++i) r->beg[i + 1] += r->beg[i];
  int64_t *fill = static_cast<int64_t *>(zlvsys_malloc(a, static_cast<size_t>(m + 1) * sizeof(int64_t)));
  if (fill == nullptr) return 1001;
  // The copy holds the next free position of each row and moves during the second pass, while beg
  // keeps the starts.
  std::memcpy(fill, r->beg, static_cast<size_t>(m + 1) * sizeof(int64_t));
  // Columns are visited in increasing order, and this alone puts each row's entries in increasing
  // column order without a sort.
  for (int32_t j = 0; j < w; ++j)
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      // This must skip the same entries as the counting pass; otherwise a row would run into the
      // space of the next one.
      if (i < 0 || i >= m) continue;
      const int64_t at = fill[i]++;
      r->ind[at] = j;
      r->val[at] = d->matval[k] * row_factor(d, i) * col_factor(d, j);
    }
  zlvsys_free(a, &fill);
  return 0;
}

void free_rows(ZLVENV *env, RowCopy *r) {
  zlvsys_free(env->allocator, &r->beg);
  zlvsys_free(env->allocator, &r->ind);
  zlvsys_free(env->allocator, &r->val);
}

}  // namespace

int lpwrite_objectives(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last) {
  int s = prepare(env, lp, first, last, ouris_is_problem(lp) ? rwutil_link->zlvmultiobj_count(env, lp) : 0);
  if (s != 0) return fail(env, s);
  const LpData *d = lp->lpdata;
  const bool multi = stubs_link->zlvmultiobj_is_multiobj(lp) != 0;
  // The heading goes straight to the channel, before the line buffer exists, and so comes ahead of
  // the objective lines.
  message_printf(env, channel, "%s\n",
                 d->objsen == 1 ? (multi ? "Minimize multi-objectives" : "Minimize")
                                : (multi ? "Maximize multi-objectives" : "Maximize"));
  Allocator *a = env->allocator;
  unsigned char *used =
      static_cast<unsigned char *>(zlvsys_calloc(a, static_cast<size_t>(d->cols) + 1, 1));
  ColumnNames names;
  LpLineBuffer *b = nullptr;
  if (used == nullptr) s = 1001;
  if (s == 0) s = column_names(env, d, &names);
  if (s == 0) {
    int32_t all = 0;
    zlvparams_get_int(env, LPWRITE_PARAM_ALLUSED, &all);
    // A column is marked when the parameter asks for it, when it has matrix entries, or when
    // objective 0 is in the range and has a nonzero coefficient there. Columns left at 0 get an
    // explicit zero term from lpwrite_objective.
    for (int32_t j = 0; j < d->cols; ++j)
      used[j] = all != 0 || d->matcnt[j] > 0 || (first == 0 && d->obj[j] != 0.0);
    const ObjectiveSet *set = d->objset;
    // The loop starts at 1 or later because the coefficients of objective 0 are taken from d->obj
    // and not from a record.
    for (int32_t k = first > 1 ? first : 1; set != nullptr && k <= last; ++k)
      for (int32_t t = 0; t < set->records[k].nzcnt; ++t)
        if (set->records[k].val[t] != 0.0) used[set->records[k].ind[t]] = 1;
    // Label width from the longest objective label.
    int64_t longest = 0;
    char label[16];
    // The width comes from the requested objectives only, so it can differ between ranges of the
    // same problem.
    for (int32_t k = first; k <= last; ++k)
      longest = std::max(longest, zlvicu_utf8_count_chars(objective_label(set, k, label)));
    b = lpwrite_linebuf_new(env, channel, label_width(longest), &s);
  }
  for (int32_t k = first; s == 0 && k <= last; ++k)
    s = lpwrite_objective(env, lp, b, used, names.names, k, multi);
  lpwrite_linebuf_free(env, &b);
  zlvsys_free(a, &names.names);
  zlvsys_free(a, &used);
  return s != 0 ? fail(env, s) : 0;
}

// The whole matrix is turned into a row-wise copy first, even for a narrow range, because the
// stored matrix is by column and one row can't be picked out directly.
int lpwrite_rows(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last,
                 int comment) {
  int s = prepare(env, lp, first, last, ouris_is_problem(lp) ? lp->lpdata->rows : 0);
  if (s != 0) return fail(env, s);
  const LpData *d = lp->lpdata;
  char buffer[16];
  int64_t longest = 0;
  for (int32_t i = first; i <= last; ++i) {
    const int64_t k = zlvicu_utf8_count_chars(row_name(d, i, buffer));
    if (k > longest) longest = k;
  }
  const int64_t width = label_width(longest);
  RowCopy r;
  ColumnNames names;
  LpLineBuffer *b = nullptr;
  s = build_rows(env, d, &r);
  if (s == 0) s = column_names(env, d, &names);
  if (s == 0) b = lpwrite_linebuf_new(env, channel, width, &s);
  // The flag is set before the first label is committed, so it holds for the whole range.
  if (s == 0) b->comment = comment != 0;
  for (int32_t i = first; s == 0 && i <= last; ++i) {
    // The name may lie in buffer, and it is used again by lpwrite_terms, so buffer must not be
    // filled anew within one pass of the loop.
    const char *name = row_name(d, i, buffer);
    const int64_t n = lpwrite_label(b->line + b->fill, width, name);
    lpwrite_linebuf_commit(env, b, n);
    s = lpwrite_terms(env, b, d->cols, r.ind + r.beg[i], r.val + r.beg[i], r.beg[i + 1] - r.beg[i],
                      names.names, name);
    if (s == 0) s = lpwrite_linebuf_rhs(env, b, d->sense[i], d->rhs[i] * row_factor(d, i));
    if (s == 0) lpwrite_linebuf_flush(env, b);
  }
  lpwrite_linebuf_free(env, &b);
  zlvsys_free(env->allocator, &names.names);
  free_rows(env, &r);
  return s != 0 ? fail(env, s) : 0;
}

int lpwrite_bounds(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last) {
  int s = prepare(env, lp, first, last, ouris_is_problem(lp) ? lp->lpdata->wcols : 0);
  if (s != 0) return fail(env, s);
  const LpData *d = lp->lpdata;
  const int32_t check = datacheck_of(env);
  LpLineBuffer *b = lpwrite_linebuf_new(env, channel, 0, &s);
  char name[LPTEXT_NAME_MAX + 40];
  char lo[64], up[64];
  for (int32_t j = first; s == 0 && j <= last; ++j) {
    const char t = d->ctype != nullptr ? d->ctype[j] : 'C';
    double l = 0, u = 0;
    query_unscaled_bounds(d, j, &l, &u);
    if (!(l != 0.0 || std::isnan(l) || u < kInf || t == 'I' || t == 'B')) continue;
    lpwrite_column_name(lp, j, name);
    const bool upinf = u >= kInf, loinf = l <= -kInf;
    // The first failure is kept in s, so a good second number can't hide a bad first one.
    auto value = [&](char *dest, double v, int sign_position) {
      int st = 0;
      lpwrite_format_signed(env->allocator, dest, check, sign_position, &st, v);
      if (st != 0 && s == 0) s = st;
    };
    char *p = b->line;
    int n = 0;
    // The order of the cases matters: the infinite ones come first, so the equality and the
    // two-sided form see finite bounds only. A B column with no finite upper bound shows Inf
    // openly, where other types get the one-sided form.
    if (upinf && loinf) {
      n = std::snprintf(p, LPTEXT_LINE_BYTES, "      %s Free", name);
    } else if (t == 'B' && upinf) {
      value(lo, l, 1);
      n = std::snprintf(p, LPTEXT_LINE_BYTES, "%s <= %s <= Inf", lo, name);
    } else if (upinf) {
      value(lo, l, 0);
      n = std::snprintf(p, LPTEXT_LINE_BYTES, "      %s >= %s", name, lo);
    } else if (loinf) {
      value(up, u, 0);
      n = std::snprintf(p, LPTEXT_LINE_BYTES, " -Inf <= %s <= %s", name, up);
    } else if (l == u) {
      // Equal bounds become one equation: 3 and 3 give x1 = 3 for a column named x1.
      value(lo, l, 0);
      n = std::snprintf(p, LPTEXT_LINE_BYTES, "      %s = %s", name, lo);
    } else {
      value(lo, l, 1);
      value(up, u, 0);
      n = std::snprintf(p, LPTEXT_LINE_BYTES, "%s <= %s <= %s", lo, name, up);
    }
    if (s != 0) {
      // The line was built before s was tested, so it is emptied here and no text made from a
      // failed number goes out.
      b->line[0] = 0;
      break;
    }
    lpwrite_linebuf_commit(env, b, n);
    lpwrite_linebuf_flush(env, b);
  }
  lpwrite_linebuf_free(env, &b);
  return s != 0 ? fail(env, s) : 0;
}

int lpwrite_type_section(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last,
                         const char *letters, const char *heading) {
  int s = prepare(env, lp, first, last, ouris_is_problem(lp) ? lp->lpdata->wcols : 0);
  // The test on s comes first because lpdata may be read only once prepare has accepted the
  // problem.
  if (s == 0 && (!ouris_is_mip(lp) || lp->lpdata->ctype == nullptr)) s = 3003;
  if (s != 0) return fail(env, s);
  const LpData *d = lp->lpdata;
  LpLineBuffer *b = lpwrite_linebuf_new(env, channel, 0, &s);
  char name[LPTEXT_NAME_MAX + 40];
  bool any = false;
  for (int32_t j = first; s == 0 && j <= last; ++j) {
    // A search with strchr also matches the end byte of letters, so a type of 0 needs its own test
    // to be left out.
    if (std::strchr(letters, d->ctype[j]) == nullptr || d->ctype[j] == 0) continue;
    // The heading waits for the first match, so a range without one leaves no empty section. No
    // name has been committed at that point, which puts the heading ahead of the list.
    if (!any) message_printf(env, channel, "%s\n", heading);
    any = true;
    lpwrite_column_name(lp, j, name);
    const int n = std::snprintf(b->line + b->fill, LPTEXT_LINE_BYTES - b->fill, " %s ", name);
    lpwrite_linebuf_commit(env, b, n);
  }
  if (s == 0) lpwrite_linebuf_flush(env, b);
  lpwrite_linebuf_free(env, &b);
  return s != 0 ? fail(env, s) : 0;
}

int lpwrite_sos(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last,
                const char *heading) {
  const SosData *r = ouris_is_problem(lp) ? lp->lpdata->sos : nullptr;
  int s = prepare(env, lp, first, last, r != nullptr ? r->count : 0);
  if (s == 0 && (!ouris_is_mip(lp) || lp->lpdata->ctype == nullptr)) s = 3003;
  if (s != 0) return fail(env, s);
  // The pointer is fetched again because prepare flushes pending changes, after which the earlier
  // one may be out of date.
  r = lp->lpdata->sos;
  const int32_t check = datacheck_of(env);
  auto set_name = [&](int32_t k, char *buffer) {
    const char *n = r->names != nullptr ? nameset_getname(r->names, k) : nullptr;
    if (n != nullptr) return n;
    std::snprintf(buffer, 16, "s%lld", static_cast<long long>(k) + 1);
    return static_cast<const char *>(buffer);
  };
  char buffer[16];
  int64_t longest = 0;
  // The width is taken over all sets, not just the range, so the sets line up when they are
  // written in several calls.
  for (int32_t k = 0; k < r->count; ++k) {
    const int64_t n = zlvicu_utf8_count_chars(set_name(k, buffer));
    if (n > longest) longest = n;
  }
  const int64_t width = label_width(longest);
  LpLineBuffer *b = lpwrite_linebuf_new(env, channel, width, &s);
  char name[LPTEXT_NAME_MAX + 40];
  for (int32_t k = first; s == 0 && k <= last; ++k) {
    if (k == first) message_printf(env, channel, "%s\n", heading);
    char *p = b->line + b->fill;
    int64_t n = lpwrite_label(p, width, set_name(k, buffer));
    n += std::snprintf(p + n, 16, " S%c ::", r->types[k]);
    lpwrite_linebuf_commit(env, b, n);
    for (int64_t e = r->begins[k]; s == 0 && e < r->begins[k + 1]; ++e) {
      const int32_t j = r->members[e];
      // A member index outside the columns ends the whole section with 1200; the line in progress
      // is not flushed.
      if (j < 0 || j >= lp->lpdata->wcols) {
        s = 1200;
        break;
      }
      lpwrite_column_name(lp, j, name);
      p = b->line + b->fill;
      // The minus sign is written here, and the digits are added behind it.
      n = std::snprintf(p, LPTEXT_LINE_BYTES - b->fill, "  %s : %s", name, r->weights[e] < 0 ? "-" : "");
      n += lpwrite_format_number(env->allocator, p + n, check, &s, r->weights[e]);
      if (s == 0) lpwrite_linebuf_commit(env, b, n);
    }
    if (s == 0) lpwrite_linebuf_flush(env, b);
  }
  lpwrite_linebuf_free(env, &b);
  return s != 0 ? fail(env, s) : 0;
}

// Codes go back to the caller without a report, unlike in the other sections, and a null or empty
// table counts as success.
int lpwrite_cut_rows(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, const RowTable *t, char letter) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (t == nullptr || t->count <= 0) return 0;
  const LpData *d = lp->lpdata;
  char buffer[24];
  // An empty name gets the default as well as a missing one: row 0 with letter u becomes u1. The
  // result may lie in buffer and lasts until the next call.
  auto name_of = [&](int32_t i) -> const char * {
    const char *n = t->names != nullptr ? nameset_getname(t->names, i) : nullptr;
    if (n != nullptr && n[0] != 0) return n;
    std::snprintf(buffer, sizeof buffer, "%c%lld", letter, static_cast<long long>(i) + 1);
    return buffer;
  };
  int64_t longest = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    const int64_t k = zlvicu_utf8_count_chars(name_of(i));
    if (k > longest) longest = k;
  }
  const int64_t width = label_width(longest);
  ColumnNames names;
  LpLineBuffer *b = nullptr;
  s = column_names(env, d, &names);
  if (s == 0) b = lpwrite_linebuf_new(env, channel, width, &s);
  for (int32_t i = 0; s == 0 && i < t->count; ++i) {
    const char *name = name_of(i);
    const int64_t n = lpwrite_label(b->line + b->fill, width, name);
    lpwrite_linebuf_commit(env, b, n);
    // Coefficients and right-hand sides come from the table as they stand, with no scale factors
    // applied.
    s = lpwrite_terms(env, b, d->cols, t->index + t->begin[i], t->value + t->begin[i], t->begin[i + 1] - t->begin[i],
                      names.names, name);
    if (s == 0) s = lpwrite_linebuf_rhs(env, b, t->sense[i], t->rhs[i]);
    if (s == 0) lpwrite_linebuf_flush(env, b);
  }
  lpwrite_linebuf_free(env, &b);
  zlvsys_free(env->allocator, &names.names);
  return s;
}
