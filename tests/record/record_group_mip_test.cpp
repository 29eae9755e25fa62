// A recorded MIP session: a model read, a legacy MIP callback registered
// and read back, a MIP start, the search with a generic callback that calls
// the interface, and pool queries; its rows against a listing written out
// here and its results against an unrecorded run.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "rectest.h"
#include "zelvo.h"
#include "zelvo/record/zlvr.h"

namespace {

const std::string kModel = std::string(ZELVO_SHARED_DATA) + "/miplib3/p0033.mps.gz";

std::string dbl(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

int legacy_cb(ZLVCENVptr, void *, int, void *) { return 0; }

struct Watch {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  int calls = 0;
  int cols = 0;
};

// Reads the search's progress and asks the problem for its size: neither is
// recorded, the search being the outermost call.
int generic_cb(ZLVCALLBACKCONTEXTptr ctx, ZLVLONG, void *handle) {
  auto *w = static_cast<Watch *>(handle);
  ZLVLONG nodes = -1;
  if (ZLVcallbackgetinfolong(ctx, 1, &nodes) == 0) ++w->calls;
  w->cols = ZLVgetnumcols(w->env, w->lp);
  return 0;
}

struct Results {
  int status[12] = {};
  int starts = -1, solns = -1;
  double obj = 0, best = 0, pool = 0;
  bool operator==(const Results &o) const {
    for (int i = 0; i < 12; ++i)
      if (status[i] != o.status[i]) return false;
    return starts == o.starts && solns == o.solns && obj == o.obj && best == o.best && pool == o.pool;
  }
};

struct Handles {
  ZLVENVptr env = nullptr;
  ZLVLPptr lp = nullptr;
  ZLVcallbackfunctionlegacy fn = nullptr;
  void *fn_handle = nullptr;
  Watch watch;
};

Results run(bool record, Handles *h) {
  Results r;
  int st = -1;
  ZLVENVptr env = ZLVopenZELVO(&st);
  h->env = env;
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  // Without presolve, root cuts and the root's branching selection of
  // pseudo-cost branching, p0033 needs a node beyond the root, where the
  // global-progress callback is called (otherwise the root solves it).
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_VARSEL, 4), 0);
  EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_CUTPASS, -1), 0);
  if (record) {
    EXPECT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  }
  ZLVLPptr lp = ZLVcreateprob(env, &r.status[0], "p0033");
  h->lp = lp;
  h->watch.env = env;
  h->watch.lp = lp;
  r.status[1] = ZLVreadcopyprob(env, lp, kModel.c_str(), nullptr);
  r.status[2] = ZLVsetmipcallbackfunc(env, legacy_cb, &h->watch);
  r.status[3] = ZLVgetmipcallbackfunc(env, &h->fn, &h->fn_handle);
  r.status[4] = ZLVsetmipcallbackfunc(env, nullptr, nullptr);
  r.status[5] = ZLVcallbacksetfunc(env, lp, 8, generic_cb, &h->watch);
  int beg = 0, ind[2] = {0, 1}, effort = 0;
  double val[2] = {0, 0};
  char name[] = "start";
  char *names[1] = {name};
  r.status[6] = ZLVaddmipstarts(env, lp, 1, 2, &beg, ind, val, &effort, names);
  r.starts = ZLVgetnummipstarts(env, lp);
  r.status[7] = ZLVmipopt(env, lp);
  r.status[8] = ZLVgetobjval(env, lp, &r.obj);
  r.status[9] = ZLVgetbestobjval(env, lp, &r.best);
  r.solns = ZLVgetsolnpoolnumsolns(env, lp);
  r.status[10] = ZLVgetsolnpoolobjval(env, lp, 0, &r.pool);
  r.status[11] = ZLVfreeprob(env, &lp);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
  return r;
}

TEST(RecordGroupMip, SessionRowsEqualTheWrittenListingAndResultsTheUnrecordedOnes) {
  TempCwd cwd;
  Handles plain_h, rec_h;
  Results plain = run(false, &plain_h);
  EXPECT_TRUE(cwd.databases().empty());
  Results rec = run(true, &rec_h);
  EXPECT_TRUE(plain == rec);
  for (int s : rec.status) EXPECT_EQ(s, 0);
  EXPECT_EQ(rec.obj, 3089.0);
  EXPECT_GT(rec.solns, 0);
  EXPECT_GT(rec_h.watch.calls, 0);
  EXPECT_EQ(rec_h.watch.cols, 33);
  EXPECT_EQ(rec_h.fn, &legacy_cb);
  auto files = cwd.databases();
  ASSERT_EQ(files.size(), 1u);
  const std::string expected =
      "ZLVcreateprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p2 CHR_CONST_PTR in TXT \"p0033\"\n"
      "ret ZLVLP_PTR LP\n"
      "p1 INT_PTR out INT 0\n"
      "ZLVreadcopyprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR in INT LP\n"
      "p2 CHR_CONST_PTR in TXT \"" + kModel + "\"\n"
      "p3 CHR_CONST_PTR in TXT NULL\n"
      "ret INT 0\n"
      "ZLVsetmipcallbackfunc\n"
      "p0 ZLVENV_PTR in INT ENV\n"
      "p1 FUNC_PTR in INT LEGACY\n"
      "p2 VOID_PTR in INT WATCH\n"
      "ret INT 0\n"
      // The getter's outputs are the addresses of the caller's variables.
      "ZLVgetmipcallbackfunc\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "ret INT 0\n"
      "p1 FUNC_PTR_PTR out INT FNVAR\n"
      "p2 VOID_PTR_PTR out INT HANDLEVAR\n"
      "ZLVsetmipcallbackfunc\n"
      "p0 ZLVENV_PTR in INT ENV\n"
      "p1 FUNC_PTR in INT 0\n"
      "p2 VOID_PTR in INT 0\n"
      "ret INT 0\n"
      "ZLVcallbacksetfunc\n"
      "p0 ZLVENV_PTR in INT ENV\n"
      "p1 ZLVLP_PTR in INT LP\n"
      "p2 ZLVLONG in INT 8\n"
      "p3 FUNC_PTR in INT GENERIC\n"
      "p4 VOID_PTR in INT WATCH\n"
      "ret INT 0\n"
      "ZLVaddmipstarts\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR in INT LP\n"
      "p2 INT in INT 1\n"
      "p3 INT in INT 2\n"
      "p4 INT_CONST_PTR in INT [0]\n"
      "p5 INT_CONST_PTR in INT [0,1]\n"
      "p6 DBL_CONST_PTR in DBL [0,0]\n"
      "p7 INT_CONST_PTR in INT [0]\n"
      "p8 CHR_PTR_PTR in TXT [\"start\"]\n"
      "ret INT 0\n"
      "ZLVgetnummipstarts\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "ret INT 1\n"
      // The search: its two handles and its status, nothing from the callback.
      "ZLVmipopt\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR in INT LP\n"
      "ret INT 0\n"
      "ZLVgetobjval\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "ret INT 0\n"
      "p2 DBL_PTR out DBL 3089\n"
      "ZLVgetbestobjval\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "ret INT 0\n"
      "p2 DBL_PTR out DBL " + dbl(plain.best) + "\n"
      "ZLVgetsolnpoolnumsolns\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "ret INT " + std::to_string(plain.solns) + "\n"
      "ZLVgetsolnpoolobjval\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_CONST_PTR in INT LP\n"
      "p2 INT in INT 0\n"
      "ret INT 0\n"
      "p3 DBL_PTR out DBL " + dbl(plain.pool) + "\n"
      "ZLVfreeprob\n"
      "p0 ZLVENV_CONST_PTR in INT ENV\n"
      "p1 ZLVLP_PTR_PTR in INT LP\n"
      "ret INT 0\n"
      "ZLVcloseZELVO\n"
      "p0 ZLVENV_PTR_PTR in INT ENVVAR\n"
      "ret INT 0\n";
  const std::map<int64_t, std::string> names = {
      {addr(rec_h.env), "ENV"},
      {addr(rec_h.lp), "LP"},
      {int64_t(reinterpret_cast<intptr_t>(&legacy_cb)), "LEGACY"},
      {int64_t(reinterpret_cast<intptr_t>(&generic_cb)), "GENERIC"},
      {addr(&rec_h.watch), "WATCH"},
      {addr(&rec_h.fn), "FNVAR"},
      {addr(&rec_h.fn_handle), "HANDLEVAR"}};
  std::vector<std::string> lines = RecDb(files[0]).listing(names);
  // The closing call names the run's own environment variable.
  for (auto &l : lines)
    if (l.rfind("p0 ZLVENV_PTR_PTR in INT ", 0) == 0) l = "p0 ZLVENV_PTR_PTR in INT ENVVAR";
  EXPECT_EQ(join_lines(lines), expected);
}

// A search run through the normal slot leaves the depth at 0, so the calls
// that its branch callback makes are the outermost ones and are recorded:
// the 64-bit family's branch maker with its sequence number, while the
// branch-constraint query for a child that does not exist records nothing.
struct Branching {
  int calls = 0;
  int refused = 0;
  int untouched = 0;
  int made = 0;
  void *cbdata = nullptr;
  int where = 0;
  int first_cnt = 0;
  ZLVLCNT first_seq = -1;
  // Queries made at the first call, recorded as outermost calls.
  int asked[4] = {-1, -1, -1, -1};
  double x[5] = {};
  ZLVNNZ nz = -1, surplus = -1, beg[1] = {}, ind[1] = {};
  double rhs[1] = {}, val[1] = {};
  char sense[1] = {};
  ZLVLPptr nodelp = nullptr;
  ZLVCLPptr lp = nullptr;
};

int branch_cb(ZLVCENVptr env, void *cbdata, int where, void *h, int, int, int nodecnt, int bdcnt,
              const int *nodebeg, const int *ind, const char *lu, const double *bd, const double *est,
              int *action) {
  *action = 0;
  auto *b = static_cast<Branching *>(h);
  if (b->calls++ > 0 || nodecnt < 1) return 0;
  b->cbdata = cbdata;
  b->where = where;
  int rows = -1;
  ZLVNNZ nz = -1, surplus = -1;
  b->refused = ZLVgetcallbackbranchconstraints(env, cbdata, where, nodecnt, &rows, &nz, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, 0, &surplus);
  b->untouched = rows == -1 && nz == -1 && surplus == -1;
  b->asked[0] = ZLVgetcallbacknodex(env, cbdata, where, b->x, 3, 7);
  // The first child's constraints without their count: arrays of none.
  b->asked[1] = ZLVgetcallbackbranchconstraints(env, cbdata, where, 0, nullptr, &b->nz, b->rhs, b->sense, b->beg,
                                                b->ind, b->val, 0, &b->surplus);
  b->asked[2] = ZLVgetcallbacknodelp(env, cbdata, where, &b->nodelp);
  b->asked[3] = ZLVgetcallbacklp(env, cbdata, where, &b->lp);
  // The default children, made again.
  for (int k = 0; k < nodecnt; ++k) {
    const int from = nodebeg[k], to = k + 1 < nodecnt ? nodebeg[k + 1] : bdcnt;
    ZLVLCNT seq = -1;
    if (ZLVLbranchcallbackbranchbds(env, cbdata, where, to - from, ind + from, lu + from, bd + from, est[k], nullptr,
                                    &seq) == 0)
      ++b->made;
    if (k == 0) {
      b->first_cnt = to - from;
      b->first_seq = seq;
    }
  }
  *action = 2;
  return 0;
}

TEST(RecordGroupMip, CallsFromACallbackOfAnUnrecordedSearchAreRecorded) {
  TempCwd cwd;
  int st = -1;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  // The callback needs a tree: presolved, with root cuts or under
  // pseudo-cost branching, p0033 is closed at the root.
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_VARSEL, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CUTPASS, -1), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, kModel.c_str(), nullptr), 0);
  Branching b;
  ASSERT_EQ(ZLVsetbranchcallbackfunc(env, branch_cb, &b), 0);
  ASSERT_EQ(zlvrecord_db.normal->mip0->mipopt(env, lp), 0);
  EXPECT_EQ(zlvrecord_depth(), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_EQ(obj, 3089.0);
  ASSERT_GT(b.calls, 0);
  EXPECT_NE(b.refused, 0);
  EXPECT_TRUE(b.untouched);
  ASSERT_EQ(b.first_cnt, 1);
  {
    RecDb db(cwd.databases().at(0));
    auto count = [&](const char *name) {
      return db.count(std::string("SELECT COUNT(*) FROM calls c JOIN functions f ON f.id = c.func_id WHERE "
                                  "f.name = '") + name + "'");
    };
    EXPECT_EQ(count("ZLVmipopt"), 0);
    // The query for the child that does not exist is not among them.
    EXPECT_EQ(count("ZLVgetcallbackbranchconstraints"), 1);
    EXPECT_EQ(count("ZLVLbranchcallbackbranchbds"), b.made);
    const std::map<int64_t, std::string> names = {{addr(env), "ENV"},
                                                  {addr(b.cbdata), "CBDATA"},
                                                  {addr(&b.nodelp), "NODELPVAR"},
                                                  {addr(b.lp), "CBLP"}};
    std::vector<std::string> lines = db.listing(names);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(b.asked[k], 0) << k;
    EXPECT_NE(b.lp, nullptr);
    auto call_of = [&](const std::string &name) {
      size_t from = 0;
      while (from < lines.size() && lines[from] != name) ++from;
      size_t to = from + 1;
      while (to < lines.size() && lines[to].rfind("ZLV", 0) != 0) ++to;
      return join_lines(std::vector<std::string>(lines.begin() + long(std::min(from, lines.size())),
                                                 lines.begin() + long(to > lines.size() ? lines.size() : to)));
    };
    const std::string head = "p0 ZLVENV_CONST_PTR in INT ENV\np1 VOID_PTR in INT CBDATA\np2 INT in INT " +
                             std::to_string(b.where) + "\n";
    std::string xs;
    // A zero is stored without its sign.
    for (double v : b.x) xs += (xs.empty() ? "" : ",") + dbl(v == 0.0 ? 0.0 : v);
    // A range of 3 to 7: five rows numbered from 0.
    EXPECT_EQ(call_of("ZLVgetcallbacknodex"),
              "ZLVgetcallbacknodex\n" + head + "p4 INT in INT 3\np5 INT in INT 7\nret INT 0\np3 DBL_PTR out DBL [" + xs +
                  "]\n");
    EXPECT_EQ(call_of("ZLVgetcallbackbranchconstraints"),
              "ZLVgetcallbackbranchconstraints\n" + head +
                  "p3 INT in INT 0\np11 INT in INT 0\nret INT 0\np4 INT_PTR out NULL\np5 INT_PTR out INT 0\n"
                  "p6 DBL_PTR out DBL [0]\np7 CHR_PTR out CHR [0]\np8 INT_PTR out INT [0]\np9 INT_PTR out INT [0]\n"
                  "p10 DBL_PTR out DBL [0]\np12 INT_PTR out INT 0\n");
    // The node problem by the caller's variable, the callback's problem by
    // the handle stored.
    EXPECT_EQ(call_of("ZLVgetcallbacknodelp"),
              "ZLVgetcallbacknodelp\n" + head + "ret INT 0\np3 ZLVLP_PTR_PTR out INT NODELPVAR\n");
    EXPECT_EQ(call_of("ZLVgetcallbacklp"), "ZLVgetcallbacklp\n" + head + "ret INT 0\np3 ZLVLP_CONST_PTR_PTR out INT CBLP\n");
    size_t at = 0;
    while (at < lines.size() && lines[at] != "ZLVLbranchcallbackbranchbds") ++at;
    ASSERT_LT(at + 12, lines.size());
    // The child's one bound, as the default branching gave it.
    const std::string bound = lines[at + 5], code = lines[at + 6], value = lines[at + 7];
    EXPECT_EQ(join_lines(std::vector<std::string>(lines.begin() + long(at), lines.begin() + long(at) + 12)),
              "ZLVLbranchcallbackbranchbds\np0 ZLVENV_CONST_PTR in INT ENV\np1 VOID_PTR in INT CBDATA\n"
              "p2 INT in INT " + std::to_string(b.where) + "\np3 ZLVINT in INT 1\n" + bound + "\n" + code + "\n" +
                  value + "\n" + lines[at + 8] + "\np8 VOID_PTR in INT 0\nret INT 0\n"
              "p9 ZLVLONG_PTR out INT " + std::to_string(b.first_seq) + "\n");
    EXPECT_EQ(bound.rfind("p4 ZLVINT_CONST_PTR in INT [", 0), 0u);
    EXPECT_EQ(code.rfind("p5 CHR_CONST_PTR in CHR [", 0), 0u);
    EXPECT_EQ(value.rfind("p6 DBL_CONST_PTR in DBL [", 0), 0u);
    EXPECT_EQ(lines[at + 8].rfind("p7 DBL in DBL ", 0), 0u);
  }
  ASSERT_EQ(ZLVsetbranchcallbackfunc(env, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

// The same callback under a recorded search (the search the outermost
// call): its queries and branch makers write no rows and answer as the
// operations do, and the branch-constraint query for a child that does not
// exist is still refused before the operation, its outputs untouched.
TEST(RecordGroupMip, CallsFromACallbackOfARecordedSearchWriteNoRows) {
  TempCwd cwd;
  int st = -1;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_THREADS, 1), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_PREIND, 0), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_VARSEL, 4), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_CUTPASS, -1), 0);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p0033");
  ASSERT_EQ(ZLVreadcopyprob(env, lp, kModel.c_str(), nullptr), 0);
  Branching b;
  ASSERT_EQ(ZLVsetbranchcallbackfunc(env, branch_cb, &b), 0);
  ASSERT_EQ(ZLVsetintparam(env, ZLV_PARAM_RECORD, 1), 0);
  ASSERT_EQ(ZLVmipopt(env, lp), 0);
  EXPECT_EQ(zlvrecord_depth(), 0);
  double obj = 0;
  ASSERT_EQ(ZLVgetobjval(env, lp, &obj), 0);
  EXPECT_EQ(obj, 3089.0);
  ASSERT_GT(b.calls, 0);
  EXPECT_NE(b.refused, 0);
  EXPECT_TRUE(b.untouched);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(b.asked[k], 0) << k;
  EXPECT_GT(b.made, 0);
  EXPECT_GE(b.first_seq, 0);
  {
    RecDb db(cwd.databases().at(0));
    auto count = [&](const char *name) {
      return db.count(std::string("SELECT COUNT(*) FROM calls c JOIN functions f ON f.id = c.func_id WHERE "
                                  "f.name = '") + name + "'");
    };
    EXPECT_EQ(count("ZLVmipopt"), 1);
    for (const char *name : {"ZLVgetcallbackbranchconstraints", "ZLVgetcallbacknodex", "ZLVgetcallbacknodelp",
                             "ZLVgetcallbacklp", "ZLVLbranchcallbackbranchbds"})
      EXPECT_EQ(count(name), 0) << name;
  }
  ASSERT_EQ(ZLVsetbranchcallbackfunc(env, nullptr, nullptr), 0);
  EXPECT_EQ(ZLVfreeprob(env, &lp), 0);
  EXPECT_EQ(ZLVcloseZELVO(&env), 0);
}

}  // namespace
