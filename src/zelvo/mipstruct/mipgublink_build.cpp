// GUB-link construction: rows of binary members plus one linked column
// whose members all lie in one clique of the table.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Work arrays of one build from the environment's allocator, freed on
// every exit.
struct Work {
  ZLVENV *env;
  void *ptr[12] = {};
  int count = 0;
  template <class T>
  T *take(int64_t n) {
    void *p = count < 12 ? zlvsys_malloc(env->allocator, sizeof(T) * size_t(n > 0 ? n : 1)) : nullptr;
    if (p != nullptr) ptr[count++] = p;
    return static_cast<T *>(p);
  }
  ~Work() {
    for (int k = 0; k < count; ++k) zlvsys_free(env->allocator, &ptr[k]);
  }
};

}  // namespace

// Works in two passes. The first picks the rows, finds a covering clique for each and sums the
// space their defaults need; the second fills one record of that size. A clique table without
// entries gives 0 with both outputs null, and running out of memory gives 1001.
int mipgublink_build_from(ZLVENV *env, const MipGubRows *r, const CliqueTable *table, GubLinks **out,
                          double **marked_out, int32_t **member_rows) {
  *out = nullptr;
  *marked_out = nullptr;
  table = mipcliq_resolve(table);
  const int32_t nc = r->ncols;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  bool prepared = false;
  Work mem{env};
  int64_t *mstart = nullptr;
  int32_t *merged = nullptr, *hits = nullptr, *touched = nullptr, *position = nullptr;
  int32_t *cand_row = nullptr, *cand_clique = nullptr;
  uint8_t *cand_flags = nullptr;
  int32_t ncand = 0;
  bool P = false, N = false;
  int64_t Z = 0, O = 0, S = 0;
  auto is_b = [&](const char *types, int32_t j) { return types != nullptr && j >= 0 && j < nc && types[j] == 'B'; };
  for (int32_t i = 0; i < r->nrows; ++i) {
    const int64_t b = r->beg[i], L = r->end[i] - b;
    if (L < 6) continue;
    const int32_t *ind = r->ind + b;
    const double *val = r->val + b;
    bool bad = false;
    for (int64_t k = 0; k < L && !bad; ++k) bad = ind[k] < 0 || ind[k] >= nc;
    if (bad) continue;
    // Two cheap probes run before the scan of all members: the last column must not be binary, by
    // prop_ctype when that is given, and the one before it must be. The linked column is therefore
    // found only if the row data keep it as the last entry.
    if (is_b(r->prop_ctype != nullptr ? r->prop_ctype : r->ctype, ind[L - 1]) || !is_b(r->ctype, ind[L - 2])) continue;
    const int32_t n = int32_t(L - 1);
    bool members_binary = true;
    for (int32_t k = 0; k < n && members_binary; ++k) members_binary = is_b(r->ctype, ind[k]);
    if (!members_binary) continue;  // every member must be a binary column
    // Compares the magnitudes of the first and the last member. Coefficients 4, 4, 4, 3, 3 give 4
    // - 3 = 1 and the row is passed over, while 5, 4, 4, 3, 3 give 2 and it stays.
    if (!(std::fabs(val[0]) - std::fabs(val[n - 1]) > 1.0)) continue;
    // The clique lists take time and memory in proportion to the table, so they are built once,
    // when a first row has passed the cheap tests.
    if (!prepared) {
      prepared = true;
      if (r->fix_state != nullptr && r->fix_table != nullptr) {
        const int s = mipcliq_fix_contradictions(env, r->fix_state, r->fix_table);
        if (s != 0) return s;
      }
      if (table == nullptr || table->count == 0 || table->occ0 == nullptr) return 0;
      mstart = mem.take<int64_t>(int64_t(nc) + 1);
      if (mstart == nullptr) return 1001;
      mstart[0] = 0;
      int64_t longest = 0;
      for (int32_t j = 0; j < nc; ++j) {
        const int64_t cnt = int64_t(table->occ_count0[j]) + table->occ_count1[j];
        // Prefix sums: the cliques of column j fill merged from mstart[j] up to, but not
        // including, mstart[j + 1]. Counts of 2, 0 and 3 give the starts 0, 2, 2, 5.
        mstart[j + 1] = mstart[j] + cnt;
        longest = std::max(longest, cnt);
        if (table->occ_count1[j] > 0) P = true;
        if (table->occ_count0[j] > 0) N = true;
      }
      merged = mem.take<int32_t>(mstart[nc]);
      int32_t *keys = mem.take<int32_t>(longest);
      hits = mem.take<int32_t>(table->count);
      touched = mem.take<int32_t>(table->count);
      position = mem.take<int32_t>(nc);
      cand_row = mem.take<int32_t>(r->nrows);
      cand_clique = mem.take<int32_t>(r->nrows);
      cand_flags = mem.take<uint8_t>(r->nrows);
      if (merged == nullptr || keys == nullptr || hits == nullptr || touched == nullptr || position == nullptr ||
          cand_row == nullptr || cand_clique == nullptr || cand_flags == nullptr)
        return 1001;
      for (int32_t j = 0; j < nc; ++j) {
        int64_t at = mstart[j];
        for (int32_t q = 0; q < table->occ_count0[j]; ++q) merged[at++] = table->occ0[j][q];
        for (int32_t q = 0; q < table->occ_count1[j]; ++q) merged[at++] = table->occ1[j][q];
        const int64_t cnt = at - mstart[j];
        // Negated lengths under an ascending sort put the longest cliques first, which lets the
        // cover search stop at the first clique shorter than n.
        for (int64_t q = 0; q < cnt; ++q) keys[q] = -table->lengths[merged[mstart[j] + q]];
        sort_int_int_asc(cnt, keys, merged + mstart[j], clock);
      }
      std::fill(hits, hits + table->count, 0);
      std::fill(position, position + nc, -1);
      work += uint64_t(mstart[nc]) + uint64_t(nc);
    }
    // Covering clique of the members.
    int32_t cover = -1, ntouched = 0;
    for (int32_t m = 0; m < n && cover < 0; ++m) {
      const int32_t y = ind[m];
      bool raised = false;
      for (int64_t p = mstart[y]; p < mstart[y + 1] && cover < 0; ++p) {
        const int32_t t = merged[p];
        const int32_t len = table->lengths[t];
        ++work;
        if (len < n) break;
        // Clique t has missed m - hits[t] members so far, and its length less those misses must
        // still reach n. With n = 5, a clique of length 5 that lacks the first member gives 5 + 0
        // - 1 = 4 at the second one and is skipped.
        if (len + hits[t] - m < n) continue;
        if (hits[t] == 0) touched[ntouched++] = t;
        raised = true;
        if (++hits[t] == n) cover = t;
      }
      if (!raised) break;
    }
    for (int32_t q = 0; q < ntouched; ++q) hits[touched[q]] = 0;
    if (cover < 0) continue;
    const char s = r->sense[i];
    uint8_t flags = s == 'L' ? MIPGUB_LE : s == 'G' ? MIPGUB_GE : uint8_t(MIPGUB_LE | MIPGUB_GE);
    // An exactly-one clique is exact for the row only if it has no literal beyond the n members;
    // in a longer one the true literal may lie outside the row.
    if (table->kinds[cover] == MIPCLIQ_EXACTLY && table->lengths[cover] == n) flags |= MIPGUB_EXACT;
    // A member's default is the value that makes its literal false: 0 for a positive literal, 1
    // for a negated one. Rows with uniform defaults share one block of zeros or one of ones, sized
    // by the longest such row, and only mixed rows add n bytes of their own to S.
    if (!N) {
      flags |= MIPGUB_ZEROS;
      Z = std::max<int64_t>(Z, n);
    } else if (!P) {
      flags |= MIPGUB_ONES;
      O = std::max<int64_t>(O, n);
    } else {
      for (int32_t k = 0; k < n; ++k) position[ind[k]] = k;
      int32_t seen = 0, negs = 0, poss = 0;
      for (int32_t q = 0; q < table->lengths[cover] && seen < n; ++q) {
        const int32_t v = table->literals[cover][q];
        if (position[mipcliq_literal_column(v)] < 0) continue;
        ++seen;
        (v < 0 ? negs : poss)++;
      }
      // Between rows position must hold -1 everywhere, because the test above takes any other
      // value as membership in the current row.
      for (int32_t k = 0; k < n; ++k) position[ind[k]] = -1;
      if (negs == 0) {
        flags |= MIPGUB_ZEROS;
        Z = std::max<int64_t>(Z, n);
      } else if (poss == 0) {
        flags |= MIPGUB_ONES;
        O = std::max<int64_t>(O, n);
      } else {
        S += n;
      }
    }
    cand_row[ncand] = i;
    cand_clique[ncand] = cover;
    cand_flags[ncand++] = flags;
  }
  detclock_charge(clock, work);
  if (ncand == 0) return mipgublink_new(env, out, nc, 0, 0, 0);
  auto *marked = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * (size_t(r->nrows) + 1)));
  if (marked == nullptr) return 1001;
  for (int32_t i = 0; i < r->nrows; ++i) marked[i] = r->row_range != nullptr ? r->row_range[i] : 0.0;
  GubLinks *g = nullptr;
  if (mipgublink_new(env, &g, nc, r->nrows, ncand, Z + O + S) != 0) {
    zlvsys_free(env->allocator, &marked);
    return 1001;
  }
  std::fill(g->row_link, g->row_link + r->nrows, -1);
  std::fill(g->default_values, g->default_values + Z, uint8_t(0));
  std::fill(g->default_values + Z, g->default_values + Z + O, uint8_t(1));
  // default_values holds Z zeros, then O ones, then the slices of the mixed rows, so p starts
  // behind the shared blocks. With Z = 8 and O = 6 the first mixed row begins at offset 14.
  int64_t p = Z + O;
  for (int32_t k = 0; k < ncand; ++k) {
    const int32_t row = cand_row[k], clique = cand_clique[k];
    const int64_t b = r->beg[row];
    const int32_t n = int32_t(r->end[row] - b - 1);
    const int32_t *ind = r->ind + b;
    const double *val = r->val + b;
    const int32_t x = ind[n];
    g->row_link[row] = k;
    g->link_rows[k] = row;
    marked[row] = 1e76;
    uint8_t flags = cand_flags[k];
    // E is the activity of the members when all of them sit at their defaults. Coefficients 9, 7,
    // 5, 4, 2 with defaults 1, 0, 0, 1, 0 give 9 + 4 = 13.
    double E = 0.0;
    const uint8_t *t;
    if (flags & MIPGUB_ZEROS) {
      g->default_offset[k] = 0;
      t = g->default_values;
    } else if (flags & MIPGUB_ONES) {
      g->default_offset[k] = Z;
      for (int32_t q = 0; q < n; ++q) E += val[q];
      t = g->default_values + Z;
    } else {
      g->default_offset[k] = p;
      mipgublink_positions(n, ind, position, clock);
      int32_t written = 0;
      for (int32_t q = 0; q < table->lengths[clique] && written < n; ++q) {
        const int32_t v = table->literals[clique][q];
        const int32_t col = mipcliq_literal_column(v);
        const int32_t at = position[col];
        if (at < 0) continue;
        g->default_values[p + at] = v > 0 ? 0 : 1;
        position[col] = -1;
        ++written;
      }
      for (int32_t q = 0; q < n; ++q) {
        position[ind[q]] = -1;
        if (g->default_values[p + q] == 1) E += val[q];
      }
      t = g->default_values + p;
      p += n;
    }
    g->default_activity[k] = E;
    int32_t agree = 0;
    // Agreement means that moving the member off its default cannot raise the activity: a positive
    // coefficient drops out from default 1, a negative one comes in from default 0. With no
    // agreement at all, no such move can lower it.
    for (int32_t q = 0; q < n; ++q) agree += ((val[q] > 0) == (t[q] == 1)) ? 1 : 0;
    if (agree == 0) flags |= MIPGUB_POS;
    if (agree == n) flags |= MIPGUB_NONPOS;
    g->link_flags[k] = flags;
    if ((flags & MIPGUB_LE) && (flags & MIPGUB_GE) && r->ctype[x] == 'I' && member_rows != nullptr) {
      int32_t G = 0;
      // Counts the steps in the coefficients, first over members whose move raises the activity,
      // then over the rest. A step is a magnitude more than 0.5 below the last one counted: 5, 5,
      // 4, 4, 3 has three, and 3 >= 0.3 * 5 makes the row a staircase.
      for (int pass = 0; pass < 2; ++pass) {
        double K = 1e75;
        for (int32_t q = 0; q < n; ++q) {
          const bool agrees = (val[q] > 0) == (t[q] == 1);
          if (agrees != (pass == 1)) continue;
          if (std::fabs(val[q]) < K - 0.5) {
            ++G;
            K = std::fabs(val[q]);
          }
        }
      }
      if (G >= 0.3 * n) {
        // The member-row array is made when a row first needs it.
        if (*member_rows == nullptr) {
          *member_rows = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(nc)));
          if (*member_rows == nullptr) {
            mipgublink_free(env, &g);
            zlvsys_free(env->allocator, &marked);
            return 1001;
          }
          std::fill(*member_rows, *member_rows + nc, -1);
        }
        int32_t *rows = *member_rows;
        for (int32_t q = 0; q < n; ++q)
          if (rows[ind[q]] == -1) rows[ind[q]] = row;
      }
    }
  }
  *out = g;
  *marked_out = marked;
  return 0;
}

int mipgublink_build(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  // Old links and ranges go before the tests below, so a later return of 0 without a build leaves
  // the state with none instead of links to outdated rows.
  mipsoln_release_gublinks(env, st);
  mipsoln_set_gub_row_ranges(env, st, nullptr);
  const LpData *d = lp->lpdata;
  auto *table = static_cast<CliqueTable *>(st->cliques);
  int32_t nbin = st->nbin;
  if (nbin < 0 && d->ctype != nullptr) {
    nbin = 0;
    for (int32_t j = 0; j < d->cols; ++j) nbin += d->ctype[j] == 'B' ? 1 : 0;
  }
  // A linked row needs five binary members and one column that is not binary, so fewer than five
  // binaries, or nothing but binaries, leave nothing to build.
  if (nbin < 5 || nbin >= d->cols || table == nullptr || mipcliq_view_count(table) == 0) return 0;
  MipGubRows rows{};
  rows.fix_state = st;
  rows.fix_table = table;
  rows.nrows = d->rows;
  rows.ncols = d->cols;
  rows.beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  rows.end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  rows.ind = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  rows.val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  rows.sense = d->sense;
  rows.ctype = d->ctype;
  rows.prop_ctype = static_cast<const char *>(st->slots[MIPSLOT_CTYPE_EXT].data);
  const auto *ranges = static_cast<const double *>(st->slots[MIPSLOT_NODEPROP_ROWVAL].data);
  // The ranges are indexed by row, so they are used only when the state's row count matches the
  // problem's; otherwise each row starts from 0.0.
  rows.row_range = st->prop_rows == d->rows ? ranges : nullptr;
  rows.nbin = nbin;
  if (rows.beg == nullptr || rows.end == nullptr || rows.ind == nullptr || rows.val == nullptr || rows.ctype == nullptr)
    return 0;
  GubLinks *g = nullptr;
  double *marked = nullptr;
  // An existing member-row array only gets its -1 entries filled; a new one
  // is made by the first staircase row and stays, also after a failure.
  auto *existing = static_cast<int32_t *>(st->slots[MIPSLOT_COLMARK].data);
  int32_t *members = existing;
  const int s = mipgublink_build_from(env, &rows, table, &g, &marked, &members);
  // A new member array is stored before the status is looked at, since returning first would lose
  // the only pointer to it.
  if (members != existing) mipsoln_set_gub_member_rows(env, st, members);
  if (s != 0) return s;
  st->slots[MIPSLOT_GUBLINKS].data = g;
  mipsoln_set_gub_row_ranges(env, st, marked);
  return 0;
}
