#pragma once
// Exclusive byte-range locks that other processes see. A lock belongs to one
// open of the file, so a second open in the same process is refused too, and
// closing the file releases it.
#include <cstdint>

#include "foundation/platform/file.h"

namespace velmora::platform {

// Takes the range without waiting: false when another open holds it.
bool try_lock_range(File& file, std::uint64_t offset, std::uint64_t length);
void unlock_range(File& file, std::uint64_t offset, std::uint64_t length);

}  // namespace velmora::platform
