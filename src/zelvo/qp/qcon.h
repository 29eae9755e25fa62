// Quadratic constraints: the operations on the block of all quadratic
// constraints of a problem (or a standalone list built by a reader) and on
// one constraint record, both defined with the problem record
// (model/load.h): building, changing, copying and releasing them, the
// column hooks, and the read side (counts, data, names, slacks, activities,
// infeasibilities, coefficient statistics, the legacy file section).
//
// A constraint reads sum_j a_j x_j + sum_k q_k x(r_k) x(c_k) <sense> rhs.
// Its quadratic part is always held in normal form: row >= column, sorted
// by column then row, no repeated pair. Its linear part has repeated
// indices summed, in the order of their first occurrence.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct NameSet;
struct SparseFactor;
struct ConeData;
struct LegacySavReader;
struct DetClock;


// ---- storage ----
struct Allocator;
// Appends n default names for constraints first .. first+n-1 from the
// set's counter: "q<i+1>" while no constraint was deleted, past the
// earlier default names after a deletion (never one of theirs). A new set
// (first 0) starts the counter at 0, so it stays in step with the count.
int qcon_add_default_names(Allocator *a, NameSet *set, int32_t first, int32_t n);
int qcon_create(ZLVENV *env, QConstrBlock *block, int fullsym, int32_t lincnt, int64_t quadcnt,
                char sense, double rhs, const int32_t *linind, const double *linval,
                const int32_t *quadrow, const int32_t *quadcol, const double *quadval,
                const char *name);
int qcon_normalize(ZLVENV *env, QConstr *q, int fullsym);
int qcon_init(ZLVENV *env, QConstr *q, int32_t lincnt, int64_t quadcnt);
int qcon_reserve(ZLVENV *env, QConstrBlock *block, int32_t n);
void qcon_free(ZLVENV *env, QConstr **q);
// A new empty block (null on 1001).
QConstrBlock *qcon_newblock(ZLVENV *env);
int qcon_suspend(QConstrBlock *block, int32_t i, int32_t *lincnt, int64_t *quadcnt, double *rhs);
void qcon_resume(QConstrBlock *block, int32_t i, int32_t lincnt, int64_t quadcnt, double rhs);
int qcon_copyarray(ZLVENV *env, QConstrBlock **dst, const QConstrBlock *src, int copycones);
int qcon_freearray(ZLVENV *env, QConstrBlock **block);

int socpload_addqconstr(ZLVENV *env, ZLVLP *lp, int32_t lincnt, int64_t quadcnt, double rhs,
                        char sense, const int32_t *linind, const double *linval,
                        const int32_t *quadrow, const int32_t *quadcol, const double *quadval,
                        const char *name);
int socpload_delqconstrs(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end);
// Constraints that hold at every point because of their right-hand side
// ('L' at 1e20 and beyond, 'G' at -1e20 and below), as a linear row with
// such a right-hand side does, are suspended for the length of a solve and
// put back after it.
struct QConstrHeld {
  int32_t count;
  int32_t hadcones;  // the block held cone data before the suspension
  int32_t *index;
  QConstr **record;
  int32_t *lincnt;
  int64_t *quadcnt;
  double *rhs;
};
int socpload_suspend_vacuous(ZLVENV *env, ZLVLP *lp, QConstrHeld *held);
// Restores what the suspension took and releases the factor data and any
// cone data derived from the suspended form; held is emptied.
void socpload_resume_vacuous(ZLVENV *env, ZLVLP *lp, QConstrHeld *held);
int socpload_appendlinear(ZLVENV *env, ZLVLP *lp, int32_t i, int32_t n, const int32_t *ind,
                          const double *val);
int socpload_cloneqconstrs(ZLVENV *env, ZLVLP *dst, const ZLVLP *src, int copycones);
int socpload_resetqconstrs(ZLVENV *env, ZLVLP *lp);
void socpload_freeqconstrs(ZLVENV *env, ZLVLP *lp);
void socpload_freeqconstrlist(ZLVENV *env, QConstrBlock **block);
// Installs a standalone block on the problem in place of its own (which is
// released); *block is cleared. The problem type is recomputed.
void socpload_installqconstrs(ZLVENV *env, ZLVLP *lp, QConstrBlock **block);

// ---- column hooks ----
void socputil_delcolrange(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last);
// flags[j] -1: column j is deleted; otherwise it becomes map[j].
// Removes the linear and quadratic terms with magnitude below x from every
// quadratic constraint; returns whether any term went.
bool socputil_drop_small(ZLVENV *env, ZLVLP *lp, double x);
void socputil_delcolset(ZLVENV *env, ZLVLP *lp, const int32_t *flags, const int32_t *map);

// ---- queries ----
bool socpqry_hasnames(const ZLVLP *lp);
int32_t socpqry_numqconstrs(ZLVENV *env, const ZLVLP *lp);
int qcon_index(ZLVENV *env, ZLVLP *lp, const char *name, int32_t *index);
int socpqry_getqconstr(ZLVENV *env, ZLVLP *lp, int32_t *lincnt, int64_t *quadcnt, double *rhs,
                       char *sense, int32_t *linind, double *linval, int32_t linspace,
                       int32_t *linsurplus, int32_t *quadrow, int32_t *quadcol, double *quadval,
                       int64_t quadspace, int64_t *quadsurplus, int32_t which);
int ZLVPgetqconstrnames(ZLVENV *env, ZLVLP *lp, char **names, char *store, int64_t space,
                        int64_t *surplus, int32_t begin, int32_t end);
int qcon_getname(ZLVENV *env, ZLVLP *lp, char *buf, int64_t space, int64_t *surplus,
                 int32_t which);
// buffer holds 16 bytes.
const char *socpqry_qconstrname(const ZLVLP *lp, int32_t i, char *buffer);
int64_t socpqry_qconstrnamemaxlen(const ZLVLP *lp, int32_t begin, int32_t end);
int socpqry_qconstrslackat(const QConstr *q, const double *x, double *slack, DetClock *clock);
int socpqry_getqconstrslack(ZLVENV *env, ZLVLP *lp, double *slack, int32_t begin, int32_t end);
int socpqry_qconstrslackfromx(ZLVENV *env, const ZLVLP *lp, const double *x, double *slack);
int qcon_getinfeas(ZLVENV *env, ZLVLP *lp, const double *x, double *infeas, int32_t begin,
                   int32_t end);
int socpqry_qcoefrange(const ZLVLP *lp, double *minv, int32_t *minq, int32_t *minr,
                       int32_t *minc, double *maxv, int32_t *maxq, int32_t *maxr, int32_t *maxc,
                       DetClock *clock);
int socpqry_lincoefrange(const ZLVLP *lp, double *minv, int32_t *minq, int32_t *minc,
                         double *maxv, int32_t *maxq, int32_t *maxc, DetClock *clock);
double socpqry_rhsrange(const ZLVLP *lp, double *minv, int32_t *minq, double *maxv,
                        int32_t *maxq, DetClock *clock);
int qcon_chgnames(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *indices,
                  const char *const *names);
int qcon_delnames(ZLVENV *env, ZLVLP *lp);

// The legacy binary file section: socprw_readlegacy in fileio/savread.h.
