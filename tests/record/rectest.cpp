#include "rectest.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

TempCwd::TempCwd() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) != nullptr) old_ = buf;
  char templ[] = "/tmp/zelvo_rec_XXXXXX";
  const char *d = mkdtemp(templ);
  EXPECT_NE(d, nullptr);
  if (d != nullptr) {
    dir_ = d;
    EXPECT_EQ(chdir(d), 0);
  }
}

TempCwd::~TempCwd() {
  if (!old_.empty()) (void)chdir(old_.c_str());
  if (dir_.empty()) return;
  if (DIR *dp = opendir(dir_.c_str())) {
    while (dirent *e = readdir(dp)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      std::string f = dir_ + "/" + e->d_name;
      (void)unlink(f.c_str());
    }
    closedir(dp);
  }
  (void)rmdir(dir_.c_str());
}

std::vector<std::string> TempCwd::databases() const {
  std::vector<std::string> out;
  if (DIR *dp = opendir(dir_.c_str())) {
    while (dirent *e = readdir(dp))
      if (std::strncmp(e->d_name, "zelvo.db.", 9) == 0) out.emplace_back(e->d_name);
    closedir(dp);
  }
  return out;
}

RecDb::RecDb(const std::string &file) {
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
}

RecDb::~RecDb() { sqlite3_close(db_); }

int64_t RecDb::count(const std::string &sql) const {
  sqlite3_stmt *st = nullptr;
  int64_t v = -1;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return v;
}

std::string RecDb::text(const std::string &sql) const {
  sqlite3_stmt *st = nullptr;
  std::string v = "<none>";
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char *t = sqlite3_column_text(st, 0);
    v = t != nullptr ? reinterpret_cast<const char *>(t) : "<null>";
  }
  sqlite3_finalize(st);
  return v;
}

namespace {

std::string strip(const char *name, const char *prefix) {
  size_t n = std::strlen(prefix);
  return std::strncmp(name, prefix, n) == 0 ? name + n : name;
}

std::string value_text(sqlite3_stmt *st, int col, const std::string &kind,
                       const std::map<int64_t, std::string> &names) {
  if (sqlite3_column_type(st, col) == SQLITE_NULL) return "NULL";
  if (kind == "DBL") {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", sqlite3_column_double(st, col));
    return b;
  }
  if (kind == "TXT") {
    const unsigned char *t = sqlite3_column_text(st, col);
    return "\"" + std::string(reinterpret_cast<const char *>(t), size_t(sqlite3_column_bytes(st, col))) + "\"";
  }
  int64_t v = sqlite3_column_int64(st, col);
  auto it = names.find(v);
  if (it != names.end() && v != 0) return it->second;
  return std::to_string(v);
}

int value_column(const std::string &kind) {
  if (kind == "CHR") return 0;
  if (kind == "DBL") return 1;
  if (kind == "INT") return 2;
  return 3;
}

}  // namespace

std::vector<std::string> RecDb::listing(const std::map<int64_t, std::string> &names) const {
  std::vector<std::string> out;
  sqlite3_stmt *calls = nullptr;
  sqlite3_prepare_v2(db_, "SELECT c.id, f.name FROM calls c JOIN functions f ON f.id = c.func_id ORDER BY c.id",
                     -1, &calls, nullptr);
  while (sqlite3_step(calls) == SQLITE_ROW) {
    int64_t cid = sqlite3_column_int64(calls, 0);
    out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(calls, 1)));
    sqlite3_stmt *ps = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT p.id, p.number, d.name, p.param_type, a.name FROM parameters p "
                       "JOIN data_types d ON d.id = p.data_type JOIN arg_types a ON a.id = p.arg_type "
                       "WHERE p.id IN (SELECT param_id FROM arguments WHERE call_id = ?1) ORDER BY p.id",
                       -1, &ps, nullptr);
    sqlite3_bind_int64(ps, 1, cid);
    std::vector<std::string> outputs;
    while (sqlite3_step(ps) == SQLITE_ROW) {
      int64_t pid = sqlite3_column_int64(ps, 0);
      std::string kind = strip(reinterpret_cast<const char *>(sqlite3_column_text(ps, 4)), "ARG_TYPE_");
      std::string line = "p" + std::to_string(sqlite3_column_int64(ps, 1)) + " " +
                         strip(reinterpret_cast<const char *>(sqlite3_column_text(ps, 2)), "DATA_TYPE_") +
                         (sqlite3_column_int64(ps, 3) == 1 ? " in " : " out ") + kind;
      sqlite3_stmt *as = nullptr;
      sqlite3_prepare_v2(db_,
                         "SELECT param_index, chr_value, dbl_value, int_value, txt_value FROM arguments "
                         "WHERE call_id = ?1 AND param_id = ?2 ORDER BY param_index",
                         -1, &as, nullptr);
      sqlite3_bind_int64(as, 1, cid);
      sqlite3_bind_int64(as, 2, pid);
      std::vector<std::string> vals;
      bool scalar = false;
      while (sqlite3_step(as) == SQLITE_ROW) {
        scalar = sqlite3_column_int64(as, 0) == -1;
        if (kind != "NULL") vals.push_back(value_text(as, 1 + value_column(kind), kind, names));
      }
      sqlite3_finalize(as);
      if (kind != "NULL") {
        std::string v;
        for (size_t i = 0; i < vals.size(); ++i) v += (i ? "," : "") + vals[i];
        line += scalar ? " " + v : " [" + v + "]";
      }
      if (sqlite3_column_int64(ps, 3) == 1)
        out.push_back(line);
      else
        outputs.push_back(line);
    }
    sqlite3_finalize(ps);
    sqlite3_stmt *rs = nullptr;
    sqlite3_prepare_v2(db_,
                       "SELECT d.name, a.name, dbl_value, int_value, txt_value FROM return_values r "
                       "JOIN data_types d ON d.id = r.data_type JOIN arg_types a ON a.id = r.arg_type "
                       "WHERE call_id = ?1",
                       -1, &rs, nullptr);
    sqlite3_bind_int64(rs, 1, cid);
    if (sqlite3_step(rs) == SQLITE_ROW) {
      std::string kind = strip(reinterpret_cast<const char *>(sqlite3_column_text(rs, 1)), "ARG_TYPE_");
      int col = kind == "DBL" ? 2 : kind == "INT" ? 3 : 4;
      out.push_back("ret " + strip(reinterpret_cast<const char *>(sqlite3_column_text(rs, 0)), "DATA_TYPE_") +
                    " " + value_text(rs, col, kind, names));
    }
    sqlite3_finalize(rs);
    out.insert(out.end(), outputs.begin(), outputs.end());
  }
  sqlite3_finalize(calls);
  return out;
}

std::string RecDb::last_call(const std::map<int64_t, std::string> &names) const {
  auto all = listing(names);
  size_t start = all.size();
  for (size_t i = all.size(); i-- > 0;)
    if (all[i].rfind("ZLV", 0) == 0) {
      start = i;
      break;
    }
  return join_lines(std::vector<std::string>(all.begin() + long(start), all.end()));
}

std::string join_lines(const std::vector<std::string> &lines) {
  std::string s;
  for (const auto &l : lines) s += l + "\n";
  return s;
}
