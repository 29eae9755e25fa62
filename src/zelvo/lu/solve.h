// Forward (B x = a) and backward (B^T y = c) solves with the LU factor and
// the row etas of its updates: dense, sparse (sweep or heap-ordered
// hypersparse search per pass), spike-keeping, counted, paired and unit
// forms. One template over the value and count types; the variant names
// (solve_d_nnz_ftran, solve_q_dim_btran_row, ...) take the common head.
//
// None of the solves allocates or fails. The factor's work_a, work_b,
// slot_marks and row_marks are all zero on entry and on return. Results in
// position space (forward) and row space (backward). The kept spike and the
// u_inverse_row cache are Real-valued SparseVec records of the factor.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/lu.h"
#include "zelvo/lu/zlvel.h"
#include "zelvo/runtime/sparse.h"

struct DetClock;

// The factor's eta file, or null.
template <class R, class I>
inline EtaFileT<R, I> *solve_eta(LuFactorT<R, I> *f) {
  return f->eta;
}

// ---- Forward solves ----------------------------------------------------------
// x = B^-1 a (a may be x).
template <class R, class I> void solve_ftran(LuFactorT<R, I> *f, double *x, const double *a, DetClock *clock);
// out = B^-1 a with its nonzero list; the kept spike is emptied.
template <class R, class I>
void solve_ftran_sparse(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a, DetClock *clock);
// As above, keeping the spike of a for the next update.
template <class R, class I>
void solve_ftran_spike(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a, DetClock *clock);
// As above; *work = factor entries touched (L, etas, U columns: length + 1).
template <class R, class I>
void solve_ftran_spike_counted(LuFactorT<R, I> *f, DenseIndexedVec *out, const SparseVec *a,
                               int64_t *work, DetClock *clock);
// Only the spike of a, kept in the factor.
template <class R, class I> void solve_spike_only(LuFactorT<R, I> *f, const SparseVec *a, DetClock *clock);
// Row p of U^-1 into the factor's u_inverse_row cache.
template <class R, class I> void solve_urow_for_update(LuFactorT<R, I> *f, int32_t p, DetClock *clock);

// Paired forward solves: primary pout = B^-1 pa (spike kept) and the
// secondary B^-1 sa, stored into sout (zero on entry) only at the positions
// of pout's list.
template <class R, class I>
void solve_ftran_pair(LuFactorT<R, I> *f, DenseIndexedVec *pout, const SparseVec *pa, double *sout,
                      const SparseVec *sa, DetClock *clock);
// Secondary right-hand side given dense (sin may be sout).
template <class R, class I>
void solve_ftran_pair_gather(LuFactorT<R, I> *f, double *sout, const double *sin, DenseIndexedVec *pout,
                             const SparseVec *pa, DetClock *clock);
template <class R, class I>
void solve_ftran_pair_dense(LuFactorT<R, I> *f, double *sout, const double *sin, DenseIndexedVec *pout,
                            const SparseVec *pa, DetClock *clock);
// As solve_ftran_pair; adds the primary work to *work_p and the work done
// for the secondary alone to *work_s.
template <class R, class I>
void solve_ftran_pair_measured(LuFactorT<R, I> *f, DenseIndexedVec *pout, const SparseVec *pa, double *sout,
                               const SparseVec *sa, int64_t *work_p, int64_t *work_s, DetClock *clock);

// ---- Backward solves ---------------------------------------------------------
// y with B^T y = c (c may be y).
template <class R, class I> void solve_btran(LuFactorT<R, I> *f, double *y, const double *c, DetClock *clock);
// out (capacity m) = nonzeros of y; out may be c.
template <class R, class I>
void solve_btran_sparse(LuFactorT<R, I> *f, SparseVec *out, const SparseVec *c, DetClock *clock);
// Row r of B^-1.
template <class R, class I> void solve_btran_unit(LuFactorT<R, I> *f, SparseVec *out, int32_t r, DetClock *clock);
// Row r of B^-1 with the U pass cached in u_inverse_row (shared with the update).
template <class R, class I> void solve_btran_row(LuFactorT<R, I> *f, SparseVec *out, int32_t r, DetClock *clock);
template <class R, class I>
void solve_btran_row_counted(LuFactorT<R, I> *f, SparseVec *out, int32_t r, uint64_t *counter, DetClock *clock);

// ---- Passes shared with the condition estimate and pricing -------------------
// U pass of the full slot vector w (destroyed) into the position vector x.
template <class R, class I> void solve_upass_dense(LuFactorT<R, I> *f, R *w, R *x, DetClock *clock);
// U^T pass of the full position vector y into the slot vector w.
template <class R, class I> void solve_utpass_dense(LuFactorT<R, I> *f, R *w, const R *y, DetClock *clock);
// Eta and L^T pass of the full slot vector w (destroyed) into the row vector y.
template <class R, class I> void solve_ltpass_dense(LuFactorT<R, I> *f, R *w, R *y, DetClock *clock);

// Builds the L row file (l_row_begin/end, l_row_slot/value) from the L
// columns; the push form of the backward L pass reads it. 0 or 1001.
template <class R, class I> int solve_build_l_row_file(ZLVENV *env, LuFactorT<R, I> *f);

#define ZLV_SOLVE_NAMES(tag, R, I)                                                                 \
  inline void solve_##tag##_ftran(LuFactor *f, double *x, const double *a, DetClock *c) {          \
    solve_ftran(lu_as<R, I>(f), x, a, c);                                                          \
  }                                                                                                \
  inline void solve_##tag##_ftran_sparse(LuFactor *f, DenseIndexedVec *o, const SparseVec *a,      \
                                         DetClock *c) {                                            \
    solve_ftran_sparse(lu_as<R, I>(f), o, a, c);                                                   \
  }                                                                                                \
  inline void solve_##tag##_ftran_spike(LuFactor *f, DenseIndexedVec *o, const SparseVec *a,       \
                                        DetClock *c) {                                             \
    solve_ftran_spike(lu_as<R, I>(f), o, a, c);                                                    \
  }                                                                                                \
  inline void solve_##tag##_ftran_spike_counted(LuFactor *f, DenseIndexedVec *o, const SparseVec *a, \
                                                int64_t *w, DetClock *c) {                         \
    solve_ftran_spike_counted(lu_as<R, I>(f), o, a, w, c);                                         \
  }                                                                                                \
  inline void solve_##tag##_spike_only(LuFactor *f, const SparseVec *a, DetClock *c) {             \
    solve_spike_only(lu_as<R, I>(f), a, c);                                                        \
  }                                                                                                \
  inline void solve_##tag##_urow_for_update(LuFactor *f, int32_t p, DetClock *c) {                 \
    solve_urow_for_update(lu_as<R, I>(f), p, c);                                                   \
  }                                                                                                \
  inline void solve_##tag##_ftran_pair(LuFactor *f, DenseIndexedVec *po, const SparseVec *pa,      \
                                       double *so, const SparseVec *sa, DetClock *c) {             \
    solve_ftran_pair(lu_as<R, I>(f), po, pa, so, sa, c);                                           \
  }                                                                                                \
  inline void solve_##tag##_ftran_pair_gather(LuFactor *f, double *so, const double *si,           \
                                              DenseIndexedVec *po, const SparseVec *pa,            \
                                              DetClock *c) {                                       \
    solve_ftran_pair_gather(lu_as<R, I>(f), so, si, po, pa, c);                                    \
  }                                                                                                \
  inline void solve_##tag##_ftran_pair_dense(LuFactor *f, double *so, const double *si,            \
                                             DenseIndexedVec *po, const SparseVec *pa, DetClock *c) { \
    solve_ftran_pair_dense(lu_as<R, I>(f), so, si, po, pa, c);                                     \
  }                                                                                                \
  inline void solve_##tag##_ftran_pair_measured(LuFactor *f, DenseIndexedVec *po, const SparseVec *pa, \
                                                double *so, const SparseVec *sa, int64_t *w1,      \
                                                int64_t *w2, DetClock *c) {                        \
    solve_ftran_pair_measured(lu_as<R, I>(f), po, pa, so, sa, w1, w2, c);                          \
  }                                                                                                \
  inline void solve_##tag##_btran(LuFactor *f, double *y, const double *cc, DetClock *c) {         \
    solve_btran(lu_as<R, I>(f), y, cc, c);                                                         \
  }                                                                                                \
  inline void solve_##tag##_btran_sparse(LuFactor *f, SparseVec *o, const SparseVec *cc,           \
                                         DetClock *c) {                                            \
    solve_btran_sparse(lu_as<R, I>(f), o, cc, c);                                                  \
  }                                                                                                \
  inline void solve_##tag##_btran_unit(LuFactor *f, SparseVec *o, int32_t r, DetClock *c) {        \
    solve_btran_unit(lu_as<R, I>(f), o, r, c);                                                     \
  }                                                                                                \
  inline void solve_##tag##_btran_row(LuFactor *f, SparseVec *o, int32_t r, DetClock *c) {         \
    solve_btran_row(lu_as<R, I>(f), o, r, c);                                                      \
  }                                                                                                \
  inline void solve_##tag##_btran_row_counted(LuFactor *f, SparseVec *o, int32_t r, uint64_t *n,   \
                                              DetClock *c) {                                       \
    solve_btran_row_counted(lu_as<R, I>(f), o, r, n, c);                                           \
  }
ZLV_SOLVE_NAMES(d_nnz, double, int64_t)
ZLV_SOLVE_NAMES(d_dim, double, int32_t)
ZLV_SOLVE_NAMES(q_nnz, long double, int64_t)
ZLV_SOLVE_NAMES(q_dim, long double, int32_t)
#undef ZLV_SOLVE_NAMES

// ---- Pricing solves ------------------------------------------------------------
// y += sigma * row r of B^-1. After an update the newest eta supplies the
// row (r is then the position that update replaced); without updates the
// unit row is solved through the u_inverse_row arrays (cache invalidated).
template <class R, class I>
void solve_btran_row_add(LuFactorT<R, I> *f, double *y, int32_t r, DetClock *clock, double sigma);
// out = row r of B^-1; w = B^-T alpha (alpha over positions).
template <class R, class I>
void solve_btran_pair(LuFactorT<R, I> *f, SparseVec *out, int32_t r, double *w, const DenseIndexedVec *alpha,
                      DetClock *clock);
template <class R, class I>
void solve_btran_pair_counted(LuFactorT<R, I> *f, SparseVec *out, int32_t r, double *w, const DenseIndexedVec *alpha,
                              uint64_t *counter1, uint64_t *counter2, DetClock *clock);

// ---- Structural path counts and factor queries ----------------------------------
// Counts propagated through the pattern of L and U (sums capped at m; no
// etas): from all ones, a bound on the nonzeros of each row of B^-1.
template <class R, class I>
void solve_ftran_path_count(LuFactorT<R, I> *f, double *x, const double *v, DetClock *clock);

// ---- Condition estimate -----------------------------------------------------------
// Eta and L^T pass of z (consumed) into y; 9014 (with the magnitude in
// *found) as soon as a value beyond the bound appears.
template <class R, class I>
int solve_ltpass_bounded(LuFactorT<R, I> *f, double *y, R *z, DetClock *clock, double bound, double *found);
// Estimate of ||B|| ||B^-1|| in the infinity norm given ||B|| = bnorm;
// 1e75 when the backward solve grows beyond the bound. 0 or 1001.
template <class R, class I>
int solve_condition_factor(ZLVENV *env, LuFactorT<R, I> *f, double bnorm, double bound, double *estimate);
// The same for the problem's factor and basis head; 0, 1009, 1258, 1001 or
// the change-cache status (estimate -1 on every failure).
template <class R, class I>
int solve_condition(ZLVENV *env, ZLVLP *lp, double *estimate, double bound);

#define ZLV_SOLVE_MORE_NAMES(tag, R, I)                                                            \
  inline void solve_##tag##_btran_row_add(LuFactor *f, double *y, int32_t r, DetClock *c, double s) { \
    solve_btran_row_add(lu_as<R, I>(f), y, r, c, s);                                               \
  }                                                                                                \
  inline void solve_##tag##_btran_pair(LuFactor *f, SparseVec *o, int32_t r, double *w,            \
                                       const DenseIndexedVec *al, DetClock *c) {                   \
    solve_btran_pair(lu_as<R, I>(f), o, r, w, al, c);                                              \
  }                                                                                                \
  inline void solve_##tag##_btran_pair_counted(LuFactor *f, SparseVec *o, int32_t r, double *w,    \
                                               const DenseIndexedVec *al, uint64_t *c1,            \
                                               uint64_t *c2, DetClock *c) {                        \
    solve_btran_pair_counted(lu_as<R, I>(f), o, r, w, al, c1, c2, c);                              \
  }                                                                                                \
  inline void solve_##tag##_ftran_path_count(LuFactor *f, double *x, const double *v, DetClock *c) { \
    solve_ftran_path_count(lu_as<R, I>(f), x, v, c);                                               \
  }                                                                                                \
  inline int32_t solve_##tag##_factor_word(const LuFactor *f) { return f->growth_mode; }       \
  inline I solve_##tag##_basis_nnz_at_refactor(const LuFactor *f) {                                \
    return static_cast<const LuFactorT<R, I> *>(f)->basis_nnz_at_refactor;                         \
  }                                                                                                \
  inline I solve_##tag##_factor_nnz_at_refactor(const LuFactor *f) {                               \
    return static_cast<const LuFactorT<R, I> *>(f)->factor_nnz_at_refactor;                        \
  }                                                                                                \
  inline void solve_##tag##_permutations(LuFactor *f, int32_t **row_of_slot, int32_t **position_of_step, \
                                         int32_t **step_of_position) {                             \
    LuFactorT<R, I> *g = lu_as<R, I>(f);                                                           \
    if (row_of_slot != nullptr) *row_of_slot = g->row_of_slot;                                     \
    if (position_of_step != nullptr) *position_of_step = g->position_of_step;                      \
    if (step_of_position != nullptr) *step_of_position = g->step_of_position;                      \
  }                                                                                                \
  inline int solve_##tag##_condition(ZLVENV *env, ZLVLP *lp, double *est, double bound) {          \
    return solve_condition<R, I>(env, lp, est, bound);                                             \
  }
ZLV_SOLVE_MORE_NAMES(d_nnz, double, int64_t)
ZLV_SOLVE_MORE_NAMES(d_dim, double, int32_t)
ZLV_SOLVE_MORE_NAMES(q_nnz, long double, int64_t)
ZLV_SOLVE_MORE_NAMES(q_dim, long double, int32_t)
#undef ZLV_SOLVE_MORE_NAMES
