// Dense columns of the barrier: the thresholds on small histograms, the fill
// profile (row-by-row pairs, the bound for very long columns, skipped
// lines), the search on models (forced and automatic threshold, the modes
// and their records, log lines, termination, allocation failures) and the
// cone form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cholfix.h"
#include "support/failalloc.h"
#include "zelvo/barrier/bardense.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"

using namespace zelvo_test;

namespace {

using Columns = std::vector<std::vector<std::pair<int32_t, double>>>;

struct Capture {
  std::string text;
  static void fn(void *h, const char *t) { static_cast<Capture *>(h)->text += t; }
};

// Column covering rows [from, to).
std::vector<std::pair<int32_t, double>> span(int32_t from, int32_t to) {
  std::vector<std::pair<int32_t, double>> c;
  for (int32_t r = from; r < to; ++r) c.push_back({r, 1.0});
  return c;
}

TEST(BarDense, ThresholdOnSmallHistograms) {
  struct Case {
    const char *what;
    int32_t m;
    std::vector<std::pair<int32_t, int32_t>> hist;   // length, columns
    std::vector<std::pair<int32_t, double>> profile;  // length, fill
    int flag;
    int32_t T;
    double best;
  };
  const Case cases[] = {
      {"one length: none dense", 50, {{7, 20}}, {{0, 300}, {7, 40}}, 1, 8, 1340},
      {"10% saving, flag 1 accepts", 200, {{150, 1}, {2, 100}}, {{150, 1000}, {2, 9000}}, 1, 3,
       10005},
      {"10% saving, flag 0 refuses", 200, {{150, 1}, {2, 100}}, {{150, 1000}, {2, 9000}}, 0, 151,
       11000},
      // m = 10: at most 5 dense columns (half of m beats the floor of 10).
      {"m = 10 keeps fewer than 5", 10, {{9, 4}, {8, 1}, {1, 10}}, {{9, 500}, {8, 1}, {1, 3}}, 0,
       9, 1000 + 4 + 0.25 * 4 + 12},
      // m = 1000: 15 long columns exceed flag 1's limit of 10, not flag 2's 20.
      {"flag 1 limit 10", 1000, {{500, 15}, {3, 1000}}, {{500, 1e6}, {3, 3000}}, 1, 501, 1004000},
      {"flag 2 limit 20", 1000, {{500, 15}, {3, 1000}}, {{500, 1e6}, {3, 3000}}, 2, 4,
       4000 + 0.025 * 1000 * 15 + 15 * 14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int32_t> h(size_t(c.m) + 1, 0);
    std::vector<double> p(size_t(c.m) + 1, 0.0);
    for (auto [l, k] : c.hist) h[size_t(l)] = k;
    for (auto [l, w] : c.profile) p[size_t(l)] = w;
    int32_t T = -1;
    double best = -1;
    bardense_threshold(c.m, h.data(), p.data(), &T, &best, c.flag, nullptr);
    EXPECT_EQ(T, c.T);
    EXPECT_DOUBLE_EQ(best, c.best);
  }
}

TEST(BarDense, QuickThreshold) {
  struct Case {
    int32_t m;
    std::vector<std::pair<int32_t, int32_t>> hist;
    int32_t T1;
  };
  const Case cases[] = {
      {1000, {{3, 2000}, {900, 1}}, 34},  // 5 * 6900 / 1000
      {100, {{5, 300}}, 6},               // similar lengths: one past the longest
      {0, {{0, 4}}, 0},  // empty columns only
      {10, {}, 0},       // no columns
  };
  for (const Case &c : cases) {
    std::vector<int32_t> h(size_t(c.m) + 1, 0);
    for (auto [l, k] : c.hist) h[size_t(l)] = k;
    EXPECT_EQ(bardense_quick_threshold(c.m, h.data(), nullptr), c.T1) << c.m;
  }
}

// Fill profile of a matrix given by columns, through the form with given
// lengths (lengths may mark dead lines) and the form with lengths from the
// starts.
struct Pattern {
  int32_t m = 0, n = 0;
  std::vector<int32_t> collen, rowlen, rowind, rowcol, hist;
  std::vector<int64_t> colbeg, colend, rowbeg, rowend;
  Pattern(int32_t rows, const std::vector<std::vector<int32_t>> &cols) : m(rows) {
    n = int32_t(cols.size());
    std::vector<std::vector<int32_t>> byrow(static_cast<size_t>(m));
    for (int32_t j = 0; j < n; ++j) {
      colbeg.push_back(int64_t(rowind.size()));
      for (int32_t r : cols[size_t(j)]) {
        rowind.push_back(r);
        byrow[size_t(r)].push_back(j);
      }
      colend.push_back(int64_t(rowind.size()));
      collen.push_back(int32_t(cols[size_t(j)].size()));
    }
    for (int32_t i = 0; i < m; ++i) {
      rowbeg.push_back(int64_t(rowcol.size()));
      for (int32_t j : byrow[size_t(i)]) rowcol.push_back(j);
      rowend.push_back(int64_t(rowcol.size()));
      rowlen.push_back(int32_t(byrow[size_t(i)].size()));
    }
    rowbeg.push_back(int64_t(rowcol.size()));
    rowind.push_back(0);
    rowcol.push_back(0);
  }
  void histogram() {
    hist.assign(size_t(m) + 1, 0);
    for (int32_t l : collen)
      if (l > 0) ++hist[size_t(l)];
  }
  std::vector<double> profile(ZLVENV *env, bool given, int *status) {
    histogram();
    std::vector<double> p(size_t(m) + 1, -7.0);
    *status = bardense_fill_by_length(env, hist.data(), p.data(), n,
                                      given ? collen.data() : nullptr, colbeg.data(),
                                      colend.data(), rowind.data(), m, rowlen.data(),
                                      rowbeg.data(), rowend.data(), rowcol.data());
    return p;
  }
};

std::vector<int32_t> rows_of(int32_t from, int32_t to) {
  std::vector<int32_t> r;
  for (int32_t i = from; i < to; ++i) r.push_back(i);
  return r;
}

TEST(BarDense, FillProfile) {
  int st = 0;
  ZLVENV *env = env_openzelvo(&st);
  ASSERT_NE(env, nullptr);
  // Short columns only (T1 = 4): the 5 below-diagonal nonzeros of A*A'
  // (pairs 01, 03, 12, 13, 23) all go to entry 0.
  Pattern small(4, {{0, 1}, {1, 2, 3}, {0, 3}});
  for (bool given : {true, false}) {
    std::vector<double> p = small.profile(env, given, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(p, (std::vector<double>{5, 0, 0, 0, 0})) << given;
  }
  // One column over all 10 rows beside five singletons (T1 = 7): the long
  // column brings every pair, 9 + 8 + ... + 0.
  std::vector<std::vector<int32_t>> cols = {rows_of(0, 10), {0}, {1}, {2}, {3}, {4}};
  Pattern one(10, cols);
  std::vector<double> p = one.profile(env, true, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(p[10], 45.0);
  EXPECT_EQ(p[0], 0.0);
  // A dead column (length 0) and a dead row (length 0) bring nothing: the
  // long column loses row 9, the pairs of that row with the others.
  Pattern dead(10, cols);
  dead.collen[1] = 0;
  dead.rowlen[9] = 0;
  p = dead.profile(env, true, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(p[10], 36.0);
  // Columns longer than the cap (sqrt(100 min(m, n)) + 100 = 114 here) add
  // min(L, m - i) per row instead of their true pairs: two columns of 150
  // over rows 0..149 and 50..199 give 7500 + 20100 + 1275.
  Pattern capped(200, {rows_of(0, 150), rows_of(50, 200)});
  p = capped.profile(env, false, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(p[150], 28875.0);
  EXPECT_EQ(p[0], 0.0);
  ZLVcloseZELVO(&env);
}

// The 1000-row model of the automatic search: 2000 columns of length 3 and
// column 2000 of length 900.
Columns thousand_rows() {
  Columns cols;
  for (int32_t j = 0; j < 2000; ++j)
    cols.push_back({{j % 1000, 1.0}, {(j + 7) % 1000, 2.0}, {(j + 500) % 1000, 1.0}});
  cols.push_back(span(0, 900));
  return cols;
}

TEST(BarDense, AutomaticSearchFindsTheLongColumn) {
  CholSystem s;
  ASSERT_EQ(s.load_columns(1000, thousand_rows(), false), 0);
  Capture cap;
  message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
  zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 2);
  ASSERT_EQ(bardense_find(s.env, s.model), 0);
  EXPECT_EQ(cap.text,
            "Looking for dense columns with more than 3 nonzeros.\n"
            "\n***NOTE: Found 1 dense columns.\n\n");
  DenseColumns *dc = s.model->dense;
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->kind, 1u);
  EXPECT_EQ(dc->mode, 1u);
  ASSERT_EQ(dc->nextra, 1);
  EXPECT_EQ(dc->extracols[0], 2000);
  EXPECT_EQ(dc->colmark[2000], 1);
  EXPECT_EQ(dc->colmark[0], 0);
  // A second search replaces the record; a user's stop ends it with no
  // record and the stop's status.
  volatile int stop = 1;
  ASSERT_EQ(ZLVsetterminate(s.env, &stop), 0);
  EXPECT_EQ(bardense_find(s.env, s.model), 13);
  EXPECT_EQ(s.model->dense, nullptr);
}

TEST(BarDense, ForcedThresholdAndModes) {
  // 60 rows; columns of lengths 49, 50, 51 and a short one. With 50 forced
  // the columns of 50 and 51 are dense.
  // The rows (equality rows) keep a full sparse block only when short
  // columns cover them one each: without the cover rows 49 to 59 lie in
  // dense columns only, and the sparse block has structurally zero rows;
  // mode 1 then lets the ordering place the extra rows (mode 2).
  const Columns base = {span(0, 49), span(5, 55), span(9, 60), span(0, 2)};
  struct Case {
    int mode;
    bool cover;
    uint32_t kind, recmode;
  };
  for (const Case &c : {Case{0, true, 1, 1}, Case{1, true, 1, 1}, Case{0, false, 1, 2}, Case{1, false, 1, 2},
                        Case{2, true, 1, 2}, Case{2, false, 1, 2}, Case{3, false, 2, 3}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " cover " << c.cover);
    Columns cols = base;
    if (c.cover)
      for (int32_t r = 0; r < 60; ++r) cols.push_back(span(r, r + 1));
    CholSystem s;
    ASSERT_EQ(s.load_columns(60, cols, false), 0);
    Capture cap;
    message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
    zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 2);
    zlvparams_set_int(s.env, ZLV_PARAM_BARCOLNZ, 50);
    zlvparams_set_int(s.env, 3015, c.mode);
    ASSERT_EQ(bardense_find(s.env, s.model), 0);
    EXPECT_EQ(cap.text,
              "Looking for dense columns with more than 49 nonzeros.\n"
              "\n***NOTE: Found 2 dense columns.\n\n");
    DenseColumns *dc = s.model->dense;
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->kind, c.kind);
    EXPECT_EQ(dc->mode, c.recmode);
    EXPECT_EQ(dc->ntotal, 2);
    const int32_t *list = c.kind == 1 ? dc->extracols : dc->updcols;
    EXPECT_EQ(c.kind == 1 ? dc->nextra : dc->nupd, 2);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 2);
    const int mark = c.kind == 1 ? 1 : 2;
    std::vector<int32_t> marks{0, mark, mark, 0};
    if (c.cover) marks.resize(cols.size(), 0);
    EXPECT_EQ(std::vector<int32_t>(dc->colmark, dc->colmark + cols.size()), marks);
    if (c.recmode == 2) {
      // Dense row pattern in row order: row 5 holds dense column 0 only,
      // row 9 both, row 59 dense column 1.
      EXPECT_EQ(dc->drowbeg[5], 0);
      EXPECT_EQ(dc->drowbeg[6], 1);
      EXPECT_EQ(dc->drowbeg[9], 4);
      EXPECT_EQ(dc->drowbeg[10], 6);
      EXPECT_EQ(dc->drowbeg[62], 101);
      EXPECT_EQ(dc->drowcol[4], 0);
      EXPECT_EQ(dc->drowcol[5], 1);
    }
  }
}

// The sparse block is singular wherever the short columns cannot be
// matched one to one with the equality rows, not only at rows without a
// short entry. One dense column over all 60 rows; the short columns form a
// chain {k, k+1}. The chain with a last column {0} has a perfect matching
// (found only by an augmenting path through the whole chain): mode 1
// stays. Without it one row is left over while every row still has a
// short entry: the record lets the ordering place its extra row.
TEST(BarDense, RowsTheShortColumnsCannotCoverOrderTheExtraRows) {
  for (bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    Columns cols = {span(0, 60)};
    for (int32_t k = 0; k + 1 < 60; ++k) cols.push_back({{k, 1.0}, {k + 1, 1.0}});
    if (closed) cols.push_back({{0, 1.0}});
    CholSystem s;
    ASSERT_EQ(s.load_columns(60, cols, false), 0);
    zlvparams_set_int(s.env, ZLV_PARAM_BARCOLNZ, 50);
    ASSERT_EQ(bardense_find(s.env, s.model), 0);
    DenseColumns *dc = s.model->dense;
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(dc->nextra, 1);
    EXPECT_EQ(dc->extracols[0], 0);
    EXPECT_EQ(dc->mode, closed ? 1u : 2u);
  }
}

TEST(BarDense, NoDenseColumns) {
  struct Case {
    const char *what;
    int32_t rows, colnz, display;
    const char *log;
  };
  // A column over every row is found by neither: the forced threshold is
  // beyond m, and the automatic search does not look below 100 rows.
  const Case cases[] = {
      {"forced beyond m", 120, 121, 2, ""},
      {"forced at m + 1 on 99 rows", 99, 100, 2, ""},
      {"automatic, 99 rows", 99, 0, 2, ""},
      // Similar lengths: the threshold is one past the longest, printed as
      // the longest length left sparse.
      {"automatic, similar lengths", 120, 0, 2,
       "Looking for dense columns with more than 1 nonzeros.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Columns cols;
    for (int32_t j = 0; j < 3 * c.rows; ++j) cols.push_back({{j % c.rows, 1.0}});
    if (c.rows == 99 || c.colnz > 0) cols.push_back(span(0, c.rows));
    CholSystem s;
    ASSERT_EQ(s.load_columns(c.rows, cols, false), 0);
    Capture cap;
    message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
    zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, c.display);
    zlvparams_set_int(s.env, ZLV_PARAM_BARCOLNZ, c.colnz);
    ASSERT_EQ(bardense_find(s.env, s.model), 0);
    EXPECT_EQ(s.model->dense, nullptr);
    EXPECT_EQ(cap.text, c.log);
  }
}

TEST(BarDense, AllocationFailures) {
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    CholSystem s;
    ASSERT_EQ(s.load_columns(1000, thousand_rows(), false), 0);
    zlvparams_set_int(s.env, 3015, mode);
    Allocator *saved = s.env->allocator;
    const int64_t runs = failalloc_sweep([&](Allocator *a) {
      s.env->allocator = a;
      zlvparams_set_int(s.env, ZLV_PARAM_BARCOLNZ, 0);
      const int st = bardense_find(s.env, s.model);
      if (st == 0) {
        EXPECT_NE(s.model->dense, nullptr);
        // A search that finds nothing frees the record it replaces.
        zlvparams_set_int(s.env, ZLV_PARAM_BARCOLNZ, 2000);
        EXPECT_EQ(bardense_find(s.env, s.model), 0);
      }
      EXPECT_EQ(s.model->dense, nullptr);
      s.env->allocator = saved;
      return st;
    });
    EXPECT_GE(runs, mode == 3 ? 6 : 8);
  }
}

// Cone form: columns 0 and 1 form a cone represented by column 0, whose
// merged pattern covers rows 0..59; column 2 is long on its own.
TEST(BarDense, ConeForm) {
  const Columns cols = {span(0, 30), span(30, 60), span(0, 55), span(0, 3)};
  std::vector<int64_t> conebeg = {0, 2};
  std::vector<int32_t> members = {0, 1}, colmap = {-1, -1, 2, 3}, patcnt = {60};
  std::vector<int32_t> merged;
  for (int32_t r = 0; r < 60; ++r) merged.push_back(r);
  int32_t *patterns[1] = {merged.data()};
  struct Case {
    int mode;
    std::vector<int32_t> marks;
    int32_t nextra, nupd;
  };
  const Case cases[] = {{1, {2, 0, 1, 0}, 1, 1}, {2, {2, 0, 1, 0}, 1, 1}, {3, {2, 0, 2, 0}, 0, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    CholSystem s;
    ASSERT_EQ(s.load_columns(60, cols, false), 0);
    BarrierProblem *bp = s.bp();
    Capture cap;
    message_addfuncdest(s.env, s.env->chnl_results, &cap, Capture::fn);
    zlvparams_set_int(s.env, ZLV_PARAM_BARDISPLAY, 1);
    zlvparams_set_int(s.env, ZLV_PARAM_BARCOLNZ, 40);
    zlvparams_set_int(s.env, 3015, c.mode);
    bp->conemode = 2;
    EXPECT_EQ(bardense_find_cone(s.env, s.model), 1004);  // cone data missing
    bp->ncones = 1;
    bp->conebeg = conebeg.data();
    bp->conemembers = members.data();
    bp->colmap = colmap.data();
    bp->conepattern = patterns;
    bp->conepatcnt = patcnt.data();
    ASSERT_EQ(bardense_find_cone(s.env, s.model), 0);
    EXPECT_EQ(cap.text, "\n***NOTE: Found 2 dense columns.\n\n");
    DenseColumns *dc = s.model->dense;
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(std::vector<int32_t>(dc->colmark, dc->colmark + 4), c.marks);
    EXPECT_EQ(dc->nextra, c.nextra);
    EXPECT_EQ(dc->nupd, c.nupd);
    EXPECT_EQ(dc->updcols[0], 0);
    if (c.nextra == 1) {
      EXPECT_EQ(dc->extracols[0], 2);
    }
    bp->conemode = 0;
    bp->ncones = 0;
    bp->conebeg = nullptr;
    bp->conemembers = nullptr;
    bp->colmap = nullptr;
    bp->conepattern = nullptr;
    bp->conepatcnt = nullptr;
  }
}

}  // namespace
