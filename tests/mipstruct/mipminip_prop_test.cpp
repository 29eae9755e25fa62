// Node domain propagation: rule examples and enumeration over small MIPs
// (no feasible point of the box may be cut off).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

struct Model {
  int n = 0;
  std::string ctype;
  std::vector<double> lb, ub;
  struct Row {
    char sense;
    double rhs;
    std::vector<int> cols;
    std::vector<double> vals;
  };
  std::vector<Row> rows;
  std::vector<std::vector<int>> sos1, sos2;
  struct Ind {
    int z, t, trig;
    char sense;
    double rhs;
  };
  std::vector<Ind> inds;
  std::vector<double> obj;
  double cutoff = 1e75;
};

// Owns the arrays a view points into.
struct Built {
  std::vector<int64_t> rb, re, cb, ce, sosb;
  std::vector<int32_t> ri, ci, sosm, indz, indt, indtr, objind, kinds;
  std::vector<double> rv, cv, rhs, range, objval, glb, gub;
  std::vector<char> sense, sost, inds;
  std::vector<double> indr;
  std::string ctype;
  MipPropView view{};
};

void build(const Model &m, Built &b, std::vector<double> &lb, std::vector<double> &ub) {
  const int rows = int(m.rows.size());
  b.ctype = m.ctype;
  for (const auto &r : m.rows) {
    b.rb.push_back(int64_t(b.ri.size()));
    // Binaries first.
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t k = 0; k < r.cols.size(); ++k) {
        if ((m.ctype[r.cols[k]] == 'B') == (pass == 0)) {
          b.ri.push_back(r.cols[k]);
          b.rv.push_back(r.vals[k]);
        }
      }
    }
    b.re.push_back(int64_t(b.ri.size()));
    b.sense.push_back(r.sense);
    b.rhs.push_back(r.rhs);
  }
  for (int j = 0; j < m.n; ++j) {
    b.cb.push_back(int64_t(b.ci.size()));
    for (int i = 0; i < rows; ++i) {
      for (size_t k = 0; k < m.rows[i].cols.size(); ++k) {
        if (m.rows[i].cols[k] == j) {
          b.ci.push_back(i);
          b.cv.push_back(m.rows[i].vals[k]);
        }
      }
    }
    b.ce.push_back(int64_t(b.ci.size()));
  }
  b.glb = m.lb;
  b.gub = m.ub;
  b.range.resize(size_t(rows));
  mipminip_row_ranges(rows, b.rb.data(), b.re.data(), b.ri.data(), b.rv.data(), b.glb.data(), b.gub.data(),
                      b.range.data());
  b.sosb.push_back(0);
  for (const auto *group : {&m.sos1, &m.sos2}) {
    for (const auto &s : *group) {
      for (int j : s) b.sosm.push_back(j);
      b.sosb.push_back(int64_t(b.sosm.size()));
      b.sost.push_back(group == &m.sos1 ? '1' : '2');
    }
  }
  for (const auto &q : m.inds) {
    b.indz.push_back(q.z);
    b.indt.push_back(q.t);
    b.indtr.push_back(q.trig);
    b.inds.push_back(q.sense);
    b.indr.push_back(q.rhs);
  }
  for (int j = 0; j < int(m.obj.size()); ++j) {
    if (m.obj[j] != 0) {
      b.objind.push_back(j);
      b.objval.push_back(m.obj[j]);
    }
  }
  MipPropView &v = b.view;
  v.rows = rows;
  v.cols = m.n;
  v.colbeg = b.cb.data();
  v.colend = b.ce.data();
  v.colind = b.ci.data();
  v.colval = b.cv.data();
  v.rowbeg = b.rb.data();
  v.rowend = b.re.data();
  v.rowind = b.ri.data();
  v.rowval = b.rv.data();
  v.senses = b.sense.data();
  v.rhs = b.rhs.data();
  v.rowrange = b.range.data();
  v.ctypes = b.ctype.c_str();
  v.lb = lb.data();
  v.ub = ub.data();
  v.glb = b.glb.data();
  v.gub = b.gub.data();
  v.nsos = int32_t(b.sost.size());
  v.sos_types = b.sost.data();
  v.sos_begins = b.sosb.data();
  v.sos_members = b.sosm.data();
  v.nind = int32_t(b.indz.size());
  v.ind_binary = b.indz.data();
  v.ind_target = b.indt.data();
  v.ind_sense = b.inds.data();
  v.ind_rhs = b.indr.data();
  v.ind_trigger = b.indtr.data();
  v.objlen = int32_t(b.objind.size());
  v.objind = b.objind.data();
  v.objval = b.objval.data();
  double r = 0;
  for (size_t k = 0; k < b.objind.size(); ++k) {
    const int j = b.objind[k];
    r = std::max(r, std::fabs(b.objval[k] * (m.ub[j] - m.lb[j])));
  }
  v.objrange = r;
  v.cutoff = m.cutoff;
  v.eprhs = 1e-06;
}

bool feasible(const Model &m, const std::vector<double> &x) {
  for (const auto &r : m.rows) {
    double a = 0;
    for (size_t k = 0; k < r.cols.size(); ++k) a += r.vals[k] * x[r.cols[k]];
    if (r.sense == 'L' && a > r.rhs + 1e-9) return false;
    if (r.sense == 'G' && a < r.rhs - 1e-9) return false;
    if (r.sense == 'E' && std::fabs(a - r.rhs) > 1e-9) return false;
  }
  for (const auto &s : m.sos1) {
    int nz = 0;
    for (int j : s) nz += x[j] != 0;
    if (nz > 1) return false;
  }
  for (const auto &s : m.sos2) {
    int first = -1, last = -1;
    for (size_t k = 0; k < s.size(); ++k) {
      if (x[s[k]] != 0) {
        if (first < 0) first = int(k);
        last = int(k);
      }
    }
    if (first >= 0 && last - first > 1) return false;
  }
  for (const auto &q : m.inds) {
    const bool on = q.trig >= 0 ? x[q.z] == 1 : x[q.z] == 0;
    if (!on) continue;
    if ((q.sense == 'L' || q.sense == 'E') && x[q.t] > q.rhs + 1e-9) return false;
    if ((q.sense == 'G' || q.sense == 'E') && x[q.t] < q.rhs - 1e-9) return false;
  }
  if (m.cutoff < 1e75) {
    double o = 0;
    for (int j = 0; j < m.n; ++j) o += m.obj[j] * x[j];
    if (o > m.cutoff + 1e-9) return false;
  }
  return true;
}

// Calls f on every point of the box (continuous columns on a 0.5 grid).
template <class F>
void enumerate(const Model &m, const std::vector<double> &lb, const std::vector<double> &ub, F f) {
  std::vector<double> x(lb);
  const double step_c = 0.5;
  for (;;) {
    f(x);
    int j = 0;
    for (; j < m.n; ++j) {
      const double step = m.ctype[j] == 'C' ? step_c : 1.0;
      if (x[j] + step <= ub[j] + 1e-12) {
        x[j] += step;
        break;
      }
      x[j] = lb[j];
    }
    if (j == m.n) return;
  }
}

// Separable quadratic constraints and a quadratic objective for a view.
struct Quad {
  std::vector<int64_t> sqbeg{0}, slbeg{0}, linbeg{0};
  std::vector<int32_t> sqcol, slcol, lincol, qcols;
  std::vector<double> sqa, sla, slb, linb, rhs, diag, lin;
  bool lists = true;  // false: pure squares only, without the other lists
  bool separable = true;  // false: Q has terms off its diagonal
  double sense = 1;
  // One constraint: squares (column, a), linear terms (column, b), rhs.
  void add(const std::vector<std::pair<int32_t, double>> &squares,
           const std::vector<std::pair<int32_t, double>> &linear, double r) {
    for (auto [j, a] : squares) {
      sqcol.push_back(j);
      sqa.push_back(a);
    }
    for (auto [j, b] : linear) {
      lincol.push_back(j);
      linb.push_back(b);
    }
    sqbeg.push_back(int64_t(sqcol.size()));
    slbeg.push_back(0);
    linbeg.push_back(int64_t(lincol.size()));
    rhs.push_back(r);
  }
  void attach(MipPropView &v) {
    v.nqc = int32_t(rhs.size());
    v.qc_sqbeg = sqbeg.data();
    v.qc_sqcol = sqcol.data();
    v.qc_sqa = sqa.data();
    if (lists) {
      v.qc_slbeg = slbeg.data();
      v.qc_slcol = slcol.data();
      v.qc_sla = sla.data();
      v.qc_slb = slb.data();
      v.qc_linbeg = linbeg.data();
      v.qc_lincol = lincol.data();
      v.qc_linb = linb.data();
      v.qc_rhs = rhs.data();
    }
    if (!diag.empty()) {
      v.qobj_present = 1;
      v.qobj_separable = separable ? 1 : 0;
      v.qobj_sense = sense;
      v.qobj_lin = lin.data();
      v.qobj_diag = diag.data();
      for (int32_t j = 0; j < int32_t(diag.size()); ++j)
        if (diag[size_t(j)] != 0) qcols.push_back(j);
      v.qobj_ncols = int32_t(qcols.size());
      v.qobj_cols = qcols.data();
    }
  }
};

class MipMinipProp : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = 0;
    handle = ZLVopenZELVO(&status);
    ASSERT_EQ(status, 0);
    env = api_inner_env(handle);
  }
  void TearDown() override {
    mipminip_work_free(env, &work);
    ZLVcloseZELVO(&handle);
  }
  // Runs propagation in the given mode; returns the infeasible flag.
  int run(const Model &m, std::vector<double> &lb, std::vector<double> &ub, int mode = 3,
          ConflictPool *pool = nullptr, ConflictState *state = nullptr, const std::vector<int32_t> &list = {},
          const std::string &dirs = "") {
    Built b;
    build(m, b, lb, ub);
    mipminip_work_forget_lists(&work);  // each model is new
    b.view.pool = pool;
    b.view.state = state;
    b.view.impl = impl;
    b.view.chain0 = chain0;
    b.view.chain1 = chain1;
    if (with_kinds) {
      // The row kinds the classification gives these rows.
      b.kinds.resize(b.sense.size());
      std::vector<int32_t> summary(kRowClassSummaryLength);
      EXPECT_EQ(miprclas_classify_matrix(env, int32_t(b.sense.size()), m.n, b.cb.data(), b.ce.data(), b.ci.data(),
                                         b.cv.data(), b.ctype.c_str(), b.sense.data(), b.rhs.data(), b.kinds.data(),
                                         summary.data()),
                0);
      b.view.rowkinds = b.kinds.data();
    }
    b.view.symmetry = symmetry;
    if (quad != nullptr) quad->attach(b.view);
    if (gub != nullptr) {
      // Linked rows carry the GUB mark in their range.
      b.view.gublinks = gub;
      b.view.gub_rowbeg = b.rb.data();
      b.view.gub_rowend = b.re.data();
      b.view.gub_rowind = b.ri.data();
      b.view.gub_rowval = b.rv.data();
      for (size_t i = 0; i < b.range.size(); ++i) {
        if (gub->row_link[i] >= 0) b.range[i] = 1e76;
      }
    }
    // Marks are kept when a symmetry is given (the orbit step needs them).
    lmarks.assign(size_t(m.n), 0);
    umarks.assign(size_t(m.n), 0);
    int32_t *lm = symmetry != nullptr ? lmarks.data() : nullptr, *um = symmetry != nullptr ? umarks.data() : nullptr;
    MipPropResult res{};
    int status = 0;
    const int inf = mipminip_propagate(env, &b.view, &work, mode, 0, 1, 0, list.empty() ? nullptr : list.data(),
                                       dirs.empty() ? nullptr : dirs.c_str(), int32_t(list.size()), lm, um, &res,
                                       nullptr, nullptr, &status);
    EXPECT_EQ(status, 0);
    changes = res.changes;
    last_pass = res.last_pass;
    return inf;
  }
  ZLVENVptr handle = nullptr;
  ZLVENV *env = nullptr;
  MipPropWork work{};
  int64_t changes = 0;
  int32_t last_pass = 0;
  const ImplicationTable *impl = nullptr;  // walked when set
  int64_t *chain0 = nullptr, *chain1 = nullptr;  // installed chain positions when set
  bool with_kinds = false;                 // rows carry their kinds
  const SymmetryRecord *symmetry = nullptr;  // orbit step with marks when set
  Quad *quad = nullptr;                      // quadratic parts of the view when set
  const GubLinks *gub = nullptr;             // GUB links over the model's rows when set
  std::vector<int32_t> lmarks, umarks;
};

TEST_F(MipMinipProp, RowMinActivityCountsInfiniteContributions) {
  const double lb[] = {0, -1e20, 0, 1};
  const double ub[] = {2, 5, 1e20, 1};
  const int32_t ind[] = {0, 1, 2, 3};
  const double val[] = {1, 2, 0, -1};
  double s = 0;
  int32_t f = 0;
  uint64_t t = 0;
  // 2x1 with x1 at -inf is the first infinite term, 0*x2 with ub inf the second.
  EXPECT_EQ(mipminip_row_minactivity(4, ind, val, lb, ub, 0, &s, &f, &t), 0);
  EXPECT_EQ(f, 2);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(t, 6u);
  const int32_t one[] = {0, 1, 3};
  const double v1[] = {1, -2, -1};
  mipminip_row_minactivity(3, one, v1, lb, ub, 0, &s, &f, nullptr);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(s, -11.0);
  EXPECT_EQ(mipminip_row_minactivity(0, nullptr, nullptr, lb, ub, 0, &s, &f, nullptr), 1);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(f, 0);
}

TEST_F(MipMinipProp, RoundIntBoundsAndUsability) {
  double lb[] = {-0.3, 2.000004, 0.25};
  double ub[] = {1.7, 6.999995, 0.75};
  mipminip_round_int_bounds(3, "BIC", lb, ub, nullptr, 1e-05);
  EXPECT_EQ(lb[0], 0.0);
  EXPECT_EQ(ub[0], 1.0);
  EXPECT_EQ(lb[1], 2.0);
  EXPECT_EQ(ub[1], 7.0);
  EXPECT_EQ(lb[2], 0.25);
  EXPECT_EQ(ub[2], 0.75);
  EXPECT_TRUE(mipminip_bound_is_usable('I', 2.1e9));
  EXPECT_FALSE(mipminip_bound_is_usable('I', 3e9));
  EXPECT_TRUE(mipminip_bound_is_usable('C', 3e9));
}

TEST_F(MipMinipProp, RowRuleExamples) {
  struct Case {
    const char *name;
    Model m;
    std::vector<double> lb, ub;
    int infeasible;
    std::vector<double> want_lb, want_ub;
  };
  auto model = [](std::string ct, std::vector<Model::Row> rows) {
    Model m;
    m.n = int(ct.size());
    m.ctype = ct;
    m.rows = std::move(rows);
    m.lb.assign(ct.size(), -1e20);
    m.ub.assign(ct.size(), 1e20);
    return m;
  };
  std::vector<Case> cases = {
      {"packing row fixes the others", model("BBB", {{'L', 1, {0, 1, 2}, {1, 1, 1}}}), {1, 0, 0}, {1, 1, 1}, 0,
       {1, 0, 0}, {1, 0, 0}},
      {"integer bound from the slack", model("IC", {{'L', 10, {0, 1}, {2, 1}}}), {0, 3}, {100, 8}, 0, {0, 3},
       {3, 8}},
      {"one infinite contribution", model("CC", {{'L', 4, {0, 1}, {1, -1}}}), {-1e20, 0}, {1e20, 2}, 0,
       {-1e20, 0}, {6, 2}},
      // 2x - y <= 4.5 with y in [0, 2]: x <= 3.25, an integer x <= 3;
      // 2x + y >= 4.5: x >= 1.25, an integer x >= 2.
      {"one infinite contribution, continuous", model("CC", {{'L', 4.5, {0, 1}, {2, -1}}}), {-1e20, 0}, {1e20, 2},
       0, {-1e20, 0}, {3.25, 2}},
      {"one infinite contribution, integer upper", model("IC", {{'L', 4.5, {0, 1}, {2, -1}}}), {-1e20, 0},
       {1e20, 2}, 0, {-1e20, 0}, {3, 2}},
      {"one infinite contribution, integer lower", model("IC", {{'G', 4.5, {0, 1}, {2, 1}}}), {-1e20, 0},
       {1e20, 2}, 0, {2, 0}, {1e20, 2}},
      {"violated by 0.5", model("CC", {{'L', 1, {0, 1}, {1, 1}}}), {1, 0.5}, {2, 2}, 1, {}, {}},
      {"violated by 0.0005 counts as tight", model("CC", {{'L', 1.4995, {0, 1}, {1, 1}}}), {1, 0.5}, {2, 2}, 0,
       {1, 0.5}, {1, 0.5}},
      {"greater-equal side", model("BI", {{'G', 5, {0, 1}, {3, 1}}}), {0, 0}, {1, 4}, 0, {1, 2}, {1, 4}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    for (int j = 0; j < c.m.n; ++j) {
      c.m.lb[j] = c.lb[j];
      c.m.ub[j] = c.ub[j];
    }
    std::vector<double> lb = c.lb, ub = c.ub;
    EXPECT_EQ(run(c.m, lb, ub), c.infeasible);
    if (c.infeasible) continue;
    for (int j = 0; j < c.m.n; ++j) {
      EXPECT_NEAR(lb[j], c.want_lb[j], 1e-8) << j;
      EXPECT_NEAR(ub[j], c.want_ub[j], 1e-8) << j;
    }
  }
}

TEST_F(MipMinipProp, SosAndIndicatorExamples) {
  Model m;
  m.n = 6;
  m.ctype = "CCCCCC";
  m.lb.assign(6, 0);
  m.ub.assign(6, 4);
  m.sos2 = {{0, 1, 2, 3, 4}};
  m.rows = {{'L', 100, {0, 5}, {1, 1}}};  // the work limit grows with the rows
  std::vector<double> lb(6, 0), ub(6, 4);
  lb[2] = 0.5;  // differs from the global bound: mode 2 raises its event
  EXPECT_EQ(run(m, lb, ub, 2), 0);
  EXPECT_EQ(ub[0], 0.0);
  EXPECT_EQ(ub[4], 0.0);
  EXPECT_EQ(ub[1], 4.0);
  EXPECT_EQ(ub[3], 4.0);
  lb.assign(6, 0);
  ub.assign(6, 4);
  lb[1] = lb[3] = 1;
  EXPECT_EQ(run(m, lb, ub, 2), 1);

  Model q;
  q.n = 2;
  q.ctype = "BC";
  q.lb = {0, 0};
  q.ub = {1, 10};
  q.inds = {{0, 1, 1, 'L', 5}};
  q.rows = {{'G', 6, {1}, {1}}};  // x >= 6 raises x's lower bound
  lb = {0, 0};
  ub = {1, 10};
  EXPECT_EQ(run(q, lb, ub), 0);
  EXPECT_EQ(ub[0], 0.0);
  lb = {1, 0};
  ub = {1, 10};
  EXPECT_EQ(run(q, lb, ub), 1);
}

// Forced-nonzero members of a set (lower bound above 1e-05) zero every
// member outside the window they leave: SOS1 the forced member alone, SOS2
// its neighbours or the forced pair; more than that is infeasible.
TEST_F(MipMinipProp, SosWindows) {
  struct Case {
    bool sos1;
    std::vector<int> forced;
    int infeasible;
    std::vector<double> want_ub;
  } cases[] = {
      {true, {1}, 0, {0, 4, 0}},
      {true, {1, 2}, 1, {}},
      {false, {2}, 0, {0, 4, 4, 4, 0}},
      {false, {1, 2}, 0, {0, 4, 4, 0, 0}},
      {false, {1, 3}, 1, {}},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(testing::Message() << (t.sos1 ? "SOS1" : "SOS2") << " forced " << t.forced.size());
    const int n = t.sos1 ? 3 : 5;
    Model m;
    m.n = n + 1;
    m.ctype = std::string(size_t(n + 1), 'C');
    m.lb.assign(size_t(n + 1), 0);
    m.ub.assign(size_t(n + 1), 4);
    std::vector<int> members;
    for (int j = 0; j < n; ++j) members.push_back(j);
    (t.sos1 ? m.sos1 : m.sos2).push_back(members);
    m.rows = {{'L', 100, {0, n}, {1, 1}}};  // never tight
    std::vector<double> lb = m.lb, ub = m.ub;
    for (int j : t.forced) lb[size_t(j)] = 0.5;
    EXPECT_EQ(run(m, lb, ub, 2), t.infeasible);
    if (t.infeasible) continue;
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(ub[size_t(j)], t.want_ub[size_t(j)]) << j;
    }
  }
}

// The separable quadratic rules: x^2 + y^2 - 4z <= 0 with y = 0, z = 1
// bounds x by 2 (integer x exactly); pure squares x^2 - y^2 <= 0 (the
// right-hand side 0) bound x by y's range and leave y; a concave term
// with an infinite bound gives nothing; a constraint whose terms exceed
// the right-hand side at their least is infeasible.
TEST_F(MipMinipProp, QuadraticConstraintExamples) {
  Model m;
  m.n = 3;
  m.lb = {-10, 0, 1};
  m.ub = {10, 0, 1};
  m.rows = {{'L', 100, {0, 1, 2}, {1, 1, 1}}};  // never tight
  Quad q;
  q.add({{0, 1}, {1, 1}}, {{2, -4}}, 0);
  quad = &q;
  for (const char *types : {"CCC", "ICC"}) {
    SCOPED_TRACE(types);
    m.ctype = types;
    std::vector<double> lb = m.lb, ub = m.ub;
    EXPECT_EQ(run(m, lb, ub), 0);
    const double slack = types[0] == 'C' ? 1e-06 : 0.0;
    EXPECT_NEAR(lb[0], -2 - slack, 1e-12);
    EXPECT_NEAR(ub[0], 2 + slack, 1e-12);
  }

  Quad sq;
  sq.add({{0, 1}, {1, -1}}, {}, 0);
  sq.lists = false;
  quad = &sq;
  m.n = 2;
  m.ctype = "CC";
  m.lb = {-10, 0};
  m.ub = {10, 3};
  m.rows = {{'L', 100, {0, 1}, {1, 1}}};
  std::vector<double> lb = m.lb, ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 0);
  EXPECT_NEAR(lb[0], -3 - 1e-06, 1e-12);
  EXPECT_NEAR(ub[0], 3 + 1e-06, 1e-12);
  EXPECT_EQ(lb[1], 0.0);
  EXPECT_EQ(ub[1], 3.0);
  m.ub[1] = 1e20;  // y^2 concave without an upper bound: no deduction
  lb = m.lb;
  ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 0);
  EXPECT_EQ(lb[0], -10.0);
  EXPECT_EQ(ub[0], 10.0);

  Quad bad;
  bad.add({{0, 1}}, {}, -1);  // x^2 <= -1
  quad = &bad;
  m.ub[1] = 3;
  lb = m.lb;
  ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 1);
  quad = nullptr;
}

// The cutoff of a separable quadratic objective x^2 + y (Q diagonal 2):
// at most 4 bounds x by 2 and y by 4; at most -1 is infeasible.
TEST_F(MipMinipProp, QuadraticObjectiveCutoff) {
  Model m;
  m.n = 2;
  m.ctype = "CC";
  m.lb = {-10, 0};
  m.ub = {10, 10};
  m.obj = {0, 1};
  m.rows = {{'L', 100, {0, 1}, {1, 1}}};
  Quad q;
  q.diag = {2, 0};
  q.lin = {0, 1};
  quad = &q;
  m.cutoff = 4;
  std::vector<double> lb = m.lb, ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 0);
  EXPECT_NEAR(lb[0], -2 - 1e-06, 1e-12);
  EXPECT_NEAR(ub[0], 2 + 1e-06, 1e-12);
  EXPECT_NEAR(ub[1], 4, 1e-12);
  m.cutoff = -1;
  lb = m.lb;
  ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 1);
  // y + x z (Q off its diagonal) at most 0 holds at y = 5, x = -1, z = 10:
  // the linear row y <= 0 alone would cut that point off.
  m.n = 3;
  m.ctype = "CCC";
  m.lb = {-10, 0, 0};
  m.ub = {10, 10, 10};
  m.obj = {0, 1, 0};
  m.rows = {{'L', 100, {0, 1, 2}, {1, 1, 1}}};
  m.cutoff = 0;
  Quad off;
  off.diag = {0, 0, 0};
  off.lin = {0, 1, 0};
  off.separable = false;
  quad = &off;
  lb = m.lb;
  ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 0);
  EXPECT_EQ(ub[1], 10.0);
  quad = nullptr;
}

// A GUB-linked row: 5 x0 + 4 x1 + 3 x2 + 2 x3 + x4 - y <= 2 with at most one
// member on (exactly one with the exact clique) and y in [0, 1]. The link
// rule fixes x0 and x1 off and the fixing of x0 reaches the row x0 - w >= 0;
// with only x0 left under the exact clique, x0 must be on and cannot be, so
// the row proves the box infeasible.
TEST_F(MipMinipProp, GubLinkedRowFixesMembersOrProvesInfeasibility) {
  Model m;
  m.n = 7;
  m.ctype = "BBBBBCC";
  m.lb = {0, 0, 0, 0, 0, 0, 0};
  m.ub = {1, 1, 1, 1, 1, 1, 1};
  m.rows = {{'L', 2, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, -1}}, {'G', 0, {0, 6}, {1, -1}}};
  for (const int32_t kind : {MIPCLIQ_PACKING, MIPCLIQ_EXACTLY}) {
    SCOPED_TRACE(kind);
    CliqueTable *t = nullptr;
    ASSERT_EQ(mipcliq_table_create(env, &t, m.n, 0, nullptr), 0);
    const int32_t lits[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(mipcliq_add_clique(env, t, 5, lits, kind, nullptr, nullptr), 0);
    ASSERT_EQ(mipcliq_remove_fixed(env, t, nullptr, nullptr), 0);
    Built b;
    std::vector<double> lb = m.lb, ub = m.ub;
    build(m, b, lb, ub);
    MipGubRows rows{2, m.n, b.rb.data(), b.re.data(), b.ri.data(), b.rv.data(), b.sense.data(), m.ctype.c_str(),
                    m.ctype.c_str(), nullptr, 5, nullptr, nullptr};
    GubLinks *g = nullptr;
    double *marked = nullptr;
    ASSERT_EQ(mipgublink_build_from(env, &rows, t, &g, &marked, nullptr), 0);
    zlvsys_free(env->allocator, &marked);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->nlinks, 1);
    gub = g;
    if (kind == MIPCLIQ_PACKING) {
      EXPECT_EQ(run(m, lb, ub), 0);
      EXPECT_EQ(ub[0], 0.0);
      EXPECT_EQ(ub[1], 0.0);
      EXPECT_EQ(ub[2], 1.0);
      EXPECT_EQ(ub[6], 0.0);  // w <= x0 after x0's fixing
    } else {
      ub[1] = ub[2] = ub[3] = ub[4] = 0;
      EXPECT_EQ(run(m, lb, ub), 1);
    }
    gub = nullptr;
    mipgublink_free(env, &g);
    mipcliq_free(env, &t, nullptr);
  }
}

// A term unbounded at its least value leaves no finite minimum, so the
// slack of the others bounds that column alone and proves nothing else:
// x^2 - y <= 0 with x in [2, 3] and y unbounded above only raises y to 4,
// and an objective x^2 + 1e-07 y with y unbounded below keeps x free under
// the cutoff 4 (x = 5, y = -1e9 is below it).
TEST_F(MipMinipProp, UnboundedTermKeepsOtherTermsUntouched) {
  Model m;
  m.n = 2;
  m.ctype = "CC";
  m.lb = {2, 0};
  m.ub = {3, 1e20};
  m.rows = {{'L', 100, {0}, {1}}};  // never tight
  Quad q;
  q.add({{0, 1}}, {{1, -1}}, 0);
  quad = &q;
  std::vector<double> lb = m.lb, ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 0);
  EXPECT_EQ(lb[0], 2.0);
  EXPECT_EQ(ub[0], 3.0);
  EXPECT_NEAR(lb[1], 4.0, 1e-12);

  m.lb = {-10, -1e20};
  m.ub = {10, 0};
  m.obj = {0, 1e-07};
  m.cutoff = 4;
  Quad obj;
  obj.diag = {2, 0};
  obj.lin = {0, 1e-07};
  quad = &obj;
  lb = m.lb;
  ub = m.ub;
  EXPECT_EQ(run(m, lb, ub), 0);
  EXPECT_EQ(lb[0], -10.0);
  EXPECT_EQ(ub[0], 10.0);
  quad = nullptr;
}

// A bound event on a column of pure squares (no other term lists) wakes
// its constraint only once the column's domain leaves 0: x^2 - y^2 <= 0
// bounds x by y's range when y's lowered bound event comes with y >= 1.
TEST_F(MipMinipProp, SquaresWakeOnlyWhenTheDomainLeavesZero) {
  Model m;
  m.n = 2;
  m.ctype = "CC";
  m.lb = {-10, 0};
  m.ub = {10, 10};
  m.rows = {{'L', 100, {0, 1}, {1, 1}}};  // never tight
  Quad sq;
  sq.add({{0, 1}, {1, -1}}, {}, 0);
  sq.lists = false;
  quad = &sq;
  struct Case {
    double ylb;
    double xub;
  } cases[] = {{0, 10}, {1, 3 + 1e-06}};
  for (const Case &t : cases) {
    SCOPED_TRACE(t.ylb);
    std::vector<double> lb = {-10, t.ylb}, ub = {10, 3};
    EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {1}, "D"), 0);
    EXPECT_NEAR(ub[0], t.xub, 1e-12);
    EXPECT_NEAR(lb[0], -t.xub, 1e-12);
  }
  quad = nullptr;
}

// The propagation of a problem reads its quadratic constraints: x^2 + y^2
// <= 4 (its own right-hand side) and the equation x^2 - 2 z == 0 with
// x, y in [-10, 10] and z in [0, 1] give x in [-sqrt 2, sqrt 2] and y in
// [-2, 2] (integer y); a product term keeps its constraint out.
TEST_F(MipMinipProp, ProblemQuadraticConstraintsArePropagated) {
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(handle, &st, "qc");
  const double obj[3] = {0, 0, 0}, rhs[1] = {100}, lo[3] = {-10, -10, 0}, up[3] = {10, 10, 1};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, 1, obj, rhs, "L", beg, cnt, ind, val, lo, up, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "CIC"), 0);
  const int qr[2] = {0, 1}, qc[2] = {0, 1};
  const double qv[2] = {1, 1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 4.0, 'L', nullptr, nullptr, qr, qc, qv, nullptr), 0);
  const int li[1] = {2}, sq[1] = {0};
  const double lv[1] = {-2}, sv[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 1, 0.0, 'E', li, lv, sq, sq, sv, nullptr), 0);
  const int pr[1] = {0}, pc[1] = {1};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 0.5, 'L', nullptr, nullptr, pr, pc, sv, nullptr), 0);  // x y <= 0.5
  std::vector<double> lb(lo, lo + 3), ub(up, up + 3);
  void *holder = nullptr;
  int infeasible = -1;
  int64_t changes = 0;
  ASSERT_EQ(mipminip_propagate_bounds(env, lp, lb.data(), ub.data(), &holder, &infeasible, &changes), 0);
  EXPECT_EQ(infeasible, 0);
  EXPECT_NEAR(ub[0], std::sqrt(2.0) + 1e-06, 1e-9);
  EXPECT_NEAR(lb[0], -std::sqrt(2.0) - 1e-06, 1e-9);
  EXPECT_EQ(lb[1], -2.0);
  EXPECT_EQ(ub[1], 2.0);
  mipminip_free_node_data(env, &holder);
  ZLVfreeprob(handle, &lp);
}

TEST_F(MipMinipProp, EmptyQueueInModeOneGoesToTheCutoff) {
  Model m;
  m.n = 2;
  m.ctype = "BB";
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.obj = {3, 1};
  m.rows = {{'L', 2, {0, 1}, {1, 1}}};  // never tight: sizes the work limit only
  std::vector<double> lb = {0, 0}, ub = {1, 1};
  EXPECT_EQ(run(m, lb, ub, 1), 0);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(last_pass, 0);
  m.cutoff = 2;
  EXPECT_EQ(run(m, lb, ub, 1), 0);
  EXPECT_EQ(ub[0], 0.0);
  EXPECT_EQ(ub[1], 1.0);
  // The loop's entry step counts towards the last-pass flag.
  EXPECT_EQ(last_pass, 1);
  // Mode 0 only seeds: crossed bounds of a listed column are infeasible.
  lb = {1, 0};
  ub = {0, 1};
  EXPECT_EQ(run(m, lb, ub, 0, nullptr, nullptr, {0}, "U"), 1);
}

TEST_F(MipMinipProp, BadIndexIsRejected) {
  Model m;
  m.n = 2;
  m.ctype = "BB";
  m.lb = {0, 0};
  m.ub = {1, 1};
  m.rows = {{'L', 1, {0, 1}, {1, 1}}};
  Built b;
  std::vector<double> lb = {0, 0}, ub = {1, 1};
  build(m, b, lb, ub);
  b.ri[1] = 7;
  MipPropResult res{};
  int status = 0;
  EXPECT_EQ(mipminip_propagate(env, &b.view, &work, 3, 0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, &res,
                               nullptr, nullptr, &status),
            0);
  EXPECT_EQ(status, 1003);
  const int32_t list[] = {5};
  b.ri[1] = 1;
  mipminip_propagate(env, &b.view, &work, 1, 0, 0, 0, list, "U", 1, nullptr, nullptr, &res, nullptr, nullptr,
                     &status);
  EXPECT_EQ(status, 1003);
}

// Random small MIPs with node boxes: propagation keeps every feasible point.
// A table of implications over the columns of m (no rows needed).
struct Table {
  ZLVENV *env;
  ImplicationTable *t = nullptr;
  Table(ZLVENV *e, const Model &m) : env(e) {
    EXPECT_EQ(mipimpl_table_create(env, &t, int32_t(m.rows.size()), m.n), 0);
  }
  ~Table() { mipimpl_table_free(env, &t); }
  void add(const Model &m, int trigger, int value, int target, char sense, double bound) {
    EXPECT_EQ(mipimpl_add(env, t, m.lb.data(), m.ub.data(), trigger, target, bound, m.ctype[size_t(target)], sense,
                          value, 0),
              0);
  }
};

TEST_F(MipMinipProp, ImplicationWalkExamples) {
  Model m;
  m.n = 4;  // y, z binaries; x integer in [0, 10]; w continuous in [0, 8]
  m.ctype = "BBIC";
  m.lb = {0, 0, 0, 0};
  m.ub = {1, 1, 10, 8};
  m.rows.push_back({'L', 8, {3}, {1}});  // gives the work limit a row
  Table tab(env, m);
  // Inserted last is walked first: the x <= 2 entry heads x's list.
  tab.add(m, 1, 1, 2, 'U', 5);  // z = 1 => x <= 5
  tab.add(m, 0, 1, 2, 'U', 2);  // y = 1 => x <= 2
  tab.add(m, 0, 0, 3, 'L', 1.5);  // y = 0 => w >= 1.5
  impl = tab.t;
  // Branching y up: x <= 2 (and z = 1 would need x <= 5, nothing to do).
  std::vector<double> lb = m.lb, ub = m.ub;
  lb[0] = 1;
  EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {0}, "U"), 0);
  EXPECT_EQ(ub[2], 2);
  EXPECT_EQ(lb[3], 0);
  // Branching y down: w >= 1.5.
  lb = m.lb;
  ub = m.ub;
  ub[0] = 0;
  EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {0}, "D"), 0);
  EXPECT_EQ(lb[3], 1.5);
  EXPECT_EQ(ub[2], 10);
  // x raised to 4 excludes y = 1 and stops at z's entry (5 is not exceeded).
  lb = m.lb;
  ub = m.ub;
  lb[2] = 4;
  EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {2}, "U"), 0);
  EXPECT_EQ(ub[0], 0);
  EXPECT_EQ(ub[1], 1);
  EXPECT_EQ(lb[3], 1.5);  // y = 0 in turn forces w
  // x raised to 6 excludes both; y = 1 fixed as well makes it infeasible.
  lb = m.lb;
  ub = m.ub;
  lb[2] = 6;
  EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {2}, "U"), 0);
  EXPECT_EQ(ub[0], 0);
  EXPECT_EQ(ub[1], 0);
  lb[0] = 1;
  ub[0] = 1;
  EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {0}, "U"), 1);
  // Installed chain positions: the walk advances them, and a later call
  // resumes past the implications already applied (y's entry) and goes on
  // from z's.
  std::vector<int64_t> pos0(tab.t->head0, tab.t->head0 + m.n), pos1(tab.t->head1, tab.t->head1 + m.n);
  chain0 = pos0.data();
  chain1 = pos1.data();
  struct Resume {
    double x, yub, zub;
  } calls[] = {{4, 0, 1}, {4, 1, 1}, {6, 1, 0}};
  for (const Resume &t : calls) {
    SCOPED_TRACE(t.x);
    lb = m.lb;
    ub = m.ub;
    lb[2] = t.x;
    EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {2}, "U"), 0);
    EXPECT_EQ(ub[0], t.yub);
    EXPECT_EQ(ub[1], t.zub);
  }
  chain0 = chain1 = nullptr;
}

TEST_F(MipMinipProp, BinaryListHeadedByRowSlackTargetIsNotWalked) {
  Model m;
  m.n = 2;
  m.ctype = "BI";
  m.lb = {0, 0};
  m.ub = {1, 10};
  m.rows.push_back({'L', 10, {0, 1}, {1, 1}});
  Table tab(env, m);
  tab.add(m, 0, 1, 1, 'U', 3);
  ASSERT_EQ(mipimpl_add(env, tab.t, nullptr, nullptr, 0, 2, 1.0, 'C', 'L', 1, 0), 0);  // row 0's slack
  impl = tab.t;
  std::vector<double> lb = {1, 0}, ub = {1, 10};
  EXPECT_EQ(run(m, lb, ub, 1, nullptr, nullptr, {0}, "U"), 0);
  EXPECT_EQ(ub[1], 9);  // the row alone: x <= 10 - 1
}

// The same boxes as below with every implication the enumeration proves
// true of the model: walking them removes no feasible point either.
TEST_F(MipMinipProp, ImplicationsNeverCutOffAFeasiblePoint) {
  std::mt19937 rng(777);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  int tightened = 0, walked_tables = 0;
  for (int trial = 0; trial < 400; ++trial) {
    Model m;
    const int nb = uni(3, 6), ni = uni(1, 2), nc = uni(0, 1);
    m.n = nb + ni + nc;
    m.ctype = std::string(size_t(nb), 'B') + std::string(size_t(ni), 'I') + std::string(size_t(nc), 'C');
    for (int j = 0; j < m.n; ++j) {
      m.lb.push_back(m.ctype[j] == 'I' ? -1 : 0);
      m.ub.push_back(m.ctype[j] == 'B' ? 1 : (m.ctype[j] == 'I' ? 3 : 2));
    }
    // Every other trial gives the rows their kinds, so that the rows of one
    // binary and one other column are left to the implications; those
    // trials draw more such rows.
    with_kinds = trial % 2 == 1;
    for (int r = uni(1, 4); r > 0; --r) {
      Model::Row row;
      row.sense = "LGE"[uni(0, 2)];
      double act = 0;
      const bool pair = with_kinds && uni(0, 1) == 0;
      const int pz = uni(0, nb - 1), pt = nb + uni(0, ni + nc - 1);
      for (int j = 0; j < m.n; ++j) {
        if (pair ? (j != pz && j != pt) : uni(0, 1) == 0) continue;
        const double a = uni(-4, 4);
        if (a == 0) continue;
        row.cols.push_back(j);
        row.vals.push_back(a);
        act += a * (m.ctype[j] == 'C' ? 0.5 * uni(0, 4) : uni(int(m.lb[j]), int(m.ub[j])));
      }
      row.rhs = act + (row.sense == 'E' ? 0 : (row.sense == 'L' ? uni(0, 2) : -uni(0, 2)));
      if (!row.cols.empty()) m.rows.push_back(row);
    }
    std::vector<std::vector<double>> feas;
    enumerate(m, m.lb, m.ub, [&](const std::vector<double> &x) {
      if (feasible(m, x)) feas.push_back(x);
    });
    Table tab(env, m);
    for (int y = 0; y < nb; ++y)
      for (int v = 0; v <= 1; ++v)
        for (int t = 0; t < m.n; ++t) {
          if (t == y) continue;
          double lo = 1e30, hi = -1e30;
          for (const auto &x : feas)
            if (x[size_t(y)] == v) {
              lo = std::min(lo, x[size_t(t)]);
              hi = std::max(hi, x[size_t(t)]);
            }
          if (lo > hi) continue;
          if (hi < m.ub[size_t(t)]) tab.add(m, y, v, t, 'U', hi);
          if (lo > m.lb[size_t(t)]) tab.add(m, y, v, t, 'L', lo);
        }
    impl = tab.t;
    walked_tables += mipimpl_count(tab.t) > 0 ? 1 : 0;
    std::vector<double> lb = m.lb, ub = m.ub;
    std::vector<int32_t> list;
    std::string dirs;
    const int j = uni(0, m.n - 1);
    if (m.ctype[size_t(j)] == 'B') {
      lb[size_t(j)] = ub[size_t(j)] = uni(0, 1);
      dirs = lb[size_t(j)] > 0 ? "U" : "D";
    } else if (uni(0, 1) == 0) {
      lb[size_t(j)] += 1;
      dirs = "U";
    } else {
      ub[size_t(j)] -= 1;
      dirs = "D";
    }
    list = {j};
    const std::vector<double> box_lb = lb, box_ub = ub;
    const int inf = run(m, lb, ub, trial % 2 == 0 ? 1 : 3, nullptr, nullptr, list, dirs);
    impl = nullptr;
    if (lb != box_lb || ub != box_ub) ++tightened;
    for (const auto &x : feas) {
      bool inside = true;
      for (int k = 0; k < m.n; ++k)
        inside = inside && box_lb[size_t(k)] <= x[size_t(k)] && x[size_t(k)] <= box_ub[size_t(k)];
      if (!inside) continue;
      ASSERT_FALSE(inf) << "trial " << trial;
      for (int k = 0; k < m.n; ++k) {
        ASSERT_GE(x[size_t(k)], lb[size_t(k)] - 1e-9) << "trial " << trial << " column " << k;
        ASSERT_LE(x[size_t(k)], ub[size_t(k)] + 1e-9) << "trial " << trial << " column " << k;
      }
    }
  }
  EXPECT_GT(walked_tables, 200);
  EXPECT_GT(tightened, 200);
}

TEST_F(MipMinipProp, NeverCutsOffAFeasiblePoint) {
  std::mt19937 rng(12345);
  auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  int infeasible_runs = 0, tightened_runs = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    Model m;
    const int nb = uni(4, 9), ni = uni(0, 2), nc = uni(0, 1);
    m.n = nb + ni + nc;
    m.ctype = std::string(size_t(nb), 'B') + std::string(size_t(ni), 'I') + std::string(size_t(nc), 'C');
    for (int j = 0; j < m.n; ++j) {
      m.lb.push_back(m.ctype[j] == 'I' ? -1 : 0);
      m.ub.push_back(m.ctype[j] == 'B' ? 1 : (m.ctype[j] == 'I' ? 3 : 2));
    }
    const int rows = uni(1, 5);
    for (int r = 0; r < rows; ++r) {
      Model::Row row;
      const char senses[] = {'L', 'G', 'E'};
      row.sense = senses[uni(0, 2)];
      const int len = uni(2, std::min(m.n, 6));
      std::vector<int> cols(size_t(m.n));
      for (int j = 0; j < m.n; ++j) cols[j] = j;
      std::shuffle(cols.begin(), cols.end(), rng);
      double act = 0;
      for (int k = 0; k < len; ++k) {
        const int j = cols[k];
        const double a = uni(0, 3) == 0 ? 1 : uni(-5, 5);
        if (a == 0) continue;
        row.cols.push_back(j);
        row.vals.push_back(a);
        act += a * (m.ctype[j] == 'C' ? 0.5 * uni(0, 4) : uni(int(m.lb[j]), int(m.ub[j])));
      }
      row.rhs = act + (row.sense == 'E' ? 0 : (row.sense == 'L' ? uni(0, 3) : -uni(0, 3)));
      if (!row.cols.empty()) m.rows.push_back(row);
    }
    if (uni(0, 3) == 0 && nb >= 3) m.sos1.push_back({0, 1, 2});
    if (uni(0, 3) == 0 && nb >= 5) m.sos2.push_back({0, 2, 3, 4});
    if (uni(0, 2) == 0 && ni + nc > 0) {
      m.inds.push_back({uni(0, nb - 1), nb + uni(0, ni + nc - 1), uni(0, 1) ? 0 : -1, "LGE"[uni(0, 2)],
                        double(uni(0, 2))});
    }
    m.obj.resize(size_t(m.n));
    for (auto &o : m.obj) o = uni(-3, 3);
    if (uni(0, 1)) m.cutoff = uni(-4, 4);
    // A node box: a few columns restricted.
    std::vector<double> lb = m.lb, ub = m.ub;
    for (int k = uni(0, 3); k > 0; --k) {
      const int j = uni(0, m.n - 1);
      if (m.ctype[j] == 'B') {
        lb[j] = ub[j] = uni(0, 1);
      } else {
        lb[j] = m.lb[j] + uni(0, 1);
      }
    }
    // Every third trial branches on binary 0 and propagates from that event.
    std::vector<int32_t> list;
    std::string dirs;
    if (trial % 3 == 1) {
      const int up = uni(0, 1);
      lb[0] = ub[0] = up;
      list = {0};
      dirs = up ? "U" : "D";
    }
    const std::vector<double> box_lb = lb, box_ub = ub;
    const int mode = trial % 3 == 0 ? 2 : (trial % 3 == 1 ? 1 : 3);
    const int inf = run(m, lb, ub, mode, nullptr, nullptr, list, dirs);
    if (inf) ++infeasible_runs;
    if (lb != box_lb || ub != box_ub) ++tightened_runs;
    enumerate(m, box_lb, box_ub, [&](const std::vector<double> &x) {
      if (!feasible(m, x)) return;
      ASSERT_FALSE(inf) << "trial " << trial << " declared a box with a feasible point infeasible";
      for (int j = 0; j < m.n; ++j) {
        ASSERT_GE(x[j], lb[j] - 1e-9) << "trial " << trial << " column " << j;
        ASSERT_LE(x[j], ub[j] + 1e-9) << "trial " << trial << " column " << j;
      }
    });
    if (HasFatalFailure()) return;
  }
  // The generator must exercise both outcomes.
  EXPECT_GT(infeasible_runs, 100);
  EXPECT_GT(tightened_runs, 500);
}

// Orbit bounds: three exchangeable blocks {x0, x1}, {x2, x3}, {x4, x5} of
// binaries. Branching x0 down lets x2 <= x0 lower x2's upper bound; the
// blocks agree on the lower bounds, so x4, in x2's orbit, takes the same
// upper bound 0 with x2's mark. Blocks that differ in a lower bound are not
// exchanged, nor are blocks whose global upper bounds differ (symmetric
// fixing at the root fixed x5 at 0 in its block only: x4 = 1 with x5 = 0
// has no image in x2's block, which keeps x3 free); without the symmetry
// nothing but x2 moves.
TEST_F(MipMinipProp, OrbitStepGivesTheOrbitTheLoweredUpperBound) {
  int st = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &st, "orbits");
  ASSERT_EQ(st, 0);
  const double zero[6] = {0, 0, 0, 0, 0, 0}, one[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_EQ(ZLVnewcols(handle, lp, 6, zero, zero, one, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "BBBBBB"), 0);
  std::vector<int32_t> cols{0, 1, 2, 3, 4, 5};
  SymmChainItem blocks{0, 3, 2, cols.data(), nullptr};
  ASSERT_EQ(mipsymm_build_record(env, lp, &blocks, 1, 6), 0);
  const SymmetryRecord *rec = mipsymm_record_of(lp);
  ASSERT_TRUE(mipsymm_has_generators(rec));
  Model m;
  m.n = 6;
  m.ctype = "BBBBBB";
  m.lb.assign(6, 0);
  m.ub.assign(6, 1);
  m.rows = {{'G', 0, {0, 2}, {1, -1}}};
  struct Case {
    const char *name;
    bool with_symmetry;
    double lb5;         // x5's lower bound: 1 separates block {x4, x5}
    double global_ub5;  // x5's global upper bound: 0 separates it too
    std::vector<double> want_ub;
  } cases[] = {
      {"orbit takes the bound", true, 0, 1, {0, 1, 0, 1, 0, 1}},
      {"a block that differs keeps its bound", true, 1, 1, {0, 1, 0, 1, 1, 1}},
      {"a block fixed apart globally keeps its bound", true, 0, 0, {0, 1, 0, 1, 1, 0}},
      {"no symmetry", false, 0, 1, {0, 1, 0, 1, 1, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Model g = m;
    g.ub[5] = c.global_ub5;
    std::vector<double> lb = g.lb, ub = g.ub;
    ub[0] = 0;
    lb[5] = c.lb5;
    symmetry = c.with_symmetry ? rec : nullptr;
    EXPECT_EQ(run(g, lb, ub, 1, nullptr, nullptr, {0}, "D"), 0);
    EXPECT_EQ(ub, c.want_ub);
    if (c.with_symmetry) {
      EXPECT_EQ(umarks[2], 1);
      EXPECT_EQ(umarks[4], c.lb5 == 0 && c.global_ub5 == 1 ? 1 : 0);
    }
  }
  symmetry = nullptr;
  ZLVfreeprob(handle, &lp);
}

}  // namespace
