// Forrest-Tomlin column replacement. U column r (position r, slot p) is
// replaced by the spike, row p of U is emptied (its elimination is the row
// eta the caller appends), and the pair (r, p) moves behind the steps its new
// column reaches: to the last step when the tail is short against the spike,
// else by exchanges with steps whose columns are short or empty and a
// rotation of the rest, so that long tails are not rotated at every update.
// The U row file is kept in step with the column file: rows grow in place,
// at the end of the used part, or move with doubled room; when the row file
// is full the L entries are moved out of its arrays, then the arrays grow,
// and the file is rebuilt from the columns.
#include "zelvo/lu/ftsolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *ft_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

DetClock *ft_clock(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

template <class Real>
Real vec_value(const SparseVec &v, int32_t k) {
  if constexpr (std::is_same_v<Real, double>) {
    return v.values[k];
  } else {
    return reinterpret_cast<const long double *>(v.values)[k];
  }
}

// Grows the column file to take s more entries; false when it cannot.
template <class Real, class Index>
bool grow_col_file(ZLVENV *env, LuFactorT<Real, Index> *f, int64_t s, int64_t *hint_io,
                   bool project = true) {
  const int64_t fill = static_cast<int64_t>(f->col_file_fill);
  const int64_t cap = static_cast<int64_t>(f->col_file_capacity);
  if (fill + s < cap) return true;
  int64_t old_hint = hint_io != nullptr ? *hint_io : f->col_file_hint;
  double g = (double(fill + s - cap) + double(old_hint)) * 1.2 + 1.0;
  int32_t u = f->updates;
  if (!project) {
    // Growth for this need alone.
  } else if (f->eta_automatic && u < 100) {
    g = g / double(u + 1) * 100.0;
  } else if (!f->eta_automatic && u < f->eta_capacity) {
    g = g / double(u + 1) * double(f->eta_capacity);
  }
  double lim = double(static_cast<int64_t>(f->col_file_limit));
  int64_t new_hint = g >= lim ? static_cast<int64_t>(f->col_file_limit) : static_cast<int64_t>(g);
  int64_t maxi = static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2;
  int64_t ncap = cap + new_hint - old_hint;
  if (ncap < cap || ncap > maxi) ncap = maxi;  // saturate
  if (fill + s >= ncap ||
      lu_grow_entries<Real, Index>(env, &f->u_col_slot, &f->u_col_value, &f->col_file_capacity,
                                   ncap, fill, 1) != 0) {
    f->col_file_limit = static_cast<Index>(old_hint);
    return false;
  }
  if (hint_io != nullptr) *hint_io = new_hint;
  f->col_file_hint = new_hint;
  f->col_file_end = f->col_file_capacity;
  return true;
}

// Moves the L entries out of the row-file arrays; false on failure.
template <class Real, class Index>
bool move_l_out(ZLVENV *env, LuFactorT<Real, Index> *f) {
  Allocator *a = ft_alloc(env);
  const int64_t base = static_cast<int64_t>(f->row_file_end) + 1;
  const int64_t len = static_cast<int64_t>(f->row_file_capacity) - base;
  if (len <= 0) {
    f->l_index = nullptr;
    f->l_value = nullptr;
    f->row_file_end = static_cast<Index>(static_cast<int64_t>(f->row_file_capacity) - 1);
    return true;
  }
  auto *ni = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(len)));
  auto *nv = static_cast<Real *>(zlvsys_malloc(a, sizeof(Real) * size_t(len)));
  if (ni == nullptr || nv == nullptr) {
    zlvsys_free(a, &ni);
    zlvsys_free(a, &nv);
    return false;
  }
  std::memcpy(ni, f->u_row_position + base, sizeof(int32_t) * size_t(len));
  std::memcpy(nv, f->u_row_value + base, sizeof(Real) * size_t(len));
  f->l_index_moved = ni;
  f->l_value_moved = nv;
  f->l_moved_length = len;
  f->l_index = ni;
  f->l_value = nv;
  for (int32_t s = 0; s < f->m; ++s) {
    f->l_col_begin[s] = static_cast<Index>(static_cast<int64_t>(f->l_col_begin[s]) - base);
    f->l_col_end[s] = static_cast<Index>(static_cast<int64_t>(f->l_col_end[s]) - base);
  }
  f->row_file_end = static_cast<Index>(static_cast<int64_t>(f->row_file_capacity) - 1);
  return true;
}

// Rebuilds the row file after it ran full, growing it when needed; false
// when the factor had to be given up.
template <class Real, class Index>
bool rebuild_rows(ZLVENV *env, LuFactorT<Real, Index> *f, int64_t col_len, double *row_factor,
                  DetClock *clock) {
  Allocator *a = ft_alloc(env);
  bool l_inside = f->l_index != nullptr && f->l_index == f->u_row_position;
  if (l_inside || f->l_index == nullptr) {
    if (!move_l_out(env, f)) {
      f->valid = 0;
      f->held = 0;
      return false;
    }
    int64_t free_room = static_cast<int64_t>(f->row_file_capacity) - 1 -
                        static_cast<int64_t>(f->row_file_fill);
    int64_t e = 0;
    for (int32_t s = 0; s < f->m; ++s) e += f->u_row_count[s];
    if (col_len <= free_room && e < static_cast<int64_t>(f->row_file_end)) {
      if (!f->files_compressed && row_factor != nullptr) *row_factor *= 1.1;
      ftsolve_build_row_file(f, f->m, clock);
      return true;
    }
  }
  double nc = (double(col_len) + double(static_cast<int64_t>(f->row_file_capacity))) * 1.1;
  int64_t e = 0;
  for (int32_t s = 0; s < f->m; ++s) e += f->u_row_count[s];
  if (nc < double(e + f->m + 2)) nc = double(e + f->m + 2);
  int64_t maxi = static_cast<int64_t>(std::numeric_limits<Index>::max()) - 2;
  int64_t ncap = nc >= double(maxi) ? maxi : static_cast<int64_t>(nc);
  if (!f->files_compressed && row_factor != nullptr) *row_factor *= 1.1;
  zlvsys_free(a, &f->u_row_position);
  zlvsys_free(a, &f->u_row_value);
  f->row_file_capacity = 0;
  if (lu_grow_entries<Real, Index>(env, &f->u_row_position, &f->u_row_value,
                                   &f->row_file_capacity, ncap, 0, 1) != 0) {
    f->valid = 0;
    f->held = 0;
    return false;
  }
  f->row_file_end = static_cast<Index>(ncap - 1);
  ftsolve_build_row_file(f, f->m, clock);
  return true;
}

}  // namespace

namespace {

// Puts the pair (position pos, slot sl) at U step t.
template <class Real, class Index>
void place_step(LuFactorT<Real, Index> *f, int32_t t, int32_t pos, int32_t sl) {
  f->position_of_step[t] = pos;
  f->slot_of_step[t] = sl;
  f->step_of_position[pos] = t;
  f->step_of_slot[sl] = t;
}

// Exchanges U steps a and b (positions and slots together).
template <class Real, class Index>
void swap_steps(LuFactorT<Real, Index> *f, int32_t a, int32_t b) {
  if (a == b) return;
  const int32_t pos = f->position_of_step[a], sl = f->slot_of_step[a];
  place_step(f, a, f->position_of_step[b], f->slot_of_step[b]);
  place_step(f, b, pos, sl);
}

// Moves the pair at U step c to step l and the steps c+1 .. l one step up.
template <class Real, class Index>
void rotate_steps(LuFactorT<Real, Index> *f, int32_t c, int32_t l) {
  const int32_t pos = f->position_of_step[c], sl = f->slot_of_step[c];
  for (int32_t t = c; t < l; ++t) place_step(f, t, f->position_of_step[t + 1], f->slot_of_step[t + 1]);
  place_step(f, l, pos, sl);
}

}  // namespace

template <class Real, class Index>
int ftsolve_replace_column(ZLVENV *env, LuFactorT<Real, Index> *f, int32_t r,
                           int64_t *col_file_hint, double *row_file_factor, double pivot) {
  (void)pivot;  // the eta of the update carries the pivot
  DetClock *clock = ft_clock(env);
  const int32_t m = f->m;
  if (r < 0 || r >= m || !f->valid) return 1;
  const int32_t n = f->updates;
  f->updates = n + 1;
  if (n >= f->eta_capacity) return 1;
  const int32_t o = f->step_of_position[r];
  const int32_t p = f->slot_of_step[o];
  const SparseVec &sp = f->spike;
  const int64_t s = sp.count;
  uint64_t work = 0;
  // Room in the column file.
  if (!grow_col_file(env, f, s, col_file_hint)) return 1;
  // Column r leaves the row file.
  for (Index q = f->u_col_begin[r]; q < f->u_col_end[r]; ++q) {
    int32_t slot = f->u_col_slot[q];
    Index b = f->u_row_begin[slot], e = f->u_row_end[slot];
    for (Index t = b; t < e; ++t) {
      if (f->u_row_position[t] == r) {
        f->u_row_position[t] = f->u_row_position[e - 1];
        f->u_row_value[t] = f->u_row_value[e - 1];
        f->u_row_position[e - 1] = -1;
        f->u_row_end[slot] = e - 1;
        f->u_row_count[slot] -= 1;
        work += uint64_t(t - b);
        break;
      }
    }
  }
  f->u_col_end[r] = f->u_col_begin[r];
  // Row p leaves the column file.
  for (Index t = f->u_row_begin[p]; t < f->u_row_end[p]; ++t) {
    int32_t c = f->u_row_position[t];
    f->u_row_position[t] = -1;
    if (c < 0) continue;
    Index b = f->u_col_begin[c], e = f->u_col_end[c];
    for (Index q = b; q < e; ++q) {
      if (f->u_col_slot[q] == p) {
        f->u_col_slot[q] = f->u_col_slot[e - 1];
        f->u_col_value[q] = f->u_col_value[e - 1];
        f->u_col_end[c] = e - 1;
        work += uint64_t(q - b);
        break;
      }
    }
  }
  f->u_row_end[p] = f->u_row_begin[p];
  f->u_row_count[p] = 0;
  // The spike becomes U column r at the end of the column file; L is the
  // largest step of its slots and J the largest of them (from o) whose U
  // column is empty.
  Index at = f->col_file_fill;
  f->u_col_begin[r] = at;
  const double ztol = lu_zero_tol<Real>();
  const bool short_tail = m - o < 10 * s;
  int32_t big = o, jstep = o;
  for (int64_t k = 0; k < s; ++k) {
    int32_t slot = sp.indices[k];
    Real v = vec_value<Real>(sp, int32_t(k));
    if (slot == p || slot < 0 || slot >= m || (v < 0 ? -v : v) <= Real(ztol)) continue;
    f->u_col_slot[at] = slot;
    f->u_col_value[at] = v;
    ++at;
    f->u_row_count[slot] += 1;
    if (short_tail) continue;
    const int32_t t = f->step_of_slot[slot];
    if (t > big) big = t;
    if (t > jstep) {
      const int32_t q = f->position_of_step[t];
      if (f->u_col_end[q] == f->u_col_begin[q]) jstep = t;
    }
  }
  f->u_col_end[r] = at;
  f->col_file_fill = at;
  work += uint64_t(at - f->u_col_begin[r]);
  // Permutation update; row p is empty now, so the pair (r, p) may take any
  // step behind the steps of its column's slots.
  const int32_t u = f->u_unit_steps;
  if (short_tail) {
    // Short tail against the spike: the pair goes to the last step.
    rotate_steps(f, o, m - 1);
    work += uint64_t(m - 1 - o) * 2;
    if (u > o) f->u_unit_steps = u - 1;
  } else if (u > big) {
    // Column r and all its slots in the leading empty-column steps: the
    // pair leaves them at their end.
    swap_steps(f, o, u - 1);
    f->u_unit_steps = u - 1;
  } else {
    int32_t c = o;
    if (o < jstep) {
      // A slot of the spike whose column is empty changes places with it.
      swap_steps(f, o, jstep);
      c = jstep;
    }
    if (f->u_unit_steps > c) {
      f->u_unit_steps -= 1;
      swap_steps(f, c, f->u_unit_steps);
      c = f->u_unit_steps;
    }
    // The pair at step l still lies behind c: exchange while its column is
    // short against the distance, then rotate the rest.
    int32_t l = big;
    for (;;) {
      const int32_t q = f->position_of_step[l];
      const Index qb = f->u_col_begin[q], qe = f->u_col_end[q];
      if (!(int64_t(l) - 2 * int64_t(qe - qb) > int64_t(c))) break;
      int32_t next = c;
      for (Index e = qb; e < qe; ++e) next = std::max(next, f->step_of_slot[f->u_col_slot[e]]);
      work += uint64_t(qe - qb) + 1;
      swap_steps(f, c, l);
      l = next;
    }
    if (l > c) {
      rotate_steps(f, c, l);
      work += uint64_t(l - c) * 2;
    }
  }
  // The entries of column r go into the row file.
  const Index cb = f->u_col_begin[r], ce = f->u_col_end[r];
  for (Index q = cb; q < ce; ++q) {
    int32_t slot = f->u_col_slot[q];
    Real v = f->u_col_value[q];
    Index e = f->u_row_end[slot];
    if (e < f->row_file_fill && f->u_row_position[e] == -1) {
      f->u_row_position[e] = r;
      f->u_row_value[e] = v;
      f->u_row_end[slot] = e + 1;
      continue;
    }
    if (e == f->row_file_fill && f->row_file_fill < f->row_file_end) {
      f->u_row_position[e] = r;
      f->u_row_value[e] = v;
      f->u_row_end[slot] = e + 1;
      f->row_file_fill = e + 1;
      continue;
    }
    int64_t c = f->u_row_count[slot];
    int64_t fill = static_cast<int64_t>(f->row_file_fill);
    if (fill <= static_cast<int64_t>(f->row_file_end) - 1 - 2 * c) {
      Index b = f->u_row_begin[slot];
      Index dst = static_cast<Index>(fill + 1);
      Index w = dst;
      for (Index t = b; t < e; ++t) {
        f->u_row_position[w] = f->u_row_position[t];
        f->u_row_value[w] = f->u_row_value[t];
        f->u_row_position[t] = -1;
        ++w;
      }
      f->u_row_position[w] = r;
      f->u_row_value[w] = v;
      ++w;
      f->u_row_begin[slot] = dst;
      f->u_row_end[slot] = w;
      for (int64_t t = static_cast<int64_t>(w); t < fill + 1 + 2 * c; ++t) f->u_row_position[t] = -1;
      f->row_file_fill = static_cast<Index>(fill + 1 + 2 * c);
      work += uint64_t(c);
      continue;
    }
    // Full: rebuild from the column file, which already holds column r.
    if (!rebuild_rows(env, f, int64_t(ce - cb), row_file_factor, clock)) {
      detclock_charge(clock, work);
      return 1;
    }
    break;
  }
  detclock_charge(clock, work + uint64_t(ce - cb));
  return 0;
}

namespace {

template <class Real>
double max_abs(const SparseVec &v) {
  double big = 0.0;
  for (int32_t k = 0; k < v.count; ++k) big = std::max(big, std::fabs(double(vec_value<Real>(v, k))));
  return big;
}

// Entries of variable v of the simplex numbering (1 for a unit column).
int64_t var_entries(const LpData *d, int32_t v) {
  if (v < 0) return 0;
  return v < d->wcols ? int64_t(d->matcnt[v]) : 1;
}

}  // namespace

template <class Real, class Index>
int ftsolve_check_pivot(LuFactorT<Real, Index> *f, int32_t r, const SparseVec *entering,
                        int32_t keep, int32_t *status, DetClock *clock, double pivot,
                        double *measured) {
  if (clock == nullptr) clock = detmt_dummy_clock();
  const bool extended = !std::is_same_v<Real, double>;
  const double A = extended ? 5e8 : 1e8, B = extended ? 1e10 : 1e8;
  if (r < 0 || r >= f->m) return 1003;
  int32_t st = status != nullptr ? *status : 0;
  const bool urow_empty = f->u_inverse_row.count == 0 || f->u_inverse_row_position != r;
  const bool spike_empty = f->spike.count == 0;
  solve_urow_for_update<Real, Index>(f, r, clock);
  double last = std::fabs(pivot);
  if (std::fabs(pivot) <= 1e-13) {
    st = 9003;
  } else {
    last = max_abs<Real>(f->u_inverse_row);
    if (last > A * std::fabs(pivot)) {
      st = 9003;
    } else if (spike_empty && entering != nullptr) {
      solve_spike_only<Real, Index>(f, entering, clock);
      last = max_abs<Real>(f->spike);
      if (last > B) st = 9003;
    }
  }
  if (st != 0 && f->eta != nullptr) zlvel_eta_set_limit(f->eta);
  if (st != 0 || keep != 0) {
    if (urow_empty) {
      f->u_inverse_row.count = 0;
      f->u_inverse_row_position = -1;
    }
    if (spike_empty) f->spike.count = 0;
  }
  if (status != nullptr) *status = st;
  if (measured != nullptr) *measured = last;
  return st | keep;
}

template <class Real, class Index>
int ftsolve_update(ZLVENV *env, ZLVLP *lp, int32_t r, int32_t leaving, const SparseVec *entering,
                   double pivot, FtRefactor refactor, void *ctx) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->factor == nullptr ||
      !lu_is_variant<Real, Index>(lp->factor) || lp->solution == nullptr)
    return 1009;
  auto *f = lu_as<Real, Index>(lp->factor);
  const LpData *d = lp->lpdata;
  const int32_t m = f->m;
  if (r < 0 || r >= m || solution_head(lp->solution) == nullptr) return 1003;
  const int32_t j = solution_head(lp->solution)[r];
  DetClock *clock = ft_clock(env);
  auto do_refactor = [&]() -> int {
    if (refactor != nullptr) return refactor(env, lp, ctx);
    double u = lp->simplex != nullptr ? lp->simplex->markowitz : 0.01;
    if (!(u > 0.0 && u < 1.0)) u = 0.01;
    const double tol =
        lp->simplex != nullptr && lp->simplex->sing_tol > 0 ? lp->simplex->sing_tol : 1e-8;
    int st = factor_factorize(env, lp, &u, 1, nullptr, tol);
    if (lp->simplex != nullptr) lp->simplex->markowitz = u;
    return st;
  };
  // Row of U^-1 and the spike (kept from the check when present).
  const int32_t p = f->slot_of_step[f->step_of_position[r]];
  solve_urow_for_update<Real, Index>(f, r, clock);
  if (f->spike.count == 0 && entering != nullptr) solve_spike_only<Real, Index>(f, entering, clock);
  // Running size of the factor with the etas.
  f->factor_nnz += double(f->u_inverse_row.count) + double(f->spike.count) -
                   double(f->u_col_end[r] - f->u_col_begin[r]) - double(f->u_row_count[p]);
  // Cost rule of an automatic refactorisation interval: refactorise once
  // the average cost per update would rise (after 60 updates).
  if (f->eta != nullptr && f->eta->automatic) {
    // Weight of the pricing: 10 for primal steepest edge alone, 12 for
    // dual steepest edge, else 20.
    const FactorSimplexOps *ops = factor_simplex_ops();
    const double w = ops != nullptr ? ops->update_cost_weight(lp) : 20.0;
    const double entries = lp->simplex != nullptr ? double(lp->simplex->counter[2]) : 0.0;
    const double ratio = f->basis_nnz_at_refactor > 0
                             ? double(f->factor_nnz_at_refactor) / double(f->basis_nnz_at_refactor)
                             : 1.0;
    const double E = w * (2.0 * double(d->rows) + double(f->basis_nnz) * ratio + 0.1 * entries);
    f->basis_nnz = static_cast<Index>(int64_t(f->basis_nnz) + var_entries(d, j) - var_entries(d, leaving));
    const double previous = f->average_cost;
    f->average_cost = (E + f->solve_cost_sum) / double(f->updates + 1);
    if (f->average_cost > previous && f->updates > 60) return do_refactor();
    f->solve_cost_sum += f->factor_nnz;
  }
  // The row eta of the update (row p of U^-1 over the pivot), then the
  // column replacement; no room for the eta refuses the update.
  int st = 0;
  if (f->eta == nullptr || f->updates >= f->eta_capacity ||
      (f->eta->limit && f->updates >= 100) ||
      zlvel_eta_reserve(env, f->eta, f->u_inverse_row.count) != 0) {
    st = 1;
  } else {
    zlvel_eta_append(f->eta, p, &f->u_inverse_row, pivot, clock);
    st = ftsolve_replace_column<Real, Index>(env, f, r, &f->col_file_hint, &f->row_file_factor,
                                             pivot);
  }
  if (f->eta != nullptr) f->eta_entry_hint = static_cast<int64_t>(f->eta->entry_capacity);
  // Refused: refactorise.
  if (st != 0) return do_refactor();
  // The cached vectors are used up.
  f->u_inverse_row_position = -1;
  f->u_inverse_row.count = 0;
  f->spike.count = 0;
  detclock_charge(clock, 1);
  return 0;
}

template <class Real, class Index>
void ftsolve_extend_for_rows(ZLVENV *env, ZLVLP *lp, int32_t k, const int32_t *rows,
                             const int32_t *counts) {
  if (lp == nullptr || lp->lpdata == nullptr || lp->factor == nullptr ||
      !lu_is_variant<Real, Index>(lp->factor) || !lp->factor->valid)
    return;
  auto *f = lu_as<Real, Index>(lp->factor);
  const LpData *d = lp->lpdata;
  const int32_t m = f->m;
  DetClock *clock = ft_clock(env);
  SolutionRecord *sr = lp->solution;
  const int32_t *head = sr != nullptr ? solution_head(sr) : nullptr;
  const int32_t *stat = sr != nullptr ? solution_colstat(sr) : nullptr;
  auto finish = [&](bool ok) {
    if (!ok) f->valid = 0;
    f->u_inverse_row_position = -1;
    f->u_inverse_row.count = 0;
  };
  if (head == nullptr || stat == nullptr || k < 0 || (k > 0 && (rows == nullptr || counts == nullptr))) {
    finish(false);
    return;
  }
  for (int32_t q = 0; q < k; ++q)
    if (rows[q] < 0 || rows[q] >= m) {
      finish(false);
      return;
    }
  Allocator *a = ft_alloc(env);
  const int32_t nv = d->icols_art > 0 ? d->icols_art : 1;
  uint64_t bytes = 0;
  char *block = nullptr;
  // The listed positions, and the entry count of each restored row. The
  // positions come from the basis head directly (the listed columns are
  // found by walking it), so no variable-to-position map is needed.
  if (zlvsys_size_sum(&bytes, 2, sizeof(int32_t), int64_t(m) + 1, sizeof(int32_t),
                      int64_t(m) + 1))
    block = static_cast<char *>(zlvsys_malloc(a, bytes));
  if (block == nullptr) {
    finish(false);
    return;
  }
  auto up16 = [](uint64_t b) { return (b + 15) & ~uint64_t{15}; };
  auto *listed = reinterpret_cast<int32_t *>(block);
  auto *ind = reinterpret_cast<int32_t *>(block + up16(sizeof(int32_t) * (uint64_t(m) + 1)));
  uint64_t work = uint64_t(m);
  // The restored rows' entries in basic columns are the new entries at the
  // ends of the listed columns; the U rows are built from the same entries
  // so that the row and column files agree. ind[r] counts them per row
  // (then serves as the write cursor).
  for (int32_t r = 0; r < m; ++r) ind[r] = -1;
  for (int32_t q = 0; q < k; ++q) ind[rows[q]] = 0;
  int32_t nl = 0;
  int64_t R = 0, T = 0;
  for (int32_t p = 0; p < m && k > 0; ++p) {
    int32_t v = head[p];
    if (v < 0 || v >= d->cols || counts[v] <= 0) continue;
    const int64_t cb = d->matbeg[v];
    const int64_t ce = d->matend != nullptr ? d->matend[v] : cb + d->matcnt[v];
    if (counts[v] > ce - cb) {
      zlvsys_free(a, &block);
      finish(false);
      return;
    }
    listed[nl++] = p;
    for (int64_t t = ce - counts[v]; t < ce; ++t) {
      const int32_t r = d->matind[t];
      if (r >= 0 && r < m && ind[r] >= 0) {
        ind[r] += 1;
        ++R;
      }
    }
    T += int64_t(f->u_col_end[p] - f->u_col_begin[p]) + counts[v];
    work += uint64_t(counts[v]);
  }
  // U stays triangular only when every restored row is pivoted on its own
  // logical, whose L column is empty, at a step before every affected
  // column: inside the leading unit block (the affected columns leave it),
  // or otherwise before all of them with none inside the block.
  bool ok = true;
  {
    int32_t in_block = 0, first_after = m;
    for (int32_t q = 0; q < nl; ++q) {
      const int32_t o = f->step_of_position[listed[q]];
      if (o < f->u_unit_steps)
        ++in_block;
      else if (o < first_after)
        first_after = o;
    }
    for (int32_t q = 0; q < k && ok; ++q) {
      const int32_t r = rows[q];
      const int32_t slot = f->slot_of_row[r];
      ok = slot >= 0 && slot < m;
      if (!ok) break;
      const int32_t s = f->step_of_slot[slot];
      const int32_t p = f->position_of_step[s];
      const int32_t v = head[p];
      ok = v >= d->cols && v < nv;
      if (ok) {
        const int32_t lr = v < d->wcols ? d->matind[d->matbeg[v]] : d->slack_rows[v - d->wcols];
        ok = lr == r;
      }
      if (ok && slot >= f->l_unit_steps) ok = f->l_col_begin[slot] == f->l_col_end[slot];
      if (ok && s >= f->u_unit_steps) ok = in_block == 0 && s < first_after;
    }
    work += uint64_t(nl) + uint64_t(k);
  }
  if (ok) ok = R + int64_t(f->row_file_fill) < int64_t(f->row_file_end);
  if (ok)
    ok = int64_t(f->col_file_fill) < int64_t(f->col_file_end) - T &&
         grow_col_file(env, f, T, &f->col_file_hint, false);
  if (ok) {
    // New U rows of the restored rows, in list order.
    for (int32_t q = 0; q < k; ++q) {
      const int32_t r = rows[q];
      if (ind[r] < 0) continue;  // listed twice
      const int32_t slot = f->slot_of_row[r];
      const int32_t n = ind[r];
      f->u_row_begin[slot] = f->row_file_fill;
      f->u_row_end[slot] = f->row_file_fill;
      f->u_row_count[slot] = n;
      f->row_file_fill = static_cast<Index>(int64_t(f->row_file_fill) + n);
      ind[r] = -2;  // restored; its entries are filled below
    }
    for (int32_t q = 0; q < nl; ++q) {
      const int32_t p = listed[q];
      const int32_t v = head[p];
      const int64_t cb = d->matbeg[v];
      const int64_t ce = d->matend != nullptr ? d->matend[v] : cb + d->matcnt[v];
      for (int64_t t = ce - counts[v]; t < ce; ++t) {
        const int32_t r = d->matind[t];
        if (r < 0 || r >= m || ind[r] != -2) continue;
        const int32_t slot = f->slot_of_row[r];
        Index at = f->u_row_end[slot];
        f->u_row_position[at] = p;
        f->u_row_value[at] = static_cast<Real>(d->matval[t]) * f->pivot_scale[slot];
        f->u_row_end[slot] = at + 1;
      }
    }
    // The listed columns move to the end of the column file with their new
    // entries; a column of the leading unit block leaves the block.
    for (int32_t q = nl - 1; q >= 0; --q) {
      const int32_t p = listed[q];
      const int32_t v = head[p];
      const int32_t o = f->step_of_position[p];
      if (o < f->u_unit_steps) {
        swap_steps(f, o, f->u_unit_steps - 1);
        f->u_unit_steps -= 1;
      }
      Index at = f->col_file_fill;
      const Index b = f->u_col_begin[p], e = f->u_col_end[p];
      f->u_col_begin[p] = at;
      for (Index t = b; t < e; ++t) {
        f->u_col_slot[at] = f->u_col_slot[t];
        f->u_col_value[at] = f->u_col_value[t];
        f->u_col_slot[t] = -1;
        ++at;
      }
      const int64_t cb = d->matbeg[v];
      const int64_t ce = d->matend != nullptr ? d->matend[v] : cb + d->matcnt[v];
      for (int64_t t = ce - 1; t >= ce - counts[v] && t >= cb; --t) {
        const int32_t r = d->matind[t];
        if (r < 0 || r >= m || ind[r] != -2) continue;
        const int32_t slot = f->slot_of_row[r];
        f->u_col_slot[at] = slot;
        f->u_col_value[at] = f->pivot_scale[slot] * static_cast<Real>(d->matval[t]);
        ++at;
      }
      f->u_col_end[p] = at;
      f->col_file_fill = at;
      work += uint64_t(e - b) + uint64_t(counts[v]) + 1;
    }
    // Statistics of the update cost rule.
    f->factor_nnz += double(T);
    f->basis_nnz = static_cast<Index>(int64_t(f->basis_nnz) + T);
    f->basis_nnz_at_refactor = static_cast<Index>(int64_t(f->basis_nnz_at_refactor) + T);
    f->factor_nnz_at_refactor = static_cast<Index>(int64_t(f->factor_nnz_at_refactor) + T);
    f->solve_cost_sum += double(T) * double(f->updates);
    const FactorSimplexOps *ops = factor_simplex_ops();
    const double w = ops != nullptr ? ops->update_cost_weight(lp) : 20.0;
    const double entries = lp->simplex != nullptr ? double(lp->simplex->counter[2]) : 0.0;
    const double ratio = f->basis_nnz_at_refactor > 0
                             ? double(f->factor_nnz_at_refactor) / double(f->basis_nnz_at_refactor)
                             : 1.0;
    f->average_cost = (f->solve_cost_sum +
                       w * (2.0 * double(d->rows) + 0.1 * entries + double(f->basis_nnz) * ratio)) /
                      double(f->updates + 1);
  }
  zlvsys_free(a, &block);
  detclock_charge(clock, work);
  finish(ok);
}

#define ZLV_FT_INSTANTIATE(R, I)                                                          \
  template int ftsolve_replace_column<R, I>(ZLVENV *, LuFactorT<R, I> *, int32_t, int64_t *, \
                                            double *, double);                              \
  template int ftsolve_check_pivot<R, I>(LuFactorT<R, I> *, int32_t, const SparseVec *,     \
                                         int32_t, int32_t *, DetClock *, double, double *); \
  template int ftsolve_update<R, I>(ZLVENV *, ZLVLP *, int32_t, int32_t, const SparseVec *, \
                                    double, FtRefactor, void *);                           \
  template void ftsolve_extend_for_rows<R, I>(ZLVENV *, ZLVLP *, int32_t, const int32_t *,  \
                                              const int32_t *);
ZLV_FT_INSTANTIATE(double, int64_t)
ZLV_FT_INSTANTIATE(double, int32_t)
ZLV_FT_INSTANTIATE(long double, int64_t)
ZLV_FT_INSTANTIATE(long double, int32_t)
