// Records shared by the feasibility-relaxation sources: the relaxation
// map, the saved problem data and the solution snapshot.
#pragma once

#include <cstdint>
#include <vector>

#include "zelvo/analysis/zlvfeasopt.h"
#include "zelvo/mip/mipsoln.h"

struct TimerRecord;
struct ObjectiveSet;

namespace feasopt {

constexpr double kInf = 1e20;

inline bool is_mip_type(int32_t t) { return t == 1 || t == 7 || t == 11; }

// What every column and row of the relaxed problem stands for: kind 'O'
// for the given ones (source = own index), the added ones by the kind
// letters of the relaxation ('L', 'R', 'r', 'l', 'u', 'Q', 'G', 'i').
struct FeasoptMap {
  const double *rhspref = nullptr;
  const double *rngpref = nullptr;
  const double *lbpref = nullptr;
  const double *ubpref = nullptr;
  const double *qpref = nullptr;
  int32_t grpcnt = 0;
  int64_t concnt = 0;
  const double *grppref = nullptr;
  const int64_t *grpbeg = nullptr;
  const int32_t *grpind = nullptr;
  const char *grptype = nullptr;
  std::vector<int32_t> groupcol;
  std::vector<int32_t> colsrc;
  std::vector<char> colkind;
  std::vector<int32_t> rowsrc;
  std::vector<char> rowkind;
  // 1 for the auxiliary columns and row of a semi-continuous lower bound,
  // whose kind 'G' has a column, not a group, as source.
  std::vector<uint8_t> colaux;
  std::vector<uint8_t> rowaux;
};

// The starting point carried into the relaxed problem: sparse (entries
// appended in column order as columns are added) or dense (one value per
// column of the relaxed problem). slack holds the given rows' slacks
// (right-hand side minus activity) at the start's values.
struct FeasoptStart {
  bool dense = false;
  int64_t count = 0;
  std::vector<int32_t> ind;  // sparse form
  std::vector<double> val;   // sparse form
  std::vector<double> x;     // dense form
  std::vector<double> slack;

  // Records the start value of column col (sparse: appended, the columns
  // arriving in increasing order; dense: stored).
  void put(int32_t col, double v);
  // The start value of column col, 0 when the start has none.
  double value(int32_t col) const;
};

// Hands the start to the relaxed problem: a sparse start as its only MIP
// start (integer columns only, values rounded), a dense start as a primal
// start.
int pass_start(ZLVENV *env, ZLVLP *lp, const FeasoptStart *start);

// The given problem's data that the relaxation changes.
struct FeasoptSaved {
  int32_t cols = 0;
  int32_t rows = 0;
  int32_t gccount[10] = {};  // constraint kinds 4..9
  int32_t objsen = 1;
  int32_t probtype = 0;
  double offset = 0.0;
  std::vector<double> lb, ub, obj;
  std::vector<char> sense;
  bool has_quad = false;
  std::vector<int64_t> qbeg;
  std::vector<int32_t> qcnt, qind;
  std::vector<double> qval;
  ZLVLP *empty = nullptr;  // same-named empty problem, for a failed restore
  // The objective set of a multi-objective problem, set aside while the
  // problem carries a single objective; put back with the objective.
  mutable ObjectiveSet *objset = nullptr;
};

// A solution kept across the restore.
struct FeasoptResult {
  int32_t status = 0;
  double objective = 0.0;
  double bestbound = -1e75;  // internal (minimisation) value
  std::vector<double> x;
  // A mixed-integer solution: the incumbent's sequence word and what the
  // search that made it counted, zero without a search state.
  int64_t incumbent_seq = 0;
  MipStatsBlock stats = {};
  int64_t prev_nodes = 0, prev_iterations = 0;
  int32_t prev_cuts = 0;
  int32_t root_pending = 0;  // the root node still counts as left
  bool has_kappa = false;
  double kappa_max = 0.0;
  int64_t kappa_counts[5] = {};  // calls, sampled, stable, suspicious, unstable
  int64_t kappa_ill_posed = 0;
  bool has_basis = false;
  std::vector<int32_t> cstat, rstat;
  int64_t itcnt = 0;
};

// Count-mode 0-1 columns and indicators, then the relaxation objective and
// type.
int add_count_columns(ZLVENV *env, ZLVLP *lp, int32_t given_cols, FeasoptMap &map,
                      FeasoptStart *start);
int set_relaxed_objective(ZLVENV *env, ZLVLP *lp, int32_t mode, const FeasoptMap &map);

// Phase II, the snapshot and the restore.
int zlvfeasopt_fix_phase1(ZLVENV *env, ZLVLP *lp, int32_t mode, const FeasoptSaved &saved);
// One row over the nonzero objective coefficients of every column, sense
// 'L', right-hand side bound.
int zlvfeasopt_add_objective_row(ZLVENV *env, ZLVLP *lp, double bound);
int zlvfeasopt_restore_objective(ZLVENV *env, ZLVLP *lp, const FeasoptSaved &saved);
int zlvfeasopt_phase2_solve(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, bool plain,
                 const FeasoptStatusTable *table);
int zlvfeasopt_result_new(ZLVENV *env, ZLVLP *lp, int32_t probtype, const FeasoptSaved &saved,
               const FeasoptMap &map, FeasoptResult **out);
double zlvfeasopt_result_objective(ZLVENV *env, FeasoptResult &res, ZLVLP *lp);
int zlvfeasopt_check_solution(ZLVENV *env, ZLVLP *lp, const FeasoptSaved &saved, bool store);
int zlvfeasopt_restore_problem(ZLVENV *env, ZLVLP *lp, FeasoptSaved *&saved);
int zlvfeasopt_install_result(ZLVENV *env, ZLVLP *lp, bool phase2_done, FeasoptResult *&res,
                   bool recompute);
void zlvfeasopt_result_free(FeasoptResult *&res);
// Writes the problem to the relaxation file of the phase when the file
// parameter names one.
int write_phase_file(ZLVENV *env, ZLVLP *lp, int phase);
// Optimises the problem by its type with the optimiser of that type.
int optimize_by_type(ZLVENV *env, ZLVLP *lp, TimerRecord *timer);

}  // namespace feasopt

// Phase I on the relaxed problem of type probtype, from the relaxation's
// start: 0 solved to optimality, -1 a relaxed solution without proof or
// not feasible, -2 no relaxed solution, else an error code. The problem's
// status becomes the feasopt status of table.
int zlvfeasopt_phase1_solve(ZLVENV *env, ZLVLP *lp, const feasopt::FeasoptStart *start, TimerRecord *timer,
                            int32_t probtype, const FeasoptStatusTable *table);
// The relaxation map of one call: the given columns and rows with kind 'O'
// and their own index as source, room for the relaxed problem's counts.
// Null with *err 1001 when memory runs out.
feasopt::FeasoptMap *zlvfeasopt_map_new(ZLVENV *env, ZLVLP *lp, int32_t relaxed_cols,
                                        int32_t relaxed_rows, const double *rhspref,
                                        const double *rngpref, const double *lbpref,
                                        const double *ubpref, const double *qpref, int32_t grpcnt,
                                        int64_t concnt, const double *grppref,
                                        const int64_t *grpbeg, const int32_t *grpind,
                                        const char *grptype, int *err);
void zlvfeasopt_map_free(feasopt::FeasoptMap *&map);
// Captures the start of a relaxation (nothing when ZLV_PARAM_ADVIND is 0)
// and tells whether the problem holds a feasible solution. *out is null
// when there is no start. 0, 1001 or an error of the queries.
int zlvfeasopt_capture_start(ZLVENV *env, ZLVLP *lp, int32_t probtype, bool count_mode,
                             int32_t relaxed_cols, int32_t relaxed_rows, bool *feasible,
                             feasopt::FeasoptStart **out);
// Saves what the relaxation changes, before anything is changed. Null with
// *err set on failure, when nothing made is left behind (1001: memory).
feasopt::FeasoptSaved *zlvfeasopt_save_problem(ZLVENV *env, ZLVLP *lp, int *err);
// Relaxation of one item; out column -1 when nothing was added. With a
// start, each step records the start value of every column it adds.
// A row's relaxed side has the slack slack[row] + shift at the start (a
// range end: shift = the range value).
int zlvfeasopt_relax_row(ZLVENV *env, ZLVLP *lp, int32_t row, int32_t *outcol, bool upward,
                         feasopt::FeasoptMap &map, int32_t group, feasopt::FeasoptStart *start,
                         double shift = 0.0);
int zlvfeasopt_relax_bound(ZLVENV *env, ZLVLP *lp, int32_t col, int32_t *outcol, bool lower,
                           feasopt::FeasoptMap &map, int32_t group, feasopt::FeasoptStart *start);
// Quadratic constraint k: one new column in its linear part, +1 for sense
// 'G', else -1. 1200 when k names no quadratic constraint.
int zlvfeasopt_relax_qconstr(ZLVENV *env, ZLVLP *lp, int32_t k, int32_t *outcol,
                             feasopt::FeasoptMap &map, int32_t group, feasopt::FeasoptStart *start);
int zlvfeasopt_relax_indicator(ZLVENV *env, ZLVLP *lp, int32_t k, int32_t *outcol, bool upward,
                               feasopt::FeasoptMap &map, int32_t group,
                               feasopt::FeasoptStart *start);
int zlvfeasopt_aggregate_group(ZLVENV *env, ZLVLP *lp, int32_t first, int32_t last,
                               int32_t *outcol, feasopt::FeasoptMap &map, int32_t group,
                               feasopt::FeasoptStart *start);
// Replaces a quadratic objective that has entries by an empty one.
int zlvfeasopt_clear_quad(ZLVENV *env, ZLVLP *lp);
