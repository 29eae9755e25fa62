// The standalone parallel local search on shared MIPLIB 3 models at
// several thread counts: wall seconds, MIP status, objective, accepted
// solutions and whether the final point holds on the model as read, one
// line per run. Presolve is off unless asked for (with it, presolve's
// general-integer columns make the search not applicable on most models at
// the default bit limits). With --log the run's own lines (per-thread
// moves, total and wait times) are printed as well.
//
//   bench_lsearch_par_runner [--threads 1,2,4,8] [--opportunistic] [--presolve]
//                            [--repeat N] [--log DISPLAY] model...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/heur/mipheur5.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipsoln.h"

namespace {

// User plus system time of the whole process, summed over its threads. Divided by wall time, a
// difference of two readings gives the mean number of busy cores: 8 cpu seconds over 2 wall
// seconds means 4.
double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The defaults describe a run without a solution: objective stays at 1e75 and holds stays true, so
// finding nothing does not count as a violated point.
struct Result {
  double seconds = 0, cpu = 0;
  int status = 0, solstat = 0;
  double objective = 1e75;
  long long updates = 0;
  bool holds = true;
};

// Each run opens its own environment and reads the model again, so no parameter or incumbent
// carries over from an earlier thread count or repeat.
Result run(const std::string &path, int threads, bool det, bool presolve, int display) {
  Result r;
  int s = 0;
  ZLVENVptr h = ZLVopenZELVO(&s);
  ZLVsetintparam(h, ZLV_PARAM_SCRIND, display > 0 ? 1 : 0);
  ZLVsetintparam(h, ZLV_PARAM_MIPDISPLAY, display);
  ZLVsetintparam(h, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(h, ZLV_PARAM_PARALLELMODE, det ? 1 : -1);
  ZLVsetintparam(h, ZLV_PARAM_PREIND, presolve ? 1 : 0);
  ZLVENV *env = api_inner_env(h);
  ZLVLP *lp = ZLVcreateprob(h, &s, "m");
  if (ZLVreadcopyprob(h, lp, path.c_str(), nullptr) != 0) {
    r.status = -1;
  } else {
    // The clocks start after the model is read, so only the search itself is measured.
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpu_seconds();
    r.status = mipheur5_parallel_entry(env, lp, 0);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.cpu = cpu_seconds() - c0;
    r.solstat = lp->solstat;
    MipIncumbentStore *st = lp->mipdata != nullptr && lp->mipdata->search != nullptr ? lp->mipdata->search->incumbent
                                                                                     : nullptr;
    if (st != nullptr && mipincum_has_solution(st)) {
      // The sign turns the stored value back to the model's own sense: with a negative objsen, a
      // stored -42 is reported as 42.
      r.objective = (lp->lpdata->objsen < 0 ? -1 : 1) * mipincum_get_objval(st);
      r.updates = (long long)mipincum_get_update_count(st);
      const int n = ZLVgetnumcols(h, lp);
      // At least one element, so that data() points to storage even for a model without columns.
      std::vector<double> x(size_t(n > 0 ? n : 1));
      int feasible = 0;
      // The three tests run in order: the point must be copied out, the check must complete, and
      // it must find the point feasible. Failure of any one makes holds false.
      r.holds = mipincum_read_x(env, st, x.data()) == 0 &&
                mip_checksolution(env, lp, lp->lpdata->ctype, x.data(), &feasible) == 0 && feasible != 0;
    }
  }
  ZLVfreeprob(h, &lp);
  ZLVcloseZELVO(&h);
  return r;
}

// atoi stops at the comma, and the inner loop then skips to it. "1,2,4" gives 1, 2, 4; a trailing
// comma adds nothing, while an empty item as in "4,,8" gives a 0.
std::vector<int> parse_list(const char *s) {
  std::vector<int> v;
  for (const char *p = s; *p != 0;) {
    v.push_back(std::atoi(p));
    while (*p != 0 && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return v;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> threads = {1, 2, 4, 8};
  std::vector<std::string> models;
  bool det = true, presolve = false;
  int repeat = 1, display = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = parse_list(argv[++i]);
    else if (std::strcmp(argv[i], "--opportunistic") == 0) det = false;
    else if (std::strcmp(argv[i], "--presolve") == 0) presolve = true;
    else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) display = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: %s [--threads 1,2,4,8] [--opportunistic] [--presolve] [--repeat N] [--log D] model...\n",
                  argv[0]);
      return 0;
    } else models.emplace_back(argv[i]);
  }
  if (models.empty()) models = {"lseu", "p0201", "stein27"};
  std::printf("%-10s %7s %10s %10s %6s %8s %16s %8s %5s\n", "model", "threads", "seconds", "cpu", "status",
              "solstat", "objective", "updates", "holds");
  int bad = 0;
  for (const std::string &m : models) {
    // Models are given by bare name, such as lseu; directory and suffix are added here.
    const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + m + ".mps.gz";
    for (int t : threads)
      for (int k = 0; k < repeat; ++k) {
        const Result r = run(path, t, det, presolve, display);
        std::printf("%-10s %7d %10.3f %10.3f %6d %8d %16.6f %8lld %5s\n", m.c_str(), t, r.seconds, r.cpu, r.status,
                    r.solstat, r.objective, r.updates, r.holds ? "yes" : "NO");
        // Shows each row as soon as its run ends, even when the output goes to a pipe.
        std::fflush(stdout);
        // Counts runs, not models: one model failing at two thread counts adds 2. Any such run
        // makes the exit code 1.
        if (!r.holds || r.status != 0) ++bad;
      }
  }
  return bad == 0 ? 0 : 1;
}
