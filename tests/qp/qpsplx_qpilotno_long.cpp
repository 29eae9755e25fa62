// The QP simplex on qpilotno, primal and dual, presolve on and off.
//
// The primal run with presolve reaches an optimum under a loosened working
// feasibility tolerance, is tightened to the default one and goes back to
// its first phase, where the residual rule loosens the tolerance again.
// The working step tolerance must fall with the tightening as it rose with
// the loosening; left at its loose value it was scaled up once more and
// the first phase took unstable pivots until the basis turned singular and
// the run ended infeasible.
#include <gtest/gtest.h>

#include "qp_feas.h"

namespace {

struct Case {
  int method;  // 1 primal, 2 dual
  int preind;
};

class QpSplxQpilotno : public ::testing::TestWithParam<Case> {};

TEST_P(QpSplxQpilotno, EndsOptimalAndFeasible) {
  qpfeas::expect_simplex_optimum("qpilotno", GetParam().method, GetParam().preind);
}

INSTANTIATE_TEST_SUITE_P(Runs, QpSplxQpilotno,
                         ::testing::Values(Case{1, 1}, Case{1, 0}, Case{2, 1}, Case{2, 0}),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.method == 1 ? "primal" : "dual") +
                                  (info.param.preind ? "_presolve_on" : "_presolve_off");
                         });

}  // namespace
