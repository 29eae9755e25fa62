// Special ordered sets in the mixed-integer presolve: their reductions
// (contradictions, zero fixings, sets enforced by an equality row, rows the
// sets make redundant or infeasible), the upkeep of the state's set list
// (member flags, compaction) and the transfer of the sets and the priority
// order to the presolved problem.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Besides marking infinite bounds, this value sits in the column scratch array for columns that do
// not belong to the set being analysed.
constexpr double kInf = 1e20;
// An infinite contribution is carried as this finite number so it can still be added to
// coefficients and compared; tests against 5e74, half of it, recognise it after such an addition.
constexpr double kBig = 1e75;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52
// Bits kept in the column flags next to whatever else is stored there, so they are set and cleared
// by mask and not by assignment.
constexpr int32_t kMember = 0x200, kPositive = 0x400, kNegative = 0x800;

// Both factors move the bound down: 4 shrinks and -4 grows in magnitude, while 0 is unchanged.
// Activities built from such bounds err on the wide side.
inline double wide_lb(double l) { return l > 0 ? l * kDown : l * kUp; }
inline double wide_ub(double u) { return u > 0 ? u * kUp : u * kDown; }

// The state holds the set list untyped. Compaction may release it, so a pointer obtained here must
// be fetched again afterwards.
inline SosData *sos_of(const PresolveState *ps) { return static_cast<SosData *>(ps->sos_copy); }

// A negative count marks a removed column. A column with count zero is not removed, though the row
// loops, which test for <= 0, pass over both kinds.
inline bool removed(const PresolveState *ps, int32_t j) { return ps->col_count0[j] < 0; }

inline bool continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

bool messages_on(ZLVENV *env, const PresolveState *ps) {
  return env != nullptr && ps->origin == 0 && zlvparams_int_or(env, 1043, 1) != 0;
}

// Position in the set map of set number i, advancing *j past entries below
// it; -1 when the map holds no such entry.
int32_t map_entry(const PresolveState *ps, int32_t i, int32_t *j) {
  // The cursor only moves forward, so callers must ask for rising set numbers and the live map
  // entries must be ascending. Entries the callers overwrite hold -1 or a new number no larger
  // than the old one, so the next, higher request steps over them.
  if (ps->sos_map == nullptr) return -1;
  while (*j < ps->num_sos && ps->sos_map[*j] < i) ++*j;
  return *j < ps->num_sos && ps->sos_map[*j] == i ? *j : -1;
}

// a·u with an infinite bound giving plus or minus 1e75.
inline double extreme(double a, double u) {
  // Members reaching this have lower bound 0, so a times u is the far end of the contribution and
  // 0 the near one. a = -2 gives -6 with u = 3 and -1e75 with an infinite u. A zero coefficient is
  // caught first so that it does not turn infinite.
  if (a == 0) return 0;
  if (u >= kInf) return a > 0 ? kBig : -kBig;
  return a * u;
}

}  // namespace

// ---- Upkeep -------------------------------------------------------------------------

void mippreso_flag_sos_columns(PresolveState *ps, int32_t *col_flags, DetClock *clock) {
  SosData *sos = sos_of(ps);
  if (sos == nullptr) return;
  const double t = ps->int_tol;
  uint64_t work = 0;
  for (int32_t s = 0; s < sos->count; ++s) {
    const int64_t b = sos->begins[s], e = sos->begins[s + 1];
    const char type = sos->types[s];
    // Such a set restricts nothing: one member cannot conflict with itself, and two members of a
    // type-2 set are adjacent anyway. Type 'k' retires it, and the next compaction drops it.
    if ((type == '1' && e - b < 2) || (type == '2' && e - b < 3)) {
      sos->types[s] = 'k';
      continue;
    }
    // With no flag array the call still retires short sets but marks nothing.
    if ((type != '1' && type != '2') || col_flags == nullptr) continue;
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = sos->members[k];
      if (j < 0 || j >= ps->ncols) continue;
      col_flags[j] |= kMember;
      // The sign bits tell in which direction a member can leave zero, so they are given only when
      // its range contains zero to within int_tol. [0, 5] gets the positive bit; [2, 5] gets
      // neither and is marked as a member only.
      if (ps->lb[j] <= t && ps->ub[j] >= -t) {
        if (ps->lb[j] < 0) col_flags[j] |= kNegative;
        if (ps->ub[j] > 0) col_flags[j] |= kPositive;
      }
    }
    work += uint64_t(e - b);
  }
  detclock_charge(clock, 2 * work + uint64_t(sos->count));
}

int mippreso_copy_sos(ZLVENV *env, PresolveState *ps, const SosData *src) {
  Allocator *a = env->allocator;
  // The old sets go before anything is read from src, so src must not be the state's own copy. A
  // null or empty source ends the call after this release.
  mipload_freesosdata(env, reinterpret_cast<SosData **>(&ps->sos_copy));
  if (src == nullptr || src->count <= 0) return 0;
  const int32_t n = src->count;
  // begins has one entry more than there are sets, and the last one is the total number of
  // members.
  const int64_t nz = src->begins[n];
  auto *r = static_cast<SosData *>(zlvsys_calloc(a, 1, sizeof(SosData)));
  if (r == nullptr) return 1001;
  r->types = alloc_n<char>(a, n);
  r->begins = alloc_n<int64_t>(a, int64_t(n) + 1);
  r->members = alloc_n<int32_t>(a, nz);
  r->weights = alloc_n<double>(a, nz);
  int st = 0;
  if (src->names != nullptr) r->names = nameset_copy(a, src->names, n, &st);
  int32_t *map = ps->sos_map;
  // A map of the right length is reused. A new one stays in a local until every allocation has
  // succeeded, so a failure leaves the state's map as it was.
  if (map == nullptr || ps->num_sos != n) map = alloc_n<int32_t>(a, n);
  if (!r->types || !r->begins || !r->members || !r->weights || st != 0 || map == nullptr) {
    // Free the map only if it was allocated here; otherwise it still belongs to the state.
    if (map != ps->sos_map) zlvsys_free(a, &map);
    mipload_freesosdata(env, &r);
    return 1001;
  }
  if (map != ps->sos_map) {
    zlvsys_free(a, &ps->sos_map);
    ps->sos_map = map;
  }
  ps->num_sos = n;
  std::memcpy(r->types, src->types, size_t(n));
  std::memcpy(r->begins, src->begins, sizeof(int64_t) * size_t(n + 1));
  std::memcpy(r->members, src->members, sizeof(int32_t) * size_t(nz));
  std::memcpy(r->weights, src->weights, sizeof(double) * size_t(nz));
  r->count = n;
  // Right after the copy, set numbers and map entries coincide; compaction and transfer renumber
  // from here.
  for (int32_t s = 0; s < n; ++s) ps->sos_map[s] = s;
  ps->sos_copy = r;
  DetClock *clock = clock_of(env);
  detclock_charge(clock, 2 * uint64_t(nz) + uint64_t(n));
  // The members are flagged at once, which also retires sets of the source that are too short.
  mippreso_flag_sos_columns(ps, ps->col_lock, clock);
  return 0;
}

void mippreso_compact_sos(ZLVENV *env, PresolveState *ps, int32_t *delete_flags, int32_t *removed) {
  SosData *sos = sos_of(ps);
  if (sos == nullptr) return;
  if (sos->count <= 0) {
    mipload_freesosdata(env, reinterpret_cast<SosData **>(&ps->sos_copy));
    return;
  }
  // The compaction works in place. Both the write position w and the set number kept never run
  // ahead of what is being read, so no entry is overwritten before it has been used.
  int32_t kept = 0, mj = 0;
  int64_t w = 0;
  const int32_t nsets = sos->count;
  for (int32_t s = 0; s < nsets; ++s) {
    const int64_t b = sos->begins[s], e = sos->begins[s + 1];
    const int32_t entry = map_entry(ps, s, &mj);
    // The map entry and the delete flag start out as dropped and are corrected below only for a
    // set that stays.
    if (entry >= 0) ps->sos_map[entry] = -1;
    delete_flags[s] = -1;
    const char type = sos->types[s];
    // Kept members: positions [from, to) of the set, holes (-1) and, for a
    // type-1 set, members fixed at zero left out.
    const auto live = [&](int64_t k) {
      const int32_t j = sos->members[k];
      return j >= 0 && j < ps->ncols && (ps->lb[j] != 0.0 || ps->ub[j] != 0.0);
    };
    int64_t start = w;
    bool keep = false;
    // Order does not matter in a type-1 set, so members fixed at zero can be squeezed out wherever
    // they stand. Fewer than two left means no restriction.
    if (type == '1') {
      for (int64_t k = b; k < e; ++k) {
        if (!live(k)) continue;
        sos->members[w] = sos->members[k];
        sos->weights[w] = sos->weights[k];
        ++w;
      }
      keep = w - start >= 2;
      if (!keep) ++*removed;
    } else if (type == '2') {
      // In a type-2 set neighbours matter, so only the ends are trimmed. With live positions 2 and
      // 5, positions 2 to 5 are all copied: dropping 3 and 4 would make 2 and 5 adjacent and allow
      // both to be nonzero. Live positions 2 and 3 alone restrict nothing, and the set goes.
      int64_t first = -1, last = -1;
      for (int64_t k = b; k < e; ++k)
        if (live(k)) {
          if (first < 0) first = k;
          last = k;
        }
      keep = first >= 0 && last - first > 1;
      if (keep) {
        for (int64_t k = first; k <= last; ++k) {
          sos->members[w] = sos->members[k];
          sos->weights[w] = sos->weights[k];
          ++w;
        }
      } else {
        ++*removed;
      }
    }
    if (!keep) {
      // Give back the space of members already copied for a set that is dropped. Retired 'k' sets
      // also end here, without being counted in *removed.
      w = start;
      continue;
    }
    delete_flags[s] = 0;
    if (entry >= 0) ps->sos_map[entry] = kept;
    sos->types[kept] = type;
    sos->begins[kept] = start;
    ++kept;
  }
  // The old total is read before begins[kept] is written below, which can be the same slot when no
  // set was dropped.
  detclock_charge(clock_of(env), 2 * uint64_t(sos->begins[nsets]) + uint64_t(nsets));
  if (kept == 0) {
    mipload_freesosdata(env, reinterpret_cast<SosData **>(&ps->sos_copy));
    return;
  }
  // delete_flags holds 0 for kept sets and -1 for dropped ones, so the names are renumbered in
  // step with the sets.
  if (sos->names != nullptr) nameset_delset(env->allocator, sos->names, delete_flags);
  sos->begins[kept] = w;
  sos->count = kept;
}

// ---- Reductions ---------------------------------------------------------------------

namespace {

// Work arrays shared by the analysis of successive sets: the row arrays are sized by rows, scratch
// by columns and flags by sets. Between sets the row counts are zero and the scratch holds kInf
// throughout.
struct SosWork {
  int32_t *row_counts;
  int32_t *row_list;
  double *scratch;
  int8_t *in_cover;
  int32_t *flags;
};

void free_sos_work(ZLVENV *env, SosWork *w) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &w->row_counts);
  zlvsys_free(a, &w->row_list);
  zlvsys_free(a, &w->scratch);
  zlvsys_free(a, &w->in_cover);
  zlvsys_free(a, &w->flags);
}

// The covering row of a set among the touched rows: an equality with
// right-hand side 1 whose entries are all live members of the span
// [o, q] with coefficient 1, holding every member for a type-1 set and
// every interior member for a type-2 set; -1 for none.
int32_t find_cover(const PresolveState *ps, const SosData *sos, int32_t set, int64_t o,
                   int64_t q, const int32_t *row_list, int32_t nrows, const int32_t *row_counts,
                   const double *scratch, DetClock *clock) {
  const bool two = sos->types[set] == '2';
  const int64_t t = q - o + 1;
  uint64_t work = 0;
  for (int32_t r = 0; r < nrows; ++r) {
    const int32_t i = row_list[r];
    if (ps->row_count[i] <= 0 || ps->sense[i] != 'E' || std::fabs(ps->rhs[i] - 1) > 1e-10) continue;
    // row_counts holds how many live span members the row touches. A type-1 cover needs all t of
    // them; a type-2 cover may lack one or both ends, hence t - 2.
    if (two ? row_counts[i] < t - 2 : row_counts[i] != t) continue;
    // If the row has more columns than set members, something else can supply the 1 and the row
    // says nothing certain about the set.
    if (ps->row_count[i] != row_counts[i]) continue;
    bool ok = true;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      ok = scratch[j] != kInf && std::fabs(ps->row_value[k] - 1) <= 1e-13;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (!ok) continue;
    // The count alone is not enough for type 2. With a span of 4, a row holding both ends and one
    // interior member has 3 entries, which passes the test against 2, yet its interior count is 1
    // and not 2, so it is rejected.
    if (two) {
      // Every interior member lies in the row.
      int64_t inner = 0;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (ps->col_count0[j] <= 0) continue;
        if (j != sos->members[o] && j != sos->members[q]) ++inner;
      }
      if (inner != t - 2) continue;
    }
    detclock_charge(clock, work);
    return i;
  }
  detclock_charge(clock, work);
  return -1;
}

}  // namespace

// On entry row_counts must be zero and col_scratch must be kInf throughout; the routine restores
// both before it returns. *fixed grows by the members fixed at zero, and a set made superfluous is
// signalled by its type changing to 'k'. 1117 means a row cannot be satisfied together with the
// set.
int mippreso_sos_analyze(ZLVENV *env, PresolveState *ps, int32_t set, int32_t *row_counts,
                         int32_t *row_list, double *col_scratch, int32_t *fixed) {
  SosData *sos = sos_of(ps);
  if (sos == nullptr || set < 0 || set >= sos->count) return 0;
  DetClock *clock = clock_of(env);
  const char type = sos->types[set];
  if (type != '1' && type != '2') return 0;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  // o and q become the first and last positions whose upper bound is not zero. The span between
  // them is what the set still restricts.
  int64_t o = -1, q = -1;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = sos->members[k];
    if (j < 0 || j >= ps->ncols) return 0;
    // The contribution formulas below assume that each member ranges from 0 upwards, so one
    // nonzero lower bound ends the analysis.
    if (ps->lb[j] != 0.0) return 0;
    if (ps->ub[j] != 0.0) {
      if (o < 0) o = k;
      q = k;
    }
  }
  if (o < 0) return 0;
  const int64_t t = q - o + 1;
  // A single open member, or two adjacent ones in a type-2 set, cannot violate the set; compaction
  // removes it later.
  if (t == 1 || (type == '2' && t == 2)) return 0;
  // Live members of the span and the rows they touch. Members outside the
  // span (fixed at 0) are not marked: marked, they would let a row that
  // misses one span member but holds a zero member pass as a type-1 set's
  // covering row (t members), and the set would go while the missing
  // member could still be nonzero beside another.
  int32_t nrows = 0;
  uint64_t work = 0;
  for (int64_t k = o; k <= q; ++k) {
    const int32_t j = sos->members[k];
    if (removed(ps, j)) continue;
    // Zero marks the column as a live member and doubles as its coefficient in rows where it has
    // no entry.
    col_scratch[j] = 0;
    for (int64_t p = ps->col_start[j]; p < ps->col_end[j]; ++p) {
      const int32_t i = ps->col_rowidx[p];
      if (ps->row_count[i] <= 0) continue;
      // The first touch appends the row to the list, so each row is listed once and the list fits
      // in an array of nrows entries.
      if (row_counts[i]++ == 0) row_list[nrows++] = i;
    }
    work += uint64_t(ps->col_end[j] - ps->col_start[j]);
  }
  int status = 0;
  const int32_t cover = find_cover(ps, sos, set, o, q, row_list, nrows, row_counts, col_scratch, clock);
  // Undoing through the member span and the touched rows keeps the cost in line with this set, not
  // with the whole problem. Every exit after the marking above must pass through here.
  const auto reset = [&]() {
    for (int64_t k = o; k <= q; ++k) {
      const int32_t j = sos->members[k];
      if (j >= 0 && j < ps->ncols) col_scratch[j] = kInf;
    }
    for (int32_t r = 0; r < nrows; ++r) row_counts[row_list[r]] = 0;
    detclock_charge(clock, work + uint64_t(t) + uint64_t(nrows));
  };
  if (type == '1' && cover >= 0) {
    bool unit = true;
    // With upper bounds of 1 and the members summing to 1, integrality alone forces exactly one
    // member to 1, which is the set's own condition.
    for (int64_t k = o; k <= q && unit; ++k) {
      const int32_t j = sos->members[k];
      if (!removed(ps, j) && ps->ub[j] > 1.0000000001) unit = false;
    }
    if (unit) {
      // The row already allows one member at 1: the set goes, its members
      // become binaries.
      sos->types[set] = 'k';
      for (int64_t k = o; k <= q && status == 0; ++k) {
        const int32_t j = sos->members[k];
        if (removed(ps, j)) continue;
        if (ps->ctype[j] != 'B') {
          if (continuous(ps, j)) {
            // A continuous column that turns binary adds an integer column to each live row it is
            // in. An integer column was counted there already, so only the column totals change
            // for it.
            for (int64_t p = ps->col_start[j]; p < ps->col_end[j]; ++p)
              if (ps->row_count[ps->col_rowidx[p]] > 0 && ps->row_int_count != nullptr)
                ++ps->row_int_count[ps->col_rowidx[p]];
            --ps->num_other_columns;
          } else if (ps->ctype[j] == 'I') {
            --ps->num_integer;
          } else {
            --ps->num_other_columns;
          }
          ++ps->num_binary;
          ps->ctype[j] = 'B';
        }
        status = presolve_tighten_column_bounds(env, ps, j, cover, 1, &ps->bounds_tightened,
                                                ps->lb[j], ps->ub[j]);
        presolve_mark_changed(ps, j, 1, 0, clock);
      }
    }
    // A covered type-1 set is left to its row.
    reset();
    return status;
  }
  // The type-2 formulas below rest on the members of the cover adding up to 1, so without a cover
  // nothing can be concluded.
  if (type == '2' && cover < 0) {
    reset();
    return 0;
  }
  // Members of the cover (type 2: which of the end members it holds).
  int8_t cover_o = 0, cover_q = 0;
  if (type == '2') {
    for (int64_t k = ps->row_start[cover]; k < ps->row_end[cover]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      if (j == sos->members[o]) cover_o = 1;
      if (j == sos->members[q]) cover_q = 1;
    }
  }
  // Infeasibility and fixing are concluded only beyond this margin, so a violation within
  // tolerance does not cut off solutions.
  const double f = 100 * ps->feas_tol;
  for (int32_t r = 0; r < nrows && status == 0; ++r) {
    const int32_t i = row_list[r];
    // A row with a single member gains nothing from the set, and earlier steps of this loop may
    // have emptied a row still on the list.
    if (i == cover || row_counts[i] < 2 || ps->row_count[i] <= 0) continue;
    // Member coefficients into the scratch, the rest into m and M.
    double mn = 0, mx = 0;
    int32_t mn_inf = 0, mx_inf = 0;
    bool skip = false;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (ps->col_count0[j] <= 0) continue;
      const double a = ps->row_value[k];
      if (col_scratch[j] != kInf) {
        // A coefficient this large could be confused with the kInf marker in the scratch, so the
        // row is left alone.
        if (std::fabs(a) > 5e19) skip = true;
        col_scratch[j] = a;
        continue;
      }
      const double l = ps->lb[j], u = ps->ub[j];
      const double bl = a > 0 ? l : u, bh = a > 0 ? u : l;
      if (std::fabs(bl) < kInf) mn += a * (a > 0 ? wide_lb(bl) : wide_ub(bl)); else ++mn_inf;
      if (std::fabs(bh) < kInf) mx += a * (a > 0 ? wide_ub(bh) : wide_lb(bh)); else ++mx_inf;
    }
    work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
    // A removed member was never marked and its scratch still holds kInf, so it must be read as
    // coefficient 0.
    const auto coef = [&](int64_t k) {
      const int32_t j = sos->members[k];
      return removed(ps, j) ? 0.0 : col_scratch[j];
    };
    const auto ub = [&](int64_t k) {
      const int32_t j = sos->members[k];
      return removed(ps, j) ? 0.0 : ps->ub[j];
    };
    // Largest and smallest contribution of the set to the row.
    double kmax = 0, kmin = 0;
    if (!skip) {
      // At most one member is nonzero, so the set contributes its largest single term and not the
      // sum. In 4x + 6y + z <= 8 with upper bounds of 1, the maximum is 6 + 1 = 7 and the row is
      // redundant, although the plain maximum is 11.
      if (type == '1') {
        for (int64_t k = o; k <= q; ++k) {
          const double v = extreme(coef(k), ub(k));
          kmax = std::fmax(kmax, v);
          kmin = std::fmin(kmin, v);
        }
      } else {
        // Two adjacent members of the cover add up to 1, so their contribution lies between their
        // coefficients: 3 and 7 give something from 3 to 7. If an end member is outside the cover,
        // its neighbour must be 1 by itself, and the end adds up to its coefficient times its
        // bound on top.
        for (int64_t k = o; k <= q; ++k) {
          double v;
          if (k == o && !cover_o)
            v = extreme(coef(k), ub(k)) + coef(k + 1);
          else if (k == q && !cover_q)
            v = extreme(coef(k), ub(k)) + coef(k - 1);
          else
            v = coef(k);
          kmax = std::fmax(kmax, v);
          kmin = std::fmin(kmin, v);
        }
      }
    }
    // Coefficients must go back to zero after each row; otherwise a member without an entry in the
    // next row would be read with the value from this one. The zero keeps the membership mark.
    const auto clear = [&]() {
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (ps->col_count0[j] > 0 && col_scratch[j] != kInf) col_scratch[j] = 0;
      }
    };
    if (skip) {
      clear();
      continue;
    }
    const double bb = ps->rhs[i];
    const char sense = ps->sense[i];
    const bool mfin = mn_inf == 0, Mfin = mx_inf == 0;
    // If either the set or the rest of the row can contribute without limit on a side, no
    // conclusion is drawn from that side.
    const bool kmax_fin = kmax < 5e74, kmin_fin = kmin > -5e74;
    bool redundant = false, infeasible = false;
    if (sense == 'L') {
      redundant = Mfin && kmax_fin && mx + kmax < bb + 1e-10;
      infeasible = mfin && kmin_fin && mn + kmin > bb + f;
    } else if (sense == 'G') {
      redundant = mfin && kmin_fin && mn + kmin > bb - 1e-10;
      infeasible = Mfin && kmax_fin && mx + kmax < bb - f;
    } else {
      // An equality can be proven infeasible from either side but is not declared redundant here.
      infeasible = (mfin && kmin_fin && mn + kmin > bb + f) || (Mfin && kmax_fin && mx + kmax < bb - f);
    }
    if (infeasible) {
      clear();
      status = 1117;
      break;
    }
    if (redundant) {
      // The scratch is cleared first because clear walks the entries of the row that is about to
      // be dropped.
      clear();
      status = presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx,
                                    ps->row_count, ps->col_count0, i, 0, 1);
      continue;
    }
    // H is the least the set must contribute when the rest of the row is at its maximum, R the
    // most it may contribute when the rest is at its minimum. For a row >= 10 whose rest reaches
    // at most 4, H is 6 less the margin. An infinite rest gives a limit that no ordinary
    // contribution fails.
    const double H = Mfin ? bb - mx - f : -kBig;
    const double R = mfin ? bb - mn + f : kBig;
    const bool need_lo = sense != 'L', need_hi = sense != 'G';
    if (type == '1') {
      for (int64_t k = o; k <= q && status == 0; ++k) {
        const int32_t j = sos->members[k];
        if (removed(ps, j) || !(ps->ub[j] < kInf)) continue;
        const double a = coef(k), v = a * ps->ub[j];
        // If this member is nonzero, the others are zero and it has to meet the row alone. With H
        // near 6, a coefficient of 5 and an upper bound of 1 give at most 5, so the member can
        // only be 0. With an infinite upper bound no such limit exists.
        if ((a >= 0 && need_lo && v < H) || (a <= 0 && need_hi && v > R)) {
          status = mippreso_fix_at_zero(env, ps, j);
          ++*fixed;
        }
      }
    } else {
      // Contribution range of each adjacent pair (k, k + 1).
      const int64_t np = q - o;
      for (int64_t k = o; k <= q && status == 0; ++k) {
        const int32_t j = sos->members[k];
        if (removed(ps, j)) continue;
        bool all_fail = true;
        // A member can be nonzero in the pair with its left or its right neighbour, and is fixed
        // only if the row fails for both. The ends o and q have one pair each, and the span has at
        // least three positions here, so at least one pair is always tested.
        for (int64_t p = k - 1; p <= k && all_fail; ++p) {
          if (p < o || p - o >= np) continue;
          double lo, hi;
          // The neighbour carries the full 1 of the cover here, while the end member moves freely
          // between 0 and its bound.
          if (p == o && !cover_o) {
            const double v = extreme(coef(o), ub(o));
            lo = std::fmin(0.0, v) + coef(o + 1);
            hi = std::fmax(0.0, v) + coef(o + 1);
          } else if (p + 1 == q && !cover_q) {
            const double v = extreme(coef(q), ub(q));
            lo = std::fmin(0.0, v) + coef(q - 1);
            hi = std::fmax(0.0, v) + coef(q - 1);
          } else {
            lo = std::fmin(coef(p), coef(p + 1));
            hi = std::fmax(coef(p), coef(p + 1));
          }
          const bool fails = (need_lo && hi < H) || (need_hi && lo > R);
          all_fail = fails;
        }
        if (all_fail) {
          status = mippreso_fix_at_zero(env, ps, j);
          ++*fixed;
        }
      }
    }
    clear();
  }
  // This runs after an infeasible row or a failed call too, so the work arrays are clean for the
  // next set.
  reset();
  return status;
}

int mippreso_sos_redundant(ZLVENV *env, ZLVLP *lp, PresolveState *ps) {
  (void)lp;
  SosData *sos = sos_of(ps);
  if (sos == nullptr || sos->count <= 0) return 0;
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  Allocator *al = env->allocator;
  SosWork w{};
  w.row_counts = alloc_n<int32_t>(al, m);
  w.row_list = alloc_n<int32_t>(al, m);
  w.scratch = alloc_n<double>(al, n);
  w.flags = alloc_n<int32_t>(al, sos->count);
  if (!w.row_counts || !w.row_list || !w.scratch || !w.flags) {
    free_sos_work(env, &w);
    return 1001;
  }
  // This sets up the state that the analysis expects on entry and restores on exit, so it is
  // needed once and not for each set.
  for (int32_t i = 0; i < m; ++i) w.row_counts[i] = 0;
  for (int32_t j = 0; j < n; ++j) w.scratch[j] = kInf;
  int status = 0;
  int32_t removed_sets = 0, fixed = 0;
  bool three = false;
  uint64_t work = 0;
  for (int32_t s = 0; s < sos->count && status == 0; ++s) {
    const char type = sos->types[s];
    if (type != '1' && type != '2') continue;
    const int64_t b = sos->begins[s], e = sos->begins[s + 1];
    // Up to three positions are stored but all are counted; more than three are as contradictory
    // as three, for either type.
    int64_t forced[3];
    int32_t nforced = 0;
    bool bad_index = false;
    for (int64_t k = b; k < e; ++k) {
      const int32_t j = sos->members[k];
      if (j < 0 || j >= n) {
        bad_index = true;
        break;
      }
      // The set bits are wiped for the members and derived again after compaction, because fixings
      // and retired sets can make them outdated.
      if (ps->col_lock != nullptr) ps->col_lock[j] &= ~(kMember | kPositive | kNegative);
      const double tol = continuous(ps, j) ? ps->feas_tol : ps->int_tol;
      // A removed column is judged by its value, held in the lower bound. Any other is forced to
      // be nonzero when its range excludes zero beyond the tolerance, as [2, 5] does.
      const bool nonzero = removed(ps, j) ? std::fabs(ps->lb[j]) > tol
                                          : (ps->lb[j] > tol || ps->ub[j] < -tol);
      if (nonzero) {
        if (nforced < 3) forced[nforced] = k;
        ++nforced;
      }
    }
    work += 2 * uint64_t(e - b);
    if (bad_index) {
      status = 1200;
      break;
    }
    const bool two = type == '2';
    // One nonzero is the limit for type 1; for type 2 it is two, and they must be neighbours.
    // Forced positions 3 and 5 are therefore a contradiction.
    if ((!two && nforced >= 2) || (two && nforced >= 3) ||
        (two && nforced == 2 && forced[1] - forced[0] != 1)) {
      if (messages_on(env, ps))
        message_printf(env, env_results_channel(env),
                       "Inconsistency between regular and SOS constraints.\n");
      status = 1117;
      break;
    }
    // The allowed nonzeros are all taken, so the remaining members must be zero and the set has
    // nothing left to enforce. forced[1] is only filled when two members were found, which is why
    // the loop checks nforced before reading it.
    if ((!two && nforced == 1) || (two && nforced == 2)) {
      for (int32_t t = 0; t < nforced; ++t) presolve_mark_changed(ps, sos->members[forced[t]], 1, 0, clock);
      for (int64_t k = b; k < e && status == 0; ++k) {
        if (k == forced[0] || (nforced == 2 && k == forced[1])) continue;
        const int32_t j = sos->members[k];
        if (removed(ps, j)) continue;
        status = mippreso_fix_at_zero(env, ps, j);
        ++fixed;
      }
      sos->types[s] = 'k';
      ++removed_sets;
      continue;
    }
    // The partner of the one forced member can only be a direct neighbour: with position 4 forced,
    // 3 to 5 stay open and the rest go to zero. Which neighbour is still undecided, so the set
    // stays.
    if (two && nforced == 1) {
      for (int64_t k = b; k < e && status == 0; ++k) {
        if (k >= forced[0] - 1 && k <= forced[0] + 1) continue;
        const int32_t j = sos->members[k];
        if (removed(ps, j)) continue;
        status = mippreso_fix_at_zero(env, ps, j);
        ++fixed;
      }
      if (status != 0) break;
    }
    status = mippreso_sos_analyze(env, ps, s, w.row_counts, w.row_list, w.scratch, &fixed);
    // The analysis reports a set it made superfluous only through the type, so the old type is
    // compared here.
    if (sos->types[s] != type) ++removed_sets;
    else if (two && e - b == 3) three = true;
  }
  if (status == 0 && three && !preutil_skips(ps->mask3, PRESKIP3_SOS2_OF_THREE)) {
    for (int32_t s = 0; s < sos->count; ++s) {
      const int64_t b = sos->begins[s];
      if (sos->types[s] != '2' || sos->begins[s + 1] - b != 3) continue;
      // At most two adjacent members of three nonzero: the first and the
      // last are never both nonzero. The middle one leaves the set.
      sos->types[s] = '1';
      // The members are marked before the middle index is overwritten, as it could not be found
      // afterwards. The -1 is a hole that the compaction below takes out, leaving a type-1 set of
      // two.
      for (int64_t k = b; k < b + 3; ++k) presolve_mark_changed(ps, sos->members[k], 1, 0, clock);
      sos->members[b + 1] = -1;
      ++ps->coefs_modified;
    }
  }
  if (status == 0) {
    // Compaction may release the set list, so the local pointer sos is not used from here on.
    // w.flags was sized by the number of sets before the compaction, as its loop requires.
    mippreso_compact_sos(env, ps, w.flags, &removed_sets);
    mippreso_flag_sos_columns(ps, ps->col_lock, clock);
    if (removed_sets > 0 || fixed > 0) status = presolve_empty_rows(env, ps);
  }
  // The reductions are credited even when the pass ends with a failure.
  ps->sos_reductions += removed_sets;
  // The count is printed for every presolve state, a derived problem's too.
  if (removed_sets > 0 && env != nullptr && zlvparams_int_or(env, 1043, 1) != 0)
    message_printf(env, env_results_channel(env),
                   "MIP Presolve eliminated %lld redundant SOS constraints.\n",
                   static_cast<long long>(removed_sets));
  detclock_charge(clock, work + uint64_t(m) + uint64_t(n));
  free_sos_work(env, &w);
  return status;
}

// ---- Transfer to the presolved problem ------------------------------------------------

int mippreso_transfer_sos_order(ZLVENV *env, ZLVLP *original, ZLVLP *presolved,
                                const int32_t *col_map) {
  // Sets and priority order are carried over independently: a problem without sets still gets its
  // order. A missing argument makes the call a no-op.
  if (original == nullptr || presolved == nullptr || col_map == nullptr) return 0;
  DetClock *clock = clock_of(env);
  Allocator *al = env->allocator;
  PresolveState *ps = original->presolve;
  // The sets are the working problem's: a linearised copy's may hold
  // columns the copy added.
  const int32_t ncols =
      ps != nullptr && ps->orig_ncols > original->lpdata->cols ? ps->orig_ncols : original->lpdata->cols;
  // A negative index is a hole left in a set, and a negative map value is a column that presolve
  // took out.
  const auto survives = [&](int32_t j) { return j >= 0 && j < ncols && col_map[j] >= 0; };
  SosData *sos = ps != nullptr ? sos_of(ps) : nullptr;
  int status = 0;
  if (sos != nullptr && sos->count > 0) {
    // Retired sets fail this test as well, since 'k' matches neither type.
    const auto qualifies = [&](int32_t s) {
      const int64_t len = sos->begins[s + 1] - sos->begins[s];
      return (sos->types[s] == '1' && len > 1) || (sos->types[s] == '2' && len > 2);
    };
    // This pass only counts, to size the arrays. The second pass must use the same two predicates,
    // or it would write past them.
    int64_t members = 0;
    int32_t sets = 0;
    for (int32_t s = 0; s < sos->count; ++s) {
      if (!qualifies(s)) continue;
      int64_t c = 0;
      for (int64_t k = sos->begins[s]; k < sos->begins[s + 1]; ++k)
        if (survives(sos->members[k])) ++c;
      members += c;
      if (c > 0) ++sets;
    }
    detclock_charge(clock, 2 * uint64_t(sos->begins[sos->count]));
    if (members > 0) {
      char *types = alloc_n<char>(al, sets);
      int64_t *begins = alloc_n<int64_t>(al, int64_t(sets) + 1);
      int32_t *idx = alloc_n<int32_t>(al, members);
      double *wts = alloc_n<double>(al, members);
      const char **names = sos->names != nullptr ? alloc_n<const char *>(al, sets) : nullptr;
      if (!types || !begins || !idx || !wts || (sos->names != nullptr && !names)) {
        status = 1001;
      } else {
        int32_t k2 = 0, mj = 0;
        int64_t w = 0;
        for (int32_t s = 0; s < sos->count; ++s) {
          const int32_t entry = map_entry(ps, s, &mj);
          // The entry is reset first, so a set that does not reach the presolved problem keeps -1;
          // a surviving one gets its new number below.
          if (entry >= 0) ps->sos_map[entry] = -1;
          if (!qualifies(s)) continue;
          const int64_t start = w;
          for (int64_t k = sos->begins[s]; k < sos->begins[s + 1]; ++k) {
            const int32_t j = sos->members[k];
            if (!survives(j)) continue;
            idx[w] = col_map[j];
            wts[w++] = sos->weights[k];
          }
          // Only a set without any surviving member is skipped. Since w did not move, it leaves no
          // trace in the arrays.
          if (w == start) continue;
          types[k2] = sos->types[s];
          begins[k2] = start;
          // Just the array of pointers is allocated here; the strings still belong to the name set
          // and must not be freed with it.
          if (names != nullptr) names[k2] = nameset_getname(sos->names, s);
          if (entry >= 0) ps->sos_map[entry] = k2;
          ++k2;
        }
        begins[k2] = w;
        status = mipload_copysos(env, presolved, k2, w, types, begins, idx, wts, names);
        if (status != 0) {
          // The reported code names the failing step, while the caller receives the status of the
          // copy itself.
          int code = 1108;
          error_report(env, &code);
        }
      }
      zlvsys_free(al, &types);
      zlvsys_free(al, &begins);
      zlvsys_free(al, &idx);
      zlvsys_free(al, &wts);
      zlvsys_free(al, &names);
      if (status != 0) return status;
    }
  }
  const PriorityOrder *order = original->mipdata != nullptr ? original->mipdata->order : nullptr;
  if (order == nullptr || order->count <= 0 || order->indices == nullptr) return 0;
  // Counting first allows exact allocation and avoids handing over an empty order when none of its
  // columns survive.
  int32_t cnt = 0;
  for (int32_t t = 0; t < order->count; ++t)
    if (survives(order->indices[t])) ++cnt;
  detclock_charge(clock, uint64_t(order->count));
  if (cnt == 0) return 0;
  int32_t *idx = alloc_n<int32_t>(al, cnt);
  // Priorities and directions are optional; an absent one is passed on as null, so a null pointer
  // counts as a failed allocation only if the source has that array.
  int32_t *prio = order->priority != nullptr ? alloc_n<int32_t>(al, cnt) : nullptr;
  int32_t *dir = order->direction != nullptr ? alloc_n<int32_t>(al, cnt) : nullptr;
  if (!idx || (order->priority != nullptr && !prio) || (order->direction != nullptr && !dir)) {
    status = 1001;
  } else {
    // One write index serves the three arrays and keeps them aligned. With indices 4, 1, 7 mapped
    // to 2, -1, 5, the result is 2 and 5 with the first and third priorities.
    int32_t w = 0;
    for (int32_t t = 0; t < order->count; ++t) {
      const int32_t j = order->indices[t];
      if (!survives(j)) continue;
      idx[w] = col_map[j];
      if (prio != nullptr) prio[w] = order->priority[t];
      if (dir != nullptr) dir[w] = order->direction[t];
      ++w;
    }
    status = mipload_copyorder(env, presolved, cnt, idx, prio, dir);
    if (status != 0) {
      int code = 1109;
      error_report(env, &code);
    }
  }
  zlvsys_free(al, &idx);
  zlvsys_free(al, &prio);
  zlvsys_free(al, &dir);
  return status;
}
