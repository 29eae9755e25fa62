// Every allocation of reading a small shared model and optimising it made
// to fail in turn, for the model as MPS and as LP, plain and compressed:
// each failing run returns an error code, leaves the problem as it was
// before the failing call and, once the environment is closed, no block
// alive; a run that gets all its memory reads and solves the model to its
// known optimum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "mpsmodel.h"
#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo.h"

namespace {

constexpr double kAfiroOptimum = -4.6475314286e+02;

class ReadSolveFailAlloc : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string stem = "/tmp/rsfail_" + std::to_string(getpid());
    plain_mps = stem + ".mps";
    gz_mps = zelvo_test::data_path("netlib/afiro.mps.gz");
    // The plain MPS file is the shared one unpacked.
    gzFile in = gzopen(gz_mps.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    FILE *out = std::fopen(plain_mps.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    char buf[8192];
    int n = 0;
    while ((n = gzread(in, buf, sizeof buf)) > 0) std::fwrite(buf, 1, static_cast<size_t>(n), out);
    gzclose(in);
    std::fclose(out);
    // The LP files as the library writes them.
    plain_lp = stem + ".lp";
    gz_lp = stem + ".lp.gz";
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    ZLVLPptr lp = ZLVcreateprob(env, &status, "afiro");
    ASSERT_EQ(ZLVreadcopyprob(env, lp, gz_mps.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVwriteprob(env, lp, plain_lp.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVwriteprob(env, lp, gz_lp.c_str(), nullptr), 0);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  static void TearDownTestSuite() {
    for (const std::string *f : {&plain_mps, &plain_lp, &gz_lp}) std::remove(f->c_str());
  }

  // Sweeps every allocation of the read and the optimisation of one file;
  // returns the number of failure points.
  static int64_t sweep(const std::string &file) {
    SCOPED_TRACE(file);
    int64_t k = 1;
    for (; k < 100000; ++k) {
      SCOPED_TRACE("failing allocation " + std::to_string(k));
      zelvo_test::FailAllocator fa;
      int status = 0;
      ZLVENVptr env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &status);
      if (env == nullptr) {
        ADD_FAILURE() << "environment: " << status;
        break;
      }
      ZLVsetintparam(env, ZLVPARAM_Threads, 1);
      ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
      if (lp == nullptr) {
        ADD_FAILURE() << "problem: " << status;
        ZLVcloseZELVO(&env);
        break;
      }
      const Model empty = take_snapshot(env, lp);
      reference(file);
      // Allocation k counted from the start of the read.
      const int64_t target = fa.requests() + k;
      fa.set_fail_at(target);
      const int read = ZLVreadcopyprob(env, lp, file.c_str(), nullptr);
      const int64_t read_failures = fa.failures();
      fa.set_fail_at(0);
      bool done = false;
      if (read != 0) {
        EXPECT_GT(read_failures, 0) << "read failed with " << read << " and no failed allocation";
        EXPECT_GE(read, 1000) << "a read without its memory answered " << read;
        EXPECT_EQ(take_snapshot(env, lp), empty);
      } else {
        // A read that got round a failed allocation reads the whole model.
        EXPECT_EQ(take_snapshot(env, lp), reference(file));
        const int64_t left = target - fa.requests();  // allocations of the solve before the failing one
        if (left > 0) fa.set_fail_at(fa.requests() + left);
        const int opt = ZLVlpopt(env, lp);
        const bool failed = fa.failures() > read_failures;
        fa.set_fail_at(0);
        if (opt != 0) {
          EXPECT_TRUE(failed) << "solve failed with " << opt << " and no failed allocation";
          EXPECT_GE(opt, 1000) << "a solve without its memory answered " << opt;
          EXPECT_EQ(take_snapshot(env, lp), reference(file)) << "the model changed";
          // With its memory, the same problem solves right.
          EXPECT_EQ(ZLVlpopt(env, lp), 0);
        }
        done = fa.failures() == 0;
        // Solved, at once or after the failure: the known optimum.
        double obj = 0;
        EXPECT_EQ(ZLVgetstat(env, lp), 1);
        EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
        EXPECT_NEAR(obj, kAfiroOptimum, 1e-6 * std::fabs(kAfiroOptimum));
      }
      ZLVfreeprob(env, &lp);
      EXPECT_EQ(ZLVcloseZELVO(&env), 0);
      EXPECT_EQ(fa.live(), 0) << "blocks leaked";
      if (done || ::testing::Test::HasFatalFailure()) break;
      if (::testing::Test::HasFailure() && ++reported_runs > 20) break;
    }
    return k - 1;
  }

  // The model as a read with all its memory gives it.
  static const Model &reference(const std::string &file) {
    static std::map<std::string, Model> models;
    auto it = models.find(file);
    if (it != models.end()) return it->second;
    int status = 0;
    ZLVENVptr env = ZLVopenZELVO(&status);
    ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
    EXPECT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
    Model &m = models[file] = take_snapshot(env, lp);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return m;
  }

  static inline int reported_runs = 0;
  static std::string plain_mps, gz_mps, plain_lp, gz_lp;
};

std::string ReadSolveFailAlloc::plain_mps, ReadSolveFailAlloc::gz_mps, ReadSolveFailAlloc::plain_lp,
    ReadSolveFailAlloc::gz_lp;

TEST_F(ReadSolveFailAlloc, PlainMps) { EXPECT_GT(sweep(plain_mps), 50); }
TEST_F(ReadSolveFailAlloc, CompressedMps) { EXPECT_GT(sweep(gz_mps), 50); }
TEST_F(ReadSolveFailAlloc, PlainLp) { EXPECT_GT(sweep(plain_lp), 50); }
TEST_F(ReadSolveFailAlloc, CompressedLp) { EXPECT_GT(sweep(gz_lp), 50); }

}  // namespace
