#include "foundation/block_alloc.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace ubrix {
namespace {

std::size_t RoundedHugeSize(std::size_t bytes) {
    const std::size_t align = huge_block_threshold;
    if (bytes > SIZE_MAX - align) throw std::bad_alloc();
    return (bytes + align - 1) / align * align;
}

// A fresh huge block costs the kernel's zeroing of every page on first touch
// (about 3 ms for 32 MB here, three times a memset), and an operation that
// makes a working image usually frees and requests the same size again. So the
// last few released blocks are kept and handed out again for the same rounded
// size. Kept blocks are poisoned for AddressSanitizer, so a use after release
// is still reported.
constexpr int cache_slots = 2;
constexpr std::size_t cache_limit = std::size_t(512) << 20;  // bytes kept at most

struct Cached {
    void* block;
    std::size_t bytes;
};

// Released huge blocks, oldest first.
class BlockCache {
public:
    void* Take(std::size_t bytes) {
        std::lock_guard<std::mutex> guard(lock_);
        for (int i = 0; i < count_; ++i) {
            if (slots_[i].bytes != bytes) continue;
            void* p = slots_[i].block;
            Remove(i);
            ASAN_UNPOISON_MEMORY_REGION(p, bytes);
            return p;
        }
        return nullptr;
    }

    // Keeps the block, letting the oldest ones go as needed; false when it is not kept.
    bool Put(void* block, std::size_t bytes) {
        if (bytes > cache_limit) return false;
        std::lock_guard<std::mutex> guard(lock_);
        while (count_ > 0 && (count_ == cache_slots || held_ + bytes > cache_limit)) Drop();
        ASAN_POISON_MEMORY_REGION(block, bytes);
        slots_[count_++] = Cached{block, bytes};
        held_ += bytes;
        return true;
    }

    void Flush() {
        std::lock_guard<std::mutex> guard(lock_);
        while (count_ > 0) Drop();
    }

private:
    void Drop() {
        ASAN_UNPOISON_MEMORY_REGION(slots_[0].block, slots_[0].bytes);
        std::free(slots_[0].block);
        Remove(0);
    }
    void Remove(int i) {
        held_ -= slots_[i].bytes;
        for (int k = i; k + 1 < count_; ++k) slots_[k] = slots_[k + 1];
        --count_;
    }

    std::mutex lock_;
    Cached slots_[cache_slots] = {};
    int count_ = 0;
    std::size_t held_ = 0;
};

BlockCache& Cache() {
    static BlockCache* cache = new BlockCache;  // never destroyed: blocks may be released during exit
    return *cache;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (bytes < huge_block_threshold) {
        void* p = std::malloc(bytes);
        if (!p) {
            Cache().Flush();
            p = std::malloc(bytes);
            if (!p) throw std::bad_alloc();
        }
        return p;
    }
    const std::size_t rounded = RoundedHugeSize(bytes);
    void* p = Cache().Take(rounded);
    if (!p) {
        p = std::aligned_alloc(huge_block_threshold, rounded);
        if (!p) {
            // Kept blocks must never be the reason for an allocation failure.
            Cache().Flush();
            p = std::aligned_alloc(huge_block_threshold, rounded);
            if (!p) throw std::bad_alloc();
        }
#ifdef MADV_HUGEPAGE
        madvise(p, rounded, MADV_HUGEPAGE);  // advice only; failure is harmless
#endif
    }
    // The rounding slack is no element: an overrun into it is still reported.
    ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + bytes, rounded - bytes);
    return p;
}

void ReleaseBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < huge_block_threshold) {
        std::free(block);
        return;
    }
    const std::size_t rounded = (bytes + huge_block_threshold - 1) / huge_block_threshold * huge_block_threshold;
    if (Cache().Put(block, rounded)) return;
    ASAN_UNPOISON_MEMORY_REGION(block, rounded);
    std::free(block);
}

}  // namespace ubrix
