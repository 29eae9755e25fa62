// Node propagation over a searched problem: the row-wise copy kept per
// worker and the exchange of bounds with the node LP.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/simplex/simparam.h"
#include "zelvo/mip/mipbbbound.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipgublink.h"
#include "zelvo/mipstruct/mipimpl.h"
#include "zelvo/mipstruct/mipminip.h"
#include "zelvo/model/load.h"
#include "zelvo/model/query.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Tightens column bounds by propagating a problem's rows, separable quadratic constraints and
// objective cutoff, for a node LP, for a caller's bound arrays or for a single branch. The work
// starts from the record below, which lives in the caller's holder and is rebuilt by holder_for
// when the matrix it was built for is no longer the one given. A MipPropView then borrows pointers
// from that record, the LP and the search state, and mipminip_propagate runs on the view. A view
// is therefore valid only until the holder is rebuilt or freed. Scaled problems and problems
// without column types are passed over with status 0.
struct NodePropData {
  const LpData *data;
  const char *ctype;
  // Together with data, ctype, rows, cols and nz this is the key holder_for compares to decide
  // whether the row-wise copy still belongs to the problem at hand.
  const int64_t *matbeg;
  int32_t rows;
  int32_t cols;
  int64_t nz;
  int64_t *rowbeg;
  int64_t *rowend;
  int32_t *rowind;
  double *rowval;
  double *range;
  char *senses;
  double *lb;
  double *ub;
  int32_t *objind;  // objective row in minimisation form
  double *objval;
  int32_t objlen;
  // Largest change a single column can make to the objective, capped at 1e20.
  double objrange;
  double *gubrange;  // the row ranges with 1e76 on GUB-linked rows
  double *lb0;  // the node LP's bounds before propagation
  double *ub0;
  int32_t bound_cols;
  // Separable quadratic constraints of the problem, one <= side each (an
  // equation gives two), as the view reads them; built for qc_src.
  const void *qc_src;
  // Key of the quadratic lists along with qc_src: the number of constraints and of terms in the
  // source block. nqc below can differ from it, since an equation adds two entries and a rejected
  // constraint none.
  int32_t qc_count;
  int64_t qc_nz;
  int32_t nqc;
  // Offsets, nqc + 1 in each array: the terms of side i run from beg[i] up to but not including
  // beg[i + 1]. A column's place depends on its coefficients: square only, square and linear, or
  // linear only.
  int64_t *qc_sqbeg, *qc_slbeg, *qc_linbeg;
  int32_t *qc_sqcol, *qc_slcol, *qc_lincol;
  double *qc_sqa, *qc_sla, *qc_slb, *qc_linb, *qc_rhs;
  // Working storage of mipminip_propagate, kept with the record so that successive calls use the
  // same one; mipminip_node_view lends out its address.
  MipPropWork work;
};

// Clears the key along with the lists, so that build_quadratic cannot take a freed set for the
// current one. It also serves a set that was only partly allocated.
void free_quadratic(ZLVENV *env, NodePropData *p) {
  Allocator *a = env->allocator;
  for (int64_t **q : {&p->qc_sqbeg, &p->qc_slbeg, &p->qc_linbeg}) zlvsys_free(a, q);
  for (int32_t **q : {&p->qc_sqcol, &p->qc_slcol, &p->qc_lincol}) zlvsys_free(a, q);
  for (double **q : {&p->qc_sqa, &p->qc_sla, &p->qc_slb, &p->qc_linb, &p->qc_rhs}) zlvsys_free(a, q);
  p->qc_src = nullptr;
  p->qc_count = 0;
  p->qc_nz = 0;
  p->nqc = 0;
}

// The matrix key is left as it was. A caller must therefore go on to store a new key, zero the
// record or free it, or holder_for could match a record whose arrays are gone.
void free_data(ZLVENV *env, NodePropData *p) {
  Allocator *a = env->allocator;
  zlvsys_free(a, &p->rowbeg);
  zlvsys_free(a, &p->rowend);
  zlvsys_free(a, &p->rowind);
  zlvsys_free(a, &p->rowval);
  zlvsys_free(a, &p->range);
  zlvsys_free(a, &p->gubrange);
  zlvsys_free(a, &p->senses);
  zlvsys_free(a, &p->lb);
  zlvsys_free(a, &p->ub);
  zlvsys_free(a, &p->lb0);
  zlvsys_free(a, &p->ub0);
  zlvsys_free(a, &p->objind);
  zlvsys_free(a, &p->objval);
  free_quadratic(env, p);
  mipminip_work_free(env, &p->work);
}

// Row-wise copy of d with the binary columns ahead in every row.
int build(ZLVENV *env, const LpData *d, const char *ctype, NodePropData *p) {
  // On 1001 or 1003 the record stays half filled; holder_for releases what was allocated and
  // zeroes it. The key is stored last, after every array is in place.
  free_data(env, p);
  Allocator *a = env->allocator;
  const int32_t m = d->rows, n = d->cols;
  int64_t nz = 0;
  for (int32_t j = 0; j < n; ++j) nz += d->matend[j] - d->matbeg[j];
  p->rowbeg = static_cast<int64_t *>(zlvsys_calloc(a, size_t(m) + 1, 8));
  p->rowend = static_cast<int64_t *>(zlvsys_malloc(a, (size_t(m) + 1) * 8));
  p->rowind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(std::max<int64_t>(nz, 1)) * 4));
  p->rowval = static_cast<double *>(zlvsys_malloc(a, size_t(std::max<int64_t>(nz, 1)) * 8));
  p->range = static_cast<double *>(zlvsys_malloc(a, (size_t(m) + 1) * 8));
  p->senses = static_cast<char *>(zlvsys_malloc(a, size_t(m) + 1));
  if (!p->rowbeg || !p->rowend || !p->rowind || !p->rowval || !p->range || !p->senses) return 1001;
  for (int32_t j = 0; j < n; ++j) {
    for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
      const int32_t i = d->matind[k];
      // This check has to come before the count, which would otherwise write outside rowbeg. The
      // fill loop below relies on it too and indexes rowend without testing again.
      if (i < 0 || i >= m) return 1003;
      ++p->rowbeg[i + 1];
    }
  }
  // Counts were stored one place up, so the running sum turns them into row starts: rows with 2, 0
  // and 3 entries give 0, 2, 2, 5.
  for (int32_t i = 0; i < m; ++i) p->rowbeg[i + 1] += p->rowbeg[i];
  // rowend begins as a copy of the starts and serves as the write position of each row; after both
  // passes it has advanced to the row's true end.
  std::memcpy(p->rowend, p->rowbeg, size_t(m) * 8);
  // The first pass places the binary columns, the second all others, and column order is kept
  // within each group. A row over columns 0 (continuous), 1 and 2 (both binary) is stored as 1, 2,
  // 0.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t j = 0; j < n; ++j) {
      const bool bin = ctype[j] == 'B';
      if (bin != (pass == 0)) continue;
      for (int64_t k = d->matbeg[j]; k < d->matend[j]; ++k) {
        const int64_t pos = p->rowend[d->matind[k]]++;
        p->rowind[pos] = j;
        p->rowval[pos] = d->matval[k];
      }
    }
  }
  // Ranged rows are not propagated.
  for (int32_t i = 0; i < m; ++i) {
    const char s = d->sense[i];
    p->senses[i] = (s == 'L' || s == 'G' || s == 'E') ? s : 'N';
  }
  // The ranges come from the problem's bounds at build time, not from those of a node, and are not
  // recomputed while the copy is reused.
  mipminip_row_ranges(m, p->rowbeg, p->rowend, p->rowind, p->rowval, d->lb, d->ub, p->range);
  p->objind = static_cast<int32_t *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 4));
  p->objval = static_cast<double *>(zlvsys_malloc(a, size_t(n > 0 ? n : 1) * 8));
  if (p->objind == nullptr || p->objval == nullptr) return 1001;
  // A maximisation is negated into minimisation form, so the cutoff is an upper limit in both
  // cases. The constant set as objconst must carry the same sign.
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  p->objlen = 0;
  p->objrange = 0.0;
  for (int32_t j = 0; d->obj != nullptr && j < n; ++j) {
    if (d->obj[j] == 0.0) continue;
    p->objind[p->objlen] = j;
    p->objval[p->objlen++] = sense * d->obj[j];
    // A column with an infinite bound counts as 1e20. With coefficient -3 and bounds 0 to 5 the
    // term is 15, and objrange keeps the largest such term.
    const double w = (d->lb[j] <= -1e20 || d->ub[j] >= 1e20) ? 1e20 : std::fabs(d->obj[j] * (d->ub[j] - d->lb[j]));
    p->objrange = std::min(1e20, std::max(p->objrange, w));
  }
  p->data = d;
  p->ctype = ctype;
  p->matbeg = d->matbeg;
  p->rows = m;
  p->cols = n;
  p->nz = nz;
  return 0;
}

}  // namespace

// Accepts a null or empty holder. The arrays go before the record that points to them, and the
// holder is emptied, so a second call does nothing and a later propagation starts with a new
// record.
void mipminip_free_node_data(ZLVENV *env, void **holder) {
  if (holder == nullptr || *holder == nullptr) return;
  auto *p = static_cast<NodePropData *>(*holder);
  free_data(env, p);
  zlvsys_free(env->allocator, &p);
  *holder = nullptr;
}

namespace {

// The holder's data for d, rebuilt when d changed. 0, 1001, 1003.
int holder_for(ZLVENV *env, const LpData *d, const char *ctype, void **holder, NodePropData **out) {
  // The new record is all zero, so its null data pointer fails the comparison below and forces the
  // first build.
  if (*holder == nullptr) {
    *holder = zlvsys_calloc(env->allocator, 1, sizeof(NodePropData));
    if (*holder == nullptr) return 1001;
  }
  auto *p = static_cast<NodePropData *>(*holder);
  int64_t nz = 0;
  // The entries are recounted on every call, because columns can gain or lose entries while the
  // arrays stay at the same address.
  for (int32_t j = 0; j < d->cols; ++j) nz += d->matend[j] - d->matbeg[j];
  if (p->data != d || p->matbeg != d->matbeg || p->rows != d->rows || p->cols != d->cols || p->nz != nz ||
      p->ctype != ctype) {
    const int st = build(env, d, ctype, p);
    if (st != 0) {
      // The record itself stays in the holder, but blank: the next call finds no matching key and
      // tries the build again. out is not set on this path.
      free_data(env, p);
      std::memset(p, 0, sizeof(*p));
      return st;
    }
  }
  *out = p;
  return 0;
}

// At least one element is allocated even for an empty vector, so a null result means a failed
// allocation and not an empty list. The caller owns the copy.
template <class T>
T *copy_out(Allocator *a, const std::vector<T> &v) {
  auto *out = static_cast<T *>(zlvsys_malloc(a, std::max<size_t>(v.size(), 1) * sizeof(T)));
  if (out != nullptr && !v.empty()) std::memcpy(out, v.data(), v.size() * sizeof(T));
  return out;
}

// The separable quadratic constraints of lp (every quadratic entry a
// square) in the view's three term lists, rebuilt when the constraint
// block changed. Constraints with a product of two columns or a column
// outside d's are left out. 0 or 1001.
int build_quadratic(ZLVENV *env, const ZLVLP *lp, const LpData *d, NodePropData *p) {
  const QConstrBlock *b = lp->qcdata;
  if (b == nullptr || b->count <= 0 || b->records == nullptr) {
    if (p->qc_src != nullptr) free_quadratic(env, p);
    return 0;
  }
  int64_t nz = 0;
  for (int32_t i = 0; i < b->count; ++i)
    if (b->records[i] != nullptr) nz += b->records[i]->lincnt + b->records[i]->quadcnt;
  // A block whose constraints were all rejected matches here too, since qc_src is set even when
  // nqc is 0; it is not examined again on each call.
  if (p->qc_src == b && p->qc_count == b->count && p->qc_nz == nz) return 0;
  free_quadratic(env, p);
  const int32_t n = d->cols;
  std::vector<int64_t> sqbeg{0}, slbeg{0}, linbeg{0};
  std::vector<int32_t> sqcol, slcol, lincol;
  std::vector<double> sqa, sla, slb, linb, rhs;
  // Maps a column to its slot in cols, qa and lb for the constraint being read, with -1 for none.
  // It is allocated once at full width and only the touched entries are reset.
  std::vector<int32_t> pos(static_cast<size_t>(n), -1);
  std::vector<int32_t> cols;
  std::vector<double> qa, lb;
  for (int32_t i = 0; i < b->count; ++i) {
    const QConstr *q = b->records[i];
    if (q == nullptr) continue;
    bool ok = true;
    cols.clear();
    qa.clear();
    lb.clear();
    // Gives each column one slot on first sight, so repeated entries add up: linear terms 2 and 3
    // on the same column become 5. Entries that cancel to zero land in none of the three lists.
    auto slot = [&](int32_t j) {
      if (pos[size_t(j)] < 0) {
        pos[size_t(j)] = int32_t(cols.size());
        cols.push_back(j);
        qa.push_back(0.0);
        lb.push_back(0.0);
      }
      return size_t(pos[size_t(j)]);
    };
    for (int64_t k = 0; ok && k < q->quadcnt; ++k) {
      const int32_t r = q->quadrow[k], c = q->quadcol[k];
      if (r != c || r < 0 || r >= n) ok = false;
      else qa[slot(r)] += q->quadval[k];
    }
    for (int32_t k = 0; ok && k < q->lincnt; ++k) {
      const int32_t j = q->linind[k];
      if (j < 0 || j >= n) ok = false;
      else lb[slot(j)] += q->linval[k];
    }
    // The reset runs before a rejected constraint is skipped, because slots left over from it
    // would point into the next constraint's cleared vectors.
    for (int32_t j : cols) pos[size_t(j)] = -1;
    if (!ok) continue;
    for (double sign : {1.0, -1.0}) {
      // An 'L' constraint takes only the +1 side, a 'G' only the -1 side, and an equation both.
      // For x^2 + 2x >= 4 the stored side is a = -1, b = -2 with right-hand side -4.
      if ((sign > 0 && q->sense == 'G') || (sign < 0 && q->sense == 'L')) continue;
      for (size_t t = 0; t < cols.size(); ++t) {
        const double a = sign * qa[t], c = sign * lb[t];
        if (a != 0.0 && c != 0.0) {
          slcol.push_back(cols[t]);
          sla.push_back(a);
          slb.push_back(c);
        } else if (a != 0.0) {
          sqcol.push_back(cols[t]);
          sqa.push_back(a);
        } else if (c != 0.0) {
          lincol.push_back(cols[t]);
          linb.push_back(c);
        }
      }
      sqbeg.push_back(int64_t(sqcol.size()));
      slbeg.push_back(int64_t(slcol.size()));
      linbeg.push_back(int64_t(lincol.size()));
      rhs.push_back(sign * q->rhs);
    }
  }
  detmt_charge(env, uint64_t(nz) + uint64_t(b->count));
  Allocator *a = env->allocator;
  p->qc_sqbeg = copy_out(a, sqbeg);
  p->qc_slbeg = copy_out(a, slbeg);
  p->qc_linbeg = copy_out(a, linbeg);
  p->qc_sqcol = copy_out(a, sqcol);
  p->qc_slcol = copy_out(a, slcol);
  p->qc_lincol = copy_out(a, lincol);
  p->qc_sqa = copy_out(a, sqa);
  p->qc_sla = copy_out(a, sla);
  p->qc_slb = copy_out(a, slb);
  p->qc_linb = copy_out(a, linb);
  p->qc_rhs = copy_out(a, rhs);
  if (!p->qc_sqbeg || !p->qc_slbeg || !p->qc_linbeg || !p->qc_sqcol || !p->qc_slcol || !p->qc_lincol ||
      !p->qc_sqa || !p->qc_sla || !p->qc_slb || !p->qc_linb || !p->qc_rhs) {
    // All lists go together and qc_src stays null, so the next call builds them afresh.
    free_quadratic(env, p);
    return 1001;
  }
  p->nqc = int32_t(rhs.size());
  p->qc_src = b;
  p->qc_count = b->count;
  p->qc_nz = nz;
  return 0;
}

// The quadratic parts of lp in the view: its separable quadratic
// constraints (each with its right-hand side) and its quadratic
// objective's diagonal for the cutoff.
int attach_quadratic(ZLVENV *env, const ZLVLP *lp, const LpData *d, NodePropData *p, MipPropView *v) {
  // The constraint lists come from the record, while the objective fields below point straight
  // into the LP. qobj_lin holds the coefficients in the problem's own sense with the sign in
  // qobj_sense, unlike objval, which is already in minimisation form.
  const int st = build_quadratic(env, lp, d, p);
  if (st != 0) return st;
  if (p->nqc > 0) {
    v->nqc = p->nqc;
    v->qc_sqbeg = p->qc_sqbeg;
    v->qc_sqcol = p->qc_sqcol;
    v->qc_sqa = p->qc_sqa;
    v->qc_slbeg = p->qc_slbeg;
    v->qc_slcol = p->qc_slcol;
    v->qc_sla = p->qc_sla;
    v->qc_slb = p->qc_slb;
    v->qc_linbeg = p->qc_linbeg;
    v->qc_lincol = p->qc_lincol;
    v->qc_linb = p->qc_linb;
    v->qc_rhs = p->qc_rhs;
  }
  const QMatrix *q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (q != nullptr && q->diag != nullptr && q->qlist != nullptr && q->colcap >= d->cols && d->obj != nullptr) {
    v->qobj_present = 1;
    v->qobj_separable = q->diagonal != 0 || q->offdiag == 0 ? 1 : 0;
    v->qobj_sense = d->objsen < 0 ? -1.0 : 1.0;
    v->qobj_lin = d->obj;
    v->qobj_diag = q->diag;
    v->qobj_ncols = q->nquad;
    v->qobj_cols = q->qlist;
  }
  return 0;
}

// The search state's implication table and GUB links when they cover d's
// columns and rows: the view walks the table and applies the GUB-link rule
// on the linked rows (marked 1e76 in a copy of the row ranges).
int attach_structures(ZLVENV *env, const ZLVLP *lp, const LpData *d, NodePropData *p, MipPropView *v) {
  // Each structure is attached only if its recorded dimensions agree with d, as its entries are
  // indexed by d's rows and columns. Without a match the propagation runs on the plain rows; that
  // is no error.
  const MipSearchState *st = lp->mipdata != nullptr ? lp->mipdata->search : nullptr;
  if (st == nullptr) return 0;
  const auto *t = static_cast<const ImplicationTable *>(st->slots[MIPSLOT_IMPLICATIONS].data);
  if (t != nullptr && t->ncols == d->cols) v->impl = t;
  // Row kinds of the same rows: the one-binary-one-column rows, whose
  // relation the implication table holds, are then not re-queued.
  const auto *kinds = static_cast<const int32_t *>(st->slots[MIPSLOT_ROWCLASS].data);
  if (kinds != nullptr && st->prop_rows == d->rows && st->prop_cols == d->cols) v->rowkinds = kinds;
  const auto *g = static_cast<const GubLinks *>(st->slots[MIPSLOT_GUBLINKS].data);
  const auto *gb = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWBEG].data);
  const auto *ge = static_cast<const int64_t *>(st->slots[MIPSLOT_PROP_ROWEND].data);
  const auto *gi = static_cast<const int32_t *>(st->slots[MIPSLOT_PROP_ROWIND].data);
  const auto *gv = static_cast<const double *>(st->slots[MIPSLOT_PROP_ROWVAL].data);
  if (g == nullptr || g->nlinks <= 0 || g->ncols != d->cols || g->nrows != d->rows || st->prop_rows != d->rows ||
      gb == nullptr || ge == nullptr || gi == nullptr || gv == nullptr)
    return 0;
  // Marked on every call: the record may be rebuilt between calls.
  if (p->gubrange == nullptr) {
    p->gubrange = static_cast<double *>(zlvsys_malloc(env->allocator, (size_t(d->rows) + 1) * 8));
    if (p->gubrange == nullptr) return 1001;
  }
  // The marks go into a copy because p->range must stay unmarked for calls that find no usable
  // links.
  for (int32_t i = 0; i < d->rows; ++i) p->gubrange[i] = g->row_link[i] >= 0 ? 1e76 : p->range[i];
  v->rowrange = p->gubrange;
  v->gublinks = g;
  v->gub_rowbeg = gb;
  v->gub_rowend = ge;
  v->gub_rowind = gi;
  v->gub_rowval = gv;
  return 0;
}

// Propagates lb / ub (d's columns) in place over d's rows, every row seeded.
// senses, when given, replace the senses of d's propagated rows.
int propagate_box(ZLVENV *env, const ZLVLP *lp, const LpData *d, NodePropData *p, const char *ctype, double *lb,
                  double *ub, double cutoff, int *infeasible, int64_t *changes, const char *senses = nullptr,
                  bool quadratic = true) {
  // Declared at function level because the view keeps a pointer to its data until the propagation
  // returns. Rows marked 'N' stay out whatever the caller passes, and a replacement other than
  // 'L', 'G' or 'E' leaves the row's own sense.
  std::vector<char> own;
  if (senses != nullptr) {
    own.assign(p->senses, p->senses + d->rows + 1);
    for (int32_t i = 0; i < d->rows; ++i)
      if (own[size_t(i)] != 'N' && (senses[i] == 'L' || senses[i] == 'G' || senses[i] == 'E'))
        own[size_t(i)] = senses[i];
  }
  MipPropView v{};
  v.rows = d->rows;
  v.cols = d->cols;
  v.colbeg = d->matbeg;
  v.colend = d->matend;
  v.colind = d->matind;
  v.colval = d->matval;
  v.rowbeg = p->rowbeg;
  v.rowend = p->rowend;
  v.rowind = p->rowind;
  v.rowval = p->rowval;
  v.senses = senses != nullptr ? own.data() : p->senses;
  v.rhs = d->rhs;
  v.rowrange = p->range;
  v.ctypes = ctype;
  v.lb = lb;
  v.ub = ub;
  // Every row is seeded; the box is its own reference.
  v.glb = lb;
  // The reference bounds are the same arrays as the working bounds, so they move along as the
  // propagation tightens.
  v.gub = ub;
  // The objective cutoff row: min-form objective plus offset at most the cutoff.
  v.objlen = p->objlen;
  v.objind = p->objind;
  v.objval = p->objval;
  v.objrange = p->objrange;
  v.objconst = (d->objsen < 0 ? -1.0 : 1.0) * d->objoffset;
  v.cutoff = cutoff;
  v.indices_checked = 1;  // checked when the row-wise copy and the quadratic lists were built
  // Must follow the assignment of rowrange, which it replaces by the marked copy when GUB links
  // apply.
  int ast = attach_structures(env, lp, d, p, &v);
  if (ast == 0) ast = attach_quadratic(env, lp, d, p, &v);
  if (ast != 0) return ast;
  // Only the constraints are dropped; a quadratic objective stays in the view for the cutoff.
  if (!quadratic) v.nqc = 0;  // the quadratic constraints stay out
  v.eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-06);
  MipPropResult res{};
  int status = 0;
  *infeasible = mipminip_propagate(env, &v, &p->work, 2, 1, 0, 0, nullptr, nullptr, 0, nullptr, nullptr, &res,
                                   nullptr, nullptr, &status);
  *changes = res.changes;
  if (status == 1003) {
    // A model whose indices the view rejects is left alone.
    *infeasible = 0;
    *changes = 0;
    return 0;
  }
  return status;
}

}  // namespace

// Propagates a single bound change, column j in direction dir, on a view the caller has prepared.
// True means infeasible or failed; status is written only on failure, so the caller must set it to
// 0 beforehand to tell the two apart.
bool mipminip_propagate_branch(ZLVENV *env, MipPropView *view, MipPropWork *work, int32_t j, char dir,
                               int *status) {
  MipPropResult res{};
  int pst = 0;
  const int inf =
      mipminip_propagate(env, view, work, 2, 0, 0, 0, &j, &dir, 1, nullptr, nullptr, &res, nullptr, nullptr, &pst);
  if (pst != 0) *status = pst;
  return inf != 0 || pst != 0;
}

// A return of 0 does not promise a view: the caller must test *work, which stays null for a
// problem that is passed over. The bound pointers of the view are left null for the caller to fill
// in, and the view owns nothing.
int mipminip_node_view(ZLVENV *env, ZLVLP *lp, void **holder, MipPropView *view, MipPropWork **work) {
  *work = nullptr;
  if (lp == nullptr || lp->lpdata == nullptr || lp->lpdata->ctype == nullptr) return 0;
  const LpData *d = lp->lpdata;
  if (d->act_colscale != nullptr || d->act_rowscale != nullptr || d->cols <= 0) return 0;
  NodePropData *p = nullptr;
  const int st = holder_for(env, d, d->ctype, holder, &p);
  if (st != 0) return st == 1003 ? 0 : st;
  *view = MipPropView{};
  view->rows = d->rows;
  view->cols = d->cols;
  view->colbeg = d->matbeg;
  view->colend = d->matend;
  view->colind = d->matind;
  view->colval = d->matval;
  view->rowbeg = p->rowbeg;
  view->rowend = p->rowend;
  view->rowind = p->rowind;
  view->rowval = p->rowval;
  view->senses = p->senses;
  view->rhs = d->rhs;
  view->rowrange = p->range;
  view->ctypes = d->ctype;
  view->objlen = p->objlen;
  view->objind = p->objind;
  view->objval = p->objval;
  view->objrange = p->objrange;
  view->objconst = (d->objsen < 0 ? -1.0 : 1.0) * d->objoffset;
  view->cutoff = 1e75;
  view->indices_checked = 1;
  view->eprhs = simparam::dbl_or<ZLV_PARAM_EPRHS>(env, 1e-06);
  int ast = attach_structures(env, lp, d, p, view);
  if (ast == 0) ast = attach_quadratic(env, lp, d, p, view);
  if (ast != 0) return ast;
  *work = &p->work;
  return 0;
}

int mipminip_propagate_bounds(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, void **holder, int *infeasible,
                              int64_t *changes) {
  // Null senses keep the problem's own row senses.
  return mipminip_propagate_bounds_senses(env, lp, lb, ub, nullptr, holder, infeasible, changes);
}

namespace {

// The box propagation of an unscaled problem with column types; a matrix
// with a bad row index is left alone.
int propagate_unscaled(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, double cutoff, const char *senses,
                       bool quadratic, void **holder, int *infeasible, int64_t *changes) {
  *infeasible = 0;
  *changes = 0;
  if (lp == nullptr || lp->lpdata == nullptr || lp->lpdata->ctype == nullptr || lb == nullptr || ub == nullptr)
    return 0;
  const LpData *d = lp->lpdata;
  if (d->act_colscale != nullptr || d->act_rowscale != nullptr || d->cols <= 0) return 0;
  NodePropData *p = nullptr;
  const int st = holder_for(env, d, d->ctype, holder, &p);
  if (st != 0) return st == 1003 ? 0 : st;
  return propagate_box(env, lp, d, p, d->ctype, lb, ub, cutoff, infeasible, changes, senses, quadratic);
}

}  // namespace

int mipminip_propagate_bounds_senses(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, const char *senses,
                                     void **holder, int *infeasible, int64_t *changes) {
  return propagate_unscaled(env, lp, lb, ub, 1e75, senses, true, holder, infeasible, changes);
}

// Takes a cutoff but no senses, and leaves the quadratic constraints out.
int mipminip_propagate_bounds_linear(ZLVENV *env, ZLVLP *lp, double *lb, double *ub, double cutoff, void **holder,
                                     int *infeasible, int64_t *changes) {
  return propagate_unscaled(env, lp, lb, ub, cutoff, nullptr, false, holder, infeasible, changes);
}

// Rows and objective come from lp, bounds from node_lp, so both must have the same columns. The
// node LP is changed only when propagation succeeds, is feasible and tightens something; on
// infeasibility it keeps its bounds and changes stays 0. changes and record may be null.
int mipminip_propagate_node(ZLVENV *env, ZLVLP *lp, ZLVLP *node_lp, double cutoff, BoundChangeList *record,
                            void **holder, int *infeasible, int64_t *changes) {
  *infeasible = 0;
  if (changes != nullptr) *changes = 0;
  if (lp == nullptr || lp->lpdata == nullptr || node_lp == nullptr || node_lp->lpdata == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const char *ctype = d->ctype;
  if (ctype == nullptr || d->act_colscale != nullptr || d->act_rowscale != nullptr ||
      node_lp->lpdata->cols != d->cols)
    return 0;
  NodePropData *p = nullptr;
  int st = holder_for(env, d, ctype, holder, &p);
  if (st != 0) return st == 1003 ? 0 : st;  // a matrix with a bad row index is left alone
  const int32_t nn = d->cols;
  if (nn <= 0) return 0;
  if (p->bound_cols < nn) {
    for (double **a : {&p->lb, &p->ub, &p->lb0, &p->ub0}) {
      zlvsys_free(env->allocator, a);
      *a = static_cast<double *>(zlvsys_malloc(env->allocator, size_t(nn) * 8));
    }
    p->bound_cols = (p->lb && p->ub && p->lb0 && p->ub0) ? nn : 0;
    if (p->bound_cols == 0) return 1001;
  }
  st = query_getlb(env, node_lp, p->lb, 0, nn - 1);
  if (st == 0) st = query_getub(env, node_lp, p->ub, 0, nn - 1);
  if (st != 0) return st;
  // The snapshot is what the result is compared with, as propagation overwrites lb and ub in
  // place.
  std::memcpy(p->lb0, p->lb, size_t(nn) * 8);
  std::memcpy(p->ub0, p->ub, size_t(nn) * 8);
  int inf = 0;
  int64_t moved_count = 0;
  st = propagate_box(env, lp, d, p, ctype, p->lb, p->ub, cutoff, &inf, &moved_count);
  if (st != 0) return st;
  if (inf) {
    *infeasible = 1;
    return 0;
  }
  if (changes != nullptr) *changes = moved_count;
  if (moved_count == 0) return 0;
  // The moved bounds, applied through the node path and recorded so that
  // loading another node undoes them.
  std::vector<int32_t> idx;
  std::vector<char> kind;
  std::vector<double> val;
  // Comparing start and end gives one entry per moved bound, however often it moved on the way. A
  // column going from [0, 5] to [2, 4] yields 'L' 2 and 'U' 4, so there are at most two entries
  // per column.
  for (int32_t j = 0; j < nn; ++j) {
    if (p->lb[j] > p->lb0[j]) {
      idx.push_back(j);
      kind.push_back('L');
      val.push_back(p->lb[j]);
    }
    if (p->ub[j] < p->ub0[j]) {
      idx.push_back(j);
      kind.push_back('U');
      val.push_back(p->ub[j]);
    }
  }
  if (idx.empty()) return 0;
  BoundChangeList moved{};
  mipbdchg_wrap(&moved, int32_t(idx.size()), idx.data(), kind.data(), val.data());
  moved.count = int32_t(idx.size());
  st = mipbb_changebounds(env, node_lp, &moved);
  // Recording waits until the node LP has accepted the changes, so a reported failure there adds
  // nothing to the record.
  if (st == 0 && record != nullptr &&
      mipbdchg_set_typed(env, record, int32_t(idx.size()), idx.data(), kind.data(), val.data(), ctype, 0, nn) != 0)
    st = 1001;
  return st;
}
