#include "platform/heap.h"

#include <cstdlib>

#include "platform/exit_chain.h"

namespace pc {
namespace {
size_t g_free = kDefaultHeapBytes;
}

void SetHeapBudget(size_t bytes) { g_free = bytes; }
size_t HeapFree() { return g_free; }

void* HeapGet(size_t size, uint16_t place) {
  if (size > g_free) RunError(203, 0, place);
  void* p = std::calloc(1, size ? size : 1);
  if (!p) RunError(203, 0, place);
  g_free -= size;
  return p;
}

void HeapRelease(void* p, size_t size) {
  if (!p) return;
  std::free(p);
  g_free += size;
}

}  // namespace pc
