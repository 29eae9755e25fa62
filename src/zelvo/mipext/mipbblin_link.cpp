// Fills the table through which the mixed-integer search and its
// structure passes reach the general-constraint operations.
#include "zelvo/mip/mipbblin_link.h"

#include "zelvo/mipext/mipbblin.h"

namespace {

const MipbblinLink kTable = {
    .mipbblin_kind_registry = mipbblin_kind_registry,
    .mipbblin_gc_block_ensure = mipbblin_gc_block_ensure,
    .mipbblin_gc_copy = mipbblin_gc_copy,
    .mipbblin_gc_clone = mipbblin_gc_clone,
    .mipbblin_mark_gc_columns = mipbblin_mark_gc_columns,
    .mipbblin_linearize = mipbblin_linearize,
    .mipbblin_reform_extend = mipbblin_reform_extend,
};

}  // namespace

void mipbblin_register_links() { mipbblin_link = &kTable; }
