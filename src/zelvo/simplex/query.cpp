/*
 * Fetches the tableau column first; if that fails, its status returns before the basis head is
 * requested.
 */
#include "zelvo/simplex/query.h"

#include "zelvo/simplex/binvert.h"

int query_getgrad(ZLVENV *env, ZLVLP *p, int32_t j, int32_t *head, double *y) {
  if (y != nullptr) {
    const int st = advance_binvacol(env, p, j, y, "ZLVgetgrad");
    if (st != 0) return st;
  }
  if (head != nullptr) return advance_getbhead(env, p, head, nullptr);
  return 0;
}
