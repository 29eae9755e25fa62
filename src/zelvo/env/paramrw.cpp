// Parameter files: the reader, the writers, the non-default listing and the
// override settings of a new top-level environment.
//
// A file is first parsed into a parameter set. Numeric values are validated
// while parsing by setting them on the environment and setting the old value
// back at once, so the setters' side effects happen then (a line that turns
// recording on starts it); only a fully parsed file is applied, and a failure
// while applying puts every parameter back as it was.
#include "zelvo/env/paramrw.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/env/paramset.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/writedouble.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"
#include "zelvo/runtime/zlvutility.h"

namespace {

constexpr int ERR_NOMEMORY = 1001;
constexpr int ERR_NULLPOINTER = 1004;
constexpr int ERR_BADPARAM = 1013;
constexpr int ERR_ARRAYTOOSHORT = 1207;
constexpr int ERR_NOFILENAME = 1421;
constexpr int ERR_NOTANUMBER = 1434;
constexpr int ERR_NOTENOUGH = 1660;

constexpr int ID_SCRIND = 1035;
constexpr int ID_DATACHECK = 1056;
constexpr int ID_CPUMASK = 1144;
constexpr int ID_PARAMDISPLAY = 1163;

constexpr int64_t WORK_BUFFER = 40040;
constexpr int NAME_COLUMN = 48;

bool is_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *skip_space(const char *p) {
  while (*p != 0 && is_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// First word of the library's version identifier.
void library_version(char *out, size_t size) {
  const char *id = env_version_string();
  size_t n = 0;
  while (id[n] != 0 && !is_space(static_cast<unsigned char>(id[n])) && n + 1 < size) ++n;
  std::memcpy(out, id, n);
  out[n] = 0;
}

// Removes the comment (from the first '#' outside double quotes) and the
// line end.
void strip_comment(char *line) {
  bool quoted = false;
  for (char *p = line; *p != 0; ++p) {
    if (*p == '"') quoted = !quoted;
    if (*p == '#' && !quoted) {
      *p = 0;
      break;
    }
  }
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

// Prints a format error with its line number and returns it negated.
int print_line_error(ZLVENV *env, int code, int64_t line, const char *text) {
  const char *format = error_format(env, code);
  if (text != nullptr)
    message_printf(env, env->chnl_error, format, static_cast<long long>(line), text);
  else
    message_printf(env, env->chnl_error, format, static_cast<long long>(line));
  return -code;
}

// The value text cut at its first white space, for the conversion message.
int not_a_number(ZLVENV *env, int64_t line, const char *value, char *scratch) {
  size_t n = 0;
  while (value[n] != 0 && !is_space(static_cast<unsigned char>(value[n])) &&
         int64_t(n) + 1 < WORK_BUFFER)
    ++n;
  std::memcpy(scratch, value, n);
  scratch[n] = 0;
  return print_line_error(env, ERR_NOTANUMBER, line, scratch);
}

// Reads an integer from the start of the value; false when the value does
// not start with one. Values beyond 64 bits saturate and then fail the
// parameter's range check.
bool read_integer(const char *value, int64_t *out) {
  char *end = nullptr;
  errno = 0;
  long long v = std::strtoll(value, &end, 10);
  if (end == value) return false;
  *out = v;
  return true;
}

// A '-' or '.' after the value's first character suggests a value that is
// not an integer.
bool looks_non_integral(const char *value) {
  if (value[0] == 0) return false;
  return std::strpbrk(value + 1, "-.") != nullptr;
}

// The parameter named by a setting's token: a decimal number when the
// token starts with one, otherwise a public name.
int token_to_id(ZLVENV *env, const char *token, int *id) {
  int64_t num = 0;
  if (read_integer(token, &num)) {
    if (num < INT32_MIN || num > INT32_MAX) return ERR_BADPARAM;
    *id = int(num);
    return 0;
  }
  return zlvparams_getparamnum(env, token, id);
}

// Decodes a string value (quoted text or a bare token, with %XX escapes)
// into out; 1660 for an unterminated quote or a broken escape.
int decode_string(const char *value, char *out) {
  const char *p = value;
  const char *end;
  if (*p == '"') {
    ++p;
    end = std::strchr(p, '"');
    if (end == nullptr) return ERR_NOTENOUGH;
  } else {
    end = p;
    while (*end != 0 && !is_space(static_cast<unsigned char>(*end))) ++end;
    if (end == p) return ERR_NOTENOUGH;
  }
  char *o = out;
  while (p < end) {
    if (*p == '%') {
      if (end - p < 3) return ERR_NOTENOUGH;
      int hi = hex_value(p[1]), lo = hex_value(p[2]);
      if (hi < 0 || lo < 0) return ERR_NOTENOUGH;
      *o++ = char(hi * 16 + lo);
      p += 3;
    } else {
      *o++ = *p++;
    }
  }
  *o = 0;
  return 0;
}

// Validates a value by setting it and setting the old value back.
template <class T>
int try_value(ZLVENV *env, int id, T v, int (*get)(ZLVENV *, int, T *), int (*set)(ZLVENV *, int, T)) {
  T old = 0;
  get(env, id, &old);
  int rc = set(env, id, v);
  if (rc == 0) set(env, id, old);
  return rc;
}
int try_int(ZLVENV *env, int id, int32_t v) { return try_value(env, id, v, zlvparams_get_int, zlvparams_set_int); }
int try_long(ZLVENV *env, int id, int64_t v) {
  return try_value(env, id, v, zlvparams_get_long, zlvparams_set_long);
}
int try_dbl(ZLVENV *env, int id, double v) { return try_value(env, id, v, zlvparams_get_dbl, zlvparams_set_dbl); }

// One setting line (comment already removed, not empty).
int read_setting(ZLVENV *env, const char *line, int64_t lineno, char *token, char *scratch,
                 ZLVPARAMSET *set) {
  const char *p = skip_space(line);
  size_t n = 0;
  while (p[n] != 0 && !is_space(static_cast<unsigned char>(p[n]))) ++n;
  std::memcpy(token, p, n);
  token[n] = 0;
  const char *value = skip_space(p + n);

  int id = 0;
  int rc = token_to_id(env, token, &id);
  if (rc != 0) return rc;
  if (zlvparams_is_fixed(env, id)) return ERR_BADPARAM;
  int type = 0;
  rc = zlvparams_gettype(env, id, &type);
  if (rc != 0) return rc;

  switch (type) {
    case PARAMTYPE_INT:
    case PARAMTYPE_LONG: {
      int64_t v = 0;
      if (!read_integer(value, &v)) return not_a_number(env, lineno, value, scratch);
      if (looks_non_integral(value))
        message_printf(env, env->chnl_warning,
                       "Warning, line %lld: non-integral value specified for integer parameter.\n",
                       static_cast<long long>(lineno));
      if (type == PARAMTYPE_INT) {
        if (v < INT32_MIN) return 1014;
        if (v > INT32_MAX) return 1015;
        rc = try_int(env, id, int32_t(v));
        if (rc == 0) rc = paramset_addint(env, set, id, int32_t(v));
      } else {
        rc = try_long(env, id, v);
        if (rc == 0) rc = paramset_addlong(env, set, id, v);
      }
      return rc;
    }
    case PARAMTYPE_DBL: {
      double v = 0;
      int got = numfmt_strtod(env->allocator, value, &v);
      if (got < 0) return ERR_NOMEMORY;
      if (got == 0) return not_a_number(env, lineno, value, scratch);
      rc = try_dbl(env, id, v);
      if (rc == 0) rc = paramset_adddbl(env, set, id, v);
      return rc;
    }
    default: {
      rc = decode_string(value, scratch);
      if (rc != 0) return print_line_error(env, rc, lineno, nullptr);
      return paramset_addstr(env, set, id, scratch);
    }
  }
}

int open_for_reading(ZLVENV *env, const char *path, ZLVFILE **stream) {
  return zlvio_open_stream(env->allocator, env, path, nullptr, nullptr, nullptr, nullptr, "rb",
                           ".prm", 0, nullptr, "UTF-8", 4, stream);
}

// Parses the stream into a new set, then applies it on top of the defaults
// (with the screen output kept); any failure leaves the parameters as they
// were. The stream is closed.
int readcopy_stream(ZLVENV *env, const char *name, ZLVFILE *stream) {
  // The defaults are in place before the file is read, so that its values
  // are validated against them (the tuning-limit rule reads the other
  // limit), as they will be applied.
  EnvParamSnapshot *snap = nullptr;
  int rc = env_save_params(env, &snap);
  if (rc != 0) return zlvio_close_stream(env->allocator, rc, &stream);
  int32_t screen = 0;
  zlvparams_get_int(env, ID_SCRIND, &screen);
  zlvparams_reset_all(env, 1);
  zlvparams_set_int(env, ID_SCRIND, screen);
  ZLVPARAMSET *set = paramset_create(env, &rc);
  if (rc == 0) rc = paramrw_read_prm(env, name, stream, set);
  rc = zlvio_close_stream(env->allocator, rc, &stream);
  if (rc == 0) rc = paramset_apply(env, set);
  if (rc != 0) env_restore_params(env, snap);
  env_free_param_snapshot(env, &snap);
  if (set) paramset_free(env, &set);
  return rc;
}

// Writes text to the stream, or to the channel without one.
int emit(ZLVENV *env, ZLVCHNL *channel, ZLVFILE *stream, const char *text) {
  if (stream != nullptr) return zlvio_puts(env->allocator, text, stream);
  message_puts(env->allocator, channel, text);
  return 0;
}

// The name column of one setting.
void name_of(const ParamDescriptor *d, int hier, char *out) {
  const char *name = hier ? d->hiername : d->name;
  if (name != nullptr)
    std::snprintf(out, 64, "%s", name);
  else
    std::snprintf(out, 64, "%d", d->id);
}

// Escapes bytes below 0x20, '"', '%' and 0x7F and above as %xx.
void escape_text(const char *text, char *out) {
  static const char hex[] = "0123456789abcdef";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    unsigned char c = *p;
    if (c < 0x20 || c == '"' || c == '%' || c >= 0x7F) {
      *out++ = '%';
      *out++ = hex[c >> 4];
      *out++ = hex[c & 15];
    } else {
      *out++ = char(c);
    }
  }
  *out = 0;
}

}  // namespace

int paramrw_nondefault_set(ZLVENV *env, int exclude_count, const int *exclude_ids,
                           ZLVPARAMSET **out) {
  *out = nullptr;
  int count = 0, surplus = 0;
  int rc = zlvparams_list_nondefault(env, &count, nullptr, 0, &surplus);
  if (rc != 0 && rc != ERR_ARRAYTOOSHORT) return rc;
  int needed = -surplus;
  int *ids = nullptr;
  if (needed > 0) {
    ids = static_cast<int *>(zlvsys_malloc(env->allocator, sizeof(int) * size_t(needed)));
    if (ids == nullptr) return ERR_NOMEMORY;
    rc = zlvparams_list_nondefault(env, &count, ids, needed, &surplus);
    if (rc != 0) {
      zlvsys_free(env->allocator, &ids);
      return rc;
    }
  } else {
    count = 0;
  }
  ZLVPARAMSET *set = paramset_create(env, &rc);
  for (int i = 0; rc == 0 && i < count; ++i) {
    int id = ids[i];
    if (id == ID_SCRIND || zlvparams_is_fixed(env, id)) continue;
    bool excluded = false;
    for (int k = 0; k < exclude_count && exclude_ids != nullptr; ++k) excluded |= exclude_ids[k] == id;
    if (excluded) continue;
    int type = 0;
    zlvparams_gettype(env, id, &type);
    switch (type) {
      case PARAMTYPE_INT: {
        int32_t v = 0;
        zlvparams_get_int(env, id, &v);
        rc = paramset_addint(env, set, id, v);
        break;
      }
      case PARAMTYPE_LONG: {
        int64_t v = 0;
        zlvparams_get_long(env, id, &v);
        rc = paramset_addlong(env, set, id, v);
        break;
      }
      case PARAMTYPE_DBL: {
        double v = 0;
        zlvparams_get_dbl(env, id, &v);
        rc = paramset_adddbl(env, set, id, v);
        break;
      }
      default: {
        char v[PARAM_STR_SIZE];
        zlvparams_get_str(env, id, v);
        // The value child environments carry is not a user setting.
        if (id == ID_CPUMASK && env->parent != nullptr && std::strcmp(v, ZLVENV_CHILD_CPUMASK) == 0)
          break;
        rc = paramset_addstr(env, set, id, v);
        break;
      }
    }
  }
  zlvsys_free(env->allocator, &ids);
  if (rc != 0) {
    if (set) paramset_free(env, &set);
    return rc;
  }
  *out = set;
  return 0;
}

int paramrw_writeparam_stream(ZLVENV *env, ZLVCHNL *channel, ZLVFILE *stream,
                              ZLVCPARAMSETptr set, int header, int hier) {
  Allocator *a = env->allocator;
  int rc = 0;
  if (header && stream != nullptr) {
    char version[64];
    library_version(version, sizeof version);
    rc = zlvio_printf(a, stream, PARAMRW_HEADER_FORMAT, version);
    if (rc != 0) return rc;
  }
  char name[64];
  char line[NAME_COLUMN + 64 + NUMFMT_BUFFER_SIZE];
  for (int32_t i = 0; rc == 0 && i < set->ints.count; ++i) {
    name_of(zlvparams_find(set->ints.ids[i]), hier, name);
    std::snprintf(line, sizeof line, "%-48s %-d\n", name, set->ints.values[i]);
    rc = emit(env, channel, stream, line);
  }
  for (int32_t i = 0; rc == 0 && i < set->longs.count; ++i) {
    name_of(zlvparams_find(set->longs.ids[i]), hier, name);
    std::snprintf(line, sizeof line, "%-48s %-lld\n", name,
                  static_cast<long long>(set->longs.values[i]));
    rc = emit(env, channel, stream, line);
  }
  int32_t datacheck = 0;
  zlvparams_get_int(env, ID_DATACHECK, &datacheck);
  for (int32_t i = 0; rc == 0 && i < set->dbls.count; ++i) {
    name_of(zlvparams_find(set->dbls.ids[i]), hier, name);
    char number[NUMFMT_BUFFER_SIZE];
    int64_t len = 0;
    rc = numfmt_write_double(a, number, "-.17g", datacheck != 0, &len, set->dbls.values[i]);
    if (rc != 0) break;
    std::snprintf(line, sizeof line, "%-48s %s\n", name, number);
    rc = emit(env, channel, stream, line);
  }
  for (int32_t i = 0; rc == 0 && i < set->strs.count; ++i) {
    name_of(zlvparams_find(set->strs.ids[i]), hier, name);
    // Set entries are not limited in length: size the escaped line to it.
    size_t n = std::strlen(set->strs.values[i]);
    size_t size = NAME_COLUMN + 64 + 3 * n + 8;
    char *text = static_cast<char *>(zlvsys_malloc(a, size));
    if (text == nullptr) {
      rc = ERR_NOMEMORY;
      break;
    }
    int head = std::snprintf(text, size, "%-48s \"", name);
    escape_text(set->strs.values[i], text + head);
    std::strcat(text, "\"\n");
    rc = emit(env, channel, stream, text);
    zlvsys_free(a, &text);
  }
  return rc;
}

int paramrw_writeparam(ZLVENV *env, const char *path) {
  if (path == nullptr || path[0] == 0) return ERR_NOFILENAME;
  ZLVFILE *stream = nullptr;
  int rc = zlvio_open_stream(env->allocator, env, path, nullptr, nullptr, nullptr, nullptr, "w",
                             nullptr, 0, nullptr, "UTF-8", 4, &stream);
  if (rc != 0) return rc;
  ZLVPARAMSET *set = nullptr;
  rc = paramrw_nondefault_set(env, 0, nullptr, &set);
  if (rc == 0) rc = paramrw_writeparam_stream(env, nullptr, stream, set, 1, 1);
  if (set) paramset_free(env, &set);
  return zlvio_close_stream(env->allocator, rc, &stream);
}

int paramrw_log_nondefault(ZLVENV *env, ZLVCHNL *channel, int print_version, int hier,
                           int exclude_count, const int *exclude_ids) {
  int32_t display = 1;
  zlvparams_get_int(env, ID_PARAMDISPLAY, &display);
  if (display == 0) return 0;
  if (print_version) env_print_version(env, channel);
  if (channel == nullptr) return ERR_NOFILENAME;
  ZLVPARAMSET *set = nullptr;
  int rc = paramrw_nondefault_set(env, exclude_count, exclude_ids, &set);
  if (rc == 0) rc = paramrw_writeparam_stream(env, channel, nullptr, set, 0, hier);
  if (set) paramset_free(env, &set);
  return rc;
}

int paramrw_read_prm(ZLVENV *env, const char *name, ZLVFILE *stream, ZLVPARAMSET *set) {
  Allocator *a = env->allocator;
  char *line = static_cast<char *>(zlvsys_malloc(a, WORK_BUFFER));
  char *token = static_cast<char *>(zlvsys_malloc(a, WORK_BUFFER));
  char *file_version = static_cast<char *>(zlvsys_malloc(a, WORK_BUFFER));
  char *lib_version = static_cast<char *>(zlvsys_malloc(a, WORK_BUFFER));
  int rc = line && token && file_version && lib_version ? 0 : ERR_NOMEMORY;
  int64_t lineno = 0;
  bool first = true;
  if (rc == 0) library_version(lib_version, size_t(WORK_BUFFER));
  while (rc == 0) {
    int64_t len = 0;
    rc = zlvio_gets_plain(line, WORK_BUFFER, &len, stream);
    if (rc != 0 || len == 0) break;
    ++lineno;
    strip_comment(line);
    if (*skip_space(line) == 0) continue;
    if (first) {
      first = false;
      if (std::sscanf(line, "ZELVO Parameter File Version %40000s", file_version) == 1) {
        if (std::strcmp(file_version, lib_version) != 0)
          message_printf(env, env->chnl_warning,
                         "Warning:  ZELVO version found in file %s (%s) does not match\n"
                         "          this ZELVO version (%s).\n",
                         name ? name : "", file_version, env_version_string());
        continue;
      }
    }
    // The scratch for values shares the version buffer once the header is
    // past.
    rc = read_setting(env, line, lineno, token, file_version, set);
  }
  zlvsys_free(a, &line);
  zlvsys_free(a, &token);
  zlvsys_free(a, &file_version);
  zlvsys_free(a, &lib_version);
  return rc;
}

int paramrw_read_file(ZLVENV *env, const char *path, ZLVPARAMSET **out) {
  *out = nullptr;
  ZLVFILE *stream = nullptr;
  int rc = open_for_reading(env, path, &stream);
  if (rc != 0) return rc;
  ZLVPARAMSET *set = paramset_create(env, &rc);
  if (rc == 0) rc = paramrw_read_prm(env, path, stream, set);
  rc = zlvio_close_stream(env->allocator, rc, &stream);
  if (rc != 0) {
    if (set) paramset_free(env, &set);
    return rc;
  }
  *out = set;
  return 0;
}

// Reads the file into the caller's set; a failure ends the reading, and the
// settings read before it stay in the set.
int paramrw_read_into_set(ZLVENV *env, const char *path, ZLVPARAMSET *set) {
  ZLVFILE *stream = nullptr;
  int rc = open_for_reading(env, path, &stream);
  if (rc != 0) return rc;
  rc = paramrw_read_prm(env, path, stream, set);
  return zlvio_close_stream(env->allocator, rc, &stream);
}

int paramrw_readcopyparam(ZLVENV *env, const char *path) {
  ZLVFILE *stream = nullptr;
  int rc = open_for_reading(env, path, &stream);
  if (rc != 0) return rc;
  return readcopy_stream(env, path, stream);
}

int paramrw_readcopy_memory(ZLVENV *env, const char *name, const char *buffer, int64_t length) {
  int rc = 0;
  if (name == nullptr) {
    rc = ERR_NULLPOINTER;
  } else {
    if (length < 0 || buffer == nullptr) length = 0;
    ZLVFILE *stream = nullptr;
    rc = zlvio_open_stream(env->allocator, env, nullptr, buffer ? buffer : "", nullptr, nullptr,
                           nullptr, "rb", nullptr, uint64_t(length), nullptr, "UTF-8", 4,
                           &stream);
    if (rc == 0) rc = readcopy_stream(env, name, stream);
  }
  if (rc != 0) error_report(env, &rc);
  return rc;
}

extern "C" ZLVLIBAPI int ZLVEreadcopyparam(ZLVENVptr handle, const char *name, const char *buffer,
                                           int length) {
  ZLVENV *env = env_inner(handle);
  int rc = api_check_env_lp(env, nullptr);
  if (rc != 0) {
    if (env != nullptr && rc > 0) error_report(env, &rc);
    return rc < 0 ? -rc : rc;
  }
  return paramrw_readcopy_memory(env, name, buffer, length);
}

// The wider widths take the same arguments: their exports are the plain one.
extern "C" ZLVLIBAPI int ZLVSEreadcopyparam(ZLVENVptr handle, const char *name, const char *buffer,
                                            int length) {
  return ZLVEreadcopyparam(handle, name, buffer, length);
}
extern "C" ZLVLIBAPI int ZLVLEreadcopyparam(ZLVENVptr handle, const char *name, const char *buffer,
                                            int length) {
  return ZLVEreadcopyparam(handle, name, buffer, length);
}
