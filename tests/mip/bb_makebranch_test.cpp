// Branches made by the generic callback in the branching context: the
// branch records a call builds (bound changes, branching rows, ids and
// estimates), its errors, and searches whose every branching comes from
// the callback.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "mip/miptest.h"
#include "support/support.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

// A branching context of one worker on the search problem, its branch
// array and counts held in the scope.
struct BranchingScope {
  MipWorkerContext worker{};
  void *array = nullptr;
  int32_t capacity = 0, count = 0;
  BranchingRecord record{};
  CallbackContext ctx{};
  BranchingScope(ZLVENV *env, ZLVLP *user, ZLVLP *search) {
    worker.node_stride = 1;
    record.worker = &worker;
    record.branches = &array;
    record.capacity = &capacity;
    record.count = &count;
    ctx.env = env;
    ctx.context_id = ZLVCB_CTX_BRANCHING;
    ctx.record = &record;
    ctx.problem = user;
    ctx.search_problem = search;
    ctx.node_lp = search;
  }
  BranchingScope(const BranchingScope &) = delete;
  BranchingScope &operator=(const BranchingScope &) = delete;
};


// A context of the branching kind around the fixture's problem (user,
// search and node problem at once) and a worker at node objective 10.
class MakeBranchTest : public MipTest {
 protected:
  void SetUp() override {
    MipTest::SetUp();
    // x1 binary, x2 integer in [0, 10], x3 continuous in [0, 10].
    load(3, "BIC", {0, 0, 0}, {1, 10, 10});
    worker.next_node = 5;
    worker.node_stride = 1;
    worker.node_obj = 10.0;
    record.worker = &worker;
    record.branches = &array;
    record.capacity = &capacity;
    record.count = &count;
    ctx.env = env;
    ctx.context_id = ZLVCB_CTX_BRANCHING;
    ctx.record = &record;
    ctx.search_problem = lp;
    ctx.node_lp = lp;
  }
  void TearDown() override {
    auto *r = static_cast<BranchRecord *>(array);
    mipbrnch_freebranches(env, &r, capacity);
    MipTest::TearDown();
  }
  ZLVCALLBACKCONTEXTptr handle_of() { return reinterpret_cast<ZLVCALLBACKCONTEXTptr>(&ctx); }
  BranchRecord &branch(int k) { return static_cast<BranchRecord *>(array)[k]; }
  // One call with bound changes only, through the 64-bit export.
  int bounds(std::vector<int> ind, std::string lu, std::vector<double> bd, ZLVLCNT *id = nullptr,
             double est = 0.0) {
    ZLVLCNT dummy = 0;
    return ZLVLcallbackmakebranch(handle_of(), int(ind.size()), ind.data(), lu.data(), bd.data(), 0, 0, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, est, id != nullptr ? id : &dummy);
  }
  struct Change {
    int j;
    char kind;
    double v;
  };
  static std::vector<Change> changes(const BranchRecord &r) {
    std::vector<Change> out;
    if (r.bounds == nullptr) return out;
    for (int k = 0; k < r.bounds->count; ++k)
      out.push_back({r.bounds->indices[k], r.bounds->kinds[k], r.bounds->values[k]});
    return out;
  }

  MipWorkerContext worker{};
  BranchingRecord record{};
  void *array = nullptr;
  int32_t capacity = 0, count = 0;
  CallbackContext ctx{};
  // The fixture's tests act as the user's function inside the call.
  CallbackCallScope in_call{&ctx};
};

TEST_F(MakeBranchTest, BoundChangesByColumnType) {
  struct Case {
    const char *what;
    std::vector<int> ind;
    std::string lu;
    std::vector<double> bd;
    bool infeasible;
    std::vector<Change> expect;
  };
  const Case cases[] = {
      {"U on binary rounds down", {0}, "U", {0.3}, false, {{0, 'U', 0.0}}},
      {"U on binary below 0", {0}, "U", {-0.5}, true, {}},
      {"L on binary rounds up", {0}, "L", {0.2}, false, {{0, 'L', 1.0}}},
      {"L on binary above 1", {0}, "L", {1.5}, true, {}},
      {"B on binary at 1", {0}, "B", {1.0}, false, {{0, 'L', 1.0}}},
      {"B on binary at 0", {0}, "B", {0.0}, false, {{0, 'U', 0.0}}},
      {"B on binary between", {0}, "B", {0.5}, true, {}},
      {"within the rounding tolerance", {0, 1}, "LU", {1e-6, 3.999995}, false, {{0, 'L', 0.0}, {1, 'U', 4.0}}},
      {"L on integer", {1}, "L", {3.2}, false, {{1, 'L', 4.0}}},
      {"L on integer above its bound", {1}, "L", {10.5}, true, {}},
      {"U on integer below its bound", {1}, "U", {-0.2}, true, {}},
      {"B on integer splits into L and U", {1}, "B", {2.5}, false, {{1, 'L', 2.5}, {1, 'U', 2.5}}},
      {"B on integer outside its bounds", {1}, "B", {11.0}, true, {}},
      {"B at 0 stays a fixing", {1}, "B", {0.0}, false, {{1, 'B', 0.0}}},
      {"continuous unchanged", {2}, "U", {3.7}, false, {{2, 'U', 3.7}}},
      {"fixings appended in order",
       {1, 2, 2},
       "BUB",
       {3.0, 5.0, 4.0},
       false,
       {{1, 'L', 3.0}, {2, 'U', 5.0}, {2, 'L', 4.0}, {1, 'U', 3.0}, {2, 'U', 4.0}}},
      {"an infeasible change clears the earlier ones", {1, 0}, "LU", {2.0, -1.0}, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    count = 0;
    ASSERT_EQ(bounds(c.ind, c.lu, c.bd), 0);
    ASSERT_EQ(count, 1);
    const BranchRecord &r = branch(0);
    EXPECT_EQ(r.kind, 'X');
    if (c.infeasible) {
      EXPECT_GT(r.child_bound - worker.node_obj, 1e37);
    } else {
      EXPECT_EQ(r.child_bound, worker.node_obj);
    }
    const auto got = changes(r);
    ASSERT_EQ(got.size(), c.expect.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].j, c.expect[k].j) << k;
      EXPECT_EQ(got[k].kind, c.expect[k].kind) << k;
      EXPECT_DOUBLE_EQ(got[k].v, c.expect[k].v) << k;
    }
  }
}

TEST_F(MakeBranchTest, BinaryFixedInTheNode) {
  struct Case {
    double lb, ub;
    char lu;
    double v;
    bool infeasible;
  };
  const Case cases[] = {
      {0, 0, 'U', 0.0, false}, {0, 0, 'L', 1.0, true}, {0, 0, 'L', 0.0, false},
      {1, 1, 'L', 1.0, false}, {1, 1, 'U', 0.0, true}, {1, 1, 'U', 1.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.lu) + " " + std::to_string(c.v) + " on [" + std::to_string(c.lb) + "]");
    const int j[2] = {0, 0};
    const char lu[2] = {'L', 'U'};
    const double bd[2] = {c.lb, c.ub};
    ASSERT_EQ(ZLVchgbds(handle, lp, 2, j, lu, bd), 0);
    count = 0;
    ASSERT_EQ(bounds({0}, std::string(1, c.lu), {c.v}), 0);
    // The change is dropped either way: the column is fixed already.
    EXPECT_TRUE(changes(branch(0)).empty());
    EXPECT_EQ(branch(0).child_bound - worker.node_obj > 1e37, c.infeasible);
  }
}

TEST_F(MakeBranchTest, IdsEstimatesAndTheTwoChildLimit) {
  ZLVLCNT a = -7, b = -7, c = -7;
  ASSERT_EQ(bounds({1}, "U", {2}, &a, 14.0), 0);
  ASSERT_EQ(bounds({1}, "L", {3}, &b, 12.5), 0);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(branch(0).seq, 5);
  EXPECT_EQ(branch(1).seq, 6);
  // Estimates are kept relative to the node objective.
  EXPECT_DOUBLE_EQ(branch(0).estimate, 4.0);
  EXPECT_DOUBLE_EQ(branch(1).estimate, 2.5);
  EXPECT_EQ(bounds({1}, "L", {4}, &c), 1006);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(worker.next_node, 7);

  // A maximisation's estimate is turned to minimisation form.
  count = 0;
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ASSERT_EQ(bounds({1}, "U", {2}, &a, 14.0), 0);
  EXPECT_DOUBLE_EQ(branch(0).estimate, -24.0);
}

TEST_F(MakeBranchTest, Errors) {
  const int ind1[1] = {1}, bad_hi[1] = {3}, bad_lo[1] = {-1};
  const double v1[1] = {2.0};
  const double rhs[1] = {1.0};
  const ZLVLNNZ beg[1] = {0};
  const int rind[2] = {0, 1}, rbad[2] = {0, 3};
  const double rval[2] = {1.0, 1.0};
  struct Case {
    const char *what;
    int64_t context;
    int varcnt;
    const int *ind;
    const char *lu;
    int rcnt;
    ZLVLNNZ nz;
    const char *sense;
    const int *rind;
    int status;
    bool made;  // a record exists after the failure
  };
  const Case cases[] = {
      {"relaxation context", ZLVCB_CTX_RELAXATION, 1, ind1, "U", 0, 0, nullptr, nullptr, 1811, false},
      {"index past the columns", ZLVCB_CTX_BRANCHING, 1, bad_hi, "U", 0, 0, nullptr, nullptr, 1200, true},
      {"negative index", ZLVCB_CTX_BRANCHING, 1, bad_lo, "U", 0, 0, nullptr, nullptr, 1200, true},
      {"direction", ZLVCB_CTX_BRANCHING, 1, ind1, "X", 0, 0, nullptr, nullptr, 1622, true},
      {"lower-case direction", ZLVCB_CTX_BRANCHING, 1, ind1, "u", 0, 0, nullptr, nullptr, 1622, true},
      {"missing indices", ZLVCB_CTX_BRANCHING, 1, nullptr, "U", 0, 0, nullptr, nullptr, 1004, false},
      {"missing row arrays", ZLVCB_CTX_BRANCHING, 0, nullptr, nullptr, 1, 2, nullptr, rind, 1004, false},
      {"negative variable count", ZLVCB_CTX_BRANCHING, -1, ind1, "U", 0, 0, nullptr, nullptr, 1003, false},
      {"negative nonzero count", ZLVCB_CTX_BRANCHING, 0, nullptr, nullptr, 0, -1, nullptr, nullptr, 1003, false},
      {"row sense", ZLVCB_CTX_BRANCHING, 0, nullptr, nullptr, 1, 2, "R", rind, 1215, true},
      {"row column", ZLVCB_CTX_BRANCHING, 0, nullptr, nullptr, 1, 2, "L", rbad, 1201, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    count = 0;
    ctx.context_id = c.context;
    ZLVLCNT id = 99;
    EXPECT_EQ(ZLVLcallbackmakebranch(handle_of(), c.varcnt, c.ind, c.lu, v1, c.rcnt, c.nz, rhs, c.sense, beg,
                                     c.rind, rval, 0.0, &id),
              c.status);
    EXPECT_EQ(count, c.made ? 1 : 0);
    if (c.made) {
      EXPECT_EQ(branch(0).bounds->count, 0);
    } else {
      EXPECT_EQ(id, -1);
    }
  }
  ctx.context_id = ZLVCB_CTX_BRANCHING;
  // A record without its worker (the invoker always gives one).
  count = 0;
  record.worker = nullptr;
  EXPECT_EQ(bounds({1}, "U", {2.0}), 1004);
  EXPECT_EQ(count, 0);
  record.worker = &worker;
}

TEST_F(MakeBranchTest, NodeIdWidths) {
  worker.next_node = (int64_t(1) << 33) + 3;
  int narrow = 0;
  EXPECT_EQ(ZLVcallbackmakebranch(handle_of(), 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, 0.0, &narrow),
            1810);
  EXPECT_EQ(narrow, std::numeric_limits<int>::max());
  ZLVSCNT wide = 0;
  EXPECT_EQ(ZLVScallbackmakebranch(handle_of(), 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 0.0, &wide),
            0);
  EXPECT_EQ(wide, (int64_t(1) << 33) + 4);
}

TEST_F(MakeBranchTest, RowsBecomeLocalCutsOfTheBranch) {
  // x1 + 2 x2 >= 3 (as 'g') and x3 - x2 <= 4 (as 'L'), 32-bit begins.
  const int ind[4] = {0, 1, 2, 1};
  const double val[4] = {1.0, 2.0, 1.0, -1.0};
  const double rhs[2] = {3.0, 4.0};
  const char sense[2] = {'g', 'L'};
  const int beg[2] = {0, 2};
  int id = -1;
  ASSERT_EQ(ZLVcallbackmakebranch(handle_of(), 0, nullptr, nullptr, nullptr, 2, 4, rhs, sense, beg, ind, val, 0.0,
                                  &id),
            0);
  EXPECT_EQ(id, 5);
  CutList *cuts = branch(0).cuts;
  ASSERT_NE(cuts, nullptr);
  ASSERT_EQ(mipcpool_liverows(cuts), 2);
  // Each stored row, scaled back, is the row given (a 'G' row negated).
  struct Expect {
    double coef[3];
    double rhs;
  };
  const Expect expect[2] = {{{-1, -2, 0}, -3}, {{0, -1, 1}, 4}};
  for (int p = 0; p < 2; ++p) {
    int type = -1;
    int32_t level = -1, nnz = 0, ri[3];
    double r = 0, rv[3];
    char s = 0;
    ASSERT_EQ(mipcpool_readcut(env, cuts, p, &type, &level, &nnz, &r, &s, ri, rv), 0);
    EXPECT_EQ(type, kCutLocal);
    EXPECT_EQ(s, 'L');
    ASSERT_EQ(nnz, 2);
    const double scale = expect[p].coef[ri[0]] / rv[0];
    for (int k = 0; k < nnz; ++k) EXPECT_NEAR(rv[k] * scale, expect[p].coef[ri[k]], 1e-12);
    EXPECT_NEAR(r * scale, expect[p].rhs, 1e-12);
  }
}

// A user's problem reduced by presolve: changes on kept columns move to
// their reduced index, a change on a removed column becomes a row.
TEST(MakeBranchReduced, ChangesOnRemovedColumnsBecomeRows) {
  int st = 0;
  ZLVENVptr e = ZLVopenZELVO(&st);
  ZLVLPptr user = ZLVcreateprob(e, &st, "afiro");
  ASSERT_EQ(ZLVreadcopyprob(e, user, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVpresolve(e, user, 2), 0);
  ZLVLP *search = user->presolve != nullptr ? user->presolve->presolved : nullptr;
  ASSERT_NE(search, nullptr);
  ZLVENV *env = api_inner_env(e);
  const int32_t *map = nullptr;
  ASSERT_EQ(preadv_presolve_maps(env, user, &map, nullptr), 0);
  ASSERT_NE(map, nullptr);
  const int n = ZLVgetnumcols(e, user);
  int kept = -1, removed = -1;
  for (int j = 0; j < n; ++j) {
    if (map[j] >= 0 && kept < 0) kept = j;
    if (map[j] < 0 && removed < 0) removed = j;
  }
  ASSERT_GE(kept, 0);
  ASSERT_GE(removed, 0);
  // The row the removed column's change must give: x <= v over the
  // reduced columns, with v one below the form's constant.
  std::vector<int> pind(size_t(ZLVgetnumcols(e, search)) + 1);
  std::vector<double> pval(pind.size());
  int plen = -1;
  double offset = 0, one = 1;
  ASSERT_EQ(ZLVcrushform(e, user, 1, &removed, &one, &plen, &offset, pind.data(), pval.data()), 0);

  BranchingScope scope(env, user, search);
  void *&array = scope.array;
  int32_t &capacity = scope.capacity, &count = scope.count;
  CallbackContext &ctx = scope.ctx;
  const CallbackCallScope in_call(&ctx);
  const int ind[2] = {kept, removed};
  const char lu[2] = {'U', 'U'};
  const double bd[2] = {5.0, offset - 1.0};
  ZLVLCNT id = -1;
  EXPECT_EQ(ZLVLcallbackmakebranch(reinterpret_cast<ZLVCALLBACKCONTEXTptr>(&ctx), 2, ind, lu, bd, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, 0.0, &id),
            0);
  auto *r = static_cast<BranchRecord *>(array);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(r->bounds->count, 1);
  EXPECT_EQ(r->bounds->indices[0], map[kept]);
  EXPECT_EQ(r->bounds->kinds[0], 'U');
  ASSERT_EQ(mipcpool_liverows(r->cuts), 1);
  int type = -1;
  int32_t level = 0, nnz = -1;
  double rhs = 0;
  char sense = 0;
  std::vector<int32_t> ri(pind.size());
  std::vector<double> rv(pind.size());
  ASSERT_EQ(mipcpool_readcut(env, r->cuts, 0, &type, &level, &nnz, &rhs, &sense, ri.data(), rv.data()), 0);
  EXPECT_EQ(type, kCutLocal);
  EXPECT_EQ(nnz, plen);
  mipbrnch_freebranches(env, &r, capacity);
  ZLVfreeprob(e, &user);
  ZLVcloseZELVO(&e);
}

// A change found infeasible by its column's type ends the changes before
// any of them is mapped: an earlier change on a removed column leaves no
// row in the branch.
TEST(MakeBranchReduced, InfeasibleChangeStopsBeforeRowsOfRemovedColumns) {
  int st = 0;
  ZLVENVptr e = ZLVopenZELVO(&st);
  ZLVLPptr user = ZLVcreateprob(e, &st, "fixed");
  // Column 0 fixed at 1; two knapsack rows over six binaries.
  const int n = 6;
  const double obj[n] = {5, 11, 9, 8, 10, 6}, lb[n] = {1, 0, 0, 0, 0, 0}, ub[n] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVnewcols(e, user, n, obj, lb, ub, "BBBBBB", nullptr), 0);
  const int beg[2] = {0, n}, ind[2 * n] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
  const double val[2 * n] = {3, 7, 5, 4, 6, 3, 2, 3, 6, 5, 4, 7}, rhs[2] = {14.5, 15.5};
  ASSERT_EQ(ZLVaddrows(e, user, 0, 2, 2 * n, rhs, "LL", beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(e, user, -1), 0);
  ASSERT_EQ(ZLVpresolve(e, user, 0), 0);
  ZLVLP *search = user->presolve != nullptr ? user->presolve->presolved : nullptr;
  ASSERT_NE(search, nullptr);
  ZLVENV *env = api_inner_env(e);
  const int32_t *map = nullptr;
  ASSERT_EQ(preadv_presolve_maps(env, user, &map, nullptr), 0);
  ASSERT_NE(map, nullptr);
  ASSERT_LT(map[0], 0);  // the fixed column is gone
  ASSERT_GE(map[1], 0);

  BranchingScope scope(env, user, search);
  void *&array = scope.array;
  int32_t &capacity = scope.capacity, &count = scope.count;
  CallbackContext &ctx = scope.ctx;
  const CallbackCallScope in_call(&ctx);
  const int vind[2] = {0, 1};
  const char lu[2] = {'U', 'U'};
  // Column 0 'U' 0.5 is the row x0 <= 0 (empty once crushed, and violated,
  // so a cut list keeps it); column 1 'U' -0.5 has no value in [0, 1].
  const double bd[2] = {0.5, -0.5};
  ZLVLCNT id = -1;
  EXPECT_EQ(ZLVLcallbackmakebranch(reinterpret_cast<ZLVCALLBACKCONTEXTptr>(&ctx), 2, vind, lu, bd, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, 0.0, &id),
            0);
  auto *r = static_cast<BranchRecord *>(array);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(r->bounds->count, 0);
  EXPECT_GT(r->child_bound, 1e37);
  EXPECT_EQ(mipcpool_liverows(r->cuts), 0);
  mipbrnch_freebranches(env, &r, capacity);
  ZLVfreeprob(e, &user);
  ZLVcloseZELVO(&e);
}

// ---- Searches branched by the callback -------------------------------------

// How the callback makes its two children.
enum class Children { TwoBounds, BoundAndRow, BoundsWithCuts };

// Called by several workers at once: it keeps its own lock.
struct Plan {
  std::mutex lock;
  Children children = Children::TwoBounds;
  int calls = 0, branched = 0, errors = 0;
  // Rows found pending in the slot of the search's second pool, at most.
  int32_t most_pending = 0;
  std::vector<int64_t> ids;
};

// Branches on the most fractional integer column of the node's point: a
// down child by an upper bound and an up child by a lower bound or a row.
int branch_fractional(ZLVCALLBACKCONTEXTptr h, ZLVLONG id, void *handle) {
  auto *plan = static_cast<Plan *>(handle);
  if (id != ZLVCB_CTX_BRANCHING) return 0;
  std::lock_guard<std::mutex> hold(plan->lock);
  ++plan->calls;
  // The node's point through the public query; it is the branching record's.
  auto *q = reinterpret_cast<CallbackContext *>(h);
  const auto *rec = static_cast<const BranchingRecord *>(q->record);
  const LpData *d = q->search_problem->lpdata;
  std::vector<double> point(static_cast<size_t>(d->cols));
  double objective = 0;
  if (ZLVLcallbackgetrelaxationpoint(h, point.data(), 0, d->cols - 1, &objective) != 0) {
    ++plan->errors;
    return 0;
  }
  for (int j = 0; j < d->cols; ++j)
    if (point[size_t(j)] != rec->point[j]) ++plan->errors;
  int pick = -1;
  double best = 1e-6;
  for (int j = 0; j < d->cols; ++j) {
    if (d->ctype[j] == 'C') continue;
    const double f = point[size_t(j)] - std::floor(point[size_t(j)]);
    const double dist = std::min(f, 1 - f);
    if (dist > best) {
      best = dist;
      pick = j;
    }
  }
  if (pick < 0) return 0;  // leave an integral point to the search
  const double x = point[size_t(pick)];
  ZLVLCNT down = -1, up = -1;
  const double lo = std::floor(x), hi = std::ceil(x);
  const char U = 'U', L = 'L';
  if (const auto *s = static_cast<const MipSearchState *>(q->search); s != nullptr && s->cutpool2 != nullptr)
    plan->most_pending = std::max(plan->most_pending, s->cutpool2->pending[0]->count);
  if (plan->children == Children::BoundsWithCuts) {
    // Each bound comes with a two-column row it implies (the columns being
    // nonnegative), so that the branching carries cuts.
    const int other = (pick + 1) % d->cols;
    const int ind[2] = {pick, other};
    const double minus[2] = {1, -1}, plus[2] = {1, 1};
    const ZLVLNNZ beg = 0;
    const char LE = 'L', GE = 'G';
    int st = ZLVLcallbackmakebranch(h, 1, &pick, &U, &lo, 1, 2, &lo, &LE, &beg, ind, minus, 0.0, &down);
    if (st == 0) st = ZLVLcallbackmakebranch(h, 1, &pick, &L, &hi, 1, 2, &hi, &GE, &beg, ind, plus, 0.0, &up);
    if (st != 0) ++plan->errors;
    else ++plan->branched;
    plan->ids.push_back(down);
    plan->ids.push_back(up);
    return st;
  }
  int st = ZLVLcallbackmakebranch(h, 1, &pick, &U, &lo, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, &down);
  if (st == 0 && plan->children == Children::BoundAndRow) {
    const double one = 1.0;
    const char G = 'G';
    const ZLVLNNZ beg = 0;
    st = ZLVLcallbackmakebranch(h, 0, nullptr, nullptr, nullptr, 1, 1, &hi, &G, &beg, &pick, &one, 0.0, &up);
  } else if (st == 0) {
    st = ZLVLcallbackmakebranch(h, 1, &pick, &L, &hi, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0, &up);
  }
  if (st != 0) ++plan->errors;
  else ++plan->branched;
  plan->ids.push_back(down);
  plan->ids.push_back(up);
  return st;
}

class CallbackSearch : public ::testing::TestWithParam<Children> {};

TEST_P(CallbackSearch, P0033ReachesItsOptimum) {
  const double optimum = zelvo_test::known_optimum("miplib3", "p0033");
  int st = 0;
  ZLVENVptr e = ZLVopenZELVO(&st);
  ASSERT_NE(e, nullptr);
  ZLVsetintparam(e, ZLV_PARAM_SCRIND, 0);
  ZLVsetdblparam(e, ZLV_PARAM_DETTILIM, 5000);
  // The search on the problem itself: the callback compares the public
  // point with the record's, which spans the searched problem's columns.
  ZLVsetintparam(e, ZLV_PARAM_PREIND, 0);
  // The master's own tree: no root workers, whose b&c worker's team on the
  // spare threads may close p0033 before the master branches.
  ZLVsetintparam(e, 2138, -1);
  // Under pseudo-cost branching the root's branching selection closes
  // p0033 before the tree; this rule keeps one. So do root cuts that the
  // incumbent guides: the tree starts from the root LP.
  ZLVsetintparam(e, ZLV_PARAM_VARSEL, 4);
  ZLVsetintparam(e, ZLV_PARAM_CUTPASS, -1);
  if (GetParam() == Children::BoundsWithCuts) {
    // A tree of some size (over a thousand branchings), every branching
    // carrying cuts, on one thread.
    ZLVsetintparam(e, ZLV_PARAM_HEURFREQ, -1);
    ZLVsetintparam(e, ZLV_PARAM_THREADS, 1);
  }
  ZLVLPptr p = ZLVcreateprob(e, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(e, p, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  Plan plan;
  plan.children = GetParam();
  ASSERT_EQ(ZLVcallbacksetfunc(e, p, ZLVCB_CTX_BRANCHING, branch_fractional, &plan), 0);
  EXPECT_EQ(ZLVmipopt(e, p), 0);
  EXPECT_EQ(ZLVgetstat(e, p), 101);
  double obj = 0;
  EXPECT_EQ(ZLVgetobjval(e, p, &obj), 0);
  EXPECT_NEAR(obj, optimum, 1e-6 * std::fabs(optimum));
  EXPECT_EQ(ZLVgetnodeleftcnt(e, p), 0);
  EXPECT_EQ(plan.errors, 0);
  EXPECT_GT(plan.branched, 0);
  // The branchings' cuts reach the LPs with their children: none wait in
  // the pool's slot.
  EXPECT_EQ(plan.most_pending, 0);
  // Every child the callback made got its own id.
  ZLVfreeprob(e, &p);
  ZLVcloseZELVO(&e);
  std::vector<int64_t> ids = plan.ids;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  ASSERT_FALSE(ids.empty());
  EXPECT_GE(ids.front(), 0);
}

INSTANTIATE_TEST_SUITE_P(Children, CallbackSearch,
                         ::testing::Values(Children::TwoBounds, Children::BoundAndRow, Children::BoundsWithCuts),
                         [](const auto &info) {
                           switch (info.param) {
                             case Children::TwoBounds: return "TwoBounds";
                             case Children::BoundAndRow: return "BoundAndRow";
                             default: return "BoundsWithCuts";
                           }
                         });

}  // namespace
