// The root bound tightening of a linearised nonconvex objective decides
// the solve: an infeasible relaxation ends it as integer infeasible
// before any root LP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo.h"

namespace {

class MiqpTightenVerdict : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(env, ZLVPARAM_MIP_Display, 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_OptimalityTarget, 3), 0);
  }
  void TearDown() override { ZLVcloseZELVO(&env); }

  // Two rows a x <= / >= rhs over the columns of lb/ub/ctype, objective
  // c x + x'Qx/2 with Q dense symmetric.
  struct Model {
    std::vector<double> c, lb, ub;
    std::string ctype;
    std::vector<std::vector<double>> a;  // rows, dense
    std::string sense;
    std::vector<double> rhs;
    std::vector<double> q;  // n*n column-major
  };
  // {return code of ZLVmipopt, solution status}.
  std::pair<int, int> solve(const Model &m) {
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(env, &st, "verdict");
    const int n = int(m.c.size()), rows = int(m.rhs.size());
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      for (int i = 0; i < rows; ++i)
        if (m.a[size_t(i)][size_t(j)] != 0) {
          ind.push_back(i);
          val.push_back(m.a[size_t(i)][size_t(j)]);
        }
      cnt.push_back(int(ind.size()) - beg.back());
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, rows, 1, m.c.data(), m.rhs.data(), m.sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), m.lb.data(), m.ub.data(), nullptr),
              0);
    EXPECT_EQ(ZLVcopyctype(env, lp, m.ctype.data()), 0);
    std::vector<ZLVNNZ> qb;
    std::vector<int> qc, qi;
    std::vector<double> qv;
    for (int j = 0; j < n; ++j) {
      qb.push_back(ZLVNNZ(qi.size()));
      for (int i = 0; i < n; ++i)
        if (m.q[size_t(j * n + i)] != 0) {
          qi.push_back(i);
          qv.push_back(m.q[size_t(j * n + i)]);
        }
      qc.push_back(int(qi.size() - size_t(qb.back())));
    }
    EXPECT_EQ(ZLVcopyquad(env, lp, qb.data(), qc.data(), qi.data(), qv.data()), 0);
    const int rc = ZLVmipopt(env, lp);
    const int stat = ZLVgetstat(env, lp);
    ZLVfreeprob(env, &lp);
    return {rc, stat};
  }
  ZLVENVptr env = nullptr;
};

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// x0 continuous in a concave square, x1 integer. The rows x0 - x1 >= 0.001
// and x1 - x0 >= 0.001 have no point, which bound propagation approaches
// only in steps of 0.001 but the first LP of the tightening sees: the
// solve ends there, before any root LP.
TEST_F(MiqpTightenVerdict, InfeasibleRelaxation) {
  ASSERT_EQ(ZLVsetintparam(env, ZLVPARAM_MIP_Display, 2), 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logch = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &logch), 0);
  std::string log;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, collect), 0);
  Model m{{0, 0, 1},      {0, 0, 0}, {10, 10, 5}, "CCI", {{1, -1, 0}, {-1, 1, 0}}, "GG", {0.001, 0.001},
          {-2, 0, 0, 0, 0, 0, 0, 0, 0}};
  const auto got = solve(m);
  ZLVdelfuncdest(env, results, &log, collect);
  EXPECT_EQ(got.first, 0);
  EXPECT_EQ(got.second, 103);
  EXPECT_EQ(log.find("Root relaxation solution time"), std::string::npos) << log;
}

}  // namespace
