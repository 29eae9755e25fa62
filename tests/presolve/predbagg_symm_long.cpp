// The MIP presolve with its closing symmetry step repeats the presolved
// problem exactly at 1, 2 and 4 deterministic threads, twice each, on the
// MIPLIB 3 models and on generated models the step changes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"
#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/presolve/preutil.h"

namespace {

// Takes the first whitespace-separated field of each line as a model name and skips blank lines.
// If the list cannot be opened the result is empty, and params() then leaves only the generated
// model.
std::vector<std::string> models() {
  std::vector<std::string> v;
  std::ifstream in(std::string(ZELVO_SHARED_DATA) + "/miplib3/optimal.tsv");
  std::string line;
  // The first line is read and dropped as a header, so a name placed there would not be tested.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    if (s >> name) v.push_back(name);
  }
  return v;
}

// Twelve machines with a continuous load each and a demand row, written as
// an LP file (the step appends ordering rows to it).
std::string machines_file() {
  const std::string path = ::testing::TempDir() + "symm_machines.lp";
  std::ofstream f(path);
  f << "Minimize\n obj:";
  for (int k = 0; k < 12; ++k) f << " + 3 z" << k << " + x" << k;
  f << "\nSubject To\n";
  for (int k = 0; k < 12; ++k) f << " c" << k << ": x" << k << " - 4 z" << k << " <= 0\n";
  f << " d:";
  // Each load is at most 4, so a demand of 17 needs five open machines (4 * 4 = 16 falls short).
  for (int k = 0; k < 12; ++k) f << " + x" << k;
  f << " >= 17\nBounds\n";
  for (int k = 0; k < 12; ++k) f << " 0 <= x" << k << " <= 4\n";
  f << "Binaries\n";
  for (int k = 0; k < 12; ++k) f << " z" << k;
  f << "\nEnd\n";
  // The stream is closed, and so flushed, when f goes out of scope here, before the caller reads
  // the file.
  return path;
}

// FNV-1a over the presolved problem's data as the exports give it.
struct Digest {
  uint64_t h = 1469598103934665603ULL;
  void add(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    // The hash works on raw bytes in order, so a difference in the last bit of a double, or 0.0
    // against -0.0, changes it.
    for (size_t k = 0; k < n; ++k) h = (h ^ b[k]) * 1099511628211ULL;
  }
};

// Each call opens its own environment and problem, so no state carries over between runs. *rows is
// written only when a reduced problem is obtained; otherwise the caller's value stays.
uint64_t presolved_digest(const std::string &path, int threads, int *rows = nullptr) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  EXPECT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  ZLVsetintparam(env, ZLV_PARAM_THREADS, threads);
  ZLVsetintparam(env, ZLV_PARAM_PARALLELMODE, 1);
  double fraction = 1.0;
  const int rc = preadv_mip_presolve(api_inner_env(env), lp, nullptr, 0, &fraction, 0);
  Digest d;
  // The return code goes in first, so runs that end with different codes differ even when no model
  // data follows.
  d.add(&rc, sizeof rc);
  ZLVCLPptr red = nullptr;
  if (rc == 0 && ZLVgetredlp(env, lp, &red) == 0 && red != nullptr) {
    const int m = ZLVgetnumrows(env, red), n = ZLVgetnumcols(env, red);
    d.add(&m, sizeof m);
    if (rows != nullptr) *rows = m;
    d.add(&n, sizeof n);
    // The query ranges include both ends, 0 to n - 1, so an empty problem has to skip them.
    if (n > 0) {
      std::vector<double> v(static_cast<size_t>(n));
      ZLVgetobj(env, red, v.data(), 0, n - 1);
      d.add(v.data(), v.size() * sizeof(double));
      ZLVgetlb(env, red, v.data(), 0, n - 1);
      d.add(v.data(), v.size() * sizeof(double));
      ZLVgetub(env, red, v.data(), 0, n - 1);
      d.add(v.data(), v.size() * sizeof(double));
      const long long nz = ZLVgetnumnz(env, red);
      std::vector<int> beg(static_cast<size_t>(n)), ind(size_t(nz > 0 ? nz : 1));
      std::vector<double> val(size_t(nz > 0 ? nz : 1));
      int got = 0, surplus = 0;
      ZLVgetcols(env, red, &got, beg.data(), ind.data(), val.data(), int(nz), &surplus, 0, n - 1);
      d.add(beg.data(), beg.size() * sizeof(int));
      // Only the entries actually returned are hashed; the arrays hold at least one element even
      // with no nonzeros.
      d.add(ind.data(), size_t(got) * sizeof(int));
      d.add(val.data(), size_t(got) * sizeof(double));
    }
    if (m > 0) {
      std::vector<double> r(static_cast<size_t>(m));
      std::vector<char> s(static_cast<size_t>(m));
      ZLVgetrhs(env, red, r.data(), 0, m - 1);
      ZLVgetsense(env, red, s.data(), 0, m - 1);
      d.add(r.data(), r.size() * sizeof(double));
      d.add(s.data(), s.size());
    }
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
  return d.h;
}

class SymmStepRepeat : public ::testing::TestWithParam<std::string> {};

TEST_P(SymmStepRepeat, PresolvedProblemRepeats) {
  const std::string path = GetParam() == "machines"
                               ? machines_file()
                               : std::string(ZELVO_SHARED_DATA) + "/miplib3/" + GetParam() + ".mps.gz";
  // Stays -1 if no reduced problem comes back, which fails the row check below.
  int rows = -1;
  const uint64_t first = presolved_digest(path, 1, &rows);
  // The twelve loads get 66 ordering rows.
  if (GetParam() == "machines") {
    // 12 switch rows and the demand row make 13, and one ordering row per pair of loads adds 12 *
    // 11 / 2 = 66.
    EXPECT_GE(rows, 13 + 66);
  }
  // One thread is run again as well, so a result that varies between identical runs also shows up.
  for (int threads : {1, 2, 4})
    for (int rep = 0; rep < 2; ++rep) EXPECT_EQ(presolved_digest(path, threads), first) << threads;
}

std::vector<std::string> params() {
  std::vector<std::string> v = models();
  v.push_back("machines");
  return v;
}

INSTANTIATE_TEST_SUITE_P(Models, SymmStepRepeat, ::testing::ValuesIn(params()),
                         [](const auto &info) { return zelvo_test::test_name(info.param); });

}  // namespace
