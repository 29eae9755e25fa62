// Working records of the barrier optimiser and the sparse symmetric factor
// the Cholesky engine works on, with their constructors and destructors.
// Every constructor leaves each field valid or null, so the owner's
// destructor can free a partly built record.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/barrier/barooc.h"

struct CholeskyEngine;
struct ConePlan;
struct SocpWork;

struct BarrierRowCopy {
  int64_t *rowbeg = nullptr;  // m+1
  int32_t *rowcol = nullptr;  // nnz
  int64_t *rowpos = nullptr;  // nnz
  double *rowval = nullptr;   // nnz
  int32_t *rowunit = nullptr; // m
  // 1 when every column lists its rows in ascending order, so that a sweep
  // over the rows adds a column's terms in the order of its own list.
  int32_t colsorted = 0;
};

struct BarrierProblem {
  int32_t rows = 0;
  int32_t objsense = 0;
  double objoffset = 0.0;
  double *obj = nullptr;       // shared
  double *rhs = nullptr;       // shared
  char *sense = nullptr;       // shared
  int64_t *colbeg = nullptr;   // shared
  int32_t *colcnt = nullptr;   // shared
  int32_t *rowind = nullptr;   // shared
  double *colval = nullptr;    // shared
  double *lb = nullptr;        // shared
  double *ub = nullptr;        // shared
  double *qobj = nullptr;      // shared, diagonal of Q or null
  int32_t cols = 0;
  int32_t ncols = 0;
  int64_t *colend = nullptr;   // shared
  int64_t nnz = 0;
  int32_t *unitcol = nullptr;  // n, owned
  int32_t boundflags = 0;      // bit 0: finite upper bounds, bit 1: nonzero lower bounds
  int32_t hasdense = 0;        // 1 when dense columns were found
  int32_t ninequal = 0;
  int32_t ninequal2 = 0;
  int32_t nlbnonzero = 0;
  int32_t nlbfinite = 0;
  int32_t nubfinite = 0;
  int32_t nfree = 0;
  int32_t *freecols = nullptr; // nfree, owned
  int64_t pairs = 0;           // complementarity pairs of the iteration, set by its loop
  int32_t threads = 0;
  BarrierRowCopy *rowcopy = nullptr;
  // Cone part, owned by the cone set-up; zero or null until it runs.
  int32_t ncones = 0;
  int64_t *conebeg = nullptr;
  int32_t *conemembers = nullptr;
  int32_t *colmap = nullptr;
  int32_t **conepattern = nullptr;
  int32_t *conepatcnt = nullptr;
  int32_t conemode = 0;
  // Capacity of freecols (entries), so a refresh with more free columns
  // reallocates instead of overflowing the list.
  int32_t freecap = 0;
};

struct DenseColumns {
  uint32_t kind = 0;   // 1 extra rows in the factor, 2 rank-one updates
  uint32_t mode = 0;   // 1, 2 (kind 1) or 3 (kind 2)
  int32_t ntotal = 0;
  int32_t nupd = 0;
  int32_t *updcols = nullptr;
  int32_t *colmark = nullptr;  // n, zeroed
  int32_t nextra = 0;
  int32_t *extracols = nullptr;
  int64_t *drowbeg = nullptr;  // m+nextra+1, kind 1
  int32_t *drowcol = nullptr;
  double *drowval = nullptr;
};

struct BarrierIterate {
  double *x = nullptr;
  double *y = nullptr;
  double *z = nullptr;
  double *t = nullptr;
  double *w = nullptr;
  // Measures of the iterate: the 1-norm of x over the columns; the
  // reference norms pref (x), dref1 (y) and dref2 (z); the complementarity
  // (compl is a reserved token, hence compl_); the row infeasibility with
  // its largest entry (primres1), the upper-bound infeasibility with its
  // largest entry (primres2), the dual infeasibility with its largest entry
  // (dualres); the relative primal and dual infeasibilities of the previous
  // measures call; the objective values and their gap.
  double normxcols;
  double pref, dref1, dref2, compl_, priminf, primres1, prevrelprim, upperinf, primres2,
      dualinf, dualres, prevreldual;
  int32_t progress, primstat, dualstat;
  double primobj, dualobj, gap;
  int64_t iternum;
  double tau, tausave, kappa;
};

struct IterateSlot {
  BarrierIterate *iterate = nullptr;
  double measure = 1e75;
};

constexpr int kBarWorkVectors = 18;

struct BarrierWork {
  // Set once primal, respectively dual, feasibility is reached.
  int32_t primreached;
  int32_t dualreached;
  double *vec[kBarWorkVectors];  // m+n each; vec[0] is theta, vec[1] scratch
  double *rowvec[2];             // m each
  double *colvec[7];             // n each, only with finite upper bounds
  // Cone group, only when asked for.
  double *conevec[2];
  double *coneweight;
  double *coneweight2;
  int32_t *conearr[4];
  double *conevec2[5];
  int32_t *altcnt;
  int32_t **altidx;
  double **altval;
  int32_t conegroup;
  double wref1, wref2, wref3, wref4;
  double dtau, dkappa, sigma, rho;  // rho: tau/kappa at the start
  IterateSlot spare;
  IterateSlot best;
  int32_t algorithm;
  int32_t centering;
  int32_t nworkers;
  // State of the predictor-corrector iteration (zero in a new record).
  double norm0, start_p, start_d;
  double ratio_p, ratio_d, pred_dtau, pred_dkappa, tau_trouble;
  double ratio_ring[10];
  double ring_compl[20], ring_gap[20], ring_pinf[20], ring_dinf[20];
  double minpinf, minpinfmax, mindinf, mindinfmax;
  int64_t best_k, best_vars;
  double best_alpha_p, best_alpha_d, best_quality;
  double kept_dtau, kept_ratio_p, kept_dkappa, kept_ratio_d;
  double alpha_p, alpha_d;
  int32_t indicators_valid;
  // Per-worker partial sums of the column-wise products (m each), made at
  // the first parallel product.
  double *prodwork;
  int32_t prodwork_workers;
  // Work data of the cone barrier (null in other models).
  SocpWork *socp;
};
inline double *barwork_theta(BarrierWork *w) { return w->vec[0]; }
inline double *barwork_scratch(BarrierWork *w) { return w->vec[1]; }

// Vectors of the iteration in the work record. x-space vectors have n+m
// entries, row vectors m (the x-space slots also serve as row vectors with
// room for extra factor rows), upper-bound vectors n.
enum BarVec {
  kVecTheta = 0, kVecCandDy = 1, kVecDx = 2, kVecDz = 3, kVecCorrZ = 4, kVecRd = 5,
  kVecRhsX = 6, kVecTauRhsX = 7, kVecTauDx = 8, kVecKeptDx = 9, kVecKeptDz = 10,
  kVecKeptCorrZ = 11, kVecKeptRhsX = 12, kVecCandDx = 13, kVecRhsY = 14, kVecResidY = 15,
  kVecTauDy = 16, kVecKeptDy = 17
};
enum BarColVec { kColDw = 0, kColDs = 1, kColCorrS = 2, kColRu = 3, kColKeptDw = 4,
                 kColKeptDs = 5, kColKeptCorrS = 6 };
inline double *barwork_dy(BarrierWork *w) { return w->rowvec[0]; }
inline double *barwork_rp(BarrierWork *w) { return w->rowvec[1]; }

struct SparseFactor {
  int32_t order;
  int32_t baserows;
  int32_t nthreads;
  double *lval;
  int32_t **colrows;
  int32_t *colcount;
  int64_t *colstart;
  int32_t *supermap;
  int64_t *updbeg;
  int32_t *updsrc;
  int32_t *updpos;
  double *pivots;
  double *diag;
  int64_t lnz;
  double flops;
  int32_t fillflag;
  int32_t *perm;
  int32_t *iperm;
  double pivratio;
  double pivmin;
  int32_t npivneg;
  int32_t npivunres;
  int32_t npivzero;
  int64_t nupdates;
  int64_t updcap;
  int32_t *updalloc;
  int32_t *updlen;
  int32_t **updidx;
  double **updp;
  double **updbeta;
  int32_t *panelmap;
  int32_t *taskbeg;
  int32_t *taskend;
  int32_t *done;
  // Supernode plan of a cone model (the cone set-up builds it).
  ConePlan *coneplan;
  int32_t ooc;
  OocStore oocstore;
  int32_t *posspace;
  int32_t *idxspace;
  double *workspace;
  int64_t worksize;
  CholeskyEngine *engine;
  int32_t areaworkers;  // workers the per-worker areas are sized for
};

struct BarrierModel {
  BarrierProblem *problem = nullptr;
  BarrierIterate *iterate = nullptr;
  BarrierWork *work = nullptr;
  SparseFactor *factor = nullptr;
  DenseColumns *dense = nullptr;
  ZLVLP *lp = nullptr;
};

BarrierModel *barinit_model_new(ZLVENV *env, ZLVLP *lp, int *status);
int barinit_setthreads(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp, int reallocate);
// As above, for a run that holds the columns `held` (nheld, increasing) at
// their values: they are kept out of the free-column list.
BarrierModel *barinit_model_new_held(ZLVENV *env, ZLVLP *lp, const int32_t *held, int32_t nheld,
                                     int *status);
int barinit_setthreads_held(ZLVENV *env, ZLVLP *lp, BarrierProblem *bp, int reallocate,
                            const int32_t *held, int32_t nheld);
int barinit_dense_new(ZLVENV *env, BarrierModel *model);
// Frees a dense-column record and its arrays; nothing for none.
void barinit_densecols_free(ZLVENV *env, DenseColumns **slot);
int barinit_densecols_new(ZLVENV *env, BarrierModel *model, int mode, int32_t nextra,
                          int32_t nupd, int64_t patlen);
int barinit_factor_new(ZLVENV *env, SparseFactor **slot, int32_t baserows, int32_t order,
                       int64_t nrank1, int32_t workers);
int barinit_iterate_new(ZLVENV *env, BarrierModel *model);
int barinit_iterate_alloc(ZLVENV *env, BarrierIterate *it, int32_t n, int64_t mn, int upper);
int barinit_work_new(ZLVENV *env, BarrierModel *model, int conegroup);
int barinit_slot_new(ZLVENV *env, BarrierModel *model, IterateSlot *slot);
void barinit_factor_free(ZLVENV *env, SparseFactor **slot);
void barinit_work_free(ZLVENV *env, BarrierWork **slot);
void barinit_model_free(ZLVENV *env, BarrierModel **slot);
// Registers the problem's barrier slot with the model layer; called when a
// barrier model is made.
void barinit_register_slot();
void zlvbar_link_model(BarrierModel *model, ZLVLP *lp);
void zlvbar_unlink_model(ZLVLP *lp);
// The Q matrix of a QP whose Q is held as a diagonal the normal-equations
// barrier can take (sized for every working column), else null.
const struct QMatrix *barinit_diag_q(const ZLVLP *lp);

// Allocator and tick counter of an environment (the default allocator and
// the dummy counter without one).
struct Allocator;
struct DetClock;
Allocator *barinit_alloc(ZLVENV *env);
DetClock *barinit_clock(ZLVENV *env);
