// Optimal-face search of a root LP whose basis leaves zero-cost binaries
// fractional on a face that also holds integral optima; clique fixings of
// the clone's column fixer.
#include <gtest/gtest.h>

#include <vector>

#include "structenv.h"
#include "support/failalloc.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipslack.h"
#include "zelvo/env/zlvparams.h"

namespace {

class Face : public StructEnv {
 protected:
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    StructEnv::TearDown();
  }
  // k pairs x_i + 2 t_i >= 0.3, x_i + t_i <= 1 (x_i binary, t_i in
  // [0, 0.15], both of cost 0) and a costed column u in the row u >= 1: the
  // basis holds every x_i basic at 0.3, u basic, the t_i at 0.
  void build(int k) {
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "root");
    ASSERT_EQ(st, 0);
    const int n = 2 * k + 1, m = 2 * k + 1;
    std::vector<double> obj(size_t(n), 0), lb(size_t(n), 0), ub(size_t(n), 0.0), rhs(size_t(m), 0.3);
    std::vector<char> sense(size_t(m), 'G');
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < 2 * k; ++j) {  // x_i, then t_i
      const int i = j % k;
      beg.push_back(ZLVNNZ(ind.size()));
      ind.insert(ind.end(), {i, k + i});
      val.insert(val.end(), {j < k ? 1.0 : 2.0, 1.0});
      cnt.push_back(2);
      ub[size_t(j)] = j < k ? 1 : 0.15;
    }
    for (int i = 0; i < k; ++i) {
      sense[size_t(k + i)] = 'L';
      rhs[size_t(k + i)] = 1;
    }
    beg.push_back(ZLVNNZ(ind.size()));  // u
    ind.push_back(2 * k);
    val.push_back(1);
    cnt.push_back(1);
    obj[size_t(2 * k)] = 1;
    ub[size_t(2 * k)] = 100;
    rhs[size_t(2 * k)] = 1;
    ASSERT_EQ(ZLVcopylp(handle, lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    ctype.assign(size_t(k), 'B');
    ctype.append(size_t(k + 1), 'C');
    std::vector<int> cstat(size_t(n), 0), rstat(size_t(m), 0);
    for (int i = 0; i < k; ++i) {
      cstat[size_t(i)] = 1;
      rstat[size_t(k + i)] = 1;
    }
    cstat[size_t(2 * k)] = 1;
    ASSERT_EQ(ZLVcopybase(handle, lp, cstat.data(), rstat.data()), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVprimopt(handle, lp), 0);
    ASSERT_EQ(ZLVgetstat(handle, lp), 1);
    ASSERT_EQ(fractional(), k);
  }
  int fractional() {
    const int k = int(ctype.size() / 2);
    std::vector<double> x(ctype.size());
    EXPECT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0);
    int c = 0;
    for (int i = 0; i < k; ++i) c += x[size_t(i)] > 1e-6 && x[size_t(i)] < 1 - 1e-6;
    return c;
  }
  // Parameters the search changes, set away from their defaults first.
  void set_params() {
    ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0);
    ZLVsetlongparam(handle, ZLV_PARAM_ITLIM, 12345);
    ZLVsetdblparam(handle, ZLV_PARAM_DETTILIM, 1e7);
    ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, 1e30);
    ZLVsetintparam(handle, ZLV_PARAM_DEPIND, 2);
  }
  void expect_params() {
    int i = -9;
    ZLVLONG l = -9;
    double d = -9;
    ZLVgetintparam(handle, ZLV_PARAM_PREIND, &i);
    EXPECT_EQ(i, 0);
    ZLVgetlongparam(handle, ZLV_PARAM_ITLIM, &l);
    EXPECT_EQ(l, 12345);
    ZLVgetdblparam(handle, ZLV_PARAM_DETTILIM, &d);
    EXPECT_EQ(d, 1e7);
    ZLVgetdblparam(handle, ZLV_PARAM_OBJULIM, &d);
    EXPECT_EQ(d, 1e30);
    ZLVgetdblparam(handle, ZLV_PARAM_OBJLLIM, &d);
    EXPECT_EQ(d, -1e75);
    ZLVgetintparam(handle, ZLV_PARAM_DEPIND, &i);
    EXPECT_EQ(i, 2);
    ZLVgetintparam(handle, ZLV_PARAM_ADVIND, &i);
    EXPECT_EQ(i, 1);
  }
  void expect_data(int k) {
    const int n = 2 * k + 1;
    std::vector<double> lb(size_t(n), 0.0), ub(size_t(n), 0.0), obj(size_t(n), 0.0);
    ZLVgetlb(handle, lp, lb.data(), 0, n - 1);
    ZLVgetub(handle, lp, ub.data(), 0, n - 1);
    ZLVgetobj(handle, lp, obj.data(), 0, n - 1);
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(lb[size_t(j)], 0);
      EXPECT_EQ(ub[size_t(j)], j < k ? 1 : j < 2 * k ? 0.15 : 100);
      EXPECT_EQ(obj[size_t(j)], j == 2 * k ? 1 : 0);
    }
    std::vector<char> s(size_t(2 * k + 1));
    ZLVgetsense(handle, lp, s.data(), 0, 2 * k);
    for (int i = 0; i <= 2 * k; ++i) EXPECT_EQ(s[size_t(i)], i < k || i == 2 * k ? 'G' : 'L');
  }
  ZLVLPptr lp = nullptr;
  std::string ctype;
};

// Twelve fractional binaries: the clone pushes them to 0, the root LP takes
// that basis and ends optimal at its objective with its data unchanged.
// Presolve keeps to primal reductions, which leave the t_i free in the
// clone (with a zero objective its dual reductions may fix them at 0).
TEST_F(Face, FindsIntegralOptimum) {
  ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1);
  build(12);
  double obj0 = 0;
  ZLVgetobjval(handle, lp, &obj0);
  set_params();
  EXPECT_EQ(mipslack_face_search(env, nullptr, lp, ctype.c_str()), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 1);
  EXPECT_EQ(fractional(), 0);
  double obj = 0;
  ZLVgetobjval(handle, lp, &obj);
  EXPECT_NEAR(obj, obj0, 1e-9);
  expect_data(12);
  expect_params();
}

// The clone and root re-solves are simplex runs on the calling thread, not
// the top-level optimise frame: a generic callback registered on the root
// LP (which that frame refuses outside a worker) does not stop them.
int no_callback(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

TEST_F(Face, SolvesRunOnTheCallingThread) {
  ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1);
  build(12);
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_THREAD_UP, no_callback, nullptr), 0);
  EXPECT_EQ(mipslack_face_search(env, nullptr, lp, ctype.c_str()), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 1);
  EXPECT_EQ(fractional(), 0);
  expect_data(12);
}

// Nine candidates are too few: the root LP keeps its solution.
TEST_F(Face, TooFewCandidates) {
  build(9);
  set_params();
  EXPECT_EQ(mipslack_face_search(env, nullptr, lp, ctype.c_str()), 0);
  EXPECT_EQ(fractional(), 9);
  expect_data(9);
  expect_params();
}

// The same seed gives the same basis.
TEST_F(Face, Deterministic) {
  std::vector<int> first;
  for (int rep = 0; rep < 2; ++rep) {
    build(14);
    ASSERT_EQ(mipslack_face_search(env, nullptr, lp, ctype.c_str()), 0);
    std::vector<int> cstat(ctype.size()), rstat(29);
    ASSERT_EQ(ZLVgetbase(handle, lp, cstat.data(), rstat.data()), 0);
    if (rep == 0) first = cstat;
    else EXPECT_EQ(cstat, first);
    ZLVfreeprob(handle, &lp);
  }
}

// A binary fixed at one fixes its free clique partners so that their
// literals are false; fixed partners and a fixing at zero leave them alone.
TEST_F(Face, CliquePartners) {
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, 4, 1, nullptr), 0);
  const int32_t lits[] = {1, 2, -4};  // x0 + x1 + (1 - x3) <= 1
  ASSERT_EQ(mipcliq_add_clique(env, t, 3, lits, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_ensure_lists(env, t), 0);
  const double lo[] = {0, 0, 0, 0}, up[] = {1, 1, 1, 1};
  const char types[] = "BBBB";
  struct Case {
    const char *name;
    int32_t status1, target;
    int32_t fixed;
    int32_t status[4];
  };
  const Case cases[] = {
      {"at one", 1, 2, 3, {2, 0, 1, 2}},
      {"partner already fixed", 0, 2, 2, {2, 0, 1, 2}},
      {"at zero", 1, 0, 1, {0, 1, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t status[4] = {1, c.status1, 1, 1}, cols[4], count = 0, infeasible = 0;
    char kinds[4];
    double vals[4];
    EXPECT_EQ(mipslack_fix_column(t, lo, up, types, status, cols, kinds, vals, &count, 0, c.target, &infeasible,
                                  nullptr),
              c.fixed);
    EXPECT_EQ(count, c.fixed);
    EXPECT_EQ(infeasible, 0);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(status[j], c.status[j]) << j;
    for (int e = 0; e < count; ++e) EXPECT_EQ(vals[e], kinds[e] == 'L' ? 1.0 : 0.0);
  }
  mipcliq_free(env, &t, nullptr);
}

// A clique table without occurrence lists is searched through a copy that
// has them; the fixings are those of the table itself. A table with lists
// needs no copy.
TEST_F(Face, CliqueIndexForATableWithoutLists) {
  CliqueTable *t = nullptr;
  ASSERT_EQ(mipcliq_table_create(env, &t, 5, 0, nullptr), 0);
  const int32_t a[] = {1, 2, -4}, b[] = {1, 5}, c[] = {-1, 3};
  ASSERT_EQ(mipcliq_add_clique(env, t, 3, a, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, b, 0, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, t, 2, c, 0, nullptr, nullptr), 0);
  ASSERT_EQ(t->occ0, nullptr);
  CliqueTable *copy = nullptr;
  ASSERT_EQ(mipslack_clique_index(env, t, &copy), 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->occ1, nullptr);
  EXPECT_EQ(copy->occ_count1[0], 2);  // x0 at one: the first two cliques
  EXPECT_EQ(copy->occ_count0[0], 1);
  const double lo[] = {0, 0, 0, 0, 0}, up[] = {1, 1, 1, 1, 1};
  const char types[] = "BBBBB";
  for (int32_t target : {2, 0}) {
    SCOPED_TRACE(target);
    int32_t s1[5] = {1, 1, 1, 1, 1}, s2[5] = {1, 1, 1, 1, 1}, cols[5], count1 = 0, count2 = 0, inf = 0;
    char kinds[5];
    double vals[5];
    const int32_t f1 = mipslack_fix_column(t, lo, up, types, s1, cols, kinds, vals, &count1, 0, target, &inf, nullptr);
    const int32_t f2 =
        mipslack_fix_column(copy, lo, up, types, s2, cols, kinds, vals, &count2, 0, target, &inf, nullptr);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(f1, target == 2 ? 4 : 2);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(s1[j], s2[j]) << j;
  }
  CliqueTable *none = nullptr;
  ASSERT_EQ(mipslack_clique_index(env, copy, &none), 0);
  EXPECT_EQ(none, nullptr);
  mipcliq_free(env, &copy, nullptr);
  mipcliq_free(env, &t, nullptr);
}

// The same searches over the fault-injecting allocator.
class FaceAlloc : public Face {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
  }
  zelvo_test::FailAllocator fa;
};

// Nine candidates: only the work block is allocated, so no clone is made,
// and the root LP's basis is the one it had.
TEST_F(FaceAlloc, TooFewCandidatesMakesNoClone) {
  build(9);
  std::vector<int> c0(19), r0(19), c1(19), r1(19);
  ASSERT_EQ(ZLVgetbase(handle, lp, c0.data(), r0.data()), 0);
  const int64_t requests = fa.requests(), live = fa.live();
  EXPECT_EQ(mipslack_face_search(env, nullptr, lp, ctype.c_str()), 0);
  EXPECT_LE(fa.requests() - requests, 1);
  EXPECT_EQ(fa.live(), live);
  ASSERT_EQ(ZLVgetbase(handle, lp, c1.data(), r1.data()), 0);
  EXPECT_EQ(c1, c0);
  EXPECT_EQ(r1, r0);
}

// Failing each allocation of the search in turn: every run ends with 0 or
// 1001 (negated when the failing solve reported it), the seven parameters
// back at the caller's values, the root LP's data as given and, once the
// root LP is freed, no block left behind; the run without a failure finds
// the integral optimum.
TEST_F(FaceAlloc, ParametersRestoredOnEveryPath) {
  ZLVsetintparam(handle, ZLV_PARAM_REDUCE, 1);
  int64_t failing_runs = 0;
  for (int64_t k = 1;; ++k) {
    SCOPED_TRACE(k);
    const int64_t live = fa.live();
    build(12);
    if (HasFatalFailure()) return;
    set_params();
    const int64_t failures = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    const int st = mipslack_face_search(env, nullptr, lp, ctype.c_str());
    const bool failed = fa.failures() > failures;
    fa.set_fail_at(0);
    EXPECT_TRUE(st == 0 || (failed && (st == 1001 || st == -1001))) << st;
    expect_params();
    expect_data(12);
    ZLVsetintparam(handle, ZLV_PARAM_PREIND, 1);
    ZLVsetlongparam(handle, ZLV_PARAM_ITLIM, 9223372036800000000LL);
    ZLVsetdblparam(handle, ZLV_PARAM_DETTILIM, 1e75);
    ZLVsetdblparam(handle, ZLV_PARAM_OBJULIM, 1e75);
    ZLVsetintparam(handle, ZLV_PARAM_DEPIND, -1);
    if (!failed) {
      EXPECT_EQ(st, 0);
      EXPECT_EQ(fractional(), 0);
      ZLVfreeprob(handle, &lp);
      EXPECT_EQ(fa.live(), live);
      break;
    }
    ++failing_runs;
    ZLVfreeprob(handle, &lp);
    EXPECT_EQ(fa.live(), live);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(failing_runs, 10);
}

// The root cut loop's LP bound tightening runs the face search (hidden
// 2135 at least 2 between rounds, and at the end of the root while hidden
// 2132 is not -1): the face model as a MIP keeps its optimum 1 whichever
// runs, with the root LP held at its fractional basis by no presolve.
TEST_F(Face, RootCutLoopSettingsKeepTheOptimum) {
  const struct {
    int h2135, h2132;
  } cases[] = {{0, -1}, {0, 0}, {2, 0}, {2, 1}, {2, 3}, {3, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "2135 " << c.h2135 << " 2132 " << c.h2132);
    build(12);
    std::vector<int> cols(ctype.size());
    for (size_t j = 0; j < cols.size(); ++j) cols[j] = int(j);
    ASSERT_EQ(ZLVchgctype(handle, lp, int(cols.size()), cols.data(), ctype.data()), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(zlvparams_set_int(env, 2135, c.h2135), 0);
    ASSERT_EQ(zlvparams_set_int(env, 2132, c.h2132), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    EXPECT_EQ(ZLVgetstat(handle, lp), 101);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &obj), 0);
    EXPECT_NEAR(obj, 1.0, 1e-9);
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace
