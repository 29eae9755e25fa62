// Conflict refiner: finds a subset of the groups of constraints and bounds
// of an infeasible problem that is infeasible by itself and, as far as the
// test allows, minimal. Groups carry preferences (> 0 candidate, larger
// first; 0 fixed, always on; < 0 excluded). Member kinds: 1 lower bound,
// 2 upper bound, 3 row, 4 quadratic constraint, 5 SOS, 6 indicator,
// 7 piecewise-linear, 8 min, 9 max. Group statuses -1 excluded, 0 possible
// member, 1/2 possible through the lower/upper bound, 3 member, 4/5 member
// through the lower/upper bound. Conflict statuses 30..39 become the
// problem's solution status.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct IisRecord;
struct TimerRecord;

// The stored result of a refinement.
struct ConflictResult {
  int32_t status;     // 31..39
  int32_t mode;       // test mode that produced it (4: LP-based)
  int64_t iterations;
  int64_t ngroups;
  int64_t nmembers;
  double *grppref;
  int64_t *grpbeg;
  int32_t *grpind;
  char *grptype;
  int32_t *grpstat;
};

// The one MIP start tested in mode 7.
struct MipStartRecord {
  int64_t nzcnt;
  int32_t effort;
  int32_t *ind;
  double *val;
};

// What the refiner keeps on a problem.
struct ConflictBlock {
  ConflictResult *result;
  IisRecord *iis;
};

// ---- Engine -------------------------------------------------------------------
int explain_refine(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                   const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                   const char *grptype, int32_t *grpstat, int32_t mode, int64_t fixed);

// The number of resolved candidates after which the search changes from
// bisection to the one-by-one filter (when fewer are resolved than tests
// have run).
int64_t explain_block_limit(int64_t candidates);

// LP-based conflict: the infeasibility finder over the row and bound members.
int explain_lp_conflict(ZLVENV *env, ZLVLP *lp, int32_t rowtest, int64_t ngroups,
                        int64_t nmembers, const double *grppref, const int64_t *grpbeg,
                        const int32_t *grpind, const char *grptype, int32_t *grpstat,
                        int32_t *confstat);

// Builds the mode 7 record from the problem's first MIP start (1001, or
// the query's error).
int explain_mipstart_record(ZLVENV *env, ZLVLP *lp, MipStartRecord **out);
void explain_mipstart_free(ZLVENV *env, MipStartRecord **rec);

// ---- Drivers ------------------------------------------------------------------
int explain_refine_conflict(ZLVENV *env, ZLVLP *lp, int32_t *confnumrows, int32_t *confnumcols);
int explain_print_conflict(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                           const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                           const char *grptype);
int explain_refine_groups(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                          const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                          const char *grptype);
int explain_refine_default_groups(ZLVENV *env, ZLVLP *lp);
void explain_conflict_summary(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int status);
bool explain_has_conflict(ZLVENV *env, ZLVLP *lp);
bool explain_same_request(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                          const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                          const char *grptype);
int explain_refine_again(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers,
                         const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                         const char *grptype, int32_t *grpstat);

// ---- The problem's conflict block ---------------------------------------------
ConflictResult *explain_result(const ZLVLP *lp);
// Replaces the stored result (the old one is freed); 1001 when the block
// cannot be made (the new result is freed then).
int explain_store_result(ZLVENV *env, ZLVLP *lp, ConflictResult *res);
// Takes the stored result off the problem without freeing it.
ConflictResult *explain_detach_result(ZLVLP *lp);
void explain_free_conflict(ZLVENV *env, ConflictResult **res);
// Frees the result and the infeasibility record with their block.
void explain_free_block(ZLVENV *env, ConflictBlock **block);
ConflictResult *explain_make_result(ZLVENV *env, int32_t status, int32_t mode, int64_t iterations,
                                    int64_t ngroups, int64_t nmembers, const double *grppref,
                                    const int64_t *grpbeg, const int32_t *grpind,
                                    const char *grptype, const int32_t *grpstat, bool convert);

// ---- Queries and the conflict file ---------------------------------------------
int32_t explain_getconflict(ZLVENV *env, ZLVLP *lp, int *status);
int32_t explain_getconflict2(ZLVENV *env, ZLVLP *lp, int *status);
int explain_getconflict_lists(ZLVENV *env, ZLVLP *lp, int *confstat, int32_t *rowind,
                              int32_t *rowstat, int32_t *nrows, int32_t *colind,
                              int32_t *colstat, int32_t *ncols);
int explain_getconflictext(ZLVENV *env, ZLVLP *lp, int32_t *grpstat, int64_t first,
                           int64_t last);
int explain_getconflictgroups(ZLVENV *env, ZLVLP *lp, int64_t *count, double *pref,
                              int64_t *beg, int32_t *ind, char *type, int64_t space,
                              int64_t *surplus, int64_t first, int64_t last);
int64_t explain_getconflictnumgroups(ZLVENV *env, ZLVLP *lp);
int64_t explain_getconflictnumpasses(ZLVENV *env, ZLVLP *lp, int *status);
int explain_clpwrite(ZLVENV *env, ZLVLP *lp, const char *filename);
int explain_conflict_problem(ZLVENV *env, ZLVLP *lp, ZLVLP **out, int32_t *sumrow);

// Writes the debug file of one test when hidden parameter 1116 is a usable
// template (at most one integer conversion, no other '%' than "%%").
int explain_write_debug(ZLVENV *env, ZLVLP *lp, int64_t iteration);
// The file name of the template for an iteration; false when the template
// is refused or the name does not fit the 536-byte buffer.
bool explain_debug_name(const char *tmpl, int64_t iteration, char *buf, size_t size);

constexpr int EXPLAIN_PARAM_DEBUGFILE = 1116;
