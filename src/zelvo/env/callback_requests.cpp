// Generic-callback requests that act on the search: rejecting a candidate
// with rows that cut it off, and posting heuristic solutions. Rows come in
// the user's space and are queued in the space of the search problem; the
// search code that invoked the context takes the queues after the call.
#include "zelvo/env/callback_requests.h"
#include "zelvo/env/callback_points.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "zelvo/api/zlvcheck.h"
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

// One allocation: the header, then the values, then the indices.
PostedUserCut *new_row(ZLVENV *env, int32_t n) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(PostedUserCut), int64_t(1), sizeof(double), int64_t(n), sizeof(int32_t),
                       int64_t(n)))
    return nullptr;
  auto *block = static_cast<uint8_t *>(zlvsys_calloc(env->allocator, 1, size_t(bytes)));
  if (block == nullptr) return nullptr;
  auto *row = reinterpret_cast<PostedUserCut *>(block);
  row->val = reinterpret_cast<double *>(block + sizeof(PostedUserCut));
  row->ind = reinterpret_cast<int32_t *>(block + sizeof(PostedUserCut) + sizeof(double) * size_t(n));
  row->nnz = n;
  return row;
}

}  // namespace

int callback_crush_row_chain(ZLVENV *env, CallbackContext *q, int32_t count, const int32_t *ind,
                             const double *val, double rhs, char sense, PostedUserCut **out) {
  *out = nullptr;
  ZLVLP *target = q->search_problem != nullptr ? q->search_problem : q->problem;
  ZLVLP *user = q->problem != nullptr ? q->problem : target;
  const int32_t n = cols_of(user), tn = cols_of(target);
  for (int32_t k = 0; k < count; ++k)
    if (ind[k] < 0 || ind[k] >= n) return 1200;
  if (count > 0 && !std::isfinite(rhs)) return 1003;
  // The row is given over the user's columns. A search on the presolved
  // problem (or a worker's clone of it) takes it crushed through the user's
  // presolve state, the offset of removed columns moved to the right-hand
  // side; a search on the user's problem takes it as given.
  // A model searched through its linearised working copy has the copy's
  // presolve state; the copy keeps the user's columns first.
  ZLVLP *base = q->problem != nullptr ? callback_space_root(q) : user;
  const ZLVLP *reduced = base != nullptr && base->presolve != nullptr ? base->presolve->presolved : nullptr;
  const bool through = base != target && reduced != nullptr && cols_of(reduced) == tn;
  // Otherwise the row is taken as given when its columns are columns of the
  // search problem (a working copy keeps the user's columns first).
  if (user != target && !through)
    for (int32_t k = 0; k < count; ++k)
      if (ind[k] >= tn) return 1811;
  int32_t len = count;
  double offset = 0;
  const int32_t room = through ? std::max(tn, count) : count;
  PostedUserCut *row = new_row(env, room);
  if (row == nullptr) return 1001;
  if (through && count > 0) {
    const int cs = preadv_crushform(env, base, count, ind, val, &len, &offset, row->ind, row->val, 1);
    if (cs != 0) {
      zlvsys_free(env->allocator, &row);
      return cs < 0 ? -cs : cs;
    }
  } else {
    for (int32_t k = 0; k < count; ++k) {
      row->ind[k] = ind[k];
      row->val[k] = val[k];
    }
  }
  row->nnz = through ? len : count;
  row->rhs = rhs - offset;
  row->sense = sense;
  detclock_charge(detmt_env_clock(env), 3 * uint64_t(count > 0 ? count : 0));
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
    const int64_t b = rmatbeg[i], e = i + 1 < rcnt ? rmatbeg[i + 1] : nzcnt;
    if (b < 0 || b > e || e > nzcnt || e - b > INT32_MAX) return 1003;
    const char s = sense[i];
    if (s != 'L' && s != 'E' && s != 'G') return 1003;
    PostedUserCut *row = nullptr;
    const int st = callback_crush_row_chain(env, q, int32_t(e - b), rmatind + b, rmatval + b, rhs[i], s, &row);
    if (st != 0) return st;
    row->purge = 0;
    row->local = local ? 1 : 0;
    append(&c->rejections, reinterpret_cast<PostedNode *>(row));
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
