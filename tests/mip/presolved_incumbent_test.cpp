// The legacy incumbent callback on a MIP that presolve removes entirely:
// the point presolve completes from its records is shown to the callback,
// which may accept it, reject it or fail, before it becomes the incumbent.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

struct Seen {
  int answer = 1;  // the feasible flag the callback leaves
  int result = 0;  // what the callback returns
  int calls = 0, where = 0;
  double objective = 0;
  std::vector<double> x;
};

int incumbent(ZLVCENVptr, void *, int where, void *h, double objective, double *x, int *feasible, int *action) {
  auto *s = static_cast<Seen *>(h);
  ++s->calls;
  s->where = where;
  s->objective = objective;
  s->x.assign(x, x + 3);
  *feasible = s->answer;
  *action = 0;
  return s->result;
}

// max x0 + 2 x1 + 3 x2 with x0 + x1 + x2 <= 2 over binaries, x2 fixed at 1
// by its bounds: presolve leaves nothing to search and completes the
// optimum (0, 1, 1) of value 5.
class PresolvedIncumbent : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_EQ(st, 0);
  }
  // A fresh problem: a solved one is not optimised again.
  void load() {
    int st = 0;
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    lp = ZLVcreateprob(env, &st, "presolved");
    ASSERT_EQ(st, 0);
    const double obj[3] = {1, 2, 3}, lb[3] = {0, 0, 1}, ub[3] = {1, 1, 1}, rhs = 2, val[3] = {1, 1, 1};
    const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
    ASSERT_EQ(ZLVcopylp(env, lp, 3, 1, -1, obj, &rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
    ASSERT_EQ(ZLVcopyctype(env, lp, "BBB"), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

TEST_F(PresolvedIncumbent, CallbackJudgesThePointPresolveCompleted) {
  struct Case {
    const char *name;
    int answer, result, reduced;
    int mipopt, stat;  // expected
  };
  const Case cases[] = {
      {"accepted", 1, 0, 1, 0, 101},
      {"accepted, model space", 1, 0, 0, 0, 101},
      {"rejected", 0, 0, 1, 0, 103},
      {"callback fails", 1, 7, 1, 1006, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load();
    Seen s;
    s.answer = c.answer;
    s.result = c.result;
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_MIPCBREDLP, c.reduced), 0);
    ASSERT_EQ(ZLVsetincumbentcallbackfunc(env, incumbent, &s), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), c.mipopt);
    EXPECT_EQ(ZLVgetnodecnt(env, lp), 0);  // no search ran
    ASSERT_EQ(s.calls, 1);
    EXPECT_EQ(s.where, 111);
    EXPECT_DOUBLE_EQ(s.objective, 5);
    EXPECT_EQ(s.x, (std::vector<double>{0, 1, 1}));
    if (c.stat < 0) continue;
    EXPECT_EQ(ZLVgetstat(env, lp), c.stat);
    double z = 0;
    if (c.stat == 101) {
      ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
      EXPECT_DOUBLE_EQ(z, 5);
    } else {
      EXPECT_NE(ZLVgetobjval(env, lp, &z), 0);
    }
  }
}

}  // namespace
