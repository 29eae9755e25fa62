// MIQCPs through the MIP presolve, generated in numbers: balls over
// binaries or general integers and continuous columns, with a convex
// quadratic objective and with a linear one, against enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "miqcp_presolve_fixture.h"
#include "miqpgen.h"

namespace {
using miqcppre::MiqcpPresolve;

// Balls over integer and continuous columns, with a convex quadratic
// objective and with a linear one.
TEST_F(MiqcpPresolve, GeneratedBallsMatchEnumeration) {
  for (int seed = 1; seed <= 4; ++seed) {
    miqpgen::Shape s;
    s.nint = 4;
    s.ncont = 2;
    s.binary = seed % 2 == 0;
    s.rows = 2;
    s.qrows = 1 + seed % 2;
    miqpgen::Problem p = miqpgen::generate(uint64_t(seed) * 31, s);
    check(p, "ball seed " + std::to_string(seed));
    std::fill(p.q.begin(), p.q.end(), 0.0);
    check(p, "ball, linear objective, seed " + std::to_string(seed));
  }
}

}  // namespace

