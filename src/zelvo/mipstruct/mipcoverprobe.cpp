/*
 * Tightens the global bounds of a MIP by finding covers in single rows. A row is relaxed to a
 * knapsack, and for a target bound the weights of the items that force it by staying out are added
 * up; once that sum exceeds the capacity, those items cannot all be in, so the bound holds.
 * clique_step and impl_step gather the sums in a shared Pass and workspace, and tighten then picks
 * the strongest provable bound before the sums are zeroed for the next pass. mipcoverprobe_run
 * feeds rows in from shortest to longest under a work budget and propagates what was found.
 * mipcoverprobe_disjunction works apart from this: it keeps only the bounds that all terms of an
 * either-or condition imply.
 */
#include "zelvo/mipstruct/mipcoverprobe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipknap.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Stands in for an exact zero in the value arrays, where 0 means "not touched yet". It is far
// below any tolerance used in the comparisons.
constexpr double kTiny = 1e-75;

// Grows an array to cap entries keeping the first used ones.
template <class T>
bool grow(ZLVENV *env, T **p, int64_t used, int64_t cap) {
  // The new block is obtained before the old one is released, so on failure *p still holds the old
  // array with its entries intact.
  T *q = static_cast<T *>(zlvsys_malloc(env->allocator, size_t(cap) * sizeof(T)));
  if (q == nullptr) return false;
  if (used > 0) std::memcpy(q, *p, size_t(used) * sizeof(T));
  zlvsys_free(env->allocator, p);
  *p = q;
  return true;
}

// Adds w to val[y] and lists y on its first touch, so that the end of the pass can zero just the
// entries it used instead of the whole array.
inline void add_value(double *val, int32_t y, double w, int32_t *touched, int32_t *ntouched, bool substitute) {
  if (val[y] == 0.0) touched[(*ntouched)++] = y;
  const double s = val[y] + w;
  // With substitute set, -5 + 5 is stored as kTiny rather than 0, so y still reads as touched and
  // is not listed a second time.
  val[y] = (s == 0.0 && substitute) ? kTiny : s;
}

// The per-row pass state shared by the steps.
struct Pass {
  CoverProbeWorkspace *ws;
  const CliqueTable *ct;
  ImplicationTable *impl;
  // lower and upper need n entries, not ncols, because impl_step and tighten index them by
  // implication targets.
  const double *lower;
  const double *upper;
  // Implication targets may be any index below n, which includes those past the columns; clique
  // literals are kept below ncols.
  int32_t n;
  int32_t ncols;
  int32_t nlow = 0, nhigh = 0;  // touched counts
  // C is the knapsack capacity. A sum proves something only when it exceeds C + eps.
  double C = 0, eps = 0;
  // V is the largest sum credited through cliques and M the largest credited through implications.
  // Both start at 0 and are compared with N to decide whether a further item can still lead to a
  // result.
  double V = 0, M = 0;
  uint64_t work = 0;
};

// Takes item u as staying out and credits its weight to each column value that a clique then
// forces. N is the lowest useful sum: an entry at or below N cannot pass capacity even if u and
// every later item were credited to it.
void clique_step(Pass &p, int32_t u, double N) {
  CoverProbeWorkspace *ws = p.ws;
  const int32_t c = ws->item_columns[u];
  const double w = ws->weights[u];
  const int32_t f = ws->complemented[u];
  // The item's own column: for uncomplemented c of weight 5, low_values[c] goes from -5 to 0
  // (stored as kTiny) and high_values[c] from 0 to 5. Assuming c at one uses 5 units of capacity,
  // while assuming c at zero uses none.
  add_value(ws->low_values, c, w, ws->low_touched, &p.nlow, true);
  add_value(ws->high_values, c, w, ws->high_touched, &p.nhigh, true);
  // Non-consuming literal: c at zero for an uncomplemented item, at one otherwise.
  const int32_t polarity = f == 0 ? 1 : 0;  // mipcliq polarity: 0 at one, 1 at zero
  const int32_t cnt = mipcliq_view_litcount(p.ct, c, polarity);
  const int32_t *occ = mipcliq_view_occurrences(p.ct, c, polarity);
  // Marking c keeps its own literal, which is in every clique visited here, from being credited a
  // second time.
  ws->low_marks[c] = 1;
  if (cnt > 0) ws->high_marks[c] = 1;
  int32_t nlc = 0, nhc = 0;
  const double cap = p.C + p.eps;
  for (int32_t a = 0; a < cnt; ++a) {
    const int32_t s = occ[a];
    const int32_t len = mipcliq_view_length(p.ct, s);
    const int32_t *lits = mipcliq_view_literals(p.ct, s);
    p.work += 2 + uint64_t(len);
    for (int32_t b = 0; b < len; ++b) {
      const int32_t lit = lits[b];
      const int32_t y = mipcliq_literal_column(lit);
      if (y < 0 || y >= p.ncols || y >= p.n) continue;
      // At most one literal of a clique can be true and c's literal is taken as true, so the
      // others are false: a positive literal puts y at zero (high side), a negative one puts y at
      // one (low side).
      if (lit > 0) {
        double &hv = ws->high_values[y];
        // Skips y if another clique already credited it for this item, if it can no longer reach
        // capacity, if it is already past capacity and so proven, or if its upper bound is already
        // at zero.
        if (ws->high_marks[y] != 0 || hv <= N || hv > cap || p.upper[y] <= 0.5) continue;
        ws->high_credited[nhc++] = y;
        ws->high_marks[y] = 1;
        add_value(ws->high_values, y, w, ws->high_touched, &p.nhigh, true);
        // hv is a reference, so this reads the sum after add_value has changed it.
        p.V = std::max(p.V, hv);
      } else {
        double &lv = ws->low_values[y];
        if (ws->low_marks[y] != 0 || lv <= N || lv > cap || p.lower[y] >= 0.5) continue;
        ws->low_credited[nlc++] = y;
        ws->low_marks[y] = 1;
        add_value(ws->low_values, y, w, ws->low_touched, &p.nlow, true);
        p.V = std::max(p.V, lv);
      }
    }
  }
  // Marks last for one item only. Clearing them through the credited lists costs as much as was
  // credited, not n.
  for (int32_t a = 0; a < nlc; ++a) ws->low_marks[ws->low_credited[a]] = 0;
  for (int32_t a = 0; a < nhc; ++a) ws->high_marks[ws->high_credited[a]] = 0;
  ws->low_marks[c] = 0;
  ws->high_marks[c] = 0;
}

// Does for stored implications what clique_step does for cliques, but a target gets a bound b
// rather than a zero or one. Each credit is also recorded as a candidate, because tighten needs
// the single bounds and not just their summed weight. Returns nonzero if a candidate cannot be
// stored.
int impl_step(ZLVENV *env, Pass &p, int32_t u, double N) {
  CoverProbeWorkspace *ws = p.ws;
  const int32_t c = ws->item_columns[u];
  const double w = ws->weights[u];
  const int32_t f = ws->complemented[u];
  int32_t nlc = 0, nhc = 0;
  int32_t trig = 0, tv = 0, y = 0;
  char sense = 0;
  double b = 0;
  for (int64_t e = mipimpl_find(p.impl, c, f, &trig, &tv, &y, &sense, &b); e >= 0;
       e = mipimpl_next_by_trigger(p.impl, e, &trig, &tv, &y, &sense, &b)) {
    p.work += 2;
    // Entries with an infinite bound, or a trigger other than c at its non-consuming value f,
    // imply nothing here.
    if (trig != c || tv != f || y < 0 || y >= p.n || std::fabs(b) >= 1e75) continue;
    if (sense == 'L') {
      // There is no test against capacity as in clique_step: once y is past capacity, more items
      // can still help, since tighten may build a cover from those with stronger bounds.
      if (ws->low_marks[y] != 0 || ws->low_values[y] <= N || b <= p.lower[y] + 1e-6) continue;
      ws->low_credited[nlc++] = y;
      ws->low_marks[y] = 1;
      // The sign of the code holds the side and its size the index plus one, so that index 0 has a
      // sign too: y = 0 gives 1 for a lower bound and -1 for an upper bound.
      const int s = mipcoverprobe_add_candidate(env, ws, u, y + 1, b);
      if (s != 0) return s;
      add_value(ws->low_values, y, w, ws->low_touched, &p.nlow, false);
      p.M = std::max(p.M, ws->low_values[y]);
    } else {
      if (ws->high_marks[y] != 0 || ws->high_values[y] <= N || b >= p.upper[y] - 1e-6) continue;
      ws->high_credited[nhc++] = y;
      ws->high_marks[y] = 1;
      const int s = mipcoverprobe_add_candidate(env, ws, u, -y - 1, b);
      if (s != 0) return s;
      add_value(ws->high_values, y, w, ws->high_touched, &p.nhigh, false);
      p.M = std::max(p.M, ws->high_values[y]);
    }
  }
  for (int32_t a = 0; a < nlc; ++a) ws->low_marks[ws->low_credited[a]] = 0;
  for (int32_t a = 0; a < nhc; ++a) ws->high_marks[ws->high_credited[a]] = 0;
  return 0;
}

// Turns the recorded candidates into bounds. Candidates are grouped by target and side, and within
// a group the strongest bounds whose items together exceed capacity decide the result. It reads
// the value arrays, so it must run before the caller zeroes them.
int tighten(ZLVENV *env, Pass &p, const double *lattice, const char *state_types, double *lower, double *upper,
            int64_t *fixed, int64_t *tightened) {
  CoverProbeWorkspace *ws = p.ws;
  const double cap = p.C + p.eps;
  std::vector<int64_t> keep;
  for (int64_t k = 0; k < ws->cand_count; ++k) {
    const int32_t code = ws->cand_codes[k];
    // The sum covers all credits to this target and side; a group at or below capacity proves
    // nothing and is dropped whole.
    const double val = code > 0 ? ws->low_values[code - 1] : ws->high_values[-code - 1];
    if (val > cap) keep.push_back(k);
  }
  std::stable_sort(keep.begin(), keep.end(),
                   [&](int64_t a, int64_t b) { return ws->cand_codes[a] < ws->cand_codes[b]; });
  p.work += 2 * uint64_t(ws->cand_count);
  for (size_t g = 0; g < keep.size();) {
    size_t h = g;
    const int32_t code = ws->cand_codes[keep[g]];
    while (h < keep.size() && ws->cand_codes[keep[h]] == code) ++h;
    const bool low = code > 0;
    const int32_t y = low ? code - 1 : -code - 1;
    // Strongest bound first: descending for lower bounds, ascending for upper bounds.
    std::stable_sort(keep.begin() + int64_t(g), keep.begin() + int64_t(h), [&](int64_t a, int64_t b) {
      return low ? ws->cand_bounds[a] > ws->cand_bounds[b] : ws->cand_bounds[a] < ws->cand_bounds[b];
    });
    // Finds the shortest prefix that exceeds capacity. With cap 6, weights 4, 3, 5 and lower
    // bounds 9, 7, 2, the sum is 4 and then 7, so v is the second entry: one of the first two
    // items must stay out, and either one gives at least 7. If the recorded weights never exceed
    // cap, v stays on the weakest bound of the group.
    size_t v = h - 1;
    double sum = 0;
    for (size_t k = g; k < h; ++k) {
      sum += ws->weights[ws->cand_items[keep[k]]];
      if (sum > cap) {
        v = k;
        break;
      }
    }
    const bool column = y < p.ncols;
    double bstar = ws->cand_bounds[keep[v]];
    // The lattice is used only for indices below ncols; bounds of other targets are taken as they
    // are.
    if (column) bstar = low ? mipcoverprobe_round_up(lattice, y, bstar) : mipcoverprobe_round_down(lattice, y, bstar);
    if (low && bstar > lower[y] + 1e-10) {
      lower[y] = bstar;
      // A bound that meets or crosses the opposite one counts as a fixing. Crossed bounds are not
      // reported here; mipcoverprobe_run looks for them after propagation.
      if (bstar < upper[y] - 1e-10)
        ++*tightened;
      else
        ++*fixed;
    } else if (!low && bstar < upper[y] - 1e-10) {
      upper[y] = bstar;
      if (bstar > lower[y] + 1e-10)
        ++*tightened;
      else
        ++*fixed;
    }
    // A prefix of two or more items also gives a conditional bound. In the example above, if the
    // item of weight 3 is in, the item of weight 4 must stay out, so the stronger bound 9 holds
    // whenever that trigger is set.
    if (v > g && p.impl != nullptr) {
      double bp = ws->cand_bounds[keep[v - 1]];
      // The implication is stored only if it beats the new unconditional bound by more than 1e-4.
      if (low ? bp > bstar + 1e-4 : bp < bstar - 1e-4) {
        if (column) bp = low ? mipcoverprobe_round_up(lattice, y, bp) : mipcoverprobe_round_down(lattice, y, bp);
        const int32_t item = ws->cand_items[keep[v]];
        const int32_t trig = ws->item_columns[item];
        // The trigger value is the one at which the item uses capacity: one for an uncomplemented
        // item, zero for a complemented one.
        const int s = mipimpl_add(env, p.impl, lower, upper, trig, y, bp, state_types != nullptr ? state_types[y] : 'C',
                                  low ? 'L' : 'U', ws->complemented[item] == 0 ? 1 : 0, 0);
        if (s != 0) return s;
      }
    }
    p.work += 2 * uint64_t(h - g);
    g = h;
  }
  return 0;
}

}  // namespace

// ---- Workspace ----------------------------------------------------------------------

int mipcoverprobe_workspace_new(ZLVENV *env, CoverProbeWorkspace **slot) {
  *slot = static_cast<CoverProbeWorkspace *>(zlvsys_calloc(env->allocator, 1, sizeof(CoverProbeWorkspace)));
  return *slot == nullptr ? 1001 : 0;
}

// Makes room for n variables in one block cut into typed arrays, doubles first, then 32-bit
// integers, then bytes, so that each array is aligned for its type. Old contents are not kept.
int mipcoverprobe_workspace_reserve(ZLVENV *env, CoverProbeWorkspace *ws, int32_t n) {
  if (ws->capacity >= n) return 0;
  zlvsys_free(env->allocator, &ws->block);
  // Capacity drops to 0 before the allocation, so after a failure the workspace does not claim
  // arrays it no longer has.
  ws->capacity = 0;
  const uint64_t c = uint64_t(n > 0 ? n : 1);
  uint64_t bytes = 0;
  // The touched lists hold two entries per variable: a value credited
  // without the 1e-75 stand-in can return to exactly 0 and be recorded
  // again once (values only fall below 0 through the initial -w).
  if (!zlvsys_size_sum(&bytes, 4, sizeof(double), 4 * c, sizeof(int32_t), 8 * c, uint64_t(1), 2 * c + 64,
                       uint64_t(16), uint64_t(8)))
    return 1001;
  char *b = static_cast<char *>(zlvsys_malloc(env->allocator, bytes));
  if (b == nullptr) return 1001;
  ws->block = b;
  ws->weights = reinterpret_cast<double *>(b);
  ws->scores = ws->weights + c;
  ws->low_values = ws->scores + c;
  ws->high_values = ws->low_values + c;
  // The integer part has 8 * c entries: one c each for item_columns, low_credited, high_credited
  // and complemented, and two each for low_touched and high_touched. These offsets must match the
  // 8 * c in the size computation.
  auto *ip = reinterpret_cast<int32_t *>(ws->high_values + c);
  ws->item_columns = ip;
  ws->low_credited = ip + c;
  ws->high_credited = ip + 2 * c;
  ws->low_touched = ip + 3 * c;
  ws->high_touched = ip + 5 * c;
  ws->complemented = ip + 7 * c;
  ws->low_marks = reinterpret_cast<uint8_t *>(ip + 8 * c);
  ws->high_marks = ws->low_marks + c;
  // A pass relies on values and marks being zero at its start. low_values and high_values lie next
  // to each other, as do the marks, so one memset covers each pair.
  std::memset(ws->low_values, 0, sizeof(double) * 2 * c);
  std::memset(ws->low_marks, 0, 2 * c);
  ws->capacity = n;
  return 0;
}

void mipcoverprobe_workspace_free(ZLVENV *env, CoverProbeWorkspace **slot) {
  CoverProbeWorkspace *ws = *slot;
  if (ws == nullptr) return;
  zlvsys_free(env->allocator, &ws->block);
  zlvsys_free(env->allocator, &ws->cand_items);
  zlvsys_free(env->allocator, &ws->cand_codes);
  zlvsys_free(env->allocator, &ws->cand_bounds);
  zlvsys_free(env->allocator, slot);
}

// Appends to three parallel arrays that start at 1024 entries and double when full. Returns 1001
// when out of memory, with the count unchanged.
int mipcoverprobe_add_candidate(ZLVENV *env, CoverProbeWorkspace *ws, int32_t item, int32_t code, double bound) {
  if (ws->cand_count >= ws->cand_capacity) {
    const int64_t cap = ws->cand_capacity == 0 ? std::max<int64_t>(1024, ws->cand_count + 1)
                                               : std::max<int64_t>(2 * ws->cand_capacity, ws->cand_count + 1);
    if (!grow(env, &ws->cand_items, ws->cand_count, cap) || !grow(env, &ws->cand_codes, ws->cand_count, cap) ||
        !grow(env, &ws->cand_bounds, ws->cand_count, cap))
      return 1001;
    // Set only after all three arrays have grown. If one fails, the old capacity still describes
    // what every array can hold.
    ws->cand_capacity = cap;
  }
  ws->cand_items[ws->cand_count] = item;
  ws->cand_codes[ws->cand_count] = code;
  ws->cand_bounds[ws->cand_count++] = bound;
  return 0;
}

// Moves a lower bound up to the next value of the form step * k + offset. With step 2 and offset
// 1, 3.5 becomes 5, while 3.000001 stays at 3 because of the 1e-5 slack. A step of 0 or a
// magnitude of 1e20 or more leaves v unchanged.
double mipcoverprobe_round_up(const double *lattice, int32_t j, double v) {
  if (lattice == nullptr) return v;
  const double s = lattice[2 * j], o = lattice[2 * j + 1];
  if (s > 0 && std::fabs(v) < 1e20) return std::ceil((v - o) / s - 1e-5) * s + o;
  return v;
}

// Mirror of mipcoverprobe_round_up for upper bounds: with step 2 and offset 1, 4.5 becomes 3,
// while 4.999999 is taken as 5.
double mipcoverprobe_round_down(const double *lattice, int32_t j, double v) {
  if (lattice == nullptr) return v;
  const double s = lattice[2 * j], o = lattice[2 * j + 1];
  if (s > 0 && std::fabs(v) < 1e20) return std::floor((v - o) / s + 1e-5) * s + o;
  return v;
}

// ---- One row --------------------------------------------------------------------------

static int coverprobe_row_unguarded(ZLVENV *env, const CliqueTable *cliques, ImplicationTable *impl,
                                    const double *lattice, int32_t n, int32_t ncols, double rhs,
                                    const char *problem_types, const char *state_types, double *lower, double *upper,
                                    int64_t len, char sense, const int32_t *rc, const double *rv,
                                    CoverProbeWorkspace *ws, int64_t *fixed, int64_t *tightened) {
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  const int32_t *partner = mipimpl_get_data(impl);
  // The relaxation lists at most one item per row entry.
  std::vector<int32_t> kcols(size_t(len) + 1), kcomp(size_t(len) + 1);
  std::vector<double> kw(size_t(len) + 1);
  uint64_t work = 0;
  for (int pass = 0; pass < 2; ++pass) {
    // row <= rhs first, then -row <= -rhs.
    const int negate = pass;
    // A ranged row (rhs <= activity <= rhs + range) is relaxed on its
    // lower side only: its upper side is not rhs.
    if (negate == 1 && sense == 'L') continue;
    // So 'L' rows run only the first pass, 'G' and 'R' rows only the second, and the remaining
    // senses run both.
    if (negate == 0 && (sense == 'G' || sense == 'R')) continue;
    MipKnapsack ks{0, kcols.data(), kw.data(), kcomp.data(), 0.0};
    mipknap_relax_row_nomemo(env, partner, problem_types, lower, upper, ncols, rhs, len, rc, rv, negate, 0, 0,
                             ws->low_values, &ks);
    const int32_t K = ks.length;
    const double C = ks.rhs;
    work += uint64_t(len) + 1;
    // The clique scores below divide by C, and a knapsack without items has nothing to probe.
    if (K < 1 || C <= 1e-10) continue;
    const CliqueTable *ct = mipcliq_resolve(cliques);
    // Cliques are used only for knapsacks of at most 100 items and only with their occurrence
    // lists present; longer ones rely on implications alone.
    const bool clique_mode = ct != nullptr && ct->count >= 1 && ct->occ0 != nullptr && K <= 100;
    const bool have_impl = mipimpl_count(impl) > 0;
    if (!clique_mode && !have_impl) continue;
    // Item order.
    std::vector<int32_t> order(static_cast<size_t>(K));
    for (int32_t k = 0; k < K; ++k) {
      order[size_t(k)] = k;
      const int32_t pol = kcomp[size_t(k)] == 0 ? 1 : 0;
      // Lower scores come first, which favours heavy items in few cliques. With C = 10, weight 6
      // in 2 cliques scores 0.2 - 0.6 = -0.4 and comes after weight 5 in none, at -0.5.
      ws->scores[k] = clique_mode ? 0.1 * double(mipcliq_view_litcount(ct, kcols[size_t(k)], pol)) - kw[size_t(k)] / C
                                  : -kw[size_t(k)];
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return ws->scores[a] < ws->scores[b]; });
    // The knapsack's scratch (low values) is zero again; fill the pass arrays.
    for (int32_t k = 0; k < K; ++k) {
      const int32_t o = order[size_t(k)];
      ws->item_columns[k] = kcols[size_t(o)];
      ws->weights[k] = kw[size_t(o)];
      ws->complemented[k] = kcomp[size_t(o)];
    }
    ws->cand_count = 0;
    Pass p{ws, ct, impl, lower, upper, n, ncols};
    p.C = C;
    p.eps = eps;
    double total = 0;
    for (int32_t k = 0; k < K; ++k) {
      const int32_t c = ws->item_columns[k];
      // Each item's own column starts at minus its weight on the side where the item would be out,
      // because that weight is part of the remaining total but cannot count towards that side.
      total += ws->weights[k];
      if (ws->complemented[k] == 0)
        add_value(ws->low_values, c, -ws->weights[k], ws->low_touched, &p.nlow, false);
      else
        add_value(ws->high_values, c, -ws->weights[k], ws->high_touched, &p.nhigh, false);
    }
    // At the top of each turn, R + C is the weight of item u and all later ones, so an entry can
    // still exceed C + eps only if it is above N = eps - R. With weights 6, 5, 4 and C = 10, R
    // starts at 5; after the 6 it is -1 and N is about 1. If the total does not exceed C + eps, N
    // is not negative and the loop ends at once.
    double R = total - C;
    for (int32_t u = 0; u < K; ++u) {
      const double N = eps - R;
      if (clique_mode && p.V > N) {
        const bool follow = have_impl && p.M > N;
        R -= ws->weights[u];
        clique_step(p, u, N);
        if (follow) {
          const int s = impl_step(env, p, u, N);
          if (s != 0) return s;
        }
      } else if (have_impl && p.M > N) {
        // Implications go on alone once the clique sums are too small to matter, or when cliques
        // are not in use.
        R -= ws->weights[u];
        const int s = impl_step(env, p, u, N);
        if (s != 0) return s;
      } else {
        break;
      }
    }
    if (p.M > C + eps) {
      const int s = tighten(env, p, lattice, state_types, lower, upper, fixed, tightened);
      if (s != 0) return s;
    }
    for (int32_t a = 0; a < p.nlow; ++a) {
      const int32_t y = ws->low_touched[a];
      // Catches binaries proven by clique credits, which tighten does not see because it works
      // from recorded candidates only. The test on lower[y] avoids counting a column that is
      // already fixed.
      if (ws->low_values[y] > C + eps && state_types != nullptr && state_types[y] == 'B' && lower[y] < 0.5) {
        lower[y] = 1.0;
        ++*fixed;
      }
      // Resets the entry for the next pass. A column listed twice reads 0 on its second visit, so
      // it is not handled again.
      ws->low_values[y] = 0.0;
    }
    for (int32_t a = 0; a < p.nhigh; ++a) {
      const int32_t y = ws->high_touched[a];
      if (ws->high_values[y] > C + eps && state_types != nullptr && state_types[y] == 'B' && upper[y] > 0.5) {
        upper[y] = 0.0;
        ++*fixed;
      }
      ws->high_values[y] = 0.0;
    }
    work += p.work + uint64_t(K) * 4 + uint64_t(p.nlow + p.nhigh);
  }
  detclock_charge(detmt_env_clock(env), work);
  return 0;
}

// Checks the input, supplies a workspace if the caller passes none, and turns bad_alloc into 1001.
// Invalid sizes or column indices give 1003 before any bound is touched. The counts are written on
// failure too, since bounds changed before an error stay changed.
int mipcoverprobe_row(ZLVENV *env, const CliqueTable *cliques, ImplicationTable *impl, const double *lattice,
                      int32_t n, int32_t ncols, double rhs, const char *problem_types, const char *state_types,
                      double *lower, double *upper, int64_t len, char sense, const int32_t *rc, const double *rv,
                      CoverProbeWorkspace *ws, int64_t *out_fixed, int64_t *out_tightened) {
  int64_t f = 0, t = 0;
  CoverProbeWorkspace *own = nullptr;
  int s = 0;
  if (ncols < 0 || n < ncols || len < 0) s = 1003;
  for (int64_t p = 0; p < len && s == 0; ++p)
    if (rc[p] < 0 || rc[p] >= ncols) s = 1003;
  if (s == 0 && ws == nullptr) {
    s = mipcoverprobe_workspace_new(env, &own);
    if (s == 0) s = mipcoverprobe_workspace_reserve(env, own, n);
    ws = own;
  }
  if (s == 0 && ws->capacity < n) s = mipcoverprobe_workspace_reserve(env, ws, n);
  if (s == 0) {
    try {
      s = coverprobe_row_unguarded(env, cliques, impl, lattice, n, ncols, rhs, problem_types, state_types, lower,
                                   upper, len, sense, rc, rv, ws, &f, &t);
    } catch (const std::bad_alloc &) {
      s = 1001;
    }
  }
  // Only a workspace made here is released; one passed in stays with the caller, possibly
  // enlarged.
  if (own != nullptr) mipcoverprobe_workspace_free(env, &own);
  if (out_fixed != nullptr) *out_fixed = f;
  if (out_tightened != nullptr) *out_tightened = t;
  return s;
}

// ---- Driver -------------------------------------------------------------------------------

int mipcoverprobe_run(ZLVENV *env, ZLVLP *lp, MipSearchState *st, MipData *, MipWorkerContext *, int32_t level,
                      TimerRecord *stopwatch) {
  if (lp == nullptr || lp->lpdata == nullptr || st == nullptr || st->glb == nullptr || st->gub == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t ncols = d->cols, m = d->rows, n = ncols + m;
  const auto *rb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *re = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *ri = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *rv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (rb == nullptr || re == nullptr || ri == nullptr || rv == nullptr || st->prop_rows != m) return 0;
  // The caller's probing ran on this stopwatch and stopped it: it resumes,
  // so that the limits cover probing and cover probing together (a start
  // would clear what probing used).
  const bool started = stopwatch != nullptr && zeit_timer_is_running(stopwatch) == 0;
  if (started) {
    if (zeit_timer_is_valid(stopwatch) != 0)
      zeit_timer_resume(env, stopwatch);
    else
      zeit_timer_start(env, stopwatch);
  }
  const char *ptypes = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (ptypes == nullptr) ptypes = d->ctype;
  const char *stypes = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  std::vector<char> own_types;
  if (stypes == nullptr) {
    // Sized n rather than ncols because implication targets past the columns are looked up here
    // too; those keep type 'C'.
    own_types.assign(size_t(n), 'C');
    for (int32_t j = 0; j < ncols && ptypes != nullptr; ++j) own_types[size_t(j)] = ptypes[j];
    stypes = own_types.data();
  }
  bool all_binary = ptypes != nullptr;
  for (int32_t j = 0; j < ncols && all_binary; ++j) all_binary = ptypes[j] == 'B';
  auto *cliques = static_cast<CliqueTable *>(st->cliques);
  auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  // Tables built for other dimensions would give wrong indices, so they are left out and probing
  // goes on without them.
  if (impl != nullptr && (impl->ncols != ncols || impl->nrows != m)) impl = nullptr;
  if (cliques != nullptr && mipcliq_resolve(cliques)->ncols != ncols) cliques = nullptr;
  const VarLattice *lat = mipvargcd_state_table(st);
  const double *lattice = lat != nullptr && lat->count >= ncols ? lat->entries : nullptr;
  CoverProbeWorkspace *ws = nullptr;
  int s = mipcoverprobe_workspace_new(env, &ws);
  if (s == 0) s = mipcoverprobe_workspace_reserve(env, ws, n);
  if (s == 0 && cliques != nullptr) s = mipcliq_ensure_lists(env, mipcliq_resolve(cliques));
  int64_t fixed = 0, tightened = 0;
  DetClock *clock = detmt_env_clock(env);
  if (s == 0) {
    try {
      std::vector<int32_t> rows(static_cast<size_t>(m));
      for (int32_t i = 0; i < m; ++i) rows[size_t(i)] = i;
      // Short rows first, with ties in row order so that the sequence is the same on each run.
      std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) { return re[a] - rb[a] < re[b] - rb[b]; });
      const double mm = ncols;
      double B = 0;
      if (level <= 0)
        B = 100.0 * mm + 10000000.0;
      else if (level <= 2)
        B = 1000.0 * mm + 100000000.0;
      else
        B = 10000.0 * mm + 1000000000.0;
      const uint64_t start = clock->count;
      uint64_t last_test = 0;
      const double probetime = zlvparams_dbl_or(env, ZLV_PARAM_PROBETIME, 1e75);
      const double probedettime = zlvparams_dbl_or(env, ZLV_PARAM_PROBEDETTIME, 1e75);
      for (int32_t k = 0; k < m; ++k) {
        const int32_t r = rows[size_t(k)];
        const int64_t len = re[r] - rb[r];
        // Rows are sorted by length, so every later row is at least as long and the loop can end.
        if (all_binary && len > 100) break;
        const double ratio = (20.0 * double(fixed) + 1.0 + 5.0 * double(tightened)) / double(k + 1) + 0.1;
        // The budget grows with success. In the tenth row with nothing found the factor is 1/10 +
        // 0.1 = 0.2, so 20 percent of B; two fixings raise it to 41/10 + 0.1 = 4.2. The factor is
        // capped at 100.
        if (double(clock->count - start) > std::min(100.0, ratio) * B) break;
        // The stopwatch is read only after more than 10000000 units of counted work since the last
        // reading.
        if (probetime < 1e75 && stopwatch != nullptr && clock->count - last_test > 10000000) {
          if (zeit_elapsed(env, stopwatch) > probetime) break;
          last_test = clock->count;
        }
        if (probedettime < 1e75 && stopwatch != nullptr && zeit_ticks_elapsed(env, stopwatch) > probedettime) break;
        if (len == 0) continue;
        int64_t f = 0, t = 0;
        s = mipcoverprobe_row(env, cliques, impl, lattice, n, ncols, d->rhs[r], ptypes, stypes, st->glb, st->gub, len,
                              d->sense[r], ri + rb[r], rv + rb[r], ws, &f, &t);
        fixed += f;
        tightened += t;
        if (s != 0) break;
      }
    } catch (const std::bad_alloc &) {
      s = 1001;
    }
  }
  if (s == 0 && fixed + tightened > 0) {
    mipimpl_cleanup(env, impl);
    void *holder = nullptr;
    int infeasible = 0;
    int64_t changes = 0;
    // Mode 2 over every row and the incumbent's cutoff, quadratic
    // constraints and indicator triggers left out, no tick budget.
    const double cutoff = st->incumbent != nullptr ? mipincum_get_cutoff_locked(env, st->incumbent) : 1e75;
    s = mipminip_propagate_bounds_linear(env, lp, st->glb, st->gub, cutoff, &holder, &infeasible, &changes);
    mipminip_free_node_data(env, &holder);
    if (s == 0) {
      tightened += changes;
      // Crossed bounds mean that no point is left within the cutoff. The return code then depends
      // on whether the incumbent already holds a solution.
      for (int32_t j = 0; j < ncols && infeasible == 0; ++j)
        if (st->glb[j] > st->gub[j] + 1e-9) infeasible = 1;
      if (infeasible != 0) s = mipincum_has_solution(st->incumbent) != 0 ? 101 : 103;
    }
    if (s == 0 && zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2) != 0)
      message_printf(env, env_results_channel(env), "Cover probing fixed %lld vars, tightened %lld bounds.\n",
                     static_cast<long long>(fixed), static_cast<long long>(tightened));
  }
  mipimpl_cleanup(env, impl);
  mipcoverprobe_workspace_free(env, &ws);
  // Leaves the stopwatch stopped, as it was found.
  if (started) zeit_timer_stop(env, stopwatch);
  return s;
}

// ---- Disjunction -------------------------------------------------------------------------

static int disjunction_unguarded(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t d, const int32_t *cols,
                                 const double *vals, const char *kinds, int check, int32_t *llist, int32_t *ulist,
                                 int32_t *lstamp, int32_t *ustamp, double *lval, double *uval, int64_t *out_fixed,
                                 int64_t *out_tightened) {
  // Cleared first, so that the early returns below report no changes.
  if (out_fixed != nullptr) *out_fixed = 0;
  if (out_tightened != nullptr) *out_tightened = 0;
  if (lp == nullptr || lp->lpdata == nullptr || st == nullptr || st->glb == nullptr || d <= 0) return 0;
  const int32_t m = lp->lpdata->cols;
  const char *types = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (types == nullptr) types = lp->lpdata->ctype;
  if (types == nullptr) return 0;
  double *lb = st->glb, *ub = st->gub;
  const double eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  for (int32_t k = 0; k < d; ++k)
    if (cols[k] < 0 || cols[k] >= m) return 1003;
  if (check != 0) {
    for (int32_t k = 0; k < d; ++k) {
      const int32_t c = cols[k];
      const char kd = kinds[k];
      const bool bin = types[c] == 'B';
      const bool up = kd == '1' || kd == 'G';
      // If the current bounds already satisfy one term, the disjunction holds anyway and tells
      // nothing about the others.
      if (bin ? (up ? lb[c] >= 0.5 : ub[c] <= 0.5) : (up ? lb[c] >= vals[k] - eps : ub[c] <= vals[k] + eps)) return 0;
    }
  }
  std::vector<int32_t> a1, a2, a3, a4;
  std::vector<double> a5, a6;
  // Arrays the caller leaves out are replaced by local ones with m entries. Stamps passed in must
  // be zero on entry. All of these vectors are allocated before the first stamp is set, so a
  // bad_alloc from them leaves the caller's arrays as they were.
  if (llist == nullptr) llist = (a1.assign(size_t(m), 0), a1.data());
  if (ulist == nullptr) ulist = (a2.assign(size_t(m), 0), a2.data());
  if (lstamp == nullptr) lstamp = (a3.assign(size_t(m), 0), a3.data());
  if (ustamp == nullptr) ustamp = (a4.assign(size_t(m), 0), a4.data());
  if (lval == nullptr) lval = (a5.assign(size_t(m), 0.0), a5.data());
  if (uval == nullptr) uval = (a6.assign(size_t(m), 0.0), a6.data());
  int32_t nl = 0, nu = 0;
  uint64_t work = 0;
  const CliqueTable *ct = mipcliq_resolve(static_cast<CliqueTable *>(st->cliques));
  if (ct != nullptr && (ct->occ0 == nullptr || ct->ncols != m)) ct = nullptr;
  const auto *impl = static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  const bool have_impl = mipimpl_count(impl) > 0;
  // These tell the next term whether the one before it gathered zero/one fixings and general
  // bounds; a scan for a kind that was not gathered is skipped.
  bool literal_active = true, bound_active = true;
  for (int32_t k = 0; k < d; ++k) {
    bool lit_flag = false, bound_flag = false;
    auto stamp_low = [&](int32_t y, bool bound, double v) {
      // lstamp[y] counts the terms in a row that implied a lower bound on y. Term k goes on only
      // if all earlier terms did so, and after the first hit the stamp is k + 1, so y counts once
      // per term. Hence only term 0 can add to the list.
      if (lstamp[y] != k) return;
      if (k == 0) llist[nl++] = y;
      lstamp[y] = k + 1;
      // Only the weakest bound holds whichever term is true: terms giving 5, 3 and 7 leave 3.
      if (bound) lval[y] = k == 0 ? v : std::min(lval[y], v);
    };
    auto stamp_up = [&](int32_t y, bool bound, double v) {
      if (ustamp[y] != k) return;
      if (k == 0) ulist[nu++] = y;
      ustamp[y] = k + 1;
      if (bound) uval[y] = k == 0 ? v : std::max(uval[y], v);
    };
    const int32_t c = cols[k];
    const char kd = kinds[k];
    const bool up = kd == '1' || kd == 'G';
    if (types[c] == 'B') {
      if (up && lb[c] < 0.5) stamp_low(c, false, 1.0);
      if (!up && ub[c] > 0.5) stamp_up(c, false, 0.0);
      lit_flag = true;
      if (literal_active && ct != nullptr && ct->count > 0) {
        // The term's literal is true, so all other literals in its cliques are false, just as in
        // clique_step.
        const int32_t pol = up ? 0 : 1;
        const int32_t cnt = mipcliq_view_litcount(ct, c, pol);
        const int32_t *occ = mipcliq_view_occurrences(ct, c, pol);
        for (int32_t a = 0; a < cnt; ++a) {
          const int32_t len = ct->lengths[occ[a]];
          const int32_t *lits = ct->literals[occ[a]];
          work += uint64_t(len);
          for (int32_t b = 0; b < len; ++b) {
            const int32_t y = mipcliq_literal_column(lits[b]);
            if (y == c || y < 0 || y >= m) continue;
            if (lits[b] > 0 && ub[y] > 0.5) stamp_up(y, false, 0.0);
            if (lits[b] < 0 && lb[y] < 0.5) stamp_low(y, false, 1.0);
          }
        }
        lit_flag = true;
      }
      if (bound_active && have_impl) {
        int32_t trig = 0, tv = 0, y = 0;
        char sg = 0;
        double b = 0;
        const int32_t want = up ? 1 : 0;
        for (int64_t e = mipimpl_find(impl, c, want, &trig, &tv, &y, &sg, &b); e >= 0;
             e = mipimpl_next_by_trigger(impl, e, &trig, &tv, &y, &sg, &b)) {
          work += 2;
          if (trig != c || tv != want || y < 0 || y >= m || std::fabs(b) >= 1e75) continue;
          if (sg == 'L' && lb[y] < b - eps) stamp_low(y, true, b);
          if (sg == 'U' && ub[y] > b + eps) stamp_up(y, true, b);
        }
        bound_flag = true;
      }
    } else {
      const double v = vals[k];
      if (up && lb[c] < v - eps) stamp_low(c, true, v);
      if (!up && ub[c] > v + eps) stamp_up(c, true, v);
      bound_flag = true;
      if (literal_active && have_impl) {
        // c >= v contradicts implied upper bounds below v: their trigger is false.
        int32_t trig = 0, tv = 0, y = 0;
        char sg = 0;
        double w = 0;
        for (int64_t e = mipimpl_find(impl, c, up ? 0 : 1, &trig, &tv, &y, &sg, &w); e >= 0;
             e = mipimpl_next_by_target(impl, e, &trig, &tv, &y, &sg, &w)) {
          work += 2;
          if (y != c || trig < 0 || trig >= m || std::fabs(w) >= 1e75) continue;
          // Works by contradiction: for the term c >= 5, an entry saying "trigger at one gives c
          // <= 3" means the trigger cannot be one, so it goes to zero. An entry with trigger value
          // zero puts the trigger at one instead.
          if (up ? !(sg == 'U' && w < v - eps) : !(sg == 'L' && w > v + eps)) continue;
          if (tv == 1 && ub[trig] > 0.5) stamp_up(trig, false, 0.0);
          if (tv == 0 && lb[trig] < 0.5) stamp_low(trig, false, 1.0);
        }
        lit_flag = true;
      }
    }
    if (!lit_flag && !bound_flag) break;
    literal_active = lit_flag;
    bound_active = bound_flag;
  }
  int64_t fixed = 0, tightened = 0;
  // A lattice table that does not cover every column is not read: its
  // entries beyond its count are stale.
  const VarLattice *lat = mipvargcd_state_table(st);
  const double *lattice = lat != nullptr && lat->count >= m ? lat->entries : nullptr;
  for (int32_t a = 0; a < nl; ++a) {
    const int32_t y = llist[a];
    // Only a stamp equal to d shows that all terms implied the bound; a smaller one means some
    // term did not.
    if (lstamp[y] == d) {
      const bool bin = types[y] == 'B';
      const double u = mipcoverprobe_round_up(lattice, y, bin ? 1.0 : lval[y]);
      if (u > lb[y] + 1e-10) {
        lb[y] = u;
        if (bin || u >= ub[y] - 1e-10)
          ++fixed;
        else
          ++tightened;
      }
    }
    // Done for every listed column, whether or not its bound changed, so the caller can pass the
    // same arrays again.
    lstamp[y] = 0;
  }
  for (int32_t a = 0; a < nu; ++a) {
    const int32_t y = ulist[a];
    if (ustamp[y] == d) {
      const bool bin = types[y] == 'B';
      const double u = mipcoverprobe_round_down(lattice, y, bin ? 0.0 : uval[y]);
      if (u < ub[y] - 1e-10) {
        ub[y] = u;
        if (bin || u <= lb[y] + 1e-10)
          ++fixed;
        else
          ++tightened;
      }
    }
    ustamp[y] = 0;
  }
  work += uint64_t(nl + nu) + uint64_t(d);
  detclock_charge(detmt_env_clock(env), work);
  if (out_fixed != nullptr) *out_fixed = fixed;
  if (out_tightened != nullptr) *out_tightened = tightened;
  return 0;
}

// Tightens the global bounds with what all d terms have in common, where at least one term must
// hold. Kinds '1' and 'G' raise cols[k] and other kinds lower it; vals[k] is the bound for columns
// that are not binary. Returns 1003 for a column out of range and 1001 when memory runs out.
int mipcoverprobe_disjunction(ZLVENV *env, ZLVLP *lp, MipSearchState *st, int32_t d, const int32_t *cols,
                              const double *vals, const char *kinds, int check, int32_t *llist, int32_t *ulist,
                              int32_t *lstamp, int32_t *ustamp, double *lval, double *uval, int64_t *out_fixed,
                              int64_t *out_tightened) {
  try {
    return disjunction_unguarded(env, lp, st, d, cols, vals, kinds, check, llist, ulist, lstamp, ustamp, lval, uval,
                                 out_fixed, out_tightened);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
