// A clean-up that runs when its scope ends, also when a throw unwinds it:
// the owner of blocks held in plain pointers across calls that may throw.
#pragma once

template <class F>
struct AtScopeEnd {
  F free;
  ~AtScopeEnd() { free(); }
};
template <class F>
AtScopeEnd(F) -> AtScopeEnd<F>;
