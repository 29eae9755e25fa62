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
