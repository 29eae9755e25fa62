/*
 * Points preslvwrite_link at a constant table holding one function, the problem-type change.
 */
#include "zelvo/mip/preslvwrite_link.h"

#include "zelvo/mip/mipuchg.h"
#include "zelvo/presolve/preslvwrite_link.h"

namespace {

const PreslvwriteLink kLink = {
    mipuchg_chgprobtype,
};

}  // namespace

void preslvwrite_register_links() { preslvwrite_link = &kLink; }
