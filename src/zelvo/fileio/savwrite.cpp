// SAV linear sections and whole-file writers.
#include "zelvo/fileio/savwrite.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/simplex/oddutil.h"

namespace {

constexpr double kInfBound = 1e20;

Allocator *alloc_of(ZLVENV *env) { return env->allocator; }

int32_t advind(ZLVENV *env) {
  int32_t v = 0;
  zlvparams_get_int(env, ZLV_PARAM_ADVIND, &v);
  return v;
}

// The largest column end over the first c columns.
int64_t matrix_extent(const LpData *d, int32_t c) {
  int64_t e = 0;
  for (int32_t j = 0; j < c; ++j) {
    const int64_t end = d->matbeg[j] + d->matcnt[j];
    if (end > e) e = end;
  }
  return e;
}

// Byte size written for a name list: one more than the largest end of a
// name in the store, at most the store's capacity, and never less than the
// names need packed, since the reader refuses names that overrun the size
// (names outside the store, or a capacity below their total length, would
// make the file unreadable).
int64_t names_size(const NameSet *set) {
  char **names = nameset_names(set);
  const char *store = nameset_store(set);
  const int64_t cap = nameset_bytecap(set);
  const int32_t n = nameset_count(set);
  int64_t end = 0, packed = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (names[i] == nullptr) {
      packed += 1;
      continue;
    }
    const int64_t len = static_cast<int64_t>(std::strlen(names[i]));
    packed += len + 1;
    const int64_t off = names[i] - store;
    if (off >= 0 && off + len > end) end = off + len;
  }
  int64_t size = n > 0 ? end + 1 : 0;
  if (size > cap) size = cap;
  return size < packed ? packed : size;
}

// Sets the storage between columns (positions no column owns) to row index
// -1 and coefficient 0, so that the file holds no stale data.
void clear_gaps(ZLVENV *env, ZLVLP *lp) {
  LpData *d = lp->lpdata;
  const int32_t n = d->wcols;
  if (n <= 0) return;
  int32_t *idx = static_cast<int32_t *>(asn1_alloc(env, n, sizeof(int32_t)));
  if (idx == nullptr) return;
  for (int32_t j = 0; j < n; ++j) idx[j] = j;
  sort_idx_by_long_asc(n, d->matbeg, idx, detmt_env_clock(env));
  int64_t reach = 0;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t j = idx[k];
    const int64_t beg = d->matbeg[j];
    for (int64_t p = reach; p < beg; ++p) {
      d->matind[p] = -1;
      d->matval[p] = 0.0;
    }
    const int64_t end = beg + d->matcnt[j];
    if (end > reach) reach = end;
  }
  zlvsys_free(alloc_of(env), &idx);
}

// Opens the stream, writes the linearised copy of the problem (the problem
// itself when nothing needs linearising) and closes the stream with the
// status, also after a failure.
int write_whole(ZLVENV *env, ZLVLP *lp, const char *path, ZLVIODEV *device) {
  if (!ouris_is_problem(lp)) return 1009;
  int compression = ZLVIO_COMPRESS_DETECT;
  if (device != nullptr) {
    uint64_t length = 0, suffix = 0;
    compression = zlvio_compression_from_name(path, &length, &suffix);
  }
  ZLVFILE *out = nullptr;
  int s = zlvio_open_stream(alloc_of(env), env, device != nullptr ? nullptr : path, nullptr,
                            nullptr, nullptr, device, device != nullptr ? "w" : "wb", nullptr, 0,
                            nullptr, "no_encoding", compression, &out);
  // A failure the stream layer has reported already stays negated.
  if (s != 0) return s < 0 ? s : 1422;
  ZLVLP *copy = nullptr;
  s = mipbblin_linearized_copy(env, lp, &copy);
  if (s == 0) {
    clear_gaps(env, copy);
    s = asn1_write_savfile(env, copy, out);
  }
  mipbblin_free_linearized_copy(env, lp, &copy);
  return zlvio_close_stream(alloc_of(env), s, &out);
}

}  // namespace

int savwrite_write_file(ZLVENV *env, ZLVLP *lp, const char *path) {
  if (path == nullptr) return 1004;
  return write_whole(env, lp, path, nullptr);
}

int savwrite_write_device(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  if (name == nullptr || device == nullptr) return 1004;
  return write_whole(env, lp, name, device);
}

// ---------------------------------------------------------------------------
// Objective name

int savwrite_write_objname(SavWriter *w, ZLVLP *lp) {
  int s = asn1_begin_element(w, ASN1_TAG_OBJNAME);
  if (s == 0) s = asn1_write_string(w, rwutil_link->zlvmultiobj_name(lp->lpdata->objset, 0));
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_OBJNAME);
  return s;
}

int savwrite_read_objname(SavReader *r, ZLVLP *, char **name) {
  *name = nullptr;
  int s = asn1_enter_section(r, ASN1_TAG_OBJNAME);
  char *text = nullptr;
  if (s == 0) s = asn1_read_string(r, &text);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_OBJNAME);
  if (s != 0) {
    zlvsys_free(alloc_of(r->env), &text);
    return s;
  }
  *name = text;
  return 0;
}

// ---------------------------------------------------------------------------
// LP data

int savwrite_write_lp(SavWriter *w, ZLVLP *lp) {
  ZLVENV *env = w->env;
  const LpData *d = lp->lpdata;
  const int32_t nc = d->cols, nr = d->rows;
  const int32_t c = d->wcols > nc ? d->wcols : nc;
  int s = asn1_begin_element(w, ASN1_TAG_LP);
  if (s != 0) return s;
  const int64_t e = matrix_extent(d, c);
  s = asn1_write_int(w, nc);
  if (s == 0) s = asn1_write_int(w, nr);
  if (s == 0) s = asn1_write_int(w, d->objsen);
  if (s == 0) s = asn1_write_int(w, c);
  if (s == 0) s = asn1_write_int(w, nr);
  if (s == 0) s = asn1_write_int64(w, e);
  if (s != 0) return s;
  const double *rs = d->act_rowscale, *cs = d->act_colscale;
  if (rs != nullptr && cs != nullptr) {
    int64_t n = e;
    if (n < nr) n = nr;
    if (n < c) n = c;
    double *t = static_cast<double *>(asn1_alloc(env, n, sizeof(double)));
    if (t == nullptr) return 1001;
    for (int32_t j = 0; j < nc; ++j) t[j] = d->obj[j] * cs[j];
    s = asn1_write_double_array(w, nc, t, -1);
    if (s == 0) {
      for (int32_t i = 0; i < nr; ++i) t[i] = d->rhs[i] * rs[i];
      s = asn1_write_double_array(w, nr, t, -1);
    }
    if (s == 0) {
      for (int32_t j = 0; j < nc; ++j) t[j] = d->lb[j] > -kInfBound ? d->lb[j] / cs[j] : d->lb[j];
      s = asn1_write_double_array(w, nc, t, -1);
    }
    if (s == 0) {
      for (int32_t j = 0; j < nc; ++j) t[j] = d->ub[j] < kInfBound ? d->ub[j] / cs[j] : d->ub[j];
      s = asn1_write_double_array(w, nc, t, -1);
    }
    if (s == 0) {
      // Storage as it lies first (gaps, columns past nc), then every
      // structural column unscaled wherever it is stored.
      if (e > 0) std::memcpy(t, d->matval, static_cast<size_t>(e) * sizeof(double));
      for (int32_t j = 0; j < nc; ++j) {
        const int64_t beg = d->matbeg[j], end = beg + d->matcnt[j];
        for (int64_t k = beg; k < end; ++k) t[k] = (rs[d->matind[k]] * cs[j]) * d->matval[k];
      }
      s = asn1_write_double_array(w, e, t, -1);
    }
    zlvsys_free(alloc_of(env), &t);
  } else {
    s = asn1_write_double_array(w, c, d->obj, -1);
    if (s == 0) s = asn1_write_double_array(w, nr, d->rhs, -1);
    if (s == 0) s = asn1_write_double_array(w, c, d->lb, -1);
    if (s == 0) s = asn1_write_double_array(w, c, d->ub, -1);
    if (s == 0) s = asn1_write_double_array(w, e, d->matval, -1);
  }
  if (s == 0) s = asn1_write_int_array(w, e, d->matind);
  if (s == 0) s = asn1_write_int64_array(w, c, d->matbeg);
  if (s == 0) s = asn1_write_int_array(w, c, d->matcnt);
  if (s == 0) s = asn1_write_chars(w, nr, d->sense, -1);
  if (s == 0 && d->ctype != nullptr) s = asn1_write_chars(w, c, d->ctype, ASN1_TAG_COLTYPES);
  if (s == 0 && d->rngval != nullptr) s = asn1_write_double_array(w, nr, d->rngval, ASN1_TAG_RANGES);
  if (s == 0 && ouris_has_colnames(lp))
    s = nameset_write_names(w, nc, nameset_names(d->colnames), names_size(d->colnames),
                            nameset_store(d->colnames), ASN1_TAG_COLNAMES);
  if (s == 0 && ouris_has_rownames(lp))
    s = nameset_write_names(w, nr, nameset_names(d->rownames), names_size(d->rownames),
                            nameset_store(d->rownames), ASN1_TAG_ROWNAMES);
  if (s == 0 && !(d->objoffset == 0.0)) s = asn1_write_double(w, d->objoffset);
  if (s == 0) s = asn1_end_element(w, ASN1_TAG_LP);
  return s;
}

namespace {

// The arrays of one LP data section while it is read.
struct LpArrays {
  double *obj = nullptr, *rhs = nullptr, *lb = nullptr, *ub = nullptr, *val = nullptr;
  double *rng = nullptr;
  int32_t *ind = nullptr, *cnt = nullptr;
  int64_t *beg = nullptr;
  char *sense = nullptr, *ctype = nullptr;
  char **colnames = nullptr, *colstore = nullptr;
  char **rownames = nullptr, *rowstore = nullptr;

  void release(Allocator *a) {
    zlvsys_free(a, &obj);
    zlvsys_free(a, &rhs);
    zlvsys_free(a, &lb);
    zlvsys_free(a, &ub);
    zlvsys_free(a, &val);
    zlvsys_free(a, &rng);
    zlvsys_free(a, &ind);
    zlvsys_free(a, &cnt);
    zlvsys_free(a, &beg);
    zlvsys_free(a, &sense);
    zlvsys_free(a, &ctype);
    zlvsys_free(a, &colnames);
    zlvsys_free(a, &colstore);
    zlvsys_free(a, &rownames);
    zlvsys_free(a, &rowstore);
  }
};

// What the section's counts and begins promise, checked before anything is
// installed: the columns must lie in the e items read. Row indices are left
// to the loader, which refuses one outside the rows with its own code; only
// a section without rows whose columns hold entries is refused here, as the
// loader takes no matrix from a problem without rows and would drop those
// entries unseen. The objective sense is checked here because the loader
// takes any value as minimise or maximise. Row senses and column types are
// left to the loader and the column-type copy, which report their own codes.
int check_lp(int32_t nc, int32_t nr, int32_t sense, int64_t e, const LpArrays &a) {
  if (sense != 1 && sense != -1) return 1564;
  for (int32_t j = 0; j < nc; ++j) {
    const int64_t b = a.beg[j];
    const int32_t k = a.cnt[j];
    if (b < 0 || k < 0 || b > e || k > e - b) return 1561;
    if (nr == 0 && k > 0) return 1561;
  }
  return 0;
}

// An optional names element of the section: its count must be n.
int read_names(SavReader *r, int tag, int32_t n, char ***names, char **store) {
  int32_t present = 0;
  int s = asn1_expect_int(r, tag, &present);
  if (s != 0 || !present) return s;
  int32_t count = 0;
  int64_t size = 0;
  s = nameset_read_names(r, &count, names, &size, store, tag);
  if (s == 0 && count != n) s = 1561;
  return s;
}

}  // namespace

int savwrite_read_lp(SavReader *r, ZLVLP *lp) {
  ZLVENV *env = r->env;
  int s = asn1_enter_section(r, ASN1_TAG_LP);
  if (s != 0) return s;
  int32_t nc = 0, nr = 0, sense = 0;
  int64_t c = 0, rl = 0, e = 0;
  s = asn1_read_int(r, &nc);
  if (s == 0) s = asn1_read_int(r, &nr);
  if (s == 0) s = asn1_read_int(r, &sense);
  if (s == 0) s = asn1_read_size(r, &c);
  if (s == 0) s = asn1_read_size(r, &rl);
  if (s == 0) s = asn1_read_size(r, &e);
  if (s != 0) return s;
  // The counts must describe arrays that hold what is read into them.
  if (nc < 0 || nr < 0 || c < nc || c > INT32_MAX || rl != nr || e < 0) return 1561;
  // Each array is checked against what its element can hold before it is
  // allocated, or grows with the items read when no definite end bounds it.
  LpArrays a;
  Allocator *al = alloc_of(env);
  s = asn1_read_new_double_array(r, nc, &a.obj, -1);
  if (s == 0) s = asn1_read_new_double_array(r, nr, &a.rhs, -1);
  if (s == 0) s = asn1_read_new_double_array(r, nc, &a.lb, -1);
  if (s == 0) s = asn1_read_new_double_array(r, nc, &a.ub, -1);
  if (s == 0) s = asn1_read_new_double_array(r, e, &a.val, -1);
  if (s == 0) s = asn1_read_new_int_array(r, e, &a.ind);
  if (s == 0) s = asn1_read_new_int64_array(r, c, &a.beg);
  if (s == 0) s = asn1_read_new_int_array(r, c, &a.cnt);
  if (s == 0) s = asn1_read_new_chars(r, rl, &a.sense, -1);
  int32_t present = 0;
  if (s == 0) s = asn1_expect_int(r, ASN1_TAG_COLTYPES, &present);
  if (s == 0 && present) s = asn1_read_new_chars(r, c, &a.ctype, ASN1_TAG_COLTYPES);
  if (s == 0) s = asn1_expect_int(r, ASN1_TAG_RANGES, &present);
  if (s == 0 && present) s = asn1_read_new_double_array(r, rl, &a.rng, ASN1_TAG_RANGES);
  if (s == 0) s = read_names(r, ASN1_TAG_COLNAMES, nc, &a.colnames, &a.colstore);
  if (s == 0) s = read_names(r, ASN1_TAG_ROWNAMES, nr, &a.rownames, &a.rowstore);
  double offset = 0.0;
  // A universal REAL has tag number 9.
  if (s == 0) s = asn1_expect_int(r, ASN1_TAG_SPARSE_MATRIX, &present);
  if (s == 0 && present) s = asn1_read_double(r, &offset);
  if (s == 0) s = check_lp(nc, nr, sense, e, a);
  if (s == 0)
    s = uchange_copylp(env, lp, nc, nr, sense, a.obj, a.rhs, a.sense, a.beg, a.cnt, a.ind, a.val,
                       a.lb, a.ub, a.rng, a.colnames, a.rownames);
  if (s == 0) s = uchange_setobjoffset(env, lp, offset);
  if (s == 0 && a.ctype != nullptr) s = miprtbds_copyctype(env, lp, a.ctype);
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_LP);
  a.release(al);
  return s;
}

// ---------------------------------------------------------------------------
// Starting information

int savwrite_write_start(SavWriter *w, ZLVLP *lp) {
  ZLVENV *env = w->env;
  int s = asn1_begin_element(w, ASN1_TAG_START);
  if (s != 0) return s;
  if (ouris_has_basis(lp) && advind(env) != 0) {
    const int32_t nc = lp->lpdata->cols, nr = lp->lpdata->rows;
    int32_t *cs = static_cast<int32_t *>(asn1_alloc(env, nc, sizeof(int32_t)));
    int32_t *rs = static_cast<int32_t *>(asn1_alloc(env, nr, sizeof(int32_t)));
    if (cs == nullptr || rs == nullptr) s = 1001;
    if (s == 0) s = query_getbase(env, lp, cs, rs);
    if (s == 0) s = asn1_write_basis(w, nc, cs, nr, rs);
    zlvsys_free(alloc_of(env), &cs);
    zlvsys_free(alloc_of(env), &rs);
    if (s != 0) return s;
  }
  return asn1_end_element(w, ASN1_TAG_START);
}

int savwrite_read_start(SavReader *r, ZLVLP *lp) {
  ZLVENV *env = r->env;
  int32_t present = 0;
  int s = asn1_expect_int(r, ASN1_TAG_START, &present);
  if (s != 0 || !present) return s;
  s = asn1_enter_section(r, ASN1_TAG_START);
  if (s != 0) return s;
  int32_t nc = 0, nr = 0;
  int32_t *cs = nullptr, *rs = nullptr;
  s = asn1_expect_int(r, ASN1_TAG_BASIS, &present);
  if (s == 0 && present) s = asn1_read_basis(r, &nc, &cs, &nr, &rs);
  if (s == 0 && cs != nullptr && rs != nullptr) {
    ZLVCHNL *warn = env_warning_channel(env);
    // A basis of other dimensions than the problem's is not offered.
    const bool fits = nc == lp->lpdata->cols && nr == lp->lpdata->rows;
    if (!fits || oddutil_copybase(env, lp, cs, rs) != 0) {
      message_printf(env, warn, "Warning:  File contains basis.  Basis not loaded.\n");
    } else {
      message_printf(env, warn, "Warning:  File contains basis.  Basis is loaded.\n");
      if (advind(env) == 0)
        message_printf(env, warn, "Warning:  Advanced indicator is not set.\n");
    }
  }
  if (s == 0) s = asn1_leave_section(r, ASN1_TAG_START);
  zlvsys_free(alloc_of(env), &cs);
  zlvsys_free(alloc_of(env), &rs);
  return s;
}
