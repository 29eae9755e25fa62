// Lazy constraints and user cuts of a problem: the tables and their
// operations, the files that carry them, column deletion, and solves that
// enforce them or use them as cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "support/support.h"
#include "support/tsp.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

struct Rows {
  std::vector<double> rhs;
  std::vector<char> sense;
  std::vector<long long> beg;
  std::vector<int> ind;
  std::vector<double> val;
  std::vector<std::string> names;
};

class LazyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &status, "t");
    ASSERT_NE(lp, nullptr);
    // Three binary columns, one row x0 + x1 + x2 <= 2.
    const double obj[3] = {-1, -2, -3}, lb[3] = {0, 0, 0}, ub[3] = {1, 1, 1};
    const char ct[3] = {'B', 'B', 'B'};
    char n0[] = "a", n1[] = "b", n2[] = "c";
    char *cn[3] = {n0, n1, n2};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, ct, cn), 0);
    const int beg[1] = {0}, ind[3] = {0, 1, 2};
    const double val[3] = {1, 1, 1}, rhs[1] = {2};
    const char sense[1] = {'L'};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 3, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // The table as the exported getter hands it out.
  Rows table(ZLVLPptr p, bool lazy) {
    int kind = 0;
    ZLVLONG rows = -1, nnz = -1;
    const double *rhs = nullptr, *val = nullptr;
    const char *sense = nullptr;
    const ZLVLONG *beg = nullptr;
    const int *ind = nullptr;
    const int st = lazy ? ZLVEgetlazyconstraints(env, p, &kind, &rows, &nnz, &rhs, &sense, &beg, &ind, &val)
                        : ZLVEgetusercuts(env, p, &kind, &rows, &nnz, &rhs, &sense, &beg, &ind, &val);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(kind, 14);
    Rows r;
    for (ZLVLONG i = 0; i < rows; ++i) {
      r.rhs.push_back(rhs[i]);
      r.sense.push_back(sense[i]);
      r.beg.push_back(beg[i]);
      char buf[64];
      int surplus = 0;
      const int ns = lazy ? ZLVEgetlazyconstraintname(env, p, buf, sizeof buf, &surplus, int(i))
                          : ZLVEgetusercutname(env, p, buf, sizeof buf, &surplus, int(i));
      r.names.push_back(ns == 0 ? buf : "?");
    }
    if (rows > 0) r.beg.push_back(beg[rows]);
    for (ZLVLONG k = 0; k < nnz; ++k) {
      r.ind.push_back(ind[k]);
      r.val.push_back(val[k]);
    }
    return r;
  }
  // Two named lazy rows and one named user cut.
  void add_both() {
    const double rhs[2] = {1, 0.5};
    const char sense[2] = {'L', 'G'};
    const int beg[2] = {0, 2}, ind[3] = {0, 2, 1};
    const double val[3] = {1, 1, 2};
    char l1[] = "first", l2[] = "second", u1[] = "cut";
    char *ln[2] = {l1, l2}, *un[1] = {u1};
    ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 2, 3, rhs, sense, beg, ind, val, ln), 0);
    const double urhs[1] = {2};
    const char usense[1] = {'L'};
    const int ubeg[1] = {0}, uind[2] = {1, 2};
    const double uval[2] = {1, 1};
    ASSERT_EQ(ZLVaddusercuts(env, lp, 1, 2, urhs, usense, ubeg, uind, uval, un), 0);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(LazyTest, AddsAppendRowsAndNames) {
  // 2 rows of 3 entries from begin 0, then 2 rows taken from position 10.
  const double rhs[2] = {1, 2};
  const char sense[2] = {'L', 'E'};
  const int beg1[2] = {0, 1}, ind1[3] = {0, 1, 2};
  const double val1[3] = {1, 2, 3};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 2, 3, rhs, sense, beg1, ind1, val1, nullptr), 0);
  std::vector<int> ind2(14, 0);
  std::vector<double> val2(14, 0);
  for (int k = 10; k < 14; ++k) ind2[size_t(k)] = k - 10 < 3 ? k - 10 : 0, val2[size_t(k)] = k;
  const int beg2[2] = {10, 12};
  char nm[] = "named";
  char *names[2] = {nullptr, nm};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 2, 14, rhs, sense, beg2, ind2.data(), val2.data(), names), 0);
  const Rows r = table(lp, true);
  EXPECT_EQ(r.beg, (std::vector<long long>{0, 1, 3, 5, 7}));
  EXPECT_EQ(r.val, (std::vector<double>{1, 2, 3, 10, 11, 12, 13}));
  EXPECT_EQ(ZLVgetnumlazyconstraints(env, lp), 4);
  // Rows added before the names existed and the unnamed one get defaults.
  EXPECT_EQ(r.names[3], "named");
  EXPECT_NE(r.names[0], "named");
  EXPECT_NE(r.names[2], "named");
  // A row count of 0, or no coefficient at all, stores nothing.
  EXPECT_EQ(ZLVaddlazyconstraints(env, lp, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  const int beg3[1] = {0};
  EXPECT_EQ(ZLVaddusercuts(env, lp, 1, 0, nullptr, nullptr, beg3, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetnumusercuts(env, lp), 0);
  EXPECT_EQ(ZLVgetnumlazyconstraints(env, lp), 4);
}

TEST_F(LazyTest, BadRowsAndIndicesAreRefused) {
  const double rhs[1] = {1};
  const int beg[1] = {0}, ind[1] = {0}, bad[1] = {3};
  const double val[1] = {1};
  const char ranged[1] = {'R'}, wrong[1] = {'X'};
  for (int check : {0, 1}) {
    SCOPED_TRACE(check);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, check), 0);
    EXPECT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, rhs, ranged, beg, ind, val, nullptr), 1215);
    EXPECT_EQ(ZLVaddusercuts(env, lp, 1, 1, rhs, ranged, beg, ind, val, nullptr), 1215);
    EXPECT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, rhs, wrong, beg, ind, val, nullptr), 1215);
    const char sense[1] = {'L'};
    EXPECT_NE(ZLVaddlazyconstraints(env, lp, 1, 1, rhs, sense, beg, bad, val, nullptr), 0);
    EXPECT_EQ(ZLVaddlazyconstraints(env, lp, -1, 1, rhs, sense, beg, ind, val, nullptr), 1003);
    EXPECT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, nullptr, sense, beg, ind, val, nullptr), 1004);
    EXPECT_EQ(ZLVgetnumlazyconstraints(env, lp), 0);
    EXPECT_EQ(ZLVgetnumusercuts(env, lp), 0);
  }
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 0), 0);
  const char sense[1] = {'L'};
  EXPECT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, rhs, sense, beg, bad, val, nullptr), 1200);
  // Names: index outside the table 1200, a table without names 1219.
  char buf[16];
  int surplus = 0;
  EXPECT_EQ(ZLVEgetlazyconstraintname(env, lp, buf, sizeof buf, &surplus, 0), 1200);
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, rhs, sense, beg, ind, val, nullptr), 0);
  EXPECT_EQ(ZLVEgetlazyconstraintname(env, lp, buf, sizeof buf, &surplus, 0), 1219);
  EXPECT_EQ(ZLVEgetlazyconstraintname(env, lp, buf, sizeof buf, &surplus, 1), 1200);
  EXPECT_EQ(ZLVEgetlazyconstraintname(env, lp, buf, sizeof buf, &surplus, -1), 1200);
  // The getters of a problem without user cuts.
  int kind = 0;
  ZLVLONG rows = -1, nnz = -1;
  EXPECT_EQ(ZLVEgetusercuts(env, lp, &kind, &rows, &nnz, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 14);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(nnz, 0);
  EXPECT_EQ(ZLVEgetusercuts(env, nullptr, &kind, &rows, &nnz, nullptr, nullptr, nullptr, nullptr, nullptr), 1009);
  // Freeing returns 0 and leaves no rows.
  EXPECT_EQ(ZLVfreelazyconstraints(env, lp), 0);
  EXPECT_EQ(ZLVgetnumlazyconstraints(env, lp), 0);
  EXPECT_EQ(ZLVfreeusercuts(env, nullptr), 1009);
}

// A lazy constraint or cut that lost the term of a deleted column would be
// another constraint (here "2b >= 0.5" would become "0 >= 0.5"): deleting
// columns frees both tables, each with its warning, by range and by set.
TEST_F(LazyTest, ColumnDeletionFreesTheTablesWithTheirWarnings) {
  struct Text {
    std::string all;
    static void take(void *h, const char *m) { static_cast<Text *>(h)->all += m; }
  } warnings;
  ZLVCHANNELptr r = nullptr, w = nullptr, e = nullptr, l = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &r, &w, &e, &l), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, w, &warnings, Text::take), 0);
  const std::string cuts = "Warning:  User cuts freed during column deletion.\n";
  const std::string lazy = "Warning:  Lazy constraints freed during column deletion.\n";
  for (bool by_set : {false, true}) {
    SCOPED_TRACE(by_set);
    add_both();
    warnings.all.clear();
    int del[3] = {0, 1, 0};
    ASSERT_EQ(by_set ? ZLVdelsetcols(env, lp, del) : ZLVdelcols(env, lp, 1, 1), 0);
    EXPECT_EQ(warnings.all, cuts + lazy);
    EXPECT_EQ(ZLVgetnumlazyconstraints(env, lp), 0);
    EXPECT_EQ(ZLVgetnumusercuts(env, lp), 0);
    EXPECT_EQ(ZLVgetnumcols(env, lp), 2);
    // Only the kind present is announced; nothing without either.
    const double rhs = 1, val = 1;
    const char sense = 'L';
    const int beg = 0, ind = 0;
    ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr), 0);
    warnings.all.clear();
    ASSERT_EQ(ZLVdelcols(env, lp, 1, 1), 0);
    EXPECT_EQ(warnings.all, lazy);
    warnings.all.clear();
    ASSERT_EQ(ZLVdelcols(env, lp, 0, 0), 0);
    EXPECT_EQ(warnings.all, "");
    ASSERT_EQ(ZLVnewcols(env, lp, 3, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  }
  ZLVdelfuncdest(env, w, &warnings, Text::take);
}

TEST_F(LazyTest, TablesRoundTripThroughFiles) {
  add_both();
  const Rows lz = table(lp, true), uc = table(lp, false);
  char dir[] = "/tmp/zelvo_lazyXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (const char *ext : {"lp", "mps", "sav"}) {
    SCOPED_TRACE(ext);
    const std::string path = std::string(dir) + "/m." + ext;
    ASSERT_EQ(ZLVwriteprob(env, lp, path.c_str(), nullptr), 0);
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(env, &status, "back");
    ASSERT_EQ(ZLVreadcopyprob(env, back, path.c_str(), nullptr), 0);
    const Rows l2 = table(back, true), u2 = table(back, false);
    EXPECT_EQ(l2.sense, lz.sense);
    EXPECT_EQ(l2.rhs, lz.rhs);
    EXPECT_EQ(l2.beg, lz.beg);
    EXPECT_EQ(l2.ind, lz.ind);
    EXPECT_EQ(l2.val, lz.val);
    EXPECT_EQ(l2.names, lz.names);
    EXPECT_EQ(u2.sense, uc.sense);
    EXPECT_EQ(u2.ind, uc.ind);
    EXPECT_EQ(u2.names, uc.names);
    ZLVfreeprob(env, &back);
    std::remove(path.c_str());
  }
  rmdir(dir);
}

// Names the LP format cannot hold are repaired for the write only: the
// rows read back under the repaired names, the problem keeps its own.
TEST_F(LazyTest, LpWriteRepairsCutNames) {
  const double rhs[2] = {1, 0.5};
  const char sense[2] = {'L', 'G'};
  const int beg[2] = {0, 2}, ind[3] = {0, 2, 1};
  const double val[3] = {1, 1, 2};
  char l1[] = "two words", l2[] = "x+y", u1[] = "3rd";
  char *ln[2] = {l1, l2}, *un[1] = {u1};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 2, 3, rhs, sense, beg, ind, val, ln), 0);
  ASSERT_EQ(ZLVaddusercuts(env, lp, 1, 2, rhs, sense, beg, ind, val, un), 0);
  char dir[] = "/tmp/zelvo_lazyXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/m.lp";
  ASSERT_EQ(ZLVwriteprob(env, lp, path.c_str(), nullptr), 0);
  int status = 0;
  ZLVLPptr back = ZLVcreateprob(env, &status, "back");
  ASSERT_EQ(ZLVreadcopyprob(env, back, path.c_str(), nullptr), 0);
  const Rows l = table(back, true), u = table(back, false);
  EXPECT_EQ(l.names, (std::vector<std::string>{"two_words#0", "xpy#1"}));
  EXPECT_EQ(l.sense, (std::vector<char>{'L', 'G'}));
  EXPECT_EQ(l.ind, (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(u.names, (std::vector<std::string>{"_3rd#0"}));
  EXPECT_EQ(table(lp, true).names, (std::vector<std::string>{"two words", "x+y"}));
  EXPECT_EQ(table(lp, false).names, (std::vector<std::string>{"3rd"}));
  ZLVfreeprob(env, &back);
  std::remove(path.c_str());
  rmdir(dir);
}

// The lazy rows bind: without them the optimum takes columns b and c;
// with b + c <= 1 lazily it takes a and c.
TEST_F(LazyTest, SolvesEnforceLazyRowsAndCopiesCarryThem) {
  const double rhs[1] = {1};
  const char sense[1] = {'L'};
  const int beg[1] = {0}, ind[2] = {1, 2};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 2, rhs, sense, beg, ind, val, nullptr), 0);
  int status = 0;
  ZLVLPptr copy = ZLVcloneprob(env, lp, &status);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ZLVgetnumlazyconstraints(env, copy), 1);
  for (ZLVLPptr p : {lp, copy}) {
    for (int presolve : {1, 0}) {
      SCOPED_TRACE(presolve);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve), 0);
      ASSERT_EQ(ZLVmipopt(env, p), 0);
      EXPECT_EQ(ZLVgetstat(env, p), 101);
      double obj = 0, x[3];
      ASSERT_EQ(ZLVgetobjval(env, p, &obj), 0);
      ASSERT_EQ(ZLVgetx(env, p, x, 0, 2), 0);
      EXPECT_NEAR(obj, -4, 1e-9);
      EXPECT_LE(x[1] + x[2], 1 + 1e-9);
    }
  }
  ZLVfreeprob(env, &copy);
}

// General constraints move the search onto a working copy that keeps the
// model's columns first: the lazy rows and user cuts go to its search as
// they are, or through the copy's presolve, with presolve off and on.
TEST(LazyModels, IndicatorModelTakesItsLazyRowsAndUserCuts) {
  for (int preind : {0, 1}) {
    int st = 0;
    ZLVENV *env = ZLVopenZELVO(&st);
    ZLVLP *lp = ZLVcreateprob(env, &st, "li");
    ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
    // min -x, 0 <= x <= 10, z binary; z = 1 -> x <= 2; lazy x + z <= 5;
    // user cut x <= 10.
    const double obj[2] = {-1.0, 0.0}, lb[2] = {0, 0}, ub[2] = {10, 1};
    const char ct[2] = {'C', 'B'};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, ct, nullptr), 0);
    const int ind[1] = {0};
    const double val[1] = {1.0};
    ASSERT_EQ(ZLVaddindconstr(env, lp, 1, 0, 1, 2.0, 'L', ind, val, "ic"), 0);
    const ZLVNNZ beg[1] = {0};
    const int lind[2] = {0, 1};
    const double lval[2] = {1.0, 1.0}, rhs[1] = {5.0}, crhs[1] = {10.0};
    const char sense[1] = {'L'};
    ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 2, rhs, sense, beg, lind, lval, nullptr), 0);
    ASSERT_EQ(ZLVaddusercuts(env, lp, 1, 1, crhs, sense, beg, ind, val, nullptr), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0) << "presolve " << preind;
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    double z = 0, x[2] = {0, 0};
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, -5.0, 1e-9);
    ASSERT_EQ(ZLVgetx(env, lp, x, 0, 1), 0);
    EXPECT_LE(x[0] + x[1], 5.0 + 1e-9);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

// A root LP unbounded without the lazy row that bounds it.
TEST(LazyModels, LazyRowBoundsAnUnboundedRoot) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "u");
  const double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {1e20, 1};
  const char ct[2] = {'C', 'B'};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, ct, nullptr), 0);
  const int beg[1] = {0}, ind[1] = {1}, lind[2] = {0, 1};
  const double one[1] = {1}, rhs[1] = {1}, lval[2] = {1, -1}, lrhs[1] = {5};
  const char sense[1] = {'L'};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 1, rhs, sense, beg, ind, one, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 2, lrhs, sense, beg, lind, lval, nullptr), 0);
  for (int presolve : {0, 1}) {
    SCOPED_TRACE(presolve);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, -7, 1e-9);
  }
  // Without the row a legacy lazy-constraint callback is shown the ray:
  // one that gives the row when the point violates it bounds the root as
  // the row did; one that adds nothing leaves the problem unbounded.
  // Each case solves the problem afresh, without the lazy row.
  auto fresh = [&]() {
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, &status, "u");
    return lp != nullptr && ZLVnewcols(env, lp, 2, obj, lb, ub, ct, nullptr) == 0 &&
           ZLVaddrows(env, lp, 0, 1, 1, rhs, sense, beg, ind, one, nullptr, nullptr) == 0;
  };
  for (int give : {1, 0}) {
    SCOPED_TRACE(give);
    ASSERT_TRUE(fresh());
    ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(
                  env,
                  [](ZLVCENVptr e, void *cbdata, int where, void *h, int *action) {
                    *action = 0;
                    double x[2] = {0, 0};
                    if (ZLVgetcallbacknodex(e, cbdata, where, x, 0, 1) != 0) return 1;
                    if (*static_cast<int *>(h) == 0 || x[0] - x[1] <= 5 + 1e-6) return 0;
                    const int ci[2] = {0, 1};
                    const double cv[2] = {1, -1};
                    if (ZLVcutcallbackadd(e, cbdata, where, 2, 5.0, 'L', ci, cv, 0) != 0) return 1;
                    *action = 2;
                    return 0;
                  },
                  &give),
              0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    if (give) {
      EXPECT_EQ(ZLVgetstat(env, lp), 101);
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
      EXPECT_NEAR(z, -7, 1e-9);
    } else {
      const int stat = ZLVgetstat(env, lp);
      EXPECT_TRUE(stat == 118 || stat == 119) << stat;
    }
  }
  ZLVsetlazyconstraintcallbackfunc(env, nullptr, nullptr);
  // A generic candidate callback is asked about the ray and rejects it
  // with the row, as it rejects points that break it.
  ASSERT_TRUE(fresh());
  ASSERT_EQ(ZLVcallbacksetfunc(
                env, lp, 0x20,
                [](ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *) {
                  if (id != 0x20) return 0;
                  double v[2] = {0, 0}, obj = 0;
                  const bool ray = ZLVcallbackgetcandidateray(ctx, v, 0, 1) == 0;
                  if (!ray && ZLVcallbackgetcandidatepoint(ctx, v, 0, 1, &obj) != 0) return 1;
                  if (ray ? v[0] - v[1] <= 0 : v[0] - v[1] <= 5 + 1e-6) return 0;
                  const double rhs = 5;
                  const char sense = 'L';
                  const ZLVNNZ beg = 0;
                  const int ci[2] = {0, 1};
                  const double cv[2] = {1, -1};
                  return ZLVcallbackrejectcandidate(ctx, 1, 2, &rhs, &sense, &beg, ci, cv);
                },
                nullptr),
            0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -7, 1e-9);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// A partial start completed by a sub-MIP hands its point back through a
// copy of the LP that holds no lazy row: unbounded in x0 until the row
// x0 - x1 <= 5 enters and bounds it; the start then gives -7.
TEST(LazyModels, StartCompletionTakesTheLazyRowsOfAnUnboundedLp) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "u");
  const double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {1e20, 1};
  const char ct[2] = {'C', 'B'};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, ct, nullptr), 0);
  const int beg[1] = {0}, ind[1] = {1}, lind[2] = {0, 1};
  const double one[1] = {1}, rhs[1] = {1}, lval[2] = {1, -1}, lrhs[1] = {5};
  const char sense[1] = {'L'};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 1, rhs, sense, beg, ind, one, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 1, 2, lrhs, sense, beg, lind, lval, nullptr), 0);
  const ZLVNNZ sbeg = 0;
  const int sind = 1, effort = 2;
  const double sval = 1;
  ASSERT_EQ(ZLVaddmipstarts(env, lp, 1, 1, &sbeg, &sind, &sval, &effort, nullptr), 0);
  std::string log;
  ZLVCHANNELptr ch = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &ch, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, ch, &log, [](void *h, const char *m) { *static_cast<std::string *>(h) += m; }), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -7, 1e-9);
  EXPECT_NE(log.find("MIP start 'm1' defined initial solution with objective -7.0000."), std::string::npos) << log;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// At an unbounded root only the lazy rows its ray violates enter the LP:
// x0 - x1 <= 5 bounds the ray, x1 >= 0 (which holds along the ray and at
// every candidate) is never applied.
TEST(LazyModels, UnboundedRootTakesTheRowsItsRayViolates) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "u");
  const double obj[2] = {-1, -1}, lb[2] = {0, 0}, ub[2] = {1e20, 1};
  const char ct[2] = {'C', 'B'};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, ct, nullptr), 0);
  const int beg[1] = {0}, ind[1] = {1};
  const double one[1] = {1}, rhs[1] = {1};
  const char sense[1] = {'L'};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 1, rhs, sense, beg, ind, one, nullptr, nullptr), 0);
  const double lrhs[2] = {5, 0}, lval[3] = {1, -1, 1};
  const char lsense[2] = {'L', 'G'};
  const int lbeg[2] = {0, 2}, lind[3] = {0, 1, 1};
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, 2, 3, lrhs, lsense, lbeg, lind, lval, nullptr), 0);
  std::string out;
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  auto keep = [](void *h, const char *m) { *static_cast<std::string *>(h) += m; };
  ASSERT_EQ(ZLVaddfuncdest(env, res, &out, keep), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -7, 1e-9);
  EXPECT_NE(out.find("Lazy constraints applied:  1\n"), std::string::npos) << out;
  ZLVdelfuncdest(env, res, &out, keep);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// More than 500 lazy rows violated at the scaled ray of an unbounded root:
// the first 500 (x1 + (k+1)/1000 x2 >= 0.5, which the ray breaks and goes
// on breaking once in the LP) come with the row x0 - x1 <= 5 behind them
// that bounds the ray; all of them enter in one round.
TEST(LazyModels, UnboundedRootTakesEveryRowItsRayViolates) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "u");
  const double obj[3] = {-1, -1, 0}, lb[3] = {0, 0, 0}, ub[3] = {1e20, 1, 1};
  const char ct[3] = {'C', 'B', 'C'};
  ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, ct, nullptr), 0);
  const int beg[1] = {0}, ind[1] = {1};
  const double one[1] = {1}, rhs[1] = {1};
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 1, rhs, "L", beg, ind, one, nullptr, nullptr), 0);
  std::vector<double> lrhs, lval;
  std::vector<char> lsense;
  std::vector<ZLVNNZ> lbeg;
  std::vector<int> lind;
  for (int k = 0; k < 500; ++k) {
    lbeg.push_back(ZLVNNZ(lind.size()));
    lind.insert(lind.end(), {1, 2});
    lval.insert(lval.end(), {1, (k + 1) * 1e-3});
    lrhs.push_back(0.5);
    lsense.push_back('G');
  }
  lbeg.push_back(ZLVNNZ(lind.size()));
  lind.insert(lind.end(), {0, 1});
  lval.insert(lval.end(), {1, -1});
  lrhs.push_back(5);
  lsense.push_back('L');
  ASSERT_EQ(ZLVaddlazyconstraints(env, lp, int(lrhs.size()), ZLVNNZ(lind.size()), lrhs.data(), lsense.data(),
                                  lbeg.data(), lind.data(), lval.data(), nullptr),
            0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -7, 1e-9);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// p0033 with copies of its rows as user cuts, or with some of its rows
// moved into lazy constraints, keeps its optimum, presolved or not.
TEST(LazyModels, P0033KeepsItsOptimum) {
  const double optimum = zelvo_test::known_optimum("miplib3", "p0033");
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_NE(env, nullptr);
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    const bool lazy = variant >= 2;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, variant % 2 == 0 ? 1 : 0), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &status, "p0033");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
    const int m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp);
    // Every third row, as it stands in the model.
    std::vector<int> rows;
    for (int i = 0; i < m; i += 3) rows.push_back(i);
    std::vector<double> rhs(rows.size()), val(size_t(n) * rows.size());
    std::vector<char> sense(rows.size());
    std::vector<int> beg(rows.size()), ind(size_t(n) * rows.size());
    int nz = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
      int cnt = 0, surplus = 0, b = 0;
      ASSERT_EQ(ZLVgetrows(env, lp, &cnt, &b, ind.data() + nz, val.data() + nz, n, &surplus, rows[k], rows[k]), 0);
      ASSERT_EQ(ZLVgetrhs(env, lp, &rhs[k], rows[k], rows[k]), 0);
      ASSERT_EQ(ZLVgetsense(env, lp, &sense[k], rows[k], rows[k]), 0);
      beg[k] = nz;
      nz += cnt;
    }
    const int r = int(rows.size());
    if (lazy) {
      ASSERT_EQ(ZLVaddlazyconstraints(env, lp, r, nz, rhs.data(), sense.data(), beg.data(), ind.data(), val.data(),
                                      nullptr),
                0);
      for (int k = r - 1; k >= 0; --k) ASSERT_EQ(ZLVdelrows(env, lp, rows[size_t(k)], rows[size_t(k)]), 0);
    } else {
      ASSERT_EQ(ZLVaddusercuts(env, lp, r, nz, rhs.data(), sense.data(), beg.data(), ind.data(), val.data(), nullptr),
                0);
    }
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    EXPECT_TRUE(ZLVgetstat(env, lp) == 101 || ZLVgetstat(env, lp) == 102);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    EXPECT_NEAR(obj, optimum, 1e-6 * (1 + std::fabs(optimum)));
    ZLVfreeprob(env, &lp);
  }
  ZLVcloseZELVO(&env);
}

// Euclidean TSPs with the degree rows only, the subtour rows found at the
// candidates by a legacy lazy-constraint callback or by a generic candidate
// callback: both end at one tour of the same length, whatever produced
// the candidates (node LPs or heuristics).
using zelvo_test::Tsp;

// One run of a TSP by a callback (0 legacy, 1 candidate): objective and
// nodes; the final point must be one tour.
struct TspRun {
  double obj = 0;
  long long nodes = -1;
};

TspRun solve_tsp(const Tsp &t, int how, int threads, bool cuts) {
  TspRun out;
  const int n = t.n;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  if (threads > 0) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  }
  // Without cuts nor heuristics, which could close the root, the tree is
  // searched.
  if (!cuts) {
    EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_CUTPASS, -1), 0);
    EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1), 0);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &status, "tsp");
  const std::vector<double> lb(size_t(t.m()), 0), ub(size_t(t.m()), 1);
  const std::vector<char> ct(size_t(t.m()), 'B');
  EXPECT_EQ(ZLVnewcols(env, lp, t.m(), t.cost.data(), lb.data(), ub.data(), ct.data(), nullptr), 0);
  std::vector<int> beg, ind;
  std::vector<double> val;
  for (int i = 0; i < n; ++i) {
    beg.push_back(int(ind.size()));
    for (int j = 0; j < n; ++j)
      if (j != i) ind.push_back(t.edge(i, j)), val.push_back(1);
  }
  const std::vector<double> rhs(size_t(n), 2.0);
  const std::vector<char> sense(size_t(n), 'E');
  EXPECT_EQ(ZLVaddrows(env, lp, 0, n, int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(), val.data(),
                       nullptr, nullptr),
            0);
  if (how == 0) {
    EXPECT_EQ(ZLVsetlazyconstraintcallbackfunc(env, zelvo_test::tsp_legacy_subtours, const_cast<Tsp *>(&t)), 0);
  } else {
    EXPECT_EQ(ZLVcallbacksetfunc(env, lp, 0x20, zelvo_test::tsp_candidate_subtours, const_cast<Tsp *>(&t)), 0);
  }
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  std::vector<double> x(size_t(t.m()));
  EXPECT_EQ(ZLVgetx(env, lp, x.data(), 0, t.m() - 1), 0);
  EXPECT_TRUE(zelvo_test::tsp_subtours(t, x.data()).empty());
  EXPECT_EQ(ZLVgetobjval(env, lp, &out.obj), 0);
  out.nodes = ZLVgetnodecnt(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

TEST(LazyModels, SubtourCallbacksEndAtOneTour) {
  for (int n : {20, 30}) {
    SCOPED_TRACE(n);
    const Tsp t = zelvo_test::tsp_make(n, 77 + uint64_t(n));
    const TspRun legacy = solve_tsp(t, 0, 0, true), candidate = solve_tsp(t, 1, 0, true);
    EXPECT_NEAR(legacy.obj, candidate.obj, 1e-6);
  }
}

// Without cuts and heuristics the tree is searched; deterministic runs on
// 1, 2 and 4 threads repeat themselves.
TEST(LazyModels, DeterministicThreadsRepeatUnderLazyCallbacks) {
  const Tsp t = zelvo_test::tsp_make(30, 107);
  for (int how = 0; how < 2; ++how)
    for (int threads : {1, 2, 4}) {
      SCOPED_TRACE(how * 10 + threads);
      const TspRun a = solve_tsp(t, how, threads, false), b = solve_tsp(t, how, threads, false);
      EXPECT_GT(a.nodes, 0);
      EXPECT_EQ(a.nodes, b.nodes);
      EXPECT_EQ(a.obj, b.obj);
    }
}

// Every solution a heuristic hands to the store under a legacy
// lazy-constraint callback (which is shown the heuristics' vectors and
// candidates) is one tour; the search ends at the optimum the candidate
// callback finds, with presolve on and off and heuristics at every node.
struct TourHook {
  const Tsp *t = nullptr;
  int accepted = 0;
  int broken = 0;
};

void tour_accepted(void *handle, ZLVENV *env, MipSearchState *state, ZLVLP *, int) {
  // The searches a heuristic nests (local branching, sub-MIPs) keep stores
  // of their own problems: only the solve's own store holds tours.
  if (env->submip_depth > 0) return;
  auto *h = static_cast<TourHook *>(handle);
  ++h->accepted;
  std::vector<double> x(size_t(h->t->m()) + 1, 0.0);
  if (mipincum_get_count_original(state->incumbent) != h->t->m() ||
      mipincum_read_x_original(env, state->incumbent, x.data()) != 0 || !zelvo_test::tsp_subtours(*h->t, x.data()).empty())
    ++h->broken;
}

TEST(LazyModels, HeuristicSolutionsUnderTheLegacyCallbackAreTours) {
  for (int n : {12, 20}) {
    const Tsp t = zelvo_test::tsp_make(n, 31 + uint64_t(n));
    const double optimum = solve_tsp(t, 1, 0, true).obj;
    for (int presolve : {0, 1}) {
      SCOPED_TRACE(n * 10 + presolve);
      int status = 0;
      ZLVENVptr env = ZLVopenZELVO(&status);
      ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve), 0);
      ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, 1), 0);
      ZLVLPptr lp = ZLVcreateprob(env, &status, "tsp");
      const std::vector<double> lb(size_t(t.m()), 0), ub(size_t(t.m()), 1);
      const std::vector<char> ct(size_t(t.m()), 'B');
      ASSERT_EQ(ZLVnewcols(env, lp, t.m(), t.cost.data(), lb.data(), ub.data(), ct.data(), nullptr), 0);
      std::vector<int> beg, ind;
      std::vector<double> val;
      for (int i = 0; i < n; ++i) {
        beg.push_back(int(ind.size()));
        for (int j = 0; j < n; ++j)
          if (j != i) ind.push_back(t.edge(i, j)), val.push_back(1);
      }
      const std::vector<double> rhs(size_t(n), 2.0);
      const std::vector<char> sense(size_t(n), 'E');
      ASSERT_EQ(ZLVaddrows(env, lp, 0, n, int(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
                           val.data(), nullptr, nullptr),
                0);
      ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(env, zelvo_test::tsp_legacy_subtours, const_cast<Tsp *>(&t)), 0);
      TourHook hook;
      hook.t = &t;
      const HeurTestHooks hooks{&hook, tour_accepted, nullptr, nullptr};
      heurmgr_set_test_hooks(&hooks);
      const int st = ZLVmipopt(env, lp);
      heurmgr_set_test_hooks(nullptr);
      ASSERT_EQ(st, 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 101);
      EXPECT_EQ(hook.broken, 0) << hook.accepted << " accepted";
      std::vector<double> x(size_t(t.m()));
      ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, t.m() - 1), 0);
      EXPECT_TRUE(zelvo_test::tsp_subtours(t, x.data()).empty());
      double obj = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
      EXPECT_NEAR(obj, optimum, 1e-6);
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
  }
}

}  // namespace
