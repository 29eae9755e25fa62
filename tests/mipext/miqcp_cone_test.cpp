// The cone record of a MIQCP: heads first, substitution of columns defined
// by two-entry equality rows, the paraboloid form, the column index, its
// copy; the cone check at a point, the initial cuts and the tangent cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "miqpgen.h"
#include "zelvo/mipext/mipsocp.h"
#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/mipext/mipsocpoa.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

class MiqcpCone : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(env, ZLVPARAM_ScreenOutput, 0);
    lp = ZLVcreateprob(env, &st, "cone");
    ASSERT_EQ(st, 0);
  }
  void TearDown() override {
    mipsocp_free(env, &rec);
    mipsocp_free(env, &copy);
    if (list != nullptr) mipcpool_freecutlist(env, &list);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // n free columns (heads non-negative), rows given densely.
  void columns(int n, const std::vector<std::vector<double>> &a = {}, const std::string &sense = "",
               const std::vector<double> &rhs = {}) {
    std::vector<int> beg, cnt, ind;
    std::vector<double> val, obj(size_t(n), 0.0), lb(size_t(n), -ZLV_INFBOUND), ub(size_t(n), ZLV_INFBOUND);
    for (int j = 0; j < n; ++j) {
      beg.push_back(int(ind.size()));
      for (size_t i = 0; i < a.size(); ++i)
        if (a[i][size_t(j)] != 0) ind.push_back(int(i)), val.push_back(a[i][size_t(j)]);
      cnt.push_back(int(ind.size()) - beg.back());
    }
    ASSERT_EQ(ZLVcopylp(env, lp, n, int(a.size()), 1, obj.data(), rhs.empty() ? nullptr : rhs.data(),
                        sense.empty() ? nullptr : sense.data(), beg.data(), cnt.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr),
              0);
  }
  // sum x_m^2 - x_h^2 <= 0 with the head given at position hpos of cols.
  void cone(const std::vector<int> &cols, size_t hpos) {
    std::vector<double> v(cols.size(), 1.0);
    v[hpos] = -1.0;
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, int(cols.size()), 0.0, 'L', nullptr, nullptr, cols.data(), cols.data(),
                            v.data(), nullptr),
              0);
  }
  void newlist() { ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, &list), 0); }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  MipConeRecord *rec = nullptr, *copy = nullptr;
  CutList *list = nullptr;
};

TEST_F(MiqcpCone, RecordHeadsSubstitutionAndIndex) {
  // Cone 0: x0^2 + x1^2 <= x2^2, given head last. Cone 1: x3^2 <= x4^2
  // with x3 defined by 2 x3 - 3 x5 = 0 (x3 only there): x3^2 = 2.25 x5^2.
  columns(6, {{0, 0, 0, 2, 0, -3}, {0, 0, 0, 0, 0, 1}}, "EL", {0, 5});
  cone({0, 1, 2}, 2);
  cone({3, 4}, 1);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  ASSERT_EQ(mipsocp_numcones(rec), 2);
  EXPECT_EQ(rec->members[0], 2);  // head first
  EXPECT_EQ(rec->members[3], 4);
  EXPECT_EQ(rec->quadvals[0], -1.0);
  EXPECT_EQ(rec->quadcols[4], 5);  // x3 replaced by x5
  EXPECT_DOUBLE_EQ(rec->quadvals[4], 2.25);
  EXPECT_EQ(rec->pararhs, nullptr);  // no paraboloid
  // Column index: x5 in cone 1 only, x3 in none (substituted away).
  EXPECT_EQ(rec->colbeg[6] - rec->colbeg[5], 1);
  EXPECT_EQ(rec->colcones[rec->colbeg[5]], 1);
  EXPECT_EQ(rec->colbeg[4] - rec->colbeg[3], 0);
  EXPECT_EQ(mipsocp_skip_root_qcp(rec), 0);
  EXPECT_EQ(mipsocp_skip_root_qcp(nullptr), 1);
  EXPECT_EQ(mipsocp_term_cuts_enabled(nullptr), 0);
  ASSERT_EQ(mipsocp_copy(env, rec, &copy), 0);
  ASSERT_NE(copy->members, rec->members);
  EXPECT_EQ(copy->quadbeg, copy->conebeg);  // shares as the source does
  for (int64_t t = 0; t < rec->nmembers; ++t) {
    EXPECT_EQ(copy->quadcols[t], rec->quadcols[t]);
    EXPECT_EQ(copy->quadvals[t], rec->quadvals[t]);
  }
}

TEST_F(MiqcpCone, RepeatedMemberAndInequalityRowKeepTheCone) {
  // x0 -> x2 by the equality row, but x2 is a member too: the cone keeps
  // its own members. x3 sits alone in an inequality row: no substitution.
  columns(5, {{1, 0, -1, 0, 0}, {0, 0, 0, 1, -1}}, "EL", {0, 0});
  cone({0, 1, 2}, 1);
  cone({3, 4}, 1);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  for (int64_t t = 0; t < rec->nmembers; ++t) {
    EXPECT_EQ(rec->quadcols[t], rec->members[t]) << t;
    EXPECT_EQ(rec->quadvals[t], rec->conebeg[0] == t || rec->conebeg[1] == t ? -1.0 : 1.0) << t;
  }
}

TEST_F(MiqcpCone, Paraboloid) {
  // x1^2 + x2^2 <= x0^2 with x0 - x2 = 1 (dd = 1) and x0 + x1 + x3 = 4
  // (second row, a2 = 1): x2^2 - x0^2 = -(2 x0 - 1) = -2 (4 - x1 - x3) + 1,
  // so the cone reads x1^2 + 2 x1 + 2 x3 <= 7.
  columns(4, {{1, 0, -1, 0}, {1, 1, 0, 1}}, "EE", {1, 4});
  cone({0, 1, 2}, 0);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  ASSERT_NE(rec->pararhs, nullptr);
  EXPECT_DOUBLE_EQ(rec->pararhs[0], 7.0);
  // Quadratic part: x1 (shared, also linear 2); linear only: x3 with 2.
  ASSERT_EQ(rec->quadbeg[1] - rec->quadbeg[0], 1);
  EXPECT_EQ(rec->quadcols[0], 1);
  EXPECT_EQ(rec->quadvals[0], 1.0);
  ASSERT_EQ(rec->sharedbeg[1], 1);
  EXPECT_EQ(rec->sharedcols[0], 1);
  EXPECT_DOUBLE_EQ(rec->sharedlin[0], 2.0);
  ASSERT_EQ(rec->linbeg[1], 1);
  EXPECT_EQ(rec->lincols[0], 3);
  EXPECT_DOUBLE_EQ(rec->linvals[0], 2.0);
  // A head with a single matrix entry never becomes a paraboloid.
  mipsocp_free(env, &rec);
  ZLVfreeprob(env, &lp);
  int st = 0;
  lp = ZLVcreateprob(env, &st, "single");
  columns(3, {{1, 0, -1}}, "E", {1});
  cone({0, 1, 2}, 0);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  EXPECT_EQ(rec->pararhs, nullptr);
}

TEST_F(MiqcpCone, ParaboloidsSharingColumnsKeepTheirOwnTermKinds) {
  // Two paraboloids whose second rows hold each other's member: x1 is shared
  // in the first cone and linear only in the second, x3 the other way round.
  columns(6, {{1, 0, -1, 0, 0, 0}, {1, 1, 0, 1, 0, 0}, {0, 0, 0, 0, 1, -1}, {0, 1, 0, 1, 1, 0}}, "EEEE",
          {1, 4, 1, 4});
  cone({0, 1, 2}, 0);
  cone({4, 3, 5}, 0);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  ASSERT_NE(rec->pararhs, nullptr);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    EXPECT_DOUBLE_EQ(rec->pararhs[k], 7.0);
    ASSERT_EQ(rec->sharedbeg[k + 1] - rec->sharedbeg[k], 1);
    ASSERT_EQ(rec->linbeg[k + 1] - rec->linbeg[k], 1);
    EXPECT_EQ(rec->sharedcols[rec->sharedbeg[k]], k == 0 ? 1 : 3);
    EXPECT_EQ(rec->lincols[rec->linbeg[k]], k == 0 ? 3 : 1);
    ASSERT_EQ(rec->quadbeg[k + 1] - rec->quadbeg[k], 1);
    EXPECT_EQ(rec->quadcols[rec->quadbeg[k]], k == 0 ? 1 : 3);
  }
}

TEST_F(MiqcpCone, NotAConeIsRefusedAndNoRowsGiveNoCones) {
  columns(2);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  EXPECT_EQ(mipsocp_numcones(rec), 0);
  mipsocp_free(env, &rec);
  const int c[2] = {0, 1};
  const double v[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, c, c, v, nullptr), 0);
  EXPECT_EQ(mipsocp_build_record(env, lp, &rec), 1031);
  EXPECT_EQ(rec, nullptr);
}

TEST_F(MiqcpCone, CheckPointAndInitialCuts) {
  columns(3);
  cone({0, 1, 2}, 2);
  const double tol = 1e-8;  // a hundredth of the default feasibility tolerance
  const double on[3] = {3, 4, 5}, near[3] = {3, 4, 5 - 0.5 * tol}, off[3] = {3, 4, 5 - 2 * tol};
  EXPECT_TRUE(mipsocp_check_point(env, lp, on));
  EXPECT_TRUE(mipsocp_check_point(env, lp, near));
  EXPECT_FALSE(mipsocp_check_point(env, lp, off));
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  newlist();
  int32_t count = -1;
  ASSERT_EQ(mipsocp_initial_cuts(env, rec, list, &count), 0);
  EXPECT_EQ(count, 4);  // +-x0 - x2, +-x1 - x2
  ASSERT_EQ(mipsocp_initial_cuts(env, rec, list, &count), 0);
  EXPECT_EQ(count, 0);  // duplicates
}

TEST_F(MiqcpCone, TangentCutsByMode) {
  columns(3);
  cone({0, 1, 2}, 2);
  ASSERT_EQ(mipsocp_build_record(env, lp, &rec), 0);
  newlist();
  double viol = 1e75;
  int32_t ncuts = -1, nviol = -1;
  int64_t nnz = -1;
  // Violated point (3, 4, 4): norm 5; the cut 3 x0 + 4 x1 - 5 x2 <= 0
  // cuts it off and holds on the whole cone.
  const double x[3] = {3, 4, 4};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, x, 1e10, 1, &viol, &ncuts, &nnz, &nviol), 0);
  EXPECT_EQ(ncuts, 1);
  EXPECT_EQ(nnz, 3);
  EXPECT_DOUBLE_EQ(viol, 1.0);
  ASSERT_EQ(mipcpool_cutcount(list), 1);
  CutRecord *cut = nullptr;
  ASSERT_EQ(mipcpool_getcut(list, 0, &cut), 0);
  EXPECT_GT(mipcpool_rowviolation(cut, x), 1e-6);
  for (double th = 0; th < 6.3; th += 0.5) {
    const double y[3] = {std::cos(th), std::sin(th), 1.0};
    EXPECT_LE(mipcpool_rowviolation(cut, y), 1e-12) << th;
  }
  // Mode 0: violation 0.9 is not below half of the stored 1.0: no cut.
  const double x2[3] = {3, 4, 4.1};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, x2, 1e10, 0, &viol, &ncuts, nullptr, &nviol), 0);
  EXPECT_EQ(ncuts, 0);
  EXPECT_EQ(nviol, 1);
  EXPECT_NEAR(viol, 0.9, 1e-12);
  // Mode 2 cuts a satisfied cone; mode 1 does not.
  const double in[3] = {0.6, 0.8, 2};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, in, 1e10, 1, &viol, &ncuts, nullptr, nullptr), 0);
  EXPECT_EQ(ncuts, 0);
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, in, 1e10, 2, &viol, &ncuts, nullptr, nullptr), 0);
  EXPECT_EQ(ncuts, 1);
  // Members within the drop threshold: no cut, the violation still stored
  // and the cone counted as violated.
  const double tiny[3] = {1e-11, 0, -1};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, tiny, 1e10, 3, &viol, &ncuts, nullptr, &nviol), 0);
  EXPECT_EQ(ncuts, 0);
  EXPECT_EQ(nviol, 1);
  EXPECT_NEAR(viol, 1.0, 1e-9);
  // The same members under a head that holds them: not violated.
  const double tiny_in[3] = {1e-11, 0, 1};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, tiny_in, 1e10, 3, &viol, &ncuts, nullptr, &nviol), 0);
  EXPECT_EQ(nviol, 0);
  // A coefficient ratio above the limit is refused (members this small
  // against the largest are dropped first under the 1e10 limit callers
  // pass, so a tighter limit shows it).
  const double skew[3] = {1e-3, 10, 0};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, skew, 1e3, 1, &viol, &ncuts, nullptr, &nviol), 0);
  EXPECT_EQ(ncuts, 0);
  EXPECT_EQ(nviol, 1);
  // Violated by 5e-4 at a norm of 1000: too little relative to the norm
  // for a mode-1 cut, but a violated cone all the same.
  const double far[3] = {600, 800, 1000 - 5e-4};
  ASSERT_EQ(mipsocpoa_separate_cones(env, rec, list, far, 1e10, 1, &viol, &ncuts, nullptr, &nviol), 0);
  EXPECT_EQ(ncuts, 0);
  EXPECT_EQ(nviol, 1);
}

// The search's cone cuts come from the state's cone record when it holds
// one for the problem, from the quadratic rows otherwise: at a point inside
// the cone, mode 2 cuts every cone of the record but only rows active at
// the point; a record of other columns is not read.
TEST_F(MiqcpCone, SeparationReadsTheStateRecord) {
  columns(3);
  cone({0, 1, 2}, 2);
  ASSERT_EQ(ZLVchgctype(env, lp, 1, std::vector<int>{0}.data(), "I"), 0);
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *state = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  const double inside[3] = {0.6, 0.8, 2};
  auto cuts_inside = [&]() {
    newlist();
    int32_t ncuts = -1;
    EXPECT_EQ(mipsocpoa_separate(env, state, lp, list, inside, 2, nullptr, &ncuts, nullptr, nullptr), 0);
    CutRecord *cut = nullptr;
    if (ncuts > 0) {
      EXPECT_EQ(mipcpool_getcut(list, 0, &cut), 0);
      EXPECT_EQ(cut->type, 28);
      EXPECT_LE(mipcpool_rowviolation(cut, inside), 0.0);
    }
    mipcpool_freecutlist(env, &list);
    return ncuts;
  };
  EXPECT_EQ(cuts_inside(), 0);
  ASSERT_EQ(mipsocp_build(env, lp, state), 0);
  ASSERT_NE(mipsocpoa_record(state, lp), nullptr);
  EXPECT_EQ(cuts_inside(), 1);
  MipConeRecord *other = nullptr;
  ASSERT_EQ(mipsocp_record_alloc(env, &other, 4, 1, 3), 0);
  mipsoln_set_conerec(env, state, other);
  EXPECT_EQ(mipsocpoa_record(state, lp), nullptr);
  EXPECT_EQ(cuts_inside(), 0);
}

// A search that relaxes its cones by cuts holds the record of the cones
// it searches; a search with continuous node relaxations holds none.
TEST_F(MiqcpCone, SearchInstallsTheRecord) {
  ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 0);
  for (int strategy : {2, 1}) {
    // min x2 - x0 - x1, ||(x0, x1)|| <= x2, 1.5 <= x0 + x1 <= 2.5, x0, x1
    // integer in [0, 2]: best at (1, 1, sqrt 2), sqrt 2 - 2; the relaxation
    // is fractional at (1.25, 1.25).
    int st = 0;
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, &st, "cone");
    columns(3, {{1, 1, 0}, {1, 1, 0}}, "GL", {1.5, 2.5});
    cone({0, 1, 2}, 2);
    const int idx[3] = {0, 1, 2};
    const double lb[3] = {0, 0, 0}, ub[3] = {2, 2, 10}, obj[3] = {-1, -1, 1};
    ASSERT_EQ(ZLVchgbds(env, lp, 3, idx, "LLL", lb), 0);
    ASSERT_EQ(ZLVchgbds(env, lp, 3, idx, "UUU", ub), 0);
    ASSERT_EQ(ZLVchgobj(env, lp, 3, idx, obj), 0);
    ASSERT_EQ(ZLVchgctype(env, lp, 2, idx, "II"), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, strategy), 0);
    // Presolve off: the search runs on the presolved problem, which keeps
    // the columns and writes the row as its cone. A node limit of 1 stops
    // the search with its tree open and keeps that problem with its search.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_CUTPASS, -1), 0);
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    ASSERT_NE(lp->presolve, nullptr) << strategy << " stat " << ZLVgetstat(env, lp);
    const ZLVLP *p = lp->presolve->presolved;
    ASSERT_NE(p, nullptr) << strategy;
    const MipSearchState *state = p->mipdata != nullptr ? p->mipdata->search : nullptr;
    ASSERT_NE(state, nullptr) << strategy;
    const MipConeRecord *r = mipsoln_conerec(state);
    if (strategy == 2) {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(mipsocp_numcones(r), 1);
      EXPECT_EQ(r->members[0], 2);
    } else {
      EXPECT_EQ(r, nullptr);
    }
    ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 9223372036800000000LL), 0);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 101) << strategy;
    double v = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &v), 0);
    EXPECT_NEAR(v, std::sqrt(2.0) - 2, 1e-6) << strategy;
  }
}

// An ellipsoid x0^2 + 2 x1^2 + x2^2 <= 7.5 is no cone as written: presolve
// makes it one over a head column, the search's record holds it and the
// root separates its cuts from the record.
TEST_F(MiqcpCone, EllipsoidGetsAConeRecordAndCuts) {
  ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 2), 0);
  // min -x0 - x1 - x2, x0, x1 integer in [0, 3], x2 in [0, 3]: best at
  // (2, 1, sqrt(1.5)).
  auto ellipsoid = [&]() {
    int st = 0;
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, &st, "ellipsoid");
    const double obj[] = {-1, -1, -1}, lb[] = {0, 0, 0}, ub[] = {3, 3, 3};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, lb, ub, "IIC", nullptr), 0);
    const int q[] = {0, 1, 2};
    const double v[] = {1, 2, 1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 7.5, 'L', nullptr, nullptr, q, q, v, nullptr), 0);
  };
  ellipsoid();
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, -3 - std::sqrt(1.5), 1e-5);
  ellipsoid();
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NODELIM, 1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ZLVLP *P = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  ASSERT_NE(P, nullptr);
  ASSERT_TRUE(P->mipdata != nullptr && P->mipdata->search != nullptr);
  const MipSearchState *state = P->mipdata->search;
  const MipConeRecord *r = mipsoln_conerec(state);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(mipsocp_numcones(r), 1);
  EXPECT_EQ(r->conebeg[1] - r->conebeg[0], 4);
  EXPECT_GT(state->stats.cut_counts[28], 0);
}

// A ball linearised by presolve: presolve gives it a head column bounded
// by the radius, so the search's record holds it as a cone beside the
// cone-data record, and keeps the root loop's per-term flag, which the
// loop sets once it solved the continuous relaxation.
TEST_F(MiqcpCone, LinearisedBallIsAConeAndKeepsThePerTermFlag) {
  ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIQCPSTRAT, 2), 0);
  // min -x0 - 2 x1 - x2 - x3 - 3 x4, sum x_j^2 <= 5.5, x0..x3 integer in
  // [-3, 3], x4 continuous.
  auto ball = [&]() {
    int st = 0;
    ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, &st, "ball");
    const double obj[] = {-1, -2, -1, -1, -3}, lb[] = {-3, -3, -3, -3, -3}, ub[] = {3, 3, 3, 3, 3};
    ASSERT_EQ(ZLVnewcols(env, lp, 5, obj, lb, ub, "IIIIC", nullptr), 0);
    const int q[] = {0, 1, 2, 3, 4};
    const double v[] = {1, 1, 1, 1, 1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 5, 5.5, 'L', nullptr, nullptr, q, q, v, nullptr), 0);
  };
  ball();
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const int stat = ZLVgetstat(env, lp);
  ASSERT_TRUE(stat == 101 || stat == 102) << stat;
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  double best = 1e75;
  for (int a0 = -3; a0 <= 3; ++a0)
    for (int a1 = -3; a1 <= 3; ++a1)
      for (int a2 = -3; a2 <= 3; ++a2)
        for (int a3 = -3; a3 <= 3; ++a3) {
          const double r = 5.5 - a0 * a0 - a1 * a1 - a2 * a2 - a3 * a3;
          if (r < 0) continue;
          best = std::min(best, -a0 - 2.0 * a1 - a2 - a3 - 3 * std::min(3.0, std::sqrt(r)));
        }
  EXPECT_NEAR(z, best, 1e-4 * (1 + std::fabs(best)));
  // The presolved problem stays with a search stopped with its tree left:
  // a run stopped after its first node (the root loop, which sets the
  // flag, has run).
  ball();
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_NODELIM, 1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ZLVLP *P = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
  ASSERT_NE(P, nullptr);
  ASSERT_TRUE(mipsocp_has_conedata(P));
  ASSERT_TRUE(P->mipdata != nullptr && P->mipdata->search != nullptr);
  const MipConeRecord *r = mipsoln_conerec(P->mipdata->search);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(mipsocp_numcones(r), 1);
  EXPECT_EQ(r->conebeg[1] - r->conebeg[0], 6);
  // The head is at most the radius, by its row or by the bound the
  // search made of it.
  const LpData *d = P->lpdata;
  const int32_t h = r->members[0];
  bool radius = d->ub[h] <= std::sqrt(5.5) + 1e-9;
  for (int64_t k = d->matbeg[h]; k < d->matbeg[h] + d->matcnt[h]; ++k)
    radius = radius || (d->matcnt[h] == 1 && d->sense[d->matind[k]] == 'L' &&
                        std::fabs(d->rhs[d->matind[k]] / d->matval[k] - std::sqrt(5.5)) <= 1e-9);
  EXPECT_TRUE(radius);
  EXPECT_EQ(mipsocp_term_cuts_enabled(r), 1);
}

}  // namespace
