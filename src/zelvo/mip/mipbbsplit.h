// Branching on a split from a tableau row: knapsack bounds of the two
// children over the nonbasic columns of the chosen column's row, and the
// split children (one cut each, or an ordinary down child with fixings).
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

struct BranchRecord;
struct DetClock;

// One nonbasic column of a tableau row in displacement form: moving it
// off its bound by t changes the basic column by -alpha t at cost cost t,
// for t up to width (1e75 unbounded). Slack columns are numbered from the
// structural column count on.
struct TableauEntry {
  int32_t column = -1;
  bool at_upper = false;
  double alpha = 0;
  double cost = 0;
  double width = 0;
  double rc = 0;  // reduced cost in minimisation form, as the LP reports it
};

struct TableauRow {
  std::vector<TableauEntry> entries;
  bool superbasic = false;  // a nonzero of the row is superbasic: no bounds
};

// Continuous knapsack over entries [start, end) with ratios and
// capacities for a need c < 0: the cost of covering -c at the cheapest
// ratios (1e75 when the entries cannot cover it beyond the tolerance).
// Entries are reordered. Returns the ratio at the split position.
double mipbbvar_rowknapsack(int32_t start, int32_t end, int32_t *splitout, double *ratioout, double *increase,
                            double need, double tolerance, int32_t *columns, double *ratios, double *capacities,
                            DetClock *clock);
// The row of basis position `position` in displacement form (unscaled).
int mipbbvar_tableaurow(ZLVENV *env, ZLVLP *lp, int32_t position, TableauRow *row);
// Bound increase of moving the basic column down (or up) by need, with
// the columns in skip held at their bounds.
double mipbbvar_rowbound(const std::vector<TableauEntry> &entries, bool down, double need, double tolerance,
                         const std::vector<int32_t> *skip, DetClock *clock);
// Branches column j (basic at position, LP value x, node objective z) on
// a split when its row offers one; *done 0 leaves the ordinary children
// to the caller. param < 0: the down child is an ordinary branch with the
// split's columns fixed at their bounds.
int mipbbvar_try_split(ZLVENV *env, ZLVLP *lp, const char *ctype, int32_t j, int32_t position, double x, double z,
                       int64_t param, BranchRecord *downrec, int64_t downseq, BranchRecord *uprec, int64_t upseq,
                       int *done);
