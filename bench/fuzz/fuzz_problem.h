// The small fixed problem the side-file targets read into, and a scratch
// file for their write-and-read-again step. Three named rows and four named
// columns, so that the names and indices a file gives can match; with mip
// set x3 is general integer and x4 binary, otherwise all are continuous.
#ifndef ZELVO_BENCH_FUZZ_FUZZ_PROBLEM_H
#define ZELVO_BENCH_FUZZ_FUZZ_PROBLEM_H

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "zelvo.h"

namespace fuzz {

// One environment for the whole run, opened on first use.
inline ZLVENVptr environment() {
  static ZLVENVptr env = [] {
    int status = 0;
    return ZLVopenZELVO(&status);
  }();
  return env;
}

// A new copy of the fixed problem, or null.
inline ZLVLPptr fixed_problem(ZLVENVptr env, bool mip) {
  int status = 0;
  ZLVLPptr lp = ZLVcreateprob(env, &status, "fuzz");
  if (lp == nullptr) return nullptr;
  static const double obj[4] = {1, 2, -1, 3}, lb[4] = {0, -1, 0, 0}, ub[4] = {4, 5, 10, 1};
  static const char ctype[5] = "CCIB";
  static const char *cname[4] = {"x1", "x2", "x3", "x4"};
  static const char *rname[3] = {"r1", "r2", "r3"};
  static const double rhs[3] = {4, 1, 2}, val[6] = {1, 1, 1, -1, 2, 1};
  static const char sense[4] = "LGE";
  static const ZLVNNZ beg[3] = {0, 2, 4};
  static const int ind[6] = {0, 1, 1, 2, 2, 3};
  if (ZLVnewcols(env, lp, 4, obj, lb, ub, mip ? ctype : nullptr, const_cast<char **>(cname)) != 0 ||
      ZLVaddrows(env, lp, 0, 3, 6, rhs, sense, beg, ind, val, nullptr,
                 const_cast<char **>(rname)) != 0) {
    ZLVfreeprob(env, &lp);
    return nullptr;
  }
  return lp;
}

// The input as the memory readers take it: never a null pointer, also for
// an empty input.
inline const ZLVBYTE *bytes_of(const uint8_t *data, size_t size) {
  static const uint8_t none = 0;
  return reinterpret_cast<const ZLVBYTE *>(size > 0 ? data : &none);
}

// Runs body(env, lp) on a fresh copy of the fixed problem, which goes
// afterwards; the targets' entry returns what this returns.
template <class Body>
int on_fixed_problem(bool mip, Body body) {
  ZLVENVptr env = environment();
  if (env == nullptr) return 0;
  ZLVLPptr lp = fixed_problem(env, mip);
  if (lp == nullptr) return 0;
  body(env, lp);
  ZLVfreeprob(env, &lp);
  return 0;
}

// A per-process scratch path with the given extension.
inline std::string scratch(const char *ext, const char *tag = "") {
  const char *dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != 0 ? dir : "/tmp") + "/zelvo_fuzz_" +
         std::to_string(static_cast<long>(getpid())) + tag + ext;
}

// A file the library wrote that its own reader refuses is a finding.
inline void expect_reread(int status, const char *what) {
  if (status != 0) {
    std::fprintf(stderr, "%s: the written file reads back with status %d\n", what, status);
    std::abort();
  }
}

// The text of a written file with the differences that lose nothing taken
// out: a zero's sign and an annotation's object block without entries (its
// values are all the default, so it is not written again).
inline std::string canonical(std::string t) {
  auto erase_all = [&t](const std::string &from, const std::string &to) {
    for (size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size()))
      t.replace(at, from.size(), to);
  };
  erase_all("-0.000000000000000e+00", " 0.000000000000000e+00");
  for (char kind = '0'; kind <= '9'; ++kind)
    erase_all(std::string("<object type='") + kind + "'>\n</object>\n", "");
  return t;
}

// What a file the library wrote reads back as must write out as the same
// file; a difference is a finding.
inline void expect_same_file(const std::string &first, const std::string &second,
                             const char *what) {
  auto bytes = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return canonical(
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  };
  if (bytes(first) != bytes(second)) {
    std::fprintf(stderr, "%s: the file read back writes out differently (%s, %s)\n", what,
                 first.c_str(), second.c_str());
    std::abort();
  }
}

// The round trip of a file that read into lp: lp is written with write,
// the file read into a fresh copy of the fixed problem with read, and the
// copy written again; the written file must read back and write out the
// same. write and read take the problem and the path and return a status.
template <class Write, class Read>
void round_trip(ZLVENVptr env, ZLVLPptr lp, bool mip, const char *ext, const char *what, Write write,
                Read read) {
  const std::string path = scratch(ext);
  if (write(lp, path.c_str()) == 0) {
    ZLVLPptr again = fixed_problem(env, mip);
    if (again != nullptr) {
      expect_reread(read(again, path.c_str()), what);
      const std::string second = scratch(ext, "b");
      if (write(again, second.c_str()) == 0) expect_same_file(path, second, what);
      std::remove(second.c_str());
      ZLVfreeprob(env, &again);
    }
  }
  std::remove(path.c_str());
}

}  // namespace fuzz

#endif
