// Zeroed work arrays of one presolve call, taken from the environment's
// allocator and freed together when the holder goes out of scope.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zelvo/env/env.h"
#include "zelvo/runtime/zlvsys.h"

// At most kMax arrays; take() answers null once they are all in use or the
// allocator fails.
template <int kMax>
class PresolveArrays {
 public:
  explicit PresolveArrays(ZLVENV *env) : env_(env) {}
  ~PresolveArrays() {
    for (int t = 0; t < count_; ++t) zlvsys_free(env_->allocator, &blocks_[t]);
  }
  PresolveArrays(const PresolveArrays &) = delete;
  PresolveArrays &operator=(const PresolveArrays &) = delete;

  template <typename T>
  T *take(int64_t n) {
    if (count_ == kMax) return nullptr;
    void *p = zlvsys_calloc(env_->allocator, size_t(n > 0 ? n : 1), sizeof(T));
    if (p == nullptr) return nullptr;
    blocks_[count_++] = p;
    return static_cast<T *>(p);
  }

  // Frees one array taken earlier and clears the caller's pointer to it.
  template <typename T>
  void give_back(T **p) {
    for (int t = 0; t < count_; ++t)
      if (blocks_[t] == *p) {
        zlvsys_free(env_->allocator, &blocks_[t]);
        blocks_[t] = blocks_[--count_];
        *p = nullptr;
        return;
      }
  }

 private:
  ZLVENV *env_;
  void *blocks_[kMax] = {};
  int count_ = 0;
};
