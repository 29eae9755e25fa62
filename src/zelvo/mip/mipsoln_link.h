// The search state's structure records, made, copied and released by the
// search state's owner: the clique and implication tables, the conflict
// pools and the column lattices. The structure modules fill the table when
// the library starts (mipsoln_register_links).
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CliqueTable;
struct ConflictPool;
struct DetClock;
struct ImplicationTable;
struct MipSearchState;
struct VarLattice;

struct MipSolnLink {
  // Clique table: a new one, a view or copy, its release.
  int (*mipcliq_table_create)(ZLVENV *env, CliqueTable **slot, int32_t ncols, int with_lists,
      DetClock *clock);
  int (*mipcliq_copy)(ZLVENV *env, CliqueTable **slot, CliqueTable *source, int deep, DetClock *clock);
  void (*mipcliq_free)(ZLVENV *env, CliqueTable **slot, DetClock *clock);
  // Implication table: a new one, a copy, its release.
  int (*mipimpl_table_create)(ZLVENV *env, ImplicationTable **out, int32_t nrows, int32_t ncols);
  int (*mipimpl_table_clone)(ZLVENV *env, ImplicationTable **out, const ImplicationTable *source);
  void (*mipimpl_table_free)(ZLVENV *env, ImplicationTable **table);
  // Conflict pools: a copy, and the search pool made on first use and freed
  // (the release is in presolve's table).
  int (*mipconflict_pool_clone)(ZLVENV *env, ConflictPool **copy, ConflictPool *src);
  ConflictPool *(*mipconflict_search_pool)(ZLVENV *env, MipSearchState *s, int32_t ncols);
  void (*mipconflict_free_search_pool)(ZLVENV *env, MipSearchState *s);
  // Column lattices: a copy (a new table and the release are in presolve's
  // table).
  int (*mipvargcd_clone)(ZLVENV *env, VarLattice **out, const VarLattice *src);
};

extern const MipSolnLink *mipsoln_link;
