// Predicates on environments and problems: pure, allocation-free tests of
// the records' state. A null argument or an absent record answers 0.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;

// Handles and codes.
int ouris_is_env(const ZLVENV *env);
int ouris_is_problem(const void *p);
int ouris_is_single_problem(const ZLVLP *p);
int ouris_lp_of(ZLVLP *p, ZLVLP **out);
int ouris_lp_of_nocheck(ZLVLP *p, ZLVLP **out);
int ouris_is_error_code(int status);

// Problem type.
int ouris_is_mip(const ZLVLP *p);
int ouris_require_mip(const ZLVLP *p);  // 0 or 3003
int ouris_is_milp_or_fixed(const ZLVLP *p);
int ouris_is_qp(const ZLVLP *p);
int ouris_is_plain_qp(const ZLVLP *p);
int ouris_is_miqp(const ZLVLP *p);
int ouris_is_qcp(const ZLVLP *p);
int ouris_is_miqcp(const ZLVLP *p);

// Model content.
int ouris_has_qpdata(const ZLVLP *p);
int ouris_has_qpdata2(const ZLVLP *p);
int ouris_qp_is_diagonal(const ZLVLP *p);
int ouris_has_qlin_data(const ZLVLP *p);
int ouris_has_nodeqcp_problem(const ZLVLP *p);
// A valid problem whose MIP attachment slot holds its companion problem (the
// node-QCP problem the MIP search attaches to the node LP of a QCP).
int ouris_has_mip_attachment(const ZLVLP *p);
int ouris_has_qconstraints(const ZLVLP *p);
int ouris_has_equality_qconstraint(const ZLVLP *p, DetClock *clock);
int ouris_is_qcp_epigraph(const ZLVLP *p, DetClock *clock);
int ouris_has_gc_or_semicont(const ZLVLP *p, DetClock *clock);
int ouris_has_zero_objective(const ZLVLP *p, DetClock *clock);
int ouris_has_colnames(const ZLVLP *p);
int ouris_has_rownames(const ZLVLP *p);
int ouris_has_multiobj_names(const ZLVLP *p);
int ouris_is_scaled(const ZLVLP *p);

// Derived records.
int ouris_has_basis_record(const ZLVLP *p);
int ouris_has_basis(const ZLVLP *p);
int ouris_has_basis_arrays(const ZLVLP *p);
int ouris_has_basis_values(const ZLVLP *p);
int ouris_has_pnorms(const ZLVLP *p);
int ouris_has_dnorms(const ZLVLP *p);
int ouris_has_factor(const ZLVLP *p);
int ouris_has_factor_ready(const ZLVLP *p);
int ouris_has_simplex_work(const ZLVLP *p);
int ouris_simplex_work_active(const ZLVLP *p);
int ouris_dual_work_list_nonempty(const ZLVLP *p);
int ouris_has_presolve_state(const ZLVLP *p);
int ouris_has_solution_record(const ZLVLP *p);
int ouris_has_primal_solution(const ZLVLP *p);
int ouris_has_psb_list(const ZLVLP *p);
int ouris_has_dsb_list(const ZLVLP *p);
// A perturbation is active on the primal or the dual work record or on the
// QP simplex state.
int ouris_has_perturbation(const ZLVLP *p);

// Solution kind.
int ouris_is_primal_solution(const ZLVLP *p);
int ouris_is_dual_solution(const ZLVLP *p);
int ouris_is_primal_feasible(const ZLVLP *p);
int ouris_is_dual_feasible(const ZLVLP *p);
int ouris_solution_is_lp_simplex_kind(const ZLVLP *p);
int ouris_solution_is_qp_simplex_kind(const ZLVLP *p);
int ouris_solution_is_barrier(const ZLVLP *p);
int ouris_solution_is_feasopt(const ZLVLP *p);
int ouris_solution_is_multiobj(const ZLVLP *p);
int ouris_solution_is_robust(const ZLVLP *p);
int ouris_has_simplex_solution(const ZLVLP *p);
int ouris_has_qp_simplex_solution(const ZLVLP *p);
int ouris_has_barrier_solution(const ZLVLP *p);
int ouris_has_multiobj_solution(const ZLVLP *p);
int ouris_has_robust_solution(const ZLVLP *p);
int ouris_has_simplex_basis(const ZLVLP *p);
int ouris_has_qp_basis(const ZLVLP *p);
int ouris_has_barrier_result(const ZLVLP *p);
int ouris_has_feasopt_result(const ZLVLP *p);
int ouris_has_multiobj_result(const ZLVLP *p);
int ouris_has_benders_result(const ZLVLP *p);
int ouris_simplex_solution_infeasible(const ZLVLP *p);
int ouris_has_solution(const ZLVLP *p);
int ouris_solution_optimal_or_unscaled(const ZLVLP *p);
int ouris_solution_optimal(const ZLVLP *p);

// Solution status.
int ouris_status_is_unbounded(const ZLVLP *p);
int ouris_status_is_objlimit(const ZLVLP *p);
int ouris_status_is_aborted(const ZLVLP *p);
int ouris_status_is_itlim(const ZLVLP *p);
int ouris_status_is_timelim(const ZLVLP *p);
int ouris_status_is_dettimelim(const ZLVLP *p);
int ouris_status_not_conclusive(const ZLVLP *p);
int ouris_status_has_values(const ZLVLP *p, int loose);

// Parameter-state comparisons and callbacks.
int ouris_target_nonconvex(ZLVENV *env);
int ouris_has_legacy_mip_callbacks(ZLVENV *env);
int callback_any_legacy_set(ZLVENV *env);
