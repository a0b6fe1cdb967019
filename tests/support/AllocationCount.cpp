/*
 * Backs the global new and delete with malloc and free, adding one to a shared atomic counter for
 * each request passing through here, even one that then fails.
 */
#include "tests/support/AllocationCount.h"

#include <cstdlib>
#include <new>

namespace relaywatch::testing {

std::atomic<long long> allocationCount { 0 };

} // namespace relaywatch::testing

void* operator new(std::size_t size)
{
    ++relaywatch::testing::allocationCount;
    // malloc(0) may return null, which would read as out of memory, so a zero size asks for one
    // byte.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
