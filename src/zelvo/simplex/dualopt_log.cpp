// The dual simplex iteration log: the one-line report and the verbose
// table with the entering and leaving variable of each iteration.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/simplex/doptutil.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/dualopt_core.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Printing is not charged: the environment's counter is switched to the
// dummy for the duration.
struct Uncosted {
  ZLVENV *env;
  // Stays 1 for a null env or a failed enter call, so the destructor leaves only a switch that
  // took effect.
  int st;
  explicit Uncosted(ZLVENV *e) : env(e), st(e != nullptr ? detmt_env_uncosted_enter(e) : 1) {}
  ~Uncosted() {
    if (st == 0) detmt_env_uncosted_leave(env);
  }
};

using dualcore::iterations;

// An LP without a dual record counts as phase 2.
int32_t phase_of(const ZLVLP *lp) { return lp->dual != nullptr && lp->dual->phase == 1 ? 1 : 2; }

// A negative stored value in phase 1 is replaced by a fresh evaluation. That work goes to the
// dummy clock, so printing does not alter the deterministic tick count.
double phase_value(ZLVLP *lp, int32_t phase) {
  const double v = lp->solution->dscalar[0];
  if (phase == 1 && v < 0.0) return doptutil_phase_objective(lp, 1, 1, detmt_dummy_clock());
  return v;
}

// Row of a range, slack or artificial column.
int32_t row_of(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  // A range column takes its row from its first matrix entry, or row 0 if it has none. Later
  // columns index slack_rows from wcols: with wcols 12, column 14 reads slack_rows[2].
  if (j < d->wcols) return d->matcnt[j] > 0 ? d->matind[d->matbeg[j]] : 0;
  return d->slack_rows[j - d->wcols];
}

// Writes the variable's field (23 characters) at out. The entering
// variable of a pivot is labelled " range" or " slack"; the leaving
// variable, and the entering one of a bound flip, also " artif".
void variable_field(const ZLVLP *lp, int32_t j, bool artif, char *out) {
  const LpData *d = lp->lpdata;
  char buf[32];
  if (j < d->cols) {
    const char *s = nameset_name_or_default(d->colnames, 'x', j, buf);
    std::snprintf(out, 32, "%23.23s", s);
    return;
  }
  // With cols 10, wcols 12 and icols 15, column 11 is a range, 13 a slack and 16 an artificial,
  // which is still labelled a slack when artif is false. The six-character suffix after 17 name
  // characters matches the 23 of a structural name.
  const char *suffix = j < d->wcols ? " range" : (j < d->icols || !artif) ? " slack" : " artif";
  const char *s = nameset_name_or_default(d->rownames, 'c', row_of(lp, j), buf);
  std::snprintf(out, 32, "%17.17s%s", s, suffix);
}

void header(ZLVENV *env, ZLVCHNL *) { oddutil_print_iteration_log_header(env); }

}  // namespace

void dualopt_log_line(ZLVENV *env, ZLVLP *lp) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr || lp->solution == nullptr) return;
  // Declared after the early returns; its destructor restores the counter when the function ends.
  Uncosted quiet(env);
  const int64_t it = iterations(lp);
  if (it <= 1) header(env, ch);
  const int32_t phase = phase_of(lp);
  const double v = phase_value(lp, phase);
  if (phase == 2)
    message_printf(env, ch, "Iteration: %5lld   Dual objective     = %20.6f\n", (long long)it, v);
  else if (ouris_is_scaled(lp))
    message_printf(env, ch, "Iteration: %5lld   Scaled dual infeas = %20.6f\n", (long long)it, v);
  else
    message_printf(env, ch, "Iteration: %5lld   Dual infeasibility = %20.6f\n", (long long)it, v);
  message_flush_channel(ch);
}

void dualopt_log_verbose(ZLVENV *env, ZLVLP *lp) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr || lp->solution == nullptr) return;
  Uncosted quiet(env);
  const int64_t it = iterations(lp);
  if (it <= 1)
    message_printf(env, ch, "%s%s", "\nIteration      Dual Objective     ", "       In Variable           Out Variable\n");
  const int32_t phase = phase_of(lp);
  char line[1024];
  int n = 0;
  // Each of the three prefixes pads to nine characters for counts up to six digits, which keeps
  // the objective column aligned across phases.
  if (phase == 2)
    n = std::snprintf(line, sizeof line, "%6lld   ", (long long)it);
  else
    n = std::snprintf(line, sizeof line, ouris_is_scaled(lp) ? "%6lld sI" : "%6lld  I", (long long)it);
  const double v = phase_value(lp, phase);
  // Below 1e11 the fixed format fits its 20 columns even with a sign; larger values and NaN take
  // the exponent form.
  n += std::snprintf(line + n, sizeof line - size_t(n), std::fabs(v) < 1e11 ? "%20.6f" : "%20.6e", v);
  const SimplexWork *sw = lp->simplex;
  // Without a simplex record the indices stay -1, both tests below fail and the line ends after
  // the objective.
  const int32_t q = sw != nullptr ? sw->last_enter : -1;
  const int32_t g = sw != nullptr ? sw->last_leave_col : -1;
  const int32_t r = sw != nullptr ? sw->last_leave_row : -1;
  const int32_t N = lp->lpdata->icols_art;
  char field[32];
  // A pivot needs a leaving row as well as two valid columns. A valid entering column alone is
  // reported by the status it now has.
  if (r >= 0 && q >= 0 && q < N && g >= 0 && g < N) {
    variable_field(lp, q, false, field);
    n += std::snprintf(line + n, sizeof line - size_t(n), "%s", field);
    variable_field(lp, g, true, field);
    n += std::snprintf(line + n, sizeof line - size_t(n), "%s\n", field);
  } else if (q >= 0 && q < N) {
    variable_field(lp, q, true, field);
    n += std::snprintf(line + n, sizeof line - size_t(n), "%s", field);
    const int32_t st = solution_colstat(lp->solution)[q];
    const char *tail = st == 0 ? "    goes to lower bound\n" : st == 2 ? "    goes to upper bound\n"
                       : st == 1 ? "      leaves superbasis\n" : "\n";
    n += std::snprintf(line + n, sizeof line - size_t(n), "%s", tail);
  } else {
    n += std::snprintf(line + n, sizeof line - size_t(n), "\n");
  }
  // Passed as an argument, not as the format, so a percent sign in a variable name prints
  // literally.
  message_printf(env, ch, "%s", line);
}
