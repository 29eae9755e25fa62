// Helpers of the call-recording tests: a private working directory for the
// database files, and a reader that renders a recording database one line
// per row through the SQLite C API.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Moves the process into a fresh temporary directory for the test's
// lifetime and removes it (with every file in it) afterwards.
class TempCwd {
 public:
  TempCwd();
  ~TempCwd();
  const std::string &path() const { return dir_; }
  // Names of the recording databases ("zelvo.db.*") in the directory.
  std::vector<std::string> databases() const;

 private:
  std::string old_;
  std::string dir_;
};

// A read-only connection to a recording database.
class RecDb {
 public:
  explicit RecDb(const std::string &file);
  ~RecDb();
  sqlite3 *db() const { return db_; }
  int64_t count(const std::string &sql) const;
  std::string text(const std::string &sql) const;
  // Every call, in call order: a line "NAME" followed by one line per
  // recorded parameter, "p3 DBL_CONST_PTR in DBL [0,1.5]" (scalars without
  // brackets, nulls as "p2 INT_PTR out NULL", texts quoted) and the return
  // row "ret INT 0" between inputs and outputs. Integer values equal to a key of names print as it.
  std::vector<std::string> listing(const std::map<int64_t, std::string> &names = {}) const;
  // The listing of the last call alone.
  std::string last_call(const std::map<int64_t, std::string> &names = {}) const;

 private:
  sqlite3 *db_ = nullptr;
};

// The integer value of a pointer as the recorder writes it.
template <typename T>
int64_t addr(T *p) {
  return int64_t(reinterpret_cast<intptr_t>(p));
}

std::string join_lines(const std::vector<std::string> &lines);
