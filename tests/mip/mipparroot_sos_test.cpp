// Parallel-root workers on a MIP with special ordered sets kept as sets:
// at four threads the workers start beside the root (their threads are
// announced to the generic callback), the search ends at the optimum an
// enumeration of the set supports gives, and deterministic runs repeat.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zelvo.h"

namespace {

// Three piecewise profits of levels x_k in [0, 3] over breakpoints 0..3
// (weights w_k0..w_k3 with a convexity row and a link row; groups 0 and 2
// a type-2 set, group 1 a type-1 set) and two general integers y in
// [0, 5], all under one budget row. Every second breakpoint is dearer, so
// the relaxation mixes non-neighbouring weights.
struct Model {
  std::vector<double> obj, lb, ub;
  std::string ctype;
  std::vector<std::vector<std::pair<int, double>>> cols;
  std::string sense;
  std::vector<double> rhs;
  std::string types;
  std::vector<std::vector<int>> sets;

  int column(double c, double u, char t) {
    obj.push_back(c);
    lb.push_back(0.0);
    ub.push_back(u);
    ctype.push_back(t);
    cols.emplace_back();
    return int(obj.size()) - 1;
  }
  int row(char s, double b) {
    sense.push_back(s);
    rhs.push_back(b);
    return int(rhs.size()) - 1;
  }
  void coef(int r, int c, double v) { cols[size_t(c)].push_back({r, v}); }
};

Model model() {
  Model m;
  const int budget = m.row('L', 11.3);
  const double cost[3] = {1.7, 2.3, 1.1};
  const double profit[3][4] = {{0, 5.1, 6.0, 14.2}, {0, 4.4, 9.7, 10.1}, {0, 3.3, 3.9, 10.4}};
  for (int k = 0; k < 3; ++k) {
    const int x = m.column(0.0, 3.0, 'C');
    const int convex = m.row(k == 1 ? 'L' : 'E', 1.0), link = m.row('E', 0.0);
    m.coef(budget, x, cost[k]);
    m.coef(link, x, -1.0);
    m.types.push_back(k == 1 ? '1' : '2');
    m.sets.emplace_back();
    for (int l = 0; l < 4; ++l) {
      const int w = m.column(profit[k][l], 1.0, 'C');
      m.coef(convex, w, 1.0);
      m.coef(link, w, double(l));
      m.sets.back().push_back(w);
    }
  }
  for (const double p : {2.9, 4.1}) {
    const int y = m.column(p, 5.0, 'I');
    m.coef(budget, y, p == 2.9 ? 1.3 : 1.9);
  }
  return m;
}

void load(ZLVENVptr env, ZLVLPptr lp, const Model &m, bool with_sets) {
  std::vector<ZLVNNZ> beg;
  std::vector<int> cnt, ind;
  std::vector<double> val;
  for (const auto &c : m.cols) {
    beg.push_back(ZLVNNZ(ind.size()));
    cnt.push_back(int(c.size()));
    for (const auto &e : c) {
      ind.push_back(e.first);
      val.push_back(e.second);
    }
  }
  ASSERT_EQ(ZLVcopylp(env, lp, int(m.obj.size()), int(m.rhs.size()), -1, m.obj.data(), m.rhs.data(),
                      m.sense.c_str(), beg.data(), cnt.data(), ind.data(), val.data(), m.lb.data(), m.ub.data(),
                      nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(env, lp, m.ctype.c_str()), 0);
  if (!with_sets) return;
  std::vector<ZLVNNZ> sb;
  std::vector<int> members;
  std::vector<double> weights;
  for (const auto &s : m.sets) {
    sb.push_back(ZLVNNZ(members.size()));
    for (size_t k = 0; k < s.size(); ++k) {
      members.push_back(s[k]);
      weights.push_back(double(k + 1));
    }
  }
  ASSERT_EQ(ZLVaddsos(env, lp, int(m.sets.size()), ZLVNNZ(members.size()), m.types.c_str(), sb.data(),
                      members.data(), weights.data(), nullptr),
            0);
}

// Best objective over every choice of supports (a type-1 set keeps one
// member, a type-2 set two neighbours), each solved as a MIP without sets
// on one thread.
double enumerated(const Model &m) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, 1);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "supports");
  load(env, lp, m, false);
  double best = -1e75;
  std::vector<int> pick(m.sets.size(), 0);
  const auto options = [&](size_t s) { return int(m.sets[s].size()) - (m.types[s] == '2' ? 1 : 0); };
  for (;;) {
    std::vector<int> idx;
    std::vector<char> kind;
    std::vector<double> bd;
    for (size_t s = 0; s < m.sets.size(); ++s)
      for (int k = 0; k < int(m.sets[s].size()); ++k) {
        idx.push_back(m.sets[s][size_t(k)]);
        kind.push_back('U');
        bd.push_back(k == pick[s] || (m.types[s] == '2' && k == pick[s] + 1) ? 1.0 : 0.0);
      }
    EXPECT_EQ(ZLVchgbds(env, lp, int(idx.size()), idx.data(), kind.data(), bd.data()), 0);
    EXPECT_EQ(ZLVmipopt(env, lp), 0);
    double z = 0;
    if (ZLVgetstat(env, lp) == 101 && ZLVgetobjval(env, lp, &z) == 0) best = std::max(best, z);
    size_t s = 0;
    while (s < pick.size() && ++pick[s] == options(s)) pick[s++] = 0;
    if (s == pick.size()) break;
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return best;
}

constexpr ZLVLONG kThreadUp = 2, kThreadDown = 4;

struct Announced {
  std::thread::id main = std::this_thread::get_id();
  std::atomic<int> up{0}, down{0};
};

int announced_cb(ZLVCALLBACKCONTEXTptr, ZLVLONG context, void *handle) {
  auto *a = static_cast<Announced *>(handle);
  if (std::this_thread::get_id() == a->main) return 0;
  if (context == kThreadUp) ++a->up;
  if (context == kThreadDown) ++a->down;
  return 0;
}

struct SetsRun {
  int status = -1, stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
  bool sets_hold = false;
};

// One deterministic solve with the sets kept as sets (no presolve, no
// reformulation into binaries) and no before-LP stages; with `announced`
// the thread announcements are counted and the search stops after the
// root, so that the b&c team's threads do not join the count.
SetsRun solve(const Model &m, int threads, Announced *announced) {
  SetsRun r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  ZLVsetdblparam(env, ZLV_PARAM_EPGAP, 0.0);
  ZLVsetintparam(env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(env, ZLV_PARAM_SOS1REFORM, -1);
  ZLVsetintparam(env, ZLV_PARAM_SOS2REFORM, -1);
  ZLVsetintparam(env, 2149, -1);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "sets");
  load(env, lp, m, true);
  if (announced != nullptr) {
    ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0);
    EXPECT_EQ(ZLVcallbacksetfunc(env, lp, kThreadUp | kThreadDown, announced_cb, announced), 0);
  }
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  r.status = ZLVmipopt(env, lp);
  ZLVgetdettime(env, &t1);
  r.ticks = t1 - t0;
  r.stat = ZLVgetstat(env, lp);
  r.nodes = ZLVgetnodecnt(env, lp);
  std::vector<double> x(m.obj.size(), 0.0);
  if (ZLVgetobjval(env, lp, &r.obj) == 0 && ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1) == 0) {
    r.sets_hold = true;
    for (size_t s = 0; s < m.sets.size(); ++s) {
      int first = -1, last = -1, nonzero = 0;
      for (int k = 0; k < int(m.sets[s].size()); ++k)
        if (std::fabs(x[size_t(m.sets[s][size_t(k)])]) > 1e-6) {
          if (first < 0) first = k;
          last = k;
          ++nonzero;
        }
      if (nonzero > (m.types[s] == '1' ? 1 : 2) || (nonzero == 2 && last - first > 1)) r.sets_hold = false;
    }
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

TEST(ParRootSos, WorkersStartBesideSetsAndTheOptimumHolds) {
  const Model m = model();
  const double best = enumerated(m);
  ASSERT_GT(best, 0.0);

  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    Announced a;
    const SetsRun root = solve(m, threads, &a);
    EXPECT_EQ(root.status, 0);
    // The root workers run only when threads are free.
    if (threads == 1) EXPECT_EQ(a.up.load(), 0);
    else EXPECT_GE(a.up.load(), 1);
    EXPECT_EQ(a.up.load(), a.down.load());

    const SetsRun r = solve(m, threads, nullptr);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.stat, 101);
    EXPECT_NEAR(r.obj, best, 1e-6 * (1 + std::fabs(best)));
    EXPECT_TRUE(r.sets_hold);
    const SetsRun again = solve(m, threads, nullptr);
    EXPECT_EQ(again.stat, r.stat);
    EXPECT_EQ(again.nodes, r.nodes);
    EXPECT_EQ(std::memcmp(&again.ticks, &r.ticks, sizeof r.ticks), 0) << again.ticks << " vs " << r.ticks;
    EXPECT_EQ(std::memcmp(&again.obj, &r.obj, sizeof r.obj), 0) << again.obj << " vs " << r.obj;
  }
}

}  // namespace
