// The operations on the record of a quadratic objective whose nonconvex
// terms presolve replaced by added columns (the record and its queries are
// in mip/mipqload.h): making, copying and freeing it, and the bound
// tightening of its columns.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipqload.h"

// An all-empty record on the problem (an existing one is cleared); 1001.
int mipqload_new(ZLVENV *env, ZLVLP *lp);
// Frees every array and the KKT problem, zeroes the counts; keeps the record.
void mipqload_clear(ZLVENV *env, ZLVLP *lp);
// Clears and frees the record; a problem without one is accepted.
void mipqload_free(ZLVENV *env, ZLVLP *lp);
// For a node or clone copy of source: when source carries its quadratic
// reference problem, the clone's record becomes a copy of source's with
// its own "kkt" problem; otherwise the clone's record goes. A failure frees
// the clone's record and returns 1001 or the load's status.
// A record with data on source whose problem has no reference problem
// (its product columns are enforced by branching on that problem itself)
// is copied as it stands.
int mipqload_copy_for_node(ZLVENV *env, ZLVLP *clone, ZLVLP *source);
// dst's record becomes a copy of src's data (without a KKT problem); a
// src without data removes dst's record. 0 or 1001.
int mipqload_copy_data(ZLVENV *env, ZLVLP *dst, const ZLVLP *src);

// The problem's quadratic objective form along the direction r (one entry
// per column): sum of d_j r_j^2 for a diagonal Q, else r'Qr/2; only its
// sign is used. *work receives the entries visited.
double mipqload_quad_form(const ZLVLP *lp, const double *r, uint64_t *work);

struct MipSearchState;
// Tightens the bounds of the columns of the record's concave squares (and
// of factors of its products left with an infinite bound) by minimising
// and maximising each over the LP relaxation of lp in a private copy,
// after bound propagation; the results go into the search state's global
// bounds (lp is not changed), the square columns' upper bounds follow
// and, with column types, integer bounds are rounded inward. A solve that
// is not primal feasible is repeated without presolve (when it is not
// dual feasible either) and then without presolve and advanced start; a
// direction that stays infeasible moves no bound. *status becomes 103
// when the first square column's maximisation stays infeasible (the first
// factor's solve without square columns); 118 when a direction is
// unbounded along a ray of negative curvature of the quadratic reference
// problem (lp's own objective without one), 133 for a square column's
// unbounded direction otherwise, for a factor left with both bounds
// infinite, or, after a factor's ray of nonnegative curvature, for a
// product term whose sign and bounds let it fall without limit; else 0.
// 0, 1001, the status of a failing solve or change, or a limit: 108, 132,
// 114 (time, deterministic time, abort or the termination poll), 107, 131,
// 113 when the search's store holds a solution.
int mipqload_tighten_bounds(ZLVENV *env, ZLVLP *lp, MipSearchState *state, int *status, const char *ctype);

// Fills the table of the linearisation record operations the mixed-integer search calls (mip/mipqload_link.h);
// called once at library start-up.
void mipqload_register_links();
