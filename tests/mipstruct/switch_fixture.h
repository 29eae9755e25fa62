// Small builders shared by the tests of the switch and GUB passes: a
// problem from its arrays, and the split-column model with the engine's
// candidates for it.
#pragma once
#include <string>
#include <vector>

#include "bruteforce.h"
#include "zelvo/mipstruct/mipprecomp.h"

namespace switchfix {

inline bruteforce::Mip make(std::vector<double> obj, std::vector<double> lb, std::vector<double> ub,
                            std::string ctype, std::vector<bruteforce::Row> rows) {
  bruteforce::Mip m;
  m.obj = std::move(obj);
  m.lb = std::move(lb);
  m.ub = std::move(ub);
  m.ctype = std::move(ctype);
  m.rows = std::move(rows);
  return m;
}

// p (0), n (1) with positive costs and a·p - n = 4; the row p - 5z <= 0
// switches p by z (2), which has no cost and no other row. The candidates
// are those the engine's column scan gives: p and n short, z a pure switch.
struct SplitModel {
  bruteforce::Mip mip;
  SplitShortColumn shorts[2];
  SplitSwitch sw;
  double coefs[2];
  int32_t rows[2];
  SplitCandidates cand;
};

inline void split_model(SplitModel *s, double a, double nub, std::string types, int nshort) {
  s->mip = make({1, 1, 0}, {0, 0, 0}, {10, nub, 1}, std::move(types),
                {{'E', 4, 0, {0, 1}, {a, -1}}, {'L', 0, 0, {0, 2}, {1, -5}}});
  s->coefs[0] = a;
  s->coefs[1] = -1;
  s->rows[0] = s->rows[1] = 0;
  s->shorts[0] = {0, 1, 0};
  s->shorts[1] = {1, 1, 1};
  s->sw = {2, 0, 1};
  s->cand = SplitCandidates{nshort, 2, s->shorts, 1, 1, &s->sw, s->coefs, s->rows, 2, 2};
}

}  // namespace switchfix
