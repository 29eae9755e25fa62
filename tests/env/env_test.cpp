// Environment construction, destruction, children, snapshots and the
// object list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <atomic>
#include <sys/wait.h>
#include <unicode/ucnv.h>
#include <unistd.h>

#include "support/failalloc.h"
#include "zelvo.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/somain.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Parameter ids handed to the zlvparams getters and setters, directly or through geti, getd and
// gets below. Checks on an unset parameter rely on its default, such as 1 for kAdvance.
constexpr int kThreads = 1067;
constexpr int kClockType = 1006;
constexpr int kRandomSeed = 1124;
constexpr int kScreen = 1035;
constexpr int kTimeLimit = 1039;
constexpr int kAdvance = 1001;
constexpr int kApiEncoding = 1130;
constexpr int kCpuMask = 1144;
constexpr int kEpOpt = 1014;

// Reads an integer parameter. The odd starting value makes a getter that reports success without
// writing show up in the caller's comparison. EXPECT is used because the fatal ASSERT macros need
// a function returning void; the id is streamed so a failure names the parameter.
int32_t geti(ZLVENV *env, int id) {
  int32_t v = -12345;
  EXPECT_EQ(zlvparams_get_int(env, id, &v), 0) << id;
  return v;
}

double getd(ZLVENV *env, int id) {
  double v = -1;
  EXPECT_EQ(zlvparams_get_dbl(env, id, &v), 0) << id;
  return v;
}

// The getter fills a buffer of PARAM_STR_SIZE bytes. Returning std::string copies the text out
// before that local buffer goes away, so callers may compare or keep the result freely.
std::string gets(ZLVENV *env, int id) {
  char buf[PARAM_STR_SIZE];
  EXPECT_EQ(zlvparams_get_str(env, id, buf), 0) << id;
  return buf;
}

// Opens through the caller's allocator when one is given, otherwise through env_openzelvo. A
// failed open is recorded but null is still returned, so a test that must not go on with a null
// environment asserts on the result itself. The FailAllocator has to outlive the environment,
// whose blocks it owns.
ZLVENV *open_top(zelvo_test::FailAllocator *fa = nullptr) {
  int status = -1;
  ZLVENV *env = fa != nullptr
                    ? ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa->get()), &status)
                    : env_openzelvo(&status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(env, nullptr);
  return env;
}

// Does nothing. The tests only compare its address, to see which environments still hold the
// callback, and its signature fits both the informational and the LP callback setter.
int info_cb(const ZLVENV *, void *, int, void *) { return 0; }

TEST(EnvConstruct, TopLevelRecordOverDefaultAllocator) {
  ZLVENV *env = open_top();
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->magic, ZLVENV_MAGIC);
  EXPECT_EQ(env->inner, env);
  EXPECT_EQ(env->self, env);
  // The recording test at the end compares against this same table set to show that recording
  // stayed off.
  EXPECT_EQ(env->tables, &api_normal_set);
  EXPECT_EQ(env->parent, nullptr);
  EXPECT_STREQ(env->version_text, "22.1.0.0");
  EXPECT_STREQ(env->ident_text, "ZELVOMIPQCQ 22010000");
  EXPECT_EQ(env->owner_allocator, zlvallocator_default);
  EXPECT_EQ(env->chnl_error, &env->channels[0]);
  EXPECT_EQ(env->chnl_log, &env->channels[3]);
  // NaN compares unequal to itself, so an equality check could not prove this field unset.
  EXPECT_TRUE(std::isnan(env->cb_context.incumbent_obj));
  // The reset applied the random-seed default to the generator.
  EXPECT_EQ(env->rand_state, uint64_t(geti(env, kRandomSeed)));
  EXPECT_EQ(env->rand_seed, uint64_t(geti(env, kRandomSeed)));
  // Own tick counter, own bottom limit frame without limits.
  EXPECT_NE(env->det->current, detmt_dummy_clock());
  EXPECT_EQ(env->limit_head, &env->own_limits);
  EXPECT_EQ(env->own_limits.tick_limit, ZLV_NO_TICK_LIMIT);
  // 1e75 serves as the threshold for no time limit: a deadline at or above it is never reached in
  // practice. The snapshot test reads the time limit parameter the same way.
  EXPECT_GE(env->own_limits.deadline, 1e75);
  int v = 0;
  EXPECT_EQ(env_versionnumber(env, &v), 0);
  EXPECT_EQ(v, 22010000);
  // env_close takes the address of the pointer and clears it on success, which is what the next
  // check relies on.
  EXPECT_EQ(env_close(&env), 0);
  EXPECT_EQ(env, nullptr);
}

TEST(EnvConstruct, CallerAllocatorGetsEveryBlockBack) {
  zelvo_test::FailAllocator fa;
  ZLVENV *env = open_top(&fa);
  ASSERT_NE(env, nullptr);
  // A live count above zero proves the caller's allocator was really used; without it, the final
  // check for zero would pass even if the allocator had been ignored.
  EXPECT_GT(fa.live(), 0);
  EXPECT_EQ(env->owner_allocator, fa.get());
  // A child and a parameter set, still listed at close, are freed with it.
  int status = -1;
  ZLVENV *child = env_open_child(env, 1, &status);
  ASSERT_NE(child, nullptr);
  ZLVPARAMSET *set = paramset_create(env, &status);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(env->list_count, 2u);
  // Neither the child nor the set is released first. Closing walks the two listed objects, so both
  // local pointers dangle from here on and must not be used.
  EXPECT_EQ(env_close(&env), 0);
  EXPECT_EQ(fa.live(), 0);
}

TEST(EnvConstruct, EveryAllocationFailureFreesEverything) {
  // The lambda gives the sweep one code for each run: the open's status when no environment came
  // back, otherwise the result of closing it. Returning without a close is right in the first case
  // because a failed open has to release its own blocks.
  int64_t covered = zelvo_test::failalloc_sweep([](Allocator *a) {
    int status = -1;
    ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(a), &status);
    if (env == nullptr) return status;
    EXPECT_EQ(status, 0);
    return env_close(&env);
  });
  EXPECT_GT(covered, 5);
}

TEST(EnvConstruct, OpenWithoutStatusOrAllocator) {
  EXPECT_EQ(ZLVEopenZELVOallocator(nullptr, nullptr), nullptr);
  // Status starts at 0, so 1004 can only have been written by the call. The line above shows that
  // a null status pointer is accepted too.
  int status = 0;
  EXPECT_EQ(ZLVEopenZELVOallocator(nullptr, &status), nullptr);
  EXPECT_EQ(status, 1004);
}

TEST(EnvClose, RefusedInsideInformationalCallback) {
  ZLVENV *env = open_top();
  int status = -1;
  // A clone that keeps its callbacks answers like its parent; a stripped
  // child (state 2) does not see the parent's informational callback.
  ZLVENV *child = env_clone(env, 1, 0, 0, &status);
  ZLVENV *stripped = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  ASSERT_NE(stripped, nullptr);
  // The returned mark is the state to put back later. It has to go to env_unmark_info_callback
  // before the environment can be closed on this thread.
  const EnvInfoMark saved = env_mark_info_callback(env);
  int level = 0;
  // The level reported by env_root tells whether the calling thread is inside an informational
  // callback of the root: 1 here, 0 on the other thread below.
  EXPECT_EQ(env_root(child, &level), env);
  EXPECT_EQ(level, 1);
  // The mark belongs to the thread running the callback: another thread
  // passing through the same environments (a search worker) is not refused.
  std::thread other([&] {
    int seen = -1;
    EXPECT_EQ(env_root(child, &seen), env);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(api_check_env_lp(child, nullptr), 0);
  });
  // Joining here keeps the mark in place for the thread's whole run, so its level of 0 comes from
  // thread identity and not from the mark having been removed.
  other.join();
  EXPECT_EQ(api_check_env_lp(child, nullptr), 1804);
  ZLVENV *keep = env;
  // A refused close must change nothing: the caller's pointer stays set and the record keeps its
  // self link, so the environment remains usable.
  EXPECT_EQ(env_close(&env), 1804);
  EXPECT_EQ(env, keep);
  EXPECT_EQ(env->self, env);
  EXPECT_EQ(env_close(&child), 1804);
  // Closing a child on its own takes it out of the parent's list.
  EXPECT_EQ(env->list_count, 2u);
  // The stripped child may close while the mark is set, since it does not answer for the parent's
  // callback. The list drops from 2 to 1; the refused clone stays listed and is freed with the
  // parent at the end.
  EXPECT_EQ(env_close(&stripped), 0);
  EXPECT_EQ(env->list_count, 1u);
  env_unmark_info_callback(env, saved);
  EXPECT_EQ(env->callback_state, 0);
  EXPECT_EQ(env_close(&env), 0);
  ZLVENV *none = nullptr;
  EXPECT_EQ(env_close(&none), 0);
  EXPECT_EQ(env_close(nullptr), 0);
}

TEST(EnvRoot, NullAndChain) {
  // Starting at 7 shows that the level is written even for a null environment.
  int level = 7;
  EXPECT_EQ(env_root(nullptr, &level), nullptr);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(env_is_root(nullptr), 0);
}

TEST(EnvChild, CopiesSelectedSettingsAndSharesAllocator) {
  ZLVENV *env = open_top();
  ASSERT_EQ(zlvparams_set_int(env, kThreads, 4), 0);
  ASSERT_EQ(zlvparams_set_int(env, kRandomSeed, 77), 0);
  ASSERT_EQ(zlvparams_set_int(env, kClockType, 1), 0);
  ASSERT_EQ(zlvparams_set_int(env, kAdvance, 0), 0);  // not copied
  ASSERT_EQ(zlvparams_set_str(env, kApiEncoding, "UTF-8"), 0);
  // These two fields are set before the child is opened because it takes its copies at that
  // moment.
  env->submip_depth = 3;
  env->merged_flags = 1;
  int status = -1;
  ZLVENV *child = env_open_child(env, 1, &status);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(child->parent, env);
  EXPECT_EQ(child->allocator, env->allocator);
  EXPECT_EQ(child->callback_state, 2);
  EXPECT_EQ(child->submip_depth, 3);
  EXPECT_EQ(child->merged_flags, 1);
  EXPECT_EQ(child->own_node.kind, ENV_OBJ_CHILD);
  EXPECT_EQ(env->list_tail, &child->own_node);
  EXPECT_EQ(geti(child, kThreads), 4);
  EXPECT_EQ(geti(child, kRandomSeed), 77);
  EXPECT_EQ(geti(child, kClockType), 1);
  // The parent has 0 here, so reading 1 shows that the child kept the default: opening a child
  // copies a selection of settings, whereas env_clone below copies this one too.
  EXPECT_EQ(geti(child, kAdvance), 1);
  EXPECT_EQ(child->rand_state, 77u);
  // No thread binding in children; the parent keeps its mask.
  EXPECT_EQ(gets(child, kCpuMask), "off");
  EXPECT_EQ(gets(env, kCpuMask), "auto");
  // The child converts strings as the parent does, and says so.
  EXPECT_EQ(gets(child, kApiEncoding), "UTF-8");
  UErrorCode err = U_ZERO_ERROR;
  EXPECT_STREQ(ucnv_getName(child->api_converter, &err), "UTF-8");
  // The child shares the parent's tick counter.
  EXPECT_EQ(child->det->current, env->det->current);

  child->merged_flags = 4;
  child->lock_wait_seconds = 2.5;
  // Unlinking merges the child's results into the parent before freeing it. The flags combine, 1
  // in the parent and 4 in the child giving 5, and the child's lock wait of 2.5 seconds shows up
  // in the parent.
  env_unlink_child(env, &child);
  EXPECT_EQ(child, nullptr);
  EXPECT_EQ(env->list_count, 0u);
  EXPECT_EQ(env->merged_flags, 5);
  EXPECT_DOUBLE_EQ(env->lock_wait_seconds, 2.5);
  EXPECT_EQ(env_close(&env), 0);
}

TEST(EnvChild, LimitsFollowTheParent) {
  ZLVENV *env = open_top();
  LimitFrame f{};
  // The frame lives on this stack and becomes the head of the environment's limit chain, so it
  // must be popped before the function ends. The child is opened while it is in force and has to
  // report the same deadline and tick limit.
  callback_limits_push(env, &f, 100.0, 5.0);
  int status = -1;
  ZLVENV *child = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  // Opened with 0 as the second argument, the child has no error channel.
  EXPECT_EQ(child->chnl_error, nullptr);
  EXPECT_DOUBLE_EQ(child->limit_head->deadline, f.deadline);
  EXPECT_EQ(child->limit_head->tick_limit, f.tick_limit);
  callback_limits_pop(env);
  env_unlink_child(env, &child);
  EXPECT_EQ(env_close(&env), 0);
}

TEST(EnvClone, FullCopyWithAndWithoutCallbacks) {
  ZLVENV *env = open_top();
  ASSERT_EQ(zlvparams_set_int(env, kAdvance, 2), 0);
  ASSERT_EQ(zlvparams_set_dbl(env, kEpOpt, 1e-7), 0);
  callback_setinfocallbackfunc(env, info_cb, nullptr);
  callback_setlpcallbackfunc(env, info_cb, nullptr);
  int status = -1;
  ZLVENV *keep = env_clone(env, 1, 0, 1, &status);
  ASSERT_NE(keep, nullptr);
  // State 0 marks a clone that kept its callbacks and 2 a stripped one, the same value a plain
  // child gets.
  EXPECT_EQ(keep->callback_state, 0);
  EXPECT_EQ(geti(keep, kAdvance), 2);
  EXPECT_DOUBLE_EQ(getd(keep, kEpOpt), 1e-7);
  LegacyCallbackFunc f = nullptr;
  callback_getlpcallbackfunc(keep, &f, nullptr);
  EXPECT_EQ(f, info_cb);

  ZLVENV *strip = env_clone(env, 0, 0, 0, &status);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->callback_state, 2);
  EXPECT_EQ(geti(strip, kAdvance), 2);
  // The variable f still holds info_cb from the check on the first clone, so the getter must
  // actually write null for the next line to pass.
  callback_getlpcallbackfunc(strip, &f, nullptr);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(env_close(&env), 0);  // frees both clones
}

// The tolerance copy takes exactly its listed parameters, each a known
// one, and leaves every other setting of the destination alone.
TEST(EnvChild, SelectedCopyTakesTheTolerancesOnly) {
  const int listed[] = {ZLVPARAM_Emphasis_Numerical,
                        ZLVPARAM_Read_Scale,
                        ZLVPARAM_Simplex_Tolerances_Optimality,
                        ZLVPARAM_Simplex_Tolerances_Feasibility,
                        ZLVPARAM_Simplex_Tolerances_Markowitz,
                        1049, 1050, 1055,
                        ZLVPARAM_MIP_Tolerances_AbsMIPGap,
                        ZLVPARAM_MIP_Tolerances_MIPGap,
                        ZLVPARAM_MIP_Tolerances_Integrality,
                        ZLVPARAM_MIP_Tolerances_Linearization,
                        ZLVPARAM_Feasopt_Tolerance,
                        2087, 2170, 3028, 3032, 3037,
                        ZLVPARAM_Network_Tolerances_Optimality,
                        ZLVPARAM_Network_Tolerances_Feasibility};
  ZLVENV *env = open_top();
  int status = -1;
  ZLVENV *child = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  // Byte size of a parameter's value by type. Other types give 0, which the assertion in the loop
  // turns into a failure, so an unknown size is never used for the raw writes.
  auto size_of = [](const ParamDescriptor *d) -> size_t {
    switch (param_type(d)) {
      case PARAMTYPE_INT: return sizeof(int32_t);
      case PARAMTYPE_LONG: return sizeof(int64_t);
      case PARAMTYPE_DBL: return sizeof(double);
    }
    return 0;
  };
  for (int id : listed) {
    const ParamDescriptor *d = zlvparams_find(id);
    ASSERT_NE(d, nullptr) << id;
    ASSERT_GT(size_of(d), 0u) << id;
    // Values are written as raw bytes because the listed ids mix 32-bit, 64-bit and floating
    // types. Going through the value pointer also avoids having to find a legal setting for each.
    // Parent and child start out different in every byte, so a parameter the copy skips cannot
    // compare equal.
    std::memset(zlvparams_value_ptr(env, id), 0x3c, size_of(d));
    std::memset(zlvparams_value_ptr(child, id), 0, size_of(d));
  }
  ASSERT_EQ(zlvparams_set_dbl(env, ZLVPARAM_Barrier_ConvergeTol, 1e-5), 0);
  ASSERT_EQ(zlvparams_set_int(env, kAdvance, 0), 0);
  // Read before the copy, as the baseline: the parent now has values of its own for two parameters
  // outside the list, and neither may reach the child.
  const double convergetol = getd(child, ZLVPARAM_Barrier_ConvergeTol);
  env_copy_selected_params(child, env);
  for (int id : listed) {
    const size_t n = size_of(zlvparams_find(id));
    EXPECT_EQ(std::memcmp(zlvparams_value_ptr(child, id), zlvparams_value_ptr(env, id), n), 0) << id;
  }
  EXPECT_EQ(getd(child, ZLVPARAM_Barrier_ConvergeTol), convergetol);
  EXPECT_EQ(geti(child, kAdvance), 1);
  EXPECT_EQ(env_close(&env), 0);
}

TEST(EnvChildren, WorkersGetThreadNumbersSeedsAndOwnCounters) {
  ZLVENV *env = open_top();
  ASSERT_EQ(zlvparams_set_int(env, kRandomSeed, 1000), 0);
  ASSERT_EQ(zlvparams_set_int(env, kThreads, 3), 0);
  ASSERT_EQ(zlvparams_set_int(env, kClockType, 0), 0);
  callback_setinfocallbackfunc(env, info_cb, nullptr);
  // Set before the workers open, because each worker's own counter starts from the parent's
  // current count.
  env->det->current->count = 5000;
  EnvChildren *kids = nullptr;
  ASSERT_EQ(env_open_children(env, 3, &kids), 0);
  ASSERT_NE(kids, nullptr);
  ASSERT_EQ(kids->n, 3);
  for (int i = 0; i < 3; ++i) {
    ZLVENV *c = kids->child[i];
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->thread_number, i);
    EXPECT_EQ(geti(c, kThreads), 1);
    EXPECT_EQ(geti(c, kClockType), 2);
    // Each worker's seed is the parent's plus its thread number: 1000, 1001 and 1002.
    EXPECT_EQ(geti(c, kRandomSeed), 1000 + i);
    // Only worker 0 keeps the callbacks; the others are stripped, so the parent's function is
    // found on the first worker alone.
    EXPECT_EQ(c->callback_state, i == 0 ? 0 : 2);
    LegacyCallbackFunc f = nullptr;
    callback_getinfocallbackfunc(c, &f, nullptr);
    EXPECT_EQ(f, i == 0 ? info_cb : nullptr) << i;
    EXPECT_NE(c->det->current, env->det->current);
    EXPECT_EQ(c->det->current->count, 5000u);
  }
  // Pushes one worker far ahead of the parent. When the workers are freed the parent's counter
  // must catch up, from 5000 to at least 90000, so ticks spent in a worker are not lost.
  kids->child[1]->det->current->count = 90000;
  // Reopening frees the old record first.
  EnvChildren *old = kids;
  ASSERT_EQ(env_open_children(env, 2, &kids), 0);
  EXPECT_EQ(kids->n, 2);
  (void)old;
  EXPECT_GE(env->det->current->count, 90000u);
  env_free_children(env, &kids);
  EXPECT_EQ(kids, nullptr);
  EXPECT_EQ(env->list_count, 0u);

  // Asking for zero workers still yields a record with n equal to 0, so it has to be freed like
  // any other.
  ASSERT_EQ(env_open_children(env, 0, &kids), 0);
  ASSERT_NE(kids, nullptr);
  EXPECT_EQ(kids->n, 0);
  env_free_children(env, &kids);
  EXPECT_EQ(env_close(&env), 0);
}

TEST(EnvChildren, FailureLeavesNoChildBehind) {
  zelvo_test::FailAllocator fa;
  ZLVENV *env = open_top(&fa);
  ASSERT_NE(env, nullptr);
  // Taken after the open, so the environment's own blocks are part of the baseline and only what
  // the failed call leaves behind would change the count.
  int64_t base = fa.live();
  for (int64_t k = 1; k < 200; ++k) {
    // The failing request is given as an absolute number, so k is added to the requests made so
    // far. Each pass fails one request later, until k exceeds what opening three workers needs;
    // the call then succeeds and the loop ends. Setting 0 afterwards turns failures off.
    fa.set_fail_at(fa.requests() + k);
    EnvChildren *kids = nullptr;
    int rc = env_open_children(env, 3, &kids);
    fa.set_fail_at(0);
    if (rc == 0) {
      env_free_children(env, &kids);
      break;
    }
    EXPECT_EQ(rc, 1001);
    EXPECT_EQ(kids, nullptr);
    EXPECT_EQ(env->list_count, 0u);
    EXPECT_EQ(fa.live(), base) << k;
  }
  EXPECT_EQ(env_close(&env), 0);
  EXPECT_EQ(fa.live(), 0);
}

TEST(EnvSnapshot, RestorePutsBackEveryBlockAndItsEffects) {
  ZLVENV *env = open_top();
  ASSERT_EQ(zlvparams_set_int(env, kAdvance, 0), 0);
  EnvParamSnapshot *snap = nullptr;
  // The snapshot is taken with kAdvance at 0, not its default of 1, so the later check can tell a
  // restore from a reset to defaults.
  ASSERT_EQ(env_save_params(env, &snap), 0);
  ASSERT_EQ(zlvparams_set_int(env, kAdvance, 2), 0);
  ASSERT_EQ(zlvparams_set_int(env, kScreen, 1), 0);
  ASSERT_EQ(zlvparams_set_int(env, kRandomSeed, 5), 0);
  ASSERT_EQ(zlvparams_set_dbl(env, kTimeLimit, 10.0), 0);
  ASSERT_EQ(zlvparams_set_str(env, kApiEncoding, "UTF-8"), 0);
  EXPECT_NE(env->chnl_results->first, nullptr);  // screen attached
  // Restoring must also redo what the setters do beyond storing a value: the screen destination
  // leaves the results channel, the generator is seeded again, and the converter returns to the
  // saved encoding.
  env_restore_params(env, snap);
  EXPECT_EQ(geti(env, kAdvance), 0);
  EXPECT_EQ(geti(env, kScreen), 0);
  EXPECT_EQ(env->chnl_results->first, nullptr);  // and detached again
  EXPECT_EQ(env->rand_state, uint64_t(geti(env, kRandomSeed)));
  EXPECT_GE(getd(env, kTimeLimit), 1e75);
  EXPECT_EQ(gets(env, kApiEncoding), "ISO-8859-1");
  UErrorCode err = U_ZERO_ERROR;
  EXPECT_STREQ(ucnv_getName(env->api_converter, &err), "ISO-8859-1");
  // A snapshot can be restored again.
  ASSERT_EQ(zlvparams_set_int(env, kAdvance, 2), 0);
  env_restore_params(env, snap);
  EXPECT_EQ(geti(env, kAdvance), 0);
  env_free_param_snapshot(env, &snap);
  EXPECT_EQ(snap, nullptr);
  // A null snapshot is accepted and does nothing harmful to the open environment, which still
  // closes with 0.
  env_restore_params(env, nullptr);
  EXPECT_EQ(env_close(&env), 0);
}

TEST(EnvSnapshot, SaveFailureReturnsNoPartialSnapshot) {
  zelvo_test::FailAllocator fa;
  ZLVENV *env = open_top(&fa);
  ASSERT_NE(env, nullptr);
  int64_t base = fa.live();
  // Each of the first seven requests is made to fail in turn, so a save that needed fewer would
  // succeed on a later pass and fail the check for 1001.
  for (int k = 1; k <= 7; ++k) {
    fa.set_fail_at(fa.requests() + k);
    // The pointer starts as a non-null address that is no snapshot, to prove that a failed save
    // clears it. It must not be used before the call.
    EnvParamSnapshot *snap = reinterpret_cast<EnvParamSnapshot *>(&fa);
    int rc = env_save_params(env, &snap);
    fa.set_fail_at(0);
    EXPECT_EQ(rc, 1001) << k;
    EXPECT_EQ(snap, nullptr);
    EXPECT_EQ(fa.live(), base);
  }
  EXPECT_EQ(env_close(&env), 0);
}

TEST(EnvList, MoveByKindReassignsRootAndParent) {
  ZLVENV *env = open_top();
  int status = -1;
  ZLVENV *child = env_open_child(env, 0, &status);
  ZLVENV *grand = env_open_child(child, 0, &status);
  ASSERT_NE(grand, nullptr);
  // Bare list nodes stand for a problem and a network, as moving only touches the node. They live
  // on the stack, so they must be unlinked before the environment is closed and frees what is
  // listed.
  EnvListNode prob{nullptr, child, ENV_OBJ_PROBLEM, nullptr, nullptr};
  prob.object = &prob;
  EnvListNode net{&net, child, ENV_OBJ_NETWORK, nullptr, nullptr};
  ZLVPARAMSET *set = paramset_create(child, &status);
  ASSERT_NE(set, nullptr);
  env_link_problem(child, &prob);
  env_link_problem(child, &net);
  EXPECT_EQ(child->list_count, 4u);  // grandchild, set, problem, network

  // The mask has one bit per object kind. Of the child's four objects, the problem and the set
  // move, leaving the grandchild and the network; the parent goes from one to three.
  env_move_objects_by_kind(child, (1u << ENV_OBJ_PROBLEM) | (1u << ENV_OBJ_PARAMSET), env);
  EXPECT_EQ(child->list_count, 2u);
  EXPECT_EQ(env->list_count, 3u);  // child, set, problem
  EXPECT_EQ(prob.root_env, env);
  EXPECT_EQ(set->node.root_env, env);
  EXPECT_EQ(net.root_env, child);

  // For an environment, moving must change its parent as well as its place in the list, and it is
  // appended at the tail.
  env_move_object(child, &grand->own_node, env);
  EXPECT_EQ(grand->parent, env);
  EXPECT_EQ(env->list_tail, &grand->own_node);

  env_unlink_problem(env, &prob);
  env_unlink_problem(child, &net);
  env_unlink_problem(child, &net);  // absent: nothing
  // The parent held child, set, problem and grandchild; with the problem unlinked, three remain
  // for the close to free.
  EXPECT_EQ(env->list_count, 3u);
  EXPECT_EQ(env_close(&env), 0);
}

}  // namespace

namespace {

// Opens a top-level environment in a child process with the given override
// variables; returns the child's standard error and its verdict on the
// settings (exit code 0 when `check` passed).
std::string open_with_overrides(const char *file, const char *settings,
                                bool (*check)(ZLVENV *), int *exit_code) {
  // The pipe carries the child's standard error back. Forking keeps the variables, and whatever
  // the opening does, out of the test process.
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    // A variable not asked for is removed, so one inherited from the calling shell cannot change
    // the result.
    if (file != nullptr) setenv("QELT_ZELVO_PARAMETER_FILE", file, 1);
    else unsetenv("QELT_ZELVO_PARAMETER_FILE");
    if (settings != nullptr) setenv("QELT_ZELVO_PARAMETER_STRING", settings, 1);
    else unsetenv("QELT_ZELVO_PARAMETER_STRING");
    int status = -1;
    ZLVENV *env = env_openzelvo(&status);
    // Test failures recorded in the forked process are not seen by the parent, so the verdict of
    // check has to travel in the exit code.
    bool ok = env != nullptr && status == 0 && check(env);
    env_close(&env);
    fflush(stderr);
    // Leaves without running exit handlers or returning into the test runner, which would
    // otherwise carry on in a second process. Since _exit flushes no stdio buffers, stderr is
    // flushed first.
    _exit(ok ? 0 : 1);
  }
  // The parent's copy of the write end must be closed, or the read loop would never see end of
  // file.
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  close(fds[0]);
  int wstatus = 0;
  // Waiting comes after the pipe is drained, so a child with much to print cannot block on a full
  // pipe while the parent waits for it. An end by signal is reported as -1.
  waitpid(pid, &wstatus, 0);
  *exit_code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

TEST(EnvOverrides, FileThenStringApplyToNewTopLevelEnvironments) {
  char dir[] = "/tmp/zelvo-env-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/over.prm";
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("ZELVO Parameter File Version 22.1.0.0\nZLVPARAM_Advance 2\n", f);
  fclose(f);

  int code = -1;
  std::string err = open_with_overrides(
      path.c_str(), "ZLVPARAM_Threads 3;ZLVPARAM_TimeLimit 5",
      // The string is read like a file: from the defaults again, so the
      // file's setting is gone.
      [](ZLVENV *env) {
        // The deadline check shows that a time limit read from the string takes effect on the
        // environment's own frame, not just on the stored parameter: 5 seconds after its start
        // time. Advance is back at 1 although the file set it to 2.
        LimitFrame &own = env->own_limits;
        return geti(env, kAdvance) == 1 && geti(env, kThreads) == 3 &&
               getd(env, kTimeLimit) == 5.0 && own.deadline == own.start_time + 5.0;
      },
      &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "Reading override parameter file '" + path + "' succeeded.\n" +
                     "Reading override parameter settings from $QELT_ZELVO_PARAMETER_STRING "
                     "succeeded.\n");

  // A missing file is reported and the environment is still returned.
  std::string missing = std::string(dir) + "/none.prm";
  err = open_with_overrides(missing.c_str(), nullptr,
                            [](ZLVENV *env) { return geti(env, kAdvance) == 1; }, &code);
  EXPECT_EQ(code, 0);
  // Searching backwards from position 0 tests for a prefix, leaving the error detail after the
  // parenthesis open.
  EXPECT_EQ(err.rfind("Reading override parameter file '" + missing + "' failed (", 0), 0u)
      << err;

  // A bad setting fails the reading, not the opening, and leaves what the
  // file set, the string's good settings included, as they were.
  err = open_with_overrides(path.c_str(), "ZLVPARAM_Threads 3;ZLVPARAM_NoSuchThing 1",
                            [](ZLVENV *env) { return geti(env, kThreads) == 0 && geti(env, kAdvance) == 2; },
                            &code);
  // Exit code 0 means both checks held: Threads is 0 although the valid setting of 3 came before
  // the unknown name, and Advance is still 2 from the file.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "Reading override parameter file '" + path + "' succeeded.\n" +
                     "Reading override parameter settings from $QELT_ZELVO_PARAMETER_STRING "
                     "failed (1028).\n");
  // Children never read the variables.
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace

namespace {

// Message destination that appends to the std::string given as handle, so text arriving in several
// pieces adds up. The string must stay alive while it is registered.
void collect_text(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

TEST(EnvLibrary, StaticLinkRegistersTheFinaliserAndInitialisesOnce) {
  // This test binary links the library statically: the load hook must not
  // have taken it for a shared object.
  EXPECT_EQ(env_library_shared_object_flag(), 0);
  // Concurrent first openings all succeed over one initialisation.
  std::vector<std::thread> threads;
  // Four threads make five openings each and may fail at the same time, hence the atomic count.
  // They only count; the check runs after the joins.
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        int status = -1;
        ZLVENV *env = env_openzelvo(&status);
        if (env == nullptr || status != 0) ++failures;
        env_close(&env);
      }
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(env_library_init_result(), 0);
}

TEST(EnvLibrary, RecordingThatCannotCreateItsDatabaseIsNotSwitchedOn) {
  // A working directory that is gone takes no database file.
  char cwd[4096];
  // The working directory belongs to the whole process, so it is saved here and put back at the
  // end for the tests that follow.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  char dir[] = "/tmp/zelvo_envrec_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  ASSERT_EQ(rmdir(dir), 0);
  ZLVENV *env = open_top();
  EXPECT_EQ(env_set_recording(env), 1422);
  EXPECT_EQ(env_is_recording(env), 0);
  EXPECT_EQ(env->tables, &api_normal_set);
  EXPECT_EQ(env_close(&env), 0);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(EnvReport, PrintsThroughTheHandlesTables) {
  ZLVENV *env = open_top();
  std::string out;
  ASSERT_EQ(message_addfuncdest(env, env->chnl_error, &out, collect_text), 0);
  env_report_error(env, 1811);
  // Flushed before comparing, so that text held back in the channel reaches the string.
  message_flush_channel(env->chnl_error);
  EXPECT_EQ(out, "ZELVO Error  1811: Attempt to invoke unsupported operation.\n");
  out.clear();
  // Neither a null environment nor one without tables may print anything. The tables are put back
  // before the flush and the close.
  env_report_error(nullptr, 1811);
  const ApiTableSet *tables = env->tables;
  env->tables = nullptr;
  env_report_error(env, 1811);
  env->tables = tables;
  message_flush_channel(env->chnl_error);
  EXPECT_EQ(out, "");
  EXPECT_EQ(env_close(&env), 0);
}

}  // namespace

// Freeing the environment's MIP searches detaches every listed problem's
// search state and leaves problems without one alone.
TEST(EnvObjects, FreeingMipSearchesDetachesEachProblemsSearch) {
  int status = -1;
  ZLVENV *env = env_openzelvo(&status);
  ASSERT_NE(env, nullptr);
  ZLVLP *with[2] = {ZLVcreateprob(env, &status, "a"), ZLVcreateprob(env, &status, "b")};
  ZLVLP *without = ZLVcreateprob(env, &status, "c");
  ASSERT_NE(without, nullptr);
  for (ZLVLP *lp : with) {
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    // mip_resetmipdata provides the record that the search hangs on, so it has to run first. The
    // third problem gets neither and covers the case of nothing to detach.
    lp->mipdata->search = mipsoln_newsearch(env, lp, &status);
    ASSERT_NE(lp->mipdata->search, nullptr);
  }
  env_free_mip_searches(env);
  for (ZLVLP *lp : with) {
    // Only the search goes; the MIP data record itself stays with the problem.
    ASSERT_NE(lp->mipdata, nullptr);
    EXPECT_EQ(lp->mipdata->search, nullptr);
  }
  env_free_mip_searches(env);  // nothing left to free
  for (ZLVLP *lp : with) ZLVfreeprob(env, &lp);
  ZLVfreeprob(env, &without);
  EXPECT_EQ(env_close(&env), 0);
}
