// Fills the table through which the mixed-integer search and the
// heuristics reach the Benders operations.
#include "zelvo/mip/zlvbenders_link.h"

#include "zelvo/mipext/zlvbenders.h"

namespace {

// Each slot is bound by name to the operation of the same name. C++ requires designated
// initializers to follow the declaration order of ZlvbendersLink, and a slot omitted here would be
// a null function pointer, so a new operation needs an entry in the matching position.
const ZlvbendersLink kTable = {
    .zlvbenders_get_partition = zlvbenders_get_partition,
    .zlvbenders_is_master_search = zlvbenders_is_master_search,
    .zlvbenders_decomposed_problem = zlvbenders_decomposed_problem,
    .zlvbenders_worker_record = zlvbenders_worker_record,
    .zlvbenders_check_candidate = zlvbenders_check_candidate,
    .zlvbenders_check_master = zlvbenders_check_master,
    .zlvbenders_completion_record = zlvbenders_completion_record,
    .zlvbenders_update_objective = zlvbenders_update_objective,
    .zlvbenders_record_solution = zlvbenders_record_solution,
    .zlvbenders_submit_full_solution = zlvbenders_submit_full_solution,
    .zlvbenders_node_work = zlvbenders_node_work,
    .zlvbenders_heuristic = zlvbenders_heuristic,
    .zlvbenders_is_active = zlvbenders_is_active,
    .zlvbenders_offer_master_solutions = zlvbenders_offer_master_solutions,
    .zlvbenders_master_cut_count = zlvbenders_master_cut_count,
    .zlvbenders_copy_presolved = zlvbenders_copy_presolved,
    .zlvbenders_new_partition = zlvbenders_new_partition,
    .zlvbenders_mipopt = zlvbenders_mipopt,
    .zlvbenders_mipsolve = zlvbenders_mipsolve,
    .zlvbenders_has_subproblem_column = zlvbenders_has_subproblem_column,
};

}  // namespace

// The table has static storage, so the stored pointer stays valid until the program ends and
// nothing has to free it. A repeated call stores the same address again.
void zlvbenders_register_links() { zlvbenders_link = &kTable; }
