// The factor of sense·Q over the quadratic columns, the convexity tests
// read from it, the certificate of indefiniteness, and the exact symmetry
// test and recount of a Q matrix's derived members.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct QMatrix;
struct QpBlock;
struct SparseFactor;
struct FactorRequest;

// L·D·L' factor of sense·Q restricted to the K quadratic columns.
struct QFactor {
  SparseFactor *sparse;  // symbolic and numeric factor; null until created
  int32_t order;         // K
  int64_t nsig;          // total of sigcount
  int32_t *sigcount;     // [K] significant entries per quadratic-list position
  int32_t *ordering;     // [K] factor position -> quadratic-list position
  int32_t *inverse;      // [K] quadratic-list position -> factor position
  double *work;          // [K] work vector of the numeric factorisation
};

// Exact symmetry test of n sorted columns: 0, 9021 (capacity not positive),
// 1001 or 5012; prints nothing.
int qpfactor_symcheck(ZLVENV *env, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                      const double *val, int64_t nzcap, int32_t n);
// Recomputes the derived members of q from its column arrays (or diagonal);
// 0 or 1001.
int qpfactor_recount(ZLVENV *env, QMatrix *q, int32_t n, int32_t wcols, int32_t colcap);

// (Re)computes the block's factor of sense·Q (Q column-wise). 0, 1001 or a
// status of the ordering, symbolic or numeric step (11, 13, 25 among them);
// the record is released on every failure.
int qpfactor_compute(ZLVENV *env, QpBlock *qp, int32_t sense);
void qpfactor_free(ZLVENV *env, QFactor **slot);
// Column provider of the numeric factorisation: column k of sense·Q in
// factor positions.
void qpfactor_loadcol(const FactorRequest *req, int32_t k, double *v, DetClock *clock);
// Column k of the factor: pivot first, then the entries below it.
// val needs room for K doubles.
void qpfactor_getcol(const FactorRequest *req, int32_t k, int32_t *count, const int32_t **pos,
                     double *val, DetClock *clock);
// 1 when sense·Q passes the convexity test (strict: tolerance 1e-10, else 1e-6).
int qpfactor_diag_convex(const ZLVLP *lp, int strict, DetClock *clock);
// A unit vector x (one per structural column) with x'(sense·Q)x < 0;
// 5014 when none is found.
int qpfactor_indefcert(ZLVENV *env, ZLVLP *lp, double *x);
// The one convexity decision of a problem's objective, taken by every
// solver of a QP. Convex when every term of Q involves a fixed column, or
// when the strict quick test and the factor's strict test pass (the factor
// of a column-wise Q is computed when none is kept). Otherwise the
// certificate decides: the factor of a singular semidefinite Q may show
// negative pivots from cancellation alone, so Q still counts as convex
// when its curvature x'(sense·Q)x along the certificate's unit direction
// is at least -1e-6 times the largest |Q(i,j)| (user scaling). 0 with
// *convex set, or a status of the factorisation (1001, 11, 13, 25, ...).
int qpfactor_convex(ZLVENV *env, ZLVLP *lp, int *convex);
// The convexity test of the QP simplex: the strict quick test (diagonal,
// 2x2 minors and the factor's pivots, the factor of a column-wise Q
// computed when none is kept); unless skip_fixed is false, nothing is
// tested when every term of Q involves a fixed column. When only the factor's smallest pivot fails it
// (below -1e-10 with no pivot counted negative or unresolved), Q is
// refused only when the certificate's direction has negative curvature
// beyond the rounding of its evaluation; cancellation alone leaves such
// pivots in a singular semidefinite Q. 0 with *convex set, or a status of
// the factorisation or of the certificate.
int qpfactor_strict_convex(ZLVENV *env, ZLVLP *lp, int *convex, bool skip_fixed = true);
// Prints the error line of a refused non-convex objective (5002).
void qpfactor_report_nonconvex(ZLVENV *env);
