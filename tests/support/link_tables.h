// The link tables hold function pointers only: a null entry is a field its
// filler left out, which would crash only on the path that calls it.
#pragma once
#include <cstddef>
#include <cstring>

template <class Table>
size_t link_table_null_entries(const Table *table) {
  using AnyFunction = void (*)();
  static_assert(sizeof(Table) % sizeof(AnyFunction) == 0);
  AnyFunction slots[sizeof(Table) / sizeof(AnyFunction)];
  std::memcpy(slots, table, sizeof(Table));
  size_t nulls = 0;
  for (AnyFunction f : slots) nulls += f == nullptr ? 1 : 0;
  return nulls;
}
