// Benders decomposition on a master that is unbounded before the first
// cut: the master's ray goes through the subproblems, and the cuts on its
// recession directions bound the master.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/message.h"

namespace {

class BendersRay : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    message_addfuncdest(env, env_error_channel(env), &errors, capture);
  }
  void TearDown() override {
    for (ZLVLPptr &p : probs) ZLVfreeprob(handle, &p);
    message_delfuncdest(env, env_error_channel(env), &errors, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }

  // min -y + 0.1 (x1 + x2) s.t. x1 + x2 + s - y >= 0, x1 <= 2, x2 <= x2max,
  // y >= 0 free above (integer when asked), s in [0, 0] an idle third
  // column (a row with two own columns is no bound row); y in the master,
  // x1, x2, s in subproblem 1. The master alone is unbounded in y.
  ZLVLPptr build(double x2max, bool integer) {
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "ray");
    EXPECT_EQ(status, 0);
    probs.push_back(lp);
    const double obj[] = {-1, 0.1, 0.1, 0}, lb[] = {0, 0, 0, 0}, ub[] = {1e20, 2, x2max, 0};
    const char ctype[] = {'I', 'C', 'C', 'C'};
    EXPECT_EQ(ZLVnewcols(handle, lp, 4, obj, lb, ub, integer ? ctype : nullptr, nullptr), 0) << errors;
    const double rhs[] = {0};
    const char sense[] = {'G'};
    const ZLVNNZ beg[] = {0};
    const int ind[] = {0, 1, 2, 3};
    const double val[] = {-1, 1, 1, 1};
    EXPECT_EQ(ZLVaddrows(handle, lp, 0, 1, 4, rhs, sense, beg, ind, val, nullptr, nullptr), 0) << errors;
    EXPECT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
    const int cols[] = {1, 2, 3};
    const ZLVLONG labels[] = {1, 1, 1};
    EXPECT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, 3, cols, labels), 0);
    return lp;
  }

  // A small model: columns with objective, bounds and types, rows with
  // sense, right-hand side, range and entries, and the subproblem label of
  // each column (0 master).
  struct Row {
    char sense;
    double rhs, range;
    std::vector<std::pair<int, double>> entries;
  };
  struct Model {
    std::vector<double> obj, lb, ub;
    std::vector<char> ctype;
    std::vector<long long> label;
    std::vector<Row> rows;
  };

  ZLVLPptr make(const Model &m, bool integer, int objsen) {
    int status = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &status, "rayrows");
    EXPECT_EQ(status, 0);
    probs.push_back(lp);
    const int n = int(m.obj.size());
    std::vector<double> obj(m.obj);
    for (double &c : obj) c *= objsen;
    EXPECT_EQ(ZLVnewcols(handle, lp, n, obj.data(), m.lb.data(), m.ub.data(), integer ? m.ctype.data() : nullptr,
                         nullptr),
              0)
        << errors;
    EXPECT_EQ(ZLVchgobjsen(handle, lp, objsen), 0);
    for (size_t i = 0; i < m.rows.size(); ++i) {
      const Row &r = m.rows[i];
      std::vector<int> ind;
      std::vector<double> val;
      for (const auto &e : r.entries) ind.push_back(e.first), val.push_back(e.second);
      const ZLVNNZ beg = 0;
      EXPECT_EQ(ZLVaddrows(handle, lp, 0, 1, ZLVNNZ(ind.size()), &r.rhs, &r.sense, &beg, ind.data(), val.data(),
                           nullptr, nullptr),
                0)
          << errors;
      if (r.sense == 'R') {
        const int row = int(i);
        EXPECT_EQ(ZLVchgrngval(handle, lp, 1, &row, &r.range), 0) << errors;
      }
    }
    return lp;
  }

  void annotate(ZLVLPptr lp, const Model &m) {
    ASSERT_EQ(ZLVnewlongannotation(handle, lp, "zlvBendersPartition", 0), 0);
    std::vector<int> cols;
    std::vector<ZLVLONG> labels;
    for (size_t j = 0; j < m.label.size(); ++j) cols.push_back(int(j)), labels.push_back(ZLVLONG(m.label[j]));
    ASSERT_EQ(ZLVsetlongannotations(handle, lp, 0, 1, int(cols.size()), cols.data(), labels.data()), 0);
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  std::string errors;
  std::vector<ZLVLPptr> probs;
};

// A bounded problem whose master starts unbounded: the ray cut y <= 2 + 3
// bounds the master and the decomposition reaches the optimum -4.5 of the
// LP and of the MILP.
TEST_F(BendersRay, RayCutsBoundTheMaster) {
  for (bool integer : {false, true}) {
    SCOPED_TRACE(integer ? "MILP" : "LP");
    ZLVLPptr lp = build(3, integer);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
    ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
    const int stat = ZLVgetstat(handle, lp);
    if (integer) EXPECT_TRUE(stat == 101 || stat == 102) << stat;
    else EXPECT_EQ(stat, 1);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, -4.5, 1e-6);
    double x[4] = {};
    ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 3), 0);
    EXPECT_NEAR(x[0], 5.0, 1e-6);
    EXPECT_GE(x[1] + x[2] + x[3] - x[0], -1e-6);
  }
}

// With x2 free above the ray is a ray of the whole LP: no subproblem is
// violated along it and the LP is unbounded.
TEST_F(BendersRay, RayOfTheWholeProblemEndsUnbounded) {
  ZLVLPptr lp = build(1e20, false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
  ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), 2);
}

// Masters unbounded at the first iteration over subproblems with ranged
// rows and with bound rows: each is solved by the decomposition to the
// optimum of the direct solve, minimised and maximised, as an LP and as a
// MILP, and with a master row beyond the ray cut's bound it is infeasible.
// In ray mode a ranged row has right-hand side and range 0, restored
// afterwards; with the range kept the ranged cases end unbounded.
// y is the master column (objective -1, free above), x1, x2 the
// subproblem's columns (objective 0.1).
TEST_F(BendersRay, RayModeOverRangedAndBoundRows) {
  struct Case {
    const char *what;
    Model model;
    bool ranged, bound_rows;
    double optimum;  // minimisation; 0 for an infeasible case
  };
  const Row need_y{'G', 12, 0, {{0, 1}}};  // master rows
  const Row need_y_ranged{'R', 12, 8, {{0, 1}}};
  // -1 <= y - x1 <= 9 with x1 in [0, 2]: y <= 11. With its range kept in
  // the ray's subproblem (0 <= y - x1 <= 9 at x1 = 0) the ray y = 1 would
  // pass and the bounded problem would end unbounded. The second row, a
  // ranged row with its lower end binding, keeps x2 >= x1 - 1.
  Model ranged{{-1, 0.1, 0.1}, {0, 0, 0}, {1e20, 2, 5}, {'I', 'C', 'C'}, {0, 1, 1},
               {{'R', -1, 10, {{0, 1}, {1, -1}}}, {'R', -1, 3, {{2, 1}, {1, -1}}}}};
  // A negative range: the same rows written from their upper ends.
  Model negative{{-1, 0.1, 0.1}, {0, 0, 0}, {1e20, 2, 5}, {'I', 'C', 'C'}, {0, 1, 1},
                 {{'R', 9, -10, {{0, 1}, {1, -1}}}, {'R', 2, -3, {{2, 1}, {1, -1}}}}};
  // x1 >= y - 3 (a bound row) against x1 <= 2: the ray crosses the
  // column's bounds, and the cut y <= 5 follows from the row and the bound.
  // x2 >= x1 keeps a row in the subproblem.
  Model crossing{{-1, 0.1, 0.1}, {0, 0, 0}, {1e20, 2, 5}, {'I', 'C', 'C'}, {0, 1, 1},
                 {{'G', -3, 0, {{1, 1}, {0, -1}}}, {'G', 0, 0, {{2, 1}, {1, -1}}}}};
  // x1 >= y - 3 (a bound row), x1 + x2 <= 4 and x2 >= -1: the ray's
  // subproblem is solved, and its cut y <= 8 takes the bound row's
  // constant and x2's own bound.
  Model through{{-1, 0.1, 0.1}, {0, 0, -1}, {1e20, 1e20, 5}, {'I', 'C', 'C'}, {0, 1, 1},
                {{'G', -3, 0, {{1, 1}, {0, -1}}}, {'L', 4, 0, {{1, 1}, {2, 1}}}}};
  std::vector<Case> table = {
      {"ranged rows", ranged, true, false, -11 + 0.2 + 0.1},
      {"ranged rows, negative ranges", negative, true, false, -11 + 0.2 + 0.1},
      {"bound row crossing its column's bound", crossing, false, true, -5 + 0.2 + 0.2},
      {"bound row in a solved ray subproblem", through, false, true, -8 + 0.5 - 0.1},
  };
  // The same with the master row y >= 12 (12 <= y <= 20 beside ranged
  // rows), beyond each ray cut's bound: the master turns infeasible once
  // the cut is in.
  for (size_t k = 0, n = table.size(); k < n; ++k) {
    Case c = table[k];
    c.model.rows.push_back(c.ranged ? need_y_ranged : need_y);
    c.optimum = 0;
    table.push_back(c);
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0), 0);
  for (const Case &c : table) {
    for (bool integer : {false, true}) {
      for (int objsen : {1, -1}) {
        SCOPED_TRACE(std::string(c.what) + (c.optimum == 0 ? ", y >= 12" : "") + (integer ? " MILP" : " LP") + (objsen > 0 ? " min" : " max"));
        const bool feasible = c.optimum != 0;
        {
          ZLVLPptr plain = make(c.model, integer, objsen);
          ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, -1), 0);
          ASSERT_EQ(integer ? ZLVmipopt(handle, plain) : ZLVlpopt(handle, plain), 0) << errors;
          const int stat = ZLVgetstat(handle, plain);
          if (feasible) {
            ASSERT_EQ(stat, integer ? 101 : 1);
            double v = 0;
            ASSERT_EQ(ZLVgetobjval(handle, plain, &v), 0);
            ASSERT_NEAR(v, objsen * c.optimum, 1e-9);
          } else {
            ASSERT_TRUE(integer ? stat == 103 : (stat == 3 || stat == 4)) << stat;
          }
        }
        ZLVLPptr lp = make(c.model, integer, objsen);
        annotate(lp, c.model);
        ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
        if (c.ranged) {
          // The entry refuses ranged rows (their range columns are working
          // columns); the decomposition below it is run directly.
          EXPECT_EQ(ZLVbendersopt(handle, lp), 2004);
          errors.clear();
          ASSERT_EQ(zlvbenders_partition(env, lp, 1, 1), 0);
          if (integer) {
            // The MIP driver's root work, then the master's search unless
            // the root ended the solve.
            const int s = zlvbenders_mipopt(env, lp, nullptr, nullptr, nullptr);
            ASSERT_TRUE(s == 0 || s == 103) << s << errors;
            if (s == 0) {
              ASSERT_EQ(zlvbenders_mipsolve(env, lp, nullptr), 0) << errors;
            }
          } else {
            ASSERT_EQ(zlvbenders_lpopt(env, lp, nullptr), 0) << errors;
          }
        } else {
          ASSERT_EQ(ZLVbendersopt(handle, lp), 0) << errors;
        }
        const int stat = ZLVgetstat(handle, lp);
        // A MILP's decomposition belongs to the problem the MIP driver
        // searched: the presolved one, when presolve made it.
        const ZLVLP *searched = lp;
        if (lp->presolve != nullptr && lp->presolve->presolved != nullptr &&
            lp->presolve->presolved->benders != nullptr)
          searched = lp->presolve->presolved;
        ASSERT_NE(searched->benders, nullptr);
        const BendersSubproblemList *list = searched->benders->subproblems;
        // The MILP's presolve, which runs before the decomposition, may
        // prove the infeasible model so without one.
        if (list == nullptr && integer && !feasible) {
          EXPECT_EQ(stat, 103);
          continue;
        }
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 1);
        const BendersSubproblem *sp = list->items[0];
        EXPECT_EQ(sp->bound_rows != nullptr, c.bound_rows);
        EXPECT_EQ(sp->saved_range != nullptr, c.ranged);
        // Out of ray mode the ranged rows have their ranges back.
        if (c.ranged && sp->ray_mode == 0) {
          std::vector<double> rng(size_t(sp->num_sub_rows));
          ASSERT_EQ(ZLVgetrngval(handle, sp->lp, rng.data(), 0, sp->num_sub_rows - 1), 0);
          for (int32_t i = 0; i < sp->num_sub_rows; ++i) EXPECT_EQ(rng[size_t(i)], sp->saved_range[i]);
        }
        if (!feasible) {
          EXPECT_EQ(stat, integer ? 103 : 3);
          continue;
        }
        if (integer) EXPECT_TRUE(stat == 101 || stat == 102) << stat;
        else EXPECT_EQ(stat, 1);
        double v = 0;
        ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
        EXPECT_NEAR(v, objsen * c.optimum, 1e-6);
        std::vector<double> x(c.model.obj.size());
        ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0);
        for (const Row &r : c.model.rows) {
          double a = 0;
          for (const auto &e : r.entries) a += e.second * x[size_t(e.first)];
          const double lo = r.sense == 'R' ? r.rhs + std::min(r.range, 0.0) : r.sense == 'L' ? -1e30 : r.rhs;
          const double hi = r.sense == 'R' ? r.rhs + std::max(r.range, 0.0) : r.sense == 'G' ? 1e30 : r.rhs;
          EXPECT_GE(a, lo - 1e-6);
          EXPECT_LE(a, hi + 1e-6);
        }
      }
    }
  }
}

}  // namespace
