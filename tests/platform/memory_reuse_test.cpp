#include "platform/memory_reuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <malloc.h>

namespace vantix::platform {
namespace {

// A block of the size a drawn card takes for a moment, freed: it stays with
// the program for the next card instead of going back to the system.
TEST(MemoryReuse, AFreedBlockOfACardsSizeStaysForTheNext)
{
    ASSERT_TRUE(KeepFreedMemoryForReuse());
    constexpr std::size_t kBlock = 24 * 1024 * 1024;
    const std::size_t keptBefore = mallinfo2().fordblks;
    void *block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, keptBefore + kBlock);
}

} // namespace
} // namespace vantix::platform
