// Restarts and represolves between the passes of the MIP driver, through
// the public interface: the log lines, the result on the model as read,
// the incumbent carried over a restart, determinism on a team, and the
// settings that switch them off.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <tuple>

#include "mip/miprestart.h"
#include "heur/heur_nodelp.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

using miprestart::has;
using miprestart::Settings;

constexpr int kHorizon = 2116;

// The root fixes enough of rgn that the driver presolves again before the
// tree search; the optimum is reached on the composed presolve.
TEST(MipRestart, RepresolveAfterTheRoot) {
  Settings set;
  set.threads = 1;
  const miplib3::Outcome out = miprestart::run("rgn", set);
  EXPECT_EQ(out.stat, 101);
  EXPECT_TRUE(has(out.log, "\nRepeating presolve.\n")) << out.log;
  EXPECT_TRUE(has(out.log, "Represolve time = ")) << out.log;
  EXPECT_FALSE(has(out.log, "Performing restart")) << out.log;
}

// A quadratic objective does not keep the driver from presolving again:
// lseu with a continuous column of convex quadratic cost tied to two of its
// binaries represolves after the root (repeated presolve 3) and ends at the
// optimum of a search without repeated presolve.
TEST(MipRestart, QuadraticObjectiveRepresolves) {
  struct Run {
    std::string log;
    double obj = 0;
    int stat = 0;
  };
  auto solve = [](int repeat) {
    Run out;
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    EXPECT_NE(env, nullptr);
    if (env == nullptr) return out;
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
    ZLVsetintparam(env, ZLV_PARAM_REPEATPRESOLVE, repeat);
    ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
    EXPECT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
    EXPECT_EQ(ZLVaddfuncdest(env, results, &out.log, miplib3::collect_text), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "lseuq");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/lseu.mps.gz").c_str(), nullptr), 0);
    const int n = ZLVgetnumcols(env, lp);
    const double cost = -40, lb = 0, ub = 10;
    EXPECT_EQ(ZLVnewcols(env, lp, 1, &cost, &lb, &ub, "C", nullptr), 0);
    // y <= 3 x0 + 3 x1, y at cost -40 y + 4 y^2.
    const double rhs = 0, val[3] = {1, -3, -3};
    const int ind[3] = {n, 0, 1};
    const ZLVNNZ beg = 0;
    EXPECT_EQ(ZLVaddrows(env, lp, 0, 1, 3, &rhs, "L", &beg, ind, val, nullptr, nullptr), 0);
    EXPECT_EQ(ZLVchgqpcoef(env, lp, n, n, 8.0), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    out.stat = ZLVgetstat(env, lp);
    EXPECT_EQ(ZLVgetobjval(env, lp, &out.obj), 0);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return out;
  };
  const Run again = solve(3), once = solve(0);
  EXPECT_TRUE(has(again.log, "\nRepeating presolve.\n")) << again.log;
  EXPECT_FALSE(has(once.log, "Repeating presolve")) << once.log;
  EXPECT_TRUE(again.stat == 101 || again.stat == 102) << again.stat;
  EXPECT_TRUE(once.stat == 101 || once.stat == 102) << once.stat;
  EXPECT_NEAR(again.obj, once.obj, 1e-4 * (1 + std::fabs(once.obj)));
}

// A low horizon makes the in-tree schedule restart vpm2 after the search
// found an incumbent: the incumbent is carried over the represolve to the
// next pass, and the result is mapped back onto the model. The nodes of
// both passes count. No workers run beside the root: the b&c worker's tree
// may close the gap before the master's.
TEST(MipRestart, TreeRestartKeepsTheIncumbent) {
  const miplib3::Outcome out = miprestart::run("vpm2", Settings{{{kHorizon, 30}, {2138, -1}}});
  EXPECT_EQ(out.stat, 101);
  const size_t restart = out.log.find("\nPerforming restart 1\n");
  ASSERT_NE(restart, std::string::npos) << out.log;
  EXPECT_EQ(out.log.find("Performing restart 2"), std::string::npos);
  EXPECT_NE(out.log.find("Repeating presolve.\n", restart), std::string::npos);
  // An incumbent line before the restart.
  EXPECT_NE(out.log.rfind("\n*", restart), std::string::npos) << out.log;
  // The next pass's log knows the carried incumbent: a star after the
  // restart marks a better solution only, never the carried one again.
  // Workers of the deterministic team that find the same better solution
  // within one exchange interval each mark it, so a star may repeat the
  // best value found after the restart (seen on vpm2 at 10 threads).
  double best = 1e75, carried = 1e75;
  bool after = false;
  for (size_t at = 0; at < out.log.size();) {
    size_t end = out.log.find('\n', at);
    if (end == std::string::npos) end = out.log.size();
    const std::string line = out.log.substr(at, end - at);
    if (line.size() > 46 && line[0] == '*') {
      // The Best Integer column of a node line.
      const std::string col = line.substr(34, 13);
      char *stop = nullptr;
      const double v = std::strtod(col.c_str(), &stop);
      if (stop != col.c_str()) {
        if (at > restart) {
          if (!after) carried = best;
          after = true;
          EXPECT_LT(v, carried) << line;
          EXPECT_LE(v, best) << line;
        }
        best = std::min(best, v);
      }
    }
    at = end + 1;
  }
  EXPECT_LT(best, 1e75);
  EXPECT_GT(out.nodes, 30);
  EXPECT_EQ(out.left, 0);
}

// The pass index of the search counts restarts only: a represolve after the
// root starts a new pass on a new working problem at the same index, a
// restart from the tree raises it.
TEST(MipRestart, PassIndexCountsRestarts) {
  struct Case {
    const char *model;
    Settings set;
    const char *line;
    int32_t pass;
  } cases[] = {
      // Repeated presolve 3 presolves again after the root whatever the
      // root's incumbents have fixed.
      {"lseu", Settings{{{ZLV_PARAM_REPEATPRESOLVE, 3}}, 1}, "\nRepeating presolve.\n", 0},
      {"vpm2", Settings{{{kHorizon, 30}, {2138, -1}}}, "\nPerforming restart 1\n", 1},
      // A restart presolves again whatever the repeated-presolve setting.
      {"vpm2", Settings{{{kHorizon, 30}, {2138, -1}, {ZLV_PARAM_REPEATPRESOLVE, 0}}}, "\nPerforming restart 1\n", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    int32_t pass = -1;
    const miplib3::Outcome out = miprestart::run(c.model, c.set, [&](ZLVENVptr, ZLVLPptr lp) {
      ZLVLP *w = lp->presolve != nullptr && lp->presolve->presolved != nullptr ? lp->presolve->presolved : lp;
      if (w->mipdata != nullptr && w->mipdata->search != nullptr) pass = w->mipdata->search->info.pass_index;
    });
    EXPECT_EQ(out.stat, 101);
    EXPECT_TRUE(has(out.log, c.line)) << out.log;
    EXPECT_EQ(pass, c.pass);
  }
}

// Restarts switched off: the horizon -1, the traditional search, or
// presolve off (nothing to presolve again); the model that restarts at
// horizon 30 is solved in one pass all the same.
TEST(MipRestart, SwitchedOff) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, long long>> params;
  } cases[] = {
      {"horizon -1", {{kHorizon, -1}, {2138, -1}}},
      {"traditional search", {{kHorizon, 30}, {2138, -1}, {ZLV_PARAM_MIPSEARCH, 1}}},
      {"presolve off", {{kHorizon, 30}, {2138, -1}, {ZLV_PARAM_PREIND, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const miplib3::Outcome out = miprestart::run("vpm2", Settings{c.params});
    EXPECT_EQ(out.stat, 101);
    EXPECT_FALSE(has(out.log, "Performing restart")) << out.log;
  }
  const miplib3::Outcome off = miprestart::run("lseu", Settings{{{ZLV_PARAM_REPEATPRESOLVE, 0}}});
  EXPECT_EQ(off.stat, 101);
  EXPECT_FALSE(has(off.log, "Repeating presolve")) << off.log;
}

// A restart on a deterministic team repeats itself: nodes, ticks and
// objective of two runs agree at 2 and 4 threads.
TEST(MipRestart, DeterministicTeamRepeats) {
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    Settings set{{{kHorizon, 30}}, threads};
    const miplib3::Outcome a = miprestart::run("vpm2", set);
    const miplib3::Outcome b = miprestart::run("vpm2", set);
    EXPECT_TRUE(has(a.log, "Performing restart 1")) << a.log;
    EXPECT_EQ(a.stat, b.stat);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_DOUBLE_EQ(a.ticks, b.ticks);
    EXPECT_DOUBLE_EQ(a.obj, b.obj);
  }
}

}  // namespace

namespace {

// The generators of the second presolve's symmetry step, handed to the
// composed state, name the user problem's columns: through the composed
// codes every cycle runs over columns of the newest presolved problem
// that agree in type, objective and bounds.
TEST(MipRestart, ComposedGeneratorsNameTheNewestColumns) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "misc03");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/misc03.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr first = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &first), 0);
  ASSERT_NE(first, nullptr);
  // As at a restart: columns fixed, so that the second presolve has work.
  ZLVLPptr r = const_cast<ZLVLPptr>(first);
  const int n1 = ZLVgetnumcols(env, r);
  std::string types(static_cast<size_t>(n1), 'C');
  ASSERT_EQ(ZLVgetctype(env, r, types.data(), 0, n1 - 1), 0);
  for (int j = 0, k = 0; j < n1 && k < 2; ++j) {
    if (types[size_t(j)] == 'C') continue;
    const double zero = 0;
    ASSERT_EQ(ZLVchgbds(env, r, 1, &j, "U", &zero), 0);
    ++k;
  }
  double fraction = 1.0;
  ASSERT_EQ(preadv_represolve_mip(api_inner_env(env), lp, nullptr, &fraction), 0);
  const PresolveState *P = lp->presolve;
  ASSERT_NE(P, nullptr);
  const ZLVLP *newest = P->presolved;
  ASSERT_NE(newest, nullptr);
  const GeneratorList *L = P->symmetry_rec;
  ASSERT_NE(L, nullptr);
  ASSERT_GT(L->count, 0);
  EXPECT_EQ(L->ncols, P->ncols);
  const LpData *d = newest->lpdata;
  auto image = [&](int64_t v) -> int32_t {
    return v >= 0 && v < P->ncols && P->col_code[v] >= 0 && P->col_code[v] < d->cols ? P->col_code[v] : -1;
  };
  // The rows of the newest problem, each as its sense, right-hand side and
  // sorted entries.
  using Row = std::tuple<char, double, std::vector<std::pair<int32_t, double>>>;
  std::vector<std::vector<std::pair<int32_t, double>>> entries(static_cast<size_t>(d->rows));
  for (int32_t j = 0; j < d->cols; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      entries[size_t(d->matind[p])].push_back({j, d->matval[p]});
  auto row_of = [&](int32_t i, const std::vector<int32_t> &perm) {
    std::vector<std::pair<int32_t, double>> e;
    for (const auto &[j, v] : entries[size_t(i)]) e.push_back({perm[size_t(j)], v});
    std::sort(e.begin(), e.end());
    return Row{d->sense[i], d->rhs[i], e};
  };
  std::vector<int32_t> identity(static_cast<size_t>(d->cols));
  for (int32_t j = 0; j < d->cols; ++j) identity[size_t(j)] = j;
  std::set<Row> rows;
  for (int32_t i = 0; i < d->rows; ++i) rows.insert(row_of(i, identity));
  int checked = 0;
  for (int32_t g = 0; g < L->count; ++g) {
    // Cycles, each closed by a repeat of its first entry, as a permutation
    // of the newest problem's columns.
    std::vector<int32_t> perm = identity;
    const int64_t *e = L->gens[g];
    const int64_t len = L->lengths[g];
    bool whole = true;
    for (int64_t k = 0; k < len;) {
      int64_t end = k + 1;
      while (end < len && e[end] != e[k]) ++end;
      for (int64_t q = k; q < end && q + 1 < len; ++q) {
        const int32_t a = image(e[q]), b = image(e[q + 1]);
        if (a < 0 || b < 0) {
          whole = whole && a < 0 && b < 0;
          continue;
        }
        perm[size_t(a)] = b;
      }
      k = end + 1;
    }
    EXPECT_TRUE(whole) << "generator " << g << " moves a kept column onto a removed one";
    if (!whole) continue;
    for (int32_t j = 0; j < d->cols; ++j) {
      const int32_t b = perm[size_t(j)];
      EXPECT_EQ(d->ctype[j], d->ctype[b]);
      EXPECT_EQ(d->obj[j], d->obj[b]);
      EXPECT_EQ(d->lb[j], d->lb[b]);
      EXPECT_EQ(d->ub[j], d->ub[b]);
    }
    for (int32_t i = 0; i < d->rows; ++i) EXPECT_EQ(rows.count(row_of(i, perm)), 1u) << "generator " << g << " row " << i;
    ++checked;
  }
  EXPECT_GT(checked, 0);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace

namespace {

// A MIPLIB 3 model presolved through the exports; r its presolved problem.
struct Restart {
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVLP *r = nullptr;
  MipData *md = nullptr;
  MipSearchState *ws = nullptr;
  Restart() = default;
  Restart(const Restart &) = delete;
  Restart &operator=(const Restart &) = delete;
  ~Restart() {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    if (handle != nullptr) ZLVcloseZELVO(&handle);
  }
};

void presolve_model(const std::string &model, Restart *t, uint64_t skip2 = 0) {
  int st = 0;
  t->handle = ZLVopenZELVO(&st);
  ASSERT_NE(t->handle, nullptr);
  ZLVsetintparam(t->handle, ZLV_PARAM_SCRIND, 0);
  if (skip2 != 0) {
    // More reductions of the MIP presolve left out (hidden mask 2189).
    ZLVLONG m2 = 0;
    ASSERT_EQ(ZLVgetlongparam(t->handle, 2189, &m2), 0);
    ASSERT_EQ(ZLVsetlongparam(t->handle, 2189, m2 | ZLVLONG(skip2)), 0);
  }
  t->env = api_inner_env(t->handle);
  t->lp = ZLVcreateprob(t->handle, &st, model.c_str());
  ASSERT_EQ(ZLVreadcopyprob(t->handle, t->lp, zelvo_test::data_path("miplib3/" + model + ".mps.gz").c_str(), nullptr),
            0);
  ASSERT_EQ(ZLVpresolve(t->handle, t->lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(t->handle, t->lp, &red), 0);
  ASSERT_NE(red, nullptr);
  t->r = const_cast<ZLVLP *>(red);
}

// The search state of the user problem and of r, as the driver has them
// at a restart.
void setup_search(Restart *t) {
  ASSERT_EQ(mip_resetmipdata(t->env, t->lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(t->env, t->lp, 0, 1, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(heurfix::setup_search(t->env, t->r, &t->md, &t->ws));
}

// An optimum of r, from a copy of it.
void optimum_of(ZLVENVptr handle, ZLVLP *r, std::vector<double> *x) {
  int st = 0;
  ZLVLPptr copy = ZLVcloneprob(handle, r, &st);
  // One thread: the same optimum of the many p0201 has on every machine.
  int threads = 0;
  ASSERT_EQ(ZLVgetintparam(handle, ZLV_PARAM_THREADS, &threads), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  const int solved = ZLVmipopt(handle, copy);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
  ASSERT_EQ(solved, 0);
  const int32_t n = r->lpdata->cols;
  x->assign(static_cast<size_t>(n), 0.0);
  ASSERT_EQ(ZLVgetx(handle, copy, x->data(), 0, n - 1), 0);
  ZLVfreeprob(handle, &copy);
}

// One represolve of r after a pass, as the driver makes it.
void represolve(Restart *t, MipPassCarry *carry, ZLVLP **working, int *outcome) {
  MipDriverSnapshot snap;
  mipopt_driver_snapshot(t->env, &snap);
  mipopt_carry_start(carry, -1);
  *working = t->r;
  *outcome = -1;
  ASSERT_EQ(mipopt_represolve(t->env, t->lp, working, carry, &snap, 0, outcome), 0);
}

// The represolve step on a presolved model whose search proved bounds: all
// columns fixed at an optimum leave presolve nothing to search, and the
// records alone give the user problem that optimum; bounds the search did
// not move leave presolve nothing to remove, and the working problem goes
// on with its own bounds.
TEST(MipRestart, RepresolveOutcomes) {
  struct Case {
    const char *model;
    bool fix_all;
  } cases[] = {{"p0201", true}, {"egout", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    const bool fix_all = c.fix_all;
    Restart t;
    ASSERT_NO_FATAL_FAILURE(presolve_model(c.model, &t));
    ZLVENVptr handle = t.handle;
    ZLVENV *env = t.env;
    ZLVLPptr lp = t.lp;
    ZLVLP *r = t.r;
    const int32_t n = r->lpdata->cols;
    std::vector<double> lb(r->lpdata->lb, r->lpdata->lb + n), ub(r->lpdata->ub, r->lpdata->ub + n);
    std::vector<double> xs;
    ASSERT_NO_FATAL_FAILURE(optimum_of(handle, r, &xs));
    ASSERT_NO_FATAL_FAILURE(setup_search(&t));
    MipSearchState *ws = t.ws;
    if (fix_all)
      for (int32_t j = 0; j < n; ++j) ws->glb[j] = ws->gub[j] = r->lpdata->ctype[j] == 'C' ? xs[j] : std::round(xs[j]);
    MipPassCarry carry;
    ZLVLP *working = nullptr;
    int outcome = -1;
    ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
    if (fix_all) {
      EXPECT_EQ(outcome, MIPOPT_REPRESOLVE_DECIDED);
      EXPECT_EQ(working, nullptr);
      MipSearchState *us = lp->mipdata->search;
      ASSERT_TRUE(mipincum_has_solution(us->incumbent));
      const int32_t m = lp->lpdata->cols;
      std::vector<double> x(static_cast<size_t>(m));
      ASSERT_EQ(mipincum_read_x(env, us->incumbent, x.data()), 0);
      const double z = mipincum_get_objval(us->incumbent);
      EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", c.model), 1e-6);
      const miplib3::Violation v = miplib3::measure(handle, lp, x, z);
      EXPECT_LE(std::max({v.bound, v.integrality, v.row}), 1e-6);
    } else {
      EXPECT_EQ(outcome, MIPOPT_REPRESOLVE_KEPT);
      EXPECT_EQ(working, r);
      EXPECT_EQ(lp->presolve->presolved, r);
      for (int32_t j = 0; j < n; ++j) {
        EXPECT_EQ(r->lpdata->lb[j], lb[size_t(j)]);
        EXPECT_EQ(r->lpdata->ub[j], ub[size_t(j)]);
      }
    }
  }
}

// What a represolve after a restart carries of the pass: a search that
// goes on with its tree (egout: presolve removes nothing) is marked in
// progress at the raised pass index and keeps counting its own simplex
// iterations; a search that gives way to a new working problem (p0201 with
// a column the search fixed) hands its iterations to the carried total.
TEST(MipRestart, RepresolveCarriesThePass) {
  struct Case {
    const char *model;
    bool fix_one;
    int outcome;
  } cases[] = {{"egout", false, MIPOPT_REPRESOLVE_KEPT}, {"p0201", true, MIPOPT_REPRESOLVE_NEW}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    Restart t;
    ASSERT_NO_FATAL_FAILURE(presolve_model(c.model, &t));
    ASSERT_NO_FATAL_FAILURE(setup_search(&t));
    MipSearchState *ws = t.ws;
    if (c.fix_one) {
      int32_t j = 0;
      while (j < t.r->lpdata->cols && t.r->lpdata->ctype[j] != 'B') ++j;
      ASSERT_LT(j, t.r->lpdata->cols);
      ws->glb[j] = ws->gub[j] = 0;
    }
    ws->info.in_progress = 0;
    ws->info.pass_index = 0;
    ws->stats.lp_iterations = 1234;
    MipDriverSnapshot snap;
    mipopt_driver_snapshot(t.env, &snap);
    MipPassCarry carry;
    mipopt_carry_start(&carry, -1);
    carry.pass_index = 1;
    carry.prev_iterations = 100;
    ZLVLP *working = t.r;
    int outcome = -1;
    ASSERT_EQ(mipopt_represolve(t.env, t.lp, &working, &carry, &snap, 0, &outcome), 0);
    ASSERT_EQ(outcome, c.outcome);
    if (c.outcome == MIPOPT_REPRESOLVE_KEPT) {
      ASSERT_EQ(working, t.r);
      EXPECT_EQ(ws->info.in_progress, 1);
      EXPECT_EQ(ws->info.pass_index, 1);
      EXPECT_EQ(carry.prev_iterations, 100);
    } else {
      EXPECT_NE(working, t.r);
      EXPECT_EQ(carry.prev_iterations, 1334);
    }
  }
}

// The search of the problem a represolve makes has a pool of the model's
// width: a point of the new search goes into it, carried up the presolve
// links.
TEST(MipRestart, RepresolvedSearchPoolTakesTheNewColumns) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ZLVLP *r = t.r;
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  int32_t fixed = -1;
  for (int32_t j = 0; j < r->lpdata->cols && fixed < 0; ++j)
    if (r->lpdata->ctype[j] == 'B') fixed = j;
  ASSERT_GE(fixed, 0);
  t.ws->glb[fixed] = t.ws->gub[fixed] = 0;
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  const int32_t n = working->lpdata->cols;
  ASSERT_LT(n, t.lp->lpdata->cols);
  ASSERT_EQ(mip_resetmipdata(t.env, working), 0);
  ASSERT_EQ(mipsoln_setupsearch(t.env, working, 0, 1, nullptr), 0);
  auto *pool = static_cast<SolutionPool *>(working->mipdata->search->pool);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->ncols, t.lp->lpdata->cols);
  const std::vector<double> x(working->lpdata->lb, working->lpdata->lb + n);
  int got = 0;
  EXPECT_EQ(solpool_offer_solution(t.env, working, pool, x.data(), 1, &got, 0.0), 0);
  EXPECT_EQ(got, SOLPOOL_INSERTED);
}

}  // namespace

namespace {

// The search of the problem a represolve makes goes on from the pass's:
// its node log takes the old one's line count, and the solutions waiting in
// the old store wait in the new one (not in the user problem's), one posted
// over the old working problem's columns carried to the user problem's.
TEST(MipRestart, RepresolveHandsTheSearchOn) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ZLVENV *env = t.env;
  ZLVLP *r = t.r;
  std::vector<double> xs;
  ASSERT_NO_FATAL_FAILURE(optimum_of(t.handle, r, &xs));
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  int32_t fixed = -1;
  for (int32_t j = 0; j < r->lpdata->cols && fixed < 0; ++j)
    if (r->lpdata->ctype[j] == 'B') fixed = j;
  ASSERT_GE(fixed, 0);
  t.ws->glb[fixed] = t.ws->gub[fixed] = std::round(xs[size_t(fixed)]);
  ASSERT_NE(t.ws->nodelog, nullptr);
  t.ws->nodelog->log->lines_printed = 7;
  const int32_t m = t.lp->lpdata->cols;
  std::vector<double> user_x(static_cast<size_t>(m), 0.0), carried(user_x);
  ASSERT_EQ(preadv_uncrushx(env, t.lp, carried.data(), xs.data(), m), 0);
  MipIncumbentStore *store = t.ws->incumbent;
  MipPendingSolution posted[2] = {};
  posted[0].values = user_x.data();
  posted[0].problem = t.lp;
  posted[1].values = xs.data();
  posted[1].problem = r;
  for (MipPendingSolution &p : posted) ASSERT_EQ(mipincum_list_push(env, store, &p, 0), 0);
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  EXPECT_EQ(t.lp->mipdata->search->incumbent->pending_count, 0);
  const MipSearchState *ns = working->mipdata != nullptr ? working->mipdata->search : nullptr;
  ASSERT_NE(ns, nullptr);
  ASSERT_NE(ns->nodelog, nullptr);
  EXPECT_EQ(ns->nodelog->log->lines_printed, 7);
  ASSERT_EQ(ns->incumbent->pending_count, 2);
  const MipPendingSolution *first = ns->incumbent->pending_head, *second = first->next;
  ASSERT_NE(second, nullptr);
  for (const MipPendingSolution *e : {first, second}) EXPECT_EQ(e->problem, t.lp);
  EXPECT_EQ(std::vector<double>(first->values, first->values + m), user_x);
  EXPECT_EQ(std::vector<double>(second->values, second->values + m), carried);
}

// A type-1 set of integers that the search's bounds leave binary becomes a
// row of the represolved problem, and the search handed to that problem
// survives it.
TEST(MipRestart, RepresolveTurnsSetsLeftBinaryIntoRows) {
  Restart t;
  int st = 0;
  t.handle = ZLVopenZELVO(&st);
  ASSERT_NE(t.handle, nullptr);
  ZLVsetintparam(t.handle, ZLV_PARAM_SCRIND, 0);
  t.env = api_inner_env(t.handle);
  t.lp = ZLVcreateprob(t.handle, &st, "sets");
  // max x0 + 2 x1 + 3 x2 + x3 + y over x0 + x1 + x2 + x3 + y <= 4 and
  // x0 + 2 x1 + x2 - x3 + 3 y <= 5; x0..x2 integer in [0, 2] form a set of
  // type 1, x3 integer in [0, 3], y continuous in [0, 10].
  const double obj[5] = {1, 2, 3, 1, 1}, rhs[2] = {4, 5};
  const int beg[5] = {0, 2, 4, 6, 8}, cnt[5] = {2, 2, 2, 2, 2}, ind[10] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  const double val[10] = {1, 1, 1, 2, 1, 1, 1, -1, 1, 3};
  const double lb[5] = {0, 0, 0, 0, 0}, ub[5] = {2, 2, 2, 3, 10};
  ASSERT_EQ(ZLVcopylp(t.handle, t.lp, 5, 2, -1, obj, rhs, "LL", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(t.handle, t.lp, "IIIIC"), 0);
  const ZLVNNZ sbeg = 0;
  const int smem[3] = {0, 1, 2};
  const double swt[3] = {1, 2, 3};
  ASSERT_EQ(ZLVaddsos(t.handle, t.lp, 1, 3, "1", &sbeg, smem, swt, nullptr), 0);
  // The set stays a set through presolve (no reformulation into rows).
  ASSERT_EQ(ZLVsetintparam(t.handle, ZLV_PARAM_PREREFORM, 0), 0);
  ASSERT_EQ(ZLVpresolve(t.handle, t.lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(t.handle, t.lp, &red), 0);
  ASSERT_NE(red, nullptr);
  t.r = const_cast<ZLVLP *>(red);
  ZLVLP *r = t.r;
  ASSERT_NE(r->lpdata->sos, nullptr);
  ASSERT_EQ(r->lpdata->sos->count, 1);
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  // The search's bounds: the set's members at most 1, one other column fixed.
  int32_t other = -1;
  std::set<int32_t> members(r->lpdata->sos->members, r->lpdata->sos->members + r->lpdata->sos->begins[1]);
  for (int32_t j = 0; j < r->lpdata->cols; ++j) {
    if (members.count(j) != 0) t.ws->gub[j] = std::min(t.ws->gub[j], 1.0);
    else if (other < 0 && r->lpdata->ctype[j] != 'C') other = j;
  }
  ASSERT_GE(other, 0);
  t.ws->glb[other] = t.ws->gub[other] = 0;
  t.ws->nodelog->log->lines_printed = 5;
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  const LpData *d = working->lpdata;
  EXPECT_TRUE(d->sos == nullptr || d->sos->count == 0);
  EXPECT_EQ(t.lp->presolve->sos_map[0], -1);
  // One row over the set's members that remain: coefficients 1, 'L', 1.
  int packing = 0;
  for (int32_t i = 0; i < d->rows; ++i) {
    if (d->sense[i] != 'L' || d->rhs[i] != 1) continue;
    int32_t n = 0;
    bool ones = true;
    for (int32_t j = 0; j < d->cols; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k)
        if (d->matind[k] == i) ++n, ones = ones && d->matval[k] == 1 && d->ctype[j] == 'B';
    packing += n >= 2 && ones;
  }
  EXPECT_EQ(packing, 1);
  const MipSearchState *ns = working->mipdata != nullptr ? working->mipdata->search : nullptr;
  ASSERT_NE(ns, nullptr);
  EXPECT_EQ(ns->nodelog->log->lines_printed, 5);
}

// Cliques beyond the rows carry over a represolve onto the new working
// problem: a member the represolve fixes goes, the row cliques stay behind
// (the next root derives them again), and every carried clique names new
// columns of members of one clique of the pass.
TEST(MipRestart, CliquesCarryOverTheRepresolve) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ZLVENV *env = t.env;
  ZLVLPptr lp = t.lp;
  ZLVLP *r = t.r;
  const int32_t n = r->lpdata->cols;
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  MipSearchState *ws = t.ws;
  std::vector<int32_t> bin;
  for (int32_t j = 0; j < n; ++j)
    if (r->lpdata->ctype[j] == 'B') bin.push_back(j);
  ASSERT_GE(bin.size(), 12u);
  auto *table = static_cast<CliqueTable *>(ws->cliques);
  ASSERT_EQ(mipcliq_table_create(env, &table, n, 0, nullptr), 0);
  ws->cliques = table;
  // Pass cliques in r's columns: pairs and grown ones over disjoint
  // binaries, the first member of the first at zero, and a row clique.
  std::vector<std::vector<int32_t>> pass;
  for (size_t k = 0; k + 3 <= 9; k += 3) pass.push_back({bin[k] + 1, ~bin[k + 1], bin[k + 2] + 1});
  for (size_t k = 0; k < pass.size(); ++k)
    ASSERT_EQ(mipcliq_add_clique(env, table, 3, pass[k].data(), k == 0 ? MIPCLIQ_PAIR : MIPCLIQ_GROWN, nullptr, nullptr),
              0);
  const int32_t row[3] = {bin[9] + 1, bin[10] + 1, bin[11] + 1};
  ASSERT_EQ(mipcliq_add_clique(env, table, 3, row, MIPCLIQ_PACKING, nullptr, nullptr), 0);
  const int32_t fixed = bin[0];
  ws->glb[fixed] = ws->gub[fixed] = 0;
  // r's columns in the user problem's.
  const PresolveState *P = lp->presolve;
  std::vector<int32_t> user_of(static_cast<size_t>(n), -1);
  for (int32_t j = 0; j < P->ncols; ++j)
    if (P->col_code[j] >= 0 && P->col_code[j] < n) user_of[size_t(P->col_code[j])] = j;
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  ASSERT_FALSE(carry.clique_sizes.empty());
  // New columns back to the user problem's, and the literals of each pass
  // clique there.
  std::vector<int32_t> user_of_new(static_cast<size_t>(working->lpdata->cols), -1);
  for (int32_t j = 0; j < lp->presolve->ncols; ++j) {
    const int32_t c = lp->presolve->col_code[j];
    if (c >= 0 && c < working->lpdata->cols) user_of_new[size_t(c)] = j;
  }
  auto to_user = [](int32_t lit, const std::vector<int32_t> &map) {
    const int32_t j = mipcliq_literal_column(lit);
    const int32_t u = map[size_t(j)];
    return lit > 0 ? u + 1 : ~u;
  };
  std::vector<std::set<int32_t>> pass_user;
  for (const auto &c : pass) {
    std::set<int32_t> s;
    for (int32_t lit : c) s.insert(to_user(lit, user_of));
    pass_user.push_back(s);
  }
  size_t at = 0;
  for (size_t k = 0; k < carry.clique_sizes.size(); ++k) {
    const int32_t len = carry.clique_sizes[k];
    EXPECT_GE(len, 2);
    EXPECT_GE(carry.clique_kinds[k], MIPCLIQ_PAIR);
    std::set<int32_t> got;
    for (int32_t q = 0; q < len; ++q) {
      const int32_t lit = carry.clique_literals[at + size_t(q)];
      ASSERT_LT(mipcliq_literal_column(lit), working->lpdata->cols);
      EXPECT_EQ(working->lpdata->ctype[mipcliq_literal_column(lit)], 'B');
      got.insert(to_user(lit, user_of_new));
    }
    at += size_t(len);
    EXPECT_EQ(got.count(user_of[size_t(fixed)] + 1), 0u) << "the fixed member stays";
    bool within = false;
    for (const auto &s : pass_user)
      within = within || std::includes(s.begin(), s.end(), got.begin(), got.end());
    EXPECT_TRUE(within) << "clique " << k;
  }
}

}  // namespace

namespace {

// Implications between columns carry over a represolve when they still
// tighten the target's bound there: the trigger and the target named by
// the new problem's columns of the same user columns.
// The repeated presolve itself carries r's cliques of the probing kinds and
// its implications to the new presolved problem's search state: a member
// fixed at 0 leaves its clique, one fixed at 1 discards it, a row clique
// stays behind (rows give it again); an implication goes with both columns
// and a bound tighter than the target's.
TEST(MipRestart, RepresolveItselfCarriesCliquesAndImplications) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("bell5", &t));
  ZLVENV *env = t.env;
  ZLVLP *r = t.r;
  LpData *d = r->lpdata;
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  std::vector<double> xs;
  ASSERT_NO_FATAL_FAILURE(optimum_of(t.handle, r, &xs));
  std::vector<int32_t> zero, one;
  int32_t c = -1;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (d->ctype[j] == 'B') (xs[size_t(j)] > 0.5 ? one : zero).push_back(j);
    if (d->ctype[j] != 'B' && c < 0 && d->ub[j] - d->lb[j] >= 2 && d->ub[j] < 1e10 && d->lb[j] > -1e10) c = j;
  }
  ASSERT_GE(zero.size(), 6u);
  ASSERT_GE(one.size(), 2u);
  ASSERT_GE(c, 0);
  // r's bounds fix one binary at 0 and one at 1 (as a search's bounds would
  // at a restart); the second presolve removes both.
  const int32_t at0 = zero[0], at1 = one[0];
  d->lb[at0] = d->ub[at0] = 0;
  d->lb[at1] = d->ub[at1] = 1;
  auto *table = static_cast<CliqueTable *>(t.ws->cliques);
  ASSERT_EQ(mipcliq_table_create(env, &table, d->cols, 0, nullptr), 0);
  t.ws->cliques = table;
  const int32_t kept[3] = {at0 + 1, ~zero[1], zero[2] + 1};     // loses at0
  const int32_t dropped[3] = {at1 + 1, zero[3] + 1, zero[4] + 1};  // a member fixed at 1
  const int32_t row[2] = {zero[1] + 1, zero[5] + 1};            // a row's kind
  ASSERT_EQ(mipcliq_add_clique(env, table, 3, kept, MIPCLIQ_PAIR, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, table, 3, dropped, MIPCLIQ_GROWN, nullptr, nullptr), 0);
  ASSERT_EQ(mipcliq_add_clique(env, table, 2, row, MIPCLIQ_PACKING, nullptr, nullptr), 0);
  ImplicationTable *impl = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &impl, d->rows, d->cols), 0);
  mipsoln_replace_impltable(env, t.ws, impl);
  const double mid = 0.5 * (d->lb[c] + d->ub[c]);
  const int32_t b = zero[1];
  ASSERT_EQ(mipimpl_add(env, impl, t.ws->glb, t.ws->gub, b, c, mid, d->ctype[c], 'U', 1, 0), 0);
  ASSERT_EQ(mipimpl_add(env, impl, t.ws->glb, t.ws->gub, b, c, d->ub[c] - 1e-7, d->ctype[c], 'U', 0, 0), 0);
  // r's columns in the user problem's, before the second presolve.
  const PresolveState *P0 = t.lp->presolve;
  std::vector<int32_t> user_of(size_t(d->cols), -1);
  for (int32_t j = 0; j < P0->ncols; ++j)
    if (P0->col_code[j] >= 0 && P0->col_code[j] < d->cols) user_of[size_t(P0->col_code[j])] = j;
  const int32_t u_kept1 = user_of[size_t(zero[1])], u_kept2 = user_of[size_t(zero[2])];
  const int32_t u_c = user_of[size_t(c)];
  ASSERT_EQ(preadv_represolve_mip(env, t.lp, r, nullptr), 0);
  const PresolveState *P = t.lp->presolve;
  ZLVLP *rp = P->presolved;
  ASSERT_NE(rp, nullptr);
  ASSERT_NE(rp, r);
  const int32_t k1 = P->col_code[u_kept1], k2 = P->col_code[u_kept2], kc = P->col_code[u_c];
  ASSERT_GE(k1, 0);
  ASSERT_GE(k2, 0);
  ASSERT_GE(kc, 0);
  const MipSearchState *ns = rp->mipdata != nullptr ? rp->mipdata->search : nullptr;
  ASSERT_NE(ns, nullptr);
  const auto *nt = mipcliq_resolve(static_cast<const CliqueTable *>(ns->cliques));
  ASSERT_NE(nt, nullptr);
  ASSERT_EQ(nt->count, 1);
  EXPECT_EQ(mipcliq_view_kind(nt, 0), MIPCLIQ_PAIR);
  ASSERT_EQ(mipcliq_view_length(nt, 0), 2);
  const int32_t *lits = mipcliq_view_literals(nt, 0);
  EXPECT_EQ(std::set<int32_t>(lits, lits + 2), (std::set<int32_t>{~k1, k2 + 1}));
  const auto *nimpl = static_cast<const ImplicationTable *>(ns->slots[MIPSLOT_IMPLICATIONS].data);
  ASSERT_NE(nimpl, nullptr);
  ASSERT_EQ(mipimpl_count(nimpl), 1);
  int32_t trig = -1, tval = -1, targ = -1, src = -1;
  char sense = 0;
  double bound = 0;
  mipimpl_get_entry(nimpl, 0, &trig, &tval, &targ, &sense, &bound, &src);
  EXPECT_EQ(trig, k1);
  EXPECT_EQ(targ, kc);
  EXPECT_EQ(tval, 1);
  EXPECT_EQ(sense, 'U');
}

TEST(MipRestart, ImplicationsCarryOverTheRepresolve) {
  Restart rs;
  // Without the closing implied bounds: their objective limits change which
  // columns stay free for the implication below.
  ASSERT_NO_FATAL_FAILURE(presolve_model("bell5", &rs, uint64_t(1) << 48));
  ZLVENV *env = rs.env;
  ZLVLPptr lp = rs.lp;
  ZLVLP *r = rs.r;
  const LpData *d = r->lpdata;
  ASSERT_NO_FATAL_FAILURE(setup_search(&rs));
  MipSearchState *ws = rs.ws;
  // Only columns that stand for a user column carry over (a column the
  // presolve made binary from a general one does not).
  std::vector<bool> user(size_t(d->cols), false);
  for (int32_t j = 0; j < lp->presolve->ncols; ++j) {
    const int32_t k = lp->presolve->col_code[j];
    if (k >= 0 && k < d->cols) user[size_t(k)] = true;
  }
  int32_t b = -1, c = -1;
  for (int32_t j = d->cols - 1; j >= 0; --j) {
    if (!user[size_t(j)]) continue;
    if (d->ctype[j] == 'B' && b < 0) b = j;
    if (d->ctype[j] != 'B' && c < 0 && d->ub[j] - d->lb[j] >= 2 && d->ub[j] < 1e10 && d->lb[j] > -1e10) c = j;
  }
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  // As at a restart: binaries fixed at an optimum, so that the second
  // presolve has work.
  {
    std::vector<double> xs;
    ASSERT_NO_FATAL_FAILURE(optimum_of(rs.handle, r, &xs));
    for (int32_t j = 0, k = 0; j < d->cols && k < 3; ++j)
      if (d->ctype[j] == 'B' && j != b) {
        ws->glb[j] = ws->gub[j] = std::round(xs[size_t(j)]);
        ++k;
      }
  }
  ImplicationTable *t = nullptr;
  ASSERT_EQ(mipimpl_table_create(env, &t, d->rows, d->cols), 0);
  mipsoln_replace_impltable(env, ws, t);
  const double mid = 0.5 * (d->lb[c] + d->ub[c]);
  // b = 1 forces c down to the middle (kept), b = 0 to its own bound (not
  // tighter: left behind).
  ASSERT_EQ(mipimpl_add(env, t, ws->glb, ws->gub, b, c, mid, d->ctype[c], 'U', 1, 0), 0);
  ASSERT_EQ(mipimpl_add(env, t, ws->glb, ws->gub, b, c, d->ub[c], d->ctype[c], 'U', 0, 0), 0);
  const PresolveState *P = lp->presolve;
  int32_t ub = -1, uc = -1;
  for (int32_t j = 0; j < P->ncols; ++j) {
    if (P->col_code[j] == b) ub = j;
    if (P->col_code[j] == c) uc = j;
  }
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&rs, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  ASSERT_EQ(carry.implications.size(), 1u);
  const MipCarriedImplication &m = carry.implications[0];
  EXPECT_EQ(m.trigger, lp->presolve->col_code[ub]);
  EXPECT_EQ(m.target, lp->presolve->col_code[uc]);
  EXPECT_EQ(m.trigger_value, 1);
  EXPECT_EQ(m.sense, 'U');
  EXPECT_EQ(m.bound, mid);
}

}  // namespace

namespace {

// r's column of each column of the newest presolved problem (-1 none),
// through the user columns of the composed and of the old codes.
std::vector<int32_t> old_columns(const std::vector<int32_t> &old_code, const PresolveState *P, int32_t ncols) {
  std::vector<int32_t> of(static_cast<size_t>(ncols), -1);
  for (int32_t u = 0; u < P->ncols && u < int32_t(old_code.size()); ++u) {
    const int32_t c = P->col_code[u];
    if (c >= 0 && c < ncols) of[size_t(c)] = old_code[size_t(u)];
  }
  return of;
}

// Cuts of the pass carry over the represolve onto the new working problem:
// a column fixed there moves its coefficient times its value into the
// right-hand side, kept columns are renamed, and the row is strengthened
// over the new problem: it holds at every 0-1 point of its kept columns
// where the renamed row holds, and here it is tight at the pass optimum. The rows that
// were in the node LP go to the new first pool's slot 0, the global cut list's to the
// new global list.
TEST(MipRestart, CutsCarryOverTheRepresolve) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ZLVENV *env = t.env;
  ZLVLPptr lp = t.lp;
  ZLVLP *r = t.r;
  const int32_t n = r->lpdata->cols;
  std::vector<double> xs;
  ASSERT_NO_FATAL_FAILURE(optimum_of(t.handle, r, &xs));
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  MipSearchState *ws = t.ws;
  std::vector<int32_t> bin;
  for (int32_t j = 0; j < n; ++j)
    if (r->lpdata->ctype[j] == 'B') bin.push_back(j);
  ASSERT_GE(bin.size(), 12u);
  // As at a restart: three binaries fixed at the optimum.
  for (int k = 0; k < 3; ++k) ws->glb[bin[size_t(k)]] = ws->gub[bin[size_t(k)]] = std::round(xs[size_t(bin[size_t(k)])]);
  ASSERT_EQ(mipcpool_newpool(env, 0, kCutDupParallel, &ws->cutpool1), 0);
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupParallel, 0, nullptr, &ws->cutlists[0]), 0);
  // Two rows through fixed and free binaries, each with slack 1 at xs: one
  // in the node LP (merged, so active), one in the global list. The second
  // row's last binary is one at 0 in xs (p0201 has many optima): at 1 the
  // row would hold at every 0-1 point and be dropped as redundant.
  struct Row {
    std::vector<int32_t> ind;
    std::vector<double> val;
    double rhs;
  };
  size_t last = 8;
  while (last < bin.size() && std::round(xs[size_t(bin[last])]) != 0) ++last;
  ASSERT_LT(last, bin.size());
  std::vector<Row> rows = {{{bin[0], bin[1], bin[5], bin[6]}, {1, 2, 3, 4}, 0},
                           {{bin[2], bin[7], bin[last]}, {5, -1, 2}, 0}};
  for (Row &row : rows) {
    double a = 0;
    for (size_t k = 0; k < row.ind.size(); ++k) a += row.val[k] * xs[size_t(row.ind[k])];
    row.rhs = a + 1;
  }
  {
    Row c = rows[0];
    int dup = 0, rej = 0;
    ASSERT_EQ(mipcpool_addpoolcut(env, ws->cutpool1, 0, 3, 1, int32_t(c.ind.size()), 'L', c.rhs, 1e75, c.ind.data(),
                                  c.val.data(), &dup, nullptr, &rej),
              0);
    int32_t pos = 0;
    ASSERT_EQ(mipcpool_mergeslot(env, ws->cutpool1, 0, 0, &pos, nullptr), 0);
    ASSERT_EQ(mipcpool_activelen(mipcpool_activelist(ws->cutpool1)), 1);
    Row g = rows[1];
    ASSERT_EQ(mipcpool_addcut(env, ws->cutlists[0], 4, 1, int32_t(g.ind.size()), 'L', g.rhs, 1e75, g.ind.data(),
                              g.val.data(), &dup, nullptr, &rej),
              0);
  }
  const std::vector<int32_t> old_code(lp->presolve->col_code, lp->presolve->col_code + lp->presolve->ncols);
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  ASSERT_NE(working->mipdata, nullptr);
  MipSearchState *ns = working->mipdata->search;
  ASSERT_NE(ns, nullptr);
  const int32_t pn = working->lpdata->cols;
  const std::vector<int32_t> of = old_columns(old_code, lp->presolve, pn);
  std::vector<double> xp(static_cast<size_t>(pn), 0.0);
  for (int32_t c = 0; c < pn; ++c) {
    ASSERT_GE(of[size_t(c)], 0);
    xp[size_t(c)] = xs[size_t(of[size_t(c)])];
  }
  // The node LP's row in slot 0 of the new first pool, which the root
  // set-up flushes into the new root LP; the global list's row in the new
  // global list.
  ASSERT_NE(ns->cutpool1, nullptr);
  const CutList *slot0 = mipcpool_cutlist(ns->cutpool1, 0);
  const CutList *global = ns->cutlists[0];
  ASSERT_NE(slot0, nullptr);
  ASSERT_NE(global, nullptr);
  ASSERT_EQ(mipcpool_liverows(slot0), 1);
  ASSERT_EQ(mipcpool_liverows(global), 1);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const CutRecord *c = (k == 0 ? slot0 : global)->rows[0];
    EXPECT_EQ(c->type, k == 0 ? 3 : 4);
    const Row &row = rows[size_t(k)];
    ASSERT_GT(c->nnz, 0);
    EXPECT_LT(c->nnz, int32_t(row.ind.size()));
    double a = 0;
    for (int32_t e = 0; e < c->nnz; ++e) {
      ASSERT_LT(c->indices[e], pn);
      a += c->values[e] * xp[size_t(c->indices[e])];
      EXPECT_NE(std::find(row.ind.begin(), row.ind.end(), of[size_t(c->indices[e])]), row.ind.end());
    }
    // Both rows strengthen to 0-1 rows without slack at the optimum (the
    // renamed rows keep slack 1 over coefficients of magnitude 4 and 2).
    EXPECT_NEAR(a, c->rhs, 1e-9);
    // The renamed row over its kept columns (the others at their value).
    std::vector<int32_t> kept;
    std::vector<double> own;
    double rhs = row.rhs;
    for (size_t q = 0; q < row.ind.size(); ++q) {
      int32_t at = -1;
      for (int32_t col = 0; col < pn; ++col)
        if (of[size_t(col)] == row.ind[q]) at = col;
      if (at < 0) {
        rhs -= row.val[q] * xs[size_t(row.ind[q])];
      } else {
        kept.push_back(at);
        own.push_back(row.val[q]);
      }
    }
    for (uint32_t bits = 0; bits < (1u << kept.size()); ++bits) {
      std::vector<double> p(static_cast<size_t>(pn), 0.0);
      double ra = 0;
      for (size_t q = 0; q < kept.size(); ++q) {
        p[size_t(kept[q])] = double((bits >> q) & 1u);
        ra += own[q] * p[size_t(kept[q])];
      }
      if (ra > rhs + 1e-9) continue;
      double ca = 0;
      for (int32_t e = 0; e < c->nnz; ++e) ca += c->values[e] * p[size_t(c->indices[e])];
      EXPECT_LE(ca, c->rhs + 1e-9) << "point " << bits;
    }
  }
}

// Conflicts of the pass carry over the represolve: an entry on a column
// fixed where it fails goes, one that holds there drops its conflict, a
// conflict left with one entry bounds the new problem, and one left with
// none ends the represolve: nothing better is left, the old working
// problem and its presolve stay.
TEST(MipRestart, ConflictsCarryOverTheRepresolve) {
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "a conflict left empty" : "conflicts kept");
    Restart t;
    ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
    ZLVENV *env = t.env;
    ZLVLPptr lp = t.lp;
    ZLVLP *r = t.r;
    const int32_t n = r->lpdata->cols;
    std::vector<double> xs;
    ASSERT_NO_FATAL_FAILURE(optimum_of(t.handle, r, &xs));
    ASSERT_NO_FATAL_FAILURE(setup_search(&t));
    MipSearchState *ws = t.ws;
    std::vector<int32_t> bin;
    for (int32_t j = 0; j < n; ++j)
      if (r->lpdata->ctype[j] == 'B') bin.push_back(j);
    ASSERT_GE(bin.size(), 12u);
    // f fixed at its optimum value v; the literal "f at v" holds there,
    // the other fails.
    const int32_t f = bin[0];
    const double v = std::round(xs[size_t(f)]);
    ws->glb[f] = ws->gub[f] = v;
    const char holds = v > 0.5 ? '1' : '0', fails = v > 0.5 ? '0' : '1';
    auto *pool = static_cast<ConflictPool *>(ws->conflicts);
    ASSERT_NE(pool, nullptr);
    const int32_t a = bin[5], b = bin[6], c = bin[7];
    const int32_t c1[3] = {f, a, b}, c2[2] = {f, a}, c3[2] = {f, c}, c4[1] = {f};
    const char s1[3] = {fails, '1', '0'}, s2[2] = {holds, '1'}, s3[2] = {fails, '1'}, s4[1] = {fails};
    ASSERT_EQ(mipconflict_pool_add(env, pool, 3, c1, nullptr, s1, nullptr), 0);
    ASSERT_EQ(mipconflict_pool_add(env, pool, 2, c2, nullptr, s2, nullptr), 0);
    ASSERT_EQ(mipconflict_pool_add(env, pool, 2, c3, nullptr, s3, nullptr), 0);
    if (empty) {
      ASSERT_EQ(mipconflict_pool_add(env, pool, 1, c4, nullptr, s4, nullptr), 0);
    }
    const std::vector<int32_t> old_code(lp->presolve->col_code, lp->presolve->col_code + lp->presolve->ncols);
    MipPassCarry carry;
    ZLVLP *working = nullptr;
    int outcome = -1;
    ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
    if (empty) {
      EXPECT_EQ(outcome, MIPOPT_REPRESOLVE_DECIDED);
      EXPECT_EQ(working, r);
      EXPECT_EQ(lp->presolve->presolved, r);
      EXPECT_EQ(r->presolve, nullptr);
      continue;
    }
    ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
    const int32_t pn = working->lpdata->cols;
    const std::vector<int32_t> of = old_columns(old_code, lp->presolve, pn);
    auto new_of = [&](int32_t j) {
      for (int32_t q = 0; q < pn; ++q)
        if (of[size_t(q)] == j) return q;
      return -1;
    };
    const int32_t na = new_of(a), nb = new_of(b), nc = new_of(c);
    ASSERT_GE(na, 0);
    ASSERT_GE(nb, 0);
    ASSERT_GE(nc, 0);
    EXPECT_EQ(new_of(f), -1);
    // c at 1 from the third conflict.
    EXPECT_EQ(working->lpdata->lb[nc], 1.0);
    MipSearchState *ns = working->mipdata != nullptr ? working->mipdata->search : nullptr;
    ASSERT_NE(ns, nullptr);
    const auto *np = static_cast<const ConflictPool *>(ns->conflicts);
    ASSERT_NE(np, nullptr);
    ASSERT_EQ(np->count, 1);
    ASSERT_EQ(np->ends[0] - np->begins[0], 2);
    const int64_t e = np->begins[0];
    EXPECT_EQ(np->columns[e], na);
    EXPECT_EQ(np->senses[e], '1');
    EXPECT_EQ(np->columns[e + 1], nb);
    EXPECT_EQ(np->senses[e + 1], '0');
  }
}

}  // namespace

namespace {

// The traditional search advances the environment's generator once before
// its branch and cut starts, and hands the value to the worker's
// heuristics; the dynamic search and a search already under way leave it.
// The solve gives the caller's generator back.
TEST(MipRestart, TraditionalSearchAdvancesTheSeed) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  ZLVENV *env = t.env;
  MipWorkerContext *w = t.md->worker;
  const uint64_t x = 12345, next = 6364136223846793005ULL * x + 1442695040888963407ULL;
  struct Case {
    int search;
    int64_t progress;
    bool moves;
  } cases[] = {{1, 0, true}, {2, 0, false}, {1, 7, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.search * 100 + c.progress);
    env->rand_state = env->rand_seed = x;
    w->random.state = w->random.seed = 1;
    t.ws->timing.progress[0] = c.progress;
    ASSERT_EQ(ZLVsetintparam(t.handle, ZLV_PARAM_MIPSEARCH, c.search), 0);
    mipopt_advance_seed(env, t.ws, w);
    const uint64_t want = c.moves ? next : x;
    EXPECT_EQ(env->rand_state, want);
    EXPECT_EQ(env->rand_seed, want);
    EXPECT_EQ(w->random.state, c.moves ? next : 1u);
    EXPECT_EQ(w->random.seed, c.moves ? next : 1u);
  }
  t.ws->timing.progress[0] = 0;
  ZLVsetintparam(t.handle, ZLV_PARAM_MIPSEARCH, 1);
  env->rand_state = 99;
  env->rand_seed = 7;
  int st = 0;
  ZLVLPptr copy = ZLVcloneprob(t.handle, t.r, &st);
  ASSERT_EQ(ZLVmipopt(t.handle, copy), 0);
  EXPECT_EQ(ZLVgetstat(t.handle, copy), 101);
  EXPECT_EQ(env->rand_state, 99u);
  EXPECT_EQ(env->rand_seed, 7u);
  ZLVfreeprob(t.handle, &copy);
}

}  // namespace

namespace {

// The root phase of a pass on the presolved problem takes the lattices the
// user problem's presolve found: a continuous column on 1/4 + Z/2 there is
// on that lattice in the search state.
TEST(MipRestart, RootPhaseTakesThePresolveLattices) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("bell5", &t));
  ZLVENV *env = t.env;
  PresolveState *P = t.lp->presolve;
  ASSERT_NE(P->var_lattice, nullptr);
  int32_t u = -1, c = -1;
  for (int32_t j = 0; j < P->ncols && j < P->var_lattice->count && u < 0; ++j) {
    const int32_t k = P->col_code[j];
    if (k >= 0 && k < t.r->lpdata->cols && t.r->lpdata->ctype[k] == 'C') {
      u = j;
      c = k;
    }
  }
  ASSERT_GE(c, 0);
  P->var_lattice->entries[2 * u] = 0.5;
  P->var_lattice->entries[2 * u + 1] = 0.25;
  ASSERT_EQ(preadv_prepare_caches(env, t.lp), 0);
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  TimerRecord timer;
  zeit_timer_start(env, &timer);
  MipPassCarry carry;
  mipopt_carry_start(&carry, -1);
  const int st = mipopt_rootphase(env, t.lp, t.r, &timer, 1e75, 1e75, 1e-5, &carry);
  ASSERT_TRUE(st == 0 || st == 101) << st;
  const VarLattice *lat = mipvargcd_state_table(t.r->mipdata->search);
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(mipvargcd_get_scale(lat, c), 0.5);
  EXPECT_EQ(mipvargcd_get_offset(lat, c), 0.25);
}

}  // namespace

namespace {

// The lattices the second presolve finds join the composed state on the
// user problem's columns.
TEST(MipRestart, SecondPresolveLatticesJoinTheComposedState) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("bell5", &t));
  ZLVENV *env = t.env;
  ZLVLP *r = t.r;
  LpData *d = r->lpdata;
  std::vector<double> xs;
  ASSERT_NO_FATAL_FAILURE(optimum_of(t.handle, r, &xs));
  for (int32_t j = 0, k = 0; j < d->cols && k < 3; ++j)
    if (d->ctype[j] == 'B') {
      d->lb[j] = d->ub[j] = std::round(xs[size_t(j)]);
      ++k;
    }
  ASSERT_EQ(preadv_prepare_caches(env, t.lp), 0);
  double fraction = 1.0;
  ASSERT_EQ(preadv_mip_presolve(env, r, nullptr, 1, &fraction, -1), 0);
  PresolveState *S = r->presolve;
  ASSERT_NE(S, nullptr);
  ASSERT_NE(S->var_lattice, nullptr);
  int32_t i = -1;
  for (int32_t j = 0; j < d->cols && i < 0; ++j)
    if (d->ctype[j] == 'C' && S->col_code[j] >= 0) i = j;
  ASSERT_GE(i, 0);
  S->var_lattice->entries[2 * i] = 0.5;
  S->var_lattice->entries[2 * i + 1] = 0.25;
  PresolveState *P = t.lp->presolve;
  int32_t u = -1;
  for (int32_t j = 0; j < P->ncols; ++j)
    if (P->col_code[j] == i) u = j;
  ASSERT_GE(u, 0);
  ASSERT_EQ(preadv_compose_presolve(env, t.lp, r), 0);
  EXPECT_EQ(mipvargcd_get_scale(P->var_lattice, u), 0.5);
  EXPECT_EQ(mipvargcd_get_offset(P->var_lattice, u), 0.25);
}

}  // namespace

namespace {

// Forwards to the environment's allocator and fails every request once a
// chosen block has been freed: a represolve that runs out of memory after
// the composition freed the old working problem.
struct FailAfterFree {
  Allocator head{};
  Allocator *inner = nullptr;
  const void *target = nullptr;  // the block as the allocator sees it
  bool failing = false;
  static FailAfterFree *of(Allocator *a) { return reinterpret_cast<FailAfterFree *>(a); }
  static void *op_malloc(Allocator *a, size_t n) {
    return of(a)->failing ? nullptr : of(a)->inner->malloc(of(a)->inner, n);
  }
  static void *op_calloc(Allocator *a, size_t k, size_t n) {
    return of(a)->failing ? nullptr : of(a)->inner->calloc(of(a)->inner, k, n);
  }
  static void *op_memalign(Allocator *a, size_t al, size_t n) {
    return of(a)->failing ? nullptr : of(a)->inner->memalign(of(a)->inner, al, n);
  }
  static void *op_realloc(Allocator *a, void *p, size_t n) {
    return of(a)->failing ? nullptr : of(a)->inner->realloc(of(a)->inner, p, n);
  }
  static void op_free(Allocator *a, void *p) {
    if (p == of(a)->target) of(a)->failing = true;
    of(a)->inner->free(of(a)->inner, p);
  }
  FailAfterFree(Allocator *in, const void *payload) : inner(in) {
    head = {&head, op_malloc, op_calloc, op_memalign, op_realloc, op_free, 0, nullptr, nullptr};
    // A block's payload records its offset from the allocation in its last
    // header byte.
    const auto *b = static_cast<const unsigned char *>(payload);
    target = b - b[-1];
  }
};

// Out of memory for the crush map once the composition has freed the old
// working problem: the represolve returns the failure with the newest
// presolved problem as the working one (never the freed one), and the user
// problem, freed later, frees each block once.
TEST(MipRestart, RepresolveFailingAfterTheCompositionLeavesTheNewProblem) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  int32_t fixed = -1;
  for (int32_t j = 0; j < t.r->lpdata->cols && fixed < 0; ++j)
    if (t.r->lpdata->ctype[j] == 'B') fixed = j;
  ASSERT_GE(fixed, 0);
  t.ws->glb[fixed] = t.ws->gub[fixed] = 0;
  MipDriverSnapshot snap;
  mipopt_driver_snapshot(t.env, &snap);
  MipPassCarry carry;
  mipopt_carry_start(&carry, -1);
  ZLVLP *working = t.r;
  int outcome = -1;
  Allocator *own = t.env->allocator;
  FailAfterFree fa(own, t.r);
  t.env->allocator = &fa.head;
  const int st = mipopt_represolve(t.env, t.lp, &working, &carry, &snap, 0, &outcome);
  t.env->allocator = own;
  ASSERT_TRUE(fa.failing);
  EXPECT_EQ(st, 1001);
  ASSERT_NE(t.lp->presolve, nullptr);
  EXPECT_NE(t.lp->presolve->presolved, nullptr);
  EXPECT_EQ(working, t.lp->presolve->presolved);
  EXPECT_EQ(t.lp->lpdata->cols, 201);
}

}  // namespace

// Rows of the global cut list alone, with an empty pool, are not carried:
// the pool decides whether cuts exist, and with none the second presolve
// keeps its reformulations and no row is crushed.
TEST(MipRestart, GlobalRowsAloneAreNotCarried) {
  Restart t;
  ASSERT_NO_FATAL_FAILURE(presolve_model("p0201", &t));
  ZLVENV *env = t.env;
  ZLVLP *r = t.r;
  ASSERT_NO_FATAL_FAILURE(setup_search(&t));
  MipSearchState *ws = t.ws;
  std::vector<int32_t> bin;
  for (int32_t j = 0; j < r->lpdata->cols; ++j)
    if (r->lpdata->ctype[j] == 'B') bin.push_back(j);
  ASSERT_GE(bin.size(), 2u);
  ASSERT_EQ(mipcpool_newcutlist(env, 50, 500, kCutDupParallel, 0, nullptr, &ws->cutlists[0]), 0);
  int32_t ind[2] = {bin[0], bin[1]};
  double val[2] = {1, 1};
  int dup = 0, rej = 0;
  ASSERT_EQ(mipcpool_addcut(env, ws->cutlists[0], 4, 1, 2, 'L', 1.5, 1e75, ind, val, &dup, nullptr, &rej), 0);
  ASSERT_FALSE(mipcpool_carry_has_cuts(ws));
  MipPassCarry carry;
  ZLVLP *working = nullptr;
  int outcome = -1;
  ASSERT_NO_FATAL_FAILURE(represolve(&t, &carry, &working, &outcome));
  ASSERT_EQ(outcome, MIPOPT_REPRESOLVE_NEW);
  const MipSearchState *ns = working->mipdata != nullptr ? working->mipdata->search : nullptr;
  EXPECT_TRUE(ns == nullptr || mipcpool_liverows(ns->cutlists[0]) == 0);
}
