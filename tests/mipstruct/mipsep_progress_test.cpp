// Progress lines of the long separators (Gomory, flow cover, MIR and
// disjunctive) in a root solve: printed only while the MIP display is on, and at most once
// per 10,000 ticks of the separator. The informational callback of the
// separators' progress checks moves the environment's deterministic clock
// on (its tick offset: the callback's own work is not charged), so that a
// small model takes long enough in the separators.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mip/miplib3_check.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/runtime/detmt.h"

namespace {

struct Watch {
  double charge = 0;       // ticks charged at each progress check
  double charged[3] = {};  // ticks charged in the Gomory (108), flow/MIR (110) and disjunctive (109) checks
  std::string log;
};

int charge_ticks(ZLVCENVptr env, void *, int wherefrom, void *handle) {
  auto *w = static_cast<Watch *>(handle);
  if ((wherefrom == 108 || wherefrom == 109 || wherefrom == 110) && w->charge > 0) {
    // The callback sees the caller's environment; the search runs in its
    // inner one.
    ZLVENV *e = const_cast<ZLVENV *>(env);
    if (e->inner != nullptr) e = e->inner;
    e->tick_offset += int64_t(detmt_ticks_to_count(w->charge));
    w->charged[wherefrom == 108 ? 0 : wherefrom == 110 ? 1 : 2] += w->charge;
  }
  return 0;
}

// The progress lines of the log ending in what; their printed ticks in
// *ticks (each line's ticks since its separator call began).
int count_lines(const std::string &log, const char *what, std::vector<double> *ticks) {
  int n = 0;
  size_t at = 0;
  while ((at = log.find("Elapsed time = ", at)) != std::string::npos) {
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    at = end;
    double sec = 0, t = 0;
    long long done = 0, all = 0;
    char rest[64] = {};
    if (std::sscanf(line.c_str(), "Elapsed time = %lf sec. (%lf ticks) for %lld of %lld candidates for %63[^\n]", &sec,
                    &t, &done, &all, rest) != 5)
      continue;
    if (std::string(rest) != what) continue;
    EXPECT_LT(done, all) << line;
    ticks->push_back(t);
    ++n;
  }
  return n;
}

// The disjunctive separator's lines; their printed ticks in *ticks.
int count_disjunctive_lines(const std::string &log, std::vector<double> *ticks) {
  int n = 0;
  for (size_t at = log.find("Elapsed time = "); at != std::string::npos; at = log.find("Elapsed time = ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    double sec = 0, t = 0;
    long long done = 0, all = 0;
    char rest[64] = {};
    if (std::sscanf(line.c_str(), "Elapsed time = %lf sec. (%lf ticks) for %lld of %lld %63[^\n]", &sec, &t, &done,
                    &all, rest) != 5 ||
        std::string(rest) != "disjunctive candidates")
      continue;
    EXPECT_LT(done, all) << line;
    ticks->push_back(t);
    ++n;
  }
  return n;
}

// nested: the solve runs as a sub-MIP would (one level below the user's).
Watch root_solve(const char *name, int display, double charge, int flowcovers, int disjcuts = 0, bool nested = false) {
  Watch w;
  w.charge = charge;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return w;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  EXPECT_EQ(ZLVaddfuncdest(env, results, &w.log, miplib3::collect_text), 0);
  EXPECT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPDISPLAY, display), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_FRACCUTS, 2), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIRCUTS, 2), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_FLOWCOVERS, flowcovers), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_DISJCUTS, disjcuts), 0);
  EXPECT_EQ(ZLVsetinfocallbackfunc(env, charge_ticks, &w), 0);
  if (nested) {
    ZLVENV *e = reinterpret_cast<ZLVENV *>(env);
    e->submip_depth = 1;
    if (e->inner != nullptr) e->inner->submip_depth = 1;
  }
  ZLVLPptr lp = ZLVcreateprob(env, &st, name);
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(),
                            nullptr),
            0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVsetinfocallbackfunc(env, nullptr, nullptr);
  ZLVdelfuncdest(env, results, &w.log, miplib3::collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return w;
}

TEST(SeparatorProgress, LinesOnlyWithDisplayAndAtMostOncePer10000Ticks) {
  // The root's flow/MIR mode is 2 (MIR lines) with flow covers automatic
  // and 3 (flow cover lines) with both at 2.
  struct Case {
    int display;
    double charge;
    int flowcovers;
    const char *rounding;  // the rounding separator's line, null: none
  } cases[] = {{1, 12000, 0, "MIR cuts"},
               {2, 12000, 2, "flow covers"},
               {0, 12000, 0, nullptr},
               {2, 0, 0, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE("display " + std::to_string(c.display) + " charge " + std::to_string(c.charge) + " flow covers " +
                 std::to_string(c.flowcovers));
    const Watch w = root_solve("p0201", c.display, c.charge, c.flowcovers);
    const char *whats[3] = {"Gomory cuts", "MIR cuts", "flow covers"};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(whats[k]);
      std::vector<double> ticks;
      const int n = count_lines(w.log, whats[k], &ticks);
      const bool wanted = c.rounding != nullptr && (k == 0 || std::string(whats[k]) == c.rounding);
      if (!wanted) {
        EXPECT_EQ(n, 0) << w.log;
        continue;
      }
      EXPECT_GT(n, 0) << w.log;
      // A line comes only once 10,000 ticks have passed since the last one
      // (or the call's start), so the lines never outnumber the ticks the
      // checks charged (the separators' own work is small beside them).
      EXPECT_LE(10000.0 * n, w.charged[k == 0 ? 0 : 1] + 1000.0) << w.log;
      for (double t : ticks) EXPECT_GE(t, 10000.0);
    }
  }
}

// A nested solve prints no Gomory progress line, display on or not.
TEST(SeparatorProgress, NoGomoryLinesInANestedSolve) {
  const Watch w = root_solve("p0201", 2, 12000, 0, 0, true);
  ASSERT_GT(w.charged[0], 10000.0) << "the Gomory separator did not run long enough";
  std::vector<double> ticks;
  EXPECT_EQ(count_lines(w.log, "Gomory cuts", &ticks), 0) << w.log;
}

// Nor a flow cover or MIR progress line.
TEST(SeparatorProgress, NoRoundingLinesInANestedSolve) {
  for (int flowcovers : {0, 2}) {
    SCOPED_TRACE("flow covers " + std::to_string(flowcovers));
    const Watch w = root_solve("p0201", 2, 12000, flowcovers, 0, true);
    ASSERT_GT(w.charged[1], 10000.0) << "the rounding separator did not run long enough";
    std::vector<double> ticks;
    EXPECT_EQ(count_lines(w.log, "MIR cuts", &ticks), 0) << w.log;
    EXPECT_EQ(count_lines(w.log, "flow covers", &ticks), 0) << w.log;
  }
}

// The disjunctive separator (at its most aggressive setting, which runs
// it at the root) prints its line only with the display on, at most once
// per 10,000 ticks of the call.
TEST(SeparatorProgress, DisjunctiveLinesOnlyWithDisplay) {
  for (int display : {1, 0}) {
    SCOPED_TRACE("display " + std::to_string(display));
    const Watch w = root_solve("p0201", display, 12000, 0, 3);
    std::vector<double> ticks;
    const int n = count_disjunctive_lines(w.log, &ticks);
    ASSERT_GT(w.charged[2], 0.0) << "no disjunctive candidate was tried";
    if (display == 0) {
      EXPECT_EQ(n, 0) << w.log;
      continue;
    }
    EXPECT_GT(n, 0) << w.log;
    EXPECT_LE(10000.0 * n, w.charged[2] + 1000.0) << w.log;
    for (double t : ticks) EXPECT_GE(t, 10000.0);
  }
}

}  // namespace
