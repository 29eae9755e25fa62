// Optimiser entry bodies and runners: where an optimising call runs (a
// parallel region at the root environment, in line inside a worker), the
// busy count of the problem around it, the limit frame around the engine,
// and the thread-level LP, QP and MIP solves the rest of the library calls.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct TimerRecord;
struct TuneProblemList;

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
// 1 when the decomposition applies to a problem the tuning tool runs.
int stubs_benders_applies(ZLVENV *env, ZLVLP *lp);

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
void stubs_set_entry_mark(ZLVENV *env, int32_t mark);

// ---- Other optimising bodies --------------------------------------------------------
// Arguments of the conflict refiners and of the extended feasibility
// relaxation: the plain forms fill only the two counts, the extended forms
// the groups; kind 0 plain, 1 extended.
struct StubsConflictArgs {
  int32_t *confnumrows;
  int32_t *confnumcols;
  int64_t grpcnt;
  int64_t concnt;
  const double *grppref;
  const int64_t *grpbeg;
  const int32_t *grpind;
  const char *grptype;
  int32_t kind;
};
// Arguments of the feasibility relaxation; extra is the argument only the
// extension form passes (null otherwise).
struct StubsFeasoptArgs {
  const double *rhs;
  const double *rng;
  const double *lb;
  const double *ub;
  const double *extra;
};

// Pivoting rows in and variables out: in line (the nesting count raised
// so optimising calls on the way run in line too); 1811 with a generic
// callback registered.
int stubs_pivotin(ZLVENV *env, ZLVLP *lp, const int32_t *rows, int32_t count);
int stubs_pivotout(ZLVENV *env, ZLVLP *lp, const int32_t *cols, int32_t count);
int stubs_populate(ZLVENV *env, ZLVLP *lp);
int stubs_presolve(ZLVENV *env, ZLVLP *lp, int32_t method);
int stubs_preslvwrite(ZLVENV *env, ZLVLP *lp, const char *file, double *objoff);
int stubs_refineconflict(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows, int32_t *confnumcols);
int stubs_refineconflictext(ZLVENV *env, ZLVLP *lp, const StubsConflictArgs *args);
int stubs_refinemipstartconflict(ZLVENV *env, ZLVLP *lp, int32_t start, int32_t *confnumrows,
                                 int32_t *confnumcols);
int stubs_refinemipstartconflictext(ZLVENV *env, ZLVLP *lp, int32_t start,
                                    const StubsConflictArgs *args);
int stubs_robustopt(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objchg,
                    const double *maxchg);
int stubs_qpindefcertificate(ZLVENV *env, ZLVLP *lp, double *x);
int stubs_embwrite(ZLVENV *env, ZLVLP *lp, const char *file);
int stubs_feasopt(ZLVENV *env, ZLVLP *lp, const StubsFeasoptArgs *args);
int stubs_feasoptext(ZLVENV *env, ZLVLP *lp, const StubsConflictArgs *args);
// The network primal simplex: no advanced start dropped, no busy count (the
// object is a network problem); a one-thread region at the root.
int stubs_netprimopt(ZLVENV *env, ZLVNET *net);
// The tuning tool over the problem list with the fixed parameter set; the
// parallel mode is written for the run and restored on every path.
int stubs_tune(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr fixed, ZLVPARAMSET **result,
               int32_t *tunestat);
