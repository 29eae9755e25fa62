// Default bodies of the environment, channel and message operations, and
// the exports of this family that do not dispatch, among them every export
// that opens a top-level environment.
#include <cstddef>
#include <cstdint>

#include "zelvo/api/apiframe.h"
#include "zelvo/api/apitables.h"
#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/somain.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/par.h"
#include "zelvo/runtime/serializer.h"
#include "zelvo/runtime/zeit.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"

// Writes the text of an error code to the environment's error channel
// through its table set; nothing when the tables lack an operation.
void api_report_error(ZLVENV *handle, int code) {
  // The error text is a side effect, so each missing piece ends the call quietly instead of
  // raising a further error. The operations are taken from the handle's tables, not called as the
  // default bodies below, so a replaced operation is the one that runs.
  if (handle == nullptr || handle->tables == nullptr) return;
  const ApiTable_base_0 *base = handle->tables->base0;
  if (base == nullptr || base->geterrorstring == nullptr || base->getchannels == nullptr ||
      base->msgstr == nullptr)
    return;
  // geterrorstring is given no buffer size, so each text with its terminator must fit in these
  // 1024 bytes.
  char line[1024];
  // A code without a text writes nothing. The default body returns null for 0 or 100000, for
  // example, since it takes codes from 1 to 99999.
  if (base->geterrorstring(handle, code, line) == nullptr) return;
  ZLVCHNL *error = nullptr;
  // Only the error channel is wanted, so the other three outputs are null. This relies on
  // getchannels accepting null outputs.
  if (base->getchannels(handle, nullptr, nullptr, &error, nullptr) != 0 || error == nullptr)
    return;
  base->msgstr(handle, error, line);
}

int api_closeZELVO(ZLVENVptr *envp) {
  // The caller's handle is cleared before the close in every case; a
  // refused close (from inside a callback) leaves the environment to the
  // code that runs the callback, which still holds it.
  if (envp == nullptr) return 0;
  // The inner environment must be found before the caller's handle is cleared, since the handle is
  // the only way to it here.
  ZLVENV *inner = api_inner_env(*envp);
  *envp = nullptr;
  // A null envp is a success with nothing to do, but an envp whose handle leads to no environment
  // is 1002.
  if (inner == nullptr) return 1002;
  // The refusal applies only to an environment that is its own self and has params1 set; others go
  // straight to env_close.
  if (inner->self == inner && inner->params1 != nullptr && api_env_optimising(inner)) return 1804;
  // env_close gets the address of the local pointer, so whatever it stores there does not reach
  // the caller, whose handle is already null.
  int status = env_close(&inner);
  // Internal statuses can be negative while callers get positive codes: -5 is returned as 5, and 0
  // stays 0.
  return status < 0 ? -status : status;
}

// The text comes straight from the environment and is not copied for the caller. A failed entry
// gives null, as there is no status to return.
const char *api_version(ZLVCENVptr handle) {
  ApiFrame f(handle, "ZLVversion", API_SILENT);
  if (f.enter() != 0) return nullptr;
  return f.env()->version_text;
}

// The handle is ignored, so the version number can be had before an environment is open or with a
// null handle.
int api_versionnumber(ZLVCENVptr, int *version) {
  if (version == nullptr) return 1004;
  return env_versionnumber(nullptr, version);
}

// An environment is not needed to get a text. With a null result from api_inner_env only the UTF-8
// check is skipped and the text is returned as it is.
char *api_geterrorstring(ZLVCENVptr handle, int code, char *buffer) {
  if (code < 1 || code > 99999 || buffer == nullptr) return nullptr;
  if (error_getstring(code, buffer) == nullptr) return nullptr;
  ZLVENV *env = api_inner_env(handle);
  // When this check fails the buffer has already been filled, so the caller must go by the
  // returned pointer and not by the buffer's content.
  if (env != nullptr && zlvicu_check_utf8(env, buffer) != 0) return nullptr;
  return buffer;
}

// API_ACCEPT_1804 is also passed by the two clock bodies below. 1804 is the code api_closeZELVO
// returns while the environment is optimising.
int api_getnumcores(ZLVCENVptr handle, int *cores) {
  ApiFrame f(handle, "ZLVgetnumcores", API_SILENT | API_ACCEPT_1804);
  int s = f.enter();
  if (s == 0 && cores == nullptr) s = 1004;
  if (s == 0) s = par_getnumcores(f.env(), cores);
  return f.finish(s);
}

// Null outputs are not refused here but handed to env_getchannels. api_report_error depends on
// this, as it asks for one channel of the four.
int api_getchannels(ZLVCENVptr handle, ZLVCHANNELptr *results, ZLVCHANNELptr *warning,
                    ZLVCHANNELptr *error, ZLVCHANNELptr *log) {
  ApiFrame f(handle, "ZLVgetchannels", API_SILENT);
  int s = f.enter();
  if (s == 0) s = env_getchannels(f.env(), results, warning, error, log);
  return f.finish(s);
}

int api_flushchannel(ZLVCENVptr handle, ZLVCHANNELptr channel) {
  ApiFrame f(handle, "ZLVflushchannel", API_SILENT);
  int s = f.enter();
  // A null channel with a valid environment does nothing and gives 0; entry errors are still
  // returned.
  if (s == 0 && channel != nullptr) s = message_flush_channel(channel);
  return f.finish(s);
}

int api_flushstdchannels(ZLVCENVptr handle) {
  ApiFrame f(handle, "ZLVflushstdchannels", API_SILENT);
  int s = f.enter();
  if (s == 0) s = env_flushstdchannels(f.env());
  return f.finish(s);
}

// The result is the value from message_msgstr, not a status. A failure of entry or conversion
// returns 0, and its code goes to the frame alone.
int api_msgstr(ZLVENVptr handle, ZLVCHANNELptr channel, const char *text) {
  ApiFrame f(handle, "ZLVmsgstr");
  int s = f.enter();
  const char *converted = nullptr;
  if (s == 0) {
    converted = f.in_text(text);
    s = f.status();
  }
  // Entry and conversion errors meet here, so message_msgstr does not run with an unconverted
  // text.
  if (s != 0) {
    f.finish(s);
    return 0;
  }
  int n = message_msgstr(1, f.env(), channel, converted);
  // The frame is finished with 0 whatever n is, because n is not an error code and must not be
  // treated as one.
  f.finish(0);
  return n;
}

// Unlike api_flushchannel, this body does not filter out a null channel; message_addfuncdest has
// to answer for it.
int api_addfuncdest(ZLVCENVptr handle, ZLVCHANNELptr channel, void *fhandle,
                    ZLVmsgfunction fn) {
  ApiFrame f(handle, "ZLVaddfuncdest", API_SILENT);
  int s = f.enter();
  if (s == 0) s = message_addfuncdest(f.env(), channel, fhandle, fn);
  return f.finish(s);
}

int api_delfuncdest(ZLVCENVptr handle, ZLVCHANNELptr channel, void *fhandle,
                    ZLVmsgfunction fn) {
  ApiFrame f(handle, "ZLVdelfuncdest", API_SILENT);
  int s = f.enter();
  if (s == 0) s = message_delfuncdest(f.env(), channel, fhandle, fn);
  return f.finish(s);
}

int api_disconnectchannel(ZLVCENVptr handle, ZLVCHANNELptr channel) {
  ApiFrame f(handle, "ZLVdisconnectchannel", API_SILENT);
  int s = f.enter();
  // As in api_flushchannel, a null channel is accepted and leaves the status at 0.
  if (s == 0 && channel != nullptr) s = message_disconnectchannel(f.env(), channel);
  return f.finish(s);
}

int api_setlogfilename(ZLVCENVptr handle, const char *name, const char *mode) {
  ApiFrame f(handle, "ZLVsetlogfilename", API_SILENT);
  int s = f.enter();
  const char *m = nullptr;
  if (s == 0 && mode != nullptr) {
    // Only the mode is converted; the file name is used as the caller gave it.
    const char *use = nullptr;
    // The conversion hands back either a new buffer in owned or a pointer in use. When owned is
    // set it is the one to read, and this body has to free it.
    char *owned = nullptr;
    s = zlvicu_to_internal(f.env(), mode, &use, &owned);
    if (s == 0) m = owned != nullptr ? owned : use;
    if (s == 0) s = message_setlogfilename(f.env(), name, m);
    // The buffer is freed only after message_setlogfilename has run, since m may point into it.
    // This line is outside the status tests, so a failed call releases the buffer too.
    if (owned != nullptr) zlvsys_free(f.env()->allocator, &owned);
  } else if (s == 0) {
    // Without a mode there is nothing to convert, and null is passed on so that
    // message_setlogfilename decides what applies.
    s = message_setlogfilename(f.env(), name, nullptr);
  }
  return f.finish(s);
}

// Shared by both widths. The frame is made by the caller, so that it carries the right routine
// name, but it is entered here; callers must not enter it again and must still finish it.
static int getlogfilename64(ApiFrame &f, char *buffer, int64_t size, int64_t *surplus) {
  int s = f.enter();
  if (s == 0) s = message_getlogfilename(f.env(), buffer, size, surplus);
  return s;
}

// The surplus is set to 0 before anything can fail, so the caller finds a defined value even after
// a failed entry.
int api_getlogfilename(ZLVCENVptr handle, char *buffer, ZLVSIZE size, ZLVSIZE *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(handle, "ZLVgetlogfilename");
  int64_t wide = 0;
  int s = getlogfilename64(f, buffer, size, &wide);
  // 1207 is the one error that still comes with a valid surplus, so it is stored as on success.
  // After other errors the 0 from the start stays.
  if ((s == 0 || s == 1207) && surplus != nullptr) {
    // The 64-bit surplus may not fit ZLVSIZE. If narrowing fails, its code replaces s, even a
    // 1207; if it succeeds, the 1207 is kept.
    int n = f.narrow(wide, surplus);
    if (n != 0) s = n;
  }
  return f.finish(s, size == 0);
}

int apiS_getlogfilename(ZLVCENVptr handle, char *buffer, ZLVSSIZE size, ZLVSSIZE *surplus) {
  if (surplus != nullptr) *surplus = 0;
  ApiFrame f(handle, "ZLVSgetlogfilename");
  int64_t wide = 0;
  int s = getlogfilename64(f, buffer, size, &wide);
  // This width takes the 64-bit value directly, so the narrowing step of api_getlogfilename and
  // its error are not needed.
  if ((s == 0 || s == 1207) && surplus != nullptr) *surplus = wide;
  return f.finish(s, size == 0);
}

int api_setterminate(ZLVENVptr handle, volatile int *flag) {
  ApiFrame f(handle, "ZLVsetterminate", API_SILENT);
  int s = f.enter();
  // The address of the flag is handed on, not its value, so the caller must keep the variable
  // alive for as long as it is registered.
  if (s == 0) s = callback_setterminate(f.env(), flag);
  return f.finish(s);
}

int api_getdettime(ZLVCENVptr handle, double *ticks) {
  ApiFrame f(handle, "ZLVgetdettime", API_SILENT | API_ACCEPT_1804);
  int s = f.enter();
  if (s == 0 && ticks == nullptr) s = 1004;
  if (s == 0) s = detmt_get_dettime(f.env(), ticks);
  return f.finish(s);
}

int api_gettime(ZLVCENVptr handle, double *seconds) {
  ApiFrame f(handle, "ZLVgettime", API_SILENT | API_ACCEPT_1804);
  int s = f.enter();
  if (s == 0 && seconds == nullptr) s = 1004;
  // zeit_gettime gives no status, so once the pointer has been tested this body cannot fail.
  // api_getdettime has to pass on the status of its clock.
  if (s == 0) zeit_gettime(f.env(), seconds);
  return f.finish(s);
}

// ---- Exports without a slot ------------------------------------------------

extern "C" {

// The public serializer records are the internal ones seen from C: the same
// operations in the same order, then buffer, position and size.
#define ZLV_SAME_FIELD(pub, in, f) static_assert(offsetof(pub, f) == offsetof(in, f))
// The exports below turn one record type into the other with reinterpret_cast, which works only
// while the layouts agree. Equal sizes plus equal offsets of the chosen fields stop the build when
// a field is added, removed or resized on one side only.
static_assert(sizeof(ZLVSERIALIZER) == sizeof(Serializer));
static_assert(sizeof(ZLVDESERIALIZER) == sizeof(Deserializer));
ZLV_SAME_FIELD(ZLVSERIALIZER, Serializer, put_uint8);
ZLV_SAME_FIELD(ZLVSERIALIZER, Serializer, put_double_array);
ZLV_SAME_FIELD(ZLVSERIALIZER, Serializer, buffer);
ZLV_SAME_FIELD(ZLVSERIALIZER, Serializer, capacity);
ZLV_SAME_FIELD(ZLVDESERIALIZER, Deserializer, get_uint8);
ZLV_SAME_FIELD(ZLVDESERIALIZER, Deserializer, get_double_array);
ZLV_SAME_FIELD(ZLVDESERIALIZER, Deserializer, buffer);
ZLV_SAME_FIELD(ZLVDESERIALIZER, Deserializer, length);
// The public allocator record is the head of Allocator.
ZLV_SAME_FIELD(ZLVALLOCATOR, Allocator, self);
// For the allocator only offsets are compared, not sizes, because Allocator may go on after the
// public part. A change to the order of these members must be made in both records.
ZLV_SAME_FIELD(ZLVALLOCATOR, Allocator, malloc);
ZLV_SAME_FIELD(ZLVALLOCATOR, Allocator, calloc);
ZLV_SAME_FIELD(ZLVALLOCATOR, Allocator, memalign);
ZLV_SAME_FIELD(ZLVALLOCATOR, Allocator, realloc);
ZLV_SAME_FIELD(ZLVALLOCATOR, Allocator, free);
#undef ZLV_SAME_FIELD

// One macro gives all three prefixes the same bodies, so a change here reaches every width. In the
// open export status_p may be null: the environment is still opened, and only the code is lost. A
// negative status is turned positive, as in api_closeZELVO.
#define ZLV_ENV_EXPORTS(P)                                                               \
  ZLVENVptr P##openZELVO(int *status_p) {                                                \
    int status = 0;                                                                      \
    ZLVENV *env = env_openzelvo(&status);                                                \
    if (status_p != nullptr) *status_p = status < 0 ? -status : status;                  \
    return env;                                                                          \
  }                                                                                      \
  void P##initialize(void) { env_mark_shared_object(); }                                 \
  void P##finalize(void) { env_library_fini(); }                                         \
  int P##serializercreate(ZLVSERIALIZERptr *s) {                                         \
    return serializer_create(reinterpret_cast<Serializer **>(s));                        \
  }                                                                                      \
  void P##serializerdestroy(ZLVSERIALIZERptr s) {                                        \
    serializer_destroy(reinterpret_cast<Serializer *>(s));                               \
  }                                                                                      \
  ZLVLONG P##serializerlength(ZLVCSERIALIZERptr s) {                                     \
    return serializer_length(reinterpret_cast<const Serializer *>(s));                   \
  }                                                                                      \
  const void *P##serializerpayload(ZLVCSERIALIZERptr s) {                                \
    return serializer_payload(reinterpret_cast<const Serializer *>(s));                  \
  }                                                                                      \
  int P##deserializercreate(ZLVDESERIALIZERptr *d, ZLVLONG size, const void *buffer) {   \
    return deserializer_create(reinterpret_cast<Deserializer **>(d), size, buffer);      \
  }                                                                                      \
  void P##deserializerdestroy(ZLVDESERIALIZERptr d) {                                    \
    deserializer_destroy(reinterpret_cast<Deserializer *>(d));                           \
  }                                                                                      \
  ZLVLONG P##deserializerleft(ZLVCDESERIALIZERptr d) {                                   \
    return deserializer_left(reinterpret_cast<const Deserializer *>(d));                 \
  }

// The prefix is pasted in front of each name, so these lines define ZLVopenZELVO, ZLVSopenZELVO
// and ZLVLopenZELVO, and likewise for the other exports.
ZLV_ENV_EXPORTS(ZLV)
ZLV_ENV_EXPORTS(ZLVS)
ZLV_ENV_EXPORTS(ZLVL)

ZLVLIBAPI ZLVENVptr ZLVEopenZELVOallocator(ZLVALLOCATOR *allocator, int *status_p) {
  // Here status_p is required, unlike in the plain open. Without it nothing is opened, and null is
  // the only sign of the failure.
  if (status_p == nullptr) return nullptr;
  if (allocator == nullptr) {
    *status_p = 1004;
    return nullptr;
  }
  int rc = 0;
  // The cast relies on the offset checks above: the caller's record is read as the head of an
  // Allocator.
  ZLVENV *env = env_construct(&rc, 1, 1, nullptr, reinterpret_cast<Allocator *>(allocator));
  // Construction can return an environment together with an error. It is destroyed here so that a
  // failed open does not leave it behind, and rc still holds the code for the caller.
  if (env != nullptr && rc != 0) env_destroy(&env);
  *status_p = rc < 0 ? -rc : rc;
  return env;
}

// The wider widths take the same arguments: their exports are the plain one.
ZLVLIBAPI ZLVENVptr ZLVSEopenZELVOallocator(ZLVALLOCATOR *allocator, int *status_p) {
  return ZLVEopenZELVOallocator(allocator, status_p);
}
ZLVLIBAPI ZLVENVptr ZLVLEopenZELVOallocator(ZLVALLOCATOR *allocator, int *status_p) {
  return ZLVEopenZELVOallocator(allocator, status_p);
}

}  // extern "C"
