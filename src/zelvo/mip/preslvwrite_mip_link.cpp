/*
 * Points preslvwrite_mip_link at its own constant one-entry table with the problem-type change.
 */
#include "zelvo/mip/preslvwrite_mip_link.h"

#include "zelvo/mip/mipuchg.h"
#include "zelvo/presolve/preslvwrite_mip_link.h"

namespace {

const PreslvwriteMipLink kLink = {
    mipuchg_chgprobtype,
};

}  // namespace

void preslvwrite_mip_register_links() { preslvwrite_mip_link = &kLink; }
