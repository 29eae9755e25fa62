// The QP simplex iteration log: the summary line and the detailed line of
// the current iteration on the results channel. Printing charges no ticks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/qp/qpsplx_state.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/simplex/oddutil.h"

namespace {

constexpr size_t kLine = 1024;

// Writes text into line from column col (at most 255 characters); returns
// the column after it. A later field written at its own column cuts it.
size_t put(char *line, size_t col, const char *text) {
  const size_t len = std::min<size_t>(std::strlen(text), 255);
  std::memcpy(line + col, text, len);
  return col + len;
}

// The name of KKT variable v right-aligned in 23 columns from col: its
// column name, "x" and its 1-based index without names, blanks for an
// index outside the columns.
size_t put_name(char *line, size_t col, const ZLVLP *kkt, int32_t v) {
  const LpData *d = kkt->lpdata;
  char buf[16];
  const char *name = v >= 0 && v < d->cols ? nameset_name_or_default(d->colnames, 'x', v, buf) : "";
  const size_t len = std::min<size_t>(std::strlen(name), 255);
  const size_t pad = len < 23 ? 23 - len : 0;
  std::memset(line + col, ' ', pad);
  return put(line, col + pad, name);
}

}  // namespace

void qpsutil_log_summary(ZLVENV *env, ZLVLP *kkt) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr || kkt == nullptr || kkt->solution == nullptr || kkt->qpsimplex == nullptr) return;
  DetUncostedScope uncosted(env);
  const SolutionRecord *sol = kkt->solution;
  const long long it = (long long)sol->lscalar[QUERY_CNT_SIMPLEX];
  if (it == 1) oddutil_print_iteration_log_header(env);
  if (kkt->qpsimplex->phase == 1)
    message_printf(env, ch, "Iteration: %5lld    Phase I obj   = %20.6f\n", it, sol->dscalar[0]);
  else
    message_printf(env, ch, "Iteration: %5lld    Objective     = %20.6f\n", it, sol->dscalar[0]);
  message_flush_channel(ch);
}

void qpsutil_log_detail(ZLVENV *env, ZLVLP *kkt) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr || kkt == nullptr || kkt->solution == nullptr || kkt->qpsimplex == nullptr ||
      kkt->simplex == nullptr)
    return;
  DetUncostedScope uncosted(env);
  const SolutionRecord *sol = kkt->solution;
  const SimplexWork *w = kkt->simplex;
  const long long it = (long long)sol->lscalar[QUERY_CNT_SIMPLEX];
  if (it == 1)
    message_printf(env, ch, "%s",
                   "\nIteration           Objective     "
                   "       In Variable           Out Variable\n");
  char line[kLine];
  char field[64];
  std::snprintf(field, sizeof field, kkt->qpsimplex->phase == 1 ? "%6lld  I" : "%6lld   ", it);
  put(line, 0, field);
  const double obj = sol->dscalar[0];
  std::snprintf(field, sizeof field, std::fabs(obj) < 1e11 ? "%20.6f" : "%20.6e", obj);
  put(line, 9, field);
  const int32_t in = w->last_enter;
  put_name(line, 29, kkt, in);
  const int32_t *stat = sol->icol;
  const int32_t s = in >= 0 && in < kkt->lpdata->cols && stat != nullptr ? stat[in] : -1;
  size_t end;
  if (s == 1) {
    put_name(line, 52, kkt, w->last_leave_row >= 0 ? w->last_leave_col : -1);
    end = put(line, 75, "\n");
  } else {
    end = put(line, 52, s == 2 ? "    goes to upper bound\n" : "    goes to lower bound\n");
  }
  line[end] = '\0';
  message_printf(env, ch, "%s", line);
}
