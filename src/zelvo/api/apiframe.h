// The frame every default body runs in: inner environment by the magic
// word, the entry check, string conversion from the API encoding, widening
// of 32-bit begin arrays, narrowing of 64-bit results, release of the
// temporaries and the one report of a failure.
#pragma once

#include <cstdint>

#include "zelvo.h"
#include "zelvo/runtime/zlvicu.h"

enum ApiFrameFlags : unsigned {
  API_SILENT = 1,       // never print the failure, return its absolute value
  API_ACCEPT_1804 = 2,  // may be called from inside an informational callback
  // Changes, frees or re-optimises the problem it enters with: refused with
  // 1804 while an optimisation of that problem runs (a call from one of its
  // callbacks), so the running search keeps its data.
  API_CHANGES = 4,
  // With API_CHANGES: solves the problem without changing its model, which
  // a MIP search's callbacks may do on its node LP (a solve callback solves
  // it); refused only while an optimisation of the problem itself runs.
  API_SOLVES = 8,
  // Changes the environment as a whole (its defaults, the parameters of a
  // set or a file, the table set): refused with 1804 while an optimisation
  // runs in the environment, whose work reads them.
  API_ENV_CHANGES = 16,
};

class ApiFrame {
 public:
  // The handle as the caller passed it; routine is the export name of the
  // body's width (used by the range messages).
  ApiFrame(const void *handle, const char *routine, unsigned flags = 0);
  ~ApiFrame();
  ApiFrame(const ApiFrame &) = delete;
  ApiFrame &operator=(const ApiFrame &) = delete;

  // Entry check (1002, 1806, 1804) with an optional object; 1804 counts as
  // passed for API_ACCEPT_1804 bodies. Returns the status (0 passed).
  int enter(const void *object = nullptr);
  // Entry check of a body that changes a problem: 1009 for no problem and
  // 1023 for a fixed-type problem take precedence over a pending 1804.
  int enter_single(const void *problem);
  // The frame's own order for a body that needs a single problem: the entry
  // check (1002, 1806, 1804) first, then 1009 for no problem and 1023 for a
  // fixed-type problem.
  int enter_frame_single(const void *problem);
  // Entry check of a body that reads a problem: the entry check as enter()
  // (1002, 1806, 1804), then the problem that holds the data (the fixed form
  // of a fixed-type problem) is stored in *lp; 1009 when there is none.
  int enter_data(const void *problem, ZLVLP **lp);

  // One caller string in the internal encoding; null with status() set on
  // failure (1235, 1810, 1001, then 1236 for a control character in the
  // caller's own string). A null string stays null.
  const char *in_string(const char *text);
  // in_string for a body that carries its status in *status: nothing is
  // converted while *status is nonzero or for a null text; a failed
  // conversion sets *status (1001 when the frame holds no code).
  const char *in_string(const char *text, int *status);
  // The same conversion for a message text, which may hold newlines and
  // other control characters.
  const char *in_text(const char *text);
  // An array of count names; null entries stay null.
  const char *const *in_names(const char *const *names, int64_t count);
  // A 64-bit copy of a 32-bit begin array of n entries (null stays null).
  const int64_t *widen(const int32_t *begins, int64_t n);
  // Narrows v into *dst: INT_MAX / INT_MIN and 1810 when it does not fit.
  int narrow(int64_t v, int32_t *dst);
  // Narrows a returned count, printing 1810 when it does not fit.
  int32_t narrow_result(int64_t v);

  // Release the temporaries, report a nonzero status once and return its
  // absolute value. size_query: the caller passed a space of 0, so 1207 is
  // returned without printing.
  int finish(int status, bool size_query = false);
  // finish for a name lookup: a name not found (1210) is the answer and is
  // returned without being reported.
  int finish_lookup(int status);

  ZLVENV *env() const { return env_; }
  int status() const { return status_; }
  const char *routine() const { return routine_; }

 private:
  static constexpr int kMaxOwned = 8;
  static constexpr int kMaxArrays = 4;
  void release();
  int refuse_running(int r, const void *object);
  ZLVENV *env_;
  const char *routine_;
  unsigned flags_;
  int status_ = 0;
  void *owned_[kMaxOwned] = {};
  int owned_count_ = 0;
  ZlvicuArray arrays_[kMaxArrays] = {};
  int array_count_ = 0;
};

// Range name getter over an engine that writes internal UTF-8 names (four
// bytes per caller byte and ten per name of slack) for a problem already
// entered: checks the store (1004) and space (1003), runs the engine on
// internal buffers and converts the names into the caller's encoding;
// *wide receives the 64-bit surplus.
using ApiNamesEngine = int (*)(ZLVENV *, ZLVLP *, char **, char *, int64_t, int64_t *, int32_t,
                               int32_t);
int api_names_to_caller(ApiFrame &f, ZLVLP *p, ApiNamesEngine engine, char **names, char *store,
                        int64_t space, int64_t *wide, int32_t begin, int32_t end);

// Single name getter over an engine that writes one internal UTF-8 name
// with its own surplus, for a problem already entered: checks the space
// (1003), runs the engine on an internal buffer of 4 x space + 40 bytes and
// converts the name into the caller's encoding; *wide receives the 64-bit
// surplus measured in the caller's encoding.
using ApiNameEngine = int (*)(ZLVENV *, ZLVLP *, char *, int64_t, int64_t *, int32_t);
int api_name_to_caller(ApiFrame &f, ZLVLP *p, ApiNameEngine engine, char *buffer, int64_t space,
                       int64_t *wide, int32_t which);
// The same over a filler that carries its own context.
using ApiNameFill = int (*)(const void *ctx, ZLVENV *, ZLVLP *, char *, int64_t, int64_t *);
int api_name_fill(ApiFrame &f, ZLVLP *p, ApiNameFill fill, const void *ctx, char *buffer,
                  int64_t space, int64_t *wide);

// Whether an optimising call is working on the problem or on one of the
// fixed forms derived from it.
bool api_problem_running(const ZLVLP *lp);

// Whether an optimisation runs in the environment or in one it descends
// from (a call from one of its callbacks, or from another thread).
bool api_env_optimising(const ZLVENV *env);

// Inner environment of a handle: the record's inner pointer when the first
// word is the environment magic, else null.
ZLVENV *api_inner_env(const void *handle);

// Writes the text of an error code to the environment's error channel
// through its table set (the environment's error reporter).
void api_report_error(ZLVENV *handle, int code);
