// Bound propagation of the fix-and-propagate heuristic: activities,
// cursors, swing cache, queue and undo through the change lists.
#include "zelvo/heur/mipheur8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipsocp.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr double kZero = 1e-10;
constexpr double kInf = 1e20;
constexpr int32_t kUnknown = -2;
constexpr int32_t kDone = -1;

bool infinite(double v) { return !(std::fabs(v) < kInf); }

inline int64_t row_first(const FixPropPass *p, int32_t i) { return i < p->m ? p->rowbeg[i] : 0; }
inline int64_t row_last(const FixPropPass *p, int32_t i) { return i < p->m ? p->rowend[i] : p->objlen; }
inline int32_t entry_col(const FixPropPass *p, int32_t i, int64_t k) {
  return i < p->m ? p->rowind[k] : p->objind[k];
}
inline double entry_val(const FixPropPass *p, int32_t i, int64_t k) {
  return i < p->m ? p->rowval[k] : p->objc[p->objind[k]];
}
inline char type_of(const FixPropPass *p, int32_t j) { return p->ctype != nullptr ? p->ctype[j] : 'C'; }

// Both activities of row i from scratch (entry m with the constant).
void row_activity(FixPropPass *p, int32_t i) {
  double lo = 0.0, hi = 0.0;
  bool lo_inf = false, hi_inf = false;
  const int64_t b = row_first(p, i), e = row_last(p, i);
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = entry_col(p, i, k);
    const double a = entry_val(p, i, k);
    const double l = p->lower[j], u = p->upper[j];
    if (a > 0) {
      if (infinite(l)) lo_inf = true;
      else lo += a * l;
      if (infinite(u)) hi_inf = true;
      else hi += a * u;
    } else if (a < 0) {
      if (infinite(u)) lo_inf = true;
      else lo += a * u;
      if (infinite(l)) hi_inf = true;
      else hi += a * l;
    }
  }
  if (i == p->m) {
    lo += p->objoff;
    hi += p->objoff;
  }
  p->minact[i] = lo_inf ? -kInf : lo;
  p->maxact[i] = hi_inf ? kInf : hi;
  detclock_charge(p->clock, uint64_t(e - b) + 1);
}

void forget_row(FixPropPass *p, int32_t i) {
  p->bincur[i] = p->intcur[i] = p->contstart[i] = kUnknown;
  p->swing[i] = -1.0;
}

void push(FixPropPass *p, int32_t item) {
  if (p->queue.marks[item] == 0 && p->queue.count < p->queue.size) mipqueue_push(&p->queue, item);
}

// Adds o = a * delta of a bound change of kind to row i's activities. An
// activity that is unbounded stays so unless the bound left or reached
// infinity, in which case the row is summed again. A change below 1e-10
// is summed as well, since its undo adds it back whatever its size; it
// only queues nothing. Returns which side became tighter: 1 the minimum
// rose, 2 the maximum fell.
int shift_activity(FixPropPass *p, int32_t i, char kind, double a, double delta, bool through_inf) {
  if (through_inf) {
    const double lo = p->minact[i], hi = p->maxact[i];
    row_activity(p, i);
    return (p->minact[i] > lo + kZero ? 1 : 0) | (p->maxact[i] < hi - kZero ? 2 : 0);
  }
  const double o = a * delta;
  // A lower bound feeds the minimum through positive coefficients and the
  // maximum through negative ones; an upper bound the reverse.
  const bool to_min = (kind == 'L') == (a > 0);
  double &act = to_min ? p->minact[i] : p->maxact[i];
  if (to_min ? act > -kInf : act < kInf) act += o;
  if (o > kZero) return to_min ? 1 : 0;
  if (o < -kZero) return to_min ? 0 : 2;
  return 0;
}

void queue_sides(FixPropPass *p, int32_t i, int moved) {
  const char s = p->sense[i];
  if ((moved & 1) != 0 && (s == 'L' || s == 'E')) push(p, i);
  if ((moved & 2) != 0 && (s == 'G' || s == 'E')) push(p, p->m + i);
}

void undo_bound(FixPropPass *p, int32_t c, char kind, double old) {
  double &bound = kind == 'L' ? p->lower[c] : p->upper[c];
  const double cur = bound;
  bound = old;
  const double delta = old - cur;
  if (delta == 0.0) return;
  const bool through_inf = infinite(old) || infinite(cur);
  const int64_t b = p->colbeg[c], e = p->colbeg[c + 1];
  for (int64_t k = b; k < e; ++k) {
    const int32_t r = p->colrow[k];
    shift_activity(p, r, kind, p->colval[k], delta, through_inf);
    forget_row(p, r);
  }
  if (p->objc[c] != 0.0) {
    shift_activity(p, p->m, kind, p->objc[c], delta, through_inf);
    forget_row(p, p->m);
  }
  detclock_charge(p->clock, uint64_t(e - b) + 1);
}

}  // namespace

void mipheur8_default_options(FixPropOptions *o) {
  o->objmode = 0;
  o->rounds = 25;
  o->maxfail = 50;
  o->xready = 1;
  o->budget = 0;
  o->lpfail = 0;
}

int mipheur8_pass_init(ZLVENV *env, FixPropPass *p, ZLVLP *mip, MipSearchState *state, double *lower,
                       double *upper, double epint) {
  std::memset(p, 0, sizeof *p);
  if (env == nullptr || mip == nullptr || state == nullptr || lower == nullptr || upper == nullptr) return 1004;
  MipProblemView &v = p->view;
  mipsoln_problemview(&v, mip, state, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (v.prop_rowbeg == nullptr || state->prop_cols != v.cols || state->prop_rows < 0 || state->prop_rows > v.rows)
    return 1004;
  const int32_t m = state->prop_rows, n = v.cols;
  p->m = m;
  p->n = n;
  p->rowbeg = static_cast<const int64_t *>(v.prop_rowbeg);
  p->rowend = static_cast<const int64_t *>(v.prop_rowend);
  p->rowind = static_cast<const int32_t *>(v.prop_rowind);
  p->rowval = static_cast<const double *>(v.prop_rowval);
  p->sense = mip->lpdata->sense;
  p->rhs = v.rhs;
  p->ctype = v.ctypes;
  p->objlen = v.objrow_ind != nullptr ? v.objrow_len : 0;
  p->objind = static_cast<const int32_t *>(v.objrow_ind);
  p->objval = static_cast<const double *>(v.objrow_val);
  p->objoff = v.obj_constant;
  if (v.sos_count > 0 && v.prop_sosbeg != nullptr) {
    p->nsos = v.sos_count;
    p->sostype = v.sos_types;
    p->sosbeg = v.sos_begins;
    p->sosmem = v.sos_members;
    p->colsosbeg = static_cast<const int64_t *>(v.prop_sosbeg);
    p->colsos = static_cast<const int32_t *>(v.prop_sosind);
  }
  if (v.ind_count > 0 && v.indicators != nullptr) {
    p->ind = v.indicators;
    p->nind = v.ind_count;
  }
  if (const auto *cones = static_cast<const MipConeRecord *>(v.cones);
      cones != nullptr && cones->ncones > 0 && cones->ncols == n)
    p->cones = cones;
  p->lower = lower;
  p->upper = upper;
  p->clock = detmt_env_clock(env);
  p->eprhs = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  p->epint = epint;
  int64_t nz = 0;
  for (int32_t i = 0; i < m; ++i) nz = std::max(nz, p->rowend[i]);
  const int64_t rows = int64_t(m) + 1, q = 2 * int64_t(m) + p->nsos + p->nind + 1;
  if (q > INT32_MAX) return 1001;
  const uint64_t pairs[] = {sizeof(double),  uint64_t(n),     sizeof(double),  uint64_t(rows),  sizeof(double),
                            uint64_t(rows),  sizeof(double),  uint64_t(rows),  sizeof(int32_t), uint64_t(rows),
                            sizeof(int32_t), uint64_t(rows),  sizeof(int32_t), uint64_t(rows),  sizeof(int32_t),
                            uint64_t(q),     sizeof(int32_t), uint64_t(q),     sizeof(int64_t), uint64_t(n) + 1,
                            sizeof(int32_t), uint64_t(nz),    sizeof(double),  uint64_t(nz)};
  uint64_t bytes = 0;
  if (!zlvsys_size_sum_pairs(&bytes, int(sizeof pairs / sizeof pairs[0] / 2), pairs)) return 1001;
  bytes += 16 * 12;  // alignment of each array
  p->block = zlvsys_calloc(env->allocator, 1, size_t(bytes));
  if (p->block == nullptr) return 1001;
  char *at = static_cast<char *>(p->block);
  auto take = [&](size_t size, int64_t count) {
    void *r = at;
    at += (size * size_t(count > 0 ? count : 0) + 15) / 16 * 16;
    return r;
  };
  p->objc = static_cast<double *>(take(sizeof(double), n));
  p->minact = static_cast<double *>(take(sizeof(double), rows));
  p->maxact = static_cast<double *>(take(sizeof(double), rows));
  p->swing = static_cast<double *>(take(sizeof(double), rows));
  p->bincur = static_cast<int32_t *>(take(sizeof(int32_t), rows));
  p->intcur = static_cast<int32_t *>(take(sizeof(int32_t), rows));
  p->contstart = static_cast<int32_t *>(take(sizeof(int32_t), rows));
  // The queue's ring and marks are the pass's own, one slot per item: its
  // 2m + sets + indicators items can outnumber a column-sized scratch queue.
  int32_t *ring = static_cast<int32_t *>(take(sizeof(int32_t), q));
  int32_t *qmarks = static_cast<int32_t *>(take(sizeof(int32_t), q));
  int64_t *cbeg = static_cast<int64_t *>(take(sizeof(int64_t), int64_t(n) + 1));
  int32_t *crow = static_cast<int32_t *>(take(sizeof(int32_t), nz));
  double *cval = static_cast<double *>(take(sizeof(double), nz));
  mipheur2_colcopy(m, n, p->rowbeg, p->rowend, p->rowind, p->rowval, cbeg, crow, cval);
  p->colbeg = cbeg;
  p->colrow = crow;
  p->colval = cval;
  for (int32_t k = 0; k < p->objlen; ++k)
    if (p->objind[k] >= 0 && p->objind[k] < n) p->objc[p->objind[k]] = p->objval[k];
  detclock_charge(p->clock, 2 * uint64_t(nz) + uint64_t(n) + uint64_t(m));
  for (int32_t i = 0; i <= m; ++i) {
    row_activity(p, i);
    forget_row(p, i);
  }
  mipqueue_init(&p->queue, int32_t(q), ring, qmarks, p->clock);
  int st = mipprobe_list_init(env, &p->lo, n, lower);
  if (st == 0) st = mipprobe_list_init(env, &p->up, n, upper);
  if (st != 0) {
    mipheur8_pass_free(env, p);
    return st;
  }
  return 0;
}

void mipheur8_pass_free(ZLVENV *env, FixPropPass *p) {
  if (p == nullptr) return;
  mipprobe_list_clear(env, &p->lo);
  mipprobe_list_clear(env, &p->up);
  if (p->block != nullptr) zlvsys_free(env->allocator, &p->block);
  std::memset(p, 0, sizeof *p);
}

void mipheur8_record_change(FixPropPass *p, int32_t c, char kind, double b, double delta) {
  if (delta == 0.0) return;
  const double old = b - delta;
  const bool through_inf = infinite(old) || infinite(b);
  const int64_t s = p->colbeg[c], e = p->colbeg[c + 1];
  for (int64_t k = s; k < e; ++k) {
    const int32_t r = p->colrow[k];
    queue_sides(p, r, shift_activity(p, r, kind, p->colval[k], delta, through_inf));
  }
  if (kind == 'L' && p->nsos > 0 && old < 1e-5 && b > 1e-5)
    for (int64_t t = p->colsosbeg[c]; t < p->colsosbeg[c + 1]; ++t) push(p, 2 * p->m + p->colsos[t]);
  // An indicator column that reached its active value (a rise of its lower
  // bound to one, a fall of its upper bound to zero) queues its items.
  if (p->ind != nullptr && ((kind == 'L' && b > 0.5) || (kind == 'U' && b < 0.5))) {
    const int32_t base = 2 * p->m + p->nsos;
    mipivar_each_on_indicator(p->ind, c, [&](int32_t k) {
      if (k < 0 || k >= p->nind) return;
      const int32_t st = p->ind->state[k];
      if ((b > 0.5 && st == MIPIVAR_ACTIVE1) || (b < 0.5 && st == MIPIVAR_ACTIVE0)) push(p, base + k);
    });
  }
  if (p->objc[c] != 0.0) shift_activity(p, p->m, kind, p->objc[c], delta, through_inf);
  detclock_charge(p->clock, uint64_t(e - s) + 1);
}

void mipheur8_set_bound(FixPropPass *p, int32_t c, char kind, double value) {
  ProbeChangeList *l = kind == 'L' ? &p->lo : &p->up;
  const double old = l->tracked[c];
  if (old == value) return;
  mipprobe_set_value(l, c, value);
  mipheur8_record_change(p, c, kind, value, value - old);
}

void mipheur8_undo_lower(FixPropPass *p, int32_t c, double old) { undo_bound(p, c, 'L', old); }
void mipheur8_undo_upper(FixPropPass *p, int32_t c, double old) { undo_bound(p, c, 'U', old); }

void mipheur8_undo_all(FixPropPass *p) {
  for (int32_t k = p->lo.count - 1; k >= 0; --k) mipheur8_undo_lower(p, p->lo.indices[k], p->lo.old_values[k]);
  for (int32_t k = p->up.count - 1; k >= 0; --k) mipheur8_undo_upper(p, p->up.indices[k], p->up.old_values[k]);
  mipprobe_set_clear(&p->lo);
  mipprobe_set_clear(&p->up);
}

void mipheur8_propagate_row(FixPropPass *p, int32_t r, int side, double x) {
  const double sign = side == 0 ? 1.0 : -1.0;
  const int64_t b = row_first(p, r), e = row_last(p, r);
  const int32_t len = int32_t(e - b);
  auto type_at = [&](int32_t pos) { return type_of(p, entry_col(p, r, b + pos)); };
  if (p->bincur[r] == kUnknown || p->intcur[r] == kUnknown || p->contstart[r] == kUnknown) {
    int32_t pos = 0;
    p->bincur[r] = len > 0 && type_at(0) == 'B' ? 0 : kDone;
    while (pos < len && type_at(pos) == 'B') ++pos;
    p->intcur[r] = pos < len && type_at(pos) == 'I' ? pos : kDone;
    int32_t c = len;
    while (c > 0 && type_at(c - 1) == 'C') --c;
    p->contstart[r] = c < len ? c : kDone;
  }
  uint64_t work = 0;
  // Binary, then general-integer run: an entry whose move over its domain
  // takes more than the slack is fixed at the bound that adds least.
  for (int run = 0; run < 2; ++run) {
    int32_t *cursor = run == 0 ? &p->bincur[r] : &p->intcur[r];
    const char group = run == 0 ? 'B' : 'I';
    while (*cursor >= 0) {
      const int64_t k = b + *cursor;
      const double a = entry_val(p, r, k);
      ++work;
      if (!(std::fabs(a) > x)) break;
      const int32_t j = entry_col(p, r, k);
      const int32_t next = *cursor + 1;
      *cursor = next < len && type_at(next) == group ? next : kDone;
      if (p->lower[j] == p->upper[j]) continue;
      if (a * sign > 0) {
        if (!infinite(p->lower[j])) mipheur8_set_bound(p, j, 'U', p->lower[j]);
      } else if (!infinite(p->upper[j])) {
        mipheur8_set_bound(p, j, 'L', p->upper[j]);
      }
    }
  }
  // Tail: the entries from the integer cursor on, else the trailing
  // continuous run.
  const int32_t from = p->intcur[r] >= 0 ? p->intcur[r] : p->contstart[r];
  auto swing_of = [&]() {
    double s = 0.0;
    for (int32_t pos = from; pos >= 0 && pos < len; ++pos) {
      const int32_t j = entry_col(p, r, b + pos);
      s = std::max(s, std::fabs((p->upper[j] - p->lower[j]) * entry_val(p, r, b + pos)));
      ++work;
    }
    return s;
  };
  if (from >= 0) {
    if (p->swing[r] < 0) p->swing[r] = swing_of();
    if (p->swing[r] > x) {
      for (int32_t pos = from; pos < len; ++pos) {
        const int64_t k = b + pos;
        const int32_t j = entry_col(p, r, k);
        const double a = entry_val(p, r, k);
        ++work;
        const double l = p->lower[j], u = p->upper[j];
        const double w = u - l;
        if (!(w > kZero) || a == 0.0) continue;
        const bool integral = type_of(p, j) != 'C';
        const double L = x / (a * sign);
        if (kZero * w < L && L < 0.99 * w && !infinite(l)) {
          double nu = l + L;
          if (integral) nu = nu > 2.1e9 ? u : std::floor(nu + 1e-5);
          if (nu < u) mipheur8_set_bound(p, j, 'U', nu);
        } else if (kZero * w < -L && -L < 0.99 * w && !infinite(u)) {
          double nl = u + L;
          if (integral) nl = nl < -2.1e9 ? l : std::ceil(nl - 1e-5);
          if (nl > l) mipheur8_set_bound(p, j, 'L', nl);
        }
      }
      p->swing[r] = swing_of();
    }
  }
  detclock_charge(p->clock, work + 1);
}

namespace {

// Members outside the window a set allows get upper bound 0; 1 when the
// forced members break the set.
int propagate_sos(FixPropPass *p, int32_t s, double epint) {
  const int64_t b = p->sosbeg[s], e = p->sosbeg[s + 1];
  int32_t forced = 0, first = -1, second = -1;
  for (int64_t k = b; k < e; ++k) {
    if (p->lower[p->sosmem[k]] > epint) {
      if (forced == 0) first = int32_t(k - b);
      else if (forced == 1) second = int32_t(k - b);
      ++forced;
    }
  }
  detclock_charge(p->clock, uint64_t(e - b) + 1);
  // Queued only after a member rose above 1e-5; a set in which none is
  // above the integrality tolerance has nothing to enforce yet.
  if (forced == 0) return kFpFeasible;
  int32_t keep0 = first, keep1 = first;
  if (p->sostype[s] == '1') {
    if (forced > 1) return kFpInfeasible;
  } else {
    if (forced > 2 || (forced == 2 && second != first + 1)) return kFpInfeasible;
    if (forced == 2) {
      keep1 = second;
    } else {
      keep0 = first - 1;
      keep1 = first + 1;
    }
  }
  for (int64_t k = b; k < e; ++k) {
    const int32_t pos = int32_t(k - b);
    if (pos >= keep0 && pos <= keep1) continue;
    const int32_t j = p->sosmem[k];
    if (p->upper[j] >= kZero) mipheur8_set_bound(p, j, 'U', 0.0);
  }
  return kFpFeasible;
}

int propagate_indicator(FixPropPass *p, int32_t k) {
  const int32_t u = p->ind->lincol[k];
  if (u < 0 || u >= p->n) return kFpFeasible;
  const char s = p->ind->sense[k];
  const double v = p->ind->rhs[k];
  if ((s == 'L' || s == 'E') && v < p->upper[u] - 1e-6) {
    if (v < p->lower[u] - 1e-6) return kFpInfeasible;
    mipheur8_set_bound(p, u, 'U', v);
  }
  if ((s == 'G' || s == 'E') && v > p->lower[u] + 1e-6) {
    if (v > p->upper[u] + 1e-6) return kFpInfeasible;
    mipheur8_set_bound(p, u, 'L', v);
  }
  return kFpFeasible;
}

// Cone c: the members' squares bound the head from below, and the head's
// largest square bounds every other member. A cone whose record carries
// a linear or shared part (a paraboloid) is not of that form and is
// passed over.
int sweep_cone(FixPropPass *p, int32_t c) {
  const MipConeRecord *r = p->cones;
  const int64_t b = r->quadbeg[c], e = r->quadbeg[c + 1];
  if ((r->linbeg != nullptr && r->linbeg[c + 1] > r->linbeg[c]) ||
      (r->sharedbeg != nullptr && r->sharedbeg[c + 1] > r->sharedbeg[c]))
    return kFpFeasible;
  int32_t h = -1;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = r->quadcols[k];
    if (j < 0 || j >= p->n) return kFpFeasible;
    if (r->quadvals[k] == -1.0) h = j;
  }
  if (h < 0) return kFpFeasible;
  detclock_charge(p->clock, 2 * uint64_t(e - b) + 1);
  auto least_square = [&](int32_t j) {
    if (p->lower[j] > kZero) return p->lower[j] * p->lower[j];
    if (p->upper[j] < -kZero) return p->upper[j] * p->upper[j];
    return 0.0;
  };
  const double F = std::min(kInf, std::max(p->upper[h] * p->upper[h], p->lower[h] * p->lower[h]));
  double T = 0.0;
  for (int64_t k = b; k < e; ++k)
    if (r->quadcols[k] != h) T += least_square(r->quadcols[k]);
  if (T > F + p->eprhs) return kFpInfeasible;
  const bool integral_head = type_of(p, h) != 'C';
  // The head lies at least G or at most -G: a head that cannot reach -G
  // (its lower bound above it) must reach G, and one that cannot reach G
  // must reach -G; a bound exactly at -G or G keeps that point.
  const double G = std::sqrt(T);
  if (-G + 1e-10 < p->lower[h] && p->lower[h] < G - 1e-10) {
    const double nl = integral_head ? std::ceil(G - 1e-5) : G;
    if (nl > p->lower[h] + 1e-5) mipheur8_set_bound(p, h, 'L', nl);
  }
  if (-G + 1e-10 < p->upper[h] && p->upper[h] < G - 1e-10) {
    const double nu = integral_head ? std::floor(1e-5 - G) : -G;
    if (nu < p->upper[h] - 1e-5) mipheur8_set_bound(p, h, 'U', nu);
  }
  if (p->lower[h] > p->upper[h] + p->eprhs) return kFpInfeasible;
  const double R = F - T;
  for (int64_t k = b; k < e; ++k) {
    const int32_t j = r->quadcols[k];
    if (j == h) continue;
    const double M = std::sqrt(std::max(0.0, least_square(j) + R));
    const bool integral = type_of(p, j) != 'C';
    if (p->upper[j] - 1e-10 > M) {
      const double nu = integral ? std::floor(M + 1e-5) : M;
      if (nu < p->upper[j] - 1e-5) mipheur8_set_bound(p, j, 'U', nu);
    }
    if (-M > p->lower[j] + 1e-10) {
      const double nl = integral ? std::ceil(-M - 1e-5) : -M;
      if (nl > p->lower[j] + 1e-5) mipheur8_set_bound(p, j, 'L', nl);
    }
    if (p->lower[j] > p->upper[j] + p->eprhs) return kFpInfeasible;
  }
  return kFpFeasible;
}

}  // namespace

int mipheur8_propagate(ZLVENV *, FixPropPass *p, double cutoff, double epint) {
  const double eps = p->eprhs;
  const int32_t m = p->m;
  int result = kFpFeasible;
  for (;;) {
    while (p->queue.count > 0 && result == kFpFeasible) {
      const int32_t item = mipqueue_pop(&p->queue);
      if (item < 2 * m) {
        const int32_t i = item < m ? item : item - m;
        const int side = item < m ? 0 : 1;
        // A side with an unbounded activity has no finite slack: it is
        // not propagated (its tail would take bounds from a slack of 1e20)
        // but the cutoff is tested all the same.
        const bool unbounded = side == 0 ? !(p->minact[i] > -kInf) : !(p->maxact[i] < kInf);
        const double slack = side == 0 ? p->rhs[i] - p->minact[i] : p->maxact[i] - p->rhs[i];
        if (!unbounded && slack + eps < 0) result = kFpInfeasible;
        else if (cutoff <= p->minact[m]) result = kFpCutoff;
        else if (!unbounded) mipheur8_propagate_row(p, i, side, slack + eps);
      } else if (item < 2 * m + p->nsos) {
        result = propagate_sos(p, item - 2 * m, epint);
      } else {
        result = propagate_indicator(p, item - 2 * m - p->nsos);
      }
    }
    // The cones once the queue is empty; their changes queue further items.
    if (result != kFpFeasible || p->cones == nullptr) break;
    for (int32_t c = 0; c < p->cones->ncones && result == kFpFeasible; ++c) result = sweep_cone(p, c);
    if (p->queue.count == 0) break;
  }
  mipqueue_clear(&p->queue, p->clock);
  if (p->minact[m] > cutoff + eps) return kFpCutoff;
  return result;
}
