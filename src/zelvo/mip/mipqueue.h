// First-in first-out queue of indices in a ring over caller-owned storage,
// with a mark per index telling whether it is queued.
#pragma once
#include <cstdint>

struct DetClock;

struct IndexQueue {
  int32_t head;
  int32_t count;
  int32_t size;
  int32_t *ring;   // size entries, not owned
  int32_t *marks;  // size entries, not owned; 0 not queued, 1 (or more) queued
};

void mipqueue_init(IndexQueue *q, int32_t size, int32_t *ring, int32_t *marks, DetClock *clock);
void mipqueue_reset(IndexQueue *q);
// Takes larger arrays whose first old-size entries hold the old contents;
// the queue keeps its order.
void mipqueue_rebind(IndexQueue *q, int32_t size, int32_t *ring, int32_t *marks,
                     DetClock *clock);
// The caller has checked that the mark is clear and the queue not full.
void mipqueue_push(IndexQueue *q, int32_t index);
// The caller has checked that the queue is not empty.
int32_t mipqueue_pop(IndexQueue *q);
// As mipqueue_pop; *flag is 1 when the index's mark was above 1.
int32_t mipqueue_pop_flagged(IndexQueue *q, int32_t *flag);
void mipqueue_clear(IndexQueue *q, DetClock *clock);
// Moves the entries to the front of the ring, in order, when the queue
// holds less than a third of its size.
void mipqueue_compact(IndexQueue *q, DetClock *clock);
