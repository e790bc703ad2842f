// Reading a kernel file and ConvolveRaster with a 15 x 15 kernel file on 4096 x 4096 noise,
// against the copy floor.
#include <cstdio>
#include <string>

#include "image_input/kernel_file.h"
#include "processing/convolution.h"
#include "processing/row_parallel.h"
#include "processing_bench_util.h"

namespace {

// Writes a 15 x 15 kernel as a text file on first use, then times reading that file and convolving
// the shared noise image with it. The read sits inside the loop, so each pass covers both steps.
const bench_util::FixtureFile& Kernel15() {
    static const bench_util::FixtureFile file("_kernel15.txt", [](const std::string& path) {
        std::string text = "15 15 225.5 10\n";
        for (int y = 0; y < 15; ++y) {
            // Weights run from 1 to 5: x = 3, y = 4 gives 1 + 12 % 5 = 3. The last column ends the
            // line instead of adding a space.
            for (int x = 0; x < 15; ++x) text += std::to_string(1 + (x * y) % 5) + (x < 14 ? " " : "\n");
        }
        bench_util::WriteRanges(path, {{text.data(), text.size()}});
    });
    return file;
}

// Arg: threads (0: the default).
void BM_Convolve15x15File(benchmark::State& state) {
    processing_detail::SetProcessingThreads(static_cast<unsigned>(state.range(0)));
    const auto& im = processing_bench::Noise();
    const std::string& path = Kernel15().path();
    bench_util::AnsweringSink sink;
    ip::RasterImage<unsigned short> out;
    for (auto _ : state) {
        const KernelFile k = ReadKernelFile(path);
        ConvolveRaster(im, k.kernel, k.divisor, k.offset, &out, &sink);
        benchmark::DoNotOptimize(out.data.data());
    }
    // The thread count outlives this function, so the default is restored for whatever runs next.
    processing_detail::SetProcessingThreads(0);
    processing_bench::SetCounters(state);
}

BENCHMARK(processing_bench::BM_CopyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Convolve15x15File)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
