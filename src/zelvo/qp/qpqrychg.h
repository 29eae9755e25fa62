// Queries of Q and its maintenance under column changes and pending entries.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Counts after synchronising the change cache; 0 without Q or on failure
// (status through the optional out argument).
int64_t qpqrychg_getnumqpnz(ZLVENV *env, ZLVLP *lp, int *status);
int32_t qpqrychg_getnumquad(ZLVENV *env, ZLVLP *lp, int *status);
// Columns first..last of Q in the user's scaling; 1207 when space is short
// (surplus negative), 1200 for a bad range, 1009 for a non-problem.
int qpqrychg_getquad(ZLVENV *env, ZLVLP *lp, int64_t *nzcnt, int64_t *beg, int32_t *ind,
                     double *val, int64_t space, int64_t *surplus, int32_t first, int32_t last);
// Smallest and largest nonzero magnitude (user scaling); returns the largest.
double qpqrychg_coefrange(const ZLVLP *lp, double *minval, int32_t *minrow, int32_t *mincol,
                          double *maxval, int32_t *maxrow, int32_t *maxcol, DetClock *clock);

void qpqrychg_remove_entry(int64_t *beg, int32_t *cnt, int32_t *ind, double *val, int32_t col,
                           int64_t pos, DetClock *clock);
void qpqrychg_list_remove(int32_t *list, int32_t *map, int32_t col, int32_t *nquad,
                          DetClock *clock);
void qpqrychg_list_insert(int32_t *list, int32_t *map, int32_t col, int32_t *nquad,
                          DetClock *clock);

// Column changes (old column counts; the caller changes its own afterwards).
void qpqrychg_addcols(ZLVLP *lp, int32_t newcount, DetClock *clock);
void qpqrychg_delcols(ZLVLP *lp, int32_t first, int32_t last, DetClock *clock);
void qpqrychg_delset(ZLVLP *lp, const int32_t *marks, const int32_t *newindex, DetClock *clock);
// Applies pending entries (row = i, column = j, user scaling); 0 or 1001.
int qpqrychg_addnz(ZLVENV *env, ZLVLP *lp, int64_t count, const int32_t *i, const int32_t *j,
                   const double *val);
// Removes the entries of Q with magnitude below x (the model as given) and
// recounts the quadratic columns; returns whether any entry went, or -1001
// when the recount cannot allocate.
int qpqrychg_drop_small(ZLVENV *env, ZLVLP *lp, double x, DetClock *clock);
void qpqrychg_compact(int64_t *beg, int32_t *cnt, int32_t *ind, double *val, int32_t n,
                      DetClock *clock);
int64_t qpqrychg_growcap(int64_t size);
// The capacity a few pending entries grow Q to when z nonzeros fill it and
// p entries wait: the proportional rule over z + 2p + 200 for a negative
// reserve, else z + 2p + reserve; sums past the largest 64-bit value stay
// at it (a huge reserve then fails as an allocation).
int64_t qpqrychg_fewcap(int64_t z, int64_t p, int64_t reserve);
// Turns a diagonal-form Q into column-wise form; 0 or 1001 (Q unchanged).
int qpqrychg_to_columns(ZLVENV *env, ZLVLP *lp);
