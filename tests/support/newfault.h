// Fault injection for the standard library's allocations: a test binary
// that links newfault.inc (through one of its role's helper sources) gets a
// global operator new that throws std::bad_alloc once, at the chosen
// allocation after arm().
#pragma once

namespace newfault {

// The allocation after `after` more successful ones throws; later ones
// succeed again.
void arm(long after);
void disarm();
// Whether the armed allocation was reached (and threw) since arm().
bool fired();
// Allocations counted since the last arm() while armed (arm with a count
// beyond the run's to learn how many the run takes).
long counted();

}  // namespace newfault

// Leak checking of the address sanitizer off for the scope: blocks taken
// inside it are never reported (out-of-memory paths that unwind a pass).
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
struct LeakCheckOff {
  LeakCheckOff() { __lsan_disable(); }
  ~LeakCheckOff() { __lsan_enable(); }
};
#else
struct LeakCheckOff {
  LeakCheckOff() {}
};
#endif

namespace newfault {

// call() with the allocation after `after` armed, and the leak check off
// for it: the unwinding of a pass may keep blocks on paths no sweep has
// shown free.
template <class F>
int armed_call(long after, F call) {
  LeakCheckOff off;
  arm(after);
  const int rc = call();
  disarm();
  return rc;
}

}  // namespace newfault
