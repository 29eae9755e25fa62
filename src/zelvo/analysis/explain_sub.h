// Working state of a general conflict refinement and its subproblem: a
// clone of the problem with a zero objective and a slack column per row,
// in which bounds and rows are switched on and off by bound changes and
// the other constraints by taking out their parts or deleting them, or
// (mode 2) a bound-propagation structure over the problem itself.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct Allocator;
struct PropagationContext;
struct ConflictResult;
struct MipStartRecord;

namespace explainsub {

struct CloneSwitches;

struct RefState {
  ZLVENV *env;
  ZLVLP *lp;
  double *lbc, *ubc;       // bound copies
  int64_t ngroups, nmembers;
  const int64_t *beg;      // caller's begins (null: group g is member g)
  int32_t *mind;           // member local index, sorted by id within a group
  char *mkind;             // member kind
  int32_t *grpstat_out;    // caller's status output
  int64_t offset[11];      // kind offsets, entry 10 the total
  int32_t counts[10];      // objects per kind
  MipStartRecord *ms;
  int32_t confstat;
  int32_t mode;
  int32_t asked;           // the mode the caller asked for
  int64_t iterations;
  int64_t tests;
  int32_t known_infeasible;
  int32_t pending;
  int64_t ncand, active, found, nonexcl;
  int64_t *order;
  int32_t *gstat;
  // The clone subproblem.
  ZLVLP *clone;
  int32_t n, m;
  double *relax_lo;        // per column: -1e20, or 0 for 'S'/'N'
  int64_t learnt_nodes;
  // Switches of quadratic, SOS and general constraints in the clone.
  CloneSwitches *sw;
  // The bound-propagation structure of mode 2: rows, then SOS, then
  // indicator and piecewise-linear constraints (min and max have none).
  PropagationContext *prop;
  // Scratch of one switching step.
  int32_t *sc_cols;
  double *sc_vals;
  char *sc_lu;
};

Allocator *alloc_of(ZLVENV *env);
// Whether a clone of n columns, m rows and q quadratic constraints keeps
// its slot counts (n + m and n + m + q) in the 32-bit range.
bool subproblem_fits(int64_t n, int64_t m, int64_t q);
int explain_state_create(ZLVENV *env, ZLVLP *lp, int64_t ngroups, int64_t nmembers, const double *pref,
                 const int64_t *beg, const int32_t *ind, const char *type, int32_t *grpstat,
                 int32_t mode, RefState **out);
void explain_state_free(ZLVENV *env, RefState **st);
int explain_subproblem_setup(RefState *st, int32_t mode);
void explain_subproblem_release(RefState *st);
void explain_activate(RefState *st, int64_t a, int64_t b);
void explain_deactivate(RefState *st, int64_t a, int64_t b);
bool explain_test(RefState *st);

}  // namespace explainsub

// Frees the problem's stored conflict result (its block stays).
void explain_free_block_result(ZLVENV *env, ZLVLP *lp);
