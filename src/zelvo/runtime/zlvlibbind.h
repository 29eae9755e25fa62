// Routines of a shared library bound at their first use, so that a process
// that never needs the library does not load it.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

// The first of the named libraries that opens; null names are passed over.
// With loaded given, it tells whether the process had that library loaded
// already.
inline void *zlvlib_open_first(std::initializer_list<const char *> names, bool *loaded = nullptr) {
  for (const char *name : names) {
    if (name == nullptr) continue;
    if (loaded != nullptr) {
      if (void *h = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        *loaded = true;
        return h;
      }
    }
    if (void *h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return h;
  }
  return nullptr;
}

// Takes one routine of an opened library; false when the library lacks it.
template <class F>
bool zlvlib_bind(void *h, const char *name, F *slot) {
  *slot = reinterpret_cast<F>(dlsym(h, name));
  return *slot != nullptr;
}
