// Kernel B's driver around its kernel runs: the tick check after the list
// preparation, the reruns a run asks for, and the retry table, with a
// scripted stand-in for the kernel.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kbmodel.h"
#include "lutestutil.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/detmt.h"

using namespace zelvo_test;

namespace {

// The stand-in kernel: returns the scripted results in turn (the last one
// once the script is used up) and, when asked to, sets every stop flag it
// is given.
struct Script {
  std::vector<int> results;
  bool ask_stop = false;
  int calls = 0;
  std::vector<bool> had_stop;
  Script(std::vector<int> r, bool stop = false) : results(std::move(r)), ask_stop(stop) {}
};
Script *g_script = nullptr;

int scripted_kernel(ZLVLP *, int32_t *stop) {
  Script &s = *g_script;
  const int r = s.results[size_t(std::min<int>(s.calls, int(s.results.size()) - 1))];
  s.had_stop.push_back(stop != nullptr);
  ++s.calls;
  if (stop != nullptr && s.ask_stop) *stop = 1;
  return r;
}

void collect(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

struct HookScope {
  explicit HookScope(Script *s) {
    g_script = s;
    factor_b_kernel_hook = &scripted_kernel;
  }
  ~HookScope() {
    factor_b_kernel_hook = nullptr;
    g_script = nullptr;
  }
};

// Eleven entries on five rows: the list preparation thins the basis list.
const std::vector<int32_t> kLongList = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

int run_driver(Model &M, std::vector<int32_t> &basis, double *u, uint64_t tick_limit,
               const int32_t *mask) {
  int32_t nb = int32_t(kLongList.size()), nc = 0;
  std::vector<double> w_row(5, 1.0), w_var(32, 1.0);
  std::vector<int32_t> flags(5, -1);
  return factor_b_factorize<double, int32_t>(M.env, M.lp, &nb, basis.data(), &nc, nullptr,
                                             1e75, 1e-9, nullptr, mask, nullptr, flags.data(),
                                             w_row.data(), w_var.data(), u, 0, 0, tick_limit);
}

TEST(KernelBDriverSteps, TickLimitPassedByTheListPreparationStopsBeforeAnyKernelRun) {
  const int32_t mask[5] = {1, 1, 1, 1, 1};
  // The driver's work up to its first kernel run, with no limit.
  uint64_t setup = 0;
  {
    Model M(rank_three(), "LLLLL");
    Script s{{0}};
    HookScope h(&s);
    std::vector<int32_t> basis = kLongList;
    double u = 0.01;
    DetClock *clock = detmt_state_clock(M.env->det);
    const uint64_t start = clock->count;
    ASSERT_EQ(run_driver(M, basis, &u, ~uint64_t{0}, mask), 0);
    setup = clock->count - start;
    ASSERT_EQ(s.calls, 1);
  }
  ASSERT_GT(setup, 20u);
  struct Case {
    uint64_t over;  // limit = clock at entry + setup - over
    int status;
    int calls;
  };
  for (const Case c : {Case{1, 25, 0}, Case{setup - 1, 25, 0}, Case{0, 0, 1}}) {
    Model M(rank_three(), "LLLLL");
    auto *F0 = lu_as<double, int32_t>(M.lp->factor);
    ASSERT_EQ(F0, nullptr);
    Script s{{0}};
    HookScope h(&s);
    std::vector<int32_t> basis = kLongList;
    double u = 0.01;
    DetClock *clock = detmt_state_clock(M.env->det);
    const uint64_t limit = clock->count + setup - c.over;
    EXPECT_EQ(run_driver(M, basis, &u, limit, mask), c.status) << c.over;
    EXPECT_EQ(s.calls, c.calls) << c.over;
  }
}

TEST(KernelBDriverSteps, RetryTable) {
  const int32_t mask[5] = {1, 1, 1, 1, 1};
  struct Case {
    const char *what;
    Script script;
    double u0;
    int status;
    int calls;
    double u1;
    const char *warning;
  };
  const std::vector<Case> cases = {
      {"five reruns asked, the sixth may not ask", {{0}, true}, 0.01, 0, 6, 0.01, ""},
      {"limits end at once", {{25}}, 0.01, 25, 1, 0.01, ""},
      {"singular ends at once", {{1256}}, 0.01, 1256, 1, 0.01, ""},
      {"overflow ends at once", {{9023}}, 0.01, 9023, 1, 0.01, ""},
      {"poor factor raises the threshold", {{9009, 0}}, 0.01, 0, 2, 0.1,
       "Markowitz threshold set to 0.1\n"},
      {"poor factor at the top threshold", {{9009, 9009, 0}}, 0.99999, 0, 3, 0.99999, ""},
      {"dense memory", {{9000, 0}}, 0.01, 0, 2, 0.01,
       "Not enough memory for dense factorization.\n"},
      {"memory twice: one compression", {{1001, 1001}}, 0.01, 1001, 2, 0.01,
       "Compressing row and column files.\n"},
      {"memory once", {{1001, 0}}, 0.01, 0, 2, 0.01, "Compressing row and column files.\n"},
      {"another code: ten retries", {{9050}}, 0.01, 9050, 11, 0.01, ""},
  };
  for (const Case &c : cases) {
    std::string warn;
    Model M(rank_three(), "LLLLL");
    // An iterated problem with the display on: threshold changes are told.
    M.lp->solution->lscalar[QUERY_CNT_SIMPLEX] = 1;
    ASSERT_EQ(zlvparams_set_int(M.env, ZLV_PARAM_SIMDISPLAY, 1), 0);
    ASSERT_EQ(message_addfuncdest(M.env, env_warning_channel(M.env), &warn, collect), 0);
    Script s = c.script;
    HookScope h(&s);
    std::vector<int32_t> basis = kLongList;
    double u = c.u0;
    EXPECT_EQ(run_driver(M, basis, &u, ~uint64_t{0}, mask), c.status) << c.what;
    EXPECT_EQ(warn, c.warning) << c.what;
    message_delfuncdest(M.env, env_warning_channel(M.env), &warn, collect);
    EXPECT_EQ(s.calls, c.calls) << c.what;
    EXPECT_DOUBLE_EQ(u, c.u1) << c.what;
    auto *F = lu_as<double, int32_t>(M.lp->factor);
    ASSERT_NE(F, nullptr);
    if (c.script.ask_stop) {
      ASSERT_EQ(s.had_stop.size(), 6u);
      for (int k = 0; k < 5; ++k) EXPECT_TRUE(s.had_stop[size_t(k)]) << k;
      EXPECT_FALSE(s.had_stop[5]);
    }
    if (c.script.results[0] == 1001) {
      EXPECT_EQ(F->files_compressed, 1) << c.what;
      EXPECT_DOUBLE_EQ(F->row_file_factor, 1.1);
      EXPECT_DOUBLE_EQ(F->col_file_factor, 1.1);
      EXPECT_DOUBLE_EQ(M.lp->lpdata->row_growth, 1.1);
      EXPECT_DOUBLE_EQ(M.lp->lpdata->col_growth, 1.1);
    }
    if (c.script.results[0] == 9000) {
      EXPECT_DOUBLE_EQ(F->dense_threshold, 10.0);
    }
  }
}

// A stand-in kernel run that grows both files, as fill-in does.
int growing_kernel(ZLVLP *lp, int32_t *) {
  auto *F = lu_as<double, int32_t>(lp->factor);
  F->row_file_factor *= 2.0;
  F->col_file_factor *= 1.5;
  return 0;
}

TEST(KernelBDriverSteps, FileMultipliersAreTheProblemsWorkingCopies) {
  // The record exists from an earlier call; the problem's multipliers are
  // set since (as a presolved problem's growth handed back). The call
  // sizes its files from them and the problem keeps the grown values.
  const int32_t mask[5] = {1, 1, 1, 1, 1};
  Model M(rank_three(), "LLLLL");
  double u = 0.01;
  {
    Script s{{0}};
    HookScope h(&s);
    std::vector<int32_t> basis = kLongList;
    ASSERT_EQ(run_driver(M, basis, &u, ~uint64_t{0}, mask), 0);
  }
  auto *F = lu_as<double, int32_t>(M.lp->factor);
  ASSERT_NE(F, nullptr);
  M.lp->lpdata->row_growth = 1.7;
  M.lp->lpdata->col_growth = 2.5;
  factor_b_kernel_hook = &growing_kernel;
  std::vector<int32_t> basis = kLongList;
  const int st = run_driver(M, basis, &u, ~uint64_t{0}, mask);
  factor_b_kernel_hook = nullptr;
  ASSERT_EQ(st, 0);
  EXPECT_DOUBLE_EQ(F->row_file_factor, 3.4);
  EXPECT_DOUBLE_EQ(F->col_file_factor, 3.75);
  EXPECT_DOUBLE_EQ(M.lp->lpdata->row_growth, 3.4);
  EXPECT_DOUBLE_EQ(M.lp->lpdata->col_growth, 3.75);
}

// A singular run that keeps the pivots it found, as a valid factor.
int singular_valid_kernel(ZLVLP *lp, int32_t *) {
  lp->factor->valid = 1;
  return ZLV_FACTOR_SINGULAR;
}

TEST(KernelBDriverSteps, SingularRunLeavesTheHeaderAndNoValidFactor) {
  // Nothing is installed on 1256, so the factor does not belong to the
  // problem's header and must not stay valid.
  Model M(rank_three(), "LLLLL");
  int32_t *head = M.lp->solution->irow;
  ASSERT_NE(head, nullptr);
  const std::vector<int32_t> before(head, head + 5);
  factor_b_kernel_hook = &singular_valid_kernel;
  std::vector<int32_t> basis = kLongList;
  double u = 0.01;
  const int st = run_driver(M, basis, &u, ~uint64_t{0}, nullptr);
  factor_b_kernel_hook = nullptr;
  EXPECT_EQ(st, ZLV_FACTOR_SINGULAR);
  ASSERT_NE(M.lp->factor, nullptr);
  EXPECT_EQ(M.lp->factor->valid, 0);
  EXPECT_EQ(std::vector<int32_t>(head, head + 5), before);
}

TEST(KernelBDriverSteps, QuadraticSimplexTakesAnUnexpectedCodeAsARepair) {
  // With a quadratic-simplex work record an unexpected kernel code is not
  // retried: it counts as one repair and comes back as 9002.
  const int32_t mask[5] = {1, 1, 1, 1, 1};
  for (bool qp : {false, true}) {
    Model M(rank_three(), "LLLLL");
    ASSERT_EQ(load_set_simplex_data(M.env, M.lp, M.lp->lpdata->icols, 0.0), 0);
    M.lp->simplex->repair_count = 3;
    alignas(16) char dummy[64] = {};
    if (qp) M.lp->qpsimplex = reinterpret_cast<QpSimplexState *>(dummy);
    Script s{{9050}};
    int st = 0;
    {
      HookScope h(&s);
      std::vector<int32_t> basis = kLongList;
      double u = 0.01;
      st = run_driver(M, basis, &u, ~uint64_t{0}, mask);
    }
    M.lp->qpsimplex = nullptr;
    EXPECT_EQ(st, qp ? ZLV_FACTOR_REPAIRED : 9050) << qp;
    EXPECT_EQ(s.calls, qp ? 1 : 11) << qp;
    EXPECT_EQ(M.lp->simplex->repair_count, qp ? 4 : 3) << qp;
  }
}

TEST(KernelBDriverSteps, DispatchRepeatsAnOverflowOfThe32BitRecordWith64BitCounts) {
  Model M(rank_three(), "LLLLL");
  Script s{{9023, 0}};
  HookScope h(&s);
  std::vector<int32_t> basis = kLongList;
  int32_t nb = int32_t(basis.size()), nc = 0;
  std::vector<double> w_row(5, 1.0), w_var(32, 1.0);
  double u = 0.01;
  EXPECT_EQ(factor_dispatch(M.env, M.lp, &nb, basis.data(), &nc, nullptr, 1.5, 1e-9, nullptr,
                            nullptr, w_row.data(), w_var.data(), &u, 0, ~uint64_t{0}),
            0);
  EXPECT_EQ(s.calls, 2);
  ASSERT_NE(M.lp->factor, nullptr);
  EXPECT_EQ(M.lp->factor->narrow, 0);
}

TEST(KernelBDriverSteps, PivotRowsOfTheDependencyCheckRetryTable) {
  // The dependency check's kernel B run: a singular result is a success
  // reported as 9002, limits end the call, any other code is retried (the
  // driver's own ten retries inside each of the eleven calls).
  struct Case {
    int kernel, status, calls;
  };
  for (const Case c : {Case{1256, ZLV_FACTOR_REPAIRED, 1}, Case{25, 25, 1}, Case{39, 39, 1},
                       Case{9023, 9023, 1}, Case{9050, 9050, 121}}) {
    Model M(rank_three(), "LEEEE");
    Script s{{c.kernel}};
    HookScope h(&s);
    const int32_t list[3] = {0, 1, 2};
    const int32_t mask[5] = {0, 1, 1, 1, 1};
    std::vector<double> w_row(5, 1.0), w_var(32, 1.0);
    std::vector<int32_t> piv(5, -1);
    double u = 0.01;
    EXPECT_EQ(factor_find_pivot_rows(M.env, M.lp, 3, list, w_row.data(), w_var.data(), &u, 1e-8,
                                     piv.data(), mask, ~uint64_t{0}),
              c.status)
        << c.kernel;
    EXPECT_EQ(s.calls, c.calls) << c.kernel;
    // Flags come back only with a factorisation that finished.
    EXPECT_EQ(piv[0] != -1, c.status == ZLV_FACTOR_REPAIRED) << c.kernel;
  }
}

}  // namespace
