// The probing view over a problem and its search state: the borrowed
// matrices and tables and the arrays a run owns (activities, ranges, the
// dense objective, indicator entries by binary, literal-exclusion marks).
#pragma once
#include <cstdint>
#include <vector>

#include "zelvo.h"
#include "zelvo/mipstruct/mipprobe.h"

struct MipSearchState;
struct MipWorkerContext;

struct ProbeViewData {
  ProbeView view{};
  std::vector<double> minact, maxact, range, objcoef;
  std::vector<int32_t> mininf, maxinf, excluded, scratch, colcnt;
  std::vector<int64_t> indbeg;
  std::vector<int32_t> indact, indtarget;
  std::vector<char> indsense;
  std::vector<double> indrhs;
  std::vector<char> ctype_copy;
  // Storage of the conflict-clause fields of the view.
  IndexQueue cevents{};
  std::vector<int32_t> cev_ring, cev_marks, ckeep;
  std::vector<double> cold, ckeepval;
};

// Fills data over lp's rows and the state's global bounds (or lb / ub when
// given: columns only, the slack slots then taken from the state) and
// computes the row activities. The clique table gets its occurrence lists.
// 0, 1001, or 1004 for a state without its row-wise data.
// Without ensure_lists a clique table lacking occurrence lists is not
// propagated (workers never write the shared table).
// With a worker context the long cover and partition rows propagate as the
// worker's row clauses over the column copy of the other rows (when the
// search state holds them).
int mipprobe_view_build(ZLVENV *env, ZLVLP *lp, MipSearchState *st, ProbeViewData *data, double *lb = nullptr,
                        double *ub = nullptr, int ensure_lists = 1, MipWorkerContext *worker = nullptr);
// The view's objective cutoff row: switched off, then on with the bound
// tracker's bound below and the incumbent store's cutoff above when hidden
// 2112 is on, 2114 off, the problem neither QP nor QCP, the objective short
// (at most max(1000, 0.1 * columns) entries), the store's objective step
// nonzero and either limit finite.
void mipprobe_setup_objective_row(ZLVENV *env, const ZLVLP *lp, ProbeView *v, const MipSearchState *st);
// The reduced-cost test of probing on node_lp's current optimal simplex
// solution against the incumbent's cutoff (hidden 2112 switches it): the
// reduced costs (minimisation form) and basis statuses go into the given
// arrays and the view points at them. Without a basis or optimal solution
// the view is left without the test.
void mipprobe_attach_redcosts(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *st, ProbeView *v,
                              std::vector<double> *rc, std::vector<int32_t> *rcstat);
// Lets the view's propagation use the conflict clauses of pool through
// state (the worker's): the state first compares the view's bounds with
// those it has seen. Nothing when either is null or the pool is empty.
// 0 or 1001.
int mipprobe_view_attach_conflicts(ZLVENV *env, ProbeViewData *data, ConflictPool *pool, ConflictState *state);
// The state takes the view's bounds as those it has seen.
void mipprobe_view_conflicts_seen(ProbeViewData *data);
