// What the LP callback learns about a running primal or dual simplex
// through the callback information query.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Seen {
  int origin = 0;
  int calls = 0;
  int bad_code = 0;    // status of a code the origin does not answer
  int wrong_code = 0;  // status of the other origin's objective code
  int status = 0;      // first failing status of an answered code
  int last_iter = -1;
  long long last_iter64 = -1;
  int feasible = -1;
  double objective = 0, pinf = -1, dinf = -1;
  void *problem = nullptr;
};

int info_cb(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *s = static_cast<Seen *>(handle);
  s->origin = wherefrom;
  ++s->calls;
  const bool primal = wherefrom == 1;
  auto note = [s](int rc) {
    if (rc != 0 && s->status == 0) s->status = rc;
  };
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, primal ? 1 : 2, &s->objective));
  double other = 0;
  s->wrong_code = ZLVgetcallbackinfo(env, cbdata, wherefrom, primal ? 2 : 1, &other);
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 3, &s->pinf));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 4, &s->dinf));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, primal ? 5 : 6, &s->feasible));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 7, &s->last_iter));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 20, &s->last_iter64));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 17, &s->problem));
  double t = 0;
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 19, &t));
  note(ZLVgetcallbackinfo(env, cbdata, wherefrom, 28, &t));
  int dummy = 0;
  s->bad_code = ZLVgetcallbackinfo(env, cbdata, wherefrom, 12, &dummy);
  return 0;
}

TEST(SimplexCallbackInfo, PrimalAndDualOriginsAnswerTheirCodes) {
  const std::string path = zelvo_test::data_path("netlib/afiro.mps.gz");
  for (int origin : {1, 2}) {
    SCOPED_TRACE(origin);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    // The callbacks name the caller's problem only when it is solved itself.
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, "afiro");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    Seen seen;
    ASSERT_EQ(ZLVsetlpcallbackfunc(env, info_cb, &seen), 0);
    ASSERT_EQ(origin == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    EXPECT_GT(seen.calls, 0);
    EXPECT_EQ(seen.origin, origin);
    EXPECT_EQ(seen.status, 0);
    EXPECT_EQ(seen.wrong_code, 1003);
    EXPECT_EQ(seen.bad_code, 1003);
    EXPECT_EQ(seen.problem, static_cast<void *>(lp));
    // The last call sees the final iteration count in both widths.
    EXPECT_EQ(seen.last_iter, ZLVgetitcnt(env, lp));
    EXPECT_EQ(seen.last_iter64, seen.last_iter);
    EXPECT_GE(seen.pinf, 0.0);
    EXPECT_GE(seen.dinf, 0.0);
    if (seen.feasible == 1) {
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
      EXPECT_NEAR(seen.objective, z, 1e-6 * std::fabs(z));
    }
    // A null data pointer has no records to answer from.
    double v = 0;
    EXPECT_EQ(ZLVgetcallbackinfo(env, nullptr, origin, 1, &v), 1006);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
