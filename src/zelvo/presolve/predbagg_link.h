// What the bound aggregation needs of the MIP data and the MIP presolve:
// the aggregation forest's operations, the links and the implication table
// a MIP search holds, the problem's symmetry generators and the symmetric
// components linked from them. The
// MIP presolve fills the table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct AggForest;
struct ImplicationTable;
struct IndexQueue;
struct MipData;
struct PresolveState;

struct PredbaggLink {
  int (*mipdbagg_create)(ZLVENV *env, AggForest **forest, int32_t tag, int32_t size, int32_t capacity);
  int (*mipdbagg_copy)(ZLVENV *env, AggForest *dst, const AggForest *src);
  int32_t (*mipdbagg_count)(const AggForest *forest);
  void (*mipdbagg_add_relation)(ZLVENV *env, AggForest *forest, const char *ctype, int32_t j, int32_t k,
                                double *lb, double a, double b, double *ub, int64_t *binary_changes,
                                int64_t *other_changes, IndexQueue *queue);
  // The aggregation forest and the implication table of lp's MIP search
  // (null without a search or the record).
  const AggForest *(*predbagg_search_links)(const ZLVLP *lp);
  const ImplicationTable *(*predbagg_search_implications)(const ZLVLP *lp);
  // Columns the implication table covers.
  int32_t (*predbagg_implication_columns)(const ImplicationTable *t);
  int64_t (*mipimpl_count)(const ImplicationTable *t);
  int64_t (*mipimpl_find)(const ImplicationTable *t, int32_t slot, int32_t list, int32_t *trigger,
                          int32_t *trigger_value, int32_t *target, char *sense, double *bound);
  int64_t (*mipimpl_next_by_target)(const ImplicationTable *t, int64_t entry, int32_t *trigger,
                                    int32_t *trigger_value, int32_t *target, char *sense, double *bound);
  bool (*mipsymm_mipdata_has_generators)(const MipData *md);
  // The symmetric components of the problem's symmetry record linked in
  // the state's forest; 0 or 1001.
  int (*predbagg_symmetric_components)(ZLVENV *env, ZLVLP *lp, PresolveState *ps, int64_t *nlinks);
};

// Set by predbagg_register_links; null until then.
extern const PredbaggLink *predbagg_link;
