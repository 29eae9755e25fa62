// Legacy callback slots, the configuration check, entering user code, the
// printed summary, callback information and the generic callback protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "zelvo/env/callback.h"
#include "zelvo/model/callback_problem.h"
#include "zelvo/mip/callback_info.h"
#include "zelvo/mip/callback_invoke.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo.h"

namespace {

// Drives the callback layer mostly by hand: tests fill the environment's slots or a context
// record, call the check, lock, query or invoke functions directly and look at the codes and marks
// that come back. The fixture gives each of its tests a fresh environment, so slots, callback
// state and the embedded context start clean. The generic tests share env->cb_context, which an
// invoke function fills, passes to a probe and clears again. Probes assert nothing themselves;
// they write what they saw into the struct behind their handle, and the test body judges it
// afterwards. Only the network test runs a real optimiser.
class Callbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use env without
    // checking it again.
    ASSERT_NE(env, nullptr);
  }
  void TearDown() override { env_close(&env); }
  ZLVENV *env = nullptr;
};

// Does nothing when called; the tests need its address, to store it in slots and compare it with
// what the getters return.
int legacy(const ZLVENV *, void *, int, void *) { return 0; }
// Returns ten times the code, so its result cannot be mistaken for the 0 of an empty hook: code 3
// gives 30 and leaves 3 behind the handle.
int profile(ZLVENV *, int code, void *h) {
  *static_cast<int *>(h) = code;
  return code * 10;
}

// Appends, so the string comes out right however many calls deliver the text; a test that reuses
// its string must clear it first.
void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

TEST_F(Callbacks, SlotsStoreAndReturnTheirPairs) {
  int h = 0;
  using Set = int (*)(ZLVENV *, LegacyCallbackFunc, void *);
  using Get = int (*)(ZLVENV *, LegacyCallbackFunc *, void **);
  struct {
    Set set;
    Get get;
  } pairs[] = {{callback_setlpcallbackfunc, callback_getlpcallbackfunc},
               {callback_settuningcallbackfunc, callback_gettuningcallbackfunc},
               {callback_setmipcallbackfunc, callback_getmipcallbackfunc},
               {callback_setnetcallbackfunc, callback_getnetcallbackfunc},
               {callback_setinfocallbackfunc, callback_getinfocallbackfunc}};
  for (auto &p : pairs) {
    EXPECT_EQ(p.set(env, legacy, &h), 0);
    LegacyCallbackFunc f = nullptr;
    void *hh = nullptr;
    EXPECT_EQ(p.get(env, &f, &hh), 0);
    EXPECT_EQ(f, legacy);
    EXPECT_EQ(hh, &h);
    // Both outputs are optional: a getter called with two null pointers still returns 0.
    EXPECT_EQ(p.get(env, nullptr, nullptr), 0);
  }
  EXPECT_EQ(callback_lp_callbacks_set(env), 1);
  EXPECT_EQ(callback_info_callback_set(env), 1);
  // Answers 0 although the loop has just installed a function through callback_setmipcallbackfunc,
  // so that pair alone does not count here.
  EXPECT_EQ(callback_mip_callbacks_set(env), 0);
  // Installing an informational callback makes a stripped environment
  // answer calls again.
  env->callback_state = 2;
  // Clearing the slot does not count as installing: the state stays 2 here and drops to 0 only
  // with the non-null function below.
  callback_setinfocallbackfunc(env, nullptr, nullptr);
  EXPECT_EQ(env->callback_state, 2);
  callback_setinfocallbackfunc(env, legacy, nullptr);
  EXPECT_EQ(env->callback_state, 0);
}

// Fills one legacy slot at a time, checks, and empties it again, so that a 1060 can be traced to a
// single slot. The informational, profile and tuning callbacks may live beside a generic one; the
// other kinds in the table may not.
TEST_F(Callbacks, ConfigurationCheckForbidsMixingFamilies) {
  GenericCallback generic{};
  generic.func = [](CallbackContext *, int64_t, void *) { return 0; };
  generic.mask = ZLVCB_CTX_CANDIDATE;
  ParamBlock1 *b1 = zlvparams_block1(env);
  ParamBlock2 *b2 = zlvparams_block2(env);
  ParamBlock5 *b5 = zlvparams_block5(env);
  void *fn = reinterpret_cast<void *>(legacy);
  struct Case {
    const char *name;
    // Points at the function field inside the environment's own parameter block, so the loop can
    // fill and empty the slot without going through a setter.
    void **slot;
    int expected;
  } cases[] = {{"lp", &b1->lp_callback.func, 1060},
               {"net", &b5->net_callback.func, 1060},
               {"mip", &b2->mip_callback.func, 1060},
               {"branch", &b2->branch_callback.func, 1060},
               {"branchnosoln", &b2->branchnosoln_callback.func, 1060},
               {"lazy", &b2->lazyconstraint_callback.func, 1060},
               {"usercut", &b2->usercut_callback.func, 1060},
               {"heuristic", &b2->heuristic_callback.func, 1060},
               {"incumbent", &b2->incumbent_callback.func, 1060},
               {"solve", &b2->solve_callback.func, 1060},
               {"node", &b2->node_callback.func, 1060},
               {"deletenode", &b2->deletenode_callback.func, 1060},
               {"info", &b2->info_callback.func, 0},
               {"profile", &b1->prof_callback.func, 0},
               {"tuning", &b1->tuning_callback.func, 0}};
  // Baseline with every slot empty: the generic callback passes on its own, so a later 1060 comes
  // from the slot just filled.
  EXPECT_EQ(callback_check_callback_config_generic(env, &generic), 0);
  for (const Case &c : cases) {
    *c.slot = fn;
    EXPECT_EQ(callback_check_callback_config_generic(env, &generic), c.expected) << c.name;
    generic.mask = 0;  // a mask of 0 always passes
    EXPECT_EQ(callback_check_callback_config_generic(env, &generic), 0) << c.name;
    generic.mask = ZLVCB_CTX_CANDIDATE;
    *c.slot = nullptr;
  }
  EXPECT_EQ(callback_check_callback_config_generic(env, nullptr), 0);
  EXPECT_EQ(callback_check_callback_config(env, nullptr), 0);
  // Setting a null function stores mask 0.
  callback_generic_set(&generic, 0xff, nullptr, nullptr);
  // The 0xff passed in is dropped. Since the check passes a mask of 0, a cleared generic callback
  // cannot clash with legacy slots.
  EXPECT_EQ(generic.mask, 0u);
}

// callback_lock takes the environment's mutex and keeps user work off the solver's clock until
// callback_unlock. The 5000 ticks are charged to whatever clock is current in between; afterwards
// the solver's own clock is current again and still reads 100.
TEST_F(Callbacks, UserCodeRunsUnderTheMutexWithTicksSuspended) {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  env->callback_mutex = &mutex;
  DetClock *own = env->det->current;
  own->count = 100;
  CallbackLock lock;
  callback_lock(&lock, env);
  // callback_unlock is given only the lock object, so whether a mutex was taken has to be
  // remembered there.
  EXPECT_EQ(lock.no_mutex, 0);
  // trylock fails at once on a held mutex, where a plain lock from this same thread would hang the
  // test.
  EXPECT_NE(pthread_mutex_trylock(&mutex), 0);  // held
  // Work of the user code is not charged to the solver's counter.
  detclock_charge(env->det->current, 5000);
  callback_unlock(&lock);
  EXPECT_EQ(env->det->current, own);
  EXPECT_EQ(own->count, 100u);
  // A successful trylock takes the mutex, hence the unlock that follows; without it the mutex
  // would still be held when it is destroyed.
  EXPECT_EQ(pthread_mutex_trylock(&mutex), 0);
  pthread_mutex_unlock(&mutex);

  int seen = 0;
  EXPECT_EQ(callback_call_info_hook(env, 3), 0);  // none installed
  callback_setprofcallbackfunc(env, profile, &seen);
  EXPECT_EQ(callback_call_info_hook(env, 3), 30);
  EXPECT_EQ(seen, 3);
  // Sets up the case without a mutex, and also detaches the local mutex before it is destroyed,
  // since the environment outlives this function until TearDown.
  env->callback_mutex = nullptr;
  callback_lock(&lock, env);
  EXPECT_EQ(lock.no_mutex, 1);
  callback_unlock(&lock);
  pthread_mutex_destroy(&mutex);
}

TEST_F(Callbacks, SummaryNamesEveryInstalledKind) {
  std::string out;
  ASSERT_EQ(message_addfuncdest(env, env->chnl_results, &out, collect), 0);
  ParamBlock2 *b2 = zlvparams_block2(env);
  callback_setlpcallbackfunc(env, legacy, nullptr);
  callback_setinfocallbackfunc(env, legacy, nullptr);
  callback_setmipcallbackfunc(env, legacy, nullptr);
  b2->node_callback.func = reinterpret_cast<void *>(legacy);  // 64-bit-index setter
  b2->deletenode_callback.func = reinterpret_cast<void *>(legacy);
  b2->deletenode_callback.user_func = reinterpret_cast<void *>(legacy);  // plain setter
  // The function is null, yet the summary below still lists the generic callback, so a non-zero
  // mask is enough for its line.
  GenericCallback generic{nullptr, 0x60, nullptr};
  callback_print_callback_settings_generic(env, &generic, env->chnl_results);
  message_flush_channel(env->chnl_results);
  // Both labels are padded to 48 characters before the value: 15 + 33 for the legacy line, 16 + 32
  // for the generic one. The legacy value has one letter for each of the five installed kinds, the
  // generic value is the mask in hexadecimal.
  EXPECT_EQ(out, std::string("Legacy callback") + std::string(33, ' ') + " ciXdN\n" +
                     "Generic callback" + std::string(32, ' ') + " 0x60\n");
  out.clear();
  // With this parameter at 0 the same slots and the same mask print nothing at all.
  ASSERT_EQ(zlvparams_set_int(env, 1163, 0), 0);
  callback_print_callback_settings_generic(env, &generic, env->chnl_results);
  message_flush_channel(env->chnl_results);
  EXPECT_EQ(out, "");
}

TEST_F(Callbacks, TuningResetClearsFunctionsKeepsHandlesAndTuning) {
  std::string warn;
  ASSERT_EQ(message_addfuncdest(env, env->chnl_warning, &warn, collect), 0);
  int h = 0;
  callback_setlpcallbackfunc(env, legacy, &h);
  callback_settuningcallbackfunc(env, legacy, &h);
  callback_setinfocallbackfunc(env, legacy, &h);
  // One call does two things: it writes the warning and strips the environment. Afterwards the LP
  // and informational functions are null, the LP handle is still &h, the tuning function is
  // untouched and the state is 2.
  callback_warn_ignored_in_tuning(env, 1);
  message_flush_channel(env->chnl_warning);
  EXPECT_EQ(warn, "Warning: callbacks are ignored during tuning.\n");
  EXPECT_EQ(env->callback_state, 2);
  LegacyCallbackFunc f = nullptr;
  void *hh = nullptr;
  callback_getlpcallbackfunc(env, &f, &hh);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(hh, &h);
  callback_gettuningcallbackfunc(env, &f, &hh);
  EXPECT_EQ(f, legacy);
  callback_getinfocallbackfunc(env, &f, nullptr);
  EXPECT_EQ(f, nullptr);

  // Only an informational callback: nothing to report, and it stays.
  callback_setinfocallbackfunc(env, legacy, nullptr);
  // The tuning callback from above is still installed as well, and it does not turn the answer
  // into 1 either.
  EXPECT_EQ(env_clear_legacy_callbacks(env), 0);
  callback_getinfocallbackfunc(env, &f, nullptr);
  EXPECT_EQ(f, legacy);
  callback_setmipcallbackfunc(env, legacy, nullptr);
  // Returns 1 because a MIP callback was there to be removed; the getter below confirms that it is
  // gone.
  EXPECT_EQ(env_clear_legacy_callbacks(env), 1);
  callback_getmipcallbackfunc(env, &f, nullptr);
  EXPECT_EQ(f, nullptr);
}

TEST_F(Callbacks, CallbackInformation) {
  // For origin 10 the data pointer is read as this record, and codes 18, 19, 27, 28 and 29 select
  // its five fields in order: code 27 returns the third, 20.0.
  TuningProgress t{0.5, 10.0, 20.0, 1.0, 2.0};
  struct Case {
    int origin, code, status;
    double value;
  } cases[] = {{10, 18, 0, 0.5},   {10, 19, 0, 10.0}, {10, 27, 0, 20.0}, {10, 28, 0, 1.0},
               {10, 29, 0, 2.0},   {10, 1, 1003, 0},  {112, 1, 1003, 0}, {0, 1, 1003, 0},
               {120, 101, 1003, 0}};
  for (const Case &c : cases) {
    double v = -1;
    EXPECT_EQ(callback_getcallbackinfo(env, &t, c.origin, c.code, &v), c.status)
        << c.origin << "/" << c.code;
    if (c.status == 0) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
  double v = 0;
  EXPECT_EQ(callback_getcallbackinfo(env, nullptr, 1, 1, &v), 1006);
  EXPECT_EQ(callback_getcallbackinfo(nullptr, &t, 10, 18, &v), 1002);
  // The same query succeeded in the table above; once the environment is marked it is refused with
  // 1804, until the state is put back to 0.
  env_mark_info_callback(env);
  EXPECT_EQ(callback_getcallbackinfo(env, &t, 10, 18, &v), 1804);
  env->callback_state = 0;
}

// The problem-based origins refuse a problem of another environment before
// they look for its records.
TEST_F(Callbacks, ProblemOriginsRefuseAForeignProblem) {
  int status = 0;
  ZLVENV *other = env_openzelvo(&status);
  ASSERT_NE(other, nullptr);
  ZLVLP *lp = ZLVcreateprob(other, &status, "foreign");
  ASSERT_NE(lp, nullptr);
  // Origin 3 is left out because its data pointer is a network, and 10 because it is a tuning
  // record.
  for (int origin : {1, 2, 4, 5, 6, 7, 8, 9}) {
    int v = -1;
    EXPECT_EQ(callback_getcallbackinfo(env, lp, origin, 7, &v), 1806) << origin;
  }
  // The problem is freed through the environment that created it, and before that environment is
  // closed.
  ZLVfreeprob(other, &lp);
  env_close(&other);
}

// What a network callback sees through the information query.
struct NetSeen {
  int calls = 0;
  // One return code per query, in the order net_probe makes them: entries 0 to 5 must succeed, 6
  // and 7 must be refused.
  int status[8] = {};
  double obj = 0, infeas = -1, end = 0;
  // The -1 here, as in infeas, fails the checks made after the solve, so an output that was never
  // written shows up.
  int feasible = -1, iters = -1;
  long long iters64 = -1;
};

// Overwrites the record on each call, so the test sees the state at the last one; returning 0 lets
// the optimiser go on.
int net_probe(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *s = static_cast<NetSeen *>(handle);
  ++s->calls;
  double unused = 0;
  void *ptr = nullptr;
  s->status[0] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 1, &s->obj);
  s->status[1] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 3, &s->infeas);
  s->status[2] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 5, &s->feasible);
  s->status[3] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 7, &s->iters);
  // The same iteration count as code 7, but written as a 64-bit value: the output pointer must
  // have the type that belongs to the code.
  s->status[4] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 20, &s->iters64);
  s->status[5] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 19, &s->end);
  s->status[6] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 2, &unused);
  s->status[7] = ZLVgetcallbackinfo(env, cbdata, wherefrom, 17, &ptr);
  return 0;
}

TEST_F(Callbacks, NetworkCallbackInformation) {
  // Sources 0..k-1 ship to sinks k..2k-1 over every pair.
  const int k = 30;
  // The standard fixes this generator's sequence for a given seed, so the costs, from 1 to 100,
  // are the same on each run.
  std::mt19937 rng(7);
  std::vector<double> supply(2 * k), lb, ub, cost;
  std::vector<int> tail, head;
  for (int i = 0; i < k; ++i) {
    // Supplies and demands balance: 30 sources send 10 each and 30 sinks take 10 each, 300 in all,
    // so the network has a feasible flow.
    supply[i] = 10.0;
    supply[k + i] = -10.0;
    for (int j = 0; j < k; ++j) {
      tail.push_back(i);
      head.push_back(k + j);
      lb.push_back(0);
      // The optimum stays finite without upper bounds: arcs run only from sources to sinks, so
      // there is no cycle, and no arc can carry more than its source's 10.
      ub.push_back(ZLV_INFBOUND);
      cost.push_back(double(1 + rng() % 100));
    }
  }
  int status = 0;
  ZLVNETptr net = ZLVNETcreateprob(env, &status, "transport");
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(ZLVNETcopynet(env, net, -1, 2 * k, supply.data(), nullptr, int(tail.size()),
                          tail.data(), head.data(), lb.data(), ub.data(), cost.data(), nullptr),
            0);
  // Before a solve the network has no solution to report on.
  double v = 0;
  EXPECT_EQ(ZLVgetcallbackinfo(env, net, 3, 1, &v), 1006);

  NetSeen seen;
  ASSERT_EQ(ZLVsetnetcallbackfunc(env, net_probe, &seen), 0);
  ASSERT_EQ(ZLVNETprimopt(env, net), 0);
  // The status array starts as zeros, so without this check the loop below would also pass if the
  // callback had never run.
  ASSERT_GT(seen.calls, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.status[i], 0) << i;
  EXPECT_EQ(seen.status[6], 1003);
  EXPECT_EQ(seen.status[7], 1003);
  EXPECT_GT(seen.iters, 0);
  EXPECT_EQ(seen.iters64, seen.iters);
  // Not an equality, because the last callback need not come at the last iteration.
  EXPECT_LE(seen.iters, ZLVNETgetitcnt(env, net));
  EXPECT_GE(seen.infeas, 0.0);
  EXPECT_TRUE(seen.feasible == 0 || seen.feasible == 1);
  // The exact comparison is meant: the flag must be 1 precisely when the reported infeasibility is
  // 0.
  EXPECT_EQ(seen.feasible == 1, seen.infeas == 0.0);
  // A maximisation reports its objective in the caller's sense: once
  // feasible, never above the optimum.
  double best = 0;
  ASSERT_EQ(ZLVNETgetobjval(env, net, &best), 0);
  // An infeasible flow may have an objective beyond the optimum, so the bound is checked only for
  // a feasible one.
  if (seen.feasible == 1) {
    EXPECT_LE(seen.obj, best + 1e-9);
  }
  // The environment holds the address of the local record, so the callback is taken out once the
  // run is over.
  ASSERT_EQ(ZLVsetnetcallbackfunc(env, nullptr, nullptr), 0);

  // Once solved, the query answers from the final state.
  EXPECT_EQ(ZLVgetcallbackinfo(env, net, 3, 1, &v), 0);
  int feasible = -1;
  EXPECT_EQ(ZLVgetcallbackinfo(env, net, 3, 5, &feasible), 0);
  EXPECT_EQ(feasible, 1);
  EXPECT_EQ(ZLVNETfreeprob(env, &net), 0);
}

// A fake caller of the generic callback: records what the user function
// sees and answers as told.
struct Probe {
  // The test sets ret and do_abort to steer probe_cb; the rc_ fields carry back the code of each
  // query and start at -1, which no check expects.
  int ret = 0;
  bool do_abort = false;
  int64_t id = 0;
  int32_t flags = 0;
  ZLVENV *env = nullptr;
  int rc_int1 = -1, rc_int3 = -1, rc_long11 = -1, rc_prune = -1, rc_exit = -1, rc_dbl8 = -1;
  int rc_kind = -1;
  int32_t kind = 0;
  double dettime = 0;
  uint64_t charged_from = 0;
};

// Makes the same queries and requests in whatever context it is called, and leaves it to the test
// to say which codes fit. The abort comes last, after the queries have been recorded, and is
// independent of the return value, so both can be asked for at once.
int probe_cb(CallbackContext *q, int64_t id, void *h) {
  auto *p = static_cast<Probe *>(h);
  p->id = id;
  p->flags = q->flags;
  p->env = callback_context_env(q);
  int32_t iv = 0;
  int64_t lv = 0;
  p->rc_int1 = callback_getinfoint(q, 1, &iv);
  p->rc_int3 = callback_getinfoint(q, 3, &iv);
  p->rc_long11 = callback_getinfolong(q, 11, &lv);
  p->rc_kind = callback_getinfoint(q, 11, &p->kind);
  p->rc_dbl8 = callback_getinfodbl(q, 8, &p->dettime);
  p->rc_prune = callback_prunenode(p->env, q);
  p->rc_exit = callback_exitcutloop(p->env, q);
  // Work done here must not reach the solver's counter.
  detclock_charge(p->env->det->current, 1 << 30);
  if (p->do_abort) callback_abort(p->env, q);
  return p->ret;
}

TEST_F(Callbacks, GenericInvocationProtocol) {
  CallbackContext &q = env->cb_context;
  // A standing flag on the context, as opposed to the one passed to the invoke call: the probe
  // sees both joined, and only this one remains afterwards.
  q.flags = ZLVCB_FLAG_CONCURRENT_ROOT;
  q.threads = 4;
  // Deterministic time is the tick count divided by 2^20, so these 3145728 ticks must read as
  // exactly 3.0 in the probe.
  env->det->current->count = 3 * (uint64_t(1) << 20);
  Probe p;
  EXPECT_EQ(callback_invoke_ctx2(env, probe_cb, &p, &q, ZLVCB_FLAG_MIP), 0);
  EXPECT_EQ(p.id, ZLVCB_CTX_THREAD_UP);
  EXPECT_EQ(p.env, env);
  EXPECT_EQ(p.flags, ZLVCB_FLAG_CONCURRENT_ROOT | ZLVCB_FLAG_MIP);
  EXPECT_EQ(p.rc_int1, 1811);  // no progress in context 2
  EXPECT_EQ(p.rc_int3, 1003);  // a double asked as an int
  EXPECT_EQ(p.rc_long11, 1003);
  // As an int, code 11 is valid but needs a candidate, hence 1811; asked as a long just above, it
  // is refused with 1003 instead.
  EXPECT_EQ(p.rc_kind, 1811);
  EXPECT_EQ(p.rc_prune, 1811);
  EXPECT_EQ(p.rc_exit, 1811);
  EXPECT_EQ(p.rc_dbl8, 0);
  EXPECT_DOUBLE_EQ(p.dettime, 3.0);
  // After the call: counter untouched, context cleared, flags restored.
  EXPECT_EQ(env->det->current->count, 3 * (uint64_t(1) << 20));
  EXPECT_EQ(q.context_id, 0);
  EXPECT_EQ(q.env, nullptr);
  EXPECT_EQ(q.flags, ZLVCB_FLAG_CONCURRENT_ROOT);
  EXPECT_TRUE(std::isnan(q.incumbent_obj));

  int32_t threads = 0;
  // Set by hand, since no invocation is running that would do it, and put back to 0 after the
  // query.
  q.context_id = ZLVCB_CTX_GLOBAL_PROGRESS;
  EXPECT_EQ(callback_getinfoint(&q, 5, &threads), 0);
  EXPECT_EQ(threads, 4);
  q.context_id = 0;

  // Abort: 13, or 114 in a MIP run; an error return wins over the abort.
  PostedList list{};
  p.do_abort = true;
  EXPECT_EQ(callback_invoke_ctx16(env, nullptr, nullptr, nullptr, probe_cb, &p, &q, &list, 0), 13);
  EXPECT_EQ(callback_invoke_ctx16(env, nullptr, nullptr, nullptr, probe_cb, &p, &q, &list,
                                  ZLVCB_FLAG_MIP),
            114);
  p.ret = 1;
  // Here the probe both aborts and returns 1, and the result is 1006 rather than 114.
  EXPECT_EQ(callback_invoke_ctx8(env, nullptr, nullptr, nullptr, probe_cb, &p, &q, &list,
                                 ZLVCB_FLAG_MIP),
            1006);
  p.ret = 0;
  p.do_abort = false;

  // Relaxation context: prune and leave the cut loop.
  RelaxationRecord rel{};
  double x[2] = {1, 2};
  EXPECT_EQ(callback_invoke_relaxation(env, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, probe_cb, &p, &q, &rel, x, 1, 0),
            0);
  EXPECT_EQ(p.id, ZLVCB_CTX_RELAXATION);
  EXPECT_EQ(p.rc_prune, 0);
  EXPECT_EQ(p.rc_exit, 0);
  // The requests reach the caller only as marks in this record; the invocation itself still
  // returns 0.
  EXPECT_EQ(rel.prune, 1);
  EXPECT_EQ(rel.exit_cut_loop, 1);
  // No point is left in the record once the call has returned.
  EXPECT_EQ(rel.point, nullptr);

  // Candidate context: a point from outside the tree is of kind 117.
  CandidateRecord cand{};
  EXPECT_EQ(callback_invoke_candidate(env, nullptr, nullptr, nullptr, nullptr, nullptr, probe_cb,
                                      &p, &q, &cand, x, 0),
            0);
  EXPECT_EQ(p.rc_kind, 0);
  EXPECT_EQ(p.kind, 117);
  EXPECT_EQ(p.rc_prune, 1811);
  // The same record serves every case of the loop below, so its lists are freed after each
  // invocation.
  callback_free_context_lists_untimed(env, &cand);

  // With a worker: its candidate source, then its heuristic depth, pick the
  // kind; the outside-the-tree flag wins over both.
  auto *w = static_cast<MipWorkerContext *>(std::calloc(1, sizeof(MipWorkerContext)));
  ASSERT_NE(w, nullptr);
  struct KindCase {
    int32_t flags, source, depth, kind;
  };
  // Source 2 gives 118 and source 1 gives 119 at either depth tried. With source 0 the depth
  // decides: 0 gives 111, 1 gives 117. The last case has source 2, yet the flag makes it 117.
  const KindCase kinds[] = {{0, 0, 0, 111}, {0, 0, 1, 117}, {0, 2, 0, 118}, {0, 2, 1, 118},
                            {0, 1, 0, 119}, {0, 1, 2, 119}, {ZLVCB_FLAG_OUTSIDE_TREE, 2, 0, 117}};
  for (const KindCase &c : kinds) {
    w->candidate_source = c.source;
    w->heur_depth = c.depth;
    // An invocation restores the flags it found on entry, which include the one added here, so the
    // loop has to take it off again itself.
    const int32_t saved = q.flags;
    q.flags |= c.flags;
    EXPECT_EQ(callback_invoke_candidate(env, nullptr, nullptr, nullptr, w, nullptr, probe_cb, &p, &q, &cand, x, 0),
              0);
    q.flags = saved;
    EXPECT_EQ(p.kind, c.kind) << c.source << " " << c.depth << " " << c.flags;
    callback_free_context_lists_untimed(env, &cand);
  }
  std::free(w);

  // Context 4 reports nothing, even on an error return.
  p.ret = 1;
  callback_invoke_ctx4(env, probe_cb, &p, &q, 0);
  EXPECT_EQ(p.id, ZLVCB_CTX_THREAD_DOWN);
  // The context is cleared here too, although the callback returned 1.
  EXPECT_EQ(q.context_id, 0);
}

// A caller's generic callback is stored and called through the public
// function type: the context record is the one behind the public handle.
TEST(GenericCallbackType, IsThePublicFunctionType) {
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // argument in two.
  EXPECT_TRUE((std::is_same_v<GenericCallbackFunc, ZLVcallbackfunction>));
  EXPECT_TRUE((std::is_same_v<CallbackContext *, ZLVCALLBACKCONTEXTptr>));
}

TEST_F(Callbacks, DeterministicTimeIsInfiniteWithoutCounting) {
  CallbackContext &q = env->cb_context;
  q.env = env;
  DetClock *own = env->det->current;
  // Stands for a run that counts no ticks; the saved clock goes back below, before the environment
  // is used for anything else.
  env->det->current = detmt_dummy_clock();
  double v = 0;
  EXPECT_EQ(callback_getinfodbl(&q, 8, &v), 0);
  EXPECT_TRUE(std::isinf(v));
  env->det->current = own;
  q.env = nullptr;
  // Code 8 is a known one that has no environment to read from, hence 1811; codes 7 and 99 are no
  // double queries at all and give 1003.
  EXPECT_EQ(callback_getinfodbl(&q, 8, &v), 1811);
  EXPECT_EQ(callback_getinfodbl(&q, 7, &v), 1003);
  EXPECT_EQ(callback_getinfodbl(&q, 99, &v), 1003);
}

// Without a search, the incumbent and the best bound are the infinities of
// the problem's own sense.
TEST_F(Callbacks, IncumbentAndBoundFollowTheObjectiveSense) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "sense");
  ASSERT_NE(lp, nullptr);
  CallbackContext &q = env->cb_context;
  q.env = env;
  q.problem = lp;
  // Minimising, the incumbent is 1e75 and the bound -1e75; maximising swaps the signs. Each is the
  // worst value for its sense, so a first real one improves on it.
  for (int sense : {1, -1}) {
    ASSERT_EQ(ZLVchgobjsen(env, lp, sense), 0);
    double incumbent = 0, bound = 0;
    EXPECT_EQ(callback_getinfodbl(&q, 3, &incumbent), 0);
    EXPECT_EQ(callback_getinfodbl(&q, 4, &bound), 0);
    EXPECT_EQ(incumbent, sense * 1e75) << sense;
    EXPECT_EQ(bound, -sense * 1e75) << sense;
  }
  // The context belongs to the environment and lives on, so it must not keep a pointer to the
  // problem freed next.
  q.problem = nullptr;
  q.env = nullptr;
  ZLVfreeprob(env, &lp);
}

// The thread-up call made by the optimiser entries on the calling thread:
// how the callback's answer becomes a stop and the problem's status.
struct ThreadUp {
  int calls = 0;
  int ret = 0;
  bool abort = false;
  int64_t id = 0;
};

int thread_up_cb(CallbackContext *q, int64_t id, void *h) {
  auto *t = static_cast<ThreadUp *>(h);
  ++t->calls;
  t->id = id;
  if (t->abort) callback_abort(callback_context_env(q), q);
  return t->ret;
}

TEST_F(Callbacks, ThreadUpAtEntryStopsTheRunWithTheStatusOfItsKind) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(env, &st, "entry");
  ASSERT_NE(lp, nullptr);
  ThreadUp t;
  // Starts at a value the call does not produce, so that the 0 expected below shows that it was
  // written.
  int out = -1;
  // Without a registration for the context nothing is called.
  EXPECT_EQ(callback_invoke_ctx2_incumbent(env, lp, 0, &out), 0);
  EXPECT_EQ(out, 0);
  // Without a problem the registration has nothing to act on and succeeds.
  EXPECT_EQ(callback_callbacksetfunc(env, nullptr, 4, thread_up_cb, &t), 0);
  ASSERT_EQ(callback_callbacksetfunc(env, lp, 4, thread_up_cb, &t), 0);
  // The registration covers only bit 4, not this context, so the call succeeds without reaching
  // the callback. Registering again with 2 | 4 replaces it.
  EXPECT_EQ(callback_invoke_ctx2_incumbent(env, lp, 0, &out), 0);
  EXPECT_EQ(t.calls, 0);
  ASSERT_EQ(callback_callbacksetfunc(env, lp, 2 | 4, thread_up_cb, &t), 0);

  struct Case {
    int ret;
    bool abort;
    int32_t flags;
    // The two ways to stop come back differently. An error return gives result 0 with 1006 in out
    // and no status; an abort gives result 1, out 0 and a status by kind of run: 13, 114 for a
    // MIP, 306 for multi-objective, which wins over MIP.
    int result, out, solstat;  // solstat -1: left alone
  } cases[] = {
      {0, false, 0, 0, 0, -1},
      {0, false, ZLVCB_FLAG_MIP, 0, 0, -1},
      {1, false, 0, 0, 1006, -1},
      {1, false, ZLVCB_FLAG_MULTIOBJ, 0, 1006, -1},
      {0, true, 0, 1, 0, 13},
      {0, true, ZLVCB_FLAG_MIP, 1, 0, 114},  // no incumbent
      {0, true, ZLVCB_FLAG_MULTIOBJ, 1, 0, 306},
      {0, true, ZLVCB_FLAG_MIP | ZLVCB_FLAG_MULTIOBJ, 1, 0, 306},
  };
  for (const Case &c : cases) {
    lp->solstat = 0;
    // Assigned in place, because the registration holds the address of t; the count restarts at 0,
    // so one call per case can be checked.
    t = ThreadUp{0, c.ret, c.abort, 0};
    out = -1;
    EXPECT_EQ(callback_invoke_ctx2_incumbent(env, lp, c.flags, &out), c.result)
        << c.ret << c.abort << c.flags;
    EXPECT_EQ(t.calls, 1);
    EXPECT_EQ(t.id, ZLVCB_CTX_THREAD_UP);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(lp->solstat, c.solstat < 0 ? 0 : c.solstat) << c.ret << c.abort << c.flags;
    // The embedded context is left clean for the next call.
    EXPECT_EQ(env->cb_context.context_id, 0);
    EXPECT_EQ(env->cb_context.env, nullptr);
  }
  ZLVfreeprob(env, &lp);
}

}  // namespace
