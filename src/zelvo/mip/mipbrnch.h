// Branch records: one child of a branching decision each, in a growing
// array a worker reuses from node to node, and the bound a down or up
// branch sets on a column.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct BoundChangeList;
struct CutList;
struct MipData;
struct MipNode;
struct MipWorkerContext;
struct MipPseudoCosts;
struct MipSearchState;
struct SosData;

struct BranchRecord {
  char kind;       // 'N' none, 'U'/'D' variable, 'L'/'R' set sides, 'C', 'A', 'X', 'u', 'd'
  int32_t variable;
  int32_t set_index;
  int64_t seq;
  double value;
  double aux_value;
  double child_bound;
  double user_estimate;
  double estimate;
  void *user_data;
  BoundChangeList *bounds;
  BoundChangeList *bounds2;
  CutList *cuts;
};

int mipbrnch_growbranches(ZLVENV *env, BranchRecord **array, int32_t *count, int32_t newcount);
void mipbrnch_initbranch(BranchRecord *r);
void mipbrnch_setbranch(ZLVENV *env, BranchRecord *r, char kind, int32_t variable, int32_t set_index,
                        int64_t seq, double value, double child_bound, double estimate);
void mipbrnch_getbranch(const BranchRecord *r, char *kind, int32_t *variable, int32_t *set_index,
                        double *value, int64_t *seq, double *child_bound, double *estimate,
                        double *user_estimate);
void mipbrnch_setestimate(BranchRecord *r, double v);
// The estimates of a node's branch records: every record gets the base,
// the node's LP value plus the branching's estimate change; with
// best_estimate set, 'D' and 'U' records get the larger of the child's
// pseudo-cost estimate (the move to the branching bound) and the objective
// change the branching measured (child bound - LP value). Returns the base.
double mipbrnch_estimates(ZLVENV *env, MipPseudoCosts *table, int best_estimate, double lpvalue, double change,
                          BranchRecord *records, int32_t count);
void mipbrnch_setuserest(BranchRecord *r, double v);
void mipbrnch_setuserdata(BranchRecord *r, void *p);
void mipbrnch_setaux(BranchRecord *r, int64_t seq);
int64_t mipbrnch_getaux(const BranchRecord *r);
void mipbrnch_setauxvalue(BranchRecord *r, double v);
double mipbrnch_getauxvalue(const BranchRecord *r);
void mipbrnch_freebranches(ZLVENV *env, BranchRecord **array, int32_t count);
// The bound a branch in direction 'D' (down) or up sets at value x on a
// column of the given type; *kind receives 'U' or 'L' when given.
double mipbrnch_branchbound(char direction, char type, char *kind, double x);

// Turns the records into children of parent: children[0] is the parent
// itself, continued by the worker with its branching applied to the LP;
// the others are packed for the node store. Records consumed (*count 0).
// colgroup (per column, nonzero for a column branched with bounds 0 and
// 1) may be null. 0 or an error (1001 reported as 9012); after an error
// only the parent is left in children.
int mipbrnch_makechildren(ZLVENV *env, ZLVLP *lp, MipData *mip, MipSearchState *state, const char *ctype,
                          const int32_t *colgroup, double cutoff, double nodebound, BranchRecord *records,
                          int32_t *count, MipNode *parent, MipNode **children, int32_t *nchildren,
                          int outcome, int32_t thread);
// Cuts of one variable in the record become bound changes when they are
// integral bounds within the column's domain; *remaining receives the
// cuts left. 0 or 9012.
int mipbrnch_cutstobounds(ZLVENV *env, ZLVLP *lp, BranchRecord *record, const char *ctype, int32_t *remaining);

// The branching of a node from its LP point: variable selection, then a
// set branching when selection did not decide, then the integral-point
// branching when no child was made. Arguments as for mipbbvar_select.
// *discard (may be null) becomes 1, with no records left, when product
// branching finds crossed bounds at the node: the node is empty.
int mipbrnch_fromlp(ZLVENV *env, MipSearchState *state, ZLVLP *lp, void *runctx, const char *ctype,
                    const SosData *sos, double infeasweight, const void *indicators, double *estimate,
                    int32_t *priority, double *score, int32_t *decided, int32_t rootflag, int64_t depth,
                    int64_t itstamp, BranchRecord **branches, int32_t *capacity, int32_t *nbranches,
                    int32_t *discard = nullptr);
// A node whose LP gave no optimal relaxation (mipbbspc_unbounded_node), for
// worker w (null: the worker of the LP's MIP data).
int mipbrnch_special(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipData *mip, void *runctx,
                     MipWorkerContext *w, const char *ctype, const SosData *sos, const void *indicators,
                     const int *pending, MipNode *holder, int32_t *outcome, BranchRecord **branches,
                     int32_t *capacity, int32_t *nbranches);
