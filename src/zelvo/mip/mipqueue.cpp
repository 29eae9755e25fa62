// Index queue over caller-owned storage.
#include "zelvo/mip/mipqueue.h"

#include <cstring>

#include "zelvo/runtime/detmt.h"

namespace {

// Finds the slot after the last entry, in 64 bits because head + count may pass the int32 limit.
// With size 8, head 6 and count 4 the sum 10 wraps to slot 2.
int32_t tail_position(const IndexQueue *q) {
  const int64_t e = int64_t(q->head) + q->count;
  if (e > INT32_MAX) return int32_t(int64_t(q->head) - q->size + q->count);
  return e >= q->size ? int32_t(e - q->size) : int32_t(e);
}

}  // namespace

void mipqueue_init(IndexQueue *q, int32_t size, int32_t *ring, int32_t *marks, DetClock *clock) {
  q->head = 0;
  q->count = 0;
  q->size = size;
  q->ring = ring;
  q->marks = marks;
  // Only the marks need clearing; ring slots are written by a push before they are read.
  if (size > 0) std::memset(marks, 0, size_t(size) * sizeof(int32_t));
  detclock_charge_costed(clock, uint64_t(size > 0 ? size : 0));
}

void mipqueue_reset(IndexQueue *q) {
  q->head = 0;
  q->count = 0;
  q->size = 0;
  q->ring = nullptr;
  q->marks = nullptr;
}

void mipqueue_rebind(IndexQueue *q, int32_t size, int32_t *ring, int32_t *marks,
                     DetClock *clock) {
  const int32_t s = q->size;
  q->size = size;
  q->ring = ring;
  q->marks = marks;
  if (size <= s) return;
  std::memset(marks + s, 0, size_t(size - s) * sizeof(int32_t));
  const int64_t e = int64_t(q->head) + q->count;
  const int64_t m = e < size ? e : size;
  // The wrapped part moves behind the old end, and what does not fit there
  // wraps again at the new size.
  if (m > s) std::memmove(ring + s, ring, size_t(m - s) * sizeof(int32_t));
  if (m < e) std::memmove(ring, ring + (m - s), size_t(e - m) * sizeof(int32_t));
  detclock_charge_costed(clock, uint64_t(size - s) + uint64_t(e > s ? e - s : 0));
}

void mipqueue_push(IndexQueue *q, int32_t index) {
  q->ring[tail_position(q)] = index;
  ++q->count;
  // One mark per index keeps an index from being queued twice, which also bounds count by size.
  q->marks[index] = 1;
}

int32_t mipqueue_pop(IndexQueue *q) {
  const int32_t index = q->ring[q->head];
  if (++q->head == q->size) q->head = 0;
  --q->count;
  q->marks[index] = 0;
  return index;
}

int32_t mipqueue_pop_flagged(IndexQueue *q, int32_t *flag) {
  const int32_t index = q->ring[q->head];
  *flag = q->marks[index] > 1 ? 1 : 0;
  return mipqueue_pop(q);
}

void mipqueue_clear(IndexQueue *q, DetClock *clock) {
  // A sparsely filled queue clears the marks of its entries one by one; a fuller one wipes the
  // whole array.
  if (q->count < q->size / 3) {
    const int64_t end = int64_t(q->head) + q->count;
    const int32_t first_end = int32_t(end < q->size ? end : q->size);
    for (int32_t p = q->head; p < first_end; ++p) q->marks[q->ring[p]] = 0;
    // Covers the wrapped part and does not run when the entries end before size.
    for (int64_t p = 0; p < end - q->size; ++p) q->marks[q->ring[p]] = 0;
    detclock_charge_costed(clock, uint64_t(q->count));
  } else if (q->size > 0) {
    std::memset(q->marks, 0, size_t(q->size) * sizeof(int32_t));
    detclock_charge_costed(clock, uint64_t(q->size));
  }
  q->head = 0;
  q->count = 0;
}

void mipqueue_compact(IndexQueue *q, DetClock *clock) {
  if (q->head == 0 || q->count >= q->size / 3) return;
  const int64_t end = int64_t(q->head) + q->count;
  if (end <= q->size) {
    std::memmove(q->ring, q->ring + q->head, size_t(q->count) * sizeof(int32_t));
  } else {
    // Wrapped: the part at the front moves behind the first part's new
    // place before that part is copied down (with fewer than a third of the
    // slots in use the two copies cannot overlap).
    const int32_t first = q->size - q->head;
    const int32_t wrapped = int32_t(end - q->size);
    // Example: size 12, head 10, count 3. Slot 0 moves to 2, then slots 10 and 11 move to 0 and 1.
    // The other order would overwrite slot 0 first.
    std::memmove(q->ring + first, q->ring, size_t(wrapped) * sizeof(int32_t));
    std::memcpy(q->ring, q->ring + q->head, size_t(first) * sizeof(int32_t));
  }
  q->head = 0;
  detclock_charge_costed(clock, uint64_t(q->count));
}
