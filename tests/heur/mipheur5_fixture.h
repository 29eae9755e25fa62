// The standalone local-search run on a generated set-covering problem:
// one run with its status, objective and whether its incumbent holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "../mipstruct/bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"

namespace lsfix {

// Set covering over n binaries with costs, m rows of three columns each.
inline bruteforce::Mip cover(uint64_t seed, int n, int m) {
  // Linear congruential step whose product wraps modulo 2^64. The draw takes the upper 31 bits and
  // maps them into lo..hi, both ends included. It advances the function's own copy of seed, so
  // equal arguments give the same problem, and an added or reordered draw changes all that follow
  // it.
  auto next = [&](int lo, int hi) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + int((seed >> 33) % uint64_t(hi - lo + 1));
  };
  bruteforce::Mip md;
  for (int j = 0; j < n; ++j) {
    md.obj.push_back(next(1, 9));
    md.lb.push_back(0);
    md.ub.push_back(1);
    md.ctype += 'B';
  }
  for (int i = 0; i < m; ++i) {
    bruteforce::Row r{'G', 1, 0, {}, {}};
    for (int k = 0; k < 3; ++k) {
      const int j = next(0, n - 1);
      // A repeated column is dropped and not redrawn, so a row may be shorter than three: draws 4,
      // 4, 9 give x4 + x9 >= 1. The first draw is kept, so no row is empty and all ones satisfies
      // the problem.
      if (std::find(r.cols.begin(), r.cols.end(), j) != r.cols.end()) continue;
      r.cols.push_back(j);
      r.vals.push_back(1);
    }
    md.rows.push_back(r);
  }
  return md;
}

struct Outcome {
  int status;
  int solstat;
  double objective;
  // Also true when there is no incumbent to check, so read it together with objective or solstat.
  bool holds;
  int32_t pooled;  // points in the search's solution pool of the problem
};

// A limit of 0 leaves that parameter unset.
inline Outcome run_once(const bruteforce::Mip &m, int threads, bool parallel_entry, int intsollim = 0,
                        double dettilim = 0, bool wide = false, bool presolve = true) {
  int s = 0;
  ZLVENVptr h = ZLVopenZELVO(&s);
  ZLVsetintparam(h, ZLV_PARAM_MIPDISPLAY, 0);
  ZLVsetintparam(h, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(h, ZLV_PARAM_PARALLELMODE, 1);
  if (intsollim > 0) ZLVsetlongparam(h, ZLV_PARAM_INTSOLLIM, intsollim);
  if (dettilim > 0) ZLVsetdblparam(h, ZLV_PARAM_DETTILIM, dettilim);
  if (!presolve) ZLVsetintparam(h, ZLV_PARAM_PREIND, 0);
  ZLVENV *env = api_inner_env(h);
  ZLVLP *lp = ZLVcreateprob(h, &s, "ls");
  // Widening changes this copy only, and the feasibility check below uses it too, so column 0 may
  // go up to 50 there.
  bruteforce::Mip model = m;
  if (wide) {
    model.ub[0] = 50;
    model.ctype[0] = 'I';
  }
  bruteforce::load(h, lp, model);
  Outcome o{};
  o.status = parallel_entry ? mipheur5_parallel_entry(env, lp, 0) : mipheur5_parallel_run(env, lp, 0);
  o.solstat = lp->solstat;
  MipIncumbentStore *st = lp->mipdata != nullptr ? lp->mipdata->search->incumbent : nullptr;
  // 1e75 stands for no search data.
  o.objective = st != nullptr ? mipincum_get_objval(st) : 1e75;
  o.holds = true;
  o.pooled = lp->mipdata != nullptr ? solpool_store_count(static_cast<SolutionPool *>(lp->mipdata->search->pool)) : 0;
  if (st != nullptr && mipincum_has_solution(st)) {
    std::vector<double> x(size_t(model.cols()));
    mipincum_read_x(env, st, x.data());
    o.holds = bruteforce::feasible(model, x, 1e-6);
  }
  // The incumbent store and the pool are reached through lp, so they are read before this.
  ZLVfreeprob(h, &lp);
  ZLVcloseZELVO(&h);
  return o;
}

}  // namespace lsfix
