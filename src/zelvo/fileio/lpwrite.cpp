// Algebraic model file writer: opens the stream, prepares the names by
// mode, prints the header and the sections in their order, and puts the
// problem's names back on every path.
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/fileio/mipbblin_display.h"
#include "zelvo/fileio/rwutil_link.h"
#include "zelvo/mip/miplazy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/rwutil.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/fileio/lptext.h"
#include "zelvo/mip/mipload.h"
#include "zelvo/mipext/mipbblin.h"
#include "zelvo/mipext/mipivar.h"
#include "zelvo/model/cache.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/query.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/writedouble.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

// Bounds of this magnitude or more count as infinite, both in annotated names and in the test for
// a bounds section.
constexpr double kInf = 1e20;

int32_t int_param(ZLVENV *env, int id) {
  int32_t v = 0;
  zlvparams_get_int(env, id, &v);
  return v;
}

// Opens the output stream; a file that cannot be opened is reported here.
int open_output(ZLVENV *env, const char *name, ZLVIODEV *device, ZLVFILE **out) {
  char encoding[PARAM_STR_SIZE];
  rwutil_file_encoding(env, encoding);
  int compression = ZLVIO_COMPRESS_DETECT;
  if (device != nullptr) {
    // With a device the stream is opened without the name, so the compression is worked out here
    // from the name's suffix. A name that yields no kind means no compression rather than
    // detection.
    uint64_t length = 0, suffix = 0;
    const int kind = zlvio_compression_from_name(name, &length, &suffix);
    compression = kind > 0 ? kind : ZLVIO_COMPRESS_NONE;
  }
  int s = zlvio_open_stream(env->allocator, env, device != nullptr ? nullptr : name, nullptr,
                            nullptr, nullptr, device, "w", nullptr, 0, nullptr, encoding,
                            compression, out);
  if (s == 1422) {
    const char *f = error_format(env, 1422);
    if (f != nullptr) {
      char format[ERROR_TEXT_CAPACITY];
      std::snprintf(format, sizeof format, "%s", f);
      message_printf(env, env_error_channel(env), format, name);
    }
    // The negative code tells the caller that the message is already printed; other open errors go
    // back unprinted with the code they came with.
    s = -1422;
  }
  return s;
}

// The name sets a write may replace or detach, in their repair order:
// columns, rows, objectives, special ordered sets, quadratic, indicator and
// piecewise-linear constraints, user cuts and lazy constraints.
enum NameKind { kColumns, kRows, kSos, kQconstrs, kIndicators, kPwl, kUserCuts, kLazy, kNameKinds };
// slot[k] is the address of the problem's own pointer, null where the problem has no such kind,
// and saved[k] is the set to put back. All members start out null because restore_names also runs
// after prepare_names has stopped halfway.
struct NameSlots {
  NameSet *saved[kNameKinds] = {};
  NameSet **slot[kNameKinds] = {};
  bool annotated = false;  // the column slot holds generated names
  // Objective names live as a pointer array in the objective set: the
  // array is detached (generic names) or stands in for a repaired set.
  ObjectiveSet *objset = nullptr;
  char **objnames = nullptr;
  NameSet *objrepaired = nullptr;
};

// Indicator constraints written from the general-constraint block when it
// holds any, else from the problem's indicator set.
bool block_indicators(const LpData *d) {
  // The check of nkinds guards the index into kinds, so it has to come before the count is read.
  return d->gconstr != nullptr && d->gconstr->nkinds > GC_KIND_INDICATOR &&
         d->gconstr->kinds[GC_KIND_INDICATOR].count > 0;
}
// The counting, naming and writing of indicators all choose their source through block_indicators.
// A change to one choice must be made in the others too, or the names and counts would belong to
// different sets.
int32_t indicator_count(const LpData *d) {
  if (block_indicators(d)) return d->gconstr->kinds[GC_KIND_INDICATOR].count;
  return d->indset != nullptr ? d->indset->count : 0;
}
int32_t pwl_count(const LpData *d) {
  return d->gconstr != nullptr && d->gconstr->nkinds > GC_KIND_PWL
             ? d->gconstr->kinds[GC_KIND_PWL].count
             : 0;
}

// One bound of an annotated column name.
void bound_text(ZLVENV *env, double v, char *out) {
  if (v >= kInf) {
    std::strcpy(out, "Inf");
    return;
  }
  if (v <= -kInf) {
    std::strcpy(out, "~Inf");
    return;
  }
  char text[NUMFMT_BUFFER_SIZE];
  int64_t len = 0;
  if (numfmt_write_double(env->allocator, text, ".6g", 0, &len, v) < 0) {
    std::snprintf(text, sizeof text, "%.6g", v);
  }
  // No sign survives in the text: 1e+06 becomes 1e06 and -2.5 becomes ~2.5. The cap of 13
  // characters is what the name storage in annotated_names is sized for.
  int64_t n = 0;
  for (const char *p = text; *p != 0 && n < 13; ++p) {
    if (*p == '+') continue;
    out[n++] = *p == '-' ? '~' : *p;
  }
  out[n] = 0;
}

// Column names carrying each column's type and bounds: C1(0,Inf).
int annotated_names(ZLVENV *env, LpData *d, NameSet **out) {
  const int32_t n = d->cols;
  int digits = 1;
  for (int32_t k = n; k >= 10; k /= 10) ++digits;
  int status = 0;
  // A name takes one type letter, the digits, two parentheses, a comma and two bounds of up to 13
  // characters, which is digits + 30; the NUL makes it digits + 31.
  NameSet *set = nameset_create(env->allocator, d->wcols > 0 ? d->wcols : 1,
                                static_cast<int64_t>(d->wcols > 0 ? d->wcols : 1) * (digits + 31),
                                'C', 0, &status);
  char name[80], lo[32], up[32];
  // The status in the loop condition also skips the loop when the set could not be created. Only
  // structural columns get a name, although the set is sized for the range columns too.
  for (int32_t j = 0; status == 0 && j < n; ++j) {
    double l = 0, u = 0;
    query_unscaled_bounds(d, j, &l, &u);
    bound_text(env, l, lo);
    bound_text(env, u, up);
    // A binary third column with bounds 0 and 1 becomes B3(0,1). Without a type array each column
    // counts as C.
    std::snprintf(name, sizeof name, "%c%lld(%s,%s)", d->ctype != nullptr ? d->ctype[j] : 'C',
                  static_cast<long long>(j) + 1, lo, up);
    const char *names[1] = {name};
    status = nameset_add(env->allocator, set, 1, names);
  }
  // On failure *out is left untouched, so the column slot keeps the null that prepare_names put
  // there.
  if (status != 0) {
    nameset_free(env->allocator, &set);
    return status;
  }
  *out = set;
  return 0;
}

// Repairs the objective names, held as a pointer array in the objective
// set: the names of a repaired set stand in for the array.
int repair_objective_names(ZLVENV *env, UConverter *converter, const char *map, LpData *d,
                           NameSlots *ns) {
  ObjectiveSet *set = d->objset;
  if (set == nullptr || set->names == nullptr || set->count <= 0) return 0;
  bool any = false;
  // Null and empty entries do not count as names; a set with nothing else is left alone and is
  // written with default names.
  for (int32_t k = 0; k < set->count; ++k) any |= set->names[k] != nullptr && set->names[k][0] != 0;
  if (!any) return 0;
  NameSet *repaired = nullptr;
  int s = lpwrite_repair_name_list(env, converter, map, set->count, set->names, 'o', &repaired);
  // A null set with status 0 means there is nothing to swap, and the problem's own array stays in
  // place.
  if (s != 0 || repaired == nullptr) return s;
  // The array only borrows its strings from the repaired set, so that set has to live as long as
  // the array. restore_names frees the array first and the set after it.
  char **stand_in =
      static_cast<char **>(zlvsys_calloc(env->allocator, static_cast<size_t>(set->count), sizeof(char *)));
  if (stand_in == nullptr) {
    nameset_free(env->allocator, &repaired);
    return 1001;
  }
  for (int32_t k = 0; k < set->count; ++k)
    stand_in[k] = const_cast<char *>(nameset_getname(repaired, k));
  // The original array is recorded before the swap, since ns is then the only place that still
  // refers to it. The name table is dropped at each change of the array, here as well as in
  // prepare_names and restore_names.
  ns->objset = set;
  ns->objnames = set->names;
  ns->objrepaired = repaired;
  load_drop_objective_name_table(set);
  set->names = stand_in;
  return 0;
}

// Either repairs the names in place (own names) or detaches them all (generic and annotated
// names). Each change is recorded in ns as it is made, so after an error the caller still has to
// run restore_names.
int prepare_names(ZLVENV *env, ZLVLP *lp, int mode, NameSlots *ns) {
  LpData *d = lp->lpdata;
  ns->slot[kColumns] = &d->colnames;
  ns->slot[kRows] = &d->rownames;
  if (d->sos != nullptr) ns->slot[kSos] = &d->sos->names;
  if (lp->qcdata != nullptr) ns->slot[kQconstrs] = &lp->qcdata->names;
  // This is the same choice as in indicator_count, so the names prepared are those of the
  // indicators that get written.
  if (block_indicators(d))
    ns->slot[kIndicators] = &d->gconstr->kinds[GC_KIND_INDICATOR].names;
  else if (d->indset != nullptr)
    ns->slot[kIndicators] = &d->indset->names;
  if (pwl_count(d) > 0) ns->slot[kPwl] = &d->gconstr->kinds[GC_KIND_PWL].names;
  if (d->usercuts != nullptr) ns->slot[kUserCuts] = &d->usercuts->names;
  if (d->lazycons != nullptr) ns->slot[kLazy] = &d->lazycons->names;
  if (mode == LPWRITE_OWN_NAMES) {
    // With repair switched off no slot is changed and the names are written as they stand.
    if (int_param(env, LPWRITE_PARAM_REPAIR) == 0) return 0;
    char encoding[PARAM_STR_SIZE];
    rwutil_file_encoding(env, encoding);
    // Without conversion every byte is written as it is.
    UConverter *converter = nullptr;
    if (std::strncmp(encoding, "no_encoding", 11) != 0 &&
        (zlvicu_open_for_api(encoding, &converter) != 0 || converter == nullptr)) {
      zlvicu_close(converter);
      return 1235;
    }
    char map[256];
    lpwrite_name_map(map);
    int s = cache_sync_lp(env, lp);
    bool replaced = false;
    for (int k = 0; s == 0 && k < kNameKinds; ++k) {
      // Objective names have no kind of their own, so their turn is tied to the step for special
      // ordered sets, after columns and rows. It comes before the null-slot test because a problem
      // without such sets can still have named objectives.
      if (k == kSos) {
        s = repair_objective_names(env, converter, map, d, ns);
        replaced |= ns->objset != nullptr;
        if (s != 0) break;
      }
      if (ns->slot[k] == nullptr) continue;
      s = lpwrite_repair_names(env, converter, map, ns->slot[k], &ns->saved[k]);
      replaced |= ns->saved[k] != nullptr;
    }
    // The loop leaves through its condition or a break and never returns, so the converter is
    // closed after a failed repair too.
    zlvicu_close(converter);
    if (replaced)
      message_printf(env, env_warning_channel(env),
                     "Warning:  Output names have been modified due to duplicate names or "
                     "characters invalid in LP format.\n");
    return s;
  }
  // Generic and annotated names: every kind uses its default names.
  if (d->objset != nullptr) {
    // Recording the set even when its names are null is harmless: restoring puts the same null
    // back.
    ns->objset = d->objset;
    ns->objnames = d->objset->names;
    load_drop_objective_name_table(d->objset);
    d->objset->names = nullptr;
  }
  // Emptying every slot makes the name lookups find nothing, which is what selects x1, c1 and the
  // other defaults.
  for (int k = 0; k < kNameKinds; ++k) {
    if (ns->slot[k] == nullptr) continue;
    ns->saved[k] = *ns->slot[k];
    *ns->slot[k] = nullptr;
  }
  if (mode == LPWRITE_ANNOTATED_NAMES) {
    // The column slot was emptied just above, so the generated set overwrites no pointer that is
    // still needed. If this fails, annotated stays false and restore_names frees nothing.
    const int s = annotated_names(env, d, ns->slot[kColumns]);
    if (s != 0) return s;
    ns->annotated = true;
  }
  return 0;
}

// Undoes prepare_names from what ns recorded, and has to be given the same mode. It runs before
// the linearised copy is released, while the slot addresses still point into a live problem.
void restore_names(ZLVENV *env, int mode, NameSlots *ns) {
  if (ns->objset != nullptr) {
    if (ns->objrepaired != nullptr) {
      zlvsys_free(env->allocator, &ns->objset->names);
      nameset_free(env->allocator, &ns->objrepaired);
    }
    load_drop_objective_name_table(ns->objset);
    ns->objset->names = ns->objnames;
    ns->objset = nullptr;
    ns->objnames = nullptr;
  }
  for (int k = 0; k < kNameKinds; ++k) {
    if (ns->slot[k] == nullptr) continue;
    if (mode == LPWRITE_OWN_NAMES) {
      lpwrite_restore_names(env, ns->slot[k], &ns->saved[k]);
    } else {
      // The generated set has to go before the next line overwrites the only pointer to it.
      if (k == kColumns && ns->annotated) nameset_free(env->allocator, ns->slot[k]);
      *ns->slot[k] = ns->saved[k];
      ns->saved[k] = nullptr;
    }
  }
}

// Notices for the kinds present that are written with default names, on
// the names as prepared.
void default_name_notices(ZLVENV *env, const ZLVLP *lp) {
  // Runs after prepare_names, so generic mode reports defaults even for a problem that has names
  // of its own, while annotated columns count as named.
  const LpData *d = lp->lpdata;
  ZLVCHNL *w = env_warning_channel(env);
  // Columns and rows get their notice whenever they have no names, also
  // when the problem has none of them; the other kinds only when present.
  if (nameset_count(d->colnames) <= 0)
    message_printf(env, w, "Default variable names x1, x2 ... being created.\n");
  if (nameset_count(d->rownames) <= 0)
    message_printf(env, w, "Default row names c1, c2 ... being created.\n");
  if (d->sos != nullptr && d->sos->count > 0 && nameset_count(d->sos->names) <= 0)
    message_printf(env, w, "Default sos names s1, s2 ... being created.\n");
  if (socpqry_numqconstrs(env, lp) > 0 && !socpqry_hasnames(lp))
    message_printf(env, w, "Default quadratic constraint names q1, q2 ... being created.\n");
  if (indicator_count(d) > 0) {
    // A positive count without block indicators can only come from indset, so that pointer is not
    // null here.
    const NameSet *names = block_indicators(d) ? d->gconstr->kinds[GC_KIND_INDICATOR].names
                                               : d->indset->names;
    if (nameset_count(names) <= 0)
      message_printf(env, w, "Default indicator names i1, i2 ... being created.\n");
  }
  if (pwl_count(d) > 0 && nameset_count(d->gconstr->kinds[GC_KIND_PWL].names) <= 0)
    message_printf(env, w, "Default piecewise linear names p1, p2 ... being created.\n");
  if (d->usercuts != nullptr && d->usercuts->count > 0 && nameset_count(d->usercuts->names) <= 0)
    message_printf(env, w, "Default user cut names u1, u2 ... being created.\n");
  if (d->lazycons != nullptr && d->lazycons->count > 0 && nameset_count(d->lazycons->names) <= 0)
    message_printf(env, w, "Default lazy constraint names l1, l2 ... being created.\n");
}

// Whether the file needs a bounds section.
bool needs_bounds(ZLVLP *lp) {
  const LpData *d = lp->lpdata;
  // Columns beyond the structural ones are range columns, whose bounds have to be written for the
  // file to keep the ranges.
  if (ouris_has_psb_list(lp) || d->wcols > d->cols) return true;
  for (int32_t j = 0; j < d->cols; ++j) {
    if (d->ctype != nullptr && d->ctype[j] != 'C') return true;
    const double l = d->lb[j];
    // A continuous column from 0 to infinity is the LP format's default and needs no line. An
    // upper bound of 1e30 is therefore left out, while one of 5 calls for the section.
    if (l != 0.0 || std::isnan(l) || d->ub[j] < kInf) return true;
  }
  return false;
}

bool any_typed(const LpData *d) {
  for (int32_t j = 0; d->ctype != nullptr && j < d->cols; ++j)
    if (d->ctype[j] != 'C') return true;
  return false;
}

// Header and sections; a failure has been printed and comes back negated.
int write_sections(ZLVENV *env, ZLVLP *lp, ZLVCHNL *c, ZLVFILE *stream, int conflict) {
  // A backslash begins a comment in the LP format, so these header lines do not take part in the
  // model.
  const char *enc = zlvio_stream_encoding_name(stream);
  message_printf(env, c, "\\ENCODING=%s\n", enc != nullptr ? enc : "");
  // At most 255 bytes, cut at a character boundary.
  char pname[LPTEXT_NAME_MAX + 1];
  lpwrite_copy_name(pname, lp->lpdata->name != nullptr ? lp->lpdata->name : "");
  message_printf(env, c, "\\Problem name: %s\n\n", pname);
  int s = cache_sync_lp(env, lp);
  if (s != 0) {
    error_report(env, &s);
    return -s;
  }
  const LpData *d = lp->lpdata;
  const int32_t m = d->rows;
  const int32_t nind = indicator_count(d);
  const int32_t npwl = pwl_count(d);
  s = lpwrite_objectives(env, lp, c, 0, rwutil_link->zlvmultiobj_count(env, lp) - 1);
  const int32_t nqc = socpqry_numqconstrs(env, lp);
  // Quadratic and indicator constraints stand under this heading too, so it is needed even when
  // there are no linear rows.
  if (s == 0 && (m > 0 || nind > 0 || nqc > 0)) message_printf(env, c, "Subject To\n");
  if (s == 0 && m > 0) {
    if (!conflict) {
      s = lpwrite_rows(env, lp, c, 0, m - 1, 0);
    } else {
      // In a conflict file the last row is the sum of the equality rows and is written apart with
      // the final flag 1. With m equal to 1 it is the only row, and the range 0 to m - 2 would be
      // empty.
      if (m >= 2) s = lpwrite_rows(env, lp, c, 0, m - 2, 0);
      if (s == 0) message_printf(env, c, "\\Sum of equality rows in the conflict:\n");
      if (s == 0) s = lpwrite_rows(env, lp, c, m - 1, m - 1, 1);
    }
  }
  if (s == 0 && nqc > 0) {
    s = lpwrite_qconstrs(env, lp, c, 0, nqc - 1);
  }
  if (s == 0 && nind > 0) {
    // nind was counted with the same choice, so nind - 1 is the last index of whichever source is
    // written.
    s = block_indicators(d)
            ? mipbblin_display_indicators(env, lp, c, 0, nind - 1, nullptr)
            : lpwrite_indicators(env, lp, c, nind - 1);
    // Errors of the indicator and cut writers are printed here. The other section calls get no
    // report, yet their codes are negated below as already printed.
    if (s != 0) error_report(env, &s);
  }
  if (s == 0 && d->usercuts != nullptr && d->usercuts->count > 0) {
    message_printf(env, c, "User Cuts\n");
    s = lpwrite_cut_rows(env, lp, c, d->usercuts, 'u');
    if (s != 0) error_report(env, &s);
  }
  if (s == 0 && d->lazycons != nullptr && d->lazycons->count > 0) {
    message_printf(env, c, "Lazy Constraints\n");
    s = lpwrite_cut_rows(env, lp, c, d->lazycons, 'l');
    if (s != 0) error_report(env, &s);
  }
  if (s == 0 && d->wcols > 0 && needs_bounds(lp)) {
    message_printf(env, c, "Bounds\n");
    // The range runs over wcols rather than cols, so that range columns get their bounds as well.
    s = lpwrite_bounds(env, lp, c, 0, d->wcols - 1);
  }
  if (s == 0 && any_typed(d)) {
    // Each call picks the columns whose type letter is in the given string. N is in both IN and
    // SN, so a column of that type is listed under Generals and again under Semi-Continuous.
    s = lpwrite_type_section(env, lp, c, 0, d->cols - 1, "B", "Binaries");
    if (s == 0) s = lpwrite_type_section(env, lp, c, 0, d->cols - 1, "IN", "Generals");
    if (s == 0) s = lpwrite_type_section(env, lp, c, 0, d->cols - 1, "SN", "Semi-Continuous");
  }
  if (s == 0 && d->sos != nullptr && d->sos->count > 0)
    s = lpwrite_sos(env, lp, c, 0, d->sos->count - 1, "SOS");
  if (s == 0 && npwl > 0) s = mipbblin_display_pwl(env, lp, c, "Pwl", 0, npwl - 1, nullptr, nullptr);
  if (s != 0) return -s;
  // End is written only when every section succeeded; a failed write leaves the text without it.
  message_printf(env, c, "End\n");
  return 0;
}

}  // namespace

// All the public writers come here. The problem is checked and linearised, the stream and its
// channel are opened, names are prepared, sections written and names restored, and then everything
// is taken down. A negative result means that the error has already been printed.
int lpwrite_write(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device, int mode,
                  int conflict) {
  if (!ouris_is_env(env)) return 1002;
  if (!ouris_is_problem(lp)) return 1009;
  if (!ouris_is_single_problem(lp)) return 1023;
  if (mode < LPWRITE_OWN_NAMES || mode > LPWRITE_ANNOTATED_NAMES) return 1003;
  int s = cache_sync_lp(env, lp);
  if (s != 0) return s;
  // The name is required with a device too, since open_output takes the compression from its
  // suffix.
  if (name == nullptr || name[0] == 0) return 1421;
  // Column names beyond the structural columns name nothing; they go before
  // the write, so that they can neither clash with a written name in the
  // repair nor be counted as columns.
  LpData *ld = lp->lpdata;
  const int32_t named = nameset_count(ld->colnames);
  // With 10 columns and 12 names this deletes the names 10 and 11. It changes the caller's problem
  // for good; restore_names does not bring them back.
  if (named > ld->cols) nameset_delrange(env->allocator, ld->colnames, ld->cols, named - 1);
  // Min and max constraints are written linearised, from a working copy.
  ZLVLP *const original = lp;
  // From here on lp is whatever this call stored in it, so names are prepared and restored on the
  // problem that is written; original keeps the caller's pointer.
  s = mipbblin_linearized_copy(env, original, &lp);
  if (s != 0) return s;
  // The guard covers every return below. Its destructor runs after the last statement, hence after
  // restore_names has finished with the copy.
  struct CopyGuard {
    ZLVENV *env;
    ZLVLP *original;
    ZLVLP **copy;
    ~CopyGuard() { mipbblin_free_linearized_copy(env, original, copy); }
  } guard{env, original, &lp};
  ZLVFILE *stream = nullptr;
  s = open_output(env, name, device, &stream);
  if (s != 0) return s;
  auto *channel = static_cast<ZLVCHNL *>(zlvsys_calloc(env->allocator, 1, sizeof(ZLVCHNL)));
  // The close call receives the pending error and its result is returned, so the stream is closed
  // on this path too.
  if (channel == nullptr) return zlvio_close_stream(env->allocator, 1001, &stream);
  message_channel_init(env, channel);
  s = message_add_stream_dest(env, channel, stream);
  if (s != 0) {
    message_channel_destroy(env, channel);
    zlvsys_free(env->allocator, &channel);
    return zlvio_close_stream(env->allocator, s, &stream);
  }
  NameSlots names;
  s = prepare_names(env, lp, mode, &names);
  if (s == 0) {
    default_name_notices(env, lp);
    // The conflict layout needs both own names and a nonzero flag; in the other modes the last row
    // is written like any other.
    s = write_sections(env, lp, channel, stream, mode == LPWRITE_OWN_NAMES && conflict != 0);
  }
  // This runs whether or not the steps above succeeded, as some names may already be swapped when
  // prepare_names fails.
  restore_names(env, mode, &names);
  // Delivery comes while the stream is still attached, and the stream is detached before it is
  // closed, so the channel never refers to a closed stream.
  message_deliver(env->allocator, channel, nullptr);
  message_remove_stream_dest(env, channel, stream);
  s = zlvio_close_stream(env->allocator, s, &stream);
  message_channel_destroy(env, channel);
  zlvsys_free(env->allocator, &channel);
  return s;
}

int lpwrite_write_file(ZLVENV *env, ZLVLP *lp, const char *name) {
  return lpwrite_write(env, lp, name, nullptr, LPWRITE_OWN_NAMES, 0);
}
int lpwrite_write_lp_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  // A null device has to be refused here, because lpwrite_write would take it as a request to open
  // the file by name.
  if (device == nullptr) return 1004;
  return lpwrite_write(env, lp, name, device, LPWRITE_OWN_NAMES, 0);
}
int lpwrite_write_rlp(ZLVENV *env, ZLVLP *lp, const char *name) {
  return lpwrite_write(env, lp, name, nullptr, LPWRITE_GENERIC_NAMES, 0);
}
int lpwrite_write_rlp_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  if (device == nullptr) return 1004;
  return lpwrite_write(env, lp, name, device, LPWRITE_GENERIC_NAMES, 0);
}
int lpwrite_write_alp(ZLVENV *env, ZLVLP *lp, const char *name) {
  // The problem is checked here before anything else, so its error code comes ahead of those for
  // the mode or name.
  const int s = api_check_env_lp(env, lp);
  if (s != 0) return s;
  return lpwrite_write(env, lp, name, nullptr, LPWRITE_ANNOTATED_NAMES, 0);
}
int lpwrite_write_alp_dev(ZLVENV *env, ZLVLP *lp, const char *name, ZLVIODEV *device) {
  const int s = api_check_env_lp(env, lp);
  if (s != 0) return s;
  // Here a bad environment or problem is reported ahead of a null device; the LP and RLP device
  // writers test the device first.
  if (device == nullptr) return 1004;
  return lpwrite_write(env, lp, name, device, LPWRITE_ANNOTATED_NAMES, 0);
}
int lpwrite_write_conflict(ZLVENV *env, ZLVLP *lp, const char *name, int conflict) {
  // Own names are required here, since lpwrite_write ignores the conflict flag in the other modes.
  return lpwrite_write(env, lp, name, nullptr, LPWRITE_OWN_NAMES, conflict);
}
