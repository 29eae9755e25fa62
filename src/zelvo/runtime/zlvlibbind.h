// Routines of a shared library bound at their first use, so that a process
// that never needs the library does not load it.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

// The first of the named libraries that opens; null names are passed over.
inline void *zlvlib_open_first(std::initializer_list<const char *> names) {
  for (const char *name : names) {
    if (name == nullptr) continue;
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
