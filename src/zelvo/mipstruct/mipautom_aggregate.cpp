// Symmetric aggregation of the root: continuous columns that interchangeable
// blocks hold at one position are recorded as equal in an aggregation
// forest, which a restart's presolve substitutes.
//
// Equating two columns that a symmetry exchanges is only sound when every
// feasible point can be averaged over the exchange without leaving the
// feasible set and the objective value stays: true for continuous columns
// once the integer columns the exchange moves are fixed at equal values
// (for fixed integers the feasible continuous completions form a convex
// set that the exchange maps onto itself), false otherwise (two binaries
// of x1 + x2 = 1 that two bins exchange would become x1 = x2 = 1/2). Only
// structures of that kind are joined.
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kAgree = 1e-10;

// Whether the blocks of structure s carry equal bounds at every position
// and every non-continuous column of the structure is fixed.
bool joinable(const SymmetryRecord *rec, int32_t s, const char *ctype, const double *lb, const double *ub) {
  const int32_t L = rec->struct_nblocks[s], m = rec->struct_blocksize[s];
  const int32_t *cols = rec->cols + rec->struct_start[s];
  bool continuous = false;
  for (int32_t p = 0; p < m; ++p) {
    const int32_t c0 = cols[p];
    const bool integer = ctype != nullptr && ctype[c0] != 'C';
    continuous = continuous || !integer;
    for (int32_t k = 0; k < L; ++k) {
      const int32_t c = cols[int64_t(k) * m + p];
      if (std::fabs(lb[c] - lb[c0]) > kAgree || std::fabs(ub[c] - ub[c0]) > kAgree) return false;
      if (integer && ub[c] - lb[c] > kAgree) return false;
    }
  }
  return continuous;
}

}  // namespace

int predbagg_symmetric_aggregate(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec, const char *ctype, double *lb,
                                 double *ub, AggForest *forest, int32_t *rowwork, int32_t *colwork,
                                 int64_t *count) {
  (void)rowwork;
  if (count != nullptr) *count = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || forest == nullptr || colwork == nullptr ||
      !mipsymm_has_generators(rec) || rec->ncols != lp->lpdata->cols || forest->size < rec->ncols)
    return 0;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  int64_t joined = 0;
  for (int32_t s = 0; s < rec->nstructs; ++s) {
    const int32_t L = rec->struct_nblocks[s], m = rec->struct_blocksize[s];
    work += uint64_t(L) * uint64_t(m);
    if (!joinable(rec, s, ctype, lb, ub)) continue;
    const int32_t *cols = rec->cols + rec->struct_start[s];
    // The continuous positions that are not fixed already.
    int32_t npos = 0;
    for (int32_t p = 0; p < m; ++p)
      if ((ctype == nullptr || ctype[cols[p]] == 'C') && ub[cols[p]] - lb[cols[p]] > kAgree) colwork[npos++] = p;
    for (int32_t q = 0; q < npos; ++q) {
      const int32_t p = colwork[q];
      for (int32_t k = 1; k < L; ++k) {
        const int32_t a = cols[int64_t(k - 1) * m + p], b = cols[int64_t(k) * m + p];
        double fa = 1, oa = 0, fb = 1, ob = 0;
        const int32_t ra = mipdbagg_find(env, forest, a, &fa, &oa), rb = mipdbagg_find(env, forest, b, &fb, &ob);
        if (ra == rb) continue;
        int64_t bin = 0, other = 0;
        mipdbagg_add_relation(env, forest, ctype, b, a, lb, 1.0, 0.0, ub, &bin, &other, nullptr);
        ++joined;
      }
    }
  }
  detclock_charge(clock, work + uint64_t(joined) * 4);
  if (count != nullptr) *count = joined;
  return 0;
}

int64_t predbagg_symmetric_fixing(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || !mipsymm_has_generators(rec)) return 0;
  if ((uint64_t(zlvparams_long_or(env, 2189, 0)) & PRESKIP2_AGGREGATOR) != 0) return 0;
  const int32_t n = lp->lpdata->cols;
  if (rec->ncols != n) return 0;
  const MipSearchState *state = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  const bool global = state != nullptr && state->glb != nullptr && state->gub != nullptr;
  const double *glb = global ? state->glb : lp->lpdata->lb;
  const double *gub = global ? state->gub : lp->lpdata->ub;
  std::vector<double> lb, ub;
  std::vector<int32_t> colwork;
  AggForest *forest = nullptr;
  try {
    lb.assign(glb, glb + n);
    ub.assign(gub, gub + n);
    colwork.resize(size_t(n > 0 ? n : 1));
  } catch (...) {
    return 0;
  }
  if (mipdbagg_create(env, &forest, 0, n, n) != 0) return 0;
  int64_t count = 0;
  predbagg_symmetric_aggregate(env, lp, rec, lp->lpdata->ctype, lb.data(), ub.data(), forest, nullptr,
                               colwork.data(), &count);
  mipdbagg_free(env, &forest);
  return count;
}
