// The cone record (mip/mipsocp.h) of a mixed-integer problem whose quadratic rows are
// second-order cones sum_m x_m^2 - x_h^2 <= 0: each cone's head and
// members, a rewritten form (columns defined by two-entry equality rows
// substituted, cones tied to their head by such rows turned into
// paraboloids), the cones of every column; the point check and the
// outer-approximation cuts that read it.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/mip/mipsocp.h"

struct CutList;

// A record with the first eleven fields laid out (quadbeg is conebeg),
// tolerance from the feasibility tolerance, drop threshold 1e-10 and the
// flags cleared; 1001 when sizes overflow or memory runs out.
int mipsocp_record_alloc(ZLVENV *env, MipConeRecord **out, int32_t ncols, int32_t ncones, int64_t nmembers);
// Frees the record and its arrays and clears the pointer; null accepted.
void mipsocp_free(ZLVENV *env, MipConeRecord **rec);
// Deep copy; 1001 (nothing returned) when memory runs out.
int mipsocp_copy(ZLVENV *env, const MipConeRecord *src, MipConeRecord **out);

// Builds the record of the quadratic rows of lp (each a cone: squares of
// columns with coefficient 1, one head with coefficient -1 for 'L', signs
// reversed for 'G'); the matrix of lp gives the substitution and
// paraboloid rows. 1001 out of memory, 1031 when a quadratic row is no
// such cone (nothing returned either way).
int mipsocp_build_record(ZLVENV *env, ZLVLP *lp, MipConeRecord **out);

// Builds the record of lp's quadratic rows and installs it in state (the
// state's earlier record released first). 1001 out of memory, 1031 when a
// quadratic row is no such cone; the state holds no record then.
struct MipSearchState;
int mipsocp_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// x_m - x_h <= 0 and -x_m - x_h <= 0 for every non-head member of every
// cone with two members or more, offered to list (cut type 28);
// *count: cuts the list took as new.
int mipsocp_initial_cuts(ZLVENV *env, const MipConeRecord *rec, CutList *list, int32_t *count);

// Sum of squares and largest magnitude of x over the count non-head
// members of a cone; false when a member is not a column below ncols.
bool mipsocpoa_member_sumsq(const double *x, int32_t ncols, const int32_t *members, int64_t count, double *sumsq,
                            double *largest);

// Tangent cuts sum x*_m x_m - w x_h <= 0 at the point x (one value per
// column) for the record's cones, by mode: 0 violated cones that made
// progress since the violation stored in viol, 1 violated cones, 2 every
// cone at a point on it (violation above -1e8), 3 always. ratio bounds a
// cut's largest over smallest coefficient magnitude. 1200 for a record
// naming columns outside its column count. viol (one per cone,
// 1e75 for none yet) may be null; so may every count.
int mipsocpoa_separate_cones(ZLVENV *env, const MipConeRecord *rec, CutList *list, const double *x, double ratio,
                             int32_t mode, double *viol, int32_t *ncuts, int64_t *nnz, int32_t *nviolated);

// Fills the table of the cone operations the mixed-integer search calls (mip/mipsocp_link.h);
// called once at library start-up.
void mipsocp_register_links();
