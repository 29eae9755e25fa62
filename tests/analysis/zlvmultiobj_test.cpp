// Objective sets through the public operations: the multi-objective
// predicate, setting objectives and attributes with their checks, names,
// the queries, and the upkeep of secondary objectives on column deletions
// and problem copies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../model/chgfixture.h"
#include "support/failalloc.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MultiObjTest : public ChgTest {
 protected:
  // Secondary objective coefficients over columns begin..end.
  std::vector<double> coefs(int obj, int begin, int end) {
    std::vector<double> v(size_t(end - begin + 1), -1);
    EXPECT_EQ(ZLVmultiobjgetobj(handle, lp, obj, v.data(), begin, end, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
              0);
    return v;
  }
  std::string objname(int i, int *status) {
    char buf[64] = {};
    ZLVSIZE sur = 0;
    *status = ZLVmultiobjgetname(handle, lp, i, buf, sizeof buf, &sur);
    return buf;
  }
  int setobj(int obj, std::vector<int> ind, std::vector<double> val, double weight = kNaN,
             int priority = -1, double abstol = kNaN, double reltol = kNaN,
             const char *name = nullptr) {
    return ZLVmultiobjsetobj(handle, lp, obj, int(ind.size()), ind.data(), val.data(), kNaN,
                             weight, priority, abstol, reltol, name);
  }
};

TEST_F(MultiObjTest, NewProblemHasOneDefaultObjective) {
  EXPECT_EQ(ZLVgetnumobjs(handle, lp), 1);
  EXPECT_EQ(ZLVEismultiobj(handle, lp), 0);
  double off = -1, w = -1, at = -1, rt = -1;
  int pri = -1;
  EXPECT_EQ(ZLVmultiobjgetobj(handle, lp, 0, nullptr, 3, 2, &off, &w, &pri, &at, &rt), 0);
  EXPECT_EQ(w, 1.0);
  EXPECT_EQ(pri, 0);
  EXPECT_EQ(at, 0.0);
  EXPECT_EQ(rt, 0.0);
  EXPECT_EQ(ZLVmultiobjgetnumsolves(handle, lp), 0);
  int iv = 0;
  double dv = 0;
  EXPECT_EQ(ZLVmultiobjgetintinfo(handle, lp, 0, &iv, 0), 1217);
  EXPECT_EQ(ZLVmultiobjgetdblinfo(handle, lp, 0, &dv, 15), 1217);
  EXPECT_EQ(ZLVmultiobjgetdblinfo(handle, lp, 0, &dv, 23), 1200);
  EXPECT_EQ(ZLVmultiobjgetintinfo(handle, lp, 0, nullptr, 0), 1004);
}

TEST_F(MultiObjTest, SingleObjectiveAttributesMakeItMultiObjective) {
  struct Case {
    double weight, abstol;
    int priority;
  } cases[] = {{2.0, kNaN, -1}, {kNaN, kNaN, 1}, {kNaN, 1e-9, -1}};
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 0, kNaN, c.weight, c.priority, c.abstol, kNaN,
                                    nullptr),
              0);
    EXPECT_EQ(ZLVEismultiobj(handle, lp), 1);
    ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 0, kNaN, 1.0, 0, 0.0, kNaN, nullptr), 0);
    EXPECT_EQ(ZLVEismultiobj(handle, lp), 0);
  }
  // A NaN weight stored directly counts as different.
  ObjectiveSet *set = nullptr;
  ASSERT_EQ(zlvmultiobj_ensure(env, lp, &set), 0);
  set->records[0].weight = kNaN;
  EXPECT_EQ(ZLVEismultiobj(handle, lp), 1);
}

TEST_F(MultiObjTest, SetNumObjsAndNames) {
  EXPECT_EQ(ZLVsetnumobjs(handle, lp, 0), 1003);
  EXPECT_TRUE(errors.lines.empty());
  EXPECT_EQ(ZLVsetnumobjs(handle, nullptr, 2), 1009);
  EXPECT_NE(errors.all().find("1009"), std::string::npos);
  EXPECT_EQ(ZLVsetnumobjs(nullptr, lp, 2), 0);

  // No name is accepted and removes the objective's name.
  ASSERT_EQ(ZLVcopyobjname(handle, lp, "gone"), 0);
  ASSERT_EQ(ZLVcopyobjname(handle, lp, nullptr), 0);
  {
    int st = 0;
    objname(0, &st);
    EXPECT_EQ(st, 1219);
  }
  ASSERT_EQ(ZLVcopyobjname(handle, lp, "cost"), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0);
  EXPECT_EQ(ZLVgetnumobjs(handle, lp), 3);
  EXPECT_EQ(ZLVEismultiobj(handle, lp), 1);
  int s = 0;
  EXPECT_EQ(objname(0, &s), "cost");
  EXPECT_EQ(s, 0);
  objname(2, &s);
  EXPECT_EQ(s, 1219);  // grown objectives have empty names
  objname(3, &s);
  EXPECT_EQ(s, 1200);
  char buf[8];
  ZLVSIZE sur = 0;
  EXPECT_EQ(ZLVgetobjname(handle, lp, buf, sizeof buf, &sur), 0);
  EXPECT_STREQ(buf, "cost");

  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 2, kNaN, kNaN, -1, kNaN, kNaN, "risk"), 0);
  int idx = -1;
  EXPECT_EQ(ZLVmultiobjgetindex(handle, lp, "risk", &idx), 0);
  EXPECT_EQ(idx, 2);
  errors.lines.clear();
  EXPECT_EQ(ZLVmultiobjgetindex(handle, lp, "none", &idx), 1210);
  EXPECT_TRUE(errors.lines.empty());

  // Same count: records stay. Fewer: the later ones go with their names.
  ASSERT_EQ(setobj(1, {2}, {5.0}), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0);
  EXPECT_EQ(coefs(1, 0, 3), (std::vector<double>{0, 0, 5, 0}));
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  EXPECT_EQ(ZLVmultiobjgetindex(handle, lp, "risk", &idx), 1210);

  ASSERT_EQ(ZLVdelnames(handle, lp), 0);
  objname(0, &s);
  EXPECT_EQ(s, 1219);
}

// Past 16 names the lookup goes through a table: it must find what the scan
// from the last name finds (a repeated name gives its last index), follow
// every change of the names, and give no index when the table cannot be made.
TEST_F(MultiObjTest, LookupPastSixteenNamesFollowsTheNames) {
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 20), 0);
  for (int i = 0; i < 20; ++i) {
    const std::string nm = i == 17 ? "o3" : "o" + std::to_string(i);
    ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, i, kNaN, kNaN, -1, kNaN, kNaN, nm.c_str()), 0);
  }
  auto index = [&](const char *name) {
    int idx = -1;
    const int s = ZLVmultiobjgetindex(handle, lp, name, &idx);
    return s == 0 ? idx : -s;
  };
  struct Case {
    const char *name;
    int want;  // index, or minus the status
  };
  const Case first[] = {{"o3", 17}, {"o0", 0}, {"o19", 19}, {"o17", -1210}, {"", -1210}};
  for (const Case &c : first) EXPECT_EQ(index(c.name), c.want) << c.name;
  EXPECT_NE(lp->lpdata->objset->name_table, nullptr);

  // A renamed objective: the repeat is gone, the new name is found.
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 17, kNaN, kNaN, -1, kNaN, kNaN, "x"), 0);
  const Case renamed[] = {{"o3", 3}, {"x", 17}, {"o17", -1210}};
  for (const Case &c : renamed) EXPECT_EQ(index(c.name), c.want) << c.name;

  // Fewer objectives: the later names go, down to the scan at 16 names.
  for (int n : {18, 16}) {
    ASSERT_EQ(ZLVsetnumobjs(handle, lp, n), 0);
    EXPECT_EQ(index("o17"), -1210) << n;
    EXPECT_EQ(index("x"), n > 17 ? 17 : -1210) << n;
    EXPECT_EQ(index("o15"), 15) << n;
  }
  EXPECT_EQ(lp->lpdata->objset->name_table, nullptr);

  // A table that cannot be made finds nothing and leaves the set as it was.
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 17), 0);
  ObjectiveSet *set = lp->lpdata->objset;
  Allocator *own = env->allocator;
  zelvo_test::FailAllocator fa(1, true);
  env->allocator = fa.get();
  const int32_t failed = zlvmultiobj_index_by_name(env, set, "o5");
  env->allocator = own;
  EXPECT_EQ(failed, -1);
  EXPECT_GT(fa.failures(), 0);
  EXPECT_EQ(set->name_table, nullptr);
  EXPECT_EQ(index("o5"), 5);
}

TEST_F(MultiObjTest, SetObjChecksComeBeforeAnyChange) {
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  ASSERT_EQ(setobj(1, {3, 0}, {4.0, 1.5}, 2.0, 1, 0.5, 0.1, "second"), 0);
  struct Case {
    int obj;
    std::vector<int> ind;
    double abstol, reltol;
    int priority, want;
  } cases[] = {
      {2, {0}, kNaN, kNaN, -1, 1200},   // objective index
      {1, {4}, kNaN, kNaN, -1, 1200},   // column index
      {1, {-1}, kNaN, kNaN, -1, 1200},  // column index
      {1, {0}, -1.0, kNaN, -1, 1014},
      {1, {0}, kNaN, 2.0, -1, 1015},
      {1, {0}, kNaN, kNaN, -2, 3006},
  };
  for (const Case &c : cases)
    EXPECT_EQ(setobj(c.obj, c.ind, std::vector<double>(c.ind.size(), 9.0), 7.0, c.priority,
                     c.abstol, c.reltol),
              c.want);
  EXPECT_NE(errors.all().find("Negative priority entry -2"), std::string::npos);
  double w = 0, at = 0, rt = 0;
  int pri = 0;
  EXPECT_EQ(ZLVmultiobjgetobj(handle, lp, 1, nullptr, 0, -1, nullptr, &w, &pri, &at, &rt), 0);
  EXPECT_EQ(w, 2.0);
  EXPECT_EQ(pri, 1);
  EXPECT_EQ(at, 0.5);
  EXPECT_EQ(rt, 0.1);
  EXPECT_EQ(coefs(1, 0, 3), (std::vector<double>{1.5, 0, 0, 4.0}));
  // Entries are kept sorted by column; NaN weight and priority -1 keep both.
  const ObjectiveSet *set = lp->lpdata->objset;
  EXPECT_EQ(set->records[1].ind[0], 0);
  EXPECT_EQ(set->records[1].ind[1], 3);
  ASSERT_EQ(setobj(1, {}, {}), 0);
  EXPECT_EQ(ZLVmultiobjgetobj(handle, lp, 1, nullptr, 0, -1, nullptr, &w, &pri, nullptr, nullptr),
            0);
  EXPECT_EQ(w, 2.0);
  EXPECT_EQ(pri, 1);
  EXPECT_EQ(coefs(1, 0, 3), (std::vector<double>{0, 0, 0, 0}));
  EXPECT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 0, nullptr, nullptr, kNaN, kNaN, -1, kNaN, kNaN,
                              nullptr),
            0);
  // A repeated column keeps its last value, also in a secondary objective.
  ASSERT_EQ(setobj(1, {2, 1, 2}, {1.0, 3.0, 5.0}), 0);
  EXPECT_EQ(coefs(1, 0, 3), (std::vector<double>{0, 3, 5, 0}));
  ASSERT_EQ(setobj(0, {2, 2}, {1.0, 6.0}), 0);
  EXPECT_EQ(coefs(0, 0, 3), (std::vector<double>{0, 0, 6, 0}));
}

TEST_F(MultiObjTest, ObjectiveZeroIsTheProblemsObjective) {
  ASSERT_EQ(ZLVchgobjoffset(handle, lp, 3.0), 0);
  ASSERT_EQ(setobj(0, {1, 3}, {-1.0, 2.0}), 0);
  std::vector<double> obj(4);
  ASSERT_EQ(ZLVgetobj(handle, lp, obj.data(), 0, 3), 0);
  EXPECT_EQ(obj, (std::vector<double>{0, -1, 0, 2}));
  double off = 0;
  std::vector<double> c(4);
  ASSERT_EQ(ZLVmultiobjgetobj(handle, lp, 0, c.data(), 0, 3, &off, nullptr, nullptr, nullptr,
                              nullptr),
            0);
  EXPECT_EQ(c, obj);
  EXPECT_EQ(off, 3.0);
  ASSERT_EQ(ZLVmultiobjchgattribs(handle, lp, 0, 5.0, kNaN, -1, kNaN, kNaN, nullptr), 0);
  ASSERT_EQ(ZLVgetobjoffset(handle, lp, &off), 0);
  EXPECT_EQ(off, 5.0);
  errors.lines.clear();
  EXPECT_EQ(ZLVmultiobjgetobj(handle, lp, 0, c.data(), 0, 4, nullptr, nullptr, nullptr, nullptr,
                              nullptr),
            1200);
  EXPECT_NE(errors.all().find("ZLVmultiobjgetobj"), std::string::npos);
  errors.lines.clear();
  // Each index width reports its range under its own routine.
  EXPECT_EQ(ZLVLmultiobjgetobj(handle, lp, 0, c.data(), -1, 3, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            1200);
  EXPECT_NE(errors.all().find("ZLVLmultiobjgetobj: 'begin' value -1 is less than 0"),
            std::string::npos);
  errors.lines.clear();
  EXPECT_EQ(ZLVSmultiobjgetobj(handle, lp, 0, c.data(), 0, 4, nullptr, nullptr, nullptr, nullptr,
                               nullptr),
            1200);
  EXPECT_NE(errors.all().find("ZLVSmultiobjgetobj: 'end' value 4 is greater than"),
            std::string::npos);
}

TEST_F(MultiObjTest, ColumnDeletionsKeepSecondaryObjectivesAligned) {
  ASSERT_EQ(ZLVnewcols(handle, lp, 6, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  ASSERT_EQ(setobj(1, {9, 1, 7, 4}, {9, 1, 7, 4}), 0);
  EXPECT_EQ(coefs(1, 2, 6), (std::vector<double>{0, 0, 4, 0, 0}));
  ASSERT_EQ(ZLVdelcols(handle, lp, 3, 5), 0);
  const ObjectiveRecord &r = lp->lpdata->objset->records[1];
  ASSERT_EQ(r.nzcnt, 3);
  EXPECT_EQ(std::vector<int>(r.ind, r.ind + 3), (std::vector<int>{1, 4, 6}));
  EXPECT_EQ(std::vector<double>(r.val, r.val + 3), (std::vector<double>{1, 7, 9}));

  int del[] = {0, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(ZLVdelsetcols(handle, lp, del), 0);
  EXPECT_EQ(coefs(1, 0, 5), (std::vector<double>{0, 0, 0, 7, 0, 9}));

  // A copy of the problem carries the objectives along.
  int status = -1;
  ZLVLPptr copy = ZLVcloneprob(handle, lp, &status);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ZLVgetnumobjs(handle, copy), 2);
  std::vector<double> c(6);
  EXPECT_EQ(ZLVmultiobjgetobj(handle, copy, 1, c.data(), 0, 5, nullptr, nullptr, nullptr, nullptr,
                              nullptr),
            0);
  EXPECT_EQ(c, (std::vector<double>{0, 0, 0, 7, 0, 9}));
  ZLVfreeprob(handle, &copy);

  // Copying a new model drops the secondary objectives.
  const double obj[] = {1}, lb[] = {0}, ub[] = {1};
  const ZLVNNZ beg[] = {0};
  const int cnt[] = {0};
  ASSERT_EQ(ZLVcopylp(handle, lp, 1, 0, 1, obj, nullptr, nullptr, beg, cnt, nullptr, nullptr, lb,
                      ub, nullptr),
            0);
  EXPECT_EQ(ZLVgetnumobjs(handle, lp), 1);
  EXPECT_EQ(ZLVEismultiobj(handle, lp), 0);
}

// A column permutation renumbers the entries and sorts them again, values
// following their columns, however scrambled the new order.
TEST_F(MultiObjTest, PermutedColumnsStaySortedWithTheirValues) {
  const int32_t n = 1000;
  ASSERT_EQ(ZLVnewcols(handle, lp, n - 4, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0);
  std::vector<int> ind;
  std::vector<double> val;
  for (int j = 0; j < n; j += 3) ind.push_back(j), val.push_back(j + 0.5);
  ASSERT_EQ(setobj(2, ind, val), 0);
  // New index of old column j: odd multiples of 7 mod n scramble the order.
  std::vector<int32_t> perm(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) perm[size_t(j)] = int32_t((int64_t(j) * 7 + 3) % n);
  ObjectiveSet *set = lp->lpdata->objset;
  zlvmultiobj_permute_columns(env, set, perm.data());
  const ObjectiveRecord &r = set->records[2];
  ASSERT_EQ(r.nzcnt, int32_t(ind.size()));
  std::vector<double> want(static_cast<size_t>(n), -1);
  for (size_t k = 0; k < ind.size(); ++k) want[size_t(perm[size_t(ind[k])])] = val[k];
  for (int32_t k = 0; k < r.nzcnt; ++k) {
    if (k > 0) {
      ASSERT_LT(r.ind[k - 1], r.ind[k]);
    }
    EXPECT_EQ(r.val[k], want[size_t(r.ind[k])]);
  }
  EXPECT_EQ(set->records[1].nzcnt, 0);
}

TEST_F(MultiObjTest, ValuesAtTheSolution) {
  double v = 0;
  EXPECT_EQ(ZLVmultiobjgetobjval(handle, lp, 1, &v), 1200);
  EXPECT_EQ(ZLVmultiobjgetobjval(handle, lp, 0, &v), 1217);
  ASSERT_EQ(ZLVchgobjoffset(handle, lp, 0.5), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  std::vector<double> x(4);
  double objval = 0;
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, 3), 0);
  ASSERT_EQ(ZLVgetobjval(handle, lp, &objval), 0);
  // Secondary objectives placed without a change, so the solution stays.
  ObjectiveSet *built = nullptr;
  ASSERT_EQ(zlvmultiobj_new(env, &built, 3), 0);
  zlvmultiobj_free(env, &lp->lpdata->objset);
  lp->lpdata->objset = built;
  int32_t cap1 = 0, cap2 = 0;
  ASSERT_EQ(zlvmultiobj_append_coef(env, &built->records[1], &cap1, 0, 1.0), 0);
  ASSERT_EQ(zlvmultiobj_append_coef(env, &built->records[2], &cap2, 1, 1.0), 0);
  built->records[1].offset = 1.0;
  built->records[1].weight = 2.0;
  built->records[1].priority = 4;
  built->records[2].weight = 3.0;
  built->records[2].priority = 4;

  EXPECT_EQ(ZLVmultiobjgetobjval(handle, lp, 3, &v), 1200);
  ASSERT_EQ(ZLVmultiobjgetobjval(handle, lp, 0, &v), 0);
  EXPECT_DOUBLE_EQ(v, objval);
  ASSERT_EQ(ZLVmultiobjgetobjval(handle, lp, 1, &v), 0);
  EXPECT_DOUBLE_EQ(v, 1.0 + x[0]);
  ASSERT_EQ(ZLVmultiobjgetobjvalbypriority(handle, lp, 4, &v), 0);
  EXPECT_DOUBLE_EQ(v, 2.0 * (1.0 + x[0]) + 3.0 * x[1]);
  ASSERT_EQ(ZLVmultiobjgetobjvalbypriority(handle, lp, 0, &v), 0);
  EXPECT_DOUBLE_EQ(v, objval);
  EXPECT_EQ(ZLVmultiobjgetobjvalbypriority(handle, lp, 7, &v), 1003);
  EXPECT_EQ(ZLVmultiobjgetobjvalbypriority(handle, lp, 7, nullptr), 1004);

  // The evaluation is charged per column for objective 0 and per stored
  // entry for a secondary one; reading x and the objective costs the same
  // in every call.
  auto ticks = [&](auto call) {
    const uint64_t t0 = detmt_env_clock(env)->count;
    EXPECT_EQ(call(), 0);
    return detmt_env_clock(env)->count - t0;
  };
  const uint64_t t_obj0 = ticks([&] { return ZLVmultiobjgetobjval(handle, lp, 0, &v); });
  const uint64_t t_obj1 = ticks([&] { return ZLVmultiobjgetobjval(handle, lp, 1, &v); });
  const uint64_t t_prio4 =
      ticks([&] { return ZLVmultiobjgetobjvalbypriority(handle, lp, 4, &v); });
  EXPECT_EQ(t_obj0 - t_obj1, 2u * 4 - 3u * 1);
  EXPECT_EQ(t_prio4 - t_obj1, 3u * 1);

  // All values at once, with the blended value per priority in ascending order.
  double values[3], blended[2];
  int32_t prios[2];
  ASSERT_EQ(zlvmultiobj_objective_values(env, lp, x.data(), values, prios, blended), 0);
  EXPECT_DOUBLE_EQ(values[0], objval);
  EXPECT_DOUBLE_EQ(values[2], x[1]);
  EXPECT_EQ(prios[0], 0);
  EXPECT_EQ(prios[1], 4);
  EXPECT_DOUBLE_EQ(blended[0], objval);
  EXPECT_DOUBLE_EQ(blended[1], 2.0 * (1.0 + x[0]) + 3.0 * x[1]);
}

}  // namespace
