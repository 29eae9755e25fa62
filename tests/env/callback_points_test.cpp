// Incumbent and candidate queries of the generic callback, on a context
// filled the way the invokers fill it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zelvo.h"
#include "zelvo/mip/callback_points.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Fixture with one problem of three columns, objective 1, 2, 3 and no rows, and a callback context
// filled by hand. search_problem stays null unless a test sets it, so points are already in the
// user's columns.
class CallbackPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    ASSERT_NE(env, nullptr);
    lp = ZLVcreateprob(env, &status, "points");
    ASSERT_NE(lp, nullptr);
    const double obj[3] = {1, 2, 3};
    ASSERT_EQ(ZLVnewcols(env, lp, 3, obj, nullptr, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(cache_flush(env, lp, 0), 0);  // a problem under solution has no pending changes
    q.problem = lp;
    q.env = env;
    q.incumbent_obj = std::numeric_limits<double>::quiet_NaN();
  }
  void TearDown() override {
    // The incumbent copy belongs to the context and is freed with the environment's allocator, so
    // this must come before env_close.
    zlvsys_free(env->allocator, &q.incumbent_x);
    ZLVfreeprob(env, &lp);
    env_close(&env);
  }
  // Makes rec the current candidate. The NaN objective stands for "not computed yet", so the first
  // query that wants it evaluates the point. The context keeps the pointer, so rec must live as
  // long as the queries do.
  void candidate(CandidateRecord *rec) {
    rec->objective = std::numeric_limits<double>::quiet_NaN();
    q.context_id = ZLVCB_CTX_CANDIDATE;
    q.record = rec;
  }
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  CallbackContext q{};
};

TEST_F(CallbackPoints, RangeCheckComesBeforeTheArray) {
  // Ranges are inclusive, so with three columns 0..2 is the whole and 3 is out. An empty range
  // such as 2..1 needs no array. The case 3..3 without an array has both faults and must give
  // 1200, not 1004, which fixes the order of the checks.
  struct Case {
    int begin, end;
    bool array;
    int status;
  } cases[] = {{0, 2, true, 0},     {1, 1, true, 0},     {2, 1, false, 0},   {-1, 1, true, 1200},
               {0, 3, true, 1200},  {3, 3, false, 1200}, {0, 0, false, 1004}};
  double x[3];
  for (const Case &c : cases)
    EXPECT_EQ(callback_range_check(&q, c.array ? x : nullptr, c.begin, c.end), c.status)
        << c.begin << ".." << c.end;
}

TEST_F(CallbackPoints, CandidatePointIsCopiedAndItsObjectiveCached) {
  const double point[3] = {1, 0.5, 2};
  CandidateRecord rec{};
  rec.point = point;
  candidate(&rec);
  int flag = -1;
  ASSERT_EQ(callback_candidateispoint(&q, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(callback_candidateisray(&q, &flag), 0);
  EXPECT_EQ(flag, 0);
  double x[2] = {-1, -1}, obj = 0;
  // The range picks what is copied, to the front of x, while the objective covers the whole point:
  // 1 * 1 + 2 * 0.5 + 3 * 2 = 8.
  ASSERT_EQ(callback_getcandidatepoint(&q, x, 1, 2, &obj), 0);
  EXPECT_EQ(x[0], 0.5);
  EXPECT_EQ(x[1], 2.0);
  EXPECT_DOUBLE_EQ(obj, 1 + 1 + 6);
  // A later change of the objective does not reach the cached value.
  const int idx = 0;
  const double c = 100;
  // With the new coefficient the point would be worth 100 + 1 + 6 = 107; the 8 expected below
  // shows that the stored value answers.
  ASSERT_EQ(ZLVchgobj(env, lp, 1, &idx, &c), 0);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  // An empty range with a null array asks for the objective alone.
  ASSERT_EQ(callback_getcandidatepoint(&q, nullptr, 1, 0, &obj), 0);
  EXPECT_DOUBLE_EQ(obj, 8);
  EXPECT_EQ(callback_getcandidatepoint(&q, x, 0, 3, &obj), 1200);
}

TEST_F(CallbackPoints, RayCandidateAndOtherContexts) {
  const double ray[3] = {0, 1, 0};
  CandidateRecord rec{};
  // Which of point and ray is set decides the kind of candidate. Asking for the other kind has its
  // own codes: 3025 for the point of a ray, 3026 for the ray of a point.
  rec.ray = ray;
  candidate(&rec);
  int flag = -1;
  ASSERT_EQ(callback_candidateisray(&q, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(callback_candidateispoint(&q, &flag), 0);
  EXPECT_EQ(flag, 0);
  double x[3];
  EXPECT_EQ(callback_getcandidatepoint(&q, x, 0, 2, nullptr), 3025);
  for (int64_t id : {ZLVCB_CTX_RELAXATION, ZLVCB_CTX_BRANCHING, int64_t(2)}) {
    // The record is still a CandidateRecord here, so the refusal has to come from the context id
    // before the record is read as another type.
    q.context_id = id;
    EXPECT_EQ(callback_candidateispoint(&q, &flag), 1811);
    EXPECT_EQ(callback_candidateisray(&q, &flag), 1811);
    EXPECT_EQ(callback_getcandidatepoint(&q, x, 0, 2, nullptr), 1811);
  }
}

TEST_F(CallbackPoints, RayIsCachedOnceAndAnEmptyRangeOnlyBuildsIt) {
  double ray[3] = {0, 1, -2};
  CandidateRecord rec{};
  rec.ray = ray;
  candidate(&rec);
  // The range 1..0 copies nothing, yet the full ray is stored in the record.
  ASSERT_EQ(callback_getcandidateray(&q, nullptr, 1, 0), 0);
  ASSERT_NE(rec.uncrushed_ray, nullptr);
  ray[1] = 99;  // the cache, not the search's vector, answers now
  double out[2] = {0, 0};
  ASSERT_EQ(callback_getcandidateray(&q, out, 1, 2), 0);
  EXPECT_EQ(out[0], 1.0);
  EXPECT_EQ(out[1], -2.0);
  EXPECT_EQ(callback_getcandidateray(&q, out, 2, 3), 1200);
  EXPECT_EQ(callback_getcandidateray(&q, nullptr, 0, 0), 1004);
  // The cache hangs on the record, which TearDown does not know, so the test frees it.
  zlvsys_free(env->allocator, &rec.uncrushed_ray);
  const double point[3] = {1, 2, 3};
  CandidateRecord prec{};
  prec.point = point;
  candidate(&prec);
  EXPECT_EQ(callback_getcandidateray(&q, out, 0, 1), 3026);
}

TEST_F(CallbackPoints, RelaxationPointOfRelaxationAndBranchingContexts) {
  double point[3] = {0.5, 1, 0};
  RelaxationRecord rrec{};
  BranchingRecord brec{};
  rrec.point = brec.point = point;
  rrec.objective = brec.objective = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int64_t id;
    void *record;
    // Each record type has its own cache field; the case carries its address so that the loop can
    // free it.
    double **cache;
  } cases[] = {{ZLVCB_CTX_RELAXATION, &rrec, &rrec.uncrushed_point},
               {ZLVCB_CTX_BRANCHING, &brec, &brec.uncrushed_point}};
  for (const Case &c : cases) {
    q.context_id = c.id;
    q.record = c.record;
    double x[3] = {}, obj = 0;
    ASSERT_EQ(callback_getrelaxationpoint(&q, x, 0, 2, &obj), 0) << c.id;
    EXPECT_EQ(x[0], 0.5);
    EXPECT_EQ(x[2], 0.0);
    // 1 * 0.5 + 2 * 1 + 3 * 0 = 2.5.
    EXPECT_DOUBLE_EQ(obj, 0.5 + 2);
    EXPECT_EQ(callback_getrelaxationpoint(&q, x, -1, 2, &obj), 1200);
    zlvsys_free(env->allocator, c.cache);
  }
  q.context_id = ZLVCB_CTX_CANDIDATE;
  double x[3];
  EXPECT_EQ(callback_getrelaxationpoint(&q, x, 0, 2, nullptr), 1811);
  // A search problem of another width cannot be mapped here.
  int status = 0;
  ZLVLP *wide = ZLVcreateprob(env, &status, "wide");
  ASSERT_NE(wide, nullptr);
  ASSERT_EQ(ZLVnewcols(env, wide, 5, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(cache_flush(env, wide, 0), 0);
  q.context_id = ZLVCB_CTX_RELAXATION;
  q.record = &rrec;
  // Five search columns against three of the user, with no presolve run that links the two
  // problems: the point cannot be translated, and 1207 is returned.
  q.search_problem = wide;
  // The point a search hands over has the search problem's width.
  double wide_point[5] = {0.5, 1, 0, 0, 0};
  rrec.point = wide_point;
  EXPECT_EQ(callback_getrelaxationpoint(&q, x, 0, 2, nullptr), 1207);
  // The free in the loop left this null, so a value here would come from the failed call.
  EXPECT_EQ(rrec.uncrushed_point, nullptr);
  // The context must let go of the problem before it is freed.
  q.search_problem = nullptr;
  ZLVfreeprob(env, &wide);
}

// Records the invokers always fill, handed over without their data: an
// error code, no crash.
TEST_F(CallbackPoints, NodeRecordsWithoutTheirData) {
  int dummy = 0;
  RelaxationRecord rec{};
  rec.objective = std::numeric_limits<double>::quiet_NaN();
  // dummy merely gives non-null addresses. It is neither a worker nor a node, so the queries have
  // to return their error before reading through them.
  rec.worker = rec.node = &dummy;
  q.context_id = ZLVCB_CTX_RELAXATION;
  q.record = &rec;
  double x[3];
  int status = -1;
  EXPECT_EQ(callback_getrelaxationpoint(&q, x, 0, 2, nullptr), 1004);  // no point
  EXPECT_EQ(callback_getlocallb(&q, x, 0, 2), 1004);                   // no node LP
  EXPECT_EQ(callback_getrelaxationstatus(&q, &status, 1), 1004);
  // With a node LP present, the missing worker is what the next status query must detect.
  q.node_lp = lp;
  rec.worker = nullptr;
  EXPECT_EQ(callback_getrelaxationstatus(&q, &status, 0), 1004);  // no worker to solve it
  q.node_lp = nullptr;
  q.record = nullptr;
}

TEST_F(CallbackPoints, GlobalBoundsByContextAndBenders) {
  const int idx[2] = {0, 2};
  const char lu[2] = {'L', 'U'};
  const double bd[2] = {-4, 7};
  ASSERT_EQ(ZLVchgbds(env, lp, 2, idx, lu, bd), 0);
  ASSERT_EQ(cache_flush(env, lp, 0), 0);
  // One context serves all ids, so the answers may depend on context_id alone; the ids 2 and 4
  // further down are refused with 1811.
  for (int64_t id : {ZLVCB_CTX_CANDIDATE, ZLVCB_CTX_RELAXATION, ZLVCB_CTX_BRANCHING, int64_t(8),
                     int64_t(16)}) {
    q.context_id = id;
    double lb[3], ub[3];
    ASSERT_EQ(callback_getgloballb(&q, lb, 0, 2), 0) << id;
    ASSERT_EQ(callback_getglobalub(&q, ub, 0, 2), 0) << id;
    EXPECT_EQ(lb[0], -4.0);
    EXPECT_EQ(lb[1], 0.0);
    // Column 1 was not changed and shows the defaults, 0 and ZLV_INFBOUND.
    EXPECT_EQ(ub[1], ZLV_INFBOUND);
    EXPECT_EQ(ub[2], 7.0);
    EXPECT_EQ(callback_getgloballb(&q, lb, 1, 3), 1200);
  }
  double lb[3];
  for (int64_t id : {int64_t(2), int64_t(4)}) {
    q.context_id = id;
    EXPECT_EQ(callback_getgloballb(&q, lb, 0, 2), 1811);
    EXPECT_EQ(callback_getglobalub(&q, lb, 0, 2), 1811);
  }
  q.context_id = ZLVCB_CTX_RELAXATION;
  // The relaxation context was answered in the loop above; with this parameter at 1 the same query
  // is refused.
  ASSERT_EQ(ZLVsetintparam(env, 1501, 1), 0);
  EXPECT_EQ(callback_getgloballb(&q, lb, 0, 2), 1811);
}

TEST_F(CallbackPoints, IncumbentWithoutSolution) {
  double x[3], obj = 0;
  EXPECT_EQ(callback_getincumbent(&q, x, 0, 2, &obj), 1811);  // no search
  // Maximising makes the objective without a solution -1e75, the worst value for that sense.
  ASSERT_EQ(ZLVchgobjsen(env, lp, -1), 0);
  int status = 0;
  MipSearchState *st = mipsoln_newsearch(env, lp, &status);
  ASSERT_NE(st, nullptr);
  // The store is set up here just when the new search came without one, so an existing store is
  // not overwritten.
  if (st->incumbent == nullptr) {
    ASSERT_EQ(mipincum_store_setup(&st->incumbent, env, lp), 0);
  }
  q.search = st;
  // Without an incumbent an empty range still succeeds and gives the objective; asking for values
  // gives 1217.
  EXPECT_EQ(callback_getincumbent(&q, nullptr, 1, 0, &obj), 0);
  EXPECT_EQ(obj, -1e75);
  EXPECT_EQ(callback_getincumbent(&q, x, 0, 2, &obj), 1217);
  // A bad range is reported as 1200 even though there is no solution either, so the range is
  // checked first.
  EXPECT_EQ(callback_getincumbent(&q, x, 0, 5, &obj), 1200);
  // The failed queries must leave no buffer behind in the context.
  EXPECT_EQ(q.incumbent_x, nullptr);
  q.search = nullptr;
  mipsoln_freesearchstate(env, &st);
}

}  // namespace
