// The body frame: conversions, temporaries and the one report.
#include <cstdint>

#include "apitest.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"

namespace {

class Frame : public ApiTest {};

TEST_F(Frame, StringsAndNamesIn) {
  ApiFrame f(env, "ZLVtest");
  ASSERT_EQ(f.enter(), 0);
  EXPECT_STREQ(f.in_string("plain"), "plain");
  EXPECT_EQ(f.in_string(nullptr), nullptr);
  EXPECT_EQ(f.status(), 0);
  const char *names[] = {"a", nullptr, "c"};
  const char *const *in = f.in_names(names, 3);
  ASSERT_NE(in, nullptr);
  EXPECT_STREQ(in[0], "a");
  EXPECT_EQ(in[1], nullptr);
  EXPECT_STREQ(in[2], "c");
  // The control-character test applies to the caller's strings.
  EXPECT_EQ(f.in_string("tab\there"), nullptr);
  EXPECT_EQ(f.status(), 1236);
  const char *bad[] = {"ok", "new\nline"};
  EXPECT_EQ(f.in_names(bad, 2), nullptr);
  EXPECT_EQ(f.status(), 1236);
  EXPECT_STREQ(f.in_text("a line\n"), "a line\n");  // message texts may hold them
  EXPECT_EQ(f.finish(1236), 1236);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], "ZELVO Error  1236: Control character in string.\n");
}

TEST_F(Frame, WideningAndNarrowing) {
  ApiFrame f(env, "ZLVtest");
  const int32_t beg[] = {0, 2, 5};
  const int64_t *wide = f.widen(beg, 3);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[2], 5);
  EXPECT_EQ(f.widen(nullptr, 3), nullptr);
  int32_t v = 0;
  EXPECT_EQ(f.narrow(int64_t(1) << 40, &v), 1810);
  EXPECT_EQ(v, INT32_MAX);
  EXPECT_EQ(f.narrow(-(int64_t(1) << 40), &v), 1810);
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_EQ(f.narrow(-7, &v), 0);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(f.narrow_result(int64_t(3000000000)), INT32_MAX);
  EXPECT_EQ(errors.lines.size(), 1u);  // the returned count's 1810
  EXPECT_EQ(f.finish(0), 0);
}

TEST_F(Frame, ReportRules) {
  struct Case {
    unsigned flags;
    int status;
    bool size_query;
    int result;
    size_t printed;
  } cases[] = {
      {0, 1003, false, 1003, 1},            // reported once
      {0, -1215, false, 1215, 0},           // already printed by a check
      {API_SILENT, 1053, false, 1053, 0},   // silent body
      {API_SILENT, -1422, false, 1422, 0},  // silent, negative
      {0, 1207, true, 1207, 0},             // a size query
      {0, 1207, false, 1207, 1},            // too small a space
      {0, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    errors.lines.clear();
    ApiFrame f(env, "ZLVtest", c.flags);
    EXPECT_EQ(f.finish(c.status, c.size_query), c.result) << c.status;
    EXPECT_EQ(errors.lines.size(), c.printed) << c.status;
  }
  // Without an inner environment nothing can be printed; the code is still
  // returned.
  ApiFrame none(nullptr, "ZLVtest");
  EXPECT_EQ(none.enter(), 1002);
  EXPECT_EQ(none.finish(1002), 1002);
}

TEST_F(Frame, CallbackStateAndProblemChecks) {
  env_mark_info_callback(env->inner);
  ApiFrame strict(env, "ZLVtest");
  EXPECT_EQ(strict.enter(), 1804);
  ApiFrame lenient(env, "ZLVtest", API_ACCEPT_1804);
  EXPECT_EQ(lenient.enter(), 0);
  env->inner->callback_state = 0;
  // No problem exists before problems can be created.
  ZLVLP *lp = reinterpret_cast<ZLVLP *>(&lp);
  ApiFrame reader(env, "ZLVtest");
  EXPECT_EQ(reader.enter_data(nullptr, &lp), 1009);
  EXPECT_EQ(lp, nullptr);
  ApiFrame changer(env, "ZLVtest");
  EXPECT_EQ(changer.enter_single(nullptr), 1009);
}

}  // namespace
