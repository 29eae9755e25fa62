// Fills the table of mipsoln_link.h with the structure modules' functions.
#include "zelvo/mipstruct/mipsoln_link.h"

#include "zelvo/mip/mipsoln_link.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipconflict.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipvargcd.h"

namespace {
// Built at compile time from plain function addresses and never written afterwards, so readers
// need no lock for the table itself.
const MipSolnLink kMipSolnLink = {
    .mipcliq_table_create = mipcliq_table_create,
    .mipcliq_copy = mipcliq_copy,
    .mipcliq_free = mipcliq_free,
    .mipimpl_table_create = mipimpl_table_create,
    .mipimpl_table_clone = mipimpl_table_clone,
    .mipimpl_table_free = mipimpl_table_free,
    .mipconflict_pool_clone = mipconflict_pool_clone,
    .mipconflict_search_pool = mipconflict_search_pool,
    .mipconflict_free_search_pool = mipconflict_free_search_pool,
    .mipvargcd_clone = mipvargcd_clone,
};
}  // namespace

// The table has static storage, so the pointer never dangles and nothing is freed; a repeated call
// stores the same address. The store takes no lock.
void mipsoln_register_links() { mipsoln_link = &kMipSolnLink; }
