// LP-based conflict: the groups' row and bound members handed to the LP
// infeasibility finder. Preferences become row priorities, excluded groups
// are relaxed on the problem for the duration, the finder's record is
// turned into group statuses and the problem is restored.
#include <cmath>
#include <cstring>

#include "zelvo/analysis/explain.h"
#include "zelvo/analysis/explain_sub.h"
#include "zelvo/analysis/newiis.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/detmt.h"

namespace {

constexpr double kInf = 1e20;

// Returns one past the last member of group g; the last group runs to nmembers. Without a begin
// array, group g holds just member g.
int64_t gend(const int64_t *beg, int64_t g, int64_t ngroups, int64_t nmembers) {
  if (beg == nullptr) return g + 1;
  return g + 1 < ngroups ? beg[g + 1] : nmembers;
}

// Kinds used here are 1 for a lower bound, 2 for an upper bound and 3 for a row. A null type array
// makes each member a row.
int kind_of(const char *type, int64_t k) { return type == nullptr ? 3 : type[k]; }

}  // namespace

// Returns 0 with *confstat set, or an error code. A temporary change to lp is undone on the common
// path at the end, so no return may be added between the first change and the restore.
int explain_lp_conflict(ZLVENV *env, ZLVLP *lp, int32_t rowtest, int64_t ngroups,
                        int64_t nmembers, const double *grppref, const int64_t *grpbeg,
                        const int32_t *grpind, const char *grptype, int32_t *grpstat,
                        int32_t *confstat) {
  *confstat = 0;
  const int32_t n = query_numcols(env, lp), m = query_numrows(env, lp);
  // Every member index is checked before the problem is touched.
  for (int64_t g = 0; g < ngroups; ++g) {
    const int64_t b = grpbeg == nullptr ? g : grpbeg[g], e = gend(grpbeg, g, ngroups, nmembers);
    if (b < 0 || e > nmembers || e < b) return 1200;
    for (int64_t k = b; k < e; ++k) {
      // Other kinds pass unchecked; the code below never uses their index to address a row or
      // column.
      const int kind = kind_of(grptype, k);
      if ((kind == 1 || kind == 2) && (grpind[k] < 0 || grpind[k] >= n)) return 1200;
      if (kind == 3 && (grpind[k] < 0 || grpind[k] >= m)) return 1200;
    }
  }
  // Row members of excluded groups are relaxed for the analysis.
  int64_t nexcl = 0;
  for (int64_t g = 0; g < ngroups; ++g) {
    if (grppref[g] >= 0) continue;
    const int64_t b = grpbeg == nullptr ? g : grpbeg[g], e = gend(grpbeg, g, ngroups, nmembers);
    for (int64_t k = b; k < e; ++k) nexcl += kind_of(grptype, k) == 3;
  }
  // All memory, the restore's included, before the problem is changed.
  const size_t un = size_t(n), um = size_t(m), ux = size_t(nexcl);
  ExplainArray<int32_t> prio(env), rstat(env), cstat(env), excl(env), idx(env);
  ExplainArray<double> lb(env), ub(env), rhs(env), big(env), oldr(env);
  ExplainArray<char> sense(env), ls(env), old(env), lu(env), uu(env);
  // Rows that no group names keep priority 100000, the value a preference of 0 gives. ls and big
  // hold the relaxed form of a row, <= 1e20, while lu and uu hold the side letters for writing the
  // bounds back.
  if (!prio.make(um, 100000) || !rstat.make(um, -1) || !cstat.make(un, -1) || !lb.make(un) || !ub.make(un) ||
      !excl.reserve(ux) || !sense.make(um) || !rhs.make(um) || !ls.make(ux, 'L') || !big.make(ux, kInf) ||
      !old.make(ux) || !oldr.make(ux) || !idx.make(un) || !lu.make(un, 'L') || !uu.make(un, 'U'))
    return 1001;
  int s = 0;
  if (n > 0) {
    s = query_getlb(env, lp, lb.data(), 0, n - 1);
    if (s == 0) s = query_getub(env, lp, ub.data(), 0, n - 1);
    if (s != 0) return s;
  }
  bool bounds_changed = false;
  for (int64_t g = 0; g < ngroups && s == 0; ++g) {
    const int64_t b = grpbeg == nullptr ? g : grpbeg[g], e = gend(grpbeg, g, ngroups, nmembers);
    const double p = grppref[g];
    for (int64_t k = b; k < e && s == 0; ++k) {
      const int kind = kind_of(grptype, k);
      const int32_t j = grpind[k];
      if (p >= 0) {
        // A higher preference gives a lower priority, truncated to an integer: preference 0 gives
        // 100000, 1 gives 50000, 3 gives 25000. If several groups name a row, the last one sets
        // it.
        if (kind == 3) prio[size_t(j)] = int32_t(100000.0 / (p + 1.0));
      } else if (kind == 3) {
        // Excluded rows are only collected here and changed together after the loop, whereas
        // excluded bounds are opened to -1e20 or 1e20 at once.
        excl.push(j);
      } else if (kind == 1 || kind == 2) {
        const char lu = kind == 1 ? 'L' : 'U';
        const double v = kind == 1 ? -kInf : kInf;
        s = uchange_chgbds(env, lp, 1, &j, &lu, &v);
        // Set without looking at the status, so a failed bound change still leads to the restore.
        bounds_changed = true;
      }
    }
  }
  detclock_charge(detmt_env_clock(env), uint64_t(nmembers + ngroups));
  bool rows_changed = false;
  // The original senses and right-hand sides must be read before the rows are relaxed, as the
  // restore copies from these arrays.
  if (s == 0 && !excl.empty() && m > 0) {
    s = query_getsense(env, lp, sense.data(), 0, m - 1);
    if (s == 0) s = query_getrhs(env, lp, rhs.data(), 0, m - 1);
    if (s == 0) {
      // Raised before the first row change, so that a failure in either call still restores both
      // sense and right-hand side.
      rows_changed = true;
      s = uchange_chgsense(env, lp, int32_t(excl.size()), excl.data(), ls.data());
      if (s == 0) s = uchange_chgrhs(env, lp, int32_t(excl.size()), excl.data(), big.data());
    }
  }
  int result = 0;
  bool write = false, minimal = false;
  IisRecord *rec = nullptr;
  if (s == 0) {
    const int32_t warm = lp->solstat == 3 && ouris_has_basis(lp);
    int32_t nr = 0, nc = 0;
    const int a = newiis_analyze(env, lp, &nr, &nc, 1, warm, rowtest, prio.data(), &rec);
    // Codes 1703 to 1705 set a conflict status but leave grpstat untouched; 1710 to 1715 also
    // write group statuses, though never as minimal. An unlisted code is returned as it is.
    switch (a) {
      case 0:
        *confstat = rec != nullptr && rec->kind == 1 ? 31 : 32;
        write = true;
        minimal = rec != nullptr && rec->kind == 1;
        break;
      case 1703: case 1704: case 1705: *confstat = 30; break;
      case 1706: result = 1719; break;
      case 1710: *confstat = 36, write = true; break;
      case 1711: *confstat = 34, write = true; break;
      case 1712: *confstat = 33, write = true; break;
      case 1714: *confstat = 38, write = true; break;
      case 1715: *confstat = 39, write = true; break;
      default: result = a; break;
    }
    if (write && rec != nullptr) {
      // The record lists only its own rows and columns. Spreading it over full-length arrays, with
      // -1 for absent, lets the group loop look members up by index.
      for (int32_t k = 0; k < rec->nrows; ++k) rstat[size_t(rec->rowind[k])] = rec->rowstat[k];
      for (int32_t k = 0; k < rec->ncols; ++k) cstat[size_t(rec->colind[k])] = rec->colstat[k];
    }
    if (write) {
      for (int64_t g = 0; g < ngroups; ++g) {
        const double p = grppref[g];
        int32_t gs = -1;
        // A preference of 0 reports 0 whatever the finder says, and a negative one stays at -1.
        if (p == 0) gs = 0;
        if (p > 0) {
          const int64_t b = grpbeg == nullptr ? g : grpbeg[g], e = gend(grpbeg, g, ngroups, nmembers);
          for (int64_t k = b; k < e; ++k) {
            const int kind = kind_of(grptype, k);
            const int32_t j = grpind[k];
            // One row in the record settles the group and ends the search, overriding a bound
            // status found earlier. Among bound members the last match wins.
            if (kind == 3 && rstat[size_t(j)] != -1) {
              gs = minimal ? 3 : 0;
              break;
            }
            // Column status 3 counts for both sides: a minimal record with 3 gives an upper bound
            // member 5 and a lower bound member 4.
            if (kind == 2 && (cstat[size_t(j)] == 5 || cstat[size_t(j)] == 3)) gs = minimal ? 5 : 2;
            if (kind == 1 && (cstat[size_t(j)] == 4 || cstat[size_t(j)] == 3)) gs = minimal ? 4 : 1;
          }
        }
        grpstat[g] = gs;
      }
    }
  } else {
    result = s;
  }
  // Restore: rows first, then the bounds written straight back.
  if (rows_changed) {
    for (size_t k = 0; k < excl.size(); ++k)
      old[k] = sense[size_t(excl[k])], oldr[k] = rhs[size_t(excl[k])];
    int r = uchange_chgsense(env, lp, int32_t(excl.size()), excl.data(), old.data());
    if (r == 0) r = uchange_chgrhs(env, lp, int32_t(excl.size()), excl.data(), oldr.data());
    // An earlier error takes precedence; a restore failure is reported only if the analysis itself
    // went well.
    if (result == 0 && r != 0) result = r;
  }
  if (bounds_changed && n > 0) {
    for (int32_t j = 0; j < n; ++j) idx[size_t(j)] = j;
    int r = uchange_chgbds(env, lp, n, idx.data(), lu.data(), lb.data());
    if (r == 0) r = uchange_chgbds(env, lp, n, idx.data(), uu.data(), ub.data());
    if (result == 0 && r != 0) result = r;
  }
  // The problem keeps the record (a later analysis of the unchanged
  // problem hands it back).
  if (rec != nullptr) {
    // Ownership of rec ends here, since newiis_keep_record frees it when it cannot store it.
    const int k = newiis_keep_record(env, lp, rec);
    if (k != 0 && result == 0) result = k;
  }
  return result;
}
