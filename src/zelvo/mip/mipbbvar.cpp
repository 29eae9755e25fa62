/*
 * Keeps running averages of gain per unit moved down or up for each column, and uses them with
 * measurements from the current node to weigh branching candidates. A worker's clone is folded
 * back into the main table by delta, merge and reseed, in that order: delta turns averages into
 * sums gathered since the snapshot, merge averages those sums into the main table, and reseed
 * gives the worker plain averages again. Node stamps make measurements from another node drop out
 * without any clearing. The rest ranks candidates by product score, splits row duals by sign and
 * builds a fallback pair of branch records.
 */
#include "zelvo/mip/mipbbvar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/solve.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Lower limit of every learned cost per unit, and the value used where no table exists. Same-node
// values below it, such as the -1 marker, count as not measured.
constexpr double kFloor = 1e-4;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

// A count of 0 marks a column as unlearned, so readers take the default instead of the floor value
// stored here.
void side_init(MipPcostSide *s, int32_t n) {
  for (int32_t j = 0; j < n; ++j) {
    s->down[j] = kFloor;
    s->up[j] = kFloor;
    s->down_count[j] = 0;
    s->up_count[j] = 0;
  }
  s->default_down = kFloor;
  s->default_up = kFloor;
  s->total_down = 0;
  s->total_up = 0;
}

void side_copy(MipPcostSide *dst, const MipPcostSide *src, int32_t n) {
  std::memcpy(dst->down, src->down, size_t(n) * 8);
  std::memcpy(dst->up, src->up, size_t(n) * 8);
  std::memcpy(dst->down_count, src->down_count, size_t(n) * 8);
  std::memcpy(dst->up_count, src->up_count, size_t(n) * 8);
  dst->default_down = src->default_down;
  dst->default_up = src->default_up;
  dst->total_down = src->total_down;
  dst->total_up = src->total_up;
}

// Record and arrays share one block, so a single free releases everything. *out stays null unless
// the lock was set up too, and a caller therefore never sees a half-built table.
int make(ZLVENV *env, MipPseudoCosts **out, int32_t n) {
  *out = nullptr;
  if (n < 0) return 1003;
  uint64_t bytes = 0;
  // One allocation: the record, then eight arrays of n 8-byte entries.
  if (!zlvsys_size_sum(&bytes, 2, sizeof(MipPseudoCosts), 1, 8, uint64_t(n) * 8)) return 1001;
  auto *t = static_cast<MipPseudoCosts *>(zlvsys_calloc(alloc_of(env), 1, bytes));
  if (t == nullptr) return 1001;
  t->ncols = n;
  auto *base = reinterpret_cast<uint8_t *>(t + 1);
  const size_t a = size_t(n) * 8;
  // The work arrays take slots 0 to 3 and the snap arrays slots 4 to 7, each slot n * 8 bytes long
  // and starting right behind the record. With n = 10, snap.down begins 320 bytes after it.
  MipPcostSide *sides[2] = {&t->work, &t->snap};
  for (int k = 0; k < 2; ++k) {
    sides[k]->down = reinterpret_cast<double *>(base + (4 * k + 0) * a);
    sides[k]->up = reinterpret_cast<double *>(base + (4 * k + 1) * a);
    sides[k]->down_count = reinterpret_cast<int64_t *>(base + (4 * k + 2) * a);
    sides[k]->up_count = reinterpret_cast<int64_t *>(base + (4 * k + 3) * a);
    side_init(sides[k], n);
  }
  const int st = zlvlock_rw_init(env, &t->lock_storage);
  if (st != 0) {
    zlvsys_free(alloc_of(env), &t);
    return st;
  }
  t->lock = &t->lock_storage;
  *out = t;
  return 0;
}

// One direction of the delta: learned = now - snapshot.
void delta_side(double *pc, int64_t *cnt, double *def, int64_t *total, const double *spc, const int64_t *scnt,
                double sdef, int64_t stotal, int32_t n) {
  // Averages are turned back into sums so that the snapshot's share can be subtracted. A snapshot
  // of 2 observations averaging 3 and a present state of 3 averaging 4 give 12 - 6 = 6 with count
  // 1. Afterwards pc and def hold sums, not averages, until a reseed. Without new observations
  // only the total is zeroed, which is enough to make merge_side skip this direction.
  if (*total > stotal) {
    for (int32_t j = 0; j < n; ++j) {
      pc[j] = double(cnt[j]) * pc[j] - double(scnt[j]) * spc[j];
      cnt[j] -= scnt[j];
    }
    *def = double(*total) * *def - double(stotal) * sdef;
    *total -= stotal;
  } else {
    *total = 0;
  }
}

// The w arguments must be the sums delta_side leaves, because they are added without being
// multiplied by their counts. Continuing its example, a main average of 3 over 2 observations
// becomes (2 * 3 + 6) / (1 + 2) = 4.
void merge_side(double *mpc, int64_t *mcnt, double *mdef, int64_t *mtotal, const double *wpc,
                const int64_t *wcnt, double wdef, int64_t wtotal, int32_t n) {
  if (wtotal <= 0) return;
  for (int32_t j = 0; j < n; ++j) {
    const int64_t c = wcnt[j];
    // Skipping columns without new observations also keeps the division below away from a zero
    // count.
    if (c <= 0) continue;
    mpc[j] = std::fmax(kFloor, (double(mcnt[j]) * mpc[j] + wpc[j]) / double(c + mcnt[j]));
    mcnt[j] += c;
  }
  *mdef = std::fmax(kFloor, (double(*mtotal) * *mdef + wdef) / double(wtotal + *mtotal));
  *mtotal += wtotal;
}

}  // namespace

int mipbbvar_pcost_new(ZLVENV *env, MipPseudoCosts **table, ZLVLP *lp) {
  *table = nullptr;
  if (lp == nullptr || lp->lpdata == nullptr) return 1009;
  return make(env, table, lp->lpdata->cols);
}

// The lock goes first because its storage lies inside the block being freed.
void mipbbvar_pcost_free(ZLVENV *env, MipPseudoCosts **table) {
  if (table == nullptr || *table == nullptr) return;
  if ((*table)->lock != nullptr) zlvlock_rw_destroy((*table)->lock);
  zlvsys_free(alloc_of(env), table);
}

// A null source is not an error: the result is 0 with a null table, which the other functions here
// accept. When lp has data, its column count must match the source's, else 1003.
int mipbbvar_pcost_clone(ZLVENV *env, MipPseudoCosts **table, ZLVLP *lp, MipPseudoCosts *source) {
  *table = nullptr;
  if (source == nullptr) return 0;
  const int32_t n = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : source->ncols;
  if (n != source->ncols) return 1003;
  int st = make(env, table, n);
  if (st != 0) return st;
  mipbbvar_pcost_rdlock(env, source);
  side_copy(&(*table)->work, &source->work, n);
  // The snapshot also comes from the source's work side, not its snap side, so a later delta
  // counts only what the clone itself learns from here on.
  side_copy(&(*table)->snap, &source->work, n);
  mipbbvar_pcost_unlock(source);
  return 0;
}

int32_t mipbbvar_pcost_count(const MipPseudoCosts *t) { return t != nullptr ? t->ncols : 0; }

// The sign of x selects the direction: with a down cost of 2, x = -0.3 gives 0.6. Columns never
// observed in that direction use the table-wide default, and a null table or a column out of range
// gives 0.
double mipbbvar_pcost_estimate(ZLVENV *env, MipPseudoCosts *t, int32_t j, double x) {
  if (t == nullptr || j < 0 || j >= t->ncols) return 0.0;
  mipbbvar_pcost_rdlock(env, t);
  const double d = t->work.down_count[j] > 0 ? t->work.down[j] : t->work.default_down;
  const double u = t->work.up_count[j] > 0 ? t->work.up[j] : t->work.default_up;
  mipbbvar_pcost_unlock(t);
  return x < 0 ? -x * d : x * u;
}

int64_t mipbbvar_pcost_downcount(const MipPseudoCosts *t, int32_t j) {
  return t != nullptr && j >= 0 && j < t->ncols ? t->work.down_count[j] : 0;
}
int64_t mipbbvar_pcost_upcount(const MipPseudoCosts *t, int32_t j) {
  return t != nullptr && j >= 0 && j < t->ncols ? t->work.up_count[j] : 0;
}
double mipbbvar_pcost_downdefault(const MipPseudoCosts *t) { return t != nullptr ? t->work.default_down : kFloor; }
double mipbbvar_pcost_updefault(const MipPseudoCosts *t) { return t != nullptr ? t->work.default_up : kFloor; }

// Works like the estimate, but a measurement taken at the worker's current node overrides the
// table, separately for each direction. Without a table the floor cost applies, so the result
// still grows with the distance.
double mipbbvar_pcost_gain(const MipPseudoCosts *t, const MipWorkerContext *w, int32_t j, double d) {
  double pd = kFloor, pu = kFloor;
  if (t != nullptr && j >= 0 && j < t->ncols) {
    pd = t->work.down_count[j] != 0 ? t->work.down[j] : t->work.default_down;
    pu = t->work.up_count[j] != 0 ? t->work.up[j] : t->work.default_up;
  }
  const MipSameNode *sn = w != nullptr ? w->samenode : nullptr;
  // The stamp comparison replaces clearing the arrays at each node; entries written under another
  // stamp are simply passed over.
  if (sn != nullptr && j >= 0 && j < sn->capacity && sn->node_stamp[j] == w->node_stamp) {
    if (sn->down[j] >= kFloor) pd = sn->down[j];
    if (sn->up[j] >= kFloor) pu = sn->up[j];
  }
  return d < 0 ? -d * pd : d * pu;
}

// Learns from one observed move of signed distance d. An average of 2 over 3 observations with
// gain 1.5 at d = -0.3 sees a unit cost of 5 and becomes (2 * 3 + 5) / 4 = 2.75. With keepdefault
// the column still learns but the table-wide default stays as it is; skip without keepdefault does
// nothing at all, not even the same-node record.
void mipbbvar_pcost_update(ZLVENV *env, MipPseudoCosts *t, MipWorkerContext *w, int32_t j, int64_t itstamp,
                           int record, double gain, double d, int skip, int keepdefault) {
  if (skip && !keepdefault) return;
  if (t != nullptr && (j < 0 || j >= t->ncols)) return;
  if (t != nullptr) mip_rwlock_wrlock_timed(env, t->lock);
  // Stays -1 when the gain is 1e37 or more or the move is shorter than 1e-10. A same-node record
  // then stores -1, which mipbbvar_pcost_gain reads as no measurement.
  double unit = -1.0;
  const bool usable = gain < 1e37;
  if (d <= -1e-10) {
    if (usable) {
      // The divisor is at least 1e-5, so a tiny move cannot blow up the unit cost.
      unit = gain / std::fmax(std::fabs(d), 1e-5);
      if (t != nullptr) {
        // The old average weighs at most 1000 observations. Beyond that each new one still moves
        // it by 1/1001 of the difference, while the stored count keeps rising.
        const double c = double(std::min<int64_t>(t->work.down_count[j], 1000));
        t->work.down[j] = std::fmax(kFloor, (t->work.down[j] * c + unit) / (c + 1));
        if (!keepdefault) {
          const double tc = double(std::min<int64_t>(t->work.total_down, 1000));
          t->work.default_down = std::fmax(kFloor, (t->work.default_down * tc + unit) / (tc + 1));
        }
        ++t->work.down_count[j];
        ++t->work.total_down;
      }
    }
  } else if (d >= 1e-10) {
    if (usable) {
      unit = gain / std::fmax(d, 1e-5);
      if (t != nullptr) {
        const double c = double(std::min<int64_t>(t->work.up_count[j], 1000));
        t->work.up[j] = std::fmax(kFloor, (t->work.up[j] * c + unit) / (c + 1));
        if (!keepdefault) {
          const double tc = double(std::min<int64_t>(t->work.total_up, 1000));
          t->work.default_up = std::fmax(kFloor, (t->work.default_up * tc + unit) / (tc + 1));
        }
        ++t->work.up_count[j];
        ++t->work.total_up;
      }
    }
  }
  if (record && w != nullptr && w->samenode != nullptr && j >= 0 && j < w->samenode->capacity) {
    MipSameNode *sn = w->samenode;
    sn->node_stamp[j] = w->node_stamp;
    sn->iter_stamp[j] = itstamp;
    if (d < 0) sn->down[j] = unit;
    else sn->up[j] = unit;
  }
  if (t != nullptr) zlvlock_rw_unlock(t->lock);
}

// With x = 2.3 the parts are 0.3 and 0.7. A value less than tol below an integer counts as that
// integer: x = 2.9999999 with tol 1e-6 gives a frac of about -1e-7, a down part clamped to 0 and
// an up part just above 1.
void mipbbvar_fracsplit(double *down, double *up, double *frac, double x, double tol) {
  const double f = x - std::floor(x + tol);
  if (frac != nullptr) *frac = f;
  if (down != nullptr) *down = std::fmax(f, 0.0);
  if (up != nullptr) *up = std::fmax(1.0 - f, 0.0);
}

void mipbbvar_pcost_rdlock(ZLVENV *env, MipPseudoCosts *t) {
  if (t != nullptr && t->lock != nullptr) mip_rwlock_rdlock_timed(env, t->lock);
}
void mipbbvar_pcost_unlock(MipPseudoCosts *t) {
  if (t != nullptr && t->lock != nullptr) zlvlock_rw_unlock(t->lock);
}

// m serves only to detect a worker that uses the main table directly; its observations are already
// in place, and subtracting would destroy them. Run this once per round, as a second run would
// treat the sums as averages.
void mipbbvar_pcost_delta(MipPseudoCosts *m, MipPseudoCosts *w, DetClock *clock) {
  if (m == w || w == nullptr) return;
  const int32_t n = w->ncols;
  delta_side(w->work.down, w->work.down_count, &w->work.default_down, &w->work.total_down, w->snap.down,
             w->snap.down_count, w->snap.default_down, w->snap.total_down, n);
  delta_side(w->work.up, w->work.up_count, &w->work.default_up, &w->work.total_up, w->snap.up, w->snap.up_count,
             w->snap.default_up, w->snap.total_up, n);
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(n));
}

// Takes no lock of its own and expects w just after its delta. Only the work side of m changes.
void mipbbvar_pcost_merge(MipPseudoCosts *m, MipPseudoCosts *w, DetClock *clock) {
  if (m == w || m == nullptr || w == nullptr || m->ncols != w->ncols) return;
  const int32_t n = m->ncols;
  merge_side(m->work.down, m->work.down_count, &m->work.default_down, &m->work.total_down, w->work.down,
             w->work.down_count, w->work.default_down, w->work.total_down, n);
  merge_side(m->work.up, m->work.up_count, &m->work.default_up, &m->work.total_up, w->work.up, w->work.up_count,
             w->work.default_up, w->work.total_up, n);
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(n));
}

// Ends the round: both sides of w become the main table's averages, which replaces the sums left
// by the delta and sets the baseline for the next one.
void mipbbvar_pcost_reseed(MipPseudoCosts *m, MipPseudoCosts *w, DetClock *clock) {
  if (m == w || m == nullptr || w == nullptr || m->ncols != w->ncols) return;
  side_copy(&w->work, &m->work, m->ncols);
  side_copy(&w->snap, &m->work, m->ncols);
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(m->ncols));
}

// Builds the larger arrays completely before replacing the old ones, so on 1001 the worker still
// has its previous measurements.
int mipbbvar_samenode_reserve(ZLVENV *env, MipWorkerContext *w, int32_t n) {
  if (w == nullptr || n < 0) return 1003;
  MipSameNode *sn = w->samenode;
  if (sn != nullptr && sn->capacity >= n) return 0;
  Allocator *a = alloc_of(env);
  auto *fresh = static_cast<MipSameNode *>(zlvsys_calloc(a, 1, sizeof(MipSameNode)));
  if (fresh == nullptr) return 1001;
  const size_t b = size_t(n > 0 ? n : 1) * 8;
  fresh->node_stamp = static_cast<int64_t *>(zlvsys_malloc(a, b));
  fresh->iter_stamp = static_cast<int64_t *>(zlvsys_malloc(a, b));
  fresh->down = static_cast<double *>(zlvsys_malloc(a, b));
  fresh->up = static_cast<double *>(zlvsys_malloc(a, b));
  if (fresh->node_stamp == nullptr || fresh->iter_stamp == nullptr || fresh->down == nullptr || fresh->up == nullptr) {
    mipbbvar_samenode_free(env, &fresh);
    return 1001;
  }
  fresh->capacity = n;
  const int32_t keep = sn != nullptr ? sn->capacity : 0;
  for (int32_t j = 0; j < n; ++j) {
    // Old measurements are carried over; new columns start with stamp -1 and values -1, meaning
    // nothing measured.
    fresh->node_stamp[j] = j < keep ? sn->node_stamp[j] : -1;
    fresh->iter_stamp[j] = j < keep ? sn->iter_stamp[j] : -1;
    fresh->down[j] = j < keep ? sn->down[j] : -1.0;
    fresh->up[j] = j < keep ? sn->up[j] : -1.0;
  }
  mipbbvar_samenode_free(env, &w->samenode);
  w->samenode = fresh;
  return 0;
}

void mipbbvar_samenode_free(ZLVENV *env, MipSameNode **sn) {
  if (sn == nullptr || *sn == nullptr) return;
  Allocator *a = alloc_of(env);
  zlvsys_free(a, &(*sn)->node_stamp);
  zlvsys_free(a, &(*sn)->iter_stamp);
  zlvsys_free(a, &(*sn)->down);
  zlvsys_free(a, &(*sn)->up);
  zlvsys_free(a, sn);
}

// The added 1e-6 keeps a zero gain on one side from wiping out the other: gains (0, 5) still rank
// above (0, 1).
double mipbb_productscore(double a, double b) { return (std::fmax(a, 0.0) + 1e-6) * (std::fmax(b, 0.0) + 1e-6); }

// Gives the threshold for a near tie: a best score of 10 yields just under 9.
double mipbbvar_sbshrink(double x) { return 0.9 * x - 1.002001e-6; }

void mipbbvar_bestproduct(int32_t nint, int32_t nind, double *down, const double *up, int32_t preferred,
                          int32_t *chosen, double *best, int32_t *ties, DetClock *clock) {
  const int32_t n = nint + nind;
  double top = -1e75, second = -1e75;
  int32_t pick = -1;
  for (int32_t k = 0; k < n; ++k) {
    // Written as a negated test so that a NaN score is rejected along with the negative ones.
    if (!(down[k] >= 0)) continue;
    const double p = mipbb_productscore(down[k], up[k]);
    if (p > top) {
      second = top;
      top = p;
      pick = k;
    } else if (p > second) {
      second = p;
    }
  }
  // Scores 10, 9.5 and 4 give a threshold just under 9: the second is a near tie, the third gets
  // down score -1, and a preferred candidate scoring 9.5 replaces the first. A lone candidate
  // leaves second at -1e75 and so never counts as a tie. *best reports the top score even when the
  // preferred one is chosen.
  const double t = mipbbvar_sbshrink(top);
  const bool near = pick >= 0 && second >= t;
  if (near) {
    for (int32_t k = 0; k < n; ++k)
      if (down[k] >= 0 && mipbb_productscore(down[k], up[k]) < t) down[k] = -1.0;
    if (preferred >= 0 && preferred < n && down[preferred] >= 0) pick = preferred;
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(n > 0 ? n : 0));
  if (chosen != nullptr) *chosen = pick;
  if (best != nullptr) *best = top;
  if (ties != nullptr) *ties = near ? 1 : 0;
}

// Each new pointer is stored as soon as it is obtained, because the reallocation may already have
// released the old block. The capacity changes only after both succeed, so after a failure it
// still describes the smaller array.
int mipbbvar_growpair(ZLVENV *env, void **first, void **second, int32_t *capacity, int32_t n) {
  if (n < 0) return 1001;
  Allocator *a = alloc_of(env);
  const size_t b = size_t(n > 0 ? n : 1) * 8;
  void *p = *first != nullptr ? zlvsys_realloc(a, *first, b) : zlvsys_malloc(a, b);
  if (p == nullptr) return 1001;
  *first = p;
  void *q = *second != nullptr ? zlvsys_realloc(a, *second, b) : zlvsys_malloc(a, b);
  if (q == nullptr) return 1001;
  *second = q;
  *capacity = n;
  return 0;
}

int mipbbvar_dualsplit(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w) {
  if (w == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  // While this flag is set the stored split is returned without looking at the LP, so it has to be
  // cleared whenever the duals change.
  if (w->dualsplit_ready) return 0;
  const int32_t m = lp->lpdata->rows;
  if (w->dualsplit_cap < m) {
    void *a = w->dualsplit_down, *b = w->dualsplit_up;
    // Sizing for the LP's row capacity avoids another reallocation when rows are added within it.
    const int32_t want = std::max(m, lp->lpdata->rowcap);
    const int st = mipbbvar_growpair(env, &a, &b, &w->dualsplit_cap, want);
    // Written back before the status check, since even a failed growth may have moved the first
    // array.
    w->dualsplit_down = static_cast<double *>(a);
    w->dualsplit_up = static_cast<double *>(b);
    if (st != 0) return st;
  }
  double *down = w->dualsplit_down, *up = w->dualsplit_up;
  if (m > 0 && (lp->basis == nullptr || lp->basis->cstat == nullptr || lp->basis->rstat == nullptr ||
                lp->solution == nullptr)) {
    for (int32_t i = 0; i < m; ++i) down[i] = up[i] = 0.0;
    return 0;
  }
  if (m > 0) {
    // Hidden 1017 above 1: the solution's duals are first recomputed from
    // the basic costs through the basis factor.
    LuFactor *f = lp->factor;
    double *y = solution_duals(lp->solution);
    const double *cb = solution_basiccost(lp->solution);
    if (zlvparams_int_or(env, 1017, 0) > 1 && f != nullptr && f->valid && f->m == m && y != nullptr && cb != nullptr) {
      DetClock *clock = detmt_env_clock(env);
      lu_visit(f, [&]<class R, class I>() { solve_btran<R, I>(lu_as<R, I>(f), y, cb, clock); });
    }
    // The down array first receives the raw duals. A failure here yields zeros and status 0 but
    // leaves the ready flag unset, so the next call tries again.
    if (solution_compute(env, lp, nullptr, nullptr, nullptr, down, nullptr, nullptr, 0, m - 1, 0, -1) != 0) {
      for (int32_t i = 0; i < m; ++i) down[i] = up[i] = 0.0;
      return 0;
    }
    const double s = lp->lpdata->objsen == -1 ? -1.0 : 1.0;
    // pi is read before its slot is overwritten. With s = 1, a dual of 3 gives down 0 and up 3;
    // with s = -1 the two swap.
    for (int32_t i = 0; i < m; ++i) {
      const double pi = down[i];
      down[i] = std::fmax(0.0, -s * pi);
      up[i] = std::fmax(0.0, s * pi);
    }
  }
  w->dualsplit_ready = 1;
  return 0;
}

// On entry *count is the capacity of the record array, not a number of branches; the number filled
// goes to *children alone.
int mipbbvar_splitbranch(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, int use_basic,
                         BranchRecord **records, int32_t *count, int32_t *children) {
  *children = 0;
  if (lp == nullptr || lp->lpdata == nullptr || w == nullptr || ctype == nullptr || w->x == nullptr) return 1004;
  const LpData *d = lp->lpdata;
  const int32_t n = std::min(d->cols, w->ncols);
  const double t = w->int_tol;
  const double *x = w->x;
  const double *cs = d->act_colscale;
  // Converts scaled bounds to the units of x. Infinite bounds are left undivided so that the 1e20
  // tests still recognise them.
  auto bounds = [&](int32_t j, double *lb, double *ub) {
    *lb = d->lb[j];
    *ub = d->ub[j];
    if (cs != nullptr) {
      if (*lb > -1e20) *lb /= cs[j];
      if (*ub < 1e20) *ub /= cs[j];
    }
  };
  int32_t pick = -1;
  double value = 0;
  const int32_t *cstat = lp->basis != nullptr && lp->basis->rstat != nullptr ? lp->basis->cstat : nullptr;
  if (use_basic && cstat != nullptr) {
    double best = -1;
    for (int32_t j = 0; j < n; ++j) {
      double lb, ub;
      bounds(j, &lb, &ub);
      // Eligible are basic, non-continuous, unfixed columns whose value lies more than the
      // tolerance inside both bounds.
      if (ctype[j] == 'C' || !(ub - lb > 1e-10) || cstat[j] != 1 || !(lb + t < x[j] && x[j] < ub - t)) continue;
      double f = x[j] - std::floor(x[j] + t);
      if (f > 0.5) f -= 0.5;
      if (f > best) {
        best = f;
        pick = j;
      }
    }
    if (pick >= 0) value = x[pick];
  }
  if (pick < 0) {
    double width = 0;
    for (int32_t j = 0; j < n; ++j) {
      double lb, ub;
      bounds(j, &lb, &ub);
      if (ctype[j] == 'C' || !(ub - lb > 1e-10)) continue;
      if (pick < 0 || ub - lb < width) {
        pick = j;
        width = ub - lb;
      }
    }
    if (pick < 0) return 0;
    double lb, ub;
    bounds(pick, &lb, &ub);
    // The rounded value is shifted off the integers and kept inside the domain: on [0, 5], x = 2
    // splits at 2.3 and x = 5 at 4.7.
    if (use_basic && zlvparams_int_or(env, 2113, 0) == 1) {
      const double h = std::floor(x[pick] + 0.5);
      value = h < lb + 0.5 ? lb + 0.3 : h > ub - 0.5 ? ub - 0.3 : h + 0.3;
    } else {
      // Splits near the middle of the domain, halfway between two integers: [0, 5] gives 2.5 and
      // [0, 1] gives 0.5.
      value = std::floor(t + lb + (ub - lb) * 0.5) + 0.5;
    }
  }
  detclock_charge(detmt_env_clock(env), 2 * uint64_t(n > 0 ? n : 0));
  if (*count < 2 || *records == nullptr) {
    const int st = mipbrnch_growbranches(env, records, count, 2);
    if (st != 0) return st == 1001 ? 1001 : st;
  }
  // The down child draws its number first whatever the record order below, so the numbering does
  // not depend on the bounds.
  const int64_t down_seq = mipbb_nextnodeid(w);
  const int64_t up_seq = mipbb_nextnodeid(w);
  double lb, ub;
  bounds(pick, &lb, &ub);
  // An infinite bound can push the midpoint far out. For [0, 1e20] it is about 5e19, and the split
  // moves to 0.5, next to the finite bound.
  if (std::fabs(value) >= 2.1e9) value = lb > -2.1e9 ? lb + 0.5 : ub < 2.1e9 ? ub - 0.5 : 0.0;
  BranchRecord *r = *records;
  const double z = w->node_obj;
  // The up child comes first when the upper bound is finite, otherwise the down child does.
  if (ub < 1e20) {
    mipbrnch_setbranch(env, &r[0], 'U', pick, -1, up_seq, value, z, 0.0);
    mipbrnch_setbranch(env, &r[1], 'D', pick, -1, down_seq, value, z, 0.0);
  } else {
    mipbrnch_setbranch(env, &r[0], 'D', pick, -1, down_seq, value, z, 0.0);
    mipbrnch_setbranch(env, &r[1], 'U', pick, -1, up_seq, value, z, 0.0);
  }
  *children = 2;
  return 0;
}
