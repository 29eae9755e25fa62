// The root's dense-structure flags, which lower its Gomory and
// lift-and-project passes, from the model's shape and row classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/env.h"
#include "zelvo/mip/mipbbcut.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcslandp.h"

namespace {

struct Case {
  const char *what;
  int rows, cols;
  bool one_integer;  // one general integer column, the rest binary
  int set_rows;      // rows in the unit-coefficient equality classes
  int h2135;
  int s1, s2;
};

TEST(RootDenseFlags, FollowShapeRowClassesAndHidden2135) {
  const Case cases[] = {
      {"all set partitioning", 2, 20, false, 2, 0, 1, 1},
      {"all set partitioning, 2135 at 2", 2, 20, false, 2, 2, 1, 1},
      {"binary, mixed rows", 2, 20, false, 1, 0, 0, 1},
      {"binary, mixed rows, 2135 at 2", 2, 20, false, 1, 2, 0, 0},
      {"fewer than ten columns a row", 2, 19, false, 2, 0, 0, 0},
      {"integer column, 2135 at 2", 2, 20, true, 0, 2, 1, 1},
      {"integer column", 2, 20, true, 2, 0, 0, 0},
      {"wide, nine tenths set rows", 10, 1000, false, 9, 2, 1, 1},
      {"wide, eight tenths set rows", 10, 1000, false, 8, 2, 0, 0},
      {"wide, eight tenths set rows, 2135 at 0", 10, 1000, false, 8, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int s = 0;
    ZLVENVptr env = ZLVopenZELVO(&s);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(ZLVsetintparam(env, 2135, c.h2135), 0);
    ZLVLPptr lp = ZLVcreateprob(env, &s, "dense");
    ASSERT_NE(lp, nullptr);
    ASSERT_EQ(ZLVnewrows(env, lp, c.rows, nullptr, nullptr, nullptr, nullptr), 0);
    std::string types(size_t(c.cols), 'B');
    if (c.one_integer) types[0] = 'I';
    ASSERT_EQ(ZLVnewcols(env, lp, c.cols, nullptr, nullptr, nullptr, types.c_str(), nullptr), 0);
    // Reading the types back brings the new columns into the problem data.
    std::string back(size_t(c.cols), ' ');
    ASSERT_EQ(ZLVgetctype(env, lp, back.data(), 0, c.cols - 1), 0);
    ASSERT_EQ(back, types);
    auto *state = static_cast<MipSearchState *>(std::calloc(1, sizeof(MipSearchState)));
    ASSERT_NE(state, nullptr);
    state->prop_cols = c.cols;
    std::vector<int32_t> summary(kRowClassSummaryLength, 0);
    summary[1] = c.set_rows;
    state->slots[MIPSLOT_ROWCLASS_SUMMARY].data = summary.data();
    ZLVENV *in = env->inner != nullptr ? env->inner : env;
    int s1 = -1, s2 = -1;
    mipbb_root_dense_flags(in, lp, state, &s1, &s2);
    EXPECT_EQ(s1, c.s1);
    EXPECT_EQ(s2, c.s2);
    // The second flag lowers the automatic lift-and-project passes: to 0
    // while 2135 is below 2, to 2 from 10 at 2 or more.
    const int64_t landp = mipcslandp_root_passes(in, lp, state, s2);
    EXPECT_EQ(landp, c.h2135 >= 2 ? (s2 ? 2 : 10) : (s2 ? 0 : 2));
    std::free(state);
    ZLVfreeprob(env, &lp);
    ZLVcloseZELVO(&env);
  }
}

}  // namespace
