/*
 * Turns a seed and a shape into a small problem, loads it into the solver and finds its optimum
 * without ZLVmipopt, so that tests can compare the two. generate() fills a Problem, load() passes
 * it to the solver, and objective() and violation() evaluate points directly on its data.
 * enumerate() judges assignments with those two, while mipopt() and the expect functions run or
 * check the solver's own answer. Generated problems hold their integer columns before the
 * continuous ones.
 */
#include "miqpgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace miqpgen {

// One Lcg stream feeds every draw, so seed and shape fix the problem, and adding, removing or
// reordering a draw shifts those that follow.
Problem generate(uint64_t seed, const Shape &shape) {
  Lcg r(seed);
  Problem p;
  const int n = shape.nint + shape.ncont;
  p.obj.resize(size_t(n));
  p.lb.resize(size_t(n));
  p.ub.resize(size_t(n));
  for (int j = 0; j < n; ++j) {
    const bool integer = j < shape.nint;
    p.ctype += integer ? (shape.binary ? 'B' : 'I') : 'C';
    p.lb[size_t(j)] = integer && shape.binary ? 0 : (integer ? -2 : -3);
    p.ub[size_t(j)] = integer && shape.binary ? 1 : 3;
    p.obj[size_t(j)] = r.range(-6, 6);
  }
  p.q.assign(size_t(n) * size_t(n), 0.0);
  if (shape.convex) {
    // Q = B'B + I with B a small integer matrix.
    const int k = std::max(2, n / 2);
    std::vector<double> b(size_t(k) * size_t(n));
    for (double &v : b) v = r.range(-2, 2);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = i == j ? 1.0 : 0.0;
        // Row t of B starts at t * n. x'Qx equals |Bx|^2 + |x|^2, so Q is positive definite even
        // when B has dependent columns.
        for (int t = 0; t < k; ++t) s += b[size_t(t * n + i)] * b[size_t(t * n + j)];
        p.q[size_t(j * n + i)] = s;
      }
  } else {
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) {
        const double v = (r.next() % 3 == 0) ? r.range(-4, 4) : 0.0;
        p.q[size_t(j * n + i)] = v;
        p.q[size_t(i * n + j)] = v;
      }
    // Keep the continuous block convex so that each assignment's
    // continuous problem has a unique optimum to compare with.
    for (int i = shape.nint; i < n; ++i) {
      // With the factor 1/2 of the objective, a diagonal of 2 contributes x_i^2. Products of an
      // integer and a continuous column stay, but become linear once enumerate() fixes the
      // integers.
      for (int j = shape.nint; j < n; ++j) p.q[size_t(j * n + i)] = i == j ? 2.0 : 0.0;
    }
  }
  for (int i = 0; i < shape.rows; ++i) {
    std::vector<double> a(static_cast<size_t>(n));
    double act = 0;
    for (int j = 0; j < n; ++j) {
      a[size_t(j)] = (r.next() % 2 == 0) ? r.range(-3, 4) : 0.0;
      act += std::fabs(a[size_t(j)]);
    }
    p.a.push_back(a);
    p.sense += i % 3 == 2 ? 'G' : 'L';
    // The origin lies within all generated bounds and meets both kinds of row: coefficients 4, -3,
    // 0, 1 give act = 8, hence a right side of 2 for 'L' or -2 for 'G'.
    p.rhs.push_back(i % 3 == 2 ? -std::floor(act / 3) : std::floor(act / 3));
  }
  for (int i = 0; i < shape.qrows; ++i) {
    QRow q;
    double c = 0;
    // sum_j (x_j - m_j)^2 <= rad  written as  sum x_j^2 - 2 m_j x_j <= rad - sum m_j^2
    for (int j = 0; j < n; ++j) {
      // Column 0 uses up a draw too but is kept whatever it says, so the row has at least one
      // square.
      if (r.next() % 2 == 0 && j != 0) continue;
      const double m = shape.binary && j < shape.nint ? 0.5 * r.range(0, 2) : r.range(-1, 1);
      q.qi.push_back(j);
      q.qj.push_back(j);
      q.qv.push_back(1.0);
      if (m != 0) {
        q.lind.push_back(j);
        q.lval.push_back(-2 * m);
      }
      c += m * m;
    }
    // The radius is never a sum of the integer terms' values (multiples of
    // 1/4), so that each assignment's ball is empty or has an interior.
    const double rad = 1.3 + double(r.range(0, int(q.qi.size())));
    // For centres 1 and 0, c is 1; a rad of 2.3 then gives x0^2 - 2 x0 + x1^2 <= 1.3.
    q.rhs = rad - c;
    p.qrows.push_back(q);
  }
  return p;
}

// Stops at the first failing call and returns its code; lp still belongs to the caller. The dense
// rows are regrouped by column, where beg[j] + cnt[j] is the start of column j + 1.
int load(ZLVCENVptr env, ZLVLPptr lp, const Problem &p) {
  const int n = p.cols(), m = int(p.a.size());
  std::vector<int> beg, cnt, ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg.push_back(int(ind.size()));
    for (int i = 0; i < m; ++i)
      if (p.a[size_t(i)][size_t(j)] != 0) {
        ind.push_back(i);
        val.push_back(p.a[size_t(i)][size_t(j)]);
      }
    cnt.push_back(int(ind.size()) - beg.back());
  }
  std::string sense = p.sense;
  // The matrix arrays are passed even when empty: rows whose generated
  // coefficients are all zero still load.
  ind.push_back(0);
  val.push_back(0.0);
  int st = ZLVcopylp(env, lp, n, m, p.objsen, p.obj.data(), m ? p.rhs.data() : nullptr, m ? sense.data() : nullptr,
                     beg.data(), cnt.data(), ind.data(), val.data(), p.lb.data(), p.ub.data(), nullptr);
  if (st != 0) return st;
  std::vector<ZLVNNZ> qbeg;
  std::vector<int> qcnt, qind;
  std::vector<double> qval;
  for (int j = 0; j < n; ++j) {
    qbeg.push_back(ZLVNNZ(qind.size()));
    for (int i = 0; i < n; ++i)
      if (p.q[size_t(j * n + i)] != 0) {
        qind.push_back(i);
        qval.push_back(p.q[size_t(j * n + i)]);
      }
    qcnt.push_back(int(qind.size() - size_t(qbeg.back())));
  }
  if (!qind.empty()) {
    st = ZLVcopyquad(env, lp, qbeg.data(), qcnt.data(), qind.data(), qval.data());
    if (st != 0) return st;
  }
  for (const QRow &q : p.qrows) {
    st = ZLVaddqconstr(env, lp, int(q.lind.size()), ZLVNNZ(q.qi.size()), q.rhs, 'L',
                       q.lind.empty() ? nullptr : q.lind.data(), q.lval.empty() ? nullptr : q.lval.data(), q.qi.data(),
                       q.qj.data(), q.qv.data(), nullptr);
    if (st != 0) return st;
  }
  return ZLVcopyctype(env, lp, p.ctype.data());
}

double objective(const Problem &p, const std::vector<double> &x) {
  const int n = p.cols();
  double z = 0;
  for (int j = 0; j < n; ++j) {
    z += p.obj[size_t(j)] * x[size_t(j)];
    // The sum visits each off-diagonal pair twice, which the factor 1/2 undoes: q01 = q10 = 3 at x
    // = (1, 2) adds 0.5 * (6 + 6) = 6.
    for (int i = 0; i < n; ++i) z += 0.5 * x[size_t(i)] * p.q[size_t(j * n + i)] * x[size_t(j)];
  }
  return z;
}

double violation(const Problem &p, const std::vector<double> &x, double inttol) {
  const int n = p.cols();
  double v = 0;
  for (int j = 0; j < n; ++j) {
    v = std::max(v, p.lb[size_t(j)] - x[size_t(j)]);
    v = std::max(v, x[size_t(j)] - p.ub[size_t(j)]);
    if (p.ctype[size_t(j)] != 'C') v = std::max(v, std::fabs(x[size_t(j)] - std::round(x[size_t(j)])) - inttol);
  }
  for (size_t i = 0; i < p.a.size(); ++i) {
    double act = 0;
    for (int j = 0; j < n; ++j) act += p.a[i][size_t(j)] * x[size_t(j)];
    v = std::max(v, p.sense[i] == 'L' ? act - p.rhs[i] : p.rhs[i] - act);
  }
  for (const QRow &q : p.qrows) {
    double act = 0;
    for (size_t k = 0; k < q.lind.size(); ++k) act += q.lval[k] * x[size_t(q.lind[k])];
    for (size_t k = 0; k < q.qi.size(); ++k) act += q.qv[k] * x[size_t(q.qi[k])] * x[size_t(q.qj[k])];
    v = std::max(v, act - q.rhs);
  }
  return v;
}

// The passes multiply with the integer ranges: six columns in [-2, 3] mean 6^6 = 46656. Without
// integer columns the loop runs once. Integer columns need whole-number bounds, as values start at
// lb and step by 1.
Result enumerate(ZLVCENVptr env, const Problem &p) {
  const int n = p.cols();
  std::vector<int> ints;
  for (int j = 0; j < n; ++j)
    if (p.ctype[size_t(j)] != 'C') ints.push_back(j);
  const bool cont = int(ints.size()) < n;
  Result best;
  std::vector<double> x(size_t(n), 0.0);
  for (int j : ints) x[size_t(j)] = p.lb[size_t(j)];
  ZLVLPptr copy = nullptr;
  if (cont) {
    int st = 0;
    copy = ZLVcreateprob(const_cast<ZLVENVptr>(env), &st, "enum");
    Problem c = p;
    for (char &t : c.ctype) t = 'C';
    // A copy that does not load would make every assignment look
    // infeasible.
    const int loaded = load(env, copy, c);
    EXPECT_EQ(loaded, 0) << "the continuous copy does not load";
    if (loaded != 0) {
      ZLVfreeprob(env, &copy);
      return Result{};
    }
    ZLVchgprobtype(env, copy, c.qrows.empty() ? 5 : 10);
  }
  for (;;) {
    bool ok = true;
    double z = 0;
    std::vector<double> xs = x;
    if (cont) {
      for (int j : ints) {
        const char b = 'B';
        ZLVchgbds(env, copy, 1, &j, &b, &x[size_t(j)]);
      }
      const int st = p.qrows.empty() ? ZLVqpopt(env, copy) : ZLVbaropt(env, copy);
      const int stat = ZLVgetstat(env, copy);
      if (st != 0 || (stat != 1 && stat != 24)) {
        ok = false;
      } else {
        ZLVgetx(env, copy, xs.data(), 0, n - 1);
        // Puts the exact integers back, so that solver rounding in a fixed column reaches neither
        // violation() nor objective().
        for (int j : ints) xs[size_t(j)] = x[size_t(j)];
        // The barrier meets quadratic rows to its own accuracy.
        ok = violation(p, xs) <= (p.qrows.empty() ? 1e-6 : 1e-5);
      }
    } else {
      ok = violation(p, xs) <= 1e-9;
    }
    if (ok) {
      z = objective(p, xs);
      // objsen turns maximisation into minimisation: with -1, z = 5 beats 3 because -5 < -3. Ties
      // keep the earlier assignment.
      if (!best.feasible || p.objsen * z < p.objsen * best.objective) {
        best.feasible = true;
        best.objective = z;
        best.x = xs;
      }
    }
    // Counts like an odometer with the first integer column fastest: two binaries go (0,0), (1,0),
    // (0,1), (1,1). A column at its upper bound drops to its lower one and carries into the next;
    // when every column has wrapped, k equals the size and the search ends.
    size_t k = 0;
    for (; k < ints.size(); ++k) {
      const int j = ints[k];
      if (x[size_t(j)] < p.ub[size_t(j)]) {
        x[size_t(j)] += 1;
        break;
      }
      x[size_t(j)] = p.lb[size_t(j)];
    }
    if (k == ints.size()) break;
  }
  if (copy != nullptr) ZLVfreeprob(env, &copy);
  return best;
}

void expect_solved_at(ZLVENVptr env, ZLVLPptr lp, const Problem &p, double objective, const std::string &what) {
  ASSERT_EQ(ZLVgetstat(env, lp), 101) << what;
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0) << what;
  EXPECT_NEAR(obj, objective, 1e-5 * (1 + std::fabs(objective))) << what;
  std::vector<double> x(p.obj.size());
  ASSERT_EQ(ZLVgetx(env, lp, x.data(), 0, int(x.size()) - 1), 0) << what;
  // An integer column may thus be off by 1e-5 plus 1e-6, other violations by 1e-6.
  EXPECT_LE(violation(p, x, 1e-5), 1e-6) << what;
}

void expect_mipopt_optimum(ZLVENVptr env, const Problem &p, double objective) {
  const Outcome got = mipopt(env, p);
  ASSERT_EQ(got.status, 0);
  ASSERT_EQ(got.stat, 101);
  EXPECT_NEAR(got.obj, objective, 1e-5 * (1 + std::fabs(objective)));
  EXPECT_LE(violation(p, got.x, 1e-5), 1e-6);
}

Outcome mipopt(ZLVENVptr env, const Problem &p) {
  Outcome o;
  int st = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &st, "miqcp");
  EXPECT_EQ(load(env, lp, p), 0);
  o.status = ZLVmipopt(env, lp);
  o.stat = ZLVgetstat(env, lp);
  // Sized before ZLVgetx writes into it. The codes of the queries below are not kept, so callers
  // check status and stat before using obj, bound or x.
  o.x.assign(size_t(p.cols()), 0.0);
  ZLVgetobjval(env, lp, &o.obj);
  ZLVgetbestobjval(env, lp, &o.bound);
  ZLVgetx(env, lp, o.x.data(), 0, p.cols() - 1);
  ZLVfreeprob(env, &lp);
  return o;
}

}  // namespace miqpgen
