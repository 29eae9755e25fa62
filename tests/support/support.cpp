/*
 * Locates reference data and judges solver results against it. The optimum lookups read a table in
 * the shared data folder through data_path. The judgement accepts a close objective at once;
 * otherwise it checks that the basis solution is consistent, solves a clone and asks whether the
 * remaining violations account for the difference. Two smaller helpers make unique test names and
 * load a dense quadratic matrix.
 */
#include "support/support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace zelvo_test {

std::string data_path(const std::string &relative) {
  return std::string(ZELVO_SHARED_DATA) + "/" + relative;
}

// Lines that do not start with a name and a number are skipped, and a file that cannot be opened
// gives an empty list.
std::vector<std::pair<std::string, double>> known_optima(const std::string &folder) {
  std::vector<std::pair<std::string, double>> out;
  std::ifstream in(data_path(folder + "/optimal.tsv"));
  std::string line, name;
  double z = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (ls >> name >> z) out.emplace_back(name, z);
  }
  return out;
}

// Reads the file again on each call and returns the first match. An unknown model gives NAN, which
// must be tested with isnan because it equals nothing.
double known_optimum(const std::string &folder, const std::string &model) {
  for (const auto &m : known_optima(folder))
    if (m.first == model) return m.second;
  return NAN;
}

// Turns characters other than ASCII letters and digits into underscores and keeps results distinct
// within the process. If "a-b" comes first it becomes a_b, "a.b" then becomes a_b_2, and "a-b"
// asked again still gives a_b. Suffixes therefore depend on the order of first requests.
std::string test_name(const std::string &name) {
  static std::mutex lock;
  static std::map<std::string, std::string> given;  // input -> name
  static std::set<std::string> taken;
  const std::lock_guard<std::mutex> hold(lock);
  if (auto it = given.find(name); it != given.end()) return it->second;
  std::string base = name.empty() ? std::string("_") : name;
  for (char &c : base) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) c = '_';
  }
  std::string out = base;
  for (int k = 2; taken.count(out) != 0; ++k) out = base + "_" + std::to_string(k);
  taken.insert(out);
  given.emplace(name, out);
  return out;
}

// Takes the reported objective obj and the known optimum z; detail, if given, is written only on
// failure. A larger difference can still pass, since a basis within the solver's tolerances may
// lie some way from the optimum.
bool at_known_optimum(ZLVENVptr env, ZLVLPptr lp, double obj, double z, std::string *detail) {
  auto fail = [&](const std::string &why) {
    if (detail != nullptr) *detail = why;
    return false;
  };
  // Relative above 1 and absolute below: z = 1000 allows a difference of 1e-3, z = 0.5 allows
  // 1e-6.
  const double scale = std::max(1.0, std::fabs(z));
  if (std::fabs(obj - z) <= 1e-6 * scale) return true;
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  double epopt = 1e-6, eprhs = 1e-6;
  ZLVgetdblparam(env, ZLV_PARAM_EPOPT, &epopt);
  ZLVgetdblparam(env, ZLV_PARAM_EPRHS, &eprhs);
  const size_t N = static_cast<size_t>(n), M = static_cast<size_t>(m);
  // The spare element keeps the row arrays non-empty when the problem has no rows; the loops stop
  // at M.
  std::vector<double> x(N), d(N), pi(M + 1);
  std::vector<int> cstat(N), rstat(M + 1);
  if (ZLVgetx(env, lp, x.data(), 0, n - 1) != 0 || ZLVgetdj(env, lp, d.data(), 0, n - 1) != 0 ||
      (m > 0 && ZLVgetpi(env, lp, pi.data(), 0, m - 1) != 0) ||
      ZLVgetbase(env, lp, cstat.data(), rstat.data()) != 0)
    return fail("no basis solution");
  double dual_viol = 0, bound_viol = 0, residual = 0;
  ZLVgetdblquality(env, lp, &dual_viol, ZLV_QUAL_MAX_DUAL_VIOL);
  ZLVgetdblquality(env, lp, &bound_viol, ZLV_QUAL_MAX_BOUND_VIOL);
  ZLVgetdblquality(env, lp, &residual, ZLV_QUAL_MAX_ROW_RESIDUAL);
  if (dual_viol > epopt || bound_viol > eprhs)
    return fail("violations beyond the tolerances: dual " + std::to_string(dual_viol) + ", bound " +
                std::to_string(bound_viol));
  // The objective reported must be that of the values reported.
  std::vector<double> c(N);
  double offset = 0, cx = 0;
  if (ZLVgetobj(env, lp, c.data(), 0, n - 1) != 0 || ZLVgetobjoffset(env, lp, &offset) != 0)
    return fail("no objective");
  for (size_t j = 0; j < N; ++j) cx += c[j] * x[j];
  if (std::fabs(obj - (cx + offset)) > 1e-9 * std::max(1.0, std::fabs(obj)))
    return fail("objective " + std::to_string(obj) + " is not that of x, " + std::to_string(cx + offset));
  // Each row dual must have the sign its activity's position asks for:
  // at its lower end the row dual of a minimisation is at least 0, at
  // its upper end at most 0, and 0 on a basic row or between the ends.
  const double sense = ZLVgetobjsen(env, lp);
  std::vector<double> slack(M + 1), rhs(M + 1), rng(M + 1);
  std::vector<char> rsense(M + 1);
  if (m > 0 && (ZLVgetslack(env, lp, slack.data(), 0, m - 1) != 0 || ZLVgetrhs(env, lp, rhs.data(), 0, m - 1) != 0 ||
                ZLVgetsense(env, lp, rsense.data(), 0, m - 1) != 0 || ZLVgetrngval(env, lp, rng.data(), 0, m - 1) != 0))
    return fail("no row solution");
  std::vector<double> row_wrong(M + 1);
  double row_viol = 0;
  int worst_row = -1;
  for (size_t i = 0; i < M; ++i) {
    const char t = rsense[i];
    // Slack counts upwards from rhs on a ranged row and downwards on the others: rhs 4 with slack
    // 1 means activity 5 for R and 3 otherwise.
    const double activity = t == 'R' ? rhs[i] + slack[i] : rhs[i] - slack[i];
    // A range extends from rhs in the direction of its sign: rhs 10 with range -3 gives [7, 10],
    // with range 3 gives [10, 13]. An equality row has both ends at rhs.
    const double lo = t == 'L' ? -INFINITY : t == 'R' ? rhs[i] + std::min(0.0, rng[i]) : rhs[i];
    const double hi = t == 'G' ? INFINITY : t == 'R' ? rhs[i] + std::max(0.0, rng[i]) : rhs[i];
    const double y = sense * pi[i];
    const bool at_lo = std::isfinite(lo) && std::fabs(activity - lo) <= eprhs * std::max(1.0, std::fabs(lo));
    const bool at_hi = std::isfinite(hi) && std::fabs(activity - hi) <= eprhs * std::max(1.0, std::fabs(hi));
    // Starts from the strictest case, a basic row or one between its ends, where any nonzero dual
    // is wrong. A nonbasic L row at its rhs is wrong by 0.2 for y = 0.2 and by 0 for y = -0.2.
    double wrong = std::fabs(y);
    if (rstat[i] != 1) {
      if (at_lo && at_hi) wrong = 0;
      else if (at_lo) wrong = std::max(0.0, -y);
      else if (at_hi) wrong = std::max(0.0, y);
    }
    row_wrong[i] = wrong;
    if (wrong > row_viol) {
      row_viol = wrong;
      worst_row = int(i);
    }
  }
  if (row_viol > epopt)
    return fail("row " + std::to_string(worst_row) + " has a dual " + std::to_string(pi[size_t(worst_row)]) +
                " of the wrong sign for its position (status " + std::to_string(rstat[size_t(worst_row)]) + ")");
  // The reference optimum, solved cold.
  int st = 0;
  ZLVLPptr ref = ZLVcloneprob(env, lp, &st);
  if (ref == nullptr) return fail("no copy");
  int advind = 1;
  ZLVgetintparam(env, ZLV_PARAM_ADVIND, &advind);
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, 0);
  double zref = 0;
  std::vector<double> xs(N), ss(M + 1);
  const bool solved = ZLVdualopt(env, ref) == 0 && ZLVgetstat(env, ref) == 1 &&
                      ZLVgetobjval(env, ref, &zref) == 0 && ZLVgetx(env, ref, xs.data(), 0, n - 1) == 0 &&
                      (m == 0 || ZLVgetslack(env, ref, ss.data(), 0, m - 1) == 0);
  // The parameter belongs to the environment, so it is put back, and the clone freed, before any
  // return; the outcome waits in solved.
  ZLVsetintparam(env, ZLV_PARAM_ADVIND, advind);
  ZLVfreeprob(env, &ref);
  if (!solved || std::fabs(zref - z) > 1e-6 * scale) return fail("no reference optimum");
  double lb = 0, ub = 0, sum_pi = 0;
  // With c = A'pi + d, two objectives differ by the reduced costs times the column differences
  // plus the duals times the activity differences. The loops below add up the parts of that sum
  // which wrong signs and violated bounds can account for.
  double explained = 0;
  for (int j = 0; j < n; ++j) {
    ZLVgetlb(env, lp, &lb, j, j);
    ZLVgetub(env, lp, &ub, j, j);
    const double dd = sense * d[size_t(j)];
    double wrong = 0;  // reduced cost of the wrong sign for the column's position
    if (cstat[size_t(j)] == 0) wrong = std::max(0.0, -dd);
    else if (cstat[size_t(j)] == 2) wrong = std::max(0.0, dd);
    else wrong = std::fabs(dd);
    const double outside = std::max({0.0, lb - x[size_t(j)], x[size_t(j)] - ub});
    // The reference is feasible only within the tolerances too: where it
    // lies outside a bound, a reduced cost of the right sign also counts.
    const double ref_outside = std::max({0.0, lb - xs[size_t(j)], xs[size_t(j)] - ub});
    // A column at its lower bound with dd = -0.001, lying 5 away from the reference and with both
    // points inside the bounds, adds 0.005.
    explained += wrong * std::fabs(x[size_t(j)] - xs[size_t(j)]) + std::fabs(dd) * (outside + ref_outside);
  }
  for (size_t i = 0; i < M; ++i) {
    explained += row_wrong[i] * std::fabs(slack[i] - ss[i]);
    const char t = rsense[i];
    const double activity = t == 'R' ? rhs[i] + ss[i] : rhs[i] - ss[i];
    const double lo = t == 'L' ? -INFINITY : t == 'R' ? rhs[i] + std::min(0.0, rng[i]) : rhs[i];
    const double hi = t == 'G' ? INFINITY : t == 'R' ? rhs[i] + std::max(0.0, rng[i]) : rhs[i];
    // An infinite end yields minus infinity here and drops out of the maximum, so only finite ends
    // count.
    explained += std::fabs(pi[i]) * std::max({0.0, lo - activity, activity - hi});
  }
  for (int i = 0; i < m; ++i) sum_pi += std::fabs(pi[size_t(i)]);
  explained += residual * sum_pi;
  // The share bounds the distance to the reference point, whose own
  // objective was checked against the known optimum above.
  if (std::fabs(obj - zref) > explained + 1e-9 * scale)
    return fail("difference " + std::to_string(obj - zref) + " to the reference optimum beyond the tolerances' share " +
                std::to_string(explained));
  return true;
}

// Q must be square and is indexed by row first; both triangles are passed on, column by column.
// {{2, 1}, {1, 4}} gives beg 0, 2, cnt 2, 2, ind 0, 1, 0, 1 and val 2, 1, 1, 4. The extra last
// element of beg stays 0 and marks no end, as lengths come from cnt.
int copy_dense_q(ZLVENVptr env, ZLVLPptr lp, const std::vector<std::vector<double>> &Q) {
  const int n = int(Q.size());
  std::vector<ZLVNNZ> beg(size_t(n) + 1, 0);
  std::vector<int> cnt(size_t(n) + 1, 0), ind;
  std::vector<double> val;
  for (int j = 0; j < n; ++j) {
    beg[size_t(j)] = ZLVNNZ(ind.size());
    for (int i = 0; i < n; ++i)
      if (Q[size_t(i)][size_t(j)] != 0.0) {
        ind.push_back(i);
        val.push_back(Q[size_t(i)][size_t(j)]);
      }
    cnt[size_t(j)] = int(ZLVNNZ(ind.size()) - beg[size_t(j)]);
  }
  return ZLVcopyquad(env, lp, beg.data(), cnt.data(), ind.data(), val.data());
}

}  // namespace zelvo_test
