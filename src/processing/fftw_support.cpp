#include "processing/fftw_support.h"

#include <algorithm>

namespace fft {

namespace {

std::size_t PaddedStride(std::uint32_t nx) { return (std::size_t(nx) + 3) / 4 * 4; }

fftwf_plan ColumnPlan(fftwf_complex* data, std::uint32_t height, std::uint32_t columns, std::size_t stride,
                      int sign, unsigned flags) {
    if (columns == 0) return nullptr;
    const int n = static_cast<int>(height);
    return fftwf_plan_many_dft(1, &n, static_cast<int>(columns), data, nullptr, static_cast<int>(stride), 1, data,
                               nullptr, static_cast<int>(stride), 1, sign, flags);
}

}  // namespace

HalfSpectrum::HalfSpectrum(std::uint32_t width, std::uint32_t height, bool with_backward, const char* plan_failure)
    : width_(width),
      height_(height),
      nx_(width / 2 + 1),
      stride_(PaddedStride(nx_)),
      row_buffer_(width),
      data_(stride_ * height) {
    // FFTW takes sizes and strides as int.
    if (width > INT32_MAX || height > INT32_MAX || stride_ > INT32_MAX) throw std::runtime_error(plan_failure);
    const unsigned row_flags = PlanFlags(height);
    const unsigned column_flags = PlanFlags(width);
    const int w = static_cast<int>(width);
    const std::uint32_t batch = std::min(kColumnBatch, nx_);
    const std::uint32_t rest = nx_ % kColumnBatch;
    row_forward_ = fftwf_plan_dft_r2c_1d(w, row_buffer(), row(0), row_flags);
    column_forward_ = ColumnPlan(row(0), height, nx_ >= kColumnBatch ? batch : 0, stride_, FFTW_FORWARD, column_flags);
    column_forward_rest_ = ColumnPlan(row(0), height, rest, stride_, FFTW_FORWARD, column_flags);
    bool ok = row_forward_ && (column_forward_ || nx_ < kColumnBatch) && (column_forward_rest_ || rest == 0);
    if (with_backward) {
        column_backward_ =
            ColumnPlan(row(0), height, nx_ >= kColumnBatch ? batch : 0, stride_, FFTW_BACKWARD, column_flags);
        column_backward_rest_ = ColumnPlan(row(0), height, rest, stride_, FFTW_BACKWARD, column_flags);
        row_backward_ = fftwf_plan_dft_c2r_1d(w, row(0), row_buffer(), row_flags);
        ok = ok && row_backward_ && (column_backward_ || nx_ < kColumnBatch) && (column_backward_rest_ || rest == 0);
    }
    if (!ok) throw std::runtime_error(plan_failure);
}

}  // namespace fft
