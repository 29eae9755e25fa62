// The precedence presolve, the covering-row patterns, the SOS logarithmic
// reformulation and the binary product linearisation, each on the presolve
// state of a MIPLIB 3 model as read (no other reduction before it). Manual
// time: the pass alone. Counters: rows removed and added, columns fixed and
// added, the change of live nonzeros, and the ticks the pass charged.
#include <benchmark/benchmark.h>

#include <string>

#include "benchenv.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/mipstruct/mippreprec.h"
#include "zelvo/mipstruct/mipprereform.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"

namespace {

// File stems that miplib3_path turns into paths. Each is run with each pass, so one more name adds
// four benchmarks.
const char *const kModels[] = {"bell3a", "bell5",  "blend2", "dcmulti", "egout", "enigma",  "fixnet6",
                               "flugpl", "gesa2",  "gt2",    "khb05250", "l152lav", "lseu", "misc03",
                               "mod008", "mod010", "p0033",  "p0201",  "p0282", "p0548",   "qnet1",
                               "rgn",    "stein27", "vpm1",  "vpm2"};

// The values index kPassNames and bound the loop in kRegistered. A new pass belongs between the
// first and the last, with its name at the same position and a case in BM_Reform.
enum Pass { kPrecedence, kPatterns, kSos, kProducts };
const char *const kPassNames[] = {"precedence", "patterns", "sos", "products"};

// Rows with a count of zero or less are skipped, so a negative count cannot lower the sum: counts
// 3, -1, 0, 2 give 5.
int64_t live_nonzeros(const PresolveState *ps) {
  int64_t n = 0;
  for (int32_t i = 0; i < ps->nrows; ++i)
    if (ps->row_count[i] > 0) n += ps->row_count[i];
  return n;
}

void BM_Reform(benchmark::State &state, const std::string &model, Pass pass) {
  Env e(true);
  ZLVENVptr handle = e.handle;
  ZLVENV *env = e.env;
  int status = 0;
  const std::string path = benchenv::miplib3_path(model);
  double rows_removed = 0, rows_added = 0, cols_removed = 0, cols_added = 0, nnz = 0, ticks = 0;
  for (auto _ : state) {
    // The passes modify the presolve state, so each iteration reads the model again and builds a
    // new one.
    ZLVLP *lp = ZLVcreateprob(handle, &status, "reform");
    if (ZLVreadcopyprob(handle, lp, path.c_str(), nullptr) != 0 ||
        preutil_create_presolve(env, lp, nullptr, 0, 0, 0) != 0 || lp->presolve == nullptr) {
      state.SkipWithError("cannot read or set up the model");
      ZLVfreeprob(handle, &lp);
      break;
    }
    PresolveState *ps = lp->presolve;
    DetClock *clock = detmt_env_clock(env);
    // Row activities and integer counts are prepared before the clock is sampled, so their work is
    // not charged to the pass.
    preutil_row_activities(ps, clock);
    mippreso_count_row_integers(ps, clock);
    // Baselines for the differences below. Added rows and columns show up as growth of nrows and
    // ncols, removed ones in their own counters, so a pass that does both reports both.
    const int32_t r0 = ps->rows_removed, c0 = ps->cols_removed, m0 = ps->nrows, n0 = ps->ncols;
    const int64_t z0 = live_nonzeros(ps);
    const uint64_t t0 = clock->count;
    int s = 0;
    // With manual time the library uses only the seconds given here, which leaves reading and
    // setup out without pausing the timer.
    state.SetIterationTime(benchenv::seconds_of([&] {
      switch (pass) {
        case kPrecedence: s = mippreprec_run(env, ps); break;
        case kPatterns: s = mipprereform_knapsack_patterns(env, lp); break;
        case kSos: s = mipprereform_sos(env, ps, 2100000000, 2100000000, 10.0, -1.0, 10.0, -1.0); break;
        case kProducts: s = mippreso_linearize_binary_products(env, lp, ps); break;
      }
    }));
    // The loop has to be left after SkipWithError, and the problem is freed first because the
    // break bypasses the normal release.
    if (s != 0) {
      state.SkipWithError("the pass failed");
      ZLVfreeprob(handle, &lp);
      break;
    }
    // Overwritten in each iteration, so the counters show the last one and are not sums.
    rows_removed = ps->rows_removed - r0;
    cols_removed = ps->cols_removed - c0;
    rows_added = ps->nrows - m0;
    cols_added = ps->ncols - n0;
    // Negative when the pass shrinks the model: 98 live nonzeros before and 91 after give -7.
    nnz = double(live_nonzeros(ps) - z0);
    ticks = detmt_count_to_ticks(clock->count - t0);
    ZLVfreeprob(handle, &lp);
  }
  state.counters["rows_removed"] = rows_removed;
  state.counters["rows_added"] = rows_added;
  state.counters["cols_fixed"] = cols_removed;
  state.counters["cols_added"] = cols_added;
  state.counters["nnz_change"] = nnz;
  state.counters["ticks"] = ticks;
}

// The initialiser runs before main, so the benchmarks are registered by the time the library looks
// for them. The returned value only gives the constant something to hold. Names read like
// BM_Reform/sos/p0033, which lets a filter pick one pass or one model.
const bool kRegistered = [] {
  for (int p = kPrecedence; p <= kProducts; ++p)
    for (const char *m : kModels)
      benchmark::RegisterBenchmark((std::string("BM_Reform/") + kPassNames[p] + "/" + m).c_str(), BM_Reform,
                                   std::string(m), Pass(p))
          ->UseManualTime()
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
