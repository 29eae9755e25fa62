// Column-group fixing sub-MIP: binary columns grouped by nonzero count and
// the classes of their rows; the columns of a group fixed one after
// another under propagation, the rest solved as a root-node sub-MIP.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Sorts the unfixed binary columns into groups that share a signature, then takes the groups in
// order, most nonzeros first, and fixes each group's columns one by one under propagation. What
// remains free becomes a small sub-MIP in a child environment, whose solution is mapped back to
// the full column set and handed to the fix-and-solve LP. The first group that yields a point ends
// the run, whether or not that LP finds a solution. One pair of bound arrays is shared by the
// fixing loop, the propagation view and the sub-MIP build, so their contents carry the state
// between these steps.
constexpr int32_t kMinCols = 100;
constexpr int32_t kMaxGroups = 6;

}  // namespace

// Three nonzeros in rows of classes 0, 2 and 34 give 3 << 17 = 393216 plus bits 0 and 2, that is
// 393221, because 34 & 31 is 2. Row order and repeated classes do not change the result. From 1000
// nonzeros on, neither rows nor classes are read.
uint32_t beforelpheur_group_signature(int64_t c, const int32_t *classes, const int32_t *rows) {
  if (c >= 1000) return uint32_t(1000) << 17;
  uint32_t s = uint32_t(c) << 17;
  for (int64_t k = 0; k < c; ++k) s |= uint32_t(1) << (uint32_t(classes[rows[k]]) & 31U);
  return s;
}

int beforelpheur_group_plan(ZLVENV *env, ZLVLP *mip, MipSearchState *state, int32_t *cols, int32_t *starts,
                            int32_t *ngroups) {
  *ngroups = 0;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols, m = d->rows;
  const auto *classes = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS].data);
  if (n < kMinCols || classes == nullptr) return 0;
  const char *types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  // Types held in the state's slot take precedence over those of the problem; the latter serve
  // only when the slot is empty.
  if (types == nullptr) types = d->ctype;
  if (types == nullptr) return 0;
  auto *keys = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(n)));
  if (keys == nullptr) return 1001;
  int32_t k = 0;
  uint64_t work = uint64_t(n);
  for (int32_t j = 0; j < n; ++j) {
    // Columns whose bounds are at most 1e-10 apart count as fixed and are left out, as they offer
    // no choice.
    if (types[j] != 'B' || !(std::fabs(d->ub[j] - d->lb[j]) > 1e-10)) continue;
    const int64_t c = d->matcnt[j];
    const int32_t *rows = d->matind + d->matbeg[j];
    bool inside = true;
    // Row indices are checked here because the signature uses them to index classes without a
    // test. Columns with 1000 or more nonzeros skip the loop, since their signature reads no rows.
    for (int64_t q = 0; q < c && c < 1000; ++q) inside = inside && rows[q] >= 0 && rows[q] < m;
    if (!inside) continue;
    // The key is negated so that the ascending sort puts large signatures, and with them high
    // nonzero counts, first.
    keys[k] = -int32_t(beforelpheur_group_signature(c, classes, rows));
    cols[k++] = j;
    work += uint64_t(std::min<int64_t>(c, 1000));
  }
  detmt_charge(env, work);
  if (k <= kMinCols) {
    zlvsys_free(env->allocator, &keys);
    return 0;
  }
  sort_int_int_asc(k, keys, cols, detmt_env_clock(env));
  // A new group starts wherever the sorted key changes: keys -9, -9, -5 give starts 0, 2 and the
  // closing entry 3. That last entry gives the final group its size, and is why starts needs one
  // entry more than there are columns.
  int32_t g = 0;
  for (int32_t q = 0; q < k; ++q)
    if (q == 0 || keys[q] != keys[q - 1]) starts[g++] = q;
  starts[g] = k;
  zlvsys_free(env->allocator, &keys);
  // Outside this range cols and starts have been filled but *ngroups stays 0, so callers must go
  // by the count alone.
  if (g >= 2 && g < 100) *ngroups = g;
  return 0;
}

int beforelpheur_group_submip(ZLVENV *env, MipSearchState *state, ZLVLP *mip, ZLVLP *nodelp, MipData *mipdata,
                              MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot) {
  if (found != nullptr) *found = 0;
  if (objective != nullptr) *objective = 1e75;
  MipWorkerContext *w = mipdata != nullptr ? mipdata->worker : nullptr;
  if (env == nullptr || state == nullptr || mip == nullptr || mip->lpdata == nullptr || nodelp == nullptr ||
      nodelp->lpdata == nullptr || w == nullptr || state->incumbent == nullptr)
    return 1004;
  ++w->heur_depth;
  const LpData *d = mip->lpdata;
  const int32_t n = d->cols;
  Allocator *A = env->allocator;
  int st = 0, got = 0;
  double gotobj = 1e75;
  bool packed = false;
  int32_t *cols = nullptr, *starts = nullptr, *colmap = nullptr;
  double *lo = nullptr, *hi = nullptr, *slo = nullptr, *shi = nullptr, *point = nullptr, *xs = nullptr;
  // Returns inside the lambda skip only the remaining search; restoring the node LP, freeing the
  // arrays and lowering the depth follow in every case.
  [&]() {
    // Bounds and points are indexed by column for both problems, so the node LP must have the same
    // number of columns.
    if (n < kMinCols || state->slots[MIPSLOT_ROWCLASS].data == nullptr || nodelp->lpdata->cols != n) return;
    const size_t nn = size_t(n) + 1;
    cols = static_cast<int32_t *>(zlvsys_malloc(A, nn * sizeof(int32_t)));
    starts = static_cast<int32_t *>(zlvsys_malloc(A, nn * sizeof(int32_t)));
    colmap = static_cast<int32_t *>(zlvsys_malloc(A, nn * sizeof(int32_t)));
    lo = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    hi = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    slo = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    shi = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    point = static_cast<double *>(zlvsys_malloc(A, nn * sizeof(double)));
    if (cols == nullptr || starts == nullptr || colmap == nullptr || lo == nullptr || hi == nullptr ||
        slo == nullptr || shi == nullptr || point == nullptr) {
      st = 1001;
      return;
    }
    // -1 marks a column with no counterpart in the sub-MIP; the mapping back relies on it.
    for (int32_t j = 0; j < n; ++j) colmap[j] = -1;
    int32_t ngroups = 0;
    if ((st = beforelpheur_group_plan(env, mip, state, cols, starts, &ngroups)) != 0 || ngroups == 0) return;
    // The propagation view over the problem's rows (held unscaled).
    MipPropView view{};
    MipPropWork *work = nullptr;
    if ((st = mipminip_node_view(env, mip, &w->nodeprop, &view, &work)) != 0 || work == nullptr) return;
    // Local and global bounds of the view both point to lo and hi, so resetting these arrays by
    // copying also resets what propagation sees.
    view.lb = lo;
    view.glb = lo;
    view.ub = hi;
    view.gub = hi;
    auto propagate = [&](int32_t j, char dir) { return mipminip_propagate_branch(env, &view, work, j, dir, &st); };
    if (node != nullptr) {
      if ((st = heurmgr_packnode_norms(env, mip, nodelp, mipdata, node, 1)) != 0) return;
      packed = true;
    }
    const int64_t nnz = query_getnumnz(env, mip, nullptr);
    const size_t bytes = size_t(n) * sizeof(double);
    int32_t processed = 0;
    for (int32_t g = 0; g < ngroups; ++g) {
      const int32_t size = starts[g + 1] - starts[g];
      // Groups of 11 to 999 columns are used. Skipped ones do not count towards the limit of six.
      if (size <= 10 || size >= 1000) continue;
      const int t = callback_check_termination(env);
      if (t != 0) {
        st = callback_map_lp_status_to_mip(t);
        return;
      }
      if (processed == kMaxGroups) return;
      // Each group starts again from the problem's own bounds, so fixings of a group that led
      // nowhere do not reach the next.
      std::memcpy(lo, d->lb, bytes);
      std::memcpy(hi, d->ub, bytes);
      bool given_up = false;
      uint64_t copied = 2 * uint64_t(n);
      for (int32_t q = starts[g]; q < starts[g + 1] && !given_up; ++q) {
        const int32_t j = cols[q];
        // Propagation may already have settled this column: with x1 + x2 = 1, fixing x1 to one can
        // force x2 to zero, and x2 is then passed over.
        if (!(hi[j] - lo[j] > 1e-10)) continue;
        // Propagation can change bounds of other columns before it meets a contradiction, so both
        // whole arrays are saved, not just the entries of j.
        std::memcpy(slo, lo, bytes);
        std::memcpy(shi, hi, bytes);
        copied += 2 * uint64_t(n);
        // Raising the lower bound to the upper tries the column at one. If that is ruled out, the
        // saved bounds come back and the upper bound is lowered instead, trying zero.
        lo[j] = hi[j];
        if (!propagate(j, 'U')) continue;
        if (st != 0) return;
        std::memcpy(lo, slo, bytes);
        std::memcpy(hi, shi, bytes);
        copied += 2 * uint64_t(n);
        hi[j] = lo[j];
        // With both values ruled out, only this group is abandoned; the loop goes on with the next
        // one.
        if (propagate(j, 'D')) given_up = true;
        if (st != 0) return;
      }
      detmt_charge(env, copied);
      ++processed;
      if (given_up) continue;
      // The rest as a sub-MIP of the node LP under lo, hi.
      ZLVENV *child = nullptr;
      ZLVLP *sub = nullptr;
      bool have_point = false, contradicted = false;
      if ((st = mip_childenv_open(env, MIPCHILD_SELECTED, &child)) != 0) return;
      [&]() {
        LoadScaleKeep kept;
        if ((st = load_scale_setaside(env, nodelp, &kept)) != 0) return;
        int infeas = 0;
        st = mipheur7_build_submip(env, child, mip, nodelp, &sub, d->sos, w->int_tol, d->indset, d->ctype, d->obj, lo,
                                   hi, nullptr, nullptr, 0, 0, 0, 0, colmap, nullptr, nullptr, &infeas);
        // This runs before the build's status is examined, so a failed or infeasible build also
        // gets its scaling put back.
        load_scale_putback(env, nodelp, &kept);
        if (st != 0 || infeas) {
          contradicted = infeas != 0;
          return;
        }
        // No sub-MIP without an error or infeasibility means that no column was left free, so lo
        // is already the complete point.
        if (sub == nullptr) {
          std::memcpy(point, lo, bytes);
          have_point = true;
          return;
        }
        int32_t s2 = 0;
        const int64_t subnz = query_getnumnz(child, sub, &s2);
        // With 1000 nonzeros in the problem, a sub-MIP of 200 is solved (5 * 200 is not above
        // 1000) and one of 201 is not. Skipping it leaves have_point false, and the next group is
        // tried.
        if (5 * subnz > nnz) return;
        zlvparams_set_long(child, ZLV_PARAM_NODELIM, 0);
        mipheur7_subparams(child);
        // An error of the sub-MIP solve ends the run with its status.
        if ((st = stubs_run_mipopt(child, sub, nullptr)) != 0) return;
        if (mip_hasincumbent(sub) == 0) return;
        const int32_t ns = sub->lpdata->cols;
        xs = static_cast<double *>(zlvsys_malloc(A, size_t(std::max(ns, 1)) * sizeof(double)));
        if (xs == nullptr) {
          st = 1001;
          return;
        }
        if (ns > 0 && solution_getx(child, sub, xs, 0, ns - 1) != 0) return;
        // With colmap 0, -1, 1 the point becomes xs[0], lo[1], xs[1]: columns absent from the
        // sub-MIP take their fixed value.
        for (int32_t j = 0; j < n; ++j) point[j] = colmap[j] >= 0 && colmap[j] < ns ? xs[colmap[j]] : lo[j];
        have_point = true;
      }();
      zlvsys_free(A, &xs);
      // The sub-MIP was built in the child environment, so it is freed there before that
      // environment is closed.
      if (sub != nullptr) load_freeprob(child, &sub);
      mip_childenv_close(env, &child);
      // Fixings the model contradicts end the run.
      if (st != 0 || contradicted) return;
      if (!have_point) continue;
      st = heurmgr_fix_and_solve_lp(env, state, mip, nodelp, mipdata, run, point, 0, 0, nullptr, nullptr, &got,
                                    nullptr, &gotobj, slot, 0, 51);
      return;
    }
  }();
  // Only a packed node is restored; without one the node LP keeps the
  // fixings of the fix-and-solve LP.
  if (packed) st = heurmgr_restorelp(env, mip, state, nodelp, mipdata, run, d->ctype, d->sos, d->indset, node, 0, st);
  // Only a submission that found a solution touches the outputs; otherwise they keep the 0 and
  // 1e75 set on entry.
  if (got) {
    if (found != nullptr) *found = 1;
    if (objective != nullptr) *objective = gotobj;
  }
  for (int32_t **p : {&cols, &starts, &colmap}) zlvsys_free(A, p);
  for (double **p : {&lo, &hi, &slo, &shi, &point}) zlvsys_free(A, p);
  --w->heur_depth;
  return st;
}

int beforelpheur_code_group(const HeurCall *c, int *found, double *objective) {
  return beforelpheur_group_submip(c->env, c->state, c->mip, c->nodelp, c->mipdata, c->run, c->node, found,
                                   objective, c->slot);
}
