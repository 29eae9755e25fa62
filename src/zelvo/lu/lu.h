// The factor record of the simplex basis: the LU factorisation P B Q = L U
// of the basis matrix B (order m), the Forrest-Tomlin update data, the work
// arrays of the solves and the refactorisation statistics.
//
// One design, four variants: the real type is double or x87 extended
// (`long double`, 16-byte cells) and the entry-count type is int64 ("nnz")
// or int32 ("dim"). `LuFactorT<Real, Index>` is the record; `LuFactor` is
// its common head, the type a problem stores. Callers test `narrow` first
// and `extended` second and cast with `lu_as<Real, Index>`.
//
// Index spaces: a position is a basis position (column of U); a slot is a
// pivot in L order (row of U); a U step is the back-substitution order.
// Step k of a fresh factorisation has slot k; position_of_step/slot_of_step
// and their inverses relate them after updates.
//
// A fresh factorisation of B: step k pivots row row_of_slot[k] and position
// position_of_step[k] with pivot d_k (slot k, step k); pivot_scale[k] =
// 1 / d_k. L is stored by columns: slot k's multipliers are the entries
// (row i, -a_ik / d_k) of l_index/l_value [l_col_begin[k], l_col_end[k]);
// applying slot k to a row-space vector x adds x[row_of_slot[k]] * value to
// x[i]. U has a unit diagonal: the U row of slot k holds (position j,
// a_kj / d_k) for the positions pivoted after k, stored by slot in
// u_row_position/u_row_value [u_row_begin, u_row_end) (free entries hold
// -1 in u_row_position) and by position in u_col_slot/u_col_value
// [u_col_begin, u_col_end) (entries are (slot, value)).
// Solving B z = b: apply the L columns in slot order to x = b; w[s] =
// x[row_of_slot[s]] * pivot_scale[s]; then for U steps t = m-1 .. 0 with
// s = slot_of_step[t], p = position_of_step[t]: z[p] = w[s], and w[s'] -=
// u * z[p] for every entry (s', u) of U column p.
//
// Lifetime of L storage after a copy: lu_copy gives the destination its
// own copy of the L entries (l_index/l_value point into the destination's
// arrays), so a restored record never refers to the saved record's
// storage; the saved record may be freed at any time.
#pragma once
#include <cstdint>
#include <type_traits>

#include "zelvo.h"
#include "zelvo/runtime/sfull.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;

// Eta file of the updates; defined by the eta-file module (zlvel) as a
// template over the same two types. The record owns it through `eta`.
template <class Real, class Index>
struct EtaFileT;

// Unlimited value of an index field.
template <class Index>
constexpr Index lu_index_sentinel() {
  if constexpr (sizeof(Index) == 8) {
    return static_cast<Index>(1152921504599999999LL);
  } else {
    return static_cast<Index>(2147483647);
  }
}

// Zero tolerance: values of at most this magnitude are dropped.
template <class Real>
constexpr double lu_zero_tol() {
  return std::is_same_v<Real, double> ? 1e-13 : 1e-18;
}

// Common head of every variant; a problem's `factor` field points at it.
struct LuFactor {
  int32_t extended;  // 1 in the extended-precision variants
  int32_t narrow;    // 1 in the 32-bit-count variants
  int32_t valid;     // a factorisation of the current basis is present
  int32_t held;      // held by the QP simplex (lu_hold)
  int32_t m;         // order of the basis
  void *work_block;  // the one allocation of all m-arrays
  double dense_threshold;     // density at which the dense kernel takes over
  void *dense_buffer;         // dense kernel's block, kept for later hand-offs
  uint64_t dense_capacity;    // its size in bytes
  int32_t factor_ints[3];     // dense mode, row refinement, default dense mode
  int32_t files_compressed;   // row/column file factors fixed at 1.1
  int32_t hypersparse_off;    // hypersparse solve paths disabled
  // Growth mode, the kernels' singleton order: 1 column singletons first,
  // 0 rows first. Each factorisation re-decides it from the growth of the
  // solve work per update; the superbasis builders switch it to 0 for their construction.
  // It carries from one factorisation to the next (discard keeps it).
  int32_t growth_mode;
  int32_t l_unit_steps;       // leading L steps without an L column
  int32_t large_fill;         // fill >= 0.3 x entered entries
  int32_t u_unit_steps;       // leading U steps whose U column is empty
  int32_t u_inverse_row_position;  // position whose row u_inverse_row holds
  int64_t rebuild_iteration;
  int32_t updates;            // Forrest-Tomlin updates since refactorisation
  int32_t forced_refactors;   // counter of lu_should_refactor
  double average_cost;
  double factor_nnz;          // running entry count of L, U and the etas
  double solve_cost_sum;
  int32_t previous_updates;
  // Kernel statistics of the last factorisation.
  int32_t rank_before_loop;   // steps taken before the Markowitz phase
  int32_t steps_after_col_singletons;
  int32_t steps_after_row_singletons;
  int64_t singleton_eliminated;
  int64_t entered_nnz;        // entries loaded into the kernel
  int64_t factor_size;        // entered entries + fill-in
  double work_tally;
  // Working copies of the problem's capacity hints (eta entries and
  // column-file entries): read from its LP data when the record is made or
  // reset, given back when it is reset or freed, so a re-created record
  // starts with the capacity an earlier one needed.
  int64_t eta_entry_hint;
  int64_t col_file_hint;
  double row_file_factor;     // working row-file multiplier
  double col_file_factor;     // working column-file multiplier
  // Size figures of kernel A's last factorisation, for the update logic:
  // the factor size as a double, and a figure that starts as 1e75 (no
  // value).
  double factor_size_real;
  double update_size_figure;
};

template <class Real, class Index>
struct LuFactorT : LuFactor {
  Real *pivot_scale;          // [m] reciprocal pivot of each slot
  Index *l_col_begin;         // [m] L column of each slot
  Index *l_col_end;           // [m]
  int32_t *slot_of_row;       // [m]
  int32_t *l_index;           // L rows; refer to storage, never freed here
  Real *l_value;
  Index *l_row_begin;         // [m] L row file by slot (separate arrays)
  Index *l_row_end;
  int32_t *l_row_slot;        // L row file entries
  Real *l_row_value;
  Index *u_col_begin;         // [m] U column file by position
  Index *u_col_end;           // [m]
  int32_t *factor_array;      // [m] kept for the factorisation
  int32_t *u_col_slot;        // U column entries
  Real *u_col_value;
  Index *u_row_begin;         // [m] U row file by slot
  Index *u_row_end;           // [m]
  int32_t *u_row_count;       // [m]
  int32_t *u_row_position;    // [row_file_capacity + 1]
  Real *u_row_value;          // [row_file_capacity]
  int32_t *row_of_slot;       // [m]
  int32_t *position_of_step;  // [m]
  int32_t *step_of_position;  // [m]
  int32_t *slot_of_step;      // [m]
  int32_t *step_of_slot;      // [m]
  Real *dense_work;           // [m]
  Real *work_a;               // [m] all-zero between uses
  Real *work_b;
  Real *work_c;
  Real *work_d;
  SparseVec u_inverse_row;    // row of U^-1 of the leaving position
  // [m] per row, the largest |(upper - lower) x entry| of the entries that
  // kernel B dropped from the row with their emptied work columns.
  Real *row_range_max;
  SparseVec spike;            // entering column transformed, for the update
  int32_t *slot_marks;        // [m] all-zero between uses
  IntHeap heap;
  int32_t *row_marks;         // [m] all-zero between uses
  EtaFileT<Real, Index> *eta; // row etas of the updates (zlvel); may be null
  int32_t *l_index_moved;     // L entries moved out of the row file
  Real *l_value_moved;
  int64_t l_moved_length;     // entries of the two arrays above
  Index basis_nnz_at_refactor;
  Index factor_nnz_at_refactor;
  Index col_file_limit;
  Index col_file_capacity;
  Index col_file_end;
  Index col_file_fill;
  Index row_file_end;         // last entry index U rows may use
  Index row_file_fill;        // end of the used part of the row file
  Index row_file_capacity;
  Index l_row_capacity;
  Index basis_nnz;
  Index l_nnz;
  Index l_total;              // entries of the L file (l_index/l_value)
  int32_t eta_capacity;       // etas before a refactorisation is forced
  int32_t eta_automatic;      // refactorisation interval is automatic
};

using LuFactorDNnz = LuFactorT<double, int64_t>;
using LuFactorDDim = LuFactorT<double, int32_t>;
using LuFactorQNnz = LuFactorT<long double, int64_t>;
using LuFactorQDim = LuFactorT<long double, int32_t>;

template <class Real, class Index>
inline LuFactorT<Real, Index> *lu_as(LuFactor *f) {
  return static_cast<LuFactorT<Real, Index> *>(f);
}
template <class Real, class Index>
inline bool lu_is_variant(const LuFactor *f) {
  return f != nullptr && f->extended == (std::is_same_v<Real, double> ? 0 : 1) &&
         f->narrow == (sizeof(Index) == 4 ? 1 : 0);
}

// Calls fn.template operator()<Real, Index>() for the variant of f
// (narrow first, extended second).
template <class Fn>
inline decltype(auto) lu_visit(const LuFactor *f, Fn &&fn) {
  if (f->narrow) {
    if (f->extended) return fn.template operator()<long double, int32_t>();
    return fn.template operator()<double, int32_t>();
  }
  if (f->extended) return fn.template operator()<long double, int64_t>();
  return fn.template operator()<double, int64_t>();
}

// ---- Record life cycle, independent of a problem ----------------------------
// New record of order m with the creation values; eta_capacity etas before a
// refactorisation is forced (automatic: the interval is cost based).
// 0 or 1001 (*out null).
template <class Real, class Index>
int lu_record_create(ZLVENV *env, LuFactorT<Real, Index> **out, int32_t m, int32_t eta_capacity,
                     int32_t automatic);
// Resets an existing record to the creation values (arrays kept).
template <class Real, class Index>
void lu_record_reset(ZLVENV *env, LuFactorT<Real, Index> *f);
template <class Real, class Index>
void lu_record_discard(ZLVENV *env, LuFactorT<Real, Index> *f);
template <class Real, class Index>
void lu_record_free(ZLVENV *env, LuFactorT<Real, Index> **pf);
// dst (same variant and order) becomes an exact copy of src; 0 or 1001.
template <class Real, class Index>
int lu_record_copy(ZLVENV *env, LuFactorT<Real, Index> *dst, const LuFactorT<Real, Index> *src);
// Grows an entry array pair to at least n entries keeping the first `keep`.
template <class Real, class Index>
int lu_grow_entries(ZLVENV *env, int32_t **index, Real **value, Index *capacity, int64_t n,
                    int64_t keep, int32_t index_spare);

// ---- Operations on a problem's record ----------------------------------------
// Create or reset the problem's record of this variant; 0 or 1001.
template <class Real, class Index>
int lu_create(ZLVENV *env, ZLVLP *lp);
template <class Real, class Index>
void lu_discard(ZLVENV *env, ZLVLP *lp);
template <class Real, class Index>
void lu_discard_unless_held(ZLVENV *env, ZLVLP *lp);
template <class Real, class Index>
void lu_hold(ZLVLP *lp);
template <class Real, class Index>
void lu_free(ZLVENV *env, ZLVLP *lp);
template <class Real, class Index>
int lu_copy(ZLVENV *env, ZLVLP *lp, const LuFactor *saved);
template <class Real, class Index>
void lu_set_eta_limits(ZLVENV *env, ZLVLP *lp);
// Randomised refactor decision after numerical trouble: 1 refactor.
template <class Real, class Index>
int lu_should_refactor(ZLVENV *env, LuFactorT<Real, Index> *f);
// u_inverse_row := unit vector at the slot of position p's U step.
template <class Real, class Index>
void lu_seed_unit_row(LuFactorT<Real, Index> *f, int32_t p);

// Variant names of the operations.
#define ZLV_LU_VARIANT_NAMES(tag, R, I)                                                   \
  inline int lu_##tag##_create(ZLVENV *env, ZLVLP *lp) { return lu_create<R, I>(env, lp); } \
  inline void lu_##tag##_discard(ZLVENV *env, ZLVLP *lp) { lu_discard<R, I>(env, lp); }     \
  inline void lu_##tag##_discard_unless_held(ZLVENV *env, ZLVLP *lp) {                      \
    lu_discard_unless_held<R, I>(env, lp);                                                  \
  }                                                                                         \
  inline void lu_##tag##_hold(ZLVLP *lp) { lu_hold<R, I>(lp); }                             \
  inline void lu_##tag##_free(ZLVENV *env, ZLVLP *lp) { lu_free<R, I>(env, lp); }           \
  inline int lu_##tag##_copy(ZLVENV *env, ZLVLP *lp, const LuFactor *saved) {               \
    return lu_copy<R, I>(env, lp, saved);                                                   \
  }                                                                                         \
  inline void lu_##tag##_set_eta_limits(ZLVENV *env, ZLVLP *lp) {                           \
    lu_set_eta_limits<R, I>(env, lp);                                                       \
  }                                                                                         \
  inline int lu_##tag##_should_refactor(ZLVENV *env, LuFactor *f) {                         \
    return lu_should_refactor<R, I>(env, lu_as<R, I>(f));                                   \
  }                                                                                         \
  inline void lu_##tag##_seed_unit_row(LuFactor *f, int32_t p) {                            \
    lu_seed_unit_row<R, I>(lu_as<R, I>(f), p);                                              \
  }
ZLV_LU_VARIANT_NAMES(d_nnz, double, int64_t)
ZLV_LU_VARIANT_NAMES(d_dim, double, int32_t)
ZLV_LU_VARIANT_NAMES(q_nnz, long double, int64_t)
ZLV_LU_VARIANT_NAMES(q_dim, long double, int32_t)
#undef ZLV_LU_VARIANT_NAMES

// (extended, narrow) of the problem's record, or from hidden parameters
// 1093 (> 0: extended) and 1133 (> 0: 64-bit counts) without one.
void lu_variant_flags(ZLVENV *env, ZLVLP *lp, int32_t *extended, int32_t *narrow);
// Create (or reset) the record of its own or the parameters' variant.
int lu_ensure_factor(ZLVENV *env, ZLVLP *lp);
// Registers the problem's factor slot with the model layer; called when a
// factor record is made.
void lu_register_slot();
// Frees the record of whichever variant it is.
void lu_free_any(ZLVENV *env, ZLVLP *lp);
// Discards the factorisation of whichever variant it is; the record stays.
void lu_discard_any(ZLVENV *env, ZLVLP *lp);
int lu_switch_to_extended(ZLVENV *env, ZLVLP *lp);
int lu_switch_to_double(ZLVENV *env, ZLVLP *lp);
int lu_switch_to_64bit(ZLVENV *env, ZLVLP *lp);
int lu_switch_to_32bit(ZLVENV *env, ZLVLP *lp);
// Number of leading pivot positions (leading empty U columns).
int32_t lu_leading_pivot_count(const LuFactor *f);
