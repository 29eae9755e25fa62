// Every QP model of the shared set by the augmented-system barrier, through
// ZLVbaropt (presolved and not) and through ZLVqpopt with QP method 4, with
// the built-in factorisation and at default settings, with presolve's
// separable form of Q (the default) and with a kept copy of Q: the known
// optimum and the KKT conditions from the model as read. Every solve has a
// time limit; the largest models skip the ways that cannot finish them in
// it (support/qp_budget.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbd_qpfix.h"
#include "support/qp_budget.h"
#include "support/support.h"

namespace {

using zelvo_test::QpRoad;

// One way of the barrier on the model, unless the model skips it.
void by_barrier(const std::string &name, QpRoad road, bool qpopt, bool presolve, bool builtin, int q_form = 1) {
  if (zelvo_test::qp_road_skipped(name, road, presolve)) GTEST_SKIP() << name << " does not finish this way in time";
  zelvo_test::expect_qp_model_by_barrier(name, qpopt, presolve, builtin, q_form);
}

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &e : zelvo_test::known_optima("qp")) v.push_back(e.first);
  return v;
}

class NbdQpAll : public ::testing::TestWithParam<std::string> {};

TEST_P(NbdQpAll, Baropt) { by_barrier(GetParam(), QpRoad::BarrierBuiltin, false, true, true); }
TEST_P(NbdQpAll, QpMethodFour) { by_barrier(GetParam(), QpRoad::BarrierBuiltin, true, true, true); }
TEST_P(NbdQpAll, BaroptUnpresolved) { by_barrier(GetParam(), QpRoad::BarrierBuiltin, false, false, true); }
// Default settings: the indefinite solver factors the augmented system.
TEST_P(NbdQpAll, BaroptDefault) { by_barrier(GetParam(), QpRoad::Barrier, false, true, false); }
TEST_P(NbdQpAll, QpMethodFourDefault) { by_barrier(GetParam(), QpRoad::Barrier, true, true, false); }
TEST_P(NbdQpAll, BaroptUnpresolvedDefault) { by_barrier(GetParam(), QpRoad::Barrier, false, false, false); }
// Presolve keeping a copy of Q: the augmented-system barrier on the
// presolved problem, at default settings.
TEST_P(NbdQpAll, BaroptKeptQDefault) { by_barrier(GetParam(), QpRoad::BarrierKeptQ, false, true, false, 0); }

// The LDL' form of presolve asked for on "values", whose Q is convex only
// within roundoff: the model is solved at its optimum all the same.
TEST(NbdQpLdlForm, ValuesUnderTheFirstOrderTarget) {
  zelvo_test::expect_qp_model_by_barrier("values", false, true, false, 2);
}

INSTANTIATE_TEST_SUITE_P(All, NbdQpAll, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
