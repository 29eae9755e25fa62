// Sensitivity ranging on small models with ranges worked out by hand, the
// checks and their order, the statuses each ranging accepts, and ranging
// on a scaled problem against the same basis unscaled.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/analysis/sensit.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "analysis/quiet_env.h"

namespace {

constexpr double kInf = 1e20;

struct Env : analysis_test::QuietEnv {
  Env() : QuietEnv("sens") {}
};

// max 3x + 2y + t + v + 0w + 0f
//   r0: x + y + 2t     <= 4
//   r1: x + 3y     + v <= 11
//   r2:                 f = 7
// x in [0, 3], y, t >= 0, v fixed at 2, w free without entries, f free.
// Optimum x = 3 (at its upper bound), y = 1, r1's slack 3 and f = 7 basic;
// pi0 = 2, d_x = 1, d_t = -3.
void load_fixture(Env &e) {
  const double obj[] = {3, 2, 1, 1, 0, 0};
  const double rhs[] = {4, 11, 7};
  const char sense[] = {'L', 'L', 'E'};
  const ZLVNNZ beg[] = {0, 2, 4, 5, 6, 6};
  const int cnt[] = {2, 2, 1, 1, 0, 1};
  const int ind[] = {0, 1, 0, 1, 0, 1, 2};
  const double val[] = {1, 1, 1, 3, 2, 1, 1};
  const double lb[] = {0, 0, 0, 2, -kInf, -kInf};
  const double ub[] = {3, kInf, kInf, 2, kInf, kInf};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 6, 3, -1, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                      nullptr),
            0);
}

void solve_fixture(Env &e) {
  load_fixture(e);
  ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
  double z = 0;
  ZLVgetobjval(e.env, e.lp, &z);
  ASSERT_NEAR(z, 3 * 3 + 2 * 1 + 2, 1e-9);
}

struct Pair {
  double lo, hi;
};

void expect_pair(const char *what, int index, double lo, double hi, Pair want) {
  SCOPED_TRACE(std::string(what) + " " + std::to_string(index));
  EXPECT_NEAR(lo, want.lo, 1e-9 * (1 + std::fabs(want.lo)));
  EXPECT_NEAR(hi, want.hi, 1e-9 * (1 + std::fabs(want.hi)));
}

TEST(Sensit, RangesOfTheFixtureAsWorkedOut) {
  Env e;
  solve_fixture(e);
  double lo[6], hi[6], llo[6], lhi[6], ulo[6], uhi[6];
  // Objective: x at its upper bound in a maximisation (c - d, inf); y basic
  // (t and the slack of r0 bound it below, x above); t at its lower bound
  // in a maximisation (-inf, c - d); v fixed and nonbasic (-inf, inf); w
  // free and nonbasic (c, c); f basic with nothing to price against.
  ASSERT_EQ(ZLVobjsa(e.env, e.lp, 0, 5, lo, hi), 0);
  const Pair obj[] = {{2, kInf}, {0.5, 3}, {-kInf, 4}, {-kInf, kInf}, {0, 0}, {-kInf, kInf}};
  for (int j = 0; j < 6; ++j) expect_pair("objsa", j, lo[j], hi[j], obj[j]);
  for (int j = 0; j < 6; ++j) lo[j] = hi[j] = -7;
  ASSERT_EQ(sensit_objsa_bycolumn(e.env, e.lp, 0, 5, lo, hi), 0);
  for (int j = 0; j < 6; ++j) expect_pair("bycolumn", j, lo[j], hi[j], obj[j]);
  ASSERT_EQ(sensit_objsa_byrow(e.env, e.lp, 0, 5, lo, hi), 0);
  for (int j = 0; j < 6; ++j) expect_pair("byrow", j, lo[j], hi[j], obj[j]);

  // Right-hand sides: r0 between 3 (y reaches 0) and 5 (r1's slack does);
  // r1 down to its activity 8; r2 absorbed by the free f both ways.
  ASSERT_EQ(ZLVrhssa(e.env, e.lp, 0, 2, lo, hi), 0);
  const Pair rhs[] = {{3, 5}, {8, kInf}, {-kInf, kInf}};
  for (int i = 0; i < 3; ++i) expect_pair("rhssa", i, lo[i], hi[i], rhs[i]);

  // Bounds: x at its upper bound moves it within [1.5, 4]; basic y within
  // its value's sides; t at its lower bound moves it within [-0.5, 0.5].
  ASSERT_EQ(ZLVboundsa(e.env, e.lp, 0, 2, llo, lhi, ulo, uhi), 0);
  const Pair lbs[] = {{-kInf, 3}, {-kInf, 1}, {-0.5, 0.5}};
  const Pair ubs[] = {{1.5, 4}, {1, kInf}, {0, kInf}};
  for (int j = 0; j < 3; ++j) {
    expect_pair("boundsa lower", j, llo[j], lhi[j], lbs[j]);
    expect_pair("boundsa upper", j, ulo[j], uhi[j], ubs[j]);
  }

  // Row intervals: r0 (-inf, 4] moves its upper end within [3, 5]; r1 is
  // basic at activity 8; r2 [7, 7] moves freely.
  ASSERT_EQ(ZLVErangesa(e.env, e.lp, 0, 2, llo, lhi, ulo, uhi), 0);
  const Pair lend[] = {{-kInf, 4}, {-kInf, 8}, {-kInf, 7}};
  const Pair uend[] = {{3, 5}, {8, kInf}, {7, kInf}};
  for (int i = 0; i < 3; ++i) {
    expect_pair("rangesa lower end", i, llo[i], lhi[i], lend[i]);
    expect_pair("rangesa upper end", i, ulo[i], uhi[i], uend[i]);
  }
}

TEST(Sensit, PartialRangesWriteOnlyTheirPositions) {
  Env e;
  solve_fixture(e);
  // begin == end == the last column; values go to position 0, position 1
  // stays untouched.
  double lo[2] = {-7, -7}, hi[2] = {-7, -7};
  ASSERT_EQ(ZLVobjsa(e.env, e.lp, 5, 5, lo, hi), 0);
  EXPECT_EQ(lo[0], -kInf);
  EXPECT_EQ(hi[0], kInf);
  EXPECT_EQ(lo[1], -7);
  EXPECT_EQ(hi[1], -7);
  ASSERT_EQ(ZLVrhssa(e.env, e.lp, 1, 2, lo, hi), 0);
  EXPECT_NEAR(lo[0], 8, 1e-9);
  EXPECT_EQ(lo[1], -kInf);
  // Only the upper-bound pair of t (at its lower bound): (l, inf), and the
  // lower-bound arrays stay as they were.
  double llo[1] = {-7}, ulo[1] = {-7}, uhi[1] = {-7};
  ASSERT_EQ(ZLVboundsa(e.env, e.lp, 2, 2, nullptr, nullptr, ulo, uhi), 0);
  EXPECT_EQ(ulo[0], 0);
  EXPECT_EQ(uhi[0], kInf);
  // A half-given pair is not computed.
  ASSERT_EQ(ZLVboundsa(e.env, e.lp, 2, 2, llo, nullptr, ulo, uhi), 0);
  EXPECT_EQ(llo[0], -7);
}

TEST(Sensit, FailuresInTheirOrder) {
  Env e;
  double a[8], b[8], c[8], d[8];
  // Nothing solved yet.
  load_fixture(e);
  EXPECT_EQ(ZLVobjsa(e.env, e.lp, 0, 0, a, b), 1217);
  EXPECT_EQ(ZLVrhssa(e.env, e.lp, 0, 0, a, b), 1217);
  EXPECT_EQ(ZLVboundsa(e.env, e.lp, 0, 0, a, b, c, d), 1217);
  EXPECT_EQ(ZLVErangesa(e.env, e.lp, 0, 0, a, b, c, d), 1217);
  // Arrays are checked before the problem's state.
  EXPECT_EQ(ZLVobjsa(e.env, e.lp, 0, 0, nullptr, b), 1004);
  EXPECT_EQ(ZLVrhssa(e.env, e.lp, 0, 0, a, nullptr), 1004);
  EXPECT_EQ(ZLVboundsa(e.env, e.lp, 0, 0, a, nullptr, nullptr, d), 1004);
  EXPECT_EQ(ZLVErangesa(e.env, e.lp, 0, 0, a, b, c, nullptr), 1004);
  EXPECT_EQ(ZLVobjsa(nullptr, e.lp, 0, 0, a, b), 1002);
  EXPECT_EQ(ZLVobjsa(e.env, nullptr, 0, 0, a, b), 1009);
  ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
  struct Range {
    int begin, end;
    bool ok_cols, ok_rows;
  } ranges[] = {
      {0, 5, true, false}, {0, 2, true, true}, {2, 1, false, false}, {-1, 0, false, false},
      {0, 6, false, false}, {5, 5, true, false}, {3, 3, true, false},
  };
  for (const Range &r : ranges) {
    SCOPED_TRACE(std::to_string(r.begin) + ".." + std::to_string(r.end));
    const int col = r.ok_cols ? 0 : 1200, row = r.ok_rows ? 0 : 1200;
    EXPECT_EQ(ZLVobjsa(e.env, e.lp, r.begin, r.end, a, b), col);
    EXPECT_EQ(ZLVboundsa(e.env, e.lp, r.begin, r.end, a, b, c, d), col);
    EXPECT_EQ(ZLVrhssa(e.env, e.lp, r.begin, r.end, a, b), row);
    EXPECT_EQ(ZLVErangesa(e.env, e.lp, r.begin, r.end, a, b, c, d), row);
  }
  // A change drops the solution.
  const int j = 0;
  const double v = 2.5;
  ASSERT_EQ(ZLVchgobj(e.env, e.lp, 1, &j, &v), 0);
  EXPECT_EQ(ZLVobjsa(e.env, e.lp, 0, 0, a, b), 1217);
}

TEST(Sensit, BoundRangingStopsAtAnInvalidStatus) {
  Env e;
  solve_fixture(e);
  ZLVCHANNELptr results, warning, error, log;
  ASSERT_EQ(ZLVgetchannels(e.env, &results, &warning, &error, &log), 0);
  std::string text;
  auto collect = [](void *h, const char *t) { *static_cast<std::string *>(h) += t; };
  ASSERT_EQ(ZLVaddfuncdest(e.env, error, &text, collect), 0);
  // Column 1 carries a status no basis has; column 0 is ranged before it.
  solution_colstat(e.lp->solution)[1] = 7;
  double llo[3] = {-7, -7, -7}, lhi[3] = {-7, -7, -7};
  EXPECT_EQ(ZLVboundsa(e.env, e.lp, 0, 2, llo, lhi, nullptr, nullptr), 1253);
  EXPECT_EQ(llo[0], -kInf);
  EXPECT_NEAR(lhi[0], 3, 1e-9);
  EXPECT_EQ(llo[1], -7);
  EXPECT_EQ(llo[2], -7);
  EXPECT_NE(text.find("Invalid status entry 1 for basis specification"), std::string::npos) << text;
  EXPECT_EQ(text.find("1253", text.find("1253") + 1), std::string::npos) << "printed twice";
  ZLVdelfuncdest(e.env, error, &text, collect);
}

// An infeasible model: x + y = 1 with x in [3, 5], y in [0, 1]. The
// primal simplex ends with x basic at 1, below its lower bound.
void load_infeasible(Env &e) {
  const double obj[] = {1, 1};
  const double rhs[] = {1};
  const char sense[] = {'E'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1};
  const int ind[] = {0, 0};
  const double val[] = {1, 1};
  const double lb[] = {3, 0}, ub[] = {5, 1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                      nullptr),
            0);
}

TEST(Sensit, InfeasibleSolutionsByMethod) {
  // From the primal simplex an infeasible basis can be ranged for
  // feasibility but not for optimality; from the dual simplex not at all.
  struct Case {
    int method;  // LP method parameter
    int objsa, rhssa, boundsa, rangesa;
  } cases[] = {{1, 1260, 0, 0, 0}, {2, 1260, 1260, 1260, 1260}};  // primal, dual
  for (const Case &k : cases) {
    SCOPED_TRACE(k.method);
    Env e;
    load_infeasible(e);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_LPMETHOD, k.method);
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 3);
    double a[2], b[2], c[2], d[2];
    EXPECT_EQ(ZLVobjsa(e.env, e.lp, 0, 1, a, b), k.objsa);
    EXPECT_EQ(ZLVrhssa(e.env, e.lp, 0, 0, a, b), k.rhssa);
    EXPECT_EQ(ZLVboundsa(e.env, e.lp, 0, 1, a, b, c, d), k.boundsa);
    EXPECT_EQ(ZLVErangesa(e.env, e.lp, 0, 0, a, b, c, d), k.rangesa);
    if (k.boundsa != 0) continue;
    // A basic column below its lower bound beyond the tolerance gets the
    // lower-bound pair (x, inf) capped by its upper bound; one at or above
    // it (-inf, x).
    int cstat[2], rstat[1];
    double x[2];
    ASSERT_EQ(ZLVgetbase(e.env, e.lp, cstat, rstat), 0);
    ASSERT_EQ(ZLVgetx(e.env, e.lp, x, 0, 1), 0);
    ASSERT_EQ(ZLVboundsa(e.env, e.lp, 0, 1, a, b, c, d), 0);
    ASSERT_EQ(cstat[0], 1);
    ASSERT_LT(x[0], 3 - 1e-3);
    EXPECT_NEAR(a[0], x[0], 1e-12);
    EXPECT_EQ(b[0], 5);
  }
}

// min -x - y subject to x - y <= 1, x, y >= 0: unbounded along x = y.
void load_unbounded(Env &e) {
  const double obj[] = {-1, -1};
  const double rhs[] = {1};
  const char sense[] = {'L'};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1};
  const int ind[] = {0, 0};
  const double val[] = {1, -1};
  const double lb[] = {0, 0}, ub[] = {kInf, kInf};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                      nullptr),
            0);
}

TEST(Sensit, UnboundedSolutionsByMethod) {
  // An unbounded basis from the primal simplex is ranged; from the dual
  // simplex it is refused.
  struct Case {
    int method;  // LP method parameter
    int want;
  } cases[] = {{1, 0}, {2, 1260}};  // primal, dual
  for (const Case &k : cases) {
    SCOPED_TRACE(k.method);
    Env e;
    load_unbounded(e);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_LPMETHOD, k.method);
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 2);
    double a[2], b[2], c[2], d[2];
    EXPECT_EQ(ZLVobjsa(e.env, e.lp, 0, 1, a, b), k.want);
    EXPECT_EQ(ZLVrhssa(e.env, e.lp, 0, 0, a, b), k.want);
    EXPECT_EQ(ZLVboundsa(e.env, e.lp, 0, 1, a, b, c, d), k.want);
    EXPECT_EQ(ZLVErangesa(e.env, e.lp, 0, 0, a, b, c, d), k.want);
  }
}

TEST(Sensit, MixedIntegerProblemHasNoBasisToRange) {
  Env e;
  load_fixture(e);
  const int j = 1;
  const char t = 'I';
  ASSERT_EQ(ZLVchgctype(e.env, e.lp, 1, &j, &t), 0);
  ASSERT_EQ(ZLVmipopt(e.env, e.lp), 0);
  double a[6], b[6], c[6], d[6];
  EXPECT_EQ(ZLVobjsa(e.env, e.lp, 0, 5, a, b), 1217);
  EXPECT_EQ(ZLVrhssa(e.env, e.lp, 0, 2, a, b), 1217);
  EXPECT_EQ(ZLVboundsa(e.env, e.lp, 0, 5, a, b, c, d), 1217);
  EXPECT_EQ(ZLVErangesa(e.env, e.lp, 0, 2, a, b, c, d), 1217);
}

// A model held scaled gives the ranges of the same basis unscaled.
TEST(Sensit, ScaledAndUnscaledAgreeOnOneBasis) {
  for (const char *model : {"boeing2", "scagr7", "share2b"}) {
    SCOPED_TRACE(model);
    std::vector<std::vector<double>> out[2];
    std::vector<int> cstat, rstat;
    for (int pass = 0; pass < 2; ++pass) {
      Env e;
      ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, pass == 0 ? -1 : 1);
      ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
      const std::string path = zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz");
      ASSERT_EQ(ZLVreadcopyprob(e.env, e.lp, path.c_str(), nullptr), 0);
      const int n = ZLVgetnumcols(e.env, e.lp), m = ZLVgetnumrows(e.env, e.lp);
      if (pass == 1) {
        ASSERT_EQ(ZLVcopybase(e.env, e.lp, cstat.data(), rstat.data()), 0);
      }
      ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
      ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
      if (pass == 0) {
        cstat.resize(size_t(n));
        rstat.resize(size_t(m));
        ASSERT_EQ(ZLVgetbase(e.env, e.lp, cstat.data(), rstat.data()), 0);
      } else {
        ASSERT_EQ(ZLVgetitcnt(e.env, e.lp), 0);
      }
      std::vector<std::vector<double>> &v = out[pass];
      v.assign(12, {});
      for (int k = 0; k < 12; ++k) v[size_t(k)].resize(size_t(k < 6 ? n : m));
      ASSERT_EQ(ZLVobjsa(e.env, e.lp, 0, n - 1, v[0].data(), v[1].data()), 0);
      ASSERT_EQ(ZLVboundsa(e.env, e.lp, 0, n - 1, v[2].data(), v[3].data(), v[4].data(),
                           v[5].data()),
                0);
      ASSERT_EQ(ZLVrhssa(e.env, e.lp, 0, m - 1, v[6].data(), v[7].data()), 0);
      ASSERT_EQ(ZLVErangesa(e.env, e.lp, 0, m - 1, v[8].data(), v[9].data(), v[10].data(),
                            v[11].data()),
                0);
    }
    int differ = 0;
    for (size_t k = 0; k < 12; ++k) {
      for (size_t i = 0; i < out[0][k].size(); ++i) {
        const double p = out[0][k][i], q = out[1][k][i];
        if (std::fabs(p - q) > 1e-6 * (1 + std::fabs(p))) ++differ;
      }
    }
    EXPECT_EQ(differ, 0);
  }
}

}  // namespace

namespace {

// min x over the ranged row x in [2, 4], given as right-hand side 4 with
// range -2: x = 2 at the row's lower end. The lower end can move from 0
// (x >= 0) up to the upper end 4; the upper end from the activity 2 up.
TEST(Sensit, NegativeRangeLiesBelowTheRightHandSide) {
  Env e;
  const double obj[] = {1}, rhs[] = {4}, lb[] = {0}, ub[] = {kInf}, rng[] = {-2};
  const char sense[] = {'R'};
  const ZLVNNZ beg[] = {0};
  const int cnt[] = {1}, ind[] = {0};
  const double val[] = {1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 1, 1, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng), 0);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
  double llo, lhi, ulo, uhi;
  ASSERT_EQ(ZLVErangesa(e.env, e.lp, 0, 0, &llo, &lhi, &ulo, &uhi), 0);
  expect_pair("rangesa lower end", 0, llo, lhi, {0, 4});
  expect_pair("rangesa upper end", 0, ulo, uhi, {2, kInf});
}

}  // namespace
