/*
 * Formats and prints the lines of the branch-and-bound node log and writes incumbent files.
 * Submitters fill a record, stamp it with the deterministic tick and thread, and hand it over
 * under the log's write lock. The creating handle's node and incumbent records are written at
 * once; attached handles' records, and cut records from either, wait in a heap until no slower
 * team member can still submit an earlier one. One writer then updates the shared totals, decides
 * whether a line is due, and prints on the log's own environment. Queued records are printed only
 * by a later queued submission or a flush.
 */
#include "zelvo/mip/mipnodelog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miplock.h"
#include "zelvo/mip/mipnode.h"
#include "zelvo/mip/mipnodelog_link.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipzbest.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/solpool.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/mt.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/pheap64.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

// Must be set before an incumbent file is written, since write_incumbent_file calls through it.
const MipnodelogLink *mipnodelog_link = nullptr;

namespace {

// Bounds of this size or more count as infinite: the bound cell stays blank and the gap is not
// computed from them.
constexpr double kBoundLimit = 9.999999999999999e35;  // largest double below 1e36

// Appends formatted text within the buffer.
struct Out {
  char *b;
  // n is the length of the text so far without its terminator; it never passes size - 1.
  size_t size, n = 0;
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    if (n + 1 >= size) return;
    va_list ap;
    va_start(ap, fmt);
    const int k = std::vsnprintf(b + n, size - n, fmt, ap);
    va_end(ap);
    // vsnprintf returns the length the full text would have had, so the sum is clamped. With size
    // 320, n 300 and a 50-character text, n becomes 319 and later calls return at once.
    if (k > 0) n = std::min(size - 1, n + size_t(k));
  }
};

// out needs 14 bytes. Fixed notation is used below 1e7 because -1234567.5 then prints as
// -1234567.5000, exactly 13 characters; larger values switch to an exponent to keep the column
// width.
void value13(char *out, double v) {
  std::snprintf(out, 14, std::fabs(v) >= 1e7 ? "%13.5e" : "%13.4f", v);
}

// Fills the cell that the bound and the cut counts share. A cut_type of -1 stands for several
// types together, a valid index for that one type; other values, such as -2, select the bound.
void bound_text(char *out, size_t size, int32_t cut_type, int64_t cut_count, double bound) {
  if (cut_type == -1) {
    std::snprintf(out, size, "Cuts: %lld", static_cast<long long>(cut_count));
  } else if (cut_type >= 0 && cut_type < kMipCutTypes) {
    std::snprintf(out, size, "%s: %lld", mipcut_typename(cut_type), static_cast<long long>(cut_count));
  } else if (std::fabs(bound) < 1e7) {
    std::snprintf(out, size, "%13.4f", bound);
  } else if (std::fabs(bound) < kBoundLimit) {
    std::snprintf(out, size, "%13.5e", bound);
  } else {
    std::snprintf(out, size, " ");
  }
}

}  // namespace

// Condenses the counts per cut type into one type and a total: -2 for no cuts or a null array, the
// index when a single type occurs, -1 when several do. Counts {0, 3, 0, 2} give type 1 with 3
// after the second entry, then type -1 with 5.
void mipnodelog_reduce_cuts(const int32_t *c, int32_t *type, int32_t *count) {
  int32_t t = -2, n = 0;
  for (int k = 0; c != nullptr && k < kMipCutTypes; ++k) {
    if (c[k] <= 0) continue;
    n += c[k];
    t = t == -2 ? k : -1;
  }
  *type = t;
  *count = n;
}

// Builds one line of the table without printing it. Objective, bound and best_integer are expected
// in the problem's own sense; mipnodelog_write has multiplied them by the sense already. The tests
// for the objective column run in order of precedence: new incumbent, then kind, then an objective
// of 1e75 or more, then a solve without solution.
void mipnodelog_format(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                       int64_t nodes_left, double objective, double bound, double best_integer, int32_t lp_status,
                       int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense, int32_t cut_type,
                       int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent, int32_t counts_as_node,
                       char *buffer, size_t size) {
  char objcol[192], best[16] = "", bnd[64], itc[32] = "", gap[32] = "";
  bool blank_best = false;
  if (new_incumbent && heuristic) {
    // An incumbent from a heuristic belongs to no node relaxation, so its objective column stays
    // blank and the '+' after the node number marks it.
    objcol[0] = 0;
  } else if (new_incumbent) {
    std::snprintf(objcol, sizeof objcol, "%-13s %5d", "     integral", 0);
  } else if (kind == 1) {
    std::snprintf(objcol, sizeof objcol, "%-19s", "   infeasible");
  } else if (kind == 2) {
    std::snprintf(objcol, sizeof objcol, "%-19s", "       cutoff");
  } else if (objective >= 1e75) {
    // An objective of 1e75 or more means that no value is known. With an incumbent this reads as a
    // cutoff, without one as infeasible.
    if (has_incumbent) {
      std::snprintf(objcol, sizeof objcol, "%-19s", "       cutoff");
    } else {
      std::snprintf(objcol, sizeof objcol, "%-19s", "   infeasible");
      blank_best = true;
    }
  } else if (kind == 3 && rec != nullptr && rec->has_solution == 0) {
    char word[128];
    if (lp_status == 0) {
      std::snprintf(word, sizeof word, "no solution");
    } else if (lp_status == 12 || lp_status == 22) {
      std::snprintf(word, sizeof word, "cutoff");
    } else {
      // Status 10 is shown with the text of status 6.
      query_getstatstring_short(lp_status == 10 ? 6 : lp_status, word);
    }
    // Cuts the status text to 19 characters. Up to 13 are right-aligned where the objective would
    // stand; longer texts start after two blanks instead.
    word[19] = 0;
    char field[160];
    if (std::strlen(word) <= 13) std::snprintf(field, sizeof field, "%13s", word);
    else std::snprintf(field, sizeof field, "  %s", word);
    std::snprintf(objcol, sizeof objcol, "%-19s", field);
  } else {
    char in[24] = "     ";
    // A negative iinf means the count is unknown and leaves the five blanks in place.
    if (iinf >= 0) std::snprintf(in, sizeof in, "%5lld", static_cast<long long>(iinf));
    std::snprintf(objcol, sizeof objcol, std::fabs(objective) >= 1e7 ? "%13.5e %5s" : "%13.4f %5s", objective, in);
  }
  if (has_incumbent && best_integer < 1e75 && !blank_best) value13(best, best_integer);
  bound_text(bnd, sizeof bnd, cut_type, cut_count, bound);
  // Heuristic lines show no iteration count. From 1e8 on, the count would need nine digits, so it
  // is printed as 1.00e+08, which again fills eight places.
  if (!heuristic) {
    std::snprintf(itc, sizeof itc, double(iterations) >= 1e8 ? "%8.2e" : "%8.0f", double(iterations));
  }
  if (has_incumbent) {
    // The gap is a percentage of at most eight characters; from 999.99 on, dashes replace it. A
    // bound past the limit counts as a closed gap and prints 0.00%, except for kind 3, where the
    // cell stays blank.
    if (bound < kBoundLimit) {
      const double g = 100.0 * miputil_reldiff(sense, best_integer, bound);
      if (std::fabs(g) < 999.99) std::snprintf(gap, sizeof gap, "%7.2f%%", g);
      else std::snprintf(gap, sizeof gap, "%8s", "--- ");
    } else if (kind != 3) {
      std::snprintf(gap, sizeof gap, "%7.2f%%", 0.0);
    }
  }
  Out o{buffer, size};
  // The fixed part is 79 characters wide as long as no cell overflows. mipnodelog_format_cutline
  // repeats these widths, so a change here has to be made there too, or the cut counts leave the
  // bound column.
  o.add("%c%6lld%c%5lld %19s %13s %13s %8s %8s", new_incumbent ? '*' : ' ', static_cast<long long>(node),
        heuristic ? '+' : ' ', static_cast<long long>(nodes_left), objcol, best, bnd, itc, gap);
  // The tree columns (variable, direction, node, parent, depth) appear only when the search
  // parameter is 1 and the record stands for a processed node.
  if (zlvparams_int_or(env, ZLV_PARAM_MIPSEARCH, 0) == 1 && rec != nullptr && lp != nullptr && counts_as_node) {
    // Node 0 has neither a branching variable nor a parent, so both cells are blank.
    if (rec->node_id == 0) {
      o.add("%-16s %c %6lld %6s %6lld", " ", ' ', 0LL, " ", static_cast<long long>(rec->depth));
    } else if (rec->branch_var < 0) {
      // Without a branching variable only the directions 'C' and 'A' are passed on; anything else
      // shows as 'X'.
      const char d = rec->direction == 'C' ? 'C' : rec->direction == 'A' ? 'A' : 'X';
      o.add("%-16s %c %6lld %6lld %6lld", " ", d, static_cast<long long>(rec->node_id),
            static_cast<long long>(rec->parent_id), static_cast<long long>(rec->depth));
    } else {
      char dflt[16];
      const NameSet *names = lp->lpdata != nullptr ? lp->lpdata->colnames : nullptr;
      const char *nm = nameset_name_or_default(names, 'x', rec->branch_var, dflt);
      const size_t len = std::strlen(nm);
      char col[17];
      // Right-aligns the name in 16 characters and cuts longer names at the end. The name x12 gets
      // 13 blanks before it.
      const size_t shown = len < 16 ? len : 16;
      std::memset(col, ' ', 16 - shown);
      std::memcpy(col + 16 - shown, nm, shown);
      col[16] = 0;
      const unsigned char dc = static_cast<unsigned char>(rec->direction);
      // Only bytes below 128 go through toupper, so the result for other bytes does not depend on
      // the locale.
      const char d = dc >= 128 ? char(dc) : char(std::toupper(dc));
      o.add("%s %c %6lld %6lld %6lld", col, d, static_cast<long long>(rec->node_id),
            static_cast<long long>(rec->parent_id), static_cast<long long>(rec->depth));
    }
  }
  o.add("\n");
}

void mipnodelog_formatline(ZLVENV *env, const MipNodeLogRecord *rec, ZLVLP *lp, int64_t node, int64_t iterations,
                           int64_t nodes_left, double objective, double bound, double best_integer,
                           int32_t lp_status, int32_t kind, int64_t iinf, int32_t heuristic, int32_t sense,
                           int32_t cut_type, int64_t cut_count, int32_t new_incumbent, int32_t has_incumbent,
                           int32_t counts_as_node) {
  char line[320];
  mipnodelog_format(env, rec, lp, node, iterations, nodes_left, objective, bound, best_integer, lp_status, kind,
                    iinf, heuristic, sense, cut_type, cut_count, new_incumbent, has_incumbent, counts_as_node, line,
                    sizeof line);
  // The line is passed as an argument and not as the format, because it can hold percent signs
  // from the gap or from a column name.
  message_printf(env, env_results_channel(env), "%s", line);
  message_flush_channel(env_results_channel(env));
  message_flush_channel(env_log_channel(env));
}

// Expects a cut_type of -1 or more. With -2, bound_text would fall through to the bound and print
// the 0.0 given here.
void mipnodelog_format_cutline(int32_t cut_type, int64_t cut_count, char *buffer, size_t size) {
  char bnd[64];
  bound_text(bnd, sizeof bnd, cut_type, cut_count, 0.0);
  std::snprintf(buffer, size, "%c%6s%c%5s %19s %13s %13s %8s %8s\n", ' ', "", ' ', "", "", "", bnd, "", "");
}

void mipnodelog_cutline(ZLVENV *env, int32_t cut_type, int64_t cut_count) {
  char line[160];
  mipnodelog_format_cutline(cut_type, cut_count, line, sizeof line);
  message_printf(env, env_results_channel(env), "%s", line);
  message_flush_channel(env_results_channel(env));
  message_flush_channel(env_log_channel(env));
}

void mipnodelog_found_incumbent(ZLVENV *env, double seconds, double ticks, int32_t sense, double value) {
  // The log keeps values in minimisation sense; multiplying by the sense turns them back. For a
  // maximisation, a stored -42 is reported as 42.
  const double v = sense * value;
  message_printf(env, env_results_channel(env),
                 std::fabs(v) >= 1e7 ? "Found incumbent of value %.7e after %.2f sec. (%.2f ticks)\n"
                                     : "Found incumbent of value %.6f after %.2f sec. (%.2f ticks)\n",
                 v, seconds, ticks);
}

// ---- The log --------------------------------------------------------------------

namespace {

// Initial room for queued records; mipnodelog_queue_det doubles it when every slot is taken.
constexpr int64_t kInitialSlots = 128;

// Blocks are allocated, grown and freed through the allocator of whichever environment makes the
// call, so environments that share a log must be able to free each other's blocks.
Allocator *log_alloc(ZLVENV *env) { return env->allocator; }

// The display level and interval: the worker's snapshot, else the
// parameters (interval 1 at display level 5).
void display_settings(ZLVENV *env, const MipWorkerContext *w, int32_t *level, int64_t *interval) {
  if (w != nullptr) {
    *level = w->display;
    *interval = w->log_interval;
    return;
  }
  *level = zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 2);
  *interval = *level == 5 ? 1 : zlvparams_long_or(env, ZLV_PARAM_MIPINTERVAL, 0);
}

// Gives -1 for a maximisation and 1 otherwise, also when there is no problem, so the result can be
// used as a factor.
int32_t sense_of(const ZLVLP *lp) {
  return lp != nullptr && lp->lpdata != nullptr && lp->lpdata->objsen < 0 ? -1 : 1;
}

int32_t cols_of(const ZLVLP *lp) { return lp != nullptr && lp->lpdata != nullptr ? lp->lpdata->cols : 0; }

// The outer-log link: a problem solved inside another one links to that
// problem, whose log has printed the header already; a problem of its own
// links to itself.
// A problem derived from another one logs into that one's table: the
// copies a parallel root or a clone makes of a search's problem. The
// presolved problem of a model is that model's own search and keeps its
// own table.
bool outer_log_link(const ZLVLP *lp) {
  if (lp == nullptr || lp->self2 == nullptr || lp->self2 == lp) return false;
  const PresolveState *ps = lp->self2->presolve;
  return ps == nullptr || ps->presolved != lp;
}

// Tells whether incumbent files are wanted. prefix must have room for a full string parameter;
// both callers pass 1024 bytes. A parameter that cannot be read counts as an empty prefix.
bool prefix_set(ZLVENV *env, char *prefix) {
  prefix[0] = 0;
  if (zlvparams_get_str(env, ZLV_PARAM_INTSOLFILEPREFIX, prefix) != 0) prefix[0] = 0;
  return prefix[0] != 0;
}

// Tick stamp and thread of the calling thread.
void stamp(ZLVENV *env, MipNodeLogRecord *rec) {
  // The pair set here decides the place of the record in the log, so submitters take it before
  // they wait for the log's lock.
  rec->tick_stamp = detclock_read(detmt_env_clock(env));
  rec->thread = env->team_context != nullptr ? int32_t(mt_thread_index(env->team_context)) : 0;
}

// The smallest (tick, thread) of the team the log orders by: the team a
// branch-and-cut driver runs its workers on.
uint64_t ordering_team_min_tick(ZLVENV *env, void *data, uint32_t *thread) {
  MtThread *m = env->team_context;
  if (m == nullptr || data == nullptr) {
    *thread = UINT32_MAX;
    // The largest pair stands for no thread being able to come earlier; at_or_below then accepts
    // every record and nothing has to wait.
    return UINT64_MAX;
  }
  return mt_team_min_tick(m, static_cast<MtTeam *>(data), thread);
}

uint64_t team_min_tick(ZLVENV *env, MipNodeLogData *L, uint32_t *thread) {
  // A team set by mipnodelog_set_ordering_team takes precedence over the team the calling thread
  // belongs to.
  if (L->min_tick != nullptr) return L->min_tick(env, L->min_tick_data, thread);
  MtThread *m = env->team_context;
  if (m == nullptr) {
    // No team: nothing can precede the caller.
    *thread = UINT32_MAX;
    return UINT64_MAX;
  }
  // The team the submitting thread belongs to: its slowest member bounds
  // every record still to come.
  MtTeam *t = mt_thread_team(m);
  if (t == nullptr) {
    *thread = UINT32_MAX;
    return UINT64_MAX;
  }
  return mt_team_min_tick(m, t, thread);
}

// Compares (tick, thread) pairs, tick first, and accepts equality. Against a minimum of (500, 3),
// a record (500, 2) is ready; against (500, 1) it has to wait, as thread 1 may still submit at
// tick 500.
bool at_or_below(uint64_t tick, int32_t thread, uint64_t min_tick, uint32_t min_thread) {
  if (tick != min_tick) return tick < min_tick;
  return uint32_t(thread) <= min_thread;
}

void free_record_values(ZLVENV *env, MipNodeLogRecord *rec) { zlvsys_free(log_alloc(env), &rec->values); }

// Also serves mipnodelog_create after a failed allocation, which is why slots may be null here.
// Records still queued are dropped unprinted together with their values, so flush before the last
// handle is released if they matter.
void free_data(ZLVENV *env, MipNodeLogData **pl) {
  MipNodeLogData *L = *pl;
  if (L == nullptr) return;
  Allocator *a = log_alloc(env);
  for (int64_t k = 0; L->slots != nullptr && k < L->capacity; ++k) zlvsys_free(a, &L->slots[k].values);
  zlvsys_free(a, &L->slots);
  zlvsys_free(a, &L->free_slots);
  pheap64_free(env, &L->queue);
  zlvlock_rw_destroy(&L->lock);
  zlvsys_free(a, pl);
}

// Copies the incumbent's values into rec when the store holds some; a
// failed copy returns the store's status.
int take_incumbent_values(ZLVENV *env, MipSearchState *S, ZLVLP *lp, const ZLVLP *log_lp, MipNodeLogRecord *rec) {
  MipIncumbentStore *store = S != nullptr ? S->incumbent : nullptr;
  if (lp == nullptr || store == nullptr || !mipincum_has_solution(store) || !mipincum_get_sol_valid(store))
    return 0;
  // Room for the problem's columns and for all the store copies; columns
  // the store does not cover read 0.
  const int32_t n = std::max({cols_of(lp), cols_of(log_lp), mipincum_get_count(store), 0});
  auto *x = static_cast<double *>(zlvsys_calloc(log_alloc(env), size_t(n) + 1, sizeof(double)));
  if (x == nullptr) return 1001;
  const int s = mipincum_read_x(env, store, x);
  // On failure the temporary array is freed and rec keeps the values it had.
  if (s != 0) {
    zlvsys_free(log_alloc(env), &x);
    return s;
  }
  zlvsys_free(log_alloc(env), &rec->values);
  rec->values = x;
  return 0;
}

// env is the submitting thread's environment, out the log's (messages).
int write_incumbent_file(ZLVENV *env, ZLVENV *out, MipNodeLogData *L, MipNodeLogRecord *rec, ZLVLP *lp,
                         const char *prefix) {
  // A record that was queued took its values at that time, if it could. One written directly has
  // none yet and reads the store now; if the store holds no solution, no file is written and no
  // file number is used.
  if (rec->values == nullptr) {
    if (lp == nullptr) return 0;
    const int s = take_incumbent_values(env, L->state, lp, L->lp, rec);
    if (s != 0) return s;
    if (rec->values == nullptr) return 0;
  }
  // Numbers continue over earlier runs of the search: with a total of 2 from before and none
  // written by this log, the name ends in -00003.sol.
  const int64_t base = L->state != nullptr ? L->state->info.incfile_total : 0;
  const long long number = static_cast<long long>(base + L->files_written + 1);
  // Counted before the attempt, so a failed write uses up its number as well.
  L->files_written += 1;
  char name[1200];
  std::snprintf(name, sizeof name, "%s-%05lld.sol", prefix, number);
  ZLVLP *target = L->lp;
  const double *x = rec->values;
  double *mapped = nullptr;
  int s = 0;
  ZLVLP *owner = L->lp != nullptr ? L->lp->self2 : nullptr;
  // When the log's problem was derived from another one that has MIP data, the values are mapped
  // back to the columns of that owner and the file is written for the owner, not for the log's
  // problem.
  if (owner != nullptr && owner != L->lp && owner->mipdata != nullptr) {
    const int32_t n = cols_of(owner);
    mapped = static_cast<double *>(zlvsys_malloc(log_alloc(env), (size_t(std::max(n, 0)) + 1) * sizeof(double)));
    if (mapped == nullptr) return 1001;
    s = preadv_uncrushx(env, owner, mapped, rec->values, n);
    target = owner;
    x = mapped;
  }
  // A failed mapping skips the write but still ends in the error message below, since both leave
  // their status in s.
  if (s == 0) s = mipnodelog_link->xmlwrite_solwrite_vector(env, target, name, x);
  zlvsys_free(log_alloc(env), &mapped);
  if (s != 0) {
    message_printf(out, env_error_channel(out), "Unable to write new incumbent to file '%s'.\n", name);
  } else {
    message_printf(out, env_results_channel(out), "New incumbent written to file '%s'.\n", name);
  }
  return s;
}

double worker_seconds(ZLVENV *env, const MipWorkerContext *w) {
  // Without a worker or a valid timer the elapsed time reads 0.
  return w != nullptr && zeit_timer_is_valid(&w->timer) ? zeit_elapsed(env, &w->timer) : 0.0;
}

// Submits rec: handle 0 writes at once, the others go through the ordered
// queue. The caller holds the write lock.
int submit(ZLVENV *env, MipNodeLog *h, MipNodeLogRecord *rec, MipSearchState *S, ZLVLP *lp,
           MipWorkerContext *w) {
  // Writing directly leaves the queue alone: records other handles have queued stay there until
  // the next queued submission or a flush.
  if (h->index == 0) return mipnodelog_write(env, h->log, rec, lp, w);
  return mipnodelog_queue_det(env, h, rec, S, lp, w);
}

// The node store's byte counts plus its further counts (the master's, for
// a team worker's store).
void store_counts(MipSearchState *S, MipNodeLogRecord *rec) {
  MipNodeStore *ns = S != nullptr ? S->nodestore : nullptr;
  // The byte counts then keep the zeros the record was cleared to.
  if (ns == nullptr) return;
  rec->memory_bytes = mipnode_store_membytes(ns) + ns->outside_membytes;
  rec->file_bytes_packed = mipnode_store_filebytes_packed(ns) + ns->outside_filebytes_packed;
  rec->file_bytes = mipnode_store_filebytes(ns) + ns->outside_filebytes;
}

void node_details(MipNodeLogRecord *rec, const MipNode *node, char direction, int32_t counts_as_node) {
  // Only a counted node shows its branching. A node without a sequence number (-1) is given id 0
  // and therefore prints like the root.
  if (counts_as_node && node != nullptr) {
    rec->node_id = node->seq >= 0 ? node->seq : 0;
    rec->branch_var = node->branch_var;
    rec->parent_id = -1;
    rec->depth = node->depth;
    rec->direction = direction;
  } else {
    // node_id is left as it is here; the caller has set it already.
    rec->branch_var = -1;
    rec->parent_id = -1;
    rec->depth = 0;
    rec->direction = 'N';
  }
}

// Uncosted section of a submitting operation.
struct Uncosted {
  ZLVENV *env;
  int entered;
  // The section is left only if entering it succeeded. Sections nest: mipnodelog_write opens its
  // own inside the one of the submitting function.
  explicit Uncosted(ZLVENV *e) : env(e), entered(detmt_env_uncosted_enter(e) == 0) {}
  ~Uncosted() {
    if (entered) detmt_env_uncosted_leave(env);
  }
};

}  // namespace

// Creates the log with its first handle, index 0, whose node and incumbent records are written
// without queueing. Returns 0, 1004 for a null out, 1001 when memory runs out, or the status of
// the lock's setup; *out stays null on failure.
int mipnodelog_create(ZLVENV *env, ZLVLP *lp, MipSearchState *state, MipNodeLog **out, MipNodeLog *previous) {
  if (out == nullptr) return 1004;
  *out = nullptr;
  Allocator *a = log_alloc(env);
  auto *L = static_cast<MipNodeLogData *>(zlvsys_calloc(a, 1, sizeof(MipNodeLogData)));
  if (L == nullptr) return 1001;
  L->lock.state = ZLVLOCK_SETTING_UP;
  int s = zlvlock_rw_init(env, &L->lock);
  if (s != 0) {
    zlvsys_free(a, &L);
    return s;
  }
  L->env = env;
  L->lp = lp;
  L->state = state;
  // Values are compared in minimisation sense, so 1e75 means no incumbent and -1e75 no bound; -2
  // means no cuts are pending.
  L->best_integer = 1e75;
  L->best_bound = -1e75;
  L->pending_cut_type = -2;
  // A problem that logs into another one's table must not print a second header.
  L->header_printed = outer_log_link(lp) ? 1 : 0;
  L->capacity = kInitialSlots;
  L->slots = static_cast<MipNodeLogRecord *>(zlvsys_calloc(a, size_t(kInitialSlots), sizeof(MipNodeLogRecord)));
  L->free_slots = static_cast<int64_t *>(zlvsys_malloc(a, size_t(kInitialSlots) * sizeof(int64_t)));
  if (L->slots != nullptr && L->free_slots != nullptr) L->queue = pheap64_create(env, kInitialSlots, &s);
  auto *h = static_cast<MipNodeLog *>(zlvsys_calloc(a, 1, sizeof(MipNodeLog)));
  // One check covers all four allocations; whichever succeeded are freed.
  if (L->slots == nullptr || L->free_slots == nullptr || L->queue == nullptr || h == nullptr) {
    zlvsys_free(a, &h);
    free_data(env, &L);
    return 1001;
  }
  // Slots are popped from the top: lowest index first.
  for (int64_t k = 0; k < kInitialSlots; ++k) L->free_slots[k] = kInitialSlots - 1 - k;
  L->free_count = kInitialSlots;
  // Only the line spacing carries over from the previous log. Node counts, incumbent and bound are
  // taken over separately by mipnodelog_copy_progress.
  if (previous != nullptr && previous->log != nullptr) {
    L->last_tick = previous->log->last_tick;
    L->last_thread = previous->log->last_thread;
    L->lines_printed = previous->log->lines_printed;
  }
  L->handles = 1;
  h->log = L;
  h->index = 0;
  *out = h;
  return 0;
}

int mipnodelog_attach(ZLVENV *env, MipNodeLog **out, MipNodeLog *of) {
  if (out == nullptr || of == nullptr || of->log == nullptr) return 1004;
  *out = nullptr;
  auto *h = static_cast<MipNodeLog *>(zlvsys_calloc(log_alloc(env), 1, sizeof(MipNodeLog)));
  if (h == nullptr) return 1001;
  MipNodeLogData *L = of->log;
  mip_rwlock_wrlock_timed(env, &L->lock);
  h->log = L;
  // The handle attached to still counts, so handles is at least 1 and the new index is never 0:
  // records of an attached handle always go through the queue.
  h->index = L->handles;
  L->handles += 1;
  zlvlock_rw_unlock(&L->lock);
  *out = h;
  return 0;
}

void mipnodelog_release(ZLVENV *env, MipNodeLog **handle) {
  if (handle == nullptr || *handle == nullptr) return;
  MipNodeLogData *L = (*handle)->log;
  if (L != nullptr) {
    mip_rwlock_wrlock_timed(env, &L->lock);
    // The decision is made under the lock, but the data is freed after the unlock, because
    // free_data destroys the lock itself.
    const bool last = --L->handles == 0;
    zlvlock_rw_unlock(&L->lock);
    if (last) free_data(env, &L);
  }
  zlvsys_free(log_alloc(env), handle);
}

// First half of logging a node: it fills in what is known about the node itself, without touching
// the log. Until mipnodelog_node_finish adds them, bounds, counters and handle index hold their
// unknown values.
void mipnodelog_node_prepare(ZLVENV *env, MipNodeLogRecord *rec, ZLVLP *lp, MipWorkerContext *,
                             const MipNode *node, char direction, double objective, int32_t kind, int32_t iinf,
                             int32_t new_incumbent, int32_t heuristic, int32_t counts_as_node) {
  // Also clears the values pointer and the byte counts, which later steps rely on when they free
  // or skip them.
  std::memset(rec, 0, sizeof *rec);
  stamp(env, rec);
  rec->objective = objective;
  rec->best_integer = 1e75;
  rec->best_bound = -1e75;
  rec->iterations = -1;
  rec->nodes_left = -1;
  rec->cut_type = -2;
  rec->handle_index = -1;
  rec->kind = kind;
  rec->iinf = iinf;
  rec->new_incumbent = new_incumbent;
  rec->heuristic = heuristic;
  rec->counts_as_node = counts_as_node;
  rec->node_id = node != nullptr && node->seq >= 0 ? node->seq : 0;
  // Basis and status are captured now because the record may be printed much later, when lp holds
  // another solve. The status is kept only for kind 3 without a basis, the case where it is
  // printed in place of the objective.
  rec->has_solution = lp != nullptr && ouris_has_basis(lp) ? 1 : 0;
  rec->lp_status = kind == 3 && !rec->has_solution && lp != nullptr ? lp->solstat : 0;
  node_details(rec, node, direction, counts_as_node);
}

int mipnodelog_node_finish(ZLVENV *env, MipNodeLog *h, MipSearchState *S, ZLVLP *lp, MipWorkerContext *w,
                           MipNodeLogRecord *rec, double best_bound, double best_integer, int32_t has_incumbent,
                           const int32_t *cut_counters, int64_t nodes_left, int64_t iterations) {
  if (h == nullptr || h->log == nullptr) return 0;
  // Stamped again, so the record is ordered by the time it was submitted and not by when it was
  // prepared.
  stamp(env, rec);
  Uncosted unc(env);
  MipNodeLogData *L = h->log;
  // Held across the submission, since mipnodelog_write and the queue change the shared totals
  // without locking.
  mip_rwlock_wrlock_timed(env, &L->lock);
  store_counts(S, rec);
  rec->best_bound = best_bound;
  rec->best_integer = best_integer;
  rec->has_incumbent = has_incumbent;
  int32_t type = -2, count = 0;
  mipnodelog_reduce_cuts(cut_counters, &type, &count);
  rec->cut_type = type;
  rec->cut_count = count;
  rec->nodes_left = nodes_left;
  rec->iterations = iterations;
  rec->handle_index = h->index;
  const int s = submit(env, h, rec, S, lp, w);
  zlvlock_rw_unlock(&L->lock);
  return s;
}

int mipnodelog_node_ext(ZLVENV *env, MipNodeLog *h, MipSearchState *S, ZLVLP *lp, MipWorkerContext *w,
                        const MipNode *node, double objective, double best_bound, double best_integer,
                        char direction, int32_t kind, int32_t has_incumbent, const int32_t *cut_counters,
                        int64_t nodes_left, int64_t iterations, int32_t iinf, int32_t new_incumbent,
                        int32_t heuristic, int32_t counts_as_node) {
  // After the team has aborted nothing more is logged, and this is not reported as an error.
  if (par_team_aborted(env)) return 0;
  MipNodeLogRecord rec;
  mipnodelog_node_prepare(env, &rec, lp, w, node, direction, objective, kind, iinf, new_incumbent, heuristic,
                          counts_as_node);
  return mipnodelog_node_finish(env, h, S, lp, w, &rec, best_bound, best_integer, has_incumbent, cut_counters,
                                nodes_left, iterations);
}

int mipnodelog_incumbent(ZLVENV *env, MipNodeLog *h, MipSearchState *S, MipWorkerContext *w, ZLVLP *lp,
                         double value, int64_t extra_open, int64_t iterations, int32_t heuristic) {
  if (par_team_aborted(env) || h == nullptr || h->log == nullptr) return 0;
  MipNodeLogRecord rec;
  std::memset(&rec, 0, sizeof rec);
  stamp(env, &rec);
  Uncosted unc(env);
  rec.objective = -1e75;
  rec.best_integer = value;
  double bound = -1e75;
  if (S != nullptr) {
    // Takes the larger of the tracker's bound and the search's global lower bound; without a
    // search it stays at -1e75.
    if (S->tracker != nullptr) bound = mipzbest_get_bound(S->tracker);
    bound = std::max(bound, S->info.global_lower_bound);
  }
  rec.best_bound = bound;
  MipNodeStore *ns = S != nullptr ? S->nodestore : nullptr;
  const int64_t open = ns != nullptr ? mipnode_storecount(ns) + ns->outside_open : 0;
  // extra_open is one higher than the number of nodes it adds: 10 nodes in the store, 2 outside
  // and an extra_open of 1 give 12.
  rec.nodes_left = open + extra_open - 1;
  rec.iterations = iterations;
  rec.new_incumbent = 1;
  rec.has_incumbent = 1;
  rec.heuristic = heuristic;
  rec.cut_type = -2;
  rec.node_id = 0;
  node_details(&rec, nullptr, 'N', 0);
  MipNodeLogData *L = h->log;
  mip_rwlock_wrlock_timed(env, &L->lock);
  store_counts(S, &rec);
  rec.handle_index = h->index;
  const int s = submit(env, h, &rec, S, lp, w);
  zlvlock_rw_unlock(&L->lock);
  return s;
}

int mipnodelog_cuts(ZLVENV *env, MipNodeLog *h, MipSearchState *S, ZLVLP *lp, MipWorkerContext *w,
                    const int32_t *cut_counters) {
  if (h == nullptr || h->log == nullptr) return 0;
  MipNodeLogRecord rec;
  std::memset(&rec, 0, sizeof rec);
  stamp(env, &rec);
  Uncosted unc(env);
  rec.objective = 0;
  rec.best_integer = 1e75;
  rec.best_bound = -1e75;
  rec.iterations = -1;
  rec.nodes_left = -1;
  // Stays -1 to the end, unlike for node and incumbent records; mipnodelog_write recognises cut
  // records by it.
  rec.handle_index = -1;
  mipnodelog_reduce_cuts(cut_counters, &rec.cut_type, &rec.cut_count);
  node_details(&rec, nullptr, 'N', 0);
  MipNodeLogData *L = h->log;
  mip_rwlock_wrlock_timed(env, &L->lock);
  // Queued even for handle 0, so the direct path of submit is not taken here.
  const int s = mipnodelog_queue_det(env, h, &rec, S, lp, w);
  zlvlock_rw_unlock(&L->lock);
  return s;
}

// Takes one record into the totals and prints what is due. It takes no lock itself: the caller
// holds the write lock or is alone with the log. The record's values are freed on every path,
// including a failed incumbent file.
int mipnodelog_write(ZLVENV *env, MipNodeLogData *L, MipNodeLogRecord *R, ZLVLP *lp, MipWorkerContext *w) {
  Uncosted unc(env);
  MipSearchState *S = L->state;
  const int32_t sense = sense_of(L->lp);
  int32_t D = 2;
  int64_t I = 0;
  // Lines go to the log's own environment: a worker of a team submits on
  // its child environment, whose channels reach no destination.
  ZLVENV *out = L->env != nullptr ? L->env : env;
  display_settings(out, w, &D, &I);
  ZLVCHNL *res = env_results_channel(out);

  // Incumbent tracking.
  int32_t star = R->new_incumbent;
  // Set for a heuristic incumbent that is no better than the known one: the periodic test then
  // prints nothing for it.
  bool suppress = false;
  if (L->has_incumbent) {
    // Smaller is better for either sense. A value that only equals the known one falls into the
    // other branch and loses its star, as happens when two workers report the same solution.
    if (L->best_integer > R->best_integer) {
      L->best_integer = R->best_integer;
    } else {
      star = 0;
      // A counted node still gets its regular line, only without the marks of an incumbent.
      if (R->counts_as_node) {
        R->heuristic = 0;
      } else {
        suppress = R->heuristic != 0;
        R->heuristic = 0;
      }
    }
  } else {
    L->has_incumbent = R->has_incumbent;
    L->best_integer = R->best_integer;
    // A log that learns of its first incumbent from a record not flagged as new shows it as found
    // by a heuristic, with both '*' and '+'.
    if (R->has_incumbent && !star) {
      star = 1;
      R->heuristic = 1;
    }
  }
  // Records of different workers may carry older bounds, so the printed bound is kept from
  // falling.
  L->best_bound = std::max(L->best_bound, R->best_bound);
  // Done before the tests on nodes_logged below, so these see the current node as counted.
  if (R->counts_as_node) L->nodes_logged += 1;

  L->nodes_left = R->nodes_left;
  L->memory_bytes = R->memory_bytes;
  L->file_bytes_packed = R->file_bytes_packed;
  L->file_bytes = R->file_bytes;
  L->iterations = R->iterations;

  if (R->cut_type >= -1) {
    // Cuts gather until a line is printed. Type 3 with 4 cuts and then type 3 with 2 give type 3
    // with 6; one more cut of type 5 turns this into type -1 with 7.
    L->pending_cut_type =
        L->pending_cut_type == -2 || L->pending_cut_type == R->cut_type ? R->cut_type : -1;
    L->pending_cut_count += R->cut_count;
  }

  // Counts the nodes of earlier runs of the search too, so the number printed goes on after a
  // restart.
  const int64_t N = (S != nullptr ? S->info.prev_nodes : 0) + L->nodes_logged;
  const int64_t left = mipbb_nodesleft(S, R->nodes_left);
  const int64_t its = (S != nullptr ? S->info.prev_iterations : 0) + R->iterations;

  bool print;
  if (I >= 1) {
    // A positive interval prints every I-th node of the total count.
    print = !suppress && N % I == 0;
  } else {
    // Otherwise lines are spaced by ticks: 1000 units for interval 0, or -I units for a negative
    // one.
    double T = I == 0 ? 1000.0 : double(-I);
    const int64_t n = L->lines_printed;
    // The spacing widens as lines add up. Interval 0 gives 250 units for the first ten lines and
    // 1000 up to the hundredth; interval -200 with 5000 lines printed gives 200 * 16 = 3200.
    T *= n < 10 ? 0.25 : n < 100 ? 1.0 : n < 1000 ? 4.0 : n < 10000 ? 16.0 : 64.0;
    // A last_tick of 0 means no counted line has been printed since the start or a restart, which
    // makes the next one due at once.
    print = !suppress && (N == 0 || L->last_tick == 0 || double(R->tick_stamp) >= T * 1e6 + double(L->last_tick));
  }

  bool printed = false;
  // Before the first counted node, every record gets a line, so the progress at the root shows
  // without waiting for the interval.
  if ((star || print || L->nodes_logged == 0) && D > 1) {
    printed = true;
    // Once nodes are counted, a cut record has no node line of its own: it becomes a bare cut line
    // from display level 3 on and prints nothing at level 2.
    if (L->nodes_logged > 0 && R->cut_count > 0 && R->handle_index == -1) {
      if (D >= 3) mipnodelog_cutline(out, R->cut_type, R->cut_count);
    } else {
      // Incumbent and cut lines do not move the spacing, so they never delay the next regular
      // line.
      if (R->counts_as_node) {
        L->lines_printed += 1;
        L->last_tick = R->tick_stamp;
        L->last_thread = R->thread;
      }
      // Above display level 4 the header is repeated for every line.
      if (L->header_printed == 0 || zlvparams_int_or(out, ZLV_PARAM_MIPDISPLAY, 2) > 4) mipbb_nodelogheader(out);
      L->header_printed = 1;
      // Kind 3 with a solution prints its objective like an ordinary node; only without one does
      // the status text apply.
      const int32_t kind = R->kind == 3 && R->has_solution ? -1 : R->kind;
      // Before the first counted node the pending cuts take the place of the bound in the line.
      // Later the bound is shown and the cuts follow on their own line, from display level 3 on.
      const bool first = L->nodes_logged == 0;
      mipnodelog_formatline(out, R, L->lp, N, its, left, sense * R->objective, sense * L->best_bound,
                            sense * L->best_integer, R->lp_status, kind, R->iinf, R->heuristic, sense,
                            first ? L->pending_cut_type : -2, first ? L->pending_cut_count : 0, star,
                            L->has_incumbent, R->counts_as_node);
      if (!first && D > 2 && L->pending_cut_type >= -1)
        mipnodelog_cutline(out, L->pending_cut_type, L->pending_cut_count);
    }
    // Cleared even when the display level kept the cuts from being printed, so they are not
    // carried into a later line.
    L->pending_cut_type = -2;
    L->pending_cut_count = 0;
  } else if (D == 1 && star) {
    if (L->header_printed == 0 || zlvparams_int_or(out, ZLV_PARAM_MIPDISPLAY, 2) > 4) mipbb_nodelogheader(out);
    L->header_printed = 1;
    char tail[40];
    const double b = S != nullptr && S->tracker != nullptr ? mipzbest_get_bound(S->tracker) : -1e75;
    // A bound below 1e74 in the problem's sense is printed as a number; a
    // larger one reads "-inf" for a maximisation and "+inf" otherwise.
    const double shown = sense * b;
    if (shown < 1e74)
      std::snprintf(tail, sizeof tail, "%14.6e", shown);
    else
      std::snprintf(tail, sizeof tail, "%s", sense < 0 ? "-inf" : "+inf");
    message_printf(out, res, "Best integer = %14.6e  Node = %7lld  Best node = %s\n", sense * L->best_integer,
                   static_cast<long long>(N), tail);
  }

  // Adds the time and memory summary after the 1st, 11th, 21st and so on counted line. printed is
  // tested as well, since lines_printed keeps its value while lines are skipped.
  if (R->counts_as_node && D > 1 && printed && L->lines_printed % 10 == 1) {
    const double mb = 1048576.0;
    const MipNodeStore *ns = S != nullptr ? S->nodestore : nullptr;
    const double mem = L->memory_bytes + (ns != nullptr ? ns->outside_membytes : 0.0);
    const double file = L->file_bytes + (ns != nullptr ? ns->outside_filebytes : 0.0);
    const double packed = L->file_bytes_packed + (ns != nullptr ? ns->outside_filebytes_packed : 0.0);
    // The tree size counts node files at their size before compression.
    const double tree = (mem + file) / mb;
    char line[256];
    Out o{line, sizeof line};
    o.add("Elapsed time = %.2f sec. (%.2f ticks, tree = %.2f MB", worker_seconds(env, w),
          detmt_count_to_ticks(R->tick_stamp), tree);
    auto *pool = S != nullptr ? static_cast<SolutionPool *>(S->pool) : nullptr;
    if (pool != nullptr) {
      // The pool's lock covers all three counts, so their sum belongs to one state of the pool.
      mip_rwlock_rdlock_timed(env, pool->lock);
      const int64_t found = int64_t(solpool_store_count(pool)) + solpool_num_replaced(pool) + solpool_base_count(pool);
      zlvlock_rw_unlock(pool->lock);
      if (found > 99998) o.add(", solutions = %.1e", double(found));
      else o.add(", solutions = %d", int(found));
    }
    o.add(")\n");
    message_printf(out, res, "%s", line);
    if (file > 0) {
      // Equal sizes mean compression made no difference, so a single figure is enough.
      if (file == packed)
        message_printf(out, res, "Nodefile size = %.2f MB\n", file / mb);
      else
        message_printf(out, res, "Nodefile size = %.2f MB (%.2f MB after compression)\n", file / mb,
                       packed / mb);
    }
    message_flush_channel(res);
  }

  if (star && D > 2)
    mipnodelog_found_incumbent(out, worker_seconds(env, w), detmt_count_to_ticks(R->tick_stamp), sense,
                               L->best_integer);

  int s = 0;
  char prefix[1024];
  // Independent of the display level: files are written even when no line is printed. A failure
  // becomes the result of this call, after the line has gone out.
  if (star && prefix_set(out, prefix)) s = write_incumbent_file(env, out, L, R, lp, prefix);
  free_record_values(env, R);
  return s;
}

// Prints the queued records that are ready, then prints rec or queues it. The caller holds the
// write lock. rec's values are consumed in every case: written, moved to a slot, or freed on
// failure.
int mipnodelog_queue_det(ZLVENV *env, MipNodeLog *h, MipNodeLogRecord *rec, MipSearchState *S, ZLVLP *lp,
                         MipWorkerContext *w) {
  MipNodeLogData *L = h->log;
  uint32_t min_thread = 0;
  const uint64_t min_tick = team_min_tick(env, L, &min_thread);
  while (L->queue->count > 0) {
    // items[0] is the slot with the smallest key, the earliest record waiting.
    const int64_t slot = L->queue->items[0];
    MipNodeLogRecord *q = &L->slots[slot];
    // The first record that is not ready ends the pass; later ones must not overtake it.
    if (!at_or_below(q->tick_stamp, q->thread, min_tick, min_thread)) break;
    // The record leaves the queue before it is written: a failed write is
    // not repeated by a later pass.
    pheap64_remove(L->queue, slot, 0.0);
    // The slot is listed as free while q still points into it. This works because no slot is
    // handed out until the write has returned.
    L->free_slots[L->free_count++] = slot;
    const int s = mipnodelog_write(env, L, q, lp, w);
    if (s != 0) {
      free_record_values(env, rec);
      return s;
    }
  }
  // What is left in the queue lies past the minimum, so rec can go out directly without taking a
  // slot.
  if (at_or_below(rec->tick_stamp, rec->thread, min_tick, min_thread)) return mipnodelog_write(env, L, rec, lp, w);

  if (L->free_count == 0) {
    // Doubles the table: 128 slots become 256.
    const int64_t grow = std::max<int64_t>(L->capacity, 1);
    if (L->capacity > INT64_MAX / 2 - grow) {
      free_record_values(env, rec);
      return 1001;
    }
    const int64_t cap = L->capacity + grow;
    Allocator *a = log_alloc(env);
    uint64_t bytes = 0;
    if (!zlvsys_size_sum(&bytes, 1, sizeof(MipNodeLogRecord), uint64_t(cap))) {
      free_record_values(env, rec);
      return 1001;
    }
    auto *slots = static_cast<MipNodeLogRecord *>(zlvsys_realloc(a, L->slots, size_t(bytes)));
    if (slots == nullptr) {
      free_record_values(env, rec);
      return 1001;
    }
    // Stored at once, because the old block may be gone after the reallocation. capacity keeps its
    // old value until all three structures have grown, so a failure in between leaves a usable
    // log.
    L->slots = slots;
    auto *fs = static_cast<int64_t *>(zlvsys_realloc(a, L->free_slots, size_t(cap) * sizeof(int64_t)));
    if (fs == nullptr || pheap64_resize(env, L->queue, cap) != 0) {
      // The list may have moved even though the heap failed to grow, so the new address has to be
      // kept.
      if (fs != nullptr) L->free_slots = fs;
      free_record_values(env, rec);
      return 1001;
    }
    L->free_slots = fs;
    // Cleared because free_data frees the values pointer of every slot, including slots never
    // used.
    std::memset(L->slots + L->capacity, 0, size_t(grow) * sizeof(MipNodeLogRecord));
    // Pushed from the highest index down, so that the lowest new slot, 128 after the first growth,
    // is taken first.
    for (int64_t k = cap - 1; k >= L->capacity; --k) L->free_slots[L->free_count++] = k;
    L->capacity = cap;
  }
  const int64_t slot = L->free_slots[--L->free_count];
  L->slots[slot] = *rec;
  rec->values = nullptr;  // the slot owns them now
  // Taken only now, since growing the table moves the slots and would leave an earlier pointer
  // dangling.
  MipNodeLogRecord *q = &L->slots[slot];
  char prefix[1024];
  // By the time the record is written the store may hold a newer incumbent, so the solution is
  // copied now; without a file prefix the copy is not needed.
  if (q->new_incumbent && q->values == nullptr && lp != nullptr && prefix_set(L->env != nullptr ? L->env : env, prefix)) {
    const int s = take_incumbent_values(env, S, lp, L->lp, q);
    if (s != 0) {
      L->free_slots[L->free_count++] = slot;
      return s;
    }
  }
  // The thread adds a fraction that orders records of the same tick: tick 500, thread 2 and 4
  // handles give 500.5. The key stays below the next tick as long as the thread index is below the
  // number of handles.
  const double key = double(q->tick_stamp) + double(q->thread) / double(std::max(L->handles, 1));
  const int s = pheap64_insert(env, L->queue, slot, key);
  if (s != 0) {
    free_record_values(env, q);
    L->free_slots[L->free_count++] = slot;
  }
  return s;
}

// Writes the queued records that no team member can precede any more, without submitting a new
// one. It stops at the first failed write; that record has already left the queue and is not tried
// again.
int mipnodelog_flush_ready(ZLVENV *env, MipNodeLog *h, ZLVLP *lp, MipWorkerContext *w) {
  if (h == nullptr || h->log == nullptr) return 0;
  MipNodeLogData *L = h->log;
  mip_rwlock_wrlock_timed(env, &L->lock);
  uint32_t min_thread = 0;
  const uint64_t min_tick = team_min_tick(env, L, &min_thread);
  int s = 0;
  while (s == 0 && L->queue->count > 0) {
    const int64_t slot = L->queue->items[0];
    MipNodeLogRecord *q = &L->slots[slot];
    if (!at_or_below(q->tick_stamp, q->thread, min_tick, min_thread)) break;
    pheap64_remove(L->queue, slot, 0.0);
    L->free_slots[L->free_count++] = slot;
    s = mipnodelog_write(env, L, q, lp, w);
  }
  zlvlock_rw_unlock(&L->lock);
  return s;
}

// Empties the queue in key order whatever the team's progress. It takes no lock, so no other
// thread may use the log during the call.
int mipnodelog_flush_all(ZLVENV *env, MipNodeLog *h, ZLVLP *lp, MipWorkerContext *w) {
  if (h == nullptr || h->log == nullptr) return 0;
  MipNodeLogData *L = h->log;
  int s = 0;
  while (s == 0 && L->queue->count > 0) {
    const int64_t slot = L->queue->items[0];
    pheap64_remove(L->queue, slot, 0.0);
    L->free_slots[L->free_count++] = slot;
    s = mipnodelog_write(env, L, &L->slots[slot], lp, w);
  }
  return s;
}

int mipnodelog_printf(ZLVENV *env, MipNodeLog *h, const char *format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  // Text beyond 1023 characters is cut off.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  MipNodeLogData *L = h != nullptr ? h->log : nullptr;
  // Keeps the text from landing inside another thread's group of lines. It bypasses the queue, so
  // it can appear ahead of waiting records with earlier ticks.
  if (L != nullptr) mip_rwlock_wrlock_timed(env, &L->lock);
  message_printf(L != nullptr ? L->env : env, env_results_channel(L != nullptr ? L->env : env), "%s", text);
  if (L != nullptr) zlvlock_rw_unlock(&L->lock);
  return 0;
}

void mipnodelog_found_incumbent(ZLVENV *env, MipNodeLog *, const TimerRecord *timer, int32_t sense, double value) {
  const bool valid = timer != nullptr && zeit_timer_is_valid(timer);
  mipnodelog_found_incumbent(env, valid ? zeit_elapsed(env, timer) : 0.0,
                             valid ? zeit_ticks_elapsed(env, timer) : 0.0, sense, value);
}

void mipnodelog_set_state(MipNodeLog *h, ZLVLP *lp, int32_t restart, int64_t count) {
  if (h == nullptr || h->log == nullptr) return;
  MipNodeLogData *L = h->log;
  // The search of the given problem is preferred; the log's own state serves only when lp has no
  // MIP data.
  const MipSearchState *S = lp != nullptr && lp->mipdata != nullptr ? lp->mipdata->search : L->state;
  // Only the flag is set. best_integer is left alone, so while it is 1e75 the next real value
  // still counts as an improvement.
  if (S != nullptr && mipincum_has_solution(S->incumbent)) L->has_incumbent = 1;
  if (restart) {
    L->header_printed = outer_log_link(lp) ? 1 : 0;
    L->lines_printed = 0;
    // Makes the next counted node due under tick spacing, and the cleared line count returns to
    // the narrow spacing of the first lines.
    L->last_tick = 0;
  } else if (count > 0) {
    L->header_printed = 1;
  }
}

// Takes over totals, incumbent and bound, but not line spacing, header state or pending cuts. Only
// the destination is locked, so the source must not change meanwhile. Copying files_written keeps
// the numbering of incumbent files going.
int mipnodelog_copy_progress(ZLVENV *env, MipNodeLog *dst, MipNodeLog *src) {
  if (dst == nullptr || dst->log == nullptr || src == nullptr || src->log == nullptr) return 0;
  MipNodeLogData *D = dst->log, *S = src->log;
  // Two handles can share one log; there is then nothing to copy.
  if (D == S) return 0;
  mip_rwlock_wrlock_timed(env, &D->lock);
  D->nodes_logged = S->nodes_logged;
  D->nodes_left = S->nodes_left;
  D->memory_bytes = S->memory_bytes;
  D->file_bytes_packed = S->file_bytes_packed;
  D->file_bytes = S->file_bytes;
  D->iterations = S->iterations;
  D->files_written = S->files_written;
  D->has_incumbent = S->has_incumbent;
  D->best_integer = S->best_integer;
  D->best_bound = S->best_bound;
  zlvlock_rw_unlock(&D->lock);
  return 0;
}

// Returns the fields that mipnodelog_copy_progress copies to their initial values. Queued records
// stay and are counted when they are written later.
int mipnodelog_reset(ZLVENV *env, MipNodeLog *h) {
  if (h == nullptr || h->log == nullptr) return 0;
  MipNodeLogData *L = h->log;
  mip_rwlock_wrlock_timed(env, &L->lock);
  L->nodes_logged = L->nodes_left = 0;
  L->memory_bytes = L->file_bytes_packed = L->file_bytes = 0;
  L->iterations = 0;
  L->files_written = 0;
  L->has_incumbent = 0;
  L->best_integer = 1e75;
  L->best_bound = -1e75;
  zlvlock_rw_unlock(&L->lock);
  return 0;
}

// Chooses whose progress decides when queued records are ready. A null team returns to the
// submitting thread's own team. No lock is taken, so call it while no other thread submits.
void mipnodelog_set_ordering_team(MipNodeLog *h, MtTeam *team) {
  if (h == nullptr || h->log == nullptr) return;
  h->log->min_tick = team != nullptr ? ordering_team_min_tick : nullptr;
  h->log->min_tick_data = team;
}

int64_t mipnodelog_files_written(const MipNodeLog *h) {
  return h != nullptr && h->log != nullptr ? h->log->files_written : 0;
}

// The value is in minimisation sense, as the log keeps it; 1e75 means no incumbent.
double mipnodelog_best_integer(const MipNodeLog *h) {
  return h != nullptr && h->log != nullptr ? h->log->best_integer : 1e75;
}

// Counts this log's nodes only, without those of earlier runs that the printed number includes.
int64_t mipnodelog_get_total(const MipNodeLog *h) {
  return h != nullptr && h->log != nullptr ? h->log->nodes_logged : 0;
}

// Bound by the same rule as mipnodelog_flush_all: no other thread may be using the log.
int mipnodelog_flush(ZLVENV *env, MipSearchState *state, ZLVLP *lp, MipWorkerContext *w) {
  return state != nullptr ? mipnodelog_flush_all(env, state->nodelog, lp, w) : 0;
}

int mipnodelog_node(ZLVENV *env, MipNodeLog *h, MipSearchState *S, MipWorkerContext *w, ZLVLP *lp, const MipNode *,
                    double objective, int64_t extra_open, int64_t iterations, int32_t heuristic) {
  // A caller without the solution's objective (1e75) logs the incumbent
  // the store now holds, the solution it just installed; with no
  // incumbent there is nothing to show.
  if (objective >= 1e75) {
    MipIncumbentStore *store = S != nullptr ? S->incumbent : nullptr;
    if (store == nullptr || store->record == nullptr) return 0;
    mip_rwlock_rdlock_timed(env, store->lock);
    objective = mipincum_has_solution(store) ? mipincum_get_sol_objective(store) : 1e75;
    // The store's lock is released before mipnodelog_incumbent takes the log's lock.
    zlvlock_rw_unlock(store->lock);
    if (objective >= 1e75) return 0;
  }
  return mipnodelog_incumbent(env, h, S, w, lp, objective, extra_open, iterations, heuristic);
}

int mipnodelog_cutrecord(ZLVENV *env, MipSearchState *S, ZLVLP *lp, MipWorkerContext *w, const int32_t *counters) {
  return S != nullptr ? mipnodelog_cuts(env, S->nodelog, S, lp, w, counters) : 0;
}
