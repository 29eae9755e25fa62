// The before-LP stage queue: a ring of 31 entries kept in ascending stage
// code order with at most one pending entry per code.
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

int beforelpheur_new_queue(ZLVENV *env, BeforeLpStageQueue **out, MtTeam *team, int32_t workers) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  auto *q = static_cast<BeforeLpStageQueue *>(zlvsys_calloc(env->allocator, 1, sizeof(BeforeLpStageQueue)));
  if (q == nullptr) return 1001;
  q->lock = team;
  // Both counters run on, and only their remainder by the capacity names a slot; equal counters
  // mean an empty queue.
  q->head = q->tail = kBeforeLpQueueCap;
  q->capacity = kBeforeLpQueueCap;
  q->workers = workers;
  *out = q;
  return 0;
}

// The team stored as the lock is left untouched; a null queue is accepted.
void beforelpheur_free_queue(ZLVENV *env, BeforeLpStageQueue **queue) {
  if (queue == nullptr || *queue == nullptr) return;
  zlvsys_free(env->allocator, queue);
}

int beforelpheur_enqueue(ZLVENV *env, BeforeLpStageQueue *q, uint32_t code, const double *value) {
  if (q == nullptr || code >= uint32_t(kBeforeLpStages)) return 0;
  const int lk = par_lock(env, q->lock);
  if (lk != 0) return lk;
  // A code that is still pending keeps its first value: the new request is dropped and 0 returned.
  if (q->pending[code] == 0) {
    const int32_t cap = q->capacity;
    if (q->tail < q->head + cap) ++q->tail;
    // Moving both counters back by one capacity keeps every slot: with 31 slots, head 63 becomes
    // 32 and both name slot 1.
    if (q->head > 2 * cap) {
      q->head -= cap;
      q->tail -= cap;
    }
    int32_t e = q->tail - 1;
    // Larger codes move one slot towards the tail, so the smallest code is taken first.
    while (e > q->head && code < q->ring[(e - 1) % cap].code) {
      q->ring[e % cap] = q->ring[(e - 1) % cap];
      --e;
    }
    q->ring[e % cap] = BeforeLpStageEntry{code, value != nullptr ? *value : 0.0};
    q->pending[code] = 1;
  }
  par_unlock(env, q->lock);
  return 0;
}

int beforelpheur_enqueue_improvers(ZLVENV *env, BeforeLpStageQueue *q, int pure_binary) {
  int st = beforelpheur_enqueue(env, q, 0, nullptr);
  if (st == 0 && q != nullptr && q->workers > 1 && pure_binary == 1) {
    const double a = 0.01, b = -0.05;
    st = beforelpheur_enqueue(env, q, 20, &a);
    if (st == 0) st = beforelpheur_enqueue(env, q, 20, &b);
  }
  return st;
}

// Takes no lock itself, unlike enqueue, so a caller that shares the queue must hold it.
int beforelpheur_queue_take(BeforeLpStageQueue *q, uint32_t *code, double *value) {
  if (q == nullptr || q->head >= q->tail) return 0;
  const BeforeLpStageEntry &e = q->ring[q->head % q->capacity];
  *code = e.code;
  *value = e.value;
  ++q->head;
  ++q->in_progress;
  // From here the code can be queued again, even while its stage is still in progress.
  q->pending[e.code] = 0;
  return 1;
}
