// Runs of the augmented-system barrier on QP models and generated
// non-convex QPs, checked by the first-order conditions of kkt_check.h.
#pragma once
#include <string>

#include "kkt_check.h"
#include "zelvo.h"

namespace zelvo_test {

// An environment (quiet; the built-in LDL' factorisation, or the default
// indefinite solver when builtin is false) and an empty problem.
struct NbdRun {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  explicit NbdRun(bool builtin = true);
  NbdRun(const NbdRun &) = delete;
  NbdRun &operator=(const NbdRun &) = delete;
  ~NbdRun();
};

// The KKT measures of the solution held by lp against the model as read.
KktResult solution_kkt(ZLVENV *env, ZLVLP *lp, const KktModel &model);

// Reads qp/<name>, solves it by ZLVbaropt (or ZLVqpopt with QP method 4),
// presolved or not, with the built-in factorisation or at default settings
// (the indefinite solver), and expects the known optimum and the KKT
// conditions at 1e-6, at the default convergence tolerance, within the
// time limit of the QP-set tests (support/qp_budget.h). q_form:
// hidden parameter 1126 for presolve's form
// of Q (0 keeps a copy, 1 the factor form of a convex Q, 2 also the LDL'
// form of a non-convex one).
void expect_qp_model_by_barrier(const std::string &name, bool qpopt, bool presolve = true,
                                bool builtin = true, int q_form = 1);

// A QP with an indefinite sparse Q over n boxed columns and m random
// inequality rows (feasible at the box centre).
void nonconvex_box_qp(ZLVENV *env, ZLVLP *lp, int n, int m, unsigned seed);

}  // namespace zelvo_test
