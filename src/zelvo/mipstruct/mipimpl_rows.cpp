// Implications from rows that mix binaries with other columns.
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Tightens column bounds and records implications from rows that begin with binaries and end with
// another kind of column. Each row is read as one or two <= rows, and its least activity gives the
// room w under the right side. Moving a binary off its cheapest value uses part of w, and the rest
// bounds a column behind the binaries; that bound goes to mipimpl_add. mipimpl_derive_from_rows
// passes in the search state's rows and its global bounds, which are overwritten in place.
constexpr double kInf = 1e20;
constexpr double kBig = 2100000.0;

// The tolerance rescues integers that arithmetic left slightly short: 3.999995 rounds down to 4,
// while 3.99 gives 3.
double round_down(double v, bool integral) { return integral ? std::floor(v + 1e-5) : v; }
double round_up(double v, bool integral) { return integral ? std::ceil(v - 1e-5) : v; }

}  // namespace

// New bounds take effect at once for later rows, and they stay in place when a failing mipimpl_add
// ends the loop.
int mipimpl_derive_rows(ZLVENV *env, ImplicationTable *t, const MipImplRows *r, double *lower, double *upper) {
  if (t == nullptr || r == nullptr) return 0;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  int status = 0;
  auto is_bin = [&](int32_t j) { return j >= 0 && j < r->ncols && r->ctype[j] == 'B'; };
  for (int32_t i = 0; i < r->nrows && status == 0; ++i) {
    work += 6;
    const int64_t b = r->beg[i], n = r->end[i] - b;
    if (n <= 0) continue;
    const int32_t *ind = r->ind + b;
    const double *val = r->val + b;
    bool bad = false;
    for (int64_t k = 0; k < n && !bad; ++k) bad = ind[k] < 0 || ind[k] >= r->ncols;
    if (bad || !is_bin(ind[0]) || is_bin(ind[n - 1])) continue;
    // o is the length of the leading run of binaries, which serve as triggers; entries from o on
    // are targets.
    int64_t o = 0;
    while (o < n && is_bin(ind[o])) ++o;
    work += 2 * uint64_t(o);
    // The work grows with triggers times targets, so rows with a million pairs or more are
    // skipped.
    if (double(o) * double(n - o) >= 1000000.0) continue;
    const char sense = r->sense[i];
    for (int pass = 0; pass < 2 && status == 0; ++pass) {
      // h = -1 reads the row negated, turning >= into <=. An equality gets both readings, one per
      // pass.
      double h;
      if (sense == 'L' || (sense == 'E' && pass == 0))
        h = 1.0;
      else if (sense == 'G' || (sense == 'E' && pass == 1))
        h = -1.0;
      else
        break;
      if (sense != 'E' && pass == 1) break;
      int32_t v = 0;
      double ma = 0.0;
      mipminip_row_minactivity(int32_t(n), ind, val, lower, upper, h < 0 ? 1 : 0, &ma, &v, nullptr);
      const double w = h * r->rhs[i] - ma;
      // v is used as the number of entries with no finite least contribution. Two or more leave
      // nothing to derive; with exactly one, only that column can be bounded.
      if (v >= 2) continue;
      if (v == 1) {
        work += 3 * uint64_t(n) + 4 * uint64_t(o);
        int64_t k = o;
        for (; k < n; ++k) {
          const double g = h * val[k];
          const int32_t j = ind[k];
          if ((g > 0 && lower[j] <= -kInf) || (g < 0 && upper[j] >= kInf)) break;
        }
        // No match behind the binaries means there is no column to bound.
        if (k >= n) continue;
        const int32_t e = ind[k];
        const double g = h * val[k];
        if (std::fabs(g) < 1e-10) continue;
        const bool integral = r->ctype[e] != 'C';
        double cand = w / g;
        if (g > 0) {
          cand = round_down(cand, integral);
          if (cand < upper[e] - 1e-6 && cand < kBig) upper[e] = cand;
        } else {
          cand = round_up(cand, integral);
          if (cand > lower[e] + 1e-6 && cand > -kBig) lower[e] = cand;
        }
        for (int64_t l = 0; l < o && status == 0; ++l) {
          const int32_t y = ind[l];
          if (upper[y] - lower[y] <= 1e-10) continue;
          double value = (w - std::fabs(val[l])) / g;
          value = g > 0 ? round_down(value, integral) : round_up(value, integral);
          // The trigger value is the costly side of the binary: 1 for a positive coefficient, 0
          // for a negative one. In 3y + 2x <= 10 with x unbounded below, x <= 5 holds anyway and y
          // = 1 gives x <= 3.5, or 3 if x is integral.
          const int32_t tv = h * val[l] > 0 ? 1 : 0;
          if (g > 0) {
            if (value < kBig && value < upper[e] - 1e-6 && upper[e] < 1e10)
              status = mipimpl_add(env, t, lower, upper, y, e, value, r->ctype[e], 'U', tv, 0);
          } else {
            if (value > -kBig && value > lower[e] + 1e-6 && lower[e] > -1e10)
              status = mipimpl_add(env, t, lower, upper, y, e, value, r->ctype[e], 'L', tv, 0);
          }
        }
        continue;
      }
      work += 4 * uint64_t(o + 1) * uint64_t(n - o);
      for (int64_t k = o; k < n && status == 0; ++k) {
        const int32_t e = ind[k];
        const double g = h * val[k];
        if (std::fabs(g) < 1e-10) continue;
        const bool integral = r->ctype[e] != 'C';
        if (g > 0) {
          // Giving all the room to this column bounds it. For g > 0 only the upper bound changes
          // while the least activity uses the lower one, so w stays valid for the remaining
          // columns.
          const double cand = round_down(lower[e] + w / g, integral);
          if (cand < upper[e] - 1e-6 && cand < kBig) upper[e] = cand;
        } else {
          const double cand = round_up(upper[e] + w / g, integral);
          if (cand > lower[e] + 1e-6 && cand > -kBig) lower[e] = cand;
        }
        // Beyond two-entry rows, the implied bound must cut off over 10% of the range before
        // rounding. With w = 10, |g| = 2 and range 5 the threshold is 1, so a coefficient of 3
        // passes.
        const double thr = n == 2 ? 0.0 : w - 0.9 * std::fabs(g) * (upper[e] - lower[e]);
        for (int64_t l = 0; l < o && status == 0; ++l) {
          const int32_t y = ind[l];
          if (!(std::fabs(val[l]) > thr) || upper[y] - lower[y] <= 1e-10) continue;
          const double jv = (w - std::fabs(val[l])) / std::fabs(g);
          const int32_t tv = h * val[l] > 0 ? 1 : 0;
          double value;
          char s;
          if (g > 0) {
            value = round_down(lower[e] + jv, integral);
            s = 'U';
          } else {
            value = round_up(upper[e] - jv, integral);
            s = 'L';
          }
          if (std::fabs(value) < kBig) status = mipimpl_add(env, t, lower, upper, y, e, value, r->ctype[e], s, tv, 0);
        }
      }
    }
  }
  detclock_charge(clock, work);
  return status;
}

// The result only points into the LP and the state, so it must not outlive them. State column
// types take precedence over the LP's.
MipImplRows mipimpl_state_rows(const ZLVLP *lp, const MipSearchState *st) {
  const LpData *d = lp->lpdata;
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  MipImplRows rows{};
  rows.nrows = d->rows;
  rows.ncols = d->cols;
  rows.beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  rows.end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  rows.ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  rows.val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  rows.rhs = d->rhs;
  rows.sense = d->sense;
  rows.ctype = types != nullptr ? types : d->ctype;
  return rows;
}

// A missing LP or state is an error, but a missing table, bounds or row arrays just mean nothing
// is derived and 0 is returned.
int mipimpl_derive_from_rows(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  auto *t = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  if (t == nullptr || rb == nullptr || st->glb == nullptr || st->gub == nullptr) return 0;
  const MipImplRows rows = mipimpl_state_rows(lp, st);
  if (rows.ctype == nullptr || rows.end == nullptr || rows.ind == nullptr || rows.val == nullptr) return 0;
  return mipimpl_derive_rows(env, t, &rows, st->glb, st->gub);
}
