// Flow cover and rounding separator: scores, row statuses and substitution
// rows for one node LP, then one aggregation path per eligible starting
// row and direction.
#include "zelvo/mipstruct/mipcsmix.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipbbusr.h"
#include "zelvo/mip/mipcpool.h"
#include "zelvo/mip/mipincum.h"
#include "zelvo/mip/miprclas.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcck.h"
#include "zelvo/model/query.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds of this magnitude or more count as infinite and are replaced by 1e20 before distances are
// taken.
constexpr double kBig = 1e7;

// One separation request with its running totals. added and nz start at zero and are passed by
// address to every aggregation path, so they stay correct when a run stops early or fails.
struct Separation {
  ZLVENV *env;
  ZLVLP *model;
  ZLVLP *node_lp;
  MipSearchState *state;
  SeparationContext *ctx;
  CutList *list;
  int32_t cut_limit;
  int64_t nz_budget;
  int32_t mode;
  int32_t agg_limit;
  int32_t thread;
  int32_t added;
  int64_t nz;
};

// Works in dependent phases: column copy, row classes, scores, row counts, row choices, then the
// paths. A column's score carries its state: positive means bad (away from its bounds and still to
// be eliminated), -1 means resolved but still counted in its rows, -2 marks an integer column
// counted apart, 0 means no further interest. Later phases read what earlier ones leave in score,
// bad, neg2 and status, so their order matters.
int run(Separation &sp) {
  ZLVENV *env = sp.env;
  SeparationContext *ctx = sp.ctx;
  MipSearchState *state = sp.state;
  // Rows from mm up to m are cut rows. Indices below nc are structural columns, and nc + r is the
  // slack of row r.
  const int32_t nc = ctx->ncols, m = ctx->nrows, mm = std::min(ctx->model_rows, m);
  const int64_t N = int64_t(nc) + m;
  const double *x = ctx->x;
  uint64_t ticks = 0;

  // Row classes of the model rows: the search state's, else computed
  // from the context's rows.
  std::vector<int64_t> cbeg(size_t(nc) + 1, 0);
  // Counts go one place to the right so that the running sum turns them into start offsets:
  // columns with 2 and 3 entries give 0, 2, 3 and then 0, 2, 5.
  for (int32_t r = 0; r < m; ++r)
    for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e)
      if (ctx->row_col[e] < nc) ++cbeg[size_t(ctx->row_col[e]) + 1];
  for (int32_t j = 0; j < nc; ++j) cbeg[size_t(j) + 1] += cbeg[size_t(j)];
  std::vector<int32_t> crow(static_cast<size_t>(cbeg[size_t(nc)]));
  std::vector<double> cval(crow.size());
  {
    // A second set of offsets advances while cbeg stays intact. Visiting rows in ascending order
    // leaves each column's rows ascending, which the model-row count further down relies on.
    std::vector<int64_t> fill(cbeg.begin(), cbeg.end() - 1);
    for (int32_t r = 0; r < m; ++r)
      for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
        const int32_t j = ctx->row_col[e];
        if (j >= nc) continue;
        const int64_t p = fill[size_t(j)]++;
        crow[size_t(p)] = r;
        cval[size_t(p)] = ctx->row_val[e];
      }
  }
  ticks += uint64_t(ctx->entries) * 2;
  const int32_t *classes = nullptr;
  std::vector<int32_t> own_classes;
  // The stored classes are taken only when the summary slot is filled too; otherwise the matrix is
  // classified here.
  if (state != nullptr && state->slots[MIPSLOT_ROWCLASS].data != nullptr &&
      state->slots[MIPSLOT_ROWCLASS_SUMMARY].data != nullptr) {
    classes = static_cast<const int32_t *>(state->slots[MIPSLOT_ROWCLASS].data);
  } else if (m > 0) {
    own_classes.assign(size_t(m), 15);
    std::vector<int32_t> summary(kRowClassSummaryLength);
    std::vector<int64_t> cend(cbeg.begin() + 1, cbeg.end());
    const int cst = miprclas_classify_matrix(env, m, nc, cbeg.data(), cend.data(), crow.data(), cval.data(),
                                             ctx->ctype, ctx->row_sense, ctx->row_rhs, own_classes.data(),
                                             summary.data());
    if (cst != 0) return cst;
    classes = own_classes.data();
  }
  // Cut rows give false here and are admitted separately in the main loop. If no model row
  // qualifies, the run ends before any path, so cut rows are not tried either.
  auto general_class = [&](int32_t r) {
    if (r >= mm) return false;
    const int32_t c = classes != nullptr ? classes[r] : 15;
    return c == 11 || c == 12 || c == 15;
  };
  bool any_general = false;
  for (int32_t r = 0; r < mm && !any_general; ++r) any_general = general_class(r);
  if (!any_general) return 0;

  const int32_t set_mir = state != nullptr ? state->cuts.mircuts : zlvparams_int_or(env, ZLV_PARAM_MIRCUTS, 0);
  const int32_t set_fc = state != nullptr ? state->cuts.flowcovers : zlvparams_int_or(env, ZLV_PARAM_FLOWCOVERS, 0);
  const int32_t p2135 = zlvparams_int_or(env, 2135, 0);
  // Decides whether general integer columns can be scored like continuous ones, and whether the
  // single-row definitions are searched at all.
  const bool score_ints = set_mir >= 1 || set_fc >= 1 || p2135 >= 2;
  const double T = (set_mir < 2 && set_fc < 2) ? 10.0 * double(ctx->entries) : 1e75;
  // Length limits grow with the square root of the problem size, and the 100 keeps them at 10 or
  // more: 2400 columns give s = 50, so a row becomes long above 500 entries.
  const int32_t s = int32_t(std::floor(std::sqrt(double(nc) + 100.0)));
  const int32_t sr = int32_t(std::floor(std::sqrt(double(mm) + 100.0)));

  // Scores of columns and slacks.
  std::vector<double> score(size_t(N), 0.0);
  for (int64_t p = 0; p < N; ++p) {
    const double L = ctx->lb[p] <= -kBig ? -1e20 : ctx->lb[p];
    const double U = ctx->ub[p] >= kBig ? 1e20 : ctx->ub[p];
    const double v = x[p];
    // A value within 1e-5 of either bound, or outside them, keeps score 0. This also covers fixed
    // columns.
    if (v - L <= 1e-5 || U - v <= 1e-5) continue;
    const char t = ctx->ctype[p];
    if (t == 'B' || (t == 'I' && !score_ints)) {
      score[size_t(p)] = -2.0;
      continue;
    }
    // The score is the distance to the nearer bound: with bounds 0 and 10, a value of 3 scores 3
    // and a value of 8 scores 2. General integers are scaled down, so the same 3 becomes 0.003 and
    // ranks far below a continuous column.
    double d = 2.0 * v <= L + U ? v - L : U - v;
    if (t == 'I') d *= 0.001;
    score[size_t(p)] = d;
  }

  // Row statuses and counts.
  std::vector<int32_t> status(size_t(m), 0), bad(size_t(m), 0), neg2(size_t(m), 0);
  for (int32_t r = 0; r < m; ++r) {
    const int32_t level = ctx->row_level != nullptr ? ctx->row_level[r] : 0;
    const int64_t len = ctx->row_end[r] - ctx->row_begin[r];
    // Classes 11 and 12 may start a path but get -2 here, which later gives them an aggregation
    // limit of 0. A row picked as a definition is overwritten with -3, with the same effect on
    // that limit.
    if ((r < mm && !(classes == nullptr || classes[r] > 12)) || level >= kCckLocalLevel)
      status[size_t(r)] = -2;
    else if (len > 10 * int64_t(s))
      status[size_t(r)] = -1;
    // An inequality whose slack has a positive lower bound cannot be tight, so it is marked even
    // if it was only long.
    if (ctx->row_sense[r] != 'E' && ctx->lb[nc + r] > 1e-10) status[size_t(r)] = -2;
  }
  // bad counts the entries with positive score and neg2 those scored -2, slacks included. It runs
  // once; afterwards the counts are adjusted by hand, so a score must not be changed without
  // regard to them.
  auto recount = [&]() {
    for (int32_t r = 0; r < m; ++r) {
      int32_t b = 0, q = 0;
      for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
        const double sc = score[size_t(ctx->row_col[e])];
        if (sc > 0.0) ++b;
        if (sc == -2.0) ++q;
      }
      bad[size_t(r)] = b;
      neg2[size_t(r)] = q;
    }
    ticks += uint64_t(ctx->entries);
  };
  recount();

  // Dual-chosen variable-bound rows: two-entry rows over an integer and a
  // continuous column, keyed by the row's dual less the continuous
  // column's reduced cost (both read from the node LP).
  const int32_t *partner = ctx->vub_partner;
  std::vector<int32_t> dual_row(size_t(nc), -1);
  std::vector<double> dual_coef(size_t(nc), 0.0);
  {
    bool has_cont = false;
    int32_t gen_ints = 0;
    for (int32_t j = 0; j < nc; ++j) {
      has_cont = has_cont || ctx->ctype[j] == 'C';
      gen_ints += ctx->ctype[j] == 'I';
    }
    // With a search state, its own integer count replaces the one taken from the column types.
    if (state != nullptr) gen_ints = state->nint;
    int pfeas = 0, soltype = 0;
    const int lrows = sp.node_lp != nullptr ? query_numrows(env, sp.node_lp) : 0;
    // The size tests protect the reads below: duals are fetched for rows 0 to mm - 1 and reduced
    // costs for exactly nc columns. A primal feasible solution is needed as well.
    if (zlvparams_int_or(env, 2178, 1) != 0 && gen_ints > 0 && has_cont && sp.node_lp != nullptr && mm > 0 &&
        lrows >= mm && query_numcols(env, sp.node_lp) == nc &&
        solution_solninfo(env, sp.node_lp, nullptr, &soltype, &pfeas, nullptr) == 0 && pfeas != 0 &&
        (soltype == 1 || soltype == 2)) {
      std::vector<double> pi(static_cast<size_t>(mm)), dj(static_cast<size_t>(nc));
      // Rows that fail the tests below keep -1e75 and can never beat the starting key of 1e-6.
      std::vector<double> key(size_t(mm), -1e75);
      std::vector<int32_t> icol(size_t(mm), -1), ccol(size_t(mm), -1);
      bool any = false;
      // If either query fails, any stays false and the choice is skipped without reporting an
      // error.
      if (solution_getpi(env, sp.node_lp, pi.data(), 0, mm - 1) == 0 &&
          solution_getdj(env, sp.node_lp, dj.data(), 0, nc - 1) == 0) {
        for (int32_t r = 0; r < mm; ++r) {
          if (ctx->row_sense[r] != 'E' && ctx->lb[nc + r] > 1e-10) continue;
          const int64_t b = ctx->row_begin[r];
          // An inequality stores its slack as the last entry, so that entry is left out: a row
          // over two columns has three entries as L or G and two as E.
          const int64_t e = ctx->row_end[r] - (ctx->row_sense[r] == 'E' ? 0 : 1);
          if (e - b != 2) continue;
          // The first entry on an integer column, the second on a
          // continuous one.
          if (ctx->ctype[ctx->row_col[b]] != 'I' || ctx->ctype[ctx->row_col[b + 1]] != 'C') continue;
          const int32_t ki = 0, kc = 1;
          const int32_t jc = ctx->row_col[b + kc];
          const double ai = std::fabs(ctx->row_val[b + ki]), ac = std::fabs(ctx->row_val[b + kc]);
          // Skips a fixed continuous column, tiny coefficients and ratios outside 1e-7 to 1e7.
          if (!(ctx->ub[jc] - ctx->lb[jc] > 1e-10) || !(ai > 1e-10) || !(ac > 1e-10) || ai / ac < 1e-7 ||
              ai / ac > 1e7)
            continue;
          key[size_t(r)] = std::fabs(pi[size_t(r)]) - std::fabs(dj[size_t(jc)]);
          icol[size_t(r)] = ctx->row_col[b + ki];
          ccol[size_t(r)] = jc;
          any = true;
        }
      }
      ticks += uint64_t(ctx->entries);
      for (int32_t j = 0; any && j < nc; ++j) {
        if (ctx->ctype[j] != 'C') continue;
        const int32_t y = partner != nullptr ? partner[j] : -1;
        if (y >= 0) {
          const double U = ctx->ub[j] >= kBig ? 1e20 : ctx->ub[j];
          // Relative violation of x[j] <= U * x[y]. With U = 10, x[y] = 0.3 and x[j] = 4 it is (4
          // - 3) / 10 = 0.1, so the column gets no dual row.
          const double d = (x[j] - U * x[y]) / (std::fabs(U) > 1.0 ? std::fabs(U) : 1.0);
          if (d > 1e-5) continue;
        }
        int32_t best = -1;
        double best_key = 1e-6, coef = 0.0;
        for (int64_t e = cbeg[size_t(j)]; e < cbeg[size_t(j) + 1]; ++e) {
          const int32_t i = crow[size_t(e)];
          // ccol ties a row to its continuous column, and the strict comparison keeps the lowest
          // row index when keys are equal.
          if (i >= mm || ccol[size_t(i)] != j || !(key[size_t(i)] > best_key)) continue;
          best = i;
          best_key = key[size_t(i)];
          coef = cval[size_t(e)];
        }
        if (best < 0) continue;
        dual_row[size_t(j)] = best;
        dual_coef[size_t(j)] = coef;
        // Only positive scores become -1. The closing pass subtracts every -1 column from bad, so
        // a column scored 0 or -2, which was never counted there, must not be marked.
        for (int32_t c : {j, icol[size_t(best)]})
          if (score[size_t(c)] > 0.0) score[size_t(c)] = -1.0;
        status[size_t(best)] = -3;
      }
    }
  }

  // Variable upper bounds.
  if (partner != nullptr)
    for (int32_t j = 0; j < nc; ++j) {
      const int32_t y = partner[j];
      if (!(score[size_t(j)] > 0.0) || y < 0 || y >= nc) continue;
      const double U = ctx->ub[j] >= kBig ? 1e20 : ctx->ub[j];
      // Slack left in the variable bound. With U = 10, x[y] = 0.5 and x[j] = 4 it is 1, which
      // replaces a score of 4. With x[j] = 5 it is 0, and the column becomes -1 because it sits on
      // that bound. A slack no smaller than x[j] changes nothing.
      const double t = U * x[y] - x[j];
      if (t < x[j] && t < score[size_t(j)]) score[size_t(j)] = t < 1e-5 ? -1.0 : t;
    }

  // Single-row definitions.
  std::vector<int32_t> single_row(size_t(nc), -1), def_row(size_t(nc), -1);
  std::vector<double> single_coef(size_t(nc), 0.0), def_coef(size_t(nc), 0.0);
  if (score_ints) {
    for (int32_t j = 0; j < nc; ++j) {
      if (!(score[size_t(j)] > 0.0)) continue;
      int64_t best_len = INT64_MAX;
      for (int64_t e = cbeg[size_t(j)]; e < cbeg[size_t(j) + 1]; ++e) {
        const int32_t i = crow[size_t(e)];
        const int64_t len = ctx->row_end[i] - ctx->row_begin[i];
        // With exactly one bad entry, the row's bad entry is column j itself, so even the slack
        // must not be bad. At most one -2 entry and at most s entries in total are allowed. The
        // shortest such row wins, the first one on ties.
        if (i >= mm || bad[size_t(i)] != 1 || neg2[size_t(i)] > 1 || len >= s + 1 ||
            !(std::fabs(cval[size_t(e)]) > 1e-10))
          continue;
        if (len < best_len) {
          best_len = len;
          single_row[size_t(j)] = i;
          single_coef[size_t(j)] = cval[size_t(e)];
        }
      }
      if (single_row[size_t(j)] >= 0) status[size_t(single_row[size_t(j)])] = -3;
    }
    // The counts change only after all columns have chosen, so the choices do not depend on column
    // order. Each column moves from bad to neg2 in its rows: a row with counts 2 and 0 becomes 1
    // and 1 and can then define another column below. Setting the score to 0 here keeps the
    // closing pass from subtracting it again.
    for (int32_t j = 0; j < nc; ++j) {
      if (single_row[size_t(j)] < 0) continue;
      score[size_t(j)] = 0.0;
      for (int64_t e = cbeg[size_t(j)]; e < cbeg[size_t(j) + 1]; ++e) {
        const int32_t i = crow[size_t(e)];
        --bad[size_t(i)];
        ++neg2[size_t(i)];
      }
    }
  }

  // Defining rows of continuous columns.
  for (int32_t j = 0; j < nc; ++j) {
    if (ctx->ctype[j] != 'C' || !(score[size_t(j)] > 0.0)) continue;
    int32_t best = -1;
    double best_coef = 0.0;
    for (int64_t e = cbeg[size_t(j)]; e < cbeg[size_t(j) + 1]; ++e) {
      const int32_t i = crow[size_t(e)];
      const double c = cval[size_t(e)];
      if (i >= mm || ctx->row_end[i] - ctx->row_begin[i] > 100 * int64_t(s) || !(std::fabs(c) > 1e-13) ||
          bad[size_t(i)] > 2)
        continue;
      // Prefers the fewest bad entries, then the fewest -2 entries, then the largest coefficient.
      // Only the winner is examined further; if it fits neither case below, the column gets no
      // defining row.
      if (best < 0 || bad[size_t(i)] < bad[size_t(best)] ||
          (bad[size_t(i)] == bad[size_t(best)] &&
           (neg2[size_t(i)] < neg2[size_t(best)] ||
            (neg2[size_t(i)] == neg2[size_t(best)] && std::fabs(c) > std::fabs(best_coef))))) {
        best = i;
        best_coef = c;
      }
    }
    if (best < 0) continue;
    // Column j is the only bad entry, so the row can replace it without bringing in another bad
    // one. bad is left alone until the closing pass, so every column in this loop sees the same
    // counts.
    if (bad[size_t(best)] == 1) {
      score[size_t(j)] = -1.0;
      def_row[size_t(j)] = best;
      def_coef[size_t(j)] = best_coef;
      status[size_t(best)] = -3;
    } else if (bad[size_t(best)] == 2 && neg2[size_t(best)] <= 1 && ctx->row_sense[best] != 'E' &&
               ctx->row_end[best] - ctx->row_begin[best] <= 3) {
      const int32_t last = ctx->row_col[ctx->row_end[best] - 1];
      const double sl = score[size_t(last)];
      // The other bad entry must be the row's own slack, and closer to its bound when measured in
      // units of column j. With slack score 2, coefficient 4 and column score 3, 2 < 12 holds and
      // the score drops to 2 / 4 = 0.5. The column stays bad.
      if (last == nc + best && sl > 0.0 && sl < score[size_t(j)] * std::fabs(best_coef)) {
        score[size_t(j)] = sl / std::fabs(best_coef);
        def_row[size_t(j)] = best;
        def_coef[size_t(j)] = best_coef;
        status[size_t(best)] = -3;
      }
    }
  }
  // A bad column in too many model rows is not eliminated; cut rows do
  // not count towards that length.
  for (int32_t j = 0; j < nc; ++j) {
    if (!(score[size_t(j)] > 0.0)) continue;
    // The copy lists a column's rows in index order, model rows first.
    int64_t in_model = 0;
    for (int64_t e = cbeg[size_t(j)]; e < cbeg[size_t(j) + 1] && crow[size_t(e)] < mm; ++e) ++in_model;
    // With 2400 model rows sr is 50, so a column in more than 500 of them is dropped from the bad
    // lists built below.
    if (in_model > 10 * int64_t(sr)) score[size_t(j)] = 0.0;
  }
  for (int32_t j = 0; j < nc; ++j) {
    // Clears the markers so that no structural score is negative from here on. A -1 column leaves
    // the bad count of each of its rows; a -2 column was never in it, and neg2 keeps counting it.
    if (score[size_t(j)] == -1.0) {
      score[size_t(j)] = 0.0;
      for (int64_t e = cbeg[size_t(j)]; e < cbeg[size_t(j) + 1]; ++e) --bad[size_t(crow[size_t(e)])];
    } else if (score[size_t(j)] < 0.0) {
      score[size_t(j)] = 0.0;
    }
  }
  ticks += uint64_t(nc) * 4 + uint64_t(crow.size()) * 3;

  // The bad entries of every row (structural, positive score) in row
  // order: the paths cost their candidate rows over these alone.
  std::vector<int64_t> bad_begin(size_t(m) + 1, 0);
  // Built only once the scores are final, since the lists would not follow a later change.
  std::vector<int32_t> bad_col;
  std::vector<double> bad_val;
  for (int32_t r = 0; r < m; ++r) {
    for (int64_t e = ctx->row_begin[r]; e < ctx->row_end[r]; ++e) {
      const int32_t j = ctx->row_col[e];
      if (j < nc && score[size_t(j)] > 0.0) {
        bad_col.push_back(j);
        bad_val.push_back(ctx->row_val[e]);
      }
    }
    bad_begin[size_t(r) + 1] = int64_t(bad_col.size());
  }
  ticks += uint64_t(ctx->entries);

  std::vector<double> cache(size_t(m), 0.0);
  std::vector<int32_t> touched(static_cast<size_t>(m)), path(static_cast<size_t>(m) + 1);
  // Holds plain pointers into the vectors above, so none of them may be resized while paths run.
  // The braces zero the members, which the |= on cover_kinds needs.
  MixWork mw{};
  mw.ncols = nc;
  mw.nrows = m;
  mw.model_rows = mm;
  mw.col_begin = cbeg.data();
  mw.col_row = crow.data();
  mw.col_val = cval.data();
  mw.score = score.data();
  mw.bad_begin = bad_begin.data();
  mw.bad_col = bad_col.data();
  mw.bad_val = bad_val.data();
  mw.def_row = def_row.data();
  mw.def_coef = def_coef.data();
  mw.single_row = single_row.data();
  mw.single_coef = single_coef.data();
  mw.dual_row = dual_row.data();
  mw.dual_coef = dual_coef.data();
  mw.status = status.data();
  mw.bad = bad.data();
  mw.neg2 = neg2.data();
  mw.cache = cache.data();
  mw.touched = touched.data();
  mw.path = path.data();
  mw.threshold = T;
  // Numerical emphasis lowers this multiplier limit from 10000 to 100.
  mw.max_mult = zlvparams_int_or(env, ZLV_PARAM_NUMERICALEMPHASIS, 0) != 0 ? 100.0 : 10000.0;
  mw.strong_cg = p2135 >= 2 ? 1 : 0;
  {
    const int32_t cov = state != nullptr ? state->cuts.covers : zlvparams_int_or(env, ZLV_PARAM_COVERS, 0);
    const int32_t gub = state != nullptr ? state->cuts.gubcovers : zlvparams_int_or(env, ZLV_PARAM_GUBCOVERS, 0);
    // Each bit needs both a setting that is not negative and a kind that is built; with both kinds
    // available the mask is 3.
    if (cov >= 0 && mipcck_kind_built(1)) mw.cover_kinds |= 1 << 1;
    if (gub >= 0 && mipcck_kind_built(0)) mw.cover_kinds |= 1 << 0;
  }

  // From here on errors are carried in st rather than returned, so that every exit reaches the two
  // releases and the clock charge at the end.
  CutRow *start = nullptr, *work = nullptr;
  int st = mipcck_cutrow_new(env, &start, ctx);
  if (st == 0) st = mipcck_cutrow_new(env, &work, ctx);
  TimerRecord timer;
  zeit_timer_zero(&timer);
  zeit_timer_start(env, &timer);
  uint64_t last = 0;
  if (st == 0)
    st = mipbbusr_infocallback(env, sp.model, state, sp.node_lp, sp.thread, 0, 0.0, 110, 0, &last, 1);
  // A nested solve (a sub-MIP of a heuristic or a decomposition) prints no
  // progress lines of its own.
  const int32_t display = env->submip_depth > 0 ? 0 : zlvparams_int_or(env, ZLV_PARAM_MIPDISPLAY, 0);
  const char *line = (sp.mode == 0 || (sp.mode & 1) != 0)
                         ? "Elapsed time = %.2f sec. (%.2f ticks) for %lld of %lld candidates for flow covers\n"
                         : "Elapsed time = %.2f sec. (%.2f ticks) for %lld of %lld candidates for MIR cuts\n";
  for (int32_t r = 0; r < m && st == 0; ++r) {
    // Both totals are updated by the path call. A full budget inside the direction loop ends only
    // that loop, and this test then ends the row loop with st still 0.
    if (sp.added >= sp.cut_limit || sp.nz >= sp.nz_budget) break;
    const int32_t level = ctx->row_level != nullptr ? ctx->row_level[r] : 0;
    if (!(r >= mm || general_class(r)) || level >= kCckLocalLevel) continue;
    const int term = callback_check_termination(env);
    if (term != 0) {
      st = mipcck_stop_status(state, term);
      break;
    }
    st = mipbbusr_infocallback(env, sp.model, state, sp.node_lp, sp.thread, 0, double(r) / double(m), 110, 0, &last,
                               0);
    if (st != 0) break;
    if (display > 0 && zeit_ticks_interval_passed(env, &timer, 10000.0) != 0)
      message_printf(env, env_results_channel(env), line, zeit_elapsed(env, &timer), zeit_ticks_elapsed(env, &timer),
                     (long long)r, (long long)m);
    // Rows already marked or chosen as definitions may still start a path, but with an aggregation
    // limit of 0.
    const int32_t limit = (status[size_t(r)] == -2 || status[size_t(r)] == -3) ? 0 : sp.agg_limit;
    const char sense = ctx->row_sense[r];
    for (int dir = 0; dir < 2 && st == 0; ++dir) {
      // An L row is used as it stands and a G row only negated, so 2x >= 3 starts as -2x <= -3. An
      // equality is tried both ways.
      if ((dir == 0 && sense == 'G') || (dir == 1 && sense == 'L')) continue;
      // One buffer serves all rows and directions, so the previous start must be cleared before
      // the next row is added.
      mipcck_cutrow_clear(start);
      mipcck_cutrow_add_row(start, ctx, r, dir == 0 ? 1.0 : -1.0);
      st = mipcsmix_aggregate_path(env, state, ctx, sp.list, start, work, sp.mode, &mw, limit, r, &sp.added, &sp.nz);
      if (sp.added >= sp.cut_limit || sp.nz >= sp.nz_budget) break;
    }
  }
  // Reports completion after a full pass or a spent budget, but not after an error or a
  // termination request.
  if (st == 0) st = mipbbusr_infocallback(env, sp.model, state, sp.node_lp, sp.thread, 0, 1.0, 110, 0, &last, 1);
  mipcck_free_slot(env, &start);
  mipcck_free_slot(env, &work);
  detclock_charge(detmt_env_clock(env), ticks + uint64_t(m));
  return st;
}

}  // namespace

// Returns 0 on success, including a spent budget, 1004 for missing inputs and 1001 when memory
// runs out. The budget test comes first, so a limit below 1 succeeds even with null arguments.
int mipcsmix_separate(ZLVENV *env, ZLVLP *model, ZLVLP *node_lp, MipWorkerContext *worker, MipSearchState *state,
                      SeparationContext *ctx, int32_t cut_limit, int64_t nz_budget, int32_t mode, int32_t agg_limit,
                      int32_t col_copy, CutPool *pool, int32_t slot, CutList *list, int32_t thread,
                      int32_t *cuts_added, int64_t *nz_added) {
  Separation sp{env, model, node_lp, state, ctx, nullptr, cut_limit, nz_budget, mode, agg_limit, thread, 0, 0};
  // Reads the totals at the time of the call, so cuts added before a failure are still reported.
  auto finish = [&](int st) {
    if (cuts_added != nullptr) *cuts_added = sp.added;
    if (nz_added != nullptr) *nz_added = sp.nz;
    return st;
  };
  if (cut_limit < 1 || nz_budget < 1) return finish(0);
  if (env == nullptr || ctx == nullptr) return finish(1004);
  // A pool takes precedence; the caller's list is used only without one.
  sp.list = pool != nullptr ? mipcpool_cutlist(pool, slot) : list;
  if (sp.list == nullptr) return finish(1004);
  int st = 0;
  // Without both a state and a worker nothing is loaded, and the context must arrive filled. The
  // check below then rejects one without its arrays.
  if (state != nullptr && worker != nullptr) st = mipcck_load_context(env, ctx, model, node_lp, state, worker, col_copy);
  if (st != 0) return finish(st);
  if (ctx->x == nullptr || ctx->lb == nullptr || ctx->row_begin == nullptr || ctx->ctype == nullptr)
    return finish(1004);
  // The vectors in run report lack of memory by throwing; the handler turns that into a status
  // code.
  try {
    st = run(sp);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  return finish(st);
}

int mipcsmix_separate_round(ZLVENV *env, ZLVLP *lp, MipSearchState *state, ZLVLP *node, MipWorkerContext *worker,
                            void *sepctx, int32_t slot, int32_t worker_no, int at_root, int32_t each_limit,
                            int32_t agg_limit, int32_t col_copy, int32_t mode, int32_t *cut_budget,
                            int64_t *nz_budget) {
  if (node == nullptr || state == nullptr || cut_budget == nullptr || nz_budget == nullptr) return 0;
  // A negative setting switches its cut kind off.
  const int32_t on = (state->cuts.flowcovers >= 0 ? kMixFlowCovers : 0) | (state->cuts.mircuts >= 0 ? kMixRounding : 0);
  // Mode 0 asks for both kinds, and the mask removes those switched off: mode 0 with rounding off
  // leaves kMixFlowCovers alone. If both survive, m returns to 0, the form the separator receives
  // for both kinds. Nothing left means no work and status 0.
  int32_t m = (mode == 0 ? (kMixFlowCovers | kMixRounding) : mode) & on;
  if (m == 0) return 0;
  if (mode == 0 && m == (kMixFlowCovers | kMixRounding)) m = 0;
  // The smaller of the remaining budget and the per-call limit applies, so a spent budget makes
  // the separator return at once without cuts.
  const int32_t limit = *cut_budget < each_limit ? *cut_budget : each_limit;
  // The root works on the node LP's own rows; other nodes borrow the
  // model rows.
  const int64_t nz_limit = *nz_budget;
  return mipcck_with_context(env, lp, node, state, sepctx, at_root ? 1 : 0, cut_budget, nz_budget,
                             [&](SeparationContext *ctx, int32_t *added, int64_t *nz) {
                               // Cuts go to the state's pool at the given slot. The list argument
                               // is null, so a null pool ends in status 1004.
                               return mipcsmix_separate(env, lp, node, worker, state, ctx, limit, nz_limit, m,
                                                        agg_limit, col_copy, state->cutpool1, slot, nullptr,
                                                        worker_no, added, nz);
                             });
}
