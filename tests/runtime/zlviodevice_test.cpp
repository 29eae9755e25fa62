/*
 * Checks memory and file devices both through the function pointers they carry and through a
 * ZLVFILE stream opened on top of them. A device is opened by mode, its callbacks take the device
 * itself as last argument, and ZLVEiodeviceClose releases it and nulls the caller's pointer. Where
 * a stream sits on a device, the stream is closed first, so the device can still be examined
 * before its own close. Memory output stays readable in that interval, while a file device has
 * lost its file by then.
 */
#include "zelvo/runtime/zlviodevice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace fs = std::filesystem;

namespace {

// Bits 1 and 2 of the mode pick input or output, and exactly one of them must be set. Mode 5 is 4
// + 1 and opens as input; 3 and 7 carry both bits and 0 carries neither, so these give 1003.
TEST(Device, ModeBits) {
  struct Case {
    int mode;
    int status;
    int32_t kind;
  } cases[] = {{0, 1003, 0}, {3, 1003, 0}, {1, 0, ZLVIODEV_MEMORY_IN},
               {5, 0, ZLVIODEV_MEMORY_IN}, {2, 0, ZLVIODEV_MEMORY_OUT}, {7, 1003, 0}};
  for (const Case &c : cases) {
    ZLVIODEV *d = nullptr;
    EXPECT_EQ(ZLVEiodeviceOpenMemory("x", 1, c.mode, &d), c.status) << c.mode;
    if (d != nullptr) {
      EXPECT_EQ(d->kind, c.kind);
    }
    // Runs for the refused modes too: closing a null device counts as success and leaves the
    // pointer null.
    EXPECT_EQ(ZLVEiodeviceClose(&d), 0);
    EXPECT_EQ(d, nullptr);
  }
  ZLVIODEV *d = nullptr;
  // A null block is refused because the length is 4; with length 0 the same null block is
  // accepted.
  EXPECT_EQ(ZLVEiodeviceOpenMemory(nullptr, 4, 1, &d), 1003);
  EXPECT_EQ(ZLVEiodeviceOpenMemory("x", -1, 1, &d), 1003);
  EXPECT_EQ(ZLVEiodeviceOpenMemory("x", 1, 1, nullptr), 1003);
  EXPECT_EQ(ZLVEiodeviceOpenFile(nullptr, 1, &d), 1003);
  // The same unreachable path gives a status by direction: 1423 for input, 1422 for output.
  EXPECT_EQ(ZLVEiodeviceOpenFile("/nonexistent/dir/f", 1, &d), 1423);
  EXPECT_EQ(ZLVEiodeviceOpenFile("/nonexistent/dir/f", 2, &d), 1422);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(ZLVEiodeviceClose(nullptr), 0);
  EXPECT_EQ(ZLVEiodeviceClose(&d), 0);
}

TEST(Device, MemoryInput) {
  ZLVIODEV *d = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 1, &d), 0);  // null block of length 0
  char buf[8];
  EXPECT_EQ(d->read(buf, sizeof buf, d), 0u);
  EXPECT_EQ(d->eof(d), 1);
  EXPECT_EQ(d->write, nullptr);
  ZLVEiodeviceClose(&d);

  // A block larger than the stream's buffer arrives in order across refills.
  std::string big(3 * ZLVIO_BIG_CAPACITY + 123, '\0');
  // The pattern repeats every 23 bytes, 'a' to 'w', so a lost or doubled chunk shifts the text
  // unless its length is a multiple of 23.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  ASSERT_EQ(ZLVEiodeviceOpenMemory(big.data(), static_cast<ZLVLONG>(big.size()), 1, &d), 0);
  // The device answers with the caller's own pointer, so big must stay alive and unresized until
  // the device is closed.
  EXPECT_EQ(ZLVEiodeviceMemoryData(d), big.data());
  EXPECT_EQ(ZLVEiodeviceMemoryLength(d), static_cast<ZLVLONG>(big.size()));
  ZLVFILE *s = nullptr;
  ASSERT_EQ(zlvio_open_stream(zlvallocator_default, nullptr, nullptr, nullptr, nullptr, nullptr, d,
                              "r", nullptr, 0, nullptr, "no_encoding", 1, &s),
            0);
  // One byte more than the block holds, so the read has to stop at the end of the data and return
  // a short count.
  std::string got(big.size() + 1, '\0');
  EXPECT_EQ(zlvio_read(got.data(), 1, got.size(), s), big.size());
  got.resize(big.size());
  EXPECT_TRUE(got == big);
  EXPECT_EQ(zlvio_rewind(s), 0);
  char first[3];
  EXPECT_EQ(zlvio_read(first, 1, 3, s), 3u);
  EXPECT_EQ(std::string(first, 3), "abc");
  EXPECT_EQ(zlvio_close_stream(zlvallocator_default, 0, &s), 0);
  EXPECT_EQ(ZLVEiodeviceClose(&d), 0);
}

TEST(Device, MemoryOutputGrowth) {
  ZLVIODEV *d = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &d), 0);
  EXPECT_EQ(ZLVEiodeviceMemoryData(d), nullptr);
  std::string piece(1500, 'p');
  EXPECT_EQ(d->write(piece.data(), piece.size(), d), 1500u);
  // The first write needs more than the small starting size and gets exactly 1500 bytes. One more
  // byte then doubles the full block to 3000, whereas single bytes into an empty device start at
  // 1024.
  EXPECT_EQ(d->capacity, 1500u);
  EXPECT_EQ(d->putc('x', d), 0);
  EXPECT_EQ(d->capacity, 3000u);
  EXPECT_EQ(d->rewind(d), 0);
  EXPECT_EQ(ZLVEiodeviceMemoryLength(d), 0);
  ZLVEiodeviceClose(&d);

  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &d), 0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d->putc('0' + i, d), 0);
  EXPECT_EQ(d->capacity, 1024u);
  // The result is a success value, not a count: two bytes are added and 1 is returned.
  EXPECT_EQ(d->puts("ab", d), 1);
  EXPECT_EQ(std::string(static_cast<const char *>(ZLVEiodeviceMemoryData(d)),
                        ZLVEiodeviceMemoryLength(d)),
            "0123456789ab");
  EXPECT_EQ(d->eof(d), 0);
  ZLVEiodeviceClose(&d);
}

// Output through a stream survives the stream's close.
TEST(Device, StreamOverMemoryOutput) {
  ZLVIODEV *d = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenMemory(nullptr, 0, 2, &d), 0);
  ZLVFILE *s = nullptr;
  ASSERT_EQ(zlvio_open_stream(zlvallocator_default, nullptr, nullptr, nullptr, nullptr, nullptr, d,
                              "w", nullptr, 0, nullptr, "no_encoding", 1, &s),
            0);
  EXPECT_EQ(zlvio_puts(zlvallocator_default, "abc", s), 0);
  EXPECT_EQ(zlvio_close_stream(zlvallocator_default, 0, &s), 0);
  ASSERT_EQ(ZLVEiodeviceMemoryLength(d), 3);
  EXPECT_EQ(memcmp(ZLVEiodeviceMemoryData(d), "abc", 3), 0);
  EXPECT_EQ(ZLVEiodeviceClose(&d), 0);
}

TEST(Device, FileDeviceClosedByStream) {
  char tmpl[] = "/tmp/zelvo_device_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/out.txt";
  ZLVIODEV *d = nullptr;
  ASSERT_EQ(ZLVEiodeviceOpenFile(path.c_str(), 2, &d), 0);
  EXPECT_EQ(d->read, nullptr);
  ZLVFILE *s = nullptr;
  ASSERT_EQ(zlvio_open_stream(zlvallocator_default, nullptr, nullptr, nullptr, nullptr, nullptr, d,
                              "w", nullptr, 0, nullptr, "no_encoding", 1, &s),
            0);
  EXPECT_EQ(zlvio_puts(zlvallocator_default, "line\n", s), 0);
  EXPECT_EQ(zlvio_put_repeat(s, '=', 3), 0);
  EXPECT_EQ(zlvio_close_stream(zlvallocator_default, 0, &s), 0);
  // The stream's close closed the file; the device reports it gone.
  EXPECT_EQ(d->file_or_block, nullptr);
  EXPECT_EQ(d->flush(d), -1);
  EXPECT_EQ(d->eof(d), 1);
  EXPECT_EQ(ZLVEiodeviceMemoryData(d), nullptr);
  EXPECT_EQ(ZLVEiodeviceMemoryLength(d), 0);
  EXPECT_EQ(ZLVEiodeviceClose(&d), 0);

  ASSERT_EQ(ZLVEiodeviceOpenFile(path.c_str(), 1, &d), 0);
  char buf[16] = {};
  // Sixteen bytes are asked for and 8 arrive, 5 from "line\n" and 3 from the repeated '='. The
  // zeroed buffer supplies the terminator for the string comparison.
  EXPECT_EQ(d->read(buf, sizeof buf, d), 8u);
  EXPECT_STREQ(buf, "line\n===");
  EXPECT_EQ(d->eof(d), 1);
  EXPECT_EQ(d->error(d), 0);
  EXPECT_EQ(ZLVEiodeviceClose(&d), 0);
  fs::remove_all(tmpl);
}

}  // namespace
