// A generated family of MIPs with special ordered sets solved by ZLVmipopt
// at one thread with presolve off and on, and on with the logarithmic
// reformulation of the sets. Each group k holds a type-2 set over weights
// of a piecewise-linear profit of x_k (one convexity row, one link row),
// the odd groups also a type-1 set over integer levels; a budget row and a
// cardinality row couple the groups, and some weights start fixed at 0.
// Manual time: the solve. Counters: status, objective, nodes, the largest
// violation of a row, bound, integrality or set at the solution, and the
// presolved problem's columns and sets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "benchenv.h"
#include "zelvo.h"

namespace {

struct Model {
  // Entry j of obj, lb, ub and ctype describes column j; generate grows the four together, so
  // their sizes stay equal.
  std::vector<double> obj, lb, ub;
  std::string ctype;
  // Row-wise storage: rows[i] lists (column, coefficient) pairs and goes with sense[i] and rhs[i].
  std::vector<std::vector<std::pair<int, double>>> rows;  // entries
  std::string sense;
  std::vector<double> rhs;
  std::string sos_types;
  // Set t covers sos_ind from sos_beg[t] up to sos_beg[t + 1]; there is no closing entry, so the
  // last set ends at sos_ind.size().
  std::vector<int> sos_beg, sos_ind;
};

Model generate(int groups, int breakpoints, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> profit(0.0, 10.0), weight(1.0, 5.0);
  std::uniform_int_distribution<int> drop(0, 6);
  Model m;
  const auto column = [&](double c, double l, double u, char t) {
    m.obj.push_back(c);
    m.lb.push_back(l);
    m.ub.push_back(u);
    m.ctype.push_back(t);
    return int(m.obj.size()) - 1;
  };
  // Returns an index rather than a reference, because adding a later row can move the elements of
  // m.rows.
  const auto row = [&](char s, double b) {
    m.rows.emplace_back();
    m.sense.push_back(s);
    m.rhs.push_back(b);
    return int(m.rows.size()) - 1;
  };
  // The two coupling rows come first, as rows 0 and 1, and the groups then fill them. With 2
  // groups of 8 breakpoints the budget is 0.6 * 2 * 8 = 9.6.
  const int budget = row('L', 0.6 * groups * breakpoints);
  const int count = row('L', 0.5 * groups + 1);
  for (int k = 0; k < groups; ++k) {
    const int x = column(0.0, 0.0, double(breakpoints - 1), 'C');
    // The weights sum to 1, and the link row says sum(l * w_l) - x = 0: weights of 0.5 on l = 2
    // and l = 3 give x = 2.5.
    const int convex = row('E', 1.0), link = row('E', 0.0);
    m.rows[size_t(link)].push_back({x, -1.0});
    m.rows[size_t(budget)].push_back({x, weight(g)});
    m.sos_types.push_back('2');
    m.sos_beg.push_back(int(m.sos_ind.size()));
    for (int l = 0; l < breakpoints; ++l) {
      // The factor 1 + l % 3 runs 1, 2, 3, 1, ..., so the profit scale rises and falls along the
      // breakpoints. About one inner weight in seven gets an upper bound of 0; the two end weights
      // keep 1, so the convexity row can still be met.
      const int w = column(profit(g) * (1 + l % 3), 0.0, drop(g) == 0 && l > 0 && l + 1 < breakpoints ? 0.0 : 1.0, 'C');
      m.rows[size_t(convex)].push_back({w, 1.0});
      m.rows[size_t(link)].push_back({w, double(l)});
      m.sos_ind.push_back(w);
    }
    if (k % 2 == 1) {
      // Integer levels of which at most one is used; using any counts.
      const int on = column(-2.0, 0.0, 1.0, 'B');
      m.rows[size_t(count)].push_back({on, 1.0});
      m.sos_types.push_back('1');
      m.sos_beg.push_back(int(m.sos_ind.size()));
      const int level = row('L', 0.0);
      // The row reads sum(z) - 3 * on <= 0: on = 0 forces the levels to 0, and on = 1 leaves room
      // for one level at its bound of 3.
      m.rows[size_t(level)].push_back({on, -3.0});
      for (int l = 0; l < 4; ++l) {
        const int z = column(profit(g), 0.0, 3.0, 'I');
        m.rows[size_t(level)].push_back({z, 1.0});
        m.rows[size_t(budget)].push_back({z, weight(g)});
        m.sos_ind.push_back(z);
      }
    }
  }
  return m;
}

int load(ZLVENVptr env, ZLVLPptr lp, const Model &m) {
  const int n = int(m.obj.size()), r = int(m.rows.size());
  // Transposes the rows; since i ascends, the row indices within each column ascend too.
  std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(n));
  for (int i = 0; i < r; ++i)
    for (const auto &e : m.rows[size_t(i)]) cols[size_t(e.first)].push_back({i, e.second});
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (const auto &c : cols) {
    beg.push_back(ZLVNNZ(ind.size()));
    cnt.push_back(int(c.size()));
    for (const auto &e : c) {
      ind.push_back(e.first);
      val.push_back(e.second);
    }
  }
  int s = ZLVcopylp(env, lp, n, r, -1, m.obj.data(), m.rhs.data(), m.sense.c_str(), beg.data(), cnt.data(),
                    ind.data(), val.data(), m.lb.data(), m.ub.data(), nullptr);
  // Later calls run only while s is 0, so the first failing status is the one returned.
  if (s == 0) s = ZLVcopyctype(env, lp, m.ctype.c_str());
  std::vector<double> w(m.sos_ind.size());
  // The weights 1, 2, 3, ... run on across the sets, so they rise strictly inside each one and
  // keep its members in sos_ind order, which decides the neighbours in a type-2 set.
  for (size_t k = 0; k < w.size(); ++k) w[k] = double(k + 1);
  std::vector<ZLVNNZ> sb(m.sos_beg.begin(), m.sos_beg.end());
  if (s == 0)
    s = ZLVaddsos(env, lp, int(m.sos_types.size()), ZLVNNZ(m.sos_ind.size()), m.sos_types.c_str(), sb.data(),
                  m.sos_ind.data(), w.data(), nullptr);
  return s;
}

// Largest violation of a bound, row, integrality or set at x.
double violation(const Model &m, const std::vector<double> &x) {
  double v = 0;
  // v starts at 0, so a constraint met with room to spare, which yields a negative d, changes
  // nothing.
  const auto worse = [&](double d) { v = d > v ? d : v; };
  for (size_t j = 0; j < x.size(); ++j) {
    worse(m.lb[j] - x[j]);
    worse(x[j] - m.ub[j]);
    if (m.ctype[j] != 'C') worse(std::fabs(x[j] - std::round(x[j])));
  }
  for (size_t i = 0; i < m.rows.size(); ++i) {
    double a = 0;
    for (const auto &e : m.rows[i]) a += e.second * x[size_t(e.first)];
    // An 'E' row passes both tests, so a deviation either way counts.
    if (m.sense[i] != 'G') worse(a - m.rhs[i]);
    if (m.sense[i] != 'L') worse(m.rhs[i] - a);
  }
  for (size_t t = 0; t < m.sos_types.size(); ++t) {
    const int b = m.sos_beg[t], e = t + 1 < m.sos_types.size() ? m.sos_beg[t + 1] : int(m.sos_ind.size());
    int first = -1, last = -1, nonzero = 0;
    for (int k = b; k < e; ++k)
      if (std::fabs(x[size_t(m.sos_ind[size_t(k)])]) > 1e-6) {
        if (first < 0) first = k;
        last = k;
        ++nonzero;
      }
    // Nonzeros at positions 3 and 5 of a type-2 set give last - first = 2, so they are not
    // neighbours. A broken set counts as a flat 1, not as a distance.
    if ((m.sos_types[t] == '1' && nonzero > 1) || (m.sos_types[t] == '2' && (nonzero > 2 || last - first > 1)))
      worse(1.0);
  }
  return v;
}

// The values index kSettingNames and are looped over as integers at registration, so both lists
// must keep the same order.
enum Setting { kOff, kOn, kReform };
const char *const kSettingNames[] = {"presolve_off", "presolve_on", "presolve_reform"};

void BM_SosPresolve(benchmark::State &state, int groups, Setting setting) {
  Env e(true);
  ZLVENVptr env = e.handle;
  int status = 0;
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, setting == kOff ? 0 : 1);
  ZLVsetintparam(env, ZLV_PARAM_SOS1REFORM, setting == kReform ? 0 : -1);
  ZLVsetintparam(env, ZLV_PARAM_SOS2REFORM, setting == kReform ? 0 : -1);
  ZLVsetdblparam(env, ZLV_PARAM_TILIM, 20.0);
  // Depends on the group count alone, so the three settings solve the same model and their results
  // can be compared.
  const Model m = generate(groups, 8, 7u + unsigned(groups));
  double stat = 0, objective = 0, nodes = 0, cols = 0, sets = 0, viol = 0;
  for (auto _ : state) {
    // A new problem per iteration keeps a solve from starting at the previous one's result.
    ZLVLPptr lp = ZLVcreateprob(env, &status, "sosfamily");
    if (load(env, lp, m) != 0) {
      state.SkipWithError("cannot load the model");
      ZLVfreeprob(env, &lp);
      break;
    }
    int s = 0;
    // Only ZLVmipopt is inside the clock; loading, the violation check and the later presolve stay
    // out of the reported time.
    state.SetIterationTime(benchenv::seconds_of([&] { s = ZLVmipopt(env, lp); }));
    if (s != 0) {
      state.SkipWithError("the solve failed");
      ZLVfreeprob(env, &lp);
      break;
    }
    stat = ZLVgetstat(env, lp);
    ZLVgetobjval(env, lp, &objective);
    std::vector<double> x(m.obj.size());
    if (ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1) == 0) viol = violation(m, x);
    nodes = double(ZLVgetnodecnt(env, lp));
    // Sizes of the full model, kept when presolve is off or yields no reduced problem. For 2
    // groups they are 9 + 14 = 23 columns and 3 sets.
    cols = ZLVgetnumcols(env, lp);
    sets = ZLVgetnumsos(env, lp);
    if (setting != kOff && ZLVpresolve(env, lp, 0) == 0) {
      ZLVCLPptr red = nullptr;
      if (ZLVgetredlp(env, lp, &red) == 0 && red != nullptr) {
        cols = ZLVgetnumcols(env, red);
        sets = ZLVgetnumsos(env, red);
      }
    }
    ZLVfreeprob(env, &lp);
  }
  state.counters["status"] = stat;
  state.counters["objective"] = objective;
  state.counters["nodes"] = nodes;
  state.counters["violation"] = viol;
  state.counters["presolved_cols"] = cols;
  state.counters["presolved_sets"] = sets;
}

// The initialiser runs the registration before main does its work: 4 sizes by 3 settings, with
// names such as BM_SosPresolve/4/presolve_on.
const bool kRegistered = [] {
  for (int groups : {2, 4, 8, 16})
    for (int s = kOff; s <= kReform; ++s)
      benchmark::RegisterBenchmark(
          (std::string("BM_SosPresolve/") + std::to_string(groups) + "/" + kSettingNames[s]).c_str(),
          BM_SosPresolve, groups, Setting(s))
          ->UseManualTime()
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
