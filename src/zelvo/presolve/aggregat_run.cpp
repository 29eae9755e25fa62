// The aggregator: substitution of columns through rows of the presolved
// matrix, with both matrix copies edited in their arrays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/model/uchange_link.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/aggregat.h"
#include "zelvo/presolve/predbagg.h"
#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/presolve.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kInf = 1e20;
constexpr double kDown = 0.9999999999999997;
constexpr double kUp = 1.0000000000000002;
constexpr int32_t kMaskTwo = 0x8249;
constexpr int32_t kMaskAny = 0x49249;

// Per thread: concurrent solves each aggregate their own problem.
thread_local int64_t g_last_moves = 0;

// An updated coefficient that is cancelled: tiny, or tiny against the old one.
bool aggregat_is_cancelled(double old_value, double new_value) {
  const double m = std::fabs(new_value);
  return m <= 1e-13 || (m <= 1e-10 && m <= 1e-10 * std::fabs(old_value));
}

}  // namespace

// Work record of one aggregator call.
struct AggWork {
  ZLVENV *env;
  ZLVLP *lp;
  TimerRecord *timer;
  PresolveState *ps;
  DetClock *clock;
  // Per row, from the environment's allocator (freed by aggregat_free_work).
  int32_t *pos, *neg, *fre, *dirty, *updates;
  // With column block ids: the common block of each row's columns, -1
  // before any column is seen, -2 for a row that mixes blocks (null
  // without block ids). Only rows of one block are solved for a column.
  int32_t *row_block;
  // Per copy: the slots each line owns and its neighbours in storage
  // order (-1 at either end); the last line's room reaches the capacity.
  int64_t *row_room, *col_room;
  int32_t *row_prev, *row_next, *col_prev, *col_next;
  int32_t row_last = -1, col_last = -1;
  int64_t row_cap = 0, col_cap = 0;
  std::vector<int32_t> sidx;
  std::vector<double> sval;
  std::vector<std::pair<int32_t, double>> pivot_entries;  // the pivot column's other rows
  int64_t moves = 0;
  uint64_t work = 0;
  AggIndicatorIndex *ind_index = nullptr;  // item lists per column, built on first use
  // With change tracking: the state's second-mode flags serve as row and
  // column marks, and the lists of the running pass take requeued lines.
  bool inc = false;
  int8_t *rmark = nullptr, *cmark = nullptr;
  std::vector<int32_t> *rlist = nullptr, *clist = nullptr;
  ~AggWork() { aggregat_free_indicator_index(env, &ind_index); }
};

int64_t aggregat_last_moves() { return g_last_moves; }

void aggregat_row_activity(const int32_t *cols, const double *values, int32_t count,
                           int32_t *positive, int32_t *non_positive, RowActivity *activity,
                           int32_t *free_count, const double *lb, const double *ub,
                           DetClock *clock) {
  rowactivity_compute(lb, ub, nullptr, cols, values, count, activity, clock);
  int32_t p = 0, f = 0;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t j = cols[k];
    if (values[k] > 0) ++p;
    if (lb[j] <= -1e20 && ub[j] >= 1e20) ++f;
  }
  *positive = p;
  *non_positive = (count > 0 ? count : 0) - p;
  *free_count = f;
}

void aggregat_requeue_rows(int8_t *marks, int32_t *list, int32_t *list_len, const int32_t *rows,
                           int32_t count, const int32_t *row_counts, const char *senses,
                           DetClock *clock) {
  for (int32_t t = 0; t < count; ++t) {
    const int32_t i = rows[t];
    if (i < 0 || row_counts[i] <= 0) continue;
    if (senses[i] == 'E') {
      const int8_t old = marks[i];
      marks[i] = 5;
      if ((old & 1) == 0 && list != nullptr) list[(*list_len)++] = i;
    } else {
      marks[i] = 2;
    }
  }
  detclock_charge(clock, uint64_t(count > 0 ? count : 0));
}

namespace {

bool is_free(const PresolveState *ps, int32_t j) { return ps->lb[j] <= -kInf && ps->ub[j] >= kInf; }
bool cont(const PresolveState *ps, int32_t j) {
  return ps->ctype == nullptr || ps->ctype[j] == 'C' || ps->ctype[j] == 'c';
}

// Activity (outward rounded) and sign and free counts of row i.
void row_refresh(AggWork &w, int32_t i) {
  PresolveState *ps = w.ps;
  const int64_t b = ps->row_start[i];
  aggregat_row_activity(ps->row_colidx + b, ps->row_value + b, int32_t(ps->row_end[i] - b),
                        &w.pos[i], &w.neg[i], &ps->activity[i], &w.fre[i], ps->lb, ps->ub,
                        w.clock);
  w.dirty[i] = 0;
}

template <class T>
int grow(ZLVENV *env, T **a, int64_t cap) {
  T *p = static_cast<T *>(zlvsys_realloc(env->allocator, *a, size_t(cap) * sizeof(T)));
  if (p == nullptr) return 1001;
  *a = p;
  return 0;
}

// Storage of one matrix copy as the aggregator edits it.
struct Lines {
  int64_t *room;
  int32_t *prev, *next;
  int32_t &last;
  int64_t &cap;
  int64_t *start, *end;
  int32_t **idx;
  double **val;
};

Lines lines_of(AggWork &w, bool rows) {
  PresolveState *ps = w.ps;
  if (rows)
    return {w.row_room, w.row_prev, w.row_next, w.row_last, w.row_cap,
            ps->row_start, ps->row_end, &ps->row_colidx, &ps->row_value};
  return {w.col_room, w.col_prev, w.col_next, w.col_last, w.col_cap,
          ps->col_start, ps->col_end, &ps->col_rowidx, &ps->col_value};
}

// Takes the line out of storage order; its room goes to the line before it.
void aggregat_unlink_line(AggWork &w, bool rows, int32_t line) {
  Lines L = lines_of(w, rows);
  if (L.room[size_t(line)] == 0 && L.prev[size_t(line)] < 0 && L.last != line &&
      L.next[size_t(line)] < 0)
    return;  // not linked
  const int32_t p = L.prev[size_t(line)], n = L.next[size_t(line)];
  if (p >= 0) {
    L.room[size_t(p)] += L.room[size_t(line)];
    L.next[size_t(p)] = n;
  }
  if (n >= 0) L.prev[size_t(n)] = p;
  if (L.last == line) L.last = p;
  L.room[size_t(line)] = 0;
  L.prev[size_t(line)] = L.next[size_t(line)] = -1;
}

// Room for `needed` entries taken from the free tail of the line before it
// in storage order (half the tail when half is enough, else exactly what
// is missing); the line's entries move to its new start. True when the
// line now has the room.
bool aggregat_grow_line_in_place(AggWork &w, bool rows, int32_t line, int64_t needed) {
  Lines L = lines_of(w, rows);
  const size_t ln = size_t(line);
  const int32_t p = L.prev[ln];
  if (p < 0 || L.room[ln] <= 0) return false;
  const int64_t tail = L.room[size_t(p)] - (L.end[p] - L.start[p]);
  if (tail + L.room[ln] < needed) return false;
  const int64_t len = L.end[line] - L.start[line];
  int32_t *idx = *L.idx;
  double *val = *L.val;
  const int64_t half = tail - tail / 2;
  const int64_t take = L.room[ln] + half >= needed ? half : needed - L.room[ln];
  L.room[size_t(p)] -= take;
  const int64_t ns = L.start[p] + L.room[size_t(p)];
  std::memmove(idx + ns, idx + L.start[line], size_t(len) * sizeof(int32_t));
  std::memmove(val + ns, val + L.start[line], size_t(len) * sizeof(double));
  L.start[line] = ns;
  L.end[line] = ns + len;
  L.room[ln] += take;
  w.work += 2 * uint64_t(len);
  return true;
}

// Room for `needed` entries behind the last line: the storage grows
// geometrically when the last line's free tail is short, and the line (when
// it is not the last one already) moves there, leaving the last line a
// spare of up to two slots. 0, 1001 or 1012.
int aggregat_move_line_to_end(AggWork &w, bool rows, int32_t line, int64_t needed) {
  Lines L = lines_of(w, rows);
  const size_t ln = size_t(line);
  const int64_t len = L.end[line] - L.start[line];
  int32_t *idx = *L.idx;
  double *val = *L.val;
  const int32_t t = L.last;
  int64_t free_slots = t >= 0 ? L.room[size_t(t)] - (L.end[t] - L.start[t]) - needed : -needed;
  if (free_slots < 0) {
    const int64_t limit = (int64_t(1) << 62) - 1;
    if (L.cap > INT64_MAX + free_slots) return 1012;
    int64_t nc = L.cap - free_slots;
    if (nc <= limit) nc *= 2;
    if (nc > int64_t(SIZE_MAX / sizeof(double))) return 1012;
    int s = grow(w.env, L.idx, nc);
    if (s == 0) s = grow(w.env, L.val, nc);
    if (s != 0) return s;
    idx = *L.idx;
    val = *L.val;
    if (t >= 0) L.room[size_t(t)] += nc - L.cap;
    L.cap = nc;
    free_slots = t >= 0 ? L.room[size_t(t)] - (L.end[t] - L.start[t]) - needed : nc - needed;
  }
  if (t == line) return 0;
  const int64_t spare = std::min<int64_t>(free_slots, 2);
  const int64_t ns = t >= 0 ? L.end[t] + spare : 0;
  std::memmove(idx + ns, idx + L.start[line], size_t(len) * sizeof(int32_t));
  std::memmove(val + ns, val + L.start[line], size_t(len) * sizeof(double));
  aggregat_unlink_line(w, rows, line);
  if (t >= 0) {
    L.room[size_t(t)] = ns - L.start[t];
    L.next[size_t(t)] = line;
  }
  L.prev[ln] = t;
  L.next[ln] = -1;
  L.last = line;
  L.start[line] = ns;
  L.end[line] = ns + len;
  L.room[ln] = L.cap - ns;
  ++w.moves;
  w.work += 2 * uint64_t(len);
  return 0;
}

// Room for `needed` entries in a line: in place when the line before it can
// spare it, else behind the last line.
int ensure_room(AggWork &w, bool rows, int32_t line, int64_t needed) {
  Lines L = lines_of(w, rows);
  if (L.room[size_t(line)] >= needed) return 0;
  if (aggregat_grow_line_in_place(w, rows, line, needed)) return 0;
  return aggregat_move_line_to_end(w, rows, line, needed);
}

// Puts the entry (row i, value v) into column k: slots of the pivot row r
// are vacated; a new entry takes the last vacated slot, an old one its
// slot for row i; otherwise one is appended.
int aggregat_put_column_entry(AggWork &w, int32_t i, bool is_new, int32_t r, int32_t k, double v) {
  PresolveState *ps = w.ps;
  int64_t target = -1;
  for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t) {
    if (ps->col_rowidx[t] == r) ps->col_rowidx[t] = -1;
    if (is_new ? ps->col_rowidx[t] == -1 : ps->col_rowidx[t] == i) target = t;
  }
  w.work += uint64_t(ps->col_end[k] - ps->col_start[k]);
  if (target < 0) {
    const int64_t cnt = ps->col_end[k] - ps->col_start[k];
    const int s = ensure_room(w, false, k, cnt + 1);
    if (s != 0) return s;
    target = ps->col_end[k]++;
    ps->col_count[k] = int32_t(cnt + 1);
    ps->col_count0[k] = int32_t(cnt + 1);
  }
  ps->col_value[target] = v;
  ps->col_rowidx[target] = std::fabs(v) <= 1e-13 ? -1 : i;
  return 0;
}

void vacate(PresolveState *ps, int32_t k, int32_t r) {
  for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t)
    if (ps->col_rowidx[t] == r) {
      ps->col_rowidx[t] = -1;
      ps->col_value[t] = 0;
    }
}

// First position p in lo..hi with indices[p] >= key: lo when indices[lo]
// is not below the key, hi + 1 when indices[hi] is below it.
int64_t aggregat_lower_bound(int64_t lo, int64_t hi, int32_t key, const int32_t *indices) {
  if (hi < lo || indices[lo] >= key) return lo;
  if (indices[hi] < key) return hi + 1;
  int64_t a = lo, b = hi;  // indices[a] < key <= indices[b]
  while (b - a > 1) {
    const int64_t mid = a + (b - a) / 2;
    if (indices[mid] < key) a = mid; else b = mid;
  }
  return b;
}

// Position of column k in the sorted row i, -1 when absent.
int64_t find_in_row(const PresolveState *ps, int32_t i, int32_t k) {
  const int64_t b = ps->row_start[i], e = ps->row_end[i];
  if (e <= b) return -1;
  const int64_t p = aggregat_lower_bound(b, e - 1, k, ps->row_colidx);
  return p < e && ps->row_colidx[p] == k ? p : -1;
}

void remove_row_entry(PresolveState *ps, int32_t i, int64_t p) {
  for (int64_t t = p + 1; t < ps->row_end[i]; ++t) {
    ps->row_colidx[t - 1] = ps->row_colidx[t];
    ps->row_value[t - 1] = ps->row_value[t];
  }
  --ps->row_end[i];
  --ps->row_count[i];
}

// Exact activity change of row i for column k's coefficient going from
// old to new (either may be 0).
void move_activity(AggWork &w, int32_t i, int32_t k, double old_value, double new_value) {
  PresolveState *ps = w.ps;
  RowActivity &act = ps->activity[i];
  const double l = ps->lb[k], u = ps->ub[k];
  auto apply = [&](double a, double sign) {
    if (a == 0) return;
    if (a > 0) {
      if (u < kInf) act.max += sign * a * u; else act.max_inf += int32_t(sign);
      if (l > -kInf) act.min += sign * a * l; else act.min_inf += int32_t(sign);
      w.pos[i] += int32_t(sign);
    } else {
      if (l > -kInf) act.max += sign * a * l; else act.max_inf += int32_t(sign);
      if (u < kInf) act.min += sign * a * u; else act.min_inf += int32_t(sign);
      w.neg[i] += int32_t(sign);
    }
  };
  apply(old_value, -1);
  apply(new_value, 1);
}

int aggregat_eliminate(AggWork &w, int32_t r, int32_t j, double a) {
  PresolveState *ps = w.ps;
  const bool E = ps->sense[r] == 'E';
  const double br = ps->rhs[r], cj = ps->obj[j];
  int32_t v = -1;
  double wv = 0;
  const bool two = E && ps->row_count[r] == 2;
  if (two)
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k)
      if (ps->row_colidx[k] != j) {
        v = ps->row_colidx[k];
        wv = ps->row_value[k];
      }
  ps->obj_offset += br * cj / a;
  if (std::fabs(cj) > 1e-13)
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k)
      if (ps->row_colidx[k] != j) ps->obj[ps->row_colidx[k]] -= cj / a * ps->row_value[k];
  if (E) {
    const int64_t p = find_in_row(ps, r, j);
    if (p >= 0) remove_row_entry(ps, r, p);
    if (std::fabs(cj) > 1e-13) ps->obj[j] = 0;
  }
  bool other = false;
  // The column's slots are read while other columns' slots change, but
  // column j's own storage only changes through puts for j (non-equality
  // rows), which keep its slot positions or append behind them.
  const int64_t jb = ps->col_start[j], je = ps->col_end[j];
  std::vector<std::pair<int32_t, double>> &entries = w.pivot_entries;
  entries.clear();
  for (int64_t t = jb; t < je; ++t)
    if (ps->col_rowidx[t] >= 0 && ps->col_rowidx[t] != r)
      entries.emplace_back(ps->col_rowidx[t], ps->col_value[t]);
  for (const auto &ent : entries) {
    const int32_t i = ent.first;
    const double g = ent.second;
    if (ps->row_count[i] < 0) continue;
    other = true;
    const double I = g / a;
    if (two) {
      const int64_t pj = find_in_row(ps, i, j);
      const int64_t pv = find_in_row(ps, i, v);
      double f = 0, q;
      bool is_new = false;
      if (pv >= 0) {
        f = ps->row_value[pv];
        q = f - I * wv;
        if (aggregat_is_cancelled(f, q)) {
          q = 0;
          remove_row_entry(ps, i, std::max(pj, pv));
          remove_row_entry(ps, i, std::min(pj, pv));
        } else {
          ps->row_value[pv] = q;
          if (pj >= 0) remove_row_entry(ps, i, pj);
        }
      } else if (std::fabs(I * wv) <= 1e-13) {
        if (pj >= 0) remove_row_entry(ps, i, pj);
        vacate(ps, v, r);
        q = 0;
        move_activity(w, i, j, g, 0);
        ps->rhs[i] -= br * I;
        if (std::fabs(ps->rhs[i]) <= 1e-13) ps->rhs[i] = 0;
        continue;
      } else {
        q = -I * wv;
        is_new = true;
        // v takes j's place at its sorted position.
        if (pj >= 0) {
          int64_t p = pj;
          if (v > j) {
            while (p + 1 < ps->row_end[i] && ps->row_colidx[p + 1] < v) {
              ps->row_colidx[p] = ps->row_colidx[p + 1];
              ps->row_value[p] = ps->row_value[p + 1];
              ++p;
            }
          } else {
            while (p > ps->row_start[i] && ps->row_colidx[p - 1] > v) {
              ps->row_colidx[p] = ps->row_colidx[p - 1];
              ps->row_value[p] = ps->row_value[p - 1];
              --p;
            }
          }
          ps->row_colidx[p] = v;
          ps->row_value[p] = q;
        }
      }
      const int s = aggregat_put_column_entry(w, i, is_new, r, v, q);
      if (s != 0) return s;
      move_activity(w, i, j, g, 0);
      move_activity(w, i, v, f, q);
    } else {
      ++w.updates[i];
      // Scratch copy of row i (without j for an equality pivot row).
      w.sidx.clear();
      w.sval.clear();
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        if (E && ps->row_colidx[k] == j) continue;
        w.sidx.push_back(ps->row_colidx[k]);
        w.sval.push_back(ps->row_value[k]);
      }
      // Size of the sorted union with row r.
      int64_t un = 0;
      {
        size_t x = 0;
        int64_t y = ps->row_start[r];
        while (x < w.sidx.size() || y < ps->row_end[r]) {
          if (y >= ps->row_end[r] || (x < w.sidx.size() && w.sidx[x] < ps->row_colidx[y])) ++x;
          else if (x >= w.sidx.size() || ps->row_colidx[y] < w.sidx[x]) ++y;
          else { ++x; ++y; }
          ++un;
        }
      }
      int s = ensure_room(w, true, i, un);
      if (s != 0) return s;
      int64_t out = ps->row_start[i];
      size_t x = 0;
      int64_t y = ps->row_start[r];
      while (x < w.sidx.size() || y < ps->row_end[r]) {
        const bool take_copy = y >= ps->row_end[r] || (x < w.sidx.size() && w.sidx[x] < ps->row_colidx[y]);
        const bool take_row = x >= w.sidx.size() || (y < ps->row_end[r] && ps->row_colidx[y] < w.sidx[x]);
        if (take_copy) {
          ps->row_colidx[out] = w.sidx[x];
          ps->row_value[out++] = w.sval[x++];
        } else if (take_row) {
          const int32_t k = ps->row_colidx[y];
          const double q = -I * ps->row_value[y++];
          if (std::fabs(q) > 1e-13) {
            ps->row_colidx[out] = k;
            ps->row_value[out++] = q;
            s = aggregat_put_column_entry(w, i, true, r, k, q);
            if (s != 0) return s;
          } else {
            vacate(ps, k, r);
          }
        } else {
          const int32_t k = w.sidx[x];
          const double u = w.sval[x++];
          const double ark = ps->row_value[y++];
          const double nv = (k == j && !E) ? u : u - ark * I;
          if (aggregat_is_cancelled(u, nv)) {
            s = aggregat_put_column_entry(w, i, false, r, k, 0);
          } else {
            ps->row_colidx[out] = k;
            ps->row_value[out++] = nv;
            s = aggregat_put_column_entry(w, i, false, r, k, nv);
          }
          if (s != 0) return s;
        }
      }
      ps->row_end[i] = out;
      ps->row_count[i] = int32_t(out - ps->row_start[i]);
      if (out == ps->row_start[i]) aggregat_unlink_line(w, true, i);
      w.dirty[i] = 1;
      w.work += 3 * uint64_t(un);
    }
    ps->rhs[i] -= br * I;
    if (std::fabs(ps->rhs[i]) <= 1e-13) ps->rhs[i] = 0;
  }
  if (!other)
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) vacate(ps, ps->row_colidx[k], r);
  aggregat_unlink_line(w, true, r);
  presolve_note_row_removed(ps, r);
  ps->row_count[r] = -1;
  ps->row_end[r] = ps->row_start[r];
  if (E) {
    aggregat_unlink_line(w, false, j);
    ps->col_count0[j] = -1;
    ps->col_count[j] = 0;
    ps->col_end[j] = ps->col_start[j];
  } else {
    const bool upper_open = (ps->sense[r] == 'G' && a > 0) || (ps->sense[r] != 'G' && a < 0);
    ps->lb[j] = upper_open ? 0 : -kInf;
    ps->ub[j] = upper_open ? kInf : 0;
  }
  return 0;
}

// Counting sort of `list` by key ascending, stable.
void sort_by_key(std::vector<int32_t> &list, const std::vector<int32_t> &key, int32_t kmax) {
  std::vector<int32_t> cnt(size_t(kmax) + 2, 0), out(list.size());
  for (int32_t x : list) ++cnt[size_t(key[x]) + 1];
  for (size_t t = 1; t < cnt.size(); ++t) cnt[t] += cnt[t - 1];
  for (int32_t x : list) out[size_t(cnt[size_t(key[x])]++)] = x;
  list.swap(out);
}

struct Settings {
  bool sort;
  double p, G, F, t, eps;
  bool mip;
};

// Records the substitution of j through r, moves indicator items naming j
// onto kept column k (coefficient ak; k < 0 for none), then substitutes.
int record_and_eliminate(AggWork &w, int32_t r, int32_t j, double a, int32_t k = -1,
                         double ak = 0) {
  PresolveState *ps = w.ps;
  const int64_t cb = ps->col_start[j];
  int s = aggregat_record_substitution(
      w.env, ps, j, int32_t(ps->col_end[j] - cb), ps->col_rowidx + cb, ps->col_value + cb,
      ps->obj[j], a, ps->rhs[r], nullptr, r, ps->sense[r], ps->row_count[r],
      ps->row_colidx + ps->row_start[r], ps->row_value + ps->row_start[r]);
  if (s == 0 && k >= 0)
    aggregat_substitute_indicators(w.env, static_cast<IndicatorSet *>(ps->ind_copy), ps->ncols,
                                   ps->col_lock, ps->ctype, j, a, ak, ps->rhs[r], k, &w.ind_index);
  if (s == 0) s = aggregat_eliminate(w, r, j, a);
  if (s == 0) ++ps->agg_substitutions;
  return s;
}

bool growth_ok(const PresolveState *ps, const Settings &st, int32_t r, int32_t j, double a) {
  if (ps->agg_growth == nullptr) return true;
  const double q = ps->agg_growth[j] / a;
  if (std::fabs(q) > st.G) return false;
  for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k)
    if (std::fabs(q * ps->row_value[k]) + ps->agg_growth[ps->row_colidx[k]] > st.G) return false;
  return true;
}

void raise_growth(PresolveState *ps, int32_t r, int32_t j, double a) {
  if (ps->agg_growth == nullptr) return;
  const double q = ps->agg_growth[j] / a;
  for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k)
    ps->agg_growth[ps->row_colidx[k]] += std::fabs(q * ps->row_value[k]);
}

// Substituting j through row r moves c_j / a times the row onto the costs of
// the row's other columns. Terms far beyond the costs already there cancel in
// the objective to their rounding error only (a cost of 1e30 on a column at
// zero becomes terms of 1e30 on others, whose sum is noise of 1e14), so such
// a substitution is not made.
constexpr double kCostTransferLimit = 1e10;

bool cost_transfer_ok(const PresolveState *ps, int32_t r, int32_t j, double a) {
  const double cj = ps->obj[j];
  if (cj == 0) return true;
  const double q = std::fabs(cj / a);
  double scale = 1, moved = 0;
  for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
    const int32_t c = ps->row_colidx[k];
    if (c == j) continue;
    scale = std::max(scale, std::fabs(ps->obj[c]));
    moved = std::max(moved, q * std::fabs(ps->row_value[k]));
  }
  return !(moved > kCostTransferLimit * scale);
}

int32_t lock_of(const PresolveState *ps, int32_t j) { return ps->col_lock != nullptr ? ps->col_lock[j] : 0; }

// Moves bound side of column k to x, shifting the activities of its rows.
void transfer_bound(AggWork &w, int32_t k, bool upper, double x) {
  PresolveState *ps = w.ps;
  const double old = upper ? ps->ub[k] : ps->lb[k];
  const bool was_inf = upper ? old >= kInf : old <= -kInf;
  const bool was_free = is_free(ps, k);
  const double d = upper ? (was_inf ? -x : old - x) : (was_inf ? x : x - old);
  const double shift = d * (d > 0 ? kDown : kUp);
  for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t) {
    const int32_t i = ps->col_rowidx[t];
    if (i < 0 || ps->row_count[i] < 1) continue;
    const double c = ps->col_value[t];
    RowActivity &act = ps->activity[i];
    if (!upper) {
      if (c > 0) { act.min += shift * c; if (was_inf) --act.min_inf; }
      else { act.max += shift * c; if (was_inf) --act.max_inf; }
    } else {
      if (c > 0) { act.max -= shift * c; if (was_inf) --act.max_inf; }
      else { act.min -= shift * c; if (was_inf) --act.min_inf; }
    }
  }
  if (upper) ps->ub[k] = x; else ps->lb[k] = x;
  if (was_free && !is_free(ps, k))
    for (int64_t t = ps->col_start[k]; t < ps->col_end[k]; ++t) {
      const int32_t i = ps->col_rowidx[t];
      if (i >= 0 && ps->row_count[i] >= 1) --w.fre[i];
    }
}

// Marks the rows of column k: equality rows are queued for the next row
// pass (appended to the running list unless already in it), others touched.
void requeue_rows(AggWork &w, int32_t k) {
  PresolveState *ps = w.ps;
  const int64_t b = ps->col_start[k];
  const int32_t n = int32_t(ps->col_end[k] - b);
  if (w.rlist == nullptr) {
    aggregat_requeue_rows(w.rmark, nullptr, nullptr, ps->col_rowidx + b, n, ps->row_count,
                          ps->sense, w.clock);
    return;
  }
  // Room for every row of the column; the list keeps what was appended.
  std::vector<int32_t> &list = *w.rlist;
  int32_t len = int32_t(list.size());
  list.resize(list.size() + size_t(n > 0 ? n : 0));
  aggregat_requeue_rows(w.rmark, list.data(), &len, ps->col_rowidx + b, n, ps->row_count,
                        ps->sense, w.clock);
  list.resize(size_t(len));
}

// Queues the live columns of row i for the next column pass.
void queue_row_columns(AggWork &w, int32_t i) {
  PresolveState *ps = w.ps;
  for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
    const int32_t c = ps->row_colidx[k];
    if (ps->col_count0[c] < 0) continue;
    if ((w.cmark[c] & 1) == 0 && w.clist != nullptr) w.clist->push_back(c);
    w.cmark[c] = 5;
  }
  w.work += uint64_t(ps->row_end[i] - ps->row_start[i]);
}

// One row of the row phase; 1 when it was substituted, 0 when not, or an
// error status negated.
int try_row(AggWork &w, const Settings &st, int32_t r) {
  PresolveState *ps = w.ps;
  if (ps->sense[r] != 'E' || ps->row_count[r] < 2) return 0;
  if (w.row_block != nullptr && w.row_block[r] < 0) return 0;
  if (w.dirty[r]) row_refresh(w, r);
  const int32_t P = w.pos[r], N = w.neg[r], cnt = ps->row_count[r];
  const RowActivity &act = ps->activity[r];
  const double b = ps->rhs[r];
  const int64_t rb = ps->row_start[r], re = ps->row_end[r];
  int32_t j = -1, K = -1;
  double a = 0, aK = 0, L = -kInf, U = kInf;
  const bool no_free = w.fre[r] == 0;
  const bool uplus = P == 1 && N >= 1 && act.max_inf <= 1 && cnt != 2 && no_free;
  const bool uminus = !uplus && N == 1 && P >= 1 && act.min_inf <= 1 && cnt != 2 && no_free;
  bool caseD = false;
  if (uplus || uminus) {
    for (int64_t k = rb; k < re; ++k)
      if ((uplus && ps->row_value[k] > 0) || (uminus && ps->row_value[k] <= 0)) {
        j = ps->row_colidx[k];
        a = ps->row_value[k];
        break;
      }
    const double l = ps->lb[j], u = ps->ub[j], mn = act.min, mx = act.max;
    bool ok;
    if (l > -kInf && u >= kInf) {
      const double c = b - a * l;
      ok = uplus ? c >= mx : mn >= c;
    } else if (l > -kInf) {
      const double c = b - a * l + a * u;
      const double tol = std::max(-st.eps, -1e-13 * (std::fabs(c) + 1));
      ok = act.min_inf == 0 && act.max_inf == 0 &&
           (uplus ? (c - mx >= tol && mn >= b + (l - u) * a) : (mn - c >= tol && b + (l - u) * a >= mx));
    } else {
      const double c = b - a * u;
      ok = uplus ? (act.min_inf == 1 && mn >= c) : (act.max_inf == 1 && c >= mx);
    }
    if (!ok) return 0;
  } else if (!no_free) {
    int32_t best = INT32_MAX;
    for (int64_t k = rb; k < re; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (!is_free(ps, c)) continue;
      const int32_t n = ps->col_count0[c];
      if (n < best || (n == best && std::fabs(ps->row_value[k]) > std::fabs(a))) {
        best = n;
        j = c;
        a = ps->row_value[k];
      }
    }
  } else if (cnt == 2) {
    caseD = true;
    const int32_t c0 = ps->row_colidx[rb], c1 = ps->row_colidx[rb + 1];
    const double a0 = ps->row_value[rb], a1 = ps->row_value[rb + 1];
    int32_t e = -1;
    if (lock_of(ps, c0) & kMaskTwo) {
      if (lock_of(ps, c1) & kMaskTwo) return 0;
      e = c1;
    } else if (lock_of(ps, c1) & kMaskTwo) {
      e = c0;
    } else if (st.mip && !(cont(ps, c0) && cont(ps, c1))) {
      if (cont(ps, c0)) e = c0;
      else if (cont(ps, c1)) e = c1;
      else if (std::fabs(a0) > std::fabs(a1) + 1e-10) e = c1;
      else if (std::fabs(a0) < std::fabs(a1) - 1e-10) e = c0;
    }
    if (e < 0) {
      const int32_t n0 = ps->col_count0[c0], n1 = ps->col_count0[c1];
      if (n0 != n1) e = n0 < n1 ? c0 : c1;
      else if (std::fabs(a0) != std::fabs(a1)) e = std::fabs(a0) > std::fabs(a1) ? c0 : c1;
      else e = a0 > 0 ? c0 : c1;
    }
    j = e;
    a = e == c0 ? a0 : a1;
    K = e == c0 ? c1 : c0;
    aK = e == c0 ? a1 : a0;
    // x_K = (b - a x_E) / a_K over E's bounds.
    const double ratio = a / aK;
    const double le = ps->lb[j], ue = ps->ub[j];
    const double from_l = le > -kInf ? (b - a * le) / aK : (ratio > 0 ? kInf : -kInf);
    const double from_u = ue < kInf ? (b - a * ue) / aK : (ratio > 0 ? -kInf : kInf);
    L = std::min(from_l, from_u);
    U = std::max(from_l, from_u);
    if (st.mip && !cont(ps, K)) {
      if (L > -kInf) L = std::ceil(L - st.t);
      if (U < kInf) U = std::floor(U + st.t);
    }
    if (!(U > ps->lb[K] && ps->ub[K] > L && L < U)) return 0;
  } else {
    return 0;
  }
  // Sign and free counts of a row whose entries changed since its last
  // refresh may name no entry.
  if (j < 0) return 0;
  // Protection.
  if (cnt == 2) {
    if (lock_of(ps, j) & kMaskTwo) return 0;
    if ((lock_of(ps, j) & 0x7000) && ps->ctype != nullptr && ps->ctype[j] == 'B') {
      const int32_t o = ps->row_colidx[rb] == j ? ps->row_colidx[rb + 1] : ps->row_colidx[rb];
      if (!(ps->ctype[o] == 'B' || (ps->lb[o] == 0 && ps->ub[o] == 1))) return 0;
    }
  } else if (lock_of(ps, j) & kMaskAny) {
    return 0;
  }
  // Fill.
  if (cnt >= 3) {
    int64_t cn = 0;
    for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t)
      if (ps->col_rowidx[t] >= 0) ++cn;
    if (double(cnt - 1) * double(cn - 1) + 1 - cnt - cn > st.F) {
      if (w.inc) w.rmark[r] = 5;
      return 0;
    }
  }
  if (st.mip && !cont(ps, j) &&
      !presolve_integral_row_test(cnt, ps->row_colidx + rb, ps->row_value + rb, ps->col_count0,
                                  ps->ctype, w.clock, a, b))
    return 0;
  // Pivot size against every slot of the column.
  bool pivot_ok = true;
  for (int64_t t = ps->col_start[j]; t < ps->col_end[j] && pivot_ok; ++t)
    if (st.p * std::fabs(ps->col_value[t]) > std::fabs(a) + 1e-10) pivot_ok = false;
  if (!pivot_ok && cnt == 2) {
    pivot_ok = true;
    for (int64_t k = rb; k < re; ++k)
      if (st.p * st.p * std::fabs(ps->row_value[k]) > std::fabs(a) + 1e-10) pivot_ok = false;
  }
  if (!pivot_ok) {
    if (w.inc) w.rmark[r] = 5;
    return 0;
  }
  if (!growth_ok(ps, st, r, j, a) || !cost_transfer_ok(ps, r, j, a)) return 0;
  if (caseD && w.inc && w.cmark[K] < 7) {
    w.cmark[K] = 7;
    requeue_rows(w, K);
  }
  if (caseD) {
    const bool lo_moved = ps->lb[K] < L, up_moved = ps->ub[K] > U;
    if (lo_moved) transfer_bound(w, K, false, L);
    if (up_moved) transfer_bound(w, K, true, U);
    if (!st.mip && (lo_moved || up_moved)) {
      const int s = aggregat_record_bound_transfer(w.env, ps, r, b, K, aK, j, a, L, U, lo_moved,
                                                   up_moved);
      if (s != 0) return -s;
    }
  }
  if (w.inc) {
    requeue_rows(w, j);
    for (int64_t k = ps->row_start[r]; k < ps->row_end[r]; ++k) {
      const int32_t c = ps->row_colidx[k];
      if (ps->col_count0[c] >= 0 && w.cmark[c] < 6) w.cmark[c] = 5;
    }
  }
  raise_growth(ps, r, j, a);
  // Indicator items naming j move onto the row's other column.
  int32_t keep = -1;
  if (cnt == 2 && ps->ind_copy != nullptr && (lock_of(ps, j) & 0x7000)) {
    if (!caseD) {
      const bool first = ps->row_colidx[rb] == j;
      K = ps->row_colidx[first ? rb + 1 : rb];
      aK = ps->row_value[first ? rb + 1 : rb];
    }
    keep = K;
  }
  const int s = record_and_eliminate(w, r, j, a, keep, aK);
  return s != 0 ? -s : 1;
}

// One column of the column phase; 1 substituted, 0 not, or -status.
int try_column(AggWork &w, const Settings &st, int32_t j, int ineq_ok) {
  PresolveState *ps = w.ps;
  const int32_t n = ps->col_count0[j];
  if (n < 1 || n > 3 || (lock_of(ps, j) & kMaskAny) || !(ps->ub[j] - ps->lb[j] > 1e-10)) return 0;
  double L = -kInf, U = kInf, amax = 0;
  std::vector<std::pair<int32_t, double>> lo_ties, up_ties;
  for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
    const int32_t i = ps->col_rowidx[t];
    if (i < 0 || ps->row_count[i] < 1) continue;
    const double a = ps->col_value[t];
    amax = std::max(amax, std::fabs(a));
    if (w.updates[i] >= 1000) return 0;
    if (w.dirty[i]) row_refresh(w, i);
    if (!(std::fabs(a) > 1e-6)) continue;
    const RowActivity &act = ps->activity[i];
    const char s = ps->sense[i];
    auto offer = [&](bool upper, double v) {
      if (upper) {
        if (std::fabs(v - U) <= 1e-8) up_ties.emplace_back(i, v);
        else if (v < U) { U = v; up_ties.assign(1, {i, v}); }
      } else {
        if (std::fabs(v - L) <= 1e-8) lo_ties.emplace_back(i, v);
        else if (v > L) { L = v; lo_ties.assign(1, {i, v}); }
      }
    };
    if ((s == 'L' || s == 'E') && act.min_inf <= 1) {
      const double d = ps->rhs[i] - act.min;
      if (a > 0) {
        if (act.min_inf == 0) offer(true, ps->lb[j] + d / a);
        else if (ps->lb[j] <= -kInf) offer(true, d / a);
      } else {
        if (act.min_inf == 0) offer(false, ps->ub[j] + d / a);
        else if (ps->ub[j] >= kInf) offer(false, d / a);
      }
    }
    if ((s == 'G' || s == 'E') && act.max_inf <= 1) {
      const double d = ps->rhs[i] - act.max;
      if (a < 0) {
        if (act.max_inf == 0) offer(true, ps->lb[j] + d / a);
        else if (ps->lb[j] <= -kInf) offer(true, d / a);
      } else {
        if (act.max_inf == 0) offer(false, ps->ub[j] + d / a);
        else if (ps->ub[j] >= kInf) offer(false, d / a);
      }
    }
  }
  // The implied bounds move inward onto the column's lattice.
  {
    const double t = ps->int_tol > 1e-5 ? ps->int_tol : 1e-5;
    presolve_mip_link->mipvargcd_round_bounds(ps->var_lattice, j, &L, &U, t);
  }
  if (!(ps->lb[j] <= -kInf || ps->lb[j] < L + 1e-8)) return 0;
  if (!(ps->ub[j] >= kInf || ps->ub[j] > U - 1e-8)) return 0;
  const double h = st.p * amax - 1e-10;
  int32_t best_r = -1, best_len = ps->ncols + 1, c = 0;
  double best_a = 0;
  for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
    const int32_t i = ps->col_rowidx[t];
    if (i < 0 || ps->row_count[i] < 1) continue;
    if (w.row_block != nullptr && w.row_block[i] < 0) continue;
    ++c;
    const double a = ps->col_value[t];
    if (!(std::fabs(a) > h)) continue;
    int32_t len;
    if (ps->sense[i] == 'E') len = ps->row_count[i];
    else if (ineq_ok && n < 3 && (!st.mip || cont(ps, j))) len = ps->row_count[i] + 1;
    else continue;
    if (len < best_len || (len == best_len && std::fabs(a) > std::fabs(best_a))) {
      best_len = len;
      best_r = i;
      best_a = a;
    }
  }
  if (best_r < 0) return 0;
  if (double(c - 1) * double(best_len - 1) + 1 - c - best_len > st.F) return 0;
  const int32_t r = best_r;
  const double a = best_a;
  if (st.mip && !cont(ps, j) &&
      !presolve_integral_row_test(ps->row_count[r], ps->row_colidx + ps->row_start[r],
                                  ps->row_value + ps->row_start[r], ps->col_count0, ps->ctype,
                                  w.clock, a, ps->rhs[r]))
    return 0;
  if (!growth_ok(ps, st, r, j, a) || !cost_transfer_ok(ps, r, j, a)) return 0;
  if (ps->agg_growth != nullptr) {
    for (const auto *ties : {&lo_ties, &up_ties}) {
      const double bound = ties == &lo_ties ? L : U;
      for (const auto &tie : *ties) {
        if (std::fabs(tie.second - bound) > 1e-8) continue;
        const int32_t i = tie.first;
        const int64_t p = find_in_row(ps, i, j);
        const double q = p >= 0 ? ps->agg_growth[j] / ps->row_value[p] : 0.0;
        if (std::fabs(q) > st.G) return 0;
        for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
          const int32_t col = ps->row_colidx[k];
          if (col != j && ps->col_count0[col] > 0 &&
              std::fabs(q * ps->row_value[k]) + ps->agg_growth[col] > st.G)
            return 0;
        }
      }
    }
  }
  for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
    const int32_t i = ps->col_rowidx[t];
    if (i < 0) continue;
    ps->activity[i].min_inf += 2;
    ps->activity[i].max_inf += 2;
    w.dirty[i] = 1;
  }
  if (w.inc) {
    for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
      const int32_t i = ps->col_rowidx[t];
      if (i < 0 || ps->row_count[i] < 0) continue;
      w.rmark[i] = 2;
      queue_row_columns(w, i);
    }
    queue_row_columns(w, r);
  }
  raise_growth(ps, r, j, a);
  const int s = record_and_eliminate(w, r, j, a);
  return s != 0 ? -s : 1;
}

int run_phases(AggWork &w, int ineq_ok) {
  PresolveState *ps = w.ps;
  Settings st;
  st.sort = ps->hidden_1061 != 0;
  st.p = ps->hidden_1055;
  st.G = ps->hidden_1095;
  st.F = double(ps->agg_fill);
  st.mip = ps->is_mip != 0;
  st.t = ps->int_tol > 0 ? std::min(std::max(ps->int_tol, 1e-5), 0.5) : 1e-5;
  st.eps = ps->feas_tol;
  const int32_t m = ps->nrows, n = ps->ncols;
  const bool inc = w.inc;
  // Row phase.
  // Sort keys are written for the listed lines only before each sort.
  std::vector<int32_t> list, key(size_t(std::max(m, n)), 0), next;
  auto sort_by_row_count = [&](std::vector<int32_t> &l) {
    int32_t kmax = 0;
    for (const int32_t i : l) {
      key[size_t(i)] = std::max(ps->row_count[i], 0);
      kmax = std::max(kmax, key[size_t(i)]);
    }
    sort_by_key(l, key, kmax);
  };
  if (inc) {
    // First pass: the marked equality rows, in index order.
    for (int32_t i = 0; i < m; ++i) {
      int8_t &mk = w.rmark[i];
      if (mk == 0) continue;
      if (ps->row_count[i] >= 2 && ps->sense[i] == 'E') {
        list.push_back(i);
        if (mk >= 2) mk = 3;
      } else {
        mk = mk < 2 ? 0 : 2;
      }
    }
    if (st.sort) sort_by_row_count(list);
  }
  for (;;) {
    if (!inc) {
      list.clear();
      if (st.sort) {
        for (int32_t i = 0; i < m; ++i)
          if (ps->row_count[i] >= 1) list.push_back(i);
        sort_by_row_count(list);
      } else {
        for (int32_t i = 0; i < m; ++i)
          if (ps->sense[i] == 'E' && ps->row_count[i] >= 2) list.push_back(i);
      }
    }
    w.rlist = inc ? &list : nullptr;
    int64_t subs = 0;
    const size_t n0 = list.size();
    for (size_t t = 0; t < n0; ++t) {
      const int s = try_row(w, st, list[t]);
      if (s < 0) return -s;
      subs += s;
      if (t % 100 == 0) {
        const int p = preutil_presolve_progress(w.env, w.lp, w.timer);
        if (p != 0) return p;
      }
    }
    w.rlist = nullptr;
    const int p = preutil_presolve_progress(w.env, w.lp, w.timer);
    if (p != 0) return p;
    if (inc) {
      // Rows queued during the pass form the next one.
      next.clear();
      for (const int32_t i : list) {
        int8_t &mk = w.rmark[i];
        if (mk == 5) {
          mk = ps->row_count[i] >= 1 ? 3 : 2;
          if (mk == 3) next.push_back(i);
        } else {
          mk = mk < 2 ? -2 : 2;
        }
      }
      w.work += uint64_t(list.size());
      if (subs == 0) break;
      list.swap(next);
      if (st.sort) sort_by_row_count(list);
    } else if (subs == 0) {
      break;
    }
  }
  // Column phase: not with quadratic objective data.
  if (m < 1 || ps->q_diag != nullptr || ps->q_start != nullptr) return 0;
  list.clear();
  if (inc) {
    for (int32_t j = 0; j < n; ++j) {
      int8_t &mk = w.cmark[j];
      if (mk == 0) continue;
      const int32_t cnt = ps->col_count0[j];
      if (cnt >= 1 && cnt <= 3) {
        list.push_back(j);
        mk = mk >= 2 ? 3 : 1;
      } else {
        mk = mk < 2 ? 0 : 2;
      }
    }
    for (int32_t i = 0; i < m; ++i) {
      int8_t &rk = w.rmark[i];
      if (rk == 0) continue;
      if (ps->row_count[i] >= 1)
        for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
          const int32_t c = ps->row_colidx[k];
          if (ps->col_count0[c] >= 1 && ps->col_count0[c] < 4 && (w.cmark[c] & 1) == 0) {
            w.cmark[c] = int8_t(w.cmark[c] | 1);
            list.push_back(c);
          }
        }
      if (rk == -2) rk = 0;
    }
  }
  for (;;) {
    if (!inc) {
      for (int32_t i = 0; i < m; ++i)
        if (w.dirty[i] && ps->row_count[i] >= 0) row_refresh(w, i);
      list.clear();
      for (int32_t j = 0; j < n; ++j)
        if (ps->col_count0[j] >= 1 && ps->col_count0[j] <= 3) list.push_back(j);
    }
    // Keys: candidates through short rows first.
    std::vector<int32_t> cand;
    int32_t kmax = 0;
    for (const int32_t j : list) {
      const int32_t cnt = ps->col_count0[j];
      int32_t best = INT32_MAX;
      for (int64_t t = ps->col_start[j]; t < ps->col_end[j]; ++t) {
        const int32_t i = ps->col_rowidx[t];
        if (i < 0 || ps->row_count[i] < 1) continue;
        if (inc && w.dirty[i]) row_refresh(w, i);
        if (ps->sense[i] == 'E') best = std::min(best, ps->row_count[i]);
        else if (ineq_ok && cnt < 3) best = std::min(best, ps->row_count[i] + 1);
      }
      if (best == INT32_MAX || double(best - 2) * double(cnt - 2) - 2 >= st.F) {
        if (inc) w.cmark[j] = 2;
        continue;
      }
      const int32_t k = best == 1 || cnt == 1 ? 0 : best == 2 || cnt == 2 ? 1 : std::min(best - 1, m - 1);
      key[size_t(j)] = k;
      kmax = std::max(kmax, k);
      cand.push_back(j);
    }
    sort_by_key(cand, key, kmax);
    w.clist = inc ? &cand : nullptr;
    int64_t subs = 0;
    const size_t n0 = cand.size();
    for (size_t t = 0; t < n0; ++t) {
      const int s = try_column(w, st, cand[t], ineq_ok);
      if (s < 0) return -s;
      subs += s;
      if (t % 200 == 0) {
        const int p = preutil_presolve_progress(w.env, w.lp, w.timer);
        if (p != 0) return p;
      }
    }
    w.clist = nullptr;
    const int p = preutil_presolve_progress(w.env, w.lp, w.timer);
    if (p != 0) return p;
    if (inc) {
      list.clear();
      for (const int32_t j : cand) {
        int8_t &mk = w.cmark[j];
        if (mk == 5) {
          mk = ps->col_count0[j] >= 1 ? 3 : 2;
          if (mk == 3) list.push_back(j);
        } else {
          mk = int8_t(mk & ~1);
        }
      }
      w.work += uint64_t(cand.size());
    }
    if (subs == 0) break;
  }
  return 0;
}

}  // namespace

// The row phase, then the column phase; the indicator item index built
// on the way is freed (the dirty rows' activities are recomputed by the
// compaction that ends the call).
int aggregat_run(ZLVENV *env, ZLVLP *lp, AggWork *work, TimerRecord *timer, int ineq_ok) {
  work->env = env;
  work->lp = lp;
  work->timer = timer;
  const int s = run_phases(*work, ineq_ok);
  aggregat_free_indicator_index(env, &work->ind_index);
  return s;
}

void aggregat_link_lines(int32_t count, int32_t *counts, const int32_t *cross_counts,
                         int64_t *starts, int64_t *ends, int32_t *indices, double *values,
                         int64_t *rooms, int32_t *prev, int32_t *next, int32_t *last,
                         int64_t capacity, DetClock *clock) {
  uint64_t visited = uint64_t(count > 0 ? count : 0);
  int32_t live = 0;
  bool sorted = true;
  for (int32_t x = 0; x < count; ++x) {
    rooms[x] = 0;
    prev[x] = -1;
    if (counts[x] <= 0) {
      ends[x] = starts[x];
      continue;
    }
    // Entries of removed cross lines are dropped, and vacated slots (index
    // -1) with them; the count becomes what is kept. Every live line is
    // swept, also one whose count matches its length: the mixed-integer
    // quadratic presolve can hand over such a line still holding an entry
    // of a removed line, which the passes would otherwise read as live.
    int64_t out = starts[x];
    for (int64_t k = starts[x]; k < ends[x]; ++k) {
      const int32_t c = indices[k];
      if (c >= 0 && cross_counts[c] > 0) {
        indices[out] = c;
        values[out++] = values[k];
      }
    }
    visited += uint64_t(ends[x] - starts[x]);
    ends[x] = out;
    counts[x] = int32_t(out - starts[x]);
    if (counts[x] <= 0) continue;
    // The live lines in index order, kept in next until they are linked.
    if (live > 0 && starts[x] < starts[next[live - 1]]) sorted = false;
    next[live++] = x;
  }
  // Lines moved by earlier edits may lie out of index order: rooms follow
  // storage order, so that no two lines own the same slots.
  if (!sorted)
    std::sort(next, next + live, [starts](int32_t a, int32_t b) {
      return starts[a] < starts[b] || (starts[a] == starts[b] && a < b);
    });
  int32_t p = -1;
  for (int32_t k = 0; k < live; ++k) {
    const int32_t x = next[k];
    if (p >= 0) rooms[p] = starts[x] - starts[p];
    prev[x] = p;
    p = x;
  }
  *last = p;
  if (p >= 0) rooms[p] = capacity - starts[p];
  for (int32_t x = 0; x < count; ++x) next[x] = -1;
  for (int32_t x = p; x >= 0 && prev[x] >= 0; x = prev[x]) next[prev[x]] = x;
  detclock_charge(clock, visited);
}

void aggregat_free_work(ZLVENV *env, AggWork **work) {
  if (work == nullptr || *work == nullptr) return;
  AggWork *w = *work;
  Allocator *a = env->allocator;
  zlvsys_free(a, &w->pos);
  zlvsys_free(a, &w->neg);
  zlvsys_free(a, &w->fre);
  zlvsys_free(a, &w->dirty);
  zlvsys_free(a, &w->updates);
  zlvsys_free(a, &w->row_block);
  zlvsys_free(a, &w->row_room);
  zlvsys_free(a, &w->col_room);
  zlvsys_free(a, &w->row_prev);
  zlvsys_free(a, &w->row_next);
  zlvsys_free(a, &w->col_prev);
  zlvsys_free(a, &w->col_next);
  w->~AggWork();
  zlvsys_free(a, work);
}

namespace {

template <class T>
T *alloc_lines(Allocator *a, int32_t count) {
  return static_cast<T *>(zlvsys_calloc(a, size_t(count > 0 ? count : 1), sizeof(T)));
}

int setup_call(ZLVENV *env, PresolveState *ps, AggWork **work) {
  Allocator *a = env->allocator;
  // Growth factors live on in the state across calls.
  if (ps->hidden_1095 < 5e74 && ps->agg_growth == nullptr) {
    ps->agg_growth = static_cast<double *>(zlvsys_malloc(a, size_t(ps->col_capacity) * sizeof(double)));
    if (ps->agg_growth == nullptr) return 1001;
    for (int32_t j = 0; j < ps->col_capacity; ++j) ps->agg_growth[j] = 1.0;
  }
  void *block = zlvsys_calloc(a, 1, sizeof(AggWork));
  if (block == nullptr) return 1001;
  AggWork *wp = new (block) AggWork{};
  *work = wp;
  AggWork &w = *wp;
  w.env = env;
  w.ps = ps;
  w.clock = detmt_env_clock(env);
  const PresolveChangeLists &ch = ps->changes;
  w.inc = ch.track_mode != 0 && ch.rows2_flag != nullptr && ch.cols2_flag != nullptr;
  w.rmark = ch.rows2_flag;
  w.cmark = ch.cols2_flag;
  w.row_last = w.col_last = -1;
  w.row_cap = w.col_cap = ps->nnz_capacity;
  const int32_t m = ps->nrows, n = ps->ncols;
  w.pos = alloc_lines<int32_t>(a, m);
  w.neg = alloc_lines<int32_t>(a, m);
  w.fre = alloc_lines<int32_t>(a, m);
  w.dirty = alloc_lines<int32_t>(a, m);
  w.updates = alloc_lines<int32_t>(a, m);
  w.row_room = alloc_lines<int64_t>(a, m);
  w.row_prev = alloc_lines<int32_t>(a, m);
  w.row_next = alloc_lines<int32_t>(a, m);
  w.col_room = alloc_lines<int64_t>(a, n);
  w.col_prev = alloc_lines<int32_t>(a, n);
  w.col_next = alloc_lines<int32_t>(a, n);
  if (ps->benders_part != nullptr) w.row_block = alloc_lines<int32_t>(a, m);
  if (!w.pos || !w.neg || !w.fre || !w.dirty || !w.updates || !w.row_room || !w.row_prev ||
      !w.row_next || !w.col_room || !w.col_prev || !w.col_next ||
      (ps->benders_part != nullptr && !w.row_block)) {
    aggregat_free_work(env, work);
    return 1001;
  }
  aggregat_link_lines(m, ps->row_count, ps->col_count0, ps->row_start, ps->row_end, ps->row_colidx,
                      ps->row_value, w.row_room, w.row_prev, w.row_next, &w.row_last, w.row_cap,
                      w.clock);
  aggregat_link_lines(n, ps->col_count0, ps->row_count, ps->col_start, ps->col_end, ps->col_rowidx,
                      ps->col_value, w.col_room, w.col_prev, w.col_next, &w.col_last, w.col_cap,
                      w.clock);
  for (int32_t j = 0; j < n; ++j) ps->col_count[j] = ps->col_count0[j] > 0 ? ps->col_count0[j] : 0;
  if (w.row_block != nullptr) {
    for (int32_t i = 0; i < m; ++i) w.row_block[i] = -1;
    for (int32_t j = 0; j < n; ++j) {
      if (ps->col_count0[j] <= 0) continue;
      const int32_t blk = j < ps->benders_part_len ? ps->benders_part[j] : -1;
      for (int64_t k = ps->col_start[j]; k < ps->col_end[j]; ++k) {
        int32_t &rb = w.row_block[ps->col_rowidx[k]];
        if (rb == -1) rb = blk;
        else if (rb != blk) rb = -2;
      }
    }
    w.work += uint64_t(n);
  }
  // Every row's activity and counts from its entries (rows are sorted, so
  // the sums run in column order); a removed row's are zero.
  for (int32_t i = 0; i < m; ++i) {
    if (ps->row_count[i] >= 0) {
      row_refresh(w, i);
    } else {
      ps->activity[i] = RowActivity{0, 0, 0, 0};
    }
  }
  return 0;
}

// Frees the work record on every way out of the call.
struct WorkGuard {
  ZLVENV *env;
  AggWork *work = nullptr;
  ~WorkGuard() { aggregat_free_work(env, &work); }
};

int aggregate_call(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int ineq_ok) {
  if (lp == nullptr || lp->presolve == nullptr) return 1009;
  PresolveState *ps = lp->presolve;
  const PresolveRemovalScope removal_scope(ps, PRESOLVE_RM_AGGREGATOR);
  if (ps->benders_part != nullptr) ineq_ok = 0;
  if (ps->nrows == 0 || ps->ncols == 0) return 0;
  WorkGuard guard{env};
  int s = aggregat_setup(env, ps, &guard.work);
  if (s != 0) return s;
  AggWork &w = *guard.work;
  const int32_t m = ps->nrows, n = ps->ncols;
  s = aggregat_run(env, lp, &w, timer, ineq_ok);
  g_last_moves = w.moves;
  detclock_charge(w.clock, w.work);
  if (s != 0) return s;
  if (auto *items = static_cast<IndicatorSet *>(ps->ind_copy); items != nullptr) {
    s = uchange_link->mipivar_bucketindex2(env, items, ps->col_capacity, 1);
    if (s == 0) s = uchange_link->mipivar_bucketindex(env, items, ps->col_capacity, 1);
    if (s != 0) return s;
  }
  // Equal capacities, row ends behind their counts, then both copies
  // compacted and every activity fresh.
  const int64_t cap = std::max(w.row_cap, w.col_cap);
  if (w.row_cap < cap) {
    s = grow(env, &ps->row_colidx, cap);
    if (s == 0) s = grow(env, &ps->row_value, cap);
  } else if (w.col_cap < cap) {
    s = grow(env, &ps->col_rowidx, cap);
    if (s == 0) s = grow(env, &ps->col_value, cap);
  }
  if (s != 0) return 1001;
  ps->nnz_capacity = cap;
  for (int32_t i = 0; i < m; ++i)
    ps->row_end[i] = ps->row_start[i] + (ps->row_count[i] > 0 ? ps->row_count[i] : 0);
  // Live columns keep a positive count while rows are compacted (their
  // vacated slots still count); removed ones stay negative.
  for (int32_t j = 0; j < n; ++j)
    if (ps->col_count0[j] == 0) ps->col_count0[j] = 1;
  s = preutil_compact_rows(env, ps);
  return s;
}

}  // namespace

int aggregat_setup(ZLVENV *env, PresolveState *ps, AggWork **work) {
  *work = nullptr;
  try {
    return setup_call(env, ps, work);
  } catch (const std::bad_alloc &) {
    aggregat_free_work(env, work);
    return 1001;
  }
}

// The work lists are standard containers: running out of memory in them
// ends the call with 1001 instead of an exception.
int aggregat_aggregate(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int ineq_ok) {
  g_last_moves = 0;
  try {
    return aggregate_call(env, lp, timer, ineq_ok);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
