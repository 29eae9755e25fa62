// Parameter and parameter-set operations through the exports.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "apitest.h"

namespace {

// Runs the exported parameter calls against a live environment: setting, reading, name lookup,
// changed-value queries, files and separate parameter sets. The tests share the numbers below, and
// the type noted beside each decides which setters and getters accept it. Calls appear in plain, S
// and L spellings, often writing through one and reading through another, so the variants must
// agree on the same stored value. Messages gather in errors.lines, so a test that checks their
// count has to clear the list or account for earlier failures.
constexpr int kItLim = 1020;    // long
constexpr int kScreen = 1035;   // int
constexpr int kTimeLim = 1039;  // double
constexpr int kWorkDir = 1064;  // string
constexpr int kThreads = 1067;  // int

// mkdtemp fills in the X characters in place and returns a pointer into templ, so the template
// must be a writable array and the path is copied into the returned string before templ goes away.
// Failure gives an empty string. The caller removes the directory.
std::string temp_dir() {
  char templ[] = "/tmp/zelvo_api_XXXXXX";
  const char *d = mkdtemp(templ);
  return d ? d : "";
}

class Params : public ApiTest {};

TEST_F(Params, EveryTypeInEveryWidth) {
  EXPECT_EQ(ZLVsetintparam(env, kThreads, 3), 0);
  ZLVINT i = 0;
  EXPECT_EQ(ZLVSgetintparam(env, kThreads, &i), 0);
  EXPECT_EQ(i, 3);
  // 12345678901 is above 2147483647, so a path that narrowed the value to 32 bits would fail the
  // comparison below.
  EXPECT_EQ(ZLVLsetlongparam(env, kItLim, 12345678901LL), 0);
  ZLVLONG l = 0;
  EXPECT_EQ(ZLVgetlongparam(env, kItLim, &l), 0);
  EXPECT_EQ(l, 12345678901LL);
  EXPECT_EQ(ZLVSsetdblparam(env, kTimeLim, 2.5), 0);
  double d = 0;
  EXPECT_EQ(ZLVLgetdblparam(env, kTimeLim, &d), 0);
  // 2.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(ZLVsetstrparam(env, kWorkDir, "/tmp/x"), 0);
  char buf[512] = {};
  EXPECT_EQ(ZLVSgetstrparam(env, kWorkDir, buf), 0);
  EXPECT_STREQ(buf, "/tmp/x");
  // An int parameter read as long, a long one read as int (clamped).
  EXPECT_EQ(ZLVgetlongparam(env, kThreads, &l), 0);
  EXPECT_EQ(l, 3);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(Params, LongParameterThroughTheIntSetter) {
  // The int setter does not store 2100000000 unchanged in a long parameter: the long getter then
  // returns 9223372036800000000.
  EXPECT_EQ(ZLVsetintparam(env, kItLim, 2100000000), 0);
  ZLVLONG l = 0;
  EXPECT_EQ(ZLVgetlongparam(env, kItLim, &l), 0);
  EXPECT_EQ(l, 9223372036800000000LL);
  ZLVINT i = 0;
  // The stored value does not fit an int, so the getter clamps it to 2147483647; it does not turn
  // it back into the 2100000000 that was set.
  EXPECT_EQ(ZLVgetintparam(env, kItLim, &i), 0);
  EXPECT_EQ(i, 2147483647);
  ZLVINT def = 0, lo = 0, hi = 0;
  // The upper limit of a long parameter is clamped in the same way when asked for as an int.
  EXPECT_EQ(ZLVinfointparam(env, kItLim, &def, &lo, &hi), 0);
  EXPECT_EQ(hi, 2147483647);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(Params, FailuresAreReportedOnce) {
  struct Case {
    int code;
    // The lambdas capture nothing, so they convert to this plain function pointer; the constexpr
    // parameter numbers need no capture.
    int (*call)(ZLVENVptr);
  } cases[] = {
      {1013, [](ZLVENVptr e) { return ZLVsetintparam(e, 1000, 0); }},
      {1013, [](ZLVENVptr e) { return ZLVsetintparam(e, 6000, 0); }},
      {1013, [](ZLVENVptr e) { return ZLVsetdblparam(e, kThreads, 1.0); }},
      {1015, [](ZLVENVptr e) { return ZLVsetlongparam(e, kThreads, 2147483648LL); }},
      {1014, [](ZLVENVptr e) { return ZLVsetintparam(e, kThreads, -1); }},
      {1014, [](ZLVENVptr e) { return ZLVsetdblparam(e, kTimeLim, -1.0); }},
      // NaN is neither too small nor too big: a bad argument.
      {1003, [](ZLVENVptr e) { return ZLVsetdblparam(e, kTimeLim, std::nan("")); }},
      {1236, [](ZLVENVptr e) { return ZLVsetstrparam(e, kWorkDir, "a\nb"); }},
      {1004, [](ZLVENVptr e) { return ZLVsetstrparam(e, kWorkDir, nullptr); }},
      {1004, [](ZLVENVptr e) { return ZLVgetintparam(e, kThreads, nullptr); }},
      {1004, [](ZLVENVptr e) { return ZLVgetparamtype(e, kThreads, nullptr); }},
      {1013, [](ZLVENVptr e) {
         ZLVINT v;
         return ZLVgetintparam(e, kTimeLim, &v);
       }},
  };
  for (const Case &c : cases) {
    // Clearing for each row makes the count below belong to this call alone.
    errors.lines.clear();
    EXPECT_EQ(c.call(env), c.code);
    // This has to be an ASSERT, since errors.lines[0] is read next and must exist.
    ASSERT_EQ(errors.lines.size(), 1u) << c.code;
    char expect[64];
    // The code is padded to five places, so 1013 gives two spaces after "Error". Only this prefix
    // is compared: rfind with position 0 can match at the start and nowhere else.
    std::snprintf(expect, sizeof expect, "ZELVO Error %5d: ", c.code);
    EXPECT_EQ(errors.lines[0].rfind(expect, 0), 0u) << errors.lines[0];
  }
  char buf[512] = {};
  EXPECT_EQ(ZLVgetstrparam(env, kWorkDir, buf), 0);
  EXPECT_STREQ(buf, ".");  // the refused text left the value alone
  double t = 0;
  EXPECT_EQ(ZLVgetdblparam(env, kTimeLim, &t), 0);
  EXPECT_EQ(t, 1e75);  // and the refused limits the time limit
}

TEST_F(Params, NamesNumbersAndTypes) {
  char buf[512];
  EXPECT_EQ(ZLVgetparamname(env, kScreen, buf), 0);
  EXPECT_STREQ(buf, "ZLV_PARAM_SCRIND");
  EXPECT_EQ(ZLVLgetparamhiername(env, kScreen, buf), 0);
  EXPECT_STREQ(buf, "ZLVPARAM_ScreenOutput");
  int num = 0;
  EXPECT_EQ(ZLVgetparamnum(env, "ZLV_PARAM_SCRIND", &num), 0);
  EXPECT_EQ(num, kScreen);
  // Reset so that the second lookup has to write the number itself.
  num = 0;
  EXPECT_EQ(ZLVSgetparamnum(env, "ZLVPARAM_ScreenOutput", &num), 0);
  EXPECT_EQ(num, kScreen);
  int type = 0;
  EXPECT_EQ(ZLVgetparamtype(env, kItLim, &type), 0);
  EXPECT_EQ(type, 4);
  // buf still holds the name from the lookup above, so the empty string shows that the refused
  // call cleared it.
  EXPECT_EQ(ZLVgetparamname(env, 6000, buf), 1013);
  EXPECT_STREQ(buf, "");
  // A number inside the range that names no parameter also empties it.
  std::strcpy(buf, "stale");
  EXPECT_EQ(ZLVgetparamname(env, 1011, buf), 1013);
  EXPECT_STREQ(buf, "");
  double def = 0, lo = 0, hi = 0;
  EXPECT_EQ(ZLVinfodblparam(env, kTimeLim, &def, &lo, &hi), 0);
  EXPECT_EQ(def, 1e75);
  EXPECT_EQ(ZLVinfostrparam(env, kWorkDir, buf), 0);
  EXPECT_STREQ(buf, ".");
  // The processor mask is the one text kept in the API encoding.
  EXPECT_EQ(ZLVgetstrparam(env, 1144, buf), 0);
  EXPECT_STREQ(buf, "auto");
  EXPECT_EQ(ZLVinfostrparam(env, 1144, buf), 0);
  EXPECT_STREQ(buf, "auto");
}

TEST_F(Params, NamesInTheApiEncoding) {
  // Names are handed back and looked up in the caller's encoding, also
  // where it takes two or four bytes per character.
  struct Case {
    const char *encoding;
    // Bytes per character; it sets both the padding and the length of the terminator.
    int width;
  } cases[] = {{"UTF-16LE", 2}, {"UTF-32LE", 4}};
  for (const Case &c : cases) {
    ASSERT_EQ(ZLVsetstrparam(env, 1130, c.encoding), 0);
    const std::string name = "ZLV_PARAM_SCRIND", hier = "ZLVPARAM_ScreenOutput";
    // Widens ASCII text in little-endian order: the character's byte, then width - 1 zeros, and a
    // terminator of width zeros. With width 2, the 16 characters of "ZLV_PARAM_SCRIND" become (16
    // + 1) * 2 = 34 bytes.
    auto wide = [&](const std::string &t) {
      std::string w;
      for (char ch : t) {
        w += ch;
        w.append(size_t(c.width - 1), '\0');
      }
      w.append(size_t(c.width), '\0');
      return w;
    };
    char buf[512];
    ASSERT_EQ(ZLVgetparamname(env, kScreen, buf), 0) << c.encoding;
    // The length is given explicitly because wide text contains zero bytes, where a C string
    // comparison would stop. It includes the terminator, so that is checked as well.
    EXPECT_EQ(std::string(buf, wide(name).size()), wide(name)) << c.encoding;
    ASSERT_EQ(ZLVSgetparamhiername(env, kScreen, buf), 0) << c.encoding;
    EXPECT_EQ(std::string(buf, wide(hier).size()), wide(hier)) << c.encoding;
    int num = 0;
    const std::string in = wide(hier);
    EXPECT_EQ(ZLVgetparamnum(env, in.data(), &num), 0) << c.encoding;
    EXPECT_EQ(num, kScreen);
    // A refused number leaves an empty name of the encoding's width.
    std::memset(buf, '#', 8);
    EXPECT_EQ(ZLVgetparamhiername(env, 6000, buf), 1013);
    EXPECT_EQ(std::string(buf, size_t(c.width)), std::string(size_t(c.width), '\0')) << c.encoding;
    // Only the processor mask is converted: the encoding name is plain text.
    ASSERT_EQ(ZLVsetstrparam(env, 1130, "ISO-8859-1"), 0) << c.encoding;
  }
  // A fixed number is unknown before a null result pointer is looked at.
  ASSERT_EQ(ZLVEfixparam(env, kItLim), 0);
  EXPECT_EQ(ZLVgetparamtype(env, kItLim, nullptr), 1013);
}

TEST_F(Params, ChangedParametersAndDefaults) {
  ASSERT_EQ(ZLVsetintparam(env, kThreads, 2), 0);
  ASSERT_EQ(ZLVsetdblparam(env, kTimeLim, 10.0), 0);
  ASSERT_EQ(ZLVsetlongparam(env, kItLim, 100), 0);
  // The starting values differ from the expected results, so an output the call left unwritten
  // would be noticed.
  int count = -1, surplus = 1;
  // With no room for ids, nothing is written and count is 0. The surplus is the room minus the
  // need: 0 - 3 = -3 here, and 8 - 3 = 5 in the query below.
  EXPECT_EQ(ZLVgetchgparam(env, &count, nullptr, 0, &surplus), 1207);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(surplus, -3);
  EXPECT_TRUE(errors.lines.empty());  // a size query is not printed
  int ids[8] = {};
  EXPECT_EQ(ZLVgetchgparam(env, &count, ids, 8, &surplus), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(surplus, 5);
  // A null array with a positive size is a bad argument and not a size query, so the code is 1004
  // and surplus goes back to 0.
  EXPECT_EQ(ZLVgetchgparam(env, &count, nullptr, 2, &surplus), 1004);
  EXPECT_EQ(surplus, 0);

  EXPECT_EQ(ZLVsetdefaults(env), 0);
  EXPECT_EQ(ZLVgetchgparam(env, &count, ids, 8, &surplus), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(Params, WriteAndReadParameterFile) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  std::string file = dir + "/p.prm";
  ASSERT_EQ(ZLVsetintparam(env, kThreads, 5), 0);
  ASSERT_EQ(ZLVSwriteparam(env, file.c_str()), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().rfind("ZELVO Parameter File Version ", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("ZLVPARAM_Threads"), std::string::npos);

  // Back to defaults first, so that the 5 read below can only come from the file.
  ASSERT_EQ(ZLVsetdefaults(env), 0);
  EXPECT_EQ(ZLVreadcopyparam(env, file.c_str()), 0);
  ZLVINT v = 0;
  EXPECT_EQ(ZLVgetintparam(env, kThreads, &v), 0);
  EXPECT_EQ(v, 5);

  EXPECT_EQ(ZLVreadcopyparam(env, nullptr), 1004);
  // Drops anything reported so far, so that the count below covers the failed write alone.
  errors.lines.clear();
  EXPECT_EQ(ZLVwriteparam(env, (dir + "/missing/p.prm").c_str()), 1422);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_NE(errors.lines[0].find("missing/p.prm"), std::string::npos) << errors.lines[0];
  // The file goes first because rmdir removes only empty directories.
  std::remove(file.c_str());
  rmdir(dir.c_str());
}

TEST_F(Params, ParameterSets) {
  int status = -1;
  ZLVPARAMSETptr set = ZLVparamsetcreate(env, &status);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(status, 0);
  // The types are added in mixed order, so the id list below can show that it groups them by type.
  EXPECT_EQ(ZLVparamsetaddint(env, set, kScreen, 1), 0);
  EXPECT_EQ(ZLVparamsetadddbl(env, set, kTimeLim, 3.0), 0);
  EXPECT_EQ(ZLVparamsetaddint(env, set, kThreads, 4), 0);
  EXPECT_EQ(ZLVparamsetaddlong(env, set, kItLim, 77), 0);
  EXPECT_EQ(ZLVparamsetaddstr(env, set, kWorkDir, "/w"), 0);
  // The refused add must also leave the stored 3.0 alone, which the later read of the time limit
  // confirms.
  EXPECT_EQ(ZLVparamsetaddint(env, set, kTimeLim, 1), 1013);  // a double parameter

  int count = 0, ids[8] = {}, surplus = 0;
  EXPECT_EQ(ZLVparamsetgetids(env, set, &count, ids, 8, &surplus), 0);
  ASSERT_EQ(count, 5);
  // Ints in insertion order, then longs, doubles and strings.
  EXPECT_EQ(ids[0], kScreen);
  EXPECT_EQ(ids[1], kThreads);
  EXPECT_EQ(ids[2], kItLim);
  EXPECT_EQ(ids[3], kTimeLim);
  EXPECT_EQ(ids[4], kWorkDir);
  // The surplus is 0 - 5 = -5. This 1207 adds no message, and the count of two at the end relies
  // on that.
  EXPECT_EQ(ZLVparamsetgetids(env, set, &count, nullptr, 0, &surplus), 1207);
  EXPECT_EQ(surplus, -5);

  ZLVINT i = 0;
  ZLVLONG l = 0;
  double d = 0;
  char buf[512] = {};
  EXPECT_EQ(ZLVSparamsetgetint(env, set, kThreads, &i), 0);
  EXPECT_EQ(i, 4);
  EXPECT_EQ(ZLVLparamsetgetlong(env, set, kItLim, &l), 0);
  EXPECT_EQ(l, 77);
  EXPECT_EQ(ZLVparamsetgetdbl(env, set, kTimeLim, &d), 0);
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(ZLVparamsetgetstr(env, set, kWorkDir, buf), 0);
  EXPECT_STREQ(buf, "/w");
  EXPECT_EQ(ZLVparamsetdel(env, set, kThreads), 0);
  EXPECT_EQ(ZLVparamsetdel(env, set, kThreads), 0);  // absent: no error
  EXPECT_EQ(ZLVparamsetgetint(env, set, kThreads, &i), 1013);

  ZLVPARAMSETptr copy = ZLVparamsetcreate(env, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(ZLVparamsetcopy(env, copy, set), 0);
  EXPECT_EQ(ZLVparamsetgetdbl(env, copy, kTimeLim, &d), 0);
  EXPECT_EQ(d, 3.0);

  // Applying copies the entries into the environment, so the ordinary getter now sees the set's
  // time limit.
  EXPECT_EQ(ZLVparamsetapply(env, set), 0);
  EXPECT_EQ(ZLVgetdblparam(env, kTimeLim, &d), 0);
  EXPECT_EQ(d, 3.0);
  EXPECT_EQ(ZLVparamsetapply(env, nullptr), 0);

  std::string dir = temp_dir();
  std::string file = dir + "/set.prm";
  EXPECT_EQ(ZLVparamsetwrite(env, set, file.c_str()), 0);
  // Starts as a new set, so the 77 found in it must have come through the file.
  ZLVPARAMSETptr read = ZLVparamsetcreate(env, nullptr);
  EXPECT_EQ(ZLVparamsetreadcopy(env, read, file.c_str()), 0);
  EXPECT_EQ(ZLVparamsetgetlong(env, read, kItLim, &l), 0);
  EXPECT_EQ(l, 77);
  std::remove(file.c_str());
  rmdir(dir.c_str());

  // Freeing takes the address of the handle so that it can set the caller's pointer to null.
  EXPECT_EQ(ZLVparamsetfree(env, &read), 0);
  EXPECT_EQ(ZLVparamsetfree(env, &copy), 0);
  EXPECT_EQ(ZLVparamsetfree(env, &set), 0);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(ZLVparamsetfree(env, &set), 0);  // the address of a null handle
  // The two 1013 above (wrong type, deleted entry), nothing else.
  EXPECT_EQ(errors.lines.size(), 2u) << errors.all();
}

TEST_F(Params, SetsBelongToTheirEnvironment) {
  int status = 0;
  ZLVENVptr other = ZLVopenZELVO(&status);
  ASSERT_NE(other, nullptr);
  ZLVPARAMSETptr set = ZLVparamsetcreate(other, nullptr);
  ASSERT_NE(set, nullptr);
  // The set was created in the other environment, so using it with this one gives 1002; a null set
  // gives 1004 instead.
  EXPECT_EQ(ZLVparamsetaddint(env, set, kThreads, 1), 1002);
  EXPECT_EQ(ZLVparamsetfree(env, &set), 1002);
  // A refused free leaves the handle as it was, so the owning environment can still release it
  // below.
  EXPECT_NE(set, nullptr);
  EXPECT_EQ(ZLVparamsetaddint(env, nullptr, kThreads, 1), 1004);
  // The set is released before the environment it belongs to is closed.
  EXPECT_EQ(ZLVparamsetfree(other, &set), 0);
  EXPECT_EQ(ZLVcloseZELVO(&other), 0);
}

}  // namespace
