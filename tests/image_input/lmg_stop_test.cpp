// An LMG load stopped at a row's report: the pixel-size byte behind the
// samples is taken only when every sample was read, also when the stop comes
// at the last row's report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/image.h"
#include "foundation/progress_interface.h"
#include "image_input/lmg_reader.h"

namespace {

// Answers false at report number stop_at (1-based); 0 never stops.
class StopAt : public ubrix::ProgressInterface {
public:
    // The count in reports starts at 0 for each object and is never reset, so one StopAt serves
    // one load.
    explicit StopAt(unsigned stop_at) : stop_at_(stop_at) {}
    // The counter goes up before the comparison, so the first call is report 1. With stop_at_ 3
    // the calls answer true, true, false.
    bool ReportBytes(const char*, const char*, unsigned, unsigned) override { return ++reports != stop_at_; }
    bool ReportPixels(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportPercent(const char*, const char*, float, float) override { return true; }
    bool ReportCount(const char*, const char*, unsigned, unsigned) override { return true; }
    bool ReportUnknown(const char*, const char*) override { return true; }
    unsigned reports = 0;

private:
    unsigned stop_at_;
};

// The process id keeps test programs that run at the same time from writing each other's file.
std::string TempPath(const std::string& name) {
    return testing::TempDir() + "lmg_stop_" + std::to_string(::getpid()) + "_" + name;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = TempPath(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// Low byte first: 10 becomes 0A 00. Bits above the sixteenth are dropped.
void Le16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// LMG of width 1: header (data offset 10, depth 16), the samples, then the
// pixel-size byte.
std::string LmgFile(const std::vector<unsigned>& column, unsigned pixel_size) {
    std::string s;
    s.push_back(1);
    s.push_back(static_cast<char>(0xD0));
    // The data offset is 10 because two leading bytes and four 16-bit fields come before the
    // samples.
    Le16(s, 10);
    Le16(s, 1);
    Le16(s, static_cast<unsigned>(column.size()));
    Le16(s, 16);
    for (unsigned v : column) Le16(s, v);
    s.push_back(static_cast<char>(pixel_size));
    return s;
}

template <class T>
class LmgStop : public testing::Test {};
using PixelTypes = testing::Types<unsigned short, unsigned char, float>;
TYPED_TEST_SUITE(LmgStop, PixelTypes);

TYPED_TEST(LmgStop, PixelSizeIsTakenOnlyWhenEverySampleWasRead) {
    using T = TypeParam;
    // The file has 10 header bytes and 6 sample bytes, so the pixel size 50 is the byte at offset
    // 16.
    const std::string path = WriteFile("stop.lmg", LmgFile({5, 0x3333, 7}, 50));
    struct Case {
        unsigned stop_at;
        float pixel_size;
        std::vector<T> column;  // rows not reached are 0
    };
    // A report comes after its row is stored, so a stop at report 2 still leaves two rows.
    // Stopping at report 3 must equal never stopping, since nothing is left to read. For unsigned
    // char T(0x3333) is 0x33.
    const Case cases[] = {
        {1, 0.0f, {T(5), T(0), T(0)}},
        {2, 0.0f, {T(5), T(0x3333), T(0)}},
        {3, 50.0f, {T(5), T(0x3333), T(7)}},
        {0, 50.0f, {T(5), T(0x3333), T(7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop_at);
        StopAt progress(c.stop_at);
        ip::RasterImage<T> image;
        LoadLMG<T>(path.c_str(), &image, &progress);
        // The size is asserted before at() is used; a stopped load keeps the full height of 3.
        ASSERT_EQ(image.width, 1u);
        ASSERT_EQ(image.height, 3u);
        for (std::uint32_t y = 0; y < 3; ++y) EXPECT_EQ(image.at(0, y), c.column[y]) << "row " << y;
        EXPECT_EQ(image.pixel_size_x, c.pixel_size);
        EXPECT_EQ(image.pixel_size_y, c.pixel_size);
    }
    std::remove(path.c_str());
}

}  // namespace
