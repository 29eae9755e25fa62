// Java native bridge: the registry of the environments and problems that
// Java made and freed. A Java long outlives the object it names; a handle
// freed through the bridge is refused before the library would read the
// freed block. Handles the bridge never saw (those the engine hands to
// callbacks) pass unchecked, as for C callers.
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "zelvo/jni/qelt_zelvo_Zelvo.h"

namespace zjni {

namespace {

// One address: live (made through the bridge, with the environment it
// belongs to) or freed (refused until the address is handed out again).
struct Entry {
  jlong addr;
  jlong owner;  // the environment of a problem; 0 for an environment
  bool freed;
  Entry *next;
};

constexpr size_t kBuckets = 1024;
Entry *g_buckets[kBuckets] = {};
pthread_rwlock_t g_lock = PTHREAD_RWLOCK_INITIALIZER;  // lookups share it
std::atomic<int64_t> g_freed{0};  // lets the common case skip the lock

size_t bucket_of(jlong a) {
  uint64_t v = uint64_t(a);
  v ^= v >> 17;
  v *= 0x9E3779B97F4A7C15ull;
  return size_t(v >> 54) % kBuckets;
}

Entry *find_locked(jlong a) {
  for (Entry *e = g_buckets[bucket_of(a)]; e != nullptr; e = e->next)
    if (e->addr == a) return e;
  return nullptr;
}

void set_freed_locked(Entry *e, bool freed) {
  if (e->freed == freed) return;
  e->freed = freed;
  g_freed.fetch_add(freed ? 1 : -1, std::memory_order_release);
}

void drop_locked(jlong a) {
  for (Entry **p = &g_buckets[bucket_of(a)]; *p != nullptr; p = &(*p)->next) {
    if ((*p)->addr == a) {
      Entry *gone = *p;
      *p = gone->next;
      set_freed_locked(gone, false);
      bridge_free(gone);
      return;
    }
  }
}

}  // namespace

void note_live(jlong addr, jlong owner) {
  if (addr == 0) return;
  pthread_rwlock_wrlock(&g_lock);
  Entry *e = find_locked(addr);
  if (e == nullptr) {
    e = static_cast<Entry *>(bridge_alloc(sizeof(Entry)));
    if (e != nullptr) {  // without memory the handle is only unchecked
      *e = Entry{addr, owner, false, g_buckets[bucket_of(addr)]};
      g_buckets[bucket_of(addr)] = e;
    }
  } else {
    e->owner = owner;
    set_freed_locked(e, false);
  }
  pthread_rwlock_unlock(&g_lock);
}

// Called at every legacy callback: the common case takes the shared lock.
void note_seen(jlong addr) {
  if (!is_freed(addr)) return;
  pthread_rwlock_wrlock(&g_lock);
  if (Entry *e = find_locked(addr); e != nullptr && e->freed) drop_locked(addr);
  pthread_rwlock_unlock(&g_lock);
}

void note_freed(jlong addr) {
  if (addr == 0) return;
  pthread_rwlock_wrlock(&g_lock);
  Entry *e = find_locked(addr);
  if (e == nullptr) {
    e = static_cast<Entry *>(bridge_alloc(sizeof(Entry)));
    if (e != nullptr) {
      *e = Entry{addr, 0, false, g_buckets[bucket_of(addr)]};
      g_buckets[bucket_of(addr)] = e;
    }
  }
  if (e != nullptr) set_freed_locked(e, true);
  pthread_rwlock_unlock(&g_lock);
}

// Closing an environment frees the problems it holds as well.
void note_env_closed(jlong env) {
  if (env == 0) return;
  pthread_rwlock_wrlock(&g_lock);
  for (Entry *head : g_buckets)
    for (Entry *e = head; e != nullptr; e = e->next)
      if (e->addr == env || (e->owner == env && !e->freed)) set_freed_locked(e, true);
  pthread_rwlock_unlock(&g_lock);
}

bool is_freed(jlong addr) {
  if (addr == 0 || g_freed.load(std::memory_order_acquire) == 0) return false;
  pthread_rwlock_rdlock(&g_lock);
  const Entry *e = find_locked(addr);
  const bool freed = e != nullptr && e->freed;
  pthread_rwlock_unlock(&g_lock);
  return freed;
}

bool is_live_env(jlong addr) {
  if (addr == 0) return false;
  pthread_rwlock_rdlock(&g_lock);
  const Entry *e = find_locked(addr);
  const bool live = e != nullptr && !e->freed && e->owner == 0;
  pthread_rwlock_unlock(&g_lock);
  return live;
}

int stale_code(jlong env, jlong lp) {
  if (is_freed(env)) return kNoEnvironment;
  if (is_freed(lp)) return kNoProblem;
  return 0;
}

}  // namespace zjni
