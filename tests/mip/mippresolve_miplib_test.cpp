// ZLVpresolve and ZLVgetredlp on the small MIPLIB 3 models.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "mip/mippresolve_check.h"

namespace {

const miplib3::Case kSmall[] = {
    {"p0033", 1000}, {"flugpl", 1000}, {"enigma", 1000}, {"mod008", 500}, {"stein27", 1000},
    {"p0201", 1000}, {"lseu", 1000},   {"egout", 1000},  {"bell5", 1000}, {"vpm1", 1000},
};

class PresolvedMiplib3 : public ::testing::TestWithParam<miplib3::Case> {};

TEST_P(PresolvedMiplib3, ReducedOptimumMapsBack) {
  mippresolve::presolve_and_check(GetParam().name, GetParam().dettilim);
}

INSTANTIATE_TEST_SUITE_P(Models, PresolvedMiplib3, ::testing::ValuesIn(kSmall), miplib3::case_name);

// The presolved MIP written by ZLVpreslvwrite reads back as the reduced
// problem: same sizes, same column types, and the same optimum.
TEST(PresolvedMipWrite, ReadsBackAsTheReducedProblem) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_NE(env, nullptr);
  ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0201");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path("miplib3/p0201.mps.gz").c_str(), nullptr), 0);
  ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
  ZLVCLPptr red = nullptr;
  ASSERT_EQ(ZLVgetredlp(env, lp, &red), 0);
  ASSERT_NE(red, nullptr);
  char tmpl[] = "/tmp/zelvo_mippre_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/p0201_pre.sav";
  double off = 0;
  ASSERT_EQ(ZLVpreslvwrite(env, lp, path.c_str(), &off), 0);
  ZLVLPptr back = ZLVcreateprob(env, &st, "back");
  ASSERT_EQ(ZLVreadcopyprob(env, back, path.c_str(), nullptr), 0);
  const int n = ZLVgetnumcols(env, red);
  EXPECT_EQ(ZLVgetnumcols(env, back), n);
  EXPECT_EQ(ZLVgetnumrows(env, back), ZLVgetnumrows(env, red));
  EXPECT_EQ(ZLVgetnumnz(env, back), ZLVgetnumnz(env, red));
  std::string t1(static_cast<size_t>(n), '?'), t2(static_cast<size_t>(n), '?');
  ASSERT_EQ(ZLVgetctype(env, red, t1.data(), 0, n - 1), 0);
  ASSERT_EQ(ZLVgetctype(env, back, t2.data(), 0, n - 1), 0);
  EXPECT_EQ(t1, t2);
  ASSERT_EQ(ZLVmipopt(env, back), 0);
  EXPECT_EQ(ZLVgetstat(env, back), 101);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(env, back, &z), 0);
  EXPECT_NEAR(z, 7615, 1e-6);
  ZLVfreeprob(env, &back);
  std::remove(path.c_str());
  rmdir(tmpl);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

}  // namespace
