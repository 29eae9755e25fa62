// The cone record of a mixed-integer search whose quadratic rows are
// second-order cones sum_m x_m^2 - x_h^2 <= 0 (held in the search state's
// cone slot): each cone's head and members, a rewritten form, the cones of
// every column, and the root loop's flags. It is built and read by the
// cone code in mipext/mipsocp.h.
#pragma once
#include <cstdint>

struct MipConeRecord {
  double tolerance;       // feasibility tolerance at build time
  double drop_threshold;  // member values at or below it stay out of cuts
  int32_t skip_root_qcp;  // 1: the root rounds do not solve the continuous copy
  int32_t ncones;
  int32_t ncols;
  int64_t nmembers;      // over all cones, heads included
  int64_t *conebeg;      // [ncones + 1]
  int32_t *members;      // [nmembers] head first
  int64_t *quadbeg;      // [ncones + 1]; conebeg until a paraboloid replaces it
  int32_t *quadcols;     // [nmembers]
  double *quadvals;      // [nmembers] the head's negative
  int64_t *sharedbeg;    // [ncones + 1] or null
  int32_t *sharedcols;   // or null
  double *sharedquad;    // or null
  double *sharedlin;     // or null
  int64_t *linbeg;       // [ncones + 1] or null
  int32_t *lincols;      // or null
  double *linvals;       // or null
  double *pararhs;       // [ncones] or null
  int32_t *colcones;     // the cones of each column
  int64_t *colbeg;       // [ncols + 1]
  int32_t term_cuts;     // 1: per-term cuts of linearised rows separated
};

inline int32_t mipsocp_numcones(const MipConeRecord *rec) { return rec != nullptr ? rec->ncones : 0; }
inline int32_t mipsocp_skip_root_qcp(const MipConeRecord *rec) { return rec != nullptr ? rec->skip_root_qcp : 1; }
inline int32_t mipsocp_term_cuts_enabled(const MipConeRecord *rec) { return rec != nullptr ? rec->term_cuts : 0; }
