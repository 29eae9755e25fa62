/*
 * Solves QP models from the test data with the barrier and checks the answer against a stored
 * optimum and the KKT residuals; it also generates box-bounded indefinite QPs. The model is copied
 * into a KktModel after reading and before the solve, so the residuals measure the answer against
 * the data as read. The helpers report through gtest: a failed ASSERT_ leaves only the helper it
 * stands in, and the calling test runs on unless it checks for that.
 */
#include "nbd_qpfix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "support/qp_budget.h"
#include "support/support.h"

namespace zelvo_test {

NbdRun::NbdRun(bool builtin) {
  // The status is not kept: a failed open or create shows as a null env or lp, which the user of
  // the object has to test.
  int status = 0;
  env = ZLVopenZELVO(&status);
  if (env == nullptr) return;
  ZLVsetintparam(env, 1043, 0);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  if (builtin) ZLVsetintparam(env, 3033, 0);
  lp = ZLVcreateprob(env, &status, "nbd");
}

NbdRun::~NbdRun() {
  // The problem lives in the environment, so it is freed first.
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  if (env != nullptr) ZLVcloseZELVO(&env);
}

KktResult solution_kkt(ZLVENV *env, ZLVLP *lp, const KktModel &model) {
  std::vector<double> x(model.n), pi(model.m), dj(model.n);
  int stat = 0;
  double obj = 0;
  // EXPECT and not ASSERT, which needs a void function. After a failure the check still runs, on
  // vectors that started as zeros.
  EXPECT_EQ(ZLVsolution(env, lp, &stat, &obj, x.data(), pi.data(), nullptr, dj.data()), 0);
  return kkt_check(model, x, pi, dj);
}

void expect_qp_model_by_barrier(const std::string &name, bool qpopt, bool presolve, bool builtin,
                                int q_form) {
  NbdRun r(builtin);
  ASSERT_EQ(ZLVsetintparam(r.env, 1126, q_form), 0);
  ASSERT_NE(r.lp, nullptr);
  // A barrier that stalls fails in bounded time.
  ASSERT_EQ(ZLVsetdblparam(r.env, ZLVPARAM_TimeLimit, kQpSolveLimit), 0);
  const std::string file = data_path("qp/" + name + ".qps.gz");
  ASSERT_EQ(ZLVreadcopyprob(r.env, r.lp, file.c_str(), nullptr), 0) << name;
  const KktModel model = kkt_model(r.env, r.lp);
  if (!presolve) {
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_Preprocessing_Presolve, 0), 0);
  }
  // "values" has a Q whose factor shows negative pivots of cancellation:
  // its certificate's curvature is within roundoff, so it is taken as
  // convex and solved at its optimum under the default target.
  if (qpopt) {
    ASSERT_EQ(ZLVsetintparam(r.env, ZLVPARAM_QPMethod, 4), 0);
    ASSERT_EQ(ZLVqpopt(r.env, r.lp), 0) << name;
  } else {
    ASSERT_EQ(ZLVbaropt(r.env, r.lp), 0) << name;
  }
  const int stat = ZLVgetstat(r.env, r.lp);
  EXPECT_TRUE(stat == 1 || stat == 24) << name << " status " << stat;
  // NAN makes the comparison below fail if the call leaves obj unwritten.
  double obj = NAN;
  ASSERT_EQ(ZLVgetobjval(r.env, r.lp, &obj), 0);
  const double z = known_optimum("qp", name);
  // Relative above 1 and absolute below: an optimum of -2000 allows an error of 2e-3, one of 0.01
  // allows 1e-6.
  EXPECT_LE(std::fabs(obj - z), 1e-6 * std::max(1.0, std::fabs(z))) << name << " " << obj;
  const KktResult k = solution_kkt(r.env, r.lp, model);
  EXPECT_LE(k.primal, 1e-6) << name;
  EXPECT_LE(k.stationarity, 1e-6) << name;
  EXPECT_LE(k.dualsign, 1e-6) << name;
  EXPECT_LE(k.compl_, 1e-6) << name;
  std::printf("%-10s itn %lld obj %.10e kkt p %.1e s %.1e d %.1e c %.1e\n", name.c_str(),
              static_cast<long long>(ZLVgetbaritcnt(r.env, r.lp)), obj, k.primal, k.stationarity, k.dualsign,
              k.compl_);
}

void nonconvex_box_qp(ZLVENV *env, ZLVLP *lp, int n, int m, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  // The finite box [-1, 2] keeps the non-convex objective bounded.
  std::vector<double> obj(n), lb(n, -1.0), ub(n, 2.0), rhs(m);
  std::vector<char> sense(m);
  std::vector<int> beg(n), cnt(n), ind;
  std::vector<double> a;
  for (int j = 0; j < n; ++j) obj[j] = val(rng);
  std::vector<std::vector<double>> rows(m, std::vector<double>(n, 0.0));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      if (rng() % 3 == 0) rows[i][j] = val(rng);
  for (int j = 0; j < n; ++j) {
    beg[j] = int(ind.size());
    for (int i = 0; i < m; ++i)
      if (rows[i][j] != 0.0) {
        ind.push_back(i);
        a.push_back(rows[i][j]);
      }
    cnt[j] = int(ind.size()) - beg[j];
  }
  // Rows hold at x = 0.5 (the box centre) with slack 1.
  for (int i = 0; i < m; ++i) {
    double act = 0;
    for (int j = 0; j < n; ++j) act += 0.5 * rows[i][j];
    sense[i] = i % 2 == 0 ? 'L' : 'G';
    // With act = 0.3 an 'L' row gets 1.3 and a 'G' row -0.7.
    rhs[i] = sense[i] == 'L' ? act + 1.0 : act - 1.0;
  }
  ASSERT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                      ind.data(), a.data(), lb.data(), ub.data(), nullptr),
            0);
  std::vector<std::vector<double>> Q(n, std::vector<double>(n, 0.0));
  for (int j = 0; j < n; ++j) {
    // Even columns get a diagonal in [-2, -1], so a step along column 0 alone already has negative
    // curvature; odd columns get one in [0, 1].
    Q[j][j] = j % 2 == 0 ? -1.0 - std::fabs(val(rng)) : std::fabs(val(rng));
    if (j + 1 < n) Q[j][j + 1] = Q[j + 1][j] = 0.5 * val(rng);
  }
  ASSERT_EQ(copy_dense_q(env, lp, Q), 0);
}

}  // namespace zelvo_test
