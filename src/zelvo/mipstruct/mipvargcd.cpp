// Variable lattice table: lifecycle, entries, the intersection rule,
// rounding onto a lattice, rows in lattice variables and the transfers
// between a presolve state and the presolved problem.
#include "zelvo/mipstruct/mipvargcd.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A magnitude of 1e20 or more counts as an infinite bound: the rounding helpers return it
// unchanged and mipvargcd_substitute writes it out as exactly plus or minus 1e20.
constexpr double kInf = 1e20;

DetClock *clock_of(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

bool is_integral(double x) { return std::fabs(x - std::round(x)) <= 1e-10; }

// Pair array of n entries, at least one byte.
double *alloc_pairs(ZLVENV *env, int32_t n) {
  uint64_t bytes = 0;
  // A size that cannot be represented gives null, which the caller reports as 1001, the same as a
  // failed allocation.
  if (!zlvsys_size_sum(&bytes, 1, sizeof(double), 2 * int64_t(n))) return nullptr;
  return static_cast<double *>(zlvsys_malloc(env->allocator, bytes > 0 ? size_t(bytes) : 1));
}

// The intersection rule on one entry e = (s1, o1) with the source (s0, o0).
// A conflict is reported only when feas is not negative.
void intersect_entry(double *e, double s0, double o0, double feas, int32_t *changed,
                     int32_t *conflict) {
  // A pair (s, o) stands for the values o + k * s with k whole; scale 0 means that no lattice is
  // known.
  const double s1 = e[0], o1 = e[1];
  if (s0 > 1e-5 && s0 != s1 && std::fabs(o0 / s0) <= 99999.99999999999) {
    // Values within 1e-10 of an integer are snapped first, so that the remainder and the ratio
    // tests below do not carry rounding noise.
    if (is_integral(s0)) s0 = std::floor(s0 + 0.5);
    if (is_integral(o0)) o0 = std::floor(o0 + 0.5);
    // Offsets that differ by a multiple of the scale describe the same lattice, so the source's
    // offset is reduced before it is compared with the entry's.
    o0 = miputil_fmod_tol(o0, s0);
    if (std::fabs(o1 - o0) > 1e-10 || s1 == 0) {
      if (s0 > s1 + 1e-10) {
        // With different offsets the two scales are not combined. The coarser lattice alone is
        // kept, which is still valid because the column's values lie on both. An entry without a
        // lattice also lands here, which keeps its zero scale out of the divisions below.
        e[0] = s0;
        e[1] = o0;
        *changed = 1;
      } else if (feas >= 0 && std::fabs(s1 - s0) <= 1e-10 && std::fabs(o1 - o0) > feas) {
        *conflict = 1;
      }
    } else if (!is_integral(s1 / s0)) {
      // The offsets agree here, so the common points are spaced by the least common multiple: (4,
      // 1) with (6, 1) gives (12, 1). If s1 is already a multiple of s0, as with 6 against 3, the
      // entry lies inside the source and this branch is not entered.
      const double g = is_integral(s0 / s1) ? s0 : miputil_lcm2(s1, s0, 1e-10);
      if (g == 0) {
        if (s0 > s1) {
          e[0] = s0;
          e[1] = o0;
          *changed = 1;
        }
      } else if (g > s1 + 1e-10) {
        // Only the scale changes, as the offsets were found equal within 1e-10.
        e[0] = g;
        *changed = 1;
      }
    }
  }
  // A source that is the integers forces an integral scale.
  if (s0 == 1 && o0 == 0 && !is_integral(e[0])) {
    // The rule above can leave a fractional scale in place: (2.5, 0.5) is coarser than (1, 0) and
    // its offset differs, so it survives until this step replaces it with the integers.
    e[0] = 1;
    e[1] = 0;
    *changed = 1;
  }
}

}  // namespace

// Every type but 'C' lies on the integers, except 'S': a semi-continuous
// column takes 0 or any value in its range, so the integers would cut off
// its fractional values.
int mipvargcd_type_has_lattice(char type) { return type != 'C' && type != 'S' ? 1 : 0; }

namespace {

// True where changing to the lattice variable would change nothing: a column outside the table,
// one without a lattice, or the plain integers. A pair such as (1, 0.5) is not plain, since its
// offset still has to be moved.
bool plain_pair(const VarLattice *t, int32_t j) {
  if (j < 0 || j >= t->count) return true;
  const double s = t->entries[2 * j], o = t->entries[2 * j + 1];
  return s == 0 || (s == 1 && o == 0);
}

}  // namespace

// ---- Lifecycle -------------------------------------------------------------

int mipvargcd_table_new(ZLVENV *env, int32_t n, const char *types, VarLattice **out) {
  *out = nullptr;
  if (n < 0) return 1003;
  auto *t = static_cast<VarLattice *>(zlvsys_malloc(env->allocator, sizeof(VarLattice)));
  if (t == nullptr) return 1001;
  t->entries = alloc_pairs(env, n);
  if (t->entries == nullptr) {
    // The half-built table is released here, because *out is still null and the caller has nothing
    // to free.
    zlvsys_free(env->allocator, &t);
    return 1001;
  }
  t->count = t->capacity = n;
  for (int32_t j = 0; j < n; ++j) {
    // Without types each entry starts with scale 0; mipvargcd_clone relies on being allowed to
    // pass null.
    t->entries[2 * j] = types != nullptr && mipvargcd_type_has_lattice(types[j]) ? 1.0 : 0.0;
    t->entries[2 * j + 1] = 0;
  }
  detclock_charge(clock_of(env), uint64_t(n));
  *out = t;
  return 0;
}

// A null source is a success that leaves *out null, so callers must test the pointer as well as
// the status. The copy gets room for the source's count, not for its spare capacity.
int mipvargcd_clone(ZLVENV *env, VarLattice **out, const VarLattice *src) {
  *out = nullptr;
  if (src == nullptr) return 0;
  VarLattice *t = nullptr;
  const int s = mipvargcd_table_new(env, src->count, nullptr, &t);
  if (s != 0) return s;
  if (src->count > 0) std::memcpy(t->entries, src->entries, sizeof(double) * 2 * size_t(src->count));
  *out = t;
  return 0;
}

void mipvargcd_free(ZLVENV *env, VarLattice **table) {
  if (table == nullptr || *table == nullptr) return;
  // The entries go first, as they are reached through the table record.
  zlvsys_free(env->allocator, &(*table)->entries);
  zlvsys_free(env->allocator, table);
}

// Sets the count to n, shrinking as well as growing; the allocation itself never shrinks.
int mipvargcd_ensure(ZLVENV *env, VarLattice *t, int32_t n) {
  if (t == nullptr) return 0;
  if (n < 0) return 1003;
  if (t->capacity < n) {
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(double), 2 * int64_t(n))) return 1001;
    // The result is held apart until it is known to be good: on failure the table keeps its old
    // array, count and capacity.
    auto *e = static_cast<double *>(zlvsys_realloc(env->allocator, t->entries, size_t(bytes)));
    if (e == nullptr) return 1001;
    t->entries = e;
    t->capacity = n;
  }
  // Clearing starts at the old count, not the old capacity. After going from 5 entries to 3 and
  // back to 5, entries 3 and 4 would otherwise show their former lattices.
  for (int32_t j = t->count; j < n; ++j) t->entries[2 * j] = t->entries[2 * j + 1] = 0;
  if (n > t->count) detclock_charge(clock_of(env), uint64_t(n - t->count));
  t->count = n;
  return 0;
}

// ---- Entries ---------------------------------------------------------------

void mipvargcd_set_default(VarLattice *t, int32_t j, char type) {
  if (t == nullptr || j < 0 || j >= t->count) return;
  t->entries[2 * j] = mipvargcd_type_has_lattice(type) ? 1.0 : 0.0;
  t->entries[2 * j + 1] = 0;
}

int mipvargcd_reset_presolve(ZLVENV *env, PresolveState *ps) {
  if (ps->var_lattice == nullptr) return mipvargcd_table_new(env, ps->ncols, ps->ctype, &ps->var_lattice);
  VarLattice *t = ps->var_lattice;
  const int s = mipvargcd_ensure(env, t, ps->ncols);
  if (s != 0) return s;
  // mipvargcd_ensure clears new entries only, so the kept ones are overwritten here and lattices
  // found earlier are dropped.
  for (int32_t j = 0; j < ps->ncols; ++j)
    mipvargcd_set_default(t, j, ps->ctype != nullptr ? ps->ctype[j] : 'C');
  detclock_charge(clock_of(env), uint64_t(ps->ncols));
  return 0;
}

// The pointer belongs to the table, and mipvargcd_ensure may move the array: fetch it again after
// the table grows.
double *mipvargcd_get_entries(VarLattice *t) { return t != nullptr ? t->entries : nullptr; }
const double *mipvargcd_get_entries(const VarLattice *t) {
  return t != nullptr ? t->entries : nullptr;
}

// A null table or a column out of range reads as scale 0, the same answer as for a column without
// a lattice.
double mipvargcd_get_scale(const VarLattice *t, int32_t j) {
  return t != nullptr && j >= 0 && j < t->count ? t->entries[2 * j] : 0.0;
}

double mipvargcd_get_offset(const VarLattice *t, int32_t j) {
  return t != nullptr && j >= 0 && j < t->count ? t->entries[2 * j + 1] : 0.0;
}

int mipvargcd_is_identity(const VarLattice *t, int32_t j) {
  return t == nullptr || plain_pair(t, j) ? 1 : 0;
}

// ---- Intersection ----------------------------------------------------------

void mipvargcd_intersect(ZLVENV *env, VarLattice *t, int32_t j, double scale, double offset,
                         int32_t *changed, int32_t *conflict) {
  // Both flags are gathered locally, so the caller's are written even when the column is out of
  // range, and either pointer may be null.
  int32_t ch = 0, cf = 0;
  if (t != nullptr && j >= 0 && j < t->count) {
    const double feas = env != nullptr ? zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6) : 1e-6;
    intersect_entry(t->entries + 2 * j, scale, offset, feas, &ch, &cf);
  }
  if (changed != nullptr) *changed = ch;
  if (conflict != nullptr) *conflict = cf;
}

void mipvargcd_normalize(ZLVENV *env, VarLattice *t, const char *types) {
  if (t == nullptr || types == nullptr) return;
  for (int32_t j = 0; j < t->count; ++j) {
    if (!mipvargcd_type_has_lattice(types[j])) continue;
    int32_t ch = 0, cf = 0;
    // Intersecting with (1, 0) turns an empty entry into the integers and leaves (3, 1) as it is.
    // The negative tolerance switches conflict reports off.
    intersect_entry(t->entries + 2 * j, 1, 0, -1, &ch, &cf);
  }
  detclock_charge(clock_of(env), 2 * uint64_t(t->count));
}

int mipvargcd_from_presolve(ZLVENV *env, ZLVLP *lp, VarLattice *dest) {
  if (lp == nullptr || dest == nullptr) return 0;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->var_lattice == nullptr) return 0;
  const int32_t *crush = nullptr;
  const int s = preadv_presolve_maps(env, lp, &crush, nullptr);
  if (s != 0) return s;
  if (crush == nullptr) return 0;
  const VarLattice *src = ps->var_lattice;
  int32_t n = src->count < ps->ncols ? src->count : ps->ncols;
  // The loop reads both the table and the map at i, so it stops at the smallest of the three
  // sizes.
  if (n > ps->col_capacity) n = ps->col_capacity;
  for (int32_t i = 0; i < n; ++i) {
    const double s0 = src->entries[2 * i];
    const int32_t j = crush[i];
    // A negative j marks a column with no counterpart in the destination. The negated test also
    // skips a scale that is not a number.
    if (!(s0 > 0) || j < 0 || j >= dest->count) continue;
    int32_t ch = 0, cf = 0;
    intersect_entry(dest->entries + 2 * j, s0, src->entries[2 * i + 1], -1, &ch, &cf);
  }
  detclock_charge(clock_of(env), 3 * uint64_t(n));
  return 0;
}

int mipvargcd_to_presolve(ZLVENV *env, ZLVLP *lp, const VarLattice *src) {
  if (lp == nullptr || src == nullptr) return 0;
  PresolveState *ps = lp->presolve;
  if (ps == nullptr || ps->var_lattice == nullptr) return 0;
  const int32_t *origin = nullptr;
  const int s = preadv_presolve_maps(env, lp, nullptr, &origin);
  if (s != 0) return s;
  if (origin == nullptr) return 0;
  VarLattice *dest = ps->var_lattice;
  // The origin map covers the presolved columns, at most the state's capacity.
  const int32_t n = src->count < ps->col_capacity ? src->count : ps->col_capacity;
  for (int32_t i = 0; i < n; ++i) {
    const double s0 = src->entries[2 * i];
    const int32_t j = origin[i];
    if (!(s0 > 0) || j < 0 || j >= dest->count) continue;
    int32_t ch = 0, cf = 0;
    // The state's entry is intersected, not overwritten, so a coarser lattice it already holds is
    // kept.
    intersect_entry(dest->entries + 2 * j, s0, src->entries[2 * i + 1], -1, &ch, &cf);
  }
  detclock_charge(clock_of(env), 3 * uint64_t(n));
  return 0;
}

void mipvargcd_root_hook(ZLVENV *, const char *, VarLattice *) {}

// The slot's data is untyped, so whatever is stored under MIPSLOT_LATTICE must be a VarLattice.
// The state keeps the table.
VarLattice *mipvargcd_state_table(MipSearchState *state) {
  return state != nullptr ? static_cast<VarLattice *>(state->slots[MIPSLOT_LATTICE].data) : nullptr;
}

// A state without a table is not an error: the result is 0 and nothing is transferred.
int mipvargcd_root_prepare(ZLVENV *env, ZLVLP *source, MipSearchState *state) {
  VarLattice *t = mipvargcd_state_table(state);
  return t != nullptr ? mipvargcd_from_presolve(env, source, t) : 0;
}

void mipvargcd_root_normalize(ZLVENV *env, MipSearchState *state, const char *types) {
  VarLattice *t = mipvargcd_state_table(state);
  if (t == nullptr) return;
  mipvargcd_normalize(env, t, types);
  mipvargcd_root_hook(env, types, t);
}

// ---- Rounding onto a lattice ---------------------------------------------------

double mipvargcd_round_up(const double *e, int32_t j, double v, double tol) {
  // The caller must pass a valid j; only mipvargcd_round_bounds checks the range.
  const double s = e[2 * j], o = e[2 * j + 1];
  if (!(s > 0) || !(std::fabs(v) < kInf)) return v;
  // The tolerance is measured in lattice steps. On (3, 1) the value 5 goes up to 7, but 4.0000001
  // with tolerance 1e-6 stays at 4 instead of jumping a whole step.
  return std::ceil((v - o) / s - tol) * s + o;
}

double mipvargcd_round_down(const double *e, int32_t j, double v, double tol) {
  const double s = e[2 * j], o = e[2 * j + 1];
  if (!(s > 0) || !(std::fabs(v) < kInf)) return v;
  // Mirror of rounding up: on (3, 1) the value 6 goes down to 4, and 3.9999999 with tolerance 1e-6
  // gives 4, not 1.
  return std::floor((v - o) / s + tol) * s + o;
}

void mipvargcd_round_bounds(const VarLattice *t, int32_t j, double *lower, double *upper,
                            double tol) {
  if (t == nullptr || j < 0 || j >= t->count) return;
  // The results may cross: on (3, 1) the range 5 to 6 becomes 7 to 4, meaning that it holds no
  // lattice point. Nothing is reported, so the caller has to compare the two.
  if (lower != nullptr) *lower = mipvargcd_round_up(t->entries, j, *lower, tol);
  if (upper != nullptr) *upper = mipvargcd_round_down(t->entries, j, *upper, tol);
}

// ---- Rows in lattice variables -------------------------------------------------

void mipvargcd_substitute(const VarLattice *t, const double *lb, const double *ub,
                          const char *types, const double *x, int32_t n, double rhs,
                          const int32_t *ind, const double *val, double *lb_out, double *ub_out,
                          char *types_out, double *x_out, double *rhs_out, double *val_out,
                          DetClock *clock) {
  // Each column x is replaced by s * y + o. With (3, 1), the row 2x <= 20 becomes 6y <= 18, and
  // bounds 0 to 10 on x become 0 to 3 on y. Bounds, types and points are indexed by column and
  // coefficients by position in the row; columns outside the row are not written.
  double r = rhs;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = ind[k];
    const double a = val[k];
    if (t != nullptr && !plain_pair(t, j)) {
      const double s = t->entries[2 * j], o = t->entries[2 * j + 1];
      lb_out[j] = lb[j] <= -kInf ? -kInf : std::ceil(lb[j] / s - 1e-6 - o / s);
      ub_out[j] = ub[j] >= kInf ? kInf : std::floor(ub[j] / s + 1e-6 - o / s);
      if (types_out != nullptr) types_out[j] = types != nullptr && types[j] == 'B' ? 'B' : 'I';
      if (x != nullptr && x_out != nullptr) x_out[j] = (x[j] - o) / s;
      val_out[k] = a * s;
      r -= a * o;
    } else {
      // Plain columns are copied through, so the outputs are complete for the row's columns.
      lb_out[j] = lb[j];
      ub_out[j] = ub[j];
      if (types_out != nullptr && types != nullptr) types_out[j] = types[j];
      if (x != nullptr && x_out != nullptr) x_out[j] = x[j];
      val_out[k] = a;
    }
  }
  *rhs_out = r;
  if (clock != nullptr) detclock_charge(clock, 3 * uint64_t(n > 0 ? n : 0));
}

void mipvargcd_scale_row(const VarLattice *t, int32_t n, double *rhs, const int32_t *ind,
                         double *val, DetClock *clock) {
  // Inverse of mipvargcd_substitute for the row alone: y = (x - o) / s is put back. With (3, 1),
  // 6y <= 18 becomes 2x <= 20.
  if (t == nullptr) return;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = ind[k];
    if (plain_pair(t, j)) continue;
    const double s = t->entries[2 * j], o = t->entries[2 * j + 1];
    *rhs += o * val[k] / s;
    // Must follow the right-hand side update, which needs the coefficient before the division.
    val[k] /= s;
  }
  // A negative n would turn into a huge unsigned charge, hence the clamp to 0.
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(n > 0 ? n : 0));
}

// ---- Driver entry points ---------------------------------------------------------

int mipvargcd_prepare(ZLVENV *env, PresolveState *ps) { return mipvargcd_reset_presolve(env, ps); }
int mipvargcd_detect(ZLVENV *env, PresolveState *ps, int flag) {
  return mipvargcd_detect_rows(env, ps, flag);
}
int mipvargcd_reduce(ZLVENV *env, PresolveState *ps, int flag) {
  return mipvargcd_detect_dual(env, ps, flag);
}
