// A mixed-integer problem whose presolve fixes every column while a
// callback is set: where the callback keeps the reduced problem it has no
// column, and the run ends optimal at the fixed point with every callback
// kind, whether the callbacks see the model or the presolved problem, and
// whether the presolve operation ran before the run.
#include <string>
#include <tuple>

#include "mip/miptest.h"

namespace {

// kCandidate registers the candidate and the relaxation contexts together.
enum Kind { kNone, kCandidate, kRelaxation, kLegacyCut };
const char *const kKindNames[] = {"None", "Candidate", "Relaxation", "LegacyCut"};

int generic(ZLVCALLBACKCONTEXTptr, ZLVLONG, void *) { return 0; }

int no_cuts(ZLVCENVptr, void *, int, void *, int *useraction) {
  *useraction = 0;
  return 0;
}

class ZeroColumnReduced : public MipTest, public ::testing::WithParamInterface<std::tuple<Kind, int, bool, bool>> {
 protected:
  // min x0 + 2 x1 - x2 over x0 + x1 + x2 <= 5 and x0 - x2 >= -1, the
  // integer x0 fixed at 1, the binary x1 at 0 and the integer x2 at 2 by
  // their bounds: the optimum is -1 at (1, 0, 2). With qc, also the
  // ball x0^2 + x2^2 <= 9, which the fixed point meets.
  void build(bool qc) {
    const double obj[3] = {1, 2, -1}, lb[3] = {1, 0, 2}, ub[3] = {1, 0, 2};
    ASSERT_EQ(ZLVnewcols(handle, lp, 3, obj, lb, ub, "IBI", nullptr), 0) << errors;
    const double rhs[2] = {5, -1};
    const char sense[2] = {'L', 'G'};
    const ZLVNNZ rb[2] = {0, 3};
    const int ri[5] = {0, 1, 2, 0, 2};
    const double rv[5] = {1, 1, 1, 1, -1};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 5, rhs, sense, rb, ri, rv, nullptr, nullptr), 0) << errors;
    if (qc) {
      const int qi[2] = {0, 2};
      const double qv[2] = {1, 1};
      ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 9.0, 'L', nullptr, nullptr, qi, qi, qv, "ball"), 0) << errors;
    }
  }
};

TEST_P(ZeroColumnReduced, EndsOptimalAtTheFixedPoint) {
  const auto [kind, cbredlp, presolve_first, qc] = GetParam();
  build(qc);
  switch (kind) {
    case kNone: break;
    case kCandidate:
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_CANDIDATE | ZLV_CALLBACK_CONTEXT_RELAXATION,
                                   generic, nullptr),
                0);
      break;
    case kRelaxation:
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, ZLV_CALLBACK_CONTEXT_RELAXATION, generic, nullptr), 0);
      break;
    case kLegacyCut: ASSERT_EQ(ZLVsetusercutcallbackfunc(handle, no_cuts, nullptr), 0); break;
  }
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_MIPCBREDLP, cbredlp), 0);
  if (presolve_first) {
    // The presolve operation before the run: the legacy cut callback keeps
    // the reduced problem, which has no column; the search takes it as
    // given and carries its empty point back to the model.
    ASSERT_EQ(ZLVpresolve(handle, lp, 1), 0) << errors;
    ZLVCLPptr red = nullptr;
    ASSERT_EQ(ZLVgetredlp(handle, lp, &red), 0);
    if (kind == kLegacyCut) {
      ASSERT_NE(red, nullptr);
    }
    if (red != nullptr) {
      EXPECT_EQ(ZLVgetnumcols(handle, red), 0);
    }
  }
  ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
  EXPECT_EQ(ZLVgetstat(handle, lp), ZLV_STAT_MIP_OPTIMAL);
  double z = 0, x[3] = {};
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, -1.0, 1e-9);
  ASSERT_EQ(ZLVgetx(handle, lp, x, 0, 2), 0);
  const double want[3] = {1, 0, 2};
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(x[j], want[j], 1e-9) << j;
  }
  ZLVsetusercutcallbackfunc(handle, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZeroColumnReduced,
                         ::testing::Combine(::testing::Values(kNone, kCandidate, kRelaxation, kLegacyCut),
                                            ::testing::Values(0, 1), ::testing::Bool(),
                                            ::testing::Bool()),
                         [](const auto &info) {
                           return std::string(kKindNames[std::get<0>(info.param)]) + "_redlp" +
                                  std::to_string(std::get<1>(info.param)) +
                                  (std::get<2>(info.param) ? "_presolved" : "") +
                                  (std::get<3>(info.param) ? "_qc" : "_lin");
                         });

}  // namespace
