// Reader row sets and the reader output record.
#include "zelvo/fileio/readmat.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Allocates, grows, compacts and dismantles the growable row sets that readers fill, and frees the
// record that carries a whole model to the builder. A set starts in readmat_create_rowset with
// room for a number of rows and entries; the filling code calls the two grow functions when a
// capacity is used up, may fold repeated columns, and finally detaches the arrays or frees the
// set. Arrays that a kind does not use stay null, which lets a single free routine serve complete
// and half-built sets alike. Statuses are 0, 1001 for memory and 1012 for a capacity at its limit.
Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// Growable array of n elements of T; null when the size overflows or memory
// runs out.
template <class T>
T *new_array(Allocator *a, int64_t n, bool zero = false) {
  uint64_t bytes = 0;
  // Zero elements are raised to one, so a null result means failure and not an empty array.
  if (n < 1) n = 1;
  // The byte count is checked for overflow before anything is requested; an oversized n ends here
  // as null.
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n)) return nullptr;
  void *p = zero ? zlvsys_calloc(a, static_cast<size_t>(n), sizeof(T))
                 : zlvsys_malloc(a, static_cast<size_t>(bytes));
  return static_cast<T *>(p);
}

// Resizes *pp to n elements; the added tail is zero-filled when old_n is
// given (>= 0). 0 or 1001; *pp is unchanged on failure.
template <class T>
int resize(Allocator *a, T **pp, int64_t n, int64_t old_n = -1) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 1, sizeof(T), n < 1 ? 1 : n)) return 1001;
  // The result goes to a local first: on failure the old block is still owned through *pp and can
  // be freed by the caller.
  void *p = zlvsys_realloc(a, *pp, static_cast<size_t>(bytes));
  if (p == nullptr) return 1001;
  *pp = static_cast<T *>(p);
  // The default old_n of -1 switches the zero fill off. With old_n 100 and n 220, elements 100 to
  // 219 are cleared.
  if (old_n >= 0 && n > old_n) std::memset(*pp + old_n, 0, sizeof(T) * (n - old_n));
  return 0;
}

// Frees the arrays and the names but not the struct. It relies on the struct having been zeroed at
// creation, since arrays of other kinds, or those not reached before a failure, are then null.
void free_arrays(Allocator *a, ReaderRowSet *s) {
  zlvsys_free(a, &s->row_starts);
  zlvsys_free(a, &s->col_indices);
  zlvsys_free(a, &s->values);
  zlvsys_free(a, &s->senses);
  zlvsys_free(a, &s->rhs);
  zlvsys_free(a, &s->ind_columns);
  zlvsys_free(a, &s->ind_codes);
  zlvsys_free(a, &s->ind_values);
  zlvsys_free(a, &s->sos_types);
  zlvsys_free(a, &s->obj_priorities);
  zlvsys_free(a, &s->obj_weights);
  zlvsys_free(a, &s->obj_abstols);
  zlvsys_free(a, &s->obj_reltols);
  zlvsys_free(a, &s->obj_offsets);
  nameset_free(a, &s->names);
}

// New capacity by the growth rule, or a value not above old when the
// capacity cannot grow.
// old x 1.2 + 100, at most cap (the int64 cap itself rounds up to 2^63
// as a double, which no int64 holds).
int64_t grown(int64_t old, int64_t cap) {
  // A capacity of 1 gives 101.2, cut to 101, and 100 gives 220. An int32 capacity of 2000000000
  // would give 2400000100 and is held at 2147483647.
  const double v = static_cast<double>(old) * 1.2 + 100.0;
  // The comparison is made in double before the cast, because casting a double beyond the int64
  // range is undefined. A capacity already at cap gets cap back, which the callers recognise as no
  // growth.
  if (v >= static_cast<double>(cap)) return cap;
  return static_cast<int64_t>(v);
}

}  // namespace

ReaderRowSet *readmat_create_rowset(ZLVENV *env, int32_t row_capacity, int64_t nz_capacity,
                                    int32_t prefix, int32_t kind, int *status) {
  Allocator *a = alloc_of(env);
  if (row_capacity < 1) row_capacity = 1;
  if (nz_capacity < 1) nz_capacity = 1;
  // Zeroed memory makes all counts 0 and all pointers null, which the cleanup below depends on.
  auto *s = static_cast<ReaderRowSet *>(zlvsys_calloc(a, 1, sizeof(ReaderRowSet)));
  int st = s == nullptr ? 1001 : 0;
  if (st == 0) {
    s->kind = kind;
    s->row_capacity = row_capacity;
    s->nz_capacity = nz_capacity;
    bool ok = true;
    if (kind == READMAT_KIND_ROWS || kind == READMAT_KIND_INDICATORS) {
      // The chained tests stop at the first failed allocation; later pointers keep their null.
      ok = (s->rhs = new_array<double>(a, row_capacity)) != nullptr &&
           (s->senses = new_array<char>(a, row_capacity)) != nullptr;
    }
    // There is one start more than there are rows, because row r ends where row r + 1 starts.
    ok = ok && (s->row_starts = new_array<int64_t>(a, int64_t{row_capacity} + 1)) != nullptr &&
         (s->col_indices = new_array<int32_t>(a, nz_capacity)) != nullptr &&
         (s->values = new_array<double>(a, nz_capacity)) != nullptr;
    if (ok) {
      // Just the first two starts are set, describing an empty first row. Later ones hold nothing
      // usable until the filling code writes them.
      s->row_starts[0] = 0;
      s->row_starts[1] = 0;
      int ns = 0;
      // The name store is sized at 19 bytes a row, so 100 rows get 1900 bytes; the growth values
      // below keep that ratio (30000 x 19 = 570000).
      s->names = nameset_create(a, row_capacity, 19 * int64_t{row_capacity}, prefix, 0, &ns);
      ok = s->names != nullptr;
      if (ok) {
        nameset_setnamegrow(s->names, 30000);
        nameset_setbytegrow(s->names, 570000);
        nameset_setgrowmode(s->names, 0);
      }
    }
    if (ok && kind == READMAT_KIND_INDICATORS) {
      // The indicator values are the one zeroed array here, because a row that sets no value must
      // read as 0.
      ok = (s->ind_columns = new_array<int32_t>(a, row_capacity)) != nullptr &&
           (s->ind_codes = new_array<int32_t>(a, row_capacity)) != nullptr &&
           (s->ind_values = new_array<double>(a, row_capacity, true)) != nullptr;
    } else if (ok && kind == READMAT_KIND_SOS) {
      ok = (s->sos_types = new_array<char>(a, row_capacity)) != nullptr;
    } else if (ok && kind == READMAT_KIND_ROWS) {
      ok = (s->obj_priorities = new_array<int32_t>(a, row_capacity)) != nullptr &&
           (s->obj_weights = new_array<double>(a, row_capacity)) != nullptr &&
           (s->obj_abstols = new_array<double>(a, row_capacity)) != nullptr &&
           (s->obj_reltols = new_array<double>(a, row_capacity)) != nullptr &&
           (s->obj_offsets = new_array<double>(a, row_capacity)) != nullptr;
    }
    if (!ok) {
      // Any failure above is reported as 1001. Freeing through &s also clears s, so the return
      // below yields null.
      st = 1001;
      free_arrays(a, s);
      zlvsys_free(a, &s);
    }
  }
  if (status != nullptr) *status = st;
  return s;
}

void readmat_grow_rows(ZLVENV *env, ReaderRowSet *s, int *status) {
  Allocator *a = alloc_of(env);
  const int64_t old = s->row_capacity;
  // Row numbers are int32, hence the int32 limit although the arithmetic is done in int64.
  const int64_t cap = grown(old, INT32_MAX);
  int st = 0;
  if (cap <= old) {
    st = 1012;
  } else {
    if (s->kind == READMAT_KIND_ROWS || s->kind == READMAT_KIND_INDICATORS) {
      if (st == 0) st = resize(a, &s->rhs, cap);
      if (st == 0) st = resize(a, &s->senses, cap);
    }
    // Keeps the extra end position: a capacity of 220 rows needs 221 starts.
    if (st == 0) st = resize(a, &s->row_starts, cap + 1);
    if (s->kind == READMAT_KIND_INDICATORS) {
      if (st == 0) st = resize(a, &s->ind_columns, cap);
      if (st == 0) st = resize(a, &s->ind_codes, cap);
      // Passing the old capacity clears the new tail, keeping the rule that an indicator value is
      // 0 unless set.
      if (st == 0) st = resize(a, &s->ind_values, cap, old);
    } else if (s->kind == READMAT_KIND_SOS) {
      if (st == 0) st = resize(a, &s->sos_types, cap);
    } else if (s->kind == READMAT_KIND_ROWS) {
      if (st == 0) st = resize(a, &s->obj_priorities, cap);
      if (st == 0) st = resize(a, &s->obj_weights, cap);
      if (st == 0) st = resize(a, &s->obj_abstols, cap);
      if (st == 0) st = resize(a, &s->obj_reltols, cap);
      if (st == 0) st = resize(a, &s->obj_offsets, cap);
    }
    // The capacity is raised after all arrays have grown. If one fails midway, the earlier ones
    // are merely longer than the recorded capacity, and the set can still be freed.
    if (st == 0) s->row_capacity = static_cast<int32_t>(cap);
  }
  if (status != nullptr) *status = st;
}

void readmat_grow_entries(ZLVENV *env, ReaderRowSet *s, int32_t **index_pos,
                          double **value_pos, int *status) {
  Allocator *a = alloc_of(env);
  const int64_t old = s->nz_capacity;
  const int64_t cap = grown(old, INT64_MAX);
  int st = 0;
  if (cap <= old) {
    st = 1012;
  } else {
    st = resize(a, &s->col_indices, cap);
    if (st == 0) st = resize(a, &s->values, cap);
    if (st == 0) s->nz_capacity = cap;
  }
  if (st == 0) {
    // Growing may move both arrays, so write positions held by the caller have to be renewed. They
    // are computed from nz_count, which must therefore be up to date before the call; on failure
    // they are not written.
    if (index_pos != nullptr) *index_pos = s->col_indices + s->nz_count;
    if (value_pos != nullptr) *value_pos = s->values + s->nz_count;
  }
  if (status != nullptr) *status = st;
}

int readmat_merge_duplicates(ZLVENV *env, ReaderRowSet *s, int32_t col_count) {
  if (s == nullptr || s->row_count < 1) return 0;
  Allocator *a = alloc_of(env);
  if (col_count < 0) col_count = 0;
  // Maps a column to the output position of its first entry in the current row. It is not
  // initialised here; the loop below resets the columns a row uses before they are read.
  int64_t *first = new_array<int64_t>(a, int64_t{col_count} + 1);
  if (first == nullptr) return 1001;
  int64_t write = 0;
  for (int32_t r = 0; r < s->row_count; ++r) {
    // Both limits are read before this row's start is overwritten. The next row's start is still
    // the old one, as compaction changes starts in row order.
    const int64_t beg = s->row_starts[r], end = s->row_starts[r + 1];
    for (int64_t k = beg; k < end; ++k) {
      const int32_t j = s->col_indices[k];
      // Resetting just the columns of this row keeps the total work proportional to the entries,
      // not to rows times columns.
      if (j >= 0 && j < col_count) first[j] = -1;
    }
    const int64_t row_start = write;
    for (int64_t k = beg; k < end; ++k) {
      const int32_t j = s->col_indices[k];
      // A column outside the range is kept as it is; the loader refuses it.
      if (j >= 0 && j < col_count) {
        // A position of 0 or more means the column was already seen in this row. Columns 3, 5, 3
        // with values 1, 2, 4 become columns 3, 5 with values 5, 2.
        if (first[j] >= 0) {
          s->values[first[j]] += s->values[k];
          continue;
        }
        first[j] = write;
      }
      // Writing in place is possible because write cannot pass k: it advances at most once for
      // each entry read.
      s->col_indices[write] = j;
      s->values[write] = s->values[k];
      ++write;
    }
    s->row_starts[r] = row_start;
  }
  s->row_starts[s->row_count] = write;
  s->nz_count = write;
  zlvsys_free(a, &first);
  return 0;
}

void readmat_release_rowset(ZLVENV *env, ReaderRowSet **set, int32_t *row_count,
                            int64_t *nz_count, int64_t **row_starts, int32_t **col_indices,
                            double **values, char **senses, double **rhs,
                            int32_t **ind_columns, int32_t **ind_codes, double **ind_values,
                            char **sos_types, NameSet **names, int32_t *row_capacity,
                            int64_t *nz_capacity) {
  if (set == nullptr || *set == nullptr) return;
  ReaderRowSet *s = *set;
  // Detaching nulls the set's own pointer, so the final free skips that array and the caller
  // becomes its owner.
  auto take = [](auto **out, auto *&field) {
    if (out != nullptr) {
      *out = field;
      field = nullptr;
    }
  };
  if (row_count != nullptr) *row_count = s->row_count;
  if (nz_count != nullptr) *nz_count = s->nz_count;
  if (row_capacity != nullptr) *row_capacity = s->row_capacity;
  if (nz_capacity != nullptr) *nz_capacity = s->nz_capacity;
  take(row_starts, s->row_starts);
  take(col_indices, s->col_indices);
  take(values, s->values);
  // For a kind without these arrays the caller's variables are left as they were, not set to null.
  if (s->kind == READMAT_KIND_ROWS || s->kind == READMAT_KIND_INDICATORS) {
    take(senses, s->senses);
    take(rhs, s->rhs);
  }
  if (s->kind == READMAT_KIND_INDICATORS) {
    take(ind_columns, s->ind_columns);
    take(ind_codes, s->ind_codes);
    take(ind_values, s->ind_values);
  }
  if (s->kind == READMAT_KIND_SOS) take(sos_types, s->sos_types);
  take(names, s->names);
  // Whatever was not asked for goes with the set, including the objective arrays, which have no
  // output parameter.
  readmat_free_rowset(env, set);
}

void readmat_free_rowset(ZLVENV *env, ReaderRowSet **set) {
  if (set == nullptr || *set == nullptr) return;
  Allocator *a = alloc_of(env);
  free_arrays(a, *set);
  zlvsys_free(a, set);
}

void readmat_free_output(ZLVENV *env, ReaderOutput *o) {
  Allocator *a = alloc_of(env);
  // The points belong to the records and must go before the record array that leads to them.
  for (int32_t k = 0; o->pwl_records != nullptr && k < o->pwl_count; ++k) {
    zlvsys_free(a, &o->pwl_records[k].x_points);
    zlvsys_free(a, &o->pwl_records[k].y_points);
  }
  zlvsys_free(a, &o->pwl_records);
  // The link table is consulted just when there is an objective set to free.
  if (o->objectives != nullptr) rwutil_link->zlvmultiobj_free(env, &o->objectives);
  if (o->quad_constraints != nullptr) socpload_freeqconstrlist(env, &o->quad_constraints);
  zlvsys_free(a, &o->obj_coefs);
  zlvsys_free(a, &o->rhs);
  zlvsys_free(a, &o->senses);
  zlvsys_free(a, &o->col_starts);
  zlvsys_free(a, &o->col_lengths);
  zlvsys_free(a, &o->row_indices);
  zlvsys_free(a, &o->values);
  zlvsys_free(a, &o->lower_bounds);
  zlvsys_free(a, &o->upper_bounds);
  zlvsys_free(a, &o->range_values);
  // The name arrays point into the stores, so the array and the store are freed and not the single
  // names.
  zlvsys_free(a, &o->col_names);
  zlvsys_free(a, &o->col_name_store);
  zlvsys_free(a, &o->row_names);
  zlvsys_free(a, &o->row_name_store);
  zlvsys_free(a, &o->col_types);
  zlvsys_free(a, &o->sos_types);
  zlvsys_free(a, &o->sos_starts);
  zlvsys_free(a, &o->sos_members);
  zlvsys_free(a, &o->sos_weights);
  nameset_free(a, &o->sos_names);
  zlvsys_free(a, &o->q_starts);
  zlvsys_free(a, &o->q_lengths);
  zlvsys_free(a, &o->q_indices);
  zlvsys_free(a, &o->q_values);
  readmat_free_rowset(env, &o->user_cuts);
  readmat_free_rowset(env, &o->lazy_constraints);
  readmat_free_rowset(env, &o->indicators);
  zlvsys_free(a, &o->basis_col_status);
  zlvsys_free(a, &o->basis_row_status);
  zlvsys_free(a, &o->problem_name);
  zlvsys_free(a, &o->rhs_name);
  zlvsys_free(a, &o->range_name);
  zlvsys_free(a, &o->bound_name);
  zlvsys_free(a, &o->free_row_starts);
  zlvsys_free(a, &o->free_row_lengths);
  zlvsys_free(a, &o->free_row_indices);
  zlvsys_free(a, &o->free_row_values);
  zlvsys_free(a, &o->free_row_rhs);
  zlvsys_free(a, &o->free_row_senses);
  zlvsys_free(a, &o->free_row_names);
  zlvsys_free(a, &o->free_row_name_store);
  zlvsys_free(a, &o->legacy_sos_extra);
  // A list or set whose module is not linked in cannot be freed here; the
  // builder refuses to read such data before it gets this far.
  std::memset(static_cast<void *>(o), 0, sizeof(*o));
}
