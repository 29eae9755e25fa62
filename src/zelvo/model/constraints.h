// General constraints of a problem: the record layouts and method tables of
// the indicator, piecewise-linear, min and max kinds, their creation,
// evaluation, linearisation, propagation and queries. Absolute value is
// stored as a piecewise-linear constraint. Records live in the problem's
// general-constraint block (mipext/mipbblin.h).
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mipext/mipbblin.h"

struct ReformulationOps;

// y = min(e1(x), ..., ek(x), c) or the max; one allocation with the operands.
struct GcMinMaxRecord {
  GcIndexList resultant;  // exactly one column y
  double constant;        // none: >= 1e20 (min), <= -1e20 (max)
  int32_t nops;
  GcLinExpr *ops;         // [nops]
  int32_t lin_flag;       // 1 selector form, 0 one-sided form
  int32_t const_used;     // 1 when the linearisation used c as an operand
  int32_t first_aux;      // first column the linearisation added
};

// y = f(x), f stored as points with one slope each; one allocation with the
// three double arrays.
struct GcPwlRecord {
  GcIndexList resultant;
  GcIndexList argument;
  int32_t form;           // 0 from breakpoints, 1 from slopes
  int32_t point_cap;
  int32_t npoints;
  double *px;
  double *py;
  int32_t slope_cap;
  int32_t nslopes;
  double *slopes;
  double ymin;            // 1e20 / -1e20 while empty
  double ymax;
};

// z (active) -> linear part, with type 1 if, 2 only if, 3 if and only if.
struct GcIndicatorRecord {
  GcIndexList indicator;  // empty when the constraint has none
  GcLinRow row;
  double extra;           // tolerance value carried through copies
  int32_t work[2];        // for the mixed-integer layer: -1 and 0 on creation
  int32_t complemented;   // 1: triggered by z = 0
  int32_t type;
};

extern const GcKindOps constraints_indicator_ops;
extern const GcKindOps constraints_pwl_ops;
extern const GcKindOps constraints_min_ops;
extern const GcKindOps constraints_max_ops;
extern const ReformulationOps constraints_min_reform_ops;
extern const ReformulationOps constraints_max_reform_ops;
extern const ReformulationOps constraints_pwl_reform_ops;

// ---- Indicator records ------------------------------------------------------
// Builds and stores one indicator constraint (indicator column -1: none).
// Column indices are always range-checked (1201).
int constraints_add_indicator(ZLVENV *env, ZLVLP *lp, int32_t indicator, int32_t complemented,
                              int32_t nnz, char sense, double rhs, double extra,
                              const int32_t *indices, const double *values, int32_t type,
                              const char *name);

// ---- Min and max ------------------------------------------------------------
int constraints_minexpr_add(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t nops, int64_t nnz,
                            const int64_t *begins, double constant, const int32_t *indices,
                            const double *values, const char *name);
int constraints_maxexpr_add(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t nops, int64_t nnz,
                            const int64_t *begins, double constant, const int32_t *indices,
                            const double *values, const char *name);
// 1 (larger y is never harder), -1 (never easier) or 0.
int constraints_onesided_test(ZLVENV *env, ZLVLP *lp, int32_t y);

// ---- Piecewise linear -------------------------------------------------------
int constraints_addpwl(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x, int32_t n,
                       const double *xs, double preslope, double postslope, const double *ys,
                       const char *name);
int constraints_pwl_add_general(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t n, const double *xs,
                                int32_t nvalues, double a, double b, const double *values,
                                int32_t x, const char *name);
int constraints_addabs(ZLVENV *env, ZLVLP *lp, int32_t y, int32_t x, const char *name);
// 1 with *value = f(u) (w decides inside a jump) when u lies in the domain.
int constraints_pwl_eval(ZLVENV *env, const GcPwlRecord *rec, double u, double w, double *value);
// Normalises n points into rec (slopes null: computed). 0 or 1213.
int constraints_pwl_normalise(GcPwlRecord *rec, int32_t n, const double *xs, const double *ys,
                              double preslope, double postslope, const double *slopes);
// Ordinates of breakpoints from n + 1 slopes and a point (a, b). 0 or 1213.
int constraints_pwl_ordinates(int32_t n, const double *xs, const double *slopes, double a,
                              double b, double *ys);

// Entry 3 of the piecewise-linear kind.
int constraints_pwl_linearise(ZLVENV *env, ZLVLP *lp, void *record);

// Reported form of a stored function: breakpoints without infinite end
// points, pointers into the record.
struct GcPwlInfo {
  int32_t y;
  int32_t x;
  double preslope;
  double postslope;
  int32_t npoints;
  const double *xs;
  const double *ys;
};
int32_t constraints_numpwl(ZLVENV *env, const ZLVLP *lp);
int constraints_pwl_getinfo(ZLVENV *env, ZLVLP *lp, int32_t index, GcPwlInfo *info);
int constraints_getpwl(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *y, int32_t *x,
                       double *preslope, double *postslope, int32_t *count, double *xs,
                       double *ys, int32_t space, int32_t *surplus);
int constraints_getpwlname(ZLVENV *env, ZLVLP *lp, char *buffer, int64_t space,
                           int64_t *surplus, int32_t index);
int constraints_getpwlindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index);
const char *constraints_pwl_default_name(ZLVLP *lp, int32_t index, char *buffer);
int constraints_has_pwl_names(const ZLVLP *lp);
int constraints_delpwl(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int constraints_delsetpwl(ZLVENV *env, ZLVLP *lp, int32_t *flags);
int constraints_pwl_quality(ZLVENV *env, ZLVLP *lp, const double *x, double *sum, double *max,
                            int32_t *worst);

// Entry 4 of the piecewise-linear and indicator kinds: one bound
// propagator per constraint.
int constraints_pwl_register(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);
int constraints_ind_register(ZLVENV *env, ZLVLP *lp, PropagationContext *ctx, void *record);

// Piecewise-linear section of the binary model file (nothing is written
// without such constraints; an absent section reads as none).
struct SavWriter;
struct SavReader;
int constraints_pwl_write_section(SavWriter *w, ZLVENV *env, ZLVLP *lp);
int constraints_pwl_read_section(SavReader *r, ZLVENV *env, ZLVLP *lp);
