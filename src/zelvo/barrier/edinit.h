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
