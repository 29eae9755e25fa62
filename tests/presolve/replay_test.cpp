// The replay of hand-made reduction stacks on a presolve state of a small
// model: the rules whose outcome hangs on a sign or a strict comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "presolve_fixture.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/presolve/unpreslv.h"

using namespace presolve_test;

namespace {

// One record: kind, index, val0..val2 and its payload.
struct Rec {
  int32_t kind, index;
  double v0, v1, v2;
  std::vector<int32_t> ind;
  std::vector<double> val;
};

// Vectors over the model's 3 columns and 3 rows.
struct Vecs {
  std::vector<double> x{1, 2, 3}, pi{0.5, -0.5, 2}, dj{0.25, -0.75, 1};
  std::vector<int32_t> cs{1, 1, 1}, rs{1, 1, 1};
};

struct Case {
  const char *name;
  std::vector<Rec> stack;  // oldest first
  bool free_mode;
  Vecs before, after;
  int no_qcp_duals;
};

class Replay : public EnvFixture {
 protected:
  // Rows: x0 + 2 x1 <= 8, x1 - x2 >= -1, 2 x0 + x2 = 4.
  void fresh() {
    if (lp != nullptr) ZLVfreeprob(env, &lp);
    int s = 0;
    lp = ZLVcreateprob(env, &s, "p");
    Model m{{0, -INF, 1}, {10, 5, 1}, {1, 1, 1}, {{1, 2, 0}, {0, 1, -1}, {2, 0, 1}}, "LGE",
            {8, -1, 4}, {}, ""};
    ASSERT_EQ(load(env, lp, m), 0);
    ASSERT_EQ(preutil_create_presolve(inner(), lp, nullptr, 2, 0, 0), 0);
  }
};

Vecs with(Vecs v, void (*f)(Vecs &)) {
  f(v);
  return v;
}

TEST_F(Replay, EdgeCasesOfTheRecordTable) {
  const Vecs base;
  const Case cases[] = {
      {"empty stack", {}, true, base, base, 0},
      // Row 0 limits x1 to (8 - x0) / 2 = 3.5 with x0 = 1, not strictly
      // below the upper bound 3.5: x1 takes its bound; its row is basic.
      {"freed column, no row strictly below the bound",
       {{1, 1, 0, -1e75, 3.5, {-2, -1, -1, 0}, {0, 2, 4, -0.5}}},
       false, with(base, [](Vecs &v) { v.rs[0] = 0; }),
       with(base, [](Vecs &v) { v.x[1] = 3.5; v.cs[1] = 2; v.rs[0] = 1; }), 0},
      {"freed column bound by its row",
       {{1, 1, 0, -1e75, 4, {-2, -1, -1, 0}, {0, 2, 4, -0.5}}},
       false, base,
       with(base, [](Vecs &v) { v.x[1] = 3.5; v.cs[1] = 1; v.rs[0] = 0; }), 0},
      // dj0 = 0.25 at a > 0 and dj1 = -0.75 at a < 0 already fit the
      // bounds the row forces.
      {"forcing row with every reduced cost on its side",
       {{9, 1, -1, 0, 0, {0, 1}, {1, -1}}}, true, base,
       with(base, [](Vecs &v) { v.pi[1] = 0; v.cs[0] = 0; v.cs[1] = 2; v.rs[1] = 1; }), 0},
      {"forcing row takes the smallest ratio",
       {{9, 1, -1, 0, 0, {0, 1}, {1, -1}}}, true,
       with(base, [](Vecs &v) { v.dj[0] = -2; v.dj[1] = 3; }),
       with(base, [](Vecs &v) {
         v.pi[1] = -3; v.dj[0] = 1; v.dj[1] = 0; v.cs[0] = 0; v.cs[1] = 1; v.rs[1] = 0;
       }), 0},
      {"singleton row bound on a basic column", {{6, 2, 4, 1, 1e75, {0}, {2}}}, false,
       with(base, [](Vecs &v) { v.rs[2] = 0; }), base, 0},
      // A <= row with pi0 = -0.5 keeps its dual; with 0.5 the dual moves to
      // the merged row 1, scaled by the ratio 2.
      {"parallel rows with the dual of the old sense", {{22, 0, 0, 0, 0, {'L', 0, 1}, {0, 0, 2}}},
       false, with(base, [](Vecs &v) { v.pi[0] = -0.5; v.rs[0] = 0; }),
       with(base, [](Vecs &v) { v.pi[0] = -0.5; v.rs[0] = 0; }), 0},
      {"parallel rows with a dual of the other sign", {{22, 0, 0, 0, 0, {'L', 0, 1}, {0, 0, 2}}},
       false, with(base, [](Vecs &v) { v.rs[0] = 0; }),
       with(base, [](Vecs &v) { v.pi[0] = 0; v.pi[1] = 1; v.rs[0] = 1; v.rs[1] = 0; }), 0},
      // dj0 = sense (Q00 x0 + Q20 x2) + c0 sense - (pi0 + 2 pi2).
      {"quadratic companion then its column",
       {{3, 0, 1.5, 1, 1, {0, 2}, {1, 2}}, {24, 0, 99, 0, 0, {0, 2}, {2, -1}}}, true, base,
       with(base, [](Vecs &v) { v.dj[0] = (2 * 1 - 3) + 1.5 - (0.5 + 4); v.cs[0] = 2; }), 1},
      {"records of unknown kinds are skipped",
       {{3, 0, 0, 7, 7, {}, {}}, {0, 0, 0, 0, 0, {}, {}}, {47, 1, 0, 0, 0, {}, {}}}, true, base,
       with(base, [](Vecs &v) { v.x[0] = 7; v.dj[0] = 0.25; v.cs[0] = 0; }), 1},
  };
  for (const Case &t : cases) {
    SCOPED_TRACE(t.name);
    fresh();
    PresolveState *ps = lp->presolve;
    for (const Rec &r : t.stack) {
      ReductionRecord *rec = nullptr;
      ASSERT_EQ(preutil_new_reduction(inner(), ps, int64_t(r.ind.size()), &rec, r.kind, r.index, r.v0, r.v1,
                                      r.v2, int32_t(r.ind.size())),
                0);
      for (size_t k = 0; k < r.ind.size(); ++k) {
        rec->indices[k] = r.ind[k];
        rec->values[k] = r.val[k];
      }
    }
    Vecs v = t.before;
    ASSERT_EQ(unpreslv_replay(inner(), lp, v.rs.data(), v.cs.data(), v.x.data(), nullptr, v.pi.data(),
                              v.dj.data(), t.free_mode ? 1 : 0, 0, 1, 0),
              0);
    for (int j = 0; j < 3; ++j) {
      EXPECT_DOUBLE_EQ(v.x[j], t.after.x[j]) << "x" << j;
      EXPECT_DOUBLE_EQ(v.dj[j], t.after.dj[j]) << "dj" << j;
      EXPECT_EQ(v.cs[j], t.after.cs[j]) << "column status " << j;
      EXPECT_DOUBLE_EQ(v.pi[j], t.after.pi[j]) << "pi" << j;
      EXPECT_EQ(v.rs[j], t.after.rs[j]) << "row status " << j;
    }
    EXPECT_EQ(ps->no_qcp_duals, t.no_qcp_duals);
  }
}

}  // namespace
