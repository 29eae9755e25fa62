// Generic-callback context functions: their checks, the answers they give
// while no search records exist, and their refusal of a context outside
// its call.
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "apitest.h"
#include "support/support.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"

namespace {

class Context : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ctx = &env->inner->cb_context;
  }
  ZLVCALLBACKCONTEXTptr handle() { return reinterpret_cast<ZLVCALLBACKCONTEXTptr>(ctx); }
  // Runs body inside a call of context id on the environment's embedded
  // context, as an optimiser invokes one; the invocation's status.
  template <class Body>
  int in_call(int64_t id, Body body) {
    auto trampoline = [](ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) -> int {
      (*static_cast<Body *>(h))();
      return 0;
    };
    return callback_invoke_context(env->inner, ctx, id, trampoline, &body, 0, nullptr, nullptr, nullptr,
                                   nullptr, nullptr);
  }
  CallbackContext *ctx = nullptr;
};

TEST_F(Context, NullContext) {
  EXPECT_EQ(ZLVcallbackabort(nullptr), 1002);
  ZLVINT i = 0;
  EXPECT_EQ(ZLVcallbackgetinfoint(nullptr, 0, &i), 1004);
  EXPECT_EQ(ZLVcallbackprunenode(nullptr), 1002);
  EXPECT_EQ(ZLVLcallbackmakebranch(nullptr, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 0.0, nullptr),
            1002);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(Context, InformationCodes) {
  ctx->threads = 3;
  EXPECT_EQ(in_call(64, [&] {
              ZLVINT i = -1;
              EXPECT_EQ(ZLVcallbackgetinfoint(handle(), 5, &i), 0);
              EXPECT_EQ(i, 3);
              EXPECT_EQ(ZLVcallbackgetinfoint(handle(), 1, &i), 0);  // no search state: 0 nodes
              EXPECT_EQ(i, 0);
              EXPECT_EQ(ZLVcallbackgetinfoint(handle(), 7, &i), 1003);  // time has no int form
              double t = -1;
              EXPECT_EQ(ZLVcallbackgetinfodbl(handle(), 7, &t), 0);
              EXPECT_GE(t, 0.0);
              ZLVLONG l = 0;
              EXPECT_EQ(ZLVcallbackgetinfolong(handle(), 11, &l), 1003);  // int form only
              EXPECT_EQ(ZLVcallbackgetinfolong(handle(), 99, &l), 1003);
            }),
            0);
  EXPECT_EQ(in_call(2, [&] {
              ZLVINT i = -1;
              EXPECT_EQ(ZLVScallbackgetinfoint(handle(), 1, &i), 1811);
            }),
            0);
  EXPECT_TRUE(errors.lines.empty());  // the information queries are silent
}

TEST_F(Context, SilentAndReportedFailures) {
  EXPECT_EQ(in_call(64, [&] {
              int flag = 0;
              EXPECT_EQ(ZLVcallbackcandidateispoint(handle(), &flag), 1811);
              EXPECT_EQ(ZLVcallbackcandidateispoint(handle(), nullptr), 1004);
              EXPECT_EQ(ZLVcallbackexitcutloop(handle()), 1811);
              EXPECT_TRUE(errors.lines.empty());

              EXPECT_EQ(ZLVcallbackaddusercuts(handle(), 1, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr),
                        1003);
              ASSERT_EQ(errors.lines.size(), 1u);
              EXPECT_EQ(errors.lines[0].rfind("ZELVO Error  1003: ", 0), 0u);
              errors.lines.clear();
              EXPECT_EQ(ZLVcallbackrejectcandidate(handle(), -2, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
                        1003);
              EXPECT_EQ(errors.lines.size(), 1u);
              // A negative nonzero count is refused even without rows, before
              // the context is looked at.
              EXPECT_EQ(ZLVcallbackrejectcandidate(handle(), 0, -1, nullptr, nullptr, nullptr, nullptr, nullptr),
                        1003);
              EXPECT_EQ(ZLVLcallbackrejectcandidatelocal(handle(), 0, -1, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr),
                        1003);
              EXPECT_EQ(errors.lines.size(), 3u);
            }),
            0);
}

// Every context export answers 1811, silently and without reading the
// context, for a context outside a call under way on the calling thread:
// after its call, and from another thread during one.
TEST_F(Context, OutsideItsCallEveryExportAnswers1811) {
  ctx->threads = 3;
  auto all = [&](std::vector<int> *out) {
    ZLVCALLBACKCONTEXTptr c = handle();
    ZLVINT i = 0;
    ZLVLONG l = 0;
    double d = 0, x[1] = {0};
    int flag = 0, ind[1] = {0};
    ZLVLCNT id = 0;
    *out = {ZLVcallbackgetinfoint(c, 5, &i),
            ZLVLcallbackgetinfolong(c, 5, &l),
            ZLVScallbackgetinfodbl(c, 7, &d),
            ZLVcallbackcandidateispoint(c, &flag),
            ZLVcallbackgetcandidatepoint(c, x, 0, 0, &d),
            ZLVcallbackgetincumbent(c, x, 0, 0, &d),
            ZLVcallbackgetrelaxationpoint(c, x, 0, 0, &d),
            ZLVcallbackgetgloballb(c, x, 0, 0),
            ZLVcallbackrejectcandidate(c, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
            ZLVcallbackaddusercuts(c, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            ZLVLcallbackmakebranch(c, 0, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0.0, &id),
            ZLVcallbackprunenode(c),
            ZLVcallbackpostheursoln(c, 1, ind, x, 0.0, 0),
            ZLVcallbackexitcutloop(c),
            ZLVcallbackabort(c)};
  };
  std::vector<int> after, other;
  EXPECT_EQ(in_call(64, [&] {
              std::thread t([&] { all(&other); });
              t.join();
            }),
            0);
  all(&after);
  for (const auto *v : {&after, &other}) {
    ASSERT_EQ(v->size(), 15u);
    for (size_t k = 0; k < v->size(); ++k) EXPECT_EQ((*v)[k], 1811) << "export " << k;
  }
  EXPECT_EQ(ctx->abort, 0);
  EXPECT_TRUE(errors.lines.empty());
}

// Contexts kept from every call of a 4-thread MIP solve, the workers'
// among them (their environments are gone after the solve), answer 1811
// when queried afterwards.
TEST(ContextKept, AfterTheSolveContextsOfEveryThreadAnswer1811) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "kept");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/stein27.mps.gz").c_str(), nullptr), 0);
  struct Kept {
    std::mutex lock;
    std::vector<ZLVCALLBACKCONTEXTptr> contexts;
    int inside = 0, calls = 0;
  } kept;
  auto cb = [](ZLVCALLBACKCONTEXTptr c, ZLVLONG, void *h) -> int {
    auto *k = static_cast<Kept *>(h);
    ZLVINT thread = -1;
    const int r = ZLVcallbackgetinfoint(c, 0, &thread);
    const std::lock_guard<std::mutex> hold(k->lock);
    ++k->calls;
    if (r == 0) ++k->inside;
    bool seen = false;
    for (auto *q : k->contexts) seen = seen || q == c;
    if (!seen) k->contexts.push_back(c);
    return 0;
  };
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 2 | 4 | 8 | 16 | 32 | 64 | 128, cb, &kept), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), ZLV_STAT_MIP_OPTIMAL);
  EXPECT_GT(kept.calls, 0);
  EXPECT_EQ(kept.inside, kept.calls);  // inside their calls the queries answer
  EXPECT_GT(kept.contexts.size(), 1u);  // the workers' contexts are among them
  for (ZLVCALLBACKCONTEXTptr c : kept.contexts) {
    ZLVINT v = -1;
    EXPECT_EQ(ZLVcallbackgetinfoint(c, 1, &v), 1811);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(ZLVcallbackabort(c), 1811);
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST_F(Context, AbortSetsTheFlag) {
  EXPECT_EQ(in_call(64, [&] {
              EXPECT_EQ(ZLVcallbackabort(handle()), 0);
              EXPECT_EQ(ctx->abort, 1);
            }),
            13);
  ctx->abort = 0;
}

// User cuts are checked row by row as they are posted: a failing row ends
// the call with its code and the rows before it stay posted.
TEST_F(Context, UserCutsBeforeAFailingRowStayPosted) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "cuts");
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVnewcols(env, lp, 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVcompletelp(env, lp), 0);
  struct Case {
    char second_sense;
    int second_col;
    double second_val;
    int code;
  } cases[] = {{'X', 1, 1.0, 1003}, {'L', 2, 1.0, 1200}, {'L', 1, NAN, 1003}, {'G', 1, 1.0, 0}};
  for (const Case &t : cases) {
    SCOPED_TRACE(t.code);
    RelaxationRecord rec{};
    const double rhs[3] = {1, 1, 1};
    const char sense[3] = {'L', t.second_sense, 'L'};
    const ZLVNNZ beg[3] = {0, 1, 2};
    const int ind[3] = {0, t.second_col, 1};
    const double val[3] = {1, t.second_val, 1};
    const int purge[3] = {0, 0, 0}, local[3] = {0, 0, 0};
    auto body = [&] {
      EXPECT_EQ(ZLVcallbackaddusercuts(handle(), 3, 3, rhs, sense, beg, ind, val, purge, local), t.code);
    };
    auto trampoline = [](ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) -> int {
      (*static_cast<decltype(body) *>(h))();
      return 0;
    };
    EXPECT_EQ(callback_invoke_context(env->inner, ctx, 64, trampoline, &body, 0, lp, nullptr, nullptr, &rec,
                                      nullptr),
              0);
    EXPECT_EQ(rec.user_cuts.count, t.code == 0 ? 3 : 1);
    callback_free_relaxation_lists_untimed(env->inner, &rec);
  }
  errors.lines.clear();
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
}

}  // namespace
