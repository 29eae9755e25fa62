// Matrix access of the indefinite solver: the augmented system read from a
// problem (A by columns and by rows, sigma*Q of its QP block, the barrier
// diagonal) or an explicit symmetric matrix of the stand-alone entry set;
// the supernode tree, the pre-assembled blocks, single entries, norms and
// the two products.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/barrier/indefbinsearch.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/barrier/quarn_interface.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// The augmented system of a problem.
struct Kkt {
  // Indices 0..nc-1 of the augmented system are the problem's columns and nc..nc+m-1 its rows.
  // With nc = 5 and m = 3, index 6 is row 1. Off the diagonal the column block holds -sigma*Q, the
  // coupling block holds A, and the row block is empty. A sparse Q is read for columns below ns, a
  // diagonal one for all nc.
  const LpData *d = nullptr;
  const QMatrix *q = nullptr;  // null without a QP block
  int32_t nc = 0, m = 0, ns = 0;
  double sigma = 1.0;
};

// The result only borrows pointers into the problem, so it is cheap to build per call and must not
// outlive the problem's data.
Kkt kkt_of(const IndefMatrixSource *src) {
  Kkt k;
  const LpData *d = src->problem->lpdata;
  k.d = d;
  k.nc = d->wcols;
  k.m = d->rows;
  k.ns = d->cols;
  k.sigma = double(d->objsen);
  if (src->problem->qpdata != nullptr) k.q = src->problem->qpdata->q;
  return k;
}

bool q_sparse(const Kkt &k) { return k.q != nullptr && !k.q->diagonal && k.q->beg != nullptr; }

}  // namespace

// The problem takes precedence over an explicit matrix, and that one over the pre-assembled
// blocks. A source with none of them has order 0.
int32_t indefspmat_source_order(const IndefMatrixSource *src) {
  if (src->problem != nullptr) {
    const LpData *d = src->problem->lpdata;
    return d->wcols + d->rows;
  }
  if (src->explicit_matrix != nullptr) return src->explicit_matrix->n;
  return src->assembled != nullptr ? src->assembled->n : 0;
}

// ---- row-wise A ------------------------------------------------------------------

int indefspmat_transpose_a(ZLVENV *env, IndefMatrixSource *src) {
  // at_val receives copies of the coefficients, not references. After a change to A this has to
  // run again, or indefspmat_assemble_column would build the row-block columns (j >= nc) from old
  // values while the column block already reads the new ones.
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &src->at_start);
  zlvsys_free(a, &src->at_col);
  zlvsys_free(a, &src->at_val);
  if (src->problem == nullptr) return 0;
  const Kkt k = kkt_of(src);
  if (k.m <= 0) return 0;
  // The zeroed array serves first as per-row counters, then as start positions, so no second work
  // array is needed. The extra place holds the end of the last row.
  src->at_start = static_cast<int64_t *>(zlvsys_calloc(a, size_t(k.m) + 1, sizeof(int64_t)));
  if (src->at_start == nullptr) return 1001;
  int64_t nnz = 0;
  for (int32_t j = 0; j < k.nc; ++j)
    for (int64_t p = k.d->matbeg[j]; p < k.d->matend[j]; ++p) {
      const int32_t r = k.d->matind[p];
      // The filling pass applies the same test, so the counts made here match the entries stored
      // there exactly.
      if (r < 0 || r >= k.m) continue;
      ++src->at_start[r];
      ++nnz;
    }
  src->at_col = static_cast<int32_t *>(zlvsys_malloc(a, size_t(nnz > 0 ? nnz : 1) * sizeof(int32_t)));
  src->at_val = static_cast<double *>(zlvsys_malloc(a, size_t(nnz > 0 ? nnz : 1) * sizeof(double)));
  if (src->at_col == nullptr || src->at_val == nullptr) {
    zlvsys_free(a, &src->at_start);
    zlvsys_free(a, &src->at_col);
    zlvsys_free(a, &src->at_val);
    return 1001;
  }
  int64_t *st = src->at_start;
  // Starts from the end, filled forwards, then shifted back one place.
  st[k.m] = nnz;
  // The walk down turns counts into starts in place. Counts 2, 0, 1 give nnz = 3 at st[3], then
  // st[2] = 2, st[1] = 2 and st[0] = 0.
  for (int32_t r = k.m - 1; r >= 0; --r) st[r] = st[r + 1] - st[r];
  for (int32_t j = 0; j < k.nc; ++j)
    for (int64_t p = k.d->matbeg[j]; p < k.d->matend[j]; ++p) {
      const int32_t r = k.d->matind[p];
      if (r < 0 || r >= k.m) continue;
      // The start doubles as the row's write cursor. Since j only rises, the column indices within
      // each row come out in ascending order.
      const int64_t at = st[r]++;
      src->at_col[at] = j;
      src->at_val[at] = k.d->matval[p];
    }
  // After filling, every st[r] has moved on to the start of row r+1, so one shift restores the
  // starts: 2, 2, 3 becomes 0, 2, 2, 3. It must run from the top down, or each value would be
  // overwritten before it is moved.
  for (int32_t r = k.m; r > 0; --r) st[r] = st[r - 1];
  st[0] = 0;
  detclock_charge(detmt_env_clock(env), uint64_t(2 * nnz + k.m));
  return 0;
}

// ---- supernode tree --------------------------------------------------------------

int indefspmat_build_tree(ZLVENV *env, int32_t nsuper, IndefSupernode **sn, int32_t *super_of,
                          int32_t mode) {
  uint64_t work = 0;
  // Mode 1 rebuilds super_of and the update lists from the supernodes' current pivots and leaves
  // parent alone. Mode 0 takes super_of as given and sets the parents. This loop has to finish
  // before the next one starts, because a supernode pushes itself onto lists of other supernodes,
  // and a later reset would drop it again.
  if (mode == 1) {
    for (int32_t s = 0; s < nsuper; ++s) {
      IndefSupernode *t = sn[s];
      for (int32_t k = 0; k < t->npiv; ++k) super_of[t->cols[k]] = s;
      const int st = indefdependset_list_reset(env, t->updaters, 16);
      if (st != 0) return st;
      work += uint64_t(t->npiv);
    }
  }
  for (int32_t s = 0; s < nsuper; ++s) {
    IndefSupernode *t = sn[s];
    const int32_t no = t->nrows - t->npiv;
    int32_t prev = -1;
    for (int32_t k = 0; k < no; ++k) {
      const int32_t owner = super_of[t->rows[k]];
      // Neighbouring rows often belong to the same supernode, so a run of them is handled once.
      if (owner == prev) continue;
      prev = owner;
      IntList *l = sn[owner]->updaters;
      if (indefdependset_list_last_is(l, s) != 0) {
        const int st = indefdependset_list_push(env, l, s);
        if (st != 0) return st;
      }
    }
    work += uint64_t(no);
    // The parent is the owner of the first row below the pivots: with rows 5, 7, 9 and super_of[5]
    // = 3 it is supernode 3. A supernode without such rows is a root and gets -1.
    if (mode == 0) t->parent = no > 0 ? super_of[t->rows[0]] : -1;
  }
  detclock_charge(detmt_env_clock(env), work);
  return 0;
}

int indefspmat_build_tree_rec(ZLVENV *env, IndefSpMat *sp, int32_t mode) {
  // A task plan depends on the update lists and parents, so clearing the state makes the next
  // threaded run plan again.
  sp->plan_state = 0;
  return indefspmat_build_tree(env, sp->nsuper, sp->sn, sp->super_of, mode);
}

int indefspmat_copy_update_lists(ZLVENV *env, IndefSpMat *sp) {
  // The waits lists are read by the threaded tasks, which must wait for every listed descendant
  // even when the updaters list has become shorter than its copy. A single thread runs the
  // supernodes in index order and needs no copy.
  if (sp->nthreads == 1) return 0;
  uint64_t work = uint64_t(sp->nsuper);
  int st = 0;
  for (int32_t s = 0; s < sp->nsuper && st == 0; ++s) {
    IndefSupernode *t = sp->sn[s];
    if (t->waits == nullptr) continue;
    st = indefdependset_list_copy(env, t->waits, t->updaters);
    work += uint64_t(t->waits->count);
  }
  detclock_charge(detmt_env_clock(env), work);
  return st;
}

// ---- columns and entries -----------------------------------------------------------

void indefspmat_assemble_column(const IndefMatrixSource *src, double *column, int32_t j,
                                const int32_t *map, int32_t withq, DetClock *clock) {
  // Adds matrix column j into a dense column through map, which gives the target place of each
  // matrix index or -1 to drop it. The caller supplies a zeroed column, since values are added,
  // and for a problem source map[j] itself must not be negative, since the diagonal is stored
  // without a test.
  uint64_t work = 1;
  if (src->problem == nullptr) {
    const QuarnMatrix *h = src->explicit_matrix;
    if (h == nullptr) return;
    // The explicit matrix keeps each off-diagonal entry once. The first arrays give the part of
    // column j that includes the diagonal, the t arrays the rest of it from the other triangle, so
    // both loops together see the full symmetric column.
    for (int64_t p = h->colptr[j]; p < h->colptr[j + 1]; ++p) {
      const int32_t r = map[h->rowind[p]];
      if (r >= 0) column[r] += h->values[p];
    }
    for (int64_t p = h->tcolptr[j]; p < h->tcolptr[j + 1]; ++p) {
      const int32_t r = map[h->trowind[p]];
      if (r >= 0) column[r] += h->tvalues[p];
    }
    detclock_charge(clock, work + uint64_t(h->colptr[j + 1] - h->colptr[j]) +
                               uint64_t(h->tcolptr[j + 1] - h->tcolptr[j]));
    return;
  }
  const Kkt k = kkt_of(src);
  column[map[j]] += src->diag[j];
  if (j < k.nc) {
    if (withq && k.q != nullptr) {
      if (k.q->diagonal) {
        // Q enters with a minus sign: a barrier diagonal of -3, sigma = 1 and a Q entry of 2 give
        // -5. Single entries, the cached diagonal and the products use the same sign and must stay
        // in step with this.
        column[map[j]] -= k.sigma * k.q->diag[j];
      } else if (j < k.ns && k.q->beg != nullptr) {
        const int64_t b = k.q->beg[j];
        for (int64_t p = b; p < b + k.q->cnt[j]; ++p) {
          const int32_t r = map[k.q->rowind[p]];
          if (r >= 0) column[r] -= k.q->val[p] * k.sigma;
        }
        work += uint64_t(k.q->cnt[j]);
      }
    }
    for (int64_t p = k.d->matbeg[j]; p < k.d->matend[j]; ++p) {
      const int32_t r = map[k.nc + k.d->matind[p]];
      if (r >= 0) column[r] += k.d->matval[p];
    }
    // Columns of the row block come from the row-wise copy of A. Without that copy such a column
    // receives only its diagonal.
    work += uint64_t(k.d->matend[j] - k.d->matbeg[j]);
  } else if (src->at_start != nullptr) {
    const int32_t row = j - k.nc;
    for (int64_t p = src->at_start[row]; p < src->at_start[row + 1]; ++p) {
      const int32_t r = map[src->at_col[p]];
      if (r >= 0) column[r] += src->at_val[p];
    }
    work += uint64_t(src->at_start[row + 1] - src->at_start[row]);
  }
  detclock_charge(clock, work);
}

double indefspmat_get_entry(const IndefMatrixSource *src, int32_t a, int32_t b, int32_t withq,
                            DetClock *clock) {
  // a and b are positions in the elimination order, and perm turns them into matrix indices.
  // Ordering the pair lets symmetry serve both triangles by reading column i only, with i <= j.
  const int32_t ia = src->perm[a], ib = src->perm[b];
  const int32_t i = std::min(ia, ib), j = std::max(ia, ib);
  if (src->problem == nullptr && src->explicit_matrix != nullptr) {
    const QuarnMatrix *h = src->explicit_matrix;
    const int64_t b0 = h->colptr[i];
    // Each explicit column starts with its diagonal. The remaining row indices must ascend for the
    // binary search, which reports a hit by setting nf to 0.
    if (i == j) return h->values[b0];
    const int64_t len = h->colptr[i + 1] - b0 - 1;
    int32_t nf = 1;
    const int32_t at = indefbinsearch_find(j, h->rowind + b0 + 1, int32_t(len), &nf, clock);
    return nf == 0 ? h->values[b0 + 1 + at] : 0.0;
  }
  if (src->problem == nullptr) {
    // Only the pre-assembled blocks remain: find the entry there.
    const IndefAssembledMatrix *am = src->assembled;
    if (am == nullptr) return 0.0;
    // The blocks are indexed by position, so a and b are used here without perm. The earlier
    // position selects the supernode and its column, the later one is searched among its rows.
    // With first pivot 4, lo = 5 and 6 rows, a match at r = 3 reads value 3 + 1*6 = 9.
    const int32_t lo = std::min(a, b), hi = std::max(a, b);
    const int32_t s = am->super_of[lo];
    const int32_t c = lo - am->sn_index[s][0];
    for (int32_t r = 0; r < am->sn_nrows[s]; ++r)
      if (am->sn_index[s][r] == hi) return am->sn_val[s][r + int64_t(c) * am->sn_nrows[s]];
    return 0.0;
  }
  const Kkt k = kkt_of(src);
  double value = i == j ? src->diag[i] : 0.0;
  // Both indices lie in the row block here, where everything off the diagonal is zero.
  if (i >= k.nc) return value;
  uint64_t work = 1;
  if (withq && k.q != nullptr) {
    if (k.q->diagonal) {
      if (i == j) value -= k.q->diag[i] * k.sigma;
    } else if (j < k.ns && k.q->beg != nullptr) {
      const int64_t b0 = k.q->beg[i];
      for (int64_t p = b0; p < b0 + k.q->cnt[i]; ++p)
        if (k.q->rowind[p] == j) {
          value -= k.sigma * k.q->val[p];
          break;
        }
      work += uint64_t(k.q->cnt[i]);
    }
  }
  // An index in the row block names row j - nc: for nc = 5, the pair i = 2, j = 6 is the entry of
  // A in column 2, row 1.
  if (j >= k.nc) {
    for (int64_t p = k.d->matbeg[i]; p < k.d->matend[i]; ++p)
      if (k.d->matind[p] == j - k.nc) {
        value += k.d->matval[p];
        break;
      }
    work += uint64_t(k.d->matend[i] - k.d->matbeg[i]);
  }
  detclock_charge(clock, work);
  return value;
}

// ---- pre-assembly ------------------------------------------------------------------

int indefspmat_assemble(ZLVENV *env, IndefSpMat *sp) {
  Allocator *a = alloc_of(env);
  IndefMatrixSource *src = sp->source;
  const int32_t ns = sp->nsuper, n = sp->n;
  int64_t rows = 0, vals = 0;
  for (int32_t s = 0; s < ns; ++s) {
    const int64_t r = sp->sn[s]->nrows, c = sp->sn[s]->npiv;
    // Each sum and product is tested before it is formed, because signed overflow would be
    // undefined. The c > 0 test also avoids dividing by zero for a supernode without pivots.
    if (rows > INT64_MAX - r || (c > 0 && r > INT64_MAX / c) || vals > INT64_MAX - r * c) return 1001;
    rows += r;
    vals += r * c;
  }
  uint64_t bytes = 0;
  if (zlvsys_size_sum(&bytes, 8, sizeof(int32_t), n, sizeof(int32_t), ns, sizeof(int32_t), ns,
                      sizeof(int32_t *), ns, sizeof(int32_t *), ns, sizeof(double *), ns,
                      sizeof(int32_t), rows, sizeof(double), vals) == 0)
    return 1001;
  auto *am = static_cast<IndefAssembledMatrix *>(zlvsys_calloc(a, 1, sizeof(IndefAssembledMatrix)));
  if (am == nullptr) return 1001;
  // The values must start at zero, since indefspmat_assemble_column adds to them. All arrays of
  // the record live in this one block, so releasing mem releases them together.
  am->mem = zlvsys_calloc(a, 1, size_t(bytes) + 16);
  int32_t *map = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * sizeof(int32_t)));
  if (am->mem == nullptr || map == nullptr) {
    zlvsys_free(a, &am->mem);
    zlvsys_free(a, &am);
    zlvsys_free(a, &map);
    return 1001;
  }
  am->n = n;
  am->nsuper = ns;
  am->shift_q = sp->shift_q;
  char *mem = static_cast<char *>(am->mem);
  uint64_t at = 0;
  auto carve = [&](size_t esz, int64_t cnt) {
    char *q = mem + at;
    at += (esz * uint64_t(cnt > 0 ? cnt : 0) + 15) & ~uint64_t(15);
    return q;
  };
  am->super_of = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), n));
  am->sn_npiv = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ns));
  am->sn_nrows = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), ns));
  am->sn_rowlist = reinterpret_cast<int32_t **>(carve(sizeof(int32_t *), ns));
  am->sn_index = reinterpret_cast<int32_t **>(carve(sizeof(int32_t *), ns));
  am->sn_val = reinterpret_cast<double **>(carve(sizeof(double *), ns));
  am->index_store = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), rows));
  am->value_store = reinterpret_cast<double *>(carve(sizeof(double), vals));
  for (int32_t i = 0; i < n; ++i) map[i] = -1;
  int64_t ri = 0, vi = 0;
  int32_t p = 0;
  DetClock *clk = detmt_env_clock(env);
  uint64_t work = 0;
  for (int32_t s = 0; s < ns; ++s) {
    const IndefSupernode *t = sp->sn[s];
    const int32_t c = t->npiv, r = t->nrows;
    am->sn_npiv[s] = c;
    am->sn_nrows[s] = r;
    am->sn_index[s] = am->index_store + ri;
    am->sn_rowlist[s] = am->sn_index[s] + c;
    am->sn_val[s] = am->value_store + vi;
    ri += r;
    vi += int64_t(r) * c;
    for (int32_t k = 0; k < c; ++k) {
      // Pivots are numbered consecutively across supernodes: pivot counts 2, 1, 3 give positions
      // 0-1, 2 and 3-5. sn_rowlist points just behind them in the same index array, so sn_index
      // covers pivots and lower rows as one list.
      am->sn_index[s][k] = p + k;
      am->super_of[p + k] = s;
    }
    p += c;
    if (r > c) std::memcpy(am->sn_rowlist[s], t->rows, size_t(r - c) * sizeof(int32_t));
    for (int32_t k = 0; k < r; ++k) map[sp->perm[am->sn_index[s][k]]] = k;
    for (int32_t k = 0; k < c; ++k) {
      const int32_t j = sp->perm[am->sn_index[s][k]];
      indefspmat_assemble_column(src, am->sn_val[s] + int64_t(k) * r, j, map, sp->shift_q, clk);
      // Cleared only after its own column, which still needs map[j] for the diagonal. From then on
      // this pivot's row is dropped, so the later columns stay zero above the diagonal and each
      // entry is stored once.
      map[j] = -1;
    }
    // The pivots are already reset, so this returns the whole map to -1 for the next supernode
    // without a sweep over all n indices.
    for (int32_t k = c; k < r; ++k) map[sp->perm[am->sn_index[s][k]]] = -1;
    work += uint64_t(r) * uint64_t(c > 0 ? c : 1);
  }
  detclock_charge(clk, work);
  zlvsys_free(a, &map);
  if (src->assembled != nullptr) {
    zlvsys_free(a, &src->assembled->mem);
    zlvsys_free(a, &src->assembled);
  }
  // The new record replaces the old one only once it is complete, so a failed allocation above
  // leaves the previous blocks in place. The values are a snapshot: indefspmat_assemble_front
  // copies a block whole while the supernode's flags are 0 and its pivot and row counts still
  // match.
  src->assembled = am;
  return 0;
}

// ---- norms and cached diagonal -----------------------------------------------------

void indefspmat_compute_norms(ZLVENV *env, IndefSpMat *sp, int *status) {
  *status = 0;
  // State 0 means the off-diagonal sums are not computed yet, 1 that they are kept and only the
  // diagonal part is redone, and 2 that anorm stands as it is.
  if (sp->norm_state == 2) return;
  const int32_t N = sp->n;
  IndefMatrixSource *src = sp->source;
  DetClock *clk = detmt_env_clock(env);
  uint64_t work = 0;
  if (sp->norm_state == 0) {
    double *s = static_cast<double *>(zlvsys_calloc(alloc_of(env), size_t(N > 0 ? N : 1), sizeof(double)));
    if (s == nullptr) {
      *status = 1001;
      return;
    }
    if (src->problem != nullptr) {
      const Kkt k = kkt_of(src);
      if (sp->shift_q && q_sparse(k)) {
        for (int32_t i = 0; i < k.ns; ++i) {
          const int64_t b = k.q->beg[i];
          // The diagonal of Q is left out because it belongs to the cached diagonal. For the same
          // reason a purely diagonal Q adds nothing to these sums.
          for (int64_t p = b; p < b + k.q->cnt[i]; ++p)
            if (k.q->rowind[p] != i) s[i] += std::fabs(k.q->val[p]);
          work += uint64_t(k.q->cnt[i]);
        }
      }
      for (int32_t j = 0; j < k.nc; ++j) {
        for (int64_t p = k.d->matbeg[j]; p < k.d->matend[j]; ++p) {
          const double v = std::fabs(k.d->matval[p]);
          s[j] += v;
          // One stored entry of A appears twice in the symmetric system, so it counts for its
          // column's sum and for its row's.
          s[k.nc + k.d->matind[p]] += v;
        }
        work += uint64_t(k.d->matend[j] - k.d->matbeg[j]);
      }
    } else if (const QuarnMatrix *h = src->explicit_matrix) {
      for (int32_t j = 0; j < h->n; ++j)
        for (int64_t p = h->colptr[j] + 1; p < h->colptr[j + 1]; ++p) {
          const double v = std::fabs(h->values[p]);
          s[j] += v;
          s[h->rowind[p]] += v;
        }
      work += uint64_t(h->nnz);
    }
    double mx = 0.0;
    for (int32_t p = 0; p < N; ++p) {
      // The sums were gathered by matrix index; offsum is kept by position, like diag, so the two
      // can be added place by place.
      sp->offsum[p] = s[sp->perm[p]];
      mx = std::max(mx, sp->offsum[p]);
    }
    sp->offsum_max = mx;
    sp->norm_state = 1;
    zlvsys_free(alloc_of(env), &s);
  }
  if (!sp->diag_valid) work += indefspmat_refresh_diag(sp);
  double an = 0.0;
  // This is the largest absolute row sum, which by symmetry equals the largest column sum. A
  // diagonal of -4 with off-diagonal magnitudes 1 and 2 counts as 7.
  for (int32_t p = 0; p < N; ++p) an = std::max(an, std::fabs(sp->diag[p]) + sp->offsum[p]);
  sp->anorm = an;
  detclock_charge(clk, work + uint64_t(N));
}

// Refills the diagonal in position order and marks it valid. It charges no clock itself: the
// returned count is left to the caller to charge.
uint64_t indefspmat_refresh_diag(IndefSpMat *sp) {
  const int32_t N = sp->n;
  const IndefMatrixSource *src = sp->source;
  {
    if (src->problem != nullptr) {
      const Kkt k = kkt_of(src);
      for (int32_t p = 0; p < N; ++p) {
        const int32_t i = sp->perm[p];
        double v = src->diag[i];
        if (i < k.nc && sp->shift_q && k.q != nullptr) {
          if (k.q->diagonal) {
            v -= k.sigma * k.q->diag[i];
          } else if (i < k.ns && k.q->beg != nullptr) {
            const int64_t b = k.q->beg[i];
            for (int64_t q = b; q < b + k.q->cnt[i]; ++q)
              if (k.q->rowind[q] == i) {
                v -= k.sigma * k.q->val[q];
                break;
              }
          }
        }
        sp->diag[p] = v;
      }
    } else if (const QuarnMatrix *h = src->explicit_matrix) {
      for (int32_t p = 0; p < N; ++p) sp->diag[p] = h->values[h->colptr[sp->perm[p]]];
    }
    sp->diag_valid = 1;
  }
  return uint64_t(N);
}

// ---- products ----------------------------------------------------------------------

namespace {

// acc := K h in matrix-index order for accumulators of type T (each
// product formed in double precision).
template <class T>
uint64_t kkt_product(const IndefMatrixSource *src, int32_t N, const double *h, T *acc,
                     int32_t withq) {
  uint64_t work = uint64_t(N);
  for (int32_t i = 0; i < N; ++i) acc[i] = T(0);
  if (src->problem == nullptr) {
    const QuarnMatrix *q = src->explicit_matrix;
    if (q == nullptr) return work;
    for (int32_t j = 0; j < q->n; ++j) {
      const int64_t b = q->colptr[j];
      // The diagonal is applied once and every stored off-diagonal entry twice, once for each
      // triangle.
      acc[j] += T(q->values[b] * h[j]);
      for (int64_t p = b + 1; p < q->colptr[j + 1]; ++p) {
        const int32_t r = q->rowind[p];
        acc[r] += T(q->values[p] * h[j]);
        acc[j] += T(q->values[p] * h[r]);
      }
    }
    return work + 2 * uint64_t(q->nnz);
  }
  const Kkt k = kkt_of(src);
  for (int32_t j = 0; j < k.nc; ++j)
    for (int64_t p = k.d->matbeg[j]; p < k.d->matend[j]; ++p)
      acc[j] += T(k.d->matval[p] * h[k.nc + k.d->matind[p]]);
  for (int32_t j = 0; j < k.nc; ++j)
    for (int64_t p = k.d->matbeg[j]; p < k.d->matend[j]; ++p)
      acc[k.nc + k.d->matind[p]] += T(h[j] * k.d->matval[p]);
  for (int32_t i = 0; i < N; ++i) acc[i] += T(src->diag[i] * h[i]);
  if (withq && k.q != nullptr) {
    if (k.q->diagonal) {
      // Q is applied by whole columns with no mirrored update, so a sparse Q must hold both of its
      // triangles.
      for (int32_t j = 0; j < k.nc; ++j) acc[j] -= T(k.sigma * k.q->diag[j] * h[j]);
    } else if (k.q->beg != nullptr) {
      for (int32_t c = 0; c < k.ns; ++c) {
        const int64_t b = k.q->beg[c];
        for (int64_t p = b; p < b + k.q->cnt[c]; ++p)
          acc[k.q->rowind[p]] -= T(h[c] * k.sigma * k.q->val[p]);
        work += uint64_t(k.q->cnt[c]);
      }
    }
  }
  for (int32_t j = 0; j < k.nc; ++j) work += 2 * uint64_t(k.d->matend[j] - k.d->matbeg[j]);
  return work;
}

}  // namespace

int indefspmat_multiply(ZLVENV *env, IndefSpMat *sp, const double *v, double *w) {
  const int32_t N = sp->n;
  Allocator *a = alloc_of(env);
  double *buf = static_cast<double *>(zlvsys_malloc(a, size_t(2 * int64_t(N) + 1) * sizeof(double)));
  if (buf == nullptr) return 1001;
  double *h = buf, *acc = buf + N;
  // h and acc are in matrix-index order, v and w in position order. v is fully copied before w is
  // written, so the two may be the same array.
  for (int32_t p = 0; p < N; ++p) h[sp->perm[p]] = v[p];
  const uint64_t work = kkt_product<double>(sp->source, N, h, acc, sp->shift_q);
  for (int32_t p = 0; p < N; ++p) w[p] = acc[sp->perm[p]];
  detclock_charge(detmt_env_clock(env), work + 2 * uint64_t(N));
  zlvsys_free(a, &buf);
  return 0;
}

// Accumulates in long double, so that less is lost when large terms cancel, for example in a
// residual. It takes the order and the permutation from the source and needs no solver record.
int indefspmat_multiply_extended(ZLVENV *env, const IndefMatrixSource *src, const double *v,
                                 long double *w, int32_t withq) {
  const int32_t N = indefspmat_source_order(src);
  Allocator *a = alloc_of(env);
  double *h = static_cast<double *>(zlvsys_malloc(a, size_t(N > 0 ? N : 1) * sizeof(double)));
  long double *acc =
      static_cast<long double *>(zlvsys_malloc(a, size_t(N > 0 ? N : 1) * sizeof(long double)));
  if (h == nullptr || acc == nullptr) {
    zlvsys_free(a, &h);
    zlvsys_free(a, &acc);
    return 1001;
  }
  for (int32_t p = 0; p < N; ++p) h[src->perm[p]] = v[p];
  const uint64_t work = kkt_product<long double>(src, N, h, acc, withq);
  for (int32_t p = 0; p < N; ++p) w[p] = acc[src->perm[p]];
  detclock_charge(detmt_env_clock(env), work + 2 * uint64_t(N));
  zlvsys_free(a, &h);
  zlvsys_free(a, &acc);
  return 0;
}
