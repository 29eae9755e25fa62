// The exported dispatchers: their answers without an environment, with an
// empty slot, the outputs they clear first, the exported symbol set and the
// generated files against the operation list.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "apitest.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"

namespace {

const char *kFlag = "set";

TEST(Dispatch, NullEnvironmentAnswersByShape) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ZLVaddrows(nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr),
            1002);
  EXPECT_EQ(ZLVLaddrows(nullptr, nullptr, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr),
            1002);
  EXPECT_EQ(ZLVgetnumcols(nullptr, nullptr), 0);
  EXPECT_EQ(ZLVSgetitcnt(nullptr, nullptr), 0);
  EXPECT_EQ(ZLVversion(nullptr), nullptr);
  EXPECT_EQ(ZLVmsgstr(nullptr, "text\n"), 0);
  EXPECT_EQ(ZLVkilldnorms(nullptr), 1002);
  EXPECT_EQ(ZLVEgetCache(nullptr), nullptr);
  EXPECT_EQ(ZLVEobjfromx(nullptr, nullptr), 0.0);
  EXPECT_EQ(ZLVNETgetnumarcs(nullptr, nullptr), 0);
  EXPECT_EQ(ZLVSmultiobjgetcntinfo(nullptr, nullptr, 0, nullptr, 0), 1002);
  EXPECT_EQ(ZLVcloseZELVO(nullptr), 0);
  ZLVENVptr none = nullptr;
  EXPECT_EQ(ZLVcloseZELVO(&none), 0);

  int status = 0;
  EXPECT_EQ(ZLVcreateprob(nullptr, &status, "p"), nullptr);
  EXPECT_EQ(status, 1002);
  status = 0;
  EXPECT_EQ(ZLVcloneprob(nullptr, nullptr, &status), nullptr);
  EXPECT_EQ(status, 1002);
  EXPECT_EQ(ZLVparamsetcreate(nullptr, nullptr), nullptr);  // no status pointer: nothing written
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(Dispatch, ProblemHandleMustNameItself) {
  // A record whose first word is not its own address is no problem.
  void *fake[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(ZLVkillpnorms(reinterpret_cast<ZLVLPptr>(fake)), 1002);
  fake[0] = fake;  // names itself, but has no root environment
  EXPECT_EQ(ZLVkillpnorms(reinterpret_cast<ZLVLPptr>(fake)), 1002);
}

TEST(Dispatch, ErrorTextWithoutEnvironment) {
  char buf[1024];
  EXPECT_EQ(ZLVgeterrorstring(nullptr, 1002, buf), buf);
  EXPECT_STREQ(buf, "ZELVO Error  1002: No environment.\n");
  EXPECT_EQ(ZLVgeterrorstring(nullptr, 0, buf), nullptr);
  EXPECT_EQ(ZLVgeterrorstring(nullptr, 100000, buf), nullptr);
  EXPECT_EQ(ZLVLgeterrorstring(nullptr, 1811, buf), buf);
  EXPECT_STREQ(buf, "ZELVO Error  1811: Attempt to invoke unsupported operation.\n");
}

TEST(Dispatch, OutputsClearedBeforeAnyTest) {
  ZLVlpcallbackfunction f = reinterpret_cast<ZLVlpcallbackfunction>(&kFlag);
  void *h = &f;
  EXPECT_EQ(ZLVgetlpcallbackfunc(nullptr, &f, &h), 1002);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(h, nullptr);

  ZLVcallbackfunction g = reinterpret_cast<ZLVcallbackfunction>(&kFlag);
  ZLVLONG mask = 7;
  h = &g;
  EXPECT_EQ(ZLVScallbackgetfunc(nullptr, nullptr, &mask, &g, &h), 1002);
  EXPECT_EQ(g, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(mask, 7);  // the mask is not one of the cleared outputs

  void *old = &g;
  EXPECT_EQ(ZLVLcallbacksetnodeuserhandle(nullptr, nullptr, 0, 0, nullptr, &old), 1002);
  EXPECT_EQ(old, nullptr);
  ZLVnodecallbackfunction n = reinterpret_cast<ZLVnodecallbackfunction>(&kFlag);
  h = &n;
  EXPECT_EQ(ZLVgetnodecallbackfunc(nullptr, &n, &h), 1002);
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(h, nullptr);
}

class DispatchEnv : public ApiTest {};

TEST_F(DispatchEnv, EmptySlotReportsOnce) {
  // An operation without a body answers 1811, printed once. Every slot of
  // the normal set holds a body, so the environment is pointed at a copy
  // of its set with one slot emptied.
  const ApiTableSet *saved = env->tables;
  ApiTableSet set = *saved;
  ApiTable_mip_1 mip1 = *saved->mip1;
  mip1.refinemipstartconflict = nullptr;
  set.mip1 = &mip1;
  env->tables = &set;
  EXPECT_EQ(ZLVSrefinemipstartconflict(env, nullptr, 0, nullptr, nullptr), 1811);
  env->tables = saved;
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], "ZELVO Error  1811: Attempt to invoke unsupported operation.\n");

  errors.lines.clear();
  EXPECT_EQ(ZLVEcangetbase(env, nullptr), 0);  // value shape
  EXPECT_EQ(errors.lines.size(), 1u);
}

TEST_F(DispatchEnv, WidthZeroHasNoCountInfoSlot) {
  EXPECT_EQ(ZLVLmultiobjgetcntinfo(env, nullptr, 0, nullptr, 0), 1009);
  void *lib = dlopen(nullptr, RTLD_NOW);
  EXPECT_EQ(dlsym(lib, "ZLVmultiobjgetcntinfo"), nullptr);
  EXPECT_EQ(dlsym(lib, "ZLVmultiobjgetdiminfo"), nullptr);
  dlclose(lib);
}

std::string source_root() { return std::string(ZELVO_TEST_SOURCE_DIR) + "/.."; }

// Export names the operation list gives: each slot operation in its widths
// and the exports without a slot.
std::set<std::string> listed_exports() {
  std::ifstream in(source_root() + "/src/zelvo/api/oplist.txt");
  std::set<std::string> names;
  std::string line;
  std::regex row(R"(^(\S+)\s+(\S+)\s+(\S+)\s.*$)");
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.empty() || line[0] == '#' || !std::regex_match(line, m, row)) continue;
    bool width0 = line.find(" nowidth0") == std::string::npos;
    bool wide = line.find(" widths=0") == std::string::npos;
    if (width0) names.insert("ZLV" + m[3].str());
    if (wide) {
      names.insert("ZLVS" + m[3].str());
      names.insert("ZLVL" + m[3].str());
    }
  }
  return names;
}

// Functions declared in the header section that the runtime owners fill
// with their exports without a slot.
std::set<std::string> runtime_section_exports() {
  std::ifstream in(source_root() + "/include/zelvo.h");
  std::set<std::string> names;
  bool inside = false;
  std::regex fn(R"(\b(ZLV[A-Za-z0-9_]+)\s*\()");
  for (std::string line; std::getline(in, line);) {
    if (line.find("begin section: runtime exports") != std::string::npos) inside = true;
    if (line.find("end section: runtime exports") != std::string::npos) inside = false;
    if (!inside) continue;
    for (std::sregex_iterator it(line.begin(), line.end(), fn), end; it != end; ++it)
      names.insert((*it)[1].str());
  }
  return names;
}

// Functions the public header declares.
std::set<std::string> header_declarations() {
  std::ifstream in(source_root() + "/include/zelvo.h");
  std::set<std::string> names;
  std::regex fn(R"(^ZLVLIBAPI\b.*?\b(ZLV[A-Za-z0-9_]+)\s*\()");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, fn)) names.insert(m[1].str());
  }
  return names;
}

std::string shared_library() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  exe[n] = '\0';
  std::string dir(exe);
  dir.erase(dir.rfind('/'));
  return dir + "/../libzelvo2210.so";
}

TEST(Exports, SharedLibraryExportsExactlyTheList) {
  std::set<std::string> expected = listed_exports();
  // 526 slots per width, two gaps in width 0 and the one empty extension
  // slot in every width, plus the exports without a slot.
  // Exports without a slot come in three widths, in the plain width alone
  // when marked widths=0, or in the two wider widths when marked nowidth0
  // (their plain export is declared in the runtime section).
  size_t noslot = 0, plain_only = 0, wide_only = 0;
  std::ifstream in(source_root() + "/src/zelvo/api/oplist.txt");
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("noslot", 0) != 0) continue;
    if (l.find("widths=0") != std::string::npos) ++plain_only;
    else if (l.find(" nowidth0") != std::string::npos) ++wide_only;
    else ++noslot;
  }
  EXPECT_EQ(expected.size(), 3 * 525 - 2 + 3 * noslot + plain_only + 2 * wide_only);
  for (const auto &n : runtime_section_exports()) expected.insert(n);

  std::string lib = shared_library();
  ASSERT_EQ(access(lib.c_str(), R_OK), 0) << lib;
  std::string cmd = "nm -D --defined-only " + lib;
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> exported;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) {
    std::istringstream ls(buf);
    std::string addr, kind, name;
    ls >> addr >> kind >> name;
    if (kind == "T" || kind == "W" || kind == "D" || kind == "B" || kind == "R")
      exported.insert(name);
  }
  ASSERT_EQ(pclose(p), 0);
  const std::set<std::string> declared = header_declarations();
  for (const auto &n : expected) EXPECT_TRUE(exported.count(n)) << "not exported: " << n;
  for (const auto &n : exported) {
    if (n.rfind("Java_qelt_zelvo_Zelvo_", 0) == 0) continue;  // natives of the Java bridge
    EXPECT_TRUE(expected.count(n)) << "exported, not listed: " << n;
    EXPECT_TRUE(declared.count(n)) << "exported, not in include/zelvo.h: " << n;
  }
}

TEST(Exports, GeneratedFilesMatchTheList) {
  std::string cmd = "python3 " + source_root() + "/src/zelvo/api/genapi.py --check";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace
