// Normal-equations column assembly (A*Theta*A' plus a diagonal term per
// row, with dense columns as extra bordered rows) and its work estimates.
#pragma once
#include <cstdint>

struct BarrierProblem;
struct FactorRequest;
struct DetClock;

// Adds column k of the matrix, from the diagonal down, into v (indexed by
// factor position). The caller clears the entries it reads afterwards.
void baradat_column(const FactorRequest *req, int32_t k, double *v, DetClock *clk);
void baradat_row_work(const BarrierProblem *bp, double *w, const int32_t *marks, DetClock *clk);
double baradat_total_work(const BarrierProblem *bp, const int32_t *marks, DetClock *clk);
