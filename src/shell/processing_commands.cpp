/*
 * Reads the arguments of each processing word, checks them and runs one image operation on the
 * processing role. The scanners fill plain structures or arrays whose defaults stand for missing
 * fields, and those defaults are mostly chosen so that a missing required field fails the same
 * check as a bad one. A refusal is thrown before the operation is called, so a bad line never
 * changes the image. The handlers keep no state between calls and need roles.processing to be set,
 * as they use it without a test.
 */
#include "shell/processing_commands.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "foundation/text_helpers.h"
#include "shell/command_args.h"

namespace shell::processing_words {

namespace {

// Never returns, so the code after a failed check can rely on the checked condition without an
// else branch.
[[noreturn]] void Refuse(const char* text) { throw std::invalid_argument(text); }

// A word "begins with" a name over its first n letters (case-sensitive).
bool Matches(const char* word, const char* name, std::size_t n) { return std::strncmp(word, name, n) == 0; }

// The filter-type words: any word beginning with "low", "highpas" or "highboo".
int FilterType(const char* word) {
    // Three letters are enough here, but the two "high" words need seven to be told apart: "low"
    // gives 0, "highpas" gives 1, and a bare "high" gives -1.
    if (Matches(word, "lowpass", 3)) return 0;
    if (Matches(word, "highpass", 7)) return 1;
    if (Matches(word, "highboost", 7)) return 2;
    return -1;
}

// The test comes before the narrowing, since -1 cast to eight bits would become 255 and pass for a
// type. A word that was never read is empty and is refused here too.
std::uint8_t RequireFilterType(const char* word) {
    const int type = FilterType(word);
    if (type < 0) Refuse("Unknown/missing filter type.");
    return static_cast<std::uint8_t>(type);
}

// "%i %i %31s %f": two window sizes, a filter word and its parameter.
struct WindowArgs {
    long long wx = 0, wy = 0;
    // Room for the 31 letters of "%31s" and the terminating zero.
    char word[32] = {};
    float value = 0.0f;
};

// A size that is no finite number is refused with the size text, a filter
// parameter that is none with the interpreter's argument text.
WindowArgs ScanWindowArgs(const std::string& args, const char* invalid_size) {
    WindowArgs a;
    ArgumentFields fields(args, invalid_size);
    // Reading stops at the first field that fails, and the rest keep their defaults. "5 7 lowpass"
    // gives a parameter of 0; "5" leaves wy at 0, which the caller's size check refuses.
    if (fields.Int64(a.wx) && fields.Int64(a.wy) && fields.Word(a.word)) {
        fields.SetNotFiniteText(kInvalidArgument);
        fields.Float(a.value);
    }
    return a;
}

// The mask file name (first token), then "%31s %f" from what follows.
struct MaskArgs {
    std::string name;
    char word[32] = {};
    float value = 0.0f;
};

MaskArgs ScanMaskArgs(const std::string& args, const char* no_name) {
    MaskArgs a;
    std::string rest;
    // The name is split off on its own, so it is not bound by the 32-character word buffer; only
    // the remainder goes to the field reader.
    a.name = SplitFirstToken(args, &rest);
    if (a.name.empty()) Refuse(no_name);
    ArgumentFields fields(rest, kInvalidArgument);
    if (fields.Word(a.word)) fields.Float(a.value);
    return a;
}

// Sizes of the window words arrive as 32-bit "%i" fields.
bool PositiveSize(long long v) { return SaturateToInt(v) > 0; }

}  // namespace

bool Convolve(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    // Only the first token counts as the kernel name; the rest of the line is dropped.
    const std::string name = SplitFirstToken(args, nullptr);
    if (name.empty()) Refuse("Convolution kernel filename is not specified.");
    ops.ConvolveImage(name);
    return true;
}

bool RunningMean(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    const char* const invalid_size = "One of the running mean window sizes is not specified or invalid.";
    const WindowArgs a = ScanWindowArgs(args, invalid_size);
    // Sizes are judged before the filter word, so "0 5 foo" is refused for its size and not for
    // "foo".
    if (!PositiveSize(a.wx) || !PositiveSize(a.wy)) Refuse(invalid_size);
    const std::uint8_t type = RequireFilterType(a.word);
    // Both sizes are known to be positive here, so the change to unsigned cannot wrap a negative
    // number into a huge window.
    ops.RunningMean(static_cast<std::uint32_t>(SaturateToInt(a.wx)), static_cast<std::uint32_t>(SaturateToInt(a.wy)),
                    type, a.value);
    return true;
}

bool RunningMaskMean(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    const MaskArgs a = ScanMaskArgs(args, "Running mean mask filename is not specified.");
    // The filter check runs while the call's arguments are evaluated, so an unknown word throws
    // before the operation starts.
    ops.RunningMaskMean(a.name, RequireFilterType(a.word), a.value);
    return true;
}

bool RunningMedian(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    const char* const invalid_size = "One of the median window sizes is not specified or invalid.";
    // Same argument layout and order of checks as RunningMean; only the refusal text and the
    // operation differ.
    const WindowArgs a = ScanWindowArgs(args, invalid_size);
    if (!PositiveSize(a.wx) || !PositiveSize(a.wy)) Refuse(invalid_size);
    const std::uint8_t type = RequireFilterType(a.word);
    ops.RunningMedian(static_cast<std::uint32_t>(SaturateToInt(a.wx)), static_cast<std::uint32_t>(SaturateToInt(a.wy)),
                      type, a.value);
    return true;
}

bool RunningMaskMedian(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    const MaskArgs a = ScanMaskArgs(args, "Median mask filename is not specified.");
    ops.RunningMaskMedian(a.name, RequireFilterType(a.word), a.value);
    return true;
}

bool PseudoPlast(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    const char* const no_shift = "Both x/y shifts are equal to zero or not specified at all.";
    const char* const invalid_offset = "Invalid grey-value offset specified.";
    int v[3] = {0, 0, 0};
    ArgumentFields fields(args, no_shift);
    // The offset is read only after both shifts. The refusal text changes in between, so that a
    // bad third number is reported as an offset and not as a shift.
    if (fields.Int(v[0]) && fields.Int(v[1])) {
        fields.SetNotFiniteText(invalid_offset);
        fields.Int(v[2]);
    }
    // One shift may be zero and either may be negative: "3" alone runs as (3, 0) with offset 0,
    // while "0 0 100" is refused.
    if (v[0] == 0 && v[1] == 0) Refuse(no_shift);
    // An offset outside 16 bits is refused, not cut to its low bits.
    if (v[2] < 0 || v[2] > 65535) Refuse(invalid_offset);
    ops.PseudoPlast(v[0], v[1], static_cast<std::uint16_t>(v[2]));
    return true;
}

bool BesselFft(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    unsigned long long dimensions = 0;
    long long size = 0;
    char word[32] = {};
    // Scale and offset may be left out and then keep these values; dimensions, word and size may
    // not.
    float scale = 1.0f, offset = 32767.0f;
    ArgumentFields fields(args, "Some of filter parameters are invalid or not specified at all.");
    if (fields.Unsigned(dimensions) && fields.Word(word) && fields.Int64(size) && fields.Float(scale)) fields.Float(offset);
    // Both reach the filter as 16-bit numbers: what does not fit is refused.
    // The size counts as unsigned, so a negative one is too large.
    const unsigned long long usize = static_cast<unsigned long long>(SaturateToInt(size)) & 0xFFFFFFFFull;
    // The two counts start at 0, so a line that breaks off before the size is refused by the zero
    // test below. A size of -1 becomes 4294967295 under the mask and fails the 65535 limit.
    const unsigned long long udims = SaturateToUnsigned(dimensions);
    if (udims == 0 || usize == 0 || udims > 65535 || usize > 65535)
        Refuse("Some of filter parameters are invalid or not specified at all.");
    // The word stands second on the line but is judged after the numbers, so a line with both
    // wrong gets the parameter text.
    const int type = FilterType(word);
    if (type < 0) Refuse("Unknown/missing filter type.");
    // The operation has no type of its own for high boost; it takes a high pass with a negative
    // scale instead. "2 highboost 64 1.5" is passed as type 1, size 64, scale -1.5 and offset 0,
    // and a fifth number has no effect.
    if (type == 2) {
        // High boost: the fourth number is the boost.
        ops.BesselFft(static_cast<std::uint16_t>(udims), 1, static_cast<std::uint16_t>(usize), -scale, 0.0f);
    } else {
        ops.BesselFft(static_cast<std::uint16_t>(udims), static_cast<std::uint8_t>(type),
                      static_cast<std::uint16_t>(usize), scale, offset);
    }
    return true;
}

// The call is left unnamed because this word takes no arguments; whatever follows it on the line
// is ignored. The same holds for the other handlers written this way.
bool EnhanceDetails(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.EnhanceDetails();
    return true;
}

bool ExtractDetails(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.ExtractDetails();
    return true;
}

bool IsoadaptiveDetails(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.IsoadaptiveDetails();
    return true;
}

bool AnisoadaptiveDetails(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.AnisoadaptiveDetails();
    return true;
}

bool SpotRemoval(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.SpotRemoval();
    return true;
}

bool LosRemoval(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    int v[7] = {0, 0, 0, 0, 0, 0, 0};
    // The count of fields read is not used: the zeros left by missing fields are caught by the
    // range test below.
    ScanFiniteInts(args, v, "Some of parameter are invalid or missing.");
    const int type = v[0], polarity = v[1], spot = v[2], background = v[3], threshold = v[4], detect_only = v[5],
              basis = v[6];
    // The four sizes reach the operation as 16-bit numbers: larger ones are refused.
    const bool sizes_fit = spot <= 65535 && background <= 65535 && threshold <= 65535 && basis <= 65535;
    // The background must be at least as wide as the spot. The basis matters only when detect_only
    // is 0: "0 1 3 5 100 1" passes without one, but with a 0 in sixth place it is refused.
    if (spot < 1 || background < spot || threshold < 1 || (detect_only == 0 && basis < 1) || !sizes_fit)
        Refuse("Some of parameter are invalid or missing.");
    // The polarity goes through eight unsigned bits and back, so -1 becomes 255 and then -1 again.
    // A negative basis can get here only with detect_only set; it is passed as 0, as the cast
    // alone would turn -1 into 65535.
    ops.LosRemoval(static_cast<std::uint8_t>(type), static_cast<std::int8_t>(static_cast<std::uint8_t>(polarity)),
                   static_cast<std::uint16_t>(spot), static_cast<std::uint16_t>(background),
                   static_cast<std::uint16_t>(threshold), detect_only != 0,
                   static_cast<std::uint16_t>(basis < 0 ? 0 : basis));
    return true;
}

bool Erode(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.ErodeImage();
    return true;
}

bool Dilate(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.DilateImage();
    return true;
}

bool Rotate180(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.Rotate180();
    return true;
}

bool Rotate90CW(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.Rotate90CW();
    return true;
}

bool Rotate90CCW(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.Rotate90CCW();
    return true;
}

bool FlipHorizontal(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.FlipHorizontal();
    return true;
}

bool FlipVertical(const CommandCall&, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    ops.FlipVertical();
    return true;
}

bool Crop(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    int v[4] = {0, 0, 0, 0};
    // A missing corner is refused rather than passed over in silence.
    const char* const invalid_window = "Invalid cropping window provided.";
    // The count is needed because 0 is a valid coordinate, so a default could not be told from a
    // typed corner.
    if (ScanFiniteInts(args, v, invalid_window) < 4) Refuse(invalid_window);
    // Both corner pixels belong to the window, whichever order they come in.
    const auto end = [](int a, int b) { return static_cast<std::int32_t>(std::min<long long>(INT_MAX, std::max(a, b) + 1LL)); };
    // The operation wants exclusive ends, hence the added one: "10 20 5 8" becomes 5, 8, 11, 21,
    // and equal corners give one pixel. The sum is made in long long and capped, since INT_MAX + 1
    // would overflow an int.
    ops.CropImage(std::min(v[0], v[2]), std::min(v[1], v[3]), end(v[0], v[2]), end(v[1], v[3]));
    return true;
}

bool Resize(const CommandCall& call, const CommandRoles& roles) {
    ProcessingOperations& ops = *roles.processing;
    const std::string& args = call.args;
    // Negative defaults make a missing factor fail the check below.
    float fx = -1.0f, fy = -1.0f;
    char reduce_word[32] = {}, enlarge_word[32] = {};
    const char* const invalid_factors = "Some of resize factors are invalid or not specified at all.";
    ArgumentFields fields(args, invalid_factors);
    if (fields.Float(fx) && fields.Float(fy) && fields.Word(reduce_word)) fields.Word(enlarge_word);
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(fx > 0) || !(fy > 0)) Refuse(invalid_factors);
    std::uint8_t reduce = 0, enlarge = 0;
    // The first letters decide: "ave" or "near" here, "interp" or "repl" for enlarging. Both words
    // are required whatever the factors are, so "2 2 averaging" is refused for its missing
    // enlarging method.
    if (Matches(reduce_word, "averaging", 3)) {
        reduce = 0;
    } else if (Matches(reduce_word, "nearest", 4)) {
        reduce = 1;
    } else {
        Refuse("Unknown/missing reducing method.");
    }
    if (Matches(enlarge_word, "interpolation", 6)) {
        enlarge = 0;
    } else if (Matches(enlarge_word, "replication", 4)) {
        enlarge = 1;
    } else {
        Refuse("Unknown/missing enlarging method.");
    }
    ops.ResizeImage(fx, fy, reduce, enlarge);
    return true;
}

}  // namespace shell::processing_words
