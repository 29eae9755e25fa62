// Model data queries: counts, value ranges, matrix columns and rows, names
// and name lookups, single coefficients, the basis, pricing norms and
// iteration counters, the solution status texts and the problem summaries
// (statistics, histograms, quality metrics).
//
// Every engine takes the environment (allocator and tick counter; a null
// environment charges the shared dummy counter) and the problem, returns 0
// or an error code unless said otherwise, and answers in unscaled values
// while the problem is held scaled.
//
// Surplus convention of the engines that fill arrays of variable total
// length: the surplus is set to 0 on entry; a space of 0 is a size request
// (surplus = minus what is needed, 1207 when anything is needed); a positive
// space requires every output array (1004), fills what fits, and sets the
// surplus to space minus what is needed (1207 when negative).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct LpData;

// ---- Counts (the change cache is not flushed) ----------------------------
int32_t query_numcols(ZLVENV *env, ZLVLP *p);
int32_t query_numrows(ZLVENV *env, ZLVLP *p);
int64_t query_getnumnz(ZLVENV *env, ZLVLP *p, int32_t *status);
// Entries of the working columns whose row has a nonzero mark; -1 when the
// flush fails.
int64_t query_getnumrownz(ZLVENV *env, ZLVLP *p, const int32_t *marks);

// ---- Value ranges (begin..end inclusive) ------------------------------------
// The bounds of column j of the model as given, also while the data are
// held scaled (no checks: j must be a column of the stored data).
void query_unscaled_bounds(const LpData *d, int32_t j, double *lo, double *up);
int query_getobj(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end);
int query_getrhs(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end);
int query_getsense(ZLVENV *env, ZLVLP *p, char *dst, int32_t begin, int32_t end);
int query_getlb(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end);
int query_getub(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end);
int query_getrngval(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end);

// ---- Matrix -------------------------------------------------------------------
int query_getcols(ZLVENV *env, ZLVLP *p, int64_t *nzcnt, int64_t *begins, int32_t *indices,
                  double *values, int64_t space, int64_t *surplus, int32_t begin, int32_t end);
int query_getrows(ZLVENV *env, ZLVLP *p, int64_t *nzcnt, int64_t *begins, int32_t *indices,
                  double *values, int64_t space, int64_t *surplus, int32_t begin, int32_t end);
// i = -1: objective (j = -1 the offset); j = -1: right-hand side; j = -2:
// range value; otherwise the matrix coefficient (0.0 when absent).
int query_getcoef(ZLVENV *env, ZLVLP *p, int32_t i, int32_t j, double *value);

// ---- Names ----------------------------------------------------------------------
int query_getcolname(ZLVENV *env, ZLVLP *p, char **names, char *store, int64_t space,
                     int64_t *surplus, int32_t begin, int32_t end);
int query_getrowname(ZLVENV *env, ZLVLP *p, char **names, char *store, int64_t space,
                     int64_t *surplus, int32_t begin, int32_t end);
int query_getprobname(ZLVENV *env, ZLVLP *p, char *buf, int64_t space, int64_t *surplus);
int query_getobjname(ZLVENV *env, ZLVLP *p, char *buf, int64_t space, int64_t *surplus);
// Copies one name (null: no name, 1219) with the surplus convention.
int query_copy_name(const char *name, char *buf, int64_t space, int64_t *surplus);
int query_getrowindex(ZLVENV *env, ZLVLP *p, const char *name, int32_t *index);
int query_getcolindex(ZLVENV *env, ZLVLP *p, const char *name, int32_t *index);

// ---- Basis, norms and counters ----------------------------------------------
// Positions of the iteration counters in the solution record's per-solve
// 64-bit scalars (SolutionRecord::lscalar); the optimisers store their
// counts there.
constexpr int QUERY_CNT_SIMPLEX = 0;
constexpr int QUERY_CNT_PHASE1 = 1;
constexpr int QUERY_CNT_DEGENERATE = 2;  // degenerate simplex pivots
constexpr int QUERY_CNT_SIFT = 3;
constexpr int QUERY_CNT_SIFT_PHASE1 = 4;
constexpr int QUERY_CNT_CROSS_PPUSH = 5;
constexpr int QUERY_CNT_CROSS_PEXCH = 6;
constexpr int QUERY_CNT_CROSS_DPUSH = 7;
constexpr int QUERY_CNT_CROSS_DEXCH = 8;
constexpr int QUERY_CNT_BARRIER = 9;
// The diverging internal column of an unbounded or infeasible simplex run
// is kept in SolutionRecord::minus_one (-1 when none).

int query_getbase(ZLVENV *env, ZLVLP *p, int32_t *cstat, int32_t *rstat);
int query_cangetbase(ZLVENV *env, ZLVLP *p, int32_t *status);
int query_rows_have_nonbasic(ZLVENV *env, ZLVLP *p, int32_t begin, int32_t end, int32_t *found);
int query_getbasednorms(ZLVENV *env, ZLVLP *p, int32_t *cstat, int32_t *rstat, double *dnorm);
int query_getdnorms(ZLVENV *env, ZLVLP *p, double *norms, int32_t *head, int32_t *len);
int query_getpnorms(ZLVENV *env, ZLVLP *p, double *cnorm, double *rnorm, int32_t *len);
int64_t query_getitcnt(ZLVENV *env, ZLVLP *p, int32_t *status);
int64_t query_getbaritcnt(ZLVENV *env, ZLVLP *p, int32_t *status);
int32_t query_getpsbcnt(ZLVENV *env, ZLVLP *p, int32_t *status);
int32_t query_getdsbcnt(ZLVENV *env, ZLVLP *p, int32_t *status);
int query_getijdiv(ZLVENV *env, ZLVLP *p, int32_t *idiv, int32_t *jdiv);

// ---- Status texts -------------------------------------------------------------
// Longest long or short text plus its terminator.
constexpr int QUERY_STATSTRING_MAX = 64;
// Copies the long text of a solution status into buf and returns buf; for a
// code without a text copies "Unknown status value" and returns null.
char *query_getstatstring(int status, char *buf);
// The same with the short text and "Unknown stat value".
char *query_getstatstring_short(int status, char *buf);
// Number of records of the status table, the closing record included.
int query_statustable_size();

// One line of a quality report on a channel: the label padded to a fixed
// width, then the value (and the scaled value when has_scaled).
void query_print_quality_line(ZLVENV *env, ZLVCHNL *channel, const char *label,
                              double value, double scaled, int has_scaled);
