// Presolve's calls into the quadratic role: the state's hooks for Q (load,
// fold, check, install, postsolve), its cone form (input, reformulation,
// bounds, the reduced shape and the cone duals of the replay) and the
// quadratic-constraint operations of the reduced problem. The quadratic
// role fills the table at library start-up (preutil_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct DetClock;
struct ReductionRecord;
struct ConeInput;
struct PresolveCones;
struct QConstrBlock;
struct NameSet;

// The form a continuous QP's presolve state gives Q, chosen before the
// state is sized: 0 a copy of Q (or Q is diagonal), 1 the factor form, 2
// the LDL' form, 3 a copy of Q that the mixed-integer search linearises
// (q_linearize). The two factor forms add rows, cols and entries to the
// state's capacities.
// strict and convex record the convexity test, when one was made: with the
// strict tolerance, and its verdict (both 0 without a test).
struct QpSepPlan {
  int32_t form = 0;
  int32_t rows = 0;
  int32_t cols = 0;
  int64_t entries = 0;
  int32_t strict = 0;
  int32_t convex = 0;
};

// The reduced problem's arrays while it is built from a continuous state
// (column-wise, n columns, m rows, nnz entries, all owned by the build;
// the name sets may be null).
struct SocpReducedArrays {
  int32_t n, m;
  int64_t nnz;
  double *obj, *lb, *ub, *rhs;
  char *sense;
  int64_t *beg;  // n + 1
  int32_t *cnt, *ind;
  double *val;
  NameSet *cnames, *rnames;
  double offset;
};

struct PreutilLink {
  // Q in the state.
  int (*qppreso_run)(ZLVENV *env, ZLVLP *lp);
  int (*qppreso_reduce)(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
  int (*qppreso_postsolve)(ZLVENV *env, ZLVLP *lp);
  int (*qppreso_load_state)(ZLVENV *env, ZLVLP *lp, PresolveState *ps);
  void (*qppreso_fold_fixed)(PresolveState *ps, int32_t j, double v, DetClock *clock);
  double (*qppreso_state_diag)(const PresolveState *ps, int32_t j);
  int (*qppreso_check_removed)(const PresolveState *ps);
  int (*qppreso_install_presolved)(ZLVENV *env, const PresolveState *ps, ZLVLP *presolved,
                                   const int32_t *col_keep, int32_t n);
  void (*qppreso_add_qx)(const ZLVLP *lp, const double *x, double scale, double *out,
                         DetClock *clock);
  double (*qppreso_xqx)(const ZLVLP *lp, const double *x, DetClock *clock);
  int (*qppreso_sep_plan)(ZLVENV *env, ZLVLP *lp, int32_t mode, QpSepPlan *plan);
  int (*qppreso_sep_load)(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int32_t form);
  int (*qpfactor_convex)(ZLVENV *env, ZLVLP *lp, int *convex);
  int (*qppsd_makepsd)(ZLVENV *env, ZLVLP *lp);
  void (*qpsplx_postsolve_dj)(ZLVENV *env, const ZLVLP *lp, const double *x, const double *pi,
                              double *dj);
  // Frees the problem's Q factor and augmented-system data.
  void (*qp_dropfactor)(ZLVENV *env, ZLVLP *lp);
  // Quadratic constraints of the reduced problem.
  int (*qcon_freearray)(ZLVENV *env, QConstrBlock **block);
  void (*socpload_installqconstrs)(ZLVENV *env, ZLVLP *lp, QConstrBlock **block);
  // The cone form in the state.
  int (*socppre_state_input)(ZLVENV *env, ZLVLP *lp, PresolveState *ps, const double *lb,
                             const double *ub, ConeInput **out);
  // The rows, columns and nonzeros the cone form of ci adds.
  void (*socppre_input_counts)(const ConeInput *ci, int32_t *newrows, int32_t *newcols,
                               int64_t *nzest);
  void (*socppre_freeinput)(ZLVENV *env, ConeInput **ci);
  int (*socppre_reformulate)(ZLVENV *env, PresolveState *ps, ConeInput *ci, double tol);
  void (*socppre_freecones)(ZLVENV *env, PresolveCones **pc);
  int (*socppre_state_conebounds)(ZLVENV *env, PresolveState *ps);
  void (*socppre_fold_removed_column)(PresolveState *ps, int32_t j, double v);
  int (*socppre_push_fixed_member)(ZLVENV *env, PresolveState *ps, int32_t j, double c);
  bool (*socppre_cone_term)(const PresolveState *ps, int32_t j);
  int (*socppre_compactcones)(ZLVENV *env, PresolveState *ps, int32_t n);
  int (*socppre_buildreduced)(ZLVENV *env, const ZLVLP *lp, PresolveState *ps,
                              SocpReducedArrays *R, const int32_t *col_keep, QConstrBlock **out);
  int (*socppre_reduced_qconstrs)(ZLVENV *env, const ZLVLP *lp, PresolveState *ps, ZLVLP *p,
                                  const int32_t *col_keep, int32_t n);
  // The replay of a cone form.
  void (*socppre_undo_reduced)(const PresolveState *ps, double *x, double *dj, const double *pi,
                               int32_t qn, int32_t qm, DetClock *clk);
  bool (*socppre_fixed_cone_duals)(const PresolveState *ps, double *B);
  int64_t (*socppre_replay_size)(const PresolveState *ps);
  void (*socppre_replay_single)(const PresolveState *ps, const ReductionRecord *r, double x,
                                double *dj, double *B);
  void (*socppre_replay_fixed)(const PresolveState *ps, const ReductionRecord *r, double *B);
  int (*socppre_cone_duals)(ZLVENV *env, ZLVLP *lp, const double *pi, const double *dj,
                            const double *B);
  int (*socppre_uncrush)(ZLVENV *env, ZLVLP *lp);
};

extern const PreutilLink *preutil_link;

// Fills preutil_link; called once from library start-up.
void preutil_register_links();
