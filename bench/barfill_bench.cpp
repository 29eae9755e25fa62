// Barrier growth on generated LP families: random sparse covering LPs
// (every column in 2 to 6 rows) and transportation LPs.
//
// Usage: bench_barfill_bench [families] [nonzeros] [time limit] [threads] [workmem MB] [memory emphasis]
//                            [ordering] [method]
//
// families is a comma-separated list of "cover" and "transport" (default
// both); nonzeros a comma-separated list of sizes (default
// "10000,30000,100000,300000,1000000"); the time limit (seconds, default
// 120) bounds every run, and the larger sizes of a family are skipped once
// a run of it ends without an optimum (the limit or an error); threads is ZLVPARAM_Threads (default 1);
// workmem is ZLVPARAM_WorkMem (default: the library's) and memory emphasis
// ZLVPARAM_Emphasis_Memory (default 0); ordering is ZLVPARAM_Barrier_Ordering
// (default 0, the automatic choice); method is "baropt" (default, ZLVbaropt)
// or "lpopt" (ZLVlpopt, the default LP road: its iteration column then
// counts simplex iterations, and the factor columns stay 0 unless the
// road ran the barrier).
//
// With BARFILL_LOG set in the environment each run's barrier log goes to
// standard error.
//
// Every run is a fresh process, so the peak resident memory (getrusage
// maxrss) belongs to that run alone. For each run: status, iterations,
// solve seconds (the ZLVbaropt or ZLVlpopt call alone, the model build left out),
// peak memory, objective, and the normal-equations factor's rows,
// nonzeros, operation count, supernode count, widest supernode (the dense
// trailing block of a factor that fills in), dense columns found and the
// ordering the barrier chose; then the
// growth exponents of the barrier time, the memory and the factor's
// operation count between consecutive sizes and over all finished sizes
// (least squares in log-log).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "lpgen.h"
#include "process_runner.h"
#include "zelvo.h"

namespace {

std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  for (std::string t; std::getline(ss, t, ',');)
    if (!t.empty()) out.push_back(t);
  return out;
}

void collect(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// The number after key in the log, 0 when the key is absent.
double logged(const std::string &log, const char *key) {
  const size_t at = log.find(key);
  return at == std::string::npos ? 0.0 : std::atof(log.c_str() + at + std::strlen(key));
}

// The widest supernode of the last histogram in the log: the largest
// number on the "SupWidth:" lines after its heading; 0 without a histogram.
long long widest_supernode(const std::string &log) {
  const size_t hist = log.rfind("Histogram of super-node widths:");
  if (hist == std::string::npos) return 0;
  long long widest = 0;
  for (size_t at = log.find("SupWidth:", hist); at != std::string::npos; at = log.find("SupWidth:", at + 1)) {
    const size_t end = log.find('\n', at);
    std::stringstream ss(log.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9));
    for (long long w = 0; ss >> w;) widest = std::max(widest, w);
    if (end == std::string::npos) break;
  }
  return widest;
}

// The child: builds the model, runs the barrier, prints one line
// "status iterations seconds objective nonzeros rows columns factor-rows
// factor-nonzeros factor-flops ordering supernodes dense-columns
// widest-supernode" (the factor figures from the barrier's factor
// statistics, ordering 1 minimum degree, 2 minimum fill, 3 nested
// dissection, 0 when none was printed).
int child(int argc, char **argv) {
  if (argc < 10) return 2;
  const std::string family = argv[2];
  const long long nnz = std::atoll(argv[3]);
  const double tilim = std::atof(argv[4]);
  const int threads = std::atoi(argv[5]);
  const double workmem = std::atof(argv[6]);
  const int emphasis = std::atoi(argv[7]);
  const int ordering_param = std::atoi(argv[8]);
  const bool lpopt = std::string(argv[9]) == "lpopt";
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  if (env == nullptr) return 3;
  ZLVsetintparam(env, ZLVPARAM_Barrier_Display, 2);
  ZLVsetintparam(env, ZLVPARAM_Simplex_Display, 0);
  ZLVsetintparam(env, ZLVPARAM_Threads, threads);
  std::string log;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, logch = nullptr;
  ZLVgetchannels(env, &results, &warning, &error, &logch);
  ZLVaddfuncdest(env, results, &log, collect);
  ZLVsetdblparam(env, ZLVPARAM_TimeLimit, tilim);
  if (workmem > 0) ZLVsetdblparam(env, ZLV_PARAM_WORKMEM, workmem);
  ZLVsetintparam(env, ZLV_PARAM_MEMORYEMPHASIS, emphasis);
  ZLVsetintparam(env, ZLV_PARAM_BARORDER, ordering_param);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "gen");
  const int load = lp == nullptr ? -1
                   : family == "transport" ? lpgen::load_transport(env, lp, nnz)
                                           : lpgen::load_cover(env, lp, nnz);
  if (load != 0) {
    std::printf("-1 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  } else {
    double t0 = 0, t1 = 0, obj = 0;
    ZLVgettime(env, &t0);
    const int s = lpopt ? ZLVlpopt(env, lp) : ZLVbaropt(env, lp);
    ZLVgettime(env, &t1);
    ZLVgetobjval(env, lp, &obj);
    const int ordering = log.find("Using Approximate Minimum Degree") != std::string::npos ? 1
                         : log.find("Using Approximate Minimum Fill") != std::string::npos ? 2
                         : log.find("Using Nested Dissection") != std::string::npos    ? 3
                                                                                         : 0;
    std::printf("%d %lld %.3f %.10g %lld %d %d %.0f %.0f %.0f %d %.0f %.0f %lld\n", s == 0 ? ZLVgetstat(env, lp) : -s,
                (long long)(lpopt ? ZLVgetitcnt(env, lp) : ZLVgetbaritcnt(env, lp)), t1 - t0, obj,
                (long long)ZLVgetnumnz(env, lp), ZLVgetnumrows(env, lp), ZLVgetnumcols(env, lp),
                logged(log, "Rows in Factor            = "), logged(log, "Total non-zeros in factor = "),
                logged(log, "Total FP ops to factor    = "), ordering, logged(log, "L has "),
                logged(log, "***NOTE: Found "), widest_supernode(log));
  }
  std::fflush(stdout);
  if (std::getenv("BARFILL_LOG") != nullptr) std::fprintf(stderr, "%s", log.c_str());
  ZLVdelfuncdest(env, results, &log, collect);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return 0;
}

struct Point {
  double nnz, seconds, rss_mb, flops;
};

// Least-squares slope of log y over log x.
double slope(const std::vector<double> &x, const std::vector<double> &y) {
  const size_t n = x.size();
  if (n < 2) return NAN;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = std::log(x[i]), b = std::log(y[i]);
    sx += a, sy += b, sxx += a * a, sxy += a * b;
  }
  const double d = double(n) * sxx - sx * sx;
  return d == 0 ? NAN : (double(n) * sxy - sx * sy) / d;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") return child(argc, argv);
  const std::vector<std::string> families = split(argc > 1 ? argv[1] : "cover,transport");
  const std::vector<std::string> sizes = split(argc > 2 ? argv[2] : "10000,30000,100000,300000,1000000");
  const std::string tilim = argc > 3 ? argv[3] : "120";
  const std::string threads = argc > 4 ? argv[4] : "1";
  const std::string workmem = argc > 5 ? argv[5] : "0";
  const std::string emphasis = argc > 6 ? argv[6] : "0";
  const std::string ordering = argc > 7 ? argv[7] : "0";
  const std::string method = argc > 8 ? argv[8] : "baropt";
  if (method != "baropt" && method != "lpopt") {
    std::fprintf(stderr, "method must be baropt or lpopt\n");
    return 2;
  }
  const std::string self = bench::self_path();
  for (const std::string &family : families) {
    std::printf("%-10s %9s %7s %7s %6s %5s %9s %9s %16s %7s %11s %9s %7s %6s %5s %s\n", "family", "nonzeros", "rows",
                "cols", "status", "itn", method == "lpopt" ? "lpopt s" : "bar s", "peak MB", "objective", "L rows",
                "L nonzeros", "L flops", "snodes", "widest", "dense", "ord");
    std::vector<Point> done;
    for (const std::string &size : sizes) {
      const bench::Run r = bench::spawn(self, {family, size, tilim, threads, workmem, emphasis, ordering, method});
      int status = -1, rows = 0, cols = 0, ord = 0;
      long long itn = 0, nz = 0, widest = 0;
      double sec = 0, obj = 0, lrows = 0, lnz = 0, lflops = 0, snodes = 0, ndense = 0;
      if (!r.ok || std::sscanf(r.line.c_str(), "%d %lld %lf %lf %lld %d %d %lf %lf %lf %d %lf %lf %lld", &status, &itn,
                               &sec, &obj, &nz, &rows, &cols, &lrows, &lnz, &lflops, &ord, &snodes, &ndense,
                               &widest) != 14) {
        std::printf("%-10s %9s   run failed (%s)\n", family.c_str(), size.c_str(), r.line.c_str());
        break;
      }
      const double mb = double(r.rss_kb) / 1024.0;
      std::printf("%-10s %9lld %7d %7d %6d %5lld %9.2f %9.1f %16.8g %7.0f %11.0f %9.2e %7.0f %6lld %5.0f %s\n",
                  family.c_str(), nz, rows, cols, status, itn, sec, mb, obj, lrows, lnz, lflops, snodes, widest, ndense,
                  ord == 1 ? "amd" : ord == 2 ? "amf" : ord == 3 ? "nd" : "-");
      std::fflush(stdout);
      // Status 1 is optimal; a run that stopped (time limit or error)
      // ends the family and is left out of the exponents.
      if (status != 1) break;
      done.push_back({double(nz), sec > 0.005 ? sec : 0.005, mb, lflops > 1 ? lflops : 1});
    }
    std::vector<double> x, t, m, f;
    for (size_t i = 0; i < done.size(); ++i) {
      x.push_back(done[i].nnz), t.push_back(done[i].seconds), m.push_back(done[i].rss_mb), f.push_back(done[i].flops);
      if (i > 0) {
        const double dx = std::log(done[i].nnz / done[i - 1].nnz);
        std::printf("  growth %9.0f -> %9.0f: time nnz^%.2f, memory nnz^%.2f, factor flops nnz^%.2f\n",
                    done[i - 1].nnz, done[i].nnz, std::log(done[i].seconds / done[i - 1].seconds) / dx,
                    std::log(done[i].rss_mb / done[i - 1].rss_mb) / dx, std::log(done[i].flops / done[i - 1].flops) / dx);
      }
    }
    if (done.size() >= 2)
      std::printf("  growth over %zu sizes: time nnz^%.2f, memory nnz^%.2f, factor flops nnz^%.2f\n\n", done.size(),
                  slope(x, t), slope(x, m), slope(x, f));
    else
      std::printf("\n");
  }
  return 0;
}
