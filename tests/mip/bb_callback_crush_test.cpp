// Rows a generic callback gives over the user's columns: a rejection row
// that names a column presolve would remove still cuts off its candidate.
#include <cmath>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

class CbCrushTest : public MipTest {
 protected:
  // max sum c_j x_j over n binaries with one knapsack row; x0 fixed at 1
  // by its bounds, so presolve removes it and the other columns move.
  void build(int n) {
    const size_t sn = size_t(n);
    std::vector<double> obj(sn), lb(sn, 0.0), ub(sn, 1.0), a(sn);
    double s = 0;
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = 20 + (7 * j * j + 3 * j) % 41;
      obj[size_t(j)] = a[size_t(j)] + (5 * j) % 13;
      s += a[size_t(j)];
    }
    lb[0] = 1;
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), std::string(sn, 'B').c_str(), nullptr), 0)
        << errors;
    std::vector<int> ind(sn);
    for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
    const int beg = 0;
    const double rhs = std::floor(s / 2) + 0.5;
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, n, &rhs, &sense, &beg, ind.data(), a.data(), nullptr, nullptr), 0)
        << errors;
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0), 0);
  }
  void check_rejection();
};

// The row that cuts off one 0-1 point.
struct Row {
  std::vector<int> ind;
  std::vector<double> val;
  double rhs = 0;
};
Row cutting_off(const std::vector<double> &p) {
  Row g;
  for (size_t j = 0; j < p.size(); ++j) {
    g.ind.push_back(int(j));
    g.val.push_back(p[j] > 0.5 ? 1.0 : -1.0);
    g.rhs += p[j] > 0.5 ? 1 : 0;
  }
  g.rhs -= 1;
  return g;
}

struct Rejector {
  int n = 0, rejected = 0, status = 0;
  std::vector<double> cut_off;
  int candidates = 0, fixed_column_off = 0;  // candidates seen; those with x0 != 1
};

int reject_first(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *r = static_cast<Rejector *>(h);
  if (id != 32) return 0;
  std::vector<double> p(static_cast<size_t>(r->n));
  double obj = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, p.data(), 0, r->n - 1, &obj) != 0) return 1;
  ++r->candidates;
  if (std::fabs(p[0] - 1) > 1e-9) ++r->fixed_column_off;
  if (r->rejected > 0) return 0;
  ++r->rejected;
  r->cut_off = p;
  const Row g = cutting_off(p);
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  r->status = ZLVcallbackrejectcandidate(ctx, 1, ZLVNNZ(g.ind.size()), &g.rhs, &sense, &beg, g.ind.data(),
                                         g.val.data());
  return r->status;
}

// The first candidate is rejected with a row over all user columns, the
// fixed one included: the search ends at the optimum of the model with
// that row. The caller presolved the model; the callback sees the user's
// columns (the removed x0 at its fixed value).
TEST_F(CbCrushTest, RejectionRowIsCrushedIntoThePresolvedColumns) { check_rejection(); }

void CbCrushTest::check_rejection() {
  build(14);
  Rejector r;
  r.n = 14;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 32, reject_first, &r), 0);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
  results.clear();
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_GT(r.candidates, 0);
  EXPECT_EQ(r.fixed_column_off, 0);
  ASSERT_EQ(r.rejected, 1) << results;
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  std::vector<double> best(14);
  ASSERT_EQ(ZLVgetx(handle, lp, best.data(), 0, 13), 0);
  double dist = 0;
  for (size_t j = 0; j < best.size(); ++j) dist += std::fabs(best[j] - r.cut_off[j]);
  EXPECT_GT(dist, 0.5) << "the rejected point became the incumbent";
  // The same model with the row, solved without the callback.
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0, nullptr, nullptr), 0);
  const Row g = cutting_off(r.cut_off);
  const int beg = 0;
  const char sense = 'L';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(g.ind.size()), &g.rhs, &sense, &beg, g.ind.data(), g.val.data(),
                       nullptr, nullptr),
            0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  double z2 = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z2), 0);
  EXPECT_NEAR(z, z2, 1e-9 * (1 + std::fabs(z)));
}

// A point of the user's columns reaches the presolved search problem's
// columns as the presolve's crush gives it; a problem that descends from
// no presolve level of the user's problem takes none.
TEST_F(CbCrushTest, PointsCarryIntoThePresolvedColumns) {
  build(14);
  ASSERT_EQ(ZLVpresolve(handle, lp, 0), 0) << errors;
  ZLVLP *search = searched_problem(lp);
  ASSERT_NE(search, lp);
  std::vector<double> x(14, 0.0);
  x[0] = 1;
  x[3] = 1;
  const int pre = ZLVgetnumcols(handle, search);
  ASSERT_GT(pre, 0);
  std::vector<double> want(static_cast<size_t>(pre));
  ASSERT_EQ(ZLVcrushx(handle, lp, x.data(), want.data()), 0);
  double *got = nullptr;
  int32_t len = -1;
  ASSERT_EQ(callback_crushx_chain(env, lp, search, x.data(), &got, &len), 0);
  ASSERT_EQ(len, pre);
  EXPECT_EQ(std::vector<double>(got, got + len), want);
  zlvsys_free(env->allocator, &got);
  // Unpresolved: a copy of the values.
  ASSERT_EQ(callback_crushx_chain(env, lp, lp, x.data(), &got, &len), 0);
  EXPECT_EQ(std::vector<double>(got, got + len), x);
  zlvsys_free(env->allocator, &got);
  int status = 0;
  ZLVLPptr other = ZLVcreateprob(handle, &status, "other");
  ASSERT_EQ(ZLVnewcols(handle, other, pre, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(callback_crushx_chain(env, lp, other, x.data(), &got, &len), 1207);
  EXPECT_EQ(got, nullptr);
  ZLVfreeprob(handle, &other);
}

}  // namespace
