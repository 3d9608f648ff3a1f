#include "platform/heap.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/exit_chain.h"

namespace pc {
namespace {
size_t g_free = kDefaultHeapBytes;
// Blocks handed out and not yet released: their sizes, and where the host
// memory under them starts (before the block when it was aligned).
struct Held {
  size_t size;
  void* base;
};
std::unordered_map<void*, Held>& Live() {
  static std::unordered_map<void*, Held> live;
  return live;
}
}  // namespace

void SetHeapBudget(size_t bytes) { g_free = bytes; }
size_t HeapFree() { return g_free; }

void* HeapGet(size_t size, uint16_t place) {
  if (size > g_free) RunError(kHeapOverflow, 0, place);
  void* p = std::calloc(1, size ? size : 1);
  if (!p) RunError(kHeapOverflow, 0, place);
  g_free -= size;
  Live().emplace(p, Held{size, p});
  return p;
}

void* HeapGetAligned(size_t size, size_t align, size_t skew, uint16_t place) {
  if (size > g_free) RunError(kHeapOverflow, 0, place);
  const size_t lead = (align - skew % align) % align;
  const size_t host = (lead + size + align - 1) / align * align;
  auto* base = static_cast<uint8_t*>(std::aligned_alloc(align, host ? host : align));
  if (!base) RunError(kHeapOverflow, 0, place);
  std::memset(base, 0, host);
  g_free -= size;
  Live().emplace(base + lead, Held{size, base});
  return base + lead;
}

void HeapRelease(void* p) {
  if (!p) return;
  auto it = Live().find(p);
  // Not a block of this heap, or one already released: freeing it would
  // corrupt the host's heap.
  if (it == Live().end()) RunError(kInvalidPointer, 0, 0);
  Held held = it->second;
  Live().erase(it);
  std::free(held.base);
  g_free += held.size;
}

void HeapReleaseAll() {
  for (auto& [p, held] : Live()) {
    std::free(held.base);
    g_free += held.size;
  }
  Live().clear();
}

}  // namespace pc
