// Extending a factor by restored rows: a row that is not pivoted on its
// own basic logical cannot be taken in place, so the factor is marked
// invalid rather than left valid and wrong.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "lutestutil.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/ftsolve.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"

using namespace zelvo_test;

namespace {

struct Model {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Model(int m, int n, const std::vector<double> &dense, const char *sense) {
    int st = -1;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "x");
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val, obj(size_t(n), 0.0), lb(size_t(n), 0.0), ub(size_t(n), 10.0),
        rhs(size_t(m), 1.0);
    for (int j = 0; j < n; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < m; ++i)
        if (dense[size_t(i) * n + j] != 0.0) {
          ind.push_back(i);
          val.push_back(dense[size_t(i) * n + j]);
        }
      cnt.push_back(int(ind.size()) - int(beg.back()));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, n, m, 1, obj.data(), rhs.data(), sense, beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    EXPECT_EQ(load_build_range_columns(env, lp), 0);
    EXPECT_EQ(load_build_slack_list(env, lp), 0);
    EXPECT_EQ(load_set_solution(env, lp, 2), 0);
    EXPECT_EQ(load_build_column_ends(env, lp), 0);
  }
  ~Model() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

template <class R, class I>
void structural_pivot_is_refused(int ext) {
  // Row 3's entries in columns 0 and 2 are left out of the factorised
  // basis, so column 3 pivots on row 3; column 3 has other entries, so the
  // row cannot become a U row of the factor.
  const std::vector<double> a = {4, 1, 0, 1,  //
                                 1, 3, 1, 0,  //
                                 0, 1, 5, 1,  //
                                 2, 0, -1.5, 2};
  Model pb(4, 4, a, "LLLL");
  ASSERT_EQ(zlvparams_set_int(pb.env, 1093, ext), 0);
  LpData *d = pb.lp->lpdata;
  int32_t *head = solution_head(pb.lp->solution);
  for (int p = 0; p < 4; ++p) head[p] = p;
  std::vector<std::pair<int64_t, double>> hidden;
  for (int32_t j : {0, 2})
    for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
      if (d->matind[q] == 3) {
        hidden.push_back({q, d->matval[q]});
        d->matval[q] = 0.0;
      }
  ASSERT_EQ(hidden.size(), 2u);
  double u = 0.01;
  ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
  auto *f = lu_as<R, I>(pb.lp->factor);
  const auto fill = f->col_file_fill, rfill = f->row_file_fill;
  for (auto [q, v] : hidden) d->matval[q] = v;
  const int32_t rows[1] = {3};
  const int32_t counts[4] = {1, 0, 1, 0};
  ftsolve_extend_for_rows<R, I>(pb.env, pb.lp, 1, rows, counts);
  EXPECT_EQ(f->valid, 0);
  EXPECT_EQ(f->col_file_fill, fill);
  EXPECT_EQ(f->row_file_fill, rfill);
}

// Row 3 restored on its basic slack, with entries in basic columns 0 and 2
// (left out of the factorised basis): its two entries must end before the
// row file's end. With the end two places past the fill the factor is
// marked invalid and the files and statistics stay; one place further the
// row goes in.
template <class R, class I>
void row_file_room_decides(int ext, int wide) {
  const std::vector<double> a = {4, 1, 0, 1,  //
                                 1, 3, 1, 0,  //
                                 0, 1, 5, 1,  //
                                 2, 0, -1.5, 0};
  for (const int spare : {0, 1}) {
    Model pb(4, 4, a, "LLLL");
    ASSERT_EQ(zlvparams_set_int(pb.env, 1093, ext), 0);
    ASSERT_EQ(zlvparams_set_int(pb.env, 1133, wide), 0);
    LpData *d = pb.lp->lpdata;
    int32_t *head = solution_head(pb.lp->solution);
    const int32_t h[4] = {0, 1, 2, d->wcols + 3};
    for (int p = 0; p < 4; ++p) head[p] = h[p];
    std::vector<std::pair<int64_t, double>> hidden;
    for (int32_t j : {0, 2})
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
        if (d->matind[q] == 3) {
          hidden.push_back({q, d->matval[q]});
          d->matval[q] = 0.0;
        }
    ASSERT_EQ(hidden.size(), 2u);
    double u = 0.01;
    ASSERT_EQ(factor_factorize(pb.env, pb.lp, &u, 1, nullptr, 1e-11), 0);
    auto *f = lu_as<R, I>(pb.lp->factor);
    for (auto [q, v] : hidden) d->matval[q] = v;
    // Room for the two entries only when spare is 1.
    ASSERT_GE(int64_t(f->row_file_end), int64_t(f->row_file_fill) + 2 + spare);
    f->row_file_end = static_cast<I>(int64_t(f->row_file_fill) + 2 + spare);
    const auto fill = f->col_file_fill, rfill = f->row_file_fill;
    const double nnz = f->factor_nnz, avg = f->average_cost;
    f->u_inverse_row.count = 1;
    const int32_t rows[1] = {3};
    const int32_t counts[4] = {1, 0, 1, 0};
    ftsolve_extend_for_rows<R, I>(pb.env, pb.lp, 1, rows, counts);
    EXPECT_EQ(f->u_inverse_row.count, 0);
    if (spare == 0) {
      EXPECT_EQ(f->valid, 0);
      EXPECT_EQ(f->col_file_fill, fill);
      EXPECT_EQ(f->row_file_fill, rfill);
      EXPECT_EQ(f->factor_nnz, nnz);
      EXPECT_EQ(f->average_cost, avg);
    } else {
      EXPECT_EQ(f->valid, 1);
      EXPECT_EQ(int64_t(f->row_file_fill), int64_t(rfill) + 2);
      const int32_t q = f->slot_of_row[3];
      EXPECT_EQ(int64_t(f->u_row_count[q]), 2);
    }
  }
}

}  // namespace

TEST(ExtendRows, RowFileRoomDecidesBetweenExtendingAndInvalidating) {
  row_file_room_decides<double, int32_t>(0, 0);
  row_file_room_decides<double, int64_t>(0, 1);
  row_file_room_decides<long double, int32_t>(1, 0);
}

TEST(ExtendRows, RowNotPivotedOnItsLogicalInvalidatesTheFactor) {
  structural_pivot_is_refused<double, int32_t>(0);
  structural_pivot_is_refused<long double, int32_t>(1);
}
