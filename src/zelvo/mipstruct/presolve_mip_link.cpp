/*
 * Points presolve_mip_link at a constant table of function pointers, through which the presolve
 * reaches the MIP routines. One of the entries, presolve_working_rows, lends out the search
 * state's row copy and bounds without copying them.
 */
#include "zelvo/mipstruct/presolve_mip_link.h"

#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mipstruct/mipautom.h"
#include "zelvo/mipstruct/mipprecomp.h"
#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/presolve_mip_link.h"
#include "zelvo/presolve/presolve_parallel.h"

bool presolve_working_rows(const ZLVLP *lp, PresolveWorkingRows *rows) {
  const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  // Row indices of the copy fit the problem only while both have the same number of rows, so a
  // differing prop_rows counts as no data.
  if (st == nullptr || lp->lpdata == nullptr || st->prop_rows != lp->lpdata->rows) return false;
  rows->row_start = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  rows->row_end = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  rows->row_colidx = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  rows->row_value = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  rows->lb = st->glb;
  rows->ub = st->gub;
  // On false some pointers in rows may already be set or null; use them only after true.
  return rows->row_start != nullptr && rows->row_end != nullptr && rows->row_colidx != nullptr &&
         rows->row_value != nullptr && rows->lb != nullptr && rows->ub != nullptr;
}

namespace {

// The entries are matched by position, so their order must follow the members of PresolveMipLink.
const PresolveMipLink kLink = {
    mipvargcd_round_bounds,
    mipvargcd_round_down,
    mipvargcd_round_up,
    miputil_coefgcd,
    miputil_gcd2,
    // The overload on a presolve state.
    static_cast<int (*)(ZLVENV *, PresolveState *, int32_t, const double *, const double *, int32_t *)>(
        mipautom_detect_lp),
    presolve_working_rows,
    mipprecomp_has_split_data,
};

}  // namespace

void presolve_mip_register_links() { presolve_mip_link = &kLink; }
