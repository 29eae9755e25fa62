// The optimiser drivers' table of the methods of the engines above the
// simplex (barrier, network, QP, MIP, decomposition, multi-objective) and
// of the analysis tools they run: the optimising bodies hand their
// arguments to these unchanged. The engines' layers fill it at library
// start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct BendersPartition;
struct TimerRecord;
struct TuneProblemList;

struct StubsLink {
  // Engines.
  int (*qpsplx_opt)(ZLVENV *env, ZLVLP *qp, TimerRecord *timer, int32_t method,
                    int32_t network_start);
  int (*hybopt_baropt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int32_t method);
  int (*netmain_opt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int method);
  int (*netprim_opt)(ZLVENV *env, ZLVNET *net, const TimerRecord *caller_timer);
  int (*mipopt_run)(ZLVENV *env, ZLVLP *lp, TimerRecord *caller_timer, TimerRecord *out_timer);
  int (*zlvbenders_opt)(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
  int (*zlvmultiobj_optimize)(ZLVENV *env, ZLVLP *lp, const ZLVCPARAMSETptr *sets);
  int (*solpool_populate)(ZLVENV *env, ZLVLP *lp);
  // The decomposition's partition record of a problem.
  int (*zlvbenders_get_partition_of)(const ZLVLP *lp);
  void (*zlvbenders_free_partition)(ZLVENV *env, BendersPartition **pp);
  // The problem's objective set.
  int (*zlvmultiobj_is_multiobj)(const ZLVLP *lp);
  int32_t (*zlvmultiobj_num_priorities)(ZLVENV *env, const ZLVLP *lp);
  // Conflict refiners of the problem and of a MIP start.
  int (*explain_refine_conflict)(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows,
                                 int32_t *confnumcols);
  int (*explain_print_conflict)(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                                const double *grppref, const int64_t *grpbeg,
                                const int32_t *grpind, const char *grptype);
  int (*mipstart_refineconflict)(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *confnumrows,
                                 int32_t *confnumcols);
  int (*mipstart_refineconflictext)(ZLVENV *env, ZLVLP *lp, int32_t index, int64_t grpcnt,
                                    int64_t concnt, const double *grppref,
                                    const int64_t *grpbeg, const int32_t *grpind,
                                    const char *grptype);
  // Other tools.
  int (*robust_robustopt)(ZLVENV *env, ZLVLP *lp, ZLVLP *lblp, ZLVLP *ublp, double objbudget,
                          const double *rowbudgets);
  int (*qpfactor_indefcert)(ZLVENV *env, ZLVLP *lp, double *x);
  int (*net_embwrite)(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVIODEV *device);
  int (*zlvfeasopt_feasopt)(ZLVENV *env, ZLVLP *lp, const double *rhspref, const double *rngpref,
                            const double *lbpref, const double *ubpref, const double *qpref);
  int (*zlvfeasopt_feasoptext)(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt,
                               const double *grppref, const int64_t *grpbeg,
                               const int32_t *grpind, const char *grptype);
  int (*tune_driver)(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr fixed,
                     ZLVPARAMSET **result, int32_t *tunestat);
};

extern const StubsLink *stubs_link;
