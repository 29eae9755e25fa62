// Aggregator postsolve records: the record of one substitution of a column
// through a row, and the bound transfer of a two-entry row.
#pragma once
#include <cstdint>

#include "zelvo.h"

struct PresolveState;
struct TimerRecord;
struct RowActivity;
struct DetClock;

// Writes the record of substituting column j through row r (before the
// matrix changes) and sets the row and column codes; 0 or 1001. row_filter,
// when given, replaces the test "row index at least 0" on column entries.
int aggregat_record_substitution(ZLVENV *env, PresolveState *ps, int32_t j, int32_t col_count,
                                 const int32_t *col_rows, const double *col_values, double cj,
                                 double a, double b, const int32_t *row_filter, int32_t r,
                                 char sense, int32_t row_count, const int32_t *row_cols,
                                 const double *row_values);
// Bound-transfer record of a two-entry equality row r: kept column k
// (coefficient ak) offered [lo, hi] through eliminated column j
// (coefficient aj); kind 16, 17 or 18 by the bounds that moved. LP only.
int aggregat_record_bound_transfer(ZLVENV *env, PresolveState *ps, int32_t r, double b,
                                   int32_t k, double ak, int32_t j, double aj, double lo,
                                   double hi, bool lower_moved, bool upper_moved);

struct AggWork;
struct AggIndicatorIndex;
struct IndicatorSet;

// Rewrites the indicator items that name column p onto column k, for p
// eliminated through a_p x_p + a_k x_k = b: a binary p hands its type and
// its items as indicator column to k (activation flipped when k moves
// against p); items bounding p bound k (sense flipped likewise, rounded
// for an integral k). flags (may be null) get k's indicator lock bits.
// index may be null (the items are scanned); an empty slot asks for the
// per-column item lists to be built and kept there for later calls.
void aggregat_substitute_indicators(ZLVENV *env, IndicatorSet *items, int32_t columns,
                                    int32_t *flags, char *ctype, int32_t p, double ap, double ak,
                                    double b, int32_t k, AggIndicatorIndex **index);
void aggregat_free_indicator_index(ZLVENV *env, AggIndicatorIndex **index);

// Substitutes columns out through rows (equality rows first, then columns
// with one to three entries); ineq_ok lets the column phase use rows that
// are not equalities. timer is the caller's presolve timer for the progress
// check (may be null). With change tracking on, the passes start from the
// lines the second-mode flags mark and leave the lines they touch marked.
// 0, 1001, 1012 or the progress check's status.
int aggregat_aggregate(ZLVENV *env, ZLVLP *lp, TimerRecord *timer, int ineq_ok);
// The work record of one call: growth factors created when the limit asks
// for them, both matrix copies compacted and linked in storage order, and
// every row's activity with its sign and free counts (and block ids when
// the state has them). 0 or 1001 (nothing is left allocated in the record).
int aggregat_setup(ZLVENV *env, PresolveState *ps, AggWork **work);
// Prepares one matrix copy of count lines: a removed line (count 0 or less)
// gets its end at its start and no room; a live line drops its entries of
// removed cross lines and vacated slots (its count becomes what is kept)
// and is linked to its neighbours in storage order, owning the slots up to
// the next live line's start (the last one up to capacity).
void aggregat_link_lines(int32_t count, int32_t *counts, const int32_t *cross_counts,
                         int64_t *starts, int64_t *ends, int32_t *indices, double *values,
                         int64_t *rooms, int32_t *prev, int32_t *next, int32_t *last,
                         int64_t capacity, DetClock *clock);
// Frees the record and every array it holds and clears the pointer; a null
// record is passed over.
void aggregat_free_work(ZLVENV *env, AggWork **work);
// The aggregator's passes on a prepared work record: equality rows whose
// pivot column is free, implied free or one of two columns, then columns
// with one to three entries. 0, 1001, 1012 or the progress check's status.
int aggregat_run(ZLVENV *env, ZLVLP *lp, AggWork *work, TimerRecord *timer, int ineq_ok);
// Outward-rounded activity of one row over the bounds (every entry counts)
// with its counts of coefficients above 0, of 0 or below, and of entries
// in free columns.
void aggregat_row_activity(const int32_t *cols, const double *values, int32_t count,
                           int32_t *positive, int32_t *non_positive, RowActivity *activity,
                           int32_t *free_count, const double *lb, const double *ub,
                           DetClock *clock);
// For each of the count rows of a column (index at least 0, row count
// above 0): an equality row gets mark 5 and is appended to list (when not
// null) if its mark had bit 0 clear; any other row gets mark 2.
void aggregat_requeue_rows(int8_t *marks, int32_t *list, int32_t *list_len, const int32_t *rows,
                           int32_t count, const int32_t *row_counts, const char *senses,
                           DetClock *clock);
// Line moves of the calling thread's last call (rows and columns moved to
// the end of their storage), for the benchmark.
int64_t aggregat_last_moves();
