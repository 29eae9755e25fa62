// The search under an integrality tolerance of 0 on knapsack equalities with
// large coefficients: min s, sum a_i y_i + s = b, y_i integer in [0, u],
// s >= 0. s is integral on every integral y; after the tableau cuts its LP
// values sit within LP noise (1e-11 .. 1e-8) of integers or beyond a bound,
// where branching cannot move them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "miptest.h"

namespace {

struct Knapsack {
  std::vector<double> a;
  double b;
  int u;
};

// Smallest slack b - a.y >= 0 over the integral y in [0, u]^n.
double enumerate(const Knapsack &k) {
  const int n = int(k.a.size());
  double best = k.b;
  std::vector<int> y(size_t(n), 0);
  for (;;) {
    double s = k.b;
    for (int i = 0; i < n; ++i) s -= k.a[size_t(i)] * y[size_t(i)];
    if (s >= 0 && s < best) best = s;
    int i = 0;
    while (i < n && y[size_t(i)] == k.u) y[size_t(i++)] = 0;
    if (i == n) return best;
    ++y[size_t(i)];
  }
}

class ExactTolTest : public MipTest {
 protected:
  // Solves the model with the given integrality tolerance and hidden
  // parameter 2145; returns the status of the run.
  int solve(const Knapsack &k, double epint, int grouping, double *obj, std::vector<double> *x) {
    const int n = int(k.a.size());
    int status = 0;
    ZLVLPptr p = ZLVcreateprob(handle, &status, "knap");
    EXPECT_EQ(status, 0);
    if (p == nullptr) return -1;
    // Column 0 is s, then y_1 .. y_n.
    std::vector<double> obj_c(size_t(n + 1), 0.0), lb(size_t(n + 1), 0.0), ub(size_t(n + 1), double(k.u));
    obj_c[0] = 1.0;
    ub[0] = 1e20;
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j <= n; ++j) {
      beg.push_back(j);
      cnt.push_back(1);
      ind.push_back(0);
      val.push_back(j == 0 ? 1.0 : k.a[size_t(j - 1)]);
    }
    const char sense = 'E';
    EXPECT_EQ(ZLVcopylp(handle, p, n + 1, 1, 1, obj_c.data(), &k.b, &sense, beg.data(), cnt.data(), ind.data(),
                        val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    const std::string ctype = "C" + std::string(size_t(n), 'I');
    EXPECT_EQ(ZLVcopyctype(handle, p, ctype.c_str()), 0) << errors;
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    EXPECT_EQ(ZLVsetintparam(handle, 2145, grouping), 0);
    EXPECT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPINT, epint), 0);
    // Proven optimal, not within a gap; a runaway search ends at the node
    // limit instead of hanging.
    EXPECT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0.0), 0);
    EXPECT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0.0), 0);
    EXPECT_EQ(ZLVsetintparam(handle, ZLV_PARAM_NODELIM, 20000), 0);
    EXPECT_EQ(ZLVmipopt(handle, p), 0) << errors;
    const int stat = ZLVgetstat(handle, p);
    *obj = -1;
    EXPECT_EQ(ZLVgetobjval(handle, p, obj), 0);
    x->assign(size_t(n + 1), -1.0);
    EXPECT_EQ(ZLVgetx(handle, p, x->data(), 0, n), 0);
    ZLVfreeprob(handle, &p);
    return stat;
  }
};

TEST_F(ExactTolTest, LargeCoefficientEqualityAtToleranceZero) {
  const Knapsack k{{100012, 100014, 100027, 100040}, 569892, 3};
  ASSERT_EQ(enumerate(k), 69718.0);
  for (double epint : {0.0, 1e-12}) {
    SCOPED_TRACE("EPINT " + std::to_string(epint));
    double obj = 0;
    std::vector<double> x;
    EXPECT_EQ(solve(k, epint, 0, &obj, &x), 101);
    EXPECT_NEAR(obj, 69718.0, 1e-6);
    const double want[] = {69718, 0, 0, 2, 3};
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(x[size_t(j)], want[j], 1e-6) << "column " << j;
  }
}

TEST_F(ExactTolTest, GeneratedEqualitiesMatchEnumeration) {
  // Coefficients 100000 + small offsets, right-hand sides between half and
  // all of the largest activity: many near-ties of the slack.
  uint32_t seed = 12345;
  auto next = [&](uint32_t m) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % m;
  };
  std::vector<Knapsack> models;
  for (int t = 0; t < 6; ++t) {
    Knapsack k;
    const int n = 3 + t % 3;
    k.u = 3;
    double top = 0;
    for (int i = 0; i < n; ++i) {
      k.a.push_back(100000.0 + double(next(60)) + (t >= 3 ? 1000.0 * double(next(5)) : 0.0));
      top += k.a.back() * k.u;
    }
    k.b = std::floor(top * (0.5 + 0.45 * double(next(1000)) / 1000.0));
    models.push_back(k);
  }
  for (size_t t = 0; t < models.size(); ++t) {
    const double want = enumerate(models[t]);
    for (double epint : {0.0, 1e-5})
      for (int grouping : {0, -1}) {
        SCOPED_TRACE("model " + std::to_string(t) + " EPINT " + std::to_string(epint) + " 2145 " +
                     std::to_string(grouping));
        double obj = 0;
        std::vector<double> x;
        EXPECT_EQ(solve(models[t], epint, grouping, &obj, &x), 101);
        EXPECT_NEAR(obj, want, 1e-6);
      }
  }
}

}  // namespace
