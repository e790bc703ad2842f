// ubrix::array2d<T>: a row-major 2-D array on ubrix::vector; element (x, y) is
// data[y * width + x]. Resizing never keeps or initialises the contents.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "foundation/vector.h"

namespace ubrix {

template <class T>
class array2d {
public:
    array2d() = default;
    array2d(const array2d&) = default;
    array2d& operator=(const array2d& other) {
        if (this == &other) return *this;
        data.assign(other.data.data(), other.data.size());
        width = other.width;
        height = other.height;
        return *this;
    }
    // The destructor is virtual, so the moves must be spelled out; without them
    // every std::move or return of an image would deep-copy its block.
    array2d(array2d&& other) noexcept
        : data(std::move(other.data)), width(other.width), height(other.height) {
        other.width = 0;
        other.height = 0;
    }
    array2d& operator=(array2d&& other) noexcept {
        if (this == &other) return *this;
        data = std::move(other.data);
        width = other.width;
        height = other.height;
        other.width = 0;
        other.height = 0;
        return *this;
    }
    virtual ~array2d() = default;

    void swap(array2d& other) noexcept {
        data.swap(other.data);
        std::swap(width, other.width);
        std::swap(height, other.height);
    }
    friend void swap(array2d& a, array2d& b) noexcept { a.swap(b); }

    // Width first, height second. The product is taken in 64 bits; one that
    // does not fit the element count is std::bad_alloc with the array 0 x 0.
    void resize(std::uint32_t w, std::uint32_t h) {
        width = w;
        height = h;
        if (w != 0 && h != 0) {
            try {
                data.resize_elements(std::uint64_t(w) * h);
            } catch (...) {
                width = 0;
                height = 0;
                throw;
            }
        } else {
            data.resize(0);
        }
    }
    void clear() { resize(0, 0); }

    T* row(std::uint32_t y) { return data.data() + std::size_t(y) * width; }
    const T* row(std::uint32_t y) const { return data.data() + std::size_t(y) * width; }
    T& at(std::uint32_t x, std::uint32_t y) { return data[std::size_t(y) * width + x]; }
    const T& at(std::uint32_t x, std::uint32_t y) const { return data[std::size_t(y) * width + x]; }

    T* begin() { return data.begin(); }
    const T* begin() const { return data.begin(); }
    T* end() { return data.end(); }
    const T* end() const { return data.end(); }
    std::uint32_t size() const { return data.size(); }
    bool empty() const { return data.empty(); }
    explicit operator bool() const { return !data.empty(); }

    // Same size and the same elements.
    bool operator==(const array2d& other) const {
        return width == other.width && height == other.height &&
               std::equal(data.begin(), data.end(), other.data.begin(), other.data.end());
    }

    vector<T> data;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

}  // namespace ubrix
