// Branching on a split from a tableau row: knapsack bounds of the two
// children over the nonbasic columns of the chosen column's row, and the
// split children (one cut each, or an ordinary down child with fixings).
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo.h"

struct BranchRecord;
struct DetClock;

// One nonbasic column of a tableau row: moving it off its bound by t >= 0
// changes the basic column by +alpha t (alpha > 0 serves the up child,
// alpha < 0 the down child) at objective cost cost t, for t up to width
// (1e75 unbounded). Slack columns are numbered from the structural column
// count on. Values are unscaled.
struct TableauEntry {
  int32_t column = -1;
  bool at_upper = false;
  double alpha = 0;
  double cost = 0;
  double width = 0;
  double rc = 0;  // reduced cost in minimisation form, as the LP reports it
  double lower = -1e20, upper = 1e20;  // the column's bounds (structural columns)
};

struct TableauRow {
  std::vector<TableauEntry> entries;
  bool superbasic = false;  // a nonzero of the row is superbasic: no bounds
};

// The knapsack arrays of a row: entries with alpha > 0 from the front,
// those with alpha < 0 from the back (negstart on). item holds the index
// of the row entry, ratio its cost per unit of the basic column's change,
// capacity width |alpha| (1e75 for slacks and unbounded columns).
struct RowKnapsack {
  std::vector<int32_t> item;
  std::vector<double> ratio, capacity;
  int32_t negstart = 0;
};

// A split sum c_l x_l <= r over columns (ascending, coefficients +-1)
// against sum c_l x_l >= r + 1, with the bound increases of its children.
// fix_kind/fix_value: for every column of the split but the branched one,
// the bound that holds it where it is ('U' at its lower bound, 'L' at its
// upper bound), used when the down child is an ordinary branch.
struct RowSplit {
  std::vector<int32_t> columns;
  std::vector<double> coef;
  double rhs = 0;
  double down_increase = 0, up_increase = 0;
  bool down_infinite = false;
  std::vector<int32_t> fix_column;
  std::vector<char> fix_kind;
  std::vector<double> fix_value;
};

// Continuous knapsack over entries [start, end) with ratios and
// capacities for a need c < 0: the cost of covering -c at the cheapest
// ratios (1e75 when the entries cannot cover it beyond the tolerance).
// Entries are reordered. Returns the ratio at the split position.
double mipbbvar_rowknapsack(int32_t start, int32_t end, int32_t *splitout, double *ratioout, double *increase,
                            double need, double tolerance, int32_t *columns, double *ratios, double *capacities,
                            DetClock *clock);
// The row of basis position `position` (unscaled).
int mipbbvar_tableaurow(ZLVENV *env, ZLVLP *lp, int32_t position, TableauRow *row);
// Fills the knapsack arrays from a row.
void mipbbvar_fill_knapsack(const TableauRow &row, RowKnapsack *ks);
// Down and up bound increases of a row for the needs downneed, upneed < 0
// (the basic column's distances to its rounded values, negated): the up
// knapsack over the front part, the down one over the back part (1e75 for
// an empty part). The arrays stay filled for the caller.
void mipbbvar_tableaurow_bounds(const TableauRow &row, RowKnapsack *ks, double *downincrease, double *upincrease,
                                double downneed, double upneed, int32_t *downsplit, double *upratio,
                                double tolerance, DetClock *clock);
// Bound increase of moving the basic column down (or up) by need, with
// the columns in skip held at their bounds.
double mipbbvar_rowbound(const std::vector<TableauEntry> &entries, bool down, double need, double tolerance,
                         const std::vector<int32_t> *skip, DetClock *clock);
// The split of column j (LP value x) from its row: 1 with *split filled,
// 0 when the row offers none (an increase of 1e75, no integer column that
// moves j down by whole units from its upper bound with a negative
// reduced cost). ncols is the structural column count.
int mipbbvar_split_from_row(const TableauRow &row, int32_t ncols, const char *ctype, int32_t j, double x,
                            double tolerance, DetClock *clock, RowSplit *split);
// Branches column j (basic at position, LP value x, node objective z) on
// a split when its row offers one; *done 0 leaves the ordinary children
// to the caller. param < 0: the down child is an ordinary branch with the
// split's columns fixed at their bounds.
int mipbbvar_try_split(ZLVENV *env, ZLVLP *lp, const char *ctype, int32_t j, int32_t position, double x, double z,
                       int64_t param, BranchRecord *downrec, int64_t downseq, BranchRecord *uprec, int64_t upseq,
                       int *done);
