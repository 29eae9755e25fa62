// Tuning test designs for linear, continuous quadratic and mixed-integer
// sets: which tests to try, decided from the statistics of the first runs,
// and the test list they grow.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelvo/analysis/tune.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/zlvparams.h"

// ---- Test lists ------------------------------------------------------------------

namespace {

// A null source gives an empty set. On failure the output stays null and the half-made copy is
// freed, so the caller has nothing to clean up.
int copy_set(ZLVENV *env, ZLVCPARAMSETptr src, ZLVPARAMSET **out) {
  *out = nullptr;
  int st = 0;
  ZLVPARAMSET *s = paramset_create(env, &st);
  if (s == nullptr) return st != 0 ? st : 1001;
  if (src != nullptr && (st = paramset_copy(env, s, src)) != 0) {
    paramset_free(env, &s);
    return st;
  }
  *out = s;
  return 0;
}

}  // namespace

int32_t tune_set_size(ZLVCPARAMSETptr set) {
  if (set == nullptr) return 0;
  return set->ints.count + set->longs.count + set->dbls.count + set->strs.count;
}

// A null base becomes an empty set, while a null fixed set is not copied at all. If the second
// copy fails, the first stays in the list, so tune_testlist_free is needed after a failure too.
int tune_testlist_init(ZLVENV *env, TuneTestList *list, ZLVCPARAMSETptr base, ZLVCPARAMSETptr fixed) {
  int s = copy_set(env, base, &list->base);
  if (s == 0 && fixed != nullptr) s = copy_set(env, fixed, &list->fixed);
  return s;
}

void tune_testlist_free(ZLVENV *env, TuneTestList *list) {
  for (ZLVPARAMSET *&p : list->sets) paramset_free(env, &p);
  list->sets.clear();
  list->names.clear();
  paramset_free(env, &list->base);
  paramset_free(env, &list->fixed);
}

// Stores a copy and then empties the caller's set, which is what lets Builder and the staged
// design fill the same set again for the next test. On failure the set keeps its contents. Names
// are cut to 31 characters.
int tune_testlist_add(ZLVENV *env, TuneTestList *list, ZLVPARAMSET *set, const char *name) {
  // The bit is first set at 2^30 tests, so the list is refused further growth well before a 32-bit
  // count could overflow.
  if ((list->count() & (1 << 30)) != 0) return 1001;
  ZLVPARAMSET *copy = nullptr;
  const int s = copy_set(env, set, &copy);
  if (s != 0) return s;
  list->sets.push_back(copy);
  list->names.emplace_back(std::string(name).substr(0, 31));
  paramset_clear(set);
  return 0;
}

// A fixed parameter is skipped and reported as success. Tests can therefore end up with fewer
// settings than their name suggests, or with none, which is why callers check tune_set_size before
// adding.
int tune_add_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int id, int64_t value) {
  if (paramset_contains(list->fixed, id)) return 0;
  int type = 0;
  zlvparams_gettype(env, id, &type);
  if (type == PARAMTYPE_LONG) return paramset_addlong(env, set, id, value);
  // Values for parameters not of the long type are narrowed to 32 bits, so they must fit.
  return paramset_addint(env, set, id, int32_t(value));
}

int tune_add_dbl_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int id, double value) {
  if (paramset_contains(list->fixed, id)) return 0;
  return paramset_adddbl(env, set, id, value);
}

namespace {

// A working set with its settings entered one after another; the first
// failure sticks.
struct Builder {
  ZLVENV *env;
  TuneTestList *list;
  ZLVPARAMSET *set = nullptr;
  int status = 0;
  Builder(ZLVENV *e, TuneTestList *l) : env(e), list(l) {
    int st = 0;
    set = paramset_create(env, &st);
    if (set == nullptr) status = st != 0 ? st : 1001;
  }
  ~Builder() { paramset_free(env, &set); }
  Builder &i(int id, int64_t v) {
    if (status == 0) status = tune_add_setting(env, list, set, id, v);
    return *this;
  }
  Builder &d(int id, double v) {
    if (status == 0) status = tune_add_dbl_setting(env, list, set, id, v);
    return *this;
  }
  // Adds the test; a test other than a design's first is dropped when all
  // its parameters were fixed.
  void add(const char *name, bool first = false) {
    // Since a successful add empties the set, each chain that follows starts from nothing and must
    // name all its settings again.
    if (status != 0) return;
    if (!first && tune_set_size(set) == 0) return;
    status = tune_testlist_add(env, list, set, name);
  }
};

double stat_cap(const TuneRunEnv *run) { return run->cap; }

}  // namespace

// ---- Linear sets -------------------------------------------------------------------

int32_t tune_lp_winner(const TuneResults *table, int32_t phase1) {
  // Relies on the order in tune_lp_tests, with the dual test at index 0 and the primal test at
  // index 1. Returns 1 for primal, 2 for dual, 0 when another method is clearly better, and -1
  // when either of the two has no results.
  TuneTestStats d{}, p{};
  tune_test_stats(table, 0, &d);
  tune_test_stats(table, 1, &p);
  if (d.n == 0 || p.n == 0) return -1;
  // A full tie goes to dual.
  const int32_t winner = (p.s[0] < d.s[0] || (p.s[0] == d.s[0] && p.s[5] < d.s[5])) ? 1 : 2;
  const double Uw = winner == 1 ? p.s[0] : d.s[0], Tw = winner == 1 ? p.s[5] : d.s[5];
  for (int32_t k = 2; k < phase1; ++k) {
    TuneTestStats o{};
    if (tune_test_stats(table, k, &o) == 0) continue;
    // With equal s[0] the other method must be more than 1.5 times better: against 60 a value of
    // 39 is enough, but 40 is not.
    if (o.s[0] < Uw || (o.s[0] == Uw && 1.5 * o.s[5] < Tw)) return 0;
  }
  return winner;
}

int tune_lp_tests(ZLVENV *env, const TuneProblemList *plist, ZLVCPARAMSETptr base, ZLVCPARAMSETptr fixed,
                  TuneRunEnv *run, ZLVPARAMSET **result, int32_t *tunestat) {
  TuneTestList list;
  TuneResults *table = nullptr;
  int s = tune_testlist_init(env, &list, base, fixed);
  Builder b(env, &list);
  if (s == 0) s = b.status;
  int32_t fixed_method = -1;
  const bool method_fixed = paramset_contains(fixed, ZLV_PARAM_LPMETHOD) != 0;
  if (s == 0) {
    // With the method fixed there is nothing to choose between, so one test stands for the first
    // phase and the fixed value decides which pricing tests follow.
    if (method_fixed) {
      paramset_getint(env, fixed, ZLV_PARAM_LPMETHOD, &fixed_method);
      b.add("defaults", true);
    } else {
      // Added with no settings; the flag keeps it from being dropped, which would shift the
      // positions that tune_lp_winner reads.
      b.add("dual", true);
      b.i(ZLV_PARAM_LPMETHOD, 1).add("primal");
      b.i(ZLV_PARAM_LPMETHOD, 4).add("barrier");
      double ratio = 0.0, cols = 0.0;
      const int32_t n = plist->count();
      for (const TuneProblemEntry &e : plist->entries) {
        // The added 1 avoids a division by zero for a problem without rows. A single problem with
        // 9999 rows and 200000 columns has a ratio of 20 and gets the sifting test.
        ratio += double(e.cols) / (double(e.rows) + 1.0);
        cols += e.cols;
      }
      if (n > 0 && ratio / n > 10 && cols / n > 100000) b.i(ZLV_PARAM_LPMETHOD, 5).add("sifting");
      b.i(ZLV_PARAM_LPMETHOD, 3).add("network");
    }
    s = b.status;
  }
  // Marks where the second phase starts, so that the tests already run are not run again.
  const int32_t phase1 = list.count();
  if (s == 0) s = tune_run_tests(env, plist, &list, 1, 0, run, -2, &table, tunestat);
  bool compare = s == 0;
  // Only methods 1 and 2 have pricing tests; any other fixed method gives 0 and skips the second
  // phase.
  int32_t winner = method_fixed ? (fixed_method == 1 ? 1 : fixed_method == 2 ? 2 : 0) : 0;
  if (s == 0 && !method_fixed) {
    winner = tune_lp_winner(table, phase1);
    // Without results for both dual and primal nothing is compared, and result is left as the
    // caller passed it.
    if (winner < 0) {
      compare = false;
      winner = 0;
    }
  }
  // A limit in the first phase skips the second, but the comparison below still takes place.
  if (compare && *tunestat == 0 && (winner == 1 || winner == 2)) {
    if (winner == 2) {
      b.i(ZLV_PARAM_DPRIIND, 2).add("dual_steep1");
      b.i(ZLV_PARAM_DPRIIND, 3).add("dual_steep2");
      b.i(ZLV_PARAM_DPRIIND, 5).add("dual_devex");
    } else {
      // The method is entered for each primal test, because the set was emptied by the previous
      // add. The dual tests leave it out, as the first test did.
      b.i(ZLV_PARAM_LPMETHOD, 1).i(ZLV_PARAM_PPRIIND, 1).add("primal_devex");
      b.i(ZLV_PARAM_LPMETHOD, 1).i(ZLV_PARAM_PPRIIND, -1).add("primal_partial");
      b.i(ZLV_PARAM_LPMETHOD, 1).i(ZLV_PARAM_PPRIIND, 2).add("primal_steep");
    }
    if (winner == 1) b.i(ZLV_PARAM_LPMETHOD, 1);
    b.i(ZLV_PARAM_PERIND, 1).add("simplex_perturb");
    s = b.status;
    // If the parameters of all these tests were fixed, nothing was added and there is nothing to
    // run.
    if (s == 0 && list.count() > phase1)
      s = tune_run_tests(env, plist, &list, 0, phase1, run, -1, &table, tunestat);
  }
  if (s == 0 && compare)
    s = tune_compare(env, table, plist->count(), run->ticks, run->measure, run->goal, run->display, result);
  tune_results_free(&table);
  tune_testlist_free(env, &list);
  return s;
}

// ---- Continuous quadratic sets ---------------------------------------------------------

int tune_qp_tests(ZLVENV *env, const TuneProblemList *, TuneTestList *list, int32_t *fixed_method) {
  Builder b(env, list);
  *fixed_method = -1;
  if (paramset_contains(list->fixed, ZLV_PARAM_QPMETHOD)) {
    paramset_getint(env, list->fixed, ZLV_PARAM_QPMETHOD, fixed_method);
    b.add("defaults", true);
  } else {
    b.add("barrier", true);
    b.i(ZLV_PARAM_QPMETHOD, 2).add("dual");
    b.i(ZLV_PARAM_QPMETHOD, 1).add("primal");
  }
  return b.status;
}

// ---- Mixed-integer sets ------------------------------------------------------------------

namespace {

bool all_miqcp(const TuneProblemList *plist) {
  for (const TuneProblemEntry &e : plist->entries)
    if (!(e.is_mip && e.is_qcp)) return false;
  return true;
}

void node_lp_solve(Builder &b, const TuneTestStats &S) {
  // Same threshold as node_kind in the staged design: with S.s[19] at 10, the switch to 5 comes
  // above 500.
  if (S.s[18] <= 50 * S.s[19]) b.i(ZLV_PARAM_STARTALG, 1).i(ZLV_PARAM_SUBALG, 1);
  else b.i(ZLV_PARAM_STARTALG, 5).i(ZLV_PARAM_SUBALG, 5);
  b.add("node_lp_solve");
}

}  // namespace

int tune_mip_choose_tests(ZLVENV *env, const TuneProblemList *plist, const TuneTestStats &S, double D,
                          TuneTestList *list, bool *compare) {
  *compare = true;
  Builder b(env, list);
  const double S2 = S.s[2], S3 = S.s[3], S10 = S.s[10], S14 = S.s[14], S16 = S.s[16], S17 = S.s[17],
               S18 = S.s[18], S19 = S.s[19];
  const bool miqcp = all_miqcp(plist);
  const double dim = S18 + S19;
  // True when S.s[7] makes up more than about 60 percent of D. The 0.01 on both sides settles tiny
  // values: with both at zero, 0.01 exceeds 0.006 and the root tests are chosen.
  if (S.s[7] + 0.01 > 0.6 * (D + 0.01)) {
    if (miqcp) {
      *compare = false;
    } else {
      b.i(ZLV_PARAM_STARTALG, 1).add("primal_for_root");
      b.i(ZLV_PARAM_STARTALG, 4).add("barrier_for_root");
      if (S18 > 50 * S19) b.i(ZLV_PARAM_STARTALG, 5).add("barrier_for_root");
    }
  } else if (S14 < 10) {
    if (S17 >= 1) {
      // Settings gather in the builder until add is called, so the optional VARSEL ends up in the
      // same no_cuts test.
      b.i(ZLV_PARAM_CUTPASS, -1);
      if (S14 > 0) b.i(ZLV_PARAM_VARSEL, 4);
      b.add("no_cuts");
    }
    if (S17 >= 3) b.i(ZLV_PARAM_CUTPASS, 1).add("less_cuts");
    if (S18 < 10 * S19 && S17 >= 1) b.i(ZLV_PARAM_FRACCUTS, -1).add("no_Gomory_cuts");
    // With dim 100 and S14 of 5 the left side is 300 + 60 * 5 = 600, so S10 must exceed 600,
    // unless S2 and S3 are both close to zero.
    if (!miqcp && (3 * dim + (std::sqrt(dim) + 50) * S14 < S10 || S2 + S3 < 1e-4)) node_lp_solve(b, S);
    b.i(ZLV_PARAM_HEURFREQ, -1);
    if (S14 > 0) b.i(ZLV_PARAM_VARSEL, 4);
    b.add("no_heuristic");
  } else {
    // Joins the easy test on the next line rather than forming one of its own.
    if (S17 >= 1) b.i(ZLV_PARAM_CUTPASS, 1);
    b.i(ZLV_PARAM_HEURFREQ, 50).i(ZLV_PARAM_VARSEL, 4).add("easy");
    if (3 * dim + (std::sqrt(dim) + 50) * S14 < S10 && !miqcp) node_lp_solve(b, S);
    // At most one cut test is added, and the stricter conditions must come first. With S14 at 500
    // and S3 at 0.1, S2 of 0.6 gives aggressive_cuts and 0.3 gives more_cut_probe; with S14 at 200
    // both give more_gomory.
    if (S3 > 3 * S2 && S17 >= 3) {
      b.i(ZLV_PARAM_CUTPASS, -1).add("less_cuts");
    } else if (S2 > 5 * S3 && S14 > 300) {
      const int ids[12] = {ZLV_PARAM_PROBE,    ZLV_PARAM_FRACCUTS,     ZLV_PARAM_FLOWPATHS, ZLV_PARAM_FLOWCOVERS,
                           ZLV_PARAM_COVERS,   ZLV_PARAM_GUBCOVERS,    ZLV_PARAM_CLIQUES,   ZLV_PARAM_MIRCUTS,
                           ZLV_PARAM_IMPLBD,   ZLV_PARAM_ZEROHALFCUTS, ZLV_PARAM_MCFCUTS,   ZLV_PARAM_LANDPCUTS};
      for (int id : ids) b.i(id, 2);
      b.add("aggressive_cuts");
    } else if (S2 > S3 && S14 > 300) {
      b.i(ZLV_PARAM_FRACCUTS, 2).i(ZLV_PARAM_PROBE, 2).add("more_cut_probe");
    } else if (S2 > S3) {
      b.i(ZLV_PARAM_FRACCUTS, 2).add("more_gomory");
    }
    // Exactly one branch is taken. With S3 above the threshold and S14 at 400, S16 of 20 leads to
    // less_node_heuristics, while 100 leads to branch_dir.
    if (S3 < 1e-4) b.i(ZLV_PARAM_RINSHEUR, 20).i(ZLV_PARAM_HEURFREQ, 3).add("aggressive_heuristic");
    else if (S16 > 0.5 * S14 && S14 > 300) b.i(ZLV_PARAM_RINSHEUR, 100).add("more_heuristic");
    else if (S16 <= 1)
      b.i(ZLV_PARAM_RINSHEUR, 100000).i(ZLV_PARAM_HEURFREQ, 100000).d(ZLV_PARAM_BTTOL, 0.0).add("no_node_heuristic");
    else if (S14 > 10 * S16) b.i(ZLV_PARAM_HEURFREQ, 100).d(ZLV_PARAM_BTTOL, 0.1).add("less_node_heuristics");
    else b.i(ZLV_PARAM_BRDIR, 1).add("branch_dir");
  }
  return b.status;
}

int tune_mip_tests(ZLVENV *env, const TuneProblemList *plist, ZLVCPARAMSETptr base, ZLVCPARAMSETptr fixed,
                   TuneRunEnv *run, ZLVPARAMSET **result, int32_t *tunestat) {
  TuneTestList list;
  TuneResults *table = nullptr;
  int s = tune_testlist_init(env, &list, base, fixed);
  if (s == 0) {
    Builder b(env, &list);
    s = b.status;
    if (s == 0) b.add("defaults", true);
    if (s == 0) s = b.status;
  }
  if (s == 0) s = tune_run_tests(env, plist, &list, 1, 0, run, -3, &table, tunestat);
  // After a limit in the first run there is only the default test, so nothing is compared and
  // result stays untouched.
  bool compare = s == 0 && *tunestat == 0;
  if (compare) {
    // From here on the tests run are compared, also after a limit.
    TuneTestStats S{};
    tune_test_stats(table, 0, &S);
    // Counts the full cap for each unit of s[0]: 2 units at a cap of 100 plus 30 from s[5] give
    // 230.
    const double D = S.s[0] * stat_cap(run) + S.s[5];
    // Both designs only append to the list. The staged one does its short runs on its own list and
    // table, so index 0 here stays the default test and the run below can start at 1.
    if (S.s[14] >= 2000 && D >= 1) s = tune_mip_staged_tests(env, plist, run, S, table, &list, tunestat);
    else s = tune_mip_choose_tests(env, plist, S, D, &list, &compare);
    if (s == 0 && compare && *tunestat == 0 && list.count() > 1)
      s = tune_run_tests(env, plist, &list, 0, 1, run, -1, &table, tunestat);
  }
  // The staged design may end by a limit: the tests run so far are
  // compared all the same.
  if (s == 0 && compare && table != nullptr)
    s = tune_compare(env, table, plist->count(), run->ticks, run->measure, run->goal, run->display, result);
  tune_results_free(&table);
  tune_testlist_free(env, &list);
  return s;
}
