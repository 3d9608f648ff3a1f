// Where the demo's run-time errors come from: the segment of a report
// names the unit (0 for heap overflow, which the heap reports itself), the
// offset the step, so a report line points at its cause.
#pragma once
#include <cstdint>

namespace wave {

constexpr uint16_t kSegVideo = 0x0002;
constexpr uint16_t kSegPcx = 0x0003;

// Heap places (offsets within the segment of the unit that allocates).
constexpr uint16_t kPlaceNewObject = 0x0010;
constexpr uint16_t kPlaceRegistryNode = 0x0020;
constexpr uint16_t kPlaceAllocBlock = 0x0030;

}  // namespace wave
