// Cliques and implications carried through a repeated presolve.
#include "zelvo/mipstruct/preadv_carry.h"

#include <new>
#include <vector>

#include "zelvo/mip/mipclone.h"
#include "zelvo/mip/mipcliq.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcliq.h"
#include "zelvo/mipstruct/mipimpl.h"

// Cliques lie end to end: sizes and kinds hold one entry per clique and literals holds the members
// without start offsets, so a reader has to add up the sizes as it goes. With sizes {2, 3} the
// second clique is literals[2] to literals[4].
struct PreadvCarried {
  std::vector<int32_t> sizes, kinds, literals;
  // trigger and target are columns of r while an entry is being read and columns of rp once it is
  // stored.
  struct Implication {
    int32_t trigger, trigger_value, target, source;
    char sense;
    double bound;
  };
  std::vector<Implication> implications;
};

namespace {

void collect_cliques(const ZLVLP *r, const ZLVLP *rp, const MipSearchState *ws, const int32_t *crush,
                     PreadvCarried *c) {
  const CliqueTable *t = mipcliq_resolve(static_cast<const CliqueTable *>(ws->cliques));
  if (t == nullptr || t->count == 0) return;
  const LpData *d = r->lpdata;
  const int32_t n = d->cols, np = rp->lpdata->cols;
  std::vector<int32_t> lits;
  for (int32_t k = 0; k < t->count; ++k) {
    const int32_t len = mipcliq_view_length(t, k), kind = mipcliq_view_kind(t, k);
    if (len <= 0 || kind < MIPCLIQ_PAIR) continue;
    const int32_t *v = mipcliq_view_literals(t, k);
    lits.clear();
    bool whole = true;
    for (int32_t q = 0; q < len && whole; ++q) {
      const int32_t j = mipcliq_literal_column(v[q]);
      // A column index out of range gets -3, which takes the same path as a removed column and
      // discards the clique.
      const int32_t code = j >= 0 && j < n ? crush[j] : -3;
      if (code >= 0 && code < np) {
        // A literal is column + 1, negated for the complement, so that column 0 can carry a sign
        // too. If column 4 maps to 2, literal 5 becomes 3 and literal -5 becomes ~2 = -3.
        lits.push_back(v[q] > 0 ? code + 1 : ~code);
      } else if (code == -1 || code == -2) {
        // Fixed at 0 the member leaves the clique; fixed elsewhere the
        // clique is not carried.
        if ((code == -1 ? d->lb[j] : d->ub[j]) != 0.0) whole = false;
      } else {
        whole = false;
      }
    }
    // A clique of fewer than two literals says nothing.
    if (!whole || lits.size() < 2) continue;
    c->sizes.push_back(int32_t(lits.size()));
    c->kinds.push_back(kind);
    c->literals.insert(c->literals.end(), lits.begin(), lits.end());
  }
}

void collect_implications(const ZLVLP *r, const ZLVLP *rp, const MipSearchState *ws, const int32_t *crush,
                          PreadvCarried *c) {
  const auto *t = static_cast<const ImplicationTable *>(ws->slots[MIPSLOT_IMPLICATIONS].data);
  if (t == nullptr) return;
  const int32_t n = r->lpdata->cols;
  const LpData *d = rp->lpdata;
  // Without column types in rp neither a binary trigger nor a non-binary target can be told, so no
  // implication is taken.
  if (d->ctype == nullptr) return;
  const int64_t count = mipimpl_count(t);
  for (int64_t e = 0; e < count; ++e) {
    PreadvCarried::Implication m{};
    mipimpl_get_entry(t, e, &m.trigger, &m.trigger_value, &m.target, &m.sense, &m.bound, &m.source);
    // Both indices are tested before they are used to read crush.
    if (m.trigger < 0 || m.trigger >= n || m.target < 0 || m.target >= n) continue;
    const int32_t a = crush[m.trigger], b = crush[m.target];
    if (a < 0 || b < 0 || a >= d->cols || b >= d->cols) continue;
    if (d->ctype[a] != 'B' || d->ctype[b] == 'B') continue;
    // With an upper bound of 10 in rp, an implied bound of 9 is kept and one of 10 is not, as it
    // would tighten nothing.
    if (m.sense == 'U' && (m.bound >= d->ub[b] - 1e-6 || d->ub[b] >= 1e10)) continue;
    if (m.sense == 'L' && (m.bound <= d->lb[b] + 1e-6 || d->lb[b] <= -1e10)) continue;
    m.trigger = a;
    m.target = b;
    c->implications.push_back(m);
  }
}

}  // namespace

// An empty carry is deleted and *out stays null, which install takes as nothing to do; null
// arguments end the same way with status 0.
int preadv_carry_collect(ZLVENV *, const ZLVLP *r, const ZLVLP *rp, const MipSearchState *ws,
                         const int32_t *crush, PreadvCarried **out) {
  *out = nullptr;
  if (r == nullptr || rp == nullptr || ws == nullptr || crush == nullptr) return 0;
  try {
    auto *c = new PreadvCarried;
    collect_cliques(r, rp, ws, crush, c);
    collect_implications(r, rp, ws, crush, c);
    if (c->sizes.empty() && c->implications.empty())
      delete c;
    else
      *out = c;
  } catch (const std::bad_alloc &) {
    return 1001;
  }
  return 0;
}

void preadv_carry_free(PreadvCarried **carried) {
  delete *carried;
  *carried = nullptr;
}

// Takes the carry over: it is freed after success and failure alike. The first failing status
// stays in s and makes the later steps fall through.
int preadv_carry_install(ZLVENV *env, ZLVLP *rp, PreadvCarried **carried) {
  PreadvCarried *c = *carried;
  if (c == nullptr) return 0;
  int s = rp->mipdata == nullptr ? mip_resetmipdata(env, rp) : 0;
  if (s == 0 && rp->mipdata->search == nullptr) s = mipsoln_setupsearch(env, rp, 0, 1, nullptr);
  // st is null after a failed set-up, so each use of it below is guarded by s == 0.
  MipSearchState *st = s == 0 ? rp->mipdata->search : nullptr;
  const LpData *d = rp->lpdata;
  if (s == 0 && !c->sizes.empty()) {
    auto *table = static_cast<CliqueTable *>(st->cliques);
    if (table == nullptr) {
      s = mipcliq_table_create(env, &table, d->cols, 0, nullptr);
      st->cliques = table;
    }
    size_t at = 0;
    for (size_t k = 0; s == 0 && k < c->sizes.size(); ++k) {
      s = mipcliq_add_clique(env, table, c->sizes[k], c->literals.data() + at, c->kinds[k], nullptr, nullptr);
      if (s == 1003) s = 0;  // a literal the table does not know: that clique is not taken
      // Moves on even past a clique refused with 1003; otherwise the next clique would be read
      // from the wrong literals.
      at += size_t(c->sizes[k]);
    }
    if (s == 0) s = mipcliq_remove_fixed(env, table, d->lb, d->ub);
  }
  if (s == 0 && !c->implications.empty()) {
    auto *impl = static_cast<ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
    if (impl == nullptr) {
      s = mipimpl_table_create(env, &impl, d->rows, d->cols);
      // The search state takes the new table only once its creation has succeeded.
      if (s == 0) mipsoln_replace_impltable(env, st, impl);
    }
    for (size_t k = 0; s == 0 && k < c->implications.size(); ++k) {
      const PreadvCarried::Implication &m = c->implications[k];
      s = mipimpl_add(env, impl, d->lb, d->ub, m.trigger, m.target, m.bound, d->ctype[m.target], m.sense,
                      m.trigger_value, m.source);
      if (s == 1003) s = 0;
    }
  }
  preadv_carry_free(carried);
  return s;
}
