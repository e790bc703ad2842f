// Movable memory handles for the records that the protocol passes by handle
// (capability containers, native images): a zero-filled block with its size
// in front, on the C heap that the program and the manager share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/twain_dsm/twain.h"

namespace twain_memory {

struct alignas(std::max_align_t) BlockHeader {
    std::uint64_t size;
    std::uint32_t locks;
    std::uint32_t magic;
};

constexpr std::uint32_t block_magic = 0x54574d48u;

// A zero-filled block of size bytes, or null when there is no memory.
inline TW_HANDLE Alloc(std::size_t size) {
    if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
    void* raw = std::calloc(1, sizeof(BlockHeader) + size);
    if (!raw) return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    header->locks = 0;
    header->magic = block_magic;
    return raw;
}

inline BlockHeader* Header(TW_HANDLE handle) {
    auto* header = static_cast<BlockHeader*>(handle);
    return header && header->magic == block_magic ? header : nullptr;
}

// The block's bytes, or null for a null or foreign handle.
inline void* Lock(TW_HANDLE handle) {
    BlockHeader* header = Header(handle);
    if (!header) return nullptr;
    ++header->locks;
    return header + 1;
}

inline void Unlock(TW_HANDLE handle) {
    BlockHeader* header = Header(handle);
    if (header && header->locks > 0) --header->locks;
}

inline std::size_t Size(TW_HANDLE handle) {
    BlockHeader* header = Header(handle);
    return header ? static_cast<std::size_t>(header->size) : 0;
}

inline void Free(TW_HANDLE handle) {
    BlockHeader* header = Header(handle);
    if (!header) return;
    header->magic = 0;
    std::free(header);
}

}  // namespace twain_memory
