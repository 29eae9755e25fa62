// MIP-start files: the XML documents of MIP starts read back into a
// mixed-integer problem, replacing the starts it had.
#pragma once

#include <cstdint>

#include "zelvo.h"

// Loads every start of the stream. A failure of the reader leaves the
// problem's starts unchanged; a document without starts removes them all
// (with a warning).
int xmlread_read_solutions(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream);
// From a file (default extension ".mst", compression detected).
int rwutil_readcopymipstarts(ZLVENV *env, ZLVLP *lp, const char *filename);
// From a memory block data[0..length).
int mstread_readcopymipstarts_ext(ZLVENV *env, ZLVLP *lp, const void *data, int64_t length);
