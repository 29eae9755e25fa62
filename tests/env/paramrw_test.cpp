// Parameter files.
#include "zelvo/env/paramrw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "support/failalloc.h"

namespace {

void capture(void *handle, const char *text) { static_cast<std::string *>(handle)->append(text); }

// Every parameter value of an environment, as bytes, for before/after
// comparisons.
std::vector<std::string> all_values(ZLVENV *env) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    const char *p = static_cast<const char *>(zlvparams_value_ptr(env, t[i].id));
    switch (param_type(&t[i])) {
      case PARAMTYPE_INT: out.emplace_back(p, 4); break;
      case PARAMTYPE_LONG:
      case PARAMTYPE_DBL: out.emplace_back(p, 8); break;
      default: out.emplace_back(p); break;
    }
  }
  return out;
}

struct ParamFile : ::testing::Test {
  ZLVENV *env = nullptr;
  std::string errors, warnings, results;
  char dir[64] = "/tmp/zelvo_paramrw_XXXXXX";
  void SetUp() override {
    int status = -1;
    env = env_openzelvo(&status);
    ASSERT_NE(env, nullptr);
    ASSERT_NE(mkdtemp(dir), nullptr);
    message_addfuncdest(env, env->chnl_error, &errors, capture);
    message_addfuncdest(env, env->chnl_warning, &warnings, capture);
    message_addfuncdest(env, env->chnl_results, &results, capture);
  }
  void TearDown() override {
    if (env) env_close(&env);
    std::string cmd = std::string("rm -rf ") + dir;
    (void)std::system(cmd.c_str());
  }
  std::string path(const char *name) { return std::string(dir) + "/" + name; }
  int read_text(const std::string &text) {
    return paramrw_readcopy_memory(env, "test.prm", text.data(), int64_t(text.size()));
  }
  static std::string slurp(const std::string &p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// Gives every parameter that can be written a value other than its
// default: limits for integers, a 17-digit value inside the range for
// doubles, texts that need escapes for strings.
void change_everything(ZLVENV *env) {
  int n = 0;
  const ParamDescriptor *t = zlvparams_table(&n);
  for (int i = 0; i < n; ++i) {
    const ParamDescriptor *d = &t[i];
    int id = d->id;
    if (id == 1035 || id == 1053 || id == 1162 || id == 1139) continue;
    switch (param_type(d)) {
      case PARAMTYPE_INT: {
        int32_t def = 0, lo = 0, hi = 0;
        zlvparams_info_int(env, id, &def, &lo, &hi);
        ASSERT_EQ(zlvparams_set_int(env, id, def != hi ? hi : lo), 0) << id;
        break;
      }
      case PARAMTYPE_LONG: {
        int64_t def = 0, lo = 0, hi = 0;
        zlvparams_info_long(env, id, &def, &lo, &hi);
        ASSERT_EQ(zlvparams_set_long(env, id, def != hi ? hi : lo), 0) << id;
        break;
      }
      case PARAMTYPE_DBL: {
        double v = 0.1 + 1.0 / 3.0;
        if (d->dmin != d->dmax) v = d->dmin + (d->dmax - d->dmin) * 0.3183098861837907;
        if (v == d->ddef) v = d->dmin;
        ASSERT_EQ(zlvparams_set_dbl(env, id, v), 0) << id;
        break;
      }
      default: {
        const char *text = "x y\"%#\x01\x7f\xc3\xa9";
        if (id == 1129 || id == 1130) text = "UTF-8";
        if (id == 1144) text = "ff";
        ASSERT_EQ(zlvparams_set_str(env, id, text), 0) << id;
        break;
      }
    }
  }
}

TEST_F(ParamFile, WriteAndReadBackGivesIdenticalSettings) {
  change_everything(env);
  std::string file = path("all.prm");
  ASSERT_EQ(paramrw_writeparam(env, file.c_str()), 0);
  std::string text = slurp(file);
  EXPECT_EQ(text.rfind("ZELVO Parameter File Version 22.1.0.0\n", 0), 0u);
  EXPECT_NE(text.find("\"x y%22%25#%01%7f%c3%a9\""), std::string::npos);

  int status = 0;
  ZLVENV *other = env_openzelvo(&status);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(paramrw_readcopyparam(other, file.c_str()), 0);
  EXPECT_EQ(all_values(other), all_values(env));
  EXPECT_EQ(other->rand_state, env->rand_state);
  env_close(&other);

  // Compressed by suffix when writing, by content when reading.
  std::string gz = path("all.prm.gz");
  ASSERT_EQ(paramrw_writeparam(env, gz.c_str()), 0);
  other = env_openzelvo(&status);
  ASSERT_EQ(paramrw_readcopyparam(other, gz.c_str()), 0);
  EXPECT_EQ(all_values(other), all_values(env));
  env_close(&other);
}

TEST_F(ParamFile, WrittenForms) {
  std::string file = path("w.prm");
  EXPECT_EQ(paramrw_writeparam(env, ""), 1421);
  EXPECT_EQ(paramrw_writeparam(env, nullptr), 1421);
  // Screen output is never written.
  zlvparams_set_int(env, 1035, 1);
  ASSERT_EQ(paramrw_writeparam(env, file.c_str()), 0);
  EXPECT_EQ(slurp(file), "ZELVO Parameter File Version 22.1.0.0\n");
  zlvparams_set_int(env, 1035, 0);
  zlvparams_set_dbl(env, 1014, 0.1);
  zlvparams_set_long(env, 1020, 12);
  zlvparams_set_int(env, 1067, 2);
  ASSERT_EQ(paramrw_writeparam(env, file.c_str()), 0);
  EXPECT_EQ(slurp(file),
            "ZELVO Parameter File Version 22.1.0.0\n"
            "ZLVPARAM_Threads                                 2\n"
            "ZLVPARAM_Simplex_Limits_Iterations               12\n"
            "ZLVPARAM_Simplex_Tolerances_Optimality           0.10000000000000001\n");
  // A child's CPU mask is its own, not a setting to pass on.
  int status = 0;
  ZLVENV *child = env_open_child(env, 0, &status);
  ASSERT_NE(child, nullptr);
  zlvparams_set_int(child, 1067, 2);
  ZLVPARAMSET *set = nullptr;
  ASSERT_EQ(paramrw_nondefault_set(child, 0, nullptr, &set), 0);
  EXPECT_EQ(paramset_contains(set, 1144), 0);
  EXPECT_EQ(paramset_contains(set, 1067), 1);
  paramset_free(child, &set);
  env_unlink_child(env, &child);
  ASSERT_EQ(zlvparams_set_str(env, 1144, ZLVENV_CHILD_CPUMASK), 0);
  ASSERT_EQ(paramrw_nondefault_set(env, 0, nullptr, &set), 0);
  EXPECT_EQ(paramset_contains(set, 1144), 1);  // the caller's own choice
  paramset_free(env, &set);
  zlvparams_set_str(env, 1144, "auto");
  // Infinite values cannot be written while data checking is on.
  zlvparams_set_dbl(env, 1026, HUGE_VAL);
  EXPECT_EQ(paramrw_writeparam(env, file.c_str()), 0);
  zlvparams_set_int(env, 1056, 1);
  EXPECT_EQ(paramrw_writeparam(env, file.c_str()), 1650);
}

TEST_F(ParamFile, NonDefaultListing) {
  zlvparams_set_int(env, 1067, 2);
  zlvparams_set_int(env, 1017, 1);
  const int exclude[] = {1017};
  EXPECT_EQ(paramrw_log_nondefault(env, env->chnl_results, 1, 0, 1, exclude), 0);
  EXPECT_EQ(results,
            "Version identifier: 22.1.0.0 | 2022-03-09 | 1a383f8ce\n"
            "ZLV_PARAM_THREADS                                2\n");
  results.clear();
  EXPECT_EQ(paramrw_log_nondefault(env, env->chnl_results, 0, 1, 0, nullptr), 0);
  EXPECT_EQ(results,
            "1017                                             1\n"
            "ZLVPARAM_Threads                                 2\n");
  results.clear();
  EXPECT_EQ(paramrw_log_nondefault(env, nullptr, 0, 1, 0, nullptr), 1421);
  zlvparams_set_int(env, 1163, 0);
  EXPECT_EQ(paramrw_log_nondefault(env, env->chnl_results, 1, 1, 0, nullptr), 0);
  EXPECT_EQ(results, "");
}

TEST_F(ParamFile, GrammarCommentsNumbersEscapesAndVersion) {
  zlvparams_set_int(env, 1067, 3);  // not in the file: back to the default
  ASSERT_EQ(read_text("\n  # only a comment\n"
                      "ZLVPARAM_Simplex_Tolerances_Optimality 1e-7 # comment\n"
                      "1035 1.5\n"
                      "ZLV_PARAM_WORKDIR \"a # b\" # c\n"
                      "\t1106 %22abc%25\n"
                      "ZLV_PARAM_ITLIM 123456789012 trailing words\n"
                      "ZLVPARAM_CPUmask\tff\r\n"),
            0);
  double d = 0;
  int32_t i = 0;
  int64_t l = 0;
  char buf[PARAM_STR_SIZE];
  zlvparams_get_dbl(env, 1014, &d);
  EXPECT_EQ(d, 1e-7);
  zlvparams_get_int(env, 1035, &i);
  EXPECT_EQ(i, 1);
  EXPECT_NE(warnings.find("Warning, line 4: non-integral value specified for integer parameter."),
            std::string::npos)
      << warnings;
  zlvparams_get_str(env, 1064, buf);
  EXPECT_STREQ(buf, "a # b");
  zlvparams_get_str(env, 1106, buf);
  EXPECT_STREQ(buf, "\"abc%");
  zlvparams_get_long(env, 1020, &l);
  EXPECT_EQ(l, 123456789012LL);
  zlvparams_get_int(env, 1067, &i);
  EXPECT_EQ(i, 0);
  zlvparams_get_str(env, 1144, buf);
  EXPECT_STREQ(buf, "ff");

  // %XX escapes decode in either case; the encoding text is then checked
  // when applied.
  int status = 0;
  ZLVPARAMSET *set = paramset_create(env, &status);
  std::string f = path("esc.prm");
  std::ofstream(f) << "ZLVPARAM_WorkDir %22abc%2A%2a\n";
  ASSERT_EQ(paramrw_read_into_set(env, f.c_str(), set), 0);
  ASSERT_EQ(paramset_getstr(env, set, 1064, buf), 0);
  EXPECT_STREQ(buf, "\"abc**");
  paramset_free(env, &set);

  // A header with another version warns and resets everything (the screen
  // output, which a read keeps, is switched off first).
  zlvparams_set_int(env, 1035, 0);
  warnings.clear();
  ASSERT_EQ(read_text("ZELVO Parameter File Version 0.0\n"), 0);
  EXPECT_NE(warnings.find("Warning:  ZELVO version found in file test.prm (0.0) does not match\n"
                          "          this ZELVO version ("),
            std::string::npos)
      << warnings;
  zlvparams_get_dbl(env, 1014, &d);
  EXPECT_EQ(d, 1e-6);
  int count = -1, surplus = 0;
  EXPECT_EQ(zlvparams_list_nondefault(env, &count, nullptr, 0, &surplus), 0);
  warnings.clear();
  ASSERT_EQ(read_text("ZELVO Parameter File Version 22.1.0.0\nZLVPARAM_Threads 2\n"), 0);
  EXPECT_EQ(warnings, "");
}

// A file that fails anywhere leaves every parameter, the random state and
// the screen as they were; format errors name their line.
TEST_F(ParamFile, BadFilesChangeNothing) {
  zlvparams_set_int(env, 1067, 3);
  zlvparams_set_int(env, 1124, 42);
  zlvparams_set_dbl(env, 1112, 100);
  zlvparams_fixparam(env, 1001);
  struct Case {
    const char *text;
    int code;
    const char *message;  // printed on the error channel, or null
    int kept = 1;         // entries of a set read into: its own and those read before the failure
  };
  const Case cases[] = {
      {"ZLVPARAM_Threads 4\nZLVPARAM_RandomSeed 7\nZLVPARAM_Advance2 x\n", 1028, nullptr, 2},
      {"ZLVPARAM_Threads 4\n\nZLVPARAM_Preprocessing_Presolve abc\n", 1434,
       "Line 3: Couldn't convert 'abc' to a number"},
      {"ZLVPARAM_Threads 4\nZLVPARAM_TimeLimit zz 1\n", 1434, "Line 2: Couldn't convert 'zz' to a number"},
      {"ZLVPARAM_Threads 4\nZLVPARAM_WorkDir \"abc\n", 1660, "Line 2:  Not enough entries"},
      {"ZLVPARAM_WorkDir ab%2\n", 1660, "Line 1:  Not enough entries"},
      {"ZLVPARAM_WorkDir ab%zz\n", 1660, "Line 1:  Not enough entries"},
      {"ZLVPARAM_WorkDir\n", 1660, "Line 1:  Not enough entries"},
      {"ZLVPARAM_RandomSeed 5\nZLVPARAM_Threads 2100000001\n", 1015, nullptr, 2},
      {"ZLVPARAM_Threads 99999999999\n", 1015, nullptr},
      {"ZLVPARAM_TimeLimit -1\n", 1014, nullptr},
      {"ZLVPARAM_TimeLimit nan\n", 1003, nullptr},
      {"1011 1\n", 1013, nullptr},
      {"ZLV_PARAM_ADVIND 0\n", 1013, nullptr},  // fixed
      {"ZLVPARAM_RandomSeed 5\nZLVPARAM_Tune_TimeLimit 10\nZLVPARAM_Tune_DetTimeLimit 50\n", 1807,
       nullptr, 3},
      {"ZLVPARAM_RandomSeed 5\nZLVPARAM_Read_APIEncoding no-such-encoding-xyz\n", 1003, nullptr},
      {"ZLVPARAM_RandomSeed 5\nZLVPARAM_ScreenOutput 1\nZLVPARAM_CPUmask zz\n", 1003, nullptr},
  };
  const std::vector<std::string> before = all_values(env);
  const uint64_t state = env->rand_state;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    errors.clear();
    EXPECT_EQ(read_text(c.text), c.code);
    EXPECT_EQ(all_values(env), before);
    EXPECT_EQ(env->rand_state, state);
    EXPECT_FALSE(env->chnl_results->screen.flags & MESSAGE_DEST_SCREEN_ON);
    if (c.message) {
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
      // Printed once, by the reader.
      EXPECT_EQ(errors.find("ZELVO Error"), errors.rfind("ZELVO Error"));
    }
    // Read into a set: the reading stops at the failure; the set keeps its
    // own entries and the settings read before.
    int status = 0;
    ZLVPARAMSET *set = paramset_create(env, &status);
    paramset_addint(env, set, 1067, 9);
    std::string f = path("bad.prm");
    std::ofstream(f) << c.text;
    int rc = paramrw_read_into_set(env, f.c_str(), set);
    if (rc != 0) {
      int count = 0, surplus = 0;
      paramset_getids(env, set, &count, nullptr, 10, &surplus);
      EXPECT_EQ(count, c.kept);
    }
    paramset_free(env, &set);
    EXPECT_EQ(all_values(env), before);
  }
  EXPECT_EQ(paramrw_readcopyparam(env, path("missing.prm").c_str()) != 0, true);
  EXPECT_EQ(all_values(env), before);
}

// A file is read on top of the defaults: its values are validated against
// them, not against the settings it replaces.
TEST_F(ParamFile, ValuesAreValidatedAgainstTheDefaults) {
  ASSERT_EQ(zlvparams_set_dbl(env, 1139, 50), 0);  // a finite tuning tick limit
  ASSERT_EQ(read_text("ZLVPARAM_Tune_TimeLimit 100\n"), 0);
  double seconds = 0, ticks = 0;
  zlvparams_get_dbl(env, 1112, &seconds);
  zlvparams_get_dbl(env, 1139, &ticks);
  EXPECT_EQ(seconds, 100);
  EXPECT_EQ(ticks, 1e75);
}

// Reading into a set validates without touching the environment.
// Reading validates a value by setting it and setting the old one back:
// the setters' side effects happen even when the file only fills a set.
TEST_F(ParamFile, ReadingIntoASetRunsTheSetters) {
  std::string f = path("set.prm");
  std::ofstream(f) << "ZLVPARAM_ScreenOutput 1\nZLVPARAM_RandomSeed 5\nZLVPARAM_Record 1\n";
  int32_t seed = 0;
  zlvparams_get_int(env, 1124, &seed);
  env->rand_state = uint64_t(seed) + 99;  // the generator has moved on
  // The recording database goes to the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  ZLVPARAMSET *set = nullptr;
  const int rc = paramrw_read_file(env, f.c_str(), &set);
  const int recording = env_is_recording(env);
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(rc, 0);
  int32_t v = 0;
  EXPECT_EQ(paramset_getint(env, set, 1124, &v), 0);
  EXPECT_EQ(v, 5);
  // The old seed set back restarts the generator from it.
  zlvparams_get_int(env, 1124, &v);
  EXPECT_EQ(v, seed);
  EXPECT_EQ(env->rand_state, uint64_t(seed));
  // Screen switched on and off again.
  EXPECT_FALSE(env->chnl_results->screen.flags & MESSAGE_DEST_SCREEN_ON);
  // Recording started, and setting the old value back does not stop it.
  EXPECT_EQ(recording, 1);
  zlvparams_get_int(env, 1162, &v);
  EXPECT_EQ(v, 0);
  paramset_free(env, &set);
}

TEST_F(ParamFile, MemoryEntryPoint) {
  EXPECT_EQ(ZLVEreadcopyparam(nullptr, "x", "", 0), 1002);
  EXPECT_EQ(ZLVEreadcopyparam(env, nullptr, "", 0), 1004);
  const char text[] = "ZLVPARAM_Threads 5\nZLVPARAM_RandomSeed 8";
  EXPECT_EQ(ZLVEreadcopyparam(env, "m", text, -4), 0);  // nothing read: defaults
  EXPECT_EQ(ZLVEreadcopyparam(env, "m", text, int(sizeof text - 1)), 0);
  int32_t v = 0;
  zlvparams_get_int(env, 1067, &v);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(env->rand_state, 8u);

}

// Running out of memory anywhere while a file is read and applied leaves
// the parameters as they were and leaks nothing.
TEST(ParamFileMemory, ReadCopyIsAllOrNothingUnderAllocationFailures) {
  zelvo_test::FailAllocator fa;
  int status = -1;
  ZLVENV *env = ZLVEopenZELVOallocator(reinterpret_cast<ZLVALLOCATOR *>(fa.get()), &status);
  ASSERT_NE(env, nullptr);
  zlvparams_set_int(env, 1067, 3);
  std::string text = "ZLVPARAM_Advance 0\nZLVPARAM_RandomSeed 5\nZLVPARAM_TimeLimit 9\n";
  for (int k = 0; k < 20; ++k) text += "ZLVPARAM_WorkDir " + std::string(size_t(100 + 20 * k), 'd') + "\n";
  const std::vector<std::string> before = all_values(env);
  const int64_t live = fa.live();
  int failures = 0;
  for (int64_t k = 1;; ++k) {
    fa.set_fail_at(fa.requests() + k);
    int rc = paramrw_readcopy_memory(env, "mem.prm", text.data(), int64_t(text.size()));
    fa.set_fail_at(0);
    if (rc == 0) break;
    ++failures;
    EXPECT_EQ(rc, 1001) << k;
    EXPECT_EQ(all_values(env), before) << k;
    EXPECT_EQ(fa.live(), live) << k;
    ASSERT_LT(k, 1000);
  }
  EXPECT_GT(failures, 5);
  int32_t v = 0;
  zlvparams_get_int(env, 1001, &v);
  EXPECT_EQ(v, 0);
  zlvparams_get_int(env, 1067, &v);
  EXPECT_EQ(v, 0);
  env_close(&env);
  EXPECT_EQ(fa.live(), 0);
}

}  // namespace
