// Small tests on a presolved MIP: its character (integer structure, or
// wide and continuous), whether it holds type-1 sets of binaries, and
// whether one count shrank another by a fraction.
#include "zelvo/model/load.h"
#include "zelvo/presolve/preadv.h"
#include "zelvo/runtime/detmt.h"

namespace {

bool is_integer_type(char t) { return t == 'B' || t == 'I' || t == 'N'; }

}  // namespace

// The scan ends at the first type-1 set whose members all have type 'B'. A type-1 set with no
// members passes too, while without a ctype array a set with members fails.
bool preadv_has_binary_sos1(const ZLVLP *p, DetClock *clock) {
  if (p == nullptr || p->lpdata == nullptr) return false;
  const SosData *sos = p->lpdata->sos;
  const char *ctype = p->lpdata->ctype;
  const int32_t n = p->lpdata->cols;
  if (sos == nullptr || sos->count <= 0) return false;
  uint64_t work = 0;
  bool found = false;
  for (int32_t k = 0; k < sos->count && !found; ++k) {
    if (sos->types[k] != '1') continue;
    bool binary = true;
    for (int64_t e = sos->begins[k]; e < sos->begins[k + 1] && binary; ++e, ++work) {
      const int32_t j = sos->members[e];
      binary = ctype != nullptr && j >= 0 && j < n && ctype[j] == 'B';
    }
    found = binary;
  }
  if (clock != nullptr) detclock_charge(clock, work + uint64_t(sos->count));
  return found;
}

// A nonzero s is returned unchanged, before p is looked at, so an already known character costs no
// scan.
int preadv_mip_character(const ZLVLP *p, int s, DetClock *clock) {
  if (s != 0) return s;
  if (p == nullptr || p->lpdata == nullptr) return 0;
  const LpData *d = p->lpdata;
  bool integer = d->indset != nullptr && d->indset->count > 0;
  int32_t j = 0;
  // j ends as the number of columns scanned, which is the work charged; indicator constraints
  // alone settle the answer and leave it 0.
  for (; d->ctype != nullptr && j < d->cols && !integer; ++j) integer = is_integer_type(d->ctype[j]);
  if (clock != nullptr) detclock_charge(clock, uint64_t(j));
  if (integer || preadv_has_binary_sos1(p, clock)) return 1;
  // With 100 rows the limit is 1500 columns: 1501 give -1, 1500 give 0. The 64-bit product cannot
  // overflow.
  return int64_t(d->cols) > 5 * int64_t(d->rows) + 1000 ? -1 : 0;
}

// Strict test: for a = 100 and x = 0.25, b = 74 passes and 75 does not.
bool preadv_shrinks_by(int32_t a, int32_t b, double x) { return double(b) < (1.0 - x) * double(a); }
