// Pieces the benchmarks share: fixture files in the temporary folder, the
// pread-into-a-fresh-block floor of the readers, the Mpix/s counter, a
// progress sink that only answers and INI files read as the program does.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

#include "foundation/block_alloc.h"
#include "foundation/progress_interface.h"
#include "foundation/regular_file.h"

namespace bench_util {

// A path in the temporary folder that no other bench process uses.
inline std::string TempPath(const std::string& suffix) {
    return (std::filesystem::temp_directory_path() / ("vuma_bench_" + std::to_string(getpid()) + suffix)).string();
}

struct ByteRange {
    const void* data;
    std::size_t size;
};

// Writes the byte ranges one after the other; false when the file cannot be written.
inline bool WriteRanges(const std::string& path, std::initializer_list<ByteRange> ranges) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const ByteRange& p : ranges) ok = ok && std::fwrite(p.data, 1, p.size, f) == p.size;
    return std::fclose(f) == 0 && ok;
}

// An INI file as the program reads a dataset: opened by the regular-file rule
// and parsed from that descriptor. Ini has IniFile's (name, contents) constructor.
template <class Ini>
Ini ReadIniFile(const std::string& path) {
    const ubrix::RegularFile file = ubrix::OpenRegularFile(path);
    ubrix::RegularFileStream contents(file);
    return Ini(path, contents);
}

// A fixture file, written once by `write(path)` and removed when the process
// ends. Held as a function-local static, so it is written on first use and,
// having just been written, is in the page cache for the runs.
class FixtureFile {
public:
    template <class Write>
    FixtureFile(const std::string& suffix, Write&& write) : path_(TempPath(suffix)) {
        write(path_);
    }
    ~FixtureFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The floor of a reader that reads a file into an image: one pread of `bytes`
// from `offset` into a fresh huge-page-advised block, as the image's.
inline void PreadIntoFreshBlock(benchmark::State& state, const std::string& path, std::size_t bytes,
                                off_t offset) {
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        void* block = ubrix::AllocateBlock(bytes);
        if (pread(fd, block, bytes, offset) != static_cast<ssize_t>(bytes)) state.SkipWithError("short read");
        benchmark::DoNotOptimize(block);
        ubrix::ReleaseBlock(block, bytes);
        close(fd);
    }
}

// Megapixels per second over `pixels` per iteration; bytes per second too
// when `bytes` per iteration is given.
inline void SetMpixCounters(benchmark::State& state, double pixels, std::int64_t bytes = 0) {
    state.counters["Mpix/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    if (bytes > 0) state.SetBytesProcessed(state.iterations() * bytes);
}

// A sink that answers "go on" and does nothing else.
class AnsweringSink : public ubrix::ProgressInterface {
public:
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }
};

}  // namespace bench_util
