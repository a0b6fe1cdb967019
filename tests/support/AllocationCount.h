#pragma once

// Counts the program's heap allocations, so a test or a benchmark can show that decoding
// allocates nothing per packet once its output strings have grown. Link AllocationCount.cpp into
// the program: it replaces the global operator new.

#include <atomic>

namespace relaywatch::testing {

extern std::atomic<long long> allocationCount;

} // namespace relaywatch::testing
