// Boolean-quadric cuts (cut type 19) for problems whose quadratic
// objective is linearised into product columns. The node LP point is
// mapped into the unit box (each factor scaled by its bounds, each
// product column to the product of the scaled factors); there the four
// envelope inequalities of every product and the zero-half cuts of an
// auxiliary binary problem "bqplp" (two rows per product, y = x_i x_j
// over binaries) are separated, at global rounds from a point moved
// towards a stable interior point, and the cuts mapped back.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CutPool;
struct MipSearchState;
struct MipWorkerContext;
struct SeparationContext;

// The auxiliary problem and its data; one per search state.
struct BqpAuxRecord {
  int32_t ncols;     // n: all columns of the problem
  int32_t rowcap;    // 2 x product columns
  int64_t nzcap;     // 6 x product columns
  int32_t nrows;     // rows built
  int64_t *rowbeg;   // [rowcap + 1]
  int32_t *rowind;   // [nzcap]
  double *rowval;    // [nzcap]
  double *lb, *ub;   // [n] 0 and 1
  double *obj;       // [n]
  double *rhs;       // [rowcap]
  char *sense;       // [rowcap]
  char *ctype;       // [n] all 'B'
  ZLVENV *env;
  ZLVLP *aux;        // "bqplp", null until built
  void *lock;        // a mutex: workers sharing the record take turns on "bqplp"
};

int mipqcsbqp_data_new(ZLVENV *env, BqpAuxRecord **out, int32_t ncols, int32_t rowcap, int64_t nzcap);
// A copy of the arrays and of the auxiliary problem. 0 or 1001.
int mipqcsbqp_data_clone(ZLVENV *env, BqpAuxRecord **out, const BqpAuxRecord *src);
// Null-safe; clears the pointer.
void mipqcsbqp_data_free(ZLVENV *env, BqpAuxRecord **rec);
// Words a copy of the record moves (row starts, entries, the columns'
// bounds and objective), as a clone's clock counts them.
uint64_t mipqcsbqp_data_copy_words(const BqpAuxRecord *rec);

// Builds the record and its auxiliary problem for lp (whose linearisation
// record names the products) and installs it in the search state; does
// nothing for a record without products. 0, 1001 or a load's status.
int mipqcsbqp_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// The BQP and RLT data of a problem with linearisation data (the RLT
// family keeps none of its own).
int mipqcsbqp_prepare(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
BqpAuxRecord *mipqcsbqp_data(const MipSearchState *state);

// Separates at the worker's point. With a pool (global rounds) up to
// four in-out passes run and the cuts, mapped back with the global
// bounds, go to the pool's slot; without one a single pass at the LP
// point runs and the cuts, mapped back with the node bounds, go to the
// worker's local cut list. The worker's BQP state ends 1 when nothing
// more is to be found at this node. 0, 1001, 1004 or a load's, the
// zero-half separator's or a cut addition's status; *cuts and *nz hold
// what was added in every case.
int mipqcsbqp_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                       MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                       int32_t *cuts, int64_t *nz);
