// GUB-link construction: rows of binary members plus one linked column
// whose members all lie in one clique of the table.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

struct Candidate {
  int32_t row;
  int32_t clique;
  uint8_t flags;
};

}  // namespace

static int mipgublink_build_from_unguarded(ZLVENV *env, const MipGubRows *r, const CliqueTable *table, GubLinks **out,
                          double **marked_out, int32_t *member_rows) {
  *out = nullptr;
  *marked_out = nullptr;
  table = mipcliq_resolve(table);
  const int32_t nc = r->ncols;
  DetClock *clock = detmt_env_clock(env);
  uint64_t work = 0;
  bool prepared = false;
  std::vector<int64_t> mstart;
  std::vector<int32_t> merged, hits, touched, position;
  bool P = false, N = false;
  std::vector<Candidate> cands;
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
    if (is_b(r->prop_ctype != nullptr ? r->prop_ctype : r->ctype, ind[L - 1]) || !is_b(r->ctype, ind[L - 2])) continue;
    const int32_t n = int32_t(L - 1);
    bool members_binary = true;
    for (int32_t k = 0; k < n && members_binary; ++k) members_binary = is_b(r->ctype, ind[k]);
    if (!members_binary) continue;  // every member must be a binary column
    if (!(std::fabs(val[0]) - std::fabs(val[n - 1]) > 1.0)) continue;
    if (!prepared) {
      prepared = true;
      if (r->fix_state != nullptr && r->fix_table != nullptr) {
        const int s = mipcliq_fix_contradictions(env, r->fix_state, r->fix_table);
        if (s != 0) return s;
      }
      if (table == nullptr || table->count == 0 || table->occ0 == nullptr) return 0;
      mstart.assign(size_t(nc) + 1, 0);
      for (int32_t j = 0; j < nc; ++j) {
        mstart[size_t(j) + 1] = mstart[size_t(j)] + table->occ_count0[j] + table->occ_count1[j];
        if (table->occ_count1[j] > 0) P = true;
        if (table->occ_count0[j] > 0) N = true;
      }
      merged.resize(size_t(mstart[size_t(nc)]) + 1);
      std::vector<int32_t> keys;
      for (int32_t j = 0; j < nc; ++j) {
        int64_t at = mstart[size_t(j)];
        for (int32_t q = 0; q < table->occ_count0[j]; ++q) merged[size_t(at++)] = table->occ0[j][q];
        for (int32_t q = 0; q < table->occ_count1[j]; ++q) merged[size_t(at++)] = table->occ1[j][q];
        const int64_t cnt = at - mstart[size_t(j)];
        keys.resize(size_t(cnt) + 1);
        for (int64_t q = 0; q < cnt; ++q) keys[size_t(q)] = -table->lengths[merged[size_t(mstart[size_t(j)] + q)]];
        sort_int_int_asc(cnt, keys.data(), merged.data() + mstart[size_t(j)], clock);
      }
      hits.assign(size_t(table->count), 0);
      position.assign(size_t(nc), -1);
      work += uint64_t(mstart[size_t(nc)]) + uint64_t(nc);
    }
    // Covering clique of the members.
    int32_t cover = -1;
    touched.clear();
    for (int32_t m = 0; m < n && cover < 0; ++m) {
      const int32_t y = ind[m];
      bool raised = false;
      for (int64_t p = mstart[size_t(y)]; p < mstart[size_t(y) + 1] && cover < 0; ++p) {
        const int32_t t = merged[size_t(p)];
        const int32_t len = table->lengths[t];
        ++work;
        if (len < n) break;
        if (len + hits[size_t(t)] - m < n) continue;
        if (hits[size_t(t)] == 0) touched.push_back(t);
        raised = true;
        if (++hits[size_t(t)] == n) cover = t;
      }
      if (!raised) break;
    }
    for (int32_t t : touched) hits[size_t(t)] = 0;
    if (cover < 0) continue;
    const char s = r->sense[i];
    uint8_t flags = s == 'L' ? MIPGUB_LE : s == 'G' ? MIPGUB_GE : uint8_t(MIPGUB_LE | MIPGUB_GE);
    if (table->kinds[cover] == MIPCLIQ_EXACTLY && table->lengths[cover] == n) flags |= MIPGUB_EXACT;
    if (!N) {
      flags |= MIPGUB_ZEROS;
      Z = std::max<int64_t>(Z, n);
    } else if (!P) {
      flags |= MIPGUB_ONES;
      O = std::max<int64_t>(O, n);
    } else {
      for (int32_t k = 0; k < n; ++k) position[size_t(ind[k])] = k;
      int32_t seen = 0, negs = 0, poss = 0;
      for (int32_t q = 0; q < table->lengths[cover] && seen < n; ++q) {
        const int32_t v = table->literals[cover][q];
        if (position[size_t(mipcliq_literal_column(v))] < 0) continue;
        ++seen;
        (v < 0 ? negs : poss)++;
      }
      for (int32_t k = 0; k < n; ++k) position[size_t(ind[k])] = -1;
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
    cands.push_back({i, cover, flags});
  }
  detclock_charge(clock, work);
  if (cands.empty()) return mipgublink_new(env, out, nc, 0, 0, 0);
  auto *marked = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * (size_t(r->nrows) + 1)));
  if (marked == nullptr) return 1001;
  for (int32_t i = 0; i < r->nrows; ++i) marked[i] = r->row_range != nullptr ? r->row_range[i] : 0.0;
  GubLinks *g = nullptr;
  if (mipgublink_new(env, &g, nc, r->nrows, int32_t(cands.size()), Z + O + S) != 0) {
    zlvsys_free(env->allocator, &marked);
    return 1001;
  }
  std::fill(g->row_link, g->row_link + r->nrows, -1);
  std::fill(g->default_values, g->default_values + Z, uint8_t(0));
  std::fill(g->default_values + Z, g->default_values + Z + O, uint8_t(1));
  int64_t p = Z + O;
  for (size_t k = 0; k < cands.size(); ++k) {
    const Candidate &c = cands[k];
    const int64_t b = r->beg[c.row];
    const int32_t n = int32_t(r->end[c.row] - b - 1);
    const int32_t *ind = r->ind + b;
    const double *val = r->val + b;
    const int32_t x = ind[n];
    g->row_link[c.row] = int32_t(k);
    g->link_rows[k] = c.row;
    marked[c.row] = 1e76;
    uint8_t flags = c.flags;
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
      mipgublink_positions(n, ind, position.data(), clock);
      int32_t written = 0;
      for (int32_t q = 0; q < table->lengths[c.clique] && written < n; ++q) {
        const int32_t v = table->literals[c.clique][q];
        const int32_t col = mipcliq_literal_column(v);
        const int32_t at = position[size_t(col)];
        if (at < 0) continue;
        g->default_values[p + at] = v > 0 ? 0 : 1;
        position[size_t(col)] = -1;
        ++written;
      }
      for (int32_t q = 0; q < n; ++q) {
        position[size_t(ind[q])] = -1;
        if (g->default_values[p + q] == 1) E += val[q];
      }
      t = g->default_values + p;
      p += n;
    }
    g->default_activity[k] = E;
    int32_t agree = 0;
    for (int32_t q = 0; q < n; ++q) agree += ((val[q] > 0) == (t[q] == 1)) ? 1 : 0;
    if (agree == 0) flags |= MIPGUB_POS;
    if (agree == n) flags |= MIPGUB_NONPOS;
    g->link_flags[k] = flags;
    if ((flags & MIPGUB_LE) && (flags & MIPGUB_GE) && r->ctype[x] == 'I' && member_rows != nullptr) {
      int32_t G = 0;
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
      if (G >= 0.3 * n)
        for (int32_t q = 0; q < n; ++q)
          if (member_rows[ind[q]] == -1) member_rows[ind[q]] = c.row;
    }
  }
  *out = g;
  *marked_out = marked;
  return 0;
}

int mipgublink_build(ZLVENV *env, ZLVLP *lp, MipSearchState *st) {
  if (lp == nullptr || st == nullptr || lp->lpdata == nullptr) return 1004;
  mipsoln_release_gublinks(env, st);
  mipsoln_set_gub_row_ranges(env, st, nullptr);
  const LpData *d = lp->lpdata;
  auto *table = static_cast<CliqueTable *>(st->cliques);
  int32_t nbin = st->nbin;
  if (nbin < 0 && d->ctype != nullptr) {
    nbin = 0;
    for (int32_t j = 0; j < d->cols; ++j) nbin += d->ctype[j] == 'B' ? 1 : 0;
  }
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
  rows.row_range = st->prop_rows == d->rows ? ranges : nullptr;
  rows.nbin = nbin;
  if (rows.beg == nullptr || rows.end == nullptr || rows.ind == nullptr || rows.val == nullptr || rows.ctype == nullptr)
    return 0;
  GubLinks *g = nullptr;
  double *marked = nullptr;
  // The member-row array: an existing one only gets its -1 entries filled;
  // a new one is kept when some staircase row filled it.
  auto *members = static_cast<int32_t *>(st->slots[MIPSLOT_COLMARK].data);
  int32_t *fresh = nullptr;
  if (members == nullptr) {
    fresh = static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(d->cols)));
    if (fresh == nullptr) return 1001;
    std::fill(fresh, fresh + d->cols, -1);
    members = fresh;
  }
  const int s = mipgublink_build_from(env, &rows, table, &g, &marked, members);
  if (fresh != nullptr) {
    if (std::any_of(fresh, fresh + d->cols, [](int32_t r) { return r != -1; }))
      mipsoln_set_gub_member_rows(env, st, fresh);
    else
      zlvsys_free(env->allocator, &fresh);
  }
  if (s != 0) return s;
  st->slots[MIPSLOT_GUBLINKS].data = g;
  mipsoln_set_gub_row_ranges(env, st, marked);
  return 0;
}

// Work vectors that cannot grow report 1001.
int mipgublink_build_from(ZLVENV *env, const MipGubRows *r, const CliqueTable *table, GubLinks **out,
                          double **marked_out, int32_t *member_rows) {
  try {
    return mipgublink_build_from_unguarded(env, r, table, out, marked_out, member_rows);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}
