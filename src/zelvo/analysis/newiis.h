// LP infeasibility finder: an irreducible infeasible subset of the rows
// (with the side that matters) and column bounds of an infeasible LP,
// read from the duals of a homogenised copy of the candidate system, the
// infeasibility LP "iislp".
//
// Internal status codes 1703..1715 pass only between this module and the
// conflict refiner (explain): 1703 the stored solution is primal feasible,
// 1704 nothing proven (or status 1/30/6 without primal feasibility), 1705
// optimal with unscaled infeasibilities, 1706 another stored status, 1710
// objective limit, 1711 iteration limit, 1712 time limit, 1714 aborted,
// 1715 deterministic time limit.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Result of one analysis. Statuses: 3 both sides (rows of sense 'E'/'R')
// or both bounds, 4 the lower side ('G' row, '>=' side) or lower bound,
// 5 the upper side ('L' row, '<=' side) or upper bound.
struct IisRecord {
  int32_t *rowind;   // ascending
  int32_t *colind;   // ascending
  int32_t *rowstat;  // parallel to rowind
  int32_t *colstat;  // parallel to colind
  int32_t nrows;
  int32_t ncols;
  int32_t kind;      // 1 complete, 2 partial (the candidates left at a limit)
  int32_t stamp;     // value of hidden parameter 1018 when made
};

constexpr int NEWIIS_PARAM_PRIORITY = 1018;  // hidden: priority mode (0/1)

// Working record of one analysis (newiis.cpp, newiis_lp.cpp).
struct IisState {
  ZLVENV *env;
  ZLVLP *lp;
  int32_t n, m;
  int64_t nz;
  int32_t F, S, K, L, U;   // first-side, second-side, kept, lower and upper rows
  int32_t *first;          // per row: first-side index or -1
  int32_t *second;         // per row: second-side index or -1
  int32_t *gflag;          // per row: 1 for a candidate 'G' row
  int32_t *kept;           // per column: kept index or -1
  int32_t *lbrow;          // per column: lower-bound row or -1
  int32_t *ubrow;          // per column: upper-bound row or -1
  const int32_t *prio;     // caller's priorities (borrowed) or null
  int32_t *rowcand;        // per row candidate flag
  int32_t *colcand;        // per column candidate flag
  double multiplier;       // row multiplier of the priority mode
  int32_t rowtest_hit;
  int32_t crossing;        // first column whose bounds cross, or -1
  ZLVLP *iislp;
  int32_t nrow_members, ncol_members;
  int32_t priority_mode;
};

// The analysis. rows/cols out must be given (1004). On 0 the record is
// handed out complete; with the filter flag a stop code 1710..1715 also
// hands out a partial record. The caller keeps the record (the problem's
// conflict block); a record of the unchanged problem is handed back
// without solving when Advance is on and its stamp is current.
int newiis_analyze(ZLVENV *env, ZLVLP *lp, int32_t *nrows, int32_t *ncols, int32_t filter,
                   int32_t warm, int32_t rowtest, const int32_t *prio, IisRecord **out);

// Everything up to and including the infeasibility LP; the state is handed
// back whatever the status (null only when it could not be allocated).
int newiis_setup(ZLVENV *env, ZLVLP *lp, IisState **state, int32_t soltype, int32_t filter,
                 int32_t warm, int32_t rowtest, const int32_t *prio);
void newiis_state_free(ZLVENV *env, IisState **state);

// newiis_lp.cpp: the infeasibility LP.
int newiis_build_lp(ZLVENV *env, IisState *st, const char *sense, const double *rhs,
                    const double *rng, const double *lb, const double *ub, const int64_t *rbeg,
                    const int32_t *rind, const double *rval, int32_t warm);
int newiis_set_priority_rhs(ZLVENV *env, IisState *st, int32_t nrows);
int newiis_solve(ZLVENV *env, IisState *st, int32_t warm, IisRecord **out);

// Records: allocation of the four arrays with the record, and release.
IisRecord *newiis_record_new(ZLVENV *env, int32_t nrows, int32_t ncols);
void newiis_free_record(ZLVENV *env, IisRecord **rec);

// The record kept on a problem (its conflict block), and its release.
IisRecord *newiis_problem_record(const ZLVLP *lp);
int newiis_keep_record(ZLVENV *env, ZLVLP *lp, IisRecord *rec);
void newiis_free_problem_record(ZLVENV *env, ZLVLP *lp);

// Maps a termination poll result: 11 -> 1712, 25 -> 1715, others unchanged.
int newiis_stop_code(int poll);
// Maps a solve's status: 11 -> 1712, 25 -> 1715, 10 -> 1711, 21/22 ->
// 1710, 13 -> 1714; 0 for the others.
int newiis_solve_stop(int solstat);
