// The public header as a user reads it: a named constant for every code of
// the library's status table, with its text, the sense, basis and callback
// information constants answering as the library does, a line on what every
// parameter governs, and a name for every parameter of every prototype.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/env/callback.h"
#include "zelvo/mip/mipuctrl.h"
#include "zelvo/model/load.h"

namespace {

std::string header_text() {
  std::ifstream in(std::string(ZELVO_TEST_SOURCE_DIR) + "/../include/zelvo.h");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Header, StatusConstantsAreTheStatusTable) {
  const std::string h = header_text();
  std::map<int, std::string> named;  // code -> the text after the constant
  std::regex def(R"(#define ZLV_STAT_\w+\s+(\d+)\s+/\* (.*) \*/)");
  for (std::sregex_iterator it(h.begin(), h.end(), def), end; it != end; ++it) {
    const int code = std::stoi((*it)[1].str());
    EXPECT_EQ(named.count(code), 0u) << "two constants for " << code;
    named[code] = (*it)[2].str();
  }
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ASSERT_EQ(st, 0);
  char text[512];
  int codes = 0;
  for (int code = 1; code < 1000; ++code) {
    if (ZLVgetstatstring(env, code, text) == nullptr) {
      EXPECT_EQ(named.count(code), 0u) << "constant for the unknown status " << code;
      continue;
    }
    ++codes;
    ASSERT_EQ(named.count(code), 1u) << "no constant for status " << code << " (" << text << ")";
    EXPECT_EQ(named[code], text) << code;
  }
  EXPECT_EQ(size_t(codes), named.size());
  EXPECT_GT(codes, 0);
  ZLVcloseZELVO(&env);
}

TEST(Header, ProblemTypesAndContextsAreTheLibrarys) {
  static_assert(ZLV_PROBTYPE_LP == ZLV_PROB_LP && ZLV_PROBTYPE_MILP == ZLV_PROB_MILP);
  static_assert(ZLV_PROBTYPE_FIXEDMIQCP == ZLV_PROB_FIXEDMIQCP && ZLV_PROBTYPE_NODEQP == ZLV_PROB_NODEQP);
  static_assert(ZLV_CALLBACK_CONTEXT_CANDIDATE == ZLVCB_CTX_CANDIDATE);
  static_assert(ZLV_CALLBACK_CONTEXT_BRANCHING == ZLVCB_CTX_BRANCHING);
  static_assert(ZLV_CALLBACK_MIP_BRANCH == kMipCbBranch && ZLV_CALLBACK_MIP_INCUMBENT_START == kMipCbIncumbentStart);
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  EXPECT_EQ(ZLVgetprobtype(env, lp), ZLV_PROBTYPE_LP);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// max x + 2y, x + y <= 1.5, 0 <= x, y <= 1: y at its upper bound, x basic,
// the row's slack at its bound; the primal simplex reports its iterations
// under both information codes.
struct LpInfo {
  int calls = 0, itcount = -1;
  long long itlong = -1;
};
int lp_callback(ZLVCENVptr env, void *cbdata, int wherefrom, void *handle) {
  auto *info = static_cast<LpInfo *>(handle);
  ++info->calls;
  ZLVgetcallbackinfo(env, cbdata, wherefrom, ZLV_CBINFO_ITCOUNT, &info->itcount);
  ZLVgetcallbackinfo(env, cbdata, wherefrom, ZLV_CBINFO_ITCOUNT_LONG, &info->itlong);
  return 0;
}

TEST(Header, SenseBasisAndCallbackConstantsAnswerAsTheLibrary) {
  int st = 0;
  ZLVENVptr env = ZLVopenZELVO(&st);
  ZLVLPptr lp = ZLVcreateprob(env, &st, "p");
  const double obj[] = {1, 2}, lb[] = {0, 0}, ub[] = {1, 1}, rhs[] = {1.5}, val[] = {1, 1};
  const int ind[] = {0, 1};
  const char sense[] = {'L'};
  const ZLVNNZ beg[] = {0};
  ASSERT_EQ(ZLVnewcols(env, lp, 2, obj, lb, ub, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVaddrows(env, lp, 0, 1, 2, rhs, sense, beg, ind, val, nullptr, nullptr), 0);
  ASSERT_EQ(ZLVchgobjsen(env, lp, ZLV_OBJSEN_MAX), 0);
  EXPECT_EQ(ZLVgetobjsen(env, lp), ZLV_OBJSEN_MAX);
  LpInfo info;
  ASSERT_EQ(ZLVsetlpcallbackfunc(env, lp_callback, &info), 0);
  ASSERT_EQ(ZLVprimopt(env, lp), 0);
  int cstat[2] = {-1, -1}, rstat[1] = {-1};
  ASSERT_EQ(ZLVgetbase(env, lp, cstat, rstat), 0);
  EXPECT_EQ(cstat[0], ZLV_BASIS_BASIC);
  EXPECT_EQ(cstat[1], ZLV_BASIS_AT_UPPER);
  EXPECT_EQ(rstat[0], ZLV_BASIS_AT_LOWER);
  ASSERT_GT(info.calls, 0);
  EXPECT_GE(info.itcount, 0);
  EXPECT_EQ(info.itlong, info.itcount);
  ZLVfreeprob(env, &lp);
  ZLVcloseZELVO(&env);
}

// Every parameter macro follows a comment that says what it governs, before
// its type, default and range.
TEST(Header, EveryParameterSaysWhatItGoverns) {
  std::istringstream in(header_text());
  std::string line, comment;
  const std::regex doc(R"(\S.* \((int|long|double|string), default .*\)\.)");
  int all = 0, documented = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("/* ", 0) == 0) comment.clear(), inside = true;
    if (inside) {
      std::string part = line.substr(line.rfind(" * ", 0) == 0 || line.rfind("/* ", 0) == 0 ? 3 : 0);
      const size_t close = part.find("*/");
      if (close != std::string::npos) part = part.substr(0, close), inside = false;
      while (!part.empty() && part.back() == ' ') part.pop_back();
      comment += (comment.empty() ? "" : " ") + part;
      continue;
    }
    if (line.rfind("#define ZLV_PARAM_", 0) != 0) continue;
    ++all;
    if (std::regex_match(comment, doc)) ++documented;
    else ADD_FAILURE() << line << ": " << comment;
  }
  EXPECT_EQ(documented, all);
  EXPECT_EQ(all, 190);
}

// Every prototype names each of its parameters.
TEST(Header, EveryPrototypeNamesItsParameters) {
  const std::string h = header_text();
  std::regex proto(R"(ZLVLIBAPI [^;(]*\b(ZLV\w+)\s*\(([^;]*)\);)");
  std::regex named(R"(.*[\s*]([A-Za-z_]\w*)$)");
  int protos = 0;
  std::vector<std::string> unnamed;
  for (std::sregex_iterator it(h.begin(), h.end(), proto), end; it != end; ++it) {
    ++protos;
    std::string args = (*it)[2].str();
    for (char &ch : args)
      if (ch == '\n') ch = ' ';
    if (args == "void") continue;
    // Parameters at the outer level; a function-pointer parameter is named
    // inside its first parentheses.
    std::vector<std::string> params(1);
    int depth = 0;
    for (char ch : args) {
      if (ch == ',' && depth == 0) {
        params.emplace_back();
        continue;
      }
      depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
      params.back() += ch;
    }
    for (std::string p : params) {
      p.erase(0, p.find_first_not_of(' '));
      p.erase(p.find_last_not_of(' ') + 1);
      std::smatch m;
      const bool fnptr = std::regex_search(p, m, std::regex(R"(\(\s*\*\s*[A-Za-z_]\w*\s*\))"));
      const bool ok = fnptr || (std::regex_match(p, m, named) && m[1] != "const" && m[1] != "int" &&
                                m[1] != "double" && m[1] != "char" && m[1].str().rfind("ZLV", 0) != 0);
      if (!ok) unnamed.push_back((*it)[1].str() + ": " + p);
    }
  }
  EXPECT_GT(protos, 0);
  std::string list;
  for (size_t i = 0; i < unnamed.size() && i < 20; ++i) list += unnamed[i] + "\n";
  EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " parameters without a name, first:\n" << list;
}

}  // namespace
