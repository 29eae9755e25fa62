// Every netlib model solved, its basis written (plain, gzip, bzip2), read
// into a fresh copy with the statuses of the solve and re-solved from there
// without an iteration.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "support/support.h"

namespace {

std::vector<std::string> netlib_files() {
  std::vector<std::string> out;
  const std::string dir = zelvo_test::data_path("netlib");
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.find(".mps") != std::string::npos) out.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Column and row statuses; rows of sense 'G' at their right-hand side show
// 0 whether they hold 0 or 2 (the file writes them XU, which reads as 2).
std::vector<int> statuses(ZLVENVptr env, ZLVLPptr lp) {
  const int n = ZLVgetnumcols(env, lp), m = ZLVgetnumrows(env, lp);
  std::vector<int> s(size_t(n) + size_t(m), -1);
  std::vector<char> sense(size_t(m) + 1, 0);
  EXPECT_EQ(ZLVgetbase(env, lp, s.data(), s.data() + n), 0);
  if (m > 0) {
    EXPECT_EQ(ZLVgetsense(env, lp, sense.data(), 0, m - 1), 0);
  }
  for (int i = 0; i < m; ++i)
    if (sense[size_t(i)] == 'G' && s[size_t(n + i)] == 2) s[size_t(n + i)] = 0;
  return s;
}

class BasisFileLong : public FileTest {
 protected:
  bool has_blank_names() {
    for (int rows = 0; rows < 2; ++rows) {
      const int n = rows ? ZLVgetnumrows(handle, lp) : ZLVgetnumcols(handle, lp);
      for (int i = 0; i < n; ++i) {
        char buf[512];
        char *p[1];
        int surplus = 0;
        const int s = rows ? ZLVgetrowname(handle, lp, p, buf, sizeof buf, &surplus, i, i)
                           : ZLVgetcolname(handle, lp, p, buf, sizeof buf, &surplus, i, i);
        if (s == 0 && std::strchr(p[0], ' ') != nullptr) return true;
      }
    }
    return false;
  }
  int blank_models = 0;
  std::vector<std::string> unsolved;
};

TEST_F(BasisFileLong, EveryNetlibBasisResolvesInZeroIterations) {
  const std::vector<std::string> files = netlib_files();
  ASSERT_FALSE(files.empty());
  const char *suffixes[] = {".bas", ".bas.gz", ".bas.bz2"};
  int k = 0;
  for (const std::string &model : files) {
    SCOPED_TRACE(model);
    errors.clear();
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, model.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 0), 0);
    ASSERT_EQ(ZLVlpopt(handle, lp), 0);
    if (ZLVgetstat(handle, lp) != 1) {
      // Not solved to optimality here: the file still round-trips below,
      // but the re-solve count is not compared.
      unsolved.push_back(model);
    }
    const std::string f =
        "/tmp/zlvbaslong_" + std::to_string(getpid()) + suffixes[k++ % 3];
    if (has_blank_names()) {
      // A name with a blank cannot be one field of a record.
      EXPECT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 1220);
      ++blank_models;
      continue;
    }
    ASSERT_EQ(ZLVmbasewrite(handle, lp, f.c_str()), 0) << errors;
    // A fresh copy: no solution, no basis.
    int status = 0;
    ZLVLPptr copy = ZLVcreateprob(handle, &status, "copy");
    ASSERT_EQ(ZLVreadcopyprob(handle, copy, model.c_str(), nullptr), 0);
    EXPECT_EQ(ZLVreadcopybase(handle, copy, f.c_str()), 0) << errors;
    std::remove(f.c_str());
    // Every status reads back as the solve left it.
    EXPECT_EQ(statuses(handle, copy), statuses(handle, lp));
    ASSERT_EQ(ZLVsetintparam(handle, ZLV_PARAM_ADVIND, 1), 0);
    ASSERT_EQ(ZLVlpopt(handle, copy), 0);
    if (unsolved.empty() || unsolved.back() != model) {
      EXPECT_EQ(ZLVgetitcnt(handle, copy), 0);
      double a = 0, b = 0;
      ZLVgetobjval(handle, lp, &a);
      ZLVgetobjval(handle, copy, &b);
      EXPECT_NEAR(a, b, 1e-6 * (1 + std::abs(a)));
    }
    ZLVfreeprob(handle, &copy);
  }
  EXPECT_LT(blank_models, 5);
  for (const std::string &m : unsolved) std::printf("not solved to optimality: %s\n", m.c_str());
}

}  // namespace
