// Cholesky factor of one quadratic constraint's Q for the cone set-up: the
// negative part of a cone (a lone non-positive square, or a lone
// non-positive product of two columns) is turned into positive diagonal
// "head" entries, the matrix is factored by the barrier's sparse Cholesky
// engine, and single factor columns are handed out.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct QConstr;
struct FactorRequest;
struct DetClock;

// Factors q's quadratic part (0 at once when it has a factor). colmap (one
// entry per problem column) receives the local index of every quadratic
// column; count (one zero counter per problem column) is zero again on
// return. 1001 on memory; the engine's statuses unchanged.
int socpfact_factor(ZLVENV *env, QConstr *q, int32_t tag, int32_t *colmap, int64_t *count,
                    double scale);
// Column p of the factor from the diagonal down (factor positions and
// values, the diagonal first). Returns the order for an ordinary column;
// for a head column the diagonal's sign is reversed and the factor position
// of its head-map entry is returned.
int64_t socpfact_getcolumn(const QConstr *q, int32_t p, int32_t *count, const int32_t **rows,
                           double *values, DetClock *clock);
// Numeric callback of the engine: column p's entries into v by position.
void socpfact_colvalues(const FactorRequest *req, int32_t p, double *v, DetClock *clock);
void socpfact_freefactor(ZLVENV *env, QConstr *q);
void socpfact_freework(ZLVENV *env, QConstr *q);
