#include "viewer/operations/operation_rows.h"

#include <iterator>

namespace operations {

namespace {

using enum CatchStep;
using K = OperationKind;
using H = HourglassRule;
using P = ProgressUse;
using N = ChangeNotice;
using R = OperationRowId;

constexpr OperationRow kRows[] = {
    {R::Geometry, "rotate_180 rotate_90cw rotate_90ccw flip_horizontal flip_vertical", K::Short, H::Large, P::None,
     N::Geometry, {Display, Notice, Cursor}, 3},
    {R::Crop, "crop", K::Short, H::Large, P::None, N::Replaced, {Display, Notice, Cursor}, 3},
    {R::Resize, "resize", K::Short, H::Large, P::None, N::Replaced, {Display, Notice, Cursor}, 3},
    {R::Morphology, "erode dilate", K::Short, H::Large, P::None, N::PixelValues, {Display, Notice, Cursor}, 3},
    {R::PseudoPlast, "pseudoplast", K::Short, H::Large, P::None, N::PixelValues, {Display, Notice, Cursor}, 3},
    {R::RunningMean, "running_mean running_maskmean", K::Short, H::Always, P::None, N::PixelValues,
     {Display, Notice, Cursor}, 3},
    // The convolution's failure path shows and tells nothing.
    {R::Convolve, "convolve", K::Long, H::LargeAfter, P::Reported, N::PixelValues, {DeleteSink, Cursor, Unlock}, 3},
    {R::RunningMedian, "running_median running_maskmedian", K::Long, H::LargeWithoutProgress, P::Reported,
     N::PixelValues, {DeleteSink, Display, Notice, Unlock, Cursor}, 5},
    {R::FftFilter, "bessel_fft extract_details enhance_details isoadaptive_details anisoadaptive_details", K::Long,
     H::LargeAfter, P::Reported, N::PixelValues, {DeleteSink, Display, Notice, Unlock, Cursor}, 5},
    // Runs frozen: no cursor, no reports.
    {R::LosRemoval, "los_removal", K::Long, H::Never, P::Silent, N::PixelValues, {DeleteSink, Display, Notice, Unlock},
     4},
    {R::SpotRemoval, "spot_removal", K::Long, H::AlwaysWithoutProgress, P::Reported, N::PixelValues,
     {DeleteSink, Display, Notice, Unlock, Cursor}, 5},
    // Calibrates a copy and replaces the pixels only when it completed: a
    // failure leaves nothing to show.
    {R::AdjustPixels, "adjust_pixels", K::Long, H::LargeAfter, P::Reported, N::PixelValues,
     {DeleteSink, Cursor, Unlock}, 3, true},
    {R::PixelArithmetic, "pixel_arithmetics", K::Long, H::SavedCursor, P::Reported, N::PixelValues,
     {DeleteSink, Display, Notice, Unlock, Cursor}, 5},
};

}  // namespace

const OperationRow& Row(OperationRowId id) {
    for (const OperationRow& row : kRows)
        if (row.id == id) return row;
    return kRows[0];  // every id has its row (the table test checks)
}

std::size_t RowCount() { return std::size(kRows); }
const OperationRow& RowAt(std::size_t i) { return kRows[i]; }

}  // namespace operations
