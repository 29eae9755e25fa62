// GUB links: rows whose entries but the last are binary members with a
// default value, such that the literals "member off its default" share one
// clique, and whose last entry is a non-binary linked column. At most one
// member moves, so the row bounds the linked column per member; the rule
// turns this into member fixings, infeasibility or a linked-column bound.
// Also the construction of the links from the rows and the clique table.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct MipSearchState;
struct CliqueTable;

inline constexpr uint8_t MIPGUB_LE = 0x01;       // the <= side is linked
inline constexpr uint8_t MIPGUB_GE = 0x02;       // the >= side is linked
inline constexpr uint8_t MIPGUB_EXACT = 0x04;    // one member is always off its default
inline constexpr uint8_t MIPGUB_ZEROS = 0x08;    // all defaults 0
inline constexpr uint8_t MIPGUB_ONES = 0x10;     // all defaults 1
inline constexpr uint8_t MIPGUB_POS = 0x20;      // every shift positive
inline constexpr uint8_t MIPGUB_NONPOS = 0x40;   // every shift zero or negative

// One allocation: header then the six arrays.
struct GubLinks {
  int32_t *link_rows;         // nlinks
  int32_t *row_link;          // nrows, -1 no link
  uint8_t *link_flags;        // nlinks
  double *default_activity;   // nlinks
  int64_t *default_offset;    // nlinks
  uint8_t *default_values;    // default_length
  int32_t ncols;
  int32_t nrows;
  int32_t nlinks;
  int64_t default_length;
};

int mipgublink_new(ZLVENV *env, GubLinks **out, int32_t ncols, int32_t nrows, int32_t nlinks, int64_t default_length);
void mipgublink_free(ZLVENV *env, GubLinks **record);
int mipgublink_copy(ZLVENV *env, GubLinks **out, const GubLinks *record);
void mipgublink_positions(int32_t count, const int32_t *list, int32_t *position, DetClock *clock);
int mipgublink_present(const MipSearchState *state);

// Record mode: member fixings appended to fixings, room for ncols entries
// (entry j < ncols: upper of j to 0, j >= ncols: lower of j - ncols to 1;
// a member may appear in both directions; entries beyond the room are
// dropped), the linked column and its bounds in the outs. The bound
// arrays are only read.
void mipgublink_propagate_row(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind,
                              const double *val, const double *rhs, const char *ctype, const double *lattice,
                              const double *lower, const double *upper, int32_t row, int le_side, int ge_side,
                              int32_t *fixings, int32_t *nfix, int32_t *column, double *new_lower, double *new_upper,
                              int32_t *infeasible, DetClock *clock);
// Direct mode: writes the bound arrays.
void mipgublink_apply_row(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind,
                          const double *val, const double *rhs, const char *ctype, const double *lattice,
                          double *lower, double *upper, int32_t row, int le_side, int ge_side, int32_t *infeasible,
                          DetClock *clock);
void mipgublink_apply_all(const GubLinks *g, const int64_t *beg, const int64_t *end, const int32_t *ind,
                          const double *val, const double *rhs, const char *ctype, const double *lattice,
                          double *lower, double *upper, int32_t *infeasible, DetClock *clock);
// Direct mode over all links on the search state's global bounds: 0, or
// 101 / 103 (infeasible with / without an incumbent).
int mipgublink_root_propagate(ZLVENV *env, ZLVLP *lp, MipSearchState *state);

// Construction inputs (row-wise, binary entries of a row first by
// decreasing magnitude).
struct MipGubRows {
  int32_t nrows;
  int32_t ncols;
  const int64_t *beg;
  const int64_t *end;
  const int32_t *ind;
  const double *val;
  const char *sense;
  const char *ctype;       // problem column types
  const char *prop_ctype;  // propagation column types
  const double *row_range; // per row, may be null (then 0)
  int32_t nbin;
  // When set, the table's contradictions are fixed on this state's global
  // bounds at the first row that qualifies (null: fixed by the caller).
  MipSearchState *fix_state;
  CliqueTable *fix_table;
};
// Builds the links from rows and a compact clique table (contradictions
// fixed at the first qualifying row through rows->fix_state, or by the
// caller). *out receives the record (an empty one when no row
// links), *marked_out the row-range copy with 1e76 on linked rows (null
// when none). *member_rows (per column, -1 none) gets the rows of staircase
// equality links; when it is null, the first such row allocates it (ncols
// entries, all -1) and the caller owns it, also after a failure;
// member_rows itself may be null (not recorded). The work arrays come from
// the environment's allocator. 0, 1001 or the contradiction pass's status.
int mipgublink_build_from(ZLVENV *env, const MipGubRows *rows, const CliqueTable *table, GubLinks **out,
                          double **marked_out, int32_t **member_rows);
// The same on the search state: installs the record, the marked row ranges
// and the member rows.
int mipgublink_build(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
