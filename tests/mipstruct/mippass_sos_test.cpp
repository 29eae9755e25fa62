// Special ordered sets in the presolve state: their reductions, the upkeep
// of the set list and the transfer to a presolved problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mippass_fixture.h"

using namespace mippass;

namespace {

struct Sets {
  std::string types;
  std::vector<int64_t> begins;
  std::vector<int32_t> members;
};

// The sets hold at x (values of the state's columns).
bool sets_hold(const Sets &s, const std::vector<double> &x) {
  for (size_t t = 0; t < s.types.size(); ++t) {
    if (s.types[t] != '1' && s.types[t] != '2') continue;
    std::vector<int64_t> nz;
    for (int64_t k = s.begins[t]; k < s.begins[t + 1]; ++k)
      if (s.members[size_t(k)] >= 0 && std::fabs(x[size_t(s.members[size_t(k)])]) > 1e-9) nz.push_back(k);
    if (s.types[t] == '1' && nz.size() > 1) return false;
    if (s.types[t] == '2' && (nz.size() > 2 || (nz.size() == 2 && nz[1] - nz[0] != 1))) return false;
  }
  return true;
}

class SosPass : public PassFixture {
 protected:
  // Every box point of m that meets its rows and the sets; best objective.
  static bruteforce::Result solve(const bruteforce::Mip &m, const Sets &s,
                                  const std::function<std::vector<double>(const std::vector<double> &)> &full) {
    bruteforce::Result best;
    std::vector<double> x(m.lb);
    for (int j = 0; j < m.cols(); ++j)
      if (m.ub[size_t(j)] < m.lb[size_t(j)]) return best;
    for (;;) {
      if (bruteforce::feasible(m, x) && sets_hold(s, full(x))) {
        const double v = bruteforce::objective(m, x);
        if (!best.feasible || (m.objsen > 0 ? v < best.objective : v > best.objective)) {
          best.feasible = true;
          best.objective = v;
          best.x = x;
        }
      }
      int j = 0;
      for (; j < m.cols(); ++j) {
        if (x[size_t(j)] + 1 <= m.ub[size_t(j)] + 1e-9) {
          x[size_t(j)] += 1;
          break;
        }
        x[size_t(j)] = std::ceil(m.lb[size_t(j)]);
      }
      if (j == m.cols()) break;
    }
    return best;
  }
  Sets current() {
    Sets s;
    const SosData *r = sos();
    if (r == nullptr) {
      s.begins = {0};
      return s;
    }
    s.types.assign(r->types, size_t(r->count));
    s.begins.assign(r->begins, r->begins + r->count + 1);
    s.members.assign(r->members, r->members + r->begins[r->count]);
    return s;
  }
  PresolveState *with_sets(const bruteforce::Mip &m, const Sets &s) {
    PresolveState *ps = build(m);
    if (ps != nullptr) attach_sos(ps, s.types, s.begins, s.members);
    return ps;
  }
  int reduce() { return mippreso_sos_redundant(env, lp, lp->presolve); }
  bool gone(int32_t j) { return lp->presolve->col_count0[j] < 0; }
};

// n columns with the given bounds, no cost, and the rows given.
bruteforce::Mip columns(std::vector<double> lb, std::vector<double> ub, std::string ctype,
                        std::vector<bruteforce::Row> rows = {}) {
  bruteforce::Mip m;
  m.obj.assign(lb.size(), 0.0);
  m.lb = std::move(lb);
  m.ub = std::move(ub);
  m.ctype = std::move(ctype);
  m.rows = std::move(rows);
  return m;
}

TEST_F(SosPass, ForcedMembersFixTheOthersOrContradict) {
  // SOS1 {x, y, z} with x in [1, 2]: y and z go to zero, the set goes.
  PresolveState *ps = with_sets(columns({1, 0, 0}, {2, 3, 3}, "III"), {"1", {0, 3}, {0, 1, 2}});
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(reduce(), 0);
  EXPECT_FALSE(gone(0));
  EXPECT_TRUE(gone(1));
  EXPECT_TRUE(gone(2));
  EXPECT_EQ(fixed_value(ps, 1), 0.0);
  EXPECT_EQ(sos(), nullptr);
  EXPECT_EQ(ps->sos_reductions, 1);
  EXPECT_EQ(ps->sos_map[0], -1);
  // SOS1 {x, y} with both lower bounds 1.
  collect();
  with_sets(columns({1, 1}, {2, 2}, "II"), {"1", {0, 2}, {0, 1}});
  EXPECT_EQ(reduce(), 1117);
  EXPECT_NE(collected.find("Inconsistency between regular and SOS constraints.\n"), std::string::npos);
  // SOS2 {a, b, c, d}: b and d forced contradict; b and c forced fix a, d.
  with_sets(columns({0, 1, 0, 1}, {2, 2, 2, 2}, "IIII"), {"2", {0, 4}, {0, 1, 2, 3}});
  EXPECT_EQ(reduce(), 1117);
  ps = with_sets(columns({0, 1, 1, 0}, {2, 2, 2, 2}, "IIII"), {"2", {0, 4}, {0, 1, 2, 3}});
  ASSERT_EQ(reduce(), 0);
  EXPECT_TRUE(gone(0));
  EXPECT_TRUE(gone(3));
  EXPECT_FALSE(gone(1));
  EXPECT_FALSE(gone(2));
}

TEST_F(SosPass, CoveredSetBecomesBinaries) {
  // SOS1 {x, y, z} of continuous [0, 1] columns with x + y + z = 1.
  bruteforce::Row cover{'E', 1, 0, {0, 1, 2}, {1, 1, 1}};
  PresolveState *ps = with_sets(columns({0, 0, 0}, {1, 1, 1}, "CCC", {cover}), {"1", {0, 3}, {0, 1, 2}});
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(reduce(), 0);
  EXPECT_EQ(sos(), nullptr);
  EXPECT_EQ(std::string(ps->ctype, 3), "BBB");
  EXPECT_EQ(ps->row_int_count[0], 3);
  EXPECT_EQ(ps->sos_reductions, 1);
  // An upper bound above 1 keeps the set.
  ps = with_sets(columns({0, 0, 0}, {1, 2, 1}, "CCC", {cover}), {"1", {0, 3}, {0, 1, 2}});
  ASSERT_EQ(reduce(), 0);
  ASSERT_NE(sos(), nullptr);
  EXPECT_EQ(ps->ctype[0], 'C');
  // The covered set is left to its row: x + 2y + w >= 3.5 fixes no member
  // through the set.
  ps = with_sets(columns({0, 0, 0, 0}, {1, 2, 1, 1}, "CCCC", {cover, {'G', 3.5, 0, {0, 1, 3}, {1, 2, 1}}}),
                 {"1", {0, 3}, {0, 1, 2}});
  ASSERT_EQ(reduce(), 0);
  ASSERT_NE(sos(), nullptr);
  EXPECT_FALSE(gone(0));
  EXPECT_FALSE(gone(2));
}

TEST_F(SosPass, ThreeMemberType2SetBecomesType1OfItsEnds) {
  PresolveState *ps = with_sets(columns({0, 0, 0}, {2, 2, 2}, "III"), {"2", {0, 3}, {0, 1, 2}});
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(reduce(), 0);
  const Sets s = current();
  EXPECT_EQ(s.types, "1");
  EXPECT_EQ(s.members, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(ps->coefs_modified, 1);
  EXPECT_EQ(ps->col_lock[1] & 0xe00, 0);  // the middle column left every set
  EXPECT_EQ(ps->col_lock[0] & 0x600, 0x600);
  // With the third mask's bit 42 the set stays.
  ps = with_sets(columns({0, 0, 0}, {2, 2, 2}, "III"), {"2", {0, 3}, {0, 1, 2}});
  ps->mask3 |= uint64_t(1) << 42;
  ASSERT_EQ(reduce(), 0);
  EXPECT_EQ(current().types, "2");
}

TEST_F(SosPass, RowsSeenThroughTheSets) {
  struct Case {
    const char *what;
    bruteforce::Row row;
    int status;
    bool row_dropped;
    bool x_fixed;
  };
  // SOS1 {x, y}, x in [0, 2], y in [0, 1], w in [0, 2] outside the set.
  const Case cases[] = {
      {"x + y + w <= 5 can never bind", {'L', 5, 0, {0, 1, 2}, {1, 1, 1}}, 0, true, false},
      {"x + y >= 5 cannot be met", {'G', 5, 0, {0, 1}, {1, 1}}, 1117, false, false},
      {"x + 3y >= 3 needs y", {'G', 3, 0, {0, 1}, {1, 3}}, 0, false, true},
      {"x + y + w <= 3.5 binds", {'L', 3.5, 0, {0, 1, 2}, {1, 1, 1}}, 0, false, false},
  };
  for (const Case &c : cases) {
    PresolveState *ps = with_sets(columns({0, 0, 0}, {2, 1, 2}, "III", {c.row, {'L', 9, 0, {2}, {1}}}),
                                  {"1", {0, 2}, {0, 1}});
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(reduce(), c.status) << c.what;
    if (c.status != 0) continue;
    EXPECT_EQ(ps->row_count[0] < 0, c.row_dropped) << c.what;
    EXPECT_EQ(gone(0), c.x_fixed) << c.what;
  }
}

TEST_F(SosPass, CoveredType2SetFixesMembersNoPairCanServe) {
  // SOS2 {a, b, c, d} covered by a + b + c + d = 1; 3a + 3b >= 2 leaves the
  // pair (c, d) unable to meet the row, so d goes to zero.
  bruteforce::Row cover{'E', 1, 0, {0, 1, 2, 3}, {1, 1, 1, 1}};
  bruteforce::Row need{'G', 2, 0, {0, 1}, {3, 3}};
  PresolveState *ps =
      with_sets(columns({0, 0, 0, 0}, {1, 1, 1, 1}, "CCCC", {cover, need}), {"2", {0, 4}, {0, 1, 2, 3}});
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(reduce(), 0);
  EXPECT_TRUE(gone(3));
  EXPECT_FALSE(gone(2));
  EXPECT_FALSE(gone(0));
  // Without the cover nothing is done.
  ps = with_sets(columns({0, 0, 0, 0}, {1, 1, 1, 1}, "CCCC", {need}), {"2", {0, 4}, {0, 1, 2, 3}});
  ASSERT_EQ(reduce(), 0);
  EXPECT_FALSE(gone(3));
}

TEST_F(SosPass, EliminationMessageCountsRemovedSets) {
  collect();
  // Two sets made redundant by forced members, one left alone.
  with_sets(columns({1, 0, 0, 2, 0, 0}, {2, 2, 2, 3, 2, 2}, "IIIIII"),
            {"112", {0, 2, 4, 7}, {0, 1, 3, 4, 2, 4, 5}});
  ASSERT_EQ(reduce(), 0);
  EXPECT_NE(collected.find("MIP Presolve eliminated 2 redundant SOS constraints.\n"), std::string::npos)
      << collected;
  collected.clear();
  with_sets(columns({0, 0, 0, 0}, {2, 2, 2, 2}, "IIII"), {"2", {0, 4}, {0, 1, 2, 3}});
  ASSERT_EQ(reduce(), 0);
  EXPECT_EQ(collected.find("eliminated"), std::string::npos);
}

TEST_F(SosPass, SetReductionsKeepTheOptimumOfRandomProblems) {
  std::mt19937 g(8);
  std::uniform_int_distribution<int> pick(0, 1), len(2, 4), lo(-1, 1);
  for (int t = 0; t < 300; ++t) {
    bruteforce::Mip m = random_mip(g, 5, 2, 0.6);
    for (int j = 0; j < 5; ++j) {
      // Members whose domain holds zero most of the time.
      m.lb[size_t(j)] = std::fmin(m.lb[size_t(j)], double(lo(g) > 0 ? 1 : 0));
      if (m.ub[size_t(j)] < m.lb[size_t(j)]) m.ub[size_t(j)] = m.lb[size_t(j)];
      m.ctype[size_t(j)] = m.lb[size_t(j)] == 0 && m.ub[size_t(j)] == 1 ? 'B' : 'I';
    }
    Sets s;
    s.begins = {0};
    const int nsets = 1 + pick(g);
    for (int k = 0; k < nsets; ++k) {
      const int n = len(g);
      std::vector<int32_t> cols = {0, 1, 2, 3, 4};
      std::shuffle(cols.begin(), cols.end(), g);
      for (int q = 0; q < n; ++q) s.members.push_back(cols[size_t(q)]);
      s.types.push_back(pick(g) ? '1' : '2');
      s.begins.push_back(int64_t(s.members.size()));
    }
    if (pick(g)) {
      // A row that covers the first set.
      bruteforce::Row cover{'E', 1, 0, {}, {}};
      for (int64_t k = 0; k < s.begins[1]; ++k) {
        cover.cols.push_back(s.members[size_t(k)]);
        cover.vals.push_back(1);
      }
      m.rows.push_back(cover);
    }
    const auto identity = [](const std::vector<double> &x) { return x; };
    const bruteforce::Result before = solve(m, s, identity);
    PresolveState *ps = with_sets(m, s);
    ASSERT_NE(ps, nullptr);
    const int status = reduce();
    const std::string what = "problem " + std::to_string(t);
    if (status == 1117) {
      EXPECT_FALSE(before.feasible) << what;
      continue;
    }
    ASSERT_EQ(status, 0) << what;
    std::vector<int> cols;
    const bruteforce::Mip r = reduced(ps, m.objsen, &cols);
    const Sets now = current();
    const auto full = [&](const std::vector<double> &x) {
      std::vector<double> f(size_t(ps->ncols));
      for (int32_t j = 0; j < ps->ncols; ++j) f[size_t(j)] = fixed_value(ps, j);
      for (size_t q = 0; q < cols.size(); ++q) f[size_t(cols[q])] = x[q];
      return f;
    };
    const bruteforce::Result after = solve(r, now, full);
    ASSERT_EQ(after.feasible, before.feasible) << what;
    if (!before.feasible) continue;
    EXPECT_NEAR(after.objective, before.objective, 1e-7) << what;
    std::vector<double> x = full(after.x);
    x.resize(size_t(m.cols()));
    EXPECT_TRUE(bruteforce::feasible(m, x) && sets_hold(s, x)) << what;
  }
}

// ---- Upkeep and transfer ---------------------------------------------------------

TEST_F(SosPass, CompactionDropsZeroMembersAndDeadSets) {
  // Set 0: SOS1 of which only column 1 is free; set 1: SOS1 with two free
  // members among zero-fixed ones; set 2: SOS2 a, b, c, d with b and d free.
  PresolveState *ps = with_sets(columns({0, 0, 0, 0, 0, 0}, {0, 2, 2, 0, 2, 0}, "IIIIII"),
                                {"112", {0, 2, 5, 9}, {0, 1, 0, 2, 4, 3, 4, 5, 2}});
  ASSERT_NE(ps, nullptr);
  // Set 2 is (3, 4, 5, 2): only 4 and 2 free, two apart.
  int32_t flags[3] = {9, 9, 9}, removed = 0;
  mippreso_compact_sos(env, ps, flags, &removed);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(flags[0], -1);
  EXPECT_EQ(flags[1], 0);
  EXPECT_EQ(flags[2], 0);
  const Sets s = current();
  EXPECT_EQ(s.types, "12");
  EXPECT_EQ(s.members, (std::vector<int32_t>{2, 4, 4, 5, 2}));
  EXPECT_EQ(ps->sos_map[0], -1);
  EXPECT_EQ(ps->sos_map[1], 0);
  EXPECT_EQ(ps->sos_map[2], 1);
}

TEST_F(SosPass, FlagsAndRetiredSets) {
  PresolveState *ps = build(columns({0.5, -2, 0}, {3, 3, 1}, "CCC"));
  ASSERT_NE(ps, nullptr);
  attach_sos(ps, "12", {0, 2, 4}, {0, 1, 1, 2});
  EXPECT_EQ(ps->col_lock[0] & 0xe00, 0x200);
  EXPECT_EQ(ps->col_lock[1] & 0xe00, 0xe00);
  // The type-2 set of two members was retired; compaction drops it uncounted.
  EXPECT_EQ(sos()->types[1], 'k');
  int32_t flags[2], removed = 0;
  mippreso_compact_sos(env, ps, flags, &removed);
  EXPECT_EQ(removed, 0);
  EXPECT_EQ(current().types, "1");
}

TEST_F(SosPass, TransferCarriesSurvivingMembersAndOrder) {
  PresolveState *ps = build(columns({0, 0, 0, 0}, {2, 2, 2, 2}, "IIII", {{'L', 5, 0, {0, 1, 2, 3}, {1, 1, 1, 1}}}));
  ASSERT_NE(ps, nullptr);
  attach_sos(ps, "12", {0, 2, 5}, {0, 3, 1, 2, 3});
  const int idx[] = {3, 0, 1}, prio[] = {5, 4, 3};
  ASSERT_EQ(ZLVcopyorder(handle, lp, 3, idx, prio, nullptr), 0);
  int status = 0;
  ZLVLPptr out = ZLVcreateprob(handle, &status, "reduced");
  ASSERT_EQ(status, 0);
  bruteforce::Mip small = columns({0, 0, 0}, {2, 2, 2}, "III", {{'L', 5, 0, {0, 1, 2}, {1, 1, 1}}});
  ASSERT_EQ(bruteforce::load(handle, out, small), 0);
  // Column 0 is gone; 1, 2, 3 become 0, 1, 2.
  const int32_t map[] = {-1, 0, 1, 2};
  ASSERT_EQ(mippreso_transfer_sos_order(env, lp, out, map), 0);
  const SosData *r = out->lpdata->sos;
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->count, 2);
  EXPECT_EQ(r->begins[1], 1);  // the type-1 set keeps its one surviving member
  EXPECT_EQ(r->members[0], 2);
  EXPECT_EQ(std::vector<int32_t>(r->members + 1, r->members + 4), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(ps->sos_map[0], 0);
  EXPECT_EQ(ps->sos_map[1], 1);
  ASSERT_NE(out->mipdata, nullptr);
  const PriorityOrder *o = out->mipdata->order;
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->count, 2);
  EXPECT_EQ(o->indices[0], 2);
  EXPECT_EQ(o->indices[1], 0);
  EXPECT_EQ(o->priority[0], 5);
  EXPECT_EQ(o->priority[1], 3);
  // A map into columns the presolved problem lacks: the copy fails with
  // its error line and status.
  collect(true);
  const int32_t bad[] = {-1, 0, 7, 2};
  EXPECT_NE(mippreso_transfer_sos_order(env, lp, out, bad), 0);
  EXPECT_NE(collected.find("Can't copy SOS info from original MIP."), std::string::npos) << collected;
  ZLVfreeprob(handle, &out);
}

}  // namespace
