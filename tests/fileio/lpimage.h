// A model as an algebraic file states it, and a fixture that writes a
// problem as an algebraic file and reads it back through each algebraic
// reader present: columns by name, rows in order, ranged rows as
// equalities with their range columns. Every number is compared exactly;
// magnitudes of 1e20 and more are infinite and compare as +-1e20.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "fileiofixture.h"
#include "mpsmodel.h"
#include "support/support.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"

// Hidden parameter choosing the grammar-based reader.
inline constexpr int kGrammarReaderParam = 1152;

// A model as the algebraic file states it: ranged rows are equalities with
// a range column "Rg" + row name bounded by the range.
struct LpImage {
  struct Col {
    double obj = 0, lb = 0, ub = 0;
    char type = 'C';
    std::map<std::string, double> entries;  // row name -> coefficient
  };
  std::map<std::string, Col> cols;
  std::vector<std::string> row_names;
  std::string sense;
  std::vector<double> rhs;
  int objsen = 0;
  double offset = 0;
  std::vector<std::string> sos;  // name, type, then column:weight of each member
};

inline double lp_image_clamp(double v) {
  return v >= 1e20 ? 1e20 : v <= -1e20 ? -1e20 : v;
}

inline LpImage lp_image(const Model &m, const ZLVLP *p) {
  LpImage img;
  img.objsen = m.objsen;
  img.offset = m.offset;
  img.row_names = m.row_names;
  img.sense = m.sense;
  img.rhs = m.rhs;
  for (double &v : img.rhs) v = lp_image_clamp(v);
  for (int j = 0; j < m.cols; ++j) {
    LpImage::Col c;
    c.obj = m.obj[j];
    c.lb = lp_image_clamp(m.lb[j]);
    c.ub = lp_image_clamp(m.ub[j]);
    c.type = m.ctype[j];
    const long long end = j + 1 < m.cols ? m.beg[j + 1] : m.nz;
    for (long long k = m.beg[j]; k < end; ++k) c.entries[m.row_names[m.ind[k]]] += m.val[k];
    img.cols[m.col_names[j]] = c;
  }
  for (int i = 0; i < m.rows; ++i) {
    if (m.sense[i] != 'R') continue;
    img.sense[i] = 'E';
    LpImage::Col c;
    const double r = lp_image_clamp(m.range[i]);
    c.lb = r > 0 ? 0 : r;
    c.ub = r > 0 ? r : 0;
    c.entries[m.row_names[i]] = -1;
    img.cols["Rg" + m.row_names[i]] = c;
  }
  const SosData *r = p->lpdata->sos;
  for (int32_t k = 0; r != nullptr && k < r->count; ++k) {
    const char *name = r->names != nullptr ? nameset_getname(r->names, k) : nullptr;
    std::string text = name != nullptr ? name : "s" + std::to_string(k + 1);
    text += std::string(" S") + r->types[k];
    for (int64_t e = r->begins[k]; e < r->begins[k + 1]; ++e) {
      char w[40];
      std::snprintf(w, sizeof w, ":%.17g", r->weights[e]);
      text += " " + m.col_names[r->members[e]] + w;
    }
    img.sos.push_back(text);
  }
  return img;
}

inline void expect_same(const LpImage &want, const LpImage &got) {
  EXPECT_EQ(got.objsen, want.objsen);
  EXPECT_EQ(got.offset, want.offset);
  EXPECT_EQ(got.row_names, want.row_names);
  EXPECT_EQ(got.sense, want.sense);
  EXPECT_EQ(got.sos, want.sos);
  ASSERT_EQ(got.rhs.size(), want.rhs.size());
  for (size_t i = 0; i < want.rhs.size(); ++i) EXPECT_EQ(got.rhs[i], want.rhs[i]) << i;
  ASSERT_EQ(got.cols.size(), want.cols.size());
  int reported = 0;
  for (const auto &[name, w] : want.cols) {
    auto it = got.cols.find(name);
    if (it == got.cols.end()) {
      ADD_FAILURE() << "column " << name << " missing";
      if (++reported > 5) return;
      continue;
    }
    const LpImage::Col &g = it->second;
    const bool same = g.type == w.type && g.lb == w.lb && g.ub == w.ub &&
                      g.obj == w.obj &&
                      g.entries.size() == w.entries.size();
    bool entries = same;
    for (auto e = w.entries.begin(); entries && e != w.entries.end(); ++e) {
      auto f = g.entries.find(e->first);
      entries = f != g.entries.end() && f->second == e->second;
    }
    if (!entries) {
      ADD_FAILURE() << "column " << name << ": type " << g.type << "/" << w.type << " lb " << g.lb
                    << "/" << w.lb << " ub " << g.ub << "/" << w.ub << " obj " << g.obj << "/"
                    << w.obj << " entries " << g.entries.size() << "/" << w.entries.size();
      if (++reported > 5) return;
    }
  }
}

class LpRoundTripTest : public FileTest {
 protected:
  void TearDown() override {
    if (!file.empty()) std::remove(file.c_str());
    FileTest::TearDown();
  }

  // The model read from the data folder as the algebraic file should
  // state it, with the names the writer repairs.
  LpImage expected() {
    EXPECT_EQ(cache_sync_lp(env, lp), 0);
    UConverter *latin1 = nullptr;
    EXPECT_EQ(zlvicu_open_for_api("ISO-8859-1", &latin1), 0);
    char map[256];
    lpwrite_name_map(map);
    SosData *sos = lp->lpdata->sos;
    NameSet *saved[3] = {nullptr, nullptr, nullptr};
    NameSet **slot[3] = {&lp->lpdata->colnames, &lp->lpdata->rownames,
                         sos != nullptr ? &sos->names : nullptr};
    for (int k = 0; k < 3; ++k)
      if (slot[k] != nullptr) {
        EXPECT_EQ(lpwrite_repair_names(env, latin1, map, slot[k], &saved[k]), 0);
      }
    const LpImage img = lp_image(take_snapshot(handle, lp), lp);
    for (int k = 0; k < 3; ++k)
      if (slot[k] != nullptr) lpwrite_restore_names(env, slot[k], &saved[k]);
    zlvicu_close(latin1);
    return img;
  }

  // Writes the problem and reads it back with the chosen reader; false
  // when the read failed.
  bool round_trip(int grammar, const std::string &stem, LpImage *got) {
    file = "/tmp/lprt_" + std::to_string(getpid()) + "_" + stem + ".lp";
    EXPECT_EQ(ZLVwriteprob(handle, lp, file.c_str(), nullptr), 0) << errors;
    EXPECT_EQ(ZLVsetintparam(handle, kGrammarReaderParam, grammar), 0);
    int status = 0;
    ZLVLPptr back = ZLVcreateprob(handle, &status, "back");
    status = ZLVreadcopyprob(handle, back, file.c_str(), nullptr);
    ZLVsetintparam(handle, kGrammarReaderParam, 0);
    if (status == 0) *got = lp_image(take_snapshot(handle, back), back);
    ZLVfreeprob(handle, &back);
    std::remove(file.c_str());
    EXPECT_EQ(status, 0) << errors;
    return status == 0;
  }

  // Checks the problem through both readers; the number that read it back.
  int check_problem(const std::string &stem) {
    const LpImage want = expected();
    int present = 0;
    for (int grammar = 0; grammar <= 1; ++grammar) {
      SCOPED_TRACE(grammar ? "grammar reader" : "default reader");
      LpImage got;
      if (!round_trip(grammar, stem, &got)) continue;
      ++present;
      expect_same(want, got);
    }
    return present;
  }

  // Reads a model of the data folder, then checks it.
  int check_model(const std::string &relative) {
    SCOPED_TRACE(relative);
    if (ZLVreadcopyprob(handle, lp, zelvo_test::data_path(relative).c_str(), nullptr) != 0) {
      ADD_FAILURE() << errors;
      return 0;
    }
    return check_problem(relative.substr(relative.rfind('/') + 1));
  }

  std::string file;
};

