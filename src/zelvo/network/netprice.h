// Pricing of the network simplex: the entering-arc choice by partial
// pricing, multiple partial pricing or a candidate list kept by partial
// quicksort. Each rule scans the arcs in interleaved groups, remembers
// where it stopped and returns the most attractive candidate it found.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct DetClock;

struct NetPriceEntry {
  int32_t arc;
  double value;
};

struct NetPricer {
  int (*init)(ZLVENV *env, NetPricer *p, ZLVNET *net, double tolerance);
  int32_t (*select)(NetPricer *p, ZLVNET *net, double *value, DetClock *clock);
  void (*free)(ZLVENV *env, NetPricer *p);
  void (*set_tolerance)(NetPricer *p, double tolerance);
  // Multiple partial pricing: arc list.
  int32_t *list;
  int32_t list_count;
  int32_t list_capacity;
  // Candidate list: entries.
  NetPriceEntry *entries;
  int32_t entry_count;
  int32_t entry_capacity;
  int32_t block;  // K
  int32_t next_group;
  int32_t groups;  // G
  int32_t num_arcs;
  double tolerance;
};

NetPricer *netprice_partial_new(ZLVENV *env, int *status);
NetPricer *netprice_multi_new(ZLVENV *env, int *status);
NetPricer *netprice_list_new(ZLVENV *env, int *status);
// The rule of ZLV_PARAM_NETPPRIIND: 1 partial, 2 multiple partial, else
// the candidate list.
NetPricer *netprice_new(ZLVENV *env, int32_t rule, int *status);
// Calls the free operation and releases the record.
void netprice_destroy(ZLVENV *env, NetPricer **p);
