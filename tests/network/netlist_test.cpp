// Range listings, name matching and the device writer of networks.
#include <cstdio>
#include <cstring>
#include <string>

#include "netfixture.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/network/network.h"
#include "zelvo/network/netwrite.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/runtime/zlvsys.h"

using nettest::NetTest;

namespace {

// Text sink for the stream opened below: the handle is the address of the test's string, and each
// call adds to the end, so text piles up until the test clears it.
void append(void *handle, const char *text) { *static_cast<std::string *>(handle) += text; }

// Four arcs: free, fixed, [0, inf) and [0, 7].
void four_arcs(ZLVENVptr env, ZLVNETptr net) {
  // Supplies sum to zero, and the middle node's zero keeps n2 out of the expected supply listing.
  const double supply[3] = {2, 0, -2};
  const int t[4] = {0, 1, 0, 0}, h[4] = {1, 2, 2, 1};
  // Equal bounds of 3 make the second arc fixed, listed as "a2 = 3". The third has [0, inf), the
  // range that a listing of several arcs leaves out.
  const double lb[4] = {-ZLV_INFBOUND, 3, 0, 0}, ub[4] = {ZLV_INFBOUND, 3, ZLV_INFBOUND, 7};
  // The zero cost on the second arc is why the cost listing goes from a1 straight to a3.
  const double obj[4] = {1, 0, 2.5, -1};
  ASSERT_EQ(ZLVNETcopynet(env, net, 1, 3, supply, nullptr, 4, t, h, lb, ub, obj, nullptr), 0);
}

}  // namespace

TEST_F(NetTest, RangeListingsUseDefaultNamesWithoutCreatingThem) {
  four_arcs(env, net);
  ZLVENV *inner = api_inner_env(env);
  std::string text;
  ZLVFILE *out = nullptr;
  ASSERT_EQ(zlvio_open_stream(inner->allocator, nullptr, nullptr, nullptr, nullptr, append, nullptr,
                              "w", nullptr, 0, &text, "no_encoding", ZLVIO_COMPRESS_NONE, &out),
            0);
  struct Case {
    int which;  // 0 supply, 1 arcs, 2 costs, 3 bounds, 4 bounds with summary
    // Zero-based and inclusive, while default names count from one: arcs 1 to 2 come out as a2 and
    // a3.
    int first, last;
    const char *expected;
  };
  // The ranges cover the edges too: 2 to 9 runs past the last arc, index 3, and lists only what
  // exists, and 3 to 2 is empty and prints nothing, without an error.
  const Case cases[] = {
      {0, 0, 2, "n1 : 2\nn3 : -2\n"},
      {1, 1, 2, "a2 : n2 -> n3\na3 : n1 -> n3\n"},
      {2, 0, 3, "a1 : 1\na3 : 2.5\na4 : -1\n"},
      {3, 0, 3, " a1 free\n a2 = 3\n 0 <= a4 <= 7\n"},
      {4, 0, 3, " a1 free\n a2 = 3\n 0 <= a4 <= 7\nAll other capacities in the indicated range are >= 0.\n"},
      {4, 2, 2, " 0 <= a3\n"},  // one arc in the range: always listed
      {4, 2, 9, " 0 <= a4 <= 7\nAll other capacities in the indicated range are >= 0.\n"},
      {3, 3, 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    text.clear();
    int s = 0;
    switch (c.which) {
      case 0: s = netwrite_supplylist(inner, net, out, c.first, c.last); break;
      case 1: s = netwrite_arclist(inner, net, out, c.first, c.last); break;
      case 2: s = netwrite_costlist(inner, net, out, c.first, c.last); break;
      default: s = netwrite_boundlist(inner, net, out, c.first, c.last, c.which == 4); break;
    }
    ASSERT_EQ(s, 0);
    // Text may still sit in the stream's buffer, so it is flushed to the string before the
    // comparison.
    ASSERT_EQ(zlvio_flush(out), 0);
    EXPECT_EQ(text, c.expected);
  }
  EXPECT_EQ(netwrite_arclist(inner, net, nullptr, 0, 1), 1051);
  EXPECT_EQ(zlvio_close_stream(inner->allocator, 0, &out), 0);
  EXPECT_FALSE(net_hasnames(net));
  // Creating default names issues warnings, so an empty list backs up the check above.
  EXPECT_TRUE(warnings.lines.empty());
}

TEST_F(NetTest, MatchNamesAgainstWildcards) {
  four_arcs(env, net);
  ZLVENV *inner = api_inner_env(env);
  int32_t first = 0, last = 0;
  int status = -1;
  // Default names stand in: arcs a1..a4.
  int32_t *marks = net_matchnames(inner, net, 'c', 4, "a?", &first, &last, &status);
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 3);
  // The caller owns the returned marks and frees them with the same environment's allocator before
  // the pointer is reused.
  zlvsys_free(inner->allocator, &marks);
  char plant[] = "plant", depot[] = "depot", port[] = "port";
  char *names[3] = {plant, depot, port};
  const int idx[3] = {0, 1, 2};
  ASSERT_EQ(ZLVNETchgnodename(env, net, 3, idx, names), 0);
  // plant and port match but depot does not. The span 0 to 2 still covers depot, so only the marks
  // tell which items inside it matched.
  marks = net_matchnames(inner, net, 'r', 3, "p*t", &first, &last, &status);
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(marks[0], 1);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  zlvsys_free(inner->allocator, &marks);
  // No match is not a failure: an array still comes back and must be freed, with -1 in both ends
  // of the span.
  marks = net_matchnames(inner, net, 'r', 3, "x*", &first, &last, &status);
  ASSERT_NE(marks, nullptr);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, -1);
  zlvsys_free(inner->allocator, &marks);
  EXPECT_EQ(net_matchnames(inner, net, 'r', -1, "*", &first, &last, &status), nullptr);
  EXPECT_EQ(status, 1001);
  EXPECT_EQ(first, -1);
  // One more than the three nodes, so the count is refused with a different status than a negative
  // one.
  EXPECT_EQ(net_matchnames(inner, net, 'r', 4, "*", &first, &last, &status), nullptr);
  EXPECT_EQ(status, 1003);
}

TEST_F(NetTest, DeviceWriterMatchesTheFileWriter) {
  four_arcs(env, net);
  ZLVENV *inner = api_inner_env(env);
  for (const char *type : {"net", "min", "lp"}) {
    SCOPED_TRACE(type);
    const std::string path = ::testing::TempDir() + "zlvnetdev." + type;
    ASSERT_EQ(net_writeprob(inner, net, path.c_str(), nullptr), 0);
    std::string file;
    {
      // Binary mode keeps line ends untranslated, so the comparison is byte for byte.
      FILE *f = std::fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      char buf[4096];
      size_t n = 0;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.append(buf, n);
      std::fclose(f);
    }
    ZLVIODEV *dev = nullptr;
    ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
    // The path is the one the file writer got, but the output goes to the memory device.
    ASSERT_EQ(net_writeprobdev(inner, net, path.c_str(), dev, nullptr), 0);
    // Built from pointer and length, so no terminator is needed, and copied before the device is
    // closed.
    const std::string mem(static_cast<const char *>(zlviodevice_memory_data(dev)),
                          zlviodevice_memory_length(dev));
    EXPECT_EQ(mem, file);
    zlviodevice_close(&dev);
    std::remove(path.c_str());
  }
  EXPECT_EQ(net_writeprobdev(inner, net, "x.net", nullptr, nullptr), 1004);
  EXPECT_EQ(netwrite_basisdev(inner, net, "x.bas", nullptr), 1004);
}
