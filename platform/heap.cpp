#include "platform/heap.h"

#include <cstdlib>
#include <unordered_map>

#include "platform/exit_chain.h"

namespace pc {
namespace {
size_t g_free = kDefaultHeapBytes;
// Blocks handed out and not yet released, with their sizes.
std::unordered_map<void*, size_t>& Live() {
  static std::unordered_map<void*, size_t> live;
  return live;
}
}  // namespace

void SetHeapBudget(size_t bytes) { g_free = bytes; }
size_t HeapFree() { return g_free; }

void* HeapGet(size_t size, uint16_t place) {
  if (size > g_free) RunError(203, 0, place);
  void* p = std::calloc(1, size ? size : 1);
  if (!p) RunError(203, 0, place);
  g_free -= size;
  Live().emplace(p, size);
  return p;
}

void HeapRelease(void* p, size_t size) {
  if (!p) return;
  Live().erase(p);
  std::free(p);
  g_free += size;
}

void HeapReleaseAll() {
  for (auto& [p, size] : Live()) {
    std::free(p);
    g_free += size;
  }
  Live().clear();
}

}  // namespace pc
