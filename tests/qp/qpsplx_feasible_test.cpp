// The point the QP simplex calls optimal holds the rows of the model as
// read: qgrow22, whose rows mix entries of 1 with activities near 1e6,
// was left 1.7e-6 off an equality row by one solve through the factor;
// the basic values are now refined once after every factorisation.
#include <gtest/gtest.h>

#include <string>

#include "qp_feas.h"

namespace {

TEST(QpSimplexPoint, QgrowRowsHoldByBothMethods) {
  for (int preind : {1, 0})
    for (int method : {1, 2}) {
      SCOPED_TRACE("presolve " + std::to_string(preind) + " method " + std::to_string(method));
      qpfeas::expect_simplex_optimum("qgrow22", method, preind);
    }
}

}  // namespace
