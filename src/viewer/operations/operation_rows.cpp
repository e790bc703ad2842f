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

// The two orders of the failure path; each holds every step once.
constexpr CatchSteps kShowFirst = {DeleteSink, Display, Notice, Unlock, Cursor};
constexpr CatchSteps kReleaseFirst = {DeleteSink, Cursor, Unlock, Display, Notice};

constexpr OperationRow kRows[] = {
    {R::Geometry, "rotate_180 rotate_90cw rotate_90ccw flip_horizontal flip_vertical", K::Short, H::Large, P::None,
     N::Geometry, kShowFirst},
    {R::Crop, "crop", K::Short, H::Large, P::None, N::Replaced, kShowFirst},
    {R::Resize, "resize", K::Short, H::Large, P::None, N::Replaced, kShowFirst},
    {R::Morphology, "erode dilate", K::Short, H::Large, P::None, N::PixelValues, kShowFirst},
    {R::PseudoPlast, "pseudoplast", K::Short, H::Large, P::None, N::PixelValues, kShowFirst},
    {R::RunningMean, "running_mean running_maskmean", K::Short, H::Always, P::None, N::PixelValues,
     kShowFirst},
    // The convolution's failure path gives back the cursor and the user
    // interface first; only an image it had begun to write is shown and told.
    {R::Convolve, "convolve", K::Long, H::LargeAfter, P::Reported, N::PixelValues, kReleaseFirst},
    {R::RunningMedian, "running_median running_maskmedian", K::Long, H::LargeWithoutProgress, P::Reported,
     N::PixelValues, kShowFirst},
    {R::FftFilter, "bessel_fft extract_details enhance_details isoadaptive_details anisoadaptive_details", K::Long,
     H::LargeAfter, P::Reported, N::PixelValues, kShowFirst},
    // Runs frozen: no cursor, no reports.
    {R::LosRemoval, "los_removal", K::Long, H::Never, P::Silent, N::PixelValues, kShowFirst},
    {R::SpotRemoval, "spot_removal", K::Long, H::AlwaysWithoutProgress, P::Reported, N::PixelValues,
     kShowFirst},
    // Calibrates a copy and replaces the pixels only when it completed: a
    // failure leaves nothing to show.
    {R::AdjustPixels, "adjust_pixels", K::Long, H::LargeAfter, P::Reported, N::PixelValues,
     kReleaseFirst, true},
    {R::PixelArithmetic, "pixel_arithmetics", K::Long, H::SavedCursor, P::Reported, N::PixelValues,
     kShowFirst},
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
