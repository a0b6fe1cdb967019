#pragma once

// Counts the program's heap allocations, so a benchmark can show that decoding allocates nothing
// per packet once its output strings have grown. Link AllocationCount.cpp into the program: it
// replaces the global operator new.

#include <atomic>

namespace relaywatch::bench {

extern std::atomic<long long> allocationCount;

} // namespace relaywatch::bench
