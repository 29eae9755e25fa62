// Small infeasible models for the conflict refiner tests, built through the
// exports, and the checks every refined conflict must pass: the written
// conflict reads back infeasible and each member dropped alone makes the
// original problem feasible.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"

namespace conflictfix {

constexpr double kInf = 1e20;

struct Env {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  explicit Env(const char *name = "conf", ZLVALLOCATOR *allocator = nullptr) {
    int st = 0;
    env = allocator != nullptr ? ZLVEopenZELVOallocator(allocator, &st) : ZLVopenZELVO(&st);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    lp = ZLVcreateprob(env, &st, name);
  }
  ~Env() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
  // Collects what the refiner prints on the results channel.
  std::string out;
  static void grab(void *h, const char *text) { static_cast<std::string *>(h)->append(text); }
  void capture() {
    ZLVCHANNELptr res = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ZLVgetchannels(env, &res, &w, &e, &l);
    ZLVaddfuncdest(env, res, &out, grab);
  }
};

struct Conflict {
  int stat = 0;
  std::vector<int> rows, rowstat, cols, colstat;
};

inline Conflict read_conflict(const Env &e) {
  Conflict c;
  int nr = 0, nc = 0, st = 0;
  c.rows.resize(size_t(ZLVgetnumrows(e.env, e.lp)) + 1);
  c.rowstat.resize(c.rows.size());
  c.cols.resize(size_t(ZLVgetnumcols(e.env, e.lp)) + 1);
  c.colstat.resize(c.cols.size());
  st = ZLVgetconflict(e.env, e.lp, &c.stat, c.rows.data(), c.rowstat.data(), &nr, c.cols.data(),
                      c.colstat.data(), &nc);
  EXPECT_EQ(st, 0);
  c.rows.resize(size_t(nr));
  c.rowstat.resize(size_t(nr));
  c.cols.resize(size_t(nc));
  c.colstat.resize(size_t(nc));
  return c;
}

// Status of a solve of the problem (LP or MIP by its type).
inline int solve_status(ZLVENVptr env, ZLVLPptr lp) {
  const int type = ZLVgetprobtype(env, lp);
  if (type == 1) ZLVmipopt(env, lp);
  else ZLVlpopt(env, lp);
  return ZLVgetstat(env, lp);
}

inline bool infeasible_status(int s) { return s == 3 || s == 4 || s == 103 || s == 119; }

// Writes the conflict, reads it back and solves it: must be infeasible.
inline void written_conflict_is_infeasible(const Env &e, const std::string &file) {
  ASSERT_EQ(ZLVclpwrite(e.env, e.lp, file.c_str()), 0);
  int st = 0;
  ZLVLPptr q = ZLVcreateprob(e.env, &st, "back");
  ASSERT_EQ(ZLVreadcopyprob(e.env, q, file.c_str(), nullptr), 0);
  EXPECT_TRUE(infeasible_status(solve_status(e.env, q))) << solve_status(e.env, q);
  ZLVfreeprob(e.env, &q);
  std::remove(file.c_str());
}

// Each member dropped alone (the row relaxed to free, the bound to
// infinity) from the original problem restricted to the conflict leaves a
// feasible problem: the conflict is minimal.
inline void each_member_is_needed(const Env &e, const Conflict &c) {
  const int m = ZLVgetnumrows(e.env, e.lp), n = ZLVgetnumcols(e.env, e.lp);
  auto restricted = [&](int droprow, int dropcol, char dropside) {
    int st = 0;
    ZLVLPptr q = ZLVcloneprob(e.env, e.lp, &st);
    // A zero objective: only feasibility is asked.
    std::vector<int> all(static_cast<size_t>(n));
    std::vector<double> zero(static_cast<size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) all[size_t(j)] = j;
    if (n > 0) ZLVchgobj(e.env, q, n, all.data(), zero.data());
    std::vector<int> del(size_t(m), 1);
    for (size_t k = 0; k < c.rows.size(); ++k)
      if (c.rows[k] != droprow) del[size_t(c.rows[k])] = 0;
    // Bounds outside the conflict are relaxed; binaries keep their natural range.
    std::vector<char> ctype(size_t(n), 'C');
    if (ZLVgetprobtype(e.env, q) == 1 && n > 0) ZLVgetctype(e.env, q, ctype.data(), 0, n - 1);
    for (int j = 0; j < n; ++j) {
      int k = -1;
      for (size_t t = 0; t < c.cols.size(); ++t)
        if (c.cols[t] == j) k = int(t);
      const int cs = k < 0 ? -1 : c.colstat[size_t(k)];
      const bool keep_lo = cs == 3 || cs == 4 || cs == 0 || cs == 1;
      const bool keep_up = cs == 3 || cs == 5 || cs == 0 || cs == 2;
      const char L = 'L', U = 'U';
      const double lo = ctype[size_t(j)] == 'B' ? 0.0 : -kInf;
      const double up = ctype[size_t(j)] == 'B' ? 1.0 : kInf;
      if (!keep_lo || (j == dropcol && dropside == 'L')) ZLVchgbds(e.env, q, 1, &j, &L, &lo);
      if (!keep_up || (j == dropcol && dropside == 'U')) ZLVchgbds(e.env, q, 1, &j, &U, &up);
    }
    ZLVdelsetrows(e.env, q, del.data());
    const int s = solve_status(e.env, q);
    ZLVfreeprob(e.env, &q);
    return s;
  };
  EXPECT_TRUE(infeasible_status(restricted(-1, -1, 0)));
  for (int r : c.rows) EXPECT_FALSE(infeasible_status(restricted(r, -1, 0))) << "row " << r;
  for (size_t k = 0; k < c.cols.size(); ++k) {
    const int cs = c.colstat[k];
    if (cs == 3 || cs == 4) {
      EXPECT_FALSE(infeasible_status(restricted(-1, c.cols[k], 'L'))) << "lb " << c.cols[k];
    }
    if (cs == 3 || cs == 5) {
      EXPECT_FALSE(infeasible_status(restricted(-1, c.cols[k], 'U'))) << "ub " << c.cols[k];
    }
  }
}

// min x + y  s.t.  r0: x + y <= 1,  r1: x - y <= 5,  r2: x + 2y >= -3;
// x >= 1, y >= 1 (y <= 10): r0 with both lower bounds is the conflict.
inline void load_small_lp(Env &e) {
  const double obj[] = {1, 1};
  const double rhs[] = {1, 5, -3};
  const char sense[] = {'L', 'L', 'G'};
  const ZLVNNZ beg[] = {0, 3};
  const int cnt[] = {3, 3};
  const int ind[] = {0, 1, 2, 0, 1, 2};
  const double val[] = {1, 1, 1, 1, -1, 2};
  const double lb[] = {1, 1};
  const double ub[] = {kInf, 10};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 2, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
}

// The same rows over binaries: x + y >= 3 cannot hold, and x + y <= 1
// with x = 1 fixed by a lower bound is a second conflict.
inline void load_small_mip(Env &e) {
  const double obj[] = {1, 1, 1};
  const double rhs[] = {2, 1, 0};
  const char sense[] = {'G', 'L', 'G'};
  const ZLVNNZ beg[] = {0, 2, 4};
  const int cnt[] = {2, 2, 1};
  const int ind[] = {0, 1, 0, 1, 2};
  const double val[] = {1, 1, 1, 1, 1};
  const double lb[] = {0, 0, 0};
  const double ub[] = {1, 1, 5};
  const char ctype[] = {'B', 'B', 'I'};
  ASSERT_EQ(ZLVcopylp(e.env, e.lp, 3, 3, 1, obj, rhs, sense, beg, cnt, ind, val, lb, ub, nullptr),
            0);
  ASSERT_EQ(ZLVcopyctype(e.env, e.lp, ctype), 0);
}

}  // namespace conflictfix
