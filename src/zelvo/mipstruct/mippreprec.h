// Precedence presolve: two-entry rows over binaries by which x_u = 1
// forces x_v = 1 form a graph; rows implied by chains of others are
// removed, and binaries whose forced successors overload a knapsack row
// (or an aggregate of chained rows) are fixed at 0.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct AdjacencyGraph;

// Generation-stamped marks over the columns: an entry is marked when
// (mark & ~1) equals the stamp; stamps are even and advance by 2, so a new
// search needs no clearing except when the stamp wraps.
struct PrecMarks {
  int32_t *marks;
  int32_t stamp;
  int32_t size;
};
void mippreprec_marks_next(PrecMarks *m);
inline bool mippreprec_marked(const PrecMarks *m, int32_t j) { return (m->marks[j] & ~1) == m->stamp; }
inline void mippreprec_mark(PrecMarks *m, int32_t j) { m->marks[j] = (m->marks[j] & 1) | m->stamp; }

// Columns to fix at 0, prepended when first found: link[j] is -1 for a
// column not listed, the previous head or -2 at the tail otherwise.
struct PrecFixList {
  int32_t *link;
  int32_t head;
};

// Runs the pass on the state under internal parameters 2201 (bits 2
// transitive reduction, 3 chain aggregation, 4 knapsack closure fixing;
// bits 8 and up, above 255, the search depth) and 1159 (bit 1 unlimited
// depth, bit 3 no ratio tests). 0, 1001, 1117 or a service's status.
int mippreprec_run(ZLVENV *env, PresolveState *ps);

// One row of the closure fixing: for each (column, coefficient) pair the
// coefficient is added to the column and to every column that forces it
// (breadth-first along incoming edges); a forcing column whose weight
// exceeds threshold goes on the fix list. weight is zero on entry and on
// exit; queue and touched hold a column each. Returns the columns newly
// listed.
int32_t mippreprec_closure_weight(ZLVENV *env, const AdjacencyGraph *g, const int32_t *cols,
                                  const double *coefs, int32_t count, PrecMarks *marks,
                                  double threshold, int32_t *queue, int32_t *touched,
                                  double *weight, PrecFixList *fix);
// Fixes the listed columns whose domain holds 0 and 1 at 0 and empties
// the list; *visited counts the list entries. 0 or the status of a bound or fixing service.
int mippreprec_fix_listed(ZLVENV *env, PresolveState *ps, PrecFixList *fix, int32_t *visited);
// Chain aggregation over the other rows of row_list (the last R entries):
// rows are added along the graph into one aggregate knapsack and the
// closure fixing runs on each aggregate. *fixed counts the fixings.
int mippreprec_second_pass(ZLVENV *env, PresolveState *ps, const AdjacencyGraph *g,
                           const int32_t *row_list, int32_t P, int32_t R, int32_t *fixed);
