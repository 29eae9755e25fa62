// File and extension bodies on a problem of a fixed type: the readers that
// work on the problem holding the data read into the fixed form, the
// bodies with a single-problem test refuse it; the argument checks the
// frames run first; the I/O devices of the wider widths.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "apitest.h"
#include "zelvo/model/load.h"

namespace {

class FixedForms : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    int s = 0;
    lp = ZLVcreateprob(env, &s, "mip");
    ASSERT_NE(lp, nullptr);
    // max x0 + 2 x1 subject to x0 + x1 <= 3.5, x0 integer in [0, 3].
    const double obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {3, 3};
    const char types[] = "IC";
    char c0[] = "x0", c1[] = "x1", r0[] = "r0";
    char *cols[] = {c0, c1}, *rows[] = {r0};
    ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, types, cols), 0);
    const double rhs = 3.5;
    const ZLVNNZ beg = 0;
    const int ind[] = {0, 1};
    const double val[] = {1, 1};
    const char sense = 'L';
    ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, rows), 0);
    ZLVchgobjsen(env, lp, -1);
    char dir[] = "/tmp/fixedformsXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    tmp = dir;
  }
  void TearDown() override {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    for (const char *f : {"/b.bas", "/s.sol"}) std::remove((tmp + f).c_str());
    rmdir(tmp.c_str());
    ApiTest::TearDown();
  }
  // Solves the MIP and turns the problem into its fixed type.
  void make_fixed() {
    ASSERT_EQ(ZLVmipopt(env, lp), 0) << errors.all();
    ASSERT_EQ(ZLVchgprobtype(env, lp, 3), 0) << errors.all();
    ASSERT_EQ(ZLVgetprobtype(env, lp), 3);
    ASSERT_EQ(ZLVlpopt(env, lp), 0) << errors.all();
  }
  ZLVLPptr lp = nullptr;
  std::string tmp;
};

// A start file is read only into a problem that is itself mixed-integer:
// the fixed type and an invalid handle both answer 3003.
TEST_F(FixedForms, StartFileReadNeedsAMixedIntegerHandle) {
  make_fixed();
  EXPECT_EQ(ZLVreadcopymipstarts(env, lp, "absent.mst"), 3003);
  EXPECT_EQ(ZLVreadcopymipstarts(env, nullptr, "absent.mst"), 3003);
}

TEST_F(FixedForms, BasisAndSolutionReadIntoTheFixedForm) {
  make_fixed();
  const std::string bas = tmp + "/b.bas", sol = tmp + "/s.sol";
  ASSERT_EQ(ZLVmbasewrite(env, lp, bas.c_str()), 0) << errors.all();
  ASSERT_EQ(ZLVsolwrite(env, lp, sol.c_str()), 0) << errors.all();
  EXPECT_EQ(ZLVreadcopybase(env, lp, bas.c_str()), 0) << errors.all();
  EXPECT_EQ(ZLVreadcopysol(env, lp, sol.c_str()), 0) << errors.all();
  EXPECT_EQ(ZLVreadcopystartinfo(env, lp, sol.c_str()), 0) << errors.all();
  // The fixed form warm-starts from what was read.
  ASSERT_EQ(ZLVlpopt(env, lp), 0) << errors.all();
  EXPECT_EQ(ZLVgetitcnt(env, lp), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 6.0);
  // The memory-block forms read into it as well.
  std::FILE *f = std::fopen(bas.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  EXPECT_EQ(ZLVEreadcopybase(env, lp, "b.bas", reinterpret_cast<const ZLVBYTE *>(text.data()),
                             ZLVLONG(text.size())),
            0)
      << errors.all();
  // A null name is refused before the problem is touched.
  EXPECT_EQ(ZLVreadcopybase(env, lp, nullptr), 1004);
}

TEST_F(FixedForms, SingleProblemTests) {
  make_fixed();
  ZLVIODEVptr dev = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &dev), 0);
  errors.lines.clear();
  EXPECT_EQ(ZLVEwriteprobdev(env, lp, "m.lp", dev, "LP"), 1023);
  EXPECT_EQ(errors.lines.size(), 1u);
  // The engine refuses the fixed form; the body reports nothing.
  errors.lines.clear();
  EXPECT_EQ(ZLVEaddabs(env, lp, 0, 1, nullptr), 1023);
  EXPECT_TRUE(errors.lines.empty());
  // Objectives are set on a single problem only; the attributes of a fixed
  // type's objective are those of its fixed form.
  const double nan = std::nan("");
  EXPECT_EQ(ZLVmultiobjsetobj(env, lp, 0, 0, nullptr, nullptr, nan, 2.0, -1, nan, nan, nullptr),
            1023);
  errors.lines.clear();
  EXPECT_EQ(ZLVmultiobjchgattribs(env, lp, 0, nan, 2.0, -1, nan, nan, nullptr), 0);
  EXPECT_TRUE(errors.lines.empty());
  double weight = 0;
  EXPECT_EQ(ZLVmultiobjgetobj(env, lp, 0, nullptr, 0, -1, nullptr, &weight, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(weight, 2.0);
  ZLVEiodeviceClose(&dev);
  int s = 0;
  ZLVLPptr plain = ZLVcreateprob(env, &s, "plain");
  EXPECT_EQ(ZLVEwriteprobdev(env, plain, "m.lp", nullptr, "LP"), 1004);
  ZLVfreeprob(env, &plain);
}

TEST_F(FixedForms, ExtensionReadAndGrabTakeTheHandle) {
  make_fixed();
  // Taking nodes reads the search of the handle itself: none are open.
  ZLVCNT nodes = -1;
  int cnt = 0, sur = 0, rows = 0, rsur = 0;
  ZLVNNZ nz = 0, nzsur = 0;
  EXPECT_EQ(ZLVEgrabnodes(env, lp, &nodes, nullptr, &cnt, nullptr, nullptr, nullptr, nullptr, 0, &sur, &rows,
                          nullptr, nullptr, nullptr, 0, &rsur, &nz, nullptr, nullptr, nullptr, 0, &nzsur, 0),
            0)
      << errors.all();
  EXPECT_EQ(nodes, 0);
  // A model read from memory replaces the fixed-type problem.
  const char text[] = "Maximize\n obj: x + y\nSubject To\n c: x + y <= 4\nBounds\n x <= 3\nEnd\n";
  ASSERT_EQ(ZLVEreadcopyprob(env, lp, "m.lp", reinterpret_cast<const ZLVBYTE *>(text), ZLVLONG(sizeof text - 1),
                             "LP"),
            0)
      << errors.all();
  EXPECT_EQ(ZLVgetprobtype(env, lp), 0);
  EXPECT_EQ(lp->fixed_form, nullptr);  // the old fixed form went with the old model
  ASSERT_EQ(ZLVlpopt(env, lp), 0) << errors.all();
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 4.0);
}

// The general-constraint count and deletion act on the handle itself, not
// on its fixed form (where the constraint is linearised away); no
// single-problem test refuses the deletion.
TEST_F(FixedForms, GeneralConstraintsOfTheHandle) {
  // x2 = |x1|, with x2 free of cost: the optimum stays 6.
  const double obj = 0, lb = 0, ub = 3;
  ASSERT_EQ(ZLVnewcols(env, lp, 1, &obj, &lb, &ub, "C", nullptr), 0);
  ASSERT_EQ(ZLVEaddabs(env, lp, 2, 1, "a"), 0) << errors.all();
  make_fixed();
  EXPECT_EQ(ZLVEgetnumgconstrs(env, lp, 7), 1);
  EXPECT_EQ(ZLVEgetnumgconstrs(env, lp->fixed_form, 7), 0);
  EXPECT_EQ(ZLVEdelgconstrs(env, lp, 7, 0, 0), 0) << errors.all();
  EXPECT_EQ(ZLVEgetnumgconstrs(env, lp, 7), 0);
  EXPECT_EQ(lp->fixed_form, nullptr);
}

TEST_F(FixedForms, PresolvedWriteTestsItsOffsetFirst) {
  Lines out;
  ASSERT_EQ(ZLVaddfuncdest(env, results, &out, Lines::collect), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0), 0);
  // Refused right after the problem check: no parameter listing yet.
  EXPECT_EQ(ZLVpreslvwrite(env, lp, (tmp + "/p.pre").c_str(), nullptr), 1004);
  EXPECT_TRUE(out.lines.empty()) << out.all();
  ZLVdelfuncdest(env, results, &out, Lines::collect);
}

// The fixed form of an MIQP keeps the quadratic objective: the problem
// reports type 8, its companion is a QP with the integer column fixed, and
// solving it gives the MIQP's objective. A quadratic constraint makes the
// fixed form a QCP and the type 13.
TEST_F(FixedForms, QuadraticPartsGoIntoTheFixedForm) {
  // min x0^2 - 3 x0 + x1 subject to x0 + x1 >= 2.5: x0 = 2, x1 = 0.5, -1.5.
  ZLVchgobjsen(env, lp, 1);
  const int cols[] = {0, 1};
  const double obj[] = {-3, 1};
  ASSERT_EQ(ZLVchgobj(env, lp, 2, cols, obj), 0);
  const int row = 0;
  const char sense = 'G';
  const double rhs = 2.5;
  ASSERT_EQ(ZLVchgsense(env, lp, 1, &row, &sense), 0);
  ASSERT_EQ(ZLVchgrhs(env, lp, 1, &row, &rhs), 0);
  ASSERT_EQ(ZLVchgqpcoef(env, lp, 0, 0, 2.0), 0);
  ASSERT_EQ(ZLVgetprobtype(env, lp), 7);
  ASSERT_EQ(ZLVmipopt(env, lp), 0) << errors.all();
  double mip = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &mip), 0);
  EXPECT_NEAR(mip, -1.5, 1e-6);
  ASSERT_EQ(ZLVchgprobtype(env, lp, 8), 0) << errors.all();
  EXPECT_EQ(ZLVgetprobtype(env, lp), 8);
  ASSERT_NE(lp->fixed_form, nullptr);
  EXPECT_EQ(lp->fixed_form->probtype, 5);
  EXPECT_NE(lp->fixed_form->qpdata, nullptr);
  EXPECT_EQ(lp->fixed_form->lpdata->lb[0], lp->fixed_form->lpdata->ub[0]);
  ASSERT_EQ(ZLVqpopt(env, lp), 0) << errors.all();
  double fixed = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &fixed), 0);
  EXPECT_NEAR(fixed, -1.5, 1e-6);
  // Back to the MIQP, then a quadratic constraint x1^2 <= 4.
  ASSERT_EQ(ZLVchgprobtype(env, lp, 7), 0) << errors.all();
  EXPECT_EQ(lp->fixed_form, nullptr);
  const int q = 1;
  const double qv = 1;
  ASSERT_EQ(ZLVaddqconstr(env, lp, 0, 1, 4.0, 'L', nullptr, nullptr, &q, &q, &qv, "q"), 0);
  ASSERT_EQ(ZLVgetprobtype(env, lp), 11);
  ASSERT_EQ(ZLVmipopt(env, lp), 0) << errors.all();
  ASSERT_EQ(ZLVchgprobtype(env, lp, 13), 0) << errors.all();
  EXPECT_EQ(ZLVgetprobtype(env, lp), 13);
  ASSERT_NE(lp->fixed_form, nullptr);
  EXPECT_EQ(lp->fixed_form->probtype, 10);
  EXPECT_NE(lp->fixed_form->qcdata, nullptr);
}

TEST_F(FixedForms, DevicesOfTheWiderWidths) {
  ZLVIODEVptr dev = nullptr;
  EXPECT_EQ(ZLVSEiodeviceOpenFile("/nonexistent/x", 3, &dev), 1003);
  EXPECT_EQ(ZLVLEiodeviceOpenFile("/nonexistent/x", 1, &dev), 1423);
  ASSERT_EQ(ZLVLEiodeviceOpenMemory("abc", 3, 1, &dev), 0);
  EXPECT_EQ(ZLVSEiodeviceMemoryLength(dev), 3);
  EXPECT_EQ(ZLVLEiodeviceMemoryData(dev), static_cast<const void *>(ZLVSEiodeviceMemoryData(dev)));
  EXPECT_EQ(ZLVSEiodeviceClose(&dev), 0);
  EXPECT_EQ(dev, nullptr);
  EXPECT_EQ(ZLVLEiodeviceClose(&dev), 0);
}

}  // namespace
