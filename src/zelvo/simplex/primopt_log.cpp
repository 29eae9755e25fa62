// The primal simplex iteration log: the short line after refactorisations
// and phase changes, and the verbose table line of every iteration.
#include <cmath>
#include <cstdio>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/simplex/primopt.h"
#include "zelvo/simplex/oddutil.h"

namespace {

// Logging costs no deterministic time: the environment's counter is the
// dummy while it prints.
class QuietClock {
 public:
  // Only an enter call that returned 0 counts as entered, and the destructor leaves only in that
  // case, so the two calls stay paired. With a null environment the object does nothing.
  explicit QuietClock(ZLVENV *env) : env_(env), entered_(env != nullptr && detmt_env_uncosted_enter(env) == 0) {}
  ~QuietClock() {
    if (entered_) detmt_env_uncosted_leave(env_);
  }

 private:
  ZLVENV *env_;
  bool entered_;
};

bool in_phase1(const ZLVLP *lp) { return lp->primal != nullptr && lp->primal->phase == 1; }

// Phase 1 shows the working-data sum of infeasibilities when the stored
// value is negative.
double shown_value(ZLVLP *lp) {
  const double v = lp->solution->dscalar[0];
  if (in_phase1(lp) && v < 0.0) return poptutil_primal_infeasibility(lp, 1, 1, detmt_dummy_clock());
  return v;
}

// Row named for a range, slack or artificial column.
int32_t named_row(const ZLVLP *lp, int32_t j) {
  const LpData *d = lp->lpdata;
  // A range column takes the row of its first matrix entry, or row 0 when it has no entries.
  if (j < d->wcols) return d->matend[j] > d->matbeg[j] ? d->matind[d->matbeg[j]] : 0;
  return d->slack_rows[j - d->wcols];
}

// The 23-character variable field; longer names are written in full.
int append_variable(const ZLVLP *lp, int32_t j, bool leaving, char *out, size_t room) {
  const LpData *d = lp->lpdata;
  char buf[32];
  if (j < d->cols)
    return std::snprintf(out, room, "%23s", nameset_name_or_default(d->colnames, 'x', j, buf));
  // Each suffix has six characters, which with the 17 of the name gives the 23 of the structural
  // field. An artificial column is labelled as such only when leaving; entering, it would read as
  // a slack.
  const char *kind = j < d->wcols ? " range" : (leaving && j >= d->icols) ? " artif" : " slack";
  const char *name = nameset_name_or_default(d->rownames, 'c', named_row(lp, j), buf);
  return std::snprintf(out, room, "%17s%s", name, kind);
}

// snprintf returns the length it wanted, not the length it wrote. Clamping to room - 1 puts the
// next write on the terminator: with room 640 and a result of 700 the position becomes 639, later
// pieces see room 1 and add 0, and the subtraction of sizes cannot wrap.
int used(int n, size_t room) { return n < 0 ? 0 : (size_t(n) >= room ? int(room) - 1 : n); }

}  // namespace

void primopt_log_line(ZLVENV *env, ZLVLP *lp) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr || lp == nullptr || lp->solution == nullptr) return;
  QuietClock quiet(env);
  const long long it = (long long)lp->solution->lscalar[0];
  if (it < 2) oddutil_print_iteration_log_header(env);
  const double v = shown_value(lp);
  if (!in_phase1(lp))
    message_printf(env, ch, "Iteration: %5lld    Objective     = %20.6f\n", it, v);
  else if (ouris_is_scaled(lp))
    message_printf(env, ch, "Iteration: %5lld    Scaled infeas = %20.6f\n", it, v);
  else
    message_printf(env, ch, "Iteration: %5lld    Infeasibility = %20.6f\n", it, v);
  message_flush_channel(ch);
}

void primopt_log_verbose(ZLVENV *env, ZLVLP *lp) {
  ZLVCHNL *ch = env_results_channel(env);
  if (ch == nullptr || lp == nullptr || lp->solution == nullptr) return;
  QuietClock quiet(env);
  const long long it = (long long)lp->solution->lscalar[0];
  if (it < 2)
    message_printf(env, ch, "%s%s", "\nIteration           Objective     ",
                   "       In Variable           Out Variable\n");
  char line[640];
  const size_t room = sizeof line;
  int n = 0;
  // The three forms are equally wide, nine characters for counts of up to six digits, so the value
  // column stays aligned across phases.
  const char *lead = !in_phase1(lp) ? "%6lld   " : ouris_is_scaled(lp) ? "%6lld sI" : "%6lld  I";
  n += used(std::snprintf(line + n, room - size_t(n), lead, it), room - size_t(n));
  const double v = shown_value(lp);
  // Below 1e11 the fixed form needs at most 11 digits, the point, six decimals and a sign, which
  // fits the 20 columns; larger values switch to the exponent form.
  n += used(std::snprintf(line + n, room - size_t(n), std::fabs(v) >= 1e11 ? "%20.6e" : "%20.6f", v),
            room - size_t(n));
  const SimplexWork *sw = lp->simplex;
  const int32_t N = lp->lpdata->icols_art;
  const int32_t e = sw != nullptr ? sw->last_enter : -1;
  if (e >= 0 && e < N) {
    n += used(append_variable(lp, e, false, line + n, room - size_t(n)), room - size_t(n));
    // Status 1 means the entering column became basic, so the leaving column is named if its index
    // is valid. Otherwise it stayed nonbasic and only the bound it went to is printed.
    const int32_t st = solution_colstat(lp->solution)[e];
    const int32_t g = sw->last_leave_col;
    if (st == 1 && g >= 0 && g < N) {
      n += used(append_variable(lp, g, true, line + n, room - size_t(n)), room - size_t(n));
      n += used(std::snprintf(line + n, room - size_t(n), "\n"), room - size_t(n));
    } else if (st == 1) {
      n += used(std::snprintf(line + n, room - size_t(n), "\n"), room - size_t(n));
    } else {
      n += used(std::snprintf(line + n, room - size_t(n), "%s",
                              st == 2 ? "    goes to upper bound\n" : "    goes to lower bound\n"),
                room - size_t(n));
    }
  } else {
    n += used(std::snprintf(line + n, room - size_t(n), "\n"), room - size_t(n));
  }
  // The line is passed as an argument, not as the format, because a name in it may contain a
  // percent sign.
  message_printf(env, ch, "%s", line);
}
