// Ball MIQCPs of the MIQCP benchmark searched with the quadratic row
// approximated by cuts after presolve (strategy 2, and the automatic
// strategy, which starts so), against the optimum of the search over
// continuous relaxations without presolve (strategy 1). The node holding
// the optimum has an integral LP point off the ball and is split at its
// relaxation's point; strong-branching trials there, which start from the
// LP's values, called the child holding the optimum infeasible.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// The benchmark's generator.
struct Gen {
  uint64_t s;
  int range(int lo, int hi) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((s >> 33) % uint64_t(hi - lo + 1));
  }
};

// n integers in [-1, 2] and n/2 continuous columns in [-2, 2]: min c'x
// under a knapsack row and sum_j (x_j - m_j)^2 <= r over all columns.
void load_ball(ZLVENVptr env, ZLVLPptr lp, int n) {
  Gen g{uint64_t(n) * 131};
  const int nc = n / 2, cols = n + nc;
  const size_t sz = static_cast<size_t>(cols);
  std::vector<double> obj(sz), lb(sz), ub(sz), a(sz);
  std::string ctype;
  double act = 0;
  for (int j = 0; j < cols; ++j) {
    obj[size_t(j)] = g.range(-6, 6);
    lb[size_t(j)] = j < n ? -1 : -2;
    ub[size_t(j)] = 2;
    a[size_t(j)] = g.range(0, 4);
    act += a[size_t(j)];
    ctype += j < n ? 'I' : 'C';
  }
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < cols; ++j) {
    beg.push_back(int(ind.size()));
    if (a[size_t(j)] != 0) ind.push_back(0), val.push_back(a[size_t(j)]);
    cnt.push_back(int(ind.size()) - beg.back());
  }
  const double rhs = std::floor(act / 3);
  const char sense = 'L';
  ASSERT_EQ(ZLVcopylp(env, lp, cols, 1, 1, obj.data(), &rhs, &sense, beg.data(), cnt.data(), ind.data(), val.data(),
                      lb.data(), ub.data(), nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(env, lp, ctype.c_str()), 0);
  std::vector<int> qi, li;
  std::vector<double> qv, lv;
  double c = 0;
  for (int j = 0; j < cols; ++j) {
    const double m = 0.5 * g.range(-1, 2);
    qi.push_back(j);
    qv.push_back(1.0);
    li.push_back(j);
    lv.push_back(-2 * m);
    c += m * m;
  }
  ASSERT_EQ(ZLVaddqconstr(env, lp, cols, cols, 0.3 + 0.25 * cols - c, 'L', li.data(), lv.data(), qi.data(),
                          qi.data(), qv.data(), "ball"),
            0);
}

struct BallRun {
  int status = 0;
  double obj = 0;
};

BallRun solve(int n, int strategy, int presolve, int threads) {
  BallRun r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return r;
  ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
  ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "ball");
  load_ball(env, lp, n);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  r.status = ZLVgetstat(env, lp);
  ZLVgetobjval(env, lp, &r.obj);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

TEST(MiqcpBallOuter, PresolvedOuterApproximationKeepsTheOptimum) {
  for (int n : {5, 7, 9, 12, 16}) {
    const BallRun ref = solve(n, 1, 0, 1);
    ASSERT_TRUE(ref.status == 101 || ref.status == 102) << n;
    for (int strategy : {2, 0})
      for (int threads : {1, 4}) {
        const BallRun r = solve(n, strategy, 1, threads);
        EXPECT_TRUE(r.status == 101 || r.status == 102) << n << " " << strategy << " " << threads;
        EXPECT_NEAR(r.obj, ref.obj, 1e-4 * (1 + std::fabs(ref.obj))) << n << " " << strategy << " " << threads;
      }
  }
}

}  // namespace
