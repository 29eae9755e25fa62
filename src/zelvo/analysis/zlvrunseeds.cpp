// Repeated runs with different random seeds and their statistics report.
#include "zelvo/analysis/zlvrunseeds.h"

#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/env/callback.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipquery.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/simplex/stubs.h"

namespace {

// Takes the place of a run's solstat once the report has judged that it did no work; no other
// field is changed.
constexpr int32_t kNotExecuted = 2147483647;

// Decides both which problems run_seeds accepts and, for a status the switch in collect_run does
// not list, whether results are worth querying.
bool is_mip_type(int32_t t) { return t == 1 || t == 7 || t == 11; }

void report(ZLVENV *env, int code) {
  int s = code;
  error_report(env, &s);
}

// A record before anything is known about its run. The -1 in status, iterations and nodes matters:
// a merely zeroed record would print 0 there as if it had been measured.
const RunRecord kTemplate = {0, -1, 0, 0.0, 0, 0.0, 0, 0.0, -1, -1, 0.0, 0.0, 0.0, 0.0};

// Starts a throwaway timer only to read its start stamp, so the value means something only as the
// difference of two such calls.
double now_seconds(ZLVENV *env) {
  TimerRecord t{};
  zeit_timer_start(env, &t);
  return zeit_timer_start_seconds(&t);
}
double now_ticks(ZLVENV *env) {
  TimerRecord t{};
  zeit_timer_start(env, &t);
  return zeit_timer_start_ticks(&t);
}

}  // namespace

// Reads the results while the copy still exists. The status selects which getters are called; a
// getter that fails is reported but does not stop the others, and its has_ flag stays 0.
void zlvrunseeds_collect_run(ZLVENV *env, ZLVLP *copy, int exitcode, RunRecord *rec) {
  // The end stamps are taken first so that the queries below are not charged to the run.
  rec->end_time = now_seconds(env);
  rec->end_ticks = now_ticks(env);
  rec->exitcode = exitcode;
  // A failed solve keeps solstat at -1 and both counts at -1, which the report's table shows as
  // dashes.
  if (ouris_is_error_code(exitcode)) return;
  const int32_t s = copy->solstat;
  rec->solstat = s;
  // Counts are read unless a case says otherwise, so a case with a bare break still records
  // iterations and nodes.
  bool obj = false, bound = false, bound_is_obj = false, gap_zero = false, gap_query = false,
       counts = true, none = false;
  switch (s) {
    // The bound is copied from the objective and the gap set to 0, without asking the solver for
    // either.
    case 101: case 301: obj = true; bound_is_obj = true; gap_zero = true; break;
    case 102: case 104: case 105: case 107: case 109: case 111: case 113: case 115: case 131:
    case 203: case 305:
      obj = bound = gap_query = true;
      break;
    case 106: case 108: case 110: case 112: case 114: case 132: case 204: case 306: bound = true; break;
    case 103: case 118: case 119: case 302: case 303: case 304: break;
    case 116: obj = true; counts = false; break;
    case 133: obj = true; break;
    case 117: case 120: case 121: case 122: case 123: case 124: case 125: case 126: case 127:
    case 128: case 129: case 130:
      none = true;
      break;
    default:
      // An unlisted status of a mixed-integer problem tries every query; for other problem types
      // nothing is read.
      if (is_mip_type(copy->probtype)) obj = bound = gap_query = true;
      else none = true;
  }
  if (none) return;
  if (obj) {
    const int q = solution_getobjval(env, copy, &rec->objective);
    if (q == 0) rec->has_objective = 1;
    else report(env, q);
  }
  if (bound_is_obj) {
    rec->bound = rec->objective;
    rec->has_bound = rec->has_objective;
  } else if (bound) {
    const int q = mipquery_getbestobjval(env, copy, &rec->bound);
    // A bound of magnitude 1e75 or more counts as no bound: 1e80 leaves has_bound at 0, and the
    // gap query below is then skipped.
    if (q == 0) rec->has_bound = std::fabs(rec->bound) < 1e75 ? 1 : 0;
    else report(env, q);
  }
  if (gap_zero) {
    rec->gap = 0.0;
    rec->has_gap = 1;
  } else if (gap_query && rec->has_objective && rec->has_bound) {
    const int q = mipquery_getmiprelgap(env, copy, &rec->gap);
    if (q == 0) rec->has_gap = 1;
    else report(env, q);
  }
  if (counts) {
    int q = 0;
    rec->itcnt = mipquery_getmipitcnt(env, copy, &q);
    if (q != 0) {
      report(env, q);
      rec->itcnt = -1;
    }
    if (mip_hassearchstate(copy)) {
      rec->nodecnt = mipquery_getnodecnt(env, copy);
    } else {
      // The count becomes 0 here, not -1, so the table prints a number and the zero test in
      // not_executed can still match.
      rec->nodecnt = 0;
      report(env, 1217);
    }
  }
}

// Compares instead of subtracting because 2147483647 - (-1), a run not executed against one
// without status, would overflow int32_t.
int zlvrunseeds_cmp_status(const void *a, const void *b) {
  const int32_t x = static_cast<const RunRecord *>(a)->solstat;
  const int32_t y = static_cast<const RunRecord *>(b)->solstat;
  return x < y ? -1 : x > y ? 1 : 0;
}

// Puts small magnitudes first so that they add up before meeting large ones: 1 + 1 + 1e16 keeps
// the 2, while 1e16 + 1 + 1 rounds back to 1e16.
int zlvrunseeds_cmp_magnitude(const void *a, const void *b) {
  const double x = std::fabs(*static_cast<const double *>(a));
  const double y = std::fabs(*static_cast<const double *>(b));
  return x < y ? -1 : x > y ? 1 : 0;
}

// Makes two passes over the same array: the values are sorted and averaged, then replaced by their
// squared deviations, so a caller must refill it before the next call. With no values only count
// is written, and with one value stddev is left alone; the caller has to zero the struct
// beforehand.
void zlvrunseeds_stats(int32_t count, double *values, RunStats *out) {
  out->count = count;
  if (count <= 0) return;
  // No environment is at hand: the sorts charge the shared dummy counter.
  sort_generic(values, count, sizeof(double), zlvrunseeds_cmp_magnitude, detmt_dummy_clock());
  // The extremes need a scan because the order is by absolute value: 1, -2, 3 is sorted, yet its
  // minimum stands in the middle.
  double mn = values[0], mx = values[0], sum = 0.0;
  for (int32_t k = 0; k < count; ++k) {
    mn = std::min(mn, values[k]);
    mx = std::max(mx, values[k]);
    sum += values[k];
  }
  out->min = mn;
  out->max = mx;
  out->avg = sum / count;
  // A single value has no spread, and the divisor count - 1 below would be 0.
  if (count < 2) return;
  // Squares are not negative, so a plain ascending sort again puts the smallest summands first.
  for (int32_t k = 0; k < count; ++k) values[k] = (values[k] - out->avg) * (values[k] - out->avg);
  sort_dbl_asc(count, values, detmt_dummy_clock());
  double sq = 0.0;
  for (int32_t k = 0; k < count; ++k) sq += values[k];
  // Sample deviation: 2, 4, 6 have average 4 and squares 4, 0, 4, so sqrt(8 / 2) = 2.
  double sd = std::sqrt(sq / (count - 1));
  const double a = std::fabs(out->avg);
  // Rounding noise is flattened to 0, relative to the average from 1 upwards and absolutely below
  // it. An average of 1e6 with a deviation of 1e-7 gives 1e-13 and prints as 0.
  if ((a >= 1 && sd / a < 1e-12) || (a < 1 && sd < 1e-12)) sd = 0.0;
  out->stddev = sd;
}

namespace {

// Appends to a fixed line buffer; the report composes its lines in place
// and allocates nothing of its own.
struct Line {
  // The text stays terminated and len never exceeds 1023, so buf can be printed at any moment.
  char buf[1024];
  size_t len = 0;
  Line() { buf[0] = '\0'; }
  // The format is argument 2 because the hidden this pointer counts as argument 1.
  void add(const char *f, ...) __attribute__((format(printf, 2, 3)));
};
// vsnprintf returns the length it wanted, not what it wrote, hence the clamp. With len 1000, a
// text of 50 characters is cut to 23 and len becomes 1023; later calls then return at once.
void Line::add(const char *f, ...) {
  if (len + 1 >= sizeof buf) return;
  va_list ap;
  va_start(ap, f);
  const int k = std::vsnprintf(buf + len, sizeof buf - len, f, ap);
  va_end(ap);
  if (k > 0) len = std::min(sizeof buf - 1, len + size_t(k));
}

// A text field of a statistics block: "---" until its value exists.
struct Field {
  char buf[128] = "---";
  void set(const char *f, double v) { std::snprintf(buf, sizeof buf, f, v); }
};

// Recognises a run that was stopped before doing any work. All conditions must hold together: a
// run with status 114 that used 0.7 ticks or made one iteration stays in the statistics.
bool not_executed(const RunRecord &r) {
  return r.solstat == 114 && !r.has_objective && !r.has_gap && r.itcnt == 0 && r.nodecnt == 0 &&
         r.end_ticks - r.start_ticks < 0.5;
}

}  // namespace

// Prints the table of runs, the distinct exit codes and then statistics for each status. The first
// two need the records in run order, since i + 1 is the run's number; the sort for the third part
// destroys that order. The caller gets its records back reordered and with some statuses
// overwritten.
void zlvrunseeds_report(ZLVENV *env, RunRecord *rec, double *work, int32_t requested,
                        int32_t done) {
  ZLVCHNL *out = env->chnl_results;
  int32_t executed = 0;
  for (int32_t i = 0; i < done; ++i) {
    if (not_executed(rec[i])) rec[i].solstat = kNotExecuted;
    else ++executed;
  }
  Line head;
  head.add("\n====== runseeds statistics of %i runs\n", executed);
  // The difference covers runs never started as well as those started but marked above: with 10
  // requested, 6 done and 1 marked, it is 5.
  if (executed < requested) head.add("====== %i runs were not executed due to abort\n", requested - executed);
  head.add("\n");
  message_printf(env, out, "%s\n", head.buf);
  const char *h = "%3s %4s %4s %12s %7s %10s %9s %9s %9s\n";
  message_printf(env, out, h, "", "exit", "sol", "objective", "gap", "iteration", "node", "runtime", "dettime");
  message_printf(env, out, h, "run", "code", "stat", "value", " (%)", "count", "count", "seconds", " ticks");
  for (int32_t i = 0; i < done; ++i) {
    const RunRecord &r = rec[i];
    if (r.solstat == kNotExecuted) continue;
    Line line;
    line.add("%3i", i + 1);
    line.add(" %4i", r.exitcode);
    if (r.solstat == -1) line.add(" %4s", " --");
    else line.add(" %4i", r.solstat);
    if (r.has_objective) line.add(" %12.6g", r.objective);
    else line.add(" %12s", "---");
    // The gap is stored as a fraction, so 0.0123 prints as 1.23 under the percent heading.
    if (r.has_gap) line.add(" %7.2f", 100.0 * r.gap);
    else line.add(" %7s", "---");
    if (r.itcnt >= 0) line.add(" %10lld", (long long)r.itcnt);
    else line.add(" %10s", "---");
    if (r.nodecnt >= 0) line.add(" %9lld", (long long)r.nodecnt);
    else line.add(" %9s", "   ---   ");
    line.add(" %9.2f", r.end_time - r.start_time);
    line.add(" %9.2f", r.end_ticks - r.start_ticks);
    message_printf(env, out, "%s\n", line.buf);
  }
  message_printf(env, out, "\nExit codes:\n");
  // Each code once, in the order of its first occurrence among the
  // executed runs.
  for (int32_t i = 0; i < done; ++i) {
    if (rec[i].solstat == kNotExecuted) continue;
    const int c = rec[i].exitcode;
    bool seen = false;
    // Marked runs are passed over here too: their code has not been printed, so it must not
    // suppress the same code of a later executed run.
    for (int32_t k = 0; k < i && !seen; ++k) seen = rec[k].solstat != kNotExecuted && rec[k].exitcode == c;
    if (seen) continue;
    char buf[1024];
    // Codes 0 and 5002 have fixed texts here; the others are looked up through error_getstring.
    const char *text = c == 0 ? "No error"
                       : c == 5002 ? "objective or constraint is not convex"
                       : error_getstring(c, buf) != nullptr ? buf
                                                            : "Undocumented exit code";
    message_printf(env, out, "   %4i : %s\n", c, text);
  }
  message_printf(env, out, "\nOptimization status codes:\n");
  const char *h2 = "              %12s %7s %10s %9s %9s %9s\n";
  message_printf(env, out, h2, "   objective", "    gap", " iteration", "     node", "  runtime", "  dettime");
  message_printf(env, out, h2, "       value", "    (%)", "     count", "    count", "  seconds", "    ticks");
  // Every run done is sorted by status: runs not executed, marked with the
  // largest status, come last whatever their place among the runs.
  sort_generic(rec, done, sizeof(RunRecord), zlvrunseeds_cmp_status, detmt_env_clock(env));
  for (int32_t g = 0; g < executed;) {
    // The records g to e - 1 form one group of equal status, which the sort has made adjacent.
    // Stopping at executed keeps the marked runs at the end out.
    int32_t e = g;
    while (e < executed && rec[e].solstat == rec[g].solstat) ++e;
    const int32_t X = e - g;
    const int32_t st = rec[g].solstat;
    // Runs without a status get only this line, since their objective, gap and counts were not
    // collected.
    if (st == -1) {
      message_printf(env, out, "   %4s : %s (%d times)\n", "--", "No solution status due to error status", X);
      g = e;
      continue;
    }
    char sbuf[256];
    const char *stext = query_getstatstring(st, sbuf) != nullptr ? sbuf : "Undocumented solution status code";
    Line line;
    line.add("   %4i : %s (%d times", st, stext, X);
    // One run has no statistics, so its own values are printed in a single unlabelled row.
    if (X == 1) {
      const RunRecord &r = rec[g];
      line.add(")\n");
      message_printf(env, out, "%s", line.buf);
      Field o, gp;
      if (r.has_objective) o.set("%12.6g", r.objective);
      if (r.has_gap) gp.set("%7.2f", 100.0 * r.gap);
      message_printf(env, out, "              %12s %7s %10.0f %9.0f %9.2f %9.2f\n", o.buf, gp.buf,
                     double(r.itcnt), double(r.nodecnt), r.end_time - r.start_time, r.end_ticks - r.start_ticks);
      g = e;
      continue;
    }
    // Zeroing is needed because zlvrunseeds_stats leaves fields unset for fewer than two values,
    // which can happen to the objective and the gap.
    RunStats it{}, nd{}, rt{}, dt{}, ob{}, ga{};
    // All six statistics share work as scratch, so each is refilled right before its call.
    for (int32_t k = 0; k < X; ++k) work[k] = double(rec[g + k].itcnt);
    zlvrunseeds_stats(X, work, &it);
    for (int32_t k = 0; k < X; ++k) work[k] = double(rec[g + k].nodecnt);
    zlvrunseeds_stats(X, work, &nd);
    for (int32_t k = 0; k < X; ++k) work[k] = rec[g + k].end_time - rec[g + k].start_time;
    zlvrunseeds_stats(X, work, &rt);
    for (int32_t k = 0; k < X; ++k) work[k] = rec[g + k].end_ticks - rec[g + k].start_ticks;
    zlvrunseeds_stats(X, work, &dt);
    // Only runs that have the value are packed to the front of work, so oc and gc can be smaller
    // than X.
    int32_t oc = 0, gc = 0;
    for (int32_t k = 0; k < X; ++k)
      if (rec[g + k].has_objective) work[oc++] = rec[g + k].objective;
    zlvrunseeds_stats(oc, work, &ob);
    for (int32_t k = 0; k < X; ++k)
      if (rec[g + k].has_gap) work[gc++] = rec[g + k].gap;
    zlvrunseeds_stats(gc, work, &ga);
    Field otx[4], gtx[4];
    if (oc >= 1) {
      otx[0].set("%12.6g", ob.avg);
      otx[1].set("%12.6g", ob.min);
      otx[2].set("%12.6g", ob.max);
    }
    if (oc >= 2) otx[3].set("%12.6g", ob.stddev);
    if (gc >= 1) {
      gtx[0].set("%7.2f", 100.0 * ga.avg);
      gtx[1].set("%7.2f", 100.0 * ga.min);
      gtx[2].set("%7.2f", 100.0 * ga.max);
    }
    if (gc >= 2) gtx[3].set("%7.2f", 100.0 * ga.stddev);
    // The heading says how many runs back the figures when gaps are missing: with X = 5, oc = 3
    // and gc = 2 it ends in "(5 times; 3 have objective value, 2 have a valid gap)".
    if (gc < X) {
      if (X > oc || gc > 0) line.add("; ");
      if (oc > 0 && oc < X) line.add("%d %s objective value, ", oc, oc == 1 ? "has" : "have");
      if (gc > 0) line.add("%d %s a valid gap", gc, gc == 1 ? "has" : "have");
    }
    line.add(")\n");
    message_printf(env, out, "%s", line.buf);
    const char *label[4] = {"     average: ", "     minimum: ", "     maximum: ", "     std dev: "};
    // The order of these columns must match the four number formats in the print below; k picks
    // the statistic and so the row.
    const RunStats *col[4] = {&it, &nd, &rt, &dt};
    for (int k = 0; k < 4; ++k) {
      double v[4];
      for (int c = 0; c < 4; ++c) {
        const RunStats &S = *col[c];
        v[c] = k == 0 ? S.avg : k == 1 ? S.min : k == 2 ? S.max : S.stddev;
      }
      message_printf(env, out, "%s%12s %7s %10.0f %9.0f %9.2f %9.2f\n", label[k], otx[k].buf, gtx[k].buf, v[0],
                     v[1], v[2], v[3]);
    }
    g = e;
  }
  message_printf(env, out, "\n");
}

namespace {
int run_seeds(ZLVENV *env, ZLVLP *lp, int32_t count);
}  // namespace

// Turns a failed vector allocation in run_seeds into the reported code 1001 instead of letting the
// exception reach the caller.
int zlvrunseeds_run(ZLVENV *env, ZLVLP *lp, int32_t count) {
  try {
    return run_seeds(env, lp, count);
  } catch (const std::bad_alloc &) {
    report(env, 1001);
    return 1001;
  }
}

namespace {

// Reads the starts and the order from lp once, then gives each run a new clone of lp carrying
// them, so the runs differ in their seed. The report is printed for the runs done even when an
// error ended the loop.
int run_seeds(ZLVENV *env, ZLVLP *lp, int32_t count) {
  ZLVCHNL *out = env->chnl_results;
  // The refusals' messages are the reports of their codes; like every
  // error before the runs they end with the abort line.
  int refused = 0;
  // This test has to come first because the next one reads lp->probtype.
  if (!ouris_is_problem(lp)) {
    report(env, 1009);
    refused = 1009;
  } else if (!is_mip_type(lp->probtype)) {
    message_printf(env, env->chnl_error,
                   "The RUNSEEDS command is available only for MILP, MIQP, and MIQCP instances.\n");
    refused = 1811;
  } else if (count <= 0) {
    message_printf(env, env->chnl_error, "runseeds count is not positive.\n");
    refused = 1003;
  }
  if (refused != 0) {
    message_printf(env, out, "\nAborting runseeds due to error condition.\n");
    return refused;
  }
  int result = cache_sync_lp(env, lp);
  std::vector<RunRecord> rec;
  std::vector<double> work;
  int32_t done = 0;
  // The problem's MIP starts and order, copied into every run's copy.
  int32_t nstarts = 0;
  int64_t startnz = 0;
  std::vector<int64_t> sbeg;
  std::vector<int32_t> sind, seff;
  std::vector<double> sval;
  int32_t ocnt = 0;
  std::vector<int32_t> oind, opri, odir;
  if (result == 0) {
    rec.assign(static_cast<size_t>(count), RunRecord{});
    work.assign(static_cast<size_t>(count), 0.0);
    int st = 0;
    nstarts = mipstart_getnummipstarts(env, lp, &st);
    if (nstarts > 0) {
      int64_t surplus = 0;
      // A call without arrays and with space 0 only measures: the shortage comes back as a
      // negative surplus, so -40 means 40 entries are needed.
      mipstart_getmipstarts(env, lp, &startnz, nullptr, nullptr, nullptr, nullptr, 0, &surplus, 0, nstarts - 1);
      startnz = -surplus;
      sbeg.assign(static_cast<size_t>(nstarts), 0);
      // At least one element is allocated so that data() is a usable pointer even when the starts
      // hold no entries.
      sind.assign(static_cast<size_t>(startnz > 0 ? startnz : 1), 0);
      sval.assign(static_cast<size_t>(startnz > 0 ? startnz : 1), 0.0);
      seff.assign(static_cast<size_t>(nstarts), 0);
      result = mipstart_getmipstarts(env, lp, &startnz, sbeg.data(), sind.data(), sval.data(), seff.data(),
                                     startnz, &surplus, 0, nstarts - 1);
    }
  }
  if (result == 0) {
    int32_t surplus = 0;
    const int q = mipquery_getorder(env, lp, &ocnt, nullptr, nullptr, nullptr, 0, &surplus);
    // Code 1207 with a negative surplus means an order exists and gives its size, -3 standing for
    // 3 entries. Any other answer is taken as no order, and the runs go on without one.
    if (q == 1207 && surplus < 0) {
      const size_t k = static_cast<size_t>(-surplus);
      oind.assign(k, 0);
      opri.assign(k, 0);
      odir.assign(k, 0);
      result = mipquery_getorder(env, lp, &ocnt, oind.data(), opri.data(), odir.data(), int32_t(k), &surplus);
    } else {
      ocnt = 0;
    }
  }
  if (result == 0) {
    const int32_t w = (count + 9) / 10;
    // This is the parameter's own text: each run appends its number in place, and cutting it at
    // plen afterwards restores the user's prefix.
    char *prefix = static_cast<char *>(zlvparams_value_ptr(env, ZLV_PARAM_INTSOLFILEPREFIX));
    const size_t plen = prefix != nullptr ? std::strlen(prefix) : 0;
    const int32_t s0 = zlvparams_int_or(env, ZLV_PARAM_RANDOMSEED, 0);
    int32_t smin = 0, smax = 2100000000;
    zlvparams_info_int(env, ZLV_PARAM_RANDOMSEED, nullptr, &smin, &smax);
    for (int32_t i = 0; i < count; ++i) {
      // A nonzero answer ends the loop before this run gets a record. Hook 21 is called here too,
      // as it is after a run, so the two calls stay paired.
      if (callback_call_info_hook(env, 20) != 0) {
        callback_call_info_hook(env, 21);
        break;
      }
      message_printf(env, out, "\n=== Starting variability optimization #%i ===\n\n", i + 1);
      if (plen > 0 && size_t(w) + plen + 1 < 512) {
        char suffix[600];
        const int len = std::snprintf(suffix, sizeof suffix, "-%0*d", w, i);
        if (len > 0 && plen + size_t(len) < 512) std::memcpy(prefix + plen, suffix, size_t(len) + 1);
      }
      // Seeds past the maximum continue at the minimum: with a range of 0 to 2100000000 and s0 =
      // 2099999999, runs 0, 1 and 2 get 2099999999, 2100000000 and 0. The 64-bit arithmetic keeps
      // the sums from overflowing.
      const int32_t seed = int64_t(smax) - s0 >= i ? s0 + i : int32_t(int64_t(s0) + i - (int64_t(smax) - smin) - 1);
      zlvparams_set_int(env, ZLV_PARAM_RANDOMSEED, seed);
      RunRecord &r = rec[size_t(i)];
      r = kTemplate;
      // The clock starts before the cloning, so copying the problem, its starts and its order
      // counts towards the run's time.
      r.start_time = now_seconds(env);
      r.start_ticks = now_ticks(env);
      int st = 0;
      ZLVLP *copy = load_clone_problem_for_node(env, lp, 0, &st);
      // A missing copy must not pass as success, so 1001 stands in when the clone call gave no
      // code.
      int code = copy == nullptr ? (st != 0 ? st : 1001) : 0;
      if (code == 0 && nstarts > 0)
        code = mipstart_addmipstarts(env, copy, nstarts, startnz, sbeg.data(), sind.data(), sval.data(), seff.data(), nullptr);
      if (code == 0 && ocnt > 0) code = mipload_copyorder(env, copy, ocnt, oind.data(), opri.data(), odir.data());
      if (code == 0)
        code = zlvmultiobj_count(env, copy) > 1 ? zlvmultiobj_optimize(env, copy, nullptr)
                                                : stubs_run_mipopt(env, copy, nullptr);
      // The results must be collected before the copy is freed below.
      if (copy != nullptr) zlvrunseeds_collect_run(env, copy, code, &r);
      else {
        r.exitcode = code;
        r.end_time = now_seconds(env);
        r.end_ticks = now_ticks(env);
      }
      if (copy != nullptr) load_freeprob(env, &copy);
      // Restored after each run, so the environment has the user's seed again however the loop
      // ends.
      zlvparams_set_int(env, ZLV_PARAM_RANDOMSEED, s0);
      if (prefix != nullptr) prefix[plen] = '\0';
      // Failed runs count as done as well, so their exit codes appear in the report.
      ++done;
      // Code 1001 does not become the result: the run keeps it in its record and the loop goes on
      // to the next seed. Any other nonzero code ends the loop.
      if (code != 0 && code != 1001) result = code;
      const bool stop = callback_call_info_hook(env, 21) != 0;
      if (result != 0 || stop) break;
    }
  }
  if (result != 0) {
    report(env, result);
    message_printf(env, out, "\nAborting runseeds due to error condition.\n");
  }
  if (done > 0) zlvrunseeds_report(env, rec.data(), work.data(), count, done);
  return result;
}

}  // namespace
