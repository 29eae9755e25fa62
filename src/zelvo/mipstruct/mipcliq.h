// Clique table: sets of binary literals of which at most one (kind 1:
// exactly one) is true, kept in a memory pool with optional per-literal
// occurrence lists; compaction, copies and views, extension of a clique by
// conflicting literals, growth with domination removal, merging by literal
// closure, fixings and equivalent literals, and cliques derived from rows.
// The record itself, its kinds and readers: mip/mipcliq.h.
//
// Literal: v >= 1 is column v-1 at one, v <= -1 is column -v-1 at zero, 0 is
// no literal; -v is the complement.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"

struct DetClock;
struct MemPool;
struct MipSearchState;
struct MipWorkerContext;
struct AggForest;
struct TimerRecord;

// Bounds that make literal v false (its column at zero, or at one when
// complemented).
inline void mipcliq_fix_false(int32_t v, double *lower, double *upper) {
  if (v > 0)
    upper[v - 1] = 0.0;
  else if (v < 0)
    lower[~v] = 1.0;
}
// Empties slot s of table t (array back to the pool, total lowered).
void mipcliq_empty_slot(CliqueTable *t, int32_t s);

// ---- Table -----------------------------------------------------------------
// All return 0 or 1001 unless said otherwise; clock may be null (the
// environment's clock is charged).
int mipcliq_table_create(ZLVENV *env, CliqueTable **slot, int32_t ncols, int with_lists, DetClock *clock);
int mipcliq_table_new(ZLVENV *env, CliqueTable **slot, int32_t ncols, int as_view, DetClock *clock);
// deep 0: a view of source; deep 1: a complete copy slot by slot.
int mipcliq_copy(ZLVENV *env, CliqueTable **slot, CliqueTable *source, int deep, DetClock *clock);
// A literal naming no column of the table, a kind outside 0..4 or a view
// gives 1003 and adds nothing.
int mipcliq_add_clique(ZLVENV *env, CliqueTable *table, int32_t length, const int32_t *literals, int32_t kind,
                       int32_t *index_out, DetClock *clock);
// Compaction: drops literals fixed false by lower/upper (either may be
// null) and empty slots, sorts each clique, rebuilds the occurrence lists
// and the counters.
int mipcliq_remove_fixed(ZLVENV *env, CliqueTable *table, const double *lower, const double *upper);
void mipcliq_free(ZLVENV *env, CliqueTable **slot, DetClock *clock);
int mipcliq_reset(ZLVENV *env, CliqueTable **slot);
int mipcliq_transfer(ZLVENV *env, CliqueTable *destination, CliqueTable **source_slot, int64_t literal_limit);
int mipcliq_remove_columns(ZLVENV *env, CliqueTable *table, const int32_t *marks);
double mipcliq_violation(int32_t length, const int32_t *literals, const double *x, DetClock *clock);
int64_t mipcliq_literal_limit(ZLVENV *env, const MipSearchState *state);
// Allocates both occurrence-list arrays when absent (lists then filled from
// the slots). 0 or 1001.
int mipcliq_ensure_lists(ZLVENV *env, CliqueTable *table);

// Readers that resolve a view to its parent.
int32_t mipcliq_view_count(const CliqueTable *t);
int64_t mipcliq_view_total(const CliqueTable *t);
int32_t mipcliq_view_ncols(const CliqueTable *t);
int32_t mipcliq_view_kindcount(const CliqueTable *t, int32_t kind);
int32_t mipcliq_view_length(const CliqueTable *t, int32_t slot);
int32_t mipcliq_view_kind(const CliqueTable *t, int32_t slot);
const int32_t *mipcliq_view_literals(const CliqueTable *t, int32_t slot);
// polarity 0: at one (positive literal), 1: at zero.
int32_t mipcliq_view_litcount(const CliqueTable *t, int32_t column, int32_t polarity);
const int32_t *mipcliq_view_occurrences(const CliqueTable *t, int32_t column, int32_t polarity);

// ---- Extension --------------------------------------------------------------
// Per-column literal scores kept across calls (-1 not computed).
struct LiteralScoreCache {
  int64_t *degree0;
  int64_t *degree1;
  int32_t *largest0;
  int32_t *largest1;
};
void mipcliq_score_cache_free(ZLVENV *env, LiteralScoreCache *cache);
// keys[i] = sign x the score of literals[i]: which 0 the degree sum (the
// sum of length - 1 over the literal's cliques), 1 the largest length - 1.
// Scores come from the cache, computed and stored where missing. 1 on
// success; 0 when the arrays cannot be had or which is neither, and then
// all four arrays are released.
int mipcliq_literal_scores(ZLVENV *env, LiteralScoreCache *cache, const CliqueTable *table, const int32_t *literals,
                           int32_t count, int32_t which, int32_t *keys, int32_t sign, DetClock *clock);

// Greedy extension of the clique literals[0..*length) by literals that
// conflict with every member (candidates from the first member's
// cliques); never changes the table. marks: 2 x ncols int32, all -1 on
// entry and on return; literals has room for 2 x ncols entries. Adds at
// most max_new literals; work grows by the entries scanned. With x (the
// LP-guided variant) only literals whose value exceeds threshold are
// candidates, kept when members and candidates sum to at least 1.1 over at
// least three literals, and shuffled by *rng; without x, weights (may be
// null) order the candidates by ascending absolute weight of their column
// (key_scratch: one double per literal slot), or else mode bits 0-3 do.
// The cache (may be null) serves the degree-sum and clique-size orderings
// and is updated as if the grown clique were stored in the table.
void mipcliq_extend(ZLVENV *env, const CliqueTable *table, const double *lower, const double *upper,
                    int32_t *literals, int32_t *length, double threshold, int64_t max_new, const double *x,
                    uint64_t *rng, const double *weights, int32_t mode, double *key_scratch, int32_t *marks,
                    LiteralScoreCache *cache, double *work, DetClock *clock);
// Keeps of lit[pos+1 .. *end) those sharing a clique with lit[pos] (marks
// as above, -1 again on return); returns the entries scanned, also added to
// *work and charged to clock where given (either may be null).
uint64_t mipcliq_intersect_neighbours(const CliqueTable *t, int32_t pos, int32_t *end, int32_t *lit, int32_t *marks,
                                      double *work, DetClock *clock);
// Closes the extension of the clique lit[0..m) by the candidates lit[m..end):
// those on fixed columns (lower == upper; either may be null) are dropped,
// then each kept literal keeps only the later ones it shares a clique with
// (stopping once the members leave no candidate), up to max_new new
// members. A clique of more than 1000 members with fewer than a quarter as
// many candidates tests each candidate against the members instead. Returns
// the new length (>= m); scanned grows by the entries scanned. With a
// clock, every 32nd position (candidate) stops the closure once the clock
// plus the entries scanned so far (not yet charged) has advanced more than
// 1e10 ticks.
int32_t mipcliq_close_candidates(const CliqueTable *t, const double *lower, const double *upper, int32_t *lit,
                                 int32_t m, int32_t end, int64_t max_new, int32_t *marks, uint64_t *scanned,
                                 DetClock *clock = nullptr);

// ---- Growth and domination ---------------------------------------------------
// Root growth of the table's cliques (lengths 2..99) with fixings through
// lower/upper, final compaction and domination removal. budget in work
// units (<= 0 none).
// poll (may be null) runs before every 1000th position of the loop with
// the position and the slot count; a nonzero result ends the growth with it.
// The termination poll runs before every slot; timer (may be null) is the
// stopwatch the domination pass measures the probing limits on.
typedef int (*MipCliqGrowthPoll)(void *ctx, int32_t position, int32_t count);
int mipcliq_clique_growth(ZLVENV *env, CliqueTable *table, double *lower, double *upper, int32_t mode, double budget,
                          int32_t *extended_out, int32_t *removed_out, MipCliqGrowthPoll poll = nullptr,
                          void *poll_ctx = nullptr, const TimerRecord *timer = nullptr);
// Growth for presolve. On a table of more than 100,000 literals, with
// team_threads / 4 > 1 (team_threads: the thread team's thread count, 0
// without a team), effort > 0.2, memory emphasis off and parameter 2198 at
// 0, two workers (three when effort >= 1) grow private copies with
// different orderings and the copy with the fewest literals (lowest worker
// index on ties) replaces the table; otherwise, or when no worker
// succeeds, the growth runs in place. *changed_out (may be null) is 1 when
// the adopted growth enlarged a clique.
int mipcliq_parallel_growth(ZLVENV *env, CliqueTable *table, double *lower, double *upper, int32_t *changed_out,
                            int32_t team_threads, double effort, double budget);
// Empties every clique contained in another; an equality clique inside a
// larger one fixes the larger one's other literals false; compacts when
// anything changed. Slots are tested while the occurrence-list entries
// scanned stay below budget (ignored under a probing time or tick limit,
// which is measured on timer when one is given); the termination poll runs
// before every slot and a stop returns its status.
int mipcliq_remove_dominated(ZLVENV *env, CliqueTable *table, double *lower, double *upper, int32_t *removed_out,
                             double budget = 1e75, const TimerRecord *timer = nullptr);

// ---- Merging -------------------------------------------------------------------
// For every literal, follows the closure through the cliques: a clique all
// of whose literals are false under the literal gains it (or the literal is
// fixed false for an equality clique or a contradiction). Compacts and
// removes dominated cliques afterwards.
// poll (see growth) runs before every column with the literals processed
// and the literals to process, then the termination poll; a stop returns
// its status without the compaction. budget <= 0: ncols x 1,000,000; a
// probing time or tick limit (measured on timer, may be null) replaces it.
int mipcliq_clique_merging(ZLVENV *env, CliqueTable *table, double *lower, double *upper, double budget,
                           MipCliqGrowthPoll poll = nullptr, void *poll_ctx = nullptr,
                           const TimerRecord *timer = nullptr);

// ---- Fixings and equivalences ----------------------------------------------
// Fixes columns whose two literals share a clique (the other literals of
// that clique false) and literals that occur twice in one clique; then
// compacts.
int mipcliq_fix_contradictions(ZLVENV *env, MipSearchState *state, CliqueTable *table);
int mipcliq_fix_contradictions_bounds(ZLVENV *env, CliqueTable *table, double *lower, double *upper);
// Columns x, y with cliques {x, y} and {-x, -y} (x = 1 - y) or {x, -y} and
// {-x, y} (x = y): equivalent literal classes by strongly connected
// components of the implication graph, reported through eq_out: per column
// the representative literal (the column's own positive literal when it is
// its own representative). eq_out may be null. A class holding both
// literals of a column makes the problem infeasible: *infeasible_out = 1.
int mipcliq_equivalent_literals(ZLVENV *env, CliqueTable *table, const char *column_types, const double *lower,
                                const double *upper, int32_t *eq_out, int32_t *infeasible_out);

// One-level probing on the clique graph: a column forced to the same value
// by both values of a probed column is fixed (*changed_out 1); one forced
// to opposite values is aggregated with it in forest (may be null).
// Work is bounded by budget.
int mipcliq_probe_fixings(ZLVENV *env, CliqueTable *table, AggForest *forest, const char *column_types, double *lower,
                          double *upper, double budget, int32_t *changed_out);
// Records the equivalences eq (from mipcliq_equivalent_literals) in forest.
int mipcliq_record_equivalences(ZLVENV *env, AggForest *forest, const char *column_types, const int32_t *eq,
                                int32_t ncols, double *lower, double *upper);

// ---- Cliques from rows -----------------------------------------------------------
int mipcliq_row_class_is_clique(int32_t row_class);
// Items: columns (turned into literals in place: column at one, or at zero
// when complemented), weights, complemented flags and capacity.
int mipcliq_knapsack_cliques(ZLVENV *env, CliqueTable *table, int32_t item_count, int32_t *items, double *weights,
                             const int32_t *complemented, double capacity, int64_t literal_limit);

// Rows as the clique derivation reads them: the same record the implication
// derivation reads (row-wise copy with the binary entries of each row first).
using MipRowView = MipImplRows;
// Special ordered sets (optional).
struct MipSosView {
  int32_t count;
  const char *type;     // '1' or '2' per set
  const int64_t *beg;   // count + 1
  const int32_t *ind;
};
// Single-variable indicator constraints (optional): constraint i is active
// when column indicator[i] is at one (polarity +1) or at zero (-1) and then
// bounds column target[i] by rhs[i] with sense[i].
struct MipIndicatorView {
  int32_t count;
  const int32_t *indicator;
  const int32_t *polarity;
  const int32_t *target;
  const char *sense;
  const double *rhs;
};

// Fills table from the rows (row classes when given, knapsack forms of the
// others with vub as partner map), the SOS1 sets and the indicator
// constraints, fixes binaries that cannot be at one, then compacts with
// the bounds. literal_limit bounds every source but the class rows.
// pairs_lp and pairs_state, when given, add the search state's aggregation
// pairs as a source between the knapsack rows and the sets: each pair's
// binary row as a knapsack over literals; a pair whose items all conflict
// pairwise has become one clique and leaves the list.
int mipcliq_from_rowview(ZLVENV *env, CliqueTable *table, const MipRowView *rows, const int32_t *row_class,
                         const int32_t *vub, double *lower, double *upper, const MipSosView *sos,
                         const MipIndicatorView *indicators, double feastol, int64_t literal_limit,
                         ZLVLP *pairs_lp = nullptr, MipSearchState *pairs_state = nullptr);

// Cliques from the search state's rows (row classes, knapsack forms with
// the implication table's partner map), the problem's SOS1 sets and
// indicator constraints, on the state's global bounds and clique table.
int mipcliq_from_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// ---- Root set-up ---------------------------------------------------------------
// The structure set-up of a MIP root on the master search state, in order:
// implication table rebuilt, implications from rows and cleanup; clique
// table created and filled from rows, contradictions fixed; clique growth
// and domination removal; GUB links built and propagated; probing and
// cover probing at the state's probing level; clique merging; equivalent
// literals (recorded in the aggregation forest), contradictions and
// one-level probing on the clique graph; knapsack row classification.
// The state's row-wise
// copy must be built. 0, 101 / 103 (root proved infeasible with / without
// an incumbent) or an error status.
int mipcliq_root_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
