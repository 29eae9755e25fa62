/*
 * Builds small models through the problem layer, changes them, and checks the outcome in the
 * stored arrays or through the query calls. Most tests share a fixture that supplies the public
 * handle, the internal environment, the collected error lines and helpers turning a ModelSpec into
 * a problem. The environment counts its live problems in list_count, so a test frees what it
 * builds and several compare that count to find leaks or lost records. Other tests follow failed
 * allocations, ownership of arrays and problems, permutation, perturbation and cleanup. The last
 * test opens an environment of its own and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "loadfixture.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/load_util.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/util.h"

namespace {

// One row of function pointers per API width, so a single test body can drive each family. The
// functions in a row share a prefix, and a problem is cloned and freed by the family that created
// it.
struct Width {
  const char *name;
  ZLVLPptr (*create)(ZLVCENVptr, int *, const char *);
  ZLVLPptr (*clone)(ZLVCENVptr, ZLVCLPptr, int *);
  int (*free)(ZLVCENVptr, ZLVLPptr *);
};

const Width kWidths[] = {
    {"plain", ZLVcreateprob, ZLVcloneprob, ZLVfreeprob},
    {"S", ZLVScreateprob, ZLVScloneprob, ZLVSfreeprob},
    {"L", ZLVLcreateprob, ZLVLcloneprob, ZLVLfreeprob},
};

TEST_F(LoadTest, CreateCloneFreeInEveryWidth) {
  for (const Width &w : kWidths) {
    SCOPED_TRACE(w.name);
    // Starting at -1 makes the later check for 0 prove that the call wrote the status on success,
    // not just on failure.
    int status = -1;
    ZLVLP *lp = w.create(handle, &status, "prob");
    ASSERT_NE(lp, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(ouris_is_problem(lp));
    const LpData *d = lp->lpdata;
    EXPECT_STREQ(d->name, "prob");
    EXPECT_EQ(d->rows, 0);
    EXPECT_EQ(d->cols, 0);
    EXPECT_EQ(d->objsen, 1);
    // An empty problem already has room for one column, one row and one nonzero. Capacity and
    // count therefore differ from the start, and code that sizes or walks the arrays must not mix
    // them up.
    EXPECT_EQ(d->colcap, 1);
    EXPECT_EQ(d->rowcap, 1);
    EXPECT_EQ(d->nzcap, 1);
    // -1 means no class has been worked out yet. load_reset_structure_class returns the field to
    // this same value.
    EXPECT_EQ(d->structure_class, -1);
    EXPECT_EQ(d->scale_mode, -1);
    EXPECT_NE(d->cache, nullptr);
    // The active callback points into the problem's own record. Whatever moves or exchanges
    // records has to aim this pointer again, as the swap test checks.
    EXPECT_EQ(lp->active_callback, &lp->own_callback);

    status = -1;
    ZLVLP *copy = w.clone(handle, lp, &status);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_NE(copy, lp);
    EXPECT_STREQ(copy->lpdata->name, "prob");

    EXPECT_EQ(w.free(handle, &copy), 0);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(w.free(handle, &lp), 0);
    EXPECT_EQ(lp, nullptr);
    EXPECT_EQ(w.free(handle, &lp), 0);  // null problem: nothing to do
  }
  EXPECT_TRUE(errors.lines.empty());
  // The count is back at zero after three rounds of two problems each, so freeing unlinks a
  // problem from its environment as well as releasing it.
  EXPECT_EQ(env->list_count, 0u);
}

// Each bad argument has its own status: a null name gives 1004, a tab inside a name 1236, a null
// environment 1002, a null source problem 1009, and a problem owned by another environment 1806.
TEST_F(LoadTest, CreateAndFreeRefuseBadArguments) {
  int status = 0;
  EXPECT_EQ(ZLVcreateprob(handle, &status, nullptr), nullptr);
  EXPECT_EQ(status, 1004);
  EXPECT_EQ(ZLVcreateprob(handle, &status, "a\tb"), nullptr);
  EXPECT_EQ(status, 1236);
  EXPECT_EQ(ZLVcreateprob(nullptr, &status, "p"), nullptr);
  EXPECT_EQ(status, 1002);
  EXPECT_EQ(ZLVcloneprob(handle, nullptr, &status), nullptr);
  EXPECT_EQ(status, 1009);
  EXPECT_EQ(ZLVfreeprob(handle, nullptr), 1004);

  // A problem of another environment is refused and stays live.
  int s2 = -1;
  ZLVENVptr other = ZLVopenZELVO(&s2);
  ASSERT_NE(other, nullptr);
  ZLVLP *foreign = ZLVcreateprob(other, &s2, "f");
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(ZLVfreeprob(handle, &foreign), 1806);
  EXPECT_NE(foreign, nullptr);
  EXPECT_TRUE(ouris_is_problem(foreign));
  // Closing the other environment frees the problem it still owns.
  EXPECT_EQ(ZLVcloseZELVO(&other), 0);
  // Six calls were refused, yet five messages arrive: the call with the null environment has no
  // environment to report through, so its status is the sole sign of failure.
  EXPECT_EQ(errors.lines.size(), 5u);
}

// The constructor receives the addresses of the caller's array pointers, and a nulled holder is
// the sign that it took the array. The test fails once before the takeover and once after it,
// since the caller's duty to free differs between the two.
TEST_F(LoadTest, ConstructorOwnership) {
  Allocator *a = env->allocator;
  // A null name takes nothing: the caller keeps every array.
  double *obj = load_alloc<double>(a, 1, true), *rhs = load_alloc<double>(a, 1, true);
  double *lb = load_alloc<double>(a, 1, true), *ub = load_alloc<double>(a, 1, true);
  double *val = load_alloc<double>(a, 1, true);
  char *sense = load_alloc<char>(a, 1, true);
  int64_t *beg = load_alloc<int64_t>(a, 1, true);
  int32_t *cnt = load_alloc<int32_t>(a, 1, true), *ind = load_alloc<int32_t>(a, 1, true);
  char *noname = nullptr;
  int status = 0;
  EXPECT_EQ(load_problem_from_arrays(env, &status, &noname, 0, 0, 1, &obj, &rhs, &sense, &beg,
                                     &cnt, &ind, &val, &lb, &ub, nullptr, nullptr, nullptr, 1, 1,
                                     1, nullptr),
            nullptr);
  EXPECT_EQ(status, 1004);
  // The holders must stay intact for a second reason: the next call passes these same arrays
  // again.
  EXPECT_NE(obj, nullptr);
  EXPECT_NE(ind, nullptr);

  // A missing objective: everything taken is freed and the holders nulled
  // (the leak checker sees any array left behind).
  zlvsys_free(a, &obj);
  char *name = load_alloc<char>(a, 2, true);
  EXPECT_EQ(load_problem_from_arrays(env, &status, &name, 0, 0, 1, &obj, &rhs, &sense, &beg, &cnt,
                                     &ind, &val, &lb, &ub, nullptr, nullptr, nullptr, 1, 1, 1,
                                     nullptr),
            nullptr);
  // This is the same status as in the first failure, where the caller kept everything. The status
  // alone cannot tell who owns the arrays; the holders can.
  EXPECT_EQ(status, 1004);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(rhs, nullptr);
  EXPECT_EQ(sense, nullptr);
  EXPECT_EQ(beg, nullptr);
  EXPECT_EQ(val, nullptr);
  EXPECT_EQ(ub, nullptr);
  // A failed construction must leave no half-built problem in the environment's list.
  EXPECT_EQ(env->list_count, 0u);
}

// A row of sense R is stored with an extra column of coefficient -1 whose bounds span the row's
// range. Here rows 1 and 4 are such rows, so the two given columns grow to four working columns.
TEST_F(LoadTest, RangeColumnsSlackListAndClampedBounds) {
  ModelSpec s;
  s.obj = {1, 1};
  s.lb = {-1e30, 0};
  s.ub = {1e30, 3};
  s.sense = "LRGER";
  s.rhs = {1, 2, 3, 4, 5};
  // The sign of a range decides which side of zero the extra column covers: 2 on row 1 gives
  // bounds 0 to 2, and -4 on row 4 gives bounds -4 to 0.
  s.rng = {0, 2, 0, 0, -4};
  s.beg = {0, 3};
  s.cnt = {3, 2};
  s.ind = {0, 1, 4, 2, 3};
  s.val = {1, 1, 1, 1, 1};
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  const LpData *d = lp->lpdata;
  EXPECT_EQ(d->wcols, 4);
  EXPECT_EQ(column(lp, 2), (std::vector<std::pair<int32_t, double>>{{1, -1.0}}));
  EXPECT_EQ(column(lp, 3), (std::vector<std::pair<int32_t, double>>{{4, -1.0}}));
  EXPECT_EQ(d->lb[2], 0.0);
  EXPECT_EQ(d->ub[2], 2.0);
  EXPECT_EQ(d->lb[3], -4.0);
  EXPECT_EQ(d->ub[3], 0.0);
  EXPECT_EQ(d->obj[2], 0.0);
  EXPECT_EQ(d->obj[3], 0.0);
  // The bounds were given as -1e30 and 1e30. Magnitudes beyond 1e20 are stored as 1e20, so later
  // code can test against one infinite value.
  EXPECT_EQ(d->lb[0], -1e20);
  EXPECT_EQ(d->ub[0], 1e20);
  // The end of a column is stored beside its start and count, so the three must agree for the
  // appended range columns too.
  for (int32_t j = 0; j < d->wcols; ++j) EXPECT_EQ(d->matend[j], d->matbeg[j] + d->matcnt[j]);
  ASSERT_EQ(d->slacks_built, 1);
  // Two range columns and two slacks follow the two given columns, making six. The L row gets a
  // slack of +1 and the G row one of -1; the E row adds none, and the R rows are already served by
  // their range columns.
  EXPECT_EQ(d->icols, d->cols + 4);
  EXPECT_EQ(d->icols_art, d->icols);
  EXPECT_EQ(d->slack_rows[0], 0);
  EXPECT_EQ(d->slack_coef[0], 1.0);
  EXPECT_EQ(d->slack_rows[1], 2);
  EXPECT_EQ(d->slack_coef[1], -1.0);
  load_freeprob(env, &lp);

  // One column short of room for the range columns.
  s.colcap = 3;
  int status = 0;
  // The model needs four working columns and has room for three. The constructor refuses instead
  // of growing the arrays, so its caller must reserve a column for each R row beforehand.
  EXPECT_EQ(build_model(env, s, &status), nullptr);
  EXPECT_EQ(status, ZLV_INTERR_RANGECOLS);
  EXPECT_EQ(env->list_count, 0u);
}

// The trace hook is a plain function and cannot capture a local, so it reaches the test's vector
// through this pointer. The hook has to be removed before that vector goes out of scope.
std::vector<std::string> *g_trace = nullptr;
void record_step(void *, const char *step) { g_trace->emplace_back(step); }

// Growth works with holders: the caller passes the addresses of its own copies of the array
// pointers, which must match the problem's current arrays. On success both the copies and the
// problem hold the new addresses.
TEST_F(LoadTest, CapacityGrowth) {
  ZLVLP *lp = build(small_model());
  ASSERT_NE(lp, nullptr);
  LpData *d = lp->lpdata;
  std::vector<std::string> trace;
  g_trace = &trace;
  freezer_set_trace(record_step, nullptr);
  // These copies act as the caller's holders for the whole test. The calls below update them, so
  // they are never reloaded from the problem.
  double *obj = d->obj, *rhs = d->rhs, *lb = d->lb, *ub = d->ub, *val = d->matval;
  double *rng = d->rngval;
  char *sense = d->sense;
  int64_t *beg = d->matbeg;
  int32_t *cnt = d->matcnt, *ind = d->matind;
  const int32_t cc = d->colcap, rc = d->rowcap;
  const int64_t zc = d->nzcap;

  // Capacities no larger than the current ones change nothing.
  EXPECT_EQ(load_grow_capacity(env, lp, &obj, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub, &rng,
                               nullptr, cc, rc, zc, 0),
            0);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(d->colcap, cc);

  // More nonzeros only: code 1, and only the index and value arrays move.
  double *const obj_before = d->obj;
  // Column and row holders may be null here because those capacities stay as they are; a holder is
  // demanded just for arrays that have to move.
  EXPECT_EQ(load_grow_capacity(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, &ind, &val,
                               nullptr, nullptr, nullptr, nullptr, cc, rc, zc + 1000, 0),
            0);
  freezer_set_trace(nullptr, nullptr);
  // The comparison is exact, so it fixes the order as well as the set of steps: solve data goes
  // first, then the change is noted, then the shared MIP data and the structure class are reset. A
  // new step in the growth path must be added here.
  EXPECT_EQ(trace, (std::vector<std::string>{"free fixed form", "free presolve", "free barrier",
                                             "free MIP search", "note change (1)",
                                             "release MIP shared", "reset structure class"}));
  EXPECT_EQ(d->nzcap, zc + 1000);
  EXPECT_EQ(d->matind, ind);
  EXPECT_EQ(d->matval, val);
  EXPECT_EQ(d->obj, obj_before);
  // The entries have to survive the move, not just the pointers.
  EXPECT_EQ(column(lp, 2), (std::vector<std::pair<int32_t, double>>{{1, -1}, {2, 8}, {3, 0.5}}));

  // More columns: every column holder is required and must be current.
  EXPECT_EQ(load_grow_capacity(env, lp, &obj, &rhs, &sense, &beg, nullptr, &ind, &val, &lb, &ub,
                               &rng, nullptr, cc + 5, rc, zc, 0),
            1004);
  // A holder that exists but contains an outdated pointer is told apart from an absent one: it
  // gives an internal error, where a missing holder gives 1004.
  double *stale = nullptr;
  EXPECT_EQ(load_grow_capacity(env, lp, &stale, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub,
                               &rng, nullptr, cc + 5, rc, zc, 0),
            ZLV_INTERR_HOLDER);
  // A column capacity of 0 is an error, although a capacity equal to the current one is quietly
  // accepted.
  EXPECT_EQ(load_grow_capacity(env, lp, &obj, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub, &rng,
                               nullptr, 0, rc, zc, 0),
            ZLV_INTERR_CAPACITY);
  // The three refused calls moved nothing, so the same holders are still current and columns and
  // rows can grow together.
  EXPECT_EQ(load_grow_capacity(env, lp, &obj, &rhs, &sense, &beg, &cnt, &ind, &val, &lb, &ub, &rng,
                               nullptr, cc + 5, rc + 2, zc, 0),
            0);
  EXPECT_EQ(d->colcap, cc + 5);
  EXPECT_EQ(d->rowcap, rc + 2);
  EXPECT_EQ(d->obj, obj);
  EXPECT_EQ(d->rngval, rng);
  EXPECT_EQ(d->obj[2], 3.0);
  EXPECT_EQ(d->rhs[3], 1.0);
  load_freeprob(env, &lp);
}

// Each operation is run again and again with a different allocation failing. Whichever request
// fails, the operation must report it and give back all it had taken.
TEST_F(LoadTest, FailurePathsFreeWhatTheyTook) {
  close();
  zelvo_test::FailAllocator fa;
  open(&fa);
  // The environment's own blocks are already live at this point, so they form the baseline; zero
  // is expected only after the environment is closed.
  const int64_t live = fa.live();
  // An operation passed to the sweep returns the status of a failed run and 0 for a finished one,
  // and cleans up after itself so that both cases end at the baseline.
  auto create = [&](Allocator *) {
    int status = -1;
    ZLVLP *lp = load_createprob(env, &status, "p");
    if (lp == nullptr) return status;
    load_freeprob(env, &lp);
    return 0;
  };
  // Arrays are made first; the failure is armed for the constructor only.
  int64_t arm_at = 0;
  auto from_arrays = [&](Allocator *) {
    int status = -1;
    ModelSpec s = small_model();
    s.ctype = "CIB";
    // The sweep has already armed a failure counted from the start of the operation. It is
    // disarmed so the input arrays can be made, and the hook arms it again, k requests further on,
    // just before the constructor runs.
    const int64_t k = arm_at;
    fa.set_fail_at(0);
    ZLVLP *lp = build_model(env, s, &status, [&] { fa.set_fail_at(fa.requests() + k); });
    if (lp == nullptr) return status;
    load_freeprob(env, &lp);
    return 0;
  };
  // The sweep fails every allocation in turn; the environment's own
  // allocations are made before it starts, so they are not counted.
  auto sweep = [&](const std::function<int(Allocator *)> &op, int64_t baseline) {
    int64_t runs = 0;
    // The k-th request fails in round k. An operation that makes 12 requests fails for k = 1 to 12
    // and succeeds at k = 13, since the armed request is never reached, so 12 is returned. The
    // limit on runs stops the loop if an operation never succeeds.
    for (int64_t k = 1; runs <= 500; ++k) {
      arm_at = k;
      fa.set_fail_at(fa.requests() + k);
      const int r = op(fa.get());
      fa.set_fail_at(0);
      // Comparing after each round ties a leak to the request that caused it, which the message
      // names.
      EXPECT_EQ(fa.live(), baseline) << "failing request " << k;
      if (r == 0) break;
      // 1001 is the status for a failed allocation. Any other code here means the failure was
      // swallowed or replaced on its way up.
      EXPECT_EQ(r, 1001) << "failing request " << k;
      ++runs;
    }
    return runs;
  };
  // The lower bounds keep the sweep from passing without testing anything, for instance if the
  // operation stopped using this allocator.
  EXPECT_GT(sweep(create, live), 10);
  EXPECT_GE(sweep(from_arrays, live), 5);

  ZLVLP *src = build(small_model());
  ASSERT_NE(src, nullptr);
  // The source stays alive during the next sweeps, so its blocks belong to their baseline.
  const int64_t with_src = fa.live();
  auto clone = [&](Allocator *) {
    int status = -1;
    ZLVLP *c = load_cloneprob(env, src, &status);
    if (c == nullptr) return status;
    load_freeprob(env, &c);
    return 0;
  };
  EXPECT_GT(sweep(clone, with_src), 10);
  // This operation changes the shared source in place and makes nothing to free. A failed round
  // must leave it fit for the next one, and the successful round must end with as many live blocks
  // as before.
  auto permute = [&](Allocator *) {
    int r = load_permute(env, src);
    return r;
  };
  zlvparams_set_int(env, 1088, 7);
  EXPECT_GT(sweep(permute, with_src), 10);
  // A failed permutation leaves the model as it was: still a valid problem
  // with every column of the original.
  EXPECT_TRUE(ouris_is_problem(src));
  EXPECT_EQ(src->lpdata->cols, 3);
  load_freeprob(env, &src);
  close();
  // With the environment closed there is no baseline left, so even its own blocks must be gone.
  EXPECT_EQ(fa.live(), 0);
}

// A problem owns the fixed form attached to it. Releasing the fixed form frees it, but first
// passes its basis, when the shape fits, and its callback to the owner.
TEST_F(LoadTest, FixedFormReleaseHandsBackBasisAndCallback) {
  ZLVLP *lp = build(small_model());
  ZLVLP *ff = build(small_model());
  ASSERT_NE(lp, nullptr);
  ASSERT_NE(ff, nullptr);
  lp->fixed_form = ff;
  lp->probtype = ZLV_PROB_FIXEDMILP;
  Allocator *a = env->allocator;
  // The statuses come from the environment's allocator because the library later frees them. There
  // must be one column status per column and one row status per row. A failed assertion inside
  // this lambda leaves the lambda, not the test.
  auto give_statuses = [&](ZLVLP *p, std::vector<int32_t> cs, std::vector<int32_t> rs) {
    ASSERT_EQ(load_alloc_basis(env, p), 0);
    p->basis->cstat = load_alloc<int32_t>(a, int64_t(cs.size()));
    p->basis->rstat = load_alloc<int32_t>(a, int64_t(rs.size()));
    std::copy(cs.begin(), cs.end(), p->basis->cstat);
    std::copy(rs.begin(), rs.end(), p->basis->rstat);
  };
  give_statuses(ff, {1, 0, 2}, {0, 1, 1, 1});
  // The address is made up and is merely carried and compared, so nothing in this test may trigger
  // the callback.
  auto cb = reinterpret_cast<GenericCallbackFunc>(0x1234);
  ff->own_callback = GenericCallback{cb, 5, &ff};

  // Starting from lp makes the check below show that the lookup really replaced the pointer with
  // the fixed form.
  ZLVLP *held = lp;
  EXPECT_EQ(ouris_is_single_problem(lp), 0);
  EXPECT_EQ(ouris_lp_of(lp, &held), 1);
  EXPECT_EQ(held, ff);

  load_free_fixed_form(env, lp);
  EXPECT_EQ(lp->fixed_form, nullptr);
  ASSERT_TRUE(ouris_has_basis(lp));
  EXPECT_EQ(std::vector<int32_t>(lp->basis->cstat, lp->basis->cstat + 3),
            (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(std::vector<int32_t>(lp->basis->rstat, lp->basis->rstat + 4),
            (std::vector<int32_t>{0, 1, 1, 1}));
  // The callback that had been set on the fixed form is now active on the owner, so it outlives
  // the record it was set on.
  EXPECT_EQ(lp->active_callback->func, cb);
  EXPECT_EQ(lp->active_callback->mask, 5u);
  EXPECT_EQ(env->list_count, 1u);

  // A fixed form of another shape has no basis for this problem.
  load_free_basis(env, lp);
  // One more row gives five row statuses against the four this problem has. The owner's basis was
  // dropped just before, so a basis found afterwards could have come only from the mismatched
  // fixed form.
  ModelSpec other = small_model();
  other.rhs.push_back(0);
  other.sense += "E";
  ZLVLP *wide = build(other);
  ASSERT_NE(wide, nullptr);
  give_statuses(wide, {1, 1, 1}, {0, 0, 0, 0, 0});
  lp->fixed_form = wide;
  load_free_fixed_form(env, lp);
  EXPECT_EQ(lp->fixed_form, nullptr);
  EXPECT_EQ(lp->basis, nullptr);

  // The release after a search takes the fixed form (with its basis) and
  // the presolved problem.
  lp->fixed_form = build(small_model());
  lp->presolved = build(small_model());
  give_statuses(lp->fixed_form, {2, 2, 0}, {1, 1, 1, 0});
  // The three are the problem, its new fixed form and its presolved problem; both earlier fixed
  // forms have left the list.
  EXPECT_EQ(env->list_count, 3u);
  load_release_solve_data(env, lp);
  EXPECT_EQ(lp->fixed_form, nullptr);
  EXPECT_EQ(lp->presolved, nullptr);
  ASSERT_TRUE(ouris_has_basis(lp));
  EXPECT_EQ(lp->basis->cstat[0], 2);
  EXPECT_EQ(env->list_count, 1u);
  load_freeprob(env, &lp);
}

// The swap exchanges contents while both records keep their addresses, so callers' pointers stay
// valid. Pointers from a record to itself must be set again, or the first problem would use the
// callback stored inside the second.
TEST_F(LoadTest, SwapHandsTheSecondModelToTheFirst) {
  ModelSpec other = small_model();
  other.obj = {7, 8, 9};
  ZLVLP *a = build(small_model());
  ZLVLP *b = build(other);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  load_swap_problems(env, a, b);
  EXPECT_EQ(a->self, a);
  EXPECT_EQ(b->self, b);
  EXPECT_EQ(a->owner, a);
  EXPECT_EQ(a->active_callback, &a->own_callback);
  EXPECT_EQ(b->active_callback, &b->own_callback);
  ASSERT_TRUE(ouris_is_problem(a));
  EXPECT_EQ(a->lpdata->obj[0], 7.0);
  EXPECT_FALSE(ouris_is_problem(b));  // emptied
  // The emptied record is still listed and still has to be freed by its holder.
  EXPECT_EQ(env->list_count, 2u);
  load_freeprob(env, &b);
  load_freeprob(env, &a);
  EXPECT_EQ(env->list_count, 0u);
}

// The names travel with the columns and rows, so the test reads the permutation back from them and
// compares each new position with the old one it came from.
TEST_F(LoadTest, PermutationIsSeededAndConsistent) {
  ModelSpec s = small_model();
  s.ctype = "CIB";
  ZLVLP *p1 = build(s);
  ZLVLP *p2 = build(s);
  ZLVLP *orig = build(s);
  ASSERT_EQ(zlvparams_set_int(env, 1088, 3), 0);
  ASSERT_EQ(load_permute(env, p1), 0);
  ASSERT_EQ(load_permute(env, p2), 0);
  const LpData *a = p1->lpdata, *b = p2->lpdata, *o = orig->lpdata;
  ASSERT_EQ(a->cols, 3);
  ASSERT_EQ(a->rows, 4);
  // Same seed, same permutation.
  for (int32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(a->obj[j], b->obj[j]);
    EXPECT_EQ(column(p1, j), column(p2, j));
  }
  // Each new column is an old one under its name, with rows renamed.
  int moved = 0;
  for (int32_t k = 0; k < 3; ++k) {
    const std::string cname = nameset_getname(a->colnames, k);
    // The model names its columns x0, x1 and x2, so the second character is the old index. This
    // works for single digits only.
    const int32_t j = cname[1] - '0';
    moved += j != k;
    EXPECT_EQ(a->obj[k], o->obj[j]);
    EXPECT_EQ(a->lb[k], o->lb[j]);
    EXPECT_EQ(a->ub[k], o->ub[j]);
    EXPECT_EQ(a->ctype[k], o->ctype[j]);
    // Entries are compared in stored order, so the permutation must keep the order inside a column
    // and change just the row numbers.
    auto newcol = column(p1, k), oldcol = column(orig, j);
    ASSERT_EQ(newcol.size(), oldcol.size());
    for (size_t q = 0; q < newcol.size(); ++q) {
      const std::string rname = nameset_getname(a->rownames, newcol[q].first);
      EXPECT_EQ(rname, nameset_getname(o->rownames, oldcol[q].first));
      EXPECT_EQ(newcol[q].second, oldcol[q].second);
    }
  }
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t r = nameset_getname(a->rownames, i)[1] - '0';
    EXPECT_EQ(a->rhs[i], o->rhs[r]);
    EXPECT_EQ(a->sense[i], o->sense[r]);
    EXPECT_EQ(a->rngval[i], o->rngval[r]);
  }
  // An identity permutation would satisfy all the comparisons above, so at least one column must
  // have moved.
  EXPECT_GT(moved, 0);
  EXPECT_EQ(p1->probtype, ZLV_PROB_MILP);
  EXPECT_EQ(a->wcols, 4);  // the range column is rebuilt
  load_freeprob(env, &p1);
  load_freeprob(env, &p2);
  load_freeprob(env, &orig);
}

// The perturbation after reading moves each value v by at most
// (|v| + 1) 1e-15, leaves values below 1e-13 alone, repeats for one seed and
// hands the random-number state back.
TEST_F(LoadTest, PerturbationIsTinySeededAndRestoresTheRandomState) {
  ModelSpec s = small_model();
  // This value lies below the 1e-13 limit, so the data holds a case that must come through
  // unchanged.
  s.rhs[1] = 5e-14;
  ZLVLP *p1 = build(s);
  ZLVLP *p2 = build(s);
  ZLVLP *orig = build(s);
  ASSERT_EQ(zlvparams_set_int(env, 1108, 7), 0);
  // A recognisable state is set first, so the check after the perturbation can tell whether the
  // same state was put back.
  util_rand_set_seed(env, 12345);
  load_perturb_data(env, p1);
  uint64_t state = 0;
  util_rand_get_seed(env, &state);
  EXPECT_EQ(state, 12345u);
  load_perturb_data(env, p2);
  const LpData *a = p1->lpdata, *b = p2->lpdata, *o = orig->lpdata;
  int moved = 0;
  // Takes the value from the first perturbed copy, from the second, and from the untouched model.
  // For an original value of 8 the step may reach 9 times 1e-15, and rounding adds up to 1.84e-15,
  // so a difference of about 1.08e-14 is accepted.
  auto check = [&](double got, double again, double was) {
    EXPECT_EQ(got, again);
    // One rounding of the sum on top of the step itself.
    EXPECT_LE(std::fabs(got - was), (std::fabs(was) + 1) * 1e-15 + std::fabs(was) * 2.3e-16);
    if (std::fabs(was) < 1e-13) {
      EXPECT_EQ(got, was);
    }
    moved += got != was;
  };
  for (int32_t i = 0; i < 4; ++i) check(a->rhs[i], b->rhs[i], o->rhs[i]);
  for (int32_t j = 0; j < 3; ++j) {
    check(a->obj[j], b->obj[j], o->obj[j]);
    // Bounds are left exactly as given; only right-hand sides, objective and matrix values are
    // perturbed.
    EXPECT_EQ(a->lb[j], o->lb[j]);
    EXPECT_EQ(a->ub[j], o->ub[j]);
    // One set of positions serves all three matrices because they were built from the same
    // specification and so share a layout.
    for (int64_t k = o->matbeg[j]; k < o->matbeg[j] + o->matcnt[j]; ++k)
      check(a->matval[k], b->matval[k], o->matval[k]);
  }
  // Without a lower bound on the changed values, a perturbation that did nothing would pass.
  EXPECT_GT(moved, 10);
  load_freeprob(env, &p1);
  load_freeprob(env, &p2);
  load_freeprob(env, &orig);
}

// Special ordered sets come through a permutation with the model: each
// member still names the column it named, wherever that moved.
TEST_F(LoadTest, PermutationCarriesSpecialOrderedSets) {
  ModelSpec s = small_model();
  s.ctype = "CIB";
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  // One set of type 1 with two members, x0 and x2, weighted 1 and 2.
  const ZLVNNZ sosbeg[] = {0};
  const int sosind[] = {0, 2};
  const double soswt[] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", sosbeg, sosind, soswt, nullptr), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1088, 3), 0);
  ASSERT_EQ(load_permute(env, lp), 0);
  auto name_of = [&](int j) { return std::string(nameset_getname(lp->lpdata->colnames, j)); };
  int moved = 0;
  // The set check means little unless some column has moved, since unchanged indices would then be
  // right by accident.
  for (int j = 0; j < 3; ++j) moved += name_of(j) != "x" + std::to_string(j);
  EXPECT_GT(moved, 0);
  ASSERT_EQ(ZLVgetnumsos(handle, lp), 1);
  ZLVNNZ nz = 0, beg = 0, surplus = 0;
  char type = 0;
  int ind[2] = {-1, -1};
  double wt[2] = {0, 0};
  ASSERT_EQ(ZLVgetsos(handle, lp, &nz, &type, &beg, ind, wt, 2, &surplus, 0, 0), 0);
  ASSERT_EQ(nz, 2);
  // Members come back in the order given, each beside its own weight, although their column
  // numbers may now run the other way.
  EXPECT_EQ(name_of(ind[0]), "x0");
  EXPECT_EQ(name_of(ind[1]), "x2");
  EXPECT_EQ(wt[1], 2.0);
  load_freeprob(env, &lp);
}

// The quadratic objective, quadratic constraints, indicator constraints,
// lazy constraints and user cuts come through a permutation with the model:
// every index still names the column it named.
TEST_F(LoadTest, PermutationCarriesTheOtherModelParts) {
  ModelSpec s = small_model();
  s.ctype = "CIB";
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  // Q: x0^2 + x0 x2 (both halves) + 3 x2^2.
  const ZLVNNZ qbeg[] = {0, 2, 2};
  const int qcnt[] = {2, 0, 2};
  const int qind[] = {0, 2, 0, 2};
  const double qval[] = {1, 0.5, 0.5, 3};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, qval), 0);
  // The quadratic constraint takes its linear part as index and value arrays, and its quadratic
  // part as row, column and value triples.
  const int li[] = {1};
  const double lv[] = {2};
  const int qr[] = {0}, qc[] = {2};
  const double qv[] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 1, 9, 'L', li, lv, qr, qc, qv, "qc"), 0);
  const int ii[] = {0, 1};
  const double iv[] = {1, -1};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 2, 0, 2, 4, 'L', ii, iv, "ind"), 0);
  // These arrays serve both the lazy constraint and the user cut. The values double as right-hand
  // sides, of which one is read because there is a single row.
  const ZLVNNZ rb[] = {0};
  const int ri[] = {2, 0};
  const double rv[] = {1, 1};
  // The calls take arrays of non-const character pointers, so the names are kept in writable
  // arrays instead of literals.
  char lname[] = "lz", uname[] = "uc";
  char *ln[] = {lname}, *un[] = {uname};
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 2, rv, "L", rb, ri, rv, ln), 0);
  ASSERT_EQ(ZLVaddusercuts(handle, lp, 1, 2, rv, "G", rb, ri, rv, un), 0);
  ASSERT_EQ(zlvparams_set_int(env, 1088, 3), 0);
  ASSERT_EQ(load_permute(env, lp), 0);
  auto name_of = [&](int j) { return std::string(nameset_getname(lp->lpdata->colnames, j)); };
  // Finds where a named column is now, or -1 if it is gone, which no valid index can equal.
  auto col = [&](const std::string &name) {
    for (int j = 0; j < 3; ++j)
      if (name_of(j) == name) return j;
    return -1;
  };
  int moved = 0;
  for (int j = 0; j < 3; ++j) moved += name_of(j) != "x" + std::to_string(j);
  EXPECT_GT(moved, 0);
  // Q(x0, x2) = 0.5 and Q(x2, x2) = 3 wherever the columns went.
  ZLVNNZ beg[3] = {0, 0, 0}, surplus = 0;
  int ind[8] = {};
  double val[8] = {};
  ZLVNNZ nzcnt = 0;
  ASSERT_EQ(ZLVgetquad(handle, lp, &nzcnt, beg, ind, val, 8, &surplus, 0, 2), 0);
  ASSERT_EQ(nzcnt, 4);
  std::map<std::pair<std::string, std::string>, double> q;
  // The query returns column starts but no final end, so the last column runs to the total count.
  // Keying the values by name makes the checks independent of where the columns went.
  for (int j = 0; j < 3; ++j)
    for (ZLVNNZ t = beg[j]; t < (j < 2 ? beg[j + 1] : nzcnt); ++t) q[{name_of(ind[t]), name_of(j)}] = val[t];
  EXPECT_EQ(q[std::make_pair(std::string("x0"), std::string("x2"))], 0.5);
  EXPECT_EQ(q[std::make_pair(std::string("x2"), std::string("x2"))], 3.0);
  EXPECT_EQ(q[std::make_pair(std::string("x0"), std::string("x0"))], 1.0);
  // The quadratic constraint: 2 x1 + x0 x2 <= 9.
  int lin = 0, lind[2] = {}, qrow[2] = {}, qcol[2] = {}, lsur = 0;
  ZLVNNZ quad = 0, qsur = 0;
  double rhs = 0, lval[2] = {}, qvl[2] = {};
  char sense = 0;
  ASSERT_EQ(ZLVgetqconstr(handle, lp, &lin, &quad, &rhs, &sense, lind, lval, 2, &lsur, qrow, qcol, qvl, 2, &qsur, 0), 0);
  ASSERT_EQ(lin, 1);
  EXPECT_EQ(name_of(lind[0]), "x1");
  ASSERT_EQ(quad, 1);
  // A product has no fixed order of its two factors, so the names are compared as a set.
  std::set<std::string> pair{name_of(qrow[0]), name_of(qcol[0])};
  EXPECT_EQ(pair, (std::set<std::string>{"x0", "x2"}));
  // The indicator: x2 = 1 -> x0 - x1 <= 4.
  int indvar = -1, comp = -1, nz = 0, isur = 0, iind[2] = {};
  double irhs = 0, ival[2] = {};
  char isense = 0;
  ASSERT_EQ(ZLVgetindconstr(handle, lp, &indvar, &comp, &nz, &irhs, &isense, iind, ival, 2, &isur, 0), 0);
  EXPECT_EQ(indvar, col("x2"));
  ASSERT_EQ(nz, 2);
  // The order of the two entries is left open; what matters is that 1 stays with x0 and -1 with
  // the other column.
  for (int t = 0; t < 2; ++t) EXPECT_EQ(ival[t], name_of(iind[t]) == "x0" ? 1.0 : -1.0);
  // Lazy constraints and user cuts: x2 + x0, names kept.
  for (int which = 0; which < 2; ++which) {
    int kind = 0;
    ZLVLONG rows = 0, nnz = 0;
    const double *r = nullptr, *v = nullptr;
    const char *sn = nullptr;
    const ZLVLONG *b = nullptr;
    const int *ix = nullptr;
    // The two queries share a signature and the same expected content, so one body covers both.
    // They hand out pointers to the stored arrays instead of filling buffers.
    ASSERT_EQ((which == 0 ? ZLVEgetlazyconstraints : ZLVEgetusercuts)(handle, lp, &kind, &rows, &nnz, &r,
                                                                       &sn, &b, &ix, &v),
              0);
    ASSERT_EQ(rows, 1);
    ASSERT_EQ(nnz, 2);
    EXPECT_EQ((std::set<std::string>{name_of(ix[0]), name_of(ix[1])}), (std::set<std::string>{"x0", "x2"}));
  }
  load_freeprob(env, &lp);
}

// The specification plants one tiny matrix entry and one tiny bound. Cleanup removes the entry
// from its column but sets the bound to zero, as a bound cannot be absent.
TEST_F(LoadTest, CleanupRemovesTinyEntries) {
  ModelSpec s = small_model();
  s.val[1] = 5e-10;
  s.lb[0] = -1e-12;
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  // With a tolerance of zero nothing counts as tiny, so all three entries and the bound of -1e-12
  // stay.
  ASSERT_EQ(ZLVcleanup(handle, lp, 0.0), 0);
  EXPECT_EQ(lp->lpdata->matcnt[0], 3);
  EXPECT_EQ(lp->lpdata->lb[0], -1e-12);
  ASSERT_EQ(ZLVcleanup(handle, lp, 1e-9), 0);
  EXPECT_EQ(column(lp, 0), (std::vector<std::pair<int32_t, double>>{{0, 1}, {3, 1}}));
  // Closing the gap shortens the column from three entries to two, and the stored end must follow
  // the count.
  EXPECT_EQ(lp->lpdata->matend[0], lp->lpdata->matbeg[0] + 2);
  EXPECT_EQ(lp->lpdata->lb[0], 0.0);
  EXPECT_EQ(lp->lpdata->ub[1], 5.0);
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, CleanupReachesSecondaryObjectives) {
  ZLVLP *lp = build(small_model());
  ASSERT_NE(lp, nullptr);
  const double nan = std::nan("");
  // The second objective has index 1. It is stored apart from the main one, so cleanup has to
  // visit it separately.
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int ind[] = {0, 1};
  const double val[] = {5e-10, 3.0};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 2, ind, val, nan, nan, -1, nan, nan, nullptr), 0);
  auto secondary = [&] {
    // Filling with -1 shows up an entry that the query failed to write.
    std::vector<double> c(2, -1);
    EXPECT_EQ(ZLVmultiobjgetobj(handle, lp, 1, c.data(), 0, 1, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              0);
    return c;
  };
  ASSERT_EQ(ZLVcleanup(handle, lp, 0.0), 0);
  EXPECT_EQ(secondary(), (std::vector<double>{5e-10, 3.0}));
  ASSERT_EQ(ZLVcleanup(handle, lp, 1e-9), 0);
  // The removed coefficient reads back as 0 because this query returns one value per column,
  // stored or not.
  EXPECT_EQ(secondary(), (std::vector<double>{0.0, 3.0}));
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, CleanupReachesTheQuadraticParts) {
  ZLVLP *lp = build(small_model());
  ASSERT_NE(lp, nullptr);
  // Q = [2 5e-10; 5e-10 1e-12] over x0, x1: only the 2 stays.
  const ZLVNNZ qbeg[] = {0, 2, 4};
  const int qcnt[] = {2, 2, 0};
  const int qind[] = {0, 1, 0, 1};
  const double qval[] = {2, 5e-10, 5e-10, 1e-12};
  ASSERT_EQ(ZLVcopyquad(handle, lp, qbeg, qcnt, qind, qval), 0);
  // x0 + 5e-10 x1 + x0^2 + 1e-12 x1^2 <= 4: one linear and one quadratic term stay.
  const int li[] = {0, 1};
  const double lv[] = {1, 5e-10};
  const int qr[] = {0, 1}, qc[] = {0, 1};
  const double qv[] = {1, 1e-12};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 2, 2, 4.0, 'L', li, lv, qr, qc, qv, "q"), 0);
  ASSERT_EQ(ZLVcleanup(handle, lp, 0.0), 0);
  // A cleanup with tolerance zero keeps all four quadratic entries, which shows that the later
  // drop comes from the tolerance.
  EXPECT_EQ(ZLVgetnumqpnz(handle, lp), 4);
  ASSERT_EQ(ZLVcleanup(handle, lp, 1e-9), 0);
  EXPECT_EQ(ZLVgetnumqpnz(handle, lp), 1);
  EXPECT_EQ(ZLVgetnumquad(handle, lp), 1);
  ZLVNNZ nz = 0, beg[2] = {-1, -1}, surplus = -1;
  int ind[4] = {-1, -1, -1, -1};
  double val[4] = {0, 0, 0, 0};
  ASSERT_EQ(ZLVgetquad(handle, lp, &nz, beg, ind, val, 4, &surplus, 0, 1), 0);
  EXPECT_EQ(nz, 1);
  EXPECT_EQ(ind[0], 0);
  EXPECT_EQ(val[0], 2.0);
  int lincnt = -1, linsurplus = -1;
  ZLVNNZ quadcnt = -1, quadsurplus = -1;
  double rhs = 0;
  char sense = 0;
  int gli[2], gqr[2], gqc[2];
  double glv[2], gqv[2];
  // The linear and the quadratic part of a constraint are cleaned separately: 5e-10 and 1e-12 go,
  // and the two coefficients of 1 on x0 stay.
  ASSERT_EQ(ZLVgetqconstr(handle, lp, &lincnt, &quadcnt, &rhs, &sense, gli, glv, 2, &linsurplus,
                          gqr, gqc, gqv, 2, &quadsurplus, 0),
            0);
  EXPECT_EQ(lincnt, 1);
  EXPECT_EQ(quadcnt, 1);
  EXPECT_EQ(gli[0], 0);
  EXPECT_EQ(gqv[0], 1.0);
  load_freeprob(env, &lp);
}

TEST_F(LoadTest, CleanupMeasuresTheModelAsGivenWhileScaled) {
  // Scaling divides the 2e-9 entry by the large factors of its row and
  // column, which would take it below the tolerance.
  ModelSpec s = small_model();
  s.val[0] = 1000;
  s.val[1] = 5e-10;
  s.val[3] = 2e-9;
  s.val[4] = 1000;
  ZLVLP *lp = build(s);
  ASSERT_NE(lp, nullptr);
  load_scale(env, lp, 1);
  // If the model were not really scaled, the checks below would pass without testing the scaled
  // path.
  ASSERT_TRUE(ouris_is_scaled(lp));
  ASSERT_EQ(ZLVcleanup(handle, lp, 1e-9), 0);
  double v = -1;
  ASSERT_EQ(ZLVgetcoef(handle, lp, 0, 1, &v), 0);
  // 2e-9 exceeds the tolerance of 1e-9 in the units the caller gave, so it stays. The comparison
  // is exact, so undoing the scaling must not disturb the value.
  EXPECT_EQ(v, 2e-9);
  ASSERT_EQ(ZLVgetcoef(handle, lp, 1, 0, &v), 0);
  // 5e-10 is below the tolerance in the caller's units, so it is removed and reads as zero.
  EXPECT_EQ(v, 0.0);
  ASSERT_EQ(ZLVgetcoef(handle, lp, 0, 0, &v), 0);
  EXPECT_EQ(v, 1000.0);
  load_freeprob(env, &lp);
}

// The class depends on right-hand sides, senses and entry counts per column. Neighbouring cases
// often differ in one input, so a failing row points to the rule that broke.
TEST_F(LoadTest, StructureClass) {
  struct Case {
    const char *what;
    std::vector<double> rhs;
    std::string sense;
    std::vector<int32_t> cnt;  // entries per column, all of value 1, rows 0.. in turn
    std::string ctype;
    int expected;
  };
  // With the same right-hand sides and senses, counts of 4, 2, 2 give class 6 and counts of 4, 2,
  // 1 give class 2. The final case repeats the class 6 data and adds column types, which brings
  // the class to 0.
  const Case cases[] = {
      {"all rhs 0, columns of 4", {0, 0, 0, 0}, "EEEE", {4, 4}, "", 3},
      {"no rhs 0", {1, -1, 1, 1}, "EEEE", {4, 2}, "", 1},
      {"rhs +-1 equals common count", {0, 1, -1, 0}, "EEEE", {4, 2, 2}, "", 6},
      {"rhs +-1, counts differ", {0, 1, -1, 0}, "EEEE", {4, 2, 1}, "", 2},
      {"no column of 4, some rhs 1", {0, 1, 0, 0}, "EEEE", {2, 3}, "", 2},
      {"inequality, largest count 3", {0, 1, 0, 0}, "EELE", {3, 2}, "", 5},
      {"inequality, largest count 2", {0, 1, 0, 0}, "EELE", {2, 2}, "", 4},
      {"inequality, largest count 4", {0, 1, 0, 0}, "EELE", {4, 2}, "", 0},
      {"column types", {0, 1, -1, 0}, "EEEE", {4, 2, 2}, "CCI", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ModelSpec s;
    s.rhs = c.rhs;
    s.sense = c.sense;
    s.ctype = c.ctype;
    // Columns are packed one behind the other: counts of 4, 2 and 2 give starts 0, 4 and 6. Each
    // column fills rows from 0 downwards, so its count must not exceed the number of rows.
    int64_t pos = 0;
    for (int32_t k : c.cnt) {
      s.obj.push_back(0);
      s.lb.push_back(0);
      s.ub.push_back(1);
      s.beg.push_back(pos);
      s.cnt.push_back(k);
      for (int32_t q = 0; q < k; ++q) {
        s.ind.push_back(q);
        s.val.push_back(1);
      }
      pos += k;
    }
    ZLVLP *lp = build(s);
    ASSERT_NE(lp, nullptr);
    load_structure_class(lp);
    EXPECT_EQ(lp->lpdata->structure_class, c.expected);
    // The class is a cached result, and the reset must bring back the value of a new problem.
    load_reset_structure_class(lp);
    EXPECT_EQ(lp->lpdata->structure_class, -1);
    load_freeprob(env, &lp);
  }
}

TEST_F(LoadTest, RefactorIntervalAndProblemType) {
  int32_t interval = 0, automatic = -1;
  load_get_refactor_interval(env, &interval, &automatic);
  EXPECT_EQ(interval, 10000);
  EXPECT_EQ(automatic, 1);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_REINV, 50), 0);
  load_get_refactor_interval(env, &interval, &automatic);
  // A setting of 50 gives an interval of 49, one less than the parameter, and turns the automatic
  // choice off.
  EXPECT_EQ(interval, 49);
  EXPECT_EQ(automatic, 0);

  ModelSpec s = small_model();
  ZLVLP *lp = build(s);
  EXPECT_EQ(lp->probtype, ZLV_PROB_LP);
  // Giving column types is what makes the same data a mixed-integer problem. One of the three
  // columns is not continuous, hence the count of 1.
  s.ctype = "CCI";
  ZLVLP *mip = build(s);
  EXPECT_EQ(mip->probtype, ZLV_PROB_MILP);
  EXPECT_EQ(mip->lpdata->nonc_count, 1);
  EXPECT_EQ(mip->lpdata->ctype[3], 'C');  // the range column
  EXPECT_TRUE(ouris_is_mip(mip));
  load_freeprob(env, &lp);
  load_freeprob(env, &mip);
}

TEST_F(LoadTest, NameSetsFollowTheCounts) {
  ModelSpec s = small_model();
  // The sample model brings its own names, so they are removed to make the layer generate a set.
  s.colnames.clear();
  s.rownames.clear();
  ZLVLP *lp = build(s);
  EXPECT_FALSE(ouris_has_colnames(lp));
  ASSERT_EQ(load_colnames_set(env, lp), 0);
  ASSERT_EQ(load_rownames_set(env, lp), 0);
  EXPECT_TRUE(ouris_has_colnames(lp));
  EXPECT_EQ(nameset_count(lp->lpdata->colnames), 3);
  EXPECT_EQ(nameset_count(lp->lpdata->rownames), 4);
  // Generated names count from one while indices count from zero, so index 2 is x3 and the first
  // row is c1.
  EXPECT_STREQ(nameset_getname(lp->lpdata->colnames, 2), "x3");
  EXPECT_STREQ(nameset_getname(lp->lpdata->rownames, 0), "c1");
  load_freeprob(env, &lp);
}

}  // namespace

// The MIP and multi-objective layers fill the problem layer's tables when
// they make the record a table serves; the problem layer answers through
// them as the layers themselves would.
TEST_F(LoadTest, LayersRegisterTheirTablesWithTheirRecords) {
  ZLVLP *lp = build(small_model());
  ASSERT_NE(lp, nullptr);
  ObjectiveSet *set = nullptr;
  // The record has to be made before the table is looked up, because making it is what fills the
  // table.
  ASSERT_EQ(zlvmultiobj_ensure(env, lp, &set), 0);
  const LoadAnalysisSlot *objective = load_link_slot<LoadAnalysisSlot>();
  ASSERT_NE(objective, nullptr);
  EXPECT_EQ(objective->is_multiobj(lp), zlvmultiobj_is_multiobj(lp));
  EXPECT_EQ(load_is_multiobj(lp), zlvmultiobj_is_multiobj(lp));
  EXPECT_EQ(load_objective_name(set, 0), zlvmultiobj_name(set, 0));
  // An index without an objective gives null instead of reading past the set.
  EXPECT_EQ(load_objective_name(set, 5), nullptr);

  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  const LoadMipSlot *mip = load_link_slot<LoadMipSlot>();
  ASSERT_NE(mip, nullptr);
  // Freshly reset MIP data holds neither an incumbent nor a search state, so both queries answer 0
  // through the table.
  EXPECT_EQ(mip->has_incumbent(lp), 0);
  EXPECT_EQ(mip->has_search_state(lp), 0);
  load_freeprob(env, &lp);
}

// A copy holds the source's columns whatever their storage: packed from the
// first entry, packed behind an unused head, or with room between columns
// and an empty column. Both the caller's clone and the working copy of a
// worker read back the source's columns entry by entry.
TEST(LoadCopyMatrix, CopiesHoldTheColumnsWhateverTheirStorage) {
  struct Layout {
    const char *name;
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val;
  };
  // Unused slots hold 9, a value no real column contains, so a copy that took them in would show
  // it. In the third layout slots 2 and 3 are unused, and the empty middle column shares its
  // start, 4, with the last column.
  const Layout layouts[] = {
      {"packed", {0, 2, 3}, {2, 1, 2}, {0, 1, 1, 0, 1}, {1, 2, 3, 4, 5}},
      {"unused head", {2, 4, 5}, {2, 1, 2}, {0, 0, 0, 1, 1, 0, 1}, {9, 9, 1, 2, 3, 4, 5}},
      {"room and an empty column",
       {0, 4, 4},
       {2, 0, 2},
       {0, 1, 0, 0, 0, 1},
       {1, 2, 9, 9, 4, 5}},
  };
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  const double obj[] = {1, 2, 3}, rhs[] = {1, 2}, lb[] = {0, 0, 0}, ub[] = {4, 5, 6};
  for (const Layout &l : layouts) {
    SCOPED_TRACE(l.name);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "layout");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 2, 1, obj, rhs, "LG", l.beg.data(), l.cnt.data(), l.ind.data(),
                        l.val.data(), lb, ub, nullptr),
              0);
    // Reads all three columns back in packed form. The starts refer to the output buffers, not to
    // the problem's storage, so problems with different layouts can be compared. Eight slots are
    // enough, as no layout has more than five real entries.
    auto columns = [&](ZLVCLPptr p) {
      ZLVNNZ nz = 0, surplus = 0, beg[3] = {};
      int ind[8] = {};
      double val[8] = {};
      EXPECT_EQ(ZLVgetcols(env, p, &nz, beg, ind, val, 8, &surplus, 0, 2), 0);
      std::vector<std::pair<int, double>> out;
      for (ZLVNNZ k = 0; k < nz; ++k) out.emplace_back(ind[k], val[k]);
      return std::make_pair(std::vector<ZLVNNZ>(beg, beg + 3), out);
    };
    const auto want = columns(lp);
    // Five entries are expected when the middle column is filled and four when it is empty. This
    // checks the source itself before it serves as the reference for both copies.
    EXPECT_EQ(want.second.size(), 4u + (l.cnt[1] > 0 ? 1u : 0u));
    ZLVLPptr clone = ZLVcloneprob(env, lp, &st);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(columns(clone), want);
    ZLVLP *work = load_clone_problem_for_node(env, lp, 0, &st);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(columns(work), want);
    // The stored nonzero count must match as well, since it is kept apart from the columns just
    // compared.
    EXPECT_EQ(ZLVgetnumnz(env, work), ZLVgetnumnz(env, lp));
    load_freeprob(env, &work);
    ZLVfreeprob(env, &clone);
    ZLVfreeprob(env, &lp);
  }
  // The problems of every layout are freed inside the loop, so the environment is closed last,
  // with none left in it.
  ZLVcloseZELVO(&env);
}
