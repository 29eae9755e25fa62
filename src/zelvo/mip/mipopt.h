// The mixed-integer optimiser: the entry that checks the problem and the
// settings and restores what it changed, the driver pass, the root phase
// with its set-up (banner, root node, root LP) and the interpretation of
// the root LP, the stop-or-polish decision and the timing summary.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct TimerRecord;
struct MipSearchState;

// Body of the MIP optimiser. The MIP outcome is the problem's status.
int mipopt_run(ZLVENV *env, ZLVLP *lp, TimerRecord *caller_timer, TimerRecord *out_timer);

// The driver on the working problem (the problem itself: the library has no
// mixed-integer presolve).
int mipopt_optimize(ZLVENV *env, ZLVLP *user, ZLVLP **working, TimerRecord *solve_timer,
                    TimerRecord *bc_timer, double polish_time, double polish_dettime, double epint);

// Root phase of a pass: 0 to continue with root processing, a MIP status
// that ends the pass, or an error.
int mipopt_rootphase(ZLVENV *env, ZLVLP *user, ZLVLP *working, TimerRecord *solve_timer,
                     double polish_time, double polish_dettime, double epint);

bool mipopt_status_is_final(int status);
// The automatic node horizon between restarts for t threads and a working
// problem of the given size: trunc(500 ln(t + 1) / ln 2) + rows mod 40 +
// cols mod 55 - 50.
int64_t mipopt_node_horizon(int32_t threads, int32_t rows, int32_t cols);
// 0, or 9022 after the warning naming the first infeasible column.
int mipopt_report_bound_infeasibility(ZLVENV *env, ZLVLP *lp);
// The status when the stop is final; 0 (status stored on the problem)
// when the solve goes on.
int mipopt_stop_or_polish(ZLVENV *env, ZLVLP *lp, int status, double polish_time, double polish_dettime);
void mipopt_printtimes(ZLVENV *env, ZLVLP *lp, const TimerRecord *solve_timer, const TimerRecord *bc_timer);

// Display parameters silenced for a run: hidden 1043 and the simplex,
// barrier, network and sifting display.
struct MipQuietDisplay {
  int32_t values[5];
};
void mipopt_quietdisplay(ZLVENV *env, MipQuietDisplay *save);
void mipopt_restoredisplay(ZLVENV *env, const MipQuietDisplay *save);

// One node-log line of the root (node 0).
void mipopt_rootline(ZLVENV *env, MipSearchState *state, ZLVLP *lp, int64_t left, double objective,
                     int32_t iinf, double bound, int64_t iterations);
