// The GUB and cardinality row pass: rows in which at most one column (GUB)
// or at most k binaries (cardinality) can leave their base bound are
// classified, then used as covers of the other rows, whose activity bounds
// become the sum of group bounds plus the plain bounds of the uncovered
// columns. Those bounds drop redundant rows, substitute implied-free
// singletons, prove infeasibility, fix forcing rows, tighten column bounds
// and shrink coefficients. New bounds are applied at the end of each round.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/preutil_mask.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/qp/qppreso.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Bounds of this size or larger count as infinite in the tests below.
constexpr double kInf = 1e20;
constexpr double kRhoUp = 1.0000000000000002;    // 1 + 2^-52
constexpr double kRhoDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr uint64_t PRESKIP3_CARDINALITY = preutil_mask_bit(31);
constexpr uint64_t PRESKIP3_GUB_ALL_INTEGER = preutil_mask_bit(34);

// A substituted column gets the count -1, so a count of 0 or less means the column takes no
// further part.
inline bool active_col(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }
inline bool is_binary(const PresolveState *ps, int32_t j) { return ps->ctype[j] == 'B'; }
inline bool is_continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}
inline bool near_int(double v, double tol) { return std::fabs(v - std::round(v)) <= tol; }

// Class word layout, as built by classify_side: bit 0 is the less-than side, bit 1 the
// greater-than side, 0x20 or 0x40 a cardinality row, bits 2 to 4 the sign and binary flags, and k
// sits from bit 8 up. For example 0x22D is a less-than cardinality row with k = 2, all columns
// binary and no negative coefficient. A GUB row carries k = 1 and neither cardinality bit.
inline bool is_card(int32_t w) { return (w & 0x60) != 0; }
inline int32_t class_k(int32_t w) { return w >> 8; }
// Restricting sign of a classified row: +1 on the less-than side.
inline double class_sign(int32_t w) { return (w & 1) != 0 ? 1.0 : -1.0; }

bool messages_on(ZLVENV *env, const PresolveState *ps) {
  return env != nullptr && ps->origin == 0 && zlvparams_int_or(env, 1043, 1) != 0;
}

// buf must hold 32 bytes. It is used when the row has no name, and the number shown counts from 1,
// so row 0 prints as c1.
const char *row_name(const PresolveState *ps, int32_t i, char *buf) {
  if (ps->row_names != nullptr && ps->row_names[i] != nullptr) return ps->row_names[i];
  std::snprintf(buf, 32, "c%lld", static_cast<long long>(i) + 1);
  return buf;
}
const char *col_name(const PresolveState *ps, int32_t j, char *buf) {
  if (ps->col_names != nullptr && ps->col_names[j] != nullptr) return ps->col_names[j];
  std::snprintf(buf, 32, "x%lld", static_cast<long long>(j) + 1);
  return buf;
}

// Working data of one call.
struct Gub {
  ZLVENV *env;
  PresolveState *ps;
  DetClock *clock;
  // When set, apply_bound holds back plain bound changes on columns of short equality rows.
  bool first_round;
  // t_f separates crossed bounds from equal ones, t_inf (100 times t_f) is the margin for the row
  // decisions, and t_int is the least bound gain worth applying.
  double t_f, t_inf, t_int;
  bool card_on, bound_on, coef_on, allint_on;
  int32_t m, n;
  // Class word per row. 0 means the row is no cover, either from the start or because a later
  // change retired it.
  int32_t *cls;
  // Column j's classified rows are clist[cs[j]] up to, not including, clist[ce[j]]. The index is
  // not rebuilt when a row is retired, so readers must still test cls.
  int64_t *cs, *ce;
  int32_t *clist;
  // Proposed bounds, which start as copies of lb and ub and only get tighter. Activities and group
  // bounds keep using lb and ub until apply_bound runs, so the proposals of a round do not feed
  // into its activity sums.
  double *nlb, *nub;
  SwitchLink **h0, **h1, *links;
  MarkSet marks;
  // Per examined row.
  int32_t *overlap;   // per row
  int8_t *listed;     // per row: 0 not a candidate, 1 GUB list, 2 cardinality list
  int32_t *touched;   // rows counted for the current examined row
  int32_t *cand;      // cover candidates
  double *dense;      // per column
  int32_t *epos;      // per column: entry position of the examined row, -1 outside
  int32_t *ecol, *eid;
  double *ecoef;
  int32_t *gJ;
  int32_t *gbegin;  // entry position of each group's first member (G + 1 entries)
  double *gmin, *gmax, *gbase;
  // Scratch with two uses in turn: the member contributions while groups are closed, then the new
  // coefficients in coef_step.
  double *contrib;
  int32_t *queue;
  int32_t nqueue;
  int32_t *tcols;  // the touched columns, then those with a bound proposed since the last application
  int8_t *tflag;
  int32_t ntcols;
  bool list_mode;
  uint64_t work;
  // Changes of the current round that are not yet added to the counters in ps.
  int64_t nbounds, ncoefs;
};

// Also runs after alloc_gub fails part way. Gub is value-initialised, so pointers that were not
// reached are null.
void free_gub(Gub &g) {
  Allocator *a = g.env->allocator;
  zlvsys_free(a, &g.cls);
  zlvsys_free(a, &g.cs);
  zlvsys_free(a, &g.ce);
  zlvsys_free(a, &g.clist);
  zlvsys_free(a, &g.nlb);
  zlvsys_free(a, &g.nub);
  zlvsys_free(a, &g.h0);
  zlvsys_free(a, &g.h1);
  zlvsys_free(a, &g.links);
  markset_free(g.env, &g.marks);
  zlvsys_free(a, &g.overlap);
  zlvsys_free(a, &g.listed);
  zlvsys_free(a, &g.touched);
  zlvsys_free(a, &g.cand);
  zlvsys_free(a, &g.dense);
  zlvsys_free(a, &g.epos);
  zlvsys_free(a, &g.ecol);
  zlvsys_free(a, &g.eid);
  zlvsys_free(a, &g.ecoef);
  zlvsys_free(a, &g.gJ);
  zlvsys_free(a, &g.gbegin);
  zlvsys_free(a, &g.gmin);
  zlvsys_free(a, &g.gmax);
  zlvsys_free(a, &g.gbase);
  zlvsys_free(a, &g.contrib);
  zlvsys_free(a, &g.queue);
  zlvsys_free(a, &g.tcols);
  zlvsys_free(a, &g.tflag);
}

// ---- Classification ---------------------------------------------------------------

// Class word of the less-than side (sign +1) or greater-than side (sign -1)
// of row i, 0 when it has none. bits: the all-binary and sign bits.
int32_t classify_side(const Gub &g, int32_t i, double sign, int32_t bits) {
  const PresolveState *ps = g.ps;
  const RowActivity &act = ps->activity[i];
  const double b = ps->rhs[i];
  // In the sign-normalised row s·a·x <= s·b the least activity is s·min
  // (less-than side) or -max (greater-than side).
  const double bn = sign * b;
  const double mn = sign > 0 ? act.min : -act.max;
  // A row already at its least activity has no slack to share out, so it gets no class here.
  if (bn - mn < 1e-6) return 0;
  // c becomes the right-hand side left for the binaries with positive coefficient once all other
  // columns sit where they use least. An infinite bound on the way drives c to a huge negative
  // value, which rules out the cardinality class.
  double c = bn, amin = 1e300, smallest = 1e300, largest = 0;
  int32_t nb = 0;
  bool all_big = true;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (!active_col(ps, j)) continue;
    const double a = sign * ps->row_value[k];
    const double l = ps->lb[j], u = ps->ub[j];
    const bool bin = is_binary(ps, j);
    if (!bin && a > 0) c = std::fabs(l) >= kInf ? -1e300 : c - a * l;
    if (a < 0) c = std::fabs(u) >= kInf ? -1e300 : c - a * u;
    if (bin && a > 0) {
      ++nb;
      amin = std::min(amin, a);
    }
    const double aa = std::fabs(a);
    // A column is big when its full move from its base bound uses up the whole slack. If all are
    // big, the fractions moved can add up to at most 1, so at most one column can move fully. In x
    // + y + z <= 1 the slack is 1 and each move costs 1, which makes the row a GUB.
    if (!(bn - 1e-10 < aa * (u - l) + mn)) all_big = false;
    smallest = std::min(smallest, aa);
    largest = std::max(largest, aa);
  }
  if (all_big) return (sign > 0 ? 0x101 : 0x102) | bits;
  // The division by the smallest coefficient below is not trusted on badly scaled rows. The GUB
  // test above does not divide and so comes first.
  if (smallest < 1e-10 || largest > 1e10 * smallest) return 0;
  if (g.card_on && nb > 0 && amin > 1e-10 && c > 1e-10) {
    // Any k + 1 of the binaries would need more than c. For 3x + 2y + 2z <= 5, c = 5 and amin = 2
    // give k = 2. The class is kept only if k is below the number of binaries, as it would
    // restrict nothing otherwise, and below 2^23 so that the shift by 8 fits in 32 bits.
    const double k = std::floor(c / amin + g.t_f);
    if (k > 0 && k < nb && k < 8388608) return (sign > 0 ? 0x21 : 0x42) | bits | (int32_t(k) << 8);
  }
  return 0;
}

// Returns a status; the class goes to *word. A row with an infinite activity term stays
// unclassified, so the columns of a cover have finite bounds and the group sums need no infinity
// test.
int classify_row(Gub &g, int32_t i, int32_t *word) {
  PresolveState *ps = g.ps;
  *word = 0;
  if (ps->row_count[i] <= 0) return 0;
  const RowActivity &act = ps->activity[i];
  if (act.min_inf != 0 || act.max_inf != 0) return 0;
  const char sense = ps->sense[i];
  // An equality needs at least three entries to be a cover, an inequality two.
  if (ps->row_count[i] - (sense == 'E' ? 1 : 0) < 2) return 0;
  // A two-entry inequality goes to the switch test first. If that drops the row, the word stays 0
  // and the caller sees the row count.
  if (sense != 'E' && ps->row_count[i] == 2) {
    int dropped = 0;
    const int s = mippregub_shared_switch_row(g.env, ps, i, g.h0, g.h1, &g.marks, &dropped);
    if (s != 0 || dropped) return s;
  }
  g.work += preutil_compact_row(ps, i);
  // The flags start set and are cleared by the first counterexample: 4 for all binary, 8 for no
  // negative coefficient, 16 for no positive one.
  int32_t bits = 4 | 8 | 16;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    const double a = ps->row_value[k];
    if (a > 0) bits &= ~16;
    if (!is_binary(ps, j)) bits &= ~4;
    if (a < 0) bits &= ~8;
  }
  if (sense == 'L' || sense == 'E') *word = classify_side(g, i, 1.0, bits);
  // An equality is tried as a less-than row first. The greater-than side is used only if that
  // gives no class, so a row has a single class word.
  if (*word == 0 && (sense == 'G' || sense == 'E')) *word = classify_side(g, i, -1.0, bits);
  g.work += 2 * uint64_t(ps->row_end[i] - ps->row_start[i]);
  return 0;
}

// Column-to-class index over the classified rows.
void build_index(Gub &g) {
  PresolveState *ps = g.ps;
  int64_t pos = 0;
  for (int32_t j = 0; j < g.n; ++j) {
    g.cs[j] = pos;
    if (active_col(ps, j)) {
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
        const int32_t r = ps->col_rowidx[k];
        if (r >= g.m || ps->row_count[r] <= 0 || g.cls[r] == 0) continue;
        const int32_t w = g.cls[r];
        // The limit k counts just the binaries whose sign-normalised coefficient is positive, so
        // other columns of a cardinality row are left out of the index. The same filter is
        // repeated wherever a cover's row is walked.
        if (is_card(w) && !(is_binary(ps, j) && class_sign(w) * ps->col_value[k] > 0)) continue;
        g.clist[pos++] = r;
      }
      g.work += uint64_t(ps->col_end[j] - ps->col_start[j]);
    }
    g.ce[j] = pos;
  }
}

// ---- Covering one row ----------------------------------------------------------------

struct RowGroups {
  // Entries 0 to nG - 1 lie group by group, and nG to nent - 1 are the uncovered columns.
  int32_t G;       // groups
  int32_t nG;      // grouped entries
  int32_t nent;    // all entries
  // True when there is a group and every grouped entry has an integer coefficient, integer bounds
  // and a column that is not continuous. It selects the exact arithmetic in bound_side.
  bool integral;
  // Lmin and Lmax leave out infinite terms of uncovered columns, so Lmin may be used only when the
  // row's min_inf is 0, and Lmax only when max_inf is 0.
  double gmin_sum, gmax_sum, Lmin, Lmax;
  bool declined;
};

// Ends group q over its members' contributions (in g.contrib): a cover
// with k >= 2 lets at most k of them count on each side. Stores the group's
// bounds and adds them to the running sums.
void mippregub_close_group(Gub &g, int32_t q, int32_t members, double base, double mn, double mx, double *run_max,
                           double *run_min) {
  // With k = 1 the caller's single smallest and largest contributions already are the bounds. For
  // larger k the k most extreme ones of each sign are added: contributions -3, -1, 2, 4 with k = 2
  // give mn = -4 and mx = 6. The sort disturbs only the scratch array, not the entry order.
  const int32_t k = class_k(g.cls[g.gJ[q]]);
  if (k >= 2) {
    std::sort(g.contrib, g.contrib + members);
    const int32_t kk = std::min(k, members);
    mn = mx = 0;
    for (int32_t t = 0; t < kk && g.contrib[t] < 0; ++t) mn += g.contrib[t];
    for (int32_t t = 0; t < kk && g.contrib[members - 1 - t] > 0; ++t) mx += g.contrib[members - 1 - t];
  }
  g.gmin[q] = mn;
  g.gmax[q] = mx;
  g.gbase[q] = base;
  *run_min += base + mn;
  *run_max += base + mx;
}

// Works in three steps: count how many columns of row i each classified row shares, pick covers
// greedily until none helps, then add up group bounds. Each column of row i ends in one group or
// among the uncovered entries, so no column is counted twice.
void mippregub_group_row(Gub &g, int32_t i, RowGroups *out) {
  PresolveState *ps = g.ps;
  const int32_t count = ps->row_count[i];
  const bool row_card = is_card(g.cls[i]);
  *out = RowGroups{};
  double smallest = 1e300, largest = 0;
  int32_t ntouched = 0, ncand = 0;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (!active_col(ps, j)) continue;
    const double a = ps->row_value[k];
    g.dense[j] = a;
    smallest = std::min(smallest, std::fabs(a));
    largest = std::max(largest, std::fabs(a));
    for (int64_t p = g.cs[j]; p < g.ce[j]; ++p) {
      const int32_t J = g.clist[p];
      const int32_t w = g.cls[J];
      // A cover that allows as many moves as the row has columns cannot restrict it, and a
      // cardinality row is not covered by another cardinality row.
      if (w == 0 || J == i || (is_card(w) && row_card) || class_k(w) >= count) continue;
      if (g.overlap[J]++ == 0) g.touched[ntouched++] = J;
      // J becomes a candidate at the moment its overlap reaches k + 1, the smallest overlap at
      // which it restricts row i. Testing for equality puts it in the list once.
      if (g.overlap[J] == class_k(w) + 1) g.cand[ncand++] = J;
    }
    g.work += uint64_t(g.ce[j] - g.cs[j]) + 1;
  }
  // Clears just the entries this row used, so the cost follows the row and not the model size.
  auto reset = [&]() {
    for (int32_t t = 0; t < ntouched; ++t) {
      g.overlap[g.touched[t]] = 0;
      g.listed[g.touched[t]] = 0;
    }
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) g.dense[ps->row_colidx[k]] = 0;
  };
  if (smallest < 1e-10 || largest > 1e10 * smallest) {
    reset();
    out->declined = true;
    return;
  }
  // Candidates by overlap, largest first (ties in reverse of the stable
  // ascending order).
  std::stable_sort(g.cand, g.cand + ncand,
                   [&](int32_t x, int32_t y) { return g.overlap[x] < g.overlap[y]; });
  std::reverse(g.cand, g.cand + ncand);
  // GUB candidates get 1 and cardinality candidates 2, because the loop below uses up the GUB
  // covers first.
  for (int32_t t = 0; t < ncand; ++t) g.listed[g.cand[t]] = is_card(g.cls[g.cand[t]]) ? 2 : 1;
  int32_t uncovered = count;
  int32_t G = 0, ne = 0;
  int32_t last_gub = -1, last_card = -1;
  // With one column left, a group would give the same bound as the column alone.
  while (uncovered > 1) {
    int32_t pick = -1;
    int32_t best = 0;
    for (int32_t t = 0; t < ncand; ++t) {
      const int32_t J = g.cand[t];
      if (g.listed[J] != 1) continue;
      if (g.overlap[J] > best) {
        best = g.overlap[J];
        pick = J;
        // Overlaps only fall as columns are taken, so no GUB can beat the overlap of the last one
        // picked. The first that equals it ends the search.
        if (best == last_gub) break;
      }
    }
    if (pick >= 0 && best > 1) {
      last_gub = best;
    } else {
      pick = -1;
      best = 0;
      int32_t bestk = 0;
      for (int32_t t = 0; t < ncand; ++t) {
        const int32_t J = g.cand[t];
        if (g.listed[J] != 2) continue;
        const int32_t k = class_k(g.cls[J]);
        // The number of uncovered columns never grows, so a cover with k this large stays useless
        // and is struck off for good.
        if (k >= uncovered) {
          g.listed[J] = 0;
          continue;
        }
        // Among equal overlaps the smaller k is preferred, since it gives the tighter group bound.
        if (g.overlap[J] > best || (g.overlap[J] == best && k < bestk)) {
          best = g.overlap[J];
          bestk = k;
          pick = J;
          if (best == last_card) break;
        }
      }
      if (pick < 0 || best < 2) break;
      last_card = best;
    }
    // Take cover pick as group G.
    g.listed[pick] = 0;
    const int32_t w = g.cls[pick];
    const double sgn = class_sign(w);
    const int32_t first = ne;
    for (int64_t k = ps->row_start[pick]; k < ps->row_end[pick]; ++k) {
      const int32_t j = ps->row_colidx[k];
      // A nonzero dense value means the column belongs to row i and is not yet in a group.
      if (!active_col(ps, j) || g.dense[j] == 0) continue;
      const double cj = ps->row_value[k];
      if (is_card(w) && !(is_binary(ps, j) && sgn * cj > 0)) continue;
      g.ecol[ne] = j;
      g.ecoef[ne] = g.dense[j];
      // The sign records the base bound: positive for the lower bound, negative for the upper one.
      // The group number is stored plus one because 0 marks an uncovered entry.
      g.eid[ne] = cj * sgn > 0 ? G + 1 : -(G + 1);
      ++ne;
      g.dense[j] = 0;
      --uncovered;
      // Each other candidate that holds this column loses one from its overlap. One that would
      // fall below two is struck off.
      for (int64_t p = g.cs[j]; p < g.ce[j]; ++p) {
        const int32_t J = g.clist[p];
        if (g.listed[J] == 0) continue;
        if (g.overlap[J] >= 3) --g.overlap[J];
        else g.listed[J] = 0;
      }
      g.work += uint64_t(g.ce[j] - g.cs[j]);
    }
    g.work += uint64_t(ps->row_end[pick] - ps->row_start[pick]);
    if (ne > first) {
      g.gJ[G] = pick;
      g.gbegin[G] = first;
      ++G;
    }
  }
  // The end marker lets group q run from gbegin[q] to gbegin[q + 1], the last one included.
  g.gbegin[G] = ne;
  out->G = G;
  out->nG = ne;
  // The uncovered entries follow the grouped ones.
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (!active_col(ps, j) || g.dense[j] == 0) continue;
    g.ecol[ne] = j;
    g.ecoef[ne] = g.dense[j];
    g.eid[ne] = 0;
    ++ne;
  }
  out->nent = ne;
  reset();
  // Group bounds.
  bool integral = true;
  double run_min = 0, run_max = 0;
  for (int32_t q = 0; q < G; ++q) {
    double base = 0, mn = 0, mx = 0;
    int32_t members = 0;
    for (int32_t e = g.gbegin[q]; e < g.gbegin[q + 1]; ++e) {
      const int32_t j = g.ecol[e];
      const double a = g.ecoef[e], l = ps->lb[j], u = ps->ub[j];
      // The change in activity when the member goes from its base bound to the other one; base
      // collects the activity with all members at base. For 5x + 3y on binaries under x + y <= 1
      // the contributions are 5 and 3, so the group's maximum is 5, where the plain bounds would
      // give 8.
      const double c = g.eid[e] > 0 ? (u - l) * a : -(u - l) * a;
      base += g.eid[e] > 0 ? a * l : a * u;
      g.contrib[members++] = c;
      // mn and mx start at 0 because all members may stay at base.
      mn = std::min(mn, c);
      mx = std::max(mx, c);
      if (is_continuous(ps, j) || !near_int(a, 1e-14) || !near_int(l, 1e-14) || !near_int(u, 1e-14))
        integral = false;
    }
    mippregub_close_group(g, q, members, base, mn, mx, &run_max, &run_min);
  }
  out->integral = G > 0 && integral;
  out->gmin_sum = run_min;
  out->gmax_sum = run_max;
  double Lmin = run_min, Lmax = run_max;
  for (int32_t e = out->nG; e < ne; ++e) {
    const int32_t j = g.ecol[e];
    const double a = g.ecoef[e], l = ps->lb[j], u = ps->ub[j];
    const double hi = a > 0 ? u : l, lo = a > 0 ? l : u;
    // Infinite terms are skipped here. The decisions look at the row's infinity counts before they
    // use these sums.
    if (std::fabs(hi) < kInf) Lmax += a * hi;
    if (std::fabs(lo) < kInf) Lmin += a * lo;
  }
  out->Lmin = Lmin;
  out->Lmax = Lmax;
}

// ---- Decisions on one row --------------------------------------------------------------

int drop_row(Gub &g, int32_t i) {
  PresolveState *ps = g.ps;
  // The class is cleared along with the row so that later rows do not use it as a cover.
  g.cls[i] = 0;
  return presolve_drop_vector(g.env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                              ps->col_count0, i, 0, 1);
}

// The flag keeps a column in tcols at most once, which is why n slots are enough.
void touch(Gub &g, int32_t j) {
  if (g.tflag[j] == 0) {
    g.tflag[j] = 1;
    g.tcols[g.ntcols++] = j;
  }
}
// Records a proposal only if it beats the best one so far, and returns whether it did. The bound
// in ps changes later, in apply_bound.
bool tighten_lb(Gub &g, int32_t j, double v) {
  if (v > g.nlb[j]) {
    g.nlb[j] = v;
    touch(g, j);
    return true;
  }
  return false;
}
bool tighten_ub(Gub &g, int32_t j, double v) {
  if (v < g.nub[j]) {
    g.nub[j] = v;
    touch(g, j);
    return true;
  }
  return false;
}

// Implied-free singleton of an equality row whose other columns are all
// grouped: substituted out with the row.
int try_substitute(Gub &g, int32_t i, const RowGroups &rg, bool *done) {
  PresolveState *ps = g.ps;
  *done = false;
  // There must be exactly one uncovered entry, which then sits at position nG.
  if (rg.nG + 1 != ps->row_count[i] || rg.nent != rg.nG + 1) return 0;
  const int32_t j = g.ecol[rg.nG];
  const double a = g.ecoef[rg.nG];
  // The column must occur in no other row and cost nothing, so that only this row ties it to the
  // rest.
  if (ps->col_count0[j] != 1 || ps->obj[j] != 0.0) return 0;
  if (ps->col_lock != nullptr && ps->col_lock[j] != 0) return 0;
  const double b = ps->rhs[i];
  const bool cont = is_continuous(ps, j);
  double lo, hi, ar = a;
  // With a = 1 the column equals b minus the grouped part. For b = 4 and a grouped part between 1
  // and 3 it lies between 1 and 3 as well. With a = -1 it equals the grouped part minus b.
  if (std::fabs(a - 1) <= 1e-10) {
    ar = 1;
    lo = b - rg.gmax_sum;
    hi = b - rg.gmin_sum;
  } else if (std::fabs(a + 1) <= 1e-10) {
    ar = -1;
    lo = rg.gmin_sum - b;
    hi = rg.gmax_sum - b;
  } else {
    // An integer column with |a| other than 1 could take fractional values
    // once the row is gone: only continuous columns are substituted here.
    // A coefficient off the integers gives no range.
    if (!cont || std::fabs(a) <= 1e-10 || !near_int(a, 1e-13)) return 0;
    ar = std::round(a);
    lo = (b - rg.gmax_sum) / a;
    hi = (b - rg.gmin_sum) / a;
  }
  if (!cont) {
    lo = std::ceil(lo - 1e-10);
    hi = std::floor(hi + 1e-10);
  }
  const double l = ps->lb[j], u = ps->ub[j];
  if (lo > hi || l > u) return 0;
  bool ok;
  // The row may go only if the range it implies lies inside the column's own bounds. Otherwise one
  // of those bounds would still restrict the grouped columns and would be lost with the row.
  if (cont) ok = l <= lo + 1e-10 && u >= hi - 1e-10;
  else
    ok = rg.integral && near_int(b, 1e-13) && near_int(lo, 1e-13) && near_int(hi, 1e-13) &&
         lo >= l && hi <= u;
  if (!ok) return 0;
  double *vals = alloc_n<double>(g.env->allocator, rg.nG);
  if (vals == nullptr) return 1001;
  // Solves the row for the column: 2j + 4x = 6 gives j = 3 - 2x, stored as the value -2 and the
  // constant b / ar = 3.
  for (int32_t e = 0; e < rg.nG; ++e) vals[e] = -g.ecoef[e] / ar;
  int s = preutil_push_sparse_reduction(g.env, ps, j, rg.nG, g.ecol, vals, b / ar, nullptr);
  zlvsys_free(g.env->allocator, &vals);
  if (s != 0) return s;
  if (ps->col_code[j] != -5 && ps->col_code[j] != -8) ps->col_code[j] = -8;
  // A negative count takes the column out of every active_col test. It is set before the row is
  // dropped.
  ps->col_count0[j] = -1;
  ++ps->cols_removed;
  s = drop_row(g, i);
  *done = true;
  return s;
}

// A forcing row: every group and uncovered column held where the extreme
// activity needs it.
void force_row(Gub &g, int32_t i, const RowGroups &rg, bool at_max) {
  PresolveState *ps = g.ps;
  bool changed = false;
  for (int32_t q = 0; q < rg.G; ++q) {
    const int32_t J = g.gJ[q];
    const int32_t w = g.cls[J];
    // The argument below needs a cover in which one full move excludes all others, so groups with
    // larger k are left alone.
    if (class_k(w) > 1) continue;
    // If the extreme activity needs a nonzero contribution from this group, one of its members has
    // to move, and that uses up the cover.
    const bool needed = at_max ? g.gmax[q] > 1e-4 : g.gmin[q] < -1e-4;
    const double sgn = class_sign(w);
    // Walks the cover's own row and not just the group, because columns of the cover outside the
    // group can be fixed too.
    for (int64_t k = ps->row_start[J]; k < ps->row_end[J]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j)) continue;
      const double cj = sgn * ps->row_value[k];
      if (is_card(w) && !(is_binary(ps, j) && cj > 0)) continue;
      if (std::fabs(cj) < 1e-4) continue;
      // A position outside group q means the column is absent from row i, uncovered, or in another
      // group. It must then stay at its base in the cover whenever the cover's room is needed.
      const int32_t p = g.epos[j];
      const int32_t e = p >= g.gbegin[q] && p < g.gbegin[q + 1] ? p : -1;
      bool fix;
      if (e < 0) {
        fix = needed;
      } else {
        const double a = g.ecoef[e], l = ps->lb[j], u = ps->ub[j];
        const double c = g.eid[e] > 0 ? (u - l) * a : -(u - l) * a;
        // A member that falls short of the extreme by more than 1e-4 cannot be the one that moves.
        // With contributions 5, 5, 3 at the maximum, the third is fixed at base and the two fives
        // stay free.
        fix = at_max ? g.gmax[q] - c > 1e-4 : c - g.gmin[q] > 1e-4;
      }
      if (!fix) continue;
      if (cj > 0) changed |= tighten_ub(g, j, ps->lb[j]);
      else changed |= tighten_lb(g, j, ps->ub[j]);
    }
    g.work += uint64_t(ps->row_end[J] - ps->row_start[J]);
    // A cover left with fewer than two members free under the new bounds
    // covers nothing any more.
    int32_t free_members = 0;
    for (int64_t k = ps->row_start[J]; k < ps->row_end[J] && free_members < 2; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j)) continue;
      if (is_card(w) && !(is_binary(ps, j) && sgn * ps->row_value[k] > 0)) continue;
      if (g.nub[j] > g.nlb[j]) ++free_members;
    }
    if (free_members < 2) g.cls[J] = 0;
  }
  for (int32_t e = rg.nG; e < rg.nent; ++e) {
    const int32_t j = g.ecol[e];
    const double a = g.ecoef[e];
    // An uncovered column goes to the bound that produces the extreme: at the maximum, upper for a
    // positive coefficient and lower for a negative one.
    if ((a > 0) == at_max) changed |= tighten_lb(g, j, ps->ub[j]);
    else changed |= tighten_ub(g, j, ps->lb[j]);
  }
  if (changed) g.cls[i] = 0;
  // The activity cannot get past the right-hand side on the forcing side, so an inequality holds
  // with equality from here on.
  if (ps->sense[i] != 'E') {
    ps->sense[i] = 'E';
    presolve_mark_changed(ps, i, 0, 0, g.clock);
    g.cls[i] = 0;
  }
}

// Bound step on one side of the row (side 1: the negated row). True when a
// new bound changed.
bool bound_side(Gub &g, int32_t i, const RowGroups &rg, int side) {
  PresolveState *ps = g.ps;
  // Negating the row for side 1 turns both cases into a less-than row. Its least activity is then
  // -Lmax.
  const double sg = side == 0 ? 1.0 : -1.0;
  const double b = sg * ps->rhs[i];
  const double Lmin = side == 0 ? rg.Lmin : -rg.Lmax;
  double s, rp, rm, e;
  // With integer data the slack is exact, so no tolerance is added and the bounds are only nudged
  // outward by a rounding unit. Otherwise the slack is widened by t_inf first. In both cases the
  // group test below allows t_inf once, through e or through s.
  if (rg.integral && near_int(b, 1e-13) && near_int(Lmin, 1e-13) && near_int(b - Lmin, 1e-13)) {
    s = b - Lmin;
    rp = kRhoUp;
    rm = kRhoDown;
    e = g.t_inf;
  } else {
    s = b - Lmin + g.t_inf;
    rp = rm = 1.0;
    e = 0;
  }
  bool changed = false;
  for (int32_t t = rg.nG; t < rg.nent; ++t) {
    const int32_t j = g.ecol[t];
    const double a = sg * g.ecoef[t], l = ps->lb[j], u = ps->ub[j];
    if (a > 1e-10) {
      // With the rest at its least, the column may use the slack s and no more: a = 2, l = 0 and s
      // = 6 give an upper bound of 3.
      if (s < (g.nub[j] - l) * a) {
        const double v = s / a + l;
        // The factor depends on the sign of v so that the upper bound moves up: a positive v grows
        // and a negative one shrinks towards zero. The lower bound below uses the opposite pair.
        changed |= tighten_ub(g, j, v * (v > 0 ? rp : rm));
      }
    } else if (a < -1e-10) {
      // The mirrored case: a = -2, u = 5 and s = 6 give a lower bound of 5 - 3 = 2.
      if (s < (g.nlb[j] - u) * a) {
        const double v = s / a + u;
        changed |= tighten_lb(g, j, v * (v > 0 ? rm : rp));
      }
    }
  }
  for (int32_t q = 0; q < rg.G; ++q) {
    if (class_k(g.cls[g.gJ[q]]) > 1) continue;
    const double mg = side == 0 ? g.gmin[q] : -g.gmax[q];
    for (int32_t t = g.gbegin[q]; t < g.gbegin[q + 1]; ++t) {
      const int32_t j = g.ecol[t];
      if (!is_binary(ps, j)) continue;
      const double a = sg * g.ecoef[t];
      const double c = g.eid[t] > 0 ? a : -a;
      // If this binary leaves its base, the other members stay at theirs, so the group gives c in
      // place of its least value mg. With s = 2, mg = -1 and c = 3 the activity rises by 4, more
      // than the slack, so the binary is held at its base.
      if (e + s < c - mg) {
        if (g.eid[t] > 0) changed |= tighten_ub(g, j, 0.0);
        else changed |= tighten_lb(g, j, 1.0);
      }
    }
  }
  g.work += 2 * uint64_t(rg.nent);
  return changed;
}

// Removes the entry (i, j) from column j's storage.
void remove_column_entry(PresolveState *ps, int32_t i, int32_t j) {
  // Shifts the later entries down so the column keeps its order, and lowers the counts that
  // included the entry. The row copy is left to the caller.
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    if (ps->col_rowidx[k] != i) continue;
    for (int64_t p = k + 1; p < ps->col_end[j]; ++p) {
      ps->col_rowidx[p - 1] = ps->col_rowidx[p];
      ps->col_value[p - 1] = ps->col_value[p];
    }
    --ps->col_end[j];
    if (ps->col_count[j] > 0) --ps->col_count[j];
    if (ps->col_count0[j] > 0) --ps->col_count0[j];
    if (!is_continuous(ps, j) && ps->row_int_count != nullptr && ps->row_int_count[i] > 0)
      --ps->row_int_count[i];
    return;
  }
}

// Coefficient step on an inequality row; true when coefficients changed.
bool coef_step(Gub &g, int32_t i, const RowGroups &rg) {
  // Works on the row as a less-than row with its greatest activity Lmax above b. Coefficients and
  // right-hand side shrink so that the same binary points stay feasible while fractional ones are
  // cut off.
  PresolveState *ps = g.ps;
  const char sense = ps->sense[i];
  if (sense == 'E') return false;
  const RowActivity &act = ps->activity[i];
  if (sense == 'L' ? act.max_inf != 0 : act.min_inf != 0) return false;
  const double sg = sense == 'L' ? 1.0 : -1.0;
  double b = sg * ps->rhs[i];
  const double Lmax = sense == 'L' ? rg.Lmax : -rg.Lmin;
  if (Lmax - b <= g.t_inf) return false;
  // Negative here; -beta is the amount by which the row can be violated. Each step below lowers
  // Lmax and b together, so beta holds for the whole pass.
  const double beta = b - Lmax;
  // New coefficients in the row's own sign, per entry (NaN: unchanged).
  double *newc = g.contrib;
  bool any = false;
  for (int32_t t = 0; t < rg.nent; ++t) newc[t] = std::nan("");
  for (int32_t t = rg.nG; t < rg.nent; ++t) {
    const int32_t j = g.ecol[t];
    // A binary already fixed by a proposed bound is passed over.
    if (!is_binary(ps, j) || g.nlb[j] > 0.5 || g.nub[j] < 0.5) continue;
    const double a = sg * g.ecoef[t];
    // At 0 this binary leaves the row slack by beta + a, so that much comes off both a and b. In
    // 5x + 3y <= 6, beta is -2: x gets 2 and b falls to 3, then y gets 2 and b falls to 2, leaving
    // 2x + 2y <= 2.
    if (a > 1e-10 && beta + a > g.t_inf) {
      newc[t] = -beta;
      b -= beta + a;
      any = true;
    } else if (a < -1e-10 && beta - a > g.t_inf) {
      newc[t] = beta;
      any = true;
    }
  }
  for (int32_t q = 0; q < rg.G; ++q) {
    if (class_k(g.cls[g.gJ[q]]) > 1) continue;
    bool all_bin = true;
    for (int32_t t = g.gbegin[q]; t < g.gbegin[q + 1]; ++t) all_bin &= is_binary(ps, g.ecol[t]);
    const double Mg = sense == 'L' ? g.gmax[q] : -g.gmin[q];
    // The slack of the row while the whole group sits at base. Taking it off b and off each
    // member's move loses nothing, as at most one member moves. In 5x + 4y + 3z <= 6 with x + y <=
    // 1, z first gets 2 and b becomes 5; then lambda = 5 - 2 = 3 gives 2x + y + 2z <= 2.
    const double lambda = Mg + beta;
    // The shift by lambda fits a move of exactly one unit, hence the demand that all members are
    // binary.
    if (!all_bin || !(lambda > g.t_inf)) continue;
    b -= lambda;
    for (int32_t t = g.gbegin[q]; t < g.gbegin[q + 1]; ++t) {
      const double a = sg * g.ecoef[t];
      if (g.eid[t] > 0) {
        newc[t] = a - lambda;
      } else {
        // This member's base is 1, so its changed coefficient counts at base, and b rises by the
        // same lambda to balance it.
        newc[t] = a + lambda;
        b += lambda;
      }
    }
    any = true;
  }
  if (!any && g.allint_on && rg.G > 0 && rg.nG == rg.nent && act.min_inf == 0 &&
      act.max_inf == 0 && b >= std::fabs(ps->rhs[i] - std::round(ps->rhs[i]))) {
    // All-integer rows: a binary whose coefficient is below mu can never
    // reach b at 1, nor can it at mu. The activity is integral, so the
    // row's bound is floor(b); rounding b up instead would cut off points
    // whose activity lies between b and that integer.
    bool ok = true;
    double sum = 0;
    for (int32_t q = 0; q < rg.G && ok; ++q) {
      ok = near_int(g.gbase[q], 1e-13) && near_int(sense == 'L' ? g.gmax[q] : -g.gmin[q], 1e-13);
      // Adds up the greatest activity of the normalised row, group by group.
      sum += sense == 'L' ? g.gbase[q] + g.gmax[q] : -(g.gbase[q] + g.gmin[q]);
    }
    for (int32_t t = 0; t < rg.nent && ok; ++t)
      ok = is_binary(ps, g.ecol[t]) && g.eid[t] > 0 && near_int(g.ecoef[t], 1e-13);
    if (ok) {
      // With b = 3 and sum = 5, mu is -2: a coefficient of -5 can be raised to -2, because at 1
      // the activity is still at most 5 - 2 = 3.
      const double mu = std::min(std::floor(b + 1e-9) - sum, 0.0);
      for (int32_t t = 0; t < rg.nent; ++t) {
        const double a = sg * g.ecoef[t];
        if (std::round(a) < mu) {
          newc[t] = mu;
          any = true;
        }
      }
    }
  }
  if (!any) return false;
  // Norm of the row for dropping tiny entries.
  double sq = 0;
  for (int32_t t = 0; t < rg.nent; ++t) sq += g.ecoef[t] * g.ecoef[t];
  // Scales the drop limit with the row: between 1e-13 and 1e-9, and for a norm of 5000 it is 50 *
  // 1e-13.
  const double nu = std::min(10000.0, std::max(1.0, 0.01 * std::sqrt(sq)));
  ps->rhs[i] = sg * b;
  int32_t rebuild = 0;
  for (int32_t t = 0; t < rg.nent; ++t) {
    if (std::isnan(newc[t])) continue;
    const int32_t j = g.ecol[t];
    // From here on newc holds values in the row's own sign, so the copy loop below can store them
    // as they are.
    const double v = sg * newc[t];
    ++g.ncoefs;
    mippreso_track_change(ps, i, j);
    if (std::fabs(v) < nu * 1e-13) {
      newc[t] = 0.0;
      remove_column_entry(ps, i, j);
    } else {
      newc[t] = v;
      mippreso_set_column_coefficient(ps, i, j, &rebuild, g.clock, v);
    }
  }
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    // epos was filled by examine_row for the entries of this row; columns outside them have -1 and
    // keep their values.
    const int32_t t = g.epos[ps->row_colidx[k]];
    if (t >= 0 && !std::isnan(newc[t])) ps->row_value[k] = newc[t];
  }
  // Compact the row: zeroed entries leave.
  int64_t w = ps->row_start[i];
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    if (ps->row_value[k] == 0.0) continue;
    ps->row_colidx[w] = ps->row_colidx[k];
    ps->row_value[w++] = ps->row_value[k];
  }
  ps->row_end[i] = w;
  // The count is taken again because row_count covers active columns only, while storage may still
  // hold inactive ones.
  int32_t live = 0;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) live += active_col(ps, ps->row_colidx[k]);
  ps->row_count[i] = live;
  // The column update can ask for a rebuild through the flag. It waits until the row copy is
  // complete.
  if (rebuild) preutil_rebuild_columns(ps, g.clock);
  mippregub_refresh_row_activity(ps, i, g.clock);
  // The class word was derived from the old coefficients and right-hand side.
  g.cls[i] = 0;
  g.work += 4 * uint64_t(rg.nent) * 4;
  return true;
}

int decide_row(Gub &g, int32_t i, const RowGroups &rg, bool *queued);

// Covers one row and decides on it; *queued when its coefficients changed.
int examine_row(Gub &g, int32_t i, bool *queued) {
  *queued = false;
  RowGroups rg;
  mippregub_group_row(g, i, &rg);
  if (rg.declined) return 0;
  // Positions are needed by force_row and coef_step. They are reset below whatever the status, as
  // the next row expects -1 everywhere.
  for (int32_t t = 0; t < rg.nent; ++t) g.epos[g.ecol[t]] = t;
  const int s = decide_row(g, i, rg, queued);
  for (int32_t t = 0; t < rg.nent; ++t) g.epos[g.ecol[t]] = -1;
  return s;
}

// Decisions on an examined row whose entries are laid out in groups.
int decide_row(Gub &g, int32_t i, const RowGroups &rg, bool *queued) {
  // The tests run from strongest to weakest, and the first that acts ends the visit, because the
  // group data in rg describes the row as it was before.
  PresolveState *ps = g.ps;
  const char sense = ps->sense[i];
  const double b = ps->rhs[i];
  const RowActivity &act = ps->activity[i];
  // Without a group the bounds are just the plain activity bounds, so only the switch test for
  // two-entry inequalities is tried.
  if (rg.G == 0) {
    if (ps->row_count[i] == 2 && sense != 'E') {
      int dropped = 0;
      return mippregub_shared_switch_row(g.env, ps, i, g.h0, g.h1, &g.marks, &dropped);
    }
    return 0;
  }
  // Redundancy.
  if ((sense == 'L' && act.max_inf == 0 && b + 1e-10 > rg.Lmax) ||
      (sense == 'G' && act.min_inf == 0 && rg.Lmin > b - 1e-10))
    return drop_row(g, i);
  // Substitution comes before the infeasibility and forcing tests and checks by itself that the
  // implied range fits.
  if (sense == 'E') {
    bool done = false;
    const int s = try_substitute(g, i, rg, &done);
    if (s != 0 || done) return s;
  }
  // Infeasibility.
  if (((sense == 'L' || sense == 'E') && act.min_inf == 0 && rg.Lmin > b + g.t_inf) ||
      ((sense == 'G' || sense == 'E') && act.max_inf == 0 && rg.Lmax < b - g.t_inf)) {
    if (messages_on(g.env, ps)) {
      char buf[32];
      message_printf(g.env, env_results_channel(g.env),
                     "Implied bounds make row '%.255s' infeasible.\n", row_name(ps, i, buf));
    }
    // 1117 is the infeasible status, also returned by apply_bound. It ends the pass.
    return 1117;
  }
  // Forcing.
  if ((sense == 'L' || sense == 'E') && act.min_inf == 0 && rg.Lmin > b - 1e-10) {
    force_row(g, i, rg, false);
    return 0;
  }
  if ((sense == 'G' || sense == 'E') && act.max_inf == 0 && rg.Lmax < b + 1e-10) {
    force_row(g, i, rg, true);
    return 0;
  }
  bool bound_changed = false;
  if (g.bound_on) {
    if ((sense == 'L' || sense == 'E') && act.min_inf == 0) bound_changed |= bound_side(g, i, rg, 0);
    if ((sense == 'G' || sense == 'E') && act.max_inf == 0) bound_changed |= bound_side(g, i, rg, 1);
    // A row that gave new bounds skips the coefficient step in this visit. It is also not queued,
    // as the queue takes only rows whose coefficients changed.
    if (bound_changed) {
      g.cls[i] = 0;
      return 0;
    }
  }
  if (g.coef_on && coef_step(g, i, rg)) *queued = true;
  return 0;
}

// ---- Rows to examine and bound application ------------------------------------------

// The changed rows and the active rows sharing a column with them, each
// once, through the presolve service; false (every row) when it declines,
// *status 1001 when its scratch cannot be had.
bool touched_rows(Gub &g, int32_t *list, int32_t *count, int *status) {
  *count = 0;
  return presolve_collect_changed_rows(g.ps, list, count, g.clock, status);
}

bool in_short_equality(const PresolveState *ps, int32_t j) {
  // Only columns with fewer than four active entries count as short.
  if (ps->col_count0[j] >= 4) return false;
  for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
    const int32_t r = ps->col_rowidx[k];
    if (ps->row_count[r] > 0 && ps->sense[r] == 'E') return true;
  }
  return false;
}

// Sets one bound through the presolve service; the change is counted in the
// round's count (posted at the end of the round), not by the service.
void set_bound(Gub &g, int32_t j, char side, double x) {
  presolve_set_column_bound(g.ps, j, side, g.clock, x);
  --g.ps->bounds_tightened;
}

int apply_bound(Gub &g, int32_t j) {
  PresolveState *ps = g.ps;
  // The column may have been removed after its bound was proposed.
  if (!active_col(ps, j)) return 0;
  double lo = g.nlb[j], hi = g.nub[j];
  const double l = ps->lb[j], u = ps->ub[j];
  if (!is_continuous(ps, j)) {
    // Rounds inward, but forgives t_int: a lower bound of 2.3 becomes 3, while 2.000001 becomes 2.
    if (lo > -kInf) lo = std::ceil(lo - g.t_int);
    if (hi < kInf) hi = std::floor(hi + g.t_int);
  }
  if (lo - hi > g.t_f) {
    if (messages_on(g.env, ps) && j < ps->orig_ncols_full) {
      char buf[32];
      message_printf(g.env, env_results_channel(g.env), "Bound infeasibility column '%.255s'.\n",
                     col_name(ps, j, buf));
    }
    return 1117;
  }
  // Also catches bounds crossed by no more than t_f. The second test weighs the gap by the
  // column's largest coefficient: a gap of 5e-11 is closed for a coefficient of 1 but not for 100.
  if (hi - lo < 1e-10 && (hi - lo < 1e-13 || (hi - lo) * preutil_column_max_coef(ps, j) < 1e-10)) {
    set_bound(g, j, 'L', lo);
    set_bound(g, j, 'U', lo);
    ++g.nbounds;  // the fixing is one bound change
    int s = preutil_fix_column(g.env, ps, j, lo);
    if (s == 0) s = presolve_fix_column_at_bound(g.env, ps, j, 0);
    return s;
  }
  // Gains within t_int are not worth a change to the model. The proposal stays in nlb and nub.
  if (lo <= l + g.t_int && hi >= u - g.t_int) return 0;
  if (g.first_round && in_short_equality(ps, j)) return 0;
  bool changed = false;
  if (lo > l + g.t_int) {
    set_bound(g, j, 'L', lo);
    changed = true;
    ++g.nbounds;
  }
  if (hi < u - g.t_int) {
    set_bound(g, j, 'U', hi);
    changed = true;
    ++g.nbounds;
  }
  if (changed) presolve_mark_changed(ps, j, 1, 0, g.clock);
  return 0;
}

// Recomputes row activities after a round that changed bounds or
// coefficients: the pending changed rows when they are few, else all rows.
void refresh_activities(Gub &g) {
  PresolveState *ps = g.ps;
  const PresolveChangeLists &c = ps->changes;
  const int32_t *rl = c.track_mode == 1 ? c.rows1_list : c.rows2_list;
  const int32_t nr = c.track_mode == 1 ? c.rows1_count : c.rows2_count;
  // Refreshing single rows is chosen when at most half of all rows are listed, such as 50 of 100.
  if (g.list_mode && rl != nullptr && 2 * int64_t(nr) <= g.m) {
    for (int32_t t = 0; t < nr; ++t) {
      const int32_t i = rl[t];
      if (i >= 0 && i < g.m && ps->row_count[i] > 0) mippregub_refresh_row_activity(ps, i, g.clock);
    }
    return;
  }
  preutil_row_activities(ps, g.clock);
}

int alloc_gub(Gub &g) {
  Allocator *a = g.env->allocator;
  const int32_t m = g.m, n = g.n;
  PresolveState *ps = g.ps;
  // build_index enters each stored column entry at most once, so this count is enough for clist.
  int64_t nnz = 0;
  for (int32_t j = 0; j < n; ++j) nnz += ps->col_end[j] - ps->col_start[j];
  // Zeroed because rows left out of classification in list mode must read as unclassified.
  g.cls = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  g.cs = alloc_n<int64_t>(a, n);
  g.ce = alloc_n<int64_t>(a, n);
  g.clist = alloc_n<int32_t>(a, nnz);
  g.nlb = alloc_n<double>(a, n);
  g.nub = alloc_n<double>(a, n);
  g.h0 = alloc_n<SwitchLink *>(a, n);
  g.h1 = alloc_n<SwitchLink *>(a, n);
  g.links = alloc_n<SwitchLink>(a, 2 * int64_t(m));
  g.overlap = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  g.listed = static_cast<int8_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), 1));
  g.touched = alloc_n<int32_t>(a, m);
  g.cand = alloc_n<int32_t>(a, m);
  g.dense = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  g.epos = alloc_n<int32_t>(a, n);
  if (g.epos != nullptr)
    for (int32_t j = 0; j < n; ++j) g.epos[j] = -1;
  g.ecol = alloc_n<int32_t>(a, n);
  g.eid = alloc_n<int32_t>(a, n);
  g.ecoef = alloc_n<double>(a, n);
  g.gJ = alloc_n<int32_t>(a, n);
  // One more slot than columns, for the end marker when each column forms its own group.
  g.gbegin = alloc_n<int32_t>(a, int64_t(n) + 1);
  g.gmin = alloc_n<double>(a, n);
  g.gmax = alloc_n<double>(a, n);
  g.gbase = alloc_n<double>(a, n);
  g.contrib = alloc_n<double>(a, n);
  g.queue = alloc_n<int32_t>(a, m);
  g.tcols = alloc_n<int32_t>(a, n);
  g.tflag = static_cast<int8_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), 1));
  if (markset_create(g.env, &g.marks, n) != 0) return 1001;
  if (!g.cls || !g.cs || !g.ce || !g.clist || !g.nlb || !g.nub || !g.h0 || !g.h1 || !g.links ||
      !g.overlap || !g.listed || !g.touched || !g.cand || !g.dense || !g.epos || !g.ecol || !g.eid ||
      !g.ecoef || !g.gJ || !g.gbegin || !g.gmin || !g.gmax || !g.gbase || !g.contrib || !g.queue ||
      !g.tcols || !g.tflag)
    return 1001;
  return 0;
}

int run_pass(Gub &g, double *effort) {
  PresolveState *ps = g.ps;
  ZLVENV *env = g.env;
  // The effort stop weighs the reductions of the whole call, the rows the
  // switch tests drop during classification among them.
  const int32_t cols0 = ps->cols_removed, rows0 = ps->rows_removed;
  const int64_t bounds0 = ps->bounds_tightened, coefs0 = ps->coefs_modified;
  int s = alloc_gub(g);
  if (s != 0) return s;
  // The links come before classification, which already needs them for two-entry rows.
  mippregub_collect_switch_links(env, ps, g.h0, g.h1, g.links, nullptr, nullptr, nullptr);
  int32_t *rows = nullptr;
  if ((s = preutil_borrow_work(env, ps, &rows)) != 0) return s;
  int32_t nrows_list = 0;
  // rows is borrowed scratch and has to be returned on every way out from here on.
  g.list_mode = touched_rows(g, rows, &nrows_list, &s);
  if (s != 0) {
    preutil_return_work(env, ps, &rows);
    return s;
  }
  if (!g.list_mode) {
    nrows_list = g.m;
    for (int32_t i = 0; i < g.m; ++i) rows[i] = i;
  }
  // Classification.
  int32_t nclass = 0;
  for (int32_t t = 0; t < nrows_list && s == 0; ++t) {
    const int32_t i = rows[t];
    int32_t w = 0;
    s = classify_row(g, i, &w);
    // The switch test may have dropped the row, in which case it gets no class.
    if (s == 0 && ps->row_count[i] > 0) {
      g.cls[i] = w;
      nclass += w != 0;
    }
  }
  // Without a cover no row can gain from grouping, so the pass ends here.
  if (s != 0 || nclass == 0) {
    preutil_return_work(env, ps, &rows);
    detclock_charge(g.clock, g.work);
    return s;
  }
  // Built only after all rows are classified, as it stores just the rows with a class.
  build_index(g);
  if ((s = mippregub_switch_clique_rows(env, ps, g.h0, g.cs, g.ce, g.clist, g.cls, &g.marks)) != 0) {
    preutil_return_work(env, ps, &rows);
    return s;
  }
  int64_t colnnz = 0;
  for (int32_t j = 0; j < g.n; ++j)
    if (active_col(ps, j)) colnnz += ps->col_count0[j];
  // The work unit for the stop test and for *effort. One million active entries give 1.1e9.
  const double B = 1000.0 * double(colnnz) + 1e8;
  const uint64_t work0 = g.work;
  // New-bound arrays. The bound application runs over the touched
  // columns (in list mode the columns of the listed rows, else every
  // column), and over any other column a row proposed a bound for.
  g.ntcols = 0;
  for (int32_t j = 0; j < g.n; ++j) {
    g.nlb[j] = ps->lb[j];
    g.nub[j] = ps->ub[j];
  }
  if (g.list_mode) {
    for (int32_t t = 0; t < nrows_list; ++t) {
      const int32_t i = rows[t];
      for (int64_t p = ps->row_start[i]; p < ps->row_end[i]; ++p)
        if (ps->row_colidx[p] >= 0 && ps->row_colidx[p] < g.n) touch(g, ps->row_colidx[p]);
      g.work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    }
  } else {
    for (int32_t j = 0; j < g.n; ++j) touch(g, j);
  }
  // This first part of tcols is kept for all rounds. Columns added after it last for one round.
  const int32_t ntouched = g.ntcols;
  const bool effort_stop = (zlvparams_int_or(env, 1159, 0) & 2) == 0;
  int32_t examined = 0;
  bool stopped = false;
  // The borrowed row list is reused for the queue of the next round.
  int32_t *list = rows;
  int32_t nlist = nrows_list;
  for (int32_t round = 0; round < 10 && s == 0; ++round) {
    g.nqueue = 0;
    for (int32_t t = 0; t < nlist && s == 0; ++t) {
      const int32_t i = list[t];
      if (ps->row_count[i] <= 1) continue;
      const int32_t w = g.cls[i];
      // GUB rows serve as covers and are not examined themselves; cardinality rows are both.
      if (w != 0 && !is_card(w)) continue;
      const RowActivity &act = ps->activity[i];
      if (act.min_inf != 0 && act.max_inf != 0) continue;
      if (effort_stop) {
        const double dC = ps->cols_removed - cols0, dR = ps->rows_removed - rows0;
        const double dB = double(ps->bounds_tightened - bounds0 + g.nbounds);
        const double dK = double(ps->coefs_modified - coefs0 + g.ncoefs);
        // The allowance grows with success per examined row. With no reductions it starts at 1.1
        // and is down to 0.2 after nine rows; one removed column at that point lifts it to 4.2. It
        // is capped at 10.
        const double f =
            std::min(10.0, (40 * dC + 1 + 20 * dR + 10 * dB + dK) / (examined + 1) + 0.1);
        if (double(g.work - work0) > f * B) {
          // The stop ends only the scan: bounds already proposed are still applied below.
          stopped = true;
          break;
        }
      }
      ++examined;
      bool queued = false;
      s = examine_row(g, i, &queued);
      if (s == 0 && queued) g.queue[g.nqueue++] = i;
    }
    if (s != 0) break;
    // Bound application.
    for (int32_t t = 0; t < g.ntcols && s == 0; ++t) s = apply_bound(g, g.tcols[t]);
    g.work += uint64_t(g.ntcols);
    // Clearing these flags lets a later round enter the columns again.
    for (int32_t t = ntouched; t < g.ntcols; ++t) g.tflag[g.tcols[t]] = 0;
    g.ntcols = ntouched;
    if (s != 0) break;
    ps->bounds_tightened += g.nbounds;
    ps->coefs_modified += g.ncoefs;
    // The next round reads row activities, which must match the bounds and coefficients just
    // changed.
    if (g.nbounds != 0 || g.ncoefs != 0) refresh_activities(g);
    g.nbounds = g.ncoefs = 0;
    if (stopped || g.nqueue == 0) break;
    // The queue becomes the next round's list (in place of the row list).
    std::memcpy(list, g.queue, sizeof(int32_t) * size_t(g.nqueue));
    nlist = g.nqueue;
  }
  preutil_return_work(env, ps, &rows);
  // Tighter bounds can settle columns of the quadratic objective (and
  // empty ones).
  if (s == 0 && ps->bounds_tightened > bounds0 && !preutil_skips(ps->mask2, PRESKIP2_QUADRATIC))
    s = qppreso_reduce(env, nullptr, ps);
  if (effort != nullptr) *effort += double(g.work) / B;
  detclock_charge(g.clock, g.work);
  return s;
}

}  // namespace

int mippregub_reduce(ZLVENV *env, ZLVLP *lp, int first_round, double *effort) {
  if (env == nullptr || lp == nullptr || lp->presolve == nullptr || lp->presolve->ctype == nullptr)
    return 0;
  PresolveState *ps = lp->presolve;
  // Value-initialised so that free_gub meets null pointers and not garbage after a partial
  // allocation.
  Gub g{};
  g.env = env;
  g.ps = ps;
  g.clock = clock_of(env);
  g.first_round = first_round != 0;
  g.m = ps->nrows;
  g.n = ps->ncols;
  g.t_f = ps->feas_tol;
  g.t_inf = 100 * g.t_f;
  g.t_int = std::max(ps->int_tol, 1e-5);
  const int32_t p1138 = zlvparams_int_or(env, 1138, 5);
  const int32_t p1159 = zlvparams_int_or(env, 1159, 0);
  // Cardinality classes are tried when the model has integer or other such columns, or when a
  // parameter bit asks for them, unless the mask skips them.
  g.card_on = !preutil_skips(ps->mask3, PRESKIP3_CARDINALITY) &&
              (ps->num_integer > 0 || ps->num_other_columns > 0 || (p1138 & 2) != 0 ||
               (p1159 & 1) != 0);
  g.bound_on = ps->bound_strength != 0;
  g.coef_on = ps->coeff_reduce != 0;
  g.allint_on = g.coef_on && (p1138 & 4) != 0 && !preutil_skips(ps->mask3, PRESKIP3_GUB_ALL_INTEGER);
  if (g.m == 0 || g.n == 0) return 0;
  const int s = run_pass(g, effort);
  // Frees the arrays on success and on failure alike, so run_pass can return at any point.
  free_gub(g);
  // A full recomputation at the end, because the refresh inside the rounds may have covered only
  // the listed rows.
  if (s == 0) preutil_row_activities(ps, g.clock);
  return s;
}
