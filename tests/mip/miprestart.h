// Runs of MIPLIB 3 models with the in-tree schedule's horizon set low, so
// that the search restarts, judged on the model as read.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "mip/miplib3_check.h"

namespace miprestart {

struct Settings {
  std::vector<std::pair<int, long long>> params;  // int or long, by type
  int threads = 0;                                // > 0: deterministic team
  double dettilim = 20000;
};

// The model solved under the settings: an optimal status with the known
// optimum and an incumbent feasible on the model as read, or a limit.
// after, when given, looks at the problem once the solve has ended.
inline miplib3::Outcome run(const std::string &name, const Settings &set,
                            const std::function<void(ZLVENVptr, ZLVLPptr)> &after = {}) {
  SCOPED_TRACE(name);
  miplib3::Outcome out;
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  EXPECT_NE(env, nullptr);
  if (env == nullptr) return out;
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVCHANNELptr results = nullptr, warning = nullptr, error = nullptr, log = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, &results, &warning, &error, &log), 0);
  EXPECT_EQ(ZLVaddfuncdest(env, results, &out.log, miplib3::collect_text), 0);
  EXPECT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, set.dettilim), 0);
  if (set.threads > 0) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, set.threads), 0);
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1), 0);
  }
  for (const auto &p : set.params) {
    int type = 0;
    EXPECT_EQ(ZLVgetparamtype(env, p.first, &type), 0);
    EXPECT_EQ(type == 1 ? ZLVsetintparam(env, p.first, int(p.second)) : ZLVsetlongparam(env, p.first, p.second), 0)
        << p.first;
  }
  ZLVLPptr lp = ZLVcreateprob(env, &st, name.c_str());
  EXPECT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/" + name + ".mps.gz").c_str(), nullptr), 0);
  double t0 = 0, t1 = 0;
  ZLVgetdettime(env, &t0);
  out.rc = ZLVmipopt(env, lp);
  ZLVgetdettime(env, &t1);
  out.ticks = t1 - t0;
  out.stat = ZLVgetstat(env, lp);
  out.nodes = ZLVgetnodecnt(env, lp);
  out.left = ZLVgetnodeleftcnt(env, lp);
  EXPECT_EQ(out.rc, 0);
  EXPECT_EQ(ZLVgetbestobjval(env, lp, &out.bound), 0);
  const bool has_incumbent = ZLVgetobjval(env, lp, &out.obj) == 0;
  const double optimum = zelvo_test::known_optimum("miplib3", name);
  const double slack = 1e-5 * std::max(1.0, std::fabs(optimum));
  double epgap = 0, epagap = 0;
  ZLVgetdblparam(env, ZLV_PARAM_EPGAP, &epgap);
  ZLVgetdblparam(env, ZLV_PARAM_EPAGAP, &epagap);
  EXPECT_LE(out.bound, optimum + slack) << "best bound past the optimum";
  if (out.stat == 101 || out.stat == 102) {
    EXPECT_TRUE(has_incumbent);
    EXPECT_NEAR(out.obj, optimum, std::max(epagap, epgap * std::fabs(optimum)) + slack);
  } else {
    EXPECT_TRUE(out.stat == 131 || out.stat == 132) << "status " << out.stat;
  }
  if (has_incumbent) {
    EXPECT_GE(out.obj, optimum - slack) << "incumbent better than the optimum";
    const int n = ZLVgetnumcols(env, lp);
    out.x.assign(size_t(n), 0.0);
    EXPECT_EQ(ZLVgetx(env, lp, out.x.data(), 0, n - 1), 0);
    const miplib3::Violation v = miplib3::measure(env, lp, out.x, out.obj);
    EXPECT_LE(v.bound, 1e-6) << "column " << v.worst_col;
    EXPECT_LE(v.integrality, 1e-6) << "column " << v.worst_col;
    EXPECT_LE(v.row, 1e-6) << "row " << v.worst_row;
    EXPECT_LE(v.objective_error, 1e-6);
  }
  if (after) after(env, lp);
  ZLVdelfuncdest(env, results, &out.log, miplib3::collect_text);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return out;
}

inline bool has(const std::string &log, const char *text) { return log.find(text) != std::string::npos; }

}  // namespace miprestart
