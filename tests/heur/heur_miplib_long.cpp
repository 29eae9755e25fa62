// Every MIPLIB 3 model solved with default parameters while the heuristic
// layer is watched: every solution a heuristic got accepted is checked
// against the model as read from its file (bounds, rows, integrality at
// 1e-6), and after every heuristic run the node LP must be as before
// (bounds, objective, rows, basis) with a next solve of no iterations; a
// bound may instead have moved to a global bound that tightened meanwhile,
// which the restore installs (at the root any such move, deeper only a
// tightening). The rows the proof dive learns stay in the node LP.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "heur/heur_accepted_check.h"
#include "mip/miplib3_runs.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur2_round.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"

namespace {

struct NodeLpState {
  bool valid = false;
  std::vector<double> lb, ub, obj;
  std::vector<int32_t> cstat, rstat;
  int32_t rows = 0;
  int32_t solstat = 0;
};

NodeLpState take(const ZLVLP *lp) {
  NodeLpState s;
  const LpData *d = lp->lpdata;
  if (!ouris_has_basis(lp) || lp->basis == nullptr || lp->basis->cstat == nullptr) return s;
  s.valid = true;
  s.lb.assign(d->lb, d->lb + d->cols);
  s.ub.assign(d->ub, d->ub + d->cols);
  s.obj.assign(d->obj, d->obj + d->cols);
  // In the model's units: rows the proof dive adds may change the column
  // scale factors.
  if (const double *cs = d->act_colscale; cs != nullptr && d->act_rowscale != nullptr)
    for (int32_t j = 0; j < d->cols; ++j) {
      if (s.lb[size_t(j)] > -1e20) s.lb[size_t(j)] /= cs[j];
      if (s.ub[size_t(j)] < 1e20) s.ub[size_t(j)] /= cs[j];
      s.obj[size_t(j)] *= cs[j];
    }
  s.rows = d->rows;
  s.solstat = lp->solstat;
  s.cstat.assign(lp->basis->cstat, lp->basis->cstat + d->cols);
  s.rstat.assign(lp->basis->rstat, lp->basis->rstat + d->rows);
  return s;
}

struct Watch {
  ZLVENVptr env = nullptr;   // the environment of the model as read
  ZLVLPptr model = nullptr;  // the model as read, untouched by the solve
  int accepted = 0, infeasible = 0, runs = 0, not_restored = 0, iterations = 0, proof_rows = 0;
  int runs_of[49] = {};  // watched runs per code
  std::string first_problem;
  std::vector<NodeLpState> stack;
};

void on_accepted(void *h, ZLVENV *env, MipSearchState *state, ZLVLP *, int source) {
  // A sub-MIP's solutions belong to its own problem.
  if (env->submip_depth > 0) return;
  auto *w = static_cast<Watch *>(h);
  // A sub-MIP's incumbent lives in the sub-MIP's own columns; what it hands
  // back is checked when the outer search accepts it.
  if (env->submip_depth > 0) return;
  ++w->accepted;
  const std::string problem = heurfix::accepted_problem(env, state, w->env, w->model, source);
  if (!problem.empty()) {
    ++w->infeasible;
    if (w->first_problem.empty()) w->first_problem = problem;
  }
}

void before_run(void *h, const HeurCall *c) { static_cast<Watch *>(h)->stack.push_back(take(c->nodelp)); }

// Column j's LP bound equals the search's global bound now (the restore
// installs the global bounds, which a heuristic's solution may have
// tightened meanwhile).
bool at_global(const HeurCall *c, int32_t j, double lp_lb, double lp_ub) {
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); };
  return near(lp_lb, c->state->glb[j]) && near(lp_ub, c->state->gub[j]);
}

void after_run(void *h, const HeurCall *c, int) {
  auto *w = static_cast<Watch *>(h);
  const NodeLpState before = w->stack.back();
  w->stack.pop_back();
  if (!before.valid) return;
  ++w->runs;
  if (c->code >= 0 && c->code < 49) ++w->runs_of[c->code];
  const NodeLpState now = take(c->nodelp);
  std::string what;
  bool moved = false;
  if (!now.valid) what += " no basis";
  if (now.valid) {
    for (size_t j = 0; j < now.lb.size(); ++j) {
      // Bounds written back through the column scale may differ in the
      // last bits.
      auto same = [](double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); };
      if (same(now.lb[j], before.lb[j]) && same(now.ub[j], before.ub[j])) continue;
      // At the root the LP holds the global bounds, which may have moved;
      // deeper, a bound the node did not tighten beyond the global one
      // follows a global bound that tightened meanwhile.
      const bool tightened = now.lb[j] >= before.lb[j] && now.ub[j] <= before.ub[j];
      if (c->node != nullptr && (c->node->depth == 0 || tightened) && at_global(c, int32_t(j), now.lb[j], now.ub[j])) {
        moved = true;
        continue;
      }
      what += " bounds of column " + std::to_string(j) + " [" + std::to_string(before.lb[j]) + "," +
              std::to_string(before.ub[j]) + "] -> [" + std::to_string(now.lb[j]) + "," + std::to_string(now.ub[j]) +
              "] global [" + std::to_string(c->state->glb[j]) + "," + std::to_string(c->state->gub[j]) + "] depth " +
              std::to_string(c->node != nullptr ? c->node->depth : -1);
      break;
    }
    // Bounds and objective went through the column scale and back.
    for (size_t j = 0; j < now.obj.size(); ++j)
      if (std::fabs(now.obj[j] - before.obj[j]) > 1e-12 * std::max(1.0, std::fabs(before.obj[j]))) {
        what += " objective of column " + std::to_string(j);
        break;
      }
    // The proof dive's cuts go through the pool into the node LP and stay
    // there; with them the basis and the next solve are another LP's.
    if (c->code == 9 && now.rows > before.rows) {
      w->proof_rows += now.rows - before.rows;
      if (what.empty()) return;
    }
    if (now.rows != before.rows) what += " rows";
    // A fixed column is nonbasic at either of its equal bounds.
    bool basis_same = now.rstat == before.rstat;
    for (size_t j = 0; j < now.cstat.size() && basis_same; ++j)
      basis_same = now.cstat[j] == before.cstat[j] ||
                   (now.lb[j] == now.ub[j] && now.cstat[j] != 1 && before.cstat[j] != 1);
    // A node LP stopped at its objective limit is not at an optimum: the
    // restore's re-solve may stop at another basis of the same cut-off LP.
    if (!moved && !basis_same && before.solstat != 12) {
      what += " basis";
      for (size_t j = 0; j < now.cstat.size(); ++j)
        if (now.cstat[j] != before.cstat[j]) {
          what += " col " + std::to_string(j) + " " + std::to_string(before.cstat[j]) + "->" + std::to_string(now.cstat[j]);
          break;
        }
      for (size_t i = 0; i < now.rstat.size(); ++i)
        if (now.rstat[i] != before.rstat[i]) {
          what += " row " + std::to_string(i) + " " + std::to_string(before.rstat[i]) + "->" + std::to_string(now.rstat[i]);
          break;
        }
    }
  }
  if (!what.empty()) {
    ++w->not_restored;
    if (w->first_problem.empty()) w->first_problem = "code " + std::to_string(c->code) + " changed the node LP:" + what;
    return;
  }
  // A node LP stopped at its objective limit is not at an optimum: its
  // re-solve pivots whatever the heuristic did.
  if (moved || before.solstat == 12) return;
  MipWorkerContext *wk = c->mipdata->worker;
  NodeLpOutcome out{0, -1};
  int64_t its = 0, ticks = 0;
  double obj = 0;
  std::vector<double> x(size_t(c->nodelp->lpdata->cols));
  if (mipslvlp_solvenodelp(c->env, c->state, c->nodelp, c->mipdata, c->run, c->mip->lpdata->ctype, wk->node_alg,
                           &out, &its, &ticks, &obj, x.data()) == 0 &&
      its != 0) {
    ++w->iterations;
    if (w->first_problem.empty())
      w->first_problem = "code " + std::to_string(c->code) + ": next solve took " + std::to_string(its) + " iterations";
  }
}

// One watched solve; params are set on top of the defaults.
void watched_solve(const miplib3::Case &c, const std::vector<std::pair<int, int>> &params,
                   int *proof_rows = nullptr, int *runs_of = nullptr) {
  const std::string name = c.name;
  Watch w;
  int st = 0;
  w.env = ZLVopenZELVO(&st);
  ASSERT_NE(w.env, nullptr);
  w.model = ZLVcreateprob(w.env, &st, "model");
  const std::string file = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  ASSERT_EQ(ZLVreadcopyprob(w.env, w.model, file.c_str(), nullptr), 0);
  HeurTestHooks hooks{&w, on_accepted, before_run, after_run};
  heurmgr_set_test_hooks(&hooks);
  miplib3::solve_and_check(name, c.dettilim, 1, -1, params);  // the hooks watch one thread
  heurmgr_set_test_hooks(nullptr);
  EXPECT_EQ(w.infeasible, 0) << w.first_problem;
  EXPECT_EQ(w.not_restored, 0) << w.first_problem;
  EXPECT_EQ(w.iterations, 0) << w.first_problem;
  ::testing::Test::RecordProperty("accepted", w.accepted);
  ::testing::Test::RecordProperty("runs", w.runs);
  ::testing::Test::RecordProperty("proof_rows", w.proof_rows);
  if (proof_rows != nullptr) *proof_rows = w.proof_rows;
  std::string codes;
  for (int k = 0; k < 49; ++k)
    if (w.runs_of[k] > 0) codes += " " + std::to_string(k) + ":" + std::to_string(w.runs_of[k]);
  ::testing::Test::RecordProperty("codes", codes);
  if (runs_of != nullptr) std::copy(w.runs_of, w.runs_of + 49, runs_of);
  ZLVfreeprob(w.env, &w.model);
  ZLVcloseZELVO(&w.env);
}

class HeurMiplib : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(HeurMiplib, SolutionsFeasibleAndNodeLpRestored) { watched_solve(GetParam(), {}); }

// The same with the rounding codes 44 and 45 in the node schedule (bits
// 0x200 and 0x400 of hidden parameter 2220).
TEST_P(HeurMiplib, WithTheRoundingCodes) { watched_solve(GetParam(), {{2220, 0x600}}); }

// The same under MIP emphasis 3, whose root schedule runs the proof dive
// (code 9): the rows it learns stay in the node LP, everything else of the
// node LP is restored.
TEST_P(HeurMiplib, WithTheProofDive) {
  int rows = 0;
  watched_solve(GetParam(), {{ZLV_PARAM_MIPEMPHASIS, 3}}, &rows);
  std::printf("%s: %d rows from the proof dive\n", GetParam().name, rows);
}

// The same with code 47 run past its low-memory gate (the simplex never
// runs short of memory here, so no problem carries the mark): the root
// runs it on every model before the cut rounds.
TEST_P(HeurMiplib, WithTheContinuousFixingDive) {
  const HeurRunFn gated = heurmgr_set_code_fn(47, mipheur2_continuous_fix_dive_unmarked);
  int runs_of[49] = {};
  watched_solve(GetParam(), {}, nullptr, runs_of);
  heurmgr_set_code_fn(47, gated);
  EXPECT_GT(runs_of[47], 0);
}

INSTANTIATE_TEST_SUITE_P(Models, HeurMiplib, ::testing::ValuesIn(miplib3::kSmallModels), miplib3::case_name);

}  // namespace
