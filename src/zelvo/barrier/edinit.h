// The Cholesky engine: set-up of panels, update lists and the task table on
// an analysed sparse factor, and the numeric LDL' factorisation driver that
// runs the panel workers on the environment's thread team.
#pragma once
#include <pthread.h>

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/zeit.h"

struct BarrierModel;
struct BarrierProblem;
struct SparseFactor;
struct DenseColumns;
struct OocStore;
struct DetClock;

struct FactorRequest {
  BarrierModel *model = nullptr;
  SparseFactor *factor = nullptr;
  void *qdata = nullptr;     // Q column assembly (quadratic objective)
  double aux = 1.0;
  void *conedata = nullptr;  // cone column assembly
  void *qcdata = nullptr;    // column assembly of a quadratic constraint's Q
};

constexpr int32_t kProdWork = 6272;

// Below this much work (factor entries times vectors) a solve costs less
// than waking the team for it.
constexpr int64_t kTeamMinWork = int64_t(1) << 18;

struct CholeskyEngine {
  ZLVENV *env;
  FactorRequest *call;
  BarrierProblem *problem;
  int32_t kernelopts;
  int32_t workers;
  int32_t index;
  int64_t maxblock;
  int32_t order;
  int32_t *supermap, *panelmap, *colcount;
  int64_t *colstart;
  int32_t **colrows;
  double *lval, *pivots, *diag;
  int64_t lnz;
  double flops;
  double formflops;
  TimerRecord setuptimer;
  TimerRecord itertimer;
  int32_t panelwidth;
  int64_t *updbeg;
  int32_t *updsrc, *updpos;
  int32_t *idxmap;
  double *work;
  double *conework;
  double *prodwork;
  int32_t *posmap;
  int32_t colfirst, colend;
  int32_t rowfirst, rowend;
  int32_t ntasks;
  int32_t *taskbeg, *taskend;
  int32_t *nexttask;
  int32_t *resumecol;
  int64_t *resumepos;
  int32_t *taskstate;
  int32_t *done;
  int32_t runworkers;
  DetClock *clock;
  DetClock *callerclock;
  MtTask *jobs;
  pthread_mutex_t *mutex;
  pthread_spinlock_t *spin;
  int32_t lockmode;
  int64_t *taskwork;
  int32_t *ticked;
  OocStore *store;
  int32_t nneg, nunres, nzero;
  double *ratioout;
  double minpivot;
  int32_t status;
  double *solvevec, *solvevec2;
  int64_t worksize;
  int32_t densefactor;  // the factor carries extra dense-column rows
  int32_t runopts;      // kernel options of the factorisation under way
  int32_t guarded;      // guarded panel factorisation (Q and cone factors)
  double sigma;         // shift of the guarded variant's diagonal
  int32_t kernelchoice; // rectangle kernel choice of the factorisation under way
  DetClock *commit;     // where committed task ticks go (raw units)
  int64_t teammin;      // least solve work run on the team (kTeamMinWork)
};

int edinit_factor_setup(ZLVENV *env, BarrierProblem *problem, SparseFactor *f, DenseColumns *dense,
                        int32_t workers);

// The supernode plan of a cone model's factor, read by the cone assembly:
// per panel (the factorisation's unit) the runs of each matrix column and
// of each cone row pattern that fall in the panel's own rows, and the dense
// groups whose contributions below a panel are one dense product.
struct ConePlan {
  int32_t order = 0;
  int32_t npanels = 0;
  int32_t widest = 0;          // columns of the widest panel
  int32_t *panelof = nullptr;  // per factor column: its panel
  // Column segments of panel P: colsegbeg[P] .. colsegbeg[P+1]-1, each a
  // column and the run [first, end) of its entries in the column-wise
  // arrays.
  int64_t *colsegbeg = nullptr;
  int32_t *colsegcol = nullptr;
  int64_t *colsegfirst = nullptr, *colsegend = nullptr;
  // Cone segments likewise: a cone and the run [first, end) of its row
  // pattern (positions in the pattern arrays the plan was built from).
  int64_t *conesegbeg = nullptr;
  int32_t *conesegcone = nullptr;
  int64_t *conesegfirst = nullptr, *conesegend = nullptr;
  // Dense column group: columns with more than 0.4 x order entries; their
  // unscaled values by factor row (row r at r * ndcol).
  int32_t ndcol = 0;
  int32_t *dcolidx = nullptr;  // per column: index in the group or -1
  double *dcolpanel = nullptr;
  // Dense cone group: cones whose pattern is longer than 0.4 x order; the
  // panel of their row vectors is written with the vectors (row r at
  // r * ndcone).
  int32_t ndcone = 0;
  int32_t ncones = 0;
  int32_t *dconeidx = nullptr;  // per cone: index in the group or -1
  double *dconepanel = nullptr;
  // Half the sum of the squared entry counts of the columns and patterns.
  double assemblywork = 0.0;
  // Per-worker areas (only with a dense group): the gathered group rows
  // (gatherlen doubles), then the scaled panel and the kernels' packing.
  int32_t areaworkers = 0;
  int64_t gatherlen = 0, arealen = 0;
  double *area = nullptr;
};

// Builds the plan of f's panels (f->panelmap) for problem bp in factor row
// order and the cone patterns given (ncones patterns, patbeg/patrow;
// skip, when not null, leaves out the cones whose flag is set), replacing
// f's plan, and points each engine worker at its area. colskip, when not
// null, leaves out the columns whose flag is nonzero (dense columns carried
// apart) and keeps both dense groups empty. 0 or 1001.
int edinit_cone_setup(ZLVENV *env, SparseFactor *f, const BarrierProblem *bp, int32_t ncones,
                      const int64_t *patbeg, const int32_t *patrow, const char *skip,
                      const int32_t *colskip = nullptr);
// The same plan for any panel map (panelmap: the panel's last column at
// its first, the first column elsewhere) with areas for `workers`.
int edinit_coneplan_build(ZLVENV *env, int32_t order, const int32_t *panelmap,
                          const BarrierProblem *bp, int32_t ncones, const int64_t *patbeg,
                          const int32_t *patrow, const char *skip, int32_t workers,
                          ConePlan **out, const int32_t *colskip = nullptr);
void edinit_coneplan_free(ZLVENV *env, ConePlan **slot);
// The leading dimension of a group panel of g members: rounded up to four
// above 27 when the kernel options (opts) take the library's dense
// routines, which read aligned rows.
inline int32_t edinit_cone_ld(int32_t g, int32_t opts) { return g > 27 && (opts & 2) ? (g + 3) & ~3 : g; }
void edinit_factor_free(ZLVENV *env, CholeskyEngine **slot);
int edinit_factor(FactorRequest *req, DetClock *caller);

// Engine locks of one parallel phase (bit of lockmode: spin lock when set).
void edinit_lock(CholeskyEngine *e, int bit);
void edinit_unlock(CholeskyEngine *e, int bit);
// Runs the job table on the team, or one job after another on the calling
// thread when the team cannot take it or the work (factor entries times
// vectors for a solve) is below the engine's teammin. Either way the tasks
// commit their ticks in task order: the same results, and ticks that differ
// only by the team's lock steps (the choice depends on the factor alone, so
// a run repeats its ticks).
void edinit_run_jobs(CholeskyEngine *e, ZLVENV *env, int64_t work);
