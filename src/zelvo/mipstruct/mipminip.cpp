// Row activity, bound rounding, the node-bound cache and propagation set-up.
#include "zelvo/mipstruct/mipminip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

// Supplies the arithmetic under bound propagation: minimum row activity, inward rounding to
// integers or a lattice, the largest swing of a row, and the conversion of long cover rows into a
// clause pool. Activities and ranges treat bounds of 1e20 or more in size as infinite. cover_kind
// and a length limit of ten entries decide whether a cover row is propagated directly or becomes a
// clause, and the pool builder repeats that test. The routines work on caller storage and keep no
// state of their own.
int mipminip_row_minactivity(int32_t n, const int32_t *ind, const double *val, const double *lb, const double *ub,
                             int negate, double *sum, int32_t *ninf, uint64_t *ticks) {
  const double s = negate ? -1.0 : 1.0;
  double total = 0.0;
  int32_t inf = 0;
  int fixed = 1;
  int32_t k = 0;
  // After a second infinite term the rest is skipped, so the sum and the fixed flag then cover
  // only the scanned prefix.
  for (; k < n && inf < 2; ++k) {
    const int32_t j = ind[k];
    const double c = val[k] * s;
    if (ub[j] - lb[j] > 1e-10) fixed = 0;
    // A positive coefficient is smallest at the lower bound, a negative one at the upper: 2x - 3y
    // with x in [1, 4] and y in [0, 5] gives 2 - 15 = -13.
    if (c > 0) {
      if (lb[j] <= -1e20) {
        ++inf;
      } else {
        total += c * lb[j];
      }
    } else if (ub[j] >= 1e20) {
      ++inf;
    } else {
      total += c * ub[j];
    }
  }
  *sum = total;
  *ninf = inf;
  if (ticks != nullptr) *ticks += 2 * uint64_t(k);
  return fixed;
}

void mipminip_round_int_bounds(int32_t count, const char *ctypes, double *lb, double *ub, uint64_t *ticks,
                               double tol) {
  for (int32_t j = 0; j < count; ++j) {
    const char t = ctypes[j];
    if (t == 'C') continue;
    if (lb != nullptr) {
      // The tolerance keeps noise from costing a whole unit: with 1e-6, a lower bound of 2.0000001
      // becomes 2, not 3. Infinite bounds skip the rounding, but the clamp for binaries still
      // applies to them.
      if (lb[j] > -1e20) lb[j] = std::ceil(lb[j] - tol);
      if (t == 'B') lb[j] = std::max(lb[j], 0.0);
    }
    if (ub != nullptr) {
      if (ub[j] < 1e20) ub[j] = std::floor(ub[j] + tol);
      if (t == 'B') ub[j] = std::min(ub[j], 1.0);
    }
  }
  if (ticks != nullptr) *ticks += 2 * uint64_t(count > 0 ? count : 0);
}

// Takes a magnitude, not a signed bound: 5e9 passes for 'C' but for no other type.
int mipminip_bound_is_usable(char ctype, double a) { return a <= 2.1e9 || (ctype == 'C' && a <= 1e20); }

// With step 3 and offset 1, the value 9 goes down to 7. The tolerance counts in steps, so here
// 1e-6 forgives 3e-6 in the value.
double mipminip_lattice_round_down(const double *lattice, int32_t j, double value, double tol) {
  if (lattice == nullptr) return value;
  const double step = lattice[2 * int64_t(j)], off = lattice[2 * int64_t(j) + 1];
  if (step <= 0 || std::fabs(value) >= 1e20) return value;
  return off + step * std::floor((value - off) / step + tol);
}

// Mirror of the rounding down: step 3 and offset 1 take 9 up to 10.
double mipminip_lattice_round_up(const double *lattice, int32_t j, double value, double tol) {
  if (lattice == nullptr) return value;
  const double step = lattice[2 * int64_t(j)], off = lattice[2 * int64_t(j) + 1];
  if (step <= 0 || std::fabs(value) >= 1e20) return value;
  return off + step * std::ceil((value - off) / step - tol);
}

void mipminip_reset_node_cache(MipNodeBoundCache *cache) {
  if (cache == nullptr) return;
  cache->slot[0].node = -1;
  cache->slot[1].node = -1;
}

void mipminip_free_node_cache(ZLVENV *env, MipNodeBoundCache *cache) {
  if (cache == nullptr) return;
  for (MipNodeBoundSlot &s : cache->slot) {
    zlvsys_free(env->allocator, &s.lb);
    zlvsys_free(env->allocator, &s.ub);
    zlvsys_free(env->allocator, &s.chain0);
    zlvsys_free(env->allocator, &s.chain1);
    // Marks the slot empty so that its id no longer vouches for freed arrays.
    s.node = -1;
  }
}

namespace {
inline bool cover_kind(int32_t kind) {
  return kind == 0 || kind == 1 || kind == 3 || kind == 4 || kind == 6 || kind == 7;
}
}  // namespace

// A cover row of 9 entries passes here; one of 10 is a long clause instead, so no row is both.
bool mipminip_row_is_propagated(int32_t kind, int64_t count) {
  if (kind >= 9 && kind <= 15) return true;
  return cover_kind(kind) && count < 10;
}

bool mipminip_row_is_long_clause(int32_t kind, int64_t count) { return cover_kind(kind) && count >= 10; }

void mipminip_row_ranges(int32_t rows, const int64_t *rowbeg, const int64_t *rowend, const int32_t *rowind,
                         const double *rowval, const double *glb, const double *gub, double *range) {
  for (int32_t i = 0; i < rows; ++i) {
    double r = 0.0;
    // Stops early once the range has reached its cap.
    for (int64_t k = rowbeg[i]; k < rowend[i] && r < 1e20; ++k) {
      const int32_t j = rowind[k];
      if (glb[j] <= -1e20 || gub[j] >= 1e20) {
        r = 1e20;
      } else {
        // Coefficients 2 over [0, 3] and -5 over [0, 1] give max(6, 5) = 6.
        r = std::max(r, std::fabs(rowval[k] * (gub[j] - glb[j])));
      }
    }
    range[i] = std::min(r, 1e20);
  }
}

// The first pass counts the clauses, their entries and the longest row to size the storage; the
// second fills the pool. On success the caller receives both the pool and the map.
int mipminip_build_row_clauses(ZLVENV *env, int32_t rows, int32_t cols, const int64_t *rowbeg,
                               const int64_t *rowend, const int32_t *rowind, const double *rowval,
                               const int32_t *kinds, ConflictPool **pool, int32_t **clause_rows) {
  *pool = nullptr;
  *clause_rows = nullptr;
  if (kinds == nullptr) return 0;
  int32_t c = 0;
  int64_t e = 0, d = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const int64_t len = rowend[i] - rowbeg[i];
    if (cover_kind(kinds[i]) && len > 9) {
      ++c;
      e += len;
      d = std::max(d, len);
    }
  }
  detmt_charge(env, uint64_t(rows));
  // Qualifying rows have at least 10 entries, so a smaller maximum means that none was found.
  if (d < 10) return 0;
  Allocator *a = env->allocator;
  int st = mipconflict_pool_create_default(env, pool, cols);
  if (st == 0) st = mipconflict_pool_reserve_conflicts(env, *pool, c);
  if (st == 0) st = mipconflict_pool_reserve_entries(env, *pool, e);
  auto *map = static_cast<int32_t *>(zlvsys_malloc(a, size_t(c) * 4));
  auto *lcol = static_cast<int32_t *>(zlvsys_malloc(a, size_t(d) * 4));
  auto *lval = static_cast<double *>(zlvsys_malloc(a, size_t(d) * 8));
  auto *lsen = static_cast<char *>(zlvsys_malloc(a, size_t(d)));
  if (st == 0 && (map == nullptr || lcol == nullptr || lval == nullptr || lsen == nullptr)) st = 1001;
  int32_t k = 0;
  for (int32_t i = 0; st == 0 && i < rows; ++i) {
    const int64_t len = rowend[i] - rowbeg[i];
    if (!cover_kind(kinds[i]) || len <= 9) continue;
    for (int64_t q = 0; q < len; ++q) {
      const int32_t j = rowind[rowbeg[i] + q];
      if (j < 0 || j >= cols) {
        st = 1003;
        break;
      }
      const double v = rowval[rowbeg[i] + q];
      bool one = true;
      // Kinds 3 and 4 ask for 1 on positive coefficients and 0 on the others, kinds 6 and 7 the
      // reverse: coefficients 1, 1, -1 give 1, 1, 0 or 0, 0, 1.
      if (kinds[i] == 3 || kinds[i] == 4) one = v > 0;
      if (kinds[i] == 6 || kinds[i] == 7) one = !(v > 0);
      lcol[q] = j;
      lval[q] = one ? 1.0 : 0.0;
      lsen[q] = one ? '1' : '0';
    }
    // The break above leaves only the inner loop; this one keeps a half-filled clause out of the
    // pool.
    if (st != 0) break;
    // Entries follow the order in which clauses are added, skipping rows that do not qualify.
    map[k++] = i;
    st = mipconflict_pool_add(env, *pool, int32_t(len), lcol, lval, lsen, nullptr);
  }
  if (st == 0) st = mipconflict_pool_build_index(env, *pool);
  zlvsys_free(a, &lcol);
  zlvsys_free(a, &lval);
  zlvsys_free(a, &lsen);
  // The map is handed out only after this point, so *clause_rows stays null on failure.
  if (st != 0) {
    zlvsys_free(a, &map);
    mipconflict_pool_free(env, pool);
    return st;
  }
  mipconflict_pool_set_private(*pool);
  *clause_rows = map;
  detmt_charge(env, uint64_t(e) * 3);
  return 0;
}
