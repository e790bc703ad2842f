/*
 * Runs the image operations, which all end in a RunOperation call given a row and up to three
 * steps: a check, a computation and a finish. Bad arguments are thrown from the check, before the
 * image changes; the computation works on run.Image(). StartWriting goes before calls whose
 * failure can leave the image changed. Many steps hold references to locals of their method, so
 * they must not outlive the call to RunOperation.
 */
#include "viewer/operations/image_operations.h"

#include <memory>
#include <stdexcept>

#include "image_input/ascii_reader.h"
#include "processing/convolution.h"
#include "processing/crop.h"
#include "processing/fft_filter.h"
#include "processing/filter_combination.h"
#include "processing/geometry.h"
#include "processing/los_removal.h"
#include "processing/mask_median.h"
#include "processing/morphology.h"
#include "processing/pseudo_plast.h"
#include "processing/resize.h"
#include "processing/running_mean.h"
#include "processing/running_median.h"
#include "processing/spot_removal.h"
#include "image_input/kernel_file.h"
#include "viewer/operations/operation_frame.h"

namespace operations {

using Image = ip::RasterImage<unsigned short>;
using Mask = ip::RasterImage<unsigned char>;

namespace {

// Equal sizes pass: a window of exactly the image's size is allowed. One side too long is enough
// for true.
bool Larger(std::uint32_t w, std::uint32_t h, const Image& image) { return w > image.width || h > image.height; }

// An operation whose computation is one call on the image that changes it
// only when it succeeds.
void RunAtomic(OperationHost& host, OperationRowId row, void (*raster)(Image&)) {
    // raster is a plain function pointer, so callers pass lambdas without captures; an operation
    // with arguments of its own calls RunOperation itself. The image is both source and target of
    // the call.
    RunOperation(host, row, {{}, [raster](OperationRun& run) { raster(run.Image()); }, {}});
}

// Where the window or mask of a mean or median comes from.
struct Neighbourhood {
    // True when wx and wy describe the neighbourhood; mask then stays empty. False means mask was
    // read from the file.
    bool window = false;
    Mask mask;
};

// The texts a mean or median refuses its arguments with.
struct NeighbourhoodTexts {
    const char* wrong_combination;
    const char* window_too_large;
    const char* mask_too_large;
};

// Chooses the window or reads the mask, then checks the type and the size
// against the image, before anything is touched.
void ChooseNeighbourhood(OperationHost& host, std::uint32_t wx, std::uint32_t wy, const std::string& mask_file,
                         std::uint8_t type, const NeighbourhoodTexts& texts, Neighbourhood* n) {
    // The window wins: with both sides above 0 a mask file is not even read. One side at 0, such
    // as 5 x 0, falls through to the mask, and without a file name that is an error.
    if (wx > 0 && wy > 0) {
        n->window = true;
    } else if (!mask_file.empty()) {
        LoadASCII<unsigned char>(mask_file.c_str(), &n->mask);
    } else {
        throw std::invalid_argument(texts.wrong_combination);
    }
    if (type > kHighBoost) throw std::invalid_argument(texts.wrong_combination);
    const Image& image = host.Image();
    if (n->window && Larger(wx, wy, image)) throw std::invalid_argument(texts.window_too_large);
    if (!n->window && Larger(n->mask.width, n->mask.height, image)) throw std::invalid_argument(texts.mask_too_large);
}

// A mean or median over a window (wx, wy above 0) or the mask in mask_file:
// the neighbourhood chosen and checked first, then compute(run, n).
template <class Compute>
void RunNeighbourhoodFilter(OperationHost& host, OperationRowId row, std::uint32_t wx, std::uint32_t wy,
                            const std::string& mask_file, std::uint8_t type, const NeighbourhoodTexts& texts,
                            Compute&& compute) {
    // One object shared by both steps through references: the check fills it and the computation
    // reads it, so it has to live until RunOperation returns.
    Neighbourhood n;
    OperationSteps steps;
    steps.check = [&](OperationHost& h) { ChooseNeighbourhood(h, wx, wy, mask_file, type, texts, &n); };
    steps.compute = [&](OperationRun& run) { compute(run, n); };
    RunOperation(host, row, steps);
}

// The texts are matched to the fields by position, so their order must follow NeighbourhoodTexts.
constexpr NeighbourhoodTexts kMeanTexts{"Wrong combination of input parameters for running average filter.",
                                        "Averaging window is biger than the image.",
                                        "Averaging mask is biger than the image."};
constexpr NeighbourhoodTexts kMedianTexts{"Wrong combination of input parameters for median filter.",
                                          "Median window is larger as the image itself.",
                                          "Median mask is biger than the image."};

}  // namespace

void ImageOperations::Rotate180() {
    // A half turn keeps width and height, so unlike the quarter turns it needs no new buffer size
    // and no StartWriting.
    RunOperation(host_, OperationRowId::Geometry, {{}, [](OperationRun& run) { Rotate180InPlace(&run.Image()); }, {}});
}

void ImageOperations::Rotate90CW() {
    RunOperation(host_, OperationRowId::Geometry, {{}, [](OperationRun& run) {
                     // Re-sizing the image may fail after the copy: it is then empty.
                     run.StartWriting();
                     Image& image = run.Image();
                     Rotate90CWRaster(image, &image);
                 }, {}});
}

void ImageOperations::Rotate90CCW() {
    RunOperation(host_, OperationRowId::Geometry, {{}, [](OperationRun& run) {
                     // Needed for the same reason as in Rotate90CW: a failure while re-sizing can
                     // leave the image empty.
                     run.StartWriting();
                     Image& image = run.Image();
                     Rotate90CCWRaster(image, &image);
                 }, {}});
}

void ImageOperations::FlipHorizontal() {
    RunOperation(host_, OperationRowId::Geometry, {{}, [](OperationRun& run) { FlipHorizontalInPlace(&run.Image()); }, {}});
}

void ImageOperations::FlipVertical() {
    RunOperation(host_, OperationRowId::Geometry, {{}, [](OperationRun& run) { FlipVerticalInPlace(&run.Image()); }, {}});
}

void ImageOperations::CropImage(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    // Changed by the check and read by the computation, both through a reference: the crop runs
    // with the ordered corners, not with the arguments as given.
    CropWindow window{x0, y0, x1, y1};
    OperationSteps steps;
    steps.check = [&window](OperationHost& host) {
        // Corners in either order: the pair is turned round with its ends kept.
        if (window.x1 < window.x0) window = {window.x1 + 1, window.y0, window.x0 + 1, window.y1};
        // For example y0 = 9 and y1 = 3 become 4 and 10, which keeps rows 4 to 9: the first corner
        // stays inside and the second outside, as with corners given in rising order.
        if (window.y1 < window.y0) window = {window.x0, window.y1 + 1, window.x1, window.y0 + 1};
        const Image& image = host.Image();
        // The window's ends are exclusive, so x1 may equal the width. Equal corners are not turned
        // round above and are refused here as empty. The 64-bit comparison avoids mixing a signed
        // corner with an unsigned size.
        if (window.x0 < 0 || window.y0 < 0 || window.x0 >= window.x1 || window.y0 >= window.y1 ||
            std::int64_t(window.x1) > std::int64_t(image.width) || std::int64_t(window.y1) > std::int64_t(image.height))
            throw std::invalid_argument("Invalid cropping window provided.");
    };
    steps.compute = [&window](OperationRun& run) {
        run.StartWriting();  // replacing the pixel buffer may fail halfway: the image is then empty
        CropRaster(&run.Image(), window);
    };
    // The crop removed the image's pixel sizes: the system's apply again.
    steps.finish = [](OperationHost& host) { host.SetPixelSize(host.GetPixelSize()); };
    RunOperation(host_, OperationRowId::Crop, steps);
}

void ImageOperations::ResizeImage(float x_factor, float y_factor, std::uint8_t reduce, std::uint8_t enlarge) {
    OperationSteps steps;
    steps.check = [x_factor, y_factor](OperationHost& host) {
        // This warns without throwing an error of its own, so the resize can still follow. Without
        // a pixel size there is nothing to lose and no warning.
        if (host.GetPixelSize() > 0 && x_factor != y_factor)
            host.Warning(
                "You are about to resize your image non-proportionaly.\nThis renders the previous pixelsize-value "
                "unusable.\nPlease recalibrate.");
    };
    // The new image replaces the old one only once it is complete.
    steps.compute = [=](OperationRun& run) {
        Image& image = run.Image();
        ResizeByFactors(image, x_factor, y_factor, reduce, enlarge, &image);
    };
    steps.finish = [x_factor, y_factor](OperationHost& host) {
        // Twice the pixels over the same length halve the pixel size: 0.1 with both factors 2
        // becomes 0.05. Unequal factors leave no single size, and 0 stands for none, as in the
        // check.
        host.SetPixelSize(x_factor == y_factor ? host.GetPixelSize() / x_factor : 0.0);
    };
    RunOperation(host_, OperationRowId::Resize, steps);
}

void ImageOperations::ErodeImage() {
    RunAtomic(host_, OperationRowId::Morphology, [](Image& image) { ErodeRaster(image, 1, 5, &image); });
}

void ImageOperations::DilateImage() {
    RunAtomic(host_, OperationRowId::Morphology, [](Image& image) { DilateRaster(image, 1, 3, &image); });
}

void ImageOperations::PseudoPlast(std::int32_t dx, std::int32_t dy, std::uint16_t offset) {
    // Calls RunOperation directly because the lambda captures the arguments, which RunAtomic's
    // function pointer cannot carry.
    RunOperation(host_, OperationRowId::PseudoPlast,
                 {{}, [=](OperationRun& run) {
                      Image& image = run.Image();
                      PseudoPlastRaster(image, dx, dy, offset, &image);
                  }, {}});
}

void ImageOperations::RunningMean(std::uint32_t wx, std::uint32_t wy, std::uint8_t type, float parameter) {
    RunningMean(wx, wy, std::string(), type, parameter);
}

// A 0 x 0 window forces the mask branch of ChooseNeighbourhood; an empty file name is then
// refused.
void ImageOperations::RunningMaskMean(const std::string& mask_file, std::uint8_t type, float parameter) {
    RunningMean(0, 0, mask_file, type, parameter);
}

void ImageOperations::RunningMean(std::uint32_t wx, std::uint32_t wy, const std::string& mask_file,
                                  std::uint8_t type, float parameter) {
    RunNeighbourhoodFilter(host_, OperationRowId::RunningMean, wx, wy, mask_file, type, kMeanTexts,
                           [&](OperationRun& run, const Neighbourhood& n) {
        Image& image = run.Image();
        const auto mean = [&](Image* dst) {
            if (n.window) {
                WindowMeanRaster(image, wx, wy, dst);
            } else {
                MaskMeanRaster(image, n.mask, dst);
            }
        };
        // Low-pass output is the mean itself and can go straight into the image. The other types
        // combine the original with the mean, so the mean goes to a buffer of its own first.
        if (type == kLowPass) return mean(&image);
        Image filtered;
        mean(&filtered);
        CombineWithFiltered(&image, filtered, type, parameter);
    });
}

void ImageOperations::RunningMedian(std::uint32_t wx, std::uint32_t wy, std::uint8_t type, float parameter) {
    RunningMedian(wx, wy, std::string(), type, parameter);
}

void ImageOperations::RunningMaskMedian(const std::string& mask_file, std::uint8_t type, float parameter) {
    RunningMedian(0, 0, mask_file, type, parameter);
}

void ImageOperations::RunningMedian(std::uint32_t wx, std::uint32_t wy, const std::string& mask_file,
                                    std::uint8_t type, float parameter) {
    RunNeighbourhoodFilter(host_, OperationRowId::RunningMedian, wx, wy, mask_file, type, kMedianTexts,
                           [&](OperationRun& run, const Neighbourhood& n) {
        // Passes on the range the median finished, which can be less than the whole image when the
        // run is stopped through its progress. The mean takes no progress and has no such range.
        const auto median = [&](Image& src, Image* dst) {
            return n.window ? RunningMedianFilter(src, wx, wy, kMedianAuto, dst, run.Progress())
                            : MaskMedianRaster(src, n.mask, dst, run.Progress());
        };
        if (type == kLowPass) {
            Image& image = run.Image();
            median(image, &image);  // the rows not reached keep their values
            return;
        }
        Image filtered;
        const FilteredRange done = median(run.Image(), &filtered);
        // Only what the median finished is combined; the rest keeps its values.
        CombineWithFiltered(&run.Image(), filtered, type, parameter, done);
    });
}

void ImageOperations::ConvolveImage(const std::string& kernel_file) {
    // Read in the check and used in the computation, so a kernel too large for the image is
    // refused before the image changes.
    KernelFile kernel;
    OperationSteps steps;
    steps.check = [&](OperationHost& host) {
        kernel = ReadKernelFile(kernel_file);
        if (Larger(kernel.kernel.width, kernel.kernel.height, host.Image()))
            throw std::invalid_argument("Convolution kernel is biger than the image.");
    };
    steps.compute = [&](OperationRun& run) {
        Image& image = run.Image();
        ConvolveRaster(image, kernel.kernel, kernel.divisor, kernel.offset, &image, run.Progress());
    };
    RunOperation(host_, OperationRowId::Convolve, steps);
}

void ImageOperations::FftFilter(std::uint16_t dimensions, std::uint8_t type, std::uint16_t size, float scale,
                                float offset) {
    // The float result outlives the computation because the finish step converts it; the image
    // itself keeps its values until then.
    ip::RasterImage<float> result;
    std::uint32_t rows = 0;  // of result to convert back
    OperationSteps steps;
    steps.check = [&](OperationHost&) {
        if (dimensions != 1 && dimensions != 2)
            throw std::invalid_argument("FFT dimensions argument is invalid (neither 1 nor 2).");
        // Only the filters that use the size need one (the rows: all but the ramp).
        const bool uses_size = dimensions == 1 ? type != 2 : type <= 1;
        // size is unsigned, so this catches 0. One-dimensional type 2 and two-dimensional types
        // from 2 up pass with 0, which ExtractDetails and the three methods after it rely on.
        if (uses_size && size < 1) throw std::invalid_argument("Invalid filtersize is specified.");
    };
    steps.compute = [&](OperationRun& run) {
        const Image& image = run.Image();
        if (dimensions == 1) {
            // The row filter reports how many rows it completed, so a stopped run still converts
            // those; if it stops after 100 rows, rows is 100.
            rows = FftFilterRows(image, type, size, &result, run.Progress());
        } else if (FftFilter2D(image, type, size, &result, run.Progress())) {
            rows = image.height;
        }
    };
    // The conversion back runs under the hourglass, after the progress window
    // closed; an interrupted two-dimensional filter converts nothing.
    steps.finish = [&](OperationHost& host) {
        ConvertFftResult(result, dimensions, type, scale, offset, rows, &host.Image());
    };
    RunOperation(host_, OperationRowId::FftFilter, steps);
}

void ImageOperations::BesselFft(std::uint16_t dimensions, std::uint8_t type, std::uint16_t size, float scale,
                                float offset) {
    FftFilter(dimensions, type, size, scale, offset);
}

void ImageOperations::ExtractDetails() { FftFilter(2, 2, 0, 1.0f, 32767.0f); }
void ImageOperations::EnhanceDetails() { FftFilter(2, 3, 0, 1.0f, 32767.0f); }
void ImageOperations::IsoadaptiveDetails() { FftFilter(2, 4, 0, 1.0f, 32767.0f); }
void ImageOperations::AnisoadaptiveDetails() { FftFilter(2, 5, 0, 1.0f, 32767.0f); }

void ImageOperations::LosRemoval(std::uint8_t type, std::int8_t polarity, std::uint16_t spot_size,
                                 std::uint16_t background_width, std::uint16_t threshold, bool detect_only,
                                 std::uint16_t restoration_basis) {
    OperationSteps steps;
    steps.check = [&](OperationHost& host) {
        const Image& image = host.Image();
        // Both spot and background must fit: background 5 and spot 10 need 5 + 10 + 2 = 17 pixels,
        // so an image side of 17 passes and 16 is refused.
        const std::uint64_t reach = std::uint64_t(background_width) + spot_size + background_width / 2;
        if (reach > image.width || reach > image.height)
            throw std::invalid_argument("Image size insufficient for the requested object size.");
        // The basis matters for restoring, so detection alone skips this test. It must be smaller
        // than both sides: 100 is refused for an image 100 wide.
        if (!detect_only && (restoration_basis >= image.width || restoration_basis >= image.height))
            throw std::invalid_argument("Requested border size is bigger then the image.");
    };
    steps.compute = [&](OperationRun& run) {
        run.StartWriting();  // a failing replacement keeps what it replaced
        RemoveLosSpots(run.Image(), type, polarity, spot_size, background_width, threshold, detect_only,
                       restoration_basis, run.Progress());
    };
    RunOperation(host_, OperationRowId::LosRemoval, steps);
}

void ImageOperations::SpotRemoval() {
    OperationSteps steps;
    steps.check = [](OperationHost& host) {
        // One side below 5 is enough to skip the refusal: 4 x 300 passes and comes back unchanged,
        // while 8 x 300 is refused.
        const Image& image = host.Image();
        // Below 5 the image is returned as it is; below 11 the noise window does not fit.
        if (image.width >= 5 && image.height >= 5 && (image.width < 11 || image.height < 11))
            throw std::invalid_argument("Averaging window is biger than the image.");
    };
    steps.compute = [](OperationRun& run) {
        run.StartWriting();  // replacements made before a failure stay
        Image& image = run.Image();
        RemoveSpotsAdaptive(image, 3.0f, 12, &image, run.Progress());
    };
    RunOperation(host_, OperationRowId::SpotRemoval, steps);
}

}  // namespace operations
