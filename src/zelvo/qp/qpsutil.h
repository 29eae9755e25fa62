// Branching estimates of the QP simplex: the objective change of driving a
// basic primal column of the KKT problem to a branching bound by one
// pivot on its reduced-cost column, and the preparation of a solved QP's
// KKT problem for such estimates.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/sparse.h"

struct QpRatioTest;

// One-pivot estimate for moving primal column j = cand - K of the KKT
// problem to `bound` (the KKT problem's units) in direction dir (-1 down,
// +1 up); column is the pivot column B^-1 a_cand over basis positions and
// rt a ratio-test record sized for the KKT rows. *estimate receives the
// objective change of the step (KKT units), 1e75 when no usable pivot
// bounds it, 0 for a negative step. The limit of j's position is put back.
// 0, or 1003 for bad arguments.
int qpsutil_branchest(ZLVENV *env, QpRatioTest *rt, ZLVLP *kkt, int32_t dir, const DenseIndexedVec *column,
                      int32_t cand, double bound, double *estimate);

// out := B^-1 a_v for KKT working column v through the KKT problem's
// factor, dense over basis positions with the list of its nonzero
// positions (out sized for the KKT rows). 0, or 1009 without a factor or
// for a column out of range.
int qpsutil_kkt_column(ZLVENV *env, ZLVLP *kkt, int32_t v, DenseIndexedVec *out);

// The KKT problem of a QP made ready for branching estimates from the
// basis of the QP simplex's last optimal run, and the scratch of one
// estimate. Released by qpsutil_branch_release on every path.
struct QpBranchWork {
  ZLVLP *kkt = nullptr;
  DenseIndexedVec column{};  // pivot column over the KKT rows
  const double *colscale = nullptr;  // divisors of the QP columns when held scaled, else null
  double objscale = 1;       // KKT objective units to the problem's
  int32_t n = 0;             // QP columns
};

// 0 when qp holds an optimal QP simplex solution whose basis is still on
// its KKT problem: the KKT problem is put in the scaling of the run, its
// basis factored afresh and the basic values and position limits
// recomputed. Otherwise a nonzero code; nothing that matters for a later
// solve is changed either way.
int qpsutil_branch_prepare(ZLVENV *env, ZLVLP *qp, QpBranchWork *w);
void qpsutil_branch_release(ZLVENV *env, QpBranchWork *w);

// Basis position of QP column j in the prepared KKT problem (-1 when
// nonbasic) and its basic value in the problem's units.
int32_t qpsutil_branch_position(const QpBranchWork *w, int32_t j, double *value);
// Down and up estimates for QP column j (basic) to floor and ceiling
// targets given in the problem's units; 0 or an error.
int qpsutil_branch_pair(ZLVENV *env, QpBranchWork *w, int32_t j, double down_target, double up_target,
                        double *down, double *up);
