// The before-LP stage driver: one numbered stage of primal heuristics on
// a problem and a search state, with the preparation the heuristics need
// (MIP data, linked LP with the state's bounds, worker context, packing
// record) and the bound restore after them.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur.h"
#include "zelvo/heur/mipheur2_level.h"
#include "zelvo/heur/mipheur3.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/heur/mipheur8.h"
#include "zelvo/heur/mipheur_impact.h"
#include "zelvo/heur/mipheurdepgraph.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/heur/mipheursetcover.h"
#include "zelvo/mip/mippack.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnodelog.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

const IndicatorSet *indicators_of(const ZLVLP *lp) {
  const IndicatorSet *s = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->indset : nullptr;
  return s != nullptr && s->count > 0 ? s : nullptr;
}

bool has_solution(const MipSearchState *s) { return s->incumbent != nullptr && mipincum_has_solution(s->incumbent); }

// The incumbent's objective under the store's read lock (1e75 without one).
double incumbent_objective(ZLVENV *env, MipSearchState *s) {
  MipIncumbentStore *inc = s->incumbent;
  if (inc == nullptr) return 1e75;
  mipincum_lock_read(env, inc);
  // The check and the read share one lock, so the objective belongs to the solution that was seen.
  // The value 1e75 for an empty store makes a first solution count as an improvement in the
  // comparison at the end of the driver.
  const double obj = mipincum_has_solution(inc) ? mipincum_get_sol_objective(inc) : 1e75;
  mipincum_unlock(inc);
  return obj;
}

// MIP data with the state attached, the linked LP carrying the state's
// bounds, a worker context and the packing record with its buckets.
int prepare(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  int st = 0;
  // Only MIP data made here gets the state attached; an existing block keeps the search pointer it
  // has. Each piece below is built only when missing and is not released here, so later stages
  // find it ready and a repeated call does little.
  if (lp->mipdata == nullptr) {
    if ((st = mip_resetmipdata(env, lp)) != 0) return st;
    lp->mipdata->search = state;
  }
  // Remembers that the link is new: the big-M rows are appended only then, since adding them on
  // every call would duplicate them in a linked LP that already has them.
  bool made_link = false;
  if (lp->presolved == nullptr) {
    if ((st = mipload_probtypeswitch(env, lp)) != 0) return st;
    // A switch that reports success but leaves no linked LP is treated like a failed allocation,
    // because the steps below dereference the link.
    if (lp->presolved == nullptr) return 1001;
    made_link = true;
    if ((st = beforelpheur_install_bounds(env, lp, lp->presolved, state)) != 0) return st;
  }
  if (lp->mipdata->worker == nullptr && (st = mip_newworkerctx(env, lp)) != 0) return st;
  if (lp->mipdata->packinfo == nullptr) {
    if ((st = mip_newpackinfo(env, lp)) != 0) return st;
    if (lp->mipdata->packinfo != nullptr) st = mippack_bucket_columns(env, lp, lp->mipdata->packinfo);
  }
  // A linked LP made here carries the indicator constraints as big-M rows.
  const IndicatorSet *ind = indicators_of(lp);
  // The status is tested here because a failure of the column bucketing above has not returned
  // yet.
  if (st == 0 && made_link && ind != nullptr) st = mipivar_link->mipivar_add_bigm_rows(env, ind, lp->presolved, 10000.0);
  return st;
}

// The state's node-propagation data, built when it is missing.
int ensure_propagation(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  // The row value slot stands for the whole set: when it is filled, the setup is taken as done.
  if (state->slots[MIPSLOT_NODEPROP_ROWVAL].data != nullptr) return 0;
  return mipminip_setup(env, lp, state);
}

void clean_implications(ZLVENV *env, MipSearchState *state) {
  auto *t = static_cast<ImplicationTable *>(state->slots[MIPSLOT_IMPLICATIONS].data);
  if (t != nullptr) mipimpl_cleanup(env, t);
}

// The heuristic's nonzero status wins over the restore's.
int restore(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int st) {
  // The heuristics work on the linked LP's bounds, so the state's bounds are put back after a
  // failure too. With a heuristic status of 1001 and a clean reinstall the result is 1001; with 0
  // the reinstall's own status comes through.
  const int r = lp->presolved != nullptr ? beforelpheur_install_bounds(env, lp, lp->presolved, state) : 0;
  return st != 0 ? st : r;
}

// Ties the run context to a scope. open() may be called only after prepare() has succeeded,
// because it reads the worker and the linked LP unchecked; the destructor ends the context only if
// it was opened, so early returns need no cleanup. The heuristics write their result into found
// and objective.
struct StageFrame {
  ZLVENV *env;
  ZLVLP *orig;
  ZLVLP *lp;
  MipSearchState *state;
  MipRunContext run;
  bool have_run = false;
  int found = 0;
  double objective = 1e75;

  void open() {
    MipData *md = lp->mipdata;
    mipbb_initrunctx(&run, orig, md->worker, state, env, lp->presolved, md, lp->lpdata->ctype, lp->lpdata->sos, 0,
                     0);
    have_run = true;
  }
  ~StageFrame() {
    if (have_run) mipbb_endrunctx(env, &run);
  }
};

// True when every column is binary with a cost of at most 1e-10 in size, so that any feasible
// point is as good as another. A mismatch at index 3 of 10 columns charges 8 units, for 4 columns
// scanned; a full scan charges 20.
bool all_binary_zero_objective(ZLVENV *env, const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr) return false;
  int32_t j = 0;
  while (j < d->cols && d->ctype[j] == 'B' && std::fabs(d->obj[j]) <= 1e-10) ++j;
  // Twice the columns scanned.
  detmt_charge(env, 2 * uint64_t(j < d->cols ? j + 1 : j));
  return j == d->cols;
}

// Stops at the first cost above 1e-10 in size; a problem without columns has none and gives false.
bool some_objective(ZLVENV *env, const ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  int32_t j = 0;
  while (j < d->cols && std::fabs(d->obj[j]) <= 1e-10) ++j;
  // The objective entries scanned.
  detmt_charge(env, uint64_t(j < d->cols ? j + 1 : j));
  return j < d->cols;
}

// Stage 0: the incumbent's integer columns fixed in the linked LP and the
// LP solved over the rest.
int stage_resolve(StageFrame &f) {
  MipSearchState *state = f.state;
  // Without a valid incumbent there is nothing to fix, and the stage ends before anything is
  // prepared.
  if (state->incumbent == nullptr || !mipincum_get_sol_valid(state->incumbent)) return 0;
  int st = prepare(f.env, f.lp, state);
  if (st != 0) return st;
  const int32_t n = f.lp->lpdata->cols;
  auto *x = static_cast<double *>(zlvsys_malloc(f.env->allocator, size_t(n > 0 ? n : 1) * sizeof(double)));
  if (x == nullptr) return 1001;
  // The solve works on a private copy of the point, so the store need not stay locked while the LP
  // runs.
  if ((st = mipincum_read_x(f.env, state->incumbent, x)) != 0) {
    zlvsys_free(f.env->allocator, &x);
    return st;
  }
  detmt_charge(f.env, uint64_t(n / 4));
  f.open();
  NodeLpOutcome outcome{0, -1};
  int opt = 0;
  st = heurmgr_fix_and_solve_lp(f.env, state, f.lp, f.lp->presolved, f.lp->mipdata, &f.run, x, 1, 0, nullptr,
                                &outcome, &f.found, &opt, &f.objective, 0, 0, 43);
  st = restore(f.env, f.lp, state, st);
  zlvsys_free(f.env->allocator, &x);
  return st;
}

// Stage 6: fix-and-propagate rounds over the state's bounds.
int stage_boundfix(StageFrame &f) {
  ZLVENV *env = f.env;
  const int32_t level = zlvparams_int_or(env, 2149, 0);
  const LpData *d = f.lp->lpdata;
  int32_t R = 2;
  // Up to level 3 the share of continuous columns decides. Of 100 columns, 96 continuous ones end
  // the stage before any preparation, 50 give R = 1 and a single one gives R = 2. Higher levels
  // skip the test and keep R = 2. Without column types k stays 0, so all columns count as
  // continuous.
  if (level <= 3) {
    int32_t k = 0;
    for (int32_t j = 0; d->ctype != nullptr && j < d->cols; ++j) k += d->ctype[j] != 'C' ? 1 : 0;
    const double n = d->cols, cont = double(d->cols - k);
    if (cont > 0.95 * n) return 0;
    R = cont <= 0.01 * n ? 2 : 1;
  }
  int st = prepare(env, f.lp, f.state);
  if (st != 0) return st;
  if ((st = ensure_propagation(env, f.lp, f.state)) != 0) return restore(env, f.lp, f.state, st);
  clean_implications(env, f.state);
  f.open();
  // Rounds run from -1 to R, that is three rounds for R = 1 and four for R = 2, and stop at the
  // first error.
  for (int32_t r = -1; r <= R && st == 0; ++r) {
    int32_t second = 0;
    int got = 0;
    double o = 1e75;
    st = mipheur8_fixprop(env, f.state, f.lp, f.lp->presolved, f.lp->mipdata, &f.run, nullptr, r, 10, 10, 1, 0,
                          level <= 3 ? 1 : 0, &got, &o, &second, 0);
    if (got) {
      f.found = 1;
      f.objective = std::min(f.objective, o);
    }
    // One point is enough, and the flag returned in second also ends the rounds, even without a
    // point.
    if (got || second) break;
  }
  return restore(env, f.lp, f.state, st);
}

}  // namespace

// Used by prepare() for a new link and by restore() after a heuristic. Missing bounds or an empty
// LP make it a successful no-op. Indicator propagation writes into the state's own arrays, so
// tightened bounds stay with the state and do not only reach the linked LP.
int beforelpheur_install_bounds(ZLVENV *env, ZLVLP *lp, ZLVLP *nodelp, MipSearchState *state) {
  if (nodelp == nullptr || state == nullptr || state->glb == nullptr || state->gub == nullptr) return 0;
  const int32_t n = nodelp->lpdata->cols;
  if (n <= 0) return 0;
  // Indicator constraints whose indicator the state fixes at its active
  // value tighten the state's bounds of their columns first.
  if (const IndicatorSet *ind = indicators_of(lp); ind != nullptr && lp->lpdata->cols == n) {
    // One 4-byte entry per column; the test above guarantees that the problem and the linked LP
    // have the same number of columns, so n fits both.
    auto *work = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(n) * 4));
    if (work == nullptr) return 1001;
    mipivar_link->mipivar_propagate_bounds(env, nullptr, const_cast<IndicatorSet *>(ind), state->glb, state->gub, work,
                                           n, 1);
    zlvsys_free(env->allocator, &work);
  }
  // Column bounds only: the linked LP may hold big-M rows the state's
  // arrays do not cover.
  return mipbb_installbounds(env, nodelp, 0, state->glb, state->gub, nullptr);
}

int beforelpheur_stage_localsearch(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int first, int A,
                                   int B, double V) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  StageFrame f{env, orig != nullptr ? orig : lp, lp, state, {}};
  LocalSearchOptions opt;
  mipheur5_ls_defaults(f.env, &opt);
  int st = prepare(f.env, f.lp, f.state);
  if (st != 0) return st;
  if (B) opt.start_mode = 2;
  // A nonzero V needs a valid incumbent and replaces the start mode chosen by B, because it is
  // tested second. Stage 20 with value 0.01 thus starts in mode 3 with target fraction 0.01, and
  // without an incumbent it ends with status 0.
  if (V != 0) {
    if (f.state->incumbent == nullptr || !mipincum_get_sol_valid(f.state->incumbent))
      return restore(f.env, f.lp, f.state, 0);
    opt.start_mode = 3;
  }
  opt.target_fraction = V;
  opt.effort = A ? 1 : 0;
  opt.setup = A;
  opt.keep_target = first;
  f.open();
  int applicable = 0;
  st = mipheur5_localsearch(f.env, f.state, f.lp, f.lp->presolved, f.lp->mipdata, &f.run, nullptr, &opt, &applicable,
                            &f.found, &f.objective, 0);
  // Records that the search ran without error, whether or not it found a point.
  if (st == 0) f.state->info.heur_flags |= 1;
  return restore(f.env, f.lp, f.state, st);
}

// The driver passes kind 1 for stage 2 and -1 for stage 3. The propagation data must exist and the
// implication table must be cleaned before the heuristic starts.
int beforelpheur_stage_startpoint(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int kind) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  StageFrame f{env, orig != nullptr ? orig : lp, lp, state, {}};
  int st = prepare(f.env, f.lp, f.state);
  if (st != 0) return st;
  if ((st = ensure_propagation(f.env, f.lp, f.state)) != 0) return restore(f.env, f.lp, f.state, st);
  clean_implications(f.env, f.state);
  f.open();
  st = mipheur3_start_point(f.env, f.state, f.lp, f.lp->presolved, f.lp->mipdata, &f.run, nullptr, kind, &f.found,
                            &f.objective, 0, -1);
  return restore(f.env, f.lp, f.state, st);
}

// The driver maps codes 22 to 27 to variants 0 to 5. Unlike the start point stage, this one does
// not set up propagation data.
int beforelpheur_stage_levelfix(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int variant) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  StageFrame f{env, orig != nullptr ? orig : lp, lp, state, {}};
  int st = prepare(f.env, f.lp, f.state);
  if (st != 0) return st;
  f.open();
  st = mipheur2_level_fixing(f.env, f.state, f.lp, f.lp->presolved, f.lp->mipdata, &f.run, nullptr, &f.found,
                             &f.objective, variant, 1, 0, 55);
  return restore(f.env, f.lp, f.state, st);
}

// Runs one stage by its code and returns its status; 0 also covers a stage that was skipped or
// found nothing. Points reach the caller through the state's incumbent store, not through out,
// which is left at 0. For codes 10 and 19 the value may be rewritten.
int beforelpheur_run_stage(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int32_t code, double *value,
                           const TimerRecord *timer, int *out) {
  if (out != nullptr) *out = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  // The incumbent is read before and after the stage only for the log line, so both reads are
  // skipped at display levels below 2.
  const bool show = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) > 1;
  const double o1 = show ? incumbent_objective(env, state) : 1e75;
  // The frame stays unopened for stages that build their own, so no second run context is started
  // around theirs.
  StageFrame f{env, orig != nullptr ? orig : lp, lp, state, {}};
  const double v = value != nullptr ? *value : 0.0;
  int st = 0;
  switch (code) {
    case 0:
      st = stage_resolve(f);
      break;
    case 1:
    case 4:
      // Preparing first makes the pieces outlive the call: the lock stage releases only what its
      // own preparation had to add. The two codes differ in the node limit of the sub-MIP, 1 for
      // code 1 and practically none for code 4.
      if ((st = prepare(env, lp, state)) == 0)
        st = beforelpheur_stage_locksubmip(env, f.orig, lp, state, code == 1 ? 1 : 9223372036800000000LL, out);
      break;
    case 2:
    case 3:
      st = beforelpheur_stage_startpoint(env, f.orig, lp, state, code == 2 ? 1 : -1);
      break;
    case 5:
      // With a zero objective a known solution cannot be improved, so the stage has work only
      // while none exists.
      if (has_solution(state) || !all_binary_zero_objective(env, lp)) break;
      if ((st = prepare(env, lp, state)) != 0) break;
      f.open();
      st = mipheur_impact_fixing(env, state, lp, lp->presolved, lp->mipdata, &f.run, nullptr, 0, nullptr, 46, 0,
                                 &f.found, &f.objective);
      st = restore(env, lp, state, st);
      break;
    case 6:
      if (!has_solution(state)) st = stage_boundfix(f);
      break;
    case 14:
      // The feasibility sub-MIP of the improvement family over the whole
      // problem, its point submitted directly (selector 1, form 0).
      if (has_solution(state) || !some_objective(env, lp)) break;
      if ((st = prepare(env, lp, state)) != 0) break;
      f.open();
      // The heuristic call is an argument of restore(), so it has finished before the bounds are
      // reinstalled, and its status takes part in the result.
      st = restore(env, lp, state,
                   mipheur7_feassubmip_heur(env, lp, lp->mipdata, state, lp->mipdata->worker, lp->presolved, &f.run,
                                            nullptr, -1, 1, 0, 0, &f.found, &f.objective));
      break;
    case 9:
    case 20:
      st = beforelpheur_stage_localsearch(env, f.orig, lp, state, 0, 1, 0, v);
      break;
    case 18:
      st = beforelpheur_stage_localsearch(env, f.orig, lp, state, 0, 1, 1, v);
      break;
    case 10:
    case 19: {
      // A value below -1 encodes the first run of parameter value -3 - v.
      int first = 0;
      double w = v;
      // For v = -3.5 the parameter is -3 + 3.5 = 0.5 and first is 1; v = -3 gives 0, which needs
      // no incumbent. The decoded value is written back, so a caller that passes it in again does
      // not trigger another first run. Values from -1 upwards are used as they are.
      if (w < -1) {
        first = 1;
        w = -3 - w;
        if (value != nullptr) *value = w;
      }
      st = beforelpheur_stage_localsearch(env, f.orig, lp, state, first, 0, code == 19 ? 1 : 0, w);
      break;
    }
    case 15:
    case 16:
    case 17: {
      if ((st = prepare(env, lp, state)) != 0) break;
      f.open();
      const int32_t mode = code == 15 ? 2 : code == 16 ? 1 : 3;
      st = beforelpheur_greedy_binary(env, state, lp, lp->presolved, lp->mipdata, &f.run, nullptr, 0, &f.found,
                                      &f.objective, 0, timer, 1, &mode);
      break;
    }
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
      st = beforelpheur_stage_levelfix(env, f.orig, lp, state, code - 22);
      break;
    case 7:
    case 8: {
      if ((st = prepare(env, lp, state)) != 0) break;
      f.open();
      // Both entry points share one signature, so a single call serves the two codes.
      auto *run = code == 7 ? mipheursetcover_run : mipheursetcover_run2;
      st = run(env, state, lp, lp->presolved, lp->mipdata, &f.run, nullptr, 1, &f.found, &f.objective, 0);
      break;
    }
    case 11: {
      if (has_solution(state)) break;
      if ((st = prepare(env, lp, state)) != 0) break;
      if ((st = ensure_propagation(env, lp, state)) != 0) {
        st = restore(env, lp, state, st);
        break;
      }
      f.open();
      // A search that ran through its whole tree without a point proves
      // the problem infeasible.
      int complete = 0, infeasible = 0;
      st = mipheurrapid_run_verdict(env, state, lp, lp->presolved, lp->mipdata, &f.run, nullptr, 0, 0, &f.found,
                                    &f.objective, &complete, &infeasible, 0);
      st = restore(env, lp, state, st);
      // The verdict becomes status 103 only after a successful run and restore; an earlier error
      // is not overwritten by it.
      if (st == 0 && infeasible) st = 103;
      break;
    }
    case 12: {
      // The column-group sub-MIP (code 40).
      const HeurRunFn fn = heurmgr_code_fn(40);
      // Without a registered function for the code the stage is empty, and this is known before
      // any preparation is paid for.
      if (fn == nullptr || has_solution(state)) break;
      if ((st = prepare(env, lp, state)) != 0) break;
      if ((st = ensure_propagation(env, lp, state)) != 0) {
        st = restore(env, lp, state, st);
        break;
      }
      clean_implications(env, state);
      f.open();
      // The initialiser is positional, so its order must follow the fields of HeurCall; the 40
      // repeats the code looked up above.
      HeurCall call{env, state, lp, nullptr, lp->presolved, lp->mipdata, &f.run, nullptr, nullptr, 0, 0, 0,
                    nullptr, 40, 1e75, 0};
      st = restore(env, lp, state, fn(&call, &f.found, &f.objective));
      break;
    }
    case 13:
      if (has_solution(state)) break;
      if ((st = prepare(env, lp, state)) != 0) break;
      if ((st = ensure_propagation(env, lp, state)) != 0) {
        st = restore(env, lp, state, st);
        break;
      }
      clean_implications(env, state);
      f.open();
      st = restore(env, lp, state,
                   mipheurdepgraph_run(env, state, lp, lp->presolved, lp->mipdata, &f.run, nullptr, &f.found,
                                       &f.objective, 0));
      break;
    default:
      // 21, 28, 29 and codes above 29 are empty stages.
      break;
  }
  // The stores are compared rather than the frame's found flag, since several stages keep their
  // result in a frame of their own. Going from 1e75 to 42 is logged, from 42 to 42 is not, and a
  // nonzero status, 103 included, logs nothing.
  if (st == 0 && show) {
    const double o2 = incumbent_objective(env, state);
    if (o1 > o2) mipnodelog_found_incumbent(env, state->nodelog, timer, lp->lpdata->objsen, o2);
  }
  return st;
}
