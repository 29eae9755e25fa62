// The dual of every netlib model, written, read back and solved, gives the
// model's optimum through the objective shift and the primal constant.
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

class DualWriteLong : public FileTest {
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
};

TEST_F(DualWriteLong, EveryNetlibDualGivesTheOptimum) {
  std::vector<std::string> files;
  const std::string dir = zelvo_test::data_path("netlib");
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::strstr(e->d_name, ".mps") != nullptr) files.push_back(dir + "/" + e->d_name);
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  const std::string path = "/tmp/zlvduallong_" + std::to_string(getpid()) + ".mps";
  int checked = 0;
  for (const std::string &model : files) {
    SCOPED_TRACE(model);
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, model.c_str(), nullptr), 0);
    // Names with blanks are written as they are and do not read back.
    if (has_blank_names()) continue;
    ASSERT_EQ(ZLVlpopt(handle, lp), 0);
    if (ZLVgetstat(handle, lp) != 1) continue;  // not solved here
    double z = 0, offset = 0, shift = 0, dz = 0;
    ZLVgetobjval(handle, lp, &z);
    ZLVgetobjoffset(handle, lp, &offset);
    ASSERT_EQ(ZLVdualwrite(handle, lp, path.c_str(), &shift), 0) << errors;
    int status = 0;
    ZLVLPptr dual = ZLVcreateprob(handle, &status, "dual");
    ASSERT_EQ(ZLVreadcopyprob(handle, dual, path.c_str(), nullptr), 0) << errors;
    ASSERT_EQ(ZLVprimopt(handle, dual), 0);
    EXPECT_EQ(ZLVgetstat(handle, dual), 1);
    ZLVgetobjval(handle, dual, &dz);
    const int sense = ZLVgetobjsen(handle, lp);
    // The dual minimises -(primal) for a minimisation, the primal for a
    // maximisation, both without the fixed columns and the constant.
    const double recovered = (sense == 1 ? -(dz + shift) : dz + shift) + offset;
    EXPECT_NEAR(recovered, z, 1e-5 * (1 + std::fabs(z)));
    ZLVfreeprob(handle, &dual);
    ++checked;
  }
  std::remove(path.c_str());
  EXPECT_GT(checked, 40);
}

}  // namespace
