// Variable aggregation. The working model holds one record per objective,
// row and quadratic constraint with its terms in ordered maps, and per
// column the records where it occurs; the selection picks each equality's
// column by the fill its elimination causes.
#include "zelvo/model/uchange_link.h"
#include "zelvo/model/constraints_link.h"
#include "zelvo/model/gcagg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "zelvo/env/env.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/gcagg_link.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"

// Must point to a filled table before any entry point here runs: the code calls through it without
// a null check.
const GcaggLink *gcagg_link = nullptr;

namespace {

// Bounds of this magnitude or more count as infinite when the columns are classified.
constexpr double kInf = 1e20;
// Starting value of both searches for the cheapest candidate. The comparison is strict, so a
// candidate whose cost reaches it is never picked.
constexpr double kNoCost = 2.1e9;

// kSlack is a continuous column with one finite bound and a single linear occurrence, so its
// record can take over the bound. kExcluded columns are never eliminated. kAggregated is final,
// and terms of such columns are skipped wherever records are merged or written.
enum ColState : int32_t { kFree, kInteger, kSlack, kExcluded, kAggregated };
// A kUsed record has become a definition and is not written back. A kKept record may not define a
// column, but it still receives substitutions and is written back.
enum RecState : uint8_t { kActive = 0, kUsed = 1, kKept = 2 };

using Pair = std::pair<int32_t, int32_t>;

// One relation, sum of lin plus sum of quad against rhs. Quadratic keys are ordered pairs with
// first <= second and carry the whole coefficient of the product, so 3*x2*x5 is stored once under
// (2,5). In the objective record rhs collects the negated constant.
struct GcAggConstraint {
  std::map<int32_t, double> lin;
  std::map<Pair, double> quad;
  char sense = 'E';
  double rhs = 0.0, rng = 0.0;
  uint8_t state = kActive;
  // Index of the quadratic constraint in the problem that the record stems from, or -1. A record
  // without one takes it over from the record substituted into it, so messages can name a
  // constraint the user knows.
  int32_t origin = -1;
  std::string name;
};

// The reverse index of the records. It has to mirror their maps exactly, so terms are changed only
// through the add and remove methods of GcAggModel.
struct GcAggColumn {
  std::vector<int32_t> lin;           // records with a linear term, oldest first
  std::map<int32_t, int32_t> quad;    // record -> quadratic terms holding the column
  // Sum of the counts in quad. A square counts once, a mixed product once for each of its two
  // columns.
  int64_t nquad = 0;
  int32_t state = kFree;
};

// An indexed min-heap: inserting an index that is present moves it.
struct Heap {
  // Sorted by key and then by index, so equal keys pop in ascending index order and the
  // elimination sequence is deterministic.
  std::set<std::pair<double, int32_t>> order;
  std::map<int32_t, double> key;
  void insert(int32_t i, double k) {
    auto it = key.find(i);
    if (it != key.end()) order.erase({it->second, i});
    key[i] = k;
    order.insert({k, i});
  }
  bool empty() const { return order.empty(); }
  // Needs a non-empty heap; the callers test empty() first.
  int32_t pop() {
    const int32_t i = order.begin()->second;
    order.erase(order.begin());
    key.erase(i);
    return i;
  }
};

struct GcAggModel {
  ZLVENV *env;
  ZLVLP *lp;
  int32_t n = 0;
  std::vector<GcAggConstraint> recs;
  std::vector<GcAggColumn> cols;
  std::vector<double> lb, ub;
  std::vector<GcAggDefinition> defs;
  uint64_t work = 0;

  // Adds to an existing term or creates it, and registers the record with the column only on
  // creation. A term that cancels to 0.0 stays in the map and in the column's list, so it still
  // counts in the fill cost until it is removed.
  void add_lin(int32_t r, int32_t j, double v) {
    auto [it, fresh] = recs[r].lin.try_emplace(j, 0.0);
    it->second += v;
    if (fresh) cols[j].lin.push_back(r);
    ++work;
  }
  void remove_lin(int32_t r, int32_t j) {
    if (recs[r].lin.erase(j) == 0) return;
    auto &l = cols[j].lin;
    // The find always succeeds while the index mirrors the maps. Erasing in place keeps the
    // oldest-first order that gcagg_choose_row depends on for ties.
    l.erase(std::find(l.begin(), l.end(), r));
    work += l.size() + 1;
  }
  void add_quad(int32_t r, int32_t i, int32_t j, double v) {
    // Normalises the key, so (5,2) and (2,5) meet in the same term.
    if (j < i) std::swap(i, j);
    auto [it, fresh] = recs[r].quad.try_emplace(Pair{i, j}, 0.0);
    it->second += v;
    if (fresh) {
      ++cols[i].quad[r];
      ++cols[i].nquad;
      if (j != i) {
        ++cols[j].quad[r];
        ++cols[j].nquad;
      }
    }
    ++work;
  }
  // Undoes one registration by add_quad. The map entry goes away at zero, so the keys of quad are
  // exactly the records that still hold the column in a product.
  void drop_quad_ref(int32_t r, int32_t j) {
    auto it = cols[j].quad.find(r);
    if (it != cols[j].quad.end() && --it->second == 0) cols[j].quad.erase(it);
    --cols[j].nquad;
  }
  void remove_quad(int32_t r, Pair p) {
    if (recs[r].quad.erase(p) == 0) return;
    drop_quad_ref(r, p.first);
    if (p.second != p.first) drop_quad_ref(r, p.second);
    ++work;
  }
  // Fill estimate for eliminating column k through record r. A record with 3 linear terms and no
  // quadratic ones, with k in 4 linear lists, costs (2 - 1) * 3 = 3. A two-term linear row costs 0
  // and a one-term row can go negative. Products that contain k are not counted.
  double cost(int32_t r, int32_t k) const {
    return (double(recs[r].lin.size()) - 1 + double(recs[r].quad.size()) - 1) *
           (double(cols[k].lin.size()) - 1);
  }
  bool live(int32_t j) const { return cols[j].state != kAggregated; }
};

// The returned pointer may refer to buffer or to the record's own name, so it is valid only while
// both live.
const char *origin_name(const GcAggModel &m, int32_t r, char *buffer) {
  const int32_t q = m.recs[r].origin;
  if (q < 0) return m.recs[r].name.c_str();
  const char *name = gcagg_link->socpqry_qconstrname(m.lp, q, buffer);
  return name != nullptr ? name : "";
}

// Reports a quadratic equality for which no column can be solved, and gives the negative code that
// stops the whole run. The precision limit of 255 characters plus the quotes fits the 300-byte
// buffer.
int not_convex(GcAggModel &m, int32_t r) {
  char buffer[16], quoted[300];
  std::snprintf(quoted, sizeof quoted, "'%.255s'", origin_name(m, r, buffer));
  message_printf(m.env, env_error_channel(m.env), error_format(m.env, 5002), quoted);
  return -5002;
}

// ---- Build -------------------------------------------------------------------------------

int gcagg_build(GcAggModel &m) {
  ZLVLP *lp = m.lp;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, rows = d->rows;
  const int32_t nq = gcagg_link->socpqry_numqconstrs(m.env, lp);
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  m.n = n;
  m.cols.resize(size_t(n));
  // The only sizing of recs. The vector does not grow afterwards, so the references held during
  // substitutions stay valid.
  m.recs.resize(size_t(1) + size_t(rows) + size_t(nq));
  m.lb.assign(d->lb, d->lb + n);
  m.ub.assign(d->ub, d->ub + n);
  GcAggConstraint &obj = m.recs[0];
  obj.sense = 'O';
  obj.name = "obj";
  for (int32_t i = 0; i < rows; ++i) {
    GcAggConstraint &r = m.recs[size_t(i) + 1];
    r.sense = d->sense[i];
    r.rhs = d->rhs[i];
    r.rng = d->rngval != nullptr ? d->rngval[i] : 0.0;
    const char *nm = d->rownames != nullptr ? nameset_getname(d->rownames, i) : nullptr;
    if (nm != nullptr) {
      r.name = nm;
    } else {
      r.name = "c";
      r.name += std::to_string(i + 1);
    }
  }
  char buffer[16];
  for (int32_t q = 0; q < nq; ++q) {
    GcAggConstraint &r = m.recs[size_t(rows) + 1 + size_t(q)];
    const QConstr *c = lp->qcdata->records[q];
    r.sense = c->sense;
    r.rhs = c->rhs;
    r.origin = q;
    const char *nm = gcagg_link->socpqry_qconstrname(lp, q, buffer);
    r.name = nm != nullptr ? nm : "";
  }
  for (int32_t j = 0; j < n; ++j)
    if (std::fabs(d->obj[j]) > 1e-13) m.add_lin(0, j, d->obj[j] * sense);
  const QMatrix *Q = lp->qpdata != nullptr ? lp->qpdata->q : nullptr;
  if (Q != nullptr) {
    for (int32_t j = 0; j < n; ++j) {
      if (Q->diagonal) {
        // The objective is stored as half of x'Qx, so a diagonal entry of 4 becomes the
        // coefficient 2 of the square.
        if (Q->diag[j] != 0.0) m.add_quad(0, j, j, sense * Q->diag[j] / 2);
        continue;
      }
      for (int64_t p = Q->beg[j]; p < Q->beg[j] + Q->cnt[j]; ++p) {
        const int32_t i = Q->rowind[p];
        // Both triangles of Q are stored. The two halves of a mixed product add up to the full
        // entry, so one triangle is read and its value taken without halving.
        if (i < j) continue;
        m.add_quad(0, j, i, sense * (i == j ? Q->val[p] / 2 : Q->val[p]));
      }
    }
  }
  for (int32_t j = 0; j < n; ++j)
    for (int64_t p = d->matbeg[j]; p < d->matbeg[j] + d->matcnt[j]; ++p)
      if (d->matind[p] >= 0 && d->matind[p] < rows) m.add_lin(d->matind[p] + 1, j, d->matval[p]);
  for (int32_t q = 0; q < nq; ++q) {
    const QConstr *c = lp->qcdata->records[q];
    const int32_t r = rows + 1 + q;
    for (int32_t k = 0; k < c->lincnt; ++k) m.add_lin(r, c->linind[k], c->linval[k]);
    for (int64_t k = 0; k < c->quadcnt; ++k)
      m.add_quad(r, c->quadrow[k], c->quadcol[k], c->quadval[k]);
  }

  // Column states.
  if (lp->protected_vars != nullptr)
    for (int32_t k = 0; k < lp->protected_vars->count; ++k) {
      const int32_t j = lp->protected_vars->index[k];
      if (j >= 0 && j < n) m.cols[size_t(j)].state = kExcluded;
    }
  for (int32_t j = 0; j < n; ++j) {
    // The linear list includes the objective, so a column with one finite bound, a cost and a
    // single row has two occurrences and is excluded rather than a slack.
    GcAggColumn &c = m.cols[size_t(j)];
    if (c.state == kExcluded) continue;
    // A bound of magnitude 1e20 or more is infinite, whichever its sign.
    const bool lo = std::fabs(d->lb[j]) < kInf, up = std::fabs(d->ub[j]) < kInf;
    if (lo && up) c.state = kExcluded;
    else if (lo || up) c.state = c.lin.size() == 1 && c.nquad == 0 ? kSlack : kExcluded;
  }
  if (d->ctype != nullptr)
    for (int32_t j = 0; j < n; ++j) {
      GcAggColumn &c = m.cols[size_t(j)];
      if (c.state == kExcluded) continue;
      const char t = d->ctype[j];
      if (t == 'B' || t == 'I') c.state = kInteger;
      else if (t != 'C') c.state = kExcluded;
    }
  if (d->sos != nullptr)
    for (int64_t k = 0; k < d->sos->begins[d->sos->count]; ++k) {
      const int32_t j = d->sos->members[k];
      if (j >= 0 && j < n) m.cols[size_t(j)].state = kExcluded;
    }
  for (int32_t j = 0; j < n && d->gconstr != nullptr; ++j)
    if (constraints_link->mipbblin_col_refcount(m.env, lp, j) > 0) m.cols[size_t(j)].state = kExcluded;
  // So are the columns of the older indicator record.
  for (int32_t i = 0; d->indset != nullptr && i < d->indset->count; ++i)
    for (int32_t j : {d->indset->indcol[i], d->indset->lincol[i]})
      if (j >= 0 && j < n) m.cols[size_t(j)].state = kExcluded;
  return 0;
}

// ---- Choices -----------------------------------------------------------------------------

int32_t gcagg_choose_column(GcAggModel &m, int32_t r, double *coef) {
  const GcAggConstraint &rec = m.recs[size_t(r)];
  // A column that also occurs in a product of this record cannot be solved for linearly, so all of
  // these are ruled out.
  std::set<int32_t> marked;
  for (const auto &[p, v] : rec.quad) {
    marked.insert(p.first);
    marked.insert(p.second);
  }
  int32_t best = -1;
  double bestcost = kNoCost;
  for (const auto &[j, v] : rec.lin) {
    ++m.work;
    if (std::fabs(v) < 1e-10 || marked.count(j) != 0) continue;
    GcAggColumn &c = m.cols[size_t(j)];
    if (c.state == kSlack) {
      // A true slack wins at once, since eliminating it touches no other record.
      if (c.lin.size() == 1 && c.nquad == 0) {
        *coef = v;
        return j;
      }
      // Fill has given the column further occurrences, so its bound can no longer be moved onto
      // one record. The demotion is permanent.
      c.state = kExcluded;
      continue;
    }
    // A quadratic definition put into a product would give terms of degree three or four, so such
    // a record may only define a column that is in no product.
    if (c.state != kFree || (!rec.quad.empty() && c.nquad != 0)) continue;
    const double k = m.cost(r, j);
    if (k < bestcost) {
      bestcost = k;
      best = j;
      *coef = v;
    }
  }
  return best;
}

// The counterpart for a given column: picks the active equality that defines it. The list is
// walked newest first with a strict comparison, so on equal cost the most recently added record
// wins.
int32_t gcagg_choose_row(GcAggModel &m, int32_t k, double *coef) {
  const GcAggColumn &c = m.cols[size_t(k)];
  if (c.state != kFree && c.state != kInteger && c.state != kSlack) return -1;
  int32_t best = -1;
  double bestcost = kNoCost;
  for (auto it = c.lin.rbegin(); it != c.lin.rend(); ++it) {
    const int32_t r = *it;
    const GcAggConstraint &rec = m.recs[size_t(r)];
    const double v = rec.lin.at(k);
    ++m.work;
    if (std::fabs(v) < 1e-10 || rec.state != kActive || rec.sense != 'E') continue;
    if (c.state == kInteger) {
      // An integer column is eliminated only through a two-term linear row that keeps integrality.
      // 3x + 3y = 3 passes because both coefficients equal the right-hand side, giving x = 1 - y.
      // 2x - 2y = 0 passes as x = y. x + y = 2 is refused.
      if (!rec.quad.empty() || rec.lin.size() != 2) continue;
      const double t1 = rec.lin.begin()->second, t2 = std::next(rec.lin.begin())->second;
      const double b = rec.rhs;
      const bool ok = std::fabs(b) > 1e-10
                          ? std::fabs(t1 / b - 1) <= 1e-10 && std::fabs(t1 / b - t2 / b) <= 1e-10
                          : std::fabs(t1 + t2) <= 1e-10;
      if (!ok) continue;
    }
    const double cost = m.cost(r, k);
    if (cost < bestcost) {
      bestcost = cost;
      best = r;
      *coef = v;
    }
  }
  return best;
}

// ---- Elimination -------------------------------------------------------------------------

// Adds factor times each term of a list to record t. Terms of aggregated
// columns are left out; the eliminated column itself is aggregated before
// its substitutions, so its own term never comes back.
void gcagg_merge_linear(GcAggModel &m, const std::map<int32_t, double> &terms, int32_t t,
                        double factor) {
  for (const auto &[j, a] : terms)
    if (m.live(j)) m.add_lin(t, j, a * factor);
}

void gcagg_merge_quad(GcAggModel &m, const std::map<Pair, double> &terms, int32_t t,
                      double factor) {
  for (const auto &[p, b] : terms)
    if (m.live(p.first) && m.live(p.second)) m.add_quad(t, p.first, p.second, b * factor);
}

// Replaces x_k in record t by the equality s, where c is the coefficient of k in s. With s as x +
// 2y = 6 and t as 3x + y = 10, mult is -3, the right-hand side becomes 10 - 18 = -8 and y gets 1 -
// 6 = -5. A non-zero return aborts the run with the model half changed.
int gcagg_substitute(GcAggModel &m, int32_t k, int32_t s, int32_t t, Heap *heap, double c) {
  GcAggConstraint &T = m.recs[size_t(t)];
  if (T.origin == -1) T.origin = m.recs[size_t(s)].origin;
  // Copies: merging into t may touch maps of records shared with s only
  // through the columns, never s itself (s != t).
  const GcAggConstraint &S = m.recs[size_t(s)];
  const double e = S.rhs;
  // Read before any merging, since the check at the end concerns only records that turn quadratic
  // through this very substitution.
  const bool had_quad = !T.quad.empty();
  auto it = T.lin.find(k);
  if (it != T.lin.end()) {
    const double mult = -it->second / c;
    // The moved constant shifts the right-hand side only: a range value is
    // a width and keeps it.
    T.rhs += e * mult;
    m.remove_lin(t, k);
    gcagg_merge_linear(m, S.lin, t, mult);
    gcagg_merge_quad(m, S.quad, t, mult);
  }
  // Collected first because the loop below removes and adds terms of the same map, which would
  // upset an iteration over it.
  std::vector<std::pair<Pair, double>> hits;
  for (const auto &[p, q] : T.quad)
    if (p.first == k || p.second == k) hits.push_back({p, q});
  for (const auto &[p, q] : hits) {
    m.remove_quad(t, p);
    // A definition with products cannot go into another product without exceeding degree two.
    if (!S.quad.empty()) return -1;
    const double u = -q / c;
    if (p.first == p.second) {
      // q x_k^2 with x_k = (e - L)/c: q e^2/c^2 - 2 q e L/c^2 + q L^2/c^2.
      if (std::fabs(e) > 1e-13) {
        T.rhs += u * e * e / c;
        // Continuing with x + 2y = 6, a term x^2 gives u = -1. The right-hand side drops by 36, y
        // receives -24 and the loop below adds 4 to y^2, matching (6 - 2y)^2.
        gcagg_merge_linear(m, S.lin, t, 2 * u * e / c);
      }
      // The square (sum a_i x_i)^2 / c^2 enters with q = -u c, that is
      // with coefficient -a_i a_l u / c per ordered pair: the sign of the
      // exact expansion.
      for (const auto &[i, ai] : S.lin) {
        if (!m.live(i)) continue;
        // Runs over ordered pairs, so a mixed product is added twice under the same key and ends
        // up with its factor of two.
        for (const auto &[l, al] : S.lin)
          if (m.live(l)) m.add_quad(t, i, l, -ai * al * u / c);
      }
    } else {
      // q x_k x_j = (q e/c) x_j - (q/c) L x_j.
      const int32_t j = p.first == k ? p.second : p.first;
      if (std::fabs(e) > 1e-13) m.add_lin(t, j, -e * u);
      // When x_j itself occurs in the definition, i equals j and the product becomes a square.
      for (const auto &[i, ai] : S.lin)
        if (m.live(i)) m.add_quad(t, i, j, ai * u);
    }
  }
  // A record the caller keeps defines no column, also once it has become a
  // quadratic equality: it stays in the problem as a quadratic constraint.
  if (!had_quad && !T.quad.empty() && T.sense == 'E' && T.state == kActive) {
    double coef = 0;
    const int32_t col = gcagg_choose_column(m, t, &coef);
    if (col < 0) return not_convex(m, t);
    // With a null heap the record is only checked for a usable column. In the objective step that
    // is enough, because gcagg_select scans for quadratic equalities afterwards and finds it
    // there.
    if (heap != nullptr) heap->insert(t, m.cols[size_t(col)].state == kSlack ? 0.0 : m.cost(t, col));
  }
  return 0;
}

// Removes column k by way of record r, whose coefficient of k is c, and records the definition.
// The definition names columns still live now, and a later elimination may remove them. Values
// therefore have to be recovered from the last definition back to the first.
int gcagg_eliminate(GcAggModel &m, int32_t r, int32_t k, Heap *heap, double c) {
  GcAggConstraint &R = m.recs[size_t(r)];
  // The definition x_k = (rhs - sum a x - sum b x x)/c from the record as it
  // stands, before a slack record is rewritten.
  GcAggDefinition def;
  def.column = k;
  def.constant = R.rhs / c;
  for (const auto &[j, a] : R.lin)
    if (j != k && m.live(j)) {
      def.lin_col.push_back(j);
      def.lin_val.push_back(a / c);
    }
  for (const auto &[p, b] : R.quad)
    if (m.live(p.first) && m.live(p.second)) {
      def.quad_first.push_back(p.first);
      def.quad_second.push_back(p.second);
      def.quad_val.push_back(b / c);
    }
  GcAggColumn &K = m.cols[size_t(k)];
  // The record stays and takes over the slack's bound. 2x + 4y = 10 with x >= 1 is divided by 2 to
  // x + 2y = 5, which leaves 2y <= 4. With only an upper bound the sense is G instead. The slack's
  // own term stays in the map and is filtered out by live().
  if (K.state == kSlack) {
    for (auto &[j, a] : R.lin) a /= c;
    for (auto &[p, b] : R.quad) b /= c;
    R.rhs /= c;
    if (m.lb[size_t(k)] > -kInf) {
      R.sense = 'L';
      R.rhs -= m.lb[size_t(k)];
    } else {
      R.sense = 'G';
      R.rhs -= m.ub[size_t(k)];
    }
    K.state = kAggregated;
  } else {
    R.state = kUsed;
    K.state = kAggregated;
    // The linear occurrences newest first, then the quadratic ones.
    std::vector<int32_t> targets(K.lin.rbegin(), K.lin.rend());
    for (const auto &[t, cnt] : K.quad) targets.push_back(t);
    std::set<int32_t> done;
    for (int32_t t : targets) {
      // One call handles both the linear and the quadratic terms of a record, so a record found in
      // both lists is visited once. Used records are skipped since their definitions are already
      // saved.
      if (t == r || m.recs[size_t(t)].state == kUsed || !done.insert(t).second) continue;
      const int s = gcagg_substitute(m, k, r, t, heap, c);
      if (s != 0) return s;
    }
  }
  m.defs.push_back(std::move(def));
  return 0;
}

// Two phases share one heap, which is empty in between. The first holds record indices and clears
// all active quadratic equalities, regardless of the range. The second holds column indices from
// begin up to end.
int gcagg_select(GcAggModel &m, int32_t begin, int32_t end) {
  Heap heap;
  double coef = 0;
  for (int32_t r = 0; r < int32_t(m.recs.size()); ++r) {
    const GcAggConstraint &rec = m.recs[size_t(r)];
    if (rec.quad.empty() || rec.state != kActive || rec.sense != 'E') continue;
    const int32_t k = gcagg_choose_column(m, r, &coef);
    if (k < 0) return not_convex(m, r);
    heap.insert(r, m.cols[size_t(k)].state == kSlack ? 0.0 : m.cost(r, k));
  }
  while (!heap.empty()) {
    const int32_t r = heap.pop();
    // Chosen afresh, since eliminations after the insertion may have changed the terms, the costs
    // and the column states. The key only determined the order.
    const int32_t k = gcagg_choose_column(m, r, &coef);
    if (k < 0) return not_convex(m, r);
    const int s = gcagg_eliminate(m, r, k, &heap, coef);
    if (s != 0) return s;
  }
  for (int32_t k = begin; k < end; ++k) {
    const int32_t st = m.cols[size_t(k)].state;
    if (st == kExcluded || st == kAggregated) continue;
    const int32_t r = gcagg_choose_row(m, k, &coef);
    if (r >= 0) heap.insert(k, st == kSlack ? 0.0 : m.cost(r, k));
  }
  while (!heap.empty()) {
    const int32_t k = heap.pop();
    const int32_t r = gcagg_choose_row(m, k, &coef);
    // Earlier eliminations may have used up the last suitable row; the column then simply stays.
    if (r < 0) continue;
    const int s = gcagg_eliminate(m, r, k, nullptr, coef);
    if (s != 0) return s;
  }
  return 0;
}

// ---- Write-back --------------------------------------------------------------------------

int gcagg_write_back(GcAggModel &m, ZLVLP *p) {
  ZLVENV *env = m.env;
  LpData *d = p->lpdata;
  const int32_t n = m.n;
  const double sense = d->objsen < 0 ? -1.0 : 1.0;
  // At least one element long, so that data() can be passed on even without columns.
  std::vector<int32_t> all(size_t(n > 0 ? n : 1));
  std::vector<double> zero(size_t(n > 0 ? n : 1), 0.0);
  for (int32_t j = 0; j < n; ++j) all[size_t(j)] = j;
  int s = n > 0 ? uchange_chgobj(env, p, n, all.data(), zero.data()) : 0;
  std::vector<int64_t> qbeg(size_t(n) + 1, 0);
  std::vector<int32_t> qcnt(size_t(n > 0 ? n : 1), 0);
  if (s == 0 && p->qpdata != nullptr)
    s = uchange_link->qpload_copyquad(env, p, qbeg.data(), qcnt.data(), nullptr, nullptr);
  if (s == 0 && d->rows > 0) s = uchange_delrows(env, p, 0, d->rows - 1);
  const int32_t nq = gcagg_link->socpqry_numqconstrs(env, p);
  if (s == 0 && nq > 0) s = gcagg_link->socpload_delqconstrs(env, p, 0, nq - 1);
  for (size_t r = 0; r < m.recs.size() && s == 0; ++r) {
    const GcAggConstraint &rec = m.recs[r];
    if (rec.state == kUsed) continue;
    std::vector<int32_t> li, qr, qc;
    std::vector<double> lv, qv;
    for (const auto &[j, a] : rec.lin)
      if (m.live(j)) {
        li.push_back(j);
        lv.push_back(a);
      }
    for (const auto &[pr, b] : rec.quad)
      if (m.live(pr.first) && m.live(pr.second)) {
        qr.push_back(pr.first);
        qc.push_back(pr.second);
        qv.push_back(b);
      }
    if (r == 0) {
      // Undoes the sign applied in gcagg_build, so a maximisation gets its own coefficients back.
      for (double &v : lv) v *= sense;
      if (!li.empty()) s = uchange_chgobj(env, p, int32_t(li.size()), li.data(), lv.data());
      if (s == 0 && !qv.empty()) {
        // Q column-wise, both triangles: 2 sense b on the diagonal.
        std::vector<std::vector<std::pair<int32_t, double>>> byc(static_cast<size_t>(n));
        for (size_t t = 0; t < qv.size(); ++t) {
          if (qr[t] == qc[t]) {
            // Reverses the halving done when the model was read: a coefficient of 2 becomes a
            // diagonal entry of 4.
            byc[size_t(qr[t])].push_back({qr[t], 2 * sense * qv[t]});
          } else {
            byc[size_t(qc[t])].push_back({qr[t], sense * qv[t]});
            byc[size_t(qr[t])].push_back({qc[t], sense * qv[t]});
          }
        }
        std::vector<int32_t> ind;
        std::vector<double> val;
        for (int32_t j = 0; j < n; ++j) {
          std::sort(byc[size_t(j)].begin(), byc[size_t(j)].end());
          qbeg[size_t(j)] = int64_t(ind.size());
          qcnt[size_t(j)] = int32_t(byc[size_t(j)].size());
          for (const auto &[i, v] : byc[size_t(j)]) {
            ind.push_back(i);
            val.push_back(v);
          }
        }
        ind.push_back(0);
        val.push_back(0);
        // Has to precede the extra column added below, since qbeg and qcnt describe exactly n
        // columns.
        s = uchange_link->qpload_copyquad(env, p, qbeg.data(), qcnt.data(), ind.data(), val.data());
      }
      if (s == 0 && std::fabs(rec.rhs) > 1e-10) {
        // A column fixed at 1 carries the constant the objective received.
        const double cost = -rec.rhs * sense, one = 1.0;
        const int64_t beg0 = 0;
        s = uchange_addcols(env, p, 1, 0, &cost, &beg0, nullptr, nullptr, &one, &one, nullptr);
      }
      continue;
    }
    const char *name = rec.name.c_str();
    // The surviving terms decide the kind of constraint, not where the record came from: a row may
    // return as a quadratic constraint and the other way round.
    if (!qv.empty()) {
      auto add = [&](char sn, double rhs, const char *nm) {
        return gcagg_link->socpload_addqconstr(env, p, int32_t(li.size()), int64_t(qv.size()), rhs,
                                               sn, li.data(), lv.data(), qr.data(), qc.data(),
                                               qv.data(), nm);
      };
      if (rec.sense == 'R') {
        // A range becomes two constraints. A right-hand side of 10 with range -4 gives G 6 and L
        // 10. Only the first carries the name, so it does not occur twice.
        s = add('G', std::min(rec.rhs, rec.rhs + rec.rng), name);
        if (s == 0) s = add('L', std::max(rec.rhs, rec.rhs + rec.rng), nullptr);
      } else {
        s = add(rec.sense, rec.rhs, name);
      }
      continue;
    }
    const int64_t beg0 = 0;
    const char *names[1] = {name};
    // Padding that keeps data() usable for an empty row; the count passed below leaves it out. A
    // row without terms is still written, so a contradiction such as 0 = 5 is not lost.
    li.push_back(0);
    lv.push_back(0);
    s = uchange_addrows(env, p, 0, 1, int64_t(li.size()) - 1, &rec.rhs, &rec.sense, &beg0,
                        li.data(), lv.data(), nullptr, names);
    if (s == 0 && rec.sense == 'R') {
      // The new row may still wait in the change cache: count it in.
      const int32_t i = query_numrows(env, p) - 1;
      s = uchange_chgrngval(env, p, 1, &i, &rec.rng);
    }
  }
  // Every aggregated column fixed at 0, in one change.
  std::vector<int32_t> fixed;
  for (int32_t j = 0; j < n; ++j)
    if (!m.live(j)) fixed.push_back(j);
  // These columns no longer occur in the constraints or the objective. The 0 is a placeholder, and
  // their real values come from the definitions.
  if (s == 0 && !fixed.empty()) {
    const std::vector<char> both(fixed.size(), 'B');
    s = uchange_chgbds(env, p, int32_t(fixed.size()), fixed.data(), both.data(), zero.data());
  }
  detmt_charge(env, m.work);
  return s;
}

}  // namespace

// Computes the eliminated column from the others, so x must already hold every column on the
// right-hand side. With constant 6, coefficient 2 and y = 1 the result is 4.
int gcagg_def_evaluate(ZLVENV *, void *definition, double *x, int) {
  const GcAggDefinition &d = *static_cast<const GcAggDefinition *>(definition);
  double v = d.constant;
  for (size_t k = 0; k < d.lin_col.size(); ++k) v -= d.lin_val[k] * x[d.lin_col[k]];
  for (size_t k = 0; k < d.quad_val.size(); ++k)
    v -= d.quad_val[k] * x[d.quad_first[k]] * x[d.quad_second[k]];
  x[d.column] = v;
  return 0;
}

namespace {

// The objective c_t x_t held by the first quadratic record: x_t is defined
// by that record, taken as an equality, and substituted into the objective.
int objective_out_of_qconstr(GcAggModel &m) {
  const GcAggConstraint &obj = m.recs[0];
  if (obj.lin.empty()) return 0;
  const int32_t t = obj.lin.begin()->first;
  const double ct = obj.lin.begin()->second;
  size_t r = 1;
  while (r < m.recs.size() && m.recs[r].quad.empty()) ++r;
  if (r == m.recs.size()) return 0;
  GcAggConstraint &R = m.recs[r];
  // The sign for which minimising drives x_t against the record. For min t with x^2 - t <= 0, ct
  // is 1 and the record must hold t with -1, so the constraint is tight at an optimum and may be
  // read as an equality.
  const double c = R.sense == 'G' ? ct : -ct;
  auto it = R.lin.find(t);
  // The caller's test guarantees t sits in the record with this coefficient.
  if (it == R.lin.end() || std::fabs(it->second - c) > 1e-9 * std::max(1.0, std::fabs(c))) return 0;
  R.sense = 'E';
  // The column leaves through the record, not as a slack of it.
  if (m.cols[size_t(t)].state == kSlack) m.cols[size_t(t)].state = kFree;
  return gcagg_eliminate(m, int32_t(r), t, nullptr, c);
}

// Builds the model, runs the objective step when asked and the selection,
// and rebuilds the problem from the model into a copy that takes its place
// on success, so a rewrite that fails half-way leaves the problem as it
// was. The problem's reformulation records stay with it.
int run_model(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, const char *rowflags,
              int objective_mode, std::vector<GcAggDefinition> *defs) {
  // Pending changes first: the model is read from the problem's own data.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  GcAggModel m;
  m.env = env;
  m.lp = lp;
  s = gcagg_build(m);
  const int32_t rows = lp->lpdata->rows;
  // A flagged row is never used as a definition, yet substitutions still alter its terms.
  for (int32_t i = 0; rowflags != nullptr && i < rows; ++i)
    if (rowflags[i] != 0) m.recs[size_t(i) + 1].state = kKept;
  if (begin < 0) begin = 0;
  if (end > m.n) end = m.n;
  if (s == 0 && objective_mode != 0) s = objective_out_of_qconstr(m);
  // An end before begin gives an empty range; the quadratic equalities are handled even then.
  if (s == 0) s = gcagg_select(m, begin, end < begin ? begin : end);
  if (s != 0) return s;
  ZLVLP *copy = load_cloneprob(env, lp, &s);
  // A missing copy without a status is reported as out of memory.
  if (copy == nullptr) return s != 0 ? s : 1001;
  if (s == 0) s = gcagg_write_back(m, copy);
  if (s == 0) {
    load_keep_caller_settings(copy, lp);
    load_update_probtype(copy);
    ReformulationRecord *head = lp->attach_head, *tail = lp->attach_tail;
    // Unhooked before the swap and restored after it, so the list does not end up in the copy that
    // is freed just below on success and failure alike.
    lp->attach_head = lp->attach_tail = nullptr;
    load_swap_problems(env, lp, copy);
    lp->attach_head = head;
    lp->attach_tail = tail;
  }
  load_freeprob(env, &copy);
  if (s == 0 && defs != nullptr) *defs = std::move(m.defs);
  return s;
}

// The model's containers take their memory from the heap: running out of
// it is 1001, with the problem as it was (the rewrite goes into a copy).
int run(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, const char *rowflags,
        int objective_mode, std::vector<GcAggDefinition> *defs) {
  try {
    return run_model(env, lp, begin, end, rowflags, objective_mode, defs);
  } catch (const std::bad_alloc &) {
    return 1001;
  }
}

int gcagg_def_extend(ZLVENV *, void *, double *, int32_t *) { return 0; }

void gcagg_def_free(ZLVENV *, void **data) {
  delete static_cast<GcAggDefinition *>(*data);
  *data = nullptr;
}

// Static lifetime matters, since gcagg_presolve hands out the address of this table with each
// definition.
const GcReformOps kDefinitionOps = {gcagg_def_extend, gcagg_def_evaluate, gcagg_def_free};

}  // namespace

int gcagg_aggregate(ZLVENV *env, ZLVLP *lp, int32_t begin, int32_t end, const char *rowflags,
                    std::vector<GcAggDefinition> *defs) {
  return run(env, lp, begin, end, rowflags, 0, defs);
}

// True only for a quadratic problem that has at least one quadratic equality and has not been
// marked by gcagg_presolve, which stops a second pass.
bool gcagg_applies(ZLVENV *, const ZLVLP *lp) {
  if (lp == nullptr || (lp->mode_word & GCAGG_MARK_AGGREGATED) != 0) return false;
  if (!ouris_is_qp(lp) && !ouris_is_qcp(lp)) return false;
  const QConstrBlock *b = lp->qcdata;
  for (int32_t q = 0; b != nullptr && q < b->count; ++q)
    if (b->records[q]->sense == 'E') return true;
  return false;
}

int gcagg_presolve(ZLVENV *env, ZLVLP *lp, int objective_mode) {
  if (load_is_multiobj(lp)) return 0;
  const int32_t n = lp->lpdata->cols;
  std::vector<GcAggDefinition> defs;
  // The range n to n is empty, so only quadratic equalities, and on request the objective step,
  // eliminate columns.
  int s = run(env, lp, n, n, nullptr, objective_mode, &defs);
  if (s != 0) return s;
  // Set as soon as the problem has been rewritten, so it holds even if attaching a definition
  // fails below.
  lp->mode_word |= GCAGG_MARK_AGGREGATED;
  for (GcAggDefinition &d : defs) {
    auto *rec = new (std::nothrow) GcAggDefinition(std::move(d));
    if (rec == nullptr) return 1001;
    s = constraints_link->mipbblin_list_append(env, lp, &kDefinitionOps, rec);
    if (s != 0) {
      // Ownership passes to the list only when the append succeeds.
      delete rec;
      return s;
    }
  }
  return 0;
}

// Aggregation on request, over a caller's column range and with protected rows. Pending changes
// are flushed and scaling is undone before the model is read. No definitions are kept, and the
// attachments are freed on both sides of the run.
int gcagg_aggregatevars(ZLVENV *env, ZLVLP *lp, int begin, int end, const char *rowflags) {
  gcagg_link->preutil_free_attachments(env, lp);
  int s = cache_flush(env, lp, 1);
  if (s == 0) s = load_unscale(env, lp);
  if (s == 0) s = gcagg_aggregate(env, lp, begin, end, rowflags, nullptr);
  gcagg_link->preutil_free_attachments(env, lp);
  // Cleared on failure as well. This also removes the aggregated mark, so gcagg_applies can accept
  // the problem again.
  lp->mode_word = 0;
  return s;
}
