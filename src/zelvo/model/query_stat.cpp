// Solution status texts: the status table and the quality-line printer.
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// One row of the status table. Both texts are copied into caller buffers without a length check,
// so a new text must fit QUERY_STATSTRING_MAX with its terminator. The longest one now,
// "deterministic time limit exceeded, no integer solution", takes 54 characters plus the
// terminator, 55 of the 64 bytes.
struct StatusText {
  // Serves as the lookup key and also as the end mark of the scan, so no real status may use the
  // value 0.
  int32_t code;
  // Not unique: codes 11 and 107 both read "time limit exceeded". A text therefore cannot be
  // turned back into its code.
  const char *long_text;
  // Often tells apart what the long text does not: code 11 gives "time lim exceeded" and 107 gives
  // "time lim exc, feas". Some pairs, such as 15 and 121, share both texts.
  const char *short_text;
};

// Codes are unique; the order is kept as published, not sorted. The
// record with code 0 closes the table.
constexpr StatusText kStatusTable[] = {
    {1, "optimal", "optimal"},
    {2, "unbounded", "unbounded"},
    {3, "infeasible", "infeasible"},
    {12, "objective limit exceeded", "obj limit exceeded"},
    {15, "optimal relaxed sum of infeasibilities", "opt sum of infeas"},
    {14, "feasible relaxed sum of infeasibilities", "feas sum of infeas"},
    {17, "optimal relaxed number of infeasibilities", "opt num of infeas"},
    {16, "feasible relaxed number of infeasibilities", "feas num of infeas"},
    {19, "optimal relaxed sum of squared infeasibilities", "opt sum of sqrinf"},
    {18, "feasible relaxed sum of squared infeasibilities", "feas sum of sqrinf"},
    {126, "feasopt aborted", "feasopt aborted"},
    {21, "primal objective limit exceeded", "prim olim exceeded"},
    {22, "dual objective limit exceeded", "dual olim exceeded"},
    {24, "satisfies first-order optimality conditions", "first order"},
    {4, "unbounded or infeasible", "unbd or infeasible"},
    {5, "optimal with unscaled infeasibilities", "opt/unscaled inf."},
    {20, "optimal face unbounded", "opt face unbounded"},
    {6, "non-optimal", "non-optimal"},
    {10, "iteration limit exceeded", "iter lim exceeded"},
    {11, "time limit exceeded", "time lim exceeded"},
    {25, "deterministic time limit exceeded", "dettilim exceeded"},
    {13, "user aborted", "user aborted"},
    {30, "conflict feasible", "conflict feasible"},
    {31, "minimal conflict", "minimal conflict"},
    {32, "non-minimal conflict", "non-min conflict"},
    {33, "conflict time limit exceeded", "conf timelim exc."},
    {39, "conflict deterministic time limit exceeded", "conf dettilim exc."},
    {34, "conflict iteration limit exceeded", "conf iterlim exc."},
    {35, "conflict node limit exceeded", "conf nodelim exc."},
    {36, "conflict objective limit exceeded", "conf objlim exc."},
    {37, "conflict memory limit exceeded", "conf memlim exc."},
    {38, "conflict user abort", "conf user abort"},
    {23, "feasible solution", "feasible solution"},
    {101, "integer optimal solution", "int optimal sol."},
    {102, "integer optimal, tolerance", "int optimal (tol)"},
    {103, "integer infeasible", "integer infeasible"},
    {104, "solution limit exceeded", "sol limit exceeded"},
    {105, "node limit exceeded", "node lim exc, feas"},
    {106, "node limit exceeded, no integer solution", "node lim, no sol"},
    {107, "time limit exceeded", "time lim exc, feas"},
    {108, "time limit exceeded, no integer solution", "time lim, no sol"},
    {131, "deterministic time limit exceeded", "dettilim exc, feas"},
    {132, "deterministic time limit exceeded, no integer solution", "dettilim, no sol"},
    {109, "error termination", "error, feasible"},
    {110, "error termination, no integer solution", "error, no solution"},
    {111, "memory limit exceeded", "memory lim, feas"},
    {112, "memory limit exceeded, no integer solution", "memory lim, no sol"},
    {113, "aborted", "aborted, feasible"},
    {114, "aborted, no integer solution", "aborted, no sol"},
    {115, "integer optimal with unscaled infeasibilities", "opt, unscaled inf"},
    {116, "error termination", "error, feas, tree"},
    {117, "error termination, no integer solution, no tree", "error, no sol,tree"},
    {118, "integer unbounded", "integer unbounded"},
    {119, "integer infeasible or unbounded", "int inf or unbound"},
    {121, "optimal relaxed sum of infeasibilities", "opt sum of infeas"},
    {120, "feasible relaxed sum of infeasibilities", "feas sum of infeas"},
    {123, "optimal relaxed number of infeasibilities", "opt num of infeas"},
    {122, "feasible relaxed number of infeasibilities", "feas num of infeas"},
    {125, "optimal relaxed sum of squared infeasibilities", "opt sum of sqrinf"},
    {124, "feasible relaxed sum of squared infeasibilities", "feas sum of sqrinf"},
    {127, "integer feasible solution", "integer feasible"},
    {128, "populate solution limit exceeded", "populate sol limit exceeded"},
    {129, "all reachable solutions enumerated, integer optimal", "enum completed"},
    {130, "all reachable solutions enumerated, pool tolerance", "enum (tol) compltd"},
    {203, "iteration limit exceeded", "iter lim exc, feas"},
    {204, "iteration limit exceeded, no integer solution", "iter limit, no sol"},
    {133, "constructed relaxation is unbounded", "relaxation unbounded"},
    {41, "master did not converge", "no convergence"},
    {301, "multi-objective optimal", "multi-obj optimal"},
    {302, "multi-objective infeasible", "multi-obj infeasible"},
    {303, "multi-objective infeasible or unbounded", "multi-obj inf or unbd"},
    {304, "multi-objective unbounded", "multi-obj unbounded"},
    {305, "multi-objective non-optimal", "multi-obj non-optimal"},
    {306, "multi-objective stopped", "multi-obj stopped"},
    {0, "end of statind table", "end of statind tbl"},
};

// Linear scan, needed because the codes are not in ascending order; a binary search would miss
// records. Status 3 is found at the third record, while -1 runs through the whole table and gives
// null.
const StatusText *find_status(int status) {
  for (const StatusText *r = kStatusTable; r->code != 0; ++r)
    if (r->code == status) return r;
  // Status 0 also ends here: the loop stops at the closing record before comparing it, so its "end
  // of statind table" text is not handed out as a status.
  return nullptr;
}

// Returns buf unchanged, so a null buffer copies nothing and comes back as null.
char *copy_text(char *buf, const char *text) {
  // The extra byte carries the terminator; "optimal" copies 8 bytes.
  if (buf != nullptr) std::memcpy(buf, text, std::strlen(text) + 1);
  return buf;
}

}  // namespace

// Null is returned for an unknown code and also for a known code with a null buf, so the result
// separates the two cases only when a buffer was passed. Status 1 fills buf with "optimal" and
// returns buf; status 0 counts as unknown.
char *query_getstatstring(int status, char *buf) {
  const StatusText *r = find_status(status);
  if (r == nullptr) {
    // The buffer is filled even on the null return, so a caller that ignores the result still has
    // a terminated string to print.
    copy_text(buf, "Unknown status value");
    return nullptr;
  }
  return copy_text(buf, r->long_text);
}

// Uses the same lookup as the long form, so both agree on which codes are known and differ only in
// the text and the fallback.
char *query_getstatstring_short(int status, char *buf) {
  const StatusText *r = find_status(status);
  if (r == nullptr) {
    copy_text(buf, "Unknown stat value");
    return nullptr;
  }
  return copy_text(buf, r->short_text);
}

// Derived from the array itself and so follows added records. Since the closing record is counted,
// the last real status sits at index size - 2.
int query_statustable_size() { return int(sizeof kStatusTable / sizeof kStatusTable[0]); }

// Values of successive lines align because label and padding together fill the label column: a
// label of 12 characters is followed by 28 blanks.
void query_print_quality_line(ZLVENV *env, ZLVCHNL *channel, const char *label, double value,
                              double scaled, int has_scaled) {
  constexpr int64_t kWidth = 40;
  // Printed with %s, so there must be room for a terminator after the full 40 blanks that an empty
  // label needs.
  char pad[kWidth + 1];
  // A null label counts as empty here and is replaced by "" in both print calls, which keeps the
  // value in its column.
  const int64_t len = label != nullptr ? int64_t(std::strlen(label)) : 0;
  util_fill_blanks(pad, kWidth - len);
  if (has_scaled)
    message_printf(env, channel, "%s%s%12.5e  (%12.5e)\n", label ? label : "", pad, value,
                   scaled);
  else
    message_printf(env, channel, "%s%s%12.5e\n", label ? label : "", pad, value);
}
