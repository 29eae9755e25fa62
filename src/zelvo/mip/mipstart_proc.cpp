// MIP starts at the start of a solve, and MIP starts rebuilt from the
// solutions a solve leaves behind.
//
// Each start is turned into a candidate incumbent by its effort level: a
// complete start is checked against the problem and offered to the
// incumbent store; a partial one is first completed by bound propagation;
// the sub-solve levels fix the start's values and solve the rest as a
// sub-MIP of the heuristic manager, on the problem's presolved work problem
// when the problem has general constraints, semi-continuous, semi-integer
// or range columns, else on the problem itself.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipopt.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/propagate.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

constexpr double kNone = 1e75;
constexpr double kHuge = 1e19;
constexpr double kFixTol = 1e-10;
constexpr int kHiddenPoolMode = 2115;
constexpr int kHiddenSearchMode = 2114;
constexpr int kHiddenStartFromIncumbent = 1085;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

int32_t ip(ZLVENV *env, int id) { return zlvparams_int_or(env, id, 0); }

bool has_solution_callbacks(ZLVENV *env) {
  if (env == nullptr || env->params1 == nullptr) return false;
  const ParamBlock2 *m = zlvparams_block2(env);
  return m->lazyconstraint_callback.func != nullptr || m->incumbent_callback.func != nullptr;
}

// Integer parameters set for the processing and given back at its end.
struct SavedInts {
  ZLVENV *env;
  int ids[8];
  int32_t values[8];
  int count = 0;
  void set(int id, int32_t v) {
    if (count < 8) {
      ids[count] = id;
      zlvparams_get_int(env, id, &values[count]);
      ++count;
    }
    zlvparams_set_int(env, id, v);
  }
  void restore() {
    for (int k = count - 1; k >= 0; --k) zlvparams_set_int(env, ids[k], values[k]);
    count = 0;
  }
};

struct WorkProblem;
void free_work(WorkProblem *w);

// Scratch of one call, freed on every path.
struct Scratch {
  Allocator *a;
  int32_t *repair = nullptr;  // per start: values kept for repair
  int32_t *ind = nullptr;
  double *val = nullptr;
  double *x = nullptr;
  double *lb = nullptr, *ub = nullptr;
  char *seen = nullptr;
  bool lists_ready = false;  // the search's cut lists made for the sub-solves
  WorkProblem *work = nullptr;  // the presolved work problem, when one is made
  explicit Scratch(Allocator *al) : a(al) {}
  ~Scratch() {
    zlvsys_free(a, &repair);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    zlvsys_free(a, &x);
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
    zlvsys_free(a, &seen);
    free_work(work);
  }
};

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
}

void print_objective(ZLVENV *env, const char *lead, const char *name, double value) {
  ZLVCHNL *ch = env_results_channel(env);
  message_printf(env, ch, lead, name);
  message_printf(env, ch, std::fabs(value) < 1e7 ? "%.4f.\n" : "%.4e.\n", value);
}

// Completes a partial start by propagation: its entries fix their columns,
// and every column the propagation fixes joins the entry list. On failure
// the start keeps its own entries.
void complete_by_propagation(ZLVENV *env, ZLVLP *lp, Scratch &sc, int32_t *cnt) {
  LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  std::memcpy(sc.lb, d->lb, sizeof(double) * size_t(n));
  std::memcpy(sc.ub, d->ub, sizeof(double) * size_t(n));
  for (int32_t q = 0; q < *cnt; ++q) sc.lb[sc.ind[q]] = sc.ub[sc.ind[q]] = sc.val[q];
  Allocator *a = alloc_of(env);
  double *lo = alloc_n<double>(a, n);
  double *hi = alloc_n<double>(a, n);
  int s = lo == nullptr || hi == nullptr ? 1001 : 0;
  // A semi-continuous (semi-integer) column the start fixes is continuous
  // (integer) at its value for the propagation: with its own type it could
  // still be 0.
  char *types = nullptr;
  bool semi = false;
  for (int32_t q = 0; d->ctype != nullptr && q < *cnt && !semi; ++q)
    semi = d->ctype[sc.ind[q]] == 'S' || d->ctype[sc.ind[q]] == 'N';
  if (s == 0 && semi) {
    const int32_t cap = std::max({d->colcap, d->wcols, n});
    types = alloc_n<char>(a, cap);
    if (types == nullptr) {
      s = 1001;
    } else {
      std::memset(types, 'C', size_t(cap > 0 ? cap : 1));
      std::memcpy(types, d->ctype, size_t(n));
      for (int32_t q = 0; q < *cnt; ++q) {
        char &t = types[sc.ind[q]];
        t = t == 'S' ? 'C' : t == 'N' ? 'I' : t;
      }
    }
  }
  char *own_types = d->ctype;
  if (types != nullptr) d->ctype = types;
  if (s == 0) s = presolve_basicpresolve(env, lp, sc.lb, sc.ub, lo, hi, nullptr);
  d->ctype = own_types;
  zlvsys_free(a, &types);
  if (s == 0) {
    int32_t c = 0;
    for (int32_t j = 0; j < n; ++j)
      if (hi[j] - lo[j] <= kFixTol) {
        sc.ind[c] = j;
        sc.val[c++] = lo[j];
      }
    *cnt = c;
    detmt_charge(env, uint64_t(n) * 2);
  }
  zlvsys_free(a, &lo);
  zlvsys_free(a, &hi);
}

// Internal (minimisation-form) objective of x.
int internal_objective(ZLVENV *env, ZLVLP *lp, const double *x, double *obj) {
  int s = 0;
  const double v = preutil_objfromx(env, lp, x, &s);
  *obj = (lp->lpdata->objsen < 0 ? -1.0 : 1.0) * v;
  return s;
}

// A worker context made for one step of the processing: whatever context
// the problem holds (perhaps one sized for an earlier form of the problem)
// is set aside and put back afterwards.
struct FreshWorker {
  ZLVENV *env;
  ZLVLP *lp;
  MipWorkerContext *kept;
  FreshWorker(ZLVENV *e, ZLVLP *p) : env(e), lp(p), kept(p->mipdata->worker) { p->mipdata->worker = nullptr; }
  ~FreshWorker() {
    if (lp->mipdata == nullptr) return;
    if (lp->mipdata->worker != nullptr)
      mip_freeworkerctx(env, &lp->mipdata->worker, lp->lpdata != nullptr ? lp->lpdata->wcols : 0);
    lp->mipdata->worker = kept;
  }
  // Makes the problem's fresh worker context, carrying the solve's timer
  // and the integrality tolerance; null with *status set on failure.
  MipWorkerContext *make(TimerRecord *timer, double epint, int *status) {
    *status = mip_newworkerctx(env, lp);
    if (*status != 0) return nullptr;
    MipWorkerContext *w = lp->mipdata->worker;
    if (w == nullptr) {
      *status = 1001;
      return nullptr;
    }
    if (timer != nullptr) w->timer = *timer;
    w->int_tol = epint;
    return w;
  }
};

// The check path's submission: x goes to the heuristic manager as a
// solution of source 5 (checked there unless the effort is NoCheck) under
// a worker context of the problem that carries the solve's timer and the
// integrality tolerance, then the stop test after a new solution runs.
// *accepted is the store's answer; a stop status is returned as it is.
int submit_start(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double epint, const double *x, int32_t effort,
                 int *accepted, int source = 5) {
  *accepted = 0;
  MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (state == nullptr) return 1001;
  int s = 0;
  // A legacy lazy-constraint callback judges the point: the rows it gives
  // need the search's cut pool.
  if (state->cutpool1 == nullptr && mipbbusr_lazycb_installed(env))
    s = mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1);
  if (s != 0) return s;
  FreshWorker fresh(env, lp);
  MipWorkerContext *w = fresh.make(timer, epint, &s);
  if (w == nullptr) return s;
  w->candidate_source = 1;
  double o = kNone;
  s = mipheur_link->heurmgr_submitsol(env, state, nullptr, lp, w, effort != MIPSTART_NOCHECK ? 1 : 0, 1, 0, 0, x,
                                      source, accepted, &o);
  if (s == 0 && *accepted) s = mipheur_link->heurmgr_check_stop(env, lp, state, w->solution_limit);
  return s;
}

// The check path: a complete start is checked (unless unchecked) and
// offered. *obj is its objective when accepted, else 1e75; a stop status
// of the stop test is returned with *obj set.
int check_start(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double epint, Scratch &sc, int32_t cnt,
                int32_t effort, double *obj) {
  *obj = kNone;
  const int32_t n = lp->lpdata->cols;
  std::memset(sc.seen, 0, size_t(n > 0 ? n : 1));
  int32_t distinct = 0;
  for (int32_t q = 0; q < cnt; ++q) {
    if (!(std::fabs(sc.val[q]) < kHuge)) continue;
    if (!sc.seen[sc.ind[q]]) ++distinct;
    sc.seen[sc.ind[q]] = 1;
    sc.x[sc.ind[q]] = sc.val[q];
  }
  if (distinct < n) return 0;
  if (effort != MIPSTART_NOCHECK) {
    int feasible = 0;
    const int s = mip_checkfeasibility(env, lp, 0xFFFF, lp->lpdata->ctype,
                                       zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6), sc.x, &feasible);
    if (s != 0) return s;
    if (!feasible) return 0;
  }
  double o = kNone;
  int s = internal_objective(env, lp, sc.x, &o);
  int accepted = 0;
  if (s == 0) s = submit_start(env, lp, timer, epint, sc.x, effort, &accepted);
  if ((s == 0 || mipstart_is_stop_status(s)) && accepted) *obj = o;
  return s;
}

}  // namespace

int mipstart_is_stop_status(int status) {
  switch (status) {
    case 101: case 102: case 104: case 107: case 108: case 111: case 112: case 113: case 114:
    case 128: case 129: case 130: case 131: case 132:
      return 1;
    default:
      return 0;
  }
}

namespace {

// The sub-solve source of a start's solutions.
constexpr int kSubSolveSource = 119;

// General constraints, semi-continuous or semi-integer columns (which the
// sub-MIP run does not carry) and range columns send the sub-solves to the
// presolved work problem.
bool needs_work_problem(ZLVENV *env, const ZLVLP *lp) {
  return ouris_has_gc_or_semicont(lp, detmt_env_clock(env)) || lp->lpdata->cols < lp->lpdata->wcols;
}

// The search's cut stores and the original's user cuts and lazy
// constraints as the target's cut lists (crushed into its columns when it
// is the presolved work problem), quietly: the sub-MIP run reads the lazy
// rows there and the hand-back takes the rows a point violates, or a legacy
// lazy-constraint callback gives, through the pool. Made once per
// processing; when continuing, lists already held are kept.
int prepare_lazy_lists(ZLVENV *env, ZLVLP *original, ZLVLP *target, int continuation) {
  MipSearchState *state = target->mipdata->search;
  int st = 0;
  if (state->cutpool1 == nullptr) st = mipcpool_newpool(env, 0, kCutDupParallel, &state->cutpool1);
  if (st != 0 || (continuation && state->cutlists[1] != nullptr && state->cutlists[2] != nullptr)) return st;
  int32_t display = 0;
  zlvparams_get_int(env, ZLV_PARAM_MIPDISPLAY, &display);
  zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, 0);
  st = miplazy_crush_tables(env, original, target, 1);
  zlvparams_set_int(env, ZLV_PARAM_MIPDISPLAY, display);
  return st;
}

// One sub-solve by the heuristic manager's sub-MIP run (mode 3, no node
// limit) over lb, ub on lp (the problem itself or its presolved work
// problem; original is the problem the starts belong to). The node LP is
// lp's LP relaxation, made for the call; the search's global bounds are
// lp's bounds for the call (the state holds none yet, or those of an
// earlier form of the problem) and are put back after it. The run offers
// what it finds under the sub-solve source to lp's store and runs the stop
// test after an accepted point. *lpstat is the node LP's solution status
// after the run.
int run_submip_start(ZLVENV *env, ZLVLP *original, ZLVLP *lp, TimerRecord *timer, double epint, double *lb,
                     double *ub, int *found, double *obj, int *substat, int *outcome, int *lpstat) {
  *found = 0;
  *obj = kNone;
  *substat = -1;
  *outcome = 0;
  *lpstat = 0;
  MipSearchState *state = lp->mipdata->search;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  Allocator *a = alloc_of(env);
  FreshWorker fresh(env, lp);
  int s = 0;
  MipWorkerContext *w = fresh.make(timer, epint, &s);
  if (w == nullptr) return s;
  w->submip_nodelim = 2100000000;
  w->candidate_source = 1;
  ZLVLP *node = load_createprob(env, &s, "");
  if (node == nullptr) return s != 0 ? s : 1001;
  s = mipload_copy_lpdata(env, lp, node, false);
  if (s == 0 && ouris_is_scaled(node)) s = load_unscale(env, node);
  if (s == 0 && d->indset != nullptr) s = mipivar_link->mipivar_copy(env, &node->lpdata->indset, d->indset, 0, 0);
  // The relaxation keeps a quadratic objective and quadratic rows: the
  // sub-MIP is built from them and the hand-back solves them over the
  // continuous columns (the rows by the barrier, whose point has no basis).
  if (s == 0 && ouris_has_qpdata(lp)) s = qpload_cloneq(env, node, lp);
  if (s == 0 && ouris_has_qconstraints(lp)) s = socpload_cloneqconstrs(env, node, lp, 0);
  if (s == 0) s = uchange_setobjoffset(env, node, d->objoffset);
  double *kept_lb = state->glb, *kept_ub = state->gub;
  double *glb = nullptr, *gub = nullptr;
  if (s == 0) {
    glb = alloc_n<double>(a, n);
    gub = alloc_n<double>(a, n);
    if (glb == nullptr || gub == nullptr) s = 1001;
  }
  if (s == 0) {
    std::memcpy(glb, d->lb, sizeof(double) * size_t(n));
    std::memcpy(gub, d->ub, sizeof(double) * size_t(n));
    state->glb = glb;
    state->gub = gub;
    // The callbacks see the problem searched and the problem the starts
    // belong to, whose presolve maps the points between them.
    MipRunContext run;
    mipbbusr_fillctx(&run, env, original, lp, state, node, lp->mipdata, 0);
    s = mipheur_link->mipheur7_run_submip(env, state, lp, node, lp->mipdata, &run, nullptr, 3, 2100000000, lb, ub,
                                          nullptr, found, obj, nullptr, substat, 0, -1, 0, kSubSolveSource, outcome);
    mipbb_endrunctx(env, &run);
    *lpstat = node->solstat;
    state->glb = kept_lb;
    state->gub = kept_ub;
  }
  zlvsys_free(a, &glb);
  zlvsys_free(a, &gub);
  load_freeprob(env, &node);
  return s;
}

// A point in the problem's columns found by a sub-solve on the work
// problem: checked on the problem with every check and offered to
// its store under the sub-solve source, followed by the stop test.
// *accepted and *obj (the internal objective) tell the outcome.
int offer_mapped_point(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, double epint, const double *x, int *accepted,
                       double *obj) {
  *accepted = 0;
  *obj = kNone;
  int feasible = 0;
  int s = mip_checkfeasibility(env, lp, 0xFFFF, lp->lpdata->ctype, zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6), x,
                               &feasible);
  if (s != 0 || !feasible) return s;
  s = internal_objective(env, lp, x, obj);
  if (s == 0) s = submit_start(env, lp, timer, epint, x, MIPSTART_CHECKFEAS, accepted, kSubSolveSource);
  return s;
}

// The presolved work problem of the sub-solves (general constraints,
// semi-continuous, semi-integer or range columns): the MIP presolve in its
// mode without reductions, run on the problem with its own presolve state
// and reformulation records set aside; the presolved problem gets a search
// state of its own and its points map back through that presolve. The
// problem gets back what was set aside when the work problem is released.
struct WorkProblem {
  ZLVENV *env = nullptr;
  ZLVLP *original = nullptr;
  ZLVLP *work = nullptr;  // the presolved problem, owned by the original's presolve state
  PresolveState *kept = nullptr;
  ReformulationRecord *kept_head = nullptr, *kept_tail = nullptr;
  bool detached = false;
  bool settled = false;  // presolve settled the problem: the search decides it
  ~WorkProblem() { release(); }
  void release() {
    work = nullptr;
    if (!detached) return;
    preadv_freepresolve(env, original);
    preutil_free_attachments(env, original);
    original->presolve = kept;
    original->attach_head = kept_head;
    original->attach_tail = kept_tail;
    detached = false;
  }
  static bool verdict(int s) {
    const int a = s < 0 ? -s : s;
    return a == 1101 || a == 1117 || a == 1118 || a == 1106 || a == 1123 || a == 1124;
  }
  int presolve(ZLVLP *lp) {
    kept = lp->presolve;
    kept_head = lp->attach_head;
    kept_tail = lp->attach_tail;
    lp->presolve = nullptr;
    lp->attach_head = lp->attach_tail = nullptr;
    detached = true;
    // Quietly: the processing has no presolve log of its own.
    int32_t display = 1;
    zlvparams_get_int(env, 1043, &display);
    zlvparams_set_int(env, 1043, 0);
    int s = mipopt_link->mippreso_presolve(env, lp, nullptr, 2, nullptr);
    zlvparams_set_int(env, 1043, display);
    if (verdict(s)) {
      settled = true;
      return 0;
    }
    if (s != 0) return s;
    ZLVLP *p = lp->presolve != nullptr ? lp->presolve->presolved : nullptr;
    if (p == nullptr || p->lpdata == nullptr) {
      // Nothing to keep: the problem gets its own links back at once.
      release();
      return 0;
    }
    const int32_t *crush = nullptr;
    s = preadv_crush_map(env, lp, &crush);
    if (s == 0) work = p;
    return s;
  }
  // 0 with work set, or without it when presolve settled the problem or
  // left no presolved problem; else an error of presolve or of the set-up.
  int make(ZLVENV *e, ZLVLP *lp) {
    env = e;
    original = lp;
    int s = presolve(lp);
    if (s != 0 || work == nullptr) return s;
    if (ouris_is_scaled(work)) s = load_unscale(env, work);
    if (s == 0 && work->mipdata == nullptr) s = mip_resetmipdata(env, work);
    if (s == 0 && work->mipdata->search == nullptr) s = mipsoln_setupsearch(env, work, 0, 1, nullptr);
    if (s == 0 && (work->mipdata->search == nullptr || work->mipdata->search->incumbent == nullptr)) s = 1001;
    return s;
  }
  // The start's entries (original columns) in the work problem's columns,
  // through the presolve's crush map: a column it did not keep drops out.
  int32_t crush_entries(int32_t cnt, const int32_t *ind, const double *val, int32_t *out_ind, double *out_val) const {
    const PresolveState *ps = original->presolve;
    const int32_t *map = ps->crush_map;
    const int32_t wn = work->lpdata->cols;
    int32_t k = 0;
    for (int32_t q = 0; q < cnt; ++q) {
      const int32_t j = ind[q];
      const int32_t c = map != nullptr && j >= 0 && j < ps->ncols ? map[j] : -1;
      if (c < 0 || c >= wn) continue;
      out_ind[k] = c;
      out_val[k++] = val[q];
    }
    detmt_charge(env, uint64_t(cnt));
    return k;
  }
  // x (the work problem's columns) in the original's columns, uncrushed
  // through the presolve.
  int map_back(const double *wx, std::vector<double> &x) const {
    const int32_t len = std::max(original->lpdata->cols, original->presolve->ncols);
    x.assign(size_t(std::max(len, 1)), 0.0);
    return preadv_uncrushx(env, original, x.data(), wx, len);
  }
};

void free_work(WorkProblem *w) { delete w; }

// A solution found on the work problem: its store's incumbent mapped into
// the original's columns, checked there and offered to the original's
// store under the sub-solve source, followed by the stop test.
int carry_work_solution(ZLVENV *env, ZLVLP *lp, const WorkProblem &wp, TimerRecord *timer, double epint,
                        int *found, double *obj) {
  *found = 0;
  *obj = kNone;
  ZLVLP *w = wp.work;
  std::vector<double> wx(size_t(std::max(w->lpdata->cols, 1)), 0.0), x;
  int s = mipincum_read_x(env, w->mipdata->search->incumbent, wx.data());
  if (s == 0) s = wp.map_back(wx.data(), x);
  int accepted = 0;
  double o = kNone;
  if (s == 0) s = offer_mapped_point(env, lp, timer, epint, x.data(), &accepted, &o);
  if ((s == 0 || mipstart_is_stop_status(s)) && accepted) {
    *found = 1;
    *obj = o;
  }
  return s;
}

}  // namespace

// The sub-solve of one start: its values fix their columns and the rest is
// solved as a MIP; a solution found goes to the heuristic manager. The
// first pass fixes only values that lie within the bounds and are integral
// where the column is; the second (relaxed) pass moves values onto the
// bounds and fixes near-integral ones. The fixings are made on the problem
// the sub-solve runs on (the presolved work problem when there is one,
// with the start's entries crushed into its columns).
static int solve_fixed(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int continuation, int32_t cnt, Scratch &sc,
                       double epint, int32_t effort, int *found_out, int *optimal_out, double *obj_out) {
  *found_out = 0;
  *optimal_out = 0;
  *obj_out = kNone;
  // The sub-MIP run on the work problem, or on the problem itself when it
  // carries nothing the run leaves out.
  const bool on_work = sc.work != nullptr && sc.work->work != nullptr;
  ZLVLP *target = on_work ? sc.work->work : lp;
  const LpData *d = target->lpdata;
  const int32_t n = d->cols;
  const char *ctype = d->ctype;
  // A MIP solve has column types; the run reads them for every column.
  if (ctype == nullptr) return 1004;
  // SolveFixed needs a value for every integer column a start can name:
  // on the work problem those the problem's own integer columns became,
  // not the binaries its linearisation added.
  int32_t discrete = 0;
  if (on_work) {
    const PresolveState *ps = lp->presolve;
    const char *own = lp->lpdata->ctype;
    for (int32_t j = 0; own != nullptr && j < lp->lpdata->cols && j < ps->ncols; ++j)
      discrete += (own[j] == 'B' || own[j] == 'I') && ps->crush_map[j] >= 0;
  } else {
    for (int32_t j = 0; ctype != nullptr && j < n; ++j) discrete += ctype[j] == 'B' || ctype[j] == 'I';
  }
  const double t = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const double e = std::max(epint, std::ldexp(1.0, -51));
  // Continuous columns of a special ordered set are never fixed: the
  // sub-solve chooses which members of the set are nonzero.
  std::vector<char> set_member;
  std::vector<int32_t> wind;
  std::vector<double> wval, lb, ub;
  const int32_t *ind = sc.ind;
  const double *val = sc.val;
  try {
    if (on_work) {
      wind.resize(size_t(std::max(cnt, 1)));
      wval.resize(size_t(std::max(cnt, 1)));
      cnt = sc.work->crush_entries(cnt, sc.ind, sc.val, wind.data(), wval.data());
      ind = wind.data();
      val = wval.data();
    }
    lb.resize(size_t(std::max(n, 1)));
    ub.resize(size_t(std::max(n, 1)));
    if (const SosData *sos = d->sos; sos != nullptr && sos->count > 0 && sos->begins != nullptr) {
      set_member.assign(size_t(std::max(n, 1)), 0);
      for (int64_t k = 0; k < sos->begins[sos->count]; ++k) {
        const int32_t j = sos->members[k];
        if (j >= 0 && j < n && ctype[j] == 'C') set_member[size_t(j)] = 1;
      }
    }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  int s = 0;
  for (int pass = 0; s == 0 && pass < 2; ++pass) {
    const bool relaxed = pass == 1;
    int32_t fixed = 0;
    std::memcpy(lb.data(), d->lb, sizeof(double) * size_t(n));
    std::memcpy(ub.data(), d->ub, sizeof(double) * size_t(n));
    for (int32_t q = 0; q < cnt; ++q) {
      const int32_t j = ind[q];
      double v = val[q];
      if (j < 0 || j >= n || !(std::fabs(v) < kHuge)) continue;
      const double l = d->lb[j], u = d->ub[j];
      if (v < l - t) {
        if (!relaxed) continue;
        v = l;
      } else if (v > u + t) {
        if (!relaxed) continue;
        v = u;
      }
      const char c = ctype != nullptr ? ctype[j] : 'C';
      bool fix = false;
      if (c == 'B' || c == 'I') {
        const double f = std::floor(v + kFixTol);
        if (v - f < kFixTol) {
          v = f;
          fix = true;
        } else if (relaxed && (v - std::floor(v + e) <= e || v - std::floor(v + e) <= (std::fabs(v) + 1) * std::ldexp(1.0, -51))) {
          fix = true;
        }
      } else if (c == 'C' && (set_member.empty() || set_member[size_t(j)] == 0)) {
        if (std::fabs(v) < kFixTol) {
          v = 0.0;
          fix = true;
        } else if (relaxed && std::fabs(v) < e) {
          fix = true;
        }
      }
      if (!fix) continue;
      lb[size_t(j)] = ub[size_t(j)] = v;
      ++fixed;
    }
    detmt_charge(env, uint64_t(cnt) * 2 + uint64_t(n));
    // SolveFixed needs every integer column fixed.
    if (effort == MIPSTART_SOLVEFIXED && fixed < discrete) break;
    int found = 0, sub = -1;
    double o = kNone;
    if (!sc.lists_ready) {
      s = prepare_lazy_lists(env, lp, target, continuation);
      if (s != 0) break;
      sc.lists_ready = true;
    }
    int outcome = 0, lpstat = 0;
    s = run_submip_start(env, lp, target, timer, epint, lb.data(), ub.data(), &found, &o, &sub, &outcome, &lpstat);
    // A stop of the work problem's own stop test counts once its point was
    // offered to the problem.
    if (on_work) {
      const int work_stop = mipstart_is_stop_status(s) ? s : 0;
      if (work_stop != 0) s = 0;
      if (s == 0 && found) s = carry_work_solution(env, lp, *sc.work, timer, epint, &found, &o);
      if (s == 0) s = work_stop;
    }
    // A point taken before a stop of the stop test still counts.
    if (found) {
      *found_out = 1;
      *obj_out = std::min(*obj_out, o);
      if ((sub == 101 || sub == 115) && (lpstat == 1 || lpstat == 5)) *optimal_out = 1;
    }
    if (s != 0) break;
    if (sub == 101 || sub == 115 || lpstat == 1 || lpstat == 5) break;
  }
  return s;
}

int mipstart_process(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int continuation,
                     int *first_accepted_out, int warn, double epint) {
  MipStartSet *set = mipstart_of(lp);
  if (set == nullptr || set->count == 0 || lp->mipdata->search == nullptr) return 0;
  if (continuation && set->starts_only == 0) {
    bool any = false;
    for (int32_t i = 0; i < set->count && !any; ++i) any = set->effort[i] != -1;
    if (!any) return 0;
  }
  MipSearchState *search = lp->mipdata->search;
  const int32_t saved_flag = search->mipstart_flag;
  search->mipstart_flag = 1;
  SavedInts saved{env, {}, {}};
  saved.set(ZLV_PARAM_MIQCPSTRAT, 1);
  saved.set(kHiddenPoolMode, 1);
  saved.set(kHiddenSearchMode, 3);
  saved.set(ZLV_PARAM_ADVIND, 1);
  // The incumbent store keeps its own copies of the two hidden settings.
  MipIncumbentStore *store = search->incumbent;
  const int32_t store2115 = store != nullptr ? store->relaxed_cutoff_on : 0;
  const int32_t store2114 = store != nullptr ? store->initial_cutoff_only : 0;
  mipincum_set_relaxed_cutoff_on(store, 1);
  mipincum_set_initial_cutoff_only(store, 3);
  const int32_t display = ip(env, ZLV_PARAM_MIPDISPLAY);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  const int32_t count = set->count;
  Allocator *a = alloc_of(env);
  Scratch sc(a);
  sc.repair = static_cast<int32_t *>(zlvsys_calloc(a, size_t(count), sizeof(int32_t)));
  sc.ind = alloc_n<int32_t>(a, n);
  sc.val = alloc_n<double>(a, n);
  sc.x = alloc_n<double>(a, n);
  sc.lb = alloc_n<double>(a, n);
  sc.ub = alloc_n<double>(a, n);
  sc.seen = alloc_n<char>(a, n);
  int s = 0;
  if (sc.repair == nullptr || sc.ind == nullptr || sc.val == nullptr || sc.x == nullptr ||
      sc.lb == nullptr || sc.ub == nullptr || sc.seen == nullptr)
    s = 1001;
  // Fixings, propagation and sub-solves read the bounds in model units.
  if (s == 0 && ouris_is_scaled(lp)) s = load_unscale(env, lp);
  // The work problem of the sub-solves; when presolve settles the
  // problem or leaves no presolved problem, the search decides and no
  // start is processed.
  bool none_left = false;
  if (s == 0 && needs_work_problem(env, lp)) {
    sc.work = new (std::nothrow) WorkProblem;
    s = sc.work == nullptr ? 1001 : sc.work->make(env, lp);
    none_left = s == 0 && (sc.work->settled || sc.work->work == nullptr);
  }
  search->delayed_flag = 0;
  auto finish = [&](int result) {
    search->mipstart_flag = saved_flag;
    saved.restore();
    mipincum_set_relaxed_cutoff_on(store, store2115);
    mipincum_set_initial_cutoff_only(store, store2114);
    return result;
  };
  // Presolve settled the problem or left nothing to solve: no start is
  // processed and the search decides (status 0, also with starts only).
  if (s == 0 && none_left) return finish(0);
  ZLVCHNL *results = env_results_channel(env);
  if (s == 0 && display >= 3) message_printf(env, results, "Processing %d MIP starts.\n", count);
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  const bool callbacks = has_solution_callbacks(env);
  bool settled = false, warned = false;
  double best_obj = kNone;
  int32_t best = -1, tried = 0, with_solution = 0, marked = 0, unset_with_solution = 0;
  int stop = 0;
  char name[16];
  for (int32_t i = 0; s == 0 && stop == 0 && i < count; ++i) {
    if (continuation && set->effort[i] == -1) continue;
    if (sc.repair[i]) continue;
    ++tried;
    int32_t effort = mipstart_effective_effort(set, i);
    if (callbacks && effort == MIPSTART_CHECKFEAS) {
      effort = MIPSTART_SOLVEFIXED;
      if (!warned)
        message_printf(env, env_warning_channel(env),
                       "Warning: Effort level 'CheckFeas' is incompatible with lazy constraint/incumbent "
                       "callback.\n         Effort level increased to 'SolveFixed'.\n");
      warned = true;
    }
    int32_t cnt = set->entries[i];
    std::memcpy(sc.ind, set->indices[i], sizeof(int32_t) * size_t(cnt));
    std::memcpy(sc.val, set->values[i], sizeof(double) * size_t(cnt));
    if (cnt != n && effort >= MIPSTART_CHECKFEAS && effort <= MIPSTART_NOCHECK)
      complete_by_propagation(env, lp, sc, &cnt);
    double obj = kNone;
    const bool check = effort == MIPSTART_CHECKFEAS || effort == MIPSTART_NOCHECK ||
                       (effort == MIPSTART_REPAIR && !callbacks);
    bool accepted = false;
    if (check) {
      int r = check_start(env, lp, timer, epint, sc, cnt, effort, &obj);
      if (r != 0 && mipstart_is_stop_status(r)) {
        // The start is still reported; the loop ends after it.
        stop = r;
        r = 0;
      }
      if (r != 0) {
        s = r;
        break;
      }
      accepted = obj < kNone;
      if (accepted && effort != MIPSTART_REPAIR) settled = true;
    }
    const bool sub = effort == MIPSTART_SOLVEFIXED || effort == MIPSTART_SUBMIP ||
                     (effort == MIPSTART_REPAIR && !accepted && !settled);
    if (sub) {
      int found = 0, optimal = 0;
      double o = kNone;
      s = solve_fixed(env, lp, timer, continuation, cnt, sc, epint, effort, &found, &optimal, &o);
      if (s != 0 && mipstart_is_stop_status(s)) {
        stop = s;
        s = 0;
      }
      if (s != 0) break;
      settled = optimal != 0;
      obj = found ? o : kNone;
    }
    const char *nm = mipstart_defaultname(lp, i, name);
    if (obj < kNone) {
      if (display >= 3)
        print_objective(env, "MIP start '%s' defined solution with objective ", nm, sense * obj);
      if (best < 0 || obj < best_obj) {
        best = i;
        best_obj = obj;
      }
      ++with_solution;
      if (set->effort[i] == -1) ++unset_with_solution;
      sc.repair[i] = 0;
    } else {
      if (display >= 3) message_printf(env, results, "MIP start '%s' defined no solution.\n", nm);
      if (effort == MIPSTART_REPAIR) {
        sc.repair[i] = 1;
        ++marked;
      }
    }
    if (i == 0 && first_accepted_out != nullptr) *first_accepted_out = settled ? 1 : 0;
  }
  if (s == 0 && display >= 1) {
    if (with_solution > 0) {
      message_printf(env, results, "%d of %d MIP starts provided solutions.\n", with_solution, count);
      print_objective(env, "MIP start '%s' defined initial solution with objective ",
                      mipstart_defaultname(lp, best, name), sense * best_obj);
    } else if (tried > 0 && warn) {
      message_printf(env, env_warning_channel(env), "Warning:  No solution found from %d MIP starts.\n",
                     count);
    }
    if (marked == 1)
      message_printf(env, results, "Retaining values of one MIP start for possible repair.\n");
    else if (marked > 1)
      message_printf(env, results, "Retaining values of %d MIP starts for possible repair.\n", marked);
  }
  if (s == 0) {
    // Values of the starts marked for repair stay with the search state.
    mipstart_clear_delayed(env, lp);
    if (marked > 0) {
      search->delayed_starts = static_cast<double **>(zlvsys_calloc(a, size_t(marked), sizeof(double *)));
      if (search->delayed_starts == nullptr) s = 1001;
      for (int32_t i = 0; s == 0 && i < count; ++i) {
        if (!sc.repair[i]) continue;
        double *v = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
        if (v == nullptr) {
          s = 1001;
          break;
        }
        for (int32_t q = 0; q < set->entries[i]; ++q) v[set->indices[i][q]] = set->values[i][q];
        search->delayed_starts[search->delayed_count++] = v;
      }
      if (s != 0) mipstart_clear_delayed(env, lp);
    }
  }
  if (s == 0) {
    // The starts are processed on the problem itself, so its pool is the
    // only one: it keeps the starts' solutions but no longer counts as
    // filled by a running search. Starts rebuilt from earlier solutions do
    // not count as newly found.
    s = solpool_reset(env, lp, 1);
    if (s == 0 && ip(env, ZLV_PARAM_SOLNPOOLINTENSITY) == 1 && !solpool_is_populate_mode(lp))
      solpool_lower_found_count(lp, unset_with_solution);
  }
  int result = s != 0 ? s : stop;
  // A limit met with an incumbent in the store (from a start or from an
  // earlier solve) is a limit with a solution.
  if (stop != 0 && s == 0 && store != nullptr && mipincum_has_solution(store)) {
    if (result == 114) result = 113;
    if (result == 108) result = 107;
    if (result == 132) result = 131;
  }
  if (result == 0 && set->starts_only != 0) result = with_solution > 0 ? 104 : 103;
  return finish(result);
}

int mipstart_entry(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, bool had_search, double epint,
                   double polish_time, double polish_dettime) {
  mipstart_clear_delayed(env, lp);
  MipSearchState *search = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (search != nullptr && search->incumbent != nullptr) mipincum_reset_update_count(search->incumbent);
  if (mipstart_of(lp) == nullptr) return 0;
  if (ip(env, ZLV_PARAM_ADVIND) == 0 && !solpool_is_populate_mode(lp)) return 0;
  int first = 0;
  int st = mipstart_process(env, lp, timer, had_search ? 1 : 0, &first, 1, epint);
  if (st == 0 || st >= 101) {
    const int ms = mipstart_from_solutions(env, lp);
    if (ms != 0 && (st == 0 || ms == 1001)) st = ms;
  }
  if (st >= 1000) return st;
  return mipopt_stop_or_polish(env, lp, st, polish_time, polish_dettime);
}

void mipstart_clear_delayed(ZLVENV *env, ZLVLP *lp) {
  MipSearchState *st = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (st == nullptr) return;
  Allocator *a = alloc_of(env);
  if (st->delayed_starts != nullptr) {
    for (int32_t k = 0; k < st->delayed_count; ++k) zlvsys_free(a, &st->delayed_starts[k]);
    zlvsys_free(a, &st->delayed_starts);
  }
  st->delayed_count = 0;
  st->delayed_flag = 0;
}

void mipstart_carry_delayed(ZLVENV *env, ZLVLP *original, ZLVLP *presolved) {
  // A search on the original itself finds its delayed starts where the
  // root phase reads them.
  if (original == presolved) return;
  mipstart_clear_delayed(env, presolved);
  MipSearchState *from = original->mipdata != nullptr ? original->mipdata->search : nullptr;
  MipSearchState *to = presolved->mipdata != nullptr ? presolved->mipdata->search : nullptr;
  if (from == nullptr || to == nullptr || from->delayed_count <= 0 || from->delayed_starts == nullptr) return;
  // Each start crushed into the presolved columns; one that cannot be
  // crushed is not carried.
  Allocator *a = alloc_of(env);
  const int32_t pn = presolved->lpdata->cols;
  to->delayed_starts = static_cast<double **>(zlvsys_calloc(a, size_t(from->delayed_count), sizeof(double *)));
  if (to->delayed_starts == nullptr) return;
  for (int32_t k = 0; k < from->delayed_count; ++k) {
    if (from->delayed_starts[k] == nullptr) continue;
    double *v = static_cast<double *>(zlvsys_calloc(a, size_t(pn > 0 ? pn : 1), sizeof(double)));
    if (v == nullptr) break;
    if (preadv_crushx_search(env, original, from->delayed_starts[k], v) != 0) {
      zlvsys_free(a, &v);
      continue;
    }
    to->delayed_starts[to->delayed_count++] = v;
  }
  to->delayed_flag = from->delayed_flag;
}

int mipstart_from_solutions(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->mipdata == nullptr) return 0;
  mipstart_freeset(env, &lp->mipdata->starts);
  const int32_t n = lp->lpdata->cols;
  const int32_t k = solpool_num_solutions(env, lp);
  const MipSearchState *st = lp->mipdata->search;
  const MipIncumbentRecord *rec =
      st != nullptr && st->incumbent != nullptr ? st->incumbent->record : nullptr;
  const bool v = rec != nullptr && rec->solution.objective < kNone && rec->solution.x != nullptr &&
                 rec->solution.x_len >= n;
  if (!v && k <= 0) return 0;
  const int32_t dcount = k > 0 ? k : 1;
  // Dense starts, every column in index order, straight into a new set:
  // the incumbent first, then the pool's solutions behind its first.
  MipStartSet *set = nullptr;
  int s = mipstart_dense_set(env, dcount, n, &set);
  for (int32_t q = 0; s == 0 && q < dcount; ++q) {
    double *x = set->values[q];
    if (q == 0 && v) {
      if (n > 0) std::memcpy(x, rec->solution.x, sizeof(double) * size_t(n));
    } else if (n > 0) {
      s = solpool_get_x(env, lp, q, x, 0, n - 1);
    }
  }
  if (s == 0) lp->mipdata->starts = set;
  else mipstart_freeset(env, &set);
  // Hidden parameter 1085 at 2: the incumbent is also the primal start.
  if (s == 0 && v && ip(env, kHiddenStartFromIncumbent) == 2)
    s = oddutil_install_start(env, lp, nullptr, nullptr, rec->solution.x, nullptr, nullptr, nullptr, 2);
  if (s != 0) mipstart_freeset(env, &lp->mipdata->starts);
  return s;
}

namespace {

// x (original's columns) extended to the working copy's columns by the
// reformulation records, then crushed into searched's columns when the
// copy is presolved. A point to be offered (complete) that the records
// leave off the copy's rows has its other columns decided by propagation;
// a start kept for repair is carried as the records extend it. false when
// the point cannot be carried.
bool carry_point(ZLVENV *env, ZLVLP *original, ZLVLP *copy, ZLVLP *searched, const double *x, bool complete,
                 std::vector<double> &out, int *status) {
  const int32_t n = original->lpdata->cols, wn = copy->lpdata->cols, pn = searched->lpdata->cols;
  if (wn < n) return false;
  std::vector<double> y(size_t(wn > 0 ? wn : 1), 0.0);
  std::memcpy(y.data(), x, sizeof(double) * size_t(n));
  const int e = mipbblin_link->mipbblin_reform_extend(env, original, y.data());
  if (e == 1001) *status = 1001;
  if (e != 0) return false;
  int feasible = 1, r = 0;
  if (complete) r = mip_checksolution(env, copy, copy->lpdata->ctype, y.data(), &feasible);
  if (r == 1001) *status = 1001;
  if (r != 0) return false;
  if (!feasible && wn > n) {
    // Columns the records do not describe (binary digits and product
    // columns of a linearised objective): original's columns fixed at x,
    // bound propagation on the copy decides them, or the point is not
    // carried.
    if (ouris_is_scaled(copy)) {
      r = load_unscale(env, copy);
      if (r == 1001) *status = 1001;
      if (r != 0) return false;
    }
    std::vector<double> lb(copy->lpdata->lb, copy->lpdata->lb + wn), ub(copy->lpdata->ub, copy->lpdata->ub + wn);
    for (int32_t j = 0; j < n; ++j) lb[size_t(j)] = ub[size_t(j)] = x[j];
    std::vector<double> lo(static_cast<size_t>(wn)), hi(static_cast<size_t>(wn));
    r = presolve_basicpresolve(env, copy, lb.data(), ub.data(), lo.data(), hi.data(), nullptr);
    if (r == 1001) *status = 1001;
    if (r != 0) return false;
    for (int32_t j = n; j < wn; ++j) {
      if (hi[size_t(j)] - lo[size_t(j)] > kFixTol) return false;
      y[size_t(j)] = lo[size_t(j)];
    }
  }
  out.assign(size_t(pn > 0 ? pn : 1), 0.0);
  if (searched == copy) {
    std::memcpy(out.data(), y.data(), sizeof(double) * size_t(pn));
    return true;
  }
  const int c = preadv_crushx_search(env, copy, y.data(), out.data());
  if (c == 1001) *status = 1001;
  return c == 0;
}

}  // namespace

int mipstart_carry_to_working(ZLVENV *env, ZLVLP *original, ZLVLP *copy, ZLVLP *searched) {
  if (original == nullptr || copy == nullptr || searched == nullptr || original == copy) return 0;
  const MipSearchState *from = original->mipdata != nullptr ? original->mipdata->search : nullptr;
  MipSearchState *to = searched->mipdata != nullptr ? searched->mipdata->search : nullptr;
  if (from == nullptr || to == nullptr) return 0;
  int status = 0;
  const int32_t n = original->lpdata->cols, pn = searched->lpdata->cols;
  const MipIncumbentRecord *rec = from->incumbent != nullptr ? from->incumbent->record : nullptr;
  if (to->incumbent != nullptr && rec != nullptr && rec->solution.objective < kNone && rec->solution.x != nullptr &&
      rec->solution.x_len >= n) {
    // The copy's rows and types decide: a point the extension leaves off
    // them is not offered.
    std::vector<double> px;
    if (carry_point(env, original, copy, searched, rec->solution.x, true, px, &status)) {
      int feasible = 0;
      // Quadratic rows included: the crush does not check them.
      int c = mip_checkfeasibility(env, searched, 3, searched->lpdata->ctype, 0.0, px.data(), &feasible);
      if (c == 0 && feasible) {
        const double obj = (searched->lpdata->objsen < 0 ? -1.0 : 1.0) *
                           preutil_objective_value(searched, px.data(), detmt_env_clock(env));
        c = mipincum_offer_point(to->incumbent, env, searched, px.data(), pn, obj, 0);
      }
      if (c == 1001) status = 1001;
    }
  }
  // The starts kept for repair, in the searched columns; one that cannot
  // be carried is dropped.
  if (status == 0 && from->delayed_count > 0 && from->delayed_starts != nullptr && to->delayed_count == 0) {
    mipstart_clear_delayed(env, searched);
    Allocator *a = alloc_of(env);
    to->delayed_starts = static_cast<double **>(zlvsys_calloc(a, size_t(from->delayed_count), sizeof(double *)));
    if (to->delayed_starts == nullptr) return 1001;
    for (int32_t k = 0; k < from->delayed_count && status == 0; ++k) {
      if (from->delayed_starts[k] == nullptr) continue;
      std::vector<double> px;
      if (!carry_point(env, original, copy, searched, from->delayed_starts[k], false, px, &status)) continue;
      double *v = static_cast<double *>(zlvsys_calloc(a, size_t(pn > 0 ? pn : 1), sizeof(double)));
      if (v == nullptr) {
        status = 1001;
        break;
      }
      std::memcpy(v, px.data(), sizeof(double) * size_t(pn));
      to->delayed_starts[to->delayed_count++] = v;
    }
    to->delayed_flag = from->delayed_flag;
    if (to->delayed_count == 0) mipstart_clear_delayed(env, searched);
  }
  return status;
}
