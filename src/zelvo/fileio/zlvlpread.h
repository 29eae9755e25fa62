// Entry of the grammar LP reader, chosen instead of the default LP reader
// by the hidden parameter 1152: sets up the reader's memory, stores and
// scanner, runs the parser and hands what was read to the problem builder
// as a ReaderOutput.
#pragma once

#include "zelvo.h"

struct ReaderOutput;

// Reads the whole LP file from the stream into out (file_name is not
// used). 0, a positive error code, or a negated code already printed.
// After a failure out holds only what readmat_free_output frees.
int zlvlpread_read(ZLVENV *env, const char *file_name, ZLVFILE *stream, ReaderOutput *out);
