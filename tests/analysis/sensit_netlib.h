// Ranging on a solved netlib model, checked by re-solving: a copy with one
// value moved halfway to a finite end of its range re-solves warm from the
// basis in 0 iterations with the objective the duals predict; a copy with
// the value moved past the end needs another basis. Also: every range
// holds the current value, and objective ranging by columns and by rows
// agree.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/analysis/sensit.h"

namespace sensitcheck {

constexpr double kInf = 1e20;

struct Solved {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  int n = 0, m = 0;
  double z = 0;
  std::vector<double> x, pi, slack, dj, obj, rhs, lb, ub;
  std::vector<int> cstat, rstat;
  std::vector<char> sense;
};

// What one re-solve of a changed copy gave.
struct Resolve {
  int stat = 0;
  long long iterations = 0;
  double obj = 0;
};

enum class Change { Obj, Rhs, Lower, Upper };

inline Resolve resolve(const Solved &s, Change what, int index, double value) {
  int st = 0;
  ZLVLPptr q = ZLVcloneprob(s.env, s.lp, &st);
  Resolve r;
  if (q == nullptr) return r;
  const char lu = what == Change::Lower ? 'L' : 'U';
  switch (what) {
    case Change::Obj: ZLVchgobj(s.env, q, 1, &index, &value); break;
    case Change::Rhs: ZLVchgrhs(s.env, q, 1, &index, &value); break;
    default: ZLVchgbds(s.env, q, 1, &index, &lu, &value); break;
  }
  ZLVcopybase(s.env, q, s.cstat.data(), s.rstat.data());
  ZLVlpopt(s.env, q);
  r.stat = ZLVgetstat(s.env, q);
  r.iterations = ZLVgetitcnt(s.env, q);
  if (r.stat == 1) ZLVgetobjval(s.env, q, &r.obj);
  ZLVfreeprob(s.env, &q);
  return r;
}

// Finite ends worth moving to: away from the current value and from
// infinity.
inline bool usable(double value, double end) {
  return std::fabs(end) < 1e19 && std::fabs(end - value) > 1e-5 * (1 + std::fabs(value)) &&
         std::fabs(end) < 1e7;
}

// Moves value halfway to end (must keep the basis, objective as predicted
// by slope) and past it (must not).
inline void probe(const Solved &s, Change what, int index, double value, double end,
                  double slope, const char *label, int *checked) {
  SCOPED_TRACE(std::string(label) + " " + std::to_string(index) + " end " + std::to_string(end));
  const double inside = value + 0.5 * (end - value);
  const Resolve in = resolve(s, what, index, inside);
  EXPECT_EQ(in.stat, 1);
  EXPECT_EQ(in.iterations, 0);
  const double want = s.z + (inside - value) * slope;
  EXPECT_NEAR(in.obj, want, 1e-6 * (1 + std::fabs(want)));
  const double step = std::max(0.5 * std::fabs(end - value), 1e-2 * (1 + std::fabs(end)));
  const Resolve out = resolve(s, what, index, end + (end > value ? step : -step));
  EXPECT_TRUE(out.stat != 1 || out.iterations > 0) << "the basis survived past the end";
  ++*checked;
}

// Up to `samples` usable ends of each side over the items, spread evenly.
template <class F>
void sample(int count, int samples, F try_item) {
  if (count <= 0) return;
  int taken = 0;
  const int stride = std::max(1, count / (4 * samples));
  for (int pass = 0; pass < stride && taken < samples; ++pass)
    for (int i = pass; i < count && taken < samples; i += stride)
      if (try_item(i)) ++taken;
}

// method: the LP method of the first solve, or -1 for the default.
inline void check_model(const std::string &model, int samples, int method = -1) {
  SCOPED_TRACE(model);
  Solved s;
  int st = 0;
  s.env = ZLVopenZELVO(&st);
  ASSERT_NE(s.env, nullptr);
  ZLVsetintparam(s.env, ZLV_PARAM_SCRIND, 0);
  s.lp = ZLVcreateprob(s.env, &st, model.c_str());
  ASSERT_EQ(ZLVreadcopyprob(s.env, s.lp,
                            zelvo_test::data_path("netlib/" + model + ".mps.gz").c_str(), nullptr),
            0);
  if (method >= 0) ZLVsetintparam(s.env, ZLV_PARAM_LPMETHOD, method);
  ASSERT_EQ(ZLVlpopt(s.env, s.lp), 0);
  ASSERT_EQ(ZLVgetstat(s.env, s.lp), 1);
  ASSERT_EQ(ZLVgetobjval(s.env, s.lp, &s.z), 0);
  const double known = zelvo_test::known_optimum("netlib", model);
  EXPECT_NEAR(s.z, known, 1e-6 * (1 + std::fabs(known)));
  const int n = s.n = ZLVgetnumcols(s.env, s.lp), m = s.m = ZLVgetnumrows(s.env, s.lp);
  const size_t N = size_t(n), M = size_t(m);
  s.x.resize(N), s.dj.resize(N), s.obj.resize(N), s.lb.resize(N), s.ub.resize(N), s.cstat.resize(N);
  s.pi.resize(M), s.slack.resize(M), s.rhs.resize(M), s.sense.resize(M), s.rstat.resize(M);
  ASSERT_EQ(ZLVsolution(s.env, s.lp, &st, nullptr, s.x.data(), s.pi.data(), s.slack.data(),
                        s.dj.data()),
            0);
  ASSERT_EQ(ZLVgetbase(s.env, s.lp, s.cstat.data(), s.rstat.data()), 0);
  ASSERT_EQ(ZLVgetobj(s.env, s.lp, s.obj.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetlb(s.env, s.lp, s.lb.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetub(s.env, s.lp, s.ub.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetrhs(s.env, s.lp, s.rhs.data(), 0, m - 1), 0);
  ASSERT_EQ(ZLVgetsense(s.env, s.lp, s.sense.data(), 0, m - 1), 0);

  std::vector<double> olo(N), ohi(N), clo(N), chi(N), rlo(N), rhi(N), blo(M), bhi(M);
  std::vector<double> lbl(N), lbh(N), ubl(N), ubh(N), lel(M), leh(M), uel(M), ueh(M);
  ASSERT_EQ(ZLVobjsa(s.env, s.lp, 0, n - 1, olo.data(), ohi.data()), 0);
  ASSERT_EQ(ZLVrhssa(s.env, s.lp, 0, m - 1, blo.data(), bhi.data()), 0);
  ASSERT_EQ(ZLVboundsa(s.env, s.lp, 0, n - 1, lbl.data(), lbh.data(), ubl.data(), ubh.data()), 0);
  ASSERT_EQ(ZLVErangesa(s.env, s.lp, 0, m - 1, lel.data(), leh.data(), uel.data(), ueh.data()), 0);
  ASSERT_EQ(sensit_objsa_bycolumn(s.env, s.lp, 0, n - 1, clo.data(), chi.data()), 0);
  ASSERT_EQ(sensit_objsa_byrow(s.env, s.lp, 0, n - 1, rlo.data(), rhi.data()), 0);

  auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(a)); };
  int differ = 0;
  for (size_t j = 0; j < N; ++j) {
    if (!same(clo[j], rlo[j]) || !same(chi[j], rhi[j])) ++differ;
    if (!same(clo[j], olo[j]) || !same(chi[j], ohi[j])) ++differ;
  }
  EXPECT_EQ(differ, 0) << "objective ranging by columns and by rows differ";
  // Every range holds the current value.
  const double tol = 1e-6;
  int outside = 0;
  for (size_t j = 0; j < N; ++j) {
    const double c = s.obj[j], slack = tol * (1 + std::fabs(c));
    if (!(olo[j] <= c + slack && c - slack <= ohi[j])) ++outside;
    if (s.lb[j] > -kInf && !(lbl[j] <= s.lb[j] + tol && s.lb[j] - tol <= lbh[j] + tol)) ++outside;
    if (s.ub[j] < kInf && !(ubl[j] <= s.ub[j] + tol && s.ub[j] - tol <= ubh[j] + tol)) ++outside;
  }
  for (size_t i = 0; i < M; ++i) {
    const double b = s.rhs[i], slack = tol * (1 + std::fabs(b));
    if (!(blo[i] <= b + slack && b - slack <= bhi[i])) ++outside;
    // The row ratio test keeps the shifts of a basis feasible within the
    // tolerance, so an end's interval may be empty by that much.
    if (!(lel[i] <= leh[i] + slack && uel[i] <= ueh[i] + slack)) ++outside;
    // A nonbasic inequality row moves its one finite end as its
    // right-hand side does.
    if (s.rstat[i] != 1 && s.sense[i] == 'L' && !(same(uel[i], blo[i]) && same(ueh[i], bhi[i])))
      ++outside;
    if (s.rstat[i] != 1 && s.sense[i] == 'G' && !(same(lel[i], blo[i]) && same(leh[i], bhi[i])))
      ++outside;
  }
  EXPECT_EQ(outside, 0);

  // Re-solves at sampled ends. Presolve off, so the copy starts from the
  // basis as given.
  ZLVsetintparam(s.env, ZLV_PARAM_PREIND, 0);
  ZLVsetintparam(s.env, ZLV_PARAM_ADVIND, 1);
  int checked = 0;
  sample(n, samples, [&](int j) {
    if (!usable(s.obj[size_t(j)], olo[size_t(j)])) return false;
    probe(s, Change::Obj, j, s.obj[size_t(j)], olo[size_t(j)], s.x[size_t(j)], "cost low", &checked);
    return true;
  });
  sample(n, samples, [&](int j) {
    if (!usable(s.obj[size_t(j)], ohi[size_t(j)])) return false;
    probe(s, Change::Obj, j, s.obj[size_t(j)], ohi[size_t(j)], s.x[size_t(j)], "cost high", &checked);
    return true;
  });
  sample(m, samples, [&](int i) {
    if (!usable(s.rhs[size_t(i)], blo[size_t(i)])) return false;
    probe(s, Change::Rhs, i, s.rhs[size_t(i)], blo[size_t(i)], s.pi[size_t(i)], "rhs low", &checked);
    return true;
  });
  sample(m, samples, [&](int i) {
    if (!usable(s.rhs[size_t(i)], bhi[size_t(i)])) return false;
    probe(s, Change::Rhs, i, s.rhs[size_t(i)], bhi[size_t(i)], s.pi[size_t(i)], "rhs high", &checked);
    return true;
  });
  // Bounds of nonbasic columns at them: the objective moves with d_j.
  for (int side = 0; side < 2; ++side)
    sample(n, samples, [&](int j) {
      const size_t J = size_t(j);
      const bool low = side == 0;
      if (s.cstat[J] != (low ? 0 : 2)) return false;
      const double v = low ? s.lb[J] : s.ub[J];
      const double e1 = low ? lbl[J] : ubl[J], e2 = low ? lbh[J] : ubh[J];
      // The bound's other side must stay clear of the opposite bound.
      const double e = usable(v, e1) ? e1 : e2;
      if (!usable(v, e)) return false;
      probe(s, low ? Change::Lower : Change::Upper, j, v, e, s.dj[J], low ? "lb" : "ub", &checked);
      return true;
    });
  EXPECT_GT(checked, 0) << "no end was probed";
  ZLVfreeprob(s.env, &s.lp);
  ZLVcloseZELVO(&s.env);
}

}  // namespace sensitcheck
