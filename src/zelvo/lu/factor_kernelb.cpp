// Kernel B: the factorisation that builds a basis from a starting list and
// candidate columns, and its row-wise candidate file.
//
// The elimination takes the replacement columns (list 2 and the entries the
// list preparation held back) in as it runs out of pivots, the rows left
// pivot on their unit columns, and the factor comes from that same
// elimination.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/factor.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/lu/kernelb.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *kb_alloc(ZLVENV *env) {
  return env != nullptr && env->allocator != nullptr ? env->allocator : zlvallocator_default;
}

template <class T>
T *kb_new(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_calloc(a, uint64_t(n > 0 ? n : 1), sizeof(T)));
}

// Scratch that is written before it is read: not cleared.
template <class T>
T *kb_scratch(Allocator *a, int64_t n) {
  return static_cast<T *>(zlvsys_malloc(a, sizeof(T) * size_t(n > 0 ? n : 1)));
}

// Entries of variable v: a matrix column (rows/vals, len) or a unit column.
struct VarColumn {
  const int32_t *rows = nullptr;
  const double *vals = nullptr;
  int32_t len = 0;
  int32_t unit_row = -1;
  double unit_val = 0.0;
};

bool kb_var_column(const LpData *d, int32_t v, VarColumn *c) {
  if (v < 0) return false;
  if (v < d->wcols) {
    int64_t b = d->matbeg[v];
    int64_t e = d->matend != nullptr ? d->matend[v] : b + d->matcnt[v];
    c->rows = d->matind + b;
    c->vals = d->matval + b;
    c->len = int32_t(e - b);
    c->unit_row = -1;
    return true;
  }
  if (v >= d->icols_art || d->slack_rows == nullptr) return false;
  c->rows = nullptr;
  c->vals = nullptr;
  c->len = 1;
  c->unit_row = d->slack_rows[v - d->wcols];
  c->unit_val = d->slack_coef[v - d->wcols];
  return c->unit_row >= 0 && c->unit_row < d->rows;
}

int32_t kb_len(const LpData *d, int32_t v) {
  VarColumn c;
  return kb_var_column(d, v, &c) ? c.len : 0;
}

// Calls fn(row, value) for every entry of v.
template <class Fn>
void kb_for_entries(const VarColumn &c, Fn &&fn) {
  if (c.unit_row >= 0) {
    fn(c.unit_row, c.unit_val);
    return;
  }
  for (int32_t k = 0; k < c.len; ++k) fn(c.rows[k], c.vals[k]);
}

inline int32_t uncomp(int32_t c) { return c < 0 ? ~c : c; }

}  // namespace

// ---- Candidate row file --------------------------------------------------------

void factor_b_candidates_free(ZLVENV *env, CandidateRowFile **file) {
  if (file == nullptr || *file == nullptr) return;
  Allocator *a = kb_alloc(env);
  CandidateRowFile *f = *file;
  zlvsys_free(a, &f->row_active);
  zlvsys_free(a, &f->col_active);
  zlvsys_free(a, &f->row_start);
  zlvsys_free(a, &f->open);
  zlvsys_free(a, &f->pending);
  zlvsys_free(a, &f->entry_col);
  zlvsys_free(a, &f->entry_val);
  zlvsys_free(a, &f->owed);
  zlvsys_free(a, &f->owed_active);
  zlvsys_free(a, &f->seen_at);
  zlvsys_free(a, &f->marks);
  zlvsys_free(a, file);
}

int factor_b_candidates_create(ZLVENV *env, ZLVLP *lp, const int32_t *l1, int32_t n1,
                               const int32_t *l2, int32_t n2, double t, const int32_t *l3,
                               int32_t n3, const int32_t *row_mask, CandidateRowFile **out,
                               DetClock *clock) {
  if (out == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1003;
  *out = nullptr;
  if (clock == nullptr) clock = detmt_dummy_clock();
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  Allocator *a = kb_alloc(env);
  auto *f = kb_new<CandidateRowFile>(a, 1);
  if (f == nullptr) return 1001;
  *out = f;
  f->m = m;
  f->nvars = d->wcols + m;
  f->open = kb_new<int32_t>(a, m);
  f->row_start = kb_new<int64_t>(a, int64_t(m) + 1);
  f->pending = kb_new<int32_t>(a, m);
  f->row_active = kb_new<int32_t>(a, m);
  f->col_active = kb_new<int32_t>(a, f->nvars);
  if (!f->open || !f->row_start || !f->pending || !f->row_active || !f->col_active) return 1001;
  uint64_t work = (uint64_t(m) * 5 + uint64_t(f->nvars)) / 2;
  for (int32_t i = 0; i < m; ++i) f->row_active[i] = (row_mask == nullptr || row_mask[i] != 0);
  const int32_t *lists[3] = {l2, l1, l3};
  const int32_t counts[3] = {n2, n1, n3};
  // Check every variable first: an out-of-range entry is refused whole.
  for (int q = 0; q < 3; ++q) {
    if (counts[q] > 0 && lists[q] == nullptr) return 1003;
    for (int32_t k = 0; k < counts[q]; ++k) {
      VarColumn c;
      int32_t v = lists[q][k];
      if (v >= f->nvars || !kb_var_column(d, v, &c)) return 1003;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int q = 0; q < 3; ++q) {
      for (int32_t k = 0; k < counts[q]; ++k) {
        int32_t v = lists[q][k];
        VarColumn c;
        kb_var_column(d, v, &c);
        if (pass == 0) f->active_cols += f->col_active[v] == 0;
        f->col_active[v] = 1;
        kb_for_entries(c, [&](int32_t r, double val) {
          if (r < 0 || r >= m || !f->row_active[r]) return;
          if (pass == 0) {
            f->open[r] += 1;
          } else {
            int64_t p = f->row_start[r] + f->open[r]++;
            f->entry_col[p] = std::fabs(val) < t ? ~v : v;
            f->entry_val[p] = val;
          }
        });
        work += 3 * uint64_t(c.len);
      }
    }
    if (pass == 0) {
      int64_t s = 0;
      for (int32_t i = 0; i < m; ++i) {
        f->row_start[i] = s;
        s += f->open[i];
        f->open[i] = 0;
      }
      f->row_start[m] = s;
      if (s == 0) break;
      f->entry_col = kb_new<int32_t>(a, s);
      f->entry_val = kb_new<double>(a, s);
      if (f->entry_col == nullptr || f->entry_val == nullptr) {
        detclock_charge(clock, work);
        return 1001;
      }
    }
  }
  detclock_charge(clock, work);
  return 0;
}

namespace {

// Walks row r's whole range: an entry whose column (complement undone) is
// not kept is swapped with the last entry not yet examined, and the
// examined slot is looked at again. Sets the open count, clears pending
// and returns the number of entries examined.
template <class Keep>
int64_t kb_partition(CandidateRowFile *file, int32_t r, Keep &&keep) {
  int64_t p = file->row_start[r], end = file->row_start[r + 1];
  const int64_t n = end - p;
  while (p < end) {
    if (!keep(uncomp(file->entry_col[p]))) {
      --end;
      std::swap(file->entry_col[p], file->entry_col[end]);
      std::swap(file->entry_val[p], file->entry_val[end]);
    } else {
      ++p;
    }
  }
  file->open[r] = int32_t(end - file->row_start[r]);
  file->pending[r] = 0;
  return n;
}

// The update's marking pass: w marks the listed variables (w is clear on entry
// and is set for them here); every variable whose mark differs from its
// active flag sets pending on its rows and takes its mark as its flag.
// When every active variable is listed, only the listed ones can differ.
void kb_mark_changes(const LpData *d, CandidateRowFile *file, int32_t n, const int32_t *list,
                     int32_t *w, uint64_t *work) {
  const int32_t m = file->m;
  int32_t listed_active = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t v = list[k];
    if (w[v] != 0) continue;
    w[v] = 1;
    listed_active += file->col_active[v] != 0;
  }
  auto change = [&](int32_t v) {
    VarColumn c;
    if (kb_var_column(d, v, &c)) {
      kb_for_entries(c, [&](int32_t r, double) {
        if (r >= 0 && r < m) file->pending[r] = 1;
      });
      *work += 2 * uint64_t(c.len);
    }
    file->active_cols += (w[v] != 0) - (file->col_active[v] != 0);
    file->col_active[v] = w[v];
  };
  if (listed_active == file->active_cols) {
    for (int32_t k = 0; k < n; ++k)
      if (file->col_active[list[k]] == 0) change(list[k]);
  } else {
    for (int32_t v = 0; v < file->nvars; ++v)
      if (w[v] != file->col_active[v]) change(v);
  }
}

// The file's marks, one per variable, all zero between uses (made on
// first use; null when that fails).
int32_t *kb_marks(Allocator *a, CandidateRowFile *f) {
  if (f->marks == nullptr) f->marks = kb_new<int32_t>(a, f->nvars);
  return f->marks;
}

inline bool kb_owes(const CandidateRowFile *f, int32_t r) {
  return f->owed != nullptr && f->owed[r] != 0;
}

// Runs the partitions row r owes, in their order, by the candidate sets of
// their restores (charged when they were put off), and gives the row the
// active flag and open count they would have left; pending keeps what the
// updates since then set. A partition by the same set as the one before
// it (no column of the row left in between) finds the row partitioned
// already and only rotates the entries behind the live ones left by one
// slot, so such runs of partitions cost one rotation.
void kb_settle_row(CandidateRowFile *f, int32_t r) {
  uint64_t bits = f->owed[r];
  const int32_t pend = f->pending[r];
  const int64_t b = f->row_start[r], e = f->row_start[r + 1];
  // Restores of the epoch at which a column of the row had left the
  // candidates (bit t: it was listed by restore t - 1, not by restore t).
  const int32_t base = f->epoch_base;
  uint64_t changes = 0;
  for (int64_t p = b; p < e; ++p) {
    const int32_t seen = f->seen_at[uncomp(f->entry_col[p])];
    if (seen >= base && seen < f->last_restore) changes |= uint64_t{1} << (seen - base + 1);
  }
  int64_t turns = 0;
  auto turn = [&]() {
    const int64_t from = b + f->open[r], k = e - from;
    if (k > 1 && turns % k != 0) {
      std::rotate(f->entry_col + from, f->entry_col + from + turns % k, f->entry_col + e);
      std::rotate(f->entry_val + from, f->entry_val + from + turns % k, f->entry_val + e);
    }
    turns = 0;
  };
  int32_t last = -1;
  for (int32_t t = 0; bits != 0; ++t, bits >>= 1) {
    if ((bits & 1) == 0) continue;
    // Bits last + 1 .. t: a column left after the last partition.
    const uint64_t between = last < 0 ? 1 : (changes >> (last + 1)) & ((uint64_t{2} << (t - last - 1)) - 1);
    if (last >= 0 && between == 0) {
      ++turns;
    } else {
      turn();
      kb_partition(f, r, [&](int32_t v) { return f->seen_at[v] >= base + t; });
    }
    last = t;
  }
  turn();
  f->owed[r] = 0;
  f->owed_rows -= 1;
  f->row_active[r] = f->owed_active[r];
  if (f->owed_active[r] == 0) f->open[r] = 0;
  f->pending[r] = pend;
}

void kb_settle_all(CandidateRowFile *f) {
  for (int32_t r = 0; r < f->m && f->owed_rows > 0; ++r)
    if (kb_owes(f, r)) kb_settle_row(f, r);
}

}  // namespace

void factor_b_candidates_partition_row(CandidateRowFile *file, int32_t r, const int32_t *flags,
                                       DetClock *clock) {
  if (kb_owes(file, r)) kb_settle_row(file, r);
  const int32_t *g = flags != nullptr ? flags : file->col_active;
  const int64_t n = kb_partition(file, r, [&](int32_t v) { return g[v] != 0; });
  if (clock != nullptr) detclock_charge(clock, 3 * uint64_t(n));
}

void factor_b_candidates_refresh_row(CandidateRowFile *file, int32_t r, const int32_t *excl,
                                     DetClock *clock) {
  if (kb_owes(file, r)) kb_settle_row(file, r);
  if (file->pending[r] == 0) return;
  int64_t p = file->row_start[r];
  int64_t end = p + file->open[r] + file->pending[r];
  if (end > file->row_start[r + 1]) end = file->row_start[r + 1];
  const int64_t n = end - p;
  while (p < end) {
    int32_t c = uncomp(file->entry_col[p]);
    bool out = excl != nullptr ? excl[c] != 0 : file->col_active[c] == 0;
    if (out) {
      --end;
      std::swap(file->entry_col[p], file->entry_col[end]);
      std::swap(file->entry_val[p], file->entry_val[end]);
    } else {
      ++p;
    }
  }
  file->open[r] = int32_t(end - file->row_start[r]);
  file->pending[r] = 0;
  if (clock != nullptr) detclock_charge(clock, 3 * uint64_t(n));
}

namespace {

// 1003 unless the file, the problem and every listed variable are valid.
int kb_update_args(const ZLVLP *lp, int32_t n, const int32_t *list, const CandidateRowFile *file) {
  if (file == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1003;
  for (int32_t k = 0; k < n; ++k)
    if (list[k] < 0 || list[k] >= file->nvars) return 1003;
  return 0;
}

}  // namespace

int factor_b_candidates_update(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *list,
                               const int32_t *second, const int32_t *done,
                               CandidateRowFile *file, DetClock *clock) {
  if (const int bad = kb_update_args(lp, n, list, file); bad != 0) return bad;
  if (clock == nullptr) clock = detmt_dummy_clock();
  const LpData *d = lp->lpdata;
  const int32_t m = file->m;
  Allocator *a = kb_alloc(env);
  int32_t *w = kb_marks(a, file);
  if (w == nullptr) return 1001;
  uint64_t work = uint64_t(file->nvars) + uint64_t(n);
  kb_mark_changes(d, file, n, list, w, &work);
  for (int32_t r = 0; r < m; ++r) {
    bool inactive = (done != nullptr && done[r] != 0) || (second != nullptr && second[r] == 0);
    if (inactive) {
      file->row_active[r] = 0;
      file->open[r] = 0;
      file->pending[r] = 0;
      // Its owed partitions stay owed: a row made inactive is not read.
      if (kb_owes(file, r)) file->owed_active[r] = 0;
      continue;
    }
    if (kb_owes(file, r)) kb_settle_row(file, r);
    // A row that was inactive is partitioned also when no row flags are
    // given: it left with nothing open and would otherwise come back with
    // none of its candidates live.
    if (file->pending[r] != 0 || file->row_active[r] == 0) {
      factor_b_candidates_partition_row(file, r, nullptr, clock);
    }
    file->row_active[r] = 1;
  }
  for (int32_t k = 0; k < n; ++k) w[list[k]] = 0;
  detclock_charge(clock, work);
  return 0;
}

int factor_b_candidates_restore(ZLVENV *env, ZLVLP *lp, int32_t n, const int32_t *list,
                                CandidateRowFile *file, DetClock *clock) {
  if (const int bad = kb_update_args(lp, n, list, file); bad != 0) return bad;
  if (clock == nullptr) clock = detmt_dummy_clock();
  const LpData *d = lp->lpdata;
  const int32_t m = file->m;
  Allocator *a = kb_alloc(env);
  if (file->owed == nullptr) {
    file->owed = kb_new<uint64_t>(a, m);
    file->owed_active = kb_new<int32_t>(a, m);
    file->seen_at = kb_new<int32_t>(a, file->nvars);
    if (file->owed == nullptr || file->owed_active == nullptr || file->seen_at == nullptr) {
      // Without room to put partitions off, they are done now.
      zlvsys_free(a, &file->owed);
      zlvsys_free(a, &file->owed_active);
      zlvsys_free(a, &file->seen_at);
      return factor_b_candidates_update(env, lp, n, list, nullptr, nullptr, file, clock);
    }
    file->owed_rows = 0;
    file->epoch_base = 1;
    file->last_restore = 0;
  }
  int32_t *w = kb_marks(a, file);
  if (w == nullptr) return 1001;
  uint64_t work = uint64_t(file->nvars) + uint64_t(n);
  if (file->last_restore >= INT32_MAX - 1) {
    // Restore numbers start again from 1.
    kb_settle_all(file);
    std::fill(file->seen_at, file->seen_at + file->nvars, 0);
    file->last_restore = 0;
  }
  // A restore that lists a variable the restore before it did not list
  // (or the 65th of an epoch) settles every row and opens a new epoch.
  const int32_t now = file->last_restore + 1;
  int32_t t = now - file->epoch_base;
  if (file->owed_rows == 0) {
    t = 0;
  } else {
    bool fits = t < 64;
    for (int32_t k = 0; k < n && fits; ++k) fits = file->seen_at[list[k]] == now - 1;
    if (!fits) {
      kb_settle_all(file);
      t = 0;
    }
  }
  if (t == 0) file->epoch_base = now;
  file->last_restore = now;
  for (int32_t k = 0; k < n; ++k) file->seen_at[list[k]] = now;
  kb_mark_changes(d, file, n, list, w, &work);
  const uint64_t bit = uint64_t{1} << t;
  for (int32_t r = 0; r < m; ++r) {
    const bool owes = file->owed[r] != 0;
    if (owes || file->row_active[r] == 0) {
      // The plain update partitions an inactive or pending row: the
      // partition is owed and charged as done.
      if (!owes || file->pending[r] != 0 || file->owed_active[r] == 0) {
        if (!owes) file->owed_rows += 1;
        file->owed[r] |= bit;
        detclock_charge(clock, 3 * uint64_t(file->row_start[r + 1] - file->row_start[r]));
      }
      file->owed_active[r] = 1;
      file->pending[r] = 0;
    } else if (file->pending[r] != 0) {
      factor_b_candidates_partition_row(file, r, nullptr, clock);
    }
  }
  for (int32_t k = 0; k < n; ++k) w[list[k]] = 0;
  detclock_charge(clock, work);
  return 0;
}

// ---- Replacement-column selection ------------------------------------------------

int factor_b_select_columns(ZLVENV *env, ZLVLP *lp, FactorBSelect *s, DetClock *clock) {
  if (s == nullptr || lp == nullptr || lp->lpdata == nullptr || s->file == nullptr ||
      s->chosen == nullptr || s->chosen_count == nullptr || s->cand_count == nullptr ||
      s->w_row == nullptr || s->w_var == nullptr)
    return 1003;
  if (clock == nullptr) clock = detmt_dummy_clock();
  const LpData *d = lp->lpdata;
  CandidateRowFile *F = s->file;
  const int32_t m = F->m;
  const int32_t nv = F->nvars;
  *s->chosen_count = 0;
  if (s->nnz_out) *s->nnz_out = 0;
  if (s->covered_count) *s->covered_count = 0;
  uint64_t work = 0;
  // The work not yet charged plus the clock, which holds what the file
  // operations charge as they go.
  auto tick_fail = [&]() {
    return s->tick_limit != ~uint64_t{0} &&
           (work > s->tick_limit || clock->count > s->tick_limit - work);
  };
  Allocator *a = kb_alloc(env);
  int st = 0;
  int32_t nchosen = 0;
  int64_t n_add = 0;
  int32_t *CV = kb_new<int32_t>(a, m);
  int32_t *A = kb_new<int32_t>(a, nv);
  auto len = [&](int32_t v) { return v < d->wcols ? kb_len(d, v) : 1; };
  auto accept_rows = [&](int32_t v, int32_t row, auto &&on_row_one) {
    // Open and pending counts follow the column leaving the candidates.
    VarColumn c;
    if (v < d->wcols && kb_var_column(d, v, &c) && c.len > 1) {
      for (int32_t k = 0; k < c.len; ++k) {
        int32_t r = c.rows[k];
        F->open[r] -= 1;
        F->pending[r] += 1;
        if (F->open[r] == 1) on_row_one(r);
      }
    } else {
      F->open[row] -= 1;
      F->pending[row] += 1;
    }
    F->active_cols -= F->col_active[v] != 0;
    F->col_active[v] = 0;
    CV[row] = 1;
    A[v] = 1;
    s->chosen[nchosen++] = v;
    n_add += len(v);
    if (s->covered_rows != nullptr) s->covered_rows[(*s->covered_count)++] = row;
  };
  do {
    if (CV == nullptr || A == nullptr) {
      st = 1001;
      break;
    }
    for (int32_t k = 0; k < *s->cand_count; ++k) {
      if (s->cand[k] < 0 || s->cand[k] >= nv) st = 1003;
    }
    if (st != 0) break;
    // Coverage.
    for (int32_t r = 0; r < m; ++r) {
      if (s->row_done != nullptr && (s->row_done[r] != 0 || s->w_row[r] > s->f)) CV[r] = 1;
      if (s->held != nullptr && s->held[r] == 1) CV[r] = 1;
    }
    for (int32_t j = 0; j < s->work_count && s->work_map != nullptr; ++j) {
      VarColumn c;
      if (!kb_var_column(d, s->work_map[j], &c)) continue;
      kb_for_entries(c, [&](int32_t r, double) { CV[r] = 1; });
      work += 2 * uint64_t(c.len);
    }
    work += 2 * uint64_t(m);
    if (tick_fail()) { st = 25; break; }
    if (s->second != nullptr) {
      for (int32_t r = 0; r < m; ++r)
        if (s->second[r] == 0) CV[r] = 1;
      work += uint64_t(m);
    }
    if (tick_fail()) { st = 25; break; }
    st = factor_b_candidates_update(env, lp, *s->cand_count, s->cand, s->second, s->row_done, F,
                                    clock);
    if (st != 0) break;
    if (tick_fail()) { st = 25; break; }
    // Column-singleton phase.
    {
      const int32_t nc = *s->cand_count;
      int32_t *Q = kb_scratch<int32_t>(a, int64_t(nc) + m);
      int32_t *K = kb_new<int32_t>(a, nv);
      if (Q == nullptr || K == nullptr) {
        zlvsys_free(a, &Q);
        zlvsys_free(a, &K);
        st = 1001;
        break;
      }
      int64_t qn = 0, qr = 0;
      const int64_t qcap = int64_t(nc) + m;
      for (int32_t r = 0; r < m; ++r) {
        if (CV[r] || !F->row_active[r]) continue;
        for (int64_t p = F->row_start[r]; p < F->row_start[r] + F->open[r]; ++p)
          K[uncomp(F->entry_col[p])] += 1;
        work += 2 * uint64_t(F->open[r]);
      }
      for (int32_t k = 0; k < nc; ++k)
        if (K[s->cand[k]] == 1 && qn < qcap) Q[qn++] = s->cand[k];
      while (nchosen < s->limit && qr < qn) {
        int32_t c = Q[qr++];
        work += 3;
        if (K[c] != 1 || A[c] != 0) continue;
        int32_t row = -1;
        VarColumn cc;
        if (!kb_var_column(d, c, &cc)) continue;
        if (cc.unit_row >= 0) {
          if (!CV[cc.unit_row]) row = cc.unit_row;
        } else {
          for (int32_t k = 0; k < cc.len; ++k) {
            if (!CV[cc.rows[k]]) {
              if (std::fabs(cc.vals[k]) >= s->tol) row = cc.rows[k];
              break;
            }
          }
        }
        if (row < 0) continue;
        factor_b_candidates_refresh_row(F, row, A, clock);
        int32_t best = -1;
        for (int64_t p = F->row_start[row]; p < F->row_start[row] + F->open[row]; ++p) {
          int32_t v = F->entry_col[p];
          if (v < 0 || K[v] != 1 || len(v) + n_add > s->budget) continue;
          if (best < 0 || s->w_var[v] > s->w_var[best]) best = v;
        }
        work += 2 * uint64_t(F->open[row]);
        if (best < 0) continue;
        if (s->weight_test && double(len(best)) * s->w_row[row] > s->w_var[best]) continue;
        if (F->open[row] > 1) {
          for (int64_t p = F->row_start[row]; p < F->row_start[row] + F->open[row]; ++p) {
            int32_t v = uncomp(F->entry_col[p]);
            if (--K[v] == 1 && qn < qcap) Q[qn++] = v;
          }
        }
        accept_rows(best, row, [](int32_t) {});
      }
      zlvsys_free(a, &Q);
      zlvsys_free(a, &K);
    }
    if (tick_fail()) { st = 25; break; }
    // Row-singleton phase. It runs also when the limit is reached already:
    // with no singleton row left, the fallback still rejects the other
    // candidates of the first row it takes before the limit stops it.
    if (s->row_phase) {
      int32_t *S1 = kb_scratch<int32_t>(a, int64_t(m) * 2 + 1);
      int32_t *S2 = kb_scratch<int32_t>(a, m);
      double *key = kb_scratch<double>(a, m);
      if (S1 == nullptr || S2 == nullptr || key == nullptr) {
        zlvsys_free(a, &S1);
        zlvsys_free(a, &S2);
        zlvsys_free(a, &key);
        st = 1001;
        break;
      }
      int64_t n1 = 0, r1 = 0;
      const int64_t cap1 = int64_t(m) * 2 + 1;
      int32_t n2 = 0, r2 = 0;
      for (int32_t r = 0; r < m; ++r) {
        if (CV[r] || !F->row_active[r]) continue;
        if (F->open[r] == 1) S1[n1++] = r;
        if (F->open[r] > 0) {
          key[n2] = -s->w_row[r] * F->open[r];
          S2[n2++] = r;
        }
      }
      sort_dbl_int_desc(n2, key, S2, clock);
      auto push1 = [&](int32_t r) {
        if (n1 < cap1) S1[n1++] = r;
      };
      bool stop = false;
      while (!stop && r2 <= n2) {
        if (r1 >= n1) {
          if (!s->fallback || r2 >= n2) break;
          int32_t r = S2[r2++];
          factor_b_candidates_refresh_row(F, r, A, clock);
          int32_t best = -1;
          double bw = 0.0;
          for (int64_t p = F->row_start[r]; p < F->row_start[r] + F->open[r]; ++p) {
            int32_t v = F->entry_col[p];
            if (v < 0) continue;
            int32_t l = len(v);
            double sc = s->w_var[v] / double(l >= 2 ? l : 1);
            if (best < 0 || sc > bw) {
              best = v;
              bw = sc;
            }
          }
          if (best >= 0) {
            for (int64_t p = F->row_start[r]; p < F->row_start[r] + F->open[r]; ++p) {
              int32_t v = F->entry_col[p];
              if (v < 0 || v == best || A[v] != 0) continue;
              A[v] = -1;
              F->active_cols -= F->col_active[v] != 0;
              F->col_active[v] = 0;
              VarColumn c;
              if (!kb_var_column(d, v, &c)) continue;
              kb_for_entries(c, [&](int32_t rr, double) {
                F->open[rr] -= 1;
                F->pending[rr] += 1;
                if (F->open[rr] == 1) push1(rr);
              });
            }
          }
        }
        if (nchosen >= s->limit) break;
        while (r1 < n1) {
          int32_t r = S1[r1++];
          work += 6;
          if (CV[r] || F->open[r] != 1) continue;
          factor_b_candidates_refresh_row(F, r, A, clock);
          int32_t v = -1;
          for (int64_t p = F->row_start[r]; p < F->row_start[r] + F->open[r]; ++p) {
            if (F->entry_col[p] >= 0) {
              v = F->entry_col[p];
              break;
            }
          }
          if (v < 0) continue;
          VarColumn c;
          if (!kb_var_column(d, v, &c)) continue;
          int32_t prow = -1;
          if (c.unit_row < 0) {
            if (c.len + n_add > s->budget) continue;
            for (int32_t k = 0; k < c.len; ++k) {
              int32_t rr = c.rows[k];
              if (std::fabs(c.vals[k]) > s->tol && !CV[rr] && F->open[rr] == 1 &&
                  (prow < 0 || s->w_row[rr] < s->w_row[prow]))
                prow = rr;
            }
          } else {
            if (1 + n_add > s->budget || CV[c.unit_row]) continue;
            prow = c.unit_row;
          }
          if (prow < 0) continue;
          if (s->weight_test && double(len(v)) * s->w_row[prow] > s->w_var[v]) continue;
          accept_rows(v, prow, push1);
          if (nchosen >= s->limit) {
            stop = true;
            break;
          }
        }
        if (r2 >= n2 && r1 >= n1) break;
      }
      zlvsys_free(a, &S1);
      zlvsys_free(a, &S2);
      zlvsys_free(a, &key);
    }
    if (tick_fail()) { st = 25; break; }
    if (nchosen > 0) {
      if (s->nnz_out) *s->nnz_out = n_add;
      int32_t k2 = 0;
      for (int32_t k = 0; k < *s->cand_count; ++k)
        if (A[s->cand[k]] <= 0) s->cand[k2++] = s->cand[k];
      *s->cand_count = k2;
    }
  } while (false);
  *s->chosen_count = nchosen;
  // Leave the file consistent on every path.
  for (int32_t r = 0; r < m; ++r) {
    // A row that owes partitions and counts as active (the update above
    // did not get to it) is settled first, so that it is refreshed.
    if (kb_owes(F, r) && F->owed_active[r] != 0) kb_settle_row(F, r);
    if (F->row_active[r] == 0) {
      F->open[r] = 0;
      F->pending[r] = 0;
    } else {
      factor_b_candidates_refresh_row(F, r, nullptr, clock);
    }
  }
  zlvsys_free(a, &CV);
  zlvsys_free(a, &A);
  detclock_charge(clock, work);
  return st;
}

// ---- List preparation -------------------------------------------------------------

int factor_b_prepare_lists(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                           int32_t *list3_count, int32_t *list3, double floor, double tol,
                           const double *w_row, const double *w_var, const int32_t *row_mask,
                           int32_t *held, int32_t wide, CandidateRowFile *file,
                           uint64_t tick_limit, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr || basis_count == nullptr || list3_count == nullptr)
    return 1003;
  if (wide != 0) {
    if (w_row == nullptr || w_var == nullptr || held == nullptr) return 1003;
    return factor_b_prepare_wide(env, lp, basis_count, basis, list3_count, list3, tol, w_row, w_var,
                                 row_mask, held, file, tick_limit, clock);
  }
  const int32_t m = lp->lpdata->rows;
  const int32_t n = *basis_count;
  const int64_t keep_max = int64_t(1.2 * double(m));
  if (n <= keep_max) return 0;
  if (w_var == nullptr || basis == nullptr || list3 == nullptr) return 1003;
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = kb_alloc(env);
  // Per entry: 1 stays, 0 moves to list 3.
  int32_t *stay = kb_new<int32_t>(a, n);
  int32_t *order = kb_new<int32_t>(a, n);
  int st = 0;
  if (stay == nullptr || order == nullptr) st = 1001;
  if (st == 0) {
    int32_t kept = 0;
    for (int32_t k = 0; k < n; ++k) {
      stay[k] = w_var[basis[k]] >= floor;
      kept += stay[k];
    }
    if (kept < m || kept > keep_max) {
      // Entries in order of weight: largest first when giving back, smallest
      // first when thinning. Ties keep the front of the list: the earlier
      // entry comes back first and leaves last, since callers put the
      // columns they most want in the basis first.
      const bool give_back = kept < m;
      int32_t c = 0;
      if (give_back) {
        for (int32_t k = 0; k < n; ++k)
          if (!stay[k]) order[c++] = k;
      } else {
        for (int32_t k = n - 1; k >= 0; --k)
          if (stay[k]) order[c++] = k;
      }
      std::stable_sort(order, order + c, [&](int32_t x, int32_t y) {
        return give_back ? w_var[basis[x]] > w_var[basis[y]] : w_var[basis[x]] < w_var[basis[y]];
      });
      if (give_back) {
        for (int32_t q = 0; q < c && kept < m; ++q, ++kept) stay[order[q]] = 1;
      } else {
        for (int32_t q = 0; q < c && kept > keep_max; ++q, --kept) stay[order[q]] = 0;
      }
      detclock_charge(clock, 4 * uint64_t(c));
    }
    int32_t nb = 0, n3 = *list3_count;
    for (int32_t k = 0; k < n; ++k) {
      if (stay[k]) basis[nb++] = basis[k];
      else list3[n3++] = basis[k];
    }
    *basis_count = nb;
    *list3_count = n3;
    detclock_charge(clock, 3 * uint64_t(n));
  }
  zlvsys_free(a, &stay);
  zlvsys_free(a, &order);
  return st;
}

int factor_b_prepare_wide(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                          int32_t *list3_count, int32_t *list3, double tol, const double *w_row,
                          const double *w_var, const int32_t *row_mask, int32_t *held,
                          CandidateRowFile *file, uint64_t tick_limit, DetClock *clock) {
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t n = *basis_count;
  if (clock == nullptr) clock = detmt_dummy_clock();
  Allocator *a = kb_alloc(env);
  auto takes_part = [&](int32_t i) { return row_mask == nullptr || row_mask[i] != 0; };
  // Held rows: the heaviest hundredth of the rows, when the weights spread.
  double wmax = -1e300, wmin = 1e300;
  int32_t rows_in = 0;
  for (int32_t i = 0; i < m; ++i)
    if (takes_part(i)) {
      wmax = std::max(wmax, w_row[i]);
      wmin = std::min(wmin, w_row[i]);
      ++rows_in;
    }
  const int32_t nheld = rows_in > 0 && wmax - wmin > 0.2 * std::fabs(wmax) ? m / 100 : 0;
  int st = 0;
  if (nheld > 0) {
    int32_t *order = kb_new<int32_t>(a, m);
    if (order == nullptr) return 1001;
    int32_t c = 0;
    for (int32_t i = 0; i < m; ++i)
      if (takes_part(i) && w_row[i] > wmin) order[c++] = i;
    std::stable_sort(order, order + c, [&](int32_t x, int32_t y) { return w_row[x] > w_row[y]; });
    for (int32_t q = 0; q < c && q < nheld; ++q) held[order[q]] = 1;
    zlvsys_free(a, &order);
    detclock_charge(clock, 4 * uint64_t(m));
  }
  if (n == 0) return 0;
  // A first triangular choice over the rows makes the basis list; the rest
  // of it is held back. The selection works on the caller's file (its
  // candidate set becomes the basis list); without one, on a file of the
  // basis list made for the call.
  CandidateRowFile *own = nullptr;
  int32_t *cand = kb_new<int32_t>(a, n);
  int32_t *chosen = kb_new<int32_t>(a, n);
  int32_t *done = kb_new<int32_t>(a, m);
  if (cand == nullptr || chosen == nullptr || done == nullptr) st = 1001;
  if (st == 0 && file == nullptr) {
    st = factor_b_candidates_create(env, lp, basis, n, nullptr, 0, tol, nullptr, 0, row_mask,
                                    &own, clock);
    file = own;
  }
  int32_t nchosen = 0, ncand = n;
  if (st == 0) {
    std::memcpy(cand, basis, sizeof(int32_t) * size_t(n));
    for (int32_t i = 0; i < m; ++i) done[i] = takes_part(i) ? 0 : 1;
    FactorBSelect sel;
    sel.chosen = chosen;
    sel.chosen_count = &nchosen;
    sel.cand = cand;
    sel.cand_count = &ncand;
    sel.f = 1e300;
    sel.tol = tol;
    sel.w_row = w_row;
    sel.w_var = w_var;
    sel.row_done = done;
    sel.held = held;
    sel.limit = std::min(n, m);
    sel.fallback = 1;
    sel.file = file;
    sel.tick_limit = tick_limit;
    st = factor_b_select_columns(env, lp, &sel, clock);
  }
  if (st == 0 && nchosen > 0) {
    std::memcpy(basis, chosen, sizeof(int32_t) * size_t(nchosen));
    std::memcpy(list3 + *list3_count, cand, sizeof(int32_t) * size_t(ncand));
    *basis_count = nchosen;
    *list3_count += ncand;
    detclock_charge(clock, 2 * uint64_t(n));
  }
  factor_b_candidates_free(env, &own);
  zlvsys_free(a, &cand);
  zlvsys_free(a, &chosen);
  zlvsys_free(a, &done);
  return st;
}

// ---- Kernel B run and driver ----------------------------------------------------

int (*factor_b_kernel_hook)(ZLVLP *lp, int32_t *stop) = nullptr;

namespace {

template <class Real, class Index>
struct KbRun {
  ZLVENV *env;
  ZLVLP *lp;
  Allocator *a;
  DetClock *clock;
  LuFactorT<Real, Index> *f;
  const int32_t *row_mask;
  double u, tol, growth_limit, f_bound;
  const double *w_row, *w_var;
  CandidateRowFile **file;
  uint64_t tick_limit;
  int32_t *row_done;  // [m]
  int32_t rank;
  int32_t whole;      // may search the whole problem for candidates once
  int32_t wide = 0;   // room for 2.5 m work columns instead of 1.5 m
  int32_t *stop = nullptr;  // may be null: asked to run again on the grown list
  const int32_t *held = nullptr;  // may be null: rows parked until no pivot is left
  double *growth = nullptr;       // per variable: growth of its pivot step
  bool list2 = false;             // the caller gave candidate list 2 (maybe empty)
  // Variables below this bound have room in w_var and growth (artificials
  // appended during a run included).
  int32_t var_room = 0;
};

// Candidates of the whole problem, searched once per run: structural
// columns not taken out by the simplex (column mark 2), not in play, with 1
// to 49 entries and fewer than a tenth of m. With row_done given, a column
// of the problem is taken only when one of its entries lies in a row
// without a pivot, has a magnitude between 0.01 and 10000, and the row's
// weight is below min(its variable weight / its length, f). When some are
// found the candidate list becomes the caller's candidates followed by the
// new ones, the file is rebuilt over it and *cand, *cand_count point at
// it; `mark` tells the candidates of the whole problem (1: already in the
// caller's lists, 2: new), which only the search itself offers.
struct KbWhole {
  int32_t *list = nullptr;
  int32_t *mark = nullptr;
  int32_t count = 0;
  bool done = false;
};

template <class Real, class Index>
int kb_widen(KbRun<Real, Index> &run, const int32_t *work, int32_t ncols, int32_t **cand,
             int32_t **cand_count, KbWhole *w, const int32_t *row_done = nullptr) {
  const LpData *d = run.lp->lpdata;
  const int32_t m = d->rows;
  w->done = true;
  w->list = kb_new<int32_t>(run.a, int64_t(**cand_count) + d->cols);
  w->mark = kb_new<int32_t>(run.a, d->icols_art);
  // 1: a work column (never a candidate), 2: in the caller's lists.
  int32_t *mark = kb_new<int32_t>(run.a, d->icols_art);
  if (w->list == nullptr || w->mark == nullptr || mark == nullptr) {
    zlvsys_free(run.a, &mark);
    return 1001;
  }
  for (int32_t j = 0; j < ncols; ++j) mark[work[j]] = 1;
  for (int32_t k = 0; k < **cand_count; ++k) {
    const int32_t v = (*cand)[k];
    if (!mark[v]) {
      w->list[w->count++] = v;
      mark[v] = 2;
    }
  }
  int32_t found = 0;
  uint64_t scanned = 0;
  // Columns the simplex has taken out (fixed) are never brought back.
  const SimplexWork *sw = run.lp->simplex;
  const int32_t *cmark = sw != nullptr ? sw->icol : nullptr;
  for (int32_t v = 0; v < d->cols; ++v) {
    const int32_t l = kb_len(d, v);
    if (mark[v] == 1 || l <= 0 || l >= 50 || double(l) >= 0.1 * m) continue;
    if (cmark != nullptr && cmark[v] == kPriceMarkExcluded) continue;
    // A measure of 1e75 or more marks a column the caller has ruled out.
    if (run.growth != nullptr && !(run.growth[v] < 1e75)) continue;
    if (row_done != nullptr) {
      VarColumn c;
      kb_var_column(d, v, &c);
      const double cut = std::min(run.w_var[v] / double(l), run.f_bound);
      // The scan stops at the first entry that fits; only what it read is
      // charged.
      bool fits = false;
      if (c.unit_row >= 0) {
        const double mag = std::fabs(c.unit_val);
        fits = !row_done[c.unit_row] && mag > 0.01 && mag < 10000.0 && cut > run.w_row[c.unit_row];
        scanned += 1;
      } else {
        for (int32_t k = 0; k < c.len && !fits; ++k) {
          const int32_t i = c.rows[k];
          const double mag = std::fabs(c.vals[k]);
          fits = !row_done[i] && mag > 0.01 && mag < 10000.0 && cut > run.w_row[i];
          scanned += 1;
        }
      }
      if (!fits) continue;
    }
    ++found;
    w->mark[v] = mark[v] == 2 ? 1 : 2;
    if (mark[v] == 0) w->list[w->count++] = v;
  }
  zlvsys_free(run.a, &mark);
  // 1 per work column marked and per variable looked at, 2 per entry read.
  detclock_charge(run.clock, uint64_t(d->cols) + uint64_t(ncols) + 2 * scanned);
  if (found == 0) return 0;
  factor_b_candidates_free(run.env, run.file);
  int r = factor_b_candidates_create(run.env, run.lp, w->list, w->count, nullptr, 0, run.tol,
                                     nullptr, 0, run.row_mask, run.file, run.clock);
  if (r == 0) {
    *cand = w->list;
    *cand_count = &w->count;
  } else {
    factor_b_candidates_free(run.env, run.file);
  }
  return r;
}

// Rows' unit columns: the row's range column, else its slack, else -1.
void kb_unit_columns(const LpData *d, int32_t *unit_of_row) {
  for (int32_t i = 0; i < d->rows; ++i) unit_of_row[i] = -1;
  for (int32_t v = d->cols; v < d->wcols; ++v) {
    VarColumn c;
    if (kb_var_column(d, v, &c) && c.len == 1 && unit_of_row[c.rows[0]] < 0)
      unit_of_row[c.rows[0]] = v;
  }
  for (int32_t v = d->wcols; v < d->icols; ++v) {
    VarColumn c;
    if (kb_var_column(d, v, &c) && unit_of_row[c.unit_row] < 0) unit_of_row[c.unit_row] = v;
  }
}

// What the growing elimination is offered when it runs out of pivots:
// candidates chosen triangularly over the rows still without a pivot,
// then (once) candidates of the whole problem.
template <class Real, class Index>
struct KbOffer {
  KbRun<Real, Index> *run;
  int32_t *cand;
  int32_t *cand_count;
  KbWhole whole;
  const int32_t *in_list2 = nullptr;  // per variable: 1 for an entry of list 2
  int32_t *unit_of_row = nullptr;  // [m]: range column or slack of each row, -1
  double *w_var = nullptr;         // the run's own copy, written for new artificials
  int32_t held_left = 0;           // entries held back from the basis list, left
  int32_t units = 0;               // leading unit columns of the last offer
  int32_t held_back = 0;           // 1: the last offer's columns were held back
  int32_t undropped = -1;          // work columns before the offer's drop, -1 unknown
};

// Candidates of the list of a kind: 0 the entries held back from the basis
// list, 1 the entries of list 2, 2 the candidates of the whole problem.
template <class Real, class Index>
bool kb_of_kind(const KbOffer<Real, Index> &o, int kind, int32_t v) {
  const bool l2 = o.in_list2 != nullptr && o.in_list2[v] != 0;
  const int32_t w = o.whole.mark != nullptr ? o.whole.mark[v] : 0;
  if (kind == 1) return l2;
  if (kind == 2) return w != 0;
  return !l2 && w != 2;
}

// Counts the held-back entries still in the candidate list.
template <class Real, class Index>
void kb_count_held(KbOffer<Real, Index> &o) {
  o.held_left = 0;
  for (int32_t q = 0; q < *o.cand_count; ++q) o.held_left += kb_of_kind(o, 0, o.cand[q]);
}

// Before list 2 or the whole problem is offered, every row without a pivot
// whose weight is not below f gets its unit column now (its range column or
// slack, else a new artificial weighted like the row); the lighter rows are
// left for the columns offered next. Appends at most `room` variables to
// `out`; their rows are flagged pivoted at once (the elimination pivots the
// unit columns before anything else), so that the choice of the columns
// offered next serves only the rows left. 0 or 1001.
template <class Real, class Index>
int kb_unit_repair(KbOffer<Real, Index> &o, const int32_t *row_done, int32_t room, int32_t *out,
                   int32_t *count, bool weight_test = true, const int32_t *skip = nullptr) {
  KbRun<Real, Index> &run = *o.run;
  const LpData *d = run.lp->lpdata;
  const int32_t m = d->rows;
  *count = 0;
  bool invalidated = false;
  for (int32_t i = 0; i < m && *count < room; ++i) {
    if (row_done[i] || (weight_test && run.w_row[i] < run.f_bound)) continue;
    if (skip != nullptr && skip[i] != 0) continue;
    int32_t v = o.unit_of_row[i];
    if (v < 0) {
      if (d->icols_art >= run.var_room) continue;  // left for the end of the run
      if (!invalidated) freezer_invalidate(run.env, run.lp, 58);
      invalidated = true;
      v = simputil_add_artificial(run.lp, i);
      if (v < 0) return 1001;
      o.w_var[v] = run.w_row[i];
      if (run.growth != nullptr) run.growth[v] = 1.0;
    }
    run.row_done[i] = 1;
    out[(*count)++] = v;
  }
  detclock_charge(run.clock, 9 * uint64_t(m));
  return 0;
}

// Takes candidates of one kind (kb_of_kind) out of the candidate list for the
// elimination: the held-back entries all of them when they fit `limit`,
// else (and always for the other kinds) at most `limit` chosen
// triangularly over the rows still without a pivot (row_done; the
// work columns `map` count as covering their rows when given). *count and
// *nnz_out (entries of the columns taken) are set. 0, 1001 or 25.
template <class Real, class Index>
int kb_take(KbOffer<Real, Index> &o, int kind, int32_t limit, const int32_t *row_done,
            const int32_t *map, int32_t ncols, int32_t *out, int32_t *count, int64_t *nnz_out,
            int64_t budget = INT64_MAX, int32_t *covered = nullptr,
            int32_t *covered_count = nullptr) {
  // List 2 and the whole problem serve only the rows whose weight is not
  // above f (the others keep their unit columns); the columns of the whole
  // problem also pass the weight test.
  KbRun<Real, Index> &run = *o.run;
  const LpData *d = run.lp->lpdata;
  *count = 0;
  *nnz_out = 0;
  auto of_kind = [&](int32_t v) { return kb_of_kind(o, kind, v); };
  int32_t n = 0;
  for (int32_t q = 0; q < *o.cand_count; ++q) n += of_kind(o.cand[q]);
  detclock_charge(run.clock, uint64_t(*o.cand_count));
  if (limit <= 0 || n == 0) return 0;
  int st = 0;
  // A factorisation restricted to masked rows reports their rank: there the
  // held-back entries come in their order, so that none is passed over.
  if ((n > limit && run.row_mask == nullptr) || kind != 0) {
    if (*run.file == nullptr) {
      st = factor_b_candidates_create(run.env, run.lp, o.cand, *o.cand_count, nullptr, 0,
                                      run.tol, nullptr, 0, run.row_mask, run.file, run.clock);
      // A partly built file is no file: a later attempt builds it again.
      if (st != 0) {
        factor_b_candidates_free(run.env, run.file);
        return st;
      }
    }
    // The entries of this kind alone are the candidates of the choice; the
    // file is set back to the whole list afterwards.
    int32_t *pool = kb_scratch<int32_t>(run.a, n);
    if (pool == nullptr) return 1001;
    int32_t np = 0;
    for (int32_t q = 0; q < *o.cand_count; ++q)
      if (of_kind(o.cand[q])) pool[np++] = o.cand[q];
    FactorBSelect sel;
    sel.chosen = out;
    sel.chosen_count = count;
    sel.nnz_out = nnz_out;
    sel.cand = pool;
    sel.cand_count = &np;
    sel.f = kind == 0 ? 1e300 : run.f_bound;
    sel.weight_test = kind == 2 ? 1 : 0;
    sel.tol = run.tol;
    sel.work_map = map;
    sel.work_count = map != nullptr ? ncols : 0;
    sel.w_row = run.w_row;
    sel.w_var = run.w_var;
    sel.row_done = row_done;
    sel.limit = limit;
    sel.budget = budget;
    sel.covered_rows = covered;
    sel.covered_count = covered_count;
    sel.fallback = 1;
    sel.file = *run.file;
    sel.tick_limit = run.tick_limit;
    st = factor_b_select_columns(run.env, run.lp, &sel, run.clock);
    zlvsys_free(run.a, &pool);
    if (st != 0) {
      *count = 0;
      return st;
    }
    if (*count == 0) return 0;
    int32_t *mark = kb_new<int32_t>(run.a, d->icols_art);
    if (mark == nullptr) {
      *count = 0;
      return 1001;
    }
    for (int32_t q = 0; q < *count; ++q) mark[out[q]] = 1;
    int32_t k = 0;
    for (int32_t q = 0; q < *o.cand_count; ++q)
      if (!mark[o.cand[q]]) o.cand[k++] = o.cand[q];
    *o.cand_count = k;
    zlvsys_free(run.a, &mark);
  } else {
    int32_t k = 0;
    for (int32_t q = 0; q < *o.cand_count; ++q) {
      const int32_t v = o.cand[q];
      if (of_kind(v) && *count < limit) {
        out[(*count)++] = v;
        *nnz_out += kb_len(d, v);
      } else {
        o.cand[k++] = v;
      }
    }
    *o.cand_count = k;
  }
  kb_count_held(o);
  // The rows of the file are read next by a selection, whose update lets
  // the rows with a pivot alone: their partitions are put off.
  if (*run.file != nullptr)
    return factor_b_candidates_restore(run.env, run.lp, *o.cand_count, o.cand, *run.file,
                                       run.clock);
  return 0;
}

// More of the held-back entries for an elimination that still has pivots
// but few work columns in play (the limit comes from the elimination).
template <class Real, class Index>
int kb_feed(void *ctx, int32_t limit, int32_t *out, int32_t *count) {
  auto &o = *static_cast<KbOffer<Real, Index> *>(ctx);
  *count = 0;
  int64_t nnz = 0;
  return kb_take(o, 0, limit, o.run->row_done, nullptr, 0, out, count, &nnz);
}

// The same, told the work columns and the basis entries so far: many
// columns or entries at once set the stop flag.
template <class Real, class Index>
int kb_take_held(void *ctx, int32_t limit, int32_t ncols, int64_t nnz, int32_t *out,
                 int32_t *count, int32_t *stop) {
  auto &o = *static_cast<KbOffer<Real, Index> *>(ctx);
  *count = 0;
  int64_t added = 0;
  const int st = kb_take(o, 0, limit, o.run->row_done, nullptr, 0, out, count, &added);
  if (st == 0 && stop != nullptr &&
      (double(*count) > std::max(0.1 * double(ncols), 100.0) ||
       double(added) > std::max(0.3 * double(nnz), 100.0)))
    *stop = 1;
  return st;
}

template <class Real, class Index>
int32_t kb_pending(void *ctx) {
  return static_cast<KbOffer<Real, Index> *>(ctx)->held_left;
}

// The elimination has no acceptable pivot left: first the held-back
// entries, at most max(F, half the work columns still in play) of them (F
// = 100, 1000 in wide mode); when none comes, the entries of list 2 while
// it has any, else candidates of the whole problem, at most h = max(100, m
// / 2) (m while the whole-problem search is allowed; it is allowed at the
// first of these offers only). Every limit is capped by the room left; h
// also by the room before the empty work columns were dropped for it.
template <class Real, class Index>
int kb_offer(void *ctx, const int32_t *row_done, const int32_t *map, int32_t ncols, int32_t rank,
             int64_t nnz, int32_t room, int32_t *out, int32_t *count, int32_t *stop) {
  auto &o = *static_cast<KbOffer<Real, Index> *>(ctx);
  KbRun<Real, Index> &run = *o.run;
  const int32_t m = run.lp->lpdata->rows;
  *count = 0;
  o.units = 0;
  o.held_back = 0;
  // The room the work columns left before the empty and dependent ones
  // were dropped for this offer: it bounds h.
  const int32_t room_undropped =
      o.undropped >= ncols ? room - (o.undropped - ncols) : room;
  int64_t added_nnz = 0;
  int st = 0;
  // The held-back entries come first whenever the pivots run out.
  {
    const int32_t floor_count = run.wide ? 1000 : 100;
    const int32_t in_play = std::max(ncols - rank, 0);
    const int32_t l3 = std::min(std::max(floor_count, in_play / 2), room);
    st = kb_take(o, 0, l3, row_done, nullptr, 0, out, count, &added_nnz);
    o.held_back = st == 0 && *count > 0 ? 1 : 0;
  }
  // Nothing held back came: with list 2 the heavy rows get their unit
  // columns first, and what is offered next serves the others.
  int32_t units = 0;
  const bool units_allowed = run.list2 && run.row_mask == nullptr && run.held == nullptr &&
                             o.unit_of_row != nullptr;
  if (st == 0 && *count == 0 && units_allowed) {
    st = kb_unit_repair(o, row_done, room, out, &units);
    room -= units;
    out += units;
    // Every row has its pivot now: nothing else is looked for.
    bool rows_left = false;
    for (int32_t i = 0; i < m && !rows_left; ++i) rows_left = row_done[i] == 0;
    detclock_charge(run.clock, uint64_t(m));
    if (st == 0 && !rows_left) {
      *count = units;
      o.units = units;
      return 0;
    }
  }
  const int32_t h = std::min({std::max(100, m / 2), room, room_undropped});
  const bool whole_now = !o.whole.done;
  const int32_t l2 = whole_now ? std::min(room, m) : h;
  bool list2_left = false;
  if (st == 0 && *count == 0) {
    for (int32_t q = 0; q < *o.cand_count && !list2_left; ++q)
      list2_left = kb_of_kind(o, 1, o.cand[q]);
    detclock_charge(run.clock, uint64_t(*o.cand_count));
    // The whole-problem search serves at this offer or never.
    o.whole.done = true;
    if (list2_left)
      st = kb_take(o, 1, l2, row_done, map, ncols, out, count, &added_nnz);
  }
  if (st == 0 && *count == 0 && !list2_left && whole_now) {
    st = kb_widen(run, map, ncols, &o.cand, &o.cand_count, &o.whole, row_done);
    // The columns of the whole problem may bring at most the larger of 5 m
    // and twice the entries of the basis so far.
    const int64_t budget = std::max<int64_t>(5 * int64_t(m), 2 * nnz);
    int32_t *covered = nullptr;
    const bool repair = units_allowed && st == 0 && o.cand == o.whole.list;
    if (repair && (covered = kb_new<int32_t>(run.a, 2 * int64_t(m))) == nullptr) st = 1001;
    int32_t ncov = 0;
    if (st == 0 && o.cand == o.whole.list)
      st = kb_take(o, 2, l2, row_done, map, ncols, out, count, &added_nnz, budget, covered,
                   covered != nullptr ? &ncov : nullptr);
    // The lighter rows the chosen columns will not cover get their unit
    // columns now (the heavier ones had theirs above).
    if (st == 0 && covered != nullptr && *count > 0 && *count < room) {
      int32_t *skip = covered + m;
      for (int32_t i = 0; i < m; ++i) skip[i] = run.w_row[i] >= run.f_bound;
      for (int32_t q = 0; q < ncov; ++q) skip[covered[q]] = 1;
      int32_t more = 0;
      st = kb_unit_repair(o, row_done, room - *count, out + *count, &more, false, skip);
      // The unit columns go first: their rows take their pivots before
      // the chosen columns come in.
      std::rotate(out, out + *count, out + *count + more);
      units += more;
    }
    zlvsys_free(run.a, &covered);
  }
  const int32_t offered = *count;
  *count += units;
  o.units = units;
  // Many columns or entries at once: a fresh run orders them better.
  if (st == 0 && stop != nullptr &&
      (double(offered) > std::max(0.1 * double(ncols), 100.0) ||
       double(added_nnz) > std::max(0.3 * double(nnz), 100.0)))
    *stop = 1;
  return st;
}

// One run of the kernel with its own elimination: the work columns grow
// by the candidates offered when the pivots run out, dependent columns
// leave, the rows left get their unit columns (artificials are rebuilt
// from scratch: a kept one becomes a new artificial of its row), and the
// factor comes from the same elimination. On success `out` holds the
// basis (m entries; the pivoted columns, rank of them, with a row mask);
// with *run.stop set it holds the grown work-column list instead.
template <class Real, class Index>
int factor_b_factor(KbRun<Real, Index> &run, int32_t nb, const int32_t *list,
                     int32_t *cand_count, int32_t *cand, const int32_t *in_list2, int32_t *out,
                     int32_t *out_count) {
  LpData *d = run.lp->lpdata;
  const int32_t m = d->rows;
  const int64_t widest = run.wide ? (5 * int64_t(m)) / 2 : (3 * int64_t(m)) / 2;
  const int32_t cap = int32_t(std::max<int64_t>(
      nb, std::min<int64_t>(int64_t(nb) + m + *cand_count, std::max<int64_t>(widest, m))));
  int32_t *map = kb_new<int32_t>(run.a, int64_t(cap) + m);
  int32_t *col_done = kb_new<int32_t>(run.a, int64_t(cap) + m);
  int32_t *pos_of = kb_new<int32_t>(run.a, int64_t(cap) + m);
  int32_t *unit_of_row = kb_new<int32_t>(run.a, m);
  // Own copies of the variable weights and growth measures, with room for
  // the artificials the run appends; the caller's arrays cover the
  // variables there are at entry.
  const int32_t nvar = d->icols_art;
  const int64_t room_vars = int64_t(nvar) + m + 1;
  double *wv = kb_new<double>(run.a, room_vars);
  double *gv = run.growth != nullptr ? kb_new<double>(run.a, room_vars) : nullptr;
  const double *caller_wv = run.w_var;
  double *caller_gv = run.growth;
  int st = map && col_done && pos_of && unit_of_row && wv && (gv || !caller_gv) ? 0 : 1001;
  if (st == 0) {
    std::memcpy(wv, caller_wv, sizeof(double) * size_t(nvar));
    if (gv != nullptr) std::memcpy(gv, caller_gv, sizeof(double) * size_t(nvar));
    run.w_var = wv;
    run.growth = gv;
    run.var_room = int32_t(room_vars);
    kb_unit_columns(d, unit_of_row);
  }
  KbOffer<Real, Index> o{&run, cand, cand_count, {}, in_list2};
  o.unit_of_row = st == 0 ? unit_of_row : nullptr;
  o.w_var = wv;
  o.whole.done = run.whole == 0;
  int32_t ncols = nb, rank = 0;
  FactorBElimInfo info;
  // The elimination works in the record's files: its current factor goes.
  lu_record_discard(run.env, run.f);
  if (st == 0) {
    std::memcpy(map, list, sizeof(int32_t) * size_t(nb));
    FactorBOffer offer;
    offer.offer = &kb_offer<Real, Index>;
    offer.feed = &kb_feed<Real, Index>;
    offer.take = &kb_take_held<Real, Index>;
    offer.pending = &kb_pending<Real, Index>;
    offer.units = &o.units;
    offer.held_back = &o.held_back;
    offer.ncols_undropped = &o.undropped;
    offer.ctx = &o;
    kb_count_held(o);
    st = factor_b_eliminate_files<Real, Index>(
        run.env, run.f, d, cap, &ncols, map, run.row_mask, run.held, run.u, run.tol, run.w_row,
        run.w_var, run.row_done, col_done, &rank, run.clock, run.growth_limit, run.growth,
        &offer, run.stop, run.tick_limit, run.wide, &info);
  }
  run.rank = rank;
  if (st == 0 && run.stop != nullptr && *run.stop != 0) {
    std::memcpy(out, map, sizeof(int32_t) * size_t(ncols));
    *out_count = ncols;
  } else if (st == 0 && run.row_mask != nullptr) {
    // The record keeps the pivots found: step t pivots out[position of
    // step t]; the rows left keep their remaining entries.
    int32_t k = 0;
    for (int32_t j = 0; j < ncols; ++j) {
      pos_of[j] = col_done[j] ? k : -1;
      if (col_done[j]) out[k++] = map[j];
    }
    for (int32_t t = 0; t < rank; ++t)
      run.f->position_of_step[t] = pos_of[run.f->position_of_step[t]];
    *out_count = k;
    run.f->valid = 1;
  } else if (st == 0) {
    // Pivoted artificials come back as new artificials of their rows.
    for (int32_t j = 0; j < ncols; ++j)
      if (col_done[j] && map[j] >= d->icols) map[j] = ~d->slack_rows[map[j] - d->wcols];
    freezer_invalidate(run.env, run.lp, 58);
    simputil_drop_artificials(run.lp);
    for (int32_t j = 0; j < ncols && st == 0; ++j)
      if (map[j] < 0 && (map[j] = simputil_add_artificial(run.lp, ~map[j])) < 0) st = 1001;
    kb_unit_columns(d, unit_of_row);
    int32_t p = 0;
    for (int32_t j = 0; j < ncols; ++j) pos_of[j] = col_done[j] ? p++ : -1;
    // Every row left pivots on its unit column: brought up to date it
    // keeps its one entry, so it has neither L nor U entries.
    int32_t t = rank;
    for (int32_t i = 0; i < m && st == 0; ++i) {
      if (run.row_done[i]) continue;
      int32_t v = unit_of_row[i];
      if (v < 0 && (v = simputil_add_artificial(run.lp, i)) < 0) {
        st = 1001;
        break;
      }
      VarColumn c;
      kb_var_column(d, v, &c);
      const double coef = c.unit_row >= 0 ? c.unit_val : c.vals[0];
      if (t >= m) {
        st = ZLV_FACTOR_SINGULAR;
        break;
      }
      factor_b_unit_step<Real, Index>(run.f, t++, i, ncols, coef);
      map[ncols] = v;
      col_done[ncols] = 1;
      pos_of[ncols++] = p++;
      run.row_done[i] = 1;
    }
    if (st == 0 && (p != m || t != m)) st = ZLV_FACTOR_SINGULAR;
    int64_t nnz = 0;
    for (int32_t j = 0; st == 0 && j < ncols; ++j) {
      if (pos_of[j] < 0) continue;
      out[pos_of[j]] = map[j];
      VarColumn c;
      kb_var_column(d, map[j], &c);
      kb_for_entries(c, [&](int32_t, double v) { nnz += v != 0.0; });
    }
    if (st == 0)
      // The pivot ratio is judged only on a run that may still ask for
      // another (the last rerun takes what it gets); u = 1 passes it.
      st = factor_b_finish_files<Real, Index>(run.env, run.f, m, nnz, pos_of, -1,
                                              run.stop != nullptr ? run.u : 1.0, run.clock);
    if (st == 0) {
      *out_count = m;
      run.rank = m;
    }
  }
  if (st == 1001) lu_release_factor_files(run.env, run.f, run.a);
  // Also on 1256: the pivots found do not factor a basis the driver
  // installs (see factor_b_factorize).
  if (st != 0) run.f->valid = 0;
  if (gv != nullptr) std::memcpy(caller_gv, gv, sizeof(double) * size_t(nvar));
  run.w_var = caller_wv;
  run.growth = caller_gv;
  run.var_room = 0;
  zlvsys_free(run.a, &wv);
  zlvsys_free(run.a, &gv);
  zlvsys_free(run.a, &map);
  zlvsys_free(run.a, &col_done);
  zlvsys_free(run.a, &pos_of);
  zlvsys_free(run.a, &unit_of_row);
  zlvsys_free(run.a, &o.whole.list);
  zlvsys_free(run.a, &o.whole.mark);
  detclock_charge(run.clock, 4 * uint64_t(m));
  return st;
}

}  // namespace

template <class Real, class Index>
int factor_b_factorize(ZLVENV *env, ZLVLP *lp, int32_t *basis_count, int32_t *basis,
                       int32_t *cand2_count, int32_t *cand2, double f, double tol,
                       double *growth, const int32_t *row_mask, int32_t *rank_out,
                       int32_t *row_flags_out, const double *w_row, const double *w_var,
                       double *markowitz, int32_t whole_problem, int32_t wide,
                       uint64_t tick_limit) {
  if (lp == nullptr || lp->lpdata == nullptr || basis_count == nullptr || basis == nullptr ||
      markowitz == nullptr || w_row == nullptr || w_var == nullptr)
    return 1003;
  if (*basis_count < 0 || (cand2_count != nullptr && *cand2_count < 0)) return 1003;
  LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  DetClock *clock = env != nullptr ? detmt_state_clock(env->det) : detmt_dummy_clock();
  Allocator *a = kb_alloc(env);
  const int32_t n0 = *basis_count;
  const int32_t n2 = cand2_count != nullptr ? *cand2_count : 0;
  if (n2 > 0 && cand2 == nullptr) return 1003;
  for (int32_t k = 0; k < n0; ++k)
    if (basis[k] < 0 || basis[k] >= d->icols_art) return 1003;
  for (int32_t k = 0; k < n2; ++k)
    if (cand2[k] < 0 || cand2[k] >= d->icols_art) return 1003;
  if (!lu_is_variant<Real, Index>(lp->factor) || lp->factor->m != m) {
    if (lp->factor != nullptr) lu_free_any(env, lp);
    int st = lu_create<Real, Index>(env, lp);
    if (st != 0) return st;
  }
  auto *F = lu_as<Real, Index>(lp->factor);
  // The file multipliers are the problem's working copies: the record
  // takes them at entry (a value set on the problem since the record was
  // made, such as a presolved problem's growth handed back, is the one
  // used) and the problem keeps what the call grew or compressed them to.
  if (d->row_growth > 0.0) F->row_file_factor = d->row_growth;
  if (d->col_growth > 0.0) F->col_file_factor = d->col_growth;
  const double rmul0 = F->row_file_factor, cmul0 = F->col_file_factor;
  double growth_limit = 1e60;
  // One block: the copies of the basis list and list 2 that every retry
  // can start from again; the working candidates (list 2, then list 3:
  // the entries the list preparation holds back from the basis list); the
  // prepared lists each attempt starts from; the row done flags, the
  // held-row flags and the marks of the entries of list 2.
  const int64_t nc_room = int64_t(n2) + n0;
  int32_t *copy = kb_new<int32_t>(a, 2 * int64_t(n0) + n2 + 2 * nc_room + 2 * int64_t(m) +
                                         d->icols_art);
  if (copy == nullptr) return 1001;
  int32_t *copy2 = copy + n0;
  int32_t *cand = copy2 + n2;
  int32_t *prep_basis = cand + nc_room;
  int32_t *prep_cand = prep_basis + n0;
  int32_t *row_done = prep_cand + nc_room;
  int32_t *held = row_done + m;  // rows the elimination parks (wide mode)
  int32_t *in_list2 = held + m;
  // Without the caller's growth measures the elimination writes its own,
  // all 1.0 at the start of every attempt (one per variable, artificials
  // included).
  double *own_growth = nullptr;
  if (growth == nullptr) {
    own_growth = kb_new<double>(a, int64_t(d->icols) + m + 1);
    if (own_growth == nullptr) {
      zlvsys_free(a, &copy);
      return 1001;
    }
    growth = own_growth;
  }
  CandidateRowFile *file = nullptr;
  uint64_t dwork = 0;  // the driver's own work, charged at the end
  int32_t nb = n0, nc = n2, pnb = 0, pnc = 0;
  bool any_held = false;
  // Thins or completes the basis list into list 3 and keeps the prepared
  // lists for the attempts; the file follows the candidates.
  auto prepare = [&]() -> int {
    const uint64_t budget = tick_limit == ~uint64_t{0} ? tick_limit
                            : tick_limit > dwork         ? tick_limit - dwork
                                                         : 0;
    int r = factor_b_prepare_lists(env, lp, &nb, basis, &nc, cand, 0.0, tol, w_row, w_var, row_mask,
                                   held, wide, file, budget, clock);
    if (r != 0) return r;
    // Held-back artificial columns are no candidates.
    int32_t k3 = n2;
    for (int32_t k = n2; k < nc; ++k)
      if (cand[k] < d->icols) cand[k3++] = cand[k];
    nc = k3;
    any_held = false;
    for (int32_t i = 0; i < m && !any_held; ++i) any_held = held[i] != 0;
    std::memcpy(prep_basis, basis, sizeof(int32_t) * size_t(nb));
    if (nc > 0) std::memcpy(prep_cand, cand, sizeof(int32_t) * size_t(nc));
    pnb = nb;
    pnc = nc;
    dwork += 2 * (uint64_t(nb) + uint64_t(nc));
    return file != nullptr
               ? factor_b_candidates_update(env, lp, nc, cand, nullptr, nullptr, file, clock)
               : 0;
  };
  bool compressed = false, threshold_changed = false;
  // The file holds the entries of the three lists (list 3 is still empty);
  // artificial columns of the basis list never become candidates and stay
  // out of it. prep_basis is free until the preparation.
  int32_t nfile = 0;
  for (int32_t k = 0; k < n0; ++k)
    if (basis[k] < d->icols) prep_basis[nfile++] = basis[k];
  int st = factor_b_candidates_create(env, lp, prep_basis, nfile, cand2, n2, tol, nullptr, 0,
                                      row_mask, &file, clock);
  if (st == 0) {
    std::memcpy(copy, basis, sizeof(int32_t) * size_t(n0));
    if (n2 > 0) {
      std::memcpy(copy2, cand2, sizeof(int32_t) * size_t(n2));
      std::memcpy(cand, cand2, sizeof(int32_t) * size_t(n2));
    }
    for (int32_t k = 0; k < n2; ++k) in_list2[cand2[k]] = 1;
    dwork += 2 * (uint64_t(n0) + uint64_t(n2)) + uint64_t(m);
    st = prepare();
  }
  // The preparation may have used up the tick budget: no kernel run then.
  if (st == 0 && tick_limit != ~uint64_t{0} &&
      (dwork > tick_limit || clock->count > tick_limit - dwork))
    st = 25;
  const bool set_up = st == 0;
  if (set_up) {
    if (const FactorSimplexOps *ops = factor_simplex_ops(); ops != nullptr)
      ops->clear_rejected(lp, clock);
    if (lp->simplex != nullptr) {
      lp->simplex->dual_error = 0.0;
      lp->simplex->primal_error = 0.0;
    }
    F->previous_updates = F->updates;
    F->updates = 0;
    if (F->eta != nullptr) zlvel_eta_reset(F->eta);
  }
  const bool iterated = lp->solution != nullptr && lp->solution->lscalar[QUERY_CNT_SIMPLEX] != 0;
  int poor_retries = 0, other_retries = 0;
  for (int attempt = 0; set_up; ++attempt) {
    // The basis may change: the nonbasic row-wise copy no longer holds.
    factor_rowcopy_invalidate(env, lp);
    if (attempt > 0) {
      // Every attempt starts from the prepared lists.
      nb = pnb;
      nc = pnc;
      std::memcpy(basis, prep_basis, sizeof(int32_t) * size_t(nb));
      if (nc > 0) std::memcpy(cand, prep_cand, sizeof(int32_t) * size_t(nc));
      dwork += 2 * (uint64_t(nb) + uint64_t(nc));
      // A failed run may have left the file without its candidates, or
      // (a rebuild that ran out of memory) without a file at all.
      if (file != nullptr)
        st = factor_b_candidates_update(env, lp, nc, cand, nullptr, nullptr, file, clock);
      if (st != 0) break;
    }
    if (own_growth != nullptr)
      for (int64_t v = 0; v < int64_t(d->icols) + m + 1; ++v) own_growth[v] = 1.0;
    // The kernel's budget leaves room for the driver's work not charged yet.
    const uint64_t kernel_limit =
        tick_limit == ~uint64_t{0} ? tick_limit : (tick_limit > dwork ? tick_limit - dwork : 0);
    KbRun<Real, Index> run{env,   lp,    a,          clock,    F,        row_mask,
                           *markowitz, tol, growth_limit, f, w_row, w_var,
                           &file, kernel_limit, row_done, 0, whole_problem};
    run.growth = growth;
    // The whole problem is searched only for a caller that gave list 2
    // (possibly empty), and never for a factorisation restricted by a mask.
    if ((cand2_count == nullptr || cand2 == nullptr || row_mask != nullptr)) run.whole = 0;
    run.list2 = cand2_count != nullptr && cand2 != nullptr;
    run.wide = wide;
    run.held = any_held ? held : nullptr;
    int32_t *lists = nullptr, *cur = nullptr, *out = nullptr;
    int32_t ncur = nb;
    if (factor_b_kernel_hook == nullptr) {
      const int64_t room = std::max<int64_t>(nb, (5 * int64_t(m)) / 2) + 2 * int64_t(m) + 1;
      lists = kb_new<int32_t>(a, 2 * room);
      if (lists == nullptr) {
        st = 1001;
        break;
      }
      cur = lists;
      out = lists + room;
      std::memcpy(cur, basis, sizeof(int32_t) * size_t(nb));
    }
    // A run whose column additions ask for it starts again over its grown
    // list, five times at most; the sixth cannot ask.
    for (int32_t rerun = 0;; ++rerun) {
      int32_t stop = 0, nout = 0;
      run.stop = rerun < 5 ? &stop : nullptr;
      if (factor_b_kernel_hook != nullptr) {
        st = factor_b_kernel_hook(lp, run.stop);
      } else {
        st = factor_b_factor(run, ncur, cur, &nc, cand, in_list2, out, &nout);
        if (st == 0 && stop != 0) {
          std::swap(cur, out);
          ncur = nout;
          if (file != nullptr)
            st = factor_b_candidates_update(env, lp, nc, cand, nullptr, nullptr, file, clock);
        } else if (st == 0) {
          std::memcpy(basis, out, sizeof(int32_t) * size_t(nout));
          nb = nout;
        }
      }
      if (st == 0 && stop != 0) continue;
      break;
    }
    zlvsys_free(a, &lists);
    if (st == 0) {
      *basis_count = nb;
      if (rank_out != nullptr) *rank_out = run.rank;
      if (cand2_count != nullptr) {
        // Only the entries of list 2 go back to the caller.
        int32_t k2 = 0;
        for (int32_t k = 0; k < nc; ++k)
          if (in_list2[cand[k]]) cand2[k2++] = cand[k];
        *cand2_count = k2;
      }
      break;
    }
    if (callback_is_dettime_status(st) || st == 11 || st == 13 || st == 25 || st == 1256 ||
        st == ZLV_FACTOR_OVERFLOW || st == 9034 || st == 1003 ||
        (st >= 10000 && st < 10100))
      break;
    if (st == 1001) {
      if (!compressed && F->row_file_factor == rmul0 && F->col_file_factor == cmul0 &&
          F->row_file_factor > 1.1) {
        message_printf(env, env_warning_channel(env), "Compressing row and column files.\n");
        F->row_file_factor = 1.1;
        F->col_file_factor = 1.1;
        F->files_compressed = 1;
        compressed = true;
        st = 0;
        continue;
      }
      break;
    }
    if (st == ZLV_FACTOR_DENSE_NOMEM) {
      message_printf(env, env_warning_channel(env), "Not enough memory for dense factorization.\n");
      F->dense_threshold = 10.0;
      st = 0;
      continue;
    }
    if (st == ZLV_FACTOR_POOR) {
      // The threshold reaches its top within a dozen raises; after that
      // the growth limit is off and the pivot ratio passes.
      double old = *markowitz;
      simputil_raise_markowitz(markowitz);
      if (lp->solution == nullptr || (iterated && std::fabs(*markowitz - old) > 0.01))
        threshold_changed = true;
      if (*markowitz == old) growth_limit = 0.0;
      if (++poor_retries > 20) break;
      st = 0;
      continue;
    }
    // Any other code: the quadratic simplex takes it as a repaired basis;
    // otherwise start again from the caller's lists, at most 10 times.
    if (lp->qpsimplex != nullptr) {
      if (lp->simplex != nullptr) lp->simplex->repair_count += 1;
      st = ZLV_FACTOR_REPAIRED;
      break;
    }
    if (++other_retries > 10) break;
    nb = n0;
    nc = n2;
    std::memcpy(basis, copy, sizeof(int32_t) * size_t(n0));
    if (n2 > 0) std::memcpy(cand, copy2, sizeof(int32_t) * size_t(n2));
    dwork += 2 * (uint64_t(n0) + uint64_t(n2));
    st = prepare();
    if (st != 0) break;
  }
  // A singular run leaves the pivots it found: its flags go out too, so
  // that a caller taking 1256 as a rank result reads them.
  if ((st == 0 || (st == ZLV_FACTOR_SINGULAR && set_up)) && row_flags_out != nullptr)
    std::memcpy(row_flags_out, row_done, sizeof(int32_t) * size_t(m));
  detclock_charge(clock, dwork);
  // A threshold change marks the dual bias weights for recomputation.
  if (threshold_changed && lp->dual != nullptr) factor_simplex_ops()->threshold_changed(lp);
  if (threshold_changed) {
    int32_t disp = 0;
    if (env != nullptr) zlvparams_get_int(env, ZLV_PARAM_SIMDISPLAY, &disp);
    if (disp != 0)
      message_printf(env, env_warning_channel(env), "Markowitz threshold set to %g\n", *markowitz);
  }
  zlvsys_free(a, &copy);
  zlvsys_free(a, &own_growth);
  // The chosen basis becomes the problem's: its head, the position map
  // when one is kept, one more factorisation counted, and the pricing
  // weights of the primal work (else of the dual work) from the new factor.
  if (st == 0 && row_mask == nullptr && lp->solution != nullptr &&
      lp->solution->irow != nullptr) {
    std::memcpy(lp->solution->irow, basis, sizeof(int32_t) * size_t(m));
    // The map is rebuilt whole rather than set at the header's columns
    // alone: the columns that left the basis must not keep their old
    // positions, and artificials made by this call need entries.
    if (lp->solution->posmap != nullptr) st = factor_simplex_ops()->rebuild_position_map(env, lp);
    if (st == 0 && lp->simplex != nullptr) lp->simplex->refactor_count += 1;
    if (st == 0) factor_count_add();
    if (st == 0 && (lp->primal != nullptr || lp->dual != nullptr))
      factor_simplex_ops()->refresh_after_factor(lp, clock);
  }
  F->spike.count = 0;
  F->u_inverse_row.count = 0;
  factor_b_candidates_free(env, &file);
  // A failed run installs no basis, so whatever pivots its factor holds
  // (a singular run keeps the ones it found) do not factor the problem's
  // basis header: left valid, a later factorisation that keeps a valid
  // factor, or a solve, would use it for the wrong basis.
  if (st != 0 && set_up && row_mask == nullptr && st != ZLV_FACTOR_REPAIRED) F->valid = 0;
  d->row_growth = F->row_file_factor;
  d->col_growth = F->col_file_factor;
  return st;
}

#define ZLV_KB_INSTANTIATE(R, I)                                                          \
  template int factor_b_factorize<R, I>(ZLVENV *, ZLVLP *, int32_t *, int32_t *, int32_t *, \
                                        int32_t *, double, double, double *,               \
                                        const int32_t *, int32_t *, int32_t *,             \
                                        const double *, const double *, double *, int32_t, \
                                        int32_t, uint64_t);
ZLV_KB_INSTANTIATE(double, int64_t)
ZLV_KB_INSTANTIATE(double, int32_t)
ZLV_KB_INSTANTIATE(long double, int64_t)
ZLV_KB_INSTANTIATE(long double, int32_t)
#undef ZLV_KB_INSTANTIATE
