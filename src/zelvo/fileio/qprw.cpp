/*
 * Reads and writes the quadratic parts of a problem: the objective's matrix and the quadratic
 * constraints. Text input is gathered as row, column and value triplets in growing arrays;
 * objective entries are then grouped by column with their rows in order, while a constraint's
 * triplets go to the constraint constructor. The binary side writes one QP element holding an
 * optional objective matrix followed by optional constraints, and the reader takes them in that
 * same order. Sorting and entry checks come before results are handed over, and local cleanup
 * helpers release whatever was not passed on.
 */
#include "zelvo/fileio/qprw.h"

#include <algorithm>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/model/freezer.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Keeps byte counts representable: 1152921504599999999 doubles of 8 bytes need 9223372036799999992
// bytes, just under 2 to the power 63.
constexpr int64_t kTripletLimit = 1152921504599999999LL;
// Stays below 2147483647, so even one column that holds a whole section's triplets fits its
// int32_t count.
constexpr int64_t kSectionLimit = 2100000000LL;
// The writer and the reader share these element tags; changing one makes files already written
// unreadable.
constexpr int kTagObjectiveQ = 21;
constexpr int kTagQConstrs = 17;
constexpr int kTagQConstr = 18;

template <class T>
T *alloc_n(Allocator *a, int64_t n) {
  // A request for zero items is rounded up to one, so that null from here means failure and not an
  // empty array.
  uint64_t bytes = 0;
  if (n < 0 || !zlvsys_size_sum(&bytes, 1, sizeof(T), n > 0 ? n : 1)) return nullptr;
  return static_cast<T *>(zlvsys_malloc(a, bytes));
}

// Shell sort of one column's rows, values moving with them.
void shell_sort(int64_t n, int32_t *key, double *val, uint64_t *work) {
  // The gap halves down to 1, and that last pass alone guarantees the order. Keys 7, 3, 5 start
  // with gap 1: 3 passes 7, then 5 passes 7, giving 3, 5, 7 with two moves added to work.
  for (int64_t gap = n / 2; gap > 0; gap /= 2)
    for (int64_t i = gap; i < n; ++i) {
      const int32_t k = key[i];
      const double v = val[i];
      int64_t j = i;
      for (; j >= gap && key[j - gap] > k; j -= gap) {
        key[j] = key[j - gap];
        val[j] = val[j - gap];
        ++*work;
      }
      key[j] = k;
      val[j] = v;
    }
}

// Counting sort of the triplets by column in place (following the
// displacement cycles), then each column sorted by row.
void group_by_column(int64_t n, int32_t ncols, int64_t *beg, int32_t *cnt, int32_t *row,
                     double *val, int32_t *col, int64_t *next, uint64_t *work) {
  for (int32_t j = 0; j < ncols; ++j) cnt[j] = 0;
  // Each col[k] must already lie in 0..ncols-1, because it is used as an index without a check
  // here.
  for (int64_t k = 0; k < n; ++k) ++cnt[col[k]];
  int64_t at = 0;
  for (int32_t j = 0; j < ncols; ++j) {
    beg[j] = next[j] = at;
    at += cnt[j];
  }
  // Each swap puts one triplet in its final column, so there are at most n swaps. With columns 1,
  // 0, 1, 0 the ranges start at 0 and 2; slot 0 swaps with slot 2, then with slot 3, which leaves
  // 0, 0, 1, 1. The loop looks at slot k again after a swap, since the triplet that arrived may
  // belong elsewhere too.
  for (int32_t j = 0; j < ncols; ++j) {
    const int64_t end = beg[j] + cnt[j];
    while (next[j] < end) {
      const int64_t k = next[j];
      if (col[k] == j) {
        ++next[j];
        continue;
      }
      // Move the triplet at k to its column's next free slot.
      const int64_t t = next[col[k]]++;
      std::swap(row[k], row[t]);
      std::swap(val[k], val[t]);
      std::swap(col[k], col[t]);
      ++*work;
    }
  }
  for (int32_t j = 0; j < ncols; ++j)
    if (cnt[j] > 1) shell_sort(cnt[j], row + beg[j], val + beg[j], work);
  *work += uint64_t(n) * 3 + uint64_t(ncols) * 2;
}

// Columns from..to (1-based) of a line, surrounding blanks removed (the
// classic layout, whose names may hold blanks).
void fixed_field(const char *line, int from, int to, char *dest) {
  // The line end bounds the copy, so a short line gives a shorter or empty field. dest needs room
  // for to - from + 2 characters: columns 5 to 12 take eight and the terminator.
  const int64_t end = int64_t(std::strcspn(line, "\r\n"));
  int n = 0;
  for (int64_t k = from - 1; k < to && k < end; ++k) dest[n++] = line[k] == '\t' ? ' ' : line[k];
  while (n > 0 && dest[n - 1] == ' ') --n;
  dest[n] = 0;
  int lead = 0;
  while (dest[lead] == ' ') ++lead;
  // Source and target overlap, hence memmove; the extra byte carries the terminator along.
  if (lead > 0) std::memmove(dest, dest + lead, size_t(n - lead) + 1);
}

}  // namespace

// Turns triplets into column form, adding up repeated pairs where qprw_mpsread_q refuses them. The
// work array is scratch space for ncols positions, and col is permuted along with the entries.
int qprw_lpread_q(ZLVENV *env, int64_t n, int32_t ncols, int64_t *beg, int32_t *cnt,
                  int32_t *row, double *val, int32_t *col, int64_t *work) {
  uint64_t w = 0;
  group_by_column(n, ncols, beg, cnt, row, val, col, work, &w);
  for (int32_t j = 0; j < ncols; ++j) {
    const int64_t b = beg[j];
    int32_t out = 0;
    // Sorting has made equal rows neighbours, so comparing with the last kept entry is enough.
    // Rows 2, 2, 5 with values 1, 3, 4 become rows 2, 5 with values 4, 4 and a count of 2. beg
    // does not move, so a shortened column leaves a gap that readers must skip by using cnt.
    for (int32_t k = 0; k < cnt[j]; ++k) {
      if (out > 0 && row[b + out - 1] == row[b + k]) {
        val[b + out - 1] += val[b + k];
        continue;
      }
      row[b + out] = row[b + k];
      val[b + out] = val[b + k];
      ++out;
    }
    cnt[j] = out;
  }
  detmt_charge(env, w);
  return 0;
}

// Sets the common capacity of the three arrays, allocating those that are still null; it can also
// shrink them. A request above the limit is cut to the limit, and 1012 comes back only when the
// arrays are already that large.
int qprw_grow_triplets(ZLVENV *env, int64_t capacity, int64_t *current, int32_t **row,
                       double **val, int32_t **col) {
  if (capacity > kTripletLimit) {
    if (*current >= kTripletLimit) return 1012;
    capacity = kTripletLimit;
  }
  if (capacity < 1) capacity = 1;
  Allocator *a = env->allocator;
  auto grow = [&](auto **p, size_t size) {
    void *q = *p == nullptr ? zlvsys_malloc(a, size_t(capacity) * size)
                            : zlvsys_realloc(a, *p, size_t(capacity) * size);
    if (q == nullptr) return false;
    *p = static_cast<std::remove_reference_t<decltype(**p)> *>(q);
    return true;
  };
  // Each pointer is updated as soon as its own array has been resized. If a later one fails, the
  // caller still holds valid pointers to free, and *current keeps its old value.
  if (!grow(row, sizeof(int32_t)) || !grow(val, sizeof(double)) || !grow(col, sizeof(int32_t)))
    return 1001;
  *current = capacity;
  return 0;
}

// ---- MPS sections ------------------------------------------------------------------------

namespace {

// The data lines of one section as triplets (row = first name, column =
// second name), growing the arrays by 1.2; a QUADOBJ line of two columns
// also stores its mirror. Stops at the next header line or the end of the
// input (the line buffer then holds an empty text).
int read_triplets(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const NameSet *colnames,
                  const unsigned char *table, int fixed, bool quadobj, char *line, int64_t *lineno,
                  int *empty_field, int64_t *cap, int32_t **row, double **val, int32_t **col,
                  int64_t *count, int64_t *warnings, char *name1, char *name2, char *num) {
  int s = 0;
  const char *p = line;
  int64_t n = 0;
  for (;;) {
    int rs = 0;
    // The emptied line tells the caller that no header is waiting, both at the end of the input
    // and after a read error; only the error returns a nonzero status.
    if (!mpsutil_read_line(env, stream, line, table, lineno, &rs)) {
      line[0] = 0;
      if (rs != 0) {
        *count = n;
        return rs;
      }
      break;
    }
    // A field character in the first column marks a header. The text stays in line, so the caller
    // can go on with the next section from it.
    if ((table[static_cast<unsigned char>(line[0])] & MPSUTIL_FIELD) != 0) break;
    if (fixed) {
      fixed_field(line, 5, 12, name1);
      fixed_field(line, 15, 22, name2);
      fixed_field(line, 25, 36, num);
    } else {
      p = mpsutil_read_name_field(env, line, name1, table, *lineno, warnings);
    }
    const int32_t i = nameset_find(colnames, name1);
    if (i < 0 || i >= ncols) {
      // An unknown name drops the whole line but does not stop the read. Printing stops after 20
      // while the counter goes on, so the callers can report the rest: 27 warnings give a final
      // message about 7.
      if (++*warnings <= 20)
        message_printf(env, env->chnl_warning, "Warning, line %lld:  '%s' is not a variable.\n",
                       static_cast<long long>(*lineno), name1);
      continue;
    }
    if (!fixed) p = mpsutil_read_name_field(env, p, name2, table, *lineno, warnings);
    const int32_t j = nameset_find(colnames, name2);
    if (j < 0 || j >= ncols) {
      if (++*warnings <= 20)
        message_printf(env, env->chnl_warning, "Warning, line %lld:  '%s' is not a variable.\n",
                       static_cast<long long>(*lineno), name2);
      continue;
    }
    if (!fixed) mpsutil_read_short_field(env, p, num, table, *lineno, warnings);
    double v = 0.0;
    // An empty number does not drop the line: the entry is stored with value 0 and *empty_field is
    // set for the caller.
    if (num[0] == 0) {
      *empty_field = 1;
    } else {
      s = mpsutil_read_number(env, num, table, *lineno, &v);
      if (s != 0) return s;
    }
    // An off-diagonal QUADOBJ line needs two slots, for (i, j) and (j, i); a diagonal one needs a
    // single slot, since its mirror would be a duplicate.
    const int64_t need = n + (quadobj && i != j ? 2 : 1);
    if (need > kSectionLimit) return 1433;
    // Growth by a factor keeps the number of reallocations low: a capacity of 5000 becomes 6002.
    // The test against 9.2e18 comes before the cast back to int64_t, which is undefined for a
    // double out of range.
    if (need >= *cap) {
      const double grown = double(*cap) * 1.2 + 2;
      if (grown > 9.2e18) return 1012;
      s = qprw_grow_triplets(env, std::max<int64_t>(int64_t(grown), need + 1), cap, row, val,
                             col);
      if (s != 0) return s;
    }
    (*row)[n] = i;
    (*col)[n] = j;
    (*val)[n++] = v;
    if (quadobj && i != j) {
      (*row)[n] = j;
      (*col)[n] = i;
      (*val)[n++] = v;
    }
  }
  *count = n;
  return 0;
}

}  // namespace


// Reads one objective section, whose header is still in line on entry, and replaces the caller's
// column arrays with the result. The arrays are built locally and exchanged only at the end, so an
// error leaves *begp, *cntp, *indp, *valp and *qcount unchanged.
int qprw_mpsread_q(ZLVENV *env, ZLVFILE *stream, int32_t ncols, int32_t colcap,
                   const NameSet *colnames, const unsigned char *table, int fixed,
                   int64_t *qcount, int64_t **begp, int32_t **cntp, int32_t **indp,
                   double **valp, char *line, int64_t *lineno, int *empty_field) {
  Allocator *a = env->allocator;
  // This must be settled before any data line is read, because read_triplets reuses the same line
  // buffer.
  const bool quadobj = util_keyword_prefix_nocase("QUADOBJ", line) != 0;
  const int64_t lim = zlvparams_long_or(env, ZLV_PARAM_QPNZREADLIM, 5000);
  if (*qcount > kTripletLimit - lim) return 1012;
  int64_t cap = 0;
  int32_t *row = nullptr, *col = nullptr;
  double *val = nullptr;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr;
  char *name1 = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_NAME_FIELD + 1));
  char *name2 = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_NAME_FIELD + 1));
  char *num = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_SHORT_FIELD + 1));
  // Each exit after this point passes through finish, which frees whatever the local pointers
  // still own.
  auto finish = [&](int s) {
    zlvsys_free(a, &name1);
    zlvsys_free(a, &name2);
    zlvsys_free(a, &num);
    zlvsys_free(a, &row);
    zlvsys_free(a, &col);
    zlvsys_free(a, &val);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    return s;
  };
  if (name1 == nullptr || name2 == nullptr || num == nullptr) return finish(1001);
  int s = qprw_grow_triplets(env, *qcount + std::max<int64_t>(lim, 0), &cap, &row, &val, &col);
  if (s != 0) return finish(s);
  int64_t warnings = 0;
  // Header: the marker, then a name that the objective sections ignore.
  const char *p = line;
  while (*p != 0 && (table[static_cast<unsigned char>(*p)] & MPSUTIL_FIELD) != 0) ++p;
  mpsutil_read_name_field(env, p, name1, table, *lineno, &warnings);
  if (name1[0] != 0)
    message_printf(env, env->chnl_warning, "Warning:  Line %lld row name ignored\n",
                   static_cast<long long>(*lineno));
  int64_t n = 0;
  s = read_triplets(env, stream, ncols, colnames, table, fixed, quadobj, line, lineno, empty_field,
                    &cap, &row, &val, &col, &n, &warnings, name1, name2, num);
  if (s != 0) return finish(s);
  if (warnings > 20)
    message_printf(env, env->chnl_warning, "%lld quadratic matrix warnings not printed.\n",
                   static_cast<long long>(warnings - 20));
  // Cut the triplet arrays to the running entry count of the Q sections,
  // so that the growth slack is not handed on.
  s = qprw_grow_triplets(env, *qcount + n, &cap, &row, &val, &col);
  if (s != 0) return finish(s);
  // Group by column and sort by row; a pair given twice is refused.
  const int32_t colsize = std::max(std::max(colcap, ncols), 1);
  beg = alloc_n<int64_t>(a, colsize);
  cnt = alloc_n<int32_t>(a, colsize);
  int64_t *next = alloc_n<int64_t>(a, colsize);
  if (beg == nullptr || cnt == nullptr || next == nullptr) {
    zlvsys_free(a, &next);
    return finish(1001);
  }
  uint64_t work = 0;
  group_by_column(n, ncols, beg, cnt, row, val, col, next, &work);
  zlvsys_free(a, &next);
  // Spare columns are made valid and empty: with ncols 3, colcap 5 and n 7, beg[3] and beg[4] are
  // 7 and their counts 0.
  for (int32_t j = ncols; j < colsize; ++j) {
    beg[j] = n;
    cnt[j] = 0;
  }
  detmt_charge(env, work);
  // Rows are sorted within a column, so a repeated pair shows up as two equal neighbours. In a
  // QUADOBJ section, giving both x y and y x counts as a repeat as well, because each line already
  // stored its mirror.
  for (int32_t j = 0; j < ncols; ++j)
    for (int32_t k = 1; k < cnt[j]; ++k)
      if (row[beg[j] + k] == row[beg[j] + k - 1]) {
        const char *cn = nameset_getname(colnames, j);
        const char *rn = nameset_getname(colnames, row[beg[j] + k]);
        message_printf(env, env->chnl_error, error_format(env, 5011), cn != nullptr ? cn : "",
                       rn != nullptr ? rn : "");
        return finish(-5011);
      }
  // The column of an entry now follows from beg and cnt, so the third triplet array is not needed
  // any more.
  zlvsys_free(a, &col);
  *qcount += n;
  zlvsys_free(a, begp);
  zlvsys_free(a, cntp);
  zlvsys_free(a, indp);
  zlvsys_free(a, valp);
  *begp = beg;
  *cntp = cnt;
  *indp = row;
  *valp = val;
  // The caller owns these arrays now; clearing the local pointers keeps finish from freeing them.
  beg = nullptr;
  cnt = nullptr;
  row = nullptr;
  val = nullptr;
  return finish(0);
}

// Reads the section of one constraint. The header's row name is resolved before any data line is
// read, so a bad header fails early, and the collected triplets then go to qcon_create under that
// name.
int qprw_mpsread_qc(ZLVENV *env, ZLVFILE *stream, int32_t ncols, const NameSet *colnames,
                    const NameSet *rownames, int32_t ordinary_rows, const unsigned char *table,
                    int fixed, QConstrBlock **block, char *line, int64_t *lineno,
                    int *empty_field) {
  Allocator *a = env->allocator;
  const int64_t lim = zlvparams_long_or(env, ZLV_PARAM_QPNZREADLIM, 5000);
  int64_t cap = 0;
  int32_t *row = nullptr, *col = nullptr;
  double *val = nullptr;
  char *name1 = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_NAME_FIELD + 1));
  char *name2 = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_NAME_FIELD + 1));
  char *num = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_SHORT_FIELD + 1));
  char *rowname = static_cast<char *>(zlvsys_malloc(a, MPSUTIL_NAME_FIELD + 1));
  auto finish = [&](int s) {
    zlvsys_free(a, &name1);
    zlvsys_free(a, &name2);
    zlvsys_free(a, &num);
    zlvsys_free(a, &rowname);
    zlvsys_free(a, &row);
    zlvsys_free(a, &col);
    zlvsys_free(a, &val);
    return s;
  };
  if (name1 == nullptr || name2 == nullptr || num == nullptr || rowname == nullptr)
    return finish(1001);
  int64_t warnings = 0;
  // Header: the marker, then the name of the constraint's row.
  const char *p = line;
  while (*p != 0 && (table[static_cast<unsigned char>(*p)] & MPSUTIL_FIELD) != 0) ++p;
  mpsutil_read_name_field(env, p, rowname, table, *lineno, &warnings);
  const long long at = static_cast<long long>(*lineno);
  // Unlike in the objective sections, the name is required here, because it says which row the
  // terms belong to. The code is returned negative once its message has been sent.
  if (rowname[0] == 0) {
    message_printf(env, env->chnl_error, error_format(env, 1486), at);
    return finish(-1486);
  }
  const int32_t r = nameset_find(rownames, rowname);
  if (r < 0) {
    message_printf(env, env->chnl_error, error_format(env, 1448), at, rowname);
    return finish(-1448);
  }
  // Only the first ordinary_rows rows may take quadratic terms: with a value of 10, row index 9
  // passes and 10 gives -1605.
  if (r >= ordinary_rows) {
    message_printf(env, env->chnl_error, error_format(env, 1605), at);
    return finish(-1605);
  }
  int s = qprw_grow_triplets(env, std::max<int64_t>(lim, 1), &cap, &row, &val, &col);
  if (s != 0) return finish(s);
  int64_t n = 0;
  // With quadobj false no mirror entries are added, so the triplets hold just what the section's
  // lines state.
  s = read_triplets(env, stream, ncols, colnames, table, fixed, false, line, lineno, empty_field,
                    &cap, &row, &val, &col, &n, &warnings, name1, name2, num);
  if (s != 0) return finish(s);
  if (warnings > 20)
    message_printf(env, env->chnl_warning, "%lld quadratic matrix warnings not printed.\n",
                   static_cast<long long>(warnings - 20));
  if (*block == nullptr && (s = qcon_freearray(env, block)) != 0) return finish(s);
  // The whole symmetric matrix: each off-diagonal pair is kept once, with
  // the sum of the two entries as the product's coefficient.
  s = qcon_create(env, *block, 1, 0, n, '?', 0.0, nullptr, nullptr, row, col, val, rowname);
  if (s == 5012) {
    message_printf(env, env->chnl_error, error_format(env, 5012));
    s = -5012;
  }
  return finish(s);
}

// ---- SAV section ---------------------------------------------------------------------------

int qprw_write_qconstr(SavWriter *w, int64_t index, void *user) {
  const QConstr *q = static_cast<const QConstrBlock *>(user)->records[index];
  // The order of linear part, quadratic part, sense and right-hand side must match
  // qprw_read_qconstr, which reads them by position.
  int s = asn1_begin_element(w, kTagQConstr);
  if (s == 0) s = asn1_write_sparse_vector(w, q->lincnt, q->linind, q->linval);
  if (s == 0) s = asn1_write_sparse_matrix(w, q->quadcnt, q->quadrow, q->quadcol, q->quadval);
  if (s == 0) s = asn1_write_char(w, q->sense);
  if (s == 0) s = asn1_write_double(w, q->rhs);
  if (s == 0) s = asn1_end_element(w, kTagQConstr);
  return s;
}

int qprw_read_qconstr(SavReader *r, int64_t, void *user) {
  auto *b = static_cast<QConstrReadTarget *>(user);
  ZLVENV *env = r->env;
  Allocator *a = env->allocator;
  int32_t lin = 0;
  int64_t quad = 0;
  int32_t *li = nullptr, *qr = nullptr, *qc = nullptr;
  double *lv = nullptr, *qv = nullptr, rhs = 0.0;
  char sense = 0;
  int s = asn1_enter_section(r, kTagQConstr);
  if (s == 0) s = asn1_read_sparse_vector(r, &lin, &li, &lv);
  if (s == 0) s = asn1_read_sparse_matrix(r, &quad, &qr, &qc, &qv);
  if (s == 0) s = asn1_read_char(r, &sense);
  if (s == 0) s = asn1_read_double(r, &rhs);
  if (s == 0) s = asn1_leave_section(r, kTagQConstr);
  if (lin < 0) lin = 0;
  if (quad < 0) quad = 0;
  // Terms index the problem's columns; the sense is one of the three.
  if (s == 0 && sense != 'L' && sense != 'G' && sense != 'E') s = 1564;
  // The column count comes in through the read target, so the indices are checked before the
  // record can reach the block.
  for (int32_t k = 0; s == 0 && k < lin; ++k)
    if (li[k] < 0 || li[k] >= b->ncols) s = 1564;
  for (int64_t k = 0; s == 0 && k < quad; ++k)
    if (qr[k] < 0 || qr[k] >= b->ncols || qc[k] < 0 || qc[k] >= b->ncols) s = 1564;
  QConstr *q = nullptr;
  if (s == 0 && (q = static_cast<QConstr *>(zlvsys_malloc(a, sizeof(QConstr)))) == nullptr) s = 1001;
  if (s == 0) s = qcon_init(env, q, 0, 0);
  // Space is reserved while failure can still be handled; after this step only assignments remain,
  // so the arrays have exactly one owner at any time.
  if (s == 0) s = qcon_reserve(env, b->block, b->block->count + 1);
  if (s != 0) {
    if (q != nullptr) qcon_free(env, &q);
    zlvsys_free(a, &li);
    zlvsys_free(a, &lv);
    zlvsys_free(a, &qr);
    zlvsys_free(a, &qc);
    zlvsys_free(a, &qv);
    return s;
  }
  // From here the record owns the five arrays, and the block owns the record.
  q->lincnt = lin;
  q->linind = li;
  q->linval = lv;
  q->quadcnt = quad;
  q->quadrow = qr;
  q->quadcol = qc;
  q->quadval = qv;
  q->sense = sense;
  q->rhs = rhs;
  b->block->records[b->block->count++] = q;
  return 0;
}

namespace {

int write_qconstrs(SavWriter *w, QConstrBlock *b) {
  int s = asn1_begin_element(w, kTagQConstrs);
  if (s == 0) s = asn1_write_int(w, b->count);
  if (s == 0) s = asn1_write_sequence(w, b->count, qprw_write_qconstr, b);
  // Names are optional and carry no flag of their own; the reader finds out by testing for the
  // name set's tag.
  if (s == 0 && b->names != nullptr) s = nameset_write(w, b->names);
  if (s == 0) s = asn1_end_element(w, kTagQConstrs);
  return s;
}

// The constraints are read into a block of their own and put in place only
// when the whole element is sound.
int read_qconstrs(SavReader *r, ZLVLP *lp) {
  ZLVENV *env = r->env;
  // Reading the constraints costs no ticks.
  DetUncostedScope uncosted(env);
  QConstrReadTarget t{nullptr, lp->lpdata->cols};
  int32_t count = 0, present = 0;
  NameSet *names = nullptr;
  int s = asn1_enter_section(r, kTagQConstrs);
  if (s == 0) s = asn1_read_int(r, &count);
  if (s == 0 && count < 0) s = 1564;
  if (s == 0 && (t.block = qcon_newblock(env)) == nullptr) s = 1001;
  // The count comes from the file, so it is checked against the reader before memory is reserved
  // for that many records.
  if (s == 0) s = asn1_check_count(r, count, 2);
  if (s == 0) s = qcon_reserve(env, t.block, count);
  if (s == 0) s = asn1_read_sequence(r, count, qprw_read_qconstr, &t);
  if (s == 0) s = asn1_expect_int(r, ASN1_TAG_NAMESET, &present);
  if (s == 0 && present) s = nameset_read(r, &names);
  if (s == 0 && names != nullptr && nameset_count(names) != t.block->count) s = 1564;
  if (s == 0) s = asn1_leave_section(r, kTagQConstrs);
  if (s == 0) {
    // Copied through the constraint constructor, which puts each record's
    // terms in the stored form.
    t.block->names = names;
    // The block now owns the names; without this reset they would be freed a second time below.
    names = nullptr;
    s = qcon_copyarray(env, &lp->qcdata, t.block, 1);
    // This and the type update run whatever status the copy returned.
    freezer_invalidate(env, lp, 64);  // quadratic constraints changed
    load_update_probtype(lp);
  }
  if (names != nullptr) nameset_free(env->allocator, &names);
  socpload_freeqconstrlist(env, &t.block);
  return s;
}

}  // namespace

int qprw_write_stream(SavWriter *w, ZLVLP *lp) {
  if (lp == nullptr) return 0;
  if (lp->qpdata == nullptr || lp->qpdata->q == nullptr) {
    // Constraints without an objective matrix still get the outer QP element; the reader tests for
    // each inner element separately.
    if (lp->qcdata == nullptr) return 0;
    int s = asn1_begin_element(w, ASN1_TAG_QP);
    if (s == 0) s = write_qconstrs(w, lp->qcdata);
    if (s == 0) s = asn1_end_element(w, ASN1_TAG_QP);
    return s;
  }
  ZLVENV *env = w->env;
  Allocator *a = env->allocator;
  const QMatrix *q = lp->qpdata->q;
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, ncols = std::max(d->wcols, d->cols);
  const double *c = ouris_is_scaled(lp) ? d->act_colscale : nullptr;
  // The values go out in the user's scaling from a copy, gaps zeroed, so
  // that the stored Q stays as it is and the file is reproducible.
  int64_t nnz = 0;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr;
  double *val = nullptr;
  auto finish = [&](int s) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return s;
  };
  if (q->diagonal) {
    nnz = ncols;
    val = alloc_n<double>(a, ncols);
    if (val == nullptr) return finish(1001);
    // A diagonal entry takes its column's factor twice: 3 with factor 2 goes out as 12. Columns
    // from n up to ncols are padded with 0.
    for (int32_t j = 0; j < ncols; ++j)
      val[j] = j < n ? (c != nullptr ? q->diag[j] * c[j] * c[j] : q->diag[j]) : 0.0;
  } else {
    // The end of the last column serves as the array length, which requires that no earlier column
    // ends beyond it.
    nnz = n > 0 ? q->beg[n - 1] + q->cnt[n - 1] : 0;
    beg = alloc_n<int64_t>(a, ncols);
    cnt = alloc_n<int32_t>(a, ncols);
    ind = alloc_n<int32_t>(a, nnz);
    val = alloc_n<double>(a, nnz);
    if (!beg || !cnt || !ind || !val) return finish(1001);
    std::memset(ind, 0, size_t(nnz) * sizeof(int32_t));
    std::memset(val, 0, size_t(nnz) * sizeof(double));
    for (int32_t j = 0; j < ncols; ++j) {
      if (j >= n) {
        beg[j] = nnz;
        cnt[j] = 0;
        continue;
      }
      beg[j] = q->beg[j];
      cnt[j] = q->cnt[j];
      // Entries keep their positions, so beg stays valid as copied, and slots between columns keep
      // the zeros set above. An entry 3 with factors 2 and 4 is written as 24.
      for (int64_t p = q->beg[j]; p < q->beg[j] + q->cnt[j]; ++p) {
        const int32_t i = q->rowind[p];
        ind[p] = i;
        val[p] = c != nullptr ? q->val[p] * c[i] * c[j] : q->val[p];
      }
    }
  }
  int s = asn1_begin_element(w, ASN1_TAG_QP);
  if (s == 0) s = asn1_begin_element(w, kTagObjectiveQ);
  if (s == 0) s = asn1_write_int64(w, nnz);
  if (s == 0) s = asn1_write_bool(w, q->diagonal ? 0 : 1);
  if (s == 0) s = asn1_write_int(w, ncols);
  // A diagonal matrix writes three empty index arrays instead of leaving them out, so both forms
  // have the same sequence of fields.
  if (s == 0) s = asn1_write_int64_array(w, q->diagonal ? 0 : ncols, beg);
  if (s == 0) s = asn1_write_int_array(w, q->diagonal ? 0 : ncols, cnt);
  if (s == 0) s = asn1_write_int_array(w, q->diagonal ? 0 : nnz, ind);
  if (s == 0) s = asn1_write_double_array(w, nnz, val, -1);
  if (s == 0) s = asn1_end_element(w, kTagObjectiveQ);
  if (s == 0 && lp->qcdata != nullptr) s = write_qconstrs(w, lp->qcdata);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_QP);
  return finish(s);
}

int qprw_read_stream(SavReader *r, ZLVLP *lp) {
  int32_t present = 0;
  int s = asn1_expect_int(r, ASN1_TAG_QP, &present);
  // A missing QP element is not an error: the status is 0 and lp stays as it is.
  if (s != 0 || !present) return s;
  ZLVENV *env = r->env;
  Allocator *a = env->allocator;
  s = asn1_enter_section(r, ASN1_TAG_QP);
  if (s != 0) return s;
  int64_t *beg = nullptr;
  int32_t *cnt = nullptr, *ind = nullptr;
  double *val = nullptr;
  auto finish = [&](int st) {
    zlvsys_free(a, &beg);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &val);
    return st;
  };
  s = asn1_expect_int(r, kTagObjectiveQ, &present);
  if (s == 0 && present) {
    s = asn1_enter_section(r, kTagObjectiveQ);
    int64_t nnz = 0;
    int32_t general = 0, ncols = 0;
    if (s == 0) s = asn1_read_int64(r, &nnz);
    if (s == 0) s = asn1_read_bool(r, &general);
    if (s == 0) s = asn1_read_int(r, &ncols);
    const int32_t n = lp->lpdata->cols;
    // A negative size loads no matrix and sets no error by itself; control goes straight to
    // leaving the section.
    const bool skip = s == 0 && (nnz < 0 || ncols < 0);
    if (s == 0 && !skip) {
      // The columns must cover the problem's own; the range columns
      // behind them carry nothing.
      if (ncols < n || (!general && nnz != ncols)) s = 1564;
      if (s == 0 && general) {
        s = asn1_read_new_int64_array(r, ncols, &beg);
        if (s == 0) s = asn1_read_new_int_array(r, ncols, &cnt);
        if (s == 0) s = asn1_read_new_int_array(r, nnz, &ind);
      } else if (s == 0) {
        // Three empty index sequences.
        int64_t *b0 = nullptr;
        int32_t *c0 = nullptr, *i0 = nullptr;
        s = asn1_read_new_int64_array(r, 0, &b0);
        if (s == 0) s = asn1_read_new_int_array(r, 0, &c0);
        if (s == 0) s = asn1_read_new_int_array(r, 0, &i0);
        zlvsys_free(a, &b0);
        zlvsys_free(a, &c0);
        zlvsys_free(a, &i0);
      }
      if (s == 0) s = asn1_read_new_double_array(r, nnz, &val, -1);
      // Every column lies inside the nnz entries read; the row indices are
      // checked by the load itself.
      if (s == 0 && general) {
        for (int32_t j = 0; j < ncols && s == 0; ++j) {
          // Subtracting on the right avoids overflow in beg + cnt: with nnz 10 and a count of 3,
          // the largest start allowed is 7. Columns past the problem's own must be empty.
          if (beg[j] < 0 || cnt[j] < 0 || beg[j] > nnz - cnt[j]) s = 1564;
          else if (j >= n && cnt[j] != 0) s = 1564;
        }
      }
      if (s == 0) {
        // finish frees these arrays afterwards on success too, so the loaders must not keep
        // pointers to them.
        s = general ? qpload_copyquad(env, lp, beg, cnt, ind, val) : qpload_copyqpsep(env, lp, val);
      }
    }
    if (s == 0) s = asn1_leave_section(r, kTagObjectiveQ);
  }
  if (s == 0) s = asn1_expect_int(r, kTagQConstrs, &present);
  if (s == 0 && present) s = read_qconstrs(r, lp);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_QP);
  return finish(s);
}
