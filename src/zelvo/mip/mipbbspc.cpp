#include "zelvo/mip/mipbbspc.h"

#include <cmath>

#include "zelvo/env/env.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

void unscaled(const LpData *d, int32_t j, double *lb, double *ub) {
  *lb = d->lb[j];
  *ub = d->ub[j];
  const double *cs = d->act_colscale;
  if (cs != nullptr) {
    if (*lb > -1e20) *lb /= cs[j];
    if (*ub < 1e20) *ub /= cs[j];
  }
}

bool set_ok(const SosRecord *sos, int32_t set) { return sos != nullptr && set >= 0 && set < sos->count; }

// One bound entry on a record's list, merged with an entry of the same
// column and sense.
int put_bound(ZLVENV *env, BranchRecord *r, const char *ctype, int32_t j, char kind, double v) {
  return mipbdchg_set(env, r->bounds, j, kind, ctype[j], v) == 0 ? 0 : 9012;
}

}  // namespace

int mipbbspc_sos_boundsat(const ZLVLP *lp, const SosRecord *sos, int32_t set, DetClock *clock) {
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
  return nfree <= 1 || (nfree == 2 && last == first + 1) ? 1 : 0;
}

int64_t mipbbspc_sos_pickmember(const ZLVLP *lp, const SosRecord *sos, int32_t set, const double *x,
                                DetClock *clock, double threshold) {
  if (lp == nullptr || lp->lpdata == nullptr || !set_ok(sos, set) || x == nullptr) return -1;
  const int64_t b = sos->begins[set], e = sos->begins[set + 1];
  if (e <= b) return -1;
  int64_t pick = -1, largest = -1;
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
  if (sos->types[set] == '2' && pick == e - 1 && pick > b) --pick;
  return pick;
}

int mipbbspc_branch_integral(ZLVENV *env, ZLVLP *lp, MipWorkerContext *w, const char *ctype, const SosRecord *sos,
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
  BranchRecord *r = *records;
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
  if (ind == nullptr || val == nullptr || lo == nullptr || up == nullptr) st = 1001;
  int32_t nnz = 0;
  double rhs = -1.0;
  const double *x = w->x;
  for (int32_t j = 0; st == 0 && j < n; ++j) {
    lo[j] = -1e20;
    up[j] = 1e20;
    double lb, ub;
    unscaled(d, j, &lb, &ub);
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
    int32_t g = -1;
    for (int32_t j = 0; j < n && g < 0; ++j) {
      double lb, ub;
      unscaled(d, j, &lb, &ub);
      if (ctype[j] == 'I' && ub - lb > 1e-10) g = j;
    }
    if (g >= 0) {
      double lb, ub;
      unscaled(d, g, &lb, &ub);
      const double f = std::floor(w->int_tol + x[g]);
      if (ub - f <= f - lb) {
        st = put_bound(env, &r[0], ctype, g, 'L', f);
        if (st == 0) st = put_bound(env, &r[1], ctype, g, 'U', f - 1);
      } else {
        st = put_bound(env, &r[0], ctype, g, 'U', f);
        if (st == 0) st = put_bound(env, &r[1], ctype, g, 'L', f + 1);
      }
    } else if (sos != nullptr) {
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
  return st;
}
