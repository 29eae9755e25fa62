// Optimiser entry bodies and runners: where an optimising call runs (a
// parallel region at the root environment, in line inside a worker), the
// busy count of the problem around it, the limit frame around the engine,
// and the thread-level LP, QP and MIP solves the rest of the library calls.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct TimerRecord;

// Bodies of the optimising operations. The timer is the start timer of an
// enclosing operation (null from the callable interface). Each returns 0,
// an error code, or the negation of a code already reported.
int stubs_lpopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_primopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_dualopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_hybbaropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t selector);
int stubs_hybnetopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t letter);
int stubs_siftopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_concurrentopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t barrier);
int stubs_qpopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_mipopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_bendersopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_multiobjopt(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets);

// Thread-level solves and runners: one engine on the calling thread.
int stubs_solve_lp(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_solve_qp(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_run_primal(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_run_dual(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_run_barrier(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t selector);
int stubs_run_baropt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int stubs_run_network(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t letter);
int stubs_run_mipopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);

// 1 when the problem is to be solved by the decomposition; a no frees the
// problem's partition record.
int stubs_benders_wanted(ZLVENV *env, ZLVLP *lp);

// A parameter of the environment, or the fallback without one.
int32_t stubs_int_param(ZLVENV *env, int id, int32_t fallback = 0);
double stubs_dbl_param(ZLVENV *env, int id, double fallback);

// 1 for a problem with several objectives (1070 on every LP and QP path).
int stubs_is_multiobj(const ZLVLP *lp);

// The number of optimising calls working on a problem now.
int32_t stubs_busy_count(const ZLVLP *lp);
// The entry mark of an environment: 1 while a call entered at the root
// runs in its region and nothing has consumed the mark yet.
int32_t stubs_entry_mark(const ZLVENV *env);
void stubs_set_entry_mark(const ZLVENV *env, int32_t mark);
