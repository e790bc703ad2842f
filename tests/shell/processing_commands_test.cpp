// The processing words: what each line asks of the processing role, and the
// refusals in the order the words check them, in the C and a ',' locale.
#include <gtest/gtest.h>

#include <locale>
#include <sstream>
#include <stdexcept>

#include "shell/processing_commands.h"
#include "support/test_support.h"

namespace {

// Writes each operation and its arguments as one line of text, which the table then compares.
// Small integer types are widened to int first, because a stream prints 8-bit integers as
// characters.
class RecordingProcessing : public shell::ProcessingOperations {
public:
    // Assigned by each operation, not appended to, so it holds the latest call. Empty means that
    // no operation ran.
    std::string call;

    // A name in quotes loses them on the way here, and text after it is dropped: "\"k 1.txt\"
    // ignored" arrives as k 1.txt.
    void ConvolveImage(const std::string& f) override { Record("ConvolveImage", f); }
    // The filter word arrives as a number: lowpass 0, highpass 1, highboost 2. A last number left
    // out becomes 0, so "5 5 low" gives "RunningMean 5 5 0 0".
    void RunningMean(std::uint32_t wx, std::uint32_t wy, std::uint8_t t, float p) override {
        Record("RunningMean", wx, wy, int(t), p);
    }
    // The mask's name takes the place of the two window sizes, and a missing name is refused
    // before the filter word is looked at.
    void RunningMaskMean(const std::string& f, std::uint8_t t, float p) override { Record("RunningMaskMean", f, int(t), p); }
    void RunningMedian(std::uint32_t wx, std::uint32_t wy, std::uint8_t t, float p) override {
        Record("RunningMedian", wx, wy, int(t), p);
    }
    void RunningMaskMedian(const std::string& f, std::uint8_t t, float p) override {
        Record("RunningMaskMedian", f, int(t), p);
    }
    // One shift may be 0 as long as the other is not: "0 3 65535" passes with the largest offset,
    // while "2 2 70000" is refused instead of being cut to 16 bits.
    void PseudoPlast(std::int32_t dx, std::int32_t dy, std::uint16_t o) override { Record("PseudoPlast", dx, dy, o); }
    // The filter codes differ from those of the running filters: highboost shares code 1 with
    // highpass and is told apart by its negative scale. "2 highboost 15 2.5" arrives as 2 1 15
    // -2.5 0. For the other filters a scale left out is 1 and an offset left out is 32767.
    void BesselFft(std::uint16_t d, std::uint8_t t, std::uint16_t s, float scale, float offset) override {
        Record("BesselFft", d, int(t), s, scale, offset);
    }
    // Operations without arguments record their name alone. Some of their rows carry text that
    // must be ignored: Dilate with "x" still gives "DilateImage".
    void EnhanceDetails() override { Record("EnhanceDetails"); }
    void ExtractDetails() override { Record("ExtractDetails"); }
    void IsoadaptiveDetails() override { Record("IsoadaptiveDetails"); }
    void AnisoadaptiveDetails() override { Record("AnisoadaptiveDetails"); }
    void SpotRemoval() override { Record("SpotRemoval"); }
    // Type and polarity keep only their low 8 bits, so 0x101 arrives as 1 and 255 as -1. The bool
    // prints as 1 or 0, so a typed 7 shows as 1. The last size may be 0 only when that flag is
    // set: "0 -1 3 9 50 1 0" passes and "0 -1 3 9 50 0 0" does not.
    void LosRemoval(std::uint8_t t, std::int8_t p, std::uint16_t m, std::uint16_t o, std::uint16_t th, bool d,
                    std::uint16_t b) override {
        Record("LosRemoval", int(t), int(p), m, o, th, d, b);
    }
    void ErodeImage() override { Record("ErodeImage"); }
    void DilateImage() override { Record("DilateImage"); }
    void Rotate180() override { Record("Rotate180"); }
    void Rotate90CW() override { Record("Rotate90CW"); }
    void Rotate90CCW() override { Record("Rotate90CCW"); }
    void FlipHorizontal() override { Record("FlipHorizontal"); }
    void FlipVertical() override { Record("FlipVertical"); }
    // Corners are sorted and the far one is moved out by one, so that the end is exclusive: "100
    // 80 10 20" becomes 10 20 101 81. At 2147483647 the end stays where it is, since adding one
    // would overflow an int. Hexadecimal and octal are read too: "0x10 0 1 010" gives 1 0 17 9.
    void CropImage(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override {
        Record("CropImage", x0, y0, x1, y1);
    }
    // The two methods follow the factors, reducing before enlarging: "nearestneighbour repl" gives
    // 1 1 and "averaging interpolation" gives 0 0.
    void ResizeImage(float fx, float fy, std::uint8_t r, std::uint8_t e) override {
        Record("ResizeImage", fx, fy, int(r), int(e));
    }

private:
    // Takes any number of streamable arguments. The fold over the comma operator runs from left to
    // right and puts a blank before each value, so without arguments the text is the bare name.
    template <class... T>
    void Record(const char* name, const T&... args) {
        std::ostringstream out;
        // A new stream starts with the global C++ locale. With a comma locale there, 1.5 could
        // print as 1,5 and 65535 with a thousands mark, and the rows would fail because of the
        // recorder and not the handlers.
        out.imbue(std::locale::classic());
        out << name;
        ((out << ' ' << args), ...);
        call = out.str();
    }
};

namespace p = shell::processing_words;
using Handler = shell::CommandHandler;

// `args` leaves out the command word, because the handlers are called directly. Whether `expected`
// is read as a call or as a refusal depends only on whether the handler throws.
struct WordCase {
    Handler handler;
    const char* args;
    const char* expected;  // the call, or the refusal's text
};

// Many rows fix the order of the checks: "0 5 nonsense" has two faults and must report the window
// size. Others fix how short a word may be cut: "highpas" is accepted and "highpa" is not, and
// likewise "ave" and "av". Where a limit matters, rows stand on both sides of it, as with 65535
// and 65536 for bessel_fft.
const WordCase kCases[] = {
    // Filter words: a prefix matches, case matters, the sizes are checked first.
    {p::RunningMean, "5 5", "Unknown/missing filter type."},
    {p::RunningMean, "5 5 low", "RunningMean 5 5 0 0"},
    {p::RunningMean, "5 5 LOWPASS", "Unknown/missing filter type."},
    {p::RunningMean, "0 5 lowpass", "One of the running mean window sizes is not specified or invalid."},
    {p::RunningMean, "0 5 nonsense", "One of the running mean window sizes is not specified or invalid."},
    {p::RunningMean, "51 51 highboost 1.5", "RunningMean 51 51 2 1.5"},
    {p::RunningMean, "3 4 highpas 1000", "RunningMean 3 4 1 1000"},
    {p::RunningMean, "3 4 highpa 1000", "Unknown/missing filter type."},
    {p::RunningMedian, "5 5", "Unknown/missing filter type."},
    {p::RunningMedian, "5 -1 low", "One of the median window sizes is not specified or invalid."},
    {p::RunningMedian, "25 25 lowpass", "RunningMedian 25 25 0 0"},
    // A quoted mask name may hold blanks.
    {p::RunningMaskMean, "\"/data/my masks/m.txt\" highpass 1000", "RunningMaskMean /data/my masks/m.txt 1 1000"},
    {p::RunningMaskMean, "", "Running mean mask filename is not specified."},
    {p::RunningMaskMean, "m.txt", "Unknown/missing filter type."},
    {p::RunningMaskMedian, "  ", "Median mask filename is not specified."},
    {p::RunningMaskMedian, "m.txt highboost 0.25", "RunningMaskMedian m.txt 2 0.25"},
    {p::Convolve, "", "Convolution kernel filename is not specified."},
    {p::Convolve, "\"k 1.txt\" ignored", "ConvolveImage k 1.txt"},
    // pseudoplast: both shifts 0 refused; the offset must fit 16 bits.
    {p::PseudoPlast, "-3 0", "PseudoPlast -3 0 0"},
    {p::PseudoPlast, "0 0 100", "Both x/y shifts are equal to zero or not specified at all."},
    {p::PseudoPlast, "", "Both x/y shifts are equal to zero or not specified at all."},
    {p::PseudoPlast, "0 3 65535", "PseudoPlast 0 3 65535"},
    {p::PseudoPlast, "2 2 -1", "Invalid grey-value offset specified."},
    {p::PseudoPlast, "2 2 70000", "Invalid grey-value offset specified."},
    // bessel_fft: high boost negates its fourth number and takes offset 0.
    {p::BesselFft, "2 highboost 15 2.5", "BesselFft 2 1 15 -2.5 0"},
    {p::BesselFft, "2 highboost 15", "BesselFft 2 1 15 -1 0"},
    {p::BesselFft, "2 highpass 15", "BesselFft 2 1 15 1 32767"},
    {p::BesselFft, "1 lowpass 4 3 7", "BesselFft 1 0 4 3 7"},
    {p::BesselFft, "3 lowpass 15", "BesselFft 3 0 15 1 32767"},
    {p::BesselFft, "2 bandpass 10", "Unknown/missing filter type."},
    {p::BesselFft, "2 lowpass", "Some of filter parameters are invalid or not specified at all."},
    {p::BesselFft, "0 bandpass 5", "Some of filter parameters are invalid or not specified at all."},
    {p::BesselFft, "2 lowpass 65535", "BesselFft 2 0 65535 1 32767"},
    {p::BesselFft, "2 lowpass 65536", "Some of filter parameters are invalid or not specified at all."},
    {p::BesselFft, "65537 lowpass 4", "Some of filter parameters are invalid or not specified at all."},
    {p::BesselFft, "2 lowpass -1", "Some of filter parameters are invalid or not specified at all."},
    {p::EnhanceDetails, "any text", "EnhanceDetails"},
    {p::ExtractDetails, "", "ExtractDetails"},
    {p::IsoadaptiveDetails, "", "IsoadaptiveDetails"},
    {p::AnisoadaptiveDetails, "", "AnisoadaptiveDetails"},
    {p::SpotRemoval, "3 12", "SpotRemoval"},
    // los_removal: four conditions, the four sizes within 16 bits; type and
    // polarity cut to 8 bits.
    {p::LosRemoval, "0 -1 3 2 50 0 5", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "0 -1 3 9 50 1 0", "LosRemoval 0 -1 3 9 50 1 0"},
    {p::LosRemoval, "0 -1 3 9 50 0 0", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "0 -1 0 9 50 1 0", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "0 -1 3 9 0 1 0", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "1 255 3 9 50 0 5", "LosRemoval 1 -1 3 9 50 0 5"},
    {p::LosRemoval, "0x101 1 3 9 50 7 0", "LosRemoval 1 1 3 9 50 1 0"},
    {p::LosRemoval, "0 1 3 70000 50 1 0", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "0 1 3 9 70000 1 0", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "0 1 3 9 50 0 70000", "Some of parameter are invalid or missing."},
    {p::LosRemoval, "0 1 65535 65535 65535 0 65535", "LosRemoval 0 1 65535 65535 65535 0 65535"},
    {p::Erode, "", "ErodeImage"},
    {p::Dilate, "x", "DilateImage"},
    {p::Rotate180, "", "Rotate180"},
    {p::Rotate90CW, "", "Rotate90CW"},
    {p::Rotate90CCW, "", "Rotate90CCW"},
    {p::FlipHorizontal, "", "FlipHorizontal"},
    {p::FlipVertical, "", "FlipVertical"},
    // crop: inclusive corners in any order; a missing corner is refused.
    {p::Crop, "100 80 10 20", "CropImage 10 20 101 81"},
    {p::Crop, "10 20 100 80", "CropImage 10 20 101 81"},
    {p::Crop, "0 0 639 479", "CropImage 0 0 640 480"},
    {p::Crop, "0x10 0 1 010", "CropImage 1 0 17 9"},
    {p::Crop, "1 2 3", "Invalid cropping window provided."},
    {p::Crop, "", "Invalid cropping window provided."},
    {p::Crop, "0 0 2147483647 5", "CropImage 0 0 2147483647 6"},
    // resize: both factors, then both method words.
    {p::Resize, "2 2 nearestneighbour repl", "ResizeImage 2 2 1 1"},
    {p::Resize, "0.5 0.25 nearestneighbour interpolation", "ResizeImage 0.5 0.25 1 0"},
    {p::Resize, "2 2 averaging interpolation", "ResizeImage 2 2 0 0"},
    {p::Resize, "0.5 0.5", "Unknown/missing reducing method."},
    {p::Resize, "0.5 0.5 ave", "Unknown/missing enlarging method."},
    {p::Resize, "0.5 0.5 av repl", "Unknown/missing reducing method."},
    {p::Resize, "2", "Some of resize factors are invalid or not specified at all."},
    {p::Resize, "0 2 ave repl", "Some of resize factors are invalid or not specified at all."},
    {p::Resize, "nan 2 ave repl", "Some of resize factors are invalid or not specified at all."},
};

// Shared by both tests below, so the same rows must give the same texts under either locale.
void RunTable() {
    for (const WordCase& c : kCases) {
        SCOPED_TRACE(c.args);
        // New for each row; otherwise a call left from the row before could be taken for this
        // row's.
        RecordingProcessing ops;
        // Only the processing role is filled in, so these rows exercise the handlers against that
        // role alone.
        shell::CommandRoles roles;
        roles.processing = &ops;
        // `word` stays empty: the row already names its handler, so no lookup by word takes part.
        const std::string word, args = c.args;
        try {
            // If a row that expects a refusal is accepted instead, the next check fails, because
            // the recorded call cannot equal the refusal's text.
            EXPECT_TRUE(c.handler(shell::CommandCall{word, args, nullptr}, roles));
            EXPECT_EQ(ops.call, c.expected);
        } catch (const std::invalid_argument& e) {
            // Making one side a std::string compares the characters. With two char pointers
            // EXPECT_EQ would compare addresses.
            EXPECT_EQ(e.what(), std::string(c.expected));
            EXPECT_EQ(ops.call, "") << "the operation ran before the refusal";
        }
    }
}

// Runs the table under the locale the program already has. The comma test repeats it, so a row
// that fails only there points to number reading or printing.
TEST(ProcessingWords, EachLineAsksItsOperationOrIsRefusedInOrder) { RunTable(); }

TEST(ProcessingWords, NumbersAreReadWithAPointInACommaLocale) {
    // Kept as a named object, so that it lives until the whole table has run.
    testing_support::LocaleCase comma(',');
    // Without the locale the table would run a second time under the old settings and prove
    // nothing new, so the test is skipped instead of passing.
    if (!comma.have_locale()) GTEST_SKIP() << "de_DE locale missing";
    RunTable();
}

}  // namespace
