// Counting columns: a zero-cost integer column x in one equality row with
// binaries of unit coefficient and opposite sign counts the binaries that
// are 1. Inequality rows over those binaries and the columns they switch
// say how many must be 1, which raises x's lower bound; on the way they can
// give variable lower bounds y >= L·z, added as two-entry rows.
#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Works out how many binaries of a counting row have to be 1 and turns that into column bounds and
// two-entry rows. mippregub_counting_columns gathers records through counting_row, builds the
// switch links that pair binaries with the columns they switch, and then scans the inequality rows
// of each record's probe binary. Findings collect in the arrays of CountWork; bounds are raised,
// and then rows added, once the last record has been scanned. After the first successful
// allocation, each exit goes through free_work.
inline bool active_col(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }
inline bool is_binary(const PresolveState *ps, int32_t j) { return ps->ctype[j] == 'B'; }
inline bool is_continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}
inline bool near_int(double v, double tol) { return std::fabs(v - std::round(v)) <= tol; }
inline bool free_binary(const PresolveState *ps, int32_t j) {
  return active_col(ps, j) && is_binary(ps, j) && ps->lb[j] < 0.5 && ps->ub[j] > 0.5;
}

// Ties a counted column x to its equality row and to p, the binary whose column is scanned for
// inequality rows.
struct CountRecord {
  int32_t row, x, p;
};

// Scratch for one call. Most arrays are indexed by column, but bins, yc, ysw and pi are indexed by
// position within the inequality row being read. m1 marks the record's binaries, m2 the switches
// already paired in that row.
struct CountWork {
  ZLVENV *env;
  CountRecord *rec;
  SwitchLink **h0, **h1, *links;
  double *impl, *raised, *newlb, *alpha, *pi;
  int32_t *partner, *swof, *bins, *yc, *ysw;
  MarkSet m1, m2;
};

// Also runs on a partly built CountWork, for instance when rec is the one array allocated, so the
// struct must be zeroed before its first use.
void free_work(CountWork &w) {
  Allocator *a = w.env->allocator;
  zlvsys_free(a, &w.rec);
  zlvsys_free(a, &w.h0);
  zlvsys_free(a, &w.h1);
  zlvsys_free(a, &w.links);
  zlvsys_free(a, &w.impl);
  zlvsys_free(a, &w.raised);
  zlvsys_free(a, &w.newlb);
  zlvsys_free(a, &w.alpha);
  zlvsys_free(a, &w.pi);
  zlvsys_free(a, &w.partner);
  zlvsys_free(a, &w.swof);
  zlvsys_free(a, &w.bins);
  zlvsys_free(a, &w.yc);
  zlvsys_free(a, &w.ysw);
  markset_free(w.env, &w.m1);
  markset_free(w.env, &w.m2);
}

// The counting row of column x, or -1. *p: its binary with the fewest
// active entries.
int32_t counting_row(PresolveState *ps, int32_t x, int32_t *p, uint64_t *work) {
  const double m = std::floor(ps->ub[x] + 0.5);
  for (int64_t k = ps->col_start[x]; k < ps->col_end[x]; ++k) {
    const int32_t E = ps->col_rowidx[k];
    const int32_t J = ps->row_count[E];
    // The upper bound of x has to be below the number of binaries, J - 1, so that it limits how
    // many can be 1: with J = 4, a bound of 2 qualifies and 3 does not.
    if (J <= 2 || ps->sense[E] != 'E' || !(m < J - 1)) continue;
    const double cx = ps->col_value[k];
    // x = ±(sum of the binaries) exactly: the right-hand side must be 0
    // (an offset would shift the count the bounds below are derived for).
    if (std::fabs(ps->rhs[E]) > 1e-13 || std::fabs(std::fabs(cx) - 1.0) > 1e-13) continue;
    int32_t nonc = 0, live = 0;
    for (int64_t q = ps->row_start[E]; q < ps->row_end[E]; ++q) {
      const int32_t j = ps->row_colidx[q];
      if (!active_col(ps, j)) continue;
      ++live;
      if (!is_continuous(ps, j)) ++nonc;
    }
    *work += uint64_t(ps->row_end[E] - ps->row_start[E]);
    if (J - (is_continuous(ps, x) ? 1 : 0) != nonc || live != J) continue;
    *work += preutil_compact_row(ps, E);
    int32_t best = -1;
    for (int64_t q = ps->row_start[E]; q < ps->row_end[E]; ++q) {
      const int32_t j = ps->row_colidx[q];
      if (j == x) continue;
      // Opposite unit coefficients and a zero right-hand side make x equal to the sum of the
      // binaries. Giving up at once loses nothing, since the caller passes columns with a single
      // active entry.
      if (!is_binary(ps, j) || ps->col_count0[j] < 2 ||
          std::fabs(ps->row_value[q] + cx) > 1e-13)
        return -1;
      // A usable inequality row holds all the binaries of E, so scanning one binary's column finds
      // it, and the shortest column is the cheapest.
      if (best < 0 || ps->col_count0[j] < ps->col_count0[best]) best = j;
    }
    *p = best;
    return best >= 0 ? E : -1;
  }
  return -1;
}

// α·u of a switched column when usable in the bounds (else -1).
double switched_max(const PresolveState *ps, int32_t y, double alpha) {
  const double u = ps->ub[y];
  if (!(u > -1e-10 && u < 2100000.0)) return -1;
  const double v = alpha * u;
  if (!(v < 2.1e9) || !near_int(v, 1e-13)) return -1;
  return v;
}

}  // namespace

int mippregub_counting_columns(ZLVENV *env, ZLVLP *lp) {
  if (env == nullptr || lp == nullptr || lp->presolve == nullptr || lp->presolve->ctype == nullptr)
    return 0;
  PresolveState *ps = lp->presolve;
  DetClock *clock = clock_of(env);
  const int32_t n = ps->ncols, mrows = ps->nrows;
  if (ps->num_integer + ps->num_other_columns == 0 || n == 0 || mrows == 0) return 0;
  int32_t neq = 0, nineq = 0;
  for (int32_t i = 0; i < mrows; ++i) {
    if (ps->row_count[i] <= 0) continue;
    if (ps->sense[i] == 'E') ++neq;
    else ++nineq;
  }
  if (neq == 0 || nineq == 0) return 0;
  Allocator *a = env->allocator;
  CountWork w{};
  w.env = env;
  w.rec = alloc_n<CountRecord>(a, n);
  if (w.rec == nullptr) return 1001;
  uint64_t work = uint64_t(n) + uint64_t(mrows);
  int32_t nrec = 0;
  for (int32_t x = 0; x < n; ++x) {
    // A count of 1 means that x occurs in its equality row alone. The cap on the upper bound also
    // rules out infinite ones and lets the rounded bound fit an int32_t.
    if (ps->col_count0[x] != 1 || ps->obj[x] != 0.0 || is_binary(ps, x) || ps->lb[x] < 0 ||
        ps->ub[x] > 1073741824.0)
      continue;
    int32_t p = -1;
    const int32_t E = counting_row(ps, x, &p, &work);
    if (E >= 0) w.rec[nrec++] = CountRecord{E, x, p};
  }
  if (nrec == 0) {
    free_work(w);
    detclock_charge(clock, work);
    return 0;
  }
  w.h0 = alloc_n<SwitchLink *>(a, n);
  w.h1 = alloc_n<SwitchLink *>(a, n);
  w.links = alloc_n<SwitchLink>(a, 2 * int64_t(mrows));
  // impl starts at zero because the link collection only raises its entries.
  w.impl = static_cast<double *>(zlvsys_calloc(a, size_t(n), sizeof(double)));
  w.raised = alloc_n<double>(a, n);
  w.newlb = alloc_n<double>(a, n);
  w.alpha = alloc_n<double>(a, n);
  w.pi = alloc_n<double>(a, n);
  w.partner = alloc_n<int32_t>(a, n);
  w.swof = alloc_n<int32_t>(a, n);
  w.bins = alloc_n<int32_t>(a, n);
  w.yc = alloc_n<int32_t>(a, n);
  w.ysw = alloc_n<int32_t>(a, n);
  if (!w.h0 || !w.h1 || !w.links || !w.impl || !w.raised || !w.newlb || !w.alpha || !w.pi ||
      !w.partner || !w.swof || !w.bins || !w.yc || !w.ysw || markset_create(env, &w.m1, n) != 0 ||
      markset_create(env, &w.m2, n) != 0) {
    free_work(w);
    return 1001;
  }
  int32_t n0 = 0;
  mippregub_collect_switch_links(env, ps, w.h0, w.h1, w.links, w.impl, &n0, nullptr);
  if (n0 == 0) {
    free_work(w);
    detclock_charge(clock, work);
    return 0;
  }
  const int32_t limit = mippregub_switch_limit(env);
  // Starting raised at the bound the links already imply means that just a stronger one is
  // recorded and later becomes a row.
  for (int32_t j = 0; j < n; ++j) {
    w.raised[j] = w.impl[j];
    w.newlb[j] = ps->lb[j];
    w.swof[j] = -1;
  }
  bool raised_any = false;
  for (int32_t t = 0; t < nrec; ++t) {
    const int32_t E = w.rec[t].row, x = w.rec[t].x, p = w.rec[t].p;
    const int32_t J = ps->row_count[E];
    const int32_t m = int32_t(std::floor(ps->ub[x] + 0.5));
    markset_next_stamp(env, &w.m1);
    for (int64_t k = ps->row_start[E]; k < ps->row_end[E]; ++k)
      if (ps->row_colidx[k] != x) markset_test_and_mark(&w.m1, ps->row_colidx[k]);
    for (int64_t pk = ps->col_start[p]; pk < ps->col_end[p]; ++pk) {
      const int32_t R = ps->col_rowidx[pk];
      // The row must hold the J - 1 binaries and one switched column for each: 3 + 3 = 6 entries
      // for J = 4.
      if (ps->row_count[R] != 2 * J - 2 || ps->sense[R] == 'E') continue;
      const double f = ps->rhs[R];
      if (!near_int(f, 1e-13)) continue;
      // tau brings the row to >= form with a positive right-hand side r: -3z - 2y <= -6 becomes 3z
      // + 2y >= 6.
      const double tau = ps->sense[R] == 'L' ? -1.0 : 1.0;
      const double r = tau * f;
      if (!(r > 1e-10)) continue;
      markset_next_stamp(env, &w.m2);
      int32_t nb = 0, ny = 0;
      bool ok = true;
      for (int64_t k = ps->row_start[R]; k < ps->row_end[R] && ok; ++k) {
        const int32_t c = ps->row_colidx[k];
        if (!active_col(ps, c)) continue;
        const double al = tau * ps->row_value[k];
        if (!(al >= 1e-10) || !near_int(al, 1e-13)) {
          ok = false;
          break;
        }
        if (c != x && markset_marked(&w.m1, c)) {
          w.alpha[c] = al;
          w.partner[c] = -1;
          w.bins[nb++] = c;
          continue;
        }
        if (std::fabs(ps->lb[c]) > 1e-13) {
          ok = false;
          break;
        }
        int32_t sw = -1, seen = 0;
        // Takes the first link whose switch is a binary of this record and not yet paired in the
        // row, so two columns cannot claim the same switch.
        for (const SwitchLink *l = w.h0[c]; l != nullptr && seen < limit; l = l->next, ++seen) {
          if (markset_marked(&w.m1, l->sw) && !markset_marked(&w.m2, l->sw)) {
            sw = l->sw;
            break;
          }
        }
        if (sw < 0) {
          ok = false;
          break;
        }
        markset_test_and_mark(&w.m2, sw);
        w.alpha[c] = al;
        w.ysw[ny] = sw;
        w.yc[ny++] = c;
      }
      work += 3 * uint64_t(ps->row_end[R] - ps->row_start[R]);
      if (!ok) continue;
      for (int32_t q = 0; q < ny; ++q) {
        // Partners are known once the whole row is read; a switch outside
        // the row's binaries leaves its column's contribution uncounted.
        bool found = false;
        for (int32_t b = 0; b < nb; ++b)
          if (w.bins[b] == w.ysw[q]) {
            w.partner[w.bins[b]] = w.yc[q];
            found = true;
          }
        if (!found) ok = false;
      }
      if (!ok) continue;
      const int32_t k = nb;
      std::sort(w.bins, w.bins + nb, [&](int32_t u, int32_t v) { return w.alpha[u] > w.alpha[v]; });
      // Z becomes the most the binaries can add by themselves with at most m of them at 1, and l
      // the number used. If Z falls short of r, the switched columns have to supply the rest.
      int32_t l = 0;
      double Z = 0;
      while (l < m && l < k && Z < r) Z += w.alpha[w.bins[l++]];
      if (Z < r - 1e-10 && ny > 0) {
        double omega = 0;
        bool exists = true;
        for (int32_t q = 0; q < ny && exists; ++q) {
          const double v = switched_max(ps, w.yc[q], w.alpha[w.yc[q]]);
          if (v < 0) exists = false;
          else omega = std::max(omega, v);
        }
        // At most l switched columns can be nonzero, each adding at most omega. If one is on, the
        // other l - 1 cover at most (l - 1)·omega, so its own term must reach L. With three
        // binaries of coefficient 1, m = 2, r = 10 and omega = 5: Z = 2, the need of 8 lies
        // between 5 and 10, and L = 10 - 2 - 5 = 3.
        const double need = r - Z - 1e-10;
        if (exists && omega > 1e-10 && l * omega >= need && need > (l - 1) * omega) {
          const double L = r - Z - (l - 1) * omega;
          // The bound holds on the column's term α·y of the row, so the
          // column itself is bounded by L / α. It holds under the switch
          // y was read with in this row, which is kept with it: another
          // row may read y with another of its switches.
          for (int32_t q = 0; q < ny; ++q) {
            const int32_t y = w.yc[q];
            const double Ly = L / w.alpha[y];
            if (Ly > w.raised[y]) {
              w.raised[y] = Ly;
              w.swof[y] = w.ysw[q];
              raised_any = true;
            }
          }
        }
      }
      bool pairs = true;
      // pi is the most a binary at 1 can bring to the row, its own coefficient plus its partner's
      // largest term. At 0 it brings nothing, as the partner is then 0 too.
      for (int32_t b = 0; b < nb && pairs; ++b) {
        const int32_t bb = w.bins[b];
        double v = w.alpha[bb];
        if (w.partner[bb] >= 0) {
          const double y = switched_max(ps, w.partner[bb], w.alpha[w.partner[bb]]);
          if (y < 0) pairs = false;
          else v += y;
        }
        w.pi[b] = v;
      }
      if (!pairs) continue;
      std::sort(w.pi, w.pi + nb, [](double u, double v) { return u > v; });
      const int32_t cap = std::min(m, k);
      // d is the fewest binaries whose largest contributions reach r, stopping at cap. With pi =
      // 6, 6, 6, r = 10 and m = 2, the sum passes 10 at the second one, so x >= 2.
      int32_t d = 0;
      double sum = 0;
      while (d < cap && sum < r) sum += w.pi[d++];
      if (d > w.newlb[x]) w.newlb[x] = d;
    }
  }
  int status = 0;
  int64_t changes = 0;
  for (int32_t t = 0; t < nrec && status == 0; ++t) {
    const int32_t x = w.rec[t].x;
    // d is a whole number, so the margin of 0.5 filters out differences that are mere rounding.
    if (w.newlb[x] > ps->lb[x] + 0.5)
      status = presolve_tighten_column_bounds(env, ps, x, -1, 0, &changes, w.newlb[x], ps->ub[x]);
  }
  ps->bounds_tightened += changes;
  if (status == 0 && raised_any) {
    int32_t nv = 0;
    for (int32_t y = 0; y < n; ++y) {
      if (!active_col(ps, y) || !(w.raised[y] > w.impl[y]) || w.swof[y] < 0) continue;
      // A recorded switch that is not a free binary gives no row: another
      // switch z' of y would not do, since y >= L·z' cuts off z' = 1 when the
      // recorded switch is held at 0 (y is then 0 whatever z' is).
      if (!free_binary(ps, w.swof[y])) continue;
      // yc is free for reuse here because the row scans are over; it now lists the columns that
      // get a new row.
      w.yc[nv++] = y;
    }
    if (nv > 0) {
      const int32_t first = ps->nrows;
      status = preutil_add_rows(env, ps, nv, 'L', 0.0);
      if (status == 0) status = preutil_grow_matrix(env, ps, 2 * int64_t(nv));
      if (status == 0) {
        // Writes -y + L·z <= 0, which is y >= L·z; with L = 3, z = 1 forces y to at least 3.
        // Setting row_start of the next row to this row's end chains the new rows, so they must be
        // filled in ascending order.
        for (int32_t q = 0; q < nv; ++q) {
          const int32_t i = first + q, y = w.yc[q];
          int64_t pos = ps->row_start[i];
          ps->row_colidx[pos] = y;
          ps->row_value[pos++] = -1.0;
          ps->row_colidx[pos] = w.swof[y];
          ps->row_value[pos++] = w.raised[y];
          ps->row_end[i] = pos;
          ps->row_start[i + 1] = pos;
          ps->row_count[i] = 2;
        }
        status = preutil_compact_rows(env, ps);
        for (int32_t q = 0; q < nv && status == 0; ++q)
          presolve_mark_changed(ps, first + q, 0, 0, clock);
      }
    }
  }
  detclock_charge(clock, work);
  free_work(w);
  return status;
}
