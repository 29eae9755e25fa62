// Several objectives through LP and MPS files: three objectives with
// priorities, weights, tolerances, offsets and names written and read back
// give the same answers to the queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "../model/chgfixture.h"
#include "zelvo/analysis/zlvmultiobj.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Plain copy of what the queries tell about one objective, so it can outlive the problem it was
// read from. coef has four entries, x0 to x3 by column name, whatever position each column holds
// in that problem.
struct Objective {
  std::vector<double> coef;
  double offset, weight, abstol, reltol;
  int priority;
  std::string name;
  bool operator==(const Objective &o) const {
    return coef == o.coef && offset == o.offset && weight == o.weight && abstol == o.abstol &&
           reltol == o.reltol && priority == o.priority && name == o.name;
  }
};

class MultiObjFileTest : public ChgTest, public ::testing::WithParamInterface<const char *> {
 protected:
  // The base part runs first, since it sets up the environment and problem that the tests use. The
  // process id keeps runs in parallel processes from sharing a file, and the test parameter
  // becomes the file extension. Reads and writes pass a null type, so the extension is what tells
  // the formats apart.
  void SetUp() override {
    ChgTest::SetUp();
    path = ::testing::TempDir() + "multiobj_" + std::to_string(::getpid()) + "." + GetParam();
  }
  void TearDown() override {
    // The result is ignored: a test that stopped before writing has no file to remove.
    std::remove(path.c_str());
    ChgTest::TearDown();
  }
  // Objectives of p with coefficients in the order of the columns x0..x3
  // (a reader numbers columns in the order it meets them).
  std::vector<Objective> objectives(ZLVLPptr p) {
    std::vector<Objective> v;
    const int n = ZLVgetnumobjs(handle, p);
    for (int k = 0; k < n; ++k) {
      Objective o;
      const int ncols = ZLVgetnumcols(handle, p);
      std::vector<double> c(size_t(ncols), 0);
      // EXPECT rather than ASSERT, because a fatal check cannot be used in a function that returns
      // a value. The column range is inclusive, hence ncols - 1.
      EXPECT_EQ(ZLVmultiobjgetobj(handle, p, k, c.data(), 0, ncols - 1, &o.offset, &o.weight,
                                  &o.priority, &o.abstol, &o.reltol),
                0);
      o.coef.assign(4, 0);
      for (int j = 0; j < 4; ++j) {
        // A failed lookup does not end the loop, so -1 must survive to the range test below; the
        // coefficient then stays 0. If x3 is met second on reading, at is 1 and c[1] lands in
        // coef[3].
        int at = -1;
        const std::string nm = "x" + std::to_string(j);
        EXPECT_EQ(ZLVgetcolindex(handle, p, nm.c_str(), &at), 0);
        if (at >= 0 && at < ncols) o.coef[size_t(j)] = c[size_t(at)];
      }
      char buf[64] = {};
      ZLVSIZE sur = 0;
      EXPECT_EQ(ZLVmultiobjgetname(handle, p, k, buf, sizeof buf, &sur), 0) << k;
      o.name = buf;
      v.push_back(o);
    }
    return v;
  }
  std::string path;
};

TEST_P(MultiObjFileTest, ThreeObjectivesRoundTrip) {
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 3), 0);
  const int i0[] = {0, 3};
  const double v0[] = {1.0, -2.5};
  // The numbers after the coefficients are offset 1.5, weight 1, priority 2, absolute tolerance 0
  // and relative tolerance 0.01.
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 0, 2, i0, v0, 1.5, 1.0, 2, 0.0, 0.01, "cost"), 0);
  const int i1[] = {1, 2};
  const double v1[] = {3.0, 0.25};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 2, i1, v1, -4.0, -1.0, 1, 1e-6, 0.0, "risk"), 0);
  const int i2[] = {3};
  const double v2[] = {7.0};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 2, 1, i2, v2, 0.0, 0.5, 1, 0.0, 0.5, "time"), 0);
  // The expected values come from the same queries as the later ones, so both sides pass through
  // the same name lookup.
  const std::vector<Objective> before = objectives(lp);
  ASSERT_EQ(before.size(), 3u);

  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors.all();
  int status = -1;
  ZLVLPptr copy = ZLVcreateprob(handle, &status, "copy");
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(ZLVreadcopyprob(handle, copy, path.c_str(), nullptr), 0) << errors.all();
  EXPECT_EQ(ZLVEismultiobj(handle, copy), 1);
  const std::vector<Objective> after = objectives(copy);
  // Fatal, since the loop below indexes after with the positions of before.
  ASSERT_EQ(after.size(), before.size());
  // Comparisons are exact: 0.01 and 1e-6 have no exact binary form, so the file must carry enough
  // digits to give back the same double.
  for (size_t k = 0; k < before.size(); ++k) {
    EXPECT_EQ(after[k].coef, before[k].coef) << k;
    EXPECT_EQ(after[k].offset, before[k].offset) << k;
    EXPECT_EQ(after[k].weight, before[k].weight) << k;
    EXPECT_EQ(after[k].priority, before[k].priority) << k;
    EXPECT_EQ(after[k].abstol, before[k].abstol) << k;
    EXPECT_EQ(after[k].reltol, before[k].reltol) << k;
    EXPECT_EQ(after[k].name, before[k].name) << k;
  }
  // Columns permuted on reading take their objective coefficients along.
  ASSERT_EQ(ZLVsetintparam(handle, 1088, 7), 0);
  ASSERT_EQ(ZLVreadcopyprob(handle, copy, path.c_str(), nullptr), 0) << errors.all();
  // Lookup by name hides the permutation itself; a difference appears only if a coefficient did
  // not move with its column.
  const std::vector<Objective> permuted = objectives(copy);
  ASSERT_EQ(permuted.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(permuted[k].coef, before[k].coef) << k;
  ZLVfreeprob(handle, &copy);
}

TEST_P(MultiObjFileTest, SingleNamedObjectiveKeepsItsName) {
  ASSERT_EQ(ZLVcopyobjname(handle, lp, "profit"), 0);
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors.all();
  int status = -1;
  ZLVLPptr copy = ZLVcreateprob(handle, &status, "copy");
  ASSERT_EQ(ZLVreadcopyprob(handle, copy, path.c_str(), nullptr), 0) << errors.all();
  char buf[32] = {};
  ZLVSIZE sur = 0;
  EXPECT_EQ(ZLVgetobjname(handle, copy, buf, sizeof buf, &sur), 0);
  EXPECT_STREQ(buf, "profit");
  // A name alone must not turn a single objective into a multi-objective problem.
  EXPECT_EQ(ZLVEismultiobj(handle, copy), 0);
  // Wrapped in a string so that the text is compared, not the pointers.
  if (std::string(GetParam()) == "lp") {
    // The grammar-based reader keeps the name too.
    ASSERT_EQ(ZLVsetintparam(handle, 1152, 1), 0);
    ZLVLPptr other = ZLVcreateprob(handle, &status, "other");
    ASSERT_EQ(ZLVreadcopyprob(handle, other, path.c_str(), nullptr), 0) << errors.all();
    EXPECT_EQ(ZLVgetobjname(handle, other, buf, sizeof buf, &sur), 0);
    EXPECT_STREQ(buf, "profit");
    ZLVfreeprob(handle, &other);
  }
  ZLVfreeprob(handle, &copy);
}

TEST_P(MultiObjFileTest, MaximisationKeepsEveryObjectiveAligned) {
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  ASSERT_EQ(ZLVcopyobjname(handle, lp, "gain"), 0);
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int i1[] = {1};
  const double v1[] = {3.0};
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 1, i1, v1, 2.0, 1.0, 1, 0.0, 0.0, "risk"), 0);
  const std::vector<Objective> before = objectives(lp);
  ASSERT_EQ(ZLVwriteprob(handle, lp, path.c_str(), nullptr), 0) << errors.all();
  int status = -1;
  ZLVLPptr copy = ZLVcreateprob(handle, &status, "copy");
  ASSERT_EQ(ZLVreadcopyprob(handle, copy, path.c_str(), nullptr), 0) << errors.all();
  // A file may hold the minimisation of the negated objectives: then every
  // objective is negated, never only some of them.
  const double flip = ZLVgetobjsen(handle, copy) == -1 ? 1.0 : -1.0;
  const std::vector<Objective> after = objectives(copy);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < before.size(); ++k) {
    // With flip -1 the coefficient 3 is expected as -3 and the offset 2 as -2. A zero becomes
    // -0.0, which still compares equal to 0.
    for (size_t j = 0; j < 4; ++j) EXPECT_EQ(after[k].coef[j], flip * before[k].coef[j]) << k;
    EXPECT_EQ(after[k].offset, flip * before[k].offset) << k;
  }
  ZLVfreeprob(handle, &copy);
}

// Each value is used as a file extension, so a new one must name a format that can be both written
// and read.
INSTANTIATE_TEST_SUITE_P(Formats, MultiObjFileTest, ::testing::Values("lp", "mps", "mps.gz"));

}  // namespace
