// Presolve state creation, copy and freeing; the evaluators; protected
// columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "presolve_fixture.h"
#include "support/failalloc.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/ouris.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/constraints.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/qp/socppre.h"

using namespace presolve_test;

namespace {

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

class State : public EnvFixture {
 protected:
  void SetUp() override {
    EnvFixture::SetUp();
    ZLVCHANNELptr res, warn, err, log;
    ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, err, &errors, collect), 0);
  }
  std::string printed() {
    std::string s;
    s.swap(errors);
    return s;
  }
  PresolveState *create(int32_t mode = -1) {
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, mode, 0, 0), 0);
    return lp->presolve;
  }
  std::string errors;
};

// Two columns, a ranged row, an 'L' and a 'G' row; one tiny entry.
Model small() {
  return {{0, 0, -1},
          {4, 5, 3},
          {1, 2, 3},
          {{1, 1, 0}, {2, 1e-14, 1}, {0, 1, -1}},
          "RLG",
          {1, 6, -2},
          {3, 0, 0},
          ""};
}

TEST_F(State, CopyOfTheProblem) {
  ASSERT_EQ(load(env, lp, small()), 0);
  PresolveState *ps = create();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->nrows, 3);
  EXPECT_EQ(ps->orig_ncols, 3);
  EXPECT_EQ(ps->ncols, 4);  // one range column
  EXPECT_EQ(std::string(ps->sense, 3), "ELG");
  EXPECT_EQ(ps->num_ranged_rows, 1);
  EXPECT_EQ(ps->lb[3], 0);
  EXPECT_EQ(ps->ub[3], 3);
  EXPECT_EQ(ps->coefs_modified, 1);  // the 1e-14 entry
  EXPECT_EQ(ps->nnz, 8);  // counted before the tiny entry is dropped
  EXPECT_EQ(ps->form_record_count, -1);
  EXPECT_EQ(ps->uncrush_form_count, -1);
  EXPECT_EQ(ps->benders_part_len, -1);
  EXPECT_EQ(ps->obj_sense, 1.0);
  // Both matrix copies agree and columns are sorted by row.
  int64_t entries = 0;
  for (int32_t j = 0; j < ps->ncols; ++j) {
    for (int64_t k = ps->col_start[j]; k < ps->col_start[j] + ps->col_count[j]; ++k) {
      const int32_t i = ps->col_rowidx[k];
      if (k > ps->col_start[j]) {
        EXPECT_LT(ps->col_rowidx[k - 1], i);
      }
      bool found = false;
      for (int64_t t = ps->row_start[i]; t < ps->row_end[i]; ++t)
        if (ps->row_colidx[t] == j && ps->row_value[t] == ps->col_value[k]) found = true;
      EXPECT_TRUE(found) << i << "," << j;
      ++entries;
    }
  }
  EXPECT_EQ(entries, 7);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ps->row_count[i], ps->row_end[i] - ps->row_start[i]);
  preutil_free_presolve(inner(), lp);
  EXPECT_EQ(lp->presolve, nullptr);
  // With bit 21 of the first mask the dropped entry is not counted.
  zlvparams_set_long(inner(), 1145, int64_t(1) << 21);
  EXPECT_EQ(create()->coefs_modified, 0);
}

TEST_F(State, NamesOfRangeColumns) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const char *cn[] = {"a", "b", "c"};
  ASSERT_EQ(ZLVchgcolname(env, lp, 3, std::vector<int>{0, 1, 2}.data(), const_cast<char **>(cn)), 0);
  PresolveState *ps = create();
  ASSERT_NE(ps->col_names, nullptr);
  EXPECT_STREQ(ps->col_names[1], "b");
  EXPECT_STREQ(ps->col_names[3], "Rg0");
}

TEST_F(State, MixedIntegerBoundsAreRoundedAndClipped) {
  Model m = small();
  m.lb = {-0.5, 0, 0};
  m.ub = {3.7, 5, 2};
  m.ctype = "IBC";
  ASSERT_EQ(load(env, lp, m), 0);
  PresolveState *ps = create(1);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->is_mip, 1);
  EXPECT_EQ(ps->lb[0], 0);
  EXPECT_EQ(ps->ub[0], 3);
  EXPECT_EQ(ps->ub[1], 1);
  EXPECT_EQ(ps->num_integer, 1);
  EXPECT_EQ(ps->num_binary, 1);
  EXPECT_EQ(ps->num_other_columns, 2);  // 'C' and the range column
  EXPECT_EQ(ps->ctype[3], 'C');
  EXPECT_EQ(ps->dual_mode, -1);
  EXPECT_GE(ps->int_tol, 1e-10);
}

TEST_F(State, SettingsOfTheDualAndTheKeepFlag) {
  Model m = small();
  m.sense = "ELG";
  m.rng.clear();
  ASSERT_EQ(load(env, lp, m), 0);
  struct Case {
    int predual, mode, dual_mode, updatable;
  };
  // Changes can be carried into the presolved problem only for primal or
  // dual reductions alone.
  zlvparams_set_int(inner(), ZLV_PARAM_REDUCE, 1);
  for (const Case c : {Case{1, 1, 1, 0}, Case{0, 4, 0, 1}, Case{0, -1, -1, 1}, Case{0, 2, 0, 1}}) {
    zlvparams_set_int(inner(), ZLV_PARAM_PREDUAL, c.predual);
    PresolveState *ps = create(c.mode);
    EXPECT_EQ(ps->dual_mode, c.dual_mode) << c.mode;
    EXPECT_EQ(ps->updatable, c.updatable) << c.mode;
    EXPECT_EQ(ps->mode, c.mode);
    EXPECT_TRUE(ouris_presolve_matches_params(inner(), lp, c.mode));
    EXPECT_TRUE(ouris_presolve_matches_params(inner(), lp, 2100000000));
    EXPECT_FALSE(ouris_presolve_matches_params(inner(), lp, c.mode + 100));
  }
  zlvparams_set_int(inner(), ZLV_PARAM_PREPASS, 3);
  EXPECT_FALSE(ouris_presolve_matches_params(inner(), lp, 2100000000));
  zlvparams_set_int(inner(), ZLV_PARAM_REDUCE, 3);
  EXPECT_EQ(create(2)->updatable, 0);
  // A quadratic objective keeps the state from being updated.
  zlvparams_set_int(inner(), ZLV_PARAM_REDUCE, 1);
  zlvparams_set_int(inner(), ZLV_PARAM_PREPASS, -1);
  ASSERT_EQ(create(2)->updatable, 1);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 2.0), 0);
  PresolveState *ps = create(2);
  EXPECT_EQ(ps->has_q, 1);
  EXPECT_EQ(ps->updatable, 0);
}

// The basic presolve of creation (hidden parameter 1060) drops a redundant row of an LP; a problem
// with a quadratic objective is copied whole.
// A mixed-integer problem with an indefinite Q, x0 integer in [0, 3] and
// x1 continuous in [0, 1] under -x0^2 + 0.5 x0 x1 - x1^2: under targets 0
// and 1 creation keeps Q untested; hidden parameter 1125 refuses it
// (without the hint) under any target; target 2 refuses it, with the MIQP
// hint in the simplex modes only; the global target keeps it with the
// note. A convex Q passes the strict test under target 2.
TEST_F(State, MixedIntegerObjectiveTestsByTarget) {
  struct Case {
    int target, h1125, mode;
    double q;  // diagonal of Q
    int status;
    bool hint, note;
  };
  const Case cases[] = {
      {0, 0, 0, -2, 0, false, false}, {1, 0, 1, -2, 0, false, false}, {1, 1, 0, -2, -5002, false, false},
      {2, 0, 0, -2, -5002, false, false}, {2, 0, 1, -2, -5002, true, false}, {2, 0, 2, -2, -5002, true, false},
      {3, 0, 0, -2, 0, false, true},      {2, 0, 0, 2, 0, false, false},
  };
  // The global target's choice of form is tested below; Q is kept here.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QTOLININD, 1), 0);
  const std::string hint =
      "MIQP with an indefinite objective can be solved\nto global optimality with optimality target 3.\n";
  const std::string note = "Note: Q in objective is not positive semi-definite.\n";
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  std::string warned, results;
  ASSERT_EQ(ZLVaddfuncdest(env, warn, &warned, collect), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, res, &results, collect), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " 1125 " << c.h1125 << " mode " << c.mode
                                    << " q " << c.q);
    const double obj[2] = {1, 0}, rhs[1] = {1.5}, lb[2] = {0, 0}, ub[2] = {3, 1}, val[2] = {1, 1};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
    const ZLVNNZ qbeg[2] = {0, 2};
    const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
    const double q[4] = {c.q, 0.5, 0.5, c.q};
    ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qcnt, qind, q), 0);
    ASSERT_EQ(ZLVcopyctype(env, lp, "IC"), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_OPTIMALITYTARGET, c.target), 0);
    ASSERT_EQ(ZLVsetintparam(env, 1125, c.h1125), 0);
    warned.clear();
    results.clear();
    printed();
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, c.mode, 0, 0), c.status);
    EXPECT_EQ(printed().find("5002: objective is not convex") != std::string::npos, c.status != 0);
    EXPECT_EQ(warned.find(hint) != std::string::npos, c.hint) << warned;
    EXPECT_EQ(results.find(note) != std::string::npos, c.note) << results;
    if (c.status == 0) {
      ASSERT_NE(lp->presolve, nullptr);
      EXPECT_NE(lp->presolve->q_start, nullptr) << "Q is kept";
      EXPECT_EQ(lp->presolve->q_by_cholesky + lp->presolve->q_by_ldl, 0);
      EXPECT_EQ(lp->presolve->q_linearize, c.target == 3 ? 1 : 0);
      // The test, when made, is the strict one; its verdict is kept.
      EXPECT_EQ(lp->presolve->q_strict, c.target >= 2 ? 1 : 0);
      EXPECT_EQ(lp->presolve->q_convex, c.target >= 2 && c.q > 0 ? 1 : 0);
    }
    preutil_free_presolve(inner(), lp);
  }
  ZLVdelfuncdest(env, warn, &warned, collect);
  ZLVdelfuncdest(env, res, &results, collect);
}

// Under the global target a non-convex, non-diagonal Q of a mixed-integer
// problem is kept for linearisation (QTOLININD 1) or rewritten through its
// LDL' factor (0); automatically, by the factor's inertia: two negative
// pivots take the LDL' form, three over three columns the linearisation.
// A diagonal Q stays diagonal under every setting. x0 integer in [0, 3],
// the others continuous in [0, 1], their sum at most 1.5, objective
// x0 + 0.5 x'Qx; every case has its optimum -1 at x0 = 0 and one other
// column at 1.
TEST_F(State, MixedIntegerGlobalTargetChoosesHowQIsCarried) {
  enum Form { kDiag, kLinearize, kLdl };
  struct Case {
    int n;
    bool diagonal;
    int qtolin;
    Form form;
  };
  const Case cases[] = {
      {2, false, 1, kLinearize}, {2, false, 0, kLdl}, {2, false, -1, kLdl}, {3, false, -1, kLinearize},
      {3, false, 0, kLdl},       {2, true, 1, kDiag}, {2, true, 0, kDiag},  {2, true, -1, kDiag},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " diagonal " << c.diagonal << " qtolin " << c.qtolin);
    const double obj[3] = {1, 0, 0}, rhs[1] = {1.5}, lb[3] = {0, 0, 0}, ub[3] = {3, 1, 1}, val[3] = {1, 1, 1};
    const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
    ASSERT_EQ(ZLVcopylp(env, lp, c.n, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
    std::vector<ZLVNNZ> qbeg;
    std::vector<int> qcnt, qind;
    std::vector<double> q;
    for (int j = 0; j < c.n; ++j) {
      qbeg.push_back(ZLVNNZ(q.size()));
      for (int i = 0; i < c.n; ++i) {
        if (c.diagonal && i != j) continue;
        qind.push_back(i);
        q.push_back(i == j ? -2.0 : 0.5);
      }
      qcnt.push_back(int(q.size() - size_t(qbeg.back())));
    }
    ASSERT_EQ(ZLVcopyquad(env, lp, qbeg.data(), qcnt.data(), qind.data(), q.data()), 0);
    ASSERT_EQ(ZLVcopyctype(env, lp, c.n == 2 ? "IC" : "ICC"), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_OPTIMALITYTARGET, 3), 0);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QTOLININD, c.qtolin), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 0);
    const PresolveState *ps = lp->presolve;
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->q_linearize, c.form == kLinearize ? 1 : 0);
    EXPECT_EQ(ps->q_by_ldl, c.form == kLdl ? 1 : 0);
    EXPECT_EQ(ps->q_by_cholesky, 0);
    EXPECT_EQ(ps->q_start != nullptr, c.form == kLinearize);
    EXPECT_EQ(ps->q_diag != nullptr, c.form != kLinearize);
    EXPECT_EQ(ps->hidden_1079, 0);
    if (c.form == kLdl) {
      EXPECT_GT(ps->ncols, c.n) << "the LDL' form adds columns";
    } else {
      EXPECT_EQ(ps->ncols, c.n);
    }
    preutil_free_presolve(inner(), lp);
    ASSERT_EQ(ZLVmipopt(env, lp), 0);
    const int stat = ZLVgetstat(env, lp);
    EXPECT_TRUE(stat == ZLV_STAT_MIP_OPTIMAL || stat == ZLV_STAT_MIP_OPTIMAL_TOLERANCE) << stat;
    double objval = 0.0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &objval), 0);
    EXPECT_NEAR(objval, -1.0, 1e-6);
  }
}

// x integer in [0, 10] with the row x <= 0, y in [0, 10], and the ball
// x^2 + y^2 <= 4: the basic presolve fixes x at 0, and a mixed-integer
// problem's cone plan is made against those bounds (x drops out of the
// cone); bit 53 of the second mask plans against the problem's bounds.
TEST_F(State, MixedIntegerConePlanUsesTheTightenedBounds) {
  for (const bool off : {false, true}) {
    const double obj[2] = {-1, -1}, rhs[1] = {0}, lb[2] = {0, 0}, ub[2] = {10, 10}, val[1] = {1};
    const int beg[2] = {0, 1}, cnt[2] = {1, 0}, ind[1] = {0};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyctype(env, lp, "IC"), 0);
    const int qi[2] = {0, 1};
    const double qv[2] = {1, 1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 4.0, 'L', nullptr, nullptr, qi, qi, qv, "ball"), 0);
    ASSERT_EQ(zlvparams_set_long(inner(), 2189, int64_t((uint64_t(1) << 49) | (off ? uint64_t(1) << 53 : 0))),
              0);
    PresolveState *ps = create(-1);
    ASSERT_NE(ps, nullptr);
    const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
    ASSERT_NE(pc, nullptr);
    ASSERT_GE(pc->ncols, 2);
    EXPECT_EQ(pc->colcnt[0], off ? 1 : 0) << off;
    EXPECT_EQ(pc->colcnt[1], 1) << off;
    EXPECT_EQ(pc->nmembers, off ? 2 : 1) << off;
    preutil_free_presolve(inner(), lp);
  }
}

// A mixed-integer problem whose quadratic equality leaves a column open is
// presolved on an aggregated working copy: creation looks for such an
// equality once, so that it costs what preparing the copy and creating
// the state on it cost, and no more.
TEST_F(State, OpenQuadraticEqualityIsLookedForOnce) {
  // min t + 2y, t - x^2 - 0.5 x y = 0, x + y >= 3, y integer.
  const double obj[3] = {1, 2, 0}, rhs[1] = {3}, lb[3] = {-1e20, 0, 0}, ub[3] = {1e20, 10, 3}, val[2] = {1, 1};
  const int beg[3] = {0, 0, 1}, cnt[3] = {0, 1, 1}, ind[2] = {0, 0};
  ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(env, lp, "CIC"), 0);
  const int li[1] = {0}, qr[2] = {2, 2}, qc[2] = {2, 1};
  const double lv[1] = {1}, qv[2] = {-1, -0.5};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 0.0, 'E', li, lv, qr, qc, qv, "def"), 0);
  DetClock *clock = detmt_env_clock(inner());
  auto ticks = [&](auto &&step) {
    const uint64_t before = clock->count;
    step();
    return clock->count - before;
  };
  const uint64_t whole = ticks([&] { EXPECT_NE(create(-1), nullptr); });
  preutil_free_presolve(inner(), lp);
  ZLVLP *working = nullptr;
  const uint64_t prepared = ticks([&] { EXPECT_EQ(preutil_prepare_working(inner(), lp, &working, 0, nullptr), 0); });
  ASSERT_NE(working, nullptr);
  ASSERT_NE(working, lp);
  const uint64_t on_copy =
      ticks([&] { EXPECT_EQ(preutil_create_presolve(inner(), lp, working, -1, 0, 0), 0); });
  ASSERT_NE(lp->presolve, nullptr);
  EXPECT_EQ(whole, prepared + on_copy);
  preutil_free_presolve(inner(), lp);
  ZLVfreeprob(env, &working);
}

// The cone form written into a new state, row by row: x^2 + y^2 + z <= 1
// takes two rows z1 + 0.5 z = 1 and z1 - z2 = 1 over a head z1 and a
// member z2; y, already in that cone, enters u^2 - (1 - 1e-14) y^2 <= 0 by
// a copy that is still the head; -2 s t beside squares gives one row with
// the pair's same signs for the head and one with opposite signs for a
// member; w^2 + x = 5 with w fixed at 2 is the equality row x = 1.
TEST_F(State, ConeFormRowsOfALinearPartACopiedHeadAndAProductPair) {
  // Columns x, y, z, u, s, t, p, q, w.
  const double obj[9] = {0, 0, -1, 0, 0, 0, 0, 0, 0};
  const double lb[9] = {-1e20, 0, -1e20, -1e20, 0, 0, -1e20, -1e20, 2};
  const double ub[9] = {1e20, 1e20, 1e20, 1e20, 1e20, 1e20, 1e20, 1e20, 2};
  ASSERT_EQ(ZLVnewcols(env, lp, 9, obj, lb, ub, nullptr, nullptr), 0);
  const int a[2] = {0, 1}, al[1] = {2};
  const double av[2] = {1, 1}, alv[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 2, 1.0, 'L', al, alv, a, a, av, "lin"), 0);
  const int b[2] = {3, 1};
  const double bv[2] = {1, -1 + 1e-14};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 0.0, 'L', nullptr, nullptr, b, b, bv, "copy"), 0);
  const int cr[3] = {6, 7, 4}, cc[3] = {6, 7, 5};
  const double cv[3] = {1, 1, -2};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 3, 0.0, 'L', nullptr, nullptr, cr, cc, cv, "pair"), 0);
  const int w[1] = {8}, wl[1] = {0};
  const double one[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(env, lp, 1, 1, 5.0, 'E', wl, one, w, w, one, "eq"), 0);
  PresolveState *ps = create(-1);
  ASSERT_NE(ps, nullptr);
  const auto *pc = static_cast<const PresolveCones *>(ps->cone_layer);
  ASSERT_NE(pc, nullptr);
  ASSERT_EQ(pc->nconeentry, 3);
  // Each new row's entries, by column.
  const int32_t m0 = pc->firstrow, n0 = pc->firstcol;
  std::vector<std::vector<std::pair<int32_t, double>>> rows(size_t(ps->nrows));
  for (int32_t j = 0; j < ps->ncols; ++j)
    for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k)
      rows[size_t(ps->col_rowidx[k])].push_back({j, ps->col_value[k]});
  auto head_of = [&](int32_t k) {
    for (int64_t e = pc->memberbeg[k]; e < pc->memberbeg[k + 1]; ++e)
      if (pc->members[e] < 0) return -pc->members[e] - 1;
    return -1;
  };
  // The linear part: N = 1, the head z1 and the member z2 the first two new
  // columns, its rows the first two new rows.
  const int32_t z1 = head_of(0);
  ASSERT_EQ(z1, n0);
  using Row = std::vector<std::pair<int32_t, double>>;
  EXPECT_EQ(rows[size_t(m0)], (Row{{2, 0.5}, {z1, 1.0}}));
  EXPECT_EQ(rows[size_t(m0 + 1)], (Row{{z1, 1.0}, {z1 + 1, -1.0}}));
  EXPECT_EQ(ps->sense[m0], 'E');
  EXPECT_DOUBLE_EQ(ps->rhs[m0], 1.0);
  EXPECT_DOUBLE_EQ(ps->rhs[m0 + 1], 1.0);
  EXPECT_EQ(ps->lb[z1], 0.0);
  EXPECT_EQ(ps->lb[z1 + 1], -1e20);
  // The copy of y, the head of the second cone: y - y' = 0.
  const int32_t yc = head_of(1);
  ASSERT_GE(yc, n0);
  EXPECT_EQ(ps->lb[yc], 0.0);
  EXPECT_EQ(rows[size_t(m0 + 2)], (Row{{1, 1.0}, {yc, -1.0}}));
  EXPECT_DOUBLE_EQ(pc->constant[1], 0.0);
  // The pair: its rows hold s and t with the same sign for the head, with
  // opposite signs for a member.
  const int32_t h = head_of(2);
  ASSERT_GE(h, n0);
  int same = 0, opposite = 0;
  for (int32_t i = m0 + 3; i < ps->nrows; ++i) {
    double vs = 0, vt = 0, vy = 0;
    int32_t y = -1;
    for (const auto &[j, v] : rows[size_t(i)]) {
      if (j == 4) vs = v;
      else if (j == 5) vt = v;
      else if (j >= n0) y = j, vy = v;
    }
    if (vs == 0 || vt == 0) continue;
    EXPECT_DOUBLE_EQ(vy, -2.0);
    if ((vs > 0) == (vt > 0)) {
      ++same;
      EXPECT_EQ(y, h);
    } else {
      ++opposite;
      EXPECT_NE(y, h);
      EXPECT_EQ(ps->lb[y], -1e20);
    }
  }
  EXPECT_EQ(same, 1);
  EXPECT_EQ(opposite, 1);
  const int32_t last = ps->nrows - 1;
  EXPECT_EQ(rows[size_t(last)], (Row{{0, 1.0}}));
  EXPECT_EQ(ps->sense[last], 'E');
  EXPECT_DOUBLE_EQ(ps->rhs[last], 1.0);
  EXPECT_EQ(pc->entrymap[3], -1);
  preutil_free_presolve(inner(), lp);
}

// A continuous QP whose Q columns are all fixed keeps its indefinite Q in
// every mode, with the note on the results channel (barrier display on);
// only the simplex modes make the strict test.
TEST_F(State, IndefiniteObjectiveOverFixedColumnsIsKeptWithTheNote) {
  const std::string note = "Note: Q in objective is not positive semi-definite.\n";
  ZLVCHANNELptr res, warn, err, log;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  std::string results;
  ASSERT_EQ(ZLVaddfuncdest(env, res, &results, collect), 0);
  for (const int mode : {1, 2, 4}) {
    SCOPED_TRACE(mode);
    const double obj[2] = {1, 0}, rhs[1] = {3}, lb[2] = {1, 1}, ub[2] = {1, 1}, val[2] = {1, 1};
    const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
    ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
    const ZLVNNZ qbeg[2] = {0, 2};
    const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
    const double q[4] = {-2, 0.5, 0.5, -2};
    ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qcnt, qind, q), 0);
    results.clear();
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, mode, 0, 0), 0);
    EXPECT_NE(results.find(note), std::string::npos) << results;
    EXPECT_EQ(lp->presolve->q_strict, mode != 4 ? 1 : 0);
    EXPECT_EQ(lp->presolve->q_convex, 0);
    preutil_free_presolve(inner(), lp);
  }
  ZLVdelfuncdest(env, res, &results, collect);
}

TEST_F(State, BasicPresolveOfCreationLeavesQuadraticProblemsAlone) {
  const Model m{{0, 0}, {1, 1}, {-1, -1}, {{1, 1}, {1, -1}}, "LE", {100, 0}, {}, ""};
  zlvparams_set_int(inner(), 1060, 1);
  for (const bool quadratic : {false, true}) {
    ASSERT_EQ(load(env, lp, m), 0);
    if (quadratic) {
      ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 1.0), 0);
    }
    PresolveState *ps = create(2);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->row_count[0] < 0, !quadratic) << quadratic;
    EXPECT_EQ(ps->rows_removed, quadratic ? 0 : 1) << quadratic;
  }
}

// x + y <= 4 with x in [0, 10], y in [3, 10]: the basic presolve bounds x by
// 1 and y by 4. A mixed-integer copy keeps those bounds and counts them; an
// LP's copy has the problem's bounds.
TEST_F(State, BoundsOfTheBasicPresolveAreKeptForMixedIntegerCopiesOnly) {
  zlvparams_set_int(inner(), 1060, 1);
  for (const std::string types : {"", "CI"}) {
    const Model m{{0, 3}, {10, 10}, {-1, -2}, {{1, 1}}, "L", {4}, {}, types};
    ASSERT_EQ(load(env, lp, m), 0);
    PresolveState *ps = create(2);
    ASSERT_NE(ps, nullptr);
    const bool mip = !types.empty();
    EXPECT_EQ(ps->ub[0], mip ? 1 : 10) << types;
    EXPECT_EQ(ps->ub[1], mip ? 4 : 10) << types;
    EXPECT_EQ(ps->bounds_tightened, mip ? 2 : 0) << types;
  }
}

// The same model with a quadratic row x^2 + y^2 <= 50: a mixed-integer
// copy starts from the bounds the basic presolve derived for the cone
// conversion (x <= 1, y <= 4), an LP's copy from the problem's.
TEST_F(State, TightenedBoundsOfTheQuadraticConversionStartTheMixedIntegerCopy) {
  for (const std::string types : {"", "CI"}) {
    const Model m{{0, 3}, {10, 10}, {-1, -2}, {{1, 1}}, "L", {4}, {}, types};
    ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "qc");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(load(env, lp, m), 0);
    const int qr[2] = {0, 1}, qc[2] = {0, 1};
    const double qv[2] = {1, 1};
    ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 2, 50, 'L', nullptr, nullptr, qr, qc, qv, "q"), 0);
    PresolveState *ps = create(2);
    ASSERT_NE(ps, nullptr);
    const bool mip = !types.empty();
    EXPECT_EQ(ps->ub[0], mip ? 1 : 10) << types;
    EXPECT_EQ(ps->ub[1], mip ? 4 : 10) << types;
    EXPECT_EQ(ps->lb[1], 3) << types;
  }
}

// The presolved problem of a node problem of the search is a node problem
// of the same kind; other problems' presolved problems keep their plain
// types.
TEST_F(State, PresolvedProblemOfANodeProblemIsANodeProblem) {
  struct Case {
    int32_t type;
    bool quad;
    int32_t presolved;
  };
  const Case cases[] = {{ZLV_PROB_LP, false, ZLV_PROB_LP},
                        {ZLV_PROB_NODELP, false, ZLV_PROB_NODELP},
                        {ZLV_PROB_QP, true, ZLV_PROB_QP},
                        {ZLV_PROB_NODEQP, true, ZLV_PROB_NODEQP}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    int st = 0;
    lp = ZLVcreateprob(env, &st, "node");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(load(env, lp, small()), 0);
    if (c.quad) {
      const double q[3] = {2, 0, 1};
      ASSERT_EQ(ZLVcopyqpsep(env, lp, q), 0);
    }
    lp->probtype = c.type;
    PresolveState *ps = create();
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(preutil_build_presolved(inner(), lp), 0);
    ASSERT_NE(ps->presolved, nullptr);
    EXPECT_EQ(ps->presolved->probtype, c.presolved);
  }
}

// The build keeps a row whose count is 0 (empty, not removed) in its place
// but copies no entry in it, renumbers rows and columns densely past a
// removed row and column, and makes an integer column on [0, 1] binary.
TEST_F(State, BuildKeepsEmptyRowsAndMakesUnitIntegersBinary) {
  // Rows: x0 + 2 x1 + x3 <= 4, 3 x0 + x2 >= 1, x1 + x2 + x3 <= 9.
  const Model m{{0, 0, 0, 0},
                {1, 5, 2, 1},
                {1, 1, 1, 1},
                {{1, 2, 0, 1}, {3, 0, 1, 0}, {0, 1, 1, 1}},
                "LGL",
                {4, 1, 9},
                {},
                "ICIC"};
  ASSERT_EQ(load(env, lp, m), 0);
  PresolveState *ps = create();
  ASSERT_NE(ps, nullptr);
  ps->row_count[0] = -1;  // removed
  ps->row_count[1] = 0;   // empty, kept
  ps->col_count0[3] = -1; // removed
  ps->col_code[3] = -3;
  ASSERT_EQ(preutil_build_presolved(inner(), lp), 0);
  ASSERT_NE(ps->presolved, nullptr);
  const LpData *d = ps->presolved->lpdata;
  ASSERT_EQ(d->rows, 2);
  ASSERT_EQ(d->cols, 3);
  EXPECT_EQ(ps->row_code[0], -1);
  EXPECT_EQ(ps->row_code[1], 0);
  EXPECT_EQ(ps->row_code[2], 1);
  EXPECT_EQ(ps->col_code[3], -3);
  EXPECT_EQ(std::string(d->sense, d->sense + 2), "GL");
  // Only the entries of the last row are copied, at its new index 1.
  const int32_t expect_cnt[3] = {0, 1, 1};
  for (int32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(d->matcnt[c], expect_cnt[c]);
    if (expect_cnt[c] > 0) {
      EXPECT_EQ(d->matind[d->matbeg[c]], 1);
    }
  }
  ASSERT_NE(d->ctype, nullptr);
  EXPECT_EQ(std::string(d->ctype, d->ctype + 3), "BCI");
}

TEST_F(State, EmptyProblemGetsCapacitiesOfOne) {
  PresolveState *ps = create();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->row_capacity, 1);
  EXPECT_EQ(ps->col_capacity, 1);
  EXPECT_EQ(ps->nnz_capacity, 1);
}

TEST_F(State, ProtectedColumnsAreLocked) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const int idx[] = {2, 0};
  ASSERT_EQ(ZLVcopyprotected(env, lp, 2, idx), 0);
  PresolveState *ps = create();
  ASSERT_NE(ps->col_lock, nullptr);
  for (int32_t j = 0; j < ps->ncols; ++j)
    EXPECT_EQ(ps->col_lock[j] & PRESOLVE_LOCK_PROTECTED, j == 0 || j == 2 ? 1 : 0) << j;
}

TEST_F(State, FreeingWhileAChangeIsCarriedLeavesTheState) {
  ASSERT_EQ(load(env, lp, small()), 0);
  PresolveState *ps = create();
  ps->updatable = 2;
  preutil_free_presolve(inner(), lp);
  EXPECT_EQ(lp->presolve, ps);
  // Nor does creation replace it.
  EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 1003);
  EXPECT_EQ(lp->presolve, ps);
  ps->updatable = 0;
  // A model change frees the state.
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  EXPECT_EQ(lp->presolve, nullptr);
  // Freeing a problem without a state is harmless.
  preutil_free_presolve(inner(), lp);
  preutil_free_presolve(inner(), nullptr);
}

// A general-constraint block reads as none while the state is made and is
// back on the problem afterwards; a given working problem whose block still
// holds constraints not linearised is refused, since the copy would lose
// them.
TEST_F(State, GeneralConstraintBlockIsSetAsideDuringCreation) {
  Model m = small();
  m.ctype = "IBC";
  ASSERT_EQ(load(env, lp, m), 0);
  // An empty block, as the semi-continuous reformulation leaves one.
  ASSERT_EQ(mipbblin_gc_block_ensure(inner(), lp), 0);
  GconstrBlock *block = lp->lpdata->gconstr;
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->total, 0);
  PresolveState *ps = create(1);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->ncols, 4);
  EXPECT_EQ(lp->lpdata->gconstr, block);

  int st = 0;
  ZLVLP *w = ZLVcreateprob(env, &st, "w");
  ASSERT_EQ(load(env, w, m), 0);
  const int ind[] = {0};
  const double val[] = {1};
  ASSERT_EQ(ZLVaddindconstr(env, w, 1, 0, 1, 2.0, 'L', ind, val, "i"), 0);
  EXPECT_EQ(preutil_create_presolve(inner(), lp, w, 1, 0, 0), 1003);
  EXPECT_EQ(lp->presolve, nullptr);
  EXPECT_EQ(mipbblin_gc_total(inner(), w), 1);
  ZLVfreeprob(env, &w);
}

// A continuous problem's general constraints cannot be linearised (no
// column may become binary): they are refused, not dropped.
TEST_F(State, ContinuousProblemWithGeneralConstraintsIsRefused) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const int ind[] = {0};
  const double val[] = {1};
  ASSERT_EQ(constraints_add_indicator(inner(), lp, 1, 0, 1, 'L', 2.0, 0.0, ind, val, 1, "i"), 0);
  lp->probtype = ZLV_PROB_LP;
  ZLVLP *w = nullptr;
  EXPECT_EQ(preutil_prepare_working(inner(), lp, &w, 0, nullptr), 3003);
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, 0), 3003);
  EXPECT_EQ(mipbblin_gc_total(inner(), lp), 1);
}

// The indicator set of a continuous problem is its own working problem's
// and is copied into the state, its columns locked; a node problem's set
// serves the search's propagation alone. The set is the one a presolved
// problem carries: z = x2 (fixed at 1) -> x0 <= 2 with its big-M row
// x0 + 8 z <= 10; the optimum of min -x0 is -2 with and without presolve.
TEST_F(State, ContinuousIndicatorSetIsCopied) {
  const Model m{{0, 0, 1}, {10, 10, 1}, {-1, 0, 0}, {{1, 1, 0}, {1, 0, 8}}, "LL", {8, 10}, {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  IndicatorSet *set = nullptr;
  ASSERT_EQ(mipivar_create(inner(), 1, &set), 0);
  ASSERT_EQ(mipivar_add(inner(), set, 2, 0, 0, 'L', 2.0, 1, nullptr), 0);
  lp->lpdata->indset = set;
  ZLVLP *w = nullptr;
  ASSERT_EQ(preutil_prepare_working(inner(), lp, &w, 0, nullptr), 0);
  EXPECT_EQ(w, lp);
  PresolveState *ps = create();
  ASSERT_NE(ps, nullptr);
  const auto *copy = static_cast<const IndicatorSet *>(ps->ind_copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 1);
  ASSERT_NE(ps->col_lock, nullptr);
  EXPECT_NE(ps->col_lock[0], 0);
  EXPECT_NE(ps->col_lock[2], 0);
  EXPECT_EQ(ps->col_lock[1], 0);
  lp->probtype = ZLV_PROB_NODELP;
  EXPECT_EQ(create()->ind_copy, nullptr);
  lp->probtype = ZLV_PROB_LP;
  preutil_free_presolve(inner(), lp);
  for (int preind : {0, 1}) {
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, preind), 0);
    ASSERT_EQ(ZLVlpopt(env, lp), 0) << preind;
    ASSERT_EQ(ZLVgetstat(env, lp), 1) << preind;
    double z = 0, x0 = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
    ASSERT_EQ(ZLVgetx(env, lp, &x0, 0, 0), 0);
    EXPECT_NEAR(z, -2, 1e-9) << preind;
    EXPECT_NEAR(x0, 2, 1e-9) << preind;
    ASSERT_EQ(ZLVchgobjsen(env, lp, 1), 0);  // a change: the next solve starts afresh
  }
}

// The Benders form: the basic reductions alone (whatever the masks of
// hidden parameters 1504 to 1506 hold), the partition copied, and mode -1
// for a mixed-integer problem.
TEST_F(State, BendersFormCopiesThePartition) {
  Model m = small();
  m.ctype = "IBC";
  ASSERT_EQ(load(env, lp, m), 0);
  for (int id : {1504, 1505, 1506}) zlvparams_set_long(inner(), id, 0);
  EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, 13, 0, 0), 1004);  // no partition
  auto partition = [&] {
    ASSERT_EQ(zlvbenders_new_partition(inner(), &lp->benders), 0);
    lp->benders->assignment =
        static_cast<int32_t *>(zlvsys_calloc(inner()->allocator, 3, sizeof(int32_t)));
    ASSERT_NE(lp->benders->assignment, nullptr);
    lp->benders->flags |= 1;
    lp->benders->assignment[1] = 1;
    lp->benders->assignment[2] = 2;
  };
  partition();
  PresolveState *ps = create(13);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->mode, -1);
  EXPECT_EQ(ps->mask1, PRESOLVE_BASIC_MASK1);
  EXPECT_EQ(ps->mask2, PRESOLVE_BASIC_MASK2);
  EXPECT_EQ(ps->mask3, PRESOLVE_BASIC_MASK3);
  // The range column of the ranged row joins the master.
  ASSERT_EQ(ps->benders_part_len, 4);
  ASSERT_NE(ps->benders_part, nullptr);
  for (int32_t j = 0; j < 4; ++j) EXPECT_EQ(ps->benders_part[j], j < 3 ? j : 0) << j;
  // Bits the parameters set stay set.
  zlvparams_set_long(inner(), 1504, 0x4);
  EXPECT_EQ(create(13)->mask1, PRESOLVE_BASIC_MASK1 | 0x4);
  // Hidden parameter 2180 at its default -1 is stored as 4 in this mode only.
  EXPECT_EQ(create(13)->hidden_2180, 4);
  EXPECT_EQ(create(-1)->hidden_2180, -1);
  // A continuous problem keeps mode 13 and never forms the dual, whatever
  // the dual parameter says.
  ASSERT_EQ(ZLVchgprobtype(env, lp, ZLV_PROB_LP), 0);
  if (lp->benders == nullptr || lp->benders->assignment == nullptr) partition();
  zlvparams_set_int(inner(), ZLV_PARAM_PREDUAL, 1);
  zlvparams_set_int(inner(), ZLV_PARAM_REDUCE, 1);
  ps = create(13);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->mode, 13);
  EXPECT_EQ(ps->dual_mode, -1);
}

TEST_F(State, StatusMappings) {
  const int in[] = {11, 25, 13, 0, 1, 1001, 12};
  const int out[] = {1123, 1124, 1106, 0, 1, 1001, 12};
  for (size_t k = 0; k < sizeof(in) / sizeof(in[0]); ++k)
    EXPECT_EQ(preutil_limit_status_to_error(in[k]), out[k]);
  uint64_t mask = 0, masks[2] = {0, 0};
  preutil_mask_basic_reductions(&mask);
  preutil_mask_basic_mip_reductions(masks);
  EXPECT_EQ(mask, 0xfffffffffe189003ULL);
  EXPECT_EQ(masks[0], 0xdf1cb08f010f9003ULL);
  EXPECT_EQ(masks[1], 0xfffff9700047efdfULL);
  EXPECT_EQ(preutil_shared_empty_par()->threads, 0);
}

TEST_F(State, EveryFailedAllocationOfCreationIsFreed) {
  Model m = small();
  m.ctype = "ICC";
  ASSERT_EQ(load(env, lp, m), 0);
  const char *cn[] = {"a", "b", "c"};
  ASSERT_EQ(ZLVchgcolname(env, lp, 3, std::vector<int>{0, 1, 2}.data(), const_cast<char **>(cn)), 0);
  const int idx[] = {1};
  ASSERT_EQ(ZLVcopyprotected(env, lp, 1, idx), 0);
  // Each allocation fails in turn: creation answers 1001, or 0 where the
  // first record-pool blocks are left to be made on first use or the two
  // row-removal notes are done without; the blocks it made are all freed
  // with the state.
  ZLVENV *e = inner();
  Allocator *own = e->allocator;
  zelvo_test::FailAllocator fa;
  int64_t runs = 0, fallbacks = 0;
  for (int64_t k = 1;; ++k) {
    const int64_t f0 = fa.failures();
    fa.set_fail_at(fa.requests() + k);
    e->allocator = fa.get();
    const int s = preutil_create_presolve(e, lp, nullptr, 2, 0, 0);
    const bool failed = fa.failures() > f0;
    preutil_free_presolve(e, lp);
    e->allocator = own;
    fa.set_fail_at(0);
    EXPECT_EQ(fa.live(), 0) << k;
    if (!failed) {
      EXPECT_EQ(s, 0);
      break;
    }
    if (s == 0) {
      ++fallbacks;
    } else {
      EXPECT_EQ(s, 1001) << k;
    }
    ++runs;
  }
  EXPECT_EQ(fallbacks, 8);
  EXPECT_GT(runs, 20);
}

// ---- Evaluators ------------------------------------------------------------------

class Evaluators : public State {};

TEST_F(Evaluators, SlacksObjectiveAndReducedCosts) {
  // Ranged row 1 <= x0 + x1 <= 4 at activity 6 reports activity - rhs.
  ASSERT_EQ(load(env, lp, small()), 0);
  ASSERT_EQ(ZLVchgobjoffset(env, lp, 0.5), 0);
  const double x[] = {2, 4, 1, 0};
  double s[3];
  ASSERT_EQ(ZLVslackfromx(env, lp, x, s), 0);
  EXPECT_EQ(s[0], 6 - 1);
  EXPECT_EQ(s[1], 6 - (4 + 4e-14 + 1));
  EXPECT_EQ(s[2], -2 - (4 - 1));
  EXPECT_DOUBLE_EQ(ZLVEobjfromx(lp, x), 2 + 8 + 3 + 0.5);
  const double pi[] = {1, -1, 2};
  double dj[3];
  ASSERT_EQ(ZLVdjfrompi(env, lp, pi, dj), 0);
  EXPECT_DOUBLE_EQ(dj[0], 1 - (1 - 2));
  EXPECT_DOUBLE_EQ(dj[1], 2 - (1 - 1e-14 + 2));
  EXPECT_DOUBLE_EQ(dj[2], 3 - (-1 - 2));
  // A pending change is seen by the evaluators that sync.
  ASSERT_EQ(ZLVchgcoef(env, lp, 2, 0, 5), 0);
  ASSERT_EQ(ZLVslackfromx(env, lp, x, s), 0);
  EXPECT_EQ(s[2], -2 - (10 + 4 - 1));
}

TEST_F(Evaluators, ProblemWithoutColumns) {
  Model m{{}, {}, {}, {{}, {}}, "LE", {3, -1}, {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(ZLVchgobjoffset(env, lp, 7), 0);
  double s[2] = {0, 0};
  const double none = 0;
  ASSERT_EQ(ZLVslackfromx(env, lp, &none, s), 0);
  EXPECT_EQ(s[0], 3);
  EXPECT_EQ(s[1], -1);
  EXPECT_EQ(ZLVEobjfromx(lp, &none), 7);
}

TEST_F(Evaluators, ChecksOfTheBodies) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const double x[] = {1, 1, 1}, pi[] = {0, 0, 0};
  double out[3];
  EXPECT_EQ(ZLVqpdjfrompi(env, lp, pi, x, out), 5004);
  EXPECT_NE(printed().find("5004"), std::string::npos);
  EXPECT_EQ(ZLVslackfromx(env, lp, nullptr, out), 1004);
  EXPECT_EQ(ZLVdjfrompi(env, lp, pi, nullptr), 1004);
  EXPECT_EQ(ZLVslackfromx(env, nullptr, x, out), 1009);
  printed();
  EXPECT_EQ(ZLVEobjfromx(nullptr, x), 0.0);
  EXPECT_EQ(ZLVEobjfromx(reinterpret_cast<ZLVLP *>(&errors), x), 0.0);
  EXPECT_EQ(printed(), "");
  // Inside an informational callback only the slacks are computed.
  env_mark_info_callback(inner());
  EXPECT_EQ(ZLVslackfromx(env, lp, x, out), 0);
  EXPECT_EQ(out[2], -2 - 0);
  EXPECT_EQ(ZLVdjfrompi(env, lp, pi, out), 1804);
  inner()->callback_state = 0;
}

TEST_F(Evaluators, StartOfValuesAloneDerivesSlacksAndReducedCosts) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const double x[] = {1, 2, 3}, pi[] = {1, 0, -1};
  ASSERT_EQ(ZLVcopystart(env, lp, nullptr, nullptr, x, nullptr, nullptr, pi), 0);
  const BasisRecord *b = lp->basis;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->rowval[1], 6 - (2 + 2e-14 + 3));
  EXPECT_EQ(b->rowval[2], -(-2 - (2 - 3)));  // 'G' row stored negated
  EXPECT_DOUBLE_EQ(b->dj[2], 3 - 1);
}

// ---- Protected columns ---------------------------------------------------------

class Protected : public State {};

TEST_F(Protected, RoundTripSizeQueryAndClear) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const int idx[] = {2, 0};
  ASSERT_EQ(ZLVcopyprotected(env, lp, 2, idx), 0);
  int cnt = -1, got[3] = {-1, -1, -1}, surplus = 0;
  EXPECT_EQ(ZLVgetprotected(env, lp, &cnt, got, 0, &surplus), 1207);
  EXPECT_EQ(printed(), "");
  EXPECT_EQ(surplus, -2);
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(ZLVgetprotected(env, lp, &cnt, got, 1, &surplus), 1207);
  EXPECT_NE(printed().find("1207"), std::string::npos);
  ASSERT_EQ(ZLVgetprotected(env, lp, &cnt, got, 3, &surplus), 0);
  EXPECT_EQ(cnt, 2);
  EXPECT_EQ(surplus, 1);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(ZLVcopyprotected(env, lp, 0, nullptr), 0);
  ASSERT_EQ(ZLVgetprotected(env, lp, &cnt, got, 3, &surplus), 0);
  EXPECT_EQ(cnt, 0);
  EXPECT_EQ(surplus, 3);
}

TEST_F(Protected, BadArgumentsAreRefusedWithTheDataCheckOff) {
  ASSERT_EQ(load(env, lp, small()), 0);
  zlvparams_set_int(inner(), ZLV_PARAM_DATACHECK, 0);
  struct Case {
    int cnt;
    std::vector<int> idx;
    int status;
  };
  for (const Case &c : {Case{2, {0, 3}, 1201}, Case{1, {-1}, 1201}, Case{-1, {0}, 1003}}) {
    EXPECT_EQ(ZLVcopyprotected(env, lp, c.cnt, c.idx.data()), c.status);
    EXPECT_EQ(lp->protected_vars, nullptr);
  }
  // A repeated index is refused under the data check only.
  const int twice[] = {1, 1};
  EXPECT_EQ(ZLVcopyprotected(env, lp, 2, twice), 0);
  ASSERT_NE(lp->protected_vars, nullptr);
  EXPECT_EQ(lp->protected_vars->count, 2);
  EXPECT_EQ(ZLVcopyprotected(env, lp, 0, nullptr), 0);
  zlvparams_set_int(inner(), ZLV_PARAM_DATACHECK, 1);
  EXPECT_EQ(ZLVcopyprotected(env, lp, 2, twice), 1222);
  EXPECT_EQ(lp->protected_vars, nullptr);
  zlvparams_set_int(inner(), ZLV_PARAM_DATACHECK, 0);
  EXPECT_EQ(ZLVcopyprotected(env, lp, 1, nullptr), 1004);
  int surplus = 0;
  EXPECT_EQ(ZLVgetprotected(env, lp, nullptr, nullptr, 0, nullptr), 1004);
  EXPECT_EQ(ZLVgetprotected(env, lp, nullptr, nullptr, 2, &surplus), 1004);
}

TEST_F(Protected, ARefusedListKeepsThePreviousOne) {
  ASSERT_EQ(load(env, lp, small()), 0);
  const int idx[] = {2, 0};
  ASSERT_EQ(ZLVcopyprotected(env, lp, 2, idx), 0);
  const int bad[] = {0, 3};
  EXPECT_EQ(ZLVcopyprotected(env, lp, 2, bad), 1201);
  EXPECT_EQ(ZLVcopyprotected(env, lp, 1, nullptr), 1004);
  int cnt = 0, got[3] = {-1, -1, -1}, surplus = 0;
  ASSERT_EQ(ZLVgetprotected(env, lp, &cnt, got, 3, &surplus), 0);
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 0);
}

TEST_F(Protected, RenumberedAfterColumnDeletions) {
  Model m = small();
  for (auto &r : m.rows) r.resize(5, 0);
  m.lb = {0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 1, 1};
  m.obj = {1, 1, 1, 1, 1};
  ASSERT_EQ(load(env, lp, m), 0);
  const int idx[] = {0, 2, 3, 4};
  ASSERT_EQ(ZLVcopyprotected(env, lp, 4, idx), 0);
  ASSERT_EQ(ZLVdelcols(env, lp, 1, 2), 0);  // 0 3 4 -> 0 1 2
  int cnt = 0, got[4], surplus = 0;
  ASSERT_EQ(ZLVgetprotected(env, lp, &cnt, got, 4, &surplus), 0);
  ASSERT_EQ(cnt, 3);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 1);
  EXPECT_EQ(got[2], 2);
  int del[] = {0, 1, 0};
  ASSERT_EQ(ZLVdelsetcols(env, lp, del), 0);  // 0 1 2 -> 0 1
  ASSERT_EQ(ZLVgetprotected(env, lp, &cnt, got, 4, &surplus), 0);
  ASSERT_EQ(cnt, 2);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 1);
}

}  // namespace

namespace {

TEST(Outcome, StatusAndVerdictMappings) {
  const int in[][3] = {{2, 0, 1118}, {3, 0, 1117}, {4, 0, 1101}, {11, 0, 1123}, {13, 0, 1106},
                       {25, 0, 1124}, {107, 0, 107}, {107, 1, 1123}, {103, 1, 1117},
                       {114, 1, 1106}, {119, 1, 1101}, {132, 1, 1124}, {1, 1, 1}};
  for (const auto &c : in) EXPECT_EQ(preutil_status_to_error(c[0], c[1]), c[2]) << c[0];
}

class OutcomeFixture : public EnvFixture {};

TEST_F(OutcomeFixture, VerdictsBecomeSolutionStatuses) {
  struct Case {
    double lb, cost;
    int code, status;
  };
  for (const Case &c : {Case{0, 0, 1101, 3}, Case{-INF, 1, 1101, 4}, Case{-INF, 0, 1101, 3},
                        Case{0, 1, 1117, 3}, Case{0, 1, 1118, 2}, Case{0, 1, 1106, 13},
                        Case{0, 1, 1123, 11}, Case{0, 1, 1124, 25}}) {
    ASSERT_EQ(load(env, lp, {{c.lb}, {5}, {c.cost}, {}, "", {}, {}, ""}), 0);
    EXPECT_EQ(preutil_presolve_outcome(inner(), lp, c.code), 0);
    EXPECT_EQ(lp->solstat, c.status) << c.code << " " << c.lb;
  }
  EXPECT_EQ(preutil_presolve_outcome(inner(), lp, 1001), 1001);
  EXPECT_EQ(preutil_presolve_outcome_mip(lp, 1117, nullptr), 0);
  EXPECT_EQ(lp->solstat, 103);
  EXPECT_EQ(preutil_presolve_outcome_mip(lp, 1001, nullptr), 1001);
  EXPECT_TRUE(preutil_dual_reductions_allowed(inner()));
}

// A search that kept an incumbent gives the "with solution" statuses.
TEST_F(OutcomeFixture, MipVerdictsWithAnIncumbent) {
  ASSERT_EQ(load(env, lp, {{0, 0}, {1, 1}, {1, 1}, {{1, 1}}, "L", {1}, {}, "BB"}), 0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  ASSERT_NE(mipincum_has_mip_data(lp), 0);
  const int in[][2] = {{1117, 101}, {106, 105}, {1123, 107}, {1106, 113}, {1124, 131},
                       {1101, 101}, {1118, 118}};
  for (const auto &c : in) {
    EXPECT_EQ(preutil_presolve_outcome_mip(lp, c[0], nullptr), 0) << c[0];
    EXPECT_EQ(lp->solstat, c[1]) << c[0];
  }
}

int abort_now(const ZLVENV *, void *, int wherefrom, void *handle) {
  *static_cast<int *>(handle) = wherefrom;
  return 1;
}

TEST_F(OutcomeFixture, AnAbortingCallbackEndsTheAggregator) {
  Model m{{-INF, 0, -INF, 0}, {INF, 5, INF, 5}, {}, {{1, 1, 0, 0}, {0, 0, 1, 1}}, "EE", {1, 2},
          {}, ""};
  ASSERT_EQ(load(env, lp, m), 0);
  ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  int seen = 0;
  ASSERT_EQ(callback_setinfocallbackfunc(inner(), abort_now, &seen), 0);
  EXPECT_EQ(aggregat_aggregate(inner(), lp, &lp->presolve->timer, 0), 1106);
  EXPECT_EQ(seen, 7);
  EXPECT_LE(lp->presolve->agg_substitutions, 1);
  ASSERT_EQ(callback_setinfocallbackfunc(inner(), nullptr, nullptr), 0);
}

}  // namespace

namespace {

int g_task_runs = 0;
void count_task(void *) { ++g_task_runs; }

}  // namespace

// Lending workers of a parallel record: at most max of its threads get the
// task with their slice of the user data, the caller's tick count and a
// copy of the caller's limit frame; returning them retires the loan.
// Creation makes the parallel record only when asked, with at least two
// threads for the presolve task; hidden parameter 1154 caps the count (-1:
// no record). The shared empty record is left alone by freeing.
TEST_F(State, ParallelRecordOfCreation) {
  ASSERT_EQ(load(env, lp, small()), 0);
  ASSERT_EQ(zlvparams_set_int(inner(), ZLV_PARAM_THREADS, 3), 0);
  struct Case {
    int allowed, cap, threads;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 3}, Case{1, 2, 2}, Case{1, 1, 0}, Case{1, -1, 0}}) {
    ASSERT_EQ(zlvparams_set_int(inner(), 1154, c.cap), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, -1, 0, c.allowed), 0);
    PresolvePar *par = lp->presolve->par;
    ASSERT_NE(par, nullptr);
    EXPECT_EQ(par->threads, c.threads) << c.allowed << "," << c.cap;
    if (c.threads == 0) {
      EXPECT_EQ(par, preutil_shared_empty_par());
      continue;
    }
    for (int32_t i = 0; i < c.threads; ++i) EXPECT_NE(par->clocks[i], nullptr) << i;
    EXPECT_NE(par->sync, nullptr);
    int data[3] = {};
    EXPECT_EQ(preutil_par_lend(inner(), par, count_task, data, sizeof(int), 8), c.threads);
    preutil_par_return(inner(), par);
  }
  preutil_free_presolve(inner(), lp);
  EXPECT_EQ(preutil_shared_empty_par()->threads, 0);
}

TEST_F(State, ParallelRecordLendsAndRetiresWorkers) {
  PresolveParTask tasks[3] = {};
  DetClock clocks[3] = {};
  DetClock *clock_ptrs[3] = {&clocks[0], &clocks[1], &clocks[2]};
  LimitFrame frames[3] = {};
  PresolvePar par{};
  par.threads = 3;
  par.tasks = tasks;
  par.clocks = clock_ptrs;
  par.workers = frames;
  LimitFrame outer{};
  callback_limits_push(inner(), &outer, 100.0, 1e75);
  detmt_charge(inner(), 5000);
  int data[4] = {};
  const int32_t n = preutil_par_lend(inner(), &par, count_task, data, sizeof(int), 2);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(par.uses, 1);
  EXPECT_EQ(par.active, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(tasks[i].function, count_task) << i;
    EXPECT_EQ(tasks[i].user_data, &data[i]) << i;
    EXPECT_EQ(clocks[i].count, detmt_env_clock(inner())->count) << i;
    EXPECT_EQ(frames[i].deadline, inner()->limit_head->deadline) << i;
  }
  EXPECT_EQ(tasks[2].function, nullptr);
  EXPECT_EQ(frames[2].deadline, 0.0);
  preutil_par_return(inner(), &par);
  EXPECT_EQ(par.uses, 0);
  EXPECT_EQ(par.active, 0);
  callback_limits_pop(inner());
}

// The global target belongs to the mixed-integer search: a continuous
// problem's state with an indefinite Q is refused with 3003 outside the
// simplex modes too, while the QP optimizer hands the problem to that
// search, which solves it (-6 at a vertex).
TEST_F(State, GlobalTargetRefusesAContinuousIndefiniteState) {
  const double obj[2] = {0, 0}, rhs[1] = {0}, lb[2] = {-1, -1}, ub[2] = {2, 2}, val[2] = {1, 1};
  const int beg[2] = {0, 1}, cnt[2] = {1, 1}, ind[2] = {0, 0};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
  const ZLVNNZ qbeg[2] = {0, 2};
  const int qcnt[2] = {2, 2}, qind[4] = {0, 1, 0, 1};
  const double q[4] = {-2, 0.5, 0.5, -2};
  ASSERT_EQ(ZLVcopyquad(env, lp, qbeg, qcnt, qind, q), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_OPTIMALITYTARGET, 3), 0);
  for (const int mode : {-1, 1, 4}) {
    EXPECT_EQ(preutil_create_presolve(inner(), lp, nullptr, mode, 0, 0), 3003) << mode;
    preutil_free_presolve(inner(), lp);
  }
  ASSERT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double o = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &o), 0);
  EXPECT_NEAR(o, -6.0, 1e-6);
}
