// ubrix::vector<T>: a fixed-length owning array. A resize discards the old
// contents and leaves the new elements uninitialised (O(1) for any size).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "foundation/block_alloc.h"
#include "foundation/numeric_convert.h"

namespace ubrix {

template <class T>
class vector {
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_default_constructible_v<T>,
                  "ubrix::vector holds plain sample and point types only");

public:
    vector() = default;
    vector(const vector& other) { assign(other.data(), other.size()); }
    vector& operator=(const vector& other) {
        assign(other.data(), other.size());
        return *this;
    }
    vector(vector&& other) noexcept : ptr_(other.ptr_), count_(other.count_) {
        other.ptr_ = nullptr;
        other.count_ = 0;
    }
    vector& operator=(vector&& other) noexcept {
        if (this != &other) {
            release();
            ptr_ = other.ptr_;
            count_ = other.count_;
            other.ptr_ = nullptr;
            other.count_ = 0;
        }
        return *this;
    }
    virtual ~vector() { release(); }

    void swap(vector& other) noexcept {
        T* p = ptr_;
        ptr_ = other.ptr_;
        other.ptr_ = p;
        const std::uint32_t n = count_;
        count_ = other.count_;
        other.count_ = n;
    }
    friend void swap(vector& a, vector& b) noexcept { a.swap(b); }

    // Replaces the contents by n fresh, uninitialised elements. On failure the
    // vector is empty and std::bad_alloc passes on.
    void resize(std::uint32_t n) { resize_elements(n); }

    // As resize, for a count computed in 64 bits: a count beyond the 32-bit
    // element count is an allocation failure.
    void resize_elements(std::uint64_t n) {
        release();
        if (n == 0) return;
        if (n > UINT32_MAX || n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        ptr_ = static_cast<T*>(AllocateBlock(static_cast<std::size_t>(n) * sizeof(T)));
        count_ = static_cast<std::uint32_t>(n);
    }

    void fill(T value) {
        for (std::uint32_t i = 0; i < count_; ++i) ptr_[i] = value;
    }

    // Makes the vector a copy of n elements at source, converted to T.
    // Assigning from the vector's own first element does nothing.
    template <class U>
    void assign(const U* source, std::uint32_t n) {
        if (static_cast<const void*>(source) == static_cast<const void*>(ptr_)) return;
        if (n == 0) {
            release();
            return;
        }
        resize(n);
        if constexpr (std::is_floating_point_v<U> && std::is_integral_v<T>) {
            // A plain cast is undefined outside T's range; keep the pixel rule instead.
            for (std::uint32_t i = 0; i < n; ++i) ptr_[i] = TruncateToLowBits<T>(double(source[i]));
        } else {
            for (std::uint32_t i = 0; i < n; ++i) ptr_[i] = static_cast<T>(source[i]);
        }
    }

    T* data() { return ptr_; }
    const T* data() const { return ptr_; }
    std::uint32_t size() const { return count_; }
    T* begin() { return ptr_; }
    const T* begin() const { return ptr_; }
    T* end() { return ptr_ + count_; }
    const T* end() const { return ptr_ + count_; }
    T& operator[](std::size_t i) { return ptr_[i]; }
    const T& operator[](std::size_t i) const { return ptr_[i]; }
    bool empty() const { return ptr_ == nullptr || count_ == 0; }
    explicit operator bool() const { return !empty(); }

private:
    void release() noexcept {
        ReleaseBlock(ptr_, std::size_t(count_) * sizeof(T));
        ptr_ = nullptr;
        count_ = 0;
    }

    T* ptr_ = nullptr;
    std::uint32_t count_ = 0;
};

}  // namespace ubrix
