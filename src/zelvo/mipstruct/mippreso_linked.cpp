// Linked-pair candidates of the MIP presolve. The detection itself is not
// part of this build: every problem reports no candidate, so the linked-row
// rounding family finds nothing to set up and stays off.
#include "zelvo/mipstruct/mippreso_linked.h"

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

int mippreso_find_linked_pairs(ZLVENV *, ZLVLP *, LinkedPairList **list_out, int64_t *total_rows) {
  if (list_out != nullptr) *list_out = nullptr;
  if (total_rows != nullptr) *total_rows = 0;
  return 0;
}

void mippreso_free_linked_pairs(ZLVENV *env, LinkedPairList **list) {
  if (list == nullptr || *list == nullptr) return;
  LinkedPairList *l = *list;
  for (int32_t k = 0; k < l->count && l->items != nullptr; ++k) zlvsys_free(env->allocator, &l->items[k].rows);
  zlvsys_free(env->allocator, &l->items);
  zlvsys_free(env->allocator, list);
}
