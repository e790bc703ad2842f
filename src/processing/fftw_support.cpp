#include "processing/fftw_support.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include "foundation/exceptions.h"
#include "foundation/program_identity.h"
#include "foundation/regular_file.h"
#include "platform/file_replacement.h"
#include "platform/settings_store.h"
#include "processing/row_parallel.h"

namespace fft {

namespace {

// Widths with a prime factor above this go through paired complex row
// transforms (a 4093-point real transform measured 12 times a 4096-point
// one, the complex transform 2.3 times).
constexpr std::uint32_t kPairRowsAbovePrime = 64;

// Lengths whose prime factors are all at most this are planned by estimate.
constexpr std::uint32_t kEstimateUpToPrime = 7;

std::size_t PaddedStride(std::uint32_t nx) { return (std::size_t(nx) + 3) / 4 * 4; }

// Everything the planner touches is behind this lock.
std::mutex& PlannerMutex() {
    static std::mutex m;
    return m;
}

struct WisdomState {
    bool file_set = false;
    std::string file;
    bool read = false;
    // The name held something other than a regular file when it was read:
    // this process plans without the file, and leaves the name alone.
    bool skipped = false;
};

WisdomState& Wisdom() {
    static WisdomState state;
    return state;
}

std::string DefaultWisdomFile() {
    const std::string settings = platform::SettingsFileForKey(kAppRegistryKeyPath);
    return settings.empty() ? std::string() : settings + ".fftw-wisdom";
}

enum class WisdomRead { Read, Missing, Skipped };

// What the file holds in *text (empty when it cannot be read). Only a regular
// file is opened, as the files of commands are: a FIFO there would hold the
// first plan for ever, a link to /dev/zero would feed FFTW's parser without
// end. Anything else at the name is skipped with one line on standard error.
WisdomRead ReadWisdomText(const std::string& file, std::string* text) {
    text->clear();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 && errno == ENOENT) return WisdomRead::Missing;
    try {
        const ubrix::RegularFile opened = ubrix::OpenRegularFile(file);
        ubrix::RegularFileStream in(opened);
        std::ostringstream whole;
        whole << in.rdbuf();
        // A read error leaves a part, which FFTW refuses as damaged.
        *text = whole.str();
        return WisdomRead::Read;
    } catch (const ubrix::io_error&) {
        std::fprintf(stderr, "FFT wisdom file %s is no readable regular file: planning without it\n", file.c_str());
        return WisdomRead::Skipped;
    }
}

// Saves of the wisdom file one at a time; the planner's lock is taken only
// for the moments the wisdom is merged and copied, never over the disk.
std::mutex& SaveMutex() {
    static std::mutex m;
    return m;
}

// Takes in what the file holds (also what another process added since it
// was read), then writes the whole back. A wisdom file is a cache: a failure
// to read or write it only costs the next process its planning time, and is
// one line on standard error.
void SaveWisdom(const std::string& file) noexcept {
    if (file.empty()) return;
    try {
        std::lock_guard<std::mutex> saving(SaveMutex());
        std::string before;
        if (ReadWisdomText(file, &before) == WisdomRead::Skipped) return;
        std::unique_ptr<char, void (*)(void*)> text(nullptr, std::free);
        {
            std::lock_guard<std::mutex> planning(PlannerMutex());
            // FFTW refuses a damaged or foreign text and keeps what it had.
            if (!before.empty()) fftwf_import_wisdom_from_string(before.c_str());
            text.reset(fftwf_export_wisdom_to_string());
        }
        if (!text) return;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
        platform::FileReplacement out;
        int error = out.Begin(file);
        if (error == 0) error = platform::WriteAll(out.fd(), text.get(), std::strlen(text.get()));
        if (error == 0) error = out.Commit();
        if (error != 0) std::fprintf(stderr, "FFT wisdom not saved to %s: %s\n", file.c_str(), std::strerror(error));
    } catch (const std::exception& e) {
        // Run from the planner's destructor, with no sink to report to: the log has it.
        std::fprintf(stderr, "FFT wisdom not saved to %s: %s\n", file.c_str(), ubrix::FailureText(e));
    }
}

fftwf_plan ColumnPlan(Planner& planner, fftwf_complex* block, std::uint32_t height, std::uint32_t columns,
                      std::uint32_t runs, int sign) {
    if (columns == 0) return nullptr;
    const int n = static_cast<int>(height);
    const int batch = static_cast<int>(HalfSpectrum::kColumnBatch);
    return planner.Make(height, runs, [&](unsigned flags) {
        return fftwf_plan_many_dft(1, &n, static_cast<int>(columns), block, nullptr, batch, 1, block, nullptr, batch,
                                   1, sign, flags);
    });
}

}  // namespace

unsigned PlanFlags(std::uint32_t n, std::uint32_t transforms) {
    if (transforms <= 64 || LargestPrimeFactor(n) <= kEstimateUpToPrime) return FFTW_ESTIMATE;
    return FFTW_MEASURE;
}

Planner::Planner() : lock_(PlannerMutex()) {
    WisdomState& w = Wisdom();
    if (!w.read) {
        w.read = true;
        if (!w.file_set) w.file = DefaultWisdomFile();
        std::string text;
        if (!w.file.empty()) w.skipped = ReadWisdomText(w.file, &text) == WisdomRead::Skipped;
        // FFTW refuses a damaged or foreign text and keeps what it had.
        if (!text.empty()) fftwf_import_wisdom_from_string(text.c_str());
    }
}

Planner::~Planner() {
    if (!measured_) return;
    if (Wisdom().skipped) return;
    std::string file;
    try {
        file = Wisdom().file;
    } catch (const std::bad_alloc&) {
        return;  // the next process plans again
    }
    lock_.unlock();
    SaveWisdom(file);
}

void SetWisdomFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    WisdomState& w = Wisdom();
    w.file_set = true;
    w.file = path;
    w.read = false;
    w.skipped = false;
    fftwf_forget_wisdom();
}

std::string WisdomFile() {
    std::lock_guard<std::mutex> lock(PlannerMutex());
    const WisdomState& w = Wisdom();
    return w.file_set || w.read ? w.file : DefaultWisdomFile();
}

bool RunUnits(std::uint32_t units, unsigned threads, const std::function<void(unsigned, std::uint32_t)>& work,
              const std::function<bool(std::uint32_t)>& step) {
    return processing_detail::RunUnitsInOrder(units, threads, work, step);
}

unsigned TransformThreads(std::uint64_t pixels) {
    const std::uint64_t most = std::max<std::uint64_t>(1, pixels / 16384);
    return static_cast<unsigned>(std::min<std::uint64_t>(processing_detail::ProcessingThreads(), most));
}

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

HalfSpectrum::Scratch::Scratch(std::uint32_t width, std::uint32_t height, bool paired)
    : row(width),
      pairs(paired ? std::size_t(width) * kRowPairs : 1),
      columns(std::size_t(height) * kColumnBatch) {}

HalfSpectrum::HalfSpectrum(std::uint32_t width, std::uint32_t height, bool with_backward, const char* plan_failure)
    : width_(width),
      height_(height),
      nx_(width / 2 + 1),
      stride_(PaddedStride(nx_)),
      paired_(LargestPrimeFactor(width) > kPairRowsAbovePrime),
      threads_(TransformThreads(std::uint64_t(width) * height)),
      data_(stride_ * height) {
    // FFTW takes sizes and strides as int.
    if (width > INT32_MAX || height > INT32_MAX || stride_ > INT32_MAX) throw std::runtime_error(plan_failure);
    scratch_.reserve(threads_);
    for (unsigned t = 0; t < threads_; ++t) scratch_.push_back(std::make_unique<Scratch>(width, height, paired_));
    const Scratch& s = *scratch_[0];
    const int w = static_cast<int>(width);
    const std::uint32_t rest = nx_ % kColumnBatch;
    const std::uint32_t batch = nx_ >= kColumnBatch ? kColumnBatch : 0;
    const int pairs = static_cast<int>(kRowPairs);
    Planner planner;
    auto pair_plan = [&](int sign) {
        return planner.Make(width, height, [&](unsigned flags) {
            return fftwf_plan_many_dft(1, &w, pairs, s.pairs.get(), nullptr, pairs, 1, s.pairs.get(), nullptr, pairs,
                                       1, sign, flags);
        });
    };
    bool ok = true;
    if (paired_) {
        pair_forward_ = pair_plan(FFTW_FORWARD);
        ok = ok && pair_forward_;
    } else {
        row_forward_ = planner.Make(width, height, [&](unsigned flags) {
            return fftwf_plan_dft_r2c_1d(w, s.row.get(), row(0), flags);
        });
        ok = ok && row_forward_;
    }
    column_forward_ = ColumnPlan(planner, s.columns.get(), height, batch, width, FFTW_FORWARD);
    column_forward_rest_ = ColumnPlan(planner, s.columns.get(), height, rest, width, FFTW_FORWARD);
    ok = ok && (column_forward_ || batch == 0) && (column_forward_rest_ || rest == 0);
    if (with_backward) {
        column_backward_ = ColumnPlan(planner, s.columns.get(), height, batch, width, FFTW_BACKWARD);
        column_backward_rest_ = ColumnPlan(planner, s.columns.get(), height, rest, width, FFTW_BACKWARD);
        ok = ok && (column_backward_ || batch == 0) && (column_backward_rest_ || rest == 0);
        if (paired_) {
            pair_backward_ = pair_plan(FFTW_BACKWARD);
            ok = ok && pair_backward_;
        } else {
            row_backward_ = planner.Make(width, height, [&](unsigned flags) {
                return fftwf_plan_dft_c2r_1d(w, row(0), s.row.get(), flags);
            });
            ok = ok && row_backward_;
        }
    }
    if (!ok) throw std::runtime_error(plan_failure);
    from_wisdom_ = planner.all_from_wisdom();
}

void HalfSpectrum::GatherColumns(std::uint32_t x, std::uint32_t n, fftwf_complex* block) const {
    for (std::uint32_t y = 0; y < height_; ++y)
        std::memcpy(block + std::size_t(y) * kColumnBatch, row(y) + x, n * sizeof(fftwf_complex));
}

void HalfSpectrum::ScatterColumns(std::uint32_t x, std::uint32_t n, const fftwf_complex* block) const {
    for (std::uint32_t y = 0; y < height_; ++y)
        std::memcpy(row(y) + x, block + std::size_t(y) * kColumnBatch, n * sizeof(fftwf_complex));
}

void HalfSpectrum::PackRow(const Scratch& s, std::uint32_t i, const float* values) const {
    float* out = s.pairs.get()[i / 2] + (i % 2);
    for (std::uint32_t x = 0; x < width_; ++x) out[2 * std::size_t(x) * kRowPairs] = values[x];
}

void HalfSpectrum::ZeroPackedRow(const Scratch& s, std::uint32_t i) const {
    float* out = s.pairs.get()[i / 2] + (i % 2);
    for (std::uint32_t x = 0; x < width_; ++x) out[2 * std::size_t(x) * kRowPairs] = 0.0f;
}

void HalfSpectrum::UnpackRow(const Scratch& s, std::uint32_t i, float* values) const {
    const float* in = s.pairs.get()[i / 2] + (i % 2);
    for (std::uint32_t x = 0; x < width_; ++x) values[x] = in[2 * std::size_t(x) * kRowPairs];
}

// With z = a + i b and Z its transform: A[k] = (Z[k] + conj(Z[W - k])) / 2 and
// B[k] = (Z[k] - conj(Z[W - k])) / 2i.
void HalfSpectrum::SplitPairs(const Scratch& s, std::uint32_t first_row, std::uint32_t rows) const {
    const fftwf_complex* Z = s.pairs.get();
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
void HalfSpectrum::JoinPairs(const Scratch& s, std::uint32_t first_row, std::uint32_t rows) const {
    fftwf_complex* Z = s.pairs.get();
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
