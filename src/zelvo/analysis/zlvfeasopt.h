// Feasibility relaxation: loosens the items a caller marks as relaxable so
// that an infeasible problem becomes feasible at least weighted violation,
// and in the two-phase modes optimises the problem's own objective among
// the least-violation relaxations. The work is done on the caller's
// problem, which is brought back to its given form with the relaxed
// solution (its own columns only) and a feasopt status installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zelvo.h"

// The eight status codes of one problem class: entries 0..5 the feasible
// and optimal statuses of the sum, count and squares modes, 6 stopped
// early with a relaxed solution, 7 no relaxed solution.
struct FeasoptStatusTable {
  int32_t code[8];
};
extern const FeasoptStatusTable FEASOPT_LP;
extern const FeasoptStatusTable FEASOPT_MIP;

// FEASOPT_MIP for the types MILP, MIQP and MIQCP, FEASOPT_LP otherwise.
const FeasoptStatusTable *zlvfeasopt_status_table(int32_t probtype);

// Preference form: each array may be null; p > 0 relaxes an item with
// weight 1/p. qpref holds one entry per quadratic constraint.
int zlvfeasopt_feasopt(ZLVENV *env, ZLVLP *lp, const double *rhspref, const double *rngpref,
                       const double *lbpref, const double *ubpref, const double *qpref);

// Group form: grpcnt groups over concnt members; grptype may be null (every
// member a linear row). Without grppref, grpbeg or grpind this is the
// preference form with nothing relaxable.
int zlvfeasopt_feasoptext(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt,
                          const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                          const char *grptype);

// The two drivers behind the entries (the entries' parameter saves and
// checks done by the caller).
int zlvfeasopt_solve_relaxation(ZLVENV *env, ZLVLP *lp, int32_t rows, const double *rhspref,
                                const double *rngpref, int32_t cols, const double *lbpref,
                                const double *ubpref, int32_t qcount, const double *qpref,
                                int32_t mode);
int zlvfeasopt_solve_groups(ZLVENV *env, ZLVLP *lp, int32_t grpcnt, int64_t concnt,
                            const double *grppref, const int64_t *grpbeg, const int32_t *grpind,
                            const char *grptype, int32_t mode);

// Name of the relaxation file of a phase (1 or 2) from the value of the
// file parameter: "_1"/"_2" inserted before the last '.', or "_1.lp"/"_2.lp"
// appended when there is none; empty when the last '.' is the first
// character or the value is empty. out has room for size characters.
void zlvfeasopt_phase_file(const char *value, int phase, char *out, size_t size);

// Installs a point of a MIP's own n columns (objective obj, in the
// problem's sense) as its incumbent, stamped with the sequence word seq,
// and as its only MIP start: with solution_start as a start made from a
// solution (effort -1), else with the default effort.
int zlvfeasopt_install_mippoint(ZLVENV *env, ZLVLP *lp, int32_t n, double obj, const double *x,
                                int64_t seq = 0, bool solution_start = true);
