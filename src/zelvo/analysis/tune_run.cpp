// Tuning runs: every test of a list on every problem, each run's limit
// sized from the best runs so far, one outcome record per pair, the
// progress figure and the tuning callback, then the statistics of a test
// and the comparison that picks the winner and prints the report.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "zelvo/analysis/quality.h"
#include "zelvo/analysis/tune.h"
#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/paramrw.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/uset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipstat.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

// The three status classes do not overlap and do not cover every code. A status in none of them
// counts as unfinished in the statistics and the comparison, but does not stop the runs.
bool tune_status_finished(int32_t s) {
  switch (s) {
    case 1: case 2: case 3: case 4: case 5: case 101: case 102: case 103: case 115: case 118: case 119:
      return true;
    default: return false;
  }
}

bool tune_status_time_limited(int32_t s) {
  return s == 11 || s == 25 || s == 107 || s == 108 || s == 131 || s == 132;
}

bool tune_status_aborted(int32_t s) { return s == 13 || s == 113 || s == 114; }

// The zeroed block stands in for construction: the default member initialisers do not run here.
// This works because every default in TuneResults and TuneRunRecord is zero or null; a field with
// another default would have to be set by hand.
int tune_results_new(ZLVENV *env, TuneResults **results) {
  Allocator *a = env->allocator;
  auto *r = static_cast<TuneResults *>(zlvsys_calloc(a, 1, sizeof(TuneResults)));
  *results = r;
  if (r == nullptr) return 1001;
  r->alloc = a;
  return 0;
}

// Both capacities double from at least 1 until they hold the counts, so a capacity of 4 tests
// grows to 16 for 9 tests. They are 64-bit so that the doubling cannot overflow before the range
// check below.
int tune_results_fit(TuneResults *r, const TuneProblemList *list, const TuneTestList *tests) {
  int64_t nt = std::max<int32_t>(r->test_cap, 1), np = std::max<int32_t>(r->prob_cap, 1);
  while (nt < tests->count()) nt *= 2;
  while (np < list->count()) np *= 2;
  if (nt > INT32_MAX || np > INT32_MAX) return 1001;
  if (nt != r->test_cap || np != r->prob_cap || r->records == nullptr) {
    auto *rec = static_cast<TuneRunRecord *>(zlvsys_calloc(r->alloc, size_t(nt) * size_t(np), sizeof(TuneRunRecord)));
    if (rec == nullptr) return 1001;
    // The row length may have changed, so records are copied cell by cell and not as one block.
    // When prob_cap goes from 2 to 4, the record of test 1, problem 0 moves from index 2 to index
    // 4.
    for (int32_t t = 0; t < r->test_cap; ++t)
      for (int32_t h = 0; h < r->prob_cap; ++h) rec[size_t(t) * size_t(np) + size_t(h)] = r->at(t, h);
    zlvsys_free(r->alloc, &r->records);
    r->records = rec;
    r->test_cap = int32_t(nt);
    r->prob_cap = int32_t(np);
  }
  // The table keeps these pointers and copies neither list. Both must outlive its use, since
  // tune_compare reads the names and sets through them.
  r->problems = list;
  r->tests = tests;
  r->ntest = tests->count();
  r->nprob = list->count();
  return 0;
}

void tune_results_free(TuneResults **results) {
  if (results == nullptr || *results == nullptr) return;
  // The allocator is stored in the table itself, so it is read out before the table is freed.
  Allocator *a = (*results)->alloc;
  zlvsys_free(a, &(*results)->records);
  zlvsys_free(a, results);
}

namespace {

constexpr int kReadFlagParam = 1117;

// The MIP statistics summary of the problem's last MIP solve, from its
// statistics records (one per pass): only records with a root value count.
void mip_summary(const ZLVLP *lp, bool ticks, TuneRunRecord *r) {
  const MipRunList *l = lp->mipdata != nullptr ? lp->mipdata->runs : nullptr;
  if (l == nullptr || l->count <= 0) return;
  // One record gives 0 and three give 2. A value of 0 or more also tells tune_test_stats that the
  // run has MIP statistics, as record_run sets -1 when there are none.
  r->records = l->count - 1;
  r->cut_passes = 0;
  const MipRunStats *first = l->runs[0];
  // A value of 1e75 marks a pass without a root value; the figures taken from the first pass then
  // stay as the caller set them.
  if (first != nullptr && first->first_value != 1e75) {
    r->sum_b = first->first_value;
    r->fig[1] = ticks ? first->root_end_ticks : first->root_end_seconds;
    r->fig[3] = ticks ? first->root_lp_ticks : first->root_lp_seconds;
    r->fig6 = first->first_iterations;
    r->columns = first->columns;
    r->rows = first->rows;
  }
  r->fig5 = 0;
  r->fig6 = first != nullptr ? r->fig6 : 0;
  for (int32_t k = 0; k < l->count; ++k) {
    const MipRunStats *s = l->runs[k];
    if (s == nullptr || s->first_value == 1e75) continue;
    r->cut_passes += s->root_passes;
    r->fig[0] += double(s->root_solves);
    r->fig[2] += double(s->checked);
    // Later passes overwrite these two, so they end up describing the last pass that has such a
    // value, while the pass, solve and check counts above add up over the passes.
    if (s->latest_root_value != 1e75) {
      r->sum_a = s->latest_root_value;
      r->fig5 = s->latest_root_iterations;
    }
  }
}

std::string status_line(int32_t status) {
  char buf[512];
  const char *t = query_getstatstring(status, buf);
  std::string s = t != nullptr ? t : "";
  if (s.size() < 2) return "   " + s + ".\n";
  s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return "   " + s + ".\n";
}

// The name for the report comes from the problem if it has one, else from the file name converted
// to UTF-8. If the conversion fails, the file name is used as it stands.
std::string entry_name(ZLVENV *env, const TuneProblemEntry &e) {
  char buf[1024];
  int64_t surplus = 0;
  if (e.problem != nullptr && query_getprobname(env, e.problem, buf, sizeof buf, &surplus) == 0 && buf[0] != '\0')
    return buf;
  if (!e.file.empty()) {
    char *u = nullptr;
    if (zlvicu_latin1_to_utf8(env, e.file.c_str(), &u) == 0 && u != nullptr) {
      std::string out(u);
      zlvsys_free(env->allocator, &u);
      return out;
    }
    return e.file;
  }
  return "(null)";
}

// Runs the problem under the parameters now in force, as its class asks.
int solve_problem(ZLVENV *env, ZLVLP *lp, const TuneProblemEntry &e) {
  const bool benders = stubs_benders_applies(env, lp) != 0;
  // A Benders strategy set for a problem that Benders does not apply to is an error, returned
  // before any state has been changed.
  if (!benders && zlvparams_int_or(env, ZLV_PARAM_BENDERSSTRATEGY, 0) > 0) return 2004;
  // Each run starts afresh: the base set's Advance 0 drops what the
  // previous test left, as every optimising entry does.
  stubs_discard_advanced_start(env, lp);
  // The solve runs with this problem as the environment's current one and with the generic
  // callback's mask cleared. Both are put back afterwards whatever the status, so no return may be
  // added between here and the restoring lines.
  ZLVLP *const saved = env->current_problem;
  env->current_problem = lp;
  GenericCallback *generic = callback_problem_generic(lp);
  const uint64_t mask = generic != nullptr ? generic->mask : 0;
  if (generic != nullptr) generic->mask = 0;
  int s;
  // The order of the tests matters: a mixed-integer problem with quadratic parts goes to the MIP
  // solver, and a continuous quadratic one goes to the QP solver even when Benders applies.
  if (e.is_mip) s = benders ? stubs_bendersopt(env, lp, nullptr) : stubs_run_mipopt(env, lp, nullptr);
  else if (e.has_qp || e.is_qcp) s = stubs_solve_qp(env, lp, nullptr);
  else s = benders ? stubs_bendersopt(env, lp, nullptr) : stubs_solve_lp(env, lp, nullptr);
  if (generic != nullptr) generic->mask = mask;
  env->current_problem = saved;
  return s;
}

// The run's outcome; prints its lines at display 1 or more. A failing
// solution query ends the runs with its status.
int record_run(ZLVENV *env, const TuneProblemEntry &e, const TuneRunEnv *run, double seconds,
                double ticks, TuneRunRecord *r) {
  ZLVLP *lp = e.problem;
  *r = TuneRunRecord{};
  r->valid = 1;
  r->status = lp->solstat;
  int method = -1, type = 0, pf = 0, df = 0;
  int q = solution_solninfo(env, lp, &method, &type, &pf, &df);
  // An early return leaves the record half filled. The caller passes a local record and stores it
  // in the table after success, so such a record does not reach the results.
  if (q != 0) return q;
  r->method = method;
  r->pfeas = pf;
  r->dfeas = df;
  // Values are stored in minimisation sense so that lower is better in the comparison: a
  // maximisation objective of 50 is recorded as -50. The printed lines use the raw values.
  const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  double raw = 0.0;
  // A mixed-integer problem that ended without a search state has no bound, gap or node count to
  // query, and keeps the "none" values set below.
  const bool mip = e.is_mip && mip_hassearchstate(lp);
  r->objective = 1e75;
  // The raw value is printed also without a feasible point: an infeasible
  // LP's stored solution holds its infeasibility there.
  q = solution_getobjval(env, lp, &raw);
  // With a feasible point the objective must be readable, so a failure ends the runs. Without one
  // a failure is tolerated and 0 is printed.
  if (pf && q != 0) return q;
  if (q != 0) raw = 0.0;
  else if (pf) r->objective = raw * sense;
  r->bound = -1e75;
  r->gap = 1e75;
  double rawbound = 0.0;
  r->fig5 = r->fig6 = -1;
  r->records = -1;
  r->inc_figure = r->inc_id = -1;
  r->cut_passes = -1;
  if (mip) {
    if ((q = mipquery_getbestobjval(env, lp, &rawbound)) != 0) return q;
    r->bound = rawbound * sense;
    r->nodes = mipquery_getnodecnt(env, lp);
    int qs = 0;
    r->iterations = mipquery_getmipitcnt(env, lp, &qs);
    // An objective of 100 with a bound of 95 gives 0.05. Without a feasible point the objective is
    // 1e75, so any ordinary bound gives a gap of about 1. Slightly crossed values are cut off at
    // 0.
    r->gap = std::max(0.0, (r->objective - r->bound) / (std::fabs(r->objective) + 1e-10));
    const MipIncumbentStore *store = lp->mipdata->search->incumbent;
    if (store != nullptr) {
      r->inc_figure = mipincum_get_update_count(store);
      r->inc_id = mipincum_has_mip_data(lp) ? mipincum_get_sol_node(store) : -1;
    }
    if (lp->mipdata->runs != nullptr && lp->mipdata->runs->count > 0) {
      // The -1 marks are cleared first because mip_summary may leave fig6 or fig5 unset when no
      // pass has a root value.
      r->fig5 = r->fig6 = 0;
      mip_summary(lp, run->ticks, r);
    }
  } else {
    double measure = 0.0;
    if (df && method == 4 && quality_getdblquality(env, lp, &measure, 41, nullptr) == 0) r->objective = measure;
    int qs = 0;
    if (method != -1) r->iterations = query_getitcnt(env, lp, &qs);
  }
  // The time is kept in the unit in which the limits are set, so recorded times, best times and
  // caps can be compared directly. The report line shows both units.
  r->time = run->ticks ? ticks : seconds;
  if (run->display < 1) return 0;
  ZLVCHNL *out = env->chnl_results;
  message_printf(env, out, "%s", status_line(r->status).c_str());
  message_printf(env, out, "   Time = %.2f sec. (%.2f ticks)", seconds, ticks);
  if (e.is_mip) {
    if (pf) message_printf(env, out, "  Objective = %g   Best bound = %g \n", raw, rawbound);
    else message_printf(env, out, "  No integer solution.  Best bound = %g \n", rawbound);
  } else if (!pf && (r->status == 3 || r->status == 4)) {
    if (e.has_qp) message_printf(env, out, "  Phase I obj = %g\n", raw);
    else if (ouris_is_scaled(lp)) message_printf(env, out, "  Scaled infeas = %g\n", raw);
    else message_printf(env, out, "  Infeasibility = %g\n", raw);
  } else {
    message_printf(env, out, "  Objective = %g\n", raw);
  }
  return 0;
}

// The progress figure (it only grows).
void update_progress(ZLVENV *env, TuneRunEnv *run, int32_t kind, int32_t n, int32_t m, int32_t s, int32_t t,
                     bool F, double R, double Y, const std::vector<double> &acc) {
  // Kind -3 leaves the figure alone. The other negative kinds estimate the runs of this call, with
  // -2 adding an allowance for further tests; a kind of 0 or more enters the estimate as a number
  // of tests still to come.
  if (kind == -3) return;
  const double E = run->ticks ? zeit_ticks_elapsed(env, run->timer) : zeit_elapsed(env, run->timer);
  const double rem = std::max(0.0, (run->ticks ? run->dettilim : run->tilim) - E);
  // With 5 tests, start 2 and 3 problems this is 5 + 3 * 2 = 11 runs: the first problem is counted
  // with all tests, each later one with the new tests.
  const double Q = double(m) + double(m - s) * double(n - 1);
  const double cap = run->cap;
  double Z = 0.0;
  // The time left for several problems is estimated from what each new test may still use before
  // it loses to Y. For measure 1, Y = 100 and 40 already used give 1.1 * 60 = 66.
  if (n > 1) {
    int32_t below = 0;
    for (int32_t i = s; i < m; ++i) {
      if (run->measure == 1) Z += 1.1 * std::max(0.0, Y - acc[size_t(i)]);
      else if (acc[size_t(i)] < Y) ++below;
    }
    if (run->measure != 1) Z = 1.1 * Y * below;
  }
  double X;
  if (kind < 0) {
    X = (Q - t) * cap + (kind == -2 ? 3.0 * n * cap : 0.0);
    X = std::min(X, rem);
    // Once a run has finished, known times replace the cap in the estimate. With several problems
    // F can be true while Y is still 1e75; the terms from Y are then huge, and the minimum with
    // the other bounds keeps X usable.
    if (F) {
      if (n == 1) X = std::min(X, (1.1 * (m - t) + (kind == -2 ? 3.0 : 0.0)) * R);
      else X = std::min(X, Z + (kind == -2 ? (run->measure == 1 ? 3.0 * Y : 3.0 * n * Y) : 0.0));
    }
  } else {
    if (!F) X = ((kind + 30.0) * n + Q - t) * cap;
    else if (n == 1) X = (kind + m + 1.0 - t) * 1.1 * R;
    else X = Z + (kind + 1.0) * Y;
    X = std::min(X, rem);
  }
  // The figure is the elapsed share of elapsed plus expected time: 30 spent and 90 to come give 25
  // percent. The small constant keeps the division defined at the very start.
  const double figure = 100.0 * (E + 1e-4) / (E + 1e-4 + X);
  // The estimate X can rise between runs, for example when a new call adds tests, so the maximum
  // keeps the reported figure from falling.
  run->progress = std::max(run->progress, figure);
}

// Calls the tuning callback under the callback lock; its answer.
int call_tuning_callback(ZLVENV *env, const TuneRunEnv *run) {
  LegacyCallbackFunc func = nullptr;
  void *handle = nullptr;
  // Having no callback counts as the answer 0, which means carry on; the run loop takes any other
  // answer as a request to stop.
  if (callback_gettuningcallbackfunc(env, &func, &handle) != 0 || func == nullptr) return 0;
  TuningProgress info{};
  info.progress = run->progress;
  info.start_time = zeit_timer_start_seconds(run->timer);
  info.det_start_time = zeit_timer_start_ticks(run->timer);
  // The end times are the start plus the limits of the whole tuning, not the limit of the run
  // about to start.
  info.end_time = info.start_time + run->tilim;
  info.det_end_time = info.det_start_time + run->dettilim;
  CallbackLock lock;
  callback_lock(&lock, env);
  const int r = func(env, &info, 10, handle);
  callback_unlock(&lock);
  return r;
}

}  // namespace

// The problem of an entry for its runs: the caller's, or read from the file.
int tune_load_problem(ZLVENV *env, TuneProblemEntry &e) {
  if (!e.from_file) return 0;
  int st = 0;
  ZLVLP *lp = load_createprob(env, &st, "");
  if (lp == nullptr) return st != 0 ? st : 1001;
  const int32_t flag = zlvparams_int_or(env, kReadFlagParam, 1);
  // The parameter is switched to 0 for the reading alone. It is restored before the status is
  // looked at, so a failed read does not leave it changed.
  zlvparams_set_int(env, kReadFlagParam, 0);
  // The name goes to the reader as given: the reader opens the file by
  // those bytes and converts the name from Latin-1 itself, so a name
  // converted here would open another path and be converted twice.
  st = rwutil_readcopyprob(env, lp, e.file.c_str(), e.has_type ? e.type.c_str() : nullptr);
  zlvparams_set_int(env, kReadFlagParam, flag);
  if (st != 0) {
    load_freeprob(env, &lp);
    return st;
  }
  // The entry receives the problem only after a successful read, so after a failure it still holds
  // null and tune_unload_problem has nothing to do.
  e.problem = lp;
  return 0;
}

// Drops what the runs left on the problem; a problem read from a file is freed.
void tune_unload_problem(ZLVENV *env, TuneProblemEntry &e) {
  // The run loop unloads an entry after its tests and sweeps over the whole list again at the end,
  // so entries without a problem must be accepted here.
  if (e.problem == nullptr) return;
  freezer_invalidate(env, e.problem, 18);
  if (e.problem->mipdata != nullptr) mipstart_freeset(env, &e.problem->mipdata->starts);
  if (e.from_file) load_freeprob(env, &e.problem);
}

// For one problem a best time of 20 gives a limit of 22: a test slower than that cannot win, and
// the 10 percent margin still lets close runs finish. While nothing has finished, R is 1e75 and
// the cap applies, as it does for times of 0.1 or less, where the margin would be too small to be
// useful.
bool tune_run_limit(int32_t n, int32_t measure, double R, double Y, double accumulated, double cap, double *limit) {
  if (n == 1) {
    *limit = R > 0.1 ? std::min(1.1 * R, cap) : cap;
  } else if (measure == 1) {
    // With Y = 100 and 60 already used the slack is 40 and the limit 44. With no slack left the
    // test cannot get a lower total, so the run is skipped and *limit stays as it was.
    const double slack = Y - accumulated;
    if (slack <= 0) return false;
    *limit = slack > 0.1 ? std::min(1.1 * slack, cap) : cap;
  } else {
    // For the worst case the limit is the same on each problem, 1.1 times Y, because times do not
    // add up. One earlier run as slow as Y already rules the test out.
    if (accumulated >= Y) return false;
    *limit = Y > 0.1 ? std::min(1.1 * Y, cap) : cap;
  }
  return true;
}

double tune_best_complete(const TuneResults *results, int32_t start, int32_t measure) {
  double best = 1e75;
  if (results == nullptr) return best;
  const int32_t n = results->nprob;
  for (int32_t i = 0; i < start && i < results->test_cap; ++i) {
    double v = 0.0;
    int32_t h = 0;
    for (; h < n; ++h) {
      const TuneRunRecord &r = results->at(i, h);
      // Leaving the loop early keeps h below n, which disqualifies the test below. A skipped or
      // unfinished run thus excludes the whole test. Finished times of 10 and 30 count as 40 for
      // measure 1 and 30 for measure 2.
      if (!r.valid || !tune_status_finished(r.status)) break;
      v = measure == 1 ? v + r.time : std::max(v, r.time);
    }
    if (h == n && n > 0) best = std::min(best, v);
  }
  return best;
}

int tune_run_tests(ZLVENV *env, const TuneProblemList *list_in, const TuneTestList *tests, int first_call,
                   int32_t start, TuneRunEnv *run, int32_t progress_kind, TuneResults **results,
                   int32_t *tunestat) {
  *tunestat = 0;
  // Loading and unloading write the problem pointer into the entries of a file problem, so the
  // list is changed during the call although the caller passes it as const.
  auto *list = const_cast<TuneProblemList *>(list_in);
  const int32_t n = list->count(), m = tests->count(), s0 = start;
  if (*results == nullptr) {
    const int made = tune_results_new(env, results);
    if (made != 0) return made;
  }
  TuneResults *table = *results;
  // Fitting may move the records to a new block, so it has to come before any reference into the
  // table is taken.
  const int fitted = tune_results_fit(table, list, tests);
  if (fitted != 0) return fitted;
  std::vector<double> acc(size_t(std::max<int32_t>(m, 1)), 0.0);
  // Y is fixed for the whole call and comes from the tests before start, while R falls as runs of
  // this call finish. A first call has no earlier tests, so its runs on several problems are held
  // by the cap alone.
  const double Y = s0 == 0 ? 1e75 : tune_best_complete(table, s0, run->measure);
  bool F = Y < 1e74;
  double R = Y;
  ZLVCHNL *out = env->chnl_results;
  int status = 0;
  bool stop = false;
  // Problems form the outer loop, so a file is read once for all its tests.
  for (int32_t h = 0; h < n && !stop; ++h) {
    TuneProblemEntry &e = list->entries[size_t(h)];
    if (s0 < m) {
      status = tune_load_problem(env, e);
      if (status != 0) break;
      load_link_benders_free(env, e.problem);
    }
    for (int32_t t = s0; t < m; ++t) {
      TuneRunRecord &rec = table->at(t, h);
      // A pair that already has a record from an earlier call is not run again.
      if (rec.valid) continue;
      // The reset removes the previous test's settings and its run limit. The sets then go on in
      // the order fixed, base, test, so the test's own settings are applied last.
      status = uset_reset_for_tuning(env);
      if (status == 0) status = paramset_apply(env, tests->fixed);
      if (status == 0) status = paramset_apply(env, tests->base);
      if (status == 0) status = paramset_apply(env, tests->sets[size_t(t)]);
      if (status != 0) {
        stop = true;
        break;
      }
      if (run->display >= 1 && t == s0) {
        if (first_call) message_printf(env, out, "\nTuning on %sproblem '%s'\n", "", entry_name(env, e).c_str());
        else if (n > 1) message_printf(env, out, "\nMore tuning on %sproblem '%s'\n", "", entry_name(env, e).c_str());
      }
      double L = run->cap;
      // A skipped pair keeps its "not run" record, which stops tune_best_complete from treating
      // the test as complete.
      if (!tune_run_limit(n, run->measure, R, Y, acc[size_t(t)], run->cap, &L)) continue;
      // The limit is set after the parameter sets, since the reset or a set applied later would
      // replace it.
      zlvparams_set_dbl(env, run->ticks ? ZLV_PARAM_DETTILIM : ZLV_PARAM_TILIM, L);
      update_progress(env, run, progress_kind, n, m, s0, t, F, R, Y, acc);
      if (run->display >= 1) {
        if (run->progress >= 1) message_printf(env, out, "\nTuning progress: %d%%\n\n", int(run->progress));
        message_printf(env, out, "Test '%s':\n", tests->names[size_t(t)].c_str());
        if (run->display >= 2) {
          paramrw_writeparam_stream(env, out, nullptr, tests->sets[size_t(t)], 0, 0);
          message_printf(env, out, "\n");
        }
        message_flush_channel(out);
      }
      if (call_tuning_callback(env, run) != 0) {
        *tunestat = 1;
        stop = true;
        break;
      }
      // The timer covers the solve alone; reading the file, applying parameters and the callback
      // are not charged to the test.
      TimerRecord rt{};
      zeit_timer_start(env, &rt);
      status = solve_problem(env, e.problem, e);
      const double secs = zeit_elapsed(env, &rt), ticks = zeit_ticks_elapsed(env, &rt);
      if (status != 0) {
        stop = true;
        break;
      }
      // Termination is checked before the outcome is recorded, so an interrupted solve leaves no
      // record that could take part in the comparison.
      const int term = callback_check_termination(env);
      if (term != 0) {
        status = term;
        stop = true;
        break;
      }
      TuneRunRecord made;
      status = record_run(env, e, run, secs, ticks, &made);
      if (status != 0) {
        stop = true;
        break;
      }
      const double M = made.time;
      // R starts at 1e75 or at the earlier best and takes the least finished time. Once it is 0.1
      // or less it is left alone, as tune_run_limit then uses the cap anyway.
      if (tune_status_finished(made.status) && R > 0.1) {
        F = true;
        R = std::min(R, M);
      }
      // An unfinished run also adds the time it used, so a test that keeps running into its limit
      // soon uses up its slack.
      acc[size_t(t)] = run->measure == 1 ? acc[size_t(t)] + M : std::max(acc[size_t(t)], M);
      if (tune_status_aborted(made.status)) {
        *tunestat = 1;
        stop = true;
        break;
      }
      rec = made;
    }
    if (!stop) tune_unload_problem(env, e);
  }
  // This sweep also covers the ways out by break, where the current problem has not been unloaded
  // yet.
  for (TuneProblemEntry &e : list->entries) tune_unload_problem(env, e);
  // Reaching a limit or being aborted is reported through tunestat with status 0, so the records
  // made so far can still be compared. Other codes are returned as errors.
  if (status == 11) {
    *tunestat = 2;
    status = 0;
  } else if (status == 25) {
    *tunestat = 3;
    status = 0;
  } else if (tune_status_aborted(status)) {
    *tunestat = 1;
    status = 0;
  }
  return status;
}

int32_t tune_test_stats(const TuneResults *results, int32_t test, TuneTestStats *out) {
  *out = TuneTestStats{};
  if (results == nullptr || test < 0 || test >= results->test_cap) return 0;
  int32_t N = 0;
  double sum[20] = {};
  for (int32_t h = 0; h < results->nprob; ++h) {
    const TuneRunRecord &r = results->at(test, h);
    if (!r.valid) continue;
    ++N;
    // S0 becomes the share of unfinished runs, and S5 the finished time divided by all valid runs.
    // Four runs, one unfinished and the others taking 10, 20 and 30, give S0 = 0.25 and S5 = 15.
    if (!tune_status_finished(r.status)) sum[0] += 1;
    else sum[5] += r.time;
    sum[10] += double(r.iterations);
    if (r.records < 0) continue;
    // Adding 1 keeps the divisor away from zero. With sum_b = 99, sum_a = 104 and a bound of 109,
    // the three terms are 0.05, 0.05 and 0.1; the last is the sum of the other two.
    const double d = std::fabs(r.sum_b) + 1.0;
    sum[1] += r.gap;
    sum[2] += (r.sum_a - r.sum_b) / d;
    sum[3] += (r.bound - r.sum_a) / d;
    sum[4] += (r.bound - r.sum_b) / d;
    for (int k = 0; k < 4; ++k) sum[6 + k] += r.fig[k];
    sum[11] += double(r.fig5);
    sum[12] += double(r.fig6);
    sum[13] += double(r.records);
    sum[14] += double(r.nodes);
    sum[15] += double(r.inc_figure);
    sum[16] += double(r.inc_id);
    sum[17] += double(r.cut_passes);
    sum[18] += double(r.columns);
    sum[19] += double(r.rows);
  }
  out->n = N;
  if (N > 0)
    for (int k = 0; k < 20; ++k) out->s[k] = sum[k] / N;
  return N;
}

namespace {

// Goals 2 to 4: per problem the reference is the least value over the
// valid runs; a run's value is its gap (goal 2) or its relative distance
// from the reference.
int32_t goal_winner(const TuneResults *res, int32_t n, int32_t measure, int32_t goal) {
  const int32_t m = res->ntest;
  std::vector<double> ref(size_t(std::max(n, 1)), 1e75);
  auto raw = [&](const TuneRunRecord &r) { return goal == 2 ? r.gap : goal == 3 ? r.objective : r.bound; };
  for (int32_t h = 0; h < n; ++h)
    for (int32_t j = 0; j < m; ++j) {
      const TuneRunRecord &r = res->at(j, h);
      if (r.valid) ref[size_t(h)] = std::min(ref[size_t(h)], raw(r));
    }
  if (measure == 1)
    for (double &v : ref) v = std::max(v, 1e-10);
  auto value = [&](const TuneRunRecord &r, int32_t h) {
    if (goal == 2) return measure == 2 ? std::max(1e-10, r.gap) : r.gap;
    return (raw(r) - ref[size_t(h)]) / (std::fabs(ref[size_t(h)]) + 1e-10);
  };
  std::vector<double> agg(size_t(std::max(m, 1)), 0.0);
  std::vector<int32_t> cnt(size_t(std::max(m, 1)), 0);
  for (int32_t j = 0; j < m; ++j)
    for (int32_t h = 0; h < n; ++h) {
      const TuneRunRecord &r = res->at(j, h);
      if (!r.valid) continue;
      const double v = value(r, h);
      // The first value is assigned, not compared with the initial 0, so that a worst case below
      // zero is kept.
      agg[size_t(j)] = cnt[size_t(j)] == 0 ? v : measure == 2 ? std::max(agg[size_t(j)], v) : agg[size_t(j)] + v;
      ++cnt[size_t(j)];
    }
  int32_t winner = -1;
  // Test 0 sets the mark to beat by half a percent: a worst value of 0.10 means another test needs
  // less than about 0.0995. If none gets there the winner stays -1 and no settings are returned.
  if (measure == 2) {
    // No lower threshold on goal values: gaps and relative differences of
    // the best tests lie near 0.
    double best = cnt[0] > 0 ? agg[0] / 1.005 : 1e75;
    for (int32_t j = 0; j < m; ++j)
      if (cnt[size_t(j)] > 0 && agg[size_t(j)] < best) {
        winner = j;
        best = agg[size_t(j)];
      }
    return winner;
  }
  double best = 1e75;
  for (int32_t j = 0; j < m; ++j) {
    if (cnt[size_t(j)] == 0) continue;
    const double mean = agg[size_t(j)] / cnt[size_t(j)];
    // Here there is no margin and test 0 can win itself; on a tie the earlier test stays.
    if (mean < best) {
      best = mean;
      winner = j;
    }
  }
  return winner;
}

}  // namespace

int32_t tune_winner(const TuneResults *res, int32_t n, int32_t measure, int32_t goal) {
  const int32_t m = res != nullptr ? res->ntest : 0;
  if (m <= 0) return -1;
  int32_t eff = goal;
  bool any = false;
  for (int32_t j = 0; j < m; ++j)
    for (int32_t h = 0; h < n; ++h) {
      const TuneRunRecord &r = res->at(j, h);
      if (!r.valid) continue;
      any = true;
      // A single valid run solved by one of these methods turns the goal to 0 for the whole
      // comparison, which is then decided by time.
      if (r.method == 1 || r.method == 2 || r.method == 4) eff = 0;
    }
  if (!any) return -1;
  if (eff >= 2) return goal_winner(res, n, measure, eff);
  int32_t winner = -1;
  bool all_limited = true;
  int32_t counted = 0;
  // Tests are ranked by the geometric mean of their speed-ups over test 0. If test 0 takes 10 and
  // 40 and another test 5 and 10, the ratios are 2 and 4 and the mean is about 2.83.
  if (measure == 1) {
    std::vector<double> prod(size_t(m), 1.0);
    std::vector<int32_t> cnt(size_t(m), 0);
    for (int32_t h = 0; h < n; ++h) {
      const TuneRunRecord &d = res->at(0, h);
      // Without a run of test 0 there is nothing to compare with, so the problem is left out for
      // every test.
      if (!d.valid) continue;
      const double b = std::max(0.05, d.time);
      for (int32_t j = 0; j < m; ++j) {
        const TuneRunRecord &r = res->at(j, h);
        if (!r.valid) continue;
        // An unfinished run counts as ten times slower than test 0, however long it ran. The floor
        // of 0.05 makes very short times equal and avoids dividing by zero.
        prod[size_t(j)] *= tune_status_finished(r.status) ? b / std::max(0.05, r.time) : 0.1;
        ++cnt[size_t(j)];
        ++counted;
        if (!tune_status_time_limited(r.status)) all_limited = false;
      }
    }
    double best = 0.0;
    for (int32_t j = 0; j < m; ++j) {
      if (cnt[size_t(j)] == 0) continue;
      const double g = std::exp(std::log(prod[size_t(j)]) / cnt[size_t(j)]);
      // The first test with runs is taken at once; a later one replaces it only with a mean more
      // than half a percent higher, so near ties keep the earlier test.
      if (g > 1.005 * best) {
        winner = j;
        best = g;
      }
    }
  } else {
    std::vector<double> worst(size_t(m), 0.0);
    std::vector<int32_t> unfinished(size_t(m), 0), cnt(size_t(m), 0);
    for (int32_t j = 0; j < m; ++j)
      for (int32_t h = 0; h < n; ++h) {
        const TuneRunRecord &r = res->at(j, h);
        if (!r.valid) continue;
        ++cnt[size_t(j)];
        ++counted;
        if (!tune_status_time_limited(r.status)) all_limited = false;
        if (tune_status_finished(r.status)) {
          worst[size_t(j)] = std::max(worst[size_t(j)], std::max(0.05, r.time));
        } else {
          // One unfinished run puts the test at 1e75, and later finished times cannot lower it
          // because they enter through a maximum.
          worst[size_t(j)] = 1e75;
          ++unfinished[size_t(j)];
        }
      }
    double best = worst[0] / 1.005;
    for (int32_t j = 0; j < m; ++j)
      if (cnt[size_t(j)] > 0 && worst[size_t(j)] < best && worst[size_t(j)] > 0.1) {
        winner = j;
        best = worst[size_t(j)];
      }
    // When test 0 is unfinished its mark is 1e75 / 1.005, still above 1e74. Being here means that
    // no test beat it with a complete set of runs, so the fewest unfinished runs decide, the
    // earlier test winning ties.
    if (best > 1e74) {
      int32_t fewest = 2100000000;
      for (int32_t j = 0; j < m; ++j)
        if (cnt[size_t(j)] > 0 && unfinished[size_t(j)] < fewest) {
          fewest = unfinished[size_t(j)];
          winner = j;
        }
    }
  }
  // If every counted run hit a time limit, the times say nothing about the tests, so the remaining
  // gaps decide instead.
  if (counted > 0 && all_limited && eff == 0) return goal_winner(res, n, measure, 2);
  return winner;
}

int tune_compare(ZLVENV *env, const TuneResults *res, int32_t n, bool ticks, int32_t measure, int32_t goal,
                 int32_t display, ZLVPARAMSET **result) {
  // A set already in *result is freed first, so the pointer must be null or a set this function
  // may free. When there is no winner it is not filled again.
  if (*result != nullptr) paramset_free(env, result);
  if (res == nullptr) return 0;
  const int32_t w = tune_winner(res, n, measure, goal);
  if (w < 0) return 0;
  if (w >= res->tests->count()) return 1003;
  int st = 0;
  ZLVPARAMSET *copy = paramset_create(env, &st);
  if (copy == nullptr) return st != 0 ? st : 1001;
  // The caller gets its own copy, as the sets in the test list are freed together with that list.
  st = paramset_copy(env, copy, res->tests->sets[size_t(w)]);
  if (st != 0) {
    paramset_free(env, &copy);
    return st;
  }
  *result = copy;
  if (display == 0) return 0;
  // The total is scaled up to all problems: two valid runs out of three that sum to 30 are shown
  // as 45.
  auto summary = [&](int32_t j, bool *complete) {
    double sum = 0.0;
    int32_t valid = 0, unfinished = 0;
    for (int32_t h = 0; h < n; ++h) {
      const TuneRunRecord &r = res->at(j, h);
      if (!r.valid) continue;
      ++valid;
      sum += r.time;
      if (!tune_status_finished(r.status)) ++unfinished;
    }
    *complete = valid > 0 && unfinished == 0;
    return valid > 0 ? sum / valid * n : 1e75 * n;
  };
  const char *label = ticks ? "Deterministic time" : "Time";
  const char *unit = ticks ? "ticks" : "sec.";
  ZLVCHNL *out = env->chnl_results;
  bool c0 = false, cw = false;
  const double v0 = summary(0, &c0), vw = summary(w, &cw);
  message_printf(env, out, "\n");
  // With unfinished runs the sum is a lower bound on the real time, hence the ">=" form.
  message_printf(env, out, c0 ? "Default test: %s = %.2f %s\n" : "Default test: %s >= %.2f %s\n", label, v0, unit);
  bool any_unfinished = false;
  for (int32_t h = 0; h < n; ++h) {
    const TuneRunRecord &r = res->at(w, h);
    if (r.valid && !tune_status_finished(r.status)) any_unfinished = true;
  }
  message_printf(env, out, !any_unfinished ? "Best test: '%s'  %s = %.2f %s\n\n" : "Best test: '%s'  %s >= %.2f %s\n\n",
                 res->tests->names[size_t(w)].c_str(), label, vw, unit);
  return 0;
}
