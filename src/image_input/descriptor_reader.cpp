/*
 * Serves short reads from one buffered block and passes long ones straight to the caller's memory.
 * The block is remembered by its file offset, so Seek and Skip only change the position and the
 * next Read decides whether the block still covers it. A failed read is final: every later Read
 * returns 0.
 */
#include "image_input/descriptor_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace image_input {

DescriptorReader::DescriptorReader(int fd, std::uint64_t size, std::uint64_t offset)
    : fd_(fd), size_(size), position_(offset) {}

// All or nothing: short counts are continued until the range is complete, but on failure the
// target may already be partly overwritten.
bool DescriptorReader::ReadAt(unsigned char* target, std::size_t bytes, std::uint64_t at) {
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd_, target + done, bytes - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {  // an error, or the file shrank since its open
            failed_ = true;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool DescriptorReader::Fill() {
    const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockBytes, remaining()));
    if (bytes == 0) return false;
    block_start_ = position_;
    // Emptied first, because a failed ReadAt may leave mixed bytes in the block; with length 0 no
    // position matches it.
    block_bytes_ = 0;
    if (!ReadAt(block_.data(), bytes, position_)) return false;
    block_bytes_ = bytes;
    return true;
}

std::size_t DescriptorReader::Read(void* target, std::size_t bytes) {
    auto* out = static_cast<unsigned char*>(target);
    bytes = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, remaining()));
    std::size_t done = 0;
    while (done < bytes && !failed_) {
        // With a block of 16384 bytes from 0, a read of 8 at 16380 copies 4 here, then Fill loads
        // the block at 16384 for the other 4.
        if (position_ >= block_start_ && position_ < block_start_ + block_bytes_) {
            const std::size_t at = static_cast<std::size_t>(position_ - block_start_);
            const std::size_t n = std::min(bytes - done, block_bytes_ - at);
            std::memcpy(out + done, block_.data() + at, n);
            done += n;
            position_ += n;
        } else if (bytes - done >= kBlockBytes) {  // a long value goes straight to its target
            if (!ReadAt(out + done, bytes - done, position_)) break;
            position_ += bytes - done;
            done = bytes;
        } else if (!Fill()) {
            break;
        }
    }
    return done;
}

std::uint64_t DescriptorReader::Skip(std::uint64_t bytes) {
    const std::uint64_t n = std::min(bytes, remaining());
    position_ += n;
    return n;
}

}  // namespace image_input
