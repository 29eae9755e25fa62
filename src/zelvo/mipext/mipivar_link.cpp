// Fills the table through which the mixed-integer search, its structure
// passes and the heuristics reach the indicator-constraint operations.
#include "zelvo/mip/mipivar_link.h"

#include "zelvo/mipext/mipivar.h"
#include "zelvo/mipext/mipivar_branch.h"
#include "zelvo/mipext/mipivar_cuts.h"
#include "zelvo/mipext/mipivar_impl.h"
#include "zelvo/mipext/mipivar_presolve.h"
#include "zelvo/mipext/mipivar_prop.h"
#include "zelvo/mipext/mipivar_submip.h"

namespace {

// Binds each operation the search calls on indicator constraints to its function, in one constant
// table reached through a global pointer. Callers go through that pointer, so they need no direct
// reference to the functions. The entries must follow the member order of MipivarLink, as
// designated initializers require, and a member not named here would take its default initializer
// or be zero.
const MipivarLink kTable = {
    .mipivar_copy = mipivar_copy,
    .mipivar_numindconstrs = mipivar_numindconstrs,
    .mipivar_delindconstrs = mipivar_delindconstrs,
    .mipivar_propagate_bounds = mipivar_propagate_bounds,
    .mipivar_infeasibility = mipivar_infeasibility,
    .mipivar_count_violated = mipivar_count_violated,
    .mipivar_worst_violation = mipivar_worst_violation,
    .mipivar_branch_estimate = mipivar_branch_estimate,
    .mipivar_branch_penalties = mipivar_branch_penalties,
    .mipivar_branch_choose = mipivar_branch_choose,
    .mipivar_add_bigm_rows = mipivar_add_bigm_rows,
    .mipivar_conflict_cuts = mipivar_conflict_cuts,
    .mipivar_strengthen_by_submip = mipivar_strengthen_by_submip,
    .mipivar_search_setup = mipivar_search_setup,
    .mipivar_implications = mipivar_implications,
    .mipivar_presolve = mipivar_presolve,
    .mipivar_extract_bigm = mipivar_extract_bigm,
};

}  // namespace

// Must run before anything calls through mipivar_link. The table has static storage, so the
// pointer stays valid.
void mipivar_register_links() { mipivar_link = &kTable; }
