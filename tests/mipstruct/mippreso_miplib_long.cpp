// The mixed-integer presolve on the MIPLIB 3 models: the presolved problem,
// solved under a tick limit, never contradicts the known optimum (its
// incumbent plus nothing is below it, its bound is not above it), and a
// proven optimum equals it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "zelvo.h"
#include "zelvo/api/apiframe.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mipstruct/mippreso.h"
#include "zelvo/model/load.h"
#include "zelvo/presolve/preutil.h"

namespace {

std::map<std::string, double> optima() {
  std::map<std::string, double> v;
  std::ifstream in(std::string(ZELVO_SHARED_DATA) + "/miplib3/optimal.tsv");
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name;
    double value = 0;
    if (s >> name >> value) v[name] = value;
  }
  return v;
}

class MipPresoMiplib : public ::testing::TestWithParam<std::string> {};

// every_pass: the optional passes on and no effort limits (lattice
// binaries, singleton dual bounds).
void check_model(const std::string &name, bool every_pass) {
  const double want = optima().at(name);
  int status = 0;
  ZLVENVptr env = ZLVopenZELVO(&status);
  ASSERT_EQ(status, 0);
  ZLVENV *inner = api_inner_env(env);
  ZLVLPptr lp = ZLVcreateprob(env, &status, name.c_str());
  const std::string path = std::string(ZELVO_SHARED_DATA) + "/miplib3/" + name + ".mps.gz";
  ASSERT_EQ(ZLVreadcopyprob(env, lp, path.c_str(), nullptr), 0);
  if (every_pass) {
    ASSERT_EQ(zlvparams_set_int(inner, 1159, 1), 0);
    ASSERT_EQ(zlvparams_set_int(inner, 2146, 2), 0);
    ASSERT_EQ(zlvparams_set_int(inner, 1069, 1), 0);
  }
  ASSERT_EQ(mippreso_presolve(inner, lp, nullptr, 0, nullptr), 0);
  // The catalogue prints a few digits only (rgn: 82.1999).
  const double tol = 1e-5 * std::fmax(1.0, std::fabs(want));
  ZLVLP *pre = lp->presolve != nullptr ? lp->presolve->presolved : lp;
  if (pre == nullptr) {
    // Everything went: the objective constant is the optimum.
    EXPECT_NEAR(lp->presolve->obj_offset, want, tol);
  } else {
    ASSERT_EQ(ZLVsetdblparam(env, ZLV_PARAM_DETTILIM, 20000.0), 0);
    ASSERT_EQ(ZLVmipopt(env, pre), 0);
    const int stat = ZLVgetstat(env, pre);
    double obj = 0, bound = 0;
    ZLVgetobjval(env, pre, &obj);
    ZLVgetbestobjval(env, pre, &bound);
    EXPECT_LE(bound, want + tol) << name << " stat " << stat << " obj " << obj << " bound "
                                 << bound;
    if (stat == 101 || stat == 102 || stat == 131 || stat == 132) {
      EXPECT_GE(obj, want - tol) << name << " stat " << stat;
      if (stat == 101) {
        EXPECT_NEAR(obj, want, tol) << name;
      }
    }
  }
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

TEST_P(MipPresoMiplib, PresolvedProblemKeepsTheOptimum) { check_model(GetParam(), false); }
TEST_P(MipPresoMiplib, EveryOptionalPassKeepsTheOptimum) { check_model(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Models, MipPresoMiplib,
                         ::testing::Values("p0033", "p0201", "p0282", "p0548", "lseu", "mod008",
                                           "mod010", "egout", "enigma", "flugpl", "stein27",
                                           "vpm1", "vpm2", "bell3a", "bell5", "blend2",
                                           "dcmulti", "fixnet6", "gesa2", "gt2", "khb05250",
                                           "l152lav", "misc03", "qnet1", "rgn"));

}  // namespace
