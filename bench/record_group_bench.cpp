// Cost of recording the group operations: a recorded ZLVmipopt on p0033
// and a recorded ZLVNETprimopt on a generated transport network against
// unrecorded runs of the same models, and calls per second through one
// generated wrapper of each group (a MIP callback query among them),
// unrecorded and recorded. The databases go into a temporary directory
// that is removed at exit.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// Holds the temporary directory in which the recorded runs leave their databases. The constructor
// moves the whole process into it, and the destructor goes back and deletes it, so relative paths
// resolve inside it for as long as the object lives.
struct Workdir {
  std::string dir;
  std::string old;
  Workdir() {
    char buf[4096];
    // If getcwd fails, old stays empty and the destructor skips the way back.
    if (getcwd(buf, sizeof buf) != nullptr) old = buf;
    char templ[] = "/tmp/zelvo_recgroup_XXXXXX";
    // mkdtemp replaces the X characters of templ in place, so templ then holds the real path. dir
    // is set only once the process has also moved there.
    if (mkdtemp(templ) != nullptr && chdir(templ) == 0) dir = templ;
  }
  ~Workdir() {
    // The process leaves the directory before it is removed.
    if (!old.empty()) (void)chdir(old.c_str());
    if (DIR *d = opendir(dir.c_str())) {
      // rmdir takes only an empty directory, so the files go first. Skipping names that start with
      // a dot keeps "." and ".." out of unlink.
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') (void)unlink((dir + "/" + e->d_name).c_str());
      closedir(d);
    }
    (void)rmdir(dir.c_str());
  }
};

// Built at the first call and destroyed at exit, when the benchmark functions have already closed
// their environments.
Workdir &workdir() {
  static Workdir w;
  return w;
}

// Enters the temporary directory before the environment exists, so that nothing is recorded into
// the caller's directory. Recording is switched on last, after the thread count is set; the caller
// closes the environment.
ZLVENVptr open_env(bool record) {
  (void)workdir();
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  if (record) ZLVsetintparam(env, ZLV_PARAM_RECORD, 1);
  return env;
}

// A transport network: S sources each linked to every one of T sinks.
ZLVNETptr transport(ZLVENVptr env, int S, int T) {
  // Total supply is zero: S sources of T units against T sinks of S units. With S = 60 and T = 80
  // that is 4800 units each way over 4800 arcs, and one unit on each arc is a feasible flow.
  int st = 0;
  ZLVNETptr net = ZLVNETcreateprob(env, &st, "transport");
  std::vector<double> supply;
  for (int s = 0; s < S; ++s) supply.push_back(double(T));
  for (int t = 0; t < T; ++t) supply.push_back(-double(S));
  ZLVNETaddnodes(env, net, S + T, supply.data(), nullptr);
  std::vector<int> tail, head;
  std::vector<double> lb, ub, obj;
  for (int s = 0; s < S; ++s)
    for (int t = 0; t < T; ++t) {
      // Sinks are numbered after the sources, so sink t is node S + t, in the order in which
      // supply was filled.
      tail.push_back(s), head.push_back(S + t);
      // The bound 1e20 is far above the total supply, so no arc capacity binds. Costs are
      // repeatable and lie in 1..31: s = 2, t = 3 gives 53 % 31 + 1 = 23.
      lb.push_back(0), ub.push_back(1e20), obj.push_back(double((s * 7 + t * 13) % 31 + 1));
    }
  ZLVNETaddarcs(env, net, int(tail.size()), tail.data(), head.data(), lb.data(), ub.data(), obj.data(), nullptr);
  return net;
}

void BM_Mipopt(benchmark::State &state) {
  const bool record = state.range(0) != 0;
  ZLVENVptr env = open_env(record);
  // open_env has already changed the working directory, so ZELVO_SHARED_DATA has to be an absolute
  // path.
  const std::string model = std::string(ZELVO_SHARED_DATA) + "/miplib3/p0033.mps.gz";
  int st = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh problem for each iteration keeps one solve from starting at the result of the
    // previous one. Creating, reading and freeing it stay outside the timed part.
    ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
    ZLVreadcopyprob(env, lp, model.c_str(), nullptr);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ZLVmipopt(env, lp));
    state.PauseTiming();
    ZLVfreeprob(env, &lp);
    state.ResumeTiming();
  }
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_Mipopt)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NETprimopt(benchmark::State &state) {
  const bool record = state.range(0) != 0;
  ZLVENVptr env = open_env(record);
  for (auto _ : state) {
    state.PauseTiming();
    ZLVNETptr net = transport(env, 60, 80);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ZLVNETprimopt(env, net));
    state.PauseTiming();
    ZLVNETfreeprob(env, &net);
    state.ResumeTiming();
  }
  ZLVcloseZELVO(&env);
}
BENCHMARK(BM_NETprimopt)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One cheap call of each group: the wrapper's own cost dominates.
void BM_GroupCall(benchmark::State &state) {
  const int group = int(state.range(0));
  const bool record = state.range(1) != 0;
  // Indexed by the group argument, so the order has to follow the cases of the switch below; group
  // 7 is the default case.
  static const char *const names[] = {"ext ZLVEgetnumprios", "bar ZLVhybbaropt (refused)",
                                      "ind ZLVaddindconstr (refused)", "mip ZLVgetnummipstarts",
                                      "mip ZLVgetcallbacknodeobjval (callback query)",
                                      "net ZLVNETgetnumarcs", "qp ZLVgetnumquad", "qc ZLVgetnumqconstrs"};
  state.SetLabel(names[group]);
  ZLVENVptr env = open_env(record);
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "g");
  ZLVNETptr net = transport(env, 3, 4);
  double v = 0;
  for (auto _ : state) {
    switch (group) {
      case 0: benchmark::DoNotOptimize(ZLVEgetnumprios(env, lp)); break;
      // The refused calls and the callback query pass a null problem, which keeps solver work out
      // of the measured time.
      case 1: benchmark::DoNotOptimize(ZLVhybbaropt(env, nullptr, 1)); break;
      case 2:
        benchmark::DoNotOptimize(ZLVaddindconstr(env, nullptr, 0, 0, 0, 0.0, 'L', nullptr, nullptr, nullptr));
        break;
      case 3: benchmark::DoNotOptimize(ZLVgetnummipstarts(env, lp)); break;
      case 4: benchmark::DoNotOptimize(ZLVgetcallbacknodeobjval(env, nullptr, 101, &v)); break;
      case 5: benchmark::DoNotOptimize(ZLVNETgetnumarcs(env, net)); break;
      case 6: benchmark::DoNotOptimize(ZLVgetnumquad(env, lp)); break;
      default: benchmark::DoNotOptimize(ZLVgetnumqconstrs(env, lp)); break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  ZLVNETfreeprob(env, &net);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}
// Eight groups, each unrecorded and recorded, give 16 runs; the two runs of a group differ only in
// the recording parameter.
BENCHMARK(BM_GroupCall)->ArgNames({"group", "recorded"})->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
