// Entry of the grammar LP reader, chosen instead of the default LP reader
// by the hidden parameter 1152: sets up the reader's memory, stores and
// scanner, runs the parser and hands what was read to the problem builder
// as a ReaderOutput.
#pragma once

#include "zelvo.h"

struct ReaderOutput;
struct ReaderRowSet;

// Reads the whole LP file from the stream into out (file_name is not
// used). 0, a positive error code, or a negated code already printed.
// After a failure out holds only what readmat_free_output frees.
int zlvlpread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out);

// Column-wise form of row-wise entries over ncols columns (rows may be
// null: no entries): entries of one column in one row are added up first
// (in the row set itself), then each column lists its rows in ascending
// order. The arrays get room for max(ncols, col_room) columns (starts one
// more, the unused ones at the end) and max(entries, nz_room) entries.
// 0 or 1001; on failure the arrays made so far are the caller's to free.
int zlvlpread_rows_to_columns(ZLVENV *env, ReaderRowSet *rows, int32_t ncols, int32_t col_room,
                              int64_t nz_room, int64_t **starts, int32_t **lengths,
                              int32_t **indices, double **values);
