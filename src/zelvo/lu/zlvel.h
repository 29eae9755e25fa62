// Eta file of the Forrest-Tomlin updates: one row eta per update. Eta k has
// a pivot slot p_k and entries (slot s, value v) that include p_k itself.
// Forward action on a slot vector w: w[p_k] <- sum v * w[s]. Transposed
// action: c = w[p_k]; if c != 0, w[p_k] <- 0 and w[s] += v * c for every
// entry. One template over the value type (double or x87 extended) and the
// entry-count type (int64 or int32), instantiated four times.
//
// Rows handed to the file (append) and views handed out (last) are
// SparseVec records whose value storage holds `Real` values.
#pragma once
#include <cstdint>

#include "zelvo.h"
#include "zelvo/lu/lu.h"
#include "zelvo/runtime/sparse.h"

// Keeps the updates of a factorised basis as row etas packed one after another in shared arrays,
// and applies them to vectors held by the caller. Control runs from init and alloc to a reserve
// and append for each update, after which the kernels replay the etas oldest first, or newest
// first for the transposed action. The kernels take the file as const, so solving changes only the
// caller's vector, marks and list. Dense kernels need just the vector, while list kernels also
// carry its nonzero pattern. The macro at the end gives each type pair its own plain function
// names.
struct DetClock;

// Map value of a slot that no eta includes.
constexpr int32_t kEtaNoEta = 2100000000;

// Index widens only the offsets and entry totals; slots, pivots and the eta count stay int32 in
// every variant. The arrays are raw pointers, so plain assignment makes two records share them;
// use zlvel_eta_copy for a second file.
template <class Real, class Index>
struct EtaFileT {
  int32_t *pivot;       // [capacity + 1] pivot slot of each eta
  // Etas lie back to back, so the end of one is the start of the next, which is why one element
  // beyond capacity is needed. With start = 0, 3, 5, eta 0 owns entries 0 to 2 and eta 1 owns
  // entries 3 and 4.
  Index *start;         // [capacity + 1] entries of eta k: start[k] .. start[k+1]-1
  // Runs parallel to value: the same position in both arrays gives one (slot, value) pair.
  int32_t *slot;        // [entry_capacity]
  // Already divided by the x of the append, so the pivot's own entry holds 1 / x. A row (3, 1),
  // (5, 2) appended with x = 4 is stored as (3, 0.25), (5, 0.5).
  Real *value;          // [entry_capacity]
  int32_t last_length;  // entries of the last appended eta
  int32_t last_counted; // 1: last append was counted; 0: an identity stored uncounted
  // Can differ from the number of appends, because an identity may be stored uncounted.
  int32_t count;
  // Zero is distinct from -1: at capacity 0 the arrays exist with one element each.
  int32_t capacity;     // -1: per-eta arrays not allocated
  int32_t automatic;    // capacity from the automatic refactorisation interval
  int32_t map_length;
  // Lets a sparse forward pass start late, since an eta whose slots are all zero in w leaves w
  // unchanged. If eta 0 has slots 2 and 5 and eta 1 has slots 5 and 7, the map gives 0 for slot 5
  // and 1 for slot 7, so a vector with only slot 7 nonzero can start at eta 1. kEtaNoEta exceeds
  // any real eta number, so a minimum over slots needs no special case.
  int32_t *first_eta;   // [map_length] smallest eta including each slot
  int32_t limit;        // no further eta once 100 updates exist
  // Shared length of slot and value, which therefore have to grow together.
  Index entry_capacity;
  Index entry_max;
};

// EtaFileT has no constructor, so a fresh local record holds indeterminate pointers and sizes
// until this has run.
template <class R, class I> void zlvel_eta_init(EtaFileT<R, I> *e);
template <class R, class I>
int zlvel_eta_alloc(ZLVENV *env, EtaFileT<R, I> *e, int32_t capacity, int32_t automatic,
                    int32_t map_length);
template <class R, class I>
int zlvel_eta_resize_etas(ZLVENV *env, EtaFileT<R, I> *e, int32_t capacity, int32_t automatic);
// Slots gained by growth belong to no eta and must read kEtaNoEta; a zero there would claim that
// eta 0 includes them.
template <class R, class I> int zlvel_eta_resize_map(ZLVENV *env, EtaFileT<R, I> *e, int32_t n);
// n is int64 even where Index is int32, so a request above 2147483647 reaches the function without
// wrapping in the argument.
template <class R, class I> int zlvel_eta_resize_entries(ZLVENV *env, EtaFileT<R, I> *e, int64_t n);
template <class R, class I>
int zlvel_eta_copy(ZLVENV *env, EtaFileT<R, I> *target, const EtaFileT<R, I> *source);
template <class R, class I> void zlvel_eta_free(ZLVENV *env, EtaFileT<R, I> *e);
template <class R, class I> void zlvel_eta_reset(EtaFileT<R, I> *e);
// 0 when the entry arrays take n more entries (grown if needed), 1 when not.
template <class R, class I> int zlvel_eta_reserve(ZLVENV *env, EtaFileT<R, I> *e, int64_t n);
// Appends row / x at pivot slot p (row values are Real storage; the row's
// first pair is (p, 1)). Needs a successful reserve of row->count first.
template <class R, class I>
void zlvel_eta_append(EtaFileT<R, I> *e, int32_t p, const SparseVec *row, double x, DetClock *clock);
// SparseVec does not say which type its values have, so the reader must use the file's own Real;
// reading long double storage as double gives wrong numbers.
template <class R, class I> void zlvel_eta_last(const EtaFileT<R, I> *e, SparseVec *view);
// Pairs with zlvel_eta_unhide_last, which receives nothing but the file. The hidden eta's entries
// therefore have to stay untouched in the arrays between the two calls.
template <class R, class I> void zlvel_eta_hide_last(EtaFileT<R, I> *e);
template <class R, class I> int32_t zlvel_eta_unhide_last(EtaFileT<R, I> *e);
template <class R, class I> void zlvel_eta_set_limit(EtaFileT<R, I> *e);
// Entries in use.
template <class R, class I> int64_t zlvel_eta_entries(const EtaFileT<R, I> *e);

// Forward kernels on slot vectors of the file's value type.
template <class R, class I> void zlvel_eta_apply_dense(const EtaFileT<R, I> *e, R *w, DetClock *clock);
// A forward eta changes only w[p_k], so it adds at most one slot to the list. With pivot 3 and
// entries (3, 0.5), (5, 2), w[3] = 0 and w[5] = 4 give w[3] = 8, and slot 3 becomes a new nonzero.
// The marks show which slots are already listed, so none is entered twice.
template <class R, class I>
void zlvel_eta_apply_list(const EtaFileT<R, I> *e, R *w, int32_t *marks, int32_t *list,
                          int32_t *len, DetClock *clock);
template <class R, class I>
int64_t zlvel_eta_apply_list_counted(const EtaFileT<R, I> *e, R *w, int32_t *marks, int32_t *list,
                                     int32_t *len, DetClock *clock);
// The two vectors do not influence each other, so the result equals two separate forward passes
// while the etas are walked once.
template <class R, class I>
int64_t zlvel_eta_apply_pair_dense(const EtaFileT<R, I> *e, R *w1, R *w2, DetClock *clock);
// One list and one set of marks serve both vectors, so the pattern must cover the nonzeros of
// either; a listed slot may be zero in one of them.
template <class R, class I>
int64_t zlvel_eta_apply_pair_list(const EtaFileT<R, I> *e, R *w1, R *w2, int32_t *marks,
                                  int32_t *list, int32_t *len, DetClock *clock);
template <class R, class I>
int64_t zlvel_eta_apply_pair_skip(const EtaFileT<R, I> *e, R *w1, R *w2, int32_t *marks,
                                  int32_t *list, int32_t *len, DetClock *clock);
// Transposed kernels, newest eta first.
template <class R, class I>
void zlvel_eta_apply_transposed_dense(const EtaFileT<R, I> *e, R *w, DetClock *clock);
// Here one eta can fill every slot it includes, so the list may grow much faster than in the
// forward pass. With pivot 3, entries (3, 0.5), (5, 2), w[3] = 4 and w[5] = 1, c is 4 and the
// result is w[3] = 2, w[5] = 9. Clearing w[3] before the additions matters because the pivot is
// among the entries; otherwise it would end at 6.
template <class R, class I>
void zlvel_eta_apply_transposed_list(const EtaFileT<R, I> *e, R *w, int32_t *marks, int32_t *list,
                                     int32_t *len, DetClock *clock);
// The order is reversed because the transpose of a product is the product of the transposes in
// opposite order. An eta with c = 0 changes nothing, so its entries need not be visited.
template <class R, class I>
int64_t zlvel_eta_apply_transposed_dense_counted(const EtaFileT<R, I> *e, R *w, DetClock *clock);
template <class R, class I>
int64_t zlvel_eta_apply_transposed_list_counted(const EtaFileT<R, I> *e, R *w, int32_t *marks,
                                                int32_t *list, int32_t *len, DetClock *clock);

// Variant names of every operation and kernel.
#define ZLV_ZLVEL_NAMES(tag, R, I)                                                            \
  using EtaFile_##tag = EtaFileT<R, I>;                                                       \
  inline void zlvel_##tag##_eta_init(EtaFileT<R, I> *e) { zlvel_eta_init(e); }                \
  inline int zlvel_##tag##_eta_alloc(ZLVENV *env, EtaFileT<R, I> *e, int32_t c, int32_t fl,   \
                                     int32_t n) {                                             \
    return zlvel_eta_alloc(env, e, c, fl, n);                                                 \
  }                                                                                           \
  inline int zlvel_##tag##_eta_resize_etas(ZLVENV *env, EtaFileT<R, I> *e, int32_t c,         \
                                           int32_t fl) {                                      \
    return zlvel_eta_resize_etas(env, e, c, fl);                                              \
  }                                                                                           \
  inline int zlvel_##tag##_eta_resize_map(ZLVENV *env, EtaFileT<R, I> *e, int32_t n) {        \
    return zlvel_eta_resize_map(env, e, n);                                                   \
  }                                                                                           \
  inline int zlvel_##tag##_eta_resize_entries(ZLVENV *env, EtaFileT<R, I> *e, int64_t n) {    \
    return zlvel_eta_resize_entries(env, e, n);                                               \
  }                                                                                           \
  inline int zlvel_##tag##_eta_copy(ZLVENV *env, EtaFileT<R, I> *t, const EtaFileT<R, I> *s) { \
    return zlvel_eta_copy(env, t, s);                                                         \
  }                                                                                           \
  inline void zlvel_##tag##_eta_free(ZLVENV *env, EtaFileT<R, I> *e) { zlvel_eta_free(env, e); } \
  inline void zlvel_##tag##_eta_reset(EtaFileT<R, I> *e) { zlvel_eta_reset(e); }              \
  inline int zlvel_##tag##_eta_reserve(ZLVENV *env, EtaFileT<R, I> *e, int64_t n) {           \
    return zlvel_eta_reserve(env, e, n);                                                      \
  }                                                                                           \
  inline void zlvel_##tag##_eta_append(EtaFileT<R, I> *e, int32_t p, const SparseVec *row,    \
                                       double x, DetClock *c) {                               \
    zlvel_eta_append(e, p, row, x, c);                                                        \
  }                                                                                           \
  inline void zlvel_##tag##_eta_last(const EtaFileT<R, I> *e, SparseVec *v) {                 \
    zlvel_eta_last(e, v);                                                                     \
  }                                                                                           \
  inline void zlvel_##tag##_eta_hide_last(EtaFileT<R, I> *e) { zlvel_eta_hide_last(e); }      \
  inline int32_t zlvel_##tag##_eta_unhide_last(EtaFileT<R, I> *e) {                           \
    return zlvel_eta_unhide_last(e);                                                          \
  }                                                                                           \
  inline void zlvel_##tag##_eta_set_limit(EtaFileT<R, I> *e) { zlvel_eta_set_limit(e); }      \
  inline void zlvel_##tag##_eta_apply_dense(const EtaFileT<R, I> *e, R *w, DetClock *c) {     \
    zlvel_eta_apply_dense(e, w, c);                                                           \
  }                                                                                           \
  inline void zlvel_##tag##_eta_apply_list(const EtaFileT<R, I> *e, R *w, int32_t *mk,        \
                                           int32_t *l, int32_t *n, DetClock *c) {             \
    zlvel_eta_apply_list(e, w, mk, l, n, c);                                                  \
  }                                                                                           \
  inline int64_t zlvel_##tag##_eta_apply_list_counted(const EtaFileT<R, I> *e, R *w,          \
                                                      int32_t *mk, int32_t *l, int32_t *n,    \
                                                      DetClock *c) {                          \
    return zlvel_eta_apply_list_counted(e, w, mk, l, n, c);                                   \
  }                                                                                           \
  inline int64_t zlvel_##tag##_eta_apply_pair_dense(const EtaFileT<R, I> *e, R *w1, R *w2,    \
                                                    DetClock *c) {                            \
    return zlvel_eta_apply_pair_dense(e, w1, w2, c);                                          \
  }                                                                                           \
  inline int64_t zlvel_##tag##_eta_apply_pair_list(const EtaFileT<R, I> *e, R *w1, R *w2,     \
                                                   int32_t *mk, int32_t *l, int32_t *n,       \
                                                   DetClock *c) {                             \
    return zlvel_eta_apply_pair_list(e, w1, w2, mk, l, n, c);                                 \
  }                                                                                           \
  inline int64_t zlvel_##tag##_eta_apply_pair_skip(const EtaFileT<R, I> *e, R *w1, R *w2,     \
                                                   int32_t *mk, int32_t *l, int32_t *n,       \
                                                   DetClock *c) {                             \
    return zlvel_eta_apply_pair_skip(e, w1, w2, mk, l, n, c);                                 \
  }                                                                                           \
  inline void zlvel_##tag##_eta_apply_transposed_dense(const EtaFileT<R, I> *e, R *w,         \
                                                       DetClock *c) {                         \
    zlvel_eta_apply_transposed_dense(e, w, c);                                                \
  }                                                                                           \
  inline void zlvel_##tag##_eta_apply_transposed_list(const EtaFileT<R, I> *e, R *w,          \
                                                      int32_t *mk, int32_t *l, int32_t *n,    \
                                                      DetClock *c) {                          \
    zlvel_eta_apply_transposed_list(e, w, mk, l, n, c);                                       \
  }                                                                                           \
  inline int64_t zlvel_##tag##_eta_apply_transposed_dense_counted(const EtaFileT<R, I> *e,    \
                                                                  R *w, DetClock *c) {        \
    return zlvel_eta_apply_transposed_dense_counted(e, w, c);                                 \
  }                                                                                           \
  inline int64_t zlvel_##tag##_eta_apply_transposed_list_counted(                             \
      const EtaFileT<R, I> *e, R *w, int32_t *mk, int32_t *l, int32_t *n, DetClock *c) {      \
    return zlvel_eta_apply_transposed_list_counted(e, w, mk, l, n, c);                        \
  }
// The tag joins the value type (d double, q long double) with the index type (nnz int64, dim
// int32). Each line defines an alias such as EtaFile_d_nnz and inline forwarders that add no
// logic. zlvel_eta_entries gets no forwarder and is called by its template name. Another type pair
// needs a line here and an instantiation of the templates.
ZLV_ZLVEL_NAMES(d_nnz, double, int64_t)
ZLV_ZLVEL_NAMES(d_dim, double, int32_t)
ZLV_ZLVEL_NAMES(q_nnz, long double, int64_t)
ZLV_ZLVEL_NAMES(q_dim, long double, int32_t)
#undef ZLV_ZLVEL_NAMES
