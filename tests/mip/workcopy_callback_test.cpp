// A generic callback on a model that the optimiser searches through its
// linearised working copy (a min constraint, a semi-continuous column):
// the callback reads candidates of the model's width, its rejection rows
// name the model's columns, and the optimum is that of the model with the
// rows it enforces, at one thread and on a team.
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/callback.h"

namespace {

// x0 = min(x1, x2), x1 and x2 integer in [0, 3]; x3 semi-continuous in
// [2, 4]; x4 integer in [0, 3]; x3 + x4 >= 1.5. min -3 x0 + x1 + x2 + x3 +
// 0.9 x4. The callback's hidden row: x1 + x2 <= 4.
constexpr int kN = 5;

struct Seen {
  std::mutex lock;
  int calls = 0, rejections = 0, relaxations = 0, faults = 0;
  std::string first;
  void fault(const std::string &what) {
    if (faults++ == 0) first = what;
  }
};

int candidate(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *s = static_cast<Seen *>(h);
  std::lock_guard<std::mutex> hold(s->lock);
  ++s->calls;
  std::vector<double> x(kN + 1, -7.0);
  double obj = 0;
  if (id == ZLVCB_CTX_RELAXATION) {
    // The node's point within its bounds, all of the model's width.
    double lb[kN], ub[kN], glb[kN], gub[kN];
    int st = ZLVcallbackgetrelaxationpoint(ctx, x.data(), 0, kN - 1, &obj);
    if (st == 0) st = ZLVcallbackgetlocallb(ctx, lb, 0, kN - 1);
    if (st == 0) st = ZLVcallbackgetlocalub(ctx, ub, 0, kN - 1);
    if (st == 0) st = ZLVcallbackgetgloballb(ctx, glb, 0, kN - 1);
    if (st == 0) st = ZLVcallbackgetglobalub(ctx, gub, 0, kN - 1);
    if (st != 0) return s->fault("relaxation query " + std::to_string(st)), 0;
    if (ZLVcallbackgetrelaxationpoint(ctx, x.data(), 0, kN, &obj) != 1200) s->fault("relaxation range");
    for (int j = 0; j < kN; ++j)
      if (x[size_t(j)] < lb[j] - 1e-6 || x[size_t(j)] > ub[j] + 1e-6 || lb[j] < glb[j] - 1e-9 || ub[j] > gub[j] + 1e-9 ||
          gub[j] > 4 + 1e-9 || glb[j] < -1e-9)
        s->fault("relaxation point or bounds of column " + std::to_string(j));
    ++s->relaxations;
    // The dual of the model's row x3 + x4 >= 1.5: covering it costs 0.9
    // (x4) or 1 (x3) per unit.
    double pi[1] = {-1}, tol = 0;
    st = ZLVcallbackgetrelaxationpi(ctx, pi, 0, 0, nullptr, nullptr, 0, -1, &tol);
    if (st != 0 && st != 1232) s->fault("relaxation duals " + std::to_string(st));
    if (st == 0 && (pi[0] < -1e-9 || pi[0] > 1 + 1e-9)) s->fault("row dual " + std::to_string(pi[0]));
    return 0;
  }
  int st = ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, kN - 1, &obj);
  if (st != 0) return s->fault("candidate point " + std::to_string(st)), 0;
  // The model's width: one column more is out of range.
  st = ZLVcallbackgetcandidatepoint(ctx, x.data(), 0, kN, &obj);
  if (st != 1200) s->fault("range past the model's columns: " + std::to_string(st));
  const double z = -3 * x[0] + x[1] + x[2] + x[3] + 0.9 * x[4];
  if (std::fabs(z - obj) > 1e-6 * (1 + std::fabs(z))) s->fault("objective " + std::to_string(obj));
  if (std::fabs(x[0] - std::min(x[1], x[2])) > 1e-6) s->fault("min constraint");
  if (x[3] > 1e-6 && x[3] < 2 - 1e-6) s->fault("semi-continuous column at " + std::to_string(x[3]));
  double incumbent[kN];
  st = ZLVcallbackgetincumbent(ctx, incumbent, 0, kN - 1, &obj);
  if (st != 0 && st != 1217) s->fault("incumbent " + std::to_string(st));
  if (x[1] + x[2] <= 4 + 1e-6) return 0;
  // An optimal point of the model's width, posted with the first
  // rejection: the search completes it with the copy's columns.
  if (s->rejections++ == 0) {
    const int all[kN] = {0, 1, 2, 3, 4};
    const double point[kN] = {2, 2, 2, 0, 2};
    st = ZLVcallbackpostheursoln(ctx, kN, all, point, -0.2, 0);
    if (st != 0) s->fault("post " + std::to_string(st));
  }
  const int ind[] = {1, 2};
  const double val[] = {1, 1}, rhs = 4;
  const ZLVNNZ beg = 0;
  st = ZLVcallbackrejectcandidate(ctx, 1, 2, &rhs, "L", &beg, ind, val);
  if (st != 0) s->fault("reject " + std::to_string(st));
  return 0;
}

class WorkingCopyCallback : public MipTest, public ::testing::WithParamInterface<int> {
 protected:
  void build(bool hidden_row) {
    const double obj[kN] = {-3, 1, 1, 1, 0.9}, lb[kN] = {0, 0, 0, 2, 0}, ub[kN] = {3, 3, 3, 4, 3};
    ASSERT_EQ(ZLVnewcols(handle, lp, kN, obj, lb, ub, "CIISI", nullptr), 0) << errors;
    const double rhs[2] = {1.5, 4}, val[4] = {1, 1, 1, 1};
    const ZLVNNZ beg[2] = {0, 2};
    const int ind[4] = {3, 4, 1, 2};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, hidden_row ? 2 : 1, hidden_row ? 4 : 2, rhs, "GL", beg, ind, val, nullptr,
                         nullptr),
              0)
        << errors;
    const ZLVNNZ ebeg[2] = {0, 1};
    const int eind[2] = {1, 2};
    const double eval[2] = {1, 1};
    ASSERT_EQ(ZLVEaddminexpr(handle, lp, 0, 1e20, 2, 2, ebeg, eind, eval, nullptr), 0) << errors;
  }
  double solve() {
    EXPECT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    EXPECT_EQ(ZLVgetstat(handle, lp), 101) << errors;
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
};

TEST_P(WorkingCopyCallback, CandidatesInTheModelsColumns) {
  build(true);
  const double expected = solve();
  ASSERT_EQ(ZLVfreeprob(handle, &lp), 0);
  int status = 0;
  lp = ZLVcreateprob(handle, &status, "copy");
  ASSERT_EQ(status, 0);
  build(false);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, GetParam()), 0);
  Seen seen;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_CANDIDATE | ZLVCB_CTX_RELAXATION, candidate, &seen), 0);
  EXPECT_NEAR(solve(), expected, 1e-6);
  EXPECT_EQ(seen.faults, 0) << seen.first;
  EXPECT_GT(seen.calls, 0);
  EXPECT_GT(seen.rejections, 0);
  EXPECT_GT(seen.relaxations, 0);
  std::vector<double> x(kN);
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
  EXPECT_LE(x[1] + x[2], 4 + 1e-6);
  EXPECT_NEAR(x[0], std::min(x[1], x[2]), 1e-6);
  EXPECT_EQ(ZLVgetnumcols(handle, lp), kN);
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkingCopyCallback, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param) + "threads"; });

}  // namespace
