// Requests of a generic callback that change the search: candidates
// rejected with rows that cut them off (globally or below their node),
// rejections without rows, and solutions posted from the relaxation
// context, on one thread and on deterministic teams.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "mip/miptest.h"
#include "zelvo/env/zlvparams.h"

namespace {

class CbRequestTest : public MipTest {
 protected:
  // A two-row knapsack in n binaries (maximise), coefficients from a fixed
  // linear congruential sequence; its root is fractional.
  void knapsack(int n, uint32_t seed = 11) {
    const size_t sn = size_t(n);
    std::vector<double> obj(sn), lb(sn, 0.0), ub(sn, 1.0), a(2 * sn);
    uint32_t x = seed;
    auto next = [&x]() {
      x = x * 1103515245u + 12345u;
      return int((x >> 16) % 61) + 20;
    };
    double s0 = 0, s1 = 0;
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = next();
      a[size_t(n + j)] = next();
      obj[size_t(j)] = a[size_t(j)] + a[size_t(n + j)] + next() % 17;
      s0 += a[size_t(j)];
      s1 += a[size_t(n + j)];
    }
    weights.assign(a.begin(), a.begin() + n);
    capacity = std::floor(s0 / 2) + 0.5;
    ASSERT_EQ(ZLVnewcols(handle, lp, n, obj.data(), lb.data(), ub.data(), std::string(sn, 'B').c_str(), nullptr), 0)
        << errors;
    std::vector<int> beg = {0, n}, ind(2 * sn);
    for (int j = 0; j < n; ++j) ind[size_t(j)] = ind[size_t(n + j)] = j;
    const double rhs[2] = {capacity, std::floor(s1 / 2) + 0.5};
    const char sense[2] = {'L', 'L'};
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 2, 2 * n, rhs, sense, beg.data(), ind.data(), a.data(), nullptr, nullptr), 0)
        << errors;
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPGAP, 0), 0);
    ASSERT_EQ(ZLVsetdblparam(handle, ZLV_PARAM_EPAGAP, 0), 0);
  }
  void addrow(const std::vector<int> &ind, const std::vector<double> &val, char sense, double rhs) {
    const int beg = 0;
    ASSERT_EQ(ZLVaddrows(handle, lp, 0, 1, int(ind.size()), &rhs, &sense, &beg, ind.data(), val.data(), nullptr,
                         nullptr),
              0)
        << errors;
  }
  int solve() {
    const int st = ZLVmipopt(handle, lp);
    return st != 0 ? -st : ZLVgetstat(handle, lp);
  }
  double objval() {
    double z = 0;
    EXPECT_EQ(ZLVgetobjval(handle, lp, &z), 0);
    return z;
  }
  std::vector<double> x() {
    std::vector<double> v(size_t(ZLVgetnumcols(handle, lp)));
    EXPECT_EQ(ZLVgetx(handle, lp, v.data(), 0, int(v.size()) - 1), 0);
    return v;
  }
  void fresh() {
    ZLVfreeprob(handle, &lp);
    int s = 0;
    lp = ZLVcreateprob(handle, &s, "mip");
  }
  std::vector<double> weights;
  double capacity = 0;
};

// The row that cuts off exactly one 0-1 point: the sum over its ones minus
// the sum over its zeros is at most (ones - 1).
struct NoGood {
  std::vector<int> ind;
  std::vector<double> val;
  double rhs = 0;
};
NoGood nogood(const std::vector<double> &p) {
  NoGood g;
  double ones = 0;
  for (size_t j = 0; j < p.size(); ++j) {
    g.ind.push_back(int(j));
    const bool one = p[j] > 0.5;
    g.val.push_back(one ? 1.0 : -1.0);
    ones += one ? 1 : 0;
  }
  g.rhs = ones - 1;
  return g;
}

// Called from several threads at once on teams: it keeps its own lock.
struct Rejector {
  std::mutex lock;
  int n = 0;
  int candidates = 0;
  int rejected = 0;
  int max_rejections = 1;
  bool local = false;
  bool with_rows = true;
  std::vector<std::vector<double>> cut_off;  // the points rejected
};

int reject_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *r = static_cast<Rejector *>(h);
  if (id != 32) return 0;
  std::lock_guard<std::mutex> hold(r->lock);
  ++r->candidates;
  if (r->rejected >= r->max_rejections) return 0;
  std::vector<double> p(static_cast<size_t>(r->n));
  double obj = 0;
  if (ZLVcallbackgetcandidatepoint(ctx, p.data(), 0, r->n - 1, &obj) != 0) return 1;
  ++r->rejected;
  r->cut_off.push_back(p);
  if (!r->with_rows) return ZLVcallbackrejectcandidate(ctx, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  const NoGood g = nogood(p);
  const char sense = 'L';
  const ZLVNNZ beg = 0;
  return r->local ? ZLVcallbackrejectcandidatelocal(ctx, 1, ZLVNNZ(g.ind.size()), &g.rhs, &sense, &beg,
                                                     g.ind.data(), g.val.data())
                  : ZLVcallbackrejectcandidate(ctx, 1, ZLVNNZ(g.ind.size()), &g.rhs, &sense, &beg, g.ind.data(),
                                               g.val.data());
}

// The first integral candidate is rejected with the row that cuts it off:
// the search goes on and ends at the optimum of the problem with that row.
TEST_F(CbRequestTest, RejectedCandidateIsCutOffAndTheSearchGoesOn) {
  for (bool local : {false, true}) {
    SCOPED_TRACE(local);
    fresh();
    knapsack(16);
    Rejector r;
    r.n = 16;
    r.local = local;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 32, reject_cb, &r), 0);
    ASSERT_EQ(solve(), 101) << errors;
    ASSERT_EQ(r.rejected, 1);
    EXPECT_GT(r.candidates, 1);
    const double z = objval();
    const std::vector<double> best = x();
    bool equal = true;
    for (size_t j = 0; j < best.size(); ++j) equal = equal && std::fabs(best[j] - r.cut_off[0][j]) < 0.5;
    EXPECT_FALSE(equal) << "the rejected point became the incumbent";
    // The same problem with the row of the rejection, solved plainly.
    const NoGood g = nogood(r.cut_off[0]);
    fresh();
    knapsack(16);
    addrow(g.ind, g.val, 'L', g.rhs);
    ASSERT_EQ(solve(), 101) << errors;
    // A local rejection holds only below its node: the result is at least
    // as good as the one with the row everywhere.
    if (!local) {
      EXPECT_NEAR(z, objval(), 1e-9 * (1 + std::fabs(z)));
    } else {
      EXPECT_GE(z, objval() - 1e-9);
    }
  }
}

// Rejections without rows: every candidate rejected leaves no incumbent,
// and the search still ends (the rejected nodes are branched until their
// columns are fixed).
TEST_F(CbRequestTest, RejectingEveryCandidateWithoutRowsEnds) {
  knapsack(8);
  Rejector r;
  r.n = 8;
  r.with_rows = false;
  r.max_rejections = 1 << 30;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 32, reject_cb, &r), 0);
  EXPECT_EQ(solve(), 103) << errors;
  EXPECT_GT(r.rejected, 0);
  EXPECT_EQ(r.rejected, r.candidates);
}

// A root LP that is integral at once still goes to the candidate callback:
// its rejection row cuts the root point off and the search ends at the
// optimum of the problem with that row. Without heuristics the root point
// is the first candidate (the feasibility sub-MIP before the root LP would
// offer another point first).
TEST_F(CbRequestTest, IntegralRootIsAskedToo) {
  // max 3 x0 + 2 x1, x0 + x1 <= 2 over binaries: the root LP is (1, 1).
  auto build = [this]() {
    const double obj[2] = {3, 2}, lb[2] = {0, 0}, ub[2] = {1, 1};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "BB", nullptr), 0) << errors;
    addrow({0, 1}, {1, 1}, 'L', 2);
    ASSERT_EQ(ZLVchgobjsen(handle, lp, -1), 0);
  };
  build();
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  Rejector r;
  r.n = 2;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 32, reject_cb, &r), 0);
  ASSERT_EQ(solve(), 101) << errors;
  ASSERT_EQ(r.rejected, 1);
  EXPECT_NEAR(r.cut_off[0][0], 1.0, 1e-9);
  EXPECT_NEAR(r.cut_off[0][1], 1.0, 1e-9);
  EXPECT_NEAR(objval(), 3.0, 1e-9);
}

struct Poster {
  int n = 0;
  std::vector<double> point;
  double objective = 0;
  int strategy = 0;
  int posts = 0;
  int status = 0;
};

int post_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *p = static_cast<Poster *>(h);
  if (id != 64 || p->posts > 0) return 0;
  ++p->posts;
  std::vector<int> ind(static_cast<size_t>(p->n));
  for (int j = 0; j < p->n; ++j) ind[size_t(j)] = j;
  p->status = ZLVcallbackpostheursoln(ctx, p->n, ind.data(), p->point.data(), p->objective, p->strategy);
  return 0;
}

// A solution posted from the relaxation context becomes the incumbent: with
// the search stopped after the first node it is the one reported; a post
// that violates a row is dropped.
TEST_F(CbRequestTest, PostedSolutionBecomesTheIncumbent) {
  const int n = 16;
  knapsack(n);
  ASSERT_EQ(solve(), 101) << errors;
  const double zopt = objval();
  const std::vector<double> opt = x();
  // Stopped after the first node, the search alone has not found it.
  fresh();
  knapsack(n);
  // Without the node heuristics, which would find it at the root.
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 1), 0);
  ASSERT_GT(solve(), 0) << errors;
  double z1 = 0;
  if (ZLVgetobjval(handle, lp, &z1) == 0) {
    EXPECT_LT(z1, zopt);
  }
  struct Case {
    const char *name;
    bool feasible;
    int strategy;
  };
  const Case cases[] = {{"complete", true, 0}, {"partial", true, 1}, {"violates a row", false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    knapsack(n);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 1), 0);
    Poster p;
    p.n = n;
    p.strategy = c.strategy;
    p.point = opt;
    if (!c.feasible) {
      // Every item in: far over both capacities, with a huge objective.
      std::fill(p.point.begin(), p.point.end(), 1.0);
    } else if (c.strategy == 1) {
      // The zeros of the optimum are left open; propagation over the
      // rows keeps them at their lower bound.
      for (int j = 0; j < n; ++j)
        if (opt[size_t(j)] < 0.5) p.point[size_t(j)] = std::nan("");
    }
    p.objective = 0;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 64, post_cb, &p), 0);
    const int stat = solve();
    ASSERT_GT(stat, 0) << errors;
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.posts, 1);
    double z = 0;
    const int has = ZLVgetobjval(handle, lp, &z);
    if (c.feasible) {
      ASSERT_EQ(has, 0) << stat;
      EXPECT_DOUBLE_EQ(z, zopt);
    } else if (has == 0) {
      // Whatever the first node found itself, never the posted point.
      EXPECT_LE(z, zopt + 1e-9);
    }
  }
}

// The candidate kind names where a candidate comes from: a MIP start
// (119), a solution posted by the callback (118), a heuristic's point
// (117), a node's (111).
struct KindSeen {
  std::mutex lock;
  std::set<int> kinds;
  int n = 0;
  std::vector<double> post;  // posted once from the relaxation context when set
  bool posted = false;
};

int kind_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) {
  auto *k = static_cast<KindSeen *>(h);
  std::lock_guard<std::mutex> hold(k->lock);
  if (id == 32) {
    int kind = -1;
    if (ZLVcallbackgetinfoint(ctx, ZLV_CALLBACKINFO_CANDIDATE_SOURCE, &kind) != 0) return 1;
    k->kinds.insert(kind);
  } else if (id == 64 && !k->post.empty() && !k->posted) {
    k->posted = true;
    std::vector<int> ind(static_cast<size_t>(k->n));
    for (int j = 0; j < k->n; ++j) ind[size_t(j)] = j;
    return ZLVcallbackpostheursoln(ctx, k->n, ind.data(), k->post.data(), 0.0, 0);
  }
  return 0;
}

TEST_F(CbRequestTest, CandidateKindsNameTheirSource) {
  const int n = 16;
  knapsack(n);
  ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(solve(), 101) << errors;
  const std::vector<double> opt = x();
  struct Case {
    const char *name;
    bool heuristics, start, post;
    int expected;
  };
  const Case cases[] = {{"node", false, false, false, 111},
                        {"heuristic", true, false, false, 117},
                        {"posted", false, false, true, 118},
                        {"MIP start", false, true, false, 119}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    knapsack(n);
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, 1), 0);
    // The node heuristics at every node, or none.
    ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, c.heuristics ? 1 : -1), 0);
    if (c.start) {
      std::vector<int> ind(static_cast<size_t>(n));
      for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
      const int beg = 0, effort = 1;
      ASSERT_EQ(ZLVaddmipstarts(handle, lp, 1, n, &beg, ind.data(), opt.data(), &effort, nullptr), 0) << errors;
    }
    KindSeen k;
    k.n = n;
    if (c.post) k.post = opt;
    ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 32 | (c.post ? 64 : 0), kind_cb, &k), 0);
    ASSERT_EQ(solve(), 101) << errors;
    std::string seen;
    for (int kind : k.kinds) seen += " " + std::to_string(kind);
    EXPECT_EQ(k.kinds.count(c.expected), 1u) << seen;
    // Without heuristics, starts or posts every candidate is a node's.
    if (c.expected == 111) {
      EXPECT_EQ(k.kinds, std::set<int>{111});
    }
  }
}

// A post into the presolved search of a problem with a quadratic row is
// carried into the search's columns (the row presolved as a cone) and
// becomes the incumbent.
TEST_F(CbRequestTest, PostedSolutionReachesAPresolvedQuadraticSearch) {
  const int n = 16;
  auto build = [&] {
    knapsack(n);
    // Two continuous columns on the unit disc, each worth 1 in the
    // objective: both at 1/sqrt(2) at the optimum.
    const double obj[2] = {1, 1}, lb[2] = {0, 0}, ub[2] = {1, 1};
    ASSERT_EQ(ZLVnewcols(handle, lp, 2, obj, lb, ub, "CC", nullptr), 0) << errors;
    const int q[2] = {n, n + 1};
    const double qv[2] = {1, 1};
    ASSERT_EQ(ZLVaddqconstr(handle, lp, 0, 2, 1.0, 'L', nullptr, nullptr, q, q, qv, nullptr), 0) << errors;
  };
  build();
  ASSERT_EQ(solve(), 101) << errors;
  const double zopt = objval();
  const std::vector<double> opt = x();
  fresh();
  build();
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_HEURFREQ, -1), 0);
  ASSERT_EQ(ZLVsetlongparam(handle, ZLV_PARAM_NODELIM, 1), 0);
  Poster p;
  p.n = n + 2;
  p.point = opt;
  ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 64, post_cb, &p), 0);
  ASSERT_GT(solve(), 0) << errors;
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.posts, 1);
  double z = 0;
  ASSERT_EQ(ZLVgetobjval(handle, lp, &z), 0);
  EXPECT_NEAR(z, zopt, 1e-6 * std::fabs(zopt));
}

// On deterministic teams the callback's rows (a constraint it enforces by
// rejection) and its posts give the same run twice and the optimum of the
// problem with that constraint.
TEST_F(CbRequestTest, DeterministicTeams) {
  const int n = 18;
  // The enforced constraint: at most 4 of the first 8 items.
  struct Enforcer {
    int n;
  };
  auto cb = [](ZLVCALLBACKCONTEXTptr ctx, ZLVLONG id, void *h) -> int {
    const int n = static_cast<Enforcer *>(h)->n;
    if (id == 32) {
      std::vector<double> p(static_cast<size_t>(n));
      double obj = 0;
      if (ZLVcallbackgetcandidatepoint(ctx, p.data(), 0, n - 1, &obj) != 0) return 1;
      double s = 0;
      for (int j = 0; j < 8; ++j) s += p[size_t(j)];
      if (s <= 4 + 1e-6) return 0;
      std::vector<int> ind = {0, 1, 2, 3, 4, 5, 6, 7};
      std::vector<double> val(8, 1.0);
      const double rhs = 4;
      const char sense = 'L';
      const ZLVNNZ beg = 0;
      return ZLVcallbackrejectcandidate(ctx, 1, 8, &rhs, &sense, &beg, ind.data(), val.data());
    }
    if (id == 64) {
      // The empty knapsack, posted at every relaxation.
      std::vector<int> ind(static_cast<size_t>(n));
      std::vector<double> zero(size_t(n), 0.0);
      for (int j = 0; j < n; ++j) ind[size_t(j)] = j;
      return ZLVcallbackpostheursoln(ctx, n, ind.data(), zero.data(), 0.0, 0);
    }
    return 0;
  };
  knapsack(n);
  addrow({0, 1, 2, 3, 4, 5, 6, 7}, std::vector<double>(8, 1.0), 'L', 4);
  ASSERT_EQ(solve(), 101) << errors;
  const double zref = objval();
  Enforcer e{n};
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    auto run = [&](double *z, int *nodes, std::vector<double> *v) {
      fresh();
      knapsack(n);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_THREADS, threads), 0);
      ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_PARALLELMODE, 1), 0);
      ASSERT_EQ(ZLVcallbacksetfunc(handle, lp, 32 | 64, cb, &e), 0);
      ASSERT_EQ(solve(), 101) << errors;
      *z = objval();
      *nodes = ZLVgetnodecnt(handle, lp);
      *v = x();
    };
    double za = 0, zb = 0;
    int na = 0, nb = 0;
    std::vector<double> xa, xb;
    run(&za, &na, &xa);
    run(&zb, &nb, &xb);
    // The reference comes from a team run, whose incumbent may sit a few
    // units in the last place away from the same optimum.
    EXPECT_NEAR(za, zref, 1e-9 * std::max(1.0, std::abs(zref)));
    EXPECT_EQ(std::memcmp(&za, &zb, sizeof za), 0);
    EXPECT_EQ(na, nb);
    EXPECT_EQ(xa, xb);
    double s = 0;
    for (int j = 0; j < 8; ++j) s += xa[size_t(j)];
    EXPECT_LE(s, 4 + 1e-6);
  }
}

}  // namespace
