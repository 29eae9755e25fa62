// Variable aggregation: a column defined by an equality (y = x1*x2 + 3*x3,
// y - x'Qx = 0, or a linear equality) is substituted into the objective and
// every other constraint, the defining equality leaves the problem and the
// column is fixed at 0; its definition recomputes its value from a point.
#pragma once
#include <cstdint>
#include <vector>

#include "zelvo.h"

// x[column] = constant - sum lin_val * x[lin_col] - sum quad_val * x[first] * x[second].
struct GcAggDefinition {
  int32_t column;
  std::vector<int32_t> lin_col;
  std::vector<double> lin_val;
  std::vector<int32_t> quad_first, quad_second;
  std::vector<double> quad_val;
  double constant;
};

// The mapping back of one definition (a reformulation-record entry): sets
// x[column] of the GcAggDefinition from the other columns of x; 0.
int gcagg_def_evaluate(ZLVENV *env, void *definition, double *x, int flag);

// The aggregation of columns begin .. end-1 through linear equalities and of
// every column a quadratic equality defines; rows whose rowflags byte is
// nonzero define nothing. The problem is rewritten only when everything
// succeeds. defs, when given, receives the definitions in the order made.
// 0, -5002 (reported), -1 (a substitution would raise a degree above two),
// 1001, or a change operation's failure.
int gcagg_aggregate(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, const char *rowflags,
                    std::vector<GcAggDefinition> *defs);

// The problem's flag-word mark of an aggregation done by presolve.
constexpr int32_t GCAGG_MARK_AGGREGATED = 2;

// Whether presolve's aggregation applies: not yet marked aggregated, a QP
// or QCP (or their mixed-integer forms) with a quadratic equality.
bool gcagg_applies(ZLVENV *env, const ZLVLP *lp);

// Presolve's aggregation of a working problem: every column a quadratic
// equality defines, none through linear rows. With objective_mode set (the
// caller has found the objective to be one free column held only linearly
// by the problem's single quadratic constraint) that column is first
// defined by the constraint and substituted into the objective. On success
// the problem is marked aggregated and each definition goes on its
// reformulation list, so mapping a point back gives the columns their
// values. A multi-objective problem is left alone. Statuses as
// gcagg_aggregate's.
int gcagg_presolve(ZLVENV *env, ZLVLP *lp, int objective_mode);

// The body of ZLVEaggregatevars on a checked problem: the status unreported
// (-1 when a substitution would raise a degree above two, -5002 already
// printed).
int gcagg_aggregatevars(ZLVENV *env, ZLVLP *lp, int begin, int end, const char *rowflags);
