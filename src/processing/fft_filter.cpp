#include "processing/fft_filter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/rounding.h"
#include "processing/fft_adaptive.h"
#include "processing/fftw_support.h"
#include "processing/row_parallel.h"

namespace {

constexpr const char* kPlanFailure = "Creation of one or more FFTW plans is failed.";

void CheckSize(FftFilterType type, float size, bool type3_uses_size) {
    const bool size_free = type == 2 || (!type3_uses_size && type >= 3 && type <= 5);
    if (!size_free && size < 1.0f) throw std::invalid_argument("Invalid filtersize is specified.");
}

void PrepareResult(std::uint32_t W, std::uint32_t H, ip::RasterImage<float>* result) { result->resize(W, H); }

void ZeroRows(ip::RasterImage<float>* result, std::uint32_t from) {
    for (std::uint32_t y = from; y < result->height; ++y) {
        float* row = result->row(y);
        std::fill(row, row + result->width, 0.0f);
    }
}

// The weights of a row spectrum, one per frequency j = 0 .. nx - 1; empty
// for the types that leave the spectrum unchanged.
std::vector<float> RowWeights(FftFilterType type, float size, std::uint32_t nx) {
    std::vector<float> w;
    if (type > 3) return w;
    w.resize(nx, 1.0f);
    const int c = RoundHalfUp(static_cast<float>(nx) / size);
    for (std::uint32_t j = 0; j < nx; ++j) {
        const float fj = static_cast<float>(j);
        switch (type) {
            case 0:
                if (int(j) < c) {
                    const float t = fj / static_cast<float>(c);
                    w[j] = (1 - t * t) * (1 - t * t);
                } else {
                    w[j] = 0;
                }
                break;
            case 1:
                if (int(j) < c) {
                    const float t = static_cast<float>(c - int(j)) / static_cast<float>(c);
                    w[j] = (1 - t * t) * (1 - t * t);
                }
                break;
            case 2:
                w[j] = fj / static_cast<float>(nx - 1);
                break;
            case 3: {
                const float t = fj / static_cast<float>(nx - 1);
                w[j] = std::sqrt((2 - t) * t);
                break;
            }
        }
    }
    return w;
}

inline void Scale(float* c, float w) {
    c[0] *= w;
    c[1] *= w;
}

// Calls row(y) for y in [0, rows) on row bands over the library's threads.
template <class Row>
void OnRowBands(std::uint32_t rows, Row&& row) {
    const unsigned bands = std::min<unsigned>(processing_detail::ProcessingThreads(), std::max(1u, rows / 64));
    processing_detail::RunRowBands(rows, bands, [&](std::uint32_t y0, std::uint32_t y1) {
        for (std::uint32_t y = y0; y < y1; ++y) row(y);
    });
}

// Elliptical low and high pass over the half spectrum.
void WeightElliptical(const SpectrumView& s, FftFilterType type, float size) {
    const std::uint32_t nx = s.nx, H = s.height, ny = H / 2 + 1;
    const float a = static_cast<float>(ny) / size, b = static_cast<float>(nx) / size;
    const float k = 1 - a * a / (b * b);
    const std::int64_t cy = RoundHalfUp(a), cx = RoundHalfUp(b);
    const bool low = type == 0;
    OnRowBands(H, [&](std::uint32_t y) {
        float* row = s.row(y);
        const std::uint32_t fy = y < ny ? y : H - y;
        if (std::int64_t(fy) >= cy) {
            if (low) std::fill(row, row + 2 * std::size_t(nx), 0.0f);
            return;
        }
        const float ffy = static_cast<float>(fy);
        std::uint32_t x = 0;
        const std::uint32_t end = static_cast<std::uint32_t>(std::min<std::int64_t>(cx, nx));
        for (; x < end; ++x) {
            float rho, t;
            if (x == 0) {
                rho = ffy / a;
                t = (a - ffy) / a;
            } else {
                const float fx = static_cast<float>(x);
                const float r = std::sqrt(fx * fx + ffy * ffy);
                const float R = b * std::sqrt((1 - k) / (1 - k * fx * fx / (r * r)));
                rho = r / R;
                t = (R - r) / R;
            }
            if (low) {
                if (rho > 1) break;
                Scale(row + 2 * x, (1 - rho * rho) * (1 - rho * rho));
            } else {
                if (t <= 0) break;
                Scale(row + 2 * x, (1 - t * t) * (1 - t * t));
            }
        }
        if (low) std::fill(row + 2 * std::size_t(x), row + 2 * std::size_t(nx), 0.0f);
    });
}

// The fixed detail filters: a linear ramp or a quarter circle over the
// elliptical radius that reaches 1 at the last column.
void WeightDetails(const SpectrumView& s, FftFilterType type) {
    const std::uint32_t nx = s.nx, H = s.height, ny = H / 2 + 1;
    const float k2 = 1 - static_cast<float>(std::uint64_t(ny) * ny) / static_cast<float>(std::uint64_t(nx) * nx);
    const float last = static_cast<float>(nx - 1);
    auto weight = [type](float rho) { return type == 2 ? rho : std::sqrt((2 - rho) * rho); };
    float* row0 = s.row(0);
    for (std::uint32_t x = 0; x < nx; ++x) Scale(row0 + 2 * x, weight(static_cast<float>(x) / last));
    OnRowBands(H - 1, [&](std::uint32_t y1) {
        const std::uint32_t y = y1 + 1;
        float* row = s.row(y);
        const float fy = static_cast<float>(y < ny ? y : H - y);
        for (std::uint32_t x = 0; x < nx; ++x) {
            const float fx = static_cast<float>(x);
            const float r = std::sqrt(fx * fx + fy * fy);
            const float R2 = last * std::sqrt((1 - k2) / (1 - k2 * fx * fx / (r * r)));
            const float rho = r / R2;
            if (rho >= 1) continue;
            Scale(row + 2 * x, weight(rho));
        }
    });
}

// Filters rows by themselves, on threads, each row weighted by the half-spectrum
// weights w (none: the spectrum stays). Widths with a large prime factor go
// in pairs through one complex transform, as the two-dimensional filter's
// rows do: real weights that are symmetric over the full length (frequency
// W - k as k) weight both rows of a pair alike, so the pair needs no split.
class RowFilter {
public:
    static constexpr std::uint32_t kPairs = fft::HalfSpectrum::kRowPairs;

    RowFilter(std::uint32_t width, std::uint32_t height, std::vector<float> weights)
        : W_(width),
          H_(height),
          nx_(width / 2 + 1),
          paired_(fft::LargestPrimeFactor(width) > 64),
          threads_(fft::TransformThreads(std::uint64_t(width) * height)),
          weights_(std::move(weights)) {
        for (unsigned t = 0; t < threads_; ++t) scratch_.push_back(std::make_unique<Scratch>(width, paired_));
        const Scratch& s = *scratch_[0];
        const int w = static_cast<int>(W_), pairs = static_cast<int>(kPairs);
        fft::Planner planner;
        if (paired_) {
            auto plan = [&](int sign) {
                return planner.Make(W_, H_, [&](unsigned flags) {
                    return fftwf_plan_many_dft(1, &w, pairs, s.pairs.get(), nullptr, pairs, 1, s.pairs.get(), nullptr,
                                               pairs, 1, sign, flags);
                });
            };
            forward_ = plan(FFTW_FORWARD);
            backward_ = plan(FFTW_BACKWARD);
            if (!weights_.empty()) {
                full_weights_.resize(W_);
                for (std::uint32_t k = 0; k < W_; ++k) full_weights_[k] = weights_[k < nx_ ? k : W_ - k];
            }
        } else {
            forward_ = planner.Make(W_, H_, [&](unsigned flags) {
                return fftwf_plan_dft_r2c_1d(w, s.row.get(), s.spectrum.get(), flags);
            });
            backward_ = planner.Make(W_, H_, [&](unsigned flags) {
                return fftwf_plan_dft_c2r_1d(w, s.spectrum.get(), s.row.get(), flags);
            });
        }
        if (!forward_ || !backward_) throw std::runtime_error(kPlanFailure);
    }

    // fill(y, float*) gives row y, take(y, const float*) receives it filtered
    // (both on any thread); done(y) follows on the calling thread in row
    // order, a false answer stopping at once.
    template <class Fill, class Take, class Done>
    void Run(Fill&& fill, Take&& take, Done&& done) const {
        const std::uint32_t unit = paired_ ? 2 * kPairs : 4;
        fft::RunUnits(
            (H_ + unit - 1) / unit, threads_,
            [&](unsigned t, std::uint32_t u) {
                const std::uint32_t y0 = u * unit, n = std::min(unit, H_ - u * unit);
                const Scratch& s = *scratch_[t];
                if (paired_) {
                    RunPairs(s, y0, n, fill, take);
                    return;
                }
                for (std::uint32_t i = 0; i < n; ++i) {
                    fill(y0 + i, s.row.get());
                    fftwf_execute_dft_r2c(forward_.get(), s.row.get(), s.spectrum.get());
                    if (!weights_.empty()) Weight(s.spectrum.get(), weights_.data(), nx_);
                    fftwf_execute_dft_c2r(backward_.get(), s.spectrum.get(), s.row.get());
                    take(y0 + i, static_cast<const float*>(s.row.get()));
                }
            },
            [&](std::uint32_t u) {
                const std::uint32_t y0 = u * unit, n = std::min(unit, H_ - u * unit);
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!done(y0 + i)) return false;
                return true;
            });
    }

private:
    struct Scratch {
        Scratch(std::uint32_t width, bool paired)
            : row(width), spectrum(width / 2 + 1), pairs(paired ? std::size_t(width) * kPairs : 1) {}
        fft::Buffer<float> row;
        fft::Buffer<fftwf_complex> spectrum;
        fft::Buffer<fftwf_complex> pairs;  // value x of pair p at x * kPairs + p
    };

    static void Weight(fftwf_complex* c, const float* w, std::uint32_t n) {
        for (std::uint32_t j = 0; j < n; ++j) {
            c[j][0] *= w[j];
            c[j][1] *= w[j];
        }
    }

    template <class Fill, class Take>
    void RunPairs(const Scratch& s, std::uint32_t y0, std::uint32_t n, Fill& fill, Take& take) const {
        fftwf_complex* Z = s.pairs.get();
        float* row = s.row.get();
        for (std::uint32_t i = 0; i < 2 * kPairs; ++i) {
            float* out = Z[i / 2] + (i % 2);
            if (i < n) {
                fill(y0 + i, row);
                for (std::uint32_t x = 0; x < W_; ++x) out[2 * std::size_t(x) * kPairs] = row[x];
            } else {
                for (std::uint32_t x = 0; x < W_; ++x) out[2 * std::size_t(x) * kPairs] = 0.0f;
            }
        }
        fftwf_execute_dft(forward_.get(), Z, Z);
        if (!full_weights_.empty()) {
            for (std::uint32_t k = 0; k < W_; ++k) {
                const float w = full_weights_[k];
                float* z = Z[std::size_t(k) * kPairs];
                for (std::uint32_t i = 0; i < 2 * kPairs; ++i) z[i] *= w;
            }
        }
        fftwf_execute_dft(backward_.get(), Z, Z);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float* in = Z[i / 2] + (i % 2);
            for (std::uint32_t x = 0; x < W_; ++x) row[x] = in[2 * std::size_t(x) * kPairs];
            take(y0 + i, static_cast<const float*>(row));
        }
    }

    std::uint32_t W_, H_, nx_;
    bool paired_;
    unsigned threads_;
    std::vector<float> weights_, full_weights_;
    std::vector<std::unique_ptr<Scratch>> scratch_;
    fft::Plan forward_, backward_;
};

unsigned U32(std::uint64_t v) { return static_cast<unsigned>(v); }

}  // namespace

std::uint32_t FftFilterRows(const ip::RasterImage<unsigned short>& source, FftFilterType type, float size,
                            ip::RasterImage<float>* result, ubrix::ProgressInterface* progress) {
    if (result == nullptr) return 0;
    if (source.empty()) {
        result->resize(0, 0);
        return 0;
    }
    CheckSize(type, size, true);
    const std::uint32_t W = source.width, H = source.height, nx = W / 2 + 1;
    if ((type == 2 || type == 3) && nx < 2) ThrowTooSmallForFilter();
    PrepareResult(W, H, result);

    char line1[80] = "";
    const char* line2 = "by weighting in Fourier space";
    if (progress) {
        std::snprintf(line1, sizeof line1, "Filtering %lu x %lu image", static_cast<unsigned long>(W),
                      static_cast<unsigned long>(H));
        progress->ReportPixels("Generating FFT-Plans ...", "", 0, 0);
    }
    const RowFilter filter(W, H, RowWeights(type, size, nx));
    const std::uint64_t N = std::uint64_t(W) * H;
    std::uint32_t rows = 0;
    filter.Run(
        [&](std::uint32_t y, float* buffer) {
            const unsigned short* in = source.row(y);
            for (std::uint32_t x = 0; x < W; ++x) buffer[x] = in[x];
        },
        [&](std::uint32_t y, const float* buffer) { std::copy(buffer, buffer + W, result->row(y)); },
        [&](std::uint32_t y) {
            rows = y + 1;
            return !progress || progress->ReportPixels(line1, line2, U32(std::uint64_t(y + 1) * W), U32(N));
        });
    // Threads may have filtered rows past a refused report.
    if (rows < H) ZeroRows(result, rows);
    return rows;
}

bool FftFilter2D(const ip::RasterImage<unsigned short>& source, FftFilterType type, float size,
                 ip::RasterImage<float>* result, ubrix::ProgressInterface* progress) {
    if (result == nullptr) return false;
    if (source.empty()) {
        result->resize(0, 0);
        return true;
    }
    CheckSize(type, size, false);
    const std::uint32_t W = source.width, H = source.height;
    const std::uint32_t smaller = std::min(W, H);
    if (((type == 2 || type == 3) && W < 2) || (type == 4 && smaller < 8) || (type == 5 && smaller < 12))
        ThrowTooSmallForFilter();
    PrepareResult(W, H, result);

    char line1[96] = "";
    const char* line2 = "(performing forward Fourier Transform)";
    if (progress) {
        std::snprintf(line1, sizeof line1, "Filtering %u x %u image by weighting in Fourier space", unsigned(W),
                      unsigned(H));
        progress->ReportPixels("Generating FFT-Plans ...", "", 0, 0);
    }
    fft::HalfSpectrum spectrum(W, H, true, kPlanFailure);
    const std::uint64_t N = std::uint64_t(W) * H;
    auto stopped = [&]() {
        ZeroRows(result, 0);
        return false;
    };

    const bool rows_done = spectrum.ForwardRows(
        0, H,
        [&](std::uint32_t y, float* buffer) {
            const unsigned short* in = source.row(y);
            for (std::uint32_t x = 0; x < W; ++x) buffer[x] = in[x];
        },
        [&](std::uint32_t y) {
            return !progress || progress->ReportPixels(line1, line2, U32(std::uint64_t(y + 1) * W / 4), U32(N));
        });
    if (!rows_done) return stopped();
    const bool forward_done = spectrum.ForwardColumns([&](std::uint32_t x) {
        return !progress || progress->ReportPixels(line1, line2, U32(std::uint64_t(x + 1) * H / 2 + N / 4), U32(N));
    });
    if (!forward_done) return stopped();
    if (progress) progress->ReportPixels(line1, "(filtering by weighting in Fourier space)", U32(N / 2), U32(N));

    const SpectrumView view{reinterpret_cast<float*>(spectrum.row(0)), spectrum.stride(), W, H, spectrum.nx()};
    switch (type) {
        case 0:
        case 1:
            WeightElliptical(view, type, size);
            break;
        case 2:
        case 3:
            WeightDetails(view, type);
            break;
        case 4:
            WeightIsotropic(view);
            break;
        case 5:
            WeightAnisotropic(view);
            break;
        default:
            break;
    }

    line2 = "(performing backward Fourier Transform)";
    const bool backward_done = spectrum.BackwardColumns([&](std::uint32_t x) {
        return !progress || progress->ReportPixels(line1, line2, U32(std::uint64_t(x + 1) * H / 2 + N / 2), U32(N));
    });
    if (!backward_done) return stopped();
    const bool backward_rows_done = spectrum.BackwardRows(
        [&](std::uint32_t y, const float* buffer) { std::copy(buffer, buffer + W, result->row(y)); },
        [&](std::uint32_t y) {
            return !progress ||
                   progress->ReportPixels(line1, line2, U32(std::uint64_t(y + 1) * W / 4 + 3 * N / 4), U32(N));
        });
    if (!backward_rows_done) return stopped();
    return true;
}

void ConvertFftResult(const ip::RasterImage<float>& result, std::uint16_t dimensions, FftFilterType type,
                      float scale, float offset, std::uint32_t rows, ip::RasterImage<unsigned short>* image) {
    if (image == nullptr || type > 5 || result.width != image->width || result.height != image->height) return;
    const std::uint32_t W = image->width;
    const float n = dimensions == 1 ? static_cast<float>(W) : static_cast<float>(std::uint64_t(W) * image->height);
    rows = std::min(rows, image->height);
    // RoundHalfUp clamped to 0..65535 (NaN gives 0), with the floor taken by
    // truncation inside the clamped range: the library floor is a call per
    // pixel on baseline x86-64 and made this loop four times the transforms.
    auto to_pixel = [](float v) -> unsigned short {
        if (!(v > -1.0f)) return 0;
        if (v >= 65535.5f) return 65535;
        const int t = static_cast<int>(v);
        const float f = static_cast<float>(t) > v ? static_cast<float>(t - 1) : static_cast<float>(t);
        const int r = v - f >= 0.5f ? static_cast<int>(f) + 1 : static_cast<int>(f);
        return static_cast<unsigned short>(r < 0 ? 0 : r);
    };
    OnRowBands(rows, [&](std::uint32_t y) {
        const float* f = result.row(y);
        unsigned short* p = image->row(y);
        if (type == 0) {
            for (std::uint32_t x = 0; x < W; ++x) p[x] = to_pixel(f[x] / n);
        } else if (scale > 0) {
            for (std::uint32_t x = 0; x < W; ++x) p[x] = to_pixel((f[x] / n) * scale + offset);
        } else {
            const float boost = -scale;
            for (std::uint32_t x = 0; x < W; ++x) p[x] = to_pixel((f[x] / n) * boost + static_cast<float>(p[x]));
        }
    });
}

void FftFilterImage(ip::RasterImage<unsigned short>& image, std::uint16_t dimensions, FftFilterType type, float size,
                    float scale, float offset, ubrix::ProgressInterface* progress) {
    ip::RasterImage<float> result;
    if (dimensions == 1) {
        const std::uint32_t rows = FftFilterRows(image, type, size, &result, progress);
        ConvertFftResult(result, dimensions, type, scale, offset, rows, &image);
    } else if (dimensions == 2) {
        if (FftFilter2D(image, type, size, &result, progress))
            ConvertFftResult(result, dimensions, type, scale, offset, image.height, &image);
    } else {
        throw std::invalid_argument("FFT dimensions argument is invalid (neither 1 nor 2).");
    }
}
