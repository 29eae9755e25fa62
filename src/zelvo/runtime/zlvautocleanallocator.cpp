/*
 * Puts a doubly linked header in front of each block taken from the parent allocator, so that
 * blocks not freed singly can be released together. The list starts at the record's newest field:
 * allocation pushes there, while free and realloc step back from the caller's pointer to its
 * header and unlink it. Init must come first, and the parent must outlive the blocks.
 */
#include "zelvo/runtime/zlvautocleanallocator.h"

#include <cstdint>
#include <cstring>

namespace {

// 16-byte header in front of every block handed out.
struct AutoHeader {
  AutoHeader *newer;
  AutoHeader *older;
};
static_assert(sizeof(AutoHeader) == 16);

// Being 16, this offset keeps any 16-byte alignment the parent's blocks have.
constexpr size_t kHeader = sizeof(AutoHeader);

void link_newest(Allocator *a, AutoHeader *h) {
  AutoHeader *top = static_cast<AutoHeader *>(a->newest);
  h->newer = nullptr;
  h->older = top;
  if (top != nullptr) top->newer = h;
  a->newest = h;
}

void unlink(Allocator *a, AutoHeader *h) {
  if (a->newest == h) a->newest = h->older;
  if (h->newer != nullptr) h->newer->older = h->older;
  if (h->older != nullptr) h->older->newer = h->newer;
}

void *ac_malloc(Allocator *a, size_t size) {
  if (size > SIZE_MAX - kHeader) return nullptr;
  Allocator *parent = a->parent;
  AutoHeader *h = static_cast<AutoHeader *>(parent->malloc(parent, size + kHeader));
  if (h == nullptr) return nullptr;
  link_newest(a, h);
  return reinterpret_cast<char *>(h) + kHeader;
}

void *ac_calloc(Allocator *a, size_t count, size_t size) {
  // The bound leaves room for the header, so neither the product nor ac_malloc's addition can
  // wrap.
  if (size != 0 && count > (SIZE_MAX - kHeader) / size) return nullptr;
  void *p = ac_malloc(a, count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}

void *ac_memalign(Allocator *, size_t, size_t) { return nullptr; }

void *ac_realloc(Allocator *a, void *ptr, size_t size) {
  if (ptr == nullptr) return ac_malloc(a, size);
  if (size > SIZE_MAX - kHeader) return nullptr;
  AutoHeader *h = reinterpret_cast<AutoHeader *>(static_cast<char *>(ptr) - kHeader);
  // Unlinked before the call because realloc may move the block, leaving its neighbours pointing
  // at the old address.
  unlink(a, h);
  Allocator *parent = a->parent;
  AutoHeader *q = static_cast<AutoHeader *>(parent->realloc(parent, h, size + kHeader));
  if (q == nullptr) {
    link_newest(a, h);  // the old block stays valid and stays on the list
    return nullptr;
  }
  link_newest(a, q);
  return reinterpret_cast<char *>(q) + kHeader;
}

void ac_free(Allocator *a, void *ptr) {
  if (ptr == nullptr) return;
  AutoHeader *h = reinterpret_cast<AutoHeader *>(static_cast<char *>(ptr) - kHeader);
  unlink(a, h);
  a->parent->free(a->parent, h);
}

}  // namespace

void zlvautocleanallocator_init(Allocator *a, Allocator *parent) {
  a->self = a;
  a->malloc = ac_malloc;
  a->calloc = ac_calloc;
  a->memalign = ac_memalign;
  a->realloc = ac_realloc;
  a->free = ac_free;
  a->failures = 0;
  a->parent = parent;
  a->newest = nullptr;
}

void zlvautocleanallocator_free_all(Allocator *a) {
  while (a->newest != nullptr) {
    AutoHeader *h = static_cast<AutoHeader *>(a->newest);
    // Reads the links of h before it is freed and moves newest to the next older block, which ends
    // the loop.
    unlink(a, h);
    a->parent->free(a->parent, h);
  }
}

int zlvautocleanallocator_is_empty(const Allocator *a) {
  return a == nullptr || a->newest == nullptr ? 1 : 0;
}
