// Feasibility relaxation on small infeasible models whose least violations
// are worked out by hand: the violation measure of each mode, the phase-II
// objective, the statuses, the problem given back unchanged, the parameters
// put back, the refusals of the group form, and the snapshot of a
// mixed-integer solution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/analysis/zlvfeasopt.h"
#include "zelvo/analysis/zlvfeasopt_impl.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipkappa.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "analysis/quiet_env.h"

namespace {

constexpr double kInf = 1e20;

struct Env : analysis_test::QuietEnv {
  Env() : QuietEnv("relax") {}
};

// min x + 2y   r0: x + y <= 1   r1: x + y >= 3   r2: x - y = 0;  x, y in [0, 10].
// Relaxing r0 and r1 costs 2 in total (x + y anywhere in [1, 3]); with
// phase II the cheapest point is x = y = 0.5 (x + y = 1, r1 short by 2).
void load_conflict(Env &e, bool integer) {
  const double obj[2] = {1, 2}, lb[2] = {0, 0}, ub[2] = {10, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, integer ? "II" : nullptr, nullptr), 0);
  const double rhs[3] = {1, 3, 0};
  const char sense[3] = {'L', 'G', 'E'};
  const int beg[3] = {0, 2, 4};
  const int ind[6] = {0, 1, 0, 1, 0, 1};
  const double val[6] = {1, 1, 1, 1, 1, -1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 3, 6, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
}

struct Shape {
  int cols, rows, type, objsen;
  std::vector<double> lb, ub, obj;
  std::string sense;
};

Shape shape(Env &e) {
  Shape s;
  s.cols = ZLVgetnumcols(e.env, e.lp);
  s.rows = ZLVgetnumrows(e.env, e.lp);
  s.type = ZLVgetprobtype(e.env, e.lp);
  s.objsen = ZLVgetobjsen(e.env, e.lp);
  s.lb.resize(size_t(s.cols));
  s.ub.resize(size_t(s.cols));
  s.obj.resize(size_t(s.cols));
  s.sense.resize(size_t(s.rows));
  ZLVgetlb(e.env, e.lp, s.lb.data(), 0, s.cols - 1);
  ZLVgetub(e.env, e.lp, s.ub.data(), 0, s.cols - 1);
  ZLVgetobj(e.env, e.lp, s.obj.data(), 0, s.cols - 1);
  ZLVgetsense(e.env, e.lp, &s.sense[0], 0, s.rows - 1);
  return s;
}

void expect_same(const Shape &a, const Shape &b) {
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.objsen, b.objsen);
  EXPECT_EQ(a.lb, b.lb);
  EXPECT_EQ(a.ub, b.ub);
  EXPECT_EQ(a.obj, b.obj);
  EXPECT_EQ(a.sense, b.sense);
}

// A basis that the installed solution reports is one of the given
// problem: as many basic statuses as rows.
void expect_no_false_basis(Env &e) {
  const int n = ZLVgetnumcols(e.env, e.lp), m = ZLVgetnumrows(e.env, e.lp);
  std::vector<int> cs(static_cast<size_t>(n)), rs(static_cast<size_t>(m));
  if (ZLVgetbase(e.env, e.lp, cs.data(), rs.data()) != 0) return;
  int basic = 0;
  for (int v : cs) basic += v == 1;
  for (int v : rs) basic += v == 1;
  EXPECT_EQ(basic, m);
}

struct ModeCase {
  int mode;
  bool integer;
  int status;
  double objective;  // the phase-I measure, or the given objective after phase II
};

TEST(Feasopt, ModesOnRowPreferences) {
  const ModeCase cases[] = {
      {0, false, 14, 2.0}, {1, false, 15, 1.5}, {2, false, 16, 1.0}, {3, false, 17, 0.0},
      {4, false, 18, 1.0}, {0, true, 120, 2.0}, {1, true, 121, 3.0}, {2, true, 122, 1.0},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.integer ? " MILP" : " LP"));
    Env e;
    load_conflict(e, c.integer);
    const Shape before = shape(e);
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_FEASOPTMODE, c.mode), 0);
    const double rhspref[3] = {1, 1, 0};
    ASSERT_EQ(ZLVfeasopt(e.env, e.lp, rhspref, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), c.status);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    std::vector<double> x(2);
    ASSERT_EQ(ZLVgetx(e.env, e.lp, x.data(), 0, 1), 0);
    // The hard equality holds; outside the count modes x + y lies between
    // the two relaxed sides.
    EXPECT_NEAR(x[0], x[1], 1e-6);
    if (c.mode / 2 != 1) {
      EXPECT_GE(x[0] + x[1], 1 - 1e-6);
      EXPECT_LE(x[0] + x[1], 3 + 1e-6);
    }
    // Squares: 1/2 (v0^2 + v1^2) with v0 + v1 = 2, least at x + y = 2.
    if (c.mode == 4) {
      EXPECT_NEAR(x[0] + x[1], 2.0, 1e-4);
    }
    // Phase II keeps the least violation and minimises x + 2y: the LP at
    // x + y = 1 (1.5); the MILP only at x = y = 1 (3); the count mode with
    // only r1 relaxed at x = y = 0.
    EXPECT_NEAR(z, c.objective, 1e-6);
    expect_same(before, shape(e));
    if (!c.integer) expect_no_false_basis(e);
  }
}

// A mixed-integer result replaces the user's starts (and their names) by
// one start over every column, holding the installed values, stored as a
// start made from a solution (effort -1, read as 0).
TEST(Feasopt, MipResultIsTheOnlyMipStart) {
  Env e;
  load_conflict(e, true);
  const int sbeg[2] = {0, 1}, sind[2] = {0, 1}, effort[2] = {1, 3};
  const double sval[2] = {1, 2};
  char a[] = "first", b[] = "second";
  char *names[2] = {a, b};
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 2, 2, sbeg, sind, sval, effort, names), 0);
  const double rhspref[3] = {1, 1, 0};
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, rhspref, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 120);
  std::vector<double> x(2);
  ASSERT_EQ(ZLVgetx(e.env, e.lp, x.data(), 0, 1), 0);
  ASSERT_EQ(ZLVgetnummipstarts(e.env, e.lp), 1);
  int nz = 0, beg = -1, ind[2] = {}, eff = -7, surplus = 0;
  double val[2] = {};
  ASSERT_EQ(ZLVgetmipstarts(e.env, e.lp, &nz, &beg, ind, val, &eff, 2, &surplus, 0, 0), 0);
  EXPECT_EQ(nz, 2);
  EXPECT_EQ(ind[0], 0);
  EXPECT_EQ(ind[1], 1);
  EXPECT_EQ(val[0], x[0]);
  EXPECT_EQ(val[1], x[1]);
  EXPECT_EQ(eff, 0);
  EXPECT_EQ(mipstart_get_effort(mipstart_of(e.lp), 0), -1);
  char *name = nullptr;
  char store[16];
  int ssur = 0;
  EXPECT_EQ(ZLVgetmipstartname(e.env, e.lp, &name, store, 16, &ssur, 0, 0), 1219);
}

// A relaxation that ends without a relaxed solution (nothing relaxable
// on an infeasible MILP) installs nothing: the caller's MIP starts stay as
// given, not replaced by the rounded start that phase I ran from.
TEST(Feasopt, FailedRelaxationKeepsTheMipStarts) {
  Env e;
  load_conflict(e, true);
  const int sbeg[2] = {0, 2}, sind[3] = {0, 1, 0}, effort[2] = {1, 3};
  const double sval[3] = {0.4, 1.6, 7};
  char a[] = "first", b[] = "second";
  char *names[2] = {a, b};
  ASSERT_EQ(ZLVaddmipstarts(e.env, e.lp, 2, 3, sbeg, sind, sval, effort, names), 0);
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 103);
  ASSERT_EQ(ZLVgetnummipstarts(e.env, e.lp), 2);
  int nz = 0, beg[2] = {}, ind[3] = {}, eff[2] = {}, surplus = 0;
  double val[3] = {};
  ASSERT_EQ(ZLVgetmipstarts(e.env, e.lp, &nz, beg, ind, val, eff, 3, &surplus, 0, 1), 0);
  ASSERT_EQ(nz, 3);
  EXPECT_EQ(std::vector<double>(val, val + 3), (std::vector<double>{0.4, 1.6, 7}));
  EXPECT_EQ(eff[0], 1);
  EXPECT_EQ(eff[1], 3);
  char *name = nullptr;
  char store[16];
  int ssur = 0;
  ASSERT_EQ(ZLVgetmipstartname(e.env, e.lp, &name, store, 16, &ssur, 1, 1), 0);
  EXPECT_STREQ(name, "second");
}

TEST(Feasopt, BoundPreferencesAndParametersPutBack) {
  Env e;
  load_conflict(e, false);
  const Shape before = shape(e);
  ZLVsetdblparam(e.env, ZLV_PARAM_CUTUP, 123.0);
  ZLVsetintparam(e.env, ZLV_PARAM_SOLNPOOLCAPACITY, 7);
  ZLVsetintparam(e.env, ZLV_PARAM_BENDERSSTRATEGY, 1);
  // Only the upper bounds may move: rows r0 and r1 stay hard, so no bound
  // change helps and there is no relaxed solution.
  const double ubpref[2] = {1, 1};
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, nullptr, nullptr, nullptr, ubpref), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 3);
  double v = 0;
  int iv = 0;
  ZLVgetdblparam(e.env, ZLV_PARAM_CUTUP, &v);
  EXPECT_EQ(v, 123.0);
  ZLVgetintparam(e.env, ZLV_PARAM_SOLNPOOLCAPACITY, &iv);
  EXPECT_EQ(iv, 7);
  ZLVgetintparam(e.env, ZLV_PARAM_BENDERSSTRATEGY, &iv);
  EXPECT_EQ(iv, 1);
  expect_same(before, shape(e));
}

TEST(Feasopt, LowerBoundRelaxedAgainstHardRow) {
  // min x   r0: x <= -2;  x >= 0 relaxable: the bound moves by 2.
  Env e;
  const double obj = 1, lb = 0, ub = kInf, rhs = -2;
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
  const int beg = 0, ind = 0;
  const double val = 1;
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, "L", &beg, &ind, &val, nullptr, nullptr), 0);
  const double lbpref = 0.5;  // weight 2
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, nullptr, nullptr, &lbpref, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 14);
  double z = 0, x = 0, l = 1;
  ZLVgetobjval(e.env, e.lp, &z);
  ZLVgetx(e.env, e.lp, &x, 0, 0);
  ZLVgetlb(e.env, e.lp, &l, 0, 0);
  EXPECT_NEAR(z, 4.0, 1e-6);
  EXPECT_NEAR(x, -2.0, 1e-6);
  EXPECT_EQ(l, 0.0);
  expect_no_false_basis(e);
}

TEST(Feasopt, SemiContinuousLowerBoundFreeAtZero) {
  // x semi-continuous in {0} u [4, 10], y >= 0;  r0: x + y <= 2,  r1: x >= 1.
  // Only x's lower bound is relaxable: x = 0 breaks r1, so x = 2 at a
  // violation of 2 below its bound (0 would have cost nothing).
  Env e;
  const double obj[2] = {0, -1}, lb[2] = {4, 0}, ub[2] = {10, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "SC", nullptr), 0);
  const double rhs[2] = {2, 1};
  const int beg[2] = {0, 2};
  const int ind[3] = {0, 1, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 2, 3, rhs, "LG", beg, ind, val, nullptr, nullptr), 0);
  const Shape before = shape(e);
  const double lbpref[2] = {1, 0};
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, nullptr, nullptr, lbpref, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 120);
  double z = 0;
  std::vector<double> x(2);
  ZLVgetobjval(e.env, e.lp, &z);
  ZLVgetx(e.env, e.lp, x.data(), 0, 1);
  EXPECT_NEAR(z, 2.0, 1e-6);
  EXPECT_NEAR(x[0], 2.0, 1e-6);
  expect_same(before, shape(e));
}

TEST(Feasopt, GroupForm) {
  Env e;
  load_conflict(e, false);
  const Shape before = shape(e);
  // One group of both inequality rows: its violation is their sum.
  const double pref[1] = {0.5};
  const int gbeg[1] = {0};
  const int gind[2] = {0, 1};
  const char gtype[2] = {3, 3};
  ASSERT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 2, pref, gbeg, gind, gtype), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 14);
  double z = 0;
  ZLVgetobjval(e.env, e.lp, &z);
  EXPECT_NEAR(z, 4.0, 1e-6);
  expect_same(before, shape(e));
  // The relaxed basis comes back as one of the given problem: a basic
  // group column makes a member basic, so that three of the five are.
  int cstat[2] = {-1, -1}, rstat[3] = {-1, -1, -1};
  ASSERT_EQ(ZLVgetbase(e.env, e.lp, cstat, rstat), 0);
  int basic = 0;
  for (int v : cstat) basic += v == 1;
  for (int v : rstat) basic += v == 1;
  EXPECT_EQ(basic, 3) << cstat[0] << cstat[1] << " " << rstat[0] << rstat[1] << rstat[2];
  // Refusals before anything is relaxed: a special ordered set member.
  const int sbeg = 0, sind[2] = {0, 1};
  const double swt[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(e.env, e.lp, 1, 2, "1", &sbeg, sind, swt, nullptr), 0);
  const Shape with_sos = shape(e);
  const char sos[2] = {5, 3};
  EXPECT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 2, pref, gbeg, gind, sos), 1212);
  expect_same(with_sos, shape(e));
  const int bad[2] = {0, 3};
  EXPECT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 2, pref, gbeg, bad, gtype), 1200);
  const int twice[2] = {1, 1};
  EXPECT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 2, pref, gbeg, twice, gtype), 1222);
  // A position before the first group's begin is no member: its kind does
  // not refuse the call, and only row 1 is relaxed.
  const int after[1] = {1};
  ASSERT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 2, pref, after, gind, sos), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 120);  // the set makes it a MIP
  expect_same(with_sos, shape(e));
}

TEST(Feasopt, TwoSidedMemberCountsOnceInItsGroup) {
  // r0: 2x >= 2, r1: x = 0, x in [0, 10]. The group's violation is
  // (2 - 2x) + x, least at x = 1; counting r1's columns twice (a column of
  // their own joined again) would make every x in [0, 1] cost 2.
  struct Case {
    const char *what;
    int grpcnt;
    double pref[2];
    int gbeg[2];
  };
  const Case cases[] = {
      {"one group of both rows", 1, {1, 0}, {0, 0}},
      {"a group per row", 2, {1, 1}, {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Env e;
    const double obj = 0, lb = 0, ub = 10;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    const double rhs[2] = {2, 0};
    const int beg[2] = {0, 1};
    const int ind[2] = {0, 0};
    const double val[2] = {2, 1};
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 2, 2, rhs, "GE", beg, ind, val, nullptr, nullptr), 0);
    const Shape before = shape(e);
    const int gind[2] = {0, 1};
    const char gtype[2] = {3, 3};
    ASSERT_EQ(ZLVfeasoptext(e.env, e.lp, c.grpcnt, 2, c.pref, c.gbeg, gind, gtype), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 14);
    double z = 0, x = 0;
    ZLVgetobjval(e.env, e.lp, &z);
    ZLVgetx(e.env, e.lp, &x, 0, 0);
    EXPECT_NEAR(z, 1.0, 1e-6);
    EXPECT_NEAR(x, 1.0, 1e-6);
    expect_same(before, shape(e));
  }
}

TEST(Feasopt, NothingRelaxable) {
  Env e;
  load_conflict(e, false);
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 3);
  // A feasible problem: 23 "feasible solution".
  Env f;
  const double obj = 1, lb = 0, ub = 5;
  ASSERT_EQ(ZLVnewcols(f.env, f.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVfeasopt(f.env, f.lp, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(f.env, f.lp), 23);
}

TEST(Feasopt, MultiObjectivePhaseTwo) {
  // Two objectives on the conflicting MILP: min x + 2y first, then min -x.
  // The least violation 2 needs x = y = 1; phase II solves both levels
  // there and the objective set is back afterwards.
  Env e;
  load_conflict(e, true);
  ZLVsetintparam(e.env, ZLV_PARAM_MULTIOBJDISPLAY, 0);
  ASSERT_EQ(ZLVsetnumobjs(e.env, e.lp, 2), 0);
  const int j0 = 0;
  const double m1 = -1;
  ASSERT_EQ(ZLVmultiobjchgattribs(e.env, e.lp, 0, 0, 1, 2, 0, 0, nullptr), 0);
  ASSERT_EQ(ZLVmultiobjsetobj(e.env, e.lp, 1, 1, &j0, &m1, 0, 1, 1, 0, 0, nullptr), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_FEASOPTMODE, 1);
  const double rhspref[3] = {1, 1, 0};
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, rhspref, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 121);
  std::vector<double> x(2);
  ASSERT_EQ(ZLVgetx(e.env, e.lp, x.data(), 0, 1), 0);
  EXPECT_NEAR(x[0], 1.0, 1e-6);
  EXPECT_NEAR(x[1], 1.0, 1e-6);
  EXPECT_EQ(ZLVgetnumobjs(e.env, e.lp), 2);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 2);
  EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 3);
}

struct Collected {
  std::string text;
  static void add(void *h, const char *t) { static_cast<Collected *>(h)->text += t; }
};

// The lazy constraints are set aside with a warning (ending in a period
// in the group form) and come back. The group form without groups runs the
// preference form inside its own frame: the constraints are already off
// the problem there, so no warning about them follows.
TEST(Feasopt, LazyConstraintsSetAsideWithWarning) {
  enum Form { kPreference, kGroup, kNoGroups };
  for (Form form : {kPreference, kGroup, kNoGroups}) {
    SCOPED_TRACE(form == kPreference ? "preference form" : form == kGroup ? "group form" : "no groups");
    Env e;
    // One thread: a tree search adds no team notice to the warnings.
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_THREADS, 1), 0);
    load_conflict(e, true);
    const double rhs = 5;
    const int beg = 0, ind[2] = {0, 1};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVaddlazyconstraints(e.env, e.lp, 1, 2, &rhs, "L", &beg, ind, val, nullptr), 0);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
    Collected w;
    ASSERT_EQ(ZLVaddfuncdest(e.env, warning, &w, Collected::add), 0);
    const double rhspref[3] = {1, 1, 0};
    const double gpref[2] = {1, 1};
    const int gbeg[2] = {0, 1}, gind[2] = {0, 1};
    const int st = form == kGroup     ? ZLVfeasoptext(e.env, e.lp, 2, 2, gpref, gbeg, gind, nullptr)
                   : form == kNoGroups ? ZLVfeasoptext(e.env, e.lp, 2, 2, nullptr, gbeg, gind, nullptr)
                                       : ZLVfeasopt(e.env, e.lp, rhspref, nullptr, nullptr, nullptr);
    ASSERT_EQ(st, 0);
    ZLVdelfuncdest(e.env, warning, &w, Collected::add);
    EXPECT_EQ(w.text, form == kGroup        ? "Warning:  Lazy constraints freed during feasopt.\n"
                      : form == kPreference ? "Warning:  Lazy constraints freed during feasopt\n"
                                            : "");
    EXPECT_EQ(ZLVgetnumlazyconstraints(e.env, e.lp), 1);
    if (form != kNoGroups) {
      EXPECT_EQ(ZLVgetstat(e.env, e.lp), 120);
    }
  }
}

// Both entries drop the problem's decomposition partition, also when
// nothing is optimised: a problem that holds a feasible solution returns
// at once in mode 0.
TEST(Feasopt, EntriesFreeTheDecompositionPartition) {
  for (bool groups : {false, true}) {
    SCOPED_TRACE(groups ? "group form" : "preference form");
    Env e;
    const double obj = 1, lb = 0, ub = 4, rhs = 2;
    const int beg = 0, ind = 0;
    const double val = 1;
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 1, &obj, &lb, &ub, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, "L", &beg, &ind, &val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
    ASSERT_EQ(zlvbenders_new_partition(e.env, &e.lp->benders), 0);
    const double pref = 1;
    const int gbeg = 0, gind = 0;
    const int st = groups ? ZLVfeasoptext(e.env, e.lp, 1, 1, &pref, &gbeg, &gind, nullptr)
                          : ZLVfeasopt(e.env, e.lp, &pref, nullptr, nullptr, nullptr);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(e.lp->benders, nullptr);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  }
}

TEST(Feasopt, RelaxationFilesOfBothPhases) {
  Env e;
  load_conflict(e, false);
  const std::string dir = ::testing::TempDir();
  ASSERT_EQ(ZLVsetstrparam(e.env, 1106, (dir + "relax.lp").c_str()), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_FEASOPTMODE, 1);
  const double rhspref[3] = {1, 1, 0};
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, rhspref, nullptr, nullptr, nullptr), 0);
  for (const char *f : {"relax_1.lp", "relax_2.lp"}) {
    const std::string path = dir + f;
    FILE *in = std::fopen(path.c_str(), "r");
    EXPECT_NE(in, nullptr) << path;
    if (in != nullptr) std::fclose(in);
    std::remove(path.c_str());
  }
}

TEST(Feasopt, ParametersPutBackAfterError) {
  Env e;
  load_conflict(e, false);
  const Shape before = shape(e);
  ZLVsetintparam(e.env, ZLV_PARAM_DATACHECK, 1);
  ZLVsetintparam(e.env, ZLV_PARAM_BENDERSSTRATEGY, 2);
  ZLVsetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, "sol");
  const double bad[3] = {1, NAN, 0};
  EXPECT_NE(ZLVfeasopt(e.env, e.lp, bad, nullptr, nullptr, nullptr), 0);
  int iv = 0;
  char prefix[600] = {0};
  ZLVgetintparam(e.env, ZLV_PARAM_BENDERSSTRATEGY, &iv);
  ZLVgetstrparam(e.env, ZLV_PARAM_INTSOLFILEPREFIX, prefix);
  EXPECT_EQ(iv, 2);
  EXPECT_STREQ(prefix, "sol");
  expect_same(before, shape(e));
  EXPECT_EQ(ZLVfeasopt(e.env, nullptr, bad, nullptr, nullptr, nullptr), 1009);
}

TEST(Feasopt, PhaseFileNames) {
  struct Case {
    const char *value;
    int phase;
    const char *file;
  } cases[] = {{"relax.lp", 1, "relax_1.lp"}, {"relax.lp", 2, "relax_2.lp"}, {"relax", 1, "relax_1.lp"},
               {"a.b.mps", 2, "a.b_2.mps"}, {".lp", 1, ""}, {"", 1, ""}};
  for (const Case &c : cases) {
    char out[64];
    zlvfeasopt_phase_file(c.value, c.phase, out, sizeof out);
    EXPECT_STREQ(out, c.file) << c.value;
  }
}

// The snapshot of a mixed-integer solution, taken from a solved MILP and
// installed after the search state is gone, brings back the solution, the
// incumbent's sequence word, the search counters, the best bound and the
// condition statistics.
struct Counts {
  long long nodes, its, left, seq;
  double bound;
};

Counts counts(Env &e) {
  Counts c{};
  int st = 0;
  c.nodes = ZLVgetnodecnt(e.env, e.lp);
  c.its = ZLVgetmipitcnt(e.env, e.lp);
  c.left = ZLVgetnodeleftcnt(e.env, e.lp);
  c.seq = mipquery_getincumbentseq(e.env, e.lp, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ZLVgetbestobjval(e.env, e.lp, &c.bound), 0);
  return c;
}

TEST(FeasoptSnapshot, MipSolutionKeepsItsSearchCounters) {
  for (int sense : {1, -1}) {
    SCOPED_TRACE(sense);
    Env e;
    // min / max of -+(2x + 3y) over x + y <= 3.5, x, y integer in [0, 3].
    const double obj[2] = {2.0 * -sense, 3.0 * -sense}, lb[2] = {0, 0}, ub[2] = {3, 3};
    ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "II", nullptr), 0);
    const double rhs = 3.5;
    const char sen = 'L';
    const int beg = 0, ind[2] = {0, 1};
    const double val[2] = {1, 1};
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 2, &rhs, &sen, &beg, ind, val, nullptr, nullptr), 0);
    ZLVchgobjsen(e.env, e.lp, sense);
    ASSERT_EQ(ZLVmipopt(e.env, e.lp), 0);
    ASSERT_TRUE(mip_hasincumbent(e.lp));
    // Distinctive counts, as a longer search would leave them.
    MipSearchState *S = e.lp->mipdata->search;
    S->stats.nodes = 17, S->stats.lp_iterations = 230, S->stats.open_nodes = 4;
    S->info.prev_nodes = 3, S->info.prev_iterations = 20;
    S->stats.cut_counts[2] = 6;
    S->info.global_lower_bound = -9.5;  // internal (minimisation) value
    S->incumbent->record->solution.node_found = 12;
    ASSERT_NE(S->kappa, nullptr);
    S->kappa->calls = 8, S->kappa->max_kappa = 1e7;
    const Counts before = counts(e);
    EXPECT_EQ(before.nodes, 20);
    EXPECT_EQ(before.seq, 12);
    const int status = ZLVgetstat(e.env, e.lp);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);

    feasopt::FeasoptSaved saved;
    saved.cols = 2, saved.rows = 1;
    feasopt::FeasoptMap map;
    feasopt::FeasoptResult *r = nullptr;
    ASSERT_EQ(feasopt::zlvfeasopt_result_new(e.env, e.lp, e.lp->probtype, saved, map, &r), 0);
    ASSERT_NE(r, nullptr);
    mipsoln_freeproblemsearch(e.env, e.lp);
    ASSERT_FALSE(mip_hassearchstate(e.lp));
    e.lp->solstat = 0;

    ASSERT_EQ(feasopt::zlvfeasopt_install_result(e.env, e.lp, true, r, false), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), status);
    double z2 = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z2), 0);
    EXPECT_DOUBLE_EQ(z2, z);
    const Counts after = counts(e);
    EXPECT_EQ(after.nodes, before.nodes);
    EXPECT_EQ(after.its, before.its);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.seq, before.seq);
    EXPECT_DOUBLE_EQ(after.bound, before.bound);
    int cuts = 0;
    ASSERT_EQ(ZLVgetnumcuts(e.env, e.lp, 2, &cuts), 0);
    EXPECT_EQ(cuts, 6);
    const KappaStats *k = e.lp->mipdata->search->kappa;
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->calls, 8);
    EXPECT_EQ(k->max_kappa, 1e7);
  }
}

}  // namespace

namespace {

TEST(Feasopt, RelaxedIndicatorIsJudgedByItsGivenRow) {
  // z fixed at 1 with (z = 1) x <= 2 against the hard row x >= 5: the
  // indicator is relaxed by 3, and the relaxed point x = 5 breaks the given
  // indicator, so it is no feasible solution of the given problem.
  Env e;
  const double obj[2] = {0, 0}, lb[2] = {1, 0}, ub[2] = {1, 10};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "BC", nullptr), 0);
  const double rhs = 5;
  const char sense = 'G';
  const int beg = 0, ind = 1;
  const double val = 1;
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr, nullptr), 0);
  const int li = 1;
  const double lv = 1;
  ASSERT_EQ(ZLVaddindconstr(e.env, e.lp, 0, 0, 1, 2.0, 'L', &li, &lv, "ind0"), 0);
  const double pref = 1;
  const int gbeg = 0, gind = 0;
  const char gtype = 6;
  ASSERT_EQ(ZLVfeasoptext(e.env, e.lp, 1, 1, &pref, &gbeg, &gind, &gtype), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 120);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  EXPECT_NEAR(z, 3.0, 1e-6);
}

}  // namespace

namespace {

TEST(Feasopt, MipPointThatMeetsTheGivenProblemHasNoBound) {
  // x <= 1 and x >= 1 + 5e-7 with a binary y: the relaxed point meets the
  // given problem within the feasibility tolerance; its objective is the
  // given one and the violation measure's bound is not kept.
  Env e;
  const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {10, 1};
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, 2, obj, lb, ub, "CB", nullptr), 0);
  const double rhs[2] = {1, 1 + 5e-7};
  const char sense[2] = {'L', 'G'};
  const int beg[2] = {0, 1}, ind[2] = {0, 0};
  const double val[2] = {1, 1};
  ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 2, 2, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  const double pref[2] = {1, 1};
  ASSERT_EQ(ZLVfeasopt(e.env, e.lp, pref, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 127);
  double z = 0, bound = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  EXPECT_NEAR(z, 1.0, 1e-6);
  ASSERT_EQ(ZLVgetbestobjval(e.env, e.lp, &bound), 0);
  EXPECT_LE(bound, -1e74) << bound;
}

}  // namespace
