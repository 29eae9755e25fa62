// Type-1 sets of binaries turned into packing rows on a presolved MIP: the
// rows and the sets left, the set map of the presolve, the mask bit that
// keeps them, and the optimum of a set MIP against an enumeration.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/zlvbenders.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/mipstruct/mippreso_pass.h"
#include "zelvo/presolve/presolve_lp.h"
#include "zelvo/presolve/preutil_summary.h"
#include "zelvo/runtime/detmt.h"

namespace {

// max 3 2 4 1 2 5 3 2 . x + c over binaries x0..x7 and c in [0, 4]:
// 2x0 + 3x1 + x2 + 2x3 + x4 + 3x5 + x6 + 2x7 <= 7, x0 + x4 + c <= 3;
// sets: type 1 {x0, x1, x2}, type 1 {x3, c}, type 2 {x4, x5, x6},
// type 1 {x6, x7}. The first and the last are all binary.
constexpr int kN = 9;
const double kObj[kN] = {3, 2, 4, 1, 2, 5, 3, 2, 1};
const double kRow0[8] = {2, 3, 1, 2, 1, 3, 1, 2};
const char kTypes[4] = {'1', '1', '2', '1'};
const std::vector<std::vector<int>> kSets = {{0, 1, 2}, {3, 8}, {4, 5, 6}, {6, 7}};

// The optimum by enumeration of the binaries, c at its largest value.
double enumerated() {
  double best = -1e75;
  for (int mask = 0; mask < 256; ++mask) {
    double x[kN] = {};
    for (int j = 0; j < 8; ++j) x[j] = (mask >> j) & 1;
    double a = 0;
    for (int j = 0; j < 8; ++j) a += kRow0[j] * x[j];
    if (a > 7) continue;
    x[8] = std::min(4.0, 3 - x[0] - x[4]);
    if (x[8] < 0) continue;
    if (x[3] > 0) x[8] = 0;  // the second set
    auto ones = [&](int s) {
      int k = 0;
      for (int j : kSets[size_t(s)]) k += x[j] != 0;
      return k;
    };
    if (ones(0) > 1 || ones(3) > 1 || ones(2) > 2 || (x[4] != 0 && x[6] != 0)) continue;
    double z = 0;
    for (int j = 0; j < kN; ++j) z += kObj[j] * x[j];
    best = std::max(best, z);
  }
  return best;
}

class SosRows : public MipTest {
 protected:
  void build() {
    std::vector<double> lb(kN, 0.0), ub(kN, 1.0);
    ub[8] = 4;
    std::vector<int> beg, cnt, ind;
    std::vector<double> val;
    for (int j = 0; j < kN; ++j) {
      beg.push_back(int(ind.size()));
      if (j < 8) ind.push_back(0), val.push_back(kRow0[j]);
      if (j == 0 || j == 4 || j == 8) ind.push_back(1), val.push_back(1);
      cnt.push_back(int(ind.size()) - beg.back());
    }
    const double rhs[2] = {7, 3};
    ASSERT_EQ(ZLVcopylp(handle, lp, kN, 2, -1, kObj, rhs, "LL", beg.data(), cnt.data(), ind.data(), val.data(),
                        lb.data(), ub.data(), nullptr),
              0);
    ASSERT_EQ(ZLVcopyctype(handle, lp, "BBBBBBBBC"), 0);
    std::vector<ZLVNNZ> sbeg;
    std::vector<int> sind;
    std::vector<double> swt;
    for (const auto &s : kSets) {
      sbeg.push_back(ZLVNNZ(sind.size()));
      for (size_t k = 0; k < s.size(); ++k) sind.push_back(s[k]), swt.push_back(double(k + 1));
    }
    ASSERT_EQ(ZLVaddsos(handle, lp, 4, ZLVNNZ(sind.size()), kTypes, sbeg.data(), sind.data(), swt.data(), nullptr),
              0);
  }
};

TEST_F(SosRows, BinaryTypeOneSetsBecomeRowsAndTheMapFollows) {
  build();
  ASSERT_EQ(mip_resetmipdata(env, lp), 0);
  ASSERT_EQ(zlvparams_set_int(env, ZLV_PARAM_PREREFORM, 0), 0);
  ASSERT_EQ(preadv_mip_presolve(env, lp, nullptr, 0, nullptr, 0), 0);
  ASSERT_NE(lp->presolve, nullptr);
  ZLVLP *m = lp->presolve->presolved;
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->lpdata->sos, nullptr);
  const int32_t rows = m->lpdata->rows, sets = m->lpdata->sos->count;
  const std::vector<int32_t> map(lp->presolve->sos_map, lp->presolve->sos_map + lp->presolve->num_sos);
  const std::string types(m->lpdata->sos->types, m->lpdata->sos->types + sets);
  // Which of the presolved sets are all binary, of type 1.
  std::vector<int> binary;
  for (int32_t k = 0; k < sets; ++k) {
    bool b = types[size_t(k)] == '1';
    for (int64_t p = m->lpdata->sos->begins[k]; p < m->lpdata->sos->begins[k + 1]; ++p)
      b = b && m->lpdata->ctype[m->lpdata->sos->members[p]] == 'B';
    if (b) binary.push_back(k);
  }
  ASSERT_FALSE(binary.empty());

  // Switched off by bit 56 of the second mask: nothing changes.
  ASSERT_EQ(zlvparams_set_long(env, 2189, int64_t(1) << 56), 0);
  int32_t converted = -1;
  ASSERT_EQ(preadv_binary_sos1_rows(env, lp, m, &converted), 0);
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(m->lpdata->rows, rows);
  ASSERT_EQ(zlvparams_set_long(env, 2189, 0), 0);

  // A partition record that is not usable leaves the normal masks in
  // charge (the Benders form's fixed bits would switch the step off).
  ASSERT_EQ(zlvbenders_new_partition(env, &lp->benders), 0);
  lp->benders->status = 1;
  ASSERT_EQ(preadv_binary_sos1_rows(env, lp, m, &converted), 0);
  zlvbenders_free_partition(env, &lp->benders);
  EXPECT_EQ(converted, int32_t(binary.size()));
  ASSERT_EQ(m->lpdata->rows, rows + converted);
  const int32_t left = m->lpdata->sos != nullptr ? m->lpdata->sos->count : 0;
  EXPECT_EQ(left, sets - converted);
  // Each new row: the members of its set at 1, at most 1.
  for (int32_t i = rows; i < m->lpdata->rows; ++i) {
    EXPECT_EQ(m->lpdata->sense[i], 'L');
    EXPECT_EQ(m->lpdata->rhs[i], 1.0);
  }
  // The map sends the converted sets to -1 and the others to their new
  // places, whose types are theirs.
  for (size_t t = 0; t < map.size(); ++t) {
    const int32_t before = map[t], after = lp->presolve->sos_map[t];
    if (before < 0 || std::find(binary.begin(), binary.end(), before) != binary.end()) {
      EXPECT_EQ(after, -1) << t;
      continue;
    }
    ASSERT_GE(after, 0) << t;
    ASSERT_LT(after, left);
    EXPECT_EQ(m->lpdata->sos->types[after], types[size_t(before)]);
    EXPECT_EQ(preadv_sos_pre_to_orig(lp, after), int32_t(t));
  }
  // Nothing is left to convert.
  ASSERT_EQ(preadv_binary_sos1_rows(env, lp, m, &converted), 0);
  EXPECT_EQ(converted, 0);
}

// The optimiser searches the presolved problem with the rows in place of
// the binary sets: same optimum as the enumeration, with and without
// presolve.
// A removed member of a surviving set enters the presolved problem fixed,
// so the summary does not count it as eliminated.
TEST_F(SosRows, RemovedSetMembersAreNotCountedAsEliminated) {
  // c0 + c1 + b <= 4 over c0, c1 in [0, 5] and a binary b; set {c0, c1}.
  const double obj[3] = {1, 1, 1}, lb[3] = {0, 0, 0}, ub[3] = {5, 5, 1}, rhs[1] = {4};
  const int beg[3] = {0, 1, 2}, cnt[3] = {1, 1, 1}, ind[3] = {0, 0, 0};
  const double val[3] = {1, 1, 1};
  ASSERT_EQ(ZLVcopylp(handle, lp, 3, 1, -1, obj, rhs, "L", beg, cnt, ind, val, lb, ub, nullptr), 0);
  ASSERT_EQ(ZLVcopyctype(handle, lp, "CCB"), 0);
  const ZLVNNZ sbeg[1] = {0};
  const int sind[2] = {0, 1};
  const double swt[2] = {1, 2};
  ASSERT_EQ(ZLVaddsos(handle, lp, 1, 2, "1", sbeg, sind, swt, nullptr), 0);
  ASSERT_EQ(preutil_create_presolve(env, lp, nullptr, 0, 0, 0), 0);
  PresolveState *ps = lp->presolve;
  ASSERT_NE(ps, nullptr);
  ASSERT_EQ(mippreso_copy_sos(env, ps, lp->lpdata->sos), 0);
  preutil_row_activities(ps, detmt_dummy_clock());
  ASSERT_EQ(presolve_fix_column_at_bound(env, ps, 1, 0), 0);
  ASSERT_EQ(ps->cols_removed, 1);
  ASSERT_EQ(preutil_summary(env, lp, ps), 0);
  ASSERT_EQ(lp->presolve, ps);
  ASSERT_NE(ps->presolved, nullptr);
  EXPECT_EQ(ps->presolved->lpdata->cols, 3);
  EXPECT_EQ(ps->cols_removed, 0);
}

TEST_F(SosRows, OptimumOfTheSetModel) {
  const double expected = enumerated();
  for (int preind : {0, 1}) {
    SCOPED_TRACE(preind);
    build();
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREIND, preind), 0);
    // The sets reach the presolved problem as sets.
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PREREFORM, 0), 0);
    ASSERT_EQ(ZLVmipopt(handle, lp), 0) << errors;
    ASSERT_EQ(ZLVgetstat(handle, lp), 101);
    double z = 0;
    ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    EXPECT_NEAR(z, expected, 1e-6);
    std::vector<double> x(kN);
    ASSERT_EQ(ZLVgetx(handle, lp, x.data(), 0, kN - 1), 0);
    for (int s : {0, 3}) {
      int nonzero = 0;
      for (int j : kSets[size_t(s)]) nonzero += std::fabs(x[size_t(j)]) > 1e-6;
      EXPECT_LE(nonzero, 1) << s;
    }
  }
}

}  // namespace
