// Knapsack cover cuts: the lifted cover procedure (a packing of the
// fractional items, lifted exactly, with cover fall-backs), the minimal
// cover with exact lifting, the maximal packings of small knapsacks with
// the facet LP over them, and the cut generators of the knapsack cover
// (global bounds) and local cover (node bounds) kinds.
//
// A knapsack is a.z <= b with a > 0 over literals z_j = x_j, or 1 - x_j
// for a complemented item. The procedures return an inequality over the
// knapsack's columns (complemented items turned back), or a count of 0.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct SeparationContext;
struct MipSearchState;
struct CutRow;
struct DetClock;

// Working storage of the cover procedures in the context's plain group:
// knapsack items (columns iw1, weights dw1, complement flags iw5) and the
// output arrays (columns iw6, coefficients dw2).
int mipcgknap_lifted_cover(ZLVENV *env, SeparationContext *ctx, int32_t n, const int32_t *cols,
                           const double *weights, const int32_t *comp, double b, const double *x, const double *q,
                           int32_t *out_count, double *out_rhs, int32_t *out_cols, double *out_coefs);
// Threshold t: zero items below t, one items above 1 - t while the
// capacity keeps more than their weight plus 1e-6. The one items are
// stacked downwards from stack_base - 1 in zo, the zero items upwards from
// 0. The fractional count is reported as 0 when their weight cannot exceed
// the reduced capacity plus eps.
void mipcgknap_partition_items(int32_t n, const int32_t *cols, const double *weights, const int32_t *comp,
                               const double *x, int32_t stack_base, double b, double t, int32_t *nfrac,
                               int32_t *nzero, int32_t *none, int32_t *frac, int32_t *zo, double *bprime,
                               double *eps, DetClock *clock);
int mipcgknap_exact_cover(ZLVENV *env, SeparationContext *ctx, int32_t n, const int32_t *cols,
                          const double *weights, const int32_t *comp, double b, double t2, const double *x,
                          const double *q, int32_t *out_count, double *out_rhs, int32_t *out_cols,
                          double *out_coefs, int32_t lp_limit, int *out_lp_flag);

// Maximal packings of items 0..n (n + 1 items) as bit masks, at most limit
// of them. 0 all listed, 1 limit reached, 2 n <= 0, 3 no finite weight.
int mipcgknap_enum_packings(int32_t n, const double *weights, int64_t limit, int32_t *masks, int64_t *count,
                            DetClock *clock, double capacity);
int mipcgknap_enum_packings_step(int64_t *count, int64_t limit, uint32_t mask, int32_t *masks, int32_t last,
                                 int32_t i, double remaining, double excluded_min, const double *weights);
// The strongest pi.z <= rhs over the maximal packings of n <= 32 items at
// the point's literal values. 0 (a facet when *flag is 1), negative for no
// facet, 1001, or a failing LP operation's status; *flag is 0 unless the
// status is 0. The LP runs in a private single-threaded child environment:
// the caller's parameters are never written.
int mipcgknap_lp_facet(ZLVENV *env, int32_t n, const double *weights, const double *values, double *coefs,
                       double *rhs, double capacity, double t, int *flag);

// Generator kinds 1 (global bounds) and 2 (the context's node bounds).
int mipcgknap_generate(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base, const double *x,
                       const double *q, double tol, CutRow *out, double *violation);
int mipcgknap_generate_local(ZLVENV *env, MipSearchState *state, SeparationContext *ctx, CutRow *base,
                             const double *x, const double *q, double tol, CutRow *out, double *violation);

// The lifting table's capacity in entries (0 before first use), and its
// growth to hold need entries: to the larger of need and twice the
// capacity, to exactly 100,000,000 when need exceeds half that, never
// beyond it. False (capacity kept) when it cannot grow.
int64_t mipcgknap_table_capacity(const SeparationContext *ctx);
bool mipcgknap_table_reserve(ZLVENV *env, SeparationContext *ctx, int64_t need);
// The largest lifting table allocated in this process so far, in bytes
// (for benchmarks).
int64_t mipcgknap_table_peak_bytes();
