// The variant table of the image operation frame: for each group of command
// words, how busy it looks, whether it reports progress, its change notice and
// what its failure path does, in order. Operations name their row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "viewer/operations/operation_host.h"

namespace operations {

enum class OperationKind : std::uint8_t {
    Short,  // the hourglass at most; nothing else can run meanwhile
    Long,   // image operations locked, a progress window that runs events
};

// When the hourglass is shown (the size rule: more than 33554432 pixels).
enum class HourglassRule : std::uint8_t {
    Large,                       // before the computation, for large images
    Always,                      // before the computation, whatever the size
    LargeAfter,                  // after the computation for large images; before it when there is no progress window
    LargeWithoutProgress,        // before, for large images without a progress window
    AlwaysWithoutProgress,       // before, whenever there is no progress window
    Never,                       // the cursor is not touched at all
    SavedCursor,                 // no hourglass; the cursor saved before the lock and restored at the end
};

enum class ProgressUse : std::uint8_t {
    None,     // no progress window
    Reported, // a progress window the computation reports to
    Silent,   // created and passed on, never reported to
};

enum class CatchStep : std::uint8_t { DeleteSink, Display, Notice, Unlock, Cursor };
inline constexpr std::size_t kCatchStepCount = 5;
// Every step once, in the order the failure path takes them.
using CatchSteps = std::array<CatchStep, kCatchStepCount>;

enum class OperationRowId : std::uint8_t {
    Geometry,       // rotate_180, rotate_90cw, rotate_90ccw, flip_horizontal, flip_vertical
    Crop,           // crop
    Resize,         // resize
    Morphology,     // erode, dilate
    PseudoPlast,    // pseudoplast
    RunningMean,    // running_mean, running_maskmean
    Convolve,       // convolve
    RunningMedian,  // running_median, running_maskmedian
    FftFilter,      // bessel_fft and the four detail words
    LosRemoval,     // los_removal
    SpotRemoval,    // spot_removal
    AdjustPixels,   // adjust_pixels
    PixelArithmetic,  // pixel_arithmetics
};

struct OperationRow {
    OperationRowId id;
    const char* words;  // the command words of the row, blank-separated
    OperationKind kind;
    HourglassRule hourglass;
    ProgressUse progress;
    ChangeNotice notice;
    // The whole failure path, in order. Display and Notice run only when the
    // operation had begun to write into the image; a step with nothing to undo
    // (no sink, no lock, the cursor untouched) does nothing.
    CatchSteps catch_steps;
    // The computation runs for an image without pixels too (busy indication,
    // display and notice included).
    bool runs_on_empty = false;
};

const OperationRow& Row(OperationRowId id);
// Every row, in table order (for tests).
std::size_t RowCount();
const OperationRow& RowAt(std::size_t i);

}  // namespace operations
