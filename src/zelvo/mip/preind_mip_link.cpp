/*
 * Points preind_mip_link at a constant table of two MIP functions, matched by position.
 */
#include "zelvo/mip/preind_mip_link.h"

#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/presolve/preind_mip_link.h"

namespace {

const PreindMipLink kLink = {
    mipimpr_strengthenrow,
    miputil_rowgcd,
};

}  // namespace

void preind_mip_register_links() { preind_mip_link = &kLink; }
