/*
 * Checks creation, permissions and removal of temporary directories and files, and the text form
 * of a time. The fixture gives each test its own base directory, and the tests work inside it. The
 * bare environment serves the plain cases; the test of the printed error needs a fully constructed
 * one with message channels.
 */
#include "zelvo/runtime/utildisk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zelvo/env/env.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/utilrent.h"
#include "zelvo/runtime/zlvallocator.h"

namespace {

class TempDir : public ::testing::Test {
 protected:
  std::string base;
  std::unique_ptr<zlvenv> env{new zlvenv{}};
  void SetUp() override {
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zelvo-disk-XXXXXX";
    // mkdtemp replaces the X characters in place, so templ holds the real name only after this
    // call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    base = templ;
  }
  // rmdir removes only an empty directory, so each test has to delete what it creates.
  void TearDown() override { rmdir(base.c_str()); }
};

TEST_F(TempDir, MakesPrivateUniqueDirectories) {
  char p1[512], p2[512];
  ASSERT_EQ(utildisk_make_temp_dir(env.get(), base.c_str(), "zlv", sizeof p1, p1), 0);
  ASSERT_EQ(utildisk_make_temp_dir(env.get(), base.c_str(), "zlv", sizeof p2, p2), 0);
  EXPECT_STRNE(p1, p2);
  EXPECT_EQ(std::strncmp(p1, (base + "/zlv").c_str(), base.size() + 4), 0);
  // A slash, the three prefix characters and six generated ones make 10.
  EXPECT_EQ(std::strlen(p1), base.size() + 10);
  struct stat sb;
  ASSERT_EQ(stat(p1, &sb), 0);
  EXPECT_TRUE(S_ISDIR(sb.st_mode));
  EXPECT_EQ(sb.st_mode & 0777, 0700u);

  // A file inside: unique names, owner-only, removable.
  std::string f = std::string(p1) + "/nodeXXXXXX";
  int st = -1;
  utildisk_mkstemp(f.data(), &st);
  EXPECT_EQ(st, 0);
  // The mode is widened first, so the 0600 found below must come from utildisk_chmod_private and
  // not from the file's creation.
  chmod(f.c_str(), 0644);
  utildisk_chmod_private(f.c_str());
  ASSERT_EQ(stat(f.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0600u);
  EXPECT_EQ(utildisk_unlink(f.c_str()), 0);
  EXPECT_EQ(utildisk_unlink(f.c_str()), -1);

  utildisk_rmdir(p1);
  utildisk_rmdir(p2);
  utildisk_rmdir(nullptr);
  EXPECT_NE(stat(p1, &sb), 0);
  EXPECT_NE(stat(p2, &sb), 0);
}

TEST_F(TempDir, TooSmallBufferAndMissingDirectory) {
  // dir + "/" + prefix + 6 characters need the whole capacity: refused.
  size_t need = base.size() + 1 + 3 + 6;
  char buf[512];
  std::strcpy(buf, "untouched");
  EXPECT_EQ(utildisk_make_temp_dir(env.get(), base.c_str(), "zlv", need, buf), 1422);
  EXPECT_STREQ(buf, "untouched");
  ASSERT_EQ(utildisk_make_temp_dir(env.get(), base.c_str(), "zlv", need + 1, buf), 0);
  utildisk_rmdir(buf);

  // No directory can be made: the error is printed once with the path tried.
  int st = 0;
  ZLVENV *real = env_construct(&st, 0, 1, nullptr, nullptr);
  ASSERT_NE(real, nullptr) << st;
  std::string printed;
  ASSERT_EQ(message_addfuncdest(real, real->chnl_error, &printed,
                                [](void *h, const char *text) { *static_cast<std::string *>(h) += text; }),
            0);
  std::string missing = base + "/does-not-exist";
  // Unlike the short buffer, which gives 1422 and is left untouched, this failure prints its
  // message, returns -1422 and empties the buffer.
  EXPECT_EQ(utildisk_make_temp_dir(real, missing.c_str(), "zlv", sizeof buf, buf), -1422);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(printed, "ZELVO Error  1422: Could not open file '" + missing + "/zlvXXXXXX' for writing.\n");
  env_close(&real);

  char templ[] = "/nonexistent-zelvo-dir/xXXXXXX";
  utildisk_mkstemp(templ, &st);
  EXPECT_EQ(st, 1422);
  // The status pointer may be null.
  utildisk_mkstemp(templ, nullptr);
}

TEST(Utilrent, CtimeText) {
  time_t t = 0;
  char buf[26];
  EXPECT_EQ(utilrent_ctime(&t, buf), buf);
  // The text is 24 characters and a newline; with the null it fills all 26 bytes.
  EXPECT_EQ(std::strlen(buf), 25u);
  EXPECT_EQ(buf[24], '\n');
}

}  // namespace
