// Precedence presolve: implied precedence rows removed, columns whose
// forced successors overload a knapsack (or a chain of rows) fixed at 0,
// and the optimum kept on generated problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mippass_fixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreprec.h"

using namespace mippass;

namespace {

// The row x_u - x_v <= 0: on binaries x_u = 1 forces x_v = 1, while x_u = 0 leaves x_v free. So u
// is the predecessor and v the forced successor.
bruteforce::Row prec(int u, int v) { return {'L', 0, 0, {u, v}, {1, -1}}; }

bruteforce::Mip binaries(int n, std::vector<bruteforce::Row> rows) {
  bruteforce::Mip m;
  m.objsen = -1;
  for (int j = 0; j < n; ++j) {
    m.obj.push_back(1 + j % 3);
    m.lb.push_back(0);
    m.ub.push_back(1);
  }
  m.ctype = std::string(size_t(n), 'B');
  m.rows = std::move(rows);
  return m;
}

class Precedence : public PassFixture {
 protected:
  // Runs the pass alone on the presolve state of the current lp, so build() has to come first.
  // Both parameters are written on each call, which keeps a setting from leaking into the next
  // case.
  int run(int32_t p2201, int32_t p1159) {
    EXPECT_EQ(zlvparams_set_int(env, 2201, p2201), 0);
    EXPECT_EQ(zlvparams_set_int(env, 1159, p1159), 0);
    return mippreprec_run(env, lp->presolve);
  }
  // A negative entry count marks a column taken out of the problem; the zero upper bound tells a
  // column fixed at 0 from one removed at another value.
  bool gone(int j) const { return lp->presolve->col_count0[j] < 0 && lp->presolve->ub[j] == 0.0; }
};

// The worked examples: each row of the table is a problem, the parameter
// values and what the pass must do to it.
TEST_F(Precedence, Examples) {
  // Rows not named in rows_gone must survive, but a column named in neither list is not checked,
  // such as columns 3 to 5 of the chain example.
  struct Case {
    const char *what;
    bruteforce::Mip mip;
    int32_t p2201, p1159;
    std::vector<int> rows_gone, cols_fixed, cols_kept;
  };
  // In the 3 x2 + 3 x3 <= 5 example, x1 = 1 brings in both successors, 3 + 3 = 6 > 5, so column 0
  // is fixed; either successor alone weighs 3 and stays. In the chain example A + B reads z + x1 +
  // x2 + 2 x3 <= 3, and x1 = 1 gives 1 + 1 + 2 = 4. The hand-off ratio example has 4 precedence
  // rows out of 5, exactly 80%, which is not enough.
  const std::vector<Case> cases = {
      {"x1 <= x2 <= x3 implies x1 <= x3", binaries(3, {prec(0, 1), prec(1, 2), prec(0, 2)}), 124, 0,
       {2}, {}, {0, 1, 2}},
      {"the same rows as >= rows", binaries(3, {{'G', 0, 0, {1, 0}, {1, -1}}, {'G', 0, 0, {2, 1}, {1, -1}},
                                                {'G', 0, 0, {2, 0}, {1, -1}}}),
       124, 0, {2}, {}, {0, 1, 2}},
      {"depth 1 does not see a path of three edges",
       binaries(4, {prec(0, 1), prec(1, 2), prec(2, 3), prec(0, 3)}), 4 + (1 << 8), 0, {}, {}, {0, 1, 2, 3}},
      {"x1 forcing x2 and x3 overloads 3 x2 + 3 x3 <= 5",
       binaries(3, {prec(0, 1), prec(0, 2), {'L', 5, 0, {1, 2}, {3, 3}}}), 124, 8, {}, {0}, {1, 2}},
      {"the closure needs the ratio of precedence rows or bit 3 of 1159",
       binaries(3, {prec(0, 1), prec(0, 2), {'L', 5, 0, {1, 2}, {3, 3}}}), 124, 0, {}, {}, {0, 1, 2}},
      {"a knapsack row with a continuous entry takes no part",
       [] {
         // Without the type change on column 3 this would resemble the overload example above,
         // where column 0 is fixed. Column 0 staying shows that the knapsack was left out.
         bruteforce::Mip m = binaries(4, {prec(0, 1), prec(0, 2), {'L', 5, 0, {1, 2, 3}, {3, 3, 1}}});
         m.ctype[3] = 'I';
         return m;
       }(),
       124, 8, {}, {}, {0, 1, 2}},
      {"a negative weight after the sign keeps the row out",
       binaries(4, {prec(0, 1), prec(0, 2), {'L', 5, 0, {1, 2, 3}, {3, 3, -1}}}), 124, 8, {}, {}, {0, 1, 2}},
      // z forces x1 (and through it x2, x3) and x4; row A alone fixes z,
      // only A + B (x4 cancels) overloads x1.
      {"chain aggregation of A: z + x1 + x2 + x4 <= 3 and B: 2 x3 - x4 <= 0",
       binaries(6, {prec(0, 1), prec(1, 2), prec(1, 3), prec(0, 4), {'L', 3, 0, {0, 1, 2, 4}, {1, 1, 1, 1}},
                    {'L', 0, 0, {3, 4}, {2, -1}}}),
       8, 8, {}, {0, 1}, {2}},
      // Rows 1 and 2 state row 0's precedence again (scaled, and as >=).
      {"duplicate precedence rows leave in the hand-off",
       binaries(3, {prec(0, 1), {'L', 0, 0, {0, 1}, {2, -2}}, {'G', 0, 0, {1, 0}, {1, -1}}, prec(1, 2),
                    {'L', 2, 0, {0, 1, 2}, {1, 1, 1}}}),
       64, 8, {1, 2}, {}, {0, 1, 2}},
      {"the hand-off needs more than 80% precedence rows",
       binaries(3, {prec(0, 1), {'L', 0, 0, {0, 1}, {2, -2}}, {'G', 0, 0, {1, 0}, {1, -1}}, prec(1, 2),
                    {'L', 2, 0, {0, 1, 2}, {1, 1, 1}}}),
       64, 0, {}, {}, {0, 1, 2}},
      {"bit 7 hands over rows of a problem without other rows", binaries(2, {prec(0, 1), prec(0, 1)}), 64 + 128, 0,
       {1}, {}, {0, 1}},
      {"without bit 6 duplicates stay", binaries(2, {prec(0, 1), prec(0, 1)}), 4 + 128, 0, {}, {}, {0, 1}},
  };
  for (const Case &c : cases) {
    PresolveState *ps = build(c.mip);
    ASSERT_NE(ps, nullptr) << c.what;
    const int s = run(c.p2201, c.p1159);
    // A removed row is marked by a negative count, the same convention as for columns.
    for (int i : c.rows_gone) EXPECT_LT(ps->row_count[i], 0) << c.what << ": row " << i;
    for (int i = 0; i < int(c.mip.rows.size()); ++i) {
      if (std::find(c.rows_gone.begin(), c.rows_gone.end(), i) == c.rows_gone.end()) {
        EXPECT_GE(ps->row_count[i], 0) << c.what << ": row " << i;
      }
    }
    for (int j : c.cols_fixed) EXPECT_TRUE(gone(j)) << c.what << ": column " << j;
    // Stricter than not removed: a kept column must still have at least one entry.
    for (int j : c.cols_kept) EXPECT_GT(ps->col_count0[j], 0) << c.what << ": column " << j;
    check_against_enumeration(s, c.what);
  }
}

// Generated binary problems of precedence rows (some weighted, some in
// >= form) and knapsacks: the optimum is kept under every switch setting.
TEST_F(Precedence, KeepsOptimumOnGeneratedProblems) {
  std::mt19937 g(4711);
  std::uniform_int_distribution<int> col(0, 6), w(1, 4), kind(0, 3), cost(-3, 5);
  for (int seed = 0; seed < 120; ++seed) {
    bruteforce::Mip m = binaries(7, {});
    for (int j = 0; j < 7; ++j) m.obj[size_t(j)] = cost(g);
    // Between 4 and 9 attempts; a draw with u == v is dropped, since its row would name one column
    // twice, so fewer rows may result.
    const int np = 4 + seed % 6;
    for (int t = 0; t < np; ++t) {
      const int u = col(g), v = col(g);
      if (u == v) continue;
      switch (kind(g)) {
        case 0: m.rows.push_back({'G', 0, 0, {v, u}, {1, -1}}); break;
        // 2 x_u - 3 x_v <= 0 is still a precedence on binaries: (1, 0) gives 2 and is cut off, (1,
        // 1) gives -1 and is allowed.
        case 1: m.rows.push_back({'L', 0, 0, {u, v}, {2, -3}}); break;
        default: m.rows.push_back(prec(u, v)); break;
      }
    }
    for (int t = 0; t < 1 + seed % 2; ++t) {
      bruteforce::Row r{'L', 0, 0, {}, {}};
      double sum = 0;
      for (int j = 0; j < 7; ++j)
        if (col(g) < 4) {
          r.cols.push_back(j);
          r.vals.push_back(w(g));
          sum += r.vals.back();
        }
      if (r.cols.empty()) continue;
      // The right-hand side stays at 1 or more, even for a single weight of 1 where floor(1 / 2)
      // is 0. All zeros therefore satisfies each generated row, and the problem always has a
      // feasible point.
      r.rhs = std::max(1.0, std::floor(sum / 2));
      if (t == 1) {  // the same knapsack as a >= row
        // Negating weights and right-hand side turns 3 x + 2 y <= 2 into -3 x - 2 y >= -2, which
        // has the same solutions.
        for (double &a : r.vals) a = -a;
        r.rhs = -r.rhs;
        r.sense = 'G';
      }
      m.rows.push_back(r);
    }
    for (const auto &[p2201, p1159] : std::vector<std::pair<int, int>>{{124, 0}, {124, 8}, {8, 8}, {16, 10}}) {
      // The pass changes the presolve state, so each setting starts from a fresh build of the same
      // problem.
      build(m);
      const int s = run(p2201, p1159);
      check_against_enumeration(s, "seed " + std::to_string(seed) + " 2201 " + std::to_string(p2201) +
                                       " 1159 " + std::to_string(p1159));
      expect_copies_agree(lp->presolve);
    }
  }
}

TEST(PrecedenceMarks, StampWrapsWithoutStaleMarks) {
  // Bit 0 of a mark is a flag kept apart from the stamp, so stamps are even. Entry 1 starts with
  // the flag set and entry 0 without it, to cover both. The stamp starts at -6, two steps before
  // the restart.
  int32_t marks[3] = {0, 1, 0};
  PrecMarks m{marks, -6, 3};
  mippreprec_marks_next(&m);
  mippreprec_mark(&m, 0);
  mippreprec_mark(&m, 1);
  EXPECT_TRUE(mippreprec_marked(&m, 1));
  mippreprec_marks_next(&m);  // leaves -4: restarts at 2 with bit 0 kept
  EXPECT_EQ(m.stamp, 2);
  // Both entries were marked in the round before the restart. If their old stamps counted as
  // current, a new search would take unvisited columns for visited ones.
  EXPECT_FALSE(mippreprec_marked(&m, 0));
  EXPECT_FALSE(mippreprec_marked(&m, 1));
  EXPECT_EQ(marks[1] & 1, 1);
}

// The whole road: generated precedence problems solved by the MIP
// optimiser with the pass on (also with the ratio tests lifted) and off
// reach the enumerated optimum.
TEST_F(Precedence, MipOptimiserReachesTheOptimum) {
  std::mt19937 g(99);
  std::uniform_int_distribution<int> col(0, 7), w(1, 5), cost(-2, 6);
  for (int seed = 0; seed < 20; ++seed) {
    bruteforce::Mip m = binaries(8, {});
    for (int j = 0; j < 8; ++j) m.obj[size_t(j)] = cost(g);
    for (int t = 0; t < 10; ++t) {
      const int u = col(g), v = col(g);
      if (u != v) m.rows.push_back(prec(u, v));
    }
    bruteforce::Row r{'L', 0, 0, {}, {}};
    double sum = 0;
    for (int j = 0; j < 8; ++j) {
      r.cols.push_back(j);
      r.vals.push_back(w(g));
      sum += r.vals.back();
    }
    // Eight weights of at least 1 give a sum of 8 or more, so the right-hand side is at least 2
    // and needs no lower limit here.
    r.rhs = std::floor(sum / 3);
    m.rows.push_back(r);
    // Enumerated once per problem, outside the settings loop, so that all three runs are held to
    // the same reference value.
    const bruteforce::Result best = bruteforce::solve(m);
    for (const auto &[p2201, p1159] : std::vector<std::pair<int, int>>{{124, 0}, {125, 8}, {-1, 0}}) {
      // The member lp is replaced for each setting, so no presolve state or solution of an earlier
      // run can help the next one.
      ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
      int status = 0;
      lp = ZLVcreateprob(handle, &status, "prec");
      ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
      ASSERT_EQ(zlvparams_set_int(env, 2201, p2201), 0);
      ASSERT_EQ(zlvparams_set_int(env, 1159, p1159), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      const int stat = ZLVgetstat(handle, lp);
      if (!best.feasible) {
        EXPECT_TRUE(stat == 103 || stat == 119) << seed << " " << stat;
        continue;
      }
      ASSERT_TRUE(stat == 101 || stat == 102) << seed << " " << stat;
      double v = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &v), 0);
      // Costs are integers and the columns binary, so a wrong optimum would be off by at least 1,
      // far beyond this tolerance.
      EXPECT_NEAR(v, best.objective, 1e-6) << seed << " 2201 " << p2201;
    }
  }
}

}  // namespace
