// Model data queries: the engines behind the reading operations of the
// callable interface. They read the column-wise model, unscale on the fly
// while the data are held scaled, and follow the surplus convention for
// arrays of variable total length.
#include "zelvo/model/query.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Bounds at or beyond this magnitude are infinite and must not be rescaled.
constexpr double kInf = 1e20;

Allocator *alloc_of(ZLVENV *env) { return env != nullptr ? env->allocator : nullptr; }

void charge(ZLVENV *env, int64_t work) {
  // Zero and negative amounts are dropped; a negative one would turn into a huge charge in the
  // unsigned cast.
  if (work > 0) detclock_charge(detmt_env_clock(env), static_cast<uint64_t>(work));
}

int32_t pending_cols(const LpData *d) { return d->cache != nullptr ? d->cache->ncols : 0; }
int32_t pending_rows(const LpData *d) { return d->cache != nullptr ? d->cache->nrows : 0; }

// The entry checks of the value and name engines: the problem must hold
// its own data (1009; 1023 when a fixed form is derived from it) and
// belong to the environment; then the change cache is flushed.
int enter_engine(ZLVENV *env, ZLVLP *p) {
  // q just receives what ouris_lp_of resolves; the engines go on with p itself.
  ZLVLP *q = p;
  // Also catches a null p, which the next line dereferences. A fixed type without its fixed form
  // ends here with 1009, one that has it ends below with 1023, so after both tests p is a valid
  // problem with its own lpdata.
  if (!ouris_lp_of(p, &q)) return 1009;
  if (p->fixed_form != nullptr) return 1023;
  int s = api_check_env_lp(env, p);
  if (s != 0) return s;
  return cache_sync_lp(env, p);
}

// Column and row factors while the data are held scaled (null otherwise).
const double *colscale(const LpData *d) {
  // Both arrays must be present before either is used. A non-null column factor therefore implies
  // a non-null row factor, which entry_value relies on.
  return d->act_colscale != nullptr && d->act_rowscale != nullptr ? d->act_colscale : nullptr;
}
const double *rowscale(const LpData *d) {
  return d->act_colscale != nullptr && d->act_rowscale != nullptr ? d->act_rowscale : nullptr;
}

double unscale_lb(double v, const double *cs, int32_t j) {
  // Bounds are divided by the column factor whereas costs are multiplied by it, so that cost times
  // value is unchanged: with factor 4, a stored cost of 3 and bound of 8 read as 12 and 2, and
  // both products are 24. Infinite bounds pass through, since -1e20 divided by 4 would come out as
  // the finite bound -2.5e19.
  return cs != nullptr && v > -kInf ? v / cs[j] : v;
}
double unscale_ub(double v, const double *cs, int32_t j) {
  return cs != nullptr && v < kInf ? v / cs[j] : v;
}

}  // namespace

void query_unscaled_bounds(const LpData *d, int32_t j, double *lo, double *up) {
  // Works directly on the stored arrays without flushing the change cache or checking j, lo or up;
  // the caller must pass a column index below d->cols.
  const double *cs = colscale(d);
  *lo = unscale_lb(d->lb[j], cs, j);
  *up = unscale_ub(d->ub[j], cs, j);
}

namespace {

// Value-range engines share their checks; kind says which datum is read.
enum class Datum { obj, rhs, sense, lb, ub };

// dst is untyped because kind fixes the element type: char for the sense and double for the
// others. A caller whose buffer does not match kind would have it overrun or misread.
int get_range(ZLVENV *env, ZLVLP *p, void *dst, int32_t begin, int32_t end, Datum kind,
              const char *routine) {
  int s = enter_engine(env, p);
  if (s != 0) return s;
  const LpData *d = p->lpdata;
  const bool by_row = kind == Datum::rhs || kind == Datum::sense;
  // The limit is read after the flush in enter_engine, so rows and columns that were pending are
  // in range.
  const int32_t limit = by_row ? d->rows : d->cols;
  if (!api_check_range(env, routine, begin, end, 0, limit)) return 1200;
  // An empty range that passed the check succeeds before dst is examined, so a null dst is
  // acceptable there.
  if (end < begin) return 0;
  if (dst == nullptr) return 1004;
  const double *cs = colscale(d);
  const double *rs = rowscale(d);
  for (int32_t k = begin; k <= end; ++k) {
    // Output starts at dst[0] whatever begin is: the range 5..7 fills elements 0 to 2.
    const int32_t o = k - begin;
    switch (kind) {
      case Datum::obj:
        static_cast<double *>(dst)[o] = cs != nullptr ? d->obj[k] * cs[k] : d->obj[k];
        break;
      case Datum::rhs:
        // A row's right-hand side carries the row factor, unlike the column data, which use cs.
        static_cast<double *>(dst)[o] = rs != nullptr ? d->rhs[k] * rs[k] : d->rhs[k];
        break;
      case Datum::sense:
        static_cast<char *>(dst)[o] = d->sense[k];
        break;
      case Datum::lb:
        static_cast<double *>(dst)[o] = unscale_lb(d->lb[k], cs, k);
        break;
      case Datum::ub:
        static_cast<double *>(dst)[o] = unscale_ub(d->ub[k], cs, k);
        break;
    }
  }
  charge(env, int64_t(end) - begin + 1);
  return 0;
}

// Matrix entry of row i in column j of the stored data, unscaled.
double entry_value(const LpData *d, int32_t i, int32_t j, double v) {
  const double *cs = colscale(d);
  if (cs == nullptr) return v;
  // Rows and columns both scale an entry, so both factors are multiplied back. With row factor 2
  // and column factor 4, a stored 0.5 reads as 4.
  return v * rowscale(d)[i] * cs[j];
}

// The name engines' common copy over begin..end of a name set.
int copy_names(ZLVENV *env, const NameSet *set, char **names, char *store, int64_t space,
               int64_t *surplus, int32_t begin, int32_t end) {
  if (space < 0) return 1003;
  // The first pass only measures, so surplus can be reported in full even when the store is too
  // small. Each name takes its length plus one byte, and a missing name counts as an empty one.
  int64_t need = 0;
  for (int32_t k = begin; k <= end; ++k) {
    const char *s = nameset_getname(set, k);
    need += static_cast<int64_t>(s != nullptr ? std::strlen(s) : 0) + 1;
  }
  // No room means a size query: names and store may be null, the pointers are cleared if given,
  // and the room needed comes back as a negative surplus.
  if (space == 0) {
    if (names != nullptr)
      for (int32_t k = begin; k <= end; ++k) names[k - begin] = nullptr;
    if (surplus != nullptr) *surplus = -need;
    return need > 0 ? 1207 : 0;
  }
  if (names == nullptr || store == nullptr) return 1004;
  int64_t off = 0;
  for (int32_t k = begin; k <= end; ++k) {
    const char *s = nameset_getname(set, k);
    if (s == nullptr) s = "";
    const int64_t len = static_cast<int64_t>(std::strlen(s)) + 1;
    // A name that would start beyond the store gets a null pointer, not an address outside it.
    names[k - begin] = off < space ? store + off : nullptr;
    if (off < space) {
      // Copies what still fits, while off advances by the full length so that later names see the
      // store as used up. For "abc" and "defg" with space 6, need is 9: the first takes bytes 0 to
      // 3, the second gets "de" without its terminating zero, and surplus is -3 with status 1207.
      const int64_t n = off + len <= space ? len : space - off;
      std::memcpy(store + off, s, static_cast<size_t>(n));
    }
    off += len;
  }
  charge(env, off);
  if (surplus != nullptr) *surplus = space - need;
  return space - need < 0 ? 1207 : 0;
}

// Performs the checks of enter_engine itself instead of calling it, because an empty range must
// return 0 between them, before the environment is checked or the cache flushed.
int get_names(ZLVENV *env, ZLVLP *p, bool rows, char **names, char *store, int64_t space,
              int64_t *surplus, int32_t begin, int32_t end, const char *routine) {
  if (surplus != nullptr) *surplus = 0;
  ZLVLP *q = p;
  if (!ouris_lp_of(p, &q)) return 1009;
  if (p->fixed_form != nullptr) return 1023;
  if (end < begin) return 0;
  int s = api_check_env_lp(env, p);
  if (s == 0) s = cache_sync_lp(env, p);
  if (s != 0) return s;
  const LpData *d = p->lpdata;
  // The limits are valid only now, after the flush has brought pending rows and columns into the
  // counts.
  if (!api_check_range(env, routine, begin, end, 0, rows ? d->rows : d->cols)) return 1200;
  const NameSet *set = rows ? d->rownames : d->colnames;
  // A model without names is reported as 1219, separately from a single missing name, which
  // copy_names turns into an empty string.
  if (set == nullptr) return 1219;
  return copy_names(env, set, names, store, space, surplus, begin, end);
}

// Callers must have checked p and its lpdata, as query_getrowindex and query_getcolindex do. On
// failure *index keeps its old value. A model without names and a name that is not found both give
// 1210.
int get_index(ZLVENV *env, ZLVLP *p, bool rows, const char *name, int32_t *index) {
  if (name == nullptr || index == nullptr) return 1004;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  LpData *d = p->lpdata;
  NameSet *set = rows ? d->rownames : d->colnames;
  if (set == nullptr) return 1210;
  // The lookup below needs the hash, which is built on demand here; building can fail, so its
  // status is passed on.
  s = nameset_buildhash(alloc_of(env), set);
  if (s != 0) return s;
  const int32_t k = nameset_find(set, name);
  if (k < 0) return 1210;
  *index = k;
  return 0;
}

}  // namespace

// ---- Counts ---------------------------------------------------------------

int32_t query_numcols(ZLVENV *, ZLVLP *p) {
  if (p == nullptr || p->lpdata == nullptr) return 0;
  // Adds the pending columns instead of flushing, so counting leaves the cache as it is: 10 stored
  // and 2 pending columns give 12.
  return p->lpdata->cols + pending_cols(p->lpdata);
}

int32_t query_numrows(ZLVENV *, ZLVLP *p) {
  if (p == nullptr || p->lpdata == nullptr) return 0;
  return p->lpdata->rows + pending_rows(p->lpdata);
}

int64_t query_getnumnz(ZLVENV *env, ZLVLP *p, int32_t *status) {
  int32_t dummy = 0;
  // Redirecting a null status to a local lets the rest write to it unconditionally. The count is 0
  // on failure as well, so just the status tells an empty matrix from an error.
  if (status == nullptr) status = &dummy;
  *status = 0;
  if (p == nullptr || p->lpdata == nullptr) {
    *status = 1009;
    return 0;
  }
  // Pending triplets may merge with entries of the model: count after the
  // flush.
  if (p->lpdata->cache != nullptr && p->lpdata->cache->form == CACHE_FORM_TRIPLETS &&
      p->lpdata->cache->nzcnt > 0) {
    int s = cache_sync_lp(env, p);
    if (s != 0) {
      *status = s;
      return 0;
    }
  }
  // Fetched after the possible flush, not before it.
  const LpData *d = p->lpdata;
  int64_t n = 0;
  for (int32_t j = 0; j < d->cols; ++j) n += d->matcnt[j];
  charge(env, d->cols);
  // Entries still pending in a form other than triplets are simply added: 100 stored and 7 pending
  // give 107. After a flush there should be nothing left to count twice.
  if (d->cache != nullptr) n += d->cache->nzcnt;
  return n;
}

// marks holds one flag per row, and an entry counts when its row's flag is nonzero. Failures give
// -1, which keeps them apart from a count of 0; null marks select no row.
int64_t query_getnumrownz(ZLVENV *env, ZLVLP *p, const int32_t *marks) {
  if (p == nullptr || p->lpdata == nullptr) return -1;
  if (cache_sync_lp(env, p) != 0) return -1;
  const LpData *d = p->lpdata;
  if (marks == nullptr) return 0;
  int64_t n = 0;
  int64_t work = 0;
  // Structural columns only: the internal range columns are no part of the
  // caller's matrix.
  for (int32_t j = 0; j < d->cols; ++j) {
    const int64_t b = d->matbeg[j];
    // A column ends at its start plus its count. The start of the next column is not used as the
    // end, so gaps between columns do no harm.
    for (int64_t k = b; k < b + d->matcnt[j]; ++k)
      if (marks[d->matind[k]] != 0) ++n;
    work += d->matcnt[j];
  }
  charge(env, work);
  return n;
}

// ---- Value ranges ---------------------------------------------------------

int query_getobj(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end) {
  return get_range(env, p, dst, begin, end, Datum::obj, "ZLVgetobj");
}
int query_getrhs(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end) {
  return get_range(env, p, dst, begin, end, Datum::rhs, "ZLVgetrhs");
}
int query_getsense(ZLVENV *env, ZLVLP *p, char *dst, int32_t begin, int32_t end) {
  return get_range(env, p, dst, begin, end, Datum::sense, "ZLVgetsense");
}
int query_getlb(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end) {
  return get_range(env, p, dst, begin, end, Datum::lb, "ZLVgetlb");
}
int query_getub(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end) {
  return get_range(env, p, dst, begin, end, Datum::ub, "ZLVgetub");
}

int query_getrngval(ZLVENV *env, ZLVLP *p, double *dst, int32_t begin, int32_t end) {
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  // Unlike get_range, an empty range returns before the bounds are checked, so begin and end may
  // then lie outside the rows.
  if (end < begin) return 0;
  const LpData *d = p->lpdata;
  // The bodies check the range and print; a direct caller still gets no
  // access outside the rows.
  if (begin < 0 || end >= d->rows) return 1200;
  if (dst == nullptr) return 1004;
  for (int32_t i = begin; i <= end; ++i)
    dst[i - begin] = d->rngval != nullptr ? d->rngval[i] : 0.0;
  charge(env, int64_t(end) - begin + 1);
  return 0;
}

// ---- Matrix -----------------------------------------------------------------

int query_getcols(ZLVENV *env, ZLVLP *p, int64_t *nzcnt, int64_t *begins, int32_t *indices,
                  double *values, int64_t space, int64_t *surplus, int32_t begin,
                  int32_t end) {
  // Outputs are cleared before the first return, so the caller finds defined values after an early
  // error too.
  if (surplus != nullptr) *surplus = 0;
  if (nzcnt != nullptr) *nzcnt = 0;
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  const LpData *d = p->lpdata;
  if (end < begin) return 0;
  if (begin < 0 || end >= d->cols) return 1200;
  if (space < 0) return 1003;
  // The total covers all requested columns regardless of space, which is what lets surplus state
  // the full shortage after a partial copy.
  int64_t total = 0;
  for (int32_t j = begin; j <= end; ++j) total += d->matcnt[j];
  charge(env, int64_t(end) - begin + 1);
  // A size query needs none of the output arrays; the null test for them comes after it for that
  // reason.
  if (space == 0) {
    if (begins != nullptr)
      for (int32_t j = begin; j <= end; ++j) begins[j - begin] = 0;
    if (surplus != nullptr) *surplus = -total;
    return total > 0 ? 1207 : 0;
  }
  if (nzcnt == nullptr || begins == nullptr || indices == nullptr || values == nullptr)
    return 1004;
  int64_t n = 0;
  for (int32_t j = begin; j <= end; ++j) {
    begins[j - begin] = n;
    const int64_t b = d->matbeg[j];
    // Copying stops when the room is used up, but the outer loop goes on so that every begins
    // entry is set. Columns with 3, 2 and 4 entries and space 4 give begins 0, 3, 4, four copied
    // entries, surplus -5 and status 1207.
    for (int64_t k = b; k < b + d->matcnt[j] && n < space; ++k, ++n) {
      indices[n] = d->matind[k];
      values[n] = entry_value(d, d->matind[k], j, d->matval[k]);
    }
  }
  charge(env, n);
  *nzcnt = n;
  if (surplus != nullptr) *surplus = space - total;
  return space < total ? 1207 : 0;
}

int query_getrows(ZLVENV *env, ZLVLP *p, int64_t *nzcnt, int64_t *begins, int32_t *indices,
                  double *values, int64_t space, int64_t *surplus, int32_t begin,
                  int32_t end) {
  if (surplus != nullptr) *surplus = 0;
  if (nzcnt != nullptr) *nzcnt = 0;
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  const LpData *d = p->lpdata;
  if (end < begin) return 0;
  if (begin < 0 || end >= d->rows) return 1200;
  if (space < 0) return 1003;
  // A single row needs no per-row counts and takes a shorter path in both passes. That path reads
  // one entry per column, so it depends on a row occurring at most once in a column.
  const bool one = begin == end;
  const int32_t n = end - begin + 1;
  // Counts per row. The internal range columns are not scanned: their
  // indices are no columns of the caller's model.
  if (space > 0 && (nzcnt == nullptr || begins == nullptr || indices == nullptr ||
                    values == nullptr))
    return 1004;
  if (begins != nullptr)
    for (int32_t k = 0; k < n; ++k) begins[k] = 0;
  int64_t total = 0;
  int64_t work = 0;
  for (int32_t j = 0; j < d->cols; ++j) {
    // The matrix is stored by columns, so finding the rows takes a scan of the whole matrix,
    // however few rows are asked for.
    const int64_t b = d->matbeg[j];
    const int64_t e = b + d->matcnt[j];
    work += d->matcnt[j];
    for (int64_t k = b; k < e; ++k) {
      const int32_t r = d->matind[k];
      if (r < begin || r > end) continue;
      ++total;
      // Per-row counts are collected in the caller's begins array itself, which saves a work
      // array. In a size query it stays at zero.
      if (begins != nullptr && space > 0 && !one) ++begins[r - begin];
      if (one) break;  // once per column
    }
  }
  charge(env, work);
  if (space == 0) {
    if (surplus != nullptr) *surplus = -total;
    return total > 0 ? 1207 : 0;
  }
  if (one) {
    begins[0] = 0;
  } else {
    // Prefix sums: begins[k] becomes the end of row k for the backward fill.
    int64_t run = 0;
    // Counts of 2, 0 and 3 become the row ends 2, 2 and 5.
    for (int32_t k = 0; k < n; ++k) {
      run += begins[k];
      begins[k] = run;
    }
  }
  if (surplus != nullptr) *surplus = space - total;
  // With too little room, indices and values are not filled, unlike in query_getcols, which copies
  // what fits.
  if (space < total) {
    if (!one) {
      // Turns row ends into row starts, 2, 2, 5 into 0, 2, 2. It runs from the top down because
      // going up would overwrite each end before the next row had taken it.
      for (int32_t k = n - 1; k > 0; --k) begins[k] = begins[k - 1];
      begins[0] = 0;
    }
    *nzcnt = space;
    return 1207;
  }
  if (one) {
    int64_t w = 0;
    // Going forward over the columns already yields ascending column indices, and w cannot pass
    // total because the count used the same one-per-column rule.
    for (int32_t j = 0; j < d->cols; ++j) {
      const int64_t b = d->matbeg[j];
      for (int64_t k = b; k < b + d->matcnt[j]; ++k) {
        if (d->matind[k] != begin) continue;
        indices[w] = j;
        values[w] = entry_value(d, begin, j, d->matval[k]);
        ++w;
        break;
      }
    }
  } else {
    // Backward over the columns so that each row's entries come out in
    // column order while begins[k] walks down to the start of row k.
    for (int32_t j = d->cols - 1; j >= 0; --j) {
      const int64_t b = d->matbeg[j];
      for (int64_t k = b + d->matcnt[j] - 1; k >= b; --k) {
        const int32_t r = d->matind[k];
        if (r < begin || r > end) continue;
        // Decrementing first makes the end an index: with ends 2, 2 and 5, the last entry of the
        // third row goes to position 4. When all entries are placed, begins holds 0, 2, 2, the row
        // starts the caller expects.
        const int64_t at = --begins[r - begin];
        indices[at] = j;
        values[at] = entry_value(d, r, j, d->matval[k]);
      }
    }
  }
  // The matrix was scanned a second time to fill the arrays, so the same work is charged again.
  charge(env, work);
  *nzcnt = total;
  return 0;
}

int query_getcoef(ZLVENV *env, ZLVLP *p, int32_t i, int32_t j, double *value) {
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  if (value == nullptr) return 1004;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  const LpData *d = p->lpdata;
  // Negative indices address data outside the matrix: i = -1 is the objective, j = -1 the
  // right-hand side and j = -2 the range value. The pair -1, -1 is the objective offset, while i =
  // -1 with j = -2 has no meaning and is rejected below.
  if (i < -1 || i >= d->rows || j < -2 || j >= d->cols) return 1200;
  const double *cs = colscale(d);
  const double *rs = rowscale(d);
  if (i == -1) {
    if (j == -1) {
      *value = d->objoffset;
    } else if (j < -1) {
      return 1200;
    } else {
      *value = cs != nullptr ? d->obj[j] * cs[j] : d->obj[j];
    }
    return 0;
  }
  if (j == -1) {
    *value = rs != nullptr ? d->rhs[i] * rs[i] : d->rhs[i];
    return 0;
  }
  if (j == -2) {
    *value = d->rngval != nullptr ? d->rngval[i] : 0.0;
    return 0;
  }
  *value = 0.0;
  // An entry that is not stored leaves the 0.0 set above, so a structural zero is no error.
  const int64_t b = d->matbeg[j];
  for (int64_t k = b; k < b + d->matcnt[j]; ++k) {
    if (d->matind[k] == i) {
      *value = entry_value(d, i, j, d->matval[k]);
      break;
    }
  }
  charge(env, d->matcnt[j]);
  return 0;
}

// ---- Names --------------------------------------------------------------------

int query_getcolname(ZLVENV *env, ZLVLP *p, char **names, char *store, int64_t space,
                     int64_t *surplus, int32_t begin, int32_t end) {
  return get_names(env, p, false, names, store, space, surplus, begin, end, "ZLVgetcolname");
}

int query_getrowname(ZLVENV *env, ZLVLP *p, char **names, char *store, int64_t space,
                     int64_t *surplus, int32_t begin, int32_t end) {
  return get_names(env, p, true, names, store, space, surplus, begin, end, "ZLVgetrowname");
}

int query_copy_name(const char *name, char *buf, int64_t space, int64_t *surplus) {
  int64_t dummy = 0;
  if (surplus == nullptr) surplus = &dummy;
  *surplus = 0;
  if (space < 0) return 1003;
  // A buffer of no declared room is never written to.
  if (buf != nullptr) {
    // Clearing the buffer first means that a missing name, reported as 1219, leaves an empty
    // string behind.
    if (space > 0) buf[0] = '\0';
  } else if (name != nullptr && space != 0) {
    return 1004;
  }
  if (name == nullptr) return 1219;
  const int64_t len = static_cast<int64_t>(std::strlen(name));
  if (space == 0) {
    *surplus = -(len + 1);
    return 1207;
  }
  // The length without the zero is limited to the room, and the zero is added only if it fits too.
  // For "model", space 6 gives the full string and surplus 0; space 5 copies five characters
  // without a terminator, with surplus -1 and status 1207.
  const int64_t n = len < space ? len : space;
  std::memcpy(buf, name, static_cast<size_t>(n));
  if (len + 1 <= space) buf[len] = '\0';
  *surplus = space - (len + 1);
  return *surplus < 0 ? 1207 : 0;
}

int query_getprobname(ZLVENV *env, ZLVLP *p, char *buf, int64_t space, int64_t *surplus) {
  // Needed although query_copy_name sets surplus too, because a failing entry check returns before
  // that call.
  if (surplus != nullptr) *surplus = 0;
  int s = enter_engine(env, p);
  if (s != 0) return s;
  return query_copy_name(p->lpdata->name, buf, space, surplus);
}

int query_getobjname(ZLVENV *env, ZLVLP *p, char *buf, int64_t space, int64_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  int s = enter_engine(env, p);
  if (s != 0) return s;
  // The objective's name is that of objective 0 of the objective set.
  const char *name = load_objective_name(p->lpdata->objset, 0);
  return query_copy_name(name, buf, space, surplus);
}

int query_getrowindex(ZLVENV *env, ZLVLP *p, const char *name, int32_t *index) {
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  return get_index(env, p, true, name, index);
}

int query_getcolindex(ZLVENV *env, ZLVLP *p, const char *name, int32_t *index) {
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  return get_index(env, p, false, name, index);
}

// ---- Basis, norms and counters ---------------------------------------------

int query_getbase(ZLVENV *env, ZLVLP *p, int32_t *cstat, int32_t *rstat) {
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  // Guarantees that both status arrays exist, which the copies below depend on. Either destination
  // may be null to leave that part out.
  if (!ouris_has_basis(p)) return 1262;
  const LpData *d = p->lpdata;
  if (cstat != nullptr) std::memcpy(cstat, p->basis->cstat, sizeof(int32_t) * size_t(d->cols));
  if (rstat != nullptr) std::memcpy(rstat, p->basis->rstat, sizeof(int32_t) * size_t(d->rows));
  charge(env, int64_t(d->cols) + d->rows);
  return 0;
}

int query_cangetbase(ZLVENV *env, ZLVLP *p, int32_t *status) {
  int32_t dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = api_check_env_lp(env, p);
  if (*status != 0) return 0;
  // A result of 0 with status 0 means that there is no basis; with another status the problem
  // failed the check. The cache is not flushed, so pending changes are not reflected.
  return ouris_has_basis(p);
}

int query_rows_have_nonbasic(ZLVENV *env, ZLVLP *p, int32_t begin, int32_t end,
                             int32_t *found) {
  if (found != nullptr) *found = 0;
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  if (!ouris_has_basis(p)) return 1262;
  if (found == nullptr) return 1004;
  if (end < begin) return 0;
  if (begin < 0 || end >= p->lpdata->rows) return 1200;
  for (int32_t i = begin; i <= end; ++i) {
    const int32_t st = p->basis->rstat[i];
    // Statuses 0 and 2 count as nonbasic. Status 1 is the one query_getbasednorms takes as basic,
    // and other values do not count here either.
    if (st == 0 || st == 2) {
      *found = 1;
      break;
    }
  }
  charge(env, int64_t(end) - begin + 1);
  return 0;
}

// The stored dual norms: dnorm holds the values and rowint the basis head
// entry of each (a column index, or -1 - row for a slack); last_word counts
// them. The primal norms: pcnorm for norm_word columns and prnorm per row.
int query_getbasednorms(ZLVENV *env, ZLVLP *p, int32_t *cstat, int32_t *rstat, double *dnorm) {
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  if (!ouris_has_basis(p)) return 1262;
  const LpData *d = p->lpdata;
  const BasisRecord *b = p->basis;
  const int32_t ncols = d->cols;
  const int32_t nrows = d->rows;
  // There must be exactly one stored norm per row. This is tested before the statuses are copied,
  // so 1264 leaves the caller's arrays untouched.
  if (dnorm != nullptr &&
      (b->dnorm == nullptr || b->rowint == nullptr || b->last_word != nrows))
    return 1264;
  if (cstat != nullptr) std::memcpy(cstat, b->cstat, sizeof(int32_t) * size_t(ncols));
  if (rstat != nullptr) std::memcpy(rstat, b->rstat, sizeof(int32_t) * size_t(nrows));
  if (dnorm == nullptr) return 0;
  const int64_t total = int64_t(ncols) + nrows;
  if (total >= (int64_t(1) << 32)) return 1001;
  // One element more than needed keeps the request above zero bytes for a model without rows and
  // columns.
  int32_t *map = static_cast<int32_t *>(zlvsys_malloc(alloc_of(env), sizeof(int32_t) * size_t(total + 1)));
  if (map == nullptr) return 1001;
  for (int64_t k = 0; k < total; ++k) map[k] = -1;
  for (int32_t k = 0; k < b->last_word; ++k) {
    const int32_t h = b->rowint[k];
    // Puts columns and slacks into one numbering, with rows after the columns. With 5 columns,
    // head entry 3 maps to slot 3 and head entry -3, the slack of row 2, to slot 7.
    const int64_t at = h >= 0 ? int64_t(h) : int64_t(ncols) + (-int64_t(h) - 1);
    // A head entry outside the numbering is skipped; the basic variable left without a norm then
    // shows up as 1262 below.
    if (at >= 0 && at < total) map[at] = k;
  }
  int status = 0;
  int32_t out = 0;
  // Delivers the norms by ascending column and then row, not in head order. With 3 columns, 2 rows
  // and head -1, 2, the basic ones are column 2 and row 0, so the caller gets the second stored
  // norm first.
  for (int64_t k = 0; k < total && status == 0; ++k) {
    const int32_t st = k < ncols ? b->cstat[k] : b->rstat[k - ncols];
    if (st != 1) continue;
    // Either a basic variable has no stored norm or there are more basic variables than rows. The
    // loop is left by break, not return, so that map is still freed.
    if (map[k] < 0 || out >= nrows) {
      status = 1262;
      break;
    }
    dnorm[out++] = b->dnorm[map[k]];
  }
  // Catches the opposite case, fewer basic variables than rows.
  if (status == 0 && out != nrows) status = 1262;
  charge(env, total);
  zlvsys_free(alloc_of(env), &map);
  return status;
}

int query_getdnorms(ZLVENV *env, ZLVLP *p, double *norms, int32_t *head, int32_t *len) {
  if (len != nullptr) *len = 0;
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  // Works on the stored record without a flush, and hands out norms and head in stored order, so
  // entry k of one belongs to entry k of the other.
  if (!ouris_has_dnorms(p)) return 1264;
  const BasisRecord *b = p->basis;
  int32_t n = b->last_word;
  // The predicate accepts any nonzero last_word; a negative one would become an enormous size in
  // the copies.
  if (n < 0) n = 0;
  if (len != nullptr) *len = n;
  if (norms != nullptr) std::memcpy(norms, b->dnorm, sizeof(double) * size_t(n));
  if (head != nullptr) std::memcpy(head, b->rowint, sizeof(int32_t) * size_t(n));
  charge(env, n);
  return 0;
}

int query_getpnorms(ZLVENV *env, ZLVLP *p, double *cnorm, double *rnorm, int32_t *len) {
  if (len != nullptr) *len = 0;
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  if (!ouris_has_pnorms(p)) return 1264;
  const BasisRecord *b = p->basis;
  int32_t n = b->norm_word;
  if (n < 0) n = 0;
  // Limits the copy to the current column count, so a caller's array of that many elements is
  // enough.
  if (n > p->lpdata->cols) n = p->lpdata->cols;
  if (len != nullptr) *len = n;
  if (cnorm != nullptr) std::memcpy(cnorm, b->pcnorm, sizeof(double) * size_t(n));
  if (rnorm != nullptr)
    std::memcpy(rnorm, b->prnorm, sizeof(double) * size_t(p->lpdata->rows));
  charge(env, int64_t(n) + p->lpdata->rows);
  return 0;
}

namespace {

int64_t get_counter(ZLVENV *env, ZLVLP *p, int32_t *status, int which) {
  int32_t dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = 0;
  ZLVLP *q = p;
  // The same first two checks as enter_engine, reported through status because the return value
  // carries the counter.
  if (!ouris_lp_of(p, &q)) {
    *status = 1009;
    return 0;
  }
  if (p->fixed_form != nullptr) {
    *status = 1023;
    return 0;
  }
  int s = cache_sync_lp(env, p);
  if (s != 0) {
    *status = s;
    return 0;
  }
  // One of these holding also proves that p->solution is not null for the read below. Feasopt and
  // robust solutions are not accepted and end with 1217.
  if (!ouris_has_simplex_solution(p) && !ouris_has_qp_simplex_solution(p) &&
      !ouris_has_barrier_solution(p) && !ouris_has_multiobj_solution(p)) {
    *status = 1217;
    return 0;
  }
  return p->solution->lscalar[which];
}

int32_t get_sbcnt(ZLVENV *env, ZLVLP *p, int32_t *status, bool dual) {
  int32_t dummy = 0;
  if (status == nullptr) status = &dummy;
  *status = 0;
  if (p == nullptr || p->lpdata == nullptr) {
    *status = 1009;
    return 0;
  }
  int s = cache_sync_lp(env, p);
  if (s != 0) {
    *status = s;
    return 0;
  }
  const SolutionRecord *r = p->solution;
  // A missing record counts as an empty list, and both end as 1255, so a successful result is at
  // least 1.
  const int32_t n = r == nullptr ? 0 : dual ? r->dlist.count : r->plist.count;
  if (n <= 0) {
    *status = 1255;
    return 0;
  }
  return n;
}

}  // namespace

int64_t query_getitcnt(ZLVENV *env, ZLVLP *p, int32_t *status) {
  return get_counter(env, p, status, QUERY_CNT_SIMPLEX);
}

int64_t query_getbaritcnt(ZLVENV *env, ZLVLP *p, int32_t *status) {
  return get_counter(env, p, status, QUERY_CNT_BARRIER);
}

int32_t query_getpsbcnt(ZLVENV *env, ZLVLP *p, int32_t *status) {
  return get_sbcnt(env, p, status, false);
}

int32_t query_getdsbcnt(ZLVENV *env, ZLVLP *p, int32_t *status) {
  return get_sbcnt(env, p, status, true);
}

int query_getijdiv(ZLVENV *env, ZLVLP *p, int32_t *idiv, int32_t *jdiv) {
  if (idiv != nullptr) *idiv = -1;
  if (jdiv != nullptr) *jdiv = -1;
  if (p == nullptr || p->lpdata == nullptr) return 1009;
  int s = cache_sync_lp(env, p);
  if (s != 0) return s;
  // Requires an available simplex solution with a nonzero solstat, and rejects valid quadratic
  // problems.
  if (!ouris_has_simplex_basis(p)) return 1217;
  const SolutionRecord *r = p->solution;
  // Methods 1 and 2 each require their own status, 2 and 3 respectively. The other simplex methods
  // pass both lines without a status test.
  if (r->method == 1 && p->solstat != 2) return 1254;
  if (r->method == 2 && p->solstat != 3) return 1265;
  if (idiv == nullptr || jdiv == nullptr) return 1004;
  const LpData *d = p->lpdata;
  const int32_t dv = r->minus_one;
  if (dv < 0) return 1217;
  // The stored index runs over columns, then internal range columns, then slacks, and the interval
  // tells which output to set. With cols 10, wcols 12 and icols 20, 4 gives column 4, 11 gives the
  // row of that range column's first entry, and 15 gives slack_rows[3]. The output not concerned
  // stays at -1.
  if (dv < d->cols) {
    *jdiv = dv;
  } else if (dv < d->wcols) {
    *idiv = d->matcnt[dv] > 0 ? d->matind[d->matbeg[dv]] : -1;
  } else if (d->slack_rows != nullptr && dv < d->icols) {
    *idiv = d->slack_rows[dv - d->wcols];
  } else {
    return 1217;
  }
  return 0;
}
