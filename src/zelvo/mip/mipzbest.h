// Best-bound tracker of a search state: the state's own bound, the bounds
// last reported by its workers (one slot each) and a cap known from
// elsewhere. The tracker's value is the minimum of all of them. It has no
// lock: its users serialise changes, and every bound is loaded and stored
// whole, so readers on other threads (the node log) see a value that was
// written. The slot array changes only while no worker runs.
#pragma once

#include <cstdint>

#include "zelvo.h"

struct MipBoundTracker {
  int32_t nchildren;
  double own;        // -1e75 when nothing is known
  double cap;        // 1e75 when none
  double *children;  // nchildren entries, null without slots
};

// A tracker without slots, own bound -1e75 and cap 1e75; null and 1001.
MipBoundTracker *mipzbest_new(ZLVENV *env, int *status);
// A worker's tracker: own bound -1e75, cap the parent's current value.
MipBoundTracker *mipzbest_new_child(ZLVENV *env, const MipBoundTracker *parent, int *status);
// Makes n slots, each set to the own bound, after folding the old slots
// into the own bound; nothing when the tracker has at most one slot and n
// is at most 1. 0, or 1001 (the tracker then has no slots).
int mipzbest_set_children(ZLVENV *env, MipBoundTracker *t, int32_t n);
void mipzbest_free(ZLVENV *env, MipBoundTracker **t);
// Stores value in slot index when the tracker has slots (index range-checked).
void mipzbest_set_child(MipBoundTracker *t, int32_t index, double value);
double mipzbest_get_bound(const MipBoundTracker *t);
double mipzbest_get_bound_uncapped(const MipBoundTracker *t);
void mipzbest_set_own(MipBoundTracker *t, double value);
void mipzbest_set_cap(MipBoundTracker *t, double value);
// The child's uncapped value goes into the parent's slot index; the child's
// cap becomes the minimum of the parent's own bound and its other slots.
void mipzbest_report_child(MipBoundTracker *parent, MipBoundTracker *child, int32_t index);
