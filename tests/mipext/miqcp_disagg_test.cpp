// Presolve linearisation of cones and separable quadratic rows: the
// constraint kinds, added columns and rows, the scaling forest, and MIQCPs
// searched over their linearised form against enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "miqpgen.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipext/mipsocp_conedata.h"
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

}  // namespace
