// The tables the MIP search reaches the extension code through are filled
// at library start-up, before any test runs: every entry set, and entries
// of one signature set to their own function.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipqload_link.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mip/zlvbenders_link.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/mipext/mipsocpoa.h"

namespace {

// Every field of the tables is a pointer; a null one is an entry the
// filler left out.
template <class T>
std::vector<size_t> null_entries(const T *table) {
  std::vector<size_t> missing;
  for (size_t k = 0; k < sizeof(T) / sizeof(void *); ++k) {
    void *p = nullptr;
    std::memcpy(&p, reinterpret_cast<const char *>(table) + k * sizeof(void *), sizeof(void *));
    if (p == nullptr) missing.push_back(k);
  }
  return missing;
}

TEST(RegisterLinks, StartUpFillsEveryEntry) {
  ASSERT_NE(mipivar_link, nullptr);
  ASSERT_NE(mipsocp_link, nullptr);
  ASSERT_NE(zlvbenders_link, nullptr);
  ASSERT_NE(mipbblin_link, nullptr);
  ASSERT_NE(mipqload_link, nullptr);
  EXPECT_TRUE(null_entries(mipivar_link).empty());
  EXPECT_TRUE(null_entries(mipsocp_link).empty());
  EXPECT_TRUE(null_entries(zlvbenders_link).empty());
  EXPECT_TRUE(null_entries(mipbblin_link).empty());
  EXPECT_TRUE(null_entries(mipqload_link).empty());

  EXPECT_EQ(mipbblin_link->mipbblin_kind_registry, mipbblin_kind_registry);
  EXPECT_EQ(mipbblin_link->mipbblin_gc_copy, &mipbblin_gc_copy);
  EXPECT_EQ(mipbblin_link->mipbblin_gc_clone, &mipbblin_gc_clone);
  EXPECT_EQ(mipivar_link->mipivar_propagate_bounds, &mipivar_propagate_bounds);
  EXPECT_EQ(mipivar_link->mipivar_count_violated, &mipivar_count_violated);
  EXPECT_EQ(mipsocp_link->mipsocpoa_rows_hold, &mipsocpoa_rows_hold);
  EXPECT_EQ(mipsocp_link->mipsocpoa_ray_on_rows, &mipsocpoa_ray_on_rows);
}

}  // namespace
