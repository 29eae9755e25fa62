// Clique presolve of a presolve state, run by the MIP presolve: clique
// rows become cliques of the MIP clique table, which are extended and
// applied, and the rows are written again from their cliques.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct CliqueTable;

// Clique presolve of the problem's presolve state: set-packing and
// set-partitioning rows over binary columns become cliques, which are
// extended and whose implied fixings are applied; every clique row is then
// written from its clique. 0, 1001, 1117 (a binary column proved
// infeasible), 1012 (the rebuilt matrix would overflow) or a called
// operation's status.
int precl_presolve(ZLVENV *env, ZLVLP *lp);
// The steps after the table is built: row_clique gives each row's slot (-1
// none), lower and upper are copies of the state's bounds that the
// extension tightens.
int precl_apply_cliques(ZLVENV *env, ZLVLP *lp, CliqueTable *table, int32_t *row_clique,
                        double *lower, double *upper, double ratio);
