// Rows built one at a time for the clique and implication derivations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo/mipstruct/mipimpl.h"

// Packs rows end to end in ind and val, with beg and end marking each row's half-open range; the
// caller fills ctype, whose length gives the column count.
struct TestRows {
  std::vector<int64_t> beg, end;
  std::vector<int32_t> ind;
  std::vector<double> val, rhs;
  std::string sense, ctype;
  void add(char s, double r, std::vector<int32_t> c, std::vector<double> v) {
    beg.push_back(int64_t(ind.size()));
    ind.insert(ind.end(), c.begin(), c.end());
    val.insert(val.end(), v.begin(), v.end());
    end.push_back(int64_t(ind.size()));
    sense.push_back(s);
    rhs.push_back(r);
  }
  // Take the view after the last add: growth may move the arrays these pointers refer to.
  MipImplRows view() const {
    return MipImplRows{int32_t(rhs.size()), int32_t(ctype.size()), beg.data(), end.data(), ind.data(),
                       val.data(),          rhs.data(),            sense.data(), ctype.data()};
  }
};
