// The programs' heap budget: what a DOS program of the time had free, so
// that "not enough heap" is a real answer. Only sizes are accounted; the
// memory itself comes from the host.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pc {

constexpr size_t kDefaultHeapBytes = 512 * 1024;

// Starts a fresh heap of the given size (all of it free).
void SetHeapBudget(size_t bytes);
size_t HeapFree();  // MemAvail: the sum of all free space
// GetMem: run-time error kHeapOverflow (place given) when size does not fit.
void* HeapGet(size_t size, uint16_t place);
// GetMem for a block whose byte number skew falls on an align boundary (a
// power of two): data behind a header can start on a cache line.
void* HeapGetAligned(size_t size, size_t align, size_t skew, uint16_t place);
// FreeMem: the block goes back with the size recorded when it was handed
// out, so a caller cannot give back more or less than it took. A pointer
// that is not a live block of this heap is run-time error kInvalidPointer;
// none is allowed and does nothing.
void HeapRelease(void* p);
// What a program still holds when it ends goes back, as DOS takes back a
// program's memory whether it ended normally or through a run-time error.
void HeapReleaseAll();

}  // namespace pc
