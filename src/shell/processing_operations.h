// What the processing commands ask of the viewer: one image operation per
// command word, its arguments parsed and checked by the command's handler.
// Each runs in the image operation frame and reports failure by exception.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

class ProcessingOperations {
public:
    virtual ~ProcessingOperations() = default;

    virtual void ConvolveImage(const std::string& kernel_file) = 0;
    // type: 0 low pass, 1 high pass (parameter: grey-value offset), 2 high boost (parameter: boost).
    virtual void RunningMean(std::uint32_t wx, std::uint32_t wy, std::uint8_t type, float parameter) = 0;
    virtual void RunningMaskMean(const std::string& mask_file, std::uint8_t type, float parameter) = 0;
    virtual void RunningMedian(std::uint32_t wx, std::uint32_t wy, std::uint8_t type, float parameter) = 0;
    virtual void RunningMaskMedian(const std::string& mask_file, std::uint8_t type, float parameter) = 0;
    virtual void PseudoPlast(std::int32_t dx, std::int32_t dy, std::uint16_t offset) = 0;
    // type 0 low pass, 1 high pass (a negative scale: high boost by -scale).
    virtual void BesselFft(std::uint16_t dimensions, std::uint8_t type, std::uint16_t size, float scale,
                           float offset) = 0;
    virtual void EnhanceDetails() = 0;
    virtual void ExtractDetails() = 0;
    virtual void IsoadaptiveDetails() = 0;
    virtual void AnisoadaptiveDetails() = 0;
    virtual void SpotRemoval() = 0;
    virtual void LosRemoval(std::uint8_t type, std::int8_t polarity, std::uint16_t spot_size,
                            std::uint16_t background_width, std::uint16_t threshold, bool detect_only,
                            std::uint16_t restoration_basis) = 0;
    virtual void ErodeImage() = 0;
    virtual void DilateImage() = 0;
    virtual void Rotate180() = 0;
    virtual void Rotate90CW() = 0;
    virtual void Rotate90CCW() = 0;
    virtual void FlipHorizontal() = 0;
    virtual void FlipVertical() = 0;
    // First column and row inclusive, end column and row exclusive.
    virtual void CropImage(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) = 0;
    // reduce: 0 averaging, 1 nearest neighbour; enlarge: 0 interpolation, 1 replication.
    virtual void ResizeImage(float x_factor, float y_factor, std::uint8_t reduce, std::uint8_t enlarge) = 0;
};

}  // namespace shell
