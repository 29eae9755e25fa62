/*
 * Turns the problem's quadratic constraints into the cone arrays of the barrier model and computes
 * quantities from them. socp_bar_conesetup puts the head first in each cone's run of conemembers,
 * and socputil_conepattern depends on that order. The pattern functions hand out pointers into
 * arrays of BarrierProblem, so those patterns must not be used after socp_bar_conefree.
 */
#include "zelvo/qp/socputil.h"

#include <algorithm>

#include "zelvo/barrier/barinit.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socpopt.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A zero count still asks for 16 bytes, so a null result signals a failed or refused request and
// not an empty array.
template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(n))) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes > 0 ? size_t(bytes) : 16));
}

}  // namespace

int socp_bar_conesetup(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t n = bp->ncols, m = bp->rows;
  if (n < 0) return 1001;
  zlvsys_free(a, &bp->colmap);
  bp->colmap = alloc_n<int32_t>(a, n);
  if (bp->colmap == nullptr) return 1001;
  for (int32_t j = 0; j < n; ++j) bp->colmap[j] = j;
  const QConstrBlock *qb = lp != nullptr ? lp->qcdata : nullptr;
  if (qb == nullptr || qb->count <= 0) return 0;
  const int32_t K = qb->count;
  int64_t T = 0;
  for (int32_t k = 0; k < K; ++k) T += qb->records[k]->quadcnt;
  bp->ncones = K;
  bp->conebeg = alloc_n<int64_t>(a, int64_t(K) + 1);
  bp->conemembers = alloc_n<int32_t>(a, T);
  if (bp->conebeg == nullptr || bp->conemembers == nullptr) return 1001;
  int64_t pos = 0;
  for (int32_t k = 0; k < K; ++k) {
    const QConstr *q = qb->records[k];
    bp->conebeg[k] = pos;
    // The sign brings both cases to one form in which the head has coefficient -1. With 'L' that
    // is an entry of -1.0, otherwise an entry of 1.0, since 1.0 * -1.0 = -1.0.
    const double s = q->sense == 'L' ? 1.0 : -1.0;
    int64_t head = -1;
    for (int64_t e = 0; e < q->quadcnt; ++e) {
      bp->conemembers[pos + e] = q->quadrow[e];
      if (head < 0 && q->quadval[e] * s == -1.0) head = e;
    }
    if (head > 0) std::swap(bp->conemembers[pos], bp->conemembers[pos + head]);
    pos += q->quadcnt;
  }
  bp->conebeg[K] = pos;
  for (int32_t k = 0; k < K; ++k) {
    if (bp->conebeg[k] == bp->conebeg[k + 1]) continue;
    const int32_t h = bp->conemembers[bp->conebeg[k]];
    for (int64_t e = bp->conebeg[k]; e < bp->conebeg[k + 1]; ++e) {
      const int32_t j = bp->conemembers[e];
      if (j < 0 || j >= n) return 1003;
      // ~h is negative for a valid h, so the sign alone tells a cone member from a plain column:
      // head 5 is stored as -6. The head carries the mark too.
      bp->colmap[j] = ~h;
    }
  }
  // Zeroed, so that cones not reached before a failure hold null when the loop at the end frees
  // the entries.
  bp->conepattern = static_cast<int32_t **>(zlvsys_calloc(a, size_t(K), sizeof(int32_t *)));
  bp->conepatcnt = static_cast<int32_t *>(zlvsys_calloc(a, size_t(K), sizeof(int32_t)));
  int32_t *list = alloc_n<int32_t>(a, m);
  auto *mark = static_cast<char *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), 1));
  int st = bp->conepattern && bp->conepatcnt && list && mark ? 0 : 1001;
  uint64_t work = uint64_t(T);
  for (int32_t k = 0; k < K && st == 0; ++k) {
    int32_t cnt = 0;
    for (int64_t e = bp->conebeg[k]; e < bp->conebeg[k + 1]; ++e) {
      const int32_t j = bp->conemembers[e];
      for (int64_t p = bp->colbeg[j]; p < bp->colend[j]; ++p) {
        const int32_t r = bp->rowind[p];
        // The mark keeps a row shared by several members from being listed twice, so list needs no
        // more than m entries. Members with rows {4, 1} and {1, 7} give 4, 1, 7, sorted to 1, 4, 7
        // below.
        if (!mark[r]) {
          mark[r] = 1;
          list[cnt++] = r;
        }
      }
      work += uint64_t(bp->colend[j] - bp->colbeg[j]);
    }
    // Clearing just the listed rows costs cnt steps instead of m and leaves mark all zero for the
    // next cone.
    for (int32_t t = 0; t < cnt; ++t) mark[list[t]] = 0;
    sort_int_asc(cnt, list, clk);
    bp->conepattern[k] = alloc_n<int32_t>(a, cnt);
    if (bp->conepattern[k] == nullptr) {
      st = 1001;
      break;
    }
    std::copy(list, list + cnt, bp->conepattern[k]);
    bp->conepatcnt[k] = cnt;
  }
  zlvsys_free(a, &list);
  zlvsys_free(a, &mark);
  if (st != 0 && bp->conepattern != nullptr) {
    for (int32_t k = 0; k < K; ++k) zlvsys_free(a, &bp->conepattern[k]);
  }
  detclock_charge(clk, work + uint64_t(n));
  return st;
}

void socp_bar_conefree(ZLVENV *env, BarrierProblem *bp) {
  if (bp == nullptr) return;
  Allocator *a = barinit_alloc(env);
  if (bp->conepattern != nullptr)
    for (int32_t k = 0; k < bp->ncones; ++k) zlvsys_free(a, &bp->conepattern[k]);
  zlvsys_free(a, &bp->conepattern);
  zlvsys_free(a, &bp->conepatcnt);
  zlvsys_free(a, &bp->conebeg);
  zlvsys_free(a, &bp->conemembers);
  zlvsys_free(a, &bp->colmap);
  bp->ncones = 0;
}

void socp_bar_conework_free(ZLVENV *env, BarrierModel *model) {
  if (model == nullptr || model->work == nullptr) return;
  socpopt_work_free(env, &model->work->socp);
}

bool socputil_cone_is_big(const BarrierProblem *bp, int32_t cone) {
  return bp->conepatcnt != nullptr && bp->conepatcnt[cone] > kSocpBigConePattern;
}

void socputil_conepattern(ZLVENV *, const BarrierProblem *bp, const int32_t *skip,
                          int32_t *lengths, const int32_t **patterns) {
  for (int32_t k = 0; k < bp->ncones; ++k) {
    const int64_t b = bp->conebeg[k], e = bp->conebeg[k + 1];
    if (b >= e || socputil_cone_is_big(bp, k)) continue;
    const int32_t h = bp->conemembers[b];
    lengths[h] = bp->conepatcnt[k];
    patterns[h] = bp->conepattern[k];
    // The head has its pattern by now; skip[h] holds back only the other members.
    if (skip != nullptr && skip[h] != 0) continue;
    for (int64_t p = b + 1; p < e; ++p) {
      lengths[bp->conemembers[p]] = bp->conepatcnt[k];
      patterns[bp->conemembers[p]] = bp->conepattern[k];
    }
  }
}

int socputil_colpatterns(ZLVENV *env, const BarrierProblem *bp, const int32_t *skip,
                         int32_t **lengths, const int32_t ***patterns) {
  Allocator *a = barinit_alloc(env);
  const int32_t n = bp->ncols;
  *lengths = alloc_n<int32_t>(a, n);
  *patterns = alloc_n<const int32_t *>(a, n);
  if (*lengths == nullptr || *patterns == nullptr) {
    socputil_colpatterns_free(env, lengths, patterns);
    return 1001;
  }
  // Own patterns go in first, because socputil_conepattern overwrites only columns in cones that
  // are not big. The row lists stay owned by bp; the caller frees just the two outer arrays.
  for (int32_t j = 0; j < n; ++j) {
    (*lengths)[j] = int32_t(bp->colend[j] - bp->colbeg[j]);
    (*patterns)[j] = bp->rowind + bp->colbeg[j];
  }
  socputil_conepattern(env, bp, skip, *lengths, *patterns);
  detclock_charge(barinit_clock(env), uint64_t(2 * n));
  return 0;
}

void socputil_colpatterns_free(ZLVENV *env, int32_t **lengths, const int32_t ***patterns) {
  Allocator *a = barinit_alloc(env);
  zlvsys_free(a, lengths);
  zlvsys_free(a, patterns);
}

// A lower bound above -1e20 counts as present and is scaled by tau: x = 3, lb = 1, tau = 0.5 and z
// = 2 give (3 - 0.5) * 2 = 5. Row slacks follow the n columns in x and z.
void socputil_complementarity(const BarrierProblem *bp, const BarrierIterate *it, DetClock *clk,
                              double *withtk, double *plain) {
  const int32_t n = bp->ncols, m = bp->rows;
  const double tau = it->tau;
  double d = 0.0;
  for (int32_t j = 0; j < n; ++j)
    d += bp->lb[j] > -1e20 ? (it->x[j] - bp->lb[j] * tau) * it->z[j] : it->x[j] * it->z[j];
  for (int32_t i = 0; i < m; ++i)
    if (bp->sense[i] != 'E') d += it->x[n + i] * it->z[n + i];
  detclock_charge(clk, uint64_t(n) + uint64_t(m));
  *plain = d;
  *withtk = tau * it->kappa + d;
}

// The extra one matches the tau*kappa term. Four columns, one of them free, and three rows, one of
// them 'E', give 4 + 1 + 2 - 1 = 6.
int64_t socputil_degree(const BarrierProblem *bp, DetClock *clk) {
  int64_t nu = int64_t(bp->ncols) + 1;
  for (int32_t i = 0; i < bp->rows; ++i)
    if (bp->sense[i] != 'E') ++nu;
  // Free columns have no barrier term.
  for (int32_t j = 0; j < bp->ncols; ++j)
    if (socpopt_free_column(bp, j)) --nu;
  detclock_charge(clk, uint64_t(bp->rows) + uint64_t(bp->ncols));
  return nu;
}
