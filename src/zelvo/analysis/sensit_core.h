// Shared pieces of the sensitivity sources: the checked view of the
// problem's basis, the solves with its factor, the basic-bound table and
// the two ratio tests.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo.h"
#include "zelvo/model/load.h"

struct Allocator;
struct DetClock;
struct LuFactor;

namespace sensitcore {

constexpr double kInf = 1e20;

enum class Op { Objective, Rhs, Bound, Range };

// The problem's basis as the operations read it (held form).
struct Ctx {
  ZLVENV *env = nullptr;
  ZLVLP *lp = nullptr;
  const LpData *d = nullptr;
  LuFactor *f = nullptr;
  int32_t m = 0, n = 0;
  bool scaled = false;
  const int32_t *head = nullptr;  // working column basic at each position
  const int32_t *stat = nullptr;  // status of each working column
  const double *xb = nullptr;     // basic values by position
  DetClock *clock = nullptr;
  // Factor of working column j below wcols, and of row i (1 unscaled).
  double colf(int32_t j) const { return scaled ? d->act_colscale[j] : 1.0; }
  double rowf(int32_t i) const { return scaled ? d->act_rowscale[i] : 1.0; }
};

// Work blocks of one call, all freed with the record.
struct Scratch {
  static constexpr int kMax = 16;
  Allocator *a;
  void *blocks[kMax] = {};
  int count = 0;
  explicit Scratch(Allocator *alloc) : a(alloc) {}
  ~Scratch();
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  void *take(size_t bytes);
  template <class T>
  T *array(int64_t count_of) {
    if (count_of < 0 || uint64_t(count_of) > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T *>(take(size_t(count_of) * sizeof(T)));
  }
};

// Lower and upper limit of the value at each basis position.
struct BasicTable {
  double *lo = nullptr;
  double *hi = nullptr;
};

Allocator *alloc_of(ZLVENV *env);
int reported(ZLVENV *env, int status);
// Row of a range, logical or artificial column h (-1 when none), and its
// coefficient there.
int32_t unit_row(const LpData *d, int32_t h);
double unit_coef(const LpData *d, int32_t h);

// The checks after the handle and array checks, in their order: 1009,
// 1023 (not for Range), the change-cache status, 1217, 1258 and 1260 (for
// Objective 1260 before 1258), then 1200 for the range. Fills c on 0.
int prepare(ZLVENV *env, ZLVLP *lp, Op op, int32_t begin, int32_t end, Ctx *c);

// Sparse forward solve out = B^-1 a and backward solve v := v B^-1 with
// the factor's variant.
void ftran(const Ctx &c, DenseIndexedVec *out, const SparseVec *a);
void btran(const Ctx &c, SparseVec *v);
int alloc_work(ZLVENV *env, DenseIndexedVec *v, int32_t m);

int build_table(const Ctx &c, Scratch *s, BasicTable *t);
// Shifts of the right-hand side of row i that keep every basic value in
// its limits (-1e20 / 1e20 when unbounded).
void row_ratio(const Ctx &c, const BasicTable &t, DenseIndexedVec *work, int32_t i, double *down,
               double *up);
// Shifts of nonbasic column j's value that keep every basic value in its
// limits, with values within 1e-10 of 0 (and of the wrong sign) taken as 0.
void column_ratio(const Ctx &c, const BasicTable &t, DenseIndexedVec *work, int32_t j,
                  double *down, double *up);

}  // namespace sensitcore
