// Fixture of the network tests: an environment whose error, warning and
// results channels are collected, generated networks with fixed seeds and
// the same network solved as an LP by the dual simplex.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"

namespace nettest {

struct Lines {
  std::vector<std::string> lines;
  static void collect(void *handle, const char *text) {
    static_cast<Lines *>(handle)->lines.emplace_back(text);
  }
  std::string all() const {
    std::string s;
    for (const auto &l : lines) s += l;
    return s;
  }
  bool has(const std::string &text) const { return all().find(text) != std::string::npos; }
};

struct Net {
  int nnodes = 0;
  std::vector<double> supply;
  std::vector<int> tail, head;
  std::vector<double> lb, ub, cost;
  int narcs() const { return int(tail.size()); }
  void arc(int t, int h, double l, double u, double c) {
    tail.push_back(t);
    head.push_back(h);
    lb.push_back(l);
    ub.push_back(u);
    cost.push_back(c);
  }
};

// Sources 0..s-1 ship to sinks s..s+t-1 over every pair.
inline Net transportation(int s, int t, unsigned seed) {
  std::mt19937 rng(seed);
  Net n;
  n.nnodes = s + t;
  n.supply.assign(n.nnodes, 0.0);
  double total = 0;
  for (int i = 0; i < s; ++i) total += n.supply[i] = double(10 + rng() % 90);
  double left = total;
  for (int k = 0; k < t; ++k) {
    const double d = k + 1 == t ? left : std::floor(total / t);
    n.supply[s + k] = -d;
    left -= d;
  }
  for (int i = 0; i < s; ++i)
    for (int k = 0; k < t; ++k) n.arc(i, s + k, 0, ZLV_INFBOUND, double(1 + rng() % 100));
  return n;
}

// k persons to k jobs over a random sparse set of pairs that holds a
// perfect matching.
inline Net assignment(int k, int per_person, unsigned seed) {
  std::mt19937 rng(seed);
  Net n;
  n.nnodes = 2 * k;
  n.supply.assign(n.nnodes, 0.0);
  for (int i = 0; i < k; ++i) {
    n.supply[i] = 1;
    n.supply[k + i] = -1;
    n.arc(i, k + i, 0, 1, double(rng() % 1000));
    for (int a = 1; a < per_person; ++a) n.arc(i, k + int(rng() % k), 0, 1, double(rng() % 1000));
  }
  return n;
}

// A general min-cost flow: random capacitated arcs with costs of both signs
// (a negative cycle is blocked by the capacities) and lower bounds, over a
// ring of expensive uncapacitated arcs that keeps it feasible.
inline Net general(int nodes, int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  Net n;
  n.nnodes = nodes;
  n.supply.assign(nodes, 0.0);
  for (int i = 0; i < nodes; ++i) {
    n.arc(i, (i + 1) % nodes, 0, ZLV_INFBOUND, 1000);
    n.arc((i + 1) % nodes, i, 0, ZLV_INFBOUND, 1000);
  }
  while (n.narcs() < arcs) {
    const int t = int(rng() % nodes), h = int(rng() % nodes);
    if (t == h) continue;
    const double u = double(1 + rng() % 50);
    const double l = rng() % 5 == 0 ? std::fmin(double(rng() % 3), u) : 0.0;
    n.arc(t, h, l, u, double(int(rng() % 200) - 50));
  }
  for (int k = 0; k < nodes / 3; ++k) {
    const int i = int(rng() % nodes), j = int(rng() % nodes);
    const double v = double(rng() % 40);
    n.supply[i] += v;
    n.supply[j] -= v;
  }
  return n;
}

inline int load(ZLVENVptr env, ZLVNETptr net, const Net &n, int objsen = 1) {
  return ZLVNETcopynet(env, net, objsen, n.nnodes, n.supply.data(), nullptr, n.narcs(),
                       n.tail.data(), n.head.data(), n.lb.data(), n.ub.data(), n.cost.data(),
                       nullptr);
}

// The network as an LP (rows = nodes, outflow - inflow = supply), solved
// by the dual simplex; its objective.
inline double lp_objective(ZLVENVptr env, const Net &n, int objsen = 1) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "netlp");
  EXPECT_NE(lp, nullptr);
  const int m = n.narcs();
  std::vector<ZLVNNZ> beg(m);
  std::vector<int> cnt(m, 2), ind(2 * m);
  std::vector<double> val(2 * m);
  for (int j = 0; j < m; ++j) {
    beg[j] = 2 * j;
    ind[2 * j] = n.tail[j];
    val[2 * j] = 1;
    ind[2 * j + 1] = n.head[j];
    val[2 * j + 1] = -1;
  }
  std::vector<char> sense(n.nnodes, 'E');
  EXPECT_EQ(ZLVcopylp(env, lp, m, n.nnodes, objsen, n.cost.data(), n.supply.data(), sense.data(),
                      beg.data(), cnt.data(), ind.data(), val.data(), n.lb.data(), n.ub.data(),
                      nullptr),
            0);
  EXPECT_EQ(ZLVdualopt(env, lp), 0);
  double obj = NAN;
  EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_EQ(ZLVgetstat(env, lp), 1);
  ZLVfreeprob(env, &lp);
  return obj;
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = ZLVopenZELVO(&status);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, error, &errors, Lines::collect), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, warning, &warnings, Lines::collect), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, results, &output, Lines::collect), 0);
    net = ZLVNETcreateprob(env, &status, "net");
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(status, 0);
  }
  void TearDown() override {
    if (net != nullptr) {
      EXPECT_EQ(ZLVNETfreeprob(env, &net), 0);
    }
    if (env != nullptr) {
      ZLVdelfuncdest(env, error, &errors, Lines::collect);
      ZLVdelfuncdest(env, warning, &warnings, Lines::collect);
      ZLVdelfuncdest(env, results, &output, Lines::collect);
      EXPECT_EQ(ZLVcloseZELVO(&env), 0);
    }
  }
  ZLVENVptr env = nullptr;
  ZLVNETptr net = nullptr;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  Lines errors, warnings, output;
};

}  // namespace nettest
