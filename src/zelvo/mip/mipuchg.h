// Changes of a problem's type between its linear, mixed-integer, quadratic
// and fixed forms.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct SosData;

// Changes the problem type (0 LP, 1 MILP, 3 fixed MILP, 5 QP, 7 MIQP,
// 8 fixed MIQP, 10 QCP, 11 MIQCP, 13 fixed MIQCP); x, when given, holds the
// values the fixed form fixes the integer columns at (null: the incumbent).
int mipuchg_chgprobtype(ZLVENV *env, ZLVLP *lp, int32_t type, const double *x);
// Builds the fixed form of a mixed-integer problem at x (null: the
// incumbent). On failure the problem keeps no fixed form.
int mipuchg_makefixed(ZLVENV *env, ZLVLP *lp, const double *x);
// The fixed form at the incumbent (soln -1) or at a solution of the main
// pool; type 3 or 8, else 1022.
int mipuchg_chgprobtypesolnpool(ZLVENV *env, ZLVLP *lp, int32_t type, int32_t soln);
// Fixes the integer part of x in the problem's own bounds: every column
// whose type in ctypes is not 'C' ('N' becomes 'I' in ctypes; 'S' becomes
// 'C' and is fixed only when x lies below its lower bound), then the SOS
// members still free whose value is within the tolerance of 0, then the
// indicator columns of the indicator constraints of `indicators` (null:
// none) and of the problem's MIP indicator set; the bounds that the fixed
// indicator columns imply through that set are changed first. 0 or the
// status of the bound change.
int mipuchg_fixintegers(ZLVENV *env, ZLVLP *lp, const double *x, char *ctypes,
                        const SosData *sos, double tolerance, const ZLVLP *indicators);

// Taking work out of a stopped search, in the columns of lp. The search
// is the problem's own, or, when lp holds a presolve state, that of its
// presolved problem with every result mapped back to lp's columns (a bound
// whose column stands for a form of several columns becomes a row). Every
// array group has a capacity, a count filled (at most the capacity) and a
// surplus (capacity minus need, negative when short; 1207 then, with the
// counts still set). Rows are given by their end positions in the
// row-entry arrays. 3412 without a search.
//
// Removes up to `count` open nodes, nearest to the best bound first; when
// fewer are open and the search holds a current node, that node comes
// first and counts beyond them. Per node: its bound (in the problem's
// sense), the start of its bound entries and of its rows; its bound
// changes go to the entries, its local cuts to the rows. On success the
// nodes leave the search; on any failure every one goes back.
int mipuchg_grabnodes(ZLVENV *env, ZLVLP *lp, int64_t *nodecnt, double *bound, int32_t *cnt, int32_t *bdbeg,
                      int32_t *ind, double *val, char *type, int32_t space, int32_t *surplus, int32_t *rowcnt,
                      int32_t *rowbeg, double *rhs, char *sense, int32_t rowspace, int32_t *rowsurplus,
                      int64_t *nzcnt, int64_t *ends, int32_t *rowind, double *rowval, int64_t nzspace,
                      int64_t *nzsurplus, int64_t count);
// The global bound tightenings of the search: an entry (column, 'L' or
// 'U', value) for every column whose global bound is tighter than its
// model bound, in column order. No rows are returned: the row and
// row-entry counts are 0 and their surpluses the given capacities.
int mipuchg_grabglobalinfo(ZLVENV *env, ZLVLP *lp, int32_t *cnt, int32_t *ind, double *val, char *type,
                           int32_t space, int32_t *surplus, int32_t *rowcnt, double *rhs, char *sense,
                           int32_t rowspace, int32_t *rowsurplus, int64_t *nzcnt, int64_t *begins,
                           int32_t *rowind, double *rowval, int64_t nzspace, int64_t *nzsurplus);
