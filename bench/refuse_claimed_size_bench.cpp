// The refusal, through LoadImage, of a small file whose header claims
// 30000 x 30000 samples, one file per reader whose samples must stand in the
// file, against its floor: opening the same file and reading all of it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "image_input/load_image.h"

namespace {

// Fits the two-byte size fields of the binary headers. As 16-bit samples the claim comes to 30000
// * 30000 * 2 bytes, 1.8 GB, while the longest file made here has 1056 bytes.
constexpr unsigned kClaim = 30000;

// Two bytes, low one first, zeros kept: 30000 is 0x7530 and gives 30 75 in hex. Bits above the
// sixteenth are lost.
std::string Le16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Be16(unsigned v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
// Sets the exact length, so it also cuts a longer string; below, it puts the next field at a fixed
// offset.
std::string Padded(std::string s, std::size_t size) {
    s.resize(size, '\0');
    return s;
}

struct Claim {
    const char* name;
    std::string bytes;
};

std::vector<Claim> Claims() {
    const std::string n = std::to_string(kClaim);
    const std::string few(32, '\0');
    // The explicit length 2 keeps the leading zero byte, which would otherwise end the literal.
    // The last two fields hold 29999, one less than the claimed size.
    std::string his = Padded(std::string("\x00\x70", 2), 12) + Le16(0) + Le16(0) + Le16(kClaim - 1) + Le16(kClaim - 1);
    // Places 1234 at offset 32 and the two sizes at offsets 84 and 86.
    std::string dba = Padded(Padded("", 32) + "1234", 84) + Be16(kClaim) + Be16(kClaim) + Be32(65536) + Be32(65536);
    return {
        {"AVS", "# AVS field file\nndim=2\ndim1=" + n + "\ndim2=" + n + "\nveclen=1\ndata=short\nfield=uniform\n\f\f" + few},
        {"HIS", Padded(his, 100) + few},
        {"ASCII", n + " " + n + "\n1 2 3\n"},
        {"VFF", "ncaa\nrank=2;\ntype=raster;\nformat=base;\nbands=1;\nsize=" + n + " " + n + ";\nbits=16;\n\f\n"},
        {"DBA", Padded(dba, 1024) + few},
        {"LMG", Padded("\x01\xD0" + Le16(16) + Le16(kClaim) + Le16(kClaim) + Le16(16), 16) + few},
    };
}

const std::vector<Claim>& TheClaims() {
    static const std::vector<Claim> claims = Claims();
    return claims;
}

const std::string& ClaimPath(std::size_t i) {
    static const auto files = [] {
        std::vector<std::unique_ptr<bench_util::FixtureFile>> made;
        for (std::size_t k = 0; k < TheClaims().size(); ++k) {
            // Refers into the static list, which is complete before the files are and so outlives
            // them.
            const std::string& bytes = TheClaims()[k].bytes;
            made.push_back(std::make_unique<bench_util::FixtureFile>(
                "_claim" + std::to_string(k),
                [&bytes](const std::string& p) { bench_util::WriteRanges(p, {{bytes.data(), bytes.size()}}); }));
        }
        return made;
    }();
    return files[i]->path();
}

void BM_OpenAndReadTheFile(benchmark::State& state) {
    const std::string& path = ClaimPath(std::size_t(state.range(0)));
    char buffer[4096];
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // One read takes the whole file, as each is shorter than the buffer.
        benchmark::DoNotOptimize(read(fd, buffer, sizeof buffer));
        close(fd);
    }
    state.SetLabel(TheClaims()[std::size_t(state.range(0))].name);
}

void BM_LoadImageRefuses(benchmark::State& state) {
    const std::string& path = ClaimPath(std::size_t(state.range(0)));
    for (auto _ : state) {
        // A new image per pass, so no pass inherits storage from the one before.
        ip::RasterImage<unsigned short> image;
        try {
            LoadImage<unsigned short>(path.c_str(), &image, nullptr);
            state.SkipWithError("the claim was loaded");
        } catch (const std::exception&) {
        }
        benchmark::DoNotOptimize(image.data.data());
    }
    state.SetLabel(TheClaims()[std::size_t(state.range(0))].name);
}

// The argument indexes the list of claims, both ends included; a seventh claim needs both ranges
// widened.
BENCHMARK(BM_OpenAndReadTheFile)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadImageRefuses)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
