// Entries of one signature in the extension tables hold their own function:
// a filler that swapped two of them would still fill every entry.
#include <gtest/gtest.h>

#include "zelvo/mip/mipbblin_link.h"
#include "zelvo/mip/mipivar_link.h"
#include "zelvo/mip/mipsocp_link.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/mipext/mipsocpoa.h"

namespace {

TEST(RegisterLinks, EntriesOfOneSignatureHoldTheirOwnFunction) {
  ASSERT_NE(mipivar_link, nullptr);
  ASSERT_NE(mipsocp_link, nullptr);
  ASSERT_NE(mipbblin_link, nullptr);
  EXPECT_EQ(mipbblin_link->mipbblin_kind_registry, mipbblin_kind_registry);
  EXPECT_EQ(mipbblin_link->mipbblin_gc_copy, &mipbblin_gc_copy);
  EXPECT_EQ(mipbblin_link->mipbblin_gc_clone, &mipbblin_gc_clone);
  EXPECT_EQ(mipivar_link->mipivar_propagate_bounds, &mipivar_propagate_bounds);
  EXPECT_EQ(mipivar_link->mipivar_count_violated, &mipivar_count_violated);
  EXPECT_EQ(mipsocp_link->mipsocp_check_point, &mipsocp_check_point);
  EXPECT_EQ(mipsocp_link->mipsocpoa_ray_on_rows, &mipsocpoa_ray_on_rows);
}

}  // namespace
