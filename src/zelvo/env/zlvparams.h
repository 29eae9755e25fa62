// The parameter table: one constant descriptor per parameter, the two name
// indexes, the typed value handlers and the typed access functions every
// subsystem uses to read, validate, write, reset and list the parameters of
// an environment. The values live in the environment's six parameter blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "zelvo.h"

// Value types (the low four bits of a descriptor's flags).
constexpr int PARAMTYPE_INT = 1;
constexpr int PARAMTYPE_DBL = 2;
constexpr int PARAMTYPE_STR = 3;
constexpr int PARAMTYPE_LONG = 4;

// Descriptor flags above the type.
constexpr uint32_t PARAMFLAG_TYPE_MASK = 0x0F;
constexpr uint32_t PARAMFLAG_INTERNAL = 0x10;  // no public names
constexpr uint32_t PARAMFLAG_SYM_MIN = 0x20;   // minimum is a symbolic code
constexpr uint32_t PARAMFLAG_SYM_MAX = 0x40;   // maximum is a symbolic code
constexpr uint32_t PARAMFLAG_SYM_DEF = 0x80;   // default is a symbolic code

// Table sizes.
constexpr int PARAMS_COUNT = 425;
constexpr int PARAMS_PUBLIC_COUNT = 190;
constexpr int PARAMS_ID_MIN = 1001;
constexpr int PARAMS_ID_MAX = 5999;

// A string value: at most 511 characters and the terminating zero byte.
constexpr size_t PARAM_STR_SIZE = 512;

// Largest limit values the library uses.
constexpr int32_t PARAM_INT_BIG = 2100000000;
constexpr int64_t PARAM_LONG_BIG = 9223372036800000000LL;
constexpr double PARAM_DBL_INFINITY = 1e75;

// ---- Parameter blocks ---------------------------------------------------
//
// Besides the parameter values, the blocks carry a few fields that are not
// parameters but travel with the settings whenever an environment's blocks
// are copied (child environments, snapshots): the legacy callback slots and
// the stop-flag slots. The callback module owns their meaning; the table
// only reserves them. A function is stored as an untyped word and
// converted back to its own type by the code that calls it.

struct ParamCallbackSlot {
  void *func;
  void *handle;
};

// Four words, laid out like the callback module's closure: the function the
// engine calls, the argument passed to it, the plain-index user function
// and the plain-index user handle.
struct ParamCallbackClosure {
  void *func;
  void *arg;
  void *user_func;
  void *user_handle;
};

// Value storage of one block. Positions of the values are byte offsets
// from the start of the block (descriptor field `position`).
template <int NI, int NL, int ND, int NS>
struct ParamValues {
  int64_t longs[NL > 0 ? NL : 1];
  double dbls[ND > 0 ? ND : 1];
  int32_t ints[NI > 0 ? NI : 1];
  char strs[NS > 0 ? NS : 1][PARAM_STR_SIZE];
};

// Block 1: general, LP and simplex (111 int, 8 long, 23 double, 7 string).
struct ParamBlock1 {
  // Stop flags polled by the termination check, in poll order: the flag of
  // ZLVEsetpyterminate, the user's flag of ZLVsetterminate, the MIP
  // search's internal flag.
  volatile int *stop_flag[3];
  ParamCallbackSlot lp_callback;
  ParamCallbackSlot prof_callback;
  ParamCallbackSlot tuning_callback;
  ParamCallbackSlot modelasst_func;
  ParamValues<111, 8, 23, 7> v;
  // Name of the environment's call-recording database; empty when none
  // was made. No parameter: resets leave it, block copies carry it.
  char record_path[512];
};

// Block 2: MIP (133 int, 27 long, 42 double, 2 string). The legacy MIP
// callback registrations sit behind the parameter values (the callback
// module calls them the LegacyMipCallbackTable): the informational slots,
// the seven search-callback slots, the delete-node and node closures.
struct ParamBlock2 {
  ParamValues<133, 27, 42, 2> v;
  ParamCallbackSlot info_callback;
  ParamCallbackSlot mip_callback;
  ParamCallbackSlot branch_callback;
  ParamCallbackSlot branchnosoln_callback;
  ParamCallbackSlot lazyconstraint_callback;
  ParamCallbackSlot usercut_callback;
  ParamCallbackSlot heuristic_callback;
  ParamCallbackSlot incumbent_callback;
  ParamCallbackSlot solve_callback;
  ParamCallbackSlot mipdriver_hook;
  ParamCallbackClosure deletenode_callback;
  ParamCallbackClosure node_callback;
};

// Block 3: barrier (20 int, 4 long, 13 double).
struct ParamBlock3 {
  ParamValues<20, 4, 13, 0> v;
};

// Block 4: quadratic programs (7 int, 2 long, 2 double, 1 string).
struct ParamBlock4 {
  ParamValues<7, 2, 2, 1> v;
};

// Block 5: network (2 int, 1 long, 2 double).
struct ParamBlock5 {
  ParamCallbackSlot net_callback;
  ParamValues<2, 1, 2, 0> v;
};

// Block 6: Benders (9 int, 5 long, 4 double).
struct ParamBlock6 {
  ParamValues<9, 5, 4, 0> v;
};

// Byte size of block 1..6 (0 for any other number); the environment
// allocates each block zero-filled with this size.
size_t zlvparams_block_size(int block);

// The blocks of an environment, typed.
ParamBlock1 *zlvparams_block1(ZLVENV *env);
ParamBlock2 *zlvparams_block2(ZLVENV *env);
ParamBlock5 *zlvparams_block5(ZLVENV *env);

// ---- Descriptors --------------------------------------------------------

struct ParamDescriptor;

// One table per value type, eight operations in this order. Values travel
// through untyped pointers to the type's storage (int32_t, int64_t,
// double, or a text for strings). The string table leaves set_min and
// set_max empty.
struct ParamHandlers {
  int (*info)(const ParamDescriptor *d, ZLVENV *env, void *def, void *min, void *max);
  int (*get)(const ParamDescriptor *d, ZLVENV *env, void *out);
  int (*set)(const ParamDescriptor *d, ZLVENV *env, const void *value);
  void (*reset)(const ParamDescriptor *d, ZLVENV *env);
  int (*set_min)(const ParamDescriptor *d, ZLVENV *env);
  int (*set_max)(const ParamDescriptor *d, ZLVENV *env);
  int (*is_default)(const ParamDescriptor *d, ZLVENV *env, const void *value);
  int (*set_if_default)(const ParamDescriptor *d, ZLVENV *env, const void *probe,
                        const void *value, int *changed);
};

struct ParamDescriptor {
  int32_t id;
  uint32_t flags;
  uint8_t block;      // 1..6
  uint32_t position;  // byte offset of the value inside the block
  const char *name;   // old-style name (ZLV_PARAM_...), null when internal
  const char *hiername;  // hierarchical name (ZLVPARAM_...), null when internal
  const ParamHandlers *handlers;
  // Limits and default by type: int and long parameters use the integer
  // fields, double parameters the double fields, strings only the text.
  int64_t imin, imax, idef;
  double dmin, dmax, ddef;
  const char *sdef;
};

inline int param_type(const ParamDescriptor *d) { return int(d->flags & PARAMFLAG_TYPE_MASK); }
inline bool param_is_internal(const ParamDescriptor *d) { return (d->flags & PARAMFLAG_INTERNAL) != 0; }

// The 425 descriptors in ascending id.
const ParamDescriptor *zlvparams_table(int *count);
// Positions in the table of the 190 public descriptors sorted by old-style
// name (hier 0) or by hierarchical name (hier 1), in strcmp order.
const uint16_t *zlvparams_name_index(int hier, int *count);
// Binary search by id; null when the id is not in the table.
const ParamDescriptor *zlvparams_find(int id);
// Comparator of the descriptor table: key id minus record id.
int zlvparams_compare_id(const void *key, const void *record);

// Resolved limits and default (symbolic codes applied).
int64_t zlvparams_resolve_imin(const ParamDescriptor *d);
int64_t zlvparams_resolve_imax(const ParamDescriptor *d);
int64_t zlvparams_resolve_idef(const ParamDescriptor *d);

// Address of a parameter's value in the environment's blocks, for engines
// that read a value in a loop; null for an unknown id.
void *zlvparams_value_ptr(ZLVENV *env, int id);

// ---- Typed access -------------------------------------------------------
// All return 0 or an error code; an unknown id or one of another type
// gives 1013.

int zlvparams_info_int(ZLVENV *env, int id, int32_t *def, int32_t *min, int32_t *max);
int zlvparams_info_long(ZLVENV *env, int id, int64_t *def, int64_t *min, int64_t *max);
int zlvparams_info_dbl(ZLVENV *env, int id, double *def, double *min, double *max);
int zlvparams_info_str(ZLVENV *env, int id, char *buffer);

int zlvparams_get_int(ZLVENV *env, int id, int32_t *value);
int zlvparams_get_long(ZLVENV *env, int id, int64_t *value);
int zlvparams_get_dbl(ZLVENV *env, int id, double *value);
int zlvparams_get_str(ZLVENV *env, int id, char *buffer);
// The value, or the fallback without an environment or for an id that is
// not a parameter of that type.
int32_t zlvparams_int_or(ZLVENV *env, int id, int32_t fallback);
int64_t zlvparams_long_or(ZLVENV *env, int id, int64_t fallback);
double zlvparams_dbl_or(ZLVENV *env, int id, double fallback);
// A count parameter, whether stored as int or long; the fallback without an
// environment or for an id that is neither.
int64_t zlvparams_count_or(ZLVENV *env, int id, int64_t fallback);

int zlvparams_set_int(ZLVENV *env, int id, int32_t value);
int zlvparams_set_long(ZLVENV *env, int id, int64_t value);
int zlvparams_set_dbl(ZLVENV *env, int id, double value);
int zlvparams_set_str(ZLVENV *env, int id, const char *text);

// Validation without storing and without side effects: the result the
// setter would give for the value (the string check includes opening a
// converter for 1129 and 1130 and closing it again).
int zlvparams_check_int(ZLVENV *env, int id, int32_t value);
int zlvparams_check_long(ZLVENV *env, int id, int64_t value);
int zlvparams_check_dbl(ZLVENV *env, int id, double value);
int zlvparams_check_str(ZLVENV *env, int id, const char *text);

// 1 when the value equals the default, else 0 (also for an unknown id).
int zlvparams_is_default_int(ZLVENV *env, int id, int32_t value);
int zlvparams_is_default_long(ZLVENV *env, int id, int64_t value);
int zlvparams_is_default_dbl(ZLVENV *env, int id, double value);
int zlvparams_is_default_str(ZLVENV *env, int id, const char *text);

// Store the new value (validated as by the setter, without the side
// effects of zlvparams_set_int) only when the probed value, or the current
// value when probe is null, equals the default.
int zlvparams_set_int_if_default(ZLVENV *env, int id, const int32_t *probe, int32_t value,
                                 int *changed);
int zlvparams_set_long_if_default(ZLVENV *env, int id, const int64_t *probe, int64_t value,
                                  int *changed);
int zlvparams_set_dbl_if_default(ZLVENV *env, int id, const double *probe, double value,
                                 int *changed);
int zlvparams_set_str_if_default(ZLVENV *env, int id, const char *probe, const char *value,
                                 int *changed);

int zlvparams_set_min(ZLVENV *env, int id);
int zlvparams_set_max(ZLVENV *env, int id);

int zlvparams_gettype(ZLVENV *env, int id, int *type);
int zlvparams_getparamname(ZLVENV *env, int id, char *buffer);
int zlvparams_getparamhiername(ZLVENV *env, int id, char *buffer);
int zlvparams_getparamnum(ZLVENV *env, const char *name, int *id);
int zlvparams_is_hidden(int id, int *flag);
int zlvparams_is_kept_on_reset(int id);

// Resets every parameter to its default (all = 0 keeps the ten parameters
// of a partial reset); fixed parameters are always kept.
void zlvparams_reset_all(ZLVENV *env, int all);

int zlvparams_getchgparam(ZLVENV *env, int *count, int *ids, int space, int *surplus);
int zlvparams_list_nondefault(ZLVENV *env, int *count, int *ids, int space, int *surplus);

int zlvparams_is_fixed(ZLVENV *env, int id);
int zlvparams_fixparam(ZLVENV *env, int id);

// Opens a converter for the current API-encoding text (1130) and installs
// it as the environment's API converter; the old one is closed. 1003 when
// no converter opens (the old one is kept). Whoever overwrites the value
// of 1130 without its setter (a restore of saved blocks) calls this when
// the text changed.
int zlvparams_reopen_api_converter(ZLVENV *env);

// Applies a screen-output value to the results, warning and error channels
// (attach when nonzero, detach when zero).
void zlvparams_apply_screen(ZLVENV *env, int32_t value);

// Saves the listed numeric parameters (int, long or double, by their
// catalogue type) and writes them back, in the order listed, when it goes
// out of scope: the guard of a call that changes them for its duration.
class ScopedParams {
 public:
  ScopedParams(ZLVENV *env, std::initializer_list<int> ids);
  ~ScopedParams();
  ScopedParams(const ScopedParams &) = delete;
  ScopedParams &operator=(const ScopedParams &) = delete;
  // The value a listed int or long parameter had (fallback for another).
  int64_t saved_int(int id, int64_t fallback) const;
  // The value a listed double parameter had (fallback for another).
  double saved_dbl(int id, double fallback) const;

 private:
  struct Saved {
    int id, type;
    int64_t i;
    double d;
  };
  static constexpr int kCapacity = 12;
  ZLVENV *env_;
  Saved saved_[kCapacity];
  int count_ = 0;
};

// While alive, a problem copy is loaded exactly as given: the storage-growth
// parameters (1046, 1047, 1048) at 0 and, with scaling_off, ZLV_PARAM_SCAIND
// at -1. The caller's values come back when the guard goes.
class ExactCopyParams {
 public:
  ExactCopyParams(ZLVENV *env, bool scaling_off)
      : env_(env), scaling_off_(scaling_off),
        scaind_(zlvparams_int_or(env, ZLV_PARAM_SCAIND, 0)),
        p1046_(zlvparams_int_or(env, 1046, 0)), p1047_(zlvparams_int_or(env, 1047, 0)),
        p1048_(zlvparams_long_or(env, 1048, 0)) {
    if (scaling_off_) zlvparams_set_int(env_, ZLV_PARAM_SCAIND, -1);
    zlvparams_set_int(env_, 1046, 0);
    zlvparams_set_int(env_, 1047, 0);
    zlvparams_set_long(env_, 1048, 0);
  }
  ~ExactCopyParams() {
    if (scaling_off_) zlvparams_set_int(env_, ZLV_PARAM_SCAIND, scaind_);
    zlvparams_set_int(env_, 1046, p1046_);
    zlvparams_set_int(env_, 1047, p1047_);
    zlvparams_set_long(env_, 1048, p1048_);
  }
  ExactCopyParams(const ExactCopyParams &) = delete;
  ExactCopyParams &operator=(const ExactCopyParams &) = delete;

 private:
  ZLVENV *env_;
  bool scaling_off_;
  int32_t scaind_, p1046_, p1047_;
  int64_t p1048_;
};
