// The table through which the search calls the cut framework and the
// separators: set at library start-up, before any environment opens, with
// every entry filled (an entry left out of the filler would be a null call
// on the path that uses it, possibly a rare one such as a clone's copy).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "zelvo/mip/mipbb_sep_link.h"

namespace {

using AnyFn = void (*)();
static_assert(sizeof(MipSepLink) % sizeof(AnyFn) == 0, "the table holds function pointers only");

TEST(MipSepLink, EveryEntryIsFilledAtStartUp) {
  ASSERT_NE(mipsep_link, nullptr);
  const size_t entries = sizeof(MipSepLink) / sizeof(AnyFn);
  for (size_t k = 0; k < entries; ++k) {
    AnyFn f = nullptr;
    std::memcpy(&f, reinterpret_cast<const char *>(mipsep_link) + k * sizeof(AnyFn), sizeof f);
    EXPECT_NE(f, nullptr) << "entry " << k;
  }
}

}  // namespace
