/*
 * Points preind_link at a constant table of one row-strengthening and two gcd functions.
 */
#include "zelvo/mip/preind_link.h"

#include "zelvo/mip/mipimpr.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/presolve/preind_link.h"

namespace {

const PreindLink kLink = {
    mipimpr_strengthenrow,
    miputil_gcd2,
    miputil_rowgcd,
};

}  // namespace

void preind_register_links() { preind_link = &kLink; }
