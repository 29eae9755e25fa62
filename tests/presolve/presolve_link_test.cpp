// Presolve's tables of operations from the roles above it: library start-up
// fills each one, and every entry of each (an entry left out of a filler's
// initialiser would be a null call on whichever path first reaches it).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zelvo/presolve/preind_link.h"
#include "zelvo/presolve/preslvwrite_link.h"
#include "zelvo/presolve/presolve_dual_link.h"
#include "zelvo/presolve/presolve_link.h"
#include "zelvo/presolve/preutil_link.h"

namespace {

using Entry = void (*)();

// The entries of a table whose members are all function pointers.
template <class T>
std::vector<Entry> entries(const T *table) {
  static_assert(sizeof(T) % sizeof(Entry) == 0);
  std::vector<Entry> out(sizeof(T) / sizeof(Entry));
  std::memcpy(out.data(), table, sizeof(T));
  return out;
}

template <class T>
void expect_filled(const char *name, const T *table) {
  SCOPED_TRACE(name);
  ASSERT_NE(table, nullptr);
  const std::vector<Entry> e = entries(table);
  for (size_t k = 0; k < e.size(); ++k) EXPECT_NE(e[k], nullptr) << "entry " << k;
}

TEST(PresolveLink, StartUpFillsEveryEntryOfEveryTable) {
  expect_filled("preutil_link", preutil_link);
  expect_filled("preind_link", preind_link);
  expect_filled("presolve_link", presolve_link);
  expect_filled("presolve_dual_link", presolve_dual_link);
  expect_filled("preslvwrite_link", preslvwrite_link);
}

}  // namespace
