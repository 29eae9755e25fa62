// Normalised quadratic entries of a problem and their classification into
// the kinds the cone form is built from.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/socpfact.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/barrier/barinit.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute limit on a coefficient after the sign change: terms at or below it are left out of an
// entry. For the objective the test is on half of the stored value.
constexpr double kDrop = 1e-13;

// Zeroed array of n elements. Null comes back for a negative n or a byte count that does not fit,
// and n = 0 still asks for 16 bytes, so null means failure even for a problem without columns or
// entries.
template <class T>
T *alloc_zero(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(n))) return nullptr;
  return static_cast<T *>(zlvsys_calloc(a, 1, bytes > 0 ? size_t(bytes) : 16));
}

// The capacities passed here must cover all that is appended later, since the fill loops write at
// lincnt and quadcnt without checking room. The caller owns the result, and null stands for any
// failure.
QConstr *new_entry(ZLVENV *env, int32_t lincap, int64_t quadcap) {
  auto *q = static_cast<QConstr *>(zlvsys_calloc(env->allocator, 1, sizeof(QConstr)));
  if (q == nullptr) return nullptr;
  if (qcon_init(env, q, lincap, quadcap) != 0) {
    qcon_free(env, &q);
    return nullptr;
  }
  // Both counts restart at zero because entries are filled by appending.
  q->lincnt = 0;
  q->quadcnt = 0;
  return q;
}

// Called where a term has been substituted away, so duals can no longer be given. It is reached
// only with keep other than 2, so forced duals stay forced. keep is a reference: once it is 0, it
// stays 0 for the constraints and objective terms that follow.
void duals_off(PresolveState *ps, int32_t &keep) {
  keep = 0;
  if (ps != nullptr) {
    ps->qcp_duals = 0;
    ps->no_qcp_duals = 1;
  }
}

// Work arrays of the normalisation, per column.
struct Scratch {
  // Zero for every column between constraints; normalise clears what it has set.
  int32_t *mark = nullptr;   // 1: protected
  int32_t *list = nullptr;   // protected columns of the current entry
  // Also zero between constraints; a nonzero value is a coefficient not yet moved into the entry.
  double *acc = nullptr;     // accumulated linear coefficients
  void release(Allocator *a) {
    zlvsys_free(a, &mark);
    zlvsys_free(a, &list);
    zlvsys_free(a, &acc);
  }
};

// One quadratic constraint normalised onto e.
void normalise(const QConstr *src, QConstr *e, int primal, const double *L, const double *U,
               Scratch &w, PresolveState *ps, int32_t &keep, uint64_t &work) {
  // A 'G' constraint is negated as a whole so that the entry can be read as 'L': -x^2 >= -4
  // becomes x^2 <= 4.
  const double sg = src->sense == 'G' ? -1.0 : 1.0;
  double rhs = sg * src->rhs;
  // The classification compares rhs with exactly 0.0 to recognise a pure cone and to turn down a
  // head with a positive rhs, so noise must not survive here.
  if (std::fabs(rhs) < kDrop) rhs = 0.0;
  // An equality keeps its sense: left linear it is an equality row, and the
  // classification rejects one that keeps quadratic terms.
  e->sense = src->sense == 'E' ? 'E' : 'L';
  work += uint64_t(src->lincnt) + uint64_t(src->quadcnt);
  // Without primal the terms are copied with sign and drop limit only; bounds, keep and the
  // scratch arrays play no part.
  if (!primal) {
    for (int32_t t = 0; t < src->lincnt; ++t) {
      const double v = sg * src->linval[t];
      if (std::fabs(v) <= kDrop) continue;
      e->linind[e->lincnt] = src->linind[t];
      e->linval[e->lincnt++] = v;
    }
    for (int64_t t = 0; t < src->quadcnt; ++t) {
      const double v = sg * src->quadval[t];
      if (std::fabs(v) <= kDrop) continue;
      e->quadrow[e->quadcnt] = src->quadrow[t];
      e->quadcol[e->quadcnt] = src->quadcol[t];
      e->quadval[e->quadcnt++] = v;
    }
    e->rhs = rhs;
    return;
  }
  auto fixed_lin = [&](int32_t j) { return U[j] - L[j] < 1e-10; };
  auto fixed_q = [&](int32_t j) { return U[j] - L[j] <= 1e-10; };
  auto at_zero = [&](int32_t j) { return std::fabs(L[j]) <= 1e-10 && std::fabs(U[j]) <= 1e-10; };
  for (int32_t t = 0; t < src->lincnt; ++t) {
    const double v = sg * src->linval[t];
    if (std::fabs(v) <= kDrop) continue;
    const int32_t j = src->linind[t];
    // A fixed column is replaced by its lower bound: 3x <= 10 with x fixed at 2 leaves rhs 4.
    // Forced duals keep the term instead.
    if (!fixed_lin(j) || keep == 2) {
      e->linind[e->lincnt] = j;
      e->linval[e->lincnt++] = v;
    } else {
      rhs -= v * L[j];
      duals_off(ps, keep);
    }
  }
  // Columns of a cone-like part whose partner moves stay in it.
  int32_t nprot = 0;
  // Substituting a fixed column turns a product into a linear term, and the classification refuses
  // a linear term beside a head. So a part with a negative square or at least two products keeps
  // its fixed columns, provided no linear term has been kept already.
  if (keep != 2 && e->lincnt == 0) {
    int64_t prods = 0;
    bool negsq = false;
    // Terms too small to be kept take no part in the test or the set.
    for (int64_t t = 0; t < src->quadcnt; ++t) {
      const double v = sg * src->quadval[t];
      if (std::fabs(v) <= kDrop) continue;
      if (src->quadrow[t] != src->quadcol[t]) ++prods;
      else if (v < -kDrop) negsq = true;
    }
    if (prods >= 2 || negsq)
      for (int64_t t = 0; t < src->quadcnt; ++t) {
        if (std::fabs(src->quadval[t]) <= kDrop) continue;
        const int32_t r = src->quadrow[t], c = src->quadcol[t];
        // A column is protected when its partner can still move. In -2xy with x fixed and y
        // moving, x is marked and the product stays quadratic. For a square both are the same
        // column, so a fixed column that meets no moving partner is not marked and can still be
        // folded into rhs.
        if (U[c] - L[c] > kDrop && w.mark[r] == 0) {
          w.mark[r] = 1;
          w.list[nprot++] = r;
        }
        if (U[r] - L[r] > kDrop && w.mark[c] == 0) {
          w.mark[c] = 1;
          w.list[nprot++] = c;
        }
      }
  }
  bool accumulated = false;
  for (int64_t t = 0; t < src->quadcnt; ++t) {
    const double v = sg * src->quadval[t];
    if (std::fabs(v) <= kDrop) continue;
    const int32_t r = src->quadrow[t], c = src->quadcol[t];
    // A factor fixed at zero removes the term whatever the other factor does, so this comes before
    // the protection test and applies to protected columns too.
    if (keep != 2 && (at_zero(r) || at_zero(c))) {
      duals_off(ps, keep);
      continue;
    }
    // One marked column is enough to keep the whole term, so a protected column's square stays
    // along with its products.
    bool kept = keep == 2 || w.mark[r] != 0 || w.mark[c] != 0;
    if (!kept) {
      const bool fr = fixed_q(r), fc = fixed_q(c);
      if (fr && fc) {
        // Both factors are constants, so the term moves to the right-hand side.
        rhs -= v * L[r] * L[c];
      } else if (fr) {
        // One factor is constant, so the term becomes linear in the other: 2xy with x fixed at 3
        // adds 6 to y's coefficient. The sums wait in acc because several terms can feed one
        // column.
        w.acc[c] += v * L[r];
        accumulated = true;
      } else if (fc) {
        w.acc[r] += v * L[c];
        accumulated = true;
      } else {
        kept = true;
      }
      if (!kept) duals_off(ps, keep);
    }
    if (kept) {
      e->quadrow[e->quadcnt] = r;
      e->quadcol[e->quadcnt] = c;
      e->quadval[e->quadcnt++] = v;
    }
  }
  // Accumulated coefficients go first into linear entries that exist, and only the rest are
  // appended; the other order would list a column twice. Zeroing acc on use also stops a column
  // that occurs in several quadratic terms from being appended again.
  if (accumulated) {
    const int32_t nlin = e->lincnt;
    for (int32_t t = 0; t < nlin; ++t) {
      const int32_t j = e->linind[t];
      e->linval[t] += w.acc[j];
      w.acc[j] = 0.0;
    }
    for (int64_t t = 0; t < src->quadcnt; ++t)
      for (const int32_t j : {src->quadcol[t], src->quadrow[t]}) {
        if (w.acc[j] == 0.0) continue;
        e->linind[e->lincnt] = j;
        e->linval[e->lincnt++] = w.acc[j];
        w.acc[j] = 0.0;
      }
  }
  // Only the listed columns are reset, which keeps the cost in line with the constraint's size
  // instead of the number of columns.
  for (int32_t t = 0; t < nprot; ++t) w.mark[w.list[t]] = 0;
  e->rhs = rhs;
}

// A factor with a negative pivot, or a zero pivot whose column does not
// vanish, is of a part that is not convex.
bool factor_not_convex(const SparseFactor *f) {
  return f == nullptr || f->npivneg > 0 || f->npivunres > 0 || f->pivmin < -1e-10;
}

}  // namespace

// Also used on a half-built input: nentries is set before the arrays are allocated, so entries can
// be null while the count is positive.
void socppre_freeinput(ZLVENV *env, ConeInput **ci) {
  if (ci == nullptr || *ci == nullptr) return;
  Allocator *a = env->allocator;
  ConeInput *c = *ci;
  if (c->entries != nullptr)
    for (int32_t k = 0; k < c->nentries; ++k) qcon_free(env, &c->entries[k]);
  zlvsys_free(a, &c->entries);
  zlvsys_free(a, &c->objadd);
  zlvsys_free(a, &c->colcount);
  zlvsys_free(a, &c->size);
  zlvsys_free(a, &c->kind);
  zlvsys_free(a, ci);
}

// Meaningful after socppre_classify has returned 0. Until its final step newrows holds just the
// linear rows and the other two are zero.
void socppre_input_counts(const ConeInput *ci, int32_t *newrows, int32_t *newcols, int64_t *nzest) {
  *newrows = ci->newrows;
  *newcols = ci->newcols;
  *nzest = ci->nzest;
}

// Builds one entry per quadratic constraint, in order, and puts a quadratic objective in the last
// place. On success the caller owns *out and releases it with socppre_freeinput; on failure *out
// is not written and everything built so far is freed.
int socppre_copyqconstrs(ZLVENV *env, ZLVLP *lp, int objhasq, int32_t nqc, int32_t ncols,
                         ConeInput **out, int primal, const double *lb, const double *ub,
                         PresolveState *ps) {
  if (lp == nullptr || lp->lpdata == nullptr || out == nullptr) return 1009;
  const LpData *d = lp->lpdata;
  const QConstrBlock *qb = lp->qcdata;
  if (nqc < 0 || nqc > (qb != nullptr ? qb->count : 0) || ncols < 0 || ncols > d->cols) return 1200;
  const QMatrix *Q = objhasq && lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  Allocator *a = env->allocator;
  const int32_t nent = nqc + (Q != nullptr ? 1 : 0);
  ConeInput *ci = alloc_zero<ConeInput>(a, 1);
  if (ci == nullptr) return 1001;
  ci->nentries = nent;
  // Stays -1 unless the objective ends up with at least one quadratic term.
  ci->objentry = -1;
  ci->ncols = ncols;
  ci->objadd = alloc_zero<double>(a, ncols);
  ci->colcount = alloc_zero<uint64_t>(a, ncols);
  ci->size = alloc_zero<int64_t>(a, nent);
  ci->kind = alloc_zero<int32_t>(a, nent);
  ci->entries = alloc_zero<QConstr *>(a, nent);
  Scratch w;
  w.mark = alloc_zero<int32_t>(a, ncols);
  w.list = alloc_zero<int32_t>(a, ncols);
  w.acc = alloc_zero<double>(a, ncols);
  bool ok = ci->objadd && ci->colcount && ci->size && ci->kind && ci->entries && w.mark && w.list &&
            w.acc;
  // The caller's bounds replace the problem's own only as a pair; with one of them null, both come
  // from the problem.
  const double *L = lb != nullptr && ub != nullptr ? lb : d->lb;
  const double *U = lb != nullptr && ub != nullptr ? ub : d->ub;
  // The presolve state's dual setting takes precedence over the parameter. The local copy is what
  // duals_off changes when there is no state.
  int32_t keep = ps != nullptr ? ps->qcp_duals : 0;
  if (ps == nullptr) zlvparams_get_int(env, ZLV_PARAM_CALCQCPDUALS, &keep);
  uint64_t work = uint64_t(ncols);
  // A failed allocation is carried in status and not returned at once, so the common exit below
  // releases the scratch arrays and the input.
  int status = ok ? 0 : 1001;
  for (int32_t i = 0; i < nqc && status == 0; ++i) {
    const QConstr *src = qb->records[i];
    // Indices are checked before normalise, which uses them unchecked to read bounds and to write
    // the scratch arrays.
    for (int32_t t = 0; t < src->lincnt; ++t)
      if (src->linind[t] < 0 || src->linind[t] >= ncols) status = 1200;
    for (int64_t t = 0; t < src->quadcnt && status == 0; ++t)
      if (src->quadrow[t] < 0 || src->quadrow[t] >= ncols || src->quadcol[t] < 0 ||
          src->quadcol[t] >= ncols)
        status = 1200;
    if (status != 0) break;
    int64_t lincap = src->lincnt;
    // Each quadratic term can turn into at most one linear entry, so the two counts together are
    // enough room. The sum is formed in 64 bits and capped before it is narrowed.
    if (primal) lincap = std::min<int64_t>(lincap + src->quadcnt, 2147483647);
    QConstr *e = new_entry(env, int32_t(lincap), src->quadcnt);
    if (e == nullptr) {
      status = 1001;
      break;
    }
    ci->entries[i] = e;
    normalise(src, e, primal, L, U, w, ps, keep, work);
  }
  if (status == 0 && Q != nullptr) {
    // x'Qx/2 in the objective's sense: each stored entry gives half of its
    // value, so a pair of off-diagonal entries sums to the product term.
    const double sg = d->objsen < 0 ? -1.0 : 1.0;
    const int32_t nq = std::min(ncols, Q->colcap);
    int64_t cnt = 0;
    // Counts entries before any are dropped or substituted, so it is an upper limit for what term
    // appends.
    for (int32_t j = 0; j < nq; ++j) cnt += Q->diagonal ? (Q->diag[j] != 0.0 ? 1 : 0) : Q->cnt[j];
    QConstr *e = new_entry(env, 0, cnt);
    if (e == nullptr) status = 1001;
    if (status == 0) {
      // Stored before it is filled, so that a later failure frees it with the rest of the input.
      ci->entries[nent - 1] = e;
      auto term = [&](int32_t r, int32_t c, double v) {
        // Only the row needs a test, since the column comes from a loop that ends at or before
        // ncols.
        if (r < 0 || r >= ncols) return;
        const double s = 0.5 * sg * v;
        if (std::fabs(s) <= kDrop) return;
        // A fixed column's terms leave the objective: its reduced cost then
        // lacks its share of Qx, which no record carries back, so the
        // duals go off as for the constraints' terms; duals forced (2)
        // keep the terms.
        if (primal && keep != 2) {
          const bool fr = U[r] - L[r] <= 1e-10, fc = U[c] - L[c] <= 1e-10;
          if (fr && fc) {
            // The constant and objadd keep the objective's own sign, without sg, while the entry's
            // terms carry it.
            ci->objconst += 0.5 * v * L[r] * L[c];
            duals_off(ps, keep);
            return;
          }
          if (fr || fc) {
            // Each stored entry gives its half: with 4 stored on both sides of the diagonal and x
            // fixed at 3, each adds 6 to y's cost, 12 together, which is the 4xy of x'Qx/2.
            ci->objadd[fr ? c : r] += 0.5 * v * L[fr ? r : c];
            duals_off(ps, keep);
            return;
          }
        }
        e->quadrow[e->quadcnt] = r;
        e->quadcol[e->quadcnt] = c;
        e->quadval[e->quadcnt++] = s;
      };
      for (int32_t j = 0; j < nq; ++j) {
        if (Q->diagonal) {
          if (Q->diag[j] != 0.0) term(j, j, Q->diag[j]);
          continue;
        }
        for (int64_t p = Q->beg[j], pe = p + Q->cnt[j]; p < pe; ++p) term(Q->rowind[p], j, Q->val[p]);
      }
      work += uint64_t(cnt);
      status = qcon_normalize(env, e, 0);
      if (status == 0 && e->quadcnt > 0) {
        // Terms summed to nothing are dropped.
        int64_t kept = 0;
        for (int64_t t = 0; t < e->quadcnt; ++t) {
          // Compacts in place; kept is at most t, so no term is overwritten before it is read.
          if (std::fabs(e->quadval[t]) <= kDrop) continue;
          e->quadrow[kept] = e->quadrow[t];
          e->quadcol[kept] = e->quadcol[t];
          e->quadval[kept++] = e->quadval[t];
        }
        e->quadcnt = kept;
      }
      if (status == 0) {
        if (e->quadcnt == 0) {
          // The objective's entry is the last one, so lowering the count removes it without moving
          // the others.
          qcon_free(env, &ci->entries[nent - 1]);
          --ci->nentries;
        } else {
          ci->objentry = nent - 1;
        }
      }
    }
  }
  w.release(a);
  detmt_charge(env, work);
  if (status != 0) {
    socppre_freeinput(env, &ci);
    return status;
  }
  *out = ci;
  return 0;
}

// The result points into buf. The name is copied there before dflt goes out of scope, and is cut
// at 255 characters, so 258 bytes with quotes and terminator are enough.
const char *socppre_entryname(const ZLVLP *lp, int32_t k, const ConeInput *ci, char *buf,
                              size_t bufsize) {
  if (k == ci->objentry) {
    std::snprintf(buf, bufsize, "objective");
    return buf;
  }
  char dflt[16];
  std::snprintf(buf, bufsize, "'%.255s'", socpqry_qconstrname(lp, k, dflt));
  return buf;
}

// Tells convexity from the factor's columns. A part that is not convex is no error: the status is
// 0 and *convex stays 0. With coneok set, a single pair of columns is accepted as the head of a
// cone; without it a pair means not convex.
int socppre_isconvex(ZLVENV *env, QConstr *q, int32_t ncols, int32_t *colmap, int64_t *count,
                     int coneok, int *convex) {
  (void)ncols;
  *convex = 0;
  int s = socpfact_factor(env, q, -1, colmap, count, 1.0);
  if (s != 0) return s;
  const SparseFactor *f = q->factor;
  if (factor_not_convex(f)) return 0;
  const int32_t n = q->order;
  double *vals = alloc_zero<double>(env->allocator, std::max(n, 1));
  if (vals == nullptr) return 1001;
  DetClock *clock = detmt_env_clock(env);
  int heads = 0;
  bool ok = true;
  for (int32_t i = 0; i < n && ok; ++i) {
    int32_t cnt = 0;
    const int32_t *rows = nullptr;
    const int64_t p = socpfact_getcolumn(q, i, &cnt, &rows, vals, clock);
    // A partner index equal to the order means the column stands alone, and then its first value
    // must not be negative beyond 1e-10.
    if (p == n) {
      if (cnt > 0 && vals[0] < -1e-10) ok = false;
    } else if (p >= i) {
      // A pair shows up at both of its columns but is counted at the first one only; a column
      // paired with itself counts once as well.
      ++heads;
      if (heads > 1 || !coneok) ok = false;
    }
  }
  zlvsys_free(env->allocator, &vals);
  *convex = ok ? 1 : 0;
  return 0;
}

// Gives each entry a kind and estimates the size of the cone form. An infeasible entry ends with
// 1117, one that fits no convex form with -5002 and a message. With binconv the entries themselves
// may be changed, so ci is both input and output.
int socppre_classify(ZLVENV *env, ZLVLP *lp, const double *lb, const double *ub, int binconv,
                     ConeInput *ci, PresolveState *ps, int *objcone) {
  if (objcone != nullptr) *objcone = 0;
  Allocator *a = env->allocator;
  const LpData *d = lp->lpdata;
  const int32_t n = ci->ncols;
  const double *L = lb != nullptr && ub != nullptr ? lb : d->lb;
  int32_t display = 0;
  int status = zlvparams_get_int(env, ZLV_PARAM_BARDISPLAY, &display);
  if (status != 0) return status;
  // The display parameter is switched off for the duration of the call. From here on errors must
  // leave through the end of the function, where it is set back; an early return would leave it at
  // 0 and leak the work arrays.
  if (display != 0) status = zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, 0);
  if (status != 0) return status;
  double feastol = 1e-6;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &feastol);
  int32_t h1100 = 0;
  zlvparams_get_int(env, 1100, &h1100);
  int32_t *used = alloc_zero<int32_t>(a, n);
  int32_t *colmap = alloc_zero<int32_t>(a, n);
  int64_t *count = alloc_zero<int64_t>(a, n);
  int32_t *pos = binconv ? alloc_zero<int32_t>(a, n) : nullptr;
  if (pos != nullptr) std::fill(pos, pos + n, -1);
  double *vals = nullptr;
  int64_t valcap = 0;
  if (used == nullptr || colmap == nullptr || count == nullptr || (binconv && pos == nullptr))
    status = 1001;
  ci->nlinear = 0;
  ci->conesize = 0;
  ci->newcols = ci->newrows = 0;
  ci->nzest = 0;
  int64_t newvars = 0, linpart = 0;
  uint64_t work = 0;
  int32_t rejected = -1;
  for (int32_t k = 0; k < ci->nentries && status == 0 && rejected < 0; ++k) {
    bool isobj = k == ci->objentry;
    QConstr *q = ci->entries[k];
    bool diagonal = true;
    for (int64_t t = 0; t < q->quadcnt && diagonal; ++t) diagonal = q->quadrow[t] == q->quadcol[t];
    if (binconv) {
      int changed = 0;
      status = socppre_binconvexify(env, lp, lb, ub, ci, k, isobj ? 1 : 0, diagonal ? 1 : 0, colmap,
                                    count, pos, &changed);
      if (status != 0) break;
      // Read again from ci, so that the entry classified is the one that stands there after the
      // call.
      q = ci->entries[k];
      if (changed) {
        if (ps != nullptr) ps->no_qcp_duals = 1;
        diagonal = true;
        for (int64_t t = 0; t < q->quadcnt && diagonal; ++t)
          diagonal = q->quadrow[t] == q->quadcol[t];
      }
      // An objective left without quadratic terms stops being the objective entry and is handled
      // below like a constraint without them.
      if (isobj && q->quadcnt == 0) {
        ci->objentry = -1;
        isobj = false;
      }
    }
    work += uint64_t(q->quadcnt) + uint64_t(q->lincnt);
    ci->size[k] = 0;
    const bool equality = q->sense == 'E';
    if (q->quadcnt == 0) {
      if (q->lincnt == 0) {
        // Nothing is left but 0 <= rhs, or 0 = rhs. With a tolerance of 1e-6, rhs -0.5 is
        // infeasible, while -1e-9 passes as redundant.
        if (q->rhs < -feastol || (equality && q->rhs > feastol)) {
          if (ps != nullptr) ps->no_qcp_duals = 1;
          status = 1117;
          break;
        }
        ci->kind[k] = CONEIN_REDUNDANT;
      } else {
        ci->kind[k] = CONEIN_LINEAR;
        for (int32_t t = 0; t < q->lincnt; ++t) ++ci->colcount[q->linind[t]];
        ++ci->newrows;
      }
      // Redundant entries are counted here too, though only linear ones add a row.
      ++ci->nlinear;
      continue;
    }
    // An equality with a quadratic part left bounds no convex set.
    if (equality) {
      rejected = k;
      break;
    }
    const bool lin = q->lincnt > 0;
    if (diagonal) {
      int heads = 0;
      bool unit = true;
      for (int64_t t = 0; t < q->quadcnt; ++t) {
        const double v = q->quadval[t];
        // A negative square is a head only if its column cannot go below zero. x^2 <= y^2 with y
        // of either sign is not convex, so such a column counts as two heads and fails the next
        // test by itself.
        if (v < 0.0) heads += L[q->quadcol[t]] < -1e-10 ? 2 : 1;
        if (std::fabs(std::fabs(v) - 1.0) > 1e-13) unit = false;
      }
      // A head also rules out a linear part, a positive rhs and the objective: x^2 - y^2 <= 1 with
      // y >= 0 is not convex, while rhs -1 is accepted.
      if (heads > 1 || (heads == 1 && (lin || q->rhs > 0.0 || isobj))) {
        rejected = k;
        break;
      }
      ci->size[k] = q->quadcnt;
      if (unit && heads == 1 && !lin && q->rhs == 0.0) {
        ci->kind[k] = CONEIN_PURE;
        for (int64_t t = 0; t < q->quadcnt; ++t) {
          const int32_t j = q->quadcol[t];
          // A column can stand in one cone directly. Each further cone needs a new column for it,
          // plus an entry in the row that links the two; entry order decides which cone gets the
          // original.
          if (used[j] != 0) {
            ++newvars;
            ++ci->colcount[j];
          }
        }
        for (int64_t t = 0; t < q->quadcnt; ++t) used[q->quadcol[t]] = 1;
      } else {
        ci->kind[k] = CONEIN_SCALED;
        for (int64_t t = 0; t < q->quadcnt; ++t) {
          const int32_t j = q->quadcol[t];
          const double v = q->quadval[t];
          // Only an exact coefficient of 1 or -1 lets a column enter unscaled. In 4x^2 + y^2 <= 9,
          // x needs a new column while y is taken directly if no earlier cone has it.
          if ((v == 1.0 || v == -1.0) && used[j] == 0) {
            used[j] = 1;
          } else {
            ++newvars;
            ++ci->colcount[j];
          }
        }
      }
    } else {
      ci->kind[k] = CONEIN_FACTORED;
      status = socpfact_factor(env, q, k, colmap, count, 1.0);
      if (status != 0) break;
      const SparseFactor *f = q->factor;
      if (factor_not_convex(f)) {
        rejected = k;
        break;
      }
      const int32_t order = q->order;
      // The value buffer is shared by all factored entries and replaced only when a larger order
      // comes.
      if (order > valcap) {
        zlvsys_free(a, &vals);
        valcap = order;
        vals = alloc_zero<double>(a, valcap);
        if (vals == nullptr) {
          status = 1001;
          break;
        }
      }
      int heads = 0;
      DetClock *clock = detmt_env_clock(env);
      for (int32_t i = 0; i < order && rejected < 0; ++i) {
        int32_t cnt = 0;
        const int32_t *rows = nullptr;
        const int64_t p = socpfact_getcolumn(q, i, &cnt, &rows, vals, clock);
        const bool paired = p != order;
        if (!paired) {
          if (cnt > 0 && vals[0] < -1e-10) rejected = k;
        } else {
          // The conditions on a head in the diagonal case apply to a pair as well.
          if (isobj || q->rhs > 0.0 || lin) rejected = k;
          // Each column of a pair checks its partner's lower bound, so that
          // both columns of a rotated cone must be nonnegative.
          if (p >= i) ++heads;
          if (L[q->factorcols[p]] < -1e-10) ++heads;
          // Over the two columns of a pair with nonnegative lower bounds the count reaches 1. One
          // bound below -1e-10 makes it 2 and rejects the entry, as does a second pair.
          if (heads > 1) rejected = k;
        }
        if (rejected >= 0) break;
        // An unpaired column with a zero pivot adds nothing to the cone and gets no new column.
        if (cnt > 0 && (paired || vals[0] > 0.0)) {
          ++ci->size[k];
          ++newvars;
          // Each of the two new columns of a pair takes an entry in both original columns, so a
          // pair adds four in all. Otherwise each row of the factor column gets one.
          if (paired && p != i) {
            ++ci->colcount[q->factorcols[i]];
            ++ci->colcount[q->factorcols[p]];
          } else {
            for (int32_t t = 0; t < cnt; ++t) ++ci->colcount[q->factorcols[rows[t]]];
          }
        }
        work += uint64_t(cnt);
      }
      if (rejected >= 0) break;
    }
    if (lin && (ci->kind[k] == CONEIN_FACTORED || ci->kind[k] == CONEIN_SCALED)) {
      // A linear part enters the cone through two more columns. Pure entries cannot get here with
      // one, as that kind requires that there is no linear part.
      newvars += 2;
      ci->size[k] += 2;
      for (int32_t t = 0; t < q->lincnt; ++t) ci->colcount[q->linind[t]] += (h1100 & 1) ? 2 : 1;
      ++linpart;
    }
  }
  // The entry's own name goes into the message, and duals are off because no cone form will be
  // built.
  if (status == 0 && rejected >= 0) {
    if (ps != nullptr) ps->no_qcp_duals = 1;
    char name[300];
    socppre_entryname(lp, rejected, ci, name, sizeof name);
    if (const char *fmt = error_format(env, 5002)) message_printf(env, env_error_channel(env), fmt, name);
    status = -5002;
  }
  // The totals are formed only for a complete pass; after an error the partial counts must not be
  // used.
  if (status == 0) {
    int objc = 0;
    if (ci->objentry >= 0) {
      newvars += 2;
      ci->size[ci->objentry] += 2;
      linpart += 2;
      objc = 1;
    }
    if (objcone != nullptr) *objcone = objc;
    ci->newcols = int32_t(std::min<int64_t>(newvars + objc, 2147483647));
    // newrows has held just the linear rows so far; one row per new column is added. With 3 new
    // columns, one linear row and a quadratic objective, newvars becomes 5, newcols 6 and newrows
    // 6. Both are capped at the 32-bit limit.
    ci->newrows = int32_t(std::min<int64_t>(newvars + ci->newrows, 2147483647));
    // One entry for each new column, the linear parts' extras, and what was counted for the
    // original columns.
    uint64_t nz = uint64_t(linpart) + uint64_t(newvars);
    for (int32_t j = 0; j < n; ++j) nz += ci->colcount[j];
    ci->nzest = int64_t(nz);
    for (int32_t k = 0; k < ci->nentries; ++k) ci->conesize += ci->size[k];
    work += uint64_t(n) + uint64_t(ci->nentries);
  }
  zlvsys_free(a, &used);
  zlvsys_free(a, &colmap);
  zlvsys_free(a, &count);
  zlvsys_free(a, &pos);
  zlvsys_free(a, &vals);
  detmt_charge(env, work);
  if (display != 0) {
    // Set back after failures too; an earlier error keeps precedence over one from this call.
    const int r = zlvparams_set_int(env, ZLV_PARAM_BARDISPLAY, display);
    if (status == 0) status = r;
  }
  return status;
}
