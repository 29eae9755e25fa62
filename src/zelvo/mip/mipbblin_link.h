// The general-constraint operations the mixed-integer search and its
// structure passes call: the block's make, copy, clone and release, the
// kind registry, the columns and rows added to a problem with general
// constraints, the column marks, linearisation and the extension of a
// point over a reformulation's added columns. The general-constraint code
// fills the table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/constraints.h"

struct GcReformOps;

// Linearisation modes: the kinds a linearisation keeps.
constexpr int32_t MIPBBLIN_KEEP_INDICATORS = 1;
constexpr int32_t MIPBBLIN_KEEP_PWL = 2;
// Problem mark-field values.
constexpr int32_t MIPBBLIN_MARK_WORKING = 1;
constexpr int32_t MIPBBLIN_MARK_LINEARISED = 4;

struct MipbblinLink {
  // Kind ids 0..9; entries 0 to 5 are null.
  const GcKindOps *const *mipbblin_kind_registry;
  // The block.
  int (*mipbblin_gc_block_ensure)(ZLVENV *env, ZLVLP *lp);
  int (*mipbblin_gc_copy)(ZLVENV *env, ZLVLP *lp, const int32_t *colmap, const GconstrBlock *src);
  int (*mipbblin_gc_clone)(ZLVENV *env, ZLVLP *lp, const int32_t *colmap, const GconstrBlock *src);
  // Columns and rows of a problem with general constraints.
  void (*mipbblin_mark_gc_columns)(ZLVENV *env, GconstrBlock *block, ZLVLP *lp, char *ctype);
  // Linearisation and reformulations.
  int (*mipbblin_linearize)(ZLVENV *env, ZLVLP *lp, double **point, int32_t mode, const int64_t options[2]);
  int (*mipbblin_reform_extend)(ZLVENV *env, ZLVLP *lp, double *point);
};

// Filled by mipbblin_register_links; never null once the library started.
extern const MipbblinLink *mipbblin_link;
