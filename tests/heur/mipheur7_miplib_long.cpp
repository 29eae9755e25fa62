// The sub-MIP heuristics over the MIPLIB 3 models at node limit 0, forced
// at the root: after a root heuristic of the search has run, each sub-MIP
// code runs once through the dispatcher (the codes that start from the
// incumbent once there is one). Every solution accepted in the search is
// checked against the model as read (bounds, rows, integrality at 1e-6),
// the node LP must be as before each forced code, and no model that has
// an incumbent at node limit 0 without the forced codes loses it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <cstdio>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"

namespace {

struct Force {
  std::recursive_mutex lock;  // parallel root workers may meet in the hook
  ZLVENVptr env = nullptr;
  ZLVLPptr model = nullptr;
  std::vector<int> codes;
  // A search is named by its worker's MIP data and the tick count at which
  // it began: a later search (after a restart, or the next one of the
  // solve) may get the freed MIP data's address, and must force its codes
  // again, or whether it does would depend on the allocator.
  using Search = std::pair<const void *, uint64_t>;
  std::set<std::pair<Search, int>> done;  // per search: parallel root workers force their own
  std::set<Search> stopped;  // searches that a forced code stopped
  int accepted = 0, infeasible = 0, not_restored = 0;
  std::string first_problem;
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  auto *f = static_cast<Force *>(h);
  if (env->submip_depth > 0 || f->model == nullptr) return;  // a sub-MIP's own solutions belong to its problem
  std::lock_guard<std::recursive_mutex> guard(f->lock);
  ++f->accepted;
  const int32_t n = mipincum_get_count_original(state->incumbent);
  std::vector<double> x(size_t(n > 0 ? n : 1));
  const int st = mipincum_read_x_original(env, state->incumbent, x.data());
  const int cols = ZLVgetnumcols(f->env, f->model);
  if (st != 0 || n != cols) {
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

// A bound that differs is restored when it is tighter and equals the
// search's global bound now: the restore installs the global bounds, which
// a solution of the code may have tightened meanwhile (through the
// thresholds the root LP's reduced costs recorded).
std::string lp_differs(const ZLVLP *lp, const MipSearchState *state, const std::vector<double> &lb,
                       const std::vector<double> &ub, const std::vector<double> &obj, int32_t rows) {
  const LpData *d = lp->lpdata;
  if (d->rows != rows) return "rows";
  auto same = [](double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); };
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
  for (int32_t j = 0; j < d->cols; ++j) {
    const double s = d->act_colscale != nullptr ? d->act_colscale[j] : 1.0;
    const bool global = state != nullptr && state->glb != nullptr && d->lb[j] >= lb[size_t(j)] &&
                        d->ub[j] <= ub[size_t(j)] && near(d->lb[j] / s, state->glb[j]) &&
                        near(d->ub[j] / s, state->gub[j]);
    if ((!same(d->lb[j], lb[size_t(j)]) || !same(d->ub[j], ub[size_t(j)])) && !global)
      return "bounds of column " + std::to_string(j);
    if (!same(d->obj[j], obj[size_t(j)])) return "objective";
  }
  return "";
}

void after_run(void *h, const HeurCall *c, int) {
  auto *f = static_cast<Force *>(h);
  // A sub-MIP's dispatches are not watched; tested before the lock, which a
  // forcing thread holds while its sub-MIP waits for its own workers.
  if (c->env->submip_depth > 0) return;
  std::lock_guard<std::recursive_mutex> guard(f->lock);
  static thread_local bool inside = false;
  const Force::Search who{c->mipdata, c->state != nullptr ? c->state->timing.start_ticks : 0};
  if (inside || f->stopped.count(who) != 0 || c->env->submip_depth > 0 || (c->node != nullptr && c->node->depth != 0)) return;
  inside = true;
  for (int code : f->codes) {
    if (f->done.count({who, code}) != 0) continue;
    const bool needs_incumbent = code >= 19 && code <= 22;
    if (needs_incumbent && !mipincum_has_solution(c->state->incumbent)) continue;
    f->done.insert({who, code});
    const LpData *d = c->nodelp->lpdata;
    const std::vector<double> lb(d->lb, d->lb + d->cols), ub(d->ub, d->ub + d->cols), obj(d->obj, d->obj + d->cols);
    const int32_t rows = d->rows;
    // The scaling of the node LP may be removed by a sub-MIP run; compare in
    // the model's scale then.
    const bool scaled = load_has_scale_factors(c->nodelp) != 0;
    int found = 0;
    double value = 1e75;
    const int st = heurmgr_dispatch(c->env, c->state->heur, code, c->state, c->mip, c->aux, c->nodelp, c->mipdata,
                                    c->run, c->node, c->point, c->slot, c->node_offset, c->iter_offset, &found, &value,
                                    nullptr);
    // A stop status of the search (the optimum proven, a limit) ends the
    // forcing; anything else nonzero is an error.
    if (st >= 1000 && f->first_problem.empty())
      f->first_problem = "code " + std::to_string(code) + " status " + std::to_string(st);
    if (st != 0) {
      f->stopped.insert(who);
      break;
    }
    if (!scaled || load_has_scale_factors(c->nodelp) != 0) {
      const std::string what = lp_differs(c->nodelp, c->state, lb, ub, obj, rows);
      if (!what.empty()) {
        ++f->not_restored;
        if (f->first_problem.empty()) f->first_problem = "code " + std::to_string(code) + " changed the node LP: " + what;
      }
    }
  }
  inside = false;
}

struct RootResult {
  bool incumbent = false;
  double obj = 1e75;
};

struct RootResult2 {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
};

RootResult run_root(const std::string &name, Force *f, int threads = 0, RootResult2 *more = nullptr) {
  RootResult r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  if (threads > 0) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
    // No parallel-root workers: one that finds an incumbent inside a forced
    // heuristic waits, holding the hook's lock, for the master at the
    // deterministic exchange, while the master waits for that lock.
    EXPECT_EQ(ZLVsetintparam(env, 2138, -1), 0);
  } else {
    // One thread: the forcing hook holds its lock across the heuristics it
    // runs, whose sub-MIPs would otherwise start workers that call it.
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
    EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  }
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  HeurTestHooks hooks{f, on_accepted, nullptr, after_run};
  if (f != nullptr) heurmgr_set_test_hooks(&hooks);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVgetdettime(env, &t1);
  heurmgr_set_test_hooks(nullptr);
  r.incumbent = ZLVgetobjval(env, lp, &r.obj) == 0;
  if (more != nullptr) {
    more->ticks = t1 - t0;
    more->stat = ZLVgetstat(env, lp);
    more->nodes = ZLVgetnodecnt(env, lp);
    more->obj = r.obj;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

class SubmipMiplib : public ::testing::TestWithParam<const char *> {};

TEST_P(SubmipMiplib, ForcedCodesAtTheRootKeepSolutionsFeasible) {
  const std::string name = GetParam();
  const RootResult plain = run_root(name, nullptr);
  Force f;
  f.codes = {23, 24, 27, 32, 19, 20, 21, 22, 30, 31, 35};
  int st = 0;
  f.env = ZLVopenZELVO(&st);
  f.model = ZLVcreateprob(f.env, &st, "model");
  ASSERT_EQ(ZLVreadcopyprob(f.env, f.model, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  mipheur7_reset_counters();
  const RootResult forced = run_root(name, &f);
  MipSubmipCounters k{};
  mipheur7_counters(&k);
  EXPECT_EQ(f.infeasible, 0) << f.first_problem;
  EXPECT_EQ(f.not_restored, 0) << f.first_problem;
  EXPECT_TRUE(f.first_problem.empty()) << f.first_problem;
  if (plain.incumbent) {
    EXPECT_TRUE(forced.incumbent) << "incumbent lost";
  }
  std::printf("[submip] %-10s before %s after %s (%.6g -> %.6g) runs %lld solves %lld accepted %lld\n", name.c_str(),
              plain.incumbent ? "yes" : "no ", forced.incumbent ? "yes" : "no ", plain.obj, forced.obj,
              static_cast<long long>(k.runs), static_cast<long long>(k.solves), static_cast<long long>(k.accepted));
  ZLVfreeprob(f.env, &f.model);
  ZLVcloseZELVO(&f.env);
}

const char *const kModels[] = {"bell3a", "bell5",   "blend2",  "dcmulti", "egout",   "enigma", "fixnet6",
                               "flugpl", "gesa2",   "gt2",     "khb05250", "l152lav", "lseu",   "misc03",
                               "mod008", "mod010",  "p0033",   "p0201",   "p0282",   "p0548",  "qnet1",
                               "rgn",    "stein27", "vpm1",    "vpm2"};

INSTANTIATE_TEST_SUITE_P(Models, SubmipMiplib, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<const char *> &i) { return zelvo_test::test_name(i.param); });

// With the codes forced at the root, deterministic runs at 1, 2 and 4
// threads repeat nodes, ticks and objective.
class SubmipDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(SubmipDeterminism, Repeats) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    RootResult2 a, b;
    size_t forced[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      Force f;
      f.codes = {23, 24, 27, 32, 19, 20, 21, 22, 30, 31, 35};
      run_root(GetParam(), &f, threads, k == 0 ? &a : &b);
      forced[k] = f.done.size();
    }
    // Both runs force the same codes in the same searches.
    EXPECT_EQ(forced[0], forced[1]);
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(std::memcmp(&a.ticks, &b.ticks, sizeof a.ticks), 0) << a.ticks << " vs " << b.ticks;
    EXPECT_EQ(std::memcmp(&a.obj, &b.obj, sizeof a.obj), 0) << a.obj << " vs " << b.obj;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, SubmipDeterminism, ::testing::Values("p0201", "misc03", "khb05250", "mod008"),
                         [](const ::testing::TestParamInfo<const char *> &i) { return zelvo_test::test_name(i.param); });

}  // namespace
