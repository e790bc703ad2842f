// Reads an open descriptor in blocks from a position of its own (pread, so
// other readers of the descriptor are not disturbed): a parser that asks for
// a few bytes at a time costs one system call a block. The block is held in
// the object, so reading allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>

namespace image_input {

class DescriptorReader {
public:
    static constexpr std::size_t kBlockBytes = std::size_t(16) << 10;

    // Reads [offset, size) of fd; size is the file's size at its open.
    DescriptorReader(int fd, std::uint64_t size, std::uint64_t offset = 0);

    // Up to bytes from the position on; fewer only at the end or on a read
    // error (failed() then tells).
    std::size_t Read(void* target, std::size_t bytes);
    // Moves the position on by up to bytes, not beyond the end; the bytes
    // moved over.
    std::uint64_t Skip(std::uint64_t bytes);
    void Seek(std::uint64_t position) { position_ = position; }

    std::uint64_t position() const { return position_; }
    std::uint64_t size() const { return size_; }
    std::uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
    bool failed() const { return failed_; }

private:
    bool Fill();
    bool ReadAt(unsigned char* target, std::size_t bytes, std::uint64_t at);

    int fd_;
    std::uint64_t size_;
    std::uint64_t position_;
    std::array<unsigned char, kBlockBytes> block_;
    std::uint64_t block_start_ = 0;
    std::size_t block_bytes_ = 0;
    bool failed_ = false;
};

}  // namespace image_input
