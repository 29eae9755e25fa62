// Clique presolve: set-packing and set-partitioning rows become cliques,
// the cliques are extended by the literals that conflict with all their
// members, the fixings they imply are applied, and every clique row is
// written again from its (extended) clique.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/precl.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/precl.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_arrays.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Lets the helpers charge work without testing for a missing environment.
DetClock *clock_of(ZLVENV *env) {
  return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
}

bool near(double a, double b) { return std::fabs(a - b) < 1e-10; }

using Arrays = PresolveArrays<8>;

// The cliques as the rows are written from them: the table's literals, or
// the extended literals of the slot when the extension grew it.
struct Extended {
  // Offsets into store instead of pointers, because store may move when it grows.
  int64_t *start;  // per slot, -1 when the slot was not extended
  int32_t *length;
  int32_t *store;
  int64_t used;
  int64_t capacity;
};

// Appends one extended clique to the shared store. Capacity counts literals, not bytes: a first
// clique of 10 asks for 0 * 2 + 10 + 64 = 74. If growing fails, the old block stays in e->store
// for the caller to free.
int store_extension(ZLVENV *env, Extended *e, int32_t slot, const int32_t *lit, int32_t n) {
  if (e->used + n > e->capacity) {
    const int64_t cap = e->capacity * 2 + n + 64;
    const size_t bytes = sizeof(int32_t) * size_t(cap);
    void *p = e->store == nullptr ? zlvsys_malloc(env->allocator, bytes)
                                  : zlvsys_realloc(env->allocator, e->store, bytes);
    if (p == nullptr) return 1001;
    e->store = static_cast<int32_t *>(p);
    e->capacity = cap;
  }
  // Setting start is what switches the slot from the table's literals to the extended ones, so it
  // happens only after the room is secured.
  e->start[slot] = e->used;
  e->length[slot] = n;
  std::memcpy(e->store + e->used, lit, sizeof(int32_t) * size_t(n));
  e->used += n;
  return 0;
}

int32_t clique_length(const CliqueTable *t, const Extended &e, int32_t s) {
  return e.start[s] >= 0 ? e.length[s] : t->lengths[s];
}
// The pointer can go stale at the next store_extension, which may move the store, so it must not
// be held across one.
const int32_t *clique_literals(const CliqueTable *t, const Extended &e, int32_t s) {
  return e.start[s] >= 0 ? e.store + e.start[s] : t->literals[s];
}

// Decomposition block of a column, -1 without a partition.
int32_t block_of(const PresolveState *ps, int32_t j) {
  return ps->benders_part != nullptr && j < ps->benders_part_len ? ps->benders_part[j] : -1;
}

// With a decomposition partition a kept clique stays within one block.
bool one_block(const PresolveState *ps, const int32_t *lit, int32_t n) {
  // A column outside the partition counts as block -1, so a clique mixing it with a column of
  // block 0 is refused. The empty case returns early because lit[0] is read next.
  if (ps->benders_part == nullptr || n == 0) return true;
  const int32_t b = block_of(ps, mipcliq_literal_column(lit[0]));
  for (int32_t k = 1; k < n; ++k)
    if (block_of(ps, mipcliq_literal_column(lit[k])) != b) return false;
  return true;
}

// Tests at 0.5 so that small deviations from 0 and 1 do not matter. With column 4 fixed at 0,
// literal 5 is false and literal -5 is not.
bool literal_false(int32_t v, const double *lower, const double *upper) {
  const int32_t c = mipcliq_literal_column(v);
  return v > 0 ? upper[c] < 0.5 : lower[c] > 0.5;
}

// Extends every clique of at least two literals, in slot order, while the
// work stays within the limit. A grown packing clique is kept aside for its
// row (unless it would join decomposition blocks); the new literals of a
// partitioning clique are false. Returns 0 or
// 1001; *found counts the cliques that grew.
int extend_cliques(ZLVENV *env, const PresolveState *ps, CliqueTable *t, double *lower,
                   double *upper, double limit, Extended *e, int32_t *found) {
  *found = 0;
  if (t->count == 0) return 0;
  if (t->occ0 == nullptr && mipcliq_ensure_lists(env, t) != 0) return 1001;
  Arrays arrays(env);
  // Room for both literals of every column.
  const int64_t width = 2 * int64_t(t->ncols) + 2;
  int32_t *buffer = arrays.take<int32_t>(width);
  int32_t *marks = arrays.take<int32_t>(width);
  if (buffer == nullptr || marks == nullptr) return 1001;
  for (int64_t k = 0; k < width; ++k) marks[k] = -1;
  DetClock *clock = clock_of(env);
  double work = 0.0;
  // The limit is tested between cliques, so the last one extended may overrun it. Cliques not
  // reached keep the literals they have in the table.
  for (int32_t s = 0; s < t->count && work <= limit; ++s) {
    const int32_t len0 = t->lengths[s];
    if (len0 < 2) continue;
    // The extension works on a copy, so the literals in the table stay as they were; added members
    // are expected from buffer[len0] on.
    std::memcpy(buffer, t->literals[s], sizeof(int32_t) * size_t(len0));
    int32_t len = len0;
    mipcliq_extend(env, t, lower, upper, buffer, &len, 0.0, 2100000000, nullptr, nullptr, nullptr, 0, nullptr, marks,
                   nullptr, &work, clock);
    if (len <= len0) continue;
    if (t->kinds[s] != MIPCLIQ_EXACTLY && !one_block(ps, buffer, len)) continue;
    ++*found;
    if (t->kinds[s] == MIPCLIQ_EXACTLY) {
      // One of the original members is true and each added literal conflicts with all of them, so
      // the added ones must be false. If x1 + x2 = 1 is extended by x7, then x7 = 0. The tightened
      // bounds are seen by the cliques extended after this one.
      for (int32_t q = len0; q < len; ++q) mipcliq_fix_false(buffer[q], lower, upper);
    } else if (store_extension(env, e, s, buffer, len) != 0) {
      return 1001;
    }
  }
  return 0;
}

// Cliques contained in others, over the cliques of live rows as the rows
// will be written: a packing clique inside another clique is implied by it;
// of two equal cliques the later one goes; a partitioning clique inside
// another makes the other's further literals false and the other implied.
// Marks the rows to drop (drop[row] = 1). Returns 0 or 1001.
int mark_dominated(ZLVENV *env, const PresolveState *ps, const CliqueTable *t, const Extended &e,
                   const int32_t *row_clique, double *lower, double *upper, double limit,
                   int32_t *drop) {
  const int32_t m = ps->nrows, n = ps->ncols, count = t->count;
  Arrays arrays(env);
  int32_t *slot_row = arrays.take<int32_t>(count);
  // Counted up below without being cleared here, so it relies on take giving zeroed memory.
  // slot_row and stamp are set to -1 instead, because 0 is a valid row and a valid slot.
  int64_t *occ_start = arrays.take<int64_t>(2 * int64_t(n) + 1);
  int32_t *stamp = arrays.take<int32_t>(2 * int64_t(n));
  if (slot_row == nullptr || occ_start == nullptr || stamp == nullptr) return 1001;
  // Gives each literal an index of its own: literal 3 goes to 4 and literal -3 to 5, the two sides
  // of column 2.
  auto key = [](int32_t v) { return v > 0 ? 2 * (v - 1) : 2 * (~v) + 1; };
  for (int32_t s = 0; s < count; ++s) slot_row[s] = -1;
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t s = row_clique[i];
    if (s < 0 || ps->row_count[i] < 0) continue;
    slot_row[s] = i;
    const int32_t len = clique_length(t, e, s);
    const int32_t *lit = clique_literals(t, e, s);
    for (int32_t k = 0; k < len; ++k) ++occ_start[key(lit[k]) + 1];
    total += len;
  }
  // Turns counts into start positions: counts 2, 0, 3 give 0, 2, 2, 5, so the occurrences of index
  // q run from occ_start[q] up to occ_start[q + 1].
  for (int64_t q = 0; q < 2 * int64_t(n); ++q) occ_start[q + 1] += occ_start[q];
  int32_t *occ = arrays.take<int32_t>(total);
  int64_t *fill = arrays.take<int64_t>(2 * int64_t(n));
  if (occ == nullptr || fill == nullptr) return 1001;
  for (int64_t q = 0; q < 2 * int64_t(n); ++q) {
    // Filling moves a separate cursor, since occ_start is still needed to find the lists.
    fill[q] = occ_start[q];
    stamp[q] = -1;
  }
  for (int32_t s = 0; s < count; ++s) {
    if (slot_row[s] < 0) continue;
    const int32_t len = clique_length(t, e, s);
    const int32_t *lit = clique_literals(t, e, s);
    for (int32_t k = 0; k < len; ++k) occ[fill[key(lit[k])]++] = s;
  }
  double work = double(total) + double(m);
  // Clique a is the one tested for lying inside some b. Stopping at the work limit only leaves
  // some containments unfound.
  for (int32_t a = 0; a < count && work <= limit; ++a) {
    if (slot_row[a] < 0 || drop[slot_row[a]] != 0) continue;
    const int32_t la = clique_length(t, e, a);
    const int32_t *lit_a = clique_literals(t, e, a);
    if (la < 1) continue;
    // Any clique that contains all of a also contains its rarest literal, so scanning that one
    // list is enough.
    int32_t rare = lit_a[0];
    for (int32_t k = 0; k < la; ++k) {
      // Stamping with the slot number makes marks of earlier cliques stale by themselves, so
      // nothing is cleared between rounds.
      stamp[key(lit_a[k])] = a;
      const int32_t q = key(lit_a[k]), r = key(rare);
      if (occ_start[q + 1] - occ_start[q] < occ_start[r + 1] - occ_start[r]) rare = lit_a[k];
    }
    const int32_t r = key(rare);
    for (int64_t p = occ_start[r]; p < occ_start[r + 1]; ++p) {
      const int32_t b = occ[p];
      if (b == a || drop[slot_row[b]] != 0) continue;
      const int32_t lb = clique_length(t, e, b);
      if (lb < la) continue;
      const int32_t *lit_b = clique_literals(t, e, b);
      int32_t shared = 0;
      for (int32_t k = 0; k < lb; ++k) shared += stamp[key(lit_b[k])] == a ? 1 : 0;
      work += double(lb);
      // b contains a when it holds all la stamped literals; this count assumes that no literal is
      // repeated within a clique.
      if (shared != la) continue;
      const bool equal = la == lb;
      if (t->kinds[a] != MIPCLIQ_EXACTLY) {
        // The a > b test keeps one of two equal packing cliques: with slots 3 and 5 equal, round 3
        // passes over 5 and round 5 drops itself. An equal partitioning clique b is stronger, so a
        // goes whatever the order.
        if (!equal || t->kinds[b] == MIPCLIQ_EXACTLY || a > b) {
          drop[slot_row[a]] = 1;
          break;
        }
        continue;
      }
      if (t->kinds[b] == MIPCLIQ_EXACTLY && equal && a > b) {
        drop[slot_row[a]] = 1;
        break;
      }
      // One literal of a is true, so whatever b has beyond a must be false. With x1 + x2 = 1
      // inside x1 + x2 + x3 <= 1, x3 becomes 0 and the longer row says nothing more. For equal
      // cliques there is nothing to fix and b simply goes.
      for (int32_t k = 0; k < lb; ++k)
        if (stamp[key(lit_b[k])] != a) mipcliq_fix_false(lit_b[k], lower, upper);
      drop[slot_row[b]] = 1;
    }
  }
  detclock_charge(clock_of(env), uint64_t(work));
  return 0;
}

}  // namespace

// Works on copies first and on the presolve state after: cliques are extended and probed,
// contained rows marked, fixings applied, rows dropped, and then the whole matrix is written
// again. The fixings have to precede the writing, which reads the state's bounds to settle removed
// columns.
int precl_apply_cliques(ZLVENV *env, ZLVLP *lp, CliqueTable *table, int32_t *row_clique,
                        double *lower, double *upper, double ratio) {
  (void)ratio;  // the extension runs on the calling thread
  PresolveState *ps = lp->presolve;
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  const double tol = ps->int_tol > 1e-5 ? ps->int_tol : 1e-5;

  double q = n >= 1 ? double(n) * std::log2(double(n)) : 0.0;
  for (int32_t i = 0; i < m; ++i)
    if (ps->row_count[i] > 0) q += ps->row_count[i];
  // With 1024 columns and 5000 entries q is 10240 + 5000 = 15240 and the limit 762000; tiny
  // problems still get 1000.
  double limit = std::fmax(1000.0, 50.0 * q);
  if ((zlvparams_int_or(env, 1159, 0) & 2) != 0) limit = 1e75;

  Arrays arrays(env);
  // The store grows through zlvsys and does not belong to arrays, so every later exit has to free
  // it by hand.
  Extended ext{arrays.take<int64_t>(table->count), arrays.take<int32_t>(table->count), nullptr, 0, 0};
  if (ext.start == nullptr || ext.length == nullptr) return 1001;
  for (int32_t s = 0; s < table->count; ++s) ext.start[s] = -1;
  int32_t grown = 0;
  int status = extend_cliques(env, ps, table, lower, upper, limit, &ext, &grown);
  int32_t fixed_any = 0;
  if (status == 0)
    status = mipcliq_probe_fixings(env, table, nullptr, ps->ctype, lower, upper, limit, &fixed_any);
  if (status == 0 && grown == 0 && fixed_any == 0) {
    // The extension of a partitioning clique fixes columns without growing
    // any kept clique; look for such fixings before giving up.
    bool moved = false;
    for (int32_t j = 0; j < n && !moved; ++j)
      if (ps->col_count0[j] > 0 && (lower[j] != ps->lb[j] || upper[j] != ps->ub[j])) moved = true;
    if (!moved) {
      zlvsys_free(env->allocator, &ext.store);
      return 0;
    }
  }
  // Read for each clique row below even when mark_dominated did not run, so it too relies on
  // zeroed memory from take.
  int32_t *drop = arrays.take<int32_t>(m);
  if (status == 0 && drop == nullptr) status = 1001;
  if (status == 0 && grown > 0)
    status = mark_dominated(env, ps, table, ext, row_clique, lower, upper, limit, drop);
  if (status != 0) {
    zlvsys_free(env->allocator, &ext.store);
    return status;
  }

  // Fixings the cliques imply.
  for (int32_t j = 0; j < n && status == 0; ++j) {
    if (ps->col_count0[j] <= 0 || ps->ctype == nullptr || (ps->ctype[j] != 'B' && ps->ctype[j] != 'b'))
      continue;
    const double L = lower[j], U = upper[j];
    // Bounds that cross by more than tol prove the problem infeasible; a smaller crossing counts
    // as a fixed column.
    if (U < L - tol) {
      if (zlvparams_int_or(env, 1043, 1) != 0 && ps->origin == 0 && j < ps->ncols_at_start) {
        char buf[32];
        message_printf(env, env_results_channel(env), "Bound infeasibility column '%.255s'.\n",
                       util_colname_or_default(ps->col_names, ps->ncols, j, buf));
      }
      status = 1117;
      break;
    }
    if (U >= L + tol) continue;
    // Tells which bound moved. A column going from [0, 1] to [0, 0] takes the first branch, one
    // going to [1, 1] the second. If neither moved, the column was fixed before and only its
    // bounds are written.
    if (U < ps->ub[j]) {
      status = preutil_fix_column(env, ps, j, L);
      if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, 0);
    } else if (ps->lb[j] < L) {
      status = preutil_fix_column(env, ps, j, U);
      if (status == 0) status = presolve_fix_column_at_bound(env, ps, j, 1);
    }
    ps->lb[j] = ps->ub[j] = L;
  }

  // Clique rows implied by others go. Of the others, those all of whose
  // literals are false: a packing row holds trivially and goes; a
  // partitioning row cannot hold.
  for (int32_t i = 0; i < m && status == 0; ++i) {
    // Rows without a clique and rows already removed are passed over.
    const int32_t s = row_clique[i];
    if (s < 0 || ps->row_count[i] < 0) continue;
    if (drop[i] != 0) {
      status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                    ps->row_count, ps->col_count0, i, 0, 1);
      continue;
    }
    const int32_t len = clique_length(table, ext, s);
    const int32_t *lit = clique_literals(table, ext, s);
    bool all_false = true;
    for (int32_t k = 0; k < len && all_false; ++k) all_false = literal_false(lit[k], lower, upper);
    if (!all_false) continue;
    // With x1 + x2 = 1 and both columns fixed at 0 no member is left to be 1, which makes the
    // problem infeasible.
    if (table->kinds[s] == MIPCLIQ_EXACTLY) {
      status = 1117;
      break;
    }
    status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                                  ps->col_count0, i, 0, 1);
  }
  if (status != 0) {
    zlvsys_free(env->allocator, &ext.store);
    return status;
  }

  // Size of the rebuilt matrix.
  int64_t total = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t s = row_clique[i];
    if (ps->row_count[i] < 0) continue;
    const int64_t add = s >= 0 ? clique_length(table, ext, s) : ps->row_count[i];
    if (add > 0) {
      // Tested before adding, because signed overflow could not be detected afterwards.
      if (total > INT64_MAX - add) {
        zlvsys_free(env->allocator, &ext.store);
        return 1012;
      }
      total += add;
    }
  }
  // Plain rows keep their stored entries on columns not removed, which may
  // exceed their counts: the scratch room is bounded by the stored entries.
  int64_t need = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] < 0) continue;
    need += row_clique[i] >= 0 ? clique_length(table, ext, row_clique[i])
                               : ps->row_end[i] - ps->row_start[i];
  }
  if (total > need) need = total;
  if (need > ps->nnz_capacity) {
    const int64_t old = ps->nnz_capacity;
    // One capacity describes all four arrays, so they grow together and nnz_capacity is raised
    // only after the last has succeeded.
    status = preutil_grow_i32(env, &ps->col_rowidx, old, old, need);
    if (status == 0) status = preutil_grow_f64(env, &ps->col_value, old, old, need);
    if (status == 0) status = preutil_grow_i32(env, &ps->row_colidx, old, old, need);
    if (status == 0) status = preutil_grow_f64(env, &ps->row_value, old, old, need);
    if (status != 0) {
      zlvsys_free(env->allocator, &ext.store);
      return 1001;
    }
    ps->nnz_capacity = need;
  }

  // Rows written into the column-wise arrays, used as scratch.
  int64_t pos = 0;
  // From here on the column-wise matrix is overwritten, and it is valid again only after the first
  // transpose. The rows cannot be rewritten in place, as a longer clique would run over entries of
  // rows not yet read.
  uint64_t work = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int64_t begin = pos;
    const int32_t s = row_clique[i];
    if (ps->row_count[i] >= 0 && s < 0) {
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        if (ps->col_count0[ps->row_colidx[k]] < 0) continue;
        ps->col_rowidx[pos] = ps->row_colidx[k];
        ps->col_value[pos] = ps->row_value[k];
        ++pos;
      }
      work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    } else if (ps->row_count[i] >= 0) {
      const int32_t len = clique_length(table, ext, s);
      const int32_t *lit = clique_literals(table, ext, s);
      // The row may have been stored as 'G' or with its signs reversed, so sense, coefficients and
      // right-hand side are all replaced together.
      ps->sense[i] = table->kinds[s] == MIPCLIQ_EXACTLY ? 'E' : 'L';
      // row_count still holds the old length here, so this notices rows that gained entries.
      if (ps->row_count[i] < len) ++ps->coefs_modified;
      // Starts from the clique's own right-hand side of 1, and each complemented literal 1 - x
      // moves its constant over. x1 + (1 - x2) <= 1 is written as x1 - x2 <= 0.
      double c = 1.0;
      for (int32_t k = 0; k < len; ++k) {
        const int32_t v = lit[k];
        const int32_t j = mipcliq_literal_column(v);
        if (ps->col_count0[j] < 0) {
          // A removed column gets no entry, but a true literal has used up the 1: with x3 fixed at
          // 1, x1 + x2 + x3 <= 1 leaves x1 + x2 <= 0. A false literal contributes nothing.
          if (v > 0 ? ps->lb[j] == 1.0 : ps->ub[j] == 0.0) c -= 1.0;
          continue;
        }
        ps->col_rowidx[pos] = j;
        ps->col_value[pos] = v > 0 ? 1.0 : -1.0;
        if (v < 0) c -= 1.0;
        ++pos;
      }
      ps->rhs[i] = c;
      work += uint64_t(len);
    }
    // Set only now because the copy loop above still reads the old range of the row.
    ps->row_start[i] = begin;
    if (ps->row_count[i] >= 0) {
      ps->row_end[i] = pos;
      ps->row_count[i] = int32_t(pos - begin);
    } else {
      // A removed row keeps its negative count and gets an empty range.
      ps->row_end[i] = begin;
    }
  }
  ps->row_start[m] = pos;
  // The transpose reads the row-wise arrays and writes the column-wise ones, so the scratch has to
  // be copied back first.
  std::memcpy(ps->row_colidx, ps->col_rowidx, sizeof(int32_t) * size_t(pos));
  std::memcpy(ps->row_value, ps->col_value, sizeof(double) * size_t(pos));
  detclock_charge(clock, 2 * work + 3 * uint64_t(pos) + uint64_t(m));

  // Both orientations again, rows in ascending column order.
  precl_transpose(m, n, ps->row_start, ps->row_end, ps->row_colidx, ps->row_value, ps->col_count0,
                  ps->col_start, ps->col_end, ps->col_count, ps->col_rowidx, ps->col_value, clock);
  ps->col_start[n] = pos;
  precl_transpose(n, m, ps->col_start, ps->col_end, ps->col_rowidx, ps->col_value, ps->row_count,
                  ps->row_start, ps->row_end, nullptr, ps->row_colidx, ps->row_value, clock);
  ps->row_start[m] = pos;
  // Activities and integer counts were computed from the old rows and bounds, so both are renewed
  // from the new matrix.
  preutil_row_activities(ps, clock);
  mippreso_count_row_integers(ps, clock);
  zlvsys_free(env->allocator, &ext.store);
  return 0;
}

// Reads the rows once, turns the ones that fit into cliques of a temporary table, and leaves all
// changes of the presolve state to precl_apply_cliques. If no row fits, the state stays as it is.
int precl_presolve(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->presolve == nullptr) return 1009;
  PresolveState *ps = lp->presolve;
  if (ps->ctype == nullptr) return 0;
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  Arrays arrays(env);
  int32_t *row_clique = arrays.take<int32_t>(m);
  double *lower = arrays.take<double>(n);
  double *upper = arrays.take<double>(n);
  int32_t *lit = arrays.take<int32_t>(n);
  if (row_clique == nullptr || lower == nullptr || upper == nullptr || lit == nullptr) return 1001;
  std::memcpy(lower, ps->lb, sizeof(double) * size_t(n));
  std::memcpy(upper, ps->ub, sizeof(double) * size_t(n));
  CliqueTable *table = nullptr;
  if (mipcliq_table_create(env, &table, n, 0, clock) != 0) {
    mipcliq_free(env, &table, clock);  // a failed creation may leave a partial table
    return 1001;
  }
  for (int32_t i = 0; i < m; ++i) row_clique[i] = -1;

  int status = 0;
  int32_t added = 0, active = 0;
  uint64_t work = 0;
  for (int32_t i = 0; i < m && status == 0; ++i) {
    const int32_t cnt = ps->row_count[i];
    if (cnt > 0) ++active;
    // Only rows whose live entries are all on integer columns can be cliques; the bounds test
    // below then narrows these to 0-1 columns.
    if (cnt <= 0 || ps->row_int_count == nullptr || cnt != ps->row_int_count[i]) continue;
    // Reads a 'G' row as its negation, so that the inequality test below needs the '<=' form only.
    const double sg = ps->sense[i] == 'G' ? -1.0 : 1.0;
    int32_t p = 0, qn = 0;
    bool ok = true;
    const int64_t b = ps->row_start[i], e = ps->row_end[i];
    work += uint64_t(e - b);
    for (int64_t k = b; k < e && ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      if (!near(ps->lb[j], 0.0) || !near(ps->ub[j], 1.0)) ok = false;
      const double a = sg * ps->row_value[k];
      if (near(a, 1.0))
        ++p;
      else if (near(a, -1.0))
        ++qn;
      else
        ok = false;
    }
    if (!ok || p + qn < 2) continue;
    const double rhs = ps->rhs[i];
    int32_t kind;
    double sigma;
    if (ps->sense[i] == 'E') {
      // Writing -x as (1 - x) - 1 adds qn to the right-hand side, which must then be 1. x1 + x2 -
      // x3 = 0 has qn = 1 and gives exactly one of x1, x2 and not x3.
      if (std::fabs(rhs - 1.0 + qn) < 1e-10) {
        kind = MIPCLIQ_EXACTLY;
        sigma = 1.0;
      } else if (std::fabs(rhs + 1.0 - p) < 1e-10) {
        // The negated equation is a clique of the complements. x1 + x2 + x3 = 2 has p = 3 and 2 +
        // 1 - 3 = 0: exactly one of the three is 0.
        kind = MIPCLIQ_EXACTLY;
        sigma = -1.0;
      } else {
        continue;
      }
    } else if (std::fabs(sg * rhs - 1.0 + qn) < 1e-10) {
      // -x1 - x2 >= -1 has sg = -1, p = 2 and qn = 0, and sg * rhs = 1 fits: at most one of the
      // two is 1.
      kind = MIPCLIQ_PACKING;
      sigma = sg;
    } else {
      continue;
    }
    int32_t len = 0;
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] < 0) continue;
      // sigma puts the row into clique form first: with sigma -1 a coefficient of 1 on column 4
      // gives the complement, literal -5.
      lit[len++] = sigma * ps->row_value[k] > 0 ? j + 1 : -(j + 1);
    }
    // Also records the clique's slot in row_clique, the link by which the row is found again when
    // it is rewritten.
    status = mipcliq_add_clique(env, table, len, lit, kind, &row_clique[i], clock);
    if (status == 0) ++added;
  }
  detclock_charge(clock, work + uint64_t(m));
  if (status == 0 && added > 0) {
    // The cliques keep their slots: a column fixed already is handled when
    // the rows are written, so nothing is compacted here.
    const double ratio = active > 0 ? double(added) / double(active) : 0.0;
    status = precl_apply_cliques(env, lp, table, row_clique, lower, upper, ratio);
  }
  // Reached after success and failure alike, since the table lives only for this call.
  mipcliq_free(env, &table, clock);
  return status;
}
