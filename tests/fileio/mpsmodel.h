// A problem's model data taken through the public queries, for comparing
// what was read or written.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "zelvo.h"
#include "zelvo/model/load.h"

// Holds a self-contained copy of a problem, so two problems can be compared after either has been
// changed or freed. take_snapshot asks for the dimensions first, sizes the vectors from them and
// then fills them, using take_names for the row and column names. Column types are the exception
// to the public queries: they come straight from the problem's internal data. Vectors are indexed
// by row or column, while ind and val hold the matrix by column with beg giving each column's
// start.
struct Model {
  std::string name;
  int rows = 0, cols = 0, objsen = 0;
  long long nz = 0;
  std::vector<std::string> row_names, col_names;
  std::string sense, ctype;
  std::vector<double> rhs, range, obj, lb, ub, val;
  std::vector<long long> beg;
  std::vector<int> ind;
  double offset = 0;
  // Compares the name too, and doubles by value, so -0.0 equals 0.0 and a NaN makes a model
  // unequal even to itself.
  bool operator==(const Model &) const = default;
  // Gives the first match, or row_names.size() when the name is absent, so check the result before
  // indexing with it.
  int row(const std::string &n) const {
    return static_cast<int>(std::find(row_names.begin(), row_names.end(), n) - row_names.begin());
  }
};

// Asks twice: the first call offers no storage and only learns the shortfall, returned as a
// negative surplus, so -20 leads to a 21-byte store. Its status is ignored for that reason. If the
// second call fails, the result is empty.
inline std::vector<std::string> take_names(ZLVENVptr env, ZLVLPptr lp, int n, bool rows) {
  std::vector<std::string> out;
  if (n == 0) return out;
  std::vector<char *> ptr(n);
  ZLVSIZE surplus = 0;
  auto get = rows ? ZLVgetrowname : ZLVgetcolname;
  get(env, lp, ptr.data(), nullptr, 0, &surplus, 0, n - 1);
  std::vector<char> store(static_cast<size_t>(-surplus) + 1);
  if (get(env, lp, ptr.data(), store.data(), -surplus, &surplus, 0, n - 1) != 0) return out;
  // The pointers lead into store, which dies on return, hence the copies.
  for (char *p : ptr) out.emplace_back(p);
  return out;
}

inline Model take_snapshot(ZLVENVptr env, ZLVLPptr lp) {
  Model m;
  char buf[4096] = {0};
  ZLVSIZE surplus = 0;
  if (ZLVgetprobname(env, lp, buf, sizeof buf, &surplus) == 0) m.name = buf;
  m.rows = ZLVgetnumrows(env, lp);
  m.cols = ZLVgetnumcols(env, lp);
  m.nz = ZLVgetnumnz(env, lp);
  m.objsen = ZLVgetobjsen(env, lp);
  m.row_names = take_names(env, lp, m.rows, true);
  m.col_names = take_names(env, lp, m.cols, false);
  m.sense.assign(static_cast<size_t>(m.rows), ' ');
  m.rhs.assign(m.rows, 0);
  m.range.assign(m.rows, 0);
  // With no rows the last index would be -1, so the range queries are skipped.
  if (m.rows > 0) {
    ZLVgetsense(env, lp, m.sense.data(), 0, m.rows - 1);
    ZLVgetrhs(env, lp, m.rhs.data(), 0, m.rows - 1);
    ZLVgetrngval(env, lp, m.range.data(), 0, m.rows - 1);
  }
  m.obj.assign(m.cols, 0);
  m.lb.assign(m.cols, 0);
  m.ub.assign(m.cols, 0);
  m.ctype.assign(static_cast<size_t>(m.cols), 'C');
  if (m.cols > 0) {
    ZLVgetobj(env, lp, m.obj.data(), 0, m.cols - 1);
    ZLVgetlb(env, lp, m.lb.data(), 0, m.cols - 1);
    ZLVgetub(env, lp, m.ub.data(), 0, m.cols - 1);
    if (lp->lpdata->ctype != nullptr) m.ctype.assign(lp->lpdata->ctype, m.cols);
    m.beg.assign(m.cols, 0);
    // One spare element keeps the buffers non-empty for a matrix without entries. It stays 0, so
    // 83 entries give vectors of 84.
    m.ind.assign(static_cast<size_t>(m.nz) + 1, 0);
    m.val.assign(static_cast<size_t>(m.nz) + 1, 0);
    ZLVNNZ nzcnt = 0;
    std::vector<ZLVNNZ> beg(m.cols);
    ZLVgetcols(env, lp, &nzcnt, beg.data(), m.ind.data(), m.val.data(), m.nz + 1, &surplus, 0,
               m.cols - 1);
    for (int j = 0; j < m.cols; ++j) m.beg[j] = beg[j];
  }
  ZLVgetobjoffset(env, lp, &m.offset);
  return m;
}

// Bare names, without the directory or extension that a path needs.
inline const char *const kNetlib[] = {
    "25fv47",  "adlittle", "afiro",   "agg",      "bandm",    "beaconfd", "blend",  "boeing1",
    "boeing2", "bore3d",   "brandy",  "capri",    "czprob",   "degen2",   "degen3", "e226",
    "etamacro", "finnis",  "fit1d",   "forplan",  "ganges",   "grow7",    "israel", "kb2",
    "lotfi",   "nesm",     "perold",  "pilot4",   "recipe",   "sc105",    "sc205",  "sc50a",
    "sc50b",   "scagr7",   "scfxm1",  "scorpion", "sctap1",   "share1b",  "share2b", "ship04s",
    "stair",   "standata", "standmps", "stocfor1", "tuff",    "vtpbase"};
