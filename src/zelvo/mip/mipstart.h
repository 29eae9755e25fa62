// MIP starts of a problem: the set held by its MIP data block, the
// operations behind the MIP-start functions of the callable interface,
// their processing at the start of a solve and their reconstruction from
// the solutions a solve leaves behind.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct TimerRecord;
struct SavWriter;
struct SavReader;

// Effort levels as the user passes them (a stored -1 marks a start built
// from the solutions of an earlier solve and reads as 0).
enum MipStartEffort : int32_t {
  MIPSTART_AUTO = 0,
  MIPSTART_CHECKFEAS = 1,
  MIPSTART_SOLVEFIXED = 2,
  MIPSTART_SUBMIP = 3,
  MIPSTART_REPAIR = 4,
  MIPSTART_NOCHECK = 5,
};

// The starts of a problem. Start k has count[k] entries, sorted by column
// with no column repeated; its two entry arrays hold entry_cap[k] places.
struct MipStartSet {
  int32_t count;
  int32_t capacity;     // length of the per-start arrays
  int32_t *effort;      // -1 unset
  int32_t **indices;
  double **values;
  int32_t *entries;     // entry count per start
  int32_t *entry_cap;
  uint32_t starts_only; // nonzero: processing ends the solve (104 or 103)
  NameSet *names;       // exactly count names when present; prefix 'm'
};

// ---- Set life cycle and small services -----------------------------------------
// Frees the set in *slot and clears it; accepts null.
void mipstart_freeset(ZLVENV *env, MipStartSet **slot);
// Replaces the problem's set by an empty one; 1004 without a problem or
// MIP data, 1001.
int mipstart_newset(ZLVENV *env, ZLVLP *lp);
int32_t mipstart_setcount(const MipStartSet *set);
int32_t mipstart_entrycount(const MipStartSet *set, int32_t i);
int32_t mipstart_get_effort(const MipStartSet *set, int32_t i);
void mipstart_set_effort(MipStartSet *set, int32_t i, int32_t value);
// Stores the starts-only flag and returns the previous value.
uint32_t mipstart_set_startsonly(MipStartSet *set, uint32_t value);
int mipstart_hasnames(const ZLVLP *lp);
void mipstart_delnames(ZLVENV *env, ZLVLP *lp);
// Frees the set's name set and installs names (taken over; may be null).
void mipstart_set_names(ZLVENV *env, MipStartSet *set, NameSet *names);
// Stored name of start i, else "m<i+1>" in buffer (16 bytes).
const char *mipstart_defaultname(const ZLVLP *lp, int32_t i, char *buffer);
// Stored effort unless -1 or 0; else 4 for start 0 and 1 for the others.
int32_t mipstart_effective_effort(const MipStartSet *set, int32_t i);
// The problem's set or null.
MipStartSet *mipstart_of(const ZLVLP *lp);

// ---- Operations behind the callable interface ---------------------------------
int mipstart_addmipstarts(ZLVENV *env, ZLVLP *lp, int32_t mcnt, int64_t nzcnt,
                          const int64_t *beg, const int32_t *varindices, const double *values,
                          const int32_t *effortlevel, const char *const *names);
int mipstart_chgmipstarts(ZLVENV *env, ZLVLP *lp, int32_t mcnt, const int32_t *mipstartindices,
                          int64_t nzcnt, const int64_t *beg, const int32_t *varindices,
                          const double *values, const int32_t *effortlevel);
int mipstart_getmipstarts(ZLVENV *env, ZLVLP *lp, int64_t *nzcnt_p, int64_t *beg,
                          int32_t *varindices, double *values, int32_t *effortlevel,
                          int64_t startspace, int64_t *surplus_p, int32_t begin, int32_t end);
int32_t mipstart_getnummipstarts(ZLVENV *env, ZLVLP *lp, int *status_p);
int mipstart_delmipstarts(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
int mipstart_delsetmipstarts(ZLVENV *env, ZLVLP *lp, int32_t *delstat);
int mipstart_getmipstartname(ZLVENV *env, ZLVLP *lp, char **name, char *namestore,
                             int64_t storespace, int64_t *surplus_p, int32_t begin, int32_t end);
int mipstart_getmipstartindex(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index_p);
// Replaces dst's MIP starts by copies of all of src's, with their effort
// levels and without names; dst is left without starts when src has none.
int mipstart_copy_all(ZLVENV *env, ZLVLP *src, ZLVLP *dst);
// Replaces every start by one (begin 0, no effort, no name).
int mipstart_copyonestart(ZLVENV *env, ZLVLP *lp, int32_t nzcnt, const int32_t *varindices,
                          const double *values);

// ---- Column deletion ------------------------------------------------------------
// After columns first..last were deleted.
void mipstart_delcolrange(MipStartSet *set, int32_t first, int32_t last);
// After a deletion by flags: delstat[c] -1 removes, else newindex[c].
void mipstart_delcolset(MipStartSet *set, const int32_t *delstat, const int32_t *newindex,
                        int32_t ncols);

// ---- Solve integration -----------------------------------------------------------
// Turns the starts into candidate incumbents before the root. continuation:
// the problem had a search state before this solve. first_accepted_out
// (may be null) receives the settled flag after start 0. Result: 0, an
// error or a stop status.
int mipstart_process(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int continuation,
                     int *first_accepted_out, int warn, double integrality_tolerance);
int mipstart_is_stop_status(int status);
// The MIP-start step of the optimize entry: drops the delayed starts,
// processes the starts (when ZLV_PARAM_ADVIND is on or the pool
// populates), rebuilds them from the solutions and maps the result
// through the stop-or-polish rule. Nonzero ends the run: a MIP status or
// an error.
int mipstart_entry(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, bool had_search, double epint,
                   double polish_time, double polish_dettime);
// A set of count dense starts over n columns: each start's entries are
// the columns 0..n-1 in order with values 0 (for the caller to fill),
// effort -1, and the set has count default names. 0 or 1001 (*out null).
int mipstart_dense_set(ZLVENV *env, int32_t count, int32_t n, MipStartSet **out);
// Rebuilds the set from the incumbent and the solution pool.
int mipstart_from_solutions(ZLVENV *env, ZLVLP *lp);

// Conflict refinement of MIP start index: the refiner in its MIP-start
// mode with that start alone, tested at the effort the refinement gives
// it (an unset or automatic effort repairs start 0 and solves the fixed
// problem of the others; a feasibility check solves the fixed problem).
// The user's starts and the refiner's parameters are as before on every
// path. 1009, 3003 (not a MIP), 1200 (index), or the refiner's status.
int mipstart_refineconflict(ZLVENV *env, ZLVLP *lp, int32_t index, int32_t *confnumrows, int32_t *confnumcols);
int mipstart_refineconflictext(ZLVENV *env, ZLVLP *lp, int32_t index, int64_t grpcnt, int64_t concnt,
                               const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                               const char *grptype);
// Carries the delayed starts of the original into the presolved problem.
void mipstart_carry_delayed(ZLVENV *env, ZLVLP *original, ZLVLP *presolved);
void mipstart_clear_delayed(ZLVENV *env, ZLVLP *lp);
// The search on the working copy copy of original (linearised: original's
// columns first, its reformulation records on original), which works on
// searched (copy itself or its presolved problem), starts from what the
// MIP starts gave original: original's incumbent, extended to the copy's
// columns by the records, crushed into searched's columns and offered to
// its store when feasible there; and the delayed starts, extended and
// carried into searched. 0 or 1001.
int mipstart_carry_to_working(ZLVENV *env, ZLVLP *original, ZLVLP *copy, ZLVLP *searched);

// ---- SAV element ------------------------------------------------------------------
// [APPLICATION 27] with the starts and their names; nothing without starts.
int mipstart_sav_write(SavWriter *w, ZLVLP *lp);
// Reads an [APPLICATION 27] element (the reader stands on it) and replaces
// the problem's starts.
int mipstart_sav_read(SavReader *r, ZLVENV *env, ZLVLP *lp);
