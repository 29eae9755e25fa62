// Every QP model of the shared set by the augmented-system barrier, through
// ZLVbaropt (presolved and not) and through ZLVqpopt with QP method 4, with
// the built-in factorisation and at default settings, with presolve's
// separable form of Q (the default) and with a kept copy of Q: the known
// optimum and the KKT conditions from the model as read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nbd_qpfix.h"
#include "support/support.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> v;
  for (const auto &e : zelvo_test::known_optima("qp")) v.push_back(e.first);
  return v;
}

class NbdQpAll : public ::testing::TestWithParam<std::string> {};

TEST_P(NbdQpAll, Baropt) { zelvo_test::expect_qp_model_by_barrier(GetParam(), false); }
TEST_P(NbdQpAll, QpMethodFour) { zelvo_test::expect_qp_model_by_barrier(GetParam(), true); }
TEST_P(NbdQpAll, BaroptUnpresolved) { zelvo_test::expect_qp_model_by_barrier(GetParam(), false, false); }
// Default settings: the indefinite solver factors the augmented system.
TEST_P(NbdQpAll, BaroptDefault) { zelvo_test::expect_qp_model_by_barrier(GetParam(), false, true, false); }
TEST_P(NbdQpAll, QpMethodFourDefault) { zelvo_test::expect_qp_model_by_barrier(GetParam(), true, true, false); }
TEST_P(NbdQpAll, BaroptUnpresolvedDefault) {
  zelvo_test::expect_qp_model_by_barrier(GetParam(), false, false, false);
}
// Presolve keeping a copy of Q: the augmented-system barrier on the
// presolved problem, at default settings.
TEST_P(NbdQpAll, BaroptKeptQDefault) {
  zelvo_test::expect_qp_model_by_barrier(GetParam(), false, true, false, 0);
}

// The LDL' form of presolve asked for on "values", whose Q is convex only
// within roundoff: the model is solved at its optimum all the same.
TEST(NbdQpLdlForm, ValuesUnderTheFirstOrderTarget) {
  zelvo_test::expect_qp_model_by_barrier("values", false, true, false, 2);
}

INSTANTIATE_TEST_SUITE_P(All, NbdQpAll, ::testing::ValuesIn(names()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
