// Parity rows at the root: detection on the search state's row copy (whose
// rows hold their binary entries first, then the integer ones) and the
// GF(2) solve of the parity system over the global bounds.
#include "zelvo/mipstruct/mipxor.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/lu_mod2.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Finds equality rows that force a sum of binaries to be even or odd, and uses them to fix
// binaries within given bounds. Detection stores the rows as a set in a slot of the search state;
// propagation reads that set, builds a system modulo 2 from it and the current bounds, solves the
// system and writes a unique solution back as bounds. Detection therefore has to run first, and
// the problem must keep the row and column counts recorded in the set. Senses, right-hand sides
// and types come from the problem, row entries from the search state's copy.
Allocator *al(ZLVENV *env) { return env->allocator; }

// The header and both arrays share one zeroed block, so one free releases everything and the
// arrays must not be freed or resized on their own. col_count stays 0 until the caller sets it.
ParityRowSet *new_set(ZLVENV *env, int32_t parity_count, int32_t row_count) {
  uint64_t bytes = 0;
  if (!zlvsys_size_sum(&bytes, 3, sizeof(ParityRowSet), 1, sizeof(int32_t), parity_count, sizeof(int32_t),
                       row_count))
    return nullptr;
  auto *block = static_cast<char *>(zlvsys_calloc(al(env), 1, bytes));
  if (block == nullptr) return nullptr;
  auto *s = reinterpret_cast<ParityRowSet *>(block);
  // Offsets are rounded up to multiples of 16, so 3 parity rows (12 bytes) put parity_pos 16 bytes
  // after parity_rows.
  const size_t head = (sizeof(ParityRowSet) + 15) & ~size_t(15);
  s->parity_rows = reinterpret_cast<int32_t *>(block + head);
  s->parity_pos = reinterpret_cast<int32_t *>(block + head + ((size_t(parity_count) * 4 + 15) & ~size_t(15)));
  s->parity_count = parity_count;
  s->row_count = row_count;
  return s;
}

// Borrowed views into the search state's slots; nothing here is freed through them.
struct RowCopy {
  const int64_t *beg = nullptr, *end = nullptr;
  const int32_t *ind = nullptr;
  const double *val = nullptr;
};

// False when an array is absent or the copy has another row count. Detection then finds nothing
// and returns 0, while the system build answers 1004.
bool row_copy(const MipSearchState *st, int32_t rows, RowCopy *rc) {
  rc->beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  rc->end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  rc->ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  rc->val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  return rc->beg != nullptr && rc->end != nullptr && rc->ind != nullptr && rc->val != nullptr &&
         st->prop_rows == rows;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-10; }

// Accepts rows with coefficient -2 on one entry and 1 on all others. With an integral right-hand
// side the -2 term is even and drops out modulo 2: x1 + x2 + x3 - 2y = 1 says that x1 + x2 + x3 is
// odd.
bool is_parity_row(const RowCopy &rc, int32_t i, const char *ctype, int32_t n) {
  const int64_t b = rc.beg[i], e = rc.end[i];
  if (e - b < 2) return false;
  // Indices are checked before any of them is used to read ctype.
  for (int64_t t = b; t < e; ++t)
    if (rc.ind[t] < 0 || rc.ind[t] >= n) return false;
  // As binaries precede integers in a row, the last two types settle the case. A binary at the end
  // means an all-binary row, whose -2 must be on the first entry; an integer right after a binary
  // is the row's single integer and must carry the -2. Two integers at the end fail the test.
  const char last = ctype[rc.ind[e - 1]];
  int64_t minus = -1;
  if (last == 'B') {
    minus = b;
  } else if (last == 'I' && ctype[rc.ind[e - 2]] == 'B') {
    minus = e - 1;
  } else {
    return false;
  }
  if (!near(rc.val[minus], -2.0)) return false;
  for (int64_t t = b; t < e; ++t)
    if (t != minus && !near(rc.val[t], 1.0)) return false;
  return true;
}

}  // namespace

void mipxor_parity_free(ZLVENV *env, ParityRowSet **set) {
  if (set == nullptr || *set == nullptr) return;
  zlvsys_free(al(env), set);
}

int mipxor_parity_clone(ZLVENV *env, ParityRowSet **out, const ParityRowSet *set) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (set == nullptr) return 0;
  ParityRowSet *c = new_set(env, set->parity_count, set->row_count);
  if (c == nullptr) return 1001;
  c->col_count = set->col_count;
  std::memcpy(c->parity_rows, set->parity_rows, size_t(set->parity_count) * sizeof(int32_t));
  std::memcpy(c->parity_pos, set->parity_pos, size_t(set->row_count) * sizeof(int32_t));
  *out = c;
  return 0;
}

bool mipxor_parity_has_rows(const MipSearchState *state, const ParityRowSet **set) {
  const auto *s = state != nullptr ? static_cast<const ParityRowSet *>(state->slots[MIPSLOT_PARITY].data) : nullptr;
  if (set != nullptr) *set = s;
  return s != nullptr && s->parity_count > 0;
}

int mipxor_parity_detect(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || state == nullptr || lp->lpdata == nullptr) return 1004;
  // The old set goes first, so every early return below leaves the state without stale rows.
  mipsoln_release_parity(env, state);
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  if (d->ctype == nullptr) return 0;
  // The state's count, or the columns' when it has not been taken yet.
  int32_t nbin = state->nbin;
  if (nbin < 0) {
    nbin = 0;
    for (int32_t j = 0; j < n; ++j) nbin += d->ctype[j] == 'B' ? 1 : 0;
  }
  // A candidate needs at least two binaries and some column that is not binary.
  if (nbin < 2 || nbin >= n) return 0;
  RowCopy rc;
  if (!row_copy(state, m, &rc)) return 0;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = uint64_t(m);
  int32_t count = 0;
  for (int32_t i = 0; i < m; ++i) {
    if (d->sense[i] != 'E' || std::fabs(d->rhs[i] - std::round(d->rhs[i])) > 1e-10) continue;
    work += uint64_t(rc.end[i] - rc.beg[i]);
    if (is_parity_row(rc, i, d->ctype, n)) ++count;
  }
  // A search without hits still stores a set, with both counts 0. mipxor_parity_has_rows reports
  // false for it.
  ParityRowSet *s = new_set(env, count, count > 0 ? m : 0);
  if (s == nullptr) {
    detclock_charge(clock, work);
    return 1001;
  }
  s->col_count = n;
  if (count > 0) {
    int32_t k = 0;
    // Repeats the tests of the counting loop exactly, since parity_rows has room for just count
    // entries. parity_pos becomes the inverse of parity_rows, with -1 for other rows.
    for (int32_t i = 0; i < m; ++i) {
      s->parity_pos[i] = -1;
      if (d->sense[i] != 'E' || std::fabs(d->rhs[i] - std::round(d->rhs[i])) > 1e-10) continue;
      if (!is_parity_row(rc, i, d->ctype, n)) continue;
      s->parity_pos[i] = k;
      s->parity_rows[k++] = i;
    }
    work *= 2;
  }
  detclock_charge(clock, work);
  mipsoln_replace_slot(env, state, MIPSLOT_PARITY, s);
  return 0;
}

// On success the caller owns the matrix, col_map and parity and must free them; on failure all
// outputs stay null or 0. col_map gives a column's index in the system, or -1 when it is not part
// of it. Without unfixed columns the matrix remains null although the two arrays are returned.
int mipxor_parity_build_system(ZLVENV *env, const ParityRowSet *set, ZLVLP *lp, MipSearchState *state,
                               const double *lower, const double *upper, Gf2Matrix **matrix, int32_t **col_map,
                               int32_t *gf2_cols, uint8_t **parity) {
  *matrix = nullptr;
  *col_map = nullptr;
  *gf2_cols = 0;
  *parity = nullptr;
  if (set == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  RowCopy rc;
  if (set->col_count != n || set->row_count != m || !row_copy(state, m, &rc)) return 1004;
  const int32_t P = set->parity_count;
  uint64_t bytes = 0;
  Allocator *a = al(env);
  auto *map = zlvsys_size_sum(&bytes, 1, sizeof(int32_t), n > 0 ? n : 1)
                  ? static_cast<int32_t *>(zlvsys_malloc(a, bytes))
                  : nullptr;
  bytes = 0;
  auto *bits = zlvsys_size_sum(&bytes, 1, size_t(1), P > 0 ? P : 1) ? static_cast<uint8_t *>(zlvsys_malloc(a, bytes))
                                                                      : nullptr;
  bytes = 0;
  auto *start = zlvsys_size_sum(&bytes, 1, sizeof(int64_t), int64_t(P) + 1)
                    ? static_cast<int64_t *>(zlvsys_malloc(a, bytes))
                    : nullptr;
  if (map == nullptr || bits == nullptr || start == nullptr) {
    zlvsys_free(a, &map);
    zlvsys_free(a, &bits);
    zlvsys_free(a, &start);
    return 1001;
  }
  for (int32_t j = 0; j < n; ++j) map[j] = -1;
  int32_t ncols = 0;
  int64_t kept = 0;
  uint64_t work = uint64_t(n);
  start[0] = 0;
  for (int32_t l = 0; l < P; ++l) {
    const int32_t i = set->parity_rows[l];
    // The absolute value keeps the parity, so -3 gives 1 just as 3 does; adding 0.5 absorbs
    // rounding noise before the truncation.
    bits[l] = uint8_t(int64_t(std::fabs(d->rhs[i]) + 0.5) & 1);
    for (int64_t t = rc.beg[i]; t < rc.end[i]; ++t) {
      if (near(rc.val[t], -2.0)) continue;
      const int32_t j = rc.ind[t];
      // An unfixed column gets the next system index when first met. One fixed at 1 moves to the
      // right-hand side by flipping the bit, and one fixed at 0 adds nothing: with x1 = 1, x1 + x2
      // + x3 odd becomes x2 + x3 even.
      if (upper[j] - lower[j] > 1e-10) {
        if (map[j] < 0) map[j] = ncols++;
        ++kept;
      } else if (lower[j] > 0.5) {
        bits[l] ^= 1;
      }
    }
    start[l + 1] = kept;
    work += uint64_t(rc.end[i] - rc.beg[i]);
  }
  int st = 0;
  if (ncols > 0) {
    bytes = 0;
    auto *cols = zlvsys_size_sum(&bytes, 1, sizeof(int32_t), kept) ? static_cast<int32_t *>(zlvsys_malloc(a, bytes))
                                                                    : nullptr;
    if (cols == nullptr) {
      st = 1001;
    } else {
      int64_t w = 0;
      // Must skip the same entries as the first pass, so that cols receives exactly kept indices
      // in the row ranges given by start.
      for (int32_t l = 0; l < P; ++l) {
        const int32_t i = set->parity_rows[l];
        for (int64_t t = rc.beg[i]; t < rc.end[i]; ++t) {
          if (near(rc.val[t], -2.0)) continue;
          const int32_t j = rc.ind[t];
          if (upper[j] - lower[j] > 1e-10) cols[w++] = map[j];
        }
      }
      st = lu_mod2_load(env, P, ncols, start, cols, matrix);
      zlvsys_free(a, &cols);
    }
  }
  detclock_charge(detmt_env_clock(env), work + uint64_t(kept));
  zlvsys_free(a, &start);
  if (st != 0) {
    zlvsys_free(a, &map);
    zlvsys_free(a, &bits);
    return st;
  }
  *col_map = map;
  *gf2_cols = ncols;
  *parity = bits;
  return 0;
}

int mipxor_parity_fix_bounds(ZLVENV *env, const ParityRowSet *set, ZLVLP *lp, MipSearchState *state, double *lower,
                             double *upper, int *infeasible) {
  *infeasible = 0;
  // An empty set has to return here, because its row count of 0 would not match the problem's in
  // the build.
  if (set == nullptr || set->parity_count == 0) return 0;
  Gf2Matrix *mat = nullptr;
  int32_t *map = nullptr;
  int32_t ncols = 0;
  uint8_t *bits = nullptr;
  int st = mipxor_parity_build_system(env, set, lp, state, lower, upper, &mat, &map, &ncols, &bits);
  if (st != 0) return st;
  Allocator *a = al(env);
  if (ncols > 0) {
    uint8_t *x = static_cast<uint8_t *>(zlvsys_malloc(a, size_t(ncols)));
    if (x == nullptr) {
      st = 1001;
    } else {
      int bad = 0, unique = 0;
      st = lu_mod2_solve(env, mat, bits, x, &bad, &unique);
      if (st == 0 && bad != 0) *infeasible = 1;
      // Bounds change only for a unique solution; with several, no single one may be imposed.
      if (st == 0 && bad == 0 && unique != 0) {
        const int32_t n = lp->lpdata->cols;
        for (int32_t j = 0; j < n; ++j) {
          if (map[j] < 0) continue;
          const double v = x[map[j]];
          // The margin of 0.5 tolerates slightly inexact bounds. On a conflict the loop stops, and
          // columns already visited keep their new bounds, so the caller should not go on using
          // them.
          if (v > upper[j] + 0.5 || v < lower[j] - 0.5) {
            *infeasible = 1;
            break;
          }
          lower[j] = upper[j] = v;
        }
        detclock_charge(detmt_env_clock(env), uint64_t(n));
      }
      zlvsys_free(a, &x);
    }
  }
  lu_mod2_free(env, &mat);
  zlvsys_free(a, &map);
  zlvsys_free(a, &bits);
  return st;
}

// Works directly on the global bounds of the state. A contradiction answers 101 when an incumbent
// exists and 103 when there is none.
int mipxor_parity_propagate(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || state == nullptr) return 1004;
  const ParityRowSet *set = nullptr;
  if (!mipxor_parity_has_rows(state, &set) || state->glb == nullptr || state->gub == nullptr) return 0;
  int infeasible = 0;
  const int st = mipxor_parity_fix_bounds(env, set, lp, state, state->glb, state->gub, &infeasible);
  if (st != 0) return st;
  if (infeasible != 0) return mipincum_has_solution(state->incumbent) != 0 ? 101 : 103;
  return 0;
}
