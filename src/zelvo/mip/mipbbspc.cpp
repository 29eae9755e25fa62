/*
 * Divides or settles nodes that an ordinary split on a fractional variable does not cover: nodes
 * whose point is already integral, rows of binaries whose columns form a path, and nodes whose
 * relaxation ended without an optimum. Children are written as a pair of branch records, and
 * callers learn from made or handled whether the pair stands, so a return of 0 alone does not mean
 * the node was divided. Chain detection must run before chain branching: it leaves a column-to-row
 * map in the branch state and reorders the row index copy held by the search state, and the
 * branching halves a row in that order. The routine for unbounded nodes tries sets, indicators and
 * integer columns in turn and reports a node with nothing left to search through outcome.
 */
#include "zelvo/mip/mipbbspc.h"

#include <algorithm>
#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbb_heur_link.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbsos.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipslvlp.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds of column j in the user's units. With a column scale of 2, a stored upper bound of 6
// comes back as 3.
void unscaled(const LpData *d, int32_t j, double *lb, double *ub) {
  *lb = d->lb[j];
  *ub = d->ub[j];
  const double *cs = d->act_colscale;
  if (cs != nullptr) {
    // Infinite bounds must stay undivided: 1e20 over a scale of 4 would be 2.5e19 and pass for a
    // finite bound in later tests.
    if (*lb > -1e20) *lb /= cs[j];
    if (*ub < 1e20) *ub /= cs[j];
  }
}

bool set_ok(const SosData *sos, int32_t set) { return sos != nullptr && set >= 0 && set < sos->count; }

// One bound entry on a record's list, merged with an entry of the same
// column and sense.
int put_bound(ZLVENV *env, BranchRecord *r, const char *ctype, int32_t j, char kind, double v) {
  return mipbdchg_set(env, r->bounds, j, kind, ctype[j], v) == 0 ? 0 : 9012;
}

}  // namespace

// Tells whether the bounds alone keep the set satisfied, whatever the point. Only members with
// both bounds exactly 0 are out of play; a member fixed at 3 still counts as nonzero. Bad
// arguments and a member index out of range also give 0, so 0 does not prove that the set can be
// violated.
int mipbbspc_sos_boundsat(const ZLVLP *lp, const SosData *sos, int32_t set, DetClock *clock) {
  if (lp == nullptr || lp->lpdata == nullptr || !set_ok(sos, set)) return 0;
  const LpData *d = lp->lpdata;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  int64_t nfree = 0, first = -1, last = -1;
  for (int64_t p = b; p < e; ++p) {
    const int32_t j = sos->members[p];
    if (j < 0 || j >= d->cols) return 0;
    if (d->lb[j] == 0.0 && d->ub[j] == 0.0) continue;
    ++nfree;
    if (first < 0) first = p;
    last = p;
  }
  if (clock != nullptr) detclock_charge(clock, uint64_t(e - b));
  if (sos->types[set] == '1') return nfree <= 1 ? 1 : 0;
  // Two open members satisfy the set only side by side: positions 4 and 5 pass, 4 and 6 do not,
  // because last is then not first + 1.
  return nfree <= 1 || (nfree == 2 && last == first + 1) ? 1 : 0;
}

// Returns an absolute position in the members array, not an offset in the set: the first member
// with |x| at or above the threshold, else the one with the largest |x|, the earliest on a tie. -1
// means bad arguments or an empty set.
int64_t mipbbspc_sos_pickmember(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x,
                                DetClock *clock, double threshold) {
  if (lp == nullptr || lp->lpdata == nullptr || !set_ok(sos, set) || x == nullptr) return -1;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  if (e <= b) return -1;
  int64_t pick = -1, largest = -1;
  // Starting below zero lets a point that is zero on the whole set still yield its first member
  // rather than -1.
  double big = -1;
  for (int64_t p = b; p < e; ++p) {
    const int32_t j = sos->members[p];
    if (j < 0 || j >= lp->lpdata->cols) return -1;
    const double v = std::fabs(x[j]);
    if (v >= threshold) {
      pick = p;
      break;
    }
    if (v > big) {
      big = v;
      largest = p;
    }
  }
  if (pick < 0) pick = largest;
  if (clock != nullptr) detclock_charge(clock, uint64_t(e - b));
  // For type '2' the pick stands for itself and its right neighbour, so it may not be the last
  // position. In a set at 10 to 13 a pick of 13 becomes 12, the pair 12 and 13. A set with one
  // member keeps its pick.
  if (sos->types[set] == '2' && pick == e - 1 && pick > b) --pick;
  return pick;
}

// Divides a node whose point is integral but which still has to be searched. The first child fixes
// every open binary at its value and every open integer sitting at a bound to that bound; the
// second gets one cut that forbids that combination. If no column qualifies, an integer strictly
// between its bounds is split, and failing that a set. w->x must cover all columns, and a node
// with node_ninf nonzero is left alone.
int mipbbspc_branch_integral(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, const SosData *sos,
                             BranchRecord **records, int32_t *capacity, int32_t *made) {
  if (lp == nullptr || lp->lpdata == nullptr || w == nullptr || ctype == nullptr || records == nullptr ||
      capacity == nullptr || made == nullptr)
    return 1004;
  if (w->node_ninf != 0) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  if (w->x == nullptr || w->ncols < n) return 1004;
  int st = 0;
  if (*capacity < 2) {
    st = mipbrnch_growbranches(env, records, capacity, 2);
    if (st != 0) return st;
  }
  // Read only after the growth above, which may put another array in *records.
  BranchRecord *r = *records;
  // The incoming made says which records already carry a node number. Those numbers are reused, so
  // this must be read before made is overwritten with 2.
  const int64_t s0 = *made >= 1 ? r[0].seq : mipbb_nextnodeid(w);
  const int64_t s1 = *made >= 2 ? r[1].seq : mipbb_nextnodeid(w);
  *made = 2;
  const double z = w->node_obj;
  mipbrnch_setbranch(env, &r[0], 'A', -1, -1, s0, 0.0, z, 0.0);
  mipbrnch_setbranch(env, &r[1], 'A', -1, -1, s1, 0.0, z, 0.0);
  if (r[0].bounds == nullptr) r[0].bounds = mipbdchg_new(env, &st);
  if (st == 0 && r[1].cuts == nullptr) st = mipcpool_newcutlist(env, 1, 20, 0, 0, nullptr, &r[1].cuts);
  if (st == 0 && r[1].bounds == nullptr) r[1].bounds = mipbdchg_new(env, &st);
  if (st != 0) return st;
  Allocator *a = env->allocator;
  auto *ind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 4));
  auto *val = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 8));
  auto *lo = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 8));
  auto *up = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 8));
  // Failures are carried in st from here on: each later step is skipped, and control still reaches
  // the frees at the end.
  if (ind == nullptr || val == nullptr || lo == nullptr || up == nullptr) st = 1001;
  int32_t nnz = 0;
  // The -1 is what makes the cut exclude the point. For binaries at (1, 0, 1) the row is x1 - x2 +
  // x3 <= -1 + 2 = 1; the point itself gives 2, and flipping any one of them gives at most 1.
  double rhs = -1.0;
  const double *x = w->x;
  for (int32_t j = 0; st == 0 && j < n; ++j) {
    lo[j] = -1e20;
    up[j] = 1e20;
    double lb, ub;
    unscaled(d, j, &lb, &ub);
    // A fixed column cannot differ between the children, so it belongs neither in the cut nor
    // among the new bounds.
    if (!(ub - lb > 1e-10)) continue;
    if (ctype[j] == 'B') {
      if (x[j] >= 0.5) {
        ind[nnz] = j;
        val[nnz++] = 1.0;
        lo[j] = 1.0;
        rhs += 1.0;
      } else {
        ind[nnz] = j;
        val[nnz++] = -1.0;
        up[j] = 0.0;
      }
    } else if (ctype[j] == 'I') {
      // At a lower bound of 2 the term is -x and the right side drops by 2; alone that reads -x <=
      // -3, so x >= 3. At an upper bound of 7 it is x <= 6. A value strictly between the bounds
      // could move either way, which one linear term cannot count, so that column stays out and
      // remains free in the first child.
      if (std::fabs(x[j] - lb) < 0.5) {
        ind[nnz] = j;
        val[nnz++] = -1.0;
        up[j] = lb;
        rhs -= lb;
      } else if (std::fabs(x[j] - ub) < 0.5) {
        ind[nnz] = j;
        val[nnz++] = 1.0;
        lo[j] = ub;
        rhs += ub;
      }
    }
  }
  if (st == 0) detclock_charge(detmt_env_clock(env), uint64_t(n));
  if (st == 0) st = mipbdchg_setfrombounds(env, r[0].bounds, lo, up, ctype, n);
  if (st == 0 && nnz > 0) {
    st = mipcpool_addcut(env, r[1].cuts, 23, 1, nnz, 'L', rhs, 1e75, ind, val, nullptr, nullptr, nullptr);
  } else if (st == 0) {
    // Any open binary would have entered the cut, so only general integers can still be open here.
    int32_t g = -1;
    for (int32_t j = 0; j < n && g < 0; ++j) {
      double lb, ub;
      unscaled(d, j, &lb, &ub);
      if (ctype[j] == 'I' && ub - lb > 1e-10) g = j;
    }
    if (g >= 0) {
      double lb, ub;
      unscaled(d, g, &lb, &ub);
      // The tolerance keeps 4.9999999 from being floored to 4. The point stays in the first child,
      // which takes the side with the shorter range: with bounds 0 and 10, a value of 7 gives x >=
      // 7 and x <= 6, while 3 gives x <= 3 and x >= 4.
      const double f = std::floor(w->int_tol + x[g]);
      if (ub - f <= f - lb) {
        st = put_bound(env, &r[0], ctype, g, 'L', f);
        if (st == 0) st = put_bound(env, &r[1], ctype, g, 'U', f - 1);
      } else {
        st = put_bound(env, &r[0], ctype, g, 'U', f);
        if (st == 0) st = put_bound(env, &r[1], ctype, g, 'L', f + 1);
      }
    } else if (sos != nullptr) {
      // Sets get their turn only once every binary and integer column is fixed. The first set that
      // its bounds do not already satisfy is taken.
      int32_t set = -1;
      for (int32_t k = 0; k < sos->count && set < 0; ++k)
        if (mipbbspc_sos_boundsat(lp, sos, k, nullptr) == 0) set = k;
      if (set >= 0) {
        const int64_t h = mipbbspc_sos_pickmember(lp, sos, set, x, nullptr, w->int_tol);
        const int64_t e = sos->begins[set + 1];
        for (int64_t p = sos->begins[set]; p < e && st == 0; ++p) {
          const int32_t j = sos->members[p];
          const bool picked = p == h || (sos->types[set] == '2' && p == h + 1);
          if (ctype[j] != 'C') continue;
          BranchRecord *to = picked ? &r[1] : &r[0];
          st = mipbdchg_set(env, to->bounds, j, 'B', 'C', 0.0) == 0 ? 0 : 9012;
        }
      }
    }
  }
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &lo);
  zlvsys_free(a, &up);
  // Nothing divides the node (every integer fixed, no set to split): both
  // children would be the node itself, so it gets none.
  if (st == 0 && r[0].bounds->count == 0 && r[1].bounds->count == 0 && mipcpool_cutcount(r[1].cuts) == 0) *made = 0;
  return st;
}

// ---- Chains of partitioning rows ----------------------------------------------------------

namespace {

// A view of arrays owned by the search state; nothing here is freed through it. The indices are
// writable because chain detection rewrites the order of a row's entries in place.
struct RowCopy {
  const int64_t *beg = nullptr;
  const int64_t *end = nullptr;
  int32_t *ind = nullptr;
  const double *val = nullptr;  // may be absent: the coefficients are then read from the columns
  const char *ctype = nullptr;
  int32_t rows = 0;
};

// Fills the view and tells whether it is usable; absent coefficients do not make it unusable. The
// state must not be null.
bool row_copy(const ZLVLP *lp, MipSearchState *st, RowCopy *rc) {
  rc->beg = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  rc->end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  rc->ind = static_cast<int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  rc->val = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  rc->ctype = static_cast<const char *>(st->slots[MIPSLOT_CTYPE].data);
  if (rc->ctype == nullptr) rc->ctype = lp->lpdata->ctype;
  // The smaller count keeps a row index valid both in the copy and in the LP.
  rc->rows = std::min(st->prop_rows, lp->lpdata->rows);
  return rc->beg != nullptr && rc->end != nullptr && rc->ind != nullptr && rc->ctype != nullptr && rc->rows > 0;
}

// Links c to d in c's two neighbour slots; false when c already has two
// other neighbours.
bool link_to(int32_t *first, int32_t *second, int32_t c, int32_t d) {
  if (first[c] == -1) {
    first[c] = d;
    return true;
  }
  if (first[c] == d) return true;
  if (second[c] == -1) {
    second[c] = d;
    return true;
  }
  return false;
}

}  // namespace

// Finds partitioning rows, binaries summing to 1, whose columns form a single path when two
// columns count as neighbours if they share another row. For each accepted row the index copy is
// rewritten in path order and its columns are mapped to the row; other columns map to -1. With no
// accepted row the branch state holds no map.
int mipbbspc_detect_chains(ZLVENV *env, ZLVLP *lp, MipSearchState *state) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  int st = 0;
  MipBranchState *bs = mipbbvar_branchstate(env, state, &st);
  if (bs == nullptr) return st;
  // The old map goes first, so that an early return below cannot leave one describing an earlier
  // problem.
  zlvsys_free(env->allocator, &bs->chainrow);
  bs->chain_cols = 0;
  RowCopy rc;
  if (!row_copy(lp, state, &rc)) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  Allocator *a = env->allocator;
  uint64_t bytes = 0;
  // One block serves four arrays: a mark per row, then two neighbour slots and the walk order per
  // column. The sum is checked for overflow before anything is allocated.
  if (!zlvsys_size_sum(&bytes, 1, sizeof(int32_t), int64_t(n) * 4 + m + 4)) return 1001;
  auto *block = static_cast<int32_t *>(zlvsys_malloc(a, bytes));
  auto *chain = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(n > 0 ? n : 1)));
  if (block == nullptr || chain == nullptr) {
    zlvsys_free(a, &block);
    zlvsys_free(a, &chain);
    return 1001;
  }
  int32_t *mark = block, *first = mark + m, *second = first + n, *order = second + n;
  // A mark is -1 for a row not yet met, a column index once one column of the candidate row has
  // met it, and -2 once two have. All marks must be back at -1 before the next candidate.
  for (int32_t i = 0; i < m; ++i) mark[i] = -1;
  for (int32_t j = 0; j < n; ++j) chain[j] = first[j] = second[j] = -1;
  int32_t accepted = 0;
  uint64_t work = 0;
  for (int32_t r = 0; r < rc.rows; ++r) {
    const int64_t b = rc.beg[r], e = rc.end[r];
    // Only equalities with right side 1 and at least ten entries are worth halving here.
    if (d->sense[r] != 'E' || e - b <= 9 || std::fabs(d->rhs[r] - 1) >= 1e-10) continue;
    // Coefficients in the LP's columns: every entry a binary with
    // coefficient 1.
    bool ok = true;
    for (int64_t p = b; p < e && ok; ++p) {
      const int32_t c = rc.ind[p];
      if (c < 0 || c >= n || rc.ctype[c] != 'B') {
        ok = false;
        break;
      }
      double coef = 0;
      if (rc.val != nullptr) {
        coef = rc.val[p];
      } else {
        // An entry not found in the column leaves the coefficient at 0, which fails the test
        // against 1 and refuses the row.
        for (int64_t q = d->matbeg[c]; q < d->matbeg[c] + d->matcnt[c]; ++q)
          if (d->matind[q] == r) {
            coef = d->matval[q];
            break;
          }
      }
      if (std::fabs(coef - 1) > 1e-10) ok = false;
    }
    if (!ok) continue;
    // Links may remain from an earlier candidate that shares columns with this row, so they are
    // cleared per candidate.
    for (int64_t p = b; p < e; ++p) first[rc.ind[p]] = second[rc.ind[p]] = -1;
    bool flag = true;
    int64_t scanned = b;  // entries whose columns were scanned (marks to reset)
    for (int64_t p = b; p < e && flag; ++p) {
      const int32_t c = rc.ind[p];
      scanned = p + 1;
      for (int64_t q = d->matbeg[c]; q < d->matbeg[c] + d->matcnt[c] && flag; ++q) {
        // Suppose columns 3, 7 and 9 all meet row i. Column 3 marks it, column 7 finds that mark,
        // links 3 with 7 and sets -2, and column 9 then finds -2 and refuses the candidate, since
        // a path joins columns only in pairs.
        const int32_t i = d->matind[q];
        ++work;
        if (i == r || i < 0 || i >= m) continue;
        if (mark[i] == -1) {
          mark[i] = c;
        } else if (mark[i] == -2) {
          flag = false;
        } else {
          const int32_t o = mark[i];
          mark[i] = -2;
          if (!link_to(first, second, c, o) || !link_to(first, second, o, c)) flag = false;
        }
      }
    }
    // Only the scanned columns marked rows: a row refused early costs no
    // more than its scan.
    for (int64_t p = b; p < scanned; ++p) {
      const int32_t c = rc.ind[p];
      for (int64_t q = d->matbeg[c]; q < d->matbeg[c] + d->matcnt[c]; ++q)
        if (d->matind[q] >= 0 && d->matind[q] < m) mark[d->matind[q]] = -1;
    }
    if (!flag) continue;
    // An end of a path has exactly one neighbour. Without such a column the links form cycles or
    // there are none, and the row is refused.
    int32_t start = -1;
    for (int64_t p = b; p < e; ++p) {
      const int32_t c = rc.ind[p];
      if (first[c] != -1 && second[c] == -1) start = c;
    }
    if (start < 0) continue;
    const int64_t len = e - b;
    int64_t got = 0;
    int32_t prev = -1, cur = start;
    while (cur >= 0 && got < len) {
      order[got++] = cur;
      // Steps to the neighbour the walk did not come from. On the path 4, 8, 2 starting at 4,
      // column 8 has 4 as prev and moves on to 2; there the first slot equals prev and the empty
      // second slot, -1, ends the walk.
      const int32_t next = first[cur] != prev ? first[cur] : second[cur];
      prev = cur;
      cur = next;
    }
    // A short walk means the columns fall into separate pieces, for instance 7 and 5 of 12.
    if (got < len) continue;
    for (int64_t k = 0; k < len; ++k) {
      chain[order[k]] = r;
      // Only the indices are permuted. The coefficients can stay in place because all of them were
      // found to be 1 within 1e-10. A column in two accepted rows keeps the later row in the map.
      rc.ind[b + k] = order[k];
    }
    ++accepted;
  }
  zlvsys_free(a, &block);
  detclock_charge(detmt_env_clock(env), work);
  if (accepted > 0) {
    // Ownership of the map passes to the branch state, which frees it at the next detection.
    bs->chainrow = chain;
    bs->chain_cols = n;
  } else {
    zlvsys_free(a, &chain);
  }
  return 0;
}

// Divides a node on a chain row. A return of 0 with handled at 0 means that the row does not suit
// and the caller still has to branch. If the row's last entry is a general integer, that column is
// split at x; otherwise the open columns are halved in stored order, and x is not read.
int mipbbspc_branch_chain(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, BranchRecord *ra,
                          int64_t seqa, double z, double v, BranchRecord *rb, int64_t seqb, int32_t row,
                          int32_t column, int *handled) {
  *handled = 0;
  RowCopy rc;
  if (state == nullptr || !row_copy(lp, state, &rc) || row < 0 || row >= rc.rows) return 0;
  const LpData *d = lp->lpdata;
  const int64_t b = rc.beg[row], e = rc.end[row];
  if (e <= b) return 0;
  const int32_t last = rc.ind[e - 1];
  if (last < 0 || last >= d->cols) return 0;
  if (rc.ctype[last] == 'I') {
    double lb, ub;
    unscaled(d, last, &lb, &ub);
    if (!(ub - lb > 1e-10)) return 0;
    const double l = std::ceil(lb - 1e-10), h = std::floor(ub + 1e-10);
    if (!(h - l > 0.5)) return 0;
    // Clamped so that both children keep an integer value. With range 0 to 5, x = 5 gives min(4,
    // 5) + 0.5 = 4.5, leaving 5 alone on the upper side, and x = 2.3 gives 2.5.
    const double bv = std::min(h - 1, std::max(l, std::floor(x[last] + 1e-10))) + 0.5;
    mipbrnch_setbranch(env, ra, 'D', last, -1, seqa, bv, z, 0.0);
    mipbrnch_setbranch(env, rb, 'U', last, -1, seqb, bv, z, 0.0);
    *handled = 1;
    return 0;
  }
  int64_t nfree = 0;
  for (int64_t p = b; p < e; ++p) {
    const int32_t c = rc.ind[p];
    if (c >= 0 && c < d->cols && d->ub[c] - d->lb[c] > 1e-10) ++nfree;
  }
  mipbrnch_setbranch(env, ra, 'L', column, -1, seqa, v, z, 0.0);
  mipbrnch_setbranch(env, rb, 'R', column, -1, seqb, v, z, 0.0);
  // From here an error returns with handled still 0, although the records may already be partly
  // filled.
  for (BranchRecord *r : {ra, rb}) {
    if (r->bounds == nullptr) {
      int st = 0;
      r->bounds = mipbdchg_new(env, &st);
      if (r->bounds == nullptr) return st != 0 ? st : 1001;
    }
  }
  // With 11 open columns half is 6: the first 6 are zeroed in rb and the other 5 in ra. In a row
  // summing to 1, a solution with its 1 among the first 6 survives in ra, and one with its 1 among
  // the rest survives in rb.
  const int64_t half = (nfree + 1) / 2;
  int64_t seen = 0;
  for (int64_t p = b; p < e; ++p) {
    const int32_t c = rc.ind[p];
    if (c < 0 || c >= d->cols || !(d->ub[c] - d->lb[c] > 1e-10)) continue;
    // Entries appended as they come: type 'B' is never merged.
    const int st = mipbdchg_set(env, seen < half ? rb->bounds : ra->bounds, c, 'U', 'B', 0.0);
    if (st != 0) return st;
    ++seen;
  }
  *handled = 1;
  return 0;
}

// ---- Nodes without an optimal relaxation ----------------------------------------------------

int mipbbspc_unbounded_node(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mip, void *runctx,
                            MipWorkerContext *w, const char *ctype, const SosData *sos, const void *indicators,
                            const int *pending, MipNode *holder, int32_t *outcome, BranchRecord **records,
                            int32_t *capacity, int32_t *made) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || w == nullptr || outcome == nullptr) return 1004;
  *made = 0;
  const LpData *d = lp->lpdata;
  // Taken now because the re-solve below replaces the status, and later tests need to know how the
  // LP stood on entry.
  const bool u = ouris_status_is_unbounded(lp) || ouris_status_is_objlimit(lp);
  // Crossed bounds: nothing to divide.
  for (int32_t j = 0; j < d->cols; ++j)
    if (d->ub[j] < 1e20 && d->ub[j] - d->lb[j] < -1e-10) {
      *outcome = 1;
      return 0;
    }
  if (ouris_status_is_itlim(lp)) return 0;
  const int32_t h2113 = zlvparams_int_or(env, 2113, 0);
  if (w->node_ninf > 0 || h2113 != 1) {
    // The LP holds this node's bounds already, so nothing is re-installed
    // and its derived data stay (dropping them would also free the MIP
    // search the LP carries); it is re-solved from its basis.
    if (ouris_has_basis(lp) && !ouris_is_qcp(lp)) {
      int64_t itlim = 0;
      int32_t h1017 = 0;
      zlvparams_get_long(env, ZLV_PARAM_ITLIM, &itlim);
      zlvparams_get_int(env, 1017, &h1017);
      // Unless the LP was unbounded or at its objective limit, a limit of 0 iterations keeps the
      // solve at the present basis.
      if (!u) zlvparams_set_long(env, ZLV_PARAM_ITLIM, 0);
      zlvparams_set_int(env, 1017, 0);
      if (h1017 != 0) lp->solstat = 0;
      NodeLpOutcome oc{0, -1};
      double obj = 0;
      const int st = mipslvlp_solvenodelp(env, state, lp, mip, runctx, ctype, 1, &oc, nullptr, nullptr, &obj,
                                          nullptr);
      // Both settings are put back before any result is examined, so none of the returns below
      // leaves them changed.
      zlvparams_set_long(env, ZLV_PARAM_ITLIM, itlim);
      zlvparams_set_int(env, 1017, h1017);
      // A re-solve of an unbounded LP stopped by a limit proves nothing of
      // the node: it is left as it is (not dropped, nor divided or tested
      // at a point the solve did not finish).
      if (u && (ouris_status_is_itlim(lp) || ouris_status_is_timelim(lp) || ouris_status_is_dettimelim(lp) ||
                ouris_status_is_aborted(lp)))
        return st != 204 ? st : 0;
      // Neither unbounded nor optimal (infeasible, say): no point to divide.
      if (u && !ouris_status_is_unbounded(lp) && !mipbb_lp_usable(lp)) {
        *outcome = 1;
        return 0;
      }
      if (st != 0 && st != 204) return st;
    }
  } else if (state != nullptr && state->incumbent != nullptr &&
             w->node_obj > mipincum_get_relaxed_cutoff(state->incumbent)) {
    return 0;
  }
  int method = 0, soltype = 0, pfeas = 0, dfeas = 0;
  solution_solninfo(env, lp, &method, &soltype, &pfeas, &dfeas);
  // Without a point w->x is not refreshed, so the branching routines are told through their
  // validity argument not to rely on it.
  const bool valid = soltype != 0;
  if (valid) solution_getx(env, lp, w->x, 0, std::min(d->cols, w->ncols) - 1);
  const double nodeobj = holder != nullptr ? holder->lpobj : w->node_obj;
  const bool minus_inf = state != nullptr && state->root_obj <= -9.999999999999999e35 && nodeobj <= -9.999999999999999e35;
  if (u && minus_inf) {
    // The relaxation is unbounded at the root and at this node. A problem
    // without sets or indicator constraints is tested here too: dividing
    // it on its integer columns instead never proves integer
    // unboundedness (an unbounded column is split without end).
    w->node_suminf = 1.0;
    // Sets and indicators come before the integrality test: a point with integral columns may
    // still violate one of them, and 118 must not be reported for it.
    if (sos != nullptr) {
      const int st = mipbbsos_branch_unbounded(env, state, lp, w, ctype, sos, indicators, valid ? 1 : 0, records,
                                               capacity, made);
      if (st != 0) return st;
      if (*made > 0) {
        // A nonzero count also makes mipbbspc_branch_integral return at once for this worker,
        // leaving the records made here untouched.
        w->node_ninf = 1;
        return 0;
      }
    }
    if (indicators != nullptr) {
      const int st = mipivar_link->mipivar_branch_choose(env, lp, w, w->x, w->node_obj, static_cast<const IndicatorSet *>(indicators),
                                           valid ? 1 : 0, records, capacity, made);
      if (st != 0) return st;
      if (*made > 0) {
        w->node_ninf = 1;
        return 0;
      }
    }
    bool integral = valid;
    for (int32_t j = 0; integral && ctype != nullptr && j < std::min(d->cols, w->ncols); ++j)
      if (ctype[j] != 'C' && w->x[j] - std::floor(w->x[j] + w->int_tol) > w->int_tol) integral = false;
    if (integral) return 118;
    // A feasibility sub-MIP of the node problem decides whether an integer
    // point exists.
    int exists = 0;
    const int r = mipheur_link->mipheur7_unbounded_point(env, lp, lp, w, ctype, sos, nullptr, w->int_tol, &exists);
    // A failed sub-MIP proves nothing, so its code is returned before outcome is touched.
    if (r != 0) return r;
    if (exists) return 118;
    *outcome = 1;
    return 0;
  }
  if (*made == 0) {
    // Integer columns are tried first here, then sets, then indicators, each only if the one
    // before made no children.
    int st = mipbbvar_splitbranch(env, lp, w, ctype, valid ? 1 : 0, records, capacity, made);
    if (st != 0) return st;
    if (*made == 0 && sos != nullptr) {
      st = mipbbsos_branch_unbounded(env, state, lp, w, ctype, sos, indicators, valid ? 1 : 0, records, capacity,
                                     made);
      if (st != 0) return st;
    }
    if (*made == 0 && indicators != nullptr) {
      st = mipivar_link->mipivar_branch_choose(env, lp, w, w->x, w->node_obj, static_cast<const IndicatorSet *>(indicators),
                                 valid ? 1 : 0, records, capacity, made);
      if (st != 0) return st;
    }
    if (*made > 0) {
      w->node_ninf = 1;
      return 0;
    }
  }
  // Nothing divides the node. An error of 1000 or more that was already pending is passed on
  // instead of the node being dropped.
  if (pending != nullptr && *pending >= 1000) return *pending;
  if (zlvparams_int_or(env, 2123, 0) != 0 || *outcome == 5) return 0;
  // Under these settings the node is not dropped quietly: the caller gets 3019, unless the state
  // has a solution pool of kind 2.
  if (h2113 == 0 && zlvparams_int_or(env, 2112, 1) != 0 && (state == nullptr || state->pool == nullptr || static_cast<const SolutionPool *>(state->pool)->kind != 2))
    return 3019;
  *outcome = 1;
  return 0;
}
