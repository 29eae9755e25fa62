// The MIP road of Benders decomposition: a root cut loop on the master's
// LP relaxation, then branch and cut on the master, whose integer-feasible
// candidates are checked against the subproblems and rejected with Benders
// cuts while one is violated.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/mip/callback_requests.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipuchg.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/mipext/zlvbendersetascaling.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kOutOfMemory = 1001;

Allocator *alloc(ZLVENV *env) { return env->allocator; }

// State of the candidate check. Each search thread (environment) checks
// candidates on a copy of the subproblems of its own, all made before the
// search from the list as the root left it, so that a thread's results
// depend only on its own sequence of candidates. Copies go to threads in
// the order of their first candidate; an environment beyond the copies
// shares the root's list under a lock.
struct CandidateCheck {
  BendersSubproblemList *list = nullptr;  // the root's list
  std::mutex lock;                        // guards the table and the flags
  std::mutex shared_lock;                 // guards the root's list
  // The master's presolve state crushes rows through one workspace of its
  // own, shared by every thread of the search.
  std::mutex crush_lock;
  std::vector<BendersSubproblemList *> copies;
  std::vector<BendersWorkerRecord> records;  // one per copy
  std::vector<ZLVENV *> users;
  int32_t unbounded = 0;   // a subproblem was unbounded at a candidate
  int32_t failed = 0;      // status of a subproblem solve that could not be settled
  int64_t cuts = 0;        // Benders cuts sent to the search
};

void free_copies(ZLVENV *env, CandidateCheck *cc) {
  for (auto &c : cc->copies) zlvbenders_free_subproblems(env, &c);
  cc->copies.clear();
  cc->records.clear();
}

int make_copies(ZLVENV *env, CandidateCheck *cc, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    BendersSubproblemList *copy = nullptr;
    const int s = zlvbenders_clone_state(env, cc->list, &copy);
    if (s != 0) return s;
    cc->copies.push_back(copy);
  }
  // Filled once, so that the records keep their addresses.
  try {
    for (BendersSubproblemList *c : cc->copies) cc->records.push_back({c, cc->list});
  } catch (...) {
    return kOutOfMemory;
  }
  return 0;
}

// The index of env's copy, or -1 when env must share the root's list.
int64_t copy_index(CandidateCheck *cc, ZLVENV *env) {
  std::lock_guard<std::mutex> hold(cc->lock);
  for (size_t k = 0; k < cc->users.size(); ++k)
    if (cc->users[k] == env) return int64_t(k);
  if (cc->users.size() >= cc->copies.size()) return -1;
  cc->users.push_back(env);
  return int64_t(cc->users.size()) - 1;
}

// The copy of env, or null when env must share the root's list.
BendersSubproblemList *copy_for(CandidateCheck *cc, ZLVENV *env) {
  const int64_t k = copy_index(cc, env);
  return k >= 0 ? cc->copies[size_t(k)] : nullptr;
}

// Whether the candidate is a node LP's solution.
bool node_candidate(const CallbackContext *q) {
  const auto *rec = static_cast<const CandidateRecord *>(q->record);
  return rec != nullptr && rec->node != nullptr;
}

// Separates the clamped master point through the list: the stabilised
// separation (weight 0.9 on the center after a restart of the search,
// else 0.5; complete asks it to keep a completed rejected candidate for
// the Benders heuristic) or one round at the point. The cuts pooled are
// those violated by more than tol at ref, the point as the caller gave it
// before clamping (the clamped point itself when null).
int separate_candidate(ZLVENV *env, BendersSubproblemList *list, const MipSearchState *state,
                       const double *point, const double *ref, double tol, bool inout, int complete,
                       double *full, BendersRound *round) {
  if (inout) {
    const double K = state != nullptr && state->info.pass_index != 0 ? 0.9 : 0.5;
    int32_t rounds = 0;
    return zlvbenders_separate_inout(env, list, K, point, ref, tol, 1, complete, round, &rounds, full);
  }
  return zlvbenders_separate_point(env, list, point, ref, tol, full, round);
}

int candidate_check(CallbackContext *q, int64_t context, void *handle) {
  auto *cc = static_cast<CandidateCheck *>(handle);
  (void)context;
  ZLVENV *env = callback_context_env(q);
  const BendersSubproblemList *root = cc->list;
  const int32_t n = root->num_master_columns;
  int isray = 0;
  if (callback_candidateisray(q, &isray) == 0 && isray) return 0;
  // A candidate of a sub-MIP, or of a problem whose columns are not the
  // master's, cannot be completed from the subproblems: it is rejected
  // rather than accepted unchecked.
  const ZLVLP *user = q->problem;
  if (env->submip_depth > 0 || user == nullptr || user->lpdata == nullptr || user->lpdata->cols != n) {
    const double rhs0 = 0;
    const char sense0 = 'L';
    const int64_t beg0 = 0;
    const int32_t ind0 = 0;
    const double val0 = 0;
    return callback_rejectcandidate(env, q, 0, 0, &rhs0, &sense0, &beg0, &ind0, &val0, 0);
  }
  BendersSubproblemList *list = copy_for(cc, env);
  std::unique_lock<std::mutex> shared(cc->shared_lock, std::defer_lock);
  if (list == nullptr) {
    list = cc->list;
    shared.lock();
  }
  int s = 0;
  double *x = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(double)));
  if (x == nullptr) return kOutOfMemory;
  // The candidate's objective is not needed: the subproblems price it.
  s = n > 0 ? callback_getcandidatepoint(q, x, 0, n - 1, nullptr) : 0;
  if (s == 0) {
    zlvbenders_clamp_to_bounds(n, x, root->master_lb, root->master_ub);
    BendersRound round{};
    const double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) + 1e-10;
    s = separate_candidate(env, list, static_cast<const MipSearchState *>(q->search), x, nullptr, tol,
                           zlvparams_int_or(env, 1513, 1) != 0, 1, nullptr, &round);
    if (s == 0 && round.status != 0) {
      // The candidate cannot be judged: the search stops.
      {
        std::lock_guard<std::mutex> hold(cc->lock);
        if (round.status == 2) cc->unbounded = 1;
        else cc->failed = round.status;
      }
      const double rhs0 = 0;
      const char sense0 = 'L';
      const int64_t beg0 = 0;
      const int32_t ind0 = 0;
      const double val0 = 0;
      s = callback_rejectcandidate(env, q, 0, 0, &rhs0, &sense0, &beg0, &ind0, &val0, 0);
      if (s == 0) s = callback_abort(env, q);
    } else if (s == 0 && round.violated && !node_candidate(q)) {
      // A point from outside the node LPs (a heuristic's) is rejected
      // without rows: the search takes rows only with node candidates.
      const double rhs0 = 0;
      const char sense0 = 'L';
      const int64_t beg0 = 0;
      const int32_t ind0 = 0;
      const double val0 = 0;
      s = callback_rejectcandidate(env, q, 0, 0, &rhs0, &sense0, &beg0, &ind0, &val0, 0);
    } else if (s == 0 && round.violated) {
      // Every cut is valid for the whole search; no cut means the point
      // could not be separated and is still rejected.
      char *sense = static_cast<char *>(zlvsys_malloc(alloc(env), size_t(std::max(round.rows, 1))));
      if (sense == nullptr) {
        s = kOutOfMemory;
      } else {
        std::fill(sense, sense + round.rows, 'L');
        {
          // The rows are crushed into the search's space through the
          // master's presolve state, as the candidate check crushes its own.
          std::lock_guard<std::mutex> crush(cc->crush_lock);
          s = callback_rejectcandidate(env, q, round.rows, round.nnz, round.rhs, sense, round.beg,
                                       round.ind, round.val, 0);
        }
        std::lock_guard<std::mutex> hold(cc->lock);
        cc->cuts += round.rows;
        zlvsys_free(alloc(env), &sense);
      }
    }
    zlvbenders_round_free(env, &round);
  }
  zlvsys_free(alloc(env), &x);
  return s;
}

// Cut rows of the relaxation beyond the master's own rows go to the master.
int zlvbenders_transfer_cuts(ZLVENV *env, ZLVLP *master, ZLVLP *relax) {
  const int32_t first = master->lpdata->rows, last = relax->lpdata->rows - 1;
  if (last < first) return 0;
  const int32_t cnt = last - first + 1;
  int64_t nz = 0, surplus = 0;
  int s = 0;
  // The whole matrix bounds the cut rows' entries.
  const int64_t space = query_getnumnz(env, relax, &s);
  if (s != 0) return s;
  auto *beg = static_cast<int64_t *>(zlvsys_malloc(alloc(env), sizeof(int64_t) * size_t(cnt)));
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(alloc(env), sizeof(int32_t) * size_t(std::max<int64_t>(space, 1))));
  auto *val = static_cast<double *>(zlvsys_malloc(alloc(env), sizeof(double) * size_t(std::max<int64_t>(space, 1))));
  auto *rhs = static_cast<double *>(zlvsys_malloc(alloc(env), sizeof(double) * size_t(cnt)));
  auto *sense = static_cast<char *>(zlvsys_malloc(alloc(env), size_t(cnt)));
  s = (!beg || !ind || !val || !rhs || !sense) ? kOutOfMemory : 0;
  if (s == 0) s = query_getrows(env, relax, &nz, beg, ind, val, space, &surplus, first, last);
  if (s == 0) s = query_getrhs(env, relax, rhs, first, last);
  if (s == 0) s = query_getsense(env, relax, sense, first, last);
  if (s == 0) s = uchange_addrows(env, master, 0, cnt, nz, rhs, sense, beg, ind, val, nullptr, nullptr);
  if (s == 0) s = cache_sync_lp(env, master);
  // Rows slack at the loop's last master solution leave the master again,
  // and so do rows that bind nothing in the dual sense (tiny dual, or
  // basic) whose coefficients span more than 1e8.
  if (s == 0 && ouris_has_basis(relax) && ouris_has_solution(relax)) {
    const double slack_tol = std::max(10 * zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6), 1e-5);
    const double dual_tol = std::max(zlvparams_dbl_or(env, ZLV_PARAM_EPOPT, 1e-6), 1e-10);
    std::vector<double> slack, pi;
    std::vector<int32_t> rstat, cstat, del;
    try {
      slack.resize(size_t(cnt));
      del.assign(size_t(master->lpdata->rows), 0);
      if (ouris_has_primal_solution(relax)) {
        pi.resize(size_t(cnt));
      } else {
        rstat.resize(size_t(relax->lpdata->rows));
        cstat.resize(size_t(std::max(relax->lpdata->cols, 1)));
      }
    } catch (...) {
      s = kOutOfMemory;
    }
    if (s == 0) s = solution_getslack(env, relax, slack.data(), first, last);
    if (s == 0 && !pi.empty()) s = solution_getpi(env, relax, pi.data(), first, last);
    if (s == 0 && !rstat.empty()) s = query_getbase(env, relax, cstat.data(), rstat.data());
    int32_t marked = 0;
    for (int32_t r = 0; s == 0 && r < cnt; ++r) {
      bool drop = std::fabs(slack[size_t(r)]) > slack_tol;
      if (!drop) {
        const bool free_row = !pi.empty() ? std::fabs(pi[size_t(r)]) <= dual_tol : rstat[size_t(first + r)] == 1;
        double largest = 0, smallest = 1e75;
        const int64_t e = r + 1 < cnt ? beg[r + 1] : nz;
        for (int64_t q = beg[r]; q < e; ++q) {
          const double v = std::fabs(val[q]);
          if (v == 0) continue;
          largest = std::max(largest, v), smallest = std::min(smallest, v);
        }
        drop = free_row && largest > 1e8 * smallest;
      }
      if (drop) del[size_t(first + r)] = 1, ++marked;
    }
    if (s == 0 && marked > 0) s = uchange_delsetrows(env, master, del.data());
    if (s == 0 && marked > 0) s = cache_sync_lp(env, master);
  }
  Allocator *a = alloc(env);
  zlvsys_free(a, &beg), zlvsys_free(a, &ind), zlvsys_free(a, &val), zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  return s;
}

int32_t mip_form(int32_t st) {
  switch (st) {
    case 11: return 108;
    case 25: return 132;
    case 13: return 114;
    default: return st;
  }
}

// The result on the decomposed problem: its search state, the incumbent
// (when one exists), the best bound and the status.
// Counts of the master's search carried to the decomposed problem.
struct MasterCounts {
  int64_t nodes = 0;
  int64_t iterations = 0;
  int64_t open_nodes = 0;
  int32_t benders_cuts = 0;
};

// While the master is searched, the decomposed problem's search holds the
// root loop's bound as its global lower bound (none when the loop ended
// without an optimal master LP); the master's search takes it up when it
// is set up.
int carry_loop_bound(ZLVENV *env, ZLVLP *lp, const BendersMaster *m) {
  const int s = zlvbenders_own_search(env, lp);
  if (s != 0) return s;
  const double b = double(lp->lpdata->objsen) * m->loop_bound;
  lp->mipdata->search->info.global_lower_bound = b > -1e75 && b < 1e75 ? b : -1e75;
  return 0;
}

}  // namespace

// The start heuristic for objectives whose coefficients span at least six
// orders of magnitude up to at least 1e6: the columns with the larger half
// of the costs are fixed at their cheaper bound and the rest of lp is
// solved as a sub-MIP of at most 10 nodes; its solution, completed by the
// fixed bounds, is offered to lp's search (origin 44). A failed read of
// the sub-MIP's solution ends it quietly.
int zlvbenders_objective_fixing_heuristic(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  double smallest = 1e75, largest = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double c = std::fabs(d->obj[j]);
    if (c == 0) continue;
    smallest = std::min(smallest, c), largest = std::max(largest, c);
  }
  detmt_charge(env, uint64_t(n));
  if (!(largest >= 1e6 && largest >= 1e6 * smallest)) return 0;
  const double elapsed = timer != nullptr && zeit_timer_is_valid(timer) ? zeit_ticks_elapsed(env, timer) : 0.0;
  const double budget = std::max(2000.0, 2 * elapsed);
  std::vector<double> lb(d->lb, d->lb + n), ub(d->ub, d->ub + n);
  const double threshold = (smallest + largest) / 2;
  for (int32_t j = 0; j < n; ++j) {
    if (std::fabs(d->obj[j]) <= threshold) continue;
    if (d->obj[j] * d->objsen > 0) ub[size_t(j)] = lb[size_t(j)];
    else lb[size_t(j)] = ub[size_t(j)];
  }
  if ((s = zlvbenders_own_search(env, lp)) != 0) return s;
  MipSearchState *state = lp->mipdata->search;
  ZLVENV *child = nullptr;
  if ((s = mip_childenv_open(env, MIPCHILD_SELECTED, &child)) != 0) return s;
  ZLVLP *sub = nullptr;
  std::vector<double> x = lb;
  bool offer = false;
  [&]() {
    std::vector<int32_t> map;
    try {
      map.assign(size_t(std::max(n, 1)), -1);
    } catch (...) {
      s = kOutOfMemory;
      return;
    }
    int empty = 0;
    // The partition stays with lp: the sub-MIP is solved plainly.
    BendersPartition *keep = lp->benders;
    lp->benders = nullptr;
    s = mipheur7_build_submip(env, child, lp, nullptr, &sub, d->sos, zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5),
                              d->indset, d->ctype, d->obj, lb.data(), ub.data(), nullptr, nullptr, 0, 0, 1, 0,
                              map.data(), nullptr, nullptr, &empty);
    lp->benders = keep;
    if (s != 0 || empty || sub == nullptr) return;
    zlvparams_set_long(child, ZLV_PARAM_NODELIM, 10);
    zlvparams_set_dbl(child, ZLV_PARAM_DETTILIM, budget);
    mipheur7_subparams(child);
    s = stubs_run_mipopt(child, sub, nullptr);
    // A limit or stop of the sub-MIP is no error of the heuristic.
    if (s != 0 && std::abs(s) < 1000) s = 0;
    if (s != 0) return;
    const int32_t k = sub->lpdata->cols;
    std::vector<double> xs;
    try {
      xs.assign(size_t(std::max(k, 1)), 0.0);
    } catch (...) {
      s = kOutOfMemory;
      return;
    }
    if (k > 0 && solution_getx(child, sub, xs.data(), 0, k - 1) != 0) return;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t c = map[size_t(j)];
      if (c >= 0 && c < k) x[size_t(j)] = xs[size_t(c)];
    }
    offer = true;
  }();
  if (sub != nullptr) load_freeprob(child, &sub);
  mip_childenv_close(env, &child);
  if (s == 0 && offer) {
    int found = 0;
    double objective = 1e75;
    BendersPartition *keep = lp->benders;
    lp->benders = nullptr;  // the offer is the decomposed problem's own
    s = heurmgr_submitsol(env, state, nullptr, lp, nullptr, 1, 1, 0, 1, x.data(), 44, &found, &objective);
    lp->benders = keep;
  }
  return s;
}

namespace {

int store_result(ZLVENV *env, ZLVLP *lp, const double *x, double bound, int32_t status,
                 const MasterCounts &counts = MasterCounts{}) {
  int s = zlvbenders_own_search(env, lp);
  BendersPartition *keep = lp->benders;
  lp->benders = nullptr;  // the offer below is the decomposed problem's own
  MipSearchState *S = s == 0 ? lp->mipdata->search : nullptr;
  if (S != nullptr && x != nullptr) {
    const double internal = lp->lpdata->objsen * preutil_objective_value(lp, x, detmt_env_clock(env));
    s = mipincum_offer_point(S->incumbent, env, lp, x, lp->lpdata->cols, internal, counts.nodes);
  }
  if (s == 0 && S != nullptr) {
    S->info.global_lower_bound = lp->lpdata->objsen * bound;
    if (S->tracker != nullptr) mipzbest_set_own(S->tracker, lp->lpdata->objsen * bound);
    S->stats.nodes = counts.nodes;
    S->stats.open_nodes = counts.open_nodes;
    S->root_pending = 0;  // the search ran on the master
    S->stats.lp_iterations = counts.iterations;
    S->stats.cut_counts[kCutBenders] += counts.benders_cuts;
    S->stats.cut_total += counts.benders_cuts;
    lp->solstat = status;
  }
  lp->benders = keep;
  return s;
}

}  // namespace

BendersWorkerRecord *zlvbenders_worker_record(ZLVENV *env, const ZLVLP *outer) {
  // A sub-MIP separates nothing (its copy of the master may carry the
  // master's callback) and takes no thread's copy.
  if (env == nullptr || outer == nullptr || env->submip_depth > 0) return nullptr;
  const GenericCallback *g = outer->active_callback != nullptr ? outer->active_callback : &outer->own_callback;
  if (g->func != candidate_check || g->handle == nullptr) return nullptr;
  auto *cc = static_cast<CandidateCheck *>(g->handle);
  const int64_t k = copy_index(cc, env);
  return k >= 0 ? &cc->records[size_t(k)] : nullptr;
}

int zlvbenders_offer_master_solutions(ZLVENV *env, ZLVLP *lp) {
  if (zlvbenders_is_master_search(lp) == 0 || lp->mipdata == nullptr || lp->mipdata->search == nullptr) return 0;
  const GenericCallback *g = lp->active_callback != nullptr ? lp->active_callback : &lp->own_callback;
  const BendersSubproblemList *list = static_cast<const CandidateCheck *>(g->handle)->list;
  BendersMaster *m = list != nullptr ? list->master : nullptr;
  if (m == nullptr || m->master_lp != lp || m->solutions == nullptr) return 0;
  MipSearchState *s = lp->mipdata->search;
  int st = 0;
  for (int32_t i = m->num_solutions - 1; st == 0 && i >= 0; --i) {
    MipSolution *sol = m->solutions[i];
    if (sol == nullptr || sol->x_len != lp->lpdata->cols) continue;
    // The seed holds the objective in the minimisation form already.
    mipincum_solution_setinfo(sol, 59, s->info.pass_index, s->info.prev_nodes, 0,
                              int64_t(detmt_env_clock(env)->count));
    int accepted = 0;
    st = mipincum_offer_solution(s->incumbent, env, lp, static_cast<SolutionPool *>(s->pool), sol, 0, 0, &accepted);
  }
  zlvbenders_free_master_solutions(env, m);
  return st;
}

int zlvbenders_is_master_search(const ZLVLP *outer) {
  if (outer == nullptr) return 0;
  const GenericCallback *g = outer->active_callback != nullptr ? outer->active_callback : &outer->own_callback;
  return g->func == candidate_check && g->handle != nullptr ? 1 : 0;
}

const ZLVLP *zlvbenders_decomposed_problem(const ZLVLP *lp) {
  if (zlvbenders_is_master_search(lp) == 0) return nullptr;
  const GenericCallback *g = lp->active_callback != nullptr ? lp->active_callback : &lp->own_callback;
  const auto *cc = static_cast<const CandidateCheck *>(g->handle);
  const BendersSubproblemList *list = cc->list;
  if (list == nullptr || list->master == nullptr) return nullptr;
  const ZLVLP *p = list->master->problem;
  return p != nullptr && p->lpdata != nullptr ? p : nullptr;
}

int zlvbenders_completion_record(ZLVENV *env, ZLVLP *P, ZLVLP *M, BendersNodeRecord *built, double **full) {
  *built = BendersNodeRecord{};
  if (P != M && mipincum_root_original(P) != M) return 0;
  const auto cols_of = [](const ZLVLP *q) { return q != nullptr && q->lpdata != nullptr ? q->lpdata->cols : 0; };
  const BendersWorkerRecord *wr = zlvbenders_worker_record(env, M);
  const BendersSubproblemList *list = wr != nullptr ? wr->list : nullptr;
  const BendersMaster *m = wr != nullptr && wr->root != nullptr ? wr->root->master : nullptr;
  const int32_t nm = cols_of(M);
  if (list == nullptr || m == nullptr || m->problem == nullptr || list->full_x == nullptr ||
      list->candidate == nullptr || list->num_master_columns != nm || m->master_lp != M ||
      list->num_columns != cols_of(m->problem))
    return 0;
  // The completion's master columns are the candidate's.
  for (int32_t j = 0; j < list->num_columns; ++j)
    if (m->assignment[j] == 0 && list->full_x[j] != list->candidate[m->block_column[j]]) return 0;
  *full = static_cast<double *>(zlvsys_malloc(alloc(env), size_t(std::max<int64_t>(nm, 1)) * sizeof(double)));
  if (*full == nullptr) return 1001;
  zlvbenders_map_to_master(env, m, list->full_x, *full, nullptr);
  *built = BendersNodeRecord{M, list->candidate, nm, M, *full, nm};
  return 0;
}

// The check on the given record (see zlvbenders_check_candidate).
static int check_on_record(ZLVENV *env, ZLVLP *master, ZLVLP *search, const MipSearchState *state,
                           BendersWorkerRecord *rec, int candidate_mode, int exact, int32_t cut_budget,
                           int64_t nz_budget, const double *x, CutList *cuts, int inout, int32_t *ncuts,
                           int64_t *nnz, int *violated, int *status_flag) {
  if (ncuts != nullptr) *ncuts = 0;
  if (nnz != nullptr) *nnz = 0;
  if (violated != nullptr) *violated = 0;
  if (status_flag != nullptr) *status_flag = 0;
  // A candidate that cannot be measured against the subproblems (a
  // sub-MIP's, one of other columns, or one without a thread copy) is
  // never accepted unchecked: the status flag rejects it. A separation
  // point in the same case is left alone.
  const auto unchecked = [&]() {
    if (candidate_mode && status_flag != nullptr) *status_flag = 1;
    return 0;
  };
  if (env == nullptr || master == nullptr || master->lpdata == nullptr || search == nullptr ||
      search->lpdata == nullptr || x == nullptr || cuts == nullptr)
    return unchecked();
  if (rec == nullptr || rec->list == nullptr || rec->root == nullptr) return unchecked();
  BendersSubproblemList *list = rec->list;
  const int32_t n = master->lpdata->cols, sn = search->lpdata->cols;
  if (env->submip_depth >= 1 || list->num_master_columns != n || n <= 0) return unchecked();
  if (!candidate_mode && (cut_budget <= 0 || nz_budget <= 0)) return 0;
  double tol = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) + 1e-10;
  if (!candidate_mode && !exact) tol = std::max(tol, 1e-5);
  // The point in the master's columns: uncrushed when the search runs on
  // the master's presolved problem (or a thread's clone of it).
  const ZLVLP *reduced = master->presolve != nullptr ? master->presolve->presolved : nullptr;
  const bool through = search != master && reduced != nullptr && reduced->lpdata != nullptr &&
                       reduced->lpdata->cols == sn;
  if (!through && sn != n) return unchecked();
  Allocator *a = alloc(env);
  double *point = nullptr, *given = nullptr;
  int s = 0;
  if (through) {
    int32_t len = -1;
    s = mipincum_map_to_original(env, search, x, sn, nullptr, nullptr, &point, &len);
    if (s == 0 && len < n) {
      zlvsys_free(a, &point);
      return unchecked();
    }
  } else {
    point = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n)));
    if (point == nullptr) s = kOutOfMemory;
    else std::memcpy(point, x, sizeof(double) * size_t(n));
  }
  // A candidate's completion over the decomposed problem's columns.
  if (s == 0 && candidate_mode && list->full_x == nullptr) {
    list->full_x = static_cast<double *>(
        zlvsys_calloc(a, size_t(std::max(list->num_columns, 1)), sizeof(double)));
    if (list->full_x == nullptr) s = kOutOfMemory;
  }
  // The point as given (in the master's columns) is the one the cuts must
  // cut off; the subproblems see it clamped into the master's bounds.
  if (s == 0) {
    given = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(n)));
    if (given == nullptr) s = kOutOfMemory;
    else std::memcpy(given, point, sizeof(double) * size_t(n));
  }
  if (s != 0) {
    zlvsys_free(a, &point);
    zlvsys_free(a, &given);
    return s;
  }
  double *full = candidate_mode ? list->full_x : nullptr;
  zlvbenders_clamp_to_bounds(n, point, rec->root->master_lb, rec->root->master_ub);
  // The list's candidate: the clamped point in the master's columns, which
  // the acceptance of a candidate reads with the completion in full_x.
  if (list->candidate != nullptr) std::memcpy(list->candidate, point, sizeof(double) * size_t(n));
  BendersRound round{};
  s = separate_candidate(env, list, state, point, given, tol, inout, candidate_mode, full, &round);
  if (s == 0 && violated != nullptr) *violated = round.violated ? 1 : 0;
  if (s == 0 && zlvbenders_is_stop_status(round.status)) {
    s = mip_form(round.status);
  } else if (s == 0) {
    if (status_flag != nullptr) *status_flag = round.status != 0 ? 1 : 0;
    // A candidate the subproblems could not judge is rejected, and the
    // master's driver learns why: an unbounded subproblem makes the
    // problem unbounded, another failure fails the solve.
    if (candidate_mode && round.status != 0 && zlvbenders_is_master_search(master)) {
      const GenericCallback *g =
          master->active_callback != nullptr ? master->active_callback : &master->own_callback;
      auto *cc = static_cast<CandidateCheck *>(g->handle);
      std::lock_guard<std::mutex> hold(cc->lock);
      if (round.status == 2) cc->unbounded = 1;
      else cc->failed = round.status;
    }
  }
  // The pooled rows hold only cuts violated at the point; in the search's
  // columns they join the slot as globally valid Benders rows.
  int32_t added = 0;
  int64_t added_nz = 0;
  int32_t *ind = nullptr;
  double *val = nullptr;
  if (s == 0 && round.status == 0 && round.rows > 0) {
    const int64_t room = std::max<int64_t>(std::max<int64_t>(sn, round.nnz), 1);
    ind = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(room)));
    val = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(room)));
    if (ind == nullptr || val == nullptr) s = kOutOfMemory;
  }
  for (int32_t i = 0; s == 0 && round.status == 0 && i < round.rows; ++i) {
    const int64_t b = round.beg[i], e = round.beg[i + 1];
    int32_t len = int32_t(e - b);
    double offset = 0;
    if (through && len > 0) {
      int cs = 0;
      {
        std::unique_lock<std::mutex> hold;
        if (zlvbenders_is_master_search(master)) {
          const GenericCallback *g =
              master->active_callback != nullptr ? master->active_callback : &master->own_callback;
          hold = std::unique_lock<std::mutex>(static_cast<CandidateCheck *>(g->handle)->crush_lock);
        }
        cs = preadv_crushform(env, master, len, round.ind + b, round.val + b, &len, &offset, ind, val, 1);
      }
      if (cs != 0) {
        s = cs < 0 ? -cs : cs;
        break;
      }
    } else {
      std::memcpy(ind, round.ind + b, sizeof(int32_t) * size_t(len));
      std::memcpy(val, round.val + b, sizeof(double) * size_t(len));
    }
    int dup = 0, rejected = 0;
    int32_t pos = -1;
    s = mipcpool_addcut(env, cuts, kCutBenders, 0, len, 'L', round.rhs[i] - offset, 1e75, ind, val, &dup, &pos,
                        &rejected);
    if (s == 0 && !dup && !rejected && pos >= 0) {
      ++added;
      added_nz += len;
    }
  }
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvbenders_round_free(env, &round);
  zlvsys_free(a, &point);
  zlvsys_free(a, &given);
  if (ncuts != nullptr) *ncuts = added;
  if (nnz != nullptr) *nnz = added_nz;
  return s;
}

int zlvbenders_check_candidate(ZLVENV *env, ZLVLP *master, ZLVLP *search, const MipSearchState *state,
                               BendersWorkerRecord *rec, int candidate_mode, int exact, int32_t cut_budget,
                               int64_t nz_budget, const double *x, CutList *cuts, int inout, int32_t *ncuts,
                               int64_t *nnz, int *violated, int *status_flag) {
  // During the master's search each thread works on the copy of its own
  // environment, whatever record its worker context carries: contexts
  // change places between threads. A search thread beyond the copies
  // checks its candidates on the root's list, one thread at a time, as the
  // callback path does, and separates nothing.
  if (env != nullptr && env->submip_depth == 0 && zlvbenders_is_master_search(master)) {
    rec = zlvbenders_worker_record(env, master);
    const GenericCallback *g =
        master->active_callback != nullptr ? master->active_callback : &master->own_callback;
    auto *cc = static_cast<CandidateCheck *>(g->handle);
    if (rec == nullptr) {
      BendersWorkerRecord shared{cc->list, cc->list};
      const int32_t budget = candidate_mode ? cut_budget : 0;
      std::lock_guard<std::mutex> hold(cc->shared_lock);
      return check_on_record(env, master, search, state, &shared, candidate_mode, exact, budget, nz_budget, x,
                             cuts, inout, ncuts, nnz, violated, status_flag);
    }
    return check_on_record(env, master, search, state, rec, candidate_mode, exact, cut_budget, nz_budget, x, cuts,
                           inout, ncuts, nnz, violated, status_flag);
  }
  return check_on_record(env, master, search, state, rec, candidate_mode, exact, cut_budget, nz_budget, x, cuts,
                         inout, ncuts, nnz, violated, status_flag);
}

namespace {

constexpr int kDisplayParams[5] = {1043, ZLV_PARAM_SIMDISPLAY, ZLV_PARAM_BARDISPLAY, ZLV_PARAM_NETDISPLAY,
                                   ZLV_PARAM_SIFTDISPLAY};

int mipopt_body(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);
int mipsolve_body(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);

}  // namespace

void zlvbenders_save_display(ZLVENV *env, DisplaySettings *d) {
  for (int i = 0; i < 5; ++i) d->values[i] = zlvparams_int_or(env, kDisplayParams[i], 1);
}

int zlvbenders_restore_display(ZLVENV *env, const DisplaySettings *d) {
  int s = 0;
  for (int i = 0; i < 5; ++i) {
    const int r = zlvparams_set_int(env, kDisplayParams[i], d->values[i]);
    if (s == 0) s = r;
  }
  return s;
}

int zlvbenders_mipopt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int64_t *iterations, int64_t *ticks) {
  const uint64_t ticks0 = detmt_env_clock(env)->count;
  // The loop's log parameters and the displays come back as they were on
  // every return.
  const int32_t saved_log = zlvparams_int_or(env, 1502, 1);
  const int64_t saved_freq = zlvparams_long_or(env, 1503, 0);
  DisplaySettings displays{};
  zlvbenders_save_display(env, &displays);
  const int s = mipopt_body(env, lp, timer);
  zlvparams_set_int(env, 1502, saved_log);
  zlvparams_set_long(env, 1503, saved_freq);
  zlvbenders_restore_display(env, &displays);
  const BendersPartition *p = lp->benders;
  if (iterations != nullptr && p != nullptr && p->master != nullptr) *iterations = p->master->lp_iterations;
  if (ticks != nullptr) *ticks = int64_t(detmt_env_clock(env)->count - ticks0);
  return s;
}

int zlvbenders_mipsolve(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  BendersPartition *p = lp->benders;
  if (p == nullptr || p->master == nullptr || p->subproblems == nullptr) return 2002;  // Invalid Benders decomposition
  DisplaySettings displays{};
  zlvbenders_save_display(env, &displays);
  const int s = mipsolve_body(env, lp, timer);
  zlvbenders_restore_display(env, &displays);
  return s;
}

namespace {

// The status of a solve that ends with status st while the decomposed
// problem's own store may hold an incumbent the master's search never saw
// (the start heuristic's, whose cutoff tightened the blocks): a master
// found infeasible then proves that incumbent optimal, and a limit stops
// with a solution. *bound becomes the incumbent's value for an optimum.
int32_t with_held_incumbent(const ZLVLP *lp, int32_t st, double *bound) {
  const MipSearchState *S = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const MipIncumbentStore *store = S != nullptr ? S->incumbent : nullptr;
  if (store == nullptr || !mipincum_has_solution(store)) return st;
  switch (st) {
    case 103:
      *bound = lp->lpdata->objsen * mipincum_get_sol_objective(store);
      return 101;
    case 108: return 107;
    case 132: return 131;
    case 114: return 113;
    default: return st;
  }
}

// The status of an end the root reached: the MIP status once the result
// is stored, else the store's error.
int ended(int stored, int32_t status) { return stored != 0 ? stored : status; }

// The root of the decomposed MIP: the partition completed, the start
// heuristic and point, the decomposition built and the cut loop run on an
// LP copy of the master, whose cuts the master keeps (the master holds no
// MIP data of its own until its search). 0 when the master's search is to
// follow; otherwise the MIP status of the end, also left on lp with its
// bound.
int mipopt_body(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  BendersPartition *p = lp->benders;
  int s = 0;
  // A partition without subproblems (one the MIP driver attached) is
  // completed automatically.
  if ((p->num_subproblems == 0 || p->assignment == nullptr) && (s = zlvbenders_partition(env, lp, 0, 0)) != 0)
    return s;
  p = lp->benders;
  // Under hidden 1508 = 1 the refinement into independent blocks is the
  // MIP road's (the entry leaves it); a built decomposition keeps its blocks.
  const int32_t strategy = zlvparams_int_or(env, ZLV_PARAM_BENDERSSTRATEGY, 0);
  if (zlvparams_int_or(env, 1508, 0) == 1 && (strategy == 2 || strategy == 3) && p->master == nullptr &&
      p->assignment != nullptr && (s = zlvbenders_refine_partition(env, lp, &p->num_subproblems, p->assignment)) != 0)
    return s;
  if (zlvparams_dbl_or(env, ZLV_PARAM_HEUREFFORT, 1.0) > 0 &&
      (s = zlvbenders_objective_fixing_heuristic(env, lp, timer)) != 0)
    return s;
  // The decomposed problem's search holds the heuristic's incumbent, the
  // loop's progress for the callbacks and, after the loop, its bound.
  if ((s = zlvbenders_own_search(env, lp)) != 0) return s;
  // The relaxation's interior point: start point of the decomposition and
  // the stabilisation center of the candidate check.
  const bool start_wanted = zlvparams_int_or(env, 1513, 1) != 0 || zlvparams_int_or(env, 1515, 2) != 0;
  if (start_wanted && p->start_x == nullptr && (s = zlvbenders_core_point(env, lp, lp->mipdata->search, timer)) != 0)
    return s;
  // The cutoff the store holds (from the heuristic's point, say) tightens
  // the blocks' bounds when the decomposition is built.
  MipIncumbentStore *store = lp->mipdata->search->incumbent;
  const double cutoff = store != nullptr ? mipincum_get_cutoff_locked(env, store) : 1e75;
  s = zlvbenders_ensure_decomposition(env, lp, cutoff);
  if (s != 0) return s;
  BendersMaster *m = p->master;
  BendersSubproblemList *list = p->subproblems;
  ZLVLP *M = m->master_lp;
  if (p->start_x != nullptr && (s = zlvbenders_master_start(env, lp, lp->mipdata->search, timer)) != 0) return s;
  // A decomposition solved before goes straight to its master's search;
  // the start heuristic above has offered its point to this search too.
  if (p->solve_state == 2 && zlvbenders_is_active(lp)) return 0;
  // Root: the cut loop on an LP copy of the master.
  ZLVLP *relax = load_cloneprob(env, M, &s);
  if (relax == nullptr) return s != 0 ? s : kOutOfMemory;
  s = mipuchg_chgprobtype(env, relax, 0, nullptr);
  int32_t master_status = 0, loop_status = 0;
  // The eta scales as the master holds them; the loop may raise them on
  // its copy.
  std::vector<double> scales;
  for (int32_t k = 0; k < list->count; ++k) scales.push_back(list->items[k]->obj_scale);
  // The loop's log follows the MIP display: none below 2, a line per
  // iteration from 2 on, with the master solves' displays from 5 on.
  const int32_t saved_log = zlvparams_int_or(env, 1502, 1);
  const int64_t saved_freq = zlvparams_long_or(env, 1503, 0);
  const int32_t mip_display = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2);
  if (mip_display < 2) {
    zlvparams_set_int(env, 1502, 0);
  } else {
    zlvparams_set_int(env, 1502, mip_display <= 4 ? 1 : std::max(saved_log, 2));
    zlvparams_set_long(env, 1503, 1);
    // The MIP optimiser runs with the five displays at 0 and keeps the
    // user's: from display 5 on the master solves run with them.
    if (mip_display >= 5 && env->mip_display_kept != 0) {
      DisplaySettings user{};
      for (int k = 0; k < 5; ++k) user.values[k] = env->mip_user_display[k];
      zlvbenders_restore_display(env, &user);
    }
  }
  if (s == 0)
    s = zlvbenders_lp_loop(env, m, relax, nullptr, 1, zlvparams_long_or(env, 1512, 250), 0.001, timer,
                           &master_status, &loop_status);
  zlvparams_set_int(env, 1502, saved_log);
  zlvparams_set_long(env, 1503, saved_freq);
  // The progress callback asked to abort during the loop.
  if (s == 114) {
    load_freeprob(env, &relax);
    double b = -lp->lpdata->objsen * 1e75;
    const int32_t st = with_held_incumbent(lp, 114, &b);
    p->solve_state = 2;
    return ended(store_result(env, lp, nullptr, b, st), st);
  }
  // The master takes the copy's eta scales, so that the cuts it receives
  // and the subproblems' scales fit it.
  for (int32_t k = 0; k < list->count; ++k) {
    const BendersSubproblem *sp = list->items[k];
    if (sp->eta_column < 0 || std::fabs(sp->obj_scale - scales[size_t(k)]) <= 1e-13) continue;
    const int r = zlvbenders_rescale_eta_column(env, M, list, nullptr, k, 0, sp->obj_scale, scales[size_t(k)]);
    if (s == 0 || s == 2001) s = r != 0 ? r : s;
  }
  // The loop may stop short (iteration limit, stall, non-convergence): the
  // search on the master settles the rest.
  if (s == 2001) s = 0, loop_status = 0;
  if (s == 0 && loop_status != 41) s = zlvbenders_transfer_cuts(env, M, relax);
  if (s == 0 && loop_status == 41) s = zlvbenders_transfer_cuts(env, M, relax), loop_status = 0;
  // The loop's cuts the master kept.
  if (s == 0) m->cuts_in_master = std::max(0, M->lpdata->rows - m->master_rows);
  load_freeprob(env, &relax);
  if (s != 0) return s;
  const double unknown = -lp->lpdata->objsen * 1e75;
  if (zlvbenders_is_stop_status(loop_status) || loop_status == 3 || master_status == 3) {
    double b = zlvbenders_is_stop_status(loop_status) ? unknown : -unknown;
    const int32_t st = with_held_incumbent(lp, zlvbenders_is_stop_status(loop_status) ? mip_form(loop_status) : 103, &b);
    p->solve_state = 2;
    return ended(store_result(env, lp, nullptr, b, st), st);
  }
  p->solve_state = 2;
  // A subproblem unbounded below for its own columns: unbounded when
  // feasible, which is not settled here.
  if (loop_status == 2) return ended(store_result(env, lp, nullptr, unknown, 119), 119);
  // A master LP unbounded along a ray the subproblems accept goes on to the
  // search rather than being answered 118: an unbounded relaxation leaves
  // the MIP unbounded or infeasible, which only the search tells apart.
  return 0;
}

// Branch and cut on the master with the candidate check.
int mipsolve_body(ZLVENV *env, ZLVLP *lp, TimerRecord *timer) {
  BendersPartition *p = lp->benders;
  BendersMaster *m = p->master;
  BendersSubproblemList *list = p->subproblems;
  ZLVLP *M = m->master_lp;
  int s = zlvbenders_own_search(env, lp);
  if (s != 0) return s;
  const double unknown = -lp->lpdata->objsen * 1e75;
  s = zlvbenders_prepare_master_vectors(env, m, list);
  if (s == 0) s = zlvbenders_seed_master_solutions(env, m);
  if (s != 0) return s;
  CandidateCheck cc;
  cc.list = list;
  s = make_copies(env, &cc, std::max(1, par_getmaxthreads(env)) + 1);  // workers and the root
  if (s != 0) {
    free_copies(env, &cc);
    return s;
  }
  s = carry_loop_bound(env, lp, m);
  if (s == 0) s = callback_callbacksetfunc(env, M, ZLVCB_CTX_CANDIDATE, candidate_check, &cc);
  if (s != 0) {
    free_copies(env, &cc);
    return s;
  }
  // The master is searched as a MIP of its own; the start heuristics that
  // run before the root LP are off for it, as for any problem carrying a
  // decomposition: their points would not pass the subproblems.
  const int32_t saved_strategy = zlvparams_int_or(env, ZLV_PARAM_BENDERSSTRATEGY, 0);
  const int32_t saved_before_lp = zlvparams_int_or(env, 2149, 0);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, -1);
  zlvparams_set_int(env, 2149, -1);
  // The callbacks of the master search belong to the master: an outer run
  // on the decomposed problem left that problem in the environment's
  // callback context, and the workers copy the context when they open.
  ZLVLP *const saved_user = env->cb_context.problem;
  env->cb_context.problem = M;
  s = stubs_run_mipopt(env, M, timer);
  env->cb_context.problem = saved_user;
  zlvparams_set_int(env, 2149, saved_before_lp);
  zlvparams_set_int(env, ZLV_PARAM_BENDERSSTRATEGY, saved_strategy);
  callback_callbacksetfunc(env, M, 0, nullptr, nullptr);
  free_copies(env, &cc);
  // A limit or abort ends the search with its status on the master.
  int32_t stop = 0;
  if (s == 11 || s == 25 || s == 13) stop = s, s = 0;
  if (s != 0 && !(s == 1006 && (cc.unbounded || cc.failed))) return s;
  int32_t st = M->solstat;
  if (stop != 0 && !(st >= 101 && st <= 132)) {
    const bool found = mip_hasincumbent(M) != 0;
    st = stop == 11 ? (found ? 107 : 108) : stop == 25 ? (found ? 131 : 132) : (found ? 113 : 114);
  }
  if (cc.unbounded) return store_result(env, lp, nullptr, unknown, 119);
  if (cc.failed != 0)
    return zlvbenders_is_stop_status(cc.failed) ? store_result(env, lp, nullptr, unknown, mip_form(cc.failed))
                                                : 2001;
  double bound = 0;
  mipquery_getbestobjval(env, M, &bound);
  MasterCounts counts;
  if (M->mipdata != nullptr && M->mipdata->search != nullptr) {
    counts.nodes = mipsoln_nodecount(M->mipdata->search);
    counts.iterations = mipsoln_itcount(M->mipdata->search);
    int qs = 0;
    counts.open_nodes = mipquery_getnodeleftcnt(env, M, &qs);
  }
  counts.iterations += m->lp_iterations;
  // Cuts of the root loop, rows that rejected candidates and the Benders
  // family of the master's separation rounds.
  int64_t separated = 0;
  if (M->mipdata != nullptr && M->mipdata->search != nullptr)
    separated = M->mipdata->search->stats.cut_counts[kCutBenders];
  counts.benders_cuts = int32_t(std::min<int64_t>(m->cuts_in_master + cc.cuts + separated, INT32_MAX));
  if (!mip_hasincumbent(M)) {
    st = with_held_incumbent(lp, st, &bound);
    return store_result(env, lp, nullptr, bound, st, counts);
  }
  // The incumbent completed by the subproblems at its master values.
  const int32_t n = list->num_master_columns;
  double *xm = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(n, 1)), sizeof(double)));
  double *full = static_cast<double *>(zlvsys_calloc(alloc(env), size_t(std::max(list->num_columns, 1)), sizeof(double)));
  s = (xm == nullptr || full == nullptr) ? kOutOfMemory : 0;
  if (s == 0 && n > 0) s = solution_getx(env, M, xm, 0, n - 1);
  BendersRound round{};
  if (s == 0) {
    zlvbenders_clamp_to_bounds(n, xm, list->master_lb, list->master_ub);
    // Integer master columns at their integral values.
    const char *ct = M->lpdata->ctype;
    for (int32_t c = 0; ct != nullptr && c < m->master_cols; ++c)
      if (ct[c] != 'C') xm[c] = std::round(xm[c]);
    // The incumbent is completed also after a limit ended the search: one
    // solve per subproblem, outside the run's budgets.
    LimitFrame frame{};
    callback_limits_push(env, &frame, 1e75, 1e75);
    callback_limits_replace(env, 1e75, 1e75);
    s = zlvbenders_separate_round(env, list, xm, full, &round, 0);
    callback_limits_pop(env);
  }
  if (s == 0 && list->stats.state != 3) s = 2001;
  if (s == 0) s = store_result(env, lp, full, bound, st, counts);
  zlvbenders_round_free(env, &round);
  zlvsys_free(alloc(env), &xm);
  zlvsys_free(alloc(env), &full);
  return s;
}

}  // namespace
