// The LP infeasibility finder on small models: crossing columns, reuse of
// a stored record, screening by the stored solution, the single-row test
// (its threshold, infinite bounds, priorities, ranged rows), the partial
// record of a stopped analysis, and the infeasibility LP's rows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/conflict_fixture.h"
#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/newiis.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"

using conflictfix::Env;
using conflictfix::kInf;

namespace {

struct Model {
  std::vector<double> lb, ub;
  std::vector<char> ctype;
  std::vector<char> sense;
  std::vector<double> rhs, rng;
  std::vector<std::vector<std::pair<int, double>>> rows;
};

void load(Env &e, const Model &m) {
  const int n = int(m.lb.size());
  std::vector<double> obj(size_t(n), 0.0);
  ASSERT_EQ(ZLVnewcols(e.env, e.lp, n, obj.data(), m.lb.data(), m.ub.data(),
                       m.ctype.empty() ? nullptr : m.ctype.data(), nullptr),
            0);
  for (size_t i = 0; i < m.rows.size(); ++i) {
    std::vector<int> ind;
    std::vector<double> val;
    for (auto [j, v] : m.rows[i]) ind.push_back(j), val.push_back(v);
    const ZLVNNZ beg = 0;
    ASSERT_EQ(ZLVaddrows(e.env, e.lp, 0, 1, int(ind.size()), &m.rhs[i], &m.sense[i], &beg,
                         ind.data(), val.data(), nullptr, nullptr),
              0);
  }
  if (!m.rng.empty())
    for (int i = 0; i < int(m.rng.size()); ++i) ZLVchgrngval(e.env, e.lp, 1, &i, &m.rng[size_t(i)]);
}

struct Result {
  int status = -1;
  int nrows = -1, ncols = -1;
  IisRecord *rec = nullptr;
};

Result analyze(Env &e, const int32_t *prio = nullptr, int rowtest = 1) {
  Result r;
  r.status = newiis_analyze(e.env, e.lp, &r.nrows, &r.ncols, 1, 0, rowtest, prio, &r.rec);
  return r;
}

// Keeps the record on the problem as the refiner does.
void keep(Env &e, Result &r) {
  if (r.rec != nullptr) {
    ASSERT_EQ(newiis_keep_record(e.env, e.lp, r.rec), 0);
  }
}

TEST(Newiis, CrossingColumns) {
  struct Case {
    char type;
    double lb, ub;
    bool crosses;
  } cases[] = {{'C', 3, 2, true}, {'S', 5, 3, false}, {'C', 2, 2 - 1e-7, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(1, k.type) + std::to_string(k.lb));
    Env e;
    // x0 (the case) and x1 >= 2 in x0 + x1 <= 1: the row is infeasible
    // for every case, so a case that does not cross gives rows.
    Model m{{k.lb, 2}, {k.ub, kInf}, {k.type, 'C'}, {'L'}, {1}, {}, {{{0, 1}, {1, 1}}}};
    load(e, m);
    Result r = analyze(e, nullptr, 0);
    ASSERT_EQ(r.status, 0);
    ASSERT_NE(r.rec, nullptr);
    if (k.crosses) {
      EXPECT_EQ(r.nrows, 0);
      EXPECT_EQ(r.ncols, 1);
      EXPECT_EQ(r.rec->colind[0], 0);
      EXPECT_EQ(r.rec->colstat[0], 3);
      EXPECT_EQ(r.rec->kind, 1);
    } else {
      EXPECT_EQ(r.nrows, 1);
    }
    newiis_free_record(e.env, &r.rec);
  }
}

TEST(Newiis, StoredRecordIsReusedUnlessAdvanceIsOffOrItsStampDiffers) {
  Env e;
  Model m{{1, 1}, {kInf, kInf}, {}, {'L', 'L'}, {1, 5}, {}, {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}}};
  load(e, m);
  Result r = analyze(e);
  ASSERT_EQ(r.status, 0);
  keep(e, r);
  Result again = analyze(e);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.rec, r.rec);
  EXPECT_EQ(again.nrows, r.nrows);
  ZLVsetintparam(e.env, ZLV_PARAM_ADVIND, 0);
  e.lp->solstat = 3;
  Result fresh = analyze(e);
  EXPECT_EQ(fresh.status, 0);
  EXPECT_EQ(newiis_problem_record(e.lp), nullptr);
  EXPECT_EQ(e.lp->solstat, 0);
  newiis_free_record(e.env, &fresh.rec);
  // A record stamped under another value of internal parameter 1018 is
  // dropped, not reused.
  Env f;
  load(f, m);
  Result first = analyze(f);
  ASSERT_EQ(first.status, 0);
  keep(f, first);
  int32_t stamp = 0;
  ASSERT_EQ(ZLVgetintparam(f.env, NEWIIS_PARAM_PRIORITY, &stamp), 0);
  ASSERT_EQ(ZLVsetintparam(f.env, NEWIIS_PARAM_PRIORITY, stamp + 1), 0);
  f.lp->solstat = 3;
  Result restamped = analyze(f);
  EXPECT_EQ(restamped.status, 0);
  EXPECT_EQ(newiis_problem_record(f.lp), nullptr);
  EXPECT_EQ(f.lp->solstat, 0);
  ASSERT_NE(restamped.rec, nullptr);
  EXPECT_EQ(restamped.nrows, first.nrows);
  newiis_free_record(f.env, &restamped.rec);
}

TEST(Newiis, FeasibleStoredSolutionIsScreened) {
  // The stored status decides: optimal, optimal with infeasibilities
  // after unscaling, and a status that proves nothing either way.
  const struct {
    int stored, want;
  } cases[] = {{1, 1703}, {6, 1704}, {5, 1705}, {14, 1706}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.stored);
    Env e;
    Model m{{0, 0}, {kInf, kInf}, {}, {'L'}, {1}, {}, {{{0, 1}, {1, 1}}}};
    load(e, m);
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
    e.lp->solstat = k.stored;
    Result r = analyze(e);
    EXPECT_EQ(r.status, k.want);
    EXPECT_EQ(r.rec, nullptr);
  }
  // Through the refiner each of the three feasible answers is "conflict
  // feasible" and stores nothing.
  for (int stored : {1, 6, 5}) {
    SCOPED_TRACE(stored);
    Env e;
    Model m{{0, 0}, {kInf, kInf}, {}, {'L'}, {1}, {}, {{{0, 1}, {1, 1}}}};
    load(e, m);
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    e.lp->solstat = stored;
    ZLVsetintparam(e.env, ZLV_PARAM_CONFLICTALG, 4);
    const double pref = 1;
    const int64_t beg = 0;
    const int32_t ind = 0;
    const char type = 3;
    int32_t gs = 9;
    EXPECT_EQ(explain_refine(e.env, e.lp, 1, 1, &pref, &beg, &ind, &type, &gs, 4, 0), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 30);
    EXPECT_EQ(gs, 9);
    EXPECT_EQ(ZLVgetconflictnumgroups(e.env, e.lp), 0);
  }
}

// The single-row test isolates a row only when its activity misses by
// more than 1e-6; bounds of exactly 1e20 are infinite, 1e21 is finite.
TEST(Newiis, RowTest) {
  struct Case {
    const char *what;
    double lb1;     // lower bound of x1
    double rhs0;    // rhs of row 0: x0 + x1 <= rhs0, x0 >= 1
    char sense0;
    bool hit;
  } cases[] = {
      {"miss by 1", 1, 1, 'L', true},
      {"miss by exactly 1e-6", 1e-6, 1, 'L', false},
      {"lb of exactly -1e20 is infinite", -1e20, 1, 'L', false},
      {"a bound of 1e21 is finite", 1e21, 1, 'L', true},
      // An unbounded activity meets any right-hand side, even one past 1e20.
      {"infinite minimum against rhs -1e21", -1e20, -1e21, 'L', false},
      {"ranged rows are not tested", 1, 1, 'R', false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Env e;
    Model m{{1, k.lb1}, {kInf, kInf}, {}, {k.sense0}, {k.rhs0}, {}, {{{0, 1}, {1, 1}}}};
    load(e, m);
    IisState *st = nullptr;
    const int s = newiis_setup(e.env, e.lp, &st, 0, 0, 0, 1, nullptr);
    EXPECT_EQ(s, 0);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->rowtest_hit, k.hit ? 1 : 0);
    newiis_state_free(e.env, &st);
  }
}

TEST(Newiis, PrioritiesChooseTheIsolatedRow) {
  struct Case {
    int32_t p0, p1;
    int want;
  } cases[] = {{7, 9, 1}, {9, 7, 0}, {5, 5, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.p0) + "/" + std::to_string(k.p1));
    Env e;
    ZLVsetintparam(e.env, NEWIIS_PARAM_PRIORITY, 1);
    // Both rows are infeasible alone: x0 <= -1 and x1 <= -1 with x >= 0.
    Model m{{0, 0}, {kInf, kInf}, {}, {'L', 'L'}, {-1, -1}, {}, {{{0, 1}}, {{1, 1}}}};
    load(e, m);
    const int32_t prio[] = {k.p0, k.p1};
    Result r = analyze(e, prio);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.nrows, 1);
    EXPECT_EQ(r.rec->rowind[0], k.want);
    newiis_free_record(e.env, &r.rec);
  }
}

TEST(Newiis, IterationLimitGivesThePartialRecord) {
  Env e;
  Model m{{1, 1, 0}, {kInf, kInf, kInf}, {}, {'L', 'L', 'E'}, {1, 5, 2},
          {},
          {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}, {{0, 1}, {2, 1}}}};
  load(e, m);
  ZLVsetlongparam(e.env, ZLV_PARAM_ITLIM, 0);
  Result r = analyze(e, nullptr, 0);
  EXPECT_EQ(r.status, 1711);
  ASSERT_NE(r.rec, nullptr);
  EXPECT_EQ(r.rec->kind, 2);
  EXPECT_EQ(r.nrows, 3);
  EXPECT_EQ(r.rec->rowstat[2], 3);  // both sides of the equality row
  newiis_free_record(e.env, &r.rec);
}

// The numbering of the infeasibility LP: sides in row order, the second
// sides of 'E' and 'R' rows after all first sides, kept columns only for
// columns in a candidate row, and bound rows only for finite bounds, lower
// bounds before upper bounds.
TEST(Newiis, InfeasibilityLpNumbering) {
  Env e;
  // x2 is in no row; x1 has no lower and x2, x3, x4 no upper bound.
  Model m{{0, -kInf, 1, 2, -kInf}, {4, 5, kInf, kInf, kInf}, {}, {'L', 'E', 'G', 'R'}, {10, 3, 1, 2},
          {0, 0, 0, 1},
          {{{0, 1}, {1, 1}}, {{1, 1}, {3, 1}}, {{0, 1}, {4, 1}}, {{3, 1}}}};
  load(e, m);
  IisState *st = nullptr;
  ASSERT_EQ(newiis_setup(e.env, e.lp, &st, 0, 0, 0, 0, nullptr), 0);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->F, 4);
  EXPECT_EQ(st->S, 2);
  EXPECT_EQ(st->K, 4);
  EXPECT_EQ(st->L, 2);
  EXPECT_EQ(st->U, 2);
  const int32_t first[] = {0, 1, 2, 3}, second[] = {-1, 4, -1, 5}, gflag[] = {0, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(st->first[i], first[i]);
    EXPECT_EQ(st->second[i], second[i]);
    EXPECT_EQ(st->gflag[i], gflag[i]);
  }
  const int32_t kept[] = {0, 1, -1, 2, 3}, lbrow[] = {6, -1, -1, 7, -1}, ubrow[] = {8, 9, -1, -1, -1};
  for (int j = 0; j < 5; ++j) {
    SCOPED_TRACE("column " + std::to_string(j));
    EXPECT_EQ(st->kept[j], kept[j]);
    EXPECT_EQ(st->lbrow[j], lbrow[j]);
    EXPECT_EQ(st->ubrow[j], ubrow[j]);
  }
  ASSERT_NE(st->iislp, nullptr);
  EXPECT_EQ(query_numrows(e.env, st->iislp), 10);
  EXPECT_EQ(query_numcols(e.env, st->iislp), 5);
  newiis_state_free(e.env, &st);
}

// The infeasibility LP of a 'G' row and of ranged rows.
TEST(Newiis, InfeasibilityLpRows) {
  Env e;
  Model m{{0, 0}, {kInf, kInf}, {}, {'G', 'R', 'R'}, {4, 10, 10}, {0, 3, -3},
          {{{0, 2}, {1, -1}}, {{0, 1}}, {{1, 1}}}};
  load(e, m);
  IisState *st = nullptr;
  ASSERT_EQ(newiis_setup(e.env, e.lp, &st, 0, 0, 0, 0, nullptr), 0);
  ASSERT_NE(st, nullptr);
  ASSERT_NE(st->iislp, nullptr);
  ZLVLP *q = st->iislp;
  const int t = st->K;
  auto coef = [&](int row, int col) {
    double v = 0;
    query_getcoef(e.env, q, row, col, &v);
    return v;
  };
  // 2x - y >= 4  ->  -2x + y + 4t <= 0.
  EXPECT_EQ(coef(st->first[0], 0), -2);
  EXPECT_EQ(coef(st->first[0], 1), 1);
  EXPECT_EQ(coef(st->first[0], t), 4);
  // Range +3: t entries -13 and 10; range -3: -10 and 7.
  EXPECT_EQ(coef(st->first[1], t), -13);
  EXPECT_EQ(coef(st->second[1], t), 10);
  EXPECT_EQ(coef(st->first[2], t), -10);
  EXPECT_EQ(coef(st->second[2], t), 7);
  double tobj = 0;
  query_getobj(e.env, q, &tobj, t, t);
  EXPECT_NEAR(tobj, -std::sqrt(4.0 * 13.0), 1e-12);
  newiis_state_free(e.env, &st);
}

// Each equality row reports the side that the proof uses.
TEST(Newiis, EqualityRowsReportTheirSide) {
  Env e;
  // x = 1 and x = 2 (two equality rows) with x free.
  Model m{{-kInf}, {kInf}, {}, {'E', 'E'}, {1, 2}, {}, {{{0, 1}}, {{0, 1}}}};
  load(e, m);
  Result r = analyze(e, nullptr, 0);
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.nrows, 2);
  EXPECT_EQ(r.rec->rowstat[0], 5);
  EXPECT_EQ(r.rec->rowstat[1], 4);
  newiis_free_record(e.env, &r.rec);
}

}  // namespace

namespace {

// The sensitivity filter over the stored proof of a solved infeasible LP,
// plain and with the priority columns; the problem's columns are the same
// afterwards.
TEST(Newiis, SensitivityFilterKeepsTheProof) {
  for (int priority : {0, 1}) {
    SCOPED_TRACE(priority);
    Env e;
    Model m{{1, 1, 0}, {kInf, kInf, 4}, {}, {'L', 'L', 'L'}, {1, 5, 3}, {},
            {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}, {{2, 1}, {0, 1}}}};
    load(e, m);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);  // the simplex proves it
    ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 3);
    ZLVsetintparam(e.env, NEWIIS_PARAM_PRIORITY, priority);
    e.capture();
    const int32_t prio[] = {1, 1, 1};
    Result r = analyze(e, prio, 0);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.nrows, 1);
    EXPECT_EQ(r.ncols, 2);
    EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 3);
    EXPECT_NE(e.out.find("Using sensitivity filter.\n"), std::string::npos) << e.out;
    if (priority) {
      EXPECT_NE(e.out.find("Removing variable priorities.\n"), std::string::npos) << e.out;
      EXPECT_NE(e.out.find("Using row priorities.\n"), std::string::npos) << e.out;
    }
    newiis_free_record(e.env, &r.rec);
  }
}

// Infeasible by 1.5e-6 only: the priority columns keep the problem optimal
// down to the last multiplier (1e-10), so the filter solves once more at it,
// finds it optimal again and drops the priority columns without reading the
// proof of a changed problem; the record is still the conflict.
TEST(Newiis, StillOptimalAtTheLastMultiplierSolvesOnceMore) {
  Env e;
  Model m{{1e4}, {kInf}, {}, {'L'}, {1e4 - 1.5e-6}, {}, {{{0, 1}}}};
  load(e, m);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVlpopt(e.env, e.lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 3);
  ZLVsetintparam(e.env, NEWIIS_PARAM_PRIORITY, 1);
  e.capture();
  const int32_t prio[] = {1};
  Result r = analyze(e, prio, 0);
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.nrows, 1);
  EXPECT_EQ(r.ncols, 1);
  // Ten rounds from 1 down to 1e-9, then one more at 1e-10.
  int rounds = 0;
  const std::string line = "Setting variable priorities with row multiplier : ";
  for (size_t at = e.out.find(line); at != std::string::npos; at = e.out.find(line, at + 1)) ++rounds;
  EXPECT_EQ(rounds, 11) << e.out;
  EXPECT_NE(e.out.find("Removing variable priorities.\n", e.out.rfind(line)), std::string::npos);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 1);
  newiis_free_record(e.env, &r.rec);
}

// A dual-simplex proof whose infeasible variable is not in the basis head
// cannot be read: the filter answers 1265, hands back no record and leaves
// the problem's columns as they were.
TEST(Newiis, DualProofOfANonbasicVariableGives1265) {
  Env e;
  Model m{{1, 1, 0}, {kInf, kInf, 4}, {}, {'L', 'L', 'L'}, {1, 5, 3}, {},
          {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}, {{2, 1}, {0, 1}}}};
  load(e, m);
  ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, e.lp), 3);
  SolutionRecord *sol = e.lp->solution;
  ASSERT_NE(sol, nullptr);
  ASSERT_EQ(sol->method, 2);
  ASSERT_GE(sol->minus_one, 0);
  // The proof as the solve left it reads.
  Result ok = analyze(e, nullptr, 0);
  EXPECT_EQ(ok.status, 0);
  newiis_free_record(e.env, &ok.rec);
  sol = e.lp->solution;
  ASSERT_NE(sol, nullptr);
  int32_t nonbasic = -1;
  for (int32_t j = 0; j < 3; ++j)
    if (solution_colstat(sol)[j] != 1) nonbasic = j;  // 1: basic
  ASSERT_GE(nonbasic, 0);
  sol->minus_one = nonbasic;
  Result r = analyze(e, nullptr, 0);
  EXPECT_EQ(r.status, 1265);
  EXPECT_EQ(r.rec, nullptr);
  EXPECT_EQ(ZLVgetnumcols(e.env, e.lp), 3);
  EXPECT_EQ(ZLVgetnumrows(e.env, e.lp), 3);
  newiis_free_record(e.env, &r.rec);
}


// A warm start hands the analysed problem's basis to the infeasibility LP:
// kept columns and first-side rows take their problem's statuses, the rest
// start at 0. Memory that fails while the basis is copied fails the set-up
// with 1001, never a quiet cold start.
TEST(Newiis, WarmStartCopiesTheBasisAndPassesOnItsFailure) {
  const Model m{{1, 1, 0}, {kInf, kInf, 4}, {}, {'L', 'L', 'E'}, {1, 5, 3}, {},
                {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}, {{2, 1}, {0, 1}}}};
  {
    Env e;
    load(e, m);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 3);
    std::vector<int> pc(3), pr(3);
    ASSERT_EQ(ZLVgetbase(e.env, e.lp, pc.data(), pr.data()), 0);
    IisState *st = nullptr;
    ASSERT_EQ(newiis_setup(e.env, e.lp, &st, 0, 0, 1, 0, nullptr), 0);
    ASSERT_NE(st, nullptr);
    ASSERT_NE(st->iislp, nullptr);
    const int32_t rows = st->F + st->S + st->L + st->U;
    std::vector<int32_t> qc(size_t(st->K) + 1, -1), qr(size_t(rows), -1);
    ASSERT_EQ(query_getbase(e.env, st->iislp, qc.data(), qr.data()), 0);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(qc[size_t(st->kept[j])], pc[size_t(j)]) << j;
    }
    EXPECT_EQ(qc[size_t(st->K)], 0);
    std::vector<int32_t> want(size_t(rows), 0);
    for (int i = 0; i < 3; ++i) want[size_t(st->first[i])] = pr[size_t(i)];
    EXPECT_EQ(qr, want);
    newiis_state_free(e.env, &st);
  }
  for (int64_t k = 1;; ++k) {
    zelvo_test::FailAllocator fa;
    Env e("oom", reinterpret_cast<ZLVALLOCATOR *>(fa.get()));
    ASSERT_NE(e.lp, nullptr);
    load(e, m);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
    fa.set_fail_at(fa.requests() + k);
    IisState *st = nullptr;
    const int s = newiis_setup(e.env, e.lp, &st, 0, 0, 1, 0, nullptr);
    const bool failed = fa.failures() > 0;
    fa.set_fail_at(0);
    newiis_state_free(e.env, &st);
    if (!failed) {
      EXPECT_EQ(s, 0);
      break;
    }
    EXPECT_EQ(s, 1001) << k;
  }
}

}  // namespace
