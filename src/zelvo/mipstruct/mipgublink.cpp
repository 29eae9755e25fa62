// GUB links: record, the link rule in record and direct mode, and root
// propagation over all links.
#include "zelvo/mipstruct/mipgublink.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds the rule reads and writes: in record mode the member bounds are
// read only and fixings go to the list; the linked column's bounds are the
// caller's copies.
struct RuleCtx {
  int32_t ncols;
  const char *ctype;
  const double *lattice;
  int32_t *fixings;  // null: direct mode
  int32_t *nfix;
  double *xlo;       // linked column bounds (copies or the arrays' entries)
  double *xup;
  // In direct mode these are the same arrays as wlower and wupper, so a fixing is seen by every
  // later test. In record mode they keep their old values through both directions of a row.
  const double *lower;
  const double *upper;
  double *wlower;    // writable arrays in direct mode
  double *wupper;
  int32_t infeasible;
  uint64_t work;
};

bool member_fixed(const RuleCtx &r, int32_t y) { return r.upper[y] - r.lower[y] < 0.5; }
// The literal of a member is true when the member is off its default: at 1 for t = 0, at 0 for t =
// 1.
bool literal_can_be_true(const RuleCtx &r, int32_t y, int t) {
  return (t == 0 && r.upper[y] > 0.5) || (t == 1 && r.lower[y] < 0.5);
}
bool literal_true(const RuleCtx &r, int32_t y, int t) { return (t == 0 && r.lower[y] > 0.5) || (t == 1 && r.upper[y] < 0.5); }

// Fixes member y at v; false when that is infeasible.
bool fix_member(RuleCtx &r, int32_t y, int v) {
  // A member with lower bound 1 asked to take v = 0 gives 1 > 0.5, hence infeasible. One already
  // fixed at v passes and adds no list entry.
  if (r.lower[y] > v + 0.5 || r.upper[y] < v - 0.5) {
    r.infeasible = 1;
    return false;
  }
  if (r.upper[y] - r.lower[y] <= 0.5) return true;
  if (r.fixings != nullptr) {
    // The caller's list holds ncols entries; the two directions of a row
    // may fix a member twice, so fixings beyond that room are dropped (the
    // box stays valid, only less tight).
    if (*r.nfix < r.ncols) r.fixings[(*r.nfix)++] = v == 0 ? y : r.ncols + y;
  } else {
    r.wlower[y] = r.wupper[y] = double(v);
  }
  return true;
}

// A lattice entry is a pair of step and offset: with step 2, offset 1 and v = 6.3, rounding down
// gives 1 + 2 * floor(2.65) = 5. The 1e-5 keeps a value just short of a lattice point from losing
// a whole step.
double round_bound(const RuleCtx &r, int32_t x, double v, bool down) {
  if (r.lattice != nullptr) {
    const double step = r.lattice[2 * int64_t(x)], off = r.lattice[2 * int64_t(x) + 1];
    if (step > 0 && std::fabs(v) < 1e20)
      return down ? off + step * std::floor((v - off) / step + 1e-5) : off + step * std::ceil((v - off) / step - 1e-5);
    // Once a lattice is given the column type is not consulted: without a positive step, v stays
    // unrounded even for an integer column.
    return v;
  }
  if (r.ctype != nullptr && r.ctype[x] != 'C') return down ? std::floor(v + 1e-5) : std::ceil(v - 1e-5);
  return v;
}

// One direction e on one link with members y[0..K), coefficients a,
// defaults t.
void mipgublink_rule(RuleCtx &r, double tol, double J, double C, int e, int32_t K, const int32_t *y,
                     const double *a, const uint8_t *t, uint8_t flags, int32_t x, bool all_pos, bool all_nonpos) {
  // Both directions are handled as an upper bound; e = -1 negates the linked column, so its two
  // bounds swap roles. c is the limit with all members at their defaults, and member k off its
  // default changes it to c - shift(k).
  const double c = e * J;
  const double L = e > 0 ? *r.xlo : -*r.xup;
  const double U = e > 0 ? *r.xup : -*r.xlo;
  const double l = L - c;
  // A positive l means the linked column's bound already violates the row at the defaults, so some
  // member must move even without the exact flag.
  const bool forced = (flags & MIPGUB_EXACT) != 0 || l > tol;
  // m becomes the smallest shift still possible. The start value 0 stands for the case where no
  // member moves; 1e75 removes that case.
  double m = forced ? 1e75 : 0.0;
  auto shift = [&](int32_t k) { return e * a[k] * (1.0 - 2.0 * t[k]) / C; };
  auto mag = [&](int32_t k) { return std::fabs(a[k] / C); };
  if (all_pos) {
    // Members come by decreasing magnitude, so those that cannot move form a prefix. For 3 y1 + 2
    // y2 + x <= 4 with defaults 0 and x in [2, 10], c = 4 and l = -2: y1 is fixed at 0 since -2 +
    // 3 > tol, y2 fits, and x gets the upper bound 4.
    int32_t k = 0;
    for (; k < K && l + mag(k) > tol; ++k) {
      r.work += 2;
      if (!fix_member(r, y[k], t[k])) return;
    }
    if (k == K) {
      if (forced) {
        r.infeasible = 1;
        return;
      }
      m = 0.0;
    } else {
      // The last member that can still move has the smallest shift. It counts only if a move is
      // certain; otherwise the all-default case keeps m at 0. If none can move, a forced link
      // keeps 1e75 and ends as infeasible below.
      int32_t q = K - 1;
      for (; q >= 0 && !literal_can_be_true(r, y[q], t[q]); --q) r.work += 2;
      if (q >= 0) {
        if (forced || member_fixed(r, y[q]))
          m = mag(q);
        else
          m = 0.0;
      }
    }
  } else if (all_nonpos) {
    // With no positive shift, the first movable member relaxes the limit most, so its shift is the
    // minimum.
    int32_t first = -1;
    for (int32_t k = 0; k < K && first < 0; ++k) {
      r.work += 2;
      if (literal_can_be_true(r, y[k], t[k])) first = k;
    }
    if (first >= 0) {
      m = -mag(first);
      if (l > tol) {
        // Scanning from the smallest magnitude fixes members whose move cannot repair the row. For
        // -3 y1 - 2 y2 + x <= 4 with defaults 0 and x in [6.5, 10], l = 2.5: y2 is fixed at 0, y1
        // at 1, and x gets the upper bound 7.
        for (int32_t k = K - 1; k >= 0; --k) {
          r.work += 3;
          if (l - mag(k) > tol) {
            if (!fix_member(r, y[k], t[k])) return;
            continue;
          }
          // Reaching first means every other member is ruled out, so this one has to move. A
          // second candidate ends the scan instead, as neither can then be fixed.
          if (k == first) {
            if (!fix_member(r, y[k], 1 - t[k])) return;
            break;
          }
          if (literal_can_be_true(r, y[k], t[k])) break;
        }
      }
    }
  } else {
    int32_t fitted = -1, nfit = 0;
    bool through = true;
    for (int32_t k = 0; k < K; ++k) {
      r.work += 5;
      const double u = shift(k);
      if (member_fixed(r, y[k])) {
        // At most one member moves, so one already off its default settles the shift exactly.
        if (literal_true(r, y[k], t[k])) {
          m = u;
          through = false;
          break;
        }
        continue;
      }
      // The minimum is taken before the fit test on purpose: if no member fits a forced link, m
      // stays too large and the final test reports infeasibility.
      m = std::fmin(m, u);
      if (l + u > tol) {
        if (!fix_member(r, y[k], t[k])) return;
        continue;
      }
      if (nfit++ == 0) fitted = k;
      // Later magnitudes are no larger, so none can go below the negative m, and none can fail the
      // fit test that this positive shift passed. The scan is incomplete, though, so the
      // single-candidate conclusion must not be drawn.
      if (u > 0 && m < 0) {
        through = false;
        break;
      }
    }
    if (through && nfit == 1 && forced && !fix_member(r, y[fitted], 1 - t[fitted])) return;
  }
  // Even the most favourable case leaves the column's lower bound above the limit.
  if (l + m > tol) {
    r.infeasible = 1;
    return;
  }
  const double T = c - m;
  // Gains of 1e-6 or less are ignored, and the negated form also returns when the difference is
  // not a number.
  if (!(T - U < -1e-6)) return;
  if (e > 0) {
    const double v = round_bound(r, x, T, true);
    if (*r.xup > v) *r.xup = v;
  } else {
    const double v = round_bound(r, x, -T, false);
    if (*r.xlo < v) *r.xlo = v;
  }
}

void run_row(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind, const double *val,
             const double *rhs, RuleCtx &r, int32_t row, int le_side, int ge_side) {
  // Rows outside the record or without a link are passed over silently, leaving bounds and the
  // infeasible flag as they were.
  if (g == nullptr || row < 0 || row >= g->nrows) return;
  const int32_t k = g->row_link[row];
  if (k < 0 || k >= g->nlinks) return;
  const int64_t b = beg[row], n = end[row] - b;
  if (n < 2) return;
  const int32_t K = int32_t(n - 1);
  const int32_t x = ind[b + K];
  const double C = val[b + K];
  if (C == 0.0) return;
  const uint8_t flags = g->link_flags[k];
  const double E = g->default_activity[k];
  // J is the value at which the row is tight with all members at their defaults.
  const double J = (rhs[row] - E) / C;
  // The rule works in units of the linked column, so a small coefficient widens the tolerance: C =
  // 0.01 gives 1e-4, which is 1e-6 in the row's own units.
  const double tol = 1e-6 / std::fmin(std::fabs(C), 1.0);
  const uint8_t *t = g->default_values + g->default_offset[k];
  const int32_t *y = ind + b;
  const double *a = val + b;
  // A <= row bounds the column from above when C is positive and from below when it is negative; a
  // >= row does the reverse. A side counts only if both the caller and the link flags allow it.
  const bool up = (le_side && (flags & MIPGUB_LE) && C > 0) || (ge_side && (flags & MIPGUB_GE) && C < 0);
  const bool dn = (le_side && (flags & MIPGUB_LE) && C < 0) || (ge_side && (flags & MIPGUB_GE) && C > 0);
  for (int e : {1, -1}) {
    if (e > 0 ? !up : !dn) continue;
    // The sign flags hold for e * C > 0. Otherwise every shift changes sign and the two flags
    // trade places.
    const bool pos = (e * C > 0) ? (flags & MIPGUB_POS) != 0 : (flags & MIPGUB_NONPOS) != 0;
    const bool nonpos = (e * C > 0) ? (flags & MIPGUB_NONPOS) != 0 : (flags & MIPGUB_POS) != 0;
    mipgublink_rule(r, tol, J, C, e, K, y, a, t, flags, x, pos, nonpos);
    if (r.infeasible != 0) return;
  }
}

}  // namespace

int mipgublink_new(ZLVENV *env, GubLinks **out, int32_t ncols, int32_t nrows, int32_t nlinks, int64_t default_length) {
  *out = nullptr;
  if (ncols < 0 || nrows < 0 || nlinks < 0 || default_length < 0) return 1003;
  uint64_t total = 0;
  // The header and each array are padded to 16 bytes, which keeps every array in the shared block
  // aligned for its type.
  const uint64_t head = (sizeof(GubLinks) + 15) & ~uint64_t(15);
  auto pad = [](uint64_t v) { return (v + 15) & ~uint64_t(15); };
  uint64_t sizes[6] = {0, 0, 0, 0, 0, 0};
  if (!zlvsys_size_sum(&sizes[0], 1, 4, nlinks) || !zlvsys_size_sum(&sizes[1], 1, 4, nrows) ||
      !zlvsys_size_sum(&sizes[2], 1, 1, nlinks) || !zlvsys_size_sum(&sizes[3], 1, 8, nlinks) ||
      !zlvsys_size_sum(&sizes[4], 1, 8, nlinks) || !zlvsys_size_sum(&sizes[5], 1, 1, default_length))
    return 1001;
  total = head;
  for (uint64_t s : sizes) {
    // Keeping both terms at or below 2^62 means the padded sum cannot wrap around 64 bits.
    if (total > (uint64_t(1) << 62) || s > (uint64_t(1) << 62)) return 1001;
    total += pad(s);
  }
  auto *base = static_cast<uint8_t *>(zlvsys_malloc(env->allocator, total));
  if (base == nullptr) return 1001;
  auto *g = reinterpret_cast<GubLinks *>(base);
  uint8_t *p = base + head;
  // Only the pointers and counts are set here; the caller has to fill the arrays.
  g->link_rows = reinterpret_cast<int32_t *>(p);
  p += pad(sizes[0]);
  g->row_link = reinterpret_cast<int32_t *>(p);
  p += pad(sizes[1]);
  g->link_flags = p;
  p += pad(sizes[2]);
  g->default_activity = reinterpret_cast<double *>(p);
  p += pad(sizes[3]);
  g->default_offset = reinterpret_cast<int64_t *>(p);
  p += pad(sizes[4]);
  g->default_values = p;
  g->ncols = ncols;
  g->nrows = nrows;
  g->nlinks = nlinks;
  g->default_length = default_length;
  *out = g;
  return 0;
}

void mipgublink_free(ZLVENV *env, GubLinks **record) {
  if (record == nullptr || *record == nullptr) return;
  zlvsys_free(env->allocator, record);
}

int mipgublink_copy(ZLVENV *env, GubLinks **out, const GubLinks *g) {
  if (g == nullptr) return 1003;
  GubLinks *c = nullptr;
  // The new record gets pointers into its own block, so only array contents are copied. On failure
  // *out is left untouched.
  const int s = mipgublink_new(env, &c, g->ncols, g->nrows, g->nlinks, g->default_length);
  if (s != 0) return s;
  if (g->nlinks > 0) {
    std::memcpy(c->link_rows, g->link_rows, sizeof(int32_t) * size_t(g->nlinks));
    std::memcpy(c->link_flags, g->link_flags, size_t(g->nlinks));
    std::memcpy(c->default_activity, g->default_activity, sizeof(double) * size_t(g->nlinks));
    std::memcpy(c->default_offset, g->default_offset, sizeof(int64_t) * size_t(g->nlinks));
  }
  if (g->nrows > 0) std::memcpy(c->row_link, g->row_link, sizeof(int32_t) * size_t(g->nrows));
  if (g->default_length > 0) std::memcpy(c->default_values, g->default_values, size_t(g->default_length));
  *out = c;
  return 0;
}

void mipgublink_positions(int32_t count, const int32_t *list, int32_t *position, DetClock *clock) {
  // Builds the inverse of the list: {7, 3} gives position[7] = 0 and position[3] = 1. Columns not
  // listed keep their entry, and a duplicate keeps its last index.
  for (int32_t i = 0; i < count; ++i) position[list[i]] = i;
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(count > 0 ? count : 0));
}

int mipgublink_present(const MipSearchState *st) {
  if (st == nullptr) return 0;
  const auto *g = static_cast<const GubLinks *>(st->slots[MIPSLOT_GUBLINKS].data);
  return g != nullptr && g->nlinks > 0 ? 1 : 0;
}

void mipgublink_propagate_row(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind,
                              const double *val, const double *rhs, const char *ctype, const double *lattice,
                              const double *lower, const double *upper, int32_t row, int le_side, int ge_side,
                              int32_t *fixings, int32_t *nfix, int32_t *column, double *new_lower, double *new_upper,
                              int32_t *infeasible, DetClock *clock) {
  *nfix = 0;
  *infeasible = 0;
  *column = -1;
  // These tests must come before the last entry of the row is read. On this return *column is -1
  // and the new bounds are not written.
  if (g == nullptr || row < 0 || row >= g->nrows || g->row_link[row] < 0 || end[row] - beg[row] < 2) return;
  const int32_t x = ind[end[row] - 1];
  *column = x;
  *new_lower = lower[x];
  *new_upper = upper[x];
  // fixings must not be null here: null selects direct mode, which would write through the null
  // wlower and wupper.
  RuleCtx r{g->ncols, ctype, lattice, fixings, nfix, new_lower, new_upper, lower, upper, nullptr, nullptr, 0, 0};
  run_row(g, beg, end, ind, val, rhs, r, row, le_side, ge_side);
  *infeasible = r.infeasible;
  if (clock != nullptr) detclock_charge(clock, r.work);
}

void mipgublink_apply_row(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind,
                          const double *val, const double *rhs, const char *ctype, const double *lattice,
                          double *lower, double *upper, int32_t row, int le_side, int ge_side, int32_t *infeasible,
                          DetClock *clock) {
  *infeasible = 0;
  if (g == nullptr || row < 0 || row >= g->nrows || g->row_link[row] < 0 || end[row] - beg[row] < 2) return;
  const int32_t x = ind[end[row] - 1];
  // The linked column's bounds point into the arrays themselves, so changes made before an
  // infeasibility is found remain.
  RuleCtx r{g->ncols, ctype, lattice, nullptr, nullptr, &lower[x], &upper[x], lower, upper, lower, upper, 0, 0};
  run_row(g, beg, end, ind, val, rhs, r, row, le_side, ge_side);
  *infeasible = r.infeasible;
  if (clock != nullptr) detclock_charge(clock, r.work);
}

void mipgublink_apply_all(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind,
                          const double *val, const double *rhs, const char *ctype, const double *lattice,
                          double *lower, double *upper, int32_t *infeasible, DetClock *clock) {
  *infeasible = 0;
  if (g == nullptr) return;
  // One pass in link order: later links see the bounds tightened by earlier ones, but no link is
  // revisited.
  for (int32_t k = 0; k < g->nlinks && *infeasible == 0; ++k) {
    mipgublink_apply_row(g, beg, end, ind, val, rhs, ctype, lattice, lower, upper, g->link_rows[k], 1, 1, infeasible,
                         clock);
    if (clock != nullptr) detclock_charge(clock, 1);
  }
}

int mipgublink_root_propagate(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (st == nullptr) return 0;
  const auto *g = static_cast<const GubLinks *>(st->slots[MIPSLOT_GUBLINKS].data);
  if (g == nullptr || g->nlinks == 0) return 0;
  // Missing inputs count as nothing to propagate and return 0, not an error.
  if (lp == nullptr || lp->lpdata == nullptr || st->glb == nullptr || st->gub == nullptr) return 0;
  const auto *beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (beg == nullptr || end == nullptr || ind == nullptr || val == nullptr) return 0;
  auto *lat = static_cast<VarLattice *>(st->slots[MIPSLOT_LATTICE].data);
  const double *entries = lat != nullptr ? mipvargcd_get_entries(lat) : nullptr;
  int32_t infeasible = 0;
  DetClock *clock = env != nullptr ? detmt_env_clock(env) : detmt_dummy_clock();
  mipgublink_apply_all(g, beg, end, ind, val, lp->lpdata->rhs, lp->lpdata->ctype, entries, st->glb, st->gub,
                       &infeasible, clock);
  if (infeasible == 0) return 0;
  return mipincum_has_solution(st->incumbent) != 0 ? 101 : 103;
}
