// Fills presolve's table of general-constraint, indicator and other
// extension operations.
#include "zelvo/presolve/preind_link.h"

#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_presolve.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/mipext/mipqload.h"
#include "zelvo/mipext/mipsocpdisagg.h"
#include "zelvo/mipext/zlvbenders.h"

namespace {

// The entries are matched to PreindLink by position, so their order must follow the order of its
// members, and a new operation goes at the same place in both. Two swapped entries of one
// signature would still compile.
const PreindLink kPreindLink = {
    mipbblin_colref_withdraw,
    mipbblin_row_set,
    mipbblin_gc_block_free,
    mipbblin_gc_total,
    mipbblin_working_copy,
    mipbblin_linearize_preind,
    mipbblin_gc_presolve,
    mipivar_create,
    mipivar_add,
    mipivar_free,
    mipivar_bucketindex2_reserve,
    mipivar_bucketindex_reserve,
    mipivar_presolve_prepare,
    mipivar_presolve_fixings,
    mipivar_presolve_append_zero,
    mipivar_transfer,
    mipivar_propagate_arrays,
    mipivar_check_start,
    mipqload_has_data,
    mipsocpdisagg_presolve,
    zlvbenders_partition_assignment,
    zlvbenders_get_partition,
    zlvbenders_free_partition,
};

}  // namespace

// Only an address is stored: the table is static and constant, so repeating the call changes
// nothing.
void preind_register_links() { preind_link = &kPreindLink; }
