// The rapid searches (clique search shallow and deep, equality knapsack)
// and the dependency-graph heuristic forced once per worker at the root of
// every MIPLIB 3 model: every solution accepted in the search satisfies
// the model as read (bounds, rows, integrality at 1e-6), each forced run
// leaves the node LP as it found it, and the solve still ends at the known
// optimum or a consistent limit status. With the forcing, deterministic
// runs at 1, 2 and 4 threads repeat nodes, ticks and objective, on MIPLIB
// models and on a set-partitioning model where the clique search finds a
// solution.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurdepgraph.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

struct Force {
  std::recursive_mutex lock;
  ZLVENVptr env = nullptr;   // the model as read
  ZLVLPptr model = nullptr;
  // Searches of workers that ran the forced searches, with whether a node
  // below the root came since. A later search of the same solve may get a
  // freed search's records at the same addresses: a root call after deeper
  // nodes of the same key is a new search and is forced again.
  std::map<std::array<const void *, 4>, bool> done;
  int accepted = 0, mine = 0, infeasible = 0, not_restored = 0, errors = 0;
  std::string first_problem;
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  auto *f = static_cast<Force *>(h);
  if (env->submip_depth > 0) return;
  std::lock_guard<std::recursive_mutex> guard(f->lock);
  ++f->accepted;
  if (source == 36 || source == 50 || source == 52) ++f->mine;
  const int32_t n = mipincum_get_count_original(state->incumbent);
  std::vector<double> x(size_t(n > 0 ? n : 1));
  const int cols = ZLVgetnumcols(f->env, f->model);
  if (mipincum_read_x_original(env, state->incumbent, x.data()) != 0 || n != cols) {
    ++f->infeasible;
    return;
  }
  x.resize(size_t(cols));
  const miplib3::Violation v = miplib3::measure(f->env, f->model, x, 0.0);
  if (v.bound > 1e-6 || v.row > 1e-6 || v.integrality > 1e-6) {
    ++f->infeasible;
    if (f->first_problem.empty())
      f->first_problem = "source " + std::to_string(source) + ": bound " + std::to_string(v.bound) + " row " +
                         std::to_string(v.row) + " integrality " + std::to_string(v.integrality);
  }
}

bool same_lp(const ZLVLP *lp, const std::vector<double> &lb, const std::vector<double> &ub, int32_t rows) {
  const LpData *d = lp->lpdata;
  if (d->rows != rows) return false;
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->lb[j] != lb[size_t(j)] || d->ub[j] != ub[size_t(j)]) return false;
  return true;
}

void after_run(void *h, const HeurCall *c, int) {
  auto *f = static_cast<Force *>(h);
  std::lock_guard<std::recursive_mutex> guard(f->lock);
  static thread_local bool inside = false;
  const std::array<const void *, 4> key{c->mipdata, c->state, c->mip, c->nodelp};
  if (inside || c->env->submip_depth > 0 || c->nodelp == nullptr) return;
  const auto seen = f->done.find(key);
  if (c->node != nullptr && c->node->depth != 0) {
    if (seen != f->done.end()) seen->second = true;
    return;
  }
  if (seen != f->done.end() && !seen->second) return;
  inside = true;
  f->done[key] = false;
  for (int which = 0; which < 4; ++which) {
    const LpData *d = c->nodelp->lpdata;
    const std::vector<double> lb(d->lb, d->lb + d->cols), ub(d->ub, d->ub + d->cols);
    const int32_t rows = d->rows;
    const bool scaled = load_has_scale_factors(c->nodelp) != 0;
    int found = 0, flag = 0;
    double obj = 1e75;
    int st = 0;
    switch (which) {
      case 0:
        st = mipheurdepgraph_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, &found, &obj,
                                 c->slot);
        break;
      case 1:
      case 2:
        st = mipheurrapid_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, 0, which - 1, &found,
                              &obj, &flag, c->slot);
        // The deep run comes after the shallow one, which may have switched
        // the search off: let it run again.
        if (which == 1) c->mipdata->worker->code42_done = 0;
        break;
      default:
        st = mipheurrapid_knapsack_run(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, &found, &obj,
                                       &flag, c->slot);
        break;
    }
    if (st != 0) {
      ++f->errors;
      if (f->first_problem.empty())
        f->first_problem = "search " + std::to_string(which) + " status " + std::to_string(st);
      break;
    }
    if (!scaled && !same_lp(c->nodelp, lb, ub, rows)) {
      ++f->not_restored;
      if (f->first_problem.empty()) f->first_problem = "search " + std::to_string(which) + " changed the node LP";
    }
  }
  inside = false;
}

miplib3::Outcome forced_solve(const miplib3::Case &c, int threads, Force *f) {
  int st = 0;
  f->env = ZLVopenZELVO(&st);
  f->model = ZLVcreateprob(f->env, &st, "model");
  const std::string path = zelvo_test::data_path("miplib3/" + std::string(c.name) + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(f->env, f->model, path.c_str(), nullptr), 0);
  HeurTestHooks hooks{f, on_accepted, nullptr, after_run};
  heurmgr_set_test_hooks(&hooks);
  // The hooks read every accepting search's incumbent in the model's
  // columns; a parallel-root worker's sub-solve (hidden 2138) keeps its own.
  miplib3::Outcome out = miplib3::solve_and_check(c.name, c.dettilim, threads, -1, {{2138, -1}});
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(f->infeasible, 0) << f->first_problem;
  EXPECT_EQ(f->not_restored, 0) << f->first_problem;
  EXPECT_EQ(f->errors, 0) << f->first_problem;
  ZLVfreeprob(f->env, &f->model);
  ZLVcloseZELVO(&f->env);
  return out;
}

class RapidMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(RapidMiplib, ForcedAtTheRoot) {
  Force f;
  const miplib3::Outcome out = forced_solve(GetParam(), 0, &f);
  std::printf("[rapid] %-10s status %d nodes %lld ticks %.0f accepted %d from these searches %d\n", GetParam().name,
              out.stat, static_cast<long long>(out.nodes), out.ticks, f.accepted, f.mine);
}

const miplib3::Case kModels[] = {
    {"bell3a", 10000}, {"bell5", 10000},   {"blend2", 10000},  {"dcmulti", 10000}, {"egout", 10000},
    {"enigma", 10000}, {"fixnet6", 10000}, {"flugpl", 10000},  {"gesa2", 10000},   {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000},  {"misc03", 10000},  {"mod008", 10000},
    {"mod010", 10000}, {"p0033", 10000},   {"p0201", 10000},   {"p0282", 10000},   {"p0548", 10000},
    {"qnet1", 10000},  {"rgn", 10000},     {"stein27", 10000}, {"vpm1", 10000},    {"vpm2", 10000},
};

INSTANTIATE_TEST_SUITE_P(Models, RapidMiplib, ::testing::ValuesIn(kModels), miplib3::case_name);

// A set-partitioning model with a planted partition: 40 rows, 160
// columns of one to three rows, costs drawn at random.
void build_partition(ZLVENVptr env, ZLVLPptr lp) {
  uint64_t seed = 17;
  auto next = [&](uint32_t k) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t((seed >> 33) % k);
  };
  const int m = 40, n = 160;
  std::vector<std::vector<int>> cover(static_cast<size_t>(n));
  int planted = 0;
  for (int r = 0; r < m; planted++) {
    const int len = 1 + int(next(3));
    for (int k = 0; k < len && r < m; ++k) cover[size_t(planted)].push_back(r++);
  }
  for (int j = planted; j < n; ++j) {
    const int len = 1 + int(next(3));
    for (int k = 0; k < len; ++k) {
      const int r = int(next(uint32_t(m)));
      if (std::find(cover[size_t(j)].begin(), cover[size_t(j)].end(), r) == cover[size_t(j)].end())
        cover[size_t(j)].push_back(r);
    }
  }
  std::vector<double> rhs(size_t(m), 1.0);
  std::vector<char> sense(size_t(m), 'E');
  ASSERT_EQ(ZLVnewrows(env, lp, m, rhs.data(), sense.data(), nullptr, nullptr), 0);
  for (int j = 0; j < n; ++j) {
    const double obj = 10.0 + double(next(40)) + (j < planted ? 15.0 : 0.0), lb = 0, ub = 1;
    std::vector<double> val(cover[size_t(j)].size(), 1.0);
    const ZLVNNZ beg = 0;
    ASSERT_EQ(ZLVaddcols(env, lp, 1, ZLVNNZ(val.size()), &obj, &beg, cover[size_t(j)].data(), val.data(), &lb, &ub,
                         nullptr),
              0);
  }
  std::vector<char> ctype(size_t(n), 'B');
  ASSERT_EQ(ZLVcopyctype(env, lp, ctype.data()), 0);
}

struct PartitionRun {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
};

PartitionRun solve_partition(int threads, Force *f) {
  PartitionRun r;
  int st = 0;
  f->env = ZLVopenZELVO(&st);
  f->model = ZLVcreateprob(f->env, &st, "model");
  build_partition(f->env, f->model);
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  if (threads > 1) ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVsetintparam(env, 2138, -1);  // the hooks watch the master's searches only
  ZLVLPptr lp = ZLVcreateprob(env, &st, "partition");
  build_partition(env, lp);
  HeurTestHooks hooks{f, on_accepted, nullptr, after_run};
  heurmgr_set_test_hooks(&hooks);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVgetdettime(env, &t1);
  heurmgr_set_test_hooks(nullptr);
  r.stat = ZLVgetstat(env, lp);
  r.nodes = ZLVgetnodecnt(env, lp);
  r.ticks = t1 - t0;
  ZLVgetobjval(env, lp, &r.obj);
  EXPECT_EQ(f->infeasible, 0) << f->first_problem;
  EXPECT_EQ(f->not_restored, 0) << f->first_problem;
  EXPECT_EQ(f->errors, 0) << f->first_problem;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  ZLVfreeprob(f->env, &f->model);
  ZLVcloseZELVO(&f->env);
  return r;
}

TEST(RapidPartition, ForcedOnASetPartitioningModel) {
  Force f;
  const PartitionRun r = solve_partition(1, &f);
  EXPECT_EQ(r.stat, 101);
  EXPECT_GE(f.mine, 1) << "no solution from the forced searches";
  std::printf("[rapid] partition accepted %d from these searches %d\n", f.accepted, f.mine);
  for (int threads : {1, 2, 4}) {
    Force f1, f2;
    const PartitionRun a = solve_partition(threads, &f1), b = solve_partition(threads, &f2);
    EXPECT_EQ(a.nodes, b.nodes) << threads << " threads";
    EXPECT_EQ(a.ticks, b.ticks) << threads << " threads";
    EXPECT_EQ(a.obj, b.obj) << threads << " threads";
    EXPECT_EQ(a.obj, r.obj) << threads << " threads";
    EXPECT_EQ(f1.mine, f2.mine) << threads << " threads";
  }
}

class RapidDeterminism : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(RapidDeterminism, RepeatsAtOneTwoFourThreads) {
  for (int threads : {1, 2, 4}) {
    Force f1, f2;
    const miplib3::Outcome a = forced_solve(GetParam(), threads, &f1);
    const miplib3::Outcome b = forced_solve(GetParam(), threads, &f2);
    EXPECT_EQ(a.nodes, b.nodes) << threads << " threads";
    EXPECT_EQ(a.ticks, b.ticks) << threads << " threads";
    EXPECT_EQ(a.obj, b.obj) << threads << " threads";
    EXPECT_EQ(f1.accepted, f2.accepted) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Models, RapidDeterminism,
                         ::testing::Values(miplib3::Case{"p0201", 10000}, miplib3::Case{"stein27", 10000},
                                           miplib3::Case{"enigma", 10000}, miplib3::Case{"lseu", 10000}),
                         miplib3::case_name);

}  // namespace
