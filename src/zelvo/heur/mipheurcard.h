// Cardinality constraints ("at most k of these quantities are nonzero",
// written with one binary per quantity and a row over the binaries):
// detection of the big-M and the special-ordered-set forms, the set record
// of a problem with its copy and release, protection of the columns from
// presolve, and the cardinality local search (heuristic code 48), which
// swaps value columns in and out of the supports and evaluates each choice
// on a reduced problem.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct CardinalitySet;
struct SosData;
struct MipData;
struct MipRunContext;
struct MipNode;
struct HeurCall;

// A growable int32 list.
struct CardIntList {
  int32_t count;
  int32_t capacity;
  int32_t *data;
};

// One constraint: position i of xcols, zcols and wcols belong together.
struct CardinalityConstraint {
  CardIntList xcols;  // value columns
  CardIntList zcols;  // binaries of the cardinality row, in row order
  CardIntList wcols;  // complements (special-ordered-set form only)
  CardIntList extra;  // empty after detection; copied with the record
  int32_t limit;
};

// The set record of a problem (load.h's CardinalitySet): count, capacity
// and the array of constraint pointers.
CardinalityConstraint **cardset_items(const CardinalitySet *set);

// 1 when limit > 0 and both zcols and xcols hold at least limit entries.
int isgood(const CardinalityConstraint *c);

// Finds the constraints of lp once (nothing when lp already has a set, its
// detection-off flag is set or hidden parameter 2235 is negative) and
// protects their columns in lp's presolve record. Always 0.
int ZLVPfindcardconstraints(ZLVENV *env, ZLVLP *lp, const SosData *sos);
void get_bigm_cardinality_constraints(ZLVENV *env, ZLVLP *lp, CardinalitySet *set);
void get_sos_cardinality_constraints(ZLVENV *env, ZLVLP *lp, const SosData *sos, CardinalitySet *set);
int protect_cardinality_variables(ZLVENV *env, ZLVLP *lp, const CardinalitySet *set);

// Appends copies of the source's constraints to dst (created empty by the
// caller): 0 or 1001.
int ZLVPcopycardset(ZLVENV *env, const CardinalitySet *src, CardinalitySet *dst);
// Frees the constraints, the array and the record; clears the pointer.
void mipheurcard_free_set(ZLVENV *env, CardinalitySet **set);

// The detection-off flag of a problem (read and written through its owner).
int32_t mipheurcard_detection_off(const ZLVLP *lp);

// The cardinality local search. original: the problem lp was derived
// from (null: the problem a presolved lp was made from, else lp). Offers an improving point, checked on
// lp, with source 64.
int ZLVPcardlocalsearch(ZLVENV *env, ZLVLP *original, ZLVLP *lp, ZLVLP *nodelp, MipData *mipdata,
                        MipRunContext *run, MipNode *node, int *found, double *objective, int32_t slot, int64_t a,
                        int64_t b);
// Builds and solves the reduced problem of the supports (one array of
// `limit` value columns per constraint): *value its objective plus lp's
// offset (sense x 1e75 plus offset without a solution), x (lp's columns)
// zero outside the kept columns.
int evaluate_reduced_problem(ZLVENV *env, ZLVLP *lp, ZLVLP *lp2, const CardinalitySet *set,
                             int32_t *const *supports, double *value, double *x);

// Code 48 of the dispatcher.
int mipheurcard_code48(const HeurCall *call, int *found, double *objective);

// The process-wide run counter and last incumbent value (tests reset
// them between cases).
void mipheurcard_reset_counters();
int32_t mipheurcard_run_count();
// Reduced problems evaluated in the process so far.
int64_t mipheurcard_evaluations();
