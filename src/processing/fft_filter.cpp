#include "processing/fft_filter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Weights of spectrum values by position only (types 0 to 3), applied to
// the column batches of the column pass: Apply(x, n, block) weights columns
// x .. x + n - 1 of every row, value (y, x + j) at block[y * kColumnBatch + j].

// Elliptical low and high pass. Along a row the weights run from column 0 to
// the first column past the ellipse (end of the row's walk); after it a low
// pass gives 0 and a high pass keeps the values.
class EllipticalWeights {
public:
    EllipticalWeights(std::uint32_t nx, std::uint32_t H, FftFilterType type, float size)
        : nx_(nx), H_(H), ny_(H / 2 + 1), low_(type == 0) {
        a_ = static_cast<float>(ny_) / size;
        b_ = static_cast<float>(nx) / size;
        k_ = 1 - a_ * a_ / (b_ * b_);
        cy_ = RoundHalfUp(a_);
        const std::int64_t cx = RoundHalfUp(b_);
        const std::uint32_t limit = static_cast<std::uint32_t>(std::min<std::int64_t>(std::max<std::int64_t>(cx, 0), nx));
        end_.resize(H);
        OnRowBands(H, [&](std::uint32_t y) {
            const std::uint32_t fy = Fy(y);
            std::uint32_t x = 0;
            if (std::int64_t(fy) < cy_)
                for (; x < limit; ++x)
                    if (!Inside(x, static_cast<float>(fy))) break;
            end_[y] = x;
        });
    }

    void Apply(std::uint32_t x0, std::uint32_t n, fftwf_complex* block) const {
        for (std::uint32_t y = 0; y < H_; ++y) {
            float* v = block[std::size_t(y) * fft::HalfSpectrum::kColumnBatch];
            const std::uint32_t end = end_[y];
            const float fy = static_cast<float>(Fy(y));
            for (std::uint32_t j = 0; j < n; ++j) {
                const std::uint32_t x = x0 + j;
                if (x < end) {
                    Scale(v + 2 * j, Weight(x, fy));
                } else if (low_) {
                    v[2 * j] = v[2 * j + 1] = 0.0f;
                }
            }
        }
    }

private:
    std::uint32_t Fy(std::uint32_t y) const { return y < ny_ ? y : H_ - y; }

    // rho and t of column x in the row of frequency fy.
    void Radius(std::uint32_t x, float fy, float* rho, float* t) const {
        if (x == 0) {
            *rho = fy / a_;
            *t = (a_ - fy) / a_;
            return;
        }
        const float fx = static_cast<float>(x);
        const float r = std::sqrt(fx * fx + fy * fy);
        const float R = b_ * std::sqrt((1 - k_) / (1 - k_ * fx * fx / (r * r)));
        *rho = r / R;
        *t = (R - r) / R;
    }
    bool Inside(std::uint32_t x, float fy) const {
        float rho, t;
        Radius(x, fy, &rho, &t);
        return low_ ? !(rho > 1) : !(t <= 0);
    }
    float Weight(std::uint32_t x, float fy) const {
        float rho, t;
        Radius(x, fy, &rho, &t);
        const float u = low_ ? rho : t;
        return (1 - u * u) * (1 - u * u);
    }

    std::uint32_t nx_, H_, ny_;
    bool low_;
    float a_, b_, k_;
    std::int64_t cy_;
    std::vector<std::uint32_t> end_;
};

// The fixed detail filters: a linear ramp or a quarter circle over the
// elliptical radius that reaches 1 at the last column.
class DetailWeights {
public:
    DetailWeights(std::uint32_t nx, std::uint32_t H, FftFilterType type)
        : H_(H), ny_(H / 2 + 1), ramp_(type == 2), last_(static_cast<float>(nx - 1)) {
        k2_ = 1 - static_cast<float>(std::uint64_t(ny_) * ny_) / static_cast<float>(std::uint64_t(nx) * nx);
    }

    void Apply(std::uint32_t x0, std::uint32_t n, fftwf_complex* block) const {
        float* v0 = block[0];
        for (std::uint32_t j = 0; j < n; ++j) Scale(v0 + 2 * j, Weight(static_cast<float>(x0 + j) / last_));
        for (std::uint32_t y = 1; y < H_; ++y) {
            float* v = block[std::size_t(y) * fft::HalfSpectrum::kColumnBatch];
            const float fy = static_cast<float>(y < ny_ ? y : H_ - y);
            for (std::uint32_t j = 0; j < n; ++j) {
                const float fx = static_cast<float>(x0 + j);
                const float r = std::sqrt(fx * fx + fy * fy);
                const float R2 = last_ * std::sqrt((1 - k2_) / (1 - k2_ * fx * fx / (r * r)));
                const float rho = r / R2;
                if (rho >= 1) continue;
                Scale(v + 2 * j, Weight(rho));
            }
        }
    }

private:
    float Weight(float rho) const { return ramp_ ? rho : std::sqrt((2 - rho) * rho); }

    std::uint32_t H_, ny_;
    bool ramp_;
    float last_, k2_;
};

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

namespace {

void Check2D(FftFilterType type, float size, std::uint32_t W, std::uint32_t H) {
    CheckSize(type, size, false);
    const std::uint32_t smaller = std::min(W, H);
    if (((type == 2 || type == 3) && W < 2) || (type == 4 && smaller < 8) || (type == 5 && smaller < 12))
        ThrowTooSmallForFilter();
}

// The reports of a two-dimensional filter: the forward rows, the forward
// columns, the backward columns and the backward rows a quarter of the
// pixels each. Made before the plans, which it says it generates.
class Filter2DReports {
public:
    Filter2DReports(ubrix::ProgressInterface* progress, std::uint32_t W, std::uint32_t H)
        : progress_(progress), W_(W), H_(H), N_(std::uint64_t(W) * H) {
        if (!progress_) return;
        std::snprintf(line1_, sizeof line1_, "Filtering %u x %u image by weighting in Fourier space", unsigned(W),
                      unsigned(H));
        progress_->ReportPixels("Generating FFT-Plans ...", "", 0, 0);
    }
    bool ForwardRow(std::uint32_t y) const { return Report(std::uint64_t(y + 1) * W_ / 4); }
    bool ForwardColumn(std::uint32_t x) const { return Report(std::uint64_t(x + 1) * H_ / 2 + N_ / 4); }
    // Between the transforms: the weighting, then the backward transform.
    void Filtering() {
        if (progress_)
            progress_->ReportPixels(line1_, "(filtering by weighting in Fourier space)", U32(N_ / 2), U32(N_));
        line2_ = "(performing backward Fourier Transform)";
    }
    bool BackwardColumn(std::uint32_t x) const { return Report(std::uint64_t(x + 1) * H_ / 2 + N_ / 2); }
    bool BackwardRow(std::uint32_t y) const { return Report(std::uint64_t(y + 1) * W_ / 4 + 3 * N_ / 4); }

private:
    bool Report(std::uint64_t done) const {
        return !progress_ || progress_->ReportPixels(line1_, line2_, U32(done), U32(N_));
    }

    ubrix::ProgressInterface* progress_;
    std::uint32_t W_, H_;
    std::uint64_t N_;
    char line1_[96] = "";
    const char* line2_ = "(performing forward Fourier Transform)";
};

// Weights by position only (types 0 to 3): each column batch goes forward,
// is weighted and goes back in one pass. The backward columns' reports
// follow the pass, and may still stop the filter. False when stopped.
bool WeightByPosition(const fft::HalfSpectrum& spectrum, FftFilterType type, float size, std::uint32_t H,
                      Filter2DReports& reports) {
    const std::uint32_t nx = spectrum.nx();
    std::unique_ptr<EllipticalWeights> elliptical;
    std::unique_ptr<DetailWeights> details;
    if (type <= 1) {
        elliptical = std::make_unique<EllipticalWeights>(nx, H, type, size);
    } else {
        details = std::make_unique<DetailWeights>(nx, H, type);
    }
    const bool columns_done = spectrum.FilterColumns(
        [&](std::uint32_t x, std::uint32_t n, fftwf_complex* block) {
            if (elliptical) {
                elliptical->Apply(x, n, block);
            } else {
                details->Apply(x, n, block);
            }
        },
        [&](std::uint32_t x) { return reports.ForwardColumn(x); });
    if (!columns_done) return false;
    reports.Filtering();
    for (std::uint32_t x = 0; x < nx; ++x)
        if (!reports.BackwardColumn(x)) return false;
    return true;
}

// Weights over the whole spectrum (types 4 and 5), between the forward and
// the backward columns. False when stopped.
bool WeightWholeSpectrum(const fft::HalfSpectrum& spectrum, FftFilterType type, std::uint32_t W, std::uint32_t H,
                         Filter2DReports& reports) {
    if (!spectrum.ForwardColumns([&](std::uint32_t x) { return reports.ForwardColumn(x); })) return false;
    reports.Filtering();
    const SpectrumView view{reinterpret_cast<float*>(spectrum.row(0)), spectrum.stride(), W, H, spectrum.nx()};
    if (type == 4) WeightIsotropic(view);
    if (type == 5) WeightAnisotropic(view);
    return spectrum.BackwardColumns([&](std::uint32_t x) { return reports.BackwardColumn(x); });
}

// The two-dimensional filter of a non-empty, checked source: take(spectrum,
// y, values) receives row y of the unnormalised result on any thread (the
// bytes of spectrum row y are free then), finish(spectrum) follows once every
// row is done. False when a report was refused.
bool Filter2D(const ip::RasterImage<unsigned short>& source, FftFilterType type, float size,
              ubrix::ProgressInterface* progress,
              const std::function<void(const fft::HalfSpectrum&, std::uint32_t, const float*)>& take,
              const std::function<void(const fft::HalfSpectrum&)>& finish) {
    const std::uint32_t W = source.width, H = source.height;
    Filter2DReports reports(progress, W, H);
    fft::HalfSpectrum spectrum(W, H, true, kPlanFailure);
    const bool rows_done = spectrum.ForwardRows(
        0, H,
        [&](std::uint32_t y, float* buffer) {
            const unsigned short* in = source.row(y);
            for (std::uint32_t x = 0; x < W; ++x) buffer[x] = in[x];
        },
        [&](std::uint32_t y) { return reports.ForwardRow(y); });
    if (!rows_done) return false;
    const bool weighted = type <= 3 ? WeightByPosition(spectrum, type, size, H, reports)
                                    : WeightWholeSpectrum(spectrum, type, W, H, reports);
    if (!weighted) return false;
    const bool backward_rows_done =
        spectrum.BackwardRows([&](std::uint32_t y, const float* buffer) { take(spectrum, y, buffer); },
                              [&](std::uint32_t y) { return reports.BackwardRow(y); });
    if (!backward_rows_done) return false;
    finish(spectrum);
    return true;
}

// RoundHalfUp clamped to 0..65535 (NaN gives 0), with the floor taken by
// truncation inside the clamped range and no branch, so row loops vectorise:
// the library floor is a call per pixel on baseline x86-64 and made the
// conversion four times the transforms.
inline unsigned short ToPixel(float v) {
    v = v > -1.0f ? v : -1.0f;  // NaN too
    v = v < 65536.0f ? v : 65536.0f;
    const int t = static_cast<int>(v);
    const float f = static_cast<float>(t) - (static_cast<float>(t) > v ? 1.0f : 0.0f);
    const int r = static_cast<int>(f) + (v - f >= 0.5f ? 1 : 0);
    return static_cast<unsigned short>(std::min(std::max(r, 0), 65535));
}

// One row of the conversion: f the unnormalised values, own the pixels'
// values before the filter, out the new ones (may be own).
void ConvertRow(const float* f, const unsigned short* own, unsigned short* out, std::uint32_t W, float n,
                FftFilterType type, float scale, float offset) {
    if (type == 0) {
        for (std::uint32_t x = 0; x < W; ++x) out[x] = ToPixel(f[x] / n);
    } else if (scale > 0) {
        for (std::uint32_t x = 0; x < W; ++x) out[x] = ToPixel((f[x] / n) * scale + offset);
    } else {
        const float boost = -scale;
        for (std::uint32_t x = 0; x < W; ++x) out[x] = ToPixel((f[x] / n) * boost + static_cast<float>(own[x]));
    }
}

}  // namespace

bool FftFilter2D(const ip::RasterImage<unsigned short>& source, FftFilterType type, float size,
                 ip::RasterImage<float>* result, ubrix::ProgressInterface* progress) {
    if (result == nullptr) return false;
    if (source.empty()) {
        result->resize(0, 0);
        return true;
    }
    const std::uint32_t W = source.width, H = source.height;
    Check2D(type, size, W, H);
    PrepareResult(W, H, result);
    const bool done = Filter2D(
        source, type, size, progress,
        [&](const fft::HalfSpectrum&, std::uint32_t y, const float* values) {
            std::copy(values, values + W, result->row(y));
        },
        [](const fft::HalfSpectrum&) {});
    if (!done) ZeroRows(result, 0);
    return done;
}

void ConvertFftResult(const ip::RasterImage<float>& result, std::uint16_t dimensions, FftFilterType type,
                      float scale, float offset, std::uint32_t rows, ip::RasterImage<unsigned short>* image) {
    if (image == nullptr || type > 5 || result.width != image->width || result.height != image->height) return;
    const std::uint32_t W = image->width;
    const float n = dimensions == 1 ? static_cast<float>(W) : static_cast<float>(std::uint64_t(W) * image->height);
    rows = std::min(rows, image->height);
    OnRowBands(rows, [&](std::uint32_t y) {
        ConvertRow(result.row(y), image->row(y), image->row(y), W, n, type, scale, offset);
    });
}

void FftFilterImage(ip::RasterImage<unsigned short>& image, std::uint16_t dimensions, FftFilterType type, float size,
                    float scale, float offset, ubrix::ProgressInterface* progress) {
    ip::RasterImage<float> result;
    if (dimensions == 1) {
        const std::uint32_t rows = FftFilterRows(image, type, size, &result, progress);
        ConvertFftResult(result, dimensions, type, scale, offset, rows, &image);
    } else if (dimensions == 2) {
        if (image.empty()) return;
        const std::uint32_t W = image.width, H = image.height;
        Check2D(type, size, W, H);
        // Each converted row waits in the bytes of its spectrum row, so the
        // image changes only once every row is done, and no float image is
        // made.
        const float n = static_cast<float>(std::uint64_t(W) * H);
        constexpr std::uint32_t kChunk = 1024;
        Filter2D(
            image, type, size, progress,
            [&](const fft::HalfSpectrum& s, std::uint32_t y, const float* values) {
                if (type > 5) return;
                unsigned char* bytes = reinterpret_cast<unsigned char*>(s.row(y));
                unsigned short chunk[kChunk];
                for (std::uint32_t x = 0; x < W; x += kChunk) {
                    const std::uint32_t m = std::min(kChunk, W - x);
                    ConvertRow(values + x, image.row(y) + x, chunk, m, n, type, scale, offset);
                    std::memcpy(bytes + std::size_t(x) * sizeof(unsigned short), chunk, m * sizeof(unsigned short));
                }
            },
            [&](const fft::HalfSpectrum& s) {
                if (type > 5) return;
                OnRowBands(H, [&](std::uint32_t y) {
                    std::memcpy(image.row(y), s.row(y), std::size_t(W) * sizeof(unsigned short));
                });
            });
    } else {
        throw std::invalid_argument("FFT dimensions argument is invalid (neither 1 nor 2).");
    }
}
