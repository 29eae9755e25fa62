// The piecewise-linear section of the binary model file: the count, the
// names when there are any, and one entry per constraint in its reported
// form.
#include "zelvo/fileio/constraints_sav.h"

#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

constexpr int kTagEntry = 29;

struct Entry {
  int32_t y = -1, x = -1, count = 0;
  double pre = 0, post = 0;
  double *xs = nullptr, *ys = nullptr;
};

}  // namespace

int constraints_pwl_write_section(SavWriter *w, ZLVLP *lp) {
  ZLVENV *env = w->env;
  const int32_t n = constraints_numpwl(env, lp);
  if (n == 0) return 0;
  int s = asn1_begin_element(w, ASN1_TAG_GENCONSTRS);
  if (s == 0) s = asn1_write_int(w, n);
  const NameSet *names = mipbblin_gc_get(lp->lpdata->gconstr, GC_KIND_PWL);
  if (s == 0 && names != nullptr) s = nameset_write(w, names);
  for (int32_t i = 0; s == 0 && i < n; ++i) {
    GcPwlInfo info{};
    s = constraints_pwl_getinfo(env, lp, i, &info);
    if (s == 0) s = asn1_begin_element(w, kTagEntry);
    if (s == 0) s = asn1_write_int(w, info.y);
    if (s == 0) s = asn1_write_int(w, info.x);
    if (s == 0) s = asn1_write_double(w, info.preslope);
    if (s == 0) s = asn1_write_double(w, info.postslope);
    if (s == 0) s = asn1_write_int(w, info.npoints);
    if (s == 0) s = asn1_write_double_array(w, info.npoints, info.xs, -1);
    if (s == 0) s = asn1_write_double_array(w, info.npoints, info.ys, -1);
    if (s == 0) s = asn1_end_element(w, kTagEntry);
  }
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_GENCONSTRS);
  return s;
}

int constraints_pwl_read_section(SavReader *r, ZLVLP *lp) {
  ZLVENV *env = r->env;
  int32_t present = 0;
  int s = asn1_expect_int(r, ASN1_TAG_GENCONSTRS, &present);
  if (s != 0 || !present) return s;
  s = asn1_enter_section(r, ASN1_TAG_GENCONSTRS);
  int32_t n = 0;
  if (s == 0) s = asn1_read_int(r, &n);
  // A negative count is damaged data (1564), not a failed allocation.
  if (s == 0 && n < 0) s = 1564;
  NameSet *names = nullptr;
  if (s == 0) s = asn1_expect_int(r, ASN1_TAG_NAMESET, &present);
  if (s == 0 && present) s = nameset_read(r, &names);
  if (s == 0 && names != nullptr && nameset_count(names) < n) s = 1564;
  // Every entry takes more than ten octets: a count that the rest of a
  // definite section cannot hold is refused before anything is allocated;
  // without a definite end the entries grow as they are read.
  if (s == 0) s = asn1_check_count(r, n, 10);
  Allocator *a = env->allocator;
  Entry *entries = nullptr;
  int32_t cap = 0;
  for (int32_t i = 0; s == 0 && i < n; ++i) {
    if (i == cap) {
      const int32_t next = cap == 0 ? (n < 64 ? n : 64) : (cap > n / 2 ? n : 2 * cap);
      const size_t bytes = size_t(next) * sizeof(Entry);
      void *g = entries != nullptr ? zlvsys_realloc(a, entries, bytes) : zlvsys_malloc(a, bytes);
      if (g == nullptr) {
        s = 1001;
        break;
      }
      entries = static_cast<Entry *>(g);
      for (int32_t k = cap; k < next; ++k) entries[k] = Entry{};
      cap = next;
    }
    Entry &e = entries[i];
    s = asn1_enter_section(r, kTagEntry);
    if (s == 0) s = asn1_read_int(r, &e.y);
    if (s == 0) s = asn1_read_int(r, &e.x);
    if (s == 0) s = asn1_read_double(r, &e.pre);
    if (s == 0) s = asn1_read_double(r, &e.post);
    if (s == 0) s = asn1_read_int(r, &e.count);
    if (s == 0 && e.count < 0) s = 1564;
    if (s == 0) s = asn1_read_new_double_array(r, e.count, &e.xs, -1);
    if (s == 0) s = asn1_read_new_double_array(r, e.count, &e.ys, -1);
    if (s == 0) s = asn1_leave_section(r, kTagEntry);
  }
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_GENCONSTRS);
  // Every entry is added with the checks of a caller's addition.
  for (int32_t i = 0; s == 0 && i < n; ++i) {
    const Entry &e = entries[i];
    s = constraints_addpwl(env, lp, e.y, e.x, e.count, e.xs, e.pre, e.post, e.ys,
                           names != nullptr ? nameset_getname(names, i) : nullptr);
  }
  for (int32_t i = 0; entries != nullptr && i < cap; ++i) {
    zlvsys_free(a, &entries[i].xs);
    zlvsys_free(a, &entries[i].ys);
  }
  zlvsys_free(a, &entries);
  if (names != nullptr) nameset_free(a, &names);
  return s;
}
