// The single-precision FFTW plumbing of the Fourier filters: aligned buffers,
// plans released on every path, the planning-effort rule, and the half
// spectrum of a real image transformed row by row and column by column.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace fft {

// FFTW_ESTIMATE when a plan runs at most 64 times, FFTW_MEASURE otherwise.
inline unsigned PlanFlags(std::uint32_t transforms) { return transforms <= 64 ? FFTW_ESTIMATE : FFTW_MEASURE; }

// fftwf_malloc'd storage of n elements; std::bad_alloc when it fails.
template <class T>
class Buffer {
public:
    explicit Buffer(std::size_t n) {
        if (n == 0 || n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        p_ = static_cast<T*>(fftwf_malloc(n * sizeof(T)));
        if (p_ == nullptr) throw std::bad_alloc();
    }
    ~Buffer() { fftwf_free(p_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

class Plan {
public:
    Plan() = default;
    explicit Plan(fftwf_plan p) : p_(p) {}
    ~Plan() {
        if (p_) fftwf_destroy_plan(p_);
    }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    Plan& operator=(fftwf_plan p) {
        if (p_) fftwf_destroy_plan(p_);
        p_ = p;
        return *this;
    }
    fftwf_plan get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    fftwf_plan p_ = nullptr;
};

// The half spectrum of a W x H real image: H rows of nx = W / 2 + 1 complex
// values. Rows are padded to a multiple of four values and columns are
// transformed in batches of a multiple of four, so every array a plan
// executes on keeps the planned alignment. All plans are made before anything
// is written (FFTW_MEASURE overwrites its arrays); FFTW remembers what it
// learnt within the process.
//
// Real-to-complex row transforms of widths with a large prime factor are many
// times slower than complex ones of the same length, so such rows go in pairs
// through one complex transform (one row as the real, the other as the
// imaginary part), batched like the columns, and are separated by symmetry.
class HalfSpectrum {
public:
    static constexpr std::uint32_t kColumnBatch = 16;
    static constexpr std::uint32_t kRowPairs = 8;

    // with_backward: also plan the backward transforms. A plan that cannot be
    // made is std::runtime_error(plan_failure).
    HalfSpectrum(std::uint32_t width, std::uint32_t height, bool with_backward, const char* plan_failure);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t nx() const { return nx_; }
    std::size_t stride() const { return stride_; }
    bool pairs_rows() const { return paired_; }
    fftwf_complex* row(std::uint32_t y) const { return data_.get() + std::size_t(y) * stride_; }

    // Transforms rows [first, first + count): fill(y, float* row) writes the
    // W real values of row y, done(y) follows once its spectrum is in place;
    // a false answer stops at once and the function returns false.
    template <class Fill, class Done>
    bool ForwardRows(std::uint32_t first, std::uint32_t count, Fill&& fill, Done&& done) const {
        const std::uint32_t end = first + count;
        if (!paired_) {
            for (std::uint32_t y = first; y < end; ++y) {
                fill(y, row_buffer_.get());
                fftwf_execute_dft_r2c(row_forward_.get(), row_buffer_.get(), row(y));
                if (!done(y)) return false;
            }
            return true;
        }
        for (std::uint32_t y = first; y < end; y += 2 * kRowPairs) {
            const std::uint32_t n = std::min(end - y, 2 * kRowPairs);
            for (std::uint32_t i = 0; i < n; ++i) {
                fill(y + i, row_buffer_.get());
                PackRow(i, row_buffer_.get());
            }
            for (std::uint32_t i = n; i < 2 * kRowPairs; ++i) ZeroPackedRow(i);
            fftwf_execute(pair_forward_.get());
            SplitPairs(y, n);
            for (std::uint32_t i = 0; i < n; ++i)
                if (!done(y + i)) return false;
        }
        return true;
    }

    // Transforms every row back: take(y, const float* row) receives the W
    // real values of row y (the spectrum rows are overwritten), done(y) as above.
    template <class Take, class Done>
    bool BackwardRows(Take&& take, Done&& done) const {
        if (!paired_) {
            for (std::uint32_t y = 0; y < height_; ++y) {
                fftwf_execute_dft_c2r(row_backward_.get(), row(y), row_buffer_.get());
                take(y, static_cast<const float*>(row_buffer_.get()));
                if (!done(y)) return false;
            }
            return true;
        }
        for (std::uint32_t y = 0; y < height_; y += 2 * kRowPairs) {
            const std::uint32_t n = std::min(height_ - y, 2 * kRowPairs);
            JoinPairs(y, n);
            fftwf_execute(pair_backward_.get());
            for (std::uint32_t i = 0; i < n; ++i) {
                UnpackRow(i, row_buffer_.get());
                take(y + i, static_cast<const float*>(row_buffer_.get()));
                if (!done(y + i)) return false;
            }
        }
        return true;
    }

    // Transforms every column in place, calling done(x) after column x; a
    // false answer stops at once and the function returns false.
    template <class Done>
    bool ForwardColumns(Done&& done) const {
        return Columns(column_forward_, column_forward_rest_, done);
    }
    template <class Done>
    bool BackwardColumns(Done&& done) const {
        return Columns(column_backward_, column_backward_rest_, done);
    }

private:
    template <class Done>
    bool Columns(const Plan& batch, const Plan& rest, Done& done) const {
        std::uint32_t x = 0;
        for (; x + kColumnBatch <= nx_; x += kColumnBatch) {
            fftwf_execute_dft(batch.get(), row(0) + x, row(0) + x);
            for (std::uint32_t i = 0; i < kColumnBatch; ++i)
                if (!done(x + i)) return false;
        }
        if (x < nx_) {
            fftwf_execute_dft(rest.get(), row(0) + x, row(0) + x);
            for (; x < nx_; ++x)
                if (!done(x)) return false;
        }
        return true;
    }

    // Row i of a batch is the real (even i) or imaginary (odd i) part of
    // pair i / 2; pairs are interleaved, value x of pair p at x * kRowPairs + p.
    void PackRow(std::uint32_t i, const float* values) const;
    void ZeroPackedRow(std::uint32_t i) const;
    void UnpackRow(std::uint32_t i, float* values) const;
    void SplitPairs(std::uint32_t first_row, std::uint32_t rows) const;
    void JoinPairs(std::uint32_t first_row, std::uint32_t rows) const;

    std::uint32_t width_, height_, nx_;
    std::size_t stride_;
    bool paired_;
    Buffer<float> row_buffer_;
    Buffer<fftwf_complex> data_;
    Buffer<fftwf_complex> pairs_;  // paired rows only
    Plan row_forward_, row_backward_, pair_forward_, pair_backward_;
    Plan column_forward_, column_forward_rest_, column_backward_, column_backward_rest_;
};

// The largest prime factor of n (n itself for a prime, 1 for n <= 1).
std::uint32_t LargestPrimeFactor(std::uint32_t n);

}  // namespace fft
