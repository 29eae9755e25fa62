// Ordering graphs of the barrier factors (A*A' for the normal equations,
// Q for a quadratic objective), the ordering choice, and the permutation of
// the barrier data into the chosen elimination order.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "zelvo/runtime/mt.h"

#include "zelvo.h"

struct BarrierProblem;
struct SparseFactor;
struct DenseColumns;
struct TimerRecord;
struct DetClock;

struct OrderGraph {
  int32_t *lengths = nullptr;  // n+1, zeroed
  int32_t **lists = nullptr;   // per vertex, null without neighbours
  int32_t *weights = nullptr;  // all 1
  double total = 0.0;          // sum of the list lengths
  int32_t n = 0;
  int32_t denseextra = 0;      // dense columns appear as extra vertices
  int64_t flags = 0;           // bit 0: weights owned
};

// The structure of Q for kind 'q': vertex i stands for column node[i] of Q,
// whose entries are rowind[beg[c] .. beg[c]+cnt[c]); map takes a row index
// to its vertex.
struct QGraphArgs {
  int32_t n;
  const int32_t *node;
  const int64_t *beg;
  const int32_t *cnt;
  const int32_t *rowind;
  const int32_t *map;
};

// Arguments of one ordering entry, by kind letter.
struct OrderArgs {
  BarrierProblem *problem = nullptr;  // 'b'
  SparseFactor *factor = nullptr;     // 'b'
  DenseColumns *dense = nullptr;      // 'b'
  const QGraphArgs *q = nullptr;      // 'q'
};

int barorder_build_graph(ZLVENV *env, const OrderArgs *args, int kind, OrderGraph *graph);
int barorder_copy_graph(ZLVENV *env, OrderGraph *copy, const OrderGraph *graph);
void barorder_free_graph(ZLVENV *env, OrderGraph *graph);
int barorder_copy_list(ZLVENV *env, int32_t **out, const int32_t *list, int32_t count);

// Rows of the problem into elimination order; work (one int32 per row) ends
// as the identity.
void barorder_permute(ZLVENV *env, BarrierProblem *problem, const int32_t *perm, int32_t *work);
// A vector of n doubles into elimination order in place (new k := old
// perm[k]); a null vector is left alone.
void barorder_invperm(int32_t n, const int32_t *perm, double *vec, int32_t *work, DetClock *clk);
// Dense row pattern of a kind-1 dense-column record for the row order iperm.
void barsymbo_dense_pattern(ZLVENV *env, BarrierProblem *problem, DenseColumns *dense,
                            const int32_t *iperm);

int barorder_run(ZLVENV *env, ZLVENV *printenv, const OrderArgs *args, int method, int kind,
                 int print, uint64_t seed, TimerRecord *timer, int32_t *bestperm,
                 int64_t *lowercount, int64_t *bestops, uint64_t *bestseed, int32_t *bestmethod,
                 OrderGraph *graph, pthread_mutex_t *lock);
// Task of one parallel retry worker (its record is the argument).
void barorder_worker(MtThread *member, void *arg);
int barorder_choose(ZLVENV *env, int32_t *perm, int32_t param, int kind, const OrderArgs *args);

int barorder_order(ZLVENV *env, BarrierProblem *problem, SparseFactor *factor, DenseColumns *dense);
int barorder_order_q(ZLVENV *env, int32_t n, const int32_t *node, const int64_t *beg,
                     const int32_t *cnt, const int32_t *rowind, const int32_t *map, int32_t *perm);
