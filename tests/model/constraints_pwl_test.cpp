// Piecewise-linear constraints: the stored function the three creating
// operations build, evaluation at a jump, and the refusal of numbers that
// are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "mipext/gcfixture.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class PwlTest : public GcTest {
 protected:
  const GcPwlRecord *pwl(int i) {
    void *d = nullptr;
    EXPECT_EQ(mipbblin_gc_getdata(env, lp, GC_KIND_PWL, i, &d), 0);
    return static_cast<const GcPwlRecord *>(d);
  }
  struct Point {
    double x, y, s;
  };
  void expect_points(const GcPwlRecord *r, const std::vector<Point> &want) {
    ASSERT_EQ(r->npoints, int32_t(want.size()));
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(r->px[k], want[k].x) << "point " << k;
      EXPECT_EQ(r->py[k], want[k].y) << "point " << k;
      EXPECT_EQ(r->slopes[k], want[k].s) << "point " << k;
    }
  }
};

TEST_F(PwlTest, StoredFunctions) {
  // Collinear breakpoints merge into one.
  const double x3[] = {0, 1, 2}, y3[] = {0, 1, 2};
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 3, x3, 1.0, 1.0, y3, nullptr), 0);
  expect_points(pwl(0), {{-1e20, -1e20, 1}, {2, 2, 1}, {1e20, 1e20, 1}});
  // Absolute value.
  ASSERT_EQ(constraints_addabs(env, lp, 3, 4, nullptr), 0);
  expect_points(pwl(1), {{-1e20, 1e20, -1}, {0, 0, 1}, {1e20, 1e20, 1}});
  EXPECT_EQ(pwl(1)->form, 1);
  // A jump at 1: a point between the two jump ordinates satisfies it.
  const double xj[] = {0, 1, 1, 2}, yj[] = {0, 0, 1, 1};
  ASSERT_EQ(constraints_addpwl(env, lp, 5, 6, 4, xj, 0.0, 0.0, yj, nullptr), 0);
  double f = 0;
  ASSERT_EQ(constraints_pwl_eval(env, pwl(2), 1.0, 0.5, &f), 1);
  EXPECT_EQ(f, 0.5);
  ASSERT_EQ(constraints_pwl_eval(env, pwl(2), 1.0, 3.0, &f), 1);
  EXPECT_EQ(f, 1.0);
  EXPECT_EQ(constraints_numpwl(env, lp), 3);
}

TEST_F(PwlTest, IllDefinedFunctionsAreRefused) {
  // Three breakpoints at one abscissa.
  const double x4[] = {0, 1, 1, 1}, y4[] = {0, 1, 2, 3};
  EXPECT_EQ(constraints_addpwl(env, lp, 1, 0, 4, x4, 0.0, 0.0, y4, nullptr), 1213);
  // Slope form with the anchor on a jump.
  const double xj[] = {1, 1}, sj[] = {0, 2, 0};
  EXPECT_EQ(constraints_pwl_add_general(env, lp, 1, 2, xj, 3, 1.0, 0.0, sj, 0, nullptr), 1213);
  EXPECT_EQ(constraints_numpwl(env, lp), 0);
}

// Every number of the function must be finite: an infinite end slope or
// anchor, and equally an infinite inner slope of the slope form, whose
// ordinates would be infinite or NaN (two opposite infinite slopes), and an
// end slope of 1e20 there, which would leave the function without an end
// that its two- and three-point linearisations could not model.
TEST_F(PwlTest, NumbersThatAreNotFiniteAreRefused) {
  const double xs[] = {1, 3};
  const struct {
    const char *what;
    double s[3];
    double a, b;
  } slope_cases[] = {
      {"inner 1e20", {-1, 1e20, 2}, 1, 5},   {"inner -1e20", {-1, -1e20, 2}, 1, 5},
      {"inner inf", {-1, kInf, 2}, 1, 5},    {"inner NaN", {-1, kNaN, 2}, 1, 5},
      {"first -inf", {-kInf, 0, 2}, 1, 5},   {"last NaN", {-1, 0, kNaN}, 1, 5},
      {"anchor x inf", {-1, 0, 2}, kInf, 5}, {"anchor y NaN", {-1, 0, 2}, 1, kNaN},
      {"first 1e20, anchor inside", {1e20, 0, 2}, 2, 5},
      {"last 1e20, anchor inside", {-1, 0, 1e20}, 2, 5},
  };
  for (const auto &c : slope_cases)
    EXPECT_EQ(constraints_pwl_add_general(env, lp, 2, 2, xs, 3, c.a, c.b, c.s, 7, nullptr), 1650)
        << c.what;
  const double ys[] = {0, 1};
  const struct {
    const char *what;
    double pre, post;
  } end_cases[] = {{"preslope 1e20", 1e20, 0}, {"postslope -1e20", 0, -1e20},
                   {"preslope NaN", kNaN, 0}};
  for (const auto &c : end_cases)
    EXPECT_EQ(constraints_addpwl(env, lp, 2, 7, 2, xs, c.pre, c.post, ys, nullptr), 1650)
        << c.what;
  EXPECT_EQ(constraints_numpwl(env, lp), 0);
  // Large finite slopes stay allowed.
  const double big[] = {-1, 1e19, 2};
  EXPECT_EQ(constraints_pwl_add_general(env, lp, 2, 2, xs, 3, 1.0, 5.0, big, 7, nullptr), 0);
  EXPECT_EQ(constraints_numpwl(env, lp), 1);
}

// Deletion is the store's range deletion of the kind: without a store even
// an empty range names nothing to delete (1200); with one, an empty range
// is accepted and a range past the end refused.
TEST_F(PwlTest, DeletionIsTheStoresRangeDeletion) {
  EXPECT_EQ(constraints_delpwl(env, lp, 0, -1), 1200);
  EXPECT_EQ(ZLVdelpwl(handle, lp, 0, -1), 1200);
  const double xs[] = {0, 1}, ys[] = {0, 1};
  ASSERT_EQ(constraints_addpwl(env, lp, 1, 0, 2, xs, 0.0, 0.0, ys, nullptr), 0);
  EXPECT_EQ(constraints_delpwl(env, lp, 0, -1), 0);
  EXPECT_EQ(constraints_delpwl(env, lp, 0, 1), 1200);
  EXPECT_EQ(constraints_numpwl(env, lp), 1);
  EXPECT_EQ(ZLVdelpwl(handle, lp, 0, 0), 0);
  EXPECT_EQ(constraints_numpwl(env, lp), 0);
}

}  // namespace
