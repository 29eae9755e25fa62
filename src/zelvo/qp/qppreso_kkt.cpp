// The KKT problem of a QP: primal rows A·x + σ·slack = b, stationarity rows
// -s·Q·x + Aᵀ·y + z = s·c and sign rows σ·y + w = 0, all equations.
#include <cstring>

#include "zelvo/network/netwrite_link.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/qp/qp.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"


namespace {

// Builds the KKT system of a QP as a linear problem of its own and hangs it on the QP's data
// block. qppreso_kkt orders the columns as x, slack, y, z, w and the rows as primal, stationarity,
// sign, fills column-wise arrays in that order and passes them to the array loader. The block
// positions are kept in a KktLayout stored in the KKT problem's objscale field, which the small
// functions before it read, free or mark as out of sync.
constexpr double kInf = 1e20;

template <typename T>
T *take_n(Allocator *a, int64_t n) {
  // At least one element is requested, so a problem without rows or columns still gets a real
  // pointer and null can be read as out of memory.
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
}

// Column views of Q over the structural columns; a diagonal Q gets
// temporary one-entry columns.
struct QView {
  // Readers use these four pointers, which lead either into the QMatrix or to the own_ arrays
  // below; free_view releases only the latter.
  const int64_t *beg = nullptr;
  const int32_t *cnt = nullptr;
  const int32_t *ind = nullptr;
  const double *val = nullptr;
  int64_t *own_beg = nullptr;
  int32_t *own_cnt = nullptr, *own_ind = nullptr;
  double *own_val = nullptr;
};

// A column-wise Q is borrowed, not copied, so the view must not outlive it. Otherwise one-entry
// columns are built: a diagonal 2, 0, 5 gives counts 1, 0, 1, and a missing Q gives zero counts.
// On 1001 some own arrays may already exist, so free_view must run after a failure too.
int view_q(Allocator *a, const QMatrix *q, int32_t n, QView *v) {
  if (q == nullptr || !q->diagonal) {
    if (q != nullptr && q->beg != nullptr) {
      v->beg = q->beg;
      v->cnt = q->cnt;
      v->ind = q->rowind;
      v->val = q->val;
      return 0;
    }
  }
  v->own_beg = take_n<int64_t>(a, n);
  v->own_cnt = take_n<int32_t>(a, n);
  v->own_ind = take_n<int32_t>(a, n);
  v->own_val = take_n<double>(a, n);
  if (v->own_beg == nullptr || v->own_cnt == nullptr || v->own_ind == nullptr ||
      v->own_val == nullptr)
    return 1001;
  for (int32_t j = 0; j < n; ++j) {
    const double d = q != nullptr && q->diag != nullptr ? q->diag[j] : 0.0;
    v->own_beg[j] = j;
    v->own_cnt[j] = d != 0.0 ? 1 : 0;
    v->own_ind[j] = j;
    v->own_val[j] = d;
  }
  v->beg = v->own_beg;
  v->cnt = v->own_cnt;
  v->ind = v->own_ind;
  v->val = v->own_val;
  return 0;
}

void free_view(Allocator *a, QView *v) {
  zlvsys_free(a, &v->own_beg);
  zlvsys_free(a, &v->own_cnt);
  zlvsys_free(a, &v->own_ind);
  zlvsys_free(a, &v->own_val);
}

}  // namespace

KktLayout *qppreso_layout(const ZLVLP *lp) { return lp != nullptr ? lp->objscale : nullptr; }

void qp_free_kktlink(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->objscale == nullptr) return;
  if (env == nullptr) env = lp->root_env;
  if (env == nullptr) return;
  zlvsys_free(env->allocator, &lp->objscale);
}

// Clears the flag only; the KKT problem and its layout stay allocated, and the flag is set again
// when qppreso_kkt builds a new one.
void qp_mark_kkt_stale(ZLVLP *qp) {
  if (qp == nullptr || qp->qpdata == nullptr || qp->qpdata->kkt == nullptr) return;
  if (KktLayout *k = qp->qpdata->kkt->objscale) k->in_sync = 0;
}

int qppreso_kkt(ZLVENV *env, ZLVLP *qp) {
  if (qp == nullptr || qp->lpdata == nullptr || qp->qpdata == nullptr) return 1004;
  int status = cache_sync_lp(env, qp);
  if (status != 0) return status;
  const LpData *d = qp->lpdata;
  const int64_t n = d->cols, m = d->rows;
  // Size limits of the KKT arrays.
  QpBlock *blk = qp->qpdata;
  // The column count 2n + 3m must fit in int32_t. The row count n + 2m is never larger, so it
  // needs no test of its own.
  if (n > 1073741823 || m > 715827882 || 2 * n + 3 * m > 2147483647) {
    // A refused build leaves no KKT problem, as every other failure does.
    if (blk->kkt != nullptr) load_freeprob(env, &blk->kkt);
    return 1001;
  }
  int64_t nnza = 0;
  // Only structural columns are counted; a range column is represented by the slack of its row
  // instead.
  for (int32_t j = 0; j < int32_t(n); ++j) nnza += d->matcnt[j];
  if (blk->kkt != nullptr) load_freeprob(env, &blk->kkt);
  load_prepare_for_change(env, qp);
  Allocator *a = env->allocator;
  DetClock *clock = detmt_env_clock(env);
  QView qv;
  status = view_q(a, blk->q, int32_t(n), &qv);
  int64_t nnzq = 0;
  if (status == 0)
    for (int32_t j = 0; j < int32_t(n); ++j) nnzq += qv.cnt[j];
  const int64_t INT64_MAX_ = INT64_MAX;
  // The sum for total is tested before it is formed. The first condition keeps the doubling of m +
  // nnza within 64 bits, the second leaves room for the remaining nnzq + n + m.
  if (status == 0 && (m + nnza >= (int64_t(1) << 62) ||
                      2 * (m + nnza) > INT64_MAX_ - nnzq - n - m))
    status = 1001;
  // With n = 2 and m = 1 there are 7 columns (x 0-1, slack 2, y 3, z 4-5, w 6) and 4 rows (primal
  // 0, stationarity 1-2, sign 3).
  const int32_t ncols = int32_t(2 * n + 3 * m), nrows = int32_t(n + 2 * m);
  // A is stored twice, under x and transposed under y. Q adds nnzq, z adds n, and slack, w and the
  // sign entries of y add m each.
  const int64_t total = 2 * nnza + nnzq + n + 3 * m;
  double *obj = nullptr, *rhs = nullptr, *val = nullptr, *lb = nullptr, *ub = nullptr;
  char *sense = nullptr, *name = nullptr;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr, *rowcnt = nullptr, *rangecol = nullptr;
  double *sigma = nullptr;
  if (status == 0) {
    obj = take_n<double>(a, ncols);
    rhs = take_n<double>(a, nrows);
    sense = take_n<char>(a, nrows);
    beg = take_n<int64_t>(a, int64_t(ncols) + 1);
    cnt = take_n<int32_t>(a, ncols);
    ind = take_n<int32_t>(a, total + 1);
    val = take_n<double>(a, total + 1);
    lb = take_n<double>(a, ncols);
    ub = take_n<double>(a, ncols);
    name = take_n<char>(a, 6);
    rowcnt = take_n<int32_t>(a, m);
    rangecol = take_n<int32_t>(a, m);
    sigma = take_n<double>(a, m);
    if (obj == nullptr || rhs == nullptr || sense == nullptr || beg == nullptr || cnt == nullptr ||
        ind == nullptr || val == nullptr || lb == nullptr || ub == nullptr || name == nullptr ||
        rowcnt == nullptr || rangecol == nullptr || sigma == nullptr)
      status = 1001;
  }
  ZLVLP *kkt = nullptr;
  if (status == 0) {
    std::memcpy(name, "qpkkt", 6);
    const double s = d->objsen < 0 ? -1.0 : 1.0;
    const int32_t N = int32_t(n), M = int32_t(m);
    // Range columns by the row they serve.
    for (int32_t i = 0; i < M; ++i) rangecol[i] = -1;
    for (int32_t j = N; j < d->wcols; ++j)
      if (d->matcnt[j] > 0) {
        const int32_t r = d->matind[d->matbeg[j]];
        if (r >= 0 && r < M && d->sense[r] == 'R') rangecol[r] = j;
      }
    for (int32_t i = 0; i < M; ++i) {
      const char sn = d->sense[i];
      // A 'G' row takes -1, so that A·x - slack = b with a nonnegative slack means A·x >= b. A
      // range row follows the sign of its range column's coefficient, or takes -1 without one.
      sigma[i] = sn == 'G' ? -1.0 : 1.0;
      if (sn == 'R') {
        const int32_t rc = rangecol[i];
        sigma[i] = rc >= 0 && d->matval[d->matbeg[rc]] > 0 ? 1.0 : -1.0;
      }
      rowcnt[i] = 0;
    }
    for (int32_t j = 0; j < N; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) ++rowcnt[d->matind[k]];
    const int32_t P = N + M, Y = N + M, Z = N + 2 * M;
    for (int32_t c = 0; c < ncols; ++c) obj[c] = 0.0;
    // Bounds.
    for (int32_t j = 0; j < N; ++j) {
      lb[j] = d->lb[j];
      ub[j] = d->ub[j];
    }
    for (int32_t i = 0; i < M; ++i) {
      const char sn = d->sense[i];
      double l = 0.0, u = kInf;
      if (sn == 'E') {
        u = 0.0;
      } else if (sn == 'R') {
        const int32_t rc = rangecol[i];
        if (rc >= 0) {
          l = d->lb[rc];
          u = d->ub[rc];
        } else {
          // Range not built into a column: the slack spans the range value.
          const double rv = d->rngval != nullptr ? d->rngval[i] : 0.0;
          l = rv < 0 ? rv : 0.0;
          u = rv > 0 ? rv : 0.0;
        }
      }
      lb[N + i] = l;
      ub[N + i] = u;
    }
    // The multipliers y, z and w are free; no bound or row here expresses complementarity.
    for (int32_t c = P; c < ncols; ++c) {
      lb[c] = -kInf;
      ub[c] = kInf;
    }
    // Right-hand sides and senses.
    for (int32_t i = 0; i < M; ++i) rhs[i] = d->rhs[i];
    for (int32_t k = 0; k < N; ++k) rhs[M + k] = s * d->obj[k];
    for (int32_t i = 0; i < M; ++i) rhs[M + N + i] = 0.0;
    for (int32_t r = 0; r < nrows; ++r) sense[r] = 'E';
    // Column counts and starts.
    for (int32_t j = 0; j < N; ++j) cnt[j] = d->matcnt[j] + qv.cnt[j];
    for (int32_t i = 0; i < M; ++i) {
      cnt[N + i] = 1;
      // The extra place is for the sign row entry, written after the transposed row of A.
      cnt[Y + i] = rowcnt[i] + 1;
    }
    for (int32_t c = Z; c < ncols; ++c) cnt[c] = 1;
    beg[0] = 0;
    for (int32_t c = 0; c < ncols; ++c) beg[c + 1] = beg[c] + cnt[c];
    // Entries.
    for (int32_t j = 0; j < N; ++j) {
      int64_t at = beg[j];
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k, ++at) {
        ind[at] = d->matind[k];
        val[at] = d->matval[k];
      }
      for (int64_t k = qv.beg[j]; k < qv.beg[j] + qv.cnt[j]; ++k, ++at) {
        // Q rows are shifted by M into the stationarity block. For a maximisation s is -1, so the
        // entry keeps Q's own sign.
        ind[at] = M + qv.ind[k];
        val[at] = -s * qv.val[k];
      }
    }
    for (int32_t i = 0; i < M; ++i) {
      ind[beg[N + i]] = i;
      val[beg[N + i]] = sigma[i];
      rowcnt[i] = 0;  // now the fill position within y(i)
    }
    // Scanning A by columns fills each y(i) in rising order of j. Afterwards rowcnt[i] is back at
    // the row's full count, which is the place left for the sign entry.
    for (int32_t j = 0; j < N; ++j)
      for (int64_t k = d->matbeg[j]; k < d->matbeg[j] + d->matcnt[j]; ++k) {
        const int32_t i = d->matind[k];
        const int64_t at = beg[Y + i] + rowcnt[i]++;
        ind[at] = M + j;
        val[at] = d->matval[k];
      }
    for (int32_t i = 0; i < M; ++i) {
      const int64_t at = beg[Y + i] + rowcnt[i];
      ind[at] = M + N + i;
      val[at] = sigma[i];
    }
    // One loop serves both z and w: row M + p is the stationarity row of x(p) while p < N and the
    // sign row of a slack from there on.
    for (int32_t p = 0; p < P; ++p) {
      ind[beg[Z + p]] = M + p;
      val[beg[Z + p]] = 1.0;
    }
    detclock_charge(clock, 3 * uint64_t(total) + 4 * uint64_t(ncols) + 3 * uint64_t(nrows));
    int32_t saved_scaind = 0;
    zlvparams_get_int(env, ZLV_PARAM_SCAIND, &saved_scaind);
    // The scaling parameter is -1 only during the load and is put back before the result is looked
    // at, so a failed load restores it too.
    zlvparams_set_int(env, ZLV_PARAM_SCAIND, -1);
    // The loader receives the addresses of the arrays, so the frees at the end act on whatever it
    // leaves in these pointers.
    kkt = load_problem_from_arrays(env, &status, &name, ncols, nrows, d->objsen, &obj, &rhs,
                                   &sense, &beg, &cnt, &ind, &val, &lb, &ub, nullptr, nullptr,
                                   nullptr, ncols > 0 ? ncols : 1, nrows > 0 ? nrows : 1,
                                   total + 1, nullptr);
    zlvparams_set_int(env, ZLV_PARAM_SCAIND, saved_scaind);
  }
  if (kkt != nullptr) {
    env_unlink_problem(env, load_list_node(kkt));
    kkt->lpdata->objoffset = d->objoffset;
    kkt->probtype = qp->probtype;
    auto *lay = static_cast<KktLayout *>(zlvsys_calloc(a, 1, sizeof(KktLayout)));
    if (lay == nullptr) {
      status = 1001;
    } else {
      lay->n = int32_t(n);
      lay->m = int32_t(m);
      // Column primal + i is y(i), and column rcbase + p is the reduced cost belonging to primal
      // column p, first z and then w.
      lay->primal = int32_t(n + m);
      lay->rcbase = int32_t(n + 2 * m);
      lay->in_sync = 1;
      // This points into the Q matrix and is not a copy; qp_free_kktlink releases the layout block
      // alone.
      lay->qpos = blk->q != nullptr ? blk->q->qpos : nullptr;
      lay->obj_scale = 1.0;
      lay->kkt_scale = 1.0;
      qp_register_slot();
      kkt->objscale = lay;
    }
    if (status == 0) {
      char file[1024] = {0};
      // An empty file name means no dump. A failing write counts as a failed build, and the KKT
      // problem is then freed.
      if (zlvparams_get_str(env, 4011, file) == 0 && file[0] != '\0') {
        // The dump is not charged to the tick counter.
        DetUncostedScope uncosted(env);
        status = netwrite_link->rwutil_writeprob(env, kkt, file, nullptr);
      }
    }
    // The QP gets the problem only once its layout exists and a requested dump has succeeded.
    if (status == 0) blk->kkt = kkt;
    else load_freeprob(env, &kkt);
  }
  // Success and failure both pass through here once the view has been requested, which is why the
  // pointers start as null; the earlier returns come before these allocations.
  free_view(a, &qv);
  zlvsys_free(a, &obj);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  zlvsys_free(a, &beg);
  zlvsys_free(a, &cnt);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &lb);
  zlvsys_free(a, &ub);
  zlvsys_free(a, &name);
  zlvsys_free(a, &rowcnt);
  zlvsys_free(a, &rangecol);
  zlvsys_free(a, &sigma);
  return status;
}
