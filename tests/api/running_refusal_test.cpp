// Every export of the operation list that changes, frees or re-optimises a
// problem or the environment, called from inside a MIP callback of a running
// optimisation of that problem: each is refused with 1804 and the search
// ends at the optimum with the problem as it was. The list is generated
// from the operation list (changing_ops.inc); each export is called with
// its handles and zero for every other argument, so a call that is not
// refused at entry does its work on the running problem and the test fails.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"

namespace {

struct Ctx {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
};

// Calls with the handles and value-initialised arguments after them.
template <class R, class E, class L, class... A>
R call_lp(R (*f)(E, L, A...), const Ctx &c) {
  return f(c.env, c.lp, A{}...);
}
template <class R, class E, class... A>
R call_lpptr(R (*f)(E, ZLVLPptr *, A...), const Ctx &c) {
  ZLVLPptr copy = c.lp;
  return f(c.env, &copy, A{}...);
}
template <class R, class L, class... A>
R call_prob(R (*f)(L, A...), const Ctx &c) {
  return f(c.lp, A{}...);
}
template <class R, class... A>
R call_envptr(R (*f)(ZLVENVptr *, A...), const Ctx &c) {
  ZLVENVptr copy = c.env;
  return f(&copy, A{}...);
}
template <class R, class E, class... A>
R call_env(R (*f)(E, A...), const Ctx &c) {
  return f(c.env, A{}...);
}

// The recording switch is the one parameter whose change the running
// optimisation refuses (the only flagged export of this signature is
// setintparam).
int call_env(int (*f)(ZLVENVptr, int, ZLVINT), const Ctx &c) { return f(c.env, ZLV_PARAM_RECORD, 1); }

struct Op {
  const char *name;
  bool status_shape;  // the code is returned; otherwise it is only printed
  int (*call)(const Ctx &);
};

#define CALL_KIND_lp(fn) call_lp(fn, c)
#define CALL_KIND_lpptr(fn) call_lpptr(fn, c)
#define CALL_KIND_prob(fn) call_prob(fn, c)
#define CALL_KIND_envptr(fn) call_envptr(fn, c)
#define CALL_KIND_env(fn) call_env(fn, c)
#define CODE_status(e) (e)
#define CODE_envptr(e) (e)
#define CODE_export(e) (e)
#define CODE_value(e) ((void)(e), 0)
#define CODE_problem(e) (e)
#define STATUS_status true
#define STATUS_envptr true
#define STATUS_export true
#define STATUS_value false
#define STATUS_problem true

#define CHANGING_OP(fn, shape, kind, scope) \
  {#fn, STATUS_##shape, [](const Ctx &c) -> int { return CODE_##shape(CALL_KIND_##kind(fn)); }},

const Op kOps[] = {
#include "changing_ops.inc"
};

#undef CHANGING_OP

// Error lines printed while one export runs.
struct Printed {
  std::mutex lock;
  std::string text;
};

void collect(void *h, const char *text) {
  auto *p = static_cast<Printed *>(h);
  std::lock_guard<std::mutex> g(p->lock);
  p->text += text;
}

struct Probe {
  Ctx ctx;
  Printed printed;
  std::atomic<bool> done{false};
  std::vector<std::string> wrong;  // exports not refused, with what they gave
  size_t tried = 0;
};

void run_table(Probe *p) {
  if (p->done.exchange(true)) return;
  for (const Op &op : kOps) {
    {
      std::lock_guard<std::mutex> g(p->printed.lock);
      p->printed.text.clear();
    }
    const int code = op.call(p->ctx);
    ++p->tried;
    bool refused = false;
    {
      std::lock_guard<std::mutex> g(p->printed.lock);
      refused = op.status_shape ? code == 1804 : p->printed.text.find("1804") != std::string::npos;
    }
    if (!refused) p->wrong.push_back(std::string(op.name) + " -> " + std::to_string(code));
  }
}

int generic_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *h) {
  run_table(static_cast<Probe *>(h));
  return 0;
}

int legacy_cb(ZLVCENVptr, void *, int, void *h) {
  run_table(static_cast<Probe *>(h));
  return 0;
}

using Param = std::tuple<bool, int>;  // legacy callback, threads

class ChangingExports : public ::testing::TestWithParam<Param> {};

TEST_P(ChangingExports, RefusedInsideARunningSearch) {
  const bool legacy = std::get<0>(GetParam());
  const int threads = std::get<1>(GetParam());
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0033.mps.gz").c_str(), nullptr), 0);
  const int ncols = ZLVgetnumcols(env, lp), nrows = ZLVgetnumrows(env, lp);
  std::vector<double> obj0(static_cast<size_t>(ncols)), obj1(obj0.size());
  ASSERT_EQ(ZLVgetobj(env, lp, obj0.data(), 0, ncols - 1), 0);

  Probe p;
  p.ctx = {env, lp};
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, err, &p.printed, collect), 0);
  if (legacy)
    ASSERT_EQ(ZLVsetmipcallbackfunc(env, legacy_cb, &p), 0);
  else
    ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 2 | 8 | 16 | 32 | 64 | 128, generic_cb, &p), 0);

  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(p.tried, sizeof kOps / sizeof kOps[0]);
  std::string list;
  for (const std::string &w : p.wrong) list += w + "\n";
  EXPECT_TRUE(p.wrong.empty()) << "not refused:\n" << list;

  EXPECT_EQ(ZLVgetstat(env, lp), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &z), 0);
  EXPECT_NEAR(z, zelvo_test::known_optimum("miplib3", "p0033"), 1e-6);
  EXPECT_EQ(ZLVgetnumcols(env, lp), ncols);
  EXPECT_EQ(ZLVgetnumrows(env, lp), nrows);
  EXPECT_EQ(ZLVgetprobtype(env, lp), 1);
  ASSERT_EQ(ZLVgetobj(env, lp, obj1.data(), 0, ncols - 1), 0);
  EXPECT_EQ(obj1, obj0);
  int rec = -1;
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_RECORD, &rec), 0);
  EXPECT_EQ(rec, 0);

  // Outside the optimisation the same environment calls are accepted.
  if (legacy) {
    ASSERT_EQ(ZLVsetmipcallbackfunc(env, nullptr, nullptr), 0);
  }
  EXPECT_EQ(ZLVsetdefaults(env), 0);
  ZLVdelfuncdest(env, err, &p.printed, collect);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

std::string param_name(const ::testing::TestParamInfo<Param> &info) {
  return std::string(std::get<0>(info.param) ? "legacy" : "generic") + "_t" +
         std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Callbacks, ChangingExports,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(1, 4)), param_name);

}  // namespace
