// XML solution files: the problem's current solution, a pool solution or a
// given vector as one "ZELVOSolution" document, and the several-solution
// documents.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct XmlSolutionWriter;

// Opens the file (UTF-8, compression by suffix) and writes the XML
// declaration. Null with *status 1421, -1422 (printed), 1001 or the
// stream's status.
XmlSolutionWriter *xmlwrite_open(ZLVENV *env, const char *filename, int *status);
// Closes the stream with status (its first error kept) and frees the writer.
int xmlwrite_close(ZLVENV *env, XmlSolutionWriter **writer, int status);

// Body of the solution writes: index -1 the current solution, 0 or more a
// pool solution. 1217 without a solution, 1200 for an index past the pool.
int xmlwrite_solwrite(ZLVENV *env, ZLVLP *lp, const char *filename, const double *x,
                      int32_t index);
// The file of one given primal vector (the incumbent files of the MIP
// search).
int xmlwrite_solwrite_vector(ZLVENV *env, ZLVLP *lp, const char *filename, const double *x);
// The current solution followed by every pool solution.
int xmlwrite_solwritesolnpoolall(ZLVENV *env, ZLVLP *lp, const char *filename);
// The MIP starts begin to end as one "ZELVOSolutions" document; 3020 for a
// problem without a MIP-start set, 1200 for a range outside the set.
int xmlwrite_writemipstarts(ZLVENV *env, ZLVLP *lp, const char *filename, int32_t begin,
                            int32_t end);
// One MIP start as a "ZELVOSolution" element.
int xmlwrite_write_mipstart(ZLVENV *env, ZLVLP *lp, int32_t index, XmlSolutionWriter *writer);
// One "ZELVOSolution" element: index -1 the current solution, 0 or more a
// pool solution, x (index -2) a given vector.
int xmlwrite_write_solution(ZLVENV *env, ZLVLP *lp, const double *x, int32_t index,
                            XmlSolutionWriter *writer);

// Escapes name into dest (1024 bytes): the five XML entities, tab, line
// feed and carriage return as character references, other bytes XML
// cannot carry (control bytes, broken UTF-8) as '?'. Stops after 255
// output characters at a character boundary when cut is set, else short
// of the buffer's end (the solution writer writes longer values in
// pieces).
void xmlwrite_escape(const char *name, char *dest, int cut);
