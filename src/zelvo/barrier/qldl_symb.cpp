// Symbolic phase of the LDL' factor: elimination order, supernodes with
// their row lists, the supernode tree and the size statistics.
#include <algorithm>
#include <cstring>

#include "zelvo/barrier/barinit.h"
#include "zelvo/barrier/edorder.h"
#include "zelvo/barrier/nbd.h"
#include "zelvo/barrier/qldl.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Mark value of an eliminated matrix index. It exceeds the positions that join compares with, so
// such an index is never collected again.
constexpr int32_t kDone = 2100000000;

template <class T>
T *alloc_n(Allocator *a, int64_t n, bool zero) {
  // At least one byte is requested, so a null result means failure and not an empty array.
  const size_t bytes = size_t(n > 0 ? n : 0) * sizeof(T);
  void *p = zero ? zlvsys_calloc(a, 1, bytes > 0 ? bytes : 1) : zlvsys_malloc(a, bytes > 0 ? bytes : 1);
  return static_cast<T *>(p);
}

// Adjacency structure handed to edorder_order: a degree, a separately allocated neighbour list and
// a stage per vertex.
struct Graph {
  int32_t *deg = nullptr;
  int32_t **lists = nullptr;
  int32_t *stage = nullptr;
  int32_t n = 0;
};

// Also accepts a half-built graph: n is set before the allocations and the list pointers start out
// null.
void free_graph(Allocator *a, Graph *g) {
  if (g->lists != nullptr)
    for (int32_t v = 0; v < g->n; ++v) zlvsys_free(a, &g->lists[v]);
  zlvsys_free(a, &g->lists);
  zlvsys_free(a, &g->deg);
  zlvsys_free(a, &g->stage);
}

// On 1001 the arrays that were obtained stay in g, so the caller must run free_graph on either
// outcome.
int new_graph(Allocator *a, Graph *g, int32_t n) {
  g->n = n;
  g->deg = alloc_n<int32_t>(a, int64_t(n) + 1, true);
  g->lists = alloc_n<int32_t *>(a, n, true);
  g->stage = alloc_n<int32_t>(a, n, true);
  return g->deg && g->lists && g->stage ? 0 : 1001;
}

}  // namespace

// Builds the symmetric graph of the augmented matrix, columns as vertices 0..n-1 and rows as
// n..n+m-1, and lets edorder_order write the elimination order to f->order. As a side effect
// work->qcol flags the columns that have Q entries.
int nbsymb_aug_order(ZLVENV *env, ZLVLP *lp, NbdWork *work, QLdlFactor *f, int withq) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->wcols, m = d->rows;
  // Keeps n + m within int32_t, since every vertex needs an index of that type.
  if (n > 2147483647 - m) return 1001;
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const int32_t c = n + m;
  Graph g;
  int st = new_graph(a, &g, c);
  const QpBlock *qp = lp->qpdata;
  const QMatrix *q = withq && nbd_has_q(lp) ? qp->q : nullptr;
  uint64_t ticks = uint64_t(c) + 1;
  if (st == 0) {
    for (int32_t j = 0; j < c; ++j) work->qcol[j] = 0;
    // A diagonal Q only sets flags; it joins no two columns and so adds no edges.
    if (q != nullptr && q->diagonal)
      for (int32_t j = 0; j < std::min(n, d->cols); ++j)
        if (q->diag[j] != 0.0) work->qcol[j] = 1;  // a NaN counts as nonzero too
    for (int32_t j = 0; j < n && st == 0; ++j) {
      // Working columns at or beyond d->cols have no Q part, so q->cnt must not be read for them.
      const bool sparseq = q != nullptr && !q->diagonal && j < d->cols;
      const int64_t qc = sparseq ? q->cnt[j] : 0;
      const int64_t ac = d->matend[j] - d->matbeg[j];
      int32_t *l = alloc_n<int32_t>(a, qc + ac, false);
      if (l == nullptr) {
        st = 1001;
        break;
      }
      g.lists[j] = l;
      int32_t k = 0;
      if (sparseq) {
        for (int64_t p = q->beg[j]; p < q->beg[j] + qc; ++p) {
          const int32_t i = q->rowind[p];
          // The diagonal entry is left out of the list, so k can end below qc + ac. The flag is
          // set for it all the same.
          if (i != j) l[k++] = i;
          work->qcol[i] = 1;
        }
      }
      for (int64_t p = d->matbeg[j]; p < d->matend[j]; ++p) l[k++] = n + d->matind[p];
      g.deg[j] = k;
      ticks += uint64_t(qc + ac);
    }
    for (int32_t i = 0; i < m && st == 0; ++i) {
      // The row copy supplies the mirrored edges: column j lists n + i and row i lists j. It has
      // to match the column matrix, or the graph loses its symmetry.
      const int64_t b = work->at_start[i], e = work->at_start[i + 1];
      int32_t *l = alloc_n<int32_t>(a, e - b, false);
      if (l == nullptr) {
        st = 1001;
        break;
      }
      g.lists[n + i] = l;
      for (int64_t p = b; p < e; ++p) l[p - b] = work->at_col[p];
      g.deg[n + i] = int32_t(e - b);
      ticks += uint64_t(e - b);
    }
  }
  if (st == 0) {
    for (int32_t j = 0; j < n; ++j) g.stage[j] = 0;
    for (int32_t i = 0; i < m; ++i) g.stage[n + i] = 1;
    const int64_t nnz = n > 0 ? d->matend[n - 1] : 0;
    const int64_t avg = n > 0 ? nnz / n : 0;
    // Long columns join the rows in stage 1. The division truncates: with an average of 3, a
    // column of 20 entries gives 4 and moves, while one of 19 gives 3 and stays in stage 0.
    for (int32_t j = 0; j < n; ++j)
      if ((d->matend[j] - d->matbeg[j]) / 5 > avg) g.stage[j] = 1;
    int64_t e1 = 0, e2 = 0;
    detclock_charge(clk, ticks);
    st = edorder_order(env, c, g.deg, g.lists, nullptr, 1, g.stage, 0, f->order, &e1, &e2, nullptr, 0);
  }
  free_graph(a, &g);
  return st;
}

// Orders the quadratic columns for the factor of Q. Vertices are positions in qlist, not column
// numbers, and qp->ldl must already hold an order array of nquad entries.
int nbsymb_q_order(ZLVENV *env, QpBlock *qp) {
  const QMatrix *q = qp->q;
  QLdlFactor *f = qp->ldl;
  const int32_t k = q->nquad;
  if (k < 0) return 1001;
  Allocator *a = barinit_alloc(env);
  Graph g;
  int st = new_graph(a, &g, k);
  uint64_t ticks = uint64_t(k) + 1;
  for (int32_t p = 0; p < k && st == 0; ++p) {
    // Without off-diagonal entries the list stays null and the degree stays zero from new_graph.
    if (q->diagonal) continue;
    const int32_t c = q->qlist[p];
    int32_t *l = alloc_n<int32_t>(a, q->cnt[c], false);
    if (l == nullptr) {
      st = 1001;
      break;
    }
    g.lists[p] = l;
    int32_t cnt = 0;
    for (int64_t e = q->beg[c]; e < q->beg[c] + q->cnt[c]; ++e) {
      // qpos turns a column number into its list position; a negative value means the column is
      // not in the list and is skipped.
      const int32_t i = q->qpos[q->rowind[e]];
      if (i >= 0 && i != p) l[cnt++] = i;
    }
    g.deg[p] = cnt;
    ticks += uint64_t(q->cnt[c]);
  }
  if (st == 0) {
    int64_t e1 = 0, e2 = 0;
    detclock_charge(barinit_clock(env), ticks);
    st = edorder_order(env, k, g.deg, g.lists, nullptr, 1, g.stage, 0, f->order, &e1, &e2, nullptr, 0);
  }
  free_graph(a, &g);
  return st;
}

// Simulates the elimination along f->order to find each supernode's rows, then derives the tree
// and the statistics. The symbolic pointers in f are overwritten, so results of an earlier
// analysis must be released first. After a failure f keeps what was allocated, for nbsymb_free to
// release.
int nbsymb_analyse(ZLVENV *env, ZLVLP *lp, NbdWork *work, QLdlFactor *f, int withq, int print,
                   int kind) {
  Allocator *a = barinit_alloc(env);
  DetClock *clk = barinit_clock(env);
  const LpData *d = lp->lpdata;
  const QpBlock *qp = lp->qpdata;
  const QMatrix *q = qp != nullptr ? qp->q : nullptr;
  const int32_t n = d->wcols;
  const int32_t dim = kind == 'b' ? n + d->rows : q->nquad;
  const bool sparseq = kind == 'b' ? withq && nbd_has_q(lp) && !q->diagonal : !q->diagonal;
  f->dim = dim;
  // Kept in step with the filled entries of sn_index, so that nbsymb_free walks the right number
  // of lists even after an early exit.
  f->nsuper = 0;
  int32_t *mark = alloc_n<int32_t>(a, dim, false);
  int32_t *link = alloc_n<int32_t>(a, dim, false);
  int32_t *gl = alloc_n<int32_t>(a, dim, false);
  // There can be no more supernodes than positions, so dim entries are enough for each
  // per-supernode array.
  f->super_of = alloc_n<int32_t>(a, dim, false);
  f->sn_rows = alloc_n<int32_t>(a, dim, false);
  f->rowcount = alloc_n<int32_t>(a, dim, true);
  f->sn_cols = alloc_n<int32_t>(a, dim, false);
  f->pivtype = alloc_n<int32_t *>(a, dim, true);
  f->sn_index = alloc_n<int32_t *>(a, dim, true);
  f->sn_block = alloc_n<double *>(a, dim, true);
  int st = 0;
  if (!mark || !link || !gl || !f->super_of || !f->sn_rows || !f->rowcount || !f->sn_cols ||
      !f->pivtype || !f->sn_index || !f->sn_block)
    st = 1001;
  uint64_t ticks = uint64_t(dim) + 1;
  if (st == 0) {
    for (int32_t k = 0; k < dim; ++k) {
      mark[k] = -1;
      link[k] = -1;
      f->where[f->order[k]] = k;
    }
    for (int32_t k = 0; k < dim && st == 0; ++k) {
      const int32_t p = f->order[k];
      int32_t L = 0;
      // Adds i to the pattern of position k once: mark[i] becomes k on the first visit, and
      // eliminated indices are refused through kDone.
      auto join = [&](int32_t i) {
        if (mark[i] < k) {
          mark[i] = k;
          gl[L++] = i;
        }
      };
      join(p);
      if (kind == 'b') {
        if (p < n) {
          if (sparseq && p < d->cols)
            for (int64_t e = q->beg[p]; e < q->beg[p] + q->cnt[p]; ++e) join(q->rowind[e]);
          for (int64_t e = d->matbeg[p]; e < d->matend[p]; ++e) join(n + d->matind[e]);
        } else {
          const int32_t i = p - n;
          for (int64_t e = work->at_start[i]; e < work->at_start[i + 1]; ++e) join(work->at_col[e]);
        }
      } else if (sparseq) {
        const int32_t c = q->qlist[p];
        for (int64_t e = q->beg[c]; e < q->beg[c] + q->cnt[c]; ++e)
          if (q->qpos[q->rowind[e]] >= 0) join(q->qpos[q->rowind[e]]);
      }
      // Row lists of the children eliminated into this position.
      for (int32_t S = link[k]; S >= 0;) {
        const int32_t next = link[S];
        const int32_t *si = f->sn_index[S];
        for (int32_t r = 0; r < f->sn_rows[S]; ++r) join(si[r]);
        ticks += uint64_t(f->sn_rows[S]);
        S = next;
      }
      // p is eliminated from here on; the search for the next waiting position below relies on
      // this mark.
      mark[p] = kDone;
      int32_t T = -1;
      if (f->nsuper > 0) {
        const int32_t last = f->nsuper - 1;
        // L counts p itself. If p is among the remaining rows of the last supernode, that
        // supernode was waiting at k and its rows were joined above, so equal counts mean equal
        // patterns. A dense matrix of order 3 gives L = 3, 2, 1 and ends as one supernode with
        // three columns.
        if (L == f->sn_rows[last] - f->sn_cols[last]) {
          int32_t *si = f->sn_index[last];
          for (int32_t h = 0; h < f->sn_rows[last]; ++h)
            if (si[h] == p) {
              // Moves p to the end of the pivot part, keeping the pivots first in elimination
              // order.
              std::swap(si[h], si[f->sn_cols[last]]);
              ++f->sn_cols[last];
              T = last;
              break;
            }
        }
      }
      if (T < 0) {
        T = f->nsuper++;
        f->sn_rows[T] = L;
        f->sn_cols[T] = 1;
        f->sn_index[T] = alloc_n<int32_t>(a, L, false);
        if (f->sn_index[T] == nullptr) {
          st = 1001;
          break;
        }
        std::memcpy(f->sn_index[T], gl, size_t(L) * sizeof(int32_t));
      }
      ticks += uint64_t(L);
      int32_t qmin = -1;
      const int32_t *si = f->sn_index[T];
      // The supernode waits at the earliest position among its rows not yet eliminated, where its
      // list is merged into that pattern. If none is left, it is a root.
      for (int32_t r = 0; r < f->sn_rows[T]; ++r)
        if (mark[si[r]] < kDone && (qmin < 0 || f->where[si[r]] < qmin)) qmin = f->where[si[r]];
      if (qmin >= 0) {
        link[T] = link[qmin];
        link[qmin] = T;
      }
    }
  }
  // link holds both the child-list head of each position and the next
  // pointer of each supernode: a supernode T is created at a position of at
  // least T, after the head of position T was read.
  if (st == 0) {
    const int32_t ns = f->nsuper;
    for (int32_t T = 0; T < ns; ++T)
      for (int32_t c = 0; c < f->sn_cols[T]; ++c) f->super_of[f->sn_index[T][c]] = T;
    f->parent = alloc_n<int32_t>(a, ns, false);
    f->first_child = alloc_n<int32_t>(a, ns, false);
    f->next_sibling = alloc_n<int32_t>(a, ns, false);
    if (!f->parent || !f->first_child || !f->next_sibling) st = 1001;
    if (st == 0) {
      for (int32_t T = 0; T < ns; ++T) {
        f->first_child[T] = -1;
        f->next_sibling[T] = -1;
      }
      double is = 0, nz = 0, fl = 0;
      for (int32_t T = 0; T < ns; ++T) {
        // The parent is the lowest-numbered later supernode that owns one of the rows; ns marks a
        // root. Parents therefore always have higher numbers than their children.
        int32_t par = ns;
        const int32_t *si = f->sn_index[T];
        for (int32_t r = 0; r < f->sn_rows[T]; ++r) {
          const int32_t s2 = f->super_of[si[r]];
          if (s2 > T && s2 < par) par = s2;
        }
        f->parent[T] = par;
        if (par < ns) {
          f->next_sibling[T] = f->first_child[par];
          f->first_child[par] = T;
        }
        const double r = f->sn_rows[T];
        is += r - f->sn_cols[T];
        // Column c of the block has r - c entries from the diagonal down. One supernode of 3 rows
        // and 3 columns gives 3 + 2 + 1 = 6 nonzeros and 9 + 4 + 1 = 14 operations.
        for (int32_t c = 0; c < f->sn_cols[T]; ++c) {
          nz += r - c;
          fl += (r - c) * (r - c);
        }
        ticks += uint64_t(f->sn_rows[T]);
      }
      f->int_space = is;
      f->factor_nnz = nz;
      f->factor_flops = fl;
      if (print && zlvparams_int_or(env, ZLV_PARAM_BARDISPLAY, 1) >= 1) {
        ZLVCHNL *ch = env_results_channel(env);
        message_printf(env, ch, kind == 'b' ? "Summary statistics for factor of Augmented system:\n"
                                            : "Summary statistics for factor of Q:\n");
        message_printf(env, ch, "  Rows in Factor            = %lld\n", (long long)dim);
        message_printf(env, ch, "  Integer space required    = %.0f\n", is);
        message_printf(env, ch, "  Total non-zeros in factor = %.0f\n", nz);
        message_printf(env, ch, "  Total FP ops to factor    = %.0f\n", fl);
      }
    }
  }
  detclock_charge(clk, ticks);
  zlvsys_free(a, &mark);
  zlvsys_free(a, &link);
  zlvsys_free(a, &gl);
  return st;
}

// Undoes nbsymb_analyse but keeps order and where. Only the pointer arrays of pivtype and sn_block
// are freed here, so the blocks and kind arrays they point to must be released before this call.
void nbsymb_free(ZLVENV *env, QLdlFactor *f) {
  if (f == nullptr) return;
  Allocator *a = barinit_alloc(env);
  if (f->sn_index != nullptr)
    for (int32_t T = 0; T < f->nsuper; ++T) zlvsys_free(a, &f->sn_index[T]);
  zlvsys_free(a, &f->sn_rows);
  zlvsys_free(a, &f->rowcount);
  zlvsys_free(a, &f->pivtype);
  zlvsys_free(a, &f->sn_cols);
  zlvsys_free(a, &f->super_of);
  zlvsys_free(a, &f->sn_index);
  zlvsys_free(a, &f->sn_block);
  zlvsys_free(a, &f->parent);
  zlvsys_free(a, &f->first_child);
  zlvsys_free(a, &f->next_sibling);
}
