// The single-precision FFTW plumbing of the Fourier filters: aligned buffers,
// plans released on every path, the planning-effort rule, and the half
// spectrum of a real image transformed row by row and column by column.
#pragma once

#include <fftw3.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/block_alloc.h"

namespace fft {

// How a plan of an n-point transform that runs `transforms` times is made
// when no wisdom holds it: FFTW_ESTIMATE for at most 64 runs and for lengths
// without a prime factor above 7 (estimated plans of those run within 1.3
// times measured ones once columns are transformed in cache), FFTW_MEASURE
// otherwise (estimated plans of lengths with large prime factors ran 1.5
// times slower).
unsigned PlanFlags(std::uint32_t n, std::uint32_t transforms);

// Plans are made under one process-wide lock (the FFTW planner is not
// thread safe). The process's wisdom is read from the wisdom file at the
// first plan; every plan is first asked of measured wisdom, and the file is
// rewritten (temporary file, rename) after a plan was newly measured, once
// the lock is released, so other threads plan while it is written. A
// damaged or foreign file is refused by FFTW and then changes nothing; a
// name that holds no regular file is neither read nor written over (one
// line on standard error says so).
class Planner {
public:
    Planner();
    ~Planner();
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;

    // make(flags) plans with the given flags (nullptr when FFTW cannot).
    template <class MakeFn>
    fftwf_plan Make(std::uint32_t n, std::uint32_t transforms, MakeFn&& make) {
        if (fftwf_plan p = make(FFTW_MEASURE | FFTW_WISDOM_ONLY)) return p;
        all_from_wisdom_ = false;
        const unsigned flags = PlanFlags(n, transforms);
        fftwf_plan p = make(flags);
        if (p && flags == FFTW_MEASURE) measured_ = true;
        return p;
    }
    // True while every plan so far came from wisdom.
    bool all_from_wisdom() const { return all_from_wisdom_; }

private:
    // Taken first, so a failure later in the constructor releases it.
    std::unique_lock<std::mutex> lock_;
    bool all_from_wisdom_ = true;
    bool measured_ = false;
};

// The wisdom file: beside the settings file unless set here. Setting it (""
// for none) forgets the process's wisdom, so the next plan reads the file
// afresh (tests play a new process so).
void SetWisdomFile(const std::string& path);
std::string WisdomFile();

// Storage of n elements, aligned for FFTW; std::bad_alloc when it fails.
// Large blocks come from the containers' allocator, which keeps the last
// ones released: a filter repeated on one size then touches no fresh pages
// (a page fault cost more than the transforms of its page).
template <class T>
class Buffer {
public:
    explicit Buffer(std::size_t n) {
        if (n == 0 || n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        bytes_ = n * sizeof(T);
        if (bytes_ >= ubrix::huge_block_threshold) {
            p_ = static_cast<T*>(ubrix::AllocateBlock(bytes_));
        } else {
            p_ = static_cast<T*>(fftwf_malloc(bytes_));
            if (p_ == nullptr) throw std::bad_alloc();
        }
    }
    ~Buffer() {
        if (bytes_ >= ubrix::huge_block_threshold) {
            ubrix::ReleaseBlock(p_, bytes_);
        } else {
            fftwf_free(p_);
        }
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
    std::size_t bytes_ = 0;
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

// Calls work(t, u) for every unit u of [0, units) on `threads` threads (t:
// the index of the thread running it, for its scratch buffers) and step(u)
// on the calling thread for every unit in order once it and every unit
// before it are done. A false step stops at once and the function returns
// false. work must not throw.
bool RunUnits(std::uint32_t units, unsigned threads, const std::function<void(unsigned, std::uint32_t)>& work,
              const std::function<bool(std::uint32_t)>& step);

// Threads for transforms over `pixels` values: the library's, but no more
// than one per 16 K values.
unsigned TransformThreads(std::uint64_t pixels);

// The half spectrum of a W x H real image: H rows of nx = W / 2 + 1 complex
// values. Rows are padded to a multiple of four values, so every row keeps
// the planned alignment. All plans are made before anything is written
// (FFTW_MEASURE overwrites its arrays). Rows and column batches are spread
// over threads, each with its own scratch; progress stays on the caller.
//
// Columns go in batches of 16 through a scratch block in cache (gathered,
// transformed, scattered back): there estimated plans run as fast as
// measured ones, where in place across the whole image they ran three times
// slower.
//
// Real-to-complex row transforms of widths with a large prime factor are many
// times slower than complex ones of the same length, so such rows go in pairs
// through one complex transform (one row as the real, the other as the
// imaginary part), eight pairs at once, and are separated by symmetry.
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
    // True when every plan came from wisdom.
    bool plans_from_wisdom() const { return from_wisdom_; }
    fftwf_complex* row(std::uint32_t y) const { return data_.get() + std::size_t(y) * stride_; }

    // Transforms rows [first, first + count): fill(y, float* row) writes the
    // W real values of row y (on any thread), done(y) follows on the calling
    // thread, in row order, once the spectra of rows up to y are in place;
    // a false answer stops at once and the function returns false.
    template <class Fill, class Done>
    bool ForwardRows(std::uint32_t first, std::uint32_t count, Fill&& fill, Done&& done) const {
        const std::uint32_t unit = RowUnit();
        return RunUnits(
            (count + unit - 1) / unit, threads_,
            [&](unsigned t, std::uint32_t u) {
                const std::uint32_t y0 = first + u * unit, n = std::min(unit, count - u * unit);
                const Scratch& s = *scratch_[t];
                if (!paired_) {
                    for (std::uint32_t i = 0; i < n; ++i) {
                        fill(y0 + i, s.row.get());
                        fftwf_execute_dft_r2c(row_forward_.get(), s.row.get(), row(y0 + i));
                    }
                    return;
                }
                for (std::uint32_t i = 0; i < n; ++i) {
                    fill(y0 + i, s.row.get());
                    PackRow(s, i, s.row.get());
                }
                for (std::uint32_t i = n; i < 2 * kRowPairs; ++i) ZeroPackedRow(s, i);
                fftwf_execute_dft(pair_forward_.get(), s.pairs.get(), s.pairs.get());
                SplitPairs(s, y0, n);
            },
            [&](std::uint32_t u) {
                const std::uint32_t y0 = first + u * unit, n = std::min(unit, count - u * unit);
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!done(y0 + i)) return false;
                return true;
            });
    }

    // Transforms every row back: take(y, const float* row) receives the W
    // real values of row y on any thread (the spectrum rows are overwritten;
    // take may use the bytes of spectrum row y, which is not read again),
    // done(y) as above.
    template <class Take, class Done>
    bool BackwardRows(Take&& take, Done&& done) const {
        const std::uint32_t unit = RowUnit();
        return RunUnits(
            (height_ + unit - 1) / unit, threads_,
            [&](unsigned t, std::uint32_t u) {
                const std::uint32_t y0 = u * unit, n = std::min(unit, height_ - u * unit);
                const Scratch& s = *scratch_[t];
                if (!paired_) {
                    for (std::uint32_t i = 0; i < n; ++i) {
                        fftwf_execute_dft_c2r(row_backward_.get(), row(y0 + i), s.row.get());
                        take(y0 + i, static_cast<const float*>(s.row.get()));
                    }
                    return;
                }
                JoinPairs(s, y0, n);
                fftwf_execute_dft(pair_backward_.get(), s.pairs.get(), s.pairs.get());
                for (std::uint32_t i = 0; i < n; ++i) {
                    UnpackRow(s, i, s.row.get());
                    take(y0 + i, static_cast<const float*>(s.row.get()));
                }
            },
            [&](std::uint32_t u) {
                const std::uint32_t y0 = u * unit, n = std::min(unit, height_ - u * unit);
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!done(y0 + i)) return false;
                return true;
            });
    }

    // Transforms every column in place, calling done(x) on the calling thread
    // after column x; a false answer stops at once and the function returns false.
    template <class Done>
    bool ForwardColumns(Done&& done) const {
        return Columns(column_forward_, column_forward_rest_, done);
    }
    template <class Done>
    bool BackwardColumns(Done&& done) const {
        return Columns(column_backward_, column_backward_rest_, done);
    }

    // Forward and backward column transforms in one pass, the spectrum of
    // each batch weighted in between while it is in cache:
    // weight(x, n, block) gets columns x .. x + n - 1, the value of row y
    // and column x + j at block[y * kColumnBatch + j] (on any thread).
    // done(x) as for ForwardColumns.
    template <class Weight, class Done>
    bool FilterColumns(Weight&& weight, Done&& done) const {
        return RunUnits(
            (nx_ + kColumnBatch - 1) / kColumnBatch, threads_,
            [&](unsigned t, std::uint32_t u) {
                const std::uint32_t x = u * kColumnBatch, n = std::min(kColumnBatch, nx_ - x);
                fftwf_complex* block = scratch_[t]->columns.get();
                const bool full = n == kColumnBatch;
                GatherColumns(x, n, block);
                fftwf_execute_dft((full ? column_forward_ : column_forward_rest_).get(), block, block);
                weight(x, n, static_cast<fftwf_complex*>(block));
                fftwf_execute_dft((full ? column_backward_ : column_backward_rest_).get(), block, block);
                ScatterColumns(x, n, block);
            },
            [&](std::uint32_t u) {
                const std::uint32_t x = u * kColumnBatch, n = std::min(kColumnBatch, nx_ - x);
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!done(x + i)) return false;
                return true;
            });
    }

private:
    struct Scratch {
        Scratch(std::uint32_t width, std::uint32_t height, bool paired);
        Buffer<float> row;
        Buffer<fftwf_complex> pairs;    // paired rows only
        Buffer<fftwf_complex> columns;  // kColumnBatch interleaved columns
    };

    std::uint32_t RowUnit() const { return paired_ ? 2 * kRowPairs : 4; }

    template <class Done>
    bool Columns(const Plan& batch, const Plan& rest, Done& done) const {
        return RunUnits(
            (nx_ + kColumnBatch - 1) / kColumnBatch, threads_,
            [&](unsigned t, std::uint32_t u) {
                const std::uint32_t x = u * kColumnBatch, n = std::min(kColumnBatch, nx_ - x);
                fftwf_complex* block = scratch_[t]->columns.get();
                GatherColumns(x, n, block);
                fftwf_execute_dft((n == kColumnBatch ? batch : rest).get(), block, block);
                ScatterColumns(x, n, block);
            },
            [&](std::uint32_t u) {
                const std::uint32_t x = u * kColumnBatch, n = std::min(kColumnBatch, nx_ - x);
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!done(x + i)) return false;
                return true;
            });
    }

    void GatherColumns(std::uint32_t x, std::uint32_t n, fftwf_complex* block) const;
    void ScatterColumns(std::uint32_t x, std::uint32_t n, const fftwf_complex* block) const;

    // Row i of a batch is the real (even i) or imaginary (odd i) part of
    // pair i / 2; pairs are interleaved, value x of pair p at x * kRowPairs + p.
    void PackRow(const Scratch& s, std::uint32_t i, const float* values) const;
    void ZeroPackedRow(const Scratch& s, std::uint32_t i) const;
    void UnpackRow(const Scratch& s, std::uint32_t i, float* values) const;
    void SplitPairs(const Scratch& s, std::uint32_t first_row, std::uint32_t rows) const;
    void JoinPairs(const Scratch& s, std::uint32_t first_row, std::uint32_t rows) const;

    std::uint32_t width_, height_, nx_;
    std::size_t stride_;
    bool paired_;
    bool from_wisdom_ = false;
    unsigned threads_;
    Buffer<fftwf_complex> data_;
    std::vector<std::unique_ptr<Scratch>> scratch_;
    Plan row_forward_, row_backward_, pair_forward_, pair_backward_;
    Plan column_forward_, column_forward_rest_, column_backward_, column_backward_rest_;
};

// The largest prime factor of n (n itself for a prime, 1 for n <= 1).
std::uint32_t LargestPrimeFactor(std::uint32_t n);

}  // namespace fft
