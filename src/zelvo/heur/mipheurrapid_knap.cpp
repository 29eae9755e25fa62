// Equality-knapsack search: the rapid engine over the binaries in reverse
// column order with a residual right-hand side per row; a node is pruned
// when a pair of neighbouring rows can no longer be met exactly by the
// free binaries, which precomputed reachability tables answer in one
// lookup. Rows may carry one unit slack column each.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheurrapid.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bytes of pair tables built by the latest run on this thread. It is reset only after the entry
// tests pass, so a run that leaves before that keeps the earlier figure.
thread_local int64_t table_bytes_last = 0;

// Infinity and NaN fail too, because the difference becomes NaN and the comparison is then false.
bool near_int(double v) { return std::fabs(v - std::nearbyint(v)) <= 1e-10; }

// Rows and binaries of one run. Coefficients are kept sparse (by binary
// and by row); dense rows exist only while a pair table is built.
struct RapidKnapsackCtx {
  int32_t b = 0;
  int32_t m = 0;
  int32_t *colof = nullptr;   // structural column of each binary
  int32_t *slack = nullptr;   // per row, -1 none
  int64_t *bbeg = nullptr;    // b + 1: entries of each binary
  int32_t *brow = nullptr;
  int32_t *bval = nullptr;
  int64_t *rbeg = nullptr;    // m + 1: binary entries of each row
  int32_t *rbin = nullptr;
  int32_t *rval = nullptr;
  int32_t *rhs = nullptr;
  // Right-hand side minus the coefficients of the binaries now fixed at one. Coefficients are
  // non-negative, so it never rises above rhs and stays within the table's index range.
  int64_t *residual = nullptr;  // wide: a path may subtract many large coefficients
  // Each row is paired with at most the next two, which bounds the number of pairs by 2m.
  int32_t *pair_p = nullptr;  // 2m
  int32_t *pair_q = nullptr;
  int32_t **tables = nullptr;
  int32_t npairs = 0;
  int64_t *activity = nullptr;  // m, for the check
};

// Works on a partly built context: npairs counts only tables already stored, so the loop touches
// no slot when building stopped early.
void free_ctx(ZLVENV *env, RapidKnapsackCtx *x) {
  Allocator *a = env->allocator;
  for (int32_t i = 0; i < x->npairs; ++i) zlvsys_free(a, &x->tables[i]);
  zlvsys_free(a, &x->tables);
  zlvsys_free(a, &x->colof);
  zlvsys_free(a, &x->slack);
  zlvsys_free(a, &x->bbeg);
  zlvsys_free(a, &x->brow);
  zlvsys_free(a, &x->bval);
  zlvsys_free(a, &x->rbeg);
  zlvsys_free(a, &x->rbin);
  zlvsys_free(a, &x->rval);
  zlvsys_free(a, &x->rhs);
  zlvsys_free(a, &x->residual);
  zlvsys_free(a, &x->pair_p);
  zlvsys_free(a, &x->pair_q);
  zlvsys_free(a, &x->activity);
}

// A binary at zero uses nothing, so only value one changes the residuals. The unfix callback must
// add back exactly what is subtracted here, or later table lookups use wrong residuals.
void mipheurrapid_knap_fix(void *user, int32_t var, int32_t value, int32_t, DetClock *clock) {
  if (value == 0) return;
  auto *x = static_cast<RapidKnapsackCtx *>(user);
  for (int64_t p = x->bbeg[var]; p < x->bbeg[var + 1]; ++p) x->residual[x->brow[p]] -= x->bval[p];
  detclock_charge(clock, 1 + uint64_t(x->bbeg[var + 1] - x->bbeg[var]));
}

void mipheurrapid_knap_unfix(void *user, int32_t var, int32_t value, int32_t, DetClock *clock) {
  if (value == 0) return;
  auto *x = static_cast<RapidKnapsackCtx *>(user);
  for (int64_t p = x->bbeg[var]; p < x->bbeg[var + 1]; ++p) x->residual[x->brow[p]] += x->bval[p];
  detclock_charge(clock, 1 + uint64_t(x->bbeg[var + 1] - x->bbeg[var]));
}

// Reverse index order: b - 1 at the root, -1 after binary 0.
int32_t mipheurrapid_knap_select(void *user, int32_t last, const double *, const double *, DetClock *) {
  auto *x = static_cast<RapidKnapsackCtx *>(user);
  // With b = 5 the order is 4, 3, 2, 1, 0. The order must be descending because the tables
  // describe what a prefix 0..e-1 can reach.
  return last >= x->b ? x->b - 1 : last - 1;
}

// After binary e was fixed only 0..e-1 are free: each pair's residuals
// must be reachable by them exactly.
void mipheurrapid_knap_prune(void *user, RapidEngine *, int32_t e, int *conflict, DetClock *clock) {
  auto *x = static_cast<RapidKnapsackCtx *>(user);
  *conflict = 0;
  for (int32_t t = 0; t < x->npairs; ++t) {
    const int32_t p = x->pair_p[t], q = x->pair_q[t];
    const int64_t rp = x->residual[p], rq = x->residual[q];
    // A table entry is the smallest i for which binaries 0..i can produce the pair of residuals,
    // so an entry of e or more needs a binary that is already fixed. At e = 0 only the entry -1
    // passes, meaning both residuals are zero. The sign tests must come first, since a negative
    // residual is no valid index.
    if (rp < 0 || rq < 0 || x->tables[t][rp * (int64_t(x->rhs[q]) + 1) + rq] >= e) {
      *conflict = 1;
      break;
    }
  }
  detclock_charge(clock, 1 + uint64_t(x->npairs));
}

// The return value is always 0 and the verdict is in found. Activities are recomputed from the
// point and compared with the original rhs, not the residual, so a search started with a lowered
// residual is still judged against the true rows.
int mipheurrapid_knap_check(void *user, ZLVENV *, ZLVLP *, const double *lower, int *found) {
  auto *x = static_cast<RapidKnapsackCtx *>(user);
  *found = 0;
  std::memset(x->activity, 0, size_t(x->m > 0 ? x->m : 1) * sizeof(int64_t));
  for (int32_t i = 0; i < x->b; ++i)
    if (lower[i] > 0.5)
      for (int64_t p = x->bbeg[i]; p < x->bbeg[i + 1]; ++p) x->activity[x->brow[p]] += x->bval[p];
  for (int32_t r = 0; r < x->m; ++r) {
    if (x->activity[r] > x->rhs[r]) return 0;
    // A row with a slack may fall short of its right-hand side; a row without one must be met
    // exactly.
    if (x->slack[r] < 0 && x->activity[r] != x->rhs[r]) return 0;
  }
  *found = 1;
  return 0;
}

// Whether the rows suit the search; fills the sparse model when they do.
// 0 with *suits, or 1001.
int build_model(ZLVENV *env, const LpData *d, RapidKnapsackCtx *x, bool *suits) {
  *suits = false;
  const int32_t n = d->cols, m = d->rows;
  Allocator *a = env->allocator;
  for (int32_t r = 0; r < m; ++r) {
    const double v = d->rhs[r];
    // The magnitude limit keeps the later conversion to int32_t in range; the small negative
    // tolerance rounds to zero.
    if (d->sense[r] != 'E' || v < -1e-10 || !near_int(v) || std::fabs(v) > 2147483647.0) return 0;
  }
  int32_t b = 0;
  int64_t bnz = 0;
  x->slack = static_cast<int32_t *>(zlvsys_malloc(a, size_t(m > 0 ? m : 1) * 4));
  if (x->slack == nullptr) return 1001;
  for (int32_t r = 0; r < m; ++r) x->slack[r] = -1;
  for (int32_t j = 0; j < n; ++j) {
    const bool bin = d->ctype[j] == 'B';
    const int64_t beg = d->matbeg[j], cnt = d->matcnt[j];
    // A column that is not binary must cost nothing and touch at most one row, so that it can act
    // as a slack and leave the choice of binaries free.
    if (!bin && (cnt > 1 || std::fabs(d->obj[j]) > 1e-10)) return 0;
    for (int64_t p = beg; p < beg + cnt; ++p) {
      const double v = d->matval[p];
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m || v < -1e-10 || !near_int(v) || std::fabs(v) > 2147483647.0) return 0;
      if (!bin) {
        // A second slack in the same row also refuses the model, because slack holds one column
        // per row.
        if (std::fabs(v - 1.0) > 1e-10 || x->slack[r] >= 0) return 0;
        x->slack[r] = j;
      }
    }
    if (bin) {
      ++b;
      bnz += cnt;
    }
  }
  x->b = b;
  x->m = m;
  // Sizes are at least one, so a null pointer can be read as lack of memory even for an empty
  // model.
  const size_t bb = size_t(b > 0 ? b : 1), mm = size_t(m > 0 ? m : 1), nz = size_t(bnz > 0 ? bnz : 1);
  x->colof = static_cast<int32_t *>(zlvsys_malloc(a, bb * 4));
  x->bbeg = static_cast<int64_t *>(zlvsys_malloc(a, (bb + 1) * 8));
  x->brow = static_cast<int32_t *>(zlvsys_malloc(a, nz * 4));
  x->bval = static_cast<int32_t *>(zlvsys_malloc(a, nz * 4));
  // Must start zeroed: the column pass counts the entries of row r in rbeg[r + 1], and the prefix
  // sum then turns counts into starts. Counts 2, 0, 3 become 0, 2, 2, 5.
  x->rbeg = static_cast<int64_t *>(zlvsys_calloc(a, mm + 1, 8));
  x->rbin = static_cast<int32_t *>(zlvsys_malloc(a, nz * 4));
  x->rval = static_cast<int32_t *>(zlvsys_malloc(a, nz * 4));
  x->rhs = static_cast<int32_t *>(zlvsys_malloc(a, mm * 4));
  x->residual = static_cast<int64_t *>(zlvsys_malloc(a, mm * 8));
  x->activity = static_cast<int64_t *>(zlvsys_malloc(a, mm * 8));
  x->pair_p = static_cast<int32_t *>(zlvsys_malloc(a, 2 * mm * 4));
  x->pair_q = static_cast<int32_t *>(zlvsys_malloc(a, 2 * mm * 4));
  x->tables = static_cast<int32_t **>(zlvsys_calloc(a, 2 * mm, sizeof(int32_t *)));
  if (x->colof == nullptr || x->bbeg == nullptr || x->brow == nullptr || x->bval == nullptr || x->rbeg == nullptr ||
      x->rbin == nullptr || x->rval == nullptr || x->rhs == nullptr || x->residual == nullptr ||
      x->activity == nullptr || x->pair_p == nullptr || x->pair_q == nullptr || x->tables == nullptr)
    return 1001;
  int64_t k = 0;
  int32_t i = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (d->ctype[j] != 'B') continue;
    x->colof[i] = j;
    x->bbeg[i] = k;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      x->brow[k] = d->matind[p];
      x->bval[k] = int32_t(std::nearbyint(d->matval[p]));
      ++x->rbeg[x->brow[k] + 1];
      ++k;
    }
    ++i;
  }
  x->bbeg[b] = k;
  for (int32_t r = 0; r < m; ++r) x->rbeg[r + 1] += x->rbeg[r];
  // Moving write positions, one per row, kept apart so that rbeg still holds the row starts
  // afterwards.
  auto *fill = static_cast<int64_t *>(zlvsys_malloc(a, mm * 8));
  if (fill == nullptr) return 1001;
  std::memcpy(fill, x->rbeg, mm * 8);
  for (int32_t v = 0; v < b; ++v)
    for (int64_t p = x->bbeg[v]; p < x->bbeg[v + 1]; ++p) {
      const int64_t at = fill[x->brow[p]]++;
      x->rbin[at] = v;
      x->rval[at] = x->bval[p];
    }
  zlvsys_free(a, &fill);
  for (int32_t r = 0; r < m; ++r) x->rhs[r] = x->residual[r] = int32_t(std::nearbyint(d->rhs[r]));
  detmt_charge(env, uint64_t(n) + 3 * uint64_t(bnz) + uint64_t(m));
  *suits = true;
  return 0;
}

// Scatters the binary entries of row r into dense (zeroed) and back.
void scatter(const RapidKnapsackCtx *x, int32_t r, int32_t *dense, int clear) {
  for (int64_t p = x->rbeg[r]; p < x->rbeg[r + 1]; ++p) dense[x->rbin[p]] = clear ? 0 : x->rval[p];
}

int submit_point(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                 MipRunContext *run, MipNode *node, const RapidKnapsackCtx *x, const double *lower, int32_t slot,
                 int *found, double *objective) {
  const LpData *d = lp->lpdata;
  // Without a node LP the point cannot be completed, and the call ends normally with found
  // untouched.
  if (nodelp == nullptr) return 0;
  double *pt = nullptr;
  int st = mipheurrapid_block_get(env, &pt, d->cols);
  if (st != 0) return st;
  std::memset(pt, 0, size_t(d->cols) * sizeof(double));
  for (int32_t i = 0; i < x->b; ++i) pt[x->colof[i]] = lower[i];
  // Each slack takes what its row leaves (the check left the accepted
  // point's activities): an integer slack left at zero would be fixed
  // there by the fix-and-solve and the point lost.
  for (int32_t r = 0; r < x->m; ++r)
    if (x->slack[r] >= 0) pt[x->slack[r]] = double(x->rhs[r] - x->activity[r]);
  bool packed = false;
  if (node != nullptr) {
    // Packing must precede the fix-and-solve, which changes the node LP. If packing fails, both
    // the solve and the restore are skipped and its status is returned.
    st = heurmgr_packnode_norms(env, lp, nodelp, mipdata, node, 1);
    packed = st == 0;
  }
  int f = 0;
  double o = 1e75;
  if (st == 0)
    st = heurmgr_fix_and_solve_lp(env, state, lp, nodelp, mipdata, run, pt, 1, 0, nullptr, nullptr, &f, nullptr, &o,
                                  slot, 1, 36);
  // Only a packed node is restored; without one the node LP keeps the
  // fixings of the fix-and-solve LP.
  if (packed) st = heurmgr_restorelp(env, lp, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  mipheurrapid_block_put(env, &pt);
  // A point found is reported even when the restore ends with an error status.
  if (f) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = o;
  }
  return st;
}

}  // namespace

int64_t mipheurrapid_knapsack_table_bytes() { return table_bytes_last; }

// Makes the same tests on rows and columns as build_model but allocates nothing. It does not look
// for two slacks in one row, so true can still be followed by a run that declines the model.
bool mipheurrapid_knapsack_applies(ZLVENV *env, const MipSearchState *state, const ZLVLP *lp) {
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr) return false;
  const LpData *d = lp->lpdata;
  if (env->submip_depth > 0 || zlvparams_int_or(env, 2202, 1) == 0 || d->wcols != d->cols || d->ctype == nullptr ||
      state->glb == nullptr || state->gub == nullptr)
    return false;
  // A missing summary does not rule the model out; the full scan below decides then.
  const auto *summary = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
  if (summary != nullptr && summary[15] < 2) return false;
  const int32_t m = d->rows;
  for (int32_t r = 0; r < m; ++r) {
    const double v = d->rhs[r];
    if (d->sense[r] != 'E' || v < -1e-10 || !near_int(v) || std::fabs(v) > 2147483647.0) return false;
  }
  for (int32_t j = 0; j < d->cols; ++j) {
    const bool bin = d->ctype[j] == 'B';
    const int64_t beg = d->matbeg[j], cnt = d->matcnt[j];
    if (!bin && (cnt > 1 || std::fabs(d->obj[j]) > 1e-10)) return false;
    for (int64_t p = beg; p < beg + cnt; ++p) {
      const double v = d->matval[p];
      const int32_t r = d->matind[p];
      if (r < 0 || r >= m || v < -1e-10 || !near_int(v) || std::fabs(v) > 2147483647.0) return false;
      if (!bin && std::fabs(v - 1.0) > 1e-10) return false;
    }
  }
  return true;
}

// Cell (x, y) receives the smallest i such that some subset of binaries 0..i sums to exactly x in
// row p and y in row q; -1 marks the empty subset and b an unreachable pair. The caller owns the
// table. With coefficients 2, 3 and 1, 1 and right-hand sides 5, 2, cell (2, 1) is 0 and cells (3,
// 1) and (5, 2) are 1.
int mipheurrapid_pair_table(ZLVENV *env, int32_t b, const int32_t *coef_p, int32_t rhs_p, const int32_t *coef_q,
                            int32_t rhs_q, int32_t **table, int *too_large) {
  *table = nullptr;
  *too_large = 0;
  if (env == nullptr || b < 0 || rhs_p < 0 || rhs_q < 0 || (b > 0 && (coef_p == nullptr || coef_q == nullptr)))
    return 1004;
  // Each side is limited to 10000 values, so a table has at most 100 million cells, or 400 MB.
  // Exceeding it is reported through too_large with status 0, not as an error.
  if (int64_t(rhs_p) + 1 > 10000 || int64_t(rhs_q) + 1 > 10000) {
    *too_large = 1;
    return 0;
  }
  const int64_t W = int64_t(rhs_q) + 1, cells = (int64_t(rhs_p) + 1) * W;
  auto *t = static_cast<int32_t *>(zlvsys_malloc(env->allocator, size_t(cells) * sizeof(int32_t)));
  if (t == nullptr) return 1001;
  for (int64_t c = 0; c < cells; ++c) t[c] = b;
  t[0] = -1;
  uint64_t work = uint64_t(cells);
  // The test for b keeps the origin at -1 when binary 0 has zero coefficients in both rows.
  if (b > 0 && coef_p[0] >= 0 && coef_q[0] >= 0 && coef_p[0] <= rhs_p && coef_q[0] <= rhs_q &&
      t[int64_t(coef_p[0]) * W + coef_q[0]] == b)
    t[int64_t(coef_p[0]) * W + coef_q[0]] = 0;
  int64_t Sp = b > 0 ? coef_p[0] : 0, Sq = b > 0 ? coef_q[0] : 0;
  for (int32_t i = 1; i < b; ++i) {
    const int64_t ai = coef_p[i], ci = coef_q[i];
    Sp += ai;
    Sq += ci;
    if (ai == 0 && ci == 0) continue;
    // No subset of binaries 0..i exceeds the running sums, so cells beyond them need no visit.
    const int64_t xs = Sp < rhs_p ? Sp : rhs_p, ys = Sq < rhs_q ? Sq : rhs_q;
    // Both loops run downwards so that the source cell has not yet been updated for binary i, and
    // each binary is used at most once. Going upwards, a coefficient of 2 would reach 2 and then 4
    // with the same binary. Filled cells are not overwritten, which keeps the smallest index.
    for (int64_t xx = xs; xx >= ai; --xx) {
      int32_t *row = t + xx * W;
      const int32_t *from = t + (xx - ai) * W - ci;
      for (int64_t yy = ys; yy >= ci; --yy)
        if (row[yy] == b && from[yy] < b) row[yy] = i;
      work += uint64_t(ys - ci + 1);
    }
  }
  detmt_charge(env, work);
  *table = t;
  return 0;
}

int mipheurrapid_knapsack_run(ZLVENV *env, MipSearchState *state, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int *infeasible,
                              int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  if (infeasible != nullptr) *infeasible = 0;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || lp == nullptr || lp->lpdata == nullptr || w == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  if (env->submip_depth > 0 || zlvparams_int_or(env, 2202, 1) == 0 || d->wcols != d->cols || d->ctype == nullptr ||
      state->glb == nullptr || state->gub == nullptr)
    return 0;
  const auto *summary = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS_SUMMARY].data);
  if (summary != nullptr && summary[15] < 2) return 0;
  // Paired with the decrement at the end; no return may be placed between the two outside the
  // lambda.
  ++w->heur_depth;
  Allocator *a = env->allocator;
  RapidKnapsackCtx x;
  RapidEngine *engine = nullptr;
  double *lower = nullptr, *upper = nullptr;
  int32_t *dp = nullptr, *dq = nullptr, *cutind = nullptr;
  double *cutval = nullptr;
  int st = 0;
  table_bytes_last = 0;
  // The body is a lambda so that each early return still reaches the shared cleanup below; st
  // carries the status out.
  [&]() {
    bool suits = false;
    if ((st = build_model(env, d, &x, &suits)) != 0 || !suits) return;
    const int32_t b = x.b, m = x.m;
    const size_t bb = size_t(b > 0 ? b : 1);
    dp = static_cast<int32_t *>(zlvsys_calloc(a, bb, 4));
    dq = static_cast<int32_t *>(zlvsys_calloc(a, bb, 4));
    if (dp == nullptr || dq == nullptr) {
      st = 1001;
      return;
    }
    // For m = 4 the pairs are (0,1), (0,2), (1,2), (1,3) and (2,3). A single row gives no pair,
    // and then only the final check rejects points.
    for (int32_t p = 0; p + 1 < m; ++p) {
      for (int32_t q = p + 1; q <= p + 2 && q < m; ++q) {
        const int t = callback_check_termination(env);
        // A stop request ends the run with status 0, as does an oversized table; neither sets
        // found or infeasible.
        if (t != 0) return;
        scatter(&x, p, dp, 0);
        scatter(&x, q, dq, 0);
        int too_large = 0;
        int32_t *table = nullptr;
        const int s = mipheurrapid_pair_table(env, b, dp, x.rhs[p], dq, x.rhs[q], &table, &too_large);
        // Cleared before the status is examined, so dp and dq are zero again for the next pair.
        scatter(&x, p, dp, 1);
        scatter(&x, q, dq, 1);
        if (s != 0) {
          st = s;
          return;
        }
        if (too_large) return;
        x.pair_p[x.npairs] = p;
        x.pair_q[x.npairs] = q;
        // From here the context owns the table and free_ctx releases it.
        x.tables[x.npairs++] = table;
        table_bytes_last += (int64_t(x.rhs[p]) + 1) * (int64_t(x.rhs[q]) + 1) * 4;
      }
    }
    lower = static_cast<double *>(zlvsys_malloc(a, bb * 8));
    upper = static_cast<double *>(zlvsys_malloc(a, bb * 8));
    if (lower == nullptr || upper == nullptr) {
      st = 1001;
      return;
    }
    // Global bounds are used rather than those of the node, so an exhausted search says something
    // about the whole problem and not just this subtree.
    auto reload = [&]() {
      for (int32_t i = 0; i < b; ++i) {
        lower[i] = state->glb[x.colof[i]];
        upper[i] = state->gub[x.colof[i]];
      }
    };
    reload();
    if ((st = mipheurrapid_engine_create(env, &engine, b)) != 0) return;
    engine->lower = lower;
    engine->upper = upper;
    engine->tick_limit = 2000.0;
    engine->lookahead = 0;
    engine->fix = mipheurrapid_knap_fix;
    engine->unfix = mipheurrapid_knap_unfix;
    engine->user = &x;
    int got = 0, done = 0;
    int s = mipheurrapid_search(env, lp, engine, &x, mipheurrapid_knap_select, mipheurrapid_knap_prune, nullptr,
                                mipheurrapid_knap_check, &got, &done);
    // Running out of memory is the only search failure passed on; other codes end the heuristic
    // quietly with status 0.
    if (s == 1001) st = 1001;
    if (s != 0) return;
    bool has_slack = false;
    int32_t nslack = 0;
    bool slack_nonneg = true;
    for (int32_t r = 0; r < m; ++r)
      if (x.slack[r] >= 0) {
        has_slack = true;
        ++nslack;
        if (state->glb[x.slack[r]] < -1e-10) slack_nonneg = false;
      }
    // An exhausted search without slacks has ruled out each assignment of the binaries, which
    // proves infeasibility.
    if (!got && done && !has_slack) {
      if (infeasible != nullptr) *infeasible = 1;
      return;
    }
    if (!got && done && has_slack) {
      // No point with every slack at zero: with integral rows and
      // non-negative slacks, some slack is at least one.
      if (zlvparams_int_or(env, ZLV_PARAM_COVERS, 0) != -1 && slack_nonneg && nodelp != nullptr) {
        cutind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(nslack) * 4));
        cutval = static_cast<double *>(zlvsys_malloc(a, size_t(nslack) * 8));
        if (cutind == nullptr || cutval == nullptr) {
          st = 1001;
          return;
        }
        int32_t c = 0;
        for (int32_t r = 0; r < m; ++r)
          if (x.slack[r] >= 0) {
            cutind[c] = x.slack[r];
            cutval[c++] = 1.0;
          }
        if (heurmgr_add_cut(env, state, nodelp, state->cutpool1, w, 0, 1.0, 1e10, c, cutind, cutval, 'G', 0, slot,
                            1) != 0)
          return;
      }
      // Tries exactly one slack at one and the others at zero, from the last row to the first.
      // Points needing more slack are not tried, so failing here proves nothing and infeasible
      // stays 0.
      for (int32_t r = m - 1; r >= 0 && !got; --r) {
        if (x.slack[r] < 0) continue;
        // Residuals are rebuilt from rhs, so neither the previous trial's lowered row nor its path
        // carries over. A right-hand side of 7 gives 6 here, and the check later accepts activity
        // 6 with slack 1.
        for (int32_t i = 0; i < m; ++i) x.residual[i] = x.rhs[i];
        --x.residual[r];
        reload();
        s = mipheurrapid_search(env, lp, engine, &x, mipheurrapid_knap_select, mipheurrapid_knap_prune, nullptr,
                                mipheurrapid_knap_check, &got, &done);
        if (s == 1001) st = 1001;
        // An unfinished trial also ends the loop, so the remaining rows are not tried.
        if (s != 0 || (!got && !done)) return;
      }
    }
    if (got) {
      const int ss = submit_point(env, state, lp, nodelp, mipdata, run, node, &x, lower, slot, found, objective);
      if (ss == 1001) st = 1001;
    }
  }();
  zlvsys_free(a, &lower);
  zlvsys_free(a, &upper);
  zlvsys_free(a, &dp);
  zlvsys_free(a, &dq);
  zlvsys_free(a, &cutind);
  zlvsys_free(a, &cutval);
  mipheurrapid_engine_free(env, &engine);
  free_ctx(env, &x);
  --w->heur_depth;
  return st;
}
