// Every shared test model, read from MPS, goes through every SAV form and
// reads back unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "savcheck.h"
#include "support/support.h"

namespace {

// Takes the first field of each row, so "afiro" in the netlib table gives "netlib/afiro"; blank
// rows add nothing. A table that cannot be opened yields an empty list, not an error.
std::vector<std::string> models(const std::string &set) {
  std::ifstream in(zelvo_test::data_path(set + "/optimal.tsv"));
  std::vector<std::string> out;
  std::string line;
  // The first line is dropped, so a model listed there would be missed.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name) out.push_back(set + "/" + name);
  }
  return out;
}

class SavAllModels : public FileTest {};

TEST_F(SavAllModels, EveryModelRoundTripsInEveryForm) {
  char tmpl[] = "/tmp/savlongXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::vector<std::string> all = models("netlib");
  for (const std::string &m : models("miplib3")) all.push_back(m);
  // Catches unreadable or shortened tables, which would otherwise let the loop pass with little
  // tested.
  ASSERT_GT(all.size(), 70u);
  for (const std::string &m : all) {
    SCOPED_TRACE(m);
    const std::string path = zelvo_test::data_path(m + ".mps.gz");
    ASSERT_EQ(ZLVreadcopyprob(handle, lp, path.c_str(), nullptr), 0) << errors.substr(0, 400);
    check_sav_roundtrip(handle, lp, dir);
  }
  // Succeeds only on an empty directory; a failed assertion above returns before reaching it.
  rmdir(dir.c_str());
}

}  // namespace
