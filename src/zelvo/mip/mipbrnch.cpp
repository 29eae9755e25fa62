#include "zelvo/mip/mipbrnch.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/runtime/zlvsys.h"

void mipbrnch_initbranch(BranchRecord *r) {
  r->kind = 'N';
  r->variable = -1;
  r->set_index = 0;
  r->seq = -1;
  r->value = 0;
  r->aux_value = -1.0;
  r->child_bound = 0;
  r->user_estimate = 0;
  r->estimate = 0;
  r->user_data = nullptr;
}

int mipbrnch_growbranches(ZLVENV *env, BranchRecord **array, int32_t *count, int32_t newcount) {
  if (newcount < 0) return 1001;
  const int32_t old = *array != nullptr ? *count : 0;
  const size_t bytes = size_t(newcount > 0 ? newcount : 1) * sizeof(BranchRecord);
  void *p = *array != nullptr ? zlvsys_realloc(env->allocator, *array, bytes) : zlvsys_malloc(env->allocator, bytes);
  if (p == nullptr) return 1001;
  *array = static_cast<BranchRecord *>(p);
  for (int32_t k = old; k < newcount; ++k) {
    BranchRecord *r = *array + k;
    mipbrnch_initbranch(r);
    r->bounds = nullptr;
    r->bounds2 = nullptr;
    r->cuts = nullptr;
  }
  *count = newcount;
  return 0;
}

void mipbrnch_setbranch(ZLVENV *env, BranchRecord *r, char kind, int32_t variable, int32_t set_index,
                        int64_t seq, double value, double child_bound, double estimate) {
  r->kind = kind;
  r->variable = variable;
  r->set_index = set_index;
  r->seq = seq;
  r->value = value;
  r->child_bound = child_bound;
  r->estimate = estimate;
  r->user_data = nullptr;
  if (r->bounds != nullptr) mipbdchg_clear(r->bounds);
  if (r->cuts != nullptr) mipcpool_clearcutlist(env, r->cuts);
}

void mipbrnch_getbranch(const BranchRecord *r, char *kind, int32_t *variable, int32_t *set_index,
                        double *value, int64_t *seq, double *child_bound, double *estimate,
                        double *user_estimate) {
  if (kind != nullptr) *kind = r->kind;
  if (variable != nullptr) *variable = r->variable;
  if (set_index != nullptr) *set_index = r->set_index;
  if (value != nullptr) *value = r->value;
  if (seq != nullptr) *seq = r->seq;
  if (child_bound != nullptr) *child_bound = r->child_bound;
  if (estimate != nullptr) *estimate = r->estimate;
  if (user_estimate != nullptr) *user_estimate = r->user_estimate;
}

void mipbrnch_setestimate(BranchRecord *r, double v) { r->estimate = v; }
void mipbrnch_setuserest(BranchRecord *r, double v) { r->user_estimate = v; }
void mipbrnch_setuserdata(BranchRecord *r, void *p) { r->user_data = p; }
void mipbrnch_setaux(BranchRecord *r, int64_t seq) { r->seq = seq; }
int64_t mipbrnch_getaux(const BranchRecord *r) { return r->seq; }
void mipbrnch_setauxvalue(BranchRecord *r, double v) { r->aux_value = v; }
double mipbrnch_getauxvalue(const BranchRecord *r) { return r->aux_value; }

void mipbrnch_freebranches(ZLVENV *env, BranchRecord **array, int32_t count) {
  if (array == nullptr || *array == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    BranchRecord *r = *array + k;
    mipcpool_freecutlist(env, &r->cuts);
    mipbdchg_free(env, &r->bounds);
    mipbdchg_free(env, &r->bounds2);
  }
  zlvsys_free(env->allocator, array);
}

double mipbrnch_branchbound(char direction, char type, char *kind, double x) {
  const double a = std::floor(x + 1e-10);
  if (direction == 'D') {
    if (kind != nullptr) *kind = 'U';
    return type == 'B' ? 0.0 : type == 'C' ? x : a;
  }
  if (kind != nullptr) *kind = 'L';
  return type == 'B' ? 1.0 : type == 'C' ? x : a + 1.0;
}
