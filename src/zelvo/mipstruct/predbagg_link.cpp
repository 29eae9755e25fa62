/*
 * Gathers MIP-side functions, some wrapped in small accessors, into one constant table and
 * publishes its address through a global pointer, which must happen before the presolve calls
 * through it.
 */
#include "zelvo/mipstruct/predbagg_link.h"

#include "zelvo/mip/mipdbagg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/mipstruct/predbagg.h"
#include "zelvo/presolve/predbagg_link.h"

namespace {

const AggForest *predbagg_search_links(const ZLVLP *lp) {
  // A null problem, MIP data or search state gives null, so callers need no check beforehand.
  const MipSearchState *search = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  return search != nullptr ? search->aggforest : nullptr;
}

const ImplicationTable *predbagg_search_implications(const ZLVLP *lp) {
  const MipSearchState *search = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  return search != nullptr ? static_cast<const ImplicationTable *>(search->slots[MIPSLOT_IMPLICATIONS].data)
                           : nullptr;
}

// Dereferences its argument unchecked, though the lookup above can return null.
int32_t predbagg_implication_columns(const ImplicationTable *t) { return t->ncols; }

// Entries are matched by position, so their order must follow the member order of PredbaggLink.
const PredbaggLink kLink = {
    mipdbagg_create,
    mipdbagg_copy,
    mipdbagg_count,
    mipdbagg_add_relation,
    predbagg_search_links,
    predbagg_search_implications,
    predbagg_implication_columns,
    mipimpl_count,
    mipimpl_find,
    mipimpl_next_by_target,
    mipsymm_mipdata_has_generators,
    predbagg_symmetric_components,
};

}  // namespace

void predbagg_register_links() { predbagg_link = &kLink; }
