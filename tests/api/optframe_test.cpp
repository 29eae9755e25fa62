// The optimising frame and the optimiser bodies through the exports: the
// handle checks of every optimiser in the three widths, what each engine
// answers on a small LP, the order of listing, hooks and engine, the
// callback-configuration refusal, and the concurrent optimiser's log.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apitest.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/api/zlvoptops.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/simplex/stubs.h"

namespace {

using Opt = std::function<int(ZLVCENVptr, ZLVLPptr)>;

struct OptCase {
  const char *name;
  Opt call;
};

std::vector<OptCase> all_optimisers() {
  std::vector<OptCase> v;
#define ZLV_OPT(stem)                                                         \
  v.push_back({"ZLV" #stem, [](ZLVCENVptr e, ZLVLPptr p) { return ZLV##stem(e, p); }});  \
  v.push_back({"ZLVS" #stem, [](ZLVCENVptr e, ZLVLPptr p) { return ZLVS##stem(e, p); }}); \
  v.push_back({"ZLVL" #stem, [](ZLVCENVptr e, ZLVLPptr p) { return ZLVL##stem(e, p); }});
#define ZLV_OPT_M(stem, m)                                                                      \
  v.push_back({"ZLV" #stem, [](ZLVCENVptr e, ZLVLPptr p) { return ZLV##stem(e, p, m); }});   \
  v.push_back({"ZLVS" #stem, [](ZLVCENVptr e, ZLVLPptr p) { return ZLVS##stem(e, p, m); }}); \
  v.push_back({"ZLVL" #stem, [](ZLVCENVptr e, ZLVLPptr p) { return ZLVL##stem(e, p, m); }});
  ZLV_OPT(lpopt)
  ZLV_OPT(primopt)
  ZLV_OPT(dualopt)
  ZLV_OPT(siftopt)
  ZLV_OPT(baropt)
  ZLV_OPT(qpopt)
  ZLV_OPT(mipopt)
  ZLV_OPT_M(hybbaropt, 'p')
  ZLV_OPT_M(hybnetopt, 'd')
  ZLV_OPT_M(multiobjopt, nullptr)
  // Relaxation, conflict refinement and robust optimisation run on the
  // same frame.
  v.push_back({"ZLVfeasopt", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVfeasopt(e, p, nullptr, nullptr, nullptr, nullptr);
               }});
  v.push_back({"ZLVEfeasopt", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVEfeasopt(e, p, nullptr, nullptr, nullptr, nullptr, nullptr);
               }});
  v.push_back({"ZLVfeasoptext", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVfeasoptext(e, p, 0, 0, nullptr, nullptr, nullptr, nullptr);
               }});
  v.push_back({"ZLVLfeasoptext", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVLfeasoptext(e, p, 0, 0, nullptr, nullptr, nullptr, nullptr);
               }});
  v.push_back({"ZLVrefineconflict", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVrefineconflict(e, p, nullptr, nullptr);
               }});
  v.push_back({"ZLVSrefineconflictext", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVSrefineconflictext(e, p, 0, 0, nullptr, nullptr, nullptr, nullptr);
               }});
  v.push_back({"ZLVLrefineconflictext", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVLrefineconflictext(e, p, 0, 0, nullptr, nullptr, nullptr, nullptr);
               }});
  v.push_back({"ZLVrobustopt", [](ZLVCENVptr e, ZLVLPptr p) {
                 return ZLVrobustopt(e, p, nullptr, nullptr, 0.0, nullptr);
               }});
#undef ZLV_OPT
#undef ZLV_OPT_M
  return v;
}

// Collects lines of several channels into one ordered list of events.
struct Events {
  std::vector<std::string> lines;
  static void collect(void *h, const char *text) {
    static_cast<Events *>(h)->lines.emplace_back(text);
  }
  int count_prefix(const std::string &p) const {
    int n = 0;
    for (const auto &l : lines) n += l.rfind(p, 0) == 0;
    return n;
  }
};

int gcb(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }
int lpcb(ZLVCENVptr, void *, int, void *) { return 0; }

class OptFrame : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "frame");
    ASSERT_NE(lp, nullptr);
    // min 1e-14 x0 + x1  s.t.  x0 + x1 >= 1, both in [0, 10]
    const double obj[] = {1e-14, 1.0}, lb[] = {0, 0}, ub[] = {10, 10};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
    const int beg[] = {0}, ind[] = {0, 1};
    const double val[] = {1, 1}, rhs[] = {1};
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, "G", beg, ind, val, nullptr, nullptr), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &events, Events::collect), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, warning, &events, Events::collect), 0);
  }
  void TearDown() override {
    ZLVdelfuncdest(env, results, &events, Events::collect);
    ZLVdelfuncdest(env, warning, &events, Events::collect);
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ApiTest::TearDown();
  }
  int error_count(int code) const {
    int n = 0;
    const std::string p = "ZELVO Error  " + std::to_string(code) + ":";
    for (const auto &l : errors.lines) n += l.rfind(p, 0) == 0;
    return n;
  }
  ZLVLPptr lp = nullptr;
  Events events;
};

TEST_F(OptFrame, HandleChecksAndEveryEngineInAllWidths) {
  int s = 0;
  ZLVENVptr other = ZLVopenZELVO(&s);
  ASSERT_NE(other, nullptr);
  ZLVLPptr foreign = ZLVcreateprob(other, &s, "other");
  ASSERT_NE(foreign, nullptr);
  for (const OptCase &c : all_optimisers()) {
    SCOPED_TRACE(c.name);
    errors.lines.clear();
    EXPECT_EQ(c.call(nullptr, lp), 1002);
    EXPECT_EQ(c.call(env, nullptr), 1009);
    EXPECT_EQ(c.call(env, foreign), 1806);
    EXPECT_EQ(error_count(1009), 1);
    EXPECT_EQ(error_count(1806), 1);
    const std::string name = c.name;
    const bool simplex = name.find("lpopt") != std::string::npos ||
                         name.find("dualopt") != std::string::npos ||
                         name.find("primopt") != std::string::npos ||
                         name.find("hybnetopt") != std::string::npos;
    const int status = c.call(env, lp);
    if (simplex) {
      // The dual simplex (also the automatic choice) and the primal
      // simplex solve the model.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
    } else if (name.find("baropt") != std::string::npos || name.find("siftopt") != std::string::npos ||
               name.find("qpopt") != std::string::npos) {
      // The barrier, alone or with crossover (also the QP optimiser's
      // choice on an LP), and sifting solve the model.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
    } else if (name.find("refineconflict") != std::string::npos) {
      // The conflict refiner finds the solved model feasible.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 30);
    } else if (name.find("feasopt") != std::string::npos) {
      // Nothing relaxable on a feasible model: no error.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(error_count(1811), 0);
    } else if (name.find("robustopt") != std::string::npos) {
      // Robust optimisation needs its two deviation problems.
      EXPECT_EQ(status, 1009);
      EXPECT_EQ(error_count(1009), 2);
    } else if (name.find("multiobjopt") != std::string::npos) {
      // One objective: the multi-objective optimiser hands the model to the
      // LP optimiser.
      EXPECT_EQ(status, 0);
      EXPECT_EQ(ZLVgetstat(env, lp), 1);
    } else if (name.find("mipopt") != std::string::npos) {
      // The MIP optimiser refuses a model without integer columns.
      EXPECT_EQ(status, 3003);
      EXPECT_EQ(error_count(3003), 1);
    } else {
      ADD_FAILURE() << "no expectation for " << name << " (status " << status << ")";
    }
    EXPECT_EQ(error_count(1811), 0);
  }
  ZLVfreeprob(other, &foreign);
  ZLVcloseZELVO(&other);
}

// The method argument of the hybrid optimisers is checked before their
// engines run: the network-first optimiser solves with a valid letter, the
// barrier solves with and without crossover; an internal code such as -1 is
// no public selector.
TEST_F(OptFrame, HybridMethodArgumentCheckedFirst) {
  struct Case {
    int method, bar, net;
  };
  const Case cases[] = {
      {'p', 0, 0},       {'O', 0, 0},         {2, 0, 0},        {'t', 0, 0},
      {'n', 0, 1292},    {0, 0, 1292},        {-1, 1292, 1292},    {3, 1292, 1292},
      {'x', 1292, 1292},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.method);
    EXPECT_EQ(ZLVhybbaropt(env, lp, c.method), c.bar);
    EXPECT_EQ(ZLVhybnetopt(env, lp, c.method), c.net);
  }
}

// A QP through the network-first optimiser runs the primal QP simplex
// whatever the letter; a letter other than a primal one draws one warning.
// The QP method 3 asks for the primal itself and draws none.
TEST_F(OptFrame, NetworkFirstOnAQpRunsThePrimalQpSimplex) {
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 2.0), 0);
  const std::string warning_text = "The method should be primal simplex for QP in ZLVhybnetopt.";
  auto warnings = [&] {
    int n = 0;
    for (const auto &l : events.lines) n += l.find(warning_text) != std::string::npos;
    return n;
  };
  struct Case {
    int letter, warned;
  };
  for (const Case c : {Case{'d', 1}, Case{'o', 1}, Case{'p', 0}, Case{1, 0}}) {
    SCOPED_TRACE(c.letter);
    events.lines.clear();
    EXPECT_EQ(ZLVhybnetopt(env, lp, c.letter), 0);
    EXPECT_EQ(warnings(), c.warned);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
  }
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, 3), 0);
  events.lines.clear();
  EXPECT_EQ(ZLVqpopt(env, lp), 0);
  EXPECT_EQ(warnings(), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
}

// The indefiniteness certificate runs in the optimising frame: its
// callback-configuration check refuses a generic with a legacy callback;
// a problem without Q is refused first, before the frame.
TEST_F(OptFrame, IndefinitenessCertificateRunsTheFrame) {
  double x[2] = {0, 0};
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x10, gcb, nullptr), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lpcb, nullptr), 0);
  EXPECT_EQ(ZLVqpindefcertificate(env, lp, x), 5004);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 1, 1, 2.0), 0);
  errors.lines.clear();
  EXPECT_EQ(ZLVqpindefcertificate(env, lp, x), 1060);
  EXPECT_EQ(error_count(1060), 1);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
}

TEST_F(OptFrame, GenericWithLegacyCallbackIsRefusedBeforeAnyWork) {
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x10, gcb, nullptr), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lpcb, nullptr), 0);
  for (const OptCase &c : all_optimisers()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(env, lp), 1060);
  }
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
  // The generic callback alone: the simplex bodies refuse it at the root.
  errors.lines.clear();
  EXPECT_EQ(ZLVprimopt(env, lp), 1811);
  EXPECT_EQ(error_count(1811), 1);
}

TEST_F(OptFrame, CallbackRefusalAtTheRootOnlyAndTypeRefusalsOfTheEngine) {
  ASSERT_EQ(ZLVchgprobtype(env, lp, 1), 0);  // MILP
  ZLVENV *inner = api_inner_env(env);
  // Without a callback the simplex entry refuses the MILP.
  EXPECT_EQ(ZLVprimopt(env, lp), 1017);
  EXPECT_EQ(ZLVdualopt(env, lp), 1017);
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x10, gcb, nullptr), 0);
  EXPECT_EQ(ZLVprimopt(env, lp), 1811);  // refused before any work
  EXPECT_EQ(ZLVdualopt(env, lp), 1811);
  env_add_nesting(inner, 1);  // inside a worker there is no refusal
  EXPECT_EQ(ZLVprimopt(env, lp), 1017);
  env_add_nesting(inner, -1);
  EXPECT_EQ(stubs_busy_count(lp), 0);
}

// The nine optimisers solve the node LP of a running search, which its
// callbacks may do; the MIP optimiser is refused there. While an
// optimisation of the problem itself runs, all of them are refused.
TEST_F(OptFrame, NodeLpIsSolvedByEveryOptimiserButTheMipOptimiser) {
  std::vector<OptCase> nine;
  for (const OptCase &c : all_optimisers()) {
    const std::string n = c.name;
    if (n.find("feasopt") != std::string::npos || n.find("refine") != std::string::npos ||
        n.find("robust") != std::string::npos || n.find("mipopt") != std::string::npos) {
      continue;
    }
    nine.push_back(c);
  }
  ASSERT_EQ(nine.size(), 27u);
  lp->search_node = 1;
  for (const OptCase &c : nine) {
    SCOPED_TRACE(c.name);
    errors.lines.clear();
    EXPECT_NE(c.call(env, lp), 1804);
    EXPECT_EQ(error_count(1804), 0);
  }
  EXPECT_EQ(ZLVmipopt(env, lp), 1804);
  lp->search_node = 0;
  ++lp->busy_count;
  for (const OptCase &c : nine) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(env, lp), 1804);
  }
  --lp->busy_count;
}

TEST_F(OptFrame, MipoptRefusesAnUnwantedDecomposition) {
  int before = 0;
  ASSERT_EQ(zlvparams_get_int(api_inner_env(env), 2014, &before), 0);
  // An LP without a partition annotation is not decomposed, so asking for
  // a decomposition fails; a MILP is decomposed under any strategy but 0.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, 1), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 2004);
  EXPECT_EQ(error_count(2004), 1);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_BENDERSSTRATEGY, 0), 0);
  EXPECT_EQ(ZLVmipopt(env, lp), 3003);  // an LP is no MIP
  int after = -1;
  ASSERT_EQ(zlvparams_get_int(api_inner_env(env), 2014, &after), 0);
  EXPECT_EQ(after, before);
}

TEST_F(OptFrame, ConcurrentOptimiserDoesNotRaceOnContradictoryBounds) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 8), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 0), 0);
  const int idx[] = {0, 0};
  const double bd[] = {1.0, 0.0};
  ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, "LU", bd), 0);
  const int status = ZLVlpopt(env, lp);
  ASSERT_FALSE(events.lines.empty());
  EXPECT_EQ(events.lines[0].rfind("Parallel mode: ", 0), 0u);
  EXPECT_EQ(events.count_prefix(" * "), 0);  // nothing started
  // The primal simplex alone: it answers, or finds the model infeasible.
  if (status == 0) {
    EXPECT_EQ(ZLVgetstat(env, lp), 3);
  } else {
    EXPECT_EQ(status, 1811);
  }
}

TEST_F(OptFrame, ConcurrentOptimiserWritesCloneLogsWhenAsked) {
  char dir[] = "/tmp/zelvo-clonelog-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  ASSERT_EQ(ZLVsetstrparam(env, ZLV_PARAM_WORKDIR, dir), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 8), 0);
  const std::string clone1 = std::string(dir) + "/clone1.log";
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CLONELOG, -1), 0);
  EXPECT_EQ(ZLVlpopt(env, lp), 0);
  EXPECT_NE(access(clone1.c_str(), F_OK), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CLONELOG, 1), 0);
  EXPECT_EQ(ZLVlpopt(env, lp), 0);
  EXPECT_EQ(access(clone1.c_str(), F_OK), 0);  // the primal simplex's clone
  std::remove(clone1.c_str());
  rmdir(dir);
}

// A stand-in engine for the order of the frame's steps.
struct FakeEngine {
  int result = 0;
  int calls = 0;
  Events *events = nullptr;
  static int run(ZLVENV *, ZLVLP *, void *h) {
    auto *f = static_cast<FakeEngine *>(h);
    ++f->calls;
    f->events->lines.emplace_back("<engine>");
    return f->result;
  }
};

TEST_F(OptFrame, ListingThenBeforeHookThenEngineThenAfterHook) {
  ZLVENV *inner = api_inner_env(env);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 2), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 2), 0);
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x10, gcb, nullptr), 0);
  FakeEngine fake{0, 0, &events};
  ASSERT_EQ(api_optframe(env, lp, "ZLVlpopt", FakeEngine::run, &fake), 0);
  ASSERT_EQ(fake.calls, 1);
  ASSERT_GE(events.lines.size(), 5u);
  EXPECT_EQ(events.lines[0].rfind("Version identifier: 22.1.0.0", 0), 0u);
  // Every non-default parameter, then the callback line.
  EXPECT_EQ(events.count_prefix("ZLVPARAM_Simplex_Display"), 1);
  EXPECT_EQ(events.count_prefix("ZLVPARAM_Read_DataCheck"), 1);
  size_t cb = 0, hook = 0, engine = 0;
  for (size_t i = 0; i < events.lines.size(); ++i) {
    const std::string &l = events.lines[i];
    if (l.rfind("Generic callback", 0) == 0) cb = i;
    if (hook == 0 && l.rfind("ZELVO Warning  1002:", 0) == 0) hook = i;
    if (l == "<engine>") engine = i;
  }
  EXPECT_NE(events.lines[cb].find("0x10\n"), std::string::npos);
  EXPECT_GT(cb, 2u);
  EXPECT_GT(hook, cb);
  EXPECT_GT(engine, hook);
  EXPECT_EQ(inner->modelasst->after, 1);  // the after-hook ran
  EXPECT_TRUE(errors.lines.empty());

  // A failing engine: its code is reported once and the after-hook skipped.
  fake.result = 1217;
  events.lines.clear();
  EXPECT_EQ(api_optframe(env, lp, "ZLVlpopt", FakeEngine::run, &fake), 1217);
  EXPECT_EQ(inner->modelasst->after, 0);
  EXPECT_EQ(error_count(1217), 1);
  // An already reported code is only flipped.
  fake.result = -1217;
  errors.lines.clear();
  EXPECT_EQ(api_optframe(env, lp, "ZLVlpopt", FakeEngine::run, &fake), 1217);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(OptFrame, ListingOnlyWhenAskedAndOnlyAtTheRoot) {
  ZLVENV *inner = api_inner_env(env);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 2), 0);
  FakeEngine fake{0, 0, &events};
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 0), 0);
  EXPECT_EQ(api_optframe(env, lp, "ZLVlpopt", FakeEngine::run, &fake), 0);
  EXPECT_EQ(events.lines, std::vector<std::string>{"<engine>"});
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 1), 0);
  events.lines.clear();
  env_add_nesting(inner, 1);  // as from inside a worker
  EXPECT_EQ(api_optframe(env, lp, "ZLVlpopt", FakeEngine::run, &fake), 0);
  env_add_nesting(inner, -1);
  EXPECT_EQ(events.lines, std::vector<std::string>{"<engine>"});
}

TEST_F(OptFrame, HandleFormKeepsTheHandleAndChecksIt) {
  FakeEngine fake{0, 0, &events};
  EXPECT_EQ(api_optframe(env, nullptr, "ZLVmipopt", FakeEngine::run, &fake, OPTFRAME_HANDLE),
            1009);
  EXPECT_EQ(fake.calls, 0);
  EXPECT_EQ(api_optframe(env, lp, "ZLVmipopt", FakeEngine::run, &fake, OPTFRAME_HANDLE), 0);
  EXPECT_EQ(fake.calls, 1);
}

// Presolve runs on the same frame: the model-assistance hooks around it and
// the callback-configuration refusal before any work.
TEST_F(OptFrame, PresolveRunsTheHooksAndTheConfigurationCheck) {
  ZLVENV *inner = api_inner_env(env);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 2), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 2), 0);
  EXPECT_EQ(events.count_prefix("ZELVO Warning  1002: Detected objective coefficient <= "
                                "ZLV_MINBOUND at variable 0"),
            1);
  EXPECT_EQ(inner->modelasst->after, 1);
  ASSERT_EQ(ZLVcallbacksetfunc(env, lp, 0x10, gcb, nullptr), 0);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lpcb, nullptr), 0);
  EXPECT_EQ(ZLVpresolve(env, lp, 2), 1060);
  EXPECT_EQ(error_count(1060), 1);
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
}

TEST_F(OptFrame, ConcurrentOptimiserRacesTheAlgorithmsOfTheBuild) {
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_LPMETHOD, 6), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 8), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARAMDISPLAY, 0), 0);
  const int status = ZLVlpopt(env, lp);
  // Eight threads: dual simplex, barrier and primal simplex race.
  const std::vector<std::string> want = {
      "Parallel mode: deterministic, using up to 8 threads for concurrent optimization:\n",
      " * Starting dual Simplex on 1 thread...\n",
      " * Starting Barrier on 6 threads...\n",
      " * Starting primal Simplex on 1 thread...\n"};
  ASSERT_GE(events.lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(events.lines.begin(), events.lines.begin() + 4), want);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  int solved = 0;
  for (const auto &l : events.lines)
    solved += l == "\nPrimal simplex solved model.\n\n" || l == "\nDual simplex solved model.\n\n";
  EXPECT_EQ(solved, 1);  // the winner's line, once
  // The winner's result reaches the caller's problem.
  double obj = 1.0;
  EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, 0.0, 1e-9);
  int threads = 0, method = 0;
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_THREADS, &threads), 0);
  ASSERT_EQ(ZLVgetintparam(env, ZLV_PARAM_LPMETHOD, &method), 0);
  EXPECT_EQ(threads, 8);
  EXPECT_EQ(method, 6);
  // Without display nothing is printed; the race still solves.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0), 0);
  events.lines.clear();
  EXPECT_EQ(ZLVlpopt(env, lp), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  EXPECT_TRUE(events.lines.empty());
}

}  // namespace

namespace {

// The tuning operations check their arguments before they do the work, so
// a caller learns of a bad count or pointer first; good arguments tune.
TEST_F(OptFrame, TuningArgumentsCheckedFirst) {
  int stat = -1;
  struct Case {
    int files, ints, dbls, strs;
    int *stat;
    int want;
  } cases[] = {
      {-1, 0, 0, 0, &stat, 1003}, {0, -1, 0, 0, &stat, 1003}, {0, 0, -1, 0, &stat, 1003},
      {0, 0, 0, -1, &stat, 1003}, {0, 0, 0, 0, nullptr, 1004}, {0, 0, 0, 0, &stat, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(ZLVtuneparamprobset(env, c.files, nullptr, nullptr, c.ints, nullptr, nullptr,
                                  c.dbls, nullptr, nullptr, c.strs, nullptr, nullptr, c.stat),
              c.want);
    EXPECT_EQ(ZLVStuneparamprobset(env, c.files, nullptr, nullptr, c.ints, nullptr, nullptr,
                                   c.dbls, nullptr, nullptr, c.strs, nullptr, nullptr, c.stat),
              c.want);
    if (c.files < 0) continue;
    EXPECT_EQ(ZLVtuneparam(env, lp, c.ints, nullptr, nullptr, c.dbls, nullptr, nullptr, c.strs,
                           nullptr, nullptr, c.stat),
              c.want);
  }
  EXPECT_EQ(ZLVtuneparam(env, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr,
                         nullptr, &stat),
            1009);
  EXPECT_EQ(ZLVtuneparamprobset(nullptr, -1, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr,
                                nullptr, 0, nullptr, nullptr, &stat),
            1002);
}

}  // namespace
