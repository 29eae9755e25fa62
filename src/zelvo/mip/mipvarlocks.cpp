/*
 * Counts for each column the rows that block moving it down or up, from the sign of its
 * coefficients and the row senses, into one zeroed block that a single free releases.
 */
#include "zelvo/mip/mipvarlocks.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

int mipvarlocks_build(ZLVENV *env, VarLocks **out, ZLVLP *lp) {
  *out = nullptr;
  const LpData *d = lp->lpdata;
  const size_t n = size_t(d->cols > 0 ? d->cols : 0);
  const size_t head = (sizeof(VarLocks) + 15) / 16 * 16;
  // Rounds each array up to a multiple of 16 bytes, which keeps the array after it aligned: 5
  // columns need 20 bytes and take 32.
  const size_t arr = (n * sizeof(int32_t) + 15) / 16 * 16;
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 3, uint64_t(1), uint64_t(head), uint64_t(1), uint64_t(arr),
                       uint64_t(1), uint64_t(arr)))
    return 1001;
  auto *block = static_cast<uint8_t *>(zlvsys_calloc(env->allocator, 1, size_t(total)));
  if (block == nullptr) return 1001;
  auto *l = reinterpret_cast<VarLocks *>(block);
  l->down = reinterpret_cast<int32_t *>(block + head);
  l->up = reinterpret_cast<int32_t *>(block + head + arr);
  l->ncols = d->cols;
  uint64_t nz = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
      const int32_t i = d->matind[k];
      if (i < 0 || i >= d->rows) continue;
      const char s = d->sense[i];
      const bool pos = d->matval[k] > 0;
      // In 2x - 3y >= 1, lowering x or raising y can break the row, so x gets a down lock and y an
      // up lock; an L row mirrors this.
      if (s == 'G') {
        ++(pos ? l->down[j] : l->up[j]);
      } else if (s == 'L') {
        ++(pos ? l->up[j] : l->down[j]);
      } else {
        // Any other sense counts as blocking both directions, whatever the sign.
        ++l->down[j];
        ++l->up[j];
      }
      ++nz;
    }
    l->free_count += l->down[j] == 0 || l->up[j] == 0;
  }
  detmt_charge(env, 3 * nz + 4 * n);
  *out = l;
  return 0;
}

void mipvarlocks_free(ZLVENV *env, VarLocks **locks) {
  if (locks != nullptr) zlvsys_free(env->allocator, locks);
}

// An index outside the columns reads as 0 locks, so the predicates below report it as free to move
// both ways.
int32_t mipvarlocks_down(const VarLocks *l, int32_t j) { return j >= 0 && j < l->ncols ? l->down[j] : 0; }
int32_t mipvarlocks_up(const VarLocks *l, int32_t j) { return j >= 0 && j < l->ncols ? l->up[j] : 0; }
int mipvarlocks_no_down(const VarLocks *l, int32_t j) { return mipvarlocks_down(l, j) == 0; }
int mipvarlocks_no_up(const VarLocks *l, int32_t j) { return mipvarlocks_up(l, j) == 0; }
int mipvarlocks_roundable(const VarLocks *l, int32_t j) {
  return mipvarlocks_no_down(l, j) || mipvarlocks_no_up(l, j);
}
