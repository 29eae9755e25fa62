// The search's tables of calls into the structure modules are filled when
// the library starts: a field left out of a filler would stay null and
// crash only on the path that calls it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "zelvo/mip/mipbb_link.h"
#include "zelvo/mip/mipopt_link.h"
#include "zelvo/mip/mipsoln_link.h"

namespace {

using AnyFunction = void (*)();

// The tables hold function pointers only: every slot of the record is one.
template <class Table>
size_t null_entries(const Table *table) {
  static_assert(sizeof(Table) % sizeof(AnyFunction) == 0);
  AnyFunction slots[sizeof(Table) / sizeof(AnyFunction)];
  static_assert(sizeof(slots) == sizeof(Table));
  std::memcpy(slots, table, sizeof(Table));
  size_t nulls = 0;
  for (AnyFunction f : slots) nulls += f == nullptr ? 1 : 0;
  return nulls;
}

TEST(MipLinkTables, EveryEntryIsFilledAtStartUp) {
  ASSERT_NE(mipopt_link, nullptr);
  ASSERT_NE(mipbb_link, nullptr);
  ASSERT_NE(mipsoln_link, nullptr);
  EXPECT_EQ(null_entries(mipopt_link), 0u);
  EXPECT_EQ(null_entries(mipbb_link), 0u);
  EXPECT_EQ(null_entries(mipsoln_link), 0u);
}

}  // namespace
