#include "foundation/block_alloc.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace ubrix {

void* AllocateBlock(std::size_t bytes) {
    if (bytes < huge_block_threshold) {
        void* p = std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    const std::size_t align = huge_block_threshold;
    if (bytes > SIZE_MAX - align) throw std::bad_alloc();
    const std::size_t rounded = (bytes + align - 1) / align * align;
    void* p = std::aligned_alloc(align, rounded);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, rounded, MADV_HUGEPAGE);  // advice only; failure is harmless
#endif
    return p;
}

void ReleaseBlock(void* block, std::size_t) noexcept { std::free(block); }

}  // namespace ubrix
