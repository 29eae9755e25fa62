// Entry and hand-over of the grammar LP reader.
#include "zelvo/fileio/zlvlpread.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/fileio/zlvlininfo.h"
#include "zelvo/fileio/zlvlpgram.h"
#include "zelvo/fileio/zlvlplex.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/fileio/zlvpwlinfo.h"
#include "zelvo/fileio/zlvpwlmat.h"
#include "zelvo/fileio/zlvquadinfo.h"
#include "zelvo/fileio/zlvvarinfo.h"
#include "zelvo/fileio/qprw.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvautocleanallocator.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Runs one grammar parse of an LP stream from set-up to clean-up and turns the parse state into a
// ReaderOutput. zlvlpread_read creates the stores, lets the parser fill them, and calls hand_over
// only when the parse was accepted. The columns are handed over first, because the column-wise
// matrix, the quadratic objective and the piecewise-linear records need the column count or names.
// What is still held in the parse state afterwards is freed on success and failure alike.
constexpr int64_t kMaxColumns = int64_t{1} << 30;
constexpr int64_t kMaxEntries = 1152921504599999999LL;

}  // namespace

// Works as a counting sort: count the entries per column, turn the counts into starts, then place
// the entries row by row, which yields ascending rows. With row 0 holding columns 1 and 0, and row
// 1 holding column 1, the lengths are 1, 2, the starts 0, 1, 3 and the row indices 0, 0, 1. The
// four destination pointers must be null on entry, since the resize would otherwise reallocate
// what they point to.
int zlvlpread_rows_to_columns(ZLVENV *env, ReaderRowSet *rows, int32_t ncols, int32_t col_room,
                              int64_t nz_room, int64_t **starts, int32_t **lengths,
                              int32_t **indices, double **values) {
  int s = rows != nullptr ? readmat_merge_duplicates(env, rows, ncols) : 0;
  if (s != 0) return s;
  // Read after the merge, which can leave fewer entries.
  const int64_t nz = rows != nullptr ? rows->nz_count : 0;
  if (col_room < ncols) col_room = ncols;
  if (nz_room < nz) nz_room = nz;
  // Starts and lengths are zero-filled because the counting below increments the lengths from 0;
  // indices and values are not, so spare entry room stays uninitialized.
  s = zlvlpmem_resize_all(env, 0, int64_t{col_room} + 1, 1, starts);
  if (s == 0) s = zlvlpmem_resize_all(env, 0, col_room, 1, lengths);
  if (s == 0) s = zlvlpmem_resize_all(env, 0, nz_room, 0, indices, values);
  if (s != 0) return s == 1012 ? 1001 : s;
  int64_t *st = *starts;
  int32_t *len = *lengths;
  for (int64_t k = 0; k < nz; ++k) ++len[rows->col_indices[k]];
  int64_t at = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    st[j] = at;
    at += len[j];
  }
  // Unused columns, and the extra last start, point to the end of the entries, so they read as
  // empty.
  for (int32_t j = ncols; j <= col_room; ++j) st[j] = at;
  if (nz == 0) return 0;
  int64_t *next = nullptr;
  s = zlvlpmem_resize_all(env, 0, ncols, 0, &next);
  if (s != 0) return 1001;
  // The copy serves as one write position per column; the starts themselves must stay unchanged
  // for the caller.
  std::memcpy(next, st, sizeof(int64_t) * static_cast<size_t>(ncols));
  for (int32_t i = 0; i < rows->row_count; ++i) {
    for (int64_t k = rows->row_starts[i]; k < rows->row_starts[i + 1]; ++k) {
      const int64_t p = next[rows->col_indices[k]]++;
      (*indices)[p] = i;
      (*values)[p] = rows->values[k];
    }
  }
  zlvsys_free(env->allocator, &next);
  return 0;
}

namespace {

bool all_continuous(const LpVarInfo *v) {
  for (int32_t j = 0; j < v->count; ++j)
    if (v->types[j] != 'C') return false;
  // Also reached with no columns at all.
  return true;
}

bool objective_is_empty(const LpParseState &st) {
  for (int32_t j = 0; j < st.columns->count; ++j)
    if (st.columns->objective[j] != 0.0) return false;  // NaN counts as nonzero
  for (int32_t k = 0; k < st.q_count; ++k)
    if (st.q_values[k] != 0.0) return false;
  return true;
}

// The objective's quadratic terms grouped into columns: a square once with
// its coefficient, a product of two columns twice with half of it.
int quadratic_objective(ZLVENV *env, const LpParseState &st, ReaderOutput *out) {
  Allocator *a = env->allocator;
  const int32_t n = out->col_count;
  int64_t t = 0;
  for (int32_t k = 0; k < st.q_count; ++k) {
    // Both column numbers are checked before anything is allocated, as they are used as indices
    // into arrays of n columns.
    if (st.q_first[k] < 0 || st.q_first[k] >= n || st.q_second[k] < 0 || st.q_second[k] >= n)
      return 1200;
    t += st.q_first[k] == st.q_second[k] ? 1 : 2;
  }
  // At least one element is requested, so that a null pointer below means memory ran out and not
  // an empty request.
  const size_t cols = size_t(n > 0 ? n : 1), ents = size_t(t > 0 ? t : 1);
  out->q_starts = static_cast<int64_t *>(zlvsys_malloc(a, cols * sizeof(int64_t)));
  out->q_lengths = static_cast<int32_t *>(zlvsys_malloc(a, cols * sizeof(int32_t)));
  out->q_indices = static_cast<int32_t *>(zlvsys_malloc(a, ents * sizeof(int32_t)));
  out->q_values = static_cast<double *>(zlvsys_malloc(a, ents * sizeof(double)));
  int32_t *col = static_cast<int32_t *>(zlvsys_malloc(a, ents * sizeof(int32_t)));
  int64_t *work = static_cast<int64_t *>(zlvsys_malloc(a, cols * sizeof(int64_t)));
  int s = 0;
  // All six results are tested together; arrays already made stay in out for the caller's
  // clean-up, while col and work are freed here either way.
  if (!out->q_starts || !out->q_lengths || !out->q_indices || !out->q_values || !col || !work) {
    s = 1001;
  } else {
    int64_t at = 0;
    for (int32_t k = 0; k < st.q_count; ++k) {
      const int32_t i = st.q_first[k], j = st.q_second[k];
      const double v = st.q_values[k];
      // A square of column 0 with 4 gives one entry of 4. A product of columns 0 and 1 with 6
      // gives row 0 in column 1 and row 1 in column 0, each with 3.
      if (i == j) {
        out->q_indices[at] = i, col[at] = i, out->q_values[at++] = v;
      } else {
        out->q_indices[at] = i, col[at] = j, out->q_values[at++] = v / 2;
        out->q_indices[at] = j, col[at] = i, out->q_values[at++] = v / 2;
      }
    }
    s = qprw_lpread_q(env, t, n, out->q_starts, out->q_lengths, out->q_indices, out->q_values,
                      col, work);
    out->q_nz = t;
  }
  zlvsys_free(a, &col);
  zlvsys_free(a, &work);
  return s;
}

// Hand-over after an accepted parse.
int hand_over(ZLVENV *env, LpParseState &st, ReaderOutput *out) {
  Allocator *a = env->allocator;
  out->q_nz = 0;
  // An objective without nonzero coefficients gets sense 1 whatever the file said. This and the
  // type test below read the column store, so both must come before its release.
  if (objective_is_empty(st)) out->obj_sense = 1;
  // When every column has type 'C' the type array is dropped; the null pointer then makes the
  // release below skip out->col_types.
  if (all_continuous(st.columns)) zlvsys_free(a, &st.columns->types);
  NameSet *col_names = nullptr, *row_names = nullptr;
  int s = 0;
  if (st.columns->count > 0) {
    char **types = st.columns->types != nullptr ? &out->col_types : nullptr;
    zlvvarinfo_release(env, &st.columns, &out->col_count, &out->obj_coefs, &out->lower_bounds,
                       &out->upper_bounds, types, &col_names, nullptr);
    out->col_capacity = out->col_count;
  } else {
    out->col_capacity = 0;
  }
  if (st.rows->row_count > 0) {
    out->nz_capacity = st.rows->nz_count;
    // Zero extra room makes the arrays fit the columns and entries exactly. The row set is
    // released only afterwards, since its entries are the source of this conversion.
    s = zlvlpread_rows_to_columns(env, st.rows, out->col_count, 0, 0, &out->col_starts,
                                  &out->col_lengths, &out->row_indices, &out->values);
    if (s == 0)
      readmat_release_rowset(env, &st.rows, &out->row_count, nullptr, nullptr, nullptr, nullptr,
                             &out->senses, &out->rhs, nullptr, nullptr, nullptr, nullptr,
                             &row_names, nullptr, nullptr);
    out->row_capacity = out->row_count;
  } else {
    out->nz_capacity = 0;
    out->row_capacity = 0;
    // Columns without rows still get starts and lengths, all zero.
    if (out->col_count > 0)
      s = zlvlpread_rows_to_columns(env, nullptr, out->col_count, 0, 0, &out->col_starts,
                                    &out->col_lengths, &out->row_indices, &out->values);
  }
  // Needs out->col_count, which the column release has set.
  if (s == 0 && st.q_count > 0) s = quadratic_objective(env, st, out);
  if (s == 0 && st.sos->row_count > 0)
    readmat_release_rowset(env, &st.sos, &out->sos_count, &out->sos_nz, &out->sos_starts,
                           &out->sos_members, &out->sos_weights, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &out->sos_types, &out->sos_names, nullptr, nullptr);
  // The records carry column names in place of column numbers, so this must run while col_names is
  // still whole, before its release below.
  if (s == 0 && st.pwl->count > 0)
    zlvpwlmat_to_records(env, st.pwl, col_names, &out->pwl_count, &out->pwl_records, &s);
  if (s == 0 && col_names != nullptr && nameset_count(col_names) > 0)
    nameset_release(a, &col_names, &out->col_names, &out->col_name_store, nullptr, nullptr, nullptr,
                    nullptr, nullptr);
  if (s == 0 && row_names != nullptr && nameset_count(row_names) > 0)
    nameset_release(a, &row_names, &out->row_names, &out->row_name_store, nullptr, nullptr, nullptr,
                    nullptr, nullptr);
  // Covers name sets that were empty or were skipped because an earlier step failed.
  nameset_free(a, &col_names);
  nameset_free(a, &row_names);
  // A one-objective set carries the objective's name, when the file gave
  // one.
  const char *objname = st.obj_name != nullptr ? *st.obj_name : nullptr;
  if (s == 0) {
    // No name array is passed when the objective name is missing or empty.
    const char *names[1] = {objname};
    s = rwutil_link->zlvmultiobj_build(env, &out->objectives, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr,
                          objname != nullptr && objname[0] != 0 ? names : nullptr);
  }
  return s;
}

// A set without rows is freed, so that the output holds null for a section the file did not use.
void free_if_empty(ZLVENV *env, ReaderRowSet **set) {
  if (*set != nullptr && (*set)->row_count == 0) readmat_free_rowset(env, set);
}

}  // namespace

int zlvlpread_read(ZLVENV *env, const char *, ZLVFILE *stream, ReaderOutput *out) {
  Allocator scratch;
  zlvautocleanallocator_init(&scratch, env->allocator);
  char *obj_name = nullptr;
  LpParseState st;
  // Zeroing everything leaves the store pointers null, so the common clean-up at the end works
  // from whichever step failed.
  std::memset(static_cast<void *>(&st), 0, sizeof st);
  st.section = LPPARSE_BEFORE_CONSTRAINTS;
  st.env = env;
  st.stream = stream;
  // The parse writes these results straight into out; only the objective name goes through a
  // local, which is freed here after the hand-over.
  st.obj_sense = &out->obj_sense;
  st.obj_constant = &out->obj_offset;
  st.obj_name = &obj_name;
  st.user_cuts = &out->user_cuts;
  st.lazy_constraints = &out->lazy_constraints;
  st.quad_constraints = &out->quad_constraints;
  st.indicators = &out->indicators;
  st.scratch = &scratch;

  int32_t rows = 0, cols = 0;
  int64_t nzs = 0;
  int s = zlvparams_get_int(env, ZLV_PARAM_ROWREADLIM, &rows);
  if (s == 0) s = zlvparams_get_int(env, ZLV_PARAM_COLREADLIM, &cols);
  if (s == 0) s = zlvparams_get_long(env, ZLV_PARAM_NZREADLIM, &nzs);
  // Limits below 1 are raised to 1 before they are used as initial capacities.
  if (rows < 1) rows = 1;
  if (cols < 1) cols = 1;
  if (nzs < 1) nzs = 1;
  // Checked before any store is created: a column limit of 1073741824 is already refused with
  // 1012, one less passes.
  if (s == 0 && (cols >= kMaxColumns || nzs > kMaxEntries)) s = 1012;

  // From here each step runs only while s is 0, so the first failure skips the remaining creations
  // and the parse.
  if (s == 0) st.columns = zlvvarinfo_create(env, cols, &s);
  if (s == 0) st.terms = zlvlininfo_create(env, 100, &s);
  if (s == 0) st.quad_terms = zlvquadinfo_create(env, 100, &s);
  if (s == 0) st.points = zlvpwlinfo_create(env, 100, &s);
  if (s == 0) st.rows = readmat_create_rowset(env, rows, nzs, 'c', READMAT_KIND_ROWS, &s);
  if (s == 0)
    out->indicators = readmat_create_rowset(env, 100, 1000, 'i', READMAT_KIND_INDICATORS, &s);
  if (s == 0)
    out->lazy_constraints = readmat_create_rowset(env, 100, 1000, 'l', READMAT_KIND_ROWS, &s);
  if (s == 0) out->user_cuts = readmat_create_rowset(env, 100, 1000, 'u', READMAT_KIND_ROWS, &s);
  if (s == 0) st.sos = readmat_create_rowset(env, 100, 1000, 's', READMAT_KIND_SOS, &s);
  if (s == 0) st.pwl = zlvpwlmat_create(env, 100, 1000, &s);
  LpScanner *scanner = nullptr;
  if (s == 0) scanner = zlvlplex_create(&st, &s);

  if (s == 0) {
    const int r = ZLVPLPparse(scanner, &st);
    // A fatal scanner error is tested first, so it takes precedence over whatever the parser
    // returned.
    if (st.fatal) {
      message_printf(env, env_error_channel(env), "Fatal error in LP reader: '%s'\n",
                     st.fatal_message);
      s = 1001;
    } else if (r == 2) {
      s = 1001;
    } else if (r == 1) {
      // The recorded error wins; without one the rejected parse ends with -1427, negative like the
      // codes whose message is already printed.
      s = st.error != 0 ? st.error : -1427;
    } else {
      s = hand_over(env, st, out);
    }
  }

  // Runs after failures too, so unused sets do not remain in out.
  free_if_empty(env, &out->indicators);
  free_if_empty(env, &out->lazy_constraints);
  free_if_empty(env, &out->user_cuts);
  zlvvarinfo_free(env, &st.columns);
  readmat_free_rowset(env, &st.rows);
  readmat_free_rowset(env, &st.sos);
  zlvsys_free(env->allocator, &st.pending_name);
  zlvsys_free(env->allocator, &obj_name);
  zlvlininfo_free(env, &st.terms);
  zlvquadinfo_free(env, &st.quad_terms);
  zlvpwlinfo_free(env, &st.points);
  zlvpwlmat_free(env, &st.pwl);
  zlvsys_free(env->allocator, &st.q_first);
  zlvsys_free(env->allocator, &st.q_second);
  zlvsys_free(env->allocator, &st.q_values);
  // The scanner's memory comes from scratch, so it is destroyed before scratch frees everything,
  // including token values that an aborted parse left behind.
  zlvlplex_destroy(&scanner);
  zlvautocleanallocator_free_all(&scratch);
  return s;
}
