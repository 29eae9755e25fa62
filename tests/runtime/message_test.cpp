/*
 * Exercises message channels: text collects in a channel's buffer until it ends in a newline, the
 * 4096-byte buffer fills, or a flush or the immediate flag pushes it out to the attached
 * destinations. The fixture opens an environment and a temporary directory for each test and
 * attaches sinks that append to one shared log, so tests can check how text was split into writes
 * and in what order destinations received it. Other tests read back log files, a caller's stream
 * and redirected standard output. The final test builds its own environment on a failing
 * allocator.
 */
#include "zelvo/runtime/message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/error.h"
#include "support/failalloc.h"
#include "zelvo/runtime/zlvio.h"

namespace fs = std::filesystem;

namespace {

// Records the writes of several function destinations in one sequence.
struct Sink {
  std::vector<std::pair<int, std::string>> *log;
  int id;
  static void fn(void *handle, const char *text) {
    auto *s = static_cast<Sink *>(handle);
    s->log->emplace_back(s->id, text);
  }
};

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int status = -1;
    env_ = env_openzelvo(&status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(env_, nullptr);
    // mkdtemp rewrites the X characters in place, which needs a writable array.
    char tmpl[] = "/tmp/zelvo_message_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // gtest calls this even when SetUp stops early, hence the null test. The environment closes
  // first, since it may still have a log file open in the directory.
  void TearDown() override {
    if (env_ != nullptr) env_close(&env_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Adds a function destination writing into log_ under the given id.
  void add_sink(ZLVCHNL *channel, int id) {
    // Each Sink lives in its own heap block, so the address registered with the channel stays
    // valid when the vector grows.
    sinks_.push_back(std::make_unique<Sink>(Sink{&log_, id}));
    ASSERT_EQ(message_addfuncdest(env_, channel, sinks_.back().get(), Sink::fn), 0);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto &w : log_) out.push_back(w.second);
    return out;
  }

  ZLVENV *env_ = nullptr;
  fs::path dir_;
  std::vector<std::pair<int, std::string>> log_;
  // Destroyed after TearDown, so the handles are still valid while the environment closes.
  std::vector<std::unique_ptr<Sink>> sinks_;
};

using Writes = std::vector<std::string>;

int printf_immediate(int immediate, ZLVENV *env, ZLVCHNL *ch, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int n = message_vprintf_immediate(immediate, env, ch, format, args);
  va_end(args);
  return n;
}

TEST_F(MessageTest, BuffersUntilNewline) {
  ZLVCHNL *ch = env_->chnl_results;
  add_sink(ch, 1);
  message_msgstr(0, env_, ch, "abc");
  EXPECT_TRUE(log_.empty());
  message_msgstr(0, env_, ch, "def\n");
  EXPECT_EQ(texts(), Writes({"abcdef\n"}));

  // Complete lines in front of an unfinished one stay pending with it.
  log_.clear();
  message_msgstr(0, env_, ch, "one\ntwo\nthree");
  EXPECT_TRUE(log_.empty());
  message_msgstr(0, env_, ch, "\n");
  EXPECT_EQ(texts(), Writes({"one\ntwo\nthree\n"}));
}

TEST_F(MessageTest, ImmediateFlagWritesAtOnceForOneCall) {
  ZLVCHNL *ch = env_->chnl_results;
  add_sink(ch, 1);
  // The return value counts this call's characters; the flag is back to 0 afterwards, so 'later'
  // is held again.
  EXPECT_EQ(message_msgstr(1, env_, ch, "now"), 3);
  EXPECT_EQ(texts(), Writes({"now"}));
  EXPECT_EQ(ch->immediate, 0);
  message_msgstr(0, env_, ch, "later");
  EXPECT_EQ(log_.size(), 1u);

  // The formatted form: the pending text goes with this call's text.
  EXPECT_EQ(printf_immediate(1, env_, ch, " %d", 7), 2);
  // The call returned 2 for ' 7' alone, although the write also carried the five pending
  // characters.
  EXPECT_EQ(texts(), Writes({"now", "later 7"}));
  EXPECT_EQ(ch->immediate, 0);
  printf_immediate(0, env_, ch, "held");
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(MessageTest, LongTextAndFullBuffer) {
  ZLVCHNL *ch = env_->chnl_results;
  add_sink(ch, 1);
  std::string line(5000, 'x');
  // Without a newline only a full buffer causes a write: 4096 characters go out and 5000 - 4096 =
  // 904 stay.
  message_msgstr(0, env_, ch, line.c_str());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].second.size(), 4096u);
  EXPECT_EQ(ch->fill, 904u);
  EXPECT_EQ(message_flush_channel(ch), 0);
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1].second, std::string(904, 'x'));

  // Pending text that a segment does not fit behind goes out unchanged.
  log_.clear();
  message_msgstr(0, env_, ch, std::string(4000, 'p').c_str());
  // 4000 + 200 exceeds 4096, so the pending 4000 are written first and the 200 wait alone.
  message_msgstr(0, env_, ch, std::string(200, 's').c_str());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].second, std::string(4000, 'p'));
  EXPECT_EQ(ch->fill, 200u);
}

TEST_F(MessageTest, DestinationsNewestFirst) {
  ZLVCHNL *ch = env_->chnl_warning;
  add_sink(ch, 1);  // A
  add_sink(ch, 2);  // B
  message_printf(env_, ch, "%s %d\n", "line", 1);
  message_printf(env_, ch, "line 2\n");
  ASSERT_EQ(log_.size(), 4u);
  EXPECT_EQ(log_[0], std::make_pair(2, std::string("line 1\n")));
  EXPECT_EQ(log_[1], std::make_pair(1, std::string("line 1\n")));
  EXPECT_EQ(log_[2].first, 2);
  EXPECT_EQ(log_[3].first, 1);

  // Removing B leaves A alone.
  EXPECT_EQ(message_delfuncdest(env_, ch, sinks_[1].get(), Sink::fn), 0);
  log_.clear();
  message_printf(env_, ch, "x\n");
  EXPECT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].first, 1);
}

TEST_F(MessageTest, FunctionDestinationErrors) {
  Sink s{&log_, 1};
  // A missing channel gives 1051; a null function, or a pair that is not attached, gives 1053.
  EXPECT_EQ(message_addfuncdest(env_, nullptr, &s, Sink::fn), 1051);
  EXPECT_EQ(message_addfuncdest(env_, env_->chnl_log, &s, nullptr), 1053);
  EXPECT_EQ(message_delfuncdest(env_, env_->chnl_log, &s, Sink::fn), 1053);
  EXPECT_EQ(message_delfuncdest(env_, nullptr, &s, Sink::fn), 1051);
  add_sink(env_->chnl_log, 7);
  // Same function, other handle: no match.
  EXPECT_EQ(message_delfuncdest(env_, env_->chnl_log, &s, Sink::fn), 1053);
  // A null channel takes text without effect.
  EXPECT_EQ(message_printf(env_, nullptr, "lost\n"), 0);
  message_msgstr(1, env_, nullptr, "lost");
  EXPECT_EQ(message_flush_channel(nullptr), 0);
  EXPECT_EQ(message_disconnectchannel(env_, nullptr), 0);
  EXPECT_TRUE(log_.empty());
}

TEST_F(MessageTest, PrintfNeverCutsOrOverruns) {
  ZLVCHNL *ch = env_->chnl_results;
  add_sink(ch, 1);
  std::string name(3000, 'n');
  int n = message_printf(env_, ch, "name %s end\n", name.c_str());
  // The fixed text is 'name ' and ' end' with its newline, 5 + 5 characters around the 3000.
  EXPECT_EQ(n, 3000 + 10);
  std::string all;
  for (const auto &w : log_) all += w.second;
  EXPECT_EQ(all, "name " + name + " end\n");
}

TEST_F(MessageTest, PrintfRepairsInvalidUtf8) {
  ZLVCHNL *ch = env_->chnl_results;
  add_sink(ch, 1);
  // 0xff never occurs in UTF-8, and 0xc3 needs a continuation byte but meets 'b'. Both are
  // dropped, and the count 3 is that of the repaired text.
  EXPECT_EQ(message_printf(env_, ch, "a%sb\n", "\xff\xc3"), 3);
  EXPECT_EQ(texts(), Writes({"ab\n"}));
  char buf[8];
  auto vformat = [&](const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = message_vformat(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return r;
  };
  // Cut at the caller's buffer, then repaired within it.
  EXPECT_EQ(vformat("%s", "abcdef\xc3\xa9xyz"), 6);
  // Seven bytes fit beside the terminator, the seventh being the first half of a two-byte
  // character, so the repair leaves six.
  EXPECT_STREQ(buf, "abcdef");
}

TEST_F(MessageTest, LogFileReceivesAllChannels) {
  fs::path path = dir_ / "run.log";
  ASSERT_EQ(message_setlogfilename(env_, path.c_str(), "w"), 0);
  message_printf(env_, env_->chnl_results, "results\n");
  message_printf(env_, env_->chnl_warning, "warning\n");
  message_printf(env_, env_->chnl_error, "error\n");
  message_printf(env_, env_->chnl_log, "log\n");
  int status = 1003;
  error_report(env_, &status);

  char name[512];
  int64_t surplus = 0;
  ASSERT_EQ(message_getlogfilename(env_, name, sizeof name, &surplus), 0);
  EXPECT_EQ(name, path.string());
  EXPECT_EQ(surplus, static_cast<int64_t>(sizeof name - path.string().size() - 1));

  // Switching the log off closes the file and detaches it everywhere.
  ASSERT_EQ(message_setlogfilename(env_, nullptr, "w"), 0);
  EXPECT_EQ(env_->log_file, nullptr);
  for (ZLVCHNL *ch : {env_->chnl_results, env_->chnl_warning, env_->chnl_error, env_->chnl_log})
    EXPECT_EQ(ch->first, nullptr);
  message_printf(env_, env_->chnl_results, "after\n");
  EXPECT_EQ(read_file(path),
            "results\nwarning\nerror\nlog\n"
            "ZELVO Error  1003: Bad argument to Callable Library routine.\n");
  ASSERT_EQ(message_getlogfilename(env_, name, sizeof name, &surplus), 0);
  EXPECT_STREQ(name, "");
}

TEST_F(MessageTest, LogFileNameSurplus) {
  // A name of 7 characters.
  fs::path cwd = fs::current_path();
  // A relative name keeps its length known whatever the temporary directory is called; the working
  // directory is process-wide and is put back right after the open.
  fs::current_path(dir_);
  ASSERT_EQ(message_setlogfilename(env_, "abc.log", "w"), 0);
  fs::current_path(cwd);
  char buf[8];
  int64_t surplus = 99;
  EXPECT_EQ(message_getlogfilename(env_, buf, 8, &surplus), 0);
  // 8 - 7 - 1 = 0: the name and its terminator fill the buffer exactly.
  EXPECT_EQ(surplus, 0);
  EXPECT_STREQ(buf, "abc.log");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(message_getlogfilename(env_, buf, 7, &surplus), 1207);
  EXPECT_EQ(surplus, -1);
  // With room for 7 the name is copied without a terminator, and the byte past the given size
  // keeps its '#'.
  EXPECT_EQ(std::string(buf, 8), "abc.log#");
  // A null buffer of size 0 asks for the space needed: 0 - 7 - 1 = -8. With a non-zero size a null
  // buffer is an argument error.
  EXPECT_EQ(message_getlogfilename(env_, nullptr, 0, &surplus), 1207);
  EXPECT_EQ(surplus, -8);
  EXPECT_EQ(message_getlogfilename(env_, nullptr, 3, &surplus), 1004);
  EXPECT_EQ(surplus, 0);
}

TEST_F(MessageTest, LogFileOpenFailure) {
  ZLVCHNL *err = env_->chnl_error;
  add_sink(err, 1);
  fs::path bad = dir_ / "missing" / "x.log";
  // The status comes back negated, while the text on the error channel shows the plain number.
  EXPECT_EQ(message_setlogfilename(env_, bad.c_str(), "w"), -1422);
  EXPECT_EQ(texts(), Writes({"ZELVO Error  1422: Could not open file '" + bad.string() +
                             "' for writing.\n"}));
  EXPECT_EQ(env_->log_file, nullptr);
  EXPECT_EQ(env_->log_file_name, nullptr);
  // A mode is required with a name; the memory test at the end switches the log off with both
  // null.
  EXPECT_EQ(message_setlogfilename(env_, (dir_ / "y.log").c_str(), nullptr), 1004);
}

TEST_F(MessageTest, CloneLogHeaderAndAppend) {
  int status = -1;
  ZLVENV *clone = env_openzelvo(&status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(zlvparams_set_str(env_, 1064, dir_.c_str()), 0);
  // The last argument asks for the header, which names the problem and clone 3; the second open
  // passes 0 and adds none.
  ASSERT_EQ(message_open_clone_log(env_, clone, "afiro", 3, 1), 0);
  message_printf(clone, clone->chnl_results, "clone line\n");
  ASSERT_EQ(message_open_clone_log(env_, clone, "afiro", 3, 0), 0);  // reopens, appends
  message_printf(clone, clone->chnl_log, "second\n");
  env_close(&clone);

  std::string text = read_file(dir_ / "clone3.log");
  // The prefix stops before the date, which differs between runs; the text after it is compared
  // from the next newline on.
  const std::string head = "\nLog for 'afiro' Clone_3 (V22.1.0.0) ";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  size_t date_end = text.find('\n', head.size());
  ASSERT_NE(date_end, std::string::npos);
  EXPECT_EQ(text.substr(date_end), "\n\nclone line\nsecond\n");
}

TEST_F(MessageTest, CallerStreamStaysOpen) {
  fs::path path = dir_ / "own.txt";
  FILE *fp = std::fopen(path.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  ZLVFILE *stream = nullptr;
  ASSERT_EQ(zlvio_open_stream(env_->allocator, env_, nullptr, nullptr, fp, nullptr, nullptr, "w",
                              nullptr, 0, nullptr, "no_encoding", ZLVIO_COMPRESS_NONE, &stream),
            0);
  ZLVCHNL ch;
  message_channel_init(env_, &ch);
  ASSERT_EQ(message_add_stream_dest(env_, &ch, stream), 0);
  message_printf(env_, &ch, "kept %d", 1);
  message_channel_destroy(env_, &ch);  // delivers the pending text first
  EXPECT_EQ(ch.first, nullptr);
  // The stream is still the caller's.
  EXPECT_EQ(zlvio_puts(env_->allocator, " more\n", stream), 0);
  // Closing the wrapper must leave fp open, since the test closes it itself on the next line.
  EXPECT_EQ(zlvio_close_stream(env_->allocator, 0, &stream), 0);
  std::fclose(fp);
  EXPECT_EQ(read_file(path), "kept 1 more\n");
}

TEST_F(MessageTest, ScreenGoesToStandardOutput) {
  fs::path path = dir_ / "stdout.txt";
  // Text already buffered must reach the real output before descriptor 1 is redirected.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  FILE *cap = std::fopen(path.c_str(), "w");
  ASSERT_NE(cap, nullptr);
  dup2(fileno(cap), STDOUT_FILENO);

  ZLVCHNL *ch = env_->chnl_results;
  message_screen_on(ch);
  message_screen_on(ch);  // already attached: no second node
  // The screen destination is a node inside the channel; attached twice it could end up linked to
  // itself, hence the check of next.
  EXPECT_EQ(ch->first, &ch->screen);
  EXPECT_EQ(ch->screen.next, nullptr);
  EXPECT_EQ(ch->screen.mutex, env_->mutex);
  message_printf(env_, ch, "on screen\n");
  message_flush_channel(ch);
  message_screen_off(ch);
  EXPECT_EQ(ch->first, nullptr);
  message_printf(env_, ch, "not shown\n");
  // Flushed while descriptor 1 still points at the capture file; later the text would go to the
  // restored output.
  std::fflush(stdout);

  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::fclose(cap);
  EXPECT_EQ(read_file(path), "on screen\n");
}

}  // namespace

namespace {

// Numbers in messages do not follow a decimal-comma locale of the caller.
TEST_F(MessageTest, NumbersIgnoreCallerLocale) {
  const char *found = nullptr;
  for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
    if (std::setlocale(LC_NUMERIC, name) != nullptr) {
      found = name;
      break;
    }
  if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  add_sink(env_->chnl_results, 1);
  message_printf(env_, env_->chnl_results, "%.2f %g\n", 1.5, 0.25);
  // The locale is process-wide, so it is reset before the comparison; a decimal comma would have
  // given '1,50 0,25'.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(texts(), Writes({"1.50 0.25\n"}));
}

}  // namespace

namespace {

// Every allocation of a destination, its stream and the log-file name can
// fail; each failure gives 1001 and leaves nothing allocated.
TEST(MessageMemory, FailedAllocationsLeakNothing) {
  zelvo_test::FailAllocator fa;
  int status = -1;
  ZLVENV *env = env_construct(&status, 0, 1, nullptr, fa.get());
  ASSERT_EQ(status, 0);
  ASSERT_NE(env, nullptr);
  char tmpl[] = "/tmp/zelvo_msgmem_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string log_path = std::string(tmpl) + "/m.log";
  std::vector<std::pair<int, std::string>> log;
  Sink sink{&log, 1};

  // Makes the k-th request of op fail for k = 1, 2 and so on, until k exceeds the number of
  // requests op makes and it succeeds. With three requests, op fails three times and succeeds at k
  // = 4.
  auto sweep = [&](const char *what, const std::function<int()> &op,
                   const std::function<void()> &undo) {
    const int64_t base = fa.live();
    int failures = 0;
    for (int64_t k = 1;; ++k) {
      // The failing request is given by its absolute number, hence the requests already made are
      // added.
      fa.set_fail_at(fa.requests() + k);
      int rc = op();
      fa.set_fail_at(0);
      if (rc == 0) {
        undo();
        break;
      }
      ++failures;
      EXPECT_EQ(rc, 1001) << what << " failing request " << k;
      EXPECT_EQ(fa.live(), base) << what << " failing request " << k;
      ASSERT_LT(k, 100);
    }
    // At least two failures prove that the operation made two or more allocations and that each
    // was tried.
    EXPECT_GT(failures, 1) << what;
    EXPECT_EQ(fa.live(), base) << what;
  };
  sweep(
      "function destination",
      [&] { return message_addfuncdest(env, env->chnl_warning, &sink, Sink::fn); },
      [&] { EXPECT_EQ(message_delfuncdest(env, env->chnl_warning, &sink, Sink::fn), 0); });
  sweep(
      "log file", [&] { return message_setlogfilename(env, log_path.c_str(), "w"); },
      [&] { EXPECT_EQ(message_setlogfilename(env, nullptr, nullptr), 0); });
  for (ZLVCHNL *ch : {env->chnl_results, env->chnl_warning, env->chnl_error, env->chnl_log})
    EXPECT_EQ(ch->first, nullptr);
  env_close(&env);
  EXPECT_EQ(fa.live(), 0);
  std::error_code ec;
  fs::remove_all(tmpl, ec);
}

}  // namespace
