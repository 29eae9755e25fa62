// The clique table record the search state holds (MipSearchState::cliques):
// sets of binary literals of which at most one (kind 1: exactly one) is
// true, with its kinds and the small readers the search uses on it. The
// operations on the table are in mipstruct/mipcliq.h.
//
// Literal: v >= 1 is column v-1 at one, v <= -1 is column -v-1 at zero, 0 is
// no literal; -v is the complement.
#pragma once
#include <cstdint>

struct MemPool;

// Clique kinds.
inline constexpr int32_t MIPCLIQ_PACKING = 0;    // at most one, from a row
inline constexpr int32_t MIPCLIQ_EXACTLY = 1;    // exactly one, from an equality
inline constexpr int32_t MIPCLIQ_KNAPSACK = 2;   // pairwise weight conflicts of a row
inline constexpr int32_t MIPCLIQ_PAIR = 3;       // two-literal conflict (probing, reductions)
inline constexpr int32_t MIPCLIQ_GROWN = 4;      // enlarged by growth

struct CliqueTable {
  CliqueTable *parent;  // null for a complete table; a view reads through it
  int32_t count;        // slots in use
  int32_t capacity;     // slots allocated (100 for a new table, 0 for a view)
  int32_t ncols;
  int64_t total;        // sum of the slot lengths
  int32_t kind_count[5];
  int32_t *lengths;     // per slot; 0 marks an emptied slot
  int32_t *kinds;       // per slot
  int32_t **literals;   // per slot, exactly length entries
  int32_t *occ_count0;  // per column: entries of the at-zero occurrence list
  int32_t *occ_count1;  // per column: entries of the at-one occurrence list
  int32_t **occ0;       // optional: per column, slots holding its negative literal
  int32_t **occ1;       // optional: per column, slots holding its positive literal
  MemPool *pool;        // every array above comes from it
};

// The table a reader uses: a view resolved one level to its parent.
inline const CliqueTable *mipcliq_resolve(const CliqueTable *t) {
  return (t != nullptr && t->parent != nullptr) ? t->parent : t;
}
inline CliqueTable *mipcliq_resolve(CliqueTable *t) {
  return (t != nullptr && t->parent != nullptr) ? t->parent : t;
}
// Column of a literal.
inline int32_t mipcliq_literal_column(int32_t v) { return v > 0 ? v - 1 : ~v; }
