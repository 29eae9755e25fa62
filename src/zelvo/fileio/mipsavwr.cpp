/*
 * Moves a problem's user cuts, lazy constraints, special ordered sets and MIP starts to and from
 * one section of a SAV file. The write side opens the section when one of these parts exists and
 * lets a writer per part add its element; the read side asks for the elements in the same order
 * and takes each as optional, so that order belongs to the file format. Both sides carry a status
 * along and skip the remaining steps once it is nonzero. Sets and starts are checked against the
 * problem's column count before they are installed, so the columns must be loaded first.
 */
#include "zelvo/fileio/mipsavwr.h"

#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/miplazy_sav.h"
#include "zelvo/fileio/mipucut_sav.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/mipstart.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/model/load.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// These element numbers are stored in the file. Writer and reader must agree on them, and files
// already written depend on them.
constexpr int kMipSection = 5;
constexpr int kSosElement = 12;
constexpr int kUserCuts = 13;
constexpr int kLazyConstraints = 14;
constexpr int kMipStarts = 27;
constexpr int kOneStart = 26;

// The member total n comes from begins[s], the slot after the last set. The file gets the s starts
// without that slot, since read_sos restores it from n. Sets of 2 and 3 members have begins {0, 2,
// 5}: written are s = 2, n = 5 and the starts {0, 2}.
int write_sos(SavWriter *w, const SosData *sos) {
  const int32_t s = sos->count;
  const int64_t n = sos->begins[s];
  int st = asn1_begin_element(w, kSosElement);
  if (st == 0) st = asn1_write_int(w, s);
  if (st == 0) st = asn1_write_int64(w, n);
  if (st == 0) st = asn1_write_chars(w, s, sos->types, -1);
  if (st == 0) st = asn1_write_int64_array(w, s, sos->begins);
  if (st == 0) st = asn1_write_int_array(w, n, sos->members);
  if (st == 0) st = asn1_write_double_array(w, n, sos->weights, -1);
  // Names are optional. Nothing marks their absence; the reader tests whether a name-set tag comes
  // next.
  if (st == 0 && sos->names != nullptr) st = nameset_write(w, sos->names);
  if (st == 0) st = asn1_end_element(w, kSosElement);
  return st;
}

// Reads in the order write_sos writes, into temporary arrays. The problem is touched by the last
// step alone, so data refused by the checks leaves its sets as they were. The temporaries are
// released on success and on failure alike.
int read_sos(SavReader *r, ZLVENV *env, ZLVLP *lp) {
  Allocator *a = env->allocator;
  int32_t s = 0;
  int64_t n = 0;
  int st = asn1_enter_section(r, kSosElement);
  if (st == 0) st = asn1_read_int(r, &s);
  if (st == 0) st = asn1_read_int64(r, &n);
  if (st == 0 && (s < 0 || n < 0)) st = 1564;
  char *types = nullptr;
  int64_t *begins = nullptr;
  int32_t *members = nullptr;
  double *weights = nullptr;
  NameSet *names = nullptr;
  // Each array is checked against what the section can hold, or grows with
  // the items read, before a count from the file costs memory; the begins
  // keep one slot more for the end of the last set.
  if (st == 0) st = asn1_read_new_chars(r, s, &types, -1);
  if (st == 0) st = asn1_read_new_int64_array(r, s, &begins);
  if (st == 0) st = asn1_read_new_int_array(r, n, &members);
  if (st == 0) st = asn1_read_new_double_array(r, n, &weights, -1);
  if (st == 0) {
    int32_t present = 0;
    st = asn1_expect_int(r, ASN1_TAG_NAMESET, &present);
    if (st == 0 && present) st = nameset_read(r, &names);
  }
  if (st == 0) st = asn1_leave_section(r, kSosElement);
  // The file's items are checked whatever the data-check setting says.
  if (st == 0) {
    const int32_t ncols = lp->lpdata->cols;
    for (int32_t k = 0; st == 0 && k < s; ++k) {
      if (types[k] != '1' && types[k] != '2') st = 1564;
      // Starts must lie in 0..n and may not decrease; equal neighbours mean an empty set. With n =
      // 5, {0, 2, 2} passes and {0, 3, 2} gives 1564.
      if (begins[k] < 0 || begins[k] > n || (k > 0 && begins[k] < begins[k - 1])) st = 1564;
    }
    for (int64_t q = 0; st == 0 && q < n; ++q)
      if (members[q] < 0 || members[q] >= ncols) st = 1564;
    if (st == 0 && names != nullptr && nameset_count(names) != s) st = 1564;
  }
  if (st == 0) {
    begins[s] = n;
    st = mipload_copysos(env, lp, s, n, types, begins, members, weights,
                         names != nullptr ? nameset_names(names) : nullptr);
  }
  nameset_free(a, &names);
  zlvsys_free(a, &types);
  zlvsys_free(a, &begins);
  zlvsys_free(a, &members);
  zlvsys_free(a, &weights);
  return st;
}

// One [APPLICATION 26] start: its sparse vector and its stored effort.
int mipsavwr_write_start(SavWriter *w, int64_t index, void *user) {
  const auto *set = static_cast<const MipStartSet *>(user);
  const int32_t k = int32_t(index);
  int st = asn1_begin_element(w, kOneStart);
  // A length of -1 records a start that has no vector, as distinct from a vector with zero
  // entries.
  if (st == 0)
    st = asn1_write_sparse_vector(w, set->indices[k] != nullptr ? set->entries[k] : -1,
                                  set->indices[k], set->values[k]);
  if (st == 0) st = asn1_write_int(w, set->effort[k]);
  if (st == 0) st = asn1_end_element(w, kOneStart);
  return st;
}

struct StartReadCtx {
  ZLVENV *env;
  ZLVLP *lp;
};

// Reads one [APPLICATION 26] and adds it as a start; the entries are
// checked against the problem's columns first.
int mipsavwr_read_start(SavReader *r, int64_t, void *user) {
  auto *c = static_cast<StartReadCtx *>(user);
  Allocator *a = c->env->allocator;
  int32_t cnt = 0, effort = 0;
  int32_t *ind = nullptr;
  double *val = nullptr;
  int st = asn1_enter_section(r, kOneStart);
  if (st == 0) st = asn1_read_sparse_vector(r, &cnt, &ind, &val);
  if (st == 0) st = asn1_read_int(r, &effort);
  if (st == 0) st = asn1_leave_section(r, kOneStart);
  const int32_t ncols = c->lp->lpdata->cols;
  for (int32_t q = 0; st == 0 && q < cnt; ++q)
    if (ind[q] < 0 || ind[q] >= ncols) st = 1564;
  if (st == 0) {
    const int64_t zero = 0;
    // The length is negative for a start stored without a vector, so it is raised to 0. The start
    // is still handed on, which keeps its effort and its place in the numbering that the names
    // follow.
    st = mipstart_addmipstarts(c->env, c->lp, 1, cnt > 0 ? cnt : 0, &zero, ind, val, &effort,
                               nullptr);
  }
  zlvsys_free(a, &ind);
  zlvsys_free(a, &val);
  return st;
}

}  // namespace

int mipstart_sav_write(SavWriter *w, ZLVLP *lp) {
  MipStartSet *set = mipstart_of(lp);
  if (set == nullptr || set->count <= 0) return 0;
  int st = asn1_begin_element(w, kMipStarts);
  if (st == 0) st = asn1_write_int(w, set->count);
  if (st == 0) st = asn1_write_sequence(w, set->count, mipsavwr_write_start, set);
  if (st == 0 && set->names != nullptr) st = nameset_write(w, set->names);
  if (st == 0) st = asn1_end_element(w, kMipStarts);
  return st;
}

int mipstart_sav_read(SavReader *r, ZLVENV *env, ZLVLP *lp) {
  int st = 0;
  if (lp->mipdata == nullptr && (st = mip_resetmipdata(env, lp)) != 0) return st;
  // The new set goes in before the element is read, because mipsavwr_read_start appends to the
  // problem's current set one start at a time. The earlier starts are therefore gone even if the
  // read then fails.
  if ((st = mipstart_newset(env, lp)) != 0) return st;
  int32_t k = 0;
  NameSet *names = nullptr;
  st = asn1_enter_section(r, kMipStarts);
  if (st == 0) st = asn1_read_int(r, &k);
  if (st == 0 && (k < 0 || asn1_check_count(r, k, 1) != 0)) st = 1564;
  StartReadCtx ctx{env, lp};
  if (st == 0) st = asn1_read_sequence(r, k, mipsavwr_read_start, &ctx);
  if (st == 0) {
    int32_t present = 0;
    st = asn1_expect_int(r, ASN1_TAG_NAMESET, &present);
    if (st == 0 && present) st = nameset_read(r, &names);
    if (st == 0 && names != nullptr && nameset_count(names) != mipstart_setcount(mipstart_of(lp)))
      st = 1564;
  }
  if (st == 0) st = asn1_leave_section(r, kMipStarts);
  if (st == 0 && names != nullptr) {
    // The start set takes over the names; clearing the pointer keeps the release below from
    // freeing them.
    mipstart_set_names(env, mipstart_of(lp), names);
    names = nullptr;
  }
  nameset_free(env->allocator, &names);
  // A file that fails part-way leaves no half-read set behind.
  if (st != 0 && lp->mipdata != nullptr) mipstart_freeset(env, &lp->mipdata->starts);
  return st;
}

int mipsavwr_write(ZLVENV *env, SavWriter *w, ZLVLP *lp) {
  (void)env;
  if (lp == nullptr || lp->lpdata == nullptr) return 0;
  const SosData *sos = lp->lpdata->sos;
  const bool has_sos = sos != nullptr && sos->count > 0;
  const bool has_starts = mipstart_of(lp) != nullptr;
  const bool has_cuts = mipucut_count(lp) > 0 || miplazy_count(lp) > 0;
  if (!has_sos && !has_starts && !has_cuts) return 0;
  int st = asn1_begin_element(w, kMipSection);
  if (st == 0) st = mipucut_write_sav(w, lp);
  if (st == 0) st = miplazy_write_sav(w, lp);
  if (st == 0 && has_sos) st = write_sos(w, sos);
  if (st == 0) st = mipstart_sav_write(w, lp);
  if (st == 0) st = asn1_end_element(w, kMipSection);
  return st;
}

// The tests below follow the write order 13, 14, 12, 27, which is not numerical. Reordering them,
// or the calls in mipsavwr_write, would make an element that is present be passed over by its own
// test.
int mipsavwr_read(SavReader *r, ZLVENV *env, ZLVLP *lp) {
  int32_t present = 0;
  int st = asn1_expect_int(r, kMipSection, &present);
  if (st != 0 || !present) return st;
  st = asn1_enter_section(r, kMipSection);
  int32_t next = 0;
  if (st == 0) st = asn1_expect_int(r, kUserCuts, &next);
  if (st == 0 && next) st = mipucut_read_sav(r, env, lp);
  if (st == 0) st = asn1_expect_int(r, kLazyConstraints, &next);
  if (st == 0 && next) st = miplazy_read_sav(r, env, lp);
  if (st == 0) st = asn1_expect_int(r, kSosElement, &next);
  if (st == 0 && next) st = read_sos(r, env, lp);
  if (st == 0) st = asn1_expect_int(r, kMipStarts, &next);
  if (st == 0 && next) st = mipstart_sav_read(r, env, lp);
  if (st == 0) st = asn1_leave_section(r, kMipSection);
  return st;
}
