// Shared set-up of the integer-pass tests: a presolve state built from a
// tiny problem the way the engine builds it, the problem left in the state
// read back as an enumerable problem, and the checks that a pass kept the
// optimum and that the reduced optimum maps to a feasible original point.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace mippass {

constexpr double INF = 1e20;

inline DetClock *clk() { return detmt_dummy_clock(); }

inline std::string collected;
inline void take(void *, const char *msg) { collected += msg; }

class PassFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
    lp = ZLVcreateprob(handle, &status, "pass");
    ASSERT_EQ(status, 0);
    collected.clear();
  }
  void TearDown() override {
    if (lp != nullptr && lp->presolve != nullptr)
      mipload_freesosdata(env, reinterpret_cast<SosData **>(&lp->presolve->sos_copy));
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    ZLVcloseZELVO(&handle);
  }
  // Results-channel (or error-channel) text collected into `collected`
  // from now on.
  void collect(bool errors = false) {
    ZLVCHANNELptr res = nullptr, w = nullptr, e = nullptr, l = nullptr;
    ASSERT_EQ(ZLVgetchannels(handle, &res, &w, &e, &l), 0);
    ASSERT_EQ(ZLVaddfuncdest(handle, errors ? e : res, nullptr, take), 0);
  }
  // The state of problem m, with current activities and integer counts.
  PresolveState *build(const bruteforce::Mip &m) {
    original = m;
    if (lp->presolve != nullptr) {
      mipload_freesosdata(env, reinterpret_cast<SosData **>(&lp->presolve->sos_copy));
      preutil_free_presolve(env, lp);
    }
    EXPECT_EQ(bruteforce::load(handle, lp, m), 0);
    EXPECT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
    PresolveState *ps = lp->presolve;
    if (ps == nullptr) return nullptr;
    preutil_row_activities(ps, clk());
    mippreso_count_row_integers(ps, clk());
    return ps;
  }
  // Gives the state a set list the way the set-up copies the problem's
  // (with the flag words the sets need).
  void attach_sos(PresolveState *ps, const std::string &types, const std::vector<int64_t> &begins,
                  const std::vector<int32_t> &members) {
    std::vector<double> weights(members.size());
    for (size_t k = 0; k < members.size(); ++k) weights[k] = double(k + 1);
    SosData src{int32_t(types.size()), const_cast<char *>(types.data()),
                  const_cast<int64_t *>(begins.data()), const_cast<int32_t *>(members.data()),
                  weights.data(), nullptr};
    if (ps->col_lock == nullptr)
      ps->col_lock = static_cast<int32_t *>(zlvsys_calloc(env->allocator, size_t(ps->col_capacity), sizeof(int32_t)));
    ASSERT_EQ(mippreso_copy_sos(env, ps, &src), 0);
  }
  SosData *sos() { return static_cast<SosData *>(lp->presolve->sos_copy); }


 public:
  // Value of a removed column of the state: the fixing it recorded.
  static double fixed_value(const PresolveState *ps, int32_t j) {
    for (const AuxReductionRecord *r = ps->aux_reduction_top; r != nullptr; r = r->next)
      if (r->column == j && r->count == -1) return r->value;
    if (ps->col_code[j] == -1) return ps->orig_lb[j];
    if (ps->col_code[j] == -2) return ps->orig_ub[j];
    return ps->lb[j];
  }
  // The problem left in the state, over its live columns (cols maps them
  // back); continuous columns are enumerated on their integer points,
  // which the tests' integral data make exact.
  static bruteforce::Mip reduced(const PresolveState *ps, int objsen, std::vector<int> *cols) {
    bruteforce::Mip r;
    r.objsen = objsen;
    r.offset = ps->obj_offset;
    std::vector<int> pos(size_t(ps->ncols), -1);
    cols->clear();
    for (int32_t j = 0; j < ps->ncols; ++j) {
      if (ps->col_count0[j] < 0) continue;
      pos[size_t(j)] = int(cols->size());
      cols->push_back(j);
      r.obj.push_back(ps->obj[j]);
      r.lb.push_back(ps->lb[j]);
      r.ub.push_back(ps->ub[j]);
      r.ctype.push_back(ps->ctype[j] == 'B' ? 'B' : 'I');
    }
    // A row of count 0 is empty but still to be checked; below 0 it is gone.
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] < 0) continue;
      bruteforce::Row row{ps->sense[i], ps->rhs[i], 0, {}, {}};
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (ps->col_count0[j] <= 0 || ps->row_value[k] == 0) continue;
        row.cols.push_back(pos[size_t(j)]);
        row.vals.push_back(ps->row_value[k]);
      }
      r.rows.push_back(row);
    }
    return r;
  }

 protected:
  // A point of the reduced problem in the original problem's columns.
  std::vector<double> expand(const PresolveState *ps, const std::vector<int> &cols,
                             const std::vector<double> &x) const {
    std::vector<double> full(size_t(ps->ncols));
    for (int32_t j = 0; j < ps->ncols; ++j) full[size_t(j)] = fixed_value(ps, j);
    for (size_t t = 0; t < cols.size(); ++t) full[size_t(cols[t])] = x[t];
    full.resize(size_t(original.cols()));
    return full;
  }
  // The pass's outcome checked against enumeration: an infeasibility
  // verdict only for an infeasible problem; otherwise the same optimum and
  // a reduced optimum that is feasible on the original problem.
  void check_against_enumeration(int status, const std::string &what) {
    const bruteforce::Result before = bruteforce::solve(original);
    if (status == 1117) {
      EXPECT_FALSE(before.feasible) << what;
      return;
    }
    ASSERT_EQ(status, 0) << what;
    const PresolveState *ps = lp->presolve;
    std::vector<int> cols;
    const bruteforce::Mip r = reduced(ps, original.objsen, &cols);
    const bruteforce::Result after = bruteforce::solve(r);
    ASSERT_EQ(after.feasible, before.feasible) << what;
    if (!before.feasible) return;
    EXPECT_NEAR(after.objective, before.objective, 1e-7) << what;
    const std::vector<double> x = expand(ps, cols, after.x);
    EXPECT_TRUE(bruteforce::feasible(original, x)) << what;
    EXPECT_NEAR(bruteforce::objective(original, x), before.objective, 1e-7) << what;
  }
  // Both matrix copies hold the same live entries.
  static void expect_copies_agree(const PresolveState *ps) {
    // A row of count 0 is empty but still to be checked; below 0 it is gone.
    for (int32_t i = 0; i < ps->nrows; ++i) {
      if (ps->row_count[i] < 0) continue;
      for (int64_t k = ps->row_start[i]; k < ps->row_end[i]; ++k) {
        const int32_t j = ps->row_colidx[k];
        if (ps->col_count0[j] <= 0) continue;
        bool found = false;
        for (int64_t p = ps->col_start[j]; p < ps->col_end[j]; ++p)
          if (ps->col_rowidx[p] == i) found = ps->col_value[p] == ps->row_value[k];
        EXPECT_TRUE(found) << "row " << i << " column " << j;
      }
    }
  }

  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  bruteforce::Mip original;
};

// A random problem of n integer columns with small domains and m rows of
// small integer coefficients, every sense (ranged rows included).
inline bruteforce::Mip random_mip(std::mt19937 &g, int n, int m, double density = 0.7) {
  std::uniform_int_distribution<int> coef(-3, 3), lo(-1, 1), width(0, 3), cost(-4, 4), sense(0, 3),
      sign(0, 1);
  std::uniform_real_distribution<double> u01(0, 1);
  bruteforce::Mip mip;
  mip.objsen = sign(g) ? 1 : -1;
  for (int j = 0; j < n; ++j) {
    const double l = lo(g), w = width(g);
    mip.lb.push_back(l);
    mip.ub.push_back(l + w);
    mip.obj.push_back(cost(g));
    mip.ctype.push_back(l == 0 && w == 1 ? 'B' : 'I');
  }
  for (int i = 0; i < m; ++i) {
    bruteforce::Row r{"LGER"[sense(g)], 0, 0, {}, {}};
    double mid = 0;
    for (int j = 0; j < n; ++j) {
      if (u01(g) > density) continue;
      const int a = coef(g);
      if (a == 0) continue;
      r.cols.push_back(j);
      r.vals.push_back(a);
      mid += a * (mip.lb[size_t(j)] + mip.ub[size_t(j)]) / 2;
    }
    if (r.cols.empty()) {
      const int j = std::uniform_int_distribution<int>(0, n - 1)(g);
      r.cols.push_back(j);
      r.vals.push_back(1);
      mid += (mip.lb[size_t(j)] + mip.ub[size_t(j)]) / 2;
    }
    std::uniform_int_distribution<int> shift(-2, 2);
    r.rhs = std::round(mid) + shift(g);
    if (r.sense == 'R') r.range = width(g);
    mip.rows.push_back(r);
  }
  return mip;
}

// A MIP of one row over all its columns: binaries and integers in [0, 3],
// every objective coefficient -1.
inline bruteforce::Mip row_mip(const std::string &ctype, char sense, std::vector<double> vals, double rhs) {
  bruteforce::Mip m;
  const int n = int(ctype.size());
  m.ctype = ctype;
  m.obj.assign(size_t(n), -1);
  m.lb.assign(size_t(n), 0);
  m.ub.assign(size_t(n), 1);
  for (int j = 0; j < n; ++j)
    if (ctype[size_t(j)] == 'I') m.ub[size_t(j)] = 3;
  bruteforce::Row r{sense, rhs, 0, {}, std::move(vals)};
  for (int j = 0; j < n; ++j) r.cols.push_back(j);
  m.rows = {r};
  return m;
}

}  // namespace mippass
