// The tuning tool: solves a problem, or a set of problem files, under
// candidate parameter settings (tests), measures every test over all
// problems and installs the best. The entries build the problem list and
// the fixed set, the driver chooses the test design by problem class, the
// designs decide which tests to try from the statistics of earlier runs,
// and the run layer runs tests, records their outcomes and compares them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"

struct Allocator;

struct TimerRecord;

// ---- Problem list ------------------------------------------------------------

struct TuneProblemEntry {
  ZLVLP *problem = nullptr;  // null for a file entry except while its tests run
  std::string file;          // empty for an in-memory problem
  bool from_file = false;
  std::string type;
  bool has_type = false;
  int32_t cols = 0, rows = 0, indicators = 0, qconstrs = 0;
  int64_t nnz = 0;
  int32_t ints = 0, bins = 0, semis = 0, sos = 0;
  int32_t is_mip = 0, is_qcp = 0, has_qp = 0;
};

struct TuneProblemList {
  int32_t all_mip = 1, all_qcp = 1, all_qp = 1, any_non_lp = 0;
  std::vector<TuneProblemEntry> entries;
  int32_t count() const { return int32_t(entries.size()); }
};

// Records the statistics and class flags of a problem into the entry and
// the entry into the list.
int tune_problist_add(ZLVENV *env, TuneProblemList *list, ZLVLP *lp, TuneProblemEntry entry);
// The caller's problem as the list's entry, after the pre-optimisation
// check and the model-assistance hook that precedes an optimisation.
int tune_problist_add_problem(ZLVENV *env, TuneProblemList *list, ZLVLP *lp);
// A problem file as an entry: read into a fresh problem for its
// statistics, which is freed again (the runs read the file once more).
int tune_problist_add_file(ZLVENV *env, TuneProblemList *list, const char *name, const char *type);
// With repeat 2 or more, repeat-1 permuted copies of the problem named
// "copy1", "copy2" ..., held busy and added to the list; none when the
// problem has piecewise-linear, min or max constraints. The caller frees
// the copies, also on failure.
int tune_make_repeat_copies(ZLVENV *env, ZLVLP *lp, int32_t repeat, TuneProblemList *list,
                            std::vector<ZLVLP *> *copies);
// The problem of an entry for its runs: the caller's, or read from the
// file; and what the runs left on it dropped (a file's problem freed).
int tune_load_problem(ZLVENV *env, TuneProblemEntry &e);
void tune_unload_problem(ZLVENV *env, TuneProblemEntry &e);

// ---- Tests ---------------------------------------------------------------------

// A design's tests: named parameter sets tried on every problem, with the
// base and fixed sets applied before each.
struct TuneTestList {
  ZLVPARAMSET *base = nullptr;   // owned copy
  ZLVPARAMSET *fixed = nullptr;  // owned copy (null when nothing is fixed)
  std::vector<ZLVPARAMSET *> sets;
  std::vector<std::string> names;  // at most 31 characters each
  int32_t count() const { return int32_t(sets.size()); }
};

int tune_testlist_init(ZLVENV *env, TuneTestList *list, ZLVCPARAMSETptr base, ZLVCPARAMSETptr fixed);
void tune_testlist_free(ZLVENV *env, TuneTestList *list);
// Adds a copy of the set under the name; the caller's set is emptied.
int tune_testlist_add(ZLVENV *env, TuneTestList *list, ZLVPARAMSET *set, const char *name);
// Enters a setting unless the fixed set holds the parameter: long
// parameters as long entries, others as int entries.
int tune_add_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int id, int64_t value);
int tune_add_dbl_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int id, double value);
// Number of entries of a parameter set.
int32_t tune_set_size(ZLVCPARAMSETptr set);

// ---- Runs and results ------------------------------------------------------------

struct TuneRunRecord {
  int32_t valid = 0;
  int32_t status = 0;
  int32_t method = 0;
  int32_t pfeas = 0, dfeas = 0;
  double objective = 0.0;
  double bound = 0.0;
  double sum_a = 0.0, sum_b = 0.0;  // summary values A and B
  double gap = 0.0;
  double time = 0.0;
  double fig[4] = {0, 0, 0, 0};
  int64_t iterations = 0;
  int64_t fig5 = 0, fig6 = 0;
  int32_t records = 0;
  int64_t nodes = 0;
  int64_t inc_figure = 0, inc_id = 0;
  int64_t cut_passes = 0;
  int32_t columns = 0, rows = 0;
};

// The run records of a test design, one row of prob_cap records per test
// (test_cap rows), in one block of the environment's allocator; a zero
// record is "not run".
struct TuneResults {
  const TuneProblemList *problems = nullptr;
  const TuneTestList *tests = nullptr;
  int32_t nprob = 0, ntest = 0;
  int32_t test_cap = 0, prob_cap = 0;
  TuneRunRecord *records = nullptr;
  Allocator *alloc = nullptr;  // of the table and its records
  TuneRunRecord &at(int32_t test, int32_t problem) { return records[size_t(test) * size_t(prob_cap) + size_t(problem)]; }
  const TuneRunRecord &at(int32_t test, int32_t problem) const {
    return records[size_t(test) * size_t(prob_cap) + size_t(problem)];
  }
};

// Twenty statistics S0..S19 of one test over its valid runs, and N.
struct TuneTestStats {
  double s[20] = {};
  int32_t n = 0;
};

// Finished, time-limited and aborted classes of solution statuses.
bool tune_status_finished(int32_t s);
bool tune_status_time_limited(int32_t s);
bool tune_status_aborted(int32_t s);

// The settings every run of a tuning call shares.
struct TuneRunEnv {
  TimerRecord *timer = nullptr;
  bool ticks = true;       // measured in deterministic ticks, else seconds
  double tilim = 1e75;     // whole-tuning limits as the driver read them
  double dettilim = 1e75;
  double cap = 1e7;        // per-run cap in the measurement unit
  int32_t measure = 1;     // 1 mean, 2 worst case
  int32_t goal = 0;
  int32_t display = 1;
  double progress = 0.0;   // the progress figure, only grows
};

int tune_run_tests(ZLVENV *env, const TuneProblemList *list, const TuneTestList *tests, int first_call,
                   int32_t start, TuneRunEnv *run, int32_t progress_kind, TuneResults **results,
                   int32_t *tunestat);
int32_t tune_test_stats(const TuneResults *results, int32_t test, TuneTestStats *out);
int tune_compare(ZLVENV *env, const TuneResults *results, int32_t nprob, bool ticks, int32_t measure,
                 int32_t goal, int32_t display, ZLVPARAMSET **result);
// The best complete measure of the tests before start: the least total
// (measure 1) or worst time (measure 2) over the tests that finished every
// problem; 1e75 when none did.
double tune_best_complete(const TuneResults *results, int32_t start, int32_t measure);
// An empty table in the environment's allocator; 0 or 1001 (*results null).
int tune_results_new(ZLVENV *env, TuneResults **results);
// Grows the table to the list's tests and problems, doubling its test
// count and its row length as needed; new records are "not run". 0 or
// 1001 (the table is then unchanged).
int tune_results_fit(TuneResults *results, const TuneProblemList *list, const TuneTestList *tests);
void tune_results_free(TuneResults **results);
// The limit of a run from the best finished time R (one problem), or from
// the best complete measure Y and the test's accumulated measure (several
// problems); false when the test can no longer beat Y and the run is
// skipped.
bool tune_run_limit(int32_t nprob, int32_t measure, double R, double Y, double accumulated, double cap,
                    double *limit);

// The comparison's winner without the result set and report: -1 for none.
int32_t tune_winner(const TuneResults *results, int32_t nprob, int32_t measure, int32_t goal);

// ---- Designs -------------------------------------------------------------------

// The simplex method that the linear design refines, from the first
// phase-1 tests (0 "dual", 1 "primal", then the others): 2 dual, 1 primal,
// 0 none (a later test beats it), -1 when "dual" or "primal" has no run.
int32_t tune_lp_winner(const TuneResults *results, int32_t phase1);
int tune_lp_tests(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr base, ZLVCPARAMSETptr fixed,
                  TuneRunEnv *run, ZLVPARAMSET **result, int32_t *tunestat);
int tune_mip_tests(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr base, ZLVCPARAMSETptr fixed,
                   TuneRunEnv *run, ZLVPARAMSET **result, int32_t *tunestat);
// The tests of a mixed-integer set that is not hard, chosen from the
// statistics of its defaults run and its mean time per problem D (an
// unfinished run counted at the per-run cap); *compare is false when the
// set is not compared at all.
int tune_mip_choose_tests(ZLVENV *env, const TuneProblemList *list, const TuneTestStats &S, double D,
                          TuneTestList *tests, bool *compare);
int tune_qp_tests(ZLVENV *env, const TuneProblemList *list, TuneTestList *tests, int32_t *fixed_method);
int tune_mip_staged_tests(ZLVENV *env, const TuneProblemList *list, TuneRunEnv *run,
                          const TuneTestStats &defaults, TuneResults *results, TuneTestList *tests,
                          int32_t *tunestat);
// Advances the choice vector over the groups' option counts; nonzero when
// the enumeration has ended.
int tune_next_combination(int32_t groups, const int32_t *options, int32_t *choice);
// The score of a short test (lower is better).
double tune_short_score(const TuneTestStats &s, int32_t nprob, double short_cap, double largest_gap);
// Enters a group's level settings into the set.
int tune_mip_group_setting(ZLVENV *env, const TuneTestList *list, ZLVPARAMSET *set, int32_t group,
                           int32_t level);

// ---- Driver and entries ------------------------------------------------------------

int tune_driver(ZLVENV *env, const TuneProblemList *list, ZLVCPARAMSETptr fixed, ZLVPARAMSET **result,
                int32_t *tunestat);

int tune_tuneparam(ZLVENV *env, ZLVLP *lp, int intcnt, const int *intnum, const int *intval, int dblcnt,
                   const int *dblnum, const double *dblval, int strcnt, const int *strnum,
                   const char *const *strval, int *tunestat);
int tune_tuneparamprobset(ZLVENV *env, int filecnt, const char *const *filename,
                          const char *const *filetype, int intcnt, const int *intnum, const int *intval,
                          int dblcnt, const int *dblnum, const double *dblval, int strcnt,
                          const int *strnum, const char *const *strval, int *tunestat);
