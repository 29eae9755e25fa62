// Lock-based fixing before the root LP: row activity bounds tell, for each
// integer column, which way it can move without making a row impossible;
// the integer columns are fixed greedily one after another and a
// feasibility sub-MIP over the fixings (or over the problem's own bounds
// when the greedy pass got stuck) completes the point.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/heur/beforelpheur.h"
#include "zelvo/heur/heurmgr.h"
#include "zelvo/heur/mipheur7.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/stubs.h"

namespace {

constexpr double kInf = 1e20;
constexpr int32_t kBlocked = 2100000000;
constexpr uint8_t kCandidate = 254, kRemoved = 255;

struct LockPass {
  const LpData *d;
  double eps;
  std::vector<double> A, B;    // maximum / minimum activity minus rhs, finite parts
  std::vector<int32_t> IA, IB;  // infinite contributions to the maximum / minimum
  std::vector<char> sense;
  std::vector<uint8_t> status;
  uint64_t work = 0;

  bool inf_up(int32_t j) const { return d->ub[j] >= kInf; }
  bool inf_lo(int32_t j) const { return d->lb[j] <= -kInf; }

  // Adds column j at its full range and reports its locks.
  void accumulate(int32_t j, bool *up, bool *down) {
    *up = *down = false;
    const double lb = d->lb[j], ub = d->ub[j];
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const int32_t r = d->matind[p];
      const double a = d->matval[p];
      const char s = sense[size_t(r)];
      if ((s == 'L' && a > 0) || (s == 'G' && a <= 0) || s == 'E') *up = true;
      if ((s == 'G' && a > 0) || (s == 'L' && a <= 0) || s == 'E') *down = true;
      if (a > 0) {
        if (inf_up(j)) ++IA[size_t(r)]; else A[size_t(r)] += a * ub;
        if (inf_lo(j)) ++IB[size_t(r)]; else B[size_t(r)] += a * lb;
      } else {
        if (inf_lo(j)) ++IA[size_t(r)]; else A[size_t(r)] += a * lb;
        if (inf_up(j)) ++IB[size_t(r)]; else B[size_t(r)] += a * ub;
      }
    }
    work += 4 * uint64_t(d->matcnt[j]);
  }

  void remove(int32_t j) {
    status[size_t(j)] = kRemoved;
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) sense[size_t(d->matind[p])] = 'N';
  }

  void examine(int32_t j) {
    bool up = false, down = false;
    accumulate(j, &up, &down);
    if (d->matcnt[j] == 0 ? (inf_up(j) || inf_lo(j)) : ((inf_up(j) && !up) || (inf_lo(j) && !down))) remove(j);
  }

  bool violated() {
    work += 2 * uint64_t(d->rows);
    for (int32_t r = 0; r < d->rows; ++r) {
      const char s = sense[size_t(r)];
      if ((s == 'L' || s == 'E') && IB[size_t(r)] == 0 && B[size_t(r)] > eps) return true;
      if ((s == 'E' || s == 'G') && IA[size_t(r)] == 0 && A[size_t(r)] < -eps) return true;
    }
    return false;
  }

  // Replaces column j's range by the value v in the activities.
  void apply(int32_t j, double v) {
    const double lb = d->lb[j], ub = d->ub[j];
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
      const size_t r = size_t(d->matind[p]);
      const double a = d->matval[p];
      // The fixed value enters the activity also when the bound it
      // replaces was infinite (only the infinite count drops then):
      // leaving a v out would misjudge every later column on the row.
      const double av = a * v;
      auto swap_in = [av](double &act, int32_t &ninf, bool infinite, double bound_part) {
        if (infinite) {
          --ninf;
          act += av;
        } else {
          act += av - bound_part;
        }
      };
      if (a > 0) {
        swap_in(A[r], IA[r], inf_up(j), a * ub);
        swap_in(B[r], IB[r], inf_lo(j), a * lb);
      } else {
        swap_in(A[r], IA[r], inf_lo(j), a * lb);
        swap_in(B[r], IB[r], inf_up(j), a * ub);
      }
    }
    work += 5 * uint64_t(d->matcnt[j]);
  }

  // The greedy pass over the non-continuous columns; false when it stops
  // early (the fixing is then incomplete).
  bool greedy(const char *ctype, int objsen) {
    for (int32_t j = 0; j < d->cols; ++j) {
      if (ctype[j] == 'C' || status[size_t(j)] == kRemoved || d->matcnt[j] < 2) continue;
      const double R = (inf_up(j) ? 0.0 : d->ub[j]) - (inf_lo(j) ? 0.0 : d->lb[j]);
      int32_t U = 0, D = 0;
      auto bump = [](int32_t &c) {
        if (c != kBlocked) ++c;
      };
      for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p) {
        const size_t r = size_t(d->matind[p]);
        const double a = d->matval[p];
        char &s = sense[r];
        if (s == 'L' && IA[r] == 0 && A[r] <= eps) {
          s = 'N';
        } else if (s == 'L' || s == 'E') {
          if (a > 0) {
            if (int32_t(inf_lo(j)) == IB[r] && B[r] + R * a > eps) U = kBlocked; else bump(U);
          } else {
            if (int32_t(inf_up(j)) == IB[r] && B[r] - R * a > eps) D = kBlocked; else bump(D);
          }
        }
        if (s == 'G' && IB[r] == 0 && B[r] >= -eps) {
          s = 'N';
        } else if (s == 'G' || s == 'E') {
          if (a > 0) {
            if (int32_t(inf_up(j)) == IA[r] && A[r] - R * a < -eps) D = kBlocked; else bump(D);
          } else {
            if (int32_t(inf_lo(j)) == IA[r] && A[r] + R * a < -eps) U = kBlocked; else bump(U);
          }
        }
      }
      work += 3 * uint64_t(d->matcnt[j]);
      uint8_t st;
      if (D == kBlocked) {
        if (U == kBlocked || inf_up(j)) return false;
        st = 2;
      } else if (U == kBlocked) {
        if (inf_lo(j)) return false;
        st = 1;
      } else {
        if (U == 0 && D == 0) {
          const double c = d->obj[j] * double(objsen);
          U = c > 1e-10 ? 1 : 0;
          D = c < -1e-10 ? 1 : 0;
        }
        if (U >= D && !inf_lo(j))
          st = 1;
        else if (!inf_up(j))
          st = 2;
        else if (inf_lo(j))
          st = 3;
        else
          st = 1;
      }
      status[size_t(j)] = st;
      apply(j, value(j));
    }
    return !violated();
  }

  double value(int32_t j) const {
    const uint8_t s = status[size_t(j)];
    return s == 1 ? d->lb[j] : s == 2 ? d->ub[j] : 0.0;
  }
};

}  // namespace

int beforelpheur_locksub_solve(ZLVENV *child, ZLVLP *sub, int64_t problem_nz, double *x, int *have) {
  if (have != nullptr) *have = 0;
  if (child == nullptr || sub == nullptr || sub->lpdata == nullptr || x == nullptr || have == nullptr) return 1004;
  const int32_t m = sub->lpdata->cols;
  // Presolve's verdicts (infeasible, unbounded) and its failures alike
  // leave the stage without a point.
  if (mippreso_presolve(child, sub, nullptr, 0, nullptr) != 0 || sub->presolve == nullptr) return 0;
  ZLVLP *red = sub->presolve->presolved;
  if (red == nullptr) {
    // Presolve solved the sub-MIP: its records give the point.
    if (preadv_uncrushx(child, sub, x, nullptr, m) == 0) *have = 1;
    return 0;
  }
  const int64_t nz = query_getnumnz(child, red, nullptr);
  if (nz < 0 || 2 * nz > problem_nz) return 0;
  const uint64_t units = std::clamp<uint64_t>(uint64_t(100000) * uint64_t(nz), 500000000ULL, 10000000000ULL);
  zlvparams_set_dbl(child, ZLV_PARAM_DETTILIM, detmt_count_to_ticks(units));
  // The reduced problem is searched as it is: it was presolved just now.
  int32_t preind = 1;
  zlvparams_get_int(child, ZLV_PARAM_PREIND, &preind);
  zlvparams_set_int(child, ZLV_PARAM_PREIND, 0);
  const int r = stubs_run_mipopt(child, red, nullptr);
  zlvparams_set_int(child, ZLV_PARAM_PREIND, preind);
  if (r != 0) return r;
  const int32_t mr = red->lpdata->cols;
  if (mip_hasincumbent(red) == 0) return 0;
  std::vector<double> xr;
  try {
    xr.assign(size_t(mr > 0 ? mr : 1), 0.0);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  if (mr > 0 && solution_getx(child, red, xr.data(), 0, mr - 1) != 0) return 0;
  if (preadv_uncrushx(child, sub, x, xr.data(), m) == 0) *have = 1;
  return 0;
}

int beforelpheur_stage_locksubmip(ZLVENV *env, ZLVLP *orig, ZLVLP *lp, MipSearchState *state, int64_t nodelim,
                                  int *out) {
  if (out != nullptr) *out = 0;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr || state == nullptr) return 1004;
  (void)orig;
  load_prepare_for_change(env, lp);
  const LpData *d = lp->lpdata;
  if (d->ctype == nullptr) return 0;
  // The column types the search branches on ('C' for a column it does not
  // branch on): its own copy when it keeps one, else the problem's.
  const auto *own_types = static_cast<const char *>(state->slots[MIPSLOT_CTYPE].data);
  const char *types = own_types != nullptr ? own_types : d->ctype;
  const int32_t n = d->cols, m = d->rows;
  LockPass L;
  L.d = d;
  L.eps = zlvparams_dbl_or(env, ZLV_PARAM_EPRHS, 1e-6);
  // Every work array up front: a failed allocation ends the stage with
  // 1001 before anything else happens.
  std::vector<double> lb, ub, x, xs;
  std::vector<int32_t> map;
  try {
    L.A.assign(size_t(m > 0 ? m : 1), 0.0);
    L.B = L.A;
    L.IA.assign(L.A.size(), 0);
    L.IB = L.IA;
    L.sense.assign(d->sense, d->sense + m);
    L.status.assign(size_t(n > 0 ? n : 1), 0);
    lb.assign(size_t(n > 0 ? n : 1), 0.0);
    ub = x = xs = lb;
    map.assign(size_t(n > 0 ? n : 1), -1);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  for (int32_t r = 0; r < m; ++r) L.A[size_t(r)] = L.B[size_t(r)] = -d->rhs[r];
  // Candidates: binary and integer columns with at least two nonzeros.
  int32_t k = 0;
  for (int32_t j = 0; j < n; ++j) {
    const char t = types[j];
    if (t == 'S' || t == 'N' || d->ctype[j] == 'S' || d->ctype[j] == 'N') return 0;
    if ((t == 'B' || t == 'I') && d->matcnt[j] >= 2) {
      L.status[size_t(j)] = kCandidate;
      if (d->lb[j] != 0) ++k;
    }
  }
  for (int32_t j = 0; j < n; ++j)
    if (L.status[size_t(j)] == 0) L.examine(j);
  bool complete = false;
  if (k == 0 && !L.violated()) {
    for (int32_t j = 0; j < n; ++j)
      if (L.status[size_t(j)] == kCandidate) L.status[size_t(j)] = 1;
    complete = true;
  } else {
    for (int32_t j = 0; j < n; ++j)
      if (L.status[size_t(j)] == kCandidate) {
        L.status[size_t(j)] = 0;
        L.examine(j);
      }
    complete = L.greedy(types, d->objsen);
  }
  // The sub-MIP's bounds: the fixings when complete, else the problem's.
  std::copy(d->lb, d->lb + n, lb.begin());
  std::copy(d->ub, d->ub + n, ub.begin());
  if (complete) {
    for (int32_t j = 0; j < n && complete; ++j) {
      const uint8_t s = L.status[size_t(j)];
      if (s < 1 || s > 3) continue;
      const double v = L.value(j);
      if (std::fabs(v) >= 2.1e9) complete = false;
      lb[size_t(j)] = ub[size_t(j)] = v;
    }
    if (!complete) {
      std::copy(d->lb, d->lb + n, lb.begin());
      std::copy(d->ub, d->ub + n, ub.begin());
    }
  }
  detmt_charge(env, L.work + uint64_t(n));
  // The child takes the caller's selected parameters; the sub-MIP profile
  // follows the node limit, which it reads.
  ZLVENV *child = nullptr;
  if (mip_childenv_open(env, MIPCHILD_SELECTED, &child) != 0 || child == nullptr) return 0;
  zlvparams_set_long(child, ZLV_PARAM_NODELIM, nodelim);
  mipheur7_subparams(child);
  zlvparams_set_int(child, ZLV_PARAM_MIPEMPHASIS, 1);
  mipheur7_setraw(child, 2074, 9223372036800000000LL);
  mipheur7_setraw(child, 2076, -1);
  mipheur7_setraw(child, 2014, 1);
  zlvparams_set_long(child, ZLV_PARAM_HEURFREQ, -1);
  zlvparams_set_dbl(child, ZLV_PARAM_HEUREFFORT, 0.0);
  zlvparams_set_dbl(child, ZLV_PARAM_CUTUP, 1e75);
  zlvparams_set_dbl(child, ZLV_PARAM_CUTLO, -1e75);
  int st = 0;
  int32_t prepared = 0;
  ZLVLP *sub = nullptr;
  x = lb;
  bool offer = false;
  [&]() {
    if ((st = beforelpheur_prepare_problem(env, lp, state, &prepared)) != 0) return;
    const MipData *md = lp->mipdata;
    const MipWorkerContext *w = md != nullptr ? md->worker : nullptr;
    const double tol = w != nullptr ? w->int_tol : zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
    int infeas = 0;
    // A feasibility sub-MIP: the free columns carry no objective.
    st = mipheur7_build_submip(env, child, lp, nullptr, &sub, d->sos, tol, d->indset, d->ctype, nullptr,
                               lb.data(), ub.data(), nullptr, nullptr, 0, 0, 1, 0, map.data(), nullptr, nullptr,
                               &infeas);
    if (st != 0 || infeas) return;
    if (sub != nullptr) {
      // Each sub-MIP column is one of the problem's: xs holds n values.
      const int32_t ms = sub->lpdata->cols;
      if (ms > n) return;
      int have = 0;
      if ((st = beforelpheur_locksub_solve(child, sub, query_getnumnz(env, lp, nullptr), xs.data(), &have)) != 0 ||
          !have)
        return;
      for (int32_t j = 0; j < n; ++j) {
        const int32_t c = map[size_t(j)];
        if (c >= 0 && c < ms) x[size_t(j)] = xs[size_t(c)];
      }
    }
    offer = true;
  }();
  if (sub != nullptr) load_freeprob(child, &sub);
  mip_childenv_close(env, &child);
  if (st == 0 && offer) {
    int got = 0;
    double obj = 1e75;
    MipWorkerContext *w = lp->mipdata != nullptr ? lp->mipdata->worker : nullptr;
    st = heurmgr_submitsol(env, state, nullptr, lp, w, 1, 1, 0, 1, x.data(), 44, &got, &obj);
  }
  beforelpheur_release_problem(env, lp, state, prepared);
  if (out != nullptr) *out = 0;
  return st;
}
