// Every model of the data folder written as an MPS and as an LP file and
// read back unchanged, as it is and with its numbers pushed to the ends of
// the double range: the largest double, subnormals, the neighbours of 1
// and of the infinity threshold, infinite right-hand sides and bounds.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lpimage.h"

namespace {

// Model files of one folder of the shared data, sorted.
std::vector<std::string> data_files(const std::string &folder) {
  std::vector<std::string> out;
  const std::string dir = zelvo_test::data_path(folder);
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.find(".mps") != std::string::npos) out.push_back(folder + "/" + name);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

const double kExtremes[] = {DBL_MAX,
                            -DBL_MAX,
                            5e-324,
                            -DBL_MIN / 3,
                            DBL_MIN,
                            std::nextafter(1.0, 2.0),
                            -std::nextafter(1.0, 0.0),
                            0.1 + 0.2,
                            9.87654321e-308,
                            123456789012345.67,
                            std::nextafter(1e20, 0.0),
                            -0.0000012345678901234567};
constexpr int kExtremeCount = static_cast<int>(std::size(kExtremes));
const double kInf = std::numeric_limits<double>::infinity();

// Magnitudes of 1e20 and more are infinite: they compare as +-1e20.
std::vector<double> clamped(std::vector<double> v) {
  for (double &x : v) x = lp_image_clamp(x);
  return v;
}

class RoundTripLong : public LpRoundTripTest {
 protected:
  // Overwrites a spread of coefficients, objective entries, right-hand
  // sides, ranges and bounds with extreme values (only continuous columns
  // get extreme bounds: the readers derive integer types from bounds).
  void push_to_extremes() {
    const Model m = take_snapshot(handle, lp);
    int pick = 0;
    for (int j = 0; j < m.cols; ++j) {
      const long long end = j + 1 < m.cols ? m.beg[j + 1] : m.nz;
      if (j % 3 == 0 && end > m.beg[j]) {
        const double v = kExtremes[pick++ % kExtremeCount];
        ASSERT_EQ(ZLVchgcoef(handle, lp, m.ind[m.beg[j]], j, v), 0);
      }
      if (j % 4 == 1) {
        const double v = kExtremes[pick++ % kExtremeCount];
        ASSERT_EQ(ZLVchgobj(handle, lp, 1, &j, &v), 0);
      }
      if (m.ctype[j] != 'C' || j % 5 != 2) continue;
      const double lo = j % 2 == 0 ? -kInf : -std::fabs(kExtremes[pick++ % kExtremeCount]);
      const double up = j % 3 == 0 ? kInf : std::fabs(kExtremes[pick++ % kExtremeCount]);
      const char l = 'L', u = 'U';
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &l, &lo), 0);
      ASSERT_EQ(ZLVchgbds(handle, lp, 1, &j, &u, &up), 0);
    }
    for (int i = 0; i < m.rows; ++i) {
      double v = 0;
      if (i % 7 == 3 && m.sense[i] == 'L')
        v = kInf;
      else if (i % 7 == 3 && m.sense[i] == 'G')
        v = -kInf;
      else if (i % 3 == 0)
        v = kExtremes[pick++ % kExtremeCount];
      else
        continue;
      ASSERT_EQ(ZLVchgrhs(handle, lp, 1, &i, &v), 0);
      if (m.sense[i] == 'R') {
        const double r = kExtremes[pick++ % kExtremeCount];
        ASSERT_EQ(ZLVchgrngval(handle, lp, 1, &i, &r), 0);
      }
    }
  }

  // Writes the problem as MPS (plain or compressed) and compares what
  // reads back bit for bit.
  void check_mps(const std::string &suffix) {
    const Model before = take_snapshot(handle, lp);
    const std::string out = "/tmp/rtlong_" + std::to_string(getpid()) + suffix;
    errors.clear();
    ASSERT_EQ(ZLVwriteprob(handle, lp, out.c_str(), nullptr), 0) << errors;
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
    status = ZLVreadcopyprob(handle, back, out.c_str(), nullptr);
    std::remove(out.c_str());
    ASSERT_EQ(status, 0) << errors.substr(0, 400);
    const Model after = take_snapshot(handle, back);
    ZLVfreeprob(handle, &back);
    EXPECT_EQ(after.row_names, before.row_names);
    EXPECT_EQ(after.col_names, before.col_names);
    EXPECT_EQ(after.sense, before.sense);
    EXPECT_EQ(after.ctype, before.ctype);
    EXPECT_EQ(after.beg, before.beg);
    EXPECT_EQ(after.ind, before.ind);
    EXPECT_EQ(after.val, before.val);
    EXPECT_EQ(after.obj, before.obj);
    EXPECT_EQ(clamped(after.rhs), clamped(before.rhs));
    EXPECT_EQ(clamped(after.range), clamped(before.range));
    EXPECT_EQ(clamped(after.lb), clamped(before.lb));
    EXPECT_EQ(clamped(after.ub), clamped(before.ub));
    EXPECT_EQ(after.offset, before.offset);
  }

  void check_all(bool extremes) {
    int files = 0;
    for (const char *folder : {"netlib", "miplib3"})
      for (const std::string &relative : data_files(folder)) {
        SCOPED_TRACE(relative);
        ++files;
        errors.clear();
        ASSERT_EQ(ZLVreadcopyprob(handle, lp, zelvo_test::data_path(relative).c_str(), nullptr), 0)
            << errors.substr(0, 400);
        // Names with blanks are written in the fixed columns, whose
        // 12-character number fields cannot hold every double.
        const Model m = take_snapshot(handle, lp);
        bool blanks = false;
        for (const auto *names : {&m.row_names, &m.col_names})
          for (const std::string &n : *names) blanks |= n.find(' ') != std::string::npos;
        if (extremes) push_to_extremes();
        if (!extremes || !blanks) check_mps(files % 2 != 0 ? ".mps" : ".mps.gz");
        check_problem(relative.substr(relative.find('/') + 1));
      }
    EXPECT_GT(files, 0) << "no model files under " << zelvo_test::data_path("");
  }
};

TEST_F(RoundTripLong, EveryModelAsItIs) { check_all(false); }

TEST_F(RoundTripLong, EveryModelWithExtremeNumbers) { check_all(true); }

}  // namespace
