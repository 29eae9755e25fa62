// Columns of the scaled cone normal matrix for the sparse Cholesky engine:
// w_j a_j a_j' per ordinary column, d_h (sum_t a_t a_t' - a_h a_h') + u u'
// per cone, and the squared scaling of each inequality row's slack on its
// diagonal.
#pragma once
#include <cstdint>

struct FactorRequest;
struct DetClock;

// Adds column k of the matrix, from the diagonal down, into v (indexed by
// factor position). The model's rows are in factor order.
void socpadat_column(const FactorRequest *req, int32_t k, double *v, DetClock *clk);
// Adds the supernode's columns f..f+w-1 of the matrix into its block B
// (the w-by-w lower triangle row after row, then the c - w rows below, w
// entries each; pattern rows R, the first w the own columns) and writes
// their diagonal entries to diag: every matrix column and cone row vector
// with entries in the own rows adds its rank-one term there and below at
// once. posmap (one entry per row) is overwritten with the pattern
// positions. The model's rows are in factor order.
void socpadat_supernode(const FactorRequest *req, int32_t f, int32_t c, int32_t w, const int32_t *R,
                        int32_t *posmap, double *B, double *diag, DetClock *clk);
