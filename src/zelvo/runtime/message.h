// Message channels: line-buffered text delivered to screen, log file,
// library streams and caller functions.
#ifndef ZELVO_RUNTIME_MESSAGE_H
#define ZELVO_RUNTIME_MESSAGE_H

#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "zelvo.h"

struct Allocator;

// Caller function of a function destination: (caller handle, text).
typedef void (*MessageFunc)(void *handle, const char *text);

// Capacity of a channel's line buffer (a NUL byte follows it).
constexpr uint64_t MESSAGE_LINE_CAPACITY = 4096;

// Destination node flags.
constexpr int32_t MESSAGE_DEST_OWNS_STREAM = 1;  // stream closed on removal
constexpr int32_t MESSAGE_DEST_ALLOCATED = 2;    // node (and its mutex) freed on removal
constexpr int32_t MESSAGE_DEST_SCREEN_ON = 4;    // screen node only: attached

// One destination of a channel. An allocated node is one block: the node
// followed by its own mutex, which `mutex` names.
struct MessageDest {
  ZLVCHNL *channel;
  MessageDest *next;
  pthread_mutex_t *mutex;
  ZLVFILE *stream;  // null until first needed for the screen
  int32_t flags;
};

// A message channel (ZLVCHNL). Four of them live inline in every
// environment record.
struct zlvchnl {
  ZLVENV *env;
  MessageDest *first;
  MessageDest screen;
  char buffer[MESSAGE_LINE_CAPACITY + 1];
  uint64_t fill;
  int32_t immediate;
};

void message_channel_init(ZLVENV *env, ZLVCHNL *channel);
void message_channel_destroy(ZLVENV *env, ZLVCHNL *channel);

// Appends text and sends completed lines; null or empty text sends
// whatever is pending.
void message_deliver(Allocator *alloc, ZLVCHNL *channel, const char *text);

int message_dest_flush(MessageDest *dest);
int message_flush_channel(ZLVCHNL *channel);
int message_disconnectchannel(ZLVENV *env, ZLVCHNL *channel);

void message_screen_on(ZLVCHNL *channel);
void message_screen_off(ZLVCHNL *channel);

int message_add_stream_dest(ZLVENV *env, ZLVCHNL *channel, ZLVFILE *stream);
int message_remove_stream_dest(ZLVENV *env, ZLVCHNL *channel, ZLVFILE *stream);
int message_addfuncdest(ZLVENV *env, ZLVCHNL *channel, void *handle, MessageFunc fn);
int message_delfuncdest(ZLVENV *env, ZLVCHNL *channel, void *handle, MessageFunc fn);

// Formatting entry points return the number of UTF-8 characters of the text.
int message_printf(ZLVENV *env, ZLVCHNL *channel, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int message_printf_alloc(Allocator *alloc, ZLVCHNL *channel, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int message_vprintf(ZLVENV *env, ZLVCHNL *channel, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
int message_vformat(char *buffer, size_t length, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
int message_vprintf_alloc(Allocator *alloc, ZLVCHNL *channel, const char *format,
                          va_list args) __attribute__((format(printf, 3, 0)));
int message_vprintf_immediate(int immediate, ZLVENV *env, ZLVCHNL *channel,
                              const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
int message_msgstr(int immediate, ZLVENV *env, ZLVCHNL *channel, const char *text);
void message_puts(Allocator *alloc, ZLVCHNL *channel, const char *text);

int env_getchannels(ZLVENV *env, ZLVCHNL **results, ZLVCHNL **warning,
                    ZLVCHNL **error, ZLVCHNL **log);
int env_flushstdchannels(ZLVENV *env);

int message_setlogfilename(ZLVENV *env, const char *path, const char *mode);
int message_getlogfilename(ZLVENV *env, char *buffer, int64_t size, int64_t *surplus);
int message_open_clone_log(ZLVENV *env, ZLVENV *clone, const char *problem_name,
                           int clone_number, int header);

#endif  // ZELVO_RUNTIME_MESSAGE_H
