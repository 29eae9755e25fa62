// Pieces of the legacy callback invocation on their own: the bound changes
// of a branch callback's child checked against the node, and the throttled
// progress reports of root processing.
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/detmt.h"

namespace {

// Describes both the entries put into a list and those expected back, so a case can be compared as
// two vectors, order included.
struct Change {
  int col;
  char lu;
  double bd;
  bool operator==(const Change &o) const { return col == o.col && lu == o.lu && bd == o.bd; }
};

// Adding the kind to a string appends it as a letter: {2, 'U', 3} prints as "2U3.000000".
std::string show(const std::vector<Change> &v) {
  std::string s;
  for (const Change &c : v) s += std::to_string(c.col) + c.lu + std::to_string(c.bd) + " ";
  return s;
}

class MipBbUsrTest : public MipTest {};

TEST_F(MipBbUsrTest, ChildBoundsAgainstTheNode) {
  // x1, x2 binary, x3 integer in [0, 5], x4 continuous fixed at 2, x5
  // integer fixed at 5; the node has fixed x2 at 1.
  load(5, "BBICI", {0, 0, 0, 2, 5}, {1, 1, 5, 2, 5});
  BoundChangeList local{};
  int32_t li[] = {1};
  char lk[] = {'L'};
  double lv[] = {1};
  mipbdchg_wrap(&local, 1, li, lk, lv);
  local.count = 1;
  struct Case {
    const char *what;
    std::vector<Change> in, out;
  };
  // Bounds that already hold vanish, and a fixing of a free binary keeps just the side that moves.
  // A change that contradicts a fixed column becomes an upper bound one below its value: column 4
  // at 5 with 'L' 6 gives 'U' 4. A free binary sent off its domain gets a bound outside [0, 1],
  // such as 'L' 2 or 'U' -1, and its other entries are dropped.
  const Case cases[] = {
      {"binary fixed at 1 set to 0: infeasible, repeats dropped", {{1, 'U', 0}, {1, 'L', 1}}, {{1, 'U', 0}}},
      {"binary already at its node value", {{1, 'L', 1}}, {}},
      {"integer bound beyond the current one", {{2, 'U', 7}, {2, 'L', -1}}, {}},
      {"integer bounds within", {{2, 'U', 3}, {2, 'L', 1}}, {{2, 'U', 3}, {2, 'L', 1}}},
      {"binary both bounds", {{0, 'B', 0}}, {{0, 'U', 0}}},
      {"binary both bounds at 1", {{0, 'B', 1}}, {{0, 'L', 1}}},
      {"binary both bounds off the domain", {{0, 'B', 0.5}, {0, 'U', 0}}, {{0, 'L', 2}}},
      {"binary upper bound that holds", {{0, 'U', 1}}, {}},
      {"binary lower bound inside", {{0, 'L', 0.5}}, {{0, 'L', 0.5}}},
      {"binary below its domain", {{0, 'U', -3}}, {{0, 'U', -1}}},
      {"fixed column at its value", {{3, 'L', 2}}, {}},
      {"fixed column moved", {{3, 'U', 1.5}}, {{3, 'U', 1}}},
      {"fixed column, bounds its value meets", {{3, 'U', 3}, {3, 'L', -1}}, {}},
      {"fixed integer, redundant bounds", {{4, 'U', 7}, {4, 'L', 3}, {4, 'B', 5}}, {}},
      {"fixed integer, upper bound below its value", {{4, 'U', 4}}, {{4, 'U', 4}}},
      {"fixed integer, lower bound above its value", {{4, 'L', 6}}, {{4, 'U', 4}}},
      {"fixed integer, fixed elsewhere", {{4, 'B', 6}}, {{4, 'U', 4}}},
  };
  // The cases share this work vector, so marks left over from one list would show up as wrong
  // results in the next.
  std::vector<char> mark;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int st = 0;
    BoundChangeList *l = mipbdchg_new(env, &st);
    ASSERT_EQ(st, 0);
    // Type 'B' appends instead of merging, whatever the column's real type, so repeated entries
    // reach the normalising step in the order given.
    for (const Change &e : c.in) ASSERT_EQ(mipbdchg_set(env, l, e.col, e.lu, 'B', e.bd), 0);
    ZLVLP *p = lp;
    mipbbusr_normalise(env, p, p->lpdata->ctype, local, l, mark);
    std::vector<Change> got;
    for (int32_t k = 0; k < l->count; ++k) got.push_back({l->indices[k], l->kinds[k], l->values[k]});
    EXPECT_EQ(got, c.out) << show(got);
    mipbdchg_free(env, &l);
  }
}

// The entries are in the model's units; a scaled node LP's bounds are
// compared after unscaling.
TEST_F(MipBbUsrTest, ChildBoundsAgainstAScaledNode) {
  // x1 integer in [0, 5] at scale 2, x2 continuous fixed at 2 at scale 4.
  load(2, "IC", {0, 2}, {5, 2});
  LpData *d = lp->lpdata;
  double rs[] = {1}, cs[] = {2, 4};
  d->act_rowscale = rs;
  d->act_colscale = cs;
  // Scaled bounds are the model's times the column scale: 5 * 2 = 10 here, and 2 * 4 = 8 for the
  // fixed column. The cases depend on the difference: 'U' 8 is redundant against 5 but would
  // tighten 10, and fixing column 1 at 8 matches the scaled number yet contradicts the model value
  // 2.
  d->ub[0] = 10;
  d->lb[1] = d->ub[1] = 8;
  const BoundChangeList local{};
  struct Case {
    const char *what;
    std::vector<Change> in, out;
  } cases[] = {
      {"bounds that hold", {{0, 'U', 8}, {0, 'L', -1}}, {}},
      {"bounds within", {{0, 'U', 3}}, {{0, 'U', 3}}},
      {"fixed column at its value", {{1, 'B', 2}, {1, 'L', 2}}, {}},
      {"fixed column moved", {{1, 'B', 8}}, {{1, 'U', 1}}},
  };
  std::vector<char> mark;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int st = 0;
    BoundChangeList *l = mipbdchg_new(env, &st);
    ASSERT_EQ(st, 0);
    for (const Change &e : c.in) ASSERT_EQ(mipbdchg_set(env, l, e.col, e.lu, 'B', e.bd), 0);
    mipbbusr_normalise(env, lp, d->ctype, local, l, mark);
    std::vector<Change> got;
    for (int32_t k = 0; k < l->count; ++k) got.push_back({l->indices[k], l->kinds[k], l->values[k]});
    EXPECT_EQ(got, c.out) << show(got);
    mipbdchg_free(env, &l);
  }
  // The scale arrays live on this function's stack while lp belongs to the fixture, so the
  // pointers must be cleared before returning.
  d->act_rowscale = d->act_colscale = nullptr;
}

// The callback adds one element to each vector per call, so equal positions describe the same
// report. The answer is what the callback returns to the solver.
struct Reports {
  std::vector<int> codes;
  std::vector<int> phases;
  std::vector<double> fractions;
  int answer = 0;
};

int progress_cb(ZLVCENVptr, void *cbdata, int where, void *h) {
  auto *r = static_cast<Reports *>(h);
  auto *ctx = static_cast<MipRunContext *>(cbdata);
  // The progress array starts at code 107, so code 109 reads slot 2.
  r->codes.push_back(where);
  r->phases.push_back(ctx->probe_phase);
  r->fractions.push_back(ctx->progress[where - 107]);
  return r->answer;
}

TEST_F(MipBbUsrTest, ProgressReportsAreThrottledToTheFirstRootPass) {
  load(3, "BIC");
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(mipsoln_setupsearch(env, lp, 0, 0, nullptr), 0);
  MipSearchState *state = lp->mipdata->search;
  ASSERT_EQ(mipsoln_preparesearch(env, lp, state), 0);
  Reports r;
  // Passed by address to each call, this carries the throttle's state from one report to the next.
  uint64_t last = 0;
  // Nothing registered: nothing to call.
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 0.0, 107, 1, &last, 1), 0);
  ASSERT_EQ(ZLVsetmipcallbackfunc(handle, progress_cb, &r), 0);

  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 0.0, 107, 1, &last, 1), 0);  // forced start
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 0.5, 107, 1, &last, 0), 0);  // too soon
  // Charging the deterministic clock stands in for waiting, so the outcome does not depend on the
  // machine's speed.
  detmt_charge(env, detmt_ticks_to_count(501));
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 0.5, 109, 0, &last, 0), 0);
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 1.0, 109, 0, &last, 1), 0);  // forced end
  EXPECT_EQ(r.codes, (std::vector<int>{107, 109, 109}));
  EXPECT_EQ(r.phases, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(r.fractions, (std::vector<double>{0.0, 0.5, 1.0}));

  // A non-zero answer stops root processing.
  r.answer = 1;
  // The callback's 1 comes back as status 114. The report is forced, so the throttle cannot hide
  // it.
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 1.0, 110, 0, &last, 1), 114);
  // Once a node was processed, or in a later pass, nothing is reported.
  r.codes.clear();
  // Both remaining calls are forced and the callback would still answer 1, so a status of 0 shows
  // that the node count, then the pass index, suppressed the report.
  state->stats.nodes = 1;
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 1.0, 108, 0, &last, 1), 0);
  state->stats.nodes = 0;
  state->info.pass_index = 1;
  EXPECT_EQ(mipbbusr_infocallback(env, lp, state, lp, 0, 0, 1.0, 108, 0, &last, 1), 0);
  EXPECT_TRUE(r.codes.empty());
}

}  // namespace
