// Cost and effect of the LP presolve on each netlib model.
//
// Usage: bench_presolve_runner [directory] [tracking]
//
// For every *.mps* file of the directory (default: the shared netlib data)
// the runner starts a fresh process of itself that opens an environment,
// reads the model and runs ZLVpresolve for the dual simplex at one thread.
// The parent measures the peak resident memory of the process; the child
// reports the presolve status, its seconds and ticks, the rows, columns and
// nonzeros it removed and the aggregator's substitutions. The last line
// sums the seconds and ticks. tracking 0 runs the passes without change
// tracking (hidden parameter 1104), for comparison.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

int run_child(const char *path, int tracking) {
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  ZLVsetintparam(env, 1104, tracking);
  ZLVLPptr lp = ZLVcreateprob(env, &status, "model");
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path, nullptr) != 0) {
    std::printf("read-failed\n");
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return 1;
  }
  const long long m = ZLVgetnumrows(env, lp), n = ZLVgetnumcols(env, lp), nz = ZLVgetnumnz(env, lp);
  double k0 = 0, k1 = 0;
  ZLVgetdettime(env, &k0);
  const double t0 = now_seconds();
  status = ZLVpresolve(env, lp, 2);
  const double t1 = now_seconds();
  ZLVgetdettime(env, &k1);
  long long rm = m, rn = n, rnz = nz, subs = 0;
  if (status == 0 && lp->presolve != nullptr) {
    subs = lp->presolve->agg_substitutions;
    ZLVCLPptr red = nullptr;
    ZLVgetredlp(env, lp, &red);
    if (red != nullptr) {
      rm = ZLVgetnumrows(env, red);
      rn = ZLVgetnumcols(env, red);
      rnz = ZLVgetnumnz(env, red);
    } else {
      rm = rn = rnz = 0;
    }
  }
  std::printf("%d %.6f %.3f %lld %lld %lld %lld\n", status, t1 - t0, k1 - k0, m - rm, n - rn,
              nz - rnz, subs);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

struct Run {
  long rss_kb = 0;
  std::string line;
  bool ok = false;
};

Run spawn(const char *self, const char *model, const char *tracking) {
  Run r;
  int fd[2];
  if (pipe(fd) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    execl(self, self, "--child", model, tracking, static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return r;
  }
  char buf[512];
  ssize_t got = 0;
  while ((got = read(fd[0], buf, sizeof buf)) > 0) r.line.append(buf, static_cast<size_t>(got));
  close(fd[0]);
  int wstatus = 0;
  rusage ru{};
  wait4(pid, &wstatus, 0, &ru);
  r.rss_kb = ru.ru_maxrss;
  r.ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  while (!r.line.empty() && (r.line.back() == '\n' || r.line.back() == '\r')) r.line.pop_back();
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) return run_child(argv[2], std::atoi(argv[3]));
  const std::string dir = argc >= 2 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  const char *tracking = argc >= 3 ? argv[2] : "1";
  std::vector<std::string> models;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.find(".mps") != std::string::npos) models.push_back(name);
    }
    closedir(d);
  }
  std::sort(models.begin(), models.end());
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return 1;
  self[len] = '\0';
  std::printf("%-12s %9s  %s\n", "model", "rss_kb",
              "status seconds ticks rows_removed cols_removed nz_removed substitutions");
  double seconds = 0, ticks = 0;
  for (const std::string &m : models) {
    const std::string path = dir + "/" + m;
    const Run r = spawn(self, path.c_str(), tracking);
    std::printf("%-12s %9ld  %s%s\n", m.substr(0, m.find('.')).c_str(), r.rss_kb, r.line.c_str(),
                r.ok ? "" : " (process failed)");
    std::fflush(stdout);
    int st = 0;
    double s = 0, t = 0;
    if (std::sscanf(r.line.c_str(), "%d %lf %lf", &st, &s, &t) == 3) {
      seconds += s;
      ticks += t;
    }
  }
  std::printf("total presolve seconds %.4f, ticks %.2f over %zu models\n", seconds, ticks,
              models.size());
  return 0;
}
