// Solving an LP network-first: the network rows are extracted and solved
// by the network simplex, whose basis starts the primal or dual simplex on
// the whole problem. Also the network found in an LP written as a file.
#pragma once

#include "zelvo.h"

struct TimerRecord;

// Method letters 'd', 'D', 't', 'T' or 2: dual; 'p', 'P', 'o', 'O' or 1:
// primal; else 1292.
int netmain_opt(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int method);
// The network phase: extraction, network simplex, basis into the problem
// and the report lines; *netstat gets the network's status code or 0.
int netmain_report(ZLVENV *env, ZLVLP *lp, int *netstat);
// Replaces the network's content by the network found in the problem;
// the maps, when wanted, give each arc's column and each node's row.
int net_extract(ZLVENV *env, ZLVNET *net, ZLVLP *lp, int *arc_map, int *node_map);
// Writes the network embedded in an LP as an MPS file, onto the device
// when one is given.
int net_embwrite(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVIODEV *device);
