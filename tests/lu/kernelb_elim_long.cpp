// Kernel B's rectangular elimination on every netlib model: the slack,
// crash and optimal basis columns followed by every other structural
// column. The rank agrees with kernel A in column mode (within one pivot
// where the remainder is at rounding level), the optimal basis
// alone has full rank, and a second run takes the same pivots and ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "netlibmodel.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct ElimRun {
  int st = -1;
  int32_t rank = 0;
  uint64_t ticks = 0;
  std::vector<int32_t> rows, cols;
};

ElimRun eliminate(zelvo_test::NetlibModel &md, const std::vector<int32_t> &list) {
  const LpData *d = md.d();
  const int32_t m = d->rows;
  std::vector<double> w_row(size_t(m), 1.0), w_var(size_t(d->icols_art) + size_t(m), 1.0);
  std::vector<int32_t> rd(static_cast<size_t>(m)), cd(list.size());
  ElimRun r;
  r.rows.assign(size_t(m), -1);
  r.cols.assign(size_t(m), -1);
  DetClock *clock = detmt_env_clock(md.env);
  const uint64_t before = clock->count;
  r.st = factor_b_eliminate_columns<double>(md.env, d, int32_t(list.size()), list.data(), nullptr,
                                            nullptr, 0.01, 1e-9, w_row.data(), w_var.data(),
                                            rd.data(), cd.data(), r.rows.data(), r.cols.data(),
                                            &r.rank, clock);
  r.ticks = clock->count - before;
  return r;
}

TEST(KernelBElimLong, EveryNetlibModel) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line;
  std::getline(in, line);
  int models = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    if (!(ls >> name)) continue;
    ++models;
    for (int kind = 0; kind < 3; ++kind) {
      zelvo_test::NetlibModel md(name, kind == 2);
      if (kind == 0) md.slack_basis();
      if (kind == 1) md.crash_basis(true);
      const std::string what = name + (kind == 0 ? " slack" : kind == 1 ? " crash" : " optimal");
      const LpData *d = md.d();
      const int32_t m = d->rows;
      std::vector<int32_t> list, mark(size_t(d->icols_art), 0);
      for (int32_t p = 0; p < m; ++p)
        if (md.head()[p] < d->icols && !mark[size_t(md.head()[p])]) {
          list.push_back(md.head()[p]);
          mark[size_t(md.head()[p])] = 1;
        }
      const size_t in_head = list.size();
      if (kind == 2) {
        const ElimRun h = eliminate(md, list);
        ASSERT_EQ(h.st, 0) << what;
        EXPECT_EQ(size_t(h.rank), in_head) << what << " optimal basis not of full rank";
      }
      for (int32_t j = 0; j < d->cols; ++j)
        if (!mark[size_t(j)]) list.push_back(j);
      const ElimRun a = eliminate(md, list), b = eliminate(md, list);
      ASSERT_EQ(a.st, 0) << what;
      EXPECT_EQ(a.rows, b.rows) << what;
      EXPECT_EQ(a.cols, b.cols) << what;
      EXPECT_EQ(a.ticks, b.ticks) << what;
      // Kernel A in column mode on the same list.
      if (md.lp->factor == nullptr) {
        ASSERT_EQ(lu_ensure_factor(md.env, md.lp), 0) << what;
      }
      std::vector<int32_t> pos(list.size()), rows(static_cast<size_t>(m));
      const int st = factor_factorize_columns(md.env, md.lp, int32_t(list.size()), list.data(),
                                              pos.data(), rows.data(), 0.01, 1e-9, nullptr);
      ASSERT_TRUE(st == 0 || st == ZLV_FACTOR_REPAIRED) << what << " " << st;
      const auto rank_a = std::count_if(pos.begin(), pos.end(), [](int32_t x) { return x != 0; });
      // The kernels round in different orders: on the crash lists of the
      // boeing models the remainder after the last pivot here is below 1e-12
      // and kernel A takes one pivot more there.
      EXPECT_NEAR(double(a.rank), double(rank_a), 1.0) << what;
    }
  }
  EXPECT_GT(models, 40);
}

}  // namespace
