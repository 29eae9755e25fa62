// Kernel A on the variables of a problem: the columns read from LpData
// (matrix, range, slack and artificial columns) give the same pivots,
// fill, flags and ticks as the same columns handed over as a view, in
// basis and column mode; bad variables are refused before the record is
// touched, and the driver does not repair from them; a refused run still
// charges what it read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lutestutil.h"
#include "netlibmodel.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

using namespace zelvo_test;

namespace {

template <class R, class I>
struct V {
  using Real = R;
  using Index = I;
};

struct Run {
  int st = -1;
  int32_t rank = 0;
  uint64_t ticks = 0;
  int64_t entered = 0, size = 0;
  int32_t valid = 0;
  std::vector<int32_t> rows, positions, row_done, pos_done;
  std::vector<double> pivots;
};

// The listed variables' columns copied into a view: matrix columns from
// the column arrays, unit columns from the slack rows and coefficients.
struct Gathered {
  std::vector<int64_t> begin, end;
  std::vector<int32_t> row;
  std::vector<double> value;
  FactorColumns view{};
  Gathered(const LpData *d, const std::vector<int32_t> &list) {
    for (int32_t v : list) {
      begin.push_back(int64_t(row.size()));
      if (v < d->wcols) {
        for (int64_t q = d->matbeg[v]; q < d->matbeg[v] + d->matcnt[v]; ++q) {
          row.push_back(d->matind[q]);
          value.push_back(d->matval[q]);
        }
      } else {
        row.push_back(d->slack_rows[v - d->wcols]);
        value.push_back(d->slack_coef[v - d->wcols]);
      }
      end.push_back(int64_t(row.size()));
    }
    view = FactorColumns{d->rows, int32_t(list.size()), begin.data(), end.data(), row.data(),
                         value.data()};
  }
};

// One run on a fresh record: from the problem's data, or from the view
// that the gathering copy builds of the same variables.
template <class R, class I>
Run run(NetlibModel &nm, const std::vector<int32_t> &list, bool from_data, int32_t column_mode,
        const int32_t *mask) {
  const LpData *d = nm.d();
  const int32_t m = d->rows, k = int32_t(list.size());
  LuFactorT<R, I> *f = nullptr;
  Run out;
  EXPECT_EQ((lu_record_create<R, I>(nullptr, &f, m, 100, 1)), 0);
  const Gathered cs(d, from_data ? std::vector<int32_t>{} : list);
  void *block = nullptr;
  FactorKernelArgs args;
  args.done_block = &block;
  args.column_mode = column_mode;
  args.row_mask = mask;
  DetClock clock{};
  out.st = from_data ? factor_a_factorize<R, I>(nullptr, f, d, k, list.data(), &args, &clock)
                     : factor_a_factorize<R, I>(nullptr, f, &cs.view, &args, &clock);
  out.ticks = clock.count;
  out.rank = args.rank;
  out.entered = f->entered_nnz;
  out.size = f->factor_size;
  out.valid = f->valid;
  out.row_done.assign(args.row_done, args.row_done + m);
  out.pos_done.assign(args.pos_done, args.pos_done + k);
  if (out.st == 0 && column_mode == 0) {
    out.rows.assign(f->row_of_slot, f->row_of_slot + m);
    out.positions.assign(f->position_of_step, f->position_of_step + m);
    for (int32_t s = 0; s < m; ++s) out.pivots.push_back(double(f->pivot_scale[s]));
  }
  zlvsys_free(zlvallocator_default, &block);
  lu_record_free(nullptr, &f);
  return out;
}

void expect_same(const Run &a, const Run &b, const std::string &what) {
  EXPECT_EQ(a.st, b.st) << what;
  EXPECT_EQ(a.rank, b.rank) << what;
  EXPECT_EQ(a.ticks, b.ticks) << what;
  EXPECT_EQ(a.entered, b.entered) << what;
  EXPECT_EQ(a.size, b.size) << what;
  EXPECT_EQ(a.valid, b.valid) << what;
  EXPECT_EQ(a.rows, b.rows) << what;
  EXPECT_EQ(a.positions, b.positions) << what;
  EXPECT_EQ(a.pivots, b.pivots) << what;
  EXPECT_EQ(a.row_done, b.row_done) << what;
  EXPECT_EQ(a.pos_done, b.pos_done) << what;
}

template <class T>
class KernelASource : public ::testing::Test {};
using Variants = ::testing::Types<V<double, int32_t>, V<long double, int64_t>>;
TYPED_TEST_SUITE(KernelASource, Variants);

// boeing2 has ranged rows (range columns), 'L' and 'G' slacks and equality
// rows, which the slack and crash bases cover with artificial columns.
TYPED_TEST(KernelASource, ProblemColumnsFactorLikeTheirView) {
  using R = typename TypeParam::Real;
  using I = typename TypeParam::Index;
  NetlibModel nm("boeing2");
  const LpData *d = nm.d();
  const int32_t m = d->rows;
  ASSERT_GT(d->wcols, d->cols);  // range columns
  nm.slack_basis();
  ASSERT_GT(d->icols_art, d->icols);  // artificials for the equality rows
  std::vector<int32_t> slack(nm.head(), nm.head() + m);
  nm.crash_basis();
  std::vector<int32_t> crash(nm.head(), nm.head() + m);
  // Column mode: every variable, and the same under a row mask.
  std::vector<int32_t> all;
  for (int32_t v = 0; v < d->icols_art; ++v) all.push_back(v);
  std::vector<int32_t> mask(size_t(m), 1);
  for (int32_t i = 0; i < m; i += 3) mask[size_t(i)] = 0;
  struct Case {
    const char *name;
    const std::vector<int32_t> *list;
    int32_t column_mode;
    const int32_t *mask;
  };
  const Case cases[] = {{"slack basis", &slack, 0, nullptr},
                        {"crash basis", &crash, 0, nullptr},
                        {"all columns", &all, 1, nullptr},
                        {"all columns, masked", &all, 1, mask.data()}};
  for (const Case &c : cases) {
    const Run a = run<R, I>(nm, *c.list, true, c.column_mode, c.mask);
    const Run b = run<R, I>(nm, *c.list, false, c.column_mode, c.mask);
    expect_same(a, b, c.name);
    EXPECT_GT(a.ticks, 0u) << c.name;
  }
}

TEST(KernelASourceInput, VariablesOutsideTheNumberingAreRefused) {
  NetlibModel nm("boeing2");
  nm.slack_basis();
  const LpData *d = nm.d();
  const int32_t m = d->rows;
  LuFactorT<double, int32_t> *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, m, 100, 1)), 0);
  std::vector<int32_t> list(nm.head(), nm.head() + m);
  void *block = nullptr;
  FactorKernelArgs args;
  args.done_block = &block;
  ASSERT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, d, m, list.data(), &args, nullptr)), 0);
  for (int32_t bad : {-1, d->icols_art}) {
    std::vector<int32_t> l2 = list;
    l2[size_t(m / 2)] = bad;
    EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, d, m, l2.data(), &args, nullptr)), 1003)
        << bad;
    EXPECT_EQ(f->valid, 1) << bad;  // the factor of the last call stands
  }
  EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, d, m, nullptr, &args, nullptr)), 1003);
  lu_record_free(nullptr, &f);
  // Through the driver: a header entry outside the numbering ends the
  // call with 1003; nothing is repaired.
  nm.head()[m / 2] = d->icols_art;
  double u = 0.01;
  const int32_t arts = d->icols_art;
  EXPECT_EQ(factor_factorize(nm.env, nm.lp, &u, 1, nullptr, 1e-8), 1003);
  EXPECT_EQ(nm.head()[m / 2], arts);
  EXPECT_EQ(nm.d()->icols_art, arts);
  EXPECT_EQ(u, 0.01);
}

}  // namespace

namespace {

// A run that stops at bad input still charges what it read.
TEST(KernelASourceInput, RefusedEntriesChargeTheirWork) {
  DenseMatrix b = random_sparse_basis(6, 2, 5);
  ColumnStore cs(b);
  cs.row[cs.row.size() - 1] = 6;  // the last entry lies outside the rows
  LuFactorT<double, int32_t> *f = nullptr;
  ASSERT_EQ((lu_record_create<double, int32_t>(nullptr, &f, 6, 100, 1)), 0);
  std::vector<int32_t> rd(6), pd(6);
  FactorKernelArgs args;
  args.row_done = rd.data();
  args.pos_done = pd.data();
  DetClock clock{};
  EXPECT_EQ((factor_a_factorize<double, int32_t>(nullptr, f, &cs.view, &args, &clock)), 1003);
  EXPECT_GE(clock.count, uint64_t(cs.row.size()));
  lu_record_free(nullptr, &f);
}

}  // namespace
