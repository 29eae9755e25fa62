// LP text of indicator constraints, one line per constraint: the label,
// the condition "z = 1" or "z = 0", the arrow and the linear part. The
// general-constraint records write their linear part with the reversed
// sense texts " =< " and " => "; the problem's indicator set with the
// plain ones.
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int64_t kMaxLabelWidth = 32;

}  // namespace

int lpwrite_indicator_view(ZLVENV *env, ZLVLP *lp, const IndConstrView &v, LpLineBuffer *b,
                           const char *const *colnames, const char *name) {
  char *p = b->line + b->fill;
  int64_t n = 0;
  if (v.indcol >= 0) {
    char col[LPTEXT_NAME_MAX + 40];
    lpwrite_column_name(lp, v.indcol, col);
    n = std::snprintf(p, LPTEXT_LINE_BYTES - b->fill, " %.255s", col);
  }
  const char *arrow = v.type == 1 ? "->" : v.type == 2 ? "<-" : v.type == 3 ? "<->" : "?";
  n += std::snprintf(p + n, size_t(LPTEXT_LINE_BYTES - b->fill - n), "%s%s",
                     v.complemented ? " = 0 " : " = 1 ", arrow);
  lpwrite_linebuf_commit(env, b, n);
  int s = lpwrite_terms(env, b, lp->lpdata->cols, v.ind, v.val, v.nz, colnames, name);
  if (s == 0) {
    const char sense = v.sense == 'L' ? 'l' : v.sense == 'G' ? 'g' : v.sense;
    s = lpwrite_linebuf_rhs(env, b, sense, v.rhs);
  }
  return s;
}

int lpwrite_indicators(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t last) {
  if (!ouris_is_problem(lp)) return 1009;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const IndicatorSet *set = lp->lpdata->indset;
  const int32_t count = set != nullptr ? set->count : 0;
  // `last` only has to lie within the list; the whole list is written.
  if (last < 0 || last >= count) return 1200;
  const int32_t first = 0;
  last = count - 1;
  const LpData *d = lp->lpdata;
  auto name_of = [&](int32_t i, char *buffer) -> const char * {
    if (set->names != nullptr && i < nameset_count(set->names)) {
      const char *n = nameset_getname(set->names, i);
      if (n != nullptr) return n;
    }
    std::snprintf(buffer, 16, "i%lld", static_cast<long long>(i) + 1);
    return buffer;
  };
  char buffer[16];
  int64_t longest = 0;
  for (int32_t i = first; i <= last; ++i) {
    const int64_t k = zlvicu_utf8_count_chars(name_of(i, buffer));
    if (k > longest) longest = k;
  }
  const int64_t width = longest + 2 < kMaxLabelWidth ? longest + 2 : kMaxLabelWidth;
  const char **names = nullptr;
  if (lpwrite_column_names(env, d, &names) != 0) return 1001;
  static const double kOne = 1.0;
  LpLineBuffer *b = lpwrite_linebuf_new(env, channel, width, &s);
  for (int32_t i = first; s == 0 && i <= last; ++i) {
    const char *name = name_of(i, buffer);
    int64_t n = lpwrite_label(b->line + b->fill, width, name);
    lpwrite_linebuf_commit(env, b, n);
    const int32_t indcol = set->indcol[i], lincol = set->lincol[i];
    if (indcol >= d->wcols || lincol < 0 || lincol >= d->wcols) {
      s = 1200;
      break;
    }
    // The blank stands also when there is no indicator column; the sign of
    // the state picks the value, its magnitude the arrow.
    char *p = b->line + b->fill;
    n = 0;
    p[n++] = ' ';
    if (indcol >= 0) {
      char col[LPTEXT_NAME_MAX + 40];
      lpwrite_column_name(lp, indcol, col);
      n += std::snprintf(p + n, size_t(LPTEXT_LINE_BYTES - b->fill - n), "%s", col);
    }
    const int32_t state = set->state != nullptr ? set->state[i] : 1;
    const int32_t kind = state < 0 ? -state : state;
    const char *arrow = kind == 1 ? "->" : kind == 2 ? "<-" : kind == 3 ? "<->" : "?";
    n += std::snprintf(p + n, size_t(LPTEXT_LINE_BYTES - b->fill - n), "%s%s",
                       state > 0 ? " = 1 " : " = 0 ", arrow);
    lpwrite_linebuf_commit(env, b, n);
    s = lpwrite_terms(env, b, d->cols, &set->lincol[i], &kOne, 1, names, name);
    if (s == 0) s = lpwrite_linebuf_rhs(env, b, set->sense[i], set->rhs[i]);
    if (s == 0) lpwrite_linebuf_flush(env, b);
  }
  lpwrite_linebuf_free(env, &b);
  zlvsys_free(env->allocator, &names);
  return s;
}
