// Common sum extraction: the examples' new columns and rows, the rows that
// are never sources, and both passes checked point by point.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "prered_fixture.h"
#include "zelvo/presolve/presub.h"

using namespace prered_test;

namespace {

class PresubCommon : public StateFixture {
 protected:
  PresolveState *fresh(const Mip &m) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "sum");
    return build(m);
  }
  // Random points of the box, plus the given ones, feasible in the
  // original exactly when feasible in the reduced problem.
  void expect_same_points(const Mip &m, const PresolveState *ps,
                          std::vector<std::vector<double>> points) {
    std::mt19937 rng(5);
    for (int t = 0; t < 20000; ++t) {
      std::vector<double> x(size_t(m.cols()));
      for (int j = 0; j < m.cols(); ++j)
        x[j] = m.lb[j] + double(rng() % unsigned(m.ub[j] - m.lb[j] + 1));
      // Sparse points make the packing rows feasible more often.
      if (t % 2 == 0)
        for (int j = 0; j < m.cols(); ++j)
          if (rng() % 4 != 0) x[j] = m.lb[j];
      points.push_back(x);
    }
    int feasible = 0;
    for (const auto &x : points) {
      const auto fr = classify(m, ps, x);
      EXPECT_EQ(fr.first, fr.second);
      feasible += fr.first;
    }
    EXPECT_GT(feasible, 100);
  }
};

// n binaries x0.., then extra columns; rows over index ranges.
Row sum_row(char sense, double rhs, int first, int count, double factor, double step) {
  Row r{sense, rhs, {}, {}};
  for (int t = 0; t < count; ++t) {
    r.cols.push_back(first + t);
    r.vals.push_back(factor * (step == 0 ? 1.0 : step * (t + 1)));
  }
  return r;
}

Mip binaries(int n) {
  Mip m;
  m.obj.assign(size_t(n), 0.0);
  m.lb.assign(size_t(n), 0.0);
  m.ub.assign(size_t(n), 1.0);
  m.ctype.assign(size_t(n), 'B');
  return m;
}

TEST_F(PresubCommon, FirstPassExample) {
  for (const double rhs : {30.0, 1.0}) {
    SCOPED_TRACE(rhs);
    // Source 1x0 + ... + 12x11 <= rhs; the sum twice over, with one more
    // column each, in two longer rows.
    Mip m = binaries(14);
    m.rows.push_back(sum_row('L', rhs, 0, 12, 1, 1));
    Row a = sum_row('L', 100, 0, 12, 2, 1);
    a.cols.push_back(12);
    a.vals.push_back(1);
    Row b = sum_row('G', 0, 0, 12, 2, 1);
    b.cols.push_back(13);
    b.vals.push_back(-3);
    m.rows.push_back(a);
    m.rows.push_back(b);
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presub_extract_common_sums(env, ps, nullptr, 0), 0);
    ASSERT_EQ(ps->ncols, 15);
    ASSERT_EQ(ps->nrows, 4);
    EXPECT_EQ(ps->ctype[14], rhs == 1 ? 'B' : 'I');
    EXPECT_EQ(ps->lb[14], 0);
    EXPECT_EQ(ps->ub[14], rhs);
    EXPECT_LT(ps->row_count[0], 0);  // the source row went
    using E = std::vector<std::pair<int, double>>;
    E def;
    for (int j = 0; j < 12; ++j) def.push_back({j, j + 1.0});
    def.push_back({14, -1});
    EXPECT_EQ(live_row(ps, 3), def);
    EXPECT_EQ(ps->sense[3], 'E');
    EXPECT_EQ(live_row(ps, 1), (E{{12, 1}, {14, 2}}));
    EXPECT_EQ(live_row(ps, 2), (E{{13, -3}, {14, 2}}));
    expect_same_points(m, ps, {});
  }
}

TEST_F(PresubCommon, RowsThatAreNoSourcesOrHostsStay) {
  struct Case {
    const char *name;
    Mip mip;
  };
  auto with = [](int n, std::vector<Row> rows, const std::string &ctype = "") {
    Mip m = binaries(n);
    if (!ctype.empty()) m.ctype = ctype;
    m.rows = std::move(rows);
    return m;
  };
  Row off = sum_row('L', 100, 0, 12, 2, 1);
  off.vals[5] *= 1 + 1e-12;  // one ratio off by more than 1e-13
  off.cols.push_back(12);
  off.vals.push_back(1);
  Row host = sum_row('L', 100, 0, 12, 2, 1);
  host.cols.push_back(12);
  host.vals.push_back(1);
  Row host9 = sum_row('L', 100, 0, 9, 2, 1);
  host9.cols.push_back(12);
  host9.vals.push_back(1);
  const Case cases[] = {
      {"nine entries", with(13, {sum_row('L', 30, 0, 9, 1, 1), host9})},
      {"continuous column", with(13, {sum_row('L', 30, 0, 12, 1, 1), host},
                                 "BBBBBCBBBBBBB")},
      {"ratio off", with(13, {sum_row('L', 30, 0, 12, 1, 1), off})},
      {"huge integral rhs", with(13, {sum_row('L', 2e9, 0, 12, 1, 1), host})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PresolveState *ps = fresh(c.mip);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presub_extract_common_sums(env, ps, nullptr, 0), 0);
    EXPECT_EQ(ps->ncols, c.mip.cols());
    EXPECT_EQ(ps->nrows, int(c.mip.rows.size()));
    EXPECT_EQ(ps->row_count[0], int(c.mip.rows[0].cols.size()));
  }
  // A source left alone on request.
  const Mip m = with(13, {sum_row('L', 30, 0, 12, 1, 1), host});
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  const int32_t keep[] = {0, 77};  // an index out of range is ignored
  ASSERT_EQ(presub_extract_common_sums(env, ps, keep, 2), 0);
  EXPECT_EQ(ps->ncols, 13);
}

TEST_F(PresubCommon, SecondPassColumnIsNeverBinary) {
  // Source S1 = x0..x9 <= 5; v = S1 + S2 - y <= 1 with y continuous in
  // [0, 5]; w = 2 S2 + x20 - x21 + x23 <= 30 (longer than v). The first pass puts z1 = S1 into v;
  // the second pass takes v's binary part S2 out of w as z2, which v then
  // bounds only together with y: S2 may exceed 1.
  Mip m = binaries(24);
  m.ctype[22] = 'C';
  m.ub[22] = 5;
  m.rows.push_back(sum_row('L', 5, 0, 10, 1, 0));
  Row v = sum_row('L', 1, 0, 20, 1, 0);
  v.cols.push_back(22);
  v.vals.push_back(-1);
  Row w = sum_row('L', 30, 10, 10, 2, 0);
  w.cols.insert(w.cols.end(), {20, 21, 23});
  w.vals.insert(w.vals.end(), {1, -1, 1});
  m.rows.push_back(v);
  m.rows.push_back(w);
  PresolveState *ps = fresh(m);
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(presub_extract_common_sums(env, ps, nullptr, 0), 0);
  ASSERT_EQ(ps->ncols, 26);
  EXPECT_EQ(ps->ctype[24], 'I');  // first pass, bound 5
  EXPECT_EQ(ps->ub[24], 5);
  EXPECT_EQ(ps->ctype[25], 'I');  // second pass: unbounded above, not binary
  EXPECT_EQ(ps->ub[25], 1e20);
  using E = std::vector<std::pair<int, double>>;
  EXPECT_EQ(live_row(ps, 1), (E{{22, -1}, {24, 1}, {25, 1}}));
  EXPECT_EQ(live_row(ps, 2), (E{{20, 1}, {21, -1}, {23, 1}, {25, 2}}));
  // S2 = 2 with y = 1 is feasible.
  std::vector<double> x(24, 0.0);
  x[10] = x[11] = 1;
  x[22] = 1;
  ASSERT_TRUE(classify(m, ps, x).first);
  expect_same_points(m, ps, {x});
}

TEST_F(PresubCommon, RandomSharedSumsKeepEveryPoint) {
  // A source row over ten of 13 or 14 binaries (and perhaps one integer or
  // continuous column), and one to three host rows carrying its sum times
  // a factor plus a few other entries; enumerated completely.
  std::mt19937 rng(77);
  int extracted = 0;
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    const int n = 13 + int(rng() % 2);
    Mip m = binaries(n);
    for (int j = 0; j < n; ++j) m.obj[j] = double(int(rng() % 5) - 2);
    if (rng() % 2) {
      m.obj.push_back(1);
      m.lb.push_back(0);
      m.ub.push_back(3);
      m.ctype += rng() % 2 ? 'C' : 'I';
    }
    std::vector<int> perm(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) perm[j] = j;
    std::shuffle(perm.begin(), perm.end(), rng);
    std::vector<int> sum(perm.begin(), perm.begin() + 10);
    std::sort(sum.begin(), sum.end());
    std::vector<double> e;
    double total = 0;
    for (size_t t = 0; t < sum.size(); ++t) {
      e.push_back(rng() % 3 == 0 ? 0.5 * (1 + rng() % 4) : double(1 + rng() % 3));
      total += e.back();
    }
    const double bound = std::floor(total * (0.2 + 0.06 * (rng() % 10)));
    Row src{'L', bound, sum, e};
    if (rng() % 2) {
      src.sense = 'G';
      src.rhs = -bound;
      for (double &v : src.vals) v = -v;
    }
    m.rows.push_back(src);
    for (int h = 1 + int(rng() % 3); h > 0; --h) {
      const double factors[] = {1, 2, -1, 0.5, 3};
      const double F = factors[rng() % 5];
      std::vector<std::pair<int, double>> entries;
      for (size_t t = 0; t < sum.size(); ++t) entries.push_back({sum[t], F * e[t]});
      for (int x = 1 + int(rng() % 3); x > 0; --x) {
        const int j = rng() % 3 == 0 && m.cols() > n ? n : perm[10 + rng() % unsigned(n - 10)];
        if (std::none_of(entries.begin(), entries.end(), [&](auto &q) { return q.first == j; }))
          entries.push_back({j, double(int(rng() % 5) - 2) + 0.5});
      }
      std::sort(entries.begin(), entries.end());
      Row r{"LGE"[rng() % 3], 0, {}, {}};
      double lo = 0, hi = 0;
      for (const auto &q : entries) {
        r.cols.push_back(q.first);
        r.vals.push_back(q.second);
        lo += std::min(0.0, q.second * m.ub[q.first]);
        hi += std::max(0.0, q.second * m.ub[q.first]);
      }
      r.rhs = std::round(lo + (hi - lo) * double(rng() % 10) / 10.0);
      m.rows.push_back(r);
    }
    if (rng() % 2) m.objsen = -1;
    PresolveState *ps = fresh(m);
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(presub_extract_common_sums(env, ps, nullptr, 0), 0);
    if (ps->ncols > m.cols()) ++extracted;
    const Comparison c = compare(m, ps);
    EXPECT_EQ(c.points_lost, 0);
    EXPECT_EQ(c.points_gained, 0);
    if (c.feasible) {
      EXPECT_NEAR(c.reduced_opt, c.original_opt, 1e-7);
    }
  }
  EXPECT_GT(extracted, 40);
}

}  // namespace
