/*
 * Separates cuts for products of variables by way of a small binary problem over the unit box.
 * Building writes two rows per product of two different factors into a record, loads them as a
 * column-wise problem and hands the record to the search state, which must hold it before
 * separation runs. Separation scales the node point into the box, lets one or more passes fill a
 * temporary cut list, then undoes the scaling on each live cut and adds it to the pool or the
 * worker's list. The stable point and the state flag live on the worker and carry over between
 * calls.
 */
#include "zelvo/mipstruct/mipqcsbqp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcscov.h"
#include "zelvo/mipstruct/mipcszerohalf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kCutType = 19;
// A factor whose range is no wider than this counts as fixed: its scaled value becomes 0 and its
// width is taken as 1 on the way back, so nothing is divided by almost zero.
constexpr double kNarrow = 1e-5;
// A factor of a product with a bound beyond this magnitude ends the separation without cuts.
constexpr double kLarge = 1e5;

// At least one element is requested, so a null pointer means failure even for n = 0. Callers rely
// on the zero fill.
template <class T>
bool alloc(ZLVENV *env, T **p, int64_t n) {
  *p = static_cast<T *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(T)));
  return *p != nullptr;
}

const LinearisationRecord *record_of(const ZLVLP *lp, const ZLVLP *node_lp) {
  if (mipqload_has_data(lp)) return lp->linearisation;
  if (mipqload_has_data(node_lp)) return node_lp->linearisation;
  return nullptr;
}

// The record's lists cover the first n - p columns; the last p are its
// product columns. Whether rec fits a problem of n columns.
bool fits(const LinearisationRecord *rec, int32_t n) {
  // The sum is formed in 64 bits so that two large counts cannot wrap around and match n by
  // accident.
  return rec != nullptr && rec->nproducts > 0 && rec->ncols >= 0 && int64_t(rec->ncols) + rec->nproducts == n;
}

// Loads rec's arrays into its auxiliary problem "bqplp" (column-wise).
int load_aux(ZLVENV *env, BqpAuxRecord *rec) {
  // A counting transpose: count the entries per column, turn the counts into starts, then put each
  // entry at its column's next free place. Rows are visited in order, so the row indices within a
  // column ascend. Two rows over the same three columns give counts 2, 2, 2 and starts 0, 2, 4, 6.
  const int32_t n = rec->ncols, m = rec->nrows;
  std::vector<int64_t> beg(size_t(n) + 1, 0);
  std::vector<int32_t> cnt(size_t(n), 0), ind;
  std::vector<double> val;
  try {
    for (int64_t e = 0; e < rec->rowbeg[m]; ++e) ++cnt[size_t(rec->rowind[e])];
    for (int32_t j = 0; j < n; ++j) beg[size_t(j) + 1] = beg[size_t(j)] + cnt[size_t(j)];
    ind.resize(size_t(std::max<int64_t>(beg[size_t(n)], 1)));
    val.resize(ind.size());
    std::vector<int64_t> at(beg.begin(), beg.end() - 1);
    for (int32_t r = 0; r < m; ++r)
      for (int64_t e = rec->rowbeg[r]; e < rec->rowbeg[r + 1]; ++e) {
        const int64_t p = at[size_t(rec->rowind[e])]++;
        ind[size_t(p)] = r;
        val[size_t(p)] = rec->rowval[e];
      }
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  int st = 0;
  ZLVLP *aux = load_createprob(env, &st, "bqplp");
  if (aux == nullptr) return st != 0 ? st : 1001;
  st = uchange_copylp(env, aux, n, m, 1, rec->obj, rec->rhs, rec->sense, beg.data(), cnt.data(), ind.data(),
                      val.data(), rec->lb, rec->ub, nullptr, nullptr, nullptr);
  // A binary problem: every column 'B'.
  if (st == 0) st = miprtbds_copyctype(env, aux, rec->ctype);
  if (st != 0) {
    load_freeprob(env, &aux);
    return st;
  }
  // Set only after both loading steps succeeded, so a caller that frees rec after an error does
  // not meet a half-loaded problem.
  rec->aux = aux;
  return 0;
}

}  // namespace

int mipqcsbqp_data_new(ZLVENV *env, BqpAuxRecord **out, int32_t ncols, int32_t rowcap, int64_t nzcap) {
  *out = nullptr;
  if (ncols < 0 || rowcap < 0 || nzcap < 0) return 1003;
  BqpAuxRecord *r = nullptr;
  // The record itself starts zeroed. When a later allocation fails, the pointers not yet reached
  // are therefore null and the common free routine can take the partial record down.
  if (!alloc(env, &r, 1)) return 1001;
  r->ncols = ncols;
  r->rowcap = rowcap;
  r->nzcap = nzcap;
  r->env = env;
  const bool ok = alloc(env, &r->rowbeg, int64_t(rowcap) + 1) && alloc(env, &r->rowind, nzcap) &&
                  alloc(env, &r->rowval, nzcap) && alloc(env, &r->lb, ncols) && alloc(env, &r->ub, ncols) &&
                  alloc(env, &r->obj, ncols) && alloc(env, &r->rhs, rowcap) && alloc(env, &r->sense, rowcap) &&
                  alloc(env, &r->ctype, ncols);
  if (!ok) {
    mipqcsbqp_data_free(env, &r);
    return 1001;
  }
  // Lower bounds, objective and right-hand sides keep the zeros of their allocation.
  for (int32_t j = 0; j < ncols; ++j) r->ub[j] = 1.0, r->ctype[j] = 'B';
  r->lock = new (std::nothrow) std::mutex;
  if (r->lock == nullptr) {
    mipqcsbqp_data_free(env, &r);
    return 1001;
  }
  *out = r;
  return 0;
}

// No worker may still hold the record's mutex, as it is destroyed here. The struct goes last
// because the array pointers are read from it.
void mipqcsbqp_data_free(ZLVENV *env, BqpAuxRecord **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  BqpAuxRecord *r = *rec;
  if (r->aux != nullptr) load_freeprob(env, &r->aux);
  delete static_cast<std::mutex *>(r->lock);
  Allocator *a = env->allocator;
  zlvsys_free(a, &r->rowbeg);
  zlvsys_free(a, &r->rowind);
  zlvsys_free(a, &r->rowval);
  zlvsys_free(a, &r->lb);
  zlvsys_free(a, &r->ub);
  zlvsys_free(a, &r->obj);
  zlvsys_free(a, &r->rhs);
  zlvsys_free(a, &r->sense);
  zlvsys_free(a, &r->ctype);
  zlvsys_free(a, rec);
}

// The arrays are copied at full capacity, not just up to nrows. The auxiliary problem is loaded
// anew from the copied arrays, and the clone has its own mutex, so it never waits for users of
// src. A null src gives a null *out and 0.
int mipqcsbqp_data_clone(ZLVENV *env, BqpAuxRecord **out, const BqpAuxRecord *src) {
  *out = nullptr;
  if (src == nullptr) return 0;
  BqpAuxRecord *r = nullptr;
  int st = mipqcsbqp_data_new(env, &r, src->ncols, src->rowcap, src->nzcap);
  if (st != 0) return st;
  r->nrows = src->nrows;
  std::memcpy(r->rowbeg, src->rowbeg, size_t(src->rowcap + 1) * sizeof(int64_t));
  std::memcpy(r->rowind, src->rowind, size_t(src->nzcap) * sizeof(int32_t));
  std::memcpy(r->rowval, src->rowval, size_t(src->nzcap) * sizeof(double));
  std::memcpy(r->lb, src->lb, size_t(src->ncols) * sizeof(double));
  std::memcpy(r->ub, src->ub, size_t(src->ncols) * sizeof(double));
  std::memcpy(r->obj, src->obj, size_t(src->ncols) * sizeof(double));
  std::memcpy(r->rhs, src->rhs, size_t(src->rowcap) * sizeof(double));
  std::memcpy(r->sense, src->sense, size_t(src->rowcap));
  std::memcpy(r->ctype, src->ctype, size_t(src->ncols));
  if (src->aux != nullptr) st = load_aux(env, r);
  if (st != 0) {
    mipqcsbqp_data_free(env, &r);
    return st;
  }
  *out = r;
  return 0;
}

// An entry counts as one and a half words, an 8-byte value and a 4-byte index, so nzcap = 12 gives
// 18.
uint64_t mipqcsbqp_data_copy_words(const BqpAuxRecord *rec) {
  return uint64_t(rec->rowcap + 1) + uint64_t(3 * rec->nzcap / 2) + 3 * uint64_t(rec->ncols);
}

BqpAuxRecord *mipqcsbqp_data(const MipSearchState *state) {
  return state != nullptr ? static_cast<BqpAuxRecord *>(state->slots[MIPSLOT_BQPRLT].data) : nullptr;
}

int mipqcsbqp_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  const LinearisationRecord *q = mipqload_has_data(lp) ? lp->linearisation : nullptr;
  const int32_t n = lp->lpdata->cols;
  // A missing or unsuitable linearisation is no error, and the record the state may already hold
  // stays in place.
  if (!fits(q, n)) return 0;
  const int32_t p = q->nproducts, base = q->ncols;
  BqpAuxRecord *r = nullptr;
  // Each product takes two rows of three entries, hence 2p and 6p. The row check in the loop
  // thereby bounds the entries too.
  int st = mipqcsbqp_data_new(env, &r, n, 2 * p, 6 * int64_t(p));
  if (st != 0) return st;
  int32_t row = 0;
  int64_t e = 0;
  for (int32_t i = 0; i < base; ++i) {
    r->obj[i] = lp->lpdata->obj[i];
    for (int64_t k = q->qbeg[i]; k < q->qbeg[i] + q->qcnt[i]; ++k) {
      const int32_t y = q->prodimages[k], j = q->qrows[k];
      // Squares and pairs with j < i are passed over, so a pair listed under both factors is taken
      // from the smaller index only.
      if (y < base || y >= n || j <= i || j >= base || row + 2 > r->rowcap) continue;
      r->obj[y] = q->qvals[k];
      // 2y >= x_i + x_j - 1 and 2y <= x_i + x_j: with y <= both factors
      // and y >= their sum less one, the binary products of the box.
      for (int side = 0; side < 2; ++side) {
        // With x_i = 1 and x_j = 0 the rows read 2y >= 0 and 2y <= 1, which leaves y = 0 for a
        // binary y. With both factors at 1 they read 2y >= 1 and 2y <= 2, which leaves y = 1.
        r->rowbeg[row] = e;
        r->rowind[e] = i, r->rowval[e++] = -1.0;
        r->rowind[e] = j, r->rowval[e++] = -1.0;
        r->rowind[e] = y, r->rowval[e++] = 2.0;
        r->sense[row] = side == 0 ? 'G' : 'L';
        r->rhs[row] = side == 0 ? -1.0 : 0.0;
        ++row;
      }
    }
  }
  // load_aux takes rowbeg[nrows] as the number of entries, so the closing start must be written
  // before the load.
  r->nrows = row;
  r->rowbeg[row] = e;
  detmt_charge(env, uint64_t(e) + uint64_t(n));
  st = load_aux(env, r);
  if (st != 0) {
    mipqcsbqp_data_free(env, &r);
    return st;
  }
  // Installed last: a failed load has returned by now and left the state's present record
  // untouched.
  mipsoln_replace_bqpdata(env, state, r);
  return 0;
}

int mipqcsbqp_prepare(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (!mipqload_has_data(lp)) return 0;
  return mipqcsbqp_build(env, lp, state);
}

int mipqcsbqp_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipSearchState *state, SeparationContext *ctx,
                       MipWorkerContext *worker, int32_t cut_budget, int64_t nz_budget, CutPool *pool, int32_t slot,
                       int32_t *cuts_out, int64_t *nz_out) {
  int32_t cuts = 0;
  int64_t nz = 0;
  uint64_t work = 0;
  CutList *tmp = nullptr;
  SeparationContext *actx = nullptr;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : nullptr;
  // Every return of the function goes through here, so the work is charged, the auxiliary context
  // and the temporary list are released and the outputs are written after errors as well.
  auto finish = [&](int st) {
    if (clock != nullptr) detclock_charge(clock, work);
    mipcck_context_free(env, &actx);
    if (tmp != nullptr) mipcpool_freecutlist(env, &tmp);
    if (cuts_out != nullptr) *cuts_out = cuts;
    if (nz_out != nullptr) *nz_out = nz;
    return st;
  };
  if (cut_budget < 1 || nz_budget < 1) return finish(0);
  BqpAuxRecord *aux = mipqcsbqp_data(state);
  const LinearisationRecord *q = record_of(lp, node_lp);
  // A null state or one without a loaded auxiliary problem is an error, whereas sizes that do not
  // match merely yield no cuts.
  if (aux == nullptr || aux->aux == nullptr || ctx == nullptr || worker == nullptr) return finish(1004);
  const int32_t n = aux->ncols;
  if (!fits(q, n) || ctx->ncols != n) return finish(0);
  const int32_t base = q->ncols;
  int st = mipcck_load_context(env, ctx, lp, node_lp, state, worker, 0);
  if (st == 0) st = mipcscov_load_node_bounds(env, ctx, state, node_lp, worker);
  if (st != 0) return finish(st);
  if (ctx->x == nullptr || ctx->lb == nullptr) return finish(1004);
  const double *x = ctx->x;
  const double *l = ctx->local_lb, *u = ctx->local_ub;
  // Cuts for the pool hold everywhere: they are mapped back with the
  // global bounds. Cuts for the local list with this node's.
  const double *bl = pool != nullptr ? ctx->lb : l, *bu = pool != nullptr ? ctx->ub : u;
  // Visits the products of i with j >= i, squares included, so each caller has to deal with j == i
  // itself.
  auto listed = [&](int32_t i, auto &&f) {
    for (int64_t k = q->qbeg[i]; k < q->qbeg[i] + q->qcnt[i]; ++k) {
      const int32_t y = q->prodimages[k], j = q->qrows[k];
      if (y >= base && y < n && j >= i && j < base) f(y, j);
    }
  };
  std::vector<double> sc, wp;
  std::vector<int32_t> pos, cind;
  std::vector<double> cval;
  try {
    sc.assign(size_t(n), 0.0);
    wp.assign(size_t(n), 0.0);
    pos.assign(size_t(n), -1);
    cind.resize(size_t(n));
    cval.assign(size_t(n), 0.0);
  } catch (const std::bad_alloc &) {
    return finish(1001);
  }
  // The point in the unit box.
  bool stop = false;
  for (int32_t i = 0; i < base && !stop; ++i) {
    if (q->qcnt[i] <= 0) continue;
    sc[size_t(i)] = u[i] - l[i] > kNarrow ? (x[i] - l[i]) / (u[i] - l[i]) : 0.0;
    listed(i, [&](int32_t y, int32_t j) {
      if (stop) return;
      if (j == i) {
        sc[size_t(y)] = 0;
        return;
      }
      // Both pairs of bounds are tested because the point is scaled with the node's while the cuts
      // may be mapped back with the global ones.
      for (const double *b : {l, u, bl, bu})
        if (std::fabs(b[i]) > kLarge || std::fabs(b[j]) > kLarge) stop = true;
      if (stop) return;
      // This is (x_i - l_i)(x_j - l_j) multiplied out, with x_y in place of x_i x_j, over both
      // widths. For bounds [1, 3] and [2, 6] and the point 2, 4, 8 it gives (-2 + 4) / 8 = 0.25,
      // which equals the scaled factors' product 0.5 * 0.5, so the product column agrees with its
      // factors.
      const double wi = u[i] - l[i], wj = u[j] - l[j];
      sc[size_t(y)] = wi <= kNarrow || wj <= kNarrow ? 0.0 : ((l[j] - x[j]) * l[i] + (x[y] - x[i] * l[j])) / (wi * wj);
    });
    work += uint64_t(q->qcnt[i]);
  }
  if (stop) return finish(0);
  const int iterations = pool != nullptr ? 4 : 0;
  double w = pool != nullptr ? 0.5 : 0.99;
  st = mipcpool_newcutlist(env, 1000, 10000, kCutDupNone, 0, nullptr, &tmp);
  if (st != 0) return finish(st);
  // Live cuts in tmp after the latest pass. The list is not emptied between passes, so this is a
  // running total.
  int32_t c = 0;
  // One pass at the point v: the envelope inequalities it violates, then
  // the zero-half cuts of the auxiliary problem there.
  auto pass = [&](const std::vector<double> &v) -> int {
    for (int32_t i = 0; i < base; ++i) {
      if (q->qcnt[i] <= 0) continue;
      int s2 = 0;
      listed(i, [&](int32_t y, int32_t j) {
        // The lambda cannot leave the loop that calls it, so after a failed addition the remaining
        // entries fall through here and the status is returned behind the loop.
        if (s2 != 0 || j == i) return;
        const double vi = v[size_t(i)], vj = v[size_t(j)], vy = v[size_t(y)];
        int32_t ind[3];
        double val[3];
        int dup = 0, rej = 0;
        int32_t at = -1;
        // y >= x_i + x_j - 1 in the box. The point 0.9, 0.8 with y = 0.5 gives 1 - 0.9 + 0.5 - 0.8
        // = -0.2, below -0.01, so the cut is added. The four tests are independent and one product
        // may yield several cuts.
        if (1 - vi + vy - vj < -0.01) {
          ind[0] = i, ind[1] = j, ind[2] = y;
          val[0] = -1, val[1] = -1, val[2] = 1;
          s2 = mipcpool_addcut(env, tmp, kCutType, 0, 3, 'G', -1.0, 1e75, ind, val, &dup, &at, &rej);
        }
        if (s2 == 0 && vy < -0.01) {
          ind[0] = y, val[0] = 1;
          s2 = mipcpool_addcut(env, tmp, kCutType, 0, 1, 'G', 0.0, 1e75, ind, val, &dup, &at, &rej);
        }
        if (s2 == 0 && vy - vi > 0.01) {
          ind[0] = i, ind[1] = y, val[0] = -1, val[1] = 1;
          s2 = mipcpool_addcut(env, tmp, kCutType, 0, 2, 'L', 0.0, 1e75, ind, val, &dup, &at, &rej);
        }
        if (s2 == 0 && vy - vj > 0.01) {
          ind[0] = j, ind[1] = y, val[0] = -1, val[1] = 1;
          s2 = mipcpool_addcut(env, tmp, kCutType, 0, 2, 'L', 0.0, 1e75, ind, val, &dup, &at, &rej);
        }
      });
      if (s2 != 0) return s2;
      work += uint64_t(q->qcnt[i]);
    }
    // From here to the return the shared auxiliary problem is in use. The envelope part above
    // needs no lock, as it touches only this call's point and list.
    std::lock_guard<std::mutex> hold(*static_cast<std::mutex *>(aux->lock));
    mipcck_context_free(env, &actx);
    int s2 = mipcck_context_new(env, &actx, nullptr, aux->aux, nullptr, 1, 1, 1);
    if (s2 == 0) s2 = mipcck_load_types(env, actx, aux->aux, aux->ctype);
    if (s2 == 0) s2 = mipcck_load_bounds(env, actx, aux->lb, aux->ub);
    if (s2 == 0) s2 = mipcck_load_points(env, actx, nullptr, v.data());
    int32_t zc = 0;
    int64_t znz = 0;
    if (s2 == 0)
      s2 = mipcszerohalf_separate(env, nullptr, aux->aux, nullptr, actx, nullptr, 1, cut_budget, nz_budget, nullptr,
                                  tmp, 0, &zc, &znz);
    mipcck_context_free(env, &actx);
    c = mipcpool_liverows(tmp);
    return s2;
  };
  if (iterations == 0) {
    // For local cuts the stable point is neither read nor moved.
    worker->bqp_state = 0;
    st = pass(sc);
  } else {
    for (int k = 0; st == 0;) {
      // A state of -1 asks for a fresh stable point, as does a worker that has none. It starts at
      // the centre of the box: 0.5 for factors, 0.25 for products and 0 for squares, which also
      // are 0 in sc.
      if (worker->bqp_state == -1 || worker->bqp_stable == nullptr) {
        if (worker->bqp_stable == nullptr && !alloc(env, &worker->bqp_stable, n)) return finish(1001);
        // Products that no entry reaches start at the centre's product.
        for (int32_t j = 0; j < n; ++j) worker->bqp_stable[j] = j < base ? 0.5 : 0.25;
        for (int32_t i = 0; i < base; ++i)
          listed(i, [&](int32_t y, int32_t j) { worker->bqp_stable[y] = j == i ? 0.0 : 0.25; });
        worker->bqp_state = 0;
      }
      const double *stab = worker->bqp_stable;
      double d2 = 0;
      // The pass point is a blend in which w is the weight of the LP point. The distance is
      // measured from the stable point to the LP point itself, not to the blend.
      for (int32_t j = 0; j < n; ++j) {
        wp[size_t(j)] = w * sc[size_t(j)] + (1 - w) * stab[j];
        d2 += (stab[j] - sc[size_t(j)]) * (stab[j] - sc[size_t(j)]);
      }
      work += 2 * uint64_t(n);
      // The two points nearly coincide, so further blends would hardly differ. Cuts from earlier
      // passes are still mapped back below.
      if (std::sqrt(d2) < 0.01) {
        worker->bqp_state = 1;
        break;
      }
      st = pass(wp);
      if (st != 0) break;
      // Without any cut the blend becomes the new stable point, which halves the distance at w =
      // 0.5. With a few cuts the stable point stays and w goes half of the way to 1, as in 0.5,
      // 0.75, 0.875, so the next pass is nearer the LP point. Twenty cuts are enough to stop.
      if (c == 0) {
        std::memcpy(worker->bqp_stable, wp.data(), size_t(n) * sizeof(double));
        w = 0.5;
      } else if (c < 20) {
        w += (1 - w) * 0.5;
      } else {
        break;
      }
      // After the fourth blend one last pass is made at the LP point itself.
      if (++k >= iterations) {
        worker->bqp_state = 0;
        st = pass(sc);
        break;
      }
    }
  }
  if (st != 0) return finish(st);
  if (c <= 0) {
    worker->bqp_state = 1;
    return finish(0);
  }
  // Back to the problem's space.
  CutList *local = nullptr;
  // The worker's list is created on first need and stays with the worker; finish does not release
  // it.
  if (pool == nullptr) {
    local = static_cast<CutList *>(worker->cutlist);
    if (local == nullptr) {
      st = mipcpool_newcutlist(env, std::max<int32_t>(c, 1), std::max<int64_t>(mipcpool_sizedelta(tmp), 1),
                               kCutDupNone, 0, nullptr, &local);
      if (st != 0) return finish(st);
      worker->cutlist = local;
    }
  }
  for (int32_t t = 0; t < tmp->count && st == 0; ++t) {
    CutRecord *cr = nullptr;
    if (mipcpool_getcut(tmp, t, &cr) != 0 || cr == nullptr || !mipcpool_cutislive(cr)) continue;
    // As a "<=" row (an equality keeps its sense and all its terms).
    const char s0 = cr->sense;
    // Negating a 'G' row, terms and right-hand side alike, leaves one direction to handle below.
    const double sg = s0 == 'G' ? -1.0 : 1.0;
    double r = sg * cr->rhs;
    for (int32_t e = 0; e < cr->nnz; ++e)
      if (cr->indices[e] >= 0 && cr->indices[e] < n) pos[size_t(cr->indices[e])] = e;
    std::fill(cval.begin(), cval.end(), 0.0);
    for (int32_t i = 0; i < base; ++i) {
      if (q->qcnt[i] <= 0) continue;
      // Substitutes the scaling into the cut. For bounds [1, 3] and [2, 6] the cut x_i + x_j - y
      // <= 1 becomes 0.75 x_i + 0.375 x_j - 0.125 y <= 2.25, or y >= 6 x_i + 3 x_j - 18 in the
      // problem's own columns.
      const double wi = bu[i] - bl[i] > kNarrow ? bu[i] - bl[i] : 1.0;
      if (pos[size_t(i)] >= 0) {
        const double a = sg * cr->values[pos[size_t(i)]];
        cval[size_t(i)] += a / wi;
        r += a * bl[i] / wi;
      }
      listed(i, [&](int32_t y, int32_t j) {
        if (j == i || pos[size_t(y)] < 0) return;
        const double wj = bu[j] - bl[j] > kNarrow ? bu[j] - bl[j] : 1.0;
        const double d = wi * wj, b = sg * cr->values[pos[size_t(y)]];
        // A product also changes both factors' coefficients, which is why those are accumulated:
        // one factor may take part in several products.
        cval[size_t(y)] = b / d;
        cval[size_t(i)] -= bl[j] * b / d;
        cval[size_t(j)] -= bl[i] * b / d;
        r -= bl[i] * bl[j] * b / d;
      });
    }
    // Only the places this cut used are reset, so pos is all -1 again for the next one.
    for (int32_t e = 0; e < cr->nnz; ++e)
      if (cr->indices[e] >= 0 && cr->indices[e] < n) pos[size_t(cr->indices[e])] = -1;
    work += uint64_t(cr->nnz) + uint64_t(base);
    int32_t m = 0;
    // Compacts cval in place. As m never exceeds j, no coefficient is overwritten before it has
    // been read.
    for (int32_t j = 0; j < n; ++j) {
      const double a = cval[size_t(j)];
      // A tiny coefficient on a column of infinite bound stays.
      const double bd = a > 0 ? bl[j] : bu[j];
      if (std::fabs(a) > 1e-10 || (a != 0 && (s0 == 'E' || std::fabs(bd) >= 1e20))) {
        cind[size_t(m)] = j;
        cval[size_t(m)] = a;
        ++m;
      } else if (a != 0) {
        // Dropping a term of a "<=" row stays valid when its least value moves to the right: a =
        // 1e-12 on a column with lower bound -4 raises r by 4e-12. An equality has no such slack.
        r -= a * bd;
      }
    }
    if (m == 0) continue;
    const char sense = s0 == 'E' ? 'E' : 'L';
    int dup = 0, rej = 0;
    int32_t at = -1;
    st = pool != nullptr ? mipcpool_addpoolcut(env, pool, slot, kCutType, cr->level, m, sense, r, 1e75, cind.data(),
                                               cval.data(), &dup, &at, &rej)
                         : mipcpool_addcut(env, local, kCutType, cr->level, m, sense, r, 1e75, cind.data(),
                                           cval.data(), &dup, &at, &rej);
    // Rejected and duplicate cuts do not count. If none remains, the state ends at 1 just as when
    // no pass found a cut.
    if (st == 0 && !rej && !dup) {
      ++cuts;
      nz += m;
    }
  }
  if (st == 0 && cuts == 0) worker->bqp_state = 1;
  return finish(st);
}
