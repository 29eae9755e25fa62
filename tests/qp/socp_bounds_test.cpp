// Bound presolve over cones: infeasible cones, cones down to one column and
// cones without slack resolved into bounds, integer rounding, and a solve
// whose only feasible point the cone bounds find.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qp_envlp.h"
#include "zelvo.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;

struct Cone {
  int head;  // -1 for none
  std::vector<int> members;
  double constant;
};

// The cone structure of the given cones over n columns.
struct Cones {
  std::vector<int64_t> beg;
  std::vector<int32_t> cnt, list, map, entries;
  std::vector<double> constant;
  PresolveCones pc{};
  Cones(int n, const std::vector<Cone> &cones) : beg(size_t(n) + 1), cnt(size_t(n), 0), list(size_t(n), 0) {
    for (size_t k = 0; k < cones.size(); ++k) {
      const int32_t q = int32_t(k);
      if (cones[k].head >= 0) {
        cnt[size_t(cones[k].head)] = 1;
        list[size_t(cones[k].head)] = -q - 1;
      }
      for (int j : cones[k].members) {
        cnt[size_t(j)] = 1;
        list[size_t(j)] = q;
      }
      map.push_back(q);
      entries.push_back(q);
      constant.push_back(cones[k].constant);
    }
    for (int j = 0; j <= n; ++j) beg[size_t(j)] = j;
    pc = {int32_t(cones.size()), 0, n, beg.data(), cnt.data(), list.data(), constant.data(),
          map.data(), entries.data(), int32_t(cones.size()), -1, nullptr, nullptr, 0, 0, 0};
  }
};

class SocpBounds : public QpEnvLpTest {
 protected:
  SocpBounds() : QpEnvLpTest("bounds") {}
};

TEST_F(SocpBounds, ConesResolvedIntoBounds) {
  struct Case {
    const char *what;
    std::vector<double> lb, ub;
    const char *ctype;
    Cone cone;
    int status;
    std::vector<double> lb_after, ub_after;
    int dropped;
  } cases[] = {
      {"head cannot cover the members", {1, 1, 0}, {kInf, kInf, 1}, nullptr, {2, {0, 1}, 0}, 1117, {}, {}, 0},
      {"no slack left: every column fixed", {0.6, 0.8, 0}, {2, 2, 1}, nullptr, {2, {0, 1}, 0}, 0,
       {0.6, 0.8, 1}, {0.6, 0.8, 1}, 1},
      {"head alone: bounded below", {0}, {kInf}, nullptr, {0, {}, 4}, 0, {2}, {kInf}, 1},
      {"member alone: boxed", {-kInf}, {kInf}, nullptr, {-1, {0}, -9}, 0, {-3}, {3}, 1},
      {"binary member rounded past its bounds", {0.3}, {1}, "B", {-1, {0}, -0.49}, 1117, {}, {}, 0},
      {"slack left: nothing moves", {-kInf, -kInf, 0}, {kInf, kInf, 10}, nullptr, {2, {0, 1}, 0}, 0,
       {-kInf, -kInf, 0}, {kInf, kInf, 10}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const int n = int(c.lb.size());
    Cones cones(n, {c.cone});
    std::vector<double> lb = c.lb, ub = c.ub;
    int32_t moved = -1;
    ASSERT_EQ(socppre_conebounds(env, &cones.pc, c.ctype, nullptr, lb.data(), ub.data(), &moved, nullptr), c.status);
    if (c.status != 0) continue;
    for (int j = 0; j < n; ++j) {
      EXPECT_NEAR(lb[size_t(j)], c.lb_after[size_t(j)], 1e-12) << j;
      EXPECT_NEAR(ub[size_t(j)], c.ub_after[size_t(j)], 1e-12) << j;
    }
    EXPECT_EQ(cones.pc.dropped, c.dropped);
    EXPECT_EQ(cones.pc.nconeentry, 1 - c.dropped);
    EXPECT_EQ(cones.map[0], c.dropped ? -1 : 0);
    EXPECT_EQ(moved > 0, c.lb != c.lb_after || c.ub != c.ub_after);
    for (int j = 0; j < n; ++j) EXPECT_EQ(cones.cnt[size_t(j)], c.dropped ? 0 : 1);
  }
}

// Columns presolve removed are out of the count, their squares in the
// constant: h >= ||(x, y)|| with y removed at 0.6 and h at 1 leaves x alone
// in x^2 + 0.36 - 1 <= 0, so x gets [-0.8, 0.8] and the cone is resolved
// as down to one column. A column removed without its square folded (its
// count not negated) is out of the count too and keeps its membership.
TEST_F(SocpBounds, RemovedColumnsLeaveTheCount) {
  for (bool folded : {true, false}) {
    SCOPED_TRACE(folded);
    Cones cones(3, {{2, {0, 1}, folded ? 0.36 - 1.0 : 0.0}});
    std::vector<double> lb = {-kInf, 0.6, 1.0}, ub = {kInf, 0.6, 1.0};
    const std::vector<int32_t> colcount = {1, -1, -1};
    if (folded) cones.cnt[1] = cones.cnt[2] = -1;
    int32_t moved = 0, resolved = 7;
    ASSERT_EQ(socppre_conebounds(env, &cones.pc, nullptr, colcount.data(), lb.data(), ub.data(), &moved,
                                 &resolved),
              0);
    EXPECT_EQ(resolved, -4);
    EXPECT_EQ(cones.pc.dropped, 1);
    EXPECT_NEAR(lb[0], folded ? -0.8 : 0.0, 1e-12);
    EXPECT_NEAR(ub[0], folded ? 0.8 : 0.0, 1e-12);
    EXPECT_EQ(cones.cnt[0], 0);
    EXPECT_EQ(cones.cnt[1], folded ? -1 : 1);
  }
  // Every column there: the same cone keeps its slack.
  Cones cones(3, {{2, {0, 1}, 0.0}});
  std::vector<double> lb = {-kInf, 0.6, 1.0}, ub = {kInf, 0.6, 1.0};
  int32_t moved = 0, resolved = 7;
  ASSERT_EQ(socppre_conebounds(env, &cones.pc, nullptr, nullptr, lb.data(), ub.data(), &moved, &resolved), 0);
  EXPECT_EQ(resolved, 0);
  EXPECT_EQ(moved, 0);
}

// The state's cone step sets the protection flags from the live cones and
// the current lower bounds: x^2 + y^2 <= z^2 keeps its slack, with x in
// [-1, 5] (locked both ways), y in [0, 5] (a member) and z in [0, 10] (a
// head); w^2 - 9 <= 0 is a cone of one column, resolved into w's bounds
// [-3, 3], after which w carries none of the three flags. Other bits stay.
TEST_F(SocpBounds, ProtectionFlagsFollowTheLiveCones) {
  Cones cones(4, {{2, {0, 1}, 0.0}, {-1, {3}, -9.0}});
  std::vector<double> lb = {-1, 0, 0, -kInf}, ub = {5, 5, 10, kInf};
  std::vector<int32_t> count0(4, 1), lock(4, PRESOLVE_LOCK_QCONSTR | 0x1);
  std::vector<int64_t> start(5, 0);
  PresolveState ps{};
  ps.ncols = 4;
  ps.lb = lb.data();
  ps.ub = ub.data();
  ps.col_count0 = count0.data();
  ps.col_lock = lock.data();
  ps.col_start = start.data();
  ps.col_end = start.data() + 1;
  ps.cone_layer = &cones.pc;
  ASSERT_EQ(socppre_state_conebounds(env, &ps), 0);
  const int32_t want[4] = {0x1c0, 0xc0, 0x140, 0};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(lock[size_t(j)], want[j] | 0x1) << j;
  EXPECT_EQ(lb[3], -3.0);
  EXPECT_EQ(ub[3], 3.0);
  EXPECT_EQ(cones.pc.dropped, 1);
}

// Bound records of the postsolve, duals kept: an integer member x of the
// live cone x^2 <= z^2 rounded to [1, 4] is named by its column; the
// integer head z rounded to [0, 9] and the lone member w of w^2 - 9 <= 0,
// bounded to [-3, 3], by -(column + 1).
TEST_F(SocpBounds, BoundRecordsNameTheColumnBySign) {
  Cones cones(3, {{2, {0}, 0.0}, {-1, {1}, -9.0}});
  std::vector<int64_t> memberbeg = {0, 2, 3};
  std::vector<int32_t> members = {-3, 0, 1};
  cones.pc.memberbeg = memberbeg.data();
  cones.pc.members = members.data();
  cones.pc.nmembers = 3;
  std::vector<double> lb = {0.3, -kInf, 0}, ub = {4.6, kInf, 9.5};
  std::vector<int32_t> count0(3, 1);
  std::vector<int64_t> start(4, 0);
  char ctype[3] = {'I', 'C', 'I'};
  PresolveState ps{};
  ps.ncols = 3;
  ps.lb = lb.data();
  ps.ub = ub.data();
  ps.ctype = ctype;
  ps.col_count0 = count0.data();
  ps.col_start = start.data();
  ps.col_end = start.data() + 1;
  ps.cone_layer = &cones.pc;
  ps.qcp_duals = 1;
  ASSERT_EQ(socppre_state_conebounds(env, &ps), 0);
  EXPECT_EQ(ps.no_qcp_duals, 0);
  std::vector<std::vector<double>> got;
  for (const ReductionRecord *r = ps.reduction_top; r != nullptr; r = r->prev)
    got.insert(got.begin(), {double(r->kind), double(r->index), r->val0});
  const std::vector<std::vector<double>> want = {
      {32, 0, 0.3}, {33, 0, 4.6}, {32, -2, -kInf}, {33, -2, kInf}, {33, -3, 9.5}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(lb, (std::vector<double>{1, -3, 0}));
  EXPECT_EQ(ub, (std::vector<double>{4, 3, 9}));
  preutil_free_pool_blocks(env, &ps);
  zlvsys_free(env->allocator, &ps.reduction_pool);
}

// The only feasible point of x^2 + y^2 <= z^2 with x >= 0.6, y >= 0.8 and
// z <= 1 is found by presolve; without it the barrier would face a feasible
// set without interior.
TEST_F(SocpBounds, ASolveWhoseConeHasNoSlack) {
  const double obj[3] = {1, 1, 1}, lb[3] = {0.6, 0.8, 0}, ub[3] = {2, 2, 1};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, nullptr, nullptr), 0);
  const int q[3] = {0, 1, 2};
  const double v[3] = {1, 1, -1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, q, q, v, "tight"), 0);
  ZLVsetintparam(env, ZLV_PARAM_BARDISPLAY, 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  double x[3], objval = 0;
  ASSERT_EQ(ZLVgetx(env, lp, x, 0, 2), 0);
  ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
  EXPECT_NEAR(x[0], 0.6, 1e-9);
  EXPECT_NEAR(x[1], 0.8, 1e-9);
  EXPECT_NEAR(x[2], 1.0, 1e-9);
  EXPECT_NEAR(objval, 2.4, 1e-8);
  // Infeasible once the members' least magnitudes exceed the head's room.
  const int idx[1] = {2};
  const double up[1] = {0.9};
  ASSERT_EQ(ZLVchgbds(env, lp, 1, idx, "U", up), 0);
  ASSERT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 3);
}

}  // namespace
