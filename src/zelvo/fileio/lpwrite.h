// Writer of algebraic model files: the objective, the constraints, bounds,
// variable types, with names repaired so that the file reads back, sent to
// a named file or to a caller's device.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct NameSet;
struct UConverter;

// Name mode of one write.
constexpr int LPWRITE_OWN_NAMES = 0;        // the problem's names (type "LP")
constexpr int LPWRITE_GENERIC_NAMES = 1;    // x1, c1, ... (type "RLP")
constexpr int LPWRITE_ANNOTATED_NAMES = 2;  // C1(0,Inf) and the like (type "ALP")

// Hidden parameters: repair names before writing (default 1); count every
// column as used by the objective (default 0).
constexpr int LPWRITE_PARAM_REPAIR = 1105;
constexpr int LPWRITE_PARAM_ALLUSED = 1086;

// Writes the problem. `name` is the file name, or with a device the name
// whose suffix chooses the compression. With `conflict` (own names only)
// the last row is written as a comment after a comment heading. 0, a
// positive code not yet reported, or a negated code already printed.
int lpwrite_write(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device, int mode,
                  int conflict);
int lpwrite_write_file(ZLVENV *env, ZLVLP *lp, const char *name);
int lpwrite_write_lp_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);
int lpwrite_write_rlp(ZLVENV *env, ZLVLP *lp, const char *name);
int lpwrite_write_rlp_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);
int lpwrite_write_alp(ZLVENV *env, ZLVLP *lp, const char *name);
int lpwrite_write_alp_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device);
int lpwrite_write_conflict(ZLVENV *env, ZLVLP *lp, const char *name, int conflict);

// ---- sections ----
// Each prints its failure on the error channel and returns the code.

// The objective heading and objectives first..last.
int lpwrite_objectives(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last);
// Rows first..last; with `comment` every line begins with "\\".
int lpwrite_rows(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last,
                 int comment);
// Bound lines of columns first..last (range columns included).
// The rows of a user-cut or lazy-constraint table (default names letter
// and the row number). Returns the code without printing it.
int lpwrite_cut_rows(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, const struct RowTable *t, char letter);
int lpwrite_bounds(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last);
// The list of columns first..last whose type letter is one of `letters`,
// under `heading`; nothing at all when there is none.
int lpwrite_type_section(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last,
                         const char *letters, const char *heading);
// Every constraint of the problem's indicator set, one line each; `last`
// must lie within the set (1200 otherwise). Returns the code without
// printing it.
int lpwrite_indicators(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t last);
// The quadratic constraints first..last; 1009 or 1200 for a bad problem or
// an empty or outside range. Prints its failure.
int lpwrite_qconstrs(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last);
// The condition, arrow and linear part of one indicator constraint
// appended to the line buffer's current line (the label is the caller's).
struct LpLineBuffer;
struct IndConstrView;
int lpwrite_indicator_view(ZLVENV *env, ZLVLP *lp, const IndConstrView &v, LpLineBuffer *b,
                           const char *const *colnames, const char *name);
// The special ordered sets first..last under `heading`.
int lpwrite_sos(ZLVENV *env, ZLVLP *lp, ZLVCHNL *channel, int32_t first, int32_t last,
                const char *heading);

// ---- output-name repair ----

// The 256-entry byte replacement map.
void lpwrite_name_map(char *map);
// Replaces the set in *slot by a repaired one when a name is missing,
// holds a byte the format gives a meaning, a character the converter
// cannot encode (a null converter encodes everything), starts like a
// number, or repeats; the replaced set then waits in *saved. 0, 1235 or
// 1001.
int lpwrite_repair_names(ZLVENV *env, UConverter *converter, const char *map, NameSet **slot,
                         NameSet **saved);
// The same rules for a list of names (null entries are missing names):
// *out receives the repaired set, or null when the list stays as it is.
int lpwrite_repair_name_list(ZLVENV *env, UConverter *converter, const char *map, int32_t count,
                             const char *const *names, int32_t prefix, NameSet **out);
// Frees the repaired set and puts the saved one back; nothing when no set
// was saved.
void lpwrite_restore_names(ZLVENV *env, NameSet **slot, NameSet **saved);
