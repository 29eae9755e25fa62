// Sifting perturbation: random bound shifts of the work LP's columns when
// the sifting objective stalls, removed again when the loop has finished.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/util.h"
#include "zelvo/simplex/zlvsift.h"

void siftpert_init(ZLVENV *, SiftPerturbation *p, SiftState *owner) {
  p->owner = owner;
  p->stall_limit = 2;
  p->magnitude = 1e-6;
  p->stall_count = 2;
  p->last_phase = -1;
  p->last_objective = 1e75;
}

void siftpert_free(ZLVENV *, SiftPerturbation *p) {
  SiftState *s = p->owner;
  if (s == nullptr) return;
  s->pert_lb.clear();
  s->pert_lb.shrink_to_fit();
  s->pert_ub.clear();
  s->pert_ub.shrink_to_fit();
}

bool siftpert_is_active(const SiftPerturbation *p) {
  return p->owner != nullptr && !p->owner->pert_lb.empty();
}

int siftpert_observe(ZLVENV *env, SiftPerturbation *p) {
  if (siftpert_is_active(p)) return 0;
  SiftState *s = p->owner;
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
  const size_t n = size_t(s->n);
  s->pert_lb.assign(n, 0.0);
  s->pert_ub.assign(n, 0.0);
  const double mag = p->magnitude;
  for (size_t c = 0; c < n; ++c) {
    const bool in = s->work_index.size() > c && s->work_index[c] >= 0;
    const double l = s->lb[c], u = s->ub[c];
    s->pert_lb[c] = (in && l > -1e20) ? l - util_rand_uniform(env) * mag : l;
    s->pert_ub[c] = (in && u < 1e20) ? u + util_rand_uniform(env) * mag : u;
  }
  detmt_charge(env, 2 * uint64_t(n) + uint64_t(s->work_cols));
  if (s->work_lp != nullptr) {
    std::vector<int> idx;
    std::vector<double> lo, up;
    for (int32_t k = 0; k < s->work_cols; ++k) {
      const int32_t j = s->full_index[size_t(k)];
      if (j < 0) continue;
      idx.push_back(k);
      lo.push_back(s->pert_lb[size_t(j)]);
      up.push_back(s->pert_ub[size_t(j)]);
    }
    if (!idx.empty()) {
      std::vector<char> tl(idx.size(), 'L'), tu(idx.size(), 'U');
      int st = ZLVchgbds(env, s->work_lp, int(idx.size()), idx.data(), tl.data(), lo.data());
      if (st == 0) st = ZLVchgbds(env, s->work_lp, int(idx.size()), idx.data(), tu.data(), up.data());
      if (st != 0) return st;
    }
  }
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
    double &pl = s->pert_lb[size_t(j)];
    if (pl == s->lb[size_t(j)] && pl > -1e20) pl -= util_rand_uniform(env) * p->magnitude;
    lower[t] = pl;
  }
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
