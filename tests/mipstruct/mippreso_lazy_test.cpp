// Presolve restrictions for lazy constraints and callbacks, and their
// restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/runtime/message.h"

namespace {

// Neither callback does any work, because the tests that install them never start a solve. Being
// registered is enough to trigger the restriction.
int lazy_cb(ZLVCENVptr, void *, int, void *, int *) { return 0; }
int generic_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

// The expected log is built by joining these texts in this order, mostly under exact equality, so
// a change in spacing, line ends or message order fails the tests.
const char *kPresent = "Lazy constraint(s) or lazy constraint/branch callback is present.\n";
const char *kDual = "    Disabling dual reductions (ZLV_PARAM_REDUCE) in presolve.\n";
const char *kReform =
    "    Disabling presolve reductions that prevent crushing forms (ZLV_PARAM_PREREFORM).\n";

class MipPresoLazy : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    // The destination writes into the member log, so TearDown removes it with the same channel,
    // handle and function before the environment closes.
    message_addfuncdest(env, env_log_channel(env), &log, capture);
    lp = ZLVcreateprob(handle, &status, "lazy");
    ASSERT_EQ(status, 0);
    bruteforce::Mip m;
    m.obj = {1};
    m.lb = {0};
    m.ub = {1};
    m.ctype = "B";
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    message_delfuncdest(env, env_log_channel(env), &log, capture);
    ZLVcloseZELVO(&handle);
  }
  static void capture(void *h, const char *text) { *static_cast<std::string *>(h) += text; }
  // The start value -99 matches no setting used here, so a read that leaves v untouched shows up
  // as a failed comparison.
  int get(int id) {
    int32_t v = -99;
    zlvparams_get_int(env, id, &v);
    return v;
  }
  // Sets both parameters, restricts with the saved form and returns the
  // settings afterwards.
  std::pair<int, int> restrict(int reduce, int prereform, MipPresoLazySave *save) {
    EXPECT_EQ(zlvparams_set_int(env, ZLV_PARAM_REDUCE, reduce), 0);
    EXPECT_EQ(zlvparams_set_int(env, ZLV_PARAM_PREREFORM, prereform), 0);
    // Clearing after the parameters are set leaves only what the restriction itself prints.
    log.clear();
    mippreso_lazyrestrict_save(env, lp, save);
    return {get(ZLV_PARAM_REDUCE), get(ZLV_PARAM_PREREFORM)};
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  std::string log;
};

TEST_F(MipPresoLazy, NothingToHideChangesNothing) {
  MipPresoLazySave save{};
  EXPECT_EQ(restrict(3, 3, &save), std::make_pair(3, 3));
  EXPECT_EQ(log, "");
}

TEST_F(MipPresoLazy, LazyCallbackDropsDualReductionsAndRestoreUndoesIt) {
  ASSERT_EQ(ZLVsetlazyconstraintcallbackfunc(handle, lazy_cb, nullptr), 0);
  MipPresoLazySave save{};
  // Each parameter loses one bit: REDUCE goes from 3 to 1 by dropping bit 2, and PREREFORM from 3
  // to 2 by dropping bit 1.
  EXPECT_EQ(restrict(3, 3, &save), std::make_pair(1, 2));
  EXPECT_EQ(log, std::string(kPresent) + kDual + kReform);
  mippreso_lazyrestore(env, &save);
  EXPECT_EQ(get(ZLV_PARAM_REDUCE), 3);
  EXPECT_EQ(get(ZLV_PARAM_PREREFORM), 3);
  // A second restore has nothing left to put back.
  zlvparams_set_int(env, ZLV_PARAM_REDUCE, 0);
  // REDUCE was set to 0 in between, so a restore that wrote its saved value again would bring back
  // 3.
  mippreso_lazyrestore(env, &save);
  EXPECT_EQ(get(ZLV_PARAM_REDUCE), 0);
  // Primal reductions only and no crushing bit: nothing to say.
  EXPECT_EQ(restrict(1, 2, &save), std::make_pair(1, 2));
  EXPECT_EQ(log, "");
  // With only the dual bit set, REDUCE falls from 2 to 0. PREREFORM is already 0, so the kReform
  // line must be absent.
  EXPECT_EQ(restrict(2, 0, &save), std::make_pair(0, 0));
  EXPECT_EQ(log, std::string(kPresent) + kDual);
}

TEST_F(MipPresoLazy, BranchingContextOnlyClearsTheCrushingBit) {
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x80, generic_cb, nullptr), 0);
  MipPresoLazySave save{};
  // REDUCE keeps both bits here, so kDual is not expected in the log.
  EXPECT_EQ(restrict(3, 3, &save), std::make_pair(3, 2));
  EXPECT_EQ(log, std::string(kPresent) + kReform);
  // The candidate context hides constraints too.
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 0x20, generic_cb, nullptr), 0);
  // The helper sets both parameters afresh, so the earlier restriction needs no restore first.
  // PREREFORM starts at 1 and ends at 0.
  EXPECT_EQ(restrict(3, 1, &save), std::make_pair(1, 0));
  EXPECT_EQ(log, std::string(kPresent) + kDual + kReform);
}

TEST_F(MipPresoLazy, ReducedProblemWrittenWithLazyConstraintsKeepsDualReductionsOff) {
  // min x over a binary with the lazy row x >= 1: a dual reduction would
  // fix x at 0, which the lazy row forbids.
  const double rhs = 1;
  const char sense = 'G';
  const ZLVNNZ beg = 0;
  const int ind = 0;
  const double val = 1;
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 1, &rhs, &sense, &beg, &ind, &val, nullptr), 0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_REDUCE, 3), 0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PREREFORM, 3), 0);
  log.clear();
  const std::string file = ::testing::TempDir() + "lazy_reduced.lp";
  double off = 0;
  // The status is only shown if the log check fails. The written file is deleted at once, since
  // the test looks at the log and the parameters alone.
  const int st = ZLVpreslvwrite(handle, lp, file.c_str(), &off);
  std::remove(file.c_str());
  // A substring search is used because the whole call may log other text around the three
  // messages.
  EXPECT_NE(log.find(std::string(kPresent) + kDual + kReform), std::string::npos) << st << log;
  // The caller's settings come back.
  EXPECT_EQ(get(ZLV_PARAM_REDUCE), 3);
  EXPECT_EQ(get(ZLV_PARAM_PREREFORM), 3);
}

}  // namespace
