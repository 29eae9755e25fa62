/*
 * Factors the matrix of one quadratic constraint and hands out the columns of the factor.
 * socpfact_factor expands the entries to a full symmetric matrix, numbers its columns locally,
 * turns negative head entries positive, and then runs ordering, symbolic analysis and numeric
 * factorization. The numeric step gets its values through socpfact_colvalues, which finds the
 * matrix in the request's qcdata. socpfact_getcolumn needs a finished factor and puts the head's
 * sign back. A constraint that already has a factor is left alone, so socpfact_freefactor must
 * come before factoring it again.
 */
#include "zelvo/qp/socpfact.h"

#include <algorithm>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/barorder.h"
#include "zelvo/barrier/barsymbo.h"
#include "zelvo/barrier/edfactor.h"
#include "zelvo/barrier/barengin.h"
#include "zelvo/barrier/edinit.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  uint64_t bytes = 0;
  // A negative count or an overflowing size gives null. A zero count still asks for 16 bytes, so
  // callers can read null as out of memory.
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), uint64_t(n))) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes > 0 ? size_t(bytes) : 16));
}

// The matrix by local column for the engine: entries of local column l at
// beg[l] .. beg[l+1]-1, rows as local indices.
struct LocalMatrix {
  int32_t k = 0;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr;
  int32_t *row = nullptr;
  double *val = nullptr;
  // Holds 0..k-1 and serves as both index lists that the ordering and the symbolic step take,
  // since the matrix is already in local numbering.
  int32_t *ident = nullptr;
  void release(Allocator *a) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &row);
    zlvsys_free(a, &val);
    zlvsys_free(a, &ident);
  }
};

// The pointers are borrowed and the object lives on the stack of socpfact_factor, so it is valid
// only during the numeric factorization.
struct NumericContext {
  const LocalMatrix *m;
  const SparseFactor *f;
  double scale;
};

}  // namespace

// Position p is mapped to local column perm[p], and each row goes through iperm to its factor
// position. With perm = {2, 0, 1}, position 0 loads local column 2 and its diagonal lands in v[0].
// Values are assigned, not added, so a column must hold each row once.
void socpfact_colvalues(const FactorRequest *req, int32_t p, double *v, DetClock *clock) {
  const auto *c = static_cast<const NumericContext *>(req->qcdata);
  const LocalMatrix *m = c->m;
  const int32_t l = c->f->perm[p];
  for (int64_t e = m->beg[l]; e < m->beg[l] + m->cnt[l]; ++e)
    v[c->f->iperm[m->row[e]]] = m->val[e] * c->scale;
  if (clock != nullptr) detclock_charge(clock, uint64_t(m->cnt[l]) + 1);
}

void socpfact_freework(ZLVENV *env, QConstr *q) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &q->fullrow);
  zlvsys_free(a, &q->fullcol);
  zlvsys_free(a, &q->fullval);
  zlvsys_free(a, &q->distinct);
  q->fullcnt = 0;
  // The factor's work arrays go too. The engine reads the columns of L from
  // the factor's values, row lists, counts, starts and panel map, and the
  // release walks the supernode map: those stay with the permutations.
  if (SparseFactor *f = q->factor) {
    Allocator *fa = barinit_alloc(env);
    zlvsys_free(fa, &f->updbeg);
    zlvsys_free(fa, &f->updsrc);
    zlvsys_free(fa, &f->updpos);
    zlvsys_free(fa, &f->pivots);
    zlvsys_free(fa, &f->diag);
    zlvsys_free(fa, &f->taskbeg);
    zlvsys_free(fa, &f->taskend);
    zlvsys_free(fa, &f->done);
    zlvsys_free(fa, &f->posspace);
    zlvsys_free(fa, &f->idxspace);
    zlvsys_free(fa, &f->workspace);
  }
}

void socpfact_freefactor(ZLVENV *env, QConstr *q) {
  if (q->factor != nullptr) barinit_factor_free(env, &q->factor);
  // Both arrays describe columns of this factor and outlive socpfact_freework, so they are
  // released together with it.
  zlvsys_free(env->allocator, &q->headmap);
  zlvsys_free(env->allocator, &q->factorcols);
}

// count must be zero at the constraint's columns on entry and is zero there again on return.
// colmap is overwritten at those columns and not restored. Returns 0, 1001 when an allocation here
// fails, or the status of the failing factorization step.
int socpfact_factor(ZLVENV *env, QConstr *q, int32_t tag, int32_t *colmap, int64_t *count,
                    double scale) {
  if (q->factor != nullptr) return 0;
  q->tag = tag;
  q->scale = scale;
  Allocator *a = env->allocator;
  const int64_t nq = q->quadcnt;
  uint64_t work = 0;
  // Counting pass: the distinct columns in order of appearance.
  int32_t *list = alloc_n<int32_t>(a, 2 * nq);
  if (list == nullptr) return 1001;
  int64_t nlist = 0, full = 0;
  for (int64_t t = 0; t < nq; ++t) {
    const int32_t r = q->quadrow[t], c = q->quadcol[t];
    if (count[c] == 0) list[nlist++] = c;
    ++count[c];
    // An off-diagonal entry stands for two matrix entries: (0,0) and (1,0) give count[0] = 2,
    // count[1] = 1 and full = 3.
    if (r == c) {
      ++full;
    } else {
      if (count[r] == 0) list[nlist++] = r;
      ++count[r];
      full += 2;
    }
  }
  work += uint64_t(nq);
  int s = 0;
  // When full equals nq every entry is diagonal, and the constraint's own arrays are used without
  // a copy.
  if (nq == 0 || full != nq) {
    q->fullrow = alloc_n<int32_t>(a, full);
    q->fullcol = alloc_n<int32_t>(a, full);
    q->fullval = alloc_n<double>(a, full);
    if (q->fullrow == nullptr || q->fullcol == nullptr || q->fullval == nullptr) s = 1001;
    if (s == 0) {
      int64_t at = 0;
      // Counts turn into start offsets, in order of first appearance: 2 and 1 become 0 and 2.
      // place then advances them as write cursors, which leaves the entries of each column
      // contiguous.
      for (int64_t i = 0; i < nlist; ++i) {
        const int64_t c = count[list[i]];
        count[list[i]] = at;
        at += c;
      }
      auto place = [&](int32_t col, int32_t row, double v) {
        const int64_t e = count[col]++;
        q->fullrow[e] = row;
        q->fullcol[e] = col;
        q->fullval[e] = v;
      };
      for (int64_t t = 0; t < nq; ++t) {
        const int32_t r = q->quadrow[t], c = q->quadcol[t];
        if (r == c) {
          place(c, r, q->quadval[t]);
        } else {
          // The coefficient is split over both triangles: 4 at (1,0) is stored as 2 at (1,0) and 2
          // at (0,1).
          place(c, r, q->quadval[t] / 2);
          place(r, c, q->quadval[t] / 2);
        }
      }
      q->fullcnt = full;
      work += uint64_t(full);
    }
  }
  // This runs before the status check so that count is cleared after a failed allocation too.
  for (int64_t i = 0; i < nlist; ++i) count[list[i]] = 0;
  zlvsys_free(a, &list);
  if (s != 0) return s;

  // Local columns: runs of equal column index.
  const bool has_full = q->fullcol != nullptr;
  const int64_t ne = has_full ? q->fullcnt : nq;
  const int32_t *ecol = has_full ? q->fullcol : q->quadcol;
  const int32_t *erow = has_full ? q->fullrow : q->quadrow;
  const double *eval = has_full ? q->fullval : q->quadval;
  int32_t k = 0;
  for (int64_t e = 0; e < ne; ++e)
    if (e == 0 || ecol[e] != ecol[e - 1]) ++k;
  q->order = k;
  q->distinct = alloc_n<int32_t>(a, k);
  if (q->distinct == nullptr) return 1001;
  for (int64_t e = 0, l = -1; e < ne; ++e)
    if (e == 0 || ecol[e] != ecol[e - 1]) {
      q->distinct[++l] = ecol[e];
      colmap[ecol[e]] = int32_t(l);
    }

  // Heads: a column whose single entry is not positive.
  if (has_full) {
    q->headmap = alloc_n<int64_t>(a, k);
    if (q->headmap == nullptr) return 1001;
    std::fill(q->headmap, q->headmap + k, -1);
    for (int64_t e = 0; e < full; ++e) {
      const int32_t l = colmap[q->fullcol[e]];
      // For now headmap holds the index of a column's single nonpositive entry, or full once a
      // positive or second entry is seen.
      q->headmap[l] = q->fullval[e] > 0 || q->headmap[l] != -1 ? full : e;
    }
    for (int32_t l = 0; l < k; ++l) {
      const int64_t e = q->headmap[l];
      if (e == full) {
        q->headmap[l] = k;
      } else if (colmap[q->fullrow[e]] == l) {
        q->headmap[l] = l;
        q->fullval[e] = -q->fullval[e];
      } else {
        const int32_t t = colmap[q->fullrow[e]];
        // Columns before l already hold final values, where k means no head, while later ones
        // still hold the marks of the first pass, where full means that. Hence the two
        // comparisons.
        if ((t < l && q->headmap[t] == k) || (t > l && q->headmap[t] == full)) {
          q->headmap[l] = k;
        } else {
          // Two columns coupled only to each other are heads of one another. An entry of -2 gives
          // halves of -1; each moves to its own diagonal as +1, and headmap records the partner.
          q->headmap[l] = t;
          q->fullrow[e] = q->fullcol[e];
          q->fullval[e] = -q->fullval[e];
        }
      }
    }
    work += uint64_t(full) + uint64_t(k);
  }

  LocalMatrix m;
  m.k = k;
  m.beg = alloc_n<int64_t>(a, int64_t(k) + 1);
  m.cnt = alloc_n<int32_t>(a, k);
  m.row = alloc_n<int32_t>(a, ne);
  m.val = alloc_n<double>(a, ne);
  m.ident = alloc_n<int32_t>(a, k);
  if (!m.beg || !m.cnt || !m.row || !m.val || !m.ident) {
    m.release(a);
    return 1001;
  }
  for (int32_t l = 0; l < k; ++l) {
    m.cnt[l] = 0;
    m.ident[l] = l;
  }
  // ecol, erow and eval point into the full arrays when those exist, so the head changes made
  // above are picked up here.
  for (int64_t e = 0; e < ne; ++e) {
    const int32_t l = colmap[ecol[e]];
    if (m.cnt[l] == 0) m.beg[l] = e;
    m.row[e] = colmap[erow[e]];
    m.val[e] = eval[e];
    ++m.cnt[l];
  }
  detmt_charge(env, work + uint64_t(ne));

  // The memory emphasis is off while the factor is made.
  int32_t emphasis = 0;
  zlvparams_get_int(env, ZLV_PARAM_MEMORYEMPHASIS, &emphasis);
  if (emphasis != 0) zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, 0);
  // As many workers as a parallel run would get.
  s = barinit_factor_new(env, &q->factor, k, k, 0, std::max(par_threads_wanted(env), 1));
  SparseFactor *f = q->factor;
  // Each step runs only if the ones before it succeeded, so a failure still reaches the restored
  // parameter and the release below.
  if (s == 0 && k > 0)
    s = barorder_order_q(env, k, m.ident, m.beg, m.cnt, m.row, m.ident, f->perm);
  if (s == 0 && k > 0) {
    for (int32_t p = 0; p < k; ++p) f->iperm[f->perm[p]] = p;
    QSymbolic sym{m.ident, m.beg, m.cnt, m.row, m.ident};
    s = barsymbo_report_q(env, f, k, &sym, f->perm, f->iperm);
  }
  if (s == 0 && k > 0) {
    NumericContext ctx{&m, f, scale};
    FactorRequest req;
    req.factor = f;
    req.qcdata = &ctx;
    s = barengin_factor_reset(&req, detmt_env_clock(env));
  }
  if (emphasis != 0) zlvparams_set_int(env, ZLV_PARAM_MEMORYEMPHASIS, emphasis);
  m.release(a);
  if (s != 0) return s;
  q->factorcols = alloc_n<int32_t>(a, k);
  if (q->factorcols == nullptr) return 1001;
  // distinct is freed by the next call, so the original column of each factor position is saved
  // first.
  for (int32_t p = 0; p < k; ++p) q->factorcols[p] = q->distinct[f->perm[p]];
  socpfact_freework(env, q);
  return 0;
}

int64_t socpfact_getcolumn(const QConstr *q, int32_t p, int32_t *count, const int32_t **rows,
                           double *values, DetClock *clock) {
  const SparseFactor *f = q->factor;
  edfactor_column(f->engine, p, count, rows, values);
  if (clock != nullptr) detclock_charge(clock, uint64_t(*count) + 1);
  const int32_t l = f->perm[p];
  // Returning order means that the column is no head. For a head the result is the factor position
  // of its partner, or its own position for a diagonal head, and the first value gets back the
  // sign removed before factoring.
  if (q->headmap == nullptr || q->headmap[l] == q->order) return q->order;
  if (*count > 0) values[0] = -values[0];
  return f->iperm[q->headmap[l]];
}
