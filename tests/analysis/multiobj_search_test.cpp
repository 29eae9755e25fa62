// The multi-objective solve as a MIP search: the generic callback around
// and inside the level solves, the solution pool after the solve, the
// level counts in the problem's search statistics, and the log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Collected out;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, "multi");
    ZLVgetchannels(env, &results, &warning, &error, &log);
    ZLVaddfuncdest(env, results, &out, Collected::add);
  }
  ~Env() {
    ZLVdelfuncdest(env, results, &out, Collected::add);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

// k columns in [0, 10] (integer when asked), their sum at most 10;
// objective i minimises -x_i with priority k - i: each level fixes one more.
void load(Env &e, int k, bool integer) {
  std::vector<double> lb(size_t(k), 0), ub(size_t(k), 10), val(size_t(k), 1);
  std::vector<int> ind(static_cast<size_t>(k), 0);
  for (int j = 0; j < k; ++j) ind[size_t(j)] = j;
  const std::string types(size_t(k), 'I');
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, k, nullptr, lb.data(), ub.data(), integer ? types.c_str() : nullptr, nullptr), 0);
  const double rhs = 10;
  const int beg = 0;
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, k, &rhs, "L", &beg, ind.data(), val.data(), nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetnumobjs(e.env, e.lp, k), 0);
  const double m1 = -1;
  for (int i = 0; i < k; ++i)
    ASSERT_EQ(ZLVmultiobjsetobj(e.env, e.lp, i, 1, &i, &m1, 0, 1, k - i, 1.0, 0, nullptr), 0);
}

// Context ids of the generic callback.
constexpr ZLVLONG kThreadUp = 2, kThreadDown = 4, kCandidate = 32;

struct Contexts {
  int up = 0, down = 0, candidate = 0, other = 0;
};
int count_contexts(ZLVCALLBACKCONTEXTptr, ZLVLONG id, void *h) {
  auto *c = static_cast<Contexts *>(h);
  if (id == kThreadUp) ++c->up;
  else if (id == kThreadDown) ++c->down;
  else if (id == kCandidate) ++c->candidate;
  else ++c->other;
  return 0;
}

TEST(MultiObjSearch, GenericCallbackAroundAndInsideTheLevels) {
  for (bool integer : {true, false}) {
    SCOPED_TRACE(integer ? "MILP" : "LP");
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 0);
    // One thread: parallel-root workers, which announce threads of their
    // own, do not start.
    ZLVsetintparam(e.env, ZLV_PARAM_THREADS, 1);
    load(e, 2, integer);
    Contexts c;
    const ZLVLONG mask = kThreadUp | kThreadDown |
                         (integer ? kCandidate : 0);
    ASSERT_EQ(ZLVcallbacksetfunc(e.env, e.lp, mask, count_contexts, &c), 0);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 301);
    // Once for the whole solve, not once per level.
    EXPECT_EQ(c.up, 1);
    EXPECT_EQ(c.down, 1);
    if (integer) {
      EXPECT_GE(c.candidate, 2);
    }
  }
}

TEST(MultiObjSearch, PoolAndStatisticsAfterTheLevels) {
  Env e;
  ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 0);
  ASSERT_EQ(ZLVreadcopyprob(e.env, e.lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(e.env, e.lp);
  // Level one: the model's cost; level two: as few columns at one as may be.
  std::vector<int> ind(static_cast<size_t>(n), 0);
  std::vector<double> ones(size_t(n), 1.0);
  for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
  ASSERT_EQ(ZLVsetnumobjs(e.env, e.lp, 2), 0);
  ASSERT_EQ(ZLVmultiobjchgattribs(e.env, e.lp, 0, NAN, 1, 2, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVmultiobjsetobj(e.env, e.lp, 1, n, ind.data(), ones.data(), 0, 1, 1, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 301);
  ASSERT_EQ(ZLVmultiobjgetnumsolves(e.env, e.lp), 2);
  ZLVLONG nodes = 0, its = 0;
  for (int k = 0; k < 2; ++k) {
    ZLVLONG v = 0;
    ASSERT_EQ(ZLVmultiobjgetlonginfo(e.env, e.lp, k, &v, 16), 0);
    nodes += v;
    ASSERT_EQ(ZLVmultiobjgetlonginfo(e.env, e.lp, k, &v, 8), 0);
    its += v;
  }
  EXPECT_EQ(ZLVgetnodecnt(e.env, e.lp), nodes);
  EXPECT_EQ(ZLVgetmipitcnt(e.env, e.lp), its);
  EXPECT_GT(its, 0);
  // The pool holds the final incumbent.
  ASSERT_GE(ZLVgetsolnpoolnumsolns(e.env, e.lp), 1);
  std::vector<double> x(static_cast<size_t>(n), 0.0), px(static_cast<size_t>(n), 0.0);
  ASSERT_EQ(ZLVgetx(e.env, e.lp, x.data(), 0, n - 1), 0);
  bool found = false;
  for (int s = 0; s < ZLVgetsolnpoolnumsolns(e.env, e.lp) && !found; ++s) {
    ASSERT_EQ(ZLVgetsolnpoolx(e.env, e.lp, s, px.data(), 0, n - 1), 0);
    found = true;
    for (int j = 0; j < n; ++j) found = found && std::fabs(px[size_t(j)] - x[size_t(j)]) < 1e-6;
  }
  EXPECT_TRUE(found);
  double obj = 0;
  ASSERT_EQ(ZLVmultiobjgetobjval(e.env, e.lp, 0, &obj), 0);
  EXPECT_NEAR(obj, 3089, 1e-6);
}

TEST(MultiObjSearch, LogLines) {
  {
    // Display 2, MIP: each level's closing lines and the cumulative line.
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 2);
    load(e, 2, true);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    const std::string &t = e.out.text;
    EXPECT_NE(t.find("\nFinished optimization #1 with priority 2.\nObjective = -1.0000000000e+01,  Nodes = "),
              std::string::npos)
        << t;
    size_t n = 0;
    for (size_t p = t.find("Cumulative statistics:  Nodes = "); p != std::string::npos;
         p = t.find("Cumulative statistics:", p + 1))
      ++n;
    EXPECT_EQ(n, 2u);
  }
  {
    // Display 2, LP: iterations and objective.
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 2);
    load(e, 2, false);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    EXPECT_NE(e.out.text.find("Objective =           -10.000000  Time "), std::string::npos) << e.out.text;
  }
  {
    // Display 1: the cumulative line after every tenth level.
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 1);
    load(e, 10, true);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    const std::string &t = e.out.text;
    const size_t p = t.find("Cumulative statistics:  Nodes = ");
    ASSERT_NE(p, std::string::npos) << t;
    EXPECT_EQ(t.find("Cumulative statistics:", p + 1), std::string::npos);
    EXPECT_NE(t.rfind("\n   10  ", p), std::string::npos) << t;
  }
  {
    // One level per call: each call numbers its own levels from 1.
    Env e;
    ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 2);
    ZLVsetintparam(e.env, 1601, 1);
    load(e, 2, true);
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 306);
    e.out.text.clear();
    ASSERT_EQ(ZLVmultiobjopt(e.env, e.lp, nullptr), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 301);
    const std::string &t = e.out.text;
    EXPECT_NE(t.find("Starting optimization #1 with priority 1.\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\nFinished optimization #1 with priority 1.\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("#2"), std::string::npos) << t;
  }
}

}  // namespace
