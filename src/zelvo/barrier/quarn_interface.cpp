/*
 * Wraps the sparse indefinite solver behind a handle that owns its own environment, a copy of the
 * lower-triangle pattern and values, and the transposed strictly lower part. The calls have an
 * order: create, analyze, set the values, factorize, then query the inertia or solve. Analysis
 * fixes the permutation and builds h->solver, which the later steps share; until it exists they
 * return 1003 or 1004. Callers use matrix order while the solver works in elimination positions,
 * so the solves permute vectors on the way in and out through perm and iperm.
 */
#include "zelvo/barrier/quarn_interface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/barrier/edorder.h"
#include "zelvo/barrier/indefbinsearch.h"
#include "zelvo/barrier/indefspmat.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

template <class T>
T *alloc_n(ZLVENV *env, int64_t n) {
  // Empty arrays still get one element, so callers can treat null as failure and report 1001.
  if (n < 1) n = 1;
  if (uint64_t(n) > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(alloc_of(env), size_t(n) * sizeof(T)));
}

// 0 when the lower-triangle pattern is well formed, else the error status.
int check_pattern(int32_t n, int64_t nnz, const int64_t *colptr, const int32_t *rowind) {
  // Each column must store its diagonal, so fewer than n entries cannot be valid. With n = 2, the
  // starts 0, 2, 3 and rows 0, 1, 1 pass all the tests.
  if (n < 0 || nnz < n) return 1003;
  if (colptr == nullptr || (nnz > 0 && rowind == nullptr)) return 1004;
  if (colptr[0] != 0 || colptr[n] != nnz) return 1003;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t b = colptr[i], e = colptr[i + 1];
    // This test comes before the read of rowind[b]: together with colptr[0] = 0 and the earlier
    // passes it puts b within 0..nnz-1.
    if (e <= b || e > nnz) return 1003;  // starts ascend; every column holds its diagonal
    if (rowind[b] != i) return 1003;
    int32_t prev = i;
    for (int64_t p = b + 1; p < e; ++p) {
      const int32_t r = rowind[p];
      // An index outside the matrix has its own status, 1200, apart from the 1003 for a badly
      // ordered pattern.
      if (r < 0 || r >= n) return 1200;
      if (r <= prev) return 1003;  // below the diagonal, ascending, no repeats
      prev = r;
    }
  }
  return 0;
}

// Cleanup for a failed quarn_create, which reports its own error, so the status of env_close is
// dropped. The environment goes last because its allocator is needed to free the solver and the
// block.
void free_handle(QuarnMatrix **hp) {
  QuarnMatrix *h = *hp;
  if (h == nullptr) return;
  ZLVENV *env = h->env;
  if (env != nullptr) {
    indefspmat_free(env, &h->solver);
    zlvsys_free(alloc_of(env), &h->block);
  }
  std::free(h);
  *hp = nullptr;
  if (env != nullptr) env_close(&env);
}

// Symbolic fill: completes every supernode's row list from its children
// and links it under its parent (owner of its first off-diagonal row).
// Mode 1 then builds the supernode tree and the update lists.
int indefspmat_symbolic_fill(ZLVENV *env, IndefSpMat *sp, int mode) {
  const int32_t ns = sp->nsuper, n = sp->n;
  int32_t *head = alloc_n<int32_t>(env, ns), *next = alloc_n<int32_t>(env, ns);
  int32_t *mark = alloc_n<int32_t>(env, n), *buf = alloc_n<int32_t>(env, n);
  int st = head && next && mark && buf ? 0 : 1001;
  DetClock *clk = detmt_env_clock(env);
  uint64_t work = 0;
  if (st == 0) {
    for (int32_t i = 0; i < ns; ++i) head[i] = -1;
    for (int32_t i = 0; i < n; ++i) mark[i] = -1;
  }
  for (int32_t i = 0; st == 0 && i < ns; ++i) {
    IndefSupernode *s = sp->sn[i];
    // Rows and columns are elimination positions here, and the pivots of a supernode are
    // consecutive: f + pc is the first position after them.
    const int32_t f = s->cols[0], pc = s->npiv;
    int32_t no = s->nrows - pc;
    // Marking the supernode's own pivots and rows with i keeps them out of buf, which collects
    // only new rows.
    for (int32_t k = 0; k < pc; ++k) mark[s->cols[k]] = i;
    for (int32_t k = 0; k < no; ++k) mark[s->rows[k]] = i;
    int32_t nb = 0;
    // The list is complete by now: a child's first off-diagonal row lies beyond its pivots, so its
    // parent has a higher number and is visited later.
    for (int32_t c = head[i]; c >= 0; c = next[c]) {
      const IndefSupernode *ch = sp->sn[c];
      const int32_t cno = ch->nrows - ch->npiv;
      int32_t nf = 0;
      // Child rows before this index are pivots of the current supernode and add nothing to its
      // off-diagonal list.
      const int32_t from = indefbinsearch_find(f + pc, ch->rows, cno, &nf, clk);
      for (int32_t k = from; k < cno; ++k) {
        const int32_t r = ch->rows[k];
        if (mark[r] != i) {
          mark[r] = i;
          buf[nb++] = r;
        }
      }
      work += uint64_t(cno - from);
    }
    if (nb > 0) {
      int32_t *mem = alloc_n<int32_t>(env, int64_t(s->nrows) + nb);
      if (mem == nullptr) {
        st = 1001;
        break;
      }
      // The off-diagonal rows start pc entries into the allocation, and the old allocation has to
      // be fetched through indefsnode_rows_mem before s->rows is replaced.
      int32_t *rows = mem + pc;
      if (no > 0) std::memcpy(rows, s->rows, size_t(no) * sizeof(int32_t));
      std::memcpy(rows + no, buf, size_t(nb) * sizeof(int32_t));
      // Ascending order is needed twice: the parent searches this list by bisection, and rows[0]
      // must be the smallest row to give the right parent.
      sort_int_asc(no + nb, rows, clk);
      int32_t *old = indefsnode_rows_mem(s);
      zlvsys_free(alloc_of(env), &old);
      s->rows = rows;
      s->nrows += nb;
      no += nb;
    }
    if (no > 0) {
      // super_of must match the current numbering, so after a merge it has to be updated before
      // this function runs again.
      const int32_t par = sp->super_of[s->rows[0]];
      s->parent = par;
      next[i] = head[par];
      head[par] = i;
    } else {
      s->parent = -1;
    }
  }
  detclock_charge(clk, work);
  zlvsys_free(alloc_of(env), &head);
  zlvsys_free(alloc_of(env), &next);
  zlvsys_free(alloc_of(env), &mark);
  zlvsys_free(alloc_of(env), &buf);
  // Mode 0 stops after the row lists and parents, which is what the merge needs. The tree and
  // update lists depend on the final numbering and are built in mode 1 only.
  if (st == 0 && mode == 1) {
    st = indefspmat_build_tree(env, sp->nsuper, sp->sn, sp->super_of, 1);
    if (st == 0) st = indefspmat_copy_update_lists(env, sp);
  }
  return st;
}

// Rows that two ascending lists share.
int32_t indefspmat_count_common(const int32_t *a, int32_t na, const int32_t *b, int32_t nb) {
  // Walks both lists in step, so the cost is linear; the lists must be free of repeats. For 2, 5,
  // 7 and 5, 7, 9 the result is 2.
  int32_t common = 0;
  for (int32_t x = 0, y = 0; x < na && y < nb;) {
    if (a[x] == b[y]) {
      ++common;
      ++x;
      ++y;
    } else if (a[x] < b[y]) {
      ++x;
    } else {
      ++y;
    }
  }
  return common;
}

// Merges k into a: pivot columns of a then k; off-diagonal rows the union
// of a's rows beyond k's last pivot and k's rows.
int indefspmat_merge_pair(ZLVENV *env, IndefSpMat *sp, IndefSupernode *a, IndefSupernode *k,
                          IndefSupernode **out) {
  // For a with pivot 0 and rows 1, 2, 3 and k with pivot 1 and rows 2, 3, the rows of a past k's
  // pivot are 2, 3. Both are shared, so 2 + 2 - 2 = 2 off-diagonal rows remain under 2 pivots. The
  // inputs are left untouched; the caller frees them.
  const int32_t ano = a->nrows - a->npiv, kno = k->nrows - k->npiv;
  const int32_t klast = k->cols[k->npiv - 1];
  int32_t nf = 0;
  const int32_t from = indefbinsearch_find(klast + 1, a->rows, ano, &nf, detmt_env_clock(env));
  const int32_t common = indefspmat_count_common(a->rows + from, ano - from, k->rows, kno);
  const int32_t nrows_off = (ano - from) + kno - common;
  const int32_t np = a->npiv + k->npiv;
  int st = indefsnode_new(env, out, np, np + nrows_off, a->nheads);
  if (st != 0) return st;
  IndefSupernode *m = *out;
  std::memcpy(m->cols, a->cols, size_t(a->npiv) * sizeof(int32_t));
  std::memcpy(m->cols + a->npiv, k->cols, size_t(k->npiv) * sizeof(int32_t));
  int32_t w = 0;
  // Takes the smaller head each time and a shared row once, so m->rows comes out ascending with
  // exactly nrows_off entries.
  for (int32_t x = from, y = 0; x < ano || y < kno;) {
    if (y >= kno || (x < ano && a->rows[x] < k->rows[y])) {
      m->rows[w++] = a->rows[x++];
    } else if (x >= ano || k->rows[y] < a->rows[x]) {
      m->rows[w++] = k->rows[y++];
    } else {
      m->rows[w++] = a->rows[x++];
      ++y;
    }
  }
  m->pos = a->pos;
  m->flags = uint8_t(a->flags | k->flags);
  (void)sp;
  return 0;
}

// Joins neighbouring supernodes whose union adds no fill and compacts sp->sn in place, w being the
// last one kept. A merged supernode stays at w and is tried against the next, so whole chains
// collapse. The row lists must already be complete from a mode 0 fill.
int indefspmat_merge_supernodes(ZLVENV *env, IndefSpMat *sp) {
  const int32_t ns = sp->nsuper;
  if (ns <= 1) return 0;
  int32_t w = 0, merges = 0;
  DetClock *clk = detmt_env_clock(env);
  for (int32_t k = 1; k < ns; ++k) {
    IndefSupernode *a = sp->sn[w], *K = sp->sn[k];
    const int32_t ano = a->nrows - a->npiv;
    // Starts as "not found", so the search can be skipped when the row counts already differ.
    int32_t nf = 1;
    if (K->nrows == ano && ano > 0) indefbinsearch_find(K->cols[0], a->rows, ano, &nf, clk);
    // K directly follows a, so if its first pivot is a row of a, K is a's parent and the fill has
    // put all of a's remaining rows into K. Equal counts then mean both patterns are the same.
    if (K->nrows == ano && nf == 0) {
      IndefSupernode *m = nullptr;
      const int st = indefspmat_merge_pair(env, sp, a, K, &m);
      if (st != 0) return st;
      indefspmat_supernode_free(env, &sp->sn[w]);
      indefspmat_supernode_free(env, &sp->sn[k]);
      sp->sn[w] = m;
      ++merges;
    } else {
      ++w;
      if (w != k) {
        sp->sn[w] = K;
        // The moved supernode must have one owner, so its old slot is cleared.
        sp->sn[k] = nullptr;
      }
    }
  }
  if (merges == 0) return 0;
  // Merging has shifted the numbers, so super_of is rewritten below. The parent fields still need
  // the second fill.
  sp->nsuper = ns - merges;
  const int st = indefspmat_resize_supernode_arrays(env, sp);
  if (st != 0) return st;
  for (int32_t s = 0; s < sp->nsuper; ++s)
    for (int32_t c = 0; c < sp->sn[s]->npiv; ++c) sp->super_of[sp->sn[s]->cols[c]] = s;
  return 0;
}

// Creates the solver with one supernode per position, then fills, merges and fills again. perm and
// iperm must be inverse to each other before this call.
int build_structure(QuarnMatrix *h) {
  ZLVENV *env = h->env;
  const int32_t n = h->n;
  int32_t *cnt = alloc_n<int32_t>(env, n), *ones = alloc_n<int32_t>(env, n);
  int64_t *start = alloc_n<int64_t>(env, int64_t(n) + 1);
  int32_t *adj = alloc_n<int32_t>(env, 2 * (h->nnz - n));
  int st = cnt && ones && start && adj ? 0 : 1001;
  if (st == 0) {
    // Neighbours at later positions of every position.
    start[0] = 0;
    // An off-diagonal entry is met from both of its ends, once in the column and once in the
    // transposed part, but only the end eliminated first keeps it. So at most nnz - n slots of adj
    // are used.
    for (int32_t p = 0; p < n; ++p) {
      const int32_t i = h->perm[p];
      int64_t at = start[p];
      for (int64_t q = h->colptr[i] + 1; q < h->colptr[i + 1]; ++q)
        if (h->iperm[h->rowind[q]] > p) adj[at++] = h->iperm[h->rowind[q]];
      for (int64_t q = h->tcolptr[i]; q < h->tcolptr[i + 1]; ++q)
        if (h->iperm[h->trowind[q]] > p) adj[at++] = h->iperm[h->trowind[q]];
      start[p + 1] = at;
      // The extra one counts the diagonal, as the solver's row counts include the pivot.
      cnt[p] = int32_t(at - start[p]) + 1;
      ones[p] = 1;
    }
    st = indefspmat_create(env, &h->solver, n, n, ones, cnt, 0);
  }
  if (st == 0) {
    IndefSpMat *sp = h->solver;
    std::memcpy(sp->perm, h->perm, size_t(n) * sizeof(int32_t));
    DetClock *clk = detmt_env_clock(env);
    for (int32_t p = 0; p < n; ++p) {
      IndefSupernode *s = sp->sn[p];
      const int64_t len = start[p + 1] - start[p];
      if (len > 0) std::memcpy(s->rows, adj + start[p], size_t(len) * sizeof(int32_t));
      sort_int_asc(len, s->rows, clk);
    }
    // The first fill gives the complete row lists that the merge compares; the second renews
    // parents under the new numbering and builds the tree and update lists.
    st = indefspmat_symbolic_fill(env, sp, 0);
    if (st == 0) st = indefspmat_merge_supernodes(env, sp);
    if (st == 0) st = indefspmat_symbolic_fill(env, sp, 1);
    if (st == 0) {
      // The solver reads the matrix through this pointer to the handle rather than from a copy, so
      // the handle and its block must outlive the solver.
      sp->source->explicit_matrix = h;
      sp->source->problem = nullptr;
      sp->source->perm = sp->perm;
      zlvsys_free(alloc_of(env), &sp->source->diag);
    }
  }
  zlvsys_free(alloc_of(env), &cnt);
  zlvsys_free(alloc_of(env), &ones);
  zlvsys_free(alloc_of(env), &start);
  zlvsys_free(alloc_of(env), &adj);
  return st;
}

// Finds an ordering with edorder_order on the full symmetric graph, with every vertex in the same
// level. h->perm is written only on success, so a failure leaves the previous permutation in
// place.
int minimum_degree(QuarnMatrix *h) {
  ZLVENV *env = h->env;
  const int32_t n = h->n;
  Allocator *a = alloc_of(env);
  int32_t *lengths = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n) + 1, sizeof(int32_t)));
  auto **lists = static_cast<int32_t **>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t *)));
  int32_t *levels = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  int32_t *order = alloc_n<int32_t>(env, n);
  int st = lengths && lists && levels && order ? 0 : 1001;
  for (int32_t i = 0; st == 0 && i < n; ++i) {
    // The neighbours of i are its column below the diagonal, hence the -1, plus its row to the
    // left of it. If column 0 holds rows 0, 1, 2 of a matrix of order 3 and the others only their
    // diagonal, the degrees are 2, 1, 1.
    const int32_t deg = int32_t(h->colptr[i + 1] - h->colptr[i] - 1 + h->tcolptr[i + 1] - h->tcolptr[i]);
    lengths[i] = deg;
    if (deg == 0) continue;
    lists[i] = alloc_n<int32_t>(env, deg);
    if (lists[i] == nullptr) {
      st = 1001;
      break;
    }
    int32_t at = 0;
    for (int64_t q = h->colptr[i] + 1; q < h->colptr[i + 1]; ++q) lists[i][at++] = h->rowind[q];
    for (int64_t q = h->tcolptr[i]; q < h->tcolptr[i + 1]; ++q) lists[i][at++] = h->trowind[q];
  }
  if (st == 0 && n > 0) {
    int64_t lnz = 0, ops = 0;
    st = edorder_order(env, n, lengths, lists, nullptr, 1, levels, 0, order, &lnz, &ops, nullptr, 0);
    if (st == 0) std::memcpy(h->perm, order, size_t(n) * sizeof(int32_t));
  }
  if (lists != nullptr)
    for (int32_t i = 0; i < n; ++i) zlvsys_free(a, &lists[i]);
  zlvsys_free(a, &lists);
  zlvsys_free(a, &lengths);
  zlvsys_free(a, &levels);
  zlvsys_free(a, &order);
  return st;
}

// Carries the handle through ParallelCall::args to factor_body.
struct FactorCall {
  QuarnMatrix *h;
};

// Shared by the direct and the parallel route of quarn_factorize. The norms are computed before
// the factorisation, and a failure there ends the call.
int factor_body(ZLVENV *env, ParallelCall *call) {
  IndefSpMat *sp = static_cast<FactorCall *>(call->args)->h->solver;
  int st = 0;
  indefspmat_compute_norms(env, sp, &st);
  if (st != 0) return st;
  return indefspmat_factor(env, sp);
}

}  // namespace

// Checks the pattern before anything is allocated, then copies it, so the caller may release its
// arrays afterwards. *handle stays null unless the whole call succeeds.
int quarn_create(QuarnMatrix **handle, int32_t nthreads, int32_t n, int64_t nnz,
                 const int64_t *colptr, const int32_t *rowind) {
  if (handle == nullptr) return 1004;
  *handle = nullptr;
  int st = check_pattern(n, nnz, colptr, rowind);
  if (st != 0) {
    return st;
  }
  ZLVENV *env = env_openzelvo(&st);
  if (env == nullptr || st != 0) {
    if (env != nullptr) env_close(&env);
    return st != 0 ? st : 1001;
  }
  auto *h = static_cast<QuarnMatrix *>(std::calloc(1, sizeof(QuarnMatrix)));
  if (h == nullptr) {
    env_close(&env);
    return 1001;
  }
  h->env = env;
  h->nthreads = nthreads;
  h->n = n;
  h->nnz = nnz;
  st = zlvparams_set_int(env, ZLV_PARAM_THREADS, nthreads);
  const int64_t nl = nnz - n;
  uint64_t bytes = 0;
  // A zero return is treated as a size that cannot be represented. The eight size and count pairs
  // must stay in line with the carve calls below, which cut this block up.
  if (st == 0 &&
      zlvsys_size_sum(&bytes, 8, sizeof(int64_t), int64_t(n) + 1, sizeof(int32_t), nnz,
                      sizeof(double), nnz, sizeof(int64_t), int64_t(n) + 1, sizeof(int32_t), nl,
                      sizeof(double), nl, sizeof(int32_t), n, sizeof(int32_t), n) == 0)
    st = 1001;
  if (st == 0) {
    // The block is zeroed, so the values are zero until quarn_set_values stores some.
    h->block = zlvsys_calloc(alloc_of(env), 1, size_t(bytes) + 16);
    if (h->block == nullptr) st = 1001;
  }
  if (st != 0) {
    free_handle(&h);
    return st;
  }
  char *mem = static_cast<char *>(h->block);
  uint64_t at = 0;
  // Hands out the next piece of the block and rounds its size up to 16 bytes, which keeps each
  // array aligned: 3 int32_t take 16 bytes, 5 take 32.
  auto carve = [&](size_t esz, int64_t cnt) {
    char *q = mem + at;
    at += (esz * uint64_t(cnt) + 15) & ~uint64_t(15);
    return q;
  };
  h->colptr = reinterpret_cast<int64_t *>(carve(sizeof(int64_t), int64_t(n) + 1));
  h->rowind = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), nnz));
  h->values = reinterpret_cast<double *>(carve(sizeof(double), nnz));
  h->tcolptr = reinterpret_cast<int64_t *>(carve(sizeof(int64_t), int64_t(n) + 1));
  h->trowind = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), nl));
  h->tvalues = reinterpret_cast<double *>(carve(sizeof(double), nl));
  h->perm = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), n));
  h->iperm = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), n));
  std::memcpy(h->colptr, colptr, (size_t(n) + 1) * sizeof(int64_t));
  if (nnz > 0) std::memcpy(h->rowind, rowind, size_t(nnz) * sizeof(int32_t));
  // Transposed strictly lower part: count per row, starts, fill in column order.
  for (int32_t i = 0; i <= n; ++i) h->tcolptr[i] = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int64_t p = colptr[i] + 1; p < colptr[i + 1]; ++p) ++h->tcolptr[rowind[p] + 1];
  // Turns the counts, stored one place up, into starts. For the starts 0, 2, 3 and rows 0, 1, 1
  // the array becomes 0, 0, 1: row 0 is empty and row 1 has one entry.
  for (int32_t i = 0; i < n; ++i) h->tcolptr[i + 1] += h->tcolptr[i];
  for (int32_t i = 0; i < n; ++i)
    for (int64_t p = colptr[i] + 1; p < colptr[i + 1]; ++p) h->trowind[h->tcolptr[rowind[p]]++] = i;
  // The fill advanced each start to the start of the next row, so moving everything up one place
  // restores the starts. It has to run downwards to avoid overwriting values still to be moved.
  for (int32_t i = n; i > 0; --i) h->tcolptr[i] = h->tcolptr[i - 1];
  h->tcolptr[0] = 0;
  // The identity is the permutation in use until quarn_analyze or a caller sets another.
  for (int32_t i = 0; i < n; ++i) h->perm[i] = h->iperm[i] = i;
  *handle = h;
  return 0;
}

// Accepts a null or already cleared handle and returns 0. The solver goes before the block it
// reads from, and the environment last; its closing status is the result.
int quarn_free(QuarnMatrix **handle) {
  if (handle == nullptr || *handle == nullptr) return 0;
  QuarnMatrix *h = *handle;
  ZLVENV *env = h->env;
  if (env != nullptr) {
    indefspmat_free(env, &h->solver);
    zlvsys_free(alloc_of(env), &h->block);
  }
  std::free(h);
  *handle = nullptr;
  return env != nullptr ? env_close(&env) : 0;
}

// Ordering -1 selects the identity and 0 the computed ordering; other values keep h->perm as it
// stands, which must then be a valid permutation.
int quarn_analyze(QuarnMatrix *h, int ordering) {
  if (h == nullptr) return 1004;
  int st = 0;
  if (ordering == -1) {
    for (int32_t i = 0; i < h->n; ++i) h->perm[i] = i;
  } else if (ordering == 0) {
    st = minimum_degree(h);
    if (st != 0) return st;
  }
  // The inverse must be refreshed before build_structure, which reads it. For perm 2, 0, 1 it is
  // 1, 2, 0.
  for (int32_t p = 0; p < h->n; ++p) h->iperm[h->perm[p]] = p;
  return build_structure(h);
}

// Takes the values in the order of the pattern given to quarn_create, diagonal first in each
// column, and mirrors the rest into tvalues. The analysis must have been done.
int quarn_set_values(QuarnMatrix *h, const double *values) {
  if (h == nullptr || (values == nullptr && h->nnz > 0)) return 1004;
  if (h->solver == nullptr) return 1003;
  if (h->nnz > 0) std::memcpy(h->values, values, size_t(h->nnz) * sizeof(double));
  int64_t *next = alloc_n<int64_t>(h->env, int64_t(h->n) + 1);
  if (next == nullptr) return 1001;
  // The cursors are a copy because tcolptr must survive. Walking the columns in the same order as
  // quarn_create puts each value beside its index in trowind.
  std::memcpy(next, h->tcolptr, (size_t(h->n) + 1) * sizeof(int64_t));
  for (int32_t i = 0; i < h->n; ++i)
    for (int64_t p = h->colptr[i] + 1; p < h->colptr[i + 1]; ++p)
      h->tvalues[next[h->rowind[p]]++] = h->values[p];
  zlvsys_free(alloc_of(h->env), &next);
  // New values make the stored norms and diagonal out of date, so both are reset for the next
  // factorisation.
  indefspmat_set_norm_state(h->solver, 0);
  indefspmat_invalidate_diagonal(h->solver);
  return 0;
}

int quarn_set_diagonal(QuarnMatrix *h, const double *d) {
  if (h == nullptr || (d == nullptr && h->n > 0)) return 1004;
  if (h->solver == nullptr) return 1003;
  // The diagonal is the first entry of each column, so colptr[i] addresses it directly. tvalues
  // holds only off-diagonal entries and needs no change.
  for (int32_t i = 0; i < h->n; ++i) h->values[h->colptr[i]] = d[i];
  // Only the diagonal changed, so the norm state steps back from 2 to 1 and not to 0 as after a
  // full change of values.
  if (h->solver->norm_state == 2) h->solver->norm_state = 1;
  indefspmat_invalidate_diagonal(h->solver);
  return 0;
}

// Counts of zero or below mean that no inertia is expected; a positive one is refused with status
// 1 before any work is done.
int quarn_factorize(QuarnMatrix *h, int pos, int zer, int neg) {
  if (h == nullptr) return 1004;
  if (pos > 0 || zer > 0 || neg > 0) {
    std::fprintf(stderr, "Specifying the expected inertia before factorizing is not yet supported\n");
    std::fprintf(stderr, "Error in function QuarnFactorize: pos = %d, zer = %d, neg = %d\n", pos, zer,
                 neg);
    return 1;
  }
  if (h->solver == nullptr) return 1003;
  FactorCall fc{h};
  ParallelCall call{nullptr, 0, &fc};
  // The handle's environment has no thread team of its own: open one for
  // the factorisation so that its tasks find idle threads.
  if (h->solver->nthreads > 1 && h->env->team_context == nullptr)
    return par_run_parallel(h->env, &call, factor_body, h->solver->nthreads, 1);
  // With one thread, or with a team already open in the environment, the body is called directly.
  return factor_body(h->env, &call);
}

// The three result pointers must be valid; they are not written when the call returns 1004.
int quarn_inertia(QuarnMatrix *h, int *pos, int *neg, int *zer) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  int32_t p = 0, m = 0, z = 0;
  indefspmat_inertia(h->env, h->solver, &p, &m, &z);
  *pos = p;
  *neg = m;
  *zer = z;
  return 0;
}

// Scales the solver's pivot tolerance with a ceiling of 0.1. From 0.05 a factor of 4 would give
// 0.2, so 0.1 is stored and 0 returned; the next call finds the ceiling reached and returns 1
// without a change.
int quarn_increase_numerics(QuarnMatrix *h, double factor) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  if (factor < 0.0) {
    std::fprintf(stderr, "Warning: user tried to decrease numerics\n");
    std::fprintf(stderr, "Warning in function QuarnIncreaseNumerics: %g\n", factor);
    factor = 0.0;
  }
  if (factor != 0.0) std::fprintf(stdout, "Note: multiplying deferral tolerance by %g\n", factor);
  IndefSpMat *sp = h->solver;
  if (sp->pivot_tol >= 0.1) return 1;
  sp->pivot_tol *= factor;
  if (sp->pivot_tol >= 0.1) {
    sp->pivot_tol = 0.1;
    std::fprintf(stderr, "Warning: Pivot tolerance now at its max value (%g)\n", 0.1);
  }
  return 0;
}

// Solves in place on v in matrix order, through a scratch copy in position order. If the solver
// fails, v keeps the right-hand side.
int quarn_solve(QuarnMatrix *h, double *v) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  const int32_t n = h->n;
  auto *s = static_cast<double *>(std::malloc(size_t(n > 0 ? n : 1) * sizeof(double)));
  if (s == nullptr) return 1001;
  // With perm 2, 0, 1 the vector 10, 20, 30 becomes 30, 10, 20; reading it back through iperm 1,
  // 2, 0 restores the order.
  for (int32_t p = 0; p < n; ++p) s[p] = v[h->perm[p]];
  const int st = indefspmat_solve(h->env, h->solver, s);
  if (st == 0)
    for (int32_t i = 0; i < n; ++i) v[i] = s[h->iperm[i]];
  std::free(s);
  return st;
}

// Like quarn_solve but with refinement. The solver takes the right-hand side from s and leaves the
// solution in v in position order, which is permuted back afterwards.
int quarn_solve_refined(QuarnMatrix *h, double *v, double *rmax, double *rsum, double *relres) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  const int32_t n = h->n;
  auto *s = static_cast<double *>(std::malloc(size_t(n > 0 ? n : 1) * sizeof(double)));
  if (s == nullptr) return 1001;
  for (int32_t p = 0; p < n; ++p) s[p] = v[h->perm[p]];
  const int st = indefspmat_solve_refined(h->env, h->solver, s, v, rmax, rsum, relres);
  // Out of memory returns at once, without the permutation step below.
  if (st == 1001) {
    std::free(s);
    return st;
  }
  // Other failures are recorded on the solver, and the solution reached so far is still put into
  // matrix order for the caller.
  if (st != 0) h->solver->pending_raises = 1;
  // The permutation cannot be done in place, so s, no longer needed as the right-hand side, serves
  // as the buffer.
  for (int32_t p = 0; p < n; ++p) s[p] = v[p];
  for (int32_t i = 0; i < n; ++i) v[i] = s[h->iperm[i]];
  std::free(s);
  return st;
}

// Forward step only: v comes in matrix order and leaves in position order, the form quarn_solve_lt
// expects. work needs n doubles and is overwritten.
int quarn_solve_l(QuarnMatrix *h, double *v, double *work) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  for (int32_t p = 0; p < h->n; ++p) work[p] = v[h->perm[p]];
  indefspmat_solve_l(h->solver, work, v, detmt_env_clock(h->env));
  return 0;
}

// Backward step: reads v in position order, lets the solver write to work, and returns v in matrix
// order. It must follow quarn_solve_l with no permutation in between.
int quarn_solve_lt(QuarnMatrix *h, double *v, double *work) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  indefspmat_solve_lt(h->solver, v, work, detmt_env_clock(h->env));
  for (int32_t i = 0; i < h->n; ++i) v[i] = work[h->iperm[i]];
  return 0;
}

// The tolerance belongs to the solver, not the handle, so it can only be set once quarn_analyze
// has built one.
int quarn_set_pivot_tol(QuarnMatrix *h, double value) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  indefspmat_set_pivot_tol(h->solver, value);
  return 0;
}

int quarn_set_pivot_tol2(QuarnMatrix *h, double value) {
  if (h == nullptr || h->solver == nullptr) return 1004;
  indefspmat_set_pivot_tol2(h->solver, value);
  return 0;
}
