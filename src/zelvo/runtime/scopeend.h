// Clean-ups tied to a scope: the owner of blocks held in plain pointers,
// locks and settings across calls that may throw.
#pragma once

#include <exception>

// Runs its clean-up when the scope ends, also when a throw unwinds it.
template <class F>
struct AtScopeEnd {
  F free;
  ~AtScopeEnd() { free(); }
};
template <class F>
AtScopeEnd(F) -> AtScopeEnd<F>;

// Runs its clean-up only when a throw unwinds the scope; the normal path
// does its own.
template <class F>
struct AtScopeUnwind {
  F undo;
  int pending = std::uncaught_exceptions();
  ~AtScopeUnwind() {
    if (std::uncaught_exceptions() > pending) undo();
  }
};
template <class F>
AtScopeUnwind(F) -> AtScopeUnwind<F>;
