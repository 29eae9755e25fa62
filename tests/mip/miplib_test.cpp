// Every MIPLIB 3 model reads with the integer columns its header counts,
// binary columns exactly those with bounds [0, 1].
#include <zlib.h>

#include <cstdlib>

#include "mip/miptest.h"
#include "support/support.h"

namespace {

// The "*INTEGER:" count of the model's comment header.
int header_integers(const std::string &path) {
  // A file that cannot be opened and a header without the count line both give -1, which the
  // caller's check for a positive count turns into a failure.
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  char line[512];
  int n = -1;
  // Only the leading lines that begin with an asterisk are scanned, up to the first count found,
  // so the model data is never searched.
  while (n < 0 && gzgets(f, line, sizeof line) != nullptr && line[0] == '*') {
    const std::string s(line);
    // The offset 9 is the length of the label; atoi then skips the blanks before the number.
    if (s.rfind("*INTEGER:", 0) == 0) n = std::atoi(s.c_str() + 9);
  }
  gzclose(f);
  return n;
}

using MiplibTest = MipTest;

TEST_F(MiplibTest, IntegerColumnsAsTheFilesSay) {
  const char *models[] = {"bell3a", "bell5",  "blend2",  "dcmulti",  "egout",   "enigma", "fixnet6",
                          "flugpl", "gesa2",  "gt2",     "khb05250", "l152lav", "lseu",   "misc03",
                          "mod008", "mod010", "p0033",   "p0201",    "p0282",   "p0548",  "qnet1",
                          "rgn",    "stein27", "vpm1",   "vpm2"};
  for (const char *name : models) {
    SCOPED_TRACE(name);
    const std::string src = zelvo_test::data_path(std::string("miplib3/") + name + ".mps.gz");
    const int want = header_integers(src);
    ASSERT_GT(want, 0);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, src.c_str(), nullptr), 0) << errors;
    EXPECT_EQ(ZLVgetprobtype(handle, lp), 1);
    const int ni = ZLVgetnumint(handle, lp), nb = ZLVgetnumbin(handle, lp);
    // Binary columns are counted apart from the general integer ones, so the header's figure is
    // the sum of both.
    EXPECT_EQ(ni + nb, want);
    EXPECT_EQ(ZLVgetnumsemicont(handle, lp) + ZLVgetnumsemiint(handle, lp), 0);
    const std::string t = ctypes();
    const int n = int(t.size());
    std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
    ASSERT_EQ(ZLVgetlb(handle, lp, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(ZLVgetub(handle, lp, ub.data(), 0, n - 1), 0);
    int binaries = 0, bad = 0;
    for (int j = 0; j < n; ++j) {
      if (t[size_t(j)] == 'B') {
        ++binaries;
        // The comparison yields 0 or 1, so a column with both bounds wrong counts once.
        bad += lb[size_t(j)] != 0.0 || ub[size_t(j)] != 1.0;
      }
    }
    EXPECT_EQ(binaries, nb);
    EXPECT_EQ(bad, 0);
  }
}

}  // namespace
