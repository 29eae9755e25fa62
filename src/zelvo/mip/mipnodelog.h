// Node-log lines: the text of one line of the branch-and-cut progress
// table and of a cut line, and the reduction of a producer's thirty cut
// counters to the cut type and count such a line shows. Values handed in
// are already in the user's objective sense.
#pragma once

#include <cstdint>

#include "zelvo.h"

// One entry of the progress table, as far as the line format reads it.
struct MipNodeLogRecord {
  uint64_t tick_stamp;
  int32_t thread;
  double objective;
  double best_integer;
  double best_bound;
  double memory_bytes;
  double file_bytes_packed;
  double file_bytes;
  int64_t iterations;
  int32_t counts_as_node;
  int32_t handle_index;
  int64_t node_id;
  int32_t new_incumbent;
  int32_t heuristic;
  int32_t kind;  // 0 solved, 1 infeasible, 2 cut off, 3 not solved
  int32_t cut_type;
  int32_t cut_count;
  int32_t iinf;
  int32_t has_incumbent;
  int32_t has_solution;
  int64_t nodes_left;
  int32_t lp_status;
  int32_t branch_var;  // -1 none
  int64_t parent_id;   // -1 none
  int64_t depth;
  char direction;      // 'N' none
  double *values;
};

// Cut type and count of 30 counters: the sum of the positive counters;
// type -2 when none is positive, the index of the only positive one, -1
// when several are.
void mipnodelog_reduce_cuts(const int32_t *counters, int32_t *type, int32_t *count);

// Formats one node line into buffer (at least 256 bytes plus the name
// room of the detailed columns, 320 bytes in all), without printing.
void mipnodelog_format(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                       int64_t nodes_left, double objective, double bound, double best_integer, int32_t lp_status,
                       int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense, int32_t cut_type,
                       int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent, int32_t counts_as_node,
                       char *buffer, size_t size);
// Formats the line, prints it to the results channel and flushes the
// results and log channels.
void mipnodelog_formatline(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                           int64_t nodes_left, double objective, double bound, double best_integer,
                           int32_t lp_status, int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense,
                           int32_t cut_type, int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent,
                           int32_t counts_as_node);
// The cut line of one cut type (or -1 for several) and count.
void mipnodelog_format_cutline(int32_t cut_type, int64_t cut_count, char *buffer, size_t size);
void mipnodelog_cutline(ZLVENV *env, int32_t cut_type, int64_t cut_count);
// "Found incumbent of value ... after ... sec. (... ticks)".
void mipnodelog_found_incumbent(ZLVENV *env, double seconds, double ticks, int32_t sense, double value);
