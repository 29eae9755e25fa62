// The MIP-start reader: every solution of a document as one start with
// its entries, effort and write levels and name; its warnings and
// failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/xmlread.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Runs the reader on text held in memory and copies its raw output arrays into a Result, so the
// tests compare plain vectors and own no buffers.
class MipStartReadTest : public FileTest {
 protected:
  // The entries of all starts lie end to end in cols and values, and begins[k] is where start k
  // begins. No end offset is kept: with begins {0, 3, 4} and 5 entries, the last start covers
  // position 4 alone.
  struct Result {
    int status = 0;
    int32_t starts = 0;
    int64_t entries = 0;
    std::vector<int64_t> begins;
    std::vector<int32_t> cols, efforts, levels;
    std::vector<double> values;
    std::vector<std::string> names;
  };
  Result read(const std::string &text, bool with_names = true) {
    Allocator *a = env->allocator;
    ZLVFILE *in = nullptr;
    // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void. The
    // caller's text outlives the stream, which is closed before read returns.
    EXPECT_EQ(zlvio_open_stream(a, env, nullptr, text.data(), nullptr, nullptr, nullptr, "rb",
                                nullptr, text.size(), nullptr, "no_encoding",
                                ZLVIO_COMPRESS_DETECT, &in),
              0);
    // Capacities of one start and two entries: the reader grows them.
    int32_t start_cap = 1;
    int64_t entry_cap = 2;
    // The reader gets the addresses of these pointers and may put larger blocks in their place, so
    // they come from the allocator that later frees them.
    auto *begins = static_cast<int64_t *>(zlvsys_malloc(a, 2 * sizeof(int64_t)));
    auto *idx = static_cast<int32_t *>(zlvsys_malloc(a, 2 * sizeof(int32_t)));
    auto *val = static_cast<double *>(zlvsys_malloc(a, 2 * sizeof(double)));
    auto *eff = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t)));
    auto *lev = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t)));
    char **names = nullptr;
    char *store = nullptr;
    const char *cols[] = {"x", "y", "z"};
    Result r;
    // The 3 is the column count and must match the length of cols.
    r.status = xmlread_read_mipstarts(env, in, 3, with_names ? cols : nullptr, &r.starts,
                                      &r.entries, &begins, &idx, &val, &eff, &lev, &names, &store,
                                      &start_cap, &entry_cap);
    for (int32_t k = 0; k < r.starts; ++k) {
      r.begins.push_back(begins[k]);
      r.efforts.push_back(eff[k]);
      r.levels.push_back(lev[k]);
      // A start reads as "-" whether the whole name array or just its own entry is null.
      r.names.push_back(names != nullptr && names[k] != nullptr ? names[k] : "-");
    }
    for (int64_t e = 0; e < r.entries; ++e) {
      r.cols.push_back(idx[e]);
      r.values.push_back(val[e]);
    }
    // p is a copy, so the named pointers still hold the old addresses after the loop and must not
    // be used again.
    for (void *p : {static_cast<void *>(begins), static_cast<void *>(idx),
                    static_cast<void *>(val), static_cast<void *>(eff), static_cast<void *>(lev),
                    static_cast<void *>(names), static_cast<void *>(store)})
      zlvsys_free(a, &p);
    zlvio_close_stream(a, 0, &in);
    return r;
  }
};

TEST_F(MipStartReadTest, StartsEntriesAndHeaders) {
  warnings.clear();
  // Five elements of the first solution give three entries: the second y replaces the value 2 by 5
  // but keeps the place of the first, w is dropped, and index 2 without a value is stored as 1e20.
  const Result r = read(
      "<ZELVOSolutions>"
      "<ZELVOSolution><header solutionName=\"first\" MIPStartEffortLevel=\"3\" writeLevel=\"4\"/>"
      "<variables><variable name=\"y\" value=\"2\"/><variable index=\"2\"/>"
      "<variable name=\"y\" value=\"5\"/><variable name=\"w\" value=\"1\"/>"
      "<variable name=\"x\" value=\"1\"/></variables></ZELVOSolution>"
      "<ZELVOSolution><header/><variables><variable name=\"y\" value=\"7\"/></variables>"
      "</ZELVOSolution>"
      "<ZELVOSolution><variables><variable index=\"0\" value=\"1\"/></variables></ZELVOSolution>"
      "</ZELVOSolutions>");
  ASSERT_EQ(r.status, 0) << errors;
  EXPECT_EQ(r.starts, 3);
  EXPECT_EQ(r.begins, (std::vector<int64_t>{0, 3, 4}));
  EXPECT_EQ(r.cols, (std::vector<int32_t>{1, 2, 0, 1, 0}));
  EXPECT_EQ(r.values, (std::vector<double>{5, 1e20, 1, 7, 1}));
  // The defaults are effort 0 and level 1. The third solution has no header and still gets them
  // inside a several-solution document, while Failures expects a lone solution without a header to
  // be refused.
  EXPECT_EQ(r.efforts, (std::vector<int32_t>{3, 0, 0}));
  EXPECT_EQ(r.levels, (std::vector<int32_t>{4, 1, 1}));
  EXPECT_EQ(r.names, (std::vector<std::string>{"first", "-", "-"}));
  EXPECT_NE(warnings.find("Warning, line 1: repeated entry for 'y'.\n"), std::string::npos);
  EXPECT_NE(warnings.find("Warning, line 1: 'w' is not a variable.\n"), std::string::npos);
}

TEST_F(MipStartReadTest, Failures) {
  struct Case {
    std::string text;
    int status;
    const char *message;
  };
  const Case cases[] = {
      {"<ZELVOSolution><variables/></ZELVOSolution>", -1425,
       "XML parsing error at line 1: header section is missing"},
      {"<ZELVOSolution><header writeLevel=\"x\"/></ZELVOSolution>", -1434, "'x'"},
      {"<ZELVOSolution><header/>", -1425, "XML parsing error at line 1: "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    errors.clear();
    EXPECT_EQ(read(c.text).status, c.status);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  // A value that does not convert drops its entry; the rest is still read
  // and the read fails with the first failure.
  warnings.clear();
  const Result bad = read(
      "<ZELVOSolution><header/><variables><variable name=\"x\" value=\"1..\"/>"
      "<variable name=\"y\" value=\"2\"/><variable name=\"w\"/></variables></ZELVOSolution>");
  EXPECT_EQ(bad.status, -1434);
  EXPECT_EQ(bad.cols, (std::vector<int32_t>{1}));
  EXPECT_NE(warnings.find("'w' is not a variable"), std::string::npos) << warnings;
  // Without names the index decides.
  const Result r = read(
      "<ZELVOSolution><header/><variables><variable name=\"z\" index=\"1\" value=\"2\"/>"
      "<variable index=\"9\" value=\"2\"/></variables></ZELVOSolution>",
      false);
  // The name z would give column 2, but index 1 decides. Index 9 lies past the three columns and
  // is dropped with a warning.
  EXPECT_EQ(r.cols, (std::vector<int32_t>{1}));
  EXPECT_NE(warnings.find("Variable index '9' out of range"), std::string::npos);
}

}  // namespace
