// Component partition: blocks separated by rows, fixed columns, sets,
// indicator links and products of the quadratic objective, the all-fixed problem, fixed flags, the search state's
// row copy and bounds, and the bucketing of labels.
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipcomp.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/load.h"

namespace {

using Row = std::vector<int>;  // the row's columns, coefficients 1

class CompTest : public MipTest {
 protected:
  // n columns in [0, 1] (lb = ub = 0 where fixed is 1), rows 'L' <= 1.
  void build(int n, const std::vector<Row> &rows, const std::vector<int> &fixed_by_bounds = {}) {
    std::vector<std::vector<int>> bycol(static_cast<size_t>(n));
    for (size_t i = 0; i < rows.size(); ++i)
      for (int j : rows[i]) bycol[size_t(j)].push_back(int(i));
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, obj(size_t(n), 1.0), lb(size_t(n), 0.0), ub(size_t(n), 1.0);
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      cnt.push_back(int(bycol[size_t(j)].size()));
      for (int i : bycol[size_t(j)]) {
        ind.push_back(i);
        val.push_back(1.0);
      }
    }
    for (int j : fixed_by_bounds) ub[size_t(j)] = 0.0;
    const int m = int(rows.size());
    std::vector<double> rhs(size_t(m), 1.0);
    std::string sense(size_t(m), 'L');
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0)
        << errors;
    ASSERT_EQ(ZLVcopyctype(handle, lp, std::string(size_t(n), 'B').c_str()), 0) << errors;
  }
  int partition(MipSearchState *state = nullptr, const int32_t *fixed = nullptr) {
    const int n = lp->lpdata->cols, m = lp->lpdata->rows;
    labels.assign(size_t(n + m), 99);
    cols.assign(size_t(n + 1), -7);
    rows.assign(size_t(n + 1), -7);
    return mipcomp_partition(env, lp, state, fixed, &k, &largest, labels.data(), cols.data(), rows.data());
  }
  int32_t k = -5, largest = -5;
  std::vector<int32_t> labels, cols, rows;
};

TEST_F(CompTest, AllFixedGivesNoComponent) {
  build(3, {{0, 1}, {1, 2}}, {0, 1, 2});
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(largest, -1);
  EXPECT_EQ(labels, (std::vector<int32_t>{0, 0, 0, -1, -1}));
  EXPECT_EQ(cols[0], 3);
  EXPECT_EQ(rows[0], 0);
}

TEST_F(CompTest, LinksAndSeparators) {
  struct Case {
    const char *what;
    int n;
    std::vector<Row> rows;
    std::vector<int> fixed_by_bounds;
    std::vector<int> flags;  // fixed flags, empty for none
    int32_t k, largest;
    std::vector<int32_t> labels;  // columns, then rows
  };
  const std::vector<Case> cases = {
      {"two blocks, the second larger", 5, {{0, 1}, {2, 3, 4}}, {}, {}, 2, 2, {1, 1, 2, 2, 2, 1, 2}},
      {"a tie goes to the first", 4, {{2, 3}, {0, 1}}, {}, {}, 2, 1, {1, 1, 2, 2, 2, 1}},
      {"a fixed column separates", 4, {{0, 1, 2}, {2, 3}}, {2}, {}, 2, 1, {1, 1, 0, 2, 1, 2}},
      {"an unfixed column joins", 4, {{0, 1, 2}, {2, 3}}, {}, {}, 1, -1, {1, 1, 1, 1, 1, 1}},
      {"a row of fixed columns only", 3, {{0, 1}, {2}}, {0, 1}, {}, 1, -1, {0, 0, 1, -1, 1}},
      {"an empty column is a component", 3, {{0, 2}}, {}, {}, 2, 1, {1, 2, 1, 1}},
      {"fixed flags mark master columns", 4, {{0, 1, 2, 3}, {1, 2}}, {}, {1, 0, 0, 1}, 1, -1, {0, 1, 1, 0, 1, 1}},
      {"flags and bounds both fix", 3, {{0, 1}, {1, 2}}, {2}, {1, 0, 0}, 1, -1, {0, 1, 0, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "comp");
    build(c.n, c.rows, c.fixed_by_bounds);
    ASSERT_EQ(partition(nullptr, c.flags.empty() ? nullptr : c.flags.data()), 0);
    EXPECT_EQ(k, c.k);
    EXPECT_EQ(largest, c.largest);
    EXPECT_EQ(labels, c.labels);
    // Counts agree with the labels.
    for (int32_t t = 0; t <= k; ++t) {
      int32_t nc = 0, nr = 0;
      for (int j = 0; j < c.n; ++j) nc += labels[size_t(j)] == t;
      for (size_t i = size_t(c.n); i < labels.size(); ++i) nr += labels[i] == t && t > 0;
      EXPECT_EQ(cols[size_t(t)], nc) << t;
      EXPECT_EQ(rows[size_t(t)], nr) << t;
    }
  }
}

TEST_F(CompTest, SetsAndIndicatorsLinkWithoutRows) {
  // Four columns, one row over x3 only: x0 and x1 share a set, x1 and x2
  // an indicator constraint.
  build(4, {{3}});
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(k, 4);
  const int begins[] = {0};
  const int members[] = {0, 1};
  const double weights[] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", begins, members, weights, nullptr), 0) << errors;
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(labels, (std::vector<int32_t>{1, 1, 2, 3, 3}));
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(env, 1, &set), 0);
  lp->lpdata->indset = set;
  ASSERT_EQ(mipivar_add(env, set, 2, 1, 0, 'L', 0, -1, nullptr), 0);
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(largest, 1);
  EXPECT_EQ(labels, (std::vector<int32_t>{1, 1, 1, 2, 2}));
}

TEST_F(CompTest, QuadraticProductsLink) {
  // Rows {x0, x1} and {x2, x3}: two components; a product x1 x2 of the
  // objective joins them, while squares alone (a diagonal Q) do not.
  build(4, {{0, 1}, {2, 3}});
  const double diag[4] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVcopyqpsep(handle, lp, diag), 0) << errors;
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(k, 2);
  const ZLVNNZ beg[4] = {0, 1, 3, 5};
  const int cnt[4] = {1, 2, 2, 1}, ind[6] = {0, 1, 2, 1, 2, 3};
  const double val[6] = {2, 2, 1, 1, 2, 2};
  ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, ind, val), 0) << errors;
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(labels, (std::vector<int32_t>{1, 1, 1, 1, 1, 1}));
}

TEST_F(CompTest, SearchStateCopyAndBounds) {
  search_on_problem = true;
  build(5, {{0, 1}, {1, 2}, {3, 4}});
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *state = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  ASSERT_NE(state->glb, nullptr);
  ASSERT_EQ(partition(state), 0);
  const std::vector<int32_t> plain = labels;
  EXPECT_EQ(k, 2);
  // The state's global bounds decide what is fixed: x1 fixed splits the
  // first block, while the problem's own bounds still leave it free.
  state->glb[1] = state->gub[1] = 1.0;
  ASSERT_EQ(partition(state), 0);
  EXPECT_EQ(k, 3);
  EXPECT_EQ(labels, (std::vector<int32_t>{1, 0, 2, 3, 3, 1, 2, 3}));
  ASSERT_EQ(partition(), 0);
  EXPECT_EQ(labels, plain);
}

TEST_F(CompTest, Bucketing) {
  const int32_t labels[] = {2, -1, 0, 2, 1, 1, -1, 2};
  const int32_t counts[] = {1, 2, 3};
  int32_t begins[4] = {}, items[6] = {};
  ASSERT_EQ(mipcomp_bucket_by_component(env, 8, 2, labels, counts, begins, items), 0);
  EXPECT_EQ(std::vector<int32_t>(begins, begins + 4), (std::vector<int32_t>{0, 1, 3, 6}));
  EXPECT_EQ(std::vector<int32_t>(items, items + 6), (std::vector<int32_t>{2, 4, 5, 0, 3, 7}));
  // A label beyond k, or more items of a label than counted, are refused
  // without writing past the lists.
  const int32_t beyond[] = {0, 3};
  EXPECT_EQ(mipcomp_bucket_by_component(env, 2, 2, beyond, counts, begins, items), 1003);
  const int32_t short_counts[] = {1, 1, 3};
  int32_t guard[7] = {-9, -9, -9, -9, -9, -9, -9};
  EXPECT_EQ(mipcomp_bucket_by_component(env, 8, 2, labels, short_counts, begins, guard), 1003);
  EXPECT_EQ(guard[5], -9);
}

}  // namespace
