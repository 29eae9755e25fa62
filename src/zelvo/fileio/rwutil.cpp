// Model-file dispatch and the problem builder.
#include "zelvo/fileio/rwutil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/mstread.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/mip/miplazy.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mip/miprtbds.h"
#include "zelvo/mip/mipucut.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/fileio/load_util.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/model/uchange.h"
#include "zelvo/network/netfind.h"
#include "zelvo/fileio/netread.h"
#include "zelvo/network/network.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/qp/qpload.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"
#include "zelvo/simplex/oddutil.h"

#include "zelvo/fileio/mbaserw.h"
#include "zelvo/fileio/mpsread.h"
#include "zelvo/fileio/xmlread.h"
#include "zelvo/fileio/lpread.h"
#include "zelvo/fileio/zlvlpread.h"
#include "zelvo/fileio/mpswrite.h"

#include "zelvo/fileio/lpwrite.h"
#include "zelvo/fileio/asn1.h"
#include "zelvo/fileio/savread.h"
#include "zelvo/fileio/savwrite.h"

// Picks the reader or writer for a model file and turns what was read into a problem, a start
// basis or start vectors. For a model the kind is settled from the type string, the name or the
// content; a reader then fills a ReaderOutput, and rwutil_load_output builds a new problem that
// trades places with the caller's after the loading steps succeed. Network files and SAV files
// recognised by asn1_is_savfile load without that record. The table below is shared with the
// record's free routine and must be set before a model is loaded, since load_steps calls through
// it without a test.
const RwutilLink *rwutil_link = nullptr;

namespace {

using FileWriter = int (*)(ZLVENV *, ZLVLP *, const char *);
using DeviceWriter = int (*)(ZLVENV *, ZLVLP *, const char *, ZLVIODEV *);

// Passed in place of the configured encoding for SAV files, the binary probe and the XML start
// files.
constexpr const char *kNoEncoding = "no_encoding";

// Codes outside 0 to 127 are returned unchanged, which keeps the table index within ASCII.
int lower(int c) { return c >= 0 && c < 128 ? ZLVtolowerlookup[c] : c; }

// Case-insensitive: does text begin with keyword?
bool has_prefix(const char *text, const char *keyword) {
  // A text shorter than the keyword fails at its terminating zero; extra text after the keyword is
  // accepted, so "mpsx" begins with "MPS".
  for (; *keyword != 0; ++text, ++keyword)
    if (*text == 0 || lower(static_cast<unsigned char>(*text)) != lower(*keyword)) return false;
  return true;
}

// Case-insensitive: does text[0..n) end with suffix?
bool ends_with(const char *text, uint64_t n, const char *suffix) {
  // The length is passed in because the text may go on past n: callers leave a compression suffix
  // out of it.
  const uint64_t k = std::strlen(suffix);
  if (n < k) return false;
  for (uint64_t i = 0; i < k; ++i)
    if (lower(static_cast<unsigned char>(text[n - k + i])) != lower(suffix[i])) return false;
  return true;
}

// Translates a kind letter into the three outputs, any of which may be null. The text flag later
// decides whether read_kind opens the stream with an encoding. An unlisted letter becomes the
// unknown kind with no extension.
void set_kind(char letter, char *kind, int *text, const char **ext) {
  const char *e = nullptr;
  int t = 0;
  switch (letter) {
    case RWUTIL_KIND_LP: e = ".lp"; t = 1; break;
    case RWUTIL_KIND_MPS: e = ".mps"; t = 1; break;
    case RWUTIL_KIND_SAV: e = ".sav"; break;
    case RWUTIL_KIND_NETWORK: e = ".net"; t = 1; break;
    default: letter = RWUTIL_KIND_UNKNOWN; break;
  }
  if (kind != nullptr) *kind = letter;
  if (text != nullptr) *text = t;
  if (ext != nullptr) *ext = e;
}

int32_t int_param(ZLVENV *env, int id) {
  // Starting from 0 means a lookup that stores nothing is read as 0.
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

int64_t long_param(ZLVENV *env, int id) {
  int64_t v = 0;
  zlvparams_get_long(env, id, &v);
  return v;
}

int savfile_version() { return asn1_savfile_version(); }

// The name ends in a compression suffix: its length, else 0.
uint64_t compression_suffix(const char *name, uint64_t *length) {
  uint64_t sfx = 0;
  zlvio_compression_from_name(name, length, &sfx);
  return sfx;
}

int kind_from_name(const char *name, char *letter) {
  uint64_t n = 0;
  const uint64_t sfx = compression_suffix(name, &n);
  // From here n ends before the compression suffix, so the model extension is found in compressed
  // names too.
  n -= sfx;
  // The comma expression stores the letter and returns 1. When nothing matches, the function
  // returns 0 and *letter keeps its value.
  if (n > 2 && ends_with(name, n, ".lp")) return *letter = RWUTIL_KIND_LP, 1;
  if (n > 3) {
    if (ends_with(name, n, ".mps") || ends_with(name, n, ".qps"))
      return *letter = RWUTIL_KIND_MPS, 1;
    // Two extensions can share a kind: .qps is read as MPS and .min as a network.
    if (ends_with(name, n, ".sav")) return *letter = RWUTIL_KIND_SAV, 1;
    if (ends_with(name, n, ".net") || ends_with(name, n, ".min"))
      return *letter = RWUTIL_KIND_NETWORK, 1;
  }
  return 0;
}

// The legacy binary header: a length byte of 5 to 127, then that many
// bytes beginning with the product name.
int probe_binary(ZLVENV *env, ZLVFILE *s, char *letter, bool *decided) {
  *decided = false;
  if (asn1_is_savfile(env, s)) {
    *letter = RWUTIL_KIND_SAV;
    return *decided = true, 0;
  }
  // The test above has moved the stream, so the header check must start again at the first byte. A
  // failed rewind is returned as an error, which the caller examines before the decided flag.
  const int r = zlvio_rewind(s);
  if (r != 0) return *decided = true, r;
  signed char len = 0;
  // The length is a signed char, so a byte of 128 or more is negative and fails the test along
  // with 0 to 4. What remains is at most 127 and fits the buffer. A short read leaves the question
  // undecided for the text probe.
  if (zlvio_read(&len, 1, 1, s) != 1 || len < 5) return 0;
  unsigned char head[128];
  if (zlvio_read(head, 1, static_cast<size_t>(len), s) != static_cast<size_t>(len)) return 0;
  // Five bytes are compared, which is why a length below 5 was turned away earlier.
  if (std::memcmp(head, ENV_LEGACY_HEADER, 5) == 0) {
    *letter = RWUTIL_KIND_SAV;
    *decided = true;
  }
  return 0;
}

int probe_text(ZLVFILE *s, char *letter) {
  // A stream that cannot be rewound leaves the kind unknown with status 0 instead of failing the
  // probe.
  if (zlvio_rewind(s) != 0) return *letter = RWUTIL_KIND_UNKNOWN, 0;
  int32_t c = 0;
  const int r = zlvio_get_codepoint(s, &c);
  if (r != 0) return r;
  if (c < 0) return 1424;
  // The newline has to be tested before the control characters: its code 10 is below 32 and would
  // otherwise be taken for a SAV file. An asterisk opens an MPS comment and N its NAME line; a
  // backslash opens an LP comment and M the words minimize and maximize.
  if (c == '\n')
    *letter = RWUTIL_KIND_LP;
  else if (c < 32)
    *letter = RWUTIL_KIND_SAV;
  else if (c == '*' || c == 'N' || c == 'n')
    *letter = RWUTIL_KIND_MPS;
  else if (c == 'M' || c == 'm' || c == '\\' || c == ' ')
    *letter = RWUTIL_KIND_LP;
  else
    *letter = RWUTIL_KIND_UNKNOWN;
  return 0;
}

// Opens a file, or a memory block when data is given or no path exists. The first environment
// supplies the allocator and the second is the one passed for reporting, null for a quiet attempt.
// The length matters for memory, the default extension for files.
int open_stream(ZLVENV *env, ZLVENV *report, const char *path, const void *data, int64_t length,
                const char *ext, const char *encoding, ZLVFILE **out) {
  // Gives an empty block a real address when there is no data.
  static const unsigned char empty = 0;
  if (data != nullptr || path == nullptr) {
    return zlvio_open_stream(env->allocator, report, nullptr, data != nullptr ? data : &empty,
                             nullptr, nullptr, nullptr, "rb", nullptr,
                             static_cast<uint64_t>(length), nullptr, encoding,
                             ZLVIO_COMPRESS_DETECT, out);
  }
  return zlvio_open_stream(env->allocator, report, path, nullptr, nullptr, nullptr, nullptr, "rb",
                           ext, 0, nullptr, encoding, ZLVIO_COMPRESS_DETECT, out);
}

// A network file read into a network, whose LP then replaces the model.
int read_network(ZLVENV *env, ZLVLP *lp, const char *path, ZLVFILE *stream) {
  char *name = nullptr;
  int status = zlvicu_latin1_to_utf8(env, path, &name);
  if (status != 0) return status;
  ZLVNET *net = network_new(env, &status, name);
  // When no network could be made, the status set by network_new is what gets returned.
  if (net != nullptr) {
    // The network copy: flush the problem's changes, then load the network's
    // model (a network just read holds no solution to pass on).
    status = netread_any(env, net, path, stream);
    if (status == 0) status = cache_sync_lp(env, lp);
    if (status == 0) status = netfind_nettolp(env, net, lp);
    // The network is a temporary carrier and is freed whether or not its model was loaded.
    network_free(env, &net);
  }
  zlvsys_free(env->allocator, &name);
  return status;
}

// A model read once the kind is known.
int read_kind(ZLVENV *env, ZLVLP *lp, const char *path, const void *data, int64_t length,
              char kind, int text, const char *ext) {
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  ZLVFILE *stream = nullptr;
  // Data takes precedence over the path, which then serves as a name alone. SAV and unknown kinds
  // have a text flag of 0 and are opened without an encoding.
  int status = open_stream(env, env, data != nullptr ? nullptr : path, data, length, ext,
                           text ? encoding : kNoEncoding, &stream);
  if (status != 0) return status;
  char *name = nullptr;
  // The name is converted before reading, so a failed conversion leaves the caller's model
  // untouched.
  status = zlvicu_latin1_to_utf8(env, path, &name);
  if (status == 0) {
    if (kind == RWUTIL_KIND_NETWORK) {
      status = read_network(env, lp, path, stream);
    } else {
      status = rwutil_build_problem(env, lp, path, stream, kind);
    }
  }
  if (status == 0) {
    // Fetched after the read, because loading may have exchanged the problem's data.
    LpData *d = lp->lpdata;
    zlvsys_free(env->allocator, &d->name);
    d->name = name;
    // The problem now owns the string; clearing the local keeps the free below from releasing it.
    // After a failed read the local still holds the new name, and the problem keeps its old one.
    name = nullptr;
    if (int_param(env, 1108) > 0) load_perturb_data(env, lp);
    // This runs after the model has been replaced, so an error from it reports a problem that is
    // already the new one.
    if (int_param(env, 1088) > 0) status = load_permute(env, lp);
  }
  zlvsys_free(env->allocator, &name);
  // The status so far is handed to the close, so the stream is ended on failure as well and one
  // code comes back for both.
  return zlvio_close_stream(env->allocator, status, &stream);
}

// False for n = 0, so a model without columns counts as continuous.
bool any_type_other_than_c(const char *types, int32_t n) {
  for (int32_t j = 0; j < n; ++j)
    if (types[j] != 'C') return true;
  return false;
}

bool rowset_has_rows(const ReaderRowSet *s) { return s != nullptr && s->row_count > 0; }

int check_output(const ReaderOutput *o) {
  if (o->col_count < 0 || o->row_count < 0) return 1003;
  // A model without columns may leave these arrays null; with columns both are required before the
  // loop reads them.
  if (o->col_count > 0 && (o->col_starts == nullptr || o->col_lengths == nullptr)) return 1004;
  for (int32_t j = 0; j < o->col_count; ++j)
    if (o->col_lengths[j] < 0 || o->col_starts[j] < 0) return 1003;
  return 0;
}

// The file's indicator constraints, in order; a code of 0 or less marks a
// complemented one, its magnitude is the type.
int load_indicators(ZLVENV *env, ZLVLP *p, const ReaderRowSet *r) {
  // The indicator values and the names are not in this test because both may be absent: values
  // then count as 0.
  if (r->ind_columns == nullptr || r->ind_codes == nullptr || r->senses == nullptr ||
      r->rhs == nullptr || r->row_starts == nullptr)
    return 1004;
  const NameSet *names = r->names;
  int s = 0;
  for (int32_t i = 0; i < r->row_count && s == 0; ++i) {
    const int64_t b = r->row_starts[i], e = r->row_starts[i + 1];
    // The entry range must lie within the set, and its length must fit int32 because it is passed
    // on as one.
    if (b < 0 || e < b || e > r->nz_count || e - b > INT32_MAX) return 1003;
    const int code = r->ind_codes[i];
    // A code of 2 loads type 2 uncomplemented, -2 loads type 2 complemented, and 0 loads type 0
    // complemented. The first failure ends the loop and is returned.
    s = constraints_add_indicator(env, p, r->ind_columns[i], code <= 0, int32_t(e - b),
                                  r->senses[i], r->rhs[i],
                                  r->ind_values != nullptr ? r->ind_values[i] : 0.0,
                                  r->col_indices + b, r->values + b, code < 0 ? -code : code,
                                  nameset_getname(names, i));  // none past the set's names
  }
  return s;
}

// User cuts or lazy constraints of a file into the problem's table.
int load_cut_rows(ZLVENV *env, ZLVLP *p, const ReaderRowSet *r, bool lazy) {
  if (r->senses == nullptr || r->rhs == nullptr || r->row_starts == nullptr) return 1004;
  const NameSet *names = r->names;
  // Names are used for all rows or for none: a set of 3 rows with 2 names is loaded without names.
  if (names != nullptr && nameset_count(names) < r->row_count) names = nullptr;
  std::vector<const char *> nm;
  if (names != nullptr) {
    // The list borrows its strings from the name set, which has to stay alive until the add call
    // returns.
    nm.resize(size_t(r->row_count));
    for (int32_t i = 0; i < r->row_count; ++i) nm[size_t(i)] = nameset_getname(names, i);
  }
  const char *const *np = nm.empty() ? nullptr : nm.data();
  return lazy ? miplazy_add(env, p, r->row_count, r->nz_count, r->rhs, r->senses, r->row_starts, r->col_indices,
                            r->values, np)
              : mipucut_add(env, p, r->row_count, r->nz_count, r->rhs, r->senses, r->row_starts, r->col_indices,
                            r->values, np);
}

// Loading steps on the new problem, in the fixed order.
// The reader's quadratic objective: column-wise within its q_nz entries,
// or (without starts) a diagonal of up to q_nz values, the rest 0.
int install_q(ZLVENV *env, ZLVLP *p, const ReaderOutput *o) {
  const int32_t n = o->col_count;
  // The presence of starts chooses the form: with them a column-wise matrix, without them a bare
  // diagonal.
  if (o->q_starts != nullptr) {
    if (o->q_lengths == nullptr || o->q_indices == nullptr) return 1003;
    // The range test subtracts the length from q_nz instead of adding it to the start, so it
    // cannot overflow. With q_nz 10 and a length of 4, a start of 6 passes and 7 gives 1003.
    for (int32_t j = 0; j < n; ++j)
      if (o->q_starts[j] < 0 || o->q_lengths[j] < 0 || o->q_starts[j] > o->q_nz - o->q_lengths[j])
        return 1003;
    return qpload_copyquad(env, p, o->q_starts, o->q_lengths, o->q_indices, o->q_values);
  }
  double *diag = static_cast<double *>(zlvsys_calloc(env->allocator, size_t(n > 0 ? n : 1), sizeof(double)));
  if (diag == nullptr) return 1001;
  // Both limits matter: with 5 columns and q_nz 3, three values are copied and the last two stay
  // 0; with q_nz above 5 the extra values are ignored.
  for (int64_t j = 0; j < n && j < o->q_nz; ++j) diag[j] = o->q_values[j];
  const int s = qpload_copyqpsep(env, p, diag);
  // The diagonal is temporary and is freed whatever the copy returned.
  zlvsys_free(env->allocator, &diag);
  return s;
}

// The reader's quadratic constraints are copied into the problem once
// every term names one of its columns; the copy puts each record in the
// problem's form (terms in one triangle, sorted, repeats added up), which
// records filled in place by a reader need not have.
int install_qconstrs(ZLVENV *env, ZLVLP *p, const ReaderOutput *o) {
  const QConstrBlock *b = o->quad_constraints;
  // The column count comes from the new problem, so its columns must be loaded first.
  const int32_t n = p->lpdata->cols;
  for (int32_t i = 0; i < b->count; ++i) {
    const QConstr *q = b->records[i];
    // All records are checked before anything is copied, so a bad index in the last one still
    // leaves the problem without quadratic constraints.
    for (int32_t k = 0; k < q->lincnt; ++k)
      if (q->linind[k] < 0 || q->linind[k] >= n) return 1003;
    for (int64_t k = 0; k < q->quadcnt; ++k)
      if (q->quadrow[k] < 0 || q->quadrow[k] >= n || q->quadcol[k] < 0 || q->quadcol[k] >= n)
        return 1003;
  }
  const int s = qcon_copyarray(env, &p->qcdata, b, 1);
  // The added constraints can change the kind of problem, so it is worked out again.
  if (s == 0) load_update_probtype(p);
  return s;
}

int load_steps(ZLVENV *env, ZLVLP *p, ReaderOutput *o) {
  int s = check_output(o);
  if (s != 0) return s;
  // Columns and rows come first because the later steps refer to them by number or name. A failure
  // in this function returns at once and leaves the problem partly built, which is acceptable as
  // the caller discards it.
  s = uchange_copylp(env, p, o->col_count, o->row_count, o->obj_sense, o->obj_coefs, o->rhs,
                     o->senses, o->col_starts, o->col_lengths, o->row_indices, o->values,
                     o->lower_bounds, o->upper_bounds, o->range_values, o->col_names,
                     o->row_names);
  if (s != 0) return s;
  s = uchange_setobjoffset(env, p, o->obj_offset);
  if (s != 0) return s;
  // The problem takes the file's objective set over, also when the file
  // gave none.
  rwutil_link->zlvmultiobj_free(env, &p->lpdata->objset);
  // Ownership moves to the problem. Clearing the record's pointer below prevents
  // readmat_free_output from freeing the same set again.
  p->lpdata->objset = o->objectives;
  o->objectives = nullptr;
  if (o->col_types != nullptr) {
    s = miprtbds_copyctype(env, p, o->col_types);
    if (s != 0) return s;
  }
  if (o->sos_count > 0) {
    const char *const *names = nullptr;
    if (o->sos_names != nullptr) {
      // Here the number of names must match exactly, otherwise 1003; cut rows with too few names
      // are merely loaded unnamed.
      if (nameset_count(o->sos_names) != o->sos_count) return 1003;
      names = nameset_names(o->sos_names);
    }
    s = mipload_copysos(env, p, o->sos_count, o->sos_nz, o->sos_types, o->sos_starts,
                        o->sos_members, o->sos_weights, names);
    if (s != 0) return s;
  }
  // A set that exists but has no rows is passed over like a missing one.
  if (rowset_has_rows(o->user_cuts)) {
    s = load_cut_rows(env, p, o->user_cuts, false);
    if (s != 0) return s;
  }
  if (rowset_has_rows(o->lazy_constraints)) {
    s = load_cut_rows(env, p, o->lazy_constraints, true);
    if (s != 0) return s;
  }
  // Readers report the quadratic entries they found; with none there is no
  // quadratic objective (an empty quadratic section loads no empty matrix).
  if (o->q_nz > 0) {
    if (o->q_values == nullptr) return 1004;
    s = install_q(env, p, o);
    if (s != 0) return s;
  }
  if (o->quad_constraints != nullptr) {
    s = install_qconstrs(env, p, o);
    if (s != 0) return s;
  }
  if (rowset_has_rows(o->indicators)) {
    s = load_indicators(env, p, o->indicators);
    if (s != 0) return s;
  }
  // Brings the problem type up to date with everything loaded so far before the piecewise-linear
  // constraints are added.
  load_update_probtype(p);
  for (int32_t k = 0; k < o->pwl_count; ++k) {
    const PwlRecord &r = o->pwl_records[k];
    int32_t x = -1, y = -1;
    // These records hold column names and not numbers, so they can be resolved only on a problem
    // whose columns and names are in place. An unknown name is printed and returned as 1210; other
    // errors are returned without a message here.
    s = query_getcolindex(env, p, r.x_col_name, &x);
    if (s == 1210) {
      message_printf(env, env_error_channel(env),
                     "Error: variable name %s in piecewise liner expression %s is not found.\n",
                     r.x_col_name, r.name);
      return 1210;
    }
    if (s != 0) return s;
    s = query_getcolindex(env, p, r.y_col_name, &y);
    if (s == 1210) {
      message_printf(env, env_error_channel(env),
                     "Error: variable name %s in piecewise linear expression %s is not found.\n",
                     r.y_col_name, r.name);
      return 1210;
    }
    if (s != 0) return s;
    // The y column is passed before the x column. A record with an empty name is added with a null
    // name.
    s = constraints_addpwl(env, p, y, x, r.point_count, r.x_points, r.slope_before, r.slope_after,
                           r.y_points, r.name[0] != 0 ? r.name : nullptr);
    if (s != 0) return s;
  }
  // Both status arrays are needed; one alone is ignored without a warning.
  if (o->basis_col_status != nullptr && o->basis_row_status != nullptr) {
    // A basis that cannot be installed costs only the warning.
    ZLVCHNL *warn = env_warning_channel(env);
    if (oddutil_copybase(env, p, o->basis_col_status, o->basis_row_status) != 0) {
      message_printf(env, warn, "Warning:  File contains basis.  Basis not loaded.\n");
    } else {
      message_printf(env, warn, "Warning:  File contains basis.  Basis is loaded.\n");
      // The basis is installed even when the parameter is 0; this just adds a second warning.
      if (int_param(env, ZLV_PARAM_ADVIND) == 0)
        message_printf(env, warn, "Warning:  Advanced indicator is not set.\n");
    }
  }
  return 0;
}

}  // namespace

int rwutil_type_from_string(ZLVENV *, const char *type, char *kind, int *text,
                            const char **default_ext) {
  char letter = RWUTIL_KIND_UNKNOWN;
  if (type != nullptr) {
    // Prefix matching ignores case, so "lp" and "MPSX" are recognised. A null or unrecognised type
    // gives the unknown kind with status 0, and refusing it is left to the code that uses the
    // kind.
    if (has_prefix(type, "LP"))
      letter = RWUTIL_KIND_LP;
    else if (has_prefix(type, "MPS"))
      letter = RWUTIL_KIND_MPS;
    else if (has_prefix(type, "SAV"))
      letter = RWUTIL_KIND_SAV;
    else if (has_prefix(type, "MIN") || has_prefix(type, "NET"))
      letter = RWUTIL_KIND_NETWORK;
  }
  set_kind(letter, kind, text, default_ext);
  return 0;
}

// Sources are tried in the order type, name, binary probe, text probe, and the first that decides
// wins. A given type ends the search even when it is unrecognised. Either probe stream may be null
// and is then skipped.
int rwutil_type_from_file(ZLVENV *env, const char *name, const char *type, ZLVFILE *binary,
                          ZLVFILE *textprobe, char *kind, int *text, const char **default_ext) {
  if (type != nullptr) return rwutil_type_from_string(env, type, kind, text, default_ext);
  char letter = RWUTIL_KIND_UNKNOWN;
  // The outputs are set to the unknown kind first, so they are defined when a probe fails or
  // nothing decides.
  set_kind(letter, kind, text, default_ext);
  if (name != nullptr && kind_from_name(name, &letter)) {
    set_kind(letter, kind, text, default_ext);
    return 0;
  }
  if (binary != nullptr) {
    bool decided = false;
    const int r = probe_binary(env, binary, &letter, &decided);
    if (r != 0) return r;
    if (decided) {
      set_kind(letter, kind, text, default_ext);
      return 0;
    }
  }
  if (textprobe != nullptr) {
    const int r = probe_text(textprobe, &letter);
    if (r != 0) return r;
    set_kind(letter, kind, text, default_ext);
  }
  return 0;
}

int rwutil_readcopyprob(ZLVENV *env, ZLVLP *lp, const char *filename, const char *type) {
  if (filename == nullptr) return 1004;
  char kind = RWUTIL_KIND_UNKNOWN;
  int text = 0;
  const char *ext = nullptr;
  char letter = RWUTIL_KIND_UNKNOWN;
  if (type != nullptr) {
    // A type no reader knows still opens the file (a missing file is
    // reported as such); the builder then refuses the kind.
    rwutil_type_from_string(env, type, &kind, &text, &ext);
  } else if (kind_from_name(filename, &letter)) {
    // The name decides before the content is looked at: the probe streams
    // would be opened and closed unread.
    rwutil_type_from_file(env, filename, nullptr, nullptr, nullptr, &kind, &text, &ext);
  } else {
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    // The two probes need separate streams because one is opened without an encoding and the other
    // with the configured one.
    ZLVFILE *bin = nullptr, *txt = nullptr;
    // A probe that cannot be opened is simply absent; the reading stream
    // below reports the file that cannot be opened.
    if (zlvio_open_stream(env->allocator, nullptr, filename, nullptr, nullptr, nullptr, nullptr,
                          "rb", ".sav", 0, nullptr, kNoEncoding, ZLVIO_COMPRESS_DETECT,
                          &bin) != 0)
      bin = nullptr;
    if (zlvio_open_stream(env->allocator, nullptr, filename, nullptr, nullptr, nullptr, nullptr,
                          "rb", nullptr, 0, nullptr, encoding, ZLVIO_COMPRESS_DETECT,
                          &txt) != 0)
      txt = nullptr;
    // With both probes absent this returns 0 and an unknown kind; read_kind then tries to open the
    // file itself.
    int s = rwutil_type_from_file(env, filename, nullptr, bin, txt, &kind, &text, &ext);
    if (txt != nullptr) {
      // Both streams are closed even after a failed probe, and a close error counts only if there
      // was no earlier one.
      const int c = zlvio_close_stream(env->allocator, 0, &txt);
      if (s == 0) s = c;
    }
    if (bin != nullptr) {
      const int c = zlvio_close_stream(env->allocator, 0, &bin);
      if (s == 0) s = c;
    }
    if (s != 0) return s;
  }
  return read_kind(env, lp, filename, nullptr, 0, kind, text, ext);
}

int rwutil_readcopyprob_ext(ZLVENV *env, ZLVLP *lp, const char *name, const void *data,
                            int64_t length, const char *type) {
  // The name is required although the content comes from memory: it helps to settle the kind and
  // becomes the problem's name.
  if (name == nullptr) return 1004;
  // A negative length is treated as 0, so null data with a negative length means an empty block
  // and not an error.
  if (length < 0) length = 0;
  if (data == nullptr && length > 0) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  static const unsigned char empty = 0;
  // A non-null block is needed in read_kind too, where null data would make it open a file of that
  // name.
  const void *block = data != nullptr ? data : &empty;
  ZLVFILE *bin = nullptr, *txt = nullptr;
  // A probe stream that cannot be opened ends the call here, unlike in the file version, which
  // carries on without it.
  int s = open_stream(env, env, nullptr, block, length, nullptr, kNoEncoding, &bin);
  if (s == 0) s = open_stream(env, env, nullptr, block, length, nullptr, encoding, &txt);
  char kind = RWUTIL_KIND_UNKNOWN;
  int text = 0;
  const char *ext = nullptr;
  if (s == 0) s = rwutil_type_from_file(env, name, type, bin, txt, &kind, &text, &ext);
  if (txt != nullptr) {
    const int c = zlvio_close_stream(env->allocator, 0, &txt);
    if (s == 0) s = c;
  }
  if (bin != nullptr) {
    const int c = zlvio_close_stream(env->allocator, 0, &bin);
    if (s == 0) s = c;
  }
  if (s != 0) return s;
  return read_kind(env, lp, name, block, length, kind, text, ext);
}

namespace {

// Brings statuses read from a basis file to the form a solve reports, so
// that a written basis reads back as it was:
// - a nonbasic column sits at a finite bound: at lower (0) or upper (2) as
//   read when that bound is finite, else at the other one, and a free column
//   nonbasic at 0 (3, the value a solve gives it); the file format has no
//   record for the last, so a free column comes back at its (infinite)
//   lower bound;
// - a stored basis with values is written with every nonbasic column and
//   row as a superbasic record: one whose value is its bound is nonbasic at
//   that bound (for rows with a single bound, at value 0);
// - with values, every nonbasic column takes the value of its bound.
// Values are made when a free column needs one and the file gave none:
// zero for the free columns and the rows, as the reader starts them.
int settle_read_statuses(ZLVENV *env, ZLVLP *lp, int32_t *cstat, int32_t *rstat, double **xp,
                         double **rp) {
  const LpData *d = lp->lpdata;
  const int32_t n = d->cols, m = d->rows;
  // In a scaled problem the stored bounds are divided by the column's factor to compare with the
  // file's values: a stored bound of 2 with factor 4 stands for 0.5.
  const bool scaled = ouris_is_scaled(lp) != 0;
  if (*xp != nullptr && *rp != nullptr) {
    const double *x = *xp, *r = *rp;
    for (int32_t j = 0; j < n; ++j) {
      // Just superbasic records are reconsidered; other statuses are left to the next pass.
      if (cstat[j] != 3) continue;
      const double f = scaled ? d->act_colscale[j] : 1.0;
      // The tolerance grows with the bound: 1e-12 up to magnitude 1, and 1e-9 for a bound of 1000.
      // Whether a bound is finite is decided on the stored value against 1e20. The lower bound is
      // tried first, so a column with equal bounds gets status 0.
      const double lo = d->lb[j] / f, hi = d->ub[j] / f;
      if (d->lb[j] > -1e20 && std::fabs(x[j] - lo) <= 1e-12 * std::fmax(1.0, std::fabs(lo)))
        cstat[j] = 0;
      else if (d->ub[j] < 1e20 && std::fabs(x[j] - hi) <= 1e-12 * std::fmax(1.0, std::fabs(hi)))
        cstat[j] = 2;
    }
    // Range rows are left out because they have two bounds, and a value of 0 alone would not say
    // which one applies.
    for (int32_t i = 0; i < m; ++i)
      if (rstat[i] == 3 && d->sense[i] != 'R' && std::fabs(r[i]) <= 1e-12) rstat[i] = 0;
  }
  bool free_nonbasic = false;
  for (int32_t j = 0; j < n; ++j) {
    const int32_t st = cstat[j];
    // Basic (1) and superbasic (3) columns need no bound to sit at.
    if (st == 1 || st == 3) continue;
    const bool lo = d->lb[j] > -1e20, hi = d->ub[j] < 1e20;
    if ((st == 0 && lo) || (st == 2 && hi)) continue;
    // Status 0 with no finite lower bound but an upper bound of 5 becomes 2. With no finite bound
    // at all it becomes 3, which requires a value and so sets the flag for the allocation below.
    cstat[j] = lo ? 0 : hi ? 2 : 3;
    free_nonbasic = free_nonbasic || cstat[j] == 3;
  }
  Allocator *a = env->allocator;
  // Values are used as a pair. If either array is missing, both are replaced by zeros.
  if (free_nonbasic && (*xp == nullptr || *rp == nullptr)) {
    zlvsys_free(a, xp);
    zlvsys_free(a, rp);
    *xp = static_cast<double *>(zlvsys_calloc(a, static_cast<size_t>(n) + 1, sizeof(double)));
    *rp = static_cast<double *>(zlvsys_calloc(a, static_cast<size_t>(m) + 1, sizeof(double)));
    // An array that was obtained stays in *xp or *rp, and the caller frees it on its normal way
    // out.
    if (*xp == nullptr || *rp == nullptr) return 1001;
  }
  double *x = *xp;
  // Without values there is nothing to align, and the corrected statuses are the whole result.
  if (x == nullptr || *rp == nullptr) return 0;
  // Nonbasic columns take their values from the bounds they sit at.
  for (int32_t j = 0; j < n; ++j) {
    // The pass above has left status 0 only on columns with a finite lower bound and 2 only on
    // those with a finite upper bound, so no infinite value is written here.
    const double f = scaled ? d->act_colscale[j] : 1.0;
    if (cstat[j] == 0)
      x[j] = d->lb[j] / f;
    else if (cstat[j] == 2)
      x[j] = d->ub[j] / f;
  }
  return 0;
}

// Reads a basis file from the open stream and installs it as the start.
// Names missing on the problem are made for the read and removed again.
int read_basis_stream(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream) {
  // Pending changes are applied first, since the sizes, bounds and names are taken from the
  // problem's data below.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  // Remembers which name sets are made here, so that the cleanup removes those and leaves the
  // problem's own names alone.
  const bool made_cols = (d->cols > 0 || d->rows > 0) && d->colnames == nullptr;
  const bool made_rows = (d->cols > 0 || d->rows > 0) && d->rownames == nullptr;
  if (made_cols) s = load_colnames_set(env, lp);
  if (s == 0 && made_rows) s = load_rownames_set(env, lp);
  const int32_t n = d->cols, m = d->rows;
  const char **names = nullptr;
  int32_t *cstat = nullptr, *rstat = nullptr;
  double *x = nullptr, *r = nullptr;
  if (s == 0) {
    // One block holds the column names followed by the row names, so row i is at n + i. The extra
    // element keeps the request above zero bytes for an empty problem.
    names = static_cast<const char **>(
        zlvsys_malloc(a, (static_cast<size_t>(n) + static_cast<size_t>(m) + 1) * sizeof(char *)));
    cstat = static_cast<int32_t *>(zlvsys_malloc(a, (static_cast<size_t>(n) + 1) * sizeof(int32_t)));
    rstat = static_cast<int32_t *>(zlvsys_malloc(a, (static_cast<size_t>(m) + 1) * sizeof(int32_t)));
    if (names == nullptr || cstat == nullptr || rstat == nullptr) s = 1001;
  }
  if (s == 0) {
    for (int32_t j = 0; j < n; ++j) {
      const char *t = d->colnames != nullptr ? nameset_getname(d->colnames, j) : nullptr;
      names[j] = t != nullptr ? t : "";
    }
    for (int32_t i = 0; i < m; ++i) {
      const char *t = d->rownames != nullptr ? nameset_getname(d->rownames, i) : nullptr;
      names[n + i] = t != nullptr ? t : "";
    }
    s = mbaserw_read_report(env, stream, n, m, names, names + n, cstat, rstat, &x, &r, d->sense);
    // A nonzero status of the basis reader is turned in sign to match the codes used in the rest
    // of this function.
    if (s != 0) s = -s;
  }
  // Runs before the sign change below; its row test uses the absolute value, so the order does not
  // affect it.
  if (s == 0) s = settle_read_statuses(env, lp, cstat, rstat, &x, &r);
  // The reader gives a 'G' row's value with its sign turned, as the start
  // holds it; the start is installed from slacks, which turn it once more.
  if (s == 0 && r != nullptr)
    for (int32_t i = 0; i < m; ++i)
      if (d->sense[i] == 'G') r[i] = -r[i];
  // The two null arguments stand where read_start_stream passes reduced costs and duals; a basis
  // read here provides neither.
  if (s == 0) s = oddutil_copystart(env, lp, cstat, rstat, x, r, nullptr, nullptr);
  zlvsys_free(a, &names);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  zlvsys_free(a, &x);
  zlvsys_free(a, &r);
  // The temporary sets go last, because the names array borrowed its strings from them during the
  // read. This also covers the case where making the row names failed after the column names.
  if (made_cols) nameset_free(a, &d->colnames);
  if (made_rows) nameset_free(a, &d->rownames);
  return s;
}

}  // namespace

int rwutil_readcopybase(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (filename == nullptr) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  ZLVFILE *stream = nullptr;
  // The extension .bas is offered for the file name, and the text is read in the configured
  // encoding.
  int s = open_stream(env, env, filename, nullptr, 0, ".bas", encoding, &stream);
  if (s != 0) return s;
  s = read_basis_stream(env, lp, stream);
  // Closes the stream with the result of the read, whether it succeeded or not.
  return zlvio_close_stream(env->allocator, s, &stream);
}

int rwutil_readcopybase_ext(ZLVENV *env, ZLVLP *lp, const char *name, const void *data,
                            int64_t length) {
  if (name == nullptr) return 1004;
  if (length < 0) length = 0;
  if (data == nullptr && length > 0) return 1004;
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  static const unsigned char empty = 0;
  ZLVFILE *stream = nullptr;
  // Null data with length 0 is read as an empty basis file, and the name is required but not used
  // to open anything.
  int s = open_stream(env, env, nullptr, data != nullptr ? data : &empty, length, nullptr,
                      encoding, &stream);
  if (s != 0) return s;
  s = read_basis_stream(env, lp, stream);
  return zlvio_close_stream(env->allocator, s, &stream);
}

namespace {

// Reads the first solution of an XML stream and installs its vectors;
// warn: print the warning when the file holds none.
int read_start_stream(ZLVENV *env, ZLVLP *lp, ZLVFILE *stream, bool warn) {
  // The sizes and names are taken as they stand, so callers must have synchronised the problem
  // first; both do.
  const LpData *d = lp->lpdata;
  Allocator *a = env->allocator;
  const int32_t n = d->cols, m = d->rows;
  const char **names = static_cast<const char **>(
      zlvsys_malloc(a, (static_cast<size_t>(n) + static_cast<size_t>(m) + 1) * sizeof(char *)));
  if (names == nullptr) return 1001;
  for (int32_t j = 0; j < n; ++j) {
    const char *t = d->colnames != nullptr ? nameset_getname(d->colnames, j) : nullptr;
    names[j] = t != nullptr ? t : "";
  }
  for (int32_t i = 0; i < m; ++i) {
    const char *t = d->rownames != nullptr ? nameset_getname(d->rownames, i) : nullptr;
    names[n + i] = t != nullptr ? t : "";
  }
  int32_t *cstat = nullptr, *rstat = nullptr;
  double *x = nullptr, *slack = nullptr, *dj = nullptr, *pi = nullptr;
  // A problem without names passes null instead of the filled list, so the reader can tell missing
  // names from given ones.
  int s = xmlread_read_solution(env, stream, n, m, d->colnames != nullptr ? names : nullptr,
                                d->rownames != nullptr ? names + n : nullptr, &cstat, &rstat, &x,
                                &slack, &dj, &pi);
  if (s == 0) {
    // A file with no vectors at all is a success that changes nothing. If at least one is present,
    // all six are passed on, with null for those that were not read.
    const bool none = cstat == nullptr && rstat == nullptr && x == nullptr && slack == nullptr &&
                      dj == nullptr && pi == nullptr;
    if (none) {
      if (warn)
        message_printf(env, env_warning_channel(env),
                       "Warning: no start vectors read, no start information loaded.\n");
    } else {
      s = oddutil_copystart(env, lp, cstat, rstat, x, slack, dj, pi);
    }
  }
  // The vectors are freed here on all paths, also after they were handed to the start.
  zlvsys_free(a, &names);
  zlvsys_free(a, &cstat);
  zlvsys_free(a, &rstat);
  zlvsys_free(a, &x);
  zlvsys_free(a, &slack);
  zlvsys_free(a, &dj);
  zlvsys_free(a, &pi);
  return s;
}

}  // namespace

int rwutil_readcopystartinfo(ZLVENV *env, ZLVLP *lp, const char *filename) {
  if (filename == nullptr) return 1004;
  // Pending changes must be applied before the test below, which looks at the kind of problem.
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // A mixed-integer problem goes to the MIP start reader, which is given the file name, so no
  // stream is opened here.
  if (ouris_is_mip(lp)) return rwutil_readcopymipstarts(env, lp, filename);
  ZLVFILE *stream = nullptr;
  s = open_stream(env, env, filename, nullptr, 0, ".sol", kNoEncoding, &stream);
  if (s != 0) return s;
  s = read_start_stream(env, lp, stream, true);
  return zlvio_close_stream(env->allocator, s, &stream);
}

int rwutil_readcopysol(ZLVENV *env, ZLVLP *lp, const char *filename) {
  return rwutil_readcopystartinfo(env, lp, filename);
}

int rwutil_readcopystartinfo_ext(ZLVENV *env, ZLVLP *lp, const char *name, const void *data,
                                 int64_t length) {
  if (name == nullptr) return 1004;
  if (length < 0) length = 0;
  if (data == nullptr && length > 0) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // The MIP start reader receives the caller's data as it is, possibly null with length 0.
  if (ouris_is_mip(lp)) return mstread_readcopymipstarts_ext(env, lp, data, length);
  static const unsigned char empty = 0;
  ZLVFILE *stream = nullptr;
  s = open_stream(env, env, nullptr, data != nullptr ? data : &empty, length, nullptr,
                  kNoEncoding, &stream);
  if (s != 0) return s;
  // Passes false for the warning: a memory block without start vectors is accepted without a
  // message, whereas the file version prints one.
  s = read_start_stream(env, lp, stream, false);
  return zlvio_close_stream(env->allocator, s, &stream);
}

namespace {

// The write type of a call: the type string, else the name's extension
// (before a compression suffix). 0 or 1424.
int write_type(const char *name, const char *type, char *out) {
  if (type != nullptr) {
    // Three characters and the terminating zero fill the caller's buffer of 4. A longer type is
    // refused with 1424 even when it begins with a known keyword, unlike when reading.
    if (std::strlen(type) > 3) return 1424;
    std::strcpy(out, type);
    return 0;
  }
  uint64_t n = 0;
  const uint64_t sfx = compression_suffix(name, &n);
  const uint64_t end = n - sfx;
  // Searches backwards from the end for the last dot and stops one past it. For "a.b.lp" the end
  // is 6 and the search stops at 4, leaving "lp".
  uint64_t dot = end;
  while (dot > 0 && name[dot - 1] != '.') --dot;
  if (dot == 0) return 1424;  // no '.' before the end
  const uint64_t len = end - dot;
  // The same limit protects the 4-byte buffer. A name ending in a dot gives an empty type, which
  // passes here and gets 1424 later because no keyword matches.
  if (len > 3) return 1424;
  std::memcpy(out, name + dot, len);
  out[len] = 0;
  return 0;
}

int write_common(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device, const char *type,
                 bool to_device) {
  if (to_device && device == nullptr) return 1004;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // The name is required for a device as well, as it may have to supply the type and is passed to
  // the writer.
  if (name == nullptr || name[0] == 0) return 1421;
  char t[4];
  s = write_type(name, type, t);
  if (s != 0) return s;
  struct Choice {
    const char *keyword;
    FileWriter file;
    DeviceWriter dev;
  };
  // Pairs each keyword with its file and device writer. RMP and REW share the same two functions.
  const Choice choices[] = {
      {"MPS", mpswrite_write_file, mpswrite_write_device},
      {"RMP", mpswrite_write_generic, mpswrite_write_generic_device},
      {"REW", mpswrite_write_generic, mpswrite_write_generic_device},
      {"LP", lpwrite_write_file, lpwrite_write_lp_dev},
      {"RLP", lpwrite_write_rlp, lpwrite_write_rlp_dev},
      {"ALP", lpwrite_write_alp, lpwrite_write_alp_dev},
      {"SAV", savwrite_write_file, savwrite_write_device},
  };
  for (const Choice &c : choices) {
    // The type has at most 3 characters, so the three-letter keywords need a full match, while LP
    // also accepts a third character after it. Upper and lower case are equal.
    if (!has_prefix(t, c.keyword)) continue;
    if (to_device) return c.dev(env, lp, name, device);
    return c.file(env, lp, name);
  }
  return 1424;
}

}  // namespace

int rwutil_writeprob(ZLVENV *env, ZLVLP *lp, const char *filename, const char *type) {
  return write_common(env, lp, filename, nullptr, type, false);
}

int rwutil_writeprobdev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device,
                        const char *type) {
  return write_common(env, lp, name, device, type, true);
}

// Zeroes the record, so that it can be freed at any time, and enters the starting capacities. A
// negative parameter selects the default: 100 columns, 100 rows, 500 nonzeros and 200 quadratic
// entries.
void rwutil_init_output(ZLVENV *env, ReaderOutput *o) {
  std::memset(static_cast<void *>(o), 0, sizeof(*o));
  const int32_t cols = int_param(env, 1047), rows = int_param(env, 1046);
  const int64_t nzs = long_param(env, 1048), qnz = long_param(env, 4002);
  o->col_capacity = cols < 0 ? 100 : cols;
  o->row_capacity = rows < 0 ? 100 : rows;
  o->nz_capacity = nzs < 0 ? 500 : nzs;
  // Names get 19 bytes each to start with, so the default 100 columns reserve 1900 bytes.
  o->col_name_bytes = 19 * int64_t{o->col_capacity};
  o->row_name_bytes = 19 * int64_t{o->row_capacity};
  // This field goes in as a capacity but load_steps takes it as a count. A reader has to overwrite
  // it, with 0 when the model has no quadratic objective.
  o->q_nz = qnz < 0 ? 200 : qnz;
}

// Takes the record over: its contents are freed on success and on failure alike, so the caller
// must not use or free them afterwards.
int rwutil_load_output(ZLVENV *env, ZLVLP *lp, ReaderOutput *o, int legacy_sav) {
  Allocator *a = env->allocator;
  // A type array of continuous columns alone, with nothing that needs one,
  // is dropped so that the problem loads as continuous.
  if (!legacy_sav && o->col_types != nullptr && o->sos_count == 0 && o->indicators == nullptr &&
      o->user_cuts == nullptr && o->lazy_constraints == nullptr &&
      !any_type_other_than_c(o->col_types, o->col_count)) {
    zlvsys_free(a, &o->col_types);
    // With a set count of 0 these arrays describe nothing, so they are dropped together with the
    // types.
    zlvsys_free(a, &o->sos_types);
    zlvsys_free(a, &o->sos_starts);
    zlvsys_free(a, &o->sos_members);
    zlvsys_free(a, &o->sos_weights);
  }
  // A problem that is not valid gives 1009, but control still runs to the end so that the record
  // is freed.
  int s = ouris_is_problem(lp) ? 0 : 1009;
  ZLVLP *fresh = nullptr;
  if (s == 0) fresh = load_createprob(env, &s, lp->lpdata->name != nullptr ? lp->lpdata->name : "");
  // Everything is loaded into a separate problem, so an error in any step leaves the caller's
  // model as it was.
  if (s == 0) s = load_steps(env, fresh, o);
  if (s == 0) {
    // What the caller set on the problem stays with it.
    load_keep_caller_settings(fresh, lp);
    fresh->extension_flag = o->extension_flag;
    load_update_probtype(fresh);
    load_swap_problems(env, lp, fresh);
  }
  // After a successful swap this frees the caller's former model, and after a failure the partly
  // built new one.
  if (fresh != nullptr) load_freeprob(env, &fresh);
  readmat_free_output(env, o);
  return s;
}

int rwutil_build_problem(ZLVENV *env, ZLVLP *lp, const char *filename, ZLVFILE *stream,
                         char kind) {
  ReaderOutput out;
  // The record must be initialised before a reader sees it, because it is a plain local and the
  // free routine reads all its pointers.
  rwutil_init_output(env, &out);
  ReaderFunction reader = nullptr;
  int legacy = 0;
  switch (kind) {
    case RWUTIL_KIND_LP:
      // The parameter chooses between two LP readers that fill the same record, so the loading
      // that follows is the same for both.
      reader = int_param(env, 1152) == 1 ? zlvlpread_read : lpread_read;
      break;
    case RWUTIL_KIND_MPS:
      reader = mpsread_read;
      break;
    case RWUTIL_KIND_SAV: {
      if (savfile_version() > 0 && asn1_is_savfile(env, stream)) {
        // The format test has moved the stream, so it is rewound before the reader starts. The
        // early returns in this case need no free, as the record holds no arrays yet.
        int s = zlvio_rewind(stream);
        if (s != 0) return s;
        return asn1_read_savfile(env, lp, stream);
      }
      const int s = zlvio_rewind(stream);
      if (s != 0) return s;
      reader = savread_read_legacy;
      // Tells rwutil_load_output to keep the column types even when all are continuous.
      legacy = 1;
      break;
    }
    default:
      // Network files end here as well if they are passed in, because read_kind handles them
      // before it calls this function.
      return 1424;
  }
  const int s = reader(env, filename, stream, &out);
  if (s != 0) {
    // A failing reader may leave arrays behind in the record, and they are released here.
    readmat_free_output(env, &out);
    return s;
  }
  return rwutil_load_output(env, lp, &out, legacy);
}

void rwutil_file_encoding(ZLVENV *env, char *buffer) {
  // The buffer must have room for PARAM_STR_SIZE characters. Clearing the first one means a lookup
  // that writes nothing still leads to the default encoding.
  buffer[0] = 0;
  if (zlvparams_get_str(env, ZLV_PARAM_FILEENCODING, buffer) != 0 || buffer[0] == 0)
    std::strcpy(buffer, "ISO-8859-1");
}
