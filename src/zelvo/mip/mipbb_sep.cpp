// Separation round: the separators selected by a mask, in their fixed
// order, against the node LP's solution: the cone cuts of quadratic rows
// approximated by cuts (bit 28), the Benders cuts of a master's search
// (bit 21), the enumerated covers (bit 0, with the search state's packing
// data), the knapsack, GUB and local covers (bits 0, 1 and 11), the
// indicator conflict cuts (bit 0, with indicator constraints), the sub-MIP
// aggregation covers (bit 0, root only), the clique cuts (bit 3), the
// all-different sums and the implied bounds (bits 8 and 18), the zero-half
// cuts (bit 9), the flow cover and rounding cuts with the linked-row
// rounding cuts (bit 5), the flow paths (bit 6), the multi-commodity flows
// (bit 10), the strengthened-row cuts (bit 12), the objective-disjunction
// slot (bit 13, which adds no cuts), the disjunctive cuts (bit 7), the
// Gomory fractional cuts (bit 4), the lift-and-project cuts (bit 14), the
// projected aggregation covers (bit 24), the boolean-quadric and
// reformulation-linearisation cuts (bits 19 and 20) and the copies of
// violated cuts from the table-cut and the global cut list (bits 16 and
// 22). A bit that selects none of them (bit 2, for one) calls nothing.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <vector>

#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Time spent in each family's separator, summed over every round of the
// process (all searches, all threads); read by the benchmarks.
struct SepTotals {
  std::atomic<int64_t> rounds{0}, nanoseconds{0}, micro_ticks{0};
};
SepTotals sep_totals[kSepFamilies];

const char *const sep_names[kSepFamilies] = {"enumerated covers",
                                             "covers",
                                             "indicator conflicts",
                                             "sub-MIP covers",
                                             "cliques",
                                             "all-different",
                                             "implied bounds",
                                             "zero-half",
                                             "flow cover/MIR",
                                             "linked-row MIR",
                                             "flow paths",
                                             "multi-commodity flow",
                                             "objective disjunction",
                                             "disjunctive",
                                             "Gomory",
                                             "lift-and-project",
                                             "projected aggregation",
                                             "pending copies",
                                             "BQP",
                                             "RLT"};

// Adds the wall and deterministic time of one separator call to its
// family's totals when it goes out of scope.
class SepTimer {
 public:
  SepTimer(ZLVENV *env, int family) : env_(env), family_(family), wall_(std::chrono::steady_clock::now()) {
    if (detmt_get_dettime(env, &ticks_) != 0) ticks_ = -1.0;
  }
  ~SepTimer() {
    SepTotals &t = sep_totals[family_];
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - wall_).count();
    t.rounds.fetch_add(1, std::memory_order_relaxed);
    t.nanoseconds.fetch_add(int64_t(ns), std::memory_order_relaxed);
    double now = 0.0;
    if (ticks_ >= 0.0 && detmt_get_dettime(env_, &now) == 0 && now >= ticks_)
      t.micro_ticks.fetch_add(int64_t((now - ticks_) * 1e6), std::memory_order_relaxed);
  }
  SepTimer(const SepTimer &) = delete;
  SepTimer &operator=(const SepTimer &) = delete;

 private:
  ZLVENV *env_;
  int family_;
  std::chrono::steady_clock::time_point wall_;
  double ticks_ = -1.0;
};

}  // namespace

const MipSepLink *mipsep_link = nullptr;

MipSepContextHold::~MipSepContextHold() { mipsep_link->mipcck_context_free(env, &ctx); }

const char *mipbb_septime_name(int family) {
  return family >= 0 && family < kSepFamilies ? sep_names[family] : nullptr;
}

void mipbb_septime_get(int family, int64_t *rounds, double *seconds, double *ticks) {
  const bool ok = family >= 0 && family < kSepFamilies;
  if (rounds != nullptr) *rounds = ok ? sep_totals[family].rounds.load(std::memory_order_relaxed) : 0;
  if (seconds != nullptr) *seconds = ok ? 1e-9 * double(sep_totals[family].nanoseconds.load()) : 0.0;
  if (ticks != nullptr) *ticks = ok ? 1e-6 * double(sep_totals[family].micro_ticks.load()) : 0.0;
}

namespace {

// Copies the cuts of list violated by more than 0.1 at x into the slot's
// list within the budgets.
int copy_violated(ZLVENV *env, CutList *list, CutList *target, const double *x, int32_t limit, int32_t *cut_budget,
                  int64_t *nz_budget) {
  if (mipcpool_liverows(list) == 0 || target == nullptr) return 0;
  const int32_t rows_max = *cut_budget < limit ? *cut_budget : limit;
  int32_t rows = 0;
  int64_t nz = 0;
  int violated = 0;
  const int st = mipcpool_collectviolated(env, list, x, rows_max, *nz_budget, target, 0.1, &rows, &nz, &violated);
  *cut_budget -= rows;
  *nz_budget -= nz;
  return st;
}

// Gomory fractional cuts of the node LP into the slot within the budgets.
// A separation context made for the call is freed before returning; a
// caller's context (sepctx) is used as it stands. A quadratically
// constrained search still separates: its node LP may be linear (an outer
// approximation), and the separator itself skips a quadratic one.
int gomory_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
                int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget,
                int32_t *handover = nullptr, int32_t *handover_count = nullptr) {
  if (state->cuts.fraccuts < 0 || node == nullptr || *cut_budget <= 0 || *nz_budget <= 0) return 0;
  int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  if (at_root) {
    const int32_t cand = zlvparams_int_or(env, ZLV_PARAM_FRACCAND, 200);
    if (cand < limit) limit = cand;
  }
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcsfrac_separate(env, lp, node, pair->worker, state, ctx, limit, nz_limit,
                                                               state->cutpool1, slot, nullptr, at_root, added, nz,
                                                               handover, handover_count);
                      });
}

// Knapsack, GUB and local covers over the model rows into the slot within
// the budgets; the context is made for the call when the caller has none.
int cover_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
               int32_t slot, int at_root, uint32_t mask, int32_t each_limit, int32_t *cut_budget,
               int64_t *nz_budget) {
  if (node == nullptr || lp == nullptr || lp->lpdata == nullptr) return 0;
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  // Without a caller's context an empty budget makes none and runs nothing.
  if (sepctx == nullptr && (limit <= 0 || *nz_budget <= 0)) return 0;
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcscov_separate_covers(
                            env, lp, node, pair->worker, state, ctx, lp->lpdata->rows, limit, nz_limit, state->cutpool1,
                            slot, nullptr, (mask & (1u << 1)) != 0, (mask & 1u) != 0, (mask & (1u << 11)) != 0, added,
                            nz);
                      });
}

// Implied-bound cuts (bit 8) and local implied bounds (bit 18).
int implbd_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
                int32_t slot, uint32_t mask, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget) {
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  int32_t added = 0;
  int64_t nz = 0;
  const int st =
      mipbb_link->mipimpl_separate_implbd(env, lp, node, state, static_cast<SeparationContext *>(sepctx), pair->worker,
                                          limit, *nz_budget, mask & ((1u << 8) | (1u << 18)), slot, &added, &nz);
  *cut_budget -= added;
  *nz_budget -= nz;
  return st;
}

// Zero-half cuts into the slot within the budgets; the context is made
// for the call when the caller has none.
int zerohalf_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
                  int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget) {
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  if (node == nullptr || limit <= 0 || *nz_budget <= 0) return 0;
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcszerohalf_separate(env, lp, node, state, ctx, pair->worker, at_root,
                                                                   limit, nz_limit, state->cutpool1, nullptr, slot,
                                                                   added, nz);
                      });
}

// Complemented rounding cuts on linked rows into the slot within the
// budgets; the context is made for the call when the caller has none.
int complmir_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
                  int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget) {
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  if (node == nullptr || limit <= 0 || *nz_budget <= 0 || mipsep_link->mipcscomplmir_data(state) == nullptr) return 0;
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcscomplmir_separate(env, lp, node, pair->worker, state, ctx, limit,
                                                                   nz_limit, state->cutpool1, slot, added, nz);
                      });
}

// Projected aggregation cover cuts: new auxiliary LPs at the root, the
// stored combinations elsewhere.
int procg_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
               int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget) {
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  if (node == nullptr || limit <= 0 || *nz_budget <= 0 || mipsep_link->mipcsprocg_data(state) == nullptr) return 0;
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcsprocg_separate(env, lp, node, pair->worker, state, ctx, limit,
                                                                nz_limit, state->cutpool1, slot, at_root, added, nz);
                      });
}

// Sub-MIP aggregation covers into the slot within the budgets; the context
// is made for the call when the caller has none.
int gcs_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, void *sepctx, int32_t slot,
             int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget) {
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  if (node == nullptr || limit <= 0 || *nz_budget <= 0) return 0;
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, 1, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcsgcs_separate(env, lp, node, state, ctx, limit, nz_limit,
                                                              state->cutpool1, slot, added, nz);
                      });
}

// Lift-and-project cuts into the slot within the budgets, with the
// columns the Gomory step handed over when it ran with an array.
int landp_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *sepctx,
               int32_t slot, int at_root, int32_t each_limit, int32_t *cut_budget, int64_t *nz_budget,
               void *landp, const int32_t *handover, int32_t handover_count) {
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  if (node == nullptr || limit <= 0 || *nz_budget <= 0) return 0;
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipcslandp_separate(
                            env, lp, node, state, pair->worker, ctx, limit, nz_limit, state->cutpool1, slot, at_root,
                            added, nz, static_cast<LandpState *>(landp), handover, handover_count);
                      });
}

}  // namespace

int mipbb_separate(ZLVENV *env, ZLVLP *outer, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipData *pair, void *,
                   void *sepctx, int32_t slot, int32_t worker_no, int at_root, int qcp, int32_t each_limit,
                   int32_t *cut_budget, int64_t *nz_budget, int32_t agg_limit, int32_t col_copy, int32_t flowmir,
                   uint32_t mask, void *landp) {
  if (mask == 0) return 0;
  if (state == nullptr || pair == nullptr || pair->worker == nullptr || cut_budget == nullptr ||
      nz_budget == nullptr)
    return 1004;
  CutList *target = mipcpool_cutlist(state->cutpool1, slot);
  const double *x = pair->worker->x;
  int st = 0;
  // Cuts of quadratic rows approximated by cuts (type 28), outside the
  // budgets: they are the only hold the node LPs have on those rows.
  if ((mask & (1u << 28)) != 0 && mipsocp_link->mipsocpoa_active(lp, node)) {
    int32_t added = 0;
    st = mipsocp_link->mipsocpoa_separate(env, state, lp, target, x, 1, nullptr, &added, nullptr, nullptr, -1, 0);
  }
  // Benders cuts of the point through the thread's copy of the
  // subproblems (bit 21), offered the whole remaining cut count.
  if (st == 0 && (mask & (1u << 21)) != 0 && pair->worker->benders != nullptr && outer != nullptr) {
    int32_t added = 0;
    int64_t nz = 0;
    st = zlvbenders_link->zlvbenders_check_candidate(env, outer, lp, state, static_cast<BendersWorkerRecord *>(pair->worker->benders),
                                    0, at_root, *cut_budget, *nz_budget, x, target,
                                    zlvparams_int_or(env, 1513, 1) != 0 ? 1 : 0, &added, &nz, nullptr, nullptr);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  if (st == 0 && (mask & 1u) != 0 && mipsep_link->mipscov_data(state) != nullptr) {
    SepTimer timer(env, kSepEnumCovers);
    int32_t added = 0;
    int64_t nz = 0;
    st = mipsep_link->mipscov_separate(env, node, pair->worker, state, std::min(*cut_budget, each_limit), *nz_budget,
                                       state->cutpool1, slot, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  if (st == 0 && (mask & ((1u << 0) | (1u << 1) | (1u << 11))) != 0) {
    SepTimer timer(env, kSepCovers);
    st = cover_step(env, lp, state, node, pair, sepctx, slot, at_root, mask, each_limit, cut_budget, nz_budget);
  }
  // Conflict cuts from indicator implications on mixed rows.
  if (st == 0 && (mask & 1u) != 0 && lp->lpdata->indset != nullptr && lp->lpdata->indset->count > 0) {
    SepTimer timer(env, kSepIndConflicts);
    int32_t added = 0;
    int64_t nz = 0;
    st = mipivar_link->mipivar_conflict_cuts(env, lp, x, state, std::min(*cut_budget, each_limit), *nz_budget, state->cutpool1,
                               slot, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  // Sub-MIP aggregation covers at the root, when the cover step found no
  // cover.
  if (st == 0 && (mask & 1u) != 0 && at_root && state->cuts.covers != 1 && state->cuts.mircuts != -1 &&
      state->cuts.flowcovers != -1) {
    int32_t types[30] = {};
    mipcpool_slottypecounts(state->cutpool1, slot, types);
    if (types[0] == 0) {
      SepTimer timer(env, kSepSubmipCovers);
      st = gcs_step(env, lp, state, node, sepctx, slot, each_limit, cut_budget, nz_budget);
    }
  }
  if (st == 0 && (mask & (1u << 3)) != 0 && state->cuts.cliques >= 0) {
    SepTimer timer(env, kSepCliques);
    int32_t added = 0;
    int64_t nz = 0;
    st = mipsep_link->mipclcut_separate(env, lp, node, state, pair->worker, std::min(*cut_budget, each_limit),
                                        *nz_budget, slot, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  if (st == 0 && (mask & (1u << 8)) != 0 && at_root) {
    SepTimer timer(env, kSepAllDiff);
    int32_t added = 0;
    int64_t nz = 0;
    st = mipsep_link->mipcsalldiff_separate(env, lp, state, pair->worker, std::min(*cut_budget, each_limit), *nz_budget,
                                            slot, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  if (st == 0 && (mask & ((1u << 8) | (1u << 18))) != 0) {
    SepTimer timer(env, kSepImplBounds);
    st = implbd_step(env, lp, state, node, pair, sepctx, slot, mask, each_limit, cut_budget, nz_budget);
  }
  if (st == 0 && (mask & (1u << 9)) != 0) {
    SepTimer timer(env, kSepZeroHalf);
    st = zerohalf_step(env, lp, state, node, pair, sepctx, slot, at_root, each_limit, cut_budget, nz_budget);
  }
  if (st == 0 && (mask & (1u << 5)) != 0) {
    SepTimer timer(env, kSepFlowMir);
    st = mipsep_link->mipcsmix_separate_round(env, lp, state, node, pair->worker, sepctx, slot, worker_no, at_root,
                                              each_limit, agg_limit, col_copy, flowmir, cut_budget, nz_budget);
  }
  if (st == 0 && (mask & (1u << 5)) != 0 && state->cuts.h2211 >= 0) {
    SepTimer timer(env, kSepLinkedMir);
    st = complmir_step(env, lp, state, node, pair, sepctx, slot, at_root, each_limit, cut_budget, nz_budget);
  }
  if (st == 0 && (mask & (1u << 6)) != 0) {
    SepTimer timer(env, kSepFlowPaths);
    st = mipsep_link->mipfpath_separate_round(env, lp, state, node, pair, sepctx, slot, at_root, each_limit, cut_budget,
                                              nz_budget);
  }
  if (st == 0 && (mask & (1u << 10)) != 0) {
    SepTimer timer(env, kSepMcf);
    st = mipsep_link->mipcsmcf_separate_round(env, lp, state, node, pair->worker, sepctx, slot, at_root, each_limit,
                                              cut_budget, nz_budget);
  }
  if (st == 0 && (mask & (1u << 12)) != 0) {
    int32_t added = 0;
    int64_t nz = 0;
    st = mipimpr_separate_tighten(env, lp, pair->worker, state, std::min(*cut_budget, each_limit), *nz_budget,
                                  state->cutpool1, slot, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  if (st == 0 && (mask & (1u << 13)) != 0) {
    SepTimer timer(env, kSepObjDisj);
    int32_t added = 0;
    int64_t nz = 0;
    st = mipsep_link->mipdisj_separate_objdisj(env, lp, pair, nullptr, state, std::min(*cut_budget, each_limit),
                                               *nz_budget, state->cutpool1, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  if (st == 0 && (mask & (1u << 7)) != 0 && node != nullptr) {
    SepTimer timer(env, kSepDisj);
    int32_t added = 0;
    int64_t nz = 0;
    st = mipsep_link->mipdisj_separate(env, lp, node, pair, state, std::min(*cut_budget, each_limit), *nz_budget,
                                       state->cutpool1, slot, worker_no, at_root, &added, &nz);
    *cut_budget -= added;
    *nz_budget -= nz;
  }
  // The Gomory step hands the columns that gave no cut to lift-and-project
  // when both run in this round.
  std::vector<int32_t> handover;
  int32_t handover_count = 0;
  const bool hand = (mask & (1u << 4)) != 0 && (mask & (1u << 14)) != 0 && state->cuts.landp < 3 && !qcp;
  if (st == 0 && (mask & (1u << 4)) != 0) {
    SepTimer timer(env, kSepGomory);
    if (hand) {
      try {
        handover.assign(size_t(lp->lpdata->cols) + 1, 0);
      } catch (const std::bad_alloc &) {
        st = 1001;
      }
    }
    if (st == 0)
      st = gomory_step(env, lp, state, node, pair, sepctx, slot, at_root, each_limit, cut_budget, nz_budget,
                       hand ? handover.data() : nullptr, hand ? &handover_count : nullptr);
  }
  if (st == 0 && (mask & (1u << 14)) != 0) {
    SepTimer timer(env, kSepLandp);
    st = landp_step(env, lp, state, node, pair, sepctx, slot, at_root, each_limit, cut_budget, nz_budget, landp,
                    hand ? handover.data() : nullptr, hand ? handover_count : 0);
  }
  if (st == 0 && (mask & (1u << 24)) != 0) {
    SepTimer timer(env, kSepProjAgg);
    st = procg_step(env, lp, state, node, pair, sepctx, slot, at_root, each_limit, cut_budget, nz_budget);
  }
  // Boolean-quadric (bit 19) and reformulation-linearisation (bit 20)
  // cuts on linearised products: for the pool at the root, for the
  // worker's local list elsewhere.
  if (st == 0 && (mask & (1u << 19)) != 0 && node != nullptr && mipsep_link->mipqcsbqp_data(state) != nullptr &&
      state->cuts.bqp >= 0) {
    SepTimer timer(env, kSepBqp);
    st = mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipqcsbqp_separate(env, lp, node, state, ctx, pair->worker,
                                                               std::min(*cut_budget, each_limit), *nz_budget,
                                                               at_root ? state->cutpool1 : nullptr, slot, added, nz);
                      });
  }
  if (st == 0 && (mask & (1u << 20)) != 0 && node != nullptr && state->cuts.rlt >= 0) {
    SepTimer timer(env, kSepRlt);
    st = mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                      [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                        return mipsep_link->mipqcsrlt_separate(env, lp, node, state, ctx, pair->worker,
                                                               std::min(*cut_budget, each_limit), *nz_budget,
                                                               state->cutpool1, slot, at_root, added, nz);
                      });
  }
  // The copies of pending cuts come last.
  if (st == 0 && (mask & ((1u << 16) | (1u << 22))) != 0) {
    SepTimer timer(env, kSepCopies);
    if ((mask & (1u << 16)) != 0)
      st = copy_violated(env, state->cutlists[1], target, x, each_limit, cut_budget, nz_budget);
    if (st == 0 && (mask & (1u << 22)) != 0)
      st = copy_violated(env, state->cutlists[0], target, x, each_limit, cut_budget, nz_budget);
  }
  return st;
}
