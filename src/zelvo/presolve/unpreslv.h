// Postsolve: the solution of a presolved problem carried back to the
// problem it came from, by scattering the presolved vectors to their
// original positions and replaying the reduction stack newest first.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct LpData;
struct DetClock;

// Postsolve types.
constexpr int32_t UNPRESLV_BASIC = 0;          // basic solution, refill by memory emphasis
constexpr int32_t UNPRESLV_BASIC_NOREFILL = -1;
constexpr int32_t UNPRESLV_SOLUTION = 1;       // values without a basis
constexpr int32_t UNPRESLV_MIP = 2;
constexpr int32_t UNPRESLV_QCP = 3;
constexpr int32_t UNPRESLV_PRIMAL = 4;         // primal values only

// Postsolves the solution of lp's presolved problem onto lp: in basis mode
// the statuses (and values when asked) are installed as lp's start, in
// free mode the values go into lp's solution record. 0, 1262, 1001, the
// status of a failed fetch or install, or the replay's status.
int unpreslv_postsolve(ZLVENV *env, ZLVLP *lp, int32_t type);
// The LP postsolve proper, with the original status arrays (null when the
// type carries none).
int unpreslv_postsolve_lp(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t *rstat, int32_t *cstat);
// The free-mode values of a QP presolved for methods without a basis; a
// memory shortage prints the QP's own message.
int unpreslv_postsolve_qp(ZLVENV *env, ZLVLP *lp);

// Copies presolved vectors to the original positions through the codes (a
// code of 0 or more is the presolved index, others give 0); duals and
// reduced costs are multiplied by sense. The row part runs only with a
// presolved slack; dj is filled only when given. Returns sense.
double unpreslv_scatter_solution(const int32_t *col_code, const int32_t *row_code, int32_t ncols,
                                 int32_t nrows, double *x, double *pi, double sense,
                                 double *slack, double *dj, const double *px, const double *ppi,
                                 const double *pslack, const double *pdj, DetClock *clock);

// Range columns after the replay: (unless skip_statuses) a range column's
// status goes to its row unless the row is basic; 'G' slacks are negated;
// a removed range column takes its value from its row's slack, which
// becomes 0.
void unpreslv_fold_range_columns(int skip_statuses, const LpData *d, const PresolveState *ps,
                                 int32_t *rstat, int32_t *cstat, double *x, double *slack,
                                 DetClock *clock);

// Replay of the reduction stack over vectors of the original space (any
// may be null). The cone mode serves the quadratically constrained
// postsolve: the cone parts of the reduced costs of cone columns stay out
// of dj. 0, or 1001 in the cone mode.
int unpreslv_replay(ZLVENV *env, ZLVLP *lp, int32_t *rstat, int32_t *cstat, double *x,
                    double *slack, double *pi, double *dj, int free_mode, int refill,
                    int dual_feasible, int cone_mode);

// Primal replay of a mixed-integer presolve state over x (the state's
// column space, already holding the scattered presolved values and the
// bounds of the columns fixed at one): the reduction stack and the
// auxiliary list are replayed together, newest record first, then the
// columns fixed at an original bound are refilled. 0 or 1001.
int unpreslv_replay_mip_primal(ZLVENV *env, ZLVLP *lp, double *x);
// Applies one auxiliary record to the n entries of x, newest-first replay.
struct AuxReductionRecord;
void unpreslv_apply_aux(const AuxReductionRecord *r, double *x, int32_t n);

// The group rule of a four-record substitution group for the dual uncrush:
// duals only, deciding statuses from the reduced costs. group holds the
// four records in the order the replay meets them.
struct ReductionRecord;
void unpreslv_group_duals(ZLVENV *env, ZLVLP *lp, ReductionRecord *const *group, double *dj,
                          double *pi, double sense);
