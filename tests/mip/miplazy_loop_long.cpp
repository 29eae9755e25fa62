// The lazy-constraint loop on MIPLIB 3 models: every third row moved from
// the model into the lazy constraints, a legacy lazy-constraint callback
// that gives nothing, and the root's lazy-row reduction leave the optimum
// in place on one and two threads, presolve on and off; the final point
// holds every row of the model as read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

// The handle must point to an int, which counts the calls so that the test can tell the callback
// really ran.
int quiet_legacy(ZLVCENVptr, void *, int, void *handle, int *action) {
  ++*static_cast<int *>(handle);
  *action = 0;
  return 0;
}

// Largest violation at x of the rows of lp (activity against rhs and sense).
double worst_row(ZLVENVptr env, ZLVLPptr lp, const std::vector<double> &x) {
  const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
  // A row has at most one entry per column, so n places hold any row read below.
  std::vector<int> ind(static_cast<size_t>(n));
  std::vector<double> val(static_cast<size_t>(n));
  double worst = 0;
  for (int i = 0; i < m; ++i) {
    int cnt = 0, b = 0, surplus = 0;
    double rhs = 0;
    char sense = 'L';
    EXPECT_EQ(ZLVgetrows(env, lp, &cnt, &b, ind.data(), val.data(), n, &surplus, i, i), 0);
    EXPECT_EQ(ZLVgetrhs(env, lp, &rhs, i, i), 0);
    EXPECT_EQ(ZLVgetsense(env, lp, &sense, i, i), 0);
    double a = 0;
    for (int k = 0; k < cnt; ++k) a += val[size_t(k)] * x[size_t(ind[size_t(k)])];
    // Positive means violated. A row of a sense other than L, G or E yields 0 and never counts.
    const double v = sense == 'L' ? a - rhs : sense == 'G' ? rhs - a : sense == 'E' ? std::fabs(a - rhs) : 0.0;
    // The violation is relative for large right-hand sides: 0.001 over a rhs of 200 gives 5e-6,
    // while a rhs of 0.5 divides by 1. Since worst starts at 0, satisfied rows with a negative v
    // leave it unchanged.
    worst = std::max(worst, v / std::max(1.0, std::fabs(rhs)));
  }
  return worst;
}

class LazyLoopMiplib : public ::testing::TestWithParam<const char *> {};

TEST_P(LazyLoopMiplib, OptimumKept) {
  const std::string name = GetParam();
  const double optimum = zelvo_test::known_optimum("miplib3", name);
  const std::string path = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  // Twelve solves per model, each in an environment of its own so that no parameter or callback
  // carries over. Variant 0 moves rows, 1 installs the callback and 2 sets the reduction
  // parameter.
  for (int variant = 0; variant < 3; ++variant)
    for (int threads : {1, 2})
      for (int presolve : {0, 1}) {
        // The digits name the failing combination: 121 is variant 1 on two threads with presolve
        // on.
        SCOPED_TRACE(variant * 100 + threads * 10 + presolve);
        int status = 0;
        ZLVENVptr env = ZLVopenZELVO(&status);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve), 0);
        ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 0), 0);
        // The same file is read twice. lp is changed and solved, while model keeps all its rows
        // for the final check.
        ZLVLPptr model = ZLVcreateprob(env, &status, "m");
        ASSERT_EQ(ZLVreadcopyprob(env, model, path.c_str(), nullptr), 0);
        ZLVLPptr lp = ZLVcreateprob(env, &status, "w");
        ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
        int calls = 0;
        if (variant == 0) {
          // Every third row leaves the model for the lazy constraints.
          const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
          std::vector<int> rows;
          // With 7 rows this picks 0, 3 and 6; the ascending order matters for the deletion below.
          for (int i = 0; i < m; i += 3) rows.push_back(i);
          std::vector<double> rhs(rows.size()), val;
          std::vector<char> sense(rows.size());
          std::vector<ZLVNNZ> beg(rows.size());
          std::vector<int> ind;
          std::vector<int> ri(static_cast<size_t>(n));
          std::vector<double> rv(static_cast<size_t>(n));
          for (size_t k = 0; k < rows.size(); ++k) {
            int cnt = 0, surplus = 0, b = 0;
            ASSERT_EQ(ZLVgetrows(env, lp, &cnt, &b, ri.data(), rv.data(), n, &surplus, rows[k], rows[k]), 0);
            ASSERT_EQ(ZLVgetrhs(env, lp, &rhs[k], rows[k], rows[k]), 0);
            ASSERT_EQ(ZLVgetsense(env, lp, &sense[k], rows[k], rows[k]), 0);
            // Taken before the entries are appended, so it is the start of row k in ind and val.
            beg[k] = ZLVNNZ(ind.size());
            ind.insert(ind.end(), ri.begin(), ri.begin() + cnt);
            val.insert(val.end(), rv.begin(), rv.begin() + cnt);
          }
          ASSERT_EQ(ZLVaddlazyconstraints(env, lp, int(rows.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(),
                                          beg.data(), ind.data(), val.data(), nullptr),
                    0);
          // Deletes from the last row back, because removing row 0 first would turn row 3 into row
          // 2 and the stored indexes would hit the wrong rows.
          for (size_t k = rows.size(); k-- > 0;) ASSERT_EQ(ZLVdelrows(env, lp, rows[k], rows[k]), 0);
        } else if (variant == 1) {
          ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, quiet_legacy, &calls), 0);
        } else {
          ASSERT_EQ(ZLVsetintparam(env, 2057, 1), 0);
        }
        ASSERT_EQ(ZLVmipopt(env, lp), 0);
        const int stat = ZLVgetstat(env, lp);
        EXPECT_TRUE(stat == 101 || stat == 102) << stat;
        double obj = 0;
        ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
        // An optimum of 3000 allows a difference of 0.3; one below 1 in size allows 1e-4.
        EXPECT_NEAR(obj, optimum, 1e-4 * std::max(1.0, std::fabs(optimum)));
        // Sized from model, which fits lp too, since variant 0 removes rows but no columns.
        std::vector<double> x(static_cast<size_t>(ZLVgetnumcols(env, model)));
        ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1), 0);
        // Checked against model rather than lp, so that the rows moved out in variant 0 are tested
        // as well.
        EXPECT_LE(worst_row(env, model, x), 1e-5);
        if (variant == 1) {
          // Without a call the matching optimum would say nothing about the callback path.
          EXPECT_GT(calls, 0);
          // calls goes out of scope with this iteration, so the callback is removed while its
          // handle is still valid.
          ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr), 0);
        }
        ZLVfreeprob(env, &lp);
        ZLVfreeprob(env, &model);
        ZLVcloseZELVO(&env);
      }
}

// A name added here needs a known optimum under "miplib3" and a file miplib3/<name>.mps.gz in the
// test data.
INSTANTIATE_TEST_SUITE_P(Models, LazyLoopMiplib,
                         ::testing::Values("p0033", "lseu", "stein27", "p0201", "flugpl", "mod008", "bell5", "bell3a", "egout",
                                           "enigma", "p0282", "vpm1", "misc03"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return zelvo_test::test_name(i.param); });

}  // namespace
