// Environment, channel and message operations.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "apitest.h"
#include "zelvo/env/env.h"

namespace {

// Exercises calls that work on an environment alone, judging each by its return code and by
// errors.lines, where printed failures collect. That second check matters because some failures
// are silent and others print. The list accumulates within a test, so steps that count messages
// clear it first. Channel tests add a collector, send text and compare what arrived, while the
// last two tests put an environment or a bogus record into a refused state. No solve runs here, so
// lp_callback only serves as an address to store and read back.
int lp_callback(ZLVCENVptr, void *, int, void *) { return 0; }

class EnvOps : public ApiTest {};

TEST_F(EnvOps, VersionAndErrorText) {
  EXPECT_STREQ(ZLVversion(env), "22.1.0.0");
  int v = 0;
  EXPECT_EQ(ZLVversionnumber(env, &v), 0);
  EXPECT_EQ(v, 22010000);
  EXPECT_EQ(ZLVSversionnumber(nullptr, nullptr), 1002);  // dispatcher: no environment
  EXPECT_EQ(ZLVversionnumber(env, nullptr), 1004);
  char buf[1024];
  EXPECT_EQ(ZLVgeterrorstring(env, 1811, buf), buf);
  EXPECT_STREQ(buf, "ZELVO Error  1811: Attempt to invoke unsupported operation.\n");
  // An unknown code, too large or negative, answers null instead of the buffer, so callers must
  // test the result before reading the text.
  EXPECT_EQ(ZLVgeterrorstring(env, 99999, buf), nullptr);
  EXPECT_EQ(ZLVgeterrorstring(env, -5, buf), nullptr);
  EXPECT_TRUE(errors.lines.empty());
}

TEST_F(EnvOps, MessagesReachFunctionDestinations) {
  Lines got;
  EXPECT_EQ(ZLVaddfuncdest(env, results, &got, Lines::collect), 0);
  // The result is the number of characters in the message: 10 + 1 + 6 = 17 here.
  EXPECT_EQ(ZLVmsgstr(results, "first line\nsecond"), 17);
  EXPECT_EQ(ZLVmsgstr(results, " part\n"), 6);
  EXPECT_EQ(got.all(), "first line\nsecond part\n");
  // How many pieces the text arrives in is not fixed here, so the count is saved and later
  // compared to show that nothing more was delivered.
  size_t delivered = got.lines.size();
  EXPECT_EQ(ZLVmsgstr(results, ""), 0);
  EXPECT_EQ(ZLVflushchannel(env, results), 0);
  EXPECT_EQ(ZLVflushstdchannels(env), 0);
  EXPECT_EQ(ZLVdelfuncdest(env, results, &got, Lines::collect), 0);
  // With its destination gone the channel still answers the full length, 8, so the result says
  // nothing about delivery.
  EXPECT_EQ(ZLVmsgstr(results, "dropped\n"), 8);
  EXPECT_EQ(got.lines.size(), delivered);

  EXPECT_EQ(ZLVaddfuncdest(env, results, &got, nullptr), 1053);
  // This pair was already removed above, so a second removal finds no match.
  EXPECT_EQ(ZLVdelfuncdest(env, results, &got, Lines::collect), 1053);
  EXPECT_EQ(ZLVaddfuncdest(env, nullptr, &got, Lines::collect), 1051);
  EXPECT_TRUE(errors.lines.empty());  // channel failures are never printed

  ZLVCHANNELptr e2 = nullptr, l2 = nullptr;
  EXPECT_EQ(ZLVgetchannels(env, nullptr, nullptr, &e2, &l2), 0);
  EXPECT_EQ(e2, error);
  EXPECT_EQ(l2, log);
  EXPECT_EQ(ZLVaddfuncdest(env, warning, &got, Lines::collect), 0);
  // Disconnecting drops the collector without a matching ZLVdelfuncdest call.
  EXPECT_EQ(ZLVdisconnectchannel(env, warning), 0);
  EXPECT_EQ(ZLVmsgstr(warning, "gone\n"), 5);
  EXPECT_EQ(got.lines.size(), delivered);
}

TEST_F(EnvOps, LogFileName) {
  char buf[10] = "junk";
  ZLVSIZE surplus = -7;
  EXPECT_EQ(ZLVgetlogfilename(env, buf, 10, &surplus), 0);
  EXPECT_STREQ(buf, "");
  // With no log file the name is empty and needs one byte for its terminator: 10 - 1 = 9 left
  // over.
  EXPECT_EQ(surplus, 9);

  // mkdtemp replaces the X characters in place, so the template must be a writable array.
  char dir[] = "/tmp/zelvo_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string file = std::string(dir) + "/run.log";
  EXPECT_EQ(ZLVsetlogfilename(env, file.c_str(), "w"), 0);
  ZLVSSIZE wide = 0;
  EXPECT_EQ(ZLVSgetlogfilename(env, nullptr, 0, &wide), 1207);
  // A negative surplus is the missing space, terminator included: a 29-character path queried with
  // size 0 gives -30.
  EXPECT_EQ(wide, -static_cast<ZLVSSIZE>(file.size() + 1));
  EXPECT_TRUE(errors.lines.empty());  // a size query is not printed
  char name[256];
  EXPECT_EQ(ZLVLgetlogfilename(env, name, sizeof name, &wide), 0);
  EXPECT_EQ(file, name);
  EXPECT_EQ(ZLVgetlogfilename(env, name, 3, &surplus), 1207);  // too short: reported
  EXPECT_EQ(errors.lines.size(), 1u);
  errors.lines.clear();

  EXPECT_EQ(ZLVmsgstr(log, "into the log\n"), 13);
  // A null name ends logging to the file, done before the file is read back so that the message is
  // in it.
  EXPECT_EQ(ZLVsetlogfilename(env, nullptr, nullptr), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("into the log\n"), std::string::npos);

  std::string bad = std::string(dir) + "/none/run.log";
  EXPECT_EQ(ZLVsetlogfilename(env, bad.c_str(), "w"), 1422);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_NE(errors.lines[0].find(bad), std::string::npos) << errors.lines[0];
  EXPECT_EQ(ZLVsetlogfilename(env, file.c_str(), nullptr), 1004);
  // rmdir removes only an empty directory, so the log file has to go first.
  std::remove(file.c_str());
  rmdir(dir);
}

TEST_F(EnvOps, ClocksCoresAndTerminate) {
  int cores = 0;
  EXPECT_EQ(ZLVgetnumcores(env, &cores), 0);
  EXPECT_GT(cores, 0);
  EXPECT_EQ(ZLVgetnumcores(env, nullptr), 1004);
  double t = -1;
  EXPECT_EQ(ZLVgettime(env, &t), 0);
  EXPECT_GE(t, 0.0);
  double ticks = -1;
  int s = ZLVgetdettime(env, &ticks);
  EXPECT_TRUE(s == 0 || s == 1003) << s;
  volatile int flag = 0;
  EXPECT_EQ(ZLVsetterminate(env, &flag), 0);
  // Null withdraws the flag, a local whose address must not stay registered after this body
  // returns.
  EXPECT_EQ(ZLVsetterminate(env, nullptr), 0);
  EXPECT_TRUE(errors.lines.empty());  // all of these are silent
}

TEST_F(EnvOps, LegacyCallbackRegistration) {
  int handle = 0;
  EXPECT_EQ(ZLVsetlpcallbackfunc(env, lp_callback, &handle), 0);
  ZLVlpcallbackfunction f = nullptr;
  void *h = nullptr;
  EXPECT_EQ(ZLVSgetlpcallbackfunc(env, &f, &h), 0);
  EXPECT_EQ(f, lp_callback);
  EXPECT_EQ(h, &handle);
  EXPECT_EQ(ZLVsettuningcallbackfunc(env, lp_callback, nullptr), 0);
  EXPECT_EQ(ZLVgettuningcallbackfunc(env, &f, nullptr), 0);
  EXPECT_EQ(f, lp_callback);
  EXPECT_EQ(ZLVsetnetcallbackfunc(env, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVgetnetcallbackfunc(env, &f, &h), 0);
  // f still held lp_callback before this query, so null here shows that the getter overwrites it
  // when no callback is set.
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(ZLVsetlpcallbackfunc(env, nullptr, nullptr), 0);
}

TEST_F(EnvOps, InsideAnInformationalCallback) {
  // While an informational callback runs, only the listed queries pass.
  ZLVENV *inner = env->inner;
  // Puts the environment in the state it has during such a callback, without running a solve.
  env_mark_info_callback(inner);
  int cores = 0;
  EXPECT_EQ(ZLVgetnumcores(env, &cores), 0);
  EXPECT_EQ(ZLVsetintparam(env, 1067, 2), 1804);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0],
            "ZELVO Error  1804: Calling routines not allowed in informational callback.\n");
  // A refused close still clears the caller's copy of the handle; the
  // environment stays live for its owner.
  ZLVENVptr copy = env;
  EXPECT_EQ(ZLVcloseZELVO(&copy), 1804);
  EXPECT_EQ(copy, nullptr);
  // 1804 rather than 1002 shows that the environment itself survived the refused close.
  EXPECT_EQ(ZLVsetintparam(env, 1067, 2), 1804);
  // The pool counters are not among the queries an informational callback
  // may call.
  errors.lines.clear();
  // These return a count, so a refusal looks like 0 and the code is visible only in the printed
  // message.
  EXPECT_EQ(ZLVgetsolnpoolnumsolns(env, nullptr), 0);
  EXPECT_EQ(ZLVgetsolnpoolnumfilters(env, nullptr), 0);
  ASSERT_EQ(errors.lines.size(), 2u);
  EXPECT_NE(errors.lines[1].find("1804"), std::string::npos) << errors.lines[1];
  // Ends the simulated callback; otherwise later calls on env, closing included, would still be
  // refused with 1804.
  inner->callback_state = 0;
}

TEST_F(EnvOps, RecordWithoutMagicIsNoEnvironment) {
  // A record that leads to the normal set but lacks the magic word reaches
  // the bodies, which find no inner environment: 1002, nothing printed.
  alignas(alignof(ZLVENV)) static unsigned char raw[sizeof(ZLVENV)];
  ZLVENV *bogus = reinterpret_cast<ZLVENV *>(raw);
  bogus->tables = env->tables;
  EXPECT_EQ(ZLVsetintparam(bogus, 1067, 2), 1002);
  // The null output pointer would answer 1004 on a good environment; 1002 shows the environment is
  // tested first.
  EXPECT_EQ(ZLVgetnumcores(bogus, nullptr), 1002);
  EXPECT_EQ(ZLVversion(bogus), nullptr);
  // The incumbent's node number answers -1 on failure, as it does for any
  // other refused handle.
  EXPECT_EQ(ZLVgetnodeint(bogus, nullptr), -1);
  EXPECT_EQ(ZLVSgetnodeint(bogus, nullptr), -1);
  // Unlike the node number above, this count answers 0 on failure, which a caller can't tell from
  // a real zero.
  EXPECT_EQ(ZLVgetnodecnt(bogus, nullptr), 0);
  // Closing it is refused, and the handle is cleared all the same.
  ZLVENVptr handle = bogus;
  EXPECT_EQ(ZLVcloseZELVO(&handle), 1002);
  EXPECT_EQ(handle, nullptr);
  EXPECT_TRUE(errors.lines.empty());
}

}  // namespace
