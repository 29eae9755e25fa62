// Complemented rounding on rows aggregated with two link rows.
#include "zelvo/mipstruct/mipcscomplmir.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcgcmir.h"
#include "zelvo/mipstruct/mippreso_linked.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Stores which model rows can lose two linked columns by adding two scaled link rows, and later
// turns those aggregations into cuts. Set-up checks each candidate pair against the row copy held
// by the search state, computes the link multipliers and hands the state a single-block record.
// The separator reads that record, builds each aggregate, runs the rounding generator at the
// context's point and adds the most violated result per candidate. Set-up has to come first:
// without a record the separator returns 0 and adds no cuts.
Allocator *al(ZLVENV *env) { return env->allocator; }

// Rounds a byte count up to a multiple of 16, so 20 gives 32 and 32 stays 32. Array offsets in the
// block therefore suit doubles and 64-bit integers.
constexpr uint64_t a16(uint64_t b) { return (b + 15) & ~uint64_t(15); }

// A record block for k candidates and r rows with its arrays laid out.
ComplMirRecord *new_block(ZLVENV *env, int64_t k, int64_t r) {
  // One allocation holds the header and all nine arrays, so a single free releases everything and
  // no array may be freed on its own. A failed size sum and a failed allocation both give null,
  // which callers turn into 1001.
  uint64_t bytes = 0;
  // The ten size and count pairs follow the order in which the arrays are carved out below. A new
  // array needs its pair here, a higher pair count and a matching take.
  if (!zlvsys_size_sum(&bytes, 10, sizeof(ComplMirRecord), 1, sizeof(int32_t), k, sizeof(int32_t), k, sizeof(int32_t),
                       k, sizeof(int32_t), k, sizeof(int32_t), k, sizeof(int64_t), k + 1, sizeof(int32_t), r,
                       sizeof(double), r, sizeof(double), r))
    return nullptr;
  auto *b = static_cast<char *>(zlvsys_calloc(al(env), 1, size_t(bytes)));
  if (b == nullptr) return nullptr;
  auto *rec = reinterpret_cast<ComplMirRecord *>(b);
  char *p = b + a16(sizeof(ComplMirRecord));
  // Hands out the next array and advances by its rounded size: three 4-byte entries use 12 bytes
  // and advance 16. A count of zero or less advances nothing, so such an array shares its address
  // with the next and must not be written.
  auto take = [&p](uint64_t size, int64_t n) {
    char *q = p;
    p += a16(size * uint64_t(n > 0 ? n : 0));
    return q;
  };
  rec->z = reinterpret_cast<int32_t *>(take(4, k));
  rec->xa = reinterpret_cast<int32_t *>(take(4, k));
  rec->xb = reinterpret_cast<int32_t *>(take(4, k));
  rec->ra = reinterpret_cast<int32_t *>(take(4, k));
  rec->rb = reinterpret_cast<int32_t *>(take(4, k));
  rec->start = reinterpret_cast<int64_t *>(take(8, k + 1));
  rec->rows = reinterpret_cast<int32_t *>(take(4, r));
  rec->mula = reinterpret_cast<double *>(take(8, r));
  rec->mulb = reinterpret_cast<double *>(take(8, r));
  // A copy takes its size from these, and set-up uses the row capacity to stop before the row
  // arrays overflow.
  rec->capacity_k = k;
  rec->capacity_r = r;
  return rec;
}

// Borrowed pointers into the state's row-wise matrix copy; row r occupies positions beg[r] up to
// but not including end[r] of ind and val.
struct RowCopy {
  const int64_t *beg = nullptr, *end = nullptr;
  const int32_t *ind = nullptr;
  const double *val = nullptr;
};

// The coefficient c of column x in its link row r and the other one o;
// false unless r holds exactly two entries, one of them x.
bool link_coefs(const RowCopy &rc, int32_t r, int32_t x, double *c, double *o) {
  // A third entry would bring one more column into the aggregate along with the link row.
  if (rc.end[r] - rc.beg[r] != 2) return false;
  const int64_t b = rc.beg[r];
  // The order of the two entries is not fixed, so both are tried. Requiring the other entry to
  // differ from x rejects a row that lists x twice.
  if (rc.ind[b] == x && rc.ind[b + 1] != x) {
    *c = rc.val[b];
    *o = rc.val[b + 1];
    return true;
  }
  if (rc.ind[b + 1] == x && rc.ind[b] != x) {
    *c = rc.val[b + 1];
    *o = rc.val[b];
    return true;
  }
  return false;
}

// Both coefficients must exceed 1e-10 in size, which also keeps the division sound, and their
// ratio must lie strictly between 1e-7 and 1e7. With c = 2 and o = -3 the ratio 1.5 passes; c = 1
// and o = 1e-8 fails.
bool usable_link(double c, double o) {
  if (!(std::fabs(o) > 1e-10 && std::fabs(c) > 1e-10)) return false;
  const double ratio = std::fabs(o) / std::fabs(c);
  return ratio > 1e-7 && ratio < 1e7;
}

}  // namespace

void mipcscomplmir_free(ZLVENV *env, ComplMirRecord **record) {
  if (record == nullptr || *record == nullptr) return;
  zlvsys_free(al(env), record);
}

int32_t mipcscomplmir_count(const ComplMirRecord *record) { return record != nullptr ? record->count : 0; }

const ComplMirRecord *mipcscomplmir_data(const MipSearchState *state) {
  return state != nullptr ? static_cast<const ComplMirRecord *>(state->slots[MIPSLOT_SEP2211].data) : nullptr;
}

// The clone gets its own block and its own array pointers; copying the header bytes would leave it
// pointing into the source. Only used entries are moved, but the source's capacities are kept.
int mipcscomplmir_copy(ZLVENV *env, ComplMirRecord **out, const ComplMirRecord *source) {
  *out = nullptr;
  if (source == nullptr) return 0;
  ComplMirRecord *c = new_block(env, source->capacity_k, source->capacity_r);
  if (c == nullptr) return 1001;
  const int64_t K = source->count, R = source->start[K];
  c->count = source->count;
  for (auto [dst, src] : {std::pair{c->z, source->z}, std::pair{c->xa, source->xa}, std::pair{c->xb, source->xb},
                          std::pair{c->ra, source->ra}, std::pair{c->rb, source->rb}})
    std::memcpy(dst, src, sizeof(int32_t) * size_t(K));
  std::memcpy(c->start, source->start, sizeof(int64_t) * size_t(K + 1));
  std::memcpy(c->rows, source->rows, sizeof(int32_t) * size_t(R));
  std::memcpy(c->mula, source->mula, sizeof(double) * size_t(R));
  std::memcpy(c->mulb, source->mulb, sizeof(double) * size_t(R));
  *out = c;
  return 0;
}

// Counts 4-byte units and halves them: five int32 arrays, k + 1 starts of two units, then one
// int32 and two doubles per row. For k = 2 and 3 rows that is 10 + 6 + 15 = 31, giving 15. The
// record must not be null.
uint64_t mipcscomplmir_copy_words(const ComplMirRecord *record) {
  const int64_t k = record->count, rows_listed = record->start[k];
  return uint64_t((5 * k + 2 * (k + 1) + rows_listed + 4 * rows_listed) / 2);
}

int mipcscomplmir_setup_from(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const LinkedPairList *list,
                             int64_t total_rows) {
  if (state == nullptr) return 0;
  // The old record goes first, so that an early return or a failed allocation leaves no record
  // instead of a stale one.
  mipsoln_replace_sepadata(env, state, nullptr);
  if (list == nullptr || list->count <= 0 || list->items == nullptr || lp == nullptr || lp->lpdata == nullptr)
    return 0;
  const int32_t m = lp->lpdata->rows, n = lp->lpdata->cols;
  RowCopy rc;
  rc.beg = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data);
  rc.end = static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data);
  rc.ind = static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data);
  rc.val = static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data);
  // A row copy with another row count than the LP would be indexed by the wrong row numbers.
  if (rc.beg == nullptr || rc.end == nullptr || rc.ind == nullptr || rc.val == nullptr || state->prop_rows != m)
    return 0;
  // Upper bound on the rows that can be stored; negative counts add nothing, and the caller's
  // total can only raise it.
  int64_t total = 0;
  for (int32_t k = 0; k < list->count; ++k) total += list->items[k].nrows > 0 ? list->items[k].nrows : 0;
  if (total_rows > total) total = total_rows;
  ComplMirRecord *rec = new_block(env, list->count, total);
  if (rec == nullptr) return 1001;
  uint64_t work = 0;
  // K and R count what was accepted and fall behind the input as soon as something is skipped, so
  // the record is indexed by K, not k.
  int32_t K = 0;
  int64_t R = 0;
  auto col_ok = [n](int32_t c) { return c >= 0 && c < n; };
  auto row_ok = [m](int32_t r) { return r >= 0 && r < m; };
  for (int32_t k = 0; k < list->count; ++k) {
    const LinkedPairCandidate &cd = list->items[k];
    if (!col_ok(cd.xa) || !col_ok(cd.xb) || !col_ok(cd.z) || !row_ok(cd.ra) || !row_ok(cd.rb) || cd.xa == cd.xb)
      continue;
    double ca = 0, oa = 0, cb = 0, ob = 0;
    if (!link_coefs(rc, cd.ra, cd.xa, &ca, &oa) || !usable_link(ca, oa)) continue;
    if (!link_coefs(rc, cd.rb, cd.xb, &cb, &ob) || !usable_link(cb, ob)) continue;
    rec->z[K] = cd.z;
    rec->xa[K] = cd.xa;
    rec->xb[K] = cd.xb;
    rec->ra[K] = cd.ra;
    rec->rb[K] = cd.rb;
    rec->start[K] = R;
    for (int32_t t = 0; t < cd.nrows && cd.rows != nullptr; ++t) {
      const int32_t r = cd.rows[t];
      if (!row_ok(r) || r == cd.ra || r == cd.rb) continue;
      double ma = 0.0, mb = 0.0;
      bool fa = false, fb = false, stop = false;
      // One scan looks for both columns and ends once both are found. A column met a second time
      // before that is ignored through fa and fb.
      for (int64_t p = rc.beg[r]; p < rc.end[r] && !stop && !(fa && fb); ++p) {
        ++work;
        const int32_t c = rc.ind[p];
        const bool is_a = c == cd.xa && !fa, is_b = c == cd.xb && !fb;
        if (!is_a && !is_b) continue;
        const double q = rc.val[p];
        const double link = is_a ? ca : cb;
        if (std::fabs(q) <= 1e-10) {
          // Stopping leaves fa or fb unset, and that drops the whole row after the scan.
          stop = true;
          break;
        }
        // The multiplier with which the link row cancels the column: q = 3 against a link
        // coefficient of 2 gives -1.5, and 3 + 2 * -1.5 = 0. Sizes outside 1e-6 to 1e6 are
        // refused, as is a remainder above 1e-11 left by rounding.
        const double mult = -q / link;
        if (std::fabs(mult) <= 1e-10 || std::fabs(mult) < 1e-6 || std::fabs(mult) > 1e6 ||
            std::fabs(q + link * mult) > 1e-11) {
          stop = true;
          break;
        }
        if (is_a) {
          ma = mult;
          fa = true;
        } else {
          mb = mult;
          fb = true;
        }
      }
      if (!(fa && fb) || ma == 0.0 || mb == 0.0 || R >= rec->capacity_r) continue;
      rec->rows[R] = r;
      rec->mula[R] = ma;
      rec->mulb[R] = mb;
      ++R;
    }
    // A candidate stays even if none of its rows passed; its range is then empty and the
    // separator's row loop does nothing for it.
    ++K;
  }
  // Closes the last candidate's range and doubles as the total number of stored rows.
  rec->start[K] = R;
  rec->count = K;
  detmt_charge(env, work + uint64_t(list->count));
  if (K == 0) {
    mipcscomplmir_free(env, &rec);
    return 0;
  }
  mipsoln_replace_sepadata(env, state, rec);
  return 0;
}

int mipcscomplmir_setup(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (state == nullptr) return 0;
  mipsoln_replace_sepadata(env, state, nullptr);
  LinkedPairList *list = nullptr;
  int64_t total = 0;
  int st = mippreso_find_linked_pairs(env, lp, &list, &total);
  if (st == 0 && list != nullptr) st = mipcscomplmir_setup_from(env, lp, state, list, total);
  // Freed after failure as well as success; the record holds copies of the values, so it does not
  // depend on the list.
  mippreso_free_linked_pairs(env, &list);
  return st;
}

int mipcscomplmir_separate(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                           SeparationContext *ctx, int32_t cut_budget, int64_t nz_budget, CutPool *pool,
                           int32_t slot, int32_t *cuts_out, int64_t *nz_out) {
  int32_t cuts = 0;
  int64_t nz = 0;
  CutRow *work = nullptr;
  uint64_t ticks = 0;
  // Common way out, also for errors and stops: the work so far is charged, the scratch row is
  // freed, and cuts already added are still reported.
  auto finish = [&](int s) {
    detmt_charge(env, ticks);
    mipcck_free_slot(env, &work);
    if (cuts_out != nullptr) *cuts_out = cuts;
    if (nz_out != nullptr) *nz_out = nz;
    return s;
  };
  const ComplMirRecord *rec = mipcscomplmir_data(state);
  if (cut_budget < 1 || nz_budget < 1 || rec == nullptr || rec->count == 0 || rec->start[rec->count] == 0)
    return finish(0);
  CutList *list = mipcpool_cutlist(pool, slot);
  if (list == nullptr || ctx == nullptr) return finish(1004);
  int st = 0;
  if (worker != nullptr) st = mipcck_load_context(env, ctx, lp, node_lp, state, worker, 0);
  if (st != 0) return finish(st);
  // Without a worker nothing was loaded here, so the caller must have filled the context.
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr) return finish(1004);
  st = mipcck_cutrow_new(env, &work, ctx);
  // These two rows stay with the context for later calls; only the scratch row is freed on return.
  if (st == 0 && ctx->candidate == nullptr) st = mipcck_cutrow_new(env, &ctx->candidate, ctx);
  if (st == 0 && ctx->best == nullptr) st = mipcck_cutrow_new(env, &ctx->best, ctx);
  if (st != 0) return finish(st);
  const double *x = ctx->x;
  const int32_t nrows = ctx->nrows;
  DetClock *clock = detmt_env_clock(env);
  CutRow *target = ctx->candidate, *best = ctx->best;
  for (int32_t k = 0; k < rec->count; ++k) {
    // Tested between candidates only, so the last cut accepted may carry the nonzero count past
    // its budget.
    if (cuts >= cut_budget || nz >= nz_budget) break;
    const int term = callback_check_termination(env);
    if (term != 0) return finish(mipcck_stop_status(state, term));
    const int32_t z = rec->z[k], a = rec->xa[k], b = rec->xb[k];
    // Set-up checked the indices against the LP, while the reads below go by the context's
    // dimensions.
    if (z >= ctx->ncols || a >= ctx->ncols || b >= ctx->ncols || rec->ra[k] >= nrows || rec->rb[k] >= nrows) continue;
    // With x[z] = 0.4, x[a] = 0 and x[b] = 0.2 the candidate is tried; with x[z] = 1 it is skipped
    // whatever the other two hold.
    if (!(x[z] > 1e-5 && x[z] < 0.99999) || !(x[a] > 1e-5 || x[b] > 1e-5)) continue;
    double best_viol = 0.0;
    for (int64_t j = rec->start[k]; j < rec->start[k + 1]; ++j) {
      const int32_t r = rec->rows[j];
      if (r < 0 || r >= nrows) continue;
      mipcck_cutrow_clear(work);
      mipcck_cutrow_add_row(work, ctx, r, 1.0);
      mipcck_cutrow_add_row(work, ctx, rec->ra[k], rec->mula[j]);
      mipcck_cutrow_add_row(work, ctx, rec->rb[k], rec->mulb[j]);
      ticks += uint64_t(work->len) * 4;
      mipcck_cutrow_clear(target);
      double reported = 0.0;
      st = mipcgcmir_generate(env, ctx, work, x, 0, 0, 0.5, 0.001, -1e-5, target, nullptr, &reported, clock);
      if (st != 0) return finish(st);
      if (reported > 0.0 && target->len > 0) {
        // The generator's own figure serves only as a filter; rows are compared by the violation
        // measured on the finished cut, and a tie keeps the earlier one.
        double v = mipcck_cutrow_violation(target, x, nullptr, ctx->lb, ctx->ub, nullptr, 0.001, nullptr, nullptr,
                                           nullptr);
        if (v > best_viol) {
          best_viol = v;
          // Swapping pointers keeps the best cut without a copy, and the other row is cleared
          // before its next use. The context's own two pointers are not changed, so either of its
          // rows may hold the best cut.
          std::swap(target, best);
        }
      }
    }
    if (best_viol > 0.0) {
      st = mipcck_add_cut(env, ctx, list, best, 5, &cuts, &nz);
      if (st != 0) return finish(st);
    }
  }
  return finish(0);
}
