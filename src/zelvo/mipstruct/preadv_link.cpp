/*
 * Gathers the MIP operations the presolve needs into one constant table of function pointers and
 * publishes it through preadv_link, so that the presolve calls them without naming them. Functions
 * of other modules go into the table directly; the small wrappers cover field reads, casts and
 * null handling on the search state. Registration has to come before the first call through the
 * table.
 */
#include "zelvo/mipstruct/preadv_link.h"

#include <algorithm>

#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipprep.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/mipstruct/mippreso_post.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/mipstruct/preadv_carry.h"
#include "zelvo/mipstruct/preadv_setup.h"
#include "zelvo/presolve/preadv_link.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zeit.h"

namespace {

// Lends the state: lp keeps its pointer, unlike with preadv_take_search.
MipSearchState *preadv_search_of(const ZLVLP *lp) {
  return lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
}

bool preadv_search_has_solution(const MipSearchState *state) {
  return state->incumbent != nullptr && mipincum_has_solution(state->incumbent);
}

// The loop variable is a reference, so the address passed is that of the slot in the state and not
// of a local copy.
void preadv_free_cut_stores(ZLVENV *env, MipSearchState *s) {
  mipcpool_freepool(env, &s->cutpool1);
  mipcpool_freepool(env, &s->cutpool2);
  for (CutList *&l : s->cutlists) mipcpool_freecutlist(env, &l);
}

// Both times only grow: with root_ticks at 500 a clock reading of 300 leaves 500. An invalid timer
// leaves the seconds as they are.
void preadv_keep_root_time(ZLVENV *env, MipSearchState *s, const TimerRecord *timer) {
  const int64_t ticks = int64_t(detclock_read(detmt_env_clock(env)));
  s->timing.root_ticks = std::max(s->timing.root_ticks, ticks);
  if (zeit_timer_is_valid(timer)) s->timing.root_seconds = std::max(s->timing.root_seconds, zeit_elapsed(env, timer));
}

ConflictPool *preadv_search_conflicts(const MipSearchState *state) {
  return static_cast<ConflictPool *>(state->conflicts);
}

// Detaches the state: lp's pointer is cleared, so the caller is left holding it and has to release
// it or hand it on.
MipSearchState *preadv_take_search(ZLVLP *lp) {
  if (lp == nullptr || lp->mipdata == nullptr) return nullptr;
  MipSearchState *s = lp->mipdata->search;
  lp->mipdata->search = nullptr;
  return s;
}

// Does nothing, and reports nothing, unless both states exist and both have an incumbent store.
void preadv_hand_pending(ZLVENV *env, MipSearchState *to, MipSearchState *from) {
  if (to != nullptr && from != nullptr && to->incumbent != nullptr && from->incumbent != nullptr)
    mipincum_list_append(env, to->incumbent, from->incumbent);
}

int preadv_pending_to_original(ZLVENV *env, MipSearchState *state, ZLVLP *presolved, ZLVLP *original) {
  return state != nullptr ? mipincum_list_uncrush(env, state->incumbent, presolved, original) : 0;
}

// The entries are matched by position, so their order has to follow the members of PreadvLink. Two
// swapped entries of the same function type would still compile.
const PreadvLink kLink = {
    mippreso_presolve_ex,
    mippreso_crush_added_columns,
    mipload_delsetsos,
    mip_resetmipdata,
    mipsoln_setupsearch,
    mipsoln_preparesearch,
    mipsoln_setupsearch_from,
    preadv_search_of,
    preadv_search_has_solution,
    preadv_free_cut_stores,
    preadv_keep_root_time,
    preadv_search_conflicts,
    preadv_take_search,
    mipsoln_freesearchstate,
    preadv_hand_pending,
    preadv_pending_to_original,
    mipcpool_carry_has_cuts,
    mipcpool_carry_crush,
    mipcpool_carry_install,
    mipcpool_freecutlist,
    mipconflict_transfer,
    mipconflict_pool_free,
    mipconflict_carry_install,
    mipvargcd_ensure,
    mipvargcd_to_presolve,
    mipautom_free_symmetry,
    mippreso_lazyrestrict,
    preadv_carry_collect,
    preadv_carry_install,
    preadv_carry_free,
    preadv_setup_round,
    preadv_setup_carry_incumbents,
    preadv_setup_restore_bounds,
};

}  // namespace

void preadv_register_links() { preadv_link = &kLink; }
