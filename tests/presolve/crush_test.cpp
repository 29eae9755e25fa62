// Crush and uncrush operations: their refusals and form errors, forms
// over fixed and repeated columns, and the choice of the primal uncrush
// recovery by ZELVO_OLDSTYLE_UNCRUSH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/presolve_parallel.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/model/ouris.h"
#include "presolve_fixture.h"

namespace {

struct Text {
  std::string all;
  static void take(void *h, const char *m) { static_cast<Text *>(h)->all += m; }
};

struct Session {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Text errors, warnings;
  ZLVCHANNELptr r = nullptr, w = nullptr, e = nullptr, l = nullptr;
  explicit Session(const char *model) {
    int st = 0;
    env = ZLVopenZELVO(&st);
    lp = ZLVcreateprob(env, &st, model);
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("netlib/") + model + ".mps.gz").c_str(),
                              nullptr),
              0);
    ZLVgetchannels(env, &r, &w, &e, &l);
    ZLVaddfuncdest(env, e, &errors, Text::take);
    ZLVaddfuncdest(env, w, &warnings, Text::take);
  }
  ~Session() {
    ZLVdelfuncdest(env, e, &errors, Text::take);
    ZLVdelfuncdest(env, w, &warnings, Text::take);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
};

TEST(Crush, RefusalsAndFormErrors) {
  Session s("afiro");
  const int n = ZLVgetnumcols(s.env, s.lp), m = ZLVgetnumrows(s.env, s.lp);
  std::vector<double> x(size_t(n), 0.0), pi(size_t(m), 0.0), out(size_t(n + m), 0.0);
  std::vector<int> oind(size_t(n + m));
  int ind[2] = {0, 1}, plen = -1;
  double val[2] = {1, 1}, off = -1;
  // No presolved problem yet.
  EXPECT_EQ(ZLVcrushx(s.env, s.lp, x.data(), out.data()), 1103);
  EXPECT_EQ(ZLVcrushpi(s.env, s.lp, pi.data(), out.data()), 1103);
  EXPECT_EQ(ZLVuncrushx(s.env, s.lp, x.data(), out.data()), 1103);
  EXPECT_EQ(ZLVuncrushpi(s.env, s.lp, pi.data(), out.data()), 1103);
  EXPECT_EQ(ZLVcrushform(s.env, s.lp, 2, ind, val, &plen, &off, oind.data(), out.data()), 1103);
  EXPECT_EQ(ZLVuncrushform(s.env, s.lp, 2, ind, val, &plen, &off, oind.data(), out.data()), 1103);
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  ASSERT_NE(s.lp->presolve->presolved, nullptr);
  const int pn = ZLVgetnumcols(s.env, s.lp->presolve->presolved);
  EXPECT_EQ(ZLVqpuncrushpi(s.env, s.lp, pi.data(), out.data(), x.data()), 5004);
  EXPECT_EQ(ZLVuncrushpi(s.env, s.lp, nullptr, out.data()), 1004);
  EXPECT_EQ(ZLVcrushx(s.env, s.lp, nullptr, out.data()), 1004);
  EXPECT_EQ(ZLVcrushform(s.env, s.lp, -1, ind, val, &plen, &off, oind.data(), out.data()), 1003);
  EXPECT_EQ(ZLVcrushform(s.env, s.lp, 2, ind, nullptr, &plen, &off, oind.data(), out.data()), 1003);
  // A form of length 0 warns and gives the empty form.
  EXPECT_EQ(ZLVcrushform(s.env, s.lp, 0, ind, val, &plen, &off, oind.data(), out.data()), 0);
  EXPECT_EQ(plen, 0);
  EXPECT_EQ(off, 0.0);
  EXPECT_NE(s.warnings.all.find("Warning: form length is zero.\n"), std::string::npos);
  // Indices out of range: printed once with the index, reported as 1201.
  int bad[2] = {0, n + 5};
  s.errors.all.clear();
  EXPECT_EQ(ZLVcrushform(s.env, s.lp, 2, bad, val, &plen, &off, oind.data(), out.data()), 1201);
  EXPECT_NE(s.errors.all.find("Column index " + std::to_string(n + 5) + " out of range"),
            std::string::npos)
      << s.errors.all;
  int badp[1] = {pn};
  EXPECT_EQ(ZLVuncrushform(s.env, s.lp, 1, badp, val, &plen, &off, oind.data(), out.data()), 1201);
  // The workspace was left clean: a good form still crushes.
  EXPECT_EQ(ZLVcrushform(s.env, s.lp, 1, ind, val, &plen, &off, oind.data(), out.data()), 0);
  // A presolved space holding columns that x cannot give: 1121, printed
  // nowhere.
  PresolveState *ps = s.lp->presolve;
  const int32_t at_start = ps->ncols_at_start;
  ps->ncols_at_start = ps->ncols - ps->cols_added - 1;
  s.errors.all.clear();
  EXPECT_EQ(ZLVcrushx(s.env, s.lp, x.data(), out.data()), 1121);
  EXPECT_EQ(s.errors.all, "");
  ps->ncols_at_start = at_start;
}

// The form workspace belongs to the environment: it grows with its new
// entries zeroed and its old ones kept, shrinks only below half of its
// size, and outlives the presolve state that a crush used it for.
TEST(Crush, FormWorkspaceOfTheEnvironment) {
  Session s("afiro");
  ZLVENV *env = s.env->inner != nullptr ? s.env->inner : s.env;
  FormWorkspace ws{};
  ASSERT_EQ(preadv_form_workspace_ensure(env, &ws, 8), 0);
  ASSERT_EQ(ws.size, 8);
  ws.values[1] = 5.0;
  struct Step {
    int32_t n, size;
  };
  for (const Step &t : {Step{4, 8}, Step{8, 8}, Step{3, 3}, Step{20, 20}, Step{10, 20}}) {
    SCOPED_TRACE(t.n);
    ASSERT_EQ(preadv_form_workspace_ensure(env, &ws, t.n), 0);
    EXPECT_EQ(ws.size, t.size);
    EXPECT_EQ(ws.values[1], 5.0);
    for (int32_t k = 3; k < ws.size; ++k) ASSERT_EQ(ws.values[k], 0.0) << k;
  }
  preadv_form_workspace_free(env, &ws);
  EXPECT_EQ(ws.values, nullptr);
  EXPECT_EQ(ws.list, nullptr);
  EXPECT_EQ(ws.size, 0);
  // A form crush sizes the environment's workspace to the state and leaves
  // it zeroed; freeing the presolve keeps it.
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  const int32_t cap = s.lp->presolve->col_capacity;
  int ind[2] = {0, 1}, plen = 0, pind[2];
  double val[2] = {1, 2}, off = 0, pval[2];
  ASSERT_EQ(ZLVcrushform(s.env, s.lp, 2, ind, val, &plen, &off, pind, pval), 0);
  ASSERT_EQ(ZLVfreepresolve(s.env, s.lp), 0);
  const FormWorkspace &own = env->form_workspace;
  ASSERT_EQ(own.size, cap);
  for (int32_t k = 0; k < own.size; ++k) ASSERT_EQ(own.values[k], 0.0) << k;
}

// A column fixed at a bound goes into the offset; a column given twice
// keeps its last coefficient; a tiny coefficient is ignored.
TEST(Crush, FormsOverFixedAndRepeatedColumns) {
  Session s("afiro");
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  const PresolveState *ps = s.lp->presolve;
  ASSERT_NE(ps->presolved, nullptr);
  const int n = ZLVgetnumcols(s.env, s.lp);
  std::vector<int> pc(static_cast<size_t>(n));
  ASSERT_EQ(ZLVgetprestat(s.env, s.lp, nullptr, pc.data(), nullptr, nullptr, nullptr), 0);
  int kept = -1, fixed = -1;
  for (int j = 0; j < n; ++j) {
    if (pc[size_t(j)] >= 0 && kept < 0) kept = j;
    if ((pc[size_t(j)] == -1 || pc[size_t(j)] == -2) && fixed < 0) fixed = j;
  }
  ASSERT_GE(kept, 0);
  ASSERT_GE(fixed, 0);
  double lb = 0, ub = 0;
  ASSERT_EQ(ZLVgetlb(s.env, s.lp, &lb, fixed, fixed), 0);
  ASSERT_EQ(ZLVgetub(s.env, s.lp, &ub, fixed, fixed), 0);
  const double at = pc[size_t(fixed)] == -1 ? lb : ub;
  int ind[4] = {kept, fixed, kept, fixed};
  double val[4] = {5, 3, 2, 1e-14};
  int plen = 0, pind[4];
  double off = 0, pval[4];
  ASSERT_EQ(ZLVcrushform(s.env, s.lp, 4, ind, val, &plen, &off, pind, pval), 0);
  ASSERT_EQ(plen, 1);
  EXPECT_EQ(pind[0], pc[size_t(kept)]);
  EXPECT_EQ(pval[0], 2.0);
  EXPECT_DOUBLE_EQ(off, 3 * at);
}

// "yes" exactly selects the older replay, which knows no doubleton record
// (kinds 16 to 18) and leaves the column it defines as crushed; every
// other value keeps the postsolve replay, which recomputes it. A doubleton
// record on two kept columns is pushed on top of afiro's stack to show it.
TEST(Crush, OldStyleUncrushOnlyForExactlyYes) {
  Session s("afiro");
  ASSERT_EQ(ZLVpresolve(s.env, s.lp, 2), 0);
  PresolveState *ps = s.lp->presolve;
  ASSERT_NE(ps->presolved, nullptr);
  const int n = ZLVgetnumcols(s.env, s.lp);
  int k = -1, j = -1;
  for (int c = 0; c < n && j < 0; ++c)
    if (ps->col_code[c] >= 0) (k < 0 ? k : j) = c;
  ASSERT_GE(j, 0);
  ReductionRecord *r = nullptr;
  ASSERT_EQ(preutil_new_reduction(s.env, ps, 3, &r, 16, 0, 1000, -1e20, 1e20, 3), 0);
  r->indices[0] = k;
  r->values[0] = 1;
  r->indices[1] = j;
  r->values[1] = 1;
  r->indices[2] = -1;
  r->values[2] = 1000;
  const int pn = ZLVgetnumcols(s.env, ps->presolved);
  std::vector<double> prex(static_cast<size_t>(pn), 0.0);
  prex[size_t(ps->col_code[k])] = 10;
  prex[size_t(ps->col_code[j])] = 20;
  auto uncrush = [&](const char *value) {
    if (value != nullptr) setenv("ZELVO_OLDSTYLE_UNCRUSH", value, 1);
    else unsetenv("ZELVO_OLDSTYLE_UNCRUSH");
    std::vector<double> back(static_cast<size_t>(n), -7.0);
    EXPECT_EQ(ZLVuncrushx(s.env, s.lp, back.data(), prex.data()), 0);
    unsetenv("ZELVO_OLDSTYLE_UNCRUSH");
    return back;
  };
  const std::vector<double> standard = uncrush(nullptr);
  EXPECT_EQ(standard[size_t(j)], 990.0);
  EXPECT_EQ(uncrush("yes")[size_t(j)], 20.0);
  for (const char *other : {"Yes", "yes ", "1"}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(uncrush(other), standard);
  }
}

// A singleton row with a negative coefficient (-x >= -5) gives x its upper
// bound; its dual (1 here) comes back through the uncrush of the duals.
TEST(Crush, DualOfASingletonRowWithNegativeCoefficient) {
  int st = 0;
  ZLVENV *env = ZLVopenZELVO(&st);
  ZLVLP *lp = ZLVcreateprob(env, &st, "neg");
  const double obj[2] = {-2, -1}, rhs[2] = {-5, 8}, lb[2] = {0, 0}, ub[2] = {1e20, 10};
  const char sense[2] = {'G', 'L'};
  const int beg[2] = {0, 2}, cnt[2] = {2, 1}, ind[3] = {0, 1, 1};
  const double val[3] = {-1, 1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 2, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  double pi[2] = {0, 0}, pi2[2] = {-9, -9}, prepi[2] = {0, 0};
  ASSERT_EQ(ZLVgetpi(env, lp, pi, 0, 1), 0);
  ASSERT_NEAR(pi[0], 1.0, 1e-12);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 1), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  if (red != nullptr) {
    ASSERT_EQ(ZLVcrushpi(env, lp, pi, prepi), 0);
  }
  ASSERT_EQ(ZLVuncrushpi(env, lp, pi2, prepi), 0);
  EXPECT_NEAR(pi2[0], 1.0, 1e-12);
  EXPECT_NEAR(pi2[1], -1.0, 1e-12);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

// A range column is crushed to its row's activity less the right-hand side,
// also while the problem's data is held scaled: 1000 x0 + 4000 x1 ranged
// from 2000 at x = (1, 1) gives 3000.
using ScaledCrush = presolve_test::EnvFixture;
TEST_F(ScaledCrush, RangeColumnOfAScaledProblem) {
  const presolve_test::Model m{{0, 0}, {10, 10}, {1, 1}, {{1000, 4000}, {1, 3}},
                               "RL",   {2000, 8}, {3000, 0}, ""};
  ASSERT_EQ(presolve_test::load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  ASSERT_EQ(preutil_build_presolved(inner(), lp), 0);
  const PresolveState *ps = lp->presolve;
  ASSERT_NE(ps->presolved, nullptr);
  ASSERT_GE(ps->col_code[2], 0);
  const std::vector<double> x{1, 1};
  for (const bool scaled : {false, true}) {
    if (scaled) load_scale(inner(), lp, 0);
    ASSERT_EQ(ouris_is_scaled(lp) != 0, scaled);
    std::vector<double> prex(3, -1);
    ASSERT_EQ(ZLVcrushx(env, lp, x.data(), prex.data()), 0);
    EXPECT_DOUBLE_EQ(prex[size_t(ps->col_code[2])], 3000) << scaled;
    EXPECT_DOUBLE_EQ(prex[size_t(ps->col_code[0])], 1) << scaled;
  }
}

// A form over a merged presolved column comes back on both original
// columns, in either state: x1 merged into x0 as x0 + x1 / 0.5 (kind A),
// or as x0 + (x1 - 2) / 0.5 - 1 (kind B, whose constants go to the
// offset). Both columns carry the crush code that refuses forms the
// other way, which used to refuse these too.
using MergedForm = presolve_test::EnvFixture;
TEST_F(MergedForm, ComesBackOnBothColumns) {
  struct C {
    const char *ctype;
    int32_t kind;
    double offset;
  };
  for (const C &c : {C{"", 21, 0}, C{"", 19, -15}, C{"IIC", 21, 0}, C{"IIC", 19, -15}}) {
    SCOPED_TRACE(std::string(c.ctype) + " " + std::to_string(c.kind));
    int st = 0;
    ZLVLP *p = ZLVcreateprob(env, &st, "merged");
    const presolve_test::Model m{{0, 0, 0}, {4, 6, 5}, {1, 1, 2}, {{1, 2, 1}, {1, 2, -1}},
                                 "LG", {9, 1}, {}, c.ctype};
    ASSERT_EQ(presolve_test::load(env, p, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), p, nullptr, 2, 0, 0), 0);
    PresolveState *ps = p->presolve;
    ASSERT_EQ(ps->is_mip != 0, c.ctype[0] != 0);
    ps->col_code[0] = ps->col_code[1] = -5;
    ps->col_count0[1] = -1;
    ASSERT_EQ(presolve_push_dup_record(inner(), ps, c.kind, 0, 2, 1, 0.5, 1, 2, 0), 0);
    ASSERT_EQ(preutil_build_presolved(inner(), p), 0);
    const int ind[1] = {ps->col_code[0]};
    const double val[1] = {3};
    int plen = -1, pind[3];
    double off = 0, pval[3];
    ASSERT_EQ(ZLVuncrushform(env, p, 1, ind, val, &plen, &off, pind, pval), 0);
    ASSERT_EQ(plen, 2);
    EXPECT_EQ(pind[0], 0);
    EXPECT_EQ(pval[0], 3);
    EXPECT_EQ(pind[1], 1);
    EXPECT_EQ(pval[1], 6);
    EXPECT_EQ(off, c.offset);
    ZLVfreeprob(env, &p);
  }
}
