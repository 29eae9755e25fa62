// Stamped marks, switch links and the rows that switches make redundant:
// when two columns of a row are never nonzero together, the row's activity
// is bounded by its largest single term.
#include "zelvo/mipstruct/mippregub.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/prework.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using prework::alloc_n;
using prework::clock_of;

// Learns from two-entry rows which binaries force a column to 0, then removes rows that hold
// because at most one of their columns can be nonzero. mippregub_collect_switch_links must run
// first, since it fills the per-column lists heads0 and heads1 that the row tests follow. Those
// tests prove exclusion with stamped marks, compare the right-hand side with the row's extreme
// single term, and hand redundant rows to drop_row. The row activity kernel at the end does not
// use the links.
constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;  // 1 - 3 * 2^-53
constexpr double kUp = 1.0000000000000002;    // 1 + 2^-52

inline bool active_col(const PresolveState *ps, int32_t j) { return ps->col_count0[j] > 0; }
inline bool is_binary(const PresolveState *ps, int32_t j) { return ps->ctype[j] == 'B'; }
inline bool is_continuous(const PresolveState *ps, int32_t j) {
  return ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

int drop_row(ZLVENV *env, PresolveState *ps, int32_t row) {
  return presolve_drop_vector(env, ps, ps->row_start, ps->row_end, ps->row_colidx, ps->row_count,
                              ps->col_count0, row, 0, 1);
}

// Largest and smallest single term of the entries (zero coefficients left
// out); the flags say that side is unbounded.
void single_terms(const PresolveState *ps, const int32_t *cols, const double *coefs,
                  int32_t count, double *F, bool *F_inf, double *S, bool *S_inf) {
  *F = -1e300;
  *S = 1e300;
  *F_inf = *S_inf = false;
  // A positive coefficient has its largest term at the upper bound, a negative one at the lower: a
  // = -2 on [0, 3] gives largest 0 and smallest -6. An infinite bound sets the flag and leaves F
  // or S as it was, so callers must test the flag before using the number.
  for (int32_t t = 0; t < count; ++t) {
    const double a = coefs[t];
    if (a == 0) continue;
    const double l = ps->lb[cols[t]], u = ps->ub[cols[t]];
    const double hi = a > 0 ? u : l, lo = a > 0 ? l : u;
    if (std::fabs(hi) >= kInf) *F_inf = true;
    else if (a * hi > *F) *F = a * hi;
    if (std::fabs(lo) >= kInf) *S_inf = true;
    else if (a * lo < *S) *S = a * lo;
  }
}

}  // namespace

// ---- MarkSet ----------------------------------------------------------------------

int markset_create(ZLVENV *env, MarkSet *set, int32_t n) {
  set->stamp = 2;
  set->size = 0;
  set->marks = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1),
                                                    sizeof(int32_t)));
  if (set->marks == nullptr) return 1001;
  set->size = n;
  return 0;
}

void markset_next_stamp(ZLVENV *env, MarkSet *set) {
  // Stamps climb to 2147483646, wrap to -2147483648 and climb on towards zero. Restarting at -4
  // keeps the stamp from reaching 0, where cleared entries would count as marked.
  if (set->stamp == -4) {
    for (int32_t i = 0; i < set->size; ++i) set->marks[i] &= 1;
    set->stamp = 2;
    detclock_charge(clock_of(env), uint64_t(set->size));
    return;
  }
  set->stamp = int32_t(uint32_t(set->stamp) + 2u);
}

int markset_test_and_mark(MarkSet *set, int32_t i) {
  if ((set->marks[i] & ~1) == set->stamp) return 1;
  set->marks[i] = set->stamp | (set->marks[i] & 1);
  return 0;
}

void markset_free(ZLVENV *env, MarkSet *set) {
  zlvsys_free(env->allocator, &set->marks);
  set->size = 0;
}

// ---- Switch links -------------------------------------------------------------------

int32_t mippregub_switch_limit(ZLVENV *env) {
  return (zlvparams_int_or(env, 1159, 0) & 4) != 0 ? 2100000000 : 4;
}

int mippregub_collect_switch_links(ZLVENV *env, PresolveState *ps, SwitchLink **heads0,
                                   SwitchLink **heads1, SwitchLink *storage, double *implied_lb,
                                   int32_t *n0, int32_t *n1) {
  const int32_t n = ps->ncols;
  for (int32_t j = 0; j < n; ++j) heads0[j] = heads1[j] = nullptr;
  int32_t c0 = 0, c1 = 0, used = 0;
  uint64_t work = uint64_t(n);
  // Each inequality with two active entries is read as ax·x + az·z against b, x not binary and z a
  // binary free to take both values. A row adds at most one link per value of z, so two links per
  // row are enough storage.
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] != 2 || ps->sense[i] == 'E') continue;
    int32_t x = -1, z = -1, nonc = 0;
    double ax = 0, az = 0;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j)) continue;
      if (!is_continuous(ps, j)) ++nonc;
      if (is_binary(ps, j) && ps->lb[j] < 0.5 && ps->ub[j] > 0.5) {
        z = j;
        az = ps->row_value[k];
      } else if (!is_binary(ps, j)) {
        x = j;
        ax = ps->row_value[k];
      }
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    // x stays -1 when both columns are binary, z when the binary is fixed. The lower bound must be
    // 0 because the test below turns an upper limit near 0 into x = 0.
    if (nonc == 0 || x < 0 || z < 0 || std::fabs(ps->lb[x]) > 1e-13) continue;
    const double t = ps->sense[i] == 'L' ? 1.0 : -1.0;
    const double b = ps->rhs[i];
    const double u = ax * t;
    if (u > 1e-13) {
      for (int v = 0; v <= 1; ++v) {
        const double w = (b - v * az) * t;
        // The row now reads u·x <= w for z = v. A w of about 0 forces x to 0; an integer x is also
        // forced when w is less than u. In 3x + 2z <= 4, z = 1 leaves w = 2 and u / w = 1.5, which
        // gives a heads1 link, while z = 0 leaves w = 4 and no link.
        if (!(w >= -1e-10 && (w < 1e-13 || (!is_continuous(ps, x) && u / w > 1.0000000001))))
          continue;
        SwitchLink *l = &storage[used++];
        l->column = x;
        l->sw = z;
        SwitchLink **head = v == 0 ? &heads0[x] : &heads1[x];
        l->next = *head;
        *head = l;
        if (v == 0) ++c0;
        else ++c1;
      }
    } else if (u < -1e-10 && implied_lb != nullptr) {
      // A negative u bounds x from below when z is 1. For x - 5z >= 0, t and u are both -1 and the
      // bound is 5. The largest value over the rows is kept, so the caller must initialize
      // implied_lb.
      const double bound = (b - az) * t / u;
      if (bound > implied_lb[x] + 1e-10) implied_lb[x] = bound;
    }
  }
  detclock_charge(clock_of(env), work);
  if (n0 != nullptr) *n0 = c0;
  if (n1 != nullptr) *n1 = c1;
  return 0;
}

namespace {

// A switch common to x1's links of one list and x2's links of the other.
bool common_switch(ZLVENV *env, MarkSet *marks, const SwitchLink *a, const SwitchLink *b,
                   int32_t limit) {
  // One list is marked and the other looked up, at most limit links of each. A false result can
  // therefore mean that the search stopped early, not that no common switch exists.
  markset_next_stamp(env, marks);
  int32_t t = 0;
  for (const SwitchLink *l = a; l != nullptr && t < limit; l = l->next, ++t)
    markset_test_and_mark(marks, l->sw);
  t = 0;
  for (const SwitchLink *l = b; l != nullptr && t < limit; l = l->next, ++t)
    if (markset_marked(marks, l->sw)) return true;
  return false;
}

}  // namespace

int mippregub_shared_switch_row(ZLVENV *env, PresolveState *ps, int32_t row, SwitchLink **heads0,
                                SwitchLink **heads1, MarkSet *marks, int *dropped) {
  *dropped = 0;
  int32_t cols[2];
  double vals[2];
  int32_t n = 0;
  for (int64_t k = ps->row_start[row]; k < ps->row_end[row] && n < 3; ++k) {
    const int32_t j = ps->row_colidx[k];
    if (!active_col(ps, j)) continue;
    if (n == 2) return 0;
    cols[n] = j;
    vals[n++] = ps->row_value[k];
  }
  if (n != 2) return 0;
  for (int t = 0; t < 2; ++t)
    if (std::fabs(ps->lb[cols[t]]) > 1e-13 || ps->ub[cols[t]] >= kInf) return 0;
  const int32_t limit = mippregub_switch_limit(env);
  const int32_t x1 = cols[0], x2 = cols[1];
  // One column must be off at switch value 1 and the other at value 0, so that one of them is 0
  // whichever value the switch takes. Two links on the same value would leave both columns free at
  // the other.
  if (!common_switch(env, marks, heads1[x1], heads0[x2], limit) &&
      !common_switch(env, marks, heads0[x1], heads1[x2], limit))
    return 0;
  double F, S;
  bool F_inf, S_inf;
  single_terms(ps, cols, vals, 2, &F, &F_inf, &S, &S_inf);
  const double b = ps->rhs[row];
  const char sense = ps->sense[row];
  // For 2·x1 + 3·x2 <= 12 with upper bounds 5 and 4, the terms reach 10 and 12, so F = 12 and the
  // row goes, although both terms together could reach 22. Equality rows match neither case.
  if ((sense == 'L' && !F_inf && F <= b) || (sense == 'G' && !S_inf && S >= b)) {
    const int s = drop_row(env, ps, row);
    if (s != 0) return s;
    *dropped = 1;
  }
  return 0;
}

int mippregub_drop_if_single_term(ZLVENV *env, PresolveState *ps, int32_t row,
                                  const int32_t *cols, const double *coefs, int32_t count,
                                  int *dropped) {
  *dropped = 0;
  // The entries are not tested for exclusion here: the caller must already have proved that at
  // most one of these columns is nonzero in a solution.
  double F, S;
  bool F_inf, S_inf;
  single_terms(ps, cols, coefs, count, &F, &F_inf, &S, &S_inf);
  const double b = ps->rhs[row];
  const char sense = ps->sense[row];
  if ((sense == 'L' && !F_inf && b >= F) || (sense == 'G' && !S_inf && b <= S)) {
    const int s = drop_row(env, ps, row);
    if (s != 0) return s;
    *dropped = 1;
  }
  return 0;
}

namespace {

// A GUB row of binaries only: on the less-than side without negative
// coefficients, or on the greater-than side without positive ones.
inline bool set_packing_class(int32_t w) {
  return (w & 0x16D) == 0x10D || (w & 0x176) == 0x116;
}

}  // namespace

int mippregub_switch_clique_rows(ZLVENV *env, PresolveState *ps, SwitchLink **heads0,
                                 int64_t *cls_start, int64_t *cls_end, int32_t *cls_list,
                                 int32_t *cls, MarkSet *marks) {
  Allocator *a = env->allocator;
  DetClock *clock = clock_of(env);
  const int32_t m = ps->nrows, n = ps->ncols;
  MarkSet second{};
  if (markset_create(env, &second, n) != 0) return 1001;
  int32_t *counter = static_cast<int32_t *>(zlvsys_calloc(a, size_t(m > 0 ? m : 1), sizeof(int32_t)));
  int32_t *cols = alloc_n<int32_t>(a, n);
  double *coefs = alloc_n<double>(a, n);
  int32_t *H = alloc_n<int32_t>(a, m);
  if (counter == nullptr || cols == nullptr || coefs == nullptr || H == nullptr) {
    markset_free(env, &second);
    zlvsys_free(a, &H);
    zlvsys_free(a, &counter);
    zlvsys_free(a, &cols);
    zlvsys_free(a, &coefs);
    return 1001;
  }
  const int32_t limit = mippregub_switch_limit(env);
  int status = 0;
  bool classified_dropped = false;
  uint64_t work = 0;
  for (int32_t i = 0; i < m && status == 0; ++i) {
    if (ps->row_count[i] <= 1) continue;
    // d brings the row to <= form with a right-hand side of at least 0: -2x - 3y >= -12 is handled
    // as 2x + 3y <= 12.
    double d;
    if (ps->sense[i] == 'L' && ps->rhs[i] >= 0) d = 1.0;
    else if (ps->sense[i] == 'G' && ps->rhs[i] <= 0) d = -1.0;
    else continue;
    int32_t cnt = 0;
    bool ok = true;
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i] && ok; ++k) {
      const int32_t j = ps->row_colidx[k];
      if (!active_col(ps, j)) continue;
      const double c = d * ps->row_value[k];
      if (ps->col_count0[j] < 2 || c < 1e-10 || heads0[j] == nullptr) ok = false;
      cols[cnt] = j;
      coefs[cnt++] = c;
    }
    work += uint64_t(ps->row_end[i] - ps->row_start[i]);
    if (!ok || cnt < 2) continue;
    const int32_t len = ps->row_count[i];
    bool success = false;
    int32_t t1 = 0;
    // Switch pairs for the first two columns are tried until one extends to the whole row. The
    // link limit applies to both lists, so a limit of 4 means at most 16 pairs.
    for (const SwitchLink *l1 = heads0[cols[0]]; l1 != nullptr && t1 < limit && !success;
         l1 = l1->next, ++t1) {
      int32_t t2 = 0;
      for (const SwitchLink *l2 = heads0[cols[1]]; l2 != nullptr && t2 < limit && !success;
           l2 = l2->next, ++t2) {
        const int32_t s1 = l1->sw, s2 = l2->sw;
        // A switch shared by both columns proves nothing, since at value 1 it leaves both free.
        if (s1 == s2) continue;
        markset_next_stamp(env, marks);
        markset_test_and_mark(marks, s1);
        markset_test_and_mark(marks, s2);
        for (int64_t p = cls_start[s1]; p < cls_end[s1]; ++p) {
          const int32_t P = cls_list[p];
          // P needs at least as many entries as the row has columns, because it must hold a
          // different switch for each. The row itself is left out, as it cannot justify its own
          // removal.
          if (P != i && ps->row_count[P] >= len && set_packing_class(cls[P])) counter[P] = 1;
        }
        int32_t nH = 0;
        for (int64_t p = cls_start[s2]; p < cls_end[s2]; ++p) {
          const int32_t P = cls_list[p];
          if (counter[P] == 1) {
            counter[P] = 2;
            H[nH++] = P;
          }
        }
        work += uint64_t(cls_end[s1] - cls_start[s1] + cls_end[s2] - cls_start[s2]);
        if (nH > 0) {
          if (cnt == 2) {
            success = true;
          } else {
            markset_next_stamp(env, &second);
            for (int32_t h = 0; h < nH; ++h) {
              const int32_t P = H[h];
              for (int64_t k = ps->row_start[P]; k < ps->row_end[P]; ++k) {
                const int32_t j = ps->row_colidx[k];
                if (ps->col_count0[j] >= 2 && j != s1 && j != s2)
                  markset_test_and_mark(&second, j);
              }
              work += uint64_t(ps->row_end[P] - ps->row_start[P]);
            }
            bool placed = true;
            for (int32_t t = 2; t < cnt && placed; ++t) {
              // Later columns are tried with the head of their list alone, and marks refuses a
              // switch that an earlier column has taken.
              const int32_t s = heads0[cols[t]]->sw;
              if (!markset_marked(&second, s) || markset_test_and_mark(marks, s) != 0) {
                placed = false;
                break;
              }
              // H shrinks to its rows holding s: counter t -> t + 1. An
              // empty H fails the test: switches marked in different rows
              // of H need not exclude each other, and the row would be
              // dropped while two of its columns can be nonzero together.
              bool any = false;
              // With four columns, a row of H at 2 moves to 3 if it holds the third column's
              // switch, and then to 4 if it holds the fourth's. A row that misses one stays behind
              // and is not picked up again.
              for (int64_t p = cls_start[s]; p < cls_end[s]; ++p) {
                const int32_t P = cls_list[p];
                if (counter[P] == t) {
                  counter[P] = t + 1;
                  any = true;
                }
              }
              work += uint64_t(cls_end[s] - cls_start[s]);
              if (!any) placed = false;
            }
            success = placed;
          }
        }
        // Counters leave zero just for rows in the list of s1, so clearing that list resets the
        // array for the next pair.
        for (int64_t p = cls_start[s1]; p < cls_end[s1]; ++p) counter[cls_list[p]] = 0;
      }
    }
    if (!success) continue;
    // With at most one column nonzero, the largest coefficient times upper bound is the row's
    // largest activity. An infinite upper bound keeps the row.
    bool inf = false;
    double F = -1e300;
    for (int32_t t = 0; t < cnt; ++t) {
      const double u = ps->ub[cols[t]];
      if (u >= kInf) inf = true;
      else if (coefs[t] * u > F) F = coefs[t] * u;
    }
    if (inf || !(F <= d * ps->rhs[i])) continue;
    status = drop_row(env, ps, i);
    // A class word of 0 fails set_packing_class, so the dropped row cannot serve as P for later
    // rows, although cls_list still names it until the compaction below.
    if (status == 0 && cls[i] != 0) {
      cls[i] = 0;
      classified_dropped = true;
    }
  }
  if (status == 0 && classified_dropped) {
    // The column-to-class lists keep only the rows still active.
    for (int32_t j = 0; j < n; ++j) {
      int64_t w = cls_start[j];
      for (int64_t p = cls_start[j]; p < cls_end[j]; ++p)
        if (ps->row_count[cls_list[p]] > 0 && cls[cls_list[p]] != 0) cls_list[w++] = cls_list[p];
      cls_end[j] = w;
    }
  }
  detclock_charge(clock, work);
  markset_free(env, &second);
  zlvsys_free(a, &H);
  zlvsys_free(a, &counter);
  zlvsys_free(a, &cols);
  zlvsys_free(a, &coefs);
  return status;
}

// ---- Row activity -----------------------------------------------------------------

void mippregub_row_activity(const double *lb, const double *ub, const int32_t *counts,
                            const int32_t *cols, const double *vals, int64_t n,
                            RowActivity *act, DetClock *clock) {
  // Infinite contributions are counted apart so that the sums stay finite. For 2x - y with x in
  // [0, 1e20] and y in [1, 4], min is about -4 with min_inf 0, and max is about -1 with max_inf 1.
  RowActivity r{0, 0, 0, 0};
  for (int64_t k = 0; k < n; ++k) {
    const int32_t j = cols[k];
    if (counts != nullptr && counts[j] <= 0) continue;
    const double a = vals[k];
    // The factor depends on the bound's sign: a positive lower bound is made smaller and a
    // negative one larger in size, so both move down. Upper bounds move up the same way.
    const double l = lb[j] > 0 ? lb[j] * kDown : lb[j] * kUp;
    const double u = ub[j] > 0 ? ub[j] * kUp : ub[j] * kDown;
    const double lo = a > 0 ? l : u, hi = a > 0 ? u : l;
    const bool lo_inf = a > 0 ? lb[j] <= -kInf : ub[j] >= kInf;
    const bool hi_inf = a > 0 ? ub[j] >= kInf : lb[j] <= -kInf;
    if (lo_inf) ++r.min_inf;
    else r.min += a * lo;
    if (hi_inf) ++r.max_inf;
    else r.max += a * hi;
  }
  detclock_charge(clock, 2 * uint64_t(n));
  *act = r;
}

void mippregub_refresh_row_activity(PresolveState *ps, int32_t row, DetClock *clock) {
  const int64_t b = ps->row_start[row];
  mippregub_row_activity(ps->lb, ps->ub, ps->col_count0, ps->row_colidx + b, ps->row_value + b,
                         ps->row_end[row] - b, &ps->activity[row], clock);
}
