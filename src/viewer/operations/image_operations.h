// The viewer's image operations: each processing word's operation as the
// raster function of src/processing run in the image operation frame over
// the host the main window provides.
#pragma once

#include "shell/processing_operations.h"
#include "viewer/operations/operation_host.h"

namespace operations {

class ImageOperations : public shell::ProcessingOperations {
public:
    explicit ImageOperations(OperationHost& host) : host_(host) {}

    void ConvolveImage(const std::string& kernel_file) override;
    void RunningMean(std::uint32_t wx, std::uint32_t wy, std::uint8_t type, float parameter) override;
    void RunningMaskMean(const std::string& mask_file, std::uint8_t type, float parameter) override;
    void RunningMedian(std::uint32_t wx, std::uint32_t wy, std::uint8_t type, float parameter) override;
    void RunningMaskMedian(const std::string& mask_file, std::uint8_t type, float parameter) override;
    void PseudoPlast(std::int32_t dx, std::int32_t dy, std::uint16_t offset) override;
    void BesselFft(std::uint16_t dimensions, std::uint8_t type, std::uint16_t size, float scale,
                   float offset) override;
    void EnhanceDetails() override;
    void ExtractDetails() override;
    void IsoadaptiveDetails() override;
    void AnisoadaptiveDetails() override;
    void SpotRemoval() override;
    void LosRemoval(std::uint8_t type, std::int8_t polarity, std::uint16_t spot_size, std::uint16_t background_width,
                    std::uint16_t threshold, bool detect_only, std::uint16_t restoration_basis) override;
    void ErodeImage() override;
    void DilateImage() override;
    void Rotate180() override;
    void Rotate90CW() override;
    void Rotate90CCW() override;
    void FlipHorizontal() override;
    void FlipVertical() override;
    void CropImage(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) override;
    void ResizeImage(float x_factor, float y_factor, std::uint8_t reduce, std::uint8_t enlarge) override;

    // The mean and the median over a window (both sizes above 0) or else
    // over the mask read from mask_file.
    void RunningMean(std::uint32_t wx, std::uint32_t wy, const std::string& mask_file, std::uint8_t type,
                     float parameter);
    void RunningMedian(std::uint32_t wx, std::uint32_t wy, const std::string& mask_file, std::uint8_t type,
                       float parameter);
    // The detector calibration the configuration file describes, run on a
    // copy that replaces the image's pixels only when no step was stopped.
    // An empty path does nothing.
    void AdjustPixels(const std::string& configuration);
    // Fourier filtering: dimensions 1 (rows) or 2, types 0 to 5.
    void FftFilter(std::uint16_t dimensions, std::uint8_t type, std::uint16_t size, float scale, float offset);
    // pixel_arithmetics: op and kind as the command codes them (op -1 for an
    // unknown word); image_path names the operand file of kind 1.
    void PixelArithmetics(int op, int kind, float value, const std::string& image_path, float scale, float offset);

private:
    OperationHost& host_;
};

}  // namespace operations
