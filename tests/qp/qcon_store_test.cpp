// Quadratic constraints: storage in normal form, add and delete, reads
// with their surpluses, names, slacks and infeasibilities, column deletion,
// problem types and clones, the legacy file section.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "qp_envlp.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/analysis/quality.h"
#include "zelvo/fileio/savread.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"

namespace {

constexpr double kInf = 1e20;

struct Terms {
  std::vector<int> li;
  std::vector<double> lv;
  std::vector<int> qr, qc;
  std::vector<double> qv;
};

class QconStore : public QpEnvLpTest {
 protected:
  QconStore() : QpEnvLpTest("qc") {}
  void SetUp() override {
    QpEnvLpTest::SetUp();
    // Six free columns, one row x0 + x5 <= 10.
    const double obj[6] = {0, 0, 0, 0, 0, 0}, lb[6] = {-kInf, -kInf, -kInf, -kInf, -kInf, -kInf};
    const double ub[6] = {kInf, kInf, kInf, kInf, kInf, kInf}, rhs[1] = {10};
    const char sense[1] = {'L'};
    const int beg[6] = {0, 1, 1, 1, 1, 1}, cnt[6] = {1, 0, 0, 0, 0, 1}, ind[2] = {0, 0};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVcopylp(env, lp, 6, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  }
  // The quadratic arrays are required even when empty.
  int add(const Terms &t, double rhs, char sense, const char *name = nullptr) {
    static const int none_i[1] = {0};
    static const double none_v[1] = {0};
    const bool noq = t.qv.empty();
    return ZLVaddqconstr(env, lp, int(t.li.size()), ZLVNNZ(t.qv.size()), rhs, sense,
                         t.li.empty() ? nullptr : t.li.data(), t.lv.empty() ? nullptr : t.lv.data(),
                         noq ? none_i : t.qr.data(), noq ? none_i : t.qc.data(),
                         noq ? none_v : t.qv.data(), name);
  }
  Terms get(int which, double *rhs = nullptr, char *sense = nullptr) {
    int lin = 0, ls = 0;
    ZLVNNZ quad = 0, qs = 0;
    EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, nullptr, nullptr, nullptr, nullptr, 0, &ls,
                            nullptr, nullptr, nullptr, 0, &qs, which) == 1207 ||
                  (ls == 0 && qs == 0),
              true);
    Terms t;
    t.li.resize(size_t(-ls) + 1);
    t.lv.resize(size_t(-ls) + 1);
    t.qr.resize(size_t(-qs) + 1);
    t.qc.resize(size_t(-qs) + 1);
    t.qv.resize(size_t(-qs) + 1);
    double r = 0;
    char c = 0;
    EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, &r, &c, t.li.data(), t.lv.data(), -ls + 1, &ls,
                            t.qr.data(), t.qc.data(), t.qv.data(), -qs + 1, &qs, which),
              0);
    t.li.resize(size_t(lin));
    t.lv.resize(size_t(lin));
    t.qr.resize(size_t(quad));
    t.qc.resize(size_t(quad));
    t.qv.resize(size_t(quad));
    if (rhs) *rhs = r;
    if (sense) *sense = c;
    return t;
  }
  std::string name(int i) {
    char buf[32] = {};
    ZLVSIZE sur = 0;
    const int s = ZLVgetqconstrname(env, lp, buf, sizeof buf, &sur, i);
    return s == 0 ? std::string(buf) : "#" + std::to_string(s);
  }
};

TEST_F(QconStore, TermsAreStoredInNormalForm) {
  // (2,5) -> (5,2); (1,3)+(3,1) merge; linear 4,1,4 -> 4,1 with 4,2.
  ASSERT_EQ(add({{4, 1, 4}, {1, 2, 3}, {2, 1, 3, 0}, {5, 3, 1, 0}, {1.5, 2, 4, 7}}, 3, 'L'), 0);
  double rhs = 0;
  char sense = 0;
  const Terms t = get(0, &rhs, &sense);
  EXPECT_EQ(rhs, 3);
  EXPECT_EQ(sense, 'L');
  EXPECT_EQ(t.li, (std::vector<int>{4, 1}));
  EXPECT_EQ(t.lv, (std::vector<double>{4, 2}));
  EXPECT_EQ(t.qr, (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(t.qc, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(t.qv, (std::vector<double>{7, 6, 1.5}));
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QCP);

  // No terms at all is a constraint too.
  ASSERT_EQ(add({}, 1, 'G'), 0);
  const Terms e = get(1);
  EXPECT_TRUE(e.li.empty());
  EXPECT_TRUE(e.qv.empty());
}

TEST_F(QconStore, FullSymmetricInputNeedsEqualPairs) {
  struct Case {
    Terms t;
    int status;
    std::vector<double> values;
  } cases[] = {
      {{{}, {}, {1, 3}, {3, 1}, {2, 2}}, 0, {4}},
      {{{}, {}, {1, 3}, {3, 1}, {2, 2.5}}, 5012, {}},
      {{{}, {}, {1}, {3}, {2}}, 5012, {}},
      {{{}, {}, {2, 2}, {2, 2}, {1, 1}}, 5012, {}},
      {{{}, {}, {2, 1, 3}, {2, 3, 1}, {5, -1, -1}}, 0, {-2, 5}},  // (3,1) sorts first
  };
  for (const Case &c : cases) {
    QConstrBlock *b = qcon_newblock(env);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qcon_create(env, b, 1, 0, int64_t(c.t.qv.size()), 'L', 0, nullptr, nullptr,
                          c.t.qr.data(), c.t.qc.data(), c.t.qv.data(), nullptr),
              c.status);
    if (c.status == 0) {
      ASSERT_EQ(b->count, 1);
      const QConstr *q = b->records[0];
      EXPECT_EQ(std::vector<double>(q->quadval, q->quadval + q->quadcnt), c.values);
    } else {
      EXPECT_EQ(b->count, 0);
    }
    socpload_freeqconstrlist(env, &b);
  }
}

TEST_F(QconStore, ReadsReportSurplusesAndRefuseMissingArrays) {
  ASSERT_EQ(add({{0, 1, 2}, {1, 1, 1}, {0, 1}, {0, 1}, {1, 1}}, 5, 'G'), 0);
  int lin = -1, ls = 7, li[5];
  ZLVNNZ quad = -1, qs = 7;
  int qr[5], qc[5];
  double lv[5], qv[5], rhs = 0;
  char sense = 0;
  // Size query: 1207 with both surpluses, rhs and sense still written.
  EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, &rhs, &sense, nullptr, nullptr, 0, &ls, nullptr,
                          nullptr, nullptr, 0, &qs, 0),
            1207);
  EXPECT_EQ(ls, -3);
  EXPECT_EQ(qs, -2);
  EXPECT_EQ(lin, 0);
  EXPECT_EQ(quad, 0);
  EXPECT_EQ(rhs, 5);
  EXPECT_EQ(sense, 'G');
  struct Case {
    int linspace, status, count, surplus;
  } cases[] = {{2, 1207, 2, -1}, {5, 0, 3, 2}};
  for (const Case &c : cases) {
    EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, nullptr, nullptr, li, lv, c.linspace, &ls, qr,
                            qc, qv, 5, &qs, 0),
              c.status);
    EXPECT_EQ(lin, c.count);
    EXPECT_EQ(ls, c.surplus);
    EXPECT_EQ(quad, 2);
    EXPECT_EQ(qs, 3);
  }
  // A nonzero space with a null array fails even when the rest fits.
  EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, nullptr, nullptr, li, lv, 5, &ls, qr, nullptr, qv,
                          5, &qs, 0),
            1004);
  EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, nullptr, nullptr, li, lv, 5, &ls, qr, qc, qv, 5,
                          &qs, 1),
            1200);
}

TEST_F(QconStore, AddChecksItsArguments) {
  const int bad[1] = {6}, ok[1] = {0};
  const double v[1] = {1};
  EXPECT_EQ(ZLVaddqconstr(env, lp, 0, 0, 1, 'L', nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr),
            1004);
  EXPECT_EQ(ZLVaddqconstr(env, lp, -1, 0, 1, 'L', ok, v, ok, ok, v, nullptr), 1003);
  // Indices are checked whatever the data check says.
  ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 0);
  EXPECT_EQ(ZLVaddqconstr(env, lp, 1, 0, 1, 'L', bad, v, ok, ok, v, nullptr), 1201);
  EXPECT_EQ(ZLVaddqconstr(env, lp, 0, 1, 1, 'L', nullptr, nullptr, ok, bad, v, nullptr), 1201);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_LP);
}

TEST_F(QconStore, NamesDefaultAndChange) {
  const Terms t{{0}, {1}, {}, {}, {}};
  ASSERT_EQ(add(t, 1, 'L'), 0);
  ASSERT_EQ(add(t, 1, 'L'), 0);
  int idx = -1;
  // No names yet: lookups answer 1219, single names 1219.
  EXPECT_EQ(ZLVgetqconstrindex(env, lp, "q1", &idx), 1219);
  EXPECT_EQ(name(0), "#1219");
  // A named third constraint gives the first two default names.
  ASSERT_EQ(add(t, 1, 'L', "cone"), 0);
  ASSERT_EQ(add(t, 1, 'L'), 0);
  EXPECT_EQ(name(0), "q1");
  EXPECT_EQ(name(1), "q2");
  EXPECT_EQ(name(2), "cone");
  EXPECT_EQ(name(3), "q4");
  EXPECT_EQ(ZLVgetqconstrindex(env, lp, "cone", &idx), 0);
  EXPECT_EQ(idx, 2);
  // A name not found is reported like any other failure of the lookup.
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  std::string errors;
  auto keep = [](void *h, const char *text) { *static_cast<std::string *>(h) += text; };
  ASSERT_EQ(ZLVaddfuncdest(env, err, &errors, keep), 0);
  EXPECT_EQ(ZLVgetqconstrindex(env, lp, "none", &idx), 1210);
  ASSERT_EQ(ZLVdelfuncdest(env, err, &errors, keep), 0);
  EXPECT_NE(errors.find("1210"), std::string::npos) << errors;

  int which[1] = {1};
  char nm[] = "ball";
  char *names[1] = {nm};
  EXPECT_EQ(ZLVEchgqcname(env, lp, 1, which, names), 0);
  EXPECT_EQ(name(1), "ball");
  which[0] = 4;
  EXPECT_EQ(ZLVEchgqcname(env, lp, 1, which, names), 1200);
  EXPECT_EQ(name(1), "ball");

  // A size query answers 1207 with a negative surplus.
  ZLVSIZE sur = 0;
  EXPECT_EQ(ZLVgetqconstrname(env, lp, nullptr, 0, &sur, 2), 1207);
  EXPECT_LT(sur, -4);

  // Deleting the middle constraints moves the names down; unnamed ones
  // added then go on past the earlier default names, none repeated.
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 1, 2), 0);
  EXPECT_EQ(name(0), "q1");
  EXPECT_EQ(name(1), "q4");
  ASSERT_EQ(add(t, 1, 'L'), 0);
  ASSERT_EQ(add(t, 1, 'L'), 0);
  EXPECT_EQ(name(2), "q5");
  EXPECT_EQ(name(3), "q6");
  EXPECT_EQ(ZLVgetqconstrindex(env, lp, "q4", &idx), 0);
  EXPECT_EQ(idx, 1);
}

// A failed add, wherever its allocation fails, leaves the earlier
// constraints and their names as they were and leaks nothing.
TEST_F(QconStore, FailedAddKeepsTheEarlierConstraintsAndNames) {
  Allocator *saved = env->allocator;
  const int li[2] = {4, 1}, qr[2] = {2, 5}, qc[2] = {5, 1};
  const double lv[2] = {1, 2}, qv[2] = {1, 3};
  int64_t third_failed = 0;
  zelvo_test::failalloc_sweep([&](Allocator *a) {
    env->allocator = a;
    QConstrBlock *b = qcon_newblock(env);
    int st = b != nullptr ? 0 : 1001;
    for (const char *nm : {"a", static_cast<const char *>(nullptr), "c"}) {
      if (st != 0) break;
      const bool last = nm != nullptr && nm[0] == 'c';
      st = qcon_create(env, b, 0, 2, 2, 'L', 1.0, li, lv, qr, qc, qv, nm);
      if (st != 0 && last) {
        ++third_failed;
        EXPECT_EQ(b->count, 2);
        EXPECT_STREQ(nameset_getname(b->names, 0), "a");
        EXPECT_STREQ(nameset_getname(b->names, 1), "q2");
        EXPECT_EQ(nameset_count(b->names), 2);
      }
    }
    socpload_freeqconstrlist(env, &b);
    env->allocator = saved;
    return st;
  });
  EXPECT_GT(third_failed, 3);
}

TEST_F(QconStore, ChangeOfNamesCreatesDefaults) {
  const Terms t{{0}, {1}, {}, {}, {}};
  for (int k = 0; k < 4; ++k) ASSERT_EQ(add(t, 1, 'L'), 0);
  int which[1] = {2};
  char nm[] = "c";
  char *names[1] = {nm};
  ZLVLP *p = lp;
  EXPECT_EQ(socpqry_qconstrnamemaxlen(p, 0, 3), 0);  // no names yet
  ASSERT_EQ(ZLVEchgqcname(env, lp, 1, which, names), 0);
  EXPECT_EQ(name(0), "q1");
  EXPECT_EQ(name(1), "q2");
  EXPECT_EQ(name(2), "c");
  EXPECT_EQ(name(3), "q4");
  // The longest name of a range, the range clipped to the constraints.
  EXPECT_EQ(socpqry_qconstrnamemaxlen(p, 2, 2), 1);
  EXPECT_EQ(socpqry_qconstrnamemaxlen(p, -5, 10), 2);
  EXPECT_EQ(socpqry_qconstrnamemaxlen(p, 3, 1), 0);
  // Deleting all names of the problem drops these too.
  ASSERT_EQ(ZLVdelnames(env, lp), 0);
  EXPECT_EQ(name(2), "#1219");
}

// The range read of the names used when a problem is permuted: entry check,
// names present, range checked as the range messages check it.
TEST_F(QconStore, RangeOfNamesForAPermutation) {
  const Terms t{{0}, {1}, {}, {}, {}};
  for (int k = 0; k < 3; ++k) ASSERT_EQ(add(t, 1, 'L', k == 1 ? "mid" : nullptr), 0);
  char *ptr[3] = {};
  char store[16] = {};
  int64_t sur = 7;
  int other_status = -1;
  ZLVENVptr other = ZLVopenZELVO(&other_status);
  ASSERT_NE(other, nullptr);
  struct Case {
    const char *what;
    ZLVENVptr e;
    int begin, end;
    int64_t space;
    int status;
    int64_t surplus;
  };
  const Case cases[] = {
      {"whole range", env, 0, 2, 16, 0, 16 - 10},
      {"store too short", env, 0, 2, 5, 1207, 5 - 10},
      {"empty range below the start", env, -1, -2, 16, 0, 0},
      {"empty range past the end", env, 5, 4, 16, 0, 0},
      {"end past the count", env, 1, 3, 16, 1200, 0},
      {"negative begin", env, -1, 1, 16, 1200, 0},
      {"problem of another environment", other, 0, 2, 16, 1806, 0},
      {"no environment", nullptr, 0, 2, 16, 1002, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sur = 7;
    EXPECT_EQ(ZLVPgetqconstrnames(c.e, lp, ptr, store, c.space, &sur, c.begin, c.end), c.status);
    EXPECT_EQ(sur, c.surplus);
  }
  ASSERT_EQ(ZLVPgetqconstrnames(env, lp, ptr, store, 16, &sur, 0, 2), 0);
  EXPECT_STREQ(ptr[0], "q1");
  EXPECT_STREQ(ptr[1], "mid");
  EXPECT_STREQ(ptr[2], "q3");
  ASSERT_EQ(ZLVdelnames(env, lp), 0);
  EXPECT_EQ(ZLVPgetqconstrnames(env, lp, ptr, store, 16, &sur, 0, 2), 1219);
  ZLVcloseZELVO(&other);
}

TEST_F(QconStore, DeleteRangesAndProblemType) {
  EXPECT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 1200);
  const Terms t{{0}, {1}, {1}, {1}, {1}};
  ASSERT_EQ(add(t, 1, 'L'), 0);
  ASSERT_EQ(add(t, 2, 'L'), 0);
  EXPECT_EQ(ZLVdelqconstrs(env, lp, 1, 2), 1200);
  EXPECT_EQ(ZLVdelqconstrs(env, lp, -1, 0), 1200);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 2);
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
  double rhs = 0;
  get(0, &rhs);
  EXPECT_EQ(rhs, 2);
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_LP);
}

TEST_F(QconStore, SlackActivityAndInfeasibilitySigns) {
  // q0: x0 + x1^2 >= 5, q1: x0 + x1^2 <= 5, q2: 2 x0 x1 + x1 x0 = 1 (stored once, merged).
  const Terms a{{0}, {1}, {1}, {1}, {1}};
  ASSERT_EQ(add(a, 5, 'G'), 0);
  ASSERT_EQ(add(a, 5, 'L'), 0);
  ASSERT_EQ(add({{}, {}, {0, 1}, {1, 0}, {2, 1}}, 1, 'E'), 0);
  struct Case {
    double x0, x1;
    double slack[3], infeas[3];
  } cases[] = {
      {2, 1, {2, 2, -5}, {-2, 0, -5}},   // activity 3
      {3, 2, {-2, -2, -17}, {0, 2, -17}},  // activity 7
  };
  for (const Case &c : cases) {
    const double x[6] = {c.x0, c.x1, 0, 0, 0, 0};
    double s[3] = {}, inf[3] = {};
    ASSERT_EQ(ZLVqconstrslackfromx(env, lp, x, s), 0);
    ASSERT_EQ(ZLVgetqconstrinfeas(env, lp, x, inf, 0, 2), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(s[i], c.slack[i]) << i;
      EXPECT_DOUBLE_EQ(inf[i], c.infeas[i]) << i;
    }
  }
  // A tight constraint reads negative zero for both senses.
  const double tight[6] = {4, 1, 0, 0, 0, 0};
  double inf[2] = {1, 1};
  ASSERT_EQ(ZLVgetqconstrinfeas(env, lp, tight, inf, 0, 1), 0);
  EXPECT_TRUE(inf[0] == 0 && std::signbit(inf[0]));
  EXPECT_TRUE(inf[1] == 0 && std::signbit(inf[1]));
  // Without a solution the queries at the current point answer 1217.
  double out[3];
  EXPECT_EQ(ZLVgetxqxax(env, lp, out, 0, 2), 1217);
  EXPECT_EQ(ZLVgetqconstrslack(env, lp, out, 0, 2), 1217);
  EXPECT_EQ(ZLVgetqconstrinfeas(env, lp, nullptr, out, 0, 2), 1217);
  EXPECT_EQ(ZLVgetxqxax(env, lp, out, 0, 3), 1200);
  EXPECT_EQ(ZLVgetxqxax(env, lp, nullptr, 0, 1), 1004);
  // So also on a problem without columns, whose constraint has no terms.
  int st = 0;
  ZLVLPptr none = ZLVcreateprob(env, &st, "none");
  ASSERT_NE(none, nullptr);
  static const int zi[1] = {0};
  static const double zv[1] = {0};
  ASSERT_EQ(ZLVaddqconstr(env, none, 0, 0, 1, 'L', nullptr, nullptr, zi, zi, zv, nullptr), 0);
  out[0] = 7;
  EXPECT_EQ(ZLVgetqconstrslack(env, none, out, 0, 0), 1217);
  EXPECT_EQ(ZLVgetqconstrinfeas(env, none, nullptr, out, 0, 0), 1217);
  EXPECT_EQ(out[0], 7);
  ZLVfreeprob(env, &none);
}

TEST_F(QconStore, ColumnDeletionRenumbersTerms) {
  // x0 + x3 + x5 + x1 x4 + x3^2 + x5 x2 <= 1.
  ASSERT_EQ(add({{0, 3, 5}, {1, 2, 3}, {1, 3, 5}, {4, 3, 2}, {4, 5, 6}}, 1, 'L'), 0);
  ASSERT_EQ(ZLVdelcols(env, lp, 1, 2), 0);  // x1, x2 go: x1 x4 and x5 x2 with them
  Terms t = get(0);
  EXPECT_EQ(t.li, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(t.lv, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(t.qr, (std::vector<int>{1}));
  EXPECT_EQ(t.qc, (std::vector<int>{1}));
  EXPECT_EQ(t.qv, (std::vector<double>{5}));
  // Columns now 0..3 (old 0, 3, 4, 5); delete old 3 by set.
  int del[4] = {0, 1, 0, 0};
  ASSERT_EQ(ZLVdelsetcols(env, lp, del), 0);
  t = get(0);
  EXPECT_EQ(t.li, (std::vector<int>{0, 2}));
  EXPECT_EQ(t.lv, (std::vector<double>{1, 3}));
  EXPECT_TRUE(t.qv.empty());
}

TEST_F(QconStore, TypeChangesAndClonesKeepTheBlock) {
  // Changing to QCP installs an empty block; the problem stays QCP.
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_QCP), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QCP);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  int status = 0;
  ZLVLP *copy = ZLVcloneprob(env, lp, &status);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ZLVgetprobtype(env, copy), ZLV_PROB_QCP);
  ZLVfreeprob(env, &copy);

  ASSERT_EQ(add({{0}, {1}, {1}, {1}, {2}}, 4, 'L', "c0"), 0);
  copy = ZLVcloneprob(env, lp, &status);
  ASSERT_NE(copy, nullptr);
  char buf[8];
  ZLVSIZE sur = 0;
  ASSERT_EQ(ZLVgetqconstrname(env, copy, buf, sizeof buf, &sur, 0), 0);
  EXPECT_STREQ(buf, "c0");
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
  EXPECT_EQ(ZLVgetnumqconstrs(env, copy), 1);
  ZLVfreeprob(env, &copy);

  // MIQCP, and back to LP: the block goes.
  ASSERT_EQ(add({{0}, {1}, {1}, {1}, {2}}, 4, 'L'), 0);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_MIQCP), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_MIQCP);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_LP), 0);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_LP);
}

TEST_F(QconStore, WhichOptimizersTakeQuadraticConstraints) {
  ASSERT_EQ(add({{0}, {1}, {1}, {1}, {1}}, 4, 'L'), 0);
  // The LP optimizers are not for QCPs; the QP and barrier optimizers run
  // the cone barrier, without crossover.
  EXPECT_EQ(ZLVlpopt(env, lp), 1031);
  EXPECT_EQ(ZLVprimopt(env, lp), 1031);
  EXPECT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVbaropt(env, lp), 0);
  EXPECT_EQ(ZLVhybbaropt(env, lp, 'n'), 0);
  EXPECT_EQ(ZLVhybbaropt(env, lp, 'p'), 1031);
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_MIQCP), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
}

TEST_F(QconStore, AppendLinearAndSuspend) {
  ASSERT_EQ(add({{0}, {1}, {1}, {1}, {1}}, 4, 'L'), 0);
  const int32_t ind[2] = {2, 0};
  const double val[2] = {3, 4};
  ZLVLP *p = lp;
  EXPECT_EQ(socpload_appendlinear(env, p, 1, 2, ind, val), 1200);
  EXPECT_EQ(get(0).li.size(), 1u);
  ASSERT_EQ(socpload_appendlinear(env, p, 0, 2, ind, val), 0);
  const Terms t = get(0);
  EXPECT_EQ(t.li, (std::vector<int>{0, 2, 0}));  // appended unmerged
  // A constraint without linear terms gets its first ones.
  ASSERT_EQ(add({{}, {}, {1}, {1}, {1}}, 2, 'L'), 0);
  ASSERT_EQ(socpload_appendlinear(env, p, 1, 2, ind, val), 0);
  EXPECT_EQ(get(1).li, (std::vector<int>{2, 0}));
  EXPECT_EQ(get(1).lv, (std::vector<double>{3, 4}));
  ASSERT_EQ(ZLVdelqconstrs(env, lp, 1, 1), 0);
  int32_t lin = 0;
  int64_t quad = 0;
  double rhs = 0;
  ASSERT_EQ(qcon_suspend(p->qcdata, 0, &lin, &quad, &rhs), 0);
  const double x[6] = {1, 1, 1, 1, 1, 1};
  double s = -1;
  ASSERT_EQ(ZLVqconstrslackfromx(env, lp, x, &s), 0);
  EXPECT_EQ(s, 0);
  qcon_resume(p->qcdata, 0, lin, quad, rhs);
  ASSERT_EQ(ZLVqconstrslackfromx(env, lp, x, &s), 0);
  EXPECT_EQ(s, 4 - (1 + 3 + 4 + 1));
}

// ---- legacy binary section ------------------------------------------------

void put32(std::string &b, int32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); }
void putd(std::string &b, double v) { b.append(reinterpret_cast<const char *>(&v), 8); }

// Presence 1, keep K, one record with the given column and sense.
std::string legacy_section(int32_t keep, int32_t col, char sense, bool truncate = false) {
  std::string b;
  put32(b, 1);
  put32(b, keep);
  put32(b, 1);
  put32(b, 1);  // linear count
  put32(b, 1);  // quadratic count
  putd(b, 2.5);
  put32(b, sense);
  put32(b, col);
  putd(b, 1.0);
  put32(b, 1);
  put32(b, 0);
  if (!truncate) putd(b, -1.0);
  if (keep != 0) put32(b, 0);  // no name set
  return b;
}

TEST_F(QconStore, LegacySectionChecksItsRecords) {
  struct Case {
    std::string bytes;
    int status;
    bool installed;
  } cases[] = {
      {legacy_section(1, 3, 'G'), 0, true},
      {legacy_section(0, 3, 'G'), 0, false},  // read, then dropped
      {legacy_section(1, 6, 'G'), 1564, false},
      {legacy_section(1, -1, 'L'), 1564, false},
      {legacy_section(1, 3, 'E'), 1564, false},
      {legacy_section(1, 3, 'L', true), 1561, false},
      {std::string(4, '\0'), 0, false},  // presence 0
  };
  for (const Case &c : cases) {
    ZLVFILE *f = nullptr;
    ASSERT_EQ(zlvio_open_stream(env->allocator, nullptr, nullptr, c.bytes.data(), nullptr,
                                nullptr, nullptr, "rb", nullptr, c.bytes.size(), nullptr,
                                "no_encoding", ZLVIO_COMPRESS_NONE, &f),
              0);
    LegacySavReader lr{f, 0, nullptr};
    ASSERT_EQ(zlvicu_open("ISO-8859-1", &lr.converter), 0);
    // A block already in the slot stays unless a sound section replaces it.
    QConstrBlock *slot = qcon_newblock(env);
    const double one = 1;
    const int32_t zero = 0;
    ASSERT_EQ(qcon_create(env, slot, 0, 1, 0, 'L', 7, &zero, &one, nullptr, nullptr, nullptr,
                          nullptr),
              0);
    EXPECT_EQ(socprw_readlegacy(env, &lr, &slot, 6), c.status);
    if (c.installed) {
      ASSERT_NE(slot, nullptr);
      ASSERT_EQ(slot->count, 1);
      EXPECT_EQ(slot->records[0]->sense, 'G');
      EXPECT_EQ(slot->records[0]->linind[0], 3);
      EXPECT_EQ(slot->records[0]->quadval[0], -1.0);
    } else if (c.status != 0 || c.bytes.size() == 4) {
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(slot->records[0]->rhs, 7);
    } else {
      EXPECT_EQ(slot, nullptr);
    }
    socpload_freeqconstrlist(env, &slot);
    zlvicu_close(lr.converter);
    zlvio_close_stream(env->allocator, 0, &f);
  }
}

}  // namespace

// ---- files ------------------------------------------------------------------

namespace {

// A generated QCP: ball, rotated cone and a ranged-free mix of terms, with
// names on some constraints.
void build_qcp(ZLVENV *env, ZLVLP *lp, unsigned seed) {
  std::srand(seed);
  const int n = 5, m = 2;
  double obj[n], lb[n], ub[n];
  for (int j = 0; j < n; ++j) {
    obj[j] = (std::rand() % 7) - 3;
    lb[j] = j == 0 ? -kInf : 0;
    ub[j] = j == 4 ? 8 : kInf;
  }
  const double rhs[m] = {4, -1};
  const char sense[m] = {'L', 'G'};
  const int beg[n] = {0, 2, 3, 4, 5}, cnt[n] = {2, 1, 1, 1, 1}, ind[6] = {0, 1, 0, 1, 0, 1};
  const double val[6] = {1, -1, 2, 1, 1, 3};
  char c1[] = "x1", c2[] = "x2", c3[] = "x3", c4[] = "x4", c5[] = "x5", r1[] = "r1", r2[] = "r2";
  char *cn[n] = {c1, c2, c3, c4, c5}, *rn[m] = {r1, r2};
  ASSERT_EQ(ZLVcopylpwnames(env, lp, n, m, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                            nullptr, cn, rn),
            0);
  for (int k = 0; k < 4; ++k) {
    std::vector<int> li, qr, qc;
    std::vector<double> lv, qv;
    for (int j = 0; j < n; ++j)
      if (std::rand() % 2) {
        li.push_back(j);
        lv.push_back((std::rand() % 9) - 4 + 0.5);
      }
    for (int t = 0; t < 3 + k; ++t) {
      qr.push_back(std::rand() % n);
      qc.push_back(std::rand() % n);
      qv.push_back((std::rand() % 5) + 0.25);
    }
    const char s = k % 3 == 0 ? 'L' : k % 3 == 1 ? 'G' : 'E';
    const std::string nm = "qc" + std::to_string(k);
    ASSERT_EQ(ZLVaddqconstr(env, lp, int(li.size()), ZLVNNZ(qv.size()), 1.5 * k - 1, s,
                            li.empty() ? nullptr : li.data(), lv.empty() ? nullptr : lv.data(),
                            qr.data(), qc.data(), qv.data(), k == 2 ? nullptr : nm.c_str()),
              0);
  }
}

// Constraint data keyed by column names, so that files which number the
// columns in another order compare equal.
struct QcData {
  std::vector<std::map<std::string, double>> lin;
  std::vector<std::map<std::pair<std::string, std::string>, double>> quad;
  std::vector<double> rhs;
  std::vector<char> sense;
  std::vector<std::string> names;
};

std::string colname(ZLVENV *env, ZLVLP *lp, int j) {
  char buf[64] = {}, *p[1] = {nullptr};
  int sur = 0;
  return ZLVgetcolname(env, lp, p, buf, 64, &sur, j, j) == 0 ? buf : "?";
}

QcData read_back(ZLVENV *env, ZLVLP *lp) {
  QcData d;
  const int m = ZLVgetnumqconstrs(env, lp);
  for (int i = 0; i < m; ++i) {
    int lin = 0, ls = 0, li[64], qr[64], qc[64];
    ZLVNNZ quad = 0, qs = 0;
    double lv[64], qv[64], rhs = 0;
    char sense = 0;
    EXPECT_EQ(ZLVgetqconstr(env, lp, &lin, &quad, &rhs, &sense, li, lv, 64, &ls, qr, qc, qv, 64,
                            &qs, i),
              0);
    std::map<std::string, double> l;
    std::map<std::pair<std::string, std::string>, double> q;
    for (int k = 0; k < lin; ++k)
      if (lv[k] != 0) l[colname(env, lp, li[k])] += lv[k];
    for (int k = 0; k < quad; ++k) {
      std::string a = colname(env, lp, qr[k]), b = colname(env, lp, qc[k]);
      if (b < a) std::swap(a, b);
      if (qv[k] != 0) q[{a, b}] += qv[k];
    }
    d.lin.push_back(l);
    d.quad.push_back(q);
    d.rhs.push_back(rhs);
    d.sense.push_back(sense);
    char buf[64] = {};
    ZLVSIZE sur = 0;
    d.names.push_back(ZLVgetqconstrname(env, lp, buf, 64, &sur, i) == 0 ? buf : "");
  }
  return d;
}

void expect_same(const QcData &a, const QcData &b, bool names) {
  ASSERT_EQ(a.rhs.size(), b.rhs.size());
  for (size_t i = 0; i < a.rhs.size(); ++i) {
    EXPECT_EQ(a.rhs[i], b.rhs[i]) << i;
    EXPECT_EQ(a.sense[i], b.sense[i]) << i;
    EXPECT_EQ(a.lin[i], b.lin[i]) << i;
    EXPECT_EQ(a.quad[i], b.quad[i]) << i;
    if (names) {
      EXPECT_EQ(a.names[i], b.names[i]) << i;
    }
  }
}

class QconFiles : public QpEnvLpTest {
 protected:
  QconFiles() : QpEnvLpTest("qcf") {}
  std::string path(const char *ext) {
    return ::testing::TempDir() + "qcon_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ext;
  }
};

TEST_F(QconFiles, RoundTripsKeepTheConstraints) {
  // "LPG": the LP file read by the grammar-based reader (hidden parameter 1152).
  for (const char *mode : {"SAV", "MPS", "LP", "LPG"}) {
    const char *kind = std::strncmp(mode, "LP", 2) == 0 ? "LP" : mode;
    ASSERT_EQ(ZLVsetintparam(env, 1152, std::strcmp(mode, "LPG") == 0 ? 1 : 0), 0);
    for (unsigned seed : {1u, 7u, 19u}) {
      ZLVfreeprob(env, &lp);
      int status = 0;
      lp = ZLVcreateprob(env, &status, "qcf");
      build_qcp(env, lp, seed);
      const QcData before = read_back(env, lp);
      const std::string file = path((std::string(".") + kind).c_str());
      ASSERT_EQ(ZLVwriteprob(env, lp, file.c_str(), kind), 0) << kind;
      ZLVLP *back = ZLVcreateprob(env, &status, "back");
      ASSERT_EQ(ZLVreadcopyprob(env, back, file.c_str(), kind), 0) << kind;
      EXPECT_EQ(ZLVgetprobtype(env, back), ZLV_PROB_QCP) << kind;
      EXPECT_EQ(ZLVgetnumrows(env, back), 2) << kind;
      SCOPED_TRACE(mode);
      // The unnamed constraint keeps its default name "q3" through every format.
      expect_same(before, read_back(env, back), true);
      ZLVfreeprob(env, &back);
      std::remove(file.c_str());
    }
  }
}

}  // namespace

namespace {

void write_text(const std::string &file, const std::string &text) {
  FILE *f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

const char *const kMpsHead =
    "NAME qc\nROWS\n N obj\n L r1\n L q1\nCOLUMNS\n    x obj 1 r1 1\n    x q1 2\n"
    "    y obj 1 r1 1\nRHS\n    rhs r1 4 q1 9\nBOUNDS\n FR bnd x\nQCMATRIX";

TEST_F(QconFiles, MalformedFilesLeaveTheProblemAsItWas) {
  build_qcp(env, lp, 3);
  const QcData before = read_back(env, lp);
  // A SAV file whose constraint names a column the file does not have (the
  // record is changed behind the library's back), then MPS files whose
  // QCMATRIX section is wrong.
  const std::string sav = path(".sav");
  {
    int status = 0;
    ZLVLP *bad = ZLVcloneprob(env, lp, &status);
    ASSERT_NE(bad, nullptr);
    ASSERT_GT(bad->qcdata->records[0]->quadcnt, 0);
    bad->qcdata->records[0]->quadcol[0] = 5;
    ASSERT_EQ(ZLVwriteprob(env, bad, sav.c_str(), "SAV"), 0);
    ZLVfreeprob(env, &bad);
  }
  const std::string mps = path(".mps");
  struct Case {
    std::string file, kind;
    std::string text;  // empty: the file already written
    int status;
  } cases[] = {
      {sav, "SAV", "", 1564},
      {mps, "MPS", std::string(kMpsHead) + " q1\n    x y 1\n    y x 2\nENDATA\n", 5012},
      {mps, "MPS", std::string(kMpsHead) + " q9\n    x x 1\nENDATA\n", 1448},
      {mps, "MPS", std::string(kMpsHead) + "\n    x x 1\nENDATA\n", 1486},
  };
  for (const Case &c : cases) {
    if (!c.text.empty()) write_text(c.file, c.text);
    EXPECT_EQ(ZLVreadcopyprob(env, lp, c.file.c_str(), c.kind.c_str()), c.status) << c.text;
    expect_same(before, read_back(env, lp), true);
    EXPECT_EQ(ZLVgetnumcols(env, lp), 5);
  }
  // The same MPS text with a symmetric matrix loads.
  write_text(mps, std::string(kMpsHead) + " q1\n    x y 1\n    y x 1\n    y y 3\nENDATA\n");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, mps.c_str(), "MPS"), 0);
  ASSERT_EQ(ZLVgetnumqconstrs(env, lp), 1);
  EXPECT_EQ(ZLVgetnumrows(env, lp), 1);
  const QcData got = read_back(env, lp);
  EXPECT_EQ(got.rhs[0], 9);
  EXPECT_EQ(got.sense[0], 'L');
  EXPECT_EQ(got.lin[0], (std::map<std::string, double>{{"x", 2}}));
  EXPECT_EQ(got.quad[0], (std::map<std::pair<std::string, std::string>, double>{
                             {{"x", "y"}, 2}, {{"y", "y"}, 3}}));
  std::remove(sav.c_str());
  std::remove(mps.c_str());
}

}  // namespace

namespace {

// Constraints read from a SAV file are put in the stored form (terms in the
// lower triangle, sorted, each pair once) whatever the file holds.
TEST_F(QconFiles, SavConstraintsAreReadIntoTheStoredForm) {
  build_qcp(env, lp, 3);
  const QcData before = read_back(env, lp);
  const std::string sav = path(".sav");
  int status = 0;
  ZLVLP *odd = ZLVcloneprob(env, lp, &status);
  ASSERT_NE(odd, nullptr);
  // Terms moved to the upper triangle and listed in reverse, behind the
  // library's back.
  bool moved = false;
  for (int32_t i = 0; i < odd->qcdata->count; ++i) {
    QConstr *q = odd->qcdata->records[i];
    for (int64_t k = 0; k < q->quadcnt; ++k) {
      moved = moved || q->quadrow[k] != q->quadcol[k];
      std::swap(q->quadrow[k], q->quadcol[k]);
    }
    std::reverse(q->quadrow, q->quadrow + q->quadcnt);
    std::reverse(q->quadcol, q->quadcol + q->quadcnt);
    std::reverse(q->quadval, q->quadval + q->quadcnt);
  }
  ASSERT_TRUE(moved);
  ASSERT_EQ(ZLVwriteprob(env, odd, sav.c_str(), "SAV"), 0);
  ZLVfreeprob(env, &odd);
  ZLVLP *back = ZLVcreateprob(env, &status, "back");
  ASSERT_EQ(ZLVreadcopyprob(env, back, sav.c_str(), "SAV"), 0);
  expect_same(before, read_back(env, back), true);
  for (int32_t i = 0; i < back->qcdata->count; ++i) {
    const QConstr *q = back->qcdata->records[i];
    for (int64_t k = 0; k < q->quadcnt; ++k) {
      EXPECT_GE(q->quadrow[k], q->quadcol[k]) << i << " " << k;
      if (k > 0) {
        EXPECT_TRUE(q->quadcol[k - 1] < q->quadcol[k] ||
                    (q->quadcol[k - 1] == q->quadcol[k] && q->quadrow[k - 1] < q->quadrow[k]))
            << i << " " << k;
      }
    }
  }
  ZLVfreeprob(env, &back);
  std::remove(sav.c_str());
}

}  // namespace

namespace {

// min t with t free and outside the rows, bounded by one quadratic
// constraint x0^2 + x1^2 - t <= 0: an epigraph; t in a product is not.
// Each test charges the entries it looked at: the six objective
// coefficients, the linear terms up to t, the quadratic terms up to one
// holding t; the equality test the constraints up to the first 'E'.
TEST_F(QconStore, EpigraphAndEqualityTests) {
  ZLVLP *p = lp;
  EXPECT_EQ(ouris_is_qcp_epigraph(p, nullptr), 0);
  ASSERT_EQ(ZLVchgobj(env, lp, 1, std::vector<int>{2}.data(), std::vector<double>{1}.data()), 0);
  struct Case {
    Terms t;
    char sense;
    int epigraph, equality;
    uint64_t epigraph_work;
  } cases[] = {
      {{{2}, {-1}, {0, 1}, {0, 1}, {1, 1}}, 'L', 1, 0, 9},
      {{{2}, {1}, {0, 1}, {0, 1}, {1, 1}}, 'G', 1, 0, 9},
      {{{2}, {1}, {0, 1}, {0, 1}, {1, 1}}, 'L', 0, 0, 7},      // wrong sign
      {{{2}, {-1}, {0, 2}, {0, 1}, {1, 1}}, 'L', 0, 0, 9},     // t in a product
      {{{2}, {-1}, {0, 1}, {0, 1}, {1, 1}}, 'E', 1, 1, 9},
      {{{0}, {-1}, {0, 1}, {0, 1}, {1, 1}}, 'L', 0, 0, 7},     // t not in the constraint
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sense);
    ASSERT_EQ(add(c.t, 0, c.sense), 0);
    DetClock clock{};
    EXPECT_EQ(ouris_is_qcp_epigraph(p, &clock), c.epigraph);
    EXPECT_EQ(clock.count, c.epigraph_work);
    clock.count = 0;
    EXPECT_EQ(ouris_has_equality_qconstraint(p, &clock), c.equality);
    EXPECT_EQ(clock.count, 1u);
    ASSERT_EQ(ZLVdelqconstrs(env, lp, 0, 0), 0);
  }
}

}  // namespace

namespace {

TEST_F(QconStore, CoefficientStatisticsKeepTheFirstExtreme) {
  ZLVLP *p = lp;
  double lo = 0, hi = 0;
  int32_t lq = 0, lr = 0, lc = 0, hq = 0, hr = 0, hc = 0;
  // All-zero entries count as none.
  ASSERT_EQ(add({{0}, {0}, {1}, {1}, {0}}, 0, 'L'), 0);
  socpqry_qcoefrange(p, &lo, &lq, &lr, &lc, &hi, &hq, &hr, &hc, nullptr);
  EXPECT_EQ(lo, 1e75);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lq, -1);
  EXPECT_EQ(hq, -1);
  ASSERT_EQ(add({{2, 3}, {-4, 0.5}, {1, 2}, {0, 2}, {-3, 0.25}}, -6, 'L'), 0);
  ASSERT_EQ(add({{1}, {4}, {1}, {1}, {3}}, 2, 'G'), 0);
  socpqry_qcoefrange(p, &lo, &lq, &lr, &lc, &hi, &hq, &hr, &hc, nullptr);
  EXPECT_EQ(lo, 0.25);
  EXPECT_EQ(lq, 1);
  EXPECT_EQ(lr, 2);
  EXPECT_EQ(lc, 2);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(hq, 1);  // the tie with constraint 2 keeps the first
  EXPECT_EQ(hr, 1);
  EXPECT_EQ(hc, 0);
  socpqry_lincoefrange(p, &lo, &lq, &lc, &hi, &hq, &hc, nullptr);
  EXPECT_EQ(lo, 0.5);
  EXPECT_EQ(lc, 3);
  EXPECT_EQ(hi, 4);
  EXPECT_EQ(hq, 1);
  EXPECT_EQ(socpqry_rhsrange(p, &lo, &lq, nullptr, nullptr, nullptr), 6);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(lq, 2);
}

TEST_F(QconStore, QualityMeasuresUseTheSlacksAtX) {
  ZLVLP *p = lp;
  // q0: x0^2 <= 1 (slack 1 - 4 = -3 at x0 = 2), q1: x1 >= 1 (slack 1 - 3 = -2 at x1 = 3).
  ASSERT_EQ(add({{}, {}, {0}, {0}, {1}}, 1, 'L'), 0);
  ASSERT_EQ(add({{1}, {1}, {}, {}, {}}, 1, 'G'), 0);
  const double x[6] = {2, 3, 0, 0, 0, 0};
  QualityStat abs, viol, res;
  ASSERT_EQ(quality_qconstr_slack_measures(env, p, x, &abs, &viol), 0);
  EXPECT_EQ(abs.total, 5);
  EXPECT_EQ(abs.max, 3);
  EXPECT_EQ(abs.index, 0);
  EXPECT_EQ(viol.total, 3);  // q1 lies inside by 2
  EXPECT_EQ(viol.max, 3);
  EXPECT_EQ(viol.index, 0);
  ASSERT_EQ(quality_qconstr_residual(env, p, x, &res), 0);
  EXPECT_EQ(res.total, 0);
  EXPECT_EQ(res.max, 0);
  // Without a solution the current point is missing.
  EXPECT_EQ(quality_qconstr_slack_measures(env, p, nullptr, &abs, &viol), 1217);
}

}  // namespace

namespace {

// The general-constraint entry points reach quadratic constraints as kind 4.
TEST_F(QconStore, GeneralConstraintKindFourDeletes) {
  ZLVLP *p = lp;
  for (int k = 0; k < 5; ++k) ASSERT_EQ(add({{0}, {1}, {}, {}, {}}, double(k), 'L'), 0);
  EXPECT_EQ(ZLVEgetnumgconstrs(env, lp, 4), 5);
  EXPECT_EQ(ZLVEdelgconstrs(env, lp, 4, 3, 5), 1200);
  ASSERT_EQ(ZLVEdelgconstrs(env, lp, 4, 0, 0), 0);
  // Left: rhs 1, 2, 3, 4; delete the first and the last two by flags.
  int32_t flags[4] = {1, 0, 1, 1};
  ASSERT_EQ(mipbblin_gc_delset(env, p, 4, flags), 0);
  EXPECT_EQ(flags[0], -1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], -1);
  EXPECT_EQ(flags[3], -1);
  ASSERT_EQ(ZLVgetnumqconstrs(env, lp), 1);
  double rhs = 0;
  get(0, &rhs);
  EXPECT_EQ(rhs, 2);
}

// Clearing the objective of a QCP leaves an empty Q and keeps the type.
TEST_F(QconStore, ObjectiveClearingKeepsTheQuadraticConstraints) {
  ZLVLP *p = lp;
  const int qb[6] = {0, 1, 1, 1, 1, 1}, qc[6] = {1, 0, 0, 0, 0, 0}, qi[1] = {0};
  const double qv[1] = {2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qb, qc, qi, qv), 0);
  ASSERT_EQ(add({{0}, {1}, {1}, {1}, {1}}, 4, 'L'), 0);
  ASSERT_EQ(uchange_replace_objective(env, p), 0);
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROB_QCP);
  EXPECT_EQ(ZLVgetnumqpnz(env, lp), 0);
  EXPECT_EQ(ZLVgetnumqconstrs(env, lp), 1);
}

}  // namespace
