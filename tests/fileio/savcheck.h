// Round trip of a problem through every SAV form: plain, gzip and bzip2
// files and a memory device. Each reads back with the same data, names and
// types, bit for bit, and the read-back problem writes the same octets.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mpsmodel.h"
#include "zelvo.h"
#include "zelvo/runtime/zlviodevice.h"

inline bool same_doubles(const std::vector<double> &a, const std::vector<double> &b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

inline void expect_same_model(const Model &a, const Model &b) {
  EXPECT_EQ(a.rows, b.rows);
  EXPECT_EQ(a.cols, b.cols);
  EXPECT_EQ(a.nz, b.nz);
  EXPECT_EQ(a.objsen, b.objsen);
  EXPECT_EQ(a.row_names, b.row_names);
  EXPECT_EQ(a.col_names, b.col_names);
  EXPECT_EQ(a.sense, b.sense);
  EXPECT_EQ(a.ctype, b.ctype);
  EXPECT_EQ(a.beg, b.beg);
  EXPECT_EQ(a.ind, b.ind);
  for (auto f : {&Model::rhs, &Model::range, &Model::obj, &Model::lb, &Model::ub, &Model::val})
    EXPECT_TRUE(same_doubles(a.*f, b.*f));
  // A zero offset of either sign is not written: it reads back as +0.
  EXPECT_EQ(a.offset, b.offset);
}

inline std::vector<char> file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

inline void check_sav_roundtrip(ZLVENVptr h, ZLVLPptr lp, const std::string &dir) {
  const Model before = take_snapshot(h, lp);
  int status = 0;
  for (const char *ext : {".sav", ".sav.gz", ".sav.bz2"}) {
    SCOPED_TRACE(ext);
    const std::string path = dir + "/m" + ext;
    ASSERT_EQ(ZLVwriteprob(h, lp, path.c_str(), nullptr), 0);
    ZLVLPptr back = ZLVcreateprob(h, &status, "back");
    ASSERT_EQ(ZLVreadcopyprob(h, back, path.c_str(), nullptr), 0);
    expect_same_model(take_snapshot(h, back), before);
    if (std::strcmp(ext, ".sav") == 0) {
      const std::string again = dir + "/again.sav";
      ASSERT_EQ(ZLVwriteprob(h, back, again.c_str(), nullptr), 0);
      EXPECT_EQ(file_bytes(again), file_bytes(path));
      std::remove(again.c_str());
    }
    ZLVfreeprob(h, &back);
    std::remove(path.c_str());
  }
  ZLVIODEV *dev = nullptr;
  ASSERT_EQ(zlviodevice_open_memory(nullptr, 0, ZLVIODEV_MODE_WRITE, &dev), 0);
  ASSERT_EQ(ZLVEwriteprobdev(h, lp, "m.sav.gz", dev, nullptr), 0);
  const std::vector<unsigned char> data(
      static_cast<const unsigned char *>(zlviodevice_memory_data(dev)),
      static_cast<const unsigned char *>(zlviodevice_memory_data(dev)) +
          zlviodevice_memory_length(dev));
  zlviodevice_close(&dev);
  ASSERT_GE(data.size(), 2u);
  EXPECT_EQ(data[0], 0x1F);  // gzip, as the name says
  ZLVLPptr back = ZLVcreateprob(h, &status, "back");
  ASSERT_EQ(ZLVEreadcopyprob(h, back, "m.sav", reinterpret_cast<const ZLVBYTE *>(data.data()), static_cast<ZLVLONG>(data.size()),
                             nullptr),
            0);
  expect_same_model(take_snapshot(h, back), before);
  ZLVfreeprob(h, &back);
}
