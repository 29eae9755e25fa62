// The feasibility pump switched on over the MIPLIB 3 models: every solve
// still ends right, every solution the pump got accepted holds on the
// model as read (1e-6), the node LP is as before after every pump run, and
// at node limit 0 no model loses the incumbent it had without the pump.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mip/miplib3_runs.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/heurstat.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

// Snapshot of a node LP by value, so that later changes to the LP leave it alone. Without a basis
// only rows and cols are filled: valid stays false and the vectors stay empty.
struct LpImage {
  bool valid = false;
  std::vector<double> lb, ub, obj;
  std::vector<int32_t> cstat, rstat;
  int32_t rows = 0, cols = 0;
  bool operator==(const LpImage &o) const {
    return valid == o.valid && lb == o.lb && ub == o.ub && obj == o.obj && cstat == o.cstat && rstat == o.rstat &&
           rows == o.rows && cols == o.cols;
  }
};

LpImage take(const ZLVLP *lp) {
  LpImage s;
  const LpData *d = lp->lpdata;
  s.rows = d->rows;
  s.cols = d->cols;
  // The copies below read the basis arrays, so an LP without a basis returns here with its
  // dimensions only.
  if (!ouris_has_basis(lp)) return s;
  s.valid = true;
  s.lb.assign(d->lb, d->lb + d->cols);
  s.ub.assign(d->ub, d->ub + d->cols);
  s.obj.assign(d->obj, d->obj + d->cols);
  s.cstat.assign(lp->basis->cstat, lp->basis->cstat + d->cols);
  s.rstat.assign(lp->basis->rstat, lp->basis->rstat + d->rows);
  return s;
}

// Shared state of the three hooks, which get it back as their void handle. env and model hold a
// separately read copy of the model, against which accepted points are measured.
struct Watch {
  ZLVENVptr env = nullptr;
  ZLVLPptr model = nullptr;
  int runs = 0, accepted = 0, infeasible = 0, changed = 0;
  // Keeps the earliest failure of either kind, a violated point or a changed node LP; the counters
  // tell which kinds occurred.
  std::string first_problem;
  LpImage before;
  const MipNode *node = nullptr;
  // Taken afresh before every pump run, at whatever node that run happens.
  double root_glb_sum = 0;
};

// Condenses the global box into one number that can be compared across a run: raising one lower
// bound from 0 to 1 raises the sum by 1.
double global_sum(const MipSearchState *s, int32_t n) {
  double v = 0;
  for (int32_t j = 0; j < n; ++j) v += s->glb[j] + s->gub[j];
  return v;
}

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  // A sub-MIP's solutions belong to its own problem.
  if (source != 10 || env->submip_depth > 0) return;
  auto *w = static_cast<Watch *>(h);
  ++w->accepted;
  const int32_t n = mipincum_get_count_original(state->incumbent);
  // At least one element, so that data() points to real storage even when the count is 0.
  std::vector<double> x(size_t(n > 0 ? n : 1));
  const int cols = ZLVgetnumcols(w->env, w->model);
  // A point that cannot be read, or whose length differs from the model's column count, counts as
  // infeasible, since it cannot be measured.
  if (mipincum_read_x_original(env, state->incumbent, x.data()) != 0 || n != cols) {
    ++w->infeasible;
    return;
  }
  x.resize(size_t(cols));
  const miplib3::Violation v = miplib3::measure(w->env, w->model, x, 0.0);
  if (v.bound > 1e-6 || v.row > 1e-6 || v.integrality > 1e-6) {
    ++w->infeasible;
    if (w->first_problem.empty())
      w->first_problem = "bound " + std::to_string(v.bound) + " row " + std::to_string(v.row) + " integrality " +
                         std::to_string(v.integrality);
  }
}

// Pairs with after_run: the image and the bound sum stored here are what that hook compares with.
// Other heuristics are ignored by their code.
void before_run(void *h, const HeurCall *c) {
  if (c->code != 10) return;
  auto *w = static_cast<Watch *>(h);
  w->before = take(c->nodelp);
  w->root_glb_sum = global_sum(c->state, c->nodelp->lpdata->cols);
}

void after_run(void *h, const HeurCall *c, int) {
  if (c->code != 10) return;
  auto *w = static_cast<Watch *>(h);
  ++w->runs;
  // The run is counted even when there was no basis before it, but then there is nothing to
  // compare.
  if (!w->before.valid) return;
  const LpImage now = take(c->nodelp);
  // A solution found by the pump may tighten the global bounds, which the
  // restore installs; only an unchanged global box demands equal bounds.
  const bool same_globals = global_sum(c->state, c->nodelp->lpdata->cols) == w->root_glb_sum;
  // Collects the differences. Later checks run only while it is empty, so one change is not
  // reported again as its consequences.
  std::string what;
  if (now.rows != w->before.rows || now.cols != w->before.cols) what += " shape";
  if (now.obj != w->before.obj) what += " objective";
  // Set when a column's bounds legitimately became the global ones; the basis comparison is then
  // skipped, because statuses need not match under different bounds.
  bool moved = false;
  if (same_globals && what.empty() && now.valid) {
    const double *cs = c->nodelp->lpdata->act_colscale;
    // Brings a global bound into the node LP's column scaling: 3 with scale 0.5 becomes 1.5.
    // Values of magnitude 1e20 or more count as infinite and stay unscaled, as does everything
    // when there is no scale array.
    auto sc = [&](size_t j, double v) { return cs == nullptr || !(v > -1e20 && v < 1e20) ? v : v * cs[j]; };
    // Scaling can round, so the tolerance is relative above 1 and absolute below: 1e-9 at 0.5,
    // 1e-6 at 1000.
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
    for (size_t j = 0; j < now.lb.size(); ++j) {
      if (now.lb[j] == w->before.lb[j] && now.ub[j] == w->before.ub[j]) continue;
      // At the root the restore installs the global bounds.
      if (c->node != nullptr && c->node->depth == 0 && near(now.lb[j], sc(j, c->state->glb[j])) &&
          near(now.ub[j], sc(j, c->state->gub[j]))) {
        moved = true;
        continue;
      }
      what += " bounds of column " + std::to_string(j);
      break;
    }
  }
  if (same_globals && what.empty() && !moved) {
    if (now.valid != w->before.valid) what += " basis lost";
    // A fixed column is nonbasic at either of its equal bounds.
    for (size_t j = 0; j < now.cstat.size() && now.valid; ++j)
      if (now.cstat[j] != w->before.cstat[j] &&
          !(now.lb[j] == now.ub[j] && now.cstat[j] != 1 && w->before.cstat[j] != 1)) {
        // With equal bounds a change 0->2 passes, but 1->0 is reported even then, because status 1
        // on either side rules out the exception.
        what += " column status " + std::to_string(j) + " " + std::to_string(w->before.cstat[j]) + "->" +
                std::to_string(now.cstat[j]);
        break;
      }
    if (now.valid && now.rstat != w->before.rstat) what += " row statuses";
  }
  if (!what.empty()) {
    ++w->changed;
    if (w->first_problem.empty()) w->first_problem = "the pump changed the node LP:" + what;
  }
}

class PumpMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(PumpMiplib, SolvesStayRightAndPumpSolutionsHold) {
  const std::string name = GetParam().name;
  Watch w;
  int st = 0;
  w.env = ZLVopenZELVO(&st);
  ASSERT_NE(w.env, nullptr);
  w.model = ZLVcreateprob(w.env, &st, "model");
  const std::string file = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(w.env, w.model, file.c_str(), nullptr), 0);
  // Lives on this stack frame and is registered by address, so it must be unregistered before the
  // test returns. The assertions that can leave the test early all come before the registration.
  HeurTestHooks hooks{&w, on_accepted, before_run, after_run};
  heurmgr_set_test_hooks(&hooks);
  miplib3::solve_and_check(name, GetParam().dettilim, 0, -1, {{ZLV_PARAM_FPHEUR, 1}});
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(w.infeasible, 0) << w.first_problem;
  EXPECT_EQ(w.changed, 0) << w.first_problem;
  // Recorded for the test report only; a model on which the pump finds nothing still passes.
  RecordProperty("pump_runs", w.runs);
  RecordProperty("pump_accepted", w.accepted);
  ZLVfreeprob(w.env, &w.model);
  ZLVcloseZELVO(&w.env);
}

// Whether a solve stopped at node limit 0 holds an incumbent.
bool incumbent_at_root(const std::string &name, int fpheur) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "m");
  const std::string file = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
  ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
  ZLVsetintparam(env, ZLV_PARAM_FPHEUR, fpheur);
  // A limit in deterministic ticks rather than seconds keeps the outcome independent of machine
  // speed.
  ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000);
  ZLVmipopt(env, lp);
  double obj = 0;
  // Only the return code matters: an objective value can be fetched only when there is an
  // incumbent.
  const bool has = ZLVgetobjval(env, lp, &obj) == 0;
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return has;
}

TEST_P(PumpMiplib, NoIncumbentLostAtNodeLimitZero) {
  const std::string name = GetParam().name;
  const bool off = incumbent_at_root(name, 0), on = incumbent_at_root(name, 1);
  std::printf("node limit 0: %s incumbent without pump %d, with pump %d\n", name.c_str(), int(off), int(on));
  // Fails only for off = 1 with on = 0; finding nothing either way, or gaining an incumbent,
  // passes.
  EXPECT_TRUE(on || !off);
}

INSTANTIATE_TEST_SUITE_P(Models, PumpMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

// With the pump on, deterministic runs at 1, 2 and 4 threads repeat their
// nodes, ticks, objective and the pump's statistics.
struct RunResult : miplib3::DetRun {
  HeurStatEntry pump{};
};

RunResult solve_with_pump(const std::string &name, int threads) {
  RunResult r;
  // Assigns only the base part, so the pump statistics that the callback stored in r during the
  // solve survive.
  static_cast<miplib3::DetRun &>(r) =
      miplib3::det_solve(name, threads, 20000, {{ZLV_PARAM_FPHEUR, 1}}, [&](ZLVENVptr, ZLVLPptr lp) {
        const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
        // Copied by value, since the search state belongs to the problem. Without that state the
        // entry stays zero, and the check that the pump ran fails.
        if (s != nullptr && s->heur2 != nullptr) r.pump = s->heur2->entry[10];
      });
  return r;
}

class PumpDeterminism : public ::testing::TestWithParam<const char *> {};

TEST_P(PumpDeterminism, RepeatsAtOneTwoAndFourThreads) {
  for (int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    // Both runs use the same thread count; results are not compared between different counts.
    const RunResult a = solve_with_pump(GetParam(), threads), b = solve_with_pump(GetParam(), threads);
    miplib3::expect_same_run(a, b);
    EXPECT_EQ(a.pump.found, b.pump.found);
    EXPECT_EQ(a.pump.failed, b.pump.failed);
    EXPECT_EQ(a.pump.ticks, b.pump.ticks);
    // Two runs in which the pump never ran would agree trivially. Checking one is enough, as the
    // counts were just compared.
    EXPECT_GT(a.pump.found + a.pump.failed, 0) << "the pump ran";
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PumpDeterminism, ::testing::Values("p0201", "flugpl", "vpm2", "gesa2"));

}  // namespace
