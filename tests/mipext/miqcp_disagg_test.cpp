// Presolve linearisation of cones and separable quadratic rows: the
// constraint kinds, added columns and rows, the scaling forest, and MIQCPs
// searched over their linearised form against enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/model/cache.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipext/mipsocp_conedata.h"
#include "zelvo/mipext/mipsocpoa.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/mipext/mipsocpdisagg.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A presolve view with identity maps: n columns, linear rows (dense), and
// constraints given by head (or -1), members and constant.
struct View {
  struct Con {
    int head;
    std::vector<int> members;
    double constant;
  };
  int n = 0;
  std::vector<std::vector<double>> a;
  std::string sense;
  std::vector<double> rhs;
  std::vector<Con> cons;
  int reduce = 3;

  std::vector<int32_t> ident, rident, rlen, rind, crow, ccnt, cref;
  std::vector<int64_t> rbeg, cbeg, conebeg;
  std::vector<double> rval, constant;
  DisaggInput in{};

  const DisaggInput *build() {
    const int m = int(a.size());
    ident.resize(size_t(n));
    for (int j = 0; j < n; ++j) ident[size_t(j)] = j;
    rident.resize(size_t(m));
    for (int i = 0; i < m; ++i) {
      rident[size_t(i)] = i;
      rbeg.push_back(int64_t(rind.size()));
      for (int j = 0; j < n; ++j)
        if (a[size_t(i)][size_t(j)] != 0) rind.push_back(j), rval.push_back(a[size_t(i)][size_t(j)]);
      rlen.push_back(int32_t(rind.size() - size_t(rbeg.back())));
    }
    for (int j = 0; j < n; ++j) {
      cbeg.push_back(int64_t(crow.size()));
      for (int i = 0; i < m; ++i)
        if (a[size_t(i)][size_t(j)] != 0) crow.push_back(i);
      ccnt.push_back(int32_t(crow.size() - size_t(cbeg.back())));
      conebeg.push_back(int64_t(cref.size()));
      for (size_t k = 0; k < cons.size(); ++k) {
        if (cons[k].head == j) cref.push_back(-1 - int32_t(k));
        for (int mcol : cons[k].members)
          if (mcol == j) cref.push_back(int32_t(k));
      }
    }
    conebeg.push_back(int64_t(cref.size()));
    for (const Con &c : cons) constant.push_back(c.constant);
    in = DisaggInput{n,           ident.data(), n,           ident.data(), m,           rident.data(),
                     rbeg.data(), rlen.data(),  rind.data(), rval.data(),  rhs.data(),  sense.data(),
                     m,           rident.data(), cbeg.data(), ccnt.data(), crow.data(), conebeg.data(),
                     cref.data(), int32_t(cons.size()), constant.data(), reduce};
    return &in;
  }
};

class MiqcpDisagg : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    ZLVsetintparam(handle, ZLVPARAM_ScreenOutput, 0);
    ZLVsetintparam(handle, ZLVPARAM_MIP_Display, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    mipsocp_conedata_free(env, &rec);
    zlvsys_free(env->allocator, &cols);
    ZLVcloseZELVO(&handle);
  }
  int linearize(View &v) {
    mipsocp_conedata_free(env, &rec);
    zlvsys_free(env->allocator, &cols);
    return mipsocpdisagg_linearize(env, v.build(), &nadded, &cols, &rec);
  }
  // KindsAndColumns' constraints linearised and their record installed on
  // a problem of the 9 columns and the added ones: bounds [-10, 10], the
  // added columns [0, inf), the columns of nonneg from 0.
  void install_kinds(const char *name, std::initializer_list<int> nonneg, ZLVLPptr *lp, int *n) {
    View v;
    v.n = 9;
    v.cons = {{0, {1, 2, 3, 4}, 2.0}, {5, {1, 2}, 0.0}, {-1, {6, 7}, -4.0}, {-1, {7, 8}, -1.0}};
    ASSERT_EQ(linearize(v), 0);
    ASSERT_EQ(nadded, 8);
    int st = 0;
    *lp = ZLVcreateprob(handle, &st, name);
    ASSERT_NE(*lp, nullptr);
    *n = 9 + nadded;
    std::vector<double> obj(size_t(*n), 0.0), lb(size_t(*n), -10.0), ub(size_t(*n), 10.0);
    for (int j = 9; j < *n; ++j) lb[size_t(j)] = 0, ub[size_t(j)] = 1e20;
    for (int j : nonneg) lb[size_t(j)] = 0;
    ASSERT_EQ(ZLVnewcols(handle, *lp, *n, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
    ASSERT_EQ(cache_sync_lp(env, *lp), 0);
    ASSERT_EQ(mipsocpdisagg_install(env, *lp, &rec), 0);
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ConeData *rec = nullptr;
  DisaggColumn *cols = nullptr;
  int32_t nadded = 0;
};

// Kinds and added columns: a large cone with a constant is disaggregated
// (one column per member plus a constant column), a small cone is kept, a
// member shared by two separable rows gets one square column.
TEST_F(MiqcpDisagg, KindsAndColumns) {
  View v;
  v.n = 9;
  v.cons = {{0, {1, 2, 3, 4}, 2.0}, {5, {1, 2}, 0.0}, {-1, {6, 7}, -4.0}, {-1, {7, 8}, -1.0}};
  ASSERT_EQ(linearize(v), 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->firstcol, 9);
  ASSERT_EQ(nadded, 8);  // 4 + constant, squares of 6, 7, 8
  EXPECT_EQ(rec->ncols, 8);
  const int kinds[] = {1, 2, 3, 3};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(rec->kinds[k], kinds[k]) << k;
  // Cone 0: head 0, members are added columns 9..12 standing for x_m^2/x_0.
  EXPECT_EQ(rec->members[rec->begin[0]], 0);
  for (int t = 1; t <= 4; ++t) {
    EXPECT_EQ(rec->members[rec->begin[0] + t], 8 + t);
    EXPECT_EQ(cols[t - 1].source, t);
    EXPECT_EQ(cols[t - 1].head, 0);
  }
  EXPECT_EQ(rec->partners[0], 13);
  EXPECT_EQ(cols[4].source, -1);
  EXPECT_EQ(cols[4].head, 0);
  EXPECT_EQ(mipsocp_conedata_source(rec, 13), -1);
  // The separable rows share the square column of 7.
  EXPECT_EQ(rec->members[rec->begin[2] + 1], rec->members[rec->begin[3]]);
  EXPECT_EQ(mipsocp_conedata_source(rec, rec->members[rec->begin[3]]), 7);
  EXPECT_DOUBLE_EQ(rec->constants[2], 4.0);
  EXPECT_EQ(rec->nsquares, 7);
  char name[32];
  mipsocpdisagg_colname(0, name, sizeof name);
  EXPECT_STREQ(name, "QL0");
}

// Cases where nothing is linearised, and bad input.
TEST_F(MiqcpDisagg, NothingToDo) {
  struct Case {
    const char *what;
    std::vector<View::Con> cons;
    int expect;
  };
  const Case cases[] = {
      {"small cones only", {{0, {1, 2, 3}, 0.0}, {4, {5}, 0.0}}, 0},
      {"headless row with negative right-hand side", {{-1, {1, 2}, 1.0}, {0, {3, 4, 5, 6}, 0.0}}, 0},
      {"no constraint", {}, 0},
      {"cone with a negative constant", {{0, {1, 2, 3, 4}, -1.0}}, 0},
      {"head twice among its own members", {{0, {0, 0, 1}, 0.0}, {-1, {3, 4}, -1.0}}, 0},
  };
  for (const Case &c : cases) {
    View v;
    v.n = 7;
    v.cons = c.cons;
    EXPECT_EQ(linearize(v), c.expect) << c.what;
    EXPECT_EQ(rec, nullptr) << c.what;
    EXPECT_EQ(nadded, 0) << c.what;
  }
  View v;
  v.n = 5;
  v.cons = {{0, {1, 2, 3, 4}, 0.0}};
  ASSERT_EQ(ZLVsetintparam(handle, 2188, -1), 0);
  EXPECT_EQ(linearize(v), 0);
  EXPECT_EQ(rec, nullptr);
  ASSERT_EQ(ZLVsetintparam(handle, 2188, 0), 0);
  View bad;
  bad.n = 5;
  bad.cons = {{0, {1, 2, 3, 4}, 0.0}};
  bad.build();
  bad.cref[1] = 7;  // constraint 7 of 1
  EXPECT_EQ(mipsocpdisagg_linearize(env, &bad.in, &nadded, &cols, &rec), 1003);
  EXPECT_EQ(rec, nullptr);
}

// A head tied to a member by h + o = 4 turns the cone into a separable row
// linear in h and o: x1^2 + x2^2 <= (h - o)(h + o) = 4h - 4o.
TEST_F(MiqcpDisagg, ParaboloidRow) {
  View v;
  v.n = 4;
  v.a = {{1, 0, 0, 1}};
  v.sense = "E";
  v.rhs = {4};
  v.cons = {{0, {1, 2, 3}, 0.0}};
  ASSERT_EQ(linearize(v), 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->kinds[0], 3);
  EXPECT_EQ(rec->partners[0], 3);
  ASSERT_EQ(rec->begin[1] - rec->begin[0], 4);
  EXPECT_EQ(rec->members[0], 0);
  EXPECT_DOUBLE_EQ(rec->coefs[0], -4.0);
  EXPECT_EQ(rec->members[3], 3);
  EXPECT_DOUBLE_EQ(rec->coefs[3], 4.0);
  EXPECT_EQ(nadded, 2);
  // With h among the members as well, h^2 stays a square member beside
  // the linear head: x0^2 + x1^2 + x2^2 <= 4h - 4o.
  View w;
  w.n = 4;
  w.a = {{1, 0, 0, 1}};
  w.sense = "E";
  w.rhs = {4};
  w.cons = {{0, {0, 1, 2, 3}, 0.0}};
  ASSERT_EQ(linearize(w), 0);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->kinds[0], 3);
  EXPECT_EQ(nadded, 3);
  ASSERT_EQ(rec->begin[1], 5);
  EXPECT_DOUBLE_EQ(rec->coefs[0], -4.0);
  EXPECT_EQ(mipsocp_conedata_source(rec, rec->members[1]), 0);
}

// A column that is a member of two disaggregated cones gets a column in
// each, and both carry it as their source.
TEST_F(MiqcpDisagg, MemberOfTwoCones) {
  View v;
  v.n = 7;
  v.cons = {{0, {1, 2, 3, 4}, 0.0}, {5, {1, 2, 3, 6}, 0.0}};
  ASSERT_EQ(linearize(v), 0);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(nadded, 8);
  EXPECT_EQ(rec->nsquares, 8);
  const int sources[] = {1, 2, 3, 4, 1, 2, 3, 6};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(mipsocp_conedata_source(rec, 7 + k), sources[k]) << k;
}

// Scaling groups: x1 = -2 x2 (x1 + 2 x2 = 0) makes x1^2 = 4 x2^2 in a
// separable row, merged with x2's own square into one column.
TEST_F(MiqcpDisagg, ScalingGroups) {
  View v;
  v.n = 3;
  v.a = {{0, 1, 2}};
  v.sense = "E";
  v.rhs = {0};
  v.cons = {{-1, {1, 2, 0}, -9.0}};
  ASSERT_EQ(linearize(v), 0);
  ASSERT_NE(rec, nullptr);
  ASSERT_EQ(rec->begin[1], 2);
  EXPECT_EQ(nadded, 2);
  EXPECT_EQ(mipsocp_conedata_source(rec, rec->members[1]), 1);
  EXPECT_DOUBLE_EQ(rec->coefs[1], 1.25);  // x2 = -x1/2: 1 + 1/4 on x1
  // Without primal reductions the squares stay apart.
  v.reduce = 0;
  View w = v;
  ASSERT_EQ(linearize(w), 0);
  EXPECT_EQ(nadded, 3);

  int32_t parent[4] = {0, 0, 1, 2};
  double scale[4] = {1, 2, 3, 1e-7};
  double s = 0;
  EXPECT_EQ(mipsocpdisagg_find_root(2, parent, scale, &s), 0);
  EXPECT_DOUBLE_EQ(s, 6);
  EXPECT_EQ(parent[2], 0);
  EXPECT_DOUBLE_EQ(scale[2], 6);
  EXPECT_EQ(mipsocpdisagg_find_root(3, parent, scale, &s), 0);
  EXPECT_EQ(parent[3], 2);  // 6e-7 is out of range: the path is kept
}

// A MIQCP with a cone of four integer members and a constant (min h + c'x,
// sum x_m^2 + 1 <= h^2, a covering row) and a ball over two members,
// searched by outer approximation over its linearised form: the optimum
// that enumeration gives, at a point that meets the rows as read.
TEST_F(MiqcpDisagg, SearchOverLinearisedForm) {
  for (int seed = 1; seed <= 2; ++seed) {
    miqpgen::Lcg r(uint64_t(seed) * 104729);
    miqpgen::Problem p;
    const int nint = 4, n = nint + 1;
    for (int j = 0; j < nint; ++j) {
      p.obj.push_back(0.1 * r.range(-5, 5));
      p.lb.push_back(-1);
      p.ub.push_back(1 + (j == 0 ? 1 : 0));
      p.ctype += seed % 2 == 0 && j == 3 ? 'B' : 'I';
      if (p.ctype.back() == 'B') p.lb.back() = 0, p.ub.back() = 1;
    }
    p.obj.push_back(1.0);
    p.lb.push_back(0);
    p.ub.push_back(20);
    p.ctype += 'C';
    p.q.assign(size_t(n * n), 0.0);
    std::vector<double> a(size_t(n), 0.0);
    for (int j = 0; j < nint; ++j) a[size_t(j)] = r.range(1, 3);
    p.a.push_back(a);
    p.sense += 'G';
    p.rhs.push_back(2.5 + r.range(0, 3));
    miqpgen::QRow cone, ball;
    for (int j = 0; j < nint; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(1.0);
    cone.qi.push_back(nint), cone.qj.push_back(nint), cone.qv.push_back(-1.0);
    cone.rhs = -1.0;
    for (int j = 0; j < 2; ++j) ball.qi.push_back(j), ball.qj.push_back(j), ball.qv.push_back(1.0);
    ball.rhs = 2.0;
    p.qrows = {cone, ball};
    const miqpgen::Result want = miqpgen::enumerate(handle, p);
    ASSERT_TRUE(want.feasible) << seed;

    for (bool linearised : {false, true}) {
      const std::string what = std::string(linearised ? "linearised" : "cones kept") + " seed " + std::to_string(seed);
      int st = 0;
      ZLVLPptr lp = ZLVcreateprob(handle, &st, "disagg");
      ASSERT_EQ(miqpgen::load(handle, lp, p), 0);
      if (linearised) {
        View v;
        v.n = n;
        v.cons = {{nint, {0, 1, 2, 3}, 1.0}, {-1, {0, 1}, -2.0}};
        ASSERT_EQ(linearize(v), 0);
        ASSERT_NE(rec, nullptr);
        ASSERT_EQ(nadded, 7);
        std::vector<double> zero(size_t(nadded), 0.0), inf(size_t(nadded), 1e20);
        std::vector<std::string> names;
        std::vector<char *> np;
        for (int k = 0; k < nadded; ++k) {
          char b[32];
          mipsocpdisagg_colname(k, b, sizeof b);
          names.emplace_back(b);
        }
        for (std::string &s : names) np.push_back(s.data());
        ASSERT_EQ(ZLVnewcols(handle, lp, nadded, zero.data(), zero.data(), inf.data(),
                             std::string(size_t(nadded), 'C').c_str(), np.data()),
                  0);
        ASSERT_EQ(mipsocpdisagg_install(env, lp, &rec), 0);
        EXPECT_EQ(rec, nullptr);
        EXPECT_EQ(mipsocp_conedata_numcols(lp), 7);
        EXPECT_EQ(ZLVgetnumrows(handle, lp), 3);  // the covering row and two added rows
      }
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIQCPSTRAT, 2), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0) << what;
      ASSERT_EQ(ZLVgetstat(handle, lp), 101) << what;
      double obj = 0;
      ZLVgetobjval(handle, lp, &obj);
      std::vector<double> x(size_t(n), 0.0);
      ZLVgetx(handle, lp, x.data(), 0, n - 1);
      EXPECT_NEAR(obj, want.objective, 1e-5 * (1 + std::fabs(want.objective))) << what;
      EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6) << what;
      // Every stored solution meets the model as read.
      const int pool = ZLVgetsolnpoolnumsolns(handle, lp);
      for (int k = 0; k < pool; ++k) {
        ASSERT_EQ(ZLVgetsolnpoolx(handle, lp, k, x.data(), 0, n - 1), 0) << what;
        EXPECT_LE(miqpgen::violation(p, x, 1e-5), 1e-6) << what << " pool " << k;
      }
      ZLVfreeprob(handle, &lp);
    }
  }
}

// Cuts from the installed record of KindsAndColumns' constraints: a
// disaggregated cone with a constant (x1^2 + .. + x4^2 + 2 <= x0^2), a
// kept cone (x1^2 + x2^2 <= x5^2) and two separable rows sharing x7
// (x6^2 + x7^2 <= 4, x7^2 + x8^2 <= 1). Every cut, per-term or
// aggregated, at any mode, holds at feasible points with the added columns
// at their true values; at a point off every constraint mode 1 cuts the
// point off; a square column gets one per-term cut a call.
TEST_F(MiqcpDisagg, ConeDataCuts) {
  ZLVLPptr lp = nullptr;
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(install_kinds("cuts", {0, 5}, &lp, &n));
  ZLVLP *p = lp;
  const ConeData *cd = p->qcdata->cones;
  ASSERT_NE(cd, nullptr);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, &list), 0);
  // A point with the added columns at their values: y_m = x_m^2 / x0,
  // the constant column 1 / x0, squares x_s^2.
  auto complete = [&](std::vector<double> &x) {
    for (int j = 9; j < n; ++j) {
      const int32_t s2 = mipsocp_conedata_source(cd, j);
      if (j == cd->partners[0]) x[size_t(j)] = 1 / x[0];
      else if (j <= 12) x[size_t(j)] = x[size_t(s2)] * x[size_t(s2)] / x[0];
      else x[size_t(j)] = x[size_t(s2)] * x[size_t(s2)];
    }
  };
  miqpgen::Lcg r(7);
  auto feasible_point = [&]() {
    std::vector<double> x(size_t(n), 0.0);
    double s = 2;
    for (int j = 1; j <= 4; ++j) x[size_t(j)] = 0.1 * r.range(-20, 20), s += x[size_t(j)] * x[size_t(j)];
    x[0] = std::sqrt(s) + 0.01 * r.range(0, 3);
    x[5] = std::sqrt(x[1] * x[1] + x[2] * x[2]) + 0.01 * r.range(0, 3);
    x[7] = 0.1 * r.range(-7, 7);
    x[8] = 0.1 * r.range(-7, 7);
    x[6] = 0.1 * r.range(-17, 17);
    complete(x);
    return x;
  };
  auto activity = [&](const CutRecord *c, const std::vector<double> &x) {
    double a = 0;
    for (int32_t t = 0; t < c->nnz; ++t) a += c->values[t] * x[size_t(c->indices[t])];
    return a - c->rhs;
  };
  std::vector<std::vector<double>> feasible;
  for (int k = 0; k < 30; ++k) feasible.push_back(feasible_point());
  // Off every constraint: members large, heads small, added columns 0.
  std::vector<double> off(size_t(n), 0.0);
  for (int j : {1, 2, 3, 4, 6, 7, 8}) off[size_t(j)] = 1.5;
  off[0] = 1.0;
  off[5] = 0.5;
  const std::vector<double> at[] = {off, feasible[0], feasible[1]};
  for (int per_term : {0, 1})
    for (int mode : {1, 2, 3})
      for (const std::vector<double> &x : at) {
        SCOPED_TRACE("per-term " + std::to_string(per_term) + " mode " + std::to_string(mode));
        mipcpool_clearcutlist(env, list);
        std::vector<double> viol(size_t(cd->ncons), 1e75);
        int32_t ncuts = 0, nviol = -1;
        int64_t nnz = 0;
        ASSERT_EQ(mipsocpoa_separate_conedata(env, nullptr, p, list, x.data(), 1e10, mode, per_term, viol.data(),
                                              &ncuts, &nnz, &nviol),
                  0);
        EXPECT_EQ(ncuts, list->count);
        for (int32_t k = 0; k < list->count; ++k) {
          const CutRecord *c = list->rows[k];
          for (const std::vector<double> &y : feasible) EXPECT_LE(activity(c, y), 1e-9) << "cut " << k;
        }
        if (&x == &at[0]) {
          // Every constraint is violated and cut, the point cut off.
          EXPECT_EQ(nviol, 0);
          EXPECT_GE(ncuts, 4);
          double worst = 0;
          for (int32_t k = 0; k < list->count; ++k) worst = std::max(worst, activity(list->rows[k], x));
          EXPECT_GT(worst, 1e-3);
          for (int32_t k = 0; k < cd->ncons; ++k) EXPECT_GT(viol[size_t(k)], 0.0) << k;
          if (per_term) {
            // One square cut of x7's column although two rows use it.
            int32_t sq7 = -1;
            for (int j = 9; j < n; ++j)
              if (mipsocp_conedata_source(cd, j) == 7 && j > 12) sq7 = j;
            ASSERT_GE(sq7, 0);
            int squares = 0;
            for (int32_t k = 0; k < list->count; ++k) {
              const CutRecord *c = list->rows[k];
              if (c->nnz == 2 && (c->indices[0] == sq7 || c->indices[1] == sq7)) ++squares;
            }
            EXPECT_EQ(squares, 1);
          }
        } else if (mode == 1) {
          EXPECT_EQ(ncuts, 0);
        }
      }
  mipcpool_freecutlist(env, &list);
  ZLVfreeprob(handle, &lp);
}

// Cuts at rays (unbounded LP directions) of the same record: a kept cone
// by its tangent, a disaggregated cone with a constant by the tangent of
// the cone without it, separable rows at the ray; every cut holds at
// points of the constraints and cuts the ray itself. (The head's own ray
// value and the constant in the right-hand side give a cut that feasible
// points violate.)
TEST_F(MiqcpDisagg, ConeDataCutsAtARay) {
  ZLVLPptr lp = nullptr;
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(install_kinds("rays", {0, 5}, &lp, &n));
  ZLVLP *p = lp;
  const ConeData *cd = p->qcdata->cones;
  ASSERT_NE(cd, nullptr);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, &list), 0);
  miqpgen::Lcg r(11);
  // Points of the constraints, on their boundaries and inside.
  std::vector<std::vector<double>> feasible;
  for (int k = 0; k < 40; ++k) {
    std::vector<double> x(size_t(n), 0.0);
    double s = 2;
    for (int j = 1; j <= 4; ++j) x[size_t(j)] = 0.2 * r.range(-20, 20), s += x[size_t(j)] * x[size_t(j)];
    x[0] = std::sqrt(s) + 0.01 * r.range(0, 3);
    x[5] = std::sqrt(x[1] * x[1] + x[2] * x[2]) + 0.01 * r.range(0, 3);
    x[7] = 0.1 * r.range(-7, 7);
    x[8] = 0.1 * r.range(-7, 7);
    x[6] = 0.1 * r.range(-17, 17);
    feasible.push_back(x);
  }
  std::vector<double> ray(size_t(n), 0.0);
  for (int j : {1, 2, 3, 4, 6, 7, 8}) ray[size_t(j)] = 1.5;
  ray[0] = 1.0;
  ray[5] = 0.5;
  for (int per_term : {0, 1})
    for (int mode : {1, 3}) {
      SCOPED_TRACE("per-term " + std::to_string(per_term) + " mode " + std::to_string(mode));
      mipcpool_clearcutlist(env, list);
      std::vector<double> viol(size_t(cd->ncons), 1e75);
      int32_t ncuts = 0, nviol = -1;
      int64_t nnz = 0;
      ASSERT_EQ(mipsocpoa_separate_conedata(env, nullptr, p, list, ray.data(), 1e10, mode, per_term, viol.data(),
                                            &ncuts, &nnz, &nviol, 1),
                0);
      EXPECT_EQ(nviol, 0);
      EXPECT_EQ(ncuts, 4);
      ASSERT_EQ(ncuts, list->count);
      for (int32_t k = 0; k < list->count; ++k) {
        const CutRecord *c = list->rows[k];
        double along = 0;
        for (int32_t t = 0; t < c->nnz; ++t) along += c->values[t] * ray[size_t(c->indices[t])];
        EXPECT_GT(along, 1e-3) << "cut " << k;
        for (const std::vector<double> &y : feasible) {
          double a = 0;
          for (int32_t t = 0; t < c->nnz; ++t) a += c->values[t] * y[size_t(c->indices[t])];
          EXPECT_LE(a - c->rhs, 1e-9) << "cut " << k;
        }
      }
    }
  mipcpool_freecutlist(env, &list);
  ZLVfreeprob(handle, &lp);
}

// The square cut of a column a binary switches off: with the implication
// table's link of x6 to x8 (x8 = 0 forces x6 <= 0) and x6's global lower
// bound 0, x6's square column y gets 2 x* x6 - y - x*^2 x8 <= 0, which
// holds with x8 = 0 at x6 = 0 and with x8 = 1 at y = x6^2, and cuts off
// the point where y is 0; without the link the plain tangent.
TEST_F(MiqcpDisagg, PerspectiveSquareCut) {
  ZLVLPptr lp = nullptr;
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(install_kinds("persp", {0, 5, 6}, &lp, &n));
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetlb(handle, lp, lb.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(handle, lp, ub.data(), 0, n - 1), 0);
  const ConeData *cd = lp->qcdata->cones;
  int32_t y6 = -1;
  for (int j = 9; j < n; ++j)
    if (mipsocp_conedata_source(cd, j) == 6) y6 = j;
  ASSERT_GE(y6, 0);
  std::vector<int32_t> vub(size_t(n), -1);
  vub[6] = 8;
  ImplicationTable table{};
  table.ncols = n;
  table.vub_binary = vub.data();
  auto state = std::make_unique<MipSearchState>();
  state->glb = lb.data();
  state->gub = ub.data();
  state->slots[MIPSLOT_IMPLICATIONS].data = &table;
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, &list), 0);
  std::vector<double> x(size_t(n), 0.0);
  x[6] = 1.5;
  x[8] = 0.5;
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "linked" : "no link");
    vub[6] = linked ? 8 : -1;
    mipcpool_clearcutlist(env, list);
    ASSERT_EQ(mipsocpoa_separate_conedata(env, state.get(), lp, list, x.data(), 1e10, 3, 1, nullptr, nullptr,
                                          nullptr, nullptr),
              0);
    const CutRecord *cut = nullptr;
    for (int32_t k = 0; k < list->count; ++k)
      for (int32_t t = 0; t < list->rows[k]->nnz; ++t)
        if (list->rows[k]->indices[t] == y6) cut = list->rows[k];
    ASSERT_NE(cut, nullptr);
    auto act = [&](double x6, double yv, double z) {
      double a = 0;
      for (int32_t t = 0; t < cut->nnz; ++t) {
        const int32_t j = cut->indices[t];
        a += cut->values[t] * (j == 6 ? x6 : j == y6 ? yv : j == 8 ? z : 0.0);
      }
      return a - cut->rhs;
    };
    EXPECT_EQ(cut->nnz, linked ? 3 : 2);
    for (double x6 : {0.0, 0.5, 1.5, 2.0}) EXPECT_LE(act(x6, x6 * x6, 1.0), 1e-9) << x6;
    if (linked) {
      EXPECT_LE(act(0.0, 0.0, 0.0), 1e-9);
      EXPECT_GT(act(1.5, 2.25, 0.5), 1e-3);  // tighter than the tangent at fractional z
    }
    EXPECT_GT(act(1.5, 0.0, 0.5), 1e-3);
  }
  state->glb = state->gub = nullptr;
  state->slots[MIPSLOT_IMPLICATIONS].data = nullptr;
  mipcpool_freecutlist(env, &list);
  ZLVfreeprob(handle, &lp);
}

// The cut cleaning: small coefficients leave only with the drop flag,
// each taking its least activity over its bounds into the right-hand side
// (a term without that bound stays), the activity is scaled, and a cut
// left without coefficients has dynamism 1; the decision follows the mode
// and the stored violation.
TEST_F(MiqcpDisagg, CleanCutAndDecision) {
  int32_t ind[] = {0, 1, 2};
  double val[] = {2.0, 1e-9, -4.0};
  const double x[] = {1.0, 5.0, 0.25};
  const double lb[] = {-1e20, -3.0, -1e20}, ub[] = {1e20, 7.0, 1e20};
  int32_t cnt = 3;
  double dyn = 0, rhs = 0.5;
  double sv = mipsocpoa_clean_cut(x, &cnt, ind, val, 0, 0, &rhs, lb, ub, 1e-6, 0.1, &dyn);
  EXPECT_EQ(cnt, 3);
  EXPECT_EQ(rhs, 0.5);
  EXPECT_NEAR(dyn, 4.0 / 1e-9, 1);
  EXPECT_NEAR(sv, (2 + 5e-9 - 1 - 0.5) / 4, 1e-12);
  sv = mipsocpoa_clean_cut(x, &cnt, ind, val, 0, 1, &rhs, lb, ub, 1e-6, 0.1, &dyn);
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(ind[1], 2);
  EXPECT_DOUBLE_EQ(dyn, 2.0);
  EXPECT_DOUBLE_EQ(rhs, 0.5 + 3e-9);  // 1e-9 x1 >= -3e-9
  EXPECT_NEAR(sv, (2 - 1 - rhs) / 4, 1e-12);
  // A negative coefficient leaves with its upper bound; with no bound on
  // that side (or no bounds given) it stays.
  int32_t ind2[] = {0, 1, 2};
  double val2[] = {2.0, -1e-9, 1e-9};
  const double lb2[] = {-1e20, -1e20, -1e20}, ub2[] = {1e20, 7.0, 1e20};
  int32_t cnt2 = 3;
  rhs = 0.5;
  mipsocpoa_clean_cut(x, &cnt2, ind2, val2, 0, 1, &rhs, lb2, ub2, 1e-6, 0.1, &dyn);
  ASSERT_EQ(cnt2, 2);
  EXPECT_EQ(ind2[1], 2);
  EXPECT_DOUBLE_EQ(rhs, 0.5 + 7e-9);
  int32_t ind3[] = {0, 1};
  double val3[] = {2.0, 1e-9};
  int32_t cnt3 = 2;
  rhs = 0.5;
  mipsocpoa_clean_cut(x, &cnt3, ind3, val3, 0, 1, &rhs, nullptr, nullptr, 1e-6, 0.1, &dyn);
  EXPECT_EQ(cnt3, 2);
  EXPECT_EQ(rhs, 0.5);
  double tiny[] = {1e-14};
  int32_t one[] = {0}, c1 = 1;
  rhs = 0.0;
  mipsocpoa_clean_cut(x, &c1, one, tiny, 1, 0, &rhs, lb, ub, 1e-6, 0.1, &dyn);
  EXPECT_EQ(c1, 0);
  EXPECT_EQ(dyn, 1.0);
  double viol[] = {1e75};
  EXPECT_TRUE(mipsocpoa_should_cut(0, viol, 0, 1.0, 1e-6));   // no previous value
  EXPECT_FALSE(mipsocpoa_should_cut(0, viol, 0, 0.8, 1e-6));  // not below half of 1
  EXPECT_TRUE(mipsocpoa_should_cut(0, viol, 0, 0.3, 1e-6));
  EXPECT_TRUE(mipsocpoa_should_cut(0, viol, 1, 0.29, 1e-6));
  EXPECT_FALSE(mipsocpoa_should_cut(0, viol, 1, 0.0, 1e-6));
  EXPECT_TRUE(mipsocpoa_should_cut(0, viol, 2, -5.0, 1e-6));
  EXPECT_FALSE(mipsocpoa_should_cut(0, viol, 2, -2e8, 1e-6));
  EXPECT_TRUE(mipsocpoa_should_cut(0, viol, 3, -2e8, 1e-6));
  EXPECT_EQ(viol[0], -2e8);
}

}  // namespace

// The aggregated cut of a separable row x6^2 + x7^2 + 2e-6 x8 <= 4 at the
// boundary point x6 = 2 carries x8 with 1e-6, small enough to be dropped:
// the cut then moves its right-hand side by x8's bound (x8 >= -10), so the
// row's point x6 = sqrt(4 + 2e-5), x8 = -10 still satisfies it.
TEST_F(MiqcpDisagg, AggregatedCutDropsTermsWithTheirBounds) {
  ZLVLPptr lp = nullptr;
  int n = 0;
  ASSERT_NO_FATAL_FAILURE(install_kinds("dropped", {0, 5}, &lp, &n));
  const ConeData *cd = lp->qcdata->cones;
  ASSERT_NE(cd, nullptr);
  ASSERT_EQ(cd->kinds[2], 3);
  const int32_t row = cd->rows[2];
  ASSERT_EQ(ZLVchgcoef(handle, lp, row, 8, 2e-6), 0);
  ASSERT_EQ(cache_sync_lp(env, lp), 0);
  CutList *list = nullptr;
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupExact, 0, nullptr, &list), 0);
  std::vector<double> x(size_t(n), 0.0);
  x[0] = 10;  // keeps the cones inside
  x[5] = 10;
  x[6] = 2;
  for (int j = 9; j < n; ++j) {
    const int32_t s2 = mipsocp_conedata_source(cd, j);
    if (s2 >= 0) x[size_t(j)] = x[size_t(s2)] * x[size_t(s2)];
  }
  std::vector<double> viol(size_t(cd->ncons), 1e75);
  int32_t ncuts = 0;
  ASSERT_EQ(mipsocpoa_separate_conedata(env, nullptr, lp, list, x.data(), 1e10, 3, 0, viol.data(), &ncuts, nullptr,
                                        nullptr),
            0);
  std::vector<double> y(size_t(n), 0.0);
  y[0] = y[5] = 10;
  y[8] = -10;
  y[6] = std::sqrt(4 + 2e-5);
  bool found = false;
  for (int32_t k = 0; k < list->count; ++k) {
    const CutRecord *c = list->rows[k];
    bool on6 = false, on8 = false;
    double a = 0;
    for (int32_t t = 0; t < c->nnz; ++t) {
      on6 = on6 || c->indices[t] == 6;
      on8 = on8 || c->indices[t] == 8;
      a += c->values[t] * y[size_t(c->indices[t])];
    }
    if (!on6) continue;
    found = true;
    EXPECT_FALSE(on8);
    EXPECT_LE(a - c->rhs, 1e-12) << "cut " << k << " cuts off a point of the row";
  }
  EXPECT_TRUE(found);
  mipcpool_freecutlist(env, &list);
  ZLVfreeprob(handle, &lp);
}

// The continuous relaxation's point over the linearised form: a
// disaggregated cone's member columns hold x_m^2 / x_head and its constant
// column 1 / x_head, square columns x_s^2. The relaxation of
// min x4 + c.x over |(x0..x3, 1)| <= x4 and x0^2 + x1^2 <= 2 ends at
// x = -c / sqrt(1 - |c|^2), x4 = 1 / sqrt(1 - |c|^2) (about 1.195), where
// a member column holding x_m^2 is plainly wrong. Without the constant and
// with the head fixed at 0 the member columns are 0, not a division by 0.
// A completion (integer columns fixed) refills them the same way.
TEST_F(MiqcpDisagg, RelaxationPointLiftsTheAddedColumns) {
  const double c[] = {-0.3, 0.2, -0.1, 0.4};
  for (double constant : {1.0, 0.0}) {
    SCOPED_TRACE(constant);
    miqpgen::Problem p;
    const int n = 5;
    for (int j = 0; j < 4; ++j) p.obj.push_back(c[j]), p.lb.push_back(-1), p.ub.push_back(2), p.ctype += 'I';
    p.obj.push_back(1.0);
    p.lb.push_back(0);
    p.ub.push_back(constant > 0 ? 20 : 0);
    p.ctype += 'C';
    p.q.assign(size_t(n * n), 0.0);
    miqpgen::QRow cone, ball;
    for (int j = 0; j < 4; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(1.0);
    cone.qi.push_back(4), cone.qj.push_back(4), cone.qv.push_back(-1.0);
    cone.rhs = -constant;
    for (int j = 0; j < 2; ++j) ball.qi.push_back(j), ball.qj.push_back(j), ball.qv.push_back(1.0);
    ball.rhs = 2.0;
    p.qrows = {cone, ball};
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "lift");
    ASSERT_EQ(miqpgen::load(handle, lp, p), 0);
    View v;
    v.n = n;
    v.cons = {{4, {0, 1, 2, 3}, constant}, {-1, {0, 1}, -2.0}};
    ASSERT_EQ(linearize(v), 0);
    ASSERT_NE(rec, nullptr);
    const int nadded = this->nadded;
    ASSERT_EQ(nadded, constant > 0 ? 7 : 6);
    const std::vector<DisaggColumn> added(cols, cols + nadded);
    std::vector<double> zero(size_t(nadded), 0.0), inf(size_t(nadded), 1e20);
    ASSERT_EQ(ZLVnewcols(handle, lp, nadded, zero.data(), zero.data(), inf.data(),
                         std::string(size_t(nadded), 'C').c_str(), nullptr),
              0);
    ASSERT_EQ(mipsocpdisagg_install(env, lp, &rec), 0);
    std::vector<double> x(size_t(n + nadded), -7.0);
    double objective = 0;
    int32_t stat = 0;
    ASSERT_EQ(mipsocpoa_solve_qcp_copy(env, nullptr, nullptr, lp, lp, x.data(), &objective, &stat), 0);
    ASSERT_EQ(stat, 1);
    const double h = x[4];
    if (constant > 0) {
      const double r = std::sqrt(1 - 0.3);
      EXPECT_NEAR(h, 1 / r, 1e-3);
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(x[size_t(j)], -c[j] / r, 1e-3) << j;
    } else {
      EXPECT_EQ(h, 0.0);
    }
    // The added columns against the point's own columns, head value h.
    auto check_added = [&](const std::vector<double> &y, double h) {
      int members = 0, squares = 0, constants = 0;
      for (int k = 0; k < nadded; ++k) {
        SCOPED_TRACE(k);
        const DisaggColumn &a = added[size_t(k)];
        const double got = y[size_t(n + k)];
        if (a.head >= 0 && a.source >= 0) {
          ++members;
          const double xs = y[size_t(a.source)];
          EXPECT_NEAR(got, h > 0 ? xs * xs / h : 0.0, 1e-12);
          if (h > 0 && xs != 0) {
            EXPECT_GT(std::fabs(got - xs * xs), 1e-3);
          }
        } else if (a.head >= 0) {
          ++constants;
          EXPECT_NEAR(got, 1 / h, 1e-12);
        } else {
          ++squares;
          const double xs = y[size_t(a.source)];
          EXPECT_NEAR(got, xs * xs, 1e-12);
        }
      }
      EXPECT_EQ(members, 4);
      EXPECT_EQ(squares, 2);
      EXPECT_EQ(constants, constant > 0 ? 1 : 0);
    };
    check_added(x, constant > 0 ? h : 0.0);
    if (constant > 0) {
      // The completion of (1, 0, -1, 1) off the cone (x4 = 0.5): the
      // integer columns stay, x4 = sqrt(1 + 1 + 1 + 1) = 2, and the added
      // columns are refilled at the completed point.
      std::vector<double> y(size_t(n + nadded), -7.0);
      const double start[] = {1, 0, -1, 1, 0.5};
      std::copy(start, start + n, y.begin());
      int32_t stop = -1, feasible = -1, unchanged = -1;
      ASSERT_EQ(mipsocpoa_complete_solution(env, nullptr, nullptr, lp, lp, y.data(), &objective, &stop, &feasible,
                                            &unchanged),
                0);
      EXPECT_EQ(stop, 0);
      EXPECT_EQ(feasible, 1);
      EXPECT_EQ(unchanged, 0);
      for (int j = 0; j < 4; ++j) EXPECT_EQ(y[size_t(j)], start[j]) << j;
      EXPECT_NEAR(y[4], 2.0, 1e-6);
      EXPECT_NEAR(objective, 2.0 - 0.3 + 0.1 + 0.4, 1e-6);
      check_added(y, y[4]);
    }
    ZLVfreeprob(handle, &lp);
  }
}

// The continuous copy holds the true quadratic rows, not the rows the
// linearisation added: mipsocpoa_copy_cuts deletes those and the rows
// beyond the problem's (an earlier call's cuts), also when a row was added
// to the problem after the linearisation's. A copy with fewer rows than
// the problem holds none of them: nothing is deleted.
TEST_F(MiqcpDisagg, ContinuousCopyLeavesTheLinearisationRows) {
  miqpgen::Problem p;
  const int n = 5;
  for (int j = 0; j < 4; ++j) p.obj.push_back(0.1), p.lb.push_back(-1), p.ub.push_back(2), p.ctype += 'I';
  p.obj.push_back(1.0), p.lb.push_back(0), p.ub.push_back(20), p.ctype += 'C';
  p.q.assign(size_t(n * n), 0.0);
  p.a.push_back({1, 1, 1, 1, 0});
  p.sense += 'G';
  p.rhs.push_back(2.0);
  miqpgen::QRow cone;
  for (int j = 0; j < 4; ++j) cone.qi.push_back(j), cone.qj.push_back(j), cone.qv.push_back(1.0);
  cone.qi.push_back(4), cone.qj.push_back(4), cone.qv.push_back(-1.0);
  cone.rhs = -1.0;
  p.qrows = {cone};
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "copyrows");
  ASSERT_EQ(miqpgen::load(handle, lp, p), 0);
  View v;
  v.n = n;
  v.a = p.a;
  v.sense = p.sense;
  v.rhs = p.rhs;
  v.cons = {{4, {0, 1, 2, 3}, 1.0}};
  ASSERT_EQ(linearize(v), 0);
  ASSERT_NE(rec, nullptr);
  std::vector<double> zero(size_t(nadded), 0.0), inf(size_t(nadded), 1e20);
  ASSERT_EQ(ZLVnewcols(handle, lp, nadded, zero.data(), zero.data(), inf.data(),
                       std::string(size_t(nadded), 'C').c_str(), nullptr),
            0);
  ASSERT_EQ(mipsocpdisagg_install(env, lp, &rec), 0);
  const ConeData *cd = lp->qcdata->cones;
  ASSERT_EQ(cd->firstrow, 1);
  ASSERT_EQ(cd->rowend, 2);
  const int cols = n + nadded;
  // A row after the linearisation's, then a cut of an earlier call in the
  // copy.
  const int beg = 0, ind[] = {0, 4};
  const double val[] = {1, -1}, later = -3, cut = 7;
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &later, "L", &beg, ind, val, nullptr, nullptr), 0);
  ZLVLPptr copy = ZLVcloneprob(handle, lp, &st);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(ZLVaddrows(handle, copy, 0, 1, 2, &cut, "L", &beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVgetnumrows(handle, copy), 4);
  ASSERT_EQ(mipsocpoa_copy_cuts(env, nullptr, nullptr, lp, nullptr, copy, 0), 0);
  ASSERT_EQ(ZLVgetnumrows(handle, copy), 2);
  double rhs[2] = {0, 0};
  ASSERT_EQ(ZLVgetrhs(handle, copy, rhs, 0, 1), 0);
  EXPECT_EQ(rhs[0], 2.0);
  EXPECT_EQ(rhs[1], later);
  EXPECT_EQ(ZLVgetnumcols(handle, copy), cols);
  EXPECT_EQ(ZLVgetnumqconstrs(handle, copy), 1);
  // The relaxation over the copy's rows: min x4 + 0.1 (x0 + .. + x3) with
  // x0 + .. + x3 >= 2 and x0 <= x4 - 3 on the cone.
  std::vector<double> x(size_t(cols), 0.0);
  double objective = 0;
  int32_t stat = 0;
  ASSERT_EQ(mipsocpoa_solve_qcp_copy(env, nullptr, nullptr, lp, lp, x.data(), &objective, &stat), 0);
  ASSERT_EQ(stat, 1);
  EXPECT_LE(x[0] - x[4], later + 1e-6);
  double norm = 1;
  for (int j = 0; j < 4; ++j) norm += x[size_t(j)] * x[size_t(j)];
  EXPECT_LE(std::sqrt(norm), x[4] + 1e-5);
  ZLVfreeprob(handle, &copy);
  ZLVLPptr small = ZLVcreateprob(handle, &st, "small");
  std::vector<double> obj(size_t(cols), 0.0), lb(size_t(cols), 0.0), ub(size_t(cols), 1.0);
  ASSERT_EQ(ZLVnewcols(handle, small, cols, obj.data(), lb.data(), ub.data(), nullptr, nullptr), 0);
  EXPECT_EQ(mipsocpoa_copy_cuts(env, nullptr, nullptr, lp, nullptr, small, 0), 0);
  ZLVfreeprob(handle, &small);
  ZLVfreeprob(handle, &lp);
}

namespace {

// A square column t = x_s^2 keeps its meaning in the continuous copy: a
// bound on t (a node's) or a row over t (a cut's) binds x_s there as it
// binds it in the problem. min x0 over x0^2 + x1^2 <= 2 with t0 <= 0.25
// ends at x0 = -0.5, not at -sqrt(2) where t0 would be 2.
TEST_F(MiqcpDisagg, ContinuousCopyTiesSquareColumnsToTheirSources) {
  for (bool by_row : {false, true}) {
    SCOPED_TRACE(by_row ? "row over t0" : "bound on t0");
    miqpgen::Problem p;
    p.obj = {1.0, 0.0};
    p.lb = {-2, -2};
    p.ub = {2, 2};
    p.ctype = "CI";
    p.q.assign(4, 0.0);
    miqpgen::QRow ball;
    ball.qi = {0, 1};
    ball.qj = {0, 1};
    ball.qv = {1.0, 1.0};
    ball.rhs = 2.0;
    p.qrows = {ball};
    int st = 0;
    ZLVLPptr lp = ZLVcreateprob(handle, &st, "ties");
    ASSERT_EQ(miqpgen::load(handle, lp, p), 0);
    View v;
    v.n = 2;
    v.cons = {{-1, {0, 1}, -2.0}};
    ASSERT_EQ(linearize(v), 0);
    ASSERT_NE(rec, nullptr);
    int t0 = -1;
    for (int k = 0; k < nadded; ++k)
      if (cols[k].source == 0 && cols[k].head < 0) t0 = 2 + k;
    ASSERT_GE(t0, 2);
    std::vector<double> zero(size_t(nadded), 0.0), inf(size_t(nadded), 1e20);
    ASSERT_EQ(ZLVnewcols(handle, lp, nadded, zero.data(), zero.data(), inf.data(),
                         std::string(size_t(nadded), 'C').c_str(), nullptr),
              0);
    ASSERT_EQ(mipsocpdisagg_install(env, lp, &rec), 0);
    if (by_row) {
      const int beg = 0;
      const double one = 1, cap = 0.25;
      ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 1, &cap, "L", &beg, &t0, &one, nullptr, nullptr), 0);
    } else {
      const double cap = 0.25;
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &t0, "U", &cap), 0);
    }
    std::vector<double> x(size_t(2 + nadded), 0.0);
    double objective = 0;
    int32_t stat = 0;
    ASSERT_EQ(mipsocpoa_solve_qcp_copy(env, nullptr, nullptr, lp, lp, x.data(), &objective, &stat), 0);
    ASSERT_EQ(stat, 1);
    EXPECT_NEAR(objective, -0.5, 1e-5);
    EXPECT_NEAR(x[0], -0.5, 1e-5);
    EXPECT_NEAR(x[size_t(t0)], x[0] * x[0], 1e-12);
    // The copy keeps no row of its own: a second solve sees the same.
    ASSERT_EQ(mipsocpoa_solve_qcp_copy(env, nullptr, nullptr, lp, lp, x.data(), &objective, &stat), 0);
    EXPECT_NEAR(objective, -0.5, 1e-5);
    EXPECT_EQ(ZLVgetnumqconstrs(handle, lp), 1);
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace
