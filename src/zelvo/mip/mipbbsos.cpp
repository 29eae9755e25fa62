/*
 * Picks a violated special ordered set, chooses a split position in it, and turns the split into
 * two child records whose bound changes force one side of the set to zero. A single scan of the
 * members feeds both the branching split and the infeasibility measures, and the same half-open
 * ranges drive bounds, fractions and estimates, so they must stay in step. Set choice follows the
 * worker's var_select rule: by infeasibility, strong branching, pseudo-costs or row prices.
 * Pseudo-costs live in a per-set table that is created before use, updated under its lock and
 * merged between copies. Strong branching may also prove fixings, which tighten the LP and raise
 * the node objective before the children are built.
 */
#include "zelvo/mip/mipbbsos.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbbeval.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/pivot.h"
#include "zelvo/simplex/price.h"
#include "zelvo/simplex/strongbr.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

// Gives an all-zero set the weights 1, 2, 3 and so on by member position, so a set of three
// members gets 1, 2, 3. The begins array needs count + 1 entries because each set ends where the
// next starts. Returns how many sets were treated as zero.
int32_t mipbbsos_default_weights(ZLVENV *env, int32_t count, const int64_t *begins, double *weights,
                                 const NameSet *names) {
  if (count <= 0 || begins == nullptr) return 0;
  int32_t generated = 0;
  ZLVCHNL *ch = env_warning_channel(env);
  for (int32_t k = 0; k < count; ++k) {
    const int64_t b = begins[k], e = begins[k + 1];
    bool zero = true;
    // The scan stops at the first weight above 1e-13 in magnitude. A set without members keeps the
    // flag true, so it is counted although nothing is written.
    for (int64_t i = b; i < e && zero; ++i) zero = std::fabs(weights[i]) <= 1e-13;
    if (!zero) continue;
    for (int64_t i = b; i < e; ++i) weights[i] = double(i - b + 1);
    // The post-increment names the first five sets only. With seven generated sets, five messages
    // appear and the summary after the loop covers the rest.
    if (generated++ < 5) {
      const char *name = names != nullptr ? nameset_getname(names, k) : nullptr;
      message_printf(env, ch, "Default weights 1, 2,... generated for set '%.255s'\n", name != nullptr ? name : "");
    }
  }
  if (generated > 5) message_printf(env, ch, "Default weight warnings in excess of 5 not printed.\n");
  return generated;
}

namespace {

// Marks a pseudo-cost not yet observed. It lies below every real cost, so taking a maximum against
// it yields the observed value.
constexpr double kUnknown = -1e20;

// Allocates the header and both cost arrays as one zeroed block, so a single free releases
// everything. On failure it returns null with a nonzero status and leaves nothing allocated.
SosPseudoCostTable *make(ZLVENV *env, int32_t n, int *status) {
  *status = 0;
  uint64_t bytes = 0;
  // Sizes are rounded up to 16 bytes so that each part starts on a 16-byte offset: three sets need
  // 24 bytes and take 32.
  const uint64_t arr = (uint64_t(n) * 8 + 15) / 16 * 16;
  const uint64_t head = (sizeof(SosPseudoCostTable) + 15) / 16 * 16;
  if (!zlvsys_size_sum(&bytes, 2, head, 1, arr, 2)) {
    *status = 1001;
    return nullptr;
  }
  auto *t = static_cast<SosPseudoCostTable *>(zlvsys_calloc(env->allocator, 1, bytes));
  if (t == nullptr) {
    *status = 1001;
    return nullptr;
  }
  auto *base = reinterpret_cast<uint8_t *>(t) + head;
  t->count = n;
  t->right = reinterpret_cast<double *>(base);
  t->left = reinterpret_cast<double *>(base + arr);
  const int st = zlvlock_rw_init(env, &t->lock);
  if (st != 0) {
    // The block is released here directly, not through mipbbsos_pcost_free, because that would
    // destroy a lock whose initialization failed.
    zlvsys_free(env->allocator, &t);
    *status = st;
    return nullptr;
  }
  return t;
}

// Raises one entry to the largest value seen; smaller values leave it unchanged but still count as
// an update. The caller passes t->right or t->left as arr, and an out-of-range set is ignored
// before the lock is taken.
void update(ZLVENV *env, SosPseudoCostTable *t, double *arr, int32_t set, double value) {
  if (t == nullptr || set < 0 || set >= t->count) return;
  mip_rwlock_wrlock_timed(env, &t->lock);
  if (value > arr[set]) arr[set] = value;
  ++t->updates;
  zlvlock_rw_unlock(&t->lock);
}

}  // namespace

SosPseudoCostTable *mipbbsos_pcost_create(ZLVENV *env, ZLVLP *lp, int *status) {
  *status = 0;
  const SosData *sos = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->sos : nullptr;
  // A problem without sets yields null with status 0, so callers must tell "no table needed" from
  // failure by the status, not by the pointer.
  if (sos == nullptr || sos->count <= 0) return nullptr;
  SosPseudoCostTable *t = make(env, sos->count, status);
  if (t == nullptr) return nullptr;
  // The zeroed memory must be overwritten, since 0 is a valid observed cost and would make the
  // sets look already measured.
  for (int32_t k = 0; k < t->count; ++k) t->right[k] = t->left[k] = kUnknown;
  return t;
}

// Copies the costs only. The update counter and merge stamp start at zero from the allocation, so
// the clone has its own history.
SosPseudoCostTable *mipbbsos_pcost_clone(ZLVENV *env, const SosPseudoCostTable *src, int *status) {
  *status = 0;
  if (src == nullptr) return nullptr;
  SosPseudoCostTable *t = make(env, src->count, status);
  if (t == nullptr) return nullptr;
  for (int32_t k = 0; k < t->count; ++k) {
    t->right[k] = src->right[k];
    t->left[k] = src->left[k];
  }
  return t;
}

void mipbbsos_pcost_free(ZLVENV *env, SosPseudoCostTable **t) {
  if (t == nullptr || *t == nullptr) return;
  // The lock is part of the block, so it has to be destroyed before the memory goes.
  zlvlock_rw_destroy(&(*t)->lock);
  zlvsys_free(env->allocator, t);
}

int32_t mipbbsos_pcost_count(const SosPseudoCostTable *t) { return t != nullptr ? t->count : 0; }

// A null table or a bad index reads as unknown. The pseudo-cost rule relies on this: without a
// table it treats each violated set as unmeasured.
double mipbbsos_pcost_getright(const SosPseudoCostTable *t, int32_t set) {
  return t != nullptr && set >= 0 && set < t->count ? t->right[set] : kUnknown;
}
double mipbbsos_pcost_getleft(const SosPseudoCostTable *t, int32_t set) {
  return t != nullptr && set >= 0 && set < t->count ? t->left[set] : kUnknown;
}

void mipbbsos_pcost_updateright(ZLVENV *env, SosPseudoCostTable *t, int32_t set, double value) {
  // The null test must come first because the argument t->right already dereferences the table.
  if (t != nullptr) update(env, t, t->right, set, value);
}
void mipbbsos_pcost_updateleft(ZLVENV *env, SosPseudoCostTable *t, int32_t set, double value) {
  if (t != nullptr) update(env, t, t->left, set, value);
}

// Brings both tables to the entrywise maximum, so each learns what the other saw. It takes no lock
// itself, so the caller must keep other writers away from both tables.
void mipbbsos_pcost_merge(SosPseudoCostTable *m, SosPseudoCostTable *w, DetClock *clock) {
  if (m == nullptr || w == nullptr || m == w || m->count != w->count) return;
  // Skips the pass when neither side has news. If m->updates goes from 7 to 8 in a merge, w is
  // stamped 8 with zero updates, and the next merge does nothing until w is updated or m's counter
  // moves past 8.
  if (w->updates < 1 && w->merge_stamp == m->updates) return;
  for (int32_t k = 0; k < m->count; ++k) {
    const double r = std::fmax(m->right[k], w->right[k]), l = std::fmax(m->left[k], w->left[k]);
    m->right[k] = w->right[k] = r;
    m->left[k] = w->left[k] = l;
  }
  if (clock != nullptr) detclock_charge(clock, 2 * uint64_t(m->count));
  ++m->updates;
  // The stamp is taken after the increment above; taken before it, the next call would see a
  // difference and repeat the merge.
  w->merge_stamp = m->updates;
  w->updates = 0;
}

namespace {

bool fixed_zero(const LpData *d, int32_t j) { return std::fabs(d->lb[j]) < 1e-10 && std::fabs(d->ub[j]) < 1e-10; }

// Checks the set index and that its members are real columns, which lets the scans index x and the
// bounds without further tests.
bool valid_set(const ZLVLP *lp, const SosData *sos, int32_t set) {
  if (lp == nullptr || lp->lpdata == nullptr || sos == nullptr || set < 0 || set >= sos->count) return false;
  for (int64_t p = sos->begins[set]; p < sos->begins[set + 1]; ++p)
    if (sos->members[p] < 0 || sos->members[p] >= lp->lpdata->cols) return false;
  return true;
}

// Totals over the members that count as nonzero. The fields prev and last are positions in the
// shared members array, not column indices, so that adjacency within the set can be tested.
struct Scan {
  int32_t n = 0;
  double sum = 0, max = 0, wsum = 0;
  int64_t prev = -1, last = -1;
};

// Members skipped as fixed: none (kSkipNone), bounds within 1e-10 of zero
// (kSkipNearZero, the branching rules) or bounds exactly zero
// (kSkipExactZero, the violation sums).
enum SkipFixed { kSkipNone, kSkipNearZero, kSkipExactZero };

Scan scan(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x, double t, SkipFixed skip) {
  Scan s;
  const LpData *d = lp->lpdata;
  for (int64_t p = sos->begins[set]; p < sos->begins[set + 1]; ++p) {
    const int32_t j = sos->members[p];
    const double v = std::fabs(x[j]);
    // Written as a negated comparison so that a NaN value is skipped as well.
    if (!(v > t)) continue;
    if (skip == kSkipNearZero && fixed_zero(d, j)) continue;
    if (skip == kSkipExactZero && d->lb[j] == 0.0 && d->ub[j] == 0.0) continue;
    ++s.n;
    s.sum += v;
    s.max = std::fmax(s.max, v);
    s.wsum += sos->weights[p] * v;
    // Keeps the last two nonzero positions. They describe the whole nonzero pattern only when n is
    // 2, the one case in which violated() reads them.
    s.prev = s.last;
    s.last = p;
  }
  return s;
}

// Type '1' allows one nonzero. Other types follow the type 2 rule of at most two, which must be
// neighbours: positions 4 and 5 are fine, 4 and 6 are a violation.
bool violated(const SosData *sos, int32_t set, const Scan &s) {
  if (sos->types[set] == '1') return s.n > 1;
  return s.n > 2 || (s.n == 2 && s.last != s.prev + 1);
}

}  // namespace

// Returns the number of nonzeros if the set is violated, else 0 with measure 0 and split -1. The
// split is an absolute position in sos->members. For type 1 the left child zeroes the positions
// before it and the right child those from it on; for type 2 the position just before the split
// stays free in both children.
int32_t mipbbsos_split(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x, double t,
                       double *measure, int64_t *split) {
  if (measure != nullptr) *measure = 0;
  if (split != nullptr) *split = -1;
  if (!valid_set(lp, sos, set) || x == nullptr) return 0;
  const Scan s = scan(lp, sos, set, x, t, kSkipNearZero);
  if (!violated(sos, set, s)) return 0;
  // The share of the mass outside the largest member: values 0.5, 0.3 and 0.2 give 0.5. For n
  // equal values it is 1 - 1/n. A violated set has at least two values above t, so with t not
  // negative the sum is positive.
  if (measure != nullptr) *measure = 1.0 - s.max / s.sum;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  // The split is placed at the first weight above the mean weighted by |x|. Weights 1, 2, 3 with x
  // = (0.5, 0, 0.5) give mean 2, so the split is the third member.
  const double mean = s.wsum / s.sum;
  int64_t q = -1;
  for (int64_t p = b; p < e && q < 0; ++p)
    if (sos->weights[p] > mean) q = p;
  // Capped at the last nonzero, so that with a type 1 set the right child still zeroes a nonzero
  // member.
  int64_t r = q < 0 || q > s.last ? s.last : q;
  if (sos->types[set] == '2') {
    bool found = false;
    const LpData *d = lp->lpdata;
    // The left child of a type 2 set zeroes positions up to r - 2, so one of them must be a
    // nonzero that is not fixed, or the child would repeat its parent. Weights 1, 2, 3 with x =
    // (10, 1, 1) have mean 1.25 and give the second member; nothing lies two places before it, so
    // the split moves on to the third and the left child zeroes the first.
    for (int64_t p = r - 2; p >= b && !found; --p) {
      const int32_t j = sos->members[p];
      if (std::fabs(x[j]) > t && !fixed_zero(d, j)) found = true;
    }
    if (!found) r = r + 1;
  }
  if (split != nullptr) *split = r;
  return s.n;
}

// Same measure as mipbbsos_split but without a split. With skip_fixed set it leaves out only
// members whose bounds are exactly zero, not those merely within 1e-10.
int32_t mipbbsos_setinfeas(const ZLVLP *lp, const SosData *sos, int32_t set, const double *x, int skip_fixed,
                           double *measure, double t) {
  if (measure != nullptr) *measure = 0;
  if (!valid_set(lp, sos, set) || x == nullptr) return 0;
  const Scan s = scan(lp, sos, set, x, t, skip_fixed != 0 ? kSkipExactZero : kSkipNone);
  if (!violated(sos, set, s)) return 0;
  if (measure != nullptr) *measure = 1.0 - s.max / s.sum;
  return s.n;
}

// Adds up the measures over the violated sets and counts them. Either output may be null, and a
// set with an invalid member column contributes nothing.
void mipbbsos_sosinfeas(const ZLVLP *lp, const SosData *sos, const double *x, int skip_fixed, int32_t *count,
                        double *sum, double t) {
  if (count != nullptr) *count = 0;
  if (sum != nullptr) *sum = 0;
  if (sos == nullptr || x == nullptr) return;
  for (int32_t k = 0; k < sos->count; ++k) {
    double m = 0;
    if (mipbbsos_setinfeas(lp, sos, k, x, skip_fixed, &m, t) > 0) {
      if (count != nullptr) ++*count;
      if (sum != nullptr) *sum += m;
    }
  }
}

// Appends to the list the changes that force one side of the split to zero. Any side other than
// 'L' or 'R' succeeds without changes, so a bad set, split or null list is reported as 1200 only
// for a real side.
int mipbbsos_childbounds(ZLVENV *env, const ZLVLP *lp, const SosData *sos, int32_t set, int64_t r, char side,
                         BoundChangeList *list) {
  if (side != 'L' && side != 'R') return 0;
  if (!valid_set(lp, sos, set) || list == nullptr) return 1200;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  // A split equal to e is legal and leaves the right range empty; a type 2 split at b gives the
  // left range an end below its start, so that loop does not run either.
  if (r < b || r > e) return 1200;
  int64_t from = r, to = e;
  if (side == 'L') {
    from = b;
    to = sos->types[set] == '2' ? r - 1 : r;
  }
  const LpData *d = lp->lpdata;
  for (int64_t p = from; p < to; ++p) {
    const int32_t j = sos->members[p];
    const double lb = d->lb[j], ub = d->ub[j];
    int st = 0;
    // Only the bound that keeps the column away from zero is moved: [0, 5] gets upper bound 0,
    // [-5, 0] lower bound 0, and [-5, 5] both. A column already at [0, 0] matches no case and adds
    // nothing. For [1, 5] the upper bound drops below the lower one, which makes the child
    // infeasible.
    if (lb >= 0 && ub > 0) st = mipbdchg_set(env, list, j, 'U', 'C', 0.0);
    else if (lb < 0 && ub <= 0) st = mipbdchg_set(env, list, j, 'L', 'C', 0.0);
    else if (lb < 0 && ub > 0) st = mipbdchg_set(env, list, j, 'B', 'C', 0.0);
    if (st != 0) return 9012;
  }
  return 0;
}

// ---- SOS branching -------------------------------------------------------------------------

namespace {

constexpr double kHugeSos = 1e75;

// Returns the upper bound in unscaled terms: a bound of 4 with column scale 2 gives 2. Values from
// 1e20 up count as infinite and are not divided.
double unscale_ub(const LpData *d, int32_t j) {
  const double u = d->ub[j];
  return d->act_colscale != nullptr && u < 1e20 ? u / d->act_colscale[j] : u;
}

// Product score for two child gains. Negative gains count as zero, and the 1e-6 offset keeps one
// zero side from erasing the other: gains 0 and 5 score about 5e-6, gains 0 and 0 only 1e-12.
double psc(double a, double b) { return (std::fmax(a, 0.0) + 1e-6) * (std::fmax(b, 0.0) + 1e-6); }

struct Side {
  int64_t from, to;
};

// These ranges must match the ones in mipbbsos_childbounds, or the estimates would describe other
// children than those created.
Side left_side(const SosData *sos, int32_t k, int64_t r) {
  return {sos->begins[k], sos->types[k] == '2' ? r - 1 : r};
}
Side right_side(const SosData *sos, int32_t k, int64_t r) { return {r, sos->begins[k + 1]}; }

// A chosen set: split, direction and the two estimates.
struct SosChoice {
  int32_t set = -1;
  int64_t split = -1;
  char dir = 'N';
  double eL = 0, eR = 0;
};

}  // namespace

// Splits the set's weight between the sides by count times mass. Two left nonzeros of 0.25 and one
// right nonzero of 0.5 give 1 against 0.5, so fractions near 2/3 and 1/3. With no nonzeros on
// either side both are 0.5. The shared member of a type 2 split counts on neither side.
void mipbbsos_side_fractions(const ZLVLP *, const SosData *sos, int32_t set, int64_t r, const double *x,
                             double *fL, double *fR) {
  auto side = [&](Side s, double *mass) {
    int64_t cnt = 0;
    *mass = 1e-10;
    for (int64_t p = std::max(s.from, sos->begins[set]); p < s.to; ++p) {
      const double v = std::fabs(x[sos->members[p]]);
      if (v > 1e-10) {
        ++cnt;
        *mass += v;
      }
    }
    return double(cnt);
  };
  double mL = 0, mR = 0;
  const double nL = side(left_side(sos, set, r), &mL), nR = side(right_side(sos, set, r), &mR);
  const double D = nL * mL + nR * mR;
  *fL = D > 0 ? nL * mL / D : 0.5;
  *fR = D > 0 ? nR * mR / D : 0.5;
}

// Estimates how much the objective worsens in each child. The bound test runs first and needs no
// solution; the simplex-based part can only raise its result.
void mipbbsos_child_estimates(ZLVENV *env, ZLVLP *lp, const SosData *sos, int32_t set, int64_t r,
                              const double *x, double t, double *eL, double *eR) {
  const LpData *d = lp->lpdata;
  auto bound_part = [&](Side s) {
    double e = 0;
    for (int64_t p = std::max(s.from, sos->begins[set]); p < s.to && e < 1e74; ++p) {
      const int32_t j = sos->members[p];
      // A member whose bounds exclude zero cannot be fixed at zero, so that child is infeasible
      // and gets 1e75, which also ends the loop.
      if (d->lb[j] > 1e-10 || d->ub[j] < -1e-10) e = kHugeSos;
    }
    return e;
  };
  *eL = bound_part(left_side(sos, set, r));
  *eR = bound_part(right_side(sos, set, r));
  // Without a point or a usable basis the bound-based estimates stand. Passing a null x is
  // therefore the way to ask for the bound test alone.
  if (x == nullptr || lp->solution == nullptr || !ouris_has_simplex_solution(lp) ||
      solution_head(lp->solution) == nullptr || superbas_setup_simplex(env, lp, 0, 1) != 0)
    return;
  const int32_t *cstat = solution_colstat(lp->solution);
  const int32_t *head = solution_head(lp->solution);
  const int32_t n = d->cols, m = d->rows;
  std::vector<double> dj(static_cast<size_t>(n > 0 ? n : 1));
  if (n > 0 && solution_compute(env, lp, nullptr, nullptr, nullptr, nullptr, nullptr, dj.data(), 0, -1, 0, n - 1) != 0)
    return;
  const double *cs = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  // Takes the larger of two estimates for a side: the reduced-cost charge for moving its nonbasic
  // members to zero, and the dual ratio cost of driving its largest basic member there. They are
  // not added together.
  auto refine = [&](Side s, double *est, bool scaled) {
    double sum = 0, bestu = -1;
    int32_t basic = -1;
    for (int64_t p = std::max(s.from, sos->begins[set]); p < s.to; ++p) {
      const int32_t j = sos->members[p];
      const double u = std::fabs(x[j]) * (scaled && cs != nullptr ? cs[j] : 1.0);
      if (cstat[j] == 0) sum += u * dj[size_t(j)];
      else if (cstat[j] == 2) sum += -dj[size_t(j)] * u;
      else if (cstat[j] == 1 && u > bestu) {
        bestu = u;
        basic = j;
      }
    }
    *est = std::fmax(*est, sum);
    // An estimate already at the infeasible level cannot be improved, so the basis search and
    // ratio test are skipped.
    if (basic < 0 || !(*est < 1e74)) return;
    int32_t row = -1;
    for (int32_t i = 0; i < m && row < 0; ++i)
      if (head[i] == basic) row = i;
    if (row < 0) return;
    const double x0 = x[basic];
    double dn = kHugeSos, up = kHugeSos;
    // The direction depends on the sign: a negative value must rise to zero and a positive one
    // must fall. With x0 = 0.5 and a downward ratio of 4 the estimate becomes at least 2.
    if (x0 < -t) {
      pivot_row_ratio(env, lp, &row, 1, nullptr, &up, nullptr, nullptr, nullptr, nullptr);
      *est = std::fmax(*est, std::fabs(x0) * up);
    } else if (x0 > t) {
      pivot_row_ratio(env, lp, &row, 1, &dn, nullptr, nullptr, nullptr, nullptr, nullptr);
      *est = std::fmax(*est, dn * x0);
    }
  };
  refine(left_side(sos, set, r), eL, true);
  refine(right_side(sos, set, r), eR, false);
}

namespace {

// Writes the choice into the first two records, growing the array if needed. With zero_values set,
// both fractions stay 0, the left child comes first and fresh node ids are always drawn.
int fill_children(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const SosData *sos, const SosChoice &c,
                  const double *x, double z, BranchRecord **records, int32_t *capacity, int32_t *made,
                  bool zero_values) {
  double fL = 0, fR = 0;
  if (!zero_values) mipbbsos_side_fractions(lp, sos, c.set, c.split, x, &fL, &fR);
  if (*capacity < 2 || *records == nullptr) {
    const int st = mipbrnch_growbranches(env, records, capacity, 2);
    if (st != 0) return st;
  }
  BranchRecord *r = *records;
  int64_t s1 = 0, s2 = 0;
  if (zero_values) {
    s1 = mipbb_nextnodeid(w);
    s2 = mipbb_nextnodeid(w);
  } else {
    // Records filled by an earlier candidate keep their ids when a better one replaces them, so no
    // new ids are used up. The ids are read before the records are rewritten.
    s1 = *made < 1 ? mipbb_nextnodeid(w) : r[0].seq;
    s2 = *made < 2 ? mipbb_nextnodeid(w) : r[1].seq;
  }
  *made = 2;
  for (int i = 0; i < 2; ++i) {
    if (r[i].bounds == nullptr) {
      int st = 0;
      r[i].bounds = mipbdchg_new(env, &st);
      if (r[i].bounds == nullptr) return st != 0 ? st : 1001;
    }
  }
  // The preferred child goes into slot 0. The first id still goes to the left child and the second
  // to the right, whichever slot they occupy.
  BranchRecord *L = zero_values || c.dir == 'L' ? &r[0] : &r[1];
  BranchRecord *R = L == &r[0] ? &r[1] : &r[0];
  // Names the member just before the split as the branching column, held within the set when the
  // split is its first position.
  const int32_t var = c.split >= 1 ? sos->members[std::max<int64_t>(c.split - 1, sos->begins[c.set])] : -1;
  mipbrnch_setbranch(env, L, 'L', var, c.set, s1, fL, z + c.eL, 0.0);
  int st = mipbbsos_childbounds(env, lp, sos, c.set, c.split, 'L', L->bounds);
  if (st != 0) return st;
  mipbrnch_setbranch(env, R, 'R', var, c.set, s2, fR, z + c.eR, 0.0);
  return mipbbsos_childbounds(env, lp, sos, c.set, c.split, 'R', R->bounds);
}

// Fixings proven by strong-branching results; returns the number applied.
int apply_strong(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const SosData *sos, int32_t n, const int32_t *sets,
                 const int64_t *splits, const double *zL, const double *zR, double cutoff, SosChoice *choice,
                 double *best, int32_t *nfix) {
  *nfix = 0;
  // The return value is a status; the count goes to *nfix and is the number of proven sides, so a
  // set with both children cut off adds two. Multiplying by s puts objectives in minimization
  // form.
  const double s = lp->lpdata->objsen == -1 ? -1.0 : 1.0;
  double e = w->node_obj;
  int32_t first = -1, stop = -1;
  int st = 0;
  BoundChangeList *add = mipbdchg_new(env, &st);
  if (add == nullptr) return st != 0 ? st : 1001;
  for (int32_t i = 0; i < n && st == 0; ++i) {
    const bool rcut = zR[i] * s >= cutoff, lcut = zL[i] * s >= cutoff;
    // If the right child reaches the cutoff, any improving solution lies in the left child, so the
    // left bounds hold for the whole node. With cutoff 20, zR = 25, zL = 12 and node objective 10,
    // the left bounds are added and the objective rises to 12.
    if (rcut) {
      st = mipbbsos_childbounds(env, lp, sos, sets[i], splits[i], 'L', add);
      e = std::fmax(e, zL[i] * s);
      ++*nfix;
    }
    if (st == 0 && lcut) {
      st = mipbbsos_childbounds(env, lp, sos, sets[i], splits[i], 'R', add);
      e = std::fmax(e, zR[i] * s);
      ++*nfix;
    }
    if ((rcut || lcut) && first < 0) first = i;
    if (rcut && lcut) {
      // With both children cut off the node has nothing left to offer, so later sets need no look.
      stop = i;
      break;
    }
  }
  if (st == 0 && add->count > 0) {
    // The fixings are also recorded in w->bc90, from which mipbbsos_branch may pass them to the
    // search state after the children are built.
    for (int32_t k = 0; k < add->count && st == 0; ++k)
      st = mipbdchg_set(env, &w->bc90, add->indices[k], add->kinds[k], 'C', add->values[k]);
    price_rowcopy_invalidate(env, lp);
    if (st == 0) st = mipbb_changebounds(env, lp, add);
  }
  mipbdchg_free(env, &add);
  // Without proven sides the choice, best score and node objective stay untouched, and the caller
  // goes on to score the candidates itself.
  if (st != 0 || *nfix == 0) return st;
  // A set with both sides cut off takes precedence over the first one with a single side cut off.
  // The cut child gets estimate 1e75 and the other is preferred.
  const int32_t k = stop >= 0 ? stop : first;
  choice->set = sets[k];
  choice->split = splits[k];
  *best = 0;
  w->node_obj = e;
  if (zR[k] * s < cutoff) {
    choice->dir = 'R';
    choice->eL = kHugeSos;
    choice->eR = 0;
  } else {
    choice->dir = 'L';
    choice->eL = 0;
    choice->eR = kHugeSos;
  }
  return 0;
}

// Scores sets by pricing the row changes that result when a set's whole mass moves onto one member
// beside the split. A null list means all sets. Violated sets add their smaller estimate to
// *estimate even if none is finally chosen.
int row_prices(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const SosData *sos, const int32_t *list,
               int32_t nlist, double callerbest, int32_t rule, double *estimate, SosChoice *out, double *bestscore) {
  int st = mipbbvar_dualsplit(env, lp, w);
  if (st != 0) return st;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const double s = d->objsen == -1 ? -1.0 : 1.0;
  const double t = w->int_tol;
  const double *x = w->x;
  const double *cs = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  // The set's row activity a is kept sparse: its rows are listed in
  // `touched` (in index order when priced, so the sums add the same terms
  // in the same order as a pass over every row would).
  std::vector<double> a(static_cast<size_t>(m > 0 ? m : 1), 0.0);
  std::vector<char> mark(static_cast<size_t>(m > 0 ? m : 1), 0);
  std::vector<int32_t> touched, extra;
  std::vector<double> saved;
  double best = -1, bestm = -1;
  // The chosen set's row-price estimates: they pick the preferred child
  // (the child estimates computed for its records do not).
  double price_l = 0, price_r = 0;
  SosChoice ch;
  uint64_t work = 0;
  // Adds f times a column to the activity and records each newly touched row in the given list.
  // The marks keep a row from being listed twice and so priced twice.
  auto col_add = [&](int32_t j, double f, std::vector<int32_t> &list) {
    work += uint64_t(d->matcnt[j]);
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      if (i < 0 || i >= m) continue;
      if (!mark[size_t(i)]) {
        mark[size_t(i)] = 1;
        list.push_back(i);
      }
      a[size_t(i)] += f * d->matval[p];
    }
  };
  auto price_rows = [&](const std::vector<int32_t> &rows) {
    double e = 0;
    for (int32_t i : rows) {
      const double v = a[size_t(i)];
      if (v > 1e-13) e += v * w->dualsplit_up[i];
      else if (v < -1e-13) e += -v * w->dualsplit_down[i];
    }
    return e;
  };
  // The price of a + f * column j; a is left as it was.
  auto price_with = [&](int32_t j, double f) {
    saved.clear();
    // Old activities are saved before the column is added and copied back afterwards. Subtracting
    // the column instead would leave rounding residue for the second estimate.
    extra.clear();
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      if (i >= 0 && i < m) saved.push_back(a[size_t(i)]);
    }
    col_add(j, f, extra);
    std::vector<int32_t> rows = touched;
    rows.insert(rows.end(), extra.begin(), extra.end());
    std::sort(rows.begin(), rows.end());
    const double e = price_rows(rows);
    size_t k = 0;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t i = d->matind[p];
      if (i >= 0 && i < m) a[size_t(i)] = saved[k++];
    }
    // Clears only the marks of rows this trial added; rows in touched belong to the set's base
    // activity and must stay marked.
    for (int32_t i : extra) mark[size_t(i)] = 0;
    work += rows.size() + uint64_t(d->matcnt[j]);
    return e;
  };
  const int32_t total = list != nullptr ? nlist : sos->count;
  for (int32_t q = 0; q < total; ++q) {
    const int32_t k = list != nullptr ? list[q] : q;
    double measure = 0;
    int64_t r = -1;
    if (mipbbsos_split(lp, sos, k, x, t, &measure, &r) == 0) continue;
    // Resets just the rows of the previously priced set, so the cost follows the columns used and
    // not the row count.
    for (int32_t i : touched) {
      a[size_t(i)] = 0.0;
      mark[size_t(i)] = 0;
    }
    touched.clear();
    double sigma = 0, T = 0;
    for (int64_t p = sos->begins[k]; p < sos->begins[k + 1]; ++p) {
      const int32_t j = sos->members[p];
      if (!(std::fabs(x[j]) >= t)) continue;
      sigma += std::fabs(x[j]);
      const double v = std::fabs(x[j]) * (cs != nullptr ? cs[j] : 1.0);
      T -= v * d->obj[j];
      col_add(j, -v, touched);
    }
    // The right child keeps the member before the split and the left child the member at it, so
    // these two receive the mass. With x = (0.5, 0.5) and row coefficients 2 and 6, the base
    // activity is -4; moving mass 1 onto the first member leaves -2, priced with the down value.
    const int32_t qa = sos->members[std::max<int64_t>(r - 1, sos->begins[k])];
    const int32_t qb = sos->members[std::min<int64_t>(r, sos->begins[k + 1] - 1)];
    const double ga = cs != nullptr ? cs[qa] : 1.0, gb = cs != nullptr ? cs[qb] : 1.0;
    const double eR = std::fmax(0.0, -s * (sigma * d->obj[qa] * ga + T)) + price_with(qa, sigma * ga);
    const double eL = std::fmax(0.0, s * (T + sigma * d->obj[qb] * gb)) + price_with(qb, sigma * gb);
    *estimate += std::fmin(eR, eL);
    const double sc = psc(eR, eL);
    // Equal scores are settled by the larger infeasibility measure, then by list order.
    if (sc > best || (sc == best && measure > bestm)) {
      best = sc;
      bestm = measure;
      ch.set = k;
      ch.split = r;
      price_l = eL;
      price_r = eR;
    }
  }
  detclock_charge(detmt_env_clock(env), work + uint64_t(total));
  *estimate = std::fmax(*estimate, 1e-10);
  if (ch.set < 0) return 0;
  // Under rule 4, a nonzero score already held by the caller is kept if the new best is lower and
  // the split lies fewer than four positions into its set. Outputs other than *estimate are then
  // unchanged.
  if (callerbest != 0 && rule == 4 && ch.split - sos->begins[ch.set] < 4 && best < callerbest) return 0;
  mipbbsos_child_estimates(env, lp, sos, ch.set, ch.split, x, t, &ch.eL, &ch.eR);
  // The child with the lower row price goes first, and a tie goes right.
  ch.dir = price_r > price_l ? 'L' : 'R';
  *bestscore = best;
  *out = ch;
  return 0;
}

int map_sb(int st) { return st == 1263 ? 114 : st == 1266 ? 108 : st == 1270 ? 132 : st; }

}  // namespace

// Collects the violated sets, lets the selected rule pick one that beats *bestscore, and fills two
// records from it. If no set qualifies, the existing records and *made are left as they are.
int mipbbsos_branch(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w, const char *ctype,
                    const SosData *sos, const void *indicators, double *estimate, int32_t priority,
                    double *bestscore, BranchRecord **records, int32_t *capacity, int32_t *made, int parallel) {
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || w == nullptr) return 1004;
  SosChoice ch;
  int st = 0;
  const LpData *d = lp->lpdata;
  const double s = d->objsen == -1 ? -1.0 : 1.0;
  const double z = w->node_obj;
  const double t = w->int_tol;
  const double *x = w->x;
  const int32_t rule = w->var_select;
  // Sets are passed over when records already exist and priority is positive; the transfer of
  // fixings at the end still runs.
  const bool skip = sos == nullptr || sos->count <= 0 || (*made > 0 && priority > 0);
  if (!skip) {
    std::vector<int32_t> sets;
    std::vector<int64_t> splits;
    std::vector<double> measures;
    std::vector<int32_t> counts;
    for (int32_t k = 0; k < sos->count; ++k) {
      double msr = 0;
      int64_t r = -1;
      const int32_t n = mipbbsos_split(lp, sos, k, x, t, &msr, &r);
      if (n == 0) continue;
      sets.push_back(k);
      splits.push_back(r);
      measures.push_back(msr);
      counts.push_back(n);
    }
    const int32_t nc = int32_t(sets.size());
    const bool infeasible = lp->solstat == 3;
    // Without a search state the cutoff is 1e75, which ordinary child objectives do not reach.
    const double cutoff = state != nullptr ? mipbb_cutoff_locked(env, state) : kHugeSos;
    int32_t threads = parallel ? std::max(1, w->threads) : 1;
    const int64_t itlim = w->strong_itlim > 0 ? w->strong_itlim : 100;
    auto strong = [&](int32_t from, int32_t n, std::vector<double> &zL, std::vector<double> &zR) {
      std::vector<int32_t> lm(static_cast<size_t>(n)), rm(static_cast<size_t>(n));
      zL.assign(size_t(n), 0);
      zR.assign(size_t(n), 0);
      return strong_mip_sos(env, lp, sos, static_cast<const IndicatorSet *>(indicators), ctype, sets.data() + from, t, splits.data() + from, n, zL.data(),
                            zR.data(), lm.data(), rm.data(), itlim, 0, threads);
    };
    if (rule == -1 || rule == 1) {
      double best = *bestscore;
      int32_t bestn = 0;
      for (int32_t i = 0; i < nc; ++i) {
        const double sc = rule == -1 ? 1 - measures[size_t(i)] : measures[size_t(i)];
        // The count starts at 0, so a set that merely equals the caller's score still wins, as
        // violated sets have at least two nonzeros. Among later ties the set with more nonzeros is
        // taken.
        if (sc > best || (sc == best && counts[size_t(i)] > bestn)) {
          best = sc;
          bestn = counts[size_t(i)];
          ch.set = sets[size_t(i)];
          ch.split = splits[size_t(i)];
        }
      }
      if (ch.set >= 0) {
        *bestscore = best;
        const int64_t b = sos->begins[ch.set], e = sos->begins[ch.set + 1];
        double mL = 0, mT = 0;
        for (int64_t p = b; p < e; ++p) {
          mT += std::fabs(x[sos->members[p]]);
          if (p < ch.split) mL += std::fabs(x[sos->members[p]]);
        }
        const double ratio = mT > 0 ? mL / mT : 0.5;
        // Prefers the child that keeps the heavier part: with 0.7 of the mass before the split the
        // ratio is 0.7 and the right child, which zeroes the lighter part, goes first. An even
        // ratio is settled by the number of positions on each side.
        ch.dir = ratio > 0.5 ? 'R' : ratio < 0.5 ? 'L' : (ch.split - b < e - ch.split ? 'R' : 'L');
        mipbbsos_child_estimates(env, lp, sos, ch.set, ch.split, x, t, &ch.eL, &ch.eR);
      }
    } else if (rule == 3 && !infeasible && nc > 0) {
      const int32_t K = std::min(nc, std::max(1, w->strong_candlim));
      std::vector<double> zL, zR;
      st = strong(0, K, zL, zR);
      if (st != 0) {
        const int m = map_sb(st);
        // These codes end branching and go to the caller. Other failures of strong branching fall
        // back to the middle candidate with score 0.
        if (m == 114 || m == 108 || m == 132) return m;
        st = 0;
        ch.set = sets[size_t(K / 2)];
        ch.split = splits[size_t(K / 2)];
        ch.dir = 'R';
        *bestscore = 0;
      } else {
        int32_t nfix = 0;
        st = apply_strong(env, lp, w, sos, K, sets.data(), splits.data(), zL.data(), zR.data(), cutoff, &ch,
                          bestscore, &nfix);
        if (st != 0) return st;
        // Proven fixings already set the choice. Otherwise z is still the current node objective,
        // since apply_strong changes it only along with a fixing.
        if (nfix == 0) {
          double best = *bestscore, gmin = 0;
          for (int32_t i = 0; i < K; ++i) {
            const double gL = zL[size_t(i)] * s - z, gR = zR[size_t(i)] * s - z;
            const double sc = psc(gL, gR);
            if (sc > best) {
              best = sc;
              gmin = std::fmin(gL, gR);
              ch.set = sets[size_t(i)];
              ch.split = splits[size_t(i)];
              ch.eL = std::fmax(0.0, gL);
              ch.eR = std::fmax(0.0, gR);
              ch.dir = ch.eR <= ch.eL ? 'R' : 'L';
            }
          }
          if (ch.set >= 0) {
            *estimate += gmin;
            *bestscore = best;
          }
        }
      }
    } else if (rule == 2 && !infeasible && nc > 0) {
      MipBranchState *bs = state != nullptr ? static_cast<MipBranchState *>(state->branching) : nullptr;
      SosPseudoCostTable *pc = bs != nullptr ? bs->sospc : nullptr;
      const double cap = std::fmin(1e37, cutoff - z);
      // Unknown candidates first, in a leading block.
      int32_t unknown = 0;
      for (int32_t i = 0; i < nc; ++i) {
        const int32_t k = sets[size_t(i)];
        // One unmeasured side is enough to send a set to strong branching.
        if (mipbbsos_pcost_getleft(pc, k) <= -1e20 || mipbbsos_pcost_getright(pc, k) <= -1e20) {
          if (i != unknown) {
            std::swap(sets[size_t(i)], sets[size_t(unknown)]);
            std::swap(splits[size_t(i)], splits[size_t(unknown)]);
            // The counts array is not reordered with the others, so within this rule it must not
            // be read with these indices.
            std::swap(measures[size_t(i)], measures[size_t(unknown)]);
          }
          ++unknown;
        }
      }
      bool fixed = false;
      if (unknown > 0) {
        std::vector<double> zL, zR;
        st = strong(0, unknown, zL, zR);
        if (st != 0) {
          const int m = map_sb(st);
          if (m == 114 || m == 108 || m == 132) return m;
          st = 0;
          ch.set = sets[size_t(unknown / 2)];
          ch.split = splits[size_t(unknown / 2)];
          ch.dir = 'R';
          *bestscore = 0;
          fixed = true;
        } else {
          // Turns each child's gain into a cost per unit of fraction: node objective 10, child 13
          // and fraction 0.5 give 6, subject to the cap. A child objective of 1e20 or more in
          // magnitude leaves the entry as it was.
          for (int32_t i = 0; i < unknown && pc != nullptr; ++i) {
            const int32_t k = sets[size_t(i)];
            double fL = 0, fR = 0;
            mipbbsos_side_fractions(lp, sos, k, splits[size_t(i)], x, &fL, &fR);
            if (std::fabs(zL[size_t(i)]) < 1e20 && fL > 0)
              pc->left[k] = std::fmin(std::fmax(0.0, zL[size_t(i)] * s - z) / fL, cap);
            if (std::fabs(zR[size_t(i)]) < 1e20 && fR > 0)
              pc->right[k] = std::fmin(std::fmax(0.0, zR[size_t(i)] * s - z) / fR, cap);
          }
          int32_t nfix = 0;
          st = apply_strong(env, lp, w, sos, unknown, sets.data(), splits.data(), zL.data(), zR.data(), cutoff, &ch,
                            bestscore, &nfix);
          if (st != 0) return st;
          fixed = nfix > 0;
        }
      }
      if (!fixed) {
        // Pseudo-cost scores within 1e-4 of the best are gathered for row pricing to decide. After
        // 1.0, a score of 1.00005 joins and 1.2 restarts the list. A score at or just below the
        // caller's best cannot start one.
        std::vector<int32_t> ties;
        double best = *bestscore;
        for (int32_t i = 0; i < nc; ++i) {
          const int32_t k = sets[size_t(i)];
          double fL = 0, fR = 0;
          mipbbsos_side_fractions(lp, sos, k, splits[size_t(i)], x, &fL, &fR);
          const double sc = psc(fL * mipbbsos_pcost_getleft(pc, k), fR * mipbbsos_pcost_getright(pc, k));
          if (sc > best + 1e-4) {
            ties.assign(1, k);
            best = sc;
          } else if (sc > best - 1e-4 && (sc > best || !ties.empty())) {
            // A joining score becomes the best, so the list may follow a
            // run of scores downwards.
            ties.push_back(k);
            best = sc;
          }
        }
        if (!ties.empty()) {
          st = row_prices(env, lp, w, sos, ties.data(), int32_t(ties.size()), *bestscore, rule, estimate, &ch,
                          bestscore);
          if (st != 0) return st;
        }
      }
    } else if (rule == 4) {
      st = row_prices(env, lp, w, sos, nullptr, 0, *bestscore, rule, estimate, &ch, bestscore);
      if (st != 0) return st;
    }
    if (ch.set >= 0) {
      // Proven fixings may have raised the node's objective: the child
      // bounds start from it.
      st = fill_children(env, lp, w, sos, ch, x, w->node_obj, records, capacity, made, false);
      if (st != 0) return st;
    }
  }
  const MipBranchCands *c = w->cands;
  // Collected fixings reach the search state only in parallel mode or while the candidate
  // structure's node count is 0.
  if ((parallel != 0 || (c != nullptr && c->node_count == 0)) && state != nullptr && w->bc90.count > 0)
    mipbdchg_apply_state(env, state, &w->bc90);
  return 0;
}

// Branches when the relaxation is unbounded: takes the first violated set at the current point, if
// that is valid, and otherwise at the upper bounds. Zero records made with status 0 means no
// violated set was found.
int mipbbsos_branch_unbounded(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w,
                              const char *ctype, const SosData *sos, const void *indicators, int point_valid,
                              BranchRecord **records, int32_t *capacity, int32_t *made) {
  (void)state;
  (void)ctype;
  (void)indicators;
  *made = 0;
  if (sos == nullptr || lp == nullptr || w == nullptr) return 0;
  SosChoice ch;
  const double t = w->int_tol;
  auto first_violated = [&](const double *x) {
    for (int32_t k = 0; k < sos->count; ++k) {
      int64_t r = -1;
      double msr = 0;
      if (mipbbsos_split(lp, sos, k, x, t, &msr, &r) > 0) {
        ch.set = k;
        ch.split = r;
        return true;
      }
    }
    return false;
  };
  bool found = point_valid && first_violated(w->x);
  if (!found) {
    const LpData *d = lp->lpdata;
    // Overwrites the worker's point, so callers must not expect the old values afterwards. Columns
    // with a nonzero upper bound now look nonzero, which exposes sets that could still be
    // violated.
    for (int32_t j = 0; j < std::min(d->cols, w->ncols); ++j) w->x[j] = unscale_ub(d, j);
    found = first_violated(w->x);
  }
  if (!found) return 0;
  // The null point limits the estimates to the bound test, giving 0 or 1e75 per child.
  mipbbsos_child_estimates(env, lp, sos, ch.set, ch.split, nullptr, t, &ch.eL, &ch.eR);
  return fill_children(env, lp, w, sos, ch, w->x, w->node_obj, records, capacity, made, true);
}

int mipbbsos_pcost_prepare(ZLVENV *env, MipSearchState *state, ZLVLP *lp) {
  int st = 0;
  MipBranchState *b = mipbbvar_branchstate(env, state, &st);
  if (b == nullptr) return st;
  const SosData *sos = lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->sos : nullptr;
  const int32_t n = sos != nullptr ? sos->count : 0;
  // A table of matching size is kept, so learned costs survive repeated calls. A different set
  // count discards it, since its entries are indexed by set.
  if (n > 0 && b->sospc != nullptr && b->sospc->count == n) return 0;
  mipbbsos_pcost_free(env, &b->sospc);
  if (n == 0) return 0;
  b->sospc = mipbbsos_pcost_create(env, lp, &st);
  return st;
}
