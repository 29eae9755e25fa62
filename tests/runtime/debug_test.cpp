// CPU-mask texts, processor configuration and thread binding.
#include "zelvo/runtime/debug.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelvo/runtime/zlvallocator.h"

namespace {

Allocator *plain() { return &zlvallocator_plain; }

// The check is stricter than the parser tested next: it returns 1003 for "o" and "autox", while
// the parser takes "oddity" and "au" as texts without binding. A space and the x of "0x1f" fail
// because neither is a hex digit. The empty text passes here, though parsing it gives 3700.
TEST(CpuMask, CheckAcceptsOnlyOffAutoAndHexDigits) {
  struct Case {
    const char *text;
    int status;
  } cases[] = {{"off", 0},      {"auto", 0},   {"", 0},       {"0f3A", 0},  {"abcdef", 0},
               {"offx", 1003},  {"autox", 1003}, {"o", 1003}, {"f g", 1003}, {"0x1f", 1003}};
  for (const Case &c : cases) EXPECT_EQ(mt_check_binding(c.text), c.status) << c.text;
}

// The rightmost hex digit covers processors 0 to 3 and the next one 4 to 7. Selected processors
// are dealt out in ascending order and reused when threads outnumber them: "f0" selects 4 to 7, so
// six threads get 4, 5, 6, 7, 4, 5.
TEST(CpuMask, ParseGivesOneProcessorPerThread) {
  const CpuConfig eight = {8, -1, 0};
  struct Case {
    const char *text;
    int n;
    int status;
    std::vector<int32_t> expect;
  } cases[] = {
      {"f0", 6, 0, {4, 5, 6, 7, 4, 5}},
      {"1", 3, 0, {0, 0, 0}},
      {"a", 4, 0, {1, 3, 1, 3}},          // 'a' is a mask, not "auto"
      {"F0f", 3, 0, {0, 1, 2}},           // list stops at min(processors, n)
      {"g1", 2, 0, {0, 0}},               // a non-digit selects nothing but keeps its place
      {"auto", 3, 0, {-1, -1, -1}},
      {"off", 2, 0, {-1, -1}},
      {"oddity", 2, 0, {-1, -1}},         // any text beginning with o
      {"au", 1, 0, {-1}},
      {"100", 2, 3700, {}},               // only processor 8, not on this machine
      {"", 2, 3700, {}},
  };
  for (const Case &c : cases) {
    // 99 is not an expected value, so an entry the parser left unwritten shows in the comparison,
    // which is made only where the status is 0.
    std::vector<int32_t> out(c.n, 99);
    EXPECT_EQ(mt_parse_binding(plain(), &eight, c.text, c.n, out.data()), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(out, c.expect) << c.text;
    }
  }
}

class CpuInfoFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zelvo_cpuinfo_XXXXXX";
    // mkstemp replaces the X's inside tmpl, hence the writable array and the copy to path_ after
    // the call.
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  // Mode "w" empties the file first, so each case is read without leftovers of the one before.
  void write(const char *text) {
    FILE *f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  std::string path_;
};

TEST_F(CpuInfoFile, HyperthreadingWhenFewerCoresThanSiblings) {
  struct Case {
    const char *text;
    int ht;
  } cases[] = {
      {"processor\t: 0\nsiblings\t: 16\ncore id\t\t: 0\ncpu cores\t: 8\n", 1},
      {"  siblings : 8\n\tcpu cores\t:\t8\n", 0},
      {"siblings\t: 16\n", 0},                      // only one of the two lines
      {"siblings\t: 16x\ncpu cores\t: 8\n", 0},     // malformed number is ignored
      {"siblings 16\ncpu cores : 8\n", 0},          // colon missing
  };
  for (const Case &c : cases) {
    write(c.text);
    EXPECT_EQ(mt_read_hyperthreading(path_.c_str()), c.ht) << c.text;
  }
  // A file that cannot be opened gives the same 0 as a processor without hyperthreading.
  EXPECT_EQ(mt_read_hyperthreading("/nonexistent/cpuinfo"), 0);
}

TEST(CpuConfigTest, DetectReadsProcessorsOnline) {
  EXPECT_EQ(mt_detect_cpu_config(), 0);
  const CpuConfig *c = mt_get_cpu_config();
  EXPECT_EQ(c->processors, static_cast<int32_t>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(c->reserved, -1);
  EXPECT_TRUE(c->hyperthreading == 0 || c->hyperthreading == 1);
}

cpu_set_t current_mask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  pthread_getaffinity_np(pthread_self(), sizeof set, &set);
  return set;
}

// Binding runs on a thread of its own so that the test runner keeps its mask.
template <class F>
void on_thread(F f) {
  // A thread entry takes one void pointer, and only a lambda without captures converts to a
  // function pointer, so the callable travels through this box.
  struct Box {
    F *f;
  } box{&f};
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, nullptr,
                [](void *p) -> void * {
                  (*static_cast<Box *>(p)->f)();
                  return nullptr;
                },
                &box),
            0);
  // The join keeps box, f and whatever f captured by reference alive until the thread has
  // finished.
  pthread_join(t, nullptr);
}

TEST(Binding, BindsCallingThreadAndRestoresItsMask) {
  const cpu_set_t before_main = current_mask();
  // The test process may itself be confined to some processors, so the test looks for one it may
  // use instead of assuming processor 0.
  const int first = [&] {
    for (int p = 0; p < CPU_SETSIZE; ++p)
      if (CPU_ISSET(p, &before_main)) return p;
    return -1;
  }();
  ASSERT_GE(first, 0);
  on_thread([&] {
    const cpu_set_t before = current_mask();
    // With CPU_SETSIZE as the processor count, first is in range for the parser whatever the
    // machine has online.
    const CpuConfig config = {CPU_SETSIZE, -1, 0};
    char text[300];
    // A mask with only the first allowed processor: hex digit p/4 from the right.
    std::string mask(first / 4 + 1, '0');
    // Processor 6 gives two digits and "1248"[2], so the mask is "40", with only bit 6 set.
    mask[0] = "1248"[first % 4];
    std::snprintf(text, sizeof text, "%s", mask.c_str());
    MtSavedAffinity *saved = nullptr;
    ASSERT_EQ(mt_bind_calling_thread(plain(), &config, text, &saved), 0);
    ASSERT_NE(saved, nullptr);
    const cpu_set_t bound = current_mask();
    EXPECT_EQ(CPU_COUNT(&bound), 1);
    EXPECT_TRUE(CPU_ISSET(first, &bound));
    EXPECT_EQ(mt_unbind_calling_thread(plain(), &saved), 0);
    EXPECT_EQ(saved, nullptr);
    const cpu_set_t after = current_mask();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
  });
}

TEST(Binding, NoBindingTextsAndFailuresLeaveTheMaskAlone) {
  on_thread([] {
    const cpu_set_t before = current_mask();
    const CpuConfig eight = {8, -1, 0};
    MtSavedAffinity *saved = nullptr;
    EXPECT_EQ(mt_bind_calling_thread(plain(), &eight, "auto", &saved), 0);
    EXPECT_EQ(saved, nullptr);
    EXPECT_EQ(mt_bind_calling_thread(plain(), &eight, "off", &saved), 0);
    EXPECT_EQ(saved, nullptr);
    // Processor 8 lies outside 0 to 7, so the parser's error comes through and there is no saved
    // mask to restore.
    EXPECT_EQ(mt_bind_calling_thread(plain(), &eight, "100", &saved), 3700);
    EXPECT_EQ(saved, nullptr);
    const cpu_set_t after = current_mask();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
    // Unbinding with a null record succeeds, so a caller can pair it with a bind that changed
    // nothing.
    EXPECT_EQ(mt_unbind_calling_thread(plain(), &saved), 0);
  });
}

}  // namespace
