/*
 * Publishes one constant table of node, bookkeeping and propagator functions through the global
 * pointer constraints_link, so general-constraint code reaches them without including their
 * headers. Calls through that pointer rely on constraints_register_links having run first.
 */
#include "zelvo/mipext/constraints_link.h"

#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/constraints_prop.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints_link.h"

namespace {

// Entries are positional: their order must follow the fields of ConstraintsLink, as two swapped
// functions of equal signature would still compile.
constexpr ConstraintsLink kConstraintsLink = {
    mipbblin_ivec_init,
    mipbblin_ivec_assign,
    mipbblin_ivec_free,
    mipbblin_row_init,
    mipbblin_row_assign,
    mipbblin_row_append,
    mipbblin_row_free,
    mipbblin_linexpr_dot,
    mipbblin_linrow_dot,
    mipbblin_linexpr_activity,
    mipbblin_gc_change,
    mipbblin_col_refcount,
    mipbblin_colref_add,
    mipbblin_apply_colmap,
    mipbblin_sync_colmap,
    mipbblin_addcols,
    mipbblin_addrows,
    mipbblin_gc_count,
    mipbblin_gc_get,
    mipbblin_gc_delete,
    mipbblin_gc_delset,
    mipbblin_list_append,
    mipbblin_param_preind,
    mipload_sos_append,
    constraints_pwl_register,
    constraints_ind_register,
};

}  // namespace

void constraints_register_links() { constraints_link = &kConstraintsLink; }
