// ZLVpresolve and ZLVgetredlp on the small MIPLIB 3 models.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "mip/mippresolve_check.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/presolve/preadv.h"

namespace {

// Checks the presolved MIP in three ways. The table drives the shared round-trip check, one test
// per model with its own deterministic limit. A second test sends the reduced problem of p0201
// through a file and solves what it reads back. The third alters the reduced problem in place,
// presolves again through an internal call and maps the final point straight to the model. The
// last two open their own environment and set no deterministic limit, so they expect their solves
// to finish.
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
  // mkdtemp overwrites the X characters in place, so the template must be a writable array, not a
  // pointer to a literal.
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
  // This is the optimum of the model as read, and off is not added to z, so the written file has
  // to carry the presolve offset itself.
  EXPECT_NEAR(z, 7615, 1e-6);
  ZLVfreeprob(env, &back);
  // The file goes first because rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(tmpl);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// A second presolve of the presolved MIP, after columns were fixed as at a
// restart, folded into the first: the problem keeps one state whose
// presolved problem, solved on its own, maps back to a feasible optimum of
// the model as read.
TEST(PresolvedMipRepresolve, OneComposedStateMapsBack) {
  for (const char *name : {"p0201", "egout", "bell5", "vpm1"}) {
    SCOPED_TRACE(name);
    const double optimum = zelvo_test::known_optimum("miplib3", name);
    int st = 0;
    ZLVENVptr env = ZLVopenZELVO(&st);
    ASSERT_NE(env, nullptr);
    ZLVsetintparam(env, ZLV_PARAM_SCRIND, 0);
    ZLVLPptr lp = ZLVcreateprob(env, &st, name);
    ASSERT_EQ(ZLVreadcopyprob(env, lp, zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz").c_str(), nullptr), 0);
    ASSERT_EQ(ZLVpresolve(env, lp, 0), 0);
    ZLVCLPptr first = nullptr;
    ASSERT_EQ(ZLVgetredlp(env, lp, &first), 0);
    ASSERT_NE(first, nullptr);
    const int n1 = ZLVgetnumcols(env, first);
    // As at a restart: a third of the integer columns fixed, here at the
    // values of an optimum, so that the second presolve removes them.
    {
      // The bounds are changed on lp's own reduced problem, since that is what the second presolve
      // starts from; the solve that supplies the values runs on a clone.
      ZLVLPptr r = const_cast<ZLVLPptr>(first);
      ZLVLPptr solved = ZLVcloneprob(env, r, &st);
      ASSERT_EQ(ZLVmipopt(env, solved), 0);
      std::vector<double> xs(static_cast<size_t>(n1));
      ASSERT_EQ(ZLVgetx(env, solved, xs.data(), 0, n1 - 1), 0);
      std::string types(static_cast<size_t>(n1), 'C');
      ASSERT_EQ(ZLVgetctype(env, r, types.data(), 0, n1 - 1), 0);
      int k = 0;
      for (int j = 0; j < n1; ++j) {
        // The short circuit advances k only on columns that are not continuous, so every third of
        // those is fixed: for types I C I I I, columns 0 and 4.
        if (types[size_t(j)] == 'C' || k++ % 3 != 0) continue;
        // A solver's integer value may be off by a tolerance, such as 0.9999999; rounding keeps
        // the fixed bound integral.
        const double v = std::round(xs[size_t(j)]);
        ASSERT_EQ(ZLVchgbds(env, r, 1, &j, "B", &v), 0);
      }
      ZLVfreeprob(env, &solved);
    }
    // The represolve is an internal routine that takes the inner environment, not the public
    // handle.
    ZLVENV *inner = api_inner_env(env);
    ASSERT_EQ(preadv_represolve_mip(inner, lp, nullptr, nullptr), 0);
    ZLVCLPptr cred = nullptr;
    // The reduced problem is fetched again because the represolve changes lp's presolve state;
    // first is not used past that call.
    ASSERT_EQ(ZLVgetredlp(env, lp, &cred), 0);
    // With no reduced problem there is nothing to solve or map, so this model ends here, releasing
    // what its iteration opened.
    if (cred == nullptr) {
      ZLVfreeprob(env, &lp);
      ZLVcloseZELVO(&env);
      continue;
    }
    // The count must fall strictly, as the fixed columns are expected to drop out.
    EXPECT_LT(ZLVgetnumcols(env, cred), n1);
    ZLVLPptr copy = ZLVcloneprob(env, const_cast<ZLVLPptr>(cred), &st);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(ZLVmipopt(env, copy), 0);
    const int stat = ZLVgetstat(env, copy);
    ASSERT_TRUE(stat == 101 || stat == 102) << stat;
    double z = 0, gap = 0;
    ASSERT_EQ(ZLVgetobjval(env, copy, &z), 0);
    ZLVgetdblparam(env, ZLV_PARAM_EPGAP, &gap);
    // The columns were fixed at values of an optimal point, which therefore stays feasible, so the
    // known optimum still applies after the second presolve.
    EXPECT_NEAR(z, optimum, gap * std::fabs(optimum) + 1e-5 * std::max(1.0, std::fabs(optimum)));
    const int pn = ZLVgetnumcols(env, copy), n = ZLVgetnumcols(env, lp);
    std::vector<double> px(static_cast<size_t>(pn)), x(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetx(env, copy, px.data(), 0, pn - 1), 0);
    // One call spans both presolves: px has the columns of the second reduction, x those of the
    // model as read.
    ASSERT_EQ(ZLVuncrushx(env, lp, x.data(), px.data()), 0);
    const miplib3::Violation v = miplib3::measure(env, lp, x, z);
    EXPECT_LE(std::max(v.bound, std::max(v.integrality, v.row)), 1e-6);
    EXPECT_LE(v.objective_error, 1e-6);
    ZLVfreeprob(env, &copy);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
