#include "processing/fftw_support.h"

#include <algorithm>

namespace fft {

namespace {

// Widths with a prime factor above this go through paired complex row
// transforms (a 4093-point real transform measured 12 times a 4096-point
// one, the complex transform 2.3 times).
constexpr std::uint32_t kPairRowsAbovePrime = 64;

std::size_t PaddedStride(std::uint32_t nx) { return (std::size_t(nx) + 3) / 4 * 4; }

fftwf_plan ColumnPlan(fftwf_complex* data, std::uint32_t height, std::uint32_t columns, std::size_t stride,
                      int sign, unsigned flags) {
    if (columns == 0) return nullptr;
    const int n = static_cast<int>(height);
    return fftwf_plan_many_dft(1, &n, static_cast<int>(columns), data, nullptr, static_cast<int>(stride), 1, data,
                               nullptr, static_cast<int>(stride), 1, sign, flags);
}

}  // namespace

std::uint32_t LargestPrimeFactor(std::uint32_t n) {
    std::uint32_t largest = 1;
    for (std::uint32_t p = 2; std::uint64_t(p) * p <= n; ++p) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? std::max(largest, n) : largest;
}

HalfSpectrum::HalfSpectrum(std::uint32_t width, std::uint32_t height, bool with_backward, const char* plan_failure)
    : width_(width),
      height_(height),
      nx_(width / 2 + 1),
      stride_(PaddedStride(nx_)),
      paired_(LargestPrimeFactor(width) > kPairRowsAbovePrime),
      row_buffer_(width),
      data_(stride_ * height),
      pairs_(paired_ ? std::size_t(width) * kRowPairs : 1) {
    // FFTW takes sizes and strides as int.
    if (width > INT32_MAX || height > INT32_MAX || stride_ > INT32_MAX) throw std::runtime_error(plan_failure);
    const unsigned row_flags = PlanFlags(height);
    const unsigned column_flags = PlanFlags(width);
    const int w = static_cast<int>(width);
    const std::uint32_t batch = nx_ >= kColumnBatch ? kColumnBatch : 0;
    const std::uint32_t rest = nx_ % kColumnBatch;
    const int pairs = static_cast<int>(kRowPairs);
    bool ok = true;
    if (paired_) {
        pair_forward_ = fftwf_plan_many_dft(1, &w, pairs, pairs_.get(), nullptr, pairs, 1, pairs_.get(), nullptr,
                                            pairs, 1, FFTW_FORWARD, row_flags);
        ok = ok && pair_forward_;
    } else {
        row_forward_ = fftwf_plan_dft_r2c_1d(w, row_buffer_.get(), row(0), row_flags);
        ok = ok && row_forward_;
    }
    column_forward_ = ColumnPlan(row(0), height, batch, stride_, FFTW_FORWARD, column_flags);
    column_forward_rest_ = ColumnPlan(row(0), height, rest, stride_, FFTW_FORWARD, column_flags);
    ok = ok && (column_forward_ || batch == 0) && (column_forward_rest_ || rest == 0);
    if (with_backward) {
        column_backward_ = ColumnPlan(row(0), height, batch, stride_, FFTW_BACKWARD, column_flags);
        column_backward_rest_ = ColumnPlan(row(0), height, rest, stride_, FFTW_BACKWARD, column_flags);
        ok = ok && (column_backward_ || batch == 0) && (column_backward_rest_ || rest == 0);
        if (paired_) {
            pair_backward_ = fftwf_plan_many_dft(1, &w, pairs, pairs_.get(), nullptr, pairs, 1, pairs_.get(),
                                                 nullptr, pairs, 1, FFTW_BACKWARD, row_flags);
            ok = ok && pair_backward_;
        } else {
            row_backward_ = fftwf_plan_dft_c2r_1d(w, row(0), row_buffer_.get(), row_flags);
            ok = ok && row_backward_;
        }
    }
    if (!ok) throw std::runtime_error(plan_failure);
}

void HalfSpectrum::PackRow(std::uint32_t i, const float* values) const {
    float* out = pairs_.get()[i / 2] + (i % 2);
    for (std::uint32_t x = 0; x < width_; ++x) out[2 * std::size_t(x) * kRowPairs] = values[x];
}

void HalfSpectrum::ZeroPackedRow(std::uint32_t i) const {
    float* out = pairs_.get()[i / 2] + (i % 2);
    for (std::uint32_t x = 0; x < width_; ++x) out[2 * std::size_t(x) * kRowPairs] = 0.0f;
}

void HalfSpectrum::UnpackRow(std::uint32_t i, float* values) const {
    const float* in = pairs_.get()[i / 2] + (i % 2);
    for (std::uint32_t x = 0; x < width_; ++x) values[x] = in[2 * std::size_t(x) * kRowPairs];
}

// With z = a + i b and Z its transform: A[k] = (Z[k] + conj(Z[W - k])) / 2 and
// B[k] = (Z[k] - conj(Z[W - k])) / 2i.
void HalfSpectrum::SplitPairs(std::uint32_t first_row, std::uint32_t rows) const {
    const fftwf_complex* Z = pairs_.get();
    for (std::uint32_t p = 0; 2 * p < rows; ++p) {
        fftwf_complex* A = row(first_row + 2 * p);
        fftwf_complex* B = 2 * p + 1 < rows ? row(first_row + 2 * p + 1) : nullptr;
        for (std::uint32_t k = 0; k < nx_; ++k) {
            const float* zk = Z[std::size_t(k) * kRowPairs + p];
            const float* zm = Z[std::size_t(k == 0 ? 0 : width_ - k) * kRowPairs + p];
            A[k][0] = 0.5f * (zk[0] + zm[0]);
            A[k][1] = 0.5f * (zk[1] - zm[1]);
            if (B) {
                B[k][0] = 0.5f * (zk[1] + zm[1]);
                B[k][1] = 0.5f * (zm[0] - zk[0]);
            }
        }
    }
}

// The inverse of SplitPairs: Z[k] = A[k] + i B[k] over the full length, the
// upper half from the conjugate symmetry of real rows. The imaginary parts at
// frequency 0 (and W / 2) are dropped, as a complex-to-real transform does.
void HalfSpectrum::JoinPairs(std::uint32_t first_row, std::uint32_t rows) const {
    fftwf_complex* Z = pairs_.get();
    const bool even = width_ % 2 == 0;
    for (std::uint32_t p = 0; p < kRowPairs; ++p) {
        if (2 * p >= rows) {
            for (std::uint32_t k = 0; k < width_; ++k) Z[std::size_t(k) * kRowPairs + p][0] = Z[std::size_t(k) * kRowPairs + p][1] = 0.0f;
            continue;
        }
        fftwf_complex* A = row(first_row + 2 * p);
        fftwf_complex* B = 2 * p + 1 < rows ? row(first_row + 2 * p + 1) : nullptr;
        A[0][1] = 0.0f;
        if (even) A[nx_ - 1][1] = 0.0f;
        if (B) {
            B[0][1] = 0.0f;
            if (even) B[nx_ - 1][1] = 0.0f;
        }
        for (std::uint32_t k = 0; k < nx_; ++k) {
            const float br = B ? B[k][0] : 0.0f, bi = B ? B[k][1] : 0.0f;
            float* z = Z[std::size_t(k) * kRowPairs + p];
            z[0] = A[k][0] - bi;
            z[1] = A[k][1] + br;
            if (k != 0 && width_ - k >= nx_) {
                float* zm = Z[std::size_t(width_ - k) * kRowPairs + p];
                zm[0] = A[k][0] + bi;
                zm[1] = -A[k][1] + br;
            }
        }
    }
}

}  // namespace fft
