// The SAV sections of the row tables: a table as one element (its row block,
// then its name set), and the problem's lazy constraints and user cuts.
#include "zelvo/fileio/miplazy_sav.h"

#include <cmath>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

}  // namespace

// A null or empty table writes no element, not even an empty one, and counts as success.
int rowtable_write_sav(SavWriter *w, const RowTable *t, int tag) {
  if (t == nullptr || t->count <= 0) return 0;
  int st = asn1_begin_element(w, tag);
  // begin holds count + 1 offsets, the last being the coefficient total: rows of 2 and 3
  // coefficients give 0, 2, 5.
  if (st == 0)
    st = asn1_write_row_block(w, t->count, t->begin[t->count], t->begin, t->index, t->value, t->sense, t->rhs);
  if (st == 0 && t->names != nullptr) st = nameset_write(w, t->names);
  if (st == 0) st = asn1_end_element(w, tag);
  return st;
}

// Reads the element into local arrays, checks them and builds the table with rowtable_append. The
// locals are freed at the end whatever the outcome, and a failed append also frees the partly
// built table.
int rowtable_read_sav(SavReader *r, ZLVENV *env, int tag, int32_t ncols, char letter, RowTable **out) {
  *out = nullptr;
  Allocator *a = alloc_of(env);
  int32_t m = 0;
  int64_t z = 0, *beg = nullptr;
  int32_t *ind = nullptr;
  double *val = nullptr, *rhs = nullptr;
  char *sense = nullptr;
  NameSet *names = nullptr;
  int st = asn1_enter_section(r, tag);
  if (st == 0) st = asn1_read_row_block(r, &m, &z, &beg, &ind, &val, &sense, &rhs);
  if (st == 0) {
    int32_t present = 0;
    st = asn1_expect_int(r, ASN1_TAG_NAMESET, &present);
    if (st == 0 && present) st = nameset_read(r, &names);
  }
  if (st == 0) st = asn1_leave_section(r, tag);
  // The file's rows are checked whatever the data-check setting says.
  for (int32_t i = 0; st == 0 && i < m; ++i) {
    // Begins may not decrease or pass z, and the first must be 0, so the rows cover all
    // coefficients without gap or overlap. With begins 0, 2 and z = 5 the rows have 2 and 3
    // coefficients.
    if (beg[i] < 0 || beg[i] > z || (i > 0 && beg[i] < beg[i - 1])) st = 1564;
    if (sense[i] != 'L' && sense[i] != 'G' && sense[i] != 'E') st = 1564;
    if (!std::isfinite(rhs[i])) st = 1564;
  }
  if (st == 0 && m > 0 && beg[0] != 0) st = 1564;
  // Testing st first keeps the loop off the arrays after a failed read, when they may still be
  // null.
  for (int64_t k = 0; st == 0 && k < z; ++k)
    if (ind[k] < 0 || ind[k] >= ncols || !std::isfinite(val[k])) st = 1564;
  if (st == 0 && names != nullptr && nameset_count(names) != m) st = 1564;
  if (st == 0 && m > 0) {
    // These pointers lead into the name set, which therefore has to live until the append is done.
    std::vector<const char *> nm;
    if (names != nullptr) {
      nm.resize(size_t(m));
      for (int32_t i = 0; i < m; ++i) nm[size_t(i)] = nameset_getname(names, i);
    }
    st = rowtable_append(env, out, m, z, rhs, sense, beg, ind, val, nm.empty() ? nullptr : nm.data(), letter);
    if (st != 0) rowtable_free(env, out);
  }
  zlvsys_free(a, &beg);
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  zlvsys_free(a, &rhs);
  zlvsys_free(a, &sense);
  nameset_free(a, &names);
  return st;
}

int miplazy_write_sav(SavWriter *w, const ZLVLP *lp) {
  return rowtable_write_sav(w, lp->lpdata->lazycons, kMiplazyLazyElement);
}

// The element is read into a table of its own first, so a malformed one adds no row to the
// problem. For the lazy constraints freezer_invalidate runs before the reading, and so also when
// the reading then fails.
int miplazy_read_sav_kind(SavReader *r, ZLVENV *env, ZLVLP *lp, int which) {
  if (!ouris_is_problem(lp)) return 1009;
  if (which == 0) freezer_invalidate(env, lp, 19);
  RowTable *t = nullptr;
  int st = rowtable_read_sav(r, env, which == 0 ? kMiplazyLazyElement : kMiplazyUserCutElement, lp->lpdata->cols,
                             miplazy_name_letter(which), &t);
  if (st == 0 && t != nullptr) {
    std::vector<const char *> nm;
    if (t->names != nullptr) {
      nm.resize(size_t(t->count));
      for (int32_t i = 0; i < t->count; ++i) nm[size_t(i)] = nameset_getname(t->names, i);
    }
    st = rowtable_append(env, miplazy_table_slot(lp, which), t->count, t->begin[t->count], t->rhs, t->sense,
                         t->begin, t->index, t->value, nm.empty() ? nullptr : nm.data(), miplazy_name_letter(which));
  }
  // The temporary table is released on success and failure alike; its rows have been appended by
  // now.
  rowtable_free(env, &t);
  return st;
}

int miplazy_read_sav(SavReader *r, ZLVENV *env, ZLVLP *lp) { return miplazy_read_sav_kind(r, env, lp, 0); }
