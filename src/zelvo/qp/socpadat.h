// Columns of the scaled cone normal matrix for the sparse Cholesky engine:
// w_j a_j a_j' per ordinary column, d_h (sum_t a_t a_t' - a_h a_h') + u u'
// per cone, and the squared scaling of each inequality row's slack on its
// diagonal.
#pragma once
#include <cstdint>

struct FactorRequest;
struct CholeskyEngine;
struct DetClock;

// Adds column k of the matrix, from the diagonal down, into v (indexed by
// factor position). The model's rows are in factor order, except beside
// dense columns carried in dense-column mode 2, which keep them in their
// own order.
void socpadat_column(const FactorRequest *req, int32_t k, double *v, DetClock *clk);
// Adds the panel's columns f..f+s-1 of the matrix into its block B (the
// s-by-s lower triangle row after row, then the c - s rows below, s
// entries each; pattern rows R, the first s the own columns) through the
// factor's cone plan, and writes their diagonal entries to diag (and to
// diag2 when given). posmap (one entry per row) is overwritten with the
// pattern positions. The model's rows are in factor order; dense columns
// carried as extra unknowns trail them, are left out of the plan and add
// their entries here, with a shift of 1e-10 on every row's diagonal.
void socpadat_cones(CholeskyEngine *e, int32_t f, int32_t c, int32_t s, const int32_t *R,
                    int32_t *posmap, double *diag2, double *diag, double *B, DetClock *clk);
// x q q' into the block's triangle at the positions of q (a..a+k-1 when
// contiguous, else pos[0..k)) and x q_i^2 into diag there. Returns the
// work, which the caller charges (once per panel).
uint64_t socpadat_rank1_diag(int32_t k, double *B, const double *q, double *diag, int32_t a,
                             bool contiguous, double x, const int32_t *pos);
// x b_r q_c into the rows below of a block of width s: q at positions qa..
// (or pos[0..k)), b at the pattern positions ba.. (or pos[k..k+l)).
// Returns the work, as above.
uint64_t socpadat_rank1_below(int32_t k, int32_t l, double *B, const double *q, const double *b,
                              int32_t qa, double x, int32_t ba, int32_t s, bool qcontig, bool bcontig,
                              const int32_t *pos);
// prod (below rows of s entries) += unscaled (below x g, rows of
// g) times scaled' (s x g, leading dimension ld), by the engine's dense
// update kernel.
void socpadat_panel_update(CholeskyEngine *e, const double *unscaled, const double *scaled,
                           int32_t ld, double *prod, int32_t s, int32_t below, int32_t g,
                           DetClock *clk);
