// The MIP records a presolve state holds or hands over (aggregation forest,
// variable lattices, symmetry generators, the coefficient-reduction cache,
// special ordered sets) and the MIP services its set-up and summary use.
// The MIP presolve fills the table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct AggForest;
struct CoefReductionCache;
struct GeneratorList;
struct PresolveState;
struct SosData;
struct VarLattice;

struct PreutilMipLink {
  void (*mipdbagg_free)(ZLVENV *env, AggForest **forest);
  int (*mipdbagg_reserve)(ZLVENV *env, AggForest *forest, int32_t capacity);
  int (*mipdbagg_extend)(ZLVENV *env, AggForest *forest, int32_t n);
  void (*mipload_freesosdata)(ZLVENV *env, SosData **slot);
  void (*mipload_roundintbounds)(ZLVENV *env, double *lb, double *ub, const char *types, int32_t n);
  int (*mipopt_report_bound_infeasibility)(ZLVENV *env, ZLVLP *lp);
  int (*mipincum_has_mip_data)(const ZLVLP *lp);
  void (*mippreredcoef_free)(ZLVENV *env, CoefReductionCache **cache);
  int (*mippreso_copy_sos)(ZLVENV *env, PresolveState *ps, const SosData *src);
  int (*mippreso_transfer_sos_order)(ZLVENV *env, ZLVLP *original, ZLVLP *presolved,
                                     const int32_t *col_map);
  void (*mipvargcd_free)(ZLVENV *env, VarLattice **table);
  int (*mipvargcd_table_new)(ZLVENV *env, int32_t n, const char *types, VarLattice **out);
  void (*mipvargcd_set_default)(VarLattice *table, int32_t j, char type);
};

// Set by preutil_mip_register_links; null until then.
extern const PreutilMipLink *preutil_mip_link;
