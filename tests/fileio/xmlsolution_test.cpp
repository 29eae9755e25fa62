// XML solution files: the written text of afiro at each write level, the
// start file read back into a fresh copy, escapes and the reader's
// failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "support/support.h"
#include "zelvo/fileio/xmlwrite.h"

namespace {

// Level 1.
const char *const kAfiro1 = R"xml(<?xml version = "1.0" encoding="UTF-8" standalone="yes"?>
<ZELVOSolution version="1.2">
 <header
   problemName="afiro"
   objectiveValue="-464.7531428571429"
   solutionTypeValue="1"
   solutionTypeString="basic"
   solutionStatusValue="1"
   solutionStatusString="optimal"
   solutionMethodString="dual"
   primalFeasible="1"
   dualFeasible="1"
   simplexIterations="10"
   writeLevel="1"/>
 <quality
   epRHS="9.9999999999999995e-07"
   epOpt="9.9999999999999995e-07"
   maxPrimalInfeas="0"
   maxDualInfeas="0"
   maxPrimalResidual="*"
   maxDualResidual="*"
   maxX="500"
   maxPi="0.94285714285714284"
   maxSlack="500"
   maxRedCost="10"
   kappa="*"/>
 <linearConstraints>
  <constraint name="R09" index="0" status="LL" slack="0" dual="-0.62857142857142856"/>
  <constraint name="R10" index="1" status="LL" slack="0" dual="0"/>
  <constraint name="X05" index="2" status="LL" slack="0" dual="-0.34477142857142856"/>
  <constraint name="X21" index="3" status="LL" slack="0" dual="-0.22857142857142859"/>
  <constraint name="R12" index="4" status="LL" slack="0" dual="-0"/>
  <constraint name="R13" index="5" status="LL" slack="0" dual="0"/>
  <constraint name="X17" index="6" status="BS" slack="61.785714285714285" dual="0"/>
  <constraint name="X18" index="7" status="BS" slack="0" dual="0"/>
  <constraint name="X19" index="8" status="BS" slack="0" dual="0"/>
  <constraint name="X20" index="9" status="BS" slack="0" dual="0"/>
  <constraint name="R19" index="10" status="LL" slack="0" dual="-0.94285714285714284"/>
  <constraint name="R20" index="11" status="LL" slack="0" dual="0"/>
  <constraint name="X27" index="12" status="LL" slack="0" dual="-0.87434285714285709"/>
  <constraint name="X44" index="13" status="LL" slack="0" dual="-0.34285714285714286"/>
  <constraint name="R22" index="14" status="LL" slack="0" dual="0"/>
  <constraint name="R23" index="15" status="LL" slack="0" dual="0"/>
  <constraint name="X40" index="16" status="BS" slack="500" dual="0"/>
  <constraint name="X41" index="17" status="BS" slack="0" dual="0"/>
  <constraint name="X42" index="18" status="BS" slack="0" dual="0"/>
  <constraint name="X43" index="19" status="BS" slack="0" dual="0"/>
  <constraint name="X45" index="20" status="BS" slack="0" dual="0"/>
  <constraint name="X46" index="21" status="LL" slack="0" dual="-0.62857142857142856"/>
  <constraint name="X47" index="22" status="BS" slack="0" dual="0"/>
  <constraint name="X48" index="23" status="LL" slack="0" dual="-0.94285714285714284"/>
  <constraint name="X49" index="24" status="BS" slack="378.46035714285716" dual="0"/>
  <constraint name="X50" index="25" status="BS" slack="10.199999999999989" dual="0"/>
  <constraint name="X51" index="26" status="BS" slack="280.69285714285712" dual="0"/>
 </linearConstraints>
 <variables>
  <variable name="X01" index="0" status="BS" value="80" reducedCost="0"/>
  <variable name="X02" index="1" status="BS" value="25.5" reducedCost="0"/>
  <variable name="X03" index="2" status="BS" value="54.5" reducedCost="0"/>
  <variable name="X04" index="3" status="BS" value="84.800000000000011" reducedCost="0"/>
  <variable name="X06" index="4" status="BS" value="18.214285714285715" reducedCost="0"/>
  <variable name="X07" index="5" status="LL" value="0" reducedCost="0"/>
  <variable name="X08" index="6" status="LL" value="0" reducedCost="0"/>
  <variable name="X09" index="7" status="LL" value="0" reducedCost="0"/>
  <variable name="X10" index="8" status="LL" value="0" reducedCost="0"/>
  <variable name="X11" index="9" status="LL" value="0" reducedCost="0"/>
  <variable name="X12" index="10" status="LL" value="0" reducedCost="0"/>
  <variable name="X13" index="11" status="LL" value="0" reducedCost="0"/>
  <variable name="X14" index="12" status="BS" value="18.214285714285715" reducedCost="0"/>
  <variable name="X15" index="13" status="LL" value="0" reducedCost="0"/>
  <variable name="X16" index="14" status="BS" value="19.30714285714286" reducedCost="0"/>
  <variable name="X22" index="15" status="BS" value="500" reducedCost="0"/>
  <variable name="X23" index="16" status="BS" value="475.92000000000002" reducedCost="0"/>
  <variable name="X24" index="17" status="BS" value="24.079999999999998" reducedCost="0"/>
  <variable name="X25" index="18" status="LL" value="0" reducedCost="0.94285714285714284"/>
  <variable name="X26" index="19" status="BS" value="215" reducedCost="0"/>
  <variable name="X28" index="20" status="LL" value="0" reducedCost="0"/>
  <variable name="X29" index="21" status="LL" value="0" reducedCost="0"/>
  <variable name="X30" index="22" status="LL" value="0" reducedCost="0"/>
  <variable name="X31" index="23" status="LL" value="0" reducedCost="0"/>
  <variable name="X32" index="24" status="LL" value="0" reducedCost="0"/>
  <variable name="X33" index="25" status="LL" value="0" reducedCost="0"/>
  <variable name="X34" index="26" status="LL" value="0" reducedCost="0"/>
  <variable name="X35" index="27" status="LL" value="0" reducedCost="0"/>
  <variable name="X36" index="28" status="BS" value="339.94285714285718" reducedCost="0"/>
  <variable name="X37" index="29" status="BS" value="383.94285714285718" reducedCost="0"/>
  <variable name="X38" index="30" status="BS" value="0" reducedCost="0"/>
  <variable name="X39" index="31" status="LL" value="0" reducedCost="10"/>
 </variables>
 <objectiveValues>
  <objective index="0" name="COST" value="-464.75314285714285"/>
 </objectiveValues>
</ZELVOSolution>
)xml";

// Level 2.
const char *const kAfiro2 = R"xml(<?xml version = "1.0" encoding="UTF-8" standalone="yes"?>
<ZELVOSolution version="1.2">
 <header
   problemName="afiro"
   objectiveValue="-464.7531428571429"
   solutionTypeValue="1"
   solutionTypeString="basic"
   solutionStatusValue="1"
   solutionStatusString="optimal"
   solutionMethodString="dual"
   primalFeasible="1"
   dualFeasible="1"
   simplexIterations="10"
   writeLevel="2"/>
 <quality
   epRHS="9.9999999999999995e-07"
   epOpt="9.9999999999999995e-07"
   maxPrimalInfeas="0"
   maxDualInfeas="0"
   maxPrimalResidual="*"
   maxDualResidual="*"
   maxX="500"
   maxPi="0.94285714285714284"
   maxSlack="500"
   maxRedCost="10"
   kappa="*"/>
 <objectiveValues>
  <objective index="0" name="COST" value="-464.75314285714285"/>
 </objectiveValues>
</ZELVOSolution>
)xml";

// Level 3.
const char *const kAfiro3 = R"xml(<?xml version = "1.0" encoding="UTF-8" standalone="yes"?>
<ZELVOSolution version="1.2">
 <header
   problemName="afiro"
   objectiveValue="-464.7531428571429"
   solutionTypeValue="1"
   solutionTypeString="basic"
   solutionStatusValue="1"
   solutionStatusString="optimal"
   solutionMethodString="dual"
   primalFeasible="1"
   dualFeasible="1"
   simplexIterations="10"
   writeLevel="3"/>
 <quality
   epRHS="9.9999999999999995e-07"
   epOpt="9.9999999999999995e-07"
   maxPrimalInfeas="0"
   maxDualInfeas="0"
   maxPrimalResidual="*"
   maxDualResidual="*"
   maxX="500"
   maxPi="0.94285714285714284"
   maxSlack="500"
   maxRedCost="10"
   kappa="*"/>
 <linearConstraints>
  <constraint name="R09" index="0" status="LL" slack="0" dual="-0.62857142857142856"/>
  <constraint name="X05" index="2" status="LL" slack="0" dual="-0.34477142857142856"/>
  <constraint name="X21" index="3" status="LL" slack="0" dual="-0.22857142857142859"/>
  <constraint name="R19" index="10" status="LL" slack="0" dual="-0.94285714285714284"/>
  <constraint name="X27" index="12" status="LL" slack="0" dual="-0.87434285714285709"/>
  <constraint name="X44" index="13" status="LL" slack="0" dual="-0.34285714285714286"/>
  <constraint name="X46" index="21" status="LL" slack="0" dual="-0.62857142857142856"/>
  <constraint name="X48" index="23" status="LL" slack="0" dual="-0.94285714285714284"/>
 </linearConstraints>
 <variables>
  <variable name="X01" index="0" status="BS" value="80" reducedCost="0"/>
  <variable name="X02" index="1" status="BS" value="25.5" reducedCost="0"/>
  <variable name="X03" index="2" status="BS" value="54.5" reducedCost="0"/>
  <variable name="X04" index="3" status="BS" value="84.800000000000011" reducedCost="0"/>
  <variable name="X06" index="4" status="BS" value="18.214285714285715" reducedCost="0"/>
  <variable name="X14" index="12" status="BS" value="18.214285714285715" reducedCost="0"/>
  <variable name="X16" index="14" status="BS" value="19.30714285714286" reducedCost="0"/>
  <variable name="X22" index="15" status="BS" value="500" reducedCost="0"/>
  <variable name="X23" index="16" status="BS" value="475.92000000000002" reducedCost="0"/>
  <variable name="X24" index="17" status="BS" value="24.079999999999998" reducedCost="0"/>
  <variable name="X26" index="19" status="BS" value="215" reducedCost="0"/>
  <variable name="X36" index="28" status="BS" value="339.94285714285718" reducedCost="0"/>
  <variable name="X37" index="29" status="BS" value="383.94285714285718" reducedCost="0"/>
 </variables>
 <objectiveValues>
  <objective index="0" name="COST" value="-464.75314285714285"/>
 </objectiveValues>
</ZELVOSolution>
)xml";

// Level 4.
const char *const kAfiro4 = R"xml(<?xml version = "1.0" encoding="UTF-8" standalone="yes"?>
<ZELVOSolution version="1.2">
 <header
   problemName="afiro"
   objectiveValue="-464.7531428571429"
   solutionTypeValue="1"
   solutionTypeString="basic"
   solutionStatusValue="1"
   solutionStatusString="optimal"
   solutionMethodString="dual"
   primalFeasible="1"
   dualFeasible="1"
   simplexIterations="10"
   writeLevel="4"/>
 <quality
   epRHS="9.9999999999999995e-07"
   epOpt="9.9999999999999995e-07"
   maxPrimalInfeas="0"
   maxDualInfeas="0"
   maxPrimalResidual="*"
   maxDualResidual="*"
   maxX="500"
   maxPi="0.94285714285714284"
   maxSlack="500"
   maxRedCost="10"
   kappa="*"/>
 <objectiveValues>
  <objective index="0" name="COST" value="-464.75314285714285"/>
 </objectiveValues>
</ZELVOSolution>
)xml";

// Binary mode keeps the bytes as written, so comparisons with the expected text see the real line
// ends. A file that cannot be opened gives an empty string.
std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The written text with the values of the quality measures that depend on
// rounding (residuals, condition estimate) replaced by "*".
std::string masked(std::string text) {
  // The names carry the "=" and the opening quote, so the position after a match is the first
  // character of the value: kappa="12.5" becomes kappa="*". A measure that is not in the text is
  // skipped, and the first match of each name is the one replaced.
  for (const char *name : {"maxPrimalResidual=\"", "maxDualResidual=\"", "kappa=\""}) {
    const size_t at = text.find(name);
    if (at == std::string::npos) continue;
    const size_t from = at + std::strlen(name), to = text.find('"', from);
    text.replace(from, to - from, "*");
  }
  return text;
}

// Fixture for tests that write solution files and look at the result. A path obtained from file()
// is remembered in made and removed at the end of the test, and made.back() gives the tests the
// latest path again when they check that a refused write left nothing behind.
class XmlSolutionTest : public FileTest {
 protected:
  // Paths of refused writes were never created, and a test may register the same path twice;
  // remove then just fails, and its result is ignored.
  void TearDown() override {
    for (const std::string &f : made) std::remove(f.c_str());
    FileTest::TearDown();
  }
  // The process id keeps test processes that run at the same time from sharing files. The path is
  // recorded before anything is written, so the file is also removed when an assertion ends the
  // test early.
  std::string file(const std::string &name) {
    made.push_back("/tmp/zlvxml_" + std::to_string(getpid()) + "_" + name);
    return made.back();
  }
  // Returns void because ASSERT_EQ needs it. A failed assertion leaves this helper but not the
  // calling test. The name is set explicitly because problemName="afiro" is part of the expected
  // text.
  void read_afiro(ZLVLPptr p) {
    ASSERT_EQ(ZLVreadcopyprob(handle, p, zelvo_test::data_path("netlib/afiro.mps.gz").c_str(),
                              nullptr),
              0);
    ASSERT_EQ(ZLVchgprobname(handle, p, "afiro"), 0);
  }
  // Reads a start from memory instead of a file. The length is passed along with the bytes, and
  // the status goes back to the caller, so a test can expect a failure as well as success.
  int read_text(const std::string &text) {
    return ZLVEreadcopystartinfo(handle, lp, "s.sol",
                                 reinterpret_cast<const ZLVBYTE *>(text.data()),
                                 static_cast<ZLVLONG>(text.size()));
  }
  std::vector<std::string> made;
};

// One solve is written at several levels, so the differences between the texts come from the
// writer alone. Level 1 lists all rows and columns; levels 2 and 4 leave both sections out for
// this continuous problem. Level 3 keeps rows with a nonzero dual and columns with a nonzero
// value: X17 has slack 61.78 but dual 0 and is left out, and so is X39, with reduced cost 10 but
// value 0.
TEST_F(XmlSolutionTest, AfiroAtEveryWriteLevel) {
  read_afiro(lp);
  // The iteration count and the basis statuses are part of the expected text, so the settings that
  // influence the path of the solve are fixed before it.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
  // The golden files hold the unpresolved solve's basis.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  // Ordered by level, starting at 1, hence golden[level - 1] below.
  const char *const golden[] = {kAfiro1, kAfiro2, kAfiro3, kAfiro4};
  for (int level = 1; level <= 4; ++level) {
    SCOPED_TRACE(level);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, level), 0);
    const std::string f = file("afiro" + std::to_string(level) + ".sol");
    ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0) << errors;
    EXPECT_EQ(masked(slurp(f)), golden[level - 1]);
  }
  // Level 0 means 1 for a solution file.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 0), 0);
  const std::string f0 = file("afiro0.sol");
  ASSERT_EQ(ZLVsolwrite(handle, lp, f0.c_str()), 0);
  // The whole text must equal the level 1 text, including writeLevel="1" in the header, so the
  // file states the level in effect and not the parameter's 0.
  EXPECT_EQ(masked(slurp(f0)), kAfiro1);
  // The several-solution document holds the current solution only.
  const std::string all = file("all.sol");
  ASSERT_EQ(ZLVsolwritesolnpoolall(handle, lp, all.c_str()), 0);
  const std::string text = slurp(all);
  // Inside the outer element the solution is indented by one more space than in a file of its own,
  // header line included.
  EXPECT_NE(text.find("<ZELVOSolutions version=\"1.2\">\n <ZELVOSolution version=\"1.2\">\n  <header\n"),
            std::string::npos);
  // The two closing lines are 18 characters each with their line ends, 36 together, so nothing may
  // follow the outer closing tag.
  EXPECT_EQ(text.substr(text.size() - 36), " </ZELVOSolution>\n</ZELVOSolutions>\n");
  // A continuous solve leaves no pool solution, so even index 0 is refused, and the refusal must
  // come without a file being left at the path.
  EXPECT_EQ(ZLVsolwritesolnpool(handle, lp, 0, file("pool.sol").c_str()), 1200);
  EXPECT_NE(access(made.back().c_str(), F_OK), 0);
}

TEST_F(XmlSolutionTest, ObjectivesOfAMultiObjectiveProblem) {
  read_afiro(lp);
  // A second objective 2 x0 + 1 at priority 3 with weight 0.5, solved by
  // the multi-objective optimiser before the model's own objective.
  ASSERT_EQ(ZLVsetnumobjs(handle, lp, 2), 0);
  const int ind[1] = {0};
  const double val[1] = {2.0};
  // The arguments after the coefficients are the offset 1.0, the weight 0.5 and the priority 3.
  // The index 1 is valid because the number of objectives was raised to 2 first; index 0 stays the
  // model's own objective.
  ASSERT_EQ(ZLVmultiobjsetobj(handle, lp, 1, 1, ind, val, 1.0, 0.5, 3, 0, 0, "second"), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MULTIOBJDISPLAY, 0), 0);
  ASSERT_EQ(ZLVmultiobjopt(handle, lp, nullptr), 0);
  // The checks below need a finished multi-objective solve, so the test stops here on another
  // status.
  ASSERT_EQ(ZLVgetstat(handle, lp), 301);
  // Objectives are expected at level 2 as well, where the plain afiro file has no rows or columns.
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, level), 0);
    const std::string f = file("multi.sol");
    ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0) << errors;
    const std::string text = slurp(f);
    EXPECT_NE(text.find("  <objective index=\"1\" name=\"second\" value=\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("priority=\"3\" weight=\"0.5\"/>\n"), std::string::npos) << text;
    // There is one blended value per priority, here 0 for the model's own objective and 3 for the
    // second. The list opens with priority 0, although the objective at priority 3 is solved
    // first.
    EXPECT_NE(text.find(" <blendedObjectiveValues>\n  <blendedObjective priority=\"0\" value=\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  <blendedObjective priority=\"3\" value=\""), std::string::npos) << text;
  }
}

// The basis of a solved problem goes through a file into a fresh copy. If it arrives whole, the
// copy is already optimal and its solve counts no iterations; a lost or damaged basis would show
// up as a count above 0.
TEST_F(XmlSolutionTest, StartFileResolvesWithoutIterations) {
  read_afiro(lp);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  // The double ending makes this a round trip through a compressed file as well: the same name
  // goes to the writer and to both readers.
  const std::string f = file("start.sol.bz2");
  ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0);
  int status = 0;
  ZLVLPptr copy = ZLVcreateprob(handle, &status, "copy");
  read_afiro(copy);
  ASSERT_EQ(ZLVreadcopystartinfo(handle, copy, f.c_str()), 0) << errors;
  // Set before the copy is solved, so that the solve starts from the information just read. The
  // setting belongs to the environment and stays in force for the second copy below.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
  ASSERT_EQ(ZLVlpopt(handle, copy), 0);
  EXPECT_EQ(ZLVgetitcnt(handle, copy), 0);
  // The variable is used again for a second copy, so the first problem has to be freed before its
  // pointer is overwritten.
  ZLVfreeprob(handle, &copy);
  // The solution read installs the same way.
  copy = ZLVcreateprob(handle, &status, "copy");
  read_afiro(copy);
  // The file holds values and a basis. Zero iterations in the next solve show that this call also
  // installs a start and does not merely read the values.
  ASSERT_EQ(ZLVreadcopysol(handle, copy, f.c_str()), 0) << errors;
  ASSERT_EQ(ZLVlpopt(handle, copy), 0);
  EXPECT_EQ(ZLVgetitcnt(handle, copy), 0);
  ZLVfreeprob(handle, &copy);
}

TEST_F(XmlSolutionTest, WriterRefusals) {
  read_afiro(lp);
  // The problem is loaded but not solved, so there is no solution to write. The refusal has to
  // come before the file is created, which the access check on the same path confirms.
  EXPECT_EQ(ZLVsolwrite(handle, lp, file("none.sol").c_str()), 1217);
  EXPECT_NE(access(made.back().c_str(), F_OK), 0);
  EXPECT_EQ(ZLVsolwritesolnpoolall(handle, lp, made.back().c_str()), 1217);
  // With a solution in place, the refusals that follow can come only from the file name: null and
  // empty give one code, a path that cannot be opened gives another.
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  EXPECT_EQ(ZLVsolwrite(handle, lp, nullptr), 1421);
  EXPECT_EQ(ZLVsolwrite(handle, lp, ""), 1421);
  errors.clear();
  EXPECT_EQ(ZLVsolwrite(handle, lp, "/nonexistent-dir/a.sol"), 1422);
  EXPECT_NE(errors.find("Could not open file '/nonexistent-dir/a.sol' for writing"),
            std::string::npos);
}

// A small MIP: two binaries in one row, two continuous columns in a
// special ordered set and one continuous column outside it; its root LP is
// integral.
void build_small_mip(ZLVENVptr h, ZLVLPptr p) {
  // Both binaries have cost -1 and the row b0 + b1 <= 2 never binds below their bounds, so the
  // optimum is b0 = b1 = 1 with objective -2. The other columns cost nothing.
  const double obj[5] = {-1, -1, 0, 0, 0}, lb[5] = {0, 0, 0, 0, 0}, ub[5] = {1, 1, 1, 1, 1};
  // The interface takes char ** for names, so the literals need a cast. The row gets no name,
  // which is why its element in the written file starts with the index.
  char *names[5] = {const_cast<char *>("b0"), const_cast<char *>("b1"), const_cast<char *>("s0"),
                    const_cast<char *>("s1"), const_cast<char *>("c")};
  ASSERT_EQ(ZLVnewcols(h, p, 5, obj, lb, ub, "BBCCC", names), 0);
  const double rhs[1] = {2}, val[2] = {1, 1};
  const ZLVNNZ beg[1] = {0};
  const int ind[2] = {0, 1};
  ASSERT_EQ(ZLVaddrows(h, p, 0, 1, 2, rhs, "L", beg, ind, val, nullptr, nullptr), 0);
  const ZLVNNZ sbeg[1] = {0};
  const int sind[2] = {2, 3};
  const double swt[2] = {1, 2};
  // A set of type 1 over columns 2 and 3, s0 and s1, with weights 1 and 2. Column 4, c, stays
  // outside so that the level 2 file can be checked for leaving it out.
  ASSERT_EQ(ZLVaddsos(h, p, 1, 2, "1", sbeg, sind, swt, nullptr), 0);
  ASSERT_EQ(ZLVchgprobname(h, p, "small"), 0);
}

TEST_F(XmlSolutionTest, MipIncumbentGivenVectorsAndThePool) {
  build_small_mip(handle, lp);
  // The start-of-solve points would join the pool beside the incumbent.
  ASSERT_EQ(ZLVsetintparam(handle, 2148, 0), 0);
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  // Optimal status for a mixed-integer solve; without an incumbent the header checks below would
  // mean nothing.
  ASSERT_EQ(ZLVgetstat(handle, lp), 101);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 1), 0);
  const std::string f = file("mip.sol");
  ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0) << errors;
  std::string text = slurp(f);
  // The incumbent is written under index -1 and its fixed name. Numbers carry 17 significant
  // digits, which is why the tolerance 1e-05 appears as 1.0000000000000001e-05. Columns have no
  // status or reduced cost here, since an integer solution comes without a basis.
  for (const char *part : {"   solutionName=\"incumbent\"\n   solutionIndex=\"-1\"\n",
                           "   solutionTypeValue=\"3\"\n", "   solutionMethodString=\"mip\"\n",
                           "   MIPNodes=\"", "   MIPIterations=\"", "   epInt=\"1.0000000000000001e-05\"\n",
                           "   maxIntInfeas=\"0\"\n", "   maxX=\"1\"\n",
                           "<variable name=\"c\" index=\"4\" value=\"0\"/>"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Simplex counts and dual measures belong to a continuous solution and must not appear for an
  // integer one.
  EXPECT_EQ(text.find("simplexIterations"), std::string::npos);
  EXPECT_EQ(text.find("maxDualInfeas"), std::string::npos);
  // Level 2: discrete columns and the members of the set, not "c".
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 2), 0);
  // The same path is written again. The old contents have to be replaced, or the "c" of the level
  // 1 text would still be found below.
  ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0);
  text = slurp(f);
  for (const char *col : {"\"b0\"", "\"b1\"", "\"s0\"", "\"s1\""})
    EXPECT_NE(text.find(col), std::string::npos) << col;
  EXPECT_EQ(text.find("\"c\""), std::string::npos);
  // The pool has no solutions of this search: an index 0 is past its end.
  EXPECT_EQ(ZLVsolwritesolnpool(handle, lp, ZLVgetsolnpoolnumsolns(handle, lp), file("p.sol").c_str()),
            1200);
  EXPECT_NE(access(made.back().c_str(), F_OK), 0);
  // The solve left its incumbent as the problem's one MIP start; without
  // a MIP-start set there is nothing to write.
  EXPECT_EQ(ZLVgetnummipstarts(handle, lp), 1);
  // One flag per start: a 1 marks the start for deletion, and there is exactly one start at this
  // point.
  int all[1] = {1};
  ASSERT_EQ(ZLVdelsetmipstarts(handle, lp, all), 0);
  EXPECT_EQ(ZLVwritemipstarts(handle, lp, file("starts.mst").c_str(), 0, 0), 3020);
  EXPECT_NE(access(made.back().c_str(), F_OK), 0);

  // The file of a given vector, with an indicator constraint added: status
  // 127 and the objective at the vector, no node counts, indicator slacks.
  // The change dropped the incumbent, so the vector is not named after it.
  const int lind[1] = {2};
  const double lval[1] = {1};
  // The constraint reads b0 = 1 implies s0 <= 0.5: column 0 is the indicator, not complemented,
  // with one coefficient 1 on column 2.
  ASSERT_EQ(ZLVaddindconstr(handle, lp, 0, 0, 1, 0.5, 'L', lind, lval, "ind"), 0);
  // The level 2 set earlier would still apply, so it goes back to 1 before the row, indicator and
  // column elements are looked for.
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 1), 0);
  // The expected numbers follow from this vector. The objective is -1 * 1 + -1 * 0 = -1. The row
  // has slack 2 - (1 + 0) = 1. As b0 is 1 the indicator constraint is active, with slack 0.5 -
  // 0.25 = 0.25.
  const double x[5] = {1, 0, 0.25, 0, 1};
  const std::string g = file("vector.sol");
  ASSERT_EQ(xmlwrite_solwrite_vector(env, lp, g.c_str(), x), 0) << errors;
  text = slurp(g);
  for (const char *part : {"   solutionName=\"\"\n   solutionIndex=\"-1\"\n",
                           "   objectiveValue=\"-1\"\n", "   solutionStatusValue=\"127\"\n",
                           "<indicatorConstraints>\n  <constraint name=\"ind\" index=\"0\" slack=\"0.25\"/>",
                           "<constraint index=\"0\" slack=\"1\"/>",
                           "<variable name=\"s0\" index=\"2\" value=\"0.25\"/>"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The vector did not come from the search, so the header must not credit it with the nodes of
  // the earlier solve.
  EXPECT_EQ(text.find("MIPNodes"), std::string::npos);
}

TEST_F(XmlSolutionTest, GivenVectorIsNamedIncumbentOnlyWhileThereIsOne) {
  // The vector is written as index -1 under the pool's name of that index:
  // "incumbent" once the search has one; before it the pool has no name.
  build_small_mip(handle, lp);
  // A vector of zeros is enough, since the name does not depend on the values. Writing a given
  // vector needs no earlier solve, unlike ZLVsolwrite, which refuses with 1217 when there is no
  // solution.
  std::vector<double> x(size_t(ZLVgetnumcols(handle, lp)), 0.0);
  const std::string f = file("early.sol");
  ASSERT_EQ(xmlwrite_solwrite_vector(env, lp, f.c_str(), x.data()), 0) << errors;
  std::string text = slurp(f);
  EXPECT_NE(text.find("   solutionName=\"\"\n   solutionIndex=\"-1\"\n"), std::string::npos)
      << text;
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  // The same vector goes to the same path as before. It is not the optimum either, so the name
  // shows that an incumbent exists and not that the vector equals it.
  ASSERT_EQ(xmlwrite_solwrite_vector(env, lp, f.c_str(), x.data()), 0) << errors;
  text = slurp(f);
  EXPECT_NE(text.find("   solutionName=\"incumbent\"\n   solutionIndex=\"-1\"\n"),
            std::string::npos)
      << text;
}

TEST_F(XmlSolutionTest, GivenVectorOfAContinuousProblem) {
  read_afiro(lp);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  std::vector<double> x(size_t(ZLVgetnumcols(handle, lp)));
  // The last index is inclusive, hence size - 1.
  ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, int(x.size()) - 1), 0);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, 1), 0);
  const std::string f = file("vector.sol");
  ASSERT_EQ(xmlwrite_solwrite_vector(env, lp, f.c_str(), x.data()), 0) << errors;
  const std::string text = slurp(f);
  // Measures of the vector only: its bound violation (slacks derived from
  // it), largest value and largest slack.
  const size_t q = text.find(" <quality\n   maxPrimalInfeas=\"");
  ASSERT_NE(q, std::string::npos) << text;
  // The search starts at the quality section. maxSlack ends the element, so no reduced cost or
  // kappa follows it.
  EXPECT_NE(text.find("\n   maxX=\"500\"\n   maxSlack=\"500\"/>\n", q), std::string::npos) << text;
  // Type 0 in place of the 1 written for a basic solution: the vector is not tied to a basis even
  // though the problem has one.
  EXPECT_NE(text.find("   solutionTypeValue=\"0\"\n"), std::string::npos);
  // The "=" matters. The section <objectiveValues> is still in the file and would match a search
  // without it; what must be missing is the header attribute.
  EXPECT_EQ(text.find("objectiveValue="), std::string::npos);
  EXPECT_EQ(text.find("solutionName"), std::string::npos);
  // Compared by its leading digits alone. The slack is worked out again from the vector, so its
  // last digits may differ from the 61.785714285714285 of the solver's file.
  EXPECT_NE(text.find("<constraint name=\"X17\" index=\"6\" slack=\"61.78571428571"), std::string::npos);
  EXPECT_EQ(text.find("status=\"BS\""), std::string::npos);
  // The objective values are those of the vector.
  std::vector<double> c(x.size());
  ASSERT_EQ(ZLVgetobj(handle, lp, c.data(), 0, int(c.size()) - 1), 0);
  // The text is compared with all 17 digits, so this sum has to match the written value to the
  // last bit. It starts at 0 and adds the products in column order; another order could round
  // differently.
  double value = 0;
  for (size_t j = 0; j < x.size(); ++j) value += c[j] * x[j];
  char expected[80];
  std::snprintf(expected, sizeof expected, "<objective index=\"0\" name=\"COST\" value=\"%.17g\"/>",
                value);
  EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

// The section for quadratic constraints has a fixed place between the linear rows and the
// variables. The slack itself is not compared: the optimum lies on the circle at x = y = sqrt(2),
// and a barrier solve leaves a small slack there that depends on rounding.
TEST_F(XmlSolutionTest, QuadraticConstraintSlacks) {
  // max x + y, x - y >= -1, x^2 + y^2 <= 4: the disc's slack follows the
  // linear rows (level 1); at level 3 after a barrier solve (type 2) every
  // quadratic constraint is listed as well.
  const double obj[2] = {1, 1}, lb[2] = {-5, -5}, ub[2] = {5, 5};
  ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  const ZLVNNZ beg = 0;
  const int ind[2] = {0, 1};
  const double val[2] = {1, -1}, rhs = -1;
  const char sense = 'G';
  ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, 2, &rhs, &sense, &beg, ind, val, nullptr, nullptr), 0);
  const double qv[2] = {1, 1};
  // ind serves as both the row and the column list of the quadratic terms, giving the pairs (0,0)
  // and (1,1) with coefficient 1, which is x^2 + y^2. There are no linear terms, so both linear
  // arrays are null.
  ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 4, 'L', nullptr, nullptr, ind, ind, qv, "disc"), 0)
      << errors;
  ASSERT_EQ(ZLVbaropt(handle, lp), 0) << errors;
  const std::string f = file("qc.sol");
  for (int level : {1, 3}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_WRITELEVEL, level), 0);
    ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0) << errors;
    const std::string text = slurp(f);
    // The search text runs across the end of the linear section, so it also fails if another
    // section gets in between or the disc is not the first entry.
    const size_t at = text.find(" </linearConstraints>\n <quadraticConstraints>\n"
                                "  <constraint name=\"disc\" index=\"0\" slack=\"");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("/>\n </quadraticConstraints>\n <variables>\n", at), std::string::npos) << text;
  }
  // The file reads back as a start: the section is passed over.
  EXPECT_EQ(ZLVreadcopystartinfo(handle, lp, f.c_str()), 0) << errors;
}

// An objective name longer than any buffer is written whole, escaped but
// not cut.
TEST_F(XmlSolutionTest, LongObjectiveNameIsWritten) {
  read_afiro(lp);
  // The "&" in the middle checks escaping far into the name. It grows to five characters, so the
  // 1500 characters become 1504 in the file.
  std::string name(1500, 'o');
  name[700] = '&';
  ASSERT_EQ(ZLVcopyobjname(handle, lp, name.c_str()), 0);
  ASSERT_EQ(ZLVlpopt(handle, lp), 0);
  const std::string f = file("longobj.sol");
  ASSERT_EQ(ZLVsolwrite(handle, lp, f.c_str()), 0) << errors;
  const std::string text = slurp(f);
  // Skips position 700, the "&" itself, and puts the entity in its place.
  const std::string want = name.substr(0, 700) + "&amp;" + name.substr(701);
  EXPECT_NE(text.find("<objective index=\"0\" name=\"" + want + "\" value=\""), std::string::npos);
}

// Needs no environment or problem, so it is a plain test outside the fixture.
TEST(XmlEscape, EntitiesCutsAndBytesXmlCannotCarry) {
  // The escape function is not told the size of the buffer, so the caller must provide enough
  // room. The longest output here is 300 characters and the terminator.
  char out[1024];
  struct Case {
    std::string in, out;
  };
  // The cut falls after 255 source characters, not output bytes: 254 letters and "&amp;" make 259
  // bytes, and 254 letters and a two-byte character make 256. A byte that cannot stand in the text
  // becomes one "?", so a lead byte without its continuation is replaced while the "(" after it
  // survives. Tab and line ends become numeric entities, because a parser would turn them into
  // spaces inside an attribute.
  const Case cases[] = {
      {"a<b&c\"d'e>f", "a&lt;b&amp;c&quot;d&apos;e&gt;f"},
      {"tab\tline\nret\r", "tab&#9;line&#10;ret&#13;"},
      {std::string("ctl\x01\x7f", 5), "ctl??"},
      {"bad\xC3(\xFF", "bad?(?"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      // 254 letters and an entity: the entity is kept whole.
      {std::string(254, 'a') + "&b", std::string(254, 'a') + "&amp;"},
      // 254 letters and a two-byte character: cut after the whole character.
      {std::string(254, 'a') + "\xC3\xA9z", std::string(254, 'a') + "\xC3\xA9"},
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const Case &c : cases) {
    // A last argument of 1 asks for the cut at 255; with 0, as after the loop, all 300 characters
    // come through.
    xmlwrite_escape(c.in.c_str(), out, 1);
    EXPECT_EQ(std::string(out), c.out) << c.in.substr(0, 20);
  }
  xmlwrite_escape(std::string(300, 'x').c_str(), out, 0);
  EXPECT_EQ(std::strlen(out), 300u);
}

TEST_F(XmlSolutionTest, ReaderEntriesAndFailures) {
  read_afiro(lp);
  // Ends inside an open variables element, so a case built on it has to supply the closing tags
  // itself.
  const std::string head = "<?xml version=\"1.0\"?><ZELVOSolution><variables>";
  // Names win over indices; statuses and values of the first solution only.
  warnings.clear();
  // (Values come with slacks: a start of values alone needs slacks derived.)
  ASSERT_EQ(read_text("<ZELVOSolutions><ZELVOSolution>"
                      "<linearConstraints><constraint index=\"0\" slack=\"0\"/>"
                      "</linearConstraints><variables>"
                      "<variable name=\"X02\" index=\"0\" value=\"3\"/>"
                             "<variable index=\"99\" value=\"1\"/>"
                             "<variable name=\"nope\" value=\"1\"/>"
                             "<variable name=\"X02\" value=\"4\"/>"
                             "</variables></ZELVOSolution><ZELVOSolution/></ZELVOSolutions>"),
            0)
      << errors;
  EXPECT_NE(warnings.find("Warning, line 1: Variable index '99' out of range.\n"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("Warning, line 1: 'nope' is not a variable.\n"), std::string::npos);
  EXPECT_NE(warnings.find("Warning, line 1: repeated entry for 'X02'.\n"), std::string::npos);
  // This warning concerns the document as a whole and so carries no line number, unlike the three
  // before it.
  EXPECT_NE(warnings.find("Warning: more than one solution read, only first one processed.\n"),
            std::string::npos);
  struct Case {
    std::string text;
    int status;
    const char *message;
  };
  const Case cases[] = {
      {"<ZELVOSolution><variables>\n<variable index=\"1\"", 1425,
       "XML parsing error at line 2: "},
      {"<a></b>", 1425, "XML parsing error at line 1: mismatched tag"},
      {head + "<variable index=\"0\" status=\"bs\" value=\"1\"/></variables></ZELVOSolution>",
       1551, "Line 1: Unrecognized basis marker 'bs'"},
      {head + "<variable index=\"0\" value=\"x1\"/></variables></ZELVOSolution>", 1434,
       "Couldn't convert 'x1' to a number"},
      {head + "<variable index=\"1.5\"/></variables></ZELVOSolution>", 1434, "1.5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared for each case, or a message left by an earlier one could satisfy the search.
    errors.clear();
    EXPECT_EQ(read_text(c.text), c.status);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  // A refused entry is dropped and reading goes on: later entries are still
  // reported, and the read fails with the first failure.
  errors.clear();
  warnings.clear();
  // Both markers are reported, which shows that the first refusal did not end the reading. The
  // index and second-solution warnings come after them in the document and confirm it.
  EXPECT_EQ(read_text("<ZELVOSolutions><ZELVOSolution><variables>"
                      "<variable index=\"0\" status=\"B\"/><variable index=\"1\" status=\"bs\"/>"
                      "<variable index=\"99\"/></variables></ZELVOSolution>"
                      "<ZELVOSolution/></ZELVOSolutions>"),
            1551);
  EXPECT_NE(errors.find("Unrecognized basis marker 'B'"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Unrecognized basis marker 'bs'"), std::string::npos) << errors;
  EXPECT_NE(warnings.find("Variable index '99' out of range"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("more than one solution read"), std::string::npos) << warnings;
  // No vectors: nothing installed; the file form warns, the memory form not.
  warnings.clear();
  // A solution without sections is valid and counts as success, so a caller cannot tell from the
  // status alone whether a start was installed.
  EXPECT_EQ(read_text("<ZELVOSolution/>"), 0);
  EXPECT_EQ(warnings, "");
  const std::string f = file("empty.sol");
  // The stream is a temporary that is destroyed at the end of the statement, which flushes and
  // closes the file before the next call reads it.
  std::ofstream(f) << "<ZELVOSolution/>";
  EXPECT_EQ(ZLVreadcopystartinfo(handle, lp, f.c_str()), 0);
  EXPECT_NE(warnings.find("Warning: no start vectors read, no start information loaded.\n"),
            std::string::npos);
  // A null buffer and a null file name are both refused with 1004, even when the length given is
  // 0.
  EXPECT_EQ(ZLVEreadcopystartinfo(handle, lp, nullptr, nullptr, 0), 1004);
  EXPECT_EQ(ZLVreadcopysol(handle, lp, nullptr), 1004);
}

}  // namespace
