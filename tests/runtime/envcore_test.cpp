// The runtime's base record of the environment and its hooks into the
// environment layer, on real environments.
#include "zelvo/runtime/envcore.h"

#include <gtest/gtest.h>

#include <cstring>

#include "zelvo/env/env.h"

namespace {

struct EnvCoreTest : ::testing::Test {
  ZLVENV *env = nullptr;
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (env != nullptr) {
      EXPECT_EQ(ZLVcloseZELVO(&env), 0);
    }
  }
};

// The runtime reaches its base record by the record's address; that must be the
// address of the base the environment layer sees.
TEST_F(EnvCoreTest, BaseStartsAtTheRecordAndCarriesItsFields) {
  EXPECT_EQ(static_cast<void *>(envcore(env)), static_cast<void *>(static_cast<EnvCore *>(env)));
  EXPECT_EQ(envcore(env)->magic, ZLVENV_MAGIC);
  EXPECT_EQ(envcore(env)->self, env);
  EXPECT_EQ(env_error_channel(env), env->chnl_error);
  EXPECT_EQ(env_log_channel(nullptr), nullptr);
  int status = -1;
  ZLVENV *child = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(static_cast<void *>(envcore(child)), static_cast<void *>(static_cast<EnvCore *>(child)));
  env_unlink_child(env, &child);
}

// Parameter reads through the hooks answer what the parameter interface
// answers, including its errors.
TEST_F(EnvCoreTest, ParameterHooksReadTheEnvironmentsValues) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 3), 0);
  ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_WORKDIR, "/tmp/somewhere"), 0);
  int32_t v = -1;
  EXPECT_EQ(envcore_get_int(env, ZLV_PARAM_THREADS, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(envcore_int_or(env, ZLV_PARAM_THREADS, 7), 3);
  EXPECT_EQ(envcore_int_or(nullptr, ZLV_PARAM_THREADS, 7), 7);
  char text[ENV_PARAM_STR_SIZE] = {};
  EXPECT_EQ(envcore_get_str(env, ZLV_PARAM_WORKDIR, text), 0);
  EXPECT_STREQ(text, "/tmp/somewhere");
  // A string parameter read as an integer, and an unknown number, fail.
  EXPECT_NE(envcore_get_int(env, ZLV_PARAM_WORKDIR, &v), 0);
  EXPECT_NE(envcore_get_int(env, 999999, &v), 0);
  EXPECT_EQ(envcore_int_or(env, 999999, 7), 7);
}

TEST_F(EnvCoreTest, RootObjectRootAndHandleHooks) {
  int status = -1;
  ZLVENV *child = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  // The root walk answers as the environment layer's own.
  int level = -1, want = -2;
  EXPECT_EQ(envcore_root(child, &level), env);
  EXPECT_EQ(env_root(child, &want), env);
  EXPECT_EQ(level, want);
  EXPECT_EQ(envcore_root(env, &level), env);
  EXPECT_EQ(level, 0);
  ZLVLP *lp = ZLVcreateprob(env, &status, "p");
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(envcore_object_root(lp), env);
  EXPECT_EQ(envcore_inner(env), env);
  alignas(alignof(ZLVENV)) unsigned char raw[sizeof(ZLVENV)] = {};
  EXPECT_EQ(envcore_inner(reinterpret_cast<ZLVENV *>(raw)), nullptr);
  EXPECT_EQ(envcore_callbacks_set(env), 0);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  env_unlink_child(env, &child);
}

// A run installs its problem and thread count in the callback context and
// the second exchange gives the outer ones back; without a problem only the
// count moves.
TEST_F(EnvCoreTest, ContextRunExchangeGivesTheOuterRunBack) {
  ZLVLP *outer = env->cb_context.problem;
  const int32_t outer_threads = env->cb_context.threads;
  int dummy = 0;
  ZLVLP *p = reinterpret_cast<ZLVLP *>(&dummy);
  int32_t t = outer_threads + 5;
  envcore_exchange_context_run(env, &p, &t);
  EXPECT_EQ(env->cb_context.problem, reinterpret_cast<ZLVLP *>(&dummy));
  EXPECT_EQ(env->cb_context.threads, outer_threads + 5);
  EXPECT_EQ(p, outer);
  EXPECT_EQ(t, outer_threads);
  int32_t t2 = 9;
  envcore_exchange_context_run(env, nullptr, &t2);
  EXPECT_EQ(env->cb_context.problem, reinterpret_cast<ZLVLP *>(&dummy));
  EXPECT_EQ(env->cb_context.threads, 9);
  envcore_exchange_context_run(env, nullptr, &t2);
  envcore_exchange_context_run(env, &p, &t);
  EXPECT_EQ(env->cb_context.problem, outer);
  EXPECT_EQ(env->cb_context.threads, outer_threads);
}

}  // namespace
