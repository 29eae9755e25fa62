// Dual problem writer: the dual of an LP, formed column-wise from the
// primal data and written in the column-oriented format.
#include "zelvo/simplex/stubs_link.h"
#include "zelvo/fileio/mpswrite_dual.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/mpsutil.h"
#include "zelvo/fileio/mpswrite.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Bounds at or beyond this magnitude count as infinite.
constexpr double kInf = 1e20;

// Repeated division by ten counts the digits; zero and anything else below 10 give 1.
int digits(int64_t v) {
  int d = 1;
  while (v >= 10) v /= 10, ++d;
  return d;
}

// An array from the environment's allocator, freed with its owner.
template <class T>
struct Buf {
  Allocator *a = nullptr;
  T *p = nullptr;
  bool make(Allocator *al, int64_t n) {
    a = al;
    // One spare element is requested, so an empty array still asks for memory and a null p can be
    // read as running out of it. The contents are not initialized.
    p = static_cast<T *>(zlvsys_malloc(a, (static_cast<size_t>(n > 0 ? n : 0) + 1) * sizeof(T)));
    return p != nullptr;
  }
  // Runs on each early return of the owner. A copied Buf would free the same block twice.
  ~Buf() { zlvsys_free(a, &p); }
  T &operator[](int64_t k) { return p[k]; }
};

// The text output of one dual through the model writer's section writers:
// the same name fields, number fields and entry layout.
struct DualOut {
  ZLVENV *env;
  ZLVFILE *out;
  // The first error stays here: put writes nothing once it is nonzero, and the section writers
  // receive its address for the same purpose.
  int status = 0;
  int long_form = 1;
  int pairing = 0;
  MpsFields f{};
  // Owns the memory that f.buf points into.
  Buf<char> b[5];

  // The attribute counts the implicit object as argument 1, so the format string is argument 2.
  void put(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // The result lives in buffer k until that buffer is filled again, so two names in one put call
  // need different k.
  const char *pad(int k, const char *name) {
    mpsutil_pad_name(name, f.width, f.buf[k], nullptr);
    return f.buf[k];
  }
  void entry(const char *first, const char *second, double value) {
    mpswrite_objective_entry(env, out, long_form, &f, &status, first, second, value, &pairing);
  }
  void end_line() { mpswrite_end_entries(env, out, &status, &pairing); }
};

void DualOut::put(const char *format, ...) {
  if (status != 0) return;
  va_list ap;
  va_start(ap, format);
  const int s = zlvio_vprintf(env->allocator, out, format, ap);
  va_end(ap);
  if (s != 0) status = s;
}

// Names of one kind: the problem's own, or the letter and index + 1.
struct Names {
  const NameSet *set = nullptr;
  bool own = false;
  char letter = 'x';
  char buffer[32];
  const char *get(int32_t i) {
    // A null name in the table falls through to the default, so index 0 without a name reads as x1
    // or c1.
    const char *s = own ? nameset_getname(set, i) : nullptr;
    if (s != nullptr) return s;
    std::snprintf(buffer, sizeof buffer, "%c%d", letter, i + 1);
    return buffer;
  }
};

}  // namespace

size_t mpswrite_dual_name_width(const char *rhsname, int32_t n, int32_t m, const NameSet *colnames,
                                const NameSet *rownames, bool bound_duals) {
  // The floor of 8 also covers the fixed names "rhs" and "BOUND", which are not measured here.
  // Default column names first exceed it at n = 10000000: the letter and eight digits make nine.
  size_t width = 8;
  auto widen = [&](size_t w) { width = w > width ? w : width; };
  if (rhsname != nullptr) widen(std::strlen(rhsname));
  Names cols, rows;
  cols.set = colnames;
  cols.own = colnames != nullptr;
  cols.letter = 'x';
  rows.set = rownames;
  rows.own = rownames != nullptr;
  rows.letter = 'c';
  // Own names may leave entries unnamed (read as their default), so they
  // are measured one by one; default names alone are measured by their count.
  if (cols.own) {
    for (int32_t j = 0; j < n; ++j) widen(std::strlen(cols.get(j)));
  } else if (n > 0) {
    widen(1 + static_cast<size_t>(digits(n)));
  }
  if (rows.own) {
    for (int32_t i = 0; i < m; ++i) widen(std::strlen(rows.get(i)));
  } else if (m > 0) {
    // Default row names get the width of the number after the last row.
    widen(1 + static_cast<size_t>(digits(int64_t{m} + 1)));
  }
  // Bound columns are numbered by primal column, so n is the largest number they can carry.
  if (bound_duals) widen(1 + static_cast<size_t>(digits(n)));
  return width;
}

// Writes the dual as a minimization. With sgn -1, min c x, Ax <= b, x >= 0 becomes min b y, A'y >=
// -c, y >= 0; with sgn 1, max c x gives A'y >= c. Primal rows turn into columns and primal columns
// into rows. objshift must not be null, and it is set before the first output, so it holds a value
// even when writing fails later.
int mpswrite_dualwrite(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream, double *objshift) {
  if (!ouris_is_problem(lp)) return 1009;
  // Must precede the type checks and the reading of lpdata, which look at the synchronized
  // problem.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  if (ouris_is_mip(lp)) return 1017;
  if (ouris_is_qp(lp)) return 1018;
  if (ouris_has_qconstraints(lp)) return 1031;
  if (stubs_link->zlvmultiobj_is_multiobj(lp) != 0) return 1070;
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows, n = d->wcols;
  const double sigma = d->objsen < 0 ? -1.0 : 1.0;
  const double sgn = sigma > 0 ? -1.0 : 1.0;
  // Factors that undo the scaling of the held data; without scale arrays they are 1. A matrix
  // value needs both, a cost only cf, a right-hand side only rf.
  auto cf = [&](int32_t j) { return d->act_colscale != nullptr ? d->act_colscale[j] : 1.0; };
  auto rf = [&](int32_t i) { return d->act_rowscale != nullptr ? d->act_rowscale[i] : 1.0; };
  {
    Allocator *al = env->allocator;
    // Columns: fixed ones move to the right-hand side, the others become
    // the dual rows.
    Buf<int32_t> k_of;
    Buf<double> lo, up;
    if (!k_of.make(al, n) || !lo.make(al, n) || !up.make(al, n)) return 1001;
    int32_t K = 0;
    int64_t lower_duals = 0, upper_duals = 0;
    for (int32_t j = 0; j < n; ++j) {
      // -1 marks a fixed column, which gets no dual row.
      k_of[j] = -1;
      query_unscaled_bounds(d, j, &lo[static_cast<size_t>(j)], &up[static_cast<size_t>(j)]);
      const double l = lo[static_cast<size_t>(j)], u = up[static_cast<size_t>(j)];
      if (l > -kInf && u < kInf && u - l == 0.0) continue;
      k_of[j] = K++;
      // A lower bound of zero needs no dual column, since the sense of the dual row expresses it.
      // Any other finite bound is treated as a constraint with its own dual variable.
      if (l > -kInf && l != 0.0) ++lower_duals;
      if (u < kInf) ++upper_duals;
    }
    // The dual's column count, summed in 64 bits, must fit a 32-bit index.
    if (static_cast<int64_t>(m) + lower_duals + upper_duals > 2147483647LL) return 1012;
    Buf<double> drhs, cost;
    Buf<char> dsense;
    Buf<int64_t> rbeg;
    if (!drhs.make(al, K) || !dsense.make(al, K) || !cost.make(al, m) || !rbeg.make(al, m + 1))
      return 1001;
    for (int32_t i = 0; i <= m; ++i) rbeg[i] = 0;
    // Has to be complete before the column loop, which subtracts the fixed columns' share from it.
    for (int32_t i = 0; i < m; ++i) cost[static_cast<size_t>(i)] = d->rhs[i] * rf(i);
    double shift = 0.0;
    // Row-wise entries of the free-standing columns: a counting pass, then
    // a fill pass.
    auto col_range = [&](int32_t j, int64_t *b, int64_t *e) {
      *b = d->matbeg[j];
      *e = d->matend != nullptr ? d->matend[j] : *b + d->matcnt[j];
    };
    for (int32_t j = 0; j < n; ++j) {
      int64_t b = 0, e = 0;
      col_range(j, &b, &e);
      const double c = d->obj[j] * cf(j);
      // A fixed column is replaced by its value: with 2x + y <= 10 and x fixed at 3, the row's
      // cost becomes 10 - 6 = 4, and the objective part c * 3 goes to shift.
      if (k_of[static_cast<size_t>(j)] < 0) {
        const double l = lo[static_cast<size_t>(j)];
        shift += c * l;
        for (int64_t p = b; p < e; ++p) {
          const int32_t i = d->matind[p];
          if (i >= 0 && i < m) cost[static_cast<size_t>(i)] -= d->matval[p] * rf(i) * cf(j) * l;
        }
        continue;
      }
      const int32_t k = k_of[static_cast<size_t>(j)];
      drhs[static_cast<size_t>(k)] = sgn * c;
      // A column bounded below by zero gives an inequality. Otherwise it is treated as free, its
      // nonzero bounds having their own dual variables, and the dual row is an equation.
      dsense[static_cast<size_t>(k)] = lo[static_cast<size_t>(j)] == 0.0 ? 'G' : 'E';
      for (int64_t p = b; p < e; ++p) {
        const int32_t i = d->matind[p];
        // Counting one slot ahead lets the running sum below yield start positions: counts 2, 0, 3
        // become 0, 2, 2, 5, and row i occupies rbeg[i] up to rbeg[i + 1].
        if (i >= 0 && i < m) ++rbeg[static_cast<size_t>(i) + 1];
      }
    }
    for (int32_t i = 0; i < m; ++i) rbeg[static_cast<size_t>(i) + 1] += rbeg[static_cast<size_t>(i)];
    Buf<int32_t> rind;
    Buf<double> rval;
    Buf<int64_t> fill;
    if (!rind.make(al, rbeg[m]) || !rval.make(al, rbeg[m]) || !fill.make(al, m)) return 1001;
    // Moving write positions, kept apart because rbeg is still needed as the row limits.
    for (int32_t i = 0; i < m; ++i) fill[i] = rbeg[i];
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = k_of[static_cast<size_t>(j)];
      if (k < 0) continue;
      int64_t b = 0, e = 0;
      col_range(j, &b, &e);
      for (int64_t p = b; p < e; ++p) {
        const int32_t i = d->matind[p];
        // Must skip exactly what the counting pass skipped, or entries would run into the next
        // row's space.
        if (i < 0 || i >= m) continue;
        const size_t at = static_cast<size_t>(fill[static_cast<size_t>(i)]++);
        rind[at] = k;
        rval[at] = d->matval[p] * rf(i) * cf(j);
      }
    }
    bool any_eq = false;
    for (int32_t i = 0; i < m; ++i) {
      const char sense = d->sense[i];
      any_eq |= sense == 'E' || sense == 'R';
      // A >= row is turned into <= so that its dual variable is nonnegative: 3x >= 6 becomes -3x
      // <= -6, with cost -6 and entry -3. This follows the substitution of fixed columns, which
      // uses the original signs.
      if (sense == 'G') {
        cost[static_cast<size_t>(i)] = -cost[static_cast<size_t>(i)];
        for (int64_t p = rbeg[static_cast<size_t>(i)]; p < rbeg[static_cast<size_t>(i) + 1]; ++p)
          rval[static_cast<size_t>(p)] = -rval[static_cast<size_t>(p)];
      }
    }
    // Brings the constant to the dual's sign. Minimizing 5x with x fixed at 2 gives 10 * -1 = -10,
    // so the written optimum plus shift is the negated primal value.
    shift *= sgn;
    *objshift = shift;

    // Names and the common width.
    const bool own_cols = d->colnames != nullptr && nameset_count(d->colnames) >= n && d->cols >= n;
    const bool own_rows = d->rownames != nullptr && nameset_count(d->rownames) >= m;
    if (!own_cols)
      message_printf(env, env_warning_channel(env), "Default row names x1, x2 ... being created.\n");
    if (!own_rows)
      message_printf(env, env_warning_channel(env),
                     "Default variable names c1, c2 ... being created.\n");
    Names cols, rows;
    cols.set = d->colnames;
    cols.own = own_cols;
    cols.letter = 'x';
    rows.set = d->rownames;
    rows.own = own_rows;
    rows.letter = 'c';
    // The right-hand-side vector carries the primal objective's name.
    const char *objname = rwutil_link->zlvmultiobj_name(d->objset, 0);
    // The primal right-hand sides form the dual objective, hence this name for the N row.
    const char *const objrow = "rhs", *const bound = "BOUND";
    const char *const rhsname = objname != nullptr && objname[0] != 0 ? objname : "obj";
    const size_t width =
        mpswrite_dual_name_width(rhsname, n, m, own_cols ? cols.set : nullptr,
                                 own_rows ? rows.set : nullptr, lower_duals + upper_duals > 0);

    DualOut w;
    w.env = env;
    w.out = stream;
    w.f.width = static_cast<int>(width);
    w.long_form = zlvparams_int_or(env, ZLV_PARAM_MPSLONGNUM, 1) != 0;
    w.f.datacheck = zlvparams_int_or(env, ZLV_PARAM_DATACHECK, 0);
    for (int k = 0; k < 5; ++k) {
      if (!w.b[k].make(al, static_cast<int64_t>(width) + 1)) return 1001;
      w.f.buf[k] = w.b[k].p;
    }
    const char *pname = d->name != nullptr ? d->name : "";
    // A negative zero from the sign change compares equal too and leaves the plain heading.
    if (shift == 0.0) {
      w.put("NAME          %s.dual\n", pname);
    } else {
      w.put("NAME          %s.dual (objshift = ", pname);
      // The number writer does not see w.status, so it is checked before and updated after by
      // hand.
      if (w.status == 0) {
        const int r = zlvio_write_real(env, stream, "18.10e", shift);
        if (r != 0) w.status = r;
      }
      w.put(")\n");
    }
    w.put("ROWS\n");
    w.put(" N  %.255s\n", w.pad(0, objrow));
    for (int32_t j = 0; j < n; ++j) {
      const int32_t k = k_of[static_cast<size_t>(j)];
      if (k >= 0)
        w.put(" %c  %.255s\n", dsense[static_cast<size_t>(k)],
              w.pad(0, cols.get(j)));
    }
    // Dual row k's name: the name of the column it came from.
    Buf<int32_t> col_of;
    // Inverse of k_of, valid for the K rows that were kept.
    if (!col_of.make(al, K)) return 1001;
    for (int32_t j = 0; j < n; ++j)
      if (k_of[static_cast<size_t>(j)] >= 0) col_of[static_cast<size_t>(k_of[static_cast<size_t>(j)])] = j;
    auto row_name = [&](int32_t k) { return cols.get(col_of[k]); };
    w.put("COLUMNS\n");
    for (int32_t i = 0; i < m && w.status == 0; ++i) {
      const char *name = rows.get(i);
      const double c = cost[static_cast<size_t>(i)];
      const int64_t b = rbeg[static_cast<size_t>(i)], e = rbeg[static_cast<size_t>(i) + 1];
      if (c != 0.0) w.entry(name, objrow, c);
      // A column with no cost and no entries would otherwise be missing from the file, so it gets
      // one explicit zero in the objective row.
      if (c == 0.0 && b == e) {
        w.put("    %.255s  %.255s  0\n", w.pad(0, name), w.pad(1, objrow));
      }
      for (int64_t p = b; p < e; ++p)
        w.entry(name, row_name(rind[static_cast<size_t>(p)]), rval[static_cast<size_t>(p)]);
      // Completes a half-filled line, so the next column starts on a new one.
      w.end_line();
    }
    // All lower-bound columns come first, then all upper-bound ones, under the same conditions as
    // the counts above.
    for (int pass = 0; pass < 2 && w.status == 0; ++pass) {
      for (int32_t j = 0; j < n && w.status == 0; ++j) {
        const int32_t k = k_of[static_cast<size_t>(j)];
        if (k < 0) continue;
        const double l = lo[static_cast<size_t>(j)], u = up[static_cast<size_t>(j)];
        if (pass == 0 && !(l > -kInf && l != 0.0)) continue;
        if (pass == 1 && !(u < kInf)) continue;
        char name[32];
        // Numbered by the primal column, not by k, so fixed columns leave gaps.
        std::snprintf(name, sizeof name, "%c%d", pass == 0 ? 'l' : 'u', j + 1);
        // The bound is written as a <= constraint: x >= 2 is -x <= -2, giving cost -2 and entry
        // -1, while x <= 5 gives cost 5 and entry 1.
        const double c = pass == 0 ? -l : u;
        if (c != 0.0) w.entry(name, objrow, c);
        w.entry(name, row_name(k), pass == 0 ? -1.0 : 1.0);
        w.end_line();
      }
    }
    w.put("RHS\n");
    for (int32_t k = 0; k < K; ++k)
      if (drhs[static_cast<size_t>(k)] != 0.0)
        w.entry(rhsname, row_name(k), drhs[static_cast<size_t>(k)]);
    w.end_line();
    // An equation's dual variable may take either sign, whereas a column without bound records
    // starts at zero.
    if (any_eq) {
      w.put("BOUNDS\n");
      for (int32_t i = 0; i < m; ++i) {
        const char sense = d->sense[i];
        if (sense != 'E' && sense != 'R') continue;
        // With neither cost nor entries the column affects nothing, so its bounds are left alone.
        if (cost[static_cast<size_t>(i)] == 0.0 && rbeg[static_cast<size_t>(i)] == rbeg[static_cast<size_t>(i) + 1])
          continue;
        mpswrite_bound_records(env, stream, w.long_form, &w.f, &w.status, bound, rows.get(i),
                               -kInf, kInf, false);
      }
    }
    w.put("ENDATA\n");
    return w.status;
  }
}

int mpswrite_dualwrite_file(ZLVENV *env, ZLVLP *lp, const char *file_name, double *objshift) {
  // Arguments are checked before the file is opened for writing.
  if (!ouris_is_problem(lp)) return 1009;
  if (file_name == nullptr || file_name[0] == 0) return 1421;
  if (objshift == nullptr) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  ZLVFILE *out = nullptr;
  int s = zlvio_open_stream(env->allocator, env, file_name, nullptr, nullptr, nullptr, nullptr,
                            "w", nullptr, 0, nullptr, encoding, ZLVIO_COMPRESS_DETECT, &out);
  // This error is reported here with the file name, and the negative code tells the caller that it
  // has been printed.
  if (s == 1422) {
    const char *f = error_format(env, 1422);
    if (f != nullptr) {
      char format[ERROR_TEXT_CAPACITY];
      std::snprintf(format, sizeof format, "%s", f);
      message_printf(env, env_error_channel(env), format, file_name);
    }
    return -1422;
  }
  if (s != 0) return s;
  // The stream is closed whether or not writing succeeded; the write status goes into the close
  // call, whose result is returned.
  s = mpswrite_dualwrite(env, lp, out, objshift);
  return zlvio_close_stream(env->allocator, s, &out);
}
