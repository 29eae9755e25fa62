// Every kind of nonbasic status survives a basis file: a basis written
// after a solve reads back into a fresh copy of the model with the same
// column and row statuses, and the re-solve from it makes no iteration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zelvo.h"
#include "support/support.h"

namespace {

struct Basis {
  std::vector<int> cstat, rstat;
};

// The statuses of a problem. A row of sense 'G' has its right-hand side as
// its only bound, and the file writes it as XU, which reads back as status
// 2: both 0 and 2 mean the row at its right-hand side, so they are shown
// as 0.
Basis base_of(ZLVENVptr env, ZLVLPptr lp) {
  Basis b;
  const int m = ZLVgetnumrows(env, lp);
  b.cstat.assign(size_t(ZLVgetnumcols(env, lp)), -1);
  b.rstat.assign(size_t(m), -1);
  EXPECT_EQ(ZLVgetbase(env, lp, b.cstat.data(), b.rstat.data()), 0);
  std::vector<char> sense(size_t(m) + 1, 0);
  if (m > 0) {
    EXPECT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
  }
  for (int i = 0; i < m; ++i)
    if (sense[size_t(i)] == 'G' && b.rstat[size_t(i)] == 2) b.rstat[size_t(i)] = 0;
  return b;
}

class BasisStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  }
  void TearDown() override {
    for (ZLVLPptr *p : {&lp, &copy})
      if (*p != nullptr) ZLVfreeprob(env, p);
    std::remove(file.c_str());
    ZLVcloseZELVO(&env);
  }
  ZLVLPptr read_model(const std::string &text) {
    int st = 0;
    ZLVLPptr p = ZLVcreateprob(env, &st, "fixture");
    EXPECT_EQ(ZLVEreadcopyprob(env, p, "fixture.mps", reinterpret_cast<const ZLVBYTE *>(text.data()),
                               ZLVLONG(text.size()), "MPS"),
              0);
    return p;
  }
  // Solves text with the given method (1 primal, 2 dual), writes its basis,
  // reads it into a fresh copy and compares the statuses; then re-solves
  // the copy from it with the dual and counts the iterations.
  void round_trip(const std::string &text, int method) {
    lp = read_model(text);
    copy = read_model(text);
    ASSERT_EQ(method == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp), 0);
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    const Basis solved = base_of(env, lp);
    ASSERT_EQ(ZLVmbasewrite(env, lp, file.c_str()), 0);
    ASSERT_EQ(ZLVreadcopybase(env, copy, file.c_str()), 0);
    const Basis read = base_of(env, copy);
    EXPECT_EQ(read.cstat, solved.cstat);
    EXPECT_EQ(read.rstat, solved.rstat);
    ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVdualopt(env, copy), 0);
    EXPECT_EQ(ZLVgetstat(env, copy), 1);
    EXPECT_EQ(ZLVgetitcnt(env, copy), 0);
    double a = 0, b = 0;
    ZLVgetobjval(env, lp, &a);
    ZLVgetobjval(env, copy, &b);
    EXPECT_NEAR(a, b, 1e-9 * (1 + std::abs(a)));
  }
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr, copy = nullptr;
  const std::string file = "/tmp/zlvbasstat_" + std::to_string(getpid()) + ".bas";
};

// Fixtures, each optimal with nonbasic variables of one kind.
const char *const kFixed =  // fixed columns at their value, pushed up and down
    "NAME FIXED\nROWS\n N COST\n G R1\n L R2\nCOLUMNS\n"
    " X COST 1 R1 1\n X R2 1\n Y COST 1 R1 1\n Y R2 -1\n Z COST -3 R1 1\n W COST 2 R1 1\n"
    "RHS\n RHS R1 4 R2 1\nBOUNDS\n FX BND Z 1\n FX BND W 2\nENDATA\n";
const char *const kNonzeroBounds =  // at lower bounds above 0, an upper bound below 0
    "NAME NONZERO\nROWS\n N COST\n G R1\n L R2\nCOLUMNS\n"
    " X COST 1 R1 1\n X R2 1\n Y COST 1 R1 1\n Y R2 -1\n U COST 2 R1 1\n V COST -1 R1 1\n V R2 1\n"
    "RHS\n RHS R1 4 R2 8\nBOUNDS\n LO BND U 2.5\n MI BND V\n UP BND V -1\n LO BND X -3\n UP BND X 7\n"
    "ENDATA\n";
const char *const kFree =  // free columns nonbasic at 0, one of them in no row
    "NAME FREE\nROWS\n N COST\n G R1\n L R2\n G R3\nCOLUMNS\n"
    " X COST 1 R1 1\n X R2 1\n Y COST 1 R1 1\n Y R2 -1\n F COST 0 R3 1\n G COST 1 R3 1\n"
    " H COST 0 R1 0\nRHS\n RHS R1 4 R2 1\n RHS R3 1\nBOUNDS\n FR BND F\n FR BND H\nENDATA\n";
const char *const kRanged =  // slacks of ranged rows at either end
    "NAME RANGED\nROWS\n N COST\n L R1\n G R2\n E R3\n E R4\nCOLUMNS\n"
    " X COST -1 R1 1\n X R2 1\n X R3 1\n Y COST -1 R1 1\n Y R2 -1\n Z COST 1 R3 1\n Z R4 1\n"
    " T COST 1 R4 2\nRHS\n RHS R1 5 R2 -2\n RHS R3 1 R4 3\n"
    "RANGES\n RNG R1 3 R2 4\n RNG R3 2 R4 -2\nBOUNDS\n UP BND X 4\nENDATA\n";

TEST_F(BasisStatus, EachKindReadsBackAsSolvedAndResolvesWithoutIterations) {
  struct Case {
    const char *name, *text;
  } cases[] = {{"fixed", kFixed}, {"nonzero bounds", kNonzeroBounds}, {"free", kFree}, {"ranged", kRanged}};
  for (const Case &c : cases)
    for (int method : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + (method == 1 ? " primal" : " dual"));
      round_trip(c.text, method);
      if (HasFatalFailure()) return;
      ZLVfreeprob(env, &lp);
      ZLVfreeprob(env, &copy);
    }
}

// A stored basis with superbasic columns and rows and their values (as a
// start copied in) is written with its values and reads back unchanged.
TEST_F(BasisStatus, SuperbasicStartReadsBackWithItsStatuses) {
  lp = read_model(kNonzeroBounds);
  copy = read_model(kNonzeroBounds);
  // X basic for R1, V superbasic between its bounds... V has only an upper
  // bound: superbasic at -3; U superbasic at 3; the slack of R2 basic.
  const int cstat[] = {1, 0, 3, 3}, rstat[] = {0, 1};
  const double x[] = {4, 0, 3, -3}, slack[] = {0, 0};
  ASSERT_EQ(ZLVcopystart(env, lp, cstat, rstat, x, slack, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVmbasewrite(env, lp, file.c_str()), 0);
  ASSERT_EQ(ZLVreadcopybase(env, copy, file.c_str()), 0);
  const Basis b = base_of(env, copy);
  EXPECT_EQ(b.cstat, std::vector<int>(cstat, cstat + 4));
  EXPECT_EQ(b.rstat, std::vector<int>(rstat, rstat + 2));
}

// A few netlib models: every status as solved, and no iteration.
TEST_F(BasisStatus, SmallNetlibModelsReadBackAsSolved) {
  for (const char *model : {"afiro", "sc50a", "adlittle", "boeing2"}) {
    SCOPED_TRACE(model);
    const std::string path = zelvo_test::data_path("netlib") + "/" + model + ".mps.gz";
    int st = 0;
    lp = ZLVcreateprob(env, &st, model);
    copy = ZLVcreateprob(env, &st, model);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVreadcopyprob(env, copy, path.c_str(), nullptr), 0);
    ASSERT_EQ(ZLVlpopt(env, lp), 0);
    ASSERT_EQ(ZLVmbasewrite(env, lp, file.c_str()), 0);
    ASSERT_EQ(ZLVreadcopybase(env, copy, file.c_str()), 0);
    const Basis a = base_of(env, lp), b = base_of(env, copy);
    EXPECT_EQ(a.cstat, b.cstat);
    EXPECT_EQ(a.rstat, b.rstat);
    ASSERT_EQ(ZLVlpopt(env, copy), 0);
    EXPECT_EQ(ZLVgetitcnt(env, copy), 0);
    ZLVfreeprob(env, &lp);
    ZLVfreeprob(env, &copy);
  }
}

}  // namespace
