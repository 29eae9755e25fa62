// The root probing lines of the results log, word for word: root solves
// of MIPLIB 3 models at probing level 3 print each line of the probing
// and probing-lift steps in its one form, with counts (cover probing's
// line, which these models never reach, is checked on generated models
// with the probing tests).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "mip/miptest.h"

namespace {

class ProbeLog : public MipTest {};

TEST_F(ProbeLog, ProbingLinesHaveTheirExactForm) {
  const std::regex fixed("Probing fixed [0-9]+ vars, tightened [0-9]+ bounds\\.");
  const std::regex time("Probing time = [0-9]+\\.[0-9]+ sec\\. \\([0-9]+\\.[0-9]+ ticks\\)");
  const std::regex added("Probing (added|removed) [0-9]+ nonzeros\\.");
  int seen_fixed = 0, seen_time = 0, seen_added = 0;
  for (const char *model : {"bell5", "p0201", "p0548", "vpm2"}) {
    SCOPED_TRACE(model);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, model);
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + model + ".mps.gz";
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, 3), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPDISPLAY, 2), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    results.clear();
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    std::istringstream in(results);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("Probing fixed", 0) == 0) {
        EXPECT_TRUE(std::regex_match(line, fixed)) << line;
        ++seen_fixed;
      } else if (line.rfind("Probing time", 0) == 0) {
        EXPECT_TRUE(std::regex_match(line, time)) << line;
        ++seen_time;
      } else if (line.rfind("Probing added", 0) == 0 || line.rfind("Probing removed", 0) == 0) {
        EXPECT_TRUE(std::regex_match(line, added)) << line;
        ++seen_added;
      }
    }
  }
  EXPECT_GT(seen_fixed, 0);
  EXPECT_GT(seen_time, 0);
  EXPECT_GT(seen_added, 0);
}

struct ProbeCalls {
  int calls = 0;
  int stop_at = -1;  // the call that asks to stop, -1 never
};

int count_probe_calls(ZLVCENVptr, void *, int wherefrom, void *handle) {
  auto *c = static_cast<ProbeCalls *>(handle);
  if (wherefrom != 107) return 0;
  return c->calls++ == c->stop_at ? 1 : 0;
}

// The root set-up reports its progress to the informational callback
// under code 107 (clique growth and merging, and probing at its start, at
// its end and in between); probing adds calls of its own, and a callback
// asking to stop ends the solve there.
TEST_F(ProbeLog, InformationalCallbackSeesProbingAndCanStopIt) {
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/p0201.mps.gz";
  struct Run {
    int probe, stop_at;
  };
  int calls[2] = {0, 0}, stopped_status = 0;
  for (const Run r : {Run{-1, -1}, Run{3, -1}, Run{3, 0}}) {
    SCOPED_TRACE(testing::Message() << r.probe << " " << r.stop_at);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "p0201");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, r.probe), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    ProbeCalls c;
    c.stop_at = r.stop_at;
    ASSERT_EQ(ZLVsetinfocallbackfunc(handle, count_probe_calls, &c), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVsetinfocallbackfunc(handle, nullptr, nullptr), 0);
    if (r.stop_at < 0) {
      calls[r.probe < 0 ? 0 : 1] = c.calls;
      const int stat = ZLVgetstat(handle, lp);
      EXPECT_TRUE(stat == 105 || stat == 106) << stat;  // node limit
    } else {
      EXPECT_EQ(c.calls, 1);
      stopped_status = ZLVgetstat(handle, lp);
    }
  }
  EXPECT_GE(calls[1], calls[0] + 2);
  EXPECT_TRUE(stopped_status == 113 || stopped_status == 114) << stopped_status;  // aborted
}

int count_local_progress(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *handle) {
  ++*static_cast<int *>(handle);
  return 0;
}

// Clique growth of the root set-up also shows the generic callback's
// local-progress context (at its start and with its progress): a root-only
// solve that grows cliques calls it where one that does not grow them
// (probing off) does not more often.
TEST_F(ProbeLog, CliqueGrowthCallsTheLocalProgressContext) {
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/p0201.mps.gz";
  int calls[2] = {0, 0};
  for (int probe : {-1, 3}) {
    SCOPED_TRACE(probe);
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    int status = 0;
    lp = ZLVcreateprob(handle, &status, "p0201");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PROBE, probe), 0);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 0), 0);
    int &c = calls[probe < 0 ? 0 : 1];
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLVCB_CTX_LOCAL_PROGRESS, count_local_progress, &c), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  }
  EXPECT_GE(calls[1], calls[0] + 1) << calls[0] << " " << calls[1];
}

}  // namespace
