// The GUB and cardinality row pass, the counting-column pass and the
// switched-row disaggregation (in its round form) on the MIPLIB 3 models:
// each pass runs once on the presolve state of the model as read. Manual
// time: the pass alone. Counters: rows removed and added, columns removed,
// nonzeros removed (net), bounds tightened and coefficients changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mippregub.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

const char *const kModels[] = {"bell3a", "bell5",  "blend2", "dcmulti", "egout", "enigma",  "fixnet6",
                               "flugpl", "gesa2",  "gt2",    "khb05250", "l152lav", "lseu", "misc03",
                               "mod008", "mod010", "p0033",  "p0201",  "p0282", "p0548",   "qnet1",
                               "rgn",    "stein27", "vpm1",  "vpm2"};

// The values index kPassNames and are cast from the loop counter in kRegistered, so enum, names
// and the count of 3 there have to change together.
enum Pass { kGub, kCounting, kDisaggregate };
const char *const kPassNames[] = {"Gub", "Counting", "Disaggregate"};

struct Size {
  int64_t rows_gone, cols_gone, nnz;
};

// A negative count marks a removed row or column, which stays in the arrays. Entries of removed
// rows are skipped, and an entry in a live row adds 1 just when its column count is positive: a
// row with three entries, one in a removed column, adds 2.
Size measure(const PresolveState *ps) {
  Size s{0, 0, 0};
  for (int32_t i = 0; i < ps->nrows; ++i) {
    if (ps->row_count[i] < 0) {
      ++s.rows_gone;
      continue;
    }
    for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k)
      s.nnz += ps->col_count0[ps->row_colidx[k]] > 0;
  }
  for (int32_t j = 0; j < ps->ncols; ++j) s.cols_gone += ps->col_count0[j] < 0;
  return s;
}

void BM_Pass(benchmark::State &state, const std::string &model, Pass pass) {
  int status = 0;
  ZLVENVptr handle = ZLVopenZELVO(&status);
  ZLVENV *env = api_inner_env(handle);
  ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + model + ".mps.gz";
  Size before{}, after{};
  int32_t added = 0;
  int64_t bounds = 0, coefs = 0;
  for (auto _ : state) {
    ZLVLP *lp = ZLVcreateprob(handle, &status, "pass");
    if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0 ||
        preutil_create_presolve(env, lp, nullptr, 0, 0, 0) != 0 || lp->presolve == nullptr) {
      state.SkipWithError("cannot build the presolve state");
      ZLVfreeprob(handle, &lp);
      break;
    }
    PresolveState *ps = lp->presolve;
    // Row activities and integer counts are computed ahead of the clock, so their cost stays out
    // of the pass time.
    preutil_row_activities(ps, detmt_env_clock(env));
    mippreso_count_row_integers(ps, detmt_env_clock(env));
    before = measure(ps);
    // Baselines for the counters: the state may already carry rows, tightened bounds or changed
    // coefficients from its construction, and the pass should be credited with its own share
    // alone.
    const int32_t rows0 = ps->nrows;
    const int64_t bounds0 = ps->bounds_tightened, coefs0 = ps->coefs_modified;
    double effort = 0;
    const auto t0 = std::chrono::steady_clock::now();
    int s = 0;
    if (pass == kGub) s = mippregub_reduce(env, lp, 0, &effort);
    else if (pass == kCounting) s = mippregub_counting_columns(env, lp);
    else s = mippreso_disaggregate_switched_rows(env, ps, 3, 1, 1, 0, 0);
    const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Supplies the time that UseManualTime reports; reading the model and building the state are
    // left out.
    state.SetIterationTime(dt);
    if (s != 0) {
      state.SkipWithError(("pass status " + std::to_string(s)).c_str());
      ZLVfreeprob(handle, &lp);
      break;
    }
    after = measure(lp->presolve);
    // Removed rows still count in nrows, so the growth is the number of rows appended, whatever
    // the pass deleted.
    added = lp->presolve->nrows - rows0;
    bounds = lp->presolve->bounds_tightened - bounds0;
    coefs = lp->presolve->coefs_modified - coefs0;
    ZLVfreeprob(handle, &lp);
  }
  state.counters["rows_removed"] = double(after.rows_gone - before.rows_gone);
  state.counters["rows_added"] = double(added);
  state.counters["cols_removed"] = double(after.cols_gone - before.cols_gone);
  // Before minus after, the reverse of the lines above, since nnz counts what is left. It goes
  // negative when a pass adds more than it removes: 100 entries growing to 104 give -4.
  state.counters["nnz_removed"] = double(before.nnz - after.nnz);
  state.counters["bounds"] = double(bounds);
  state.counters["coefs"] = double(coefs);
  ZLVcloseZELVO(&handle);
}

// Initialising this constant runs the lambda before main, which registers 3 times 25 benchmarks
// under names such as Gub/p0033. One iteration each, as every iteration reads the model and builds
// its state anew.
const int kRegistered = [] {
  for (int p = 0; p < 3; ++p)
    for (const char *m : kModels)
      benchmark::RegisterBenchmark((std::string(kPassNames[p]) + "/" + m).c_str(), BM_Pass,
                                   std::string(m), Pass(p))
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
