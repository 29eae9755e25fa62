// GUB links: construction from rows and cliques, and the link rule in
// both modes against enumeration of the box.
#include <cmath>
#include <string>
#include <vector>

#include "structenv.h"
#include "support/failalloc.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

using GubTest = StructEnv;

struct Rows {
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind;
  std::vector<double> val, rhs;
  std::string sense;
  void add(char s, double r, std::vector<int32_t> c, std::vector<double> v) {
    beg.push_back(int64_t(ind.size()));
    ind.insert(ind.end(), c.begin(), c.end());
    val.insert(val.end(), v.begin(), v.end());
    end.push_back(int64_t(ind.size()));
    sense.push_back(s);
    rhs.push_back(r);
  }
};

CliqueTable *table_of(ZLVENV *env, int32_t n, const std::vector<std::vector<int32_t>> &cl, int32_t kind) {
  CliqueTable *t = nullptr;
  EXPECT_EQ(mipcliq_table_create(env, &t, n, 0, nullptr), 0);
  for (const auto &c : cl) EXPECT_EQ(mipcliq_add_clique(env, t, int32_t(c.size()), c.data(), kind, nullptr, nullptr), 0);
  EXPECT_EQ(mipcliq_remove_fixed(env, t, nullptr, nullptr), 0);
  return t;
}

int build(ZLVENV *env, const Rows &r, const std::string &ctype, const CliqueTable *t, GubLinks **g,
          std::vector<int32_t> *member_rows = nullptr) {
  MipGubRows v{int32_t(r.rhs.size()), int32_t(ctype.size()), r.beg.data(), r.end.data(), r.ind.data(), r.val.data(),
               r.sense.data(),        ctype.data(),          ctype.data(), nullptr,      5,
               nullptr,               nullptr};
  double *marked = nullptr;
  int32_t *rows = member_rows != nullptr ? member_rows->data() : nullptr;
  const int s = mipgublink_build_from(env, &v, t, g, &marked, member_rows != nullptr ? &rows : nullptr);
  if (marked != nullptr && *g != nullptr && (*g)->nlinks > 0) {
    for (int32_t k = 0; k < (*g)->nlinks; ++k) EXPECT_EQ(marked[(*g)->link_rows[k]], 1e76);
  }
  zlvsys_free(env->allocator, &marked);
  return s;
}

TEST_F(GubTest, ConstructionChoosesRowsAndFlags) {
  const std::string ct = "BBBBBC";
  Rows r;
  r.add('L', 6, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, -1});    // linked
  r.add('L', 6, {1, 2, 3, 4, 5}, {4, 3, 2, 1, -1});          // four members: too short
  r.add('L', 6, {0, 1, 2, 3, 4, 5}, {3, 3, 3, 3, 2.5, -1});  // magnitudes too close
  CliqueTable *t = table_of(env, 6, {{1, 2, 3, 4, 5}}, MIPCLIQ_PACKING);
  GubLinks *g = nullptr;
  ASSERT_EQ(build(env, r, ct, t, &g), 0);
  ASSERT_EQ(g->nlinks, 1);
  EXPECT_EQ(g->link_rows[0], 0);
  EXPECT_EQ(g->row_link[1], -1);
  // No negative literal in the table: all defaults 0, shifts positive.
  EXPECT_EQ(g->link_flags[0], MIPGUB_LE | MIPGUB_ZEROS | MIPGUB_POS);
  GubLinks *c = nullptr;
  ASSERT_EQ(mipgublink_copy(env, &c, g), 0);
  EXPECT_EQ(c->link_flags[0], g->link_flags[0]);
  mipgublink_free(env, &c);
  mipgublink_free(env, &g);
  mipcliq_free(env, &t, nullptr);

  // An exactly-one clique of exactly the members gives flag 0x04; one
  // literal more does not.
  for (int extra = 0; extra < 2; ++extra) {
    std::vector<int32_t> lits = {1, 2, 3, 4, 5};
    if (extra != 0) lits.push_back(6);
    const std::string ct7 = "BBBBBCB";
    t = table_of(env, 7, {lits}, MIPCLIQ_EXACTLY);
    ASSERT_EQ(build(env, r, ct7, t, &g), 0);
    ASSERT_EQ(g->nlinks, 1);
    EXPECT_EQ((g->link_flags[0] & MIPGUB_EXACT) != 0, extra == 0);
    mipgublink_free(env, &g);
    mipcliq_free(env, &t, nullptr);
  }

  // Staircase equality link to an integer column: members get the row.
  Rows e;
  e.add('E', 0, {0, 1, 2, 3, 4, 5}, {8, 4, 2, 1, 1, -1});
  const std::string cti = "BBBBBI";
  t = table_of(env, 6, {{1, 2, 3, 4, 5}}, MIPCLIQ_PACKING);
  std::vector<int32_t> member_rows(6, -1);
  ASSERT_EQ(build(env, e, cti, t, &g, &member_rows), 0);
  EXPECT_EQ(member_rows, (std::vector<int32_t>{0, 0, 0, 0, 0, -1}));
  mipgublink_free(env, &g);
  // No qualifying row: an empty record.
  Rows none;
  none.add('L', 1, {0, 1}, {1, 1});
  ASSERT_EQ(build(env, none, cti, t, &g), 0);
  EXPECT_EQ(g->nlinks, 0);
  EXPECT_EQ(mipgublink_present(nullptr), 0);
  mipgublink_free(env, &g);
  mipcliq_free(env, &t, nullptr);
}

// The table's contradictions are fixed when the first row qualifies, and
// not at all when none does: column 6 occurs twice in a clique, so it
// cannot be at one.
TEST_F(GubTest, ContradictionsFixedAtTheFirstQualifyingRow) {
  const std::string ct = "BBBBBCB";
  Rows linked, none;
  linked.add('L', 6, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, -1});
  none.add('L', 1, {0, 1}, {1, 1});
  for (const Rows *r : {&none, &linked}) {
    CliqueTable *t = table_of(env, 7, {{1, 2, 3, 4, 5}, {7, 7}}, MIPCLIQ_PACKING);
    std::vector<double> lo(7, 0.0), up(7, 1.0);
    MipSearchState st{};
    st.glb = lo.data();
    st.gub = up.data();
    MipGubRows v{int32_t(r->rhs.size()), 7, r->beg.data(), r->end.data(), r->ind.data(), r->val.data(),
                 r->sense.data(), ct.data(), ct.data(), nullptr, 6, &st, t};
    GubLinks *g = nullptr;
    double *marked = nullptr;
    ASSERT_EQ(mipgublink_build_from(env, &v, t, &g, &marked, nullptr), 0);
    EXPECT_EQ(up[6], r == &linked ? 0.0 : 1.0);
    EXPECT_EQ(g->nlinks, r == &linked ? 1 : 0);
    zlvsys_free(env->allocator, &marked);
    mipgublink_free(env, &g);
    mipcliq_free(env, &t, nullptr);
  }
}

// The member-row array is made only by a staircase row, and every work
// array comes from the environment's allocator: short of memory at any
// allocation, 1001 and nothing left but what the caller owns.
TEST_F(GubTest, MemberRowsOnFirstNeedAndWorkFromTheAllocator) {
  const std::string cti = "BBBBBI";
  Rows plain, stair;
  plain.add('L', 6, {0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, -1});
  stair.add('E', 0, {0, 1, 2, 3, 4, 5}, {8, 4, 2, 1, 1, -1});
  CliqueTable *t = table_of(env, 6, {{1, 2, 3, 4, 5}}, MIPCLIQ_PACKING);
  Allocator *own = env->allocator;
  for (const Rows *r : {&plain, &stair}) {
    const bool staircase = r == &stair;
    MipGubRows v{1, 6, r->beg.data(), r->end.data(), r->ind.data(), r->val.data(), r->sense.data(), cti.data(),
                 cti.data(), nullptr, 5, nullptr, nullptr};
    const int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
      env->allocator = a;
      GubLinks *g = nullptr;
      double *marked = nullptr;
      int32_t *rows = nullptr;
      const int st = mipgublink_build_from(env, &v, t, &g, &marked, &rows);
      if (st == 0) {
        EXPECT_EQ(g->nlinks, 1);
        EXPECT_EQ(rows != nullptr, staircase);
        if (rows != nullptr) {
          EXPECT_EQ(std::vector<int32_t>(rows, rows + 6), (std::vector<int32_t>{0, 0, 0, 0, 0, -1}));
        }
      } else if (g != nullptr || marked != nullptr) {
        env->allocator = own;
        return -1;
      }
      mipgublink_free(env, &g);
      zlvsys_free(env->allocator, &marked);
      zlvsys_free(env->allocator, &rows);
      env->allocator = own;
      return st;
    });
    env->allocator = own;
    // Nine work arrays, the marked ranges, the record and, for the
    // staircase row, the member rows.
    EXPECT_GE(runs, staircase ? 12 : 11);
  }
  mipcliq_free(env, &t, nullptr);
}

// Random links and boxes: the rule in direct and in record mode keeps
// every feasible point of the box (row, clique and integrality), and
// reports infeasibility only when there is none.
TEST_F(GubTest, RuleNeverRemovesAFeasiblePoint) {
  const std::string ct = "BBBBBI";
  int infeasible_seen = 0, tightened = 0;
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    Lcg g(seed);
    std::vector<double> mag = {double(g.range(4, 7)), 0, 0, 0, double(g.range(1, 2))};
    mag[1] = g.range(int(mag[4]), int(mag[0]));
    mag[2] = g.range(int(mag[4]), int(mag[1]));
    mag[3] = g.range(int(mag[4]), int(mag[2]));
    std::vector<int32_t> cols = {0, 1, 2, 3, 4, 5};
    std::vector<double> vals;
    std::vector<int> def(5);
    std::vector<int32_t> lits;
    const int pattern = g.range(0, 2);  // all zeros, all ones, mixed defaults
    for (int k = 0; k < 5; ++k) {
      vals.push_back(g.range(0, 1) ? mag[size_t(k)] : -mag[size_t(k)]);
      def[size_t(k)] = pattern == 0 ? 0 : pattern == 1 ? 1 : g.range(0, 1);
      lits.push_back(def[size_t(k)] == 0 ? k + 1 : -(k + 1));
    }
    double C = g.range(1, 3) * (g.range(0, 1) ? 1 : -1);
    vals.push_back(C);
    Rows r;
    const char sense = "LGE"[g.range(0, 2)];
    r.add(sense, g.range(-6, 8), cols, vals);
    const int32_t kind = g.range(0, 1) ? MIPCLIQ_EXACTLY : MIPCLIQ_PACKING;
    CliqueTable *t = table_of(env, 6, {lits}, kind);
    GubLinks *gl = nullptr;
    ASSERT_EQ(build(env, r, ct, t, &gl), 0);
    ASSERT_EQ(gl->nlinks, 1) << seed;
    // Box: members free or fixed, x in a sub-range of [-4, 6].
    std::vector<double> lo(6), up(6);
    for (int k = 0; k < 5; ++k) {
      const int f = g.range(0, 5);
      lo[size_t(k)] = f == 0 ? 1 : 0;
      up[size_t(k)] = f == 1 ? 0 : 1;
    }
    lo[5] = g.range(-4, 2);
    up[5] = g.range(int(lo[5]), 6);
    auto feasible_points = [&](const std::vector<double> &l, const std::vector<double> &u) {
      std::vector<std::vector<double>> pts;
      for (int mask = 0; mask < 32; ++mask)
        for (int x = -4; x <= 6; ++x) {
          std::vector<double> p(6);
          int trues = 0;
          bool in = true;
          for (int k = 0; k < 5; ++k) {
            p[size_t(k)] = (mask >> k) & 1;
            trues += int(p[size_t(k)]) != def[size_t(k)] ? 1 : 0;
          }
          p[5] = x;
          for (int j = 0; j < 6; ++j) in = in && l[size_t(j)] - 1e-9 <= p[size_t(j)] && p[size_t(j)] <= u[size_t(j)] + 1e-9;
          if (!in || trues > 1 || (kind == MIPCLIQ_EXACTLY && trues != 1)) continue;
          double a = 0;
          for (int j = 0; j < 6; ++j) a += vals[size_t(j)] * p[size_t(j)];
          const double b = r.rhs[0];
          if (sense == 'L' ? a > b + 1e-9 : sense == 'G' ? a < b - 1e-9 : std::fabs(a - b) > 1e-9) continue;
          pts.push_back(p);
        }
      return pts;
    };
    const auto before = feasible_points(lo, up);
    // Direct mode.
    std::vector<double> dl = lo, du = up;
    int32_t inf = 0;
    mipgublink_apply_row(gl, r.beg.data(), r.end.data(), r.ind.data(), r.val.data(), r.rhs.data(), ct.data(), nullptr,
                         dl.data(), du.data(), 0, 1, 1, &inf, nullptr);
    if (inf != 0) {
      ++infeasible_seen;
      EXPECT_TRUE(before.empty()) << "seed " << seed;
    } else {
      EXPECT_EQ(feasible_points(dl, du).size(), before.size()) << "seed " << seed;
      if (du[5] < up[5] || dl[5] > lo[5]) ++tightened;
    }
    // Record mode: fixings applied in order, then the column's bounds.
    std::vector<int32_t> fix(6);  // the room the caller gives: one entry per column
    int32_t nfix = 0, col = -1;
    double nl = 0, nu = 0;
    mipgublink_propagate_row(gl, r.beg.data(), r.end.data(), r.ind.data(), r.val.data(), r.rhs.data(), ct.data(),
                             nullptr, lo.data(), up.data(), 0, 1, 1, fix.data(), &nfix, &col, &nl, &nu, &inf, nullptr);
    ASSERT_LE(nfix, 6);
    if (inf != 0) {
      EXPECT_TRUE(before.empty()) << "seed " << seed;
    } else {
      std::vector<double> rl = lo, ru = up;
      for (int32_t q = 0; q < nfix; ++q) {
        if (fix[size_t(q)] < 6)
          ru[size_t(fix[size_t(q)])] = 0;
        else
          rl[size_t(fix[size_t(q)] - 6)] = 1;
      }
      EXPECT_EQ(col, 5);
      rl[5] = nl;
      ru[5] = nu;
      EXPECT_EQ(feasible_points(rl, ru).size(), before.size()) << "seed " << seed;
    }
    mipgublink_free(env, &gl);
    mipcliq_free(env, &t, nullptr);
  }
  EXPECT_GT(infeasible_seen, 0);
  EXPECT_GT(tightened, 0);
}

}  // namespace
