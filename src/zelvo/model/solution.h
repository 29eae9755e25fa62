// Solution values a caller sees: objective, primal values, duals, slacks,
// row activities, reduced costs and infeasibilities computed afresh from a
// problem's solution record for any index range. Ranges are inclusive; a
// last index below the first yields nothing. Output element k holds index
// first + k.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

// Roles of the solution record's arrays as the queries read them (the
// optimisers fill them accordingly).
//   icol      column statuses over the working and slack columns
//             (0 at lower, 1 basic, 2 at upper, 3 free or superbasic)
//   dcol      reduced costs per column (internal sign, see solution_compute)
//   irow      basis head: the working column basic at each row position
//   drow[0]   duals per row (minimisation form)
//   drow[1]   basic values per position
//   drow[2]   basic costs per position
//   x         full x over the working columns, when present
//   slack     full slack per row, when present
//   dscalar[0] objective value in the caller's sense
//   plist     primal superbasic list (column, value)
//   qcvec     dual slack vector per quadratic constraint
inline int32_t *solution_colstat(const SolutionRecord *r) { return r->icol; }
inline double *solution_redcost(const SolutionRecord *r) { return r->dcol; }
inline int32_t *solution_head(const SolutionRecord *r) { return r->irow; }
inline double *solution_duals(const SolutionRecord *r) { return r->drow[0]; }
inline double *solution_basicval(const SolutionRecord *r) { return r->drow[1]; }
inline double *solution_basiccost(const SolutionRecord *r) { return r->drow[2]; }
inline double *solution_fullx(const SolutionRecord *r) { return r->x; }
inline double *solution_fullslack(const SolutionRecord *r) { return r->slack; }

// The requested vectors (each may be null) over the given row and column
// ranges.
int solution_compute(ZLVENV *env, ZLVLP *lp, int *stat, double *objval, double *x, double *pi,
                     double *slack, double *dj, int32_t rbegin, int32_t rend, int32_t cbegin,
                     int32_t cend);

int solution_solution(ZLVENV *env, ZLVLP *lp, int *lpstat, double *objval, double *x,
                      double *pi, double *slack, double *dj);
int solution_solninfo(ZLVENV *env, ZLVLP *lp, int *method, int *soltype, int *pfeas,
                      int *dfeas);
int solution_getobjval(ZLVENV *env, ZLVLP *lp, double *objval);
int solution_getx(ZLVENV *env, ZLVLP *lp, double *x, int32_t begin, int32_t end);
int solution_getdj(ZLVENV *env, ZLVLP *lp, double *dj, int32_t begin, int32_t end);
int solution_getpi(ZLVENV *env, ZLVLP *lp, double *pi, int32_t begin, int32_t end);
int solution_getslack(ZLVENV *env, ZLVLP *lp, double *slack, int32_t begin, int32_t end);
int solution_getax(ZLVENV *env, ZLVLP *lp, double *ax, int32_t begin, int32_t end);
int solution_getrowinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                          int32_t begin, int32_t end);
int solution_getcolinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas,
                          int32_t begin, int32_t end);
// The method code of the current solution; 0 with *status 1217 when none.
int solution_getmethod(ZLVENV *env, ZLVLP *lp, int *status);
int solution_getqconstrdslack(ZLVENV *env, ZLVLP *lp, int32_t qind, int32_t *nz,
                              int32_t *ind, double *val, int32_t space, int32_t *surplus);
