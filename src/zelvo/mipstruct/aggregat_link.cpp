/*
 * Points aggregat_link at a constant one-entry table holding mipvargcd_round_bounds.
 */
#include "zelvo/mipstruct/aggregat_link.h"

#include "zelvo/mipstruct/mipvargcd.h"
#include "zelvo/presolve/aggregat_link.h"

namespace {

const AggregatLink kLink = {
    mipvargcd_round_bounds,
};

}  // namespace

void aggregat_register_links() { aggregat_link = &kLink; }
