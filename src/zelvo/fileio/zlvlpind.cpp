// Indicator head of the grammar LP reader.
#include "zelvo/fileio/zlvlpind.h"

#include "zelvo/fileio/zlvlpmem.h"

// Builds and releases the head record, which owns its own copy of the variable name. Both blocks
// come from the same allocator and must go back to it.
LpIndicatorHead *zlvlpind_create(Allocator *a, const char *text, int64_t length,
                                 int32_t complemented, int32_t kind) {
  if (length < 0 || (text == nullptr && length > 0)) return nullptr;
  auto *h = static_cast<LpIndicatorHead *>(zlvlpmem_alloc(a, sizeof(LpIndicatorHead)));
  if (h == nullptr) return nullptr;
  h->name = zlvlpmem_strndup(a, length > 0 ? text : "", static_cast<size_t>(length));
  // Without a name the half-built record is released, so callers get a complete head or null.
  if (h->name == nullptr) {
    zlvlpmem_free(a, h);
    return nullptr;
  }
  h->length = length;
  h->complemented = complemented;
  h->kind = kind;
  return h;
}

void zlvlpind_free(Allocator *a, LpIndicatorHead *h) {
  if (h == nullptr) return;
  zlvlpmem_free(a, h->name);
  zlvlpmem_free(a, h);
}
