// What an optimiser call prints before it iterates, through the exports:
// the version line, the non-default parameters by type and number with
// their value forms, the legacy-callback line and the iteration-log header,
// on the results channel and in the log file alike.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>

#include "apitest.h"
#include "simplex/frame_check.h"
#include "support/support.h"

namespace {

using framecheck::kOptimisers;
using framecheck::Optimiser;

const std::string kVersion = "Version identifier: 22.1.0.0 | 2022-03-09 | 1a383f8ce\n";
const std::string kHeader = "\nIteration log . . .\n";
// The dual crash start computes its steepest-edge norms before the log
// begins; that line is no part of the listing.
const std::string kNorms = "Initializing dual steep norms . . .\n";

// Also drops the presolve log, which comes between the listing and the
// iteration log header.
std::string without_norms(std::string s) {
  const size_t at = s.find(kNorms);
  if (at != std::string::npos) s.erase(at, kNorms.size());
  for (const char *head : {"Tried aggregator ", "LP Presolve ", "Aggregator did ", "Reduced LP has ",
                           "Presolve time = ", "Removed ", "All rows and columns eliminated",
                           "No LP presolve"}) {
    for (size_t p = s.find(head); p != std::string::npos; p = s.find(head)) {
      if (p != 0 && s[p - 1] != '\n') break;
      const size_t e = s.find('\n', p);
      s.erase(p, e == std::string::npos ? std::string::npos : e - p + 1);
    }
  }
  return s;
}

// One listed setting: the name left-justified in 48 columns, a blank, the
// value text.
std::string setting(const std::string &name, const std::string &value) {
  std::string s = name;
  if (s.size() < 48) s.append(48 - s.size(), ' ');
  return s + " " + value + "\n";
}

int lpcb(ZLVCENVptr, void *, int, void *) { return 0; }
int gcb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

class Listing : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "afiro");
    ASSERT_NE(lp, nullptr);
    const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    // Collected from here on: what the optimiser call prints.
    for (ZLVCHANNELptr c : {results, warning, error, log})
      ASSERT_EQ(ZLVaddfuncdest(env, c, &all, Lines::collect), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &res, Lines::collect), 0);
  }
  void TearDown() override {
    for (ZLVCHANNELptr c : {results, warning, error, log}) ZLVdelfuncdest(env, c, &all, Lines::collect);
    ZLVdelfuncdest(env, results, &res, Lines::collect);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  // A fresh copy of the model, so that every run starts cold.
  int run(const Optimiser &o) {
    int s = 0;
    ZLVLPptr copy = ZLVcloneprob(env, lp, &s);
    EXPECT_NE(copy, nullptr);
    res.lines.clear();
    all.lines.clear();
    const int rc = o.run(env, copy);
    EXPECT_EQ(ZLVgetstat(env, copy), 1);
    ZLVfreeprob(env, &copy);
    return rc;
  }
  ZLVLPptr lp = nullptr;
  Lines res, all;
};

TEST_F(Listing, NonDefaultParametersCallbackLineAndHeaderExactly) {
  // One setting of each type, a hidden parameter, a string that needs
  // escapes, and the screen output, which is never listed.
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 1e6), 0);
  ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_WORKDIR, "/tmp/a \"b\"%\xc3\xa9"), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_TILIM, 100000.1), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_ITLIM, 123456), 0);
  ASSERT_EQ(ZLVsetintparam(env, 2014, 3), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 1), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lpcb, nullptr), 0);
  char logpath[] = "/tmp/zelvo-listing-XXXXXX";
  const int fd = mkstemp(logpath);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(ZLVsetlogfilename(env, logpath, "w"), 0);

  ASSERT_EQ(run(kOptimisers[0]), 0);  // ZLVlpopt
  ASSERT_EQ(ZLVsetlogfilename(env, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);

  // Ints, longs, doubles, strings, each by ascending number; a hidden
  // parameter by its number; doubles in shortest round-trip form.
  const std::string want = kVersion + setting("ZLVPARAM_Threads", "1") + setting("2014", "3") +
                           setting("ZLVPARAM_Simplex_Limits_Iterations", "123456") +
                           setting("ZLVPARAM_TimeLimit", "100000.10000000001") +
                           setting("ZLVPARAM_DetTimeLimit", "1000000") +
                           setting("ZLVPARAM_WorkDir", "\"/tmp/a %22b%22%25%c3%a9\"") +
                           setting("Legacy callback", "c") + kHeader;
  const std::string got = without_norms(res.all());
  EXPECT_EQ(got.substr(0, want.size()), want);
  EXPECT_EQ(got.rfind(kHeader), got.find(kHeader));  // one header
  // Only the results channel carries it; the log file holds every channel.
  EXPECT_EQ(without_norms(all.all()), got);
  std::ifstream in(logpath);
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(without_norms(file.str()), got);
  std::remove(logpath);
  EXPECT_TRUE(errors.lines.empty()) << errors.all();
}

TEST_F(Listing, DefaultsListTheVersionOnlyAndDisplayZeroListsNothing) {
  ASSERT_EQ(run(kOptimisers[0]), 0);
  EXPECT_EQ(without_norms(res.all()).substr(0, kVersion.size() + kHeader.size()), kVersion + kHeader);
  // Switched off: the header comes first, although a parameter now differs
  // from its default.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 0), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lpcb, nullptr), 0);
  ASSERT_EQ(run(kOptimisers[0]), 0);
  EXPECT_EQ(without_norms(res.all()).substr(0, kHeader.size()), kHeader);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
}

TEST_F(Listing, HeaderBeforeTheFirstLogLineOfEachOptimiser) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 0), 0);
  for (const Optimiser &o : kOptimisers) {
    SCOPED_TRACE(o.name);
    ASSERT_EQ(run(o), 0);
    std::string got = without_norms(res.all());
    // The primal simplex announces its pricing choice before its first
    // iteration, ahead of the log.
    for (const char *choice : {"Using devex.\n", "Using steepest-edge.\n"})
      if (got.rfind(choice, 0) == 0) got.erase(0, std::strlen(choice));
    EXPECT_EQ(got.substr(0, kHeader.size() + 11), kHeader + "Iteration: ");
    // Without the log there is no header either.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
    ASSERT_EQ(run(o), 0);
    EXPECT_EQ(res.all().find(kHeader), std::string::npos);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 1), 0);
  }
}

TEST_F(Listing, GenericCallbackLineComesBeforeTheRefusal) {
  // The listing is printed before the engine refuses a generic callback at
  // the root, so its line shows the context mask in hexadecimal.
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x3a, gcb, nullptr), 0);
  EXPECT_EQ(ZLVlpopt(env, lp), 1811);
  EXPECT_EQ(res.all(), kVersion + setting("Generic callback", "0x3a"));
  EXPECT_EQ(errors.lines.size(), 1u);
}

}  // namespace
