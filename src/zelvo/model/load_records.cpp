// Solution, basis and simplex work records of a problem: set-up, reuse,
// copy and release.
#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// These five method codes share one array layout in alloc_solution_arrays, which is why reusable()
// can let a record made for one of them serve another.
bool is_simplex_method(int32_t m) { return m == 1 || m == 2 || m == 8 || m == 9 || m == 10; }

// For these problem types reusable() lets only methods 1 and 2 take over each other's record; the
// wider exchange between simplex methods is closed to them.
bool is_quadratic_type(int32_t t) { return t == 5 || t == 7 || t == 8 || t == 9; }

// The capacity is left as it was; only the arrays and the count go.
void ivlist_release(Allocator *a, IndexValueList *l) {
  zlvsys_free(a, &l->index);
  zlvsys_free(a, &l->value);
  l->count = 0;
}

// The per-constraint dual vectors of a quadratically constrained solve.
void release_qcvec(Allocator *a, SolutionRecord *s) {
  // The inner arrays must go before the array of vectors that points to them. A record without
  // vectors passes through and only has its count cleared.
  if (s->qcvec != nullptr) {
    for (int32_t i = 0; i < s->qcvec_count; ++i) {
      zlvsys_free(a, &s->qcvec[i].indices);
      zlvsys_free(a, &s->qcvec[i].values);
    }
    zlvsys_free(a, &s->qcvec);
  }
  s->qcvec_count = 0;
}

// Frees the allocations a record owns, then the record through its slot. Pointers such as drow,
// irow, icol, colarr, x and slack are not freed one by one, because they point into block or
// owned; freeing one of them separately would hand the allocator an address inside a block.
void free_solution_record(ZLVENV *env, SolutionRecord **slot) {
  SolutionRecord *s = *slot;
  if (s == nullptr) return;
  Allocator *a = env->allocator;
  ivlist_release(a, &s->plist);
  ivlist_release(a, &s->dlist);
  zlvsys_free(a, &s->posmap);  // one block (simplex/build.h)
  zlvsys_free(a, &s->owned);
  zlvsys_free(a, &s->barind_block);
  release_qcvec(a, s);
  zlvsys_free(a, &s->block);
  zlvsys_free(a, slot);
}

// Puts the scalar header back to its starting state for a new run. It leaves available, flag2,
// count_word and the arrays alone, so a caller that needs those cleared must do it itself.
void reset_header(SolutionRecord *s, int32_t method) {
  s->method = method;
  s->reset_word = 0;
  s->pfeas = s->dfeas = 0;
  std::memset(s->lscalar, 0, sizeof(s->lscalar));
  s->minus_one = -1;
  std::memset(s->dscalar, 0, sizeof(s->dscalar));
  s->barind_filled = 0;  // the indicators belong to the run that wrote them
}

// Tells whether the record s can serve method t without new arrays. Only the method codes and the
// problem type are compared, not array sizes. Example: a record of method 8 serves t = 1 on a
// problem of type 0, but not on one of type 5, where only a record of method 1 or 2 will do.
bool reusable(const ZLVLP *lp, const SolutionRecord *s, int32_t t) {
  if (s == nullptr) return false;
  const bool quad = is_quadratic_type(lp->probtype);
  const bool first = (is_simplex_method(s->method) && !quad) ||
                     ((s->method == 1 || s->method == 2) && quad);
  if (t == 1 || t == 2) return first;
  if (t == 8 || t == 9 || t == 10) return is_simplex_method(s->method) && !quad;
  // These methods need an exact match. Method 13 has a layout in alloc_solution_arrays but is not
  // listed here, so asking for it makes a new record.
  if (t == 4 || t == 11 || t == 14 || t == 15) return s->method == t;
  return false;
}

// Carves the arrays of a method out of one block.
int alloc_solution_arrays(ZLVENV *env, ZLVLP *lp, SolutionRecord *s, int32_t t) {
  const LpData *d = lp->lpdata;
  const int64_t m = d->rows;
  const int64_t cap = d->colcap;
  uint64_t total = 0;
  if (is_simplex_method(t)) {
    // Room per internal column: with 100 rows and a column capacity of 50, wide is 350.
    // load_copy_solution computes the same bound from the target's sizes before it fills icol and
    // dcol, so the two formulas must stay equal.
    const int64_t wide = 3 * m + cap;
    // A total that cannot be formed is reported as 1001, the same status as a failed allocation.
    if (!zlvsys_size_sum(&total, 4, sizeof(double), 5 * m, sizeof(int32_t), m, sizeof(double),
                         wide, sizeof(int32_t), wide))
      return 1001;
    auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, total + 16 * 10));
    if (block == nullptr) return 1001;
    s->block = block;
    uint64_t off = 0;
    // Hands out the next n elements of the block and moves off past them. The carve order below
    // has to cover the same arrays as the total above, or the last ones would run past the block.
    auto carve = [&](uint64_t size, int64_t n) {
      char *p = block + off;
      uint64_t t2 = 0;
      zlvsys_size_sum(&t2, 1, size, n);
      off += t2;
      return p;
    };
    for (int k = 0; k < 5; ++k) s->drow[k] = reinterpret_cast<double *>(carve(sizeof(double), m));
    s->irow = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), m));
    s->dcol = reinterpret_cast<double *>(carve(sizeof(double), wide));
    s->icol = reinterpret_cast<int32_t *>(carve(sizeof(int32_t), wide));
    return 0;
  }
  // Here the block holds just two arrays, column values first and row values after them. irow
  // stays null, and the copy functions below use that to tell this layout from the simplex one.
  if (t == 4 || t == 11 || t == 13 || t == 14 || t == 15) {
    if (!zlvsys_size_sum(&total, 2, sizeof(double), cap, sizeof(double), m)) return 1001;
    auto *block = static_cast<char *>(zlvsys_calloc(env->allocator, 1, total + 32));
    if (block == nullptr) return 1001;
    s->block = block;
    uint64_t first = 0;
    zlvsys_size_sum(&first, 1, sizeof(double), cap);
    s->colarr = reinterpret_cast<double *>(block);
    s->rowarr = reinterpret_cast<double *>(block + first);
    // The dual slack vectors of the quadratic constraints are made by the
    // cone solve once it has them: readers take a record without them for
    // one without constraint duals, which empty slots made here would hide.
    return 0;
  }
  // Other methods get a record without arrays, and this counts as success.
  return 0;
}

// The optimisers keep their full values (x and slacks; for a barrier
// solution also the reduced costs and duals) in the record's owned array.
// The target gets its own block with the same arrays, copied over what both
// problems hold: x over the source's internal columns (its working columns
// for a barrier solution), the row arrays over the rows.
int copy_value_block(ZLVENV *env, SolutionRecord *t, const SolutionRecord *s, const LpData *sd,
                     const LpData *td) {
  // A simplex record has irow carved from its block, so a null irow means the other layout.
  const bool barrier = s->irow == nullptr;
  const bool want_x = s->x != nullptr, want_slack = s->slack != nullptr;
  // Reduced costs and duals sit in the set-up block for the simplex family.
  const bool want_dj = barrier && s->dcol != nullptr;
  const bool want_pi = barrier && s->drow[0] != nullptr;
  // With nothing to copy the target keeps its own arrays and no block is made.
  if (!want_x && !want_slack && !want_dj && !want_pi) return 0;
  // Counts of zero are raised to one, so the block is never empty and each array has its own place
  // in it.
  auto at_least_one = [](int64_t v) { return v > 0 ? v : int64_t(1); };
  const int64_t m = at_least_one(td->rows);
  int64_t ncol, ncopy;
  if (barrier) {
    // The target's larger column count sizes the arrays, while the copy stops at the smaller
    // working count of the two problems, so neither side is overrun.
    ncol = at_least_one(td->colcap > td->wcols ? td->colcap : td->wcols);
    ncopy = sd->wcols < td->wcols ? sd->wcols : td->wcols;
  } else {
    // Room for the artificial columns a basis head may add.
    ncol = at_least_one(int64_t(td->icols) + td->rows);
    const int64_t held = int64_t(sd->icols) + sd->rows;
    // icols_art counts the internal columns with the artificial ones. With 150 internal columns,
    // 100 rows and 2 artificial columns, held is 250 and 152 values are copied; the next line cuts
    // that down if the target has less room.
    ncopy = sd->icols_art < held ? sd->icols_art : held;
    if (ncopy > ncol) ncopy = ncol;
  }
  const int64_t mcopy = sd->rows < td->rows ? sd->rows : td->rows;
  uint64_t total = 0;
  // Room is reserved for all four arrays even when some are not wanted, which keeps the offsets
  // fixed. With ncol = 50 and m = 20, x starts at 0, the reduced costs at 50, the slacks at 100
  // and the duals at 120, in a block of 140 doubles.
  if (!zlvsys_size_sum(&total, 2, sizeof(double), 2 * ncol, sizeof(double), 2 * m)) return 1001;
  Allocator *a = env->allocator;
  auto *block = static_cast<double *>(zlvsys_calloc(a, 1, size_t(total)));
  if (block == nullptr) return 1001;
  // The old block is released only once the new one exists, so a failed allocation leaves the
  // target as it was.
  zlvsys_free(a, &t->owned);
  t->owned = block;
  auto copy = [](double *to, const double *from, int64_t n) {
    if (n > 0) std::memcpy(to, from, size_t(n) * sizeof(double));
  };
  if (want_x) {
    t->x = block;
    copy(t->x, s->x, ncopy);
  }
  if (want_dj) {
    // In a barrier record dcol, like drow[0] below, points into owned and not into the set-up
    // block.
    t->dcol = block + ncol;
    copy(t->dcol, s->dcol, ncopy);
  }
  if (want_slack) {
    t->slack = block + 2 * ncol;
    copy(t->slack, s->slack, mcopy);
  }
  if (want_pi) {
    t->drow[0] = block + 2 * ncol + m;
    copy(t->drow[0], s->drow[0], mcopy);
  }
  return 0;
}

}  // namespace

// Gives lp a solution record ready for method, either by reusing the present one or by building a
// new one. A reused record keeps its old array contents and its available flag; a new one starts
// zeroed. When building fails, the old record has already been released.
int load_set_solution(ZLVENV *env, ZLVLP *lp, int32_t method) {
  if (!ouris_is_problem(lp)) return 1009;
  if (reusable(lp, lp->solution, method)) {
    // The arrays are reused; the constraint duals belong to the last solve
    // and each solve that has them makes its own.
    release_qcvec(env->allocator, lp->solution);
    reset_header(lp->solution, method);
    return 0;
  }
  free_solution_record(env, &lp->solution);
  auto *s = static_cast<SolutionRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(SolutionRecord)));
  if (s == nullptr) return 1001;
  reset_header(s, method);
  s->available = 0;
  const LpData *d = lp->lpdata;
  // The sum is formed in 64 bits because it can exceed an int32_t: a capacity of 2,000,000,000
  // columns with 100,000,000 rows gives 2,200,000,000, which is cut to 2147483647. Only the
  // capacity is noted here; the list arrays are not allocated.
  int64_t room = static_cast<int64_t>(d->colcap) + 2 * static_cast<int64_t>(d->rows);
  s->plist.capacity = room > 2147483647 ? 2147483647 : static_cast<int32_t>(room);
  s->dlist.capacity = d->rows;
  int r = alloc_solution_arrays(env, lp, s, method);
  // The record is not yet attached to lp, so a failure can discard it without leaving a half-built
  // record on the problem.
  if (r != 0) {
    free_solution_record(env, &s);
    return r;
  }
  lp->solution = s;
  return 0;
}

void load_free_solution_arrays(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr) free_solution_record(env, &lp->solution);
}

// Copies lscalar only; load_copy_solution copies dscalar and the other header words itself.
void load_copy_solution_scalars(SolutionRecord *dst, const SolutionRecord *src) {
  if (dst == nullptr || src == nullptr) return;
  std::memcpy(dst->lscalar, src->lscalar, sizeof(dst->lscalar));
}

// Replaces the solution of dst by a copy of the one in src. The old solution of dst goes first in
// any case, so a source without a solution leaves dst without one and still returns 0. Array
// copies are cut to what both problems can hold.
int load_copy_solution(ZLVENV *env, ZLVLP *dst, ZLVLP *src) {
  if (dst == nullptr || src == nullptr) return 1009;
  load_free_solution_arrays(env, dst);
  // The solution of a QP's KKT problem (the QP simplex's basis and values)
  // goes first, into the target's own KKT problem, built when missing.
  const QpBlock *sq = src->qpdata;
  if (sq != nullptr && sq->kkt != nullptr && sq->kkt->solution != nullptr && dst->qpdata != nullptr) {
    if (dst->qpdata->kkt == nullptr) {
      const int r = load_link_kkt_build(env, dst);
      if (r != 0) return r;
    }
    if (dst->qpdata->kkt != nullptr) {
      // The KKT problem is a problem of its own, so the same function copies its solution.
      const int r = load_copy_solution(env, dst->qpdata->kkt, sq->kkt);
      if (r != 0) return r;
    }
  }
  const SolutionRecord *s = src->solution;
  if (s == nullptr) return 0;
  // A source without irow is set up as method 4 to obtain the column and row arrays whatever its
  // own method is. The true method is written back below; a source of method 13, for example, is
  // allocated as 4 and then marked 13.
  int r = load_set_solution(env, dst, s->irow == nullptr ? 4 : s->method);
  if (r != 0) return r;
  SolutionRecord *t = dst->solution;
  t->flag2 = s->flag2;
  // This has to follow load_set_solution, which clears available on a new record.
  t->available = s->available;
  t->reset_word = s->reset_word;
  t->method = s->method;
  t->pfeas = s->pfeas;
  t->dfeas = s->dfeas;
  load_copy_solution_scalars(t, s);
  t->minus_one = s->minus_one;
  std::memcpy(t->dscalar, s->dscalar, sizeof(t->dscalar));
  // The count stays zero until both superbasic lists are in place; the source's value is stored
  // only after they have been copied.
  t->count_word = 0;
  const LpData *sd = src->lpdata;
  const LpData *td = dst->lpdata;
  // Without model data on both sides there are no sizes to copy by, so only the header is carried
  // over.
  if (sd == nullptr || td == nullptr) return 0;
  const int64_t m = sd->rows < td->rows ? sd->rows : td->rows;
  const int64_t ic = sd->icols_art;
  const int64_t wide = 3 * static_cast<int64_t>(td->rows) + td->colcap;
  const int64_t icn = ic < wide ? ic : wide;
  // Arrays missing on either side are skipped, so the calls below serve both layouts. A barrier
  // source may have dcol while the target does not yet; that array is left to copy_value_block.
  auto copy = [](auto *to, const auto *from, int64_t n) {
    if (to != nullptr && from != nullptr && n > 0)
      std::memcpy(to, from, static_cast<size_t>(n) * sizeof(*to));
  };
  copy(t->icol, s->icol, icn);
  copy(t->dcol, s->dcol, icn);
  for (int k = 0; k < 5; ++k) copy(t->drow[k], s->drow[k], m);
  copy(t->irow, s->irow, m);
  const int64_t nc = sd->colcap < td->colcap ? sd->colcap : td->colcap;
  copy(t->colarr, s->colarr, nc);
  copy(t->rowarr, s->rowarr, m);
  r = copy_value_block(env, t, s, sd, td);
  if (r != 0) {
    load_free_solution_arrays(env, dst);
    return r;
  }
  // The superbasic lists are copied with their position maps.
  r = load_link->superbas_list_copy(env, &t->plist, &s->plist);
  if (r == 0) r = load_link->superbas_list_copy(env, &t->dlist, &s->dlist);
  // A list that cannot be copied drops the whole target record, so dst does not keep a solution
  // with only part of its lists.
  if (r != 0) {
    load_free_solution_arrays(env, dst);
    return r;
  }
  t->count_word = s->count_word;
  // Artificial columns: the target gets one for each of the source's, on the
  // same rows (rows are read from the source's internal-column row list).
  load_link->simputil_drop_artificials(dst);
  const int32_t nart = sd->icols_art - sd->icols;
  if (nart > 0 && sd->slack_rows != nullptr) {
    // slack_rows is indexed from the first column after the working ones. With 50 working columns,
    // 150 internal columns and 152 including artificial ones, nart is 2 and the rows are read from
    // entries 100 and 101.
    const int32_t first_src = sd->icols - sd->wcols;
    // A target whose rows cannot take the source's artificial columns is
    // refused rather than given a partial list.
    for (int32_t k = 0; k < nart; ++k) {
      // The bound is tested first, so slack_rows is not read past rowcap. A negative result means
      // the target could not take the column.
      if (first_src + k >= sd->rowcap ||
          load_link->simputil_add_artificial(dst, sd->slack_rows[first_src + k]) < 0) {
        // The columns already added in this loop are taken back before the solution is dropped, so
        // dst is left with neither.
        load_link->simputil_drop_artificials(dst);
        load_free_solution_arrays(env, dst);
        return 1003;
      }
    }
  }
  return 0;
}

void load_mark_solution_valid(ZLVLP *lp) {
  if (lp != nullptr && lp->solution != nullptr) lp->solution->available = 1;
}

void load_clear_solution_valid(ZLVLP *lp) {
  if (lp != nullptr && lp->solution != nullptr) lp->solution->available = 0;
}

void load_copy_solution_valid(ZLVLP *lp, const SolutionRecord *src) {
  // The flag is stored as exactly 0 or 1, and a null src clears it.
  if (lp != nullptr && lp->solution != nullptr)
    lp->solution->available = src != nullptr && src->available ? 1 : 0;
}

void load_clear_solution_flag2(ZLVLP *lp) {
  if (lp != nullptr && lp->solution != nullptr) lp->solution->flag2 = 0;
}

void load_clear_solstat(ZLVLP *lp) {
  if (ouris_is_problem(lp)) lp->solstat = 0;
}

// ---- Basis record ---------------------------------------------------------------

void load_basis_drop_derived(Allocator *a, BasisRecord *b) {
  // Drops everything computed from the basis but keeps cstat and rstat, so the basis itself
  // remains usable as a starting point.
  zlvsys_free(a, &b->x);
  zlvsys_free(a, &b->rowval);
  zlvsys_free(a, &b->dj);
  zlvsys_free(a, &b->pi);
  zlvsys_free(a, &b->pcnorm);
  zlvsys_free(a, &b->prnorm);
  zlvsys_free(a, &b->dnorm);
  zlvsys_free(a, &b->rowint);
  // The loop variable is a reference, so zlvsys_free receives the address of the slot in the
  // record and not that of a local copy.
  for (void *&p : b->aux) zlvsys_free(a, &p);
  b->norm_word = 0;
  b->last_word = 0;
}

void load_free_basis(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->basis == nullptr) return;
  Allocator *a = env->allocator;
  BasisRecord *b = lp->basis;
  zlvsys_free(a, &b->cstat);
  zlvsys_free(a, &b->rstat);
  load_basis_drop_derived(a, b);
  // The record goes last, since its members are still reached through it in the steps above.
  zlvsys_free(a, &lp->basis);
}

// Makes an empty, zeroed record; the status arrays are left for the caller to provide. The former
// basis is released first and is gone even when the allocation fails.
int load_alloc_basis(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr) return 1009;
  load_free_basis(env, lp);
  lp->basis = static_cast<BasisRecord *>(zlvsys_calloc(env->allocator, 1, sizeof(BasisRecord)));
  return lp->basis == nullptr ? 1001 : 0;
}

// Enlarges the arrays the record already has and leaves absent ones absent. After the first
// failure the remaining calls do nothing and that status is returned, while arrays grown earlier
// keep their larger size.
int load_grow_basis_arrays(ZLVENV *env, BasisRecord *basis, int32_t old_cols, int32_t old_rows,
                           int32_t new_cols, int32_t new_rows) {
  if (basis == nullptr) return 0;
  Allocator *a = env->allocator;
  int r = 0;
  auto grow = [&](auto *&p, int32_t old_n, int32_t new_n) {
    if (r != 0 || p == nullptr || new_n <= old_n) return;
    r = load_realloc(a, &p, new_n);
  };
  grow(basis->cstat, old_cols, new_cols);
  grow(basis->x, old_cols, new_cols);
  grow(basis->dj, old_cols, new_cols);
  grow(basis->pcnorm, old_cols, new_cols);
  grow(basis->rstat, old_rows, new_rows);
  grow(basis->rowval, old_rows, new_rows);
  grow(basis->pi, old_rows, new_rows);
  grow(basis->prnorm, old_rows, new_rows);
  grow(basis->dnorm, old_rows, new_rows);
  grow(basis->rowint, old_rows, new_rows);
  // The crossover indicators of a barrier run: the new room holds none.
  auto grow_zeroed = [&](void *&p, int32_t old_n, int32_t new_n) {
    // The slot is a void pointer, so the work is done on a typed copy that is written back only
    // after success.
    double *v = static_cast<double *>(p);
    if (r != 0 || v == nullptr || new_n <= old_n) return;
    if ((r = load_realloc(a, &v, new_n)) != 0) return;
    // Growing from 50 to 80 clears entries 50 to 79. A negative old count is taken as 0, so the
    // fill cannot start before the array.
    std::fill(v + std::max<int32_t>(old_n, 0), v + new_n, 0.0);
    p = v;
  };
  // The first two of these arrays are sized by columns, the third by rows.
  grow_zeroed(basis->aux[0], old_cols, new_cols);
  grow_zeroed(basis->aux[1], old_cols, new_cols);
  grow_zeroed(basis->aux[2], old_rows, new_rows);
  return r;
}

void load_free_presolve_and_basis(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr) return;
  load_link_presolve_free(env, lp);
  load_free_basis(env, lp);
}

// ---- Simplex work record -----------------------------------------------------------

void load_free_fixed_elim(ZLVENV *env, SimplexFixedElim *e) {
  // Only the arrays are released. The structure is embedded in the simplex work record, so its
  // counts are zeroed and its own memory is left alone.
  Allocator *a = env->allocator;
  zlvsys_free(a, &e->cols);
  zlvsys_free(a, &e->lb);
  zlvsys_free(a, &e->ub);
  zlvsys_free(a, &e->rhs);
  e->capacity = 0;
  e->count = 0;
  e->rows = 0;
}

// Also used by load_set_simplex_data to clean up after a failed set-up, so it must cope with a
// record whose arrays were only partly made.
void load_free_simplex_arrays(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->simplex == nullptr) return;
  Allocator *a = env->allocator;
  SimplexWork *w = lp->simplex;
  zlvsys_free(a, &w->icol);
  zlvsys_free(a, &w->drow);
  zlvsys_free(a, &w->ia);
  zlvsys_free(a, &w->ib);
  zlvsys_free(a, &w->da);
  zlvsys_free(a, &w->db);
  zlvsys_free(a, &w->dc);
  zlvsys_free(a, &w->ic);
  if (w->vec.indices != nullptr || w->vec.values != nullptr) sparse_dvec_free(env, &w->vec);
  load_free_fixed_elim(env, &w->fixed_elim);
  zlvsys_free(a, &lp->simplex);
}

// Prepares the simplex work record for arrays of length size. Only a different size, or no record
// at all, leads to new arrays; the scalars at the end are reset on both paths. On reuse valid and
// valid2 are not touched.
int load_set_simplex_data(ZLVENV *env, ZLVLP *lp, int32_t size, double value) {
  if (!ouris_is_problem(lp)) return 1009;
  SimplexWork *w = lp->simplex;
  if (w != nullptr && w->size == size) {
    // Starting from 0 means that a parameter that cannot be read counts as no advanced start. With
    // a positive value a reused record keeps the tol2 its last run left.
    int32_t advind = 0;
    zlvparams_get_int(env, ZLV_PARAM_ADVIND, &advind);
    if (advind <= 0) w->tol2 = 1e-7;
  } else {
    load_free_simplex_arrays(env, lp);
    Allocator *a = env->allocator;
    w = static_cast<SimplexWork *>(zlvsys_calloc(a, 1, sizeof(SimplexWork)));
    if (w == nullptr) return 1001;
    // Attached before the arrays are made, so that load_free_simplex_arrays can find and release
    // them if one fails.
    lp->simplex = w;
    w->tol2 = 1e-7;
    // The singularity limit until a simplex run sets its own.
    w->sing_limit = 10;
    zlvparams_get_int(env, ZLV_PARAM_SINGLIM, &w->sing_limit);
    const LpData *d = lp->lpdata;
    w->drow = load_alloc<double>(a, d->rows);
    w->icol = load_alloc<int32_t>(a, d->icols, true);  // column marks start clear
    w->ia = load_alloc<int32_t>(a, size);
    w->ib = load_alloc<int32_t>(a, size);
    w->da = load_alloc<double>(a, size);
    w->db = load_alloc<double>(a, size);
    w->dc = load_alloc<double>(a, size);
    w->ic = load_alloc<int32_t>(a, size);
    int r = (w->drow && w->icol && w->ia && w->ib && w->da && w->db && w->dc && w->ic) ? 0 : 1001;
    // At least one row is asked for, so a problem without rows still gets a vector.
    if (r == 0) r = sparse_dvec_alloc(env, &w->vec, d->rows > 0 ? d->rows : 1);
    if (r != 0) {
      load_free_simplex_arrays(env, lp);
      return 1001;
    }
  }
  w->size = size;
  std::memset(w->counter, 0, sizeof(w->counter));
  w->sum[0] = w->sum[1] = 0.0;
  w->index[0] = w->index[1] = w->index[2] = 0;
  w->index[3] = -1;
  w->value = value;
  w->tol1 = 1e-8;
  return 0;
}

// Only the flag is cleared; the arrays stay for the next set-up to reuse.
void load_invalidate_simplex_work(ZLVLP *lp) {
  if (lp != nullptr && lp->simplex != nullptr) lp->simplex->valid = 0;
}

void load_invalidate_simplex_work_aux(ZLVLP *lp) {
  if (lp != nullptr && lp->simplex != nullptr) lp->simplex->valid2 = 0;
}

// ---- Protected variables and conflict arrays ------------------------------------------

void load_free_protected(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->protected_vars == nullptr) return;
  zlvsys_free(env->allocator, &lp->protected_vars->index);
  zlvsys_free(env->allocator, &lp->protected_vars);
}

// Takes the address of the pointer, so it can also release a record held somewhere other than in a
// problem.
void load_free_conflict_record(ZLVENV *env, ConflictArrays **record) {
  if (record == nullptr || *record == nullptr) return;
  for (void *&p : (*record)->array) zlvsys_free(env->allocator, &p);
  zlvsys_free(env->allocator, record);
}

void load_free_conflict_arrays(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr) load_free_conflict_record(env, &lp->conflict_arrays);
}
