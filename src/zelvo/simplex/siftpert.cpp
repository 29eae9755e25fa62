// Sifting perturbation: random bound shifts of the work LP's columns when
// the sifting objective stalls, removed again when the loop has finished.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/zlvsift.h"

// Widens the column bounds of the work LP by small random amounts when the sifting objective stops
// moving, and takes the shifts back later. siftpert_observe counts stalled passes, siftpert_start
// acts once that count reaches stall_limit, siftpert_entry_bounds hands out bounds for given
// columns, and siftpert_remove frees the arrays and reloads the work LP. The shared state is
// owner->pert_lb: while it is non-null a perturbation is in force, and observe and start return at
// once.
void siftpert_init(ZLVENV *, SiftPerturbation *p, SiftState *owner) {
  p->owner = owner;
  p->stall_limit = 2;
  p->magnitude = 1e-6;
  p->stall_count = 2;
  p->last_phase = -1;
  p->last_objective = 1e75;
}

void siftpert_free(ZLVENV *env, SiftPerturbation *p) {
  SiftState *s = p->owner;
  if (s == nullptr) return;
  // The upper array is the second part of the same block, so this one call releases both and
  // pert_ub is only cleared.
  zlvsys_free(env->allocator, &s->pert_lb);
  s->pert_ub = nullptr;
}

bool siftpert_is_active(const SiftPerturbation *p) {
  return p->owner != nullptr && p->owner->pert_lb != nullptr;
}

int siftpert_observe(ZLVENV *env, SiftPerturbation *p) {
  if (siftpert_is_active(p)) return 0;
  SiftState *s = p->owner;
  // A new phase restarts the count without reading the objective, and 1e75 makes the next reading
  // count as a change. With a limit of 2, a constant objective therefore reaches the limit on the
  // fourth call in a phase.
  if (s->phase != p->last_phase) {
    p->last_phase = s->phase;
    p->last_objective = 1e75;
    p->stall_count = 0;
    return 0;
  }
  double obj = 0;
  const int st = siftcb_getobjval(env, s, &obj);
  if (st != 0) return st;
  if (std::fabs(p->last_objective - obj) > p->magnitude) {
    p->last_phase = s->phase;
    p->last_objective = obj;
    p->stall_count = 0;
  } else if (p->stall_count < p->stall_limit) {
    ++p->stall_count;
    p->last_phase = s->phase;
    p->last_objective = obj;
  }
  return 0;
}

int siftpert_start(ZLVENV *env, SiftPerturbation *p) {
  if (siftpert_is_active(p) || p->stall_count < p->stall_limit) return 0;
  SiftState *s = p->owner;
  Allocator *a = env->allocator;
  const int32_t n = s->n;
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(double), 2 * int64_t(n > 0 ? n : 0) + 1)) return 1001;
  auto *block = static_cast<double *>(zlvsys_malloc(a, size_t(bytes)));
  if (block == nullptr) return 1001;
  s->pert_lb = block;
  s->pert_ub = block + (n > 0 ? n : 0);
  const double mag = p->magnitude;
  for (int32_t c = 0; c < n; ++c) {
    // Columns outside the work LP keep their exact bounds; that equality later tells
    // siftpert_entry_bounds that they have no shift yet. With magnitude 1e-6 and a draw of 0.5, a
    // lower bound of 0 becomes -5e-7.
    const bool in = s->work_index.size() > size_t(c) && s->work_index[size_t(c)] >= 0;
    const double l = s->lb[size_t(c)], u = s->ub[size_t(c)];
    s->pert_lb[c] = (in && l > -1e20) ? l - util_rand_uniform(env) * mag : l;
    s->pert_ub[c] = (in && u < 1e20) ? u + util_rand_uniform(env) * mag : u;
  }
  detmt_charge(env, 2 * uint64_t(n > 0 ? n : 0) + uint64_t(s->work_cols));
  if (s->work_lp != nullptr && s->work_cols > 0) {
    // Indices, both bound arrays and both type arrays in one block; the
    // perturbation stays in place when it fails.
    const int64_t k = s->work_cols;
    uint64_t tmp = 0;
    if (!zlvsys_size_sum(&tmp, 3, sizeof(int), k, sizeof(double), 2 * k, sizeof(char), 2 * k)) return 1001;
    char *raw = static_cast<char *>(zlvsys_malloc(a, size_t(tmp)));
    if (raw == nullptr) return 1001;
    // Doubles come first, then ints, then chars, so each array is aligned without padding.
    double *lo = reinterpret_cast<double *>(raw);
    double *up = lo + k;
    int *idx = reinterpret_cast<int *>(up + k);
    char *tl = reinterpret_cast<char *>(idx + k);
    char *tu = tl + k;
    int32_t cnt = 0;
    for (int32_t w = 0; w < s->work_cols; ++w) {
      const int32_t j = s->full_index[size_t(w)];
      if (j < 0) continue;
      // The change list names the column by its work LP position w, while the bounds are read at
      // its full index j.
      idx[cnt] = w;
      lo[cnt] = s->pert_lb[j];
      up[cnt] = s->pert_ub[j];
      tl[cnt] = 'L';
      tu[cnt] = 'U';
      ++cnt;
    }
    int st = 0;
    if (cnt > 0) {
      st = ZLVchgbds(env, s->work_lp, cnt, idx, tl, lo);
      if (st == 0) st = ZLVchgbds(env, s->work_lp, cnt, idx, tu, up);
    }
    zlvsys_free(a, &raw);
    if (st != 0) return st;
  }
  // The next perturbation is smaller and needs a longer stall: 1e-6 and 2 become 5e-7 and 4 here,
  // then 2.5e-7 and 8 in siftpert_remove. Columns entering during this perturbation are already
  // shifted with the halved magnitude.
  p->magnitude *= 0.5;
  p->stall_limit *= 2;
  p->last_phase = s->phase;
  p->last_objective = 1e75;
  p->stall_count = 0;
  if (s->method != 4 && zlvparams_int_or(env, ZLV_PARAM_SIFTALG, 0) == 0) s->method = 4;
  if (zlvparams_int_or(env, ZLV_PARAM_SIFTDISPLAY, 1) != 0)
    message_printf(env, env_results_channel(env), "%s", "Sifting perturbation started\n");
  return 0;
}

int siftpert_remove(ZLVENV *env, SiftPerturbation *p) {
  if (!siftpert_is_active(p)) return 0;
  siftpert_free(env, p);
  p->magnitude *= 0.5;
  p->stall_limit *= 2;
  if (zlvparams_int_or(env, ZLV_PARAM_SIFTDISPLAY, 1) != 0)
    message_printf(env, env_results_channel(env), "%s", "Removing sifting perturbation\n");
  return zlvsift_reload_work_lp(env, p->owner);
}

void siftpert_entry_bounds(ZLVENV *env, SiftPerturbation *p, int32_t count, const int32_t *cols,
                           double *lower, double *upper) {
  SiftState *s = p->owner;
  const bool active = siftpert_is_active(p);
  for (int32_t t = 0; t < count; ++t) {
    const int32_t j = cols[t];
    if (j < 0) {
      lower[t] = 0.0;
      continue;
    }
    if (!active) {
      lower[t] = s->lb[size_t(j)];
      continue;
    }
    // The reference writes the shift back into the array, so a later request for the same column
    // finds a changed bound and returns it without a new draw.
    double &pl = s->pert_lb[size_t(j)];
    if (pl == s->lb[size_t(j)] && pl > -1e20) pl -= util_rand_uniform(env) * p->magnitude;
    lower[t] = pl;
  }
  // A separate pass keeps all lower draws ahead of the upper ones; merging the loops would change
  // which random number each bound gets.
  for (int32_t t = 0; t < count; ++t) {
    const int32_t j = cols[t];
    if (j < 0) {
      upper[t] = 0.0;
      continue;
    }
    if (!active) {
      upper[t] = s->ub[size_t(j)];
      continue;
    }
    double &pu = s->pert_ub[size_t(j)];
    if (pu == s->ub[size_t(j)] && pu < 1e20) pu += util_rand_uniform(env) * p->magnitude;
    upper[t] = pu;
  }
  detmt_charge(env, 2 * uint64_t(count > 0 ? count : 0));
}
