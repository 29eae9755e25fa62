// LP text of quadratic constraints, one row each: the label, the linear
// terms, the quadratic terms in one bracket without a divisor, the sense and
// the right-hand side.
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int64_t kMaxLabelWidth = 32;

// Reports a failure once on the error channel and returns its code.
int fail(ZLVENV *env, int status) {
  error_report(env, &status);
  return status;
}

// The bracket: each term one piece, " + [" before the first when linear
// terms were written, " ]" after the last.
int bracket(ZLVENV *env, ZLVLP *lp, LpLineBuffer *b, const QConstr *q, bool after_linear) {
  int32_t check = 0;
  zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &check);
  // The flag starts at zero even after linear terms, so the first term in the bracket is formatted
  // as a first term; the plus sign ahead of the bracket comes from the opening text.
  int32_t started = 0;
  char first[LPTEXT_NAME_MAX + 40], second[LPTEXT_NAME_MAX + 40];
  for (int64_t k = 0; k < q->quadcnt; ++k) {
    char *p = b->line + b->fill;
    int64_t n = 0;
    if (k == 0) n = std::snprintf(p, 16, "%s [", after_linear ? " +" : "");
    lpwrite_column_name(lp, q->quadrow[k], first);
    int status = 0;
    n += lpwrite_format_term(env->allocator, p + n, check, first, &started, &status,
                             q->quadval[k]);
    if (status != 0) {
      // Nothing has been committed for this term, so a zero byte at the old fill cuts the
      // half-built piece off again.
      b->line[b->fill] = 0;
      return status;
    }
    if (q->quadrow[k] == q->quadcol[k]) {
      n += std::snprintf(p + n, 8, " ^2");
    } else {
      lpwrite_column_name(lp, q->quadcol[k], second);
      n += std::snprintf(p + n, size_t(LPTEXT_NAME_MAX + 8), " * %s", second);
    }
    // The closing bracket travels with the last term. With a single term, opening and closing
    // share one piece; with none, no bracket is written.
    if (k + 1 == q->quadcnt) n += std::snprintf(p + n, 8, " ]");
    lpwrite_linebuf_commit(env, b, n);
  }
  return 0;
}

}  // namespace

int lpwrite_qconstrs(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last) {
  if (!ouris_is_problem(lp)) return fail(env, 1009);
  int s = cache_sync_lp(env, lp);
  if (s != 0) return fail(env, s);
  const int32_t count = socpqry_numqconstrs(env, lp);
  // An empty range is an error too: with no quadratic constraints count is 0, and no pair of first
  // and last passes.
  if (last < first || first < 0 || last >= count) return fail(env, 1200);
  const LpData *d = lp->lpdata;
  char buffer[16];
  int64_t longest = 0;
  for (int32_t i = first; i <= last; ++i) {
    const char *name = socpqry_qconstrname(lp, i, buffer);
    const int64_t k = zlvicu_utf8_count_chars(name != nullptr ? name : "");
    if (k > longest) longest = k;
  }
  // Widths count characters, not bytes: a longest label of 5 gives 7, one of 40 gives the cap of
  // 32.
  const int64_t width = longest + 2 < kMaxLabelWidth ? longest + 2 : kMaxLabelWidth;
  const char **names = nullptr;
  if (lpwrite_column_names(env, d, &names) != 0) return fail(env, 1001);
  // A failure here lands in s, which the loop tests before it touches b, so control runs straight
  // on to the two releases.
  LpLineBuffer *b = lpwrite_linebuf_new(env, channel, width, &s);
  for (int32_t i = first; s == 0 && i <= last; ++i) {
    const QConstr *q = lp->qcdata->records[i];
    const char *name = socpqry_qconstrname(lp, i, buffer);
    if (name == nullptr) name = "";
    const int64_t n = lpwrite_label(b->line + b->fill, width, name);
    lpwrite_linebuf_commit(env, b, n);
    s = lpwrite_terms(env, b, d->cols, q->linind, q->linval, q->lincnt, names, name);
    // A positive lincnt means the bracket follows linear terms and needs a plus sign in front.
    if (s == 0) s = bracket(env, lp, b, q, q->lincnt > 0);
    if (s == 0) s = lpwrite_linebuf_rhs(env, b, q->sense, q->rhs);
    if (s == 0) lpwrite_linebuf_flush(env, b);
  }
  lpwrite_linebuf_free(env, &b);
  zlvsys_free(env->allocator, &names);
  return s != 0 ? fail(env, s) : 0;
}
