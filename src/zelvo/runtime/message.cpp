// Message channels and log files.
//
// A channel collects text in its line buffer and sends it to every
// destination when a line is complete. Each destination's stream is written
// under the destination's mutex; the screen nodes of one environment share
// the environment mutex, so screen output of its channels never interleaves
// within a line.
#include "zelvo/runtime/message.h"

#include <locale.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "zelvo/runtime/envcore.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/zlvallocator.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Parameters read here.
constexpr int kParamWorkDir = 1064;
constexpr int kParamFileEncoding = 1129;
constexpr int kParamApiEncoding = 1130;
constexpr int kParamFuncDestEncoding = 1134;

// Sizes of the formatting buffers.
constexpr size_t kPrintfBuffer = 2048;
constexpr size_t kShortBuffer = 1024;

// Longest segment that is appended to the buffer as a whole.
constexpr uint64_t kAppendLimit = MESSAGE_LINE_CAPACITY - 1;

Allocator *channel_allocator(const ZLVCHNL *channel) {
  if (channel != nullptr && channel->env != nullptr && envcore(channel->env)->allocator != nullptr)
    return envcore(channel->env)->allocator;
  return zlvallocator_default;
}

Allocator *env_allocator(ZLVENV *env) {
  return env != nullptr && envcore(env)->allocator != nullptr ? envcore(env)->allocator : zlvallocator_default;
}

void lock(MessageDest *d) {
  if (d->mutex != nullptr) pthread_mutex_lock(d->mutex);
}
void unlock(MessageDest *d) {
  if (d->mutex != nullptr) pthread_mutex_unlock(d->mutex);
}

// Writes the pending text to every destination in list order and empties
// the buffer. Write failures stay in the streams' sticky errors.
void send_buffer(Allocator *alloc, ZLVCHNL *channel) {
  channel->buffer[channel->fill] = '\0';
  for (MessageDest *d = channel->first; d != nullptr; d = d->next) {
    lock(d);
    if (d->stream == nullptr) {
      // Only the screen node starts without a stream: open standard output
      // at its first use; without it the text is dropped.
      ZLVFILE *stream = nullptr;
      if (zlvio_open_stream(channel_allocator(channel), nullptr, nullptr, nullptr, stdout,
                            nullptr, nullptr, "w", nullptr, 0, nullptr, nullptr,
                            ZLVIO_COMPRESS_NONE, &stream) == 0 &&
          stream != nullptr) {
        d->stream = stream;
        d->flags |= MESSAGE_DEST_OWNS_STREAM;
      }
    }
    if (d->stream != nullptr) zlvio_puts(alloc, channel->buffer, d->stream);
    unlock(d);
  }
  channel->fill = 0;
  channel->buffer[0] = '\0';
}

void append(ZLVCHNL *channel, const char *text, uint64_t n) {
  std::memcpy(channel->buffer + channel->fill, text, n);
  channel->fill += n;
  channel->buffer[channel->fill] = '\0';
}

// Length of the segment at p: up to and including the next newline, or to
// the end of the text.
uint64_t segment_length(const char *p) {
  const char *nl = std::strchr(p, '\n');
  return nl != nullptr ? static_cast<uint64_t>(nl - p) + 1 : std::strlen(p);
}

void unlink_dest(ZLVCHNL *channel, MessageDest *dest) {
  for (MessageDest **pp = &channel->first; *pp != nullptr; pp = &(*pp)->next) {
    if (*pp == dest) {
      *pp = dest->next;
      break;
    }
  }
  dest->next = nullptr;
}

// Clears the screen node but keeps the mutex it shares with the
// environment, so that it can be attached again.
void clear_screen_node(ZLVCHNL *channel) {
  pthread_mutex_t *m = channel->screen.mutex;
  std::memset(&channel->screen, 0, sizeof channel->screen);
  channel->screen.mutex = m;
}

// Unlinks and releases a destination: closes its stream when it owns it and
// frees an allocated node with its mutex. Returns the close status.
int release_dest(ZLVCHNL *channel, MessageDest *dest) {
  Allocator *alloc = channel_allocator(channel);
  unlink_dest(channel, dest);
  int status = 0;
  if ((dest->flags & MESSAGE_DEST_OWNS_STREAM) != 0 && dest->stream != nullptr)
    status = zlvio_close_stream(alloc, 0, &dest->stream);
  dest->stream = nullptr;
  if ((dest->flags & MESSAGE_DEST_ALLOCATED) != 0) {
    if (dest->mutex != nullptr) pthread_mutex_destroy(dest->mutex);
    zlvsys_free_nonnull(alloc, dest);
  } else if (dest == &channel->screen) {
    clear_screen_node(channel);
  } else {
    std::memset(dest, 0, sizeof *dest);
  }
  return status;
}

// Flushes, then releases; returns the flush status.
int remove_dest(ZLVCHNL *channel, MessageDest *dest) {
  int status = message_dest_flush(dest);
  release_dest(channel, dest);
  return status;
}

// An allocated node (flags 2) followed by its own mutex, not yet linked.
int new_dest(ZLVCHNL *channel, MessageDest **out) {
  *out = nullptr;
  constexpr size_t mutex_offset =
      (sizeof(MessageDest) + alignof(pthread_mutex_t) - 1) / alignof(pthread_mutex_t) *
      alignof(pthread_mutex_t);
  void *block = zlvsys_malloc(channel_allocator(channel), mutex_offset + sizeof(pthread_mutex_t));
  if (block == nullptr) return 1001;
  auto *dest = static_cast<MessageDest *>(block);
  auto *m = reinterpret_cast<pthread_mutex_t *>(static_cast<char *>(block) + mutex_offset);
  if (pthread_mutex_init(m, nullptr) != 0) {
    zlvsys_free_nonnull(channel_allocator(channel), block);
    return 1234;
  }
  dest->channel = channel;
  dest->next = nullptr;
  dest->mutex = m;
  dest->stream = nullptr;
  dest->flags = MESSAGE_DEST_ALLOCATED;
  *out = dest;
  return 0;
}

void push_dest(ZLVCHNL *channel, MessageDest *dest) {
  dest->next = channel->first;
  channel->first = dest;
}

// Formats numbers the same whatever LC_NUMERIC the caller has set: the C
// locale is made the calling thread's locale for the duration of one
// formatting call.
class CNumericLocale {
 public:
  CNumericLocale() {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (c_locale != static_cast<locale_t>(0)) prev_ = uselocale(c_locale);
  }
  ~CNumericLocale() {
    if (prev_ != static_cast<locale_t>(0)) uselocale(prev_);
  }
  CNumericLocale(const CNumericLocale &) = delete;
  CNumericLocale &operator=(const CNumericLocale &) = delete;

 private:
  locale_t prev_ = static_cast<locale_t>(0);
};

// Formats into a stack buffer of `size` bytes, or into a block of the
// exact size when the text is longer. Never writes past a buffer; when the
// larger block cannot be had, the text is cut at the stack buffer's end.
class Formatted {
 public:
  Formatted(Allocator *alloc, char *stack, size_t size, const char *format, va_list args)
      : alloc_(alloc), text_(stack) {
    CNumericLocale c_numeric;
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stack, size, format, copy);
    va_end(copy);
    if (n < 0) {
      stack[0] = '\0';
      length_ = 0;
      return;
    }
    length_ = static_cast<size_t>(n);
    if (length_ < size) return;
    char *big = static_cast<char *>(zlvsys_malloc(alloc, length_ + 1));
    if (big == nullptr) {
      length_ = size - 1;
      return;
    }
    va_copy(copy, args);
    std::vsnprintf(big, length_ + 1, format, copy);
    va_end(copy);
    heap_ = big;
    text_ = big;
  }
  ~Formatted() {
    if (heap_ != nullptr) zlvsys_free_nonnull(alloc_, heap_);
  }
  Formatted(const Formatted &) = delete;
  Formatted &operator=(const Formatted &) = delete;

  char *text() { return text_; }
  size_t length() const { return length_; }

 private:
  Allocator *alloc_;
  char *text_;
  char *heap_ = nullptr;
  size_t length_ = 0;
};

int deliver_formatted(Allocator *alloc, ZLVCHNL *channel, size_t size, bool repair,
                      const char *format, va_list args) {
  char stack[kPrintfBuffer];
  Formatted f(alloc, stack, size, format, args);
  if (repair) zlvicu_sanitize_utf8(f.text(), static_cast<int64_t>(f.length()));
  message_deliver(alloc, channel, f.text());
  return static_cast<int>(zlvicu_utf8_count_chars(f.text()));
}

ZLVCHNL *env_channel(ZLVENV *env, int which) {
  switch (which) {
    case 0: return envcore(env)->chnl_results;
    case 1: return envcore(env)->chnl_warning;
    case 2: return envcore(env)->chnl_error;
    default: return envcore(env)->chnl_log;
  }
}

// Removes from the results, warning, error and log channels the first
// destination whose stream writes to fp.
void detach_file(ZLVENV *env, FILE *fp) {
  for (int i = 0; i < 4; ++i) {
    ZLVCHNL *channel = env_channel(env, i);
    if (channel == nullptr) continue;
    for (MessageDest *d = channel->first; d != nullptr; d = d->next) {
      if (d->stream != nullptr && zlvio_is_on_file(d->stream, fp)) {
        remove_dest(channel, d);
        break;
      }
    }
  }
}

void close_log_file(ZLVENV *env) {
  zlvsys_free(env_allocator(env), &envcore(env)->log_file_name);
  if (envcore(env)->log_file != nullptr) {
    detach_file(env, envcore(env)->log_file);
    std::fclose(envcore(env)->log_file);
    envcore(env)->log_file = nullptr;
  }
}

// Opens the log file and attaches it to the four channels. When the file
// cannot be opened, prints 1422 on the environment's error channel and
// returns -1422.
int open_log_file(ZLVENV *env, const char *path, const char *mode) {
  Allocator *alloc = env_allocator(env);
  size_t len = std::strlen(path);
  char *copy = static_cast<char *>(zlvsys_malloc(alloc, len + 1));
  if (copy == nullptr) return 1001;
  std::memcpy(copy, path, len + 1);
  FILE *fp = std::fopen(path, mode);
  if (fp == nullptr) {
    if (const char *fmt = error_format(env, 1422))
      message_printf(env, envcore(env)->chnl_error, fmt, path);
    zlvsys_free(alloc, &copy);
    return -1422;
  }
  char encoding[ENV_PARAM_STR_SIZE];
  const char *enc = nullptr;
  int status = 0;
  if (fp != stdout && fp != stderr) {
    status = envcore_get_str(env, kParamFileEncoding, encoding);
    enc = encoding;
  }
  for (int i = 0; i < 4 && status == 0; ++i) {
    ZLVCHNL *channel = env_channel(env, i);
    if (channel == nullptr) {
      status = 1051;
      break;
    }
    MessageDest *dest = nullptr;
    status = new_dest(channel, &dest);
    if (status != 0) break;
    status = zlvio_open_stream(channel_allocator(channel), env, nullptr, nullptr, fp, nullptr,
                               nullptr, "w", nullptr, 0, nullptr, enc, ZLVIO_COMPRESS_NONE,
                               &dest->stream);
    if (status != 0) {
      dest->stream = nullptr;
      release_dest(channel, dest);
      break;
    }
    dest->flags |= MESSAGE_DEST_OWNS_STREAM;
    push_dest(channel, dest);
  }
  if (status != 0) {
    zlvsys_free(alloc, &copy);
    detach_file(env, fp);
    std::fclose(fp);
    return status;
  }
  envcore(env)->log_file = fp;
  envcore(env)->log_file_name = copy;
  return 0;
}

}  // namespace

void message_channel_init(ZLVENV *env, ZLVCHNL *channel) {
  if (channel == nullptr) return;
  std::memset(channel, 0, sizeof *channel);
  channel->env = env;
  channel->screen.mutex = env != nullptr ? envcore(env)->mutex : nullptr;
}

void message_channel_destroy(ZLVENV *env, ZLVCHNL *channel) {
  if (channel == nullptr) return;
  message_deliver(channel_allocator(channel), channel, nullptr);
  message_disconnectchannel(env, channel);
  std::memset(channel, 0, sizeof *channel);
}

void message_deliver(Allocator *alloc, ZLVCHNL *channel, const char *text) {
  if (channel == nullptr) return;
  if (alloc == nullptr) alloc = channel_allocator(channel);
  if (text == nullptr || text[0] == '\0') {
    if (channel->fill > 0) send_buffer(alloc, channel);
    return;
  }
  const char *p = text;
  while (*p != '\0') {
    uint64_t n = segment_length(p);
    if (channel->fill + n <= kAppendLimit) {
      append(channel, p, n);
      p += n;
      while (*p != '\0') {
        n = segment_length(p);
        if (channel->fill + n > kAppendLimit) break;
        append(channel, p, n);
        p += n;
      }
      if (channel->buffer[channel->fill - 1] == '\n') send_buffer(alloc, channel);
    } else if (channel->fill > 0) {
      // Pending text goes out as it is; the segment is tried again.
      send_buffer(alloc, channel);
    } else {
      // A segment longer than the buffer: send it a full buffer at a time.
      append(channel, p, MESSAGE_LINE_CAPACITY);
      p += MESSAGE_LINE_CAPACITY;
      send_buffer(alloc, channel);
    }
  }
  if (channel->immediate != 0 && channel->fill > 0) send_buffer(alloc, channel);
}

int message_dest_flush(MessageDest *dest) {
  if (dest == nullptr || dest->stream == nullptr) return 0;
  lock(dest);
  int status = zlvio_flush(dest->stream);
  unlock(dest);
  return status;
}

int message_flush_channel(ZLVCHNL *channel) {
  if (channel == nullptr) return 0;
  message_deliver(channel_allocator(channel), channel, nullptr);
  int first = 0;
  for (MessageDest *d = channel->first; d != nullptr; d = d->next) {
    int status = message_dest_flush(d);
    if (first == 0) first = status;
  }
  return first;
}

int message_disconnectchannel(ZLVENV *, ZLVCHNL *channel) {
  if (channel == nullptr) return 0;
  int first = 0;
  while (channel->first != nullptr) {
    int status = remove_dest(channel, channel->first);
    if (first == 0) first = status;
  }
  return first;
}

void message_screen_on(ZLVCHNL *channel) {
  if (channel == nullptr || (channel->screen.flags & MESSAGE_DEST_SCREEN_ON) != 0) return;
  channel->screen.channel = channel;
  channel->screen.stream = nullptr;
  channel->screen.flags = MESSAGE_DEST_SCREEN_ON;
  push_dest(channel, &channel->screen);
}

void message_screen_off(ZLVCHNL *channel) {
  if (channel == nullptr || (channel->screen.flags & MESSAGE_DEST_SCREEN_ON) == 0) return;
  channel->screen.flags &= ~MESSAGE_DEST_SCREEN_ON;
  release_dest(channel, &channel->screen);
}

int message_add_stream_dest(ZLVENV *, ZLVCHNL *channel, ZLVFILE *stream) {
  // A null channel gets 1051: answering 0 would report a destination as
  // added that nothing will ever write to.
  if (channel == nullptr) return 1051;
  MessageDest *dest = nullptr;
  int status = new_dest(channel, &dest);
  if (status != 0) return status;
  dest->stream = stream;
  push_dest(channel, dest);
  return 0;
}

// A null stream matches nothing: the screen node has no stream before its
// first use and would otherwise be detached by mistake. The caller's stream
// is not flushed; it is closed only when the node owns it.
int message_remove_stream_dest(ZLVENV *, ZLVCHNL *channel, ZLVFILE *stream) {
  if (channel == nullptr || stream == nullptr) return 0;
  for (MessageDest *d = channel->first; d != nullptr; d = d->next) {
    if (d->stream == stream) {
      release_dest(channel, d);
      break;
    }
  }
  return 0;
}

int message_addfuncdest(ZLVENV *env, ZLVCHNL *channel, void *handle, MessageFunc fn) {
  if (channel == nullptr) return 1051;
  if (fn == nullptr) return 1053;
  char encoding[ENV_PARAM_STR_SIZE];
  encoding[0] = '\0';
  const char *enc = nullptr;
  if (env != nullptr) {
    int status = envcore_get_str(env, kParamFuncDestEncoding, encoding);
    if (status != 0 || encoding[0] == '\0') {
      status = envcore_get_str(env, kParamApiEncoding, encoding);
      if (status != 0) return status;
    }
    enc = encoding;
  }
  MessageDest *dest = nullptr;
  int status = new_dest(channel, &dest);
  if (status != 0) return status;
  status = zlvio_open_stream(channel_allocator(channel), env, nullptr, nullptr, nullptr, fn,
                             nullptr, "w", nullptr, 0, handle, enc, ZLVIO_COMPRESS_NONE,
                             &dest->stream);
  if (status != 0) {
    dest->stream = nullptr;
    release_dest(channel, dest);
    return status;
  }
  dest->flags |= MESSAGE_DEST_OWNS_STREAM;
  push_dest(channel, dest);
  return 0;
}

int message_delfuncdest(ZLVENV *, ZLVCHNL *channel, void *handle, MessageFunc fn) {
  if (channel == nullptr) return 1051;
  for (MessageDest *d = channel->first; d != nullptr; d = d->next) {
    if (d->stream != nullptr && d->stream->handle_kind == ZLVIO_HANDLE_FUNCTION &&
        zlvio_is_on_memory(d->stream, handle, fn)) {
      return release_dest(channel, d);
    }
  }
  return 1053;
}

int message_printf(ZLVENV *env, ZLVCHNL *channel, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = message_vprintf(env, channel, format, args);
  va_end(args);
  return n;
}

int message_printf_alloc(Allocator *alloc, ZLVCHNL *channel, const char *format, ...) {
  if (channel == nullptr || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  int n = deliver_formatted(alloc != nullptr ? alloc : channel_allocator(channel), channel,
                            kPrintfBuffer, true, format, args);
  va_end(args);
  return n;
}

int message_vprintf(ZLVENV *env, ZLVCHNL *channel, const char *format, va_list args) {
  if (channel == nullptr || format == nullptr) return 0;
  return deliver_formatted(env_allocator(env), channel, kPrintfBuffer, true, format, args);
}

int message_vformat(char *buffer, size_t length, const char *format, va_list args) {
  if (buffer == nullptr || length == 0) return 0;
  if (format == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  int n;
  {
    CNumericLocale c_numeric;
    n = std::vsnprintf(buffer, length, format, args);
  }
  if (n < 0) {
    buffer[0] = '\0';
    return 0;
  }
  size_t used = static_cast<size_t>(n) < length ? static_cast<size_t>(n) : length - 1;
  zlvicu_sanitize_utf8(buffer, static_cast<int64_t>(used));
  return static_cast<int>(zlvicu_utf8_count_chars(buffer));
}

int message_vprintf_alloc(Allocator *alloc, ZLVCHNL *channel, const char *format,
                          va_list args) {
  if (channel == nullptr || format == nullptr) return 0;
  return deliver_formatted(alloc != nullptr ? alloc : channel_allocator(channel), channel,
                           kShortBuffer, false, format, args);
}

int message_vprintf_immediate(int immediate, ZLVENV *env, ZLVCHNL *channel,
                              const char *format, va_list args) {
  if (channel == nullptr || format == nullptr) return 0;
  channel->immediate = immediate;
  int n = deliver_formatted(env_allocator(env), channel, kShortBuffer, false, format, args);
  channel->immediate = 0;
  return n;
}

int message_msgstr(int immediate, ZLVENV *env, ZLVCHNL *channel, const char *text) {
  if (channel == nullptr) return 0;
  channel->immediate = immediate;
  message_deliver(env_allocator(env), channel, text);
  channel->immediate = 0;
  return text != nullptr ? static_cast<int>(zlvicu_utf8_count_chars(text)) : 0;
}

void message_puts(Allocator *alloc, ZLVCHNL *channel, const char *text) {
  if (channel == nullptr) return;
  message_deliver(alloc, channel, text);
}

int env_getchannels(ZLVENV *env, ZLVCHNL **results, ZLVCHNL **warning, ZLVCHNL **error,
                    ZLVCHNL **log) {
  if (results != nullptr) *results = envcore(env)->chnl_results;
  if (warning != nullptr) *warning = envcore(env)->chnl_warning;
  if (error != nullptr) *error = envcore(env)->chnl_error;
  if (log != nullptr) *log = envcore(env)->chnl_log;
  return 0;
}

int env_flushstdchannels(ZLVENV *env) {
  message_flush_channel(envcore(env)->chnl_results);
  message_flush_channel(envcore(env)->chnl_log);
  message_flush_channel(envcore(env)->chnl_error);
  message_flush_channel(envcore(env)->chnl_warning);
  return 0;
}

int message_setlogfilename(ZLVENV *env, const char *path, const char *mode) {
  close_log_file(env);
  if (path == nullptr) return 0;
  if (mode == nullptr) return 1004;
  return open_log_file(env, path, mode);
}

int message_getlogfilename(ZLVENV *env, char *buffer, int64_t size, int64_t *surplus) {
  if (surplus != nullptr) *surplus = 0;
  if (size < 0) size = 0;
  if (size > 0 && buffer == nullptr) return 1004;
  const char *name = envcore(env)->log_file_name != nullptr ? envcore(env)->log_file_name : "";
  int64_t need = static_cast<int64_t>(std::strlen(name)) + 1;
  int64_t n = need < size ? need : size;
  if (n > 0) std::memcpy(buffer, name, static_cast<size_t>(n));
  int64_t left = size - need;
  if (surplus != nullptr) *surplus = left;
  return left < 0 ? 1207 : 0;
}

int message_open_clone_log(ZLVENV *env, ZLVENV *clone, const char *problem_name,
                           int clone_number, int header) {
  char dir[ENV_PARAM_STR_SIZE];
  int status = envcore_get_str(env, kParamWorkDir, dir);
  if (status != 0) return status;
  char path[ENV_PARAM_STR_SIZE + 32];
  std::snprintf(path, sizeof path, "%s/clone%d.log", dir, clone_number);

  close_log_file(clone);
  status = open_log_file(clone, path, "a");
  if (status == -1422) return 0;  // reported on the clone's error channel
  if (status != 0) return status;

  if (header != 0) {
    char when[64];
    time_t now = time(nullptr);
    if (ctime_r(&now, when) == nullptr) std::snprintf(when, sizeof when, "\n");
    message_printf(env, envcore(clone)->chnl_log, "\nLog for '%s' Clone_%d (V%s) %s\n",
                   problem_name != nullptr ? problem_name : "", clone_number,
                   envcore(clone)->version_text != nullptr ? envcore(clone)->version_text : "", when);
  }
  return 0;
}
