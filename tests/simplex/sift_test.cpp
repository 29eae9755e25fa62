// The sifting optimiser: the widest netlib models solved to their known
// optimum with a basis the dual simplex accepts as it is, parameters left
// as they were, the full problem scaled in place for the run, the kept
// state and its work LP rebuilt under other factors, start values carried
// into the work LP in the terms the run holds the problem in.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/message.h"
#include "zelvo/simplex/zlvsift.h"

namespace {

double known_optimum(const std::string &model) {
  std::ifstream in(zelvo_test::data_path("netlib/optimal.tsv"));
  std::string line, name;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    double z = 0;
    if (ls >> name >> z && name == model) return z;
  }
  ADD_FAILURE() << "no optimum for " << model;
  return 0;
}

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

struct Env {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string log;
  Env() {
    int st = 0;
    env = ZLVopenZELVO(&st);
    EXPECT_EQ(st, 0);
    message_addfuncdest(env, env_results_channel(env), &log, collect);
  }
  ~Env() {
    if (lp) ZLVfreeprob(env, &lp);
    message_delfuncdest(env, env_results_channel(env), &log, collect);
    ZLVcloseZELVO(&env);
  }
  void read(const std::string &model) {
    int st = 0;
    lp = ZLVcreateprob(env, &st, model.c_str());
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr), 0);
  }
};

struct WideCase {
  const char *model;
  int alg;
};

class SiftNetlib : public ::testing::TestWithParam<WideCase> {};

TEST_P(SiftNetlib, ReachesOptimumWithAcceptedBasis) {
  const WideCase c = GetParam();
  Env e;
  e.read(c.model);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, c.alg);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTSIM, 0);
  ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  const double want = known_optimum(c.model);
  EXPECT_LE(std::fabs(z - want), 1e-6 * std::max(1.0, std::fabs(want))) << z << " vs " << want;
  EXPECT_GT(ZLVgetsiftitcnt(e.env, e.lp), 0);
  // SIFTSIM reads as the caller set it.
  int v = -1;
  ZLVgetintparam(e.env, ZLV_PARAM_SIFTSIM, &v);
  EXPECT_EQ(v, 0);
  EXPECT_NE(e.log.find("Sifting iteration "), std::string::npos);
  ASSERT_EQ(ZLVdualopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  EXPECT_EQ(ZLVgetitcnt(e.env, e.lp), 0);
}

// A new state's method from the sifting algorithm (0 read as 4), the row
// index built once, and the iteration count of a problem without a
// solution.
TEST(SiftState, DefaultsRowIndexAndCountWithoutSolution) {
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "state");
  const double obj[] = {1, 2, 3}, rhs[] = {1, 1}, lb[] = {0, 0, 0}, ub[] = {1, 1, 1};
  const int beg[] = {0, 2, 3}, cnt[] = {2, 1, 2}, ind[] = {0, 1, 1, 0, 1};
  const double val[] = {1, 1, 1, 1, 2};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 3, 2, 1, obj, rhs, "GG", beg, cnt, ind, val, lb, ub, nullptr), 0);
  for (const auto &[alg, method] : {std::pair{0, 4}, std::pair{2, 2}}) {
    ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, alg), 0);
    SiftState *s = zlvsift_new_state(e.env, e.lp, 1, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->method, method);
    EXPECT_EQ(s->start_kind, 1);
    EXPECT_EQ(s->run_state, 3);
    EXPECT_EQ(s->bounded_col, -1);
    ASSERT_EQ(zlvsift_build_row_index(e.env, s), 0);
    EXPECT_EQ(s->row_begin, (std::vector<int64_t>{0, 2, 5}));
    EXPECT_EQ(s->row_cols, (std::vector<int32_t>{0, 2, 0, 1, 2, 0}));
    const int32_t *once = s->row_cols.data();
    ASSERT_EQ(zlvsift_build_row_index(e.env, s), 0);
    EXPECT_EQ(s->row_cols.data(), once);
    zlvsift_free_state(e.env, &s);
    EXPECT_EQ(s, nullptr);
  }
  st = 0;
  EXPECT_EQ(zlvsift_solution_itcnt(e.env, e.lp, &st), 0);
  EXPECT_EQ(st, 1217);
  EXPECT_EQ(zlvsift_solution_itcnt(e.env, e.lp, nullptr), 0);
}

// The work LP's right-hand side and objective offset follow the columns
// outside it at their bound values; the drift of the updates sends a
// shift past 1e6 to a rebuild over the columns then outside.
TEST(SiftState, RightHandSideFollowsTheColumnsOutside) {
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "rhs");
  const double obj[] = {1, 7, 1}, rhs[] = {10, 20}, lb[] = {0, 2, 0}, ub[] = {1, 5, 1};
  const int beg[] = {0, 2, 4}, cnt[] = {2, 2, 1}, ind[] = {0, 1, 0, 1, 0};
  const double val[] = {1, 1, 3, -4, 6e5};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 3, 2, 1, obj, rhs, "LL", beg, cnt, ind, val, lb, ub, nullptr), 0);
  SiftState *s = zlvsift_new_state(e.env, e.lp, 0, &st);
  ASSERT_EQ(st, 0);
  s->work_lp = ZLVcreateprob(e.env, &st, "work");
  ASSERT_EQ(ZLVnewrows(e.env, s->work_lp, 2, rhs, "LL", nullptr, nullptr), 0);
  s->work_index.assign(3, -1);
  s->col_position.assign(3, 0);
  auto work_rhs = [&] {
    std::vector<double> b(2);
    EXPECT_EQ(ZLVgetrhs(e.env, s->work_lp, b.data(), 0, 1), 0);
    return b;
  };
  // At their lower bounds the outside columns put in nothing but column 1's 2.
  s->col_position[1] = 3;
  ASSERT_EQ(zlvsift_rebuild_rhs(e.env, s), 0);
  EXPECT_EQ(work_rhs(), (std::vector<double>{10, 20}));
  EXPECT_EQ(s->obj_offset, 0.0);
  EXPECT_EQ(s->rhs_drift, 0.0);
  // Column 1 at its upper bound 5: -15 and +20, 5 times its cost, drift 20.
  s->col_position[1] = 2;
  ASSERT_EQ(zlvsift_rebuild_rhs(e.env, s), 0);
  EXPECT_EQ(work_rhs(), (std::vector<double>{-5, 40}));
  EXPECT_EQ(s->obj_offset, 35.0);
  EXPECT_EQ(s->rhs_drift, 20.0);
  // In and out again at the same position: the same values, drift twice more.
  const int32_t one = 1, two = 2;
  ASSERT_EQ(zlvsift_shift_rhs(e.env, s, 1, &one, +1), 0);
  EXPECT_EQ(work_rhs(), (std::vector<double>{10, 20}));
  EXPECT_EQ(s->obj_offset, 0.0);
  ASSERT_EQ(zlvsift_shift_rhs(e.env, s, 1, &one, -1), 0);
  EXPECT_EQ(work_rhs(), (std::vector<double>{-5, 40}));
  EXPECT_EQ(s->obj_offset, 35.0);
  EXPECT_EQ(s->rhs_drift, 60.0);
  // Column 2 at its upper bound outside: 6e5 of drift from the rebuild;
  // entering, it would pass 1e6, so the shift rebuilds over the columns
  // outside, which no longer hold column 2.
  s->col_position[2] = 2;
  ASSERT_EQ(zlvsift_rebuild_rhs(e.env, s), 0);
  EXPECT_EQ(s->rhs_drift, 600020.0);
  s->work_index[2] = 0;
  ASSERT_EQ(zlvsift_shift_rhs(e.env, s, 1, &two, +1), 0);
  EXPECT_EQ(work_rhs(), (std::vector<double>{-5, 40}));
  EXPECT_EQ(s->rhs_drift, 20.0);
  zlvsift_free_state(e.env, &s);
}

// Columns enter the work LP after the row artificials, with no cost in
// phase 1 and their true cost once the work LP is reloaded; a drop passes
// over columns whose full index is protected, and the columns it takes out
// wait at their nonbasic status or, when basic, at the nearer bound (the
// lower one on a tie), with the right-hand side following them.
TEST(SiftState, WorkLpColumnsComeAndGo) {
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "cols");
  // Rows x0 + x3 = 4, x1 = 6, x2 = 5; every column in [0, 10], x3 costs 1.
  const double obj[] = {0, 0, 0, 1}, rhs[] = {4, 6, 5}, lb[] = {0, 0, 0, 0}, ub[] = {10, 10, 10, 10};
  const int beg[] = {0, 1, 2, 3}, cnt[] = {1, 1, 1, 1}, ind[] = {0, 1, 2, 0};
  const double val[] = {1, 1, 1, 1};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 4, 3, 1, obj, rhs, "EEE", beg, cnt, ind, val, lb, ub, nullptr), 0);
  SiftState *s = zlvsift_new_state(e.env, e.lp, 0, &st);
  ASSERT_EQ(st, 0);
  s->work_lp = ZLVcreateprob(e.env, &st, "work");
  ASSERT_EQ(ZLVnewrows(e.env, s->work_lp, 3, rhs, "EEE", nullptr, nullptr), 0);
  s->work_index.assign(4, -1);
  s->col_position.assign(4, 0);
  const int32_t arts[] = {-1, -2, -3}, cols[] = {0, 1, 2, 3};
  ASSERT_EQ(zlvsift_add_columns(e.env, s, arts, 3), 0);
  s->phase = 1;
  ASSERT_EQ(zlvsift_add_columns(e.env, s, cols, 4), 0);
  EXPECT_EQ(s->full_index, (std::vector<int32_t>{-1, -2, -3, 0, 1, 2, 3}));
  EXPECT_EQ(s->work_index, (std::vector<int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(s->col_position, (std::vector<int32_t>{1, 1, 1, 1}));
  std::vector<double> c(7, -1), l(7, -1), u(7, -1);
  ASSERT_EQ(ZLVgetobj(e.env, s->work_lp, c.data(), 0, 6), 0);
  EXPECT_EQ(c, std::vector<double>(7, 0.0));
  ASSERT_EQ(ZLVgetlb(e.env, s->work_lp, l.data(), 0, 6), 0);
  ASSERT_EQ(ZLVgetub(e.env, s->work_lp, u.data(), 0, 6), 0);
  EXPECT_EQ(l, std::vector<double>(7, 0.0));
  EXPECT_EQ(u, (std::vector<double>{0, 0, 0, 10, 10, 10, 10}));
  s->phase = 2;
  ASSERT_EQ(zlvsift_reload_work_lp(e.env, s), 0);
  ASSERT_EQ(ZLVgetobj(e.env, s->work_lp, c.data(), 0, 6), 0);
  EXPECT_EQ(c, (std::vector<double>{0, 0, 0, 0, 0, 0, 1}));
  ASSERT_EQ(ZLVprimopt(e.env, s->work_lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, s->work_lp), ZLV_STAT_OPTIMAL);
  // Work positions 3 and 4 hold full columns 0 and 1, both protected.
  s->protected_cols = 2;
  int32_t kept[] = {1, 0};
  ASSERT_EQ(zlvsift_drop_columns(e.env, s, kept, 2), 0);
  EXPECT_EQ(s->work_cols, 7);
  // x3 nonbasic at 0, x1 basic at 6, x0 at 4, x2 at 5 (a tie).
  s->protected_cols = 0;
  int32_t drop[] = {3, 1, 0, 2};
  ASSERT_EQ(zlvsift_drop_columns(e.env, s, drop, 4), 0);
  EXPECT_EQ(s->work_cols, 3);
  EXPECT_EQ(s->full_index, (std::vector<int32_t>{-1, -2, -3}));
  EXPECT_EQ(s->work_index, (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(s->col_position, (std::vector<int32_t>{0, 2, 0, 0}));
  std::vector<double> b(3);
  ASSERT_EQ(ZLVgetrhs(e.env, s->work_lp, b.data(), 0, 2), 0);
  EXPECT_EQ(b, (std::vector<double>{4, -4, 5}));
  EXPECT_EQ(ZLVgetnumcols(e.env, s->work_lp), 3);
  zlvsift_free_state(e.env, &s);
}

// Phase 1 relaxes the artificial of each violated row by its residual plus
// the number of rows, in the direction of the violation, and prices the
// work LP by the amount the artificials absorb; entering again keeps the
// costs given before. Leaving from the set-up phase only moves the phase
// and protects the columns then in the work LP.
TEST(SiftState, PhaseOneRelaxesTheViolatedRows) {
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "phase1");
  // Ten rows x_i = b_i with x_i in [0, 10], but x_3 fixed at 0 while row 3
  // asks for 2.5: a residual of 2.5 whichever basis the solve ends in.
  std::vector<double> obj(10, 1.0), rhs(10, 1.0), lb(10, 0.0), ub(10, 10.0), val(10, 1.0);
  std::vector<int> beg(10), cnt(10, 1), ind(10);
  for (int j = 0; j < 10; ++j) beg[size_t(j)] = ind[size_t(j)] = j;
  rhs[3] = 2.5;
  ub[3] = 0.0;
  const std::string sense(10, 'E');
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 10, 10, 1, obj.data(), rhs.data(), sense.c_str(), beg.data(),
                      cnt.data(), ind.data(), val.data(), lb.data(), ub.data(), nullptr), 0);
  SiftState *s = zlvsift_new_state(e.env, e.lp, 0, &st);
  ASSERT_EQ(st, 0);
  s->work_lp = ZLVcreateprob(e.env, &st, "work");
  ASSERT_EQ(ZLVnewrows(e.env, s->work_lp, 10, rhs.data(), sense.c_str(), nullptr, nullptr), 0);
  s->work_index.assign(10, -1);
  s->col_position.assign(10, 0);
  std::vector<int32_t> list;
  for (int32_t i = 0; i < 10; ++i) list.push_back(-(i + 1));
  for (int32_t j = 0; j < 10; ++j) list.push_back(j);
  ASSERT_EQ(zlvsift_add_columns(e.env, s, list.data(), 20), 0);
  s->phase = 2;
  // Unpresolved, so that the infeasible work LP keeps its basic solution.
  ASSERT_EQ(ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVdualopt(e.env, s->work_lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, s->work_lp), ZLV_STAT_INFEASIBLE);
  s->method = -1;  // no solve inside: the changes alone are looked at
  ASSERT_EQ(zlvsift_enter_phase1(e.env, s), 0);
  EXPECT_EQ(s->phase, 1);
  EXPECT_EQ(ZLVgetobjsen(e.env, s->work_lp), 1);
  std::vector<double> c(20), l(20), u(20);
  auto read = [&] {
    ASSERT_EQ(ZLVgetobj(e.env, s->work_lp, c.data(), 0, 19), 0);
    ASSERT_EQ(ZLVgetlb(e.env, s->work_lp, l.data(), 0, 19), 0);
    ASSERT_EQ(ZLVgetub(e.env, s->work_lp, u.data(), 0, 19), 0);
  };
  read();
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(c[size_t(k)], k == 3 ? 1.0 : 0.0) << k;
    EXPECT_EQ(l[size_t(k)], 0.0) << k;
    EXPECT_EQ(u[size_t(k)], k == 3 ? 12.5 : 0.0) << k;
    EXPECT_EQ(c[size_t(10 + k)], 0.0) << k;
  }
  double objllim = 0;
  ASSERT_EQ(ZLVgetdblparam(e.env, ZLV_PARAM_OBJLLIM, &objllim), 0);
  EXPECT_DOUBLE_EQ(objllim, 0.01 * 1e-6);
  // Row 5 now asks for -1, below what x_5 can give.
  const int five = 5;
  const double minus_one = -1;
  ASSERT_EQ(ZLVchgrhs(e.env, s->work_lp, 1, &five, &minus_one), 0);
  ASSERT_EQ(ZLVdualopt(e.env, s->work_lp), 0);
  ASSERT_EQ(ZLVgetstat(e.env, s->work_lp), ZLV_STAT_INFEASIBLE);
  ASSERT_EQ(zlvsift_enter_phase1(e.env, s), 0);
  read();
  EXPECT_EQ(c[3], 1.0);
  EXPECT_EQ(u[3], 12.5);
  EXPECT_EQ(c[5], -1.0);
  EXPECT_EQ(l[5], -11.0);
  EXPECT_EQ(u[5], 0.0);
  ASSERT_EQ(ZLVsetdblparam(e.env, ZLV_PARAM_OBJLLIM, -1e75), 0);
  s->phase = 0;
  s->protected_cols = 0;
  ASSERT_EQ(zlvsift_leave_phase1(e.env, s), 0);
  EXPECT_EQ(s->phase, 2);
  EXPECT_EQ(s->protected_cols, 20);
  read();
  EXPECT_EQ(l[5], -11.0);
  zlvsift_free_state(e.env, &s);
}

// An add takes its temporary arrays from the environment's allocator in
// one block before it changes anything: when that fails it reports 1001
// with the maps and the work LP as they were, and nothing leaks.
TEST(SiftState, AddWhoseArraysCannotBeHadChangesNothing) {
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "add");
  const double obj[] = {1, 2}, rhs[] = {1}, lb[] = {0, 0}, ub[] = {1, 1};
  const int beg[] = {0, 1}, cnt[] = {1, 1}, ind[] = {0, 0};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
  SiftState *s = zlvsift_new_state(env, lp, 0, &st);
  ASSERT_EQ(st, 0);
  s->work_lp = ZLVcreateprob(env, &st, "work");
  ASSERT_EQ(ZLVnewrows(env, s->work_lp, 1, rhs, "G", nullptr, nullptr), 0);
  s->work_index.assign(2, -1);
  s->col_position.assign(2, 0);
  const int32_t list[] = {-1, 1};
  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(zlvsift_add_columns(env, s, list, 2), 1001);
  fa.set_fail_at(0);
  EXPECT_EQ(s->work_cols, 0);
  EXPECT_TRUE(s->full_index.empty());
  EXPECT_EQ(s->work_index, (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(s->col_position, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(ZLVgetnumcols(env, s->work_lp), 0);
  ASSERT_EQ(zlvsift_add_columns(env, s, list, 2), 0);
  EXPECT_EQ(s->work_index, (std::vector<int32_t>{-1, 1}));
  EXPECT_EQ(ZLVgetnumcols(env, s->work_lp), 2);
  zlvsift_free_state(env, &s);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  EXPECT_EQ(fa.live(), 0);
}

TEST(SiftPerturbation, StartAndRemovalWithTheirLines) {
  // Columns: boxed, free below, free above, boxed. After two stalled
  // iterations the finite bounds of the work-LP columns move outwards by
  // less than the magnitude, infinite bounds and columns outside the work
  // LP keep theirs; each start and removal halves the magnitude and doubles
  // the limit, also without a work LP.
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "pert");
  const double obj[] = {1, 2, 3, 4}, rhs[] = {1, 1}, lb[] = {0, -1e20, 0, 1}, ub[] = {1, 5, 1e20, 2};
  const int beg[] = {0, 2, 4, 6}, cnt[] = {2, 2, 2, 2}, ind[] = {0, 1, 0, 1, 0, 1, 0, 1};
  const double val[] = {1, 1, 1, -1, 2, 1, 1, 3};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 4, 2, 1, obj, rhs, "GG", beg, cnt, ind, val, lb, ub, nullptr), 0);
  SiftState *s = zlvsift_new_state(e.env, e.lp, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_NE(s, nullptr);
  SiftPerturbation *p = &s->perturbation;
  // Columns 0 to 2 count as work-LP columns; no work LP is built.
  ASSERT_EQ(s->work_lp, nullptr);
  s->work_index = {0, 1, 2, -1};
  // The first observation resets; stalled iterations count to the limit.
  p->stall_count = p->stall_limit;
  e.log.clear();
  ASSERT_EQ(siftpert_start(e.env, p), 0);
  ASSERT_TRUE(siftpert_is_active(p));
  EXPECT_EQ(e.log, "Sifting perturbation started\n");
  EXPECT_DOUBLE_EQ(p->magnitude, 5e-7);
  EXPECT_EQ(p->stall_limit, 4);
  EXPECT_EQ(p->stall_count, 0);
  ASSERT_NE(s->pert_lb, nullptr);
  EXPECT_EQ(s->pert_ub, s->pert_lb + 4);
  EXPECT_LE(s->pert_lb[0], 0.0);
  EXPECT_GE(s->pert_lb[0], -1e-6);
  EXPECT_GE(s->pert_ub[0], 1.0);
  EXPECT_LE(s->pert_ub[0], 1.0 + 1e-6);
  EXPECT_EQ(s->pert_lb[1], -1e20);
  EXPECT_EQ(s->pert_ub[2], 1e20);
  EXPECT_EQ(s->pert_lb[3], 1.0);
  EXPECT_EQ(s->pert_ub[3], 2.0);
  // Entering columns: a negative index gets 0; column 3, outside at the
  // start, takes its own shift (of the halved magnitude) the first time
  // and keeps it; column 0 keeps the shift it got at the start.
  {
    const int32_t cols[] = {3, -1, 0};
    double lo[3], up[3], lo2[3], up2[3];
    siftpert_entry_bounds(e.env, p, 3, cols, lo, up);
    EXPECT_EQ(lo[1], 0.0);
    EXPECT_EQ(up[1], 0.0);
    EXPECT_LE(lo[0], 1.0);
    EXPECT_GE(lo[0], 1.0 - 5e-7);
    EXPECT_GE(up[0], 2.0);
    EXPECT_LE(up[0], 2.0 + 5e-7);
    EXPECT_EQ(lo[2], s->pert_lb[0]);
    EXPECT_EQ(up[2], s->pert_ub[0]);
    siftpert_entry_bounds(e.env, p, 3, cols, lo2, up2);
    EXPECT_EQ(lo2[0], lo[0]);
    EXPECT_EQ(up2[0], up[0]);
    EXPECT_EQ(s->pert_lb[3], lo[0]);
  }
  // While active, nothing is observed and no second start happens.
  p->stall_count = 99;
  EXPECT_EQ(siftpert_observe(e.env, p), 0);
  EXPECT_EQ(p->stall_count, 99);
  p->stall_count = 0;
  e.log.clear();
  // The removal reloads the work LP; without one the reload has nothing
  // to load and reports it.
  EXPECT_EQ(siftpert_remove(e.env, p), 1009);
  EXPECT_FALSE(siftpert_is_active(p));
  EXPECT_EQ(e.log, "Removing sifting perturbation\n");
  EXPECT_DOUBLE_EQ(p->magnitude, 2.5e-7);
  EXPECT_EQ(p->stall_limit, 8);
  // Inactive again: entering columns take the full problem's bounds.
  {
    const int32_t cols[] = {1, -1};
    double lo[2], up[2];
    siftpert_entry_bounds(e.env, p, 2, cols, lo, up);
    EXPECT_EQ(lo[0], -1e20);
    EXPECT_EQ(up[0], 5.0);
    EXPECT_EQ(lo[1], 0.0);
  }
  // Without display neither line is printed.
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTDISPLAY, 0);
  p->stall_count = p->stall_limit;
  e.log.clear();
  ASSERT_EQ(siftpert_start(e.env, p), 0);
  siftpert_remove(e.env, p);
  EXPECT_EQ(e.log, "");
  zlvsift_free_state(e.env, &s);
}

TEST(SiftPerturbation, FailedAllocationsReportOutOfMemory) {
  // The block of perturbed bounds comes from the environment's allocator:
  // when it fails the start reports 1001 and no perturbation is active.
  // With a work LP, a failure of the temporary arrays of the bound change
  // reports 1001 and leaves the perturbation in place. Nothing leaks.
  zelvo_test::FailAllocator fa;
  int st = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &st);
  ASSERT_EQ(st, 0);
  ZLVLP *lp = ZLVcreateprob(env, &st, "pert");
  const double obj[] = {1, 2}, rhs[] = {1}, lb[] = {0, 0}, ub[] = {1, 1};
  const int beg[] = {0, 1}, cnt[] = {1, 1}, ind[] = {0, 0};
  const double val[] = {1, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 2, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
  SiftState *s = zlvsift_new_state(env, lp, 0, &st);
  ASSERT_EQ(st, 0);
  SiftPerturbation *p = &s->perturbation;
  s->work_index = {0, -1};
  p->stall_count = p->stall_limit;
  fa.set_fail_at(fa.requests() + 1);
  EXPECT_EQ(siftpert_start(env, p), 1001);
  fa.set_fail_at(0);
  EXPECT_FALSE(siftpert_is_active(p));
  EXPECT_EQ(p->stall_count, p->stall_limit);
  // A work LP holding column 0: the second request (the temporaries) fails.
  s->work_lp = ZLVcreateprob(env, &st, "work");
  ASSERT_EQ(ZLVcopylp(env, s->work_lp, 1, 1, 1, obj, rhs, "G", beg, cnt, ind, val, lb, ub, nullptr), 0);
  s->work_cols = 1;
  s->full_index = {0};
  fa.set_fail_at(fa.requests() + 2);
  EXPECT_EQ(siftpert_start(env, p), 1001);
  fa.set_fail_at(0);
  EXPECT_TRUE(siftpert_is_active(p));
  zlvsift_free_state(env, &s);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  EXPECT_EQ(fa.live(), 0);
}

// A badly scaled LP: a ranged row 0, a 'G' row and an 'L' row over six
// columns; the coefficients span 0.01 to 1000.
void copy_badly_scaled(ZLVENV *env, ZLVLP *lp) {
  const double obj[] = {1, 2, 3, 1, 5, 0.5}, rhs[] = {50, 4, 20};
  const double lb[] = {0, 0, 0, 0, 0, 0}, ub[] = {10, 10, 10, 10, 10, 1e20}, rng[] = {400, 0, 0};
  const int beg[] = {0, 2, 4, 6, 8, 10}, cnt[] = {2, 2, 2, 2, 2, 2};
  const int ind[] = {0, 1, 0, 2, 0, 2, 1, 2, 1, 2, 0, 2};
  const double val[] = {100, 2, 300, 1, 0.5, 1, 0.01, 1, 40, 1, 1000, 1};
  ASSERT_EQ(ZLVcopylp(env, lp, 6, 3, 1, obj, rhs, "RGL", beg, cnt, ind, val, lb, ub, rng), 0);
}

// What a callback sees at each call of a run.
struct RunView {
  int calls = 0;
  bool full_scaled = true, work_unscaled = true, scaind_off = true;
  double row0_factor = 0, work_range = 0;
  static int record(ZLVENV *env, SiftState *s, int, void *handle) {
    auto *v = static_cast<RunView *>(handle);
    ++v->calls;
    v->full_scaled = v->full_scaled && ouris_is_scaled(s->full_lp) != 0;
    v->work_unscaled = v->work_unscaled && ouris_is_scaled(s->work_lp) == 0;
    int sca = 0;
    ZLVgetintparam(env, ZLV_PARAM_SCAIND, &sca);
    v->scaind_off = v->scaind_off && sca == -1;
    if (ouris_is_scaled(s->full_lp)) v->row0_factor = s->full_lp->lpdata->act_rowscale[0];
    ZLVgetrngval(env, s->work_lp, &v->work_range, 0, 0);
    return 0;  // no change: the run ends after the first work LP
  }
};

// Each work-LP column holds its full column as the full problem holds it.
void expect_work_matches_held(ZLVENV *env, const SiftState *s) {
  const LpData *d = s->full_lp->lpdata;
  for (int32_t k = s->m; k < s->work_cols; ++k) {
    const int32_t j = s->full_index[size_t(k)];
    ASSERT_GE(j, 0);
    ZLVNNZ nz = 0, beg = 0, surplus = 0;
    int ind[8];
    double val[8];
    ASSERT_EQ(ZLVgetcols(env, s->work_lp, &nz, &beg, ind, val, 8, &surplus, k, k), 0);
    ASSERT_EQ(nz, ZLVNNZ(d->matcnt[j])) << "column " << j;
    for (ZLVNNZ q = 0; q < nz; ++q) {
      EXPECT_EQ(ind[q], d->matind[d->matbeg[j] + q]);
      EXPECT_EQ(val[q], d->matval[d->matbeg[j] + q]) << "column " << j;
    }
  }
}

// During the run the full problem is held scaled with the caller's scaling,
// the work LP is solved unscaled and its ranged row spans the full row's
// range divided by the row's factor; afterwards the parameters read as set
// and every query answers in the model's own terms.
TEST(SiftScaling, FullProblemScaledInPlaceForTheRun) {
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "scaled");
  copy_badly_scaled(e.env, e.lp);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTDISPLAY, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_ITLIM, 123456);
  SiftState *s = zlvsift_new_state(e.env, e.lp, 0, &st);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(st, 0);
  RunView view;
  ASSERT_EQ(siftcb_set_callback(e.env, s, RunView::record, &view), 0);
  ASSERT_EQ(zlvsift_run(e.env, s), 0);
  EXPECT_GE(view.calls, 2);
  EXPECT_TRUE(view.full_scaled);
  EXPECT_TRUE(view.work_unscaled);
  EXPECT_TRUE(view.scaind_off);
  ASSERT_NE(view.row0_factor, 1.0);
  EXPECT_EQ(view.work_range, 400 / view.row0_factor);
  expect_work_matches_held(e.env, s);
  int v = -1;
  ZLVgetintparam(e.env, ZLV_PARAM_SCAIND, &v);
  EXPECT_EQ(v, 0);
  ZLVgetintparam(e.env, ZLV_PARAM_ITLIM, &v);
  EXPECT_EQ(v, 123456);
  // Held scaled, the problem answers as given.
  EXPECT_TRUE(ouris_is_scaled(e.lp));
  double r = 0, u = 0;
  ASSERT_EQ(ZLVgetrngval(e.env, e.lp, &r, 0, 0), 0);
  ASSERT_EQ(ZLVgetub(e.env, e.lp, &u, 1, 1), 0);
  EXPECT_EQ(r, 400);
  EXPECT_EQ(u, 10);
  zlvsift_free_state(e.env, &s);

  // The whole optimiser: the dual simplex's optimum and point, unscaled.
  ZLVLP *ref = ZLVcreateprob(e.env, &st, "ref");
  copy_badly_scaled(e.env, ref);
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  ASSERT_EQ(ZLVdualopt(e.env, ref), 0);
  ZLVfreeprob(e.env, &e.lp);
  e.lp = ZLVcreateprob(e.env, &st, "scaled");
  copy_badly_scaled(e.env, e.lp);
  ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
  EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
  double z = 0, want = 0;
  ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
  ASSERT_EQ(ZLVgetobjval(e.env, ref, &want), 0);
  EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
  double x[6], xr[6], slack[3], slackr[3];
  ASSERT_EQ(ZLVgetx(e.env, e.lp, x, 0, 5), 0);
  ASSERT_EQ(ZLVgetx(e.env, ref, xr, 0, 5), 0);
  ASSERT_EQ(ZLVgetslack(e.env, e.lp, slack, 0, 2), 0);
  ASSERT_EQ(ZLVgetslack(e.env, ref, slackr, 0, 2), 0);
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(x[j], xr[j], 1e-9) << j;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(slack[i], slackr[i], 1e-9) << i;
  ZLVgetintparam(e.env, ZLV_PARAM_SCAIND, &v);
  EXPECT_EQ(v, 0);
  ZLVfreeprob(e.env, &ref);
}

// A kept state is reused by the next call; when that call holds the full
// problem under other factors (another scaling, or none), the work LP is
// built again from the data as now held, and the answer stays right.
TEST(SiftScaling, KeptWorkLpUnderOtherFactorsIsRebuilt) {
  Env e;
  int st = 0;
  e.lp = ZLVcreateprob(e.env, &st, "kept");
  copy_badly_scaled(e.env, e.lp);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, 2);
  ZLVsetintparam(e.env, ZLV_PARAM_SIFTDISPLAY, 0);
  ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
  double want = 0;
  for (int scaind : {0, 0, 1, -1, 0}) {
    SCOPED_TRACE(scaind);
    ZLVsetintparam(e.env, ZLV_PARAM_SCAIND, scaind);
    ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    if (want == 0) want = z;
    EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
    const SiftState *s = e.lp->sifting;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->work_lp, nullptr);
    EXPECT_EQ(ouris_is_scaled(e.lp) != 0, scaind != -1);
    expect_work_matches_held(e.env, s);
  }
}

// Start values on a kept state: the work LP starts from the full problem's
// values as the run holds them (scaled), its artificial columns at 0, for a
// minimisation and a maximisation; the next call reaches the same optimum.
TEST(SiftScaling, StartValuesReachTheWorkLpInTheRunsTerms) {
  for (int objsen : {1, -1}) {
    SCOPED_TRACE(objsen);
    Env e;
    int st = 0;
    e.lp = ZLVcreateprob(e.env, &st, "start");
    copy_badly_scaled(e.env, e.lp);
    ASSERT_EQ(ZLVchgobjsen(e.env, e.lp, objsen), 0);
    ZLVsetintparam(e.env, ZLV_PARAM_SIFTALG, 2);
    ZLVsetintparam(e.env, ZLV_PARAM_SIFTDISPLAY, 0);
    ZLVsetintparam(e.env, ZLV_PARAM_SIMDISPLAY, 0);
    ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
    ASSERT_EQ(ZLVgetstat(e.env, e.lp), 1);
    double want = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &want), 0);
    SiftState *s = e.lp->sifting;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->work_lp, nullptr);
    // Every column in the work LP: the set-up adds none and goes on to the
    // warm start.
    std::vector<int32_t> out;
    for (int32_t j = 0; j < s->n; ++j)
      if (s->work_index[size_t(j)] < 0) out.push_back(j);
    if (!out.empty()) {
      ASSERT_EQ(zlvsift_add_columns(e.env, s, out.data(), int32_t(out.size())), 0);
    }
    ASSERT_GE(s->work_cols, 2 * s->m);
    ASSERT_TRUE(ouris_is_scaled(e.lp));
    const double x[] = {1, 2, 3, 4, 5, 6}, pi[] = {0.5, -0.25, 2};
    // Held aside while the start is copied (a change discards a kept state).
    e.lp->sifting = nullptr;
    ASSERT_EQ(ZLVcopystart(e.env, e.lp, nullptr, nullptr, x, nullptr, nullptr, pi), 0);
    s->start_kind = 1;
    s->phase = 0;  // as at the top of a pass
    ASSERT_EQ(zlvsift_init_work_lp(e.env, s), 0);
    const BasisRecord *fb = e.lp->basis, *wb = s->work_lp->basis;
    ASSERT_NE(fb, nullptr);
    ASSERT_NE(wb, nullptr);
    ASSERT_TRUE(wb->x != nullptr && wb->rowval != nullptr && wb->dj != nullptr && wb->pi != nullptr);
    bool scaled_values = false;
    for (int32_t k = 0; k < s->work_cols; ++k) {
      const int32_t j = s->full_index[size_t(k)];
      EXPECT_EQ(wb->x[k], j >= 0 ? fb->x[j] : 0.0) << "column " << k;
      EXPECT_EQ(wb->dj[k], j >= 0 ? fb->dj[j] : 0.0) << "column " << k;
      if (j >= 0 && fb->x[j] != x[j]) scaled_values = true;
    }
    EXPECT_TRUE(scaled_values);
    for (int32_t i = 0; i < s->m; ++i) {
      EXPECT_EQ(wb->rowval[i], fb->rowval[i]) << "row " << i;
      EXPECT_EQ(wb->pi[i], fb->pi[i]) << "row " << i;
    }
    zlvsift_free_state(e.env, &s);
    ASSERT_EQ(ZLVsiftopt(e.env, e.lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(e.env, e.lp, &z), 0);
    EXPECT_NEAR(z, want, 1e-9 * (1 + std::fabs(want)));
  }
}

INSTANTIATE_TEST_SUITE_P(Widest, SiftNetlib,
                         ::testing::Values(WideCase{"fit1d", 1}, WideCase{"fit1d", 2},
                                           WideCase{"czprob", 1}, WideCase{"czprob", 2},
                                           WideCase{"ship04s", 1}, WideCase{"ship04s", 2}),
                         [](const auto &info) {
                           return zelvo_test::test_name(std::string(info.param.model) + "_alg" + std::to_string(info.param.alg));
                         });

}  // namespace

// A cold start on an LP more than 60 times as wide as it is tall is handed
// to sifting by both simplex drivers; the solution they leave keeps the
// sifting iteration count.
TEST(SiftHandoff, DriversKeepTheSiftingCounts) {
  const int m = 20, n = 2000;
  std::vector<double> obj(n), lb(n, 0.0), ub(n, 1e20), rhs(m, 1.0), val;
  std::vector<ZLVNNZ> beg(n);
  std::vector<int> cnt(n, 3), ind;
  std::vector<char> sense(m, 'G');
  uint32_t r = 12345;
  auto next = [&r]() { return r = r * 1103515245u + 12345u, (r >> 8) & 0xffff; };
  for (int j = 0; j < n; ++j) {
    obj[j] = 1.0 + double(next() % 100);
    beg[j] = ZLVNNZ(ind.size());
    const int first = int(next() % m);
    for (int k = 0; k < 3; ++k) {
      ind.push_back((first + 7 * k) % m);
      val.push_back(1.0 + double(next() % 5));
    }
  }
  for (const bool dual : {true, false}) {
    Env e;
    int st = 0;
    e.lp = ZLVcreateprob(e.env, &st, "wide");
    ASSERT_EQ(ZLVcopylp(e.env, e.lp, n, m, 1, obj.data(), rhs.data(), sense.data(), beg.data(), cnt.data(),
                        ind.data(), val.data(), lb.data(), ub.data(), nullptr),
              0);
    ZLVsetintparam(e.env, ZLV_PARAM_PREIND, 0);
    ASSERT_EQ(dual ? ZLVdualopt(e.env, e.lp) : ZLVprimopt(e.env, e.lp), 0);
    EXPECT_EQ(ZLVgetstat(e.env, e.lp), 1) << dual;
    EXPECT_NE(e.log.find("Sifting iteration "), std::string::npos) << dual;
    EXPECT_GT(ZLVgetsiftitcnt(e.env, e.lp), 0) << dual;
  }
}
