// The worker's clause state over the row-clause pool of a search state:
// node propagation runs the long cover and partition rows through watched
// literals instead of row activities on their covering side, probing runs
// them through it instead of row by row.
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct RowClauseHolder {
  ConflictState *state;
  int64_t serial;  // of the pool the state was made for
  int32_t rows;
  uint8_t *side;
  int64_t dropped;  // serial of the pool whose row-clause queue the root dropped
};

void release(ZLVENV *env, RowClauseHolder *h) {
  mipconflict_state_free(env, &h->state);
  zlvsys_free(env->allocator, &h->side);
  h->serial = 0;
  h->rows = 0;
}

}  // namespace

void mipconflict_row_clauses_drop_queue(ZLVENV *env, MipWorkerContext *w) {
  if (w == nullptr || w->row_clauses == nullptr) return;
  auto *h = static_cast<RowClauseHolder *>(w->row_clauses);
  if (h->state == nullptr) return;
  h->dropped = h->serial;
  mipconflict_state_drop_rowqueue(env, h->state);
}

void mipconflict_row_clauses_free(ZLVENV *env, void **holder) {
  if (holder == nullptr || *holder == nullptr) return;
  auto *h = static_cast<RowClauseHolder *>(*holder);
  release(env, h);
  zlvsys_free(env->allocator, &h);
  *holder = nullptr;
}

int mipconflict_row_clauses(ZLVENV *env, MipWorkerContext *w, const MipSearchState *s, int32_t rows, int32_t cols,
                            ConflictPool **pool, ConflictState **state, const uint8_t **side) {
  *pool = nullptr;
  *state = nullptr;
  *side = nullptr;
  if (w == nullptr || s == nullptr) return 0;
  auto *p = static_cast<ConflictPool *>(s->slots[MIPSLOT_CONFLICT_POOL].data);
  const auto *map = static_cast<const int32_t *>(s->slots[MIPSLOT_CONFLICT_AUX].data);
  const auto *kinds = static_cast<const int32_t *>(s->slots[MIPSLOT_ROWCLASS].data);
  auto *h = static_cast<RowClauseHolder *>(w->row_clauses);
  // Only the private pool of the rows, built over this problem, counts.
  if (p == nullptr || map == nullptr || kinds == nullptr || !mipconflict_pool_is_private(p) || p->ncols != cols ||
      s->prop_rows != rows || p->count <= 0) {
    if (h != nullptr) release(env, h);
    return 0;
  }
  Allocator *a = env->allocator;
  if (h == nullptr) {
    h = static_cast<RowClauseHolder *>(zlvsys_calloc(a, 1, sizeof(RowClauseHolder)));
    if (h == nullptr) return 1001;
    w->row_clauses = h;
  }
  if (h->state == nullptr || h->serial != p->serial || h->rows != rows) {
    release(env, h);
    h->side = static_cast<uint8_t *>(zlvsys_calloc(a, size_t(rows) + 1, 1));
    const int queue = h->dropped != p->serial ? 1 : 0;
    if (h->side == nullptr || mipconflict_state_create(env, &h->state, cols, 0, queue) != 0) {
      release(env, h);
      return 1001;
    }
    mipconflict_state_reset(env, h->state, p);
    for (int32_t c = 0; c < p->count; ++c) {
      const int32_t i = map[c];
      if (i < 0 || i >= rows) continue;
      const int32_t k = kinds[i];
      // Kinds 0, 1, 3, 4 cover on their >= side, 6 and 7 on their <= side.
      h->side[i] = (k == 6 || k == 7) ? 1 : (k == 0 || k == 1 || k == 3 || k == 4) ? 2 : 0;
    }
    detmt_charge(env, uint64_t(p->count) + uint64_t(rows));
    h->serial = p->serial;
    h->rows = rows;
  }
  if (mipconflict_state_grow(env, h->state, p) != 0) return 1001;
  *pool = p;
  *state = h->state;
  *side = h->side;
  return 0;
}
