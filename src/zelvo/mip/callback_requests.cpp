// Generic-callback requests that act on the search: rejecting a candidate
// with rows that cut it off, adding user cuts to a node relaxation, and
// posting heuristic solutions. Rows come in
// the user's space and are queued in the space of the search problem; the
// search code that invoked the context takes the queues after the call.
#include "zelvo/mip/callback_requests.h"
#include "zelvo/mip/callback_points.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "zelvo/env/zlvcheck.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

static_assert(offsetof(PostedSolution, values) == offsetof(MipPendingSolution, values));
static_assert(offsetof(PostedSolution, objective) == offsetof(MipPendingSolution, word_a));
static_assert(offsetof(PostedSolution, strategy) == offsetof(MipPendingSolution, word_b));
static_assert(offsetof(PostedSolution, problem) == offsetof(MipPendingSolution, problem));

namespace {

ZLVLP *user_problem(const CallbackContext *q) {
  return q->problem != nullptr ? q->problem : q->search_problem;
}

int32_t cols_of(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0; }

void append(PostedList *list, PostedNode *node) {
  node->prev = list->last;
  node->next = nullptr;
  if (list->last != nullptr) list->last->next = node;
  else list->first = node;
  list->last = node;
  ++list->count;
}

// One allocation: the header, then the indices, then the values from the
// next 16-byte boundary.
CallbackRow *new_row(ZLVENV *env, int32_t n) {
  constexpr size_t kHeader = sizeof(CallbackRow);
  const size_t at_values = (kHeader + sizeof(int32_t) * size_t(n) + 15) & ~size_t(15);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, kHeader, int64_t(1), sizeof(int32_t), int64_t(n), sizeof(double), int64_t(n)))
    return nullptr;
  auto *block = static_cast<uint8_t *>(zlvsys_calloc(env->allocator, 1, size_t(bytes)));
  if (block == nullptr) return nullptr;
  auto *row = reinterpret_cast<CallbackRow *>(block);
  row->ind = reinterpret_cast<int32_t *>(block + kHeader);
  row->val = reinterpret_cast<double *>(block + at_values);
  row->nnz = n;
  return row;
}

// The row (len entries in ind and val, over the columns of the problem at
// the end of t's chain of presolve levels) crushed level by level up into t's
// columns; each level's constant is added to *shift. The buffers are
// replaced by ones of the new level's width.
int crush_into(ZLVENV *env, const CallbackContext *q, ZLVLP *t, int32_t **ind, double **val, int32_t *len,
               double *shift) {
  ZLVLP *u = callback_reduced_from(q, t);
  if (u == nullptr) return 0;
  int s = crush_into(env, q, u, ind, val, len, shift);
  if (s != 0 || *len == 0) return s;
  Allocator *a = env->allocator;
  const int32_t room = std::max(cols_of(t), 1);
  auto *ni = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(room)));
  auto *nv = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(room)));
  int32_t n = 0;
  double offset = 0;
  s = ni == nullptr || nv == nullptr ? 1001 : preadv_crushform(env, u, *len, *ind, *val, &n, &offset, ni, nv, 1);
  zlvsys_free(a, ind);
  zlvsys_free(a, val);
  if (s != 0) {
    zlvsys_free(a, &ni);
    zlvsys_free(a, &nv);
    return s < 0 ? -s : s;
  }
  *ind = ni;
  *val = nv;
  *len = n;
  *shift += offset;
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(n));
  return 0;
}

}  // namespace

int callback_crush_row_chain(ZLVENV *env, CallbackContext *q, int32_t count, const int32_t *ind,
                             const double *val, double rhs, char sense, CallbackRow **out) {
  *out = nullptr;
  ZLVLP *target = q->search_problem != nullptr ? q->search_problem : q->problem;
  ZLVLP *user = q->problem != nullptr ? q->problem : target;
  const int32_t n = cols_of(user);
  for (int32_t k = 0; k < count; ++k)
    if (ind[k] < 0 || ind[k] >= n) return 1200;
  if (count > 0 && !std::isfinite(rhs)) return 1003;
  // The row is given over the user's columns, which the problem at the end
  // of the search problem's reduced-from chain holds first (the user's
  // problem, or the linearised working copy the search descends from). It
  // is crushed through every presolve level up to the search problem, the
  // constants of removed columns moved to the right-hand side.
  ZLVLP *bottom = target;
  while (ZLVLP *u = callback_reduced_from(q, bottom)) bottom = u;
  for (int32_t k = 0; k < count; ++k)
    if (ind[k] >= cols_of(bottom)) return 1207;
  Allocator *a = env->allocator;
  auto *wi = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(count > 0 ? count : 1)));
  auto *wv = static_cast<double *>(zlvsys_malloc(a, sizeof(double) * size_t(count > 0 ? count : 1)));
  int st = wi == nullptr || wv == nullptr ? 1001 : 0;
  int32_t len = count;
  double offset = 0;
  if (st == 0) {
    for (int32_t k = 0; k < count; ++k) {
      wi[k] = ind[k];
      wv[k] = val[k];
    }
    st = crush_into(env, q, target, &wi, &wv, &len, &offset);
  }
  CallbackRow *row = st == 0 ? new_row(env, len) : nullptr;
  if (st == 0 && row == nullptr) st = 1001;
  if (st == 0) {
    for (int32_t k = 0; k < len; ++k) {
      row->ind[k] = wi[k];
      row->val[k] = wv[k];
    }
    row->nnz = len;
    row->rhs = rhs - offset;
    row->sense = sense;
    detclock_charge(detmt_env_clock(env), 3 * uint64_t(count > 0 ? count : 0));
  }
  zlvsys_free(a, &wi);
  zlvsys_free(a, &wv);
  if (st != 0) return st;
  *out = row;
  return 0;
}

int callback_rejectcandidate(ZLVENV *env, CallbackContext *q, int32_t rcnt, int64_t nzcnt, const double *rhs,
                             const char *sense, const int64_t *rmatbeg, const int32_t *rmatind,
                             const double *rmatval, int local) {
  if (q == nullptr || q->context_id != ZLVCB_CTX_CANDIDATE || q->record == nullptr) return 1811;
  auto *c = static_cast<CandidateRecord *>(q->record);
  if (local && c->kind != 111) return 1811;
  if (rcnt < 0) return 1003;
  c->rejected = 1;
  if (rcnt == 0) return 0;
  if (rhs == nullptr || sense == nullptr || rmatbeg == nullptr) return 1004;
  if (nzcnt < 0) return 1003;
  if (nzcnt > 0 && (rmatind == nullptr || rmatval == nullptr)) return 1004;
  DetUncostedScope u(env);
  for (int32_t i = 0; i < rcnt; ++i) {
    // As for user cuts: begins, senses and finite values are checked
    // besides what the crush checks; a NaN or infinite coefficient or
    // right-hand side would reach the cut pool and the node LPs.
    const int64_t b = rmatbeg[i], e = i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt;
    if (b < 0 || b > e || e > nzcnt || e - b > INT32_MAX) return 1003;
    const char s = sense[i];
    if (s != 'L' && s != 'E' && s != 'G') return 1003;
    if (!std::isfinite(rhs[i])) return 1003;
    for (int64_t k = b; k < e; ++k)
      if (!std::isfinite(rmatval[k])) return 1003;
    CallbackRow *row = nullptr;
    const int st = callback_crush_row_chain(env, q, int32_t(e - b), rmatind + b, rmatval + b, rhs[i], s, &row);
    if (st != 0) return st;
    row->purge = 0;
    row->local = local ? 1 : 0;
    append(&c->rejections, reinterpret_cast<PostedNode *>(row));
  }
  return 0;
}

int callback_addusercuts(ZLVENV *env, CallbackContext *q, int32_t rcnt, int64_t nzcnt, const double *rhs,
                         const char *sense, const int64_t *rmatbeg, const int32_t *rmatind, const double *rmatval,
                         const int32_t *purgeable, const int32_t *local) {
  if (q == nullptr || q->context_id != ZLVCB_CTX_RELAXATION || q->record == nullptr) return 1811;
  if (rcnt < 0) return 1003;
  if (rcnt == 0) return 0;
  if (rhs == nullptr || sense == nullptr || rmatbeg == nullptr || purgeable == nullptr || local == nullptr)
    return 1004;
  if (nzcnt < 0) return 1003;
  if (nzcnt > 0 && (rmatind == nullptr || rmatval == nullptr)) return 1004;
  auto *rec = static_cast<RelaxationRecord *>(q->record);
  DetUncostedScope u(env);
  for (int32_t i = 0; i < rcnt; ++i) {
    // Begins, senses and finite values are checked besides what the crush
    // checks: an entry outside its row's range would be read past the
    // arrays, a bad sense or a non-finite coefficient would corrupt the
    // relaxation.
    const int64_t b = rmatbeg[i], e = i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt;
    if (b < 0 || b > e || e > nzcnt || e - b > INT32_MAX) return 1003;
    const char s = sense[i];
    if (s != 'L' && s != 'G' && s != 'E' && s != 'g') return 1003;
    if (!std::isfinite(rhs[i])) return 1003;
    for (int64_t k = b; k < e; ++k)
      if (!std::isfinite(rmatval[k])) return 1003;
    CallbackRow *row = nullptr;
    const int st = callback_crush_row_chain(env, q, int32_t(e - b), rmatind + b, rmatval + b, rhs[i], s, &row);
    if (st != 0) return st;
    row->purge = purgeable[i];
    row->local = local[i];
    append(&rec->user_cuts, reinterpret_cast<PostedNode *>(row));
  }
  return 0;
}

int callback_postheursoln(ZLVENV *env, CallbackContext *q, int32_t count, const int32_t *ind, const double *val,
                          int32_t strategy, double objective) {
  if (q == nullptr || (q->flags & ZLVCB_FLAG_NO_POST) != 0 || q->posted == nullptr) return 1811;
  if (count > 0 && (ind == nullptr || val == nullptr)) return 1004;
  if (strategy < -1 || strategy > 2) return 1003;
  ZLVLP *user = user_problem(q);
  if (user == nullptr || !ouris_is_mip(user)) return 3003;
  const int32_t n = cols_of(user);
  DetUncostedScope u(env);
  if (zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0) != 0 && count > 0) {
    // Indices in range and not repeated; infinite values refused (NaN
    // marks a value left open and passes).
    int st = zlvcheck_index_list(env, 'c', n, count, ind);
    if (st == 0) st = zlvcheck_no_infinite(env, count, val);
    if (st != 0) return st;  // negative when the check printed it already
  }
  // Every index is used below; without the data check it is still
  // range-checked.
  for (int32_t k = 0; k < count; ++k)
    if (ind[k] < 0 || ind[k] >= n) return 1200;
  constexpr size_t kHeader = (sizeof(PostedSolution) + 15) & ~size_t(15);
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 2, kHeader, int64_t(1), sizeof(double), int64_t(n))) return 1001;
  auto *block = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (block == nullptr) return 1001;
  auto *sol = reinterpret_cast<PostedSolution *>(block);
  sol->values = reinterpret_cast<double *>(block + kHeader);
  const double nan = std::nan("");
  for (int32_t j = 0; j < n; ++j) sol->values[j] = nan;
  int32_t given = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (std::isnan(val[k])) continue;
    if (std::isnan(sol->values[ind[k]])) ++given;
    sol->values[ind[k]] = val[k];
  }
  if ((strategy == -1 || strategy == 0) && given != n) {
    zlvsys_free_nonnull(env->allocator, block);
    return 1003;
  }
  sol->objective = objective;
  sol->strategy = strategy;
  sol->problem = user;
  append(q->posted, reinterpret_cast<PostedNode *>(sol));
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(count > 0 ? count : 0) + uint64_t(n));
  return 0;
}
