/*
 * Hooks the MIP and simplex steps into problem loading through one constant table of function
 * pointers.
 */
#include "zelvo/mip/load_link.h"

#include "zelvo/lu/simputil.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/load_link.h"
#include "zelvo/simplex/oddutil.h"
#include "zelvo/simplex/superbas.h"

namespace {

// Entries are positional, so their order must follow LoadLink's members.
constexpr LoadLink kLoadLink = {
    mip_setctype,          mipload_freesos,         mipload_copymipdata,
    superbas_list_copy,    simputil_add_artificial, simputil_drop_artificials,
    oddutil_transfer_basis,
};

}  // namespace

void load_register_links() { load_link = &kLoadLink; }
