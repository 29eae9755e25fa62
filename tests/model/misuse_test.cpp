// The model under misuse through the C interface: objective senses other
// than 1 and -1, bad index arrays and their messages, and numeric data an
// optimiser cannot compute with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "zelvo.h"

namespace {

// These are named objects because most of the change calls below take the new value through a
// pointer.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfty = std::numeric_limits<double>::infinity();

// min -x0 - x1  s.t.  x0 + x1 <= 4,  x0 - x1 >= -2,  x0 + 2 x1 in [1, 6],
// 0 <= x <= 3; optimum -4.
struct Misuse : ::testing::Test {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  // Text gathers here over the whole test, so a test that compares messages clears it just before
  // the call it examines.
  std::string errors;
  ZLVCHANNELptr err = nullptr;

  // Appending joins a message that arrives in several pieces, and it also keeps a repeated message
  // visible to the exact comparisons and to count_of.
  static void collect(void *h, const char *t) { static_cast<std::string *>(h)->append(t); }

  void SetUp() override {
    int st = 0;
    env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVCHANNELptr res, warn, log;
    ASSERT_EQ(ZLVgetchannels(env, &res, &warn, &err, &log), 0);
    ASSERT_EQ(ZLVaddfuncdest(env, err, &errors, collect), 0);
    lp = ZLVcreateprob(env, &st, "misuse");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(load(1), 0);
  }
  void TearDown() override {
    // The problem goes first, while its environment is still open; the destination is removed with
    // the same channel, handle and function it was registered with.
    ZLVfreeprob(env, &lp);
    ZLVdelfuncdest(env, err, &errors, collect);
    ZLVcloseZELVO(&env);
  }
  // Puts the whole model back, so tests also use it to undo earlier changes. Column 0 holds
  // entries 0 to 2 and column 1 entries 3 to 5, each over rows 0, 1, 2. Row 2 has right-hand side
  // 1 and range 5, hence [1, 6]. The status is returned so that callers can expect a refusal.
  int load(int objsense) {
    const double obj[] = {-1, -1}, rhs[] = {4, -2, 1}, rng[] = {0, 0, 5};
    const double lb[] = {0, 0}, ub[] = {3, 3};
    const char sense[] = {'L', 'G', 'R'};
    const ZLVNNZ beg[] = {0, 3};
    const int cnt[] = {3, 3}, ind[] = {0, 1, 2, 0, 1, 2};
    const double val[] = {1, 1, 1, 1, -1, 2};
    return ZLVcopylp(env, lp, 2, 3, objsense, obj, rhs, sense, beg, cnt, ind, val, lb, ub, rng);
  }
  int count_of(const std::string &text) const {
    int n = 0;
    for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1))
      ++n;
    return n;
  }
};

// ---- Objective sense ----------------------------------------------------------------

TEST_F(Misuse, EverySenseEntryStoresOneOfMinimiseAndMaximise) {
  // Negative values map to -1, while zero and positive values map to 1: -5 is stored as -1, and 0
  // as 1.
  const struct {
    int given, stored;
  } cases[] = {{1, 1}, {-1, -1}, {7, 1}, {0, 1}, {-5, -1}};
  for (const auto &c : cases) {
    ASSERT_EQ(load(c.given), 0);
    EXPECT_EQ(ZLVgetobjsen(env, lp), c.stored) << "copylp " << c.given;
    // Storing the opposite sense first forces the next call to change something; otherwise a call
    // that did nothing would pass.
    ASSERT_EQ(ZLVchgobjsen(env, lp, -c.stored), 0);
    ASSERT_EQ(ZLVchgobjsen(env, lp, c.given), 0);
    EXPECT_EQ(ZLVgetobjsen(env, lp), c.stored) << "chgobjsen " << c.given;
  }
}

TEST_F(Misuse, SenseOutsideOneAndMinusOneIsRefusedUnderTheDataCheck) {
  // The previous test shows 7 accepted and stored as 1. With the check switched on, the same value
  // is an error.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_DATACHECK, 1), 0);
  EXPECT_EQ(load(7), 1003);
  // The sense of the objective is checked before the rows' senses.
  const double one[] = {1, 1};
  const ZLVNNZ beg[] = {0, 1};
  const int cnt[] = {1, 1}, ind[] = {0, 1};
  // Two things are wrong here, the objective sense 7 and the row sense 'X', so the code returned
  // tells which was looked at first.
  EXPECT_EQ(ZLVcopylp(env, lp, 2, 2, 7, one, one, "LX", beg, cnt, ind, one, one, one, nullptr), 1003);
  EXPECT_EQ(ZLVchgobjsen(env, lp, 0), 1003);
  // None of the refused calls may touch the problem, which still has the sense 1 loaded by SetUp.
  EXPECT_EQ(ZLVgetobjsen(env, lp), 1);
}

TEST_F(Misuse, MappedSenseSolvesLikeTheSenseItStandsFor) {
  // Reloads the model before solving, so no call depends on an earlier one. Three zeros make room
  // for the duals of rows 0 to 2, the range in ZLVgetpi being inclusive.
  auto solve = [&](int sense, std::vector<double> *pi) {
    EXPECT_EQ(load(sense), 0);
    EXPECT_EQ(ZLVlpopt(env, lp), 0);
    EXPECT_EQ(ZLVgetstat(env, lp), 1);
    double obj = 0;
    EXPECT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    pi->assign(3, 0.0);
    EXPECT_EQ(ZLVgetpi(env, lp, pi->data(), 0, 2), 0);
    return obj;
  };
  std::vector<double> pi_one, pi_seven, pi_max, pi_minus_nine;
  // The two solves are arguments of one comparison and may run in either order, which is harmless
  // because each starts with its own load.
  EXPECT_DOUBLE_EQ(solve(7, &pi_seven), solve(1, &pi_one));
  EXPECT_EQ(pi_seven, pi_one);
  // Maximising leads to a different optimum, so a wrongly mapped -9 would show: x0 + x1 is
  // smallest at x0 = 0, x1 = 0.5, giving -0.5 instead of -4.
  EXPECT_DOUBLE_EQ(solve(-9, &pi_minus_nine), solve(-1, &pi_max));
  EXPECT_EQ(pi_minus_nine, pi_max);
  // After an objective change the warm re-solve of a mapped sense moves on.
  ASSERT_EQ(load(0), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  const int col = 1;
  // The cost of x1 turns from -1 to 1, so the objective is now -x0 + x1. The best point moves to
  // x0 = 3, x1 = 0 with value -3, and a re-solve that stayed at the old optimum would miss it.
  const double c = 1;
  ASSERT_EQ(ZLVchgobj(env, lp, 1, &col, &c), 0);
  ASSERT_EQ(ZLVlpopt(env, lp), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_NEAR(obj, -3, 1e-9);
}

TEST_F(Misuse, WrittenFilesCarryTheMappedSense) {
  const struct {
    int given, stored;
  } cases[] = {{7, 1}, {0, 1}, {-3, -1}};
  for (const char *ext : {"lp", "mps"}) {
    for (const auto &c : cases) {
      ASSERT_EQ(load(c.given), 0);
      std::string path = ::testing::TempDir() + "misuse_sense." + ext;
      ASSERT_EQ(ZLVwriteprob(env, lp, path.c_str(), nullptr), 0);
      // Only the LP format is searched for its keyword. The opposite keyword must be absent too,
      // so a file that named both would fail.
      if (std::string(ext) == "lp") {
        FILE *f = std::fopen(path.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char line[256] = {0};
        ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
        std::string text(line);
        while (std::fgets(line, sizeof line, f)) text += line;
        std::fclose(f);
        EXPECT_NE(text.find(c.stored < 0 ? "Maximize" : "Minimize"), std::string::npos) << c.given;
        EXPECT_EQ(text.find(c.stored < 0 ? "Minimize" : "Maximize"), std::string::npos) << c.given;
      }
      int st = 0;
      // Reading into a second problem makes sure that the sense and coefficients compared below
      // come from the file.
      ZLVLPptr back = ZLVcreateprob(env, &st, "back");
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(ZLVreadcopyprob(env, back, path.c_str(), nullptr), 0);
      // The file states the same objective: the MPS writer may state a
      // maximisation as the minimisation of the negated objective.
      const int sen = ZLVgetobjsen(env, back);
      if (std::string(ext) == "lp") {
        EXPECT_EQ(sen, c.stored) << c.given;
      }
      double obj[2] = {0, 0};
      ASSERT_EQ(ZLVgetobj(env, back, obj, 0, 1), 0);
      // Sense times coefficient is the same for both ways of stating the objective. For a stored
      // sense of -1, maximising -x gives -1 * -1 = 1 and minimising x gives 1 * 1 = 1.
      for (double v : obj) EXPECT_EQ(sen * v, c.stored * -1.0) << ext << " " << c.given;
      ZLVfreeprob(env, &back);
      std::remove(path.c_str());
    }
  }
}

// ---- Index messages -----------------------------------------------------------------

TEST_F(Misuse, AnIndexMessageNamesTheIndexNotItsPosition) {
  const double rhs = 1, one[] = {1, 1};
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  // The model has columns 0 and 1, so all three values are out of range. Each sits at position 1
  // of the index array, and a message that reported the position would read 1 every time.
  for (int bad : {7, -3, 5}) {
    errors.clear();
    const int ind[] = {0, bad};
    EXPECT_EQ(ZLVaddrows(env, lp, 0, 1, 2, &rhs, &sense, &beg, ind, one, nullptr, nullptr), 1201);
    // Comparing the complete text also proves that the error is reported just once.
    EXPECT_EQ(errors,
              "ZELVO Error  1201: Column index " + std::to_string(bad) + " out of range.\n");
  }
}

TEST_F(Misuse, BadIndexArraysNameTheOffendingIndexOnce) {
  // The calls below are lambdas that capture by reference, so these arrays have to stay in scope
  // until the loop at the end has run them.
  const double one[] = {1, 1, 1, 1};
  const double rhs[] = {1, 1};
  const char sense[] = {'L', 'L'};
  struct Case {
    const char *what;
    std::function<int()> call;
    int code;
    const char *message;
  };
  // In rbeg_down the last begin, 1, lies below the one before it, 3, so entry 2 is the one to be
  // named.
  const ZLVNNZ rbeg[] = {0, 2}, rbeg_down[] = {0, 3, 1};
  const int rind[] = {0, 1, 5}, rind_ok[] = {0, 1, 0, 1};
  const ZLVNNZ cbeg[] = {0, 1};
  // Column 1 starts at position 1 and owns rows 2 and 7. Row 2 is the last valid one, which leaves
  // 7 as the only bad index.
  const int cind[] = {0, 2, 7};
  const Case cases[] = {
      {"row entry at position 2 names column 5",
       [&] { return ZLVaddrows(env, lp, 0, 2, 3, rhs, sense, rbeg, rind, one, nullptr, nullptr); },
       1201, "ZELVO Error  1201: Column index 5 out of range.\n"},
      {"row begins descend at position 2",
       [&] {
         // Three rows are added here, one more than the shared rhs and sense arrays hold.
         const double r3[] = {1, 1, 1};
         const char s3[] = {'L', 'L', 'L'};
         return ZLVaddrows(env, lp, 0, 3, 4, r3, s3, rbeg_down, rind_ok, one, nullptr, nullptr);
       },
       1226, "ZELVO Error  1226: Array entry 2 not ascending.\n"},
      {"column entry at position 2 names row 7",
       [&] { return ZLVaddcols(env, lp, 2, 3, one, cbeg, cind, one, nullptr, nullptr, nullptr); },
       1203, "ZELVO Error  1203: Row index 7 out of range.\n"},
      {"copied column 1 has a negative count",
       [&] {
         const ZLVNNZ b[] = {0, 1};
         const int c[] = {1, -1}, i[] = {0, 0};
         return ZLVcopylp(env, lp, 2, 3, 1, one, one, "LLL", b, c, i, one, one, one, nullptr);
       },
       1227, "ZELVO Error  1227: Count entry 1 negative or larger than allowed.\n"},
      {"copied column 1 overlaps column 0",
       [&] {
         // Column 0 occupies positions 0 and 1, and column 1 begins at position 1, so the two
         // share an entry although each count is valid by itself.
         const ZLVNNZ b[] = {0, 1};
         const int c[] = {2, 1}, i[] = {0, 1, 2};
         return ZLVcopylp(env, lp, 2, 3, 1, one, one, "LLL", b, c, i, one, one, one, nullptr);
       },
       1228, "ZELVO Error  1228: Count entry 1 specifies overlapping entries.\n"},
      {"copied entry at position 2 names row 3",
       [&] {
         // With column 1 starting at 2 there is no overlap, so the check of the row indices is
         // reached and finds 3 in a model with rows 0 to 2.
         const ZLVNNZ b[] = {0, 2};
         const int c[] = {2, 1}, i[] = {0, 1, 3};
         return ZLVcopylp(env, lp, 2, 3, 1, one, one, "LLL", b, c, i, one, one, one, nullptr);
       },
       1203, "ZELVO Error  1203: Row index 3 out of range.\n"},
  };
  for (const Case &c : cases) {
    errors.clear();
    EXPECT_EQ(c.call(), c.code) << c.what;
    EXPECT_EQ(errors, c.message) << c.what;
    // A refused call must leave the model at 3 rows and 2 columns; the cases rely on this, as they
    // all run on one problem without a reload.
    EXPECT_EQ(ZLVgetnumrows(env, lp), 3) << c.what;
    EXPECT_EQ(ZLVgetnumcols(env, lp), 2) << c.what;
  }
}

// ---- Numeric data at the start of a solve -------------------------------------------

TEST_F(Misuse, OptimisersRefuseDataTheyCannotComputeWith) {
  // Row 2 is the ranged one, so its range value matters to the solve; the next test shows that the
  // value of an unranged row does not.
  const int zero = 0, two = 2;
  struct Case {
    const char *what;
    std::function<int()> spoil;
    int code;
  };
  const Case cases[] = {
      {"NaN objective", [&] { return ZLVchgobj(env, lp, 1, &zero, &kNaN); }, 1225},
      {"infinite objective", [&] { return ZLVchgobj(env, lp, 1, &zero, &kInfty); }, 1233},
      {"NaN lower bound", [&] { return ZLVchgbds(env, lp, 1, &zero, "L", &kNaN); }, 1225},
      {"NaN upper bound", [&] { return ZLVchgbds(env, lp, 1, &zero, "U", &kNaN); }, 1225},
      {"NaN right-hand side", [&] { return ZLVchgrhs(env, lp, 1, &zero, &kNaN); }, 1225},
      {"NaN range value", [&] { return ZLVchgrngval(env, lp, 1, &two, &kNaN); }, 1225},
      {"NaN coefficient", [&] { return ZLVchgcoef(env, lp, 1, 1, kNaN); }, 1225},
      {"infinite coefficient", [&] { return ZLVchgcoef(env, lp, 0, 1, -kInfty); }, 1233},
      {"NaN objective offset", [&] { return ZLVchgobjoffset(env, lp, kNaN); }, 1225},
  };
  // Chosen by error code: 1225 looks for the full NaN text, 1233 only for the common beginning of
  // the message.
  const char *const texts[] = {"Numeric entry is not a double precision number (NaN)",
                               "Numeric entry is"};
  for (const Case &c : cases) {
    for (int opt = 0; opt < 3; ++opt) {
      // The reload removes the value spoiled in the previous pass. The solve after it ends with
      // status 1, so the check on the status below would notice a result left over from before.
      ASSERT_EQ(load(1), 0);
      ASSERT_EQ(ZLVlpopt(env, lp), 0);
      // The change itself must succeed, since the bad number is to be refused only when an
      // optimiser starts.
      ASSERT_EQ(c.spoil(), 0) << c.what;
      errors.clear();
      int r = opt == 0 ? ZLVlpopt(env, lp) : opt == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp);
      EXPECT_EQ(r, c.code) << c.what << " optimiser " << opt;
      EXPECT_NE(ZLVgetstat(env, lp), 1) << c.what << " optimiser " << opt;
      EXPECT_EQ(count_of(texts[c.code == 1225 ? 0 : 1]), 1) << c.what << ": " << errors;
    }
  }
}

TEST_F(Misuse, BoundsAndRightHandSidesBeyondInfinityStayInfinite) {
  const int zero = 0, one = 1;
  const double big = 1e30;
  // A range value of a row that is not ranged is not used.
  ASSERT_EQ(ZLVchgrngval(env, lp, 1, &zero, &kNaN), 0);
  // Row 0 and the upper bound of x1 dropped to infinity: x0 <= 3 and
  // x0 + 2 x1 <= 6 leave x0 = 3, x1 = 1.5.
  ASSERT_EQ(ZLVchgrhs(env, lp, 1, &zero, &kInfty), 0);
  // Here 1e30 serves as an infinite bound, just as the true infinity does for the right-hand side
  // above; neither may be refused as bad data.
  ASSERT_EQ(ZLVchgbds(env, lp, 1, &one, "U", &big), 0);
  for (int opt = 0; opt < 3; ++opt) {
    int r = opt == 0 ? ZLVlpopt(env, lp) : opt == 1 ? ZLVprimopt(env, lp) : ZLVdualopt(env, lp);
    ASSERT_EQ(r, 0) << errors;
    ASSERT_EQ(ZLVgetstat(env, lp), 1);
    double obj = 0;
    ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
    // At x0 = 3, x1 = 1.5 the objective is -3 - 1.5 = -4.5, and row 1 holds with 3 - 1.5 = 1.5 >=
    // -2. The original limits would have stopped at -4.
    EXPECT_NEAR(obj, -4.5, 1e-9) << "optimiser " << opt;
  }
}

}  // namespace
