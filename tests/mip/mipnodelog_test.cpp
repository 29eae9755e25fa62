// Node-log lines against their golden text: the objective column's forms,
// the marks, best integer and bound, the iteration column, the gap with its
// limits, cut names, the detailed columns and the cut line.
#include <string>

#include "mip/miptest.h"
#include "zelvo/mip/mipnodelog.h"

namespace {

using MipNodeLogTest = MipTest;

struct Line {
  int64_t node, left;
  double obj, bound, best;
  int32_t lp_status, kind;
  int64_t iinf, iterations;
  int32_t heur, cut_type;
  int64_t cut_count;
  int32_t star, has_inc;
  const char *golden;
};

std::string format(ZLVENV *env, const Line &l, const MipNodeLogRecord *rec = nullptr, ZLVLP *lp = nullptr) {
  char buf[320];
  mipnodelog_format(env, rec, lp, l.node, l.iterations, l.left, l.obj, l.bound, l.best, l.lp_status, l.kind, l.iinf,
                    l.heur, 1, l.cut_type, l.cut_count, l.star, l.has_inc, 1, buf, sizeof buf);
  return buf;
}

TEST_F(MipNodeLogTest, NodeLinesAreGolden) {
  const Line lines[] = {
      {100, 45, 2520.5717, 2600.25, 3089, 0, 0, 7, 1234, 0, -2, 0, 0, 1,
       "    100    45     2520.5717     7     3089.0000     2600.2500     1234   15.82%\n"},
      // '*' and '+': a heuristic incumbent has no objective and no ItCnt.
      {100, 45, -1e75, 2600.25, 3089, 0, 0, 0, 1234, 1, -2, 0, 1, 1,
       "*   100+   45                         3089.0000     2600.2500            15.82%\n"},
      {7, 3, -1e75, 2600.25, 3089, 0, 0, 0, 50, 0, -2, 0, 1, 1,
       "*     7     3      integral     0     3089.0000     2600.2500       50   15.82%\n"},
      // Everything pruned: the bound is blank and the gap 0.
      {9, 0, 5, 1e75, 3089, 0, 2, 0, 60, 0, -2, 0, 0, 1,
       "      9     0        cutoff           3089.0000                     60    0.00%\n"},
      // A gap of 1000% or more, 10^8 iterations, a negative IInf.
      {9, 2, 5, -1000, 100, 0, 0, -1, 100000000, 0, -2, 0, 0, 1,
       "      9     2        5.0000            100.0000    -1000.0000 1.00e+08     --- \n"},
      {1, 1, 12345678.9, -9999999.9, 1e75, 0, 0, 0, 3, 0, -2, 0, 0, 0,
       "      1     1   1.23457e+07     0               -9999999.9000        3         \n"},
      // Not solved without a solution, under a cut count of one type.
      {2, 1, 7, 0, 1e75, 0, 3, 0, 3, 0, 24, 5, 0, 0,
       "      2     1   no solution                         Covers: 5        3         \n"},
      {3, 0, 1e75, 1e75, 1e75, 0, 0, 0, 4, 0, -2, 0, 0, 0,
       "      3     0    infeasible                                          4         \n"},
  };
  MipNodeLogRecord rec{};
  rec.has_solution = 0;
  for (const Line &l : lines) EXPECT_EQ(format(env, l, &rec), l.golden);
  char cut[160];
  mipnodelog_format_cutline(-1, 12, cut, sizeof cut);
  EXPECT_STREQ(cut, "                                                     Cuts: 12                  \n");
}

TEST_F(MipNodeLogTest, CutReduction) {
  int32_t c[30] = {}, type = 0, count = 0;
  mipnodelog_reduce_cuts(c, &type, &count);
  EXPECT_EQ(type, -2);
  EXPECT_EQ(count, 0);
  c[24] = 5;
  c[3] = -2;  // negative counters do not count
  mipnodelog_reduce_cuts(c, &type, &count);
  EXPECT_EQ(type, 24);
  EXPECT_EQ(count, 5);
  c[0] = 2;
  mipnodelog_reduce_cuts(c, &type, &count);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(count, 7);
}

TEST_F(MipNodeLogTest, DetailedColumns) {
  load(3);
  int j = 0;
  char longname[] = "abcdefghijklmnopqrst";
  char *np = longname;
  ASSERT_EQ(ZLVchgcolname(handle, lp, 1, &j, &np), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPSEARCH, 1), 0);
  const Line l{5, 4, 10, 9, 1e75, 0, 0, 1, 8, 0, -2, 0, 0, 0, nullptr};
  MipNodeLogRecord rec{};
  rec.has_solution = 1;
  rec.node_id = 12;
  rec.parent_id = 7;
  rec.depth = 3;
  rec.branch_var = 0;
  rec.direction = 'u';
  EXPECT_EQ(format(env, l, &rec, lp),
            "      5     4       10.0000     1                      9.0000        8         abcdefghijklmnop U     12      7      3\n");
  // Without column names the default name, right-aligned in 16.
  int status = 0;
  ZLVLPptr bare = ZLVcreateprob(handle, &status, "bare");
  ASSERT_EQ(ZLVnewcols(handle, bare, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  rec.branch_var = 2;
  rec.direction = 'd';
  EXPECT_EQ(format(env, l, &rec, bare),
            "      5     4       10.0000     1                      9.0000        8                       x3 D     12      7      3\n");
  rec.node_id = 0;
  rec.depth = 0;
  EXPECT_EQ(format(env, l, &rec, bare),
            "      5     4       10.0000     1                      9.0000        8                                 0             0\n");
  ZLVfreeprob(handle, &bare);
}

}  // namespace
