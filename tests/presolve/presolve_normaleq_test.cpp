// The dual decision for the barrier: the dual is formed only when the
// normal equations of the dual are clearly cheaper to factor than those of
// the primal, estimated by line lengths and refined on the actual pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "solution_check.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"

namespace {

using presolve_test::Log;

// A presolve state for the barrier over a pattern given by columns; a
// column listed in dead stays in both copies with a count of 0, and its
// rows lose it from their counts.
struct Shape {
  int32_t m = 0, n = 0;
  std::vector<int32_t> colcnt, rowcnt, rowind, colind;
  std::vector<int64_t> colbeg, colend, rowbeg, rowend;
  std::vector<double> rhs;
  PresolveState ps{};
  Shape(int32_t rows, const std::vector<std::vector<int32_t>> &cols,
        const std::vector<int32_t> &dead = {})
      : m(rows), n(int32_t(cols.size())) {
    std::vector<std::vector<int32_t>> byrow(static_cast<size_t>(m));
    for (int32_t j = 0; j < n; ++j) {
      colbeg.push_back(int64_t(rowind.size()));
      for (int32_t r : cols[size_t(j)]) {
        rowind.push_back(r);
        byrow[size_t(r)].push_back(j);
      }
      colend.push_back(int64_t(rowind.size()));
      colcnt.push_back(int32_t(cols[size_t(j)].size()));
    }
    for (int32_t i = 0; i < m; ++i) {
      rowbeg.push_back(int64_t(colind.size()));
      colind.insert(colind.end(), byrow[size_t(i)].begin(), byrow[size_t(i)].end());
      rowend.push_back(int64_t(colind.size()));
      rowcnt.push_back(int32_t(byrow[size_t(i)].size()));
    }
    for (int32_t j : dead) {
      colcnt[size_t(j)] = 0;
      for (int32_t r : cols[size_t(j)]) --rowcnt[size_t(r)];
    }
    rhs.assign(size_t(m), 1.0);
    ps.mode = 4;
    ps.nrows = m;
    ps.ncols = n;
    ps.row_count = rowcnt.data();
    ps.col_count0 = colcnt.data();
    ps.rhs = rhs.data();
    ps.col_start = colbeg.data();
    ps.col_end = colend.data();
    ps.col_rowidx = rowind.data();
    ps.row_start = rowbeg.data();
    ps.row_end = rowend.data();
    ps.row_colidx = colind.data();
  }
};

// 1000 rows, 50 columns; column j covers the 200 rows i = j mod 5, so A*A'
// is five dense blocks of 200 rows while A'*A is five cliques of 10.
std::vector<std::vector<int32_t>> blocks() {
  std::vector<std::vector<int32_t>> cols(50);
  for (int32_t j = 0; j < 50; ++j)
    for (int32_t i = j % 5; i < 1000; i += 5) cols[size_t(j)].push_back(i);
  return cols;
}

// n rows and n columns: 10 columns over every row, the others singletons
// on rows 0..n-11. A*A' is dense, A'*A much sparser.
std::vector<std::vector<int32_t>> square(int32_t n) {
  std::vector<std::vector<int32_t>> cols;
  for (int32_t k = 0; k < 10; ++k) {
    cols.emplace_back();
    for (int32_t i = 0; i < n; ++i) cols.back().push_back(i);
  }
  for (int32_t i = 0; i < n - 10; ++i) cols.push_back({i});
  return cols;
}

class NormalEq : public presolve_test::LoggedFixture {};

TEST_F(NormalEq, DecisionOnTheShape) {
  ZLVENV *e = inner();
  struct Case {
    const char *what;
    Shape shape;
    int want;
  };
  std::vector<std::vector<int32_t>> wide;  // 100 rows, 600 columns of 2
  for (int32_t j = 0; j < 600; ++j) wide.push_back({j % 100, (j + 1) % 100});
  Case cases[] = {
      {"5 x 100 live rows below 600 live columns", Shape(100, wide), -1},
      {"dense blocks of A*A'", Shape(1000, blocks()), 1},
      {"equal live rows and columns", Shape(1000, square(1000)), -1},
      // The same pattern with one singleton column dead: 1000 live rows,
      // 999 live columns.
      {"one live column fewer", Shape(1000, square(1000), {500}), 1},
      // Small estimates stop before the refinement.
      {"cheap primal", Shape(200, {{0, 1}, {2, 3}, {4, 5}}), -1},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    log.text.clear();
    c.shape.ps.dual_mode = 7;
    ASSERT_EQ(preutil_dual_formation_test(e, &c.shape.ps), 0);
    EXPECT_EQ(c.shape.ps.dual_mode, c.want);
    EXPECT_EQ(log.text, c.want == 1 ? "DUAL formed by presolve\n" : "");
  }
  // The 100 x 600 shape decides on the counts alone.
  Shape counts(100, wide);
  counts.ps.col_start = nullptr;
  counts.ps.row_start = nullptr;
  ASSERT_EQ(preutil_dual_formation_test(e, &counts.ps), 0);
  EXPECT_EQ(counts.ps.dual_mode, -1);
}

TEST_F(NormalEq, MessageNeedsBarrierDisplayAndPresolveMessages) {
  ZLVENV *e = inner();
  struct Case {
    int display, messages;
    bool line;
  };
  for (const Case &c : {Case{1, 1, true}, Case{0, 1, false}, Case{2, 0, false}}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, c.display), 0);
    zlvparams_set_int(e, 1043, c.messages);
    Shape s(1000, blocks());
    log.text.clear();
    ASSERT_EQ(preutil_dual_formation_test(e, &s.ps), 0);
    EXPECT_EQ(s.ps.dual_mode, 1);
    EXPECT_EQ(log.text, c.line ? "DUAL formed by presolve\n" : "") << c.display << c.messages;
  }
}

TEST_F(NormalEq, AllocationFailure) {
  ZLVENV *e = inner();
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0), 0);
  Allocator *saved = e->allocator;
  Shape s(1000, blocks());
  const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    e->allocator = a;
    const int st = preutil_dual_formation_test(e, &s.ps);
    e->allocator = saved;
    EXPECT_EQ(s.ps.dual_mode, st == 0 ? 1 : -1);
    return st;
  });
  EXPECT_GE(runs, 6);
}

// Through the presolve entry: a barrier presolve of the block model hands
// over the dual, which keeps the optimum.
TEST_F(NormalEq, PresolveHandsTheBarrierTheDual) {
  const int32_t m = 1000, n = 50;
  std::vector<double> obj(n), lb(n, 0.0), ub(n, 1e20), rhs(m), val;
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<char> sense(size_t(m), 'G');
  const auto cols = blocks();
  uint64_t seed = 1;
  for (int32_t j = 0; j < n; ++j) {
    obj[size_t(j)] = 1.0 + (j * 37 % 17);
    beg.push_back(ZLVNNZ(ind.size()));
    for (int32_t i : cols[size_t(j)]) {
      ind.push_back(i);
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      val.push_back(1.0 + double(seed >> 40) / double(1 << 24));  // in [1, 2)
    }
    cnt.push_back(int(cols[size_t(j)].size()));
  }
  for (int32_t i = 0; i < m; ++i) rhs[size_t(i)] = 1.0 + (i * 13 % 29);
  ASSERT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(),
                      cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr),
            0);
  int cst = 0;
  ZLVLP *direct = ZLVcloneprob(env, lp, &cst);
  ASSERT_NE(direct, nullptr);
  ASSERT_EQ(ZLVdualopt(env, direct), 0);
  ASSERT_EQ(ZLVgetstat(env, direct), 1);
  double want = 0;
  ASSERT_EQ(ZLVgetobjval(env, direct, &want), 0);
  ZLVfreeprob(env, &direct);

  log.text.clear();
  ASSERT_EQ(ZLVpresolve(env, lp, 4), 0);  // presolve for the barrier
  ASSERT_NE(lp->presolve, nullptr);
  EXPECT_EQ(lp->presolve->dual_mode, 1) << log.text;
  EXPECT_NE(log.text.find("DUAL formed by presolve\n"), std::string::npos);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(ZLVgetobjsen(env, red), -1);
  int st = 0;
  ZLVLP *solve = ZLVcloneprob(env, red, &st);
  ASSERT_NE(solve, nullptr);
  ASSERT_EQ(ZLVdualopt(env, solve), 0);
  ASSERT_EQ(ZLVgetstat(env, solve), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, solve, &z), 0);
  EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
  ZLVfreeprob(env, &solve);
  // The barrier with the primal crossover solves through the dual and
  // recovers a solution of the model that passes the check.
  ASSERT_EQ(ZLVfreepresolve(env, lp), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  log.text.clear();
  ASSERT_EQ(ZLVhybbaropt(env, lp, 'p'), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_NE(log.text.find("DUAL formed by presolve\n"), std::string::npos);
  const zelvo_test::ModelCopy M(env, lp);
  std::vector<double> x(M.n), pi(M.m), slack(M.m), dj(M.n);
  int stat = 0;
  ASSERT_EQ(ZLVsolution(env, lp, &stat, &z, x.data(), pi.data(), slack.data(), dj.data()), 0);
  EXPECT_NEAR(z, want, 1e-6 * (1 + std::fabs(want)));
  const auto c = zelvo_test::check_solution(M, x, pi, slack, dj, 1e-6);
  EXPECT_TRUE(zelvo_test::passes(c, 1e-6))
      << c.worst << ": bound " << c.bound << " row " << c.row << " slack " << c.slack << " sign "
      << c.dual_sign << " dj " << c.reduced << " comp " << c.comp;
}

}  // namespace
