// A recorded session through the public interface: its rows against a
// listing written out here, and its results against an unrecorded run.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "rectest.h"
#include "zelvo.h"

namespace {

// Runs one fixed sequence of library calls twice in a temporary directory, first plain and then
// with recording on. run_session makes the calls and gathers their outputs in Results, while
// Handles carries out the addresses that the listing must turn into labels. The plain run has to
// come first, because the test then checks that it left no database, and its values fill in the
// numbers of the expected listing.
const std::string kModel = std::string(ZELVO_SHARED_DATA) + "/netlib/afiro.mps.gz";

// Seventeen significant digits identify a double exactly, so two different values cannot print as
// the same text.
std::string dbl(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// What the session returns, to compare the recorded run with a plain one.
struct Results {
  // One slot per call from ZLVcreateprob to ZLVcloseZELVO; slots 0 and 6 are filled through status
  // pointers, the others from return values.
  int status[12] = {};
  double obj = 0.0;
  double x[3] = {};
  // Zeroed because all 16 bytes are compared and listed, including those the names leave unused.
  char store[16] = {};
  std::string names[2];
  ZLVSIZE surplus = -7;
  bool operator==(const Results &o) const {
    return std::memcmp(status, o.status, sizeof status) == 0 && obj == o.obj &&
           std::memcmp(x, o.x, sizeof x) == 0 && std::memcmp(store, o.store, sizeof store) == 0 &&
           names[0] == o.names[0] && names[1] == o.names[1] && surplus == o.surplus;
  }
};

// The objects are already freed when the test reads these, so env, lp and ps serve only as numeric
// keys and must not be dereferenced.
struct Handles {
  ZLVENVptr env = nullptr;
  ZLVENVptr *env_var = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVPARAMSETptr ps = nullptr;
};

Results run_session(bool record, Handles *h) {
  Results r;
  int st = -1;
  // Static, so that the address kept in env_var stays valid after the return; the second run
  // reuses the same variable.
  static ZLVENVptr env;
  env = ZLVopenZELVO(&st);
  h->env = env;
  h->env_var = &env;
  // Switched on only after the environment exists, so the expected listing starts at
  // ZLVcreateprob.
  if (record) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &r.status[0], "afiro");
  h->lp = lp;
  r.status[1] = ZLVreadcopyprob(env, lp, kModel.c_str(), nullptr);
  r.status[2] = ZLVlpopt(env, lp);
  r.status[3] = ZLVgetobjval(env, lp, &r.obj);
  // The range includes both ends: 0 to 2 gives 2 - 0 + 1 = 3 values, the size of x.
  r.status[4] = ZLVgetx(env, lp, r.x, 0, 2);
  char *names[2] = {nullptr, nullptr};
  r.status[5] = ZLVgetcolname(env, lp, names, r.store, sizeof r.store, &r.surplus, 0, 1);
  // Copied as text, since the pointers themselves would differ between runs.
  for (int i = 0; i < 2; ++i) r.names[i] = names[i] != nullptr ? names[i] : "";
  ZLVPARAMSETptr ps = ZLVparamsetcreate(env, &r.status[6]);
  h->ps = ps;
  r.status[7] = ZLVparamsetaddint(env, ps, ZLV_PARAM_THREADS, 2);
  r.status[8] = ZLVparamsetfree(env, &ps);
  r.status[9] = ZLVwriteprob(env, lp, "afiro.lp", nullptr);
  r.status[10] = ZLVfreeprob(env, &lp);
  r.status[11] = ZLVcloseZELVO(&env);
  return r;
}

TEST(RecordSession, RowsEqualTheWrittenListingAndResultsTheUnrecordedOnes) {
  TempCwd cwd;
  Handles plain_h, rec_h;
  Results plain = run_session(false, &plain_h);
  EXPECT_TRUE(cwd.databases().empty());
  Results rec = run_session(true, &rec_h);
  EXPECT_TRUE(plain == rec);
  // Equality alone would also hold if both runs failed alike.
  for (int s : rec.status) EXPECT_EQ(s, 0);
  auto files = cwd.databases();
  ASSERT_EQ(files.size(), 1u);
  RecDb db(files[0]);
  // The explicit length keeps the bytes after the first terminator.
  std::string store(rec.store, sizeof rec.store);
  // Within a call the inputs come first, then the result, then the outputs: ZLVcreateprob lists
  // p0, p2, ret, p1.
  const std::string expected =
      "ZLVcreateprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p2 CHR_CONST_PTR in TXT \"afiro\"\n"
      "ret ZLVLP_PTR LP\n"
      "p1 INT_PTR out INT 0\n"
      "ZLVreadcopyprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR in INT LP\n"
      "p2 CHR_CONST_PTR in TXT \"" + kModel + "\"\n"
      "p3 CHR_CONST_PTR in TXT NULL\n"
      "ret INT 0\n"
      "ZLVlpopt\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR in INT LP\n"
      "ret INT 0\n"
      "ZLVgetobjval\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "ret INT 0\n"
      "p2 DBL_PTR out DBL " + dbl(plain.obj) + "\n"
      "ZLVgetx\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "p3 INT in INT 0\n"
      "p4 INT in INT 2\n"
      "ret INT 0\n"
      "p2 DBL_PTR out DBL [" + dbl(plain.x[0]) + "," + dbl(plain.x[1]) + "," + dbl(plain.x[2]) + "]\n"
      "ZLVgetcolname\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "p4 INT in INT 16\n"
      "p6 INT in INT 0\n"
      "p7 INT in INT 1\n"
      "ret INT 0\n"
      "p2 CHR_PTR_PTR out TXT [\"" + plain.names[0] + "\",\"" + plain.names[1] + "\"]\n"
      "p3 CHR_PTR out TXT \"" + store + "\"\n"
      "p5 INT_PTR out INT " + std::to_string(plain.surplus) + "\n"
      "ZLVparamsetcreate\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "ret ZLVPARAMSET_PTR PS\n"
      "p1 INT_PTR out INT 0\n"
      "ZLVparamsetaddint\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVPARAMSET_PTR in INT PS\n"
      "p2 INT in INT 1067\n"
      "p3 ZLVINT in INT 2\n"
      "ret INT 0\n"
      "ZLVparamsetfree\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVPARAMSET_PTR_PTR in INT PS\n"
      "ret INT 0\n"
      "ZLVwriteprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "p2 CHR_CONST_PTR in TXT \"afiro.lp\"\n"
      "p3 CHR_CONST_PTR in TXT NULL\n"
      "ret INT 0\n"
      "ZLVfreeprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR_PTR in INT LP\n"
      "ret INT 0\n"
      "ZLVcloseZELVO\n"
      "p0 ZLVENV_PTR_PTR in INT ENVVAR\n"
      "ret INT 0\n";
  // Closing is recorded by the address of the caller's variable, hence ENVVAR, whereas the two
  // freeing calls show the handle itself, LP or PS.
  std::map<int64_t, std::string> names = {{addr(rec_h.env), "ENV"},
                                          {addr(rec_h.lp), "LP"},
                                          {addr(rec_h.ps), "PS"},
                                          {addr(rec_h.env_var), "ENVVAR"}};
  EXPECT_EQ(join_lines(db.listing(names)), expected);
  // The session calls twelve different functions once each.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM functions"), 12);
}

}  // namespace
