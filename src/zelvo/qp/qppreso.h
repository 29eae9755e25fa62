// Presolve of a quadratic program, the mapping of its solution back, and
// the KKT problem of a QP (the LP the QP simplex works on).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;

// Layout record of a KKT problem, attached to it as its objective-scale
// record. For a QP with n columns and m rows the KKT problem has the
// columns x (0..n-1), slacks (n..n+m-1), row duals y (n+m..n+2m-1) and
// reduced costs (n+2m..2n+3m-1, column n+2m+p belongs to primal p), and the
// rows: the m rows of the QP, then the stationarity row m+p of each primal p.
struct ObjectiveScale {
  int32_t n;          // QP columns
  int32_t m;          // QP rows
  int32_t primal;     // n + m, first row dual
  int32_t rcbase;     // n + 2m, first reduced cost
  int32_t in_sync;    // 1 while the KKT bounds agree with the QP's
  const int32_t *qpos;  // the Q matrix's position map (owned by Q)
  double obj_scale;     // objective factor in force (1 while unscaled)
  double kkt_scale;     // objective factor computed by the KKT scaling
};
using KktLayout = ObjectiveScale;

// Builds (or rebuilds) the KKT problem "qpkkt" of the QP and keeps it in
// the QP block; 0, 1001, 1004 without a QP block, or a status of the
// construction or of the dump to the file named by parameter 4011.
int qppreso_kkt(ZLVENV *env, ZLVLP *qp);
// The KKT layout of a problem, or null.
KktLayout *qppreso_layout(const ZLVLP *lp);
// Frees a problem's own layout record.
void qp_free_kktlink(ZLVENV *env, ZLVLP *lp);
// Clears the in-sync flag of the QP's KKT problem.
void qp_mark_kkt_stale(ZLVLP *qp);

// The QP presolve: its schedule of reductions over a presolve state in
// mode 4; 0 or a presolve code.
int qppreso_run(ZLVENV *env, ZLVLP *lp);
// Fixes columns without row entries whose only Q entry is their diagonal
// at the minimiser of their one-dimensional objective; 0 or a status.
int qppreso_reduce(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// The solution of the full problem from that of the reduced problem of a
// mode-4 presolve, without a basis; 0, 1001 or a step's status.
int qppreso_postsolve(ZLVENV *env, ZLVLP *lp);

// Hooks of the presolve state for a problem with Q.
// Loads Q over the state's columns (diagonal array or column storage) and
// marks the quadratic columns; 0 or 1001.
int qppreso_load_state(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
// Column j of the state leaves at value v: its cross terms move into the
// costs of the live columns, ½·Q(j,j)·v² into the offset, and its Q column
// is emptied. Nothing for a state without Q.
void qppreso_fold_fixed(PresolveState *ps, int32_t j, double v, DetClock *clock);
// Q(j,j) of the state's column storage (0 when absent).
double qppreso_state_diag(const PresolveState *ps, int32_t j);
// 1103 when a removed column of the state still holds Q entries (it left
// without its quadratic terms being folded), else 0.
int qppreso_check_removed(const PresolveState *ps);
// Gives the presolved problem the Q of the kept columns (an empty one when
// none is left and hidden parameter 1087 is 0); 0 or a status.
int qppreso_install_presolved(ZLVENV *env, const PresolveState *ps, ZLVLP *presolved,
                              const int32_t *col_keep, int32_t n);

// Q·x (user scaling) added, times scale, to out over the structural
// columns; x and out in the user's scaling whether or not the problem is
// held scaled. Nothing without Q.
void qppreso_add_qx(const ZLVLP *lp, const double *x, double scale, double *out, DetClock *clock);
// x'Qx in the user's scaling (0 without Q).
double qppreso_xqx(const ZLVLP *lp, const double *x, DetClock *clock);
