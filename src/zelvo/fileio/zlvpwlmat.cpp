// Piecewise-linear constraint store and its hand-over as records.
#include "zelvo/fileio/zlvpwlmat.h"

#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Stores piecewise-linear constraints row-wise and copies them out as self-contained records.
// Per-constraint arrays run in parallel, while the points of all constraints lie end to end in two
// shared arrays divided by starts. The two growth functions enlarge these groups independently.
// The conversion to records leaves the store unchanged and replaces column numbers by names.
constexpr int32_t kNameGrow = 30000;  // default of the constraint read size
// Taken from the name field but applied to both column name fields as well, so those must not be
// smaller.
constexpr size_t kField = sizeof(PwlRecord{}.name);

// Copies a name into a record field; false when it does not fit.
bool copy_field(char *field, const char *name) {
  // A null name is stored as an empty string.
  const size_t n = name != nullptr ? std::strlen(name) : 0;
  // The longest name that fits has kField - 1 bytes, as the terminator needs one.
  if (n >= kField) return false;
  if (n > 0) std::memcpy(field, name, n);
  field[n] = 0;
  return true;
}

}  // namespace

LpPwlMat *zlvpwlmat_create(ZLVENV *env, int32_t constraints, int64_t points, int *status) {
  const int32_t cap = constraints > 0 ? constraints : 1;
  const int64_t pcap = points > 0 ? points : 1;
  auto *m = static_cast<LpPwlMat *>(zlvsys_calloc(env->allocator, 1, sizeof(LpPwlMat)));
  int s = m != nullptr ? 0 : 1001;
  if (s == 0)
    s = zlvlpmem_resize_all(env, 0, cap, 0, &m->x_cols, &m->y_cols, &m->slope_before,
                            &m->slope_after, &m->lines);
  // One start more than constraints, because the end of constraint i is starts[i + 1].
  if (s == 0) s = zlvlpmem_resize_all(env, 0, int64_t{cap} + 1, 0, &m->starts);
  if (s == 0) s = zlvlpmem_resize_all(env, 0, pcap, 0, &m->x_points, &m->y_points);
  if (s == 0) {
    m->names = nameset_create(env->allocator, cap, 19 * int64_t{cap}, 'p', 0, &s);
    if (s == 0 && m->names == nullptr) s = 1001;
  }
  if (s != 0) {
    // The store was allocated zeroed, so a partly built one can be freed; every failure is
    // reported as 1001.
    zlvpwlmat_free(env, &m);
    *status = 1001;
    return nullptr;
  }
  nameset_setgrowmode(m->names, 0);
  nameset_setnamegrow(m->names, kNameGrow);
  nameset_setbytegrow(m->names, 19 * int64_t{kNameGrow});
  m->capacity = cap;
  m->point_capacity = pcap;
  // The first constraint begins at point 0 and is empty until points are added.
  m->starts[0] = 0;
  m->starts[1] = 0;
  *status = 0;
  return m;
}

// Growing from 100 gives 220 constraints and takes starts from 101 to 221 elements. The capacity
// is raised last: if a resize fails midway, some arrays are larger than recorded, which does no
// harm, and the old capacity still holds for all of them.
void zlvpwlmat_grow_constraints(ZLVENV *env, LpPwlMat *m, int *status) {
  int64_t next = 0;
  int s = zlvlpmem_next_capacity(m->capacity, INT32_MAX, &next);
  if (s == 0)
    s = zlvlpmem_resize_all(env, m->capacity, next, 0, &m->x_cols, &m->y_cols, &m->slope_before,
                            &m->slope_after, &m->lines);
  if (s == 0) s = zlvlpmem_resize_all(env, int64_t{m->capacity} + 1, next + 1, 0, &m->starts);
  if (s == 0) m->capacity = static_cast<int32_t>(next);
  *status = s;
}

void zlvpwlmat_grow_points(ZLVENV *env, LpPwlMat *m, int *status) {
  int64_t next = 0;
  int s = zlvlpmem_next_capacity(m->point_capacity, INT64_MAX, &next);
  if (s == 0) s = zlvlpmem_resize_all(env, m->point_capacity, next, 0, &m->x_points, &m->y_points);
  if (s == 0) m->point_capacity = next;
  *status = s;
}

void zlvpwlmat_free(ZLVENV *env, LpPwlMat **store) {
  if (store == nullptr || *store == nullptr) return;
  LpPwlMat *m = *store;
  Allocator *a = env->allocator;
  zlvsys_free(a, &m->x_cols);
  zlvsys_free(a, &m->y_cols);
  zlvsys_free(a, &m->slope_before);
  zlvsys_free(a, &m->slope_after);
  zlvsys_free(a, &m->starts);
  zlvsys_free(a, &m->x_points);
  zlvsys_free(a, &m->y_points);
  zlvsys_free(a, &m->lines);
  nameset_free(a, &m->names);
  zlvsys_free(a, store);
}

// count is the number of leading records that may own point arrays, which can be fewer than were
// allocated when a conversion stops early.
void zlvpwlmat_free_records(ZLVENV *env, int32_t count, PwlRecord **records) {
  if (records == nullptr || *records == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    zlvsys_free(env->allocator, &(*records)[i].x_points);
    zlvsys_free(env->allocator, &(*records)[i].y_points);
  }
  zlvsys_free(env->allocator, records);
}

void zlvpwlmat_to_records(ZLVENV *env, const LpPwlMat *m, const NameSet *columns,
                          int32_t *count, PwlRecord **records, int *status) {
  *status = 0;
  // With nothing to convert, *count and *records are left as they were; the same holds after a
  // failure, since both are set only at the very end.
  if (m == nullptr || m->count <= 0) return;
  const int32_t n = m->count;
  auto *r = static_cast<PwlRecord *>(zlvsys_calloc(env->allocator, static_cast<size_t>(n),
                                                   sizeof(PwlRecord)));
  if (r == nullptr) {
    *status = 1001;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    PwlRecord &rec = r[i];
    const int32_t ncols = nameset_count(columns);
    // Both column numbers must lie within the name set before they are used to look up names.
    const bool cols_ok = m->x_cols[i] >= 0 && m->x_cols[i] < ncols && m->y_cols[i] >= 0 &&
                         m->y_cols[i] < ncols;
    if (!cols_ok) {
      // Record i has no point arrays yet, so only the i records before it are cleaned.
      zlvpwlmat_free_records(env, i, &r);
      *status = 1003;
      return;
    }
    if (!copy_field(rec.name, nameset_getname(m->names, i)) ||
        !copy_field(rec.x_col_name, nameset_getname(columns, m->x_cols[i])) ||
        !copy_field(rec.y_col_name, nameset_getname(columns, m->y_cols[i]))) {
      zlvpwlmat_free_records(env, i, &r);
      // The message names the input line of the constraint; the code is returned negated because
      // it has been printed here.
      const char *f = error_format(env, 1464);
      char format[ERROR_TEXT_CAPACITY];
      std::snprintf(format, sizeof format, "%s", f != nullptr ? f : "");
      message_printf(env, env_error_channel(env), format,
                     static_cast<long long>(m->lines != nullptr ? m->lines[i] : 0));
      *status = -1464;
      return;
    }
    rec.ordinal = i;
    rec.slope_before = m->slope_before[i];
    rec.slope_after = m->slope_after[i];
    // With starts 0, 3, 5, constraint 1 begins at point 3 and has 2 points.
    const int64_t b = m->starts[i], k = m->starts[i + 1] - b;
    rec.point_count = static_cast<int32_t>(k);
    if (zlvlpmem_resize_all(env, 0, k, 0, &rec.x_points, &rec.y_points) != 0) {
      // Here i + 1 includes the current record, whose x array may exist although its y array
      // failed; the zeroed record keeps the missing one null.
      zlvpwlmat_free_records(env, i + 1, &r);
      *status = 1001;
      return;
    }
    // A constraint without points still gets arrays of one element, but nothing is copied into
    // them.
    if (k > 0) {
      std::memcpy(rec.x_points, m->x_points + b, static_cast<size_t>(k) * sizeof(double));
      std::memcpy(rec.y_points, m->y_points + b, static_cast<size_t>(k) * sizeof(double));
    }
  }
  *count = n;
  *records = r;
}
