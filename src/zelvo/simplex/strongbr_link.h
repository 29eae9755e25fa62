// Strong branching's steps of higher layers: the worker's copy of a MIP
// problem re-solved, the strong branching of quadratic programs, the bound
// change lists of the trials, special-ordered-set children, scores and
// indicator implications. The MIP layers fill this table at library
// start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct IndicatorSet;
struct SosData;
struct StrongRequest;

// A list of bound changes (column, kind 'L', 'U' or 'B', value) with room
// for capacity entries.
struct BoundChangeList {
  int32_t count;
  int32_t capacity;
  int32_t *indices;
  char *kinds;
  double *values;
};

// A list of bound changes (column, kind 'L', 'U' or 'B', value) with room
// for capacity entries.
struct MipivarBoundList {
  int32_t count;
  int32_t capacity;
  int32_t *cols;
  char *kinds;
  double *vals;
};

struct StrongbrLink {
  // The problem copied with its basis and solution and re-solved by the
  // dual simplex into *copy.
  int (*mipclone_solve_copy)(ZLVENV *env, ZLVLP *source, ZLVLP **copy);
  int (*qpstrong_branch)(ZLVENV *env, ZLVLP *lp, const StrongRequest &req);
  BoundChangeList *(*mipbdchg_new)(ZLVENV *env, int *status);
  void (*mipbdchg_free)(ZLVENV *env, BoundChangeList **l);
  void (*mipbdchg_clear)(BoundChangeList *l);
  int (*mipbdchg_reserve)(ZLVENV *env, BoundChangeList *l, int32_t n);
  void (*mipbbsos_sosinfeas)(const ZLVLP *lp, const SosData *sos, const double *x, int skip_fixed,
                             int32_t *count, double *sum, double t);
  int (*mipbbsos_childbounds)(ZLVENV *env, const ZLVLP *lp, const SosData *sos, int32_t set, int64_t r,
                              char side, BoundChangeList *list);
  double (*mipbb_productscore)(double a, double b);
  // Basic integer columns of lp's solution fractional within their bounds
  // (bounds 1); returns their count.
  int32_t (*mipbb_fractionals)(ZLVENV *env, const ZLVLP *lp, const char *ctype, int bounds, int32_t *count,
                               double *sum, double tol, int32_t *index, double *value);
  double (*mipbbvar_sbshrink)(double x);
  void (*mipivar_implybinfix)(const IndicatorSet *set, int32_t n, const int32_t *cols, const char *kinds,
                              const double *vals, const double *lb, const double *ub, const double *scale,
                              int32_t *marks, MipivarBoundList *result);
};

extern const StrongbrLink *strongbr_link;
