/*
 * Points precoeff_link at a constant table of three MIP functions; registering again changes
 * nothing.
 */
#include "zelvo/mip/precoeff_link.h"

#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/miprunctx.h"
#include "zelvo/presolve/precoeff_link.h"

namespace {

const PrecoeffLink kLink = {
    miprtbds_copyctype,
    mip_childenv_open,
    mip_childenv_close,
};

}  // namespace

void precoeff_register_links() { precoeff_link = &kLink; }
