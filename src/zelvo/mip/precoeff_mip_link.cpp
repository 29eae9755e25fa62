/*
 * Points precoeff_mip_link at a constant table of three MIP functions, matched to its fields by
 * position.
 */
#include "zelvo/mip/precoeff_mip_link.h"

#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/presolve/precoeff_mip_link.h"

namespace {

const PrecoeffMipLink kLink = {
    miprtbds_copyctype,
    mip_childenv_open,
    mip_childenv_close,
};

}  // namespace

void precoeff_mip_register_links() { precoeff_mip_link = &kLink; }
