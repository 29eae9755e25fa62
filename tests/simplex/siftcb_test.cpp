// The sifting exports: their check order, the refusal of bad column
// lists without any change, and a user callback that prices the columns
// itself and adds and drops them until the LP is solved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/newfault.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/zlvsift.h"

namespace {

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// A wide LP: min c'x, Ax >= b, 0 <= x <= 10, with a dense identity block
// so that it is feasible; rows m, columns n. With pairs the block's column
// i also covers row i + 1, so that no column is a singleton.
void wide_lp(ZLVENV *env, ZLVLP *lp, int m, int n, unsigned seed, bool pairs = false) {
  std::vector<double> rhs(static_cast<size_t>(m), 1.0);
  std::vector<char> sense(static_cast<size_t>(m), 'G');
  ASSERT_EQ(ZLVnewrows(env, lp, m, rhs.data(), sense.data(), nullptr, nullptr), 0);
  std::vector<int> beg, ind;
  std::vector<double> val, obj, lb(static_cast<size_t>(n), 0.0), ub(static_cast<size_t>(n), 10.0);
  unsigned r = seed;
  auto next = [&r] { r = r * 1103515245u + 12345u; return (r >> 8) & 0xFFFF; };
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    if (j < m) {
      ind.push_back(j);
      val.push_back(1.0);
      if (pairs && j + 1 < m) {
        ind.push_back(j + 1);
        val.push_back(1.0);
      }
      obj.push_back(100.0);
      continue;
    }
    const int k = 2 + int(next() % 4);
    std::vector<int> rows;
    for (int t = 0; t < k; ++t) {
      const int i = int(next() % unsigned(m));
      bool dup = false;
      for (int q : rows) dup = dup || q == i;
      if (!dup) rows.push_back(i);
    }
    for (int i : rows) {
      ind.push_back(i);
      val.push_back(0.5 + double(next() % 100) / 50.0);
    }
    obj.push_back(1.0 + double(next() % 1000) / 100.0);
  }
  ASSERT_EQ(ZLVaddcols(env, lp, n, int(ind.size()), obj.data(), beg.data(), ind.data(), val.data(),
                       lb.data(), ub.data(), nullptr),
            0);
}

struct Fixture {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string results, errors;
  Fixture(int m, int n, bool pairs = false) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, "wide");
    wide_lp(env, lp, m, n, 7, pairs);
    message_addfuncdest(env, env_results_channel(env), &results, collect);
    message_addfuncdest(env, env_error_channel(env), &errors, collect);
  }
  ~Fixture() {
    message_delfuncdest(env, env_results_channel(env), &results, collect);
    message_delfuncdest(env, env_error_channel(env), &errors, collect);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // The dual simplex's own objective, without the hand-off to sifting.
  double dual_objective() {
    int st = 0, siftsim = 1;
    ZLVgetintparam(env, ZLV_PARAM_SIFTSIM, &siftsim);
    ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, 0);
    ZLVLP *c = ZLVcloneprob(env, lp, &st);
    EXPECT_EQ(ZLVdualopt(env, c), 0);
    ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, siftsim);
    double z = 0;
    ZLVgetobjval(env, c, &z);
    ZLVfreeprob(env, &c);
    return z;
  }
  // The problem ended optimal at the objective want.
  void expect_optimum(double want) {
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &z), 0);
    EXPECT_NEAR(z, want, 1e-6 * std::max(1.0, std::fabs(want)));
  }
};

// A user callback: prices all columns, adds those outside the work LP at
// their lower bound with a negative reduced cost (at most 50 per call),
// once drops the work columns beyond the protected ones whose reduced
// cost is large and positive. It also records the export checks on its first call.
struct UserPricer {
  int calls = 0, drops = 0, phase2_calls = 0;
  bool checked = false;
  std::vector<int> codes;
  std::vector<int> x_in;  // full columns the callback added
};

int price_columns(ZLVENV *env, SiftState *sift, UserPricer *u) {
  ++u->calls;
  const int n = ZLVsiftgetnumcols(env, sift), m = ZLVsiftgetnumrows(env, sift);
  if (ZLVsiftgetphase(env, sift) == 0) return 0;
  std::vector<double> dj(static_cast<size_t>(n)), pi(static_cast<size_t>(m));
  if (int s = ZLVsiftgetdj(env, sift, dj.data(), 0, n - 1)) return s;
  if (int s = ZLVsiftgetpi(env, sift, pi.data(), 0, m - 1)) return s;
  if (!u->checked) {
    u->checked = true;
    const int wc = sift->work_cols;
    int in_work = -1, outside = -1;
    for (int j = 0; j < n; ++j) {
      if (sift->work_index[size_t(j)] >= 0 && in_work < 0) in_work = j;
      if (sift->work_index[size_t(j)] < 0 && outside < 0) outside = j;
    }
    const int dup[2] = {outside, outside};
    const int bad[2] = {outside, n};
    const int present[1] = {in_work};
    const int absent[1] = {outside};
    u->codes = {ZLVsiftaddcols(env, sift, nullptr, 2), ZLVsiftaddcols(env, sift, bad, 2),
                ZLVsiftaddcols(env, sift, present, 1), ZLVsiftaddcols(env, sift, dup, 2),
                ZLVsiftdelcols(env, sift, absent, 1), ZLVsiftdelcols(env, sift, nullptr, 0)};
    if (sift->work_cols != wc || sift->changed != 0) u->codes.push_back(-1);
  }
  // The reduced cost outside the work LP is c_j - pi'A_j; a maximising
  // problem wants it positive.
  const double sense = sift->objsen < 0 ? -1.0 : 1.0;
  std::vector<int> add, drop;
  for (int j = 0; j < n && add.size() < 50; ++j) {
    const int k = sift->work_index[size_t(j)];
    const double d = sense * dj[size_t(j)];
    if (k < 0 && sift->col_position[size_t(j)] == 0 && d < -1e-7) add.push_back(j);
    if (u->drops == 0 && k >= 0 && k >= sift->protected_cols && d > 1.0) drop.push_back(j);
  }
  if (int s = ZLVsiftdelcols(env, sift, drop.data(), int(drop.size()))) return s;
  u->drops += int(drop.size());
  return ZLVsiftaddcols(env, sift, add.data(), int(add.size()));
}

int user_pricer(ZLVENV *env, SiftState *sift, int, void *handle) {
  const int st = price_columns(env, sift, static_cast<UserPricer *>(handle));
  return st != 0 ? st : ZLVsiftsetmethod(env, sift, 2);
}

TEST(SiftExports, CheckOrder) {
  Fixture f(4, 30);
  double v = 0;
  double out[4];
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  // No environment: 1002, nothing printed; the value functions give -1.
  EXPECT_EQ(ZLVsiftgetdj(nullptr, s, out, 0, 1), 1002);
  EXPECT_EQ(ZLVsiftgetobjval(nullptr, s, &v), 1002);
  EXPECT_EQ(ZLVsiftgetphase(nullptr, s), -1);
  EXPECT_EQ(ZLVsiftgetnumcols(f.env, nullptr), -1);
  EXPECT_EQ(f.errors, "");
  // Null objval comes before the null handle; both 1004.
  EXPECT_EQ(ZLVsiftgetobjval(f.env, s, nullptr), 1004);
  EXPECT_EQ(ZLVsiftgetx(f.env, nullptr, out, 0, 1), 1004);
  EXPECT_EQ(ZLVsiftgetdj(f.env, s, nullptr, 0, 1), 1004);
  // begin > end with a null array is no request for the column functions.
  EXPECT_EQ(ZLVsiftgetdj(f.env, s, nullptr, 2, 1), 0);
  f.errors.clear();
  EXPECT_EQ(ZLVsiftgetdj(f.env, s, out, -1, 2), 1200);
  EXPECT_NE(f.errors.find("ZLVsiftgetdj: 'begin' value -1 is less than 0"), std::string::npos) << f.errors;
  f.errors.clear();
  EXPECT_EQ(ZLVsiftgetslack(f.env, s, out, 0, 4), 1200);
  EXPECT_NE(f.errors.find("ZLVsiftgetslack: 'end' value 4 is greater than 3"), std::string::npos) << f.errors;
  EXPECT_EQ(ZLVsiftgetnumrows(f.env, s), 4);
  EXPECT_EQ(ZLVsiftgetnumcols(f.env, s), 30);
  // The method: any integer, a change marked only when it differs.
  s->changed = 0;
  EXPECT_EQ(ZLVsiftsetmethod(f.env, s, s->method), 0);
  EXPECT_EQ(s->changed, 0);
  EXPECT_EQ(ZLVsiftsetmethod(f.env, s, 77), 0);
  EXPECT_EQ(s->changed, 1);
  zlvsift_free_state(f.env, &s);
  EXPECT_EQ(s, nullptr);
}

TEST(SiftExports, UserCallbackSolvesAndBadListsChangeNothing) {
  Fixture f(30, 1500);
  const double want = f.dual_objective();
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  UserPricer u;
  ASSERT_EQ(siftcb_set_callback(f.env, s, user_pricer, &u), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetlongparam(f.env, ZLV_PARAM_SIFTITLIM, 500);
  s->method = 2;
  ASSERT_EQ(zlvsift_run(f.env, s), 0);
  f.expect_optimum(want);
  EXPECT_GT(u.calls, 1);
  EXPECT_EQ(u.codes, (std::vector<int>{1004, 1200, 1200, 1222, 1200, 0}));
  zlvsift_free_state(f.env, &s);
}

// In phase 1 a callback that changes nothing has the work LP solved again
// under a tenfold tighter optimality tolerance before it is asked again.
struct IdlePricer {
  UserPricer u;
  std::vector<double> epopt;
  std::vector<int> solved;  // whether the work LP was solved since the last idle call
};

int idle_pricer(ZLVENV *env, SiftState *sift, int, void *handle) {
  auto *p = static_cast<IdlePricer *>(handle);
  double eps = 0;
  ZLVgetdblparam(env, ZLV_PARAM_EPOPT, &eps);
  if (ZLVsiftgetphase(env, sift) == 1 && eps > 1e-9) {
    // The status is cleared here; only a solve sets it again.
    p->epopt.push_back(eps);
    p->solved.push_back(ZLVgetstat(env, sift->work_lp) != 0);
    sift->work_lp->solstat = 0;
    return 0;
  }
  const int st = price_columns(env, sift, &p->u);
  return st != 0 ? st : ZLVsiftsetmethod(env, sift, 2);
}

TEST(SiftIterate, IdlePhaseOneCallsResolveUnderATighterTolerance) {
  Fixture f(30, 1500, true);
  const double want = f.dual_objective();
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  IdlePricer p;
  p.u.checked = true;
  ASSERT_EQ(siftcb_set_callback(f.env, s, idle_pricer, &p), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetdblparam(f.env, ZLV_PARAM_EPOPT, 1e-6);
  s->method = 2;
  const int rs = zlvsift_run(f.env, s);
  ASSERT_EQ(p.epopt.size(), 3u);
  for (size_t k = 1; k < p.epopt.size(); ++k) {
    EXPECT_DOUBLE_EQ(p.epopt[k], 0.1 * p.epopt[k - 1]);
    EXPECT_TRUE(p.solved[k]) << "no work-LP solve before idle call " << k;
  }
  ASSERT_EQ(rs, 0);
  EXPECT_EQ(f.lp->solstat, 1);
  double z = 0, eps = 0;
  ASSERT_EQ(ZLVgetobjval(f.env, f.lp, &z), 0);
  EXPECT_NEAR(z, want, 1e-6 * std::max(1.0, std::fabs(want)));
  ZLVgetdblparam(f.env, ZLV_PARAM_EPOPT, &eps);
  EXPECT_EQ(eps, 1e-6);
  zlvsift_free_state(f.env, &s);
}

// A callback that stops the run (work method -1) at its third call in
// phase 2, before the columns outside are priced out.
int stopping_pricer(ZLVENV *env, SiftState *sift, int, void *handle) {
  auto *u = static_cast<UserPricer *>(handle);
  if (ZLVsiftgetphase(env, sift) == 2 && ++u->phase2_calls > 2) return ZLVsiftsetmethod(env, sift, -1);
  const int st = price_columns(env, sift, u);
  return st != 0 ? st : ZLVsiftsetmethod(env, sift, 2);
}

// The stopped run reports the callback's stop (13), not optimal, with the
// installed basis's values, which are feasible and not yet optimal.
TEST(SiftExports, CallbackStopIsReportedAsAnAbort) {
  Fixture f(30, 1500);
  const double want = f.dual_objective();
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  UserPricer u;
  u.checked = true;
  ASSERT_EQ(siftcb_set_callback(f.env, s, stopping_pricer, &u), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  s->method = 2;
  ASSERT_EQ(zlvsift_run(f.env, s), 0);
  EXPECT_EQ(u.phase2_calls, 3);
  EXPECT_EQ(f.lp->solstat, 13);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(f.env, f.lp, &z), 0);
  EXPECT_GT(z, want + 1e-6 * std::max(1.0, std::fabs(want)));
  zlvsift_free_state(f.env, &s);
}

// A callback error in phase 2 ends the run with that status and leaves the
// full problem without the solution it held before.
int failing_pricer(ZLVENV *env, SiftState *sift, int, void *handle) {
  auto *u = static_cast<UserPricer *>(handle);
  if (ZLVsiftgetphase(env, sift) == 2) return 1234;
  const int st = price_columns(env, sift, u);
  return st != 0 ? st : ZLVsiftsetmethod(env, sift, 2);
}

TEST(SiftExports, CallbackErrorLeavesNoStaleSolution) {
  Fixture f(30, 1500);
  ASSERT_EQ(ZLVprimopt(f.env, f.lp), 0);
  double x0 = 0;
  ASSERT_EQ(ZLVgetx(f.env, f.lp, &x0, 0, 0), 0);
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  UserPricer u;
  u.checked = true;
  ASSERT_EQ(siftcb_set_callback(f.env, s, failing_pricer, &u), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  s->method = 2;
  EXPECT_EQ(zlvsift_run(f.env, s), 1234);
  EXPECT_EQ(ZLVgetstat(f.env, f.lp), 0);
  int method = 0, type = -1, pfeas = 0, dfeas = 0;
  ASSERT_EQ(ZLVsolninfo(f.env, f.lp, &method, &type, &pfeas, &dfeas), 0);
  EXPECT_EQ(type, 0);
  EXPECT_NE(ZLVgetx(f.env, f.lp, &x0, 0, 0), 0);
  zlvsift_free_state(f.env, &s);
}

// An unbounded LP sifted with the primal simplex names the column of its
// ray in the full problem's indices, as the primal simplex alone does.
TEST(SiftInstall, UnboundedRunNamesTheRayInTheFullProblem) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "ray");
  const int m = 5, n = 400;
  std::vector<double> rhs(m, 1.0);
  std::vector<char> sense(m, 'G');
  ASSERT_EQ(ZLVnewrows(env, lp, m, rhs.data(), sense.data(), nullptr, nullptr), 0);
  std::vector<int> beg, ind;
  std::vector<double> val, obj, lb(n, 0.0), ub(n, 10.0);
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    ind.insert(ind.end(), {j % m, (j + 1) % m});
    val.insert(val.end(), {1.0, 2.0});
    obj.push_back(1.0 + (j % 7));
  }
  obj[300] = -1.0;
  ub[300] = ZLV_INFBOUND;
  ASSERT_EQ(ZLVaddcols(env, lp, n, int(ind.size()), obj.data(), beg.data(), ind.data(), val.data(),
                       lb.data(), ub.data(), nullptr),
            0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_SIFTALG, 1);
  ZLVLP *plain = ZLVcloneprob(env, lp, &st);
  ASSERT_EQ(ZLVsiftopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 2);
  int i = -5, j = -5;
  EXPECT_EQ(ZLVgetijdiv(env, lp, &i, &j), 0);
  ZLVsetintparam(env, ZLV_PARAM_SIFTSIM, 0);
  ASSERT_EQ(ZLVprimopt(env, plain), 0);
  ASSERT_EQ(ZLVgetstat(env, plain), 2);
  int pi = -5, pj = -5;
  ASSERT_EQ(ZLVgetijdiv(env, plain, &pi, &pj), 0);
  EXPECT_EQ(i, pi);
  EXPECT_EQ(j, pj);
  ZLVfreeprob(env, &plain);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// A callback that keeps the barrier as work method: the pricer's columns,
// and method 4 for every work-LP solve.
int barrier_pricer(ZLVENV *env, SiftState *sift, int, void *handle) {
  const int st = price_columns(env, sift, static_cast<UserPricer *>(handle));
  return st != 0 ? st : ZLVsiftsetmethod(env, sift, 4);
}

// A run whose last work LP was solved by the barrier (no crossover inside
// sifting) installs a barrier-type result on the full problem: objective,
// values, slacks, duals and reduced costs of the full problem, and the
// basis values derived from them; maximising negates the reduced costs,
// and a ranged row takes its value from the work LP's range column.
TEST(SiftInstall, BarrierResultOnTheFullProblem) {
  struct Case {
    int sense;
    bool ranged;
  };
  for (const Case cs : {Case{1, false}, Case{-1, false}, Case{1, true}}) {
    const int sense = cs.sense;
    Fixture f(30, 1500);
    // Rows 0..2 as ranged rows 0.5 <= a'x <= 1: cheaper below the
    // right-hand side, so their slacks are not 0.
    const int ranged_rows[3] = {0, 1, 2};
    if (cs.ranged) {
      const char rs[3] = {'R', 'R', 'R'};
      const double rv[3] = {-0.5, -0.5, -0.5};
      ASSERT_EQ(ZLVchgsense(f.env, f.lp, 3, ranged_rows, rs), 0);
      ASSERT_EQ(ZLVchgrngval(f.env, f.lp, 3, ranged_rows, rv), 0);
    }
    if (sense < 0) {
      // max -c'x has the optimum -min c'x.
      const int n = ZLVgetnumcols(f.env, f.lp);
      std::vector<double> c(static_cast<size_t>(n));
      ASSERT_EQ(ZLVgetobj(f.env, f.lp, c.data(), 0, n - 1), 0);
      std::vector<int> idx(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) idx[size_t(j)] = j, c[size_t(j)] = -c[size_t(j)];
      ASSERT_EQ(ZLVchgobj(f.env, f.lp, n, idx.data(), c.data()), 0);
      ASSERT_EQ(ZLVchgobjsen(f.env, f.lp, -1), 0);
    }
    const double want = f.dual_objective();
    int st = 0;
    SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
    ASSERT_EQ(st, 0);
    UserPricer u;
    ASSERT_EQ(siftcb_set_callback(f.env, s, barrier_pricer, &u), 0);
    ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 4);
    ZLVsetintparam(f.env, ZLV_PARAM_THREADS, 1);
    ZLVsetlongparam(f.env, ZLV_PARAM_SIFTITLIM, 500);
    ASSERT_EQ(zlvsift_run(f.env, s), 0);
    EXPECT_EQ(s->method, 4);
    EXPECT_EQ(f.lp->solstat, 1) << "sense " << sense;
    int method = 0, type = 0, pf = 0, df = 0;
    ASSERT_EQ(ZLVsolninfo(f.env, f.lp, &method, &type, &pf, &df), 0);
    EXPECT_EQ(method, 4);
    EXPECT_NE(type, 1);
    EXPECT_EQ(pf, 1);
    EXPECT_EQ(df, 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(f.env, f.lp, &z), 0);
    EXPECT_NEAR(z, want, 1e-6 * std::max(1.0, std::fabs(want))) << "sense " << sense;
    // The point and its multipliers as the full problem reports them: rows
    // hold, c'x is the objective, and dj = c - A'pi.
    const int n = ZLVgetnumcols(f.env, f.lp), m = ZLVgetnumrows(f.env, f.lp);
    const auto nn = static_cast<size_t>(n), mm = static_cast<size_t>(m);
    std::vector<double> x(nn), dj(nn), pi(mm), slack(mm), c(nn);
    ASSERT_EQ(ZLVgetx(f.env, f.lp, x.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetdj(f.env, f.lp, dj.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetpi(f.env, f.lp, pi.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetslack(f.env, f.lp, slack.data(), 0, m - 1), 0);
    ASSERT_EQ(ZLVgetobj(f.env, f.lp, c.data(), 0, n - 1), 0);
    std::vector<double> act(mm, 0.0), atpi(nn, 0.0);
    double cx = 0;
    for (int j = 0; j < n; ++j) {
      int nz = 0, beg = 0, surplus = 0;
      int ind[8];
      double val[8];
      ASSERT_EQ(ZLVgetcols(f.env, f.lp, &nz, &beg, ind, val, 8, &surplus, j, j), 0);
      for (int q = 0; q < nz; ++q) {
        act[size_t(ind[q])] += val[q] * x[size_t(j)];
        atpi[size_t(j)] += val[q] * pi[size_t(ind[q])];
      }
      cx += c[size_t(j)] * x[size_t(j)];
      EXPECT_NEAR(dj[size_t(j)], c[size_t(j)] - atpi[size_t(j)], 1e-7) << "column " << j;
      EXPECT_GE(x[size_t(j)], -1e-6);
      EXPECT_LE(x[size_t(j)], 10.0 + 1e-6);
    }
    EXPECT_NEAR(cx, z, 1e-6 * std::max(1.0, std::fabs(want)));
    for (int i = 0; i < m; ++i) {
      if (cs.ranged && i < 3) {
        // A ranged row reports activity = rhs + slack.
        EXPECT_GE(act[size_t(i)], 0.5 - 1e-6) << "row " << i;
        EXPECT_LE(act[size_t(i)], 1.0 + 1e-6) << "row " << i;
        EXPECT_NEAR(slack[size_t(i)], act[size_t(i)] - 1.0, 1e-7) << "row " << i;
        EXPECT_LT(slack[size_t(i)], -0.1) << "row " << i;
      } else {
        EXPECT_GE(act[size_t(i)], 1.0 - 1e-6) << "row " << i;
        EXPECT_NEAR(slack[size_t(i)], 1.0 - act[size_t(i)], 1e-7) << "row " << i;
      }
    }
    // The derived basis: the point's values as a start, no statuses.
    ASSERT_NE(f.lp->basis, nullptr);
    EXPECT_NE(f.lp->basis->x, nullptr);
    EXPECT_EQ(f.lp->basis->cstat, nullptr);
    zlvsift_free_state(f.env, &s);
  }
}

TEST(SiftOpt, GeneratedWideLpParametersAndKeptState) {
  Fixture f(40, 4000);
  const double want = f.dual_objective();
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTSIM, 1);
  ZLVsetdblparam(f.env, ZLV_PARAM_EPOPT, 2e-6);
  ZLVsetlongparam(f.env, ZLV_PARAM_ITLIM, 123456);
  ASSERT_EQ(ZLVsiftopt(f.env, f.lp), 0);
  f.expect_optimum(want);
  EXPECT_GT(ZLVgetsiftitcnt(f.env, f.lp), 0);
  EXPECT_GE(ZLVgetsiftitcnt(f.env, f.lp), ZLVgetsiftphase1cnt(f.env, f.lp));
  int iv = 0;
  double dv = 0;
  ZLVLONG lv = 0;
  ZLVgetintparam(f.env, ZLV_PARAM_SIFTSIM, &iv);
  EXPECT_EQ(iv, 1);
  ZLVgetdblparam(f.env, ZLV_PARAM_EPOPT, &dv);
  EXPECT_EQ(dv, 2e-6);
  ZLVgetdblparam(f.env, ZLV_PARAM_OBJLLIM, &dv);
  EXPECT_EQ(dv, -1e75);
  ZLVgetlongparam(f.env, ZLV_PARAM_ITLIM, &lv);
  EXPECT_EQ(lv, 123456);
  ZLVgetintparam(f.env, ZLV_PARAM_LPMETHOD, &iv);
  EXPECT_EQ(iv, 0);
  ZLVgetintparam(f.env, ZLV_PARAM_ADVIND, &iv);
  EXPECT_EQ(iv, 1);
  // The log lines as printed.
  EXPECT_NE(f.results.find("Sifting iteration    1 ["), std::string::npos) << f.results;
  EXPECT_NE(f.results.find("]:   Objective     = "), std::string::npos);
  // The state stays on the problem and a second call reuses its work LP.
  ASSERT_NE(f.lp->sifting, nullptr);
  ZLVLP *work = f.lp->sifting->work_lp;
  ASSERT_NE(work, nullptr);
  ASSERT_EQ(ZLVsiftopt(f.env, f.lp), 0);
  EXPECT_EQ(f.lp->sifting->work_lp, work);
  EXPECT_EQ(ZLVgetstat(f.env, f.lp), 1);
  // A model change discards it.
  const int idx = 0;
  const double c = 99.0;
  ASSERT_EQ(ZLVchgobj(f.env, f.lp, 1, &idx, &c), 0);
  EXPECT_EQ(f.lp->sifting, nullptr);
  // Without an advanced start the state is rebuilt.
  ZLVsetintparam(f.env, ZLV_PARAM_ADVIND, 0);
  ASSERT_EQ(ZLVsiftopt(f.env, f.lp), 0);
  EXPECT_EQ(ZLVgetstat(f.env, f.lp), 1);
}

// The start kind of a run follows what the problem holds: a basis record
// with start values alone, as the barrier leaves, is kind 1; a basis is
// kind 2, and so is a cold start once the crash run has given its basis.
TEST(SiftOpt, StartKindFollowsTheProblemsStart) {
  struct Case {
    const char *name;
    int (*before)(ZLVCENVptr, ZLVLPptr);
    int kind;
  };
  const Case cases[] = {{"cold", nullptr, 2}, {"barrier", ZLVbaropt, 1}, {"dual", ZLVdualopt, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(30, 1500);
    ZLVsetintparam(f.env, ZLV_PARAM_SIFTSIM, 0);
    ZLVsetintparam(f.env, ZLV_PARAM_BARDISPLAY, 0);
    ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
    if (c.before != nullptr) {
      ASSERT_EQ(c.before(f.env, f.lp), 0);
    } else {
      EXPECT_EQ(f.lp->basis, nullptr);
    }
    ASSERT_EQ(ZLVsiftopt(f.env, f.lp), 0);
    EXPECT_EQ(ZLVgetstat(f.env, f.lp), 1);
    ASSERT_NE(f.lp->sifting, nullptr);
    EXPECT_EQ(f.lp->sifting->start_kind, c.kind);
  }
}

TEST(SiftOpt, RefusalsLeaveTheProblemAlone) {
  Fixture f(5, 40);
  ASSERT_EQ(ZLVdualopt(f.env, f.lp), 0);
  const char ctype = 'I';
  const int idx = 0;
  ASSERT_EQ(ZLVchgctype(f.env, f.lp, 1, &idx, &ctype), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTSIM, 1);
  EXPECT_EQ(ZLVsiftopt(f.env, f.lp), 1017);
  int iv = 0;
  ZLVgetintparam(f.env, ZLV_PARAM_SIFTSIM, &iv);
  EXPECT_EQ(iv, 1);
  // The automatic choice solves the work LPs by the barrier.
  ASSERT_EQ(ZLVchgprobtype(f.env, f.lp, 0), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 0);
  EXPECT_EQ(ZLVsiftopt(f.env, f.lp), 0);
  EXPECT_EQ(ZLVgetstat(f.env, f.lp), 1);
  double sifted = 0, dual = 1;
  ASSERT_EQ(ZLVgetobjval(f.env, f.lp, &sifted), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_ADVIND, 0);
  ASSERT_EQ(ZLVdualopt(f.env, f.lp), 0);
  ASSERT_EQ(ZLVgetobjval(f.env, f.lp, &dual), 0);
  EXPECT_NEAR(sifted, dual, 1e-6 * (1 + std::fabs(dual)));
}

TEST(SiftOpt, WorkLpStoppedByTheIterationLimitIsAFailureLine) {
  // A work LP whose solve ends on the iteration limit is no outcome the
  // run can classify: the failure line, and the run stops without an
  // optimal status.
  Fixture f(40, 4000);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetlongparam(f.env, ZLV_PARAM_ITLIM, 1);
  ZLVsiftopt(f.env, f.lp);
  EXPECT_NE(ZLVgetstat(f.env, f.lp), 1);
  EXPECT_NE(f.results.find("Failure to solve work LP\n"), std::string::npos) << f.results.substr(0, 600);
  ZLVLONG lv = 0;
  ZLVgetlongparam(f.env, ZLV_PARAM_ITLIM, &lv);
  EXPECT_EQ(lv, 1);
}

// The simplex drivers hand a cold-started LP to sifting when its columns
// outnumber its rows by more than 60 to 1 (in integer division).
struct HandoffCase {
  bool dual;
  int rows, cols;
  bool sifts;
};

class SiftHandoff : public ::testing::TestWithParam<HandoffCase> {};

TEST_P(SiftHandoff, ByColumnRatio) {
  const HandoffCase c = GetParam();
  Fixture f(c.rows, c.cols);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTSIM, 1);
  const double want = f.dual_objective();
  f.results.clear();
  f.errors.clear();
  ASSERT_EQ(c.dual ? ZLVdualopt(f.env, f.lp) : ZLVprimopt(f.env, f.lp), 0);
  // A cold start has no basis: that is no error to report.
  EXPECT_EQ(f.errors, "");
  f.expect_optimum(want);
  EXPECT_EQ(f.results.find("Sifting iteration") != std::string::npos, c.sifts) << f.results.substr(0, 400);
  int iv = -1;
  ZLVgetintparam(f.env, ZLV_PARAM_SIFTALG, &iv);
  EXPECT_EQ(iv, 0);
  ZLVgetintparam(f.env, ZLV_PARAM_SIMDISPLAY, &iv);
  EXPECT_EQ(iv, 1);
}

INSTANTIATE_TEST_SUITE_P(Ratios, SiftHandoff,
                         ::testing::Values(HandoffCase{true, 100, 7000, true},
                                           HandoffCase{true, 100, 5000, false},
                                           HandoffCase{false, 10, 700, true},
                                           HandoffCase{false, 10, 660, false}));

}  // namespace

// The built-in selection puts k entries with the smallest keys first, for
// every k, with many equal keys and with sorted and reversed inputs, and
// keeps the list a permutation.
TEST(SiftSelect, SmallestKeysFirstForEveryK) {
  unsigned r = 7;
  auto next = [&r] { r = r * 1103515245u + 12345u; return (r >> 8) & 0xFFFF; };
  for (int shape = 0; shape < 4; ++shape) {
    for (int count : {2, 3, 7, 64, 301}) {
      std::vector<double> keys(static_cast<size_t>(count) + 5);
      for (size_t t = 0; t < keys.size(); ++t) {
        switch (shape) {
          case 0: keys[t] = double(next() % 1000); break;
          case 1: keys[t] = double(next() % 3); break;  // mostly ties
          case 2: keys[t] = double(t); break;
          default: keys[t] = -double(t); break;
        }
      }
      for (int k = 1; k < count; ++k) {
        std::vector<int32_t> list;
        for (int t = 0; t < count; ++t) list.push_back(int32_t(t + 5 - (t % 2) * 3));
        std::vector<int32_t> sorted = list;
        siftcb_select_smallest(list.data(), keys.data(), count, k, nullptr);
        double worst_in = -1e300, best_out = 1e300;
        for (int t = 0; t < k; ++t) worst_in = std::max(worst_in, keys[size_t(list[size_t(t)])]);
        for (int t = k; t < count; ++t) best_out = std::min(best_out, keys[size_t(list[size_t(t)])]);
        ASSERT_LE(worst_in, best_out) << "shape " << shape << " count " << count << " k " << k;
        std::vector<int32_t> a = list;
        std::sort(a.begin(), a.end());
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(a, sorted);
      }
    }
  }
}

// The built-in selection's work arrays that cannot be had give 1001, not
// an exception out of the callback (which runs under the callback lock);
// the next call sets them up.
TEST(SiftSelect, WorkArraysThatCannotBeHadGive1001) {
  Fixture f(10, 50);
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(s, nullptr);
  s->phase = 0;
  SiftSelectState sel;
  const int rc = newfault::armed_call(0, [&] { return siftcb_select_columns(&sel, f.env, s); });
  EXPECT_TRUE(newfault::fired());
  EXPECT_EQ(rc, 1001);
  EXPECT_EQ(siftcb_select_columns(&sel, f.env, s), 0);
  EXPECT_EQ(sel.capacity, s->m + s->n);
  zlvsift_free_state(f.env, &s);
}

// A callback that checks the built-in selection around each of its calls
// in a phase already seen (no leaving candidates) with at most 500 entering
// ones: every column that prices out at its lower bound enters, in
// ascending order, and nothing leaves; when nothing enters the step is 1,
// so a work column's weight becomes its |reduced cost| and an outside
// column's its reduced cost with the sign its position gives, all floored
// at 1e-10.
struct SelectWatch {
  SiftSelectState sel;
  int checked = 0, idle = 0;
};

int select_watch(ZLVENV *env, SiftState *s, int, void *handle) {
  auto *w = static_cast<SelectWatch *>(handle);
  ZLVENV *inner = env->magic == ZLVENV_MAGIC ? env->inner : nullptr;
  if (inner == nullptr) return 1002;
  const int n = s->n;
  const bool watch = s->phase == 2 && w->sel.last_phase == 2;
  std::vector<double> dj(size_t(n), 0.0);
  std::vector<int> want;
  double eo = 0;
  ZLVgetdblparam(inner, ZLV_PARAM_EPOPT, &eo);
  if (watch) {
    EXPECT_EQ(siftcb_getdj(inner, s, dj.data(), 0, n - 1), 0);
    for (int j = 0; j < n; ++j) {
      const int32_t pos = s->col_position[size_t(j)];
      const double d = s->objsen * dj[size_t(j)];
      if (s->work_index[size_t(j)] < 0 && ((d < -eo && (pos == 0 || pos == 3)) || (d > eo && (pos == 2 || pos == 3)))) {
        want.push_back(j);
      }
    }
  }
  const int32_t before = s->work_cols;
  const int st = siftcb_select_columns(&w->sel, inner, s);
  if (!watch || st != 0 || want.size() > 500) return st;
  ++w->checked;
  EXPECT_EQ(s->cols_dropped, 0);
  EXPECT_EQ(s->cols_added, int64_t(want.size()));
  for (size_t t = 0; t < want.size(); ++t) {
    EXPECT_EQ(s->work_index[size_t(want[t])], before + int32_t(t)) << want[t];
  }
  if (want.empty()) {
    ++w->idle;
    for (int j = 0; j < n; ++j) {
      const double r = dj[size_t(j)];
      const int32_t pos = s->col_position[size_t(j)];
      const bool sub = (r < 0 && (pos == 1 || pos == 2)) || (r >= 0 && (pos == 2 || pos == 3));
      const double v = std::max(s->work_index[size_t(j)] >= 0 ? std::fabs(r) : sub ? -r : r, 1e-10);
      EXPECT_DOUBLE_EQ(w->sel.weights[size_t(j)], v) << j;
    }
  }
  return st;
}

TEST(SiftSelect, PricedColumnsEnterInOrderAndWeightsTakeTheReducedCosts) {
  Fixture f(30, 1500);
  const double want = f.dual_objective();
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  SelectWatch w;
  ASSERT_EQ(siftcb_set_callback(f.env, s, select_watch, &w), 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTDISPLAY, 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  s->method = 2;
  ASSERT_EQ(zlvsift_run(f.env, s), 0);
  f.expect_optimum(want);
  EXPECT_GT(w.checked, 0);
  EXPECT_GT(w.idle, 0);
  zlvsift_free_state(f.env, &s);
}

// The set-up call charges its pass over the weights: one tick per column.
TEST(SiftSelect, SetUpChargesItsWeightPass) {
  Fixture f(10, 50);
  int st = 0;
  SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(s, nullptr);
  s->phase = 0;
  SiftSelectState sel;
  DetClock *clock = detmt_env_clock(f.env);
  const uint64_t before = detclock_read(clock);
  EXPECT_EQ(siftcb_select_columns(&sel, f.env, s), 0);
  EXPECT_GE(detclock_read(clock) - before, uint64_t(s->n));
  EXPECT_EQ(sel.weights[0], 100.0);
  zlvsift_free_state(f.env, &s);
}

// Rows plus columns past the 32-bit capacity give 1001 at set-up and
// leave the work arrays unset.
TEST(SiftSelect, CapacityThatOverflowsGives1001) {
  Fixture f(2, 3);
  SiftState s;
  s.m = INT32_MAX;
  s.n = 3;
  s.obj.assign(3, 1.0);
  s.phase = 0;
  SiftSelectState sel;
  EXPECT_EQ(siftcb_select_columns(&sel, f.env, &s), 1001);
  EXPECT_EQ(sel.capacity, 0);
  EXPECT_TRUE(sel.weights.empty());
}

// A run that runs out of memory at any allocation of its own still puts
// back every parameter it forced for the work-LP solves, reports 1001 and
// leaves no work LP or solution behind.
TEST(SiftRun, OutOfMemoryAnywhereRestoresTheParameters) {
  Fixture f(8, 60);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTDISPLAY, 0);
  ZLVsetintparam(f.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetintparam(f.env, ZLV_PARAM_SCAIND, 1);
  ZLVsetintparam(f.env, ZLV_PARAM_PREDUAL, 1);
  ZLVsetintparam(f.env, ZLV_PARAM_REDUCE, 1);
  ZLVsetintparam(f.env, ZLV_PARAM_SOLUTIONTYPE, 1);
  ZLVsetintparam(f.env, ZLV_PARAM_SIMDISPLAY, 2);
  ZLVsetintparam(f.env, ZLV_PARAM_ADVIND, 0);
  ZLVsetdblparam(f.env, ZLV_PARAM_OBJLLIM, -5e9);
  ZLVsetdblparam(f.env, ZLV_PARAM_EPOPT, 3e-6);
  const int ints[] = {ZLV_PARAM_SCAIND,  ZLV_PARAM_PREDUAL,    ZLV_PARAM_REDUCE,
                      ZLV_PARAM_ADVIND, ZLV_PARAM_SOLUTIONTYPE, ZLV_PARAM_SIMDISPLAY,
                      ZLV_PARAM_LPMETHOD};
  const int dbls[] = {ZLV_PARAM_OBJLLIM, ZLV_PARAM_OBJULIM, ZLV_PARAM_EPOPT};
  auto snapshot = [&] {
    std::vector<double> v;
    for (int id : ints) {
      int x = 0;
      ZLVgetintparam(f.env, id, &x);
      v.push_back(x);
    }
    for (int id : dbls) {
      double x = 0;
      ZLVgetdblparam(f.env, id, &x);
      v.push_back(x);
    }
    return v;
  };
  const std::vector<double> before = snapshot();
  int failures = 0;
  for (long k = 0;; ++k) {
    int st = 0;
    SiftState *s = zlvsift_new_state(f.env, f.lp, 0, &st);
    ASSERT_EQ(st, 0);
    const int rc = newfault::armed_call(k, [&] { return zlvsift_run(f.env, s); });
    const bool fired = newfault::fired();
    EXPECT_EQ(snapshot(), before) << "allocation " << k;
    if (rc != 0) {
      ++failures;
      EXPECT_EQ(rc, 1001) << "allocation " << k;
      EXPECT_EQ(s->work_lp, nullptr) << "allocation " << k;
      EXPECT_EQ(ZLVgetstat(f.env, f.lp), 0) << "allocation " << k;
    }
    zlvsift_free_state(f.env, &s);
    if (!fired) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(ZLVgetstat(f.env, f.lp), 1);
      break;
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(failures, 0);
}

