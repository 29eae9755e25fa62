// Farkas certificates of infeasible models, rays of unbounded ones and
// dual steepest-edge weights of given rows, each checked independently on
// the model as the user gave it; scaled and unscaled problems agree; the
// argument and state errors of the four queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "advance_dense.h"
#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/lu/faclink.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/simplex/advance.h"
#include "zelvo/simplex/binvert.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/lu/simputil.h"
#include "zelvo/simplex/primopt.h"

namespace {

constexpr double kInf = 1e20;
using Vec = std::vector<double>;

struct Model {
  int m, n;
  Vec a;  // row-major m x n
  std::string sense;
  Vec rhs, obj, lb, ub;
  int objsen = 1;
  Vec rng = {};  // per row, for 'R' rows
};

// A model loaded through the exports; with scale set, the problem is then
// held scaled by powers of two and its basis factored again in that form
// (basic values scaled with it), so the queries must scale and unscale.
struct Prob {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  Model md;
  Vec rs, cs;
  explicit Prob(const Model &model) : md(model) {
    int st = 0;
    env = env_openzelvo(&st);
    lp = ZLVcreateprob(env, &st, "adv");
    zlvparams_set_int(env, ZLV_PARAM_SIMDISPLAY, 0);
    // Certificates come from the engines: presolve would decide first.
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 0);
    std::vector<ZLVNNZ> beg;
    std::vector<int> cnt, ind;
    Vec val;
    for (int j = 0; j < md.n; ++j) {
      beg.push_back(ZLVNNZ(ind.size()));
      for (int i = 0; i < md.m; ++i)
        if (md.a[size_t(i * md.n + j)] != 0.0) {
          ind.push_back(i);
          val.push_back(md.a[size_t(i * md.n + j)]);
        }
      cnt.push_back(int(ind.size() - size_t(beg.back())));
    }
    EXPECT_EQ(ZLVcopylp(env, lp, md.n, md.m, md.objsen, md.obj.data(), md.rhs.data(),
                        md.sense.c_str(), beg.data(), cnt.data(), ind.data(), val.data(),
                        md.lb.data(), md.ub.data(), md.rng.empty() ? nullptr : md.rng.data()),
              0);
  }
  ~Prob() {
    densetest::close_problem(&env, &lp, !rs.empty());
  }
  void scale() {
    LpData *d = lp->lpdata;
    ASSERT_FALSE(ouris_is_scaled(lp));
    for (int i = 0; i < d->rows; ++i) rs.push_back(std::ldexp(1.0, i % 3 - 1));
    // A range column keeps its unit entry, as the scaler leaves it.
    for (int j = 0; j < d->wcols; ++j)
      cs.push_back(j < d->cols ? std::ldexp(1.0, 1 - j % 4) : 1.0 / rs[size_t(advance_unit_row(d, j))]);
    d->act_rowscale = rs.data();
    d->act_colscale = cs.data();
    load_scale_matrix(lp, detmt_env_clock(env));
    const int32_t *head = solution_head(lp->solution);
    for (int k = 0; k < d->rows; ++k)
      solution_basicval(lp->solution)[k] *= advance_head_scale(d, head[k], true);
    double markowitz = 0.01;
    ASSERT_EQ(factor_factorize(env, lp, &markowitz, 0, nullptr, 1e-10), 0);
  }
  double at(int i, int j) const { return md.a[size_t(i * md.n + j)]; }
};

// y proves the model infeasible: signs fit the senses, and y^T b exceeds
// the largest y^T A x over the bounds by the reported proof.
void expect_certificate(const Prob &p, const Vec &y, double proof) {
  const Model &md = p.md;
  double yb = 0.0, top = 0.0;
  for (int i = 0; i < md.m; ++i) {
    if (md.sense[size_t(i)] == 'L') { EXPECT_LE(y[size_t(i)], 0.0) << "row " << i; }
    if (md.sense[size_t(i)] == 'G') { EXPECT_GE(y[size_t(i)], 0.0) << "row " << i; }
    yb += y[size_t(i)] * md.rhs[size_t(i)];
  }
  for (int j = 0; j < md.n; ++j) {
    double t = 0.0;
    for (int i = 0; i < md.m; ++i) t += y[size_t(i)] * p.at(i, j);
    if (t > 1e-12) {
      ASSERT_LT(md.ub[size_t(j)], kInf) << "column " << j;
      top += t * md.ub[size_t(j)];
    } else if (t < -1e-12) {
      ASSERT_GT(md.lb[size_t(j)], -kInf) << "column " << j;
      top += t * md.lb[size_t(j)];
    }
  }
  EXPECT_GT(yb - top, 1e-6);
  EXPECT_NEAR(proof, yb - top, 1e-9 * (1.0 + std::fabs(proof)));
}

// Whether y is a certificate: no column without the bound its sign needs.
bool bounded_by(const Prob &p, const Vec &y) {
  for (int j = 0; j < p.md.n; ++j) {
    double t = 0.0;
    for (int i = 0; i < p.md.m; ++i) t += y[size_t(i)] * p.at(i, j);
    if ((t > 1e-12 && p.md.ub[size_t(j)] >= kInf) || (t < -1e-12 && p.md.lb[size_t(j)] <= -kInf))
      return false;
  }
  return true;
}

const Model kInfeasible[] = {
    // Rows contradict each other.
    {2, 2, {1, 1, 1, 1}, "LG", {1, 3}, {1, 1}, {0, 0}, {10, 10}},
    // An equation the bounds cannot reach, maximised.
    {2, 3, {1, 1, 0, 0, 1, 1}, "EL", {5, 4}, {1, 2, 0}, {0, 0, 0}, {1, 2, 8}, -1},
    // Free column and a ranged-looking pair of rows.
    {3, 2, {1, -1, 1, 1, 1, 0}, "GLG", {2, 1, 4}, {1, 0}, {-kInf, 0}, {kInf, 1}},
};

TEST(AdvanceFarkas, CertificatesProveInfeasibilityScaledAndUnscaled) {
  int idx = 0;
  for (const Model &md : kInfeasible) {
    SCOPED_TRACE("model " + std::to_string(idx++));
    Vec want;
    double want_proof = 0.0;
    for (bool scaled : {false, true}) {
      SCOPED_TRACE(scaled ? "scaled" : "unscaled");
      Prob p(md);
      ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
      ASSERT_EQ(ZLVgetstat(p.env, p.lp), 3);
      if (scaled) p.scale();
      // The dual run names the basic variable of the row it proved
      // infeasible.
      ASSERT_GE(p.lp->solution->minus_one, 0);
      Vec y(size_t(md.m), 99.0);
      double proof = 0.0;
      ASSERT_EQ(ZLVdualfarkas(p.env, p.lp, y.data(), &proof), 0);
      expect_certificate(p, y, proof);
      // Null outputs are allowed; the proof alone agrees.
      double alone = 0.0;
      EXPECT_EQ(ZLVdualfarkas(p.env, p.lp, nullptr, &alone), 0);
      EXPECT_EQ(alone, proof);
      EXPECT_EQ(ZLVdualfarkas(p.env, p.lp, nullptr, nullptr), 0);
      if (!scaled) {
        want = y;
        want_proof = proof;
      } else {
        for (int i = 0; i < md.m; ++i) EXPECT_NEAR(y[size_t(i)], want[size_t(i)], 1e-12);
        EXPECT_NEAR(proof, want_proof, 1e-12 * (1 + std::fabs(want_proof)));
        // The scaled data are left as they were.
        EXPECT_EQ(p.lp->lpdata->act_rowscale, p.rs.data());
      }
    }
  }
}

struct Sink {
  std::string text;
  int lines = 0;
};
void collect(void *h, const char *line) {
  Sink *s = static_cast<Sink *>(h);
  s->text += line;
  ++s->lines;
}

// A row of B^-1 that leans on an unbounded column is no certificate: the
// column is skipped with one warning per call.
TEST(AdvanceFarkas, SkippedColumnWarnsOncePerCall) {
  Prob p(kInfeasible[2]);
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  ZLVCHANNELptr res = nullptr, warn = nullptr, err = nullptr, log = nullptr;
  ASSERT_EQ(ZLVgetchannels(p.env, &res, &warn, &err, &log), 0);
  Sink sink;
  ASSERT_EQ(ZLVaddfuncdest(p.env, warn, &sink, collect), 0);
  int warned = 0;
  const int32_t *head = solution_head(p.lp->solution);
  for (int k = 0; k < p.md.m; ++k) {
    sink = Sink{};
    Vec y(size_t(p.md.m));
    double proof = 0.0;
    ASSERT_EQ(advance_farkas_for_mip(p.env, p.lp, y.data(), &proof, head[k]), 0);
    EXPECT_LE(sink.lines, 1);
    if (sink.lines == 1) {
      EXPECT_EQ(sink.text, "Warning in Dual Farkas: possible scaling problem\n");
      EXPECT_FALSE(bounded_by(p, y));
      ++warned;
    }
  }
  EXPECT_GT(warned, 0);
  ZLVdelfuncdest(p.env, warn, &sink, collect);
}

TEST(AdvanceFarkas, StateAndArgumentErrors) {
  Prob p(kInfeasible[0]);
  double proof = 0.0;
  EXPECT_EQ(ZLVdualfarkas(p.env, p.lp, nullptr, &proof), 1265);  // no solve yet
  EXPECT_EQ(ZLVdualfarkas(p.env, nullptr, nullptr, &proof), 1009);
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  // A variable that is not basic, and a diverging variable left unset.
  const LpData *d = p.lp->lpdata;
  int32_t nonbasic = -1;
  for (int32_t j = 0; j < d->cols; ++j)
    if (solution_colstat(p.lp->solution)[j] != 1) nonbasic = j;
  ASSERT_GE(nonbasic, 0);
  EXPECT_EQ(advance_farkas_for_mip(p.env, p.lp, nullptr, &proof, nonbasic), 1265);
  EXPECT_EQ(advance_farkas_for_mip(p.env, p.lp, nullptr, &proof, -5), 1265);
  p.lp->solution->minus_one = nonbasic;
  EXPECT_EQ(ZLVdualfarkas(p.env, p.lp, nullptr, &proof), 1265);
  // Optimal and primal-solved problems have no certificate.
  Model feasible = kInfeasible[0];
  feasible.rhs = {3, 1};
  feasible.sense = "LG";
  Prob q(feasible);
  ASSERT_EQ(ZLVdualopt(q.env, q.lp), 0);
  ASSERT_EQ(ZLVgetstat(q.env, q.lp), 1);
  EXPECT_EQ(ZLVdualfarkas(q.env, q.lp, nullptr, &proof), 1265);
}

// Unbounded models: the ray keeps every row and bound satisfiable along
// it and improves the objective.
void expect_ray(const Prob &p, const Vec &z) {
  const Model &md = p.md;
  double cz = 0.0, big = 0.0;
  for (int j = 0; j < md.n; ++j) {
    cz += md.obj[size_t(j)] * z[size_t(j)];
    big = std::fmax(big, std::fabs(z[size_t(j)]));
    if (z[size_t(j)] > 1e-9) { EXPECT_GE(md.ub[size_t(j)], kInf) << "column " << j; }
    if (z[size_t(j)] < -1e-9) { EXPECT_LE(md.lb[size_t(j)], -kInf) << "column " << j; }
  }
  ASSERT_GT(big, 0.0);
  EXPECT_LT(md.objsen * cz, -1e-9);
  for (int i = 0; i < md.m; ++i) {
    double az = 0.0;
    for (int j = 0; j < md.n; ++j) az += p.at(i, j) * z[size_t(j)];
    const char s = md.sense[size_t(i)];
    if (s == 'L' || s == 'E') { EXPECT_LE(az, 1e-9) << "row " << i; }
    if (s == 'G' || s == 'E') { EXPECT_GE(az, -1e-9) << "row " << i; }
  }
}

const Model kUnbounded[] = {
    {1, 2, {1, -1}, "L", {1}, {-1, -1}, {0, 0}, {kInf, kInf}},
    {2, 3, {1, -1, 0, 0, 1, -1}, "EG", {0, 1}, {1, 0, 0}, {0, 0, 0}, {kInf, kInf, kInf}, -1},
    {2, 2, {1, -2, -1, 1}, "LL", {2, 1}, {-1, 0}, {-kInf, 0}, {kInf, kInf}},
};

// The ray of a solved problem is a direction of unboundedness; the ray of
// the scaled form (asked second) is the one of the unscaled form.
void check_ray(const Prob &p, bool scaled, Vec *want) {
  Vec z(size_t(p.md.n), 99.0);
  ASSERT_EQ(ZLVgetray(p.env, p.lp, z.data()), 0);
  expect_ray(p, z);
  if (!scaled)
    *want = z;
  else
    for (int j = 0; j < p.md.n; ++j) EXPECT_NEAR(z[size_t(j)], (*want)[size_t(j)], 1e-12);
}

TEST(AdvanceRay, PrimalRaysAreDirectionsOfUnboundednessScaledAndUnscaled) {
  int idx = 0;
  for (const Model &md : kUnbounded) {
    SCOPED_TRACE("model " + std::to_string(idx++));
    Vec want;
    for (bool scaled : {false, true}) {
      SCOPED_TRACE(scaled ? "scaled" : "unscaled");
      Prob p(md);
      ASSERT_EQ(ZLVprimopt(p.env, p.lp), 0);
      ASSERT_EQ(ZLVgetstat(p.env, p.lp), 2);
      // The diverging variable is the entering column of the unbounded
      // ratio test.
      ASSERT_GE(p.lp->solution->minus_one, 0);
      if (scaled) p.scale();
      check_ray(p, scaled, &want);
    }
  }
}

// The dual run's direction: its nonbasic part from the work record, the
// basic part from the basic values; in the scaled form both are scaled.
TEST(AdvanceRay, DualRaysAreDirectionsOfUnboundednessScaledAndUnscaled) {
  int idx = 0;
  for (const Model &md : kUnbounded) {
    SCOPED_TRACE("model " + std::to_string(idx++));
    Vec want;
    for (bool scaled : {false, true}) {
      SCOPED_TRACE(scaled ? "scaled" : "unscaled");
      Prob p(md);
      ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
      ASSERT_EQ(ZLVgetstat(p.env, p.lp), 2);
      if (scaled) {
        p.scale();
        for (int j = 0; j < md.n; ++j) p.lp->dual->ray[j] *= p.cs[size_t(j)];
      }
      check_ray(p, scaled, &want);
    }
  }
}

TEST(AdvanceRay, LogicalOfAnLRowEntersWithTheNegatedInverseColumn) {
  Prob p(kUnbounded[2]);
  ASSERT_EQ(ZLVprimopt(p.env, p.lp), 0);
  ASSERT_EQ(ZLVgetstat(p.env, p.lp), 2);
  const LpData *d = p.lp->lpdata;
  // Name each nonbasic logical as the diverging variable in turn.
  int tried = 0;
  for (int32_t h = d->wcols; h < d->icols; ++h) {
    if (solution_colstat(p.lp->solution)[h] == 1) continue;
    const int32_t row = d->slack_rows[h - d->wcols];
    ASSERT_GT(d->slack_coef[h - d->wcols], 0.0);
    p.lp->solution->minus_one = h;
    Vec z(size_t(d->cols)), col(size_t(d->rows));
    ASSERT_EQ(ZLVgetray(p.env, p.lp, z.data()), 0);
    ASSERT_EQ(ZLVbinvcol(p.env, p.lp, row, col.data()), 0);
    const int32_t *head = solution_head(p.lp->solution);
    Vec expect(size_t(d->cols), 0.0);
    for (int k = 0; k < d->rows; ++k)
      if (head[k] < d->cols) expect[size_t(head[k])] = -col[size_t(k)];
    for (int j = 0; j < d->cols; ++j) EXPECT_EQ(z[size_t(j)], expect[size_t(j)]) << "column " << j;
    ++tried;
  }
  EXPECT_GT(tried, 0);
}

TEST(AdvanceRay, StateAndArgumentErrors) {
  Prob p(kUnbounded[0]);
  Vec z(2, 7.0);
  EXPECT_EQ(ZLVgetray(p.env, p.lp, z.data()), 1217);  // no solution
  ASSERT_EQ(ZLVprimopt(p.env, p.lp), 0);
  EXPECT_EQ(ZLVgetray(p.env, p.lp, nullptr), 1004);
  // Past the status checks the direction is cleared before the method's
  // own failures.
  p.lp->solution->minus_one = -1;
  EXPECT_EQ(ZLVgetray(p.env, p.lp, z.data()), 1217);
  EXPECT_EQ(z, Vec(2, 0.0));
  // An optimal problem is not unbounded; another method code is refused.
  Model bounded = kUnbounded[0];
  bounded.ub = {3, 3};
  Prob r(bounded);
  ASSERT_EQ(ZLVprimopt(r.env, r.lp), 0);
  z.assign(2, 7.0);
  EXPECT_EQ(ZLVgetray(r.env, r.lp, z.data()), 1254);
  EXPECT_EQ(z[0], 7.0);
  r.lp->solstat = 2;
  r.lp->solution->method = 10;
  EXPECT_EQ(ZLVgetray(r.env, r.lp, z.data()), 1292);
  EXPECT_EQ(z, Vec(2, 0.0));
}

// Every LP optimiser reports the fixtures' statuses; the certificate
// needs a dual end and the ray a simplex one.
TEST(AdvanceStatus, OptimisersReportInfeasibleAndUnbounded) {
  struct Opt {
    const char *name;
    int (*run)(ZLVCENVptr, ZLVLPptr);
  };
  const Opt opts[] = {{"ZLVlpopt", ZLVlpopt}, {"ZLVprimopt", ZLVprimopt}, {"ZLVdualopt", ZLVdualopt}};
  for (const Opt &o : opts) {
    SCOPED_TRACE(o.name);
    for (const Model &md : kInfeasible) {
      Prob p(md);
      ASSERT_EQ(o.run(p.env, p.lp), 0);
      EXPECT_EQ(ZLVgetstat(p.env, p.lp), 3);
      double proof = 0.0;
      const int method = ZLVgetmethod(p.env, p.lp);
      EXPECT_EQ(ZLVdualfarkas(p.env, p.lp, nullptr, &proof), method == 2 ? 0 : 1265);
    }
    for (const Model &md : kUnbounded) {
      Prob p(md);
      ASSERT_EQ(o.run(p.env, p.lp), 0);
      EXPECT_EQ(ZLVgetstat(p.env, p.lp), 2);
    }
  }
}

// ---- Weights ----------------------------------------------------------------------

using densetest::Mat;
using densetest::inverse;

struct Rows {
  std::vector<int64_t> beg{0};
  std::vector<int32_t> ind;
  Vec val;
  void add(std::vector<std::pair<int32_t, double>> entries) {
    for (auto [j, v] : entries) {
      ind.push_back(j);
      val.push_back(v);
    }
    beg.push_back(int64_t(ind.size()));
  }
  int32_t count() const { return int32_t(beg.size()) - 1; }
};

// Held scaled, the weights are those of the scaled problem: with
// S^T = P_B B^-1 of the unscaled one, rule 2 sums (S_i r_i)^2 and rule 3
// also (F_j / e_j)^2.
TEST(AdvanceWeights, BothRulesAgainstADenseInverseScaledAndUnscaled) {
  // Column 4 is fixed: the simplex keeps it out, and so does rule 3.
  const Model md{3, 5, {1, 2, 0, 1, 1, 0, 1, 3, -1, 0, 2, 0, 1, 1, 2}, "LGE", {10, 2, 8},
                 {-1, -2, 1, -1, 1}, {0, 0, 0, 0, 2}, {5, 5, 5, 5, 2}};
  Rows rows;
  rows.add({{0, 1.0}, {1, -2.0}, {3, 0.5}, {4, 1.5}});
  rows.add({{2, 4.0}});
  rows.add({{1, 1.0}, {1, 3.0}});  // the second entry of a column replaces the first
  rows.add({});
  rows.add({{6, 2.0}, {0, 1.0}});  // an entry on the 'G' row's slack
  for (bool scaled : {false, true}) {
    SCOPED_TRACE(scaled ? "scaled" : "unscaled");
    Prob p(md);
    ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
    ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1);
    const LpData *d = p.lp->lpdata;
    const int m = d->rows;
    const int32_t *head = solution_head(p.lp->solution);
    const int32_t *stat = solution_colstat(p.lp->solution);
    // The working basis matrix of the model as given.
    Mat b(size_t(m), Vec(size_t(m), 0.0));
    for (int k = 0; k < m; ++k) {
      if (head[k] < d->cols) {
        for (int i = 0; i < m; ++i) b[size_t(i)][size_t(k)] = p.at(i, head[k]);
      } else {
        b[size_t(advance_unit_row(d, head[k]))][size_t(k)] = d->slack_coef[head[k] - d->wcols];
      }
    }
    const Mat binv = inverse(b);
    if (scaled) p.scale();
    auto r_of = [&](int i) { return scaled ? p.rs[size_t(i)] : 1.0; };
    auto e_of = [&](int j) { return scaled ? p.cs[size_t(j)] : 1.0; };
    for (int rule : {2, 3}) {
      SCOPED_TRACE("rule " + std::to_string(rule));
      Vec w(size_t(rows.count()));
      ASSERT_EQ(advance_getweight(p.env, p.lp, rows.count(), rows.beg.data(), rows.ind.data(),
                                  rows.val.data(), w.data(), rule),
                0);
      for (int r = 0; r < rows.count(); ++r) {
        Vec row(size_t(md.n), 0.0);
        double on_slacks = 0.0;
        for (int64_t k = rows.beg[size_t(r)]; k < rows.beg[size_t(r) + 1]; ++k) {
          const int32_t j = rows.ind[size_t(k)];
          const double v = rows.val[size_t(k)];
          if (j < md.n)
            row[size_t(j)] = v;
          else
            on_slacks += v * v;
        }
        Vec sv(size_t(m), 0.0);
        for (int k = 0; k < m; ++k)
          if (head[k] < d->cols)
            for (int i = 0; i < m; ++i) sv[size_t(i)] += row[size_t(head[k])] * binv[size_t(k)][size_t(i)];
        double want = rule == 2 ? 1.0 : 2.0;
        for (int i = 0; i < m; ++i) want += sv[size_t(i)] * r_of(i) * sv[size_t(i)] * r_of(i);
        if (rule == 3) {
          want += on_slacks;
          for (int j = 0; j < md.n; ++j) {
            if (stat[j] == 1 || md.lb[size_t(j)] == md.ub[size_t(j)]) continue;
            double f = row[size_t(j)];
            for (int i = 0; i < m; ++i) f -= sv[size_t(i)] * p.at(i, j);
            want += f / e_of(j) * f / e_of(j);
          }
          // Nonbasic slacks carry -S_i times their unit coefficient; the
          // 'E' row's artificial is fixed and left out like column 4.
          ASSERT_GT(d->icols_art, d->icols);
          for (int32_t j = d->wcols; j < d->icols; ++j) {
            if (stat[j] == 1) continue;
            const int i = d->slack_rows[j - d->wcols];
            want += sv[size_t(i)] * r_of(i) * sv[size_t(i)] * r_of(i);
          }
        }
        EXPECT_NEAR(w[size_t(r)], want, 1e-10 * want) << "row " << r;
      }
      // Rows without basic entries: weight 1 by rule 2, an empty row 2 by rule 3.
      EXPECT_EQ(w[3], rule == 2 ? 1.0 : 2.0);
      // The exports of both widths give the same weights (rcnt + 1 begins).
      std::vector<ZLVNNZ> beg32(rows.beg.begin(), rows.beg.end());
      std::vector<ZLVLNNZ> beg64(rows.beg.begin(), rows.beg.end());
      Vec w32(w.size(), -1.0), w64(w.size(), -1.0);
      ASSERT_EQ(ZLVgetweight(p.env, p.lp, rows.count(), beg32.data(), rows.ind.data(),
                             rows.val.data(), w32.data(), rule),
                0);
      ASSERT_EQ(ZLVLgetweight(p.env, p.lp, rows.count(), beg64.data(), rows.ind.data(),
                              rows.val.data(), w64.data(), rule),
                0);
      EXPECT_EQ(w32, w);
      EXPECT_EQ(w64, w);
    }
  }
}

TEST(AdvanceWeights, ArgumentsAndState) {
  const Model md{2, 2, {1, 1, 1, -1}, "LL", {4, 1}, {-1, -1}, {0, 0}, {9, 9}};
  Prob p(md);
  Rows rows;
  rows.add({{0, 1.0}});
  Vec w(1, 0.0);
  // No rows: the warning and success whatever the rule, even before a solve.
  EXPECT_EQ(advance_getweight(p.env, p.lp, 0, rows.beg.data(), nullptr, nullptr, nullptr, 9), 0);
  EXPECT_EQ(advance_getweight(p.env, p.lp, 1, rows.beg.data(), rows.ind.data(), rows.val.data(),
                              w.data(), 2),
            1258);
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  EXPECT_EQ(advance_getweight(p.env, p.lp, 1, rows.beg.data(), rows.ind.data(), rows.val.data(),
                              w.data(), 4),
            1257);
  struct Bad {
    std::vector<int64_t> beg;
    std::vector<int32_t> ind;
  };
  const Bad bad[] = {
      {{0, 1}, {4}},      // past the slacks
      {{0, 1}, {-1}},     // negative column
      {{1, 0}, {0}},      // offsets out of order
      {{-1, 0}, {0}},     // negative offset
  };
  for (const Bad &b : bad)
    for (int rule : {2, 3})
      EXPECT_EQ(advance_getweight(p.env, p.lp, 1, b.beg.data(), b.ind.data(), rows.val.data(),
                                  w.data(), rule),
                1200);
  EXPECT_EQ(advance_getweight(p.env, p.lp, 1, rows.beg.data(), rows.ind.data(), rows.val.data(),
                              nullptr, 2),
            1004);
  // Offsets out of order are refused before any entry is read.
  const int64_t back[3] = {0, 5, 0};
  Vec w2(2, 0.0);
  EXPECT_EQ(advance_getweight(p.env, p.lp, 2, back, nullptr, nullptr, w2.data(), 2), 1200);
  EXPECT_EQ(advance_getweight(p.env, p.lp, 1, rows.beg.data(), nullptr, nullptr, w.data(), 3), 1004);
}

TEST(AdvanceOffset, AnswersTheObjectivesConstant) {
  Prob p(kUnbounded[0]);
  double off = 7.0;
  ASSERT_EQ(advance_getobjoffset(p.env, p.lp, &off), 0);
  EXPECT_EQ(off, 0.0);
  p.lp->lpdata->objoffset = -2.5;
  ASSERT_EQ(advance_getobjoffset(p.env, p.lp, &off), 0);
  EXPECT_EQ(off, -2.5);
  EXPECT_EQ(advance_getobjoffset(p.env, p.lp, nullptr), 1004);
}

// While a problem is held scaled the stored basis keeps column values
// times and row values divided by the scale factors: unscaling the record
// stored from the scaled problem gives the record of the unscaled one.
TEST(AdvanceStoredBasis, ScaledProblemStoresTheScaledForm) {
  const Model md{3, 3, {1, 2, 1, 2, -1, 1, 1, 1, 3}, "LGR", {6, 1, 2}, {-1, -2, -1},
                 {0, 0, 0}, {4, 4, 4}, 1, {0, 0, 5}};
  Prob p(md);
  ASSERT_EQ(ZLVsetintparam(p.env, 1085, 2), 0);
  ASSERT_EQ(ZLVprimopt(p.env, p.lp), 0);
  ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1);
  ASSERT_EQ(simputil_store_basis(p.env, p.lp, nullptr), 0);
  const BasisRecord *b = p.lp->basis;
  ASSERT_TRUE(b != nullptr && b->x != nullptr && b->rowval != nullptr);
  const Vec x(b->x, b->x + md.n), rows(b->rowval, b->rowval + md.m);
  p.scale();
  ASSERT_EQ(simputil_store_basis(p.env, p.lp, nullptr), 0);
  b = p.lp->basis;
  for (int j = 0; j < md.n; ++j) EXPECT_DOUBLE_EQ(b->x[j], x[size_t(j)] * p.cs[size_t(j)]) << j;
  for (int i = 0; i < md.m; ++i) EXPECT_DOUBLE_EQ(b->rowval[i], rows[size_t(i)] / p.rs[size_t(i)]) << i;
  load_unscale_vectors(p.lp, nullptr);
  for (int j = 0; j < md.n; ++j) EXPECT_DOUBLE_EQ(b->x[j], x[size_t(j)]);
  for (int i = 0; i < md.m; ++i) EXPECT_DOUBLE_EQ(b->rowval[i], rows[size_t(i)]);
}

// A start given in the caller's terms to a problem held scaled, reloaded
// as the working solution, reads back unchanged through the queries.
TEST(AdvanceStoredBasis, ReloadedStartOfAScaledProblemReadsBackInCallerTerms) {
  const Model md{3, 3, {1, 2, 1, 2, -1, 1, 1, 1, 3}, "LGR", {6, 1, 2}, {-1, -2, -1},
                 {0, 0, 0}, {4, 4, 4}, 1, {0, 0, 5}};
  Prob p(md);
  ASSERT_EQ(ZLVdualopt(p.env, p.lp), 0);
  ASSERT_EQ(ZLVgetstat(p.env, p.lp), 1);
  Vec x(size_t(md.n)), dj(size_t(md.n)), pi(size_t(md.m)), slack(size_t(md.m));
  std::vector<int> cstat(size_t(md.n)), rstat(size_t(md.m));
  ASSERT_EQ(ZLVgetx(p.env, p.lp, x.data(), 0, md.n - 1), 0);
  ASSERT_EQ(ZLVgetdj(p.env, p.lp, dj.data(), 0, md.n - 1), 0);
  ASSERT_EQ(ZLVgetpi(p.env, p.lp, pi.data(), 0, md.m - 1), 0);
  ASSERT_EQ(ZLVgetslack(p.env, p.lp, slack.data(), 0, md.m - 1), 0);
  ASSERT_EQ(ZLVgetbase(p.env, p.lp, cstat.data(), rstat.data()), 0);
  p.scale();
  ASSERT_EQ(ZLVcopystart(p.env, p.lp, cstat.data(), rstat.data(), x.data(), slack.data(), dj.data(),
                         pi.data()),
            0);
  ASSERT_EQ(simputil_reload_solution(p.env, p.lp), 0);
  p.lp->solstat = 1;  // the status the reloading caller gives back
  Vec x2(x.size()), dj2(dj.size()), pi2(pi.size()), slack2(slack.size());
  ASSERT_EQ(ZLVgetx(p.env, p.lp, x2.data(), 0, md.n - 1), 0);
  ASSERT_EQ(ZLVgetdj(p.env, p.lp, dj2.data(), 0, md.n - 1), 0);
  ASSERT_EQ(ZLVgetpi(p.env, p.lp, pi2.data(), 0, md.m - 1), 0);
  ASSERT_EQ(ZLVgetslack(p.env, p.lp, slack2.data(), 0, md.m - 1), 0);
  for (int j = 0; j < md.n; ++j) {
    EXPECT_DOUBLE_EQ(x2[size_t(j)], x[size_t(j)]) << j;
    EXPECT_DOUBLE_EQ(dj2[size_t(j)], dj[size_t(j)]) << j;
  }
  for (int i = 0; i < md.m; ++i) {
    EXPECT_DOUBLE_EQ(pi2[size_t(i)], pi[size_t(i)]) << i;
    EXPECT_DOUBLE_EQ(slack2[size_t(i)], slack[size_t(i)]) << i;
  }
  double obj = 0.0, cx = 0.0;
  ASSERT_EQ(ZLVgetobjval(p.env, p.lp, &obj), 0);
  for (int j = 0; j < md.n; ++j) cx += md.obj[size_t(j)] * x[size_t(j)];
  EXPECT_DOUBLE_EQ(obj, cx);
}

}  // namespace
