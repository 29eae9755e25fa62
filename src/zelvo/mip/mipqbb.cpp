/*
 * Treats products of two columns that the relaxation models by a column of their own, whose value
 * may differ from the true product. The linearisation record ties them together: for each listed
 * column it holds partners, product columns and coefficients, and squares are also kept in a
 * separate list. Cuts at the root tighten the product columns, and branching picks the column
 * whose products are most wrong, splits its range and gives both children cuts for their smaller
 * range. The consistency checks decide whether a point's products hold, and the repair recomputes
 * them and may then improve the continuous columns.
 */
#include "zelvo/mip/mipqbb.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbsel.h"
#include "zelvo/mip/mipbbvar.h"
#include "zelvo/mip/mipbdchg.h"
#include "zelvo/mip/mipbrnch.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipcutlist.h"
#include "zelvo/mip/mipcuttype.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipqprod.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mip/miputil.h"
#include "zelvo/mip/mipworker.h"
#include "zelvo/mip/mipqload.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/constraints_buf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/load_link.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/solution.h"
#include "zelvo/model/uchange.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/simplex/stubs.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds and points of these routines are in the problem's own (unscaled)
// units.
void unscaled_bounds(const LpData *d, int32_t j, double *lb, double *ub) {
  *lb = d->lb[j];
  *ub = d->ub[j];
  // A stored bound carries the column's scale factor: a stored 6 with factor 2 is 3 in the
  // problem's units. Infinite bounds stay undivided, since callers still compare them with 1e20.
  const double *cs = d->act_colscale;
  if (cs != nullptr) {
    if (*lb > -1e20) *lb /= cs[j];
    if (*ub < 1e20) *ub /= cs[j];
  }
}

// Null when the LP has no product data; callers take that as nothing to do.
const LinearisationRecord *record_of(const ZLVLP *lp) {
  return mipqload_has_data(lp) ? lp->linearisation : nullptr;
}

// The model columns the record's product lists cover, clipped to the LP.
int32_t listed_columns(const ZLVLP *lp, const LinearisationRecord *r) {
  return std::max(0, std::min(r->ncols, lp->lpdata->cols));
}

// The floor of 1e-10 keeps the tolerance above zero, and the cap of 0.5 limits what a large
// setting can let through.
double product_tolerance(ZLVENV *env) { return std::clamp(zlvparams_dbl_or(env, 2170, 1e-5), 1e-10, 0.5); }

// Both indices of a record entry must be columns of this LP before they index its point or bounds.
bool entry_ok(const ZLVLP *lp, int32_t other, int32_t prod) {
  const int32_t n = lp->lpdata->cols;
  return other >= 0 && other < n && prod >= 0 && prod < n;
}

}  // namespace

// Rates one column as a branching candidate at cand->point and replaces best if it scores higher.
// For each term it compares the product column with the true product, adds up the errors that
// favour the objective, chooses a split value inside the range and derives the score from these.
// The caller must set the column, bounds, range, sense and term arrays first, and best->column to
// -1 before the first candidate.
void mipqbb_scorecandidate(ZLVENV *env, MipSearchState *search, MipQuadCandidate *cand, int score_mode,
                           int measure_mode, double minrange, double weight, MipQuadCandidate *best) {
  const double *x = cand->point;
  const int32_t c = cand->column;
  const double xc = x[c];
  // m and o span the values the terms imply for the column, beginning with its present value.
  double m = xc, o = xc, e = 0, g = 0, dmax = 0, f = 1e10;
  for (int32_t k = 0; k < cand->nterms; ++k) {
    const int32_t z = cand->products[k];
    // A negative product column marks a term the caller found unusable.
    if (z < 0) continue;
    const int32_t j = cand->factors[k];
    const double xz = x[z], a = cand->coefs[k] * cand->sense;
    double A;
    if (j == c) {
      const double r = std::sqrt(std::max(xz, 0.0));
      m = std::min(m, -r);
      o = std::max(o, r);
      A = xc * xc - std::max(xz, 0.0);
    } else {
      const double xj = x[j];
      const double sigma = xj < 0 ? -1.0 : 1.0;
      // The value the column would need for the product to equal xz. The divisor keeps the sign of
      // xj but is at least 1e-5 in size, so a factor at zero does not divide by zero.
      const double r = xz / (sigma * std::max(std::fabs(xj), 1e-5));
      m = std::min(m, r);
      o = std::max(o, r);
      A = xc * xj - xz;
    }
    // With factors 2 and 3, a product column at 5 and coefficient 1 when minimising, A is 1 and so
    // are v and w: the relaxation counts one unit too little. With the product column at 7, w
    // would be -2 and the term is passed over.
    const double v = a >= 0 ? std::max(0.0, A) : std::max(0.0, -A);
    double w = a * A;
    // Mode 5 damps errors that are large just because the factors are.
    if (score_mode == 5) w /= std::fabs((j == c ? xc : x[j]) + xc) + 1;
    if (w < 0) continue;
    e += w;
    g = std::max(g, v);
    dmax = std::max(dmax, w);
    if (w > 1e-10) f = std::min(f, w);
  }
  detmt_charge(env, 4 * uint64_t(std::max(cand->nterms, 0)) + 1);
  cand->least_implied = m;
  cand->most_implied = o;
  cand->total = e;
  cand->largest_violation = g;
  cand->largest_contribution = dmax;
  cand->smallest_contribution = std::min(dmax, f);
  // No term errs in the harmful direction, so branching on this column gains nothing and best is
  // left alone.
  if (g <= 0) {
    cand->total_kept = 0;
    cand->score = 0;
    cand->range = 0;
    return;
  }
  cand->total_kept = e;
  const double L = cand->lower, U = cand->upper, t = U - L;
  double p = 0.5 * (L + U);
  // When the range is wide enough, the split value moves from the midpoint towards the current
  // point but stays a tenth of the range away from both bounds, so neither child is nearly the
  // whole range. With bounds 0 and 10, a point at 9.5 and weight 0.25 it is 0.75 * 5 + 0.25 * 9.5
  // = 6.125. A narrow range is halved.
  if (U - 0.1 * t > L + 0.1 * t + 100 * minrange) {
    const double xs = std::clamp(xc, L, U);
    p = std::clamp((1 - weight) * p + weight * xs, L + 0.1 * t, U - 0.1 * t);
  }
  cand->value = p;
  switch (measure_mode) {
    case 2:
      cand->down_measure = (p - L) * e;
      cand->up_measure = (U - p) * e;
      break;
    case 3:
      cand->down_measure = p - m;
      cand->up_measure = o - p;
      break;
    case 4:
      cand->down_measure = p - L;
      cand->up_measure = U - p;
      break;
    default:
      cand->down_measure = cand->up_measure = e * t;
      break;
  }
  switch (score_mode) {
    case 1:
    case 5: cand->score = e; break;
    case 2: cand->score = t * e; break;
    case 3: cand->score = o - m; break;
    case 4: cand->score = t; break;
    default: {
      // Without a pseudo-cost table every estimate is 0 and every score
      // the same floor, so the first candidate would win at every node;
      // range times contribution, as in mode 2, ranks them instead.
      auto *pc = search != nullptr ? static_cast<MipPseudoCosts *>(search->pseudocosts) : nullptr;
      if (pc == nullptr || c >= mipbbvar_pcost_count(pc)) {
        cand->score = t * e;
        break;
      }
      // The down child's measure goes in negated, which tells the estimate the direction of the
      // change.
      const double dn = mipbbvar_pcost_estimate(env, pc, c, -cand->down_measure);
      const double up = mipbbvar_pcost_estimate(env, pc, c, cand->up_measure);
      cand->score = mipbb_productscore(dn, up);
      break;
    }
  }
  // The comparison is strict, so of equal scores the column tried first stays. The copy still
  // holds the caller's term array pointers.
  if (e > minrange && (best->column < 0 || cand->score > best->score)) *best = *cand;
}

// Writes linear rows that bound the product columns of column i by means of the factors' bounds.
// side names the child: 'U' has a new lower bound and 'D' a new upper bound, and for products of
// two different columns just the rows using that bound are written, while 'B' takes both kinds. A
// row that needs an infinite bound is left out. ind and val must have room for three entries.
int mipqcuts_mccormick(ZLVENV *env, int32_t i, char side, int pairs_once, int32_t nterms, const int32_t *factors,
                       double sense, const int32_t *products, const double *coefs, const double *lb,
                       const double *ub, const double *scales, int32_t *ind, double *val, int type, CutList *list) {
  auto bound = [&](const double *b, int32_t j) {
    // Null scales mean that the caller's bounds are already in the problem's units.
    return scales != nullptr && std::fabs(b[j]) < 1e20 ? b[j] / scales[j] : b[j];
  };
  auto add = [&](int32_t nnz, char sn, double rhs) {
    int dup = 0, rej = 0;
    int32_t pos = -1;
    return mipcpool_addcut(env, list, type, 29, nnz, sn, rhs, 1e75, ind, val, &dup, &pos, &rej);
  };
  const double li = bound(lb, i), ui = bound(ub, i);
  const bool hli = li > -1e20, hui = ui < 1e20;
  int st = 0;
  for (int32_t k = 0; k < nterms && st == 0; ++k) {
    const int32_t j = factors[k], z = products[k];
    // With pairs_once a pair is taken from its smaller index alone, and squares are dropped here
    // as well.
    if (z < 0 || (pairs_once && j <= i)) continue;
    if (j == i) {
      // The secant above x^2.
      if (!hli || !hui) continue;
      // With bounds 1 and 3 the row is z - 4x <= -3: exact at both ends, and at x = 2 it allows z
      // up to 5 where the square is 4. Both bounds enter it, so a change of either one calls for a
      // new row.
      ind[0] = z, val[0] = 1.0;
      ind[1] = i, val[1] = -(li + ui);
      st = add(2, 'L', -li * ui);
      continue;
    }
    const double lj = bound(lb, j), uj = bound(ub, j);
    const bool hlj = lj > -1e20, huj = uj < 1e20;
    ind[0] = i, ind[1] = j, ind[2] = z;
    val[2] = -1.0;
    if (coefs[k] * sense > 0) {
      // The objective pushes z down: the envelopes below x_i x_j.
      if (side != 'D' && hli && hlj) {
        // With both lower bounds, 1 and 2, the row reads 2 x_i + x_j - z <= 2. At x_i = 1 and x_j
        // = 2 it forces z to at least 2, the true product.
        val[0] = lj, val[1] = li, val[2] = -1.0;
        st = add(3, 'L', li * lj);
      }
      if (st == 0 && side != 'U' && hui && huj) {
        // The index and value arrays are written afresh, so the second row does not depend on what
        // the pool call left in them.
        ind[0] = i, ind[1] = j, ind[2] = z;
        val[0] = uj, val[1] = ui, val[2] = -1.0;
        st = add(3, 'L', ui * uj);
      }
    } else {
      // The objective pushes z up, so these rows hold it from above. A zero coefficient lands here
      // too.
      if (side != 'U' && hui && hlj) {
        val[0] = lj, val[1] = ui, val[2] = -1.0;
        st = add(3, 'G', ui * lj);
      }
      if (st == 0 && side != 'D' && hli && huj) {
        ind[0] = i, ind[1] = j, ind[2] = z;
        val[0] = uj, val[1] = li, val[2] = -1.0;
        st = add(3, 'G', li * uj);
      }
    }
  }
  detmt_charge(env, 3 * uint64_t(std::max(nterms, 0)) + 1);
  return st;
}

// Adds to list the rows that hold in one child of a split of column at value. entry matters just
// for a record without product lists, where it selects the square. A missing record, an unknown
// side or an index out of range gives no rows and returns 0.
int mipqcuts_branchcuts(ZLVENV *env, ZLVLP *lp, int32_t column, int64_t entry, char side, CutList *list,
                        double value) {
  const LinearisationRecord *r = lp != nullptr ? lp->linearisation : nullptr;
  if (r == nullptr || lp->lpdata == nullptr || (side != 'U' && side != 'D')) return 0;
  LpData *d = lp->lpdata;
  if (column < 0 || column >= d->cols) return 0;
  // The terms of the child's column: with product lists its list, else the
  // one square entry the branching came from.
  std::vector<int32_t> factors, prods;
  std::vector<double> coefs;
  if (r->qbeg != nullptr) {
    if (column >= listed_columns(lp, r)) return 0;
    const int64_t b = r->qbeg[column];
    const int32_t cnt = r->qcnt[column];
    if (b < 0 || cnt <= 0 || b + cnt > r->nq) return 0;
    for (int64_t t = b; t < b + cnt; ++t) {
      if (!entry_ok(lp, r->qrows[t], r->prodimages[t])) continue;
      factors.push_back(r->qrows[t]);
      prods.push_back(r->prodimages[t]);
      coefs.push_back(r->qvals[t]);
    }
  } else {
    if (entry < 0 || entry >= r->nsq || r->sqcols[entry] != column) return 0;
    const int32_t z = r->sqimages[entry];
    if (!entry_ok(lp, column, z)) return 0;
    factors.push_back(column);
    prods.push_back(z);
    // The square list carries no coefficient of its own; it is the product column's objective
    // entry.
    coefs.push_back(d->obj[z]);
  }
  // The child's bound goes into the LP for the rows and comes back after:
  // the rows read the LP's own bounds, only the terms' columns.
  const double *scales = d->act_colscale;
  // The up child raises the lower bound and the down child reduces the upper one. The LP itself is
  // changed for the duration of the call, so nothing may return between here and the restoring
  // line, and no one else may read this bound meanwhile.
  double *slot = side == 'U' ? &d->lb[column] : &d->ub[column];
  const double old = *slot;
  *slot = scales != nullptr && std::fabs(value) < 1e20 ? value * scales[column] : value;
  int32_t ind[3];
  double val[3];
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  const int st = mipqcuts_mccormick(env, column, side, 0, int32_t(factors.size()), factors.data(), sense,
                                    prods.data(), coefs.data(), d->lb, d->ub, scales, ind, val, kCutLocal, list);
  *slot = old;
  return st;
}

// Collects the rows in the given slot of the pool, then merges the slot and flushes it into the
// LP. Bounds are unscaled once at the start because they serve all the rows.
int mipqcuts_rootcuts(ZLVENV *env, MipSearchState *search, ZLVLP *lp, MipWorkerContext *w, int32_t slot) {
  // The squares' secants need no product lists; the pairs do.
  const LinearisationRecord *r = lp != nullptr ? lp->linearisation : nullptr;
  if (r == nullptr || search == nullptr || search->cutpool1 == nullptr) return 0;
  CutPool *pool = search->cutpool1;
  CutList *list = mipcpool_cutlist(pool, slot);
  if (list == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols;
  std::vector<double> lb(static_cast<size_t>(n)), ub(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) unscaled_bounds(d, j, &lb[size_t(j)], &ub[size_t(j)]);
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  int32_t ind[3];
  double val[3];
  int st = 0;
  // The secant above each square whose column has both bounds.
  for (int32_t k = 0; k < r->nsq && st == 0; ++k) {
    const int32_t x = r->sqcols[k], z = r->sqimages[k];
    if (x < 0 || x >= n || z < 0 || z >= n) continue;
    // Finiteness is tested on the stored bounds; the coefficients use the unscaled ones.
    if (!(d->lb[x] > -1e20) || !(d->ub[x] < 1e20)) continue;
    const double l = lb[size_t(x)], u = ub[size_t(x)];
    ind[0] = z, val[0] = 1.0;
    ind[1] = x, val[1] = -(l + u);
    int dup = 0, rej = 0;
    int32_t pos = -1;
    st = mipcpool_addcut(env, list, kCutMcCormick, 29, 2, 'L', -l * u, 1e75, ind, val, &dup, &pos, &rej);
  }
  // Every pair once, from its factor of the smaller index.
  std::vector<int32_t> factors, prods;
  std::vector<double> coefs;
  const int32_t nc = r->qbeg != nullptr ? listed_columns(lp, r) : 0;
  for (int32_t i = 0; i < nc && st == 0; ++i) {
    const int64_t b = r->qbeg[i];
    const int32_t cnt = r->qcnt[i];
    if (cnt <= 0 || b < 0 || b + cnt > r->nq) continue;
    factors.clear(), prods.clear(), coefs.clear();
    for (int64_t t = b; t < b + cnt; ++t) {
      if (!entry_ok(lp, r->qrows[t], r->prodimages[t])) continue;
      factors.push_back(r->qrows[t]);
      prods.push_back(r->prodimages[t]);
      coefs.push_back(r->qvals[t]);
    }
    // 'B' asks for the rows of both bounds. Null scales go with the unscaled copies: passing the
    // factors would divide the bounds twice.
    st = mipqcuts_mccormick(env, i, 'B', 1, int32_t(factors.size()), factors.data(), sense, prods.data(),
                            coefs.data(), lb.data(), ub.data(), nullptr, ind, val, kCutMcCormick, list);
  }
  detmt_charge(env, 2 * uint64_t(n) + 1);
  if (st == 0) {
    int32_t pos = 0;
    st = mipcpool_mergeslot(env, pool, slot, 0, w != nullptr ? &w->cut_readpos : &pos, nullptr);
    if (st == 0) st = mipcpool_flushslot(env, lp, pool, slot);
  }
  // Done after a failure as well, so that rows of this call do not stay behind in the slot.
  mipcpool_clearslot(env, pool, slot);
  return st;
}

// Replaces or supplies the branching of a node by a split of a product's factor. Records already
// made are kept when their column's range is below 3 or their kind is neither 'D' nor 'U'. The
// records change only once a candidate has been found; a return of 0 with made unchanged means
// that this routine did not branch.
int mipbbspc_branch_products(ZLVENV *env, MipSearchState *search, ZLVLP *lp, MipWorkerContext *w, int32_t *outcome,
                             BranchRecord **records, int32_t *capacity, int32_t *made) {
  const LinearisationRecord *r = record_of(lp);
  if (r == nullptr || w == nullptr || w->x == nullptr) return 0;
  const LpData *d = lp->lpdata;
  if (*made > 0 && *records != nullptr) {
    const BranchRecord &r0 = (*records)[0];
    if (r0.variable < 0 || r0.variable >= d->cols || (r0.kind != 'D' && r0.kind != 'U')) return 0;
    double l, u;
    unscaled_bounds(d, r0.variable, &l, &u);
    if (u - l < 3) return 0;
  }
  for (int32_t j = 0; j < d->cols; ++j) {
    double l, u;
    unscaled_bounds(d, j, &l, &u);
    // A column with crossed bounds settles the node through outcome, without any branching.
    if (u < 1e20 && u - l < -1e-10) {
      *outcome = 1;
      return 0;
    }
  }
  const double h = product_tolerance(env);
  const int score_mode = std::clamp(zlvparams_int_or(env, 4013, 0), 0, 5);
  const int measure_mode = std::clamp(zlvparams_int_or(env, 4014, 1), 1, 4);
  const double weight = std::clamp(zlvparams_dbl_or(env, 4015, 0.25), 0.0, 1.0);
  MipQuadCandidate best;
  best.column = -1;
  const int32_t nc = listed_columns(lp, r);
  std::vector<int32_t> factors, prods;
  std::vector<double> coefs;
  for (int32_t c = 0; c < nc; ++c) {
    const int64_t b = r->qbeg[c];
    const int32_t cnt = r->qcnt[c];
    if (cnt <= 0 || b < 0 || b + cnt > r->nq) continue;
    MipQuadCandidate cand;
    cand.point = w->x;
    cand.column = c;
    unscaled_bounds(d, c, &cand.lower, &cand.upper);
    cand.range = cand.upper - cand.lower;
    // A range within the tolerance cannot usefully be split; the negated test also refuses a range
    // that is not a number.
    if (!(cand.range > h)) continue;
    factors.clear(), prods.clear(), coefs.clear();
    for (int64_t t = b; t < b + cnt; ++t) {
      const bool ok = entry_ok(lp, r->qrows[t], r->prodimages[t]);
      // Unusable terms keep their place with product column -1, so the arrays still have cnt
      // entries as nterms says.
      factors.push_back(ok ? r->qrows[t] : c);
      prods.push_back(ok ? r->prodimages[t] : -1);
      coefs.push_back(r->qvals[t]);
    }
    cand.entry = c;
    cand.nterms = cnt;
    cand.factors = factors.data();
    cand.products = prods.data();
    cand.coefs = coefs.data();
    cand.sense = d->objsen < 0 ? -1.0 : 1.0;
    mipqbb_scorecandidate(env, search, &cand, score_mode, measure_mode, h, weight, &best);
    // The best record must not point into the reused term arrays.
    if (best.column == c) best.factors = nullptr, best.products = nullptr, best.coefs = nullptr;
  }
  if (best.column < 0) return 0;
  int st = 0;
  if (*records == nullptr || *capacity < 2) {
    st = mipbrnch_growbranches(env, records, capacity, 2);
    if (st != 0) return st;
  }
  const int32_t c = best.column;
  // Preferred child: the priority order's direction for the column, else
  // the branching direction, else under guided dives the side of the
  // incumbent's value; down otherwise.
  const MipBranchCands *cands = w->cands;
  const int32_t pref = cands != nullptr && cands->prefdir != nullptr && c < cands->ncols ? cands->prefdir[c] : 0;
  bool up = false;
  if (pref != 0) {
    up = pref == 1;
  } else if (w->branch_dir == 1) {
    up = true;
  } else if (w->branch_dir != -1 && w->dive_type == 3 && search != nullptr && search->incumbent != nullptr &&
             search->incumbent->record != nullptr && mipincum_has_solution(search->incumbent)) {
    const MipSolution &inc = search->incumbent->record->solution;
    up = inc.x != nullptr && c < inc.x_len && inc.x[c] > best.value;
  }
  // The preferred child goes into record 0, the other into record 1.
  const int32_t iu = up ? 0 : 1, id = up ? 1 : 0;
  BranchRecord *rec = *records;
  // Two records made earlier keep their node ids. With none made, the down child draws its id
  // before the up child, whichever is preferred.
  int64_t down_seq = rec[id].seq, up_seq = rec[iu].seq;
  if (*made == 0) down_seq = mipbb_nextnodeid(w);
  if (*made < 2) up_seq = mipbb_nextnodeid(w);
  *made = 2;
  for (int32_t k = 0; k < 2 && st == 0; ++k)
    if (rec[k].cuts == nullptr) st = mipcpool_newcutlist(env, 1, 20, kCutDupNone, 0, nullptr, &rec[k].cuts);
  if (st != 0) return st;
  // Both children use the same split value: the column is continuous or treated so, and the value
  // itself belongs to both sides.
  mipbrnch_setbranch(env, &rec[iu], 'U', c, -1, up_seq, best.value, w->node_obj, 0.0);
  rec[iu].aux_value = best.up_measure;
  // A reused record's extra bound changes belong to an earlier branching.
  if (rec[iu].bounds2 != nullptr) mipbdchg_clear(rec[iu].bounds2);
  st = mipqcuts_branchcuts(env, lp, c, best.entry, 'U', rec[iu].cuts, best.value);
  if (st != 0) return st;
  mipbrnch_setbranch(env, &rec[id], 'D', c, -1, down_seq, best.value, w->node_obj, 0.0);
  rec[id].aux_value = best.down_measure;
  if (rec[id].bounds2 != nullptr) mipbdchg_clear(rec[id].bounds2);
  return mipqcuts_branchcuts(env, lp, c, best.entry, 'D', rec[id].cuts, best.value);
}

// True when each pair's product column equals the product within the absolute tolerance tol. An
// entry with no product column, or with a partner below the column, is passed over because the
// pair is met from its other side. The first failure ends the search, and the work charged covers
// just the entries seen.
bool miplazy_pairs_consistent(ZLVENV *env, int32_t ncols, const int64_t *beg, const int32_t *cnt,
                              const int32_t *prod, const int32_t *partner, const double *x, double tol) {
  uint64_t work = uint64_t(std::max(ncols, 0));
  bool ok = true;
  for (int32_t i = 0; i < ncols && ok; ++i)
    for (int64_t t = beg[i]; t < beg[i] + cnt[i] && ok; ++t) {
      ++work;
      const int32_t k = partner[t], p = prod[t];
      if (p < 0 || k < i) continue;
      ok = std::fabs(x[i] * x[k] - x[p]) <= tol;
    }
  detmt_charge(env, work);
  return ok;
}

// Here sqcols names the columns holding the squares and basecols the columns squared, unlike the
// record, where sqcols is the base. The test is one-sided: for a base of 3, a value of 8 passes
// and 9.5 fails.
bool miplazy_squares_consistent(ZLVENV *env, int32_t n, const int32_t *sqcols, const int32_t *basecols,
                                const double *x, double tol) {
  bool ok = true;
  int32_t k = 0;
  for (; k < n && ok; ++k) ok = x[sqcols[k]] - x[basecols[k]] * x[basecols[k]] <= tol;
  detmt_charge(env, uint64_t(k) + 1);
  return ok;
}

namespace {

// Visits the record's pairs once (partner not below the column), with a
// product column, as (i, k, product column, coefficient).
template <class F>
void each_pair(const ZLVLP *lp, const LinearisationRecord *r, F &&f) {
  const int32_t nc = listed_columns(lp, r);
  for (int32_t i = 0; i < nc; ++i) {
    const int64_t b = r->qbeg[i];
    const int32_t cnt = r->qcnt[i];
    if (cnt <= 0 || b < 0 || b + cnt > r->nq) continue;
    for (int64_t t = b; t < b + cnt; ++t) {
      const int32_t k = r->qrows[t], p = r->prodimages[t];
      if (!entry_ok(lp, k, p) || k < i) continue;
      f(i, k, p, r->qvals[t]);
    }
  }
}

}  // namespace

// Squares in the product lists are checked as well, in both directions. An LP without product data
// is consistent by definition.
bool miplazy_products_consistent(ZLVENV *env, const ZLVLP *lp, const double *x) {
  const LinearisationRecord *r = record_of(lp);
  if (r == nullptr) return true;
  const double tol = product_tolerance(env);
  bool ok = true;
  uint64_t work = 1;
  each_pair(lp, r, [&](int32_t i, int32_t k, int32_t p, double) {
    ++work;
    if (std::fabs(x[i] * x[k] - x[p]) > tol) ok = false;
  });
  detmt_charge(env, work);
  return ok;
}

// Counts the products that branching could still put right and adds up their absolute errors in
// sum, which is 0 when there is nothing to check.
int32_t mipqbb_count_violated(ZLVENV *env, const ZLVLP *lp, const double *x, double *sum) {
  *sum = 0;
  const LinearisationRecord *r = record_of(lp);
  if (r == nullptr || x == nullptr) return 0;
  const LpData *d = lp->lpdata;
  const double tol = product_tolerance(env);
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  int32_t count = 0;
  uint64_t work = 1;
  auto range = [&](int32_t j) {
    double l, u;
    unscaled_bounds(d, j, &l, &u);
    return u - l;
  };
  each_pair(lp, r, [&](int32_t i, int32_t k, int32_t p, double q) {
    work += 2;
    const double prod = x[i] * x[k], A = prod - x[p];
    // Violations are measured relative to the product's size, and count
    // only where they flatter the relaxation's objective and branching can
    // still shrink a factor.
    if (std::fabs(A) <= tol * std::max(1.0, std::fabs(prod)) || q * sense * A <= tol) return;
    // One factor with room left is enough.
    if (!(range(i) > tol) && !(range(k) > tol)) return;
    ++count;
    *sum += std::fabs(A);
  });
  detmt_charge(env, work);
  return count;
}

// Sets each product column to the product of its factors. The objective passed in is in minimising
// form: with factors 2 and 3, a product column at 5 and coefficient 4 under maximisation, it
// changes by -4. A point shorter than the LP's columns is left untouched.
void miplazy_repair_products(ZLVENV *env, const ZLVLP *lp, double *x, int32_t n, double *objective, int *changed) {
  *changed = 0;
  const LinearisationRecord *r = record_of(lp);
  if (r == nullptr || x == nullptr || n < lp->lpdata->cols) return;
  const double sense = lp->lpdata->objsen < 0 ? -1.0 : 1.0;
  double delta = 0;
  uint64_t work = 1;
  each_pair(lp, r, [&](int32_t i, int32_t k, int32_t p, double q) {
    ++work;
    const double v = x[i] * x[k];
    if (v == x[p]) return;
    delta += sense * q * (v - x[p]);
    x[p] = v;
    *changed = 1;
  });
  if (objective != nullptr) *objective += delta;
  detmt_charge(env, work);
}

namespace {

// The problem over the model columns with the whole quadratic objective,
// beside lp or beside its node problem, when its columns are lp's first.
ZLVLP *indefinite_of(ZLVLP *lp) {
  ZLVLP *q = lp->indefqp;
  // The node problem's copy is used just when the column counts agree, since the point is then
  // indexed alike in both.
  if (q == nullptr && lp->presolved != nullptr && lp->presolved->lpdata != nullptr &&
      lp->presolved->lpdata->cols == lp->lpdata->cols)
    q = lp->presolved->indefqp;
  return q != nullptr && q->lpdata != nullptr && q->lpdata->cols <= lp->lpdata->cols ? q : nullptr;
}

// Column types of lp: its own, or those of the problem its node link names.
const char *types_of(const ZLVLP *lp) {
  if (lp->lpdata->ctype != nullptr) return lp->lpdata->ctype;
  const MipData *md = lp->mipdata;
  const NodeLpLink *link = md != nullptr ? static_cast<const NodeLpLink *>(md->nodelink) : nullptr;
  // Null when neither source fits; the caller then skips the improvement.
  return link != nullptr && link->ncols == lp->lpdata->cols ? link->ctype : nullptr;
}


}  // namespace

namespace {

// The continuous solve with the integers fixed sees neither lazy
// constraints, a decomposition's subproblems nor what the application's
// lazy-constraint and incumbent callbacks would refuse: its point could
// violate them.
bool improvement_blocked(ZLVENV *env, const ZLVLP *lp) {
  auto constrained = [](const ZLVLP *p) {
    return p != nullptr && p->lpdata != nullptr && (miplazy_count(p) > 0 || load_link_benders_usable(p) != 0);
  };
  if (constrained(lp) || (lp->owner != lp && constrained(lp->owner)) || (lp->self2 != lp && constrained(lp->self2)))
    return true;
  void *lazy = nullptr, *incumbent = nullptr;
  mipuctrl_getlazycb(env, &lazy, nullptr);
  mipuctrl_getincumbentcb(env, &incumbent, nullptr);
  return lazy != nullptr || incumbent != nullptr;
}

}  // namespace

void miplazy_indicator_bounds(const IndicatorSet *set, double *lb, double *ub, const double *ownlb,
                              const double *ownub, const double *x, double tol, const double *scale, int32_t ncols,
                              int32_t *fixed) {
  if (set == nullptr) return;
  for (int32_t i = 0; i < set->count; ++i) {
    // A constraint flagged as settled needs no bound here.
    if (set->settled != nullptr && set->settled[i] != 0) continue;
    const int32_t z = set->indcol[i], j = set->lincol[i];
    if (z < 0 || z >= ncols || j < 0 || j >= ncols) continue;
    const bool at_zero = std::fabs(x[z]) <= tol;
    // State -1 means the constraint holds while the indicator is zero, 1 while it is not.
    const bool applies = (at_zero && set->state[i] == -1) || (!at_zero && set->state[i] == 1);
    if (!applies) continue;
    const double r = set->rhs[i];
    auto own = [&](double v) { return scale != nullptr && std::fabs(v) != 1e20 ? v / scale[j] : v; };
    const char sense = set->sense[i];
    // A bound is replaced only if the right-hand side is tighter than the column's own bound; an
    // equality can tighten either side.
    if ((sense == 'E' || sense == 'G') && own(ownlb[j]) < r) lb[j] = r;
    if ((sense == 'E' || sense == 'L') && own(ownub[j]) > r) ub[j] = r;
  }
  *fixed += set->count;
}

// Builds the bounds for a continuous solve around the point x: integer columns are fixed and the
// others keep their own range. The sets and indicators come last because they override the bounds
// written in the first loop.
void miplazy_fix_bounds(double *lb, double *ub, int32_t n, const char *ctype, const SosData *sos,
                        const IndicatorSet *indset, const double *ownlb, const double *ownub, double tol,
                        const double *x, const double *scale, int32_t *fixed) {
  auto unscaled = [&](int32_t j, double v) { return scale != nullptr && std::fabs(v) != 1e20 ? v / scale[j] : v; };
  for (int32_t j = 0; j < n; ++j) {
    if (ctype[j] == 'B' || ctype[j] == 'I') {
      const double v = std::floor(x[j] + 0.5);
      // A value within tol of an integer is rounded, so 2.999999 becomes 3; one further off, such
      // as 2.4, is fixed as it stands.
      lb[j] = ub[j] = std::fabs(v - x[j]) <= tol ? v : x[j];
      ++*fixed;
    } else {
      lb[j] = unscaled(j, ownlb[j]);
      ub[j] = unscaled(j, ownub[j]);
    }
  }
  // Members of special ordered sets at zero stay there, and indicator
  // constraints whose indicator is active bound their columns: the point
  // keeps satisfying both.
  if (sos != nullptr && sos->begins != nullptr)
    for (int64_t t = 0; t < sos->begins[sos->count]; ++t) {
      const int32_t j = sos->members[t];
      if (j < 0 || j >= n || ctype[j] != 'C' || std::fabs(x[j]) > tol) continue;
      lb[j] = ub[j] = scale != nullptr ? x[j] / scale[j] : x[j];
      ++*fixed;
    }
  miplazy_indicator_bounds(indset, lb, ub, ownlb, ownub, x, tol, scale, n, fixed);
}

// Makes the products of x true and then, if possible, improves the continuous columns with the
// integers fixed. flags[2] is 1 if the products held on entry and 0 if they were recomputed;
// flags[0] is 1 if a better point replaced x. The improvement is optional: apart from running out
// of memory, its failures return 0 and leave the repaired point.
int miplazy_repair_solution(ZLVENV *env, ZLVLP *lp, double *x, int32_t n, double *objective, int flags[3]) {
  flags[0] = 0, flags[1] = 1, flags[2] = 1;
  const LinearisationRecord *r = record_of(lp);
  if (r == nullptr || x == nullptr || n < lp->lpdata->cols) return 0;
  // A point whose product columns hold is the model's point as it is.
  if (miplazy_products_consistent(env, lp, x)) return 0;
  int changed = 0;
  miplazy_repair_products(env, lp, x, n, objective, &changed);
  flags[2] = 0;
  ZLVLP *q = indefinite_of(lp);
  const char *ctype = types_of(lp);
  if (q == nullptr || ctype == nullptr || objective == nullptr || ouris_has_qconstraints(lp)) return 0;
  if (improvement_blocked(env, lp)) return 0;
  auto *rec = lp->linearisation;
  // Threads may share the record, hence the atomic updates. A call that is then turned away still
  // counts.
  const int64_t calls = __atomic_add_fetch(&rec->improve_calls, 1, __ATOMIC_RELAXED);
  double spent = 0;
  __atomic_load(&rec->improve_ticks, &spent, __ATOMIC_RELAXED);
  // Spreads the cost over the calls. At 0.5 per call, after 3 ticks have been spent the next solve
  // waits for the seventh call, since 6 * 0.5 is the first allowance not below 3. The first call
  // passes because nothing has been spent.
  if (double(calls - 1) * std::max(0.0, zlvparams_dbl_or(env, 4016, 0.5)) < spent) return 0;
  const LpData *qd = q->lpdata;
  const int32_t m = qd->cols;
  const double epint = zlvparams_dbl_or(env, ZLV_PARAM_EPINT, 1e-5);
  // Work bounds of the improvement and its point, one block from the
  // allocator: a failure is 1001, never an exception out of the repair.
  GcBuf<double> work(env);
  if (!gcbuf_room(work, 3 * int64_t(m > 0 ? m : 1))) return 1001;
  double *lb = work.p, *ub = work.p + m, *y = work.p + 2 * int64_t(m);
  int32_t fixed = 0;
  const LpData *d = lp->lpdata;
  // No scale is passed, so the quadratic problem's bounds and the point are taken in the same
  // units.
  miplazy_fix_bounds(lb, ub, m, ctype, d->sos, d->indset, qd->lb, qd->ub, epint, x, nullptr, &fixed);
  // Nothing left to move: every column fixed.
  bool movable = false;
  for (int32_t j = 0; j < m && !movable; ++j) movable = lb[j] < ub[j];
  if (!movable) return 0;
  DetClock *clock = detmt_env_clock(env);
  const uint64_t tick0 = clock != nullptr ? clock->count : 0;
  int st = 0;
  ZLVLP *c = load_createprob(env, &st, "indefqp");
  if (c == nullptr) return st == 1001 ? 1001 : 0;
  // The solve works on a copy with the new bounds, so the shared quadratic problem keeps its own.
  st = uchange_copylp(env, c, m, qd->rows, qd->objsen, qd->obj, qd->rhs, qd->sense, qd->matbeg, qd->matcnt,
                      qd->matind, qd->matval, lb, ub, qd->rngval, nullptr, nullptr);
  if (st == 0 && q->qpdata != nullptr) st = qpload_cloneq(env, c, q);
  if (st == 0) st = uchange_setobjoffset(env, c, qd->objoffset);
  double value = 1e75;  // 0 once the solve gave a point
  if (st == 0) {
    // The improvement solve's settings, put back when it ends.
    ScopedParams saved(env, {ZLV_PARAM_OPTIMALITYTARGET, ZLV_PARAM_ADVIND, ZLV_PARAM_PREIND, ZLV_PARAM_REDUCE,
                             ZLV_PARAM_AGGIND, ZLV_PARAM_PREPASS});
    zlvparams_set_int(env, ZLV_PARAM_OPTIMALITYTARGET, 2);
    zlvparams_set_int(env, ZLV_PARAM_ADVIND, 0);
    zlvparams_set_int(env, ZLV_PARAM_PREIND, 1);
    zlvparams_set_int(env, ZLV_PARAM_REDUCE, 3);
    zlvparams_set_int(env, ZLV_PARAM_AGGIND, 1);
    zlvparams_set_int(env, ZLV_PARAM_PREPASS, 1);
    const int s2 = stubs_baropt(env, c, nullptr);
    // Other solution states, or a failed read of the point, leave value at 1e75 and the repaired
    // point stands.
    if (s2 == 0 && (c->solstat == 1 || c->solstat == 24) && solution_getx(env, c, y, 0, m - 1) == 0)
      value = 0;
  }
  load_freeprob(env, &c);
  const double ticks = clock != nullptr ? detmt_count_to_ticks(clock->count - tick0) : 0.0;
  double seen = 0, want = 0;
  __atomic_load(&rec->improve_ticks, &seen, __ATOMIC_RELAXED);
  // An atomic add for a double: when another thread got in first, the exchange reloads seen and
  // the sum is formed again. The time is added even if the solve failed.
  do want = seen + ticks;
  while (!__atomic_compare_exchange(&rec->improve_ticks, &seen, &want, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED));
  if (st == 1001) return 1001;
  // A better point: the fixed values, the solve's (within the bounds) for
  // the rest. Both points are valued on the copy's objective, which the
  // candidate's objective matches once its products hold.
  const double sense = qd->objsen < 0 ? -1.0 : 1.0;
  auto valued = [&](const double *p) {
    double v = qd->objoffset + mipqprod_value(q, p);
    for (int32_t j = 0; j < m; ++j) v += qd->obj[j] * p[j];
    return sense * v;
  };
  if (value == 0) {
    // Fixed columns have equal bounds, so this puts them back exactly on their fixed values.
    for (int32_t j = 0; j < m; ++j) y[j] = std::clamp(y[j], lb[j], ub[j]);
    const double now = valued(x), then = valued(y);
    // The gain must exceed a relative margin, about 1e-6 for an objective of 1000, so rounding
    // noise does not replace the point.
    if (then < now - 1e-9 * (1 + std::fabs(now))) {
      std::copy(y, y + m, x);
      double delta = then - now;
      int moved = 0;
      // Product columns follow the new point; their objective terms are
      // in the copy's objective already.
      double ignored = 0;
      // Needed because the copy covers only the first m columns and moving the factors made the
      // product columns stale.
      miplazy_repair_products(env, lp, x, n, &ignored, &moved);
      *objective += delta;
      flags[0] = 1;
    }
  }
  return 0;
}
