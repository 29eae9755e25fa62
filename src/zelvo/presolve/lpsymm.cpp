// LP folding by symmetry.
#include "zelvo/presolve/lpsymm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/presolve/preutil.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

const char *name_of(const NameSet *set, int32_t i) { return set != nullptr ? nameset_getname(set, i) : nullptr; }

}  // namespace

int lpsymm_build_folded(ZLVENV *env, ZLVLP *lp, ZLVLP **out, const FoldMap *map) {
  *out = nullptr;
  const LpData *d = lp->lpdata;
  const int32_t m = map->rows, n = map->cols, p = map->row_classes, q = map->col_classes;
  int st = 0;
  ZLVLP *f = load_createprob(env, &st, d->name != nullptr ? d->name : "folded");
  if (f == nullptr) return st != 0 ? st : 1001;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matcnt[j];
  uint64_t bytes = 0;
  // The char and int32 sections are rounded up to 8 bytes, so the
  // pointers and doubles after them are aligned.
  const int64_t chars = (int64_t(p) + 1 + 7) & ~int64_t(7);
  const int64_t ints = (nz + int64_t(p) + 1 + 1) & ~int64_t(1);
  if (!zlvsys_size_sum(&bytes, 6, sizeof(double), int64_t(p) * 2 + int64_t(q) * 3, sizeof(char), chars,
                       sizeof(const char *), int64_t(p) + int64_t(q) + 2, sizeof(int64_t), int64_t(q) + 1,
                       sizeof(int32_t), ints, sizeof(double), nz + 1)) {
    load_freeprob(env, &f);
    return 1001;
  }
  void *block = zlvsys_calloc(env->allocator, 1, bytes);
  if (block == nullptr) {
    load_freeprob(env, &f);
    return 1001;
  }
  double *rhs = static_cast<double *>(block), *rng = rhs + p, *obj = rng + p, *lb = obj + q, *ub = lb + q;
  char *sense = reinterpret_cast<char *>(ub + q);
  const char **rname = reinterpret_cast<const char **>(sense + chars);
  const char **cname = rname + p + 1;
  int64_t *beg = reinterpret_cast<int64_t *>(cname + q + 1);
  int32_t *ind = reinterpret_cast<int32_t *>(beg + q + 1);
  int32_t *first = ind + nz;  // per row class: merged position, -1 none
  double *val = reinterpret_cast<double *>(ind + ints);
  DetClock *clock = detmt_env_clock(env);
  // Rows: each class takes the sense and name of its last row.
  bool ranged = false;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t r = map->row_class[i];
    sense[r] = d->sense[i];
    rhs[r] += d->rhs[i];
    if (d->sense[i] == 'R' && d->rngval != nullptr) {
      rng[r] += d->rngval[i];
      ranged = true;
    }
    rname[r] = name_of(d->rownames, i);
  }
  const bool rnames = d->rownames != nullptr, cnames = d->colnames != nullptr;
  st = uchange_newrows(env, f, p, rhs, sense, ranged ? rng : nullptr, rnames ? rname : nullptr);
  // Columns: bounds and name of the last column of a class, summed costs.
  for (int32_t j = 0; j < n; ++j) {
    const int32_t k = map->col_class[j];
    lb[k] = d->lb[j];
    ub[k] = d->ub[j];
    obj[k] += d->obj[j];
    cname[k] = name_of(d->colnames, j);
    beg[k + 1] += d->matcnt[j];
  }
  for (int32_t k = 0; k < q; ++k) beg[k + 1] += beg[k];
  {
    // Entries into the blocks of their classes, in column order, through
    // one running cursor per class.
    int64_t *cursor = static_cast<int64_t *>(zlvsys_malloc(env->allocator, sizeof(int64_t) * size_t(q + 1)));
    if (cursor == nullptr) st = st != 0 ? st : 1001;
    if (cursor != nullptr) {
      for (int32_t k = 0; k <= q; ++k) cursor[k] = beg[k];
      for (int32_t j = 0; j < n; ++j) {
        const int32_t k = map->col_class[j];
        const int64_t b = d->matbeg[j], e = b + d->matcnt[j];
        for (int64_t t = b; t < e; ++t) {
          ind[cursor[k]] = map->row_class[d->matind[t]];
          val[cursor[k]++] = d->matval[t];
        }
      }
      zlvsys_free(env->allocator, &cursor);
    }
  }
  detclock_charge(clock, uint64_t(nz) * 2 + uint64_t(m) + uint64_t(n));
  // Merge each class's block: the first entry of a row class collects the
  // later ones; the merged entries are packed to the front of the matrix.
  for (int32_t r = 0; r < p; ++r) first[r] = -1;
  int64_t out_pos = 0;
  for (int32_t k = 0; k < q && st == 0; ++k) {
    const int64_t b = beg[k], e = beg[k + 1];
    const int64_t start = out_pos;
    for (int64_t t = b; t < e; ++t) {
      const int32_t r = ind[t];
      if (first[r] < 0) {
        first[r] = int32_t(out_pos - start);
        ind[out_pos] = r;
        val[out_pos++] = val[t];
      } else {
        val[start + first[r]] += val[t];
      }
    }
    for (int64_t t = start; t < out_pos; ++t) first[ind[t]] = -1;
    beg[k] = start;
  }
  beg[q] = out_pos;
  if (st == 0)
    st = uchange_addcols(env, f, q, out_pos, obj, beg, ind, val, lb, ub, cnames ? cname : nullptr);
  if (st == 0) st = cache_sync_lp(env, f);
  if (st == 0) {
    f->lpdata->objoffset = d->objoffset;
    st = uchange_chgobjsen(env, f, d->objsen);
  }
  zlvsys_free(env->allocator, &block);
  if (st == 0 && d->lb2 != nullptr && d->ub2 != nullptr) {
    // Relaxed bounds of the last column of each class; none on failure.
    LpData *fd = f->lpdata;
    const int32_t cap = fd->colcap > fd->wcols ? fd->colcap : fd->wcols;
    double *l2 = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(cap > 0 ? cap : 1)));
    double *u2 = static_cast<double *>(zlvsys_malloc(env->allocator, sizeof(double) * size_t(cap > 0 ? cap : 1)));
    if (l2 != nullptr && u2 != nullptr) {
      for (int32_t j = 0; j < n; ++j) {
        l2[map->col_class[j]] = d->lb2[j];
        u2[map->col_class[j]] = d->ub2[j];
      }
      for (int32_t j = q; j < fd->wcols; ++j) {
        l2[j] = fd->lb[j];
        u2[j] = fd->ub[j];
      }
      zlvsys_free(env->allocator, &fd->lb2);
      zlvsys_free(env->allocator, &fd->ub2);
      fd->lb2 = l2;
      fd->ub2 = u2;
    } else {
      zlvsys_free(env->allocator, &l2);
      zlvsys_free(env->allocator, &u2);
    }
  }
  if (st != 0) {
    load_freeprob(env, &f);
    return st;
  }
  *out = f;
  return 0;
}


namespace {

struct Triple {
  int32_t line;   // column (or row) of the entry
  int32_t cls;    // class of the other side
  double value;
};

bool close(double a, double b) {
  const double s = std::fabs(a) > std::fabs(b) ? std::fabs(a) : std::fabs(b);
  return std::fabs(a - b) <= 1e-9 * (s > 1 ? s : 1);
}

// Sums of each line's entries per class of the other side, compared with
// those of the first member of the line's class.
bool equitable(Triple *t, int64_t count, const int32_t *line_class, int32_t lines, int64_t *first) {
  std::sort(t, t + count, [](const Triple &a, const Triple &b) {
    return a.line != b.line ? a.line < b.line : a.cls < b.cls;
  });
  // Merge equal (line, class) pairs.
  int64_t w = 0;
  for (int64_t k = 0; k < count; ++k) {
    if (w > 0 && t[w - 1].line == t[k].line && t[w - 1].cls == t[k].cls) t[w - 1].value += t[k].value;
    else t[w++] = t[k];
  }
  for (int32_t l = 0; l <= lines; ++l) first[l] = w;
  for (int64_t k = w - 1; k >= 0; --k) first[t[k].line] = k;
  for (int32_t l = lines - 1; l >= 0; --l)
    if (first[l] > first[l + 1]) first[l] = first[l + 1];
  for (int32_t l = 0; l < lines; ++l) {
    const int32_t r = line_class[l];
    if (r == l) continue;
    const int64_t a0 = first[l], a1 = first[l + 1], b0 = first[r], b1 = first[r + 1];
    if (a1 - a0 != b1 - b0) return false;
    for (int64_t k = 0; k < a1 - a0; ++k)
      if (t[a0 + k].cls != t[b0 + k].cls || !close(t[a0 + k].value, t[b0 + k].value)) return false;
  }
  return true;
}

}  // namespace

int lpsymm_attach_orbits(ZLVENV *env, PresolveState *ps) {
  if (env == nullptr || ps == nullptr) return 0;
  Allocator *a = env->allocator;
  ZLVLP *pp = ps->presolved;
  if (ps->col_orbit == nullptr || ps->row_orbit == nullptr || pp == nullptr || pp->lpdata == nullptr ||
      ps->col_code == nullptr || ps->row_code == nullptr)
    return 0;
  LpData *pd = pp->lpdata;
  const int32_t n = pd->cols, m = pd->rows, wc = pd->wcols > n ? pd->wcols : n;
  if (n <= 0 || m <= 0 || pd->colsym != nullptr) return 0;
  // A dual presolved problem has one row per presolved primal column and
  // one column per presolved primal row, then the bound columns.
  const bool dual = ps->dual_mode == 1;
  const int32_t sn = ps->ncols, sm = ps->nrows;
  int32_t mp = m;
  if (dual) {
    mp = 0;
    for (int32_t i = 0; i < sm; ++i) mp += ps->row_code[i] >= 0;
    if (mp > n) return 0;
  }
  const int32_t np = dual ? m : n;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += pd->matcnt[j];
  uint64_t bytes = 0;
  // The int32 section has an even count, so the triples and the 64-bit
  // starts after it are 8-byte aligned.
  const int64_t ints = 4 * int64_t(np) + 2 * int64_t(mp);
  if (!zlvsys_size_sum(&bytes, 3, sizeof(int32_t), ints, sizeof(Triple), nz + 1,
                       sizeof(int64_t), int64_t(n > m ? n : m) + 2))
    return 1001;
  void *block = zlvsys_malloc(a, bytes);
  int32_t *colsym = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(wc)));
  int32_t *rowsym = static_cast<int32_t *>(zlvsys_malloc(a, sizeof(int32_t) * size_t(m)));
  if (block == nullptr || colsym == nullptr || rowsym == nullptr) {
    zlvsys_free(a, &block);
    zlvsys_free(a, &colsym);
    zlvsys_free(a, &rowsym);
    return 1001;
  }
  int32_t *pcol = static_cast<int32_t *>(block), *prow = pcol + np, *cfirst = prow + mp,
          *rfirst = cfirst + np, *low = rfirst + mp, *up = low + np;
  Triple *t = reinterpret_cast<Triple *>(static_cast<int32_t *>(block) + ints);
  int64_t *first = reinterpret_cast<int64_t *>(t + nz + 1);
  bool ok = true;
  // First presolved primal member of each state class, by the state's
  // first member; presolved lines from no state line are classes of their
  // own.
  for (int32_t c = 0; c < np; ++c) pcol[c] = c, cfirst[c] = -1;
  for (int32_t i = 0; i < mp; ++i) prow[i] = i, rfirst[i] = -1;
  for (int32_t j = 0; j < sn && ok; ++j) {
    const int32_t c = ps->col_code[j];
    if (c < 0) continue;
    const int32_t r = ps->col_orbit[j];
    const int32_t rc = r >= 0 && r < sn ? ps->col_code[r] : -1;
    if (c >= np || rc < 0 || rc >= np) ok = false;
    else if (cfirst[rc] < 0 || c < cfirst[rc]) cfirst[rc] = c;
  }
  for (int32_t j = 0; j < sn && ok; ++j) {
    const int32_t c = ps->col_code[j];
    if (c >= 0) pcol[c] = cfirst[ps->col_code[ps->col_orbit[j]]];
  }
  for (int32_t i = 0; i < sm && ok; ++i) {
    const int32_t c = ps->row_code[i];
    if (c < 0) continue;
    const int32_t r = ps->row_orbit[i];
    const int32_t rc = r >= 0 && r < sm ? ps->row_code[r] : -1;
    if (c >= mp || rc < 0 || rc >= mp) ok = false;
    else if (rfirst[rc] < 0 || c < rfirst[rc]) rfirst[rc] = c;
  }
  for (int32_t i = 0; i < sm && ok; ++i) {
    const int32_t c = ps->row_code[i];
    if (c >= 0) prow[c] = rfirst[ps->row_code[ps->row_orbit[i]]];
  }
  for (int32_t c = 0; c < wc; ++c) colsym[c] = c;
  if (!dual) {
    for (int32_t c = 0; c < n; ++c) colsym[c] = pcol[c];
    for (int32_t i = 0; i < m; ++i) rowsym[i] = prow[i];
  } else if (ok) {
    // Rows and columns swap roles. A bound column (one entry, in the row
    // of its primal column; +X for a lower bound, -X for an upper bound)
    // joins the same kind of bound column of its primal column's first
    // member, and stays alone when that member has none.
    for (int32_t j = 0; j < m; ++j) rowsym[j] = pcol[j], low[j] = -1, up[j] = -1;
    for (int32_t c = 0; c < mp; ++c) colsym[c] = prow[c];
    for (int32_t c = mp; c < n && ok; ++c) {
      const int64_t e = pd->matbeg[c];
      const int32_t j = pd->matcnt[c] == 1 ? pd->matind[e] : -1;
      if (j < 0 || j >= m) {
        ok = false;
        break;
      }
      const bool pos = pd->matval[e] > 0;
      int32_t *own = pos ? low : up;
      if (own[j] < 0) own[j] = c;
      const int32_t r = pcol[j], rep = pos ? low[r] : up[r];
      colsym[c] = r != j && rep >= 0 ? rep : c;
    }
  }
  // Classes must still fit the presolved data.
  bool some = false;
  for (int32_t c = 0; c < n && ok; ++c) {
    const int32_t r = colsym[c];
    some = some || r != c;
    ok = pd->obj[c] == pd->obj[r] && pd->lb[c] == pd->lb[r] && pd->ub[c] == pd->ub[r];
  }
  for (int32_t i = 0; i < m && ok; ++i) {
    const int32_t r = rowsym[i];
    some = some || r != i;
    ok = pd->sense[i] != 'R' && pd->sense[i] == pd->sense[r] && pd->rhs[i] == pd->rhs[r];
  }
  DetClock *clock = detmt_env_clock(env);
  if (ok && some) {
    int64_t k = 0;
    for (int32_t c = 0; c < n; ++c)
      for (int64_t e = pd->matbeg[c]; e < pd->matbeg[c] + pd->matcnt[c]; ++e)
        t[k++] = {c, rowsym[pd->matind[e]], pd->matval[e]};
    ok = equitable(t, k, colsym, n, first);
    k = 0;
    for (int32_t c = 0; c < n && ok; ++c)
      for (int64_t e = pd->matbeg[c]; e < pd->matbeg[c] + pd->matcnt[c]; ++e)
        t[k++] = {pd->matind[e], colsym[c], pd->matval[e]};
    if (ok) ok = equitable(t, k, rowsym, m, first);
    detclock_charge(clock, uint64_t(nz) * 4);
  }
  zlvsys_free(a, &block);
  if (!ok || !some) {
    zlvsys_free(a, &colsym);
    zlvsys_free(a, &rowsym);
    return 0;
  }
  pd->colsym = colsym;
  pd->rowsym = rowsym;
  return 0;
}
