// Model-file dispatch: kinds from type strings, names and content (also
// compressed), file-name checks and the choice of the writer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fileiofixture.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/zlvio.h"

namespace {

class DispatchTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    const char *base = std::getenv("TMPDIR");
    dir = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/zlvfileXXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
  }
  void TearDown() override {
    for (const auto &f : made) std::remove(f.c_str());
    rmdir(dir.c_str());
    FileTest::TearDown();
  }
  // Writes text through a stream compressed by the suffix of `as`, then
  // renames the file to `name` (which may have no suffix at all).
  std::string write_file(const std::string &as, const std::string &name, const std::string &text) {
    const std::string tmp = dir + "/" + as, path = dir + "/" + name;
    ZLVFILE *s = nullptr;
    EXPECT_EQ(zlvio_open_stream(env->allocator, env, tmp.c_str(), nullptr, nullptr, nullptr,
                                nullptr, "wb", nullptr, 0, nullptr, "no_encoding",
                                ZLVIO_COMPRESS_DETECT, &s),
              0);
    zlvio_write(text.data(), 1, text.size(), s);
    EXPECT_EQ(zlvio_close_stream(env->allocator, 0, &s), 0);
    EXPECT_EQ(std::rename(tmp.c_str(), path.c_str()), 0);
    made.push_back(path);
    return path;
  }
  // Kind of a file from its name and content, with the probes a read opens.
  char kind_of(const std::string &name, const void *data, size_t length, int *status) {
    ZLVFILE *bin = nullptr, *txt = nullptr;
    if (data != nullptr) {
      zlvio_open_stream(env->allocator, env, nullptr, data, nullptr, nullptr, nullptr, "rb",
                        nullptr, length, nullptr, "no_encoding", ZLVIO_COMPRESS_DETECT, &bin);
      zlvio_open_stream(env->allocator, env, nullptr, data, nullptr, nullptr, nullptr, "rb",
                        nullptr, length, nullptr, "ISO-8859-1", ZLVIO_COMPRESS_DETECT, &txt);
    } else {
      zlvio_open_stream(env->allocator, env, name.c_str(), nullptr, nullptr, nullptr, nullptr,
                        "rb", nullptr, 0, nullptr, "no_encoding", ZLVIO_COMPRESS_DETECT, &bin);
      zlvio_open_stream(env->allocator, env, name.c_str(), nullptr, nullptr, nullptr, nullptr,
                        "rb", nullptr, 0, nullptr, "ISO-8859-1", ZLVIO_COMPRESS_DETECT, &txt);
    }
    char kind = 0;
    int text = -1;
    *status = rwutil_type_from_file(env, name.c_str(), nullptr, bin, txt, &kind, &text, nullptr);
    zlvio_close_stream(env->allocator, 0, &txt);
    zlvio_close_stream(env->allocator, 0, &bin);
    return kind;
  }
  std::string dir;
  std::vector<std::string> made;
};

TEST_F(DispatchTest, KindFromTypeString) {
  const std::pair<const char *, char> cases[] = {
      {"LP", 'l'},  {"lpfile", 'l'}, {"mps", 'm'}, {"MpSx", 'm'}, {"sav", 's'},
      {"NET", 'n'}, {"min", 'n'},    {"L", '?'},   {"m", '?'},    {"XYZ", '?'},
      {"", '?'},
  };
  for (auto [type, want] : cases) {
    char kind = 0;
    int text = -1;
    const char *ext = "unset";
    EXPECT_EQ(rwutil_type_from_string(env, type, &kind, &text, &ext), 0);
    EXPECT_EQ(kind, want) << type;
    EXPECT_EQ(text, want == 'l' || want == 'm' || want == 'n') << type;
    if (want == '?') {
      EXPECT_EQ(ext, nullptr);
    }
  }
  // A type string wins over the name.
  char kind = 0;
  EXPECT_EQ(rwutil_type_from_file(env, "model.lp", "mps", nullptr, nullptr, &kind, nullptr, nullptr), 0);
  EXPECT_EQ(kind, 'm');
}

TEST_F(DispatchTest, KindFromNameThenContent) {
  struct Case {
    const char *name;
    const char *content;
    char kind;
    int status;
  } cases[] = {
      {"model.lp.gz", "NAME x", 'l', 0}, {"MODEL.QPS", "", 'm', 0},  {"data.min", "", 'n', 0},
      {"a.SAV.bz2", "", 's', 0},         {"x.net.Z", "", 'n', 0},     {".lp", "", 'l', 0},
      {"model", "NAME x\n", 'm', 0},     {"model", "* c\n", 'm', 0},  {"model", "Minimize\n", 'l', 0},
      {"model", "\\ c\n", 'l', 0},       {"model", " max\n", 'l', 0}, {"model", "\n", 'l', 0},
      {"model", "\tx", 's', 0},          {"model", "\r\n", 's', 0},   {"model", "xyz", '?', 0},
      {"model", "", 0, 1424},            {"model.mps.txt", "n", 'm', 0},
  };
  for (const Case &c : cases) {
    int status = -1;
    const std::string text = c.content;
    const char kind = kind_of(c.name, text.data(), text.size(), &status);
    EXPECT_EQ(status, c.status) << c.name << " '" << c.content << "'";
    if (c.status == 0) {
      EXPECT_EQ(kind, c.kind) << c.name << " '" << c.content << "'";
    }
  }
  // The legacy binary header: a length byte, then the product name.
  const std::string legacy = std::string("\x08ZELVO000", 9) + "rest";
  int status = -1;
  EXPECT_EQ(kind_of("blob", legacy.data(), legacy.size(), &status), 's');
  EXPECT_EQ(status, 0);
}

TEST_F(DispatchTest, CompressedFilesAreProbedByContent) {
  const std::string gz = write_file("m1.gz", "model_gz", "NAME compressed\nROWS\n");
  const std::string bz = write_file("m2.bz2", "model_bz", "Minimize\n obj: x\nEnd\n");
  int status = -1;
  EXPECT_EQ(kind_of(gz, nullptr, 0, &status), 'm');
  EXPECT_EQ(status, 0);
  EXPECT_EQ(kind_of(bz, nullptr, 0, &status), 'l');
  EXPECT_EQ(status, 0);
  // Through the read itself: the kind is found and its reader runs (the
  // truncated column file fails in the reader, the LP file reads); a failed
  // read keeps the problem's name.
  const int st = ZLVreadcopyprob(handle, lp, gz.c_str(), nullptr);
  EXPECT_NE(st, 0);
  EXPECT_NE(st, 1811);
  EXPECT_NE(st, 1424);
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, bz.c_str(), nullptr), 0);
  // A network file becomes the problem's LP, named by the path.
  const char flow[] = "p min 2 1\nn 1 1\nn 2 -1\na 1 2 0 4 3\n";
  ASSERT_EQ(ZLVEreadcopyprob(handle, lp, "flow.min", reinterpret_cast<const ZLVBYTE *>(flow),
                             sizeof flow - 1, nullptr),
            0)
      << errors;
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 1);
  EXPECT_EQ(ZLVgetnumrows(handle, lp), 2);
  EXPECT_STREQ(lp->lpdata->name, "flow.min");
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, bz.c_str(), nullptr), 0);
  const std::string unknown = write_file("m3.gz", "model_x", "xyz\n");
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, unknown.c_str(), nullptr), 1424);
  const std::string empty = write_file("m4.bz2", "model_e", "");
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, empty.c_str(), nullptr), 1424);
  EXPECT_EQ(std::string(lp->lpdata->name), bz);
}

TEST_F(DispatchTest, ReadFailures) {
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, (dir + "/none.lp").c_str(), nullptr), 1423);
  EXPECT_NE(errors.find("none.lp"), std::string::npos);
  // With a type no reader knows the file is still looked for: a missing
  // file is reported as missing, not as of an unknown type.
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, (dir + "/gone.dat").c_str(), "XYZ"), 1423);
  EXPECT_NE(errors.find("gone.dat"), std::string::npos);
  const std::string f = write_file("plain", "plain.txt", "NAME x\n");
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, f.c_str(), "XYZ"), 1424);
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, f.c_str(), "m"), 1424);
  const char block[] = "xyz";
  EXPECT_EQ(ZLVEreadcopyprob(handle, lp, "blk", reinterpret_cast<const ZLVBYTE *>(block), 3, nullptr), 1424);
  EXPECT_EQ(ZLVEreadcopyprob(handle, lp, "blk", reinterpret_cast<const ZLVBYTE *>(block), -5, nullptr), 1424);
  EXPECT_EQ(ZLVEreadcopyprob(handle, lp, "blk", reinterpret_cast<const ZLVBYTE *>(block), 3, "lp"), 1436);
  EXPECT_EQ(ZLVreadcopyprob(handle, nullptr, "x.lp", nullptr), 1009);
  EXPECT_STREQ(lp->lpdata->name, "before");
}

TEST_F(DispatchTest, MissingFileNames) {
  const ZLVBYTE block[] = {'N'};
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, nullptr, nullptr), 1004);
  // An empty path is the stream opener's bad argument; a memory block
  // needs no name to be read, the problem then takes the empty name.
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, "", nullptr), 1003);
  EXPECT_EQ(ZLVreadcopyprob(handle, lp, "", "LP"), 1003);
  EXPECT_EQ(ZLVEreadcopyprob(handle, lp, nullptr, block, 1, nullptr), 1004);
  const char model[] = "Minimize\n obj: x\nEnd\n";
  EXPECT_EQ(ZLVEreadcopyprob(handle, lp, "", reinterpret_cast<const ZLVBYTE *>(model),
                             sizeof model - 1, nullptr),
            0);
  EXPECT_STREQ(lp->lpdata->name, "");
  EXPECT_EQ(ZLVgetnumcols(handle, lp), 1);
  EXPECT_EQ(ZLVwriteprob(handle, lp, nullptr, nullptr), 1421);
  EXPECT_EQ(ZLVwriteprob(handle, lp, "", "LP"), 1421);
  EXPECT_EQ(ZLVEwriteprobdev(handle, lp, "out.lp", nullptr, nullptr), 1004);
  EXPECT_NE(errors.find("File name not specified"), std::string::npos);
}

TEST_F(DispatchTest, WriteTypeChoosesTheWriter) {
  // 0: the column-oriented, algebraic and binary writers; 1424: no writer.
  const std::pair<const char *, const char *> written[] = {
      {"out.MPS.gz", nullptr}, {"out.rew", nullptr}, {"x.lp", "mps"}, {"x", "rmp"},
      {"out.lp", nullptr},     {"x", "lpx"},         {"x", "alp"},    {"x", "RLP"},
      {"out.sav.bz2", nullptr}, {"y", "sav"}};
  for (auto [name, type] : written) {
    made.push_back(dir + "/" + name);
    EXPECT_EQ(ZLVwriteprob(handle, lp, made.back().c_str(), type), 0) << name;
  }
  const std::pair<const char *, const char *> refused[] = {
      {"out.gz", nullptr}, {"out", nullptr}, {"out.lpxx", nullptr}, {"x", "rmps"},
      {"x", "XYZ"},        {"x", "l"},       {"out.txt", nullptr},
  };
  for (auto [name, type] : refused)
    EXPECT_EQ(ZLVwriteprob(handle, lp, (dir + "/" + name).c_str(), type), 1424) << name;
}

}  // namespace
