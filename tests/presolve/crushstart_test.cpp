// Starts carried into the presolved problem: values derived from a basis
// and crushed, a start copied onto a problem that keeps its presolved
// problem, and advanced starts with presolve on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/simplex/crushstart.h"
#include "zelvo/presolve/preutil.h"

namespace {

void append_text(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

struct Solved {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::vector<double> x, pi, dj;
  std::vector<int> cstat, rstat;
  double z = 0;
  explicit Solved(const char *model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model);
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz").c_str(),
                              nullptr),
              0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    ZLVgetobjval(env, lp, &z);
    const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
    x.resize(size_t(n));
    pi.resize(size_t(m));
    cstat.resize(size_t(n));
    rstat.resize(size_t(m));
    ZLVgetx(env, lp, x.data(), 0, n - 1);
    ZLVgetpi(env, lp, pi.data(), 0, m - 1);
    dj.resize(size_t(n));
    ZLVgetdj(env, lp, dj.data(), 0, n - 1);
    ZLVgetbase(env, lp, cstat.data(), rstat.data());
  }
  ~Solved() {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVCHANNELptr results() {
    ZLVCHANNELptr r = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ZLVgetchannels(env, &r, &w, &e, &l);
    return r;
  }
  ZLVLP *fresh(const char *model) {
    int st = 0;
    ZLVLP *p = ZLVcreateprob(env, &st, model);
    EXPECT_EQ(ZLVreadcopyprob(env, p, zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz").c_str(),
                              nullptr),
              0);
    return p;
  }
};

// A basis alone gives the start its values: for the primal method the
// presolved problem receives the crushed x of the optimal basis, and no
// duals.
TEST(CrushStart, BasisOnlyStartGivesCrushedValues) {
  Solved s("afiro");
  ZLVLP *p = s.fresh("afiro");
  ASSERT_EQ(ZLVcopybase(s.env, p, s.cstat.data(), s.rstat.data()), 0);
  ASSERT_EQ(ZLVpresolve(s.env, p, 1), 0);
  ZLVLP *q = p->presolve->presolved;
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(crushstart_crush_start(s.env, p, 1), 0);
  // The problem keeps its presolved problem and its own start: the basis as
  // given, no derived values.
  ASSERT_NE(p->presolve, nullptr);
  ASSERT_EQ(p->presolve->presolved, q);
  EXPECT_TRUE(ouris_has_basis(p));
  EXPECT_FALSE(ouris_has_basis_arrays(p));
  EXPECT_TRUE(ouris_has_basis_arrays(q));
  EXPECT_FALSE(ouris_has_basis_values(q));
  EXPECT_FALSE(ouris_has_basis(q));
  const int pn = ZLVgetnumcols(s.env, q);
  std::vector<double> want(static_cast<size_t>(pn));
  ASSERT_EQ(ZLVcrushx(s.env, p, s.x.data(), want.data()), 0);
  for (int j = 0; j < pn; ++j) EXPECT_NEAR(q->basis->x[j], want[size_t(j)], 1e-9) << j;
  // The dual method gets the duals instead.
  ASSERT_EQ(ZLVfreepresolve(s.env, p), 0);
  ASSERT_EQ(ZLVcopybase(s.env, p, s.cstat.data(), s.rstat.data()), 0);
  ASSERT_EQ(ZLVpresolve(s.env, p, 2), 0);
  ASSERT_EQ(crushstart_crush_start(s.env, p, 2), 0);
  EXPECT_TRUE(ouris_has_basis_values(p->presolve->presolved));
  EXPECT_FALSE(ouris_has_basis_arrays(p->presolve->presolved));
  ZLVfreeprob(s.env, &p);
}

// A start copied onto a problem that keeps its presolved problem (primal
// reductions only) reaches the presolved problem too, and the presolve
// state survives the copy.
TEST(CrushStart, CopyStartReachesAKeptPresolvedProblem) {
  Solved s("sc50a");
  ZLVLP *p = s.fresh("sc50a");
  ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_REDUCE, 1), 0);
  ASSERT_EQ(ZLVpresolve(s.env, p, 2), 0);
  ASSERT_NE(p->presolve, nullptr);
  ASSERT_NE(p->presolve->updatable, 0);
  ASSERT_EQ(ZLVcopystart(s.env, p, nullptr, nullptr, s.x.data(), nullptr, nullptr, nullptr), 0);
  ASSERT_NE(p->presolve, nullptr);
  EXPECT_EQ(p->presolve->updatable, 1);
  ZLVLP *q = p->presolve->presolved;
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(ouris_has_basis_arrays(q));
  EXPECT_FALSE(ouris_has_basis(q));
  EXPECT_TRUE(ouris_has_basis_arrays(p));
  ZLVfreeprob(s.env, &p);
}

// An optimal start with statuses, x and duals, ADVIND 2 and presolve on:
// the presolved problem takes the crushed values (without the statuses)
// and reaches the optimum.
TEST(CrushStart, AdvancedStartWithPresolveReachesTheOptimum) {
  Solved s("kb2");
  ZLVLP *p = s.fresh("kb2");
  ASSERT_EQ(ZLVcopystart(s.env, p, s.cstat.data(), s.rstat.data(), s.x.data(), nullptr, nullptr,
                         s.pi.data()),
            0);
  ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_ADVIND, 2), 0);
  ASSERT_EQ(ZLVlpopt(s.env, p), 0);
  EXPECT_EQ(ZLVgetstat(s.env, p), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(s.env, p, &z), 0);
  EXPECT_NEAR(z, s.z, 1e-6 * std::fabs(s.z));
  ZLVfreeprob(s.env, &p);
}

// Values alone (no statuses) with ADVIND 2: crushed into the presolved
// problem, crossed over there, postsolved, optimal.
TEST(CrushStart, ValuesReachThePresolvedProblemThroughTheCrossover) {
  for (const char *model : {"afiro", "sc50a", "kb2", "adlittle"}) {
    SCOPED_TRACE(model);
    Solved s(model);
    ZLVLP *p = s.fresh(model);
    ASSERT_EQ(ZLVcopystart(s.env, p, nullptr, nullptr, s.x.data(), nullptr, s.dj.data(),
                           s.pi.data()),
              0);
    ASSERT_EQ(ZLVsetintparam(s.env, ZLV_PARAM_ADVIND, 2), 0);
    std::string log;
    ASSERT_EQ(ZLVaddfuncdest(s.env, s.results(), &log, append_text), 0);
    ASSERT_EQ(ZLVlpopt(s.env, p), 0);
    ZLVdelfuncdest(s.env, s.results(), &log, append_text);
    EXPECT_EQ(ZLVgetstat(s.env, p), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(s.env, p, &z), 0);
    EXPECT_NEAR(z, s.z, 1e-6 * std::fmax(1.0, std::fabs(s.z)));
    EXPECT_NE(log.find("crossover.\n"), std::string::npos) << log;
    EXPECT_EQ(ZLVgetitcnt(s.env, p), 0);  // the crossover alone finds the optimal basis
    ZLVfreeprob(s.env, &p);
  }
}

}  // namespace
