// Tuning entries and driver: the fixed set, the problem list (the caller's
// problem with its permuted repeat copies, or the problems read from
// files), and the driver that fixes the limits and the base set and hands
// the list to the test design of its class.
#include "zelvo/analysis/tune.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/uset.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/freezer.h"
#include "zelvo/fileio/load_util.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpqrychg.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr int kGoalParam = 1119;
constexpr int kPermuteSeedParam = 1088;
constexpr int kReadFlagParam = 1117;
constexpr int kPresolveMessagesParam = 1043;

// The caller's fixed parameters as one set; null when nothing is fixed.
int build_fixed(ZLVENV *env, int intcnt, const int *intnum, const int *intval, int dblcnt,
                const int *dblnum, const double *dblval, int strcnt, const int *strnum,
                const char *const *strval, ZLVPARAMSET **fixed) {
  *fixed = nullptr;
  // Nothing fixed counts as success with a null set, which tune_driver tests for before it looks
  // up limits. check_counts has to run first: with a negative count, 2 and -2 would cancel and
  // real settings would be dropped.
  if (intcnt + dblcnt + strcnt <= 0) return 0;
  int st = 0;
  *fixed = paramset_from_arrays(env, intcnt, intnum, intval, 0, nullptr, nullptr, dblcnt, dblnum, dblval,
                                strcnt, strnum, strval, &st);
  // A failure status may come with a set already made. It is freed here because the callers return
  // at once on failure and would not free it.
  if (st != 0) paramset_free(env, fixed);
  if (*fixed == nullptr) return st != 0 ? st : 1001;
  return 0;
}

// Negative counts (1003) are found before missing arrays (1004). An array may be null as long as
// its count is 0.
int check_counts(int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum,
                 const double *dblval, int strcnt, const int *strnum, const char *const *strval) {
  if (intcnt < 0 || dblcnt < 0 || strcnt < 0) return 1003;
  if (intcnt > 0 && (intnum == nullptr || intval == nullptr)) return 1004;
  if (dblcnt > 0 && (dblnum == nullptr || dblval == nullptr)) return 1004;
  if (strcnt > 0 && (strnum == nullptr || strval == nullptr)) return 1004;
  return 0;
}

// Every parameter at its default but the screen output.
int reset_keeping_screen(ZLVENV *env) {
  // Read before the reset, which would otherwise overwrite the value that is to be kept.
  const int32_t screen = zlvparams_int_or(env, ZLV_PARAM_SCRIND, 0);
  int s = uset_setdefaults(env);
  if (s == 0) s = zlvparams_set_int(env, ZLV_PARAM_SCRIND, screen);
  return s;
}

// Installs the tuning's outcome: the defaults (screen output kept), then
// the fixed set, then the winner's set.
int install_result(ZLVENV *env, ZLVCPARAMSETptr fixed, ZLVCPARAMSETptr result) {
  // Later sets win: where the fixed set and the winner's set name the same parameter, the winner's
  // value stands. A failing step ends the chain and leaves the earlier steps in force.
  int s = reset_keeping_screen(env);
  if (s == 0) s = paramset_apply(env, fixed);
  if (s == 0) s = paramset_apply(env, result);
  return s;
}

// The file name as printed: converted from Latin-1 to UTF-8.
std::string printable(ZLVENV *env, const std::string &name) {
  char *u = nullptr;
  // A name that cannot be converted is printed as it came, so a conversion failure never fails the
  // tuning.
  if (zlvicu_latin1_to_utf8(env, name.c_str(), &u) != 0 || u == nullptr) return name;
  std::string out;
  // The assignment can throw, and u is not owned by any object, so it is freed on both ways out.
  // The caller, tune_problist_add_file, turns a std::bad_alloc into 1001.
  try {
    out = u;
  } catch (...) {
    zlvsys_free(env->allocator, &u);
    throw;
  }
  zlvsys_free(env->allocator, &u);
  return out;
}

// Holds the problem's busy count up for one scope, early returns and exceptions included. It is a
// count and not a flag, so guards may nest. The problem must outlive the guard, since the
// destructor writes to it.
struct Busy {
  ZLVLP *lp;
  explicit Busy(ZLVLP *p) : lp(p) { ++lp->busy_count; }
  ~Busy() { --lp->busy_count; }
};

}  // namespace

// Measures lp, stores the figures in e and folds the problem's class into the list's flags. The
// entry does not get the problem pointer here: callers that keep the problem loaded set it on
// entries.back() afterwards, while file entries stay without one.
int tune_problist_add(ZLVENV *env, TuneProblemList *list, ZLVLP *lp, TuneProblemEntry e) {
  // Entries come one at a time, so bit 30 is first set when the list holds 1073741824 of them;
  // from there on, adding is refused with 1001.
  if ((list->count() & (1 << 30)) != 0) return 1001;
  int st = 0;
  e.cols = query_numcols(env, lp);
  e.rows = query_numrows(env, lp);
  e.nnz = query_getnumnz(env, lp, &st);
  e.indicators = mipivar_numindconstrs(env, lp);
  e.qconstrs = socpqry_numqconstrs(env, lp);
  e.ints = mipquery_getnumint(env, lp);
  e.bins = mipquery_getnumbin(env, lp);
  e.semis = mipquery_getnumsemicont(env, lp) + mipquery_getnumsemiint(env, lp);
  e.sos = mipquery_numsos(env, lp);
  // The sum is taken before the comparison, so a single SOS or indicator constraint makes the
  // problem a MIP even when it has no integer column.
  e.is_mip = e.sos + e.ints + e.bins + e.semis + e.indicators > 0 ? 1 : 0;
  e.is_qcp = e.qconstrs > 0 ? 1 : 0;
  int qs = 0;
  e.has_qp = qpqrychg_getnumqpnz(env, lp, &qs) > 0 ? 1 : 0;
  // The all_ flags are cleared for good by the first problem that lacks the property, and
  // any_non_lp is set for good by the first that has one. A plain LP followed by a linear MIP
  // gives all_mip, all_qcp and all_qp 0 and any_non_lp 1, a mixture tune_driver refuses with 1730.
  list->all_mip &= e.is_mip;
  list->all_qcp &= e.is_qcp;
  list->all_qp &= e.has_qp;
  list->any_non_lp |= (e.is_mip | e.is_qcp | e.has_qp);
  list->entries.push_back(std::move(e));
  return 0;
}

// The pre-optimisation check of the environment has nothing to refuse;
// the model-assistance hook runs on the problem.
int tune_problist_add_problem(ZLVENV *env, TuneProblemList *list, ZLVLP *lp) {
  int s = zlvmodelasst_before_optimize(env, lp);
  if (s == 0) s = tune_problist_add(env, list, lp, TuneProblemEntry{});
  // The pointer is borrowed: the list does not take over the problem, which its creator still has
  // to free.
  if (s == 0) list->entries.back().problem = lp;
  return s;
}

// Reads the file once just to measure and classify it, then frees the problem again. The entry
// keeps the name and type, from which tune_load_problem can bring the problem back when it is
// needed.
int tune_problist_add_file(ZLVENV *env, TuneProblemList *list, const char *name, const char *type) {
  TuneProblemEntry e;
  e.file = name;
  e.from_file = true;
  if (type != nullptr) {
    e.type = type;
    e.has_type = true;
  }
  int st = 0;
  ZLVLP *lp = load_createprob(env, &st, "");
  if (lp == nullptr) return st != 0 ? st : 1001;
  // The problem read here is freed however the reading ends, a failing
  // standard allocation included.
  int s = 0;
  try {
    message_printf(env, env->chnl_results, "\nReading problem '%s' for tuning.\n", printable(env, e.file).c_str());
    s = rwutil_readcopyprob(env, lp, e.file.c_str(), e.has_type ? e.type.c_str() : nullptr);
    if (s == 0) {
      // The inner block ends the guard before load_freeprob below, so the count is lowered while
      // the problem still exists.
      Busy busy(lp);
      s = zlvmodelasst_before_optimize(env, lp);
      // The entry is moved away here, so the file name and type must not be used after this line;
      // the message and the reading come first.
      if (s == 0) s = tune_problist_add(env, list, lp, std::move(e));
    }
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  load_freeprob(env, &lp);
  return s;
}

// Adds permuted clones of lp to the list. The repeat number includes the original: 5 gives the
// four copies copy1 to copy4, and anything below 2 gives none. The caller owns what lands in
// copies, also when this returns a failure.
int tune_make_repeat_copies(ZLVENV *env, ZLVLP *lp, int32_t repeat, TuneProblemList *list,
                            std::vector<ZLVLP *> *copies) {
  if (repeat < 2) return 0;
  // The caller's seed is kept and put back at the end. Each copy raises the seed by one before it
  // is permuted, so copy1 uses 512 and copy2 uses 513, whatever seed the caller had set.
  const int32_t seed = zlvparams_int_or(env, kPermuteSeedParam, 0);
  zlvparams_set_int(env, kPermuteSeedParam, 511);
  const int32_t general =
      mipbblin_gc_count(env, lp, 7) + mipbblin_gc_count(env, lp, 8) + mipbblin_gc_count(env, lp, 9);
  int s = 0;
  // This case is not an error: the status stays 0 and the tuning goes on with the one problem.
  if (general > 0) {
    message_printf(env, env->chnl_warning, "Warning:  no tuning repeats due to general constraints.\n");
  } else {
    for (int32_t c = 1; c < repeat && s == 0; ++c) {
      int st = 0;
      ZLVLP *copy = load_clone_problem_for_node(env, lp, 0, &st);
      if (copy == nullptr) {
        s = st != 0 ? st : 1001;
        break;
      }
      // Handed over before the steps that can fail, so that the caller's cleanup also frees a copy
      // that could not be named or permuted.
      copies->push_back(copy);
      char name[32];
      std::snprintf(name, sizeof name, "copy%d", c);
      s = uchange_chgprobname(env, copy, name);
      zlvparams_set_int(env, kPermuteSeedParam, zlvparams_int_or(env, kPermuteSeedParam, 0) + 1);
      if (s == 0) s = load_permute(env, copy);
      if (s == 0) {
        // This count outlives the method, unlike that of a Busy guard; tuneparam_body lowers it
        // just before it frees the copy.
        ++copy->busy_count;
        s = tune_problist_add(env, list, copy, TuneProblemEntry{});
        if (s == 0) list->entries.back().problem = copy;
      }
    }
  }
  // Reached after a failed copy too, since the loop is left by break or by its status test and not
  // by a return.
  zlvparams_set_int(env, kPermuteSeedParam, seed);
  return s;
}

// ---- Driver ----------------------------------------------------------------------

namespace {

// Builds the settings that tune_driver hands to the tests as their base. *out is written only on
// success, so the driver's pointer stays null after a failure.
int build_base(ZLVENV *env, int32_t display, ZLVPARAMSET **out) {
  int st = 0;
  ZLVPARAMSET *b = paramset_create(env, &st);
  if (b == nullptr) return st != 0 ? st : 1001;
  int s = paramset_addint(env, b, ZLV_PARAM_ADVIND, 0);
  if (s == 0) s = paramset_addint(env, b, ZLV_PARAM_TUNINGDISPLAY, display);
  if (s == 0) s = paramset_addint(env, b, ZLV_PARAM_SOLNPOOLCAPACITY, 0);
  const int shown[5] = {ZLV_PARAM_SIMDISPLAY, ZLV_PARAM_BARDISPLAY, ZLV_PARAM_MIPDISPLAY, ZLV_PARAM_NETDISPLAY,
                        ZLV_PARAM_SIFTDISPLAY};
  // From display level 3 on, the caller's own display settings are carried into the runs; below it
  // they are all 0. The values are read from the live environment, so this must run before the
  // driver's reset.
  for (int k = 0; k < 5 && s == 0; ++k)
    s = paramset_addint(env, b, shown[k], display >= 3 ? zlvparams_int_or(env, shown[k], 0) : 0);
  if (s == 0 && display < 3) s = paramset_addint(env, b, kPresolveMessagesParam, 0);
  if (s != 0) {
    paramset_free(env, &b);
    return s;
  }
  *out = b;
  return 0;
}

}  // namespace

// Runs the whole tuning in a borrowed environment: push the limits, save the parameters, read the
// tuning settings, reset, run the tests of the list's class, and undo all of it. The winner comes
// back as a set in *result and is not installed here.
int tune_driver(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr fixed, ZLVPARAMSET **result,
                int32_t *tunestat) {
  *result = nullptr;
  LimitFrame frame{};
  // The frame takes the limits that are in force now, before the parameters change. As it lives on
  // this stack, each way out has to pop it, the early return below included.
  callback_limits_push(env, &frame, zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75),
                       zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75));
  EnvParamSnapshot *snap = nullptr;
  int s = env_save_params(env, &snap);
  if (s != 0) {
    callback_limits_pop(env);
    return s;
  }
  // Kept beside the snapshot and written back by hand after the parameters are restored.
  const int32_t callback_state = env->callback_state;
  ZLVPARAMSET *base = nullptr;
  // A throwing allocation in the tests ends the call with 1001 through the
  // restore below: the parameters come back and the limit frame, which
  // lives on this stack, is popped.
  try {
    zlvparams_set_str(env, ZLV_PARAM_INTSOLFILEPREFIX, "");
    double v = 0.0;
    // A finite time limit in the fixed set takes the place of the tuning limit of the same kind.
    // Fixing 60 seconds makes the tuning limit 60, so run.ticks is false and run.cap becomes 60.
    // Values from 1e74 on count as no limit and change nothing.
    if (fixed != nullptr) {
      if (paramset_getdbl(env, fixed, ZLV_PARAM_TILIM, &v) == 0 && v < 1e74)
        zlvparams_set_dbl(env, ZLV_PARAM_TUNINGTILIM, v);
      if (paramset_getdbl(env, fixed, ZLV_PARAM_DETTILIM, &v) == 0 && v < 1e74)
        zlvparams_set_dbl(env, ZLV_PARAM_TUNINGDETTILIM, v);
    }
    TuneRunEnv run;
    // Wall-clock time wins whenever its tuning limit is finite; otherwise the runs are measured in
    // deterministic ticks. With both limits at 1e75, ticks is true and the cap becomes 1e7, so a
    // run is not left without a cap.
    run.ticks = !(zlvparams_dbl_or(env, ZLV_PARAM_TUNINGTILIM, 1e75) < 1e75);
    if (run.ticks && zlvparams_dbl_or(env, ZLV_PARAM_TUNINGDETTILIM, 1e75) >= 1e75)
      zlvparams_set_dbl(env, ZLV_PARAM_TUNINGDETTILIM, 1e7);
    // Legacy callbacks are cleared for the call (one warning when any was
    // set); the tuning callback stays. The saved blocks bring them back.
    callback_warn_ignored_in_tuning(env, 1);
    run.tilim = zlvparams_dbl_or(env, ZLV_PARAM_TILIM, 1e75);
    run.dettilim = zlvparams_dbl_or(env, ZLV_PARAM_DETTILIM, 1e75);
    run.measure = zlvparams_int_or(env, ZLV_PARAM_TUNINGMEASURE, 1);
    run.goal = zlvparams_int_or(env, kGoalParam, 0);
    run.display = zlvparams_int_or(env, ZLV_PARAM_TUNINGDISPLAY, 1);
    run.cap = run.ticks ? zlvparams_dbl_or(env, ZLV_PARAM_TUNINGDETTILIM, 1e7)
                        : zlvparams_dbl_or(env, ZLV_PARAM_TUNINGTILIM, 1e75);
    // Must come before the reset below, because it copies display settings that the reset would
    // put back to their defaults.
    s = build_base(env, run.display, &base);
    TimerRecord timer{};
    // A full reset: the caller's time limits and random seed do not reach
    // the runs (the limit frame bounds the whole call); the tuning's own
    // settings were read above.
    if (s == 0) s = reset_keeping_screen(env);
    // Applied after the reset, which would otherwise wipe the fixed values. A null set is passed
    // on here when nothing was fixed.
    if (s == 0) s = paramset_apply(env, fixed);
    if (s == 0) {
      zeit_timer_start(env, &timer);
      // The timer lives in this try block, as run does, so the pointer must not be kept beyond the
      // tests.
      run.timer = &timer;
      const bool goal_ok = run.goal == 0 || run.goal == 1;
      // LP and QP tests take only goals 0 and 1; the refusal is reported here.
      const auto refuse_goal = [env] {
        message_printf(env, env->chnl_error, "Illegal tuning goal");
        message_flush_channel(env->chnl_error);
        return -1;
      };
      // The order of the cases matters: a list made up of MIPs is taken here even when the
      // problems also have quadratic parts, so the cases below deal only with lists that hold at
      // least one continuous problem or a mixture.
      if (list->all_mip) {
        s = tune_mip_tests(env, list, base, fixed, &run, result, tunestat);
      } else if (!list->any_non_lp) {
        if (!goal_ok) {
          s = refuse_goal();
        } else {
          s = tune_lp_tests(env, list, base, fixed, &run, result, tunestat);
        }
      } else if (!list->all_qp) {
        // Some problem here lacks a quadratic objective. Unless all of them have quadratic
        // constraints, the classes are mixed and 1730 results.
        if (!list->all_qcp) s = 1730;
      } else if (!list->all_qcp) {
        if (!goal_ok) {
          s = refuse_goal();
        } else {
          // Lists with quadratic objectives have no test method of their own like the two above;
          // the tests are set up, run and compared right here. Each step needs the one before, so
          // the status is carried along, and the table and the tests are freed whatever it is.
          TuneTestList tests;
          int32_t method = -1;
          s = tune_testlist_init(env, &tests, base, fixed);
          if (s == 0) s = tune_qp_tests(env, list, &tests, &method);
          TuneResults *table = nullptr;
          if (s == 0) s = tune_run_tests(env, list, &tests, 1, 0, &run, -1, &table, tunestat);
          if (s == 0)
            s = tune_compare(env, table, list->count(), run.ticks, run.measure, run.goal, run.display, result);
          tune_results_free(&table);
          tune_testlist_free(env, &tests);
        }
      }
    }
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  // Normal and failed runs meet here, so the cleanup is written once. The snapshot is restored
  // before it is freed.
  env_restore_params(env, snap);
  env_free_param_snapshot(env, &snap);
  env->callback_state = callback_state;
  paramset_free(env, &base);
  // A set is handed out only together with status 0, so a caller never has to free one after a
  // failure.
  if (s != 0 && *result != nullptr) paramset_free(env, result);
  callback_limits_pop(env);
  return s;
}

// ---- Entries ----------------------------------------------------------------------

namespace {

int tuneparam_body(ZLVENV *env, ZLVLP *lp, int intcnt, const int *intnum, const int *intval, int dblcnt,
                   const int *dblnum, const double *dblval, int strcnt, const int *strnum,
                   const char *const *strval, int *tunestat) {
  if (!ouris_is_problem(lp)) return 1009;
  // From here on, every return lowers the count again. The advanced start is discarded before the
  // arguments are checked, so that step has happened even when the call is then refused with 1004.
  Busy busy(lp);
  stubs_discard_advanced_start(env, lp);
  if (tunestat == nullptr) return 1004;
  *tunestat = 0;
  const int32_t repeat = zlvparams_int_or(env, ZLV_PARAM_TUNINGREPEAT, 1);
  int s = check_counts(intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval);
  if (s != 0) return s;
  ZLVPARAMSET *fixed = nullptr;
  if ((s = build_fixed(env, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval, &fixed)) != 0)
    return s;
  // Since the fixed set may exist by now, failures are carried in s instead of being returned. The
  // remaining steps are skipped and control falls through to the frees at the end.
  if (!ouris_is_single_problem(lp)) s = 1023;
  if (s == 0) s = cache_sync_lp(env, lp);
  TuneProblemList list;
  std::vector<ZLVLP *> copies;
  if (s == 0) s = tune_problist_add_problem(env, &list, lp);
  if (s == 0) s = tune_make_repeat_copies(env, lp, repeat, &list, &copies);
  ZLVPARAMSET *result = nullptr;
  if (s == 0) s = stubs_tune(env, &list, fixed, &result, tunestat);
  // The driver has put the caller's parameters back by now; only this step changes them for good,
  // and only after a successful tuning.
  if (s == 0) s = install_result(env, fixed, result);
  if (s == 0) s = zlvmodelasst_after_optimize(env, lp);
  for (ZLVLP *&c : copies) {
    // The test is needed because a copy whose naming or permuting failed was freed of further
    // steps before its count was raised.
    if (c->busy_count > 0) --c->busy_count;
    load_freeprob(env, &c);
  }
  paramset_free(env, &result);
  paramset_free(env, &fixed);
  return s;
}

int probset_body(ZLVENV *env, int filecnt, const char *const *filename, const char *const *filetype,
                 int intcnt, const int *intnum, const int *intval, int dblcnt, const int *dblnum,
                 const double *dblval, int strcnt, const int *strnum, const char *const *strval,
                 int *tunestat) {
  if (tunestat == nullptr) return 1004;
  *tunestat = 0;
  if (filecnt < 0) return 1003;
  int s = check_counts(intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval);
  if (s != 0) return s;
  // A null name array is accepted when the file count is 0.
  if (filecnt > 0 && filename == nullptr) return 1004;
  ZLVPARAMSET *fixed = nullptr;
  if ((s = build_fixed(env, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval, &fixed)) != 0)
    return s;
  TuneProblemList list;
  ZLVPARAMSET *result = nullptr;
  // A standard allocation failing in here still frees the two sets and
  // every problem loaded for a file entry.
  try {
    for (int k = 0; k < filecnt && s == 0; ++k) {
      // Names are checked as the loop reaches them, so the files before a null name have already
      // been read when 1004 is returned.
      if (filename[k] == nullptr) {
        s = 1004;
        break;
      }
      // The type is optional twice over: the whole array may be null, or just the entry of one
      // file.
      s = tune_problist_add_file(env, &list, filename[k], filetype != nullptr ? filetype[k] : nullptr);
    }
    if (s == 0) s = stubs_tune(env, &list, fixed, &result, tunestat);
    if (s == 0) s = install_result(env, fixed, result);
    if (s == 0 && zlvmodelasst_is_active(env)) {
      // File entries are loaded again one at a time, so that the problems do not all have to be in
      // memory together. The hook's status is looked at only after the unload, which therefore
      // also happens when the hook fails.
      for (TuneProblemEntry &e : list.entries) {
        s = tune_load_problem(env, e);
        if (s != 0) break;
        s = zlvmodelasst_after_optimize(env, e.problem);
        tune_unload_problem(env, e);
        if (s != 0) break;
      }
    }
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  // Catches entries that a failure or exception left loaded. Entries already unloaded above pass
  // through a second time, so tune_unload_problem has to accept them.
  for (TuneProblemEntry &e : list.entries) tune_unload_problem(env, e);
  paramset_free(env, &result);
  paramset_free(env, &fixed);
  return s;
}

}  // namespace

int tune_tuneparam(ZLVENV *env, ZLVLP *lp, int intcnt, const int *intnum, const int *intval, int dblcnt,
                   const int *dblnum, const double *dblval, int strcnt, const int *strnum,
                   const char *const *strval, int *tunestat) {
  // The body uses standard containers and strings, whose allocations can throw; callers of this
  // entry get status 1001 instead of a std::bad_alloc.
  try {
    return tuneparam_body(env, lp, intcnt, intnum, intval, dblcnt, dblnum, dblval, strcnt, strnum, strval,
                          tunestat);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int tune_tuneparamprobset(ZLVENV *env, int filecnt, const char *const *filename,
                          const char *const *filetype, int intcnt, const int *intnum, const int *intval,
                          int dblcnt, const int *dblnum, const double *dblval, int strcnt,
                          const int *strnum, const char *const *strval, int *tunestat) {
  // The body turns allocation failures in its main part into 1001 itself; this covers the
  // statements outside its own try block.
  try {
    return probset_body(env, filecnt, filename, filetype, intcnt, intnum, intval, dblcnt, dblnum, dblval,
                        strcnt, strnum, strval, tunestat);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
