// Every QP model of the shared set by each QP road at default parameters,
// one thread, presolved and not: the status says optimal, the objective is
// that of optimal.tsv within 1e-6 relative (1e-6 absolute near 0), and the
// point holds the model as read within 1e-6 relative (rows and bounds,
// checked here from the model's own data). One case per road and presolve
// setting; each prints its count of models right and its ten slowest.
// Every solve has a time limit, so that a road that stalls fails in bounded
// time; the largest models skip the roads that cannot finish them in it
// (support/qp_budget.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kkt_check.h"
#include "support/qp_budget.h"
#include "support/support.h"

namespace {

// Models of the set whose Q is not positive semidefinite (values: smallest
// eigenvalue about -1.3e-5 against a largest of 10.8). The QP simplex
// refuses them (5002); the barrier roads solve them to first-order points.
const std::set<std::string> kNonConvex = {"values"};

bool simplex_road(const std::string &road) { return road == "primopt" || road == "dualopt"; }

// The road of each name, for the shared skip table.
zelvo_test::QpRoad road_of(const std::string &road) {
  using zelvo_test::QpRoad;
  if (road == "primopt") return QpRoad::PrimalSimplex;
  if (road == "dualopt") return QpRoad::DualSimplex;
  if (road == "qpopt") return QpRoad::QpoptDefault;
  if (road == "baropt") return QpRoad::Barrier;
  return QpRoad::HybridPrimalCross;
}

int solve(ZLVENV *env, ZLVLP *lp, const std::string &road) {
  if (road == "primopt") return ZLVprimopt(env, lp);
  if (road == "dualopt") return ZLVdualopt(env, lp);
  if (road == "qpopt") return ZLVqpopt(env, lp);
  if (road == "baropt") return ZLVbaropt(env, lp);
  return ZLVhybbaropt(env, lp, 'p');
}

struct Outcome {
  std::string model;
  double seconds = 0;
  bool right = false;
  std::string detail;
};

Outcome run_model(const std::string &road, bool presolve, const std::string &model, double z) {
  Outcome o;
  o.model = model;
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  if (env == nullptr) {
    o.detail = "no environment";
    return o;
  }
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  ZLVsetdblparam(env, ZLVPARAM_TimeLimit, zelvo_test::kQpSolveLimit);
  if (!presolve) ZLVsetintparam(env, ZLVPARAM_Preprocessing_Presolve, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, model.c_str());
  char text[256];
  if (lp == nullptr || ZLVreadcopyprob(env, lp, zelvo_test::data_path("qp/" + model + ".qps.gz").c_str(),
                                       nullptr) != 0) {
    o.detail = "not read";
  } else {
    const zelvo_test::KktModel k = zelvo_test::kkt_model(env, lp);
    const auto t0 = std::chrono::steady_clock::now();
    const int r = solve(env, lp, road);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int stat = ZLVgetstat(env, lp);
    double obj = NAN;
    std::vector<double> x(size_t(std::max(k.n, 1)));
    const bool have = r == 0 && ZLVgetobjval(env, lp, &obj) == 0 && ZLVgetx(env, lp, x.data(), 0, k.n - 1) == 0;
    const double err = std::fabs(obj - z) / std::max(1.0, std::fabs(z));
    const zelvo_test::PointViolation v = have ? zelvo_test::point_violation(k, x) : zelvo_test::PointViolation{};
    // 24 is the augmented-system barrier's convergence status (first-order
    // conditions met), which it gives for a convex Q too.
    o.right = have && (stat == 1 || stat == 24) && err <= 1e-6 && v.row <= 1e-6 && v.bound <= 1e-6;
    if (simplex_road(road) && kNonConvex.count(model) != 0) o.right = r == 5002;
    std::snprintf(text, sizeof text, "return %d status %d objective %.10g (error %.1e) row %.1e (%d) bound %.1e (%d)",
                  r, stat, obj, err, v.row, v.row_at, v.bound, v.col_at);
    o.detail = text;
  }
  if (lp != nullptr) ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return o;
}

class QpRoads : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

TEST_P(QpRoads, EveryModelOptimalAndFeasible) {
  const auto &[road, presolve] = GetParam();
  std::vector<Outcome> all;
  int right = 0;
  for (const auto &[model, z] : zelvo_test::known_optima("qp")) {
    if (zelvo_test::qp_road_skipped(model, road_of(road), presolve != 0)) {
      std::printf("%-9s %-10s skipped\n", road.c_str(), model.c_str());
      continue;
    }
    const Outcome o = run_model(road, presolve != 0, model, z);
    std::printf("%-9s %-10s %7.2f s %s%s\n", road.c_str(), model.c_str(), o.seconds, o.detail.c_str(),
                o.right ? "" : "  WRONG");
    EXPECT_TRUE(o.right) << road << " " << model << ": " << o.detail;
    right += o.right ? 1 : 0;
    all.push_back(o);
  }
  EXPECT_GT(all.size(), 0u);
  std::sort(all.begin(), all.end(), [](const Outcome &a, const Outcome &b) { return a.seconds > b.seconds; });
  std::printf("%s presolve %d: %d of %zu right; slowest:", road.c_str(), presolve, right, all.size());
  for (size_t i = 0; i < all.size() && i < 10; ++i) std::printf(" %s %.2f", all[i].model.c_str(), all[i].seconds);
  std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(All, QpRoads,
                         ::testing::Combine(::testing::Values("primopt", "dualopt", "qpopt", "baropt", "hybbaropt"),
                                            ::testing::Values(1, 0)),
                         [](const auto &info) {
                           return std::get<0>(info.param) + (std::get<1>(info.param) != 0 ? "" : "_unpresolved");
                         });

}  // namespace
