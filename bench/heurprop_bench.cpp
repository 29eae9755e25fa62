// The heuristics' propagation engine on miplib3 models: random dives that
// fix the integer columns one by one (a failed fixing is undone and the
// other bound tried), reporting bound changes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur2_prop.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipview.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"

namespace {

// Measures how fast bound changes propagate during whole dives. The model is read and prepared
// once, outside the timed loop, and one view of its search state serves every iteration. An
// iteration copies the starting bounds, builds a propagation record over those copies, and visits
// the non-continuous columns in random order, fixing and propagating one at a time. The trail
// holds what the current step changed, for both the count and the undo.
void BM_PropagationDives(benchmark::State &bs, const char *name) {
  int s = 0;
  ZLVENVptr handle = ZLVopenZELVO(&s);
  ZLVENV *env = api_inner_env(handle);
  ZLVLP *lp = ZLVcreateprob(handle, &s, "m");
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
  // The order matters: || stops at the first failure, and the last call reads lp->mipdata->search,
  // which relies on the calls before it.
  if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0 || mip_resetmipdata(env, lp) != 0 ||
      mipsoln_setupsearch(env, lp, 0, 0, nullptr) != 0 || cache_sync_lp(env, lp) != 0 ||
      mipsoln_preparesearch(env, lp, lp->mipdata->search) != 0) {
    bs.SkipWithError("model not prepared");
    ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
    return;
  }
  MipSearchState *state = lp->mipdata->search;
  MipProblemView view;
  mipsoln_problemview(&view, lp, state, nullptr, nullptr, nullptr, nullptr, nullptr);
  const int32_t n = lp->lpdata->cols;
  std::vector<double> lb0(lp->lpdata->lb, lp->lpdata->lb + n), ub0(lp->lpdata->ub, lp->lpdata->ub + n);
  std::vector<double> lb, ub;
  const char *ctype = lp->lpdata->ctype;
  // Seeded once outside the loop, so successive iterations draw different dives, while the
  // sequence is the same in every run.
  uint64_t seed = 1;
  int64_t changes = 0;
  for (auto _ : bs) {
    lb = lb0;
    ub = ub0;
    HeurProp prop{};
    BoundTrail trail{};
    if (mipheur2_prop_create(env, &prop, &view, lp->lpdata->sense, state, lb.data(), ub.data(), &trail) != 0) {
      bs.SkipWithError("no propagation data");
      break;
    }
    mipheur2_init_activities(env, &prop);
    std::vector<int32_t> order;
    for (int32_t j = 0; j < n; ++j)
      if (ctype[j] != 'C') order.push_back(j);
    // Fisher-Yates shuffle: position k-1 swaps with one of 0 to k-1. The shift takes high bits
    // because the low bits of a generator modulo 2^64 have short periods.
    for (size_t k = order.size(); k > 1; --k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      std::swap(order[k - 1], order[size_t((seed >> 33) % k)]);
    }
    for (int32_t j : order) {
      if (!(lb[size_t(j)] < ub[size_t(j)])) continue;
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const bool up = (seed >> 40) & 1;
      // Emptied for each column, so an undo takes back this fixing and its consequences but keeps
      // earlier ones.
      trail.count = 0;
      mipheur2_set_bound(&prop, &trail, j, up ? 'L' : 'U', up ? ub[size_t(j)] : lb[size_t(j)]);
      if (mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr) != kPropFeasible) {
        changes += trail.count;
        mipheur2_undo_step(&prop, &trail);
        // Reads the bounds the undo restored: a binary column that failed at 1 is back at [0, 1],
        // and its upper bound now goes to 0.
        mipheur2_set_bound(&prop, &trail, j, up ? 'U' : 'L', up ? lb[size_t(j)] : ub[size_t(j)]);
        if (mipheur2_propagate(env, &prop, 1e75, 1e-5, &trail, nullptr) != kPropFeasible) {
          changes += trail.count;
          // Both bounds failed, so this dive ends; the next iteration starts again from lb0 and
          // ub0.
          break;
        }
      }
      changes += trail.count;
    }
    mipheur2_prop_free(env, &prop, &trail);
  }
  bs.counters["bound_changes_per_s"] = benchmark::Counter(double(changes), benchmark::Counter::kIsRate);
  ZLVfreeprob(handle, &lp);
  ZLVcloseZELVO(&handle);
}

}  // namespace

BENCHMARK_CAPTURE(BM_PropagationDives, p0548, "p0548")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropagationDives, fixnet6, "fixnet6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropagationDives, misc03, "misc03")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropagationDives, gesa2, "gesa2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PropagationDives, mod010, "mod010")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
