// Postsolve through the LP entry on small models (maximisation, ranged and
// 'G' rows, everything presolved away) and the errors of the postsolve
// entry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solution_check.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"

namespace {

struct Text {
  std::string all;
  static void take(void *h, const char *m) { static_cast<Text *>(h)->all += m; }
};

struct Session {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Text errors;
  ZLVCHANNELptr err = nullptr;
  explicit Session(Allocator *a = nullptr) {
    int st = 0;
    env = a != nullptr ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(a), &st)
                       : ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "p");
    ZLVCHANNELptr r = nullptr, w = nullptr, l = nullptr;
    ZLVgetchannels(env, &r, &w, &err, &l);
    ZLVaddfuncdest(env, err, &errors, Text::take);
  }
  ~Session() {
    ZLVdelfuncdest(env, err, &errors, Text::take);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  void read(const std::string &model) {
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(),
                              nullptr),
              0);
  }
};

// max 3x0 + 2x1 + x2 + x3 with a ranged row, a 'G' row that presolve
// drops as redundant, a singleton row that bounds x2, and a fixed x3.
void small_model(ZLVENV *env, ZLVLP *lp) {
  const double obj[4] = {3, 2, 1, 1};
  const double rhs[4] = {2, 1, -100, 3};
  const char sense[4] = {'R', 'L', 'G', 'L'};
  const double rng[4] = {4, 0, 0, 0};
  // Rows: 0: x0 + x1 + x2 in [2, 6]; 1: x0 - x1 <= 1; 2: x0 + x1 + x3 >= -100;
  // 3: x2 <= 3.
  const int beg[4] = {0, 3, 6, 8};
  const int cnt[4] = {3, 3, 2, 1};
  const int ind[9] = {0, 1, 2, 0, 1, 2, 0, 3, 2};
  const double val[9] = {1, 1, 1, 1, -1, 1, 1, 1, 1};
  const double lb[4] = {0, 0, 0, 2}, ub[4] = {10, 10, 10, 2};
  ASSERT_EQ(ZLVcopylp(env, lp, 4, 4, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
}

TEST(Postsolve, SmallModelsSolveThroughPresolveToCheckedOptima) {
  struct Case {
    const char *name;
    double want;
  } cases[] = {{"small", 0}, {"afiro", -464.753142857}, {"sc50b", -70.0}, {"kb2", -1749.9001299}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    if (std::string(c.name) == "small") {
      small_model(s.env, s.lp);
    } else {
      s.read(c.name);
    }
    const zelvo_test::ModelCopy M(s.env, s.lp);
    ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
    ASSERT_EQ(ZLVgetstat(s.env, s.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
    if (c.want != 0) {
      EXPECT_NEAR(z, c.want, 1e-6 * (1 + std::fabs(c.want)));
    } else {
      // x0 + x1 <= 6 and x0 - x1 <= 1 with x2 = 0: x0 = 3.5, x1 = 2.5;
      // with the fixed x3 = 2 the optimum is 17.5.
      EXPECT_NEAR(z, 17.5, 1e-9);
    }
    std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), sl(size_t(M.m)), dj(size_t(M.n));
    int stat = 0;
    ASSERT_EQ(ZLVsolution(s.env, s.lp, &stat, &z, x.data(), pi.data(), sl.data(), dj.data()), 0);
    const auto r = zelvo_test::check_solution(M, x, pi, sl, dj, 1e-6);
    EXPECT_TRUE(zelvo_test::passes(r, 1e-6)) << r.worst;
  }
}

// With compression the full LP's arrays are held compressed while the
// reduced problem is solved; the postsolved solution is the same.
TEST(Postsolve, CompressedDuringTheReducedSolve) {
  struct Case {
    int h1066, emphasis;
  } cases[] = {{1, 0}, {0, 1}, {-1, 1}};
  for (const Case &c : cases) {
    for (const char *name : {"afiro", "kb2", "sc50b"}) {
      SCOPED_TRACE(testing::Message() << name << " " << c.h1066 << " " << c.emphasis);
      Session s;
      s.read(name);
      const zelvo_test::ModelCopy M(s.env, s.lp);
      ASSERT_EQ(ZLVsetintparam(s.env, 1066, c.h1066), 0);
      ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_MEMORYEMPHASIS, c.emphasis), 0);
      ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
      ASSERT_EQ(ZLVgetstat(s.env, s.lp), 1);
      std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), sl(size_t(M.m)), dj(size_t(M.n));
      double z = 0;
      int stat = 0;
      ASSERT_EQ(ZLVsolution(s.env, s.lp, &stat, &z, x.data(), pi.data(), sl.data(), dj.data()), 0);
      const auto r = zelvo_test::check_solution(M, x, pi, sl, dj, 1e-6);
      EXPECT_TRUE(zelvo_test::passes(r, 1e-6)) << r.worst;
      // The arrays are back: the model reads as it was.
      const zelvo_test::ModelCopy after(s.env, s.lp);
      EXPECT_EQ(after.lb, M.lb);
      EXPECT_EQ(after.val, M.val);
    }
  }
}

// Presolve that removes every row and column leaves no presolved problem;
// postsolve rebuilds the solution from the records alone.
TEST(Postsolve, EverythingPresolvedAwayStillGivesTheBasis) {
  Session s;
  const double obj[2] = {1, 1}, rhs[1] = {1}, lb[2] = {0, 0}, ub[2] = {5, 5};
  const char sense[1] = {'G'};
  const int beg[2] = {0, 1}, cnt[2] = {1, 0}, ind[1] = {0};
  const double val[1] = {1};
  ASSERT_EQ(ZLVcopylp(s.env, s.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve, nullptr);
  ASSERT_EQ(s.lp->presolve->presolved, nullptr);
  ASSERT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_BASIC), 0);
  int cstat[2] = {-9, -9}, rstat[1] = {-9};
  ASSERT_EQ(ZLVgetbase(s.env, s.lp, cstat, rstat), 0);
  EXPECT_EQ(cstat[0] + (rstat[0] == 1), 1) << cstat[0] << " " << rstat[0];  // one basic
  EXPECT_EQ(cstat[1], 0);
  ASSERT_EQ(ZLVfreepresolve(s.env, s.lp), 0);
  ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
  EXPECT_EQ(ZLVgetitcnt(s.env, s.lp), 0);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &z), 0);
  EXPECT_NEAR(z, 1.0, 1e-12);
}

// Postsolve without a basis stores the values as the problem's solution:
// type 1 with duals and reduced costs, type 4 values and slacks only.
TEST(Postsolve, FreeModeStoresTheSolution) {
  for (const char *name : {"small", "afiro", "kb2"}) {
    for (int32_t type : {UNPRESLV_SOLUTION, UNPRESLV_PRIMAL}) {
      SCOPED_TRACE(testing::Message() << name << " type " << type);
      Session s;
      if (std::string(name) == "small") small_model(s.env, s.lp);
      else s.read(name);
      const zelvo_test::ModelCopy M(s.env, s.lp);
      ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
      ZLVCLPptr cred = nullptr;
      ASSERT_EQ(ZLVgetredlp(s.env, s.lp, &cred), 0);
      ASSERT_NE(cred, nullptr);
      ZLVLPptr red = const_cast<ZLVLPptr>(cred);
      ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVlpopt(s.env, red), 0);
      ASSERT_EQ(ZLVgetstat(s.env, red), 1);
      ASSERT_EQ(unpreslv_postsolve(s.env, s.lp, type), 0);
      s.lp->solstat = 1;
      std::vector<double> x(size_t(M.n)), pi(size_t(M.m)), sl(size_t(M.m)), dj(size_t(M.n));
      double z = 0;
      int stat = 0, method = 0, soltype = 0, pf = 0, df = 0;
      ASSERT_EQ(ZLVsolninfo(s.env, s.lp, &method, &soltype, &pf, &df), 0);
      EXPECT_EQ(pf, 1);
      if (type == UNPRESLV_SOLUTION) {
        EXPECT_EQ(soltype, 2);  // values and duals, no basis
        EXPECT_EQ(df, 1);
        ASSERT_EQ(ZLVsolution(s.env, s.lp, &stat, &z, x.data(), pi.data(), sl.data(), dj.data()), 0);
        const auto r = zelvo_test::check_solution(M, x, pi, sl, dj, 1e-6);
        EXPECT_TRUE(zelvo_test::passes(r, 1e-6)) << r.worst;
      } else {
        EXPECT_EQ(soltype, 3);
        EXPECT_EQ(ZLVsolution(s.env, s.lp, &stat, &z, x.data(), pi.data(), sl.data(), dj.data()), 1232);
        ASSERT_EQ(ZLVsolution(s.env, s.lp, &stat, &z, x.data(), nullptr, sl.data(), nullptr), 0);
        for (int j = 0; j < M.n; ++j) {
          EXPECT_GE(x[size_t(j)], M.lb[size_t(j)] - 1e-6);
          EXPECT_LE(x[size_t(j)], M.ub[size_t(j)] + 1e-6);
        }
      }
      double want = 0;
      ASSERT_EQ(ZLVgetobjval(s.env, red, &want), 0);
      EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
    }
  }
}

TEST(Postsolve, UnsolvedPresolvedProblemHasNoBasis) {
  Session s;
  s.read("afiro");
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve->presolved, nullptr);
  EXPECT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_BASIC), 1262);
  EXPECT_EQ(s.errors.all, "");
  // The mixed-integer postsolve finds no solution of the presolved
  // problem; the quadratically constrained one stores the point the stack
  // gives from zero values, neither primal nor dual feasible.
  EXPECT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_MIP), 1217);
  EXPECT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_QCP), 0);
  int pfeas = -1, dfeas = -1;
  ASSERT_EQ(ZLVsolninfo(s.env, s.lp, nullptr, nullptr, &pfeas, &dfeas), 0);
  EXPECT_EQ(pfeas, 0);
  EXPECT_EQ(dfeas, 0);
}

// Values-only postsolve after a solve that left no presolved solution
// replays from zero vectors: the removed columns get their recorded values,
// the solution is stored and marked neither primal nor dual feasible.
TEST(Postsolve, PrimalOnlyWithoutPresolvedSolutionReplaysFromZero) {
  Session s;
  s.read("afiro");
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve->presolved, nullptr);
  ASSERT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_PRIMAL), 0);
  s.lp->solstat = 1;
  int method = 0, soltype = 0, pf = -1, df = -1;
  ASSERT_EQ(ZLVsolninfo(s.env, s.lp, &method, &soltype, &pf, &df), 0);
  EXPECT_EQ(soltype, 3);
  EXPECT_EQ(pf, 0);
  EXPECT_EQ(df, 0);
  std::vector<double> x(size_t(ZLVgetnumcols(s.env, s.lp)), -1.0);
  ASSERT_EQ(ZLVgetx(s.env, s.lp, x.data(), 0, int(x.size()) - 1), 0);
  for (double v : x) EXPECT_TRUE(std::isfinite(v));
}

// Every allocation of a postsolve fails in turn: 1001 with the message of
// the arrays that could not be had (or none for the replay's own), and
// the full problem keeps no half-installed start.
TEST(Postsolve, FailedAllocationsReportTheirArrays) {
  const std::string k1107 = "Not enough memory to build basis for original LP";
  const std::string k1112 = "Not enough memory to build start for original LP";
  const std::string k1114 = "Could not load unpresolved basis for original LP";
  bool seen1107 = false, seen1112 = false, seen1114 = false;
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    Session s(fa.get());
    s.read("afiro");
    ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(s.env, s.lp, &red), 0);
    ASSERT_EQ(ZLVdualopt(s.env, const_cast<ZLVLP *>(red)), 0);
    s.errors.all.clear();
    fa.set_fail_at(fa.requests() + k);
    const int r = unpreslv_postsolve(s.env, s.lp, UNPRESLV_BASIC);
    fa.set_fail_at(0);
    if (fa.failures() == 0) {
      EXPECT_EQ(r, 0);
      break;
    }
    SCOPED_TRACE(k);
    EXPECT_EQ(r, 1001);
    const std::string &e = s.errors.all;
    const bool a = e.find(k1107) != std::string::npos, b = e.find(k1112) != std::string::npos,
               c = e.find(k1114) != std::string::npos;
    EXPECT_LE(int(a) + int(b) + int(c), 1) << e;
    seen1107 |= a;
    seen1112 |= b;
    seen1114 |= c;
    if (c) {
      EXPECT_FALSE(ouris_has_basis(s.lp));
    }
  }
  EXPECT_TRUE(seen1107);
  EXPECT_TRUE(seen1112);
  EXPECT_TRUE(seen1114);
}

// The values-only postsolve of a QP presolved for methods without a basis
// names the QP's solution when its arrays cannot be had.
TEST(Postsolve, FailedAllocationsOfAQpPostsolveNameTheQpSolution) {
  const std::string k1111 = "Not enough memory to compute solution to original QP";
  const std::string k1112 = "Not enough memory to build start for original LP";
  bool seen = false;
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    Session s(fa.get());
    small_model(s.env, s.lp);
    const double q[4] = {-1, -1, -1, 0};
    ASSERT_EQ(ZLVcopyqpsep(s.env, s.lp, q), 0);
    ASSERT_EQ(ZLVpresolve(s.env, s.lp, 4), 0);
    ASSERT_NE(s.lp->presolve, nullptr);
    ASSERT_EQ(s.lp->presolve->mode, 4);
    s.errors.all.clear();
    fa.set_fail_at(fa.requests() + k);
    const int r = unpreslv_postsolve(s.env, s.lp, UNPRESLV_SOLUTION);
    fa.set_fail_at(0);
    if (fa.failures() == 0) {
      EXPECT_EQ(r, 0);
      break;
    }
    SCOPED_TRACE(k);
    EXPECT_EQ(r, 1001);
    EXPECT_EQ(s.errors.all.find(k1112), std::string::npos) << s.errors.all;
    EXPECT_NE(s.errors.all.find(k1111), std::string::npos) << s.errors.all;
    seen = true;
  }
  EXPECT_TRUE(seen);
}

// A second values-only postsolve of a QP reuses the stored record: when its
// new value block cannot be had, the values stored by the first one stay
// whole and readable.
TEST(Postsolve, FailedRepeatOfAQpPostsolveKeepsTheStoredValues) {
  bool failed = false;
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    Session s(fa.get());
    small_model(s.env, s.lp);
    const double q[4] = {-1, -1, -1, 0};
    ASSERT_EQ(ZLVcopyqpsep(s.env, s.lp, q), 0);
    ASSERT_EQ(ZLVpresolve(s.env, s.lp, 4), 0);
    ASSERT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_SOLUTION), 0);
    s.lp->solstat = 1;
    std::vector<double> x0(4), x1(4, -7.0);
    ASSERT_EQ(ZLVgetx(s.env, s.lp, x0.data(), 0, 3), 0);
    fa.set_fail_at(fa.requests() + k);
    const int r = unpreslv_postsolve(s.env, s.lp, UNPRESLV_SOLUTION);
    fa.set_fail_at(0);
    if (fa.failures() == 0) {
      EXPECT_EQ(r, 0);
      break;
    }
    SCOPED_TRACE(k);
    EXPECT_EQ(r, 1001);
    failed = true;
    s.lp->solstat = 1;
    // The stored values still live in the record's own block.
    const SolutionRecord *sol = s.lp->solution;
    ASSERT_NE(sol, nullptr);
    if (sol->x != nullptr) {
      EXPECT_EQ(sol->x, sol->owned);
    }
    if (ZLVgetx(s.env, s.lp, x1.data(), 0, 3) == 0) {
      EXPECT_EQ(x1, x0);
    }
  }
  EXPECT_TRUE(failed);
}

// A column added to the solved presolved problem waits in its change cache
// and is flushed when the basis is fetched: a failed flush prints 1115 and
// the postsolve returns the flush's status.
TEST(Postsolve, FailedBasisFetchPrints1115) {
  const std::string k1115 = "Failed to find basis in presolved LP";
  bool seen = false;
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    Session s(fa.get());
    s.read("afiro");
    ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(s.env, s.lp, &red), 0);
    ZLVLP *q = const_cast<ZLVLP *>(red);
    ASSERT_EQ(ZLVdualopt(s.env, q), 0);
    ASSERT_EQ(ZLVnewcols(s.env, q, 1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(ouris_has_basis(q));
    s.errors.all.clear();
    fa.set_fail_at(fa.requests() + k);
    const int r = unpreslv_postsolve(s.env, s.lp, UNPRESLV_BASIC);
    fa.set_fail_at(0);
    if (fa.failures() == 0) {
      EXPECT_EQ(r, 0);
      break;
    }
    SCOPED_TRACE(k);
    EXPECT_EQ(r, 1001);
    if (s.errors.all.find(k1115) != std::string::npos) seen = true;
  }
  EXPECT_TRUE(seen);
}

}  // namespace
namespace {

// Bound strengthening on: when a column sits at a strengthened bound, a
// ranged row said to be at one end of its range whose range column lies
// away from that end goes out superbasic, like the columns and rows.
TEST(Postsolve, StrengthenedBoundsFreeRangedRowsAwayFromTheirEnds) {
  Session s;
  // min -x0 - x1 - x2: x0 + x1 <= 10, x1 + x2 in [1, 21], x0 + x2 >= 2;
  // x0 >= 0 (its upper bound 10 is implied), x1, x2 in [0, 5].
  const double obj[3] = {-1, -1, -1}, rhs[3] = {10, 1, 2}, rng[3] = {0, 20, 0};
  const char sense[3] = {'L', 'R', 'G'};
  const int beg[3] = {0, 2, 4}, cnt[3] = {2, 2, 2}, ind[6] = {0, 2, 0, 1, 1, 2};
  const double val[6] = {1, 1, 1, 1, 1, 1}, lb[3] = {0, 0, 0}, ub[3] = {1e20, 5, 5};
  ASSERT_EQ(ZLVcopylp(s.env, s.lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
  ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_BNDSTRENIND, 1), 0);
  ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_REDUCE, 1), 0);
  ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_AGGIND, 0), 0);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  const PresolveState *ps = s.lp->presolve;
  ASSERT_NE(ps->strengthened, nullptr);
  ASSERT_EQ(ps->ncols, 4);
  for (int j = 0; j < 4; ++j) {
    ASSERT_EQ(ps->col_code[j], j);
  }
  ASSERT_EQ(ps->strengthened[0], 1);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(s.env, s.lp, &red), 0);
  ASSERT_NE(red, nullptr);
  // The reduced problem unsolved, with x0 and the range column at their
  // (strengthened) upper bounds and the ranged row nonbasic: the values
  // start from zero, far from both.
  const int rc[4] = {2, 1, 0, 2}, rr[3] = {1, 0, 1};
  ASSERT_EQ(ZLVcopybase(s.env, const_cast<ZLVLP *>(red), rc, rr), 0);
  ASSERT_EQ(unpreslv_postsolve(s.env, s.lp, UNPRESLV_BASIC), 0);
  int cstat[3] = {-9, -9, -9}, rstat[3] = {-9, -9, -9};
  ASSERT_EQ(ZLVgetbase(s.env, s.lp, cstat, rstat), 0);
  EXPECT_EQ(cstat[0], 3);
  EXPECT_EQ(rstat[1], 3);
  EXPECT_EQ(rstat[0], 1);
  EXPECT_EQ(rstat[2], 1);
}

}  // namespace
