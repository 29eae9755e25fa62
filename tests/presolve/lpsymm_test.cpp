// LP folding through orbit maps attached to a problem's data: the folded
// problem, the unfolded start, the folding thresholds and the parameters
// around the call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/lpsymm.h"
#include "zelvo/simplex/lpsymm.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

void append_text(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

class Fold : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    handle = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
    env = api_inner_env(handle);
    ZLVCHANNELptr results = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ASSERT_EQ(ZLVgetchannels(handle, &results, &w, &e, &l), 0);
    ASSERT_EQ(ZLVaddfuncdest(handle, results, &log, append_text), 0);
    lp = ZLVcreateprob(handle, &st, "fold");
    ASSERT_EQ(st, 0);
  }
  void TearDown() override {
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  void attach(const std::vector<int32_t> &rows, const std::vector<int32_t> &cols) {
    LpData *d = lp->lpdata;
    d->rowsym = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * rows.size()));
    d->colsym = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * cols.size()));
    std::memcpy(d->rowsym, rows.data(), sizeof(int32_t) * rows.size());
    std::memcpy(d->colsym, cols.data(), sizeof(int32_t) * cols.size());
  }
  // min -x1 - x2 s.t. x1 + 2 x2 <= 6, 2 x1 + x2 <= 6, 0 <= x <= 10.
  void two_columns() {
    const double obj[] = {-1, -1}, rhs[] = {6, 6}, lb[] = {0, 0}, ub[] = {10, 10}, val[] = {1, 2, 2, 1};
    const char sense[] = {'L', 'L'};
    const ZLVNNZ beg[] = {0, 2};
    const int cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
    ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
    attach({0, 0}, {0, 0});
  }
  // 100 columns of cost 1 in [0, 10] and 40 rows: row i covers the columns
  // j = i (mod 40) with sum >= 1. The first q columns are classes of their
  // own, every later column joins column 0's class; rows stay alone.
  void wide(int q) {
    std::vector<double> obj(100, 1), lb(100, 0), ub(100, 10), rhs(40, 1), val(100, 1);
    std::vector<char> sense(40, 'G');
    std::vector<ZLVNNZ> beg(100);
    std::vector<int> cnt(100, 1), ind(100);
    for (int j = 0; j < 100; ++j) {
      beg[size_t(j)] = j;
      ind[size_t(j)] = j % 40;
    }
    ASSERT_EQ(ZLVcopylp(handle, lp, 100, 40, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    std::vector<int32_t> cols(100), rows(40);
    for (int j = 0; j < 100; ++j) cols[size_t(j)] = j < q ? j : 0;
    for (int i = 0; i < 40; ++i) rows[size_t(i)] = i;
    attach(rows, cols);
  }
  struct Params {
    int folding, preind, depind, predual, lpmethod, soltype;
    bool operator==(const Params &o) const {
      return folding == o.folding && preind == o.preind && depind == o.depind && predual == o.predual &&
             lpmethod == o.lpmethod && soltype == o.soltype;
    }
  };
  Params params() {
    Params p{};
    ZLVgetintparam(handle, ZLV_PARAM_FOLDING, &p.folding);
    ZLVgetintparam(handle, ZLV_PARAM_PREIND, &p.preind);
    ZLVgetintparam(handle, ZLV_PARAM_DEPIND, &p.depind);
    ZLVgetintparam(handle, ZLV_PARAM_PREDUAL, &p.predual);
    ZLVgetintparam(handle, ZLV_PARAM_LPMETHOD, &p.lpmethod);
    ZLVgetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, &p.soltype);
    return p;
  }
  bool folded() const { return log.find("Symmetry aggregator did") != std::string::npos; }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  std::string log;
};

// y = 2 in the folded problem min -2y s.t. 6y <= 12: the start is x = (2, 2)
// with duals -1/3 and zero reduced costs, and the dual simplex ends at the
// optimum from it.
TEST_F(Fold, TwoColumnStart) {
  two_columns();
  ZLVsetintparam(handle, ZLV_PARAM_FOLDING, 1);
  ZLVsetintparam(handle, ZLV_PARAM_DEPIND, 2);
  const Params before = params();
  ASSERT_EQ(lpsymm_fold_and_solve(env, lp, 2, nullptr), 0);
  EXPECT_TRUE(params() == before);
  EXPECT_NE(log.find("Symmetry aggregator did 2 additional substitutions."), std::string::npos) << log;
  const BasisRecord *b = lp->basis;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->x, nullptr);
  ASSERT_NE(b->pi, nullptr);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(b->x[k], 2, 1e-9);
    EXPECT_NEAR(b->pi[k], -1.0 / 3, 1e-9);
    if (b->dj != nullptr) {
      EXPECT_NEAR(b->dj[k], 0, 1e-9);
    }
  }
  ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1);
  ASSERT_EQ(ZLVdualopt(handle, lp), 0);
  EXPECT_EQ(ZLVgetstat(handle, lp), 1);
  double z = 0, x[2] = {0, 0};
  ZLVgetobjval(handle, lp, &z);
  ZLVgetx(handle, lp, x, 0, 1);
  EXPECT_NEAR(z, -4, 1e-9);
  EXPECT_NEAR(x[0], 2, 1e-9);
  EXPECT_NEAR(x[1], 2, 1e-9);
}

// The primal and dual drivers fold a problem that carries orbit maps and
// end at its optimum from the unfolded start, ADVIND left as it was.
TEST_F(Fold, DriversSolveFolded) {
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    ZLVfreeprob(handle, &lp);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "fold");
    log.clear();
    two_columns();
    ZLVsetintparam(handle, ZLV_PARAM_FOLDING, 1);
    ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0);
    ASSERT_EQ(method == 1 ? ZLVprimopt(handle, lp) : ZLVdualopt(handle, lp), 0);
    EXPECT_TRUE(folded()) << log;
    EXPECT_EQ(ZLVgetstat(handle, lp), 1);
    double z = 0;
    ZLVgetobjval(handle, lp, &z);
    EXPECT_NEAR(z, -4, 1e-9);
    int adv = -1;
    ZLVgetintparam(handle, ZLV_PARAM_ADVIND, &adv);
    EXPECT_EQ(adv, 0);
  }
}

// Presolve finds the classes of a cycle cover (x_i + x_{i+1} >= 1 around a
// cycle of twenty) and the presolved problem is solved folded: one column,
// one row, x = 1/2 everywhere. When presolve forms the dual, the dual takes
// the classes in its numbering: one class of row duals, one of the upper
// bound columns and one of rows (57 lines fewer).
TEST_F(Fold, PresolveFindsClasses) {
  constexpr int k = 20;
  const struct {
    int predual;
    const char *line;
  } cases[] = {{0, "Symmetry aggregator did 38 additional substitutions."},
               {1, "Symmetry aggregator did 57 additional substitutions."}};
  for (const auto &c : cases)
    for (int method : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << "predual " << c.predual << " method " << method);
      ZLVfreeprob(handle, &lp);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, "cycle");
      log.clear();
      std::vector<double> obj(k, 1), lb(k, 0), ub(k, 10), rhs(k, 1), val(2 * k, 1);
      std::vector<char> sense(k, 'G');
      std::vector<ZLVNNZ> beg(k);
      std::vector<int> cnt(k, 2), ind(2 * k);
      for (int j = 0; j < k; ++j) {
        const int prev = (j + k - 1) % k;
        beg[size_t(j)] = 2 * j;
        ind[size_t(2 * j)] = prev < j ? prev : j;
        ind[size_t(2 * j + 1)] = prev < j ? j : prev;
      }
      ASSERT_EQ(ZLVcopylp(handle, lp, k, k, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                          ind.data(), val.data(), lb.data(), ub.data(), nullptr),
                0);
      ZLVsetintparam(handle, ZLV_PARAM_FOLDING, 1);
      ZLVsetintparam(handle, ZLV_PARAM_PREDUAL, c.predual);
      ASSERT_EQ(method == 1   ? ZLVprimopt(handle, lp)
                : method == 2 ? ZLVdualopt(handle, lp)
                              : ZLVbaropt(handle, lp),
                0);
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
      EXPECT_EQ(ZLVgetstat(handle, lp), 1);
      double z = 0;
      std::vector<double> x(k), pi(k);
      ZLVgetobjval(handle, lp, &z);
      ZLVgetx(handle, lp, x.data(), 0, k - 1);
      ZLVgetpi(handle, lp, pi.data(), 0, k - 1);
      EXPECT_NEAR(z, k / 2.0, 1e-7);
      if (method == 4) {
        for (double v : x) EXPECT_NEAR(v, 0.5, 1e-7);
        for (double v : pi) EXPECT_NEAR(v, 0.5, 1e-7);
      }
    }
  ZLVsetintparam(handle, ZLV_PARAM_PREDUAL, 0);
}

// The barrier (and a simplex caller asking for a solution without basis)
// receives the unfolded values as its solution: the queries read the same
// objective, x, duals, reduced costs and slacks as an unfolded barrier
// solve gives, for a minimisation, its maximising twin and ranged rows.
TEST_F(Fold, BarrierSolutionWritten) {
  struct Case {
    const char *name;
    int objsen, method, soltype;
    bool ranged;
  };
  const Case cases[] = {{"min barrier", 1, 4, 0, false},
                        {"max barrier", -1, 4, 0, false},
                        {"min dual, no basis wanted", 1, 2, 2, false},
                        {"ranged rows", 1, 4, 0, true},
                        {"ranged rows, max", -1, 4, 0, true}};
  struct Values {
    double z, x[2], pi[2], dj[2], sl[2];
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Values v[2] = {};
    for (int folding : {0, 1}) {
      ZLVfreeprob(handle, &lp);
      int st = 0;
      lp = ZLVcreateprob(handle, &st, "fold");
      log.clear();
      // min -x1 - x2 (max x1 + x2) s.t. x1 + 2 x2 <= 6, 2 x1 + x2 <= 6;
      // ranged: 2 <= each row <= 6.
      const double obj[] = {-1.0 * c.objsen, -1.0 * c.objsen},
                   rhs[] = {c.ranged ? 2.0 : 6.0, c.ranged ? 2.0 : 6.0}, rng[] = {4, 4}, lb[] = {0, 0},
                   ub[] = {10, 10}, val[] = {1, 2, 2, 1};
      const char sense[] = {c.ranged ? 'R' : 'L', c.ranged ? 'R' : 'L'};
      const ZLVNNZ beg[] = {0, 2};
      const int cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
      ASSERT_EQ(ZLVcopylp(handle, lp, 2, 2, c.objsen, obj, rhs, sense, beg, cnt, ind, val, lb, ub,
                          c.ranged ? rng : nullptr),
                0);
      ZLVsetintparam(handle, ZLV_PARAM_FOLDING, folding);
      ZLVsetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, c.soltype);
      if (folding == 0) {
        ZLVsetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, 2);
        ASSERT_EQ(ZLVbaropt(handle, lp), 0);
      } else {
        attach({0, 0}, {0, 0});
        const Params before = params();
        ASSERT_EQ(lpsymm_fold_and_solve(env, lp, c.method, nullptr), 0);
        EXPECT_TRUE(params() == before);
        ASSERT_TRUE(folded()) << log;
      }
      EXPECT_EQ(ZLVgetstat(handle, lp), 1);
      Values &w = v[folding];
      ASSERT_EQ(ZLVgetobjval(handle, lp, &w.z), 0);
      ASSERT_EQ(ZLVgetx(handle, lp, w.x, 0, 1), 0);
      ASSERT_EQ(ZLVgetpi(handle, lp, w.pi, 0, 1), 0);
      ASSERT_EQ(ZLVgetdj(handle, lp, w.dj, 0, 1), 0);
      ASSERT_EQ(ZLVgetslack(handle, lp, w.sl, 0, 1), 0);
      ZLVsetintparam(handle, ZLV_PARAM_SOLUTIONTYPE, 0);
    }
    EXPECT_NEAR(v[1].z, -4.0 * c.objsen, 1e-7);
    EXPECT_NEAR(v[1].z, v[0].z, 1e-6);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(v[1].x[k], 2, 1e-7);
      EXPECT_NEAR(v[1].pi[k], -1.0 / 3 * c.objsen, 1e-7);
      EXPECT_NEAR(v[1].pi[k], v[0].pi[k], 1e-6);
      EXPECT_NEAR(v[1].dj[k], v[0].dj[k], 1e-6);
      EXPECT_NEAR(v[1].sl[k], v[0].sl[k], 1e-6);
    }
  }
}

// Folding off, reductions limited, or no maps: nothing happens.
TEST_F(Fold, SwitchedOff) {
  two_columns();
  struct Case {
    const char *name;
    int folding, reduce;
    bool maps;
  };
  const Case cases[] = {{"folding 0", 0, 3, true}, {"primal reductions only", 1, 1, true}, {"no maps", 1, 3, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ZLVsetintparam(handle, ZLV_PARAM_FOLDING, c.folding);
    ZLVsetintparam(handle, ZLV_PARAM_REDUCE, c.reduce);
    if (!c.maps) {
      zlvsys_free(env->allocator, &lp->lpdata->rowsym);
      zlvsys_free(env->allocator, &lp->lpdata->colsym);
    }
    const Params before = params();
    EXPECT_EQ(lpsymm_fold_and_solve(env, lp, 2, nullptr), 0);
    EXPECT_TRUE(params() == before);
    EXPECT_FALSE(folded());
    EXPECT_EQ(lp->basis == nullptr || lp->basis->x == nullptr, true);
  }
}

// Automatic folding needs more than 10% fewer columns (or rows) for the
// simplex methods and more than 5% for the barrier; folding 1 takes any.
TEST_F(Fold, Thresholds) {
  struct Case {
    int q, method, folding;
    bool folds;
    const char *message;
  };
  const Case cases[] = {
      {91, 2, -1, false, nullptr},
      {89, 2, -1, true, "Symmetry aggregator did 11 additional substitutions."},
      {95, 4, -1, false, nullptr},
      {94, 4, -1, true, "Symmetry aggregator did 6 additional substitutions."},
      {99, 2, 1, true, "Symmetry aggregator did 1 additional substitutions."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "q " << c.q << " method " << c.method);
    ZLVfreeprob(handle, &lp);
    int st = 0;
    lp = ZLVcreateprob(handle, &st, "wide");
    log.clear();
    wide(c.q);
    ZLVsetintparam(handle, ZLV_PARAM_FOLDING, c.folding);
    const Params before = params();
    EXPECT_EQ(lpsymm_fold_and_solve(env, lp, c.method, nullptr), 0);
    EXPECT_TRUE(params() == before);
    EXPECT_EQ(folded(), c.folds) << log;
    if (c.message != nullptr) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
  }
}

// Two ranged rows of one class fold into one ranged row with the summed
// right-hand side and range; the folded row and column take the names of
// the last members of their classes; coefficients add up.
TEST_F(Fold, FoldedProblem) {
  const double obj[] = {1, 2, 3}, rhs[] = {1, 2, 5}, rng[] = {2, 2, 0}, lb[] = {0, 0, -1}, ub[] = {4, 5, 6},
               val[] = {1, 1, 2, 1, 3};
  const char sense[] = {'R', 'R', 'L'};
  const ZLVNNZ beg[] = {0, 2, 4};
  const int cnt[] = {2, 2, 1}, ind[] = {0, 2, 1, 2, 0};
  char c0[] = "a", c1[] = "b", c2[] = "z", r0[] = "r", r1[] = "s", r2[] = "t";
  char *cn[] = {c0, c1, c2}, *rn[] = {r0, r1, r2};
  ASSERT_EQ(ZLVcopylpwnames(handle, lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng, cn, rn), 0);
  int32_t colc[] = {0, 0, 1}, rowc[] = {0, 0, 1};
  FoldMap map{3, 3, 2, 2, colc, rowc};
  ZLVLP *f = nullptr;
  ASSERT_EQ(lpsymm_build_folded(env, lp, &f, &map), 0);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(ZLVgetnumrows(handle, f), 2);
  ASSERT_EQ(ZLVgetnumcols(handle, f), 2);
  char s[2];
  double b[2], r[2], o[2], l[2], u[2];
  ZLVgetsense(handle, f, s, 0, 1);
  ZLVgetrhs(handle, f, b, 0, 1);
  ZLVgetrngval(handle, f, r, 0, 0);
  ZLVgetobj(handle, f, o, 0, 1);
  ZLVgetlb(handle, f, l, 0, 1);
  ZLVgetub(handle, f, u, 0, 1);
  EXPECT_EQ(s[0], 'R');
  EXPECT_EQ(s[1], 'L');
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(o[0], 3);
  EXPECT_EQ(o[1], 3);
  EXPECT_EQ(l[0], 0);
  EXPECT_EQ(u[0], 5);
  EXPECT_EQ(l[1], -1);
  // Column a has 1 in r and in t, b has 2 in s and 1 in t, z has 3 in r:
  // the folded row {r, s} holds 1 + 2 in the folded column {a, b} and 3 in
  // z, the row t holds 1 + 1 in {a, b}.
  const double want[2][2] = {{3, 3}, {2, 0}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double v = -1;
      ZLVgetcoef(handle, f, i, j, &v);
      EXPECT_EQ(v, want[i][j]) << i << " " << j;
    }
  char *names[2];
  char store[32];
  ZLVSIZE surplus = 0;
  ASSERT_EQ(ZLVgetcolname(handle, f, names, store, sizeof store, &surplus, 0, 1), 0);
  EXPECT_STREQ(names[0], "b");
  EXPECT_STREQ(names[1], "z");
  ASSERT_EQ(ZLVgetrowname(handle, f, names, store, sizeof store, &surplus, 0, 1), 0);
  EXPECT_STREQ(names[0], "s");
  EXPECT_STREQ(names[1], "t");
  ZLVfreeprob(handle, &f);
}

}  // namespace
