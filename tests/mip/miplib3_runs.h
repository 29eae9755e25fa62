// Helpers shared by the long MIPLIB 3 tests: the model lists, one
// deterministic solve with its repeat comparison, the check of a root's
// cuts at a known solution and the check of a family's summary line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mip/miplib3_check.h"
#include "support/support.h"
#include "zelvo.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"

namespace miplib3 {

// The 25 small models, each with a deterministic limit of 10000 ticks.
inline const Case kSmallModels[] = {
    {"bell3a", 10000},   {"bell5", 10000},   {"blend2", 10000},  {"dcmulti", 10000}, {"egout", 10000},
    {"enigma", 10000},   {"fixnet6", 10000}, {"flugpl", 10000},  {"gesa2", 10000},   {"gt2", 10000},
    {"khb05250", 10000}, {"l152lav", 10000}, {"lseu", 10000},    {"misc03", 10000},  {"mod008", 10000},
    {"mod010", 10000},   {"p0033", 10000},   {"p0201", 10000},   {"p0282", 10000},   {"p0548", 10000},
    {"qnet1", 10000},    {"rgn", 10000},     {"stein27", 10000}, {"vpm1", 10000},    {"vpm2", 10000},
};

// The same models with shorter limits for the six that solve quickly.
inline const Case kSmallModelsQuick[] = {
    {"p0033", 1000},    {"flugpl", 1000},   {"enigma", 1000},  {"mod008", 500},   {"stein27", 1000},
    {"p0201", 1000},    {"bell3a", 10000},  {"bell5", 10000},  {"blend2", 10000}, {"dcmulti", 10000},
    {"egout", 10000},   {"fixnet6", 10000}, {"gesa2", 10000},  {"gt2", 10000},    {"khb05250", 10000},
    {"l152lav", 10000}, {"lseu", 10000},    {"misc03", 10000}, {"mod010", 10000}, {"p0282", 10000},
    {"p0548", 10000},   {"qnet1", 10000},   {"rgn", 10000},    {"vpm1", 10000},   {"vpm2", 10000},
};

// What a deterministic run gives for a repeat comparison.
struct DetRun {
  int stat = 0, nodes = 0;
  double obj = 0, ticks = 0;
};

// Solves the model in deterministic parallel mode at the given thread
// count within dettilim ticks, with the integer parameters params set;
// inspect(env, lp) reads whatever else the caller compares before the
// problem is freed.
template <typename Inspect>
DetRun det_solve(const std::string &name, int threads, double dettilim,
                 const std::vector<std::pair<int, int>> &params, Inspect &&inspect) {
  DetRun r;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, threads), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, dettilim), 0);
  for (const auto &p : params) EXPECT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  const std::string file = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, file.c_str(), nullptr), 0);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  EXPECT_EQ(ZLVmipopt(env, lp), 0);
  ZLVgetdettime(env, &t1);
  r.ticks = t1 - t0;
  r.stat = ZLVgetstat(env, lp);
  r.nodes = ZLVgetnodecnt(env, lp);
  ZLVgetobjval(env, lp, &r.obj);
  inspect(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return r;
}

// Two runs repeat: status and nodes equal, ticks and objective bit for bit.
inline void expect_same_run(int stat_a, int stat_b, int nodes_a, int nodes_b, double ticks_a, double ticks_b,
                            double obj_a, double obj_b) {
  EXPECT_EQ(stat_a, stat_b);
  EXPECT_EQ(nodes_a, nodes_b);
  EXPECT_EQ(std::memcmp(&ticks_a, &ticks_b, sizeof ticks_a), 0) << ticks_a << " vs " << ticks_b;
  EXPECT_EQ(std::memcmp(&obj_a, &obj_b, sizeof obj_a), 0) << obj_a << " vs " << obj_b;
}

template <typename Run>
void expect_same_run(const Run &a, const Run &b) {
  expect_same_run(a.stat, b.stat, a.nodes, b.nodes, a.ticks, b.ticks, a.obj, b.obj);
}

// Every active cut of lp holds at xs within 1e-6 relative to the larger of
// 1, |rhs| and its largest term; returns the number of cuts checked.
inline int expect_active_cuts_hold(ZLVENVptr env, ZLVLPptr lp, const std::vector<double> &xs) {
  int rows = 0, rsur = 0;
  ZLVNNZ nnz = 0, nzsur = 0;
  ZLVEgrabactivecuts(env, lp, &rows, &nnz, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, &rsur, &nzsur);
  const int R = -rsur;
  const ZLVNNZ Z = -nzsur;
  std::vector<ZLVNNZ> beg(size_t(R) + 1);
  std::vector<int> ind(size_t(Z) + 1);
  std::vector<double> val(size_t(Z) + 1), rhs(size_t(R) + 1);
  std::vector<char> sense(size_t(R) + 1);
  const int st = ZLVEgrabactivecuts(env, lp, &rows, &nnz, beg.data(), ind.data(), val.data(), sense.data(),
                                    rhs.data(), R, Z, &rsur, &nzsur);
  EXPECT_EQ(st, 0);
  if (st != 0) return 0;
  beg[size_t(rows)] = nnz;
  int cuts = 0;
  for (int r = 0; r < rows; ++r) {
    double act = 0, scale = std::max(1.0, std::fabs(rhs[size_t(r)]));
    for (ZLVNNZ k = beg[size_t(r)]; k < beg[size_t(r) + 1]; ++k) {
      const double t = val[size_t(k)] * xs[size_t(ind[size_t(k)])];
      act += t;
      scale = std::max(scale, std::fabs(t));
    }
    ++cuts;
    if (sense[size_t(r)] == 'L') {
      EXPECT_LE(act, rhs[size_t(r)] + 1e-6 * scale) << "cut " << r;
    } else if (sense[size_t(r)] == 'G') {
      EXPECT_GE(act, rhs[size_t(r)] - 1e-6 * scale) << "cut " << r;
    }
  }
  return cuts;
}

// The columns at which xs lies outside the global bounds of lp's search
// (beyond 1e-6 relative); none when the search holds no bounds.
inline std::vector<int> columns_outside_global_bounds(ZLVLPptr lp, const std::vector<double> &xs) {
  std::vector<int> out;
  const MipSearchState *s = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (s == nullptr || s->glb == nullptr || s->gub == nullptr) return out;
  for (size_t j = 0; j < xs.size(); ++j) {
    const double tol = 1e-6 * std::max(1.0, std::fabs(xs[j]));
    if (xs[j] < s->glb[j] - tol || xs[j] > s->gub[j] + tol) out.push_back(int(j));
  }
  return out;
}

// The root cuts of some families hold at a solution found without them:
// one environment, single-threaded within 5000 ticks, solves the model with
// the parameters of off at -1; when that finds a solution (*solved), a
// fresh copy of the model runs its root alone on its own columns (no
// presolve, node limit 0) with the parameters of quiet at -1 and those of
// on set, every active cut is checked at the solution and after(env, lp)
// reads what the caller records. A root that cuts its node off with an
// incumbent may fix columns by reduced cost against the cutoff, and the
// cuts it finds then are valid only inside those global bounds: when the
// solution lies outside them the cuts are not checked and the test is
// skipped, naming the columns.
template <typename After>
void root_cuts_hold_at_solution(const std::string &name, const std::vector<int> &off, const std::vector<int> &quiet,
                                const std::vector<std::pair<int, int>> &on, bool *solved, After &&after) {
  *solved = false;
  const std::string path = zelvo_test::data_path("miplib3/" + name + ".mps.gz");
  int s = 0;
  ZLVENVptr env = ZLVopenZELVO(&s);
  ASSERT_EQ(s, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &s, name.c_str());
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, lp);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 5000), 0);
  for (int p : off) ASSERT_EQ(ZLVsetintparam(env, p, -1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  std::vector<double> xs(static_cast<size_t>(n));
  if (ZLVgetx(env, lp, xs.data(), 0, n - 1) != 0) {
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
    return;
  }
  *solved = true;
  ZLVfreeprob(env, &lp);
  lp = ZLVcreateprob(env, &s, name.c_str());
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  for (int p : quiet) ASSERT_EQ(ZLVsetintparam(env, p, -1), 0);
  for (const auto &p : on) ASSERT_EQ(ZLVsetintparam(env, p.first, p.second), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, ZLV_PARAM_NODELIM, 0), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  const std::vector<int> outside = columns_outside_global_bounds(lp, xs);
  std::string named;
  for (int j : outside) {
    const MipSearchState *st = lp->mipdata->search;
    char text[96];
    std::snprintf(text, sizeof text, " x%d=%g [%g, %g]", j, xs[size_t(j)], st->glb[j], st->gub[j]);
    named += text;
  }
  if (outside.empty()) expect_active_cuts_hold(env, lp, xs);
  after(env, lp);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  if (!outside.empty())
    GTEST_SKIP() << "the solution lies outside the root's final global bounds at " << outside.size()
                 << " columns:" << named;
}

// Solves the model with param at setting within 5000 ticks and checks the
// results channel: "<label>  <count>" appears when the family (cut type
// code family) applied cuts or its parameter is above 0 (a zero count is
// shown then), and no "<label>" line otherwise.
inline void expect_summary_matches(const char *name, int param, int setting, int family, const char *label) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  std::string log;
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, chlog = nullptr;
  ASSERT_EQ(ZLVgetchannels(env, &results, &warning, &error, &chlog), 0);
  ASSERT_EQ(ZLVaddfuncdest(env, results, &log, collect_text), 0);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ASSERT_EQ(ZLVsetintparam(env, param, setting), 0);
  ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 5000), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, name);
  ASSERT_EQ(
      ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(), nullptr),
      0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  int cuts = -1;
  ASSERT_EQ(ZLVgetnumcuts(env, lp, family, &cuts), 0);
  char line[80];
  std::snprintf(line, sizeof line, "%s  %d\n", label, cuts);
  if (cuts > 0 || setting > 0) {
    EXPECT_NE(log.find(line), std::string::npos) << log;
  } else {
    EXPECT_EQ(log.find(label), std::string::npos) << log;
  }
  ZLVdelfuncdest(env, results, &log, collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace miplib3
