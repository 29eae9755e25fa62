// The symmetry record a problem's MIP data holds: the block structures of
// interchangeable columns, read by branching and reduced-cost fixing. Its
// construction and the orbit services are in mipstruct/mipsymm.h.
#pragma once
#include <cstdint>

// Block structures: structure s has L = struct_nblocks[s] blocks of m =
// struct_blocksize[s] columns; the column at block k, position p is
// cols[struct_start[s] + k*m + p]. Column j owns the position entries
// col_start[j] .. col_start[j+1]-1 of pos_struct, pos_block, pos_index.
struct SymmetryRecord {
  int32_t overlap;
  int64_t nentries;
  int32_t maxblocks;
  int64_t sumblocks;
  int32_t ncols;
  int32_t nstructs;
  int64_t *struct_start;
  int32_t *struct_nblocks;
  int32_t *struct_blocksize;
  int64_t *struct_firstblock;
  int32_t *cols;
  int64_t *col_start;
  int32_t *pos_struct;
  int32_t *pos_block;
  int32_t *pos_index;
};
