/*
 * Sets mipstart_conflict_link to a constant table filled by position: the refiner must stay first
 * and the printer second.
 */
#include "zelvo/analysis/mipstart_conflict_link.h"

#include "zelvo/analysis/explain.h"
#include "zelvo/mip/mipstart_conflict_link.h"

namespace {

constexpr MipstartConflictLink kMipstartConflictLink = {explain_refine_conflict,
                                                        explain_print_conflict};

}  // namespace

void mipstart_conflict_register_links() { mipstart_conflict_link = &kMipstartConflictLink; }
