// The problem's conflict block (result and infeasibility record), the
// result record, the mode 7 MIP start record, the debug file, the conflict
// queries and the conflict problem with its LP file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/zlvmultiobj.h"
#include "zelvo/analysis/explain_sub.h"
#include "zelvo/analysis/newiis.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"


namespace {

constexpr double kInf = 1e20;

// Returns the problem's block, creating a zeroed one on demand. Null means there is none and make
// is false, or that the allocation failed.
ConflictBlock *block_of(ZLVENV *env, ZLVLP *lp, bool make) {
  if (lp->conflict_block == nullptr && make) {
    zlvmultiobj_register_slot();
    lp->conflict_block = static_cast<ConflictBlock *>(zlvsys_calloc(explain_alloc(env), 1, sizeof(ConflictBlock)));
  }
  return lp->conflict_block;
}

int64_t gend(const ConflictResult *r, int64_t g) {
  return g + 1 < r->ngroups ? r->grpbeg[g + 1] : r->nmembers;
}

// The row and column walk of the result: every member of every group with
// the group's status (groups with several members or none walk their own
// run of members).
template <class Fn>
void walk_members(const ConflictResult *r, Fn fn) {
  for (int64_t g = 0; g < r->ngroups; ++g)
    for (int64_t k = r->grpbeg[g]; k < gend(r, g); ++k) fn(r->grptype[k], r->grpind[k], r->grpstat[g]);
}

// Grades one bound side: 2 for a proven member, 1 for a possible one, 0 for neither. For the lower
// side, statuses 3 and 4 give 2, 0 and 1 give 1, and -1 gives 0.
int side_class(int32_t v, bool lower) {
  if (v == 3 || v == (lower ? 4 : 5)) return 2;
  if (v == 0 || v == (lower ? 1 : 2)) return 1;
  return 0;
}

// Rows of the table are the lower side's grade, columns the upper side's. Two proven sides give 3,
// a proven lower with an absent upper gives 4, and a proven side beside a possible one falls back
// to 0.
int32_t combine(int32_t lo, int32_t up) {
  static const int32_t table[3][3] = {{-1, 2, 5}, {1, 0, 0}, {4, 0, 3}};
  return table[lo][up];
}

// Status of a column's lower (side 0) and upper (side 1) bound member.
struct ColumnState {
  int32_t lo = -1, up = -1;
  bool has_lo = false, has_up = false;
};

// With a single bound listed, a general status is narrowed to that side: a lower bound turns 0
// into 1 and 3 into 4, an upper bound turns them into 2 and 5. With both listed, the two grades
// are combined.
int32_t column_status(const ColumnState &c) {
  if (c.has_lo && !c.has_up) {
    return c.lo == 0 ? 1 : c.lo == 3 ? 4 : c.lo;
  }
  if (c.has_up && !c.has_lo) {
    return c.up == 0 ? 2 : c.up == 3 ? 5 : c.up;
  }
  return combine(side_class(c.lo, true), side_class(c.up, false));
}

// Lists rows and columns; counts only when the arrays are null.
int lists(ZLVENV *env, ZLVLP *lp, int32_t *rowind, int32_t *rowstat, int32_t *nrows,
          int32_t *colind, int32_t *colstat, int32_t *ncols) {
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr) return 1719;
  const int32_t n = query_numcols(env, lp);
  // A column appears once in cs however many of its bounds are members.
  ExplainArray<int32_t> map(env);
  // Room for n states is enough, because map admits each column once. The reservation is made up
  // front as the pushes in the walk are not checked.
  ExplainArray<ColumnState> cs(env);
  if (!map.make(size_t(n > 0 ? n : 1), -1) || !cs.reserve(size_t(n > 0 ? n : 1))) return 1001;
  int32_t rc = 0, cc = 0;
  walk_members(r, [&](char kind, int32_t i, int32_t st) {
    // Members with status -1 are not part of the conflict and appear in neither list.
    if (st == -1) return;
    if (kind == 3) {
      if (rowind != nullptr) rowind[rc] = i;
      // Rows know two outcomes: 3 for a proven member, 0 for a possible one. A row that several
      // members name is listed and counted once per member.
      if (rowstat != nullptr) rowstat[rc] = st >= 3 ? 3 : 0;
      ++rc;
    } else if ((kind == 1 || kind == 2) && i >= 0 && i < n) {
      if (map[size_t(i)] < 0) {
        // map holds the column's position in the output, so colind, cs and colstat stay aligned in
        // order of first appearance.
        map[size_t(i)] = cc++;
        cs.push(ColumnState{});
        if (colind != nullptr) colind[cc - 1] = i;
      }
      ColumnState &c = cs[size_t(map[size_t(i)])];
      if (kind == 1) c.lo = st, c.has_lo = true;
      else c.up = st, c.has_up = true;
    }
  });
  // Column statuses have to wait until the walk is over, because a column's second bound may come
  // from a later group.
  if (colstat != nullptr)
    for (int32_t k = 0; k < cc; ++k) colstat[k] = column_status(cs[size_t(k)]);
  detclock_charge(detmt_env_clock(env), uint64_t(r->nmembers) + uint64_t(n));
  if (nrows != nullptr) *nrows = rc;
  if (ncols != nullptr) *ncols = cc;
  return 0;
}

// Runs lists without arrays to get the counts. Failures are reported, put into *status when given,
// and answered with 0, so only *status tells an empty list from an error.
int32_t size_query(ZLVENV *env, ZLVLP *lp, int *status, bool rows) {
  int s = api_check_env_lp(env, lp);
  ZLVLP *p = lp;
  // Code 1804 from the check is tolerated if ouris_lp_of can still resolve the problem; otherwise
  // the answer is 1009. From here on p is used, not lp.
  if ((s == 0 || s == 1804) && !ouris_lp_of(lp, &p)) s = 1009;
  if (s == 1804) s = 0;
  if (s == 0) s = cache_sync_lp(env, p);
  int32_t nr = 0, nc = 0;
  if (s == 0) s = lists(env, p, nullptr, nullptr, &nr, nullptr, nullptr, &nc);
  if (s != 0) {
    // error_report gets the address of a copy, so nothing it does to the code can reach *status.
    int e = s;
    error_report(env, &e);
    if (status != nullptr) *status = s;
    return 0;
  }
  if (status != nullptr) *status = 0;
  return rows ? nr : nc;
}

}  // namespace

// ---- Block and records -----------------------------------------------------------

ConflictResult *explain_result(const ZLVLP *lp) {
  return lp != nullptr && lp->conflict_block != nullptr ? lp->conflict_block->result : nullptr;
}

// Takes ownership of res in each case: it replaces and frees the stored result, or is itself freed
// when no block can be made.
int explain_store_result(ZLVENV *env, ZLVLP *lp, ConflictResult *res) {
  ConflictBlock *b = block_of(env, lp, true);
  if (b == nullptr) {
    explain_free_conflict(env, &res);
    return 1001;
  }
  explain_free_conflict(env, &b->result);
  b->result = res;
  return 0;
}

// Hands the result over to the caller, who must free it or store it again. The block and its
// infeasibility record stay in place.
ConflictResult *explain_detach_result(ZLVLP *lp) {
  if (lp->conflict_block == nullptr) return nullptr;
  ConflictResult *r = lp->conflict_block->result;
  lp->conflict_block->result = nullptr;
  return r;
}

// One free is enough, since explain_make_result places the arrays behind the header in the same
// allocation.
void explain_free_conflict(ZLVENV *env, ConflictResult **res) {
  if (res != nullptr && *res != nullptr) zlvsys_free(explain_alloc(env), res);
}

void explain_free_block_result(ZLVENV *env, ZLVLP *lp) {
  if (lp->conflict_block != nullptr) explain_free_conflict(env, &lp->conflict_block->result);
}

// The result and the record hang off the block, so they are released before the block itself. A
// null block is accepted.
void explain_free_block(ZLVENV *env, ConflictBlock **block) {
  if (block == nullptr || *block == nullptr) return;
  explain_free_conflict(env, &(*block)->result);
  newiis_free_record(env, &(*block)->iis);
  zlvsys_free(explain_alloc(env), block);
}

IisRecord *newiis_problem_record(const ZLVLP *lp) {
  return lp != nullptr && lp->conflict_block != nullptr ? lp->conflict_block->iis : nullptr;
}

// Takes ownership of rec, also on failure, where rec is freed and 1001 returned.
int newiis_keep_record(ZLVENV *env, ZLVLP *lp, IisRecord *rec) {
  ConflictBlock *b = block_of(env, lp, true);
  if (b == nullptr) {
    newiis_free_record(env, &rec);
    return 1001;
  }
  // The finder may hand back the record already stored here; freeing it then would leave the block
  // pointing at released memory.
  if (b->iis != rec) newiis_free_record(env, &b->iis);
  b->iis = rec;
  return 0;
}

void newiis_free_problem_record(ZLVENV *env, ZLVLP *lp) {
  if (lp != nullptr && lp->conflict_block != nullptr) newiis_free_record(env, &lp->conflict_block->iis);
}

// Builds header and five arrays in one zeroed allocation and copies the inputs, so the caller
// keeps its own arrays. Null comes back when the size sum or the allocation fails. convert narrows
// the statuses to -1, 0, 1 and 2.
ConflictResult *explain_make_result(ZLVENV *env, int32_t status, int32_t mode, int64_t iterations,
                                    int64_t ngroups, int64_t nmembers, const double *grppref,
                                    const int64_t *grpbeg, const int32_t *grpind,
                                    const char *grptype, const int32_t *grpstat, bool convert) {
  // Rounds up to a multiple of 16, so 20 becomes 32 and 16 stays 16. Each array therefore starts
  // at an aligned offset.
  auto up16 = [](uint64_t x) { return (x + 15) & ~uint64_t(15); };
  const uint64_t g = uint64_t(ngroups), m = uint64_t(nmembers);
  // Sizes in storage order: preferences, begins, indices, types, statuses. For 3 groups and 5
  // members they are 32, 32, 32, 16 and 16 bytes after the header. The pointers set below must
  // follow the same order.
  const uint64_t h = up16(sizeof(ConflictResult)), a1 = up16(g * 8), a2 = up16(g * 8),
                 a3 = up16(m * 4), a4 = up16(m), a5 = up16(g * 4);
  uint64_t total = 0;
  if (!zlvsys_size_sum(&total, 6, h, 1, a1, 1, a2, 1, a3, 1, a4, 1, a5, 1)) return nullptr;
  auto *base = static_cast<char *>(zlvsys_calloc(explain_alloc(env), 1, size_t(total)));
  if (base == nullptr) return nullptr;
  auto *r = reinterpret_cast<ConflictResult *>(base);
  r->status = status;
  r->mode = mode;
  r->iterations = iterations;
  r->ngroups = ngroups;
  r->nmembers = nmembers;
  r->grppref = reinterpret_cast<double *>(base + h);
  r->grpbeg = reinterpret_cast<int64_t *>(base + h + a1);
  r->grpind = reinterpret_cast<int32_t *>(base + h + a1 + a2);
  r->grptype = base + h + a1 + a2 + a3;
  r->grpstat = reinterpret_cast<int32_t *>(base + h + a1 + a2 + a3 + a4);
  for (int64_t k = 0; k < ngroups; ++k) {
    r->grppref[k] = grppref[k];
    // A missing begin array is written out as one member per group, so later readers need no null
    // case.
    r->grpbeg[k] = grpbeg != nullptr ? grpbeg[k] : k;
    int32_t s = grpstat[k];
    // Conversion drops the proven grade: 1 and 4 become 1, 2 and 5 become 2, -1 stays, and the
    // rest, 3 included, becomes 0.
    if (convert) s = (s == 1 || s == 4) ? 1 : (s == 2 || s == 5) ? 2 : s == -1 ? -1 : 0;
    r->grpstat[k] = s;
  }
  for (int64_t k = 0; k < nmembers; ++k) {
    r->grpind[k] = grpind[k];
    // A missing type array means rows, the same default the LP analysis uses.
    r->grptype[k] = grptype != nullptr ? grptype[k] : char(3);
  }
  detclock_charge(detmt_env_clock(env), g * 3 + m * 2);
  return r;
}

// Fetches MIP start 0 into a new record the caller must release with explain_mipstart_free. On
// failure *out stays null and nothing is left allocated.
int explain_mipstart_record(ZLVENV *env, ZLVLP *lp, MipStartRecord **out) {
  *out = nullptr;
  const int32_t n = query_numcols(env, lp);
  Allocator *a = explain_alloc(env);
  auto *r = static_cast<MipStartRecord *>(zlvsys_calloc(a, 1, sizeof(MipStartRecord)));
  if (r == nullptr) return 1001;
  // The arrays hold one entry per column, and at least one entry so that a problem without columns
  // does not ask for zero bytes.
  r->ind = static_cast<int32_t *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(int32_t)));
  r->val = static_cast<double *>(zlvsys_calloc(a, size_t(n > 0 ? n : 1), sizeof(double)));
  if (r->ind == nullptr || r->val == nullptr) {
    explain_mipstart_free(env, &r);
    return 1001;
  }
  int64_t beg = 0, sur = 0;
  const int s = mipstart_getmipstarts(env, lp, &r->nzcnt, &beg, r->ind, r->val, &r->effort, n,
                                      &sur, 0, 0);
  if (s != 0) {
    explain_mipstart_free(env, &r);
    return s;
  }
  *out = r;
  return 0;
}

// The two arrays go first because their pointers live in the record. It also serves records that
// were only partly allocated.
void explain_mipstart_free(ZLVENV *env, MipStartRecord **rec) {
  if (rec == nullptr || *rec == nullptr) return;
  Allocator *a = explain_alloc(env);
  zlvsys_free(a, &(*rec)->ind);
  zlvsys_free(a, &(*rec)->val);
  zlvsys_free(a, rec);
}

// ---- Debug file ----------------------------------------------------------------

bool explain_debug_name(const char *tmpl, int64_t iteration, char *buf, size_t size) {
  // The template becomes a printf format with a single int argument, so it is checked before use.
  // A name whose last dot is its first character is refused; a name without a dot is accepted.
  if (tmpl == nullptr) return false;
  const char *dot = std::strrchr(tmpl, '.');
  if (dot == tmpl) return false;
  // At most one integer conversion with flags and width; "%%" elsewhere.
  int conversions = 0;
  for (const char *p = tmpl; *p != 0; ++p) {
    if (*p != '%') continue;
    // The second percent sign is stepped over here, or the loop would take it for the start of a
    // conversion.
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    // Only d or i may follow flags and width, so "%s", "%ld", "%.3d" and a lone percent sign at
    // the end are refused. "it%03d.lp" with iteration 7 gives "it007.lp".
    if (*p != 'd' && *p != 'i') return false;
    if (++conversions > 1) return false;
  }
  const int w = std::snprintf(buf, size, tmpl, int(iteration));
  // A cut-off name counts as a failure, because it would point to a different file.
  return w >= 0 && size_t(w) < size;
}

int explain_write_debug(ZLVENV *env, ZLVLP *lp, int64_t iteration) {
  char tmpl[1024] = {};
  // A parameter that cannot be read or a template that is refused just skips the debug file and
  // returns 0. Only a failed write reports an error.
  if (zlvparams_get_str(env, EXPLAIN_PARAM_DEBUGFILE, tmpl) != 0) return 0;
  char name[536];
  if (!explain_debug_name(tmpl, iteration, name, sizeof name)) return 0;
  // The write runs on the dummy tick counter: a debug file leaves the
  // refinement's deterministic time unchanged.
  DetUncostedScope uncosted(env);
  return rwutil_writeprob(env, lp, name, nullptr);
}

// ---- Queries -------------------------------------------------------------------

int32_t explain_getconflict(ZLVENV *env, ZLVLP *lp, int *status) {
  return size_query(env, lp, status, true);
}

int32_t explain_getconflict2(ZLVENV *env, ZLVLP *lp, int *status) {
  return size_query(env, lp, status, false);
}

// Fills the row and column lists in one pass. Arrays must have room for the counts that
// explain_getconflict and explain_getconflict2 return, as no size is passed in. Null arrays are
// skipped.
int explain_getconflict_lists(ZLVENV *env, ZLVLP *lp, int *confstat, int32_t *rowind,
                              int32_t *rowstat, int32_t *nrows, int32_t *colind,
                              int32_t *colstat, int32_t *ncols) {
  const int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (confstat != nullptr) *confstat = lp->solstat;
  return lists(env, lp, rowind, rowstat, nrows, colind, colstat, ncols);
}

int explain_getconflictext(ZLVENV *env, ZLVLP *lp, int32_t *grpstat, int64_t first,
                           int64_t last) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr) return 1719;
  if (!api_check_range(env, "ZLVgetconflictext", first, last, 0, r->ngroups)) return 1200;
  if (grpstat != nullptr && last >= first) {
    for (int64_t g = first; g <= last; ++g) {
      const int32_t v = r->grpstat[g];
      // Callers see two grades: 0, 1 and 2 become 0, and 3, 4 and 5 become 3. Other values, such
      // as -1 for an excluded group, pass unchanged.
      grpstat[g - first] = v >= 0 && v <= 2 ? 0 : v >= 3 && v <= 5 ? 3 : v;
    }
    detclock_charge(detmt_env_clock(env), uint64_t(last - first + 1));
  }
  return 0;
}

// Copies groups first to last with their members. Calling with space 0 asks for the size; a second
// call with enough space gets the data.
int explain_getconflictgroups(ZLVENV *env, ZLVLP *lp, int64_t *count, double *pref,
                              int64_t *beg, int32_t *ind, char *type, int64_t space,
                              int64_t *surplus, int64_t first, int64_t last) {
  if (count != nullptr) *count = 0;
  if (surplus != nullptr) *surplus = 0;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr) return 1719;
  if (!api_check_range(env, "ZLVgetconflictgroups", first, last, 0, r->ngroups)) return 1200;
  int64_t m0 = 0, total = 0;
  if (last >= first) {
    m0 = r->grpbeg[first];
    total = (last + 1 < r->ngroups ? r->grpbeg[last + 1] : r->nmembers) - m0;
  }
  // For a range with 7 members the size query sets surplus to -7 and returns 1207. A range without
  // members returns 0.
  if (space == 0) {
    if (surplus != nullptr) *surplus = -total;
    if (beg != nullptr && last >= first)
      for (int64_t g = first; g <= last; ++g) beg[g - first] = 0;
    return total > 0 ? 1207 : 0;
  }
  // Once space is not zero, all output arrays and count are required; surplus alone may be null.
  if (count == nullptr || pref == nullptr || beg == nullptr || ind == nullptr || type == nullptr)
    return 1004;
  const int64_t copy = space < total ? space : total;
  if (total > 0) {
    for (int64_t g = first; g <= last; ++g) {
      pref[g - first] = r->grppref[g];
      // Begins are shifted to the caller's arrays: stored begins 0, 2, 5 with first 1 come out as
      // 0 and 3. They are written in full even if the members are cut off.
      beg[g - first] = r->grpbeg[g] - m0;
    }
    for (int64_t k = 0; k < copy; ++k) ind[k] = r->grpind[m0 + k], type[k] = r->grptype[m0 + k];
    detclock_charge(detmt_env_clock(env), 2 * uint64_t(last - first + 1) + 2 * uint64_t(copy > 0 ? copy : 0));
  }
  // A short array answers 1207 also when no surplus is wanted: the caller
  // would otherwise take a cut-off member list for the whole range.
  s = space < total ? 1207 : 0;
  // Negative by the number of missing entries: space 4 for 7 members gives -3, with 4 members
  // copied.
  if (surplus != nullptr) *surplus = space - total;
  *count = copy > 0 ? copy : 0;
  return s;
}

// Answers 0 without a result and, unlike the neighbouring queries, neither syncs the problem nor
// reports a status.
int64_t explain_getconflictnumgroups(ZLVENV *, ZLVLP *lp) {
  const ConflictResult *r = explain_result(lp);
  return r != nullptr ? r->ngroups : 0;
}

// A return of 0 can also stand for an error, such as 1719 for a problem without a result, so
// callers need *status to tell.
int64_t explain_getconflictnumpasses(ZLVENV *env, ZLVLP *lp, int *status) {
  int s = cache_sync_lp(env, lp);
  const ConflictResult *r = s == 0 ? explain_result(lp) : nullptr;
  if (s == 0 && r == nullptr) s = 1719;
  if (status != nullptr) *status = s;
  return s == 0 ? r->iterations : 0;
}

// ---- Conflict problem ----------------------------------------------------------

namespace {

// Adds the kept quadratic, SOS, indicator and piecewise-linear constraints
// of lp to the conflict problem cp, columns renumbered through colmap.
int conflict_add_others(ZLVENV *env, ZLVLP *lp, ZLVLP *cp, const ExplainArray<int32_t> *objst,
                        const ExplainArray<int32_t> &colmap) {
  int s = 0;
  const QConstrBlock *qb = lp->qcdata;
  for (int32_t q = 0; q < int32_t(objst[4].size()) && s == 0; ++q) {
    // Status -1 marks a constraint left out of the conflict. The count check keeps q inside the
    // record array.
    if (objst[4][size_t(q)] == -1 || qb == nullptr || q >= qb->count) continue;
    const QConstr *c = qb->records[q];
    ExplainArray<int32_t> li(env), qr(env), qc(env);
    if (!li.make(size_t(c->lincnt)) || !qr.make(size_t(c->quadcnt)) || !qc.make(size_t(c->quadcnt))) return 1001;
    // Each column met here must have a new index. explain_conflict_problem ensures this by marking
    // the columns of kept constraints before it numbers colmap.
    for (int32_t k = 0; k < c->lincnt; ++k) li[size_t(k)] = colmap[size_t(c->linind[k])];
    for (int64_t k = 0; k < c->quadcnt; ++k)
      qr[size_t(k)] = colmap[size_t(c->quadrow[k])], qc[size_t(k)] = colmap[size_t(c->quadcol[k])];
    char buf[32];
    const char *nm = socpqry_qconstrname(lp, q, buf);
    s = socpload_addqconstr(env, cp, c->lincnt, c->quadcnt, c->rhs, c->sense, li.data(), c->linval,
                            qr.data(), qc.data(), c->quadval, nm);
  }
  const SosData *sos = lp->lpdata->sos;
  for (int32_t t = 0; t < int32_t(objst[5].size()) && s == 0; ++t) {
    if (objst[5][size_t(t)] == -1 || sos == nullptr) continue;
    // begins has an entry after the last set, so t + 1 is valid for the final one. Each set is
    // added singly, hence its begin of 0 and the weights offset by b.
    const int64_t b = sos->begins[t], e = sos->begins[t + 1], b0 = 0;
    ExplainArray<int32_t> mi(env);
    if (!mi.reserve(size_t(e - b))) return 1001;
    for (int64_t k = b; k < e; ++k) mi.push(colmap[size_t(sos->members[k])]);
    char buf[32];
    const char *nm = sos->names != nullptr ? nameset_getname(sos->names, t) : nullptr;
    // An unnamed set gets a default name counted from 1, so set 0 becomes "s1".
    if (nm == nullptr) std::snprintf(buf, sizeof buf, "s%d", t + 1), nm = buf;
    s = mipload_addsos(env, cp, 1, e - b, &sos->types[t], &b0, mi.data(), sos->weights + b, &nm);
  }
  for (int kind = 6; kind <= 7 && s == 0; ++kind) {
    // Kinds 6 and 7 are handled through their registry entry, which copies a record with its
    // columns renumbered. A kind without a copy function is passed over.
    const GcKindOps *ops = mipbblin_kind_registry[kind];
    if (ops == nullptr || ops->copy == nullptr) continue;
    for (int32_t i = 0; i < int32_t(objst[kind].size()) && s == 0; ++i) {
      if (objst[kind][size_t(i)] == -1) continue;
      void *rec = nullptr, *dup = nullptr;
      s = mipbblin_gc_getdata(env, lp, kind, i, &rec);
      if (s == 0) s = ops->copy(env, colmap.data(), rec, &dup);
      // Indicator constraints keep their names, piecewise-linear ones go
      // without.
      const char *nm = kind == 6 ? mipbblin_gc_getname(env, lp, kind, i) : nullptr;
      if (s == 0) s = mipbblin_gc_change(env, cp, dup, kind, nm);
      // The duplicate is freed here only after a failed step; after success it stays with cp.
      if (s != 0 && dup != nullptr && ops->free != nullptr) ops->free(env, &dup);
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(objst[4].size() + objst[5].size() +
                                                 objst[6].size() + objst[7].size()) + 1);
  return s;
}

}  // namespace

// Builds a new problem with a zero objective from the kept rows, bounds and other constraints. A
// failure after cp is created still leaves it in *out, so the caller must free *out even on error.
// *sumrow becomes 1 only if the extra row was added.
int explain_conflict_problem(ZLVENV *env, ZLVLP *lp, ZLVLP **out, int32_t *sumrow) {
  *out = nullptr;
  *sumrow = 0;
  const ConflictResult *r = explain_result(lp);
  if (r == nullptr) return 1719;
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  const int32_t nq = mipbblin_gc_count(env, lp, 4), nsos = mipbblin_gc_count(env, lp, 5),
                nind = mipbblin_gc_count(env, lp, 6), npwl = mipbblin_gc_count(env, lp, 7);
  const LpData *d = lp->lpdata;
  // Kept quadratic, SOS, indicator and piecewise-linear constraints.
  ExplainArray<int32_t> objst[8] = {ExplainArray<int32_t>(env), ExplainArray<int32_t>(env), ExplainArray<int32_t>(env),
                                    ExplainArray<int32_t>(env), ExplainArray<int32_t>(env), ExplainArray<int32_t>(env),
                                    ExplainArray<int32_t>(env), ExplainArray<int32_t>(env)};
  ExplainArray<int32_t> rowst(env), flags(env);
  ExplainArray<double> lb(env), ub(env), rhs(env), rng(env);
  ExplainArray<char> sense(env), ctype(env);
  // objst is indexed by member kind, so slots 0 to 3 stay empty. The default 0 means kept:
  // whatever no group names stays in the conflict problem, and only an explicit -1 removes it.
  if (!objst[4].make(size_t(nq), 0) || !objst[5].make(size_t(nsos), 0) || !objst[6].make(size_t(nind), 0) ||
      !objst[7].make(size_t(npwl), 0) || !rowst.make(size_t(m), 0) || !flags.make(size_t(n), 0) ||
      !lb.make(size_t(n)) || !ub.make(size_t(n)) || !rhs.make(size_t(m)) || !sense.make(size_t(m)))
    return 1001;
  int s = 0;
  if (n > 0) {
    s = query_getlb(env, lp, lb.data(), 0, n - 1);
    if (s == 0) s = query_getub(env, lp, ub.data(), 0, n - 1);
  }
  if (s == 0 && m > 0) {
    s = query_getrhs(env, lp, rhs.data(), 0, m - 1);
    if (s == 0) s = query_getsense(env, lp, sense.data(), 0, m - 1);
    // Range values are read only where the problem has them; an empty rng later means that no
    // ranges are passed on.
    if (s == 0 && d->rngval != nullptr) {
      s = rng.make(size_t(m)) ? 0 : 1001;
      if (s == 0) s = query_getrngval(env, lp, rng.data(), 0, m - 1);
    }
  }
  if (s != 0) return s;
  const bool has_types = d->ctype != nullptr;
  if (has_types) {
    if (!ctype.make(size_t(n))) return 1001;
    if (n > 0) std::memcpy(ctype.data(), d->ctype, size_t(n));
  }
  for (int32_t j = 0; j < n; ++j) {
    const bool bin = has_types && ctype[size_t(j)] == 'B';
    // Bit 1 keeps the lower bound, bit 2 the upper bound, and bit 4 marks a column used by a kept
    // constraint. A binary's own 0 and 1 do not count as bounds: range 0 to 1 sets no bit, while a
    // lower bound of 1 sets bit 1.
    if (bin ? lb[size_t(j)] > 0 : lb[size_t(j)] > -kInf) flags[size_t(j)] |= 1;
    if (bin ? ub[size_t(j)] < 1 : ub[size_t(j)] < kInf) flags[size_t(j)] |= 2;
  }
  // Group statuses override the defaults: -1 on a bound clears its bit, and rows and other
  // constraints take over their status. Out-of-range indices are ignored.
  walk_members(r, [&](char kind, int32_t i, int32_t st) {
    if (kind == 3 && i >= 0 && i < m) rowst[size_t(i)] = st;
    if (st == -1 && kind == 1 && i >= 0 && i < n) flags[size_t(i)] &= ~1;
    if (st == -1 && kind == 2 && i >= 0 && i < n) flags[size_t(i)] &= ~2;
    if (kind >= 4 && kind <= 7 && i >= 0 && size_t(i) < objst[int(kind)].size())
      objst[int(kind)][size_t(i)] = st;
  });
  // Columns of the kept quadratic, SOS and general constraints are used.
  const QConstrBlock *qb = lp->qcdata;
  for (int32_t q = 0; q < nq; ++q) {
    if (objst[4][size_t(q)] == -1 || qb == nullptr || q >= qb->count) continue;
    const QConstr *c = qb->records[q];
    for (int32_t k = 0; k < c->lincnt; ++k) flags[size_t(c->linind[k])] |= 4;
    for (int64_t k = 0; k < c->quadcnt; ++k)
      flags[size_t(c->quadrow[k])] |= 4, flags[size_t(c->quadcol[k])] |= 4;
  }
  const SosData *sos = d->sos;
  for (int32_t t = 0; t < nsos; ++t) {
    if (objst[5][size_t(t)] == -1 || sos == nullptr) continue;
    for (int64_t k = sos->begins[t]; k < sos->begins[t + 1]; ++k) flags[size_t(sos->members[k])] |= 4;
  }
  ExplainArray<int32_t> used(env);
  // mark_columns writes into this separate array, so the bound bits in flags cannot be disturbed.
  if (!used.make(size_t(n > 0 ? n : 1), 0)) return 1001;
  for (int kind = 6; kind <= 7; ++kind) {
    const GcKindOps *ops = mipbblin_kind_registry[kind];
    for (int32_t i = 0; i < int32_t(objst[kind].size()); ++i) {
      if (objst[kind][size_t(i)] == -1) continue;
      void *rec = nullptr;
      s = mipbblin_gc_getdata(env, lp, kind, i, &rec);
      if (s != 0) return s;
      if (ops != nullptr && ops->mark_columns != nullptr) ops->mark_columns(env, rec, used.data());
    }
  }
  // Only columns without a flag need the mark, since a nonzero flag is enough to keep a column.
  for (int32_t j = 0; j < n; ++j)
    if (used[size_t(j)] != 0 && flags[size_t(j)] == 0) flags[size_t(j)] = 4;
  // Kept rows and their entries.
  int64_t nz = query_getnumnz(env, lp, &s);
  if (s != 0) return s;
  ExplainArray<int64_t> rb(env);
  ExplainArray<int32_t> ri(env);
  ExplainArray<double> rv(env);
  // The extra begin is filled with the entry count below, so that rb[i + 1] also closes the last
  // row.
  if (!rb.make(size_t(m) + 1, 0) || !ri.make(size_t(nz > 0 ? nz : 1)) || !rv.make(size_t(nz > 0 ? nz : 1))) return 1001;
  if (m > 0) {
    int64_t got = 0, sur = 0;
    s = query_getrows(env, lp, &got, rb.data(), ri.data(), rv.data(), nz, &sur, 0, m - 1);
    if (s != 0) return s;
    rb[size_t(m)] = got;
  }
  ExplainArray<int32_t> rowmap(env), colmap(env);
  if (!rowmap.make(size_t(m), -1) || !colmap.make(size_t(n), -1)) return 1001;
  int32_t kr = 0, kc = 0;
  // Kept rows are numbered without gaps: statuses 0, -1, 3 give rowmap 0, -1, 1. Their columns are
  // flagged in the same pass, which must finish before the columns are numbered.
  for (int32_t i = 0; i < m; ++i) {
    if (rowst[size_t(i)] == -1) continue;
    rowmap[size_t(i)] = kr++;
    for (int64_t k = rb[size_t(i)]; k < rb[size_t(i) + 1]; ++k) flags[size_t(ri[size_t(k)])] |= 4;
  }
  // A column with neither a kept bound nor a kept constraint drops out. One with only a kept bound
  // stays.
  for (int32_t j = 0; j < n; ++j)
    if (flags[size_t(j)] != 0) colmap[size_t(j)] = kc++;
  // Columns: bounds by the flags and types.
  const bool carry_types = has_types && r->mode != 4;
  // Names: the problem's own, or defaults written into 32 bytes each.
  constexpr size_t kNameRoom = 32;
  ExplainArray<double> obj(env), clo(env), cup(env);
  ExplainArray<char> ct(env), defaults(env);
  ExplainArray<const char *> cn(env), rn(env);
  // Default names sit in one buffer, columns first and rows after them. cn and rn may point into
  // it, so it has to outlive the calls that add columns and rows.
  if (!obj.make(size_t(kc), 0.0) || !clo.make(size_t(kc)) || !cup.make(size_t(kc)) ||
      (carry_types && !ct.make(size_t(kc))) || !defaults.make((size_t(kc) + size_t(kr)) * kNameRoom) ||
      !cn.make(size_t(kc), nullptr) || !rn.make(size_t(kr), nullptr))
    return 1001;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t c = colmap[size_t(j)];
    if (c < 0) continue;
    const char t = has_types ? ctype[size_t(j)] : 'C';
    double lo = -kInf, up = kInf;
    // Binaries keep both bounds even when their flags are clear. For types S and N a dropped lower
    // bound becomes 0; for the others it becomes -1e20. A dropped upper bound becomes 1e20.
    if (t == 'B' || (flags[size_t(j)] & 1)) lo = lb[size_t(j)];
    else if (has_types && (t == 'S' || t == 'N')) lo = 0;
    if (t == 'B' || (flags[size_t(j)] & 2)) up = ub[size_t(j)];
    if (!has_types) {
      lo = (flags[size_t(j)] & 1) ? lb[size_t(j)] : -kInf;
      up = (flags[size_t(j)] & 2) ? ub[size_t(j)] : kInf;
    }
    clo[size_t(c)] = lo, cup[size_t(c)] = up;
    if (carry_types) ct[size_t(c)] = t;
    cn[size_t(c)] = nameset_name_or_default(d->colnames, 'x', j, defaults.data() + size_t(c) * kNameRoom);
  }
  // Entries of the kept rows: at most the problem's.
  ExplainArray<double> krhs(env), krng(env), ev(env), sum(env);
  ExplainArray<char> ksense(env);
  ExplainArray<int32_t> ei(env), ej(env);
  // Kept rows cannot have more entries than the whole problem, so this reservation covers each
  // push in the loop below.
  const size_t ecap = size_t(nz > 0 ? nz : 0);
  if (!krhs.make(size_t(kr)) || !ksense.make(size_t(kr)) || (!rng.empty() && !krng.make(size_t(kr))) ||
      !ei.reserve(ecap) || !ej.reserve(ecap) || !ev.reserve(ecap) || !sum.make(size_t(kc), 0.0))
    return 1001;
  double sumrhs = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t q = rowmap[size_t(i)];
    if (q < 0) continue;
    krhs[size_t(q)] = rhs[size_t(i)];
    ksense[size_t(q)] = sense[size_t(i)];
    if (!krng.empty()) krng[size_t(q)] = rng[size_t(i)];
    rn[size_t(q)] = nameset_name_or_default(d->rownames, 'c', i, defaults.data() + (size_t(kc) + size_t(q)) * kNameRoom);
    // Kept equality rows are added up into one extra row. From x + y = 2 and x - y = 0 come the
    // coefficients 2 and 0 and the right-hand side 2.
    if (sense[size_t(i)] == 'E') sumrhs += rhs[size_t(i)];
    for (int64_t k = rb[size_t(i)]; k < rb[size_t(i) + 1]; ++k) {
      // c cannot be -1, because the columns of each kept row were flagged before colmap was
      // numbered.
      const int32_t c = colmap[size_t(ri[size_t(k)])];
      ei.push(q), ej.push(c), ev.push(rv[size_t(k)]);
      if (sense[size_t(i)] == 'E') sum[size_t(c)] += rv[size_t(k)];
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(n + m) * 4 + uint64_t(nz) * 2);
  char pname[512] = {};
  int64_t sur = 0;
  // The length is held 16 below the buffer size; with the suffix the result fits name. The status
  // is not looked at, and the zeroed buffer serves as the fallback.
  query_getprobname(env, lp, pname, sizeof pname - 16, &sur);
  char name[512 + 16];
  std::snprintf(name, sizeof name, "%s_conflict", pname);
  ZLVLP *cp = load_createprob(env, &s, name);
  // A missing problem must not pass as success, so a status of 0 is turned into 1001.
  if (cp == nullptr) return s != 0 ? s : 1001;
  *out = cp;
  // Columns and rows are created before the coefficients, which refer to both by index.
  if (kc > 0)
    s = uchange_newcols(env, cp, kc, obj.data(), clo.data(), cup.data(),
                        carry_types ? ct.data() : nullptr, cn.data());
  if (s == 0 && kr > 0)
    s = uchange_newrows(env, cp, kr, krhs.data(), ksense.data(), krng.empty() ? nullptr : krng.data(),
                        rn.data());
  if (s == 0 && !ev.empty())
    s = uchange_chgcoeflist(env, cp, int64_t(ev.size()), ei.data(), ej.data(), ev.data());
  if (s == 0) s = uchange_chgobjsen(env, cp, d->objsen);
  if (s != 0) return s;
  ExplainArray<int32_t> si(env);
  ExplainArray<double> sv(env);
  if (!si.reserve(size_t(kc)) || !sv.reserve(size_t(kc))) return 1001;
  // Coefficients that cancel out to within 1e-13 are treated as zero and left out, such as y in x
  // + y = 2 and x - y = 0.
  for (int32_t c = 0; c < kc; ++c)
    if (std::fabs(sum[size_t(c)]) > 1e-13) si.push(c), sv.push(sum[size_t(c)]);
  // With no equality rows, or when all coefficients cancel, there is no sum row and *sumrow stays
  // 0.
  if (!si.empty()) {
    const int64_t b0 = 0;
    const char e = 'E';
    const char *sn = "sum_eq";
    s = uchange_addrows(env, cp, 0, 1, int64_t(si.size()), &sumrhs, &e, &b0, si.data(), sv.data(),
                        nullptr, &sn);
    if (s == 0) *sumrow = 1;
  }
  // Added last, as these constraints refer to the new columns through colmap.
  if (s == 0) s = conflict_add_others(env, lp, cp, objst, colmap);
  return s;
}

// Writes the conflict as an LP file by way of a temporary problem. Without a conflict the answer
// is 1719 and no file is written.
int explain_clpwrite(ZLVENV *env, ZLVLP *lp, const char *filename) {
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (!explain_has_conflict(env, lp)) return 1719;
  ZLVLP *cp = nullptr;
  int32_t sumrow = 0;
  try {
    s = explain_conflict_problem(env, lp, &cp, &sumrow);
    if (s == 0) s = lpwrite_write_conflict(env, cp, filename, sumrow);
  } catch (const std::bad_alloc &) {
    s = 1001;
  }
  // cp may be set even though building it failed, so it is freed whatever s says.
  if (cp != nullptr) load_freeprob(env, &cp);
  return s;
}
