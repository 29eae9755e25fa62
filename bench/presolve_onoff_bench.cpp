// Netlib through the exports with presolve on against off, and the cost
// of one crush or uncrush call.
//
// Usage: bench_presolve_onoff_bench [directory] [repeats]
//
// For every model of the directory's optimal.tsv (default: the shared
// netlib data): ZLVlpopt at one thread with defaults (presolve on) and with
// ZLV_PARAM_PREIND 0, the fastest solve-call time of the repeats kept; the
// rows, columns and nonzeros presolve removes (ZLVpresolve for the dual
// simplex against the presolved problem's size); the iterations; whether
// the known objective was reached (1e-6 relative). Then the shifted
// geometric means (shift 0.01 s) of both columns and the counts solved.
// Then the same for the barrier without crossover (ZLVbaropt, barrier
// iterations). Last, per model of a few mid-sized ones, the microseconds of one call of
// each crush and uncrush operation (averaged over many calls).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "zelvo.h"

namespace {

// Times solves of a directory's models with presolve on and off through the C API, then the crush
// and uncrush calls one by one. All phases share one single-threaded environment, while each solve
// loads its own problem object and frees it again. The main loop measures what presolve removes on
// a separate copy, then has the simplex solved both ways; a second loop repeats the solves with
// the barrier. Times gathered per model end in shifted geometric means. The crush phase needs a
// solved and then presolved problem, so it builds its own.
double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct Model {
  std::string name;
  double optimum;
};

std::vector<Model> read_optima(const std::string &dir) {
  std::vector<Model> v;
  std::ifstream in(dir + "/optimal.tsv");
  std::string line;
  // Drops the header line, which holds no model.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Model m;
    // A line without both a name and a number, such as a blank one, is skipped.
    if (s >> m.name >> m.optimum) v.push_back(m);
  }
  return v;
}

// Returns a problem the caller must free, or null when it cannot be created or read; in that case
// nothing is left to free.
ZLVLPptr load(ZLVENVptr env, const std::string &dir, const std::string &name) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  const std::string path = dir + "/" + name + ".mps.gz";
  if (lp == nullptr || ZLVreadcopyprob(env, lp, path.c_str(), nullptr) != 0) {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    return nullptr;
  }
  return lp;
}

struct Solve {
  // Above any real time, so the first run always replaces it. A value still at 1e30 means the
  // model was never solved, which the barrier loop in main tests for.
  double seconds = 1e30;
  int iterations = 0;
  bool solved = false;
};

// Reloads the model for every repeat, so no run can start from the basis or solution of the one
// before. Reading stays outside the timed span.
Solve solve(ZLVENVptr env, const std::string &dir, const Model &m, int preind, int repeats,
            bool barrier = false) {
  Solve best;
  for (int r = 0; r < repeats; ++r) {
    ZLVLPptr lp = load(env, dir, m.name);
    if (lp == nullptr) return best;
    ZLVsetintparam(env, ZLV_PARAM_PREIND, preind);
    const double t0 = now_seconds();
    const int rc = barrier ? ZLVbaropt(env, lp) : ZLVlpopt(env, lp);
    const double t = now_seconds() - t0;
    // Stays NaN if no objective is written, and a comparison with NaN is false, so such a run does
    // not count as solved.
    double z = std::nan("");
    ZLVgetobjval(env, lp, &z);
    // The 1 + |optimum| scale keeps the tolerance usable near zero: an optimum of 0 allows 1e-6,
    // one of 999 allows 1e-3.
    const bool ok = rc == 0 && ZLVgetstat(env, lp) == 1 &&
                    std::fabs(z - m.optimum) <= 1e-6 * (1 + std::fabs(m.optimum));
    // Iterations and the solved flag go with the fastest run; they are not combined over the
    // repeats.
    if (t < best.seconds) {
      best.seconds = t;
      best.iterations = barrier ? int(ZLVgetbaritcnt(env, lp)) : ZLVgetitcnt(env, lp);
      best.solved = ok;
    }
    ZLVfreeprob(env, &lp);
  }
  // The environment outlives this call, so the setting is put back for the next model's
  // ZLVpresolve.
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  return best;
}

// Takes the mean in logs to avoid overflow of a long product. Times 0 and 0.99 become 0.01 and 1
// after the shift, whose geometric mean is 0.1, so the result is 0.09. The list must not be empty,
// since the sum is divided by its size.
double sgm(const std::vector<double> &t) {
  double s = 0;
  for (double v : t) s += std::log(v + 0.01);
  return std::exp(s / double(t.size())) - 0.01;
}

// Microseconds per call of op, run until at least 0.2 s have passed.
template <class Op>
double per_call(Op op) {
  int n = 0;
  const double t0 = now_seconds();
  double t = 0;
  // The clock is read once per ten calls, which keeps its cost small beside short operations.
  do {
    for (int k = 0; k < 10; ++k) op();
    n += 10;
    t = now_seconds() - t0;
  } while (t < 0.2);
  // For example, 0.2 s over 50000 calls gives 4 microseconds.
  return 1e6 * t / n;
}

void crush_costs(ZLVENVptr env, const std::string &dir, const std::string &name) {
  ZLVLPptr lp = load(env, dir, name);
  if (lp == nullptr) return;
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 1);
  ZLVlpopt(env, lp);
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<double> x(static_cast<size_t>(n)), pi(static_cast<size_t>(m)), obj(static_cast<size_t>(n));
  // The index ranges are inclusive, hence n - 1 and m - 1.
  ZLVgetx(env, lp, x.data(), 0, n - 1);
  ZLVgetpi(env, lp, pi.data(), 0, m - 1);
  ZLVgetobj(env, lp, obj.data(), 0, n - 1);
  ZLVpresolve(env, lp, 2);
  ZLVCLPptr red = nullptr;
  ZLVgetredlp(env, lp, &red);
  if (red == nullptr) {
    ZLVfreeprob(env, &lp);
    return;
  }
  const int pn = ZLVgetnumcols(env, red), pm = ZLVgetnumrows(env, red);
  // The extra element keeps the presolved buffers nonempty even when no column or row is left.
  std::vector<double> prex(static_cast<size_t>(pn) + 1), prepi(static_cast<size_t>(pm) + 1), back(static_cast<size_t>(n)), bpi(static_cast<size_t>(m));
  std::vector<int> ind, pind(size_t(pn) + 1), oind(size_t(n) + size_t(m) + 1);
  std::vector<double> val, pval(size_t(pn) + 1), oval(size_t(n) + size_t(m) + 1);
  // Packs the objective as a sparse linear form: 0, 3, 0, 5 gives indices 1, 3 and values 3, 5.
  for (int j = 0; j < n; ++j)
    if (obj[size_t(j)] != 0) {
      ind.push_back(j);
      val.push_back(obj[size_t(j)]);
    }
  int plen = 0, olen = 0;
  double off = 0;
  // The order matters: crushx fills prex, which uncrushx then reads, and crushpi does the same
  // with prepi for uncrushpi.
  const double cx = per_call([&] { ZLVcrushx(env, lp, x.data(), prex.data()); });
  const double ux = per_call([&] { ZLVuncrushx(env, lp, back.data(), prex.data()); });
  const double cp = per_call([&] { ZLVcrushpi(env, lp, pi.data(), prepi.data()); });
  const double up = per_call([&] { ZLVuncrushpi(env, lp, bpi.data(), prepi.data()); });
  // An untimed call first shows whether the form can be crushed, and leaves plen, pind and pval as
  // input for the uncrush below.
  int frc = ZLVcrushform(env, lp, int(ind.size()), ind.data(), val.data(), &plen, &off, pind.data(),
                         pval.data());
  // A failed operation is printed as nan instead of the time of a failing call.
  const double cf = frc != 0 ? std::nan("") : per_call([&] {
    ZLVcrushform(env, lp, int(ind.size()), ind.data(), val.data(), &plen, &off, pind.data(),
                 pval.data());
  });
  double uf = std::nan("");
  // The trial uncrush runs only on a crushed form with at least one entry; short-circuiting keeps
  // it from reading a failed result.
  if (frc == 0 && plen > 0 &&
      ZLVuncrushform(env, lp, plen, pind.data(), pval.data(), &olen, &off, oind.data(), oval.data()) == 0)
    uf = per_call([&] {
      ZLVuncrushform(env, lp, plen, pind.data(), pval.data(), &olen, &off, oind.data(), oval.data());
    });
  std::printf("%-10s %6d %6d %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n", name.c_str(), n, pn, cx,
              ux, cp, up, cf, uf);
  ZLVfreeprob(env, &lp);
}

}  // namespace

int main(int argc, char **argv) {
  const std::string dir = argc > 1 ? argv[1] : std::string(ZELVO_SHARED_DATA) + "/netlib";
  // Text that is not a number parses as 0 and is raised to one repeat.
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  if (env == nullptr) return 2;
  ZLVsetintparam(env, ZLVPARAM_Threads, 1);
  const std::vector<Model> models = read_optima(dir);
  std::printf("%-10s %6s %6s %8s | %6s %6s %8s | %10s %7s %2s | %10s %7s %2s\n", "model", "rows",
              "cols", "nnz", "-rows", "-cols", "-nnz", "on s", "on it", "ok", "off s", "off it",
              "ok");
  std::vector<double> on_t, off_t;
  int on_ok = 0, off_ok = 0;
  for (const Model &m : models) {
    ZLVLPptr lp = load(env, dir, m.name);
    if (lp == nullptr) continue;
    const int rows = ZLVgetnumrows(env, lp), cols = ZLVgetnumcols(env, lp);
    const long long nz = ZLVgetnumnz(env, lp);
    // Starts from everything removed, which stands when presolve succeeds without a reduced
    // problem and prestat is nonzero. A reduced problem replaces it by differences: 50 rows cut to
    // 20 gives 30.
    int rr = rows, rc = cols;
    long long rn = nz;
    if (ZLVpresolve(env, lp, 2) == 0) {
      ZLVCLPptr red = nullptr;
      ZLVgetredlp(env, lp, &red);
      int prestat = 0;
      ZLVgetprestat(env, lp, &prestat, nullptr, nullptr, nullptr, nullptr);
      if (red != nullptr) {
        rr = rows - ZLVgetnumrows(env, red);
        rc = cols - ZLVgetnumcols(env, red);
        rn = nz - ZLVgetnumnz(env, red);
      } else if (prestat == 0) {
        // No reduced problem and a zero prestat count as nothing removed.
        rr = rc = 0;
        rn = 0;
      }
    }
    ZLVfreeprob(env, &lp);
    const Solve on = solve(env, dir, m, 1, repeats);
    const Solve off = solve(env, dir, m, 0, repeats);
    on_t.push_back(on.seconds);
    off_t.push_back(off.seconds);
    on_ok += on.solved;
    off_ok += off.solved;
    std::printf("%-10s %6d %6d %8lld | %6d %6d %8lld | %10.4f %7d %2d | %10.4f %7d %2d\n",
                m.name.c_str(), rows, cols, nz, rr, rc, rn, on.seconds, on.iterations,
                int(on.solved), off.seconds, off.iterations, int(off.solved));
  }
  std::printf("shifted geometric mean (0.01 s): presolve on %.4f s, off %.4f s; solved on %d, off %d of %zu\n",
              sgm(on_t), sgm(off_t), on_ok, off_ok, models.size());
  // The barrier without crossover, presolved and postsolved without a
  // basis against the barrier on the model as given.
  std::printf("\n%-10s | %10s %7s %2s | %10s %7s %2s   (barrier, no crossover)\n", "model", "on s",
              "on it", "ok", "off s", "off it", "ok");
  std::vector<double> bon_t, boff_t;
  int bon_ok = 0, boff_ok = 0;
  for (const Model &m : models) {
    const Solve on = solve(env, dir, m, 1, repeats, true);
    const Solve off = solve(env, dir, m, 0, repeats, true);
    // Skips a model that could not be loaded, so both means cover the same models and the 1e30
    // marker stays out of them.
    if (on.seconds >= 1e30 || off.seconds >= 1e30) continue;
    bon_t.push_back(on.seconds);
    boff_t.push_back(off.seconds);
    bon_ok += on.solved;
    boff_ok += off.solved;
    std::printf("%-10s | %10.4f %7d %2d | %10.4f %7d %2d\n", m.name.c_str(), on.seconds, on.iterations,
                int(on.solved), off.seconds, off.iterations, int(off.solved));
  }
  // Guards the division by the list size in sgm.
  if (!bon_t.empty())
    std::printf("barrier shifted geometric mean (0.01 s): presolve on %.4f s, off %.4f s; solved on %d, off %d of %zu\n",
                sgm(bon_t), sgm(boff_t), bon_ok, boff_ok, bon_t.size());
  std::printf("\n%-10s %6s %6s %10s %10s %10s %10s %10s %10s\n", "model", "cols", "pcols",
              "crushx us", "uncrushx", "crushpi", "uncrushpi", "crushform", "uncrushfm");
  for (const char *name : {"25fv47", "greenbea", "pilot", "degen3", "czprob"}) crush_costs(env, dir, name);
  // Comes last, as every problem was created in this environment and has been freed by now.
  ZLVcloseZELVO(&env);
  return 0;
}
