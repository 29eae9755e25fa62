// Not-equal detection with the all-different set-up on generated
// permutation models (groups of pairwise big-M columns), one all-different
// separation call over their groups, and one global round of the projected
// aggregation separator at the LP optimum of MIPLIB 3 models (the root LP
// over row multipliers done once outside the timing). The counter "cuts"
// gives the cuts of one call, "groups" the all-different sets found. The
// linked-pair detection of the presolve runs on generated models of p
// selector-switched pairs ("candidates" found).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipcsalldiff.h"
#include "zelvo/mipstruct/mipcsprocg.h"
#include "zelvo/mipstruct/mippreso_linked.h"
#include "zelvo/model/load.h"

namespace {

// g groups of k integer columns in [0, 2k], each pair kept apart by a
// binary and two big-M rows.
ZLVLPptr permutation_model(Env &e, int g, int k) {
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &s, "perm");
  const int cols = g * k;
  // The domain has 2k + 1 integer values for k columns, so a group can always take distinct ones.
  std::vector<double> obj(size_t(cols), 1.0), lb(size_t(cols), 0.0), ub(size_t(cols), 2.0 * k);
  std::vector<char> ctype(size_t(cols), 'I');
  ZLVnewcols(e.handle, lp, cols, obj.data(), lb.data(), ub.data(), ctype.data(), nullptr);
  // Two columns of a group differ by at most 2k, while a switched-off row asks only for a
  // difference of at least 1 - 4k, so it never binds. For k = 8 differences lie in [-16, 16] and
  // the idle row asks for -31 or more.
  const double M = 4.0 * k;
  for (int q = 0; q < g; ++q)
    for (int i = 0; i < k; ++i)
      for (int j = i + 1; j < k; ++j) {
        // Taken before the column is added, the count is the index the new binary will get. The
        // binaries thus follow the g * k integer columns: for g = 10 and k = 8 there are 280 of
        // them, from index 80 on.
        const int z = ZLVgetnumcols(e.handle, lp);
        const double zl = 0, zu = 1, zo = 0;
        const char zt = 'B';
        ZLVnewcols(e.handle, lp, 1, &zo, &zl, &zu, &zt, nullptr);
        const int a = q * k + i, b = q * k + j;
        // The rows read x_a - x_b + M z >= 1 and x_b - x_a - M z >= 1 - M. With z = 0 the first
        // forces x_a >= x_b + 1; with z = 1 the second forces x_b >= x_a + 1.
        const int ind[6] = {a, b, z, b, a, z};
        const double val[6] = {1, -1, M, 1, -1, -M};
        const double rhs[2] = {1, 1 - M};
        const char sense[2] = {'G', 'G'};
        const ZLVNNZ beg[2] = {0, 3};
        ZLVaddrows(e.handle, lp, 0, 2, 6, rhs, sense, beg, ind, val, nullptr, nullptr);
      }
  return lp;
}

// Brings lp to the point where a separator can be called: MIP data reset, search set up and
// prepared, then a cut pool with the single slot 0. The order matters, as the search pointer is
// read from what the first two calls leave in lp, and the first failure gives nullptr. The state
// stays attached to lp->mipdata, so callers free lp and not the state.
MipSearchState *prepared_state(Env &e, ZLVLPptr lp) {
  if (mip_resetmipdata(e.env, lp) != 0 || mipsoln_setupsearch(e.env, lp, 0, 0, nullptr) != 0) return nullptr;
  MipSearchState *s = lp->mipdata->search;
  if (mipsoln_preparesearch(e.env, lp, s) != 0) return nullptr;
  if (mipcpool_newpool(e.env, 0, kCutDupExact, &s->cutpool1) != 0 || mipcpool_setslots(e.env, s->cutpool1, 1) != 0)
    return nullptr;
  return s;
}

void BM_AllDiffSetUp(benchmark::State &state) {
  Env e(true);
  ZLVLPptr lp = permutation_model(e, int(state.range(0)), int(state.range(1)));
  MipSearchState *s = prepared_state(e, lp);
  if (s == nullptr) {
    state.SkipWithError("no search state");
    return;
  }
  // Nothing is reset between iterations: from the second on, the set-up meets a state that has
  // already been through it.
  for (auto _ : state) benchmark::DoNotOptimize(mipcsalldiff_setup(e.env, lp, s));
  const AllDiffRecord *r = mipcsalldiff_data(s);
  state.counters["groups"] = r != nullptr ? r->sets->count : 0;
  ZLVfreeprob(e.handle, &lp);
}
BENCHMARK(BM_AllDiffSetUp)->Args({10, 8})->Args({100, 8})->Args({20, 30})->Unit(benchmark::kMillisecond);

void BM_AllDiffSeparate(benchmark::State &state) {
  Env e(true);
  ZLVLPptr lp = permutation_model(e, int(state.range(0)), int(state.range(1)));
  MipSearchState *s = prepared_state(e, lp);
  if (s == nullptr || mipcsalldiff_setup(e.env, lp, s) != 0) {
    state.SkipWithError("no set-up");
    return;
  }
  // Equal values in all columns break every all-different set. Eight distinct non-negative
  // integers sum to at least 0 + 1 + ... + 7 = 28, while eight columns at 0.5 sum to 4.
  std::vector<double> x(size_t(ZLVgetnumcols(e.handle, lp)), 0.5);
  int32_t cuts = 0;
  for (auto _ : state) {
    // Empties the slot so that cuts of the previous iteration are not still there when the next
    // call adds its own. This is part of the measured time.
    mipcpool_clearslot(e.env, s->cutpool1, 0);
    int64_t nz = 0;
    mipcsalldiff_separate_at(e.env, lp, s, x.data(), 1 << 30, int64_t(1) << 40, 0, &cuts, &nz);
  }
  state.counters["cuts"] = cuts;
  ZLVfreeprob(e.handle, &lp);
}
BENCHMARK(BM_AllDiffSeparate)->Args({100, 8})->Args({20, 30})->Unit(benchmark::kMicrosecond);

// p pairs: binary z_k, continuous a_k, b_k with a_k <= 10 z_k and
// b_k <= 10 (1 - z_k); one demand row per ten pairs over their a and b.
ZLVLPptr switched_model(Env &e, int p) {
  int s = 0;
  ZLVLPptr lp = ZLVcreateprob(e.handle, &s, "switched");
  std::vector<double> obj, lb, ub;
  std::vector<char> ctype;
  // Pair k owns columns 3k (z), 3k + 1 (a) and 3k + 2 (b); the row loops below rely on this
  // layout.
  for (int k = 0; k < p; ++k) {
    obj.insert(obj.end(), {5.0, 1.0 + k % 3, 2.0 + k % 5});
    lb.insert(lb.end(), {0, 0, 0});
    ub.insert(ub.end(), {1, 10, 10});
    ctype.insert(ctype.end(), {'B', 'C', 'C'});
  }
  ZLVnewcols(e.handle, lp, 3 * p, obj.data(), lb.data(), ub.data(), ctype.data(), nullptr);
  std::vector<ZLVNNZ> beg;
  std::vector<int> ind;
  std::vector<double> val, rhs;
  std::vector<char> sense;
  for (int k = 0; k < p; ++k) {
    // A row starts at the entry count reached before its own entries are appended, so this push
    // must come before the insert.
    beg.push_back(ZLVNNZ(ind.size()));
    ind.insert(ind.end(), {3 * k + 1, 3 * k});
    val.insert(val.end(), {1, -10});
    beg.push_back(ZLVNNZ(ind.size()));
    ind.insert(ind.end(), {3 * k + 2, 3 * k});
    val.insert(val.end(), {1, 10});
    rhs.insert(rhs.end(), {0, 10});
    sense.insert(sense.end(), {'L', 'L'});
  }
  // The last row takes whatever pairs remain: p = 25 gives three rows, over 10, 10 and 5 pairs.
  // One pair alone can meet the demand of 5, as its a or b can reach 10 with a coefficient of at
  // least 1.
  for (int g = 0; g < p; g += 10) {
    beg.push_back(ZLVNNZ(ind.size()));
    for (int k = g; k < p && k < g + 10; ++k) {
      ind.insert(ind.end(), {3 * k + 1, 3 * k + 2});
      val.insert(val.end(), {1.0 + k % 2, 1.0 + k % 3});
    }
    rhs.push_back(5);
    sense.push_back('G');
  }
  ZLVaddrows(e.handle, lp, 0, int(rhs.size()), ZLVNNZ(ind.size()), rhs.data(), sense.data(), beg.data(), ind.data(),
             val.data(), nullptr, nullptr);
  return lp;
}

void BM_LinkedPairDetection(benchmark::State &state) {
  Env e(true);
  ZLVLPptr lp = switched_model(e, int(state.range(0)));
  int64_t found = 0;
  for (auto _ : state) {
    LinkedPairList *list = nullptr;
    int64_t total = 0;
    mippreso_find_linked_pairs(e.env, lp, &list, &total);
    // The count has to be read before the list is freed. Each call gets a null list and its result
    // is released in the same iteration, within the timing.
    found = list != nullptr ? list->count : 0;
    mippreso_free_linked_pairs(e.env, &list);
  }
  state.counters["candidates"] = double(found);
  ZLVfreeprob(e.handle, &lp);
}
BENCHMARK(BM_LinkedPairDetection)->Arg(1000)->Arg(70000)->Unit(benchmark::kMillisecond);

const char *const kModels[] = {"dcmulti", "vpm2", "gt2", "egout", "bell5", "gesa2"};

void BM_ProjectedAggregationRound(benchmark::State &state) {
  Env e(true);
  const std::string name = kModels[state.range(0)];
  state.SetLabel(name);
  ZLVLPptr lp = benchenv::read_miplib3(e, name);
  if (lp == nullptr) {
    state.SkipWithError("model not read");
    return;
  }
  const int n = ZLVgetnumcols(e.handle, lp);
  const benchenv::Relaxation rel = benchenv::solve_relaxation(e, lp);
  const std::vector<double> &x = rel.x;
  // The column types from rel.ctype go onto the problem before prepared_state() builds the search
  // from it.
  ZLVchgprobtype(e.handle, lp, 1);
  ZLVcopyctype(e.handle, lp, rel.ctype.data());
  MipSearchState *s = prepared_state(e, lp);
  if (s == nullptr || mip_newworkerctx(e.env, lp) != 0) {
    state.SkipWithError("no search state");
    return;
  }
  // The worker exists only after mip_newworkerctx(); its x is given the LP point, the one to be
  // separated.
  for (int j = 0; j < n; ++j) lp->mipdata->worker->x[j] = x[size_t(j)];
  s->cuts.h2214 = 3;
  mipcsprocg_detect(e.env, lp, s);
  mipcsprocg_setup(e.env, lp, s);
  const ProcgRecord *master = mipcsprocg_data(s);
  if (master == nullptr) {
    state.SkipWithError("no record");
    return;
  }
  // The loop replaces the record held by the state, so the original behind master can't serve as
  // the template. This separate copy belongs to the function and is freed at the end.
  ProcgRecord *keep = nullptr;
  mipcsprocg_copy(e.env, master, &keep);
  int32_t cuts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Every round starts from the same record, an empty slot and a new context, so what one round
    // stores there does not reach the next. The fresh copy is handed to the state and not freed
    // here, unlike the context.
    ProcgRecord *fresh = nullptr;
    mipcsprocg_copy(e.env, keep, &fresh);
    mipsoln_replace_sepbdata(e.env, s, fresh);
    mipcpool_clearslot(e.env, s->cutpool1, 0);
    SeparationContext *ctx = nullptr;
    mipcck_context_new(e.env, &ctx, lp, lp, s, 1, 1, 1);
    state.ResumeTiming();
    int64_t nz = 0;
    mipcsprocg_separate(e.env, lp, lp, lp->mipdata->worker, s, ctx, 100, 100000, s->cutpool1, 0, 1, &cuts, &nz);
    state.PauseTiming();
    mipcck_context_free(e.env, &ctx);
    state.ResumeTiming();
  }
  state.counters["cuts"] = cuts;
  mipcsprocg_free(e.env, &keep);
  ZLVfreeprob(e.handle, &lp);
}
// Both ends are included, so 0 to 5 covers the six names in kModels; the range must follow any
// change to that array.
BENCHMARK(BM_ProjectedAggregationRound)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
