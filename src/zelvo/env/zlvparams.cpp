// Typed access to the parameters of an environment over the constant
// descriptor table of the catalogue.
#include "zelvo/env/zlvparams.h"

#include <cmath>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/paramtable.h"
#include "zelvo/runtime/debug.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"

namespace {

// Results travel as plain ints, 0 for success. The descriptor lookups return null instead, and
// their callers turn that null into 1013.
constexpr int ERR_NOMEMORY = 1001;
constexpr int ERR_BADARGUMENT = 1003;
constexpr int ERR_BADPARAM = 1013;
constexpr int ERR_TOOSMALL = 1014;
constexpr int ERR_TOOBIG = 1015;
constexpr int ERR_STRTOOLONG = 1026;
constexpr int ERR_BADPARAMNAME = 1028;
constexpr int ERR_ARRAYTOOSHORT = 1207;
constexpr int ERR_INCOMPATIBLE = 1807;

// These ids need more than their descriptor. 1035, 1124 and 1162 start extra work in
// zlvparams_set_int, 1129, 1130 and 1144 have extra text checks, 1112 and 1139 exclude each other
// while finite, and 1053 is left out of the changed lists.
constexpr int ID_SCRIND = 1035;
constexpr int ID_HIDDEN_1053 = 1053;
constexpr int ID_RANDOMSEED = 1124;
constexpr int ID_FILEENCODING = 1129;
constexpr int ID_APIENCODING = 1130;
constexpr int ID_TUNINGTILIM = 1112;
constexpr int ID_TUNINGDETTILIM = 1139;
constexpr int ID_CPUMASK = 1144;
constexpr int ID_RECORD = 1162;

// The case numbers must agree with those of zlvparams_block_size and with the block field of the
// descriptors. Any other number gives null, which value_at does not test.
void *block_base(ZLVENV *env, int block) {
  switch (block) {
    case 1: return env->params1;
    case 2: return env->params2;
    case 3: return env->params3;
    case 4: return env->params4;
    case 5: return env->params5;
    case 6: return env->params6;
    default: return nullptr;
  }
}

// The offset is counted in bytes, hence the step through a char pointer. The descriptor must name
// a block from 1 to 6 that the environment has allocated.
void *value_at(const ParamDescriptor *d, ZLVENV *env) {
  return static_cast<char *>(block_base(env, d->block)) + d->position;
}

// Returns a reference into the block, so the same helper serves reads and writes. Nothing here
// compares the type: the caller must know that the descriptor is an int one, since a long or
// double slot has another width.
int32_t &int_at(const ParamDescriptor *d, ZLVENV *env) {
  return *static_cast<int32_t *>(value_at(d, env));
}
int64_t &long_at(const ParamDescriptor *d, ZLVENV *env) {
  return *static_cast<int64_t *>(value_at(d, env));
}
double &dbl_at(const ParamDescriptor *d, ZLVENV *env) {
  return *static_cast<double *>(value_at(d, env));
}
char *str_at(const ParamDescriptor *d, ZLVENV *env) { return static_cast<char *>(value_at(d, env)); }

// Resolution of a symbolic code: a flagged int value in 0x7FFFFF9B..
// 0x7FFFFFA0 stands for 2100000000, any other flagged int value and every
// flagged long value for 0.
int64_t resolve(const ParamDescriptor *d, uint32_t flag, int64_t stored) {
  // The flag says which of the three integer fields is being resolved, so one parameter can have a
  // symbolic maximum and a literal minimum. With the flag set, an int field of 0x7FFFFF9B
  // (2147483547) becomes 2100000000 and 0x7FFFFFA1 becomes 0; without it both come back unchanged.
  if ((d->flags & flag) == 0) return stored;
  if (param_type(d) == PARAMTYPE_INT && stored >= 0x7FFFFF9B && stored <= 0x7FFFFFA0)
    return PARAM_INT_BIG;
  return 0;
}

// An unknown id and an id of another type both give null, so callers cannot tell the two apart.
const ParamDescriptor *find_typed(int id, int type) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr || param_type(d) != type) return nullptr;
  return d;
}

// A missing parameter reads as infinity, which dbl_check takes as no limit set, so the tuning rule
// then refuses nothing.
double current_dbl(ZLVENV *env, int id) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_DBL);
  return d != nullptr ? dbl_at(d, env) : PARAM_DBL_INFINITY;
}

// ---- int handlers ----

int int_info(const ParamDescriptor *d, ZLVENV *, void *def, void *min, void *max) {
  // Each output is optional. The resolved values are 64 bits wide and are narrowed here; the
  // symbolic 2100000000 still fits an int32_t.
  if (def) *static_cast<int32_t *>(def) = int32_t(zlvparams_resolve_idef(d));
  if (min) *static_cast<int32_t *>(min) = int32_t(zlvparams_resolve_imin(d));
  if (max) *static_cast<int32_t *>(max) = int32_t(zlvparams_resolve_imax(d));
  return 0;
}
int int_get(const ParamDescriptor *d, ZLVENV *env, void *out) {
  *static_cast<int32_t *>(out) = int_at(d, env);
  return 0;
}
// Takes 64 bits so that the int and the long handlers can share it. Both bounds are inclusive: for
// a range of 0 to 10, -1 gives 1014, 11 gives 1015, and 0 and 10 pass.
int int_check(const ParamDescriptor *d, int64_t v) {
  if (v < zlvparams_resolve_imin(d)) return ERR_TOOSMALL;
  if (v > zlvparams_resolve_imax(d)) return ERR_TOOBIG;
  return 0;
}
// The slot is written only after the check passes, so a refused value leaves the old one in place.
// Screen, seed and recording effects are not started here but in zlvparams_set_int.
int int_set(const ParamDescriptor *d, ZLVENV *env, const void *value) {
  int32_t v = *static_cast<const int32_t *>(value);
  int rc = int_check(d, v);
  if (rc == 0) int_at(d, env) = v;
  return rc;
}
// Writes the resolved default without a range check. Work that depends on the value is left to the
// caller, as zlvparams_reset_all does for screen and seed.
void int_reset(const ParamDescriptor *d, ZLVENV *env) { int_at(d, env) = int32_t(zlvparams_resolve_idef(d)); }
int int_set_min(const ParamDescriptor *d, ZLVENV *env) {
  int_at(d, env) = int32_t(zlvparams_resolve_imin(d));
  return 0;
}
int int_set_max(const ParamDescriptor *d, ZLVENV *env) {
  int_at(d, env) = int32_t(zlvparams_resolve_imax(d));
  return 0;
}
// Judges the value passed in, not the stored one; the environment is not used.
int int_is_default(const ParamDescriptor *d, ZLVENV *, const void *value) {
  return *static_cast<const int32_t *>(value) == int32_t(zlvparams_resolve_idef(d)) ? 1 : 0;
}
// The probe only decides whether to store; the value written is still validated by int_set. With
// default 0 and a current value of 5, a null probe leaves the 5 alone, while a probe pointing at 0
// lets the new value replace it.
int int_set_if_default(const ParamDescriptor *d, ZLVENV *env, const void *probe,
                       const void *value, int *changed) {
  int32_t cur = probe ? *static_cast<const int32_t *>(probe) : int_at(d, env);
  // Cleared before the first return, because 0 is returned both when the value was stored and when
  // it was skipped. Only this flag tells the two apart.
  if (changed) *changed = 0;
  if (!int_is_default(d, env, &cur)) return 0;
  int rc = int_set(d, env, value);
  if (rc == 0 && changed) *changed = 1;
  return rc;
}

// ---- long handlers ----

int long_info(const ParamDescriptor *d, ZLVENV *, void *def, void *min, void *max) {
  if (def) *static_cast<int64_t *>(def) = zlvparams_resolve_idef(d);
  if (min) *static_cast<int64_t *>(min) = zlvparams_resolve_imin(d);
  if (max) *static_cast<int64_t *>(max) = zlvparams_resolve_imax(d);
  return 0;
}
int long_get(const ParamDescriptor *d, ZLVENV *env, void *out) {
  *static_cast<int64_t *>(out) = long_at(d, env);
  return 0;
}
// Shares int_check with the int setter, so the bounds are inclusive here too and a refused value
// is not stored.
int long_set(const ParamDescriptor *d, ZLVENV *env, const void *value) {
  int64_t v = *static_cast<const int64_t *>(value);
  int rc = int_check(d, v);
  if (rc == 0) long_at(d, env) = v;
  return rc;
}
void long_reset(const ParamDescriptor *d, ZLVENV *env) { long_at(d, env) = zlvparams_resolve_idef(d); }
int long_set_min(const ParamDescriptor *d, ZLVENV *env) {
  long_at(d, env) = zlvparams_resolve_imin(d);
  return 0;
}
int long_set_max(const ParamDescriptor *d, ZLVENV *env) {
  long_at(d, env) = zlvparams_resolve_imax(d);
  return 0;
}
int long_is_default(const ParamDescriptor *d, ZLVENV *, const void *value) {
  return *static_cast<const int64_t *>(value) == zlvparams_resolve_idef(d) ? 1 : 0;
}
int long_set_if_default(const ParamDescriptor *d, ZLVENV *env, const void *probe,
                        const void *value, int *changed) {
  int64_t cur = probe ? *static_cast<const int64_t *>(probe) : long_at(d, env);
  if (changed) *changed = 0;
  if (!long_is_default(d, env, &cur)) return 0;
  int rc = long_set(d, env, value);
  if (rc == 0 && changed) *changed = 1;
  return rc;
}

// ---- double handlers ----

int dbl_info(const ParamDescriptor *d, ZLVENV *, void *def, void *min, void *max) {
  // Double limits have no symbolic codes, so the descriptor fields are used as they are, unlike in
  // the integer handlers.
  if (def) *static_cast<double *>(def) = d->ddef;
  if (min) *static_cast<double *>(min) = d->dmin;
  if (max) *static_cast<double *>(max) = d->dmax;
  return 0;
}
int dbl_get(const ParamDescriptor *d, ZLVENV *env, void *out) {
  *static_cast<double *>(out) = dbl_at(d, env);
  return 0;
}
// Range check and the tuning-limit rule. A parameter with minimum =
// maximum accepts any value; every other one refuses NaN, which no
// comparison would catch, as a bad argument: it is neither below nor above
// the range, and a stored NaN tolerance or limit would make every test the
// engines make with it fail silently.
int dbl_check(const ParamDescriptor *d, ZLVENV *env, double v) {
  if (d->dmin != d->dmax) {
    if (std::isnan(v)) return ERR_BADARGUMENT;
    if (v < d->dmin) return ERR_TOOSMALL;
    if (v > d->dmax) return ERR_TOOBIG;
  }
  // Only a limit below 1e75 can conflict; writing infinity passes this rule, which is how one
  // limit is released before the other is set. With 1112 at 100, setting 1139 to 50 gives 1807,
  // and it gets past this rule once 1112 is back at 1e75. A NaN let through above fails this
  // comparison and skips the rule.
  if (v < PARAM_DBL_INFINITY) {
    if (d->id == ID_TUNINGTILIM && current_dbl(env, ID_TUNINGDETTILIM) < PARAM_DBL_INFINITY)
      return ERR_INCOMPATIBLE;
    if (d->id == ID_TUNINGDETTILIM && current_dbl(env, ID_TUNINGTILIM) < PARAM_DBL_INFINITY)
      return ERR_INCOMPATIBLE;
  }
  return 0;
}
// The environment goes into the check because the verdict on one tuning limit depends on the
// stored value of the other.
int dbl_set(const ParamDescriptor *d, ZLVENV *env, const void *value) {
  double v = *static_cast<const double *>(value);
  int rc = dbl_check(d, env, v);
  if (rc == 0) dbl_at(d, env) = v;
  return rc;
}
void dbl_reset(const ParamDescriptor *d, ZLVENV *env) { dbl_at(d, env) = d->ddef; }
int dbl_set_min(const ParamDescriptor *d, ZLVENV *env) {
  dbl_at(d, env) = d->dmin;
  return 0;
}
int dbl_set_max(const ParamDescriptor *d, ZLVENV *env) {
  dbl_at(d, env) = d->dmax;
  return 0;
}
// Exact comparison without tolerance: a value that differs from the default in its last bit counts
// as changed, and NaN never equals the default.
int dbl_is_default(const ParamDescriptor *d, ZLVENV *, const void *value) {
  return *static_cast<const double *>(value) == d->ddef ? 1 : 0;
}
int dbl_set_if_default(const ParamDescriptor *d, ZLVENV *env, const void *probe,
                       const void *value, int *changed) {
  double cur = probe ? *static_cast<const double *>(probe) : dbl_at(d, env);
  if (changed) *changed = 0;
  if (!dbl_is_default(d, env, &cur)) return 0;
  int rc = dbl_set(d, env, value);
  if (rc == 0 && changed) *changed = 1;
  return rc;
}

// ---- string handlers ----

int str_info(const ParamDescriptor *d, ZLVENV *, void *def, void *, void *) {
  // Strings have no limits, so the last two outputs are ignored. No buffer size is passed: the
  // caller must provide room for the default text and its zero byte.
  if (def) std::strcpy(static_cast<char *>(def), d->sdef);
  return 0;
}
int str_get(const ParamDescriptor *d, ZLVENV *env, void *out) {
  // Copies without a size. The setter refuses texts of 512 characters or more, so a buffer of
  // PARAM_STR_SIZE bytes holds whatever it stored.
  std::strcpy(static_cast<char *>(out), str_at(d, env));
  return 0;
}

// Checks of a new text that store nothing, in this order: for the two
// encoding parameters that a converter opens, the length, the CPU-mask
// form. The converter is handed back through *opened when asked for, else
// closed; it is installed only once every check passed, so that a refused
// text never leaves a converter that its parameter does not name.
int str_check(const ParamDescriptor *d, ZLVENV *env, const char *text, UConverter **opened) {
  if (opened) *opened = nullptr;
  // A null text is checked as an empty one, the same reading that str_set uses.
  const char *t = text ? text : "";
  UConverter *conv = nullptr;
  // An encoding equal to the stored text opens nothing and leaves conv null, so setting the same
  // name again does not replace the converter in use. Since this step comes first, an overlong
  // name that no converter accepts gives 1003 and not 1026.
  if ((d->id == ID_FILEENCODING || d->id == ID_APIENCODING) && std::strcmp(t, str_at(d, env)) != 0) {
    if (zlvicu_open(t, &conv) != 0 || conv == nullptr) {
      zlvicu_close(conv);
      return ERR_BADARGUMENT;
    }
  }
  int rc = 0;
  // The slot holds 512 bytes including the zero byte, so 511 characters pass and 512 give 1026.
  // The mask form is tested only for a text that fits.
  if (std::strlen(t) >= PARAM_STR_SIZE)
    rc = ERR_STRTOOLONG;
  else if (d->id == ID_CPUMASK)
    rc = mt_check_binding(t);
  // The caller owns the converter only when the result is 0 and it passed a place for it; it must
  // then install or close it. On every other path it is closed here, so a pure check leaves
  // nothing open.
  if (rc != 0 || opened == nullptr)
    zlvicu_close(conv);
  else
    *opened = conv;
  return rc;
}

// Takes ownership of conv and closes the converter it replaces. The ASCII flag is recomputed in
// the same step because it describes the installed converter and would be wrong if the two were
// changed separately.
void install_api_converter(ZLVENV *env, UConverter *conv) {
  zlvicu_close(env->api_converter);
  env->api_converter = conv;
  env->api_ascii_compatible = zlvicu_is_ascii_compatible(conv);
}

int str_set(const ParamDescriptor *d, ZLVENV *env, const void *value) {
  const char *t = value ? static_cast<const char *>(value) : "";
  UConverter *conv = nullptr;
  // Only 1130 asks for the converter, because the environment keeps one for it. For 1129 the
  // opening serves as a test of the name, and the converter is closed inside str_check.
  int rc = str_check(d, env, t, d->id == ID_APIENCODING ? &conv : nullptr);
  if (rc != 0) return rc;
  // A null conv here means that the parameter is not 1130 or that its text did not change; the
  // installed converter then stays.
  if (conv != nullptr) install_api_converter(env, conv);
  char *dst = str_at(d, env);
  // The text may be the slot itself, for example one obtained through zlvparams_value_ptr, or
  // overlap it, so the copy is skipped or done with memmove. The added 1 carries the zero byte,
  // and str_check has already made sure that the length fits.
  if (dst != t) std::memmove(dst, t, std::strlen(t) + 1);
  return 0;
}
// Changes the text only. For 1130 the converter must be brought into line afterwards, which
// zlvparams_reset_all does once its loop is done.
void str_reset(const ParamDescriptor *d, ZLVENV *env) { std::strcpy(str_at(d, env), d->sdef); }
int str_is_default(const ParamDescriptor *d, ZLVENV *, const void *value) {
  // A null text never counts as the default, whatever sdef holds.
  if (value == nullptr) return 0;
  return std::strcmp(static_cast<const char *>(value), d->sdef) == 0 ? 1 : 0;
}
int str_set_if_default(const ParamDescriptor *d, ZLVENV *env, const void *probe,
                       const void *value, int *changed) {
  const char *cur = probe ? static_cast<const char *>(probe) : str_at(d, env);
  if (changed) *changed = 0;
  if (!str_is_default(d, env, cur)) return 0;
  int rc = str_set(d, env, value);
  if (rc == 0 && changed) *changed = 1;
  return rc;
}

// ---- side effects of the int setter ----

void apply_random_seed(ZLVENV *env, int32_t value) {
  // A negative seed is sign-extended, so -1 becomes 2^64 - 1. The state is set back to the seed as
  // well, so setting the same seed again restarts the sequence.
  env->rand_seed = uint64_t(int64_t(value));
  env->rand_state = env->rand_seed;
}

// Lookup of a public name in one index.
const ParamDescriptor *find_name(const char *name, bool hier) {
  // Binary search through an index whose entries are positions in the descriptor table, not ids.
  // The hier flag must choose the index and the compared name together, since each index is sorted
  // by its own name only. With 190 entries the first probe is position 94, and a name that sorts
  // before it continues in 0 to 93.
  int count = 0;
  const uint16_t *idx = zlvparams_name_index(hier ? 1 : 0, &count);
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    const ParamDescriptor *d = &zlvparams_descriptors[idx[mid]];
    int c = std::strcmp(name, hier ? d->hiername : d->name);
    if (c == 0) return d;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return nullptr;
}

// The walk shared by the changed-parameter lists.
int list_changed(ZLVENV *env, int *count, int *ids, int space, int *surplus, bool public_only) {
  // written counts the ids stored in the array, changed all that were found. They differ when the
  // array is too short or null.
  int written = 0;
  int changed = 0;
  for (const ParamDescriptor &d : zlvparams_descriptors) {
    if (d.id == ID_HIDDEN_1053) continue;
    // The public list leaves out internal parameters, which have no names, and fixed ones. The
    // other list reports both.
    if (public_only && (param_is_internal(&d) || zlvparams_is_fixed(env, d.id))) continue;
    int is_def = 1;
    switch (param_type(&d)) {
      // Compares with the same narrowed default that int_reset stores, so a parameter that was
      // just reset is never listed.
      case PARAMTYPE_INT: is_def = int_at(&d, env) == int32_t(zlvparams_resolve_idef(&d)); break;
      case PARAMTYPE_LONG: is_def = long_at(&d, env) == zlvparams_resolve_idef(&d); break;
      case PARAMTYPE_DBL: is_def = dbl_at(&d, env) == d.ddef; break;
      // Of the four value types only strings reach this branch.
      default: is_def = std::strcmp(str_at(&d, env), d.sdef) == 0; break;
    }
    if (is_def) continue;
    ++changed;
    // A full array does not end the walk; counting goes on so that the surplus covers all changed
    // parameters.
    if (ids != nullptr && written < space) ids[written++] = d.id;
  }
  if (count) *count = written;
  // With 5 changed parameters and space for 3, count is 3, surplus is -2 and the result is 1207. A
  // call with a null array and space 0 stores nothing and reports the needed size as a negative
  // surplus.
  int s = space - changed;
  if (surplus) *surplus = s;
  return s < 0 ? ERR_ARRAYTOOSHORT : 0;
}

}  // namespace

// The entries are matched by position and must follow the order of ParamHandlers. set_min and
// set_max have the same signature, so swapping them would still compile.
const ParamHandlers zlvparams_int_handlers = {int_info,    int_get,        int_set,
                                              int_reset,   int_set_min,    int_set_max,
                                              int_is_default, int_set_if_default};
const ParamHandlers zlvparams_long_handlers = {long_info,    long_get,        long_set,
                                               long_reset,   long_set_min,    long_set_max,
                                               long_is_default, long_set_if_default};
const ParamHandlers zlvparams_dbl_handlers = {dbl_info,    dbl_get,        dbl_set,
                                              dbl_reset,   dbl_set_min,    dbl_set_max,
                                              dbl_is_default, dbl_set_if_default};
// Strings have no smallest or largest value. The two null entries are tested in zlvparams_set_min
// and zlvparams_set_max before the call.
const ParamHandlers zlvparams_str_handlers = {str_info,  str_get, str_set, str_reset,
                                              nullptr,   nullptr, str_is_default,
                                              str_set_if_default};

// ---- table ----

size_t zlvparams_block_size(int block) {
  // Sizes cover the whole struct, including the callback slots around the values, because
  // descriptor positions count from the start of the struct.
  switch (block) {
    case 1: return sizeof(ParamBlock1);
    case 2: return sizeof(ParamBlock2);
    case 3: return sizeof(ParamBlock3);
    case 4: return sizeof(ParamBlock4);
    case 5: return sizeof(ParamBlock5);
    case 6: return sizeof(ParamBlock6);
    default: return 0;
  }
}

// Typed views are offered for blocks 1, 2 and 5, the ones that hold fields besides parameter
// values. The cast relies on the block having been allocated with the size of that struct.
ParamBlock1 *zlvparams_block1(ZLVENV *env) { return static_cast<ParamBlock1 *>(env->params1); }
ParamBlock2 *zlvparams_block2(ZLVENV *env) { return static_cast<ParamBlock2 *>(env->params2); }
ParamBlock5 *zlvparams_block5(ZLVENV *env) { return static_cast<ParamBlock5 *>(env->params5); }

const ParamDescriptor *zlvparams_table(int *count) {
  if (count) *count = PARAMS_COUNT;
  return zlvparams_descriptors.data();
}

const uint16_t *zlvparams_name_index(int hier, int *count) {
  // One count serves both indexes, since each lists the same public descriptors in a different
  // order.
  if (count) *count = PARAMS_PUBLIC_COUNT;
  return hier ? zlvparams_hier_name_index.data() : zlvparams_old_name_index.data();
}

// Compared, not subtracted: a parameter file may name any int as an id.
int zlvparams_compare_id(const void *key, const void *record) {
  const int a = static_cast<const ParamDescriptor *>(key)->id;
  const int b = static_cast<const ParamDescriptor *>(record)->id;
  // Yields -1, 0 or 1. Subtracting 1001 from an id of -2147483648 would overflow an int, while the
  // comparison gives -1.
  return (a > b) - (a < b);
}

const ParamDescriptor *zlvparams_find(int id) {
  // The search needs a record to compare with, and the comparator reads only the id, so the other
  // fields stay zero.
  ParamDescriptor key{};
  key.id = id;
  // The bounds are the first and last positions, both included. The search depends on the table
  // being in ascending id; an entry out of order could become unreachable.
  return static_cast<const ParamDescriptor *>(sort_bsearch(&key, zlvparams_descriptors.data(), 0,
                                                           PARAMS_COUNT - 1,
                                                           sizeof(ParamDescriptor),
                                                           zlvparams_compare_id));
}

// Each of the three functions pairs a field with its own flag. Code that needs a limit or default
// should come through here, because the raw field may hold a symbolic code.
int64_t zlvparams_resolve_imin(const ParamDescriptor *d) { return resolve(d, PARAMFLAG_SYM_MIN, d->imin); }
int64_t zlvparams_resolve_imax(const ParamDescriptor *d) { return resolve(d, PARAMFLAG_SYM_MAX, d->imax); }
int64_t zlvparams_resolve_idef(const ParamDescriptor *d) { return resolve(d, PARAMFLAG_SYM_DEF, d->idef); }

// The pointer leads straight into the block, so a write through it bypasses range checks,
// converter changes and the side effects of the setters. The caller must cast it to the type the
// catalogue gives.
void *zlvparams_value_ptr(ZLVENV *env, int id) {
  const ParamDescriptor *d = zlvparams_find(id);
  return d != nullptr ? value_at(d, env) : nullptr;
}

// ---- typed access ----

#define PARAMS_TYPED(type_code)                       \
  const ParamDescriptor *d = find_typed(id, type_code); \
  if (d == nullptr) return ERR_BADPARAM

int zlvparams_info_int(ZLVENV *env, int id, int32_t *def, int32_t *min, int32_t *max) {
  // The macro declares d and returns 1013 from the enclosing function when the id is unknown or of
  // another type, so d is not null in the lines after it.
  PARAMS_TYPED(PARAMTYPE_INT);
  return d->handlers->info(d, env, def, min, max);
}
int zlvparams_info_long(ZLVENV *env, int id, int64_t *def, int64_t *min, int64_t *max) {
  PARAMS_TYPED(PARAMTYPE_LONG);
  return d->handlers->info(d, env, def, min, max);
}
int zlvparams_info_dbl(ZLVENV *env, int id, double *def, double *min, double *max) {
  PARAMS_TYPED(PARAMTYPE_DBL);
  return d->handlers->info(d, env, def, min, max);
}
int zlvparams_info_str(ZLVENV *env, int id, char *buffer) {
  PARAMS_TYPED(PARAMTYPE_STR);
  // The buffer goes in the place of the default, the only output that strings have.
  return d->handlers->info(d, env, buffer, nullptr, nullptr);
}

// Unlike the info functions, the getters need a real output pointer, because the handlers write
// through it without a test.
int zlvparams_get_int(ZLVENV *env, int id, int32_t *value) {
  PARAMS_TYPED(PARAMTYPE_INT);
  return d->handlers->get(d, env, value);
}
int zlvparams_get_long(ZLVENV *env, int id, int64_t *value) {
  PARAMS_TYPED(PARAMTYPE_LONG);
  return d->handlers->get(d, env, value);
}
int zlvparams_get_dbl(ZLVENV *env, int id, double *value) {
  PARAMS_TYPED(PARAMTYPE_DBL);
  return d->handlers->get(d, env, value);
}
int zlvparams_get_str(ZLVENV *env, int id, char *buffer) {
  PARAMS_TYPED(PARAMTYPE_STR);
  return d->handlers->get(d, env, buffer);
}

int32_t zlvparams_int_or(ZLVENV *env, int id, int32_t fallback) {
  int32_t v = fallback;
  // The environment is tested first because the getter reads through it. A failed lookup also ends
  // in the fallback.
  return env != nullptr && zlvparams_get_int(env, id, &v) == 0 ? v : fallback;
}
int64_t zlvparams_long_or(ZLVENV *env, int id, int64_t fallback) {
  int64_t v = fallback;
  return env != nullptr && zlvparams_get_long(env, id, &v) == 0 ? v : fallback;
}
double zlvparams_dbl_or(ZLVENV *env, int id, double fallback) {
  double v = fallback;
  return env != nullptr && zlvparams_get_dbl(env, id, &v) == 0 ? v : fallback;
}
int64_t zlvparams_count_or(ZLVENV *env, int id, int64_t fallback) {
  if (env == nullptr) return fallback;
  int64_t v = 0;
  // The typed getter doubles as a type test: for an int parameter it fails without touching v, and
  // the int getter is tried next. Its result is widened to 64 bits.
  if (zlvparams_get_long(env, id, &v) == 0) return v;
  int32_t i = 0;
  if (zlvparams_get_int(env, id, &i) == 0) return i;
  return fallback;
}

int zlvparams_set_int(ZLVENV *env, int id, int32_t value) {
  PARAMS_TYPED(PARAMTYPE_INT);
  // Read before the store, since the recording case may have to put it back.
  const int32_t old = int_at(d, env);
  // Validation and storing come first, so a refused value causes no side effects.
  int rc = d->handlers->set(d, env, &value);
  if (rc != 0) return rc;
  // The effects follow each successful set, even when the value did not change; setting the same
  // seed again therefore restarts the random state.
  switch (id) {
    case ID_SCRIND: zlvparams_apply_screen(env, value); break;
    case ID_RECORD:
      // Switching to the recording table set either succeeds as a whole
      // or leaves the environment, and this parameter, as they were: a
      // recording table set without its database, or a value that claims
      // a recording that does not run, would be a broken environment.
      if (value != 0 && !env_is_recording(env)) {
        rc = env_set_recording(env);
        if (rc != 0) int_at(d, env) = old;
      }
      break;
    case ID_RANDOMSEED: apply_random_seed(env, value); break;
    default: break;
  }
  return rc;
}
int zlvparams_set_long(ZLVENV *env, int id, int64_t value) {
  PARAMS_TYPED(PARAMTYPE_LONG);
  return d->handlers->set(d, env, &value);
}
int zlvparams_set_dbl(ZLVENV *env, int id, double value) {
  PARAMS_TYPED(PARAMTYPE_DBL);
  return d->handlers->set(d, env, &value);
}
int zlvparams_set_str(ZLVENV *env, int id, const char *text) {
  PARAMS_TYPED(PARAMTYPE_STR);
  if (id == ID_CPUMASK) {
    // The text of 1144 must pass this check before the handler sees it, so its error comes ahead
    // of the length and mask-form errors. zlvparams_check_str repeats the step to reach the same
    // verdict.
    int rc = zlvtext_check_name(text);
    if (rc != 0) return rc;
  }
  return d->handlers->set(d, env, text);
}

int zlvparams_check_int(ZLVENV *, int id, int32_t value) {
  PARAMS_TYPED(PARAMTYPE_INT);
  // Calls the same check as the setter, so the range verdicts of the two cannot drift apart. The
  // descriptor alone decides, and the environment is not used.
  return int_check(d, value);
}
int zlvparams_check_long(ZLVENV *, int id, int64_t value) {
  PARAMS_TYPED(PARAMTYPE_LONG);
  return int_check(d, value);
}
int zlvparams_check_dbl(ZLVENV *env, int id, double value) {
  PARAMS_TYPED(PARAMTYPE_DBL);
  // Needs the environment, because a finite tuning limit is refused or accepted according to the
  // other one stored there.
  return dbl_check(d, env, value);
}
int zlvparams_check_str(ZLVENV *env, int id, const char *text) {
  PARAMS_TYPED(PARAMTYPE_STR);
  if (id == ID_CPUMASK) {
    int rc = zlvtext_check_name(text);
    if (rc != 0) return rc;
  }
  // The null output makes str_check close any converter it opened, so the installed one is not
  // affected.
  return str_check(d, env, text, nullptr);
}

int zlvparams_is_default_int(ZLVENV *env, int id, int32_t value) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_INT);
  return d ? d->handlers->is_default(d, env, &value) : 0;
}
int zlvparams_is_default_long(ZLVENV *env, int id, int64_t value) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_LONG);
  return d ? d->handlers->is_default(d, env, &value) : 0;
}
int zlvparams_is_default_dbl(ZLVENV *env, int id, double value) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_DBL);
  return d ? d->handlers->is_default(d, env, &value) : 0;
}
int zlvparams_is_default_str(ZLVENV *env, int id, const char *text) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_STR);
  return d ? d->handlers->is_default(d, env, text) : 0;
}

int zlvparams_set_int_if_default(ZLVENV *env, int id, const int32_t *probe, int32_t value,
                                 int *changed) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_INT);
  // The probe is a pointer so that no probe can be told from a probed 0. An unknown id or one of
  // another type gives 0 here, not 1013, and *changed is then not written.
  return d ? d->handlers->set_if_default(d, env, probe, &value, changed) : 0;
}
int zlvparams_set_long_if_default(ZLVENV *env, int id, const int64_t *probe, int64_t value,
                                  int *changed) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_LONG);
  return d ? d->handlers->set_if_default(d, env, probe, &value, changed) : 0;
}
int zlvparams_set_dbl_if_default(ZLVENV *env, int id, const double *probe, double value,
                                 int *changed) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_DBL);
  return d ? d->handlers->set_if_default(d, env, probe, &value, changed) : 0;
}
int zlvparams_set_str_if_default(ZLVENV *env, int id, const char *probe, const char *value,
                                 int *changed) {
  const ParamDescriptor *d = find_typed(id, PARAMTYPE_STR);
  return d ? d->handlers->set_if_default(d, env, probe, value, changed) : 0;
}

int zlvparams_set_min(ZLVENV *env, int id) {
  const ParamDescriptor *d = zlvparams_find(id);
  // Accepts every numeric type, so the lookup does not filter by type. A string parameter has no
  // such handler and gets the same 1013 as an unknown id.
  if (d == nullptr || d->handlers->set_min == nullptr) return ERR_BADPARAM;
  return d->handlers->set_min(d, env);
}
int zlvparams_set_max(ZLVENV *env, int id) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr || d->handlers->set_max == nullptr) return ERR_BADPARAM;
  return d->handlers->set_max(d, env);
}

int zlvparams_gettype(ZLVENV *, int id, int *type) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr) return ERR_BADPARAM;
  // The output is optional, so a call with a null pointer can simply test whether an id exists.
  if (type) *type = param_type(d);
  return 0;
}

int zlvparams_getparamname(ZLVENV *, int id, char *buffer) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr) return ERR_BADPARAM;
  // An internal parameter has no name and gives an empty text with result 0; only an unknown id
  // gives 1013. No size is passed, so the buffer must have room for the longest name.
  if (buffer) std::strcpy(buffer, d->name ? d->name : "");
  return 0;
}

int zlvparams_getparamhiername(ZLVENV *, int id, char *buffer) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr) return ERR_BADPARAM;
  if (buffer) std::strcpy(buffer, d->hiername ? d->hiername : "");
  return 0;
}

int zlvparams_getparamnum(ZLVENV *, const char *name, int *id) {
  if (name == nullptr) return ERR_BADPARAMNAME;
  // The first nine characters choose the index. Old-style names start with ZLV_PARAM_ and differ
  // from the hierarchical prefix at the fourth character, so neither kind is searched in the wrong
  // index. The comparison is case-sensitive.
  bool hier = std::strncmp(name, "ZLVPARAM_", 9) == 0;
  const ParamDescriptor *d = find_name(name, hier);
  if (d == nullptr || param_is_internal(d)) return ERR_BADPARAMNAME;
  if (id) *id = d->id;
  return 0;
}

int zlvparams_is_hidden(int id, int *flag) {
  const ParamDescriptor *d = zlvparams_find(id);
  if (d == nullptr) return ERR_BADPARAM;
  if (flag) *flag = param_is_internal(d) ? 1 : 0;
  return 0;
}

// Names the ten parameters that a partial reset keeps, among them the screen switch 1035, the seed
// 1124 and the tuning limits 1112 and 1139. A full reset does not consult it.
int zlvparams_is_kept_on_reset(int id) {
  switch (id) {
    case 1035: case 1039: case 1110: case 1111: case 1112:
    case 1113: case 1119: case 1124: case 1127: case 1139:
      return 1;
    default:
      return 0;
  }
}

void zlvparams_apply_screen(ZLVENV *env, int32_t value) {
  ZLVCHNL *chans[3] = {env->chnl_results, env->chnl_warning, env->chnl_error};
  for (ZLVCHNL *c : chans) {
    // A channel that is not set is skipped, so the remaining ones still follow the value.
    if (c == nullptr) continue;
    if (value != 0)
      message_screen_on(c);
    else
      message_screen_off(c);
  }
}

int zlvparams_reopen_api_converter(ZLVENV *env) {
  const ParamDescriptor *d = find_typed(ID_APIENCODING, PARAMTYPE_STR);
  UConverter *conv = nullptr;
  // Opens from the stored text without comparing it. str_set could not do this job: given the
  // slot's own text it finds no change and opens nothing. The new converter is opened before the
  // old one is closed, so a failure leaves the old one in use.
  if (zlvicu_open(str_at(d, env), &conv) != 0 || conv == nullptr) {
    zlvicu_close(conv);
    return ERR_BADARGUMENT;
  }
  install_api_converter(env, conv);
  return 0;
}

void zlvparams_reset_all(ZLVENV *env, int all) {
  const ParamDescriptor *api = find_typed(ID_APIENCODING, PARAMTYPE_STR);
  char old_api[PARAM_STR_SIZE];
  // Copied before the loop, because the reset of 1130 overwrites the slot and the comparison
  // afterwards needs the earlier text.
  std::strcpy(old_api, str_at(api, env));
  for (const ParamDescriptor &d : zlvparams_descriptors) {
    if (!all && zlvparams_is_kept_on_reset(d.id)) continue;
    // Tested whatever the value of all, so even a full reset leaves fixed parameters alone.
    if (zlvparams_is_fixed(env, d.id)) continue;
    d.handlers->reset(&d, env);
  }
  // The API converter follows its encoding text, so that conversions never
  // use another encoding than the parameter reads; a fresh environment's
  // blocks hold no text yet and its converter was opened for the default.
  if (old_api[0] != 0 && std::strcmp(old_api, str_at(api, env)) != 0)
    zlvparams_reopen_api_converter(env);
  int32_t screen = 0, seed = 0;
  // The reset handlers only store values, so screen and seed effects are applied here from what
  // the blocks now hold. This also happens when the two were kept, so a partial reset restarts the
  // random state from the unchanged seed.
  zlvparams_get_int(env, ID_SCRIND, &screen);
  zlvparams_get_int(env, ID_RANDOMSEED, &seed);
  zlvparams_apply_screen(env, screen);
  apply_random_seed(env, seed);
}

int zlvparams_getchgparam(ZLVENV *env, int *count, int *ids, int space, int *surplus) {
  // For callers that show or save public settings: internal and fixed parameters are left out.
  return list_changed(env, count, ids, space, surplus, true);
}

int zlvparams_list_nondefault(ZLVENV *env, int *count, int *ids, int space, int *surplus) {
  // Includes internal and fixed parameters; 1053 is still left out.
  return list_changed(env, count, ids, space, surplus, false);
}

int zlvparams_is_fixed(ZLVENV *env, int id) {
  // A plain scan, since the list is kept in the order of fixing. Resets and the public changed
  // list call it for one descriptor after another, so their cost grows with the number of fixed
  // ids.
  for (int32_t i = 0; i < env->fixed_count; ++i) {
    if (env->fixed_ids[i] == id) return 1;
  }
  return 0;
}

int zlvparams_fixparam(ZLVENV *env, int id) {
  if (env->fixed_count == env->fixed_capacity) {
    // Capacity goes 8, 16, 32 and so on, so the array is seldom moved.
    int32_t cap = env->fixed_capacity > 0 ? env->fixed_capacity * 2 : 8;
    int32_t *grown = env->fixed_ids == nullptr
                         ? static_cast<int32_t *>(zlvsys_malloc(env->allocator, sizeof(int32_t) * size_t(cap)))
                         : static_cast<int32_t *>(zlvsys_realloc(env->allocator, env->fixed_ids,
                                                                  sizeof(int32_t) * size_t(cap)));
    // The environment is updated only after this test, so on failure pointer, capacity and count
    // still describe the old array.
    if (grown == nullptr) return ERR_NOMEMORY;
    env->fixed_ids = grown;
    env->fixed_capacity = cap;
  }
  // The id is appended without looking for it first. Fixing one twice uses two entries but does
  // not change the answer of zlvparams_is_fixed.
  env->fixed_ids[env->fixed_count++] = id;
  return 0;
}

ScopedParams::ScopedParams(ZLVENV *env, std::initializer_list<int> ids) : env_(env) {
  for (int id : ids) {
    const ParamDescriptor *d = zlvparams_find(id);
    // An unknown id is passed over, and so is every id after twelve saved entries. A list must
    // stay within kCapacity for all of its parameters to be restored.
    if (d == nullptr || count_ == kCapacity) continue;
    Saved s{id, param_type(d), 0, 0.0};
    // Starts as a failure so that a string parameter, which matches none of the branches below, is
    // not saved.
    int st = 1013;
    if (s.type == PARAMTYPE_INT) {
      int32_t v = 0;
      st = zlvparams_get_int(env, id, &v);
      // Ints are widened into the 64-bit field, so saved_int can serve int and long parameters
      // alike.
      s.i = v;
    } else if (s.type == PARAMTYPE_LONG) {
      st = zlvparams_get_long(env, id, &s.i);
    } else if (s.type == PARAMTYPE_DBL) {
      st = zlvparams_get_dbl(env, id, &s.d);
    }
    if (st == 0) saved_[count_++] = s;
  }
}

ScopedParams::~ScopedParams() {
  // Values go back through the public setters, so range checks and side effects run again;
  // restoring 1124 restarts the random state from the saved seed.
  for (int k = 0; k < count_; ++k) {
    const Saved &s = saved_[k];
    // The narrowing loses nothing, since the value came from an int32_t.
    if (s.type == PARAMTYPE_INT) zlvparams_set_int(env_, s.id, int32_t(s.i));
    else if (s.type == PARAMTYPE_LONG) zlvparams_set_long(env_, s.id, s.i);
    else zlvparams_set_dbl(env_, s.id, s.d);
  }
}

int64_t ScopedParams::saved_int(int id, int64_t fallback) const {
  // Answers with the value from the time the guard was built, not the current one, so code inside
  // the scope can still read the caller's setting. A listed double parameter gives the fallback.
  for (int k = 0; k < count_; ++k)
    if (saved_[k].id == id && saved_[k].type != PARAMTYPE_DBL) return saved_[k].i;
  return fallback;
}

double ScopedParams::saved_dbl(int id, double fallback) const {
  for (int k = 0; k < count_; ++k)
    if (saved_[k].id == id && saved_[k].type == PARAMTYPE_DBL) return saved_[k].d;
  return fallback;
}
