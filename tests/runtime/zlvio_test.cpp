/*
 * Drives streams from open to close over paths, memory blocks, FILE handles, functions and
 * devices, with plain, gzip and bzip2 data. Helpers open streams, drain them and call zlib and
 * libbz2 directly, so compressed output is checked by a decoder apart from the stream layer. A
 * stream keeps its first error code in sticky and reports it at close unless the caller passes a
 * status of its own, so a test that provokes an error expects its code again at close. A path that
 * cannot be opened gives 1423 for reading and 1422 for writing; a failed transfer gives 1426.
 */
#include "zelvo/runtime/zlvio.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/failalloc.h"
#include "support/support.h"
#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/zlviobz.h"
#include "zelvo/runtime/zlviodevice.h"
#include "zelvo/runtime/zlviogz.h"
#include "zelvo/runtime/zlvsys.h"

namespace fs = std::filesystem;

namespace {

// Passed where a stream is opened without an environment to take its allocator from.
Allocator *plain() { return zlvallocator_default; }

// Binary mode leaves the bytes as they are; a file that cannot be opened gives an empty string.
std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path &p, const std::string &bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened gives an empty string and a read error just ends the loop, so a
// caller has to check the size it gets.
std::string gunzip_file(const std::string &path) {
  gzFile gz = gzopen(path.c_str(), "rb");
  std::string out;
  if (gz == nullptr) return out;
  char buf[65536];
  int n;
  while ((n = gzread(gz, buf, sizeof buf)) > 0) out.append(buf, n);
  gzclose(gz);
  return out;
}

std::string bzip2_bytes(const std::string &in) {
  // One percent plus 600 bytes is the room libbz2 asks for so that the output fits in any case:
  // 2001 bytes of input give 2001 + 20 + 600 = 2621. The call then sets cap to the size used.
  unsigned int cap = static_cast<unsigned>(in.size() + in.size() / 100 + 600);
  std::string out(cap, '\0');
  int r = BZ2_bzBuffToBuffCompress(out.data(), &cap, const_cast<char *>(in.data()),
                                   static_cast<unsigned>(in.size()), 9, 0, 0);
  EXPECT_EQ(r, BZ_OK);
  out.resize(cap);
  return out;
}

// Compresses with zlib; window bits 31 gzip, 15 zlib, -15 raw deflate.
std::string deflate_bytes(const std::string &in, int wbits) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, wbits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound depends on the settings, so deflateInit2 has to come first. With this much room a
  // single deflate call with Z_FINISH can end the stream.
  std::string out(deflateBound(&z, in.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string gunzip_bytes(const std::string &in) {
  z_stream z{};
  // 47 is 32 + 15: the largest window, with zlib telling gzip from zlib format by the header. Raw
  // deflate data has no header and fails here.
  EXPECT_EQ(inflateInit2(&z, 47), Z_OK);
  std::string out;
  char buf[65536];
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int r;
  // Z_OK means that the end is not reached yet, so each round offers an empty buffer and appends
  // the part that was filled. Input cut short ends the loop with an error code, which the check
  // behind it reports.
  do {
    z.next_out = reinterpret_cast<Bytef *>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (r == Z_OK);
  EXPECT_EQ(r, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

std::string bunzip_bytes(const std::string &in) {
  // A fixed 16 MiB of room (1 << 24); a longer text would not decode and would fail the check.
  unsigned int cap = 1u << 24;
  std::string out(cap, '\0');
  int r = BZ2_bzBuffToBuffDecompress(out.data(), &cap, const_cast<char *>(in.data()),
                                     static_cast<unsigned>(in.size()), 0, 0);
  EXPECT_EQ(r, BZ_OK);
  // After a failure the string is emptied, so the 16 MiB of zeros are not compared with the
  // expected text.
  out.resize(r == BZ_OK ? cap : 0);
  return out;
}

// All lines of a stream through the line reader.
std::string read_lines(ZLVFILE *s, int64_t size = 8192, int *status_out = nullptr) {
  std::string all;
  std::vector<char> buf(static_cast<size_t>(size));
  int status = 0;
  for (;;) {
    // The -1 shows whether the call sets the length. A length of 0 with status 0 is the end of the
    // input; a blank line cannot be mistaken for it, as its newline gives it length 1.
    int64_t len = -1;
    status = zlvio_gets_plain(buf.data(), size, &len, s);
    if (status != 0 || len == 0) break;
    // Text with zero bytes inside would fail here, so this helper suits only text without them.
    EXPECT_EQ(static_cast<size_t>(len), strlen(buf.data()));
    all.append(buf.data(), static_cast<size_t>(len));
  }
  if (status_out != nullptr) {
    *status_out = status;
  } else {
    EXPECT_EQ(status, 0);
  }
  return all;
}

// Memory streams read their block in place: the helper keeps a copy alive
// for the rest of the test run.
ZLVFILE *open_memory(const std::string &source, const char *encoding = "no_encoding",
                     int compression = ZLVIO_COMPRESS_NONE) {
  // Appending to a deque leaves references to its earlier elements valid. A vector would move its
  // strings when it grows, and a short string keeps its bytes inside the object, so open streams
  // would lose their data.
  static std::deque<std::string> blocks;
  const std::string &bytes = blocks.emplace_back(source);
  ZLVFILE *s = nullptr;
  EXPECT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, bytes.data(), nullptr, nullptr, nullptr,
                              "r", nullptr, bytes.size(), nullptr, encoding, compression, &s),
            0);
  return s;
}

ZLVFILE *open_path(const std::string &path, const char *mode, int compression = 4,
                   const char *encoding = "no_encoding", int *status = nullptr,
                   ZLVENV *env = nullptr, const char *defext = nullptr) {
  ZLVFILE *s = nullptr;
  // Either the environment or the allocator is passed, not both. Without a status pointer the open
  // has to succeed; with one, the caller judges the code.
  int st = zlvio_open_stream(env ? nullptr : plain(), env, path.c_str(), nullptr, nullptr,
                             nullptr, nullptr, mode, defext, 0, nullptr, encoding, compression,
                             &s);
  if (status != nullptr) *status = st;
  else EXPECT_EQ(st, 0) << path;
  return s;
}

// The status passed in is 0, so an error the stream kept from an earlier call comes back here and
// fails the test.
void close_ok(ZLVFILE **s) { EXPECT_EQ(zlvio_close_stream(plain(), 0, s), 0); }

// Collects function-stream output.
struct Collector {
  std::vector<std::string> pieces;
  // Each call adds one piece, so the number of pieces is also the number of calls the stream made.
  static void fn(void *h, const char *text) { static_cast<Collector *>(h)->pieces.push_back(text); }
};

class StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zelvo_stream_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error code passed, a failed removal does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const char *name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The afiro model as a plain file, a gzip file and a bzip2 file (written by
// the stream writers) reads back identically, by path and from memory.
TEST_F(StreamTest, ModelReadsIdenticallyPlainGzipBzip2) {
  const std::string gz = zelvo_test::data_path("netlib/afiro.mps.gz");
  const std::string model = gunzip_file(gz);
  // An unreadable data file would give an empty model, and comparing nothing with nothing would
  // pass.
  ASSERT_GT(model.size(), 1000u);
  write_file(path("afiro.mps"), model);

  // Write .bz2 and .gz copies through the library; the suffix picks the kind.
  for (const char *name : {"copy.mps.bz2", "copy.mps.GZ"}) {
    ZLVFILE *w = open_path(path(name), "w");
    ASSERT_NE(w, nullptr);
    // The capital .GZ still gives gzip, so the suffix is matched without regard to case.
    EXPECT_EQ(w->compression, strstr(name, "bz2") ? ZLVIO_COMPRESS_BZIP2 : ZLVIO_COMPRESS_GZIP);
    EXPECT_EQ(zlvio_write(model.data(), 1, model.size(), w), model.size());
    close_ok(&w);
  }
  // Read only after the close, when the compressed file has its end.
  EXPECT_EQ(bunzip_bytes(read_file(path("copy.mps.bz2"))), model);
  EXPECT_EQ(gunzip_bytes(read_file(path("copy.mps.GZ"))), model);

  struct Case {
    std::string file;
    int compression;
  };
  // The first row leaves the kind to the library (4); the second names it: 1 plain, 2 gzip, 3
  // bzip2.
  const std::vector<Case> cases = {
      {path("afiro.mps"), 4},    {gz, 4},  {path("copy.mps.bz2"), 4},
      {path("afiro.mps"), 1},    {gz, 2},  {path("copy.mps.bz2"), 3},
  };
  for (const Case &c : cases) {
    ZLVFILE *s = open_path(c.file, "r", c.compression);
    ASSERT_NE(s, nullptr) << c.file;
    EXPECT_EQ(read_lines(s), model) << c.file;
    int eof = 0;
    EXPECT_EQ(zlvio_at_eof(s, &eof), 0);
    EXPECT_EQ(eof, 1) << c.file;
    // Rewinding starts over; byte reads give the same bytes.
    ASSERT_EQ(zlvio_rewind(s), 0) << c.file;
    // Ten bytes more than the model holds, so the read runs into the end and must return the
    // number of bytes that were there.
    std::string bytes(model.size() + 10, '\0');
    EXPECT_EQ(zlvio_read(bytes.data(), 1, bytes.size(), s), model.size()) << c.file;
    bytes.resize(model.size());
    EXPECT_EQ(bytes, model);
    close_ok(&s);
    EXPECT_EQ(s, nullptr);
  }

  // The same bytes as memory blocks, recognised by content.
  for (const std::string &block : {model, read_file(gz), read_file(path("copy.mps.bz2")),
                                   deflate_bytes(model, 15)}) {
    // The last block, made with window bits 15, is in zlib format, so detection has to know that
    // header besides those of gzip and bzip2.
    ZLVFILE *s = open_memory(block, "no_encoding", ZLVIO_COMPRESS_DETECT);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_lines(s), model);
    close_ok(&s);
  }
}

// The text writers on every path kind, read back through the same encoding.
TEST_F(StreamTest, TextWritersOnEveryPathKind) {
  for (const char *name : {"t.txt", "t.txt.gz", "t.txt.bz2"}) {
    ZLVFILE *w = open_path(path(name), "w", 4, "ISO-8859-1");
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(zlvio_puts(plain(), "caf\xC3\xA9\n", w), 0);
    EXPECT_EQ(zlvio_put_repeat(w, '=', 3), 0);
    // The value is a code point and not a byte of UTF-8: U+00E8 goes into the file as the Latin-1
    // byte E8 and reads back as C3 A8.
    EXPECT_EQ(zlvio_put_repeat(w, 0xE8, 2), 0);
    EXPECT_EQ(zlvio_printf(plain(), w, " %d\n", 7), 0);
    EXPECT_EQ(zlvio_flush(w), 0) << name;
    close_ok(&w);
    ZLVFILE *r = open_path(path(name), "r", 4, "ISO-8859-1");
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(read_lines(r), "caf\xC3\xA9\n===\xC3\xA8\xC3\xA8 7\n") << name;
    close_ok(&r);
  }
  // Rewinding a compressed writer starts the file over.
  for (const char *name : {"r.gz", "r.bz2"}) {
    ZLVFILE *w = open_path(path(name), "w", 4);
    EXPECT_EQ(zlvio_puts(plain(), "discarded\n", w), 0);
    // A refused rewind is accepted as well, but then the close must still give 0: the refusal is
    // not kept as an error of the stream.
    if (zlvio_rewind(w) == 0) {
      EXPECT_EQ(zlvio_puts(plain(), "kept\n", w), 0);
      close_ok(&w);
      ZLVFILE *r = open_path(path(name), "r", 4);
      EXPECT_EQ(read_lines(r), "kept\n") << name;
      close_ok(&r);
    } else {
      EXPECT_EQ(zlvio_close_stream(plain(), 0, &w), 0) << name;
    }
  }
}

// Reading a path without its suffix finds the compressed file; the default
// extension is tried only when the name lacks it.
TEST_F(StreamTest, SuffixAndDefaultExtensionRetry) {
  write_file(path("m.mps.bz2"), bzip2_bytes("bz\n"));
  write_file(path("n.lp.gz"), deflate_bytes("gz\n", 31));
  write_file(path("o.lp"), "plain\n");
  // None of the three names exists as given: "m.mps" is found as m.mps.bz2, "n.lp" as n.lp.gz, and
  // "o" only after .lp is appended.
  struct Case {
    const char *name;
    const char *defext;
    const char *text;
  } cases[] = {{"m.mps", nullptr, "bz\n"}, {"n.lp", nullptr, "gz\n"}, {"o", ".lp", "plain\n"}};
  for (const Case &c : cases) {
    ZLVFILE *s = open_path(path(c.name), "r", 4, "no_encoding", nullptr, nullptr, c.defext);
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(read_lines(s), c.text) << c.name;
    close_ok(&s);
  }
  int status = 0;
  // Already ends with the extension: no retry, and no environment to report.
  EXPECT_EQ(open_path(path("missing.lp"), "r", 4, "no_encoding", &status, nullptr, ".lp"),
            nullptr);
  // The code is positive here; with an environment that took the message it comes back as -1423.
  EXPECT_EQ(status, 1423);
  // The directory does not exist, so the file cannot be created.
  EXPECT_EQ(open_path(path("nodir/x.lp"), "w", 4, "no_encoding", &status), nullptr);
  EXPECT_EQ(status, 1422);
}

// A gzip or bzip2 file whose data does not decode is refused, also under
// detection, instead of being read as plain text.
TEST_F(StreamTest, DamagedCompressedFileIsNotReadAsPlainText) {
  const std::string text = std::string(2000, 'a') + "\n";
  std::string gz = deflate_bytes(text, 31), bz = bzip2_bytes(text);
  ASSERT_GT(gz.size(), 20u);
  ASSERT_GT(bz.size(), 20u);
  // A gzip header without a file name takes 10 bytes, and the checksum and length take the last 8.
  // Both stay, so the file still looks like gzip and only its deflate data is spoiled.
  for (size_t k = 10; k < gz.size() - 8; ++k) gz[k] = static_cast<char>(0xFF);
  // The first 10 bytes, the 4 of the stream header and the 6 that mark a block, stay, so the file
  // is still recognised as bzip2.
  for (size_t k = 10; k < bz.size(); ++k) bz[k] = static_cast<char>(0xFF);
  write_file(path("bad.lp.gz"), gz);
  write_file(path("bad.lp.bz2"), bz);
  const struct {
    const char *name;
    int compression;
  } cases[] = {{"bad.lp.gz", ZLVIO_COMPRESS_GZIP},
               {"bad.lp.gz", ZLVIO_COMPRESS_DETECT},
               {"bad.lp.bz2", ZLVIO_COMPRESS_BZIP2},
               {"bad.lp.bz2", ZLVIO_COMPRESS_DETECT}};
  for (const auto &c : cases) {
    int status = 0;
    EXPECT_EQ(open_path(path(c.name), "r", c.compression, "no_encoding", &status), nullptr)
        << c.name << " " << c.compression;
    EXPECT_EQ(status, 1426) << c.name << " " << c.compression;
  }
}

// An empty file is no damaged compressed file: detection opens it as
// plain text, with nothing to read.
TEST_F(StreamTest, EmptyFileOpensAsPlainText) {
  write_file(path("empty.lp"), "");
  int status = -1;
  ZLVFILE *f = open_path(path("empty.lp"), "r", ZLVIO_COMPRESS_DETECT, "no_encoding", &status);
  ASSERT_NE(f, nullptr) << status;
  EXPECT_EQ(status, 0);
  close_ok(&f);
}

// A missing file with an environment is reported on the error channel, once
// per name tried, and the status comes back negated.
TEST_F(StreamTest, UnreadableFileReportedOncePerNameTried) {
  int status = -1;
  ZLVENV *env = env_openzelvo(&status);
  ASSERT_NE(env, nullptr);
  Collector errors;
  // Each message arrives as one piece, so counting the pieces counts the reports.
  ASSERT_EQ(message_addfuncdest(env, env->chnl_error, &errors, Collector::fn), 0);
  const std::string missing = path("nothere");
  EXPECT_EQ(open_path(missing, "r", 4, "no_encoding", &status, env), nullptr);
  EXPECT_EQ(status, -1423);
  ASSERT_EQ(errors.pieces.size(), 1u);
  EXPECT_NE(errors.pieces[0].find("1423"), std::string::npos);
  EXPECT_NE(errors.pieces[0].find("'" + missing + "' for reading"), std::string::npos);
  errors.pieces.clear();
  // Two names are tried, the one given and the one with .mps, so two messages arrive, while the
  // status is the same single -1423.
  EXPECT_EQ(open_path(missing, "r", 4, "no_encoding", &status, env, ".mps"), nullptr);
  EXPECT_EQ(status, -1423);
  ASSERT_EQ(errors.pieces.size(), 2u);
  EXPECT_NE(errors.pieces[1].find(missing + ".mps'"), std::string::npos);
  // Closed while errors still exists, because the error channel holds a pointer to it.
  env_close(&env);
}

TEST(StreamName, CompressionFromName) {
  // The suffix length includes the dot: ".GZ" gives 3, ".bz2" 4 and ".z" 2. A name that is nothing
  // but a suffix, such as ".gz", counts as plain, with length 0.
  struct Case {
    const char *name;
    int kind;
    uint64_t suffix;
  } cases[] = {{"model.lp", 1, 0},     {"model.lp.GZ", 2, 3}, {"model.lp.bz2", 3, 4},
               {"x.z", 2, 2},          {"x.Z", 2, 2},         {".gz", 1, 0},
               {".bz2", 1, 0},         {"a.gz", 2, 3},        {"x.BZ2", 3, 4},
               {"gz", 1, 0},           {"", 1, 0}};
  for (const Case &c : cases) {
    // Starting at 99 shows that both values are written, also when there is no suffix.
    uint64_t len = 99, suffix = 99;
    EXPECT_EQ(zlvio_compression_from_name(c.name, &len, &suffix), c.kind) << c.name;
    EXPECT_EQ(len, strlen(c.name));
    EXPECT_EQ(suffix, c.suffix) << c.name;
  }
  uint64_t len = 99;
  EXPECT_EQ(zlvio_compression_from_name(nullptr, &len, nullptr), 1);
  EXPECT_EQ(len, 0u);
}

// A device whose write always fails: the first error sticks and is what
// closing reports, once.
struct FailingDevice {
  // Has to stay the first member, because the close function casts the device pointer back to the
  // whole FailingDevice.
  ZLVIODEV dev{};
  int closes = 0;
  FailingDevice() {
    dev.error = [](ZLVIODEV *) { return 0; };
    dev.flush = [](ZLVIODEV *) { return 0; };
    dev.eof = [](ZLVIODEV *) { return 0; };
    // Failure shows only in the results, 0 bytes here and -1 from puts and putc, while error keeps
    // answering 0. The stream must therefore judge the results themselves.
    dev.write = [](const void *, size_t, ZLVIODEV *) -> size_t { return 0; };
    dev.puts = [](const char *, ZLVIODEV *) { return -1; };
    dev.putc = [](int, ZLVIODEV *) { return -1; };
    dev.close = [](ZLVIODEV *d) {
      ++reinterpret_cast<FailingDevice *>(d)->closes;
      return 0;
    };
  }
};

TEST(StreamSticky, FirstErrorKeptAndReportedAtClose) {
  // The status the caller passes to close: with 0 the stream's own 1426 comes back, while 1001
  // takes precedence over it.
  for (int given : {0, 1001}) {
    FailingDevice fd;
    ZLVFILE *s = nullptr;
    ASSERT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr, nullptr, &fd.dev, "w",
                                nullptr, 0, nullptr, "UTF-8", 1, &s),
              0);
    EXPECT_EQ(zlvio_puts(plain(), "abc\n", s), 1426);
    // A later, different failure does not replace the first.
    EXPECT_EQ(zlvio_put_repeat(s, 0x20AC, 2), 1426);
    int flag = -1;
    EXPECT_EQ(zlvio_at_eof(s, &flag), 0);
    zlvio_record(s, 1235);
    EXPECT_EQ(s->sticky, 1426);
    EXPECT_EQ(zlvio_flush(s), 0);  // the device itself flushes fine
    EXPECT_EQ(zlvio_close_stream(plain(), given, &s), given == 0 ? 1426 : given);
    EXPECT_EQ(s, nullptr);
    // The device's close ran once; the second close of the stream finds s null and does not reach
    // the device.
    EXPECT_EQ(fd.closes, 1);
    // Closing again: nothing left, nothing reported.
    EXPECT_EQ(zlvio_close_stream(plain(), 0, &s), 0);
  }
  // A non-error status is replaced by the first error code.
  ZLVFILE rec{};
  zlvio_record(&rec, 5);
  zlvio_record(&rec, 1426);
  zlvio_record(&rec, 1001);
  EXPECT_EQ(rec.sticky, 1426);
}

TEST(StreamBytes, ReadsWholeItemsOnly) {
  const std::string src = "0123456789abcdefghij";  // 20 bytes
  ZLVFILE *s = open_memory(src);
  ASSERT_NE(s, nullptr);
  char buf[32] = {};
  // 20 bytes hold two items of 8; the 4 left over make no item and are not counted.
  EXPECT_EQ(zlvio_read(buf, 8, 3, s), 2u);
  EXPECT_EQ(std::string(buf, 16), src.substr(0, 16));
  close_ok(&s);

  // Items that straddle refills of a small buffer stay whole and in order.
  std::string big;
  // 6,144 is no multiple of 7 (877 * 7 = 6,139, which leaves 5), so items do fall across the end
  // of the buffer.
  for (int i = 0; i < 5000; ++i) big += "0123456";  // 35,000 bytes, > 6,144 buffer
  s = open_memory(big);
  std::string got;
  char item[7];
  while (zlvio_read(item, 7, 1, s) == 1) got.append(item, 7);
  EXPECT_EQ(got, big);
  close_ok(&s);

  // A kind without an error test fails the read before anything else, even
  // for no items.
  ASSERT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr,
                              [](void *, const char *) {}, nullptr, "w", nullptr, 0, nullptr,
                              "no_encoding", 1, &s),
            0);
  // Zero items give 0 in any case, so only the sticky code below shows that the read failed.
  EXPECT_EQ(zlvio_read(buf, 8, 0, s), 0u);
  EXPECT_EQ(s->sticky, 1426);
  EXPECT_EQ(zlvio_close_stream(plain(), 0, &s), 1426);
}

TEST(StreamLines, LongLinesAndLastLine) {
  // "é" (C3 A9) straddles the cut of a 6-byte buffer (5 bytes of room).
  const std::string text = "abcd\xC3\xA9xyz\nlast";
  ZLVFILE *s = open_memory(text);
  char buf[6];
  int64_t len = -1;
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  // The fifth byte would be C3 with no room for its A9, so the piece ends after 4 bytes and the
  // character moves to the next call.
  EXPECT_EQ(std::string(buf, len), "abcd");
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  // 2 bytes for é and 3 for xyz fill the 5 bytes of room, so the newline comes alone in the next
  // piece.
  EXPECT_EQ(std::string(buf, len), "\xC3\xA9xyz");
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  EXPECT_EQ(std::string(buf, len), "\n");
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  EXPECT_EQ(std::string(buf, len), "last");
  // The end can be asked for again and again: length 0, status 0 and an empty string each time.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(buf[0], 0);
  }
  // A size of 1 reads nothing.
  EXPECT_EQ(zlvio_rewind(s), 0);
  EXPECT_EQ(zlvio_gets_plain(buf, 1, &len, s), 0);
  EXPECT_EQ(len, 0);
  // The delimiter -1 reads a block; a custom delimiter ends the piece.
  EXPECT_EQ(zlvio_gets_ex(buf, sizeof buf, &len, s, 'c'), 0);
  EXPECT_EQ(std::string(buf, len), "abc");
  // Goes on behind the "abc" just read: d, é, x and y take 1 + 2 + 1 + 1 = 5 bytes, which fills
  // the room.
  EXPECT_EQ(zlvio_gets_ex(buf, sizeof buf, &len, s, -1), 0);
  EXPECT_EQ(std::string(buf, len), "d\xC3\xA9xy");
  close_ok(&s);
}

// Without a converter the bytes pass through; the code-point reader drops
// a character cut off by the end of the input, as a converter does.
TEST(StreamEncoding, CodePointReaderDropsACutTailWithoutAConverter) {
  ZLVFILE *s = open_memory("ab\xE2\x82");
  std::vector<int32_t> cps;
  int32_t cp = 0;
  int status = 0;
  while ((status = zlvio_get_codepoint(s, &cp)) == 0 && cp >= 0) cps.push_back(cp);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(cp, -1);
  EXPECT_EQ(cps, (std::vector<int32_t>{'a', 'b'}));
  // The end shows as -1 with status 0, so a loop needs both values to tell it from a failure, and
  // asking again changes nothing.
  EXPECT_EQ(zlvio_get_codepoint(s, &cp), 0);
  EXPECT_EQ(cp, -1);
  close_ok(&s);
}

// Decoding of outside encodings into UTF-8 NFC.
TEST(StreamEncoding, DecodesIntoUtf8Nfc) {
  struct Case {
    const char *name;
    std::string encoding;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"latin1", "ISO-8859-1", "caf\xE9\n", "caf\xC3\xA9\n"},
      // U+0065 U+0301 arrives composed as U+00E9.
      {"utf16 decomposed", "UTF-16LE", std::string("e\0\x01\x03\n\0", 6), "\xC3\xA9\n"},
      {"utf8 passthrough", "UTF-8", "x\xE2\x82\xAC\n", "x\xE2\x82\xAC\n"},
      // An incomplete sequence at the very end is dropped.
      {"utf8 cut", "UTF-8", "ab\xE2\x82", "ab"},
      {"ascii", "ISO-8859-15", "plain ascii\n", "plain ascii\n"},
  };
  // Each case is read twice, by lines and then by code points, from a new stream each time, so
  // nothing buffered carries over.
  for (const Case &c : cases) {
    ZLVFILE *s = open_memory(c.bytes, c.encoding.c_str());
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(read_lines(s), c.utf8) << c.name;
    close_ok(&s);
    // The code-point reader sees the same characters.
    s = open_memory(c.bytes, c.encoding.c_str());
    std::string cps;
    int32_t cp = 0;
    while (zlvio_get_codepoint(s, &cp) == 0 && cp >= 0) {
      char enc[4];
      int n = 0;
      // Turns the code point back into UTF-8 so that both readers can be compared with the same
      // text. Three bytes are enough, since no case goes above U+FFFF.
      if (cp < 0x80) enc[n++] = static_cast<char>(cp);
      else if (cp < 0x800) {
        enc[n++] = static_cast<char>(0xC0 | (cp >> 6));
        enc[n++] = static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        // U+20AC shows the steps: 0x20AC >> 12 is 2 and gives E2, the middle six bits are 2 and
        // give 82, the last six are 0x2C and give AC.
        enc[n++] = static_cast<char>(0xE0 | (cp >> 12));
        enc[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        enc[n++] = static_cast<char>(0x80 | (cp & 0x3F));
      }
      cps.append(enc, n);
    }
    EXPECT_EQ(cps, c.utf8) << c.name;
    close_ok(&s);
  }
}

// The character path: strict UTF-8 decoding, one character at a time.
TEST(StreamEncoding, CharacterPath) {
  // The literal is split because b is a hex digit and would otherwise join the escape before it.
  ZLVFILE *s = open_memory("a\xC3\xA9\xFF" "b\n", "UTF-8");
  int len = 0;
  int32_t cp = 0;
  EXPECT_EQ(zlvio_getc(s, &len, &cp), 0);
  EXPECT_EQ(cp, 'a');
  EXPECT_EQ(zlvio_getc(s, &len, &cp), 0);
  EXPECT_EQ(cp, 0xE9);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(zlvio_getc(s, &len, &cp), 1235);
  // The 1235 of the invalid byte was kept, so the close reports it again.
  EXPECT_EQ(zlvio_close_stream(plain(), 0, &s), 1235);
}

TEST(StreamEncoding, CharacterPathLineReader) {
  // The reader stores at most size - 2 bytes: a character that would
  // reach size - 1 stays for the next call.
  ZLVFILE *s = open_memory("ab\xC3\xA9z\nq", "ISO-8859-1");
  char buf[5];
  int64_t len = 0;
  // Read as Latin-1, C3 becomes C3 83 and A9 becomes C2 A9. With 5 bytes of buffer at most 3 are
  // stored: after "ab" the next character would make 4, so it waits, and so does the one after it.
  // C2 A9 and z fill the 3 bytes, which leaves the newline for a piece of its own.
  for (const char *piece : {"ab", "\xC3\x83", "\xC2\xA9z", "\n", "q"}) {
    EXPECT_EQ(zlvio_gets(buf, sizeof buf, &len, s, '\n'), 0);
    EXPECT_EQ(std::string(buf, len), piece);
  }
  EXPECT_EQ(zlvio_gets(buf, sizeof buf, &len, s, '\n'), 0);
  EXPECT_EQ(len, 0);
  close_ok(&s);
  // After an invalid sequence the rest of the line is consumed and the
  // first failure returned.
  s = open_memory("x\xC3(y\nok\n", "UTF-8");
  char line[32];
  // C3 must be followed by a continuation byte and ( is none. The rest up to the newline is
  // consumed with it, so the next call starts cleanly at "ok".
  EXPECT_EQ(zlvio_gets(line, sizeof line, &len, s, '\n'), 1235);
  EXPECT_EQ(zlvio_gets(line, sizeof line, &len, s, '\n'), 0);
  EXPECT_EQ(std::string(line, len), "ok\n");
  // Reading a good line afterwards does not clear the kept error.
  EXPECT_EQ(zlvio_close_stream(plain(), 0, &s), 1235);
}

TEST(StreamEncoding, SetEncodingKeepsBufferedBytes) {
  ZLVFILE *s = open_memory("one\ncaf\xE9\n");
  char buf[64];
  int64_t len = 0;
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  EXPECT_EQ(std::string(buf, len), "one\n");
  // Without a converter there is no name to give.
  EXPECT_EQ(zlvio_stream_encoding_name(s), nullptr);
  EXPECT_EQ(zlvio_set_encoding(s, "no_encoding"), 0);
  // An unknown name is refused and leaves the stream without a converter, so the next call can
  // still set one.
  EXPECT_EQ(zlvio_set_encoding(s, "no-such-encoding"), 1235);
  ASSERT_EQ(zlvio_set_encoding(s, "latin1"), 0);
  // The alias "latin1" is reported under the converter's canonical name.
  EXPECT_STREQ(zlvio_stream_encoding_name(s), "ISO-8859-1");
  // A converter can be set once; a change to another one is refused with 1003.
  EXPECT_EQ(zlvio_set_encoding(s, "UTF-8"), 1003);
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  EXPECT_EQ(std::string(buf, len), "caf\xC3\xA9\n");
  // Closes with 0, so the refused set_encoding calls were only returned and not kept as errors of
  // the stream.
  close_ok(&s);
}

TEST(StreamEncoding, EndNotReportedWhileTextBuffered) {
  ZLVFILE *s = open_memory("a\nb\n");
  char buf[8];
  int64_t len = 0;
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  int eof = -1;
  EXPECT_EQ(zlvio_at_eof(s, &eof), 0);
  EXPECT_EQ(eof, 0);  // source exhausted, "b\n" still in the text block
  ASSERT_EQ(zlvio_gets_plain(buf, sizeof buf, &len, s), 0);
  EXPECT_EQ(zlvio_at_eof(s, &eof), 0);
  EXPECT_EQ(eof, 1);
  close_ok(&s);
}

// Writing UTF-8 text through converters.
TEST(StreamEncoding, EncodesOnWrite) {
  struct Case {
    const char *encoding;
    std::string text;
    std::string bytes;
  } cases[] = {
      {"ISO-8859-1", "caf\xC3\xA9", "caf\xE9"},
      {"ISO-8859-1", "\xE2\x82\xAC", "\x1A"},  // missing character: substitution, no error
      {"UTF-8", "a\xFF" "b\xC3", "ab"},         // invalid sequences dropped
      {"UTF-16LE", "A\xC3\xA9", std::string("A\0\xE9\0", 4)},
      {"no_encoding", "raw\xFF", "raw\xFF"},
  };
  for (const Case &c : cases) {
    ZLVIODEV *dev = nullptr;
    // The device is the caller's: its bytes are read after the stream is closed, when nothing is
    // held back any more, and it is closed separately.
    ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
    ZLVFILE *s = nullptr;
    ASSERT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr, nullptr, dev, "w",
                                nullptr, 0, nullptr, c.encoding, 1, &s),
              0);
    EXPECT_EQ(zlvio_puts(plain(), c.text.c_str(), s), 0) << c.encoding;
    close_ok(&s);
    // The ?: operator without a middle part is a GNU extension; it puts an empty string in place
    // of a null data pointer, from which no std::string may be built.
    std::string got(static_cast<const char *>(zlviodevice_memory_data(dev)) ?: "",
                    zlviodevice_memory_length(dev));
    EXPECT_EQ(got, c.bytes) << c.encoding;
    zlviodevice_close(&dev);
  }
}

TEST(StreamEncoding, FunctionStreamsReceiveWholePieces) {
  Collector col;
  for (const char *enc : {"no_encoding", "UTF-8", "ISO-8859-1"}) {
    col.pieces.clear();
    ZLVFILE *s = nullptr;
    ASSERT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr, Collector::fn,
                                nullptr, "w", nullptr, 0, &col, enc, 1, &s),
              0);
    EXPECT_EQ(zlvio_puts(plain(), "x=\xC3\xA9\n", s), 0);
    EXPECT_EQ(zlvio_printf(plain(), s, "%d-%s", 42, "ok"), 0);
    EXPECT_EQ(zlvio_flush(s), 0);
    EXPECT_EQ(zlvio_is_on_memory(s, &col, Collector::fn), 1);
    close_ok(&s);
    // One puts and one printf make exactly 2 calls: formatted text arrives joined as "42-ok" and
    // not in parts for each conversion.
    ASSERT_EQ(col.pieces.size(), 2u) << enc;
    EXPECT_EQ(col.pieces[0], strcmp(enc, "ISO-8859-1") == 0 ? "x=\xE9\n" : "x=\xC3\xA9\n");
    EXPECT_EQ(col.pieces[1], "42-ok");
  }
}

TEST(StreamEncoding, RepeatAndLongPrintf) {
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
  ZLVFILE *s = nullptr;
  ASSERT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr, nullptr, dev, "w",
                              nullptr, 0, nullptr, "ISO-8859-15", 1, &s),
            0);
  EXPECT_EQ(zlvio_put_repeat(s, 0x20AC, 3), 0);  // one byte 0xA4 each
  EXPECT_EQ(zlvio_put_repeat(s, '-', 2), 0);
  // A count of 0 writes nothing and is no error.
  EXPECT_EQ(zlvio_put_repeat(s, 'x', 0), 0);
  const std::string name(10000, 'n');  // longer than the 4,096-byte block
  EXPECT_EQ(zlvio_printf(plain(), s, "<%s>", name.c_str()), 0);
  close_ok(&s);
  std::string got(static_cast<const char *>(zlviodevice_memory_data(dev)),
                  zlviodevice_memory_length(dev));
  EXPECT_EQ(got, "\xA4\xA4\xA4--<" + name + ">");
  zlviodevice_close(&dev);
}

TEST(StreamEncoding, WriteReal) {
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
  ZLVFILE *s = nullptr;
  ASSERT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr, nullptr, dev, "w",
                              nullptr, 0, nullptr, "no_encoding", 1, &s),
            0);
  // 17 significant digits show the double nearest to 0.1, which is why the text ends in 01.
  EXPECT_EQ(zlvio_write_real_default(nullptr, s, "-.17g", 0.1), 0);
  EXPECT_EQ(zlvio_puts(plain(), " ", s), 0);
  // Infinity is spelled out, where C's own printf would give -inf.
  EXPECT_EQ(zlvio_write_real_default(nullptr, s, "-.17g", -INFINITY), 0);
  // A format that is not understood writes nothing and gives 1003; the stream keeps the code, so
  // the close returns it too.
  EXPECT_EQ(zlvio_write_real_default(nullptr, s, "x", 1.0), 1003);
  EXPECT_EQ(zlvio_close_stream(plain(), 0, &s), 1003);
  std::string got(static_cast<const char *>(zlviodevice_memory_data(dev)),
                  zlviodevice_memory_length(dev));
  EXPECT_EQ(got, "0.10000000000000001 -Infinity");
  zlviodevice_close(&dev);
}

// Compressed output through a device is complete only after the close.
// An allocator that keeps 16 marked bytes behind every block and tells,
// at its release, whether something was written past the block's end.
struct FenceAllocator {
  // Has to stay the first member, because of() casts a pointer to it back to the FenceAllocator.
  Allocator head{};
  int overruns = 0;
  static constexpr size_t kFence = 16;
  static FenceAllocator *of(Allocator *a) { return reinterpret_cast<FenceAllocator *>(a); }
  static void *alloc(Allocator *a, size_t n) {
    // A block is 16 bytes that hold n, then the n bytes for the caller, then the fence. A request
    // for 37 takes 16 + 37 + 16 = 69 bytes, with the fence at offset 53. Using 16 bytes in front,
    // not just sizeof n, keeps the alignment malloc gave.
    auto *p = static_cast<unsigned char *>(std::malloc(16 + n + kFence));
    if (p == nullptr) return nullptr;
    std::memcpy(p, &n, sizeof n);
    std::memset(p + 16 + n, 0xA5, kFence);
    (void)a;
    return p + 16;
  }
  static void *calloc_fn(Allocator *a, size_t k, size_t n) {
    void *p = alloc(a, k * n);
    if (p != nullptr) std::memset(p, 0, k * n);
    return p;
  }
  static void free_fn(Allocator *a, void *ptr) {
    if (ptr == nullptr) return;
    auto *p = static_cast<unsigned char *>(ptr) - 16;
    size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    // A damaged fence counts once for its block, however many of its bytes were changed.
    for (size_t i = 0; i < kFence; ++i)
      if (p[16 + n + i] != 0xA5) {
        ++of(a)->overruns;
        break;
      }
    std::free(p);
  }
  // Moves to a new block every time, and the old one goes through free_fn, so its fence is checked
  // as well. Only the smaller of the two sizes is copied: from 100 to 37 bytes, 37. If the new
  // block cannot be had, the old one stays as it was.
  static void *realloc_fn(Allocator *a, void *ptr, size_t n) {
    void *q = alloc(a, n);
    if (q != nullptr && ptr != nullptr) {
      size_t old = 0;
      std::memcpy(&old, static_cast<unsigned char *>(ptr) - 16, sizeof old);
      std::memcpy(q, ptr, old < n ? old : n);
      free_fn(a, ptr);
    }
    return q;
  }
  FenceAllocator() {
    // Points into this very object, so a copy of the allocator would still refer to the original.
    head.self = &head;
    head.malloc = alloc;
    head.calloc = calloc_fn;
    head.memalign = nullptr;
    head.realloc = realloc_fn;
    head.free = free_fn;
  }
};

// Compressed device streams of staging sizes that are no multiple of 16
// keep their output area inside their record.
TEST(StreamDevice, StagingSizesStayInsideTheRecord) {
  int status = -1;
  ZLVENV *env = env_openzelvo(&status);
  ASSERT_NE(env, nullptr);
  std::string text;
  // 10007 is prime and 7919 is no multiple of it, so the 4000 numbers are all different and
  // compress poorly, which gives the output area more to carry.
  for (int i = 0; i < 4000; ++i) text += std::to_string(i * 7919 % 10007) + " ";
  // The sizes leave 1, 5, 4 and 15 over a multiple of 16, so a wrong rounding between the record
  // and the area behind it could show in the fence.
  for (int size : {1, 37, 100, 4095}) {
    ASSERT_EQ(zlvparams_set_int(env, 1141, size), 0);
    ASSERT_EQ(zlvparams_set_int(env, 1142, size), 0);
    for (int comp : {ZLVIO_COMPRESS_GZIP, ZLVIO_COMPRESS_BZIP2}) {
      SCOPED_TRACE(std::to_string(size) + " " + std::to_string(comp));
      FenceAllocator fence;
      ZLVIODEV *dev = nullptr;
      ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
      ZLVFILE *s = nullptr;
      // Here both are passed: the fence serves the allocations, and the environment supplies the
      // staging size.
      ASSERT_EQ(zlvio_open_stream(&fence.head, env, nullptr, nullptr, nullptr, nullptr, dev, "w", nullptr, 0,
                                  nullptr, "no_encoding", comp, &s),
                0);
      EXPECT_EQ(zlvio_puts(&fence.head, text.c_str(), s), 0);
      EXPECT_EQ(zlvio_close_stream(&fence.head, 0, &s), 0);
      // Fences are checked when a block is freed, so the count means something only after the
      // close.
      EXPECT_EQ(fence.overruns, 0);
      std::string got(static_cast<const char *>(zlviodevice_memory_data(dev)), zlviodevice_memory_length(dev));
      EXPECT_EQ(comp == ZLVIO_COMPRESS_GZIP ? gunzip_bytes(got) : bunzip_bytes(got), text);
      zlviodevice_close(&dev);
    }
  }
  env_close(&env);
}

TEST(StreamDevice, CompressedDeviceOutput) {
  int status = -1;
  ZLVENV *env = env_openzelvo(&status);
  ASSERT_NE(env, nullptr);
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";  // > staging size
  for (int comp : {ZLVIO_COMPRESS_GZIP, ZLVIO_COMPRESS_BZIP2, ZLVIO_COMPRESS_DETECT}) {
    ZLVIODEV *dev = nullptr;
    ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
    ZLVFILE *s = nullptr;
    ASSERT_EQ(zlvio_open_stream(nullptr, env, nullptr, nullptr, nullptr, nullptr, dev, "w", nullptr,
                                0, nullptr, "no_encoding", comp, &s),
              0);
    // The stream was opened with the environment and no allocator, so writing and closing pass the
    // environment's own.
    EXPECT_EQ(zlvio_puts(env->allocator, text.c_str(), s), 0);
    EXPECT_EQ(zlvio_flush(s), 0);
    EXPECT_EQ(zlvio_close_stream(env->allocator, 0, &s), 0);
    std::string got(static_cast<const char *>(zlviodevice_memory_data(dev)),
                    zlviodevice_memory_length(dev));
    // With detection there is no name to judge by, and a device opened for writing gets bzip2.
    EXPECT_EQ(comp == ZLVIO_COMPRESS_GZIP ? gunzip_bytes(got) : bunzip_bytes(got), text) << comp;
    // Read back through a memory input device, plain kind.
    ZLVIODEV *in = nullptr;
    ASSERT_EQ(zlviodevice_open_memory(got.data(), got.size(), ZLVIODEV_MODE_READ, &in), 0);
    for (int rc : {ZLVIO_COMPRESS_GZIP, ZLVIO_COMPRESS_DETECT}) {
      // Reading compressed data from a device is refused with 1811, whether the kind is named or
      // left to detection.
      EXPECT_EQ(zlvio_open_stream(nullptr, env, nullptr, nullptr, nullptr, nullptr, in, "r",
                                  nullptr, 0, nullptr, "no_encoding", rc, &s),
                1811);
      EXPECT_EQ(s, nullptr);
    }
    zlviodevice_close(&in);
    zlviodevice_close(&dev);
  }
  // A compressed device stream needs the environment for its staging size.
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
  ZLVFILE *s = nullptr;
  EXPECT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, nullptr, nullptr, nullptr, dev, "w",
                              nullptr, 0, nullptr, "no_encoding", 2, &s),
            1003);
  zlviodevice_close(&dev);
  env_close(&env);
}

// The device kinds' own operations: an idle flush, a rewind that restarts
// the output, and a device that takes nothing, after which the stream
// refuses everything.
TEST(StreamDevice, FlushRewindAndFailedDevice) {
  using Opener = int (*)(Allocator *, ZLVIODEV *, uint64_t, ZLVFILE **, int64_t, int);
  struct Kind {
    Opener open;
    bool gzip;
  };
  // Both openers have the same signature, so gzip and bzip2 go through the same steps and differ
  // only in the decoder used for checking.
  for (const Kind &k : {Kind{zlviogz_open_device, true}, Kind{zlviobz_open_device, false}}) {
    SCOPED_TRACE(k.gzip ? "gzip" : "bzip2");
    ZLVIODEV *dev = nullptr;
    ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
    ZLVFILE *s = nullptr;
    // Three refusals: a size of 0 gives 1003, a missing device 1004 and a last argument of 0 gives
    // 1811. None of them sets s.
    EXPECT_EQ(k.open(plain(), dev, 64, &s, 0, 1), 1003);
    EXPECT_EQ(k.open(plain(), nullptr, 64, &s, 16, 1), 1004);
    EXPECT_EQ(k.open(plain(), dev, 64, &s, 16, 0), 1811);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(k.open(plain(), dev, 64, &s, 16, 1), 0);
    EXPECT_EQ(s->flush(s), 0);  // nothing staged
    EXPECT_EQ(s->error(s), 0);
    // puts answers 1 for success and not a byte count; the empty text below also gives 1.
    EXPECT_EQ(s->puts("thrown away by the rewind ", s), 1);
    EXPECT_EQ(s->flush(s), 0);
    // The flush before has finished with the first text, yet the rewind must drop it from the
    // device too, or the decoded output would start with it.
    EXPECT_EQ(s->rewind(s), 0);
    EXPECT_EQ(s->puts("", s), 1);
    const std::string kept = "kept after the rewind\n";
    EXPECT_EQ(s->write(kept.data(), kept.size(), s), kept.size());
    EXPECT_EQ(s->putc('!', s), '!');
    EXPECT_EQ(s->eof(s), 0);
    EXPECT_EQ(s->close(plain(), &s), 0);
    std::string got(static_cast<const char *>(zlviodevice_memory_data(dev)),
                    zlviodevice_memory_length(dev));
    EXPECT_EQ(k.gzip ? gunzip_bytes(got) : bunzip_bytes(got), kept + "!");

    // A device whose write takes nothing.
    ASSERT_EQ(dev->rewind(dev), 0);
    dev->write = [](const void *, size_t, ZLVIODEV *) -> size_t { return 0; };
    ASSERT_EQ(k.open(plain(), dev, 64, &s, 16, 1), 0);
    std::string text(4000, 'x');
    // A changing letter at every seventh place keeps 4000 equal bytes from shrinking to almost
    // nothing.
    for (int i = 0; i < 4000; i += 7) text[i] = static_cast<char>('a' + i % 26);
    s->puts(text.c_str(), s);
    // Which branch runs depends on when compressed bytes first reach the device: if puts already
    // sent some, the error is known by now, otherwise the close is the first to write and has to
    // return the -1.
    if (s->error(s) == 0) EXPECT_EQ(s->close(plain(), &s), -1);  // bzip2 holds a whole block
    else {
      // After the error the end is reported, so a loop that waits for it stops, and each call
      // fails in its own way: 0 for write, -1 for the others.
      EXPECT_EQ(s->eof(s), 1);
      EXPECT_EQ(s->puts("more", s), -1);
      EXPECT_EQ(s->putc('m', s), -1);
      EXPECT_EQ(s->write("m", 1, s), 0u);
      EXPECT_EQ(s->flush(s), -1);
      EXPECT_EQ(s->rewind(s), -1);
      EXPECT_EQ(s->close(plain(), &s), -1);
    }
    EXPECT_EQ(zlviodevice_memory_length(dev), 0u);
    zlviodevice_close(&dev);
  }
}

TEST(StreamMemory, CompressedBlocks) {
  const std::string text = "compressed memory block\n";
  // zlib format, raw deflate (named explicitly) and bzip2.
  for (const std::string &block : {deflate_bytes(text, 15), deflate_bytes(text, -15)}) {
    // Raw deflate data has no header to recognise, so the kind is named and not left to detection.
    ZLVFILE *s = open_memory(block, "no_encoding", ZLVIO_COMPRESS_GZIP);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(read_lines(s), text);
    char c;
    // At the end a byte read gives 0 and the end flag is set, while the error flag stays 0:
    // running out of data is no error.
    EXPECT_EQ(zlvio_read(&c, 1, 1, s), 0u);
    int flag = -1;
    EXPECT_EQ(zlvio_at_eof(s, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(zlvio_check_error(s, &flag), 0);
    EXPECT_EQ(flag, 0);
    close_ok(&s);
  }
  ZLVFILE *s = open_memory(bzip2_bytes(text), "no_encoding", ZLVIO_COMPRESS_BZIP2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(read_lines(s), text);
  // After the end a rewind starts the decoder afresh on the same block, so the second reading
  // gives the whole text again.
  ASSERT_EQ(zlvio_rewind(s), 0);
  EXPECT_EQ(read_lines(s), text);
  close_ok(&s);
  // Data that is not of the kind asked for.
  const std::string junk = "\x01\xF3\x99junk that is no compressed data at all";
  for (int comp : {ZLVIO_COMPRESS_GZIP, ZLVIO_COMPRESS_BZIP2}) {
    s = nullptr;
    // A memory block that does not decode is refused with 1423, where a damaged file gives 1426.
    EXPECT_EQ(zlvio_open_stream(plain(), nullptr, nullptr, junk.data(), nullptr, nullptr, nullptr,
                                "r", nullptr, junk.size(), nullptr, "no_encoding", comp, &s),
              1423);
    EXPECT_EQ(s, nullptr);
  }
  // Plain text under detection, even text that looks like deflate data.
  for (const std::string &plain_text : {std::string("bbbb plain\n"), std::string("")}) {
    s = open_memory(plain_text, "no_encoding", ZLVIO_COMPRESS_DETECT);
    ASSERT_NE(s, nullptr);
    // The compression field shows what was decided, so the text was not merely passed through by a
    // decoder.
    EXPECT_EQ(s->compression, ZLVIO_COMPRESS_NONE);
    EXPECT_EQ(read_lines(s), plain_text);
    close_ok(&s);
  }
  // A bzip2 block cut short reads with an error.
  std::string cut = bzip2_bytes(text);
  // A bzip2 stream ends with a 6-byte end mark and a 4-byte checksum, so taking 8 bytes removes
  // the checksum and part of the mark.
  cut.resize(cut.size() - 8);
  s = nullptr;
  int st = zlvio_open_stream(plain(), nullptr, nullptr, cut.data(), nullptr, nullptr, nullptr, "r",
                             nullptr, cut.size(), nullptr, "no_encoding", 3, &s);
  // The cut may be noticed at either point: the open refuses with 1423, or the reading fails with
  // 1426 and the close repeats that code.
  if (st == 0) {
    int status = 0;
    read_lines(s, 8192, &status);
    EXPECT_EQ(status, 1426);
    EXPECT_EQ(zlvio_close_stream(plain(), 0, &s), 1426);
  } else {
    EXPECT_EQ(st, 1423);
  }
}

TEST(StreamOpen, ArgumentsAndSources) {
  ZLVFILE *s = nullptr;
  auto open = [&](const char *path, int comp, const char *enc) {
    return zlvio_open_stream(plain(), nullptr, path, nullptr, nullptr, nullptr, nullptr, "r",
                             nullptr, 0, nullptr, enc, comp, &s);
  };
  // A null path with no other source and an empty path are treated alike.
  EXPECT_EQ(open(nullptr, 1, "no_encoding"), 1003);
  EXPECT_EQ(open("", 1, "no_encoding"), 1003);
  // The kinds run from 1 to 4, so 0 and 5 lie just outside on either side.
  EXPECT_EQ(open("/dev/null", 0, "no_encoding"), 1003);
  EXPECT_EQ(open("/dev/null", 5, "no_encoding"), 1003);
  EXPECT_EQ(open("/dev/null", 1, "not-an-encoding"), 1235);
  EXPECT_EQ(open(nullptr, 1, "not-an-encoding"), 1235);  // before the source
  EXPECT_EQ(s, nullptr);
  // A FILE stream leaves the caller's FILE open; it is found by its FILE.
  FILE *tmp = tmpfile();
  ASSERT_NE(tmp, nullptr);
  // The FILE takes precedence: the path is not used, and the bzip2 kind asked for has no effect,
  // as the compression field shows.
  ASSERT_EQ(zlvio_open_stream(plain(), nullptr, "ignored", nullptr, tmp, nullptr, nullptr, "w",
                              nullptr, 0, nullptr, nullptr, 3, &s),
            0);
  EXPECT_EQ(s->compression, ZLVIO_COMPRESS_NONE);
  EXPECT_EQ(s->data_capacity, ZLVIO_SMALL_CAPACITY);
  EXPECT_EQ(zlvio_is_on_file(s, tmp), 1);
  EXPECT_EQ(zlvio_is_on_file(s, stdout), 0);
  EXPECT_EQ(zlvio_puts(plain(), "kept", s), 0);
  close_ok(&s);
  // Succeeds only because the close left tmp open. The text follows "kept" because the stream had
  // passed its own bytes on to the FILE by then.
  ASSERT_GE(fputs("-open", tmp), 0);
  // C requires a reposition or a flush between writing to a FILE and reading from it.
  rewind(tmp);
  char buf[16] = {};
  ASSERT_NE(fgets(buf, sizeof buf, tmp), nullptr);
  EXPECT_STREQ(buf, "kept-open");
  fclose(tmp);
}

// Every allocation of opening and closing a converting stream can fail
// cleanly.
TEST(StreamOpen, AllocationFailuresLeakNothing) {
  const std::string block = "caf\xE9\n";
  int64_t runs = zelvo_test::failalloc_sweep([&](Allocator *a) {
    ZLVFILE *s = nullptr;
    // The block is Latin-1, so opening also needs a converter, which adds allocations that can
    // fail.
    int st = zlvio_open_stream(a, nullptr, nullptr, block.data(), nullptr, nullptr, nullptr, "r",
                               nullptr, block.size(), nullptr, "ISO-8859-1", 4, &s);
    // A failed open must leave s null, because nothing is closed on this way out.
    if (st != 0) {
      EXPECT_EQ(s, nullptr);
      return st;
    }
    char buf[32];
    int64_t len = 0;
    st = zlvio_gets_plain(buf, sizeof buf, &len, s);
    // The close runs whether or not the read failed, and passing st makes it return the read's
    // code rather than one of its own.
    return zlvio_close_stream(a, st, &s);
  });
  // A lower limit on the runs guards against a sweep that ends before it has reached the
  // allocations of the open.
  EXPECT_GE(runs, 6);
}

}  // namespace
