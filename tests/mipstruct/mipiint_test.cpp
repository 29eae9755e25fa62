// Implied integers: the equality-row rule, the set-of-ones rule, the
// lattice test and the typing of pending columns by their bounds, and the
// optimum of small MIPs with implied-integer columns against enumeration.
#include <cmath>
#include <string>
#include <vector>

#include "bruteforce.h"
#include "structenv.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipiint.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

using ImpliedIntTest = StructEnv;

struct Model {
  bruteforce::Mip mip;
  std::string types;  // final column types ('C' allowed)
};

// Loads the model, prepares a search state and runs detection; the
// detected types come back. qsep: a separable quadratic objective (empty
// for none); user: the problem that stands as the unpresolved one.
std::string detect(ZLVENVptr handle, ZLVENV *env, const Model &m, int32_t *count, std::vector<double> *glb = nullptr,
                   const std::vector<std::pair<int, int>> &sos1 = {}, const std::vector<double> &qsep = {},
                   ZLVLP *user = nullptr) {
  int status = 0;
  ZLVLP *lp = ZLVcreateprob(handle, &status, "iint");
  EXPECT_EQ(bruteforce::load(handle, lp, m.mip), 0);
  if (!qsep.empty()) {
    EXPECT_EQ(ZLVcopyqpsep(handle, lp, qsep.data()), 0);
  }
  std::vector<int> idx;
  for (int j = 0; j < m.mip.cols(); ++j) idx.push_back(j);
  EXPECT_EQ(ZLVchgctype(handle, lp, int(idx.size()), idx.data(), m.types.data()), 0);
  for (auto [b, e] : sos1) {
    std::vector<int> members;
    std::vector<double> weights;
    for (int j = b; j < e; ++j) {
      members.push_back(j);
      weights.push_back(j + 1);
    }
    const char type = '1';
    const ZLVNNZ beg = 0;
    EXPECT_EQ(ZLVaddsos(handle, lp, 1, ZLVNNZ(members.size()), &type, &beg, members.data(), weights.data(), nullptr),
              0);
  }
  EXPECT_EQ(mip_resetmipdata(env, lp), 0);
  EXPECT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *st = lp->mipdata->search;
  EXPECT_EQ(mipsoln_preparesearch(env, lp, st), 0);
  auto *types = static_cast<char *>(st->slots[MIPSLOT_CTYPE].data);
  EXPECT_EQ(mipiint_detect(env, user, lp, st, types, count), 0);
  std::string out(types, types + m.mip.cols());
  if (glb != nullptr) glb->assign(st->glb, st->glb + m.mip.cols());
  ZLVfreeprob(handle, &lp);
  return out;
}

bruteforce::Row row(char sense, double rhs, std::vector<int> cols, std::vector<double> vals) {
  return bruteforce::Row{sense, rhs, 0.0, cols, vals};
}

TEST_F(ImpliedIntTest, EqualityRowsMakeTheirContinuousColumnIntegral) {
  struct Case {
    double a1;       // coefficient of x1 in a1 x1 + 4 x2 + 2 y = 6
    double ylo, yup;
    char expected;   // type of y
  };
  const Case cases[] = {
      {2, 0, 5, 'I'},            // 6/2 = 3 and 2/2, 4/2 integral
      {3, 0, 5, 'C'},            // 3/2 is not
      {2, -0.000001, 1.000001, 'B'},
      {2, 0, 3e9, 'C'},          // too large a domain keeps the type
  };
  for (const Case &c : cases) {
    Model m;
    m.mip.obj = {1, 1, 1};
    m.mip.lb = {0, 0, c.ylo};
    m.mip.ub = {3, 3, c.yup};
    m.mip.ctype = "III";
    m.types = "IIC";
    m.mip.rows.push_back(row('E', 6, {0, 1, 2}, {c.a1, 4, 2}));
    int32_t count = -1;
    std::vector<double> glb;
    const std::string t = detect(handle, env, m, &count, &glb);
    EXPECT_EQ(t[2], c.expected) << c.a1 << " " << c.yup;
    EXPECT_EQ(count, c.expected == 'C' ? 0 : 1);
    if (c.expected == 'B') {
      EXPECT_EQ(glb[2], 0.0);
    }
  }
}

// x1 + x2 + y = 3 with x1, x2 continuous and in no other row: moving both
// along the row towards the objective stops with one at an integral bound,
// so both are integral. A quadratic term on y leaves the rule alone; one
// on x2 rules the pair out.
TEST_F(ImpliedIntTest, TwoContinuousColumnsOfARowInQuadraticProblems) {
  struct Case {
    const char *what;
    std::vector<double> qsep;
    const char *expected;
  };
  const Case cases[] = {
      {"linear", {}, "IIB"},
      {"quadratic term on y", {0, 0, 1}, "IIB"},
      {"quadratic term on x2", {0, 1, 0}, "CCB"},
  };
  for (const Case &c : cases) {
    Model m;
    m.mip.obj = {1, 2, 0};
    m.mip.lb = {0, 0, 0};
    m.mip.ub = {5, 5, 1};
    m.mip.ctype = "IIB";
    m.types = "CCB";
    m.mip.rows.push_back(row('E', 3, {0, 1, 2}, {1, 1, 1}));
    int32_t count = -1;
    EXPECT_EQ(detect(handle, env, m, &count, nullptr, {}, c.qsep), c.expected) << c.what;
  }
}

// A column presolve appended stays continuous, while the columns before the
// first one appended are turned as usual. Here y (2 x + 2 y = 4) is one of
// those, z (z - x = 0) the appended one.
TEST_F(ImpliedIntTest, ColumnsPresolveAppendedStayContinuous) {
  int status = 0;
  ZLVLP *user = ZLVcreateprob(handle, &status, "user");
  ASSERT_NE(user, nullptr);
  std::vector<int32_t> codes = {0, 1, 2};
  PresolveState ps{};
  ps.ncols_at_start = 2;
  ps.ncols = 3;
  ps.col_capacity = 3;
  ps.cols_added = 1;
  ps.col_code = codes.data();
  user->presolve = &ps;
  Model m;
  m.mip.obj = {1, 1, 1};
  m.mip.lb = {0, 0, 0};
  m.mip.ub = {3, 3, 3};
  m.mip.ctype = "III";
  m.types = "ICC";
  m.mip.rows.push_back(row('E', 4, {0, 1}, {2, 2}));
  m.mip.rows.push_back(row('E', 0, {0, 2}, {-1, 1}));
  int32_t count = -1;
  EXPECT_EQ(detect(handle, env, m, &count, nullptr, {}, {}, user), "IIC");
  EXPECT_EQ(count, 1);
  user->presolve = nullptr;
  ZLVfreeprob(handle, &user);
}

// The root phase installs the detected types into a working problem only
// when its owning problem holds the presolve state: without one the
// problem keeps its types while the search state has the detected ones.
TEST_F(ImpliedIntTest, RootInstallsTypesOnlyUnderAPresolveState) {
  for (const bool presolved : {false, true}) {
    int status = 0;
    ZLVLP *owner = ZLVcreateprob(handle, &status, "owner");
    ZLVLP *lp = ZLVcreateprob(handle, &status, "iint");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(lp, nullptr);
    Model m;
    m.mip.obj = {1, 1, 1};
    m.mip.lb = {0, 0, 0};
    m.mip.ub = {3, 3, 5};
    m.mip.ctype = "III";
    m.mip.rows.push_back(row('E', 6, {0, 1, 2}, {2, 4, 2}));
    ASSERT_EQ(bruteforce::load(handle, lp, m.mip), 0);
    const int idx[] = {0, 1, 2};
    ASSERT_EQ(ZLVchgctype(handle, lp, 3, idx, "IIC"), 0);
    PresolveState ps{};
    ps.presolved = lp;
    if (presolved) {
      owner->presolve = &ps;
      lp->self2 = owner;
    }
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    int32_t count = -1;
    EXPECT_EQ(mipiint_root(env, owner, lp, st, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(static_cast<char *>(st->slots[MIPSLOT_CTYPE].data)[2], 'I') << presolved;
    EXPECT_EQ(lp->lpdata->ctype[2], presolved ? 'I' : 'C') << presolved;
    owner->presolve = nullptr;
    lp->self2 = lp;
    ZLVfreeprob(handle, &lp);
    ZLVfreeprob(handle, &owner);
  }
}

// A column made integral by one row counts as integer in the next: its
// coefficient there must divide too. p - x = 0 makes p integral; then
// y + 0.5 p = 3 leaves y fractional at odd x, y + 2 p = 7 does not.
TEST_F(ImpliedIntTest, PendingColumnsCountAsIntegersInLaterRows) {
  for (double ap : {0.5, 2.0}) {
    Model m;
    m.mip.obj = {1, 1, 1};
    m.mip.lb = {0, 0, 0};
    m.mip.ub = {3, 3, 10};
    m.mip.ctype = "III";
    m.types = "ICC";
    m.mip.rows.push_back(row('E', 0, {0, 1}, {-1, 1}));
    m.mip.rows.push_back(row('E', ap == 0.5 ? 3 : 7, {1, 2}, {ap, 1}));
    int32_t count = -1;
    const std::string t = detect(handle, env, m, &count);
    EXPECT_EQ(t[1], 'I') << ap;
    EXPECT_EQ(t[2], ap == 0.5 ? 'C' : 'I') << ap;
  }
}

TEST_F(ImpliedIntTest, SetsOfOnesAndLatticesGiveIntegers) {
  // x1 + x2 + x3 = 1 over a set of type 1: one member is nonzero and then
  // 1, so continuous members become integers. A fourth column in the row
  // spoils it; a semi-continuous member keeps the set as it is (made an
  // integer it would lose its value 0).
  struct Case {
    bool fourth;
    const char *types, *expected;
  };
  const Case cases[] = {
      {false, "CCCI", "BBII"},
      {true, "CCCI", "CCCI"},
      {false, "CCSI", "CCSI"},
  };
  for (const Case &c : cases) {
    Model m;
    m.mip.obj = {1, 1, 1, 1};
    m.mip.lb = {0, 0, 0, 0};
    m.mip.ub = {1, 1, 5, 4};
    m.mip.ctype = "IIII";
    m.types = c.types;
    std::vector<int> cols = {0, 1, 2};
    std::vector<double> vals = {1, 1, 1};
    if (c.fourth) {
      cols.push_back(3);
      vals.push_back(1);
    }
    m.mip.rows.push_back(row('E', 1, cols, vals));
    int32_t count = -1;
    const std::string t = detect(handle, env, m, &count, nullptr, {{0, 3}});
    EXPECT_EQ(t, c.expected) << c.types << c.fourth;
    EXPECT_EQ(count, std::string(c.types) == c.expected ? 0 : 3);
  }
  // A continuous column on the lattice 1 + 2k becomes integer through the
  // lattice test even with the rules off.
  EXPECT_EQ(zlvparams_set_int(env, 2100, -1), 0);
  for (auto [offset, expected] : {std::pair{1.0, 'I'}, std::pair{0.5, 'C'}}) {
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "lat");
    Model m;
    m.mip.obj = {1};
    m.mip.lb = {0};
    m.mip.ub = {9};
    m.mip.ctype = "I";
    ASSERT_EQ(bruteforce::load(handle, lp, m.mip), 0);
    const int j = 0;
    const char c = 'C';
    ASSERT_EQ(ZLVchgctype(handle, lp, 1, &j, &c), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    VarLattice *lat = mipvargcd_state_table(st);
    ASSERT_NE(lat, nullptr);
    lat->entries[0] = 2.0;
    lat->entries[1] = offset;
    auto *types = static_cast<char *>(st->slots[MIPSLOT_CTYPE].data);
    int32_t count = 0;
    ASSERT_EQ(mipiint_detect(env, nullptr, lp, st, types, &count), 0);
    EXPECT_EQ(types[0], expected) << offset;
    // Installed as an integer, the column keeps the lattice that made it
    // one; the root normalisation leaves (2, 1) alone.
    if (count > 0) {
      ASSERT_EQ(mipiint_install_types(env, lp, st), 0);
      mipvargcd_root_normalize(env, st, lp->lpdata->ctype);
      EXPECT_EQ(lp->lpdata->ctype[0], 'I');
      EXPECT_EQ(mipvargcd_get_scale(lat, 0), 2.0);
      EXPECT_EQ(mipvargcd_get_offset(lat, 0), 1.0);
    }
    ZLVfreeprob(handle, &lp);
  }
  EXPECT_EQ(zlvparams_set_int(env, 2100, 0), 0);
}

// Small MIPs whose continuous columns equality rows make integral are
// solved at their enumerated optimum (the columns enumerated as integers).
// The equality-row scan relaxes, in the branching types, one integer
// column of each row whose coefficients and right-hand side are multiples
// of its smallest coefficient: shortest column first, ties by index.
TEST_F(ImpliedIntTest, EqualityRowScanRelaxesOneColumnPerRow) {
  struct Case {
    const char *what;
    std::vector<bruteforce::Row> rows;
    std::string types, expect;
  };
  const Case cases[] = {
      {"ties by index", {row('E', 8, {0, 1, 2}, {2, 2, 4})}, "III", "CII"},
      {"shortest first", {row('E', 8, {0, 1, 2}, {2, 2, 4}), row('L', 5, {0}, {1})}, "III", "ICI"},
      {"not a multiple", {row('E', 8, {0, 1, 2}, {2, 3, 4})}, "III", "III"},
      {"fractional side", {row('E', 7, {0, 1, 2}, {2, 2, 4})}, "III", "III"},
      {"continuous member", {row('E', 8, {0, 1, 2}, {2, 2, 4})}, "ICI", "ICI"},
      {"no coefficient u", {row('E', 8, {0, 1, 2}, {4, 2, 4})}, "IBI", "IBI"},
      {"inequality", {row('L', 8, {0, 1, 2}, {2, 2, 4})}, "III", "III"},
      // x0 (one entry) takes the first row, x1 the second; x2 then finds
      // the second row used.
      {"row used once", {row('E', 4, {0, 1}, {1, 1}), row('E', 6, {1, 2}, {2, 2}), row('L', 9, {2}, {1})},
       "III", "CCI"},
      // Relaxing x0 makes every row of x0 ineligible, the second one too.
      {"rows of the column", {row('E', 4, {0, 1}, {1, 1}), row('E', 6, {0, 2}, {2, 2}), row('L', 9, {1, 2}, {1, 1})},
       "III", "CII"},
  };
  for (const Case &c : cases) {
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "scan");
    bruteforce::Mip mip;
    mip.obj = {1, 1, 1};
    mip.lb = {0, 0, 0};
    mip.ub = {5, 1, 5};
    mip.ctype = "III";
    mip.rows = c.rows;
    ASSERT_EQ(bruteforce::load(handle, lp, mip), 0);
    const int idx[] = {0, 1, 2};
    ASSERT_EQ(ZLVchgctype(handle, lp, 3, idx, c.types.data()), 0);
    ASSERT_EQ(mip_resetmipdata(env, lp), 0);
    ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
    MipSearchState *st = lp->mipdata->search;
    ASSERT_EQ(mipsoln_preparesearch(env, lp, st), 0);
    std::string br = c.types;
    EXPECT_EQ(mipiint_scan_equality_rows(env, lp, st, br.data()), 0);
    EXPECT_EQ(br, c.expect) << c.what;
    ZLVfreeprob(handle, &lp);
  }
}

TEST_F(ImpliedIntTest, SolvesWithImpliedIntegersAtTheEnumeratedOptimum) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Lcg g(seed);
    bruteforce::Mip m;
    const int nb = 4;
    for (int j = 0; j < nb + 2; ++j) {
      m.obj.push_back(g.range(-4, 4));
      m.lb.push_back(0);
      m.ub.push_back(j < nb ? 1 : 6);
      m.ctype.push_back(j < nb ? 'B' : 'I');
    }
    // y_k = 2 x_a + x_b - x_c + 1 in equality form, plus a knapsack.
    for (int k = 0; k < 2; ++k) {
      bruteforce::Row r{'E', -1.0, 0.0, {}, {}};
      for (int j = 0; j < nb; ++j)
        if (g.range(0, 1) == 1) {
          r.cols.push_back(j);
          r.vals.push_back(g.range(-2, 2));
        }
      r.cols.push_back(nb + k);
      r.vals.push_back(-1);
      r.rhs = -g.range(1, 2);
      m.rows.push_back(r);
    }
    bruteforce::Row kn{'L', double(g.range(1, 3)), 0.0, {0, 1, 2, 3}, {double(g.range(1, 3)), 2, 1, 2}};
    m.rows.push_back(kn);
    const bruteforce::Result ref = bruteforce::solve(m);
    int status = 0;
    ZLVLP *lp = ZLVcreateprob(handle, &status, "solve");
    ASSERT_EQ(bruteforce::load(handle, lp, m), 0);
    const int cols[] = {nb, nb + 1};
    const char cc[] = {'C', 'C'};
    ASSERT_EQ(ZLVchgctype(handle, lp, 2, cols, cc), 0);
    ZLVsetintparam(handle, ZLV_PARAM_SCRIND, 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0);
    const int stat = ZLVgetstat(handle, lp);
    if (!ref.feasible) {
      EXPECT_EQ(stat, 103) << seed;
    } else {
      ASSERT_EQ(stat, 101) << seed;
      double z = 0;
      ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
      EXPECT_NEAR(z, ref.objective, 1e-6) << seed;
    }
    ZLVfreeprob(handle, &lp);
  }
}

}  // namespace
