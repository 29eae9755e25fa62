// The cone-data record: which added columns and rows of a presolved
// mixed-integer problem stand for which of its quadratic constraints
// (disaggregated cones, kept cones, separable quadratic rows). The
// quadratic-constraint block of the problem owns it.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct ConeData {
  int32_t nsquares;     // added columns whose source is recorded
  int32_t firstcol;     // first added column
  int32_t ncols;        // added columns firstcol .. firstcol + ncols - 1
  int32_t ncons;        // linearised quadratic constraints
  int32_t *sources;     // [ncols] column squared by each added column, or -1
  int64_t nkept;        // kept cones (0 before installation)
  int64_t *begin;       // per constraint (before) or kept cone (after) plus one
  int32_t *members;     // [begin's last entry] head first
  double *coefs;        // [begin's last entry] or null (after installation)
  double *constants;    // [ncons] or null (after installation)
  int32_t *heads;       // [ncons] or null before installation
  int32_t *partners;    // [ncons] extra column, -2 for none
  int32_t *kinds;       // [ncons] 1 disaggregated cone, 2 kept cone, 3 separable row
  int32_t *rows;        // [ncons] or null before installation
  int32_t firstrow;     // first added row of kinds 1 and 3; -1 before installation
  int32_t rowend;       // one past the last added row; -1 before installation
};

// Deep copy of an installed record (begin holds nkept + 1 entries). On
// success the record *dst held is freed and replaced (a null source
// leaves *dst null); 1001 leaves *dst unchanged.
int mipsocp_conedata_copy(ZLVENV *env, ConeData **dst, const ConeData *src);
// Frees the record and its arrays and clears the pointer; null accepted.
void mipsocp_conedata_free(ZLVENV *env, ConeData **rec);

// When src's record has an added column, deletes the added rows
// firstrow .. rowend - 1 from dst (1200 when they are not rows of dst);
// otherwise nothing.
int mipsocp_conedata_delrows(ZLVENV *env, const ZLVLP *src, ZLVLP *dst);

// Hands the record *data to lp's quadratic-constraint block (made empty
// when lp has none: the block is the record's owner), which frees the
// record it held; *data is cleared. A null record attaches nothing. 1004
// without a problem or address, 1001 when the block cannot be made
// (*data then stays the caller's).
int mipsocp_attach_conedata(ZLVENV *env, ZLVLP *lp, ConeData **data);

bool mipsocp_has_conedata(const ZLVLP *lp);
// Constraint count and added column count; 0 without a block or record.
int32_t mipsocp_conedata_numcons(const ZLVLP *lp);
int32_t mipsocp_conedata_numcols(const ZLVLP *lp);
// The source of an added column; -1 for a column outside the added range.
int32_t mipsocp_conedata_source(const ConeData *rec, int32_t col);
