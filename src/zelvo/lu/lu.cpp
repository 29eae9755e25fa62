// Factor record life cycle: creation and reset, discard, free, copy, the
// refactor decision after trouble and the variant switches.
#include "zelvo/lu/lu.h"
#include "zelvo/lu/faclink.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/solve.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/util.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// A null environment, or one without an allocator of its own, falls back to the default allocator.
// Allocation and release of a record both go through this choice, so a record must be freed under
// an environment that yields the same allocator it was created with.
Allocator *lu_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

// Work is charged to a dummy clock when there is no environment, so callers need no null test
// before charging.
DetClock *lu_clock(ZLVENV *env) { return env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock(); }

// Eta capacity and whether the interval is automatic (ZLV_PARAM_REINV at
// its default 0): capacity 10000, estimate interval 100; otherwise both are
// the parameter value minus one.
void lu_refactor_interval(ZLVENV *env, int32_t *capacity, int32_t *interval, int32_t *automatic) {
  // Worked values: the default 0 gives capacity 10000 with an estimate interval of 100, while a
  // setting of 51 gives 50 for both. A setting of 1 gives 0 for both, so the entry estimate in
  // lu_create drops to 1.
  int32_t v = zlvparams_int_or(env, ZLV_PARAM_REINV, 0);
  if (v <= 0) {
    *capacity = 10000;
    *interval = 100;
    *automatic = 1;
  } else {
    *capacity = v - 1;
    *interval = v - 1;
    *automatic = 0;
  }
}

// Bytes needed for one sparse vector of order n. The choice between the double and the extended
// layout must match vec_attach, because lu_record_create reserves space with this figure and then
// hands that same space to vec_attach.
template <class Real>
int64_t vec_bytes(int32_t n) {
  return std::is_same_v<Real, double> ? sparse_vec_bytes(n) : sparse_vec_bytes_ext(n);
}

template <class Real>
void vec_attach(SparseVec *v, void *block, int32_t n) {
  if constexpr (std::is_same_v<Real, double>) {
    sparse_vec_attach(v, block, n);
  } else {
    sparse_vec_attach_ext(v, block, n);
  }
}

// Rounds up to a multiple of 16: 16 stays 16 and 17 becomes 32. Each piece carved from the work
// block therefore starts at an offset divisible by 16, which suits long double as well as the
// smaller types.
uint64_t round16(uint64_t b) { return (b + 15) & ~uint64_t{15}; }

// Creation values of the scalar fields (arrays and capacities untouched).
template <class Real, class Index>
void set_creation_values(LuFactorT<Real, Index> *f) {
  // Shared by creation and reset. The fields that own memory, the array pointers and the
  // capacities are not touched here, so a reset record keeps its storage.
  f->valid = 0;
  f->held = 0;
  f->dense_threshold = 0.5;
  f->factor_ints[0] = -1;
  f->factor_ints[1] = 0;
  f->factor_ints[2] = 3;
  f->files_compressed = 0;
  f->hypersparse_off = 0;
  // lu_record_discard leaves this mode alone, so creation and reset are where it returns to 1.
  f->growth_mode = 1;
  f->l_unit_steps = 0;
  f->large_fill = 0;
  f->u_unit_steps = 0;
  // -1 marks the stored row of U^-1 as belonging to no position. It goes together with the zero
  // count set further down.
  f->u_inverse_row_position = -1;
  f->rebuild_iteration = 0;
  f->updates = 0;
  f->forced_refactors = 0;
  f->average_cost = 0;
  f->factor_nnz = 0;
  f->solve_cost_sum = 0;
  f->previous_updates = 0;
  f->rank_before_loop = 0;
  f->steps_after_col_singletons = 0;
  f->steps_after_row_singletons = 0;
  f->singleton_eliminated = 0;
  f->entered_nnz = 0;
  f->factor_size = 0;
  f->factor_size_real = 0;
  f->update_size_figure = 1e75;
  f->work_tally = 0;
  f->basis_nnz_at_refactor = 0;
  f->factor_nnz_at_refactor = 0;
  // The sentinel depends on the index width, so 32-bit and 64-bit records start with different
  // limits. lu_set_eta_limits sets the same value again.
  f->col_file_limit = lu_index_sentinel<Index>();
  f->col_file_fill = 0;
  f->row_file_end = 0;
  f->row_file_fill = 0;
  f->basis_nnz = 0;
  f->l_nnz = 0;
  f->l_total = 0;
  f->u_inverse_row.count = 0;
  f->spike.count = 0;
}

// Gives the record its own eta file (capacity, automatic flag, map of m).
template <class Real, class Index>
int attach_eta(ZLVENV *env, LuFactorT<Real, Index> *f) {
  // An existing eta file is left as it is, even if its capacity differs from the record's. Callers
  // that need another size must resize it afterwards, as lu_create does.
  if (f->eta != nullptr) return 0;
  Allocator *a = lu_alloc(env);
  auto *e = static_cast<EtaFileT<Real, Index> *>(zlvsys_calloc(a, 1, sizeof(EtaFileT<Real, Index>)));
  if (e == nullptr) return 1001;
  // Initialised before the arrays are allocated, so that the cleanup after a failed allocation
  // works on a file in a defined state.
  zlvel_eta_init(e);
  if (zlvel_eta_alloc(env, e, f->eta_capacity, f->eta_automatic, f->m) != 0) {
    zlvel_eta_free(env, e);
    zlvsys_free(a, &e);
    return 1001;
  }
  // The record receives the file only once it is fully allocated. After a 1001 return f->eta is
  // still null and nothing is left to release.
  f->eta = e;
  return 0;
}

// Releases the arrays inside the eta file first and the structure after them, since the structure
// holds the pointers to those arrays.
template <class Real, class Index>
void detach_eta(ZLVENV *env, LuFactorT<Real, Index> *f) {
  if (f->eta == nullptr) return;
  zlvel_eta_free(env, f->eta);
  zlvsys_free(lu_alloc(env), &f->eta);
}

// The problem keeps the capacity hints; a record works on copies of them.
// Giving them back only raises the problem's values (the limits and a
// copy set those directly).
void hints_give_back(ZLVLP *lp, const LuFactor *f) {
  // Example: with 5000 in the problem, a record hint of 8000 raises it to 8000, while a record
  // hint of 3000 changes nothing. What one record learned about sizes thus survives its release
  // and serves the next record.
  if (lp == nullptr || lp->lpdata == nullptr || f == nullptr) return;
  LpData *d = lp->lpdata;
  if (f->eta_entry_hint > d->eta_entry_hint) d->eta_entry_hint = f->eta_entry_hint;
  if (f->col_file_hint > d->col_file_hint) d->col_file_hint = f->col_file_hint;
}

// Overwrites the record's copies whether larger or smaller. Hints the record has grown must be
// given back first or they are lost, which is why lu_create calls hints_give_back at its start.
// lp->lpdata must not be null.
void hints_take(LuFactor *f, const ZLVLP *lp) {
  f->eta_entry_hint = lp->lpdata->eta_entry_hint;
  f->col_file_hint = lp->lpdata->col_file_hint;
}

}  // namespace

// Builds an empty, invalid record of order m. All arrays of length m and both sparse-vector stores
// share one block, while the entry files and the eta file are not allocated here. On failure *out
// stays null and everything obtained so far is released.
template <class Real, class Index>
int lu_record_create(ZLVENV *env, LuFactorT<Real, Index> **out, int32_t m, int32_t eta_capacity,
                     int32_t automatic) {
  *out = nullptr;
  if (m < 0) return 1003;
  // Done for each record, so the load module has its hooks before any record made here can be
  // attached to a problem.
  lu_register_slot();
  Allocator *a = lu_alloc(env);
  // Zeroed memory matters: fields not set below, such as the entry arrays, their capacities and
  // the eta pointer, must read as empty. attach_eta and lu_grow_entries test those pointers to
  // decide whether to allocate.
  auto *f = static_cast<LuFactorT<Real, Index> *>(zlvsys_calloc(a, 1, sizeof(LuFactorT<Real, Index>)));
  if (f == nullptr) return 1001;
  // These two flags record the template arguments at run time. Code that holds a plain LuFactor
  // uses them to find the real type, so they must agree with Real and Index.
  f->extended = std::is_same_v<Real, double> ? 0 : 1;
  f->narrow = sizeof(Index) == 4 ? 1 : 0;
  f->m = m;
  f->eta_capacity = eta_capacity;
  f->eta_automatic = automatic;
  f->row_file_factor = 3.0;
  f->col_file_factor = 3.0;
  // 7 real, 6 index and 10 int32 m-arrays plus the two sparse-vector
  // stores, each piece rounded up to 16 bytes; the first pass only sums.
  if (m > (INT32_MAX / 16)) {
    zlvsys_free(a, &f);
    return 1001;
  }
  const uint64_t vb = round16(static_cast<uint64_t>(vec_bytes<Real>(m)));
  // The sizing pass (base null) only adds up offsets: no pointer is formed
  // from a null base.
  uint64_t off = 0;
  // One routine serves both the sizing pass and the assigning pass, so the size and the layout
  // cannot drift apart. A new array of length m needs one more carve line here and nothing else
  // for its storage. The offset restarts at 0 in each pass.
  auto carve_all = [&](char *base) -> uint64_t {
    off = 0;
    auto carve = [&](auto **field, uint64_t elem) {
      using T = std::remove_pointer_t<std::remove_reference_t<decltype(*field)>>;
      if (base != nullptr) *field = reinterpret_cast<T *>(base + off);
      // For m = 3 a double array takes 24 bytes and advances the offset by 32; an int32 array
      // takes 12 and advances it by 16.
      off += round16(elem * static_cast<uint64_t>(m));
    };
    carve(&f->pivot_scale, sizeof(Real));
    carve(&f->dense_work, sizeof(Real));
    carve(&f->work_a, sizeof(Real));
    carve(&f->work_b, sizeof(Real));
    carve(&f->work_c, sizeof(Real));
    carve(&f->work_d, sizeof(Real));
    carve(&f->row_range_max, sizeof(Real));
    carve(&f->l_col_begin, sizeof(Index));
    carve(&f->l_col_end, sizeof(Index));
    carve(&f->u_col_begin, sizeof(Index));
    carve(&f->u_col_end, sizeof(Index));
    carve(&f->u_row_begin, sizeof(Index));
    carve(&f->u_row_end, sizeof(Index));
    carve(&f->slot_of_row, sizeof(int32_t));
    carve(&f->factor_array, sizeof(int32_t));
    carve(&f->u_row_count, sizeof(int32_t));
    carve(&f->row_of_slot, sizeof(int32_t));
    carve(&f->position_of_step, sizeof(int32_t));
    carve(&f->step_of_position, sizeof(int32_t));
    carve(&f->slot_of_step, sizeof(int32_t));
    carve(&f->step_of_slot, sizeof(int32_t));
    carve(&f->slot_marks, sizeof(int32_t));
    carve(&f->row_marks, sizeof(int32_t));
    // The total includes the two sparse-vector stores, but off itself stops at the end of the
    // arrays. The attach calls below rely on that to place the stores.
    return off + 2 * vb;
  };
  uint64_t total = carve_all(nullptr);
  // Guards against asking the allocator for zero bytes, which could return null and be mistaken
  // for lack of memory.
  if (total == 0) total = 1;
  f->work_block = zlvsys_malloc(a, total);
  // The heap is requested after the block succeeds, and for at least one element even when m is 0,
  // so an empty basis still yields a usable record.
  if (f->work_block == nullptr || sfull_alloc(env, &f->heap, m > 0 ? m : 1) != 0) {
    zlvsys_free(a, &f->work_block);
    zlvsys_free(a, &f);
    return 1001;
  }
  char *const block = static_cast<char *>(f->work_block);
  // The second pass fills in the pointers and leaves off at the first byte after the last array.
  // The row of U^-1 is stored there and the spike follows vb bytes later.
  carve_all(block);
  vec_attach<Real>(&f->u_inverse_row, block + off, m);
  vec_attach<Real>(&f->spike, block + off + vb, m);
  set_creation_values(f);
  // The marks and the four work arrays start at zero. The other arrays, such as the permutations
  // and the row and column bounds, hold no meaningful values until a factorisation or a copy
  // writes them.
  if (m > 0) {
    std::memset(f->slot_marks, 0, sizeof(int32_t) * size_t(m));
    std::memset(f->row_marks, 0, sizeof(int32_t) * size_t(m));
    for (int32_t i = 0; i < m; ++i) {
      f->work_a[i] = 0;
      f->work_b[i] = 0;
      f->work_c[i] = 0;
      f->work_d[i] = 0;
    }
    detclock_charge(lu_clock(env), uint64_t(6) * uint64_t(m));
  }
  *out = f;
  return 0;
}

// Drops the factorisation but keeps the record, its files and their capacities for the next one.
// The moved L arrays are the exception and are released. The eta file is emptied, not freed.
template <class Real, class Index>
void lu_record_discard(ZLVENV *env, LuFactorT<Real, Index> *f) {
  if (f == nullptr) return;
  Allocator *a = lu_alloc(env);
  f->valid = 0;
  f->held = 0;
  f->hypersparse_off = 0;
  // The growth mode (singleton order) is kept: the factorisation discards
  // the record before it starts and the order carries from one
  // factorisation to the next.
  f->l_unit_steps = 0;
  f->large_fill = 0;
  f->basis_nnz_at_refactor = 0;
  f->factor_nnz_at_refactor = 0;
  f->u_inverse_row.count = 0;
  f->spike.count = 0;
  // The emptied row of U^-1 belongs to no position any more.
  f->u_inverse_row_position = -1;
  f->col_file_fill = 0;
  f->row_file_end = 0;
  f->row_file_fill = 0;
  if (f->eta != nullptr) zlvel_eta_reset(f->eta);
  // L may refer either to the moved arrays or to the row file. In the first case the reference is
  // cleared before those arrays are released, otherwise l_index and l_value would dangle. In the
  // second case the row file stays allocated and the reference may remain.
  if (f->l_index == f->l_index_moved) {
    f->l_index = nullptr;
    f->l_value = nullptr;
  }
  zlvsys_free(a, &f->l_index_moved);
  zlvsys_free(a, &f->l_value_moved);
  f->l_moved_length = 0;
}

// Goes further than a discard: the growth mode, the counters and the size figures also return to
// their creation values. The discard comes first because it releases the moved L arrays, which
// set_creation_values does not handle.
template <class Real, class Index>
void lu_record_reset(ZLVENV *env, LuFactorT<Real, Index> *f) {
  lu_record_discard(env, f);
  set_creation_values(f);
  // Arrays and capacities stay; the L reference and the column file's end
  // go back to their creation values until the next factorisation.
  f->l_index = nullptr;
  f->l_value = nullptr;
  f->col_file_end = 0;
}

// Takes the address of the caller's pointer and accepts a null record. Hints are not given back
// here, so a caller that wants to keep them must do so beforehand, as lu_free does.
template <class Real, class Index>
void lu_record_free(ZLVENV *env, LuFactorT<Real, Index> **pf) {
  LuFactorT<Real, Index> *f = *pf;
  if (f == nullptr) return;
  Allocator *a = lu_alloc(env);
  // Releases the moved L arrays and clears a reference into them. What remains in l_index can then
  // only refer to the row file, so it is cleared below without being freed.
  lu_record_discard(env, f);
  detach_eta(env, f);
  sfull_free(env, &f->heap);
  zlvsys_free(a, &f->l_row_slot);
  zlvsys_free(a, &f->l_row_value);
  zlvsys_free(a, &f->l_row_begin);
  zlvsys_free(a, &f->l_row_end);
  zlvsys_free(a, &f->u_col_slot);
  zlvsys_free(a, &f->u_col_value);
  zlvsys_free(a, &f->u_row_position);
  zlvsys_free(a, &f->u_row_value);
  f->l_index = nullptr;
  f->l_value = nullptr;
  zlvsys_free(a, &f->dense_buffer);
  f->dense_capacity = 0;
  // All arrays of length m and the stores of both sparse vectors live in this block, so none of
  // them is freed singly. The record itself goes last because the calls above still read its
  // fields.
  zlvsys_free(a, &f->work_block);
  zlvsys_free(a, pf);
}

// Makes room for at least n entries in a paired index and value array, preserving the first keep
// entries. keep must not exceed n or the old length. The new capacity is exactly n with no
// headroom, so a caller expecting more growth must ask for more. index_spare adds index slots that
// the capacity does not count.
template <class Real, class Index>
int lu_grow_entries(ZLVENV *env, int32_t **index, Real **value, Index *capacity, int64_t n,
                    int64_t keep, int32_t index_spare) {
  // Enough capacity alone is not sufficient: if either array is missing, both are allocated anew.
  if (n <= static_cast<int64_t>(*capacity) && *index != nullptr && *value != nullptr) return 0;
  // With 32-bit indices the largest accepted n is 2147483646. The separate code 9023 lets a caller
  // tell an index range that is too small from lack of memory, which gives 1001.
  if (n > static_cast<int64_t>(std::numeric_limits<Index>::max()) - 1) return 9023;
  Allocator *a = lu_alloc(env);
  uint64_t bi = 0, bv = 0;
  if (!zlvsys_size_sum(&bi, 1, sizeof(int32_t), n + index_spare) ||
      !zlvsys_size_sum(&bv, 1, sizeof(Real), n > 0 ? n : 1))
    return 1001;
  // Both new arrays are obtained before the old ones are touched, so on failure the caller's
  // arrays, contents and capacity are unchanged.
  auto *ni = static_cast<int32_t *>(zlvsys_malloc(a, bi));
  auto *nv = static_cast<Real *>(zlvsys_malloc(a, bv));
  if (ni == nullptr || nv == nullptr) {
    zlvsys_free(a, &ni);
    zlvsys_free(a, &nv);
    return 1001;
  }
  if (keep > 0 && *index != nullptr) {
    std::memcpy(ni, *index, sizeof(int32_t) * size_t(keep));
    std::memcpy(nv, *value, sizeof(Real) * size_t(keep));
  }
  zlvsys_free(a, index);
  zlvsys_free(a, value);
  *index = ni;
  *value = nv;
  *capacity = static_cast<Index>(n);
  return 0;
}

namespace {

// Replaces *dst with its own copy of n elements, or with nothing when the source is null. The old
// array is released before the new one is requested, so unlike lu_grow_entries a failure loses the
// previous contents and leaves *dst null. With n = 0 one element is still allocated, which keeps
// the result non-null.
template <class T>
int copy_array(Allocator *a, T **dst, const T *src, int64_t n) {
  if (src == nullptr) {
    zlvsys_free(a, dst);
    return 0;
  }
  zlvsys_free(a, dst);
  *dst = static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
  if (*dst == nullptr) return 1001;
  if (n > 0) std::memcpy(*dst, src, sizeof(T) * size_t(n));
  return 0;
}

}  // namespace

// Deep copy between records of the same variant and order. Files that are already large enough are
// reused, entries keep their slot numbers, and references into the source are redirected to the
// destination's arrays. Work arrays, marks, heap contents and the two sparse vectors are not
// carried over.
template <class Real, class Index>
int lu_record_copy(ZLVENV *env, LuFactorT<Real, Index> *dst, const LuFactorT<Real, Index> *src) {
  if (dst == src) return 0;
  // The arrays of length m were sized when the destination was created and cannot grow, so the
  // orders must match.
  if (dst->m != src->m) return 1003;
  Allocator *a = lu_alloc(env);
  const int32_t m = src->m;
  // Entry arrays first, so that a failure leaves the scalars alone.
  int64_t rcap = static_cast<int64_t>(src->row_file_capacity);
  int64_t copied = 0;  // row-file slots copied
  if (src->u_row_position != nullptr) {
    if (rcap > static_cast<int64_t>(dst->row_file_capacity) || dst->u_row_position == nullptr) {
      // The last two arguments ask for no preserved entries, as everything is overwritten, and for
      // one spare position slot. The copies below may reach index rcap in the position array, one
      // past the value array.
      if (lu_grow_entries<Real, Index>(env, &dst->u_row_position, &dst->u_row_value,
                                       &dst->row_file_capacity, rcap, 0, 1) != 0)
        return 1001;
    }
    // The U rows up to their used ends (positions up to the row end, the
    // values up to the fill), and the L entries above the row end when they
    // live in these arrays: the destination gets its own copy of them.
    const int64_t rend = std::min(static_cast<int64_t>(src->row_file_end), rcap);
    const int64_t rfill = std::min(static_cast<int64_t>(src->row_file_fill), rcap);
    // The end is the index of the last used slot, hence rend + 1 positions. An end of -1 means
    // that no slot is in use.
    if (rend >= 0) std::memcpy(dst->u_row_position, src->u_row_position, sizeof(int32_t) * size_t(rend + 1));
    if (rfill > 0) std::memcpy(dst->u_row_value, src->u_row_value, sizeof(Real) * size_t(rfill));
    // Example with capacity 1000 and row end 299: L occupies slots from 300 up. Positions 300 to
    // 1000 are copied, 701 with the spare slot, and values 300 to 999. The work count then becomes
    // 700 + 300 = 1000.
    if (src->l_index == src->u_row_position && rend + 1 < rcap) {
      const int64_t lb = rend + 1;
      std::memcpy(dst->u_row_position + lb, src->u_row_position + lb, sizeof(int32_t) * size_t(rcap - lb + 1));
      std::memcpy(dst->u_row_value + lb, src->u_row_value + lb, sizeof(Real) * size_t(rcap - lb));
      copied += rcap - lb;
    }
    copied += rend + 1;
  }
  int64_t ccap = static_cast<int64_t>(src->col_file_capacity);
  if (src->u_col_slot != nullptr) {
    if (ccap > static_cast<int64_t>(dst->col_file_capacity) || dst->u_col_slot == nullptr) {
      if (lu_grow_entries<Real, Index>(env, &dst->u_col_slot, &dst->u_col_value,
                                       &dst->col_file_capacity, ccap, 0, 1) != 0)
        return 1001;
    }
    // Column entries are copied up to the fill, not up to the capacity, because slots beyond it
    // hold nothing in use.
    int64_t fill = static_cast<int64_t>(src->col_file_fill);
    std::memcpy(dst->u_col_slot, src->u_col_slot, sizeof(int32_t) * size_t(fill));
    std::memcpy(dst->u_col_value, src->u_col_value, sizeof(Real) * size_t(fill));
  }
  if (src->l_row_slot != nullptr) {
    // The row-wise L has no separate fill count here, so its whole capacity is copied. Without a
    // row-wise L in the source, the destination's is released so that no old one remains beside
    // the new factors.
    if (lu_grow_entries<Real, Index>(env, &dst->l_row_slot, &dst->l_row_value,
                                     &dst->l_row_capacity, src->l_row_capacity, 0, 0) != 0)
      return 1001;
    std::memcpy(dst->l_row_slot, src->l_row_slot, sizeof(int32_t) * size_t(src->l_row_capacity));
    std::memcpy(dst->l_row_value, src->l_row_value, sizeof(Real) * size_t(src->l_row_capacity));
  } else {
    zlvsys_free(a, &dst->l_row_slot);
    zlvsys_free(a, &dst->l_row_value);
    dst->l_row_capacity = 0;
  }
  if (src->l_row_begin != nullptr && src->l_row_end != nullptr) {
    if (copy_array(a, &dst->l_row_begin, src->l_row_begin, m) != 0 ||
        copy_array(a, &dst->l_row_end, src->l_row_end, m) != 0)
      return 1001;
  } else {
    zlvsys_free(a, &dst->l_row_begin);
    zlvsys_free(a, &dst->l_row_end);
  }
  // The moved L entries by their own length: once they are moved the row
  // file's end is its last slot, so capacity - end - 1 would be 0 and the
  // copy would lose L.
  const int64_t moved = src->l_moved_length;
  if (src->l_index_moved != nullptr && moved > 0) {
    if (copy_array(a, &dst->l_index_moved, src->l_index_moved, moved) != 0 ||
        copy_array(a, &dst->l_value_moved, src->l_value_moved, moved) != 0)
      return 1001;
    // Set after both arrays exist, so the length never announces entries that are not there.
    dst->l_moved_length = moved;
  } else {
    zlvsys_free(a, &dst->l_index_moved);
    zlvsys_free(a, &dst->l_value_moved);
    dst->l_moved_length = 0;
  }
  // L references: into the destination's own arrays.
  if (src->l_index == nullptr) {
    dst->l_index = nullptr;
    dst->l_value = nullptr;
  } else if (src->l_index == src->l_index_moved) {
    dst->l_index = dst->l_index_moved;
    dst->l_value = dst->l_value_moved;
  } else {
    // The L entries were copied to the same slots of the destination's row file, so the column
    // begins and ends copied below fit without any shift. This must follow the growth calls above,
    // which may have replaced the arrays.
    dst->l_index = dst->u_row_position;
    dst->l_value = dst->u_row_value;
  }
  // Scalars.
  dst->dense_threshold = src->dense_threshold;
  // The held flag is not among the copied scalars and stays as the destination has it.
  dst->valid = src->valid;
  dst->col_file_limit = src->col_file_limit;
  std::memcpy(dst->factor_ints, src->factor_ints, sizeof(dst->factor_ints));
  dst->files_compressed = src->files_compressed;
  dst->hypersparse_off = src->hypersparse_off;
  dst->growth_mode = src->growth_mode;
  dst->l_unit_steps = src->l_unit_steps;
  dst->large_fill = src->large_fill;
  dst->u_unit_steps = src->u_unit_steps;
  dst->basis_nnz_at_refactor = src->basis_nnz_at_refactor;
  dst->previous_updates = src->previous_updates;
  dst->factor_nnz_at_refactor = src->factor_nnz_at_refactor;
  // The two sparse vectors' contents are not copied, so they are left
  // empty rather than given the source's counts over stale entries.
  dst->u_inverse_row.count = 0;
  dst->spike.count = 0;
  dst->u_inverse_row_position = -1;
  dst->col_file_fill = src->col_file_fill;
  dst->col_file_end = src->col_file_end;
  dst->row_file_end = src->row_file_end;
  dst->row_file_fill = src->row_file_fill;
  dst->l_total = src->l_total;
  // The heap is emptied so that indices left from the destination's earlier use do not mix with
  // the new factors.
  heap_int_clear(&dst->heap);
  if (m > 0) {
    std::memcpy(dst->pivot_scale, src->pivot_scale, sizeof(Real) * size_t(m));
    std::memcpy(dst->l_col_begin, src->l_col_begin, sizeof(Index) * size_t(m));
    std::memcpy(dst->l_col_end, src->l_col_end, sizeof(Index) * size_t(m));
    std::memcpy(dst->slot_of_row, src->slot_of_row, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->u_row_begin, src->u_row_begin, sizeof(Index) * size_t(m));
    std::memcpy(dst->u_row_end, src->u_row_end, sizeof(Index) * size_t(m));
    std::memcpy(dst->u_row_count, src->u_row_count, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->row_of_slot, src->row_of_slot, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->position_of_step, src->position_of_step, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->step_of_position, src->step_of_position, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->slot_of_step, src->slot_of_step, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->step_of_slot, src->step_of_slot, sizeof(int32_t) * size_t(m));
    std::memcpy(dst->u_col_begin, src->u_col_begin, sizeof(Index) * size_t(m));
    std::memcpy(dst->u_col_end, src->u_col_end, sizeof(Index) * size_t(m));
    std::memcpy(dst->factor_array, src->factor_array, sizeof(int32_t) * size_t(m));
  }
  dst->updates = src->updates;
  dst->average_cost = src->average_cost;
  dst->factor_nnz = src->factor_nnz;
  dst->solve_cost_sum = src->solve_cost_sum;
  dst->basis_nnz = src->basis_nnz;
  dst->l_nnz = src->l_nnz;
  dst->eta_entry_hint = src->eta_entry_hint;
  // The etas are part of the factorisation, so a valid copy needs them. A source without an eta
  // file leaves the destination's file allocated but empty, which prevents old etas from being
  // applied to the new factors.
  if (src->eta != nullptr) {
    if (attach_eta(env, dst) != 0 || zlvel_eta_copy(env, dst->eta, src->eta) != 0) return 1001;
    // The hint follows the capacity the copied file really has. lu_copy passes this figure on to
    // the problem.
    dst->eta_entry_hint = static_cast<int64_t>(dst->eta->entry_capacity);
    // The eta file came with the source's capacity; the update counts its
    // etas against the record's copy of it, so that follows too.
    dst->eta_capacity = src->eta_capacity;
    dst->eta_automatic = src->eta_automatic;
  } else if (dst->eta != nullptr) {
    zlvel_eta_reset(dst->eta);
  }
  detclock_charge(lu_clock(env), uint64_t(20) * uint64_t(m) + uint64_t(copied) +
                                     uint64_t(src->col_file_fill));
  return 0;
}

// ---- Problem-level operations ------------------------------------------------

template <class Real, class Index>
int lu_create(ZLVENV *env, ZLVLP *lp) {
  // Gives the problem a record of this variant in one of three ways: a valid factorisation is
  // kept, a matching record is reset, or a new one is made. In each case the eta file is fitted to
  // the current interval and hints. If fitting fails, the record is freed and the problem is left
  // without one.
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  LpData *d = lp->lpdata;
  int32_t m = d->rows;
  int32_t cap = 0, interval = 0, automatic = 0;
  lu_refactor_interval(env, &cap, &interval, &automatic);
  // Eta entry estimate min(m, 50) x I + 1; both hints are at least that.
  int64_t est = int64_t(m < 50 ? m : 50) * interval + 1;
  LuFactor *head = lp->factor;
  // Must come before the hints are compared with the estimate and before the old record can be
  // freed, or sizes it had learned would be lost. For 200 rows and interval 100 the estimate is 50
  // x 100 + 1 = 5001; for 10 rows it is 1001.
  hints_give_back(lp, head);
  if (d->eta_entry_hint < est) d->eta_entry_hint = est;
  if (d->col_file_hint < est) d->col_file_hint = est;
  // Keeping the factorisation takes all of these: it is valid, the advanced-start parameter is not
  // 0, and the record has the requested types. The type test must precede the cast below.
  if (head != nullptr && head->valid && zlvparams_int_or(env, ZLV_PARAM_ADVIND, 1) != 0 &&
      lu_is_variant<Real, Index>(head)) {
    // The factorisation is kept; its eta file is sized anew. Etas and
    // entries it holds are never cut off.
    auto *f = lu_as<Real, Index>(head);
    f->forced_refactors = 0;
    f->eta_capacity = cap;
    f->eta_automatic = automatic;
    hints_take(f, lp);
    int st = attach_eta(env, f);
    // Called after hints_take because it also clamps the record's own copies of the hints. It
    // accepts a record whose eta file could not be attached.
    lu_set_eta_limits<Real, Index>(env, lp);
    if (st == 0) {
      // With a new capacity of 50 and 70 etas already stored, the file is sized for 70.
      // f->eta_capacity still says 50.
      const int32_t etas = f->eta->count > cap ? f->eta->count : cap;
      if (f->eta->capacity != etas) st = zlvel_eta_resize_etas(env, f->eta, etas, automatic);
    }
    if (st == 0) {
      const int64_t used = zlvel_eta_entries(f->eta);
      const int64_t n = f->eta_entry_hint > used ? f->eta_entry_hint : used;
      if (zlvel_eta_resize_entries(env, f->eta, n) != 0) st = 1001;
    }
    if (st != 0) {
      lu_record_free(env, &f);
      // The record is gone, so the problem must not keep pointing at it.
      lp->factor = nullptr;
      return 1001;
    }
    return 0;
  }
  // A record of another variant or order cannot be reset in place: its
  // arrays have other types or sizes. It is freed and made anew.
  if (head != nullptr && (!lu_is_variant<Real, Index>(head) || head->m != m)) lu_free_any(env, lp);
  LuFactorT<Real, Index> *f = nullptr;
  if (lp->factor != nullptr) {
    f = lu_as<Real, Index>(lp->factor);
    lu_record_reset(env, f);
    f->eta_capacity = cap;
    f->eta_automatic = automatic;
  } else {
    // Reached when the problem had no record or when the unsuitable one was just freed, since
    // lu_free_any leaves lp->factor null.
    int st = lu_record_create<Real, Index>(env, &f, m, cap, automatic);
    if (st != 0) return st;
    // File multipliers from the problem's working copies, which keep what
    // earlier records grew or compressed them to.
    if (d->row_growth > 0.0) f->row_file_factor = d->row_growth;
    if (d->col_growth > 0.0) f->col_file_factor = d->col_growth;
    // Attached before lu_set_eta_limits runs, because that function finds the record through
    // lp->factor.
    lp->factor = f;
  }
  hints_take(f, lp);
  // The problem's record owns an eta file sized from the hint.
  int st = attach_eta(env, f);
  lu_set_eta_limits<Real, Index>(env, lp);
  // A new eta file already has this capacity. The resize matters for a reset record, whose
  // existing file may date from another refactor interval.
  if (st == 0 && f->eta->capacity != f->eta_capacity)
    st = zlvel_eta_resize_etas(env, f->eta, f->eta_capacity, f->eta_automatic);
  if (st == 0 && zlvel_eta_resize_entries(env, f->eta, f->eta_entry_hint) != 0) st = 1001;
  if (st != 0) {
    lu_record_free(env, &f);
    lp->factor = nullptr;
    return 1001;
  }
  zlvel_eta_reset(f->eta);
  return 0;
}

// Bounds the eta entries by min(rows, cols) x eta capacity + 1 and lowers any hint above its
// bound, in the problem and in the record. With 200 rows, 500 columns and capacity 100 the limit
// is 20001.
template <class Real, class Index>
void lu_set_eta_limits(ZLVENV *env, ZLVLP *lp) {
  (void)env;
  if (lp == nullptr || lp->factor == nullptr || lp->lpdata == nullptr) return;
  auto *f = lu_as<Real, Index>(lp->factor);
  int64_t k = lp->lpdata->rows < lp->lpdata->cols ? lp->lpdata->rows : lp->lpdata->cols;
  // The product is tested in double so that the test cannot overflow. The integer product is
  // formed only when it fits the index type. With 32-bit indices, 300000 x 10000 + 1 is too large
  // and the sentinel is used instead.
  double prod = double(k) * double(f->eta_capacity) + 1.0;
  int64_t limit;
  if (sizeof(Index) == 8 ? prod > 1.1529215046e18 : prod > 2147483647.0) {
    limit = static_cast<int64_t>(lu_index_sentinel<Index>());
  } else {
    limit = k * f->eta_capacity + 1;
  }
  f->col_file_limit = lu_index_sentinel<Index>();
  const int64_t climit = static_cast<int64_t>(f->col_file_limit);
  LpData *d = lp->lpdata;
  if (d->eta_entry_hint > limit) d->eta_entry_hint = limit;
  if (d->col_file_hint > climit) d->col_file_hint = climit;
  if (f->eta_entry_hint > limit) f->eta_entry_hint = limit;
  if (f->col_file_hint > climit) f->col_file_hint = climit;
  // The limit bounds the eta file's growth, which restores a maximum that a
  // failed growth lowered. Entries the file already holds stay inside it.
  if (f->eta != nullptr) {
    // With a limit of 20001 and 25000 entries in the file, the maximum becomes 25000, so it never
    // falls below what is stored.
    const int64_t used = zlvel_eta_entries(f->eta);
    f->eta->entry_max = static_cast<Index>(limit > used ? limit : used);
  }
}

template <class Real, class Index>
void lu_discard(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && lp->factor != nullptr && lu_is_variant<Real, Index>(lp->factor))
    lu_record_discard(env, lu_as<Real, Index>(lp->factor));
}

// A held factorisation is marked invalid but its entries, etas and moved L arrays stay in place;
// one that is not held is emptied. The held flag itself survives in the first case and is cleared
// by the discard in the second.
template <class Real, class Index>
void lu_discard_unless_held(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->factor == nullptr || !lu_is_variant<Real, Index>(lp->factor)) return;
  if (lp->factor->held) {
    lp->factor->valid = 0;
  } else {
    lu_record_discard(env, lu_as<Real, Index>(lp->factor));
  }
}

// Copies the valid flag, so holding protects a usable factorisation, while calling it on an
// invalid record clears any earlier hold.
template <class Real, class Index>
void lu_hold(ZLVLP *lp) {
  if (lp != nullptr && lp->factor != nullptr) lp->factor->held = lp->factor->valid;
}

// Returns the record's hints to the problem before releasing it. A record of another variant is
// left alone; lu_free_any picks the matching instantiation.
template <class Real, class Index>
void lu_free(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->factor == nullptr || !lu_is_variant<Real, Index>(lp->factor)) return;
  auto *f = lu_as<Real, Index>(lp->factor);
  hints_give_back(lp, f);
  lu_record_free(env, &f);
  lp->factor = nullptr;
}

// Installs a copy of a saved record in the problem. The saved record remains the caller's. An
// existing record of the right type and order is reused, otherwise it is freed and replaced.
template <class Real, class Index>
int lu_copy(ZLVENV *env, ZLVLP *lp, const LuFactor *saved) {
  if (lp == nullptr || saved == nullptr) return 1009;
  // Must precede the cast: reading a record through the wrong Real or Index would misinterpret its
  // arrays.
  if (!lu_is_variant<Real, Index>(saved)) return 1003;
  const auto *src = static_cast<const LuFactorT<Real, Index> *>(saved);
  if (lp->factor != nullptr && (!lu_is_variant<Real, Index>(lp->factor) || lp->factor->m != src->m))
    lu_free_any(env, lp);
  if (lp->factor == nullptr) {
    LuFactorT<Real, Index> *f = nullptr;
    // Starts with the source's eta capacity, so the eta file made during the copy has the right
    // size from the beginning.
    int st = lu_record_create<Real, Index>(env, &f, src->m, src->eta_capacity, src->eta_automatic);
    if (st != 0) return st;
    if (lp->lpdata != nullptr) hints_take(f, lp);
    lp->factor = f;
  }
  const int st = lu_record_copy(env, lu_as<Real, Index>(lp->factor), src);
  // The problem's eta entry hint becomes the copied eta entry capacity.
  if (st == 0 && src->eta != nullptr && lp->lpdata != nullptr)
    lp->lpdata->eta_entry_hint = lp->factor->eta_entry_hint;
  return st;
}

// Decides whether trouble should be answered with a new factorisation; 1 means yes. With no
// updates the answer is no, since the factors are already fresh. The random draw limits
// repetition, and it is taken only in some cases, so the order of calls affects the random
// sequence.
template <class Real, class Index>
int lu_should_refactor(ZLVENV *env, LuFactorT<Real, Index> *f) {
  int32_t u = f->updates;
  bool refactor;
  // For the first 20 counted refactors, one update leaves it to a draw above 0.5 and two or more
  // always refactor. After that any number of updates needs a draw above 0.95, so a basis that
  // keeps causing trouble does not refactor endlessly.
  if (f->forced_refactors < 20) {
    refactor = (u == 1) ? util_rand_uniform(env) > 0.5 : u > 1;
  } else {
    refactor = (u == 0) ? false : util_rand_uniform(env) > 0.95;
  }
  if (!refactor) return 0;
  // Refactors after 20 or more updates are not counted, because enough progress was made in
  // between. The count returns to 0 in lu_create and in lu_record_reset.
  if (u < 20) f->forced_refactors += 1;
  return 1;
}

// Replaces the stored row by a single 1 for basis position p. The index is found through two maps:
// if step_of_position[4] is 2 and slot_of_step[2] is 7, seeding position 4 stores index 7.
// Positions outside 0 to m - 1 leave the vector unchanged.
template <class Real, class Index>
void lu_seed_unit_row(LuFactorT<Real, Index> *f, int32_t p) {
  if (p < 0 || p >= f->m) return;
  int32_t slot = f->slot_of_step[f->step_of_position[p]];
  f->u_inverse_row.count = 1;
  f->u_inverse_row.indices[0] = slot;
  if constexpr (std::is_same_v<Real, double>) {
    f->u_inverse_row.values[0] = 1.0;
  } else {
    // The value store is declared for double but was attached with the extended layout, so it has
    // to be written as long double here.
    reinterpret_cast<long double *>(f->u_inverse_row.values)[0] = 1.0L;
  }
}

// An existing record decides its own variant; the parameters count only when there is none.
// Without settings the result is double precision with 32-bit counts. Either output may be null
// when the caller needs just one flag.
void lu_variant_flags(ZLVENV *env, ZLVLP *lp, int32_t *extended, int32_t *narrow) {
  int32_t e, n;
  if (lp != nullptr && lp->factor != nullptr) {
    e = lp->factor->extended;
    n = lp->factor->narrow;
  } else {
    e = zlvparams_int_or(env, 1093, 0) > 0 ? 1 : 0;
    // The sense is inverted: a positive parameter value selects the 64-bit counts, so narrow
    // becomes 0.
    n = zlvparams_int_or(env, 1133, 0) > 0 ? 0 : 1;
  }
  if (extended != nullptr) *extended = e;
  if (narrow != nullptr) *narrow = n;
}

namespace {

int create_variant(ZLVENV *env, ZLVLP *lp, int32_t extended, int32_t narrow) {
  if (narrow) return extended ? lu_q_dim_create(env, lp) : lu_d_dim_create(env, lp);
  return extended ? lu_q_nnz_create(env, lp) : lu_d_nnz_create(env, lp);
}

// A record of another variant is freed first, which also hands its size hints to the problem for
// the new record. Its factorisation is not converted, so the new variant has to be factorised
// again.
int switch_to(ZLVENV *env, ZLVLP *lp, int32_t extended, int32_t narrow) {
  if (lp == nullptr) return 1009;
  if (lp->factor != nullptr && (lp->factor->extended != extended || lp->factor->narrow != narrow))
    lu_free_any(env, lp);
  return create_variant(env, lp, extended, narrow);
}

}  // namespace

int lu_ensure_factor(ZLVENV *env, ZLVLP *lp) {
  int32_t e = 0, n = 1;
  lu_variant_flags(env, lp, &e, &n);
  return create_variant(env, lp, e, n);
}

namespace {

// The problem's factor slot: freed and discarded whichever variant it is.
void slot_free(ZLVENV *env, ZLVLP *lp) {
  if (lp->factor != nullptr) lu_free_any(env, lp);
}

// The factor's variant is named by its extended-precision and 32-bit-count
// flags.
void slot_discard(ZLVENV *env, ZLVLP *lp) {
  const LuFactor *f = lp->factor;
  if (f == nullptr) return;
  if (f->narrow)
    f->extended ? lu_q_dim_discard(env, lp) : lu_d_dim_discard(env, lp);
  else
    f->extended ? lu_q_nnz_discard(env, lp) : lu_d_nnz_discard(env, lp);
}

// Selector 0 asks for the valid flag and any other value for the held flag. A problem without a
// record answers 0 to both.
int slot_state(const ZLVLP *lp, int which) {
  const LuFactor *f = lp->factor;
  if (f == nullptr) return 0;
  return which == 0 ? f->valid : f->held;
}

// Returns 1 after solving and 0 when there is no valid factorisation. In the second case y has not
// been written, so the caller must test the result before using it.
int slot_btran(ZLVENV *env, ZLVLP *lp, double *y, const double *c) {
  LuFactor *f = lp->factor;
  if (f == nullptr || !f->valid) return 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, c, clock); });
  return 1;
}

int32_t slot_updates(const ZLVLP *lp) { return lp->factor != nullptr ? lp->factor->updates : 0; }

// The entries are matched by position, so their order must follow the members of LoadFactorSlot.
// The table has static lifetime, which lets the load module keep its address.
constexpr LoadFactorSlot kFactorSlot = {slot_free, slot_discard, slot_state, slot_btran, slot_updates};

}  // namespace

void lu_register_slot() { load_link_register(&kFactorSlot); }

// Reads the real types from the record's flags and calls the matching lu_free, which also clears
// lp->factor.
void lu_free_any(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->factor == nullptr) return;
  lu_visit(lp->factor, [&]<class R, class I>() { lu_free<R, I>(env, lp); });
}

void lu_discard_any(ZLVENV *env, ZLVLP *lp) {
  if (lp == nullptr || lp->factor == nullptr) return;
  lu_visit(lp->factor, [&]<class R, class I>() { lu_discard<R, I>(env, lp); });
}

int lu_switch_to_extended(ZLVENV *env, ZLVLP *lp) {
  int32_t n = 1;
  // Read before the switch, because switch_to may free the record that holds the flag. The count
  // width is kept and just the precision changes.
  lu_variant_flags(env, lp, nullptr, &n);
  int st = switch_to(env, lp, 1, n);
  // The row-wise copy accumulates its products in extended precision too.
  if (st == 0 && lp->rowwise != nullptr)
    st = factor_simplex_ops()->rowcopy_realloc_accumulator(env, lp);
  return st;
}
int lu_switch_to_double(ZLVENV *env, ZLVLP *lp) {
  int32_t n = 1;
  lu_variant_flags(env, lp, nullptr, &n);
  return switch_to(env, lp, 0, n);
}
// Keeps the precision of the current record, or of the parameters when there is none, and changes
// the count width.
int lu_switch_to_64bit(ZLVENV *env, ZLVLP *lp) {
  int32_t e = 0;
  lu_variant_flags(env, lp, &e, nullptr);
  return switch_to(env, lp, e, 0);
}
int lu_switch_to_32bit(ZLVENV *env, ZLVLP *lp) {
  int32_t e = 0;
  lu_variant_flags(env, lp, &e, nullptr);
  return switch_to(env, lp, e, 1);
}

int32_t lu_leading_pivot_count(const LuFactor *f) { return f != nullptr ? f->u_unit_steps : 0; }

// The template bodies are in this source file, so other sources can link just the instantiations
// listed here. A new template function meant for use elsewhere needs a line in this list.
#define ZLV_LU_INSTANTIATE(R, I)                                                                \
  template int lu_record_create<R, I>(ZLVENV *, LuFactorT<R, I> **, int32_t, int32_t, int32_t); \
  template void lu_record_reset<R, I>(ZLVENV *, LuFactorT<R, I> *);                             \
  template void lu_record_discard<R, I>(ZLVENV *, LuFactorT<R, I> *);                           \
  template void lu_record_free<R, I>(ZLVENV *, LuFactorT<R, I> **);                             \
  template int lu_record_copy<R, I>(ZLVENV *, LuFactorT<R, I> *, const LuFactorT<R, I> *);      \
  template int lu_grow_entries<R, I>(ZLVENV *, int32_t **, R **, I *, int64_t, int64_t, int32_t); \
  template int lu_create<R, I>(ZLVENV *, ZLVLP *);                                              \
  template void lu_discard<R, I>(ZLVENV *, ZLVLP *);                                            \
  template void lu_discard_unless_held<R, I>(ZLVENV *, ZLVLP *);                                \
  template void lu_hold<R, I>(ZLVLP *);                                                         \
  template void lu_free<R, I>(ZLVENV *, ZLVLP *);                                               \
  template int lu_copy<R, I>(ZLVENV *, ZLVLP *, const LuFactor *);                              \
  template void lu_set_eta_limits<R, I>(ZLVENV *, ZLVLP *);                                     \
  template int lu_should_refactor<R, I>(ZLVENV *, LuFactorT<R, I> *);                           \
  template void lu_seed_unit_row<R, I>(LuFactorT<R, I> *, int32_t);
// Four combinations of precision and index width, the same four that create_variant can choose
// from.
ZLV_LU_INSTANTIATE(double, int64_t)
ZLV_LU_INSTANTIATE(double, int32_t)
ZLV_LU_INSTANTIATE(long double, int64_t)
ZLV_LU_INSTANTIATE(long double, int32_t)
