// Pricing candidate heaps: pick the candidate with the most negative score,
// either by a full scan or from an indexed min-heap kept up to date for the
// changed candidates only; the choice switches itself from the running
// average number of changes per call.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/pheap32.h"

struct CandidateHeap {
  int32_t n;
  int32_t *positions;
  int32_t *items;
  double *scores;
  double total;
  int64_t calls;
  int32_t fresh;
  int32_t mode;  // 1 scan, 0 heap, 2 reset on the next refresh
  PHeap heap;    // over the three arrays above, capacity -1
  // The owner's weight array, read afresh at every use: the address of the
  // field of the owner's pricing-weight record that holds it.
  double *const *weights;
};

// Block size for n candidates: positions, items and scores.
int64_t dheap_bytes(int32_t n);
void dheap_attach(CandidateHeap *h, void *block, int32_t n, double *const *weights);
void dheap_reset(CandidateHeap *h);
void dheap_invalidate(CandidateHeap *h);
int32_t dheap_count(const CandidateHeap *h);

void dheap_refresh(ZLVENV *env, CandidateHeap *h, const double *values, int32_t count,
                   const int32_t *changed);
void dheap_refresh_scaled(ZLVENV *env, CandidateHeap *h, const double *values,
                          const double *divisors, int32_t count, const int32_t *changed);
void dheap_refresh_bounded(ZLVENV *env, CandidateHeap *h, const double *values, int32_t count,
                           const int32_t *changed, const int32_t *flags, double tolerance,
                           const double *lower, const double *upper);

int32_t dheap_select(ZLVENV *env, CandidateHeap *h, const double *values);
int32_t dheap_select_scaled(ZLVENV *env, CandidateHeap *h, const double *values,
                            const double *divisors);
int32_t dheap_select_bounded(ZLVENV *env, CandidateHeap *h, const double *values,
                             const int32_t *flags, const double *lower, const double *upper,
                             double tolerance);
