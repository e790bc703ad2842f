// Uncompressed 16-bit DICOM files of 4096 x 4096 (32 MB) and 7168 x 7168
// (100 MB), explicit and implicit VR, page-cached, through
// LoadDICOM<unsigned short>, side by side with the library's own read of
// the same file (loadFile plus getUint16Array), the floor it has to stay
// near. Also a small image behind one sequence of 100 000 items (3 MB),
// where the parse is all the work, beside the library's loadFile of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

#include "image_input/dicom_reader.h"

namespace {

// Builds DICOM files with known pixels and times two readers on them, one set of runs dominated by
// pixel data and one by parsing. Expected gives the pixel at index i as bits 16 to 31 of a
// product, so 0 gives 0 and 1 gives 40503; MakeFile writes these values and the LoadDICOM
// benchmarks compare against them after their timed loops. Files are made on first use and kept
// for later calls, since a benchmark function may be entered several times while its iteration
// count is being settled. Their paths gather in Made for removal at exit.
std::uint16_t Expected(std::size_t i) { return static_cast<std::uint16_t>(i * 2654435761u >> 16); }

std::vector<std::string>& Made() {
    static std::vector<std::string> made;
    return made;
}

// A 4 x 4 image when items is above 0, behind a sequence of that many items.
std::string MakeFile(std::uint16_t side, long items = 0, bool implicit = false) {
    // The process id keeps concurrent runs apart, and side, item count and encoding keep the files
    // of one run apart: an implicit 4096 file without items ends in _4096_0i.dcm.
    const std::string p = (std::filesystem::temp_directory_path() /
                           ("vuma_bench_dicom_" + std::to_string(getpid()) + "_" + std::to_string(side) + "_" +
                            std::to_string(items) + (implicit ? "i" : "") + ".dcm"))
                              .string();
    std::vector<std::uint16_t> pixels(std::size_t(side) * side);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = Expected(i);
    DcmFileFormat file;
    DcmDataset* ds = file.getDataset();
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.2.1143.7");
    ds->putAndInsertString(DCM_Modality, "DX");
    // The value holds one backslash, which DICOM uses to separate the row spacing from the column
    // spacing.
    ds->putAndInsertString(DCM_PixelSpacing, "0.1\\0.1");
    ds->putAndInsertUint16(DCM_Rows, side);
    ds->putAndInsertUint16(DCM_Columns, side);
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, 16);
    // The high bit counts from 0, so 16 stored bits end at bit 15; it has to change together with
    // BitsStored.
    ds->putAndInsertUint16(DCM_HighBit, 15);
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16Array(DCM_PixelData, pixels.data(), pixels.size());
    if (items > 0) {
        // Ownership passes on at each step, from item to sequence to dataset, so nothing is
        // deleted here.
        auto* sequence = new DcmSequenceOfItems(DCM_ReferencedImageSequence);
        for (long i = 0; i < items; ++i) {
            auto* item = new DcmItem();
            item->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.826.0.1.3680043.2.1143.8");
            sequence->append(item);
        }
        // The dataset keeps its elements in tag order, so the sequence lands ahead of the pixel
        // data although it is inserted last, and a reader has to get past all the items to reach
        // the pixels.
        ds->insert(sequence);
    }
    if (file.saveFile(p.c_str(), implicit ? EXS_LittleEndianImplicit : EXS_LittleEndianExplicit).bad()) std::abort();
    // Into the page cache.
    std::ifstream in(p, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    // The last block is short and sets the fail state, so gcount keeps the loop going for it; the
    // read after it yields 0 bytes and ends the loop. A 4096 file takes 32 full blocks of 1 MiB
    // for its pixels and a short one for the rest.
    while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    }
    // Registered once, with the first file. This call to Made constructs the vector before atexit
    // runs, and exit goes in reverse order, so the handler still finds the vector alive.
    if (Made().empty())
        std::atexit([] {
            for (const std::string& made : Made()) std::filesystem::remove(made);
        });
    Made().push_back(p);
    return p;
}

const std::string& FilePath(std::uint16_t side, bool implicit = false) {
    static std::string made[2][2];
    // One slot per side and encoding, 7168 implicit being made[1][1]. Any side other than 4096
    // maps to the second row, so a third size would need a row of its own.
    std::string& path = made[side == 4096 ? 0 : 1][implicit ? 1 : 0];
    if (path.empty()) path = MakeFile(side, 0, implicit);
    return path;
}

void SetRate(benchmark::State& state, std::uint16_t side) {
    // The amount is per iteration, and the flag scales it by the iterations over the time: 4096 x
    // 4096 is 16.78 MP, so 10 ms a load shows as about 1678 MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(double(side) * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadDICOM(benchmark::State& state) {
    const auto side = static_cast<std::uint16_t>(state.range(0));
    const std::string& path = FilePath(side, state.range(1) != 0);
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data()[std::size_t(side) * side - 1]);
    }
    // The figure only counts if the pixels are the file's.
    ip::RasterImage<unsigned short> image;
    LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    // The step is 3 short of a 4096 row, so the samples move across the columns from row to row
    // instead of staying in one.
    for (std::size_t i = 0; i < image.data.size(); i += 4093)
        if (image.data[i] != Expected(i)) state.SkipWithError("wrong pixels");
    SetRate(state, side);
}

void BM_DcmtkLoadFileGetUint16Array(benchmark::State& state) {
    const auto side = static_cast<std::uint16_t>(state.range(0));
    const std::string& path = FilePath(side);
    for (auto _ : state) {
        DcmFileFormat file;
        if (file.loadFile(path.c_str()).bad()) state.SkipWithError("loadFile");
        const Uint16* pixels = nullptr;
        // loadFile leaves long values in the file, so this call is what reads the pixels and
        // belongs in the timing. The pointer refers to memory owned by the dataset and is valid
        // only while file lives.
        if (file.getDataset()->findAndGetUint16Array(DCM_PixelData, pixels).bad() || !pixels)
            state.SkipWithError("getUint16Array");
        else
            benchmark::DoNotOptimize(pixels[std::size_t(side) * side - 1]);
    }
    SetRate(state, side);
}

constexpr long kFlatItems = 100000;

const std::string& FlatFilePath() {
    static const std::string path = MakeFile(4, kFlatItems);
    return path;
}

void BM_LoadDICOMFlatItems(benchmark::State& state) {
    const std::string& path = FlatFilePath();
    for (auto _ : state) {
        ip::RasterImage<unsigned short> image;
        LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
        benchmark::DoNotOptimize(image.data.data()[15]);
    }
    ip::RasterImage<unsigned short> image;
    LoadDICOM<unsigned short>(path.c_str(), &image, nullptr);
    // The size test comes first so that index 15, the last of the 4 x 4 pixels, is read only when
    // it exists; its value should be 17728.
    if (image.data.size() != 16 || image.data[15] != Expected(15)) state.SkipWithError("wrong pixels");
    state.counters["items/s"] = benchmark::Counter(double(kFlatItems), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DcmtkLoadFileFlatItems(benchmark::State& state) {
    const std::string& path = FlatFilePath();
    for (auto _ : state) {
        // Declared inside the loop, so freeing the 100 000 parsed items is timed along with
        // reading them.
        DcmFileFormat file;
        if (file.loadFile(path.c_str()).bad()) state.SkipWithError("loadFile");
        benchmark::DoNotOptimize(file.getDataset());
    }
    state.counters["items/s"] = benchmark::Counter(double(kFlatItems), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_DcmtkLoadFileFlatItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadDICOMFlatItems)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DcmtkLoadFileGetUint16Array)->Arg(4096)->Arg(7168)->Unit(benchmark::kMillisecond)->UseRealTime();
// Four runs, each side in both encodings; the library's runs above use explicit files, so they
// compare with the implicit:0 ones.
BENCHMARK(BM_LoadDICOM)
    ->ArgsProduct({{4096, 7168}, {0, 1}})
    ->ArgNames({"side", "implicit"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
