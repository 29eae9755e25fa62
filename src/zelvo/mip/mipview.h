// A flat record of borrowed pointers into a problem and its search state
// for heuristics, probing, conflict analysis and node propagation; it owns
// nothing and stays valid while neither changes.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipSearchState;
struct MipIncumbentStore;
struct IndicatorSet;

struct MipProblemView {
  int32_t rows;
  int32_t cols;
  // Column-wise matrix of the LP data.
  const int64_t *matbeg;
  const int64_t *matend;
  const int32_t *matind;
  const double *matval;
  // Row-wise propagation matrix of the state.
  const void *prop_rowbeg;
  const void *prop_rowend;
  const void *prop_rowind;
  const void *prop_rowval;
  // Node-propagation column structure.
  const int64_t *nodeprop_colbeg;
  const void *nodeprop_colind;
  const void *nodeprop_colval;
  int32_t empty_structure;  // the column structure exists with no entry
  // Conflict triple: all set or all null.
  void *conflict_worker;
  void *conflict_pool;
  void *conflict_aux;
  void *gublinks;
  void *rowclasses;
  void *rowclass_summary;
  // Special ordered sets of the LP data.
  int32_t sos_count;
  const char *sos_types;
  const int64_t *sos_begins;
  const int32_t *sos_members;
  // Per-column SOS index of the propagation data.
  const void *prop_sosbeg;
  const void *prop_sosind;
  // Indicator constraints of the LP data (null set and count 0 when none).
  int32_t ind_count;
  const IndicatorSet *indicators;
  void *value3;
  const double *rhs;
  void *qconstraints;
  void *cones;
  const double *obj;
  double objsense;
  double obj_constant;
  int32_t objrow_len;
  const void *objrow_ind;
  const void *objrow_val;
  double objterm_range;
  double lower_sentinel;  // -1e75
  double upper_sentinel;  // 1e75
  int32_t zero_int;
  // Quadratic objective: Q's column starts, counts, row indices, values and
  // diagonal, its quadratic column count and list (null and 0 without one;
  // qflag 1 when the problem is not a QP).
  const void *q[5];
  int32_t qint;
  int32_t qflag;
  const void *qextra;
  const char *ctypes;
  const char *search_ctypes;
  const char *ext_ctypes;
  const double *lattice;  // the lattice's (scale, offset) pairs
  const void *rowvalues;
  const void *rowvalues2;  // rowvalues when the state has no second array
  void *value1;
  void *value2;
  void *value4;  // only when it points to a non-null pointer
  MipIncumbentStore *incumbent;
  void *cliques;
  void *implications;
  int64_t user[6];
};

// Fills the view; cannot fail. workerrecord is the worker's conflict
// record (null when none).
void mipsoln_problemview(MipProblemView *view, ZLVLP *lp, MipSearchState *state, void *workerrecord,
                         void *value1, void *value2, void *value3, void *value4);
// Frees the state's two cut pools and three cut lists.
void mipsoln_freecuts(ZLVENV *env, MipSearchState *state);
