// Creation, reset and release of the QP simplex state of a KKT problem.
#include "zelvo/qp/qpsplx_state.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qp.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/build.h"

namespace {

// Rounds up to a multiple of 16, so 17 gives 32 and 16 stays 16. Parts laid end to end in one
// block therefore start at 16-byte offsets.
uint64_t round16(uint64_t x) { return (x + 15) & ~uint64_t{15}; }

double dbl_param(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  // A failed lookup returns the fallback itself, not v, which the call may have touched.
  if (env == nullptr || zlvparams_get_dbl(env, id, &v) != 0) return fallback;
  return v;
}

// Frees the separately allocated members and the block; the state pointer
// of the problem is cleared.
void free_members(ZLVENV *env, QpSimplexState *s) {
  // Also runs on a half-built state from create, where members not yet reached are still null from
  // the zeroed block. The candidate store, both candidate lists and the heap storage lie inside
  // the block, so they have no call of their own.
  Allocator *a = env->allocator;
  zlvsys_free(a, &s->checkpoint);
  zlvsys_free(a, &s->wlb);
  zlvsys_free(a, &s->wub);
  zlvsys_free(a, &s->wrhs);
  zlvsys_free(a, &s->keys);
  zlvsys_free(a, &s->update_list);
  zlvsys_free(a, &s->bound_mark);
  zlvsys_free(a, &s->cost_mark);
  zlvsys_free(a, &s->stack);
  zlvsys_free(a, &s->rowvec.indices);
  zlvsys_free(a, &s->rowvec.values);
  zlvsys_free(a, &s->spike.values);
  zlvsys_free(a, &s->spike.indices);
  zlvsys_free(a, &s->rt);
  // The record sits at the start of this block, so the block goes last, through a local pointer
  // that is not part of the memory being released.
  void *block = s->block;
  zlvsys_free(a, &block);
}

// Asks for at least one element, so a problem with zero rows still gets a non-null pointer and
// null means only that the allocation failed.
template <typename T>
bool take(ZLVENV *env, T **p, int64_t n) {
  *p = static_cast<T *>(zlvsys_calloc(env->allocator, size_t(std::max<int64_t>(n, 1)), sizeof(T)));
  return *p != nullptr;
}

// Internal parameter 1054 at 0 turns the candidate store's weights off.
int32_t store_off(ZLVENV *env) { return zlvparams_int_or(env, 1054, 2) == 0 ? 1 : 0; }

QpSimplexState *create(ZLVENV *env, ZLVLP *kkt, int32_t P, int32_t W, int32_t rows) {
  const int64_t store = simplex_candidate_bytes(P);
  const int64_t heap = dheap_bytes(P);
  // Negative sizes must stop here; the casts to uint64_t below would turn them into huge ones.
  if (store < 0 || heap < 0) return nullptr;
  // The record, the candidate store, the two candidate lists and the heap
  // storage, each rounded to 16 bytes, in one block.
  uint64_t total = 0;
  const uint64_t s0 = round16(sizeof(QpSimplexState));
  const uint64_t s1 = round16(uint64_t(store));
  const uint64_t s2 = round16(sizeof(int32_t) * uint64_t(kQpsMaxCandidates + 1));
  const uint64_t s3 = round16(uint64_t(heap));
  // s2 is counted twice, once for each candidate list; the offsets below follow this same order.
  if (!zlvsys_size_sum(&total, 5, s0, 1, s1, 1, s2, 1, s2, 1, s3, 1)) return nullptr;
  auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, total));
  if (block == nullptr) return nullptr;
  qp_register_slot();
  auto *s = reinterpret_cast<QpSimplexState *>(block);
  s->block = block;
  simplex_candidate_init(&s->candidates, block + s0, P, rows, kkt->lpdata->cols, store_off(env),
                         detmt_env_clock(env));
  s->cand_refused = reinterpret_cast<int32_t *>(block + s0 + s1);
  s->cand_pos = reinterpret_cast<int32_t *>(block + s0 + s1 + s2);
  // The heap keeps no weights of its own but is given those of the candidate store, which is set
  // up first.
  dheap_attach(&s->heap, block + s0 + s1 + 2 * s2, P, &s->candidates.weights);
  int status = 0;
  // The chain stops at the first failure, leaving the later pointers null for free_members.
  bool ok = take(env, &s->checkpoint, P) && take(env, &s->wlb, W) && take(env, &s->wub, W) &&
            take(env, &s->wrhs, rows) && take(env, &s->keys, P) && take(env, &s->update_list, P) &&
            take(env, &s->bound_mark, P) && take(env, &s->cost_mark, P) &&
            take(env, &s->stack, P) &&
            take(env, &s->rowvec.indices, rows) && take(env, &s->rowvec.values, rows) &&
            take(env, &s->spike.values, rows) && take(env, &s->spike.indices, rows);
  if (ok) {
    s->rt = qpsutil_ratiotest_new(env, rows, &status);
    ok = s->rt != nullptr;
  }
  if (!ok) {
    free_members(env, s);
    return nullptr;
  }
  // Borrowed from the LP data, so it is not freed with the state and is set again on every reset.
  s->rt->colcount = kkt->lpdata->matcnt;
  s->spike.dim = rows;
  s->spike.nnz = 0;
  s->sized_primal = P;
  s->sized_cols = W;
  s->sized_rows = rows;
  return s;
}

}  // namespace

// The limits are exclusive: 999 rows give 15 candidates, 1000 give 20.
int32_t qpsplx_candidate_count(int32_t rows) {
  if (rows < 100) return 5;
  if (rows < 500) return 10;
  if (rows < 1000) return 15;
  if (rows < 5000) return 20;
  if (rows < 10000) return 25;
  if (rows < 100000) return 30;
  return 35;
}

// The arrays share the record's allocation, so freeing the record releases them too. With 3 rows
// the positions take 16 bytes and the two double arrays 32 each, putting the ratios at s0 + 16 and
// the magnitudes at s0 + 48.
QpRatioTest *qpsutil_ratiotest_new(ZLVENV *env, int32_t rows, int *status) {
  const uint64_t n = uint64_t(std::max(rows, 1));
  const uint64_t s0 = round16(sizeof(QpRatioTest));
  const uint64_t si = round16(sizeof(int32_t) * n);
  const uint64_t sd = round16(sizeof(double) * n);
  auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, s0 + si + 2 * sd));
  if (block == nullptr) {
    if (status != nullptr) *status = 1001;
    return nullptr;
  }
  auto *rt = reinterpret_cast<QpRatioTest *>(block);
  rt->pivot_tol = 1e-8;
  rt->positions = reinterpret_cast<int32_t *>(block + s0);
  rt->ratios = reinterpret_cast<double *>(block + s0 + si);
  rt->magnitudes = reinterpret_cast<double *>(block + s0 + si + sd);
  rt->block_pos = -1;
  rt->step = 1e75;
  rt->bound = 1e75;
  rt->leave_status = 1;
  if (status != nullptr) *status = 0;
  return rt;
}

int qpsplx_state_init(ZLVENV *env, ZLVLP *kkt) {
  if (env == nullptr || !ouris_is_problem(kkt) || kkt->lpdata == nullptr) return 1009;
  const KktLayout *lay = qppreso_layout(kkt);
  if (lay == nullptr) return 1009;
  const LpData *d = kkt->lpdata;
  const int32_t P = lay->primal, W = d->wcols, rows = d->rows;
  // The working columns must reach P entries past rcbase: with rcbase 10 and P 4, W must be at
  // least 14.
  if (P <= 0 || W < lay->rcbase + P || rows < 0) return 1009;
  QpSimplexState *s = kkt->qpsimplex;
  // A KKT problem rebuilt at another size gets a new state.
  if (s != nullptr && (s->sized_primal != P || s->sized_cols != W || s->sized_rows != rows))
    qpsplx_free_state(env, kkt);
  // Read again because qpsplx_free_state clears the problem's pointer; the earlier s may now be
  // dangling.
  s = kkt->qpsimplex;
  if (s == nullptr) {
    s = create(env, kkt, P, W, rows);
    if (s == nullptr) return 1001;
    kkt->qpsimplex = s;
  } else {
    // No memory is passed, since the store already has its place in the block.
    simplex_candidate_init(&s->candidates, nullptr, P, rows, d->cols, store_off(env), detmt_env_clock(env));
    dheap_attach(&s->heap, s->heap.positions, P, &s->candidates.weights);
    s->rt->colcount = d->matcnt;
  }
  const SimplexWork *w = kkt->simplex;
  // The cap holds even for a count from the work record, because the candidate lists are sized
  // from it: 50 becomes 35.
  s->cand_count = std::min(w != nullptr && w->qp_candidates > 0 ? w->qp_candidates : qpsplx_candidate_count(rows),
                           kQpsMaxCandidates);
  const double eprhs = dbl_param(env, ZLV_PARAM_EPRHS, 1e-6);
  s->phase = 0;
  s->refused = 0;
  // Clears the whole record, so the settings that follow must come after it.
  s->perturb = PerturbState{};
  s->perturb.shifting = 1;
  s->perturb.shift_limit = 9223372036800000000LL;
  s->perturb.size = dbl_param(env, ZLV_PARAM_EPPER, 1e-6);
  s->open_pair = -1;
  s->last_leave = -1;
  s->singular_count = 0;
  s->drop_var = -1;
  // For W = 500 the power is about 62.996, cut to 62, giving a period of 72.
  s->test_period = int64_t(std::trunc(std::pow(double(W), 2.0 / 3.0))) + 10;
  s->last_drop_iter = 0;
  s->restoring = 0;
  s->bound_count = 0;
  s->cost_count = 0;
  s->feas_tol = eprhs;
  s->markowitz = 0.01;
  s->spike_nnz = 0;
  s->density = 0.0;
  // Both start at the tighter tolerance: with EPRHS 1e-6 and tol[0] 1e-9 they are 1e-9, while
  // feas_tol stays 1e-6.
  s->step_tol_ref = s->step_tol = std::min(eprhs, d->tol[0]);
  s->chosen_pos = -1;
  s->partner_pos = -1;
  s->residual_updates = 0;
  s->tol_test_iter = 0;
  progress_init(&s->progress, env, kkt);
  // Every reset drops the owner, so a caller that needs it must set it after this function.
  s->owner = nullptr;
  s->rowvec.count = 0;
  return 0;
}

void qpsplx_free_state(ZLVENV *env, ZLVLP *kkt) {
  if (env == nullptr || kkt == nullptr || kkt->qpsimplex == nullptr) return;
  QpSimplexState *s = kkt->qpsimplex;
  // Detached before the release, so the problem never points at freed memory and a second call
  // returns early.
  kkt->qpsimplex = nullptr;
  free_members(env, s);
}

void qpsplx_state_positions(ZLVLP *kkt, DetClock *clock) {
  int32_t *map = build_position_map(kkt);
  if (map == nullptr || kkt->lpdata == nullptr) return;
  const int32_t T = kkt->lpdata->icols_art, rows = kkt->lpdata->rows;
  // Clears positions of variables that have left the basis. With T = 5 and head {4, -1, 2} the map
  // becomes {-1, -1, 2, -1, 0}; without a head it stays all -1.
  std::fill(map, map + T, -1);
  const int32_t *head = solution_head(kkt->solution);
  if (head != nullptr)
    for (int32_t p = 0; p < rows; ++p)
      if (head[p] >= 0 && head[p] < T) map[head[p]] = p;
  detclock_charge(clock, uint64_t(T) + uint64_t(rows));
}
