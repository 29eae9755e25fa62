// Fresh-process runs for the whole-process benchmark runners: the runner
// starts itself again with "--child" and the arguments, reads the child's
// stdout, and measures the wall time and peak resident memory of the
// process; also the model listing of a data folder.
#pragma once

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

inline double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Run {
  double wall = 0.0;
  long rss_kb = 0;
  std::string line;  // the child's output, trailing newlines dropped
  bool ok = false;   // the child exited with status 0
};

// Runs `self --child args...` once.
inline Run spawn(const std::string &self, const std::vector<std::string> &args) {
  Run r;
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(self.c_str()));
  argv.push_back(const_cast<char *>("--child"));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int fd[2];
  if (pipe(fd) != 0) return r;
  const double t0 = now_seconds();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    close(fd[0]);
    close(fd[1]);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  close(fd[1]);
  if (pid < 0) {
    close(fd[0]);
    return r;
  }
  char buf[512];
  ssize_t n = 0;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) r.line.append(buf, static_cast<size_t>(n));
  close(fd[0]);
  int wstatus = 0;
  rusage ru{};
  wait4(pid, &wstatus, 0, &ru);
  r.wall = now_seconds() - t0;
  r.rss_kb = ru.ru_maxrss;
  r.ok = WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
  while (!r.line.empty() && (r.line.back() == '\n' || r.line.back() == '\r')) r.line.pop_back();
  return r;
}

// The fastest of `repeats` runs.
inline Run best_of(const std::string &self, const std::vector<std::string> &args, int repeats) {
  Run best = spawn(self, args);
  for (int i = 1; i < repeats; ++i) {
    Run r = spawn(self, args);
    if (r.wall < best.wall) best = r;
  }
  return best;
}

// This program's own path; empty when it cannot be read.
inline std::string self_path() {
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return {};
  return std::string(self, static_cast<size_t>(len));
}

// The model files (names holding ".mps") of a folder, sorted.
inline std::vector<std::string> list_models(const std::string &dir) {
  std::vector<std::string> models;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.find(".mps") != std::string::npos) models.push_back(name);
    }
    closedir(d);
  }
  std::sort(models.begin(), models.end());
  return models;
}

}  // namespace bench
