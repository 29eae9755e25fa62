// Queries of the dual iteration used by the basis tools: the infeasibility
// and direction of a basic position, the leaving status and step bound a
// dual superbasic value gives, the BTRAN sampling rule, and limit statuses.
#include <cmath>

#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/simplex/dprice.h"
#include "zelvo/simplex/dualopt.h"
#include "zelvo/simplex/price_core.h"
#include "zelvo/simplex/superbas.h"

using namespace pricecore;

double dualopt_row_infeasibility(ZLVLP *lp, int32_t pos, int32_t *dir, double *amount) {
  *dir = 0;
  *amount = 0.0;
  const SolutionRecord *s = lp->solution;
  if (pos < 0 || s == nullptr || lp->lpdata == nullptr || pos >= lp->lpdata->rows) return 0.0;
  const double x = solution_basicval(s)[pos];
  const double l = basic_lower(s)[pos], u = basic_upper(s)[pos];
  const int32_t phase = lp->dual != nullptr && lp->dual->phase == 1 ? 1 : 2;
  if (phase == 1) {
    *amount = std::fabs(x);
    *dir = x < 0.0 ? 'I' : 'D';
    return *amount;
  }
  const int32_t p = superbas_list_find(&s->dlist, pos);
  if (p >= 0) {
    const double v = s->dlist.value[p];
    if (v >= 0.0) {
      *amount = std::fabs(l - x);
      *dir = l - x > 0.0 ? 'I' : 'D';
    } else {
      *amount = std::fabs(x - u);
      *dir = x - u > 0.0 ? 'D' : 'I';
    }
  } else if (x < l) {
    *amount = l - x;
    *dir = 'I';
  } else {
    *amount = x - u;
    *dir = 'D';
  }
  return *amount;
}

int32_t dualopt_dsb_state(ZLVLP *lp, int32_t pos, int dir, double *step_bound) {
  *step_bound = 1e75;
  int32_t stat = dir == 'I' ? 0 : 2;
  const SolutionRecord *s = lp->solution;
  if (s == nullptr || pos < 0 || pos >= lp->lpdata->rows) return stat;
  const int32_t p = superbas_list_find(&s->dlist, pos);
  if (p >= 0) {
    const double v = s->dlist.value[p];
    if (v >= 0.0) {
      stat = 0;
      if (dir == 'D') *step_bound = v;
    } else {
      stat = 2;
      if (dir == 'I') *step_bound = -v;
    }
  }
  // A slack leaves at its lower bound.
  if (solution_head(s)[pos] >= lp->lpdata->wcols) stat = 0;
  return stat;
}

int32_t dualopt_push_due(const ZLVLP *lp) {
  const DualSimplexWork *w = lp->dual;
  if (w == nullptr || w->weighted == nullptr || w->weighted->mode != 0) return 0;
  const LpData *d = lp->lpdata;
  if (d->structure_class == 2 || d->structure_class == 6) return 0;
  if (d->rows < 5000 || double(d->wcols) / double(d->rows) > 10.0) return 0;
  const int64_t it = lp->solution->lscalar[0];
  // Steepest edge every 23rd iteration, devex every 101st.
  return w->weighted->devex ? (it % 101 == 0) : (it % 23 == 0);
}

// The iterations that sample the costs of the automatic pricing choice are
// those on which a push would be due.
int32_t dualopt_sample_btran(ZLVLP *lp) { return dualopt_push_due(lp); }

int32_t dualopt_set_limit_status(ZLVLP *lp, int code) {
  if (code != 10 && code != 11 && code != 13 && code != 25) return code;
  lp->solstat = code;
  SolutionRecord *s = lp->solution;
  if (s != nullptr) {
    s->pfeas = 0;
    s->dfeas = lp->dual != nullptr && lp->dual->phase == 1 ? 0 : 1;
  }
  return 0;
}
