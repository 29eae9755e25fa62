// Model assistance: the warnings of the data checks, their limits, labels,
// callback delivery, and the findings of each check on small models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/loadfixture.h"
#include "zelvo/env/callback.h"
#include "zelvo/analysis/zlvchecksingle.h"
#include "zelvo/analysis/zlvmodelasst.h"
#include "zelvo/env/zlvparams.h"

namespace {

// One column per entry of obj, all in one row when row is set.
ModelSpec row_model(const std::vector<double> &coefs, double rhs = 10.0, char sense = 'L') {
  ModelSpec s;
  const int32_t n = static_cast<int32_t>(coefs.size());
  s.obj.assign(n, 1.0);
  s.lb.assign(n, 0.0);
  s.ub.assign(n, 10.0);
  s.rhs = {rhs};
  s.sense = std::string(1, sense);
  for (int32_t j = 0; j < n; ++j) {
    s.beg.push_back(j);
    s.cnt.push_back(1);
    s.ind.push_back(0);
    s.val.push_back(coefs[j]);
  }
  return s;
}

// A model given by rows (dense coefficient lists, zero = no entry).
ModelSpec dense_model(const std::vector<std::vector<double>> &rows, const std::string &sense,
                      const std::vector<double> &rhs, int32_t n) {
  ModelSpec s;
  s.obj.assign(n, 0.0);
  s.lb.assign(n, 0.0);
  s.ub.assign(n, 1.0);
  s.rhs = rhs;
  s.sense = sense;
  for (int32_t j = 0; j < n; ++j) {
    s.beg.push_back(static_cast<int64_t>(s.val.size()));
    int32_t c = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][j] != 0.0) {
        s.ind.push_back(static_cast<int32_t>(i));
        s.val.push_back(rows[i][j]);
        ++c;
      }
    s.cnt.push_back(c);
  }
  return s;
}

struct Finding {
  int32_t code;
  std::vector<double> data;
};

// A handler that records the findings instead of printing them.
struct Recorder {
  std::vector<Finding> found;
  static int handle(ZLVENV *, const ModelIssue *issue, void *h) {
    auto *r = static_cast<Recorder *>(h);
    Finding f{issue->code, {}};
    const int c = issue->code;
    if ((c >= 1001 && c <= 1030) || (c >= 1043 && c <= 1046) || (c >= 1058 && c != 1061)) {
      const auto *d = static_cast<const ModelIssueValue *>(issue->data);
      if (d != nullptr) f.data = {double(d->a), double(d->b), double(d->c), d->threshold, d->value};
    } else if (c == 1036) {
      const auto *d = static_cast<const ModelIssueSingle *>(issue->data);
      f.data = {double(d->numerator), double(d->denominator), double(d->variable),
                double(d->constraint), double(d->kind)};
    } else if (c == 1047) {
      const auto *d = static_cast<const ModelIssueFraction *>(issue->data);
      f.data = {double(d->whole), double(d->numerator), double(d->denominator), double(d->row)};
    } else if (c == 1040 || c == 1041) {
      const auto *d = static_cast<const ModelIssueRowColumn *>(issue->data);
      f.data = {double(d->row), double(d->column), d->value};
    } else if (c == 1042) {
      const auto *d = static_cast<const ModelIssueLink *>(issue->data);
      f.data = {double(d->row), double(d->binary), double(d->other), d->ratio};
    } else if (c == 1048) {
      const auto *d = static_cast<const ModelIssueRange *>(issue->data);
      f.data = {double(d->row), d->largest, d->smallest};
    } else if (c == 1039) {
      const auto *d = static_cast<const ModelIssueChain *>(issue->data);
      f.data = {double(d->length), double(d->first), double(d->second), double(d->last)};
    } else if (c == 1053) {
      const auto *d = static_cast<const ModelIssueQuadPair *>(issue->data);
      f.data = {double(d->q), double(d->a), double(d->b), double(d->c), double(d->d)};
    } else if (c >= 1033 && c <= 1035) {
      const auto *d = static_cast<const ModelIssueKappa *>(issue->data);
      f.data = {double(d->count), double(d->total), d->threshold};
    } else if (c >= 1049 && c <= 1061) {
      const auto *d = static_cast<const ModelIssuePair *>(issue->data);
      f.data = {double(d->owner), double(d->first), double(d->second)};
    }
    r->found.push_back(f);
    return 0;
  }
  std::vector<int32_t> codes() const {
    std::vector<int32_t> c;
    for (const Finding &f : found) c.push_back(f.code);
    return c;
  }
};

class ModelAssist : public LoadTest {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    ASSERT_EQ(ZLVsetintparam(handle, 1056, 2), 0);
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    LoadTest::TearDown();
  }
  // Runs the before-hook with findings recorded.
  std::vector<Finding> findings(const ModelSpec &s) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    lp = build(s);
    return hook();
  }
  // Runs the before-hook on the problem as it stands, findings recorded.
  std::vector<Finding> hook() {
    Recorder r;
    callback_setmodelasstfunc(env, Recorder::handle, &r);
    EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
    callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
    return r.found;
  }
  // Runs the after-hook on the problem as it stands, findings recorded.
  std::vector<Finding> after_hook() {
    Recorder r;
    callback_setmodelasstfunc(env, Recorder::handle, &r);
    EXPECT_EQ(zlvmodelasst_after_optimize(env, lp), 0);
    callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
    return r.found;
  }
  std::vector<int32_t> codes(const ModelSpec &s) {
    std::vector<int32_t> c;
    for (const Finding &f : findings(s)) c.push_back(f.code);
    return c;
  }
  ZLVLP *lp = nullptr;
  volatile int stop_flag = 0;
};

TEST_F(ModelAssist, InactiveBelowTwoAndWithoutHandler) {
  ModelSpec s = row_model({1e-14, 1e-14});
  for (int v : {0, 1}) {
    ASSERT_EQ(ZLVsetintparam(handle, 1056, v), 0);
    EXPECT_TRUE(codes(s).empty()) << v;
  }
  ASSERT_EQ(ZLVsetintparam(handle, 1056, 2), 0);
  EXPECT_EQ(zlvmodelasst_is_active(env), 1);
  callback_setmodelasstfunc(env, nullptr, nullptr);
  EXPECT_EQ(zlvmodelasst_is_active(env), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  EXPECT_EQ(zlvmodelasst_is_active(env), 1);
}

TEST_F(ModelAssist, TwoObjectivesUseTheMultiObjectiveCodes) {
  ModelSpec s = row_model({1.0, 1.0});
  s.obj = {1e-7, 1e21};
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int ind[2] = {0, 1};
  const double val[2] = {1e-14, 2.0};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 2, ind, val, 0, 1, 0, 0, 0, nullptr), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  // Objective 0 too: tolerance, then large; objective 1: small and tolerance.
  const std::vector<int32_t> want = {1060, 1058, 1059, 1060};
  EXPECT_EQ(r.codes(), want);
  ASSERT_EQ(r.found.size(), 4u);
  EXPECT_EQ(r.found[2].data[1], 1.0);  // b is the objective index
  EXPECT_EQ(r.found[2].data[2], 0.0);  // c the column
}

TEST_F(ModelAssist, IndicatorAndPiecewiseLinearValues) {
  ModelSpec s = row_model({1.0, 1.0, 1.0});
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  const int ind[2] = {1, 2};
  const double val[2] = {1e21, 1e-14};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 2, 1e-14, 'L', ind, val, nullptr), 0);
  // Slope 2e6 before the first breakpoint: one warning for the constraint.
  const double x[3] = {0, 1, 1}, y[3] = {0, 0, 1e-9};
  ASSERT_EQ(ZLVaddpwl(handle, lp, 2, 1, 2e6, 3e6, 3, x, y, nullptr), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  const std::vector<int32_t> want = {1022, 1019, 1020, 1064};
  EXPECT_EQ(r.codes(), want);
}

// Many piecewise-linear constraints: each gets its warning and the check
// does not run out of work space.
TEST_F(ModelAssist, EveryPiecewiseLinearConstraintIsExamined) {
  lp = build(row_model({1.0, 1.0, 1.0}));
  ASSERT_NE(lp, nullptr);
  const double x[2] = {0, 1}, y[2] = {0, 1};
  constexpr int kCount = 40;
  for (int p = 0; p < kCount; ++p)
    ASSERT_EQ(ZLVaddpwl(handle, lp, 2, 1, 2e6, 0.0, 2, x, y, nullptr), 0);
  const std::vector<Finding> f = hook();
  ASSERT_EQ(f.size(), size_t{kCount});
  for (int p = 0; p < kCount; ++p) {
    EXPECT_EQ(f[p].code, 1064);
    EXPECT_EQ(f[p].data[1], double(p));
  }
}

TEST_F(ModelAssist, QuadraticObjectiveValues) {
  ModelSpec s = row_model({1.0, 1.0, 1.0});
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  // Column 0: a large diagonal; columns 1 and 2 share a tiny cross term;
  // column 2's diagonal is only below EPOPT.
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 2}, ind[4] = {0, 2, 1, 2};
  const double val[4] = {1e21, 1e-14, 1e-14, 1e-8};
  ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, ind, val), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  const std::vector<int32_t> want = {1011, 1012, 1046, 1012, 1046, 1046};
  EXPECT_EQ(r.codes(), want);
  ASSERT_FALSE(r.found.empty());
  EXPECT_EQ(r.found[0].data[1], 0.0);  // b is the column
  EXPECT_EQ(r.found[0].data[2], 0.0);  // c the row of Q
}

TEST_F(ModelAssist, QuadraticObjectiveInSinglePrecision) {
  ModelSpec s = row_model({1.0, 1.0, 1.0});
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  // Column 1's diagonal holds 1/3 rounded to single precision.
  const int beg[3] = {0, 0, 1}, cnt[3] = {0, 1, 0}, ind[1] = {1};
  const double val[1] = {2.0 + double(float(1.0 / 3.0))};
  ASSERT_EQ(ZLVcopyquad(handle, lp, beg, cnt, ind, val), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  std::vector<Finding> single;
  for (const Finding &f : r.found)
    if (f.code == 1036) single.push_back(f);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].data, (std::vector<double>{1, 3, 1, -1, 11}));
}

TEST_F(ModelAssist, QuadraticConstraintValues) {
  ModelSpec s = row_model({1.0, 1.0, 1.0});
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  // A large right-hand side, a tiny linear term on column 2, a large cross
  // term (2, 1) and 1/7 in single precision on the square of column 0.
  const int li[1] = {2}, qr[2] = {0, 2}, qc[2] = {0, 1};
  const double lv[1] = {1e-14}, qv[2] = {double(float(1.0 / 7.0)), 1e21};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 1, 2, 1e21, 'L', li, lv, qr, qc, qv, nullptr), 0);
  std::vector<Finding> qcon, single;
  for (const Finding &f : hook()) {
    if (f.code >= 1013 && f.code <= 1018) qcon.push_back(f);
    if (f.code == 1036) single.push_back(f);
  }
  ASSERT_EQ(qcon.size(), 3u);
  EXPECT_EQ(qcon[0].code, 1013);
  EXPECT_EQ(qcon[1].code, 1016);
  EXPECT_EQ(qcon[1].data[2], 2.0);  // the linear term's column
  EXPECT_EQ(qcon[2].code, 1017);
  EXPECT_EQ(std::vector<double>(qcon[2].data.begin(), qcon[2].data.begin() + 3),
            (std::vector<double>{0, 2, 1}));  // constraint, row and column variable
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].data, (std::vector<double>{1, 7, 0, 0, 8}));
}

// Quadratic constraints are named by their own names in printed warnings.
TEST_F(ModelAssist, QuadraticConstraintsAreNamed) {
  ModelSpec s = row_model({1.0, 1.0});
  s.colnames = {"x", "y"};
  s.rownames = {"r"};
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  const int qr[1] = {0}, qc[1] = {1};
  const double qv[1] = {1.0};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 1, 1e21, 'L', nullptr, nullptr, qr, qc, qv, "cap"), 0);
  warnings.lines.clear();
  ASSERT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  const std::vector<std::string> want = {
      "ZELVO Warning  1013: Detected righthand side >= ZLV_INFBOUND at quadratic constraint "
      "'cap'.\n"};
  EXPECT_EQ(warnings.lines, want);
}

TEST_F(ModelAssist, ValueClassification) {
  // Bounds: exactly +-1e20 on the infinite side are silent, on the other
  // side large.
  ModelSpec s = row_model({1.0, 1.0, 1.0});
  s.lb = {-1e20, 1e20, 0.0};
  s.ub = {1e20, 1e20, -1e20};
  std::vector<int32_t> want = {1003, 1005};
  EXPECT_EQ(codes(s), want);
  // A tiny right-hand side: small number then tolerance; a tiny objective
  // coefficient above the small threshold: tolerance only.
  s = row_model({1.0});
  s.rhs = {5e-14};
  s.obj = {1e-7};
  want = {1044, 1008, 1043};
  EXPECT_EQ(codes(s), want);
  // A matrix entry against max(EPRHS, EPOPT).
  s = row_model({2e-9});
  EXPECT_EQ(codes(s), std::vector<int32_t>{1045});
  ASSERT_EQ(ZLVsetdblparam(handle, 1014, 1e-9), 0);
  ASSERT_EQ(ZLVsetdblparam(handle, 1016, 1e-9), 0);
  EXPECT_TRUE(codes(s).empty());
  // 1e20 is large, 1e-13 small; 0 is never reported.
  s = row_model({1e20, 1e-13, 0.5});
  s.obj = {0.0, 0.0, 0.0};
  want = {1009, 1010, 1045, 1048};  // the row's range is wide too
  std::vector<Finding> f = findings(s);
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(Recorder{f}.codes(), want);
  EXPECT_EQ(f[0].code, 1009);
  EXPECT_EQ(f[0].data[1], 0);  // row
  EXPECT_EQ(f[1].data[2], 1);  // column
  EXPECT_EQ(f[1].data[3], 1e-13);
}

// After an LP solve only the most severe class of the basis's condition
// number is reported, once, with count and total 1.
TEST_F(ModelAssist, BasisConditionAfterAnLpSolve) {
  // Unscaled and unpresolved, the solved basis is the whole matrix: a
  // column at one of its far bounds leaves its row violated.
  ASSERT_EQ(ZLVsetintparam(handle, 1030, 0), 0);
  ASSERT_EQ(ZLVsetintparam(handle, 1034, -1), 0);
  const struct {
    std::vector<std::vector<double>> rows;
    std::vector<double> rhs;
    int32_t code;  // 0: nothing
    double threshold;
  } cases[] = {
      {{{1.0, 1.0}, {1.0, 1.01}}, {2.0, 2.001}, 0, 0.0},           // about 400
      {{{1.0, 1.0}, {1.0, 1.0 + 1e-9}}, {2.0, 2.001}, 1033, 1e7},  // about 4e9
      {{{100.0, 0.0}, {0.0, 1e-9}}, {100.0, 1e-9}, 1034, 1e10},    // 1e11
      {{{1e6, 0.0}, {0.0, 1e-9}}, {1e6, 1e-9}, 1035, 1e14},        // 1e15
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    ModelSpec s = dense_model(c.rows, "EE", c.rhs, 2);
    s.lb = {-1e12, -1e12};
    s.ub = {1e12, 1e12};
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    lp = build(s);
    ASSERT_EQ(ZLVsetintparam(handle, 1056, 0), 0);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 1056, 2), 0);
    const std::vector<Finding> found = after_hook();
    if (c.code == 0) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, c.code);
    EXPECT_EQ(found[0].data, (std::vector<double>{1.0, 1.0, c.threshold}));
  }
}

// A MIP stopped within the default relative gap: 1037 when only the offset
// brings it inside, 1038 when the gap is above a tenth of the tolerance;
// nothing under a gap tolerance of its own.
TEST_F(ModelAssist, GapToleranceAfterAMipSolve) {
  ASSERT_EQ(ZLVsetintparam(handle, 1030, 0), 0);
  const struct {
    double xcost, wcost, offset, epgap;
    int32_t code;  // 0: nothing
  } cases[] = {{0.5, 0.0, 1e5, -1.0, 1037}, {0.5, 1e5, 0.0, -1.0, 1038},
               {0.5, 1e5, 0.0, 1e-3, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    // x integer in [0, 10], x >= 0.5, w fixed at 1: the search stops at its
    // first incumbent (x = 10), 5 above the bound 1e5.
    ModelSpec s = dense_model({{1.0, 0.0}}, "G", {0.5}, 2);
    s.obj = {c.xcost, c.wcost};
    s.lb = {0.0, 1.0};
    s.ub = {10.0, 1.0};
    s.ctype = "IC";
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    lp = build(s);
    ASSERT_EQ(ZLVchgobjoffset(handle, lp, c.offset), 0);
    if (c.epgap > 0) {
      ASSERT_EQ(ZLVsetdblparam(handle, 2009, c.epgap), 0);
    }
    ASSERT_EQ(ZLVsetintparam(handle, 1056, 0), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    ASSERT_EQ(ZLVsetintparam(handle, 1056, 2), 0);
    const std::vector<Finding> found = after_hook();
    ZLVsetdblparam(handle, 2009, 1e-4);
    if (c.code == 0) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, c.code);
  }
}

TEST_F(ModelAssist, PrintedWarningsAndTheirLimit) {
  ModelSpec s = row_model(std::vector<double>(15, 1.0));
  s.obj.assign(15, 1e-14);
  lp = build(s);
  for (int call = 0; call < 2; ++call) {
    warnings.lines.clear();
    ASSERT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
    int w1002 = 0, w1044 = 0, too_many = 0, names = 0;
    for (const std::string &l : warnings.lines) {
      w1002 += l.rfind("ZELVO Warning  1002: Detected objective coefficient <= ZLV_MINBOUND at variable ", 0) == 0;
      w1044 += l.rfind("ZELVO Warning  1044: Detected objective coefficient <= the value of ZLV_PARAM_EPOPT at variable ", 0) == 0;
      too_many += l.find("Too many warnings of this type have been detected.  All further warnings of "
                         "this type will be ignored.\n") != std::string::npos;
      names += l == "Warning: No variable names specified; indices start at 0.\n";
    }
    EXPECT_EQ(w1002, 10);
    EXPECT_EQ(w1044, 10);
    EXPECT_EQ(too_many, 2);
    EXPECT_EQ(names, 1);
    EXPECT_EQ(warnings.lines.front(), "Warning: No variable names specified; indices start at 0.\n");
    EXPECT_EQ(warnings.lines[1], "ZELVO Warning  1002: Detected objective coefficient <= "
                                 "ZLV_MINBOUND at variable 0.\n");
  }
  ASSERT_EQ(ZLVsetlongparam(handle, 1157, 0), 0);
  warnings.lines.clear();
  ASSERT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  EXPECT_TRUE(warnings.lines.empty());
}

TEST_F(ModelAssist, LabelsWithNamesAndLongNames) {
  ModelSpec s = row_model({1e-14});
  s.obj = {1.0};
  s.colnames = {"x"};
  std::string longname;
  for (int k = 0; k < 150; ++k) longname += "\xc3\xa9";  // 300 bytes of two-byte characters
  s.rownames = {longname};
  lp = build(s);
  env->modelasst->problem = lp;
  char label[kModelAsstLabelSize];
  zlvmodelasst_object_label(env, lp, env->modelasst, MODEL_OBJ_CONSTRAINT, 0, label);
  const std::string lab = label;
  ASSERT_EQ(lab.rfind("constraint 0 \xc3\xa9", 0), 0u);
  EXPECT_LE(lab.size(), 255u);
  EXPECT_GE(lab.size(), 250u);
  EXPECT_EQ(lab.substr(lab.size() - 3), "...");
  // The cut falls on a character start.
  EXPECT_EQ((lab.size() - std::string("constraint 0 ").size() - 3) % 2, 0u);
  zlvmodelasst_variable_label(env, lp, env->modelasst, 0, 0, label);
  EXPECT_STREQ(label, "'x'");
  // A printed line names both objects; no missing-names line is needed.
  ASSERT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  ASSERT_EQ(warnings.lines.size(), 2u);  // small number, then below the tolerances
  const std::string &l = warnings.lines[0];
  EXPECT_EQ(l.rfind("ZELVO Warning  1010: Detected nonzero <= ZLV_MINBOUND at constraint 0 ", 0), 0u);
  EXPECT_EQ(l.substr(l.size() - 19), "..., variable 'x'.\n");
}

struct CallbackLog {
  std::vector<std::pair<int, std::string>> got;
  int answer = 0;
  static int fn(int code, const char *text, void *h) {
    auto *c = static_cast<CallbackLog *>(h);
    c->got.emplace_back(code, text);
    return c->answer;
  }
};

TEST_F(ModelAssist, CallbackTakesTheLineAndCanFail) {
  ModelSpec s = row_model({1.0});
  s.rhs = {1e-14};
  s.rownames = {"cap"};
  s.colnames = {"x"};
  lp = build(s);
  CallbackLog log;
  ASSERT_EQ(ZLVmodelasstcallbacksetfunc(handle, lp, CallbackLog::fn, &log), 0);
  ASSERT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  ASSERT_EQ(log.got.size(), 2u);
  EXPECT_EQ(log.got[0].first, 1008);
  EXPECT_EQ(log.got[0].second,
            "ZELVO Warning  1008: Detected righthand side <= ZLV_MINBOUND at constraint 'cap'.\n");
  EXPECT_TRUE(warnings.lines.empty());
  log.answer = 1;
  log.got.clear();
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 1006);
  EXPECT_EQ(log.got.size(), 1u);
  // A stop request seen after a callback ends the check and sets the status.
  log.answer = 0;
  log.got.clear();
  ASSERT_EQ(ZLVsetterminate(handle, &stop_flag), 0);
  stop_flag = 1;
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  EXPECT_EQ(log.got.size(), 1u);
  EXPECT_EQ(lp->solstat, 13);
  // After an optimisation the stop ends the checks but leaves the status.
  lp->solstat = 1;
  env->modelasst->after = 1;
  EXPECT_EQ(zlvmodelasst_deliver(env, lp, 1008, env->chnl_warning, "%s", "line\n"), 9037);
  EXPECT_EQ(lp->solstat, 1);
  ZLVsetterminate(handle, nullptr);
}

// A stop seen before a mixed-integer solve: aborted with an integer solution
// when an earlier search left one, without one otherwise.
TEST_F(ModelAssist, StopBeforeMixedIntegerSolve) {
  ModelSpec s = row_model({1.0, 2.0}, 2.0);
  s.obj = {-1.0, -1.0};
  s.ub = {1.0, 1.0};
  s.ctype = "BB";
  s.rhs = {1e-14};
  CallbackLog log;
  for (bool solved : {false, true}) {
    if (lp != nullptr) ZLVfreeprob(handle, &lp);
    lp = build(s);
    ASSERT_NE(lp, nullptr);
    if (solved) {
      ASSERT_EQ(ZLVsetintparam(handle, 1056, 0), 0);
      ASSERT_EQ(ZLVmipopt(handle, lp), 0);
      ASSERT_EQ(ZLVsetintparam(handle, 1056, 2), 0);
    }
    ASSERT_EQ(ZLVmodelasstcallbacksetfunc(handle, lp, CallbackLog::fn, &log), 0);
    ASSERT_EQ(ZLVsetterminate(handle, &stop_flag), 0);
    stop_flag = 1;
    EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
    EXPECT_EQ(lp->solstat, solved ? 113 : 114);
    stop_flag = 0;
    ZLVsetterminate(handle, nullptr);
  }
}

TEST(SingleFractions, TableAndMatches) {
  int32_t n = 0;
  const SingleFraction *t = zlvcheck_single_fractions(&n);
  ASSERT_EQ(n, 2979);
  EXPECT_EQ(t[0].numerator, 1);
  EXPECT_EQ(t[0].denominator, 100);
  EXPECT_EQ(t[n - 1].numerator, 99);
  EXPECT_EQ(t[n - 1].denominator, 100);
  const SingleFraction *m = zlvcheck_single_precision_match(static_cast<double>(1.0f / 3.0f));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->numerator, 1);
  EXPECT_EQ(m->denominator, 3);
  EXPECT_EQ(zlvcheck_single_precision_match(2.0 + static_cast<double>(2.0f / 7.0f))->denominator, 7);
  for (double v : {1.0 / 3.0, 0.5, static_cast<double>(1.0f / 99.0f), 0.0, 3.0})
    EXPECT_EQ(zlvcheck_single_precision_match(v), nullptr) << v;
}

TEST_F(ModelAssist, CoefficientStructure) {
  // Single precision in the matrix.
  ModelSpec s = row_model({static_cast<double>(1.0f / 3.0f)});
  std::vector<Finding> f = findings(s);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1036);
  EXPECT_EQ(f[0].data, (std::vector<double>{1, 3, 0, 0, 4}));
  // Fractions: thirds scale by 3/1; halves and quarters are not listed;
  // an integral entry with an unrecognised fraction gives nothing.
  f = findings(row_model({1.0 / 3.0, 2.0 / 3.0}));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1047);
  EXPECT_EQ(f[0].data, (std::vector<double>{3, 0, 0, 0}));
  EXPECT_TRUE(codes(row_model({0.5, 0.25})).empty());
  EXPECT_TRUE(codes(row_model({1.5, 2.0})).empty());
  EXPECT_TRUE(codes(row_model({78.0 / 79.0})).empty());
  // With an integral entry the scale is B/1; when the numerators' common
  // multiple passes 1000 the denominators' one (Y/1) is given instead.
  const struct {
    std::vector<double> row;
    std::vector<double> want;
  } scales[] = {{{1.0 / 3.0, 2.0}, {0, 3, 1, 0}},
                {{10.0 + 1.0 / 3.0, 40.0 + 1.0 / 7.0}, {0, 21, 1, 0}}};
  for (const auto &c : scales) {
    f = findings(row_model(c.row, 1000.0));
    ASSERT_EQ(f.size(), 1u) << c.row[0];
    EXPECT_EQ(f[0].code, 1047);
    EXPECT_EQ(f[0].data, c.want);
  }
  // Wide range: 2e8 apart; a fixed column does not count.
  f = findings(row_model({1e-4, 2e4}));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1048);
  s = row_model({1e-4, 2e4});
  s.lb[0] = s.ub[0] = 3.0;
  EXPECT_TRUE(codes(s).empty());
}

TEST_F(ModelAssist, BigM) {
  // x - 1e6 b <= 0 with 0 <= x <= 10, b binary.
  ModelSpec s = dense_model({{1.0, -1e6}}, "L", {0.0}, 2);
  s.ub = {10.0, 1.0};
  s.ctype = "CB";
  std::vector<Finding> f = findings(s);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1041);
  EXPECT_EQ(f[0].data, (std::vector<double>{0, 1, 1e6}));
  s.ub = {1e7, 1.0};
  f = findings(s);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1042);
  EXPECT_EQ(f[0].data, (std::vector<double>{0, 1, 0, 1e6}));
  // 1e5 b - x >= 0 with x unbounded above: skipped by the first pass.
  s = dense_model({{1e5, -1.0}}, "G", {0.0}, 2);
  s.ub = {1.0, 1e20};
  s.ctype = "BC";
  f = findings(s);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1042);
  EXPECT_EQ(f[0].data[3], 1e5);
  // Largest binary coefficient dwarfing the rest of an equality row.
  s = dense_model({{5000.0, 2.0, 1.0}}, "E", {1.0}, 3);
  s.ctype = "BBC";
  f = findings(s);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1040);
  EXPECT_EQ(f[0].data, (std::vector<double>{0, 0, 2500}));
}

TEST_F(ModelAssist, AlmostEqualCoefficients) {
  EXPECT_EQ(codes(row_model({2.0, 2.0 + 5e-11})), std::vector<int32_t>{1049});
  EXPECT_TRUE(codes(row_model({2.0, 2.0})).empty());
  EXPECT_EQ(codes(row_model({2.0, -(2.0 + 5e-11)})), std::vector<int32_t>{1049});
  EXPECT_EQ(codes(row_model({1.0, 1.0 + 4e-11, 1.0 + 8e-11})),
            (std::vector<int32_t>{1049, 1049}));
  ModelSpec s = dense_model({{1.0, 0.0}, {0.0, 1.0}}, "LL", {5.0 + 1e-11, 5.0}, 2);
  std::vector<Finding> f = findings(s);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1056);
  EXPECT_EQ(f[0].data, (std::vector<double>{-1, 0, 1}));
}

// Quadratic constraints: almost-equal linear terms, then quadratic terms
// that share a row variable and terms that share a column variable.
TEST_F(ModelAssist, AlmostEqualCoefficientsOfQuadraticConstraints) {
  lp = build(row_model({1.0, 1.0, 1.0}));
  ASSERT_NE(lp, nullptr);
  const int li[2] = {0, 1}, qr[3] = {1, 1, 2}, qc[3] = {0, 1, 0};
  const double lv[2] = {2.0, 2.0 + 5e-11}, qv[3] = {3.0, 3.0 + 5e-11, 3.0 + 2e-11};
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 2, 3, 10.0, 'L', li, lv, qr, qc, qv, nullptr), 0);
  std::vector<Finding> f;
  for (const Finding &x : hook())
    if (x.code == 1052 || x.code == 1053) f.push_back(x);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].code, 1052);
  EXPECT_EQ(f[0].data, (std::vector<double>{0, 0, 1}));
  EXPECT_EQ(f[1].code, 1053);
  EXPECT_EQ(f[1].data, (std::vector<double>{0, 1, 1, 0, 1}));  // (1, 0) and (1, 1)
  EXPECT_EQ(f[2].code, 1053);
  EXPECT_EQ(f[2].data, (std::vector<double>{0, 1, 2, 0, 0}));  // (1, 0) and (2, 0)
}

// Lazy constraints and user cuts: right-hand sides, then terms, in the
// range check; their rows in the almost-equal check.
TEST_F(ModelAssist, LazyConstraintsAndUserCuts) {
  lp = build(row_model({1.0, 1.0, 1.0}));
  ASSERT_NE(lp, nullptr);
  const int beg[1] = {0}, lind[1] = {1}, uind[2] = {0, 2};
  const double lval[1] = {1e21}, lrhs[1] = {1e-14}, uval[2] = {2.0, 2.0 + 5e-11}, urhs[1] = {1e21};
  const char sense[1] = {'L'};
  ASSERT_EQ(ZLVaddlazyconstraints(handle, lp, 1, 1, lrhs, sense, beg, lind, lval, nullptr), 0);
  ASSERT_EQ(ZLVaddusercuts(handle, lp, 1, 2, urhs, sense, beg, uind, uval, nullptr), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  const std::vector<int32_t> want = {1026, 1023, 1029, 1055};
  EXPECT_EQ(r.codes(), want);
}

// Further objectives and indicator constraints take part in the
// almost-equal and single-precision checks, after the problem's own data.
TEST_F(ModelAssist, ObjectiveSetAndIndicatorsInCoefficientChecks) {
  const double third = static_cast<double>(1.0f / 3.0f);
  ModelSpec s = row_model({1.0, 2.0, 4.0});
  s.obj = {1.0, 2.0, 3.0};
  lp = build(s);
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int ind[3] = {0, 1, 2};
  const double obj1[3] = {5.0, 5.0 + 5e-11, third};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 3, ind, obj1, 0, 1, 0, 0, 0, nullptr), 0);
  const double ival[2] = {7.0, 7.0 + 5e-11};
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 2, 1.0 + third, 'L', ind + 1, ival, nullptr), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  std::vector<Finding> single, pairs;
  for (const Finding &f : r.found) {
    if (f.code == 1036) single.push_back(f);
    if (f.code == 1061 || f.code == 1051) pairs.push_back(f);
  }
  // Objective 1's column 2 (kind 12, objective index in the constraint
  // field), then the indicator's right-hand side (kind 9).
  ASSERT_EQ(single.size(), 2u);
  EXPECT_EQ(single[0].data, (std::vector<double>{1, 3, 2, 1, 12}));
  EXPECT_EQ(single[1].data, (std::vector<double>{1, 3, -1, 0, 9}));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].code, 1061);
  EXPECT_EQ(pairs[0].data, (std::vector<double>{1, 0, 1}));
  EXPECT_EQ(pairs[1].code, 1051);
  EXPECT_EQ(pairs[1].data, (std::vector<double>{0, 1, 2}));
}

TEST_F(ModelAssist, SymmetryBreakingChains) {
  auto chain = [](int32_t len) {
    std::vector<std::vector<double>> rows;
    for (int32_t i = 0; i < len; ++i) {
      std::vector<double> r(len + 1, 0.0);
      r[i] = 1.0;
      r[i + 1] = -1.0;
      rows.push_back(r);
    }
    ModelSpec s = dense_model(rows, std::string(len, 'G'), std::vector<double>(len, 0.0), len + 1);
    s.ctype = std::string(len + 1, 'B');
    return s;
  };
  std::vector<Finding> f = findings(chain(4));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].code, 1039);
  EXPECT_EQ(f[0].data, (std::vector<double>{4, 0, 1, 4}));
  EXPECT_TRUE(codes(chain(3)).empty());

  // Variants of the length-4 chain: the expected chain data, empty when none.
  struct Case {
    const char *what;
    ModelSpec model;
    std::vector<double> chain;
  };
  std::vector<Case> cases;
  {
    // x_i - x_{i+1} <= 0 reads x_{i+1} >= x_i: the chain runs backwards.
    ModelSpec s = chain(4);
    s.sense = "LLLL";
    cases.push_back({"less-equal rows", s, {4, 4, 3, 0}});
  }
  {
    ModelSpec s = chain(4);
    s.rhs[0] = 0.5;
    cases.push_back({"nonzero right-hand side", s, {}});
  }
  {
    ModelSpec s = chain(4);
    s.ctype[2] = 'I';
    cases.push_back({"general integer", s, {}});
  }
  {
    // A lone x_5 >= x_4 would reach x_4 in one step; it is dropped first.
    std::vector<std::vector<double>> rows;
    for (int32_t i = 0; i < 4; ++i) {
      std::vector<double> r(6, 0.0);
      r[i] = 1.0;
      r[i + 1] = -1.0;
      rows.push_back(r);
    }
    rows.push_back({0, 0, 0, 0, -1, 1});
    ModelSpec s = dense_model(rows, "GGGGG", std::vector<double>(5, 0.0), 6);
    s.ctype = std::string(6, 'B');
    cases.push_back({"isolated shortcut", s, {4, 0, 1, 4}});
  }
  for (const Case &c : cases) {
    std::vector<double> got;
    for (const Finding &x : findings(c.model))
      if (x.code == 1039) got = x.data;
    EXPECT_EQ(got, c.chain) << c.what;
  }
}

TEST_F(ModelAssist, ObjectiveStructure) {
  auto objective = [](std::vector<double> c) {
    ModelSpec s = row_model(std::vector<double>(c.size(), 1.0), 100.0);
    for (size_t j = 0; j < c.size(); ++j) s.val[j] = 1.0 + j;  // distinct row values
    s.obj = c;
    return s;
  };
  EXPECT_EQ(codes(objective({1, 2, 3, 1e6})), std::vector<int32_t>{1062});
  EXPECT_TRUE(codes(objective({1, 5, 50})).empty());
  EXPECT_EQ(codes(objective({1, 5, -50})), std::vector<int32_t>{1063});
  EXPECT_EQ(codes(objective({7, 7, 30})), std::vector<int32_t>{1062});
  EXPECT_TRUE(codes(objective({4, 4, 4})).empty());
  // A problem that already has several objectives is left alone.
  if (lp != nullptr) ZLVfreeprob(handle, &lp);
  lp = build(objective({1, 2, -3, 1e6}));
  ASSERT_NE(lp, nullptr);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  Recorder r;
  callback_setmodelasstfunc(env, Recorder::handle, &r);
  EXPECT_EQ(zlvmodelasst_before_optimize(env, lp), 0);
  callback_setmodelasstfunc(env, zlvmodelasst_print_warning, env->modelasst);
  for (int32_t c : r.codes()) EXPECT_TRUE(c != 1062 && c != 1063) << c;
}

}  // namespace
