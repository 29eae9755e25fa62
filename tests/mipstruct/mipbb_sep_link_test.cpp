// The tables through which the search calls the cut framework, the
// separators and the node statistics: set at library start-up, before any
// environment opens, with every entry filled (an entry left out of a
// filler would be a null call on the path that uses it, possibly a rare
// one such as a clone's copy).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "zelvo/mip/mipbb_sep_link.h"
#include "zelvo/mip/mipprep_link.h"

namespace {

using AnyFn = void (*)();

// Entries of a table of function pointers that are null.
template <class Table>
int null_entries(const Table *table) {
  static_assert(sizeof(Table) % sizeof(AnyFn) == 0, "the table holds function pointers only");
  int nulls = 0;
  for (size_t k = 0; k < sizeof(Table) / sizeof(AnyFn); ++k) {
    AnyFn f = nullptr;
    std::memcpy(&f, reinterpret_cast<const char *>(table) + k * sizeof(AnyFn), sizeof f);
    nulls += f == nullptr ? 1 : 0;
  }
  return nulls;
}

TEST(MipLinkTables, EveryEntryIsFilledAtStartUp) {
  ASSERT_NE(mipsep_link, nullptr);
  EXPECT_EQ(null_entries(mipsep_link), 0);
  ASSERT_NE(mipprep_link, nullptr);
  EXPECT_EQ(null_entries(mipprep_link), 0);
}

}  // namespace
