// Semi-continuous and semi-integer columns rewritten with binaries, alone
// and inside a full linearisation.
#include <cmath>

#include "gcfixture.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipstruct/mipsemi.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/nameset32.h"
#include "support/failalloc.h"

namespace {

class Semi : public GcTest {
 protected:
  void SetUp() override {
    GcTest::SetUp();
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(handle, &res, &warn, &err, &log), 0);
    ZLVaddfuncdest(handle, warn, &warnings, collect);
  }
  void TearDown() override {
    if (lp != nullptr) preutil_free_attachments(env, lp);
    GcTest::TearDown();
  }
  // One new column of type t in [lb, ub]; its index.
  int semi(char t, double lb, double ub, const char *name = nullptr) {
    const char *names[] = {name};
    EXPECT_EQ(ZLVnewcols(handle, lp, 1, nullptr, &lb, &ub, &t, name != nullptr ? const_cast<char **>(names) : nullptr), 0);
    EXPECT_EQ(cache_sync_lp(env, lp), 0);
    return lp->lpdata->cols - 1;
  }
  // Whether x (original columns) with some value of every added binary is
  // feasible for the rows and the indicator constraints.
  bool admits(std::vector<double> x, int first) {
    const LpData *d = lp->lpdata;
    const int nb = d->cols - first;
    x.resize(size_t(d->cols), 0.0);
    for (int mask = 0; mask < (1 << nb); ++mask) {
      for (int b = 0; b < nb; ++b) x[size_t(first + b)] = (mask >> b) & 1;
      bool ok = true;
      for (int j = 0; ok && j < d->cols; ++j) ok = x[size_t(j)] >= d->lb[j] - 1e-9 && x[size_t(j)] <= d->ub[j] + 1e-9;
      std::vector<double> act(size_t(d->rows), 0.0);
      for (int j = 0; j < d->cols; ++j)
        for (int64_t t = d->matbeg[j]; t < d->matbeg[j] + d->matcnt[j]; ++t)
          act[size_t(d->matind[t])] += d->matval[t] * x[size_t(j)];
      for (int i = 0; ok && i < d->rows; ++i) {
        const double a = act[size_t(i)], r = d->rhs[i];
        ok = d->sense[i] == 'L' ? a <= r + 1e-9 : d->sense[i] == 'G' ? a >= r - 1e-9 : std::abs(a - r) <= 1e-9;
      }
      for (int i = 0; ok && i < mipbblin_gc_count(env, lp, GC_KIND_INDICATOR); ++i) {
        void *r = nullptr;
        EXPECT_EQ(mipbblin_gc_getdata(env, lp, GC_KIND_INDICATOR, i, &r), 0);
        ok = constraints_indicator_ops.satisfied(env, r, x.data()) != 0;
      }
      if (ok) return true;
    }
    return false;
  }
  std::string warnings;
};

TEST_F(Semi, UpperBoundDecidesRowOrIndicator) {
  struct Case {
    double ub;
    int emphasis;
    bool row;
  } cases[] = {{9999, 0, true}, {10000, 0, false}, {1e20, 0, false}, {9.5, 1, true}, {10, 1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ub);
    ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_NUMERICALEMPHASIS, c.emphasis), 0);
    const int j = semi('S', 2, c.ub);
    const int n = lp->lpdata->cols, m = lp->lpdata->rows;
    const int nonc = lp->lpdata->nonc_count;
    ASSERT_EQ(mipsemi_reformulate(env, lp), 0);
    const LpData *d = lp->lpdata;
    EXPECT_EQ(d->cols, n + 1);
    EXPECT_EQ(d->ctype[n], 'B');
    EXPECT_EQ(d->ctype[j], 'C');
    EXPECT_EQ(d->nonc_count, nonc);  // one 'S' gone, one 'B' added
    EXPECT_EQ(d->lb[j], 0.0);
    EXPECT_EQ(d->ub[j], c.ub);
    EXPECT_EQ(d->rows, m + (c.row ? 2 : 1));
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_INDICATOR), c.row ? 0 : 1);
    // The rewritten column admits exactly {0} and [2, ub].
    std::vector<double> x(size_t(n), 0.0);
    for (double v : {0.0, 1.0, 1.99, 2.0, 7.0}) {
      x[size_t(j)] = v;
      EXPECT_EQ(admits(x, n), v == 0 || v >= 2) << v;
    }
    // The start completion gives the binary the matching value.
    std::vector<double> p(size_t(d->cols), 0.0);
    p[size_t(j)] = 7;
    ASSERT_EQ(mipbblin_reform_extend(env, lp, p.data()), 0);
    EXPECT_EQ(p[size_t(n)], 1.0);
    preutil_free_attachments(env, lp);
    load_freeprob(env, &lp);
    int st = 0;
    lp = load_createprob(env, &st, "gc");
    ASSERT_NE(lp, nullptr);
  }
}

TEST_F(Semi, NegativeBoundsNamesAndSemiIntegers) {
  // Columns and rows named: every new object carries the prefix.
  const char *rn[] = {"r"};
  const double rhs = 100;
  ASSERT_EQ(ZLVnewrows(handle, lp, 1, &rhs, "L", nullptr, const_cast<char **>(rn)), 0);
  ASSERT_EQ(load_colnames_set(env, lp), 0);
  const int a = semi('S', -3, 5, "a");
  const int b = semi('N', -1, 20000, "b");
  const int c = semi('S', -2, 5, "c");
  const int nonc = lp->lpdata->nonc_count;
  mipsemi_warn_negative_bounds(env, lp);
  EXPECT_EQ(warnings,
            "Warning: Unsupported: Semi-continuous/integer variable 'a' with negative lb: -3\n"
            "Warning: Unsupported: More semi-continous/integer variables with negative lb.\n");
  ASSERT_EQ(mipsemi_reformulate(env, lp), 0);
  const LpData *d = lp->lpdata;
  EXPECT_EQ(d->ctype[a], 'C');
  EXPECT_EQ(d->ctype[b], 'I');
  EXPECT_EQ(d->ctype[c], 'C');
  EXPECT_EQ(d->nonc_count, nonc + 3 - 2);
  for (int j : {a, b, c}) EXPECT_EQ(d->lb[j], 0.0);
  EXPECT_STREQ(nameset_getname(d->colnames, 13), "SCBV_a");
  EXPECT_STREQ(nameset_getname(d->colnames, 15), "SCBV_c");
  // Rows: a's two, b's lower-bound row (b has an indicator), c's two.
  ASSERT_EQ(d->rows, 6);
  EXPECT_STREQ(nameset_getname(d->rownames, 1), "SCLB_a");
  EXPECT_STREQ(nameset_getname(d->rownames, 2), "SCUB_a");
  EXPECT_STREQ(nameset_getname(d->rownames, 3), "SCLB_b");
  EXPECT_STREQ(nameset_getname(d->rownames, 4), "SCLB_c");
  EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_INDICATOR), 1);
  EXPECT_STREQ(mipbblin_gc_getname(env, lp, GC_KIND_INDICATOR, 0), "SCUB_b");
  // The lower-bound rows use 0 for the negative bounds: x - 0·z >= 0.
  std::vector<double> x(size_t(13), 0.0);
  x[size_t(a)] = 0.5;
  x[size_t(b)] = 3;
  EXPECT_TRUE(admits(x, 13));
}

// An allocation failing anywhere in the rewrite leaves the problem as it
// was given: no added columns, rows, indicators or records, and the types
// and (negative) lower bounds unchanged.
TEST_F(Semi, FailureLeavesProblemAsGiven) {
  const double rhs = 100;
  ASSERT_EQ(ZLVnewrows(handle, lp, 1, &rhs, "L", nullptr, nullptr), 0);
  ASSERT_EQ(load_colnames_set(env, lp), 0);
  semi('S', -3, 5, "a");
  semi('N', 2, 20000, "b");
  const int n = lp->lpdata->cols, m = lp->lpdata->rows;
  const std::string types(lp->lpdata->ctype, size_t(n));
  const std::vector<double> lower(lp->lpdata->lb, lp->lpdata->lb + n);
  zelvo_test::FailAllocator fa;
  Allocator *normal = env->allocator;
  int failures = 0, st = 1001;
  for (int64_t k = 1; k < 400 && st != 0; ++k) {
    fa.set_fail_at(k + fa.requests());
    env->allocator = fa.get();
    st = mipsemi_reformulate(env, lp);
    env->allocator = normal;
    if (st == 0) break;
    SCOPED_TRACE(k);
    ++failures;
    EXPECT_EQ(st, 1001);
    const LpData *d = lp->lpdata;
    ASSERT_EQ(d->cols, n);
    EXPECT_EQ(d->rows, m);
    EXPECT_EQ(mipbblin_gc_count(env, lp, GC_KIND_INDICATOR), 0);
    EXPECT_EQ(lp->attach_head, nullptr);
    EXPECT_EQ(std::string(d->ctype, size_t(n)), types);
    EXPECT_EQ(std::vector<double>(d->lb, d->lb + n), lower);
  }
  EXPECT_EQ(st, 0) << failures;
  EXPECT_GT(failures, 3);
  EXPECT_EQ(lp->lpdata->cols, n + 2);
}

TEST_F(Semi, NothingToRewrite) {
  ASSERT_EQ(mipsemi_reformulate(env, lp), 0);
  EXPECT_EQ(lp->mipdata, nullptr);
  EXPECT_EQ(lp->lpdata->cols, 10);
  EXPECT_EQ(block(), nullptr);
}

TEST_F(Semi, CompletingAStart) {
  struct Case {
    double lower, value;
    int integer, mark_j, mark_z;
    double z;
    int want_j, want_z;
  } cases[] = {
      {4, 1.9, 0, 1, 0, 0, -1, 1}, {4, 2.0, 0, 1, 0, 1, -1, 1}, {0, 0.0, 0, 1, 0, 1, -1, 1},
      {4, 5.0, 0, 2, 0, 1, 2, 1},  {4, 5.0, 1, 1, -1, 1, 1, -1}, {4, 5.0, 0, 0, 0, -7, -1, 1},
  };
  for (const Case &c : cases) {
    const SemiReformRecord r{0, 1, c.lower, c.integer};
    double v[2] = {c.value, -7};
    int32_t marks[2] = {c.mark_j, c.mark_z};
    ASSERT_EQ(mipsemi_complete_start(env, &r, v, marks), 0);
    EXPECT_EQ(v[1], c.z) << c.lower << " " << c.value;
    EXPECT_EQ(marks[0], c.want_j);
    EXPECT_EQ(marks[1], c.want_z);
  }
}

TEST_F(Semi, PriorityOrderGrows) {
  const int j = semi('S', 1, 5);
  const int ind[] = {3, j}, pri[] = {7, 9}, dir[] = {1, -1};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 2, ind, pri, dir), 0);
  ASSERT_EQ(mipsemi_reformulate(env, lp), 0);
  const PriorityOrder *o = lp->mipdata->order;
  ASSERT_EQ(o->count, 3);
  EXPECT_EQ(o->indices[2], 11);
  EXPECT_EQ(o->priority[2], 9);
  EXPECT_EQ(o->direction[2], -1);
}

// Several semi columns: each binary takes the priority and direction of its
// column's first entry in the order, 0 for a column the order leaves out;
// a failing allocation on the way leaves the order's count as it was.
TEST_F(Semi, PriorityOrderTakesFirstEntryPerColumn) {
  const int a = semi('S', 1, 5), b = semi('N', 2, 8), c = semi('S', 1, 3);
  const int n = lp->lpdata->cols;
  const int ind[] = {c, 3, a, c}, pri[] = {4, 7, 9, 1}, dir[] = {-1, 1, 1, 1};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 4, ind, pri, dir), 0);
  zelvo_test::FailAllocator fa;
  Allocator *normal = env->allocator;
  int st = 1001;
  for (int64_t k = 1; k < 400 && st != 0; ++k) {
    fa.set_fail_at(k + fa.requests());
    env->allocator = fa.get();
    st = mipsemi_reformulate(env, lp);
    env->allocator = normal;
    if (st != 0) {
      ASSERT_EQ(st, 1001);
      ASSERT_EQ(lp->mipdata->order->count, 4);
      ASSERT_EQ(lp->lpdata->cols, n);
    }
  }
  ASSERT_EQ(st, 0);
  const PriorityOrder *o = lp->mipdata->order;
  ASSERT_EQ(o->count, 7);
  const struct { int index, priority, direction; } want[] = {
      {n, 9, 1}, {n + 1, 0, 0}, {n + 2, 4, -1}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(o->indices[4 + k], want[k].index);
    EXPECT_EQ(o->priority[4 + k], want[k].priority);
    EXPECT_EQ(o->direction[4 + k], want[k].direction);
  }
  (void)b;
}

TEST_F(Semi, FullLinearisationRewritesSemiColumns) {
  // A semi column with a large upper bound becomes an indicator, which the
  // full linearisation rewrites in turn; a min constraint goes too.
  const int s = semi('S', 3, 20000);
  const int y = 1;
  const int64_t beg[] = {0, 1};
  const int32_t opi[] = {2, 3};
  const double opv[] = {1, 1};
  ASSERT_EQ(constraints_minexpr_add(env, lp, y, 2, 2, beg, 1e20, opi, opv, nullptr), 0);
  const int64_t zero[2] = {0, 0};
  const int n = lp->lpdata->cols;
  ASSERT_EQ(mipbblin_linearize(env, lp, nullptr, 0, zero), 0);
  EXPECT_NE(lp->mode_word & MIPBBLIN_MARK_LINEARISED, 0);
  EXPECT_EQ(lp->lpdata->ctype[s], 'C');
  EXPECT_EQ(lp->lpdata->lb[s], 0.0);
  std::vector<double> x(size_t(n), 0.0);
  x[2] = 1;
  x[3] = 2;
  x[1] = 1;
  for (double v : {0.0, 2.0, 3.0, 10.0}) {
    x[size_t(s)] = v;
    EXPECT_EQ(admits(x, n), v != 2.0) << v;
  }
  x[size_t(s)] = 0;
  x[1] = 2;  // not the minimum
  EXPECT_FALSE(admits(x, n));
}

}  // namespace
