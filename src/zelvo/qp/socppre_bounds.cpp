// Bound presolve over the cones of a cone form: infeasible cones, cones down
// to one column and cones without slack are resolved into column bounds.
#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/qp/socppre.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Work states of a cone during one call.
enum : int32_t { kDropped = -1, kResolved = -2, kTight = -3, kSingle = -4 };

}  // namespace

int socppre_conebounds(ZLVENV *env, PresolveCones *pc, const char *ctype, const int32_t *colcount,
                       double *lb, double *ub, int32_t *changed, int32_t *resolved) {
  *changed = 0;
  double tol = 1e-6, epint = 1e-5;
  zlvparams_get_dbl(env, ZLV_PARAM_EPRHS, &tol);
  zlvparams_get_dbl(env, ZLV_PARAM_EPINT, &epint);
  const double T = socppre_zero_constant(tol), e = std::max(epint, 1e-5);
  const int32_t ne = pc->nentries, n = pc->ncols;
  std::vector<double> sum(static_cast<size_t>(ne), 0.0);
  std::vector<int32_t> state(static_cast<size_t>(ne), 0), count(static_cast<size_t>(ne), 0);
  uint64_t work = 0;
  auto cone_of = [](int32_t m) { return m < 0 ? -m - 1 : m; };
  auto live = [&](int32_t k) { return pc->entrymap[k] >= 0 && state[size_t(k)] >= 0; };
  // Columns presolve removed are out: their squares are in the constants.
  auto present = [&](int32_t j) { return (colcount == nullptr || colcount[j] >= 0) && pc->colcnt[j] > 0; };
  if (resolved != nullptr) std::fill(resolved, resolved + ne, 0);
  int status = 0;
  for (int32_t sweep = 0; sweep < pc->nconeentry && status == 0; ++sweep) {
    for (int32_t t = 0; t < pc->nconeentry; ++t) {
      const int32_t k = pc->coneentry[t];
      sum[size_t(k)] = -pc->constant[k];
      count[size_t(k)] = 0;
    }
    for (int32_t j = 0; j < n && status == 0; ++j)
      for (int64_t p = pc->colbeg[j]; present(j) && p < pc->colbeg[j] + pc->colcnt[j]; ++p) {
        const int32_t m = pc->conelist[p], k = cone_of(m);
        if (!live(k)) continue;
        ++count[size_t(k)];
        if (m < 0) {
          if (ub[j] < -tol) {
            status = 1117;
            break;
          }
          if (ub[j] < 0.0) ub[j] = 0.0;
          sum[size_t(k)] += ub[j] * ub[j];
        } else if (lb[j] >= 0.0) {
          sum[size_t(k)] -= lb[j] * lb[j];
        } else if (ub[j] <= 0.0) {
          sum[size_t(k)] -= ub[j] * ub[j];
        }
      }
    if (status != 0) break;
    bool any = false;
    for (int32_t t = 0; t < pc->nconeentry && status == 0; ++t) {
      const int32_t k = pc->coneentry[t];
      if (state[size_t(k)] < 0) continue;
      if (sum[size_t(k)] < -tol) status = 1117;
      else if (count[size_t(k)] == 0) state[size_t(k)] = kDropped;
      else if (count[size_t(k)] == 1) state[size_t(k)] = kSingle, any = true;
      else if (sum[size_t(k)] < T) state[size_t(k)] = kTight, any = true;
      if (resolved != nullptr && (state[size_t(k)] == kSingle || state[size_t(k)] == kTight))
        resolved[k] = state[size_t(k)];
    }
    if (status != 0 || !any) break;
    for (int32_t j = 0; j < n && status == 0; ++j) {
      if (!present(j)) continue;
      double l = lb[j], u = ub[j];
      for (int64_t p = pc->colbeg[j]; p < pc->colbeg[j] + pc->colcnt[j]; ++p) {
        const int32_t m = pc->conelist[p], k = cone_of(m);
        if (pc->entrymap[k] < 0) continue;
        const int32_t s = state[size_t(k)];
        if (m < 0 && s == kSingle) {
          state[size_t(k)] = kResolved;
          l = std::max(l, std::sqrt(std::max(0.0, pc->constant[k])));
        } else if (m < 0 && s == kTight) {
          l = std::max(l, u);
        } else if (s == kSingle) {
          state[size_t(k)] = kResolved;
          const double r = std::sqrt(std::max(0.0, -pc->constant[k]));
          u = std::min(u, r);
          l = std::max(l, -r);
        } else if (s == kTight) {
          if (l >= 0.0) u = std::min(u, l);
          else if (u <= 0.0) l = std::max(l, u);
          else l = u = 0.0;
        }
      }
      if (ctype != nullptr && (ctype[j] == 'B' || ctype[j] == 'I' || ctype[j] == 'N')) {
        l = std::ceil(l - e);
        u = std::floor(u + e);
      }
      if (l > u + tol) {
        status = 1117;
        break;
      }
      if (u - l < 1e-10) {
        if (lb[j] != l || ub[j] != l) ++*changed;
        lb[j] = ub[j] = l;
      } else if (l > lb[j] + 1e-10 || u < ub[j] - 1e-10) {
        // One bound moving by more than 1e-10 takes the other's move too.
        if (l != lb[j]) lb[j] = l, ++*changed;
        if (u != ub[j]) ub[j] = u, ++*changed;
      }
      work += uint64_t(pc->colcnt[j]);
    }
    for (int32_t t = 0; t < pc->nconeentry; ++t)
      if (state[size_t(pc->coneentry[t])] < 0) state[size_t(pc->coneentry[t])] = kDropped;
    work += uint64_t(n) + uint64_t(pc->nconeentry);
  }
  if (status == 0) {
    // Resolved cones leave the live list and the columns' memberships.
    int32_t kept = 0;
    for (int32_t t = 0; t < pc->nconeentry; ++t) {
      const int32_t k = pc->coneentry[t];
      if (state[size_t(k)] < 0) {
        pc->entrymap[k] = -1;
        ++pc->dropped;
      } else {
        pc->coneentry[kept++] = k;
      }
    }
    pc->nconeentry = kept;
    for (int32_t j = 0; j < n; ++j) {
      if (!present(j)) continue;
      int32_t c = 0;
      for (int64_t p = pc->colbeg[j]; p < pc->colbeg[j] + pc->colcnt[j]; ++p)
        if (pc->entrymap[cone_of(pc->conelist[p])] >= 0) pc->conelist[pc->colbeg[j] + c++] = pc->conelist[p];
      pc->colcnt[j] = c;
    }
  }
  detmt_charge(env, work + uint64_t(n));
  return status;
}

namespace {

constexpr double kInf = 1e20;

// The quantity an activity takes, moved towards zero: the activities stay
// on their safe side whatever the rounding of the products.
double shrunk(double q) { return q > 0 ? q * 0.9999999999999997 : q * 1.0000000000000002; }

// Moves the activity bounds of column j's live rows by a * delta: the
// minimum for a lower bound with a > 0 or an upper bound with a < 0, the
// maximum otherwise; from_inf drops one infinite contribution there.
void shift_activities(PresolveState *ps, int32_t j, DetClock *clock, bool upper, bool from_inf, double delta) {
  const int64_t b = ps->col_start[j], e = ps->col_end[j];
  for (int64_t k = b; k < e; ++k) {
    const int32_t i = ps->col_rowidx[k];
    if (ps->row_count[i] <= 0) continue;
    const double a = ps->col_value[k];
    RowActivity &act = ps->activity[i];
    if ((a > 0) != upper) {
      if (from_inf) --act.min_inf;
      act.min += a * delta;
    } else {
      if (from_inf) --act.max_inf;
      act.max += a * delta;
    }
  }
  detclock_charge(clock, 4 * uint64_t(e > b ? e - b : 0));
}

}  // namespace

void socppre_activity_raiselb(PresolveState *ps, int32_t j, DetClock *clock, double lo, double l) {
  const bool from_inf = lo <= -kInf;
  shift_activities(ps, j, clock, false, from_inf, shrunk(from_inf ? l : l - lo));
}

// Mirror of the raise: the decrease (or minus the new bound from infinity)
// is the quantity moved towards zero, then subtracted. Shrinking the new
// bound or the (negative) change itself would move a positive upper bound
// down and a negative one further down, which leaves the maximum activity
// below its true value.
void socppre_activity_lowerub(PresolveState *ps, int32_t j, DetClock *clock, double up, double u) {
  const bool from_inf = up >= kInf;
  shift_activities(ps, j, clock, true, from_inf, -shrunk(from_inf ? -u : up - u));
}

int socppre_pushconerec(ZLVENV *env, PresolveState *ps, int32_t kind, int32_t payload,
                        int32_t index, double v0, double v1, double v2) {
  ReductionRecord *r = nullptr;
  const int s = preutil_new_reduction(env, ps, 1, &r, kind, index, v0, v1, v2, 1);
  if (s != 0) return s;
  r->indices[0] = payload;
  r->values[0] = 0.0;
  return 0;
}

namespace {
// A column fixed at v leaves its square in its cone's constant: added for a
// member, subtracted for the head.
double folded_square(bool head, double v) { return head ? -v * v : v * v; }
}  // namespace

void socppre_fold_removed_column(PresolveState *ps, int32_t j, double v) {
  auto *pc = static_cast<PresolveCones *>(ps->cone_layer);
  if (pc == nullptr || j < 0 || j >= pc->ncols || pc->colcnt[j] <= 0) return;
  for (int64_t p = pc->colbeg[j]; p < pc->colbeg[j] + pc->colcnt[j]; ++p) {
    const int32_t m = pc->conelist[p];
    const int32_t k = m < 0 ? -m - 1 : m;
    if (k >= 0 && k < pc->nentries) pc->constant[k] += folded_square(m < 0, v);
  }
  // Negated, the count keeps the references while marking them folded.
  pc->colcnt[j] = -pc->colcnt[j];
}

double socppre_zero_constant(double tol) { return 1e4 * tol * tol; }

int socppre_reduced_cone(const PresolveState *ps, const PresolveCones *pc, int32_t k, int32_t n,
                         SocpReducedCone *out, uint64_t *work) {
  out->cols.clear();
  out->head.clear();
  out->heads = 0;
  if (k < 0 || k >= pc->nentries) return 1200;
  double c = pc->constant[k];
  for (int64_t e = pc->memberbeg[k]; e < pc->memberbeg[k + 1]; ++e) {
    const bool hd = pc->members[e] < 0;
    const int32_t j = hd ? -pc->members[e] - 1 : pc->members[e];
    ++*work;
    if (j < 0 || j >= ps->ncols) return 1200;
    const int32_t r = ps->col_code[j];
    if (r >= 0) {
      if (r >= n) return 1200;
      out->cols.push_back(r);
      out->head.push_back(hd ? 1 : 0);
      out->heads += hd ? 1 : 0;
      continue;
    }
    // Removed by a fix: folded when it was removed, else folded here. Every
    // other removal leaves cone columns alone (they are locked).
    if (j < pc->ncols && pc->colcnt[j] < 0) continue;
    if (!(ps->ub[j] - ps->lb[j] <= 1e-10)) return 1200;
    c += folded_square(hd, ps->lb[j]);
  }
  out->constant = c;
  return 0;
}

SocpConeCols socppre_cone_cols(const PresolveState *ps, bool head, bool member, double K) {
  SocpConeCols cc;
  const double T = socppre_zero_constant(ps->feas_tol);
  if (!head) {
    cc.newhead = true;
    cc.headbound = K < 0.0 ? std::sqrt(-K) : 0.0;
  }
  if (K > T) {
    cc.newconst = true;
    cc.constroot = std::sqrt(K);
  }
  if (!head && (ps->reduce & 1) != 0) {
    if (K > T) cc.verdict = 1117;
    else if (!member) cc.verdict = 1;
  }
  return cc;
}
