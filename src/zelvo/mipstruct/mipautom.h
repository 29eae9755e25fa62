// Symmetry detection of mixed-integer models: the coloured graph of a
// model, ordered partitions with equitable refinement, the automorphism
// search by individualisation and refinement with orbit pruning, the
// generator store that turns involutions into block structures, the
// detection entries and the symmetric fixing of the root.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "zelvo.h"
#include "zelvo/mipstruct/mipsymm.h"
#include "zelvo/runtime/zeit.h"

struct DetClock;
struct MipSearchState;
struct SosData;
struct IndicatorSet;
struct PresolveState;

// Vertex-coloured undirected graph: columns 0..c-1, rows c..c+r-1, special
// ordered sets, indicator constraints, then auxiliary (coefficient, set hub
// and position, indicator hub) vertices.
struct SymmetryGraph {
  int64_t nvert;
  int64_t nedges;
  int64_t nisolated;
  int64_t *adj;        // 2 * nedges neighbours, vertex by vertex
  int64_t *adjstart;   // nvert + 1 entries; one block with adj
  int64_t *colour;
  int64_t ncolours;
  int32_t ncolvert;
  int32_t nrowvert;
  int64_t *checkperm;  // full-check permutation, allocated on first use
  int32_t *checkmark;  // in the block of checkperm
};

// Model data the graph is built from. The row-wise arrays may be null
// (column mode); a column with count 0 or less is absent, as is a row with
// a negative count in row mode.
struct SymmGraphInput {
  int32_t ncols, nrows;
  const int64_t *matbeg, *matend;
  const int32_t *matind;
  const double *matval;
  const int32_t *matcnt;
  const char *types;  // null: all 'C'
  const double *obj, *lb, *ub, *rhs;
  const char *sense;
  const int64_t *rbeg, *rend;
  const int32_t *rind;
  const double *rval;
  const int32_t *rcnt;
  const SosData *sos;
  const IndicatorSet *ind;  // null: none
};

// 0 (graph stored, or none when there is nothing to do), -1 (declined: no
// symmetry worth a search) or 1001.
int mipautom_build_graph(ZLVENV *env, const SymmGraphInput *in, double fraction, SymmetryGraph **out);
void mipautom_graph_free(ZLVENV *env, SymmetryGraph **g);
// Attribute splits of the column colouring over sub-groups (ranges of the
// column list of one colour); by_key reads the values by list position and
// reorders them with the list, by_attribute gathers attr[j] through the
// list. Both return the sub-groups left for the next split.
std::vector<std::pair<int64_t, int64_t>> mipautom_split_by_key(const std::vector<std::pair<int64_t, int64_t>> &groups,
                                                               int32_t *list, double *vals, int64_t *colour,
                                                               int64_t *next, DetClock *clock);
std::vector<std::pair<int64_t, int64_t>> mipautom_split_by_attribute(
    const std::vector<std::pair<int64_t, int64_t>> &groups, int32_t *list, int64_t m, const double *attr,
    int64_t *colour, int64_t *next, DetClock *clock);
// A fresh copy of the column types ('C' without), with continuous members
// of special ordered sets and continuous linked columns of indicator
// constraints marked 'D'; null with *status 1001.
char *mipautom_mark_column_types(ZLVENV *env, int32_t n, const char *types, const SosData *sos,
                                 const IndicatorSet *ind, int *status);
// Whether indicator constraint q takes part in the graph: not removed, and
// both of its columns within 0..ncols-1.
bool mipautom_indicator_live(const IndicatorSet *ind, int32_t q, int32_t ncols);

// ---- Search workspace ------------------------------------------------------
struct SymmCell {
  int64_t start;
  int64_t size;
  int32_t count;
  SymmCell *next;
};

struct SymmLevel {
  int64_t queue_pos;
  int64_t log_top;
  int64_t target;       // start of the target cell; n marks a leaf
  int64_t *cand;
  int64_t cand_cap;
  int64_t cursor;
  int64_t ncand;
  int64_t first;
};

struct SymmetrySearch {
  ZLVENV *env;
  int32_t level_param;   // ZLV_PARAM_SYMMETRY
  int32_t verbose;
  int64_t progress_lines;
  int64_t n;
  int64_t nisolated;
  int64_t fp_level;      // first-path level
  int64_t level;         // current level, -1 during the initial refinement
  SymmLevel **levels;    // n + 1 slots
  SymmetryGraph *graph;
  // partition
  int64_t *order;        // vertex at each position
  int64_t *pos;          // position of each vertex
  SymmCell **cellof;     // cell covering each position
  SymmCell *pool;        // pool_size records
  int64_t pool_size;     // n + 1 + adjacency entries: a refinement step
                         // holds at most one new fragment per entry it reads
  SymmCell *freelist;    // released records
  int64_t pool_used;     // records taken from the pool so far
  int64_t ncells;
  // splitter queue
  int64_t *qitems;       // a complemented entry marks a splitter that split nothing
  int32_t *inqueue;      // per position (normal mode)
  int64_t qhead, qcount;
  int64_t qnonsplit;
  int64_t qreplay;       // n in normal mode; the first path's length after the first leaf
  int32_t qmode;         // 0 normal, 1 replay
  // split log
  int64_t *log_start, *log_size;
  int64_t log_top;
  // work arrays
  int64_t *splitter_copy;
  int64_t *leaf_order, *leaf_pos;  // first leaf
  int32_t *counter;                // per-position counters of check mode (zero at rest)
  int32_t gencount;                // 0 before the first leaf
  int64_t *orbit_parent;
  int32_t *orbit_size;
  int32_t col_merges, row_merges;
  int64_t nbase;
  int64_t *base;
  int32_t *base_orbit;
  int64_t *cycles;        // 2n entries
  // candidate mapping: first-leaf vertex at a position to the vertex now there
  int64_t *perm;          // identity at rest
  int32_t *tmark;         // per vertex: in the touched list
  int64_t *touched;       // touched first-leaf vertices
  int64_t ntouched;
  int32_t *vmark;         // per vertex scratch of the checks (zero at rest)
  // target selector
  int32_t sel_mode;       // 0 any; 1 non-continuous columns; 4 those first; 5 any column after 4
  int64_t sel_end;
  int64_t sel_resume;
  int32_t ncolvert, nrowvert, nrows;
  GeneratorList *genlist;
  const char *types;
  int32_t mode;           // 0 folding, 1 MIP, 3 presolve
  int32_t *orbit_map;     // mode 3: per column and row-side vertex
  int64_t mark_level;
  int32_t orbit_map_saved;
  int64_t nodes;           // passes through the search loop
  std::vector<SymmCell *> tlist, chain, live;
  GeneratorList *fulllist;  // optional: every recorded permutation over all vertices
  TimerRecord timer;        // running while the display is on
  int32_t timer_on;
};

SymmetrySearch *mipautom_search_new(ZLVENV *env, SymmetryGraph *g, int32_t nrows, const char *types, int32_t mode);
void mipautom_search_free(ZLVENV *env, SymmetrySearch **s);
// Initial colour partition refined to an equitable one: 0, or -1 when more
// cells than the limit arose.
int mipautom_initial_partition(SymmetrySearch *s, const int64_t *colours, int64_t limit, DetClock *clock);
// With check set the splits are compared with the first leaf: 1 on a
// conflict. 0 when the queue is exhausted, -1 past the cell limit.
int mipautom_refine(SymmetrySearch *s, int check, int64_t limit, DetClock *clock);
// One splitter of the refinement: every cell is split by the number of
// neighbours its vertices have in the singleton at position p, or in the
// block start .. start+size-1. A splitter that split nothing has its queue
// entry complemented (normal mode). True on a conflict (check mode).
bool mipautom_split_by_vertex(SymmetrySearch *s, int check, int64_t p, DetClock *clock);
bool mipautom_split_by_cell(SymmetrySearch *s, int check, int64_t size, int64_t start, DetClock *clock);
int mipautom_individualize(SymmetrySearch *s, int64_t v, int check, DetClock *clock);
void mipautom_undo_level(SymmetrySearch *s, DetClock *clock);
int64_t mipautom_orbit_find(SymmetrySearch *s, int64_t v, DetClock *clock);
// Unites the orbits along every cycle of the list (each closed by its first
// vertex again) and sets the base orbit size of level.
void mipautom_orbit_merge(SymmetrySearch *s, int64_t level, int64_t count, const int64_t *cycles, DetClock *clock);
// Start of the next target cell from the selector's resume index, or n when
// none is left.
int64_t mipautom_choose_target(SymmetrySearch *s, DetClock *clock);
// 0 when the candidate mapping is consistent on the touched vertices, else 1.
int mipautom_verify_touched(SymmetrySearch *s, DetClock *clock);
// The candidate mapping's cycles into the cycle buffer; the entry count.
int64_t mipautom_extract_cycles(SymmetrySearch *s, DetClock *clock);
// Descent step at the current level: 0 with a target cell, 1 when the
// level was a leaf and has been dealt with, or 1001.
int mipautom_descend(SymmetrySearch *s, DetClock *clock);
// Runs the search from a prepared workspace: 0, a termination status or 1001.
int mipautom_search(ZLVENV *env, SymmetrySearch *s, int64_t budget);
// Prepares and runs the search; prints the group order when verbose.
int mipautom_report(ZLVENV *env, SymmetrySearch *s, const int64_t *colours, int64_t budget);
// Decimal logarithm of the group order found by the last search.
double mipautom_group_log10(const SymmetrySearch *s);
// 0 when the cycle list is an automorphism of g, else the entry count is
// set to 0; 1001 when the check arrays cannot be allocated.
int mipautom_verify_full(ZLVENV *env, SymmetryGraph *g, int64_t *count, const int64_t *cycles);
int mipautom_genlist_init(ZLVENV *env, GeneratorList *list, int32_t ncolvert, int32_t nrowvert, int64_t capacity);
int mipautom_genlist_add(ZLVENV *env, GeneratorList *list, int64_t count, const int64_t *entries);

// ---- Generator store -----------------------------------------------------------
// Turns the involutions among the generators (and those derived from pairs
// of them) into block chains and installs the problem's SymmetryRecord.
int mipautom_store_generators(ZLVENV *env, GeneratorList *list, ZLVLP *lp);
int mipautom_store_saved_generators(ZLVENV *env, GeneratorList *list, ZLVLP *lp);
// Hands the generators of list to the store for lp; a search workspace
// given has its splitter queue reset (empty, normal mode). The store's
// status.
int mipautom_handover_generators(ZLVENV *env, GeneratorList *list, ZLVLP *lp, SymmetrySearch *s);

// ---- Entries ----------------------------------------------------------------------
// Symmetry detection of a MIP (state may be null): status mapped to the
// MIP twins; the record lands in the problem's MIP data.
int mipautom_detect(ZLVENV *env, ZLVLP *lp, MipSearchState *state);
// Runs the search of the given mode on a built graph; the column cycles
// of the generators go to list, every moved vertex's cycles to full (both
// optional, initialised here).
int mipautom_search_graph(ZLVENV *env, SymmetryGraph *g, int32_t nrows, const char *types, int32_t mode,
                          int32_t verbose, GeneratorList *list, GeneratorList *full, int64_t budget,
                          double *log10order);
// Detection that reads only the given arrays (the entry of the MIP driver
// and of tests): the same pipeline on explicit data, the generators kept in
// list (which the caller owns) and the group's log10 order in *log10order.
int mipautom_detect_data(ZLVENV *env, const SymmGraphInput *in, int32_t verbose, GeneratorList *list,
                         double *log10order);

// Detection of MIP presolve on the given model data (the presolve
// problem's arrays and bounds; state may be null): the generators go to
// list (initialised here), the orbits of the columns saved after the
// integer-first phase join classes in orbits, and the optional outputs get
// each row's representative (its own index when no orbits were saved), each
// row's and column's root in the final orbits. 0, 1001, 1123 (time limit),
// 1124 (tick limit) or another termination status.
int mipautom_detect_presolve(ZLVENV *env, const SymmGraphInput *in, MipSearchState *state, GeneratorList *list,
                             OrbitClassRecord *orbits, int32_t *rowrep, int32_t *rowroot, int32_t *colroot,
                             int64_t budget);

// Classes of the coarsest equitable partition for LP folding, on the given
// model data: colmap[j] the smallest column of j's class, rowmap[i] the
// smallest row of i's class (caller-owned arrays); *done is 1 when the maps
// are valid, 0 when folding is off (ZLV_PARAM_FOLDING 0) or the classes
// would be nearly all singletons. algorithm is the LP algorithm code of the
// run (4: barrier). 0 or 1001.
int mipautom_detect_lp(ZLVENV *env, const SymmGraphInput *in, int32_t algorithm, int32_t *colmap, int32_t *rowmap,
                       int32_t *done);

// The same on an LP's presolve state: the classes of its live rows and
// columns become the state's row and column orbit maps (each entry the
// first member of its class, in the state's numbering) and *folded is set
// when some class has more than one member. A ranged row leaves the state
// without classes. The bound arrays are not read: the classes respect the
// state's own bounds. 0 or 1001.
int mipautom_detect_lp(ZLVENV *env, PresolveState *ps, int32_t method, const double *lower, const double *upper,
                       int32_t *folded);

// ---- Presolve services -------------------------------------------------------------
// Identity on t points, then every cycle's successor map (entries outside
// 0..t-1 are ignored); work (optional) grows by the entries read.
void mipautom_cycles_to_perm(int32_t t, int64_t count, const int64_t *entries, int64_t *perm, uint64_t *work);
// Stabiliser chain of the group generated by the *ngens permutations of t
// points (taken over and freed, *ngens set to 0) for the base 0..t-1: row i,
// entry x of table (t rows of t null references) receives a permutation
// mapping i to x for every x in the basic orbit of i. 0 or 1001. The work
// is bounded by the callers' guards on t and the generator count (the full
// symmetric group on 100 points takes about 10,000 ticks).
int mipautom_schreier_sims(ZLVENV *env, int32_t t, int32_t *ngens, int64_t ***gens, int64_t ***table,
                           DetClock *clock);
void mipautom_free_transversals(ZLVENV *env, int32_t t, int64_t ****table);
// Pairs (a, b) of interchangeable continuous columns of widest range for
// the rows x_a - x_b >= 0: none with more than 100 generators, no such
// range above 1e-10, 5 or fewer or more than 100 such columns, a group
// order below 1000 or no more pairs than columns. *pairs (2 entries a pair)
// is the caller's. 0 or 1001.
int mipautom_continuous_order_pairs(ZLVENV *env, const char *ctype, const double *lb, const double *ub,
                                    const GeneratorList *list, int32_t *npairs, int32_t **pairs);
// Records, for every flagged column from the last to the first, each
// further member of its orbit class as equal to the member before it.
struct AggForest;
void mipautom_aggregate_orbits(ZLVENV *env, const OrbitClassRecord *orbits, AggForest *forest, const char *ctype,
                               double *lb, double *ub);

// Rewrites the generators in the numbering of the state's presolved
// problem: a cycle naming a column the presolved problem lacks goes, a
// generator left with no cycle goes (its array freed). 0.
int mipautom_map_generators(ZLVENV *env, const PresolveState *ps, GeneratorList *list);

// ---- Symmetric fixing ----------------------------------------------------------------
// Fixes, per block structure whose blocks still carry equal bounds, the
// columns that rows over all blocks force to a bound; lb/ub are the bounds
// to tighten in place (columns only). x (optional) orders the blocks by the
// LP values. *nfixed (optional) counts the fixings. 0 or 1001.
// The linking rows' activities are summed over rows (row-wise copy, given:
// only those rows are read) or over every column (null).
struct SymmRowCopy {
  const int64_t *beg, *end;  // per row: its entries beg[i] .. end[i]-1
  const int32_t *ind;        // entries on other than column indices (slacks) are passed over
  const double *val;
};
int mipautom_apply_bounds(ZLVENV *env, ZLVLP *lp, const SymmetryRecord *rec, double *lb, double *ub,
                          const double *x, const double *pcdown, const double *pcup, int64_t *nfixed,
                          const SymmRowCopy *rowcopy = nullptr);
// The root form: tightens the search state's global bounds and, with LP
// values and at least one fixing, installs them into the node LP.
int mipautom_apply(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const SymmetryRecord *rec, const double *x,
                   ZLVLP *node_lp);
// The root's symmetry step: detection once per search (hidden 2112 set,
// ZLV_PARAM_REDUCE 3, ZLV_PARAM_SYMMETRY -1 or at least 2, no record yet,
// no lazy constraints), then symmetric fixing of the global bounds with
// ZLV_PARAM_SYMMETRY 4 when the node LP has an optimal basis and bit 4 of
// the reduction mask is clear (hidden 2200; hidden 1506 with the basic
// reduction bits for a problem with a usable Benders partition). x is the
// node LP's solution.
int mipautom_root_step(ZLVENV *env, ZLVLP *lp, MipSearchState *state, const double *x, ZLVLP *node_lp, int lazy);

// Whether something besides the rows may reject points (lazy constraints
// stored on either problem or given by a callback, an incumbent callback,
// a generic callback in the candidate context): a symmetry of the rows is
// then no symmetry of the problem solved, and none is looked for.
struct MipWorkerContext;
int mipautom_rows_incomplete(const ZLVLP *user, const ZLVLP *lp, const MipWorkerContext *w);
double mipautom_fix_up_activity(int32_t j, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                                const double *val, const int32_t *relevant, double d, double *minact,
                                double *maxact, DetClock *clock);
double mipautom_fix_down_activity(int32_t j, const int64_t *beg, const int32_t *cnt, const int32_t *ind,
                                  const double *val, const int32_t *relevant, double d, double *minact,
                                  double *maxact, DetClock *clock);
