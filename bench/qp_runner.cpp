// The QP simplex over the QP model set.
//
// Usage: bench_qp_runner [--method primal|dual|barp|bard|barrier|auto|net|sift|conc]
//                        [--presolve 0|1] [--model NAME] [repeats]
//
// Every model listed in the shared qp/optimal.tsv is read and solved by
// ZLVqpopt with the primal or the dual QP simplex (default: dual, presolve
// on), or by ZLVhybbaropt, the barrier with the primal (barp) or the dual
// (bard) crossover, in this process; iterations are then the crossover's
// QP simplex iterations. barrier is ZLVbaropt (no crossover); auto, net,
// sift and conc are ZLVqpopt with the QP method 0, 3, 5 or 6. One line per model: status, objective, whether it
// is at the known optimum (relative 1e-6, absolute 1e-6 for the models
// at 0), iterations and the seconds of the solve call (the fastest of the
// repeats). The summary gives the number solved, the shifted geometric
// mean of the solve times (shift 0.01 s) and the iterations per second
// over all models. --model runs only the model of that name.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

struct Row {
  std::string name;
  double optimum = 0.0;
};

std::vector<Row> read_optima(const std::string &dir) {
  std::vector<Row> rows;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    Row r;
    if (ls >> r.name >> r.optimum) rows.push_back(r);
  }
  return rows;
}

}  // namespace

int main(int argc, char **argv) {
  int method = 2, presolve = 1, repeats = 1;
  std::string only;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--method") == 0 && k + 1 < argc) {
      ++k;
      method = std::strcmp(argv[k], "primal") == 0    ? 1
               : std::strcmp(argv[k], "barp") == 0    ? 'p'
               : std::strcmp(argv[k], "bard") == 0    ? 'd'
               : std::strcmp(argv[k], "barrier") == 0 ? 'n'
               : std::strcmp(argv[k], "auto") == 0    ? 200
               : std::strcmp(argv[k], "net") == 0     ? 203
               : std::strcmp(argv[k], "sift") == 0    ? 205
               : std::strcmp(argv[k], "conc") == 0    ? 206
                                                      : 2;
    } else if (std::strcmp(argv[k], "--presolve") == 0 && k + 1 < argc) {
      presolve = std::atoi(argv[++k]);
    } else if (std::strcmp(argv[k], "--model") == 0 && k + 1 < argc) {
      only = argv[++k];
    } else {
      repeats = std::max(1, std::atoi(argv[k]));
    }
  }
  const std::string dir = std::string(ZELVO_SHARED_DATA) + "/qp";
  std::vector<Row> models = read_optima(dir);
  if (!only.empty())
    models.erase(std::remove_if(models.begin(), models.end(), [&](const Row &r) { return r.name != only; }),
                 models.end());
  int solved = 0;
  double logsum = 0.0, total_time = 0.0;
  long long total_its = 0;
  std::printf("%-10s %6s %22s %4s %8s %10s\n", "model", "status", "objective", "ok", "iters", "seconds");
  for (const Row &m : models) {
    double best = 1e30, obj = 0.0;
    int stat = -1;
    long long its = 0;
    for (int r = 0; r < repeats; ++r) {
      int st = 0;
      ZLVENVptr env = ZLVopenZELVO(&st);
      ZLVsetintparam(env, ZLV_PARAM_SIMDISPLAY, 0);
      // The QP simplex methods and the QP method values 0, 3, 5 and 6.
      const bool qpopt = method == 1 || method == 2 || method >= 200;
      if (qpopt) ZLVsetintparam(env, ZLV_PARAM_QPMETHOD, method >= 200 ? method - 200 : method);
      ZLVsetintparam(env, ZLV_PARAM_PREIND, presolve);
      ZLVLPptr lp = ZLVcreateprob(env, &st, m.name.c_str());
      if (ZLVreadcopyprob(env, lp, (dir + "/" + m.name + ".qps.gz").c_str(), nullptr) != 0) {
        ZLVcloseZELVO(&env);
        break;
      }
      const auto t0 = std::chrono::steady_clock::now();
      if (qpopt)
        ZLVqpopt(env, lp);
      else if (method == 'n')
        ZLVbaropt(env, lp);
      else
        ZLVhybbaropt(env, lp, method);
      const double secs =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      stat = ZLVgetstat(env, lp);
      ZLVgetobjval(env, lp, &obj);
      its = ZLVgetitcnt(env, lp);
      if (secs < best) best = secs;
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
    }
    const bool absolute = m.name == "hs51" || m.name == "s268" || m.name == "tame";
    const double tol = absolute ? 1e-6 : 1e-6 * std::max(1.0, std::fabs(m.optimum));
    const bool ok = stat == 1 && std::fabs(obj - m.optimum) <= tol;
    solved += ok ? 1 : 0;
    logsum += std::log(best + 0.01);
    total_time += best;
    total_its += its;
    std::printf("%-10s %6d %22.10g %4s %8lld %10.4f\n", m.name.c_str(), stat, obj, ok ? "yes" : "NO",
                its, best);
  }
  const double n = double(models.size());
  std::printf("\nsolved %d of %zu; shifted geometric mean %.4f s (shift 0.01 s); %.0f iterations per second\n",
              solved, models.size(), n > 0 ? std::exp(logsum / n) - 0.01 : 0.0,
              total_time > 0 ? double(total_its) / total_time : 0.0);
  return solved == int(models.size()) ? 0 : 1;
}
