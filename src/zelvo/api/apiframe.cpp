/*
 * Carries an API call from its entry check to its final status. A body builds a frame on the
 * caller's handle, passes one of the entry checks, converts its arguments through the frame and
 * leaves through finish, which frees the temporaries and reports a failure. The frame's status_
 * links these steps: a failed check or conversion leaves its code there for the body to pick up.
 * The functions at the end run name getters on internal buffers and convert the result into the
 * caller's encoding.
 */
#include "zelvo/api/apiframe.h"


#include "zelvo/env/env.h"
#include "zelvo/model/load.h"
#include "zelvo/model/ouris.h"
#include "zelvo/model/zlvutility.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvsys.h"
#include "zelvo/runtime/zlvtext.h"
#include "zelvo/runtime/zlvutility.h"

// The start-up object of the record layer fills the tables every layer
// below it calls through. Every export of this layer runs on the frame or
// shares its object with frame users, so this reference pulls the start-up
// object into any program that links the static archive, with or without
// naming its anchor on the link line.
extern "C" void zlvrecord_start_anchor(void);
// The attribute keeps this otherwise unread pointer, and with it the reference, in the object
// file.
[[gnu::used]] static void (*const api_start_anchor)(void) = zlvrecord_start_anchor;

ZLVENV *api_inner_env(const void *handle) {
  return env_inner(static_cast<ZLVENV *>(const_cast<void *>(handle)));
}

// Nothing is checked here: env_ can be null until an entry check has passed, so a body must not
// use env() before that.
ApiFrame::ApiFrame(const void *handle, const char *routine, unsigned flags)
    : env_(api_inner_env(handle)), routine_(routine), flags_(flags) {}

ApiFrame::~ApiFrame() { release(); }

bool api_problem_running(const ZLVLP *lp) {
  // The guard stops the walk after 64 links, so a chain that loops back on itself still ends.
  for (int guard = 0; lp != nullptr && guard < 64; lp = lp->fixed_form, ++guard)
    if (lp->busy_count > 0) return true;
  return false;
}

bool api_env_optimising(const ZLVENV *env) {
  for (int guard = 0; env != nullptr && guard < 64; env = env->parent, ++guard)
    if (env->worker_nesting != 0) return true;
  return false;
}

// A passed entry check of a changing body fails with 1804 when the object
// is a problem that an optimisation is working on, or the node LP of a
// running MIP search (which its callbacks may read and solve only); a body
// that changes the environment fails while an optimisation runs in it.
int ApiFrame::refuse_running(int r, const void *object) {
  // An earlier failure wins over the refusals below, so the caller sees the first reason.
  if (r != 0) return r;
  if ((flags_ & API_ENV_CHANGES) && api_env_optimising(env_)) return 1804;
  if (!(flags_ & API_CHANGES) || !ouris_is_problem(object)) return r;
  const ZLVLP *lp = static_cast<const ZLVLP *>(object);
  if (api_problem_running(lp)) return 1804;
  return lp->search_node != 0 && !(flags_ & API_SOLVES) ? 1804 : 0;
}

int ApiFrame::enter(const void *object) {
  int r = api_check_env_lp(env_, object);
  // Accepting 1804 comes before refuse_running, which can set it again: a body allowed inside a
  // callback is still refused when it would change a running problem.
  if (r == 1804 && (flags_ & API_ACCEPT_1804)) r = 0;
  r = refuse_running(r, object);
  status_ = r;
  return r;
}

int ApiFrame::enter_single(const void *problem) {
  int r = api_check_env_single_lp(env_, problem);
  if (r == 1804 && (flags_ & API_ACCEPT_1804)) r = 0;
  r = refuse_running(r, problem);
  status_ = r;
  return r;
}

// The type test runs only once the object is known to be a problem, since it casts the pointer.
int ApiFrame::enter_frame_single(const void *problem) {
  int r = enter(problem);
  if (r == 0 && !ouris_is_problem(problem)) r = 1009;
  if (r == 0 && !ouris_is_single_problem(static_cast<const ZLVLP *>(problem))) r = 1023;
  status_ = r;
  return r;
}

// The environment check comes first, a call from an informational callback
// included; only then is the handle mapped to the problem holding the data.
int ApiFrame::enter_data(const void *problem, ZLVLP **lp) {
  *lp = nullptr;
  int r = api_check_env_lp(env_, problem);
  if (r == 1804 && (flags_ & API_ACCEPT_1804)) r = 0;
  if (r == 0) {
    ZLVLP *held = static_cast<ZLVLP *>(const_cast<void *>(problem));
    if (ouris_lp_of(held, &held))
      *lp = held;
    else
      r = 1009;
  }
  // The refusal looks at the handle the caller passed, not at the problem that *lp was mapped to.
  r = refuse_running(r, problem);
  status_ = r;
  return r;
}

// The converted text belongs to the frame and is gone after finish or the destructor. The name
// check reads the caller's own text, and only when the conversion succeeded.
const char *ApiFrame::in_string(const char *text) {
  const char *use = in_text(text);
  if (use != nullptr && status_ == 0) {
    int r = zlvtext_check_name(text);
    if (r != 0) {
      status_ = r;
      return nullptr;
    }
  }
  return use;
}

const char *ApiFrame::in_string(const char *text, int *status) {
  if (*status != 0 || text == nullptr) return nullptr;
  const char *use = in_string(text);
  if (use == nullptr) *status = status_ != 0 ? status_ : 1001;
  return use;
}

const char *ApiFrame::in_text(const char *text) {
  if (text == nullptr) return nullptr;
  const char *use = nullptr;
  char *owned = nullptr;
  // A non-null owned is a buffer the frame has to free, and it is recorded even when the
  // conversion failed.
  int r = zlvicu_to_internal(env_, text, &use, &owned);
  if (owned != nullptr) {
    if (owned_count_ < kMaxOwned) {
      owned_[owned_count_++] = owned;
    } else {
      // With all eight slots taken the buffer is freed at once and the call fails with 1001, as
      // nothing would free it later.
      zlvsys_free(env_->allocator, &owned);
      r = r ? r : 1001;
    }
  }
  if (r != 0) {
    status_ = r;
    return nullptr;
  }
  return use;
}

const char *const *ApiFrame::in_names(const char *const *names, int64_t count) {
  if (names == nullptr) return nullptr;
  if (array_count_ >= kMaxArrays) {
    status_ = 1001;
    return nullptr;
  }
  // The slot is claimed before the conversion, so release also covers an array whose conversion or
  // check failed.
  ZlvicuArray *holder = &arrays_[array_count_++];
  int r = zlvicu_array_to_internal(env_, names, count, holder);
  if (r == 0) r = zlvtext_check_names(names, count);
  if (r != 0) {
    status_ = r;
    return nullptr;
  }
  return holder->converted;
}

const int64_t *ApiFrame::widen(const int32_t *begins, int64_t n) {
  if (begins == nullptr) return nullptr;
  int64_t *copy = nullptr;
  // The free slot is tested before allocating, so a copy is never made that the frame could not
  // own.
  int r = owned_count_ < kMaxOwned ? zlvsys_int_array_copy(env_, &copy, begins, n) : 1001;
  if (r != 0 || copy == nullptr) {
    status_ = r ? r : 1001;
    return nullptr;
  }
  owned_[owned_count_++] = copy;
  return copy;
}

int ApiFrame::narrow(int64_t v, int32_t *dst) { return zlvsys_long_to_int(v, dst); }

int32_t ApiFrame::narrow_result(int64_t v) { return error_check_int32(env_, v); }

// Resetting the counts makes a second call do nothing, which matters because finish releases first
// and the destructor again.
void ApiFrame::release() {
  for (int i = 0; i < owned_count_; ++i) zlvsys_free(env_->allocator, &owned_[i]);
  owned_count_ = 0;
  for (int i = 0; i < array_count_; ++i) zlvicu_array_free(env_, &arrays_[i]);
  array_count_ = 0;
}

// Pointers obtained from in_string, in_names or widen are dead once this returns. A negative
// status comes back as its absolute value, so -1207 yields 1207.
int ApiFrame::finish(int status, bool size_query) {
  release();
  status_ = status;
  if (status == 0) return 0;
  int code = status < 0 ? -status : status;
  if ((flags_ & API_SILENT) || env_ == nullptr || (code == 1207 && size_query)) return code;
  error_report(env_, &status);
  return status < 0 ? -status : status;
}

int ApiFrame::finish_lookup(int status) {
  if (status != 1210) return finish(status);
  // Finishing with 0 frees the temporaries without a report; 1210 is then returned by hand.
  finish(0);
  return 1210;
}

int api_names_to_caller(ApiFrame &f, ZLVLP *p, ApiNamesEngine engine, char **names, char *store,
                        int64_t space, int64_t *wide, int32_t begin, int32_t end) {
  Allocator *a = f.env()->allocator;
  if (store == nullptr && space != 0) return 1004;
  if (space < 0) return 1003;
  // The range includes end, so begin 2 and end 4 give 3 names; an end below begin gives no names
  // and skips the allocations.
  const int64_t n = int64_t(end) - begin + 1;
  int64_t isize = 0;
  if (space != 0 && n > 0) {
    uint64_t t = 0;
    // Room is four bytes for each caller byte plus 40 for each name: a space of 100 and 3 names
    // give 520. A sum that does not fit fails with 1001.
    if (!zlvsys_size_sum(&t, 2, 4, uint64_t(space), 40, uint64_t(n)) || t > uint64_t(INT64_MAX))
      return 1001;
    isize = int64_t(t);
  }
  char **inames = nullptr;
  char *istore = nullptr;
  if (names != nullptr && n > 0) {
    inames = static_cast<char **>(zlvsys_malloc(a, sizeof(char *) * size_t(n)));
    if (inames == nullptr) return 1001;
    if (isize > 0) {
      istore = static_cast<char *>(zlvsys_malloc(a, size_t(isize)));
      if (istore == nullptr) {
        zlvsys_free(a, &inames);
        return 1001;
      }
    }
  }
  int64_t isur = 0;
  int s = engine(f.env(), p, inames, istore, isize, &isur, begin, end);
  // Code 1207 is converted too, because the shortage has to be restated in the caller's encoding.
  if ((s == 0 || s == 1207) && n > 0)
    s = zlvicu_names_to_user(f.env(), names, store, space, wide, inames, n, istore, isize,
                             isur);
  zlvsys_free(a, &istore);
  zlvsys_free(a, &inames);
  return s;
}

int api_name_to_caller(ApiFrame &f, ZLVLP *p, ApiNameEngine engine, char *buffer, int64_t space,
                       int64_t *wide, int32_t which) {
  // The plain engine and its index travel through the untyped context pointer. The lambda captures
  // nothing, so it converts to a function pointer, and ctx only has to live until api_name_fill
  // returns.
  struct Ctx {
    ApiNameEngine engine;
    int32_t which;
  } ctx{engine, which};
  auto fill = [](const void *c, ZLVENV *e, ZLVLP *q, char *b, int64_t n, int64_t *sur) {
    const Ctx *x = static_cast<const Ctx *>(c);
    return x->engine(e, q, b, n, sur, x->which);
  };
  return api_name_fill(f, p, fill, &ctx, buffer, space, wide);
}

int api_name_fill(ApiFrame &f, ZLVLP *p, ApiNameFill fill, const void *ctx, char *buffer,
                  int64_t space, int64_t *wide) {
  Allocator *a = f.env()->allocator;
  if (space < 0) return 1003;
  int64_t isize = 0;
  if (space != 0) {
    uint64_t t = 0;
    if (!zlvsys_size_sum(&t, 2, 4, uint64_t(space), 1, uint64_t(40)) || t > uint64_t(INT64_MAX))
      return 1001;
    isize = int64_t(t);
  }
  char *ibuf = nullptr;
  // A space of 0 or a null buffer allocates nothing, and the filler then gets a null buffer.
  if (buffer != nullptr && isize > 0) {
    ibuf = static_cast<char *>(zlvsys_malloc(a, size_t(isize)));
    if (ibuf == nullptr) return 1001;
  }
  int64_t isur = 0;
  int s = fill(ctx, f.env(), p, ibuf, isize, &isur);
  if (s == 0 || s == 1207) s = zlvicu_to_user(f.env(), buffer, space, wide, ibuf, isize, isur);
  zlvsys_free(a, &ibuf);
  return s;
}

