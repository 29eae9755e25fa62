// Node packing: the columns of a MIP sorted once into buckets by type and
// domain width, fixed-width fields packed into 32-bit words, and the
// compact node record (basis statuses, binary fixings as a bitmap, general
// integer bounds as bucket offsets, the rest as an explicit list) that a
// node carries while it waits in the tree.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;
struct MipData;
struct MipNode;
struct BoundChangeList;
struct MipNormsRecord;
struct MipRowIds;
struct LocalCutList;
struct LocalImplicationList;

constexpr int32_t kMipPackBuckets = 12;
// Lower bounds from here on (and below its negative) put a general
// integer into the last bucket.
constexpr double kMipPackBoundLimit = 2100000000.0;

struct MipPackInfo {
  int32_t nbuckets;         // always 12
  int32_t rowstat_bits;     // 1 without ranged rows, else 2
  int32_t colstat_words;
  int32_t bitmap_words;
  int32_t genint_words;
  int32_t index_bits;
  int32_t value_bits;       // 32: values stored whole
  int32_t scratch_capacity;
  int64_t index_range;
  int64_t value_range;
  int32_t *bucket_start;    // nbuckets + 1
  int32_t *bucket_size;     // nbuckets
  int32_t *bucket_words;    // nbuckets
  int32_t *pos2col;         // columns
  int32_t *col2pos;         // columns
  int32_t *ref_lower;       // general integers in bucket order
  int32_t *width;
  int32_t *scratch_lower;
  int32_t *scratch_upper;
  int32_t *scratch_entries;
  int32_t *scratch_ints;
  BoundChangeList *scratch_list;
  MipNormsRecord *last_norms;  // a share of the norms packed last
  MipRowIds *last_rowids;      // a share of the row identities packed last
  int32_t ncols;
};

// The worker's lists a node is packed from and unpacked into.
struct MipPackLists {
  BoundChangeList *bounds;  // bound changes against the reference bounds
  LocalCutList *cuts;
  LocalImplicationList *implications;
  BoundChangeList *bounds2;  // secondary bound changes
};

int mip_newpackinfo(ZLVENV *env, ZLVLP *lp);
void mip_freepackinfo(ZLVENV *env, ZLVLP *lp);
// The problem's packing record, created and filled from the problem's
// columns when it has none. 0, 1004 (no problem or no MIP data) or 1001.
int mippack_attach(ZLVENV *env, ZLVLP *lp, MipPackInfo **out);

int mippack_bucket_columns(ZLVENV *env, ZLVLP *lp, MipPackInfo *info);
int64_t mippack_words(int64_t n, int32_t bits);
void mippack_packbits(int64_t n, const int32_t *values, const int32_t *perm, uint32_t *out, int32_t bits,
                      uint32_t mask, DetClock *clock);
void mippack_unpackbits(int64_t n, int32_t *values, const int32_t *perm, const uint32_t *in, int32_t bits,
                        uint32_t mask, DetClock *clock);

int mippack_packnode(ZLVENV *env, ZLVLP *lp, MipData *mip, const char *ctype, MipNode *node,
                     MipPackLists *lists, int force_norms);
// The identities of the rows of lp (a team worker's node LP whose rows the
// worker's first cut pool logs) that the node's local lists do not name,
// into *out (shared with the last record when equal); *out is released and
// stays null when lp is not logged or the log is out of step with lp.
int mippack_rowids(ZLVENV *env, ZLVLP *lp, MipData *mip, const MipPackLists *lists, MipRowIds **out);
// Sets bit in mark[r] for every row r of [0, rows) that the local cut list
// or the local implication list names (either may be null; rows outside
// the range are passed over). Returns the number of rows that gained the
// bit, so that on a zeroed mark rows minus the result counts the rows
// neither list names.
int32_t mippack_marklocal(const LocalCutList *cuts, const LocalImplicationList *implications, int32_t rows,
                          uint8_t bit, uint8_t *mark);
int mippack_unpacknode(ZLVENV *env, ZLVLP *lp, MipData *mip, const char *ctype, MipNode *node,
                       MipPackLists *lists, int basis_only);
int mippack_allocrecord(ZLVENV *env, MipNode *node, const MipPackInfo *info, int64_t fixed, int64_t n);
int mippack_addbranch(ZLVENV *env, BoundChangeList *list, const MipNode *node, const char *ctype);
// Appends the node data's continuous list to out and empties it.
int mippack_unpackcontinuous(ZLVENV *env, MipNode *node, BoundChangeList *out);
