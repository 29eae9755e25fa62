// Not-equal structure: pairs of columns that a binary forces apart through
// big-M rows (p - q >= d - M z and q - p >= d - M (1 - z)), and the greedy
// cover of the resulting graph by cliques of pairwise different columns
// (all-different sets) with the smallest and largest separation of each.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CliqueTable;

// One detected pair: p < q, established by binary z, |p - q| >= separation.
struct NeqEdge {
  int32_t p;
  int32_t q;
  int32_t z;
  double separation;
};

// A candidate clique: members ascending, each stored as column + 1.
struct NeqClique {
  double minsep;
  double maxsep;
  int32_t *members;
  int32_t size;
};

// Detects the pairs of the problem's search state and covers them with
// cliques of at least three columns. The three outputs are null on entry
// and stay null without MIP data, search state, row copy or pairs;
// otherwise the caller owns the table (kind 3, literals column + 1; empty
// when no clique has three columns) and the two per-clique arrays. 0 or
// 1001.
int zlvneq_detect(ZLVENV *env, ZLVLP *lp, CliqueTable **cliques_out, double **minsep_out, double **maxsep_out);

// Clique cover of the sorted, deduplicated edges over n columns; the
// table holds no clique when none of three or more columns exists. 0,
// 1001 (every partial result freed) or 1003 (an edge names no column).
int zlvneq_build_cliques(ZLVENV *env, int32_t n, const NeqEdge *edges, int64_t edge_count, CliqueTable **cliques_out,
                         double **minsep_out, double **maxsep_out);

// p ascending, then q ascending, then separation descending.
int zlvneq_edge_compare(const void *a, const void *b);
// Records of NeqClique pointers: size ascending, then the member bytes.
int zlvneq_clique_compare(const void *a, const void *b);

// The all-different sets of the problem: the cliques of the detection with
// their smallest separation as gap and their largest as second value.
int zlvneq_find_alldiff(ZLVENV *env, ZLVLP *lp, CliqueTable **sets_out, double **gaps_out, double **second_out);
