// Raw, uninitialised storage for the containers. Blocks of 2 MiB and more are
// 2 MiB-aligned and advised for transparent huge pages: touching a fresh
// 100-megapixel buffer then costs a few page faults instead of tens of thousands.
// The last two released huge blocks (512 MiB at most in all) are kept for a
// request of the same rounded size; they go back before any allocation is refused.
#pragma once

#include <cstddef>

namespace ubrix {

inline constexpr std::size_t huge_block_threshold = std::size_t(2) << 20;

// Throws std::bad_alloc on failure; bytes must be > 0.
void* AllocateBlock(std::size_t bytes);
// Releases a block from AllocateBlock of the same byte count (null is allowed).
void ReleaseBlock(void* block, std::size_t bytes) noexcept;

}  // namespace ubrix
