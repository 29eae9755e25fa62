// What the advanced presolve entries need of the MIP data and the MIP
// presolve: the MIP presolve driver, the crush of the columns its
// reformulations add, the removal of special ordered sets, the search
// state a presolved MIP gets, and the cuts, conflicts, lattices and
// symmetry generators a repeated presolve carries over. The MIP presolve
// fills the table at library start-up.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct AuxReductionRecord;
struct ConflictPool;
struct CutList;
struct GeneratorList;
struct MipSearchState;
struct PreadvCarried;
struct TimerRecord;
struct VarLattice;

struct PreadvLink {
  int (*mippreso_presolve_ex)(ZLVENV *env, ZLVLP *lp, ZLVLP *aux, int mode, double *fraction,
                              int32_t display);
  int (*mippreso_crush_added_columns)(ZLVENV *env, const AuxReductionRecord *r, double *x, int32_t n);
  int (*mipload_delsetsos)(ZLVENV *env, ZLVLP *lp, int32_t *marks);

  // MIP data and search state of a problem.
  int (*mip_resetmipdata)(ZLVENV *env, ZLVLP *lp);
  int (*mipsoln_setupsearch)(ZLVENV *env, ZLVLP *lp, int kind, int flags, MipSearchState *source);
  int (*mipsoln_preparesearch)(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
  int (*mipsoln_setupsearch_from)(ZLVENV *env, ZLVLP *original, ZLVLP *presolved, MipSearchState *data);
  // The search state of lp's MIP data; null without data or search.
  MipSearchState *(*preadv_search_of)(const ZLVLP *lp);
  // Whether the search's incumbent store holds a solution.
  bool (*preadv_search_has_solution)(const MipSearchState *state);
  // Drops the search's cut pools and cut lists.
  void (*preadv_free_cut_stores)(ZLVENV *env, MipSearchState *state);
  // The search's root ticks and seconds raised to at least the thread's
  // tick count and the time since the timer (when valid).
  void (*preadv_keep_root_time)(ZLVENV *env, MipSearchState *state, const TimerRecord *timer);
  // The conflict pool of the search (null without one).
  ConflictPool *(*preadv_search_conflicts)(const MipSearchState *state);
  // lp's search state taken out of its MIP data (null without one); the
  // caller frees it.
  MipSearchState *(*preadv_take_search)(ZLVLP *lp);
  void (*mipsoln_freesearchstate)(ZLVENV *env, MipSearchState **state);
  // The pending solutions of from's incumbent store appended to to's.
  void (*preadv_hand_pending)(ZLVENV *env, MipSearchState *to, MipSearchState *from);
  // The search's pending solutions over presolved's columns carried to
  // original's (presolved is original's presolved problem); one that cannot
  // be carried is dropped. 0 or 1001.
  int (*preadv_pending_to_original)(ZLVENV *env, MipSearchState *state, ZLVLP *presolved, ZLVLP *original);

  // Cuts and conflicts carried through a repeated presolve.
  bool (*mipcpool_carry_has_cuts)(const MipSearchState *state);
  int (*mipcpool_carry_crush)(ZLVENV *env, ZLVLP *r, const MipSearchState *state, uint64_t budget,
                              CutList **main, CutList **second);
  int (*mipcpool_carry_install)(ZLVENV *env, MipSearchState *state, CutList **main, CutList **second);
  void (*mipcpool_freecutlist)(ZLVENV *env, CutList **list);
  int (*mipconflict_transfer)(ZLVENV *env, ZLVLP *r, ZLVLP *rp, ConflictPool *pool, ConflictPool **out);
  void (*mipconflict_pool_free)(ZLVENV *env, ConflictPool **pool);
  int (*mipconflict_carry_install)(ZLVENV *env, MipSearchState *s, ConflictPool **carried);

  // Lattices and symmetry generators of a presolve state.
  int (*mipvargcd_ensure)(ZLVENV *env, VarLattice *table, int32_t n);
  int (*mipvargcd_to_presolve)(ZLVENV *env, ZLVLP *lp, const VarLattice *src);
  void (*mipautom_free_symmetry)(ZLVENV *env, GeneratorList **list);

  // Switches off the presolve reductions that lazy constraints and
  // callbacks forbid (the caller restores both parameters).
  void (*mippreso_lazyrestrict)(ZLVENV *env, ZLVLP *lp, int reduce, int prereform);

  // Cliques and implications carried through a repeated presolve.
  int (*preadv_carry_collect)(ZLVENV *env, const ZLVLP *r, const ZLVLP *rp, const MipSearchState *ws,
                              const int32_t *crush, PreadvCarried **out);
  int (*preadv_carry_install)(ZLVENV *env, ZLVLP *rp, PreadvCarried **carried);
  void (*preadv_carry_free)(PreadvCarried **carried);

  // The structure steps of one round of the set-up loop on q's presolved
  // problem M (preadv_setup_round of the MIP code); phase_start is the
  // clock count at the start of the set-up.
  int (*preadv_setup_round)(ZLVENV *env, ZLVLP *q, ZLVLP *M, const uint64_t masks[2], int32_t round,
                            int32_t g, int32_t c, uint64_t phase_start, int *restart);
  // The incumbents of M's search offered to q's store, then q's solution
  // pool emptied (preadv_setup_carry_incumbents of the MIP code).
  int (*preadv_setup_carry_incumbents)(ZLVENV *env, ZLVLP *q, ZLVLP *M);
  // M's column bounds from its search state's global bounds
  // (preadv_setup_restore_bounds of the MIP code).
  void (*preadv_setup_restore_bounds)(ZLVENV *env, ZLVLP *M);
};

// Set by preadv_register_links; null until then.
extern const PreadvLink *preadv_link;
