// The QP simplex on qpilotno, primal and dual, presolve on and off.
//
// The primal run with presolve reaches an optimum under a loosened working
// feasibility tolerance, is tightened to the default one and goes back to
// its first phase, where the residual rule loosens the tolerance again.
// The working step tolerance must fall with the tightening as it rose with
// the loosening; left at its loose value it was scaled up once more and
// the first phase took unstable pivots until the basis turned singular and
// the run ended infeasible.
//
// The primal run without presolve, from the LP start that the automatic
// primal pricing gives when it measures the factor of the last
// refactorisation, reaches its optimum under a loosened tolerance once
// both tightenings are spent; the final check finds it off unscaled and
// the re-solve without scaling, whose first phase drives the unscaled
// basis to huge values, ended infeasible. That verdict must not stand: the
// run goes back to the scaled problem from the optimum it had.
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
