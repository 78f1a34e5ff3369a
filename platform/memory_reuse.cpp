#include "platform/memory_reuse.h"

#include <malloc.h>

namespace vantix::platform {

namespace {

// Blocks up to this size come from the heap and are reused; larger ones are
// mapped and unmapped on their own (glibc's largest threshold on 64 bits).
constexpr int kMappedFrom = 32 * 1024 * 1024;
// Free memory at the heap's top is given back only beyond this.
constexpr int kGivenBackBeyond = 64 * 1024 * 1024;

} // namespace

bool KeepFreedMemoryForReuse()
{
    return mallopt(M_MMAP_THRESHOLD, kMappedFrom) == 1 && mallopt(M_TRIM_THRESHOLD, kGivenBackBeyond) == 1;
}

} // namespace vantix::platform
