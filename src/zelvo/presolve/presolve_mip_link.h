// What the LP presolve passes use of the MIP data and the MIP presolve:
// lattice rounding of bounds, coefficient gcds, the symmetry folding of an
// LP's state and the MIP search data split candidates are read from. The
// MIP presolve fills the table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct PresolveState;
struct PresolveWorkingRows;
struct VarLattice;

struct PresolveMipLink {
  void (*mipvargcd_round_bounds)(const VarLattice *table, int32_t j, double *lower, double *upper,
                                 double tol);
  double (*mipvargcd_round_down)(const double *entries, int32_t j, double value, double tol);
  double (*mipvargcd_round_up)(const double *entries, int32_t j, double value, double tol);
  double (*miputil_coefgcd)(int32_t n, const double *values, int *kind, DetClock *clock, double tol);
  double (*miputil_gcd2)(double a, double b, double tol);
  // Symmetry folding of an LP's presolve state.
  int (*mipautom_detect_lp)(ZLVENV *env, PresolveState *ps, int32_t method, const double *lower,
                            const double *upper, int32_t *folded);
  // The row-wise copy and global bounds of lp's MIP search state: false when
  // the problem has no such data or the copy does not cover its rows.
  bool (*presolve_working_rows)(const ZLVLP *lp, PresolveWorkingRows *rows);
  // Whether lp's search holds what the split candidates are read from.
  bool (*mipprecomp_has_split_data)(ZLVENV *env, const ZLVLP *lp);
};

// Set by presolve_mip_register_links; null until then.
extern const PresolveMipLink *presolve_mip_link;
